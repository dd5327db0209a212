/*************************************************************************/
/*  file_access_compressed.h                                             */
/*************************************************************************/
#ifndef VARLO_CORE_IO_FILE_ACCESS_COMPRESSED_H
#define VARLO_CORE_IO_FILE_ACCESS_COMPRESSED_H

// A file whose content is stored compressed in independent blocks, so a
// reader can seek anywhere and only expand the one block it lands in.
//
// Layout (u32 little-endian; T content length, B block size, C = T / B + 1):
//   magic (4 bytes, "VCMP" unless configured), mode, B, T,
//   C compressed block sizes, the C compressed blocks back to back,
//   the magic again.
// Block i holds content bytes [i*B, min((i+1)*B, T)); when T is a multiple
// of B the last block is empty but still stored.
//
// Writing keeps the whole content in memory and compresses it on close.
// Reading keeps one compressed and one expanded block. A header that cannot
// describe the file it sits in (block table or blocks past its end, a block
// that could not expand to its size) is refused before anything is sized
// by it.

#include "core/io/compression.h"
#include "core/os/file_access.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccessCompressed : public FileAccess {
	// One block of the file being read.
	struct ReadBlock {
		int csize = 0; // compressed size
		int offset = 0; // where its compressed bytes start in the base file
	};

	Compression::Mode cmode = Compression::MODE_DEFLATE;
	bool writing = false;
	int write_pos = 0;
	uint8_t *write_ptr = nullptr; // start of buffer while writing
	int write_buffer_size = 0;
	int write_max = 0; // length written so far
	int block_size = 16384;
	mutable bool read_eof = false; // a read asked for more than was left
	mutable bool at_end = false; // the read position is at the end

	Vector<uint8_t> comp_buffer; // one compressed block while reading
	mutable uint8_t *read_ptr = nullptr; // start of buffer while reading
	mutable int read_block = 0; // block held in buffer
	int read_block_count = 0;
	mutable int read_block_size = 0; // content bytes of the held block
	mutable int read_pos = 0; // position inside the held block
	Vector<ReadBlock> read_blocks;
	int read_total = 0; // content length
	String magic = "VCMP";
	Vector<uint8_t> buffer; // whole content (writing) or one block (reading)
	FileAccess *f = nullptr; // the base file, owned

	// Content bytes of block p_block.
	int _block_length(int p_block) const;
	// Reads and expands block p_block into buffer; false on a read failure.
	bool _load_block(int p_block) const;
	// Moves to the next block, or to the end when none with bytes is left.
	void _advance_block() const;
	// Reads the header after the magic and sizes the read buffers by it.
	Error _read_header();
	// Compresses the written content into the base file.
	void _write_out();
	// Drops the buffers and the base file and clears every field.
	void _release();

public:
	// Sets the magic (its first four ASCII characters, padded with blanks),
	// the mode and the block size that a file opened for writing uses.
	void configure(const String &p_magic, Compression::Mode p_mode, int p_block_size);

	// Reads the header after the magic and the first block from p_base,
	// positioned just after the magic. p_base belongs to this object from the
	// call on whatever the result: on a refused header it is deleted and this
	// object stays closed (ERR_FILE_CORRUPT), so the caller never deletes it.
	Error open_after_magic(FileAccess *p_base);

	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual void close() override;
	virtual bool is_open() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_pos() const override;
	virtual uint64_t get_len() const override;

	virtual bool eof_reached() const override;

	virtual uint8_t get_8() const override;
	virtual int get_buffer(uint8_t *p_dst, int p_length) const override;

	virtual Error get_error() const override;

	virtual void store_8(uint8_t p_dest) override;

	virtual bool file_exists(const String &p_name) override;
	virtual uint64_t _get_modified_time(const String &p_file) override;

	FileAccessCompressed() {}
	virtual ~FileAccessCompressed();
};

#endif // VARLO_CORE_IO_FILE_ACCESS_COMPRESSED_H
