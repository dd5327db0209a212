/*************************************************************************/
/*  method_walk.h                                                        */
/*************************************************************************/
#ifndef VARLO_TESTS_TOOLS_METHOD_WALK_METHOD_WALK_H
#define VARLO_TESTS_TOOLS_METHOD_WALK_METHOD_WALK_H

// The walk over every bound method: what the test of this folder and the
// fuzz target fuzz_method_walk share.
//
// It starts the engine as the program does, less the window (the software
// physics servers, the raster visual server over a driver double, the audio
// server never started, the scene tree with a 640x480 root), makes an
// object of a class (a node goes under a stage node in the tree) and then
// takes steps, each chosen by a Chooser (a seeded generator in the test,
// the fuzz bytes in the fuzz target):
//   method(a, b)        a bound method of the object, with the named values
//                       (after set_x(a, v), get_x(a) or is_x(a) where bound)
//   result.method(a)    a bound method of the object the last call returned
//   free_child(i)       frees the object's child i (its own inner ones too)
//   free_result         frees the object the last call returned
//   frame               one frame: physics, the tree's process, the drawing
//   free                frees the object; the next call makes a new one
// Every step is first written as that text (on_step), so a crash, a hang
// or a huge allocation is named by the step it happened in; the same text
// replays the step (the regression rows of the test are written in it).
//
// The values (the `values` table) are named: the hostile ones any argument
// may get (nan, inf, int_max, "", 1mb, null, freed, deep...), and for each
// declared parameter type a valid value and hostile ones of that type. A
// binder tells each parameter's declared type and class
// (MethodBind::get_argument_type); "new:Class" makes an object of that class.
//
// Some calls are left out: `denied` lists the methods that do heavy or
// outside things by design (block, run programs, signal processes...), each
// with its reason; `known_faults` lists faults being mended elsewhere. The
// walk runs in a network namespace of its own with no interface up, so the
// networked classes are walked and each connect or look-up is refused;
// where the system gives no such namespace, `networked` leaves them out.
//
// Map: choosers, exclusions, values, the engine, the walker.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/globals.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/method_bind.h"
#include "core/object_type_db.h"
#include "core/os/input_default.h"
#include "core/os/input_event.h"
#include "core/os/memory_pool_static_malloc.h"
#include "core/os/os.h"
#include "core/path_remap.h"
#include "core/reference.h"
#include "core/register_core_types.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "drivers/register_driver_types.h"
#include "main/performance.h"
#include "modules/register_module_types.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "servers/audio/audio_server_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/register_server_types.h"
#include "servers/spatial_sound/spatial_sound_server_sw.h"
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"
#include "servers/visual/recording_rasterizer.h"
#include "servers/visual/visual_server_raster.h"

#include <float.h>
#include <limits.h>
#include <math.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace method_walk {

/* ---------------------------------------------------------------------- */
/*  Choosers                                                              */
/* ---------------------------------------------------------------------- */

// Where the walk's choices come from.
class Chooser {
public:
	virtual ~Chooser() {}
	// A number from 0 to p_count - 1 (0 for a count below 1).
	virtual int below(int p_count) = 0;
	// True p_percent times in a hundred.
	bool chance(int p_percent) { return below(100) < p_percent; }
};

// splitmix64: the same numbers from the same seed on every machine.
class SeededChooser : public Chooser {
	uint64_t state;

public:
	explicit SeededChooser(uint64_t p_seed) :
			state(p_seed) {}
	uint64_t next() {
		uint64_t z = (state += 0x9E3779B97F4A7C15ull);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
		return z ^ (z >> 31);
	}
	int below(int p_count) override { return p_count < 1 ? 0 : (int)(next() % (uint64_t)p_count); }
};

// FNV-1a of a name: each class's walk is seeded from the run's seed and its
// name, so it is the same whichever classes run before it.
inline uint64_t name_hash(const char *p_name) {
	uint64_t h = 0xcbf29ce484222325ull;
	for (const char *c = p_name; *c; c++)
		h = (h ^ (uint8_t)*c) * 0x100000001b3ull;
	return h;
}

/* ---------------------------------------------------------------------- */
/*  Exclusions                                                            */
/* ---------------------------------------------------------------------- */

// A method (or with "*" every method, and the class itself) left out of the
// walk, for a class and every class derived from it; "*(value)" leaves out
// only that value, for every method of the class. The step name
// "free_child" leaves out every free but the object's own while the class is
// walked: of its children, and of what its calls return (which may be its
// own inner nodes), free_result and queue_free alike.
struct Exclusion {
	const char *type;
	const char *method;
	const char *why;
};

// What is heavy or outside by design: kept short, each with its reason.
// clang-format off
static const Exclusion denied[] = {
	{ "_OS", "delay_usec", "blocks the thread for as long as asked, by design" },
	{ "_OS", "delay_msec", "blocks the thread for as long as asked, by design" },
	{ "_OS", "execute", "runs a program" },
	{ "_OS", "kill", "signals a process: kill(-1) reaches every process of the user" },
	{ "_OS", "shell_open", "opens a file or an address with the desktop's program" },
	{ "_OS", "native_video_play", "hands a file to the platform's video player" },
	{ "_Semaphore", "wait", "blocks until another thread posts, and nothing does" },
	{ "PacketPeerUDP", "wait", "blocks until a datagram comes, and none can" },
	{ "_Thread", "start", "starts a thread, which only the thread suites may do" },
	{ "SceneTree", "quit", "asks the program to end" },
	// Built element by element, as many as asked: int_max sides is 2^31
	// planes or vertices, by design.
	{ "_Geometry", "build_cylinder_planes", "makes as many planes as asked" },
	{ "_Geometry", "build_capsule_planes", "makes as many planes as asked" },
	{ "VisualServer", "make_sphere_mesh", "makes as many vertices as asked" },
	{ "ImmediateGeometry", "add_sphere", "adds as many vertices as asked" },
	// The driver allocates as many instances as asked and refuses what the
	// allocation refuses: INT_MAX is 2^31 instance records.
	{ "MultiMesh", "set_instance_count", "allocates as many instances as asked" },
	{ "VisualServer", "multimesh_set_instance_count", "allocates as many instances as asked" },
	// Measured glyph by glyph at each layout of the popup, as it must be:
	// an item of a megabyte takes seconds a call under the sanitizers.
	{ "PopupMenu", "*(1mb)", "measures every glyph of its items at each layout" },
	{ "TextEdit", "*(1mb)", "measures the cursor's line up to the cursor at each move" },
	{ "ButtonArray", "*(1mb)", "measures every glyph of its buttons at each layout" },
	{ "Label", "*(1mb)", "wraps every glyph of its text at each resize" },
	// A line stands for a boundary without end: its rectangle covers some
	// 24,000 cells of the broad phase, and each change of a body's shapes
	// enters all of them anew, which with a few lines takes over a second
	// a call under the sanitizers.
	{ "CollisionObject2D", "*(new:LineShape2D)", "each shape change enters its lines' 24,000 cells anew" },
};

