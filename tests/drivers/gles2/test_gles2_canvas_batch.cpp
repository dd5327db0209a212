/*************************************************************************/
/*  test_gles2_canvas_batch.cpp                                          */
/*************************************************************************/
// Canvas batching must not change a single pixel: every scene here is drawn
// once with the quads of consecutive items gathered into shared draws and
// once item by item, through the visual server, and the two frames are
// compared byte for byte. The draw counts show what the gathering saves.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "servers/visual/visual_server_raster.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Draws each scene of a table twice through the visual server, batched and item by item, and
// demands equal pixels from fewer draws. A scene is built with item and turned, which place canvas
// items under the screen canvas; draw then renders it in one of the two modes and returns the
// pixels with the draw count. Scenes share the canvas and the two textures from SetUp, so the test
// removes what a scene made before building the next.
class GLES2CanvasBatchTest : public varlo_test::RasterizerGLES2ServerTest {
public: // the scene builders of the table reach in
	using RasterizerGLES2ServerTest::keep;
	using RasterizerGLES2ServerTest::vs;
	static constexpr int SIZE = 96;
	RID canvas;
	RID checker; // 8x8, nearest
	RID stripes; // 8x8, filtered and repeating

	int window_size() const override { return SIZE; }

	void SetUp() override {
		RasterizerGLES2ServerTest::SetUp();
		// A fatal failure in the base SetUp returns from that function alone, so it has to be
		// asked for here before vs is used.
		if (HasFatalFailure())
			return;
		canvas = screen_canvas(SIZE);

		// The xor alternates the two colours, one opaque and one at alpha 0.6, so a change in the
		// order of overlapping items shows in the blended result.
		checker = make_texture(
				8, [](int x, int y) { return ((x ^ y) & 1) ? Color(0.9, 0.8, 0.2, 1) : Color(0.2, 0.5, 0.9, 0.6); }, 0);
		// Colour and alpha vary from texel to texel (alpha 0.5 to 0.94), so with filtering even a
		// slight error in a texture coordinate can change a byte.
		stripes = make_texture(
				8, [](int x, int y) { return Color(x / 7.0, 1 - y / 7.0, 0.3, 0.5 + x / 16.0); }, VisualServer::TEXTURE_FLAG_FILTER | VisualServer::TEXTURE_FLAG_REPEAT);
	}

	RID item(RID p_parent, const Matrix32 &p_xform) {
		// keep enters the new RID in made, the list from which the test frees the scene.
		RID ci = keep(vs->canvas_item_create());
		vs->canvas_item_set_parent(ci, p_parent);
		vs->canvas_item_set_transform(ci, p_xform);
		return ci;
	}

	// A turned, scaled and shifted matrix: corners land between pixels.
	static Matrix32 turned(int p_i) {
		// Places run in rows of eleven: p_i 12 gives an angle of 1.56 and the place (12.4, 11.0),
		// then a scale of (1.14, 0.8). For p_i 0 the angle is zero, so that item is not turned.
		Matrix32 m(0.13f * p_i, Vector2(5.3f + 7.1f * (p_i % 11), 4.7f + 6.3f * (p_i / 11)));
		return m.scaled(Vector2(1.0f + 0.07f * (p_i % 5), 0.8f + 0.11f * (p_i % 3)));
	}

	struct Frame {
		std::string pixels;
		int draws = 0;
	};

	Frame draw(bool p_batching) {
		// Set on both calls, so the mode left by an earlier frame does not matter. The scene
		// itself is not touched between the two frames.
		rasterizer->canvas_batching = p_batching;
		vs->draw();
		Frame f;
		// Counted from the frame's start.
		f.draws = rasterizer->_rinfo.ci_draw_commands;
		f.pixels = varlo_test::GLTestContext::read_pixels(0, 0, SIZE, SIZE);
		return f;
	}

	// Pixels that are not the clear colour: a scene must show something.
	int drawn(const std::string &p_pixels) const {
		// The first pixel stands for the background and alpha is ignored. In a scene with a full
		// backdrop, such as the blend one, that pixel shows the backdrop.
		int n = 0;
		for (size_t i = 0; i + 3 < p_pixels.size(); i += 4)
			n += (p_pixels[i] != p_pixels[0] || p_pixels[i + 1] != p_pixels[1] || p_pixels[i + 2] != p_pixels[2]) ? 1 : 0;
		return n;
	}

