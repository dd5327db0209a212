/*************************************************************************/
/*  test_ray_cast_2d.cpp                                                 */
/*************************************************************************/
// The ray cast node over a space state whose ray query the test answers.
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/ray_cast_2d.h"
#include "scene/physics_2d_node_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Puts a fake space state behind the physics server, so a test decides through hit and result what
// a ray meets. The fake counts the queries in rays and keeps the last one's end points,
// exclusions, layers and types for checking. The results reach the node only when step() runs the
// tree, so settings must be made before it.
class RayCast2DTest : public Physics2DNodeTest {
protected:
	FakeNodeSpaceState space;

	void SetUp() override {
		Physics2DNodeTest::SetUp();
		ps->space_state = &space;
	}
	// An enabled ray in the tree casts once per step, so the change in space.rays tells whether it
	// was active.
	void step() { tree->iteration(1.0 / 60); }
};

} // namespace

TEST_F(RayCast2DTest, CastsOnlyWhileEnabledInTheTree) {
	RayCast2D *ray = add_node<RayCast2D>("ray");
	EXPECT_EQ(ray->get_cast_to(), Vector2(0, 50));
	EXPECT_EQ(ray->get_layer_mask(), 1u);
	// A new ray is disabled, so this step must not query.
	step();
	EXPECT_EQ(space.rays, 0);
	ray->set_enabled(true);
	step();
	EXPECT_EQ(space.rays, 1);
	root()->remove_child(ray);
	step();
	EXPECT_EQ(space.rays, 1);
	// Leaving the tree only pauses the casting; the enabled flag survives and no second
	// set_enabled is needed.
	root()->add_child(ray);
	step();
	EXPECT_EQ(space.rays, 2);
}

TEST_F(RayCast2DTest, AHitIsKeptAndAMissClearsOnlyTheFlag) {
	StaticBody2D *floor = add_node<StaticBody2D>("floor");
	RayCast2D *ray = add_node<RayCast2D>("ray");
	// The node's transform turns the default cast (0, 50) into (-50, 0), so the ray from (10, 20)
	// should end at (-40, 20).
	ray->set_transform(Matrix32(-Math_PI / 2, Vector2(10, 20)));
	ray->set_enabled(true);
	space.hit = true;
	space.result.collider_id = floor->get_instance_ID();
	space.result.position = Vector2(-20, 20);
	space.result.normal = Vector2(1, 0);
	space.result.shape = 3;
	step();
	EXPECT_EQ(space.from, Vector2(10, 20));
	EXPECT_NEAR(space.to.x, -40, 1e-4); // cast_to turned with the node
	EXPECT_NEAR(space.to.y, 20, 1e-4);
	EXPECT_TRUE(ray->is_colliding());
	// The query reports only an instance id, which the node resolves back to the object.
	EXPECT_EQ(ray->get_collider(), floor);
	EXPECT_EQ(ray->get_collision_point(), Vector2(-20, 20));
	EXPECT_EQ(ray->get_collider_shape(), 3);

	space.hit = false;
	step();
	EXPECT_FALSE(ray->is_colliding());
	// Collider and normal still describe the earlier hit, so callers must ask is_colliding()
	// before using them.
	EXPECT_EQ(ray->get_collider(), floor);
	EXPECT_EQ(ray->get_collision_normal(), Vector2(1, 0));
	ray->set_enabled(true);
	space.hit = true;
	step();
	// Disabling clears the flag at once, without waiting for another step.
	ray->set_enabled(false);
	EXPECT_FALSE(ray->is_colliding());
}

TEST_F(RayCast2DTest, AZeroCastStillHasALength) {
	RayCast2D *ray = add_node<RayCast2D>("ray");
	ray->set_cast_to(Vector2());
	ray->set_enabled(true);
	step();
	// A zero cast is replaced by a tiny downward one. The node sits at the origin, so the
	// subtraction adds no rounding.
	EXPECT_EQ(space.to - space.from, Vector2(0, 0.01));
}

TEST_F(RayCast2DTest, OnlyCollisionObjectsCanBeExceptedAndAreasAreNeverHit) {
	RayCast2D *ray = add_node<RayCast2D>("ray");
	StaticBody2D *body = add_node<StaticBody2D>("body");
	StaticBody2D *other = add_node<StaticBody2D>("other");
	Node *plain = add_node<Node>("plain");
	ray->set_enabled(true);
	ray->set_layer_mask(5);
	varlo_test::OutputCapture out;
	ray->add_exception(plain);
	ray->add_exception(nullptr);
	// Only the null call reports; a plain Node is ignored silently and must not show up among the
	// exclusions below.
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Parameter ' p_object ' is null." });
	ray->add_exception(body);
	ray->add_exception_rid(other->get_rid());
	step();
	EXPECT_EQ(space.excluded, (std::vector<ID>{ body->get_rid().get_id(), other->get_rid().get_id() }));
	EXPECT_EQ(space.layers, 5u);
	// The mask holds collision objects only, which keeps areas out of the query.
	EXPECT_EQ(space.types, uint32_t(Physics2DDirectSpaceState::TYPE_MASK_COLLISION));
	// Removing one exception leaves the other, although that one was added by its RID.
	ray->remove_exception(body);
	step();
	EXPECT_EQ(space.excluded, (std::vector<ID>{ other->get_rid().get_id() }));
	ray->clear_exceptions();
	step();
	EXPECT_TRUE(space.excluded.empty());
}

TEST_F(RayCast2DTest, WithoutASpaceStateTheResultsStay) {
	RayCast2D *ray = add_node<RayCast2D>("ray");
	ray->set_enabled(true);
	ps->space_state = nullptr;
	varlo_test::OutputCapture out;
	step();
	// The step gives up before touching the results, so the flag keeps its initial false.
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !dss ' is true. Breaking..:" });
	EXPECT_FALSE(ray->is_colliding());
}
