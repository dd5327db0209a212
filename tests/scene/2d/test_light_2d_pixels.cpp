/*************************************************************************/
/*  test_light_2d_pixels.cpp                                             */
/*************************************************************************/
// Lights, occluders, canvas tints and back-buffer copies drawn for real: a
// scene tree over the concrete visual server and the GLES2 driver, read back
// pixel by pixel. Every colour is a whole number of 1/255 steps, textures
// are sampled nearest and the pixels checked lie well inside their areas,
// so the expected values are exact.

#include "canvas_item_test_util.h"
#include "scene/scene_pixels_test_util.h"

#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/light_2d.h"
#include "scene/2d/light_occluder_2d.h"
#include "scene/2d/sprite.h"
#include "scene/main/canvas_layer.h"
#include "scene/resources/shader.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

// A single-colour texture, sampled nearest.
Ref<ImageTexture> light_px_texture(int p_w, int p_h, const Color &p_color) {
	Image img(p_w, p_h, false, Image::FORMAT_RGBA);
	for (int y = 0; y < p_h; y++)
		for (int x = 0; x < p_w; x++)
			img.put_pixel(x, y, p_color);
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, 0);
	return tex;
}

const Color LP_GREY(64 / 255.0, 64 / 255.0, 64 / 255.0, 1);
const char *const LP_UNLIT = "64,64,64";

class LightPixels : public varlo_test::ScenePixelTest {
protected:
	template <class T>
	T *add(Node *p_parent = nullptr) {
		T *n = memnew(T);
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(n);
		return n;
	}

	// A screen-filling sprite of one colour.
	Sprite *add_backdrop(const Color &p_color, Node *p_parent = nullptr) {
		Sprite *s = add<Sprite>(p_parent);
		s->set_centered(false);
		s->set_texture(light_px_texture(SIZE, SIZE, p_color));
		return s;
	}
};

TEST_F(LightPixels, LightModesMasksAndPlacementOverAGreySprite) {
	// Light colour (1, 0.5, 0) over grey 64: ADD gives 64 + (64, 32, 0),
	// SUB 64 - (64, 32, 0), MIX (64, 32, 0) itself.
	const struct {
		const char *name;
		std::function<void(Light2D *)> setup;
		const char *centre, *near_corner, *far; // (16, 16), (10, 10), (4, 4)
	} cases[] = {
		{ "add", [](Light2D *) {}, "128,96,64", "128,96,64", LP_UNLIT },
		{ "sub", [](Light2D *l) { l->set_mode(Light2D::MODE_SUB); }, "0,32,64", "0,32,64", LP_UNLIT },
		{ "mix", [](Light2D *l) { l->set_mode(Light2D::MODE_MIX); }, "64,32,0", "64,32,0", LP_UNLIT },
		{ "energy doubles", [](Light2D *l) { l->set_color(Color(0.5, 0.25, 0, 1)); l->set_energy(2); }, "128,96,64", "128,96,64", LP_UNLIT },
		{ "disabled", [](Light2D *l) { l->set_enabled(false); }, LP_UNLIT, LP_UNLIT, LP_UNLIT },
		{ "hidden still lights", [](Light2D *l) { l->hide(); }, "128,96,64", "128,96,64", LP_UNLIT },
		{ "mask shares no bit", [](Light2D *l) { l->set_item_mask(2); }, LP_UNLIT, LP_UNLIT, LP_UNLIT },
		{ "z range excludes the item", [](Light2D *l) { l->set_z_range_min(1); }, LP_UNLIT, LP_UNLIT, LP_UNLIT },
		{ "half scale", [](Light2D *l) { l->set_texture_scale(0.5); }, "128,96,64", LP_UNLIT, LP_UNLIT },
		{ "offset", [](Light2D *l) { l->set_texture_offset(Vector2(-6, -6)); }, "128,96,64", "128,96,64", "128,96,64" },
		// A light of no area lights nothing and reports nothing.
		{ "zero-size texture", [](Light2D *l) { l->set_texture(memnew(ImageTexture)); }, LP_UNLIT, LP_UNLIT, LP_UNLIT },
		{ "scale 0", [](Light2D *l) { l->set_texture_scale(0); }, LP_UNLIT, LP_UNLIT, LP_UNLIT },
		{ "NaN scale", [](Light2D *l) { l->set_texture_scale(NAN); }, LP_UNLIT, LP_UNLIT, LP_UNLIT },
		{ "moved by its parent", [](Light2D *l) { Object::cast_to<Node2D>(l->get_parent())->set_pos(Vector2(6, 6)); }, "128,96,64", LP_UNLIT, LP_UNLIT },
	};
	for (const auto &c : cases) {
		Sprite *back = add_backdrop(LP_GREY);
		Node2D *holder = add<Node2D>();
		Light2D *l = add<Light2D>(holder);
		l->set_pos(Vector2(16, 16));
		l->set_texture(light_px_texture(16, 16, Color(1, 1, 1, 1)));
		l->set_color(Color(1, 0.5, 0, 1));
		c.setup(l);
		varlo_test::OutputCapture out;
		frame();
		EXPECT_EQ(out.errors(), std::vector<std::string>()) << c.name;
		EXPECT_EQ(pixel(16, 16), c.centre) << c.name;
		EXPECT_EQ(pixel(10, 10), c.near_corner) << c.name;
		EXPECT_EQ(pixel(4, 4), c.far) << c.name;
		memdelete(holder);
		memdelete(back);
	}
}

