// The rendering interface: every scene node, resource and script reaches the
// graphics driver only through this one singleton, naming each rendering
// object by an RID that a create call handed out and that free releases.
//
// Map of the class (the virtual operations are declared in slot order, which
// the wrapper and the concrete server follow family by family):
//   constants and enumerations ........ class-wide, then one block per family
//   singleton, create, construction ... the last server constructed is the
//                                       singleton; destroying any clears it
//   operation families ................ mipmap policy, texture, shader,
//                                       material, fixed material, mesh,
//                                       multimesh, immediate, particles, light,
//                                       skeleton, room, portal, baked light,
//                                       sampler, camera, viewport, environment,
//                                       scenario, instance, canvas, canvas item,
//                                       canvas light, occluder, occluder
//                                       polygon, canvas-item material, cursor,
//                                       black bars, free, custom shade model,
//                                       frame and lifecycle, built-in resources
//   non-virtual routines .............. built-in resources and script adapters
//                                       (visual_server_builtin.cpp), script
//                                       binding (visual_server_bind.cpp)
//
// Every operation that names a record by RID reports and does nothing (or
// returns the neutral value of its result) when the RID names no record of
// the kind it expects. Getters that take a second argument they do not use
// keep it, because scripts and the wrapper call them by that shape.
#ifndef VARLO_SERVERS_VISUAL_SERVER_H
#define VARLO_SERVERS_VISUAL_SERVER_H

#include "core/color.h"
#include "core/dvector.h"
#include "core/image.h"
#include "core/list.h"
#include "core/math/aabb.h"
#include "core/math/bsp_tree.h"
#include "core/math/geometry.h"
#include "core/math/math_2d.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"
#include "core/object.h"
#include "core/rid.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

/// Abstract rendering server; the concrete server and the render-thread
/// wrapper implement it.
class VisualServer : public Object {
	OBJ_TYPE(VisualServer, Object);

	static VisualServer *singleton;

protected:
	/// Factory behind create(); null unless a platform sets it.
	static VisualServer *(*create_func)();

	// Fields of every server object, in this order. The caches belong to the
	// object the built-in routine ran on: through the wrapper, the wrapper's.
	int mm_policy; ///< a MipMapPolicy, read from the settings at construction
	RID test_texture; ///< cache of get_test_texture; empty until first asked for
	RID white_texture; ///< cache of get_white_texture
	RID test_material; ///< material of the last cube _make_test_cube built
	RID material_2d[16]; ///< material_2d_get cache, see its index rule

	/// Registers the script-visible methods and constants; run once by the
	/// object model when the type is first initialised.
	static void _bind_methods();

public:
	// -------------------------------------------------------------------
	// Class-wide constants
	// -------------------------------------------------------------------
	enum {
		NO_INDEX_ARRAY = -1, ///< names the absence of an index array
		CUSTOM_ARRAY_SIZE = 8,
		ARRAY_WEIGHTS_SIZE = 4, ///< bones and weights per vertex
		MAX_PARTICLE_COLOR_PHASES = 4,
		MAX_PARTICLE_ATTRACTORS = 4,
		CANVAS_ITEM_Z_MIN = -4096, ///< inclusive
		CANVAS_ITEM_Z_MAX = 4096, ///< inclusive
		MAX_CURSORS = 8,
	};

	/// Which textures get mipmaps.
	enum MipMapPolicy {
		MIPMAPS_ENABLED = 0,
		MIPMAPS_ENABLED_FOR_PO2 = 1, ///< only power-of-two textures
		MIPMAPS_DISABLED = 2,
	};

	/// Statistics of get_render_info.
	enum RenderInfo {
		INFO_OBJECTS_IN_FRAME = 0,
		INFO_VERTICES_IN_FRAME = 1,
		INFO_MATERIAL_CHANGES_IN_FRAME = 2,
		INFO_SHADER_CHANGES_IN_FRAME = 3,
		INFO_SURFACE_CHANGES_IN_FRAME = 4,
		INFO_DRAW_CALLS_IN_FRAME = 5,
		INFO_USAGE_VIDEO_MEM_TOTAL = 6,
		INFO_VIDEO_MEM_USED = 7,
		INFO_TEXTURE_MEM_USED = 8,
		INFO_VERTEX_MEM_USED = 9,
	};

	/// What has_feature answers about.
	enum Features {
		FEATURE_SHADERS = 0,
		FEATURE_MULTITHREADED = 1,
		FEATURE_NEEDS_RELOAD_HOOK = 2,
	};

	/// A viewport's rectangle in whole pixels.
	struct ViewportRect {
		int x = 0;
		int y = 0;
		int width = 0;
		int height = 0;
	};

	// -------------------------------------------------------------------
	// Texture and shader enumerations
	// -------------------------------------------------------------------
	/// Bit flags of a texture (uint32_t); the Texture resource uses the same numbers.
	enum TextureFlags {
		TEXTURE_FLAG_MIPMAPS = 1,
		TEXTURE_FLAG_REPEAT = 2,
		TEXTURE_FLAG_FILTER = 4,
		TEXTURE_FLAG_ANISOTROPIC_FILTER = 8,
		TEXTURE_FLAG_CONVERT_TO_LINEAR = 16,
		TEXTURE_FLAG_CUBEMAP = 2048,
		TEXTURE_FLAG_VIDEO_SURFACE = 4096,
		TEXTURE_FLAGS_DEFAULT = TEXTURE_FLAG_REPEAT | TEXTURE_FLAG_MIPMAPS | TEXTURE_FLAG_FILTER,
	};

	/// Side of a cube map; a plain texture has only side 0.
	enum CubeMapSide {
		CUBEMAP_LEFT = 0, ///< -X
		CUBEMAP_RIGHT = 1, ///< +X
		CUBEMAP_BOTTOM = 2, ///< -Y
		CUBEMAP_TOP = 3, ///< +Y
		CUBEMAP_FRONT = 4, ///< -Z
		CUBEMAP_BACK = 5, ///< +Z
	};

	/// What a shader's code is for.
	enum ShaderMode {
		SHADER_MATERIAL = 0,
		SHADER_CANVAS_ITEM = 1,
		SHADER_POST_PROCESS = 2,
	};

	// -------------------------------------------------------------------
	// Material enumerations (MaterialBlendMode is shared with 2D drawing)
	// -------------------------------------------------------------------
	enum MaterialFlag {
		MATERIAL_FLAG_VISIBLE = 0,
		MATERIAL_FLAG_DOUBLE_SIDED = 1,
		MATERIAL_FLAG_INVERT_FACES = 2,
		MATERIAL_FLAG_UNSHADED = 3,
		MATERIAL_FLAG_ONTOP = 4,
		MATERIAL_FLAG_LIGHTMAP_ON_UV2 = 5,
		MATERIAL_FLAG_COLOR_ARRAY_SRGB = 6,
		MATERIAL_FLAG_MAX = 7,
	};

	enum MaterialDepthDrawMode {
		MATERIAL_DEPTH_DRAW_ALWAYS = 0,
		MATERIAL_DEPTH_DRAW_OPAQUE_ONLY = 1,
		MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA = 2,
		MATERIAL_DEPTH_DRAW_NEVER = 3,
	};

	enum MaterialBlendMode {
		MATERIAL_BLEND_MODE_MIX = 0,
		MATERIAL_BLEND_MODE_ADD = 1,
		MATERIAL_BLEND_MODE_SUB = 2,
		MATERIAL_BLEND_MODE_MUL = 3,
		MATERIAL_BLEND_MODE_PREMULT_ALPHA = 4,
	};

