/*************************************************************************/
/*  test_collision_object_2d_sw.cpp                                      */
/*************************************************************************/
#include "servers/physics_2d/collision_object_2d_sw.h"

#include "core/globals.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// The smallest concrete object: set_space is the plain move between spaces,
// and shape-list changes are counted.
class PlainObject : public CollisionObject2DSW {
public:
	int shapes_changed = 0;

	void _shapes_changed() override { shapes_changed++; }
	void set_space(Space2DSW *p_space) override { _set_space(p_space); }

	void move_to(const Matrix32 &p_xform) { _set_transform(p_xform); }
	void sweep(const Vector2 &p_motion) { _update_shapes_with_motion(p_motion); }
	void make_static(bool p_static) { _set_static(p_static); }
	void unregister() { _unregister_shapes(); }

	PlainObject() :
			CollisionObject2DSW(TYPE_BODY) {}
};

// Counts the slots of p_owner that use p_shape, read from the shape's own owner map; an owner that
// isn't in the map counts as 0.
int owner_uses(const Shape2DSW &p_shape, ShapeOwner2DSW *p_owner) {
	const Shape2DSW::OwnerMap::Element *E = p_shape.get_owners().find(p_owner);
	return E ? E->get() : 0;
}

// Gives each test a fresh space backed by the hash grid. Test objects live in the test body and
// are gone before TearDown, while box outlives them, so tests take their objects out of the space
// and empty their shape slots before they end.
class CollisionObject : public ::testing::Test {
protected:
	Globals *globals = nullptr;
	Space2DSW *space = nullptr;
	RectangleShape2DSW box; // 10 x 20 once placed by at_corner
	Matrix32 at_corner;

	void SetUp() override {
		globals = memnew(Globals);
		// Must be set before the space is made: the space gets its broad phase while it is being
		// constructed, and a null create_func leaves it without one.
		BroadPhase2DSW::create_func = BroadPhase2DHashGrid::_create;
		space = memnew(Space2DSW);
		// These are half extents, so the box is 10 x 20 around its own origin. Shifting it by the
		// same (5, 10) puts its corner at (0, 0) and the opposite one at (10, 20).
		box.set_data(Vector2(5, 10));
		at_corner = Matrix32(0, Vector2(5, 10));
	}
	void TearDown() override {
		// The reverse of SetUp: the space and its grid go while the globals still exist.
		memdelete(space);
		BroadPhase2DSW::create_func = nullptr;
		memdelete(globals);
	}

	// (owner, subindex) of every entry the broad phase holds over p_rect.
	std::set<std::pair<CollisionObject2DSW *, int>> entries_over(const Rect2 &p_rect) {
		// Room for 16 results, well above the few entries these tests make. The set makes the
		// order of the results irrelevant, but it would also merge an entry reported twice.
		CollisionObject2DSW *res[16];
		int idx[16];
		int n = space->get_broadphase()->cull_aabb(p_rect, res, 16, idx);
		std::set<std::pair<CollisionObject2DSW *, int>> out;
		for (int i = 0; i < n; i++)
			out.insert(std::make_pair(res[i], idx[i]));
		return out;
	}
};

TEST_F(CollisionObject, StartsAsTheDefaults) {
	PlainObject o;
	EXPECT_EQ(CollisionObject2DSW::TYPE_BODY, o.get_type());
	EXPECT_EQ(0u, o.get_instance_id());
	EXPECT_TRUE(o.is_pickable());
	// A new object counts as static, which is why its entry is expected to be static right after
	// it joins a space.
	EXPECT_TRUE(o.is_static());
	EXPECT_EQ(nullptr, o.get_space());
	EXPECT_EQ(0, o.get_shape_count());
	EXPECT_EQ(1u, o.get_collision_mask());
	EXPECT_EQ(1u, o.get_layer_mask());
	EXPECT_EQ(Matrix32(), o.get_transform());
	EXPECT_EQ(Matrix32(), o.get_inv_transform());
}

