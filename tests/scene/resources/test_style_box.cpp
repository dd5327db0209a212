/*************************************************************************/
/*  test_style_box.cpp                                                   */
/*************************************************************************/
// The style boxes: content margins over style margins, the nine-patch
// command of the texture box, the rings of the flat box, the image mask's
// hit test, the refusals (sides outside 0..3, negative or NaN bands) and the
// registered properties that store them.
#include "scene/resources/style_box.h"

#include "theme_test_env.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// One rectangle the flat box sent, with its colour.
struct StyleBoxFill {
	Rect2 rect;
	Color color;
	bool operator==(const StyleBoxFill &p_o) const { return rect == p_o.rect && color == p_o.color; }
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as StyleBoxFill. With it, a failed comparison of two fill lists prints readable
// rectangles and colours.
void PrintTo(const StyleBoxFill &p_f, std::ostream *p_os) {
	*p_os << String(Variant(p_f.rect)).utf8().get_data() << " in " << String(p_f.color).utf8().get_data();
}

// Shared ground for the tests: the server logs what a box sends, the counter records its "changed"
// signals, and the item is the canvas item that boxes draw on. GoogleTest builds a new fixture for
// each test, so log and count start afresh.
class StyleBoxTest : public ::testing::Test {
protected:
	FakeVisualServer vs;
	ResourceChangeCounter *counter = nullptr;
	// Target of the draw calls; its id is compared with the first argument of the logged commands.
	RID item;

	void SetUp() override {
		counter = memnew(ResourceChangeCounter);
		// Creating the item is itself logged as a call, so a test that counts the whole log has to
		// allow for this one entry.
		item = vs.canvas_item_create();
	}
	// The boxes are local to the test bodies and have been released by now, so no box of a
	// finished test is still connected to the counter when it is deleted.
	void TearDown() override {
		vs.free(item);
		memdelete(counter);
	}
	// Counts from the moment of connection: setters called before watch() do not show up in the
	// count, which is why tests usually call it after their setup.
	void watch(Ref<StyleBox> p_sb) { p_sb->connect("changed", counter, "hit"); }

	// A w x h texture of the fake server.
	Ref<ImageTexture> texture(int p_w, int p_h) {
		// The pixels are left unset because the tests that use this look at the texture's size and
		// id, not at its content.
		Ref<ImageTexture> t = memnew(ImageTexture);
		Image img(p_w, p_h, false, Image::FORMAT_RGBA);
		t->create_from_image(img, 0);
		return t;
	}

