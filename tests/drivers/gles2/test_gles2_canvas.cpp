/*************************************************************************/
/*  test_gles2_canvas.cpp                                                */
/*************************************************************************/
// Canvas drawing of the GL driver, seen in the pixels it leaves: rectangles
// plain and textured (nearest filtering, so every pixel is exact), tiling,
// nine-patch boxes, polygons and circles, lines, blend modes, clipping in
// the window and in render targets, and an item's command list.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "servers/visual/rasterizer_canvas_item.h"
#include "servers/visual/rasterizer_canvas_records.h"
#include "support/test_env.h"

#include <string>
#include <vector>

namespace {

using varlo_test::GLTestContext;
using varlo_test::OutputCapture;
using varlo_test::RasterizerGLES2Test;

// An RGBA8 pixel as GL reads it back.
struct CanvasPx {
	// Held as int so that operator<< prints numbers; a byte-sized type would be streamed as a
	// character.
	int r, g, b, a;
	bool operator==(const CanvasPx &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream &operator<<(std::ostream &os, const CanvasPx &p) {
	return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

const CanvasPx CANVAS_BLACK = { 0, 0, 0, 255 };
const CanvasPx CANVAS_RED = { 255, 0, 0, 255 };
const CanvasPx CANVAS_GREEN = { 0, 255, 0, 255 };
const CanvasPx CANVAS_BLUE = { 0, 0, 255, 255 };
const CanvasPx CANVAS_WHITE = { 255, 255, 255, 255 };

// Fixture for drawing on a small target and comparing whole frames. A test calls begin_target,
// draws through the rasterizer, then compares read_target with a picture built by
// canvas_expected_rect. Tests that draw into the window set the base framebuffer and viewport
// themselves, because begin_target covers the render target case alone.
class GLES2CanvasTest : public RasterizerGLES2Test {
protected:
	static constexpr int SIZE = 16;
	RID target;

	// A 16x16 render target, bound as the visual server binds one (no flip
	// asked: the canvas top lies on GL row 0), cleared black, canvas begun.
	void begin_target() {
		target = rasterizer->render_target_create();
		rasterizer->render_target_set_size(target, SIZE, SIZE);
		// The target has to be bound before the viewport and the clear, since both act on whatever
		// is bound. The same viewport rectangle also gives another GL viewport in a target than in
		// the window.
		rasterizer->set_render_target(target, false, false);
		VisualServer::ViewportRect vp;
		vp.x = 0;
		vp.y = 0;
		vp.width = SIZE;
		vp.height = SIZE;
		rasterizer->set_viewport(vp);
		// Alpha 1 makes the background equal to CANVAS_BLACK, the colour canvas_expected_rect uses
		// for uncovered pixels.
		rasterizer->clear_viewport(Color(0, 0, 0, 1));
		rasterizer->canvas_begin();
	}

	// Every pixel of the bound target, canvas rows top first.
	std::vector<CanvasPx> read_target() {
		// Reads 16 * 16 * 4 = 1024 bytes. The rows need no turning, as canvas row 0 is GL row 0
		// here; a window read has to be reversed first, as the clipping test does.
		std::string bytes = GLTestContext::read_pixels(0, 0, SIZE, SIZE);
		std::vector<CanvasPx> out;
		for (int i = 0; i < SIZE * SIZE; i++) {
			// Plain char may be signed, in which case a channel of 255 would be read as -1 and
			// match no expected colour.
			const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data()) + i * 4;
			out.push_back(CanvasPx{ p[0], p[1], p[2], p[3] });
		}
		return out;
	}

	// An RGBA texture from one CanvasPx per texel, rows top first.
	RID make_texture(int p_w, int p_h, const std::vector<CanvasPx> &p_texels, uint32_t p_flags) {
		// p_texels must hold at least p_w * p_h entries, which is not checked, and channel values
		// from 0 to 255, as each is narrowed to one byte below.
		DVector<uint8_t> data;
		data.resize(p_w * p_h * 4);
		{
			// The inner block ends the write access before the vector is handed to the image.
			DVector<uint8_t>::Write w = data.write();
			for (int i = 0; i < p_w * p_h; i++) {
				w[i * 4 + 0] = p_texels[i].r;
				w[i * 4 + 1] = p_texels[i].g;
				w[i * 4 + 2] = p_texels[i].b;
				w[i * 4 + 3] = p_texels[i].a;
			}
		}
		Image image;
		image.create(p_w, p_h, 0, Image::FORMAT_RGBA, data);
		RID tex = rasterizer->texture_create();
		// The size, format and flags are fixed before any pixels are uploaded. With flags 0 the
		// texture neither filters nor repeats, so a texel drawn larger gives a block of one exact
		// colour.
		rasterizer->texture_allocate(tex, p_w, p_h, Image::FORMAT_RGBA, p_flags);
		rasterizer->texture_set_data(tex, image, VisualServer::CUBEMAP_LEFT);
		return tex;
	}
};

// The pixels a solid rectangle of whole pixels covers.
std::vector<CanvasPx> canvas_expected_rect(int p_size, const Rect2 &p_rect, const CanvasPx &p_in) {
	// The rectangle is half-open: Rect2(2, 3, 4, 5) fills x 2 to 5 and y 3 to 7, twenty pixels,
	// and the rest stays black. This assumes whole-number edges.
	std::vector<CanvasPx> out(p_size * p_size, CANVAS_BLACK);
	for (int y = 0; y < p_size; y++)
		for (int x = 0; x < p_size; x++)
			if (x >= p_rect.pos.x && x < p_rect.pos.x + p_rect.size.x && y >= p_rect.pos.y && y < p_rect.pos.y + p_rect.size.y)
				out[y * p_size + x] = p_in;
	return out;
}

TEST_F(GLES2CanvasTest, SolidRectanglesCoverExactlyTheirPixels) {
	struct Case {
		Rect2 rect;
		Color color;
		CanvasPx expect;
	};
	// The second rectangle fills the whole top row and the third touches the right and bottom
	// edges (x 15, y 10 to 15), so a shift by one pixel or a vertical flip changes the picture.
	const Case cases[] = {
		{ Rect2(2, 3, 4, 5), Color(1, 0, 0, 1), CANVAS_RED },
		{ Rect2(0, 0, 16, 1), Color(0, 1, 0, 1), CANVAS_GREEN },
		{ Rect2(15, 10, 1, 6), Color(0, 0, 1, 1), CANVAS_BLUE },
	};
	begin_target();
	for (const Case &c : cases) {
		// The whole frame is compared, so what the previous case drew has to go first.
		rasterizer->clear_viewport(Color(0, 0, 0, 1));
		rasterizer->canvas_draw_rect(c.rect, 0, Rect2(), RID(), c.color);
		EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, c.rect, c.expect)) << c.rect.pos.x << "," << c.rect.pos.y;
	}
}

TEST_F(GLES2CanvasTest, TexturedRectanglesShowTheirTexelsWithFlipsAndRegions) {
	// 2x2: red green / blue white.
	begin_target();
	RID tex = make_texture(2, 2, { CANVAS_RED, CANVAS_GREEN, CANVAS_BLUE, CANVAS_WHITE }, 0);
	struct Case {
		const char *name;
		int flags;
		Rect2 source;
		// Drawn at twice its size, a texel fills a 2x2 block, so four colours describe the whole
		// result.
		CanvasPx tl, tr, bl, br; // the four 2x2 blocks of a 4x4 rectangle
	};
	// Transposing swaps the green and blue corners. With the horizontal flip added, the transposed
	// picture (red blue / green white) is mirrored to blue red / white green, which fixes the
	// order of the two steps. The region is given in texels: (1, 1) with size 1 is the white one
	// alone.
	const Case cases[] = {
		{ "plain", 0, Rect2(), CANVAS_RED, CANVAS_GREEN, CANVAS_BLUE, CANVAS_WHITE },
		{ "flip h", Rasterizer::CANVAS_RECT_FLIP_H, Rect2(), CANVAS_GREEN, CANVAS_RED, CANVAS_WHITE, CANVAS_BLUE },
		{ "flip v", Rasterizer::CANVAS_RECT_FLIP_V, Rect2(), CANVAS_BLUE, CANVAS_WHITE, CANVAS_RED, CANVAS_GREEN },
		{ "transpose", Rasterizer::CANVAS_RECT_TRANSPOSE, Rect2(), CANVAS_RED, CANVAS_BLUE, CANVAS_GREEN, CANVAS_WHITE },
		{ "transpose flip h", Rasterizer::CANVAS_RECT_TRANSPOSE | Rasterizer::CANVAS_RECT_FLIP_H, Rect2(), CANVAS_BLUE, CANVAS_RED, CANVAS_WHITE, CANVAS_GREEN },
		{ "region", Rasterizer::CANVAS_RECT_REGION, Rect2(1, 1, 1, 1), CANVAS_WHITE, CANVAS_WHITE, CANVAS_WHITE, CANVAS_WHITE },
	};
	for (const Case &c : cases) {
		rasterizer->clear_viewport(Color(0, 0, 0, 1));
		rasterizer->canvas_draw_rect(Rect2(4, 4, 4, 4), c.flags, c.source, tex, Color(1, 1, 1, 1));
		std::vector<CanvasPx> px = read_target();
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				// Picks the block for a pixel: x 2, y 1 lies in the upper right, so tr is wanted,
				// and it is found at index 5 * 16 + 6 = 86 of the frame.
				const CanvasPx &want = y < 2 ? (x < 2 ? c.tl : c.tr) : (x < 2 ? c.bl : c.br);
				EXPECT_EQ(px[(4 + y) * SIZE + 4 + x], want) << c.name << " at " << x << "," << y;
			}
		}
		// Pixels (3, 3) and (8, 8) touch the corners of the square, which covers 4 to 7 both ways;
		// spilling over diagonally would colour them.
		EXPECT_EQ(px[3 * SIZE + 3], CANVAS_BLACK) << c.name;
		EXPECT_EQ(px[8 * SIZE + 8], CANVAS_BLACK) << c.name;
	}
}

