/*************************************************************************/
/*  test_gles2_canvaslight.cpp                                           */
/*************************************************************************/
// 2D lights of the GL driver, seen in the pixels they leave: the light
// modes over an item, masks and z ranges, items that no light reaches, an
// occluder's shadow under each shadow filter, and the shadow buffer itself
// (its bands and the depth of a wall in them).

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/math/camera_matrix.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "drivers/gles2/shaders/canvas_shadow_shader_gles2.h"
#include "servers/visual/rasterizer_canvas_item.h"
#include "servers/visual/rasterizer_canvas_records.h"
#include "support/test_env.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

using varlo_test::GLTestContext;
using varlo_test::OutputCapture;
using varlo_test::RasterizerGLES2RecordTest;

// Grey levels of the tests' items and lights, chosen so that every sum
// lands on a whole 8-bit value: item 0.4 (102), the light adds 0.4 × 0.5 (51).
const int CANVASLIGHT_ITEM = 102;
const int CANVASLIGHT_LIT = 51;

class GLES2CanvasLightTest : public RasterizerGLES2RecordTest {
protected:
	static constexpr int SIZE = 16;
	RID target;
	RID white;

	void SetUp() override {
		RasterizerGLES2RecordTest::SetUp();
		if (HasFatalFailure())
			return;
		target = keep(r->render_target_create());
		r->render_target_set_size(target, SIZE, SIZE);
		white = keep(make_white_texture());
	}

	// A 4x4 opaque white texture, nearest filtered.
	RID make_white_texture() {
		DVector<uint8_t> data;
		data.resize(4 * 4 * 4);
		{
			DVector<uint8_t>::Write w = data.write();
			for (int i = 0; i < 4 * 4 * 4; i++)
				w[i] = 255;
		}
		Image image;
		image.create(4, 4, 0, Image::FORMAT_RGBA, data);
		RID tex = r->texture_create();
		r->texture_allocate(tex, 4, 4, Image::FORMAT_RGBA, 0);
		r->texture_set_data(tex, image, VisualServer::CUBEMAP_LEFT);
		return tex;
	}

	// The target bound as the visual server binds it (canvas top on GL
	// row 0), cleared black, the canvas begun.
	void begin_target() {
		r->set_render_target(target, false, false);
		VisualServer::ViewportRect vp;
		vp.width = SIZE;
		vp.height = SIZE;
		r->set_viewport(vp);
		r->clear_viewport(Color(0, 0, 0, 1));
		r->canvas_begin();
	}

	// Red channel of every pixel, canvas rows top first.
	std::vector<int> read_red() {
		std::string bytes = GLTestContext::read_pixels(0, 0, SIZE, SIZE);
		std::vector<int> out;
		for (int i = 0; i < SIZE * SIZE; i++)
			out.push_back(static_cast<unsigned char>(bytes[i * 4]));
		return out;
	}
	int red_at(const std::vector<int> &p_px, int p_x, int p_y) { return p_px[p_y * SIZE + p_x]; }

	// Compiles a shader's pending code now, as the frame start does.
	void compile(RID p_shader) {
		List<PropertyInfo> params;
		r->shader_get_param_list(p_shader, &params);
		ASSERT_TRUE(r->shader_owner.get(p_shader)->valid);
	}

	// A light over the canvas rectangle p_rect, its caches filled as the
	// visual server fills them.
	void place_light(Rasterizer::CanvasLight &r_light, const Rect2 &p_rect) {
		r_light.texture = white;
		r_light.color = Color(0.5, 0.5, 0.5, 1);
		r_light.xform_cache = Matrix32(0, p_rect.pos + p_rect.size / 2);
		r_light.rect_cache = Rect2(-p_rect.size / 2, p_rect.size);
		Matrix32 scale;
		scale.scale(r_light.rect_cache.size);
		scale.elements[2] = r_light.rect_cache.pos;
		r_light.light_shader_xform = (r_light.xform_cache * scale).affine_inverse();
		r_light.light_shader_pos = r_light.xform_cache.elements[2];
		r_light.radius_cache = r_light.rect_cache.size.length();
	}
};

// An item of one grey rectangle over the whole target.
struct CanvasLightItem {
	Rasterizer::CanvasItem item;
	explicit CanvasLightItem(const Rect2 &p_rect = Rect2(0, 0, 16, 16)) {
		Rasterizer::CanvasItem::CommandRect *rect = memnew(Rasterizer::CanvasItem::CommandRect);
		rect->rect = p_rect;
		rect->modulate = Color(0.4, 0.4, 0.4, 1);
		item.commands.push_back(rect);
		item.global_rect_cache = Rect2(0, 0, 16, 16);
	}
};

