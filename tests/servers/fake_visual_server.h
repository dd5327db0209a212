// A VisualServer for tests: it implements every operation by recording the
// call (name, arguments as Variants, calling thread) and answering with a
// neutral value, except for the little state that the server's built-in
// routines read back (textures, mesh surfaces, materials, instances, viewport
// rectangles), so that those routines can be checked without a driver.
//
// Arguments are recorded as: RIDs by their id (int), enumerations as int,
// ViewportRect as the text "ViewportRect(x, y, width, height)", raw pointers
// as hexadecimal text, a list of property infos by its size, everything else
// as the Variant of the value. Create calls hand out fresh, distinct, valid
// RIDs and record them as the call's result.
//
// The log is guarded by a lock because the render-thread wrapper tests read
// it from other threads than the one making the calls; benchmarks switch
// recording off with log_calls = false.
#ifndef VARLO_TESTS_SERVERS_FAKE_VISUAL_SERVER_H
#define VARLO_TESTS_SERVERS_FAKE_VISUAL_SERVER_H

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "servers/visual_server.h"

#include <cstdio>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace fake_visual_server_detail {

inline Variant arg(const RID &p_rid) {
	return Variant((int)p_rid.get_id());
}

inline Variant arg(const VisualServer::ViewportRect &p_rect) {
	char buf[96];
	snprintf(buf, sizeof(buf), "ViewportRect(%d, %d, %d, %d)", p_rect.x, p_rect.y, p_rect.width, p_rect.height);
	return Variant(String(buf));
}

inline Variant arg(const List<PropertyInfo> &p_list) {
	return Variant(p_list.size());
}

// Raw pointers (out-lists, the pointer form of triangle arrays): the address,
// so a test can check that the same array arrived.
template <class T>
inline Variant arg(T *p_ptr) {
	char buf[32];
	snprintf(buf, sizeof(buf), "%p", (const void *)p_ptr);
	return Variant(String(buf));
}

template <class T>
inline Variant arg(const T &p_value) {
	if constexpr (std::is_enum<T>::value)
		return Variant((int)p_value);
	else
		return Variant(p_value);
}

} // namespace fake_visual_server_detail

/// Records every call; keeps just enough state for the built-in routines.
class FakeVisualServer : public VisualServer {
public:
	/// One recorded call.
	struct Call {
		String name;
		std::vector<Variant> args;
		Variant result; ///< the RID id a create call handed out; nil otherwise
		Thread::ID thread = 0; ///< Thread::get_caller_ID() of the caller
	};

	/// A texture as allocated and filled.
	struct Texture {
		bool allocated = false;
		int width = 0;
		int height = 0;
		Image::Format format = Image::FORMAT_GRAYSCALE;
		uint32_t flags = 0;
		Image data[6]; ///< per cube side
	};

	/// A surface as added.
	struct Surface {
		PrimitiveType primitive = PRIMITIVE_POINTS;
		Array arrays;
		Array blend_shapes;
		bool alpha_sort = false;
		RID material;
		bool owned = false;
	};

	/// A material or fixed material.
	struct Material {
		bool fixed = false;
		bool flags[MATERIAL_FLAG_MAX] = {};
		MaterialDepthDrawMode depth_draw_mode = MATERIAL_DEPTH_DRAW_OPAQUE_ONLY;
		bool fixed_flags[FIXED_MATERIAL_FLAG_MAX] = {};
		Variant params[FIXED_MATERIAL_PARAM_MAX];
		RID textures[FIXED_MATERIAL_PARAM_MAX];
	};

	/// Set false to stop recording (benchmarks).
	bool log_calls = true;
	/// What has_feature answers, per Features value.
	bool features[3] = { false, false, false };

	// ---- reading the log (any thread) --------------------------------
	/// A copy of every recorded call, in order.
	std::vector<Call> calls() const {
		MutexLock lock(mutex);
		return log;
	}
	/// The recorded calls of one operation, in order.
	std::vector<Call> calls_named(const String &p_name) const {
		MutexLock lock(mutex);
		std::vector<Call> found;
		for (const Call &c : log)
			if (c.name == p_name)
				found.push_back(c);
		return found;
	}
	/// How many times the operation was called.
	int count(const String &p_name) const {
		MutexLock lock(mutex);
		int n = 0;
		for (const Call &c : log)
			n += c.name == p_name ? 1 : 0;
		return n;
	}
	/// The names of all recorded calls, in order.
	std::vector<String> call_names() const {
		MutexLock lock(mutex);
		std::vector<String> names;
		for (const Call &c : log)
			names.push_back(c.name);
		return names;
	}
	/// The last call of that name; a Call with an empty name when none.
	Call last(const String &p_name) const {
		MutexLock lock(mutex);
		for (auto it = log.rbegin(); it != log.rend(); ++it)
			if (it->name == p_name)
				return *it;
		return Call();
	}
	void clear_log() {
		MutexLock lock(mutex);
		log.clear();
	}

	// ---- reading the kept state ----------------------------------------
	/// Whether this server handed out p_rid and it has not been freed.
	bool is_live(RID p_rid) const {
		MutexLock lock(mutex);
		return live.count(p_rid.get_id()) != 0;
	}
	/// How many handed-out RIDs are not freed yet.
	int live_count() const {
		MutexLock lock(mutex);
		return (int)live.size();
	}
	/// The surfaces added to a mesh, in order (empty for an unknown mesh).
	std::vector<Surface> surfaces(RID p_mesh) const {
		MutexLock lock(mutex);
		auto it = meshes.find(p_mesh.get_id());
		return it == meshes.end() ? std::vector<Surface>() : it->second;
	}
	/// The kept texture state (a default one for an unknown texture).
	Texture texture(RID p_texture) const {
		MutexLock lock(mutex);
		auto it = textures.find(p_texture.get_id());
		return it == textures.end() ? Texture() : it->second;
	}
	/// The kept material state (a default one for an unknown material).
	Material material(RID p_material) const {
		MutexLock lock(mutex);
		auto it = materials.find(p_material.get_id());
		return it == materials.end() ? Material() : it->second;
	}
	/// The cached RIDs of the base class, for checks of the built-in routines.
	RID cached_test_texture() const { return test_texture; }
	RID cached_white_texture() const { return white_texture; }
	RID cached_test_material() const { return test_material; }
	RID cached_material_2d(int p_index) const { return material_2d[p_index]; }

private:
	// Makes RIDs from the process-wide counter that every table shares, so
	// they never collide with RIDs of real tables in the same test.
	class RidMaker : public RID_OwnerBase {
	public:
		RID make() {
			RID rid;
			set_id(rid, new_ID());
			set_ownage(rid);
			return rid;
		}
		bool owns(const RID &p_rid) const override { return false; }
		void get_owned_list(List<RID> *p_owned) const override {}
	};

	Mutex *mutex;
	RidMaker rid_maker;
	std::vector<Call> log;
	std::set<ID> live;
	std::map<ID, Texture> textures;
	std::map<ID, std::vector<Surface>> meshes;
	std::map<ID, Material> materials;
	std::map<ID, std::pair<RID, RID>> instances; // base, scenario
	std::map<ID, ViewportRect> viewport_rects;
	RID test_cube;