// What reaches other machines, left out only where the walk could not cut
// itself off from the network (see refuse_network()): with no network, each
// connect, send, listen and name look-up is refused at once, and the walk
// calls them like any other method.
static const Exclusion networked[] = {
	{ "HTTPClient", "*", "opens connections, and no network of its own refuses them" },
	{ "StreamPeerTCP", "*", "opens connections, and no network of its own refuses them" },
	{ "StreamPeerSSL", "*", "opens connections, and no network of its own refuses them" },
	{ "TCP_Server", "*", "listens, and no network of its own refuses it" },
	{ "PacketPeerUDP", "*", "sends datagrams, and no network of its own refuses them" },
	{ "IP", "*", "resolves names, and no network of its own refuses them" },
};

// Faults being mended on other branches: remove a row once its mend is in.
static const std::vector<Exclusion> known_faults = {
};
// clang-format on

// The row of p_table that leaves out p_method (or p_step) on p_type, or null.
template <class Table>
inline const Exclusion *find_exclusion(const Table &p_table, const String &p_type, const String &p_method) {
	for (const Exclusion &e : p_table) {
		const bool every = String(e.method) == "*" && !p_method.begins_with("*(");
		if ((p_method == e.method || every) && ObjectTypeDB::is_type(p_type, e.type))
			return &e;
	}
	return nullptr;
}

// Set by refuse_network() once the process has a network of its own.
inline bool &network_refused() {
	static bool refused = false;
	return refused;
}

// Puts the process (and the children it forks) in a network namespace of
// its own, where no interface is up, not even loopback: nothing the walk
// sends leaves, and every connect and look-up fails at once. Where the
// system allows none (no privilege, no user namespaces), the networked
// classes are left out instead. Call it before any thread starts.
inline bool refuse_network() {
	if (network_refused())
		return true;
	if (unshare(CLONE_NEWNET) == 0)
		return network_refused() = true;
	// Unprivileged: a user namespace of its own, where the user keeps its
	// IDs (mapped onto themselves), so the files it makes are its own.
	const uid_t uid = geteuid();
	const gid_t gid = getegid();
	if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
		return false;
	const std::string maps[][2] = {
		{ "/proc/self/setgroups", "deny" },
		{ "/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1" },
		{ "/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1" },
	};
	for (const std::string(&m)[2] : maps) {
		FILE *f = fopen(m[0].c_str(), "w");
		if (f) {
			fputs(m[1].c_str(), f);
			fclose(f);
		}
	}
	return network_refused() = true;
}

inline const Exclusion *excluded(const String &p_type, const String &p_method) {
	// Asked at every step and for every argument, of a few hundred names:
	// each answer is looked up in the tables once (they do not change, nor
	// does the network's state once the walk runs).
	static std::map<std::pair<String, String>, const Exclusion *> answers[2];
	std::map<std::pair<String, String>, const Exclusion *> &known = answers[network_refused()];
	const std::pair<String, String> key(p_type, p_method);
	std::map<std::pair<String, String>, const Exclusion *>::const_iterator it = known.find(key);
	if (it != known.end())
		return it->second;
	const Exclusion *e = find_exclusion(denied, p_type, p_method);
	if (!e && !network_refused())
		e = find_exclusion(networked, p_type, p_method);
	e = e ? e : find_exclusion(known_faults, p_type, p_method);
	known.insert(std::make_pair(key, e));
	return e;
}

// Whether the class is left out as a whole.
inline bool class_excluded(const String &p_type) {
	return excluded(p_type, "*") != nullptr;
}

/* ---------------------------------------------------------------------- */
/*  Values                                                                */
/* ---------------------------------------------------------------------- */

// What the values that name other objects refer to.
struct ValueContext {
	Variant self; // the walked object
	Variant root; // the tree's root
	Variant result; // what the last call returned
	Variant freed; // an object deleted at start
	String megabyte; // 1,048,576 characters
	String nested; // markup tags 10,000 deep, never closed
	Array deep; // 1,000 arrays, each in the next
};

// A named value; `type` NIL for the hostile ones any argument may get.
struct NamedValue {
	const char *name;
	Variant::Type type;
	bool valid; // a valid value of its type, not a hostile one
	Variant (*make)(const ValueContext &);
};

inline InputEvent walk_event(int p_type, int p_field) {
	InputEvent e;
	e.type = p_type;
	if (p_type == InputEvent::MOUSE_BUTTON) {
		e.mouse_button.button_index = p_field;
		e.mouse_button.pressed = true;
		e.mouse_button.x = p_field;
		e.mouse_button.y = p_field;
	} else if (p_type == InputEvent::KEY) {
		e.key.scancode = (uint32_t)p_field;
		e.key.unicode = (uint32_t)p_field;
		e.key.pressed = true;
	} else if (p_type == InputEvent::SCREEN_TOUCH) {
		e.screen_touch.index = p_field;
		e.screen_touch.pressed = true;
	} else if (p_type == InputEvent::ACTION) {
		e.action.action = p_field;
		e.action.pressed = true;
	}
	return e;
}

