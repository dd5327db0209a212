/*************************************************************************/
/*  test_position_2d.cpp                                                 */
/*************************************************************************/
// Position2D and YSort over the recording server: the marker's cross only
// under the editor hint, its fixed rectangle, and the sort flag handed to
// the server from construction on.

#include "sprite_test_util.h"

#include "scene/2d/position_2d.h"
#include "scene/2d/y_sort.h"

namespace {

using MarkerNodeTest = SpriteNodeTest;

TEST_F(MarkerNodeTest, CrossOnlyUnderTheEditorHint) {
	const struct {
		bool hint;
		std::vector<std::vector<Variant> > lines;
	} cases[] = {
		{ false, {} },
		{ true, { { Vector2(-10, 0), Vector2(10, 0), Color(1, 0.5, 0.5, 1), 1.0 }, { Vector2(0, -10), Vector2(0, 10), Color(0.5, 1, 0.5, 1), 1.0 } } },
	};
	for (const auto &c : cases) {
		tree->set_editor_hint(c.hint);
		vs->clear_log();
		Position2D *p = add_node<Position2D>();
		frame(); // entering the tree alone asks for the redraw
		std::vector<std::vector<Variant> > lines;
		for (const FakeVisualServer::Call &call : vs->calls_named("canvas_item_add_line")) {
			EXPECT_EQ(call.args[0], Variant(ci_id(p)));
			lines.push_back(std::vector<Variant>(call.args.begin() + 1, call.args.end()));
		}
		EXPECT_EQ(lines, c.lines) << c.hint;
		EXPECT_EQ(p->get_item_rect(), Rect2(-10, -10, 20, 20)) << c.hint;
		memdelete(p);
	}
}

TEST_F(MarkerNodeTest, YSortSendsItsFlagEveryTime) {
	vs->clear_log();
	YSort *y = memnew(YSort);
	EXPECT_TRUE(y->is_sort_enabled());
	y->set_sort_enabled(false);
	y->set_sort_enabled(false);
	y->set("sort/enabled", true);
	const int id = ci_id(y);
	std::vector<std::vector<Variant> > sent;
	for (const FakeVisualServer::Call &call : vs->calls_named("canvas_item_set_sort_children_by_y"))
		sent.push_back(call.args);
	const std::vector<std::vector<Variant> > want = { { id, true }, { id, false }, { id, false }, { id, true } };
	EXPECT_EQ(sent, want);
	EXPECT_TRUE(y->is_sort_enabled());
	memdelete(y);
}

} // namespace
