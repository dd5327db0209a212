/*************************************************************************/
/*  recording_rasterizer.h                                               */
/*************************************************************************/
// A Rasterizer for tests: implements every driver operation on plain
// records, logs each call in order (name plus the arguments an order or
// culling check needs) and checks the fixed calling protocol of the
// concrete server. Protocol breaks land in `violations` as readable lines
// ("add_light: outside begin_scene..end_scene"), so a server test ends with
// EXPECT_TRUE(rasterizer.violations.empty()).
//
// What it checks:
//   - every call between init and finish;
//   - frame calls between begin_frame and end_frame, viewport drawing after
//     set_viewport in that frame;
//   - begin_scene after set_camera; add_light only inside a scene; add_* only
//     inside a scene or a shadow pass, with instance data and a RID of the
//     right kind; scenes and shadow passes never nested or left open;
//   - shadow passes only for light instances that got a near buffer since the
//     camera's shadow_clear_near;
//   - canvas calls after canvas_begin (closed by set_viewport,
//     set_render_target, set_camera, begin_scene, begin_shadow_map and
//     end_frame), immediate 2D drawing after canvas_begin_rect.
// Resource operations with a RID of the wrong kind are reported through the
// error printer and return neutral values, as a real driver does; that is
// input, not a protocol break.
#ifndef VARLO_TESTS_SERVERS_VISUAL_RECORDING_RASTERIZER_H
#define VARLO_TESTS_SERVERS_VISUAL_RECORDING_RASTERIZER_H

#include "servers/visual/rasterizer.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

/// What each operation of RecordingRasterizer does once the call is
/// logged, unless RecordingRasterizer has a _do_ function of its own by that
/// name: nothing, answering the result type's default value
/// (recording_rasterizer.cpp).
class RecordingRasterizerDefaults : public Rasterizer {
protected:
// The included list expands this once per driver operation, so texture_create gets a
// _do_texture_create here. These functions are not virtual: RecordingRasterizer replaces one by
// declaring the same name, and its own operations pick that declaration up through ordinary name
// lookup.
#define RASTERIZER_OP(m_kind, m_ret, m_name, m_params, m_args, m_trace) m_ret _do_##m_name m_params;
#include "servers/visual/rasterizer_ops.h"
};

/// Test double of the driver; see the note above.
class RecordingRasterizer : public RecordingRasterizerDefaults {
public:
	/// One logged call: its name and the arguments that matter, each kind in
	/// argument order.
	struct Call {
		std::string name;
		// ids_of in the server fixture reads ints[0], so an operation looked up that way must
		// trace at least one integer.
		std::vector<int64_t> ints; // RID ids, integers, enums, bools
		// Only the addresses are kept, for comparing identity. The record behind one may be gone
		// by the time a test reads the log, as a viewport request is once it has been drawn.
		std::vector<const void *> ptrs; // records handed over by pointer
		std::vector<Rect2> rects;
		std::vector<Color> colors;
		std::vector<std::string> strings; // names (material parameters)

		// The short adders return the call itself so that the trace of an operation can be a chain
		// written straight after _op(...). An empty trace leaves the name alone in the log.
		Call &id(const RID &p_rid) {
			ints.push_back(p_rid.get_id());
			return *this;
		}
		// The 64-bit parameter takes enums, bools and unsigned 32-bit values through implicit
		// conversion without changing their value.
		Call &i(int64_t p_value) {
			ints.push_back(p_value);
			return *this;
		}
		Call &p(const void *p_ptr) {
			ptrs.push_back(p_ptr);
			return *this;
		}
		Call &r(const Rect2 &p_rect) {
			rects.push_back(p_rect);
			return *this;
		}
		Call &c(const Color &p_color) {
			colors.push_back(p_color);
			return *this;
		}
		// The text is copied out as UTF-8, so the log entry does not depend on the lifetime of the
		// StringName.
		Call &s(const StringName &p_name) {
			strings.push_back(String(p_name).utf8().get_data());
			return *this;
		}

		/// "name(1,2,3)" with the integers, for messages.
		std::string text() const {
			// With the name add_mesh and the integers 7 and 2 this builds "add_mesh(7,2)"; with no
			// integers it gives "add_mesh()". Pointers, rectangles, colours and strings are left
			// out.
			std::string t = name + "(";
			for (size_t k = 0; k < ints.size(); k++)
				t += (k ? "," : "") + std::to_string(ints[k]);
			return t + ")";
		}
	};

	/// Kinds of driver records.
	enum Kind {
		// RIDs of every kind share one table, so this value alone tells a texture id from a mesh
		// id.
		KIND_TEXTURE,
		KIND_SHADER,
		KIND_MATERIAL,
		KIND_MESH,
		KIND_MULTIMESH,
		KIND_IMMEDIATE,
		KIND_PARTICLES,
		KIND_SKELETON,
		KIND_LIGHT,
		// An instance is a record of its own whose base names the light, so a light RID is refused
		// where an instance is expected.
		KIND_LIGHT_INSTANCE,
		KIND_PARTICLES_INSTANCE,
		KIND_VIEWPORT_DATA,
		// Creating one of these also creates a KIND_TEXTURE record, which the target names as its
		// base and which is freed with it.
		KIND_RENDER_TARGET,
		KIND_ENVIRONMENT,
		KIND_SAMPLED_LIGHT,
		KIND_OCCLUDER,
		KIND_SHADOW_BUFFER,
	};

	/// One mesh surface as added.
	struct Surface {
		VisualServer::PrimitiveType primitive = VisualServer::PrimitiveType(0);
		Array arrays;
		Array morph_arrays;
		RID material;
		// With arrays 0 and 8 given and the others nil, the value is 1 + 256 = 257.
		uint32_t format = 0; // bit i: array i present
		int array_len = 0;
		int index_len = 0;
		// Stays a default box when the surface has no vertices.
		AABB aabb; // of the vertex array
	};

	/// Keys of Record::values beside the material flags (0..).
	enum {
		// The keys start at 1000 to stay clear of the material flags, which are used as keys
		// directly in the same map. One key serves several kinds, for instance the depth draw mode
		// of a material, the morph mode of a mesh and the background of an environment; that works
		// because a record has a single kind.
		KEY_MODE = 1000,
		KEY_BLEND,
		KEY_WIDTH,
		// Holds the morph target count of a mesh, the visible instances of a multimesh, the amount
		// of a particle system or the point count of an occluder.
		KEY_COUNT,
		// Holds the emitting state of particles or the shadow switch of a light.
		KEY_ENABLED,
		// The ranges lie 1000 apart, so an offset has to stay below 1000 or it would run into the
		// next range.
		KEY_VAR = 2000, // + parameter
		KEY_COLOR = 3000, // + colour slot
		KEY_FX = 4000, // + effect
		KEY_FX_PARAM = 5000, // + parameter
	};

	/// The state kept per RID; each kind uses the fields it needs.
	struct Record {
		// Records come into being through the map's operator[], which needs a default; _make
		// writes the real kind right after.
		Kind kind = KIND_TEXTURE;
		int width = 0, height = 0;
		// Zero means that this axis has no override and the allocated size is reported.
		int override_width = 0, override_height = 0;
		Image::Format format = Image::FORMAT_GRAYSCALE;
		uint32_t flags = 0;
		bool active = false;
		// One image per cube map side, indexed by the side number.
		Image images[6];
		ObjectID hook_owner = 0;
		StringName hook_function;
		VisualServer::ShaderMode shader_mode = VisualServer::SHADER_MATERIAL;
		String vertex_code, fragment_code, light_code;
		std::map<String, Variant> named; // material parameters, shader default textures
		std::map<int, Variant> values; // flags and enumerated parameters
		RID shader;
		std::vector<Surface> surfaces;
		// True while a custom box set on a mesh takes the place of the one merged from its
		// surfaces.
		bool has_aabb = false;
		AABB aabb;
		std::vector<Transform> transforms; // multimesh instances, skeleton bones
		std::vector<Color> colors;
		// Kept as a RID and looked up again on use, so a base freed in the meantime is found
		// missing instead of leaving a dangling pointer.
		RID base; // mesh of a multimesh, light of an instance, texture of a target
		RID material; // also a light's projector
		bool building = false;
		// Tells immediate_vertex whether a vertex is the first since the last clear and has to
		// start the box.
		int vertex_count = 0;
		VisualServer::LightType light_type = VisualServer::LightType(0);
		Transform transform;

		// The type of the default picks the type the Variant is converted to: 1.0f reads a float,
		// false a bool. Enumerated values are stored as int, so their callers pass an int default
		// and cast the result.
		template <class T>
		T value(int p_key, T p_default) const {
			// Uses find instead of operator[], so asking for a value that was not set does not
			// create it.
			std::map<int, Variant>::const_iterator it = values.find(p_key);
			return it == values.end() ? p_default : T(it->second);
		}
	};

	// ---- settings
	bool log_calls = true; // off for benchmarks: the checks still run
	// Also the upper bound for the pass index in begin_shadow_map and
	// light_instance_set_shadow_transform: with 1, only index 0 is accepted.
	int shadow_passes = 1; // what light_instance_get_shadow_passes answers
	// With 4, the fifth distinct light instance after a shadow_clear_near is refused; with 0 every
	// request is.
	int near_shadow_buffers = 4; // near buffers shadow_allocate_near hands out per camera
	bool draw_next_frame = false; // what needs_to_draw_next_frame answers
	// For a feature whose value is 3, set bit 3, that is 8.
	uint32_t features = 0; // bit per Features value has_feature answers true for

	// ---- results
	std::vector<Call> log;
	// Not touched by clear_log, so a break during start-up or an early frame is still there when
	// the test ends.
	std::vector<std::string> violations;