TEST_F(GLES2CanvasTest, TiledRectanglesRepeatTheTextureAtItsOwnSize) {
	begin_target();
	// The repeat flag lets texture coordinates beyond the edge wrap round. The 8x4 rectangle then
	// shows four copies across and two down, each texel one pixel large.
	RID tex = make_texture(2, 2, { CANVAS_RED, CANVAS_GREEN, CANVAS_BLUE, CANVAS_WHITE }, VisualServer::TEXTURE_FLAG_REPEAT);
	rasterizer->canvas_draw_rect(Rect2(0, 0, 8, 4), Rasterizer::CANVAS_RECT_TILE, Rect2(), tex, Color(1, 1, 1, 1));
	std::vector<CanvasPx> px = read_target();
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 8; x++) {
			const CanvasPx &want = (y % 2 == 0) ? (x % 2 == 0 ? CANVAS_RED : CANVAS_GREEN) : (x % 2 == 0 ? CANVAS_BLUE : CANVAS_WHITE);
			EXPECT_EQ(px[y * SIZE + x], want) << x << "," << y;
		}
	}
}

TEST_F(GLES2CanvasTest, StyleBoxKeepsCornersAndStretchesEdgesAndCentre) {
	// 3x3 texture: a distinct colour per patch.
	const CanvasPx c0 = { 10, 0, 0, 255 }, c1 = { 20, 0, 0, 255 }, c2 = { 30, 0, 0, 255 };
	const CanvasPx c3 = { 40, 0, 0, 255 }, c4 = { 50, 0, 0, 255 }, c5 = { 60, 0, 0, 255 };
	const CanvasPx c6 = { 70, 0, 0, 255 }, c7 = { 80, 0, 0, 255 }, c8 = { 90, 0, 0, 255 };
	begin_target();
	// The red values rise in steps of ten in reading order, so a wrong pixel in a failure message
	// tells which patch it came from: 60 is c5, the right edge.
	RID tex = make_texture(3, 3, { c0, c1, c2, c3, c4, c5, c6, c7, c8 }, 0);
	// One texel is kept on each side, so the corners stay 1x1 while the middle row and column
	// stretch from one pixel to four.
	const float margin[4] = { 1, 1, 1, 1 };
	for (bool center : { false, true }) {
		rasterizer->clear_viewport(Color(0, 0, 0, 1));
		rasterizer->canvas_draw_style_box(Rect2(2, 2, 6, 6), tex, margin, center, Color(1, 1, 1, 1));
		std::vector<CanvasPx> px = read_target();
		for (int y = 0; y < 6; y++) {
			for (int x = 0; x < 6; x++) {
				// Maps the six pixels to three patches: 0 to the first, 5 to the last, 1 to 4 to
				// the middle. Pixel (5, 3) gives column 2 and row 1, hence patches[5], which is
				// c5.
				int col = x == 0 ? 0 : (x == 5 ? 2 : 1);
				int row = y == 0 ? 0 : (y == 5 ? 2 : 1);
				const CanvasPx patches[9] = { c0, c1, c2, c3, c4, c5, c6, c7, c8 };
				CanvasPx want = patches[row * 3 + col];
				// With the centre left out, the inner 4x4 pixels must keep the clear colour
				// instead of turning transparent or taking an edge colour.
				if (row == 1 && col == 1 && !center)
					want = CANVAS_BLACK;
				EXPECT_EQ(px[(2 + y) * SIZE + 2 + x], want) << "centre " << center << " at " << x << "," << y;
			}
		}
	}
}

