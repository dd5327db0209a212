/*************************************************************************/
/*  rasterizer.h                                                         */
/*************************************************************************/
// The rendering driver below the concrete visual server: it owns the
// GPU-side records that the server's RIDs stand for and draws each frame.
//
// The concrete server is the only caller and drives it in fixed orders:
//
//   init ... (frames) ... finish
//   frame:   begin_frame
//              set_render_target(target) + draw viewport   (render targets)
//              set_render_target(RID())
//              draw viewport                                (screen viewports)
//              render_target_renedered_in_frame             (render targets)
//              set_viewport, canvas_begin, canvas_begin_rect,
//              canvas_draw_rect..., canvas_end_rect          (cursors, bars)
//            end_frame, needs_to_draw_next_frame
//   viewport: set_viewport, [begin_canvas_bg], [3D scene | clear_viewport],
//             canvas_light_shadow_buffer_update...,
//             canvas_begin, canvas_render_items... per layer, [capture_viewport]
//   3D scene: set_camera, shadow_clear_near,
//             { shadow_allocate_near, light_instance_get_shadow_type,
//               { [light_instance_set_shadow_transform], begin_shadow_map,
//                 add_*..., end_shadow_map } per pass } per shadowed light,
//             begin_scene, set_viewport, add_light..., add_*..., end_scene
//
// The base implements the fixed-material operations once for every back end
// (generated shaders shared by key, see rasterizer.cpp); the other operations
// are the back end's.
//
// One list and its copies. Each operation is one line of
// servers/visual/rasterizer_ops.h, and these are made from that list:
//   servers/visual/rasterizer.h .............. the declarations, in this class
//   drivers/gles2/rasterizer_gles2_private.h . the OpenGL driver's declarations
//   tests/servers/visual/recording_rasterizer.h  the recording test double,
//     and .cpp                                   logging by the trace column
//   servers/visual/rasterizer_headless.h ..... the driver without a display,
//                                              every operation neutral
// These are written by hand, each marked RASTERIZER_OPS_BY_HAND:
//   drivers/gles2/rasterizer_gles2*.cpp ...... the OpenGL driver's bodies, a
//                                              file per family
//   servers/visual/rasterizer.cpp ............ the base's fixed-material bodies
//   servers/visual/rasterizer_headless.cpp ... the headless driver's kept
//                                              records
//   tests/servers/visual/recording_rasterizer.h  the test double's records
//                                              and protocol checks, only for
//                                              what tests check
// So a new operation is its line in the list and its body in the OpenGL
// driver.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_H

#include "core/image.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/camera_matrix.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/self_list.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "servers/visual_server.h"

/// Abstract rendering driver; the base carries what every driver shares.
class Rasterizer {
public:
	// Records the server fills and the driver reads; each is defined in its
	// own header, included at the end of this one.
	struct CanvasItem;
	struct CanvasLight;
	struct CanvasLightOccluderInstance;
	struct CanvasItemMaterial;
	struct InstanceData;
	struct BakedLightData;

	/// Draws the viewport that p_userdata points to inside a canvas item,
	/// offset by the rect's position with its size as the parent size.
	typedef void (*CanvasItemDrawViewportFunc)(VisualServer *p_owner, void *p_userdata, const Rect2 &p_rect);

	/// Kind of shadow map of a light instance.
	enum ShadowType {
		SHADOW_NONE,
		SHADOW_SIMPLE,
		SHADOW_ORTHOGONAL,
		SHADOW_DUAL_PARABOLOID,
		SHADOW_CUBE,
		SHADOW_PSSM, // parallel-split shadow maps
		SHADOW_PSM, // perspective shadow maps
	};

	/// Shadow-map filter a back end may apply.
	enum ShadowFilterTechnique {
		SHADOW_FILTER_NONE,
		SHADOW_FILTER_PCF5,
		SHADOW_FILTER_PCF13,
		SHADOW_FILTER_ESM,
		SHADOW_FILTER_VSM,
	};

	/// Bits of a rectangle drawing command and of canvas_draw_rect's p_flags.
	enum CanvasRectFlags {
		CANVAS_RECT_REGION = 1, // only the source part of the texture
		CANVAS_RECT_TILE = 2, // the texture repeats over the rectangle
		CANVAS_RECT_FLIP_H = 4,
		CANVAS_RECT_FLIP_V = 8,
		CANVAS_RECT_TRANSPOSE = 16, // texture axes swapped
	};

protected:
	/// A fixed material's switches packed into 32 bits: equal keys share one
	/// generated shader. Compared as an unsigned number; 0 (no valid bit)
	/// stands for no shader at all.
	struct FixedMaterialShaderKey {
		union {
			struct {
				uint32_t texcoord_mask : 16; // mode of texture i at bits 2i..2i+1
				uint32_t texture_mask : 8; // bit i: parameter i has a texture
				uint32_t light_shader : 2;
				uint32_t use_alpha : 1;
				uint32_t use_color_array : 1;
				uint32_t use_pointsize : 1;
				uint32_t discard_alpha : 1;
				uint32_t use_xy_normalmap : 1;
				uint32_t valid : 1;
			};
			uint32_t key;
		};

