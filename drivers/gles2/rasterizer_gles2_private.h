/*************************************************************************/
/*  rasterizer_gles2_private.h                                           */
/*************************************************************************/
// Private to drivers/gles2 (its sources, its tests and its benchmarks): the
// desktop-OpenGL rendering driver's class, with every GPU-side record the
// visual server addresses by RID, the GL start-up and its capability flags,
// the built-in GL programs, and the state of the drawing half. Code that only
// makes the driver includes rasterizer_gles2.h instead.
//
// Map of the sources (each implements one family of operations):
//   rasterizer_gles2.cpp                construction, settings, init, finish,
//                                       queries
//   rasterizer_gles2_render_target.cpp  render targets, viewport data
//   rasterizer_gles2_free.cpp           kind tests, free, reload_vram
//   rasterizer_gles2_texture.cpp        textures and the GL format table
//   rasterizer_gles2_shader.cpp         shader records
//   rasterizer_gles2_material.cpp       materials
//   rasterizer_gles2_environment.cpp    environments
//   rasterizer_gles2_mesh*.cpp          mesh surfaces, queries
//   rasterizer_gles2_vertex_pack.cpp    packed vertex layout, bone boxes
//   rasterizer_gles2_skeleton.cpp       skeletons, software skinning
//   rasterizer_gles2_multimesh.cpp      multimeshes
//   rasterizer_gles2_immediate.cpp      immediate geometry
//   rasterizer_gles2_particles.cpp      particle systems and instances
//   rasterizer_gles2_light.cpp          lights
//   rasterizer_gles2_light_instance.cpp light instances
//   rasterizer_gles2_sampled_light.cpp  sampled light
//   rasterizer_gles2_programs.cpp       the built-in GL programs
//   rasterizer_gles2_frame.cpp          frame, output target, viewport
//   rasterizer_gles2_framebuffer.cpp    off-screen buffers of the scene
//   rasterizer_gles2_scene.cpp          camera, scene start, light list
//   rasterizer_gles2_render_list.cpp    render lists and their sorts
//   rasterizer_gles2_collect.cpp        instance collection
//   rasterizer_gles2_forward.cpp        drawing a render list
//   rasterizer_gles2_material_setup.cpp a material's program and state
//   rasterizer_gles2_geometry_setup.cpp vertex data, morphs, skinning
//   rasterizer_gles2_draw_calls.cpp     draw calls of each geometry kind
//   rasterizer_gles2_light_setup.cpp    a light's uniforms and shadow map
//   rasterizer_gles2_shadow.cpp         shadow buffers and shadow passes
//   rasterizer_gles2_background.cpp     backgrounds and screen copies
//   rasterizer_gles2_postprocess.cpp    glow, bloom, HDR
//   rasterizer_gles2_end_scene.cpp      end of scene and the final copy
//   rasterizer_gles2_debug.cpp          shadow and luminance overlays
//   rasterizer_gles2_canvas.cpp         canvas state and primitives
//   rasterizer_gles2_canvas_commands.cpp  an item's draw commands
//   rasterizer_gles2_canvas_items.cpp   canvas item rendering
//   rasterizer_gles2_canvas_light.cpp   2D light passes
//   rasterizer_gles2_canvas_params.cpp  custom canvas program parameters
//   rasterizer_gles2_canvas_batch.cpp   canvas quads gathered into one draw
//   rasterizer_gles2_occluder.cpp       2D occluders and shadow buffers
//
// The records and members are open to the driver's own sources (one file
// per family, each reaching the others' records) and to its tests; only the
// visual server calls the Rasterizer interface.
//
// Threads: every operation runs on the one thread that holds the GL context;
// nothing here locks. Records refer to each other by RID and look the RID up
// again where they use it, so freeing one record never leaves another with a
// dangling pointer (the two pointer links, light instance -> light and render
// target -> texture, are kept valid by the server's freeing order).
#ifndef VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PRIVATE_H
#define VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PRIVATE_H

#include <GL/glew.h>

#include <stdint.h>

#include <vector>

#include "core/image.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/camera_matrix.h"
#include "core/math/transform.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/visual/particle_system_sw.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/shader_language.h"

// The built-in GL programs and the shader translator; the rasterizer owns one
// object of each and reaches them through pointers.
class MaterialShaderGLES2;
class CanvasShaderGLES2;
class BlurShaderGLES2;
class CopyShaderGLES2;
class CanvasShadowShaderGLES2;
class ShaderCompilerGLES2;

/// The OpenGL driver below the visual server; exactly one per process.
class RasterizerGLES2 : public Rasterizer {
public:
	enum {
		MAX_SCENE_LIGHTS = 2048, // light instances per scene
		DEFAULT_SKINNED_BUFFER_SIZE = 2048, // kilobytes
	};

	// ======================================================================
	// Records
	// ======================================================================

	struct RenderTarget;

	/// A texture: GL storage plus the RAM copies a VRAM reload needs.
	struct Texture {
		uint32_t flags = 0; // VisualServer::TextureFlags as last allocated or set
		int width = 0; // logical size, as allocated or overridden
		int height = 0;
		int alloc_width = 0; // GL storage (a power of two when scaled)
		int alloc_height = 0;
		Image::Format format = Image::FORMAT_GRAYSCALE; // every upload must have it
		GLenum target = GL_TEXTURE_2D; // or GL_TEXTURE_CUBE_MAP
		GLenum gl_format_cache = 0; // chosen at allocation
		GLenum gl_internal_format_cache = 0;
		int gl_components_cache = 0; // 1 for compressed formats
		int data_size = 0; // bytes of the last converted image, all levels
		bool has_alpha = false; // an upload found blended alpha
		bool format_has_alpha = false;
		bool compressed = false; // GL takes the data compressed
		bool disallow_mipmaps = false;
		int total_data_size = 0; // bytes handed to GL; counted in texture_mem
		bool ignore_mipmaps = false; // compressed upload without levels
		ObjectID reloader = 0; // object called back after a VRAM reload
		StringName reloader_func;
		Image image[6]; // kept copies, one per cube side (side 0 for 2D)
		bool active = false; // storage allocated; uploads refused before
		GLuint tex_id = 0;
		RenderTarget *render_target = nullptr; // set for a render target's colour buffer

		/// Deletes the GL texture when there is one.
		~Texture();
	};

	/// A shader: its code per stage, the result of the last compilation and
	/// its custom code slot in the program of its mode.
	struct Shader {
		String vertex_code;
		String fragment_code;
		String light_code;
		int vertex_line = 0; // line of the code in its source; stored only
		int fragment_line = 0;
		int light_line = 0;
		VisualServer::ShaderMode mode = VisualServer::SHADER_MATERIAL;
		uint32_t custom_code_id = 0; // 0: no slot
		uint32_t version = 1; // grows with every successful compilation
		bool valid = false; // the last compilation succeeded
		bool has_alpha = false;
		bool can_zpass = true;
		bool has_texscreen = false;
		bool has_screen_uv = false;
		bool writes_vertex = false;
		bool uses_discard = false;
		bool uses_time = false;
		bool uses_normal = false;
		bool uses_texpixel_size = false;
		Map<StringName, ShaderLanguage::Uniform> uniforms; // of the last compilation
		StringName first_texture; // texture uniform of the lowest order
		Map<StringName, RID> default_textures;
		SelfList<Shader> dirty_list; // link in _shader_dirty_list; leaves it on destruction