TEST_F(CollisionObject, JoiningASpaceRegistersGrownRectangles) {
	PlainObject o;
	o.add_shape(&box, at_corner);
	EXPECT_EQ(Rect2(), o.get_shape_aabb(0)); // no space, no entry
	EXPECT_TRUE(entries_over(Rect2(-100, -100, 200, 200)).empty());
	o.set_space(space);
	EXPECT_EQ(1u, space->get_objects().size());
	// 0.5 * 0.05 * (10 + 20) = 0.75 on every side.
	EXPECT_EQ(Rect2(-0.75, -0.75, 11.5, 21.5), o.get_shape_aabb(0));
	// The probe starts at (10.5, 20.5), outside the bare box, which ends at (10, 20), but inside
	// the grown one, which ends at (10.75, 20.75). Only the margin can make it hit.
	EXPECT_EQ(1u, entries_over(Rect2(10.5, 20.5, 0.1, 0.1)).size());
	EXPECT_TRUE(space->get_broadphase()->is_static(1));

	// Swept: start and end covered, no margin.
	o.sweep(Vector2(5, 0));
	// The box spans x 0 to 10 at the start and 5 to 15 at the end, so the union is 15 wide and
	// still 20 high.
	EXPECT_EQ(Rect2(0, 0, 15, 20), o.get_shape_aabb(0));

	// A plain transform change replaces the swept rectangle and brings the margin back: 100 - 0.75
	// = 99.25.
	o.move_to(Matrix32(0, Vector2(100, 0)));
	EXPECT_EQ(Rect2(99.25, -0.75, 11.5, 21.5), o.get_shape_aabb(0));

	// The change reaches the entry that is already registered; its ID is still 1.
	o.make_static(false);
	EXPECT_FALSE(space->get_broadphase()->is_static(1));

	o.set_space(nullptr);
	EXPECT_TRUE((space->get_objects().size() == 0));
	EXPECT_TRUE(entries_over(Rect2(-1000, -1000, 2000, 2000)).empty());
	o.remove_shape(0);
}

TEST_F(CollisionObject, EachSlotIsOneUseOfItsShape) {
	PlainObject o;
	CircleShape2DSW circle;
	circle.set_data(3.0);
	o.add_shape(&box);
	o.add_shape(&box);
	// One owner with two slots on the same shape is a single map element with the count 2, so
	// giving up one slot must not drop the owner.
	EXPECT_EQ(2, owner_uses(box, &o));
	EXPECT_EQ(2, o.shapes_changed);
	o.set_shape(1, &circle);
	EXPECT_EQ(1, owner_uses(box, &o));
	EXPECT_EQ(1, owner_uses(circle, &o));
	o.add_shape(&box);
	// Box now sits in slots 0 and 2 with the circle between them. Removal by pointer clears every
	// slot that holds the shape, not just the first, and the circle moves down to slot 0.
	o.remove_shape(&box);
	EXPECT_EQ(0, owner_uses(box, &o));
	ASSERT_EQ(1, o.get_shape_count());
	EXPECT_EQ(&circle, o.get_shape(0));
	o.remove_shape(&circle);
	EXPECT_EQ(0, o.get_shape_count());
	EXPECT_TRUE(circle.get_owners().empty());
}

TEST_F(CollisionObject, ShapeTransformAndMetadataPerSlot) {
	PlainObject o;
	o.add_shape(&box);
	o.set_shape_transform(0, Matrix32(0, Vector2(3, 4)));
	EXPECT_EQ(Matrix32(0, Vector2(3, 4)), o.get_shape_transform(0));
	EXPECT_EQ(Matrix32(0, Vector2(-3, -4)), o.get_shape_inv_transform(0));
	o.set_shape_metadata(0, "tag");
	EXPECT_EQ(Variant("tag"), o.get_shape_metadata(0));
	o.set_shape_as_trigger(0, true);
	EXPECT_TRUE(o.is_shape_set_as_trigger(0));
	o.remove_shape(0);
}