TEST_F(GLES2CanvasTest, StyleBoxWithoutTextureIsReportedAndDrawsNothing) {
	begin_target();
	const float margin[4] = { 1, 1, 1, 1 };
	OutputCapture capture;
	rasterizer->canvas_draw_style_box(Rect2(0, 0, 8, 8), RID(), margin, true, Color(1, 1, 1, 1));
	// The message quotes the condition as it is spelled in the driver, so rewording that check
	// there means changing this text too.
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !texture ' is true." });
	EXPECT_EQ(read_target(), std::vector<CanvasPx>(SIZE * SIZE, CANVAS_BLACK));
}

TEST_F(GLES2CanvasTest, BlendModesCombineWithWhatIsBelow) {
	// Below: grey 128; drawn: 64 at full alpha (multiples of 1/255 stay exact).
	struct Case {
		VisualServer::MaterialBlendMode mode;
		int expect;
	};
	// Worked on 0 to 255: add gives 128 + 64 = 192, subtract 128 - 64 = 64, multiply 128 * 64 /
	// 255 = 32.1, stored as 32. Mix and premultiplied alpha replace the grey outright because the
	// drawn alpha is 1.
	const Case cases[] = {
		{ VisualServer::MATERIAL_BLEND_MODE_MIX, 64 },
		{ VisualServer::MATERIAL_BLEND_MODE_ADD, 192 },
		{ VisualServer::MATERIAL_BLEND_MODE_SUB, 64 },
		{ VisualServer::MATERIAL_BLEND_MODE_MUL, 32 },
		{ VisualServer::MATERIAL_BLEND_MODE_PREMULT_ALPHA, 64 },
	};
	begin_target();
	for (const Case &c : cases) {
		// Each case starts from mix and not from the mode the case before it left behind.
		rasterizer->canvas_set_blend_mode(VisualServer::MATERIAL_BLEND_MODE_MIX);
		rasterizer->clear_viewport(Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1));
		rasterizer->canvas_set_blend_mode(c.mode);
		rasterizer->canvas_draw_rect(Rect2(0, 0, 4, 4), 0, Rect2(), RID(), Color(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1));
		CanvasPx got = read_target()[0];
		EXPECT_EQ(got.r, c.expect) << int(c.mode);
		// The rasterizer's record of the mode has to follow the call as well as the GL state seen
		// in the pixel.
		EXPECT_EQ(rasterizer->canvas_blend_mode, c.mode);
	}
}