	/// Names of the logged calls, in order.
	std::vector<std::string> names() const {
		// Gives an empty list while log_calls is off, as do the other log queries; the violations
		// are still collected then.
		std::vector<std::string> n;
		for (const Call &c : log)
			n.push_back(c.name);
		return n;
	}
	/// The logged calls of one name, in order.
	std::vector<Call> calls_named(const std::string &p_name) const {
		// Returns copies, so the result stays usable after the log is cleared or grows.
		std::vector<Call> found;
		for (const Call &c : log) {
			if (c.name == p_name)
				found.push_back(c);
		}
		return found;
	}
	/// How often a name was called.
	int count(const std::string &p_name) const { return int(calls_named(p_name).size()); }
	/// Index of the first call of the name at or after p_from, -1 if none.
	int find(const std::string &p_name, int p_from = 0) const {
		// p_from is used as an index without a lower check, so a -1 from an earlier search must
		// not be passed on. The cast keeps the comparison signed.
		for (int k = p_from; k < int(log.size()); k++) {
			if (log[k].name == p_name)
				return k;
		}
		return -1;
	}
	/// The names of the calls whose names are in p_keep, in order: a frame's
	/// skeleton without the getters around it.
	std::vector<std::string> sequence(const std::set<std::string> &p_keep) const {
		// Repeated calls stay repeated, so a test can compare the whole result with an expected
		// list of begin and end names.
		std::vector<std::string> n;
		for (const Call &c : log) {
			if (p_keep.count(c.name))
				n.push_back(c.name);
		}
		return n;
	}
	// Drops the logged calls only; the records, the protocol state and the violations carry on
	// into the next frame.
	void clear_log() { log.clear(); }

	/// The record of a RID, null when there is none.
	const Record *record(const RID &p_rid) const {
		// The pointer goes into a map node, so it stays good while other records come and go,
		// until this one is freed.
		std::map<uint32_t, Record>::const_iterator it = _records.find(p_rid.get_id());
		return it == _records.end() ? nullptr : &it->second;
	}
	/// How many records of a kind exist.
	int record_count(Kind p_kind) const {
		int n = 0;
		// The pair is spelled with a const key because that is the map's own element type; without
		// the const each step would copy a whole Record into a temporary.
		for (const std::pair<const uint32_t, Record> &e : _records)
			n += e.second.kind == p_kind;
		return n;
	}

private:
	// Hands out RIDs from the process-wide counter, so they never collide
	// with those of real tables.
	class Ids : public RID_OwnerBase {
	public:
		// Each call takes a new id from the base's counter and marks the RID as belonging to this
		// owner.
		RID make() {
			RID rid;
			set_id(rid, new_ID());
			set_ownage(rid);
			return rid;
		}
		// The records live in _records and not in an owner table, so this answers no for every
		// RID; the is_ operations are what tell the kinds apart.
		bool owns(const RID &) const override { return false; }
		void get_owned_list(List<RID> *) const override {}
	};

	Ids _ids;
	// Nodes of a std::map do not move on insertion, so a Record pointer from _get survives a later
	// _make.
	std::map<uint32_t, Record> _records;
	// Replaced on every call, so the trace chain has an object to write to even when nothing is
	// kept.
	Call _scratch; // the sink while logging is off

	// _finished is not taken back by a later init, so a driver goes through one life cycle.
	bool _inited = false, _finished = false;
	bool _in_frame = false;
	// Survives begin_frame and end_frame, so one set_viewport is enough for later frames with the
	// same rectangle.
	bool _viewport_set = false;
	// Set by set_camera, dropped by begin_frame and end_scene: each scene needs a camera of its
	// own.
	bool _camera_set = false;
	// Dropped by begin_frame and by set_camera, which makes near shadow reservations belong to one
	// camera.
	bool _shadow_cleared = false;
	bool _scene_open = false, _shadow_open = false;
	// _close_canvas drops both together, since a rectangle cannot outlast the canvas it was begun
	// in.
	bool _canvas_open = false, _rect_open = false;
	// Emptied by shadow_clear_near alone; begin_shadow_map looks an instance up here.
	std::set<uint32_t> _near_shadows; // light instances holding a near buffer
	uint32_t _current_target = 0; // render target being drawn, 0 for the window
	// Collected since begin_frame, for render_target_renedered_in_frame.
	std::set<uint32_t> _rendered_targets;

	// The operator[] creates the record with its defaults; the creating operations then fill in
	// what their kind needs, by id.
	RID _make(Kind p_kind) {
		RID rid = _ids.make();
		_records[rid.get_id()].kind = p_kind;
		return rid;
	}
	// Answers null both for an unknown id and for a record of another kind, and leaves it to the
	// caller to decide: the RR_ macros print an error, _need_kind notes a protocol break and the
	// is_ operations just say no.
	Record *_get(const RID &p_rid, Kind p_kind) {
		std::map<uint32_t, Record>::iterator it = _records.find(p_rid.get_id());
		return it != _records.end() && it->second.kind == p_kind ? &it->second : nullptr;
	}
	// Answers null for a bad mesh and for an index out of range alike. The pointer goes into the
	// surface vector, so adding or removing a surface of that mesh ends its use.
	Surface *_surface(const RID &p_mesh, int p_surface) {
		Record *r = _get(p_mesh, KIND_MESH);
		if (!r || p_surface < 0 || p_surface >= int(r->surfaces.size()))
			return nullptr;
		return &r->surfaces[p_surface];
	}

	// Logs a call (init comes before init by definition).
	Call &_op(const char *p_name) {
		// The text is compared because equal literals need not share an address. The finish call
		// passes, since _finished is only set after it was logged; a second finish is noted here
		// and once more in _do_finish.
		if (std::strcmp(p_name, "init") != 0 && (!_inited || _finished))
			_violation(p_name, "outside init..finish");
		if (!log_calls) {
			// Starting from an empty call keeps the vectors from growing over a long benchmark.
			_scratch = Call();
			return _scratch;
		}
		// The returned reference points into the vector and the next logged call may move it. The
		// trace fills it in the same statement, before the _do_ function can lead to further
		// calls.
		log.push_back(Call());
		log.back().name = p_name;
		return log.back();
	}
	// Only notes the break and goes on, so one run can gather several of them; the caller still
	// carries out its own state change.
	void _violation(const char *p_name, const char *p_what) {
		violations.push_back(std::string(p_name) + ": " + p_what);
	}
	void _need_frame(const char *p_name) {
		if (!_in_frame)
			_violation(p_name, "outside begin_frame..end_frame");
	}
	// Outside a frame only the missing frame is reported, not the missing viewport as well, so one
	// mistake gives one line.
	void _need_viewport(const char *p_name) {
		_need_frame(p_name);
		if (_in_frame && !_viewport_set)
			_violation(p_name, "before set_viewport");
	}
	// The two states are tested separately, so a call made while both are open yields two lines.
	void _need_outside_3d(const char *p_name) {
		if (_scene_open)
			_violation(p_name, "inside begin_scene..end_scene");
		if (_shadow_open)
			_violation(p_name, "inside begin_shadow_map..end_shadow_map");
	}
	// The canvas test is skipped outside a frame, where _need_frame has already complained.
	void _need_canvas(const char *p_name) {
		_need_frame(p_name);
		_need_outside_3d(p_name);
		if (_in_frame && !_canvas_open)
			_violation(p_name, "outside canvas_begin");
	}
	// A draw after canvas_begin but without canvas_begin_rect is reported here. With no canvas
	// open, the line from _need_canvas is the only one.
	void _need_rect(const char *p_name) {
		_need_canvas(p_name);
		if (_canvas_open && !_rect_open)
			_violation(p_name, "outside canvas_begin_rect");
	}
	// The result lets begin_shadow_map skip a follow-up check that makes no sense for a RID of the
	// wrong kind.
	bool _need_kind(const char *p_name, const RID &p_rid, Kind p_kind) {
		if (_get(p_rid, p_kind))
			return true;
		_violation(p_name, "given a RID of the wrong kind");
		return false;
	}
	// The common check of the add_ operations for geometry, which are accepted in a shadow pass as
	// well as in a scene; add_light has a stricter one of its own.
	void _need_instance(const char *p_name, const RID &p_rid, Kind p_kind, const InstanceData *p_data) {
		if (!_scene_open && !_shadow_open)
			_violation(p_name, "outside a scene or shadow pass");
		_need_kind(p_name, p_rid, p_kind);
		if (!p_data)
			_violation(p_name, "without instance data");
	}
	// Called by each operation that redirects drawing, after which the server has to call
	// canvas_begin again before its next 2D call.
	void _close_canvas() {
		_canvas_open = false;
		_rect_open = false;
	}
	// Drawing to the window has target 0 and is not recorded; a render target is noted once
	// however often it is drawn to.
	void _drawn() {
		if (_current_target)
			_rendered_targets.insert(_current_target);
	}

// RR_GET fetches the record of the kind the operation expects or reports
// and returns.
#define RR_GET(m_var, m_rid, m_kind)     \
	Record *m_var = _get(m_rid, m_kind); \
	ERR_FAIL_COND(!m_var)
// Both RR_GET forms declare the variable in the enclosing scope, so they have to stand as
// statements of their own and not as the body of an if. This one is for operations that must
// return something after the error.
#define RR_GET_V(m_var, m_rid, m_kind, m_ret) \
	Record *m_var = _get(m_rid, m_kind);      \
	ERR_FAIL_COND_V(!m_var, m_ret)
// The RR_CHECK forms test the kind without declaring a variable, for operations that keep nothing.
#define RR_CHECK(m_rid, m_kind) ERR_FAIL_COND(!_get(m_rid, m_kind))
#define RR_CHECK_V(m_rid, m_kind, m_ret) ERR_FAIL_COND_V(!_get(m_rid, m_kind), m_ret)
// The surface forms cover the mesh and the index in one test, so the code after them can use the
// pointer directly.
#define RR_SURFACE(m_var, m_mesh, m_surface)      \
	Surface *m_var = _surface(m_mesh, m_surface); \
	ERR_FAIL_COND(!m_var)
#define RR_SURFACE_V(m_var, m_mesh, m_surface, m_ret) \
	Surface *m_var = _surface(m_mesh, m_surface);     \
	ERR_FAIL_COND_V(!m_var, m_ret)