TEST_F(GLES2CanvasLightTest, LightModesMasksAndZRangesOverAnItem) {
	Rasterizer::CanvasItemMaterial unshaded;
	unshaded.shading_mode = VisualServer::CANVAS_ITEM_SHADING_UNSHADED;
	Rasterizer::CanvasItemMaterial only_light;
	only_light.shading_mode = VisualServer::CANVAS_ITEM_SHADING_ONLY_LIGHT;

	struct Case {
		const char *name;
		VisualServer::CanvasLightMode mode;
		int item_mask;
		int z, z_min, z_max;
		Color color;
		float energy;
		VisualServer::MaterialBlendMode blend;
		Rasterizer::CanvasItemMaterial *material;
		Color modulate;
		int lit, unlit; // red under the light (left half) and beside it
	};
	const Color grey(0.5, 0.5, 0.5, 1);
	const Color white_mod(1, 1, 1, 1);
	const VisualServer::MaterialBlendMode mix = VisualServer::MATERIAL_BLEND_MODE_MIX;
	const Case cases[] = {
		{ "add", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 0, -10, 10, grey, 1, mix, nullptr, white_mod, CANVASLIGHT_ITEM + CANVASLIGHT_LIT, CANVASLIGHT_ITEM },
		{ "sub", VisualServer::CANVAS_LIGHT_MODE_SUB, 1, 0, -10, 10, grey, 1, mix, nullptr, white_mod, CANVASLIGHT_ITEM - CANVASLIGHT_LIT, CANVASLIGHT_ITEM },
		{ "mix", VisualServer::CANVAS_LIGHT_MODE_MIX, 1, 0, -10, 10, grey, 1, mix, nullptr, white_mod, CANVASLIGHT_LIT, CANVASLIGHT_ITEM },
		{ "energy scales the colour", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 0, -10, 10, Color(0.25, 0.25, 0.25, 1), 2, mix, nullptr, white_mod, CANVASLIGHT_ITEM + CANVASLIGHT_LIT, CANVASLIGHT_ITEM },
		{ "mask shares no bit", VisualServer::CANVAS_LIGHT_MODE_ADD, 2, 0, -10, 10, grey, 1, mix, nullptr, white_mod, CANVASLIGHT_ITEM, CANVASLIGHT_ITEM },
		{ "z in a one-level range", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 3, 3, 3, grey, 1, mix, nullptr, white_mod, CANVASLIGHT_ITEM + CANVASLIGHT_LIT, CANVASLIGHT_ITEM },
		{ "z outside the range", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 2, 3, 3, grey, 1, mix, nullptr, white_mod, CANVASLIGHT_ITEM, CANVASLIGHT_ITEM },
		{ "add-blended item is not lit", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 0, -10, 10, grey, 1, VisualServer::MATERIAL_BLEND_MODE_ADD, nullptr, white_mod, CANVASLIGHT_ITEM, CANVASLIGHT_ITEM },
		{ "unshaded item is not lit", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 0, -10, 10, grey, 1, mix, &unshaded, white_mod, CANVASLIGHT_ITEM, CANVASLIGHT_ITEM },
		{ "only-light material", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 0, -10, 10, grey, 1, mix, &only_light, white_mod, CANVASLIGHT_LIT, 0 },
		{ "modulate alpha 0 leaves the light", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 0, -10, 10, grey, 1, mix, nullptr, Color(1, 1, 1, 0), CANVASLIGHT_LIT, 0 },
		// The canvas modulate darkens the unlit pass, not the light's part.
		{ "modulate leaves the light untinted", VisualServer::CANVAS_LIGHT_MODE_ADD, 1, 0, -10, 10, grey, 1, mix, nullptr, Color(0.5, 1, 1, 1), CANVASLIGHT_LIT * 2, CANVASLIGHT_LIT },
	};
	begin_target();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		r->clear_viewport(Color(0, 0, 0, 1));
		CanvasLightItem item;
		item.item.blend_mode = c.blend;
		item.item.material = c.material;
		Rasterizer::CanvasLight light;
		place_light(light, Rect2(0, 0, 8, 16));
		light.mode = c.mode;
		light.item_mask = c.item_mask;
		light.z_min = c.z_min;
		light.z_max = c.z_max;
		light.color = c.color;
		light.energy = c.energy;
		r->canvas_render_items(&item.item, c.z, c.modulate, &light);
		item.item.material = nullptr;
		std::vector<int> px = read_red();
		EXPECT_EQ(red_at(px, 2, 5), c.lit);
		EXPECT_EQ(red_at(px, 12, 5), c.unlit);
		// After the item the unlit program and MIX blending are back.
		EXPECT_FALSE(r->canvas_shader->get_version_key().version & (1u << CanvasShaderGLES2::USE_LIGHTING));
		GLint eq = 0, src = 0, dst = 0;
		glGetIntegerv(GL_BLEND_EQUATION_RGB, &eq);
		glGetIntegerv(GL_BLEND_SRC_RGB, &src);
		glGetIntegerv(GL_BLEND_DST_RGB, &dst);
		if (c.blend == mix) {
			EXPECT_EQ(std::vector<GLint>({ eq, src, dst }), std::vector<GLint>({ GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA }));
		}
		GLint unit = 0;
		glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
		EXPECT_EQ(unit, GL_TEXTURE0);
		EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
	}
}