	/// Index of a fixed-material parameter and of its texture.
	enum FixedMaterialParam {
		FIXED_MATERIAL_PARAM_DIFFUSE = 0,
		FIXED_MATERIAL_PARAM_DETAIL = 1,
		FIXED_MATERIAL_PARAM_SPECULAR = 2,
		FIXED_MATERIAL_PARAM_EMISSION = 3,
		FIXED_MATERIAL_PARAM_SPECULAR_EXP = 4,
		FIXED_MATERIAL_PARAM_GLOW = 5,
		FIXED_MATERIAL_PARAM_NORMAL = 6,
		FIXED_MATERIAL_PARAM_SHADE_PARAM = 7,
		FIXED_MATERIAL_PARAM_MAX = 8,
	};

	enum FixedMaterialTexCoordMode {
		FIXED_MATERIAL_TEXCOORD_UV = 0,
		FIXED_MATERIAL_TEXCOORD_UV_TRANSFORM = 1,
		FIXED_MATERIAL_TEXCOORD_UV2 = 2,
		FIXED_MATERIAL_TEXCOORD_SPHERE = 3,
	};

	enum FixedMaterialFlags {
		FIXED_MATERIAL_FLAG_USE_ALPHA = 0,
		FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY = 1,
		FIXED_MATERIAL_FLAG_USE_POINT_SIZE = 2,
		FIXED_MATERIAL_FLAG_DISCARD_ALPHA = 3,
		FIXED_MATERIAL_FLAG_USE_XY_NORMALMAP = 4,
		FIXED_MATERIAL_FLAG_MAX = 5,
	};

	enum FixedMaterialLightShader {
		FIXED_MATERIAL_LIGHT_SHADER_LAMBERT = 0,
		FIXED_MATERIAL_LIGHT_SHADER_WRAP = 1,
		FIXED_MATERIAL_LIGHT_SHADER_VELVET = 2,
		FIXED_MATERIAL_LIGHT_SHADER_TOON = 3,
	};

	// -------------------------------------------------------------------
	// Mesh enumerations
	// -------------------------------------------------------------------
	/// Position of each array in a surface Array of ARRAY_MAX entries.
	enum ArrayType {
		ARRAY_VERTEX = 0,
		ARRAY_NORMAL = 1,
		ARRAY_TANGENT = 2,
		ARRAY_COLOR = 3,
		ARRAY_TEX_UV = 4,
		ARRAY_TEX_UV2 = 5,
		ARRAY_BONES = 6,
		ARRAY_WEIGHTS = 7,
		ARRAY_INDEX = 8,
		ARRAY_MAX = 9,
	};

	/// One bit per present array: 1 shifted by its ArrayType.
	enum ArrayFormat {
		ARRAY_FORMAT_VERTEX = 1 << ARRAY_VERTEX,
		ARRAY_FORMAT_NORMAL = 1 << ARRAY_NORMAL,
		ARRAY_FORMAT_TANGENT = 1 << ARRAY_TANGENT,
		ARRAY_FORMAT_COLOR = 1 << ARRAY_COLOR,
		ARRAY_FORMAT_TEX_UV = 1 << ARRAY_TEX_UV,
		ARRAY_FORMAT_TEX_UV2 = 1 << ARRAY_TEX_UV2,
		ARRAY_FORMAT_BONES = 1 << ARRAY_BONES,
		ARRAY_FORMAT_WEIGHTS = 1 << ARRAY_WEIGHTS,
		ARRAY_FORMAT_INDEX = 1 << ARRAY_INDEX,
	};

	enum PrimitiveType {
		PRIMITIVE_POINTS = 0,
		PRIMITIVE_LINES = 1,
		PRIMITIVE_LINE_STRIP = 2,
		PRIMITIVE_LINE_LOOP = 3,
		PRIMITIVE_TRIANGLES = 4,
		PRIMITIVE_TRIANGLE_STRIP = 5,
		PRIMITIVE_TRIANGLE_FAN = 6,
		PRIMITIVE_MAX = 7,
	};

	/// How an instance's morph weights blend the morph targets.
	enum MorphTargetMode {
		MORPH_MODE_NORMALIZED = 0, ///< targets hold whole shapes
		MORPH_MODE_RELATIVE = 1, ///< targets hold offsets
	};

	// -------------------------------------------------------------------
	// Particle enumeration
	// -------------------------------------------------------------------
	enum ParticleVariable {
		PARTICLE_LIFETIME = 0,
		PARTICLE_SPREAD = 1,
		PARTICLE_GRAVITY = 2,
		PARTICLE_LINEAR_VELOCITY = 3,
		PARTICLE_ANGULAR_VELOCITY = 4,
		PARTICLE_LINEAR_ACCELERATION = 5,
		PARTICLE_RADIAL_ACCELERATION = 6,
		PARTICLE_TANGENTIAL_ACCELERATION = 7,
		PARTICLE_DAMPING = 8,
		PARTICLE_INITIAL_SIZE = 9,
		PARTICLE_FINAL_SIZE = 10,
		PARTICLE_INITIAL_ANGLE = 11,
		PARTICLE_HEIGHT = 12,
		PARTICLE_HEIGHT_SPEED_SCALE = 13,
		PARTICLE_VAR_MAX = 14,
	};

	// -------------------------------------------------------------------
	// Light enumerations
	// -------------------------------------------------------------------
	enum LightType {
		LIGHT_DIRECTIONAL = 0,
		LIGHT_OMNI = 1,
		LIGHT_SPOT = 2,
	};

	enum LightColor {
		LIGHT_COLOR_DIFFUSE = 0,
		LIGHT_COLOR_SPECULAR = 1,
	};

	enum LightParam {
		LIGHT_PARAM_SPOT_ATTENUATION = 0,
		LIGHT_PARAM_SPOT_ANGLE = 1, ///< degrees
		LIGHT_PARAM_RADIUS = 2,
		LIGHT_PARAM_ENERGY = 3,
		LIGHT_PARAM_ATTENUATION = 4,
		LIGHT_PARAM_SHADOW_DARKENING = 5,
		LIGHT_PARAM_SHADOW_Z_OFFSET = 6,
		LIGHT_PARAM_SHADOW_Z_SLOPE_SCALE = 7,
		LIGHT_PARAM_SHADOW_ESM_MULTIPLIER = 8,
		LIGHT_PARAM_SHADOW_BLUR_PASSES = 9,
		LIGHT_PARAM_MAX = 10,
	};

	enum LightOp {
		LIGHT_OPERATOR_ADD = 0,
		LIGHT_OPERATOR_SUB = 1,
	};

	enum LightOmniShadowMode {
		LIGHT_OMNI_SHADOW_DEFAULT = 0,
		LIGHT_OMNI_SHADOW_DUAL_PARABOLOID = 1,
		LIGHT_OMNI_SHADOW_CUBEMAP = 2,
	};

	enum LightDirectionalShadowMode {
		LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL = 0,
		LIGHT_DIRECTIONAL_SHADOW_PERSPECTIVE = 1,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS = 2,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS = 3,
	};

	enum LightDirectionalShadowParam {
		LIGHT_DIRECTIONAL_SHADOW_PARAM_MAX_DISTANCE = 0,
		LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_SPLIT_WEIGHT = 1,
		LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_ZOFFSET_SCALE = 2,
	};

	// -------------------------------------------------------------------
	// Baked-light enumerations
	// -------------------------------------------------------------------
	enum BakedLightMode {
		BAKED_LIGHT_OCTREE = 0,
		BAKED_LIGHT_LIGHTMAPS = 1,
	};

	enum BakedLightSamplerParam {
		BAKED_LIGHT_SAMPLER_RADIUS = 0,
		BAKED_LIGHT_SAMPLER_STRENGTH = 1,
		BAKED_LIGHT_SAMPLER_ATTENUATION = 2,
		BAKED_LIGHT_SAMPLER_DETAIL_RATIO = 3,
		BAKED_LIGHT_SAMPLER_MAX = 4,
	};