	template <class... A>
	void _record_result(const char *p_name, const Variant &p_result, const A &...p_args) {
		if (!log_calls)
			return;
		Call c;
		c.name = p_name;
		c.args = { fake_visual_server_detail::arg(p_args)... };
		c.result = p_result;
		c.thread = Thread::get_caller_ID();
		MutexLock lock(mutex);
		log.push_back(std::move(c));
	}
	template <class... A>
	void _record(const char *p_name, const A &...p_args) {
		_record_result(p_name, Variant(), p_args...);
	}
	RID _new_rid() {
		RID rid = rid_maker.make();
		MutexLock lock(mutex);
		live.insert(rid.get_id());
		return rid;
	}
	static int _array_len(const Variant &p_array) {
		switch (p_array.get_type()) {
			case Variant::VECTOR3_ARRAY:
				return DVector<Vector3>(p_array).size();
			case Variant::VECTOR2_ARRAY:
				return DVector<Vector2>(p_array).size();
			case Variant::INT_ARRAY:
				return DVector<int>(p_array).size();
			case Variant::REAL_ARRAY:
				return DVector<float>(p_array).size();
			case Variant::COLOR_ARRAY:
				return DVector<Color>(p_array).size();
			default:
				return 0;
		}
	}
	// The surface, or null when the mesh or index is unknown; call under the lock.
	const Surface *_surface(RID p_mesh, int p_surface) const {
		auto it = meshes.find(p_mesh.get_id());
		if (it == meshes.end() || p_surface < 0 || p_surface >= (int)it->second.size())
			return nullptr;
		return &it->second[p_surface];
	}

// The operations without kept state: record, then answer the
// default-constructed value of the result type. Overrides repeat the
// interface's default arguments, so calls through a FakeVisualServer
// pointer may omit them too.
#define FVS_VOID(m_name, m_params, ...) \
	void m_name m_params override { _record(#m_name, __VA_ARGS__); }
#define FVS_RET(m_ret, m_name, m_params, ...) \
	m_ret m_name m_params override {           \
		_record(#m_name, __VA_ARGS__);         \
		return m_ret();                        \
	}
#define FVS_CREATE(m_name)                           \
	RID m_name() override {                          \
		RID rid = _new_rid();                        \
		_record_result(#m_name, (int)rid.get_id());  \
		return rid;                                  \
	}
#define FVS_CREATE_ARGS(m_name, m_params, ...)                    \
	RID m_name m_params override {                                \
		RID rid = _new_rid();                                     \
		_record_result(#m_name, (int)rid.get_id(), __VA_ARGS__);  \
		return rid;                                               \
	}

public:

	// ---- texture -------------------------------------------------------
	RID texture_create() override {
		RID rid = _new_rid();
		{
			MutexLock lock(mutex);
			textures[rid.get_id()] = Texture();
		}
		_record_result("texture_create", (int)rid.get_id());
		return rid;
	}
	void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) override {
		_record("texture_allocate", p_texture, p_width, p_height, p_format, p_flags);
		MutexLock lock(mutex);
		auto it = textures.find(p_texture.get_id());
		if (it == textures.end())
			return;
		it->second.allocated = true;
		it->second.width = p_width;
		it->second.height = p_height;
		it->second.format = p_format;
		it->second.flags = p_flags;
	}
	void texture_set_data(RID p_texture, const Image &p_image, CubeMapSide p_cube_side) override {
		_record("texture_set_data", p_texture, p_image, p_cube_side);
		MutexLock lock(mutex);
		auto it = textures.find(p_texture.get_id());
		if (it != textures.end() && p_cube_side >= 0 && p_cube_side < 6)
			it->second.data[p_cube_side] = p_image;
	}
	Image texture_get_data(RID p_texture, CubeMapSide p_cube_side) override {
		_record("texture_get_data", p_texture, p_cube_side);
		MutexLock lock(mutex);
		auto it = textures.find(p_texture.get_id());
		if (it == textures.end() || p_cube_side < 0 || p_cube_side >= 6)
			return Image();
		return it->second.data[p_cube_side];
	}
	void texture_set_flags(RID p_texture, uint32_t p_flags) override {
		_record("texture_set_flags", p_texture, p_flags);
		MutexLock lock(mutex);
		auto it = textures.find(p_texture.get_id());
		if (it != textures.end())
			it->second.flags = p_flags;
	}
	uint32_t texture_get_flags(RID p_texture) override {
		_record("texture_get_flags", p_texture);
		return texture(p_texture).flags;
	}
	Image::Format texture_get_format(RID p_texture) override {
		_record("texture_get_format", p_texture);
		return texture(p_texture).format;
	}
	uint32_t texture_get_width(RID p_texture) override {
		_record("texture_get_width", p_texture);
		return texture(p_texture).width;
	}
	uint32_t texture_get_height(RID p_texture) override {
		_record("texture_get_height", p_texture);
		return texture(p_texture).height;
	}

	// ---- material flags and depth mode (kept for materials of any kind) --
	void material_set_flag(RID p_material, MaterialFlag p_flag, bool p_enabled) override {
		_record("material_set_flag", p_material, p_flag, p_enabled);
		MutexLock lock(mutex);
		if (p_flag >= 0 && p_flag < MATERIAL_FLAG_MAX)
			materials[p_material.get_id()].flags[p_flag] = p_enabled;
	}
	bool material_get_flag(RID p_material, MaterialFlag p_flag) override {
		_record("material_get_flag", p_material, p_flag);
		if (p_flag < 0 || p_flag >= MATERIAL_FLAG_MAX)
			return false;
		return material(p_material).flags[p_flag];
	}
	void material_set_depth_draw_mode(RID p_material, MaterialDepthDrawMode p_mode) override {
		_record("material_set_depth_draw_mode", p_material, p_mode);
		MutexLock lock(mutex);
		materials[p_material.get_id()].depth_draw_mode = p_mode;
	}
	MaterialDepthDrawMode material_get_depth_draw_mode(RID p_material) override {
		_record("material_get_depth_draw_mode", p_material);
		return material(p_material).depth_draw_mode;
	}

	// ---- fixed material -------------------------------------------------
	RID fixed_material_create() override {
		RID rid = _new_rid();
		{
			MutexLock lock(mutex);
			materials[rid.get_id()].fixed = true;
		}
		_record_result("fixed_material_create", (int)rid.get_id());
		return rid;
	}
	void fixed_material_set_flag(RID p_material, FixedMaterialFlags p_flag, bool p_enabled) override {
		_record("fixed_material_set_flag", p_material, p_flag, p_enabled);
		MutexLock lock(mutex);
		if (p_flag >= 0 && p_flag < FIXED_MATERIAL_FLAG_MAX)
			materials[p_material.get_id()].fixed_flags[p_flag] = p_enabled;
	}
	bool fixed_material_get_flag(RID p_material, FixedMaterialFlags p_flag) override {
		_record("fixed_material_get_flag", p_material, p_flag);
		if (p_flag < 0 || p_flag >= FIXED_MATERIAL_FLAG_MAX)
			return false;
		return material(p_material).fixed_flags[p_flag];
	}
	void fixed_material_set_param(RID p_material, FixedMaterialParam p_parameter, const Variant &p_value) override {
		_record("fixed_material_set_param", p_material, p_parameter, p_value);
		MutexLock lock(mutex);
		if (p_parameter >= 0 && p_parameter < FIXED_MATERIAL_PARAM_MAX)
			materials[p_material.get_id()].params[p_parameter] = p_value;
	}
	Variant fixed_material_get_param(RID p_material, FixedMaterialParam p_parameter) override {
		_record("fixed_material_get_param", p_material, p_parameter);
		if (p_parameter < 0 || p_parameter >= FIXED_MATERIAL_PARAM_MAX)
			return Variant();
		return material(p_material).params[p_parameter];
	}
	void fixed_material_set_texture(RID p_material, FixedMaterialParam p_parameter, RID p_texture) override {
		_record("fixed_material_set_texture", p_material, p_parameter, p_texture);
		MutexLock lock(mutex);
		if (p_parameter >= 0 && p_parameter < FIXED_MATERIAL_PARAM_MAX)
			materials[p_material.get_id()].textures[p_parameter] = p_texture;
	}
	RID fixed_material_get_texture(RID p_material, FixedMaterialParam p_parameter) override {
		_record("fixed_material_get_texture", p_material, p_parameter);
		if (p_parameter < 0 || p_parameter >= FIXED_MATERIAL_PARAM_MAX)
			return RID();
		return material(p_material).textures[p_parameter];
	}

	// ---- mesh -------------------------------------------------------------
	RID mesh_create() override {
		RID rid = _new_rid();
		{
			MutexLock lock(mutex);
			meshes[rid.get_id()];
		}
		_record_result("mesh_create", (int)rid.get_id());
		return rid;
	}
	void mesh_add_surface(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) override {
		_record("mesh_add_surface", p_mesh, p_primitive, p_arrays, p_blend_shapes, p_alpha_sort);
		MutexLock lock(mutex);
		auto it = meshes.find(p_mesh.get_id());
		if (it == meshes.end())
			return;
		Surface s;
		s.primitive = p_primitive;
		s.arrays = p_arrays;
		s.blend_shapes = p_blend_shapes;
		s.alpha_sort = p_alpha_sort;
		it->second.push_back(s);
	}
	Array mesh_get_surface_arrays(RID p_mesh, int p_surface) override {
		_record("mesh_get_surface_arrays", p_mesh, p_surface);
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->arrays : Array();
	}
	Array mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) override {
		_record("mesh_get_surface_morph_arrays", p_mesh, p_surface);
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->blend_shapes : Array();
	}
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned = false) override {
		_record("mesh_surface_set_material", p_mesh, p_surface, p_material, p_owned);
		MutexLock lock(mutex);
		Surface *s = const_cast<Surface *>(_surface(p_mesh, p_surface));
		if (s) {
			s->material = p_material;
			s->owned = p_owned;
		}
	}
	RID mesh_surface_get_material(RID p_mesh, int p_surface) override {
		_record("mesh_surface_get_material", p_mesh, p_surface);
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->material : RID();
	}
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) override {
		_record("mesh_surface_get_array_len", p_mesh, p_surface);
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		if (!s)
			return -1;
		return s->arrays.size() > ARRAY_VERTEX ? _array_len(s->arrays[ARRAY_VERTEX]) : 0;
	}
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) override {
		_record("mesh_surface_get_array_index_len", p_mesh, p_surface);
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		if (!s)
			return -1;
		return s->arrays.size() > ARRAY_INDEX ? _array_len(s->arrays[ARRAY_INDEX]) : 0;
	}
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) override {
		_record("mesh_surface_get_format", p_mesh, p_surface);
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		uint32_t format = 0;
		for (int i = 0; s && i < s->arrays.size() && i < ARRAY_MAX; i++)
			if (s->arrays[i].get_type() != Variant::NIL)
				format |= 1 << i;
		return format;
	}
	PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) override {
		_record("mesh_surface_get_primitive_type", p_mesh, p_surface);
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->primitive : PRIMITIVE_POINTS;
	}
	int mesh_get_surface_count(RID p_mesh) override {
		_record("mesh_get_surface_count", p_mesh);
		MutexLock lock(mutex);
		auto it = meshes.find(p_mesh.get_id());
		return it == meshes.end() ? -1 : (int)it->second.size();
	}

	// ---- viewport rectangle ---------------------------------------------
	void viewport_set_rect(RID p_viewport, const ViewportRect &p_rect) override {
		_record("viewport_set_rect", p_viewport, p_rect);
		MutexLock lock(mutex);
		viewport_rects[p_viewport.get_id()] = p_rect;
	}
	ViewportRect viewport_get_rect(RID p_viewport) override {
		_record("viewport_get_rect", p_viewport);
		MutexLock lock(mutex);
		auto it = viewport_rects.find(p_viewport.get_id());
		return it == viewport_rects.end() ? ViewportRect() : it->second;
	}

	// ---- instance base and scenario ---------------------------------------
	RID instance_create() override {
		RID rid = _new_rid();
		{
			MutexLock lock(mutex);
			instances[rid.get_id()];
		}
		_record_result("instance_create", (int)rid.get_id());
		return rid;
	}
	void instance_set_base(RID p_instance, RID p_base) override {
		_record("instance_set_base", p_instance, p_base);
		MutexLock lock(mutex);
		auto it = instances.find(p_instance.get_id());
		if (it != instances.end())
			it->second.first = p_base;
	}
	RID instance_get_base(RID p_instance) override {
		_record("instance_get_base", p_instance);
		MutexLock lock(mutex);
		auto it = instances.find(p_instance.get_id());
		return it == instances.end() ? RID() : it->second.first;
	}
	void instance_set_scenario(RID p_instance, RID p_scenario) override {
		_record("instance_set_scenario", p_instance, p_scenario);
		MutexLock lock(mutex);
		auto it = instances.find(p_instance.get_id());
		if (it != instances.end())
			it->second.second = p_scenario;
	}
	RID instance_get_scenario(RID p_instance) override {
		_record("instance_get_scenario", p_instance);
		MutexLock lock(mutex);
		auto it = instances.find(p_instance.get_id());
		return it == instances.end() ? RID() : it->second.second;
	}

	// ---- release, frame, features -------------------------------------------
	void free(RID p_rid) override {
		_record("free", p_rid);
		MutexLock lock(mutex);
		ID id = p_rid.get_id();
		live.erase(id);
		textures.erase(id);
		meshes.erase(id);
		materials.erase(id);
		instances.erase(id);
		viewport_rects.erase(id);
	}
	void draw() override { _record("draw"); }
	void flush() override { _record("flush"); }
	bool has_changed() override {
		_record("has_changed");
		return false;
	}
	void init() override { _record("init"); }
	void finish() override { _record("finish"); }
	/// Made once, like the concrete server's cached cube; here an empty mesh.
	RID get_test_cube() override {
		_record("get_test_cube");
		if (!test_cube.is_valid())
			test_cube = mesh_create();
		return test_cube;
	}
	bool has_feature(Features p_feature) override {
		_record("has_feature", p_feature);
		return p_feature >= 0 && p_feature < 3 ? features[p_feature] : false;
	}

	// ---- every other operation ---------------------------------------------
	FVS_VOID(texture_set_size_override, (RID p_texture, int p_width, int p_height), p_texture, p_width, p_height)
	FVS_RET(bool, texture_can_stream, (RID p_texture), p_texture)
	FVS_VOID(texture_set_reload_hook, (RID p_texture, ObjectID p_owner, const StringName &p_function), p_texture, p_owner, p_function)
	FVS_CREATE_ARGS(shader_create, (ShaderMode p_mode = SHADER_MATERIAL), p_mode)
	FVS_VOID(shader_set_mode, (RID p_shader, ShaderMode p_mode), p_shader, p_mode)
	FVS_RET(ShaderMode, shader_get_mode, (RID p_shader), p_shader)
	FVS_VOID(shader_set_code, (RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs), p_shader, p_vertex, p_fragment, p_light, p_vertex_ofs, p_fragment_ofs, p_light_ofs)
	FVS_RET(String, shader_get_fragment_code, (RID p_shader), p_shader)
	FVS_RET(String, shader_get_vertex_code, (RID p_shader), p_shader)
	FVS_RET(String, shader_get_light_code, (RID p_shader), p_shader)
	FVS_VOID(shader_get_param_list, (RID p_shader, List<PropertyInfo> *p_param_list), p_shader, p_param_list)
	FVS_VOID(shader_set_default_texture_param, (RID p_shader, const StringName &p_name, RID p_texture), p_shader, p_name, p_texture)
	FVS_RET(RID, shader_get_default_texture_param, (RID p_shader, const StringName &p_name), p_shader, p_name)
	FVS_CREATE(material_create)
	FVS_VOID(material_set_shader, (RID p_material, RID p_shader), p_material, p_shader)
	FVS_RET(RID, material_get_shader, (RID p_material), p_material)
	FVS_VOID(material_set_param, (RID p_material, const StringName &p_param, const Variant &p_value), p_material, p_param, p_value)
	FVS_RET(Variant, material_get_param, (RID p_material, const StringName &p_param), p_material, p_param)
	FVS_VOID(material_set_blend_mode, (RID p_material, MaterialBlendMode p_mode), p_material, p_mode)
	FVS_RET(MaterialBlendMode, material_get_blend_mode, (RID p_material), p_material)
	FVS_VOID(material_set_line_width, (RID p_material, float p_line_width), p_material, p_line_width)
	FVS_RET(float, material_get_line_width, (RID p_material), p_material)
	FVS_VOID(fixed_material_set_light_shader, (RID p_material, FixedMaterialLightShader p_shader), p_material, p_shader)
	FVS_RET(FixedMaterialLightShader, fixed_material_get_light_shader, (RID p_material), p_material)
	FVS_VOID(fixed_material_set_texcoord_mode, (RID p_material, FixedMaterialParam p_parameter, FixedMaterialTexCoordMode p_mode), p_material, p_parameter, p_mode)
	FVS_RET(FixedMaterialTexCoordMode, fixed_material_get_texcoord_mode, (RID p_material, FixedMaterialParam p_parameter), p_material, p_parameter)
	FVS_VOID(fixed_material_set_uv_transform, (RID p_material, const Transform &p_transform), p_material, p_transform)
	FVS_RET(Transform, fixed_material_get_uv_transform, (RID p_material), p_material)
	FVS_VOID(fixed_material_set_point_size, (RID p_material, float p_size), p_material, p_size)
	FVS_RET(float, fixed_material_get_point_size, (RID p_material), p_material)
	FVS_VOID(mesh_add_custom_surface, (RID p_mesh, const Variant &p_dat), p_mesh, p_dat)
	FVS_VOID(mesh_set_morph_target_count, (RID p_mesh, int p_amount), p_mesh, p_amount)
	FVS_RET(int, mesh_get_morph_target_count, (RID p_mesh), p_mesh)
	FVS_VOID(mesh_set_morph_target_mode, (RID p_mesh, MorphTargetMode p_mode), p_mesh, p_mode)
	FVS_RET(MorphTargetMode, mesh_get_morph_target_mode, (RID p_mesh), p_mesh)
	FVS_VOID(mesh_remove_surface, (RID p_mesh, int p_surface), p_mesh, p_surface)
	FVS_VOID(mesh_set_custom_aabb, (RID p_mesh, const AABB &p_aabb), p_mesh, p_aabb)
	FVS_RET(AABB, mesh_get_custom_aabb, (RID p_mesh), p_mesh)
	FVS_CREATE(multimesh_create)
	FVS_VOID(multimesh_set_instance_count, (RID p_multimesh, int p_count), p_multimesh, p_count)
	FVS_RET(int, multimesh_get_instance_count, (RID p_multimesh), p_multimesh)
	FVS_VOID(multimesh_set_mesh, (RID p_multimesh, RID p_mesh), p_multimesh, p_mesh)
	FVS_VOID(multimesh_set_aabb, (RID p_multimesh, const AABB &p_aabb), p_multimesh, p_aabb)
	FVS_VOID(multimesh_instance_set_transform, (RID p_multimesh, int p_index, const Transform &p_transform), p_multimesh, p_index, p_transform)
	FVS_VOID(multimesh_instance_set_color, (RID p_multimesh, int p_index, const Color &p_color), p_multimesh, p_index, p_color)
	FVS_RET(RID, multimesh_get_mesh, (RID p_multimesh), p_multimesh)
	FVS_RET(AABB, multimesh_get_aabb, (RID p_multimesh, const AABB &p_aabb), p_multimesh, p_aabb)
	FVS_RET(Transform, multimesh_instance_get_transform, (RID p_multimesh, int p_index), p_multimesh, p_index)
	FVS_RET(Color, multimesh_instance_get_color, (RID p_multimesh, int p_index), p_multimesh, p_index)
	FVS_VOID(multimesh_set_visible_instances, (RID p_multimesh, int p_visible), p_multimesh, p_visible)
	FVS_RET(int, multimesh_get_visible_instances, (RID p_multimesh), p_multimesh)
	FVS_CREATE(immediate_create)
	FVS_VOID(immediate_begin, (RID p_immediate, PrimitiveType p_primitive, RID p_texture), p_immediate, p_primitive, p_texture)
	FVS_VOID(immediate_vertex, (RID p_immediate, const Vector3 &p_vertex), p_immediate, p_vertex)
	FVS_VOID(immediate_normal, (RID p_immediate, const Vector3 &p_normal), p_immediate, p_normal)
	FVS_VOID(immediate_tangent, (RID p_immediate, const Plane &p_tangent), p_immediate, p_tangent)
	FVS_VOID(immediate_color, (RID p_immediate, const Color &p_color), p_immediate, p_color)
	FVS_VOID(immediate_uv, (RID p_immediate, const Vector2 &p_uv), p_immediate, p_uv)
	FVS_VOID(immediate_uv2, (RID p_immediate, const Vector2 &p_uv2), p_immediate, p_uv2)
	FVS_VOID(immediate_end, (RID p_immediate), p_immediate)
	FVS_VOID(immediate_clear, (RID p_immediate), p_immediate)
	FVS_VOID(immediate_set_material, (RID p_immediate, RID p_material), p_immediate, p_material)
	FVS_RET(RID, immediate_get_material, (RID p_immediate), p_immediate)
	FVS_CREATE(particles_create)
	FVS_VOID(particles_set_amount, (RID p_particles, int p_amount), p_particles, p_amount)
	FVS_RET(int, particles_get_amount, (RID p_particles), p_particles)
	FVS_VOID(particles_set_emitting, (RID p_particles, bool p_emitting), p_particles, p_emitting)
	FVS_RET(bool, particles_is_emitting, (RID p_particles), p_particles)
	FVS_VOID(particles_set_visibility_aabb, (RID p_particles, const AABB &p_visibility), p_particles, p_visibility)
	FVS_RET(AABB, particles_get_visibility_aabb, (RID p_particles), p_particles)
	FVS_VOID(particles_set_emission_half_extents, (RID p_particles, const Vector3 &p_half_extents), p_particles, p_half_extents)
	FVS_RET(Vector3, particles_get_emission_half_extents, (RID p_particles), p_particles)
	FVS_VOID(particles_set_emission_base_velocity, (RID p_particles, const Vector3 &p_base_velocity), p_particles, p_base_velocity)
	FVS_RET(Vector3, particles_get_emission_base_velocity, (RID p_particles), p_particles)
	FVS_VOID(particles_set_emission_points, (RID p_particles, const DVector<Vector3> &p_points), p_particles, p_points)
	FVS_RET(DVector<Vector3>, particles_get_emission_points, (RID p_particles), p_particles)
	FVS_VOID(particles_set_gravity_normal, (RID p_particles, const Vector3 &p_normal), p_particles, p_normal)
	FVS_RET(Vector3, particles_get_gravity_normal, (RID p_particles), p_particles)
	FVS_VOID(particles_set_variable, (RID p_particles, ParticleVariable p_variable, float p_value), p_particles, p_variable, p_value)
	FVS_RET(float, particles_get_variable, (RID p_particles, ParticleVariable p_variable), p_particles, p_variable)
	FVS_VOID(particles_set_randomness, (RID p_particles, ParticleVariable p_variable, float p_randomness), p_particles, p_variable, p_randomness)
	FVS_RET(float, particles_get_randomness, (RID p_particles, ParticleVariable p_variable), p_particles, p_variable)
	FVS_VOID(particles_set_color_phases, (RID p_particles, int p_phases), p_particles, p_phases)
	FVS_RET(int, particles_get_color_phases, (RID p_particles), p_particles)
	FVS_VOID(particles_set_color_phase_pos, (RID p_particles, int p_phase, float p_pos), p_particles, p_phase, p_pos)
	FVS_RET(float, particles_get_color_phase_pos, (RID p_particles, int p_phase), p_particles, p_phase)
	FVS_VOID(particles_set_color_phase_color, (RID p_particles, int p_phase, const Color &p_color), p_particles, p_phase, p_color)
	FVS_RET(Color, particles_get_color_phase_color, (RID p_particles, int p_phase), p_particles, p_phase)
	FVS_VOID(particles_set_attractors, (RID p_particles, int p_attractors), p_particles, p_attractors)
	FVS_RET(int, particles_get_attractors, (RID p_particles), p_particles)
	FVS_VOID(particles_set_attractor_pos, (RID p_particles, int p_attractor, const Vector3 &p_pos), p_particles, p_attractor, p_pos)
	FVS_RET(Vector3, particles_get_attractor_pos, (RID p_particles, int p_attractor), p_particles, p_attractor)
	FVS_VOID(particles_set_attractor_strength, (RID p_particles, int p_attractor, float p_force), p_particles, p_attractor, p_force)
	FVS_RET(float, particles_get_attractor_strength, (RID p_particles, int p_attractor), p_particles, p_attractor)
	FVS_VOID(particles_set_material, (RID p_particles, RID p_material, bool p_owned = false), p_particles, p_material, p_owned)
	FVS_RET(RID, particles_get_material, (RID p_particles), p_particles)
	FVS_VOID(particles_set_height_from_velocity, (RID p_particles, bool p_enable), p_particles, p_enable)
	FVS_RET(bool, particles_has_height_from_velocity, (RID p_particles), p_particles)
	FVS_VOID(particles_set_use_local_coordinates, (RID p_particles, bool p_enable), p_particles, p_enable)
	FVS_RET(bool, particles_is_using_local_coordinates, (RID p_particles), p_particles)
	FVS_CREATE_ARGS(light_create, (LightType p_type), p_type)
	FVS_RET(LightType, light_get_type, (RID p_light), p_light)
	FVS_VOID(light_set_color, (RID p_light, LightColor p_type, const Color &p_color), p_light, p_type, p_color)
	FVS_RET(Color, light_get_color, (RID p_light, LightColor p_type), p_light, p_type)
	FVS_VOID(light_set_shadow, (RID p_light, bool p_enabled), p_light, p_enabled)
	FVS_RET(bool, light_has_shadow, (RID p_light), p_light)
	FVS_VOID(light_set_volumetric, (RID p_light, bool p_enabled), p_light, p_enabled)
	FVS_RET(bool, light_is_volumetric, (RID p_light), p_light)
	FVS_VOID(light_set_projector, (RID p_light, RID p_texture), p_light, p_texture)
	FVS_RET(RID, light_get_projector, (RID p_light), p_light)
	FVS_VOID(light_set_param, (RID p_light, LightParam p_var, float p_value), p_light, p_var, p_value)
	FVS_RET(float, light_get_param, (RID p_light, LightParam p_var), p_light, p_var)
	FVS_VOID(light_set_operator, (RID p_light, LightOp p_op), p_light, p_op)
	FVS_RET(LightOp, light_get_operator, (RID p_light), p_light)
	FVS_VOID(light_omni_set_shadow_mode, (RID p_light, LightOmniShadowMode p_mode), p_light, p_mode)
	FVS_RET(LightOmniShadowMode, light_omni_get_shadow_mode, (RID p_light), p_light)
	FVS_VOID(light_directional_set_shadow_mode, (RID p_light, LightDirectionalShadowMode p_mode), p_light, p_mode)
	FVS_RET(LightDirectionalShadowMode, light_directional_get_shadow_mode, (RID p_light), p_light)
	FVS_VOID(light_directional_set_shadow_param, (RID p_light, LightDirectionalShadowParam p_param, float p_value), p_light, p_param, p_value)
	FVS_RET(float, light_directional_get_shadow_param, (RID p_light, LightDirectionalShadowParam p_param), p_light, p_param)
	FVS_CREATE(skeleton_create)
	FVS_VOID(skeleton_resize, (RID p_skeleton, int p_bones), p_skeleton, p_bones)
	FVS_RET(int, skeleton_get_bone_count, (RID p_skeleton), p_skeleton)
	FVS_VOID(skeleton_bone_set_transform, (RID p_skeleton, int p_bone, const Transform &p_transform), p_skeleton, p_bone, p_transform)
	FVS_RET(Transform, skeleton_bone_get_transform, (RID p_skeleton, int p_bone), p_skeleton, p_bone)
	FVS_CREATE(room_create)
	FVS_VOID(room_set_bounds, (RID p_room, const BSP_Tree &p_bounds), p_room, p_bounds)
	FVS_RET(BSP_Tree, room_get_bounds, (RID p_room), p_room)
	FVS_CREATE(portal_create)
	FVS_VOID(portal_set_shape, (RID p_portal, const Vector<Vector2> &p_shape), p_portal, p_shape)
	FVS_RET(Vector<Vector2>, portal_get_shape, (RID p_portal), p_portal)
	FVS_VOID(portal_set_enabled, (RID p_portal, bool p_enabled), p_portal, p_enabled)
	FVS_RET(bool, portal_is_enabled, (RID p_portal), p_portal)
	FVS_VOID(portal_set_disable_distance, (RID p_portal, float p_distance), p_portal, p_distance)
	FVS_RET(float, portal_get_disable_distance, (RID p_portal), p_portal)
	FVS_VOID(portal_set_disabled_color, (RID p_portal, const Color &p_color), p_portal, p_color)
	FVS_RET(Color, portal_get_disabled_color, (RID p_portal), p_portal)
	FVS_VOID(portal_set_connect_range, (RID p_portal, float p_range), p_portal, p_range)
	FVS_RET(float, portal_get_connect_range, (RID p_portal), p_portal)
	FVS_CREATE(baked_light_create)
	FVS_VOID(baked_light_set_mode, (RID p_baked_light, BakedLightMode p_mode), p_baked_light, p_mode)
	FVS_RET(BakedLightMode, baked_light_get_mode, (RID p_baked_light), p_baked_light)
	FVS_VOID(baked_light_set_octree, (RID p_baked_light, DVector<uint8_t> p_octree), p_baked_light, p_octree)
	FVS_RET(DVector<uint8_t>, baked_light_get_octree, (RID p_baked_light), p_baked_light)
	FVS_VOID(baked_light_set_light, (RID p_baked_light, DVector<uint8_t> p_light), p_baked_light, p_light)
	FVS_RET(DVector<uint8_t>, baked_light_get_light, (RID p_baked_light), p_baked_light)
	FVS_VOID(baked_light_set_sampler_octree, (RID p_baked_light, const DVector<int> &p_sampler), p_baked_light, p_sampler)
	FVS_RET(DVector<int>, baked_light_get_sampler_octree, (RID p_baked_light), p_baked_light)
	FVS_VOID(baked_light_set_lightmap_multiplier, (RID p_baked_light, float p_multiplier), p_baked_light, p_multiplier)
	FVS_RET(float, baked_light_get_lightmap_multiplier, (RID p_baked_light), p_baked_light)
	FVS_VOID(baked_light_add_lightmap, (RID p_baked_light, RID p_texture, int p_id), p_baked_light, p_texture, p_id)
	FVS_VOID(baked_light_clear_lightmaps, (RID p_baked_light), p_baked_light)
	FVS_CREATE(baked_light_sampler_create)
	FVS_VOID(baked_light_sampler_set_param, (RID p_baked_light_sampler, BakedLightSamplerParam p_param, float p_value), p_baked_light_sampler, p_param, p_value)
	FVS_RET(float, baked_light_sampler_get_param, (RID p_baked_light_sampler, BakedLightSamplerParam p_param), p_baked_light_sampler, p_param)
	FVS_VOID(baked_light_sampler_set_resolution, (RID p_baked_light_sampler, int p_resolution), p_baked_light_sampler, p_resolution)
	FVS_RET(int, baked_light_sampler_get_resolution, (RID p_baked_light_sampler), p_baked_light_sampler)
	FVS_CREATE(camera_create)
	FVS_VOID(camera_set_perspective, (RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far), p_camera, p_fovy_degrees, p_z_near, p_z_far)
	FVS_VOID(camera_set_orthogonal, (RID p_camera, float p_size, float p_z_near, float p_z_far), p_camera, p_size, p_z_near, p_z_far)
	FVS_VOID(camera_set_transform, (RID p_camera, const Transform &p_transform), p_camera, p_transform)
	FVS_VOID(camera_set_visible_layers, (RID p_camera, uint32_t p_layers), p_camera, p_layers)
	FVS_RET(uint32_t, camera_get_visible_layers, (RID p_camera), p_camera)
	FVS_VOID(camera_set_environment, (RID p_camera, RID p_env), p_camera, p_env)
	FVS_RET(RID, camera_get_environment, (RID p_camera), p_camera)
	FVS_VOID(camera_set_use_vertical_aspect, (RID p_camera, bool p_enable), p_camera, p_enable)
	FVS_RET(bool, camera_is_using_vertical_aspect, (RID p_camera, bool p_enable), p_camera, p_enable)
	FVS_CREATE(viewport_create)
	FVS_VOID(viewport_attach_to_screen, (RID p_viewport, int p_screen), p_viewport, p_screen)
	FVS_VOID(viewport_detach, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_set_render_target_to_screen_rect, (RID p_viewport, const Rect2 &p_rect), p_viewport, p_rect)
	FVS_VOID(viewport_set_as_render_target, (RID p_viewport, bool p_enable), p_viewport, p_enable)
	FVS_VOID(viewport_set_render_target_update_mode, (RID p_viewport, RenderTargetUpdateMode p_mode), p_viewport, p_mode)
	FVS_RET(RenderTargetUpdateMode, viewport_get_render_target_update_mode, (RID p_viewport), p_viewport)
	FVS_RET(RID, viewport_get_render_target_texture, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_set_render_target_vflip, (RID p_viewport, bool p_enable), p_viewport, p_enable)
	FVS_RET(bool, viewport_get_render_target_vflip, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_set_render_target_clear_on_new_frame, (RID p_viewport, bool p_enable), p_viewport, p_enable)
	FVS_RET(bool, viewport_get_render_target_clear_on_new_frame, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_render_target_clear, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_queue_screen_capture, (RID p_viewport), p_viewport)
	FVS_RET(Image, viewport_get_screen_capture, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_set_hide_scenario, (RID p_viewport, bool p_hide), p_viewport, p_hide)
	FVS_VOID(viewport_set_hide_canvas, (RID p_viewport, bool p_hide), p_viewport, p_hide)
	FVS_VOID(viewport_set_disable_environment, (RID p_viewport, bool p_disable), p_viewport, p_disable)
	FVS_VOID(viewport_attach_camera, (RID p_viewport, RID p_camera = RID()), p_viewport, p_camera)
	FVS_VOID(viewport_set_scenario, (RID p_viewport, RID p_scenario), p_viewport, p_scenario)
	FVS_RET(RID, viewport_get_attached_camera, (RID p_viewport), p_viewport)
	FVS_RET(RID, viewport_get_scenario, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_attach_canvas, (RID p_viewport, RID p_canvas), p_viewport, p_canvas)
	FVS_VOID(viewport_remove_canvas, (RID p_viewport, RID p_canvas), p_viewport, p_canvas)
	FVS_VOID(viewport_set_canvas_transform, (RID p_viewport, RID p_canvas, const Matrix32 &p_transform), p_viewport, p_canvas, p_transform)
	FVS_RET(Matrix32, viewport_get_canvas_transform, (RID p_viewport, RID p_canvas), p_viewport, p_canvas)
	FVS_VOID(viewport_set_transparent_background, (RID p_viewport, bool p_enabled), p_viewport, p_enabled)
	FVS_RET(bool, viewport_has_transparent_background, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_set_global_canvas_transform, (RID p_viewport, const Matrix32 &p_transform), p_viewport, p_transform)
	FVS_RET(Matrix32, viewport_get_global_canvas_transform, (RID p_viewport), p_viewport)
	FVS_VOID(viewport_set_canvas_layer, (RID p_viewport, RID p_canvas, int p_layer), p_viewport, p_canvas, p_layer)
	FVS_CREATE(environment_create)
	FVS_VOID(environment_set_background, (RID p_env, EnvironmentBG p_bg), p_env, p_bg)
	FVS_RET(EnvironmentBG, environment_get_background, (RID p_env), p_env)
	FVS_VOID(environment_set_background_param, (RID p_env, EnvironmentBGParam p_param, const Variant &p_value), p_env, p_param, p_value)
	FVS_RET(Variant, environment_get_background_param, (RID p_env, EnvironmentBGParam p_param), p_env, p_param)
	FVS_VOID(environment_set_enable_fx, (RID p_env, EnvironmentFx p_effect, bool p_enabled), p_env, p_effect, p_enabled)
	FVS_RET(bool, environment_is_fx_enabled, (RID p_env, EnvironmentFx p_effect), p_env, p_effect)
	FVS_VOID(environment_fx_set_param, (RID p_env, EnvironmentFxParam p_param, const Variant &p_value), p_env, p_param, p_value)
	FVS_RET(Variant, environment_fx_get_param, (RID p_env, EnvironmentFxParam p_param), p_env, p_param)
	FVS_CREATE(scenario_create)
	FVS_VOID(scenario_set_debug, (RID p_scenario, ScenarioDebugMode p_debug_mode), p_scenario, p_debug_mode)
	FVS_VOID(scenario_set_environment, (RID p_scenario, RID p_environment), p_scenario, p_environment)
	FVS_RET(RID, scenario_get_environment, (RID p_scenario, RID p_environment), p_scenario, p_environment)
	FVS_VOID(scenario_set_fallback_environment, (RID p_scenario, RID p_environment), p_scenario, p_environment)
	FVS_VOID(instance_set_layer_mask, (RID p_instance, uint32_t p_mask), p_instance, p_mask)
	FVS_RET(uint32_t, instance_get_layer_mask, (RID p_instance), p_instance)
	FVS_RET(AABB, instance_get_base_aabb, (RID p_instance), p_instance)
	FVS_VOID(instance_set_transform, (RID p_instance, const Transform &p_transform), p_instance, p_transform)
	FVS_RET(Transform, instance_get_transform, (RID p_instance), p_instance)
	FVS_VOID(instance_attach_object_instance_ID, (RID p_instance, uint32_t p_ID), p_instance, p_ID)
	FVS_RET(uint32_t, instance_get_object_instance_ID, (RID p_instance), p_instance)
	FVS_VOID(instance_set_morph_target_weight, (RID p_instance, int p_shape, float p_weight), p_instance, p_shape, p_weight)
	FVS_RET(float, instance_get_morph_target_weight, (RID p_instance, int p_shape), p_instance, p_shape)
	FVS_VOID(instance_attach_skeleton, (RID p_instance, RID p_skeleton), p_instance, p_skeleton)
	FVS_RET(RID, instance_get_skeleton, (RID p_instance), p_instance)
	FVS_VOID(instance_set_exterior, (RID p_instance, bool p_enabled), p_instance, p_enabled)
	FVS_RET(bool, instance_is_exterior, (RID p_instance), p_instance)
	FVS_VOID(instance_set_room, (RID p_instance, RID p_room), p_instance, p_room)
	FVS_RET(RID, instance_get_room, (RID p_instance), p_instance)
	FVS_VOID(instance_set_extra_visibility_margin, (RID p_instance, real_t p_margin), p_instance, p_margin)
	FVS_RET(real_t, instance_get_extra_visibility_margin, (RID p_instance), p_instance)
	FVS_RET(Vector<RID>, instances_cull_aabb, (const AABB &p_aabb, RID p_scenario), p_aabb, p_scenario)
	FVS_RET(Vector<RID>, instances_cull_ray, (const Vector3 &p_from, const Vector3 &p_to, RID p_scenario), p_from, p_to, p_scenario)
	FVS_RET(Vector<RID>, instances_cull_convex, (const Vector<Plane> &p_convex, RID p_scenario), p_convex, p_scenario)
	FVS_VOID(instance_geometry_set_flag, (RID p_instance, InstanceFlags p_flags, bool p_enabled), p_instance, p_flags, p_enabled)
	FVS_RET(bool, instance_geometry_get_flag, (RID p_instance, InstanceFlags p_flags), p_instance, p_flags)
	FVS_VOID(instance_geometry_set_material_override, (RID p_instance, RID p_material), p_instance, p_material)
	FVS_RET(RID, instance_geometry_get_material_override, (RID p_instance), p_instance)
	FVS_VOID(instance_geometry_set_draw_range, (RID p_instance, float p_min, float p_max), p_instance, p_min, p_max)
	FVS_RET(float, instance_geometry_get_draw_range_max, (RID p_instance), p_instance)
	FVS_RET(float, instance_geometry_get_draw_range_min, (RID p_instance), p_instance)
	FVS_VOID(instance_geometry_set_baked_light, (RID p_instance, RID p_baked_light), p_instance, p_baked_light)
	FVS_RET(RID, instance_geometry_get_baked_light, (RID p_instance), p_instance)
	FVS_VOID(instance_geometry_set_baked_light_sampler, (RID p_instance, RID p_baked_light_sampler), p_instance, p_baked_light_sampler)
	FVS_RET(RID, instance_geometry_get_baked_light_sampler, (RID p_instance), p_instance)
	FVS_VOID(instance_geometry_set_baked_light_texture_index, (RID p_instance, int p_tex_id), p_instance, p_tex_id)
	FVS_RET(int, instance_geometry_get_baked_light_texture_index, (RID p_instance), p_instance)
	FVS_VOID(instance_light_set_enabled, (RID p_instance, bool p_enabled), p_instance, p_enabled)
	FVS_RET(bool, instance_light_is_enabled, (RID p_instance), p_instance)
	FVS_CREATE(canvas_create)
	FVS_VOID(canvas_set_item_mirroring, (RID p_canvas, RID p_item, const Point2 &p_mirroring), p_canvas, p_item, p_mirroring)
	FVS_RET(Point2, canvas_get_item_mirroring, (RID p_canvas, RID p_item), p_canvas, p_item)
	FVS_VOID(canvas_set_modulate, (RID p_canvas, const Color &p_color), p_canvas, p_color)
	FVS_CREATE(canvas_item_create)
	FVS_VOID(canvas_item_set_parent, (RID p_item, RID p_parent), p_item, p_parent)
	FVS_RET(RID, canvas_item_get_parent, (RID p_item), p_item)
	FVS_VOID(canvas_item_set_visible, (RID p_item, bool p_visible), p_item, p_visible)
	FVS_RET(bool, canvas_item_is_visible, (RID p_item), p_item)
	FVS_VOID(canvas_item_set_light_mask, (RID p_item, int p_mask), p_item, p_mask)
	FVS_VOID(canvas_item_set_blend_mode, (RID p_item, MaterialBlendMode p_blend), p_item, p_blend)
	FVS_VOID(canvas_item_attach_viewport, (RID p_item, RID p_viewport), p_item, p_viewport)
	FVS_VOID(canvas_item_set_transform, (RID p_item, const Matrix32 &p_transform), p_item, p_transform)
	FVS_VOID(canvas_item_set_clip, (RID p_item, bool p_clip), p_item, p_clip)
	FVS_VOID(canvas_item_set_distance_field_mode, (RID p_item, bool p_distance_field), p_item, p_distance_field)
	FVS_VOID(canvas_item_set_custom_rect, (RID p_item, bool p_custom_rect, const Rect2 &p_rect), p_item, p_custom_rect, p_rect)
	FVS_VOID(canvas_item_set_opacity, (RID p_item, float p_opacity), p_item, p_opacity)
	FVS_RET(float, canvas_item_get_opacity, (RID p_item, float p_opacity), p_item, p_opacity)
	FVS_VOID(canvas_item_set_self_opacity, (RID p_item, float p_self_opacity), p_item, p_self_opacity)
	FVS_RET(float, canvas_item_get_self_opacity, (RID p_item, float p_self_opacity), p_item, p_self_opacity)
	FVS_VOID(canvas_item_set_on_top, (RID p_item, bool p_on_top), p_item, p_on_top)
	FVS_RET(bool, canvas_item_is_on_top, (RID p_item), p_item)
	FVS_VOID(canvas_item_add_line, (RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0), p_item, p_from, p_to, p_color, p_width)
	FVS_VOID(canvas_item_add_rect, (RID p_item, const Rect2 &p_rect, const Color &p_color), p_item, p_rect, p_color)
	FVS_VOID(canvas_item_add_circle, (RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color), p_item, p_pos, p_radius, p_color)
	FVS_VOID(canvas_item_add_texture_rect, (RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false), p_item, p_rect, p_texture, p_tile, p_modulate, p_transpose)
	FVS_VOID(canvas_item_add_texture_rect_region, (RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false), p_item, p_rect, p_texture, p_src_rect, p_modulate, p_transpose)
	FVS_VOID(canvas_item_add_style_box, (RID p_item, const Rect2 &p_rect, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, bool p_draw_center, const Color &p_modulate), p_item, p_rect, p_texture, p_topleft, p_bottomright, p_draw_center, p_modulate)
	FVS_VOID(canvas_item_add_primitive, (RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width), p_item, p_points, p_colors, p_uvs, p_texture, p_width)
	FVS_VOID(canvas_item_add_polygon, (RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture), p_item, p_points, p_colors, p_uvs, p_texture)
	FVS_VOID(canvas_item_add_triangle_array, (RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, int p_count), p_item, p_indices, p_points, p_colors, p_uvs, p_texture, p_count)
	FVS_VOID(canvas_item_add_triangle_array_ptr, (RID p_item, int p_count, const int *p_indices, const Point2 *p_points, const Color *p_colors, const Point2 *p_uvs, RID p_texture), p_item, p_count, p_indices, p_points, p_colors, p_uvs, p_texture)
	FVS_VOID(canvas_item_add_set_transform, (RID p_item, const Matrix32 &p_transform), p_item, p_transform)
	FVS_VOID(canvas_item_add_set_blend_mode, (RID p_item, MaterialBlendMode p_blend), p_item, p_blend)
	FVS_VOID(canvas_item_add_clip_ignore, (RID p_item, bool p_ignore), p_item, p_ignore)
	FVS_VOID(canvas_item_set_sort_children_by_y, (RID p_item, bool p_enable), p_item, p_enable)
	FVS_VOID(canvas_item_set_z, (RID p_item, int p_z), p_item, p_z)
	FVS_VOID(canvas_item_set_z_as_relative_to_parent, (RID p_item, bool p_enable), p_item, p_enable)
	FVS_VOID(canvas_item_set_copy_to_backbuffer, (RID p_item, bool p_enable, const Rect2 &p_rect), p_item, p_enable, p_rect)
	FVS_VOID(canvas_item_clear, (RID p_item), p_item)
	FVS_VOID(canvas_item_raise, (RID p_item), p_item)
	FVS_VOID(canvas_item_set_material, (RID p_item, RID p_material), p_item, p_material)
	FVS_VOID(canvas_item_set_use_parent_material, (RID p_item, bool p_enable), p_item, p_enable)
	FVS_CREATE(canvas_light_create)
	FVS_VOID(canvas_light_attach_to_canvas, (RID p_light, RID p_canvas), p_light, p_canvas)
	FVS_VOID(canvas_light_set_enabled, (RID p_light, bool p_enabled), p_light, p_enabled)
	FVS_VOID(canvas_light_set_scale, (RID p_light, float p_scale), p_light, p_scale)
	FVS_VOID(canvas_light_set_transform, (RID p_light, const Matrix32 &p_transform), p_light, p_transform)
	FVS_VOID(canvas_light_set_texture, (RID p_light, RID p_texture), p_light, p_texture)
	FVS_VOID(canvas_light_set_texture_offset, (RID p_light, const Vector2 &p_offset), p_light, p_offset)
	FVS_VOID(canvas_light_set_color, (RID p_light, const Color &p_color), p_light, p_color)
	FVS_VOID(canvas_light_set_height, (RID p_light, float p_height), p_light, p_height)
	FVS_VOID(canvas_light_set_energy, (RID p_light, float p_energy), p_light, p_energy)
	FVS_VOID(canvas_light_set_z_range, (RID p_light, int p_min_z, int p_max_z), p_light, p_min_z, p_max_z)
	FVS_VOID(canvas_light_set_layer_range, (RID p_light, int p_min_layer, int p_max_layer), p_light, p_min_layer, p_max_layer)
	FVS_VOID(canvas_light_set_item_mask, (RID p_light, int p_mask), p_light, p_mask)
	FVS_VOID(canvas_light_set_item_shadow_mask, (RID p_light, int p_mask), p_light, p_mask)
	FVS_VOID(canvas_light_set_mode, (RID p_light, CanvasLightMode p_mode), p_light, p_mode)
	FVS_VOID(canvas_light_set_shadow_enabled, (RID p_light, bool p_enabled), p_light, p_enabled)
	FVS_VOID(canvas_light_set_shadow_buffer_size, (RID p_light, int p_size), p_light, p_size)
	FVS_VOID(canvas_light_set_shadow_esm_multiplier, (RID p_light, float p_multiplier), p_light, p_multiplier)
	FVS_CREATE(canvas_light_occluder_create)
	FVS_VOID(canvas_light_occluder_attach_to_canvas, (RID p_occluder, RID p_canvas), p_occluder, p_canvas)
	FVS_VOID(canvas_light_occluder_set_enabled, (RID p_occluder, bool p_enabled), p_occluder, p_enabled)
	FVS_VOID(canvas_light_occluder_set_polygon, (RID p_occluder, RID p_polygon), p_occluder, p_polygon)
	FVS_VOID(canvas_light_occluder_set_transform, (RID p_occluder, const Matrix32 &p_xform), p_occluder, p_xform)
	FVS_VOID(canvas_light_occluder_set_light_mask, (RID p_occluder, int p_mask), p_occluder, p_mask)
	FVS_CREATE(canvas_occluder_polygon_create)
	FVS_VOID(canvas_occluder_polygon_set_shape, (RID p_occluder_polygon, const DVector<Vector2> &p_shape, bool p_close), p_occluder_polygon, p_shape, p_close)
	FVS_VOID(canvas_occluder_polygon_set_shape_as_lines, (RID p_occluder_polygon, const DVector<Vector2> &p_shape), p_occluder_polygon, p_shape)
	FVS_VOID(canvas_occluder_polygon_set_cull_mode, (RID p_occluder_polygon, CanvasOccluderPolygonCullMode p_mode), p_occluder_polygon, p_mode)
	FVS_CREATE(canvas_item_material_create)
	FVS_VOID(canvas_item_material_set_shader, (RID p_material, RID p_shader), p_material, p_shader)
	FVS_VOID(canvas_item_material_set_shader_param, (RID p_material, const StringName &p_param, const Variant &p_value), p_material, p_param, p_value)
	FVS_RET(Variant, canvas_item_material_get_shader_param, (RID p_material, const StringName &p_param), p_material, p_param)
	FVS_VOID(canvas_item_material_set_shading_mode, (RID p_material, CanvasItemShadingMode p_mode), p_material, p_mode)
	FVS_VOID(cursor_set_rotation, (float p_rotation, int p_cursor), p_rotation, p_cursor)
	FVS_VOID(cursor_set_texture, (RID p_texture, const Point2 &p_center_offset, int p_cursor), p_texture, p_center_offset, p_cursor)
	FVS_VOID(cursor_set_visible, (bool p_visible, int p_cursor), p_visible, p_cursor)
	FVS_VOID(cursor_set_pos, (const Point2 &p_pos, int p_cursor), p_pos, p_cursor)
	FVS_VOID(black_bars_set_margins, (int p_left, int p_top, int p_right, int p_bottom), p_left, p_top, p_right, p_bottom)
	FVS_VOID(black_bars_set_images, (RID p_left, RID p_top, RID p_right, RID p_bottom), p_left, p_top, p_right, p_bottom)
	FVS_VOID(custom_shade_model_set_shader, (int p_model, RID p_shader), p_model, p_shader)
	FVS_RET(RID, custom_shade_model_get_shader, (int p_model), p_model)
	FVS_VOID(custom_shade_model_set_name, (int p_model, const String &p_name), p_model, p_name)
	FVS_RET(String, custom_shade_model_get_name, (int p_model), p_model)
	FVS_VOID(custom_shade_model_set_param_info, (int p_model, const List<PropertyInfo> &p_info), p_model, p_info)
	FVS_VOID(custom_shade_model_get_param_info, (int p_model, List<PropertyInfo> *p_info), p_model, p_info)
	FVS_RET(int, get_render_info, (RenderInfo p_info), p_info)
	FVS_VOID(set_boot_image, (const Image &p_image, const Color &p_color, bool p_scale), p_image, p_color, p_scale)
	FVS_VOID(set_default_clear_color, (const Color &p_color), p_color)


	FakeVisualServer();
	// Out of line (tests/servers/fake_visual_server.cpp): the first virtual
	// member not defined here anchors the class's table of virtual functions
	// and its hundreds of overrides in that one file instead of every test
	// that makes a server.
	~FakeVisualServer() override;
};

#undef FVS_VOID
#undef FVS_RET
#undef FVS_CREATE
#undef FVS_CREATE_ARGS

#endif // VARLO_TESTS_SERVERS_FAKE_VISUAL_SERVER_H
