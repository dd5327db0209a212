/*************************************************************************/
/*  visual_server.h                                                      */
/*************************************************************************/
// The rendering interface: every scene node, resource and script reaches the
// graphics driver only through this one singleton, naming each rendering
// object by an RID that a create call handed out and that free releases.
//
// Map of the class:
//   constants and enumerations ........ class-wide, then one block per family
//   singleton, create, construction ... the last server constructed is the
//                                       singleton; destroying any clears it
//   operations ........................ one line each, with their notes, in
//                                       servers/visual_server_ops.h, in slot
//                                       order: mipmap policy, texture, shader,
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
// One list and its copies. Each operation is one line of
// servers/visual_server_ops.h, and these are made from that list:
//   servers/visual_server.h ................ the declarations, in this class
//   servers/visual/visual_server_raster.h .. the concrete server's declarations
//   servers/visual/visual_server_wrap_mt.h . the render-thread wrapper's
//     and .cpp                               declarations and forwarders
//   tests/servers/fake_visual_server.h ..... the recording test double
//     and .cpp
// These are written by hand, each marked VS_OPS_BY_HAND:
//   servers/visual/visual_server_raster*.cpp  the concrete server's bodies,
//                                             a file per family
//   servers/visual/visual_server_wrap_mt.cpp  the wrapper's own NEW_POOLED,
//                                             FRAME and GET_ANY_THREAD calls
//   servers/visual_server.cpp and ........... the VS_BUILTIN routines
//     visual_server_builtin.cpp
//   servers/visual_server_bind.cpp .......... what scripts see
//   tests/servers/fake_visual_server.h ...... the test double's kept state,
//                                             only for what tests read back
// So a new operation is its line in the list, its body in the concrete
// server, and a binding when scripts should see it; one the driver must do
// adds the same two steps in servers/visual/rasterizer.h's list.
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

	// Every enumeration has a fixed underlying type: a scene passes on the
	// numbers a script or a stored file gives it, and a number no
	// enumerator names is then a value the server's checks see (or keep, as
	// the setters that store unchecked do) rather than one the type cannot
	// hold.

	/// Which textures get mipmaps.
	enum MipMapPolicy : int {
		MIPMAPS_ENABLED = 0,
		MIPMAPS_ENABLED_FOR_PO2 = 1, ///< only power-of-two textures
		MIPMAPS_DISABLED = 2,
	};

	/// Statistics of get_render_info.
	enum RenderInfo : int {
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
	enum Features : int {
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
	enum TextureFlags : int {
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
	enum CubeMapSide : int {
		CUBEMAP_LEFT = 0, ///< -X
		CUBEMAP_RIGHT = 1, ///< +X
		CUBEMAP_BOTTOM = 2, ///< -Y
		CUBEMAP_TOP = 3, ///< +Y
		CUBEMAP_FRONT = 4, ///< -Z
		CUBEMAP_BACK = 5, ///< +Z
	};

	/// What a shader's code is for.
	enum ShaderMode : int {
		SHADER_MATERIAL = 0,
		SHADER_CANVAS_ITEM = 1,
		SHADER_POST_PROCESS = 2,
	};

	// -------------------------------------------------------------------
	// Material enumerations (MaterialBlendMode is shared with 2D drawing)
	// -------------------------------------------------------------------
	enum MaterialFlag : int {
		MATERIAL_FLAG_VISIBLE = 0,
		MATERIAL_FLAG_DOUBLE_SIDED = 1,
		MATERIAL_FLAG_INVERT_FACES = 2,
		MATERIAL_FLAG_UNSHADED = 3,
		MATERIAL_FLAG_ONTOP = 4,
		MATERIAL_FLAG_LIGHTMAP_ON_UV2 = 5,
		MATERIAL_FLAG_COLOR_ARRAY_SRGB = 6,
		MATERIAL_FLAG_MAX = 7,
	};

	enum MaterialDepthDrawMode : int {
		MATERIAL_DEPTH_DRAW_ALWAYS = 0,
		MATERIAL_DEPTH_DRAW_OPAQUE_ONLY = 1,
		MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA = 2,
		MATERIAL_DEPTH_DRAW_NEVER = 3,
	};

	enum MaterialBlendMode : int {
		MATERIAL_BLEND_MODE_MIX = 0,
		MATERIAL_BLEND_MODE_ADD = 1,
		MATERIAL_BLEND_MODE_SUB = 2,
		MATERIAL_BLEND_MODE_MUL = 3,
		MATERIAL_BLEND_MODE_PREMULT_ALPHA = 4,
	};

	/// Index of a fixed-material parameter and of its texture.
	enum FixedMaterialParam : int {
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

	enum FixedMaterialTexCoordMode : int {
		FIXED_MATERIAL_TEXCOORD_UV = 0,
		FIXED_MATERIAL_TEXCOORD_UV_TRANSFORM = 1,
		FIXED_MATERIAL_TEXCOORD_UV2 = 2,
		FIXED_MATERIAL_TEXCOORD_SPHERE = 3,
	};

	enum FixedMaterialFlags : int {
		FIXED_MATERIAL_FLAG_USE_ALPHA = 0,
		FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY = 1,
		FIXED_MATERIAL_FLAG_USE_POINT_SIZE = 2,
		FIXED_MATERIAL_FLAG_DISCARD_ALPHA = 3,
		FIXED_MATERIAL_FLAG_USE_XY_NORMALMAP = 4,
		FIXED_MATERIAL_FLAG_MAX = 5,
	};

	enum FixedMaterialLightShader : int {
		FIXED_MATERIAL_LIGHT_SHADER_LAMBERT = 0,
		FIXED_MATERIAL_LIGHT_SHADER_WRAP = 1,
		FIXED_MATERIAL_LIGHT_SHADER_VELVET = 2,
		FIXED_MATERIAL_LIGHT_SHADER_TOON = 3,
	};

	// -------------------------------------------------------------------
	// Mesh enumerations
	// -------------------------------------------------------------------
	/// Position of each array in a surface Array of ARRAY_MAX entries.
	enum ArrayType : int {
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
	enum ArrayFormat : int {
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

	enum PrimitiveType : int {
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
	enum MorphTargetMode : int {
		MORPH_MODE_NORMALIZED = 0, ///< targets hold whole shapes
		MORPH_MODE_RELATIVE = 1, ///< targets hold offsets
	};

	// -------------------------------------------------------------------
	// Particle enumeration
	// -------------------------------------------------------------------
	enum ParticleVariable : int {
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
	enum LightType : int {
		LIGHT_DIRECTIONAL = 0,
		LIGHT_OMNI = 1,
		LIGHT_SPOT = 2,
	};

	enum LightColor : int {
		LIGHT_COLOR_DIFFUSE = 0,
		LIGHT_COLOR_SPECULAR = 1,
	};

	enum LightParam : int {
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

	enum LightOp : int {
		LIGHT_OPERATOR_ADD = 0,
		LIGHT_OPERATOR_SUB = 1,
	};

	enum LightOmniShadowMode : int {
		LIGHT_OMNI_SHADOW_DEFAULT = 0,
		LIGHT_OMNI_SHADOW_DUAL_PARABOLOID = 1,
		LIGHT_OMNI_SHADOW_CUBEMAP = 2,
	};

	enum LightDirectionalShadowMode : int {
		LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL = 0,
		LIGHT_DIRECTIONAL_SHADOW_PERSPECTIVE = 1,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS = 2,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS = 3,
	};

	enum LightDirectionalShadowParam : int {
		LIGHT_DIRECTIONAL_SHADOW_PARAM_MAX_DISTANCE = 0,
		LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_SPLIT_WEIGHT = 1,
		LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_ZOFFSET_SCALE = 2,
	};

	// -------------------------------------------------------------------
	// Baked-light enumerations
	// -------------------------------------------------------------------
	enum BakedLightMode : int {
		BAKED_LIGHT_OCTREE = 0,
		BAKED_LIGHT_LIGHTMAPS = 1,
	};

	enum BakedLightSamplerParam : int {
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
	enum RenderTargetUpdateMode : int {
		RENDER_TARGET_UPDATE_DISABLED = 0,
		RENDER_TARGET_UPDATE_ONCE = 1,
		RENDER_TARGET_UPDATE_WHEN_VISIBLE = 2,
		RENDER_TARGET_UPDATE_ALWAYS = 3,
	};

	// -------------------------------------------------------------------
	// Environment and scenario enumerations
	// -------------------------------------------------------------------
	enum EnvironmentBG : int {
		ENV_BG_KEEP = 0,
		ENV_BG_DEFAULT_COLOR = 1,
		ENV_BG_COLOR = 2,
		ENV_BG_TEXTURE = 3,
		ENV_BG_CUBEMAP = 4,
		ENV_BG_CANVAS = 5,
		ENV_BG_MAX = 6,
	};

	enum EnvironmentBGParam : int {
		ENV_BG_PARAM_CANVAS_MAX_LAYER = 0,
		ENV_BG_PARAM_COLOR = 1,
		ENV_BG_PARAM_TEXTURE = 2,
		ENV_BG_PARAM_CUBEMAP = 3,
		ENV_BG_PARAM_ENERGY = 4,
		ENV_BG_PARAM_SCALE = 5,
		ENV_BG_PARAM_GLOW = 6,
		ENV_BG_PARAM_MAX = 7,
	};

	enum EnvironmentFx : int {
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
	enum EnvironmentFxParam : int {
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

	enum ScenarioDebugMode : int {
		SCENARIO_DEBUG_DISABLED = 0,
		SCENARIO_DEBUG_WIREFRAME = 1,
		SCENARIO_DEBUG_OVERDRAW = 2,
		SCENARIO_DEBUG_SHADELESS = 3,
	};

	// -------------------------------------------------------------------
	// Instance enumerations
	// -------------------------------------------------------------------
	enum InstanceType : int {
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
	enum InstanceFlags : int {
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
	enum CanvasLightMode : int {
		CANVAS_LIGHT_MODE_ADD = 0,
		CANVAS_LIGHT_MODE_SUB = 1,
		CANVAS_LIGHT_MODE_MIX = 2,
	};

	enum CanvasOccluderPolygonCullMode : int {
		CANVAS_OCCLUDER_POLYGON_CULL_DISABLED = 0,
		CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE = 1,
		CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE = 2,
	};

	enum CanvasItemShadingMode : int {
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
	// The operations, in slot order: one line each in
	// servers/visual_server_ops.h, with their notes
	// -------------------------------------------------------------------
#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) virtual m_ret m_name m_params = 0;
#define VS_BUILTIN(m_ret, m_name, m_params, m_args) virtual m_ret m_name m_params;
#include "servers/visual_server_ops.h"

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