		Shader() :
				dirty_list(this) {}
	};

	/// A material: switches, blend and depth modes and the parameters that
	/// follow its shader's uniforms.
	struct Material {
		/// One parameter value.
		struct UniformData {
			bool inuse = false; // set by the user and still holding
			bool istexture = false;
			Variant value;
			int index = -1; // position among the shader's uniforms at the last rebuild
		};

		bool flags[VisualServer::MATERIAL_FLAG_MAX];
		VisualServer::MaterialBlendMode blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
		VisualServer::MaterialDepthDrawMode depth_draw_mode = VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY;
		float line_width = 1.0f;
		bool has_alpha = false;
		uint32_t shader_version = 0; // 0 forces a rebuild of shader_params
		RID shader;
		Shader *shader_cache = nullptr; // shader as last resolved
		Map<StringName, UniformData> shader_params;
		uint64_t last_pass = 0; // frame of the last resolution

		Material() {
			for (int i = 0; i < VisualServer::MATERIAL_FLAG_MAX; i++)
				flags[i] = false;
			flags[VisualServer::MATERIAL_FLAG_VISIBLE] = true;
		}
	};

	/// An environment: background and post-process settings.
	struct Environment {
		VisualServer::EnvironmentBG bg_mode = VisualServer::ENV_BG_DEFAULT_COLOR;
		Variant bg_param[VisualServer::ENV_BG_PARAM_MAX];
		bool fx_enabled[VisualServer::ENV_FX_MAX];
		Variant fx_param[VisualServer::ENV_FX_PARAM_MAX];

		Environment() {
			for (int i = 0; i < VisualServer::ENV_FX_MAX; i++)
				fx_enabled[i] = false;
			bg_param[VisualServer::ENV_BG_PARAM_CANVAS_MAX_LAYER] = 0;
			bg_param[VisualServer::ENV_BG_PARAM_COLOR] = Color(0, 0, 0, 1);
			bg_param[VisualServer::ENV_BG_PARAM_TEXTURE] = RID();
			bg_param[VisualServer::ENV_BG_PARAM_CUBEMAP] = RID();
			bg_param[VisualServer::ENV_BG_PARAM_ENERGY] = 1.0;
			bg_param[VisualServer::ENV_BG_PARAM_SCALE] = 1.0;
			bg_param[VisualServer::ENV_BG_PARAM_GLOW] = 0.0;
			// The ambient light parameters have no default (NIL).
			fx_param[VisualServer::ENV_FX_PARAM_GLOW_BLUR_PASSES] = 1;
			fx_param[VisualServer::ENV_FX_PARAM_GLOW_BLUR_SCALE] = 1.0;
			fx_param[VisualServer::ENV_FX_PARAM_GLOW_BLUR_STRENGTH] = 1.0;
			fx_param[VisualServer::ENV_FX_PARAM_GLOW_BLUR_BLEND_MODE] = 0;
			fx_param[VisualServer::ENV_FX_PARAM_GLOW_BLOOM] = 0.0;
			fx_param[VisualServer::ENV_FX_PARAM_GLOW_BLOOM_TRESHOLD] = 0.5;
			fx_param[VisualServer::ENV_FX_PARAM_DOF_BLUR_PASSES] = 1;
			fx_param[VisualServer::ENV_FX_PARAM_DOF_BLUR_BEGIN] = 100.0;
			fx_param[VisualServer::ENV_FX_PARAM_DOF_BLUR_RANGE] = 10.0;
			fx_param[VisualServer::ENV_FX_PARAM_HDR_TONEMAPPER] = 0;
			fx_param[VisualServer::ENV_FX_PARAM_HDR_EXPOSURE] = 0.4;
			fx_param[VisualServer::ENV_FX_PARAM_HDR_WHITE] = 1.0;
			fx_param[VisualServer::ENV_FX_PARAM_HDR_GLOW_TRESHOLD] = 0.95;
			fx_param[VisualServer::ENV_FX_PARAM_HDR_GLOW_SCALE] = 0.2;
			fx_param[VisualServer::ENV_FX_PARAM_HDR_MIN_LUMINANCE] = 0.4;
			fx_param[VisualServer::ENV_FX_PARAM_HDR_MAX_LUMINANCE] = 8.0;
			fx_param[VisualServer::ENV_FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED] = 0.5;
			fx_param[VisualServer::ENV_FX_PARAM_FOG_BEGIN] = 100.0;
			fx_param[VisualServer::ENV_FX_PARAM_FOG_BEGIN_COLOR] = Color(0, 0, 0, 1);
			fx_param[VisualServer::ENV_FX_PARAM_FOG_END_COLOR] = Color(0, 0, 0, 1);
			fx_param[VisualServer::ENV_FX_PARAM_FOG_ATTENUATION] = 1.0;
			fx_param[VisualServer::ENV_FX_PARAM_FOG_BG] = true;
			fx_param[VisualServer::ENV_FX_PARAM_BCS_BRIGHTNESS] = 1.0;
			fx_param[VisualServer::ENV_FX_PARAM_BCS_CONTRAST] = 1.0;
			fx_param[VisualServer::ENV_FX_PARAM_BCS_SATURATION] = 1.0;
		}
	};

	/// Base of every record drawn as one piece of geometry.
	struct Geometry {
		enum Type {
			GEOMETRY_INVALID,
			GEOMETRY_SURFACE,
			GEOMETRY_IMMEDIATE,
			GEOMETRY_PARTICLES,
			GEOMETRY_MULTISURFACE,
		};

		Type type = GEOMETRY_INVALID;
		RID material; // empty: the default material
		bool has_alpha = false; // the geometry itself is translucent
		bool material_owned = false; // freed when replaced

		virtual ~Geometry() {}
	};

	/// Base of records that own geometry built from other records.
	struct GeometryOwner {
		virtual ~GeometryOwner() {}
	};

	struct Mesh;

	/// One mesh surface: its packed vertex layout and where the packed data
	/// lives (GL buffers, or RAM for software skinning and morph targets).
	struct Surface : public Geometry {
		/// Where one array sits in a packed vertex and how it is bound.
		struct ArrayData {
			uint32_t ofs = 0; // byte offset inside one packed vertex
			uint32_t size = 0; // bytes per vertex; 0: absent (index array: bytes per index)
			uint32_t datatype = 0; // GL component type; 0 for the index array
			uint32_t count = 0; // components per vertex
			bool normalize = false;
			bool bind = false; // bound as a vertex attribute when drawn
		};

		/// One morph target of a RAM surface.
		struct MorphTarget {
			uint32_t configured_format = 0; // the surface's morph_format at creation
			uint8_t *array = nullptr; // array_len x local_stride bytes
		};