TEST_F(LightPixels, LeavingTheTreeDetachesReenteringRestores) {
	Sprite *back = add_backdrop(LP_GREY);
	Light2D *l = add<Light2D>();
	l->set_pos(Vector2(16, 16));
	l->set_texture(light_px_texture(16, 16, Color(1, 1, 1, 1)));
	l->set_color(Color(1, 0.5, 0, 1));
	frame();
	EXPECT_EQ(pixel(16, 16), "128,96,64");
	tree->get_root()->remove_child(l);
	l->set_mode(Light2D::MODE_MIX);
	frame();
	EXPECT_EQ(pixel(16, 16), LP_UNLIT);
	tree->get_root()->add_child(l);
	frame();
	EXPECT_EQ(pixel(16, 16), "64,32,0");
	(void)back;
}

TEST_F(LightPixels, OccludersCastShadowsForTheLightsTheyShare) {
	// A white light over the whole screen doubles the grey where it reaches.
	const char *lit = "128,128,128";
	Ref<OccluderPolygon2D> wall = memnew(OccluderPolygon2D);
	DVector<Vector2> pts;
	for (const Vector2 &p : { Vector2(-1, -5), Vector2(1, -5), Vector2(1, 5), Vector2(-1, 5) })
		pts.push_back(p);
	wall->set_polygon(pts);

	const struct {
		const char *name;
		std::function<void(Light2D *, LightOccluder2D *, LightOccluder2D *)> setup;
		const char *behind_right, *behind_left, *above; // (29, 16), (3, 16), (16, 3)
	} cases[] = {
		{ "both walls shade", [](Light2D *, LightOccluder2D *, LightOccluder2D *) {}, LP_UNLIT, LP_UNLIT, lit },
		{ "no shadows without the switch", [](Light2D *l, LightOccluder2D *, LightOccluder2D *) { l->set_shadow_enabled(false); }, lit, lit, lit },
		// The server matches an occluder's mask against the light's item
		// shadow mask (all bits until set).
		{ "occluder mask shares no bit", [](Light2D *l, LightOccluder2D *a, LightOccluder2D *) { l->set_item_shadow_mask(1); a->set_occluder_light_mask(2); }, lit, LP_UNLIT, lit },
		{ "hidden occluder still casts", [](Light2D *, LightOccluder2D *a, LightOccluder2D *) { a->hide(); }, LP_UNLIT, LP_UNLIT, lit },
		{ "polygon taken away", [](Light2D *, LightOccluder2D *a, LightOccluder2D *) { a->set_occluder_polygon(Ref<OccluderPolygon2D>()); }, lit, LP_UNLIT, lit },
		{ "item takes no shadow of this light", [](Light2D *l, LightOccluder2D *a, LightOccluder2D *b) { l->set_item_shadow_mask(2); a->set_occluder_light_mask(2); b->set_occluder_light_mask(2); }, lit, lit, lit },
	};
	for (const auto &c : cases) {
		wall->set_polygon(pts);
		Sprite *back = add_backdrop(LP_GREY);
		Light2D *l = add<Light2D>();
		l->set_pos(Vector2(16, 16));
		l->set_texture(light_px_texture(32, 32, Color(1, 1, 1, 1)));
		l->set_shadow_enabled(true);
		LightOccluder2D *a = add<LightOccluder2D>();
		a->set_pos(Vector2(24, 16));
		a->set_occluder_polygon(wall);
		LightOccluder2D *b = add<LightOccluder2D>();
		b->set_pos(Vector2(8, 16));
		b->set_occluder_polygon(wall);
		c.setup(l, a, b);
		varlo_test::OutputCapture out;
		frame();
		EXPECT_EQ(out.errors(), std::vector<std::string>()) << c.name;
		EXPECT_EQ(pixel(29, 16), c.behind_right) << c.name;
		EXPECT_EQ(pixel(3, 16), c.behind_left) << c.name;
		EXPECT_EQ(pixel(16, 3), c.above) << c.name;

		if (c.behind_right == LP_UNLIT && c.behind_left == LP_UNLIT) {
			// The shared polygon emptied: both shadows go without a call on the nodes.
			wall->set_polygon(DVector<Vector2>());
			frame();
			EXPECT_EQ(pixel(29, 16), lit) << c.name;
			EXPECT_EQ(pixel(3, 16), lit) << c.name;
			// Two points are one segment, and a segment casts.
			DVector<Vector2> segment;
			segment.push_back(Vector2(0, -5));
			segment.push_back(Vector2(0, 5));
			wall->set_polygon(segment);
			frame();
			EXPECT_EQ(pixel(29, 16), LP_UNLIT) << c.name;
			EXPECT_EQ(pixel(3, 16), LP_UNLIT) << c.name;
			EXPECT_EQ(out.errors(), std::vector<std::string>()) << c.name;
		}
		memdelete(b);
		memdelete(a);
		memdelete(l);
		memdelete(back);
	}
}