TEST_F(GLES2CanvasLightTest, EveryLightDrawsTheItemFromItsFirstCommand) {
	// Two rectangles with a transform between them, under two ADD lights
	// that share one program variant: the second light must draw the first
	// rectangle where the first light did, not shifted by the transform the
	// first pass ended with.
	begin_target();
	Rasterizer::CanvasItem item;
	Rasterizer::CanvasItem::CommandRect *a = memnew(Rasterizer::CanvasItem::CommandRect);
	a->rect = Rect2(0, 0, 4, 4);
	a->modulate = Color(0.4, 0.4, 0.4, 1);
	Rasterizer::CanvasItem::CommandTransform *t = memnew(Rasterizer::CanvasItem::CommandTransform);
	t->xform = Matrix32(0, Vector2(8, 0));
	Rasterizer::CanvasItem::CommandRect *b = memnew(Rasterizer::CanvasItem::CommandRect);
	b->rect = Rect2(0, 0, 4, 4);
	b->modulate = Color(0.4, 0.4, 0.4, 1);
	item.commands.push_back(a);
	item.commands.push_back(t);
	item.commands.push_back(b);
	item.global_rect_cache = Rect2(0, 0, 16, 16);

	Rasterizer::CanvasLight first, second;
	place_light(first, Rect2(0, 0, 16, 16));
	place_light(second, Rect2(0, 0, 16, 16));
	first.next_ptr = &second;
	r->canvas_render_items(&item, 0, Color(1, 1, 1, 1), &first);
	std::vector<int> px = read_red();
	const int both = CANVASLIGHT_ITEM + 2 * CANVASLIGHT_LIT;
	EXPECT_EQ(red_at(px, 1, 1), both);
	EXPECT_EQ(red_at(px, 9, 1), both);
	EXPECT_EQ(red_at(px, 5, 1), 0);
}

TEST_F(GLES2CanvasLightTest, LightUniformsReachTheLightingVariant) {
	// A light colour (1, 0.5, 0, 0.8) with energy 2 reaches the program as
	// (2, 1, 0, 0.8), and its texture's sampler names the unit below the
	// screen copy's.
	begin_target();
	Rasterizer::CanvasLight light;
	place_light(light, Rect2(0, 0, 16, 16));
	light.color = Color(1, 0.5, 0, 0.8);
	light.energy = 2;
	CanvasLightItem item;
	// The program of the lighting variant the pass will bind (no modulate,
	// no shadows), found by binding it once beforehand.
	r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_LIGHTING, true);
	r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_MODULATE, false);
	r->canvas_shader->bind();
	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_LIGHTING, false);
	r->canvas_shader->bind();
	r->canvas_render_items(&item.item, 0, Color(1, 1, 1, 1), &light);
	float color[4] = {};
	glGetUniformfv(program, glGetUniformLocation(program, "light_color"), color);
	EXPECT_EQ(std::vector<float>(color, color + 4), std::vector<float>({ 2, 1, 0, 0.8f }));
	GLint light_unit = -1;
	glGetUniformiv(program, glGetUniformLocation(program, "light_texture"), &light_unit);
	EXPECT_EQ(light_unit, r->max_texture_units - 2);
}

// ---- custom canvas programs ----

// A solid texture of one colour, 2x2.
RID canvaslight_solid_texture(RasterizerGLES2 *p_r, uint8_t p_r8, uint8_t p_g8, uint8_t p_b8) {
	DVector<uint8_t> data;
	data.resize(2 * 2 * 4);
	{
		DVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < 4; i++) {
			w[i * 4 + 0] = p_r8;
			w[i * 4 + 1] = p_g8;
			w[i * 4 + 2] = p_b8;
			w[i * 4 + 3] = 255;
		}
	}
	Image image;
	image.create(2, 2, 0, Image::FORMAT_RGBA, data);
	RID tex = p_r->texture_create();
	p_r->texture_allocate(tex, 2, 2, Image::FORMAT_RGBA, 0);
	p_r->texture_set_data(tex, image, VisualServer::CUBEMAP_LEFT);
	return tex;
}