		Mesh *mesh = nullptr;
		Array data; // the source arrays, kept while keep_copies is on
		Array morph_data;
		ArrayData array[VisualServer::ARRAY_MAX];
		GLuint array_object_id = 0; // reserved; no vertex array object is made
		GLuint vertex_id = 0;
		GLuint index_id = 0;
		// RAM storage: byte arrays made with memnew_arr(uint8_t, n) and the
		// morph table with memnew_arr(MorphTarget, count); released by
		// _free_surface_storage.
		uint8_t *array_local = nullptr; // RAM surface: array_len x stride bytes
		uint8_t *index_array_local = nullptr;
		Vector<AABB> skeleton_bone_aabb; // one box per bone index 0..max_bone
		Vector<bool> skeleton_bone_used;
		MorphTarget *morph_targets_local = nullptr;
		int morph_target_count = 0;
		AABB aabb;
		int array_len = 0;
		int index_array_len = 0;
		int max_bone = 0;
		float vertex_scale = 1.0f;
		float uv_scale = 1.0f;
		float uv2_scale = 1.0f;
		bool alpha_sort = false;
		VisualServer::PrimitiveType primitive = VisualServer::PRIMITIVE_POINTS;
		uint32_t format = 0; // arrays present in the source
		uint32_t configured_format = 0; // arrays packing wrote; drawable when equal to format
		int stride = 0; // bytes per packed vertex
		int local_stride = 0; // bytes of the position..uv2 prefix
		uint32_t morph_format = 0;
		bool active = false;
		Point2 uv_min;
		Point2 uv_max;

		Surface() { type = GEOMETRY_SURFACE; }
		/// Releases the kept arrays and the bone vectors; GL buffers and RAM
		/// storage go with the operations that remove surfaces.
		~Surface() override {}
	};

	/// A mesh: its surfaces (owned) and morph target settings.
	struct Mesh {
		bool active = false;
		Vector<Surface *> surfaces;
		int morph_target_count = 0;
		VisualServer::MorphTargetMode morph_target_mode = VisualServer::MORPH_MODE_NORMALIZED;
		AABB custom_aabb; // the zero box means none
		uint64_t last_pass = 0;
	};

	/// A multimesh surface: one surface of the multimesh's mesh as drawn.
	struct MultiMeshSurface : public Geometry {
		Surface *surface = nullptr;

		MultiMeshSurface() { type = GEOMETRY_MULTISURFACE; }
	};

	/// A multimesh: one transform and colour per instance of a mesh.
	struct MultiMesh : public GeometryOwner {
		/// One instance.
		struct Element {
			float matrix[16]; // column-major 4x4
			unsigned char color[4]; // R, G, B, A; left unset by the constructor

			Element() {
				for (int i = 0; i < 16; i++)
					matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
			}
		};

		AABB aabb;
		RID mesh;
		int visible = -1;
		Vector<Element> elements;
		Vector<MultiMeshSurface> cache_surfaces;
		uint64_t last_pass = 0;
		GLuint tex_id = 0; // instance texture
		int tw = 1;
		int th = 1;
		SelfList<MultiMesh> dirty_list; // leaves the list on destruction

		MultiMesh() :
				dirty_list(this) {}
	};

	/// Geometry built vertex by vertex between begin and end.
	struct Immediate : public Geometry {
		/// One primitive run with its per-vertex attributes.
		struct Chunk {
			RID texture;
			VisualServer::PrimitiveType primitive = VisualServer::PRIMITIVE_POINTS;
			Vector<Vector3> vertices;
			Vector<Vector3> normals;
			Vector<Plane> tangents;
			Vector<Color> colors;
			Vector<Vector2> uvs;
			Vector<Vector2> uvs2;
		};

		List<Chunk> chunks;
		bool building = false;
		int mask = 0; // VisualServer::ArrayFormat bits of the open chunk
		AABB aabb;

		Immediate() { type = GEOMETRY_IMMEDIATE; }
	};

	/// A particle system's settings; its simulation state lives in each
	/// instance.
	struct Particles : public Geometry {
		ParticleSystemSW data;

		Particles() { type = GEOMETRY_PARTICLES; }
	};

	/// One placement of a particle system.
	struct ParticlesInstance : public GeometryOwner {
		RID particles;
		ParticleSystemProcessSW particles_process;
		Transform transform;
	};

	/// A skeleton: one affine transform per bone.
	struct Skeleton {
		/// One bone; mtx[c][r] is column c, row r (column 3 the origin).
		struct Bone {
			float mtx[4][4];

			/// dst += (M * src as a point) * weight, rows 0..2, in this exact
			/// evaluation order so results are reproducible bit for bit.
			inline void transform_add_mul3(const float *p_src, float *p_dst, float p_weight) const {
				for (int r = 0; r < 3; r++)
					p_dst[r] = p_dst[r] + ((((mtx[0][r] * p_src[0]) + (mtx[1][r] * p_src[1])) + (mtx[2][r] * p_src[2])) + mtx[3][r]) * p_weight;
			}
			/// The same for a direction (no origin term).
			inline void transform3_add_mul3(const float *p_src, float *p_dst, float p_weight) const {
				for (int r = 0; r < 3; r++)
					p_dst[r] = p_dst[r] + (((mtx[0][r] * p_src[0]) + (mtx[1][r] * p_src[1])) + (mtx[2][r] * p_src[2])) * p_weight;
			}
			/// The smallest box holding the eight mapped corners of p_aabb,
			/// started from the corner pos + size.
			AABB transform_aabb(const AABB &p_aabb) const {
				AABB res;
				for (int k = 0; k < 8; k++) {
					int i = 7 - k; // corner 7 (pos + size) first
					Vector3 corner(p_aabb.pos.x + ((i & 1) ? p_aabb.size.x : 0), p_aabb.pos.y + ((i & 2) ? p_aabb.size.y : 0), p_aabb.pos.z + ((i & 4) ? p_aabb.size.z : 0));
					Vector3 mapped;
					for (int r = 0; r < 3; r++)
						mapped[r] = (((mtx[0][r] * corner.x) + (mtx[1][r] * corner.y)) + (mtx[2][r] * corner.z)) + mtx[3][r];
					if (k == 0)
						res.pos = mapped;
					else
						res.expand_to(mapped);
				}
				return res;
			}

			Bone() {
				for (int c = 0; c < 4; c++)
					for (int r = 0; r < 4; r++)
						mtx[c][r] = (c == r) ? 1.0f : 0.0f;
			}
		};

		GLuint tex_id = 0; // bone texture (GPU skinning only)
		float pixel_size = 1.0f; // 1 / bone texture width
		Vector<Bone> bones;
		SelfList<Skeleton> dirty_list; // leaves the list on destruction

		Skeleton() :
				dirty_list(this) {}
	};

	/// A light's type, colours, parameters and shadow modes.
	struct Light {
		VisualServer::LightType type = VisualServer::LIGHT_DIRECTIONAL;
		float vars[VisualServer::LIGHT_PARAM_MAX];
		Color colors[3];
		bool shadow_enabled = false;
		RID projector;
		bool volumetric_enabled = false;
		Color volumetric_color = Color(0, 0, 0, 1);
		VisualServer::LightOmniShadowMode omni_shadow_mode = VisualServer::LIGHT_OMNI_SHADOW_DEFAULT;
		VisualServer::LightDirectionalShadowMode directional_shadow_mode = VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL;
		float directional_shadow_param[3];