TEST_F(GLES2CanvasTest, ClippingKeepsTheSameCanvasPixelsInTargetAndWindow) {
	struct Case {
		Rect2 clip;
	};
	// Neither clip is symmetric about the middle of the target. If rows were flipped by mistake,
	// canvas rows 10 and 11 would come out as 4 and 5, and rows 0 to 3 as 12 to 15.
	const Case cases[] = { { Rect2(0, 0, 16, 4) }, { Rect2(3, 10, 5, 2) } };

	// Render target: the clip selects canvas rows, wherever they lie in GL.
	begin_target();
	for (const Case &c : cases) {
		rasterizer->clear_viewport(Color(0, 0, 0, 1));
		// The clip goes on after the clear and off again before the next one, because glClear is
		// itself limited by the scissor and would leave old pixels outside it.
		rasterizer->canvas_set_clip(true, c.clip);
		rasterizer->canvas_draw_rect(Rect2(0, 0, 16, 16), 0, Rect2(), RID(), Color(1, 0, 0, 1));
		rasterizer->canvas_set_clip(false, Rect2());
		EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, c.clip, CANVAS_RED)) << "target " << c.clip.pos.y;
	}

	// Window of 256 rows: the same canvas rows are GL rows counted from the top.
	rasterizer->set_render_target(RID(), false, false);
	// The window height is what turns canvas rows into GL rows, so it is set before the viewport
	// and the clips that depend on it.
	rasterizer->set_base_framebuffer(0, Vector2(256, 256));
	VisualServer::ViewportRect vp;
	vp.x = 0;
	vp.y = 0;
	vp.width = 256;
	vp.height = 256;
	rasterizer->set_viewport(vp);
	rasterizer->canvas_begin();
	for (const Case &c : cases) {
		rasterizer->clear_viewport(Color(0, 0, 0, 1));
		rasterizer->canvas_set_clip(true, c.clip);
		rasterizer->canvas_draw_rect(Rect2(0, 0, 16, 16), 0, Rect2(), RID(), Color(1, 0, 0, 1));
		rasterizer->canvas_set_clip(false, Rect2());
		// Canvas rows 0 to 15 are GL rows 255 down to 240 here, so the read starts at 256 - 16 =
		// 240.
		std::string bytes = GLTestContext::read_pixels(0, 256 - SIZE, SIZE, SIZE);
		std::vector<CanvasPx> px;
		for (int y = SIZE - 1; y >= 0; y--) // GL rows bottom first: turn to canvas order
			for (int x = 0; x < SIZE; x++) {
				// For y 15 this is the last row read, GL row 255, which becomes canvas row 0 in
				// px.
				const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data()) + (y * SIZE + x) * 4;
				px.push_back(CanvasPx{ p[0], p[1], p[2], p[3] });
			}
		EXPECT_EQ(px, canvas_expected_rect(SIZE, c.clip, CANVAS_RED)) << "window " << c.clip.pos.y;
	}
}

TEST_F(GLES2CanvasTest, ClipRectangleIsTruncatedAndFlippedAgainstTheWindow) {
	rasterizer->set_base_framebuffer(0, Vector2(800, 600));
	rasterizer->set_render_target(RID(), false, false);
	rasterizer->canvas_set_clip(true, Rect2(10.7, 20, 100.9, 50));
	GLint box[4] = {};
	glGetIntegerv(GL_SCISSOR_BOX, box);
	// Fractions are cut off, not rounded: 10.7 becomes 10 and 100.9 becomes 100. The lower edge is
	// counted from the bottom of the window: 600 - (20 + 50) = 530.
	EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{ 10, 530, 100, 50 }));
	EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
	rasterizer->canvas_set_clip(false, Rect2());
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GLES2CanvasTest, PolygonsDrawTheirTrianglesWithOneOrManyColours) {
	begin_target();
	// Two triangles making the square (4,4)-(12,12).
	const Vector2 verts[4] = { Vector2(4, 4), Vector2(12, 4), Vector2(12, 12), Vector2(4, 12) };
	const int indices[6] = { 0, 1, 2, 2, 3, 0 };
	const Color one[1] = { Color(0, 1, 0, 1) };
	// The 6 counts indices, not vertices. The last argument says that the colour array holds a
	// single entry for the whole polygon; when it is false, the array needs one colour per vertex.
	rasterizer->canvas_draw_polygon(6, indices, verts, nullptr, one, RID(), true);
	EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, Rect2(4, 4, 8, 8), CANVAS_GREEN));

	// Per-vertex colours ignore the opacity; a single colour carries it.
	rasterizer->clear_viewport(Color(0, 0, 0, 1));
	rasterizer->canvas_set_opacity(0);
	const Color blue[4] = { Color(0, 0, 1, 1), Color(0, 0, 1, 1), Color(0, 0, 1, 1), Color(0, 0, 1, 1) };
	rasterizer->canvas_draw_polygon(6, indices, verts, nullptr, blue, RID(), false);
	EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, Rect2(4, 4, 8, 8), CANVAS_BLUE));
	// Drawn over the blue square without a clear: at opacity 0 the single green colour must leave
	// no trace, so the expected frame is still the blue one.
	rasterizer->canvas_draw_polygon(6, indices, verts, nullptr, one, RID(), true);
	EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, Rect2(4, 4, 8, 8), CANVAS_BLUE));
}

TEST_F(GLES2CanvasTest, PrimitivesRefuseArraysThatDoNotMatchTheirPoints) {
	begin_target();
	Vector<Vector2> points;
	points.push_back(Vector2(0, 0));
	points.push_back(Vector2(8, 0));
	points.push_back(Vector2(8, 8));
	points.push_back(Vector2(0, 8));
	// Two coordinates for four points: neither empty, which is allowed, nor a match.
	Vector<Vector2> two_uvs;
	two_uvs.push_back(Vector2());
	two_uvs.push_back(Vector2());
	Vector<Color> none;
	Vector<Vector2> no_uvs;
	Vector<Vector2> five = points;
	five.push_back(Vector2(4, 4));

	OutputCapture capture;
	// The three calls break one rule each, in the order of the messages expected below: no points,
	// five points, then a wrong number of texture coordinates. The empty colour list is not
	// reported in any of them.
	rasterizer->canvas_draw_primitive(Vector<Vector2>(), none, no_uvs, RID(), 1);
	rasterizer->canvas_draw_primitive(five, none, no_uvs, RID(), 1);
	rasterizer->canvas_draw_primitive(points, none, two_uvs, RID(), 1);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' p_points.size()<1 ' is true.", "Condition ' p_points.size() > 4 ' is true.", "Condition ' !p_uvs.empty() && p_uvs.size() != p_points.size() ' is true." }));
	EXPECT_EQ(read_target(), std::vector<CanvasPx>(SIZE * SIZE, CANVAS_BLACK));

	// One colour stands for all four points.
	Vector<Color> one;
	one.push_back(Color(1, 0, 0, 1));
	rasterizer->canvas_draw_primitive(points, one, no_uvs, RID(), 1);
	EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, Rect2(0, 0, 8, 8), CANVAS_RED));
}