TEST_F(CollisionObject, BadIndicesAreReportedAndChangeNothing) {
	PlainObject o;
	o.add_shape(&box);
	o.set_space(space);
	// Taken after the valid calls, so that any later rise can only come from one of the bad ones.
	int changed = o.shapes_changed;
	Rect2 aabb = o.get_shape_aabb(0);
	OutputCapture out;
	// With one shape the only valid index is 0, so 1 is the first past the end and -1 lies below
	// the range.
	o.set_shape(1, &box);
	o.set_shape(-1, &box);
	o.set_shape_transform(1, Matrix32(0, Vector2(50, 50)));
	o.set_shape_metadata(1, 5);
	o.remove_shape(1);
	o.add_shape(nullptr);
	const std::string index_msg = "Index p_index out of size (shapes.size()).";
	const std::vector<std::string> expect = { index_msg, index_msg, index_msg, index_msg, index_msg, "Parameter ' p_shape ' is null." };
	EXPECT_EQ(expect, out.errors());
	EXPECT_EQ(1, o.get_shape_count());
	EXPECT_EQ(changed, o.shapes_changed);
	EXPECT_EQ(aabb, o.get_shape_aabb(0));
	EXPECT_EQ(1, owner_uses(box, &o));
	o.set_space(nullptr);
	o.remove_shape(0);
}

TEST_F(CollisionObject, RemovingASlotRenumbersTheLaterOnes) {
	PlainObject o;
	// These boxes are centred on their offsets, so before the margin they span x -5 to 5, 295 to
	// 305 and 595 to 605.
	o.add_shape(&box, Matrix32(0, Vector2(0, 0)));
	o.add_shape(&box, Matrix32(0, Vector2(300, 0)));
	o.add_shape(&box, Matrix32(0, Vector2(600, 0)));
	o.set_space(space);
	o.remove_shape(0);
	ASSERT_EQ(2, o.get_shape_count());
	// The remaining slots are back in the broad phase at once, under their
	// new indices: a static object may never move again to re-register them.
	EXPECT_TRUE(entries_over(Rect2(-10, -20, 20, 40)).empty());
	const std::set<std::pair<CollisionObject2DSW *, int>> expect = {
		std::make_pair((CollisionObject2DSW *)&o, 0),
		std::make_pair((CollisionObject2DSW *)&o, 1),
	};
	EXPECT_EQ(expect, entries_over(Rect2(200, -20, 500, 40)));
	// The box at x 600 was slot 2 and must now answer as slot 1.
	const std::set<std::pair<CollisionObject2DSW *, int>> last = { std::make_pair((CollisionObject2DSW *)&o, 1) };
	EXPECT_EQ(last, entries_over(Rect2(590, -20, 20, 40)));
	o.set_space(nullptr);
	o.remove_shape(&box);
}

TEST_F(CollisionObject, UnregisteringAndChangingSpace) {
	PlainObject o;
	o.add_shape(&box);
	o.set_space(space);
	// Only the entries go; the object still belongs to the space. The move below therefore starts
	// from an object without entries and has to register it in the new space.
	o.unregister();
	EXPECT_TRUE(entries_over(Rect2(-100, -100, 200, 200)).empty());
	Space2DSW *other = memnew(Space2DSW);
	o.set_space(other);
	EXPECT_TRUE((space->get_objects().size() == 0));
	EXPECT_EQ(1u, other->get_objects().size());
	CollisionObject2DSW *res[2];
	EXPECT_EQ(1, other->get_broadphase()->cull_aabb(Rect2(-1, -1, 2, 2), res, 2));
	// The object has to leave before the space it points to is deleted.
	o.set_space(nullptr);
	memdelete(other);
	o.remove_shape(0);
}