		/// The defaults are the same for all three light types.
		Light() {
			static const float default_vars[VisualServer::LIGHT_PARAM_MAX] = { 1.0f, 45.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.2f, 1.4f, 60.0f, 1.0f };
			for (int i = 0; i < VisualServer::LIGHT_PARAM_MAX; i++)
				vars[i] = default_vars[i];
			colors[VisualServer::LIGHT_COLOR_DIFFUSE] = Color(1, 1, 1, 1);
			colors[VisualServer::LIGHT_COLOR_SPECULAR] = Color(1, 1, 1, 1);
			colors[2] = Color(0, 0, 0, 1);
			directional_shadow_param[VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARAM_MAX_DISTANCE] = 0.0f;
			directional_shadow_param[VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_SPLIT_WEIGHT] = 0.5f;
			directional_shadow_param[VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_ZOFFSET_SCALE] = 2.0f;
		}
	};

	struct LightInstance;

	/// A square shadow map lent to one light instance at a time.
	struct ShadowBuffer {
		int size = 0; // edge length in texels
		GLuint fbo = 0;
		GLuint rbo = 0;
		GLuint depth = 0;
		GLuint rgba = 0;
		LightInstance *owner = nullptr; // null when free

		/// Makes the GL objects of a p_size map: a depth texture when
		/// p_use_depth, else an RGBA texture with a 16-bit depth buffer.
		/// False when the framebuffer is incomplete.
		bool init(int p_size, bool p_use_depth);
	};

	/// A light placed in the world, with its shadow passes.
	struct LightInstance {
		RID light;
		Light *base = nullptr; // not owned
		Transform transform;
		CameraMatrix projection;
		Transform custom_transform[4];
		CameraMatrix custom_projection[4];
		Vector3 light_vector;
		Vector3 spot_vector;
		float linear_att = 0.0f;
		uint64_t shadow_pass = 0;
		uint64_t last_pass = 0;
		uint16_t sort_key = 0;
		Vector2 dp;
		CameraMatrix shadow_projection[4];
		float shadow_split[4] = { 0, 0, 0, 0 };
		ShadowBuffer *near_shadow_buffer = nullptr;

		/// Gives back the near buffer (both ends of the link cleared).
		void clear_near_shadow_buffers() {
			if (near_shadow_buffer) {
				near_shadow_buffer->owner = nullptr;
				near_shadow_buffer = nullptr;
			}
		}
		/// Gives back every buffer held.
		void clear_shadow_buffers() { clear_near_shadow_buffers(); }
	};

	/// Off-screen render target with a texture record of its own.
	struct RenderTarget {
		Texture *texture_ptr = nullptr; // owned; released with the render target
		RID texture;
		GLuint fbo = 0;
		GLuint color = 0;
		GLuint depth = 0;
		int width = 0;
		int height = 0;
		uint64_t last_pass = 0; // frame canvas drawing last bound the texture
	};

	/// Per-viewport GL state that outlives a frame: the scene luminance.
	struct ViewportData {
		GLuint lum_fbo = 0;
		GLuint lum_color = 0;
	};

	/// A dual-paraboloid texture of sampled light.
	struct SampledLight {
		int w = 0;
		int h = 0;
		GLuint texture = 0;
		float multiplier = 1.0f;
		bool is_float = false;
	};

	/// The geometry of one 2D light occluder polygon.
	struct CanvasOccluder {
		GLuint vertex_id = 0;
		GLuint index_id = 0;
		DVector<Vector2> lines; // two points a segment
		int len = 0; // points the buffers were built for
	};

	/// The shadow buffer of a 2D light.
	struct CanvasLightShadow {
		int size = 0;
		int height = 0;
		GLuint fbo = 0;
		GLuint rbo = 0;
		GLuint depth = 0;
		GLuint rgba = 0;
		GLuint blur = 0;
	};

	/// The off-screen scene buffer chain.
	struct FrameBuffer {
		/// One blur level.
		struct Blur {
			GLuint fbo = 0;
			GLuint color = 0;
		};
		/// One luminance reduction level.
		struct Luminance {
			int size = 0;
			GLuint fbo = 0;
			GLuint color = 0;
		};

		GLuint fbo = 0;
		GLuint color = 0;
		GLuint depth = 0;
		int width = 0;
		int height = 0;
		int scale = 1; // shrink factor
		bool active = false; // the scene is drawn off screen
		int blur_size = 0;
		Blur blur[3];
		Vector<Luminance> luminance;
		GLuint sample_fbo = 0;
		GLuint sample_color = 0;
	};

	/// A fixed-capacity list of render elements, filled per scene without
	/// allocating. The elements never move: only the pointer array is sorted,
	/// so an element may point into another one (the shared already-drawn
	/// flag) through every sort.
	struct RenderList {
		enum {
			DEFAULT_MAX_ELEMENTS = 4096,
			MAX_LIGHTS = 4, // directional lights per scene
			SORT_FLAG_SKELETON = 1,
			SORT_FLAG_INSTANCING = 2,
		};

		/// One piece of geometry to draw with its material and one light.
		struct Element {
			float depth; // distance from the camera origin to the instance origin
			const InstanceData *instance;
			const Skeleton *skeleton; // null: no skinning
			const Geometry *geometry; // what is drawn
			const Geometry *geometry_cmp; // identity for sorting (the mesh surface)
			const Material *material;
			const GeometryOwner *owner; // multimesh or particles instance, or null
			bool *additive_ptr; // already-drawn flag shared by a surface's elements
			bool additive;
			bool mirror; // faces flipped
			// The three keys read as one number: sort_flags, then light_type,
			// then light, most significant first (little-endian layout).
			union {
				struct {
					uint16_t light; // index into light_instances; 0xFFFF: none
					uint8_t light_type; // light code (kind, shadow and origin bits)
					uint8_t sort_flags; // SORT_FLAG_* bits
				};
				uint32_t sort_key;
			};
		};

		static int max_elements; // capacity of every list; set by the constructor

		Element *_elements = nullptr; // max_elements elements, owned
		Element **elements = nullptr; // max_elements pointers, owned
		int element_count = 0;

		/// Allocates max_elements elements and as many pointers, each
		/// pointer at its own element.
		void init();
		/// Empties the list; the storage is kept.
		void clear() { element_count = 0; }
		/// The next free element (holding whatever a previous scene left),
		/// or null when the list is full.
		Element *add_element() {
			if (element_count >= max_elements)
				return nullptr;
			elements[element_count] = &_elements[element_count];
			return elements[element_count++];
		}
		/// Farthest first.
		void sort_z();
		/// By program, then material, then geometry.
		void sort_mat_geom();
		/// By sort_key, then as sort_mat_geom.
		void sort_mat_light_type_flags();

		RenderList() {}
		RenderList(const RenderList &) = delete;
		RenderList &operator=(const RenderList &) = delete;
		~RenderList();
	};

	/// Statistics; all but texture_mem are reset by begin_frame.
	struct _Rinfo {
		int texture_mem = 0;
		int vertex_count = 0;
		int object_count = 0;
		int mat_change_count = 0;
		int surface_count = 0;
		int shader_change_count = 0;
		int ci_draw_commands = 0;
		int draw_calls = 0;
	};

	// ======================================================================
	// Members
	// ======================================================================

	// Software skinning and texture upload scratch bytes.
	uint8_t *skinned_buffer = nullptr; // owned
	int skinned_buffer_size = 0;

