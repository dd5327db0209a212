/*************************************************************************/
/*  fuzz_file_access_encrypted.cpp                                       */
/*************************************************************************/
// The fuzz bytes as an encrypted file under a fixed key: opened, and when
// it opens, read whole and at positions taken from its own bytes. Then the
// same bytes as plain content: written through the wrapper and read back,
// which must give them again.
#include "fuzz_env.h"

#include "core/io/file_access_encrypted.h"
#include "core/os/memory.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The key the seeds in fuzz/corpus were made with.
const char FUZZ_ENCRYPTED_KEY[] = "varlo-fuzz-key-0123456789abcdef!";

Vector<uint8_t> fuzz_encrypted_key() {
	Vector<uint8_t> key;
	key.resize(32);
	memcpy(key.ptr(), FUZZ_ENCRYPTED_KEY, 32);
	return key;
}

// Reads what p_path holds through the wrapper; false when it did not open.
// A content longer than p_file_size could only come from a length the file
// does not hold.
bool fuzz_encrypted_read(const std::string &p_path, size_t p_file_size, std::vector<uint8_t> &r_content) {
	FileAccess *base = FileAccess::open(String::utf8(p_path.c_str()), FileAccess::READ);
	if (!base)
		abort();
	FileAccessEncrypted fae;
	if (fae.open_and_parse(base, fuzz_encrypted_key(), FileAccessEncrypted::MODE_READ) != OK) {
		// Still ours, and nothing of it may be readable.
		memdelete(base);
		if (fae.is_open() || fae.get_len() != 0)
			abort();
		return false;
	}
	const uint64_t len = fae.get_len();
	if (len > p_file_size)
		abort();
	r_content.assign(len, 0);
	if (len > 0 && (uint64_t)fae.get_buffer(r_content.data(), (int)len) != len)
		abort();
	if (fae.get_8() != 0 || !fae.eof_reached())
		abort();
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	// Hostile file.
	const std::string path = varlo_fuzz::write_scratch_file("in.enc", p_data, p_size);
	std::vector<uint8_t> content;
	if (fuzz_encrypted_read(path, p_size, content)) {
		FileAccess *base = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ);
		FileAccessEncrypted fae;
		if (!base || fae.open_and_parse(base, fuzz_encrypted_key(), FileAccessEncrypted::MODE_READ) != OK)
			abort();
		varlo_fuzz::Bytes in(p_data, p_size);
		for (int i = 0; i < 4 && !content.empty(); i++) {
			const uint64_t pos = in.u32() % (content.size() + 1);
			fae.seek(pos);
			uint8_t b[32];
			const int got = fae.get_buffer(b, sizeof(b));
			if (got < 0 || memcmp(b, content.data() + pos, got) != 0)
				abort();
		}
	}

	// The bytes as content, through a round trip.
	FileAccess *base = FileAccess::open(String::utf8(path.c_str()), FileAccess::WRITE);
	if (!base)
		abort();
	{
		FileAccessEncrypted fae;
		if (fae.open_and_parse(base, fuzz_encrypted_key(), FileAccessEncrypted::MODE_WRITE_AES256) != OK)
			abort();
		fae.store_buffer(p_data, (int)p_size);
	}
	std::vector<uint8_t> back;
	if (!fuzz_encrypted_read(path, p_size + 48, back))
		abort();
	if (back.size() != p_size || (p_size && memcmp(back.data(), p_data, p_size) != 0))
		abort();
	return 0;
}
