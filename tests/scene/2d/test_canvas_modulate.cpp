/*************************************************************************/
/*  test_canvas_modulate.cpp                                             */
/*************************************************************************/
// CanvasModulate over the recording server: the canvas's single tint as
// nodes enter, change and leave, in the order the writes land.

#include "sprite_test_util.h"

#include "scene/2d/canvas_modulate.h"
#include "scene/main/canvas_layer.h"

namespace {

using CanvasModulateTest = SpriteNodeTest;

// "canvas:r,g,b" of each canvas_set_modulate sent, with canvases numbered in
// first-seen order so the text does not depend on RID values.
std::string modulate_writes(FakeVisualServer *p_vs, std::vector<int> &r_canvases) {
	std::string s;
	for (const FakeVisualServer::Call &c : p_vs->calls_named("canvas_set_modulate")) {
		const int id = c.args[0];
		size_t k = 0;
		while (k < r_canvases.size() && r_canvases[k] != id)
			k++;
		if (k == r_canvases.size())
			r_canvases.push_back(id);
		const Color col = c.args[1];
		char buf[64];
		snprintf(buf, sizeof(buf), "%sc%d:%g,%g,%g", s.empty() ? "" : " ", (int)k, col.r, col.g, col.b);
		s += buf;
	}
	p_vs->clear_log();
	return s;
}

TEST_F(CanvasModulateTest, TheCanvasTintFollowsEntriesChangesAndExits) {
	std::vector<int> canvases;
	vs->clear_log();

	CanvasModulate *a = memnew(CanvasModulate);
	EXPECT_EQ(a->get_color(), Color(1, 1, 1, 1));
	a->set_color(Color(1, 0, 0, 1));
	EXPECT_EQ(modulate_writes(vs, canvases), "") << "outside the tree only stored";

	tree->get_root()->add_child(a);
	EXPECT_EQ(modulate_writes(vs, canvases), "c0:1,0,0");

	CanvasModulate *b = memnew(CanvasModulate);
	b->set_color(Color(0, 0, 1, 1));
	tree->get_root()->add_child(b);
	EXPECT_EQ(modulate_writes(vs, canvases), "c0:0,0,1") << "the last to enter decides";

	a->set_color(Color(0, 1, 0, 1));
	EXPECT_EQ(modulate_writes(vs, canvases), "c0:0,1,0") << "a change inside the tree writes at once";

	a->hide();
	frame();
	EXPECT_EQ(modulate_writes(vs, canvases), "") << "hiding keeps the tint";

	// The first to leave clears the canvas although the other stays.
	tree->get_root()->remove_child(b);
	EXPECT_EQ(modulate_writes(vs, canvases), "c0:1,1,1");

	// Moving under a canvas layer: white for the old canvas, the tint for the new.
	CanvasLayer *layer = memnew(CanvasLayer);
	tree->get_root()->add_child(layer);
	vs->clear_log();
	tree->get_root()->remove_child(a);
	layer->add_child(a);
	EXPECT_EQ(modulate_writes(vs, canvases), "c0:1,1,1 c1:0,1,0");

	memdelete(b);
}

} // namespace
