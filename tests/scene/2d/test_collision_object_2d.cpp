/*************************************************************************/
/*  test_collision_object_2d.cpp                                         */
/*************************************************************************/
// The collision object's shape list and its mirror in the server, the stored
// shape properties, the tree and transform calls and picking; with the shape
// and polygon child nodes that rebuild the list.
#include "core/math/geometry.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/collision_polygon_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/physics_2d_node_test_util.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

class CollisionObject2DTest : public Physics2DNodeTest {
protected:
	// The server calls since p_from that build the object's shapes:
	// "add:<shape id>" and "trigger:<index>".
	std::string server_shapes(size_t p_from) {
		// A rebuild reads for example "clear add:7 trigger:0=1": the old shapes go, shape id 7 is
		// added, and server shape 0 becomes a trigger. Calls with other names are skipped, so the
		// text shows the order of the shape calls only.
		std::string s;
		for (size_t i = p_from; i < ps->calls.size(); i++) {
			const auto &c = ps->calls[i];
			std::string e;
			if (c.name == "body_clear_shapes" || c.name == "area_clear_shapes")
				e = "clear";
			else if (c.name == "body_add_shape" || c.name == "area_add_shape")
				e = "add:" + std::to_string(RID(c.args[1]).get_id());
			else if (c.name == "body_set_shape_as_trigger")
				e = "trigger:" + std::to_string(int(c.args[1])) + "=" + (bool(c.args[2]) ? "1" : "0");
			else
				continue;
			s += (s.empty() ? "" : " ") + e;
		}
		return s;
	}
	static std::string id(const Ref<Shape2D> &p_shape) { return std::to_string(p_shape->get_rid().get_id()); }
};

} // namespace

