/*************************************************************************/
/*  canvas_shader_gles2.cpp                                              */
/*************************************************************************/
#include "drivers/gles2/shaders/canvas_shader_gles2.h"

#include "drivers/gles2/shaders/canvas.glsl.gen.h"

namespace {

// In the order of CanvasShaderGLES2::Conditionals.
const char *canvas_program_conditional_defines[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define USE_LIGHTING\n",
	"#define USE_SHADOWS\n",
	"#define USE_PIXEL_SNAP\n",
	"#define MOMO\n",
	"#define USE_MODULATE\n",
	"#define SHADOW_ESM\n",
	"#define USE_DISTANCE_FIELD\n",
	"#define DEBUG_ENCODED_32\n",
	"#define USE_NORMAL\n",
	"#define USE_DEPTH_SHADOWS\n",
	"#define SHADOW_PCF5\n",
	"#define SHADOW_PCF13\n",
	"#define USE_BATCH\n",
};

// In the order of CanvasShaderGLES2::Uniforms. snap_pixels is declared by
// no stage, so its location is always -1.
const char *canvas_program_uniform_names[] = {
	"projection_matrix",
	"modelview_matrix",
	"extra_matrix",
	"time",
	"light_matrix",
	"light_local_matrix",
	"light_pos",
	"normal_flip",
	"snap_pixels",
	"texture",
	"screen_uv_mult",
	"texscreen_screen_mult",
	"texscreen_screen_clamp",
	"texscreen_tex",
	"modulate",
	"light_texture",
	"light_color",
	"light_height",
	"shadow_texture",
	"shadow_attenuation",
	"shadow_matrix",
	"shadowpixel_size",
	"shadow_esm_multiplier",
	"texpixel_size",
};

// USE_BATCH is the last enumerator with value 13, so the table must hold 14 lines. Only the length
// is compared: two swapped lines still compile and would switch on the wrong feature. A
// conditional appended after USE_BATCH must also replace it here, or the check goes on measuring
// against the old end.
static_assert(sizeof(canvas_program_conditional_defines) / sizeof(canvas_program_conditional_defines[0]) == CanvasShaderGLES2::USE_BATCH + 1, "one define line per conditional");
// TEXPIXEL_SIZE is 23, which calls for 24 names. The entry for snap_pixels counts too: dropping it
// would move every later name one place down, so that TEXTURE (9) would pick up screen_uv_mult.
static_assert(sizeof(canvas_program_uniform_names) / sizeof(canvas_program_uniform_names[0]) == CanvasShaderGLES2::TEXPIXEL_SIZE + 1, "one name per uniform");

} // namespace

String CanvasShaderGLES2::get_shader_name() const {
	return "CanvasShaderGLES2";
}

void CanvasShaderGLES2::init() {
	// Generic attribute indices shared with the canvas drawing code.
	static const AttributePair attribute_pairs[] = {
		{ "vertex", 0 },
		{ "color_attrib", 3 },
		{ "uv_attrib", 4 },
		{ "batch_xform_axes", 6 },
		{ "batch_xform_origin", 7 },
	};
	// The literals 14, 24 and 5 are separate from the assertions above, which compare the arrays
	// with the enums and not with this call. Adding an entry to a table therefore means raising
	// its number here as well.
	setup(canvas_program_conditional_defines, 14, canvas_program_uniform_names, 24, attribute_pairs, 5, nullptr, 0, canvas_glsl_vertex_code, canvas_glsl_fragment_code, canvas_glsl_vertex_code_start, canvas_glsl_fragment_code_start);
}