TEST_F(GLES2CanvasLightTest, MaterialValuesDefaultsAndSamplersReachTheCustomProgram) {
	RID green = keep(canvaslight_solid_texture(r, 0, 255, 0));
	RID blue = keep(canvaslight_solid_texture(r, 0, 0, 255));
	RID shader = keep(r->shader_create(VisualServer::SHADER_CANVAS_ITEM));
	// Two samplers, only the second read; k scales what it shows.
	r->shader_set_code(shader, "", "uniform texture first;\nuniform texture second;\nuniform float k = 0.4;\nCOLOR = vec4(tex(second, UV).rgb * k, 1.0);\n", "", 0, 0, 0);

	struct Case {
		const char *name;
		bool second_set;
		bool second_default;
		bool k_set;
		int r, g, b;
	};
	const Case cases[] = {
		{ "material texture on unit 1, default k", true, false, false, 0, 102, 0 },
		{ "material value of k", true, false, true, 0, 51, 0 },
		{ "shader default texture", false, true, false, 0, 0, 102 },
		// No texture at all: the sampler keeps unit 0, the item's own
		// (white) texture.
		{ "no texture", false, false, false, 102, 102, 102 },
	};
	begin_target();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		r->shader_set_default_texture_param(shader, "second", c.second_default ? blue : RID());
		compile(shader);
		Rasterizer::CanvasItemMaterial material;
		material.shader = shader;
		if (c.second_set)
			material.shader_param[StringName("second")] = green;
		if (c.k_set)
			material.shader_param[StringName("k")] = 0.2;
		r->clear_viewport(Color(0, 0, 0, 1));
		CanvasLightItem item;
		item.item.material = &material;
		static_cast<Rasterizer::CanvasItem::CommandRect *>(item.item.commands[0])->modulate = Color(1, 1, 1, 1);
		r->canvas_render_items(&item.item, 0, Color(1, 1, 1, 1), nullptr);
		std::string bytes = GLTestContext::read_pixels(4, 4, 1, 1);
		EXPECT_EQ(std::vector<int>({ (unsigned char)bytes[0], (unsigned char)bytes[1], (unsigned char)bytes[2] }), std::vector<int>({ c.r, c.g, c.b }));
		EXPECT_EQ(material.shader_version, r->shader_owner.get(shader)->version);
		GLint unit = 0;
		glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
		EXPECT_EQ(unit, GL_TEXTURE0);
		item.item.material = nullptr;
	}
}

TEST_F(GLES2CanvasLightTest, TimeWrapsEveryFiveMinutesAndScreenUvFollowsTheViewport) {
	RID shader = keep(r->shader_create(VisualServer::SHADER_CANVAS_ITEM));
	// Red: the time in tenths of 7.5 seconds; green: the screen UV's x.
	r->shader_set_code(shader, "", "COLOR = vec4(TIME / 7.5, SCREEN_UV.x, 0.0, 1.0);\n", "", 0, 0, 0);
	compile(shader);
	Rasterizer::CanvasItemMaterial material;
	material.shader = shader;
	begin_target();
	r->last_time = 301.5; // 1.5 seconds into the second wrap
	r->draw_next_frame = false;
	CanvasLightItem item;
	static_cast<Rasterizer::CanvasItem::CommandRect *>(item.item.commands[0])->modulate = Color(1, 1, 1, 1);
	item.item.material = &material;
	r->canvas_render_items(&item.item, 0, Color(1, 1, 1, 1), nullptr);
	item.item.material = nullptr;
	// Pixel x 1 has its centre at 1.5 of 16: 0.09375 × 255 = 23.9.
	std::string bytes = GLTestContext::read_pixels(1, 0, 1, 1);
	EXPECT_EQ((unsigned char)bytes[0], 51);
	EXPECT_EQ((unsigned char)bytes[1], 24);
	EXPECT_TRUE(r->draw_next_frame);
}