TEST_F(CollisionObject2DTest, EveryListChangeRebuildsTheServersShapes) {
	StaticBody2D *body = add_node<StaticBody2D>("body");
	Ref<Shape2D> a = memnew(CircleShape2D);
	Ref<Shape2D> b = memnew(RectangleShape2D);
	// The steps run in order on one body, each starting from the list the last one left. The two
	// adds give [a, a], the replacement gives [a, b], and removing the first leaves [b]. The
	// trigger set on b at index 1 moves with it, so that rebuild sends it again as trigger:0=1. In
	// the first case the second add clears and sends both entries, hence two rebuilds.
	const struct {
		const char *what;
		std::function<void()> step;
		std::string shapes; // the rebuild the step makes
	} cases[] = {
		{ "the same shape twice", [&] { body->add_shape(a); body->add_shape(a, Matrix32(0, Vector2(5, 0))); }, "clear add:" + id(a) + " clear add:" + id(a) + " add:" + id(a) },
		{ "replace the second", [&] { body->set_shape(1, b); }, "clear add:" + id(a) + " add:" + id(b) },
		{ "move one", [&] { body->set_shape_transform(0, Matrix32(0, Vector2(1, 1))); }, "clear add:" + id(a) + " add:" + id(b) },
		{ "trigger goes straight to the server", [&] { body->set_shape_as_trigger(1, true); }, "trigger:1=1" },
		{ "remove the first", [&] { body->remove_shape(0); }, "clear add:" + id(b) + " trigger:0=1" },
		{ "clear", [&] { body->clear_shapes(); }, "clear" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// The mark is taken just before the step, so calls from earlier steps stay out of the
		// comparison.
		size_t from = mark();
		c.step();
		EXPECT_EQ(server_shapes(from), c.shapes);
	}
	EXPECT_EQ(body->get_shape_count(), 0);
}

TEST_F(CollisionObject2DTest, TriggerAfterANullEntryNamesTheServersIndex) {
	// Entry 0 is null and stays out of the server, so the trigger of list
	// entry 1 is the server's shape 0.
	StaticBody2D *body = add_node<StaticBody2D>("body");
	Ref<Shape2D> a = memnew(CircleShape2D);
	// Sizing the list makes two entries without a shape; the next line fills only the second.
	body->set("shape_count", 2);
	body->set("shapes/1/shape", a);
	size_t from = mark();
	// One null entry lies before list index 1, so the server's index is 1 - 1 = 0. The rebuild
	// below has to make the same translation.
	body->set("shapes/1/trigger", true);
	EXPECT_EQ(server_shapes(from), "trigger:0=1");
	from = mark();
	body->set_shape_transform(1, Matrix32());
	EXPECT_EQ(server_shapes(from), "clear add:" + id(a) + " trigger:0=1");
}

TEST_F(CollisionObject2DTest, AnAreaKeepsTriggersToItself) {
	Area2D *area = add_node<Area2D>("area");
	area->add_shape(memnew(CircleShape2D));
	size_t from = mark();
	area->set_shape_as_trigger(0, true);
	EXPECT_TRUE(area->is_shape_set_as_trigger(0));
	// An area stores the flag in its own list and makes no server call at all, not even a rebuild.
	EXPECT_EQ(ps->names(from), "");
}

TEST_F(CollisionObject2DTest, BadIndicesAreRefusedWithNeutralAnswers) {
	StaticBody2D *body = add_node<StaticBody2D>("body");
	body->add_shape(memnew(CircleShape2D));
	// The message quotes the source expression, so it is the same text for every index and every
	// method.
	const char *msg = "Index p_shape_idx out of size (shapes.size()).";
	varlo_test::OutputCapture out;
	size_t from = mark();
	body->set_shape(1, Ref<Shape2D>());
	body->set_shape_transform(-1, Matrix32());
	body->set_shape_as_trigger(1, true);
	body->remove_shape(5);
	// The getters answer a bad index with a null shape, the identity transform and false, so a
	// caller gets a usable value along with the error.
	EXPECT_TRUE(body->get_shape(1).is_null());
	EXPECT_EQ(body->get_shape_transform(1), Matrix32());
	EXPECT_FALSE(body->is_shape_set_as_trigger(1));
	// Four refused changes and three refused reads make seven errors. None of them reaches the
	// server or alters the list.
	EXPECT_EQ(out.errors(), std::vector<std::string>(7, msg));
	EXPECT_EQ(ps->names(from), "");
	EXPECT_EQ(body->get_shape_count(), 1);
}

TEST_F(CollisionObject2DTest, StoredListRoundTripsThroughItsProperties) {
	StaticBody2D *body = add_node<StaticBody2D>("body");
	Ref<Shape2D> a = memnew(CircleShape2D);
	body->add_shape(a, Matrix32(0, Vector2(3, 4)));
	body->set_shape_as_trigger(0, true);

	List<PropertyInfo> props;
	body->get_property_list(&props);
	std::vector<std::string> names;
	// Only names that start with "shape" and come after input/pickable are collected, which leaves
	// out the other properties of the object.
	bool after_pickable = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (String(pi.name) == "input/pickable")
			after_pickable = true;
		else if (after_pickable && String(pi.name).begins_with("shape")) {
			names.push_back(String(pi.name).utf8().get_data());
			EXPECT_EQ(pi.usage, 1029u);
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "shape_count", "shapes/0/shape", "shapes/0/transform", "shapes/0/trigger" }));

	StaticBody2D *copy = add_node<StaticBody2D>("copy");
	// The listed order matters when copying: shape_count comes first and makes the entry that the
	// shapes/0 properties then fill.
	for (const std::string &n : names)
		copy->set(n.c_str(), body->get(n.c_str()));
	EXPECT_EQ(copy->get_shape_count(), 1);
	EXPECT_EQ(copy->get_shape(0), a);
	EXPECT_EQ(copy->get_shape_transform(0), Matrix32(0, Vector2(3, 4)));
	EXPECT_TRUE(copy->is_shape_set_as_trigger(0));
	// An unknown field of an existing entry reads as NIL.
	EXPECT_EQ(copy->get("shapes/0/unknown").get_type(), Variant::NIL);
}

TEST_F(CollisionObject2DTest, ShapeCountFromOutsideTheRangeIsRefused) {
	StaticBody2D *body = add_node<StaticBody2D>("body");
	// One value below zero, one just too large and one so large that accepting it would ask for a
	// huge list. Each must give exactly one error and leave the list empty.
	for (int count : { -1, 257, 1 << 30 }) {
		SCOPED_TRACE(count);
		varlo_test::OutputCapture out;
		body->set("shape_count", count);
		EXPECT_EQ(out.errors().size(), 1u);
		EXPECT_EQ(body->get_shape_count(), 0);
	}
}

