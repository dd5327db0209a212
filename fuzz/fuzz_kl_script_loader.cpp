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
// A script that loads is only asked what it is: nothing in it runs.
#include "fuzz_env.h"

#include "core/io/file_access_encrypted.h"
#include "core/os/file_access.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_loader.h"
#include "modules/rivoduda/kl_script_resource.h"
#include "modules/rivoduda/register_types.h"

#include <stdlib.h>
#include <string>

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
	script->can_instance();
	script->get_instance_base_type();
	return 0;
}
