/*************************************************************************/
/*  test_visual_server_bind.cpp                                          */
/*************************************************************************/
// What scripts see of the visual server: the bound method names, their
// defaults, the bound constants, and calls by name reaching the server.

#include "servers/visual_server.h"

#include "core/method_bind.h"
#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string vsbind_text(const Variant &p_value) {
	// The buffer from utf8() is a temporary that lasts until the end of this statement; the
	// returned std::string copies the text before it goes.
	return String(p_value).utf8().get_data();
}

// The 160 script names, in the order they are bound.
// clang-format off
const char *const vsbind_method_names[] = {
	"texture_create", "texture_create_from_image", "texture_set_flags", "texture_get_flags",
	"texture_get_width", "texture_get_height", "shader_create", "shader_set_mode",
	"material_create", "material_set_shader", "material_get_shader", "material_set_param",
	"material_get_param", "material_set_flag", "material_get_flag", "material_set_blend_mode",
	"material_get_blend_mode", "material_set_line_width", "material_get_line_width", "mesh_create",
	"mesh_add_surface", "mesh_surface_set_material", "mesh_surface_get_material", "mesh_surface_get_array_len",
	"mesh_surface_get_array_index_len", "mesh_surface_get_format", "mesh_surface_get_primitive_type", "mesh_remove_surface",
	"mesh_get_surface_count", "multimesh_create", "multimesh_set_mesh", "multimesh_set_aabb",
	"multimesh_instance_set_transform", "multimesh_instance_set_color", "multimesh_get_mesh", "multimesh_get_aabb",
	"multimesh_instance_get_transform", "multimesh_instance_get_color", "particles_create", "particles_set_amount",
	"particles_get_amount", "particles_set_emitting", "particles_is_emitting", "particles_set_visibility_aabb",
	"particles_get_visibility_aabb", "particles_set_variable", "particles_get_variable", "particles_set_randomness",
	"particles_get_randomness", "particles_set_color_phases", "particles_get_color_phases", "particles_set_color_phase_pos",
	"particles_get_color_phase_pos", "particles_set_color_phase_color", "particles_get_color_phase_color", "particles_set_attractors",
	"particles_get_attractors", "particles_set_attractor_pos", "particles_get_attractor_pos", "particles_set_attractor_strength",
	"particles_get_attractor_strength", "particles_set_material", "particles_set_height_from_velocity", "particles_has_height_from_velocity",
	"light_create", "light_get_type", "light_set_color", "light_get_color",
	"light_set_shadow", "light_has_shadow", "light_set_volumetric", "light_is_volumetric",
	"light_set_projector", "light_get_projector", "light_set_var", "light_get_var",
	"skeleton_create", "skeleton_resize", "skeleton_get_bone_count", "skeleton_bone_set_transform",
	"skeleton_bone_get_transform", "room_create", "room_set_bounds", "room_get_bounds",
	"portal_create", "portal_set_shape", "portal_get_shape", "portal_set_enabled",
	"portal_is_enabled", "portal_set_disable_distance", "portal_get_disable_distance", "portal_set_disabled_color",
	"portal_get_disabled_color", "camera_create", "camera_set_perspective", "camera_set_orthogonal",
	"camera_set_transform", "viewport_create", "viewport_set_rect", "viewport_get_rect",
	"viewport_attach_camera", "viewport_get_attached_camera", "viewport_get_scenario", "viewport_attach_canvas",
	"viewport_remove_canvas", "viewport_set_global_canvas_transform", "scenario_create", "scenario_set_debug",
	"instance_create", "instance_get_base", "instance_get_base_aabb", "instance_set_transform",
	"instance_get_transform", "instance_attach_object_instance_ID", "instance_get_object_instance_ID", "instance_attach_skeleton",
	"instance_get_skeleton", "instance_set_room", "instance_get_room", "instance_set_exterior",
	"instance_is_exterior", "instances_cull_aabb", "instances_cull_ray", "instances_cull_convex",
	"instance_geometry_override_material_param", "instance_geometry_get_material_param", "get_test_cube", "canvas_create",
	"canvas_item_create", "canvas_item_set_parent", "canvas_item_get_parent", "canvas_item_set_transform",
	"canvas_item_set_custom_rect", "canvas_item_set_clip", "canvas_item_set_opacity", "canvas_item_get_opacity",
	"canvas_item_set_self_opacity", "canvas_item_get_self_opacity", "canvas_item_add_line", "canvas_item_add_rect",
	"canvas_item_add_texture_rect", "canvas_item_add_texture_rect_region", "canvas_item_add_style_box", "canvas_item_add_circle",
	"viewport_set_canvas_transform", "canvas_item_clear", "canvas_item_raise", "cursor_set_rotation",
	"cursor_set_texture", "cursor_set_visible", "cursor_set_pos", "black_bars_set_margins",
	"black_bars_set_images", "make_sphere_mesh", "mesh_add_surface_from_planes", "draw",
	"flush", "free", "set_default_clear_color", "get_render_info",
};
// clang-format on

