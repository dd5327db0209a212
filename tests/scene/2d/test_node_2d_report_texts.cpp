/*************************************************************************/
/*  test_node_2d_report_texts.cpp                                        */
/*************************************************************************/
// The fixed texts of the 2D nodes' refusals, each compared as the whole
// line the report prints: the check is quoted as it is written, so a change
// of spacing inside a check's parentheses fails here.

#include "sprite_test_util.h"

#include "scene/2d/sprite.h"

namespace {

TEST_F(SpriteNodeTest, RefusalsPrintTheirFixedLines) {
	Sprite *sprite = memnew(Sprite);
	varlo_test::expect_report_lines({
			{ "no rows of frames", [&] { sprite->set_vframes(0); }, { "ERROR: set_vframes: Condition ' p_amount<1 ' is true." } },
			{ "no columns of frames", [&] { sprite->set_hframes(0); }, { "ERROR: set_hframes: Condition ' p_amount<1 ' is true." } },
			{ "frame past the sheet", [&] { sprite->set_frame(1); }, { "ERROR: set_frame: Index p_frame out of size (vframes*hframes)." } },
			{ "blend mode past the last", [&] { sprite->set_blend_mode(CanvasItem::BlendMode(7)); }, { "ERROR: set_blend_mode: Index p_blend_mode out of size (5)." } },
	});
	memdelete(sprite);
}

} // namespace