TEST_F(GLES2CanvasLightTest, ScreenTextureScaleAndClampPlaceTheViewportInTheSceneBuffer) {
	// A viewport of 800 x 600 at (0, 0) in a 1024 x 1024 scene buffer and a
	// 600-high window. The buffer is shrunk, so nothing is copied and only
	// the values sent are seen.
	RID shader = keep(r->shader_create(VisualServer::SHADER_CANVAS_ITEM));
	r->shader_set_code(shader, "", "COLOR = vec4(texscreen(UV), 1.0);\n", "", 0, 0, 0);
	compile(shader);
	Rasterizer::CanvasItemMaterial material;
	material.shader = shader;

	RID big = keep(r->render_target_create());
	r->render_target_set_size(big, 800, 600);
	r->set_render_target(big, false, false);
	VisualServer::ViewportRect vp;
	vp.width = 800;
	vp.height = 600;
	r->set_viewport(vp);
	r->canvas_begin();
	r->window_size = Size2(800, 600);
	r->framebuffer.active = true;
	r->framebuffer.width = 1024;
	r->framebuffer.height = 1024;
	r->framebuffer.scale = 2;

	CanvasLightItem item;
	item.item.material = &material;
	r->canvas_render_items(&item.item, 0, Color(1, 1, 1, 1), nullptr);
	item.item.material = nullptr;
	r->framebuffer.active = false;
	r->framebuffer.scale = 1;

	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	float mult[2] = {}, clamp[4] = {};
	glGetUniformfv(program, glGetUniformLocation(program, "texscreen_screen_mult"), mult);
	glGetUniformfv(program, glGetUniformLocation(program, "texscreen_screen_clamp"), clamp);
	GLint unit = -1;
	glGetUniformiv(program, glGetUniformLocation(program, "texscreen_tex"), &unit);
	EXPECT_EQ(std::vector<float>(mult, mult + 2), std::vector<float>({ 0.78125f, 0.5859375f }));
	EXPECT_EQ(std::vector<float>(clamp, clamp + 4), std::vector<float>({ 0, 0, 0.78125f, 0.5859375f }));
	EXPECT_EQ(unit, r->max_texture_units - 1);
	EXPECT_FALSE(r->canvas_texscreen_used);
}

TEST_F(GLES2CanvasLightTest, ScreenIsCopiedOnceAtTheFirstItemThatReadsIt) {
	// A 16x16 scene buffer of the test's own stands in for the off-screen
	// chain: drawn into, with a texture beside it that receives the copy.
	GLuint fbo = 0, color = 0, sample = 0;
	glGenTextures(1, &color);
	glBindTexture(GL_TEXTURE_2D, color);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glGenTextures(1, &sample);
	glBindTexture(GL_TEXTURE_2D, sample);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
	ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

	RID shader = keep(r->shader_create(VisualServer::SHADER_CANVAS_ITEM));
	r->shader_set_code(shader, "", "COLOR = vec4(texscreen(SCREEN_UV), 1.0);\n", "", 0, 0, 0);
	compile(shader);
	Rasterizer::CanvasItemMaterial material;
	material.shader = shader;

	r->set_render_target(RID(), false, false);
	r->window_size = Size2(SIZE, SIZE);
	VisualServer::ViewportRect vp;
	vp.width = SIZE;
	vp.height = SIZE;
	r->set_viewport(vp);
	r->framebuffer.fbo = fbo;
	r->framebuffer.sample_color = sample;
	r->framebuffer.width = SIZE;
	r->framebuffer.height = SIZE;
	r->framebuffer.scale = 1;
	r->framebuffer.active = true;
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	r->clear_viewport(Color(0, 0, 0, 1));
	r->canvas_begin();

	// Red everywhere; the left half shows the screen; green everywhere; the
	// right half shows the screen, still the copy made before the left.
	CanvasLightItem red(Rect2(0, 0, 16, 16)), left(Rect2(0, 0, 8, 16)), green(Rect2(0, 0, 16, 16)), right(Rect2(8, 0, 8, 16));
	static_cast<Rasterizer::CanvasItem::CommandRect *>(red.item.commands[0])->modulate = Color(1, 0, 0, 1);
	static_cast<Rasterizer::CanvasItem::CommandRect *>(green.item.commands[0])->modulate = Color(0, 1, 0, 1);
	left.item.material = &material;
	right.item.material = &material;
	red.item.next = &left.item;
	left.item.next = &green.item;
	green.item.next = &right.item;
	r->canvas_render_items(&red.item, 0, Color(1, 1, 1, 1), nullptr);
	EXPECT_TRUE(r->canvas_texscreen_used);
	std::string bytes = GLTestContext::read_pixels(0, 0, SIZE, SIZE);
	left.item.material = nullptr;
	right.item.material = nullptr;

	r->framebuffer.active = false;
	r->framebuffer.fbo = 0;
	r->framebuffer.sample_color = 0;
	r->framebuffer.width = 0;
	r->framebuffer.height = 0;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &fbo);
	glDeleteTextures(1, &color);
	glDeleteTextures(1, &sample);

	auto px = [&](int x, int y) {
		const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data()) + (y * SIZE + x) * 4;
		return std::vector<int>({ p[0], p[1], p[2] });
	};
	EXPECT_EQ(px(3, 5), std::vector<int>({ 0, 255, 0 }));
	EXPECT_EQ(px(12, 5), std::vector<int>({ 255, 0, 0 }));
}

// ---- occluders and shadow buffers ----