struct VsbindConstant {
	const char *name;
	// Written as a number and not as the enumerator, so that a changed enumerator shows up as a
	// difference from what scripts were given.
	int value;
};

// The 112 bound constants with their values.
// clang-format off
const VsbindConstant vsbind_constants[] = {
	{ "NO_INDEX_ARRAY", -1 }, { "CUSTOM_ARRAY_SIZE", 8 }, { "ARRAY_WEIGHTS_SIZE", 4 }, { "MAX_PARTICLE_COLOR_PHASES", 4 }, { "MAX_PARTICLE_ATTRACTORS", 4 }, { "MAX_CURSORS", 8 },
	{ "TEXTURE_FLAG_MIPMAPS", 1 }, { "TEXTURE_FLAG_REPEAT", 2 }, { "TEXTURE_FLAG_FILTER", 4 }, { "TEXTURE_FLAG_CUBEMAP", 2048 }, { "TEXTURE_FLAGS_DEFAULT", 7 },
	{ "CUBEMAP_LEFT", 0 }, { "CUBEMAP_RIGHT", 1 }, { "CUBEMAP_BOTTOM", 2 }, { "CUBEMAP_TOP", 3 }, { "CUBEMAP_FRONT", 4 }, { "CUBEMAP_BACK", 5 },
	{ "SHADER_MATERIAL", 0 }, { "SHADER_POST_PROCESS", 2 },
	{ "MATERIAL_FLAG_VISIBLE", 0 }, { "MATERIAL_FLAG_DOUBLE_SIDED", 1 }, { "MATERIAL_FLAG_INVERT_FACES", 2 }, { "MATERIAL_FLAG_UNSHADED", 3 }, { "MATERIAL_FLAG_ONTOP", 4 }, { "MATERIAL_FLAG_MAX", 7 },
	{ "MATERIAL_BLEND_MODE_MIX", 0 }, { "MATERIAL_BLEND_MODE_ADD", 1 }, { "MATERIAL_BLEND_MODE_SUB", 2 }, { "MATERIAL_BLEND_MODE_MUL", 3 },
	{ "FIXED_MATERIAL_PARAM_DIFFUSE", 0 }, { "FIXED_MATERIAL_PARAM_DETAIL", 1 }, { "FIXED_MATERIAL_PARAM_SPECULAR", 2 }, { "FIXED_MATERIAL_PARAM_EMISSION", 3 }, { "FIXED_MATERIAL_PARAM_SPECULAR_EXP", 4 }, { "FIXED_MATERIAL_PARAM_GLOW", 5 }, { "FIXED_MATERIAL_PARAM_NORMAL", 6 }, { "FIXED_MATERIAL_PARAM_SHADE_PARAM", 7 }, { "FIXED_MATERIAL_PARAM_MAX", 8 },
	{ "FIXED_MATERIAL_TEXCOORD_SPHERE", 3 }, { "FIXED_MATERIAL_TEXCOORD_UV", 0 }, { "FIXED_MATERIAL_TEXCOORD_UV_TRANSFORM", 1 }, { "FIXED_MATERIAL_TEXCOORD_UV2", 2 },
	{ "ARRAY_VERTEX", 0 }, { "ARRAY_NORMAL", 1 }, { "ARRAY_TANGENT", 2 }, { "ARRAY_COLOR", 3 }, { "ARRAY_TEX_UV", 4 }, { "ARRAY_BONES", 6 }, { "ARRAY_WEIGHTS", 7 }, { "ARRAY_INDEX", 8 }, { "ARRAY_MAX", 9 },
	{ "ARRAY_FORMAT_VERTEX", 1 }, { "ARRAY_FORMAT_NORMAL", 2 }, { "ARRAY_FORMAT_TANGENT", 4 }, { "ARRAY_FORMAT_COLOR", 8 }, { "ARRAY_FORMAT_TEX_UV", 16 }, { "ARRAY_FORMAT_BONES", 64 }, { "ARRAY_FORMAT_WEIGHTS", 128 }, { "ARRAY_FORMAT_INDEX", 256 },
	{ "PRIMITIVE_POINTS", 0 }, { "PRIMITIVE_LINES", 1 }, { "PRIMITIVE_LINE_STRIP", 2 }, { "PRIMITIVE_LINE_LOOP", 3 }, { "PRIMITIVE_TRIANGLES", 4 }, { "PRIMITIVE_TRIANGLE_STRIP", 5 }, { "PRIMITIVE_TRIANGLE_FAN", 6 }, { "PRIMITIVE_MAX", 7 },
	{ "PARTICLE_LIFETIME", 0 }, { "PARTICLE_SPREAD", 1 }, { "PARTICLE_GRAVITY", 2 }, { "PARTICLE_LINEAR_VELOCITY", 3 }, { "PARTICLE_ANGULAR_VELOCITY", 4 }, { "PARTICLE_LINEAR_ACCELERATION", 5 }, { "PARTICLE_RADIAL_ACCELERATION", 6 }, { "PARTICLE_TANGENTIAL_ACCELERATION", 7 }, { "PARTICLE_INITIAL_SIZE", 9 }, { "PARTICLE_FINAL_SIZE", 10 }, { "PARTICLE_INITIAL_ANGLE", 11 }, { "PARTICLE_HEIGHT", 12 }, { "PARTICLE_HEIGHT_SPEED_SCALE", 13 }, { "PARTICLE_VAR_MAX", 14 },
	{ "LIGHT_DIRECTIONAL", 0 }, { "LIGHT_OMNI", 1 }, { "LIGHT_SPOT", 2 },
	{ "LIGHT_COLOR_DIFFUSE", 0 }, { "LIGHT_COLOR_SPECULAR", 1 },
	{ "LIGHT_PARAM_SPOT_ATTENUATION", 0 }, { "LIGHT_PARAM_SPOT_ANGLE", 1 }, { "LIGHT_PARAM_RADIUS", 2 }, { "LIGHT_PARAM_ENERGY", 3 }, { "LIGHT_PARAM_ATTENUATION", 4 }, { "LIGHT_PARAM_MAX", 10 },
	{ "SCENARIO_DEBUG_DISABLED", 0 }, { "SCENARIO_DEBUG_WIREFRAME", 1 }, { "SCENARIO_DEBUG_OVERDRAW", 2 },
	{ "INSTANCE_MESH", 1 }, { "INSTANCE_MULTIMESH", 2 }, { "INSTANCE_PARTICLES", 4 }, { "INSTANCE_LIGHT", 5 }, { "INSTANCE_ROOM", 6 }, { "INSTANCE_PORTAL", 7 }, { "INSTANCE_GEOMETRY_MASK", 30 },
	{ "INFO_OBJECTS_IN_FRAME", 0 }, { "INFO_VERTICES_IN_FRAME", 1 }, { "INFO_MATERIAL_CHANGES_IN_FRAME", 2 }, { "INFO_SHADER_CHANGES_IN_FRAME", 3 }, { "INFO_SURFACE_CHANGES_IN_FRAME", 4 }, { "INFO_DRAW_CALLS_IN_FRAME", 5 }, { "INFO_USAGE_VIDEO_MEM_TOTAL", 6 }, { "INFO_VIDEO_MEM_USED", 7 }, { "INFO_TEXTURE_MEM_USED", 8 }, { "INFO_VERTEX_MEM_USED", 9 },
};
// clang-format on

