/*************************************************************************/
/*  fake_visual_server.h                                                 */
/*************************************************************************/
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

// Each kind of operation takes one of two shapes in this double: a plain
// call, or a create call whose RID the double makes first. FVS_<kind>(plain,
// create) picks the macro of its shape; fake_visual_server.cpp uses the same
// map.
#define FVS_CMD(m_plain, m_create) m_plain
#define FVS_GET(m_plain, m_create) m_plain
#define FVS_FILL(m_plain, m_create) m_plain
#define FVS_FRAME(m_plain, m_create) m_plain
#define FVS_GET_ANY_THREAD(m_plain, m_create) m_plain
#define FVS_NEW(m_plain, m_create) m_create
#define FVS_NEW_POOLED(m_plain, m_create) m_create

/// What each operation of FakeVisualServer does once the call is recorded,
/// unless FakeVisualServer has a _do_ function of its own by that name:
/// nothing, answering the result type's default value (fake_visual_server.cpp).
/// A create call's gets the RID it hands out.
class FakeVisualServerDefaults : public VisualServer {
protected:
#define FVS_DEFAULT(m_ret, m_name, m_params) m_ret _do_##m_name m_params;
#define FVS_DEFAULT_NEW(m_ret, m_name, m_params) void _do_##m_name(RID p_rid);
#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) FVS_##m_kind(FVS_DEFAULT, FVS_DEFAULT_NEW)(m_ret, m_name, m_params)
#include "servers/visual_server_ops.h"
#undef FVS_DEFAULT
#undef FVS_DEFAULT_NEW
};

/// Records every call; keeps just enough state for the built-in routines.
class FakeVisualServer : public FakeVisualServerDefaults {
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
	std::map<ID, Vector<Vector2> > portal_shapes;
	std::map<ID, BSP_Tree> room_bounds;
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

	// What the operations that keep state do after the call is recorded;
	// each hides the default of FakeVisualServerDefaults by name.
	// VS_OPS_BY_HAND, but only for what a test reads back: a new operation
	// needs none.

	// ---- texture -------------------------------------------------------
	void _do_texture_create(RID p_rid) {
		MutexLock lock(mutex);
		textures[p_rid.get_id()] = Texture();
	}
	void _do_texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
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
	void _do_texture_set_data(RID p_texture, const Image &p_image, CubeMapSide p_cube_side) {
		MutexLock lock(mutex);
		auto it = textures.find(p_texture.get_id());
		if (it != textures.end() && p_cube_side >= 0 && p_cube_side < 6)
			it->second.data[p_cube_side] = p_image;
	}
	Image _do_texture_get_data(RID p_texture, CubeMapSide p_cube_side) {
		MutexLock lock(mutex);
		auto it = textures.find(p_texture.get_id());
		if (it == textures.end() || p_cube_side < 0 || p_cube_side >= 6)
			return Image();
		return it->second.data[p_cube_side];
	}
	void _do_texture_set_flags(RID p_texture, uint32_t p_flags) {
		MutexLock lock(mutex);
		auto it = textures.find(p_texture.get_id());
		if (it != textures.end())
			it->second.flags = p_flags;
	}
	uint32_t _do_texture_get_flags(RID p_texture) {
		return texture(p_texture).flags;
	}
	Image::Format _do_texture_get_format(RID p_texture) {
		return texture(p_texture).format;
	}
	uint32_t _do_texture_get_width(RID p_texture) {
		return texture(p_texture).width;
	}
	uint32_t _do_texture_get_height(RID p_texture) {
		return texture(p_texture).height;
	}

	// ---- material flags and depth mode (kept for materials of any kind) --
	void _do_material_set_flag(RID p_material, MaterialFlag p_flag, bool p_enabled) {
		MutexLock lock(mutex);
		if (p_flag >= 0 && p_flag < MATERIAL_FLAG_MAX)
			materials[p_material.get_id()].flags[p_flag] = p_enabled;
	}
	bool _do_material_get_flag(RID p_material, MaterialFlag p_flag) {
		if (p_flag < 0 || p_flag >= MATERIAL_FLAG_MAX)
			return false;
		return material(p_material).flags[p_flag];
	}
	void _do_material_set_depth_draw_mode(RID p_material, MaterialDepthDrawMode p_mode) {
		MutexLock lock(mutex);
		materials[p_material.get_id()].depth_draw_mode = p_mode;
	}
	MaterialDepthDrawMode _do_material_get_depth_draw_mode(RID p_material) {
		return material(p_material).depth_draw_mode;
	}

