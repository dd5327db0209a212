/*************************************************************************/
/*  path_db.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_PATH_DB_H
#define VARLO_CORE_PATH_DB_H

// Parsed path through the scene tree.
//
// Text form: an optional leading "/" (absolute: starts at the root), node
// names joined by "/", then ":" before each subname, then ":" before the
// property when its text is not empty. 'a/b:c:d' has the names a and b, the
// subname c and the property d.
//
// Every part is an interned StringName, so comparing and hashing paths
// compares and hashes pointers. A record is built once and never changed, so
// copies simply share it under an atomic count (no copy-on-write needed).
//
// An empty property text ('a:', or an empty String given to the vector
// constructors and so to rel_path_to) is the empty name, as in a path without
// ':': paths that print alike compare equal and hash alike.

#include "core/string_db.h"
#include "core/ustring.h"
#include "core/vector.h"

class NodePath {
	// Shared, read-only once built.
	struct Data {
		SafeRefCount refcount; // number of NodePaths sharing the record
		StringName property; // empty name when the text has no ':'
		Vector<StringName> path; // node names in order
		Vector<StringName> subpath; // subnames in order
		bool absolute = false; // the text began with '/'
	};

	Data *data = nullptr; // null for the empty path

	// Drops this path's reference; the last one frees the record.
	void unref();

public:
	// The empty path.
	NodePath() {}
	// Parses a text; see the header note for the form.
	NodePath(const String &p_path);
	// The empty path when p_path is empty; the property is interned from p_property
	// (the empty name when it is empty).
	NodePath(const Vector<StringName> &p_path, bool p_absolute, const String &p_property);
	// As above with subnames; still empty when p_path is empty.
	NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute, const String &p_property);
	// Shares p_path's record.
	NodePath(const NodePath &p_path);
	// Releases the own record, then shares p_path's; self-assignment does nothing.
	void operator=(const NodePath &p_path);
	~NodePath() { unref(); }

	inline bool is_empty() const { return !data; }
	// False for the empty path.
	inline bool is_absolute() const { return data && data->absolute; }
	inline int get_name_count() const { return data ? data->path.size() : 0; }
	inline int get_subname_count() const { return data ? data->subpath.size() : 0; }
	// The name at p_idx; reports and gives the empty name when out of range.
	StringName get_name(int p_idx) const;
	StringName get_subname(int p_idx) const;
	// The parts, sharing the record's storage; empty for the empty path.
	Vector<StringName> get_names() const;
	Vector<StringName> get_subnames() const;
	// The empty name for the empty path.
	StringName get_property() const;

	// The relative path from this absolute path to the absolute p_np, e.g.
	// '/a/b/c' to '/a/b/d/e' gives '../d/e'; "." when they are equal.
	NodePath rel_path_to(const NodePath &p_np) const;

	// 0 for the empty path; else the absolute flag (1 or 0) xor the hashes of
	// all names, subnames and the property: the order of names does not count.
	uint32_t hash() const;

	// The text form; the empty String for the empty path.
	operator String() const;

	bool operator==(const NodePath &p_path) const;
	bool operator!=(const NodePath &p_path) const { return !(*this == p_path); }
};

#endif // VARLO_CORE_PATH_DB_H
