/*************************************************************************/
/*  test_container_simple.cpp                                            */
/*************************************************************************/
// The simple controls: panel, texture frame, reference frame and the
// separators (minimum sizes and what each draws), and a captioned child of
// a vertical box.

#include "control_test_util.h"

#include "core/image.h"
#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/panel.h"
#include "scene/gui/reference_frame.h"
#include "scene/gui/separator.h"
#include "scene/gui/texture_frame.h"

namespace {

// A style box that records where it is drawn and has a fixed centre size.
class RecordingStyle : public StyleBox {
	OBJ_TYPE(RecordingStyle, StyleBox);

public:
	Size2 center;
	// Mutable because draw() is const. The list is not cleared between draws, so a test that
	// redraws with the same style sees the running total.
	mutable std::vector<Rect2> rects;
	// Zero margins, so that the style adds nothing but its centre size to what a control measures.
	float get_style_margin(Margin p_margin) const override { return 0; }
	Size2 get_center_size() const override { return center; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override { rects.push_back(p_rect); }
};

// Helpers for controls tested one at a time. make() flushes before it returns, so the first layout
// and drawing are over before a test attaches its recording style. redraw() then isolates one
// drawing pass.
class SimpleControlTest : public ControlTreeTest {
protected:
	template <class T>
	T *make(Size2 p_size) {
		T *c = memnew(T);
		root()->add_child(c);
		c->set_size(p_size);
		flush();
		return c;
	}