	// ---- fixed material -------------------------------------------------
	void _do_fixed_material_create(RID p_rid) {
		MutexLock lock(mutex);
		materials[p_rid.get_id()].fixed = true;
	}
	void _do_fixed_material_set_flag(RID p_material, FixedMaterialFlags p_flag, bool p_enabled) {
		MutexLock lock(mutex);
		if (p_flag >= 0 && p_flag < FIXED_MATERIAL_FLAG_MAX)
			materials[p_material.get_id()].fixed_flags[p_flag] = p_enabled;
	}
	bool _do_fixed_material_get_flag(RID p_material, FixedMaterialFlags p_flag) {
		if (p_flag < 0 || p_flag >= FIXED_MATERIAL_FLAG_MAX)
			return false;
		return material(p_material).fixed_flags[p_flag];
	}
	void _do_fixed_material_set_param(RID p_material, FixedMaterialParam p_parameter, const Variant &p_value) {
		MutexLock lock(mutex);
		if (p_parameter >= 0 && p_parameter < FIXED_MATERIAL_PARAM_MAX)
			materials[p_material.get_id()].params[p_parameter] = p_value;
	}
	Variant _do_fixed_material_get_param(RID p_material, FixedMaterialParam p_parameter) {
		if (p_parameter < 0 || p_parameter >= FIXED_MATERIAL_PARAM_MAX)
			return Variant();
		return material(p_material).params[p_parameter];
	}
	void _do_fixed_material_set_texture(RID p_material, FixedMaterialParam p_parameter, RID p_texture) {
		MutexLock lock(mutex);
		if (p_parameter >= 0 && p_parameter < FIXED_MATERIAL_PARAM_MAX)
			materials[p_material.get_id()].textures[p_parameter] = p_texture;
	}
	RID _do_fixed_material_get_texture(RID p_material, FixedMaterialParam p_parameter) {
		if (p_parameter < 0 || p_parameter >= FIXED_MATERIAL_PARAM_MAX)
			return RID();
		return material(p_material).textures[p_parameter];
	}