	// The rectangles the flat box sent, with their colours.
	std::vector<StyleBoxFill> fills() const {
		// The order of the log is kept, since later fills paint over earlier ones and the tests
		// compare that order too. The log reaches back to the last clear_log(), so clear it before
		// the draw under test.
		std::vector<StyleBoxFill> out;
		for (const FakeVisualServer::Call &c : vs.calls_named("canvas_item_add_rect")) {
			// A rectangle sent to another canvas item fails the calling test here, although the
			// returned list leaves the item out.
			EXPECT_EQ((int)c.args[0], (int)item.get_id());
			out.push_back({ c.args[1], c.args[2] });
		}
		return out;
	}
};

// (left, top, right, bottom) of get_margin.
Rect2 style_box_margins(Ref<StyleBox> p_sb) {
	// Rect2 serves merely as a holder for four numbers: pos is (left, top) and size is (right,
	// bottom), so Rect2(1, 2, 3, 4) means right 3 and bottom 4, not a width and a height.
	return Rect2(p_sb->get_margin(MARGIN_LEFT), p_sb->get_margin(MARGIN_TOP), p_sb->get_margin(MARGIN_RIGHT), p_sb->get_margin(MARGIN_BOTTOM));
}

// ---- StyleBox --------------------------------------------------------------

TEST_F(StyleBoxTest, EveryNewBoxReportsItsStyleMarginsAndDefaultMarginsOverrideThem) {
	Ref<StyleBoxFlat> flat = memnew(StyleBoxFlat);
	flat->set_border_size(3);
	Ref<StyleBoxTexture> tex = memnew(StyleBoxTexture);
	tex->set_margin_size(MARGIN_LEFT, 1);
	tex->set_margin_size(MARGIN_TOP, 2);
	tex->set_margin_size(MARGIN_RIGHT, 3);
	tex->set_margin_size(MARGIN_BOTTOM, 4);
	struct {
		Ref<StyleBox> sb;
		Rect2 margins;
	} rows[] = {
		{ Ref<StyleBox>(memnew(StyleBoxEmpty)), Rect2(0, 0, 0, 0) },
		{ flat, Rect2(3, 3, 3, 3) },
		{ tex, Rect2(1, 2, 3, 4) },
		{ Ref<StyleBox>(memnew(StyleBoxImageMask)), Rect2(0, 0, 0, 0) },
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.sb->get_type().utf8().get_data());
		// A new box has -1 on each side, which means "not set": get_margin then falls back to the
		// margin of the style itself.
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(r.sb->get_default_margin((Margin)i), -1);
		EXPECT_EQ(style_box_margins(r.sb), r.margins);
		EXPECT_EQ(r.sb->get_save_type(), "StyleBox");
		EXPECT_EQ(r.sb->get_base_extension(), "sbx");

		// 0 overrides a larger style margin; a negative value gives it back.
		r.sb->set_default_margin(MARGIN_LEFT, 3);
		r.sb->set_default_margin(MARGIN_RIGHT, 5);
		r.sb->set_default_margin(MARGIN_TOP, 2);
		r.sb->set_default_margin(MARGIN_BOTTOM, 4);
		// Opposite sides add up: 3 + 5 across and 2 + 4 down. All four sides are overridden here,
		// so each row gives the same size whatever its style margins are.
		EXPECT_EQ(r.sb->get_minimum_size(), Size2(8, 6));
		EXPECT_EQ(r.sb->get_offset(), Point2(3, 2));
		// Zero counts as set. For the flat row the left margin drops from its border's 3 to 0
		// instead of falling back to 3.
		r.sb->set_default_margin(MARGIN_LEFT, 0);
		EXPECT_EQ(r.sb->get_margin(MARGIN_LEFT), 0);
		r.sb->set_default_margin(MARGIN_LEFT, -5);
		EXPECT_EQ(r.sb->get_margin(MARGIN_LEFT), r.margins.pos.x);
		// The negative number is stored as given and not normalised to -1, so code that asks
		// whether a side is set has to test for below zero, not for equality with -1.
		EXPECT_EQ(r.sb->get_default_margin(MARGIN_LEFT), -5);
	}
}