template <class T>
inline DVector<T> walk_array(std::initializer_list<T> p_items) {
	DVector<T> a;
	for (const T &v : p_items)
		a.push_back(v);
	return a;
}

// clang-format off
static const NamedValue values[] = {
	// Hostile, for any argument.
	{ "nan", Variant::NIL, false, [](const ValueContext &) { return Variant(NAN); } },
	{ "inf", Variant::NIL, false, [](const ValueContext &) { return Variant(INFINITY); } },
	{ "-inf", Variant::NIL, false, [](const ValueContext &) { return Variant(-INFINITY); } },
	{ "1e30", Variant::NIL, false, [](const ValueContext &) { return Variant(1e30); } },
	{ "-1e30", Variant::NIL, false, [](const ValueContext &) { return Variant(-1e30); } },
	{ "int_min", Variant::NIL, false, [](const ValueContext &) { return Variant(INT_MIN); } },
	{ "int_max", Variant::NIL, false, [](const ValueContext &) { return Variant(INT_MAX); } },
	{ "-1", Variant::NIL, false, [](const ValueContext &) { return Variant(-1); } },
	{ "0", Variant::NIL, false, [](const ValueContext &) { return Variant(0); } },
	{ "\"\"", Variant::NIL, false, [](const ValueContext &) { return Variant(String()); } },
	{ "1mb", Variant::NIL, false, [](const ValueContext &c) { return Variant(c.megabyte); } },
	{ "nested", Variant::NIL, false, [](const ValueContext &c) { return Variant(c.nested); } },
	{ "null", Variant::NIL, false, [](const ValueContext &) { return Variant(); } },
	{ "freed", Variant::NIL, false, [](const ValueContext &c) { return c.freed; } },
	{ "self", Variant::NIL, false, [](const ValueContext &c) { return c.self; } },
	{ "root", Variant::NIL, false, [](const ValueContext &c) { return c.root; } },
	{ "deep", Variant::NIL, false, [](const ValueContext &c) { return Variant(c.deep); } },
	// Of a declared type: valid first, then hostile.
	{ "true", Variant::BOOL, true, [](const ValueContext &) { return Variant(true); } },
	{ "false", Variant::BOOL, true, [](const ValueContext &) { return Variant(false); } },
	{ "1", Variant::INT, true, [](const ValueContext &) { return Variant(1); } },
	{ "3", Variant::INT, true, [](const ValueContext &) { return Variant(3); } },
	{ "0.5", Variant::REAL, true, [](const ValueContext &) { return Variant(0.5); } },
	{ "2.0", Variant::REAL, true, [](const ValueContext &) { return Variant(2.0); } },
	{ "-0.0", Variant::REAL, false, [](const ValueContext &) { return Variant(-0.0); } },
	{ "\"walk\"", Variant::STRING, true, [](const ValueContext &) { return Variant("walk"); } },
	{ "\"res://walk.tres\"", Variant::STRING, true, [](const ValueContext &) { return Variant("res://walk.tres"); } },
	{ "\"[b][i]x\"", Variant::STRING, false, [](const ValueContext &) { return Variant("[b][i]x%s%d{0}\\"); } },
	{ "Vector2(1,2)", Variant::VECTOR2, true, [](const ValueContext &) { return Variant(Vector2(1, 2)); } },
	{ "Vector2(nan,inf)", Variant::VECTOR2, false, [](const ValueContext &) { return Variant(Vector2(NAN, INFINITY)); } },
	{ "Vector2(0,0)", Variant::VECTOR2, false, [](const ValueContext &) { return Variant(Vector2()); } },
	{ "Vector2(1e30,1e30)", Variant::VECTOR2, false, [](const ValueContext &) { return Variant(Vector2(1e30, 1e30)); } },
	{ "Rect2(0,0,4,4)", Variant::RECT2, true, [](const ValueContext &) { return Variant(Rect2(0, 0, 4, 4)); } },
	{ "Rect2(0,0,-4,-4)", Variant::RECT2, false, [](const ValueContext &) { return Variant(Rect2(0, 0, -4, -4)); } },
	{ "Rect2(nan)", Variant::RECT2, false, [](const ValueContext &) { return Variant(Rect2(NAN, NAN, NAN, NAN)); } },
	{ "Vector3(1,2,3)", Variant::VECTOR3, true, [](const ValueContext &) { return Variant(Vector3(1, 2, 3)); } },
	{ "Vector3(nan,inf,-inf)", Variant::VECTOR3, false, [](const ValueContext &) { return Variant(Vector3(NAN, INFINITY, -INFINITY)); } },
	{ "Vector3(0,0,0)", Variant::VECTOR3, false, [](const ValueContext &) { return Variant(Vector3()); } },
	{ "Matrix32()", Variant::MATRIX32, true, [](const ValueContext &) { return Variant(Matrix32()); } },
	{ "Matrix32(0)", Variant::MATRIX32, false, [](const ValueContext &) { Matrix32 m; m.elements[0] = m.elements[1] = Vector2(); return Variant(m); } },
	{ "Matrix32(nan)", Variant::MATRIX32, false, [](const ValueContext &) { Matrix32 m; m.elements[0] = m.elements[1] = m.elements[2] = Vector2(NAN, NAN); return Variant(m); } },
	{ "Plane(0,1,0,0)", Variant::PLANE, true, [](const ValueContext &) { return Variant(Plane(0, 1, 0, 0)); } },
	{ "Plane(0,0,0,0)", Variant::PLANE, false, [](const ValueContext &) { return Variant(Plane(0, 0, 0, 0)); } },
	{ "Quat()", Variant::QUAT, true, [](const ValueContext &) { return Variant(Quat()); } },
	{ "Quat(0,0,0,0)", Variant::QUAT, false, [](const ValueContext &) { return Variant(Quat(0, 0, 0, 0)); } },
	{ "AABB(0,0,0,1,1,1)", Variant::_AABB, true, [](const ValueContext &) { return Variant(AABB(Vector3(), Vector3(1, 1, 1))); } },
	{ "AABB(0,0,0,-1,-1,-1)", Variant::_AABB, false, [](const ValueContext &) { return Variant(AABB(Vector3(), Vector3(-1, -1, -1))); } },
	{ "AABB(nan)", Variant::_AABB, false, [](const ValueContext &) { return Variant(AABB(Vector3(NAN, NAN, NAN), Vector3(NAN, NAN, NAN))); } },
	{ "Matrix3()", Variant::MATRIX3, true, [](const ValueContext &) { return Variant(Matrix3()); } },
	{ "Matrix3(0)", Variant::MATRIX3, false, [](const ValueContext &) { return Variant(Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0)); } },
	{ "Transform()", Variant::TRANSFORM, true, [](const ValueContext &) { return Variant(Transform()); } },
	{ "Transform(0)", Variant::TRANSFORM, false, [](const ValueContext &) { return Variant(Transform(Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0), Vector3())); } },
	{ "Transform(nan)", Variant::TRANSFORM, false, [](const ValueContext &) { return Variant(Transform(Matrix3(NAN, 0, 0, 0, NAN, 0, 0, 0, NAN), Vector3(NAN, NAN, NAN))); } },
	{ "Color(1,0.5,0.25,1)", Variant::COLOR, true, [](const ValueContext &) { return Variant(Color(1, 0.5, 0.25, 1)); } },
	{ "Color(nan)", Variant::COLOR, false, [](const ValueContext &) { return Variant(Color(NAN, NAN, NAN, NAN)); } },
	{ "Image(4,4)", Variant::IMAGE, true, [](const ValueContext &) { return Variant(Image(4, 4, false, Image::FORMAT_RGBA)); } },
	{ "Image()", Variant::IMAGE, false, [](const ValueContext &) { return Variant(Image()); } },
	{ "NodePath(\"..\")", Variant::NODE_PATH, true, [](const ValueContext &) { return Variant(NodePath("..")); } },
	{ "NodePath(\"/root\")", Variant::NODE_PATH, true, [](const ValueContext &) { return Variant(NodePath("/root")); } },
	{ "NodePath(\"../../../..\")", Variant::NODE_PATH, false, [](const ValueContext &) { return Variant(NodePath("../../../..")); } },
	{ "NodePath(\"\")", Variant::NODE_PATH, false, [](const ValueContext &) { return Variant(NodePath()); } },
	{ "RID()", Variant::_RID, false, [](const ValueContext &) { return Variant(RID()); } },
	{ "InputEvent(key)", Variant::INPUT_EVENT, true, [](const ValueContext &) { return Variant(walk_event(InputEvent::KEY, 65)); } },
	{ "InputEvent(click)", Variant::INPUT_EVENT, true, [](const ValueContext &) { return Variant(walk_event(InputEvent::MOUSE_BUTTON, 1)); } },
	{ "InputEvent(click,int_max)", Variant::INPUT_EVENT, false, [](const ValueContext &) { return Variant(walk_event(InputEvent::MOUSE_BUTTON, INT_MAX)); } },
	{ "InputEvent(touch,int_min)", Variant::INPUT_EVENT, false, [](const ValueContext &) { return Variant(walk_event(InputEvent::SCREEN_TOUCH, INT_MIN)); } },
	{ "InputEvent(action,int_max)", Variant::INPUT_EVENT, false, [](const ValueContext &) { return Variant(walk_event(InputEvent::ACTION, INT_MAX)); } },
	{ "InputEvent(type=99)", Variant::INPUT_EVENT, false, [](const ValueContext &) { return Variant(walk_event(99, 0)); } },
	{ "{}", Variant::DICTIONARY, true, [](const ValueContext &) { return Variant(Dictionary()); } },
	{ "{\"a\":null}", Variant::DICTIONARY, false, [](const ValueContext &) { Dictionary d; d["a"] = Variant(); d[Variant()] = 1; return Variant(d); } },
	{ "[]", Variant::ARRAY, true, [](const ValueContext &) { return Variant(Array()); } },
	{ "[1,\"a\"]", Variant::ARRAY, true, [](const ValueContext &) { Array a; a.push_back(1); a.push_back("a"); return Variant(a); } },
	{ "[null,nan,-1]", Variant::ARRAY, false, [](const ValueContext &) { Array a; a.push_back(Variant()); a.push_back(NAN); a.push_back(-1); return Variant(a); } },
	{ "RawArray(1,2,3)", Variant::RAW_ARRAY, true, [](const ValueContext &) { return Variant(walk_array<uint8_t>({ 1, 2, 3 })); } },
	{ "RawArray()", Variant::RAW_ARRAY, false, [](const ValueContext &) { return Variant(DVector<uint8_t>()); } },
	{ "IntArray(1,2,3)", Variant::INT_ARRAY, true, [](const ValueContext &) { return Variant(walk_array<int>({ 1, 2, 3 })); } },
	{ "IntArray(-1,int_max,int_min)", Variant::INT_ARRAY, false, [](const ValueContext &) { return Variant(walk_array<int>({ -1, INT_MAX, INT_MIN })); } },
	{ "RealArray(1,2,3)", Variant::REAL_ARRAY, true, [](const ValueContext &) { return Variant(walk_array<float>({ 1, 2, 3 })); } },
	{ "RealArray(nan,inf)", Variant::REAL_ARRAY, false, [](const ValueContext &) { return Variant(walk_array<float>({ NAN, INFINITY })); } },
	{ "StringArray(\"a\",\"\")", Variant::STRING_ARRAY, true, [](const ValueContext &) { return Variant(walk_array<String>({ "a", "" })); } },
	{ "Vector2Array(3)", Variant::VECTOR2_ARRAY, true, [](const ValueContext &) { return Variant(walk_array<Vector2>({ Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) })); } },
	{ "Vector2Array(1)", Variant::VECTOR2_ARRAY, false, [](const ValueContext &) { return Variant(walk_array<Vector2>({ Vector2(1, 1) })); } },
	{ "Vector2Array(nan)", Variant::VECTOR2_ARRAY, false, [](const ValueContext &) { return Variant(walk_array<Vector2>({ Vector2(NAN, 0), Vector2(0, NAN), Vector2(INFINITY, 1) })); } },
	{ "Vector3Array(3)", Variant::VECTOR3_ARRAY, true, [](const ValueContext &) { return Variant(walk_array<Vector3>({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) })); } },
	{ "Vector3Array(2)", Variant::VECTOR3_ARRAY, false, [](const ValueContext &) { return Variant(walk_array<Vector3>({ Vector3(1, 1, 1), Vector3(NAN, 0, 0) })); } },
	{ "ColorArray(1)", Variant::COLOR_ARRAY, true, [](const ValueContext &) { return Variant(walk_array<Color>({ Color(1, 1, 1, 1) })); } },
};
// clang-format on

