/*************************************************************************/
/*  fuzz_po.cpp                                                          */
/*************************************************************************/
// The PO loader on any file; a translation it accepts is looked through.
#include "fuzz_env.h"

#include "core/io/translation_loader_po.h"
#include "core/translation.h"

#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	const std::string path = varlo_fuzz::write_scratch_file("in.po", p_data, p_size);
	TranslationLoaderPO loader;
	Ref<Translation> t = loader.load(String(path.c_str()));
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