TEST_F(CollisionObject2DTest, EnteringSendsThePlaceBeforeTheSpaceAndLeavingDropsTheSpace) {
	// Created without add_node so that the position is set before the node enters the tree and the
	// calls made on entry can be marked.
	StaticBody2D *body = memnew(StaticBody2D);
	body->set_pos(Vector2(7, 8));
	size_t from = mark();
	root()->add_child(body);
	// The transform is sent before the space, so the body never sits in the space at a stale
	// position.
	EXPECT_EQ(ps->names(from), "body_set_state body_set_space body_set_pickable");
	EXPECT_EQ(ps->calls[from].args[2], Variant(Matrix32(0, Vector2(7, 8))));

	from = mark();
	body->set_pos(Vector2(1, 2));
	// The moved transform is looked for after a frame has run, and one move must give exactly one
	// state call.
	frame();
	auto moved = ps->find("body_set_state", from);
	ASSERT_EQ(moved.size(), 1u);
	EXPECT_EQ(moved[0]->args[2], Variant(Matrix32(0, Vector2(1, 2))));

	from = mark();
	root()->remove_child(body);
	EXPECT_EQ(ps->names(from), "body_set_space");
	// Leaving the tree is sent as an empty space RID. The removed node then belongs to the test,
	// which has to delete it.
	EXPECT_EQ(ps->calls[from].args[1], Variant(RID()));
	memdelete(body);
}

TEST_F(CollisionObject2DTest, PickableFollowsTheSettingAndVisibility) {
	Area2D *area = add_node<Area2D>("area");
	// Reads the newest pickable call. back() needs at least one, which the area's entry into the
	// tree has already made.
	auto last_pickable = [&]() { return bool(ps->find("area_set_pickable").back()->args[1]); };
	EXPECT_TRUE(last_pickable());
	area->hide();
	EXPECT_FALSE(last_pickable());
	area->show();
	EXPECT_TRUE(last_pickable());
	area->set_pickable(false);
	EXPECT_FALSE(last_pickable());
	// Unlike the area above, a static body starts out not pickable.
	StaticBody2D *body = add_node<StaticBody2D>("body");
	EXPECT_FALSE(body->is_pickable());
}

/*************************************************************************/
/*  Shape and polygon nodes                                              */
/*************************************************************************/

TEST_F(CollisionObject2DTest, ShapeNodesRebuildTheirParentInChildOrder) {
	// The nodes are filled in step by step, and the second gets its trigger flag before it has a
	// shape. The finished list must still follow child order, with each node's flag and position
	// on its own entry: the second node at (0, 5) gives entry 1 that transform.
	StaticBody2D *body = add_node<StaticBody2D>("body");
	CollisionShape2D *first = add_node<CollisionShape2D>("first", body);
	CollisionShape2D *second = add_node<CollisionShape2D>("second", body);
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	Ref<Shape2D> rect = memnew(RectangleShape2D);
	first->set_shape(circle);
	second->set_trigger(true);
	second->set_shape(rect);
	second->set_pos(Vector2(0, 5));
	ASSERT_EQ(body->get_shape_count(), 2);
	EXPECT_EQ(body->get_shape(0), Ref<Shape2D>(circle));
	EXPECT_FALSE(body->is_shape_set_as_trigger(0));
	EXPECT_EQ(body->get_shape(1), rect);
	EXPECT_TRUE(body->is_shape_set_as_trigger(1));
	EXPECT_EQ(body->get_shape_transform(1), Matrix32(0, Vector2(0, 5)));

	// A change inside the shape resource rebuilds the parent too.
	size_t from = mark();
	circle->set_radius(4);
	// Only the presence of a clear is checked, so the test does not depend on how many rebuilds
	// one radius change causes.
	EXPECT_NE(server_shapes(from).find("clear"), std::string::npos);

	// Taking a node out must also take its shape out of the parent's list. The nodes are deleted
	// by hand because remove_child gives them back to the caller.
	body->remove_child(second);
	memdelete(second);
	EXPECT_EQ(body->get_shape_count(), 1);
	body->remove_child(first);
	memdelete(first);
	EXPECT_EQ(body->get_shape_count(), 0);
}