static const int value_count = sizeof(values) / sizeof(values[0]);

// The value of that name, or null.
inline const NamedValue *find_value(const String &p_name) {
	for (const NamedValue &v : values) {
		if (p_name == v.name)
			return &v;
	}
	return nullptr;
}

/* ---------------------------------------------------------------------- */
/*  The engine                                                            */
/* ---------------------------------------------------------------------- */

// The engine as the program starts it, less the window and the sound
// device; the core (the OS, the registry, the core types) is the caller's.
class Engine {
public:
	SceneTree *tree = nullptr;
	Node *stage = nullptr; // under the root: walked nodes go here
	ObjectID tree_id = 0;
	ObjectID stage_id = 0;
	ObjectID root_id = 0;

	void start() {
		OS::get_singleton()->set_video_mode(OS::VideoMode(640, 480, false, true));
		if (!Globals::get_singleton()) {
			globals = memnew(Globals);
			globals->register_global_defaults();
		}
		// "res://" is the walk's folder (the working directory), so that
		// Globals.save() and the savers write there, never to "/".
		Globals::get_singleton()->setup(".", String());
		input_map = memnew(InputMap);
		path_remap = memnew(PathRemap);
		translation_server = memnew(TranslationServer);
		performance = memnew(Performance);
		Globals::get_singleton()->add_singleton(Globals::Singleton("Performance", performance));
		message_queue = memnew(MessageQueue(4096));
		physics_2d = memnew(Physics2DServerSW);
		physics_2d->init();
		input = memnew(InputDefault);
		register_core_singletons();
		rasterizer = memnew(RecordingRasterizer);
		rasterizer->log_calls = false;
		visual = memnew(VisualServerRaster(rasterizer));
		visual->init();
		samples = memnew(SampleManagerMallocSW);
		audio = memnew(AudioServerSW(samples));
		spatial_sound = memnew(SpatialSoundServerSW);
		spatial_sound_2d = memnew(SpatialSound2DServerSW);
		physics = memnew(PhysicsServerSW);
		physics->init();
		register_core_driver_types();
		register_scene_types();
		register_server_types();
		register_module_types();
		register_driver_types();
		ScriptServer::init_languages();

		tree = memnew(SceneTree);
		tree->init();
		stage = memnew(Node);
		stage->set_name("walk");
		tree->get_root()->add_child(stage);
		tree_id = tree->get_instance_ID();
		stage_id = stage->get_instance_ID();
		root_id = tree->get_root()->get_instance_ID();
		message_queue->flush();
	}

