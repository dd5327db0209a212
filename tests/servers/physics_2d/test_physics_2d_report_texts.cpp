/*************************************************************************/
/*  test_physics_2d_report_texts.cpp                                     */
/*************************************************************************/
// The fixed texts of the 2D server's refusals, each compared as the whole
// line the report prints: the check is quoted as it is written, so a change
// of spacing inside a check's parentheses fails here.

#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include "space_test_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

class Physics2DReportTextTest : public SpaceTestBase {};

TEST_F(Physics2DReportTextTest, RefusalsPrintTheirFixedLines) {
	Body2DSW outside; // in no space
	Body2DSW other;
	PinJoint2DSW pin(Vector2(0.5, 0), &outside, &other);
	Body2DSW reporting;
	CircleShape2DSW circle;
	varlo_test::expect_report_lines({
			{ "pin of a body in no space", [&] { EXPECT_FALSE(pin.setup(0.1)); }, { "ERROR: setup: Condition ' !space ' is true. returned: false;" } },
			{ "negative contact report size", [&] { reporting.set_max_contacts_reported(-3); }, { "ERROR: resize: Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER" } },
			{ "circle radius not a number", [&] { circle.set_data("wide"); }, { "ERROR: set_data: Condition ' !p_data.is_num() ' is true." } },
	});
}

} // namespace
