/*************************************************************************/
/*  test_back_buffer_copy.cpp                                            */
/*************************************************************************/
// BackBufferCopy over the recording server: the copy request its canvas item
// carries for each mode and rectangle, from construction on.

#include "sprite_test_util.h"

#include "scene/2d/back_buffer_copy.h"

#include <functional>

namespace {

using BackBufferCopyTest = SpriteNodeTest;

// enable and rectangle of the last copy request sent, or "none".
std::string copy_request(FakeVisualServer *p_vs, const BackBufferCopy *p_node) {
	// A call with an empty name means that no such request was logged since the last clear_log().
	const FakeVisualServer::Call c = p_vs->last("canvas_item_set_copy_to_backbuffer");
	if (c.name.empty())
		return "none";
	EXPECT_EQ(c.args[0], Variant(ci_id(p_node)));
	const Rect2 r = c.args[2];
	char buf[96];
	// %g drops trailing zeros, so whole numbers print as "1,2,3,4". Four numbers of at most 12
	// characters, three commas and "off " make 55, well within the buffer.
	snprintf(buf, sizeof(buf), "%s %g,%g,%g,%g", (bool)c.args[1] ? "on" : "off", r.pos.x, r.pos.y, r.size.x, r.size.y);
	return buf;
}

TEST_F(BackBufferCopyTest, RequestPerModeAndRect) {
	// Cleared before construction, so the request found next was sent by the constructor; the node
	// is not in a tree.
	vs->clear_log();
	BackBufferCopy *b = memnew(BackBufferCopy);
	EXPECT_EQ(copy_request(vs, b), "on -100,-100,200,200") << "a new node asks without any call";
	EXPECT_EQ(b->get_copy_mode(), BackBufferCopy::COPY_MODE_RECT);

	const struct {
		const char *name;
		std::function<void(BackBufferCopy *)> step;
		const char *request; // the request sent by the step, or "none"
		Rect2 item_rect;
	} steps[] = {
		{ "rect", [](BackBufferCopy *n) { n->set_rect(Rect2(1, 2, 3, 4)); }, "on 1,2,3,4", Rect2(1, 2, 3, 4) },
		{ "same rect again", [](BackBufferCopy *n) { n->set_rect(Rect2(1, 2, 3, 4)); }, "on 1,2,3,4", Rect2(1, 2, 3, 4) },
		{ "viewport", [](BackBufferCopy *n) { n->set_copy_mode(BackBufferCopy::COPY_MODE_VIEWPORT); }, "on 0,0,0,0", Rect2(1, 2, 3, 4) },
		{ "rect under viewport mode", [](BackBufferCopy *n) { n->set_rect(Rect2(5, 5, 5, 5)); }, "on 0,0,0,0", Rect2(5, 5, 5, 5) },
		{ "disabled", [](BackBufferCopy *n) { n->set_copy_mode(BackBufferCopy::COPY_MODE_DISALED); }, "off 0,0,0,0", Rect2(5, 5, 5, 5) },
		{ "rect while disabled", [](BackBufferCopy *n) { n->set_rect(Rect2(6, 6, 6, 6)); }, "off 0,0,0,0", Rect2(6, 6, 6, 6) },
		{ "back to rect", [](BackBufferCopy *n) { n->set_copy_mode(BackBufferCopy::COPY_MODE_RECT); }, "on 6,6,6,6", Rect2(6, 6, 6, 6) },
		{ "unknown mode: stored, nothing sent", [](BackBufferCopy *n) { n->set("copy_mode", 7); }, "none", Rect2(6, 6, 6, 6) },
		{ "rect under an unknown mode", [](BackBufferCopy *n) { n->set_rect(Rect2(0, 0, 1, 1)); }, "none", Rect2(0, 0, 1, 1) },
	};
	// The steps build on one node. A rectangle set under another mode is stored and shows in
	// get_item_rect() at once, but reaches the server when the rectangle mode returns: 6,6,6,6 is
	// set while disabled and sent by "back to rect". Setting an equal rectangle sends the request
	// again.
	for (const auto &s : steps) {
		vs->clear_log();
		s.step(b);
		EXPECT_EQ(copy_request(vs, b), s.request) << s.name;
		EXPECT_EQ(b->get_item_rect(), s.item_rect) << s.name;
	}
	EXPECT_EQ((int)b->get("copy_mode"), 7);
	memdelete(b);
}

// The request goes to the server directly from set_rect(), so a new rectangle needs no redraw, and
// no "item_rect_changed" is emitted although get_item_rect() changes.
TEST_F(BackBufferCopyTest, RectChangesNeitherRedrawNorAnnounce) {
	BackBufferCopy *b = add_node<BackBufferCopy>();
	watch(b, { "item_rect_changed" });
	EXPECT_EQ(redraws_after(b, [&] { b->set_rect(Rect2(0, 0, 10, 10)); }), 0);
	EXPECT_EQ(take(), "");
}

} // namespace
