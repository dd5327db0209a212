/*************************************************************************/
/*  file_access_compressed.cpp                                           */
/*************************************************************************/
#include "core/io/file_access_compressed.h"

#include "core/error_macros.h"

#include <limits.h>
#include <string.h>

// The writer doubles its buffer; past this the next power of two would not
// fit the 32-bit sizes of the format.
static const int FAC_MAX_WRITE = 1 << 30;

// At most how many content bytes one compressed byte can stand for: a long
// FastLZ level 2 match adds 255 per extension byte, and Deflate tops out at
// 1032 to 1 (258 bytes per 2-bit code). A header whose blocks claim more
// cannot be genuine, so nothing is sized by it.
static int64_t fac_max_expansion(Compression::Mode p_mode, int64_t p_csize) {
	return p_mode == Compression::MODE_FASTLZ ? p_csize * 256 : p_csize * 1032 + 64;
}

void FileAccessCompressed::configure(const String &p_magic, Compression::Mode p_mode, int p_block_size) {
	ERR_FAIL_COND(p_mode != Compression::MODE_FASTLZ && p_mode != Compression::MODE_DEFLATE);
	ERR_FAIL_COND(p_block_size <= 0);

	CharString text = p_magic.ascii();
	char m[5] = { ' ', ' ', ' ', ' ', 0 };
	for (int i = 0; i < 4 && i < text.length(); i++)
		m[i] = text.get_data()[i];
	magic = m;
	cmode = p_mode;
	block_size = p_block_size;
}

int FileAccessCompressed::_block_length(int p_block) const {
	if (p_block < read_block_count - 1)
		return block_size;
	return read_total - p_block * block_size;
}

bool FileAccessCompressed::_load_block(int p_block) const {
	const ReadBlock &rb = read_blocks[p_block];
	f->seek(rb.offset);
	uint8_t *comp = const_cast<Vector<uint8_t> &>(comp_buffer).ptr();
	int got = f->get_buffer(comp, rb.csize);
	int length = _block_length(p_block);
	// A short read (the base file changed under us) still fills the block,
	// with zeros and a report from the decompressor.
	Compression::decompress(read_ptr, length, comp, got < 0 ? 0 : got, cmode);
	read_block = p_block;
	read_block_size = length;
	return got == rb.csize;
}

void FileAccessCompressed::_release() {
	buffer.clear();
	comp_buffer.clear();
	read_blocks.clear();
	write_ptr = nullptr;
	read_ptr = nullptr;
	writing = false;
	read_eof = false;
	at_end = false;
	write_pos = write_max = write_buffer_size = 0;
	read_block = read_block_count = read_block_size = read_pos = read_total = 0;
	if (f) {
		memdelete(f);
		f = nullptr;
	}
}

Error FileAccessCompressed::_read_header() {
	uint32_t mode = f->get_32();
	uint32_t bsize = f->get_32();
	uint32_t total = f->get_32();
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(mode != Compression::MODE_FASTLZ && mode != Compression::MODE_DEFLATE, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(bsize == 0 || bsize > (uint32_t)INT_MAX, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(total > (uint32_t)INT_MAX, ERR_FILE_CORRUPT);
	cmode = (Compression::Mode)mode;
	block_size = (int)bsize;
	read_total = (int)total;

	// The size table and the blocks must lie inside the base file.
	int64_t count = (int64_t)read_total / block_size + 1;
	// Offsets are 32-bit: blocks past 2 GiB cannot be addressed.
	int64_t file_len = (int64_t)f->get_len();
	if (file_len > INT_MAX)
		file_len = INT_MAX;
	int64_t offset = (int64_t)f->get_pos() + 4 * count;
	ERR_FAIL_COND_V(offset > file_len, ERR_FILE_CORRUPT);
	read_block_count = (int)count;
	ERR_FAIL_COND_V(read_blocks.resize(read_block_count) != OK, ERR_OUT_OF_MEMORY);

	int max_csize = 0;
	for (int i = 0; i < read_block_count; i++) {
		uint32_t csize = f->get_32();
		ERR_FAIL_COND_V((int64_t)csize > file_len - offset, ERR_FILE_CORRUPT);
		ERR_FAIL_COND_V(_block_length(i) > fac_max_expansion(cmode, csize), ERR_FILE_CORRUPT);
		ReadBlock &rb = read_blocks.ptr()[i];
		rb.csize = (int)csize;
		rb.offset = (int)offset;
		offset += csize;
		if (rb.csize > max_csize)
			max_csize = rb.csize;
	}
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);

	// A single block never needs more room than the content.
	int room = read_block_count == 1 ? read_total : block_size;
	ERR_FAIL_COND_V(comp_buffer.resize(max_csize) != OK, ERR_OUT_OF_MEMORY);
	ERR_FAIL_COND_V(buffer.resize(room) != OK, ERR_OUT_OF_MEMORY);
	read_ptr = buffer.ptr();
	return OK;
}

Error FileAccessCompressed::open_after_magic(FileAccess *p_base) {
	ERR_FAIL_COND_V(!p_base, ERR_INVALID_PARAMETER);
	if (f != p_base)
		close();
	f = p_base;
	writing = false;

	Error err = _read_header();
	if (err != OK) {
		_release();
		return err;
	}
	_load_block(0);
	read_pos = 0;
	read_eof = false;
	at_end = read_total == 0;
	return OK;
}

Error FileAccessCompressed::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags==READ_WRITE, ERR_UNAVAILABLE);
	close();

	Error err = OK;
	f = FileAccess::open(p_path, p_mode_flags, &err);
	if (err != OK) {
		if (f)
			memdelete(f);
		f = nullptr;
		return err;
	}
	ERR_FAIL_COND_V(!f, ERR_FILE_CANT_OPEN);

	if (p_mode_flags & WRITE) {
		buffer.clear();
		writing = true;
		write_pos = 0;
		write_max = 0;
		write_buffer_size = 256;
		if (buffer.resize(write_buffer_size) != OK) {
			_release();
			ERR_FAIL_V(ERR_OUT_OF_MEMORY);
		}
		write_ptr = buffer.ptr();
		return OK;
	}

	uint8_t head[4];
	int got = f->get_buffer(head, 4);
	CharString expected = magic.ascii();
	if (got != 4 || expected.length() != 4 || memcmp(head, expected.get_data(), 4) != 0) {
		_release();
		return ERR_FILE_UNRECOGNIZED;
	}
	return open_after_magic(f);
}