TEST_F(GLES2CanvasTest, PrimitiveHelperDrawsQuadsAsTwoTrianglesAndRefusesOtherCounts) {
	begin_target();
	// The fifth vertex exists for the refused call with five points; the quad drawn at the end
	// uses the first four.
	const Vector3 quad[5] = { Vector3(0, 0, 0), Vector3(6, 0, 0), Vector3(6, 6, 0), Vector3(0, 6, 0), Vector3(9, 9, 0) };
	// The draw passes no colour array, so the quad takes its colour from this constant attribute.
	rasterizer->_set_color_attrib(Color(0, 1, 0, 1));
	OutputCapture capture;
	rasterizer->_draw_primitive(5, quad, nullptr, nullptr, nullptr);
	// Two points is an allowed count, so this call gets past the first check and is stopped by the
	// missing vertex array.
	rasterizer->_draw_primitive(2, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' p_points <1 || p_points>4 ' is true.", "Condition ' !p_vertices ' is true." }));
	rasterizer->_draw_primitive(4, quad, nullptr, nullptr, nullptr);
	EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, Rect2(0, 0, 6, 6), CANVAS_GREEN));
}

TEST_F(GLES2CanvasTest, HorizontalLineCoversOneRow) {
	begin_target();
	// Row 5 has its centre at 5.5; at y 5 the line would lie on the border between rows 4 and 5.
	// Running from 1 to 11 it covers x 1 to 10, the end being left out.
	rasterizer->canvas_draw_line(Point2(1, 5.5), Point2(11, 5.5), Color(1, 1, 1, 1), 1);
	std::vector<CanvasPx> px = read_target();
	EXPECT_EQ(px, canvas_expected_rect(SIZE, Rect2(1, 5, 10, 1), CANVAS_WHITE));
}

TEST_F(GLES2CanvasTest, ItemCommandsDrawInOrderThroughTransformsAndCircles) {
	begin_target();
	Rasterizer::CanvasItem item;
	Rasterizer::CanvasItem::CommandRect *r1 = memnew(Rasterizer::CanvasItem::CommandRect);
	r1->rect = Rect2(0, 0, 4, 4);
	r1->modulate = Color(1, 0, 0, 1);
	Rasterizer::CanvasItem::CommandTransform *t = memnew(Rasterizer::CanvasItem::CommandTransform);
	// Moves what follows it in the list by 8 to the right. r2 has the same rectangle as r1, so it
	// lands at x 8 to 11 only if the transform is applied between the two.
	t->xform = Matrix32(0, Vector2(8, 0));
	Rasterizer::CanvasItem::CommandRect *r2 = memnew(Rasterizer::CanvasItem::CommandRect);
	r2->rect = Rect2(0, 0, 4, 4);
	r2->modulate = Color(0, 1, 0, 1);
	item.commands.push_back(r1);
	item.commands.push_back(t);
	item.commands.push_back(r2);
	bool reclip = false;
	// The template argument chooses the pass: false for plain drawing, true for the light pass,
	// which also tracks normal_flip. The null pointer means the item has no clip owner.
	rasterizer->_canvas_item_render_commands<false>(&item, nullptr, reclip);
	std::vector<CanvasPx> want = canvas_expected_rect(SIZE, Rect2(0, 0, 4, 4), CANVAS_RED);
	std::vector<CanvasPx> green = canvas_expected_rect(SIZE, Rect2(8, 0, 4, 4), CANVAS_GREEN);
	// Lays the green square over the red expectation. The two do not overlap, so the order of
	// merging is of no account.
	for (int i = 0; i < SIZE * SIZE; i++)
		if (green[i] == CANVAS_GREEN)
			want[i] = CANVAS_GREEN;
	EXPECT_EQ(read_target(), want);
	EXPECT_EQ(rasterizer->normal_flip, Vector2(1, 1));

	// A circle of radius 6 at (8, 8): its centre and the points 5 pixels
	// away along the axes are in, the corners of the target are out.
	rasterizer->canvas_set_transform(Matrix32());
	rasterizer->clear_viewport(Color(0, 0, 0, 1));
	Rasterizer::CanvasItem circle_item;
	Rasterizer::CanvasItem::CommandCircle *circle = memnew(Rasterizer::CanvasItem::CommandCircle);
	circle->pos = Vector2(8, 8);
	circle->radius = 6;
	circle->color = Color(0, 0, 1, 1);
	circle_item.commands.push_back(circle);
	rasterizer->_canvas_item_render_commands<false>(&circle_item, nullptr, reclip);
	std::vector<CanvasPx> px = read_target();
	struct Probe {
		int x, y;
		CanvasPx expect;
	};
	// Pixel (3, 3) is what tells a circle from a square: its centre is 4.5 away on both axes, 6.4
	// in a straight line, just beyond the radius of 6. Pixel (12, 8) is about 4.5 away and inside.
	const Probe probes[] = {
		{ 8, 8, CANVAS_BLUE },
		{ 3, 8, CANVAS_BLUE },
		{ 12, 8, CANVAS_BLUE },
		{ 8, 3, CANVAS_BLUE },
		{ 8, 12, CANVAS_BLUE },
		{ 0, 0, CANVAS_BLACK },
		{ 15, 15, CANVAS_BLACK },
		{ 3, 3, CANVAS_BLACK },
		{ 8, 15, CANVAS_BLACK },
	};
	for (const Probe &p : probes)
		EXPECT_EQ(px[p.y * SIZE + p.x], p.expect) << p.x << "," << p.y;
}