	// -------------------------------------------------------------------
	// Viewport enumeration
	// -------------------------------------------------------------------
	/// When a render target is drawn.
	enum RenderTargetUpdateMode {
		RENDER_TARGET_UPDATE_DISABLED = 0,
		RENDER_TARGET_UPDATE_ONCE = 1,
		RENDER_TARGET_UPDATE_WHEN_VISIBLE = 2,
		RENDER_TARGET_UPDATE_ALWAYS = 3,
	};

	// -------------------------------------------------------------------
	// Environment and scenario enumerations
	// -------------------------------------------------------------------
	enum EnvironmentBG {
		ENV_BG_KEEP = 0,
		ENV_BG_DEFAULT_COLOR = 1,
		ENV_BG_COLOR = 2,
		ENV_BG_TEXTURE = 3,
		ENV_BG_CUBEMAP = 4,
		ENV_BG_CANVAS = 5,
		ENV_BG_MAX = 6,
	};

	enum EnvironmentBGParam {
		ENV_BG_PARAM_CANVAS_MAX_LAYER = 0,
		ENV_BG_PARAM_COLOR = 1,
		ENV_BG_PARAM_TEXTURE = 2,
		ENV_BG_PARAM_CUBEMAP = 3,
		ENV_BG_PARAM_ENERGY = 4,
		ENV_BG_PARAM_SCALE = 5,
		ENV_BG_PARAM_GLOW = 6,
		ENV_BG_PARAM_MAX = 7,
	};

	enum EnvironmentFx {
		ENV_FX_AMBIENT_LIGHT = 0,
		ENV_FX_FXAA = 1,
		ENV_FX_GLOW = 2,
		ENV_FX_DOF_BLUR = 3,
		ENV_FX_HDR = 4,
		ENV_FX_FOG = 5,
		ENV_FX_BCS = 6,
		ENV_FX_SRGB = 7,
		ENV_FX_MAX = 8,
	};

	// The TRESHOLD spelling is the stored and script-visible name.
	enum EnvironmentFxParam {
		ENV_FX_PARAM_AMBIENT_LIGHT_COLOR = 0,
		ENV_FX_PARAM_AMBIENT_LIGHT_ENERGY = 1,
		ENV_FX_PARAM_GLOW_BLUR_PASSES = 2,
		ENV_FX_PARAM_GLOW_BLUR_SCALE = 3,
		ENV_FX_PARAM_GLOW_BLUR_STRENGTH = 4,
		ENV_FX_PARAM_GLOW_BLUR_BLEND_MODE = 5,
		ENV_FX_PARAM_GLOW_BLOOM = 6,
		ENV_FX_PARAM_GLOW_BLOOM_TRESHOLD = 7,
		ENV_FX_PARAM_DOF_BLUR_PASSES = 8,
		ENV_FX_PARAM_DOF_BLUR_BEGIN = 9,
		ENV_FX_PARAM_DOF_BLUR_RANGE = 10,
		ENV_FX_PARAM_HDR_TONEMAPPER = 11,
		ENV_FX_PARAM_HDR_EXPOSURE = 12,
		ENV_FX_PARAM_HDR_WHITE = 13,
		ENV_FX_PARAM_HDR_GLOW_TRESHOLD = 14,
		ENV_FX_PARAM_HDR_GLOW_SCALE = 15,
		ENV_FX_PARAM_HDR_MIN_LUMINANCE = 16,
		ENV_FX_PARAM_HDR_MAX_LUMINANCE = 17,
		ENV_FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED = 18,
		ENV_FX_PARAM_FOG_BEGIN = 19,
		ENV_FX_PARAM_FOG_BEGIN_COLOR = 20,
		ENV_FX_PARAM_FOG_END_COLOR = 21,
		ENV_FX_PARAM_FOG_ATTENUATION = 22,
		ENV_FX_PARAM_FOG_BG = 23,
		ENV_FX_PARAM_BCS_BRIGHTNESS = 24,
		ENV_FX_PARAM_BCS_CONTRAST = 25,
		ENV_FX_PARAM_BCS_SATURATION = 26,
		ENV_FX_PARAM_MAX = 27,
	};

	enum ScenarioDebugMode {
		SCENARIO_DEBUG_DISABLED = 0,
		SCENARIO_DEBUG_WIREFRAME = 1,
		SCENARIO_DEBUG_OVERDRAW = 2,
		SCENARIO_DEBUG_SHADELESS = 3,
	};

	// -------------------------------------------------------------------
	// Instance enumerations
	// -------------------------------------------------------------------
	enum InstanceType {
		INSTANCE_NONE = 0,
		INSTANCE_MESH = 1,
		INSTANCE_MULTIMESH = 2,
		INSTANCE_IMMEDIATE = 3,
		INSTANCE_PARTICLES = 4,
		INSTANCE_LIGHT = 5,
		INSTANCE_ROOM = 6,
		INSTANCE_PORTAL = 7,
		INSTANCE_BAKED_LIGHT = 8,
		INSTANCE_BAKED_LIGHT_SAMPLER = 9,
		/// The geometry kinds as a bit set (1 << type): 30.
		INSTANCE_GEOMETRY_MASK = (1 << INSTANCE_MESH) | (1 << INSTANCE_MULTIMESH) | (1 << INSTANCE_IMMEDIATE) | (1 << INSTANCE_PARTICLES),
	};

	// DEPH is the stored and script-visible spelling.
	enum InstanceFlags {
		INSTANCE_FLAG_VISIBLE = 0,
		INSTANCE_FLAG_BILLBOARD = 1,
		INSTANCE_FLAG_BILLBOARD_FIX_Y = 2,
		INSTANCE_FLAG_CAST_SHADOW = 3,
		INSTANCE_FLAG_RECEIVE_SHADOWS = 4,
		INSTANCE_FLAG_DEPH_SCALE = 5,
		INSTANCE_FLAG_VISIBLE_IN_ALL_ROOMS = 6,
		INSTANCE_FLAG_USE_BAKED_LIGHT = 7,
		INSTANCE_FLAG_MAX = 8,
	};

	// -------------------------------------------------------------------
	// Canvas light, occluder and canvas-item material enumerations
	// -------------------------------------------------------------------
	enum CanvasLightMode {
		CANVAS_LIGHT_MODE_ADD = 0,
		CANVAS_LIGHT_MODE_SUB = 1,
		CANVAS_LIGHT_MODE_MIX = 2,
	};

	enum CanvasOccluderPolygonCullMode {
		CANVAS_OCCLUDER_POLYGON_CULL_DISABLED = 0,
		CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE = 1,
		CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE = 2,
	};

	enum CanvasItemShadingMode {
		CANVAS_ITEM_SHADING_NORMAL = 0,
		CANVAS_ITEM_SHADING_UNSHADED = 1,
		CANVAS_ITEM_SHADING_ONLY_LIGHT = 2,
	};

	// -------------------------------------------------------------------
	// Singleton and creation
	// -------------------------------------------------------------------
	/// The current server object; null before any is constructed and after
	/// one is destroyed.
	static VisualServer *get_singleton() { return singleton; }
	/// A new server from create_func; null (with a report) while a server
	/// exists, null silently without a hook.
	static VisualServer *create();

	// -------------------------------------------------------------------
	// Mipmap policy: answered from this object's own field, never passed on
	// -------------------------------------------------------------------
	virtual void set_mipmap_policy(MipMapPolicy p_policy);
	virtual MipMapPolicy get_mipmap_policy();

