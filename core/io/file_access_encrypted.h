/*************************************************************************/
/*  file_access_encrypted.h                                              */
/*************************************************************************/
#ifndef VARLO_CORE_IO_FILE_ACCESS_ENCRYPTED_H
#define VARLO_CORE_IO_FILE_ACCESS_ENCRYPTED_H

// A file whose content is stored encrypted with AES-256 and checked with the
// MD5 digest of the plain content. It is never opened by path: it wraps a base
// file that is already open and, once wrapping succeeded, owns it.
//
// Layout, from the base file's position when it is handed over (integers
// little-endian whatever the base file's swap flag):
//   "KLEC", u32 mode (1), 16-byte MD5 of the plain content,
//   u64 plain length L, then the content zero-padded to a multiple of 16 and
//   encrypted block by block (ECB); an empty content has no blocks.
//
// The whole plain content lives in memory: reading decrypts and checks it all
// while opening, writing encrypts it all on close. A content that fails its
// check is wiped before the error returns, so a wrong key or damaged bytes
// never leave readable plain text behind.

#include "core/os/file_access.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccessEncrypted : public FileAccess {
public:
	enum Mode {
		MODE_READ = 0,
		MODE_WRITE_AES256 = 1,
		MODE_MAX = 2
	};

private:
	Mode mode = MODE_MAX; // MODE_MAX until opened
	Vector<uint8_t> key; // 32 bytes once opened
	bool writing = false;
	FileAccess *file = nullptr; // the base file, owned once opening succeeded
	size_t base = 0; // where the encrypted blocks start in the base file
	size_t length = 0; // plain length from the header
	Vector<uint8_t> data; // the whole plain content
	mutable size_t pos = 0; // position in data
	mutable bool eofed = false; // a read reached the end

	// Reads and checks the header and the blocks from p_base into data.
	Error _read_from(FileAccess *p_base);
	// Encrypts data and writes header and blocks to the base file.
	void _write_out();
	// Copies p_key into key.
	void _take_key(const Vector<uint8_t> &p_key);
	// Zeroes and frees data, and zeroes the key: plain text and key must not
	// linger in freed memory.
	void _wipe();

public:
	// Wraps the open base file p_base with a 32-byte key. For MODE_READ the
	// whole file is read, decrypted and checked now; for MODE_WRITE_AES256
	// nothing is written before close. On success this object owns p_base;
	// on failure p_base stays the caller's.
	Error open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode);
	// As open_and_parse, with the key made of the 32 characters of the
	// lower-case hexadecimal MD5 text of the password's UTF-8 bytes.
	Error open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode);

	// Does nothing: an encrypted file is only opened by wrapping a base file.
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	// Writes the file when writing, then closes and deletes the base file.
	virtual void close() override;
	virtual bool is_open() const override;

	// Clamped to the length; clears the end-of-file flag.
	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_pos() const override;
	virtual uint64_t get_len() const override;
	virtual bool eof_reached() const override;

	// Refused while writing.
	virtual uint8_t get_8() const override;
	// Refused while writing; the count copied.
	virtual int get_buffer(uint8_t *p_dst, int p_length) const override;

	// ERR_FILE_EOF after a read reached the end, else OK.
	virtual Error get_error() const override;

	// Refused unless writing; overwrites below the length, appends at it.
	virtual void store_8(uint8_t p_dest) override;
	virtual void store_buffer(const uint8_t *p_src, int p_length) override;

	// Whether p_name opens for reading.
	virtual bool file_exists(const String &p_name) override;

	FileAccessEncrypted() {}
	virtual ~FileAccessEncrypted();

protected:
	// Always 0: the wrapper has no modification time of its own.
	virtual uint64_t _get_modified_time(const String &p_file) override;
};

#endif // VARLO_CORE_IO_FILE_ACCESS_ENCRYPTED_H
