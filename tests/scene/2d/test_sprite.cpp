/*************************************************************************/
/*  test_sprite.cpp                                                      */
/*************************************************************************/
// Sprite and ViewportSprite over the recording server: the rectangles each
// configuration draws and reports, what each setter redraws and signals,
// the refusals, the texture's "changed" link and the viewport attachment.

#include "sprite_test_util.h"

#include "scene/2d/sprite.h"

#include <cmath>

namespace {

using SpriteTest = SpriteNodeTest;

// One table row: setup runs on a sprite that already has its texture. dst and src are the two
// rectangles of the draw command, item_rect is what get_item_rect() returns. A flip gives dst a
// negative size but leaves item_rect positive.
struct SpriteDrawCase {
	const char *name;
	int tex_w, tex_h;
	std::function<void(Sprite *)> setup;
	Rect2 dst, src, item_rect;
};

TEST_F(SpriteTest, DrawnAndReportedRectangles) {
	// The corner is the truncated offset minus half the size, also truncated: a 33 x 17 texture
	// starts at (-16, -8). Both are cut before they are combined, so offset -0.7 with a 3 wide
	// region gives 0 - 1 = -1, where cutting the sum -2.2 would give -2. Frame 5 of a 3 x 2 sheet
	// is column 5 % 3 = 2, row 5 / 3 = 1, hence source (20, 10). An enabled region replaces the
	// sheet: its 6 x 5 is drawn whole in spite of two columns.
	const SpriteDrawCase cases[] = {
		{ "odd size centred", 33, 17, [](Sprite *) {}, Rect2(-16, -8, 33, 17), Rect2(0, 0, 33, 17), Rect2(-16, -8, 33, 17) },
		// Drawing keeps the fractional cell, the item rectangle truncates it.
		{ "two columns, frame 1", 33, 17, [](Sprite *s) { s->set_hframes(2); s->set_frame(1); },
				Rect2(-8, -8, 16.5, 17), Rect2(16.5, 0, 16.5, 17), Rect2(-8, -8, 16, 17) },
		{ "row-major cells", 30, 20, [](Sprite *s) { s->set_centered(false); s->set_hframes(3); s->set_vframes(2); s->set_frame(5); },
				Rect2(0, 0, 10, 10), Rect2(20, 10, 10, 10), Rect2(0, 0, 10, 10) },
		{ "offset truncated toward zero", 33, 17, [](Sprite *s) { s->set_centered(false); s->set_offset(Vector2(0.7, -1.5)); },
				Rect2(0, -1, 33, 17), Rect2(0, 0, 33, 17), Rect2(0, -1, 33, 17) },
		{ "flip h mirrors in place", 33, 17, [](Sprite *s) { s->set_flip_h(true); },
				Rect2(-16, -8, -33, 17), Rect2(0, 0, 33, 17), Rect2(-16, -8, 33, 17) },
		{ "flip v mirrors in place", 33, 17, [](Sprite *s) { s->set_flip_v(true); },
				Rect2(-16, -8, 33, -17), Rect2(0, 0, 33, 17), Rect2(-16, -8, 33, 17) },
		{ "region", 33, 17, [](Sprite *s) { s->set_hframes(2); s->set_frame(1); s->set_region(true); s->set_region_rect(Rect2(4, 2, 6, 5)); },
				Rect2(-3, -2, 6, 5), Rect2(4, 2, 6, 5), Rect2(-3, -2, 6, 5) },
		{ "empty region", 33, 17, [](Sprite *s) { s->set_region(true); s->set_offset(Vector2(3, 4)); },
				Rect2(3, 4, 0, 0), Rect2(0, 0, 0, 0), Rect2(3, 4, 1, 1) },
		{ "centring shift truncated", 33, 17, [](Sprite *s) { s->set_region(true); s->set_region_rect(Rect2(0, 0, 3, 3)); s->set_offset(Vector2(-0.7, 2.9)); },
				Rect2(-1, 1, 3, 3), Rect2(0, 0, 3, 3), Rect2(-1, 1, 3, 3) },
		// A NaN offset from a scene counts as 0 instead of an undefined
		// conversion (which lands near INT_MIN on x86).
		{ "NaN offset", 33, 17, [](Sprite *s) { s->set_offset(Vector2(NAN, NAN)); },
				Rect2(-16, -8, 33, 17), Rect2(0, 0, 33, 17), Rect2(-16, -8, 33, 17) },
		{ "huge offset clamps", 4, 4, [](Sprite *s) { s->set_centered(false); s->set_offset(Vector2(1e30, -1e30)); },
				Rect2(2147483647.0f, -2147483648.0f, 4, 4), Rect2(0, 0, 4, 4), Rect2(2147483647.0f, -2147483648.0f, 4, 4) },
		// The centring shift cannot push a clamped corner past the range.
		{ "huge offset centred", 4, 4, [](Sprite *s) { s->set_offset(Vector2(-1e30, 1e30)); },
				Rect2(-2147483648.0f, (float)(2147483647 - 2), 4, 4), Rect2(0, 0, 4, 4), Rect2(-2147483648.0f, (float)(2147483647 - 2), 4, 4) },
	};
	for (const SpriteDrawCase &c : cases) {
		Ref<ImageTexture> tex = sprite_test_texture(c.tex_w, c.tex_h);
		Sprite *s = add_node<Sprite>();
		s->set_texture(tex);
		c.setup(s);
		// Cleared after the setup so that the count of one below covers just the commands of this
		// frame.
		vs->clear_log();
		frame();
		// Argument order of the command: canvas item, destination, texture id, source, modulate,
		// and a last flag. The setups leave modulate alone, so it stays white.
		const std::vector<Variant> want = { ci_id(s), c.dst, (int)tex->get_rid().get_id(), c.src, Color(1, 1, 1, 1), false };
		EXPECT_EQ(vs->last("canvas_item_add_texture_rect_region").args, want) << c.name;
		EXPECT_EQ(vs->count("canvas_item_add_texture_rect_region"), 1) << c.name;
		EXPECT_EQ(s->get_item_rect(), c.item_rect) << c.name;
		// Freed inside the loop so that no sprite of an earlier row is still in the tree when the
		// next row counts commands.
		memdelete(s);
	}
}

TEST_F(SpriteTest, ModulateReachesTheCommand) {
	Ref<ImageTexture> tex = sprite_test_texture(2, 2);
	Sprite *s = add_node<Sprite>();
	s->set_texture(tex);
	s->set_modulate(Color(0.5, 0.25, 1, 0.75));
	frame();
	// Argument 4 is the modulate, alpha included. The channels are binary fractions, so they
	// compare equal without a tolerance.
	EXPECT_EQ(vs->last("canvas_item_add_texture_rect_region").args[4], Variant(Color(0.5, 0.25, 1, 0.75)));
}

TEST_F(SpriteTest, WithoutPixelsNothingIsDrawnAndTheRectangleIsOneUnit) {
	// The one unit rectangle starts at (0, 0) although the sprites are centred by default: the
	// fallback gets no centring shift.
	const struct {
		const char *name;
		Ref<ImageTexture> tex;
		Rect2 item_rect;
	} cases[] = {
		{ "no texture", Ref<ImageTexture>(), Rect2(0, 0, 1, 1) },
		{ "zero-size texture", sprite_test_texture(0, 0), Rect2(0, 0, 1, 1) },
	};
	for (const auto &c : cases) {
		Sprite *s = add_node<Sprite>();
		s->set_texture(c.tex);
		// Three columns show that the fallback is not divided into cells: the width stays 1.
		s->set_hframes(3);
		// Starts after the setters, so it holds what drawing and get_item_rect() report: a sprite
		// with nothing to show is no error.
		varlo_test::OutputCapture out;
		frame();
		EXPECT_EQ(vs->count("canvas_item_add_texture_rect_region"), 0) << c.name;
		EXPECT_EQ(s->get_item_rect(), c.item_rect) << c.name;
		EXPECT_TRUE(out.errors().empty()) << c.name;
		memdelete(s);
	}
}

// step also receives the sprite's current texture, so that a row can set the same one again.
// signals lists the expected emissions in order, separated by spaces, each with the "w:" prefix of
// the watched object.
struct SetterCase {
	const char *name;
	std::function<void(Sprite *, const Ref<Texture> &)> step;
	int redraws;
	const char *signals;
};

TEST_F(SpriteTest, WhatEachSetterRedrawsAndSignals) {
	// Setters treat an unchanged value differently: centered and offset redraw and signal anyway,
	// region and texture do nothing, and frame skips the redraw but still emits frame_changed. In
	// "other frame" set_hframes gives the first item_rect_changed and set_frame the other two
	// signals, while both changes share one redraw.
	const SetterCase cases[] = {
		{ "centered, unchanged", [](Sprite *s, const Ref<Texture> &) { s->set_centered(true); }, 1, "w:item_rect_changed" },
		{ "offset, unchanged", [](Sprite *s, const Ref<Texture> &) { s->set_offset(Vector2()); }, 1, "w:item_rect_changed" },
		{ "flip h", [](Sprite *s, const Ref<Texture> &) { s->set_flip_h(true); }, 1, "" },
		{ "flip v", [](Sprite *s, const Ref<Texture> &) { s->set_flip_v(true); }, 1, "" },
		{ "modulate", [](Sprite *s, const Ref<Texture> &) { s->set_modulate(Color(1, 0, 0, 1)); }, 1, "" },
		{ "region, unchanged", [](Sprite *s, const Ref<Texture> &) { s->set_region(false); }, 0, "" },
		{ "region on", [](Sprite *s, const Ref<Texture> &) { s->set_region(true); }, 1, "" },
		{ "region rect while off", [](Sprite *s, const Ref<Texture> &) { s->set_region_rect(Rect2(1, 1, 2, 2)); }, 0, "" },
		{ "region rect while on", [](Sprite *s, const Ref<Texture> &) { s->set_region(true); s->set_region_rect(Rect2(1, 1, 2, 2)); }, 1, "w:item_rect_changed" },
		{ "same frame", [](Sprite *s, const Ref<Texture> &) { s->set_frame(0); }, 0, "w:frame_changed" },
		{ "other frame", [](Sprite *s, const Ref<Texture> &) { s->set_hframes(2); s->set_frame(1); }, 1, "w:item_rect_changed w:item_rect_changed w:frame_changed" },
		{ "vframes", [](Sprite *s, const Ref<Texture> &) { s->set_vframes(1); }, 1, "w:item_rect_changed" },
		{ "same texture", [](Sprite *s, const Ref<Texture> &t) { s->set_texture(t); }, 0, "" },
		{ "no texture", [](Sprite *s, const Ref<Texture> &) { s->set_texture(Ref<Texture>()); }, 1, "w:item_rect_changed" },
	};
	Ref<ImageTexture> tex = sprite_test_texture(8, 8);
	for (const SetterCase &c : cases) {
		// A new sprite for each row, because the "unchanged" rows depend on the defaults: centred,
		// no offset, region off, frame 0.
		Sprite *s = add_node<Sprite>();
		s->set_texture(tex);
		watch(s, { "item_rect_changed", "frame_changed" });
		// The frame uses up the redraw queued by set_texture and take() empties the signal log, so
		// the two checks below see the step alone.
		frame();
		take();
		EXPECT_EQ(redraws_after(s, [&] { c.step(s, tex); }), c.redraws) << c.name;
		EXPECT_EQ(take(), c.signals) << c.name;
		memdelete(s);
	}
}

TEST_F(SpriteTest, RegionRectStoredWhileOffIsUsedWhenTurnedOn) {
	Ref<ImageTexture> tex = sprite_test_texture(8, 8);
	Sprite *s = add_node<Sprite>();
	s->set_texture(tex);
	// With the region off this is only stored: until it is turned on, the whole 8 x 8 texture is
	// what the sprite draws.
	s->set_region_rect(Rect2(2, 2, 4, 4));
	watch(s, { "item_rect_changed" });
	frame();
	take();
	EXPECT_EQ(redraws_after(s, [&] { s->set_region(true); }), 1);
	EXPECT_EQ(take(), "");
	// Argument 3 is the source rectangle. The stored region also sets the size for centring, so
	// the item rectangle starts at -4 / 2 = -2.
	EXPECT_EQ(vs->last("canvas_item_add_texture_rect_region").args[3], Variant(Rect2(2, 2, 4, 4)));
	EXPECT_EQ(s->get_item_rect(), Rect2(-2, -2, 4, 4));
}

TEST_F(SpriteTest, RefusedValuesChangeNothing) {
	Sprite *s = add_node<Sprite>();
	// 3 x 2 gives six cells, so frames 0 to 5 are valid and 6 is the first one refused. The check
	// needs no texture.
	s->set_hframes(3);
	s->set_vframes(2);
	s->set_frame(4);
	// Watched after the valid calls above, whose own signals would otherwise be in the log.
	watch(s, { "item_rect_changed", "frame_changed" });
	const struct {
		std::function<void()> step;
		const char *error;
	} cases[] = {
		{ [&] { s->set_frame(6); }, "Index p_frame out of size (vframes*hframes)." },
		{ [&] { s->set_frame(-1); }, "Index p_frame out of size (vframes*hframes)." },
		{ [&] { s->set_hframes(0); }, "Condition ' p_amount<1 ' is true." },
		{ [&] { s->set_vframes(-3); }, "Condition ' p_amount<1 ' is true." },
	};
	for (const auto &c : cases) {
		// A capture for each row shows that a refused call reports exactly one error.
		varlo_test::OutputCapture out;
		c.step();
		EXPECT_EQ(out.errors(), std::vector<std::string>{ c.error });
	}
	EXPECT_EQ(s->get_frame(), 4);
	EXPECT_EQ(s->get_hframes(), 3);
	EXPECT_EQ(s->get_vframes(), 2);
	// One check for all four steps: a setter has to refuse before it emits anything.
	EXPECT_EQ(take(), "");
}

TEST_F(SpriteTest, LargeSheetsCountTheirCellsWithoutOverflow) {
	// 65536 x 65536 cells is 2^32: in 32 bits the count wraps to 0 and
	// every frame would be refused.
	Sprite *s = add_node<Sprite>();
	s->set_hframes(65536);
	s->set_vframes(65536);
	varlo_test::OutputCapture out;
	// 70000 lies past the first row of 65536 columns, in row 1 at column 4464, so it also needs
	// more than one row to be counted.
	s->set_frame(70000);
	EXPECT_TRUE(out.errors().empty());
	EXPECT_EQ(s->get_frame(), 70000);
}

TEST_F(SpriteTest, FewerCellsLeaveTheFrameAndDrawOutsideTheTexture) {
	Ref<ImageTexture> tex = sprite_test_texture(8, 4);
	Sprite *s = add_node<Sprite>();
	s->set_texture(tex);
	s->set_hframes(4);
	s->set_frame(3);
	// set_hframes does not clamp the frame, so 3 is now beyond the single cell left.
	s->set_hframes(1);
	frame();
	EXPECT_EQ(s->get_frame(), 3);
	// With one column, frame 3 is column 3 % 1 = 0 and row 3 / 1 = 3. Cells are now 8 x 4, so the
	// source starts at y = 3 x 4 = 12, below the 4 pixel high texture.
	EXPECT_EQ(vs->last("canvas_item_add_texture_rect_region").args[3], Variant(Rect2(0, 12, 8, 4)));
}

TEST_F(SpriteTest, TextureChangesRedrawUntilTheTextureIsReplaced) {
	Ref<ImageTexture> a = sprite_test_texture(4, 4);
	Ref<ImageTexture> b = sprite_test_texture(4, 4);
	a->set_flags(Texture::FLAG_REPEAT);
	Sprite *s = add_node<Sprite>();
	// Drops the command that set_flags on the line above may have logged, so the flags found next
	// come from set_texture.
	vs->clear_log();
	s->set_texture(a);
	// The texture re-applies its own flags when taken.
	EXPECT_EQ(vs->last("texture_set_flags").args, (std::vector<Variant>{ (int)a->get_rid().get_id(), (int)Texture::FLAG_REPEAT }));
	EXPECT_EQ(redraws_after(s, [&] { a->emit_changed(); }), 1);
	s->set_texture(b);
	// The old texture lives on through its own reference here and may still emit, so set_texture
	// has to cut the link when it takes the new one.
	EXPECT_EQ(redraws_after(s, [&] { a->emit_changed(); }), 0);
	EXPECT_EQ(redraws_after(s, [&] { b->emit_changed(); }), 1);
	EXPECT_FALSE(a->is_connected("changed", s, "update"));
	// The same texture again: no flags, no second connection, no redraw.
	vs->clear_log();
	EXPECT_EQ(redraws_after(s, [&] { s->set_texture(b); }), 0);
	EXPECT_EQ(vs->count("texture_set_flags"), 0);
	EXPECT_EQ(redraws_after(s, [&] { b->emit_changed(); }), 1);
}

TEST_F(SpriteTest, PivotIsTheOffset) {
	Sprite *s = add_node<Sprite>();
	// The pivot is passed straight to the offset and back, with no change of sign.
	s->edit_set_pivot(Vector2(3, -2));
	EXPECT_EQ(s->get_offset(), Vector2(3, -2));
	EXPECT_EQ(s->edit_get_pivot(), Vector2(3, -2));
	EXPECT_TRUE(s->edit_has_pivot());
}

// ---- ViewportSprite ----

TEST_F(SpriteTest, ViewportSpriteAttachesOnlyInsideTheTree) {
	// The viewport enters the tree first, so that the path can be resolved as soon as the sprite
	// follows.
	Viewport *vp = add_node<Viewport>();
	vp->set_name("vp");
	vp->set_rect(Rect2(0, 0, 30, 21));
	ViewportSprite *s = memnew(ViewportSprite);
	// The path is relative to the sprite and goes through its parent. Without a parent it is kept
	// unresolved, and the rectangle remains the one unit fallback.
	s->set_viewport_path(NodePath("../vp"));
	EXPECT_EQ(s->get_item_rect(), Rect2(0, 0, 1, 1));
	tree->get_root()->add_child(s);
	// Entering the tree resolves the stored path. The centring shift is truncated: 21 / 2 = 10.5
	// becomes 10.
	EXPECT_EQ(s->get_item_rect(), Rect2(-15, -10, 30, 21));
	frame();
	const std::vector<Variant> want = { ci_id(s), Rect2(-15, -10, 30, 21), (int)vp->get_render_target_texture()->get_rid().get_id(), Rect2(0, 0, 30, 21), Color(1, 1, 1, 1), false };
	EXPECT_EQ(vs->last("canvas_item_add_texture_rect_region").args, want);
	// A resized viewport announces it through its texture.
	EXPECT_EQ(redraws_after(s, [&] { vp->set_rect(Rect2(0, 0, 10, 10)); }), 1);
	EXPECT_EQ(vs->last("canvas_item_add_texture_rect_region").args[1], Variant(Rect2(-5, -5, 10, 10)));

	// Leaving the tree undoes the attachment: the rectangle falls back to one unit and the
	// viewport's texture no longer refers to the sprite.
	tree->get_root()->remove_child(s);
	EXPECT_EQ(s->get_item_rect(), Rect2(0, 0, 1, 1));
	EXPECT_FALSE(vp->get_render_target_texture()->is_connected("changed", s, "update"));
	// Outside the tree the sprite belongs to the test, which has to free it itself.
	memdelete(s);
}

TEST_F(SpriteTest, ViewportSpritePathsThatFindNoViewport) {
	add_node<Node2D>()->set_name("plain");
	const struct {
		const char *path;
		const char *error; // the last report
	} cases[] = {
		{ "../missing", "Condition ' !n ' is true." },
		{ "../plain", "Condition ' !vp ' is true." },
	};
	for (const auto &c : cases) {
		// Already in the tree, so set_viewport_path looks the node up at once and reports inside
		// the capture.
		ViewportSprite *s = add_node<ViewportSprite>();
		varlo_test::OutputCapture out;
		s->set_viewport_path(NodePath(c.path));
		// An assertion that ends the test, because back() on an empty vector is undefined.
		ASSERT_FALSE(out.errors().empty()) << c.path;
		EXPECT_EQ(out.errors().back(), c.error) << c.path;
		frame();
		EXPECT_EQ(s->get_item_rect(), Rect2(0, 0, 1, 1)) << c.path;
		EXPECT_EQ(vs->count("canvas_item_add_texture_rect_region"), 0) << c.path;
		memdelete(s);
	}
}

TEST_F(SpriteTest, ViewportSpriteRetargetsAndEmptyPathDetaches) {
	Viewport *a = add_node<Viewport>();
	a->set_name("a");
	a->set_rect(Rect2(0, 0, 4, 4));
	Viewport *b = add_node<Viewport>();
	b->set_name("b");
	b->set_rect(Rect2(0, 0, 8, 6));
	ViewportSprite *s = add_node<ViewportSprite>();
	// Without centring each rectangle starts at (0, 0) and differs only by the viewport's size.
	s->set_centered(false);
	s->set_viewport_path(NodePath("../a"));
	EXPECT_EQ(s->get_item_rect(), Rect2(0, 0, 4, 4));
	// Goes from one viewport straight to the other, so the setter itself has to disconnect the
	// first texture before it connects the second.
	s->set_viewport_path(NodePath("../b"));
	EXPECT_EQ(s->get_item_rect(), Rect2(0, 0, 8, 6));
	EXPECT_FALSE(a->get_render_target_texture()->is_connected("changed", s, "update"));
	EXPECT_TRUE(b->get_render_target_texture()->is_connected("changed", s, "update"));
	s->set_viewport_path(NodePath());
	EXPECT_EQ(s->get_item_rect(), Rect2(0, 0, 1, 1));
	EXPECT_FALSE(b->get_render_target_texture()->is_connected("changed", s, "update"));
}

} // namespace
