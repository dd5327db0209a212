/*************************************************************************/
/*  fuzz_config_file.cpp                                                 */
/*************************************************************************/
// ConfigFile::load on any file; what it read is listed, read, saved and
// loaded again.
#include "fuzz_env.h"

#include "core/io/config_file.h"

#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	const std::string in = varlo_fuzz::write_scratch_file("in.cfg", p_data, p_size);
	const std::string out = varlo_fuzz::scratch_path("out.cfg");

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