// Calls p_method by name on p_object with the given arguments.
Variant vsbind_call(Object *p_object, const char *p_method, const std::vector<Variant> &p_args) {
	// Object::call() takes an array of pointers to arguments. These point at the elements of
	// p_args itself, which is why the loop goes by reference: a copy made in the loop would be
	// gone before the call. A braced list at the call site lives until the whole call expression
	// is done, which is long enough.
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args)
		ptrs.push_back(&v);
	Variant::CallError err;
	Variant ret = p_object->call(p_method, ptrs.data(), (int)ptrs.size(), err);
	// EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
	// used in a function that returns a Variant. After a failed call the caller still gets ret.
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK) << p_method;
	return ret;
}

// A server whose base-AABB and light-parameter answers can be told apart
// from the neutral ones.
class VsbindServer : public FakeVisualServer {
public:
	// The base version is called for its entry in the log, and its answer is dropped. The box
	// returned is the same for any instance; its six different numbers would show a component that
	// got lost or swapped on the way to the script.
	AABB instance_get_base_aabb(RID p_instance) override {
		FakeVisualServer::instance_get_base_aabb(p_instance);
		return AABB(Vector3(1, 2, 3), Vector3(4, 5, 6));
	}
	// Scripts reach this as light_get_var. As above, the base call does the recording. 2.5 has an
	// exact binary form, so it stays equal when it passes through a Variant.
	float light_get_param(RID p_light, LightParam p_var) override {
		FakeVisualServer::light_get_param(p_light, p_var);
		return 2.5f;
	}
};