// Window depth of a point d units in front of a perspective view from near
// n to far f.
double canvaslight_window_depth(double p_d, double p_n, double p_f) {
	double ndc = (p_f + p_n) / (p_f - p_n) - 2.0 * p_f * p_n / ((p_f - p_n) * p_d);
	return ndc * 0.5 + 0.5;
}

TEST_F(GLES2CanvasLightTest, OddAndOversizedPointListsAreRefusedAndKeepTheWalls) {
	RID occ = keep(r->canvas_light_occluder_create());
	DVector<Vector2> two;
	two.push_back(Vector2(0, 0));
	two.push_back(Vector2(10, 0));
	r->canvas_light_occluder_set_polylines(occ, two);
	RasterizerGLES2::CanvasOccluder *o = r->canvas_occluder_owner.get(occ);
	GLuint vb = o->vertex_id;

	DVector<Vector2> three = two;
	three.push_back(Vector2(5, 5));
	DVector<Vector2> too_many;
	too_many.resize(32768 + 2);
	struct Case {
		const DVector<Vector2> *lines;
		const char *message;
	};
	const Case cases[] = {
		{ &three, "Condition ' p_lines.size() % 2 != 0 ' is true." },
		{ &too_many, "Condition ' p_lines.size() > GLES2_OCCLUDER_MAX_POINTS ' is true." },
	};
	for (const Case &c : cases) {
		OutputCapture capture;
		r->canvas_light_occluder_set_polylines(occ, *c.lines);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ c.message });
		EXPECT_EQ(o->len, 2);
		EXPECT_EQ(o->vertex_id, vb);
		EXPECT_EQ(o->lines.size(), 2);
	}

	// Segment (0, 0)-(10, 0): a wall from +16384 to -16384.
	std::vector<float> vertices(12);
	glBindBuffer(GL_ARRAY_BUFFER, o->vertex_id);
	GLint bytes = 0;
	glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
	glGetBufferSubData(GL_ARRAY_BUFFER, 0, vertices.size() * sizeof(float), vertices.data());
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	EXPECT_EQ(bytes, 2 * 24);
	EXPECT_EQ(vertices, std::vector<float>({ 0, 0, 16384, 10, 0, 16384, 10, 0, -16384, 0, 0, -16384 }));

	OutputCapture capture;
	r->canvas_light_occluder_set_polylines(RID(), two);
	EXPECT_EQ(capture.errors().back(), "Condition ' !co ' is true.");
}

// A shadow buffer test: a wall across the light's +y axis at distance 50.
class GLES2CanvasLightShadowTest : public GLES2CanvasLightTest {
protected:
	static constexpr float NEAR_PLANE = 0.1f;
	static constexpr float FAR_PLANE = 110.0f;

	RID occluder;
	Rasterizer::CanvasLightOccluderInstance instance;

	void SetUp() override {
		GLES2CanvasLightTest::SetUp();
		if (HasFatalFailure())
			return;
		occluder = keep(r->canvas_light_occluder_create());
		DVector<Vector2> wall;
		// 80 wide: inside pass 0's view (up to 45 degrees off its axis)
		// and outside the views beside it.
		wall.push_back(Vector2(-40, 50));
		wall.push_back(Vector2(40, 50));
		r->canvas_light_occluder_set_polylines(occluder, wall);
		instance.polygon_buffer = occluder;
	}