	// Capability flags; init sets the values of this back end.
	bool pvr_supported = false;
	bool pvr_srgb_supported = false;
	bool s3tc_supported = false;
	bool s3tc_srgb_supported = false;
	bool latc_supported = false;
	bool etc_supported = false;
	bool atitc_supported = false;
	bool npo2_textures_available = false;
	bool read_depth_supported = true;
	bool use_framebuffers = true;
	bool full_float_fb_supported = false;
	bool use_shadow_mapping = true;
	bool use_fp16_fb = false;
	bool srgb_supported = false;
	bool float_linear_supported = false;
	ShadowFilterTechnique shadow_filter = SHADOW_FILTER_PCF5;
	bool use_hw_skeleton_xform = false;
	bool use_depth24 = false;
	bool use_texture_instancing = false;
	bool use_attribute_instancing = false;
	bool use_rgba_shadowmaps = false;
	bool use_anisotropic_filter = false;
	float anisotropic_level = 1.0f;
	bool use_half_float = false;

	// Default bone texels: 341 identity bones, then four zeros.
	Vector<float> skel_default;

	// Record owners and upload lists.
	RID_Owner<Texture> texture_owner;
	RID_Owner<Shader> shader_owner;
	SelfList<Shader>::List _shader_dirty_list;
	RID_Owner<Material> material_owner;
	RID_Owner<Mesh> mesh_owner;
	RID_Owner<MultiMesh> multimesh_owner;
	SelfList<MultiMesh>::List _multimesh_dirty_list;
	RID_Owner<Immediate> immediate_owner;
	RID_Owner<Particles> particles_owner;
	RID_Owner<ParticlesInstance> particles_instance_owner;
	RID_Owner<Skeleton> skeleton_owner;
	SelfList<Skeleton>::List _skeleton_dirty_list;
	RID_Owner<Environment> environment_owner;
	RID_Owner<SampledLight> sampled_light_owner;
	RID_Owner<ViewportData> viewport_data_owner;
	RID_Owner<RenderTarget> render_target_owner;
	RID_Owner<Light> light_owner;
	RID_Owner<LightInstance> light_instance_owner;
	RID_Owner<CanvasOccluder> canvas_occluder_owner;
	RID_Owner<CanvasLightShadow> canvas_light_shadow_owner;

	// Settings and GL limits.
	bool use_fast_texture_filter = false; // nearest-mipmap minification
	int max_texture_size = 0;
	bool fragment_lighting = true;
	int max_texture_units = 0;
	bool keep_copies = true; // RAM copies for reload_vram
	bool use_reload_hooks = false;

	// Shared GL objects and materials.
	RID shadow_material;
	Material *shadow_mat_ptr = nullptr; // not owned
	GLuint base_framebuffer = 0; // stands for the window
	RID default_material;
	// The shadow maps are made by _shadow_make_maps, when a light first asks
	// for one: a project without shadowed lights never pays for them.
	Vector<ShadowBuffer> near_shadow_buffers; // largest first; never resized once made
	Vector<ShadowBuffer> far_shadow_buffers; // never filled
	ShadowBuffer blur_shadow_buffer;
	int shadow_map_size = 0; // rasterizer/max_shadow_buffer_size, read by init
	bool shadow_maps_made = false;
	FrameBuffer framebuffer;
	_Rinfo _rinfo;
	GLuint white_tex = 0; // 8x8 white, bound where a texture is missing

	// Built-in GL programs and the translator, owned: made by the
	// constructor (no GL call), initialised by init.
	MaterialShaderGLES2 *material_shader = nullptr;
	CanvasShaderGLES2 *canvas_shader = nullptr;
	BlurShaderGLES2 *blur_shader = nullptr; // never initialised
	CopyShaderGLES2 *copy_shader = nullptr;
	CanvasShadowShaderGLES2 *canvas_shadow_shader = nullptr;
	ShaderCompilerGLES2 *shader_precompiler = nullptr;

	// Frame and scene counters.
	uint64_t frame = 0; // begin_frame adds 1
	uint64_t scene_pass = 1;
	bool draw_next_frame = false;

	// Drawing state (written and read by the drawing half).
	ParticleSystemDrawInfoSW particle_draw_info;
	LightInstance *light_instances[MAX_SCENE_LIGHTS];
	LightInstance *directional_lights[RenderList::MAX_LIGHTS];
	int light_instance_count = 0;
	int directional_light_count = 0;
	int last_light_id = 0;
	bool current_depth_test = true;
	bool current_depth_mask = true;
	VisualServer::MaterialBlendMode current_blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
	RenderList opaque_render_list;
	RenderList alpha_render_list;
	CameraMatrix camera_projection;
	Transform camera_transform;
	Transform camera_transform_inverse;
	float camera_z_near = 0.0f;
	float camera_z_far = 0.0f;
	Size2 camera_vp_size;
	bool texscreen_copied = false;
	bool texscreen_used = false;
	Plane camera_plane;
	LightInstance *shadow = nullptr; // light instance whose map is drawn
	int shadow_pass = 0;
	RenderTarget *current_rt = nullptr;
	bool current_rt_transparent = false;
	bool current_rt_vflip = false;
	ViewportData *current_vd = nullptr;
	float canvas_opacity = 1.0f;
	Color canvas_modulate = Color(0, 0, 0, 1);
	bool canvas_use_modulate = false;
	bool uses_texpixel_size = false;
	bool rebind_texpixel_size = false;
	Transform canvas_transform;
	CanvasItemMaterial *canvas_last_material = nullptr;
	bool canvas_texscreen_used = false;
	VisualServer::MaterialBlendMode canvas_blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
	/// Vertex and index counts of the last _setup_geometry, for statistics.
	struct SetupGeometryVInfo {
		int vertex_count = 0;
		int index_count = 0;
	} _setup_geometry_vinfo;
	bool cull_front = false;
	bool lights_use_shadow = false;
	bool using_canvas_bg = false;
	Size2 window_size;
	VisualServer::ViewportRect viewport;
	double last_time = 0.0;
	double time_delta = 0.0;
	Environment *current_env = nullptr;
	VisualServer::ScenarioDebugMode current_debug = VisualServer::SCENARIO_DEBUG_DISABLED;
	Vector3 chunk_normal;
	Plane chunk_tangent;
	Color chunk_color = Color(0, 0, 0, 1);
	Vector2 chunk_uv;
	Vector2 chunk_uv2;
	GLuint tc0_id_cache = 0;
	int tc0_idx = 0;

	// ======================================================================
	// Private helpers
	// ======================================================================

	// ---- start-up ----
	/// Makes the 8x8 white RGB texture with its mipmaps.
	void _make_white_texture();
	/// Makes the built-in program objects (no GL call).
	void _make_builtin_programs();
	/// Releases them, in reverse order of declaration.
	void _delete_builtin_programs();
	/// Initialises the built-in programs the driver uses and switches them
	/// to desktop GL.
	void _init_builtin_programs();
	/// Sets the start-up conditionals of the built-in programs from the
	/// capability flags and settings.
	void _set_builtin_conditionals();

	// ---- render targets ----
	/// Deletes a sized render target's GL objects and leaves it empty.
	void _render_target_release_gl(RenderTarget *p_rt);