// A server made the way the engine makes objects: memnew runs the
// post-construction step that registers the class (and binds its members)
// with the first object.
template <class T>
struct VsbindMade {
	// Being a default member initializer, this makes the object as soon as a VsbindMade is
	// declared. The tests do that first, because ObjectTypeDB has nothing to tell about the class
	// before its first object exists.
	T *vs = memnew(T);
	// Deletes the server at the end of the scope, also when a fatal assertion leaves the test
	// early. That clears the singleton for the next test.
	~VsbindMade() { memdelete(vs); }
};

} // namespace

// The comparison runs both ways. Each name in the table must be bound, and each bound name must be
// in the table, so a method that is added, dropped or renamed on one side alone fails the test. A
// new binding needs its name in the table and both counts raised.
TEST(VisualServerBind, BindsExactlyTheScriptMethods) {
	VsbindMade<FakeVisualServer> made;
	std::set<std::string> expected;
	for (const char *name : vsbind_method_names) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(ObjectTypeDB::has_method("VisualServer", name, true));
		expected.insert(name);
	}
	// A set drops duplicates, so 160 here proves that no name stands in the table twice. Without
	// this, a doubled name could hide a missing one.
	EXPECT_EQ(expected.size(), 160u);

	List<MethodInfo> methods;
	// The last argument leaves out inherited methods. VisualServer derives from Object, whose own
	// methods would otherwise be in the list and upset the count.
	ObjectTypeDB::get_method_list("VisualServer", &methods, true);
	EXPECT_EQ(methods.size(), 160);
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next())
		EXPECT_EQ(expected.count(String(E->get().name).utf8().get_data()), 1u) << String(E->get().name).utf8().get_data();

	// Operations scripts do not reach, or reach under another name.
	const char *unbound[] = { "light_set_param", "light_get_param", "init", "finish", "has_changed", "has_feature", "environment_create", "instance_create2", "get_white_texture", "mesh_add_surface_from_mesh_data", "_viewport_set_rect" };
	// Some of these do have a script counterpart: light_set_param and light_get_param are bound as
	// light_set_var and light_get_var, and viewport_set_rect is there without the underscore.
	for (const char *name : unbound)
		EXPECT_FALSE(ObjectTypeDB::has_method("VisualServer", name, true)) << name;
}