	// -------------------------------------------------------------------
	// Texture (neutral results: 0, FORMAT_GRAYSCALE, empty Image)
	// -------------------------------------------------------------------
	virtual RID texture_create() = 0;
	/// Sets size, format and flags and marks the texture active, without data.
	virtual void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) = 0;
	virtual void texture_set_data(RID p_texture, const Image &p_image, CubeMapSide p_cube_side) = 0;
	virtual Image texture_get_data(RID p_texture, CubeMapSide p_cube_side) = 0;
	/// A cube map keeps TEXTURE_FLAG_CUBEMAP whatever p_flags says.
	virtual void texture_set_flags(RID p_texture, uint32_t p_flags) = 0;
	virtual uint32_t texture_get_flags(RID p_texture) = 0;
	virtual Image::Format texture_get_format(RID p_texture) = 0;
	virtual uint32_t texture_get_width(RID p_texture) = 0;
	virtual uint32_t texture_get_height(RID p_texture) = 0;
	/// Each value in 1..16384; refused on a render target.
	virtual void texture_set_size_override(RID p_texture, int p_width, int p_height) = 0;
	virtual bool texture_can_stream(RID p_texture) = 0;
	/// p_owner's method p_function gets the texture's RID when its data must
	/// be supplied again; owner 0 and an empty name remove the hook.
	virtual void texture_set_reload_hook(RID p_texture, ObjectID p_owner, const StringName &p_function) = 0;

	// -------------------------------------------------------------------
	// Shader
	// -------------------------------------------------------------------
	virtual RID shader_create(ShaderMode p_mode = SHADER_MATERIAL) = 0;
	virtual void shader_set_mode(RID p_shader, ShaderMode p_mode) = 0;
	virtual ShaderMode shader_get_mode(RID p_shader) = 0;
	/// Stores the three parts and the line each starts at in its source.
	virtual void shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) = 0;
	virtual String shader_get_fragment_code(RID p_shader) = 0;
	virtual String shader_get_vertex_code(RID p_shader) = 0;
	virtual String shader_get_light_code(RID p_shader) = 0;
	/// Appends one entry per uniform, in declaration order.
	virtual void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) = 0;
	virtual void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) = 0;
	virtual RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) = 0;

	// -------------------------------------------------------------------
	// Material
	// -------------------------------------------------------------------
	virtual RID material_create() = 0;
	virtual void material_set_shader(RID p_material, RID p_shader) = 0;
	virtual RID material_get_shader(RID p_material) = 0;
	/// An empty Variant removes the stored value; an RID value is a texture.
	virtual void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) = 0;
	virtual Variant material_get_param(RID p_material, const StringName &p_param) = 0;
	virtual void material_set_flag(RID p_material, MaterialFlag p_flag, bool p_enabled) = 0;
	virtual bool material_get_flag(RID p_material, MaterialFlag p_flag) = 0;
	virtual void material_set_depth_draw_mode(RID p_material, MaterialDepthDrawMode p_mode) = 0;
	virtual MaterialDepthDrawMode material_get_depth_draw_mode(RID p_material) = 0;
	virtual void material_set_blend_mode(RID p_material, MaterialBlendMode p_mode) = 0;
	virtual MaterialBlendMode material_get_blend_mode(RID p_material) = 0;
	virtual void material_set_line_width(RID p_material, float p_line_width) = 0;
	virtual float material_get_line_width(RID p_material) = 0;

	// -------------------------------------------------------------------
	// Fixed material (its RID is also a material RID)
	// -------------------------------------------------------------------
	virtual RID fixed_material_create() = 0;
	virtual void fixed_material_set_flag(RID p_material, FixedMaterialFlags p_flag, bool p_enabled) = 0;
	virtual bool fixed_material_get_flag(RID p_material, FixedMaterialFlags p_flag) = 0;
	/// DIFFUSE, SPECULAR and EMISSION take a Color, the others a number.
	virtual void fixed_material_set_param(RID p_material, FixedMaterialParam p_parameter, const Variant &p_value) = 0;
	virtual Variant fixed_material_get_param(RID p_material, FixedMaterialParam p_parameter) = 0;
	virtual void fixed_material_set_texture(RID p_material, FixedMaterialParam p_parameter, RID p_texture) = 0;
	virtual RID fixed_material_get_texture(RID p_material, FixedMaterialParam p_parameter) = 0;
	virtual void fixed_material_set_light_shader(RID p_material, FixedMaterialLightShader p_shader) = 0;
	virtual FixedMaterialLightShader fixed_material_get_light_shader(RID p_material) = 0;
	virtual void fixed_material_set_texcoord_mode(RID p_material, FixedMaterialParam p_parameter, FixedMaterialTexCoordMode p_mode) = 0;
	virtual FixedMaterialTexCoordMode fixed_material_get_texcoord_mode(RID p_material, FixedMaterialParam p_parameter) = 0;
	virtual void fixed_material_set_uv_transform(RID p_material, const Transform &p_transform) = 0;
	virtual Transform fixed_material_get_uv_transform(RID p_material) = 0;
	virtual void fixed_material_set_point_size(RID p_material, float p_size) = 0;
	virtual float fixed_material_get_point_size(RID p_material) = 0;

	// -------------------------------------------------------------------
	// Mesh (surface and counts: -1 on a bad mesh or index)
	// -------------------------------------------------------------------
	virtual RID mesh_create() = 0;
	/// Appends a surface from ARRAY_MAX arrays and one morph Array per morph
	/// target; on any failed check nothing is added.
	virtual void mesh_add_surface(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) = 0;
	virtual Array mesh_get_surface_arrays(RID p_mesh, int p_surface) = 0;
	virtual Array mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) = 0;
	/// Does nothing.
	virtual void mesh_add_custom_surface(RID p_mesh, const Variant &p_dat) = 0;
	/// Allowed only while the mesh has no surfaces.
	virtual void mesh_set_morph_target_count(RID p_mesh, int p_amount) = 0;
	virtual int mesh_get_morph_target_count(RID p_mesh) = 0;
	virtual void mesh_set_morph_target_mode(RID p_mesh, MorphTargetMode p_mode) = 0;
	virtual MorphTargetMode mesh_get_morph_target_mode(RID p_mesh) = 0;
	/// An owned material that is replaced is freed by the server.
	virtual void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned = false) = 0;
	virtual RID mesh_surface_get_material(RID p_mesh, int p_surface) = 0;
	virtual int mesh_surface_get_array_len(RID p_mesh, int p_surface) = 0;
	/// 0 for a surface without an index array.
	virtual int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) = 0;
	virtual uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) = 0;
	virtual PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) = 0;
	virtual void mesh_remove_surface(RID p_mesh, int p_surface) = 0;
	virtual int mesh_get_surface_count(RID p_mesh) = 0;
	/// The all-zero box returns to bounds computed from the surfaces.
	virtual void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) = 0;
	virtual AABB mesh_get_custom_aabb(RID p_mesh) = 0;

	// -------------------------------------------------------------------
	// Multimesh
	// -------------------------------------------------------------------
	virtual RID multimesh_create() = 0;
	virtual void multimesh_set_instance_count(RID p_multimesh, int p_count) = 0;
	virtual int multimesh_get_instance_count(RID p_multimesh) = 0;
	virtual void multimesh_set_mesh(RID p_multimesh, RID p_mesh) = 0;
	/// The multimesh's bounds for culling; never derived from the instances.
	virtual void multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) = 0;
	virtual void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) = 0;
	/// Kept with 8 bits per channel.
	virtual void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) = 0;
	virtual RID multimesh_get_mesh(RID p_multimesh) = 0;
	/// The box set; the second argument has no effect.
	virtual AABB multimesh_get_aabb(RID p_multimesh, const AABB &p_aabb) = 0;
	virtual Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) = 0;
	virtual Color multimesh_instance_get_color(RID p_multimesh, int p_index) = 0;
	/// -1: all.
	virtual void multimesh_set_visible_instances(RID p_multimesh, int p_visible) = 0;
	virtual int multimesh_get_visible_instances(RID p_multimesh) = 0;

	// -------------------------------------------------------------------
	// Immediate geometry: chunks between begin and end
	// -------------------------------------------------------------------
	virtual RID immediate_create() = 0;
	virtual void immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture) = 0;
	virtual void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) = 0;
	virtual void immediate_normal(RID p_immediate, const Vector3 &p_normal) = 0;
	/// Normal part: tangent vector; distance part: binormal sign.
	virtual void immediate_tangent(RID p_immediate, const Plane &p_tangent) = 0;
	virtual void immediate_color(RID p_immediate, const Color &p_color) = 0;
	virtual void immediate_uv(RID p_immediate, const Vector2 &p_uv) = 0;
	virtual void immediate_uv2(RID p_immediate, const Vector2 &p_uv2) = 0;
	virtual void immediate_end(RID p_immediate) = 0;
	virtual void immediate_clear(RID p_immediate) = 0;
	virtual void immediate_set_material(RID p_immediate, RID p_material) = 0;
	virtual RID immediate_get_material(RID p_immediate) = 0;

	// -------------------------------------------------------------------
	// Particles
	// -------------------------------------------------------------------
	virtual RID particles_create() = 0;
	virtual void particles_set_amount(RID p_particles, int p_amount) = 0;
	virtual int particles_get_amount(RID p_particles) = 0;
	virtual void particles_set_emitting(RID p_particles, bool p_emitting) = 0;
	virtual bool particles_is_emitting(RID p_particles) = 0;
	virtual void particles_set_visibility_aabb(RID p_particles, const AABB &p_visibility) = 0;
	virtual AABB particles_get_visibility_aabb(RID p_particles) = 0;
	virtual void particles_set_emission_half_extents(RID p_particles, const Vector3 &p_half_extents) = 0;
	virtual Vector3 particles_get_emission_half_extents(RID p_particles) = 0;
	virtual void particles_set_emission_base_velocity(RID p_particles, const Vector3 &p_base_velocity) = 0;
	virtual Vector3 particles_get_emission_base_velocity(RID p_particles) = 0;
	/// An empty list returns to the emission box.
	virtual void particles_set_emission_points(RID p_particles, const DVector<Vector3> &p_points) = 0;
	virtual DVector<Vector3> particles_get_emission_points(RID p_particles) = 0;
	virtual void particles_set_gravity_normal(RID p_particles, const Vector3 &p_normal) = 0;
	virtual Vector3 particles_get_gravity_normal(RID p_particles) = 0;
	virtual void particles_set_variable(RID p_particles, ParticleVariable p_variable, float p_value) = 0;
	virtual float particles_get_variable(RID p_particles, ParticleVariable p_variable) = 0;
	virtual void particles_set_randomness(RID p_particles, ParticleVariable p_variable, float p_randomness) = 0;
	virtual float particles_get_randomness(RID p_particles, ParticleVariable p_variable) = 0;
	virtual void particles_set_color_phases(RID p_particles, int p_phases) = 0;
	virtual int particles_get_color_phases(RID p_particles) = 0;
	virtual void particles_set_color_phase_pos(RID p_particles, int p_phase, float p_pos) = 0;
	virtual float particles_get_color_phase_pos(RID p_particles, int p_phase) = 0;
	virtual void particles_set_color_phase_color(RID p_particles, int p_phase, const Color &p_color) = 0;
	virtual Color particles_get_color_phase_color(RID p_particles, int p_phase) = 0;
	virtual void particles_set_attractors(RID p_particles, int p_attractors) = 0;
	virtual int particles_get_attractors(RID p_particles) = 0;
	virtual void particles_set_attractor_pos(RID p_particles, int p_attractor, const Vector3 &p_pos) = 0;
	virtual Vector3 particles_get_attractor_pos(RID p_particles, int p_attractor) = 0;
	virtual void particles_set_attractor_strength(RID p_particles, int p_attractor, float p_force) = 0;
	virtual float particles_get_attractor_strength(RID p_particles, int p_attractor) = 0;
	virtual void particles_set_material(RID p_particles, RID p_material, bool p_owned = false) = 0;
	virtual RID particles_get_material(RID p_particles) = 0;
	virtual void particles_set_height_from_velocity(RID p_particles, bool p_enable) = 0;
	virtual bool particles_has_height_from_velocity(RID p_particles) = 0;
	virtual void particles_set_use_local_coordinates(RID p_particles, bool p_enable) = 0;
	virtual bool particles_is_using_local_coordinates(RID p_particles) = 0;

	// -------------------------------------------------------------------
	// Light
	// -------------------------------------------------------------------
	virtual RID light_create(LightType p_type) = 0;
	virtual LightType light_get_type(RID p_light) = 0;
	virtual void light_set_color(RID p_light, LightColor p_type, const Color &p_color) = 0;
	virtual Color light_get_color(RID p_light, LightColor p_type) = 0;
	virtual void light_set_shadow(RID p_light, bool p_enabled) = 0;
	virtual bool light_has_shadow(RID p_light) = 0;
	virtual void light_set_volumetric(RID p_light, bool p_enabled) = 0;
	virtual bool light_is_volumetric(RID p_light) = 0;
	virtual void light_set_projector(RID p_light, RID p_texture) = 0;
	virtual RID light_get_projector(RID p_light) = 0;
	virtual void light_set_param(RID p_light, LightParam p_var, float p_value) = 0;
	virtual float light_get_param(RID p_light, LightParam p_var) = 0;
	virtual void light_set_operator(RID p_light, LightOp p_op) = 0;
	virtual LightOp light_get_operator(RID p_light) = 0;
	virtual void light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) = 0;
	virtual LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) = 0;
	virtual void light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) = 0;
	virtual LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) = 0;
	virtual void light_directional_set_shadow_param(RID p_light, LightDirectionalShadowParam p_param, float p_value) = 0;
	virtual float light_directional_get_shadow_param(RID p_light, LightDirectionalShadowParam p_param) = 0;

	// -------------------------------------------------------------------
	// Skeleton
	// -------------------------------------------------------------------
	virtual RID skeleton_create() = 0;
	/// Remaining bones keep their transforms; new ones hold the identity.
	virtual void skeleton_resize(RID p_skeleton, int p_bones) = 0;
	virtual int skeleton_get_bone_count(RID p_skeleton) = 0;
	virtual void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) = 0;
	virtual Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) = 0;

	// -------------------------------------------------------------------
	// Room
	// -------------------------------------------------------------------
	virtual RID room_create() = 0;
	virtual void room_set_bounds(RID p_room, const BSP_Tree &p_bounds) = 0;
	virtual BSP_Tree room_get_bounds(RID p_room) = 0;

	// -------------------------------------------------------------------
	// Portal
	// -------------------------------------------------------------------
	virtual RID portal_create() = 0;
	virtual void portal_set_shape(RID p_portal, const Vector<Vector2> &p_shape) = 0;
	virtual Vector<Vector2> portal_get_shape(RID p_portal) = 0;
	virtual void portal_set_enabled(RID p_portal, bool p_enabled) = 0;
	virtual bool portal_is_enabled(RID p_portal) = 0;
	/// 0: never disabled by distance.
	virtual void portal_set_disable_distance(RID p_portal, float p_distance) = 0;
	virtual float portal_get_disable_distance(RID p_portal) = 0;
	virtual void portal_set_disabled_color(RID p_portal, const Color &p_color) = 0;
	virtual Color portal_get_disabled_color(RID p_portal) = 0;
	virtual void portal_set_connect_range(RID p_portal, float p_range) = 0;
	virtual float portal_get_connect_range(RID p_portal) = 0;

	// -------------------------------------------------------------------
	// Baked light
	// -------------------------------------------------------------------
	virtual RID baked_light_create() = 0;
	virtual void baked_light_set_mode(RID p_baked_light, BakedLightMode p_mode) = 0;
	virtual BakedLightMode baked_light_get_mode(RID p_baked_light) = 0;
	/// The whole array is also the octree texture's RGBA pixels; its header
	/// gives the sizes. An empty array frees the octree texture.
	virtual void baked_light_set_octree(RID p_baked_light, DVector<uint8_t> p_octree) = 0;
	virtual DVector<uint8_t> baked_light_get_octree(RID p_baked_light) = 0;
	virtual void baked_light_set_light(RID p_baked_light, DVector<uint8_t> p_light) = 0;
	virtual DVector<uint8_t> baked_light_get_light(RID p_baked_light) = 0;
	virtual void baked_light_set_sampler_octree(RID p_baked_light, const DVector<int> &p_sampler) = 0;
	virtual DVector<int> baked_light_get_sampler_octree(RID p_baked_light) = 0;
	virtual void baked_light_set_lightmap_multiplier(RID p_baked_light, float p_multiplier) = 0;
	virtual float baked_light_get_lightmap_multiplier(RID p_baked_light) = 0;
	/// Replaces an earlier entry of the same index.
	virtual void baked_light_add_lightmap(RID p_baked_light, RID p_texture, int p_id) = 0;
	virtual void baked_light_clear_lightmaps(RID p_baked_light) = 0;

	// -------------------------------------------------------------------
	// Baked-light sampler
	// -------------------------------------------------------------------
	virtual RID baked_light_sampler_create() = 0;
	virtual void baked_light_sampler_set_param(RID p_baked_light_sampler, BakedLightSamplerParam p_param, float p_value) = 0;
	virtual float baked_light_sampler_get_param(RID p_baked_light_sampler, BakedLightSamplerParam p_param) = 0;
	/// Must lie in 4..64.
	virtual void baked_light_sampler_set_resolution(RID p_baked_light_sampler, int p_resolution) = 0;
	virtual int baked_light_sampler_get_resolution(RID p_baked_light_sampler) = 0;

	// -------------------------------------------------------------------
	// Camera
	// -------------------------------------------------------------------
	virtual RID camera_create() = 0;
	virtual void camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far) = 0;
	virtual void camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far) = 0;
	/// Stored orthonormalized.
	virtual void camera_set_transform(RID p_camera, const Transform &p_transform) = 0;
	virtual void camera_set_visible_layers(RID p_camera, uint32_t p_layers) = 0;
	virtual uint32_t camera_get_visible_layers(RID p_camera) = 0;
	virtual void camera_set_environment(RID p_camera, RID p_env) = 0;
	virtual RID camera_get_environment(RID p_camera) = 0;
	/// The field of view (or size) applies to the width instead of the height.
	virtual void camera_set_use_vertical_aspect(RID p_camera, bool p_enable) = 0;
	/// The second argument has no effect.
	virtual bool camera_is_using_vertical_aspect(RID p_camera, bool p_enable) = 0;

	// -------------------------------------------------------------------
	// Viewport
	// -------------------------------------------------------------------
	virtual RID viewport_create() = 0;
	virtual void viewport_attach_to_screen(RID p_viewport, int p_screen) = 0;
	virtual void viewport_detach(RID p_viewport) = 0;
	/// An empty rectangle turns the copy onto the screen off.
	virtual void viewport_set_render_target_to_screen_rect(RID p_viewport, const Rect2 &p_rect) = 0;
	virtual void viewport_set_as_render_target(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_render_target_update_mode(RID p_viewport, RenderTargetUpdateMode p_mode) = 0;
	virtual RenderTargetUpdateMode viewport_get_render_target_update_mode(RID p_viewport) = 0;
	virtual RID viewport_get_render_target_texture(RID p_viewport) = 0;
	virtual void viewport_set_render_target_vflip(RID p_viewport, bool p_enable) = 0;
	virtual bool viewport_get_render_target_vflip(RID p_viewport) = 0;
	virtual void viewport_set_render_target_clear_on_new_frame(RID p_viewport, bool p_enable) = 0;
	virtual bool viewport_get_render_target_clear_on_new_frame(RID p_viewport) = 0;
	/// Requests one clear before the next drawing.
	virtual void viewport_render_target_clear(RID p_viewport) = 0;
	virtual void viewport_queue_screen_capture(RID p_viewport) = 0;
	/// Hands the captured image over once.
	virtual Image viewport_get_screen_capture(RID p_viewport) = 0;
	virtual void viewport_set_rect(RID p_viewport, const ViewportRect &p_rect) = 0;
	virtual ViewportRect viewport_get_rect(RID p_viewport) = 0;
	virtual void viewport_set_hide_scenario(RID p_viewport, bool p_hide) = 0;
	virtual void viewport_set_hide_canvas(RID p_viewport, bool p_hide) = 0;
	virtual void viewport_set_disable_environment(RID p_viewport, bool p_disable) = 0;
	/// An empty RID detaches the camera.
	virtual void viewport_attach_camera(RID p_viewport, RID p_camera = RID()) = 0;
	virtual void viewport_set_scenario(RID p_viewport, RID p_scenario) = 0;
	virtual RID viewport_get_attached_camera(RID p_viewport) = 0;
	virtual RID viewport_get_scenario(RID p_viewport) = 0;
	virtual void viewport_attach_canvas(RID p_viewport, RID p_canvas) = 0;
	virtual void viewport_remove_canvas(RID p_viewport, RID p_canvas) = 0;
	virtual void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Matrix32 &p_transform) = 0;
	virtual Matrix32 viewport_get_canvas_transform(RID p_viewport, RID p_canvas) = 0;
	virtual void viewport_set_transparent_background(RID p_viewport, bool p_enabled) = 0;
	virtual bool viewport_has_transparent_background(RID p_viewport) = 0;
	virtual void viewport_set_global_canvas_transform(RID p_viewport, const Matrix32 &p_transform) = 0;
	virtual Matrix32 viewport_get_global_canvas_transform(RID p_viewport) = 0;
	/// Canvases draw in ascending layer, equal layers in RID order.
	virtual void viewport_set_canvas_layer(RID p_viewport, RID p_canvas, int p_layer) = 0;

	// -------------------------------------------------------------------
	// Environment (parameters are stored as the Variant given)
	// -------------------------------------------------------------------
	virtual RID environment_create() = 0;
	virtual void environment_set_background(RID p_env, EnvironmentBG p_bg) = 0;
	virtual EnvironmentBG environment_get_background(RID p_env) = 0;
	virtual void environment_set_background_param(RID p_env, EnvironmentBGParam p_param, const Variant &p_value) = 0;
	virtual Variant environment_get_background_param(RID p_env, EnvironmentBGParam p_param) = 0;
	virtual void environment_set_enable_fx(RID p_env, EnvironmentFx p_effect, bool p_enabled) = 0;
	virtual bool environment_is_fx_enabled(RID p_env, EnvironmentFx p_effect) = 0;
	virtual void environment_fx_set_param(RID p_env, EnvironmentFxParam p_param, const Variant &p_value) = 0;
	virtual Variant environment_fx_get_param(RID p_env, EnvironmentFxParam p_param) = 0;

	// -------------------------------------------------------------------
	// Scenario
	// -------------------------------------------------------------------
	virtual RID scenario_create() = 0;
	virtual void scenario_set_debug(RID p_scenario, ScenarioDebugMode p_debug_mode) = 0;
	virtual void scenario_set_environment(RID p_scenario, RID p_environment) = 0;
	/// The scenario's own environment; the second argument is not used.
	virtual RID scenario_get_environment(RID p_scenario, RID p_environment) = 0;
	virtual void scenario_set_fallback_environment(RID p_scenario, RID p_environment) = 0;

	// -------------------------------------------------------------------
	// Instance
	// -------------------------------------------------------------------
	/// A new instance with its base, then its scenario.
	virtual RID instance_create2(RID p_base, RID p_scenario);
	virtual RID instance_create() = 0;
	/// Detaches the old base first; an RID of no known kind leaves no base.
	virtual void instance_set_base(RID p_instance, RID p_base) = 0;
	virtual RID instance_get_base(RID p_instance) = 0;
	virtual void instance_set_scenario(RID p_instance, RID p_scenario) = 0;
	virtual RID instance_get_scenario(RID p_instance) = 0;
	virtual void instance_set_layer_mask(RID p_instance, uint32_t p_mask) = 0;
	virtual uint32_t instance_get_layer_mask(RID p_instance) = 0;
	/// Local bounds as of the last deferred update.
	virtual AABB instance_get_base_aabb(RID p_instance) = 0;
	virtual void instance_set_transform(RID p_instance, const Transform &p_transform) = 0;
	virtual Transform instance_get_transform(RID p_instance) = 0;
	virtual void instance_attach_object_instance_ID(RID p_instance, uint32_t p_ID) = 0;
	virtual uint32_t instance_get_object_instance_ID(RID p_instance) = 0;
	virtual void instance_set_morph_target_weight(RID p_instance, int p_shape, float p_weight) = 0;
	virtual float instance_get_morph_target_weight(RID p_instance, int p_shape) = 0;
	virtual void instance_attach_skeleton(RID p_instance, RID p_skeleton) = 0;
	virtual RID instance_get_skeleton(RID p_instance) = 0;
	virtual void instance_set_exterior(RID p_instance, bool p_enabled) = 0;
	virtual bool instance_is_exterior(RID p_instance) = 0;
	/// p_room is a room instance; an empty RID takes the instance out of any room.
	virtual void instance_set_room(RID p_instance, RID p_room) = 0;
	virtual RID instance_get_room(RID p_instance) = 0;
	/// Takes effect at the instance's next deferred update.
	virtual void instance_set_extra_visibility_margin(RID p_instance, real_t p_margin) = 0;
	virtual real_t instance_get_extra_visibility_margin(RID p_instance) = 0;

	// -------------------------------------------------------------------
	// Instance culling: at most 1024 results, in the spatial index's order
	// -------------------------------------------------------------------
	virtual Vector<RID> instances_cull_aabb(const AABB &p_aabb, RID p_scenario) = 0;
	/// Tests the segment from p_from to p_to scaled by 10000.
	virtual Vector<RID> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) = 0;
	/// Planes with outward normals.
	virtual Vector<RID> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) = 0;

	// -------------------------------------------------------------------
	// Instance geometry and instance light
	// -------------------------------------------------------------------
	virtual void instance_geometry_set_flag(RID p_instance, InstanceFlags p_flags, bool p_enabled) = 0;
	virtual bool instance_geometry_get_flag(RID p_instance, InstanceFlags p_flags) = 0;
	virtual void instance_geometry_set_material_override(RID p_instance, RID p_material) = 0;
	virtual RID instance_geometry_get_material_override(RID p_instance) = 0;
	/// With a p_max of 0 or less there is no range test.
	virtual void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max) = 0;
	virtual float instance_geometry_get_draw_range_max(RID p_instance) = 0;
	virtual float instance_geometry_get_draw_range_min(RID p_instance) = 0;
	/// p_baked_light is a baked-light instance.
	virtual void instance_geometry_set_baked_light(RID p_instance, RID p_baked_light) = 0;
	virtual RID instance_geometry_get_baked_light(RID p_instance) = 0;
	/// p_baked_light_sampler is a sampler instance.
	virtual void instance_geometry_set_baked_light_sampler(RID p_instance, RID p_baked_light_sampler) = 0;
	virtual RID instance_geometry_get_baked_light_sampler(RID p_instance) = 0;
	/// -1: no light map.
	virtual void instance_geometry_set_baked_light_texture_index(RID p_instance, int p_tex_id) = 0;
	virtual int instance_geometry_get_baked_light_texture_index(RID p_instance) = 0;
	virtual void instance_light_set_enabled(RID p_instance, bool p_enabled) = 0;
	virtual bool instance_light_is_enabled(RID p_instance) = 0;

	// -------------------------------------------------------------------
	// Canvas
	// -------------------------------------------------------------------
	virtual RID canvas_create() = 0;
	/// p_item must be a top-level item of the canvas.
	virtual void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) = 0;
	virtual Point2 canvas_get_item_mirroring(RID p_canvas, RID p_item) = 0;
	virtual void canvas_set_modulate(RID p_canvas, const Color &p_color) = 0;

	// -------------------------------------------------------------------
	// Canvas item
	// -------------------------------------------------------------------
	virtual RID canvas_item_create() = 0;
	/// The parent is a canvas, an item, or an empty RID (not drawn).
	virtual void canvas_item_set_parent(RID p_item, RID p_parent) = 0;
	virtual RID canvas_item_get_parent(RID p_item) = 0;
	virtual void canvas_item_set_visible(RID p_item, bool p_visible) = 0;
	virtual bool canvas_item_is_visible(RID p_item) = 0;
	virtual void canvas_item_set_light_mask(RID p_item, int p_mask) = 0;
	virtual void canvas_item_set_blend_mode(RID p_item, MaterialBlendMode p_blend) = 0;
	virtual void canvas_item_attach_viewport(RID p_item, RID p_viewport) = 0;
	virtual void canvas_item_set_transform(RID p_item, const Matrix32 &p_transform) = 0;
	virtual void canvas_item_set_clip(RID p_item, bool p_clip) = 0;
	virtual void canvas_item_set_distance_field_mode(RID p_item, bool p_distance_field) = 0;
	/// p_rect is stored only when turning custom bounds on.
	virtual void canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) = 0;
	virtual void canvas_item_set_opacity(RID p_item, float p_opacity) = 0;
	/// The second argument is not used.
	virtual float canvas_item_get_opacity(RID p_item, float p_opacity) = 0;
	virtual void canvas_item_set_self_opacity(RID p_item, float p_self_opacity) = 0;
	/// The second argument is not used.
	virtual float canvas_item_get_self_opacity(RID p_item, float p_self_opacity) = 0;
	virtual void canvas_item_set_on_top(RID p_item, bool p_on_top) = 0;
	virtual bool canvas_item_is_on_top(RID p_item) = 0;

	// Draw commands, kept until canvas_item_clear.
	virtual void canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0) = 0;
	virtual void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) = 0;
	virtual void canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) = 0;
	virtual void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) = 0;
	virtual void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) = 0;
	/// A nine-patch; the centre only with p_draw_center.
	virtual void canvas_item_add_style_box(RID p_item, const Rect2 &p_rect, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, bool p_draw_center, const Color &p_modulate) = 0;
	virtual void canvas_item_add_primitive(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width) = 0;
	/// Triangulated first; nothing is appended when that gives no triangle.
	virtual void canvas_item_add_polygon(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture) = 0;
	/// p_count -1 draws every entry.
	virtual void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, int p_count) = 0;
	/// The arrays are not copied: they must outlive the item's use of them
	/// (through the wrapper, also the queued command).
	virtual void canvas_item_add_triangle_array_ptr(RID p_item, int p_count, const int *p_indices, const Point2 *p_points, const Color *p_colors, const Point2 *p_uvs, RID p_texture) = 0;
	virtual void canvas_item_add_set_transform(RID p_item, const Matrix32 &p_transform) = 0;
	virtual void canvas_item_add_set_blend_mode(RID p_item, MaterialBlendMode p_blend) = 0;
	virtual void canvas_item_add_clip_ignore(RID p_item, bool p_ignore) = 0;

	virtual void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) = 0;
	/// CANVAS_ITEM_Z_MIN..CANVAS_ITEM_Z_MAX.
	virtual void canvas_item_set_z(RID p_item, int p_z) = 0;
	virtual void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) = 0;
	/// An all-zero rectangle means the whole screen.
	virtual void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) = 0;
	/// Removes every draw command and turns clipping off.
	virtual void canvas_item_clear(RID p_item) = 0;
	/// Moves the item to the end of its parent's list.
	virtual void canvas_item_raise(RID p_item) = 0;
	virtual void canvas_item_set_material(RID p_item, RID p_material) = 0;
	virtual void canvas_item_set_use_parent_material(RID p_item, bool p_enable) = 0;

	// -------------------------------------------------------------------
	// Canvas light
	// -------------------------------------------------------------------
	virtual RID canvas_light_create() = 0;
	virtual void canvas_light_attach_to_canvas(RID p_light, RID p_canvas) = 0;
	virtual void canvas_light_set_enabled(RID p_light, bool p_enabled) = 0;
	virtual void canvas_light_set_scale(RID p_light, float p_scale) = 0;
	virtual void canvas_light_set_transform(RID p_light, const Matrix32 &p_transform) = 0;
	virtual void canvas_light_set_texture(RID p_light, RID p_texture) = 0;
	virtual void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) = 0;
	virtual void canvas_light_set_color(RID p_light, const Color &p_color) = 0;
	virtual void canvas_light_set_height(RID p_light, float p_height) = 0;
	virtual void canvas_light_set_energy(RID p_light, float p_energy) = 0;
	virtual void canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) = 0;
	virtual void canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) = 0;
	virtual void canvas_light_set_item_mask(RID p_light, int p_mask) = 0;
	virtual void canvas_light_set_item_shadow_mask(RID p_light, int p_mask) = 0;
	virtual void canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) = 0;
	virtual void canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) = 0;
	/// 32..16384, rounded up to a power of two.
	virtual void canvas_light_set_shadow_buffer_size(RID p_light, int p_size) = 0;
	virtual void canvas_light_set_shadow_esm_multiplier(RID p_light, float p_multiplier) = 0;

	// -------------------------------------------------------------------
	// Canvas light occluder
	// -------------------------------------------------------------------
	virtual RID canvas_light_occluder_create() = 0;
	virtual void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) = 0;
	virtual void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) = 0;
	virtual void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) = 0;
	virtual void canvas_light_occluder_set_transform(RID p_occluder, const Matrix32 &p_xform) = 0;
	virtual void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) = 0;

	// -------------------------------------------------------------------
	// Canvas occluder polygon
	// -------------------------------------------------------------------
	virtual RID canvas_occluder_polygon_create() = 0;
	/// Turns the outline into segments (closed with p_close).
	virtual void canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const DVector<Vector2> &p_shape, bool p_close) = 0;
	/// The points taken in pairs; an odd count is refused.
	virtual void canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const DVector<Vector2> &p_shape) = 0;
	virtual void canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, CanvasOccluderPolygonCullMode p_mode) = 0;

	// -------------------------------------------------------------------
	// Canvas-item material
	// -------------------------------------------------------------------
	virtual RID canvas_item_material_create() = 0;
	virtual void canvas_item_material_set_shader(RID p_material, RID p_shader) = 0;
	/// A nil value removes the entry.
	virtual void canvas_item_material_set_shader_param(RID p_material, const StringName &p_param, const Variant &p_value) = 0;
	virtual Variant canvas_item_material_get_shader_param(RID p_material, const StringName &p_param) = 0;
	virtual void canvas_item_material_set_shading_mode(RID p_material, CanvasItemShadingMode p_mode) = 0;

	// -------------------------------------------------------------------
	// Cursors (p_cursor in 0..MAX_CURSORS-1) and black bars
	// -------------------------------------------------------------------
	virtual void cursor_set_rotation(float p_rotation, int p_cursor) = 0;
	virtual void cursor_set_texture(RID p_texture, const Point2 &p_center_offset, int p_cursor) = 0;
	virtual void cursor_set_visible(bool p_visible, int p_cursor) = 0;
	virtual void cursor_set_pos(const Point2 &p_pos, int p_cursor) = 0;

	/// Bar widths in pixels along each window edge (0: no bar).
	virtual void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) = 0;
	/// An empty RID gives a black bar.
	virtual void black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) = 0;

	// -------------------------------------------------------------------
	// Release
	// -------------------------------------------------------------------
	/// Releases any object made by a create call of this interface.
	virtual void free(RID p_rid) = 0;

	// -------------------------------------------------------------------
	// Custom shade model: nothing in the system calls these
	// -------------------------------------------------------------------
	virtual void custom_shade_model_set_shader(int p_model, RID p_shader) = 0;
	virtual RID custom_shade_model_get_shader(int p_model) = 0;
	virtual void custom_shade_model_set_name(int p_model, const String &p_name) = 0;
	virtual String custom_shade_model_get_name(int p_model) = 0;
	virtual void custom_shade_model_set_param_info(int p_model, const List<PropertyInfo> &p_info) = 0;
	virtual void custom_shade_model_get_param_info(int p_model, List<PropertyInfo> *p_info) = 0;

	// -------------------------------------------------------------------
	// Frame and lifecycle
	// -------------------------------------------------------------------
	/// Renders one frame of every active viewport and presents it.
	virtual void draw() = 0;
	/// In place of draw when the window cannot be drawn: pending work only.
	virtual void flush() = 0;
	/// Something that affects the image changed since the last drawn frame.
	virtual bool has_changed() = 0;
	/// Once, after the server (and its wrapper) exist, before any frame.
	virtual void init() = 0;
	/// Once at shutdown, before the object is deleted.
	virtual void finish() = 0;
	virtual int get_render_info(RenderInfo p_info) = 0;

	// -------------------------------------------------------------------
	// Built-in resources (all but get_test_cube run on this object itself)
	// -------------------------------------------------------------------
	/// The concrete server's cached test cube.
	virtual RID get_test_cube() = 0;
	/// 256x256 grid pattern, made once and cached.
	virtual RID get_test_texture();
	/// 4x4 white, made once and cached.
	virtual RID get_white_texture();
	/// A new mesh: a UV sphere of p_lats bands and p_lons segments.
	virtual RID make_sphere_mesh(int p_lats, int p_lons, float p_radius);
	/// Adds one triangle surface (fans of the faces) with normals.
	virtual void mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data);
	/// Adds the convex hull of the planes as one surface.
	virtual void mesh_add_surface_from_planes(RID p_mesh, const DVector<Plane> &p_planes);

	// -------------------------------------------------------------------
	// Boot image, clear colour, features
	// -------------------------------------------------------------------
	virtual void set_boot_image(const Image &p_image, const Color &p_color, bool p_scale) = 0;
	virtual void set_default_clear_color(const Color &p_color) = 0;
	/// Answered by the driver, from any thread.
	virtual bool has_feature(Features p_feature) = 0;

	// -------------------------------------------------------------------
	// Non-virtual routines built on the operations above
	// -------------------------------------------------------------------
	/// Creates, allocates and fills a texture from p_image (side 0).
	RID texture_create_from_image(const Image &p_image, uint32_t p_flags = TEXTURE_FLAGS_DEFAULT);
	/// The cached fixed material for 2D sprites drawn in 3D; index =
	/// shaded + 2 transparent + 4 cut alpha + 8 opaque pre-pass.
	RID material_2d_get(bool p_shaded, bool p_transparent, bool p_cut_alpha, bool p_opaque_prepass);
	/// A new textured cube mesh from -1 to 1, with a new test_material.
	RID _make_test_cube();
	/// Frees every cached RID that is valid; the concrete server's finish calls it.
	void _free_internal_rids();

	// Script adapters: the forms scripts call with Variant-friendly types.
	/// p_margins must hold exactly 4 numbers: left, top, right, bottom.
	void _canvas_item_add_style_box(RID p_item, const Rect2 &p_rect, RID p_texture, const Vector<float> &p_margins, const Color &p_modulate);
	void _camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far);
	/// Each component converted to int by truncation toward zero.
	void _viewport_set_rect(RID p_viewport, const Rect2 &p_rect);
	Rect2 _viewport_get_rect(RID p_viewport);
	/// Always empty; nothing binds or calls it.
	DVector<String> _shader_get_param_list(RID p_shader);

	/// Becomes the singleton and reads "render/mipmap_policy".
	VisualServer();
	/// Clears the singleton, whichever server this is.
	virtual ~VisualServer();
};

#endif // VARLO_SERVERS_VISUAL_SERVER_H
