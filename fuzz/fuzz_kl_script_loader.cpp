/*************************************************************************/
/*  fuzz_kl_script_loader.cpp                                            */
/*************************************************************************/
// The script file loader on any file. The first byte picks the file:
//   0: the rest as a source file (".kl"), compiled on load;
//   1: the rest as a compiled token file (".klc");
//   2: the rest as an encrypted file (".kle"), so its header is read from
//      the fuzz bytes;
//   3: the rest encrypted with the key the loader uses (no key set: 32 zero
//      bytes) into a ".kle", so the decrypted token buffer is the fuzz bytes.
// A script that loads is asked what it is; one whose code can only end
// (see fuzz_kl_runs_bounded) is then made with new() and every function of
// it called, a yielded call resumed until it ends, so the interpreter runs
// what the compiler made of the input.
#include "fuzz_env.h"

#include "core/io/file_access_encrypted.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/reference.h"
#include "modules/rivoduda/kl_function_state.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_loader.h"
#include "modules/rivoduda/kl_script_resource.h"
#include "modules/rivoduda/kl_tokenizer.h"
#include "modules/rivoduda/register_types.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

void fuzz_kl_loader_start() {
	static bool started = false;
	if (started)
		return;
	started = true;
	varlo_fuzz::start_core();
	register_rivoduda_types();
	RIVodudaLanguage::get_singleton()->init();
	atexit([] { unregister_rivoduda_types(); });
}

// Writes p_data encrypted with the all-zero key to p_path; false when the
// file cannot be made.
bool fuzz_kl_loader_write_encrypted(const std::string &p_path, const uint8_t *p_data, size_t p_size) {
	FileAccess *f = FileAccess::open(String::utf8(p_path.c_str()), FileAccess::WRITE);
	if (!f)
		return false;
	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++)
		key.ptr()[i] = 0;
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	if (fae->open_and_parse(f, key, FileAccessEncrypted::MODE_WRITE_AES256) != OK) {
		memdelete(fae);
		return false;
	}
	fae->store_buffer(p_data, p_size);
	fae->close();
	memdelete(fae);
	return true;
}

// Whether the script whose tokens p_tk reads may run here: no loop (a loop
// with a recursion is unbounded work, which is what the game asked for, not
// a fault), no number past 1024 (the work a recursion does on it), no
// engine class named but the Reference it extends (a File would reach the
// disk, an Object made would leak), and none of the built-ins that reach
// files, other objects or the clock.
bool fuzz_kl_runs_bounded(KLTokenizer &p_tk) {
	KLTokenizer::Token last = KLTokenizer::TK_EMPTY;
	for (int i = 0; i < (1 << 16); i++) {
		const KLTokenizer::Token t = p_tk.get_token(0);
		switch (t) {
			case KLTokenizer::TK_EOF:
				return true;
			case KLTokenizer::TK_ERROR:
			case KLTokenizer::TK_CF_FOR:
			case KLTokenizer::TK_CF_DO:
			case KLTokenizer::TK_CF_WHILE:
				return false;
			case KLTokenizer::TK_CONSTANT: {
				const Variant &c = p_tk.get_token_constant(0);
				if ((c.get_type() == Variant::INT || c.get_type() == Variant::REAL) && !(fabs(double(c)) <= 1024))
					return false;
			} break;
			case KLTokenizer::TK_IDENTIFIER: {
				const StringName name = p_tk.get_token_identifier(0);
				if (ObjectTypeDB::type_exists(name) && !(last == KLTokenizer::TK_PR_EXTENDS && String(name) == "Reference"))
					return false;
			} break;
			case KLTokenizer::TK_BUILT_IN_FUNC:
				switch (p_tk.get_token_built_in_func(0)) {
					case KLFunctions::MATH_RANDOMIZE:
					case KLFunctions::STR_TO_VAR:
					case KLFunctions::RESOURCE_LOAD:
					case KLFunctions::DICT2INST:
					case KLFunctions::INSTANCE_FROM_ID:
						return false;
					default:
						break;
				}
				break;
			default:
				break;
		}
		last = t;
		p_tk.advance(1);
	}
	return false;
}

