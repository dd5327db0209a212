/*************************************************************************/
/*  test_box_supports.cpp                                                */
/*************************************************************************/
// A box's face corners along each of its six face directions: the four
// corners of the face, in order around it.

#include "servers/physics/shape_sw.h"

#include "shape_sw_test_util.h"

#include <gtest/gtest.h>

#include <vector>

using namespace shape3d_test;

namespace {

TEST(BoxSupports, EveryFaceGivesItsCornersInOrderAroundIt) {
	// The three numbers are half extents: the corners lie at x = ±1, y = ±2, z = ±3, so mixing up
	// two axes changes the result.
	auto b = box(Vector3(1, 2, 3));
	struct Row {
		const char *name;
		Vector3 dir;
		std::vector<Vector3> expected;
	};
	// Neighbouring corners differ in one coordinate. The last direction is slightly tilted and
	// must still give the whole face, not an edge or a single corner.
	const Row rows[] = {
		{ "x face", Vector3(1, 0, 0), { Vector3(1, -2, 3), Vector3(1, 2, 3), Vector3(1, 2, -3), Vector3(1, -2, -3) } },
		{ "-x face", Vector3(-1, 0, 0), { Vector3(-1, 2, 3), Vector3(-1, -2, 3), Vector3(-1, -2, -3), Vector3(-1, 2, -3) } },
		{ "y face", Vector3(0, 1, 0), { Vector3(1, 2, -3), Vector3(1, 2, 3), Vector3(-1, 2, 3), Vector3(-1, 2, -3) } },
		{ "-y face", Vector3(0, -1, 0), { Vector3(1, -2, 3), Vector3(1, -2, -3), Vector3(-1, -2, -3), Vector3(-1, -2, 3) } },
		{ "z face", Vector3(0, 0, 1), { Vector3(-1, 2, 3), Vector3(1, 2, 3), Vector3(1, -2, 3), Vector3(-1, -2, 3) } },
		{ "-z face, a little off", Vector3(0.0002f, -0.0001f, -1), { Vector3(1, 2, -3), Vector3(-1, 2, -3), Vector3(-1, -2, -3), Vector3(1, -2, -3) } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Vector3 out[16];
		// Starts at a count no row expects, so a call that leaves it unset fails.
		int amount = -1;
		b->get_supports(row.dir, 16, out, amount);
		// Must stop here on a mismatch, since the next line reads four entries of out.
		ASSERT_EQ(amount, 4);
		// Compares element by element, so the starting corner and the direction round the face
		// count too.
		EXPECT_EQ(std::vector<Vector3>(out, out + 4), row.expected);
	}
}

} // namespace
