/*************************************************************************/
/*  test_rich_text_label.cpp                                             */
/*************************************************************************/
// RichTextLabel: the item tree built through the push and pop API and by
// the BBCode reader (tags, unmatched and unknown tags, colours, links,
// images, fonts missing from the theme), paragraphs, style look-ups and
// the bbcode properties.

#include "widget_test_util.h"

#include "scene/gui/rich_text_label.h"

#include <chrono>
#include <functional>

namespace {

typedef RichTextLabel RTL;

// The five fonts are separate objects, so a dump can tell by identity which theme entry a tag
// picked. The theme is filled before the label is placed.
class RichTextLabelTest : public WidgetTest {
protected:
	RTL *rt = nullptr;
	Ref<Font> bold, italics, bold_italics, mono;

	void SetUp() override {
		WidgetTest::SetUp();
		bold = named_font();
		italics = named_font();
		bold_italics = named_font();
		mono = named_font();
		theme->set_font("normal_font", "RichTextLabel", font);
		theme->set_font("bold_font", "RichTextLabel", bold);
		theme->set_font("italics_font", "RichTextLabel", italics);
		theme->set_font("bold_italics_font", "RichTextLabel", bold_italics);
		theme->set_font("mono_font", "RichTextLabel", mono);
		theme->set_color("default_color", "RichTextLabel", Color(0.5, 0.5, 0.5));
		rt = place(memnew(RTL), Rect2(0, 0, 200, 100));
	}

	// The font carries no name. Each call makes a new object of height 10, and just its identity
	// matters to font_name().
	Ref<Font> named_font() {
		Ref<Font> f = Ref<Font>(memnew(Font));
		f->set_height(10);
		return f;
	}
	std::string font_name(const Ref<Font> &p_font) const {
		if (p_font == bold)
			return "b";
		if (p_font == italics)
			return "i";
		if (p_font == bold_italics)
			return "bi";
		if (p_font == mono)
			return "mono";
		return p_font == font ? "normal" : "?";
	}
	static std::string s(const String &p_s) { return std::string(p_s.utf8().get_data()); }