	void stop() {
		message_queue->flush();
		tree->finish();
		memdelete(tree);
		message_queue->flush();
		unregister_driver_types();
		unregister_module_types();
		unregister_server_types();
		unregister_scene_types();
		unregister_core_driver_types();
		physics->finish();
		memdelete(physics);
		memdelete(spatial_sound_2d);
		memdelete(spatial_sound);
		memdelete(audio);
		memdelete(samples);
		visual->finish();
		memdelete(visual);
		memdelete(rasterizer);
		memdelete(input);
		physics_2d->finish();
		memdelete(physics_2d);
		memdelete(message_queue);
		memdelete(performance);
		memdelete(translation_server);
		memdelete(path_remap);
		memdelete(input_map);
		if (globals)
			memdelete(globals);
	}

	// Whether the tree and the stage the walk stands on are still there.
	bool intact() const { return ObjectDB::get_instance(tree_id) && ObjectDB::get_instance(stage_id) && ObjectDB::get_instance(root_id); }

	// One frame as the program's loop runs it, at 60 frames a second.
	void frame() {
		const float step = 1.0f / 60.0f;
		physics->sync();
		physics->flush_queries();
		physics_2d->sync();
		physics_2d->flush_queries();
		tree->iteration(step);
		message_queue->flush();
		physics->step(step);
		physics_2d->step(step);
		message_queue->flush();
		tree->idle(step);
		message_queue->flush();
		visual->draw();
	}

private:
	Globals *globals = nullptr;
	InputMap *input_map = nullptr;
	PathRemap *path_remap = nullptr;
	TranslationServer *translation_server = nullptr;
	Performance *performance = nullptr;
	MessageQueue *message_queue = nullptr;
	Physics2DServerSW *physics_2d = nullptr;
	InputDefault *input = nullptr;
	RecordingRasterizer *rasterizer = nullptr;
	VisualServerRaster *visual = nullptr;
	SampleManagerMallocSW *samples = nullptr;
	AudioServerSW *audio = nullptr;
	SpatialSoundServerSW *spatial_sound = nullptr;
	SpatialSound2DServerSW *spatial_sound_2d = nullptr;
	PhysicsServerSW *physics = nullptr;
};

// A class the walk makes objects of, or a singleton it walks in place.
struct Target {
	String type; // the class, as the registry names it
	String singleton; // the singleton's name; empty for a class
};