TEST_F(StyleBoxTest, SidesOutsideTheFourAndNaNOrNegativeBandsAreRefused) {
	Ref<StyleBoxTexture> tex = memnew(StyleBoxTexture);
	Ref<StyleBoxImageMask> mask = memnew(StyleBoxImageMask);
	watch(tex);
	// Each of the four arrays gets its own value, 1 to 4, so a refused call that wrote to the
	// wrong array or side would be seen in the checks at the end.
	for (int i = 0; i < 4; i++) {
		tex->set_default_margin((Margin)i, 1);
		tex->set_margin_size((Margin)i, 2);
		tex->set_expand_margin_size((Margin)i, 3);
		mask->set_expand_margin_size((Margin)i, 4);
	}
	// The valid calls above have already announced themselves, so the refused ones are measured
	// against this count and not against zero.
	const int changes = counter->count;
	const float nan = std::nanf("");
	// Content margins may be negative, so their setter needs a NaN check of its own. The other
	// setters test !(p_size >= 0), which refuses negatives and NaN at once because a comparison
	// with NaN is false; rewritten as p_size < 0 it would let NaN through. Getters given a bad
	// side report the error and return 0.
	const struct {
		const char *what;
		std::function<void()> call;
		const char *error;
	} rows[] = {
		{ "default side 4", [&] { tex->set_default_margin((Margin)4, 1); }, "Index p_margin out of size (4)." },
		{ "default side -1", [&] { tex->set_default_margin((Margin)-1, 1); }, "Index p_margin out of size (4)." },
		{ "default NaN", [&] { tex->set_default_margin(MARGIN_TOP, nan); }, "Condition ' Math::is_nan(p_value) ' is true." },
		{ "patch side 4", [&] { tex->set_margin_size((Margin)4, 1); }, "Index p_margin out of size (4)." },
		{ "patch negative", [&] { tex->set_margin_size(MARGIN_TOP, -1); }, "Condition ' !(p_size >= 0) ' is true." },
		{ "patch NaN", [&] { tex->set_margin_size(MARGIN_TOP, nan); }, "Condition ' !(p_size >= 0) ' is true." },
		{ "expand side 4", [&] { tex->set_expand_margin_size((Margin)4, 1); }, "Index p_expand_margin out of size (4)." },
		{ "expand negative", [&] { tex->set_expand_margin_size(MARGIN_TOP, -0.5f); }, "Condition ' !(p_size >= 0) ' is true." },
		{ "expand NaN", [&] { tex->set_expand_margin_size(MARGIN_TOP, nan); }, "Condition ' !(p_size >= 0) ' is true." },
		{ "mask side 4", [&] { mask->set_expand_margin_size((Margin)4, 1); }, "Index p_expand_margin out of size (4)." },
		{ "mask NaN", [&] { mask->set_expand_margin_size(MARGIN_TOP, nan); }, "Condition ' !(p_size >= 0) ' is true." },
		{ "mask negative", [&] { mask->set_expand_margin_size(MARGIN_TOP, -1); }, "Condition ' !(p_size >= 0) ' is true." },
		{ "get default side 4", [&] { EXPECT_EQ(tex->get_default_margin((Margin)4), 0); }, "Index p_margin out of size (4)." },
		{ "get margin side 7", [&] { EXPECT_EQ(tex->get_margin((Margin)7), 0); }, "Index p_margin out of size (4)." },
		{ "get patch side 4", [&] { EXPECT_EQ(tex->get_margin_size((Margin)4), 0); }, "Index p_margin out of size (4)." },
		{ "get expand side 4", [&] { EXPECT_EQ(tex->get_expand_margin_size((Margin)4), 0); }, "Index p_expand_margin out of size (4)." },
		{ "get mask side -1", [&] { EXPECT_EQ(mask->get_expand_margin_size((Margin)-1), 0); }, "Index p_expand_margin out of size (4)." },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.what);
		// A new capture for each row, so the list below holds this call's errors alone and a
		// second message would fail the row as well.
		OutputCapture cap;
		r.call();
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ r.error }));
	}
	// Nothing changed and nothing was announced.
	EXPECT_EQ(counter->count, changes);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(tex->get_default_margin((Margin)i), 1);
		EXPECT_EQ(tex->get_margin_size((Margin)i), 2);
		EXPECT_EQ(tex->get_expand_margin_size((Margin)i), 3);
		EXPECT_EQ(mask->get_expand_margin_size((Margin)i), 4);
	}
	// The content margins decide: 1 + 1 on each axis, not the 2 + 2 of the patch margins.
	EXPECT_EQ(tex->get_minimum_size(), Size2(2, 2));
}

// ---- StyleBoxTexture -------------------------------------------------------

TEST_F(StyleBoxTest, TextureBoxSizesFromItsNinePatch) {
	Ref<StyleBoxTexture> sb = memnew(StyleBoxTexture);
	EXPECT_EQ(sb->get_minimum_size(), Size2(0, 0));
	EXPECT_EQ(sb->get_center_size(), Size2(0, 0));
	sb->set_texture(texture(32, 32));
	for (int i = 0; i < 4; i++)
		sb->set_margin_size((Margin)i, 4);
	EXPECT_EQ(sb->get_margin(MARGIN_LEFT), 4);
	EXPECT_EQ(sb->get_minimum_size(), Size2(8, 8));
	// The texture's size less the minimum size: 32 - 4 - 4 = 24.
	EXPECT_EQ(sb->get_center_size(), Size2(24, 24));
	sb->set_default_margin(MARGIN_LEFT, 0);
	EXPECT_EQ(sb->get_minimum_size(), Size2(4, 8));
	// The centre follows the content margins, not the patch margins. With the left one overridden
	// to 0, the width is 32 - 0 - 4 = 28, although the left patch margin is still 4.
	EXPECT_EQ(sb->get_center_size(), Size2(28, 24));
	// A texture box has no mask of its own: a point far outside the rectangle still counts as a
	// hit.
	EXPECT_TRUE(sb->test_mask(Point2(-50, 900), Rect2(0, 0, 1, 1)));

	// Any resource that is no texture leaves the box without one.
	Ref<StyleBoxFlat> not_a_texture = memnew(StyleBoxFlat);
	watch(sb);
	sb->set_texture(not_a_texture);
	EXPECT_TRUE(sb->get_texture().is_null());
	EXPECT_EQ(sb->get_center_size(), Size2(0, 0));
	// The texture is already null here, yet the setter announces again; it does not compare the
	// old value with the new.
	sb->set_texture(RES());
	EXPECT_EQ(counter->count, 2); // every set_texture announces
}