	// Index of the first differing pixel, or -1.
	static int first_difference(const std::string &p_a, const std::string &p_b) {
		// Turns a byte index into a pixel index: pixel 200 of a 96 wide frame is column 8 of GL
		// row 2. If one string merely ends early, the result is 0, so unequal lengths also count
		// as a difference.
		for (size_t i = 0; i < p_a.size() && i < p_b.size(); i++)
			if (p_a[i] != p_b[i])
				return int(i / 4);
		return p_a.size() == p_b.size() ? -1 : 0;
	}
};

TEST_F(GLES2CanvasBatchTest, BatchedFramesMatchItemByItemFramesPixelForPixel) {
	struct Case {
		const char *name;
		std::function<void(GLES2CanvasBatchTest &)> build;
		// With -1 the exact number is not checked, only that batching needs fewer draws.
		int saved_draws; // draws the batching saves in this scene
	};
	const Case cases[] = {
		{ "turned sprites of one texture, flips, regions, tiles, opacity",
				[](GLES2CanvasBatchTest &t) {
					// The four kinds of rectangle share one texture and blend mode, so forty draws
					// fall to one, 39 saved. Tint and opacity differ per item and therefore must
					// not split the batch.
					for (int i = 0; i < 40; i++) {
						RID ci = t.item(t.canvas, turned(i));
						Color tint(1, 1 - 0.02f * i, 0.5f + 0.01f * i, 1 - 0.015f * i);
						if (i % 4 == 0)
							t.vs->canvas_item_add_texture_rect(ci, Rect2(-4, -4, 9, 7), t.stripes, false, tint);
						else if (i % 4 == 1)
							t.vs->canvas_item_add_texture_rect(ci, Rect2(-5, -3, -10, 8), t.stripes, false, tint, true);
						else if (i % 4 == 2)
							t.vs->canvas_item_add_texture_rect_region(ci, Rect2(-3, -3, 8, 6.5f), t.stripes, Rect2(1.5f, 2, 5, 4), tint);
						else
							t.vs->canvas_item_add_texture_rect(ci, Rect2(-6, -2, 13, 5), t.stripes, true, tint);
						t.vs->canvas_item_set_opacity(ci, 1 - 0.01f * i);
					}
				},
				39 },
		{ "moved-only sprites at fractional places, every tenth turned",
				[](GLES2CanvasBatchTest &t) {
					for (int i = 0; i < 40; i++) {
						// Items 9, 19, 29 and 39 are turned and the others only moved. The two
						// kinds do not share a draw: four runs of nine plus four single items make
						// 8 draws instead of 40, hence 32 saved.
						Matrix32 m = i % 10 == 9 ? turned(i) : Matrix32(0, Vector2(3.37f + 2.13f * i, 5.71f + 1.79f * (i % 17)));
						RID ci = t.item(t.canvas, m);
						t.vs->canvas_item_add_texture_rect_region(ci, Rect2(0.25f, 0.5f, 11.5f, 9), t.stripes, Rect2(0.5f, 1, 7, 6), Color(1, 0.9f, 0.8f, 0.7f + 0.005f * i));
					}
				},
				32 },
		{ "textures, plain rectangles and style boxes interleaved",
				[](GLES2CanvasBatchTest &t) {
					const RID textures[3] = { t.checker, t.stripes, RID() };
					for (int i = 0; i < 30; i++) {
						RID ci = t.item(t.canvas, turned(i * 3));
						// Runs of 1, 2 and 3 items per texture.
						RID tex = textures[(i / 2) % 3];
						if (tex.is_valid() && i % 5 == 4)
							t.vs->canvas_item_add_style_box(ci, Rect2(-6, -5, 14, 12), tex, Vector2(2, 3), Vector2(3, 2), i % 2 == 0, Color(1, 0.8f, 0.9f, 0.9f));
						else if (tex.is_valid())
							t.vs->canvas_item_add_texture_rect(ci, Rect2(-5, -5, 10, 10), tex, false, Color(0.9f, 1, 0.8f, 0.85f));
						else
							t.vs->canvas_item_add_rect(ci, Rect2(-4, -4, 9, 9), Color(0.3f, 0.9f, 0.4f, 0.7f));
						// A second quad from the checker makes the texture change inside an item
						// too, not just between items.
						t.vs->canvas_item_add_texture_rect(ci, Rect2(2, 2, 4, 4), t.checker, false);
					}
				},
				-1 },
		{ "blend modes and z order",
				[](GLES2CanvasBatchTest &t) {
					const VisualServer::MaterialBlendMode modes[4] = { VisualServer::MATERIAL_BLEND_MODE_MIX, VisualServer::MATERIAL_BLEND_MODE_ADD, VisualServer::MATERIAL_BLEND_MODE_SUB, VisualServer::MATERIAL_BLEND_MODE_MUL };
					RID back = t.item(t.canvas, Matrix32());
					// An opaque grey backdrop, because subtracting from or multiplying with black
					// would leave nothing to see.
					t.vs->canvas_item_add_rect(back, Rect2(0, 0, SIZE, SIZE), Color(0.4f, 0.45f, 0.5f, 1));
					// Four z levels given in mixed order, eight items each:
					// runs of two per blend mode, of four per texture.
					for (int i = 0; i < 32; i++) {
						RID ci = t.item(t.canvas, turned(i * 2 + 1));
						// Gives the levels -3, -1, 1 and 3. Each level holds two items per blend
						// mode, so the 32 sprites form 4 * 4 = 16 runs of two and 16 draws are
						// saved.
						t.vs->canvas_item_set_z(ci, (i % 4) * 2 - 3);
						t.vs->canvas_item_set_blend_mode(ci, modes[(i / 8) % 4]);
						t.vs->canvas_item_add_texture_rect(ci, Rect2(-6, -6, 12, 12), (i / 16) ? t.stripes : t.checker, false, Color(1, 0.9f, 0.7f, 0.8f));
					}
				},
				16 },
		{ "clipping parents",
				[](GLES2CanvasBatchTest &t) {
					for (int p = 0; p < 3; p++) {
						RID parent = t.item(t.canvas, Matrix32(0, Vector2(4 + 30 * p, 10 + 20 * p)));
						t.vs->canvas_item_set_clip(parent, true);
						t.vs->canvas_item_add_rect(parent, Rect2(0, 0, 25.5f, 33.3f), Color(0.2f, 0.2f, 0.3f, 1));
						for (int i = 0; i < 6; i++) {
							RID ci = t.item(parent, turned(i + 5 * p));
							// Many of these sprites reach over the parent's edge, so quads
							// gathered under one clip and drawn under another would show.
							t.vs->canvas_item_add_texture_rect(ci, Rect2(-8, -8, 16, 16), t.checker, false, Color(1, 1, 1, 0.75f));
						}
					}
					// Uses the same texture as the clipped children but has no clipping parent, so
					// it must not be drawn together with them.
					RID top = t.item(t.canvas, turned(20));
					t.vs->canvas_item_add_texture_rect(top, Rect2(-8, -8, 20, 20), t.checker, false);
				},
				-1 },
		{ "a light reaching some of the items",
				[](GLES2CanvasBatchTest &t) {
					RID light = t.keep(t.vs->canvas_light_create());
					t.vs->canvas_light_attach_to_canvas(light, t.canvas);
					t.vs->canvas_light_set_texture(light, t.stripes);
					t.vs->canvas_light_set_scale(light, 2);
					// The light lies near one corner and the sprites are spread over the frame, so
					// lit and unlit items alternate with the batches.
					t.vs->canvas_light_set_transform(light, Matrix32(0, Vector2(20, 20)));
					t.vs->canvas_light_set_color(light, Color(1, 0.6f, 0.3f, 1));
					for (int i = 0; i < 30; i++) {
						RID ci = t.item(t.canvas, turned(i * 4));
						t.vs->canvas_item_add_texture_rect(ci, Rect2(-6, -6, 12, 12), t.checker, false, Color(0.8f, 0.9f, 1, 0.9f));
					}
				},
				-1 },
		{ "canvas modulate with unshaded and shaded items",
				[](GLES2CanvasBatchTest &t) {
					t.vs->canvas_set_modulate(t.canvas, Color(0.7f, 0.5f, 0.9f, 1));
					RID unshaded = t.keep(t.vs->canvas_item_material_create());
					t.vs->canvas_item_material_set_shading_mode(unshaded, VisualServer::CANVAS_ITEM_SHADING_UNSHADED);
					for (int i = 0; i < 24; i++) {
						RID ci = t.item(t.canvas, turned(i * 4));
						// Changes the shading in runs of three: items 3 to 5 are unshaded, 6 to 8
						// shaded. Modulate applies to the shaded ones alone, so a batch must not
						// span the change.
						if ((i / 3) % 2)
							t.vs->canvas_item_set_material(ci, unshaded);
						t.vs->canvas_item_add_texture_rect(ci, Rect2(-7, -7, 14, 14), t.stripes, false);
					}
				},
				-1 },
		{ "a screen-reading item after a back-buffer copy between batches",
				[](GLES2CanvasBatchTest &t) {
					for (int i = 0; i < 12; i++) {
						RID ci = t.item(t.canvas, turned(i * 5));
						t.vs->canvas_item_add_texture_rect(ci, Rect2(-8, -8, 16, 16), t.checker, false);
					}
					RID copier = t.item(t.canvas, Matrix32());
					// The twelve sprites before this item must be in the framebuffer when the copy
					// is taken. Quads still waiting in a batch would be missing from what the
					// reader shows.
					t.vs->canvas_item_set_copy_to_backbuffer(copier, true, Rect2());
					t.vs->canvas_item_add_texture_rect(copier, Rect2(60, 60, 10, 10), t.checker, false);
					RID shader = t.keep(t.vs->shader_create(VisualServer::SHADER_CANVAS_ITEM));
					// Samples the screen copy at a shifted place and writes alpha 1, so the
					// reader's rectangle shows the copy and not what lies beneath it.
					t.vs->shader_set_code(shader, "", "COLOR = vec4(texscreen(SCREEN_UV + vec2(0.1, 0.05)).rgb, 1.0);\n", "", 0, 0, 0);
					RID material = t.keep(t.vs->canvas_item_material_create());
					t.vs->canvas_item_material_set_shader(material, shader);
					RID reader = t.item(t.canvas, Matrix32());
					t.vs->canvas_item_set_material(reader, material);
					t.vs->canvas_item_add_rect(reader, Rect2(40, 40, 50, 50), Color(1, 1, 1, 1));
					for (int i = 0; i < 12; i++) {
						RID ci = t.item(t.canvas, turned(i * 5 + 3));
						t.vs->canvas_item_add_texture_rect(ci, Rect2(-8, -8, 16, 16), t.stripes, false);
					}
				},
				-1 },
	};

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Marks where this scene's objects begin in made; the canvas and textures of SetUp come
		// before it and are kept.
		const size_t first_made = made.size();
		c.build(*this);
		const Frame batched = draw(true);
		const Frame single = draw(false);
		// At least a tenth of the frame, more than 921 pixels, has to show something; otherwise
		// two empty frames would count as equal.
		EXPECT_GT(drawn(single.pixels), SIZE * SIZE / 10);
		EXPECT_EQ(first_difference(batched.pixels, single.pixels), -1);
		EXPECT_LT(batched.draws, single.draws);
		if (c.saved_draws >= 0) {
			EXPECT_EQ(single.draws - batched.draws, c.saved_draws);
		}
		// Undo the scene, newest first, and the canvas modulate with it.
		for (size_t i = made.size(); i > first_made; i--)
			vs->free(made[i - 1]);
		// The freed RIDs must leave the list as well, or they would be freed a second time when
		// the list is next cleared.
		made.resize(first_made);
		vs->canvas_set_modulate(canvas, Color(1, 1, 1, 1));
	}
}

} // namespace