TEST_F(GLES2CanvasTest, LightPassSendsNormalFlipOnlyWhenItChanges) {
	begin_target();
	Rasterizer::CanvasItem item;
	Rasterizer::CanvasItem::CommandRect *flipped = memnew(Rasterizer::CanvasItem::CommandRect);
	flipped->rect = Rect2(0, 0, 1, 1);
	flipped->flags = Rasterizer::CANVAS_RECT_FLIP_H;
	item.commands.push_back(flipped);
	bool reclip = false;
	rasterizer->_canvas_item_render_commands<true>(&item, nullptr, reclip);
	// A horizontal flip negates x. The rasterizer keeps the last value in normal_flip, and that
	// stored value is what this test follows from call to call.
	EXPECT_EQ(rasterizer->normal_flip, Vector2(-1, 1));
	rasterizer->_canvas_item_render_commands<false>(&item, nullptr, reclip);
	// The plain pass leaves the stored value alone and does not put it back to (1, 1).
	EXPECT_EQ(rasterizer->normal_flip, Vector2(-1, 1));
	// The item holds this very command by pointer, so changing its flags changes the next pass.
	// Both parts of the vector must then change: x back to 1 and y to -1.
	flipped->flags = Rasterizer::CANVAS_RECT_FLIP_V;
	rasterizer->_canvas_item_render_commands<true>(&item, nullptr, reclip);
	EXPECT_EQ(rasterizer->normal_flip, Vector2(1, -1));
}

TEST_F(GLES2CanvasTest, ClipIgnoreSwitchesTheScissorOnlyForAClippedItem) {
	begin_target();
	Rasterizer::CanvasItem clip_owner;
	clip_owner.final_clip_rect = Rect2(0, 0, 4, 4);
	Rasterizer::CanvasItem item;
	Rasterizer::CanvasItem::CommandClipIgnore *ignore = memnew(Rasterizer::CanvasItem::CommandClipIgnore);
	// Asks for the commands after it to be drawn unclipped, so it has to come before the rectangle
	// in the list.
	ignore->ignore = true;
	Rasterizer::CanvasItem::CommandRect *rect = memnew(Rasterizer::CanvasItem::CommandRect);
	rect->rect = Rect2(0, 0, 8, 8);
	rect->modulate = Color(1, 0, 0, 1);
	item.commands.push_back(ignore);
	item.commands.push_back(rect);

	// No clip owner: the scissor stays as it was (on, 4x4).
	rasterizer->canvas_set_clip(true, clip_owner.final_clip_rect);
	bool reclip = false;
	rasterizer->_canvas_item_render_commands<false>(&item, nullptr, reclip);
	EXPECT_FALSE(reclip);
	// The rectangle is 8x8, but the scissor set outside the call still cuts it to 4x4: without a
	// clip owner the ignore command has no effect.
	EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, Rect2(0, 0, 4, 4), CANVAS_RED));

	// With one: the rectangle is drawn whole and reclip is set.
	rasterizer->clear_viewport(Color(0, 0, 0, 1));
	rasterizer->canvas_set_clip(true, clip_owner.final_clip_rect);
	rasterizer->_canvas_item_render_commands<false>(&item, &clip_owner, reclip);
	// reclip tells the caller that the scissor was switched off inside the item, so the state it
	// set up no longer holds.
	EXPECT_TRUE(reclip);
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
	EXPECT_EQ(read_target(), canvas_expected_rect(SIZE, Rect2(0, 0, 8, 8), CANVAS_RED));
}

// A canvas item holding one plain rectangle.
struct CanvasTestItem {
	// Tests chain these through item.next, a plain pointer, so each wrapper has to outlive the
	// render call that walks the list.
	Rasterizer::CanvasItem item;
	explicit CanvasTestItem(const Rect2 &p_rect, const Color &p_color) {
		Rasterizer::CanvasItem::CommandRect *r = memnew(Rasterizer::CanvasItem::CommandRect);
		r->rect = p_rect;
		r->modulate = p_color;
		item.commands.push_back(r);
	}
};

TEST_F(GLES2CanvasTest, ItemsDrawInListOrderOverEachOther) {
	begin_target();
	CanvasTestItem red(Rect2(0, 0, 8, 8), Color(1, 0, 0, 1));
	CanvasTestItem green(Rect2(0, 0, 8, 8), Color(0, 1, 0, 1));
	// Shifts green to pixels 4 to 11, so the two squares share only pixels 4 to 7 both ways.
	green.item.final_transform = Matrix32(0, Vector2(4, 4));
	struct Case {
		Rasterizer::CanvasItem *first, *second;
		CanvasPx overlap;
	};
	const Case cases[] = { { &red.item, &green.item, CANVAS_GREEN }, { &green.item, &red.item, CANVAS_RED } };
	for (const Case &c : cases) {
		rasterizer->clear_viewport(Color(0, 0, 0, 1));
		c.first->next = c.second;
		// Needed in the second case: red still points at green from the first one, and with green
		// now pointing at red the list would run in a circle.
		c.second->next = nullptr;
		rasterizer->canvas_render_items(c.first, 0, Color(1, 1, 1, 1), nullptr);
		std::vector<CanvasPx> px = read_target();
		// The probes take one pixel from each area: (0, 0) is red alone, (11, 11) the last pixel
		// of green alone, (5, 5) the overlap and (12, 12) just outside.
		EXPECT_EQ(px[0], CANVAS_RED);
		EXPECT_EQ(px[11 * SIZE + 11], CANVAS_GREEN);
		EXPECT_EQ(px[5 * SIZE + 5], c.overlap);
		EXPECT_EQ(px[12 * SIZE + 12], CANVAS_BLACK);
	}
}