TEST_F(StyleBoxTest, TextureBoxDrawsOneNinePatchGrownByTheExpandMargins) {
	Ref<StyleBoxTexture> sb = memnew(StyleBoxTexture);
	sb->draw(item, Rect2(10, 10, 100, 50));
	EXPECT_EQ(vs.count("canvas_item_add_style_box"), 0); // no texture: nothing

	Ref<ImageTexture> tex = texture(16, 16);
	sb->set_texture(tex);
	sb->set_margin_size(MARGIN_LEFT, 1);
	sb->set_margin_size(MARGIN_TOP, 2);
	sb->set_margin_size(MARGIN_RIGHT, 3);
	sb->set_margin_size(MARGIN_BOTTOM, 4);
	sb->set_expand_margin_size(MARGIN_LEFT, 2);
	// One side goes through the registered property, so the path by name is tested together with
	// the direct setters.
	sb->set("expand_margin/top", 3);
	sb->set_expand_margin_size(MARGIN_RIGHT, 4);
	sb->set_expand_margin_size(MARGIN_BOTTOM, 5);
	for (bool centre : { true, false }) {
		SCOPED_TRACE(centre);
		// Drops the draw of the previous pass; otherwise the second pass would find two commands.
		vs.clear_log();
		sb->set_draw_center(centre);
		sb->draw(item, Rect2(10, 10, 100, 50));
		const std::vector<FakeVisualServer::Call> calls = vs.calls_named("canvas_item_add_style_box");
		// Has to be an ASSERT: the lines below index into the list and would read past its end if
		// no command had been sent.
		ASSERT_EQ(calls.size(), 1u);
		const std::vector<Variant> &a = calls[0].args;
		ASSERT_EQ(a.size(), 7u);
		EXPECT_EQ((int)a[0], (int)item.get_id());
		// Grown outwards on each side: x 10 - 2 = 8, y 10 - 3 = 7, width 100 + 2 + 4 = 106, height
		// 50 + 3 + 5 = 58.
		EXPECT_EQ(Rect2(a[1]), Rect2(8, 7, 106, 58));
		EXPECT_EQ((int)a[2], (int)tex->get_rid().get_id());
		// The patch margins travel as two corners, (left, top) and then (right, bottom).
		EXPECT_EQ(Vector2(a[3]), Vector2(1, 2));
		EXPECT_EQ(Vector2(a[4]), Vector2(3, 4));
		EXPECT_EQ(bool(a[5]), centre);
		EXPECT_EQ(Color(a[6]), Color(1, 1, 1, 1));
	}
	// The content ignores the expand margins.
	EXPECT_EQ(sb->get_offset(), Point2(1, 2));
}

// ---- StyleBoxFlat ----------------------------------------------------------