// Resumes the call p_ret suspended, if it did, until it ends (a few times
// at most), with p_values in turn.
void fuzz_kl_resume(Variant p_ret, const Variant *p_values) {
	for (int r = 0; r < 8; r++) {
		KLFunctionState *state = p_ret.get_type() == Variant::OBJECT ? Object::cast_to<KLFunctionState>((Object *)p_ret) : nullptr;
		if (!state || !state->is_valid())
			return;
		p_ret = state->resume(p_values[r % 4]);
	}
}

// Makes an instance of p_script with new() and calls each of its functions
// on it with all its arguments and with the fewest it takes, then on the
// script itself (as a static call, which a function that is not static is
// warned about and run with no instance); a call that yields is resumed
// until it ends.
void fuzz_kl_run(Ref<RIVoduda> p_script) {
	const StringName base = p_script->get_instance_base_type();
	if (base != StringName() && String(base) != "Reference")
		return;
	Variant::CallError err;
	Variant made = p_script->call("new", nullptr, 0, err);
	if (made.get_type() != Variant::OBJECT)
		return;
	// The names first: a call may recompile the script, and its tables
	// with it.
	struct Entry {
		StringName name;
		int args;
		int defaults;
	};
	std::vector<Entry> entries;
	for (const Map<StringName, KLFunction>::Element *E = p_script->debug_get_member_functions().front(); E; E = E->next())
		entries.push_back({ E->key(), E->get().get_argument_count(), E->get().get_default_argument_count() });
	const Variant values[4] = { 3, "ab", 0.5, Array() };
	for (const Entry &e : entries) {
		const int least = e.defaults > 0 ? e.args - (e.defaults - 1) : e.args;
		for (int argc : { e.args, least }) {
			if (argc < 0 || argc > 16)
				continue;
			Variant args[16];
			const Variant *argp[16];
			for (int i = 0; i < argc; i++) {
				args[i] = values[(i + argc) % 4];
				argp[i] = &args[i];
			}
			fuzz_kl_resume(made.call(e.name, argp, argc, err), values);
			fuzz_kl_resume(p_script->call(e.name, argp, argc, err), values);
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_kl_loader_start();
	if (p_size < 1 || p_size > (1 << 16))
		return 0;
	const uint8_t choice = p_data[0] % 4;
	const uint8_t *body = p_data + 1;
	const size_t body_size = p_size - 1;

	static const char *const names[4] = { "in.kl", "in.klc", "in.kle", "in.kle" };
	std::string path;
	if (choice == 3) {
		path = varlo_fuzz::scratch_path(names[choice]);
		if (!fuzz_kl_loader_write_encrypted(path, body, body_size))
			abort();
	} else {
		path = varlo_fuzz::write_scratch_file(names[choice], body, body_size);
	}

	ResourceFormatLoaderRIVoduda loader;
	Ref<RIVoduda> script = loader.load(String::utf8(path.c_str()));
	if (script.is_null())
		return 0;
	// What a loaded script answers without running anything.
	if (!script->can_instance())
		return 0;
	script->get_instance_base_type();
	if (choice == 0) {
		KLTokenizerText tk;
		tk.set_code(String::utf8((const char *)body, int(body_size)));
		if (fuzz_kl_runs_bounded(tk))
			fuzz_kl_run(script);
	} else if (choice != 2) {
		Vector<uint8_t> buf;
		buf.resize(int(body_size));
		if (body_size)
			memcpy(buf.ptr(), body, body_size);
		KLTokenizerBuffer tk;
		if (tk.set_code_buffer(buf) == OK && fuzz_kl_runs_bounded(tk))
			fuzz_kl_run(script);
	}
	return 0;
}