	// Depth of every texel of a shadow buffer, rows bottom first.
	std::vector<double> read_depths(RasterizerGLES2::CanvasLightShadow *p_cls) {
		std::vector<double> out(size_t(p_cls->size) * p_cls->height);
		glBindFramebuffer(GL_FRAMEBUFFER, p_cls->fbo);
		if (r->read_depth_supported) {
			std::vector<float> depth(out.size());
			glReadPixels(0, 0, p_cls->size, p_cls->height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
			for (size_t i = 0; i < out.size(); i++)
				out[i] = depth[i];
		} else {
			std::vector<unsigned char> rgba(out.size() * 4);
			glReadPixels(0, 0, p_cls->size, p_cls->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
			for (size_t i = 0; i < out.size(); i++) {
				const unsigned char *p = &rgba[i * 4];
				// Base-256 digits, most significant in alpha; all 255 is the
				// cleared 1.
				// Read back as the canvas program reads it: channels in 0..1.
				out[i] = (p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255) ? 1.0 : (p[3] + p[2] / 256.0 + p[1] / 65536.0 + p[0] / 16777216.0) / 255.0;
			}
		}
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		return out;
	}
};

TEST_F(GLES2CanvasLightShadowTest, WallFillsItsBandAndMasksLeaveItOut) {
	const double wall = canvaslight_window_depth(50, NEAR_PLANE, FAR_PLANE);
	struct Case {
		const char *name;
		bool depth_form;
		int occluder_mask;
		bool listed;
		double band0; // the other bands stay cleared
	};
	const Case cases[] = {
		{ "depth form", true, 1, true, wall },
		{ "colour form", false, 1, true, wall },
		{ "mask shares no bit", true, 2, true, 1.0 },
		{ "empty list", false, 1, false, 1.0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		r->read_depth_supported = c.depth_form;
		r->use_rgba_shadowmaps = !c.depth_form;
		r->canvas_shadow_shader->set_conditional(CanvasShadowShaderGLES2::USE_DEPTH_SHADOWS, c.depth_form);
		RID buffer = keep(r->canvas_light_shadow_buffer_create(64));
		ASSERT_TRUE(buffer.is_valid());
		RasterizerGLES2::CanvasLightShadow *cls = r->canvas_light_shadow_owner.get(buffer);
		EXPECT_EQ(cls->rgba, c.depth_form ? 0u : cls->depth);
		instance.light_mask = c.occluder_mask;
		CameraMatrix pass0;
		r->canvas_light_shadow_buffer_update(buffer, Matrix32(), 1, NEAR_PLANE, FAR_PLANE, c.listed ? &instance : nullptr, &pass0);

		// The pass-0 view looks along +y: the axis point at distance 50
		// lands in the middle at the wall's depth, 45 degrees off the axis
		// on an edge.
		Vector3 centre = pass0.xform(Vector3(0, 50, 0));
		EXPECT_NEAR(centre.x, 0.0, 1e-6);
		EXPECT_NEAR(centre.z * 0.5 + 0.5, wall, 1e-6);
		EXPECT_NEAR(fabs(pass0.xform(Vector3(50, 50, 0)).x), 1.0, 1e-5);

		// The wall covers the middle columns of band 0 (rows 0-3) only;
		// the packed colour form keeps the depth to within 2e-5.
		std::vector<double> depths = read_depths(cls);
		for (int row = 0; row < 16; row++)
			for (int col : { 0, 31, 32, 63 }) {
				bool on_wall = row < 4 && (col == 31 || col == 32);
				EXPECT_NEAR(depths[row * 64 + col], on_wall ? c.band0 : 1.0, 2e-5) << row << "," << col;
			}
		GLint fbo = -1;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
		EXPECT_EQ(fbo, 0);
	}
	OutputCapture capture;
	r->canvas_light_shadow_buffer_update(RID(), Matrix32(), 1, NEAR_PLANE, FAR_PLANE, nullptr, nullptr);
	EXPECT_EQ(capture.errors().back(), "Condition ' !cls ' is true.");
}

TEST_F(GLES2CanvasLightShadowTest, OccluderShadowsTheItemBehindItUnderEveryFilter) {
	// Light at the centre of the target, a wall across the canvas at y = 4:
	// what lies above the wall is in its shadow, what lies below is lit.
	occluder = keep(r->canvas_light_occluder_create());
	DVector<Vector2> wall;
	wall.push_back(Vector2(-100, 4));
	wall.push_back(Vector2(100, 4));
	r->canvas_light_occluder_set_polylines(occluder, wall);
	instance.polygon_buffer = occluder;
	instance.xform_cache = Matrix32();

	struct Case {
		const char *name;
		RasterizerGLES2::ShadowFilterTechnique filter;
		bool depth_form;
		int item_shadow_mask;
		int shadowed;
	};
	const int lit = CANVASLIGHT_ITEM + CANVASLIGHT_LIT;
	const Case cases[] = {
		{ "none", Rasterizer::SHADOW_FILTER_NONE, true, -1, CANVASLIGHT_ITEM },
		{ "pcf5", Rasterizer::SHADOW_FILTER_PCF5, true, -1, CANVASLIGHT_ITEM },
		{ "pcf13", Rasterizer::SHADOW_FILTER_PCF13, true, -1, CANVASLIGHT_ITEM },
		{ "esm", Rasterizer::SHADOW_FILTER_ESM, true, -1, CANVASLIGHT_ITEM },
		{ "pcf5 colour form", Rasterizer::SHADOW_FILTER_PCF5, false, -1, CANVASLIGHT_ITEM },
		{ "shadow mask shares no bit", Rasterizer::SHADOW_FILTER_PCF5, true, 2, lit },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		r->read_depth_supported = c.depth_form;
		r->use_rgba_shadowmaps = !c.depth_form;
		r->canvas_shadow_shader->set_conditional(CanvasShadowShaderGLES2::USE_DEPTH_SHADOWS, c.depth_form);
		r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_DEPTH_SHADOWS, c.depth_form);
		r->shadow_filter = c.filter;
		r->begin_frame();

		Rasterizer::CanvasLight light;
		place_light(light, Rect2(0, 0, 16, 16));
		light.shadow_buffer_size = 256;
		light.shadow_buffer = keep(r->canvas_light_shadow_buffer_create(light.shadow_buffer_size));
		// Large enough that the ESM filter is all or nothing at this scale.
		light.shadow_esm_mult = 100000;
		light.item_shadow_mask = c.item_shadow_mask;
		r->canvas_light_shadow_buffer_update(light.shadow_buffer, light.xform_cache.affine_inverse(), 1, light.radius_cache / 1000.0, light.radius_cache * 1.1, &instance, &light.shadow_matrix_cache);

		begin_target();
		CanvasLightItem item;
		r->canvas_render_items(&item.item, 0, Color(1, 1, 1, 1), &light);
		std::vector<int> px = read_red();
		EXPECT_EQ(red_at(px, 8, 1), c.shadowed) << "behind the wall";
		EXPECT_EQ(red_at(px, 8, 6), lit) << "between the light and the wall";
		EXPECT_EQ(red_at(px, 8, 13), lit) << "below the light";
		EXPECT_EQ(red_at(px, 1, 8), lit) << "left of the light";
		EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
	}
}

TEST_F(GLES2CanvasLightShadowTest, EachShadowedLightFiltersWithItsOwnTexelStep) {
	// Two shadowed lights of one item share the shadowed variant: the second
	// must still step by the texels of its own buffer.
	Rasterizer::CanvasLight first, second;
	place_light(first, Rect2(0, 0, 16, 16));
	place_light(second, Rect2(0, 0, 16, 16));
	first.shadow_buffer_size = 256;
	second.shadow_buffer_size = 64;
	first.shadow_buffer = keep(r->canvas_light_shadow_buffer_create(first.shadow_buffer_size));
	second.shadow_buffer = keep(r->canvas_light_shadow_buffer_create(second.shadow_buffer_size));
	first.next_ptr = &second;
	begin_target();

	// The program of the shadowed lighting variant, found by binding it once.
	r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_LIGHTING, true);
	r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_SHADOWS, true);
	r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_MODULATE, false);
	r->canvas_shader->bind();
	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_LIGHTING, false);
	r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_SHADOWS, false);
	r->canvas_shader->bind();

	CanvasLightItem item;
	r->canvas_render_items(&item.item, 0, Color(1, 1, 1, 1), &first);
	float step = 0;
	glGetUniformfv(program, glGetUniformLocation(program, "shadowpixel_size"), &step);
	EXPECT_EQ(step, 1.0f / 64);
}