TEST_F(StyleBoxTest, FlatBoxDrawsRingsThenTheCentreOnWholePixels) {
	const Color grey(0.6, 0.6, 0.6, 1);
	const Color white(1, 1, 1, 1), black(0, 0, 0, 1);
	const Color bg(0, 0, 1, 0.5), dark(0, 0, 0, 0.25);
	// Each ring is sent as bottom and right in the dark colour, then top and left in the light
	// one, so light wins the corners they share. When blending, ring i of n moves i / n of the way
	// to the fill in red, green and blue and keeps its own alpha: ring 1 of 2 turns dark (0, 0, 0,
	// 0.25) over (0, 0, 1, 0.5) into (0, 0, 0.5, 0.25).
	const struct {
		const char *what;
		int border;
		bool blend, centre;
		Color light, dark, bg;
		// Position and size are truncated separately: x 0.7 with width 10.9 gives 0 and 10.
		// Truncating the far edge, 11.6, would give a width of 11.
		Rect2 rect;
		// In sending order. For the border of a hundred thousand on a 4 x 3 rectangle, ring 0 uses
		// the whole of it, ring 1 the 2 x 1 left inside, and a third would have no width, so eight
		// fills are all there is and no centre follows.
		std::vector<StyleBoxFill> expect;
	} rows[] = {
		{ "default", 0, true, true, Color(0.8, 0.8, 0.8), Color(0.8, 0.8, 0.8), grey, Rect2(0, 0, 10, 10), { { Rect2(0, 0, 10, 10), grey } } },
		{ "truncated apart", 0, true, true, white, white, grey, Rect2(0.7, 2.5, 10.9, 4.2), { { Rect2(0, 2, 10, 4), grey } } },
		{ "negative border", -2, true, true, white, white, grey, Rect2(1, 1, 3, 3), { { Rect2(1, 1, 3, 3), grey } } },
		{ "one ring, pure although blending", 1, true, true, white, black, grey, Rect2(0, 0, 4, 3),
				{ { Rect2(0, 2, 4, 1), black }, { Rect2(3, 0, 1, 3), black }, { Rect2(0, 0, 4, 1), white }, { Rect2(0, 0, 1, 3), white }, { Rect2(1, 1, 2, 1), grey } } },
		{ "second ring half way, alpha kept", 2, true, true, white, dark, bg, Rect2(0, 0, 6, 6),
				{ { Rect2(0, 5, 6, 1), dark }, { Rect2(5, 0, 1, 6), dark }, { Rect2(0, 0, 6, 1), white }, { Rect2(0, 0, 1, 6), white },
						{ Rect2(1, 4, 4, 1), Color(0, 0, 0.5, 0.25) }, { Rect2(4, 1, 1, 4), Color(0, 0, 0.5, 0.25) },
						{ Rect2(1, 1, 4, 1), Color(0.5, 0.5, 1, 1) }, { Rect2(1, 1, 1, 4), Color(0.5, 0.5, 1, 1) }, { Rect2(2, 2, 2, 2), bg } } },
		{ "no blend, no centre, too small", 2, false, false, white, black, grey, Rect2(0, 0, 3, 3),
				{ { Rect2(0, 2, 3, 1), black }, { Rect2(2, 0, 1, 3), black }, { Rect2(0, 0, 3, 1), white }, { Rect2(0, 0, 1, 3), white },
						{ Rect2(1, 1, 1, 1), black }, { Rect2(1, 1, 1, 1), black }, { Rect2(1, 1, 1, 1), white }, { Rect2(1, 1, 1, 1), white } } },
		// Rings and the centre stop once there is no room: a border of
		// ten million took seconds a draw, ring after empty ring.
		{ "border of a hundred thousand", 100000, false, true, white, black, grey, Rect2(0, 0, 4, 3),
				{ { Rect2(0, 2, 4, 1), black }, { Rect2(3, 0, 1, 3), black }, { Rect2(0, 0, 4, 1), white }, { Rect2(0, 0, 1, 3), white },
						{ Rect2(1, 1, 2, 1), black }, { Rect2(2, 1, 1, 1), black }, { Rect2(1, 1, 2, 1), white }, { Rect2(1, 1, 1, 1), white } } },
		{ "no room at all", 3, false, true, white, black, grey, Rect2(5, 5, 0, 8), {} },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.what);
		Ref<StyleBoxFlat> sb = memnew(StyleBoxFlat);
		// The "default" row alone skips the setters, so it draws with the values a new box starts
		// with. The other rows differ in border or light colour and set everything.
		if (r.border != 0 || r.light != Color(0.8, 0.8, 0.8)) {
			sb->set_border_size(r.border);
			sb->set_border_blend(r.blend);
			sb->set("draw_bg", r.centre);
			sb->set_light_color(r.light);
			sb->set_dark_color(r.dark);
			sb->set_bg_color(r.bg);
		}
		vs.clear_log();
		sb->draw(item, r.rect);
		// Compares the order and the number of fills too, so an extra empty rectangle fails the
		// row.
		EXPECT_EQ(fills(), r.expect);
	}
}

