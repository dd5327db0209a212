/*************************************************************************/
/*  dir_access.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_OS_DIR_ACCESS_H
#define VARLO_CORE_OS_DIR_ACCESS_H

// A directory cursor: a current directory that can be listed, left and
// changed, plus creation, renaming and removal of what lies in it. Paths are
// virtual like those of FileAccess: a "res://" or "user://" object is kept
// inside its root by the implementation and reports its current directory
// in virtual form ("res://levels"). This class adds what the primitives
// make possible: opening by path, recursive creation and erasure, copying a
// file, existence tests and path normalisation.

#include "core/error_list.h"
#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/ustring.h"

class DirAccess {
public:
	enum AccessType {
		ACCESS_RESOURCES = 0,
		ACCESS_USERDATA = 1,
		ACCESS_FILESYSTEM = 2,
		ACCESS_MAX = 3
	};

	// Makes a new directory object.
	typedef DirAccess *(*CreateFunc)();

private:
	AccessType _access_type = ACCESS_FILESYSTEM;
	static CreateFunc create_func[ACCESS_MAX];

	template <class T>
	static DirAccess *_create_builtin() {
		return memnew(T);
	}

protected:
	// The real path for this object's access type; empty (after a report)
	// for a virtual path whose ".." pieces climb above its root.
	String fix_path(const String &p_path) const;
	// The real root: the resource path, the user data directory, or "".
	String _get_root_path() const;
	// "res://", "user://" or "".
	String _get_root_string() const;

	bool next_is_dir = false; // kept for implementations; unused here

public:
	// Starts listing the current directory.
	virtual Error list_dir_begin() = 0;
	// The next entry; *p_is_dir (when given) tells whether it is a directory.
	virtual String get_next(bool *p_is_dir);
	// The next entry, "" at the end.
	virtual String get_next() = 0;
	virtual bool current_is_dir() const = 0;
	virtual bool current_is_hidden() const = 0;
	virtual void list_dir_end() = 0;

	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;

	virtual Error change_dir(String p_dir) = 0;
	virtual String get_current_dir() = 0;
	virtual Error make_dir(String p_dir) = 0;
	// Every missing directory along p_dir; OK when they all exist.
	virtual Error make_dir_recursive(String p_dir);
	// Everything below the current directory, which itself stays.
	virtual Error erase_contents_recursive();

	virtual bool file_exists(String p_file) = 0;
	virtual bool dir_exists(String p_dir) = 0;
	// Free bytes on the current directory's file system.
	virtual uint64_t get_space_left() = 0;

	virtual Error copy(String p_from, String p_to);
	virtual Error rename(String p_from, String p_to) = 0;
	virtual Error remove(String p_name) = 0;

	// ".", ".." and empty pieces resolved; "" (after a report) beyond 32
	// pieces.
	static String normalize_path(const String &p_path);

	// A new object of that type, or null when none is registered.
	static DirAccess *create(AccessType p_access);
	static DirAccess *create_for_path(const String &p_path);
	// An object whose current directory is p_path, or null.
	static DirAccess *open(const String &p_path, Error *r_error = nullptr);
	// Whether p_dir can be entered.
	static bool exists(String p_dir);
	// What an object of p_access reports after changing into p_path.
	static String get_full_path(const String &p_path, AccessType p_access);

	template <class T>
	static void make_default(AccessType p_access) {
		ERR_FAIL_INDEX(p_access, ACCESS_MAX);
		create_func[p_access] = _create_builtin<T>;
	}

	DirAccess() {}
	virtual ~DirAccess() {}
};

#endif // VARLO_CORE_OS_DIR_ACCESS_H
