/*************************************************************************/
/*  fuzz_config_file.cpp                                                 */
/*************************************************************************/
// ConfigFile::load on any file; what it read is listed, read, saved and
// loaded again.
#include "fuzz_env.h"

#include "core/io/config_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// A scratch directory of this process, removed at exit.
const std::string &config_fuzz_dir() {
	static std::string dir;
	if (dir.empty()) {
		char tmpl[] = "/tmp/varlo_fuzz_config_XXXXXX";
		if (!mkdtemp(tmpl))
			abort();
		dir = tmpl;
		atexit([] {
			unlink((dir + "/in.cfg").c_str());
			unlink((dir + "/out.cfg").c_str());
			rmdir(dir.c_str());
		});
	}
	return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	const std::string in = config_fuzz_dir() + "/in.cfg";
	const std::string out = config_fuzz_dir() + "/out.cfg";
	FILE *f = fopen(in.c_str(), "wb");
	if (!f)
		abort();
	fwrite(p_data, 1, p_size, f);
	fclose(f);

	Ref<ConfigFile> cf = memnew(ConfigFile);
	if (cf->load(String(in.c_str())) != OK)
		abort(); // the file exists: only an open failure is returned

	List<String> sections;
	cf->get_sections(&sections);
	for (List<String>::Element *S = sections.front(); S; S = S->next()) {
		List<String> keys;
		cf->get_section_keys(S->get(), &keys);
		for (List<String>::Element *K = keys.front(); K; K = K->next()) {
			// The invariant: nothing stored is NIL.
			if (cf->get_value(S->get(), K->get()).get_type() == Variant::NIL)
				abort();
		}
	}

	if (cf->save(String(out.c_str())) != OK)
		abort();
	Ref<ConfigFile> again = memnew(ConfigFile);
	again->load(String(out.c_str()));
	return 0;
}