	// ---- textures ----
	/// The GL face target of a cube side (left is negative X ...).
	static GLenum _cube_side_enum(VisualServer::CubeMapSide p_side);
	/// The image as GL must get it, with the GL format, internal format,
	/// component count and the alpha and compressed answers.
	Image _get_gl_image_and_format(const Image &p_image, Image::Format p_format, uint32_t p_flags, GLenum &r_gl_format, GLenum &r_gl_internal_format, int &r_gl_components, bool &r_has_alpha_cache, bool &r_compressed);
	/// Wrap, anisotropy and filters of the bound texture from its flags.
	void _texture_apply_parameters(Texture *p_texture);
	/// The GL texture name; 0 when the RID is no texture.
	GLuint _texture_get_name(RID p_tex);

	// ---- meshes, skeletons ----
	/// Packs the main arrays (p_main) or one morph target of a surface into
	/// its laid-out vertex and index memory.
	Error _surface_set_arrays(Surface *p_surface, uint8_t *p_mem, uint8_t *p_index_mem, const Array &p_arrays, bool p_main);
	/// Blends p_elements vertices by up to four weighted bones.
	template <bool USE_NORMAL, bool USE_TANGENT, bool INPLACE>
	void _skeleton_xform(const uint8_t *p_src_array, int p_src_stride, uint8_t *p_dst_array, int p_dst_stride, int p_elements, const uint8_t *p_src_bones, const uint8_t *p_src_weights, const Skeleton::Bone *p_bone_xforms);

	/// Releases a surface's RAM vertices, indices and p_morph_target_count
	/// morph arrays with their table (GL buffers are the caller's).
	void _free_surface_storage(Surface *p_surface, int p_morph_target_count);

	// mesh helpers (gles2mesh)
	/// Lays out the packed vertex of a new surface (offsets, sizes, GL types,
	/// stride, prefix and index width) for a RAM or a buffer surface, and
	/// sets its format and counts.
	void _surface_lay_out(Surface *p_surface, uint32_t p_format, int p_array_len, int p_index_array_len, bool p_ram);
	/// Builds the per-bone boxes and used flags of a surface from its main
	/// arrays, after every array was packed.
	Error _surface_make_bone_boxes(Surface *p_surface, const Array &p_arrays);

	// ---- shaders ----
	/// Translates and hands one dirty shader to its program.
	void _update_shader(Shader *p_shader);

	/// Gives a shader's custom code slot back to the program of its mode.
	void _shader_release_custom_code(Shader *p_shader);

	// material helpers (gles2mat)
	/// Links the shader into _shader_dirty_list unless it is there already.
	void _shader_make_dirty(Shader *p_shader);
	/// Rebuilds the material's parameter table against the uniforms of its
	/// resolved shader (shader_cache) and records the shader's version.
	void _update_material_shader_params(Material *p_material) const;
	/// Makes the light's texture of its size and kind (float or bytes),
	/// filtered linearly and clamped, and leaves it bound.
	void _sampled_light_make_texture(SampledLight *p_light);

	// ---- VRAM reload ----
	/// New GL names and contents for every texture (kept copies or hooks).
	void _reload_textures();
	/// New GL objects for viewport data, sampled lights, 2D occluders and 2D
	/// light shadow buffers.
	void _reload_other_gl_objects();
	/// Empties the version caches of the built-in programs.
	void _clear_program_caches();

	// ---- drawing ----
	/// True when a framebuffer with a 16x16 depth texture is complete.
	bool _test_depth_shadow_buffer();
	/// Makes the near maps (shadow_map_size halved down to 16 texels) and
	/// the blur map, once; the GL bindings are left as they were found.
	void _shadow_make_maps();
	/// Builds or rebuilds the off-screen scene buffer chain.
	void _update_framebuffer();
	/// Measures the scene's luminance and eases the viewport's adapted
	/// luminance towards it.
	void _process_hdr();
	/// Adds one geometry to the render lists.
	void _add_geometry(const Geometry *p_geometry, const InstanceData *p_instance, const Geometry *p_geometry_cmp, const GeometryOwner *p_owner);
	/// Binds a material's program state.
	bool _setup_material(const Geometry *p_geometry, const Material *p_material, bool p_no_const_light, bool p_opaque_pass);
	/// Binds one light's uniforms.
	void _setup_light(uint16_t p_light);
	/// Binds the vertex arrays of a geometry, skinning or blending as needed.
	Error _setup_geometry(const Geometry *p_geometry, const Material *p_material, const Skeleton *p_skeleton, const float *p_morphs);
	/// _setup_geometry's software morph: the surface's arrays weighted by
	/// p_morphs into skinned_buffer, p_dst_stride apart (with bones and
	/// weights copied when p_skin).
	Error _blend_morphs(const Surface *p_surf, const float *p_morphs, int p_dst_stride, bool p_skin);
	/// _setup_geometry's software skinning from p_src into skinned_buffer
	/// (IN_PLACE: p_src is skinned_buffer, already morphed).
	template <bool IN_PLACE>
	void _skin_vertices(const Surface *p_surf, const uint8_t *p_src, int p_dst_stride, const Skeleton *p_skeleton);
	/// Selects hardware skinning for the following draws.
	void _setup_skeleton(const Skeleton *p_skeleton);
	/// Draws one geometry.
	void _render(const Geometry *p_geometry, const Material *p_material, const Skeleton *p_skeleton, const GeometryOwner *p_owner, const Transform &p_xform);
	/// _render of a multimesh surface: one draw per instance (p_owner: the multimesh).
	void _render_multimesh(const Geometry *p_geometry, const GeometryOwner *p_owner);
	/// _render of immediate geometry: one draw per chunk.
	void _render_immediate(const Geometry *p_geometry);
	/// _render of particles: advances the simulation, one quad per live
	/// particle (p_owner: the placed instance).
	void _render_particles(const Geometry *p_geometry, const GeometryOwner *p_owner);
	/// canvas_render_items: copies the part of the framebuffer an item reads
	/// into the screen texture.
	void _canvas_copy_back_buffer(const CanvasItem *p_item);
	/// canvas_render_items: binds the canvas program with the material's
	/// shader, or the built-in one; returns the shader, null for the built-in.
	Shader *_canvas_bind_material(CanvasItemMaterial *p_material);
	/// Draws a render list.
	void _render_list_forward(RenderList *p_render_list, const Transform &p_view_transform, const Transform &p_view_transform_inverse, const CameraMatrix &p_projection, bool p_reverse_cull = false, bool p_fragment_light = false, bool p_alpha_pass = false);
	/// Shows every sampled light texture, for debugging.
	void _debug_samplers();

public:
	// ======================================================================
	// Rasterizer interface
	// ======================================================================

	// Every operation of servers/visual/rasterizer_ops.h but the base's
	// fixed-material ones; the bodies, by hand (RASTERIZER_OPS_BY_HAND), are
	// spread over rasterizer_gles2*.cpp. init needs a current GL context;
	// finish releases the start-up materials; reload_vram rebuilds every GL
	// object after the context was lost and made anew.
#define RASTERIZER_OP(m_kind, m_ret, m_name, m_params, m_args, m_trace) m_ret m_name m_params override;
#include "servers/visual/rasterizer_ops.h"

	// canvas drawing
	/// Texture bound on unit 0 for canvas drawing; empty while white_tex is.
	RID canvas_tex;
	/// Value last sent as NORMAL_FLIP of the canvas program.
	Vector2 normal_flip = Vector2(1, 1);