TEST_F(CollisionObject2DTest, ShapeNodeItemRectComesFromItsDrawing) {
	CollisionShape2D *node = add_node<CollisionShape2D>("shape");
	// Before the first draw the node answers with a default rect. Drawing without a shape then
	// leaves 3 units to each side of the origin, and the circle's rect fits a radius of 10 with
	// the same margin: -10 - 3 = -13 and 20 + 6 = 26.
	EXPECT_EQ(node->get_item_rect(), Rect2(-10, -10, 20, 20));
	frame();
	EXPECT_EQ(node->get_item_rect(), Rect2(-3, -3, 6, 6));
	node->set_shape(memnew(CircleShape2D));
	frame();
	EXPECT_EQ(node->get_item_rect(), Rect2(-13, -13, 26, 26));
}

TEST_F(CollisionObject2DTest, PolygonSegmentsCloseTheLoopAndSolidsNeedADecomposition) {
	// A precondition for the solids half of the test: with no decomposition function registered, a
	// solid polygon cannot be split into convex shapes.
	ASSERT_EQ(Geometry::_decompose_func, nullptr);
	StaticBody2D *body = add_node<StaticBody2D>("body");
	CollisionPolygon2D *poly = add_node<CollisionPolygon2D>("poly", body);
	DVector<Vector2> square;
	for (Vector2 p : { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) })
		square.push_back(p);
	poly->set_build_mode(CollisionPolygon2D::BUILD_SEGMENTS);
	poly->set_trigger(true);
	poly->set_polygon(square);
	ASSERT_EQ(body->get_shape_count(), 1);
	EXPECT_TRUE(body->is_shape_set_as_trigger(0));
	Ref<ConcavePolygonShape2D> concave = body->get_shape(0);
	ASSERT_TRUE(concave.is_valid());
	// Segments are stored as pairs of end points, so the square's 4 edges give 8 points. The last
	// pair runs from (0, 10) back to (0, 0), an edge the polygon does not spell out.
	DVector<Vector2> segs = ps->shape_data[concave->get_rid().get_id()];
	ASSERT_EQ(segs.size(), 8);
	EXPECT_EQ(segs[6], Vector2(0, 10));
	EXPECT_EQ(segs[7], Vector2(0, 0));

	// Switching the mode rebuilds the parent at once. The concave shape goes and nothing replaces
	// it, so the count falls to 0.
	poly->set_build_mode(CollisionPolygon2D::BUILD_SOLIDS);
	EXPECT_EQ(body->get_shape_count(), 0);

	varlo_test::OutputCapture out;
	// 2 is the first value past the two modes; it is refused and the solids mode stays.
	poly->set_build_mode(CollisionPolygon2D::BuildMode(2));
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Index p_mode out of size (2)." });
	EXPECT_EQ(poly->get_build_mode(), CollisionPolygon2D::BUILD_SOLIDS);
}

TEST_F(CollisionObject2DTest, PolygonItemRectIsWidenedBounds) {
	CollisionPolygon2D *poly = add_node<CollisionPolygon2D>("poly");
	// The triangle's bounds run from (0, 0) to (10, 10) and grow by 3 on each side, giving -3 and
	// 10 + 6 = 16. Bounds without any size, from two equal points or from no points, give the
	// default rect.
	const struct {
		std::vector<Vector2> points;
		Rect2 rect;
	} cases[] = {
		{ { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10) }, Rect2(-3, -3, 16, 16) },
		{ { Vector2(0, 0), Vector2(0, 0) }, Rect2(-10, -10, 20, 20) },
		{ {}, Rect2(-10, -10, 20, 20) },
	};
	for (const auto &c : cases) {
		DVector<Vector2> pts;
		for (const Vector2 &p : c.points)
			pts.push_back(p);
		poly->set_polygon(pts);
		// No frame is run between the two calls: unlike the shape node, the polygon node has its
		// rect as soon as the points are set.
		EXPECT_EQ(poly->get_item_rect(), c.rect);
	}
}