// Names are checked one by one in the table's direction only. The other direction rests on the
// counts: with 112 different names found, a list of 112 has no room for another.
TEST(VisualServerBind, BindsExactlyTheScriptConstants) {
	VsbindMade<FakeVisualServer> made;
	std::set<std::string> expected;
	for (const VsbindConstant &c : vsbind_constants) {
		SCOPED_TRACE(c.name);
		// The flag is needed because the returned number cannot tell a missing constant from a
		// real 0, such as CUBEMAP_LEFT. It starts out false, so the call itself has to set it.
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("VisualServer", c.name, &found), c.value);
		EXPECT_TRUE(found);
		expected.insert(c.name);
	}
	EXPECT_EQ(expected.size(), 112u);

	List<String> constants;
	ObjectTypeDB::get_integer_constant_list("VisualServer", &constants, true);
	EXPECT_EQ(constants.size(), 112);

	// Enumerators can exist in C++ without being bound. CANVAS_ITEM_Z_MIN, for example, is -4096
	// in the enumeration, but scripts cannot look it up.
	const char *unbound[] = { "CANVAS_ITEM_Z_MIN", "CANVAS_ITEM_Z_MAX", "TEXTURE_FLAG_ANISOTROPIC_FILTER", "SHADER_CANVAS_ITEM", "MATERIAL_BLEND_MODE_PREMULT_ALPHA", "ARRAY_TEX_UV2", "ARRAY_FORMAT_TEX_UV2", "PARTICLE_DAMPING", "LIGHT_PARAM_SHADOW_DARKENING", "SCENARIO_DEBUG_SHADELESS", "INSTANCE_NONE", "INSTANCE_IMMEDIATE", "MIPMAPS_ENABLED", "FEATURE_SHADERS" };
	for (const char *name : unbound) {
		// Starts out true, the opposite of the loop above, so the check passes only if the lookup
		// really writes false.
		bool found = true;
		ObjectTypeDB::get_integer_constant("VisualServer", name, &found);
		EXPECT_FALSE(found) << name;
	}
}

