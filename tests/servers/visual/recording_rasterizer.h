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
#include <map>
#include <set>
#include <string>
#include <vector>

/// Test double of the driver; see the note above.
class RecordingRasterizer : public Rasterizer {
public:
	/// One logged call: its name and the arguments that matter, each kind in
	/// argument order.
	struct Call {
		std::string name;
		std::vector<int64_t> ints; // RID ids, integers, enums, bools
		std::vector<const void *> ptrs; // records handed over by pointer
		std::vector<Rect2> rects;
		std::vector<Color> colors;
		std::vector<std::string> strings; // names (material parameters)

		Call &id(const RID &p_rid) { ints.push_back(p_rid.get_id()); return *this; }
		Call &i(int64_t p_value) { ints.push_back(p_value); return *this; }
		Call &p(const void *p_ptr) { ptrs.push_back(p_ptr); return *this; }
		Call &r(const Rect2 &p_rect) { rects.push_back(p_rect); return *this; }
		Call &c(const Color &p_color) { colors.push_back(p_color); return *this; }
		Call &s(const StringName &p_name) { strings.push_back(String(p_name).utf8().get_data()); return *this; }

		/// "name(1,2,3)" with the integers, for messages.
		std::string text() const {
			std::string t = name + "(";
			for (size_t k = 0; k < ints.size(); k++)
				t += (k ? "," : "") + std::to_string(ints[k]);
			return t + ")";
		}
	};

	/// Kinds of driver records.
	enum Kind {
		KIND_TEXTURE,
		KIND_SHADER,
		KIND_MATERIAL,
		KIND_MESH,
		KIND_MULTIMESH,
		KIND_IMMEDIATE,
		KIND_PARTICLES,
		KIND_SKELETON,
		KIND_LIGHT,
		KIND_LIGHT_INSTANCE,
		KIND_PARTICLES_INSTANCE,
		KIND_VIEWPORT_DATA,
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
		uint32_t format = 0; // bit i: array i present
		int array_len = 0;
		int index_len = 0;
		AABB aabb; // of the vertex array
	};

	/// Keys of Record::values beside the material flags (0..).
	enum {
		KEY_MODE = 1000,
		KEY_BLEND,
		KEY_WIDTH,
		KEY_COUNT,
		KEY_ENABLED,
		KEY_VAR = 2000, // + parameter
		KEY_COLOR = 3000, // + colour slot
		KEY_FX = 4000, // + effect
		KEY_FX_PARAM = 5000, // + parameter
	};

	/// The state kept per RID; each kind uses the fields it needs.
	struct Record {
		Kind kind = KIND_TEXTURE;
		int width = 0, height = 0;
		int override_width = 0, override_height = 0;
		Image::Format format = Image::FORMAT_GRAYSCALE;
		uint32_t flags = 0;
		bool active = false;
		Image images[6];
		ObjectID hook_owner = 0;
		StringName hook_function;
		VisualServer::ShaderMode shader_mode = VisualServer::SHADER_MATERIAL;
		String vertex_code, fragment_code, light_code;
		std::map<String, Variant> named; // material parameters, shader default textures
		std::map<int, Variant> values; // flags and enumerated parameters
		RID shader;
		std::vector<Surface> surfaces;
		bool has_aabb = false;
		AABB aabb;
		std::vector<Transform> transforms; // multimesh instances, skeleton bones
		std::vector<Color> colors;
		RID base; // mesh of a multimesh, light of an instance, texture of a target
		RID material; // also a light's projector
		bool building = false;
		int vertex_count = 0;
		VisualServer::LightType light_type = VisualServer::LightType(0);
		Transform transform;

		template <class T>
		T value(int p_key, T p_default) const {
			std::map<int, Variant>::const_iterator it = values.find(p_key);
			return it == values.end() ? p_default : T(it->second);
		}
	};

	// ---- settings
	bool log_calls = true; // off for benchmarks: the checks still run
	int shadow_passes = 1; // what light_instance_get_shadow_passes answers
	int near_shadow_buffers = 4; // near buffers shadow_allocate_near hands out per camera
	bool draw_next_frame = false; // what needs_to_draw_next_frame answers
	uint32_t features = 0; // bit per Features value has_feature answers true for

	// ---- results
	std::vector<Call> log;
	std::vector<std::string> violations;

	/// Names of the logged calls, in order.
	std::vector<std::string> names() const {
		std::vector<std::string> n;
		for (const Call &c : log)
			n.push_back(c.name);
		return n;
	}
	/// The logged calls of one name, in order.
	std::vector<Call> calls_named(const std::string &p_name) const {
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
		for (int k = p_from; k < int(log.size()); k++) {
			if (log[k].name == p_name)
				return k;
		}
		return -1;
	}
	/// The names of the calls whose names are in p_keep, in order: a frame's
	/// skeleton without the getters around it.
	std::vector<std::string> sequence(const std::set<std::string> &p_keep) const {
		std::vector<std::string> n;
		for (const Call &c : log) {
			if (p_keep.count(c.name))
				n.push_back(c.name);
		}
		return n;
	}
	void clear_log() { log.clear(); }

	/// The record of a RID, null when there is none.
	const Record *record(const RID &p_rid) const {
		std::map<uint32_t, Record>::const_iterator it = _records.find(p_rid.get_id());
		return it == _records.end() ? NULL : &it->second;
	}
	/// How many records of a kind exist.
	int record_count(Kind p_kind) const {
		int n = 0;
		for (const std::pair<const uint32_t, Record> &e : _records)
			n += e.second.kind == p_kind;
		return n;
	}

private:
	// Hands out RIDs from the process-wide counter, so they never collide
	// with those of real tables.
	class Ids : public RID_OwnerBase {
	public:
		RID make() {
			RID rid;
			set_id(rid, new_ID());
			set_ownage(rid);
			return rid;
		}
		bool owns(const RID &) const override { return false; }
		void get_owned_list(List<RID> *) const override {}
	};

	Ids _ids;
	std::map<uint32_t, Record> _records;
	Call _scratch; // the sink while logging is off

	bool _inited = false, _finished = false;
	bool _in_frame = false;
	bool _viewport_set = false;
	bool _camera_set = false;
	bool _shadow_cleared = false;
	bool _scene_open = false, _shadow_open = false;
	bool _canvas_open = false, _rect_open = false;
	std::set<uint32_t> _near_shadows; // light instances holding a near buffer
	uint32_t _current_target = 0; // render target being drawn, 0 for the window
	std::set<uint32_t> _rendered_targets;

	RID _make(Kind p_kind) {
		RID rid = _ids.make();
		_records[rid.get_id()].kind = p_kind;
		return rid;
	}
	Record *_get(const RID &p_rid, Kind p_kind) {
		std::map<uint32_t, Record>::iterator it = _records.find(p_rid.get_id());
		return it != _records.end() && it->second.kind == p_kind ? &it->second : NULL;
	}
	Surface *_surface(const RID &p_mesh, int p_surface) {
		Record *r = _get(p_mesh, KIND_MESH);
		if (!r || p_surface < 0 || p_surface >= int(r->surfaces.size()))
			return NULL;
		return &r->surfaces[p_surface];
	}

	Call &_op(const char *p_name, bool p_check_init = true) {
		if (p_check_init && (!_inited || _finished))
			_violation(p_name, "outside init..finish");
		if (!log_calls) {
			_scratch = Call();
			return _scratch;
		}
		log.push_back(Call());
		log.back().name = p_name;
		return log.back();
	}
	void _violation(const char *p_name, const char *p_what) {
		violations.push_back(std::string(p_name) + ": " + p_what);
	}
	void _need_frame(const char *p_name) {
		if (!_in_frame)
			_violation(p_name, "outside begin_frame..end_frame");
	}
	void _need_viewport(const char *p_name) {
		_need_frame(p_name);
		if (_in_frame && !_viewport_set)
			_violation(p_name, "before set_viewport");
	}
	void _need_outside_3d(const char *p_name) {
		if (_scene_open)
			_violation(p_name, "inside begin_scene..end_scene");
		if (_shadow_open)
			_violation(p_name, "inside begin_shadow_map..end_shadow_map");
	}
	void _need_canvas(const char *p_name) {
		_need_frame(p_name);
		_need_outside_3d(p_name);
		if (_in_frame && !_canvas_open)
			_violation(p_name, "outside canvas_begin");
	}
	void _need_rect(const char *p_name) {
		_need_canvas(p_name);
		if (_canvas_open && !_rect_open)
			_violation(p_name, "outside canvas_begin_rect");
	}
	bool _need_kind(const char *p_name, const RID &p_rid, Kind p_kind) {
		if (_get(p_rid, p_kind))
			return true;
		_violation(p_name, "given a RID of the wrong kind");
		return false;
	}
	void _need_instance(const char *p_name, const RID &p_rid, Kind p_kind, const InstanceData *p_data) {
		if (!_scene_open && !_shadow_open)
			_violation(p_name, "outside a scene or shadow pass");
		_need_kind(p_name, p_rid, p_kind);
		if (!p_data)
			_violation(p_name, "without instance data");
	}
	void _close_canvas() {
		_canvas_open = false;
		_rect_open = false;
	}
	void _drawn() {
		if (_current_target)
			_rendered_targets.insert(_current_target);
	}

// Each operation logs itself first; RR_GET fetches the record of the kind
// the operation expects or reports and returns.
#define RR_OP(m_name) _op(m_name)
#define RR_GET(m_var, m_rid, m_kind)     \
	Record *m_var = _get(m_rid, m_kind); \
	ERR_FAIL_COND(!m_var)
#define RR_GET_V(m_var, m_rid, m_kind, m_ret) \
	Record *m_var = _get(m_rid, m_kind);      \
	ERR_FAIL_COND_V(!m_var, m_ret)
#define RR_CHECK(m_rid, m_kind) ERR_FAIL_COND(!_get(m_rid, m_kind))
#define RR_CHECK_V(m_rid, m_kind, m_ret) ERR_FAIL_COND_V(!_get(m_rid, m_kind), m_ret)
#define RR_SURFACE(m_var, m_mesh, m_surface)         \
	Surface *m_var = _surface(m_mesh, m_surface); \
	ERR_FAIL_COND(!m_var)
#define RR_SURFACE_V(m_var, m_mesh, m_surface, m_ret) \
	Surface *m_var = _surface(m_mesh, m_surface);  \
	ERR_FAIL_COND_V(!m_var, m_ret)

public:
	RecordingRasterizer() = default;
	// Out of line (tests/servers/visual/recording_rasterizer.cpp): it
	// anchors the class's table of virtual functions and its overrides in
	// that one file instead of every test that makes a driver.
	~RecordingRasterizer() override;