// Every class the walk makes and every singleton object it walks, in the
// registry's order, less the excluded ones.
inline std::vector<Target> walk_targets() {
	std::vector<Target> targets;
	List<String> types;
	ObjectTypeDB::get_type_list(&types);
	for (const List<String>::Element *E = types.front(); E; E = E->next()) {
		if (ObjectTypeDB::can_instance(E->get()) && !class_excluded(E->get()))
			targets.push_back(Target{ E->get(), String() });
	}
	List<Globals::Singleton> singletons;
	Globals::get_singleton()->get_singletons(&singletons);
	std::vector<Object *> seen;
	for (const List<Globals::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		Object *o = E->get().ptr;
		if (!o || class_excluded(o->get_type()))
			continue;
		bool again = false;
		for (Object *s : seen)
			again = again || s == o;
		if (again)
			continue;
		seen.push_back(o);
		targets.push_back(Target{ o->get_type(), E->get().name });
	}
	return targets;
}

/* ---------------------------------------------------------------------- */
/*  The walker                                                            */
/* ---------------------------------------------------------------------- */

class Walker {
public:
	// Told each step's text before the step runs.
	std::function<void(const std::string &)> on_step;
	int steps = 0; // taken so far

	Walker(Engine &p_engine, Chooser &p_chooser) :
			engine(p_engine), chooser(p_chooser) {
		std::string mb(1024 * 1024, 'a');
		for (size_t i = 0; i < mb.size(); i++)
			mb[i] = 'a' + (i % 26);
		context.megabyte = String(mb.c_str());
		const char *const cycle[] = { "[indent]", "[b]", "[url]", "[color=#ff0000]" };
		std::string tags;
		for (int i = 0; i < 10000; i++)
			tags += cycle[i % 4];
		context.nested = String(tags.c_str());
		Array inner;
		for (int i = 0; i < 1000; i++) {
			Array outer;
			outer.push_back(inner);
			inner = outer;
		}
		context.deep = inner;
		Object *gone = memnew(Object);
		context.freed = Variant(gone);
		memdelete(gone);
		context.root = Variant(engine.tree->get_root());
	}

	~Walker() { end(); }

	// Starts on a target: its singleton, or a new object of its class.
	void begin(const Target &p_target) {
		end();
		target = p_target;
		_renew();
	}

	// Frees the walked object (a singleton stays) and what the walk made.
	void end() {
		context.result = Variant();
		last_result_from = String();
		_free_self();
		_free_made();
	}

	// The bound methods of the walked object's class, in name order, less
	// the excluded ones.
	Vector<StringName> methods_of(const String &p_type) const {
		// Each class's list is made once: the registry does not change while
		// the walk runs, and a list is asked for at every step on a result.
		std::map<String, Vector<StringName>>::const_iterator known = method_lists.find(p_type);
		if (known != method_lists.end())
			return known->second;
		List<MethodInfo> infos;
		ObjectTypeDB::get_method_list(p_type, &infos);
		Vector<String> names;
		for (const List<MethodInfo>::Element *E = infos.front(); E; E = E->next()) {
			if (ObjectTypeDB::get_method(p_type, E->get().name) && !excluded(p_type, E->get().name))
				names.push_back(E->get().name);
		}
		names.sort();
		Vector<StringName> out;
		for (int i = 0; i < names.size(); i++) {
			if (i == 0 || names[i] != names[i - 1])
				out.push_back(names[i]);
		}
		method_lists[p_type] = out;
		return out;
	}

	// A seeded walk of p_rounds rounds over the target: in each, every
	// method in a shuffled order, first with valid values, then with
	// chosen ones, with the other steps between calls.
	void walk(const Target &p_target, int p_rounds) {
		begin(p_target);
		const Vector<StringName> methods = methods_of(target.type);
		for (int round = 0; round < p_rounds && engine.intact(); round++) {
			Vector<int> order;
			for (int i = 0; i < methods.size(); i++)
				order.push_back(i);
			for (int i = order.size() - 1; i > 0; i--) {
				const int j = chooser.below(i + 1);
				const int t = order[i];
				order.set(i, order[j]);
				order.set(j, t);
			}
			for (int i = 0; i < order.size() && engine.intact(); i++) {
				const StringName &m = methods[order[i]];
				MethodBind *bind = ObjectTypeDB::get_method(target.type, m);
				const int tuples = 1 + MIN(bind->get_argument_count(), 2);
				for (int t = 0; t < tuples && engine.intact(); t++) {
					between();
					if (!_self_object())
						_renew();
					const Vector<String> args = choose_arguments(target.type, bind, t == 0);
					step_call(m, args);
					step_read_back(m, args);
				}
			}
		}
		if (engine.intact())
			step_text("frame");
		if (target.singleton.empty() && engine.intact())
			step_text("free");
		if (engine.intact())
			step_text("frame");
		end();
	}

	// After set_x(a, b, v): get_x(a, b) or is_x(a, b), where the class
	// binds one taking the setter's leading arguments, so that what a
	// hostile value left stored is read back (an enumeration out of range,
	// a size that overflows later) at the step that stored it.
	void step_read_back(const StringName &p_setter, const Vector<String> &p_args) {
		const String setter = p_setter;
		if (!setter.begins_with("set_") || !engine.intact() || !_self_object())
			return;
		const String field = setter.substr(4, setter.length() - 4);
		for (const char *prefix : { "get_", "is_" }) {
			const StringName getter = String(prefix) + field;
			MethodBind *bind = excluded(target.type, getter) ? nullptr : ObjectTypeDB::get_method(target.type, getter);
			if (!bind || bind->get_argument_count() - bind->get_default_argument_count() > p_args.size() - 1)
				continue;
			Vector<String> leading;
			for (int i = 0; i < MIN(bind->get_argument_count(), p_args.size() - 1); i++)
				leading.push_back(p_args[i]);
			step_call(getter, leading);
			return;
		}
	}