	// What the operations do after the call is logged; each hides the
	// default of RecordingRasterizerDefaults by name.
	// RASTERIZER_OPS_BY_HAND, but only for what a check needs: a new
	// operation needs none.

	// ---- texture ----
	RID _do_texture_create() {
		return _make(KIND_TEXTURE);
	}
	void _do_texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
		RR_GET(r, p_texture, KIND_TEXTURE);
		r->width = p_width;
		r->height = p_height;
		r->format = p_format;
		// A video surface loses the mipmap flag on allocation: VIDEO_SURFACE with MIPMAPS and
		// FILTER is stored as VIDEO_SURFACE with FILTER. Other textures keep the flags as given.
		r->flags = (p_flags & VisualServer::TEXTURE_FLAG_VIDEO_SURFACE) ? (p_flags & ~uint32_t(VisualServer::TEXTURE_FLAG_MIPMAPS)) : p_flags;
		r->active = true;
	}
	void _do_texture_set_data(RID p_texture, const Image &p_image, VisualServer::CubeMapSide p_cube_side) {
		RR_GET(r, p_texture, KIND_TEXTURE);
		// The side is used as an index into the six images, so it must be 0 to 5.
		ERR_FAIL_INDEX(p_cube_side, 6);
		r->images[p_cube_side] = p_image;
	}
	Image _do_texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) {
		RR_GET_V(r, p_texture, KIND_TEXTURE, Image());
		ERR_FAIL_INDEX_V(p_cube_side, 6, Image());
		return r->images[p_cube_side];
	}
	void _do_texture_set_flags(RID p_texture, uint32_t p_flags) {
		RR_GET(r, p_texture, KIND_TEXTURE);
		// Whether a texture is a cube map is settled by texture_allocate. The stored bit is kept
		// and the one in p_flags ignored, so later flag changes can neither add nor remove it.
		uint32_t cube = r->flags & VisualServer::TEXTURE_FLAG_CUBEMAP;
		r->flags = (p_flags & ~uint32_t(VisualServer::TEXTURE_FLAG_CUBEMAP)) | cube;
	}
	uint32_t _do_texture_get_flags(RID p_texture) {
		RR_GET_V(r, p_texture, KIND_TEXTURE, 0);
		return r->flags;
	}
	Image::Format _do_texture_get_format(RID p_texture) {
		RR_GET_V(r, p_texture, KIND_TEXTURE, Image::FORMAT_GRAYSCALE);
		return r->format;
	}
	uint32_t _do_texture_get_width(RID p_texture) {
		RR_GET_V(r, p_texture, KIND_TEXTURE, 0);
		// The override counts per axis: a 32 by 32 texture with an override of 64 by 0 reports 64
		// by 32.
		return r->override_width ? r->override_width : r->width;
	}
	uint32_t _do_texture_get_height(RID p_texture) {
		RR_GET_V(r, p_texture, KIND_TEXTURE, 0);
		return r->override_height ? r->override_height : r->height;
	}
	bool _do_texture_has_alpha(RID p_texture) {
		RR_GET_V(r, p_texture, KIND_TEXTURE, false);
		// Judged by the format alone; the pixels are not looked at, so an opaque RGBA image still
		// counts as having alpha.
		switch (r->format) {
			case Image::FORMAT_INTENSITY:
			case Image::FORMAT_GRAYSCALE_ALPHA:
			case Image::FORMAT_RGBA:
			case Image::FORMAT_INDEXED_ALPHA:
				return true;
			default:
				return false;
		}
	}
	void _do_texture_set_size_override(RID p_texture, int p_width, int p_height) {
		RR_GET(r, p_texture, KIND_TEXTURE);
		// Only the reported size changes; width and height keep the allocated values, and an
		// override of 0 by 0 brings them back.
		r->override_width = p_width;
		r->override_height = p_height;
	}
	void _do_texture_set_reload_hook(RID p_texture, ObjectID p_owner, const StringName &p_function) {
		RR_GET(r, p_texture, KIND_TEXTURE);
		r->hook_owner = p_owner;
		r->hook_function = p_function;
	}

	// ---- shader ----
	RID _do_shader_create(VisualServer::ShaderMode p_mode) {
		RID rid = _make(KIND_SHADER);
		// _make has just created this entry, so the operator[] finds it and adds nothing.
		_records[rid.get_id()].shader_mode = p_mode;
		return rid;
	}
	void _do_shader_set_mode(RID p_shader, VisualServer::ShaderMode p_mode) {
		RR_GET(r, p_shader, KIND_SHADER);
		r->shader_mode = p_mode;
	}
	VisualServer::ShaderMode _do_shader_get_mode(RID p_shader) {
		RR_GET_V(r, p_shader, KIND_SHADER, VisualServer::SHADER_MATERIAL);
		return r->shader_mode;
	}
	void _do_shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) {
		RR_GET(r, p_shader, KIND_SHADER);
		// The three sources are kept as text and not compiled, so any string is accepted and read
		// back unchanged; the line offsets are not kept.
		r->vertex_code = p_vertex;
		r->fragment_code = p_fragment;
		r->light_code = p_light;
	}
	String _do_shader_get_fragment_code(RID p_shader) {
		RR_GET_V(r, p_shader, KIND_SHADER, String());
		return r->fragment_code;
	}
	String _do_shader_get_vertex_code(RID p_shader) {
		RR_GET_V(r, p_shader, KIND_SHADER, String());
		return r->vertex_code;
	}
	String _do_shader_get_light_code(RID p_shader) {
		RR_GET_V(r, p_shader, KIND_SHADER, String());
		return r->light_code;
	}
	void _do_shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) {
		// Only the kind is checked; the caller's list is left as it was.
		RR_GET(r, p_shader, KIND_SHADER);
	}
	void _do_shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {
		RR_GET(r, p_shader, KIND_SHADER);
		// An invalid RID takes the entry out, so the getter then answers an invalid RID just as
		// for a name that was not set.
		if (p_texture.is_valid())
			r->named[String(p_name)] = Variant(p_texture);
		else
			r->named.erase(String(p_name));
	}
	RID _do_shader_get_default_texture_param(RID p_shader, const StringName &p_name) {
		RR_GET_V(r, p_shader, KIND_SHADER, RID());
		std::map<String, Variant>::const_iterator it = r->named.find(String(p_name));
		return it == r->named.end() ? RID() : RID(it->second);
	}
	Variant _do_shader_get_default_param(RID p_shader, const StringName &p_name) {
		// A RID of the wrong kind prints an error; a real shader gives a nil value for every name
		// without one.
		RR_GET_V(r, p_shader, KIND_SHADER, Variant());
		return Variant();
	}

	// ---- material ----
	RID _do_material_create() {
		return _make(KIND_MATERIAL);
	}
	void _do_material_set_shader(RID p_material, RID p_shader) {
		RR_GET(r, p_material, KIND_MATERIAL);
		r->shader = p_shader;
	}
	RID _do_material_get_shader(RID p_material) {
		RR_GET_V(r, p_material, KIND_MATERIAL, RID());
		return r->shader;
	}
	void _do_material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
		RR_GET(r, p_material, KIND_MATERIAL);
		// A nil value is stored like any other; the getter answers nil for it and for a missing
		// name alike.
		r->named[String(p_param)] = p_value;
	}
	Variant _do_material_get_param(RID p_material, const StringName &p_param) {
		RR_GET_V(r, p_material, KIND_MATERIAL, Variant());
		std::map<String, Variant>::const_iterator it = r->named.find(String(p_param));
		return it == r->named.end() ? Variant() : it->second;
	}
	void _do_material_set_flag(RID p_material, VisualServer::MaterialFlag p_flag, bool p_enabled) {
		RR_GET(r, p_material, KIND_MATERIAL);
		// The flag number itself is the key, below the KEY_ values.
		r->values[p_flag] = p_enabled;
	}
	bool _do_material_get_flag(RID p_material, VisualServer::MaterialFlag p_flag) {
		RR_GET_V(r, p_material, KIND_MATERIAL, false);
		// The default is true for the visible flag and false for the others, so an untouched
		// material is visible.
		return r->value(p_flag, p_flag == VisualServer::MATERIAL_FLAG_VISIBLE);
	}
	void _do_material_set_depth_draw_mode(RID p_material, VisualServer::MaterialDepthDrawMode p_mode) {
		RR_GET(r, p_material, KIND_MATERIAL);
		r->values[KEY_MODE] = int(p_mode);
	}
	VisualServer::MaterialDepthDrawMode _do_material_get_depth_draw_mode(RID p_material) {
		// A RID of the wrong kind answers a different mode than a new material, which reports
		// opaque only, so a test can tell the two apart.
		RR_GET_V(r, p_material, KIND_MATERIAL, VisualServer::MATERIAL_DEPTH_DRAW_ALWAYS);
		return VisualServer::MaterialDepthDrawMode(int(r->value(KEY_MODE, int(VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY))));
	}
	void _do_material_set_blend_mode(RID p_material, VisualServer::MaterialBlendMode p_mode) {
		RR_GET(r, p_material, KIND_MATERIAL);
		r->values[KEY_BLEND] = int(p_mode);
	}
	VisualServer::MaterialBlendMode _do_material_get_blend_mode(RID p_material) {
		// Add is the answer to a bad RID; a material whose mode was not set reports mix.
		RR_GET_V(r, p_material, KIND_MATERIAL, VisualServer::MATERIAL_BLEND_MODE_ADD);
		return VisualServer::MaterialBlendMode(int(r->value(KEY_BLEND, int(VisualServer::MATERIAL_BLEND_MODE_MIX))));
	}
	void _do_material_set_line_width(RID p_material, float p_line_width) {
		RR_GET(r, p_material, KIND_MATERIAL);
		r->values[KEY_WIDTH] = p_line_width;
	}
	float _do_material_get_line_width(RID p_material) {
		RR_GET_V(r, p_material, KIND_MATERIAL, 0);
		// The float literal makes the stored Variant read back as a float; a new material has a
		// width of 1.
		return r->value(KEY_WIDTH, 1.0f);
	}

	// ---- fixed material (15 operations, implemented by the base) ----

	// ---- mesh ----
	RID _do_mesh_create() {
		return _make(KIND_MESH);
	}
	void _do_mesh_add_surface(RID p_mesh, VisualServer::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) {
		RR_GET(r, p_mesh, KIND_MESH);
		// Filled in as a local and appended at the end, so the new surface gets the index that was
		// the surface count before the call.
		Surface s;
		s.primitive = p_primitive;
		s.arrays = p_arrays;
		s.morph_arrays = p_blend_shapes;
		for (int i = 0; i < p_arrays.size(); i++) {
			// Nil slots leave their bit clear, so the format tells which arrays were really given.
			if (p_arrays[i].get_type() != Variant::NIL)
				s.format |= 1u << i;
		}
		if (p_arrays.size() > 0) {
			// Slot 0 has to hold the vertices as Vector3 values; both the length and the bounds
			// come from it.
			DVector<Vector3> vertices = p_arrays[0];
			s.array_len = vertices.size();
			for (int i = 0; i < vertices.size(); i++) {
				// The first vertex starts a box of no size, so the origin is not drawn in.
				// Vertices (1,1,1) and (3,2,1) give the position (1,1,1) and the size (2,1,0).
				if (i == 0)
					s.aabb = AABB(vertices[0], Vector3());
				else
					s.aabb.expand_to(vertices[i]);
			}
		}
		// Slot 8 holds the indices. Without them the length stays 0, which stands for a surface
		// that is not indexed.
		if (p_arrays.size() > 8 && p_arrays[8].get_type() != Variant::NIL)
			s.index_len = DVector<int>(p_arrays[8]).size();
		r->surfaces.push_back(s);
	}
	Array _do_mesh_get_surface_arrays(RID p_mesh, int p_surface) {
		RR_SURFACE_V(s, p_mesh, p_surface, Array());
		return s->arrays;
	}
	Array _do_mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) {
		RR_SURFACE_V(s, p_mesh, p_surface, Array());
		return s->morph_arrays;
	}
	void _do_mesh_add_custom_surface(RID p_mesh, const Variant &p_dat) {
		// Checks the mesh only; no surface is added, so the surface count does not change.
		RR_GET(r, p_mesh, KIND_MESH);
	}
	void _do_mesh_set_morph_target_count(RID p_mesh, int p_amount) {
		RR_GET(r, p_mesh, KIND_MESH);
		r->values[KEY_COUNT] = p_amount;
	}
	int _do_mesh_get_morph_target_count(RID p_mesh) {
		RR_GET_V(r, p_mesh, KIND_MESH, 0);
		return r->value(KEY_COUNT, 0);
	}
	void _do_mesh_set_morph_target_mode(RID p_mesh, VisualServer::MorphTargetMode p_mode) {
		RR_GET(r, p_mesh, KIND_MESH);
		r->values[KEY_MODE] = int(p_mode);
	}
	VisualServer::MorphTargetMode _do_mesh_get_morph_target_mode(RID p_mesh) {
		RR_GET_V(r, p_mesh, KIND_MESH, VisualServer::MorphTargetMode(0));
		return VisualServer::MorphTargetMode(int(r->value(KEY_MODE, 0)));
	}
	void _do_mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) {
		RR_SURFACE(s, p_mesh, p_surface);
		// Only the RID is kept. p_owned is not recorded, and freeing the mesh does not free the
		// material.
		s->material = p_material;
	}
	RID _do_mesh_surface_get_material(RID p_mesh, int p_surface) {
		RR_SURFACE_V(s, p_mesh, p_surface, RID());
		return s->material;
	}
	int _do_mesh_surface_get_array_len(RID p_mesh, int p_surface) {
		// -1 marks a bad mesh or index, while 0 is a valid answer for a surface without vertices.
		RR_SURFACE_V(s, p_mesh, p_surface, -1);
		return s->array_len;
	}
	int _do_mesh_surface_get_array_index_len(RID p_mesh, int p_surface) {
		RR_SURFACE_V(s, p_mesh, p_surface, -1);
		return s->index_len;
	}
	uint32_t _do_mesh_surface_get_format(RID p_mesh, int p_surface) {
		RR_SURFACE_V(s, p_mesh, p_surface, 0);
		return s->format;
	}
	VisualServer::PrimitiveType _do_mesh_surface_get_primitive_type(RID p_mesh, int p_surface) {
		RR_SURFACE_V(s, p_mesh, p_surface, VisualServer::PrimitiveType(0));
		return s->primitive;
	}
	void _do_mesh_remove_surface(RID p_mesh, int p_surface) {
		// Run for its check of the mesh and the index; the lookup below cannot fail after it.
		RR_SURFACE(s, p_mesh, p_surface);
		(void)s;
		Record *r = _get(p_mesh, KIND_MESH);
		// Later surfaces move down by one: after removing surface 0 of three, the former 1 and 2
		// answer as 0 and 1.
		r->surfaces.erase(r->surfaces.begin() + p_surface);
	}
	int _do_mesh_get_surface_count(RID p_mesh) {
		RR_GET_V(r, p_mesh, KIND_MESH, 0);
		return int(r->surfaces.size());
	}
	AABB _do_mesh_get_aabb(RID p_mesh, RID p_skeleton) {
		RR_GET_V(r, p_mesh, KIND_MESH, AABB());
		// A custom box wins over the surfaces and is returned as set. The skeleton plays no part
		// in either case.
		if (r->has_aabb)
			return r->aabb;
		AABB aabb;
		for (size_t i = 0; i < r->surfaces.size(); i++) {
			// The first surface starts the box; merging into a default one would stretch it to the
			// origin. A mesh without surfaces answers a default box.
			if (i == 0)
				aabb = r->surfaces[i].aabb;
			else
				aabb.merge_with(r->surfaces[i].aabb);
		}
		return aabb;
	}
	void _do_mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
		RR_GET(r, p_mesh, KIND_MESH);
		r->aabb = p_aabb;
		// Setting a default box removes the custom one, and mesh_get_aabb goes back to merging the
		// surfaces.
		r->has_aabb = p_aabb != AABB();
	}
	AABB _do_mesh_get_custom_aabb(RID p_mesh) {
		RR_GET_V(r, p_mesh, KIND_MESH, AABB());
		return r->has_aabb ? r->aabb : AABB();
	}

	// ---- multimesh ----
	RID _do_multimesh_create() {
		return _make(KIND_MULTIMESH);
	}
	void _do_multimesh_set_instance_count(RID p_multimesh, int p_count) {
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		// A negative count would turn into a huge size when resizing, so it is refused before
		// either vector changes.
		ERR_FAIL_COND(p_count < 0);
		// Both vectors are kept at the same length, one entry per instance. Growing keeps the
		// earlier entries and shrinking drops the last ones.
		r->transforms.resize(p_count);
		r->colors.resize(p_count);
	}
	int _do_multimesh_get_instance_count(RID p_multimesh) {
		RR_GET_V(r, p_multimesh, KIND_MULTIMESH, 0);
		return int(r->transforms.size());
	}
	void _do_multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		r->base = p_mesh;
	}
	void _do_multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) {
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		// Stored as given and not worked out from the instances or the mesh, so a server test
		// decides the culling bounds itself.
		r->aabb = p_aabb;
	}
	void _do_multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		// The size is cast to int to match the signed index, so a negative index is refused as
		// well.
		ERR_FAIL_INDEX(p_index, int(r->transforms.size()));
		r->transforms[p_index] = p_transform;
	}
	void _do_multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		ERR_FAIL_INDEX(p_index, int(r->colors.size()));
		r->colors[p_index] = p_color;
	}
	RID _do_multimesh_get_mesh(RID p_multimesh) {
		RR_GET_V(r, p_multimesh, KIND_MULTIMESH, RID());
		return r->base;
	}
	AABB _do_multimesh_get_aabb(RID p_multimesh) {
		RR_GET_V(r, p_multimesh, KIND_MULTIMESH, AABB());
		return r->aabb;
	}
	Transform _do_multimesh_instance_get_transform(RID p_multimesh, int p_index) {
		RR_GET_V(r, p_multimesh, KIND_MULTIMESH, Transform());
		ERR_FAIL_INDEX_V(p_index, int(r->transforms.size()), Transform());
		return r->transforms[p_index];
	}
	Color _do_multimesh_instance_get_color(RID p_multimesh, int p_index) {
		RR_GET_V(r, p_multimesh, KIND_MULTIMESH, Color());
		ERR_FAIL_INDEX_V(p_index, int(r->colors.size()), Color());
		return r->colors[p_index];
	}
	void _do_multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		r->values[KEY_COUNT] = p_visible;
	}
	int _do_multimesh_get_visible_instances(RID p_multimesh) {
		RR_GET_V(r, p_multimesh, KIND_MULTIMESH, -1);
		// -1 is the answer until a number is set; the value is not compared with the instance
		// count.
		return r->value(KEY_COUNT, -1);
	}

	// ---- immediate ----
	RID _do_immediate_create() {
		return _make(KIND_IMMEDIATE);
	}
	void _do_immediate_begin(RID p_immediate, VisualServer::PrimitiveType p_primitive, RID p_texture) {
		RR_GET(r, p_immediate, KIND_IMMEDIATE);
		// A second begin before the end is refused. Beginning does not reset the box, so several
		// batches add up until immediate_clear.
		ERR_FAIL_COND(r->building);
		r->building = true;
	}
	void _do_immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
		RR_GET(r, p_immediate, KIND_IMMEDIATE);
		ERR_FAIL_COND(!r->building);
		// The count is tested before it goes up, so the first vertex since the last clear starts
		// the box and the later ones widen it. The vertices themselves are not kept.
		if (r->vertex_count++ == 0)
			r->aabb = AABB(p_vertex, Vector3());
		else
			r->aabb.expand_to(p_vertex);
	}
	void _do_immediate_normal(RID p_immediate, const Vector3 &p_normal) {
		// The attributes of a vertex are accepted at any time and dropped; unlike immediate_vertex
		// they do not ask for an open begin.
		RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	void _do_immediate_tangent(RID p_immediate, const Plane &p_tangent) {
		RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	void _do_immediate_color(RID p_immediate, const Color &p_color) {
		RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	void _do_immediate_uv(RID p_immediate, const Vector2 &p_uv) {
		RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	void _do_immediate_uv2(RID p_immediate, const Vector2 &p_uv2) {
		RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	void _do_immediate_end(RID p_immediate) {
		RR_GET(r, p_immediate, KIND_IMMEDIATE);
		ERR_FAIL_COND(!r->building);
		r->building = false;
	}
	void _do_immediate_clear(RID p_immediate) {
		RR_GET(r, p_immediate, KIND_IMMEDIATE);
		// Clearing between begin and end is refused and leaves the vertices counted so far.
		ERR_FAIL_COND(r->building);
		// The count has to go back to 0 with the box, or the next vertex would widen a default box
		// at the origin.
		r->vertex_count = 0;
		r->aabb = AABB();
	}
	AABB _do_immediate_get_aabb(RID p_immediate) {
		RR_GET_V(r, p_immediate, KIND_IMMEDIATE, AABB());
		return r->aabb;
	}
	void _do_immediate_set_material(RID p_immediate, RID p_material) {
		RR_GET(r, p_immediate, KIND_IMMEDIATE);
		r->material = p_material;
	}
	RID _do_immediate_get_material(RID p_immediate) {
		RR_GET_V(r, p_immediate, KIND_IMMEDIATE, RID());
		return r->material;
	}

	// ---- particles ----
	RID _do_particles_create() {
		return _make(KIND_PARTICLES);
	}
	void _do_particles_set_amount(RID p_particles, int p_amount) {
		RR_GET(r, p_particles, KIND_PARTICLES);
		r->values[KEY_COUNT] = p_amount;
	}
	int _do_particles_get_amount(RID p_particles) {
		RR_GET_V(r, p_particles, KIND_PARTICLES, 0);
		return r->value(KEY_COUNT, 0);
	}
	void _do_particles_set_emitting(RID p_particles, bool p_emitting) {
		RR_GET(r, p_particles, KIND_PARTICLES);
		// Only a switch to read back; nothing is simulated, so the particles do not change over
		// time.
		r->values[KEY_ENABLED] = p_emitting;
	}
	bool _do_particles_is_emitting(RID p_particles) {
		RR_GET_V(r, p_particles, KIND_PARTICLES, false);
		return r->value(KEY_ENABLED, false);
	}
	void _do_particles_set_visibility_aabb(RID p_particles, const AABB &p_visibility) {
		RR_GET(r, p_particles, KIND_PARTICLES);
		// Also what particles_get_aabb answers, so this one call sets the bounds the server gets
		// for the particle system.
		r->aabb = p_visibility;
	}
	AABB _do_particles_get_visibility_aabb(RID p_particles) {
		RR_GET_V(r, p_particles, KIND_PARTICLES, AABB());
		return r->aabb;
	}
	void _do_particles_set_emission_half_extents(RID p_particles, const Vector3 &p_half_extents) {
		// From here on, most particle settings only have their RID checked. Their getters answer a
		// zero or empty value whatever was set, so a test cannot read them back.
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	Vector3 _do_particles_get_emission_half_extents(RID p_particles) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, Vector3());
		return Vector3();
	}
	void _do_particles_set_emission_base_velocity(RID p_particles, const Vector3 &p_base_velocity) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	Vector3 _do_particles_get_emission_base_velocity(RID p_particles) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, Vector3());
		return Vector3();
	}
	void _do_particles_set_emission_points(RID p_particles, const DVector<Vector3> &p_points) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	DVector<Vector3> _do_particles_get_emission_points(RID p_particles) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, DVector<Vector3>());
		return DVector<Vector3>();
	}
	void _do_particles_set_gravity_normal(RID p_particles, const Vector3 &p_normal) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	Vector3 _do_particles_get_gravity_normal(RID p_particles) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, Vector3());
		return Vector3();
	}
	void _do_particles_set_variable(RID p_particles, VisualServer::ParticleVariable p_variable, float p_value) {
		// The variable number is not range checked, as nothing is indexed with it.
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	float _do_particles_get_variable(RID p_particles, VisualServer::ParticleVariable p_variable) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, 0);
		return 0;
	}
	void _do_particles_set_randomness(RID p_particles, VisualServer::ParticleVariable p_variable, float p_randomness) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	float _do_particles_get_randomness(RID p_particles, VisualServer::ParticleVariable p_variable) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, 0);
		return 0;
	}
	void _do_particles_set_color_phase_pos(RID p_particles, int p_phase, float p_pos) {
		// Phases and attractors are not counted either, so any index is accepted.
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	float _do_particles_get_color_phase_pos(RID p_particles, int p_phase) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, 0);
		return 0;
	}
	void _do_particles_set_color_phases(RID p_particles, int p_phases) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	int _do_particles_get_color_phases(RID p_particles) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, 0);
		return 0;
	}
	void _do_particles_set_color_phase_color(RID p_particles, int p_phase, const Color &p_color) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	Color _do_particles_get_color_phase_color(RID p_particles, int p_phase) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, Color());
		return Color();
	}
	void _do_particles_set_attractors(RID p_particles, int p_attractors) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	int _do_particles_get_attractors(RID p_particles) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, 0);
		return 0;
	}
	void _do_particles_set_attractor_pos(RID p_particles, int p_attractor, const Vector3 &p_pos) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	Vector3 _do_particles_get_attractor_pos(RID p_particles, int p_attractor) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, Vector3());
		return Vector3();
	}
	void _do_particles_set_attractor_strength(RID p_particles, int p_attractor, float p_force) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	float _do_particles_get_attractor_strength(RID p_particles, int p_attractor) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, 0);
		return 0;
	}
	void _do_particles_set_material(RID p_particles, RID p_material, bool p_owned) {
		RR_GET(r, p_particles, KIND_PARTICLES);
		// Unlike the emission settings the material is kept, and particles_get_material reads it
		// back.
		r->material = p_material;
	}
	RID _do_particles_get_material(RID p_particles) {
		RR_GET_V(r, p_particles, KIND_PARTICLES, RID());
		return r->material;
	}
	AABB _do_particles_get_aabb(RID p_particles) {
		RR_GET_V(r, p_particles, KIND_PARTICLES, AABB());
		return r->aabb;
	}
	void _do_particles_set_height_from_velocity(RID p_particles, bool p_enable) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	bool _do_particles_has_height_from_velocity(RID p_particles) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, false);
		return false;
	}
	void _do_particles_set_use_local_coordinates(RID p_particles, bool p_enable) {
		RR_CHECK(p_particles, KIND_PARTICLES);
	}
	bool _do_particles_is_using_local_coordinates(RID p_particles) {
		RR_CHECK_V(p_particles, KIND_PARTICLES, false);
		return false;
	}

	// ---- skeleton ----
	RID _do_skeleton_create() {
		return _make(KIND_SKELETON);
	}
	void _do_skeleton_resize(RID p_skeleton, int p_bones) {
		RR_GET(r, p_skeleton, KIND_SKELETON);
		ERR_FAIL_COND(p_bones < 0);
		// Bones that stay keep their transforms, new ones get the default transform and those
		// beyond the new count are lost.
		r->transforms.resize(p_bones);
	}
	int _do_skeleton_get_bone_count(RID p_skeleton) {
		RR_GET_V(r, p_skeleton, KIND_SKELETON, 0);
		return int(r->transforms.size());
	}
	void _do_skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
		RR_GET(r, p_skeleton, KIND_SKELETON);
		ERR_FAIL_INDEX(p_bone, int(r->transforms.size()));
		r->transforms[p_bone] = p_transform;
	}
	Transform _do_skeleton_bone_get_transform(RID p_skeleton, int p_bone) {
		RR_GET_V(r, p_skeleton, KIND_SKELETON, Transform());
		ERR_FAIL_INDEX_V(p_bone, int(r->transforms.size()), Transform());
		return r->transforms[p_bone];
	}

	// ---- light ----
	RID _do_light_create(VisualServer::LightType p_type) {
		RID rid = _make(KIND_LIGHT);
		_records[rid.get_id()].light_type = p_type;
		return rid;
	}
	VisualServer::LightType _do_light_get_type(RID p_light) {
		RR_GET_V(r, p_light, KIND_LIGHT, VisualServer::LightType(0));
		return r->light_type;
	}
	void _do_light_set_color(RID p_light, VisualServer::LightColor p_type, const Color &p_color) {
		RR_GET(r, p_light, KIND_LIGHT);
		// Slot 1, for example, is stored under 3001, apart from the parameters of the light that
		// start at 2000.
		r->values[KEY_COLOR + p_type] = p_color;
	}
	Color _do_light_get_color(RID p_light, VisualServer::LightColor p_type) {
		RR_GET_V(r, p_light, KIND_LIGHT, Color());
		return r->value(KEY_COLOR + p_type, Color());
	}
	void _do_light_set_shadow(RID p_light, bool p_enabled) {
		RR_GET(r, p_light, KIND_LIGHT);
		// light_instance_get_shadow_type reads this switch through the instance's base, so it
		// takes effect on existing instances at once.
		r->values[KEY_ENABLED] = p_enabled;
	}
	bool _do_light_has_shadow(RID p_light) {
		RR_GET_V(r, p_light, KIND_LIGHT, false);
		return r->value(KEY_ENABLED, false);
	}
	void _do_light_set_volumetric(RID p_light, bool p_enabled) {
		RR_CHECK(p_light, KIND_LIGHT);
	}
	bool _do_light_is_volumetric(RID p_light) {
		RR_CHECK_V(p_light, KIND_LIGHT, false);
		return false;
	}
	void _do_light_set_projector(RID p_light, RID p_texture) {
		RR_GET(r, p_light, KIND_LIGHT);
		// A light has no material, so its projector texture uses that field.
		r->material = p_texture;
	}
	RID _do_light_get_projector(RID p_light) {
		RR_GET_V(r, p_light, KIND_LIGHT, RID());
		return r->material;
	}
	void _do_light_set_var(RID p_light, VisualServer::LightParam p_var, float p_value) {
		RR_GET(r, p_light, KIND_LIGHT);
		// light_get_aabb reads the radius from here, so setting it changes the bounds of the
		// light.
		r->values[KEY_VAR + p_var] = p_value;
	}
	float _do_light_get_var(RID p_light, VisualServer::LightParam p_var) {
		RR_GET_V(r, p_light, KIND_LIGHT, 0);
		return r->value(KEY_VAR + p_var, 0.0f);
	}
	void _do_light_set_operator(RID p_light, VisualServer::LightOp p_op) {
		RR_CHECK(p_light, KIND_LIGHT);
	}
	VisualServer::LightOp _do_light_get_operator(RID p_light) {
		RR_CHECK_V(p_light, KIND_LIGHT, VisualServer::LightOp(0));
		return VisualServer::LightOp(0);
	}
	void _do_light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) {
		RR_CHECK(p_light, KIND_LIGHT);
	}
	VisualServer::LightOmniShadowMode _do_light_omni_get_shadow_mode(RID p_light) {
		RR_CHECK_V(p_light, KIND_LIGHT, VisualServer::LightOmniShadowMode(0));
		return VisualServer::LightOmniShadowMode(0);
	}
	void _do_light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) {
		RR_CHECK(p_light, KIND_LIGHT);
	}
	VisualServer::LightDirectionalShadowMode _do_light_directional_get_shadow_mode(RID p_light) {
		RR_CHECK_V(p_light, KIND_LIGHT, VisualServer::LightDirectionalShadowMode(0));
		return VisualServer::LightDirectionalShadowMode(0);
	}
	void _do_light_directional_set_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param, float p_value) {
		RR_CHECK(p_light, KIND_LIGHT);
	}
	float _do_light_directional_get_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param) {
		RR_CHECK_V(p_light, KIND_LIGHT, 0);
		return 0;
	}
	AABB _do_light_get_aabb(RID p_light) {
		RR_GET_V(r, p_light, KIND_LIGHT, AABB());
		// A directional light has no place and no reach, so it answers a default box instead of
		// one around the origin.
		if (r->light_type == VisualServer::LIGHT_DIRECTIONAL)
			return AABB();
		// The default here is 1, while light_get_var answers 0 for a radius that was not set.
		real_t radius = r->value(KEY_VAR + VisualServer::LIGHT_PARAM_RADIUS, real_t(1.0));
		// A box is a position and a size, hence the doubling: a radius of 3 gives the position -3
		// and the size 6 on each axis, centred on the light.
		return AABB(Vector3(-radius, -radius, -radius), Vector3(radius, radius, radius) * 2);
	}

	// ---- light instances, shadows, particle instances ----
	RID _do_light_instance_create(RID p_light) {
		// A RID that is not a light gives an invalid RID back and creates no record.
		RR_GET_V(r, p_light, KIND_LIGHT, RID());
		RID rid = _make(KIND_LIGHT_INSTANCE);
		_records[rid.get_id()].base = p_light;
		return rid;
	}
	void _do_light_instance_set_transform(RID p_light_instance, const Transform &p_transform) {
		RR_GET(r, p_light_instance, KIND_LIGHT_INSTANCE);
		r->transform = p_transform;
	}
	ShadowType _do_light_instance_get_shadow_type(RID p_light_instance, bool p_far) {
		RR_GET_V(r, p_light_instance, KIND_LIGHT_INSTANCE, SHADOW_NONE);
		// The light is looked up on each call, so an instance whose light was freed answers no
		// shadow, like one whose shadow is switched off.
		const Record *light = _get(r->base, KIND_LIGHT);
		if (!light || !light->value(KEY_ENABLED, false))
			return SHADOW_NONE;
		// The kind of shadow follows from the type of the light alone; p_far makes no difference.
		switch (light->light_type) {
			case VisualServer::LIGHT_DIRECTIONAL: return SHADOW_ORTHOGONAL;
			case VisualServer::LIGHT_OMNI: return SHADOW_DUAL_PARABOLOID;
			default: return SHADOW_SIMPLE;
		}
	}
	int _do_light_instance_get_shadow_passes(RID p_light_instance) {
		RR_GET_V(r, p_light_instance, KIND_LIGHT_INSTANCE, 0);
		return shadow_passes;
	}
	void _do_light_instance_set_shadow_transform(RID p_light_instance, int p_index, const CameraMatrix &p_camera, const Transform &p_transform, float p_split_near, float p_split_far) {
		RR_GET(r, p_light_instance, KIND_LIGHT_INSTANCE);
		// The matrices are not kept; only the index is checked against the number of passes.
		ERR_FAIL_INDEX(p_index, shadow_passes);
	}
	int _do_light_instance_get_shadow_size(RID p_light_instance, int p_index) {
		RR_GET_V(r, p_light_instance, KIND_LIGHT_INSTANCE, 0);
		// The same size for every instance and index.
		return 1024;
	}
	bool _do_light_instance_get_pssm_shadow_overlap(RID p_light_instance) {
		RR_GET_V(r, p_light_instance, KIND_LIGHT_INSTANCE, false);
		return false;
	}
	void _do_shadow_clear_near() {
		// The order for one camera is set_camera, shadow_clear_near, shadow_allocate_near for each
		// light instance, the shadow passes, then begin_scene. Once the scene is open, this call
		// is reported.
		_need_frame("shadow_clear_near");
		_need_outside_3d("shadow_clear_near");
		if (!_camera_set)
			_violation("shadow_clear_near", "before set_camera");
		_shadow_cleared = true;
		// All earlier reservations end here, so a light instance of the previous camera has to ask
		// again before its shadow pass.
		_near_shadows.clear();
	}
	bool _do_shadow_allocate_near(RID p_light) {
		_need_frame("shadow_allocate_near");
		_need_outside_3d("shadow_allocate_near");
		// Despite the parameter's name this takes a light instance, not the light it was made
		// from.
		_need_kind("shadow_allocate_near", p_light, KIND_LIGHT_INSTANCE);
		if (!_shadow_cleared)
			_violation("shadow_allocate_near", "without shadow_clear_near for this camera");
		// Refused when the instance already holds a buffer or all are taken. That is a normal
		// answer and no protocol break; the server is expected to go without a near shadow then.
		if (_near_shadows.count(p_light.get_id()) || int(_near_shadows.size()) >= near_shadow_buffers)
			return false;
		_near_shadows.insert(p_light.get_id());
		return true;
	}
	RID _do_particles_instance_create(RID p_particles) {
		RR_GET_V(r, p_particles, KIND_PARTICLES, RID());
		RID rid = _make(KIND_PARTICLES_INSTANCE);
		// The particle system is kept as the base, so the instance can carry a transform of its
		// own.
		_records[rid.get_id()].base = p_particles;
		return rid;
	}
	void _do_particles_instance_set_transform(RID p_particles_instance, const Transform &p_transform) {
		RR_GET(r, p_particles_instance, KIND_PARTICLES_INSTANCE);
		r->transform = p_transform;
	}

	// ---- viewport data and render targets ----
	RID _do_viewport_data_create() {
		return _make(KIND_VIEWPORT_DATA);
	}
	RID _do_render_target_create() {
		// The target gets its texture at once, so render_target_get_texture has a valid RID to
		// give even before a size is set.
		RID rid = _make(KIND_RENDER_TARGET);
		RID texture = _make(KIND_TEXTURE);
		_records[texture.get_id()].flags = VisualServer::TEXTURE_FLAG_FILTER;
		_records[rid.get_id()].base = texture;
		return rid;
	}
	void _do_render_target_set_size(RID p_render_target, int p_width, int p_height) {
		RR_GET(r, p_render_target, KIND_RENDER_TARGET);
		r->width = p_width;
		r->height = p_height;
		// The texture follows the target's size, so texture_get_width on it answers the width of
		// the target unless an override is set.
		Record *texture = _get(r->base, KIND_TEXTURE);
		texture->width = p_width;
		texture->height = p_height;
		texture->active = true;
	}
	RID _do_render_target_get_texture(RID p_render_target) {
		RR_GET_V(r, p_render_target, KIND_RENDER_TARGET, RID());
		return r->base;
	}
	bool _do_render_target_renedered_in_frame(RID p_render_target) {
		// The answer covers the current frame only, so asking outside one is reported.
		_need_frame("render_target_renedered_in_frame");
		_need_outside_3d("render_target_renedered_in_frame");
		RR_GET_V(r, p_render_target, KIND_RENDER_TARGET, false);
		// True once something was cleared or drawn while this target was current. Merely selecting
		// it with set_render_target does not count.
		return _rendered_targets.count(p_render_target.get_id()) > 0;
	}

	// ---- frame, scene and canvas ----
	void _do_begin_frame() {
		// A frame begun inside another is noted, and the state is then set up as for a new frame.
		if (_in_frame)
			_violation("begin_frame", "inside a frame");
		_in_frame = true;
		// The drawing area outlives the frame: a server sets it again only
		// when the rectangle changes.
		_camera_set = false;
		_shadow_cleared = false;
		_close_canvas();
		_rendered_targets.clear();
		// Each frame starts out drawing to the window until set_render_target picks something
		// else.
		_current_target = 0;
	}
	void _do_set_viewport(const VisualServer::ViewportRect &p_viewport) {
		_need_frame("set_viewport");
		// An open scene is not reported here, in contrast to set_render_target, which accepts
		// neither a scene nor a shadow pass.
		if (_shadow_open)
			_violation("set_viewport", "inside a shadow pass");
		_viewport_set = true;
		_close_canvas();
	}
	void _do_set_render_target(RID p_render_target, bool p_transparent_bg, bool p_vflip) {
		_need_frame("set_render_target");
		_need_outside_3d("set_render_target");
		// An invalid RID is a proper argument and switches back to the window, so the kind is only
		// checked for a valid one.
		if (p_render_target.is_valid())
			_need_kind("set_render_target", p_render_target, KIND_RENDER_TARGET);
		_current_target = p_render_target.get_id();
		_close_canvas();
	}
	void _do_clear_viewport(const Color &p_color) {
		_need_viewport("clear_viewport");
		_need_outside_3d("clear_viewport");
		// A cleared target counts as rendered even when nothing is drawn on it afterwards.
		_drawn();
	}
	void _do_capture_viewport(Image *r_capture) {
		// Only the order is checked; the image is not written.
		_need_viewport("capture_viewport");
		_need_outside_3d("capture_viewport");
	}
	void _do_begin_scene(RID p_viewport_data, RID p_env, VisualServer::ScenarioDebugMode p_debug) {
		_need_viewport("begin_scene");
		_need_outside_3d("begin_scene");
		if (!_camera_set)
			_violation("begin_scene", "before set_camera");
		_need_kind("begin_scene", p_viewport_data, KIND_VIEWPORT_DATA);
		// The environment is optional, the viewport data is not.
		if (p_env.is_valid())
			_need_kind("begin_scene", p_env, KIND_ENVIRONMENT);
		_scene_open = true;
		// A viewport that shows a scene and then canvases needs a canvas_begin after end_scene.
		_close_canvas();
		// The scene counts as drawing even if no instance is added to it.
		_drawn();
	}
	void _do_begin_shadow_map(RID p_light_instance, int p_shadow_pass) {
		_need_frame("begin_shadow_map");
		_need_outside_3d("begin_shadow_map");
		// The buffer is only looked for when the RID is a light instance, so a wrong RID gives one
		// line and not two.
		if (_need_kind("begin_shadow_map", p_light_instance, KIND_LIGHT_INSTANCE) && !_near_shadows.count(p_light_instance.get_id()))
			_violation("begin_shadow_map", "for a light instance without a reserved near shadow buffer");
		if (p_shadow_pass < 0 || p_shadow_pass >= shadow_passes)
			_violation("begin_shadow_map", "pass index out of range");
		_shadow_open = true;
		// Opening a shadow pass closes the canvas too, and end_shadow_map does not open it again.
		_close_canvas();
	}
	void _do_set_camera(const Transform &p_world, const CameraMatrix &p_projection) {
		_need_viewport("set_camera");
		_need_outside_3d("set_camera");
		_camera_set = true;
		// A new camera makes the earlier shadow_clear_near void. Without this, a second viewport
		// could reserve buffers on top of those of the first without being reported.
		_shadow_cleared = false;
		_close_canvas();
	}
	void _do_add_light(RID p_light_instance) {
		// Lights belong to a scene only; inside a shadow pass, where meshes are accepted, this is
		// reported.
		if (!_scene_open)
			_violation("add_light", "outside begin_scene..end_scene");
		_need_kind("add_light", p_light_instance, KIND_LIGHT_INSTANCE);
	}
	void _do_add_mesh(const RID &p_mesh, const InstanceData *p_data) {
		_need_instance("add_mesh", p_mesh, KIND_MESH, p_data);
	}
	void _do_add_multimesh(const RID &p_multimesh, const InstanceData *p_data) {
		_need_instance("add_multimesh", p_multimesh, KIND_MULTIMESH, p_data);
	}
	void _do_add_immediate(const RID &p_immediate, const InstanceData *p_data) {
		_need_instance("add_immediate", p_immediate, KIND_IMMEDIATE, p_data);
	}
	void _do_add_particles(const RID &p_particle_instance, const InstanceData *p_data) {
		// Takes the instance made by particles_instance_create; the RID of the particle system
		// itself is reported as the wrong kind.
		_need_instance("add_particles", p_particle_instance, KIND_PARTICLES_INSTANCE, p_data);
	}
	void _do_end_scene() {
		if (!_scene_open)
			_violation("end_scene", "without begin_scene");
		_scene_open = false;
		// The camera is used up with its scene, so a second begin_scene needs a new set_camera.
		_camera_set = false;
	}
	void _do_end_shadow_map() {
		if (!_shadow_open)
			_violation("end_shadow_map", "without begin_shadow_map");
		// The camera stays set, so several shadow passes and then the scene can follow one
		// set_camera.
		_shadow_open = false;
	}
	void _do_end_frame() {
		if (!_in_frame)
			_violation("end_frame", "without begin_frame");
		if (_scene_open)
			_violation("end_frame", "inside begin_scene..end_scene");
		if (_shadow_open)
			_violation("end_frame", "inside begin_shadow_map..end_shadow_map");
		// The state is closed even after a break, so something left open is reported for this
		// frame and does not spoil the next one.
		_in_frame = false;
		_scene_open = false;
		_shadow_open = false;
		_close_canvas();
	}
	void _do_begin_canvas_bg() {
		_need_viewport("begin_canvas_bg");
		_need_outside_3d("begin_canvas_bg");
	}
	void _do_canvas_begin() {
		_need_viewport("canvas_begin");
		_need_outside_3d("canvas_begin");
		_canvas_open = true;
		// Starting a canvas drops a rectangle left over from an earlier one, so drawing needs a
		// canvas_begin_rect again.
		_rect_open = false;
	}
	void _do_canvas_disable_blending() {
		_need_canvas("canvas_disable_blending");
	}
	void _do_canvas_set_opacity(float p_opacity) {
		_need_canvas("canvas_set_opacity");
	}
	void _do_canvas_set_blend_mode(VisualServer::MaterialBlendMode p_mode) {
		_need_canvas("canvas_set_blend_mode");
	}
	void _do_canvas_begin_rect(const Matrix32 &p_transform) {
		_need_canvas("canvas_begin_rect");
		// Beginning again without an end is accepted; there is one flag and no nesting depth, so a
		// single canvas_end_rect closes it.
		_rect_open = true;
	}
	void _do_canvas_set_clip(bool p_clip, const Rect2 &p_rect) {
		_need_rect("canvas_set_clip");
	}
	void _do_canvas_end_rect() {
		_need_canvas("canvas_end_rect");
		// The second test only runs with a canvas open; otherwise _need_canvas has said enough.
		if (_canvas_open && !_rect_open)
			_violation("canvas_end_rect", "without canvas_begin_rect");
		_rect_open = false;
	}
	void _do_canvas_draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width) {
		_need_rect("canvas_draw_line");
		// The immediate draw calls all follow this pattern: an open rectangle is needed, and the
		// current target then counts as rendered.
		_drawn();
	}
	void _do_canvas_draw_rect(const Rect2 &p_rect, int p_flags, const Rect2 &p_source, RID p_texture, const Color &p_modulate) {
		_need_rect("canvas_draw_rect");
		_drawn();
	}
	void _do_canvas_draw_style_box(const Rect2 &p_rect, RID p_texture, const float *p_margin, bool p_draw_center, const Color &p_modulate) {
		_need_rect("canvas_draw_style_box");
		_drawn();
	}
	void _do_canvas_draw_primitive(const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width) {
		_need_rect("canvas_draw_primitive");
		_drawn();
	}
	void _do_canvas_draw_polygon(int p_vertex_count, const int *p_indices, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, const RID &p_texture, bool p_singlecolor) {
		_need_rect("canvas_draw_polygon");
		_drawn();
	}
	void _do_canvas_set_transform(const Matrix32 &p_transform) {
		_need_rect("canvas_set_transform");
	}
	void _do_canvas_render_items(CanvasItem *p_item_list, int p_z, const Color &p_modulate, CanvasLight *p_light) {
		// Needs canvas_begin but no rectangle, as the items bring their own final transforms.
		_need_canvas("canvas_render_items");
		// A server is expected to leave out layers without items instead of handing over a null
		// list.
		if (!p_item_list)
			_violation("canvas_render_items", "with an empty item list");
		// Both ends are accepted: -4096 and 4096 pass, 4097 is reported.
		if (p_z < -4096 || p_z > 4096)
			_violation("canvas_render_items", "z level out of -4096..4096");
		_drawn();
	}

	// ---- 2D occluders and shadow buffers ----
	RID _do_canvas_light_occluder_create() {
		return _make(KIND_OCCLUDER);
	}
	void _do_canvas_light_occluder_set_polylines(RID p_occluder, const DVector<Vector2> &p_lines) {
		RR_GET(r, p_occluder, KIND_OCCLUDER);
		// Only the number of points is kept, not the points.
		r->values[KEY_COUNT] = p_lines.size();
	}
	RID _do_canvas_light_shadow_buffer_create(int p_width) {
		RID rid = _make(KIND_SHADOW_BUFFER);
		_records[rid.get_id()].width = p_width;
		return rid;
	}
	void _do_canvas_light_shadow_buffer_update(RID p_buffer, const Matrix32 &p_light_xform, int p_light_mask, float p_near, float p_far, CanvasLightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {
		// A viewport has to be set but no canvas begun, so shadow buffers can be updated before
		// the canvas layers are drawn.
		_need_viewport("canvas_light_shadow_buffer_update");
		_need_outside_3d("canvas_light_shadow_buffer_update");
		_need_kind("canvas_light_shadow_buffer_update", p_buffer, KIND_SHADOW_BUFFER);
		// The matrix is only tested for null and not written, so the caller finds in it what it
		// held before.
		if (!p_xform_cache)
			_violation("canvas_light_shadow_buffer_update", "without a projection to write");
	}

	// ---- environment ----
	RID _do_environment_create() {
		return _make(KIND_ENVIRONMENT);
	}
	void _do_environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) {
		RR_GET(r, p_env, KIND_ENVIRONMENT);
		r->values[KEY_MODE] = int(p_bg);
	}
	VisualServer::EnvironmentBG _do_environment_get_background(RID p_env) {
		RR_GET_V(r, p_env, KIND_ENVIRONMENT, VisualServer::EnvironmentBG(0));
		return VisualServer::EnvironmentBG(int(r->value(KEY_MODE, 0)));
	}
	void _do_environment_set_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param, const Variant &p_value) {
		RR_GET(r, p_env, KIND_ENVIRONMENT);
		// Background parameter 1 is stored under 2001, effect 1 under 4001 and effect parameter 1
		// under 5001, so equal numbers do not meet.
		r->values[KEY_VAR + p_param] = p_value;
	}
	Variant _do_environment_get_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param) {
		RR_GET_V(r, p_env, KIND_ENVIRONMENT, Variant());
		// A Variant default means no conversion: the value comes back with the type it was set
		// with, or nil if it was not set.
		return r->value(KEY_VAR + p_param, Variant());
	}
	void _do_environment_set_enable_fx(RID p_env, VisualServer::EnvironmentFx p_effect, bool p_enabled) {
		RR_GET(r, p_env, KIND_ENVIRONMENT);
		r->values[KEY_FX + p_effect] = p_enabled;
	}
	bool _do_environment_is_fx_enabled(RID p_env, VisualServer::EnvironmentFx p_effect) {
		RR_GET_V(r, p_env, KIND_ENVIRONMENT, false);
		// Effects are off until they are switched on.
		return r->value(KEY_FX + p_effect, false);
	}
	void _do_environment_fx_set_param(RID p_env, VisualServer::EnvironmentFxParam p_param, const Variant &p_value) {
		RR_GET(r, p_env, KIND_ENVIRONMENT);
		r->values[KEY_FX_PARAM + p_param] = p_value;
	}
	Variant _do_environment_fx_get_param(RID p_env, VisualServer::EnvironmentFxParam p_param) {
		RR_GET_V(r, p_env, KIND_ENVIRONMENT, Variant());
		return r->value(KEY_FX_PARAM + p_param, Variant());
	}

	// ---- sampled lights ----
	RID _do_sampled_light_dp_create(int p_width, int p_height) {
		RID rid = _make(KIND_SAMPLED_LIGHT);
		_records[rid.get_id()].width = p_width;
		_records[rid.get_id()].height = p_height;
		return rid;
	}
	void _do_sampled_light_dp_update(RID p_sampled_light, const Color *p_data, float p_multiplier) {
		RR_GET(r, p_sampled_light, KIND_SAMPLED_LIGHT);
		// The colours are not copied; the multiplier is all that remains of an update.
		r->values[KEY_VAR] = p_multiplier;
	}

	// ---- kind tests ----
	bool _do_is_texture(const RID &p_rid) {
		// The kind tests answer false for unknown and freed RIDs without printing an error, since
		// asking is not a mistake. The texture of a render target passes this one, the target
		// itself does not.
		return _get(p_rid, KIND_TEXTURE) != nullptr;
	}
	bool _do_is_material(const RID &p_rid) {
		return _get(p_rid, KIND_MATERIAL) != nullptr;
	}
	bool _do_is_mesh(const RID &p_rid) {
		return _get(p_rid, KIND_MESH) != nullptr;
	}
	bool _do_is_multimesh(const RID &p_rid) {
		return _get(p_rid, KIND_MULTIMESH) != nullptr;
	}
	bool _do_is_immediate(const RID &p_rid) {
		return _get(p_rid, KIND_IMMEDIATE) != nullptr;
	}
	bool _do_is_particles(const RID &p_rid) {
		return _get(p_rid, KIND_PARTICLES) != nullptr;
	}
	bool _do_is_light(const RID &p_rid) {
		return _get(p_rid, KIND_LIGHT) != nullptr;
	}
	bool _do_is_light_instance(const RID &p_rid) {
		// Lights and their instances are kept apart: a RID passes one of the two tests at most.
		return _get(p_rid, KIND_LIGHT_INSTANCE) != nullptr;
	}
	bool _do_is_particles_instance(const RID &p_rid) {
		return _get(p_rid, KIND_PARTICLES_INSTANCE) != nullptr;
	}
	bool _do_is_skeleton(const RID &p_rid) {
		return _get(p_rid, KIND_SKELETON) != nullptr;
	}
	bool _do_is_environment(const RID &p_rid) {
		return _get(p_rid, KIND_ENVIRONMENT) != nullptr;
	}
	bool _do_is_shader(const RID &p_rid) {
		return _get(p_rid, KIND_SHADER) != nullptr;
	}
	bool _do_is_canvas_light_occluder(const RID &p_rid) {
		return _get(p_rid, KIND_OCCLUDER) != nullptr;
	}

	// ---- release, life cycle and queries ----
	void _do_free(const RID &p_rid) {
		std::map<uint32_t, Record>::iterator it = _records.find(p_rid.get_id());
		// Freeing an unknown RID, or the same one twice, prints an error and changes nothing.
		ERR_FAIL_COND(it == _records.end());
		// The fixed-material operations live in the base, so it gets a call of its own for a
		// material before the record goes.
		if (it->second.kind == KIND_MATERIAL)
			_free_fixed_material(p_rid);
		// The texture made with the target goes with it, so its RID finds nothing from then on.
		// Erasing it leaves the iterator to the target valid, as map erasure touches one node
		// only.
		if (it->second.kind == KIND_RENDER_TARGET)
			_records.erase(it->second.base.get_id());
		// Records that name this RID are not changed; they find nothing when they look it up.
		_records.erase(p_rid.get_id());
	}
	void _do_init() {
		if (_inited)
			_violation("init", "called twice");
		_inited = true;
	}
	void _do_finish() {
		if (!_inited || _finished)
			_violation("finish", "without init");
		// The open frame is reported but not closed, and the driver still counts as finished.
		if (_in_frame)
			_violation("finish", "inside a frame");
		_finished = true;
	}
	bool _do_needs_to_draw_next_frame() {
		// Meant to be asked between frames, to decide whether another one is needed.
		if (_in_frame)
			_violation("needs_to_draw_next_frame", "inside a frame");
		return draw_next_frame;
	}
	bool _do_has_feature(VisualServer::Features p_feature) {
		// The masked bit turns into true for any value but 0; with features at 8 only the feature
		// numbered 3 is reported.
		return features & (1u << p_feature);
	}

public:
	RecordingRasterizer() = default;
	// Out of line (tests/servers/visual/recording_rasterizer.cpp): it
	// anchors the class's table of virtual functions and its overrides in
	// that one file instead of every test that makes a driver.
	~RecordingRasterizer() override;

	// Every operation of servers/visual/rasterizer_ops.h but the base's
	// fixed-material ones, defined in recording_rasterizer.cpp: log the call
	// with its trace, then do what the _do_ function of the same name does.
#define RASTERIZER_OP(m_kind, m_ret, m_name, m_params, m_args, m_trace) m_ret m_name m_params override;
#include "servers/visual/rasterizer_ops.h"

#undef RR_GET
#undef RR_GET_V
#undef RR_CHECK
#undef RR_CHECK_V
#undef RR_SURFACE
#undef RR_SURFACE_V
};

#endif // VARLO_TESTS_SERVERS_VISUAL_RECORDING_RASTERIZER_H