TEST_F(StyleBoxTest, FlatBoxSettersAnnounceEveryChange) {
	Ref<StyleBoxFlat> sb = memnew(StyleBoxFlat);
	EXPECT_EQ(sb->get_bg_color(), Color(0.6, 0.6, 0.6, 1));
	EXPECT_EQ(sb->get_light_color(), Color(0.8, 0.8, 0.8, 1));
	EXPECT_EQ(sb->get_dark_color(), Color(0.8, 0.8, 0.8, 1));
	EXPECT_EQ(sb->get_border_size(), 0);
	EXPECT_TRUE(sb->get_border_blend());
	EXPECT_TRUE(sb->get_draw_center());
	EXPECT_EQ(sb->get_center_size(), Size2(0, 0));
	// Connected after the getters, so the count below covers just the setters that follow.
	watch(sb);
	sb->set_bg_color(Color(1, 0, 0));
	sb->set_light_color(Color(1, 0, 0));
	sb->set_dark_color(Color(1, 0, 0));
	sb->set_border_size(3);
	sb->set_border_blend(false);
	sb->set_draw_center(false);
	sb->set_default_margin(MARGIN_LEFT, 0);
	// Six setters of the flat box and one inherited from StyleBox, each announcing once.
	EXPECT_EQ(counter->count, 7);
	// The border gives 3 on each side, and the left override of 0 replaces it there alone.
	EXPECT_EQ(style_box_margins(sb), Rect2(0, 3, 3, 3));
	// The property is called draw_bg but stores the same flag as set_draw_center().
	EXPECT_EQ(sb->get("draw_bg"), Variant(false));
}

// ---- StyleBoxImageMask -----------------------------------------------------

// A w x h image whose pixels are white where p_on says so, else black.
Image style_box_mask_image(int p_w, int p_h, const std::function<bool(int, int)> &p_on) {
	// Black pixels are opaque as well, so the two kinds differ in brightness and not in alpha.
	Image img(p_w, p_h, false, Image::FORMAT_RGBA);
	for (int y = 0; y < p_h; y++)
		for (int x = 0; x < p_w; x++)
			img.put_pixel(x, y, p_on(x, y) ? Color(1, 1, 1, 1) : Color(0, 0, 0, 1));
	return img;
}

