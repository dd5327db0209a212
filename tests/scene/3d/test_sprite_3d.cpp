/*************************************************************************/
/*  test_sprite_3d.cpp                                                   */
/*************************************************************************/
// The 3D sprites over the recording server: one rebuild per flush, the quad
// a grid cell makes, the flips and axes, the colour chain through nested
// sprites, and the checked setters.

#include "spatial_test_util.h"

#include "scene/3d/sprite_3d.h"
#include "scene/resources/texture.h"

#include <cmath>
#include <limits.h>

namespace {

class Sprite3DTest : public SpatialTreeTest {
protected:
	Ref<ImageTexture> texture(int p_w, int p_h) {
		Ref<ImageTexture> t = memnew(ImageTexture);
		t->create(p_w, p_h, Image::FORMAT_RGBA);
		return t;
	}
};

TEST_F(Sprite3DTest, GridCellQuad) {
	Sprite3D *s = add_node<Sprite3D>();
	s->set_texture(texture(64, 32));
	s->set_hframes(4);
	s->set_vframes(2);
	s->set_frame(5);
	vs->clear_log();
	flush();
	EXPECT_EQ(vs->count("immediate_begin"), 1); // many changes, one rebuild
	std::vector<Vector3> verts;
	std::vector<Vector2> uvs;
	for (const FakeVisualServer::Call &c : vs->calls()) {
		if (c.name == "immediate_vertex")
			verts.push_back(c.args[1]);
		if (c.name == "immediate_uv")
			uvs.push_back(c.args[1]);
	}
	const std::vector<Vector3> want_v = { Vector3(-0.08f, 0.08f, 0), Vector3(0.08f, 0.08f, 0), Vector3(0.08f, -0.08f, 0), Vector3(-0.08f, -0.08f, 0) };
	const std::vector<Vector2> want_uv = { Vector2(0.25, 0.5), Vector2(0.5, 0.5), Vector2(0.5, 1), Vector2(0.25, 1) };
	ASSERT_EQ(verts.size(), 4u);
	for (int i = 0; i < 4; i++) {
		EXPECT_NEAR(verts[i].x, want_v[i].x, 1e-6f) << i;
		EXPECT_NEAR(verts[i].y, want_v[i].y, 1e-6f) << i;
		EXPECT_EQ(verts[i].z, 0) << i;
	}
	EXPECT_EQ(uvs, want_uv);
	EXPECT_EQ(s->get_item_rect(), Rect2(-8, -8, 16, 16));
}

TEST_F(Sprite3DTest, AxesLayThePlaneOutUprightAndFlipsTurnTheTexture) {
	const struct {
		int axis;
		Vector3 corner0; // plane position (-2, 3) at pixel size 1
	} cases[] = { { Vector3::AXIS_X, Vector3(0, 3, 2) }, { Vector3::AXIS_Y, Vector3(-2, 0, -3) }, { Vector3::AXIS_Z, Vector3(-2, 3, 0) } };
	for (const auto &cs : cases) {
		SCOPED_TRACE(cs.axis);
		Sprite3D s;
		s.set_texture(texture(5, 5));
		s.set_pixel_size(1);
		s.set_axis(cs.axis);
		vs->clear_log();
		flush();
		ASSERT_GE(vs->count("immediate_vertex"), 1);
		EXPECT_EQ(Vector3(vs->calls_named("immediate_vertex")[0].args[1]), cs.corner0); // 5 wide centred: -2..3
	}

	Sprite3D s;
	s.set_texture(texture(4, 4));
	s.set_flip_h(true);
	s.set_flip_v(true);
	vs->clear_log();
	flush();
	std::vector<Vector2> uvs;
	for (const FakeVisualServer::Call &c : vs->calls_named("immediate_uv"))
		uvs.push_back(c.args[1]);
	EXPECT_EQ(uvs, std::vector<Vector2>({ Vector2(1, 1), Vector2(0, 1), Vector2(0, 0), Vector2(1, 0) }));
}

TEST_F(Sprite3DTest, TintFollowsTheSpriteChainAsSpritesMove) {
	Sprite3D *tinted = add_node<Sprite3D>();
	tinted->set_texture(texture(2, 2));
	tinted->set_modulate(Color(1, 1, 1, 0.8f));
	tinted->set_opacity(0.5f);
	Sprite3D *plain_parent = add_node<Sprite3D>();
	flush();

	// The alpha of the geometry a sprite shows now: its immediate object is
	// its instance's base.
	auto alpha_of = [&](Sprite3D *p_s) {
		const Variant im = sent_to("instance_set_base", p_s->get_instance()).back()[0];
		float a = -1;
		for (const FakeVisualServer::Call &c : vs->calls())
			if (c.name == "immediate_color" && c.args[0] == im)
				a = Color(c.args[1]).a;
		return a;
	};
	EXPECT_FLOAT_EQ(alpha_of(tinted), 0.4f);

	// A sprite drawn once on its own, then added under the tinted one.
	Sprite3D *child = memnew(Sprite3D);
	child->set_texture(texture(2, 2));
	flush();
	EXPECT_FLOAT_EQ(alpha_of(child), 1.0f);
	tinted->add_child(child);
	flush();
	EXPECT_FLOAT_EQ(alpha_of(child), 0.8f); // modulate inherited, opacity not

	// Moved away from the tint.
	tinted->remove_child(child);
	plain_parent->add_child(child);
	flush();
	EXPECT_FLOAT_EQ(alpha_of(child), 1.0f);

	// A modulate above reaches the child again.
	plain_parent->set_modulate(Color(1, 1, 1, 0.5f));
	flush();
	EXPECT_FLOAT_EQ(alpha_of(child), 0.5f);
}

TEST_F(Sprite3DTest, CheckedSetters) {
	Sprite3D s;
	varlo_test::OutputCapture capture;
	s.set_hframes(0);
	s.set_vframes(-1);
	s.set_frame(1);
	s.set_draw_flag(SpriteBase3D::DrawFlags(2), true);
	s.set_alpha_cut_mode(SpriteBase3D::AlphaCutMode(3));
	s.set_axis(5);
	EXPECT_EQ(s.get_hframes(), 1);
	EXPECT_EQ(s.get_vframes(), 1);
	EXPECT_EQ(s.get_frame(), 0);
	EXPECT_EQ(s.get_axis(), Vector3::AXIS_Z);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' p_amount<1 ' is true.", "Condition ' p_amount<1 ' is true.", "Index p_frame out of size (vframes*hframes).", "Index p_flag out of size (FLAG_MAX).", "Index p_mode out of size (3).", "Index p_axis out of size (3)." }));
	EXPECT_EQ(s.get_item_rect(), Rect2(0, 0, 1, 1));
}

TEST_F(Sprite3DTest, LargeSheetsCountTheirCellsWithoutOverflow) {
	// INT_MAX x 3 cells overflowed an int; 65536 x 65536 wraps to 0 in 32 bits.
	struct Row {
		int hframes, vframes, frame;
	} rows[] = { { INT_MAX, 3, INT_MAX }, { 65536, 65536, 70000 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.hframes);
		Sprite3D s;
		s.set_hframes(row.hframes);
		s.set_vframes(row.vframes);
		varlo_test::OutputCapture capture;
		s.set_frame(row.frame);
		EXPECT_TRUE(capture.errors().empty());
		EXPECT_EQ(s.get_frame(), row.frame);
	}
}

// A NaN or infinite size or offset is refused: it made the box NaN.
TEST_F(Sprite3DTest, NonFiniteSizesAndOffsetsAreRefused) {
	Sprite3D *s = add_node<Sprite3D>();
	s->set_texture(texture(64, 32));
	s->set_region(true);
	s->set_region_rect(Rect2(0, 0, 16, 8));
	flush();
	const AABB box = s->get_aabb();
	for (float bad : { NAN, INFINITY, -INFINITY }) {
		SCOPED_TRACE(bad);
		varlo_test::OutputCapture capture;
		s->set_pixel_size(bad);
		s->set_offset(Point2(bad, 0));
		s->set_offset(Point2(0, bad));
		s->set_region_rect(Rect2(0, 0, bad, 8));
		s->set_region_rect(Rect2(bad, 0, 16, 8));
		flush();
		EXPECT_EQ(capture.errors().size(), 5u);
		EXPECT_EQ(s->get_pixel_size(), 0.01f);
		EXPECT_EQ(s->get_offset(), Point2());
		EXPECT_EQ(s->get_region_rect(), Rect2(0, 0, 16, 8));
		EXPECT_EQ(s->get_aabb(), box);
	}
}

TEST_F(Sprite3DTest, AnimatedSpriteDrawsTheChosenFrame) {
	Ref<SpriteFrames> frames = memnew(SpriteFrames);
	frames->add_frame(texture(4, 2));
	frames->add_frame(texture(8, 6));
	AnimatedSprite3D s;
	s.set_frame(1); // no frames yet: nothing, silently
	EXPECT_EQ(s.get_frame(), 0);
	s.set_sprite_frames(frames);
	s.set_frame(1);
	flush();
	EXPECT_EQ(s.get_item_rect(), Rect2(-4, -3, 8, 6));
	Ref<SpriteFrames> one = memnew(SpriteFrames);
	one->add_frame(texture(2, 2));
	s.set_sprite_frames(one);
	EXPECT_EQ(s.get_frame(), 0);
}

} // namespace