	// ---- mesh -------------------------------------------------------------
	void _do_mesh_create(RID p_rid) {
		MutexLock lock(mutex);
		meshes[p_rid.get_id()];
	}
	void _do_mesh_add_surface(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) {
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
	Array _do_mesh_get_surface_arrays(RID p_mesh, int p_surface) {
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->arrays : Array();
	}
	Array _do_mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) {
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->blend_shapes : Array();
	}
	void _do_mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) {
		MutexLock lock(mutex);
		Surface *s = const_cast<Surface *>(_surface(p_mesh, p_surface));
		if (s) {
			s->material = p_material;
			s->owned = p_owned;
		}
	}
	RID _do_mesh_surface_get_material(RID p_mesh, int p_surface) {
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->material : RID();
	}
	int _do_mesh_surface_get_array_len(RID p_mesh, int p_surface) {
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		if (!s)
			return -1;
		return s->arrays.size() > ARRAY_VERTEX ? _array_len(s->arrays[ARRAY_VERTEX]) : 0;
	}
	int _do_mesh_surface_get_array_index_len(RID p_mesh, int p_surface) {
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		if (!s)
			return -1;
		return s->arrays.size() > ARRAY_INDEX ? _array_len(s->arrays[ARRAY_INDEX]) : 0;
	}
	uint32_t _do_mesh_surface_get_format(RID p_mesh, int p_surface) {
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		uint32_t format = 0;
		for (int i = 0; s && i < s->arrays.size() && i < ARRAY_MAX; i++)
			if (s->arrays[i].get_type() != Variant::NIL)
				format |= 1 << i;
		return format;
	}
	PrimitiveType _do_mesh_surface_get_primitive_type(RID p_mesh, int p_surface) {
		MutexLock lock(mutex);
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->primitive : PRIMITIVE_POINTS;
	}
	void _do_mesh_remove_surface(RID p_mesh, int p_surface) {
		MutexLock lock(mutex);
		auto it = meshes.find(p_mesh.get_id());
		if (it != meshes.end() && p_surface >= 0 && p_surface < (int)it->second.size())
			it->second.erase(it->second.begin() + p_surface);
	}
	int _do_mesh_get_surface_count(RID p_mesh) {
		MutexLock lock(mutex);
		auto it = meshes.find(p_mesh.get_id());
		return it == meshes.end() ? -1 : (int)it->second.size();
	}

	// ---- viewport rectangle ---------------------------------------------
	void _do_viewport_set_rect(RID p_viewport, const ViewportRect &p_rect) {
		MutexLock lock(mutex);
		viewport_rects[p_viewport.get_id()] = p_rect;
	}
	ViewportRect _do_viewport_get_rect(RID p_viewport) {
		MutexLock lock(mutex);
		auto it = viewport_rects.find(p_viewport.get_id());
		return it == viewport_rects.end() ? ViewportRect() : it->second;
	}

	// ---- instance base and scenario ---------------------------------------
	void _do_instance_create(RID p_rid) {
		MutexLock lock(mutex);
		instances[p_rid.get_id()];
	}
	void _do_instance_set_base(RID p_instance, RID p_base) {
		MutexLock lock(mutex);
		auto it = instances.find(p_instance.get_id());
		if (it != instances.end())
			it->second.first = p_base;
	}
	RID _do_instance_get_base(RID p_instance) {
		MutexLock lock(mutex);
		auto it = instances.find(p_instance.get_id());
		return it == instances.end() ? RID() : it->second.first;
	}
	void _do_instance_set_scenario(RID p_instance, RID p_scenario) {
		MutexLock lock(mutex);
		auto it = instances.find(p_instance.get_id());
		if (it != instances.end())
			it->second.second = p_scenario;
	}
	RID _do_instance_get_scenario(RID p_instance) {
		MutexLock lock(mutex);
		auto it = instances.find(p_instance.get_id());
		return it == instances.end() ? RID() : it->second.second;
	}

	// ---- room bounds ---------------------------------------------------------
	void _do_room_set_bounds(RID p_room, const BSP_Tree &p_bounds) {
		MutexLock lock(mutex);
		room_bounds[p_room.get_id()] = p_bounds;
	}
	BSP_Tree _do_room_get_bounds(RID p_room) {
		MutexLock lock(mutex);
		auto it = room_bounds.find(p_room.get_id());
		return it == room_bounds.end() ? BSP_Tree() : it->second;
	}

	// ---- portal outline ----------------------------------------------------
	void _do_portal_set_shape(RID p_portal, const Vector<Vector2> &p_shape) {
		MutexLock lock(mutex);
		portal_shapes[p_portal.get_id()] = p_shape;
	}
	Vector<Vector2> _do_portal_get_shape(RID p_portal) {
		MutexLock lock(mutex);
		auto it = portal_shapes.find(p_portal.get_id());
		return it == portal_shapes.end() ? Vector<Vector2>() : it->second;
	}

	// ---- release, frame, features -------------------------------------------
	void _do_free(RID p_rid) {
		MutexLock lock(mutex);
		ID id = p_rid.get_id();
		live.erase(id);
		textures.erase(id);
		meshes.erase(id);
		materials.erase(id);
		instances.erase(id);
		viewport_rects.erase(id);
		portal_shapes.erase(id);
		room_bounds.erase(id);
	}
	/// Made once, like the concrete server's cached cube; here an empty mesh.
	RID _do_get_test_cube() {
		if (!test_cube.is_valid())
			test_cube = mesh_create();
		return test_cube;
	}
	bool _do_has_feature(Features p_feature) {
		return p_feature >= 0 && p_feature < 3 ? features[p_feature] : false;
	}

public:
	// Every operation of servers/visual_server_ops.h but the built-in
	// routines, defined in fake_visual_server.cpp: record the call, then do
	// what the _do_ function of the same name does (a create call makes its
	// RID first and records it as the result). Declared with the
	// interface's default arguments, so calls through a FakeVisualServer
	// may omit them too.
#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) m_ret m_name m_params override;
#include "servers/visual_server_ops.h"

	FakeVisualServer();
	// Out of line (tests/servers/fake_visual_server.cpp): the first virtual
	// member not defined here anchors the class's table of virtual functions
	// and its hundreds of overrides in that one file instead of every test
	// that makes a server.
	~FakeVisualServer() override;
};

#endif // VARLO_TESTS_SERVERS_FAKE_VISUAL_SERVER_H
