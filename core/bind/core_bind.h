/*************************************************************************/
/*  core_bind.h                                                          */
/*************************************************************************/
#ifndef CORE_BIND_H
#define CORE_BIND_H

// The script-facing faces of core services: the singletons "ResourceLoader",
// "ResourceSaver", "OS", "Geometry" and "Marshalls", and the file, directory,
// thread, mutex and semaphore objects that scripts create.
//
// Each singleton class makes the object it constructs its class's singleton.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "core/reference.h"
#include "core/variant.h"
#include "core/vector.h"

class _ResourceLoader : public Object {
	OBJ_TYPE(_ResourceLoader, Object);

	static _ResourceLoader *singleton;

public:
	static _ResourceLoader *get_singleton() { return singleton; }
	_ResourceLoader();
	~_ResourceLoader();
};

class _ResourceSaver : public Object {
	OBJ_TYPE(_ResourceSaver, Object);

	static _ResourceSaver *singleton;

protected:
	static void _bind_methods();

public:
	// Bits passed unchanged to the saver registry.
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
	};

	static _ResourceSaver *get_singleton() { return singleton; }
	_ResourceSaver();
	~_ResourceSaver();
};

class _OS : public Object {
	OBJ_TYPE(_OS, Object);

	static _OS *singleton;

public:
	static _OS *get_singleton() { return singleton; }
	_OS();
	~_OS();
};

// Scripts reach the geometry routines through this: out-parameters and hit
// flags become values a script can hold (NIL for no hit, two-element arrays,
// a dictionary for the atlas). Stateless.
class _Geometry : public Object {
	OBJ_TYPE(_Geometry, Object);

	static _Geometry *singleton;

protected:
	static void _bind_methods();

public:
	static _Geometry *get_singleton() { return singleton; }

	// The planes of a box of half-sizes p_extents, as an Array of Plane.
	Array build_box_planes(const Vector3 &p_extents);
	// The planes of a prism of p_sides around axis p_axis (0 to 2).
	Array build_cylinder_planes(float p_radius, float p_height, int p_sides, int p_axis = Vector3::AXIS_Z);
	// The planes of a capsule around axis p_axis (0 to 2).
	Array build_capsule_planes(float p_radius, float p_height, int p_sides, int p_lats, int p_axis = Vector3::AXIS_Z);
	// Fraction along the segment where it first meets the circle; -1: none.
	float segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, float p_circle_radius);
	// The crossing point, or NIL.
	Variant segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b);
	// The closest points of segments p1-q1 and p2-q2, in that order.
	DVector<Vector2> get_closest_points_between_segments_2d(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2);
	// The closest points of segments p1-p2 and q1-q2, in that order.
	DVector<Vector3> get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2);
	// The point of segment p_a-p_b closest to p_point.
	Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b);
	// Which of 26 cells a unit direction falls in: 24 and 25 the caps around
	// +Y and -Y, 0 to 23 three bands of eight 45-degree sectors.
	int get_uv84_normal_bit(const Vector3 &p_vector);
	// The hit point, or NIL.
	Variant ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2);
	// The hit point, or NIL.
	Variant segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2);
	// Hit point then normal, or empty.
	DVector<Vector3> segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, float p_sphere_radius);
	// Hit point then normal, or empty.
	DVector<Vector3> segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, float p_height, float p_radius);
	// Hit point then normal against the convex set of p_planes, or empty.
	DVector<Vector3> segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Array &p_planes);
	// Whether s lies in the triangle a, b, c.
	bool point_is_inside_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c) const;
	// Three indices per triangle; empty when the polygon cannot be cut.
	DVector<int> triangulate_polygon(const DVector<Vector2> &p_polygon);
	// {"points": a position per size, "size": the atlas size}; sizes are
	// truncated to whole numbers first.
	Dictionary make_atlas(const DVector<Vector2> &p_rects);

	_Geometry();
	~_Geometry();
};

// Values to text and back through the binary value encoding and Base64
// (RFC 4648: "+" and "/", "=" padding, no line breaks). The Base64 halves
// are here; the methods scripts call wait for the value encoding.
class _Marshalls : public Reference {
	OBJ_TYPE(_Marshalls, Reference);

public:
	// The Base64 text of p_len bytes.
	static String base64_encode(const uint8_t *p_src, int p_len);
	// Decodes whole groups of four characters into r_bytes; the count of
	// bytes, or -1 (r_bytes emptied) for a character outside the alphabet,
	// misplaced padding or a length that is not a multiple of four.
	static int base64_decode(const String &p_text, Vector<uint8_t> &r_bytes);

	_Marshalls() {}
};

class FileAccess;
class DirAccess;

// A script's handle on one file: every read and write goes to the file it
// holds, with a report and a neutral value when none is open. The swap flag
// outlives the file so that a script can set it before opening.
class _File : public Reference {
	OBJ_TYPE(_File, Reference);