		inline bool operator<(const FixedMaterialShaderKey &p_key) const { return key < p_key.key; }
		inline bool operator==(const FixedMaterialShaderKey &p_key) const { return key == p_key.key; }
		inline bool operator!=(const FixedMaterialShaderKey &p_key) const { return key != p_key.key; }

		FixedMaterialShaderKey() { key = 0; }
	};

	/// A generated shader and how many fixed materials hold its key.
	struct FixedMaterialShader {
		int refcount;
		RID shader;

		FixedMaterialShader() { refcount = 0; }
	};

	/// The base's record of one fixed material; the material itself is the
	/// back end's.
	struct FixedMaterial {
		RID self;
		bool use_alpha;
		bool use_color_array;
		bool discard_alpha;
		bool use_pointsize;
		bool use_xy_normalmap;
		float point_size;
		Transform uv_xform;
		VisualServer::FixedMaterialLightShader light_shader;
		RID texture[VisualServer::FIXED_MATERIAL_PARAM_MAX];
		Variant param[VisualServer::FIXED_MATERIAL_PARAM_MAX];
		VisualServer::FixedMaterialTexCoordMode texture_tc[VisualServer::FIXED_MATERIAL_PARAM_MAX];
		SelfList<FixedMaterial> dirty_list;
		FixedMaterialShaderKey current_key; // the key of the attached shader

		/// The key the record's switches ask for now.
		FixedMaterialShaderKey get_key() const;

		FixedMaterial();
	};

	Map<FixedMaterialShaderKey, FixedMaterialShader> fixed_material_shaders;

	StringName _fixed_material_param_names[VisualServer::FIXED_MATERIAL_PARAM_MAX]; // "fmp_diffuse"...
	StringName _fixed_material_tex_names[VisualServer::FIXED_MATERIAL_PARAM_MAX]; // "fmp_diffuse_tex"...
	StringName _fixed_material_uv_xform_name;
	StringName _fixed_material_point_size_name;

	Map<RID, FixedMaterial *> fixed_materials; // owned
	SelfList<FixedMaterial>::List fixed_material_dirty_list;

	/// A shared shader for the key, made when no material holds it yet
	/// (reference +1).
	RID _create_shader(const FixedMaterialShaderKey &p_key);
	/// Reference -1 on the key's shader, freed at 0.
	void _free_shader(const FixedMaterialShaderKey &p_key);
	/// Swaps the shaders of every fixed material whose switches changed;
	/// back ends call it at the start of each frame.
	void _update_fixed_materials();
	/// Drops the base record of a fixed material; back ends call it from
	/// free before they release the material itself.
	void _free_fixed_material(const RID &p_material);

	/// The generated code of a key (exposed so it can be checked as text).
	void _fixed_material_shader_code(const FixedMaterialShaderKey &p_key, String &r_vertex, String &r_fragment, String &r_light) const;
	/// Its fragment part: the material's colours and textures.
	String _fixed_material_fragment_code(const FixedMaterialShaderKey &p_key) const;
	/// Its light part: the light model's statements (none for Lambert).
	static String _fixed_material_light_code(uint32_t p_light_shader);

public:
	/// Set by the concrete server; null until then.
	CanvasItemDrawViewportFunc draw_viewport_func;

	/// A plain material from material_create.
	RID create_default_material();
	/// The material overdraw debugging draws with.
	RID create_overdraw_debug_material();

	// The operations, in slot order: one line each in
	// servers/visual/rasterizer_ops.h, with their notes.
#define RASTERIZER_BODY_DRIVER = 0;
#define RASTERIZER_BODY_OPTIONAL \
	{}
#define RASTERIZER_OP(m_kind, m_ret, m_name, m_params, m_args, m_trace) virtual m_ret m_name m_params RASTERIZER_BODY_##m_kind
#define RASTERIZER_BASE(m_ret, m_name, m_params, m_args) virtual m_ret m_name m_params;
#include "servers/visual/rasterizer_ops.h"
#undef RASTERIZER_BODY_DRIVER
#undef RASTERIZER_BODY_OPTIONAL


	Rasterizer();
	virtual ~Rasterizer();
};

// The record definitions need the class above to be complete.
#include "servers/visual/rasterizer_canvas_item.h"
#include "servers/visual/rasterizer_canvas_records.h"
#include "servers/visual/rasterizer_scene_records.h"

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_H