	// ---- texture (12 operations) ----
	virtual RID texture_create() override {
		RR_OP("texture_create"); return _make(KIND_TEXTURE);
	}
	virtual void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) override {
		RR_OP("texture_allocate").id(p_texture).i(p_width).i(p_height).i(p_format).i(p_flags);
		RR_GET(r, p_texture, KIND_TEXTURE);
		r->width = p_width;
		r->height = p_height;
		r->format = p_format;
		r->flags = (p_flags & VisualServer::TEXTURE_FLAG_VIDEO_SURFACE) ? (p_flags & ~uint32_t(VisualServer::TEXTURE_FLAG_MIPMAPS)) : p_flags;
		r->active = true;
	}
	virtual void texture_set_data(RID p_texture, const Image &p_image, VisualServer::CubeMapSide p_cube_side) override {
		RR_OP("texture_set_data").id(p_texture).i(p_cube_side);
		RR_GET(r, p_texture, KIND_TEXTURE);
		ERR_FAIL_INDEX(p_cube_side, 6);
		r->images[p_cube_side] = p_image;
	}
	virtual Image texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) override {
		RR_OP("texture_get_data").id(p_texture).i(p_cube_side);
		RR_GET_V(r, p_texture, KIND_TEXTURE, Image());
		ERR_FAIL_INDEX_V(p_cube_side, 6, Image());
		return r->images[p_cube_side];
	}
	virtual void texture_set_flags(RID p_texture, uint32_t p_flags) override {
		RR_OP("texture_set_flags").id(p_texture).i(p_flags);
		RR_GET(r, p_texture, KIND_TEXTURE);
		uint32_t cube = r->flags & VisualServer::TEXTURE_FLAG_CUBEMAP;
		r->flags = (p_flags & ~uint32_t(VisualServer::TEXTURE_FLAG_CUBEMAP)) | cube;
	}
	virtual uint32_t texture_get_flags(RID p_texture) override {
		RR_OP("texture_get_flags").id(p_texture); RR_GET_V(r, p_texture, KIND_TEXTURE, 0); return r->flags;
	}
	virtual Image::Format texture_get_format(RID p_texture) override {
		RR_OP("texture_get_format").id(p_texture); RR_GET_V(r, p_texture, KIND_TEXTURE, Image::FORMAT_GRAYSCALE); return r->format;
	}
	virtual uint32_t texture_get_width(RID p_texture) override {
		RR_OP("texture_get_width").id(p_texture); RR_GET_V(r, p_texture, KIND_TEXTURE, 0); return r->override_width ? r->override_width : r->width;
	}
	virtual uint32_t texture_get_height(RID p_texture) override {
		RR_OP("texture_get_height").id(p_texture); RR_GET_V(r, p_texture, KIND_TEXTURE, 0); return r->override_height ? r->override_height : r->height;
	}
	virtual bool texture_has_alpha(RID p_texture) override {
		RR_OP("texture_has_alpha").id(p_texture);
		RR_GET_V(r, p_texture, KIND_TEXTURE, false);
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
	virtual void texture_set_size_override(RID p_texture, int p_width, int p_height) override {
		RR_OP("texture_set_size_override").id(p_texture).i(p_width).i(p_height);
		RR_GET(r, p_texture, KIND_TEXTURE);
		r->override_width = p_width;
		r->override_height = p_height;
	}
	virtual void texture_set_reload_hook(RID p_texture, ObjectID p_owner, const StringName &p_function) override {
		RR_OP("texture_set_reload_hook").id(p_texture).i(p_owner); RR_GET(r, p_texture, KIND_TEXTURE); r->hook_owner = p_owner; r->hook_function = p_function;
	}

	// ---- shader (11 operations) ----
	virtual RID shader_create(VisualServer::ShaderMode p_mode) override {
		RR_OP("shader_create").i(p_mode); RID rid = _make(KIND_SHADER); _records[rid.get_id()].shader_mode = p_mode; return rid;
	}
	virtual void shader_set_mode(RID p_shader, VisualServer::ShaderMode p_mode) override {
		RR_OP("shader_set_mode").id(p_shader).i(p_mode); RR_GET(r, p_shader, KIND_SHADER); r->shader_mode = p_mode;
	}
	virtual VisualServer::ShaderMode shader_get_mode(RID p_shader) override {
		RR_OP("shader_get_mode").id(p_shader); RR_GET_V(r, p_shader, KIND_SHADER, VisualServer::SHADER_MATERIAL); return r->shader_mode;
	}
	virtual void shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) override {
		RR_OP("shader_set_code").id(p_shader).i(p_vertex_ofs).i(p_fragment_ofs).i(p_light_ofs);
		RR_GET(r, p_shader, KIND_SHADER);
		r->vertex_code = p_vertex;
		r->fragment_code = p_fragment;
		r->light_code = p_light;
	}
	virtual String shader_get_fragment_code(RID p_shader) override {
		RR_OP("shader_get_fragment_code").id(p_shader); RR_GET_V(r, p_shader, KIND_SHADER, String()); return r->fragment_code;
	}
	virtual String shader_get_vertex_code(RID p_shader) override {
		RR_OP("shader_get_vertex_code").id(p_shader); RR_GET_V(r, p_shader, KIND_SHADER, String()); return r->vertex_code;
	}
	virtual String shader_get_light_code(RID p_shader) override {
		RR_OP("shader_get_light_code").id(p_shader); RR_GET_V(r, p_shader, KIND_SHADER, String()); return r->light_code;
	}
	virtual void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) override {
		RR_OP("shader_get_param_list").id(p_shader).p(p_param_list); RR_GET(r, p_shader, KIND_SHADER);
	}
	virtual void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) override {
		RR_OP("shader_set_default_texture_param").id(p_shader).id(p_texture);
		RR_GET(r, p_shader, KIND_SHADER);
		if (p_texture.is_valid())
			r->named[String(p_name)] = Variant(p_texture);
		else
			r->named.erase(String(p_name));
	}
	virtual RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) override {
		RR_OP("shader_get_default_texture_param").id(p_shader);
		RR_GET_V(r, p_shader, KIND_SHADER, RID());
		std::map<String, Variant>::const_iterator it = r->named.find(String(p_name));
		return it == r->named.end() ? RID() : RID(it->second);
	}
	virtual Variant shader_get_default_param(RID p_shader, const StringName &p_name) override {
		RR_OP("shader_get_default_param").id(p_shader); RR_GET_V(r, p_shader, KIND_SHADER, Variant()); return Variant();
	}

	// ---- material (13 operations) ----
	virtual RID material_create() override {
		RR_OP("material_create"); return _make(KIND_MATERIAL);
	}
	virtual void material_set_shader(RID p_material, RID p_shader) override {
		RR_OP("material_set_shader").id(p_material).id(p_shader); RR_GET(r, p_material, KIND_MATERIAL); r->shader = p_shader;
	}
	virtual RID material_get_shader(RID p_material) override {
		RR_OP("material_get_shader").id(p_material); RR_GET_V(r, p_material, KIND_MATERIAL, RID()); return r->shader;
	}
	virtual void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override {
		RR_OP("material_set_param").id(p_material).s(p_param); RR_GET(r, p_material, KIND_MATERIAL); r->named[String(p_param)] = p_value;
	}
	virtual Variant material_get_param(RID p_material, const StringName &p_param) override {
		RR_OP("material_get_param").id(p_material).s(p_param);
		RR_GET_V(r, p_material, KIND_MATERIAL, Variant());
		std::map<String, Variant>::const_iterator it = r->named.find(String(p_param));
		return it == r->named.end() ? Variant() : it->second;
	}
	virtual void material_set_flag(RID p_material, VisualServer::MaterialFlag p_flag, bool p_enabled) override {
		RR_OP("material_set_flag").id(p_material).i(p_flag).i(p_enabled); RR_GET(r, p_material, KIND_MATERIAL); r->values[p_flag] = p_enabled;
	}
	virtual bool material_get_flag(RID p_material, VisualServer::MaterialFlag p_flag) override {
		RR_OP("material_get_flag").id(p_material).i(p_flag); RR_GET_V(r, p_material, KIND_MATERIAL, false); return r->value(p_flag, p_flag == VisualServer::MATERIAL_FLAG_VISIBLE);
	}
	virtual void material_set_depth_draw_mode(RID p_material, VisualServer::MaterialDepthDrawMode p_mode) override {
		RR_OP("material_set_depth_draw_mode").id(p_material).i(p_mode); RR_GET(r, p_material, KIND_MATERIAL); r->values[KEY_MODE] = int(p_mode);
	}
	virtual VisualServer::MaterialDepthDrawMode material_get_depth_draw_mode(RID p_material) override {
		RR_OP("material_get_depth_draw_mode").id(p_material); RR_GET_V(r, p_material, KIND_MATERIAL, VisualServer::MATERIAL_DEPTH_DRAW_ALWAYS); return VisualServer::MaterialDepthDrawMode(int(r->value(KEY_MODE, int(VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY))));
	}
	virtual void material_set_blend_mode(RID p_material, VisualServer::MaterialBlendMode p_mode) override {
		RR_OP("material_set_blend_mode").id(p_material).i(p_mode); RR_GET(r, p_material, KIND_MATERIAL); r->values[KEY_BLEND] = int(p_mode);
	}
	virtual VisualServer::MaterialBlendMode material_get_blend_mode(RID p_material) override {
		RR_OP("material_get_blend_mode").id(p_material); RR_GET_V(r, p_material, KIND_MATERIAL, VisualServer::MATERIAL_BLEND_MODE_ADD); return VisualServer::MaterialBlendMode(int(r->value(KEY_BLEND, int(VisualServer::MATERIAL_BLEND_MODE_MIX))));
	}
	virtual void material_set_line_width(RID p_material, float p_line_width) override {
		RR_OP("material_set_line_width").id(p_material); RR_GET(r, p_material, KIND_MATERIAL); r->values[KEY_WIDTH] = p_line_width;
	}
	virtual float material_get_line_width(RID p_material) override {
		RR_OP("material_get_line_width").id(p_material); RR_GET_V(r, p_material, KIND_MATERIAL, 0); return r->value(KEY_WIDTH, 1.0f);
	}

	// ---- fixed material (15 operations, implemented by the base) ----

	// ---- mesh (20 operations) ----
	virtual RID mesh_create() override {
		RR_OP("mesh_create"); return _make(KIND_MESH);
	}
	virtual void mesh_add_surface(RID p_mesh, VisualServer::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) override {
		RR_OP("mesh_add_surface").id(p_mesh).i(p_primitive).i(p_alpha_sort);
		RR_GET(r, p_mesh, KIND_MESH);
		Surface s;
		s.primitive = p_primitive;
		s.arrays = p_arrays;
		s.morph_arrays = p_blend_shapes;
		for (int i = 0; i < p_arrays.size(); i++) {
			if (p_arrays[i].get_type() != Variant::NIL)
				s.format |= 1u << i;
		}
		if (p_arrays.size() > 0) {
			DVector<Vector3> vertices = p_arrays[0];
			s.array_len = vertices.size();
			for (int i = 0; i < vertices.size(); i++) {
				if (i == 0)
					s.aabb = AABB(vertices[0], Vector3());
				else
					s.aabb.expand_to(vertices[i]);
			}
		}
		if (p_arrays.size() > 8 && p_arrays[8].get_type() != Variant::NIL)
			s.index_len = DVector<int>(p_arrays[8]).size();
		r->surfaces.push_back(s);
	}
	virtual Array mesh_get_surface_arrays(RID p_mesh, int p_surface) override {
		RR_OP("mesh_get_surface_arrays").id(p_mesh).i(p_surface); RR_SURFACE_V(s, p_mesh, p_surface, Array()); return s->arrays;
	}
	virtual Array mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) override {
		RR_OP("mesh_get_surface_morph_arrays").id(p_mesh).i(p_surface); RR_SURFACE_V(s, p_mesh, p_surface, Array()); return s->morph_arrays;
	}
	virtual void mesh_add_custom_surface(RID p_mesh, const Variant &p_dat) override {
		RR_OP("mesh_add_custom_surface").id(p_mesh); RR_GET(r, p_mesh, KIND_MESH);
	}
	virtual void mesh_set_morph_target_count(RID p_mesh, int p_amount) override {
		RR_OP("mesh_set_morph_target_count").id(p_mesh).i(p_amount); RR_GET(r, p_mesh, KIND_MESH); r->values[KEY_COUNT] = p_amount;
	}
	virtual int mesh_get_morph_target_count(RID p_mesh) override {
		RR_OP("mesh_get_morph_target_count").id(p_mesh); RR_GET_V(r, p_mesh, KIND_MESH, 0); return r->value(KEY_COUNT, 0);
	}
	virtual void mesh_set_morph_target_mode(RID p_mesh, VisualServer::MorphTargetMode p_mode) override {
		RR_OP("mesh_set_morph_target_mode").id(p_mesh).i(p_mode); RR_GET(r, p_mesh, KIND_MESH); r->values[KEY_MODE] = int(p_mode);
	}
	virtual VisualServer::MorphTargetMode mesh_get_morph_target_mode(RID p_mesh) override {
		RR_OP("mesh_get_morph_target_mode").id(p_mesh); RR_GET_V(r, p_mesh, KIND_MESH, VisualServer::MorphTargetMode(0)); return VisualServer::MorphTargetMode(int(r->value(KEY_MODE, 0)));
	}
	virtual void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) override {
		RR_OP("mesh_surface_set_material").id(p_mesh).i(p_surface).id(p_material).i(p_owned); RR_SURFACE(s, p_mesh, p_surface); s->material = p_material;
	}
	virtual RID mesh_surface_get_material(RID p_mesh, int p_surface) override {
		RR_OP("mesh_surface_get_material").id(p_mesh).i(p_surface); RR_SURFACE_V(s, p_mesh, p_surface, RID()); return s->material;
	}
	virtual int mesh_surface_get_array_len(RID p_mesh, int p_surface) override {
		RR_OP("mesh_surface_get_array_len").id(p_mesh).i(p_surface); RR_SURFACE_V(s, p_mesh, p_surface, -1); return s->array_len;
	}
	virtual int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) override {
		RR_OP("mesh_surface_get_array_index_len").id(p_mesh).i(p_surface); RR_SURFACE_V(s, p_mesh, p_surface, -1); return s->index_len;
	}
	virtual uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) override {
		RR_OP("mesh_surface_get_format").id(p_mesh).i(p_surface); RR_SURFACE_V(s, p_mesh, p_surface, 0); return s->format;
	}
	virtual VisualServer::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) override {
		RR_OP("mesh_surface_get_primitive_type").id(p_mesh).i(p_surface); RR_SURFACE_V(s, p_mesh, p_surface, VisualServer::PrimitiveType(0)); return s->primitive;
	}
	virtual void mesh_remove_surface(RID p_mesh, int p_surface) override {
		RR_OP("mesh_remove_surface").id(p_mesh).i(p_surface); RR_SURFACE(s, p_mesh, p_surface); (void)s; Record *r = _get(p_mesh, KIND_MESH); r->surfaces.erase(r->surfaces.begin() + p_surface);
	}
	virtual int mesh_get_surface_count(RID p_mesh) override {
		RR_OP("mesh_get_surface_count").id(p_mesh); RR_GET_V(r, p_mesh, KIND_MESH, 0); return int(r->surfaces.size());
	}
	virtual AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) override {
		RR_OP("mesh_get_aabb").id(p_mesh).id(p_skeleton);
		RR_GET_V(r, p_mesh, KIND_MESH, AABB());
		if (r->has_aabb)
			return r->aabb;
		AABB aabb;
		for (size_t i = 0; i < r->surfaces.size(); i++) {
			if (i == 0)
				aabb = r->surfaces[i].aabb;
			else
				aabb.merge_with(r->surfaces[i].aabb);
		}
		return aabb;
	}
	virtual void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override {
		RR_OP("mesh_set_custom_aabb").id(p_mesh); RR_GET(r, p_mesh, KIND_MESH); r->aabb = p_aabb; r->has_aabb = p_aabb != AABB();
	}
	virtual AABB mesh_get_custom_aabb(RID p_mesh) override {
		RR_OP("mesh_get_custom_aabb").id(p_mesh); RR_GET_V(r, p_mesh, KIND_MESH, AABB()); return r->has_aabb ? r->aabb : AABB();
	}

	// ---- multimesh (13 operations) ----
	virtual RID multimesh_create() override {
		RR_OP("multimesh_create"); return _make(KIND_MULTIMESH);
	}
	virtual void multimesh_set_instance_count(RID p_multimesh, int p_count) override {
		RR_OP("multimesh_set_instance_count").id(p_multimesh).i(p_count);
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		ERR_FAIL_COND(p_count < 0);
		r->transforms.resize(p_count);
		r->colors.resize(p_count);
	}
	virtual int multimesh_get_instance_count(RID p_multimesh) override {
		RR_OP("multimesh_get_instance_count").id(p_multimesh); RR_GET_V(r, p_multimesh, KIND_MULTIMESH, 0); return int(r->transforms.size());
	}
	virtual void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override {
		RR_OP("multimesh_set_mesh").id(p_multimesh).id(p_mesh); RR_GET(r, p_multimesh, KIND_MULTIMESH); r->base = p_mesh;
	}
	virtual void multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) override {
		RR_OP("multimesh_set_aabb").id(p_multimesh); RR_GET(r, p_multimesh, KIND_MULTIMESH); r->aabb = p_aabb;
	}
	virtual void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) override {
		RR_OP("multimesh_instance_set_transform").id(p_multimesh).i(p_index);
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		ERR_FAIL_INDEX(p_index, int(r->transforms.size()));
		r->transforms[p_index] = p_transform;
	}
	virtual void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) override {
		RR_OP("multimesh_instance_set_color").id(p_multimesh).i(p_index);
		RR_GET(r, p_multimesh, KIND_MULTIMESH);
		ERR_FAIL_INDEX(p_index, int(r->colors.size()));
		r->colors[p_index] = p_color;
	}
	virtual RID multimesh_get_mesh(RID p_multimesh) override {
		RR_OP("multimesh_get_mesh").id(p_multimesh); RR_GET_V(r, p_multimesh, KIND_MULTIMESH, RID()); return r->base;
	}
	virtual AABB multimesh_get_aabb(RID p_multimesh) override {
		RR_OP("multimesh_get_aabb").id(p_multimesh); RR_GET_V(r, p_multimesh, KIND_MULTIMESH, AABB()); return r->aabb;
	}
	virtual Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) override {
		RR_OP("multimesh_instance_get_transform").id(p_multimesh).i(p_index);
		RR_GET_V(r, p_multimesh, KIND_MULTIMESH, Transform());
		ERR_FAIL_INDEX_V(p_index, int(r->transforms.size()), Transform());
		return r->transforms[p_index];
	}
	virtual Color multimesh_instance_get_color(RID p_multimesh, int p_index) override {
		RR_OP("multimesh_instance_get_color").id(p_multimesh).i(p_index);
		RR_GET_V(r, p_multimesh, KIND_MULTIMESH, Color());
		ERR_FAIL_INDEX_V(p_index, int(r->colors.size()), Color());
		return r->colors[p_index];
	}
	virtual void multimesh_set_visible_instances(RID p_multimesh, int p_visible) override {
		RR_OP("multimesh_set_visible_instances").id(p_multimesh).i(p_visible); RR_GET(r, p_multimesh, KIND_MULTIMESH); r->values[KEY_COUNT] = p_visible;
	}
	virtual int multimesh_get_visible_instances(RID p_multimesh) override {
		RR_OP("multimesh_get_visible_instances").id(p_multimesh); RR_GET_V(r, p_multimesh, KIND_MULTIMESH, -1); return r->value(KEY_COUNT, -1);
	}

	// ---- immediate (13 operations) ----
	virtual RID immediate_create() override {
		RR_OP("immediate_create"); return _make(KIND_IMMEDIATE);
	}
	virtual void immediate_begin(RID p_immediate, VisualServer::PrimitiveType p_primitive, RID p_texture) override {
		RR_OP("immediate_begin").id(p_immediate).i(p_primitive).id(p_texture);
		RR_GET(r, p_immediate, KIND_IMMEDIATE);
		ERR_FAIL_COND(r->building);
		r->building = true;
	}
	virtual void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) override {
		RR_OP("immediate_vertex").id(p_immediate);
		RR_GET(r, p_immediate, KIND_IMMEDIATE);
		ERR_FAIL_COND(!r->building);
		if (r->vertex_count++ == 0)
			r->aabb = AABB(p_vertex, Vector3());
		else
			r->aabb.expand_to(p_vertex);
	}
	virtual void immediate_normal(RID p_immediate, const Vector3 &p_normal) override {
		RR_OP("immediate_normal").id(p_immediate); RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	virtual void immediate_tangent(RID p_immediate, const Plane &p_tangent) override {
		RR_OP("immediate_tangent").id(p_immediate); RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	virtual void immediate_color(RID p_immediate, const Color &p_color) override {
		RR_OP("immediate_color").id(p_immediate); RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	virtual void immediate_uv(RID p_immediate, const Vector2 &p_uv) override {
		RR_OP("immediate_uv").id(p_immediate); RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	virtual void immediate_uv2(RID p_immediate, const Vector2 &p_uv2) override {
		RR_OP("immediate_uv2").id(p_immediate); RR_CHECK(p_immediate, KIND_IMMEDIATE);
	}
	virtual void immediate_end(RID p_immediate) override {
		RR_OP("immediate_end").id(p_immediate); RR_GET(r, p_immediate, KIND_IMMEDIATE); ERR_FAIL_COND(!r->building); r->building = false;
	}
	virtual void immediate_clear(RID p_immediate) override {
		RR_OP("immediate_clear").id(p_immediate); RR_GET(r, p_immediate, KIND_IMMEDIATE); ERR_FAIL_COND(r->building); r->vertex_count = 0; r->aabb = AABB();
	}
	virtual AABB immediate_get_aabb(RID p_immediate) override {
		RR_OP("immediate_get_aabb").id(p_immediate); RR_GET_V(r, p_immediate, KIND_IMMEDIATE, AABB()); return r->aabb;
	}
	virtual void immediate_set_material(RID p_immediate, RID p_material) override {
		RR_OP("immediate_set_material").id(p_immediate).id(p_material); RR_GET(r, p_immediate, KIND_IMMEDIATE); r->material = p_material;
	}
	virtual RID immediate_get_material(RID p_immediate) override {
		RR_OP("immediate_get_material").id(p_immediate); RR_GET_V(r, p_immediate, KIND_IMMEDIATE, RID()); return r->material;
	}

	// ---- particles (38 operations) ----
	virtual RID particles_create() override {
		RR_OP("particles_create"); return _make(KIND_PARTICLES);
	}
	virtual void particles_set_amount(RID p_particles, int p_amount) override {
		RR_OP("particles_set_amount").id(p_particles).i(p_amount); RR_GET(r, p_particles, KIND_PARTICLES); r->values[KEY_COUNT] = p_amount;
	}
	virtual int particles_get_amount(RID p_particles) override {
		RR_OP("particles_get_amount").id(p_particles); RR_GET_V(r, p_particles, KIND_PARTICLES, 0); return r->value(KEY_COUNT, 0);
	}
	virtual void particles_set_emitting(RID p_particles, bool p_emitting) override {
		RR_OP("particles_set_emitting").id(p_particles).i(p_emitting); RR_GET(r, p_particles, KIND_PARTICLES); r->values[KEY_ENABLED] = p_emitting;
	}
	virtual bool particles_is_emitting(RID p_particles) override {
		RR_OP("particles_is_emitting").id(p_particles); RR_GET_V(r, p_particles, KIND_PARTICLES, false); return r->value(KEY_ENABLED, false);
	}
	virtual void particles_set_visibility_aabb(RID p_particles, const AABB &p_visibility) override {
		RR_OP("particles_set_visibility_aabb").id(p_particles); RR_GET(r, p_particles, KIND_PARTICLES); r->aabb = p_visibility;
	}
	virtual AABB particles_get_visibility_aabb(RID p_particles) override {
		RR_OP("particles_get_visibility_aabb").id(p_particles); RR_GET_V(r, p_particles, KIND_PARTICLES, AABB()); return r->aabb;
	}
	virtual void particles_set_emission_half_extents(RID p_particles, const Vector3 &p_half_extents) override {
		RR_OP("particles_set_emission_half_extents").id(p_particles); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual Vector3 particles_get_emission_half_extents(RID p_particles) override {
		RR_OP("particles_get_emission_half_extents").id(p_particles); RR_CHECK_V(p_particles, KIND_PARTICLES, Vector3()); return Vector3();
	}
	virtual void particles_set_emission_base_velocity(RID p_particles, const Vector3 &p_base_velocity) override {
		RR_OP("particles_set_emission_base_velocity").id(p_particles); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual Vector3 particles_get_emission_base_velocity(RID p_particles) override {
		RR_OP("particles_get_emission_base_velocity").id(p_particles); RR_CHECK_V(p_particles, KIND_PARTICLES, Vector3()); return Vector3();
	}
	virtual void particles_set_emission_points(RID p_particles, const DVector<Vector3> &p_points) override {
		RR_OP("particles_set_emission_points").id(p_particles); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual DVector<Vector3> particles_get_emission_points(RID p_particles) override {
		RR_OP("particles_get_emission_points").id(p_particles); RR_CHECK_V(p_particles, KIND_PARTICLES, DVector<Vector3>()); return DVector<Vector3>();
	}
	virtual void particles_set_gravity_normal(RID p_particles, const Vector3 &p_normal) override {
		RR_OP("particles_set_gravity_normal").id(p_particles); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual Vector3 particles_get_gravity_normal(RID p_particles) override {
		RR_OP("particles_get_gravity_normal").id(p_particles); RR_CHECK_V(p_particles, KIND_PARTICLES, Vector3()); return Vector3();
	}
	virtual void particles_set_variable(RID p_particles, VisualServer::ParticleVariable p_variable, float p_value) override {
		RR_OP("particles_set_variable").id(p_particles).i(p_variable); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual float particles_get_variable(RID p_particles, VisualServer::ParticleVariable p_variable) override {
		RR_OP("particles_get_variable").id(p_particles).i(p_variable); RR_CHECK_V(p_particles, KIND_PARTICLES, 0); return 0;
	}
	virtual void particles_set_randomness(RID p_particles, VisualServer::ParticleVariable p_variable, float p_randomness) override {
		RR_OP("particles_set_randomness").id(p_particles).i(p_variable); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual float particles_get_randomness(RID p_particles, VisualServer::ParticleVariable p_variable) override {
		RR_OP("particles_get_randomness").id(p_particles).i(p_variable); RR_CHECK_V(p_particles, KIND_PARTICLES, 0); return 0;
	}
	virtual void particles_set_color_phase_pos(RID p_particles, int p_phase, float p_pos) override {
		RR_OP("particles_set_color_phase_pos").id(p_particles).i(p_phase); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual float particles_get_color_phase_pos(RID p_particles, int p_phase) override {
		RR_OP("particles_get_color_phase_pos").id(p_particles).i(p_phase); RR_CHECK_V(p_particles, KIND_PARTICLES, 0); return 0;
	}
	virtual void particles_set_color_phases(RID p_particles, int p_phases) override {
		RR_OP("particles_set_color_phases").id(p_particles).i(p_phases); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual int particles_get_color_phases(RID p_particles) override {
		RR_OP("particles_get_color_phases").id(p_particles); RR_CHECK_V(p_particles, KIND_PARTICLES, 0); return 0;
	}
	virtual void particles_set_color_phase_color(RID p_particles, int p_phase, const Color &p_color) override {
		RR_OP("particles_set_color_phase_color").id(p_particles).i(p_phase); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual Color particles_get_color_phase_color(RID p_particles, int p_phase) override {
		RR_OP("particles_get_color_phase_color").id(p_particles).i(p_phase); RR_CHECK_V(p_particles, KIND_PARTICLES, Color()); return Color();
	}
	virtual void particles_set_attractors(RID p_particles, int p_attractors) override {
		RR_OP("particles_set_attractors").id(p_particles).i(p_attractors); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual int particles_get_attractors(RID p_particles) override {
		RR_OP("particles_get_attractors").id(p_particles); RR_CHECK_V(p_particles, KIND_PARTICLES, 0); return 0;
	}
	virtual void particles_set_attractor_pos(RID p_particles, int p_attractor, const Vector3 &p_pos) override {
		RR_OP("particles_set_attractor_pos").id(p_particles).i(p_attractor); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual Vector3 particles_get_attractor_pos(RID p_particles, int p_attractor) override {
		RR_OP("particles_get_attractor_pos").id(p_particles).i(p_attractor); RR_CHECK_V(p_particles, KIND_PARTICLES, Vector3()); return Vector3();
	}
	virtual void particles_set_attractor_strength(RID p_particles, int p_attractor, float p_force) override {
		RR_OP("particles_set_attractor_strength").id(p_particles).i(p_attractor); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual float particles_get_attractor_strength(RID p_particles, int p_attractor) override {
		RR_OP("particles_get_attractor_strength").id(p_particles).i(p_attractor); RR_CHECK_V(p_particles, KIND_PARTICLES, 0); return 0;
	}
	virtual void particles_set_material(RID p_particles, RID p_material, bool p_owned) override {
		RR_OP("particles_set_material").id(p_particles).id(p_material).i(p_owned); RR_GET(r, p_particles, KIND_PARTICLES); r->material = p_material;
	}
	virtual RID particles_get_material(RID p_particles) override {
		RR_OP("particles_get_material").id(p_particles); RR_GET_V(r, p_particles, KIND_PARTICLES, RID()); return r->material;
	}
	virtual AABB particles_get_aabb(RID p_particles) override {
		RR_OP("particles_get_aabb").id(p_particles); RR_GET_V(r, p_particles, KIND_PARTICLES, AABB()); return r->aabb;
	}
	virtual void particles_set_height_from_velocity(RID p_particles, bool p_enable) override {
		RR_OP("particles_set_height_from_velocity").id(p_particles).i(p_enable); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual bool particles_has_height_from_velocity(RID p_particles) override {
		RR_OP("particles_has_height_from_velocity").id(p_particles); RR_CHECK_V(p_particles, KIND_PARTICLES, false); return false;
	}
	virtual void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override {
		RR_OP("particles_set_use_local_coordinates").id(p_particles).i(p_enable); RR_CHECK(p_particles, KIND_PARTICLES);
	}
	virtual bool particles_is_using_local_coordinates(RID p_particles) override {
		RR_OP("particles_is_using_local_coordinates").id(p_particles); RR_CHECK_V(p_particles, KIND_PARTICLES, false); return false;
	}

	// ---- skeleton (5 operations) ----
	virtual RID skeleton_create() override {
		RR_OP("skeleton_create"); return _make(KIND_SKELETON);
	}
	virtual void skeleton_resize(RID p_skeleton, int p_bones) override {
		RR_OP("skeleton_resize").id(p_skeleton).i(p_bones); RR_GET(r, p_skeleton, KIND_SKELETON); ERR_FAIL_COND(p_bones < 0); r->transforms.resize(p_bones);
	}
	virtual int skeleton_get_bone_count(RID p_skeleton) override {
		RR_OP("skeleton_get_bone_count").id(p_skeleton); RR_GET_V(r, p_skeleton, KIND_SKELETON, 0); return int(r->transforms.size());
	}
	virtual void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override {
		RR_OP("skeleton_bone_set_transform").id(p_skeleton).i(p_bone);
		RR_GET(r, p_skeleton, KIND_SKELETON);
		ERR_FAIL_INDEX(p_bone, int(r->transforms.size()));
		r->transforms[p_bone] = p_transform;
	}
	virtual Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) override {
		RR_OP("skeleton_bone_get_transform").id(p_skeleton).i(p_bone);
		RR_GET_V(r, p_skeleton, KIND_SKELETON, Transform());
		ERR_FAIL_INDEX_V(p_bone, int(r->transforms.size()), Transform());
		return r->transforms[p_bone];
	}

	// ---- light (21 operations) ----
	virtual RID light_create(VisualServer::LightType p_type) override {
		RR_OP("light_create").i(p_type); RID rid = _make(KIND_LIGHT); _records[rid.get_id()].light_type = p_type; return rid;
	}
	virtual VisualServer::LightType light_get_type(RID p_light) override {
		RR_OP("light_get_type").id(p_light); RR_GET_V(r, p_light, KIND_LIGHT, VisualServer::LightType(0)); return r->light_type;
	}
	virtual void light_set_color(RID p_light, VisualServer::LightColor p_type, const Color &p_color) override {
		RR_OP("light_set_color").id(p_light).i(p_type); RR_GET(r, p_light, KIND_LIGHT); r->values[KEY_COLOR + p_type] = p_color;
	}
	virtual Color light_get_color(RID p_light, VisualServer::LightColor p_type) override {
		RR_OP("light_get_color").id(p_light).i(p_type); RR_GET_V(r, p_light, KIND_LIGHT, Color()); return r->value(KEY_COLOR + p_type, Color());
	}
	virtual void light_set_shadow(RID p_light, bool p_enabled) override {
		RR_OP("light_set_shadow").id(p_light).i(p_enabled); RR_GET(r, p_light, KIND_LIGHT); r->values[KEY_ENABLED] = p_enabled;
	}
	virtual bool light_has_shadow(RID p_light) override {
		RR_OP("light_has_shadow").id(p_light); RR_GET_V(r, p_light, KIND_LIGHT, false); return r->value(KEY_ENABLED, false);
	}
	virtual void light_set_volumetric(RID p_light, bool p_enabled) override {
		RR_OP("light_set_volumetric").id(p_light).i(p_enabled); RR_CHECK(p_light, KIND_LIGHT);
	}
	virtual bool light_is_volumetric(RID p_light) override {
		RR_OP("light_is_volumetric").id(p_light); RR_CHECK_V(p_light, KIND_LIGHT, false); return false;
	}
	virtual void light_set_projector(RID p_light, RID p_texture) override {
		RR_OP("light_set_projector").id(p_light).id(p_texture); RR_GET(r, p_light, KIND_LIGHT); r->material = p_texture;
	}
	virtual RID light_get_projector(RID p_light) override {
		RR_OP("light_get_projector").id(p_light); RR_GET_V(r, p_light, KIND_LIGHT, RID()); return r->material;
	}
	virtual void light_set_var(RID p_light, VisualServer::LightParam p_var, float p_value) override {
		RR_OP("light_set_var").id(p_light).i(p_var); RR_GET(r, p_light, KIND_LIGHT); r->values[KEY_VAR + p_var] = p_value;
	}
	virtual float light_get_var(RID p_light, VisualServer::LightParam p_var) override {
		RR_OP("light_get_var").id(p_light).i(p_var); RR_GET_V(r, p_light, KIND_LIGHT, 0); return r->value(KEY_VAR + p_var, 0.0f);
	}
	virtual void light_set_operator(RID p_light, VisualServer::LightOp p_op) override {
		RR_OP("light_set_operator").id(p_light).i(p_op); RR_CHECK(p_light, KIND_LIGHT);
	}
	virtual VisualServer::LightOp light_get_operator(RID p_light) override {
		RR_OP("light_get_operator").id(p_light); RR_CHECK_V(p_light, KIND_LIGHT, VisualServer::LightOp(0)); return VisualServer::LightOp(0);
	}
	virtual void light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) override {
		RR_OP("light_omni_set_shadow_mode").id(p_light).i(p_mode); RR_CHECK(p_light, KIND_LIGHT);
	}
	virtual VisualServer::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override {
		RR_OP("light_omni_get_shadow_mode").id(p_light);
		RR_CHECK_V(p_light, KIND_LIGHT, VisualServer::LightOmniShadowMode(0));
		return VisualServer::LightOmniShadowMode(0);
	}
	virtual void light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) override {
		RR_OP("light_directional_set_shadow_mode").id(p_light).i(p_mode); RR_CHECK(p_light, KIND_LIGHT);
	}
	virtual VisualServer::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override {
		RR_OP("light_directional_get_shadow_mode").id(p_light);
		RR_CHECK_V(p_light, KIND_LIGHT, VisualServer::LightDirectionalShadowMode(0));
		return VisualServer::LightDirectionalShadowMode(0);
	}
	virtual void light_directional_set_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param, float p_value) override {
		RR_OP("light_directional_set_shadow_param").id(p_light).i(p_param); RR_CHECK(p_light, KIND_LIGHT);
	}
	virtual float light_directional_get_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param) override {
		RR_OP("light_directional_get_shadow_param").id(p_light).i(p_param); RR_CHECK_V(p_light, KIND_LIGHT, 0); return 0;
	}
	virtual AABB light_get_aabb(RID p_light) override {
		RR_OP("light_get_aabb").id(p_light);
		RR_GET_V(r, p_light, KIND_LIGHT, AABB());
		if (r->light_type == VisualServer::LIGHT_DIRECTIONAL)
			return AABB();
		real_t radius = r->value(KEY_VAR + VisualServer::LIGHT_PARAM_RADIUS, real_t(1.0));
		return AABB(Vector3(-radius, -radius, -radius), Vector3(radius, radius, radius) * 2);
	}

	// ---- light instances, shadows, particle instances (12 operations) ----
	virtual RID light_instance_create(RID p_light) override {
		RR_OP("light_instance_create").id(p_light);
		RR_GET_V(r, p_light, KIND_LIGHT, RID());
		RID rid = _make(KIND_LIGHT_INSTANCE);
		_records[rid.get_id()].base = p_light;
		return rid;
	}
	virtual void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) override {
		RR_OP("light_instance_set_transform").id(p_light_instance); RR_GET(r, p_light_instance, KIND_LIGHT_INSTANCE); r->transform = p_transform;
	}
	virtual ShadowType light_instance_get_shadow_type(RID p_light_instance, bool p_far) override {
		RR_OP("light_instance_get_shadow_type").id(p_light_instance).i(p_far);
		RR_GET_V(r, p_light_instance, KIND_LIGHT_INSTANCE, SHADOW_NONE);
		const Record *light = _get(r->base, KIND_LIGHT);
		if (!light || !light->value(KEY_ENABLED, false))
			return SHADOW_NONE;
		switch (light->light_type) {
			case VisualServer::LIGHT_DIRECTIONAL: return SHADOW_ORTHOGONAL;
			case VisualServer::LIGHT_OMNI: return SHADOW_DUAL_PARABOLOID;
			default: return SHADOW_SIMPLE;
		}
	}
	virtual int light_instance_get_shadow_passes(RID p_light_instance) override {
		RR_OP("light_instance_get_shadow_passes").id(p_light_instance); RR_GET_V(r, p_light_instance, KIND_LIGHT_INSTANCE, 0); return shadow_passes;
	}
	virtual void light_instance_set_shadow_transform(RID p_light_instance, int p_index, const CameraMatrix &p_camera, const Transform &p_transform, float p_split_near, float p_split_far) override {
		RR_OP("light_instance_set_shadow_transform").id(p_light_instance).i(p_index); RR_GET(r, p_light_instance, KIND_LIGHT_INSTANCE); ERR_FAIL_INDEX(p_index, shadow_passes);
	}
	virtual int light_instance_get_shadow_size(RID p_light_instance, int p_index) override {
		RR_OP("light_instance_get_shadow_size").id(p_light_instance).i(p_index); RR_GET_V(r, p_light_instance, KIND_LIGHT_INSTANCE, 0); return 1024;
	}
	virtual bool light_instance_get_pssm_shadow_overlap(RID p_light_instance) override {
		RR_OP("light_instance_get_pssm_shadow_overlap").id(p_light_instance); RR_GET_V(r, p_light_instance, KIND_LIGHT_INSTANCE, false); return false;
	}
	virtual void shadow_clear_near() override {
		RR_OP("shadow_clear_near");
		_need_frame("shadow_clear_near");
		_need_outside_3d("shadow_clear_near");
		if (!_camera_set)
			_violation("shadow_clear_near", "before set_camera");
		_shadow_cleared = true;
		_near_shadows.clear();
	}
	virtual bool shadow_allocate_near(RID p_light) override {
		RR_OP("shadow_allocate_near").id(p_light);
		_need_frame("shadow_allocate_near");
		_need_outside_3d("shadow_allocate_near");
		_need_kind("shadow_allocate_near", p_light, KIND_LIGHT_INSTANCE);
		if (!_shadow_cleared)
			_violation("shadow_allocate_near", "without shadow_clear_near for this camera");
		if (_near_shadows.count(p_light.get_id()) || int(_near_shadows.size()) >= near_shadow_buffers)
			return false;
		_near_shadows.insert(p_light.get_id());
		return true;
	}
	virtual bool shadow_allocate_far(RID p_light) override {
		RR_OP("shadow_allocate_far").id(p_light); return false;
	}
	virtual RID particles_instance_create(RID p_particles) override {
		RR_OP("particles_instance_create").id(p_particles);
		RR_GET_V(r, p_particles, KIND_PARTICLES, RID());
		RID rid = _make(KIND_PARTICLES_INSTANCE);
		_records[rid.get_id()].base = p_particles;
		return rid;
	}
	virtual void particles_instance_set_transform(RID p_particles_instance, const Transform &p_transform) override {
		RR_OP("particles_instance_set_transform").id(p_particles_instance); RR_GET(r, p_particles_instance, KIND_PARTICLES_INSTANCE); r->transform = p_transform;
	}

	// ---- viewport data and render targets (5 operations) ----
	virtual RID viewport_data_create() override {
		RR_OP("viewport_data_create"); return _make(KIND_VIEWPORT_DATA);
	}
	virtual RID render_target_create() override {
		RR_OP("render_target_create");
		RID rid = _make(KIND_RENDER_TARGET);
		RID texture = _make(KIND_TEXTURE);
		_records[texture.get_id()].flags = VisualServer::TEXTURE_FLAG_FILTER;
		_records[rid.get_id()].base = texture;
		return rid;
	}
	virtual void render_target_set_size(RID p_render_target, int p_width, int p_height) override {
		RR_OP("render_target_set_size").id(p_render_target).i(p_width).i(p_height);
		RR_GET(r, p_render_target, KIND_RENDER_TARGET);
		r->width = p_width;
		r->height = p_height;
		Record *texture = _get(r->base, KIND_TEXTURE);
		texture->width = p_width;
		texture->height = p_height;
		texture->active = true;
	}
	virtual RID render_target_get_texture(RID p_render_target) override {
		RR_OP("render_target_get_texture").id(p_render_target); RR_GET_V(r, p_render_target, KIND_RENDER_TARGET, RID()); return r->base;
	}
	virtual bool render_target_renedered_in_frame(RID p_render_target) override {
		RR_OP("render_target_renedered_in_frame").id(p_render_target);
		_need_frame("render_target_renedered_in_frame");
		_need_outside_3d("render_target_renedered_in_frame");
		RR_GET_V(r, p_render_target, KIND_RENDER_TARGET, false);
		return _rendered_targets.count(p_render_target.get_id()) > 0;
	}

	// ---- frame, scene and canvas (33 operations) ----
	virtual void begin_frame() override {
		RR_OP("begin_frame");
		if (_in_frame)
			_violation("begin_frame", "inside a frame");
		_in_frame = true;
		// The drawing area outlives the frame: a server sets it again only
		// when the rectangle changes.
		_camera_set = false;
		_shadow_cleared = false;
		_close_canvas();
		_rendered_targets.clear();
		_current_target = 0;
	}
	virtual void set_viewport(const VisualServer::ViewportRect &p_viewport) override {
		RR_OP("set_viewport").i(p_viewport.x).i(p_viewport.y).i(p_viewport.width).i(p_viewport.height);
		_need_frame("set_viewport");
		if (_shadow_open)
			_violation("set_viewport", "inside a shadow pass");
		_viewport_set = true;
		_close_canvas();
	}
	virtual void set_render_target(RID p_render_target, bool p_transparent_bg, bool p_vflip) override {
		RR_OP("set_render_target").id(p_render_target).i(p_transparent_bg).i(p_vflip);
		_need_frame("set_render_target");
		_need_outside_3d("set_render_target");
		if (p_render_target.is_valid())
			_need_kind("set_render_target", p_render_target, KIND_RENDER_TARGET);
		_current_target = p_render_target.get_id();
		_close_canvas();
	}
	virtual void clear_viewport(const Color &p_color) override {
		RR_OP("clear_viewport").c(p_color); _need_viewport("clear_viewport"); _need_outside_3d("clear_viewport"); _drawn();
	}
	virtual void capture_viewport(Image *r_capture) override {
		RR_OP("capture_viewport").p(r_capture); _need_viewport("capture_viewport"); _need_outside_3d("capture_viewport");
	}
	virtual void begin_scene(RID p_viewport_data, RID p_env, VisualServer::ScenarioDebugMode p_debug) override {
		RR_OP("begin_scene").id(p_viewport_data).id(p_env).i(p_debug);
		_need_viewport("begin_scene");
		_need_outside_3d("begin_scene");
		if (!_camera_set)
			_violation("begin_scene", "before set_camera");
		_need_kind("begin_scene", p_viewport_data, KIND_VIEWPORT_DATA);
		if (p_env.is_valid())
			_need_kind("begin_scene", p_env, KIND_ENVIRONMENT);
		_scene_open = true;
		_close_canvas();
		_drawn();
	}
	virtual void begin_shadow_map(RID p_light_instance, int p_shadow_pass) override {
		RR_OP("begin_shadow_map").id(p_light_instance).i(p_shadow_pass);
		_need_frame("begin_shadow_map");
		_need_outside_3d("begin_shadow_map");
		if (_need_kind("begin_shadow_map", p_light_instance, KIND_LIGHT_INSTANCE) && !_near_shadows.count(p_light_instance.get_id()))
			_violation("begin_shadow_map", "for a light instance without a reserved near shadow buffer");
		if (p_shadow_pass < 0 || p_shadow_pass >= shadow_passes)
			_violation("begin_shadow_map", "pass index out of range");
		_shadow_open = true;
		_close_canvas();
	}
	virtual void set_camera(const Transform &p_world, const CameraMatrix &p_projection) override {
		RR_OP("set_camera");
		_need_viewport("set_camera");
		_need_outside_3d("set_camera");
		_camera_set = true;
		_shadow_cleared = false;
		_close_canvas();
	}
	virtual void add_light(RID p_light_instance) override {
		RR_OP("add_light").id(p_light_instance);
		if (!_scene_open)
			_violation("add_light", "outside begin_scene..end_scene");
		_need_kind("add_light", p_light_instance, KIND_LIGHT_INSTANCE);
	}
	virtual void add_mesh(const RID &p_mesh, const InstanceData *p_data) override {
		RR_OP("add_mesh").id(p_mesh).p(p_data); _need_instance("add_mesh", p_mesh, KIND_MESH, p_data);
	}
	virtual void add_multimesh(const RID &p_multimesh, const InstanceData *p_data) override {
		RR_OP("add_multimesh").id(p_multimesh).p(p_data); _need_instance("add_multimesh", p_multimesh, KIND_MULTIMESH, p_data);
	}
	virtual void add_immediate(const RID &p_immediate, const InstanceData *p_data) override {
		RR_OP("add_immediate").id(p_immediate).p(p_data); _need_instance("add_immediate", p_immediate, KIND_IMMEDIATE, p_data);
	}
	virtual void add_particles(const RID &p_particle_instance, const InstanceData *p_data) override {
		RR_OP("add_particles").id(p_particle_instance).p(p_data); _need_instance("add_particles", p_particle_instance, KIND_PARTICLES_INSTANCE, p_data);
	}
	virtual void end_scene() override {
		RR_OP("end_scene");
		if (!_scene_open)
			_violation("end_scene", "without begin_scene");
		_scene_open = false;
		_camera_set = false;
	}
	virtual void end_shadow_map() override {
		RR_OP("end_shadow_map");
		if (!_shadow_open)
			_violation("end_shadow_map", "without begin_shadow_map");
		_shadow_open = false;
	}
	virtual void end_frame() override {
		RR_OP("end_frame");
		if (!_in_frame)
			_violation("end_frame", "without begin_frame");
		if (_scene_open)
			_violation("end_frame", "inside begin_scene..end_scene");
		if (_shadow_open)
			_violation("end_frame", "inside begin_shadow_map..end_shadow_map");
		_in_frame = false;
		_scene_open = false;
		_shadow_open = false;
		_close_canvas();
	}
	virtual void flush_frame() override {
		RR_OP("flush_frame");
	}
	virtual void begin_canvas_bg() override {
		RR_OP("begin_canvas_bg"); _need_viewport("begin_canvas_bg"); _need_outside_3d("begin_canvas_bg");
	}
	virtual void canvas_begin() override {
		RR_OP("canvas_begin");
		_need_viewport("canvas_begin");
		_need_outside_3d("canvas_begin");
		_canvas_open = true;
		_rect_open = false;
	}
	virtual void canvas_disable_blending() override {
		RR_OP("canvas_disable_blending"); _need_canvas("canvas_disable_blending");
	}
	virtual void canvas_set_opacity(float p_opacity) override {
		RR_OP("canvas_set_opacity"); _need_canvas("canvas_set_opacity");
	}
	virtual void canvas_set_blend_mode(VisualServer::MaterialBlendMode p_mode) override {
		RR_OP("canvas_set_blend_mode").i(p_mode); _need_canvas("canvas_set_blend_mode");
	}
	virtual void canvas_begin_rect(const Matrix32 &p_transform) override {
		RR_OP("canvas_begin_rect"); _need_canvas("canvas_begin_rect"); _rect_open = true;
	}
	virtual void canvas_set_clip(bool p_clip, const Rect2 &p_rect) override {
		RR_OP("canvas_set_clip").i(p_clip).r(p_rect); _need_rect("canvas_set_clip");
	}
	virtual void canvas_end_rect() override {
		RR_OP("canvas_end_rect");
		_need_canvas("canvas_end_rect");
		if (_canvas_open && !_rect_open)
			_violation("canvas_end_rect", "without canvas_begin_rect");
		_rect_open = false;
	}
	virtual void canvas_draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width) override {
		RR_OP("canvas_draw_line").c(p_color); _need_rect("canvas_draw_line"); _drawn();
	}
	virtual void canvas_draw_rect(const Rect2 &p_rect, int p_flags, const Rect2 &p_source, RID p_texture, const Color &p_modulate) override {
		RR_OP("canvas_draw_rect").r(p_rect).i(p_flags).id(p_texture).c(p_modulate); _need_rect("canvas_draw_rect"); _drawn();
	}
	virtual void canvas_draw_style_box(const Rect2 &p_rect, RID p_texture, const float *p_margin, bool p_draw_center, const Color &p_modulate) override {
		RR_OP("canvas_draw_style_box").r(p_rect).id(p_texture).i(p_draw_center).c(p_modulate); _need_rect("canvas_draw_style_box"); _drawn();
	}
	virtual void canvas_draw_primitive(const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width) override {
		RR_OP("canvas_draw_primitive").i(p_points.size()).id(p_texture); _need_rect("canvas_draw_primitive"); _drawn();
	}
	virtual void canvas_draw_polygon(int p_vertex_count, const int *p_indices, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, const RID &p_texture, bool p_singlecolor) override {
		RR_OP("canvas_draw_polygon").i(p_vertex_count).id(p_texture).i(p_singlecolor); _need_rect("canvas_draw_polygon"); _drawn();
	}
	virtual void canvas_set_transform(const Matrix32 &p_transform) override {
		RR_OP("canvas_set_transform"); _need_rect("canvas_set_transform");
	}
	virtual void canvas_render_items(CanvasItem *p_item_list, int p_z, const Color &p_modulate, CanvasLight *p_light) override {
		RR_OP("canvas_render_items").p(p_item_list).i(p_z).c(p_modulate).p(p_light);
		_need_canvas("canvas_render_items");
		if (!p_item_list)
			_violation("canvas_render_items", "with an empty item list");
		if (p_z < -4096 || p_z > 4096)
			_violation("canvas_render_items", "z level out of -4096..4096");
		_drawn();
	}
	virtual void canvas_debug_viewport_shadows(CanvasLight *p_lights_with_shadow) override {
		RR_OP("canvas_debug_viewport_shadows").p(p_lights_with_shadow);
	}

	// ---- 2D occluders and shadow buffers (4 operations) ----
	virtual RID canvas_light_occluder_create() override {
		RR_OP("canvas_light_occluder_create"); return _make(KIND_OCCLUDER);
	}
	virtual void canvas_light_occluder_set_polylines(RID p_occluder, const DVector<Vector2> &p_lines) override {
		RR_OP("canvas_light_occluder_set_polylines").id(p_occluder).i(p_lines.size()); RR_GET(r, p_occluder, KIND_OCCLUDER); r->values[KEY_COUNT] = p_lines.size();
	}
	virtual RID canvas_light_shadow_buffer_create(int p_width) override {
		RR_OP("canvas_light_shadow_buffer_create").i(p_width); RID rid = _make(KIND_SHADOW_BUFFER); _records[rid.get_id()].width = p_width; return rid;
	}
	virtual void canvas_light_shadow_buffer_update(RID p_buffer, const Matrix32 &p_light_xform, int p_light_mask, float p_near, float p_far, CanvasLightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override {
		RR_OP("canvas_light_shadow_buffer_update").id(p_buffer).i(p_light_mask).p(p_occluders);
		_need_viewport("canvas_light_shadow_buffer_update");
		_need_outside_3d("canvas_light_shadow_buffer_update");
		_need_kind("canvas_light_shadow_buffer_update", p_buffer, KIND_SHADOW_BUFFER);
		if (!p_xform_cache)
			_violation("canvas_light_shadow_buffer_update", "without a projection to write");
	}

	// ---- environment (9 operations) ----
	virtual RID environment_create() override {
		RR_OP("environment_create"); return _make(KIND_ENVIRONMENT);
	}
	virtual void environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) override {
		RR_OP("environment_set_background").id(p_env).i(p_bg); RR_GET(r, p_env, KIND_ENVIRONMENT); r->values[KEY_MODE] = int(p_bg);
	}
	virtual VisualServer::EnvironmentBG environment_get_background(RID p_env) override {
		RR_OP("environment_get_background").id(p_env); RR_GET_V(r, p_env, KIND_ENVIRONMENT, VisualServer::EnvironmentBG(0)); return VisualServer::EnvironmentBG(int(r->value(KEY_MODE, 0)));
	}
	virtual void environment_set_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param, const Variant &p_value) override {
		RR_OP("environment_set_background_param").id(p_env).i(p_param); RR_GET(r, p_env, KIND_ENVIRONMENT); r->values[KEY_VAR + p_param] = p_value;
	}
	virtual Variant environment_get_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param) override {
		RR_OP("environment_get_background_param").id(p_env).i(p_param); RR_GET_V(r, p_env, KIND_ENVIRONMENT, Variant()); return r->value(KEY_VAR + p_param, Variant());
	}
	virtual void environment_set_enable_fx(RID p_env, VisualServer::EnvironmentFx p_effect, bool p_enabled) override {
		RR_OP("environment_set_enable_fx").id(p_env).i(p_effect).i(p_enabled); RR_GET(r, p_env, KIND_ENVIRONMENT); r->values[KEY_FX + p_effect] = p_enabled;
	}
	virtual bool environment_is_fx_enabled(RID p_env, VisualServer::EnvironmentFx p_effect) override {
		RR_OP("environment_is_fx_enabled").id(p_env).i(p_effect); RR_GET_V(r, p_env, KIND_ENVIRONMENT, false); return r->value(KEY_FX + p_effect, false);
	}
	virtual void environment_fx_set_param(RID p_env, VisualServer::EnvironmentFxParam p_param, const Variant &p_value) override {
		RR_OP("environment_fx_set_param").id(p_env).i(p_param); RR_GET(r, p_env, KIND_ENVIRONMENT); r->values[KEY_FX_PARAM + p_param] = p_value;
	}
	virtual Variant environment_fx_get_param(RID p_env, VisualServer::EnvironmentFxParam p_param) override {
		RR_OP("environment_fx_get_param").id(p_env).i(p_param); RR_GET_V(r, p_env, KIND_ENVIRONMENT, Variant()); return r->value(KEY_FX_PARAM + p_param, Variant());
	}

	// ---- sampled lights (2 operations) ----
	virtual RID sampled_light_dp_create(int p_width, int p_height) override {
		RR_OP("sampled_light_dp_create").i(p_width).i(p_height); RID rid = _make(KIND_SAMPLED_LIGHT); _records[rid.get_id()].width = p_width; _records[rid.get_id()].height = p_height; return rid;
	}
	virtual void sampled_light_dp_update(RID p_sampled_light, const Color *p_data, float p_multiplier) override {
		RR_OP("sampled_light_dp_update").id(p_sampled_light); RR_GET(r, p_sampled_light, KIND_SAMPLED_LIGHT); r->values[KEY_VAR] = p_multiplier;
	}

	// ---- kind tests (13 operations) ----
	virtual bool is_texture(const RID &p_rid) override {
		RR_OP("is_texture").id(p_rid); return _get(p_rid, KIND_TEXTURE) != NULL;
	}
	virtual bool is_material(const RID &p_rid) override {
		RR_OP("is_material").id(p_rid); return _get(p_rid, KIND_MATERIAL) != NULL;
	}
	virtual bool is_mesh(const RID &p_rid) override {
		RR_OP("is_mesh").id(p_rid); return _get(p_rid, KIND_MESH) != NULL;
	}
	virtual bool is_multimesh(const RID &p_rid) override {
		RR_OP("is_multimesh").id(p_rid); return _get(p_rid, KIND_MULTIMESH) != NULL;
	}
	virtual bool is_immediate(const RID &p_rid) override {
		RR_OP("is_immediate").id(p_rid); return _get(p_rid, KIND_IMMEDIATE) != NULL;
	}
	virtual bool is_particles(const RID &p_rid) override {
		RR_OP("is_particles").id(p_rid); return _get(p_rid, KIND_PARTICLES) != NULL;
	}
	virtual bool is_light(const RID &p_rid) override {
		RR_OP("is_light").id(p_rid); return _get(p_rid, KIND_LIGHT) != NULL;
	}
	virtual bool is_light_instance(const RID &p_rid) override {
		RR_OP("is_light_instance").id(p_rid); return _get(p_rid, KIND_LIGHT_INSTANCE) != NULL;
	}
	virtual bool is_particles_instance(const RID &p_rid) override {
		RR_OP("is_particles_instance").id(p_rid); return _get(p_rid, KIND_PARTICLES_INSTANCE) != NULL;
	}
	virtual bool is_skeleton(const RID &p_rid) override {
		RR_OP("is_skeleton").id(p_rid); return _get(p_rid, KIND_SKELETON) != NULL;
	}
	virtual bool is_environment(const RID &p_rid) override {
		RR_OP("is_environment").id(p_rid); return _get(p_rid, KIND_ENVIRONMENT) != NULL;
	}
	virtual bool is_shader(const RID &p_rid) override {
		RR_OP("is_shader").id(p_rid); return _get(p_rid, KIND_SHADER) != NULL;
	}
	virtual bool is_canvas_light_occluder(const RID &p_rid) override {
		RR_OP("is_canvas_light_occluder").id(p_rid); return _get(p_rid, KIND_OCCLUDER) != NULL;
	}

	// ---- remaining (7 operations) ----
	virtual void free(const RID &p_rid) override {
		RR_OP("free").id(p_rid);
		std::map<uint32_t, Record>::iterator it = _records.find(p_rid.get_id());
		ERR_FAIL_COND(it == _records.end());
		if (it->second.kind == KIND_MATERIAL)
			_free_fixed_material(p_rid);
		if (it->second.kind == KIND_RENDER_TARGET)
			_records.erase(it->second.base.get_id());
		_records.erase(p_rid.get_id());
	}
	virtual void init() override {
		_op("init", false); // before init by definition
		if (_inited)
			_violation("init", "called twice");
		_inited = true;
	}
	virtual void finish() override {
		RR_OP("finish");
		if (!_inited || _finished)
			_violation("finish", "without init");
		if (_in_frame)
			_violation("finish", "inside a frame");
		_finished = true;
	}
	virtual bool needs_to_draw_next_frame() override {
		RR_OP("needs_to_draw_next_frame");
		if (_in_frame)
			_violation("needs_to_draw_next_frame", "inside a frame");
		return draw_next_frame;
	}
	virtual void reload_vram() override {
		RR_OP("reload_vram");
	}
	virtual bool has_feature(VisualServer::Features p_feature) override {
		RR_OP("has_feature").i(p_feature); return features & (1u << p_feature);
	}
	virtual int get_render_info(VisualServer::RenderInfo p_info) override {
		RR_OP("get_render_info").i(p_info); return 0;
	}

#undef RR_OP
#undef RR_GET
#undef RR_GET_V
#undef RR_CHECK
#undef RR_CHECK_V
#undef RR_SURFACE
#undef RR_SURFACE_V
};

#endif // VARLO_TESTS_SERVERS_VISUAL_RECORDING_RASTERIZER_H
