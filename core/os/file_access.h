/*************************************************************************/
/*  file_access.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_OS_FILE_ACCESS_H
#define VARLO_CORE_OS_FILE_ACCESS_H

// One open file, reached by path. "res://" stands for the project directory,
// "user://" for the user data directory, anything else is a plain path; the
// prefix picks one of three factories that the platform installs at start-up.
// An implementation supplies only the primitives (open, seek, byte read and
// write, buffer read, error state); typed values, lines, CSV records,
// length-prefixed strings and whole-file helpers are built here on top of
// them, so every implementation reads and writes the same bytes.
//
// Byte order: little-endian unless set_endian_swap(true) asks for big-endian.
// Reals are 32-bit floats in every file.

#include "core/error_list.h"
#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccess {
public:
	enum AccessType {
		ACCESS_RESOURCES = 0,
		ACCESS_USERDATA = 1,
		ACCESS_FILESYSTEM = 2,
		ACCESS_MAX = 3
	};

	// Bit 2 is the write bit; every "opened for writing" test looks at it.
	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3
	};

	// Makes a new, closed file object.
	typedef FileAccess *(*CreateFunc)();

	bool endian_swap = false; // multi-byte values big-endian when set
	bool real_is_double = false; // get_real reads a double; nothing sets it

protected:
	// The real path for this object's access type; empty (after a report)
	// for a virtual path whose ".." pieces climb above its root.
	String fix_path(const String &p_path) const;
	// The real root of this object's access type: the resource path, the
	// user data directory, or "" (plain files, or no root set yet).
	String _get_root_path() const;

	virtual Error _open(const String &p_path, int p_mode_flags) = 0;
	// Modification time of p_file in seconds since the epoch.
	virtual uint64_t _get_modified_time(const String &p_file) = 0;

	static FileAccess *create_for_path(const String &p_path);

private:
	AccessType _access_type = ACCESS_FILESYSTEM;
	static bool backup_save;
	static CreateFunc create_func[ACCESS_MAX];

	template <class T>
	static FileAccess *_create_builtin() {
		return memnew(T);
	}

public:
	// Remembers which factory made this object (and so which root applies).
	virtual void _set_access_type(AccessType p_access);

	virtual void close() = 0;
	virtual bool is_open() const = 0;

	// Byte offset from the start.
	virtual void seek(uint64_t p_position) = 0;
	// Offset from the end, usually 0 or negative.
	virtual void seek_end(int64_t p_position = 0) = 0;
	virtual uint64_t get_pos() const = 0;
	virtual uint64_t get_len() const = 0;

	// True once a read met the end of the file.
	virtual bool eof_reached() const = 0;

	// One byte; 0 past the end.
	virtual uint8_t get_8() const = 0;
	// Unsigned values in the file's byte order.
	virtual uint16_t get_16() const;
	virtual uint32_t get_32() const;
	virtual uint64_t get_64() const;

	// The bit patterns of get_32 / get_64 as IEEE floats.
	virtual float get_float() const;
	virtual double get_double() const;
	// A 32-bit float unless real_is_double.
	virtual real_t get_real() const;

	// Up to p_length bytes into p_dst; the count taken before the end.
	virtual int get_buffer(uint8_t *p_dst, int p_length) const;
	// UTF-8 text up to a line feed or a zero byte; carriage returns dropped.
	virtual String get_line() const;
	// One CSV record, which may span lines when a quoted field does.
	virtual Vector<String> get_csv_line() const;

	// Big-endian reads and writes from now on when set.
	virtual void set_endian_swap(bool p_swap);
	inline bool get_endian_swap() const { return endian_swap; }

	// The state of the last operation (OK, ERR_FILE_EOF, ...).
	virtual Error get_error() const = 0;

	virtual void store_8(uint8_t p_dest) = 0;
	virtual void store_16(uint16_t p_dest);
	virtual void store_32(uint32_t p_dest);
	virtual void store_64(uint64_t p_dest);

	virtual void store_float(float p_dest);
	virtual void store_double(double p_dest);
	// Always a 32-bit float.
	virtual void store_real(real_t p_real);

	// The UTF-8 bytes, no terminator; nothing for an empty string.
	virtual void store_string(const String &p_string);
	// store_string, then one line feed.
	virtual void store_line(const String &p_string);
	// A 32-bit byte count, then the UTF-8 bytes.
	virtual void store_pascal_string(const String &p_string);
	// Reads what store_pascal_string wrote; empty when the stored count is
	// more than the file still holds.
	virtual String get_pascal_string();

	virtual void store_buffer(const uint8_t *p_src, int p_length);

	// Whether p_name can be opened for reading.
	virtual bool file_exists(const String &p_name) = 0;

	// Opens another path on this object.
	virtual Error reopen(const String &p_path, int p_mode_flags);

	// A new closed object of that type, or null.
	static FileAccess *create(AccessType p_access);
	// An opened object, or null; r_error (may be null) gets the result.
	static FileAccess *open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	static bool exists(const String &p_name);
	// Seconds since the epoch; 0 on failure.
	static uint64_t get_modified_time(const String &p_file);

	static void set_backup_save(bool p_enable) { backup_save = p_enable; }
	static bool is_backup_save_enabled() { return backup_save; }

	// 32 lower-case hexadecimal digits, or "" when it cannot be opened.
	static String get_md5(const String &p_file);
	// The whole file; empty (after a report) when it cannot be opened.
	static Vector<uint8_t> get_file_as_array(const String &p_path);

	// Installs T as the factory of one access type.
	template <class T>
	static void make_default(AccessType p_access) {
		ERR_FAIL_INDEX(p_access, ACCESS_MAX);
		create_func[p_access] = _create_builtin<T>;
	}
	static CreateFunc get_create_func(AccessType p_access);

	FileAccess() {}
	virtual ~FileAccess() {}
};

// Whether p_path, with "." and ".." resolved one whole piece at a time,
// still lies inside p_root (itself or below it). An empty root stands for
// the place a relative path starts from, so any ".." that climbs above the
// first piece leaves it. Shared by the file and directory facades so that
// "res://" and "user://" paths cannot reach their roots' siblings.
bool path_stays_inside(const String &p_root, const String &p_path);

// The real path of p_path, a path that begins with p_scheme ("res" or
// "user") and "://", below p_root; below the working directory when p_root
// is empty. Empty (after a report) when its ".." pieces climb above the
// root. Both facades map their virtual paths with it.
String map_virtual_path(const String &p_path, const String &p_scheme, const String &p_root);
// What "res://" (or "user://" when p_user) stands for: the resource path
// or the user data directory; "" when the store or the OS is not there.
String virtual_root_path(bool p_user);

// Owns one file for a scope; deleting it closes it.
struct FileAccessRef {
	FileAccess *f;

	inline FileAccess *operator->() { return f; }
	operator bool() const { return f != nullptr; }

	FileAccessRef(FileAccess *fa) { f = fa; }
	~FileAccessRef() {
		if (f)
			memdelete(f);
	}

	FileAccessRef(const FileAccessRef &) = delete;
	FileAccessRef &operator=(const FileAccessRef &) = delete;
};

#endif // VARLO_CORE_OS_FILE_ACCESS_H
