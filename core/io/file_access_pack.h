/*************************************************************************/
/*  file_access_pack.h                                                   */
/*************************************************************************/
#ifndef VARLO_CORE_IO_FILE_ACCESS_PACK_H
#define VARLO_CORE_IO_FILE_ACCESS_PACK_H

// The virtual file table that makes the contents of opened packs appear
// under "res://". PackedData holds one entry per packed path, keyed by the
// MD5 of the path text, each naming the file that holds the pack, where the
// data starts and how long it is, and the PackSource that serves it.
// FileAccess::open asks the table first for every read; a later pack
// overrides the same path of an earlier one.
//
// The engine's own pack format, "KLPC" (all integers little-endian):
//   header   "KLPC", u32 format version (0), u32 major, u32 minor,
//            u32 revision, 16 reserved u32, u32 file count
//   entry    u32 path length, UTF-8 path ("res://..."), u64 offset of the
//            data from the start of the file holding the pack, u64 size,
//            16-byte MD5 of the data (kept, not verified)
// A pack glued to the end of another file (the executable) is found
// through a 12-byte trailer: u64 pack length, then "KLPC"; entry offsets
// stay absolute in the whole file.
//
// Sources are tried in registration order: KLPC first (registered by the
// constructor), then whatever start-up adds (zip).
//
// No lock: packs are added on the main thread, then the table is only read.

#include "core/list.h"
#include "core/map.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/set.h"
#include "core/vector.h"

class PackSource;

// The table of every packed file.
class PackedData {
	friend class FileAccessPack;
	friend class DirAccessPack;
	friend class PackSource;

public:
	// One packed file.
	struct PackedFile {
		String pack; // the file that holds the pack (or the executable)
		uint64_t offset = 0; // absolute start of the data; 0: erased
		uint64_t size = 0; // length of the data in bytes
		uint8_t md5[16] = {}; // as recorded by the pack; not verified
		PackSource *src = nullptr; // serves this entry; not owned
	};

private:
	// One directory of the packed tree; listings come out sorted by name.
	struct PackedDir {
		PackedDir *parent = nullptr; // null for the root
		String name; // empty for the root
		Map<String, PackedDir *> subdirs; // owned
		Set<String> files;
	};

	// The table key: the MD5 of the path's UTF-8 bytes as two little-endian
	// 64-bit words.
	struct PathMD5 {
		uint64_t a = 0;
		uint64_t b = 0;

		bool operator<(const PathMD5 &p_md5) const {
			if (p_md5.a == a)
				return b < p_md5.b;
			return a < p_md5.a;
		}
		bool operator==(const PathMD5 &p_md5) const {
			return a == p_md5.a && b == p_md5.b;
		}

		PathMD5() {}
		// Reads the two words from a 16-byte digest.
		explicit PathMD5(const Vector<uint8_t> &p_digest);
	};

	Map<PathMD5, PackedFile> files;
	Vector<PackSource *> sources; // owned, in registration order
	PackedDir *root = nullptr; // owned
	bool disabled = false;

	static PackedData *singleton;

	static PathMD5 _path_key(const String &p_path);
	// Whether the path is "res://" followed by names only (no "." or "..").
	static bool _names_a_tree_place(const String &p_path);
	void _free_packed_dirs(PackedDir *p_dir);

public:
	// Appends a pack format; the table owns it from then on.
	void add_pack_source(PackSource *p_source);
	// Registers one file; a path registered again takes the new entry.
	void add_path(const String &pkg_path, const String &path, uint64_t ofs, uint64_t size, const uint8_t *p_md5, PackSource *p_src);

	// Mounts a pack: the first source that recognises it registers it.
	// ERR_FILE_UNRECOGNIZED when none does.
	Error add_pack(const String &p_path);

	// While disabled no pack is mounted by the project loader and opens
	// make no look-up.
	void set_disabled(bool p_disabled) { disabled = p_disabled; }
	bool is_disabled() const { return disabled; }

	// The instance, or null before one is made.
	static PackedData *get_singleton() { return singleton; }

	// A new reader of the packed file, or null when the path is not packed
	// or its entry is erased (offset 0).
	FileAccess *try_open_path(const String &p_path);
	// Whether the table holds the path, erased or not.
	bool has_path(const String &p_path);

	PackedData();
	~PackedData();
};

// One pack format.
class PackSource {
public:
	// True when this source recognised the pack and registered its files.
	virtual bool try_open_pack(const String &p_path) = 0;
	// A new reader of one of this source's entries, or null.
	virtual FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) = 0;
	virtual ~PackSource() {}
};

// The reader of KLPC packs, stand-alone or glued to the end of a file.
class PackedSourcePCK : public PackSource {
public:
	bool try_open_pack(const String &p_path) override;
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;
};

// Reads one packed file out of the file that holds its pack; writes
// nothing.
class FileAccessPack : public FileAccess {
	PackedData::PackedFile pf;

	mutable size_t pos = 0; // inside the packed file
	mutable bool eof = false;

	FileAccess *f = nullptr; // own handle on the pack's file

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

	void set_endian_swap(bool p_swap) override;

	Error get_error() const override;

	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	// Whether the pack's file opened; a reader that failed is deleted by
	// its source.
	bool is_valid() const { return f != nullptr; }

	FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessPack();
};

// Lists the packed tree; "res://" listings once a pack is mounted.
class DirAccessPack : public DirAccess {
	PackedData::PackedDir *current = nullptr;

	List<String> list_dirs;
	List<String> list_files;
	bool cdir = false;

public:
	Error list_dir_begin() override;
	String get_next() override;
	using DirAccess::get_next;
	bool current_is_dir() const override;
	bool current_is_hidden() const override;
	void list_dir_end() override;

	int get_drive_count() override;
	String get_drive(int p_drive) override;

	Error change_dir(String p_dir) override;
	String get_current_dir() override;

	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;

	Error make_dir(String p_dir) override;
	Error rename(String p_from, String p_to) override;
	Error remove(String p_name) override;

	uint64_t get_space_left() override;

	DirAccessPack();
};

#endif // VARLO_CORE_IO_FILE_ACCESS_PACK_H