	void redraw(CanvasItem *p_item) {
		// Cleared before the update is requested, so that the log afterwards holds the calls of
		// this flush and none from earlier ones.
		vs->clear_log();
		p_item->update();
		flush();
	}
};

TEST_F(SimpleControlTest, SeparatorsMeasureAndDrawACentredLine) {
	struct Row {
		bool vertical;
		Size2 size, center, min;
		Rect2 drawn;
	};
	const Row rows[] = {
		{ false, Size2(100, 9), Size2(0, 2), Size2(4, 3), Rect2(0, 3, 100, 2) },
		{ true, Size2(9, 100), Size2(2, 0), Size2(3, 4), Rect2(3, 0, 2, 100) },
	};
	for (const Row &row : rows) {
		// The casts give both branches one type: pointers to the two sibling classes do not
		// convert to each other. The separator starts at size zero and gets the row's size after
		// its minimum has been checked.
		Separator *s = row.vertical ? (Separator *)make<VSeparator>(Size2()) : (Separator *)make<HSeparator>(Size2());
		s->add_constant_override("separation", 4);
		Ref<RecordingStyle> style = memnew(RecordingStyle);
		style->center = row.center;
		s->add_style_override("separator", style);
		EXPECT_EQ(s->get_minimum_size(), row.min) << row.vertical;
		s->set_size(row.size);
		redraw(s);
		// The override, the resize and update() all come before one flush, and a single draw is
		// expected from them together.
		ASSERT_EQ(style->rects.size(), 1u);
		// The line runs the full length and is centred across it: (9 - 2) / 2 = 3.5 goes down to
		// 3.
		EXPECT_EQ(style->rects[0], row.drawn) << row.vertical;
	}
}

TEST_F(SimpleControlTest, PanelDrawsItsStyleOverItsRect) {
	Panel *p = make<Panel>(Size2(30, 20));
	Ref<RecordingStyle> style = memnew(RecordingStyle);
	p->add_style_override("panel", style);
	redraw(p);
	ASSERT_EQ(style->rects.size(), 1u);
	// The rectangle is in the panel's own coordinates, hence the origin at 0, 0.
	EXPECT_EQ(style->rects[0], Rect2(0, 0, 30, 20));
}

TEST_F(SimpleControlTest, ReferenceFrameDrawsOnlyWhileEditing) {
	ReferenceFrame *f = make<ReferenceFrame>(Size2(30, 20));
	Ref<RecordingStyle> style = memnew(RecordingStyle);
	f->add_style_override("border", style);
	redraw(f);
	EXPECT_EQ(style->rects.size(), 0u);
	// The same frame and style are kept, so the count going from 0 to 1 can come from nothing but
	// the editor hint. The hint is read when drawing, which is why a second redraw follows.
	tree->set_editor_hint(true);
	redraw(f);
	EXPECT_EQ(style->rects.size(), 1u);
}

TEST_F(SimpleControlTest, TextureFrameSizesAndStretches) {
	TextureFrame *f = make<TextureFrame>(Size2(100, 100));
	// Without a texture the frame asks for no room and sends no texture rectangle.
	EXPECT_EQ(f->get_minimum_size(), Size2(0, 0));
	redraw(f);
	EXPECT_EQ(vs->calls_named("canvas_item_add_texture_rect").size(), 0u);

	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create(64, 32, Image::FORMAT_RGBA);
	f->set_texture(tex);
	f->set_modulate(Color(1, 0, 0, 1));
	EXPECT_EQ(f->get_minimum_size(), Size2(64, 32));
	redraw(f);
	std::vector<FakeVisualServer::Call> calls = vs->calls_named("canvas_item_add_texture_rect");
	ASSERT_EQ(calls.size(), 1u);
	// Without expand the texture keeps its own 64 by 32, although the control is 100 by 100.
	EXPECT_EQ(Rect2(calls[0].args[1]), Rect2(0, 0, 64, 32));
	EXPECT_EQ(Color(calls[0].args[4]), Color(1, 0, 0, 1));

	// Expand changes two things together: the texture no longer sets the minimum size, and it is
	// stretched over the whole control.
	f->set_expand(true);
	EXPECT_EQ(f->get_minimum_size(), Size2(0, 0));
	redraw(f);
	// The calls have to be fetched again, because calls holds the result of the earlier redraw.
	calls = vs->calls_named("canvas_item_add_texture_rect");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(Rect2(calls[0].args[1]), Rect2(0, 0, 100, 100));
}

TEST_F(SimpleControlTest, MarginChildGetsACaptionAbove) {
	VBoxContainer *box = make<VBoxContainer>(Size2(100, 100));
	ControlProbe *c = memnew(ControlProbe);
	MarginContainer *mc = box->add_margin_child("Name", c, true);
	ASSERT_TRUE(mc != nullptr);
	// The control becomes a child of the new margin container, not of the box itself, and is freed
	// along with the tree.
	EXPECT_EQ(c->get_parent(), mc);
	// The true passed as the last argument asks for expansion, which shows in the vertical flags
	// of the wrapper.
	EXPECT_EQ(mc->get_v_size_flags(), Control::SIZE_EXPAND_FILL);
	// The margin container is the last child and its caption comes just before it, hence the count
	// minus 2.
	Label *caption = Object::cast_to<Label>(box->get_child(box->get_child_count() - 2));
	ASSERT_TRUE(caption != nullptr);
	EXPECT_EQ(caption->get_text(), "Name");
}

TEST_F(SimpleControlTest, ClassesRegisterUnderTheirParents) {
	struct Row {
		const char *type, *parent;
		// False for the shared bases Separator, BoxContainer and SplitContainer, which can be
		// looked up by name but not created; their horizontal or vertical subclasses are created
		// instead.
		bool instanced;
	};
	const Row rows[] = {
		{ "Label", "Range", true },
		{ "Range", "Control", true },
		{ "Panel", "Control", true },
		{ "TextureFrame", "Control", true },
		{ "ReferenceFrame", "Control", true },
		{ "Separator", "Control", false },
		{ "HSeparator", "Separator", true },
		{ "Container", "Control", true },
		{ "BoxContainer", "Container", false },
		{ "VBoxContainer", "BoxContainer", true },
		{ "GridContainer", "Container", true },
		{ "CenterContainer", "Container", true },
		{ "MarginContainer", "Container", true },
		{ "PanelContainer", "Container", true },
		{ "SplitContainer", "Container", false },
		{ "HSplitContainer", "SplitContainer", true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		EXPECT_TRUE(ObjectTypeDB::is_type(row.type, row.parent));
		EXPECT_EQ(ObjectTypeDB::can_instance(row.type), row.instanced);
	}
}

} // namespace
