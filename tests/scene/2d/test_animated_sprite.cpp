/*************************************************************************/
/*  test_animated_sprite.cpp                                             */
/*************************************************************************/
// SpriteFrames list operations and their "changed" announcements, and
// AnimatedSprite following its list: clamping, redraws, signals, drawing and
// the item rectangle.

#include "sprite_test_util.h"

#include "scene/2d/animated_sprite.h"

namespace {

using AnimatedSpriteTest = SpriteNodeTest;

// A list of p_count distinct 2 x 2 textures.
Ref<SpriteFrames> animated_test_frames(int p_count, std::vector<Ref<ImageTexture> > *r_textures = nullptr) {
	// Each texture is its own object, so a test can tell frames apart by comparing references even
	// though they share the size 2 x 2.
	Ref<SpriteFrames> f = memnew(SpriteFrames);
	for (int i = 0; i < p_count; i++) {
		Ref<ImageTexture> t = sprite_test_texture(2, 2);
		f->add_frame(t);
		if (r_textures)
			r_textures->push_back(t);
	}
	return f;
}

// An index from 0 up to and including the count is used as given; a negative one appends. With
// three frames, 3 equals the count and lands at the end, and -5 and -1 end up there too, as index
// 3.
TEST_F(AnimatedSpriteTest, AddFrameInsertsOnlyAtAValidIndex) {
	const struct {
		int at;
		int new_index;
	} cases[] = { { 0, 0 }, { 2, 2 }, { 3, 3 }, { -5, 3 }, { -1, 3 } };
	for (const auto &c : cases) {
		Ref<SpriteFrames> f = animated_test_frames(3);
		Ref<ImageTexture> t = sprite_test_texture(1, 1);
		// Connected after the three setup frames went in, so the log holds just the announcement
		// of the insertion under test.
		watch(f.ptr(), { "changed" });
		f->add_frame(t, c.at);
		EXPECT_EQ(f->get_frame_count(), 4) << c.at;
		EXPECT_EQ(f->get_frame(c.new_index), Ref<Texture>(t)) << c.at;
		EXPECT_EQ(take(), "w:changed") << c.at;
	}
}

// The rows share one list and run in order. Index 2 equals the count of two, the first index out
// of range. A refused removal still emits "changed", while a refused or successful replacement
// stays silent. The fourth row puts t at index 1 and the fifth removes it, which leaves the frame
// that was first from the start.
TEST_F(AnimatedSpriteTest, ListRefusalsAndWhatIsAnnounced) {
	Ref<SpriteFrames> f = animated_test_frames(2);
	Ref<Texture> first = f->get_frame(0);
	watch(f.ptr(), { "changed" });
	Ref<ImageTexture> t = sprite_test_texture(1, 1);
	const struct {
		std::function<void()> step;
		const char *error;
		const char *signals;
	} cases[] = {
		{ [&] { EXPECT_TRUE(f->get_frame(2).is_null()); }, "Index p_idx out of size (frames.size()).", "" },
		{ [&] { f->set_frame(-1, t); }, "Index p_idx out of size (frames.size()).", "" },
		{ [&] { f->remove_frame(2); }, "Index p_index out of size (size()).", "w:changed" },
		{ [&] { f->set_frame(1, t); }, nullptr, "" }, // replacing announces nothing
		{ [&] { f->remove_frame(1); }, nullptr, "w:changed" },
	};
	for (const auto &c : cases) {
		varlo_test::OutputCapture out;
		c.step();
		// The whole error list is compared, so a second message would fail the row as well; a null
		// error stands for an empty list.
		EXPECT_EQ(out.errors(), c.error ? std::vector<std::string>{ c.error } : std::vector<std::string>{});
		EXPECT_EQ(take(), c.signals);
	}
	EXPECT_EQ(f->get_frame_count(), 1);
	EXPECT_EQ(f->get_frame(0), first);
}

TEST_F(AnimatedSpriteTest, StoredFramesRoundTrip) {
	Ref<SpriteFrames> f = animated_test_frames(2);
	f->add_frame(Ref<Texture>());
	const Array stored = f->get("frames");
	// An ASSERT, since the next check indexes into the array and needs the size to be right.
	ASSERT_EQ(stored.size(), 3);
	EXPECT_EQ(Ref<Texture>(stored[1]), f->get_frame(1));

	Ref<SpriteFrames> g = memnew(SpriteFrames);
	// Connected before the property is set: loading through "frames" replaces the list without a
	// "changed". NothingToShowDrawsNothingAndReportsTheDefault relies on that silence.
	watch(g.ptr(), { "changed" });
	Array loaded = stored;
	loaded.push_back(Variant(7)); // not a texture: a null frame
	g->set("frames", loaded);
	EXPECT_EQ(take(), "");
	ASSERT_EQ(g->get_frame_count(), 4);
	EXPECT_EQ(g->get_frame(0), f->get_frame(0));
	EXPECT_TRUE(g->get_frame(2).is_null());
	EXPECT_TRUE(g->get_frame(3).is_null());

	// Empty, the value is zero and left out of storage.
	List<PropertyInfo> props;
	g->get_property_list(&props);
	// Starts at 0, so a property that is not listed at all fails the comparison below.
	int usage = 0;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next())
		if (e->get().name == "frames")
			usage = e->get().usage;
	EXPECT_EQ(usage, PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK | PROPERTY_USAGE_STORE_IF_NONZERO);
}

