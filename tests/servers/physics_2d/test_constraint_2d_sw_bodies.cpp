/*************************************************************************/
/*  test_constraint_2d_sw_bodies.cpp                                     */
/*************************************************************************/
// Contact pairs and joints keep their bodies in the constraint base: the
// island walk finds them in the constraint's first cache line, beside its
// own island fields, and in the order the constraint names them; each
// body's link to a constraint of two names the body across.
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/joints_2d_sw.h"

#include "space_test_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

typedef Physics2DServer PS;

class ConstraintBodiesFixture : public SpaceTestBase {};

TEST_F(ConstraintBodiesFixture, BodiesSitInTheFirstLineInTheirOrder) {
	Body2DSW a, b;
	a.set_space(space);
	b.set_space(space);
	b.set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(10, 0)));
	struct Case {
		const char *what;
		std::function<Constraint2DSW *()> make;
		int count;
		Body2DSW *second;
	} cases[] = {
		{ "contact pair", [&]() -> Constraint2DSW * { return new BodyPair2DSW(&a, 0, &b, 0); }, 2, &b },
		{ "pin to a body", [&]() -> Constraint2DSW * { return new PinJoint2DSW(Vector2(5, 0), &a, &b); }, 2, &b },
		{ "pin to the world", [&]() -> Constraint2DSW * { return new PinJoint2DSW(Vector2(5, 0), &a); }, 1, nullptr },
		{ "groove", [&]() -> Constraint2DSW * { return new GrooveJoint2DSW(Vector2(0, 0), Vector2(0, 10), Vector2(10, 5), &a, &b); }, 2, &b },
		{ "damped spring", [&]() -> Constraint2DSW * { return new DampedSpringJoint2DSW(Vector2(0, 0), Vector2(10, 0), &a, &b); }, 2, &b },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::unique_ptr<Constraint2DSW> k(c.make());
		ASSERT_EQ(c.count, k->get_body_count());
		Body2DSW *const *bodies = k->get_body_ptr();
		EXPECT_EQ(&a, bodies[0]);
		if (c.count == 2) {
			EXPECT_EQ(c.second, bodies[1]);
		}
		// The array lies inside the object, within its first 64 bytes.
		const char *self = reinterpret_cast<const char *>(k.get());
		const char *array = reinterpret_cast<const char *>(bodies);
		EXPECT_LE(self, array);
		EXPECT_LE(array + c.count * sizeof(Body2DSW *), self + 64);
		// Each body lists the constraint at the place the array gives it.
		for (int i = 0; i < c.count; i++) {
			const Body2DSW::IslandLinkList &links = bodies[i]->get_island_links();
			ASSERT_EQ(1u, links.size());
			EXPECT_EQ(k.get(), links[0].constraint);
			EXPECT_EQ(i, links[0].pos());
			// and the body across it, which the walk asks for ahead
			const void *across = c.count == 2 ? bodies[1 - i] : nullptr;
			EXPECT_EQ(across, links[0].partner);
		}
	}
	EXPECT_EQ(0u, a.get_island_links().size());
	EXPECT_EQ(0u, b.get_island_links().size());
	a.set_space(nullptr);
	b.set_space(nullptr);
}

} // namespace
