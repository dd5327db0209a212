/*************************************************************************/
/*  test_particles_2d_pixels.cpp                                         */
/*************************************************************************/
// Particles2D drawn for real: a scene tree over the concrete visual server
// and the GLES2 driver, read back pixel by pixel. Each case places one
// particle whose picture spans whole pixels, sampled nearest, so the
// expected colours are exact.

#include "scene/scene_pixels_test_util.h"

#include "core/object_type_db.h"
#include "scene/2d/particles_2d.h"
#include "scene/resources/texture.h"

#include <functional>
#include <string>

namespace {

class Particles2DPixels : public varlo_test::ScenePixelTest {
protected:
	void SetUp() override {
		varlo_test::ScenePixelTest::SetUp();
		if (!ObjectTypeDB::type_exists("Particles2D")) {
			ObjectTypeDB::register_type<Particles2D>();
			ObjectTypeDB::register_type<ParticleAttractor2D>();
		}
	}

	// One still particle (slot 1 of two) at (16, 16), drawn as an 8 x 8
	// picture: a texture of 2 x 2 scaled by 4, or a square of side 8.
	Particles2D *one_particle(const std::function<void(Particles2D *)> &p_setup) {
		Particles2D *p = memnew(Particles2D);
		p->set_amount(2);
		p->set_param(Particles2D::PARAM_SPREAD, 0);
		p->set_param(Particles2D::PARAM_LINEAR_VELOCITY, 0);
		p->set_param(Particles2D::PARAM_GRAVITY_STRENGTH, 0);
		p->set_emissor_offset(Vector2(16, 16));
		p_setup(p);
		tree->get_root()->add_child(p);
		p->pre_process(1.5);
		frame();
		return p;
	}
};

const char *const PP_BG = "76,76,76"; // the screen's default clear colour
const char *const PP_RED = "255,0,0";
const char *const PP_GREEN = "0,255,0";
const char *const PP_BLUE = "0,0,255";
const char *const PP_WHITE = "255,255,255";

// Red green / blue white, sampled nearest.
Ref<ImageTexture> particles_quad_texture() {
	Image img(2, 2, false, Image::FORMAT_RGBA);
	img.put_pixel(0, 0, Color(1, 0, 0, 1));
	img.put_pixel(1, 0, Color(0, 1, 0, 1));
	img.put_pixel(0, 1, Color(0, 0, 1, 1));
	img.put_pixel(1, 1, Color(1, 1, 1, 1));
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, 0);
	return tex;
}

TEST_F(Particles2DPixels, PlainSquareCentredOnTheParticle) {
	Particles2D *p = one_particle([](Particles2D *p) {
		p->set_param(Particles2D::PARAM_INITIAL_SIZE, 8);
		p->set_param(Particles2D::PARAM_FINAL_SIZE, 8);
		p->set_color_phase_color(0, Color(1, 0, 0, 1));
	});
	expect_pixels({ { 12, 12, PP_RED }, { 19, 19, PP_RED }, { 16, 16, PP_RED }, { 11, 16, PP_BG }, { 20, 16, PP_BG }, { 16, 11, PP_BG }, { 16, 20, PP_BG } }, "square");
	memdelete(p);
}

TEST_F(Particles2DPixels, TexturedParticleTurnsAboutItsCentre) {
	Ref<ImageTexture> tex = particles_quad_texture();
	const struct {
		const char *name;
		float angle;
		const char *tl, *tr, *bl, *br;
	} cases[] = {
		{ "unturned", 0, PP_RED, PP_GREEN, PP_BLUE, PP_WHITE },
		// +90 degrees turns the image's x axis to point up the screen.
		{ "turned 90 degrees", 90, PP_GREEN, PP_WHITE, PP_RED, PP_BLUE },
	};
	for (const auto &c : cases) {
		Particles2D *p = one_particle([&](Particles2D *p) {
			p->set_texture(tex);
			p->set_param(Particles2D::PARAM_INITIAL_SIZE, 4);
			p->set_param(Particles2D::PARAM_FINAL_SIZE, 4);
			p->set_param(Particles2D::PARAM_INITIAL_ANGLE, c.angle);
		});
		expect_pixels({ { 13, 13, c.tl }, { 18, 13, c.tr }, { 13, 18, c.bl }, { 18, 18, c.br }, { 11, 16, PP_BG }, { 20, 16, PP_BG }, { 16, 11, PP_BG }, { 16, 20, PP_BG } }, c.name);
		memdelete(p);
	}
}

} // namespace