// One step applied to a sprite that shows index 2 of a four-frame list, followed by the index, the
// logged signals and the number of redraws it must lead to.
struct FrameCase {
	const char *name;
	std::function<void(AnimatedSprite *, Ref<SpriteFrames>)> step;
	int frame;
	const char *signals;
	int redraws;
};

// When the list shrinks, set_frame(3) emits once, then removing a frame leaves three, so index 3
// is clamped to 2 and emits again; both fall between two frames and give a single redraw. Growing
// redraws without moving the index. Dropping the list puts the index back to 0 without a signal,
// unlike clearing it.
TEST_F(AnimatedSpriteTest, FrameIndexFollowsTheList) {
	const FrameCase cases[] = {
		{ "beyond the end", [](AnimatedSprite *s, const Ref<SpriteFrames> &) { s->set_frame(10); }, 3, "w:frame_changed", 1 },
		{ "below zero", [](AnimatedSprite *s, const Ref<SpriteFrames> &) { s->set_frame(-1); }, 0, "w:frame_changed", 1 },
		{ "same index", [](AnimatedSprite *s, const Ref<SpriteFrames> &) { s->set_frame(2); }, 2, "", 0 },
		{ "list shrinks", [](AnimatedSprite *s, Ref<SpriteFrames> f) { s->set_frame(3); f->remove_frame(0); }, 2, "w:frame_changed w:frame_changed", 1 },
		{ "list cleared", [](AnimatedSprite *, Ref<SpriteFrames> f) { f->clear(); }, 0, "w:frame_changed", 1 },
		{ "list grows", [](AnimatedSprite *, Ref<SpriteFrames> f) { f->add_frame(Ref<Texture>()); }, 2, "", 1 },
		{ "list dropped", [](AnimatedSprite *s, const Ref<SpriteFrames> &) { s->set_sprite_frames(Ref<SpriteFrames>()); }, 0, "", 1 },
	};
	for (const FrameCase &c : cases) {
		Ref<SpriteFrames> f = animated_test_frames(4);
		AnimatedSprite *s = add_node<AnimatedSprite>();
		s->set_sprite_frames(f);
		s->set_frame(2);
		// No row expects "item_rect_changed"; it is watched so that an emission would show up in
		// the log.
		watch(s, { "frame_changed", "item_rect_changed" });
		// Lets the setup settle and drops whatever it logged, so the later take() sees the step
		// alone.
		frame();
		take();
		EXPECT_EQ(redraws_after(s, [&] { c.step(s, f); }), c.redraws) << c.name;
		EXPECT_EQ(s->get_frame(), c.frame) << c.name;
		EXPECT_EQ(take(), c.signals) << c.name;
		memdelete(s);
		// f still holds the list after the node is deleted, so its remaining connections can be
		// counted.
		List<Object::Connection> conns; // the tie ends with the node
		f->get_signal_connection_list("changed", &conns);
		EXPECT_EQ(conns.size(), 0) << c.name;
	}
}

// set_frame(3) without a list is neither stored nor announced: the index is still 0 once a list
// arrives. The two signals come from 0 to 3 on the four-frame list and from 3 to 1 when the
// two-frame list clamps it.
TEST_F(AnimatedSpriteTest, WithoutAListTheIndexWaits) {
	AnimatedSprite *s = add_node<AnimatedSprite>();
	watch(s, { "frame_changed" });
	s->set_frame(3);
	EXPECT_EQ(s->get_frame(), 0);
	Ref<SpriteFrames> f = animated_test_frames(4);
	s->set_sprite_frames(f);
	EXPECT_EQ(s->get_frame(), 0);
	s->set_frame(3);
	// A new list clamps the index it finds.
	s->set_sprite_frames(animated_test_frames(2));
	EXPECT_EQ(s->get_frame(), 1);
	EXPECT_EQ(take(), "w:frame_changed w:frame_changed");
	EXPECT_FALSE(f->is_connected("changed", s, "_res_changed"));
}