TEST_F(StyleBoxTest, ImageMaskPicksThePixelThatDecides) {
	Ref<StyleBoxImageMask> sb = memnew(StyleBoxImageMask);
	watch(sb);
	// Without an image nothing is hit, even for a point inside the rectangle.
	EXPECT_FALSE(sb->test_mask(Point2(1, 1), Rect2(0, 0, 10, 10))); // no image
	sb->draw(item, Rect2(0, 0, 10, 10));
	EXPECT_EQ(vs.calls().size(), 1u); // only the canvas item's creation
	EXPECT_EQ(sb->get_minimum_size(), Size2(0, 0));

	// One lit pixel at a time: the test is true exactly there.
	const struct {
		const char *what;
		int w, h;
		bool expand;
		// Used for all four sides. Within the bands one unit of the rectangle is one pixel of the
		// image; the part between them is scaled. In "right band", x 49.5 lies 0.5 from the right
		// edge and gives pixel 9, while y 25 gives 2 + (25 - 2) * 6 / 46 = 5.
		float margin;
		Rect2 rect;
		Point2 point;
		// Points before the first pixel are clamped to it in both modes. Past the far edge the
		// modes differ: an expanded mask clamps to the last pixel, so (50, 70) gives (9, 9), while
		// a mask at its own size answers false, as for 110 - 100 = 10 on a 10-pixel image.
		int px, py; // the decisive pixel; -1: none (the answer is false)
	} rows[] = {
		{ "scaled", 8, 8, true, 0, Rect2(0, 0, 80, 40), Point2(45, 10), 4, 2 },
		{ "left band", 10, 10, true, 2, Rect2(0, 0, 50, 50), Point2(1, 1), 1, 1 },
		{ "right band", 10, 10, true, 2, Rect2(0, 0, 50, 50), Point2(49.5, 25), 9, 5 },
		{ "middle", 10, 10, true, 2, Rect2(0, 0, 50, 50), Point2(25, 25), 5, 5 },
		{ "left of and above", 10, 10, true, 2, Rect2(0, 0, 50, 50), Point2(-3, -8), 0, 0 },
		{ "right of and below", 10, 10, true, 2, Rect2(0, 0, 50, 50), Point2(50, 70), 9, 9 },
		{ "own size", 10, 10, false, 0, Rect2(100, 100, 200, 200), Point2(105, 103), 5, 3 },
		{ "own size, before the corner", 10, 10, false, 0, Rect2(100, 100, 200, 200), Point2(90, 103), 0, 3 },
		{ "own size, past the image", 10, 10, false, 0, Rect2(100, 100, 200, 200), Point2(110, 103), -1, -1 },
		{ "bands wider than the image", 4, 4, true, 30, Rect2(0, 0, 100, 100), Point2(10, 10), -1, -1 },
		{ "thin rectangle", 4, 4, true, 0, Rect2(0, 0, 0.5, 10), Point2(0, 0), -1, -1 },
		{ "huge point", 4, 4, false, 0, Rect2(0, 0, 10, 10), Point2(3e38, 1), -1, -1 },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.what);
		sb->set_expand(r.expand);
		for (int i = 0; i < 4; i++)
			sb->set_expand_margin_size((Margin)i, r.margin);
		// Every pixel but the decisive one dark: false; only it lit: true.
		for (bool lit : { false, true }) {
			// The comparison with lit inverts the picture: for false every pixel but the decisive
			// one is white, for true that one alone is. Reading any neighbour fails both passes.
			// In rows with -1 no pixel matches, so the first image is all white and the answer
			// must still be false.
			sb->set_image(style_box_mask_image(r.w, r.h, [&](int x, int y) { return (x == r.px && y == r.py) == lit; }));
			EXPECT_EQ(sb->test_mask(r.point, r.rect), r.px >= 0 && lit) << lit;
		}
	}
	EXPECT_EQ(counter->count, 0); // the mask's setters announce nothing
}

// The grey value is the plain mean of red, green and blue, without weights per channel: (255, 127,
// 0) sums to 382 of 765 and misses, though its red is at full strength.
TEST_F(StyleBoxTest, ImageMaskCountsGreyAboveOneHalfAndIgnoresAlpha) {
	Ref<StyleBoxImageMask> sb = memnew(StyleBoxImageMask);
	const struct {
		uint8_t rgba[4];
		bool in;
	} rows[] = {
		{ { 255, 255, 255, 0 }, true }, // transparent white
		{ { 0, 0, 0, 255 }, false },
		{ { 128, 127, 128, 255 }, true }, // 383 / 765 just above one half
		{ { 127, 128, 127, 255 }, false }, // 382 / 765 just below
		{ { 255, 127, 0, 255 }, false },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(std::to_string(r.rgba[0]) + "," + std::to_string(r.rgba[1]) + "," + std::to_string(r.rgba[2]) + "," + std::to_string(r.rgba[3]));
		DVector<uint8_t> data;
		data.resize(4);
		{
			// The write access lives in a block of its own so that it is released before the data
			// is handed to the image.
			DVector<uint8_t>::Write w = data.write();
			for (int i = 0; i < 4; i++)
				w[i] = r.rgba[i];
		}
		sb->set_image(Image(1, 1, 0, Image::FORMAT_RGBA, data));
		// A single pixel under a rectangle of 1 x 1 leaves just one pixel to read, so the row
		// tests the threshold alone.
		EXPECT_EQ(sb->test_mask(Point2(0.5, 0.5), Rect2(0, 0, 1, 1)), r.in);
	}
}

// ---- Registration ----------------------------------------------------------