void FileAccessCompressed::_write_out() {
	CharString m = magic.ascii();
	f->store_buffer((const uint8_t *)m.get_data(), 4);
	f->store_32(cmode);
	f->store_32(block_size);
	f->store_32(write_max);

	int count = write_max / block_size + 1;
	for (int i = 0; i < count; i++)
		f->store_32(0);

	Vector<int> sizes;
	sizes.resize(count);
	Vector<uint8_t> scratch;
	for (int i = 0; i < count; i++) {
		int from = i * block_size;
		int length = i < count - 1 ? block_size : write_max - from;
		int room = Compression::get_max_compressed_buffer_size(length, cmode);
		int written = -1;
		if (room > 0 && scratch.resize(room) == OK)
			written = Compression::compress(scratch.ptr(), write_ptr + from, length, cmode);
		if (written < 0) {
			// Keeps the layout readable; the block expands to zeros.
			ERR_PRINT("Block could not be compressed.");
			written = 0;
		}
		if (written > 0)
			f->store_buffer(scratch.ptr(), written);
		sizes.ptr()[i] = written;
	}

	f->seek(16);
	for (int i = 0; i < count; i++)
		f->store_32(sizes[i]);
	f->seek_end();
	f->store_buffer((const uint8_t *)m.get_data(), 4);
}

void FileAccessCompressed::close() {
	if (!f)
		return;
	if (writing)
		_write_out();
	_release();
}

bool FileAccessCompressed::is_open() const {
	return f != nullptr;
}

void FileAccessCompressed::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	if (writing) {
		// Spelled out: the unsigned position against the signed length.
		if (p_position > (uint64_t)write_max) {
			ERR_PRINT("Condition ' p_position>write_max ' is true.");
			return;
		}
		write_pos = (int)p_position;
		return;
	}
	if (p_position > (uint64_t)read_total) {
		ERR_PRINT("Condition ' p_position>read_total ' is true.");
		return;
	}
	read_eof = false;
	if (p_position == (uint64_t)read_total) {
		at_end = true;
		return;
	}
	at_end = false;
	int block = (int)(p_position / block_size);
	if (block != read_block)
		_load_block(block);
	read_pos = (int)(p_position % block_size);
}

void FileAccessCompressed::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	seek(get_len() + p_position);
}

uint64_t FileAccessCompressed::get_pos() const {
	ERR_FAIL_COND_V(!f, 0);
	if (writing)
		return write_pos;
	if (at_end)
		return read_total;
	return (uint64_t)read_block * block_size + read_pos;
}

uint64_t FileAccessCompressed::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	return writing ? write_max : read_total;
}

bool FileAccessCompressed::eof_reached() const {
	ERR_FAIL_COND_V(!f, false);
	return writing ? false : read_eof;
}

void FileAccessCompressed::_advance_block() const {
	int next = read_block + 1;
	if (next < read_block_count && _block_length(next) > 0) {
		_load_block(next);
		read_pos = 0;
	} else {
		at_end = true;
	}
}

uint8_t FileAccessCompressed::get_8() const {
	ERR_FAIL_COND_V(writing, 0);
	ERR_FAIL_COND_V(!f, 0);
	if (at_end) {
		read_eof = true;
		return 0;
	}
	uint8_t r = read_ptr[read_pos++];
	if (read_pos >= read_block_size)
		_advance_block();
	return r;
}

int FileAccessCompressed::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(writing, 0);
	ERR_FAIL_COND_V(!f, 0);
	ERR_FAIL_COND_V(p_length < 0, -1);
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	if (at_end) {
		read_eof = true;
		return 0;
	}
	int done = 0;
	while (done < p_length) {
		int n = read_block_size - read_pos;
		if (n > p_length - done)
			n = p_length - done;
		memcpy(p_dst + done, read_ptr + read_pos, n);
		done += n;
		read_pos += n;
		if (read_pos >= read_block_size) {
			_advance_block();
			if (at_end)
				break;
		}
	}
	if (done < p_length)
		read_eof = true;
	return done;
}

Error FileAccessCompressed::get_error() const {
	return read_eof ? ERR_FILE_EOF : OK;
}

void FileAccessCompressed::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!writing);
	ERR_FAIL_COND(write_pos >= FAC_MAX_WRITE);

	if (write_pos + 1 > write_max) {
		int needed = write_pos + 1;
		if (needed > write_buffer_size) {
			int size = write_buffer_size;
			while (size < needed)
				size <<= 1;
			ERR_FAIL_COND(buffer.resize(size) != OK);
			write_buffer_size = size;
			write_ptr = buffer.ptr();
		}
		write_max = needed;
	}
	write_ptr[write_pos++] = p_dest;
}

bool FileAccessCompressed::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, READ);
	if (!fa)
		return false;
	memdelete(fa);
	return true;
}

uint64_t FileAccessCompressed::_get_modified_time(const String &p_file) {
	if (!f)
		return 0;
	return FileAccess::get_modified_time(p_file);
}

FileAccessCompressed::~FileAccessCompressed() {
	close();
}