// Half of 31 is taken as 15, not 15.5, so the centred rectangle starts at a whole pixel. Offsets
// are cut toward zero: -2.9 becomes -2 and 1.9 becomes 1. A flip negates the drawn size and keeps
// the position, while the item rectangle keeps its positive size.
TEST_F(AnimatedSpriteTest, DrawnAndReportedRectangles) {
	const struct {
		const char *name;
		int w, h;
		std::function<void(AnimatedSprite *)> setup;
		Rect2 dst, item_rect;
	} cases[] = {
		{ "centred", 31, 20, [](AnimatedSprite *) {}, Rect2(-15, -10, 31, 20), Rect2(-15, -10, 31, 20) },
		{ "flipped h in place", 31, 20, [](AnimatedSprite *s) { s->set_flip_h(true); }, Rect2(-15, -10, -31, 20), Rect2(-15, -10, 31, 20) },
		{ "flipped v in place", 31, 20, [](AnimatedSprite *s) { s->set_flip_v(true); }, Rect2(-15, -10, 31, -20), Rect2(-15, -10, 31, 20) },
		{ "uncentred, offset truncated", 31, 20, [](AnimatedSprite *s) { s->set_centered(false); s->set_offset(Vector2(-2.9, 1.9)); }, Rect2(-2, 1, 31, 20), Rect2(-2, 1, 31, 20) },
	};
	for (const auto &c : cases) {
		Ref<SpriteFrames> f = memnew(SpriteFrames);
		Ref<ImageTexture> t = sprite_test_texture(c.w, c.h);
		f->add_frame(t);
		AnimatedSprite *s = add_node<AnimatedSprite>();
		s->set_sprite_frames(f);
		s->set_modulate(Color(1, 0, 1, 1));
		c.setup(s);
		vs->clear_log();
		frame();
		// The full argument list is compared, so a flip must show in the rectangle alone and the
		// modulate colour must reach the draw call.
		const std::vector<Variant> want = { ci_id(s), c.dst, (int)t->get_rid().get_id(), false, Color(1, 0, 1, 1), false };
		EXPECT_EQ(vs->last("canvas_item_add_texture_rect").args, want) << c.name;
		EXPECT_EQ(s->get_item_rect(), c.item_rect) << c.name;
		memdelete(s);
	}
}

TEST_F(AnimatedSpriteTest, NothingToShowDrawsNothingAndReportsTheDefault) {
	const Rect2 node2d_default(-32, -32, 64, 64);
	const struct {
		const char *name;
		std::function<void(AnimatedSprite *)> setup;
		Rect2 item_rect;
	} cases[] = {
		{ "no list", [](AnimatedSprite *) {}, node2d_default },
		{ "empty list", [](AnimatedSprite *s) { s->set_sprite_frames(memnew(SpriteFrames)); }, node2d_default },
		{ "null frame", [](AnimatedSprite *s) { Ref<SpriteFrames> f = memnew(SpriteFrames); f->add_frame(Ref<Texture>()); s->set_sprite_frames(f); }, node2d_default },
		// Resized without an announcement: the index is out of range.
		{ "index beyond a silent resize", [](AnimatedSprite *s) {
			 Ref<SpriteFrames> f = animated_test_frames(3);
			 s->set_sprite_frames(f);
			 s->set_frame(2);
			 Array one;
			 one.push_back(f->get_frame(0));
			 // The sprite is not told of the new array, so it keeps index 2 while the list has one
			 // frame. Drawing and get_item_rect() both have to cope with that.
			 f->set("frames", one);
		 },
				node2d_default },
		// A frame with no pixels: drawn as nothing, one unit in size.
		{ "zero-size frame", [](AnimatedSprite *s) { Ref<SpriteFrames> f = memnew(SpriteFrames); f->add_frame(sprite_test_texture(0, 0)); s->set_sprite_frames(f); }, Rect2(0, 0, 1, 1) },
	};
	for (const auto &c : cases) {
		AnimatedSprite *s = add_node<AnimatedSprite>();
		c.setup(s);
		vs->clear_log();
		// Opened after the setup: drawing and asking for the rectangle must not print an error in
		// any row.
		varlo_test::OutputCapture out;
		frame();
		EXPECT_EQ(vs->count("canvas_item_add_texture_rect"), 0) << c.name;
		EXPECT_EQ(s->get_item_rect(), c.item_rect) << c.name;
		EXPECT_TRUE(out.errors().empty()) << c.name;
		memdelete(s);
	}
}

// Index 0 is the frame on show, yet replacing its texture emits no "changed", so the sprite is not
// redrawn. The offset change afterwards shows that the same sprite does redraw when told to.
TEST_F(AnimatedSpriteTest, ReplacingAFrameTextureDoesNotRedraw) {
	Ref<SpriteFrames> f = animated_test_frames(2);
	AnimatedSprite *s = add_node<AnimatedSprite>();
	s->set_sprite_frames(f);
	EXPECT_EQ(redraws_after(s, [&] { f->set_frame(0, sprite_test_texture(4, 4)); }), 0);
	EXPECT_EQ(redraws_after(s, [&] { s->set_offset(Vector2(1, 1)); }), 1);
}

} // namespace
