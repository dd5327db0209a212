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

class _File : public Reference {
	OBJ_TYPE(_File, Reference);

public:
	_File() {}
};

class _Directory : public Reference {
	OBJ_TYPE(_Directory, Reference);

public:
	_Directory() {}
};

// Runs one method of an object on a thread of its own. The target object
// is not kept alive: it must outlive the run. Joined with wait_to_finish,
// after which the object may start again.
class _Thread : public Reference {
	OBJ_TYPE(_Thread, Reference);

protected:
	// What the method returned; NIL until it has run. Written by the thread,
	// read only after the join.
	Variant ret;
	// The one argument the method is called with.
	Variant userdata;
	// From a successful start until wait_to_finish; the thread itself never
	// touches it.
	volatile bool active;
	// Whose method runs; not owned.
	Object *target_instance;
	// Which method runs.
	StringName target_method;
	// The running or finished thread, owned; null when idle.
	class Thread *thread;

	// The body of the new thread: p_ud is the _Thread that started it.
	static void _start_func(void *p_ud);

	static void _bind_methods();

public:
	// Mirrors Thread::Priority.
	enum Priority {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH
	};

	// Calls p_instance's p_method(p_userdata) on a new thread.
	Error start(Object *p_instance, const StringName &p_method, const Variant &p_userdata = Variant(), int p_priority = PRIORITY_NORMAL);
	// The thread's decimal ID, "" when there is no thread.
	String get_id() const;
	// True from a successful start until wait_to_finish.
	bool is_active() const;
	// Joins the thread and gives what the method returned.
	Variant wait_to_finish();

	_Thread();
	~_Thread();
};

// A recursive mutex for scripts.
class _Mutex : public Reference {
	OBJ_TYPE(_Mutex, Reference);

	// Owned, recursive; null only when no mutex factory is installed.
	class Mutex *mutex;

	static void _bind_methods();

public:
	// Blocks until the lock is held (again, by its holder).
	void lock();
	// OK when the lock was taken, ERR_BUSY when held elsewhere.
	Error try_lock();
	// Releases one lock.
	void unlock();

	_Mutex();
	~_Mutex();
};

// A counting semaphore for scripts, starting at 0.
class _Semaphore : public Reference {
	OBJ_TYPE(_Semaphore, Reference);

	// Owned; null only when no semaphore factory is installed.
	class Semaphore *semaphore;

	static void _bind_methods();

public:
	// Blocks until the count is above 0, then lowers it.
	Error wait();
	// Raises the count and wakes a waiter.
	Error post();

	_Semaphore();
	~_Semaphore();
};

#endif // CORE_BIND_H
