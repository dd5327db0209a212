/*************************************************************************/
/*  file_access_zip.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_IO_FILE_ACCESS_ZIP_H
#define VARLO_CORE_IO_FILE_ACCESS_ZIP_H

// Zip archives as packs. ZipArchive is the pack source that lists a zip's
// entries into the pack file table under "res://"; FileAccessZip reads one
// entry through the system minizip, which does all its input through engine
// FileAccess objects by way of I/O callbacks.
//
// minizip offers no seeking inside an open entry, so the layer below keeps a
// ZipEntryHandle beside each minizip handle: the FileAccess minizip reads
// through (so nobody has to ask minizip for its I/O opaque value) and where
// the entry's data starts in the file. Stored entries are then read and
// positioned directly in the file; deflated ones are read through minizip
// and seek by restarting the entry and skipping forward.
//
// A second I/O table (zipio_create_io_from_file) lets minizip open files by
// name through FileAccess; zlib allocates through zipio_alloc/zipio_free
// (zip_io.h).
//
// No lock: every FileAccessZip has its own handle and its own file.

#include "core/io/file_access_pack.h"
#include "core/io/zip_io.h"
#include "core/map.h"
#include "core/vector.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>

// One minizip handle opened on one entry, with the file it reads through.
struct ZipEntryHandle {
	unzFile uf = nullptr; // the archive, positioned on the entry, entry open
	FileAccess *f = nullptr; // minizip's I/O opaque value; owned
	int method = 0; // 0 stored, 8 deflated
	uint64_t data_start = 0; // absolute position of the entry's data in f
	uint64_t size = 0; // uncompressed size
	uint64_t pos = 0; // uncompressed bytes produced so far (stored entries)
};

// Moves the read position of the open entry to p_pos (clamped to the entry's
// end). Stored entries are positioned directly; deflated ones restart when
// going back and skip forward. Returns p_pos, or a negative minizip status.
int64_t zip_seek_current_file(ZipEntryHandle *p_handle, uint64_t p_pos);
// Reads up to p_length bytes of the open entry; a negative minizip status on
// failure.
int zip_read_current_file(ZipEntryHandle *p_handle, uint8_t *p_dst, int p_length);
// Uncompressed bytes produced so far.
uint64_t zip_tell(ZipEntryHandle *p_handle);
// Whether the whole entry has been produced.
bool zip_eof(ZipEntryHandle *p_handle);

// I/O table whose opaque value is a FileAccess already opened on the zip:
// minizip reads through it and never writes or opens anything itself.
zlib_filefunc_def zip_pack_io(FileAccess *p_file);

// I/O table whose opaque value is p_slot: the callbacks open files by name
// through FileAccess into the slot and close and delete them from it.
zlib_filefunc_def zipio_create_io_from_file(FileAccess **p_slot);

// The pack source of zip archives ("zip" and "pcz" extensions, any case).
class ZipArchive : public PackSource {
public:
	// One opened zip file.
	struct Package {
		String filename; // the path it was opened by
		ZipEntryHandle *handle = nullptr; // used for listing only; owned
	};

	// One entry: its archive and minizip's bookmark of it.
	struct File {
		int package = -1;
		unz64_file_pos file_pos = {};
	};

private:
	Vector<Package> packages;
	Map<String, File> files; // "res://" + name inside the zip

	static ZipArchive *instance;

public:
	// The instance, made on first use.
	static ZipArchive *get_singleton();
	// The instance, or null when none has been made (or it was deleted).
	static ZipArchive *instance_or_null() { return instance; }

	bool try_open_pack(const String &p_name) override;
	// A new reader of the entry, or null when it cannot be opened.
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;

	// Whether an opened zip holds the entry "res://"-prefixed p_name.
	bool file_exists(const String &p_name) const;

	// A new handle opened on the entry, or null.
	ZipEntryHandle *get_file_handle(const String &p_file) const;
	// Closes the entry and the handle and deletes its file.
	void close_handle(ZipEntryHandle *p_file) const;

	ZipArchive();
	~ZipArchive();
};

// Reads one zip entry; writes nothing.
class FileAccessZip : public FileAccess {
	ZipEntryHandle *zfile = nullptr;
	unz_file_info64 file_info = {};
	mutable bool at_eof = false;

	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

public:
	void close() override;
	bool is_open() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_pos() const override;
	uint64_t get_len() const override;

	bool eof_reached() const override;

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	Error get_error() const override;

	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_name) override { return false; }

	FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessZip();
};

#endif // VARLO_CORE_IO_FILE_ACCESS_ZIP_H
