/*************************************************************************/
/*  visual_server_bind.cpp                                               */
/*************************************************************************/
// What scripts see of the visual server: the methods and integer constants
// bound to the class "VisualServer".
//
// Most script names reach the interface operation of the same name. The
// exceptions go through the adapters of visual_server_builtin.cpp (a Rect2
// instead of a ViewportRect, the four style-box margins as one array) or
// keep the names scripts have always used (light_set_var, light_get_var).
// Only the enumerators listed here are visible to scripts.
//
// VS_OPS_BY_HAND: not generated from servers/visual_server_ops.h, because
// which operations scripts see, under which names and defaults, is chosen
// here one by one.

#include "servers/visual_server.h"

#include "core/object_type_db.h"

// The # operator turns the argument into text before any macro expansion, so
// VS_BIND_CONSTANT(ARRAY_MAX) becomes a call with get_type_static(), "ARRAY_MAX" and the value of
// ARRAY_MAX. The script name is therefore always the enumerator's exact spelling, and renaming an
// enumerator in C++ renames it for scripts too. Both the unqualified enumerators and
// get_type_static() are looked up in class scope, so the macro works only inside a member of
// VisualServer.
#define VS_BIND_CONSTANT(m_constant) ObjectTypeDB::bind_integer_constant(get_type_static(), #m_constant, m_constant)

