/*************************************************************************/
/*  file_access_encrypted.cpp                                            */
/*************************************************************************/
#include "core/io/file_access_encrypted.h"

#include "core/error_macros.h"
#include "core/io/aes256.h"
#include "core/io/marshalls.h"
#include "core/md5.h"
#include "core/os/memory.h"

#include <limits.h>
#include <openssl/crypto.h>
#include <string.h>

namespace {

// "KLEC" read as a little-endian u32.
constexpr uint32_t ENCRYPTED_HEADER_MAGIC = 0x43454c4b;
// Magic, mode, digest, length.
constexpr int ENCRYPTED_HEADER_SIZE = 4 + 4 + 16 + 8;

// p_count bytes from p_file, zeros where the file ends first: a short
// header then fails the checks on its values, as a read past the end would.
void encrypted_read_bytes(FileAccess *p_file, uint8_t *r_dst, int p_count) {
	memset(r_dst, 0, p_count);
	p_file->get_buffer(r_dst, p_count);
}

void encrypted_md5(const uint8_t *p_bytes, int p_len, uint8_t r_digest[16]) {
	MD5_CTX ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, p_bytes, (uint32_t)p_len);
	MD5Final(&ctx);
	memcpy(r_digest, ctx.digest, 16);
}

// Zeroes a buffer in a way the compiler may not drop as a dead store.
void encrypted_cleanse(Vector<uint8_t> &r_bytes) {
	if (r_bytes.size() > 0)
		OPENSSL_cleanse(r_bytes.ptr(), r_bytes.size());
	r_bytes.clear();
}

} // namespace

// ---- opening ----------------------------------------------------------------------

Error FileAccessEncrypted::open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode) {
	// The reports keep the text of a null comparison as the engine prints it.
	ERR_FAIL_COND_V(file!=__null, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(p_key.size()!=32, ERR_INVALID_PARAMETER);
	// Any other mode would answer OK without taking p_base, leaving the
	// caller unsure who owns it.
	ERR_FAIL_COND_V(p_mode!=MODE_READ && p_mode!=MODE_WRITE_AES256, ERR_INVALID_PARAMETER);
	ERR_FAIL_NULL_V(p_base, ERR_INVALID_PARAMETER);

	pos = 0;
	eofed = false;

	if (p_mode == MODE_WRITE_AES256) {
		data.clear();
		writing = true;
		file = p_base;
		mode = p_mode;
		_take_key(p_key);
		return OK;
	}

	writing = false;

	uint8_t field[16];
	encrypted_read_bytes(p_base, field, 4);
	const uint32_t magic = decode_uint32(field);
	ERR_FAIL_COND_V(magic!=ENCRYPTED_HEADER_MAGIC, ERR_FILE_UNRECOGNIZED);

	{
		// Checked before it becomes a Mode, where a stray value has no meaning.
		encrypted_read_bytes(p_base, field, 4);
		const int64_t mode = (int64_t)decode_uint32(field);
		ERR_FAIL_INDEX_V(mode, MODE_MAX, ERR_FILE_CORRUPT);
		ERR_FAIL_COND_V(mode==0, ERR_FILE_CORRUPT);
		this->mode = (Mode)mode;
	}

	uint8_t md5d[16];
	encrypted_read_bytes(p_base, md5d, 16);
	encrypted_read_bytes(p_base, field, 8);
	length = (size_t)decode_uint64(field);
	base = p_base->get_pos();

	// The stored length comes from outside: compared with what the file
	// still holds without forming base+length, which wraps for lengths near
	// 2^64 and would let any length through.
	const uint64_t file_len = p_base->get_len();
	if (unlikely(base > file_len || length > file_len - base)) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' p_base->get_len() < base+length ' is true. returned: ERR_FILE_CORRUPT");
		return ERR_FILE_CORRUPT;
	}

	// Whole blocks, counted before multiplying so no size wraps either.
	const uint64_t blocks = length / AES256::BLOCK_SIZE + (length % AES256::BLOCK_SIZE != 0);
	ERR_FAIL_COND_V(blocks > (uint64_t)INT_MAX / AES256::BLOCK_SIZE, ERR_OUT_OF_MEMORY);
	const int ds = (int)(blocks * AES256::BLOCK_SIZE);

	Vector<uint8_t> plain;
	ERR_FAIL_COND_V(plain.resize(ds) != OK, ERR_OUT_OF_MEMORY);
	const int blen = ds > 0 ? p_base->get_buffer(plain.ptr(), ds) : 0;
	ERR_FAIL_COND_V(blen!=ds, ERR_FILE_CORRUPT);

	if (!AES256::decrypt_ecb(p_key.ptr(), plain.ptr(), ds)) {
		encrypted_cleanse(plain);
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	MD5_CTX md5;
	encrypted_md5(plain.ptr(), (int)length, md5.digest);
	if (String::md5(md5.digest) != String::md5(md5d)) {
		// A wrong key or damaged blocks: whatever came out is not the content
		// and none of it may stay readable, here or in freed memory.
		encrypted_cleanse(plain);
		ERR_FAIL_COND_V(String::md5(md5.digest)!=String::md5(md5d), ERR_FILE_CORRUPT);
	}

	// Only zero padding lies past the length.
	plain.resize((int)length);
	data = std::move(plain);
	_take_key(p_key);
	file = p_base;
	return OK;
}

Error FileAccessEncrypted::open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode) {
	const String cs = p_key.md5_text();
	ERR_FAIL_COND_V(cs.length()!=32, ERR_INVALID_PARAMETER);
	Vector<uint8_t> key_bytes;
	key_bytes.resize(32);
	uint8_t *w = key_bytes.ptr();
	ERR_FAIL_COND_V(!w, ERR_OUT_OF_MEMORY);
	for (int i = 0; i < 32; i++)
		w[i] = (uint8_t)cs[i];
	Error err = open_and_parse(p_base, key_bytes, p_mode);
	OPENSSL_cleanse(w, 32);
	return err;
}