TEST_F(GLES2CanvasTest, CanvasModulateAppliesToShadedItemsOnly) {
	Rasterizer::CanvasItemMaterial unshaded_material;
	unshaded_material.shading_mode = VisualServer::CANVAS_ITEM_SHADING_UNSHADED;
	struct Case {
		const char *name;
		Color modulate;
		VisualServer::MaterialBlendMode blend;
		bool unshaded;
		CanvasPx expect;
	};
	const CanvasPx magenta = { 255, 0, 255, 255 };
	// The rectangle is white over black, so a modulate that is applied shows its own colour. At
	// modulate alpha 0 a shaded item vanishes and leaves the black background, while an unshaded
	// one stays white.
	const Case cases[] = {
		{ "mix", Color(1, 0, 1, 1), VisualServer::MATERIAL_BLEND_MODE_MIX, false, magenta },
		{ "add ignores modulate", Color(1, 0, 1, 1), VisualServer::MATERIAL_BLEND_MODE_ADD, false, CANVAS_WHITE },
		{ "unshaded ignores modulate", Color(1, 0, 1, 1), VisualServer::MATERIAL_BLEND_MODE_MIX, true, CANVAS_WHITE },
		{ "modulate alpha 0 hides shaded", Color(1, 1, 1, 0), VisualServer::MATERIAL_BLEND_MODE_MIX, false, CANVAS_BLACK },
		{ "modulate alpha 0 keeps unshaded", Color(1, 1, 1, 0), VisualServer::MATERIAL_BLEND_MODE_MIX, true, CANVAS_WHITE },
	};
	begin_target();
	for (const Case &c : cases) {
		rasterizer->clear_viewport(Color(0, 0, 0, 1));
		CanvasTestItem white(Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		white.item.blend_mode = c.blend;
		// An item without a material counts as shaded.
		white.item.material = c.unshaded ? &unshaded_material : nullptr;
		rasterizer->canvas_render_items(&white.item, 0, c.modulate, nullptr);
		// Index SIZE + 1 is pixel (1, 1), inside the 4x4 rectangle.
		EXPECT_EQ(read_target()[SIZE + 1], c.expect) << c.name;
		white.item.material = nullptr;
	}
}

TEST_F(GLES2CanvasTest, ClipOwnersScissorTheirItemsAndTheCallEndsUnclipped) {
	begin_target();
	CanvasTestItem clipped(Rect2(0, 0, 16, 16), Color(1, 0, 0, 1));
	// The item is its own clip owner, so its 16x16 rectangle shrinks to its own clip rectangle,
	// the 4x4 block in the bottom left corner.
	clipped.item.final_clip_owner = &clipped.item;
	clipped.item.final_clip_rect = Rect2(0, 12, 4, 4);
	// Has no clip owner and follows the clipped item. It lies outside that item's clip, so it
	// appears only if the scissor is lifted between the two.
	CanvasTestItem free_item(Rect2(8, 0, 4, 4), Color(0, 1, 0, 1));
	clipped.item.next = &free_item.item;
	rasterizer->canvas_render_items(&clipped.item, 0, Color(1, 1, 1, 1), nullptr);
	std::vector<CanvasPx> want = canvas_expected_rect(SIZE, Rect2(0, 12, 4, 4), CANVAS_RED);
	std::vector<CanvasPx> green = canvas_expected_rect(SIZE, Rect2(8, 0, 4, 4), CANVAS_GREEN);
	for (int i = 0; i < SIZE * SIZE; i++)
		if (green[i] == CANVAS_GREEN)
			want[i] = CANVAS_GREEN;
	EXPECT_EQ(read_target(), want);
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

int canvas_viewport_draws = 0;
// The callback is a plain function with no state of its own, so the count lives in a global, which
// a test sets to zero before use.
void canvas_count_viewport_draw(VisualServer *, void *, const Rect2 &) {
	canvas_viewport_draws++;
}

TEST_F(GLES2CanvasTest, EmbeddedViewportIsDrawnOncePerRequest) {
	begin_target();
	CanvasTestItem holder(Rect2(0, 0, 2, 2), Color(1, 0, 0, 1));
	// Rendering consumes this request: the first call runs the callback and sets vp_render back to
	// null, so the second call finds nothing to do. It takes a new request to draw the viewport
	// again.
	holder.item.vp_render = memnew(Rasterizer::CanvasItem::ViewportRender);
	rasterizer->draw_viewport_func = canvas_count_viewport_draw;
	canvas_viewport_draws = 0;
	rasterizer->canvas_render_items(&holder.item, 0, Color(1, 1, 1, 1), nullptr);
	rasterizer->canvas_render_items(&holder.item, 0, Color(1, 1, 1, 1), nullptr);
	EXPECT_EQ(canvas_viewport_draws, 1);
	EXPECT_EQ(holder.item.vp_render, nullptr);
	// The request does not replace the item's own commands; its red rectangle is drawn as well.
	EXPECT_EQ(read_target()[0], CANVAS_RED);
	rasterizer->draw_viewport_func = nullptr;
}

TEST_F(GLES2CanvasTest, BackBufferCopyTakesTheViewportFromTheBoundFramebuffer) {
	// A render target holds the viewport at its origin, whatever the window
	// size; the window's framebuffer has no colour attachment to read from.
	ASSERT_TRUE(rasterizer->framebuffer.active);
	struct Case {
		const char *name;
		bool window;
		int red_row; // GL row of canvas row 1 in the bound framebuffer
	};
	// Canvas row 1 is GL row 1 in a target, but in a window of 16 rows it is counted from the top:
	// 16 - 1 - 1 = 14.
	const Case cases[] = { { "render target", false, 1 }, { "window", true, SIZE - 2 } };
	for (const Case &c : cases) {
		if (c.window) {
			rasterizer->set_render_target(RID(), false, false);
			rasterizer->set_base_framebuffer(0, Vector2(SIZE, SIZE));
			VisualServer::ViewportRect vp;
			vp.width = SIZE;
			vp.height = SIZE;
			rasterizer->set_viewport(vp);
			rasterizer->clear_viewport(Color(0, 0, 0, 1));
			rasterizer->canvas_begin();
		} else {
			// The window is made 32x48, unlike the 16x16 target. A copy that took its origin from
			// the window height would start at row 48 - 16 = 32, outside the target.
			rasterizer->set_base_framebuffer(0, Vector2(SIZE * 2, SIZE * 3));
			begin_target();
		}
		// GL errors queue up until they are read. Emptying the queue leaves the check below with
		// errors from the rendering alone.
		while (glGetError() != GL_NO_ERROR) {
		}
		CanvasTestItem red(Rect2(0, 0, 4, 4), Color(1, 0, 0, 1));
		CanvasTestItem reader(Rect2(8, 8, 4, 4), Color(0, 1, 0, 1));
		Rasterizer::CanvasItem::CopyBackBuffer copy;
		copy.full = true;
		// The copy request sits on the second item, so the red square drawn by the first is
		// already in the framebuffer when it is copied.
		reader.item.copy_back_buffer = &copy;
		red.item.next = &reader.item;
		rasterizer->canvas_render_items(&red.item, 0, Color(1, 1, 1, 1), nullptr);
		// copy is a local of this pass and is destroyed before reader, so the item must not keep
		// pointing at it.
		reader.item.copy_back_buffer = nullptr;
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;

		const int fw = rasterizer->framebuffer.width;
		const int fh = rasterizer->framebuffer.height;
		// glGetTexImage returns the whole level and cannot read a part, so there must be room for
		// the full back buffer, whatever its size. The cast makes the product size_t from the
		// start.
		std::vector<unsigned char> texels(size_t(fw) * fh * 4);
		glBindTexture(GL_TEXTURE_2D, rasterizer->framebuffer.sample_color);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
		glBindTexture(GL_TEXTURE_2D, 0);
		// Makes sure red_row exists in the texture before it is used as an index.
		ASSERT_GT(fh, SIZE) << c.name;
		const unsigned char *px = &texels[(size_t(c.red_row) * fw + 1) * 4];
		EXPECT_EQ((CanvasPx{ px[0], px[1], px[2], px[3] }), CANVAS_RED) << c.name;
	}
}

// ---- the frame around the canvas ----

TEST_F(GLES2CanvasTest, ViewportIsFlippedInTheWindowAndAtTheOriginInATarget) {
	rasterizer->set_base_framebuffer(0, Vector2(640, 480));
	VisualServer::ViewportRect vp;
	vp.x = 10;
	vp.y = 20;
	vp.width = 100;
	vp.height = 50;
	rasterizer->set_render_target(RID(), false, false);
	rasterizer->set_viewport(vp);
	GLint box[4] = {};
	glGetIntegerv(GL_VIEWPORT, box);
	// The window counts from the bottom: 480 - (20 + 50) = 410. In the target, further down, the
	// same rectangle loses its offset and starts at (0, 0).
	EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{ 10, 410, 100, 50 }));

	target = rasterizer->render_target_create();
	rasterizer->render_target_set_size(target, 100, 50);
	rasterizer->set_render_target(target, true, false);
	rasterizer->set_viewport(vp);
	glGetIntegerv(GL_VIEWPORT, box);
	EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{ 0, 0, 100, 50 }));
	// True although the call asked for no flip: unflipped output in a target already means that
	// the canvas top is GL row 0.
	EXPECT_TRUE(rasterizer->current_rt_vflip);

	// Back to the window: the transparency flag stays, the flip does not.
	rasterizer->set_render_target(RID(), false, false);
	EXPECT_TRUE(rasterizer->current_rt_transparent);
	EXPECT_FALSE(rasterizer->current_rt_vflip);

	rasterizer->set_base_framebuffer(0, Vector2(0, 600));
	// A size with a zero width is ignored, so the last usable size stays in force for later
	// conversions.
	EXPECT_EQ(rasterizer->window_size, Size2(640, 480));
}