	// Maybe one of the steps other than a call on the walked object.
	void between() {
		const int r = chooser.below(100);
		if (r < 3) {
			step_text("frame");
		} else if (r < 5) {
			Node *n = Object::cast_to<Node>(_self_object());
			if (n && n->get_child_count() > 0 && !excluded(target.type, "free_child"))
				step_text("free_child(" + itos(chooser.below(n->get_child_count())) + ")");
		} else if (r < 6) {
			if (_freeable_result())
				step_text("free_result");
		} else if (r < 14) {
			Object *o = _callable_result();
			if (o) {
				const Vector<StringName> methods = methods_of(o->get_type());
				if (methods.size()) {
					const StringName m = methods[chooser.below(methods.size())];
					// A queued deletion is a free of what the call returned.
					if (m != StringName("queue_free") || _freeable_result())
						step_call(m, choose_arguments(o->get_type(), ObjectTypeDB::get_method(o->get_type(), m), false), true);
				}
			}
		} else if (r < 15 && target.singleton.empty()) {
			step_text("free");
		}
	}

	// Chosen value names for a call of p_bind: each argument a valid value
	// of its declared type (all of them when p_valid), a hostile one, or a
	// valid one of another type; now and then the defaulted ones left out.
	// A value a class is never given ("*(1mb)" in a table) is replaced by
	// a valid text.
	Vector<String> choose_arguments(const String &p_type, MethodBind *p_bind, bool p_valid) {
		int count = p_bind->get_argument_count();
		if (!p_valid && p_bind->get_default_argument_count() > 0 && chooser.chance(15))
			count -= p_bind->get_default_argument_count();
		Vector<String> names;
		for (int i = 0; i < count; i++) {
			const String name = choose_value(p_bind->get_argument_type(i), p_bind->get_argument_class(i), p_valid);
			names.push_back(excluded(p_type, "*(" + name + ")") ? String("\"walk\"") : name);
		}
		return names;
	}

	String choose_value(Variant::Type p_type, const StringName &p_class, bool p_valid) {
		const int r = p_valid ? 0 : chooser.below(100);
		if (r < 55) {
			if (p_type == Variant::OBJECT) {
				if (!p_valid && chooser.chance(20))
					return chooser.chance(50) ? "self" : "result";
				return _new_value_name(p_class);
			}
			return _typed_value_name(p_type == Variant::NIL ? Variant::Type(1 + chooser.below(Variant::VARIANT_MAX - 1)) : p_type, true);
		}
		if (r < 85) {
			if (chooser.chance(50)) {
				const String typed = _typed_value_name(p_type, false);
				if (!typed.empty())
					return typed;
			}
			int hostile = 0;
			while (values[hostile].type == Variant::NIL)
				hostile++;
			return values[chooser.below(hostile)].name;
		}
		Variant::Type other = Variant::Type(1 + chooser.below(Variant::VARIANT_MAX - 1));
		if (other == p_type || other == Variant::OBJECT)
			other = Variant::Type(other == Variant::BOOL ? Variant::STRING : Variant::BOOL);
		return _typed_value_name(other, true);
	}

	// The value a name stands for; "new:Class" makes an object, kept to be
	// freed by end() unless something took it into a tree.
	Variant value(const String &p_name) {
		if (p_name == "result")
			return _callable_result() || context.result.get_type() != Variant::OBJECT ? context.result : Variant();
		if (p_name.begins_with("new:")) {
			const String type = p_name.substr(4, p_name.length() - 4);
			Object *o = ObjectTypeDB::instance(type);
			if (!o)
				return Variant();
			if (Reference *r = Object::cast_to<Reference>(o))
				return Variant(Ref<Reference>(r));
			made.push_back(o->get_instance_ID());
			return Variant(o);
		}
		const NamedValue *v = find_value(p_name);
		// A row may also write a number or a quoted text of its own.
		if (!v && p_name.is_valid_integer())
			return Variant(p_name.to_int());
		if (!v && p_name.is_valid_float())
			return Variant(p_name.to_double());
		if (!v && p_name.length() >= 2 && p_name.begins_with("\"") && p_name.ends_with("\""))
			return Variant(p_name.substr(1, p_name.length() - 2));
		if (!v) {
			fprintf(stderr, "method walk: no value is named %s\n", p_name.utf8().get_data());
			abort();
		}
		return v->make(context);
	}

	// Runs one step given as its text (see the top of this file).
	void step_text(const String &p_step) {
		if (p_step.begins_with("result.")) {
			const String call = p_step.substr(7, p_step.length() - 7);
			_run_call(call, true);
			return;
		}
		_announce(p_step);
		if (p_step == "frame") {
			engine.frame();
		} else if (p_step == "free") {
			_free_self();
		} else if (p_step == "free_result") {
			Object *o = _freeable_result();
			if (o)
				_free_object(o);
		} else if (p_step.begins_with("free_child(")) {
			Node *n = Object::cast_to<Node>(_self_object());
			const int index = p_step.substr(11, p_step.length() - 12).to_int();
			if (n && index >= 0 && index < n->get_child_count())
				_free_object(n->get_child(index));
		} else {
			_run_call(p_step, false, true);
		}
	}

	// Calls p_method on the walked object (or the last result) with the
	// named values.
	void step_call(const StringName &p_method, const Vector<String> &p_args, bool p_on_result = false) {
		String text = String(p_on_result ? "result." : "") + String(p_method) + "(";
		for (int i = 0; i < p_args.size(); i++)
			text += (i ? ", " : "") + p_args[i];
		text += ")";
		if (p_on_result) {
			_run_call(text.substr(7, text.length() - 7), true);
			return;
		}
		_announce(text);
		_call(_self_object(), p_method, p_args);
	}

	Object *self() { return _self_object(); }

private:
	Engine &engine;
	Chooser &chooser;
	Target target;
	ValueContext context;
	String last_result_from; // the call that returned context.result
	std::vector<ObjectID> made; // objects made for arguments
	bool self_counted = false; // context.self holds a count of a Reference
	std::map<String, std::vector<String>> concrete; // declared class -> classes that can be made
	mutable std::map<String, Vector<StringName>> method_lists; // class -> methods_of(class)

	void _announce(const String &p_text) {
		steps++;
		if (on_step)
			on_step(std::string(target.type.utf8().get_data()) + "." + p_text.utf8().get_data());
	}