Error FileAccessEncrypted::_open(const String &p_path, int p_mode_flags) {
	(void)p_path;
	(void)p_mode_flags;
	return OK;
}

// ---- closing ----------------------------------------------------------------------

void FileAccessEncrypted::_write_out() {
	const int len = data.size();
	const int ds = (len + (int)AES256::BLOCK_SIZE - 1) / (int)AES256::BLOCK_SIZE * (int)AES256::BLOCK_SIZE;

	uint8_t header[ENCRYPTED_HEADER_SIZE];
	encode_uint32(ENCRYPTED_HEADER_MAGIC, header);
	encode_uint32((uint32_t)mode, header + 4);
	encrypted_md5(data.ptr(), len, header + 8);
	encode_uint64((uint64_t)len, header + 24);

	// Zero-filled by the resize, so the padding of the last block is zeros.
	Vector<uint8_t> blocks;
	ERR_FAIL_COND(blocks.resize(ds) != OK);
	if (ds > 0) {
		memcpy(blocks.ptr(), data.ptr(), len);
		if (!AES256::encrypt_ecb(key.ptr(), blocks.ptr(), ds)) {
			// Never write the plain text in place of the blocks.
			encrypted_cleanse(blocks);
			ERR_FAIL();
		}
	}
	file->store_buffer(header, ENCRYPTED_HEADER_SIZE);
	if (ds > 0)
		file->store_buffer(blocks.ptr(), ds);
}

void FileAccessEncrypted::_take_key(const Vector<uint8_t> &p_key) {
	// A block of its own, never shared with the caller's vector, so that
	// wiping either one cannot reach the other.
	key.clear();
	key.resize(p_key.size());
	if (key.size() == p_key.size() && key.size() > 0)
		memcpy(key.ptr(), p_key.ptr(), key.size());
}

void FileAccessEncrypted::_wipe() {
	encrypted_cleanse(data);
	if (key.size() > 0)
		OPENSSL_cleanse(key.ptr(), key.size());
	key.clear();
}

void FileAccessEncrypted::close() {
	if (!file)
		return;
	if (writing)
		_write_out();
	FileAccess *held = file;
	file = nullptr;
	held->close();
	memdelete(held);
	_wipe();
}

bool FileAccessEncrypted::is_open() const {
	return file != nullptr;
}

FileAccessEncrypted::~FileAccessEncrypted() {
	close();
	_wipe(); // a content wrapped for writing but never attached, or a failed read
}

// ---- position ---------------------------------------------------------------------

void FileAccessEncrypted::seek(uint64_t p_position) {
	const uint64_t len = (uint64_t)data.size();
	pos = (size_t)(p_position < len ? p_position : len);
	eofed = false;
}

void FileAccessEncrypted::seek_end(int64_t p_position) {
	seek((uint64_t)data.size() + (uint64_t)p_position);
}

uint64_t FileAccessEncrypted::get_pos() const {
	return pos;
}

uint64_t FileAccessEncrypted::get_len() const {
	return (uint64_t)data.size();
}

bool FileAccessEncrypted::eof_reached() const {
	return eofed;
}

// ---- reading ----------------------------------------------------------------------

uint8_t FileAccessEncrypted::get_8() const {
	ERR_FAIL_COND_V(writing, 0);
	if (pos < (size_t)data.size())
		return data[(int)pos++];
	eofed = true;
	return 0;
}

int FileAccessEncrypted::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(writing, 0);
	ERR_FAIL_COND_V(p_length < 0, -1);
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	const size_t left = (size_t)data.size() - pos;
	const int count = (size_t)p_length < left ? p_length : (int)left;
	if (count > 0)
		memcpy(p_dst, data.ptr() + pos, count);
	pos += count;
	if (count < p_length)
		eofed = true;
	return count;
}

Error FileAccessEncrypted::get_error() const {
	return eofed ? ERR_FILE_EOF : OK;
}

// ---- writing ----------------------------------------------------------------------

void FileAccessEncrypted::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!writing);
	if (pos < (size_t)data.size()) {
		data.ptr()[pos] = p_dest;
	} else {
		ERR_FAIL_COND(data.push_back(p_dest));
	}
	pos++;
}

void FileAccessEncrypted::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL_COND(!writing);
	ERR_FAIL_COND(p_length < 0);
	ERR_FAIL_COND(!p_src && p_length > 0);
	if (pos < (size_t)data.size()) {
		for (int i = 0; i < p_length; i++)
			store_8(p_src[i]);
		return;
	}
	if (p_length == 0)
		return;
	const int old_size = data.size();
	ERR_FAIL_COND(p_length > INT_MAX - old_size);
	ERR_FAIL_COND(data.resize(old_size + p_length) != OK);
	memcpy(data.ptr() + old_size, p_src, p_length);
	pos += p_length;
}

// ---- file system ------------------------------------------------------------------

bool FileAccessEncrypted::file_exists(const String &p_name) {
	FileAccess *probe = FileAccess::open(p_name, READ);
	if (!probe)
		return false;
	probe->close();
	memdelete(probe);
	return true;
}

uint64_t FileAccessEncrypted::_get_modified_time(const String &p_file) {
	(void)p_file;
	return 0;
}