	FileAccess *f = nullptr;
	bool eswap = false;

protected:
	static void _bind_methods();

public:
	// The values of FileAccess::ModeFlags, passed on unchanged.
	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
	};

	// Opens through the encrypted-file layer with a raw 32-byte key.
	Error open_encrypted(const String &p_path, int p_mode_flags, const DVector<uint8_t> &p_key);
	// Opens through the encrypted-file layer with a key derived from p_pass.
	Error open_encrypted_pass(const String &p_path, int p_mode_flags, const String &p_pass);
	// Closes whatever is open, then opens p_path; nothing is open after a failure.
	Error open(const String &p_path, int p_mode_flags);
	// Deletes the held file, which flushes and closes it.
	void close();
	// Whether a file is held.
	bool is_open() const;

	// To an absolute position.
	void seek(int64_t p_position);
	// To a position relative to the end.
	void seek_end(int64_t p_position = 0);
	// The position; 0 without a file.
	uint64_t get_pos() const;
	// The length; 0 without a file.
	uint64_t get_len() const;
	// Whether a read went past the end.
	bool eof_reached() const;

	// Unsigned 8-bit read.
	uint8_t get_8() const;
	// Unsigned 16-bit read, swapped when asked.
	uint16_t get_16() const;
	// Unsigned 32-bit read, swapped when asked.
	uint32_t get_32() const;
	// Unsigned 64-bit read, swapped when asked.
	uint64_t get_64() const;
	// 32-bit float read.
	float get_float() const;
	// 64-bit float read.
	double get_double() const;
	// Engine real read.
	real_t get_real() const;

	// Up to p_length bytes; fewer at the end of the file.
	DVector<uint8_t> get_buffer(int p_length) const;
	// One line, carriage returns dropped.
	String get_line() const;
	// The rest of the file, lines joined with "\n".
	String get_as_text() const;

	// Whether multi-byte values are swapped.
	bool get_endian_swap();
	// Sets the swap flag here and on the held file.
	void set_endian_swap(bool p_swap);

	// The held file's last error; ERR_UNCONFIGURED without one.
	Error get_error() const;
	// One value record: a 32-bit length, then the encoded value.
	Variant get_var() const;
	// One line split into fields.
	DVector<String> get_csv_line() const;

	// Integer writes, cut to the operation's width.
	void store_8(uint8_t p_dest);
	// Unsigned 16-bit write.
	void store_16(uint16_t p_dest);
	// Unsigned 32-bit write.
	void store_32(uint32_t p_dest);
	// Unsigned 64-bit write.
	void store_64(uint64_t p_dest);
	// 32-bit float write.
	void store_float(float p_dest);
	// 64-bit float write.
	void store_double(double p_dest);
	// Engine real write.
	void store_real(real_t p_real);

	// The UTF-8 bytes and the byte 10.
	void store_line(const String &p_string);
	// The UTF-8 bytes alone.
	void store_string(const String &p_string);
	// A 32-bit byte count, then the UTF-8 bytes.
	virtual void store_pascal_string(const String &p_string);
	// Reads what store_pascal_string writes.
	virtual String get_pascal_string();

	// The array's bytes; an empty array writes nothing.
	void store_buffer(const DVector<uint8_t> &p_buffer);
	// Writes one value record (see get_var).
	void store_var(const Variant &p_var);

	// Whether p_name exists; needs no open file.
	bool file_exists(const String &p_name) const;

	_File();
	~_File();
};

// A script's handle on one directory access, forwarded to unchanged. It
// starts on resource paths so that a script can ask before any open.
class _Directory : public Reference {
	OBJ_TYPE(_Directory, Reference);

	DirAccess *d = nullptr;

protected:
	static void _bind_methods();

public:
	// Replaces the held access with one changed into p_path; on failure
	// the held access stays.
	Error open(const String &p_path);

	// True when the listing could not start.
	bool list_dir_begin();
	// The next entry's name; empty after the last.
	String get_next();
	// Whether the entry get_next gave last is a directory.
	bool current_is_dir() const;
	// Ends the listing.
	void list_dir_end();

	// The number of drives.
	int get_drive_count();
	// The name of drive p_drive.
	String get_drive(int p_drive);

	// Moves to p_dir, relative to the current directory or absolute.
	Error change_dir(String p_dir);
	// The current directory.
	String get_current_dir();
	// Makes one directory.
	Error make_dir(String p_dir);
	// Makes a directory and the missing ones above it.
	Error make_dir_recursive(String p_dir);

	// Whether file p_file exists.
	bool file_exists(String p_file);
	// Whether directory p_dir exists.
	bool dir_exists(String p_dir);
	// Free bytes, cut to a 32-bit script integer.
	int get_space_left();

	// Copies file p_from to p_to.
	Error copy(String p_from, String p_to);
	// Renames p_from to p_to.
	Error rename(String p_from, String p_to);
	// Removes a file or an empty directory.
	Error remove(String p_name);

	_Directory();
	~_Directory();
};

class _Thread : public Reference {
	OBJ_TYPE(_Thread, Reference);

public:
	_Thread() {}
};

class _Mutex : public Reference {
	OBJ_TYPE(_Mutex, Reference);

public:
	_Mutex() {}
};

class _Semaphore : public Reference {
	OBJ_TYPE(_Semaphore, Reference);

public:
	_Semaphore() {}
};

#endif // CORE_BIND_H
