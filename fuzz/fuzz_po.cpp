/*************************************************************************/
/*  fuzz_po.cpp                                                          */
/*************************************************************************/
// The PO loader on any file; a translation it accepts is looked through.
#include "fuzz_env.h"

#include "core/io/translation_loader_po.h"
#include "core/translation.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// A scratch file of this process, removed at exit.
const std::string &po_fuzz_path() {
	static std::string path;
	if (path.empty()) {
		char tmpl[] = "/tmp/varlo_fuzz_po_XXXXXX";
		if (!mkdtemp(tmpl))
			abort();
		path = std::string(tmpl) + "/in.po";
		atexit([] {
			unlink(path.c_str());
			rmdir(path.substr(0, path.size() - 6).c_str());
		});
	}
	return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	FILE *f = fopen(po_fuzz_path().c_str(), "wb");
	if (!f)
		abort();
	fwrite(p_data, 1, p_size, f);
	fclose(f);

	TranslationLoaderPO loader;
	Ref<Translation> t = loader.load(String(po_fuzz_path().c_str()));
	if (t.is_null())
		return 0;
	List<StringName> sources;
	t->get_message_list(&sources);
	for (List<StringName>::Element *E = sources.front(); E; E = E->next())
		t->get_message(E->get());
	// Only a valid code is ever taken from the header.
	if (!is_valid_locale(t->get_locale()))
		abort();
	return 0;
}