TEST_F(GLES2CanvasLightShadowTest, DebugViewDrawsOneStripPerShadowedLight) {
	r->read_depth_supported = false;
	r->use_rgba_shadowmaps = true;
	r->canvas_shadow_shader->set_conditional(CanvasShadowShaderGLES2::USE_DEPTH_SHADOWS, false);
	Rasterizer::CanvasLight first, second;
	first.shadow_buffer = keep(r->canvas_light_shadow_buffer_create(16));
	second.shadow_buffer = keep(r->canvas_light_shadow_buffer_create(16));
	first.shadows_next_ptr = &second;
	// Cleared buffers are white.
	r->canvas_light_shadow_buffer_update(first.shadow_buffer, Matrix32(), 1, 1, 10, nullptr, nullptr);
	r->canvas_light_shadow_buffer_update(second.shadow_buffer, Matrix32(), 1, 1, 10, nullptr, nullptr);

	RID big = keep(r->render_target_create());
	r->render_target_set_size(big, 64, 64);
	r->set_render_target(big, false, false);
	VisualServer::ViewportRect vp;
	vp.width = 64;
	vp.height = 64;
	r->set_viewport(vp);
	r->clear_viewport(Color(0, 0, 0, 1));
	r->canvas_debug_viewport_shadows(&first);
	std::string bytes = GLTestContext::read_pixels(0, 0, 64, 64);
	auto red = [&](int x, int y) { return int(static_cast<unsigned char>(bytes[(y * 64 + x) * 4])); };
	// Strips at rows 10-19 and 30-39, columns 10-53.
	struct Probe {
		int x, y, red;
	};
	const Probe probes[] = { { 10, 10, 255 }, { 53, 19, 255 }, { 30, 35, 255 }, { 9, 12, 0 }, { 54, 12, 0 }, { 30, 25, 0 }, { 30, 45, 0 }, { 30, 5, 0 } };
	for (const Probe &p : probes)
		EXPECT_EQ(red(p.x, p.y), p.red) << p.x << "," << p.y;
}

} // namespace