	/// For platform layers whose window is not framebuffer 0; a zero
	/// p_size.x keeps the window size.
	void set_base_framebuffer(GLuint p_id, Vector2 p_size);
	/// The constant colour used while the colour attribute is disabled.
	void _set_color_attrib(const Color &p_color);
	/// Binds a texture (or white_tex for an empty or unknown RID) on the
	/// active unit and returns its record, or null for white_tex.
	Texture *_bind_canvas_texture(const RID &p_texture);
	/// Draws 1 to 4 points from client arrays; colours and uvs may be null.
	void _draw_gui_primitive(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs);
	/// The same with a second uv array (attribute 5).
	void _draw_gui_primitive2(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs, const Vector2 *p_uvs2);
	/// One quad over p_rect showing p_src_region (texels) of a p_tex_size texture.
	void _draw_textured_quad(const Rect2 &p_rect, const Rect2 &p_src_region, const Size2 &p_tex_size, bool p_h_flip, bool p_v_flip, bool p_transpose);
	/// One quad over p_rect without texture coordinates.
	void _draw_quad(const Rect2 &p_rect);
	/// A point, line, triangle or quad (two triangles) from at most four
	/// vertices with the current program; the last argument is unused.
	void _draw_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Color *p_colors, const Vector3 *p_uvs, const Plane *p_tangents = nullptr, int p_instanced = 1);
	/// Enables the scissor test over a canvas rectangle given in window
	/// pixels (y down), placed where the canvas draws it in the bound target.
	void _canvas_set_scissor(const Rect2 &p_rect);
	/// GL row of the bottom of a window rectangle given from the top.
	int _window_gl_y(int p_y, int p_height) const;
	/// Programs GL with the blend table of a mode and records the mode.
	void _canvas_apply_blend_mode(VisualServer::MaterialBlendMode p_mode);
	/// Sends NORMAL_FLIP when it changes.
	void _canvas_normal_set_flip(const Vector2 &p_flip);
	/// Draws an item's commands; true for the light passes (normal flips).
	template <bool use_normalmap>
	void _canvas_item_render_commands(CanvasItem *p_item, CanvasItem *current_clip, bool &reclip);

	/// Sets use_framebuffers.
	void set_use_framebuffers(bool p_use);

	/// The one instance (not owned); null before construction.
	static RasterizerGLES2 *get_singleton();

	/// Reads the start-up settings and allocates the render lists and the
	/// skinning buffer; makes no GL call. p_compress_arrays and
	/// p_default_fragment_lighting have no effect.
	RasterizerGLES2(bool p_compress_arrays = false, bool p_keep_ram_copy = true, bool p_default_fragment_lighting = true, bool p_use_reload_hooks = false);
	/// Makes no GL call and releases no record still held by the owners.
	~RasterizerGLES2() override;

	// ---- canvasbatch: quads of consecutive canvas items in one draw ----
	/// Corners of a quad over p_rect, clockwise from the top left.
	static void _canvas_quad_corners(const Rect2 &p_rect, Vector2 r_corners[4]);
	/// Texture coordinates of those corners showing p_src_region (texels)
	/// of a p_tex_size texture, flipped and transposed as asked.
	static void _canvas_quad_texcoords(const Rect2 &p_src_region, const Size2 &p_tex_size, bool p_h_flip, bool p_v_flip, bool p_transpose, Vector2 r_uvs[4]);
	/// The texels a textured rectangle shows and the size they are counted
	/// against (the region, the tiling or the whole texture).
	static void _canvas_rect_region(const Rect2 &p_rect, int p_flags, const Rect2 &p_source, const Texture *p_texture, Rect2 &r_region, Size2 &r_tex_size);
	/// The patches of a nine-patch box in drawing order (rectangle on the
	/// canvas, texels); returns 8, or 9 with the centre.
	static int _canvas_style_box_patches(const Rect2 &p_rect, const Size2 &p_tex_size, const float *p_margin, bool p_draw_center, Rect2 r_rects[9], Rect2 r_sources[9]);

	/// Off draws every canvas item by itself (the tests compare both ways).
	bool canvas_batching = true;
	/// Generic attributes of the batch variant's per-vertex item matrix.
	static constexpr int CANVAS_BATCH_AXES_ATTRIB = 6;
	static constexpr int CANVAS_BATCH_ORIGIN_ATTRIB = 7;
	/// One corner of a batched quad with its item's matrix.
	struct CanvasBatchVertex {
		float pos[2];
		float uv[2];
		float color[4];
		float axes[4]; // x axis, y axis
		float origin[2];
	};
	/// Corners gathered for the next draw, four per quad.
	std::vector<CanvasBatchVertex> canvas_batch_vertices;
	/// Two triangles per quad for every quad one draw can hold.
	std::vector<uint16_t> canvas_batch_indices;
	/// Quads gathered; canvas_batch_vertices holds four times as many.
	int canvas_batch_quads = 0;
	/// Texture the gathered quads are drawn with (empty: white).
	RID canvas_batch_bound;
	/// Whether the gathered quads' items ignore the canvas modulate.
	bool canvas_batch_unshaded = false;
	/// Whether the gathered quads carry their items' matrices (batch
	/// variant) or were only moved (plain program, identity modelview).
	bool canvas_batch_matrices = false;
	/// Last texture looked up while gathering, and its record (or null).
	RID canvas_batch_lookup_rid;
	Texture *canvas_batch_lookup_texture = nullptr;

	/// Whether an item can join a batch: only rectangles and style boxes,
	/// no custom program, no embedded viewport and no light reaching it.
	bool _canvas_batch_takes(CanvasItem *p_item, CanvasItemMaterial *p_material, bool p_unshaded, CanvasLight *p_light, int p_z);
	/// A texture's record, or null for an empty or unknown RID.
	Texture *_canvas_batch_texture(const RID &p_texture);
	/// Draws what is gathered first when p_texture would bind another one
	/// or the quads to come need the other way of placing them.
	void _canvas_batch_use_texture(const RID &p_texture, bool p_matrices);
	/// Gathers one quad of an item.
	void _canvas_batch_quad(const Matrix32 &p_xform, const Vector2 *p_corners, const Vector2 *p_uvs, const Color &p_color);
	/// Gathers an item's quads (the current canvas opacity applied).
	void _canvas_batch_add(CanvasItem *p_item, bool p_unshaded);
	/// Draws the gathered quads in one call, then binds the item-by-item
	/// variant again; nothing when none are gathered.
	void _canvas_batch_flush();
	// ---- end canvasbatch ----

	// ---- canvaslight: 2D lights and custom canvas programs ----
	/// Binds the canvas program's recorded variant and sends the built-in
	/// values a custom canvas program asks for (screen texture, screen UV,
	/// texel size). Needs a material and a valid shader.
	void _canvas_item_setup_shader_params(CanvasItemMaterial *material, Shader *shader);
	/// Sends a material's uniform values (samplers on units 1 upward) and
	/// the time to the bound canvas program.
	void _canvas_item_setup_shader_uniforms(CanvasItemMaterial *material, Shader *shader);
	/// The light passes of one item after its unlit pass: one draw of its
	/// commands for every light of the chain that reaches it, then the
	/// unlit variant and MIX blending again.
	void _canvas_item_render_lights(CanvasItem *ci, CanvasLight *p_light, int p_z, CanvasItemMaterial *material, Shader *shader_cache, CanvasItem *current_clip, bool &reclip);
	/// The GL lower-left corner, in the bound framebuffer, of a rectangle
	/// given in viewport pixels (y down): the window holds the viewport at
	/// its place, a render target and the off-screen background at their
	/// origin (rows counted as the canvas is drawn there).
	void _canvas_gl_corner(const Rect2 &p_rect, int &r_x, int &r_y) const;
	/// Makes the bound framebuffer's colour the source of screen copies.
	void _canvas_select_read_buffer() const;
	// ---- end canvaslight ----
	// ---- scene: scene set-up, render lists, instance collection, end of scene ----
