/*************************************************************************/
/*  fuzz_project_settings.cpp                                            */
/*************************************************************************/
// The project settings read from any bytes, in either stored form: the
// first byte picks the text form ("engine.cfg", when even) or the binary
// one ("engine.cfb", when odd), the rest is the file. Whatever the settings
// took must save in both forms and load back from each; the binary form
// keeps every name (the text form cannot hold a name with "=" or "]" in it).
// The seeds are both forms of a small game's settings; the inputs that
// found a fault in the target stay beside them.
#include "fuzz_env.h"

#include "core/globals.h"
#include "core/os/memory.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

// The names the settings hold, for the comparison of a reload (which may
// order them otherwise: a save writes them by section).
std::set<std::string> fuzz_settings_names(Globals *p_globals) {
	List<PropertyInfo> props;
	p_globals->get_property_list(&props);
	std::set<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		names.insert(E->get().name.utf8().get_data());
	return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (p_size < 1 || p_size > (1 << 16))
		return 0;
	const bool binary = p_data[0] & 1;
	const std::string path = varlo_fuzz::write_scratch_file(binary ? "engine.cfb" : "engine.cfg", p_data + 1, p_size - 1);

	Globals *globals = memnew(Globals);
	const String file = String::utf8(path.c_str());
	const Error err = binary ? globals->_load_settings_binary(file) : globals->_load_settings(file);
	if (err != OK) {
		memdelete(globals);
		return 0;
	}
	const std::set<std::string> names = fuzz_settings_names(globals);
	const std::string saved[2] = { varlo_fuzz::scratch_path("saved.cfg"), varlo_fuzz::scratch_path("saved.cfb") };
	for (const std::string &s : saved) {
		if (globals->save_custom(String::utf8(s.c_str())) != OK)
			__builtin_trap();
	}
	memdelete(globals);

	for (int i = 0; i < 2; i++) {
		Globals *again = memnew(Globals);
		const String again_file = String::utf8(saved[i].c_str());
		if ((i == 0 ? again->_load_settings(again_file) : again->_load_settings_binary(again_file)) != OK)
			__builtin_trap();
		// A fresh object starts with the defaults, which the file may have
		// left out (a setting whose value cannot be read is dropped).
		const std::set<std::string> reloaded = fuzz_settings_names(again);
		if (i == 1 && !std::includes(reloaded.begin(), reloaded.end(), names.begin(), names.end()))
			__builtin_trap();
		memdelete(again);
	}
	return 0;
}