// The rows with an empty list matter as well: they state that the method has no defaults, so a
// script must pass all its arguments.
TEST(VisualServerBind, DefaultsOfTheTrailingArguments) {
	VsbindMade<FakeVisualServer> made;
	struct Row {
		const char *name;
		int arguments;
		std::vector<Variant> defaults; // in parameter order, for the last ones
	} rows[] = {
		{ "texture_create_from_image", 2, { 7 } },
		{ "shader_create", 1, { 0 } },
		{ "mesh_add_surface", 5, { -1 } },
		{ "mesh_surface_set_material", 4, { false } },
		{ "particles_set_material", 3, { false } },
		{ "viewport_attach_camera", 2, { RID() } },
		{ "canvas_item_add_line", 5, { 1.0 } },
		{ "canvas_item_add_texture_rect", 6, { Color(1, 1, 1, 1), false } },
		{ "canvas_item_add_texture_rect_region", 6, { Color(1, 1, 1, 1), false } },
		{ "canvas_item_add_style_box", 5, { Color(1, 1, 1, 1) } },
		{ "light_set_var", 3, {} },
		{ "camera_set_orthogonal", 4, {} },
		{ "viewport_set_rect", 2, {} },
		{ "instance_geometry_get_material_param", 1, {} },
		{ "draw", 0, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		MethodBind *mb = ObjectTypeDB::get_method("VisualServer", r.name);
		// A fatal check, since mb is dereferenced right below. The one on the default count guards
		// the index into the defaults in the same way.
		ASSERT_TRUE(mb != nullptr);
		EXPECT_EQ(mb->get_argument_count(), r.arguments);
		ASSERT_EQ(mb->get_default_argument_count(), (int)r.defaults.size());
		for (size_t i = 0; i < r.defaults.size(); i++) {
			// get_default_argument() is asked by position among all the arguments, while
			// r.defaults starts at the first one that has a default. For
			// canvas_item_add_texture_rect, with 6 arguments and 2 defaults, i = 0 gives 6 - 2 + 0
			// = 4, the color, and i = 1 gives 5, the flag.
			Variant d = mb->get_default_argument(r.arguments - (int)r.defaults.size() + (int)i);
			// The type is compared on its own, so that an integer 1 cannot pass for the real 1.0
			// of canvas_item_add_line, however == treats the two.
			EXPECT_EQ(d.get_type(), r.defaults[i].get_type()) << i;
			EXPECT_TRUE(d == r.defaults[i]) << vsbind_text(d);
		}
	}
}

// Each row makes one call by script name and then looks in the log for the server operation it
// ended in. Between the two, names may change, missing trailing arguments are filled in and values
// are converted, so the arguments recorded often differ from those passed.
TEST(VisualServerBind, ScriptCallsReachTheServerOperations) {
	VsbindMade<VsbindServer> made;
	VsbindServer &vs = *made.vs;
	RID item = vs.canvas_item_create();
	RID tex = vs.texture_create();
	RID mesh = vs.mesh_create();
	RID light = vs.light_create(VisualServer::LIGHT_OMNI);
	RID vp = vs.viewport_create();
	RID inst = vs.instance_create();
	// The log holds RIDs as integer ids, so the expected rows need the ids, while the arguments
	// passed are the RIDs themselves.
	int item_id = item.get_id(), tex_id = tex.get_id(), mesh_id = mesh.get_id(), light_id = light.get_id(), vp_id = vp.get_id(), inst_id = inst.get_id();

	Array arrays;
	// The array has one slot for each ARRAY_ index, 9 in all. Only the vertex slot is filled; the
	// others stay nil.
	arrays.resize(VisualServer::ARRAY_MAX);
	DVector<Vector3> points;
	points.push_back(Vector3(1, 2, 3));
	arrays[VisualServer::ARRAY_VERTEX] = points;
	DVector<float> margins;
	// Gives 1, 2, 3, 4. The script passes the margins as one array, and the server operation gets
	// them as two vectors, (1, 2) and (3, 4). Four different values make a swap visible.
	for (int i = 1; i <= 4; i++)
		margins.push_back(i);

	struct Row {
		const char *script_name;
		std::vector<Variant> args;
		const char *reaches; // the operation recorded by the fake
		// What the log must hold, in order. A null RID is 0 and an enumerator its number. Defaults
		// appear although the script left them out: canvas_item_add_line is called with 4
		// arguments and recorded with 5, the last being 1.0. The rectangle loses its fractions, so
		// (0.5, 0.5, 10.9, 10.9) is recorded as (0, 0, 10, 10).
		std::vector<Variant> recorded;
	} rows[] = {
		{ "mesh_add_surface", { mesh, VisualServer::PRIMITIVE_TRIANGLES, arrays, Array() }, "mesh_add_surface", { mesh_id, 4, arrays, Array(), true } },
		{ "canvas_item_add_texture_rect", { item, Rect2(1, 2, 3, 4), tex, true }, "canvas_item_add_texture_rect", { item_id, Rect2(1, 2, 3, 4), tex_id, true, Color(1, 1, 1, 1), false } },
		{ "viewport_set_rect", { vp, Rect2(0.5, 0.5, 10.9, 10.9) }, "viewport_set_rect", { vp_id, String("ViewportRect(0, 0, 10, 10)") } },
		{ "viewport_get_rect", { vp }, "viewport_get_rect", { vp_id } },
		{ "light_set_var", { light, VisualServer::LIGHT_PARAM_ENERGY, 0.75 }, "light_set_param", { light_id, 3, 0.75f } },
		{ "light_get_var", { light, VisualServer::LIGHT_PARAM_RADIUS }, "light_get_param", { light_id, 2 } },
		{ "canvas_item_add_style_box", { item, Rect2(0, 0, 8, 8), tex, margins }, "canvas_item_add_style_box", { item_id, Rect2(0, 0, 8, 8), tex_id, Vector2(1, 2), Vector2(3, 4), true, Color(1, 1, 1, 1) } },
		{ "camera_set_orthogonal", { RID(), 4.0, 0.5, 50.0 }, "camera_set_orthogonal", { 0, 4.0f, 0.5f, 50.0f } },
		{ "mesh_surface_set_material", { mesh, 0, RID() }, "mesh_surface_set_material", { mesh_id, 0, 0, false } },
		{ "viewport_attach_camera", { vp }, "viewport_attach_camera", { vp_id, 0 } },
		{ "canvas_item_add_line", { item, Vector2(0, 0), Vector2(5, 5), Color(1, 0, 0, 1) }, "canvas_item_add_line", { item_id, Vector2(0, 0), Vector2(5, 5), Color(1, 0, 0, 1), 1.0f } },
		{ "instance_get_base_aabb", { inst }, "instance_get_base_aabb", { inst_id } },
		{ "instance_geometry_get_material_param", { inst }, "instance_get_room", { inst_id } },
		{ "get_test_cube", {}, "get_test_cube", {} },
		{ "draw", {}, "draw", {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.script_name);
		// Empties the log before the call, so that last() cannot return an entry from an earlier
		// row or from the creation calls above.
		vs.clear_log();
		vsbind_call(&vs, r.script_name, r.args);
		FakeVisualServer::Call c = vs.last(r.reaches);
		// This and the size check are fatal because the loop indexes c.args by the length of
		// r.recorded; with another call or a shorter list it would read past the end.
		ASSERT_EQ(vsbind_text(c.name), r.reaches);
		ASSERT_EQ(c.args.size(), r.recorded.size());
		for (size_t i = 0; i < r.recorded.size(); i++) {
			// Types count here too: the last argument of mesh_surface_set_material has to be
			// recorded as the boolean false, not as a 0.
			EXPECT_EQ(c.args[i].get_type(), r.recorded[i].get_type()) << i;
			EXPECT_TRUE(c.args[i] == r.recorded[i]) << i << ": " << vsbind_text(c.args[i]);
		}
	}

	// A script's free(rid) releases the RID; the server stays.
	vs.clear_log();
	Variant arg = tex;
	// call() gets pointers, so arg has to stay alive until it returns.
	const Variant *args[1] = { &arg };
	Variant::CallError err;
	// The method shares its name with the usual way to delete an object. The server must survive
	// the call, since the next lines query it and made deletes it at the end of the scope.
	vs.call("free", args, 1, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_FALSE(vs.is_live(tex));
	EXPECT_EQ(vs.calls_named("free").size(), 1u);
}

// The opposite direction to the test above: here the return values count, and how they are
// converted on the way back to the script.
TEST(VisualServerBind, ScriptCallsReturnTheServerResults) {
	VsbindMade<VsbindServer> made;
	VsbindServer &vs = *made.vs;
	RID inst = vs.instance_create();
	RID vp = vs.viewport_create();
	VisualServer::ViewportRect rect;
	rect.x = 3;
	rect.y = 4;
	rect.width = 30;
	rect.height = 40;
	// Set directly in C++ and read back by script name below, where the four integers have to
	// arrive as a Rect2 of position (3, 4) and size (30, 40).
	vs.viewport_set_rect(vp, rect);

	EXPECT_TRUE(vsbind_call(&vs, "instance_get_base_aabb", { inst }) == Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))));
	EXPECT_TRUE(vsbind_call(&vs, "viewport_get_rect", { vp }) == Variant(Rect2(3, 4, 30, 40)));
	// The null RID does no harm to the check, because VsbindServer answers 2.5 for any light and
	// parameter.
	EXPECT_TRUE(vsbind_call(&vs, "light_get_var", { RID(), 0 }) == Variant(2.5f));

	// A created object comes back as the RID the server handed out.
	Variant tex = vsbind_call(&vs, "texture_create_from_image", { Image(2, 2, false, Image::FORMAT_RGB) });
	// Fatal, because tex is used as a RID from here on, and a Variant of another type would make
	// the next checks meaningless.
	ASSERT_EQ(tex.get_type(), Variant::_RID);
	// The script passed just the image, so the 7 comes from the bound default,
	// TEXTURE_FLAGS_DEFAULT. It shows that the default reaches the created texture and is not
	// merely listed in the binding.
	EXPECT_EQ(vs.texture(tex).flags, 7u);
	EXPECT_TRUE(vs.is_live(tex));
}
