/*************************************************************************/
/*  test_step_2d_sw_island_rows.cpp                                      */
/*************************************************************************/
// A step of several islands, some solved as rows (contact pairs only) and
// some one constraint at a time (an island that holds any other
// constraint): each island's rows and bodies are its own, whatever kind of
// island came before it.
#include "servers/physics_2d/step_2d_sw.h"

#include "space_scene_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const int ISLAND_ROWS_HEAPS = 3;
const int ISLAND_ROWS_ALL_MARKED = (1 << ISLAND_ROWS_HEAPS) - 1;

class IslandRowsScene : public SpaceSceneBase {
protected:
	void SetUp() override {
		SpaceSceneBase::SetUp();
		setup_scene(98);
	}

	// Three heaps far apart on one static floor (three islands), each a
	// column of boxes with circles on top; heap h holds a marker on its
	// last body when bit h of p_marked is set (walked after the pairs
	// below it, so its island had taken rows before it met the marker).
	// The bits of every body's transform and velocities after the steps;
	// r_points counts the contact points over the run.
	std::vector<uint32_t> run(int p_marked, int &r_points) {
		std::vector<Body2DSW *> bodies;
		bodies.push_back(add_body(PS::BODY_MODE_STATIC, box(200, 5), Vector2(0, 5)));
		RectangleShape2DSW *crate = box(4, 2.5);
		CircleShape2DSW *ball = circle(2);
		std::vector<std::unique_ptr<IdleConstraint>> markers;
		// The heaps' bodies interleaved in the space's lists, so that the
		// islands are walked in turn from bodies added one after another.
		const int per_heap = 6;
		std::vector<Body2DSW *> last(ISLAND_ROWS_HEAPS);
		for (int i = 0; i < per_heap; i++) {
			for (int h = 0; h < ISLAND_ROWS_HEAPS; h++) {
				Vector2 pos(-120 + 120 * h + 0.7f * i, -3 - 5.5f * i);
				Body2DSW *b = add_body(PS::BODY_MODE_RIGID, i < 4 ? static_cast<Shape2DSW *>(crate) : ball, pos, 0.05f * (i + h));
				bodies.push_back(b);
				last[h] = b;
			}
		}
		for (int h = 0; h < ISLAND_ROWS_HEAPS; h++) {
			if (p_marked & (1 << h))
				markers.emplace_back(new IdleConstraint(last[h]));
		}
		r_points = 0;
		for (int s = 0; s < 90; s++) {
			step(1);
			r_points += touching_contact_points(bodies);
		}
		const std::vector<uint32_t> bits = body_state_bits(bodies);
		markers.clear();
		for (Body2DSW *b : bodies)
			free_object(b);
		return bits;
	}
};

} // namespace

// Every heap ends on the bits it ends on when every island solves one
// constraint at a time, whichever of the others are solved as rows.
TEST_F(IslandRowsScene, EachIslandSolvesAsItsOwn) {
	int all_points = 0;
	const std::vector<uint32_t> one_by_one = run(ISLAND_ROWS_ALL_MARKED, all_points);
	EXPECT_GT(all_points, 90 * ISLAND_ROWS_HEAPS); // the heaps landed and stacked
	const struct Case {
		const char *what;
		int marked;
	} cases[] = {
		{ "all as rows", 0 },
		{ "the first one by one", 1 },
		{ "the middle one by one", 2 },
		{ "the last as rows", 3 },
		{ "the first as rows", 6 },
		{ "the middle as rows", 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		int points = 0;
		const std::vector<uint32_t> bits = run(c.marked, points);
		EXPECT_EQ(all_points, points);
		EXPECT_EQ(one_by_one, bits);
	}
}