// Two objects match when the layer of either one meets the mask of the other, so the answer is the
// same from both sides. In the second case layer 2 and mask 1 share no bit either way, hence
// false.
TEST_F(CollisionObject, CollisionMaskTest) {
	struct Case {
		uint32_t layer_a, mask_a, layer_b, mask_b;
		bool expect;
	};
	const Case cases[] = {
		{ 1, 1, 1, 1, true },
		{ 2, 1, 2, 1, false },
		{ 2, 1, 1, 0, true }, // only a looks for b's layer
		{ 1, 0, 2, 1, true }, // only b looks for a's layer
		{ 0, 0, 0, 0, false },
		{ 0x80000000u, 0, 0, 0x80000000u, true },
	};
	for (const Case &c : cases) {
		PlainObject a, b;
		a.set_layer_mask(c.layer_a);
		a.set_collision_mask(c.mask_a);
		b.set_layer_mask(c.layer_b);
		b.set_collision_mask(c.mask_b);
		EXPECT_EQ(c.expect, a.test_collision_mask(&b)) << c.layer_a << " " << c.mask_a << " " << c.layer_b << " " << c.mask_b;
		EXPECT_EQ(c.expect, b.test_collision_mask(&a));
	}
}

TEST_F(CollisionObject, ShapeChangeMovesTheEntry) {
	PlainObject o;
	o.add_shape(&box);
	o.set_space(space);
	int changed = o.shapes_changed;
	// The half extents become 50, so the margin is 0.5 * 0.05 * (100 + 100) = 5 and the rectangle
	// runs from -55 to 55. The object itself isn't touched: the news arrives through the owner map
	// and counts as one shape change.
	box.set_data(Vector2(50, 50)); // tells its owners
	EXPECT_EQ(Rect2(-55, -55, 110, 110), o.get_shape_aabb(0));
	EXPECT_EQ(changed + 1, o.shapes_changed);
	o.set_space(nullptr);
	o.remove_shape(0);
}

TEST_F(CollisionObject, NonFiniteTransformKeepsTheLastEntry) {
	PlainObject o;
	o.add_shape(&box);
	o.set_space(space);
	OutputCapture out;
	o.move_to(Matrix32(0, Vector2(NAN, 0)));
	EXPECT_FALSE(out.errors().empty());
	// The entry from joining the space, around the origin, still answers.
	EXPECT_EQ(1u, entries_over(Rect2(-1, -1, 2, 2)).size());
	o.set_space(nullptr);
	o.remove_shape(0);
}

TEST_F(CollisionObject, SpaceReportsObjectsTwiceInOrOut) {
	PlainObject o;
	OutputCapture out;
	// The object isn't in yet, so this gives the first message; the second add_object below gives
	// the other one. Neither changes the set.
	space->remove_object(&o);
	space->add_object(&o);
	space->add_object(&o);
	const std::vector<std::string> expect = {
		"Condition ' !objects.has(p_object) ' is true.",
		"Condition ' objects.has(p_object) ' is true.",
	};
	EXPECT_EQ(expect, out.errors());
	EXPECT_EQ(1u, space->get_objects().size());
	space->remove_object(&o);
}

TEST_F(CollisionObject, SpaceWithoutBroadPhaseTakesObjectsWithoutEntries) {
	BroadPhase2DSW::create_func = nullptr;
	Space2DSW *bare = nullptr;
	{
		// Captures whatever the constructor prints when it gets no broad phase. The block ends the
		// capture before the steps under test.
		OutputCapture out;
		bare = memnew(Space2DSW);
	}
	PlainObject o;
	o.add_shape(&box);
	o.set_space(bare);
	// From here to the removal, each call would update broad phase entries in an ordinary space.
	// Here they must do without them, and the remaining slot keeps its empty rectangle.
	o.move_to(Matrix32(0, Vector2(4, 4)));
	o.make_static(false);
	o.add_shape(&box);
	o.remove_shape(0);
	EXPECT_EQ(1u, bare->get_objects().size());
	EXPECT_EQ(Rect2(), o.get_shape_aabb(0));
	o.set_space(nullptr);
	o.remove_shape(0);
	memdelete(bare);
}

} // namespace