	// The tree below the root: text as "abc", containers as kind{...}.
	std::string dump(const RTL::Item *p_item) const {
		// Recurses once per nesting level, so it suits the small trees of the tables and is not
		// used on the deep nesting below.
		std::string out;
		for (const List<RTL::Item *>::Element *e = p_item->subitems.front(); e; e = e->next()) {
			const RTL::Item *it = e->get();
			out += out.empty() ? "" : " ";
			switch (it->type) {
				// Leaves end with continue and skip the braces. Containers end with break and
				// reach the line that dumps their children, so an empty container still shows as
				// kind{}.
				case RTL::ITEM_TEXT: out += "\"" + s(static_cast<const RTL::ItemText *>(it)->text) + "\""; continue;
				case RTL::ITEM_NEWLINE: out += "nl" + std::to_string(static_cast<const RTL::ItemNewline *>(it)->line); continue;
				case RTL::ITEM_IMAGE: out += "img"; continue;
				case RTL::ITEM_FONT: out += font_name(static_cast<const RTL::ItemFont *>(it)->font); break;
				// The colour is written with alpha first: opaque red is ffff0000.
				case RTL::ITEM_COLOR: out += "color=" + s(static_cast<const RTL::ItemColor *>(it)->color.to_html()); break;
				case RTL::ITEM_UNDERLINE: out += "u"; break;
				case RTL::ITEM_ALIGN: out += "align" + std::to_string(static_cast<const RTL::ItemAlign *>(it)->align); break;
				case RTL::ITEM_INDENT: out += "indent" + std::to_string(static_cast<const RTL::ItemIndent *>(it)->level); break;
				case RTL::ITEM_LIST: out += "list" + std::to_string(static_cast<const RTL::ItemList *>(it)->list_type); break;
				case RTL::ITEM_META: out += "meta=" + s(static_cast<const RTL::ItemMeta *>(it)->meta); break;
				default: out += "?"; break;
			}
			out += "{" + dump(it) + "}";
		}
		return out;
	}
	// Hides the base fixture's member of the same name inside this class.
	std::string tree() const { return dump(rt->get_main()); }
};

// ---- Building ----

TEST_F(RichTextLabelTest, BuildingTable) {
	// A text starts with one paragraph, and each line break item opens another, its number being
	// that of the paragraph it opens. An alignment inserts such a break as its first child,
	// whereas a list does not.
	struct Row {
		const char *what;
		void (*build)(RTL *);
		const char *tree;
		int paragraphs;
	} rows[] = {
		{ "empty text", [](RTL *r) { r->add_text(""); }, "", 1 },
		{ "a line break", [](RTL *r) { r->add_text("\n"); }, "nl1", 2 },
		{ "a break between", [](RTL *r) { r->add_text("a\nb"); }, "\"a\" nl1 \"b\"", 2 },
		{ "runs merge", [](RTL *r) { r->add_text("ab"); r->add_text("cd"); }, "\"abcd\"", 1 },
		{ "a container splits", [](RTL *r) { r->add_text("ab"); r->push_color(Color(1, 0, 0)); r->add_text("cd"); }, "\"ab\" color=ffff0000{\"cd\"}", 1 },
		{ "pop leaves", [](RTL *r) { r->push_color(Color(1, 0, 0)); r->pop(); r->add_text("x"); }, "color=ffff0000{} \"x\"", 1 },
		{ "align opens a paragraph", [](RTL *r) { r->push_align(RTL::ALIGN_CENTER); r->add_text("a"); }, "align1{nl1 \"a\"}", 2 },
		{ "newline", [](RTL *r) { r->add_text("a"); r->add_newline(); }, "\"a\" nl1", 2 },
		{ "list and meta", [](RTL *r) { r->push_list(RTL::LIST_DOTS); r->push_meta("m"); r->add_text("x"); }, "list2{meta=m{\"x\"}}", 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		rt->clear();
		r.build(rt);
		EXPECT_EQ(tree(), r.tree);
		EXPECT_EQ(rt->get_paragraph_count(), r.paragraphs);
	}
}

// A refused call must leave both the tree and the current item alone. The messages are compared in
// call order: pop at the root, a list type past 0 to 2, a negative level, then a null font and a
// null image.
TEST_F(RichTextLabelTest, RefusedPushesAddNothing) {
	OutputCapture out;
	rt->pop();
	rt->push_list((RTL::ListType)3);
	rt->push_indent(-1);
	rt->push_font(Ref<Font>());
	rt->add_image(Ref<Texture>());
	EXPECT_EQ(out.errors(), (std::vector<std::string>{
									"Condition ' !current->parent ' is true.",
									"Index p_list out of size (3).",
									"Condition ' p_level<0 ' is true.",
									"Condition ' p_font.is_null() ' is true.",
									"Condition ' p_image.is_null() ' is true.",
							}));
	EXPECT_EQ(tree(), "");
}

TEST_F(RichTextLabelTest, ClearRestartsTheIndicesAndParagraphs) {
	rt->add_text("a\nb");
	rt->clear();
	rt->add_text("x");
	const RTL::Item *first = rt->get_main()->subitems.front()->get();
	EXPECT_EQ(first->index, 1);
	// The first paragraph must point at the new first item. A start kept from before clear() would
	// point at a deleted one.
	EXPECT_EQ(rt->get_paragraph(0).from, first);
	EXPECT_EQ(rt->get_paragraph_count(), 1);
}

TEST_F(RichTextLabelTest, StyleLookUpsAlongTheParentChain) {
	rt->push_color(Color(1, 0, 0));
	rt->push_underline();
	rt->push_meta(7);
	rt->push_indent(1);
	rt->push_indent(2);
	rt->push_font(bold); // inside the indents: their spaces are the base font's
	rt->add_text("x");
	// The current item is the innermost container, the font, and its last child is the text just
	// added. The accessors return const items while the look-ups take plain pointers, hence the
	// cast.
	RTL::Item *x = const_cast<RTL::Item *>(rt->get_current())->subitems.back()->get();
	EXPECT_EQ(rt->_find_font(x), bold);
	EXPECT_EQ(rt->_find_color(x, Color()), Color(1, 0, 0));
	EXPECT_TRUE(rt->_find_underline(x));
	Variant meta;
	EXPECT_TRUE(rt->_find_meta(x, &meta));
	EXPECT_EQ((int)meta, 7);
	// No alignment was pushed, so the walk reaches the root and falls back to left.
	EXPECT_EQ(rt->_find_align(x), RTL::ALIGN_LEFT);
	// Levels 1 + 2, four spaces each, of 6 px.
	EXPECT_EQ(rt->_find_margin(x, font), 12 * 6);

	// Document order through _get_next_item.
	int count = 0;
	// Starts below zero so that a root with index 0 passes the first comparison.
	int last = -1;
	for (RTL::Item *it = const_cast<RTL::Item *>(rt->get_main()); it; it = RTL::_get_next_item(it)) {
		EXPECT_GT(it->index, last);
		last = it->index;
		count++;
	}
	// The root, six pushed containers, the text, and one line break inside each of the two
	// indents.
	EXPECT_EQ(count, 10);
}

// Each indent counts in the font above it, the nearest font item first;
// a margin too wide for any view stops at 2^24 px.
TEST_F(RichTextLabelTest, MarginAddsEachIndentInTheFontAboveIt) {
	Ref<Font> wide = named_font();
	// Gives the space an advance of 10, against 6 in the base font, so the sums show which font
	// each indent was measured in.
	wide->add_char(' ', 0, Rect2(), Size2(), 10);
	struct Row {
		const char *what;
		int tab_size;
		std::function<void(RTL *, const Ref<Font> &)> build;
		int margin;
	} rows[] = {
		{ "indent, wide, indent", 4, [](RTL *r, const Ref<Font> &w) { r->push_indent(1); r->push_font(w); r->push_indent(2); }, 2 * 4 * 10 + 1 * 4 * 6 },
		{ "wide, indent, indent", 4, [](RTL *r, const Ref<Font> &w) { r->push_font(w); r->push_indent(1); r->push_indent(2); }, 3 * 4 * 10 },
		{ "indent, wide, indent, normal, indent", 2, [](RTL *r, const Ref<Font> &w) { r->push_indent(1); r->push_font(w); r->push_indent(2); r->push_font(r->get_font("normal_font")); r->push_indent(3); }, 3 * 2 * 6 + 2 * 2 * 10 + 1 * 2 * 6 },
		{ "no indent", 4, [](RTL *r, const Ref<Font> &w) { r->push_font(w); }, 0 },
		{ "tab size 2e9", 2000000000, [](RTL *r, const Ref<Font> &) { r->push_indent(3); }, 1 << 24 },
		{ "tab size -2e9", -2000000000, [](RTL *r, const Ref<Font> &) { r->push_indent(3); }, -(1 << 24) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		rt->clear();
		// Set for each row, so no row depends on the tab size of the one before.
		rt->set_tab_size(r.tab_size);
		r.build(rt, wide);
		rt->add_text("x");
		RTL::Item *x = const_cast<RTL::Item *>(rt->get_current())->subitems.back()->get();
		EXPECT_EQ(rt->_find_margin(x, font), r.margin);
	}
}

// Nesting as deep as markup can make: deleting the tree used to recurse
// once per level (300,000 levels overflowed the stack), and each line's
// margin walked to the root once per indent above it (3,000 levels took
// a minute to lay out).
TEST_F(RichTextLabelTest, DeepNestingIsDeletedAndLaidOut) {
	// The tags are left open, so each one nests inside the last. Underlines open no paragraph,
	// which is why the count stays at 1.
	String deep;
	for (int i = 0; i < 300000; i++)
		deep += "[u]";
	rt->set_use_bbcode(true);
	rt->parse_bbcode(deep + "x");
	EXPECT_EQ(rt->get_paragraph_count(), 1);
	// Deletes the whole chain and must do so without one stack frame per level.
	rt->clear();

	const int levels = 3000;
	for (int i = 0; i < levels; i++) {
		rt->push_indent(1);
		rt->add_text("x\n");
	}
	const auto start = std::chrono::steady_clock::now();
	rt->update();
	// Layout happens with the redraw, so the flush has to lie inside the measured time.
	flush();
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
	// Each level adds two paragraphs, one from the indent and one from the line break in the text,
	// on top of the first.
	EXPECT_EQ(rt->get_paragraph_count(), 2 * levels + 1);
}

// ---- BBCode ----

TEST_F(RichTextLabelTest, BBCodeTable) {
	// Unknown tags, tags in capitals and closing tags that do not match the innermost open one
	// stay in the text as written. Bold within italics and italics within bold both pick the
	// combined font. An unknown colour name takes the theme's 0.5 grey, where 0.5 * 255 = 127.5 is
	// cut to 7f. A url without a value uses its text as the target.
	struct Row {
		const char *markup, *tree;
	} rows[] = {
		{ "[b]bold[/b] plain", "b{\"bold\"} \" plain\"" },
		{ "[b][i]x[/i][/b]", "b{bi{\"x\"}}" },
		{ "[i][b]x[/b][/i]", "i{bi{\"x\"}}" },
		{ "[b]x[/i]y[/b]", "b{\"x[/i]y\"}" },
		{ "[/b]x", "\"[/b]x\"" },
		{ "a[b", "\"a[b\"" },
		{ "[[b]x", "\"[\" b{\"x\"}" },
		{ "[unknown]x", "\"[unknown]x\"" },
		{ "[B]x", "\"[B]x\"" },
		{ "[color=teal]x[/color]", "color=ff008080{\"x\"}" },
		{ "[color=Red]x", "color=ff7f7f7f{\"x\"}" }, // the theme's default_color
		{ "[color=#80ff0000]x", "color=80ff0000{\"x\"}" },
		{ "[url=target]click[/url]", "meta=target{\"click\"}" },
		{ "[url]target[/url]", "meta=target{\"target\"}" },
		{ "[u]a[/u][s]b[/s][code]c[/code]", "u{\"a\"} u{\"b\"} mono{\"c\"}" },
		{ "[center]a[/center]b", "align1{nl1 \"a\"} \"b\"" },
		{ "[indent]a[indent]b", "indent1{nl1 \"a\" indent2{nl2 \"b\"}}" },
		{ "[ul]a[/ul][ol]b", "list2{\"a\"} list0{\"b\"}" },
		{ "[img]res://missing.png[/img]x", "\"x\"" },
		{ "[font=res://missing.fnt]x[/font]", "normal{\"x\"}" },
		{ "[b]open", "b{\"open\"}" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.markup);
		OutputCapture out; // the "#" colours and missing files report
		// parse_bbcode() replaces the earlier content, so the rows need no clear(). Missing files
		// do not fail the parse: the image is left out and the font becomes the normal one.
		EXPECT_EQ(rt->parse_bbcode(r.markup), OK);
		EXPECT_EQ(tree(), r.tree);
	}
	// Tags left open stay open: the next append writes into them, and
	// knows no open tag it could close.
	rt->parse_bbcode("[b]a");
	rt->append_bbcode("b[/b]c");
	EXPECT_EQ(tree(), "b{\"ab[/b]c\"}");
}

// With a theme font missing, [b] adds nothing: its closing tag must not
// leave the colour around it, or y is drawn uncoloured.
TEST_F(RichTextLabelTest, RefusedFontPushKeepsTheEnclosingTag) {
	Ref<Theme> bare = Ref<Theme>(memnew(Theme));
	bare->set_color("default_color", "RichTextLabel", Color(0.5, 0.5, 0.5));
	rt->set_theme(bare);
	// The default font is taken away as well, so that it cannot stand in for the missing bold
	// font.
	Theme::set_default_font(Ref<Font>());
	OutputCapture out;
	rt->parse_bbcode("[color=red][b]x[/b]y[/color]z");
	// As [b] opened nothing, its closing tag matches no open tag and stays as text. The colour is
	// still open for y and is closed by its own tag, which leaves z outside.
	EXPECT_EQ(tree(), "color=ffff0000{\"x[/b]y\"} \"z\"");
}

TEST_F(RichTextLabelTest, BBCodeProperties) {
	RTL *outside = memnew(RTL);
	outside->set_use_bbcode(true);
	outside->set_bbcode("[b]x[/b]");
	EXPECT_EQ(outside->get_main()->subitems.size(), 0); // built on entering
	place(outside, Rect2(0, 0, 50, 50));
	EXPECT_EQ(dump(outside->get_main()), "b{\"x\"}");
	// Inside the tree, setting the property rebuilds the items at once, and the old ones are
	// replaced.
	outside->set("bbcode/bbcode", "[i]y");
	EXPECT_EQ(dump(outside->get_main()), "i{\"y\"}");
	outside->set_use_bbcode(false);
	outside->set_bbcode("z");
	// With bbcode off the new text is stored and can be read back, but the items built earlier
	// stay.
	EXPECT_EQ(dump(outside->get_main()), "i{\"y\"}");
	EXPECT_EQ(s(outside->get("bbcode/bbcode")), "z");
	rt->parse_bbcode("[b]q");
	// parse_bbcode() builds items without storing its markup, so the property still reads empty.
	EXPECT_EQ(s(rt->get_bbcode()), "");
}

} // namespace
