/*************************************************************************/
/*  test_light_2d.cpp                                                    */
/*************************************************************************/
// Light2D over the recording server: what each setter sends (every time,
// inside or outside the tree), the item rectangle in whole units, which
// setters announce a new rectangle, and the light's life on the canvas.

#include "sprite_test_util.h"

#include "scene/2d/light_2d.h"
#include "scene/main/canvas_layer.h"

#include <cmath>
#include <functional>

namespace {

using Light2DTest = SpriteNodeTest;

// The RID the last canvas_light_create handed out.
int created_light(FakeVisualServer *p_vs) {
	// The latest create in the log wins, so read the RID before another light is made or the log
	// is cleared. With no create the result is -1, which keeps back() off an empty vector.
	const std::vector<FakeVisualServer::Call> c = p_vs->calls_named("canvas_light_create");
	return c.empty() ? -1 : (int)c.back().result;
}

// How often p_id was freed.
int freed_count(FakeVisualServer *p_vs, int p_id) {
	int n = 0;
	// The server's free call serves other kinds of RID too, so calls are matched by id. Counting
	// them tells a double free from a single one.
	for (const FakeVisualServer::Call &c : p_vs->calls_named("free"))
		n += (int)c.args[0] == p_id ? 1 : 0;
	return n;
}

TEST_F(Light2DTest, ConstructionCreatesOnlyAndDestructionFrees) {
	vs->clear_log();
	Light2D *l = memnew(Light2D);
	const int rid = created_light(vs);
	std::vector<String> light_calls;
	// Building the node may log calls for its base classes, so only names starting with
	// canvas_light are kept.
	for (const String &n : vs->call_names())
		if (n.begins_with("canvas_light"))
			light_calls.push_back(n);
	// No setter is sent during construction, so the defaults checked below are read from the node
	// alone.
	EXPECT_EQ(light_calls, std::vector<String>{ "canvas_light_create" });

	EXPECT_TRUE(l->is_enabled());
	EXPECT_FALSE(l->is_shadow_enabled());
	EXPECT_EQ(l->get_color(), Color(1, 1, 1, 1));
	EXPECT_EQ(l->get_height(), 0.0f);
	EXPECT_EQ(l->get_texture_scale(), 1.0f);
	EXPECT_EQ(l->get_energy(), 1.0f);
	EXPECT_EQ(l->get_z_range_min(), -1024);
	EXPECT_EQ(l->get_z_range_max(), 1024);
	EXPECT_EQ(l->get_layer_range_min(), 0);
	EXPECT_EQ(l->get_layer_range_max(), 0);
	EXPECT_EQ(l->get_item_mask(), 1);
	EXPECT_EQ(l->get_item_shadow_mask(), 1);
	EXPECT_EQ(l->get_shadow_buffer_size(), 2048);
	EXPECT_EQ(l->get_shadow_esm_multiplier(), 80.0f);
	EXPECT_EQ(l->get_mode(), Light2D::MODE_ADD);
	EXPECT_TRUE(l->get_texture().is_null());
	EXPECT_EQ(l->get_texture_offset(), Vector2());

	memdelete(l);
	EXPECT_EQ(freed_count(vs, rid), 1);
}

// The lights here never enter a tree, which shows that the setters do not wait for one.
TEST_F(Light2DTest, EverySetterForwardsAtOnceEvenUnchanged) {
	Ref<ImageTexture> tex = sprite_test_texture(8, 8);
	// The recorder logs RIDs as integer ids, and an empty texture as 0.
	const int tex_id = (int)tex->get_rid().get_id();
	const struct {
		const char *call;
		std::function<void(Light2D *)> set;
		std::vector<Variant> args; // after the light
	} cases[] = {
		{ "canvas_light_set_enabled", [](Light2D *l) { l->set_enabled(false); }, { false } },
		{ "canvas_light_set_texture", [&](Light2D *l) { l->set_texture(tex); }, { tex_id } },
		{ "canvas_light_set_texture", [](Light2D *l) { l->set_texture(Ref<Texture>()); }, { 0 } },
		{ "canvas_light_set_texture_offset", [](Light2D *l) { l->set_texture_offset(Vector2(3, -4)); }, { Vector2(3, -4) } },
		{ "canvas_light_set_color", [](Light2D *l) { l->set_color(Color(0.5, 0.25, 1, 1)); }, { Color(0.5, 0.25, 1, 1) } },
		{ "canvas_light_set_height", [](Light2D *l) { l->set_height(12.5); }, { 12.5 } },
		{ "canvas_light_set_energy", [](Light2D *l) { l->set_energy(2.5); }, { 2.5 } },
		{ "canvas_light_set_scale", [](Light2D *l) { l->set_texture_scale(0.25); }, { 0.25 } },
		// Each bound goes with the stored other one, even when min > max.
		{ "canvas_light_set_z_range", [](Light2D *l) { l->set_z_range_min(2000); }, { 2000, 1024 } },
		{ "canvas_light_set_z_range", [](Light2D *l) { l->set_z_range_max(-7); }, { -1024, -7 } },
		{ "canvas_light_set_layer_range", [](Light2D *l) { l->set_layer_range_min(-3); }, { -3, 0 } },
		{ "canvas_light_set_layer_range", [](Light2D *l) { l->set_layer_range_max(5); }, { 0, 5 } },
		{ "canvas_light_set_item_mask", [](Light2D *l) { l->set_item_mask(6); }, { 6 } },
		{ "canvas_light_set_item_shadow_mask", [](Light2D *l) { l->set_item_shadow_mask(1); }, { 1 } },
		{ "canvas_light_set_mode", [](Light2D *l) { l->set_mode(Light2D::MODE_MIX); }, { 2 } },
		{ "canvas_light_set_shadow_enabled", [](Light2D *l) { l->set_shadow_enabled(true); }, { true } },
		// Not checked by the node: the server refuses it, the node keeps it.
		{ "canvas_light_set_shadow_buffer_size", [](Light2D *l) { l->set_shadow_buffer_size(7); }, { 7 } },
		{ "canvas_light_set_shadow_esm_multiplier", [](Light2D *l) { l->set_shadow_esm_multiplier(3); }, { 3.0 } },
	};
	for (const auto &c : cases) {
		// Each case needs a fresh light because range setters send the stored other bound. With
		// one shared light, the z maximum case would send (2000, -7) instead of (-1024, -7).
		Light2D *l = memnew(Light2D);
		const int rid = created_light(vs);
		// Drops the calls made by construction, so the total checked below counts the setter's
		// calls alone.
		vs->clear_log();
		c.set(l);
		// The same value a second time must be sent again: the setters do not skip unchanged
		// values.
		c.set(l);
		// The light's id comes first, then the case's values; a z minimum of 2000 gives rid, 2000,
		// 1024.
		std::vector<Variant> want = { rid };
		want.insert(want.end(), c.args.begin(), c.args.end());
		const std::vector<FakeVisualServer::Call> got = vs->calls_named(c.call);
		ASSERT_EQ(got.size(), 2u) << c.call;
		EXPECT_EQ(got[0].args, want) << c.call;
		EXPECT_EQ(got[1].args, want) << c.call;
		EXPECT_EQ((int)vs->call_names().size(), 2) << c.call << ": nothing else is sent";
		memdelete(l);
	}
}

// The size is the texture size times the scale, cut to whole units, and the position is the cut
// offset minus half that size in integer division. For 10x6 at 2.5 with offset (5, 5), the size is
// 25x15, the halves are 12 and 7, and the position is (-7, -2).
TEST_F(Light2DTest, ItemRectInWholeUnits) {
	const struct {
		const char *name;
		int tex_w, tex_h; // -1: no texture
		float scale;
		// Cut towards zero before the half size is taken off: 0.7 becomes 0 and then -16. Cutting
		// last would turn -15.3 into -15.
		Vector2 offset;
		// A 1x1 size stands in only when both sides come to zero; with a single zero side the size
		// is kept, as in 50x0.
		Rect2 rect;
	} cases[] = {
		{ "no texture", -1, -1, 3, Vector2(40, 50), Rect2(0, 0, 1, 1) },
		{ "even size", 64, 32, 1, Vector2(), Rect2(-32, -16, 64, 32) },
		{ "odd size", 65, 33, 1, Vector2(), Rect2(-32, -16, 65, 33) },
		{ "scaled", 10, 6, 2.5, Vector2(5, 5), Rect2(5 - 12, 5 - 7, 25, 15) },
		{ "scaled below a unit", 10, 10, 0.05f, Vector2(3.7, -2.2), Rect2(3, -2, 1, 1) },
		{ "offset truncated first", 64, 32, 1, Vector2(-0.5, 0.7), Rect2(-32, -16, 64, 32) },
		{ "one side below a unit stays", 100, 1, 0.5, Vector2(), Rect2(-25, 0, 50, 0) },
		{ "zero-size texture", 0, 0, 1, Vector2(-9.9, 4.1), Rect2(-9, 4, 1, 1) },
		{ "NaN scale counts as zero size", 64, 32, NAN, Vector2(2, 2), Rect2(2, 2, 1, 1) },
		{ "mirrored by a negative scale", 64, 32, -1, Vector2(), Rect2(32, 16, -64, -32) },
		// A far offset minus a mirrored half size stays in the int range.
		{ "far offset, mirrored", 1000, 2, -1, Vector2(2147483520.0f, 0), Rect2(2147483647.0f, 1, -1000, -2) },
	};
	for (const auto &c : cases) {
		Light2D *l = add_node<Light2D>();
		// No texture differs from a texture of size 0: the first gives (0, 0, 1, 1) whatever the
		// offset, the second still follows the offset.
		if (c.tex_w >= 0)
			l->set_texture(sprite_test_texture(c.tex_w, c.tex_h));
		l->set_texture_scale(c.scale);
		l->set_texture_offset(c.offset);
		EXPECT_EQ(l->get_item_rect(), c.rect) << c.name;
		memdelete(l);
	}
}

TEST_F(Light2DTest, OffsetAndScaleAnnounceTheRectTextureDoesNot) {
	Light2D *l = add_node<Light2D>();
	watch(l, { "item_rect_changed" });
	// The rectangle does change here, from (0, 0, 1, 1) to (-4, -4, 8, 8), but no signal tells of
	// it. Code that relies on item_rect_changed will not hear of a new texture.
	l->set_texture(sprite_test_texture(8, 8));
	EXPECT_EQ(take(), "");
	l->set_texture_offset(Vector2(1, 1));
	EXPECT_EQ(take(), "w:item_rect_changed");
	l->set_texture_scale(2);
	EXPECT_EQ(take(), "w:item_rect_changed");
	// Colour and energy play no part in the rectangle, so they stay quiet.
	l->set_color(Color(1, 0, 0, 1));
	l->set_energy(4);
	EXPECT_EQ(take(), "");
}

TEST_F(Light2DTest, HangsOnItsCanvasPlacedByTheGlobalTransform) {
	Node2D *parent = add_node<Node2D>();
	parent->set_pos(Vector2(10, 20));
	parent->set_scale(Vector2(2, 2));
	vs->clear_log();
	Light2D *l = memnew(Light2D);
	const int rid = created_light(vs);
	l->set_pos(Vector2(5, 1));
	parent->add_child(l);
	const int canvas = (int)l->get_canvas().get_id();
	// The attach is already in the log when add_child returns, whereas the transform is looked at
	// after a frame.
	EXPECT_EQ(vs->last("canvas_light_attach_to_canvas").args, (std::vector<Variant>{ rid, canvas }));
	frame();
	Matrix32 want = Matrix32().scaled(Vector2(2, 2));
	// The parent's scale applies to the light's own position: 10 + 2 * 5 = 20 and 20 + 2 * 1 = 22.
	// The origin is set directly, after the scaling, so that it is not scaled again.
	want.elements[2] = Vector2(20, 22);
	EXPECT_EQ(vs->last("canvas_light_set_transform").args, (std::vector<Variant>{ rid, want }));

	// Hiding changes nothing on the server: only `enabled` switches it off.
	vs->clear_log();
	l->hide();
	frame();
	// Counts cannot be negative, so a sum of 0 means neither call was made.
	EXPECT_EQ(vs->count("canvas_light_set_enabled") + vs->count("canvas_light_attach_to_canvas"), 0);

	// Leaving detaches; settings stay with the light and nothing is resent.
	l->set_energy(3);
	parent->remove_child(l);
	// Detaching is an attach to canvas id 0.
	EXPECT_EQ(vs->last("canvas_light_attach_to_canvas").args, (std::vector<Variant>{ rid, 0 }));
	// The energy set earlier is in the log, so it is cleared to count only what re-entering sends.
	vs->clear_log();
	parent->add_child(l);
	EXPECT_EQ(vs->last("canvas_light_attach_to_canvas").args, (std::vector<Variant>{ rid, canvas }));
	EXPECT_EQ(vs->count("canvas_light_set_energy"), 0);
	EXPECT_EQ(l->get_energy(), 3.0f);
}

TEST_F(Light2DTest, CanvasLayerCanvasAndNoCanvasLayerTransform) {
	CanvasLayer *layer = add_node<CanvasLayer>();
	layer->set_offset(Vector2(100, 100));
	vs->clear_log();
	Light2D *l = memnew(Light2D);
	const int rid = created_light(vs);
	l->set_pos(Vector2(1, 2));
	layer->add_child(l);
	frame();
	// A plain node added under the root gives the world's canvas to compare with.
	EXPECT_NE(l->get_canvas(), add_node<Node2D>()->get_canvas()) << "the layer's canvas, not the world's";
	EXPECT_EQ(vs->last("canvas_light_attach_to_canvas").args, (std::vector<Variant>{ rid, (int)l->get_canvas().get_id() }));
	// The layer's offset of (100, 100) must not show up here: the light is sent at (1, 2), not
	// (101, 102).
	EXPECT_EQ(vs->last("canvas_light_set_transform").args, (std::vector<Variant>{ rid, Matrix32(0, Vector2(1, 2)) }));
}

TEST_F(Light2DTest, PropertiesReachTheirAccessors) {
	Light2D *l = memnew(Light2D);
	// Every value differs from the light's default, so a property whose set is ignored cannot
	// pass.
	const struct {
		const char *prop;
		Variant value;
	} props[] = {
		{ "enabled", false },
		{ "offset", Vector2(1, 2) },
		{ "scale", 3.0 },
		{ "color", Color(0, 1, 0, 1) },
		{ "energy", 0.5 },
		{ "mode", 1 },
		{ "range/height", 9.0 },
		{ "range/z_min", -5 },
		{ "range/z_max", 6 },
		{ "range/layer_min", -2 },
		{ "range/layer_max", 3 },
		{ "range/item_mask", 12 },
		{ "shadow/enabled", true },
		{ "shadow/buffer_size", 512 },
		{ "shadow/esm_multiplier", 40.0 },
		{ "shadow/item_mask", 5 },
	};
	for (const auto &p : props) {
		l->set(p.prop, p.value);
		EXPECT_EQ(l->get(p.prop), p.value) << p.prop;
	}
	// Reading back by name would also pass if a name were tied to the wrong pair of accessors. The
	// typed getters check two names directly, with the two item masks holding different values, 12
	// and 5.
	EXPECT_EQ(l->get_mode(), Light2D::MODE_SUB);
	EXPECT_EQ(l->get_item_shadow_mask(), 5);

	memdelete(l);
}

} // namespace