	// "method(a, b)" -> the call; on the walked object or the last result.
	void _run_call(const String &p_call, bool p_on_result, bool p_announced = false) {
		if (!p_announced)
			_announce(String(p_on_result ? "result." : "") + p_call);
		const int open = p_call.find("(");
		const StringName method = p_call.substr(0, open);
		Vector<String> args;
		const String inside = p_call.substr(open + 1, p_call.length() - open - 2);
		if (!inside.empty()) {
			int from = 0;
			while (true) {
				const int comma = inside.find(", ", from);
				args.push_back(inside.substr(from, (comma < 0 ? inside.length() : comma) - from));
				if (comma < 0)
					break;
				from = comma + 2;
			}
		}
		Object *on = p_on_result ? _callable_result() : _self_object();
		if (!on && !p_on_result) {
			_renew();
			on = _self_object();
		}
		if (on)
			_call(on, method, args);
	}

	void _call(Object *p_object, const StringName &p_method, const Vector<String> &p_args) {
		if (!p_object)
			return;
		Vector<Variant> args;
		for (int i = 0; i < p_args.size(); i++)
			args.push_back(value(p_args[i]));
		const Variant *ptrs[16];
		const int count = MIN(args.size(), 16);
		for (int i = 0; i < count; i++)
			ptrs[i] = &args[i];
		Variant::CallError ce;
		Variant r = p_object->call(p_method, ptrs, count, ce);
		if (r.get_type() != Variant::NIL && !r.is_freed_object()) {
			context.result = r;
			last_result_from = p_method;
		}
	}

	Object *_self_object() {
		Object *o = context.self;
		return o;
	}

	// The last result as an object the walk may call: alive, and neither
	// the tree nor a node the walk stands on; no node while the walked class
	// is left out of "free_child" (it may be one of the class's inner nodes,
	// which calls could move out and free with another parent).
	Object *_callable_result() {
		Object *o = context.result;
		if (!o)
			return nullptr;
		const ObjectID id = o->get_instance_ID();
		if (id == engine.tree_id || id == engine.stage_id || id == engine.root_id || class_excluded(o->get_type()))
			return nullptr;
		if (Object::cast_to<Node>(o) && excluded(target.type, "free_child"))
			return nullptr;
		return o;
	}

	// The last result as an object the walk may free: callable, not counted,
	// not the walked object, not a singleton; nothing while the walked class
	// is left out of "free_child" (what its calls return may be its own).
	Object *_freeable_result() {
		Object *o = _callable_result();
		if (!o || Object::cast_to<Reference>(o) || o == _self_object() || excluded(target.type, "free_child"))
			return nullptr;
		List<Globals::Singleton> singletons;
		Globals::get_singleton()->get_singletons(&singletons);
		for (const List<Globals::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
			if (E->get().ptr == o)
				return nullptr;
		}
		if (o == OS::get_singleton()->get_main_loop())
			return nullptr;
		return o;
	}

	void _free_object(Object *p_object) {
		Variant::CallError ce;
		p_object->call("free", nullptr, 0, ce);
	}

	void _renew() {
		_free_self();
		if (!target.singleton.empty()) {
			context.self = Variant(Globals::get_singleton()->get_singleton_object(target.singleton));
			return;
		}
		Object *o = ObjectTypeDB::instance(target.type);
		if (!o)
			return;
		if (Reference *r = Object::cast_to<Reference>(o)) {
			context.self = Variant(Ref<Reference>(r));
			self_counted = true;
			return;
		}
		context.self = Variant(o);
		if (Node *n = Object::cast_to<Node>(o)) {
			if (engine.intact())
				engine.stage->add_child(n);
		}
	}

	void _free_self() {
		Object *o = _self_object();
		const bool counted = self_counted;
		// A counted object goes when its last holder lets go.
		context.self = Variant();
		self_counted = false;
		if (o && !counted && target.singleton.empty()) {
			Variant::CallError ce;
			o->call("free", nullptr, 0, ce);
		}
	}

	void _free_made() {
		for (ObjectID id : made) {
			Object *o = ObjectDB::get_instance(id);
			Node *n = Object::cast_to<Node>(o);
			if (o && (!n || !n->get_parent()))
				memdelete(o);
		}
		made.clear();
	}

	// "new:<class>" for a class that can be made and is p_class or derives
	// from it, chosen; null when there is none.
	String _new_value_name(const StringName &p_class) {
		const String base = p_class == StringName() ? String("Object") : String(p_class);
		std::map<String, std::vector<String>>::iterator it = concrete.find(base);
		if (it == concrete.end()) {
			std::vector<String> found;
			if (ObjectTypeDB::can_instance(base) && !class_excluded(base))
				found.push_back(base);
			List<String> derived;
			ObjectTypeDB::get_inheriters_from(base, &derived);
			derived.sort();
			for (const List<String>::Element *E = derived.front(); E; E = E->next()) {
				if (ObjectTypeDB::can_instance(E->get()) && !class_excluded(E->get()) && E->get() != "SceneTree")
					found.push_back(E->get());
			}
			it = concrete.insert(std::make_pair(base, found)).first;
		}
		if (it->second.empty())
			return "null";
		return "new:" + it->second[chooser.below((int)it->second.size())];
	}

	// A valid (or a hostile) value of p_type, chosen; empty when the table
	// has none.
	String _typed_value_name(Variant::Type p_type, bool p_valid) {
		int found[value_count];
		int count = 0;
		for (int i = 0; i < value_count; i++) {
			if (values[i].type == p_type && values[i].valid == p_valid && p_type != Variant::NIL)
				found[count++] = i;
		}
		if (p_type == Variant::OBJECT && p_valid)
			return _new_value_name(StringName());
		if (!count)
			return p_valid ? String("null") : String();
		return values[found[chooser.below(count)]].name;
	}
};

} // namespace method_walk

#endif // VARLO_TESTS_TOOLS_METHOD_WALK_METHOD_WALK_H