TEST_F(LightPixels, CanvasModulateTintsItsOwnCanvasOnly) {
	Sprite *back = add_backdrop(Color(1, 1, 1, 1));
	CanvasModulate *m = add<CanvasModulate>();
	m->set_color(Color(128 / 255.0, 64 / 255.0, 1, 1));
	frame();
	EXPECT_EQ(pixel(8, 8), "128,64,255");

	m->hide();
	frame();
	EXPECT_EQ(pixel(8, 8), "128,64,255") << "hidden, still tinting";

	tree->get_root()->remove_child(m);
	frame();
	EXPECT_EQ(pixel(8, 8), "255,255,255") << "leaving clears the canvas";

	CanvasLayer *layer = add<CanvasLayer>();
	layer->add_child(m);
	frame();
	EXPECT_EQ(pixel(8, 8), "255,255,255") << "another canvas's tint";
	(void)back;
}

TEST_F(LightPixels, BackBufferCopyFixesWhatAScreenReaderSees) {
	// Red is drawn, then the copy node, then green over everything, then a
	// reader showing the screen texture. The copy keeps red where it copied;
	// without a copy the reader copies the screen itself, green by then.
	Ref<Shader> reader_shader = memnew(Shader(Shader::MODE_CANVAS_ITEM));
	reader_shader->set_code("", "COLOR = vec4(texscreen(SCREEN_UV), 1.0);\n", "");
	Ref<CanvasItemMaterial> reader_material = memnew(CanvasItemMaterial);
	reader_material->set_shader(reader_shader);

	const char *red = "255,0,0";
	const char *green = "0,255,0";
	const struct {
		const char *name;
		std::function<void(BackBufferCopy *)> setup;
		const char *left, *right; // (4, 16), (28, 16); null: not checked
	} cases[] = {
		{ "disabled", [](BackBufferCopy *b) { b->set_copy_mode(BackBufferCopy::COPY_MODE_DISALED); }, green, green },
		{ "viewport", [](BackBufferCopy *b) { b->set_copy_mode(BackBufferCopy::COPY_MODE_VIEWPORT); }, red, red },
		{ "empty rect is the viewport", [](BackBufferCopy *b) { b->set_rect(Rect2()); }, red, red },
		// The rectangle is in node space: (-16, -16, 16, 32) from (16, 16) is the left half.
		{ "rect", [](BackBufferCopy *b) { b->set_pos(Vector2(16, 16)); b->set_rect(Rect2(-16, -16, 16, 32)); }, red, nullptr },
	};
	for (const auto &c : cases) {
		Sprite *r = add_backdrop(Color(1, 0, 0, 1));
		BackBufferCopy *b = add<BackBufferCopy>();
		c.setup(b);
		Sprite *g = add_backdrop(Color(0, 1, 0, 1));
		Sprite *reader = add_backdrop(Color(1, 1, 1, 1));
		reader->set_material(reader_material);
		frame();
		EXPECT_EQ(pixel(4, 16), c.left) << c.name;
		if (c.right) {
			EXPECT_EQ(pixel(28, 16), c.right) << c.name;
		}
		memdelete(reader);
		memdelete(g);
		memdelete(b);
		memdelete(r);
	}
}

} // namespace