// Fills in the script view of the class in two passes, methods first and then constants. Each
// method entry pairs a string, which is what scripts call, with a pointer to the member that runs.
// The string is the lasting contract: a member may be renamed in C++ as long as its string stays,
// while editing a string breaks the scripts that call it. An operation added to the interface
// stays invisible to scripts until it gets a line here.
void VisualServer::_bind_methods() {
	// No class name is passed for methods, unlike for the constants further down, since the type
	// of the member pointer already carries the class, the return type and the parameters.
	// Changing an operation's signature thus changes what scripts must pass, with no edit here. If
	// an operation gains an overload, the bare &VisualServer::name becomes ambiguous and needs a
	// cast to pick one. Where an operation is virtual, a call through the pointer still reaches
	// the override of the concrete server.
	ObjectTypeDB::bind_method("texture_create", &VisualServer::texture_create);
	// Values after the member pointer are defaults for the last arguments. They have to be spelled
	// out here because default arguments in a C++ declaration are not part of the function's type
	// and are lost when its address is taken. Changing a default in the header therefore leaves
	// scripts on the old value until this list is changed as well. The cast hands over a plain int
	// instead of the enum type.
	ObjectTypeDB::bind_method("texture_create_from_image", &VisualServer::texture_create_from_image, (int)TEXTURE_FLAGS_DEFAULT);
	ObjectTypeDB::bind_method("texture_set_flags", &VisualServer::texture_set_flags);
	ObjectTypeDB::bind_method("texture_get_flags", &VisualServer::texture_get_flags);
	ObjectTypeDB::bind_method("texture_get_width", &VisualServer::texture_get_width);
	ObjectTypeDB::bind_method("texture_get_height", &VisualServer::texture_get_height);
	// Leaving out the mode creates a shader with SHADER_MATERIAL. The default belongs to this
	// binding alone: shader_set_mode below has none, so there the mode must be given.
	ObjectTypeDB::bind_method("shader_create", &VisualServer::shader_create, (int)SHADER_MATERIAL);
	ObjectTypeDB::bind_method("shader_set_mode", &VisualServer::shader_set_mode);
	ObjectTypeDB::bind_method("material_create", &VisualServer::material_create);
	ObjectTypeDB::bind_method("material_set_shader", &VisualServer::material_set_shader);
	ObjectTypeDB::bind_method("material_get_shader", &VisualServer::material_get_shader);
	ObjectTypeDB::bind_method("material_set_param", &VisualServer::material_set_param);
	ObjectTypeDB::bind_method("material_get_param", &VisualServer::material_get_param);
	ObjectTypeDB::bind_method("material_set_flag", &VisualServer::material_set_flag);
	ObjectTypeDB::bind_method("material_get_flag", &VisualServer::material_get_flag);
	ObjectTypeDB::bind_method("material_set_blend_mode", &VisualServer::material_set_blend_mode);
	ObjectTypeDB::bind_method("material_get_blend_mode", &VisualServer::material_get_blend_mode);
	ObjectTypeDB::bind_method("material_set_line_width", &VisualServer::material_set_line_width);
	ObjectTypeDB::bind_method("material_get_line_width", &VisualServer::material_get_line_width);
	ObjectTypeDB::bind_method("mesh_create", &VisualServer::mesh_create);
	// The alpha-sort default is the integer -1, which scripts have always
	// received as true.
	ObjectTypeDB::bind_method("mesh_add_surface", &VisualServer::mesh_add_surface, -1);
	// This default is a real bool, unlike the integer given to mesh_add_surface above. A script
	// that leaves off the last argument passes false.
	ObjectTypeDB::bind_method("mesh_surface_set_material", &VisualServer::mesh_surface_set_material, false);
	ObjectTypeDB::bind_method("mesh_surface_get_material", &VisualServer::mesh_surface_get_material);
	ObjectTypeDB::bind_method("mesh_surface_get_array_len", &VisualServer::mesh_surface_get_array_len);
	ObjectTypeDB::bind_method("mesh_surface_get_array_index_len", &VisualServer::mesh_surface_get_array_index_len);
	ObjectTypeDB::bind_method("mesh_surface_get_format", &VisualServer::mesh_surface_get_format);
	ObjectTypeDB::bind_method("mesh_surface_get_primitive_type", &VisualServer::mesh_surface_get_primitive_type);
	ObjectTypeDB::bind_method("mesh_remove_surface", &VisualServer::mesh_remove_surface);
	ObjectTypeDB::bind_method("mesh_get_surface_count", &VisualServer::mesh_get_surface_count);
	ObjectTypeDB::bind_method("multimesh_create", &VisualServer::multimesh_create);
	ObjectTypeDB::bind_method("multimesh_set_mesh", &VisualServer::multimesh_set_mesh);
	ObjectTypeDB::bind_method("multimesh_set_aabb", &VisualServer::multimesh_set_aabb);
	ObjectTypeDB::bind_method("multimesh_instance_set_transform", &VisualServer::multimesh_instance_set_transform);
	ObjectTypeDB::bind_method("multimesh_instance_set_color", &VisualServer::multimesh_instance_set_color);
	ObjectTypeDB::bind_method("multimesh_get_mesh", &VisualServer::multimesh_get_mesh);
	ObjectTypeDB::bind_method("multimesh_get_aabb", &VisualServer::multimesh_get_aabb);
	ObjectTypeDB::bind_method("multimesh_instance_get_transform", &VisualServer::multimesh_instance_get_transform);
	ObjectTypeDB::bind_method("multimesh_instance_get_color", &VisualServer::multimesh_instance_get_color);
	ObjectTypeDB::bind_method("particles_create", &VisualServer::particles_create);
	ObjectTypeDB::bind_method("particles_set_amount", &VisualServer::particles_set_amount);
	ObjectTypeDB::bind_method("particles_get_amount", &VisualServer::particles_get_amount);
	ObjectTypeDB::bind_method("particles_set_emitting", &VisualServer::particles_set_emitting);
	ObjectTypeDB::bind_method("particles_is_emitting", &VisualServer::particles_is_emitting);
	ObjectTypeDB::bind_method("particles_set_visibility_aabb", &VisualServer::particles_set_visibility_aabb);
	ObjectTypeDB::bind_method("particles_get_visibility_aabb", &VisualServer::particles_get_visibility_aabb);
	ObjectTypeDB::bind_method("particles_set_variable", &VisualServer::particles_set_variable);
	ObjectTypeDB::bind_method("particles_get_variable", &VisualServer::particles_get_variable);
	ObjectTypeDB::bind_method("particles_set_randomness", &VisualServer::particles_set_randomness);
	ObjectTypeDB::bind_method("particles_get_randomness", &VisualServer::particles_get_randomness);
	ObjectTypeDB::bind_method("particles_set_color_phases", &VisualServer::particles_set_color_phases);
	ObjectTypeDB::bind_method("particles_get_color_phases", &VisualServer::particles_get_color_phases);
	ObjectTypeDB::bind_method("particles_set_color_phase_pos", &VisualServer::particles_set_color_phase_pos);
	ObjectTypeDB::bind_method("particles_get_color_phase_pos", &VisualServer::particles_get_color_phase_pos);
	ObjectTypeDB::bind_method("particles_set_color_phase_color", &VisualServer::particles_set_color_phase_color);
	ObjectTypeDB::bind_method("particles_get_color_phase_color", &VisualServer::particles_get_color_phase_color);
	ObjectTypeDB::bind_method("particles_set_attractors", &VisualServer::particles_set_attractors);
	ObjectTypeDB::bind_method("particles_get_attractors", &VisualServer::particles_get_attractors);
	ObjectTypeDB::bind_method("particles_set_attractor_pos", &VisualServer::particles_set_attractor_pos);
	ObjectTypeDB::bind_method("particles_get_attractor_pos", &VisualServer::particles_get_attractor_pos);
	ObjectTypeDB::bind_method("particles_set_attractor_strength", &VisualServer::particles_set_attractor_strength);
	ObjectTypeDB::bind_method("particles_get_attractor_strength", &VisualServer::particles_get_attractor_strength);
	// As with mesh_surface_set_material, an omitted last argument arrives as false. The two
	// defaults are written separately, so changing one does not change the other.
	ObjectTypeDB::bind_method("particles_set_material", &VisualServer::particles_set_material, false);
	ObjectTypeDB::bind_method("particles_set_height_from_velocity", &VisualServer::particles_set_height_from_velocity);
	ObjectTypeDB::bind_method("particles_has_height_from_velocity", &VisualServer::particles_has_height_from_velocity);
	ObjectTypeDB::bind_method("light_create", &VisualServer::light_create);
	ObjectTypeDB::bind_method("light_get_type", &VisualServer::light_get_type);
	ObjectTypeDB::bind_method("light_set_color", &VisualServer::light_set_color);
	ObjectTypeDB::bind_method("light_get_color", &VisualServer::light_get_color);
	ObjectTypeDB::bind_method("light_set_shadow", &VisualServer::light_set_shadow);
	ObjectTypeDB::bind_method("light_has_shadow", &VisualServer::light_has_shadow);
	ObjectTypeDB::bind_method("light_set_volumetric", &VisualServer::light_set_volumetric);
	ObjectTypeDB::bind_method("light_is_volumetric", &VisualServer::light_is_volumetric);
	ObjectTypeDB::bind_method("light_set_projector", &VisualServer::light_set_projector);
	ObjectTypeDB::bind_method("light_get_projector", &VisualServer::light_get_projector);
	// The string and the member differ here and in the getter below: a script calling
	// light_set_var runs light_set_param. Searching the C++ code for the script name will not lead
	// to the operation, and "correcting" the string to match the member would break existing
	// scripts.
	ObjectTypeDB::bind_method("light_set_var", &VisualServer::light_set_param);
	ObjectTypeDB::bind_method("light_get_var", &VisualServer::light_get_param);
	ObjectTypeDB::bind_method("skeleton_create", &VisualServer::skeleton_create);
	ObjectTypeDB::bind_method("skeleton_resize", &VisualServer::skeleton_resize);
	ObjectTypeDB::bind_method("skeleton_get_bone_count", &VisualServer::skeleton_get_bone_count);
	ObjectTypeDB::bind_method("skeleton_bone_set_transform", &VisualServer::skeleton_bone_set_transform);
	ObjectTypeDB::bind_method("skeleton_bone_get_transform", &VisualServer::skeleton_bone_get_transform);
	ObjectTypeDB::bind_method("room_create", &VisualServer::room_create);
	ObjectTypeDB::bind_method("room_set_bounds", &VisualServer::room_set_bounds);
	ObjectTypeDB::bind_method("room_get_bounds", &VisualServer::room_get_bounds);
	ObjectTypeDB::bind_method("portal_create", &VisualServer::portal_create);
	ObjectTypeDB::bind_method("portal_set_shape", &VisualServer::portal_set_shape);
	ObjectTypeDB::bind_method("portal_get_shape", &VisualServer::portal_get_shape);
	ObjectTypeDB::bind_method("portal_set_enabled", &VisualServer::portal_set_enabled);
	ObjectTypeDB::bind_method("portal_is_enabled", &VisualServer::portal_is_enabled);
	ObjectTypeDB::bind_method("portal_set_disable_distance", &VisualServer::portal_set_disable_distance);
	ObjectTypeDB::bind_method("portal_get_disable_distance", &VisualServer::portal_get_disable_distance);
	ObjectTypeDB::bind_method("portal_set_disabled_color", &VisualServer::portal_set_disabled_color);
	ObjectTypeDB::bind_method("portal_get_disabled_color", &VisualServer::portal_get_disabled_color);
	ObjectTypeDB::bind_method("camera_create", &VisualServer::camera_create);
	ObjectTypeDB::bind_method("camera_set_perspective", &VisualServer::camera_set_perspective);
	// This entry also lands in an underscore-prefixed member instead of one with the script's
	// name. A change to the arguments scripts pass for it has to be made in that member, since its
	// signature is the one being bound.
	ObjectTypeDB::bind_method("camera_set_orthogonal", &VisualServer::_camera_set_orthogonal);
	ObjectTypeDB::bind_method("camera_set_transform", &VisualServer::camera_set_transform);
	ObjectTypeDB::bind_method("viewport_create", &VisualServer::viewport_create);
	// Setter and getter both go through adapters and have to change as a pair. Scripts see a Rect2
	// in both directions, so a rectangle read from one viewport can be passed straight to another;
	// binding just one of the two directly would break that round trip.
	ObjectTypeDB::bind_method("viewport_set_rect", &VisualServer::_viewport_set_rect);
	ObjectTypeDB::bind_method("viewport_get_rect", &VisualServer::_viewport_get_rect);
	// A default-constructed RID refers to no object. A script that passes only the viewport
	// therefore hands over an empty camera RID, not a camera picked for it.
	ObjectTypeDB::bind_method("viewport_attach_camera", &VisualServer::viewport_attach_camera, RID());
	ObjectTypeDB::bind_method("viewport_get_attached_camera", &VisualServer::viewport_get_attached_camera);
	ObjectTypeDB::bind_method("viewport_get_scenario", &VisualServer::viewport_get_scenario);
	ObjectTypeDB::bind_method("viewport_attach_canvas", &VisualServer::viewport_attach_canvas);
	ObjectTypeDB::bind_method("viewport_remove_canvas", &VisualServer::viewport_remove_canvas);
	ObjectTypeDB::bind_method("viewport_set_global_canvas_transform", &VisualServer::viewport_set_global_canvas_transform);
	ObjectTypeDB::bind_method("scenario_create", &VisualServer::scenario_create);
	ObjectTypeDB::bind_method("scenario_set_debug", &VisualServer::scenario_set_debug);
	ObjectTypeDB::bind_method("instance_create", &VisualServer::instance_create);
	ObjectTypeDB::bind_method("instance_get_base", &VisualServer::instance_get_base);
	ObjectTypeDB::bind_method("instance_get_base_aabb", &VisualServer::instance_get_base_aabb);
	ObjectTypeDB::bind_method("instance_set_transform", &VisualServer::instance_set_transform);
	ObjectTypeDB::bind_method("instance_get_transform", &VisualServer::instance_get_transform);
	ObjectTypeDB::bind_method("instance_attach_object_instance_ID", &VisualServer::instance_attach_object_instance_ID);
	ObjectTypeDB::bind_method("instance_get_object_instance_ID", &VisualServer::instance_get_object_instance_ID);
	ObjectTypeDB::bind_method("instance_attach_skeleton", &VisualServer::instance_attach_skeleton);
	ObjectTypeDB::bind_method("instance_get_skeleton", &VisualServer::instance_get_skeleton);
	ObjectTypeDB::bind_method("instance_set_room", &VisualServer::instance_set_room);
	ObjectTypeDB::bind_method("instance_get_room", &VisualServer::instance_get_room);
	ObjectTypeDB::bind_method("instance_set_exterior", &VisualServer::instance_set_exterior);
	ObjectTypeDB::bind_method("instance_is_exterior", &VisualServer::instance_is_exterior);
	ObjectTypeDB::bind_method("instances_cull_aabb", &VisualServer::instances_cull_aabb);
	ObjectTypeDB::bind_method("instances_cull_ray", &VisualServer::instances_cull_ray);
	ObjectTypeDB::bind_method("instances_cull_convex", &VisualServer::instances_cull_convex);
	// Two names scripts have long been able to call though the interface has
	// no such operations; they keep reading the instance's room, which is
	// what they always did, rather than vanish from under existing scripts.
	ObjectTypeDB::bind_method("instance_geometry_override_material_param", &VisualServer::instance_get_room);
	ObjectTypeDB::bind_method("instance_geometry_get_material_param", &VisualServer::instance_get_room);
	ObjectTypeDB::bind_method("get_test_cube", &VisualServer::get_test_cube);
	ObjectTypeDB::bind_method("canvas_create", &VisualServer::canvas_create);
	ObjectTypeDB::bind_method("canvas_item_create", &VisualServer::canvas_item_create);
	ObjectTypeDB::bind_method("canvas_item_set_parent", &VisualServer::canvas_item_set_parent);
	ObjectTypeDB::bind_method("canvas_item_get_parent", &VisualServer::canvas_item_get_parent);
	ObjectTypeDB::bind_method("canvas_item_set_transform", &VisualServer::canvas_item_set_transform);
	ObjectTypeDB::bind_method("canvas_item_set_custom_rect", &VisualServer::canvas_item_set_custom_rect);
	ObjectTypeDB::bind_method("canvas_item_set_clip", &VisualServer::canvas_item_set_clip);
	ObjectTypeDB::bind_method("canvas_item_set_opacity", &VisualServer::canvas_item_set_opacity);
	ObjectTypeDB::bind_method("canvas_item_get_opacity", &VisualServer::canvas_item_get_opacity);
	ObjectTypeDB::bind_method("canvas_item_set_self_opacity", &VisualServer::canvas_item_set_self_opacity);
	ObjectTypeDB::bind_method("canvas_item_get_self_opacity", &VisualServer::canvas_item_get_self_opacity);
	// The default is written 1.0 and not 1 so that it is a floating-point value. The type of the
	// literal matters in this list, as the default is taken from the value given here and not from
	// the operation's declaration.
	ObjectTypeDB::bind_method("canvas_item_add_line", &VisualServer::canvas_item_add_line, 1.0);
	ObjectTypeDB::bind_method("canvas_item_add_rect", &VisualServer::canvas_item_add_rect);
	// Defaults fill in from the right. With both of the last arguments left off, the call gets
	// opaque white and false; with one left off, only false is filled in and the colour must be
	// given. A script that wants to set the final flag therefore has to pass the colour as well.
	// White is the neutral choice for a tint, since multiplying a channel by 1 leaves it as it
	// was.
	ObjectTypeDB::bind_method("canvas_item_add_texture_rect", &VisualServer::canvas_item_add_texture_rect, Color(1, 1, 1, 1), false);
	// Takes the same two defaults in the same order as the binding above, so that leaving them off
	// means the same for a whole texture and for a region of it. Keep the two lists in step.
	ObjectTypeDB::bind_method("canvas_item_add_texture_rect_region", &VisualServer::canvas_item_add_texture_rect_region, Color(1, 1, 1, 1), false);
	// The single default belongs to the last parameter of the adapter, not of the interface
	// operation. If the adapter's parameters are reordered, the colour has to stay last or white
	// would be supplied for something else.
	ObjectTypeDB::bind_method("canvas_item_add_style_box", &VisualServer::_canvas_item_add_style_box, Color(1, 1, 1, 1));
	ObjectTypeDB::bind_method("canvas_item_add_circle", &VisualServer::canvas_item_add_circle);
	ObjectTypeDB::bind_method("viewport_set_canvas_transform", &VisualServer::viewport_set_canvas_transform);
	ObjectTypeDB::bind_method("canvas_item_clear", &VisualServer::canvas_item_clear);
	ObjectTypeDB::bind_method("canvas_item_raise", &VisualServer::canvas_item_raise);
	ObjectTypeDB::bind_method("cursor_set_rotation", &VisualServer::cursor_set_rotation);
	ObjectTypeDB::bind_method("cursor_set_texture", &VisualServer::cursor_set_texture);
	ObjectTypeDB::bind_method("cursor_set_visible", &VisualServer::cursor_set_visible);
	ObjectTypeDB::bind_method("cursor_set_pos", &VisualServer::cursor_set_pos);
	ObjectTypeDB::bind_method("black_bars_set_margins", &VisualServer::black_bars_set_margins);
	ObjectTypeDB::bind_method("black_bars_set_images", &VisualServer::black_bars_set_images);
	ObjectTypeDB::bind_method("make_sphere_mesh", &VisualServer::make_sphere_mesh);
	ObjectTypeDB::bind_method("mesh_add_surface_from_planes", &VisualServer::mesh_add_surface_from_planes);
	ObjectTypeDB::bind_method("draw", &VisualServer::draw);
	ObjectTypeDB::bind_method("flush", &VisualServer::flush);
	// Binding "free" here makes a dynamic call of that name release the RID
	// instead of deleting the server (Object::call looks for it first).
	ObjectTypeDB::bind_method("free", &VisualServer::free);
	ObjectTypeDB::bind_method("set_default_clear_color", &VisualServer::set_default_clear_color);
	ObjectTypeDB::bind_method("get_render_info", &VisualServer::get_render_info);

	// From here on, names are bound to integers. Each value is read from the enumerator when this
	// function runs, so a changed number reaches scripts without an edit here, and scripts that
	// use the names keep working where hard-coded numbers would not. The position of a line in
	// this list has no influence on the value; the grouping is for the reader.
	VS_BIND_CONSTANT(NO_INDEX_ARRAY);
	VS_BIND_CONSTANT(CUSTOM_ARRAY_SIZE);
	VS_BIND_CONSTANT(ARRAY_WEIGHTS_SIZE);
	VS_BIND_CONSTANT(MAX_PARTICLE_COLOR_PHASES);
	VS_BIND_CONSTANT(MAX_PARTICLE_ATTRACTORS);
	VS_BIND_CONSTANT(MAX_CURSORS);

	// These flags are meant to be combined into the one integer that texture_set_flags takes, for
	// example TEXTURE_FLAG_MIPMAPS | TEXTURE_FLAG_FILTER. What texture_get_flags returns should be
	// tested bit by bit and not compared with a single flag.
	VS_BIND_CONSTANT(TEXTURE_FLAG_MIPMAPS);
	VS_BIND_CONSTANT(TEXTURE_FLAG_REPEAT);
	VS_BIND_CONSTANT(TEXTURE_FLAG_FILTER);
	VS_BIND_CONSTANT(TEXTURE_FLAG_CUBEMAP);
	// The same enumerator serves as the default of texture_create_from_image above, so passing it
	// explicitly gives the same call as leaving the argument off. Scripts can also start from it
	// and add or remove single flags.
	VS_BIND_CONSTANT(TEXTURE_FLAGS_DEFAULT);

	VS_BIND_CONSTANT(CUBEMAP_LEFT);
	VS_BIND_CONSTANT(CUBEMAP_RIGHT);
	VS_BIND_CONSTANT(CUBEMAP_BOTTOM);
	VS_BIND_CONSTANT(CUBEMAP_TOP);
	VS_BIND_CONSTANT(CUBEMAP_FRONT);
	VS_BIND_CONSTANT(CUBEMAP_BACK);

	// This is the mode shader_create uses when a script gives none, so naming it and omitting it
	// amount to the same call.
	VS_BIND_CONSTANT(SHADER_MATERIAL);
	VS_BIND_CONSTANT(SHADER_POST_PROCESS);

	VS_BIND_CONSTANT(MATERIAL_FLAG_VISIBLE);
	VS_BIND_CONSTANT(MATERIAL_FLAG_DOUBLE_SIDED);
	VS_BIND_CONSTANT(MATERIAL_FLAG_INVERT_FACES);
	VS_BIND_CONSTANT(MATERIAL_FLAG_UNSHADED);
	VS_BIND_CONSTANT(MATERIAL_FLAG_ONTOP);
	// By convention a _MAX enumerator closes its enum and serves as a loop bound, not as a value
	// to pass. Adding an enumerator before it moves the bound that scripts see, but the new name
	// itself reaches them only once it has its own line here. The same goes for the other _MAX
	// names below.
	VS_BIND_CONSTANT(MATERIAL_FLAG_MAX);

	// No _MAX name is bound for this group, unlike for the material flags, so scripts have to name
	// the blend modes they want and cannot loop up to a bound.
	VS_BIND_CONSTANT(MATERIAL_BLEND_MODE_MIX);
	VS_BIND_CONSTANT(MATERIAL_BLEND_MODE_ADD);
	VS_BIND_CONSTANT(MATERIAL_BLEND_MODE_SUB);
	VS_BIND_CONSTANT(MATERIAL_BLEND_MODE_MUL);

	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_DIFFUSE);
	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_DETAIL);
	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_SPECULAR);
	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_EMISSION);
	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_SPECULAR_EXP);
	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_GLOW);
	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_NORMAL);
	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_SHADE_PARAM);
	VS_BIND_CONSTANT(FIXED_MATERIAL_PARAM_MAX);

	VS_BIND_CONSTANT(FIXED_MATERIAL_TEXCOORD_SPHERE);
	VS_BIND_CONSTANT(FIXED_MATERIAL_TEXCOORD_UV);
	VS_BIND_CONSTANT(FIXED_MATERIAL_TEXCOORD_UV_TRANSFORM);
	VS_BIND_CONSTANT(FIXED_MATERIAL_TEXCOORD_UV2);

	VS_BIND_CONSTANT(ARRAY_VERTEX);
	VS_BIND_CONSTANT(ARRAY_NORMAL);
	VS_BIND_CONSTANT(ARRAY_TANGENT);
	VS_BIND_CONSTANT(ARRAY_COLOR);
	VS_BIND_CONSTANT(ARRAY_TEX_UV);
	VS_BIND_CONSTANT(ARRAY_BONES);
	VS_BIND_CONSTANT(ARRAY_WEIGHTS);
	VS_BIND_CONSTANT(ARRAY_INDEX);
	VS_BIND_CONSTANT(ARRAY_MAX);

	// These eight repeat the suffixes of the array constants above, ARRAY_VERTEX to ARRAY_INDEX,
	// in the same order. The ARRAY_ names say which array is meant, the ARRAY_FORMAT_ names
	// describe a surface's format, and the two sets are not interchangeable. A new kind of array
	// needs a line in both groups, or scripts could name it in one role only.
	VS_BIND_CONSTANT(ARRAY_FORMAT_VERTEX);
	VS_BIND_CONSTANT(ARRAY_FORMAT_NORMAL);
	VS_BIND_CONSTANT(ARRAY_FORMAT_TANGENT);
	VS_BIND_CONSTANT(ARRAY_FORMAT_COLOR);
	VS_BIND_CONSTANT(ARRAY_FORMAT_TEX_UV);
	VS_BIND_CONSTANT(ARRAY_FORMAT_BONES);
	VS_BIND_CONSTANT(ARRAY_FORMAT_WEIGHTS);
	VS_BIND_CONSTANT(ARRAY_FORMAT_INDEX);

	// Scripts receive the result of mesh_surface_get_primitive_type as a plain integer; these
	// names are what to compare it with.
	VS_BIND_CONSTANT(PRIMITIVE_POINTS);
	VS_BIND_CONSTANT(PRIMITIVE_LINES);
	VS_BIND_CONSTANT(PRIMITIVE_LINE_STRIP);
	VS_BIND_CONSTANT(PRIMITIVE_LINE_LOOP);
	VS_BIND_CONSTANT(PRIMITIVE_TRIANGLES);
	VS_BIND_CONSTANT(PRIMITIVE_TRIANGLE_STRIP);
	VS_BIND_CONSTANT(PRIMITIVE_TRIANGLE_FAN);
	VS_BIND_CONSTANT(PRIMITIVE_MAX);

	// These select the variable that particles_set_variable and particles_get_variable work on.
	VS_BIND_CONSTANT(PARTICLE_LIFETIME);
	VS_BIND_CONSTANT(PARTICLE_SPREAD);
	VS_BIND_CONSTANT(PARTICLE_GRAVITY);
	VS_BIND_CONSTANT(PARTICLE_LINEAR_VELOCITY);
	VS_BIND_CONSTANT(PARTICLE_ANGULAR_VELOCITY);
	VS_BIND_CONSTANT(PARTICLE_LINEAR_ACCELERATION);
	VS_BIND_CONSTANT(PARTICLE_RADIAL_ACCELERATION);
	VS_BIND_CONSTANT(PARTICLE_TANGENTIAL_ACCELERATION);
	VS_BIND_CONSTANT(PARTICLE_INITIAL_SIZE);
	VS_BIND_CONSTANT(PARTICLE_FINAL_SIZE);
	VS_BIND_CONSTANT(PARTICLE_INITIAL_ANGLE);
	VS_BIND_CONSTANT(PARTICLE_HEIGHT);
	VS_BIND_CONSTANT(PARTICLE_HEIGHT_SPEED_SCALE);
	VS_BIND_CONSTANT(PARTICLE_VAR_MAX);

	// light_create is bound without a default, so a script has to pass one of these types, and
	// light_get_type reports the type in the same terms.
	VS_BIND_CONSTANT(LIGHT_DIRECTIONAL);
	VS_BIND_CONSTANT(LIGHT_OMNI);
	VS_BIND_CONSTANT(LIGHT_SPOT);

	VS_BIND_CONSTANT(LIGHT_COLOR_DIFFUSE);
	VS_BIND_CONSTANT(LIGHT_COLOR_SPECULAR);

	// These are the selectors for light_set_var and light_get_var. The constants say PARAM, like
	// the C++ members, while the method names scripts use say var.
	VS_BIND_CONSTANT(LIGHT_PARAM_SPOT_ATTENUATION);
	VS_BIND_CONSTANT(LIGHT_PARAM_SPOT_ANGLE);
	VS_BIND_CONSTANT(LIGHT_PARAM_RADIUS);
	VS_BIND_CONSTANT(LIGHT_PARAM_ENERGY);
	VS_BIND_CONSTANT(LIGHT_PARAM_ATTENUATION);
	VS_BIND_CONSTANT(LIGHT_PARAM_MAX);

	VS_BIND_CONSTANT(SCENARIO_DEBUG_DISABLED);
	VS_BIND_CONSTANT(SCENARIO_DEBUG_WIREFRAME);
	VS_BIND_CONSTANT(SCENARIO_DEBUG_OVERDRAW);

	VS_BIND_CONSTANT(INSTANCE_MESH);
	VS_BIND_CONSTANT(INSTANCE_MULTIMESH);
	VS_BIND_CONSTANT(INSTANCE_PARTICLES);
	VS_BIND_CONSTANT(INSTANCE_LIGHT);
	VS_BIND_CONSTANT(INSTANCE_ROOM);
	VS_BIND_CONSTANT(INSTANCE_PORTAL);
	VS_BIND_CONSTANT(INSTANCE_GEOMETRY_MASK);

	// A script passes one of these to get_render_info to choose which figure it gets back. A new
	// figure has to be bound here before scripts can ask for it by name.
	VS_BIND_CONSTANT(INFO_OBJECTS_IN_FRAME);
	VS_BIND_CONSTANT(INFO_VERTICES_IN_FRAME);
	VS_BIND_CONSTANT(INFO_MATERIAL_CHANGES_IN_FRAME);
	VS_BIND_CONSTANT(INFO_SHADER_CHANGES_IN_FRAME);
	VS_BIND_CONSTANT(INFO_SURFACE_CHANGES_IN_FRAME);
	VS_BIND_CONSTANT(INFO_DRAW_CALLS_IN_FRAME);
	VS_BIND_CONSTANT(INFO_USAGE_VIDEO_MEM_TOTAL);
	VS_BIND_CONSTANT(INFO_VIDEO_MEM_USED);
	VS_BIND_CONSTANT(INFO_TEXTURE_MEM_USED);
	VS_BIND_CONSTANT(INFO_VERTEX_MEM_USED);
}

#undef VS_BIND_CONSTANT