public:
	/// Resolves a material's shader into shader_cache once per frame
	/// (forgetting a freed shader); with p_note_texscreen a valid shader that
	/// reads the screen sets texscreen_used.
	void _collect_resolve_shader(Material *p_material, bool p_note_texscreen);
	/// The off-screen end of a scene: luminance, glow and the one copy into
	/// the target that applies every enabled effect.
	void _end_scene_post_process(bool p_glow, bool p_hdr, bool p_bcs, bool p_srgb, bool p_fxaa);
	// ---- end scene ----
	// ---- post: off-screen buffers, backgrounds and screen copies, glow, HDR ----
	/// Deletes every GL object of the off-screen buffers and zeroes their
	/// names (the luminance chain emptied, blur_size 0).
	void _framebuffer_release();
	/// One quad over the whole GL viewport with the bound program, sampling
	/// only the part of the scene buffer the viewport used (second uvs whole).
	void _copy_screen_quad();
	/// Copies the scene buffer into the screen-copy buffer that materials
	/// read; leaves the scene buffer bound.
	void _copy_to_texscreen();
	/// Draws the environment's texture or cube-map background at the far
	/// plane behind what the opaque pass drew.
	void _draw_tex_bg();
	/// Extracts the scene's glow into blur[0] and blurs it there.
	void _process_glow_bloom();
	// ---- end post ----

private:
	static RasterizerGLES2 *singleton;

public:
	// ---- forward: drawing a render list ----
	/// Culls the front face when p_front differs from p_reverse_cull, else
	/// the back face; calls GL only on a change of cull_front.
	void _set_cull(bool p_front, bool p_reverse_cull);
	/// Sets the blend equation and factors of a 3D blend mode and records it
	/// in current_blend_mode (premultiplied alpha keeps the previous ones).
	void _forward_set_blend_mode(VisualServer::MaterialBlendMode p_mode, bool p_alpha_pass);

	/// What a forward pass fixed at its start, and what it remembers of the
	/// element it set up last: GL and the program are touched only where the
	/// next element differs.
	struct ForwardPass {
		bool alpha_pass = false;
		bool stores_glow = false; ///< the first pass of each surface writes glow
		int unit_ambient = 0; ///< texture unit of the ambient source
		int unit_ambient_light = 0; ///< texture unit of the octree's light texture
		float dp_multiplier = 1.0f; ///< of the sampled light bound last
		const Material *material = nullptr;
		uint16_t light = 0;
		const Geometry *geometry_cmp = nullptr;
		uint8_t light_type = 0;
		const Skeleton *skeleton = nullptr;
		uint8_t sort_flags = 0;
		const BakedLightData *baked_light = nullptr;
		RID baked_light_texture;
		bool blend = false;
	};
	/// What one element of a forward pass sets up besides its material.
	struct ForwardElement {
		/// Before material set-up: a recorded conditional needs the program
		/// bound anew; after it: the program was bound anew.
		bool rebind = false;
		bool additive = false; ///< a later light of a surface already drawn
		bool octree = false; ///< ambient light from the baked-light octree
		bool lightmap = false; ///< ambient light from a baked lightmap
		bool dp_sampler = false; ///< ambient light from a sampled light
		const BakedLightData *baked_light = nullptr; ///< null when a sampled light replaces it
	};
	// The steps of _render_list_forward, in the order it takes them.
	/// Conditionals and blending of the whole pass; forgets every element.
	void _forward_begin(ForwardPass &r_pass, bool p_fragment_light, bool p_alpha_pass);
	/// Forgets what the last element set up, so that the next sets up all.
	void _forward_forget(ForwardPass &r_pass);
	/// Copies the screen before the first element whose shader reads it.
	void _forward_copy_screen(ForwardPass &r_pass, const Material *p_material);
	/// The light conditionals of the element's light type.
	void _forward_light_type(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe);
	/// First or additive pass of its surface, glow, and blending.
	void _forward_blending(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe);
	/// The ambient source (sampled light, octree or lightmap) and its textures.
	void _forward_ambient_source(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe);
	/// Binds a texture to a unit; nothing when p_texture names none.
	void _forward_bind_texture(RID p_texture, int p_unit);
	/// The instancing conditionals of the element's sort flags.
	void _forward_instancing(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe);
	/// Skeleton, material, geometry and light, each only where it changed.
	void _forward_setup(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe, bool p_first);
	/// The uniforms of the ambient source chosen.
	void _forward_ambient_uniforms(const ForwardPass &p_pass, const RenderList::Element *p_e, const ForwardElement &p_fe);
	/// Camera, projection, skeleton texture and ambient light of a newly bound program.
	void _forward_program_uniforms(const RenderList::Element *p_e, const ForwardElement &p_fe, const Transform &p_view_transform_inverse, const CameraMatrix &p_projection);
	/// The instance's transform, scaled by depth and turned to the camera as asked.
	Transform _forward_world_transform(const InstanceData *p_instance, const Transform &p_view_transform, const CameraMatrix &p_projection) const;
	/// Remembers what the element set up.
	void _forward_remember(ForwardPass &r_pass, const RenderList::Element *p_e, const ForwardElement &p_fe);
	// ---- end forward ----
	// ---- lighting: light set-up, shadow maps, debug overlays ----
public:
	/// Ends an open shadow pass: no light in shadow mode, the output target
	/// bound again and every colour channel written.
	void _shadow_close_pass();
	/// The ESM blur of one pass's region (GL texels) of a shadow map,
	/// through the blur buffer and back, as many times as the light asks.
	void _shadow_blur(const ShadowBuffer *p_sb, int p_x, int p_y, int p_width, int p_height);
	/// Draws one overlay tile showing tex; the tile lands at twice the
	/// rectangle's position, at its size.
	void _debug_draw_shadow(GLuint tex, const Rect2 &p_rect);
	/// One tile per lent buffer of p_shadows (and the blur buffer with the
	/// ESM filter), continuing the row at ofs.
	void _debug_draw_shadows_type(Vector<ShadowBuffer> &p_shadows, Vector2 &ofs);
	/// Overlay of the shadow maps in use.
	void _debug_shadows();
	/// Overlay of the HDR luminance chain and the viewport's luminance.
	void _debug_luminances();
	// ---- end lighting ----
	// ---- matgeo: material and geometry set-up ----
public:
	/// The colour as the programs take it: linear while the current
	/// environment has sRGB conversion on, else unchanged.
	Color _convert_color(const Color &p_color);
	// ---- end matgeo ----
};

#endif // VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PRIVATE_H