TEST_F(StyleBoxTest, PropertiesNameTheirSetterWithTheSideAsIndex) {
	struct Row {
		Ref<StyleBox> sb;
		// The middle field is the numeric value of the property's type, so the expected strings
		// depend on the order of that enumeration.
		std::vector<std::string> props; // "name:type:hint string"
	};
	Row rows[] = {
		{ Ref<StyleBox>(memnew(StyleBoxTexture)),
				{ "texture:18:Texture", "margin/left:3:0,2048,1", "margin/right:3:0,2048,1", "margin/top:3:0,2048,1", "margin/bottom:3:0,2048,1",
						"expand_margin/left:3:0,2048,1", "expand_margin/right:3:0,2048,1", "expand_margin/top:3:0,2048,1", "expand_margin/bottom:3:0,2048,1", "draw_center:1:" } },
		{ Ref<StyleBox>(memnew(StyleBoxFlat)),
				{ "bg_color:14:", "light_color:14:", "dark_color:14:", "border_size:2:0,4096", "border_blend:1:", "draw_bg:1:" } },
		{ Ref<StyleBox>(memnew(StyleBoxImageMask)),
				{ "image:15:", "expand:1:", "expand_margin/left:3:0,2048,1", "expand_margin/right:3:0,2048,1", "expand_margin/top:3:0,2048,1", "expand_margin/bottom:3:0,2048,1" } },
	};
	for (Row &r : rows) {
		SCOPED_TRACE(r.sb->get_type().utf8().get_data());
		// Registered in this order; the base's content margins in left,
		// right, top, bottom order.
		auto entries = [](const String &p_type) {
			List<PropertyInfo> list;
			// The last argument leaves out inherited properties, which is why StyleBox is listed
			// separately below.
			ObjectTypeDB::get_property_list(p_type, &list, true);
			std::vector<std::string> out;
			for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
				const PropertyInfo &pi = E->get();
				const std::string entry = (pi.name + ":" + itos(pi.type) + ":" + pi.hint_string).utf8().get_data();
				// The usage flags are not part of the entry string, so they are checked here, with
				// the entry as the message.
				EXPECT_EQ(pi.usage, (uint32_t)PROPERTY_USAGE_DEFAULT) << entry;
				out.push_back(entry);
			}
			return out;
		};
		const std::vector<std::string> own = entries(r.sb->get_type());
		const std::vector<std::string> base = entries("StyleBox");
		EXPECT_EQ(own, r.props);
		EXPECT_EQ(base, (std::vector<std::string>{ "content_margin/left:3:-1,2048,1", "content_margin/right:3:-1,2048,1", "content_margin/top:3:-1,2048,1", "content_margin/bottom:3:-1,2048,1" }));
	}

	// Per-side properties reach their side.
	Ref<StyleBoxTexture> sb = memnew(StyleBoxTexture);
	// In the order of the Margin values, so the index is the side. This differs from the order of
	// registration, which puts right before top.
	const char *sides[] = { "left", "top", "right", "bottom" };
	for (int i = 0; i < 4; i++) {
		// Tens tell the array and units the side: 12 is the right patch margin and 31 the top
		// content margin, so a property bound to the wrong setter or index reads back a wrong
		// number.
		sb->set(String("margin/") + sides[i], 10 + i);
		sb->set(String("expand_margin/") + sides[i], 20 + i);
		sb->set(String("content_margin/") + sides[i], 30 + i);
	}
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(sb->get_margin_size((Margin)i), 10 + i);
		EXPECT_EQ(sb->get_expand_margin_size((Margin)i), 20 + i);
		EXPECT_EQ(sb->get_default_margin((Margin)i), 30 + i);
	}
	// Scripts reach the overrides of the box's own class.
	sb->set_texture(texture(30, 20));
	// The content margins set above are what is subtracted, giving (-32, -44): the size is not
	// clamped at zero when the margins exceed the texture.
	EXPECT_EQ(Size2(sb->call("get_center_size")), Size2(30 - 30 - 32, 20 - 31 - 33));
	Ref<StyleBoxImageMask> mask = memnew(StyleBoxImageMask);
	EXPECT_EQ(bool(mask->call("test_mask", Point2(0, 0), Rect2(0, 0, 4, 4))), false);
	Ref<StyleBoxEmpty> empty = memnew(StyleBoxEmpty);
	// The empty box answers true outside its rectangle, while the mask without an image answers
	// false inside it, so one shared answer could not satisfy both calls.
	EXPECT_EQ(bool(empty->call("test_mask", Point2(-9, 0), Rect2(0, 0, 4, 4))), true);
}

} // namespace