TEST_F(GLES2CanvasTest, CaptureStartsAtTheViewportTopInTheWindowAndAtRowZeroInATarget) {
	// A red top row in canvas terms, drawn into a target and into the window.
	begin_target();
	rasterizer->canvas_draw_rect(Rect2(0, 0, SIZE, 1), 0, Rect2(), RID(), Color(1, 0, 0, 1));
	Image from_target;
	rasterizer->capture_viewport(&from_target);

	rasterizer->set_render_target(RID(), false, false);
	// The window is much taller than the viewport, so the 16 canvas rows are GL rows 240 to 255. A
	// capture starting at row 0 would miss the red row altogether.
	rasterizer->set_base_framebuffer(0, Vector2(256, 256));
	VisualServer::ViewportRect vp;
	vp.x = 0;
	vp.y = 0;
	vp.width = SIZE;
	vp.height = SIZE;
	rasterizer->set_viewport(vp);
	rasterizer->clear_viewport(Color(0, 0, 0, 1));
	rasterizer->canvas_begin();
	rasterizer->canvas_draw_rect(Rect2(0, 0, SIZE, 1), 0, Rect2(), RID(), Color(1, 0, 0, 1));
	Image from_window;
	rasterizer->capture_viewport(&from_window);

	// Both captures must have the same layout, with the canvas top in the first row, although the
	// rows lie in opposite order in GL.
	for (Image *image : { &from_target, &from_window }) {
		ASSERT_EQ(image->get_width(), SIZE);
		ASSERT_EQ(image->get_height(), SIZE);
		ASSERT_EQ(image->get_format(), Image::FORMAT_RGBA);
		DVector<uint8_t> data = image->get_data();
		DVector<uint8_t>::Read r = data.read();
		EXPECT_EQ(r[0], 255);
		EXPECT_EQ(r[1], 0);
		// Byte 15 * 16 * 4 = 960 begins the last row. No red but alpha 255 means the black
		// background, not missing data.
		EXPECT_EQ(r[(SIZE - 1) * SIZE * 4], 0);
		EXPECT_EQ(r[(SIZE - 1) * SIZE * 4 + 3], 255);
	}
}

} // namespace
