/*************************************************************************/
/*  test_collision_polygon.cpp                                           */
/*************************************************************************/
// CollisionPolygon in a real scene tree over the software 3D physics
// server: its bounds, the extruded convex pieces it gives its parent (with
// a decomposition installed by the test, since the engine installs none),
// the rebuilds on a change and on a move, and its removal from the parent.
#include "core/math/geometry.h"
#include "scene/3d/collision_polygon.h"
#include "scene/3d/physics_3d_scene_test_util.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/convex_polygon_shape.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

// Splits a quadrilateral into the triangles (0, 1, 2) and (0, 2, 3); any
// other outline comes back whole as one piece.
Vector<Vector<Vector2> > split_quads(const Vector<Vector2> &p_polygon) {
	Vector<Vector<Vector2> > pieces;
	if (p_polygon.size() != 4) {
		pieces.push_back(p_polygon);
		return pieces;
	}
	Vector<Vector2> a, b;
	for (int i : { 0, 1, 2 })
		a.push_back(p_polygon[i]);
	for (int i : { 0, 2, 3 })
		b.push_back(p_polygon[i]);
	pieces.push_back(a);
	pieces.push_back(b);
	return pieces;
}

DVector<Vector2> outline(std::initializer_list<Vector2> p_points) {
	DVector<Vector2> ret;
	for (const Vector2 &p : p_points)
		ret.push_back(p);
	return ret;
}

DVector<Vector2> unit_square() {
	return outline({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
}

class CollisionPolygonTest : public PhysicsScenesTest {
protected:
	void SetUp() override {
		PhysicsScenesTest::SetUp();
		Geometry::_decompose_func = split_quads;
	}
	void TearDown() override {
		Geometry::_decompose_func = nullptr;
		PhysicsScenesTest::TearDown();
	}

	StaticBody *static_body(const char *p_name) {
		StaticBody *b = memnew(StaticBody);
		b->set_name(p_name);
		root()->add_child(b);
		return b;
	}

	CollisionPolygon *polygon_under(Node *p_parent, const DVector<Vector2> &p_outline, const Vector3 &p_at = Vector3()) {
		CollisionPolygon *p = memnew(CollisionPolygon);
		p->set_translation(p_at);
		p_parent->add_child(p);
		p->set_polygon(p_outline);
		return p;
	}

	static void expect_box(const AABB &p_got, const Vector3 &p_pos, const Vector3 &p_size) {
		EXPECT_LT(p_got.pos.distance_to(p_pos), 1e-6f);
		EXPECT_LT(p_got.size.distance_to(p_size), 1e-6f);
	}
};

TEST_F(CollisionPolygonTest, BoundsFollowTheOutlineWithTheDepthInForce) {
	CollisionPolygon *poly = memnew(CollisionPolygon);
	root()->add_child(poly);
	EXPECT_EQ(poly->get_item_rect(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(poly->get_depth(), 1.0f);
	EXPECT_EQ(poly->get_build_mode(), CollisionPolygon::BUILD_SOLIDS);

	poly->set_polygon(unit_square());
	expect_box(poly->get_item_rect(), Vector3(-0.3, -0.3, -0.8), Vector3(1.6, 1.6, 1.6));
	// The depth counts when the outline is next set, not before.
	poly->set_depth(3);
	expect_box(poly->get_item_rect(), Vector3(-0.3, -0.3, -0.8), Vector3(1.6, 1.6, 1.6));
	poly->set_polygon(unit_square());
	expect_box(poly->get_item_rect(), Vector3(-0.3, -0.3, -1.5 - 0.9), Vector3(1.6, 1.6, 4.8));
	// An empty outline widens the box it had once more.
	poly->set_polygon(DVector<Vector2>());
	expect_box(poly->get_item_rect(), Vector3(-0.3 - 0.48, -0.3 - 0.48, -2.4 - 1.44), Vector3(2.56, 2.56, 7.68));
	// A flat single point is the empty box: the default box instead.
	poly->set_depth(0);
	poly->set_polygon(outline({ Vector2(0, 0) }));
	EXPECT_EQ(poly->get_item_rect(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(poly->get_polygon().size(), 1);
}

TEST_F(CollisionPolygonTest, PiecesBecomeExtrudedConvexShapesInChildOrder) {
	StaticBody *wall = static_body("wall");
	CollisionPolygon *first = polygon_under(wall, unit_square(), Vector3(0, 2, 0));
	CollisionShape *middle = memnew(CollisionShape);
	wall->add_child(middle);
	middle->set_shape(box(Vector3(1, 1, 1)));
	CollisionPolygon *last = polygon_under(wall, outline({ Vector2(0, 0), Vector2(2, 0), Vector2(0, 2) }));
	last->set_depth(4);

	// Two triangles of the square, the box, the one triangle.
	ASSERT_EQ(wall->get_shape_count(), 4);
	ASSERT_EQ(ps->body_get_shape_count(wall->get_rid()), 4);
	EXPECT_EQ(wall->get_shape(2), middle->get_shape());
	struct Row {
		int shape;
		std::vector<Vector3> points;
		Vector3 origin;
	};
	const Row rows[] = {
		{ 0, { Vector3(0, 0, 0.5), Vector3(0, 0, -0.5), Vector3(1, 0, 0.5), Vector3(1, 0, -0.5), Vector3(1, 1, 0.5), Vector3(1, 1, -0.5) }, Vector3(0, 2, 0) },
		{ 1, { Vector3(0, 0, 0.5), Vector3(0, 0, -0.5), Vector3(1, 1, 0.5), Vector3(1, 1, -0.5), Vector3(0, 1, 0.5), Vector3(0, 1, -0.5) }, Vector3(0, 2, 0) },
		{ 3, { Vector3(0, 0, 2), Vector3(0, 0, -2), Vector3(2, 0, 2), Vector3(2, 0, -2), Vector3(0, 2, 2), Vector3(0, 2, -2) }, Vector3() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.shape);
		Ref<ConvexPolygonShape> convex = wall->get_shape(row.shape);
		ASSERT_TRUE(convex.is_valid());
		const DVector<Vector3> pts = convex->get_points();
		ASSERT_EQ(pts.size(), int(row.points.size()));
		for (int i = 0; i < pts.size(); i++)
			EXPECT_EQ(pts[i], row.points[i]) << i;
		EXPECT_EQ(wall->get_shape_transform(row.shape).origin, row.origin);
		EXPECT_EQ(ps->body_get_shape(wall->get_rid(), row.shape), convex->get_rid());
	}

	// Either build mode makes the same pieces.
	first->set_build_mode(CollisionPolygon::BUILD_TRIANGLES);
	EXPECT_EQ(wall->get_shape_count(), 4);
	EXPECT_EQ(Ref<ConvexPolygonShape>(wall->get_shape(0))->get_points().size(), 6);

	// A move rebuilds the list with the new place.
	first->set_translation(Vector3(5, 0, 0));
	run(1);
	ASSERT_EQ(wall->get_shape_count(), 4);
	EXPECT_EQ(wall->get_shape_transform(0).origin, Vector3(5, 0, 0));
	EXPECT_EQ(ps->body_get_shape_transform(wall->get_rid(), 1).origin, Vector3(5, 0, 0));
}

TEST_F(CollisionPolygonTest, RemovedFromItsParentTakesItsPiecesAlong) {
	StaticBody *wall = static_body("wall");
	CollisionShape *cs = memnew(CollisionShape);
	wall->add_child(cs);
	cs->set_shape(box(Vector3(1, 1, 1)));
	CollisionPolygon *poly = polygon_under(wall, unit_square());
	ASSERT_EQ(ps->body_get_shape_count(wall->get_rid()), 3);

	// Without the rebuild on removal the wall kept colliding with the two
	// pieces of a polygon it no longer has.
	wall->remove_child(poly);
	EXPECT_EQ(wall->get_shape_count(), 1);
	ASSERT_EQ(ps->body_get_shape_count(wall->get_rid()), 1);
	EXPECT_EQ(ps->body_get_shape(wall->get_rid(), 0), cs->get_shape()->get_rid());

	// Under another body it gives its pieces there once it is in the tree.
	StaticBody *other = static_body("other");
	other->add_child(poly);
	run(1);
	EXPECT_EQ(other->get_shape_count(), 2);
	EXPECT_EQ(ps->body_get_shape_count(other->get_rid()), 2);
	EXPECT_EQ(wall->get_shape_count(), 1);
}

TEST_F(CollisionPolygonTest, BadInputIsReportedAndChangesNothing) {
	StaticBody *wall = static_body("wall");
	CollisionPolygon *poly = polygon_under(wall, unit_square());
	ASSERT_EQ(wall->get_shape_count(), 2);
	{
		OutputCapture out;
		poly->set_build_mode(CollisionPolygon::BuildMode(2));
		poly->set_build_mode(CollisionPolygon::BuildMode(-1));
		Spatial not_a_body;
		poly->_add_to_collision_object(&not_a_body);
		poly->_add_to_collision_object(nullptr);
		EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Index p_mode out of size (2).", "Index p_mode out of size (2).", "Condition ' !co ' is true.", "Condition ' !co ' is true." }));
	}
	EXPECT_EQ(poly->get_build_mode(), CollisionPolygon::BUILD_SOLIDS);
	EXPECT_EQ(wall->get_shape_count(), 2);

	// Without a decomposition there are no pieces, and nothing is said.
	Geometry::_decompose_func = nullptr;
	OutputCapture out;
	poly->set_depth(2);
	EXPECT_EQ(wall->get_shape_count(), 0);
	EXPECT_EQ(ps->body_get_shape_count(wall->get_rid()), 0);
	// Under a node that is no collision object the setters only store.
	Geometry::_decompose_func = split_quads;
	Spatial *plain = memnew(Spatial);
	root()->add_child(plain);
	CollisionPolygon *loose = polygon_under(plain, unit_square());
	loose->set_depth(5);
	run(1);
	EXPECT_EQ(loose->get_depth(), 5.0f);
	EXPECT_EQ(out.text(), "");
}

// A depth that is no number is refused with a report: the old depth stays,
// and the pieces the parent holds are the ones built with it.
TEST_F(CollisionPolygonTest, NonFiniteDepthIsRefused) {
	StaticBody *wall = static_body("wall");
	CollisionPolygon *poly = polygon_under(wall, unit_square());
	poly->set_depth(2);
	poly->set_polygon(unit_square());
	const AABB rect = poly->get_item_rect();
	ASSERT_EQ(wall->get_shape_count(), 2);
	const float depths[] = { NAN, INFINITY, -INFINITY };
	for (float depth : depths) {
		SCOPED_TRACE(depth);
		OutputCapture out;
		poly->set_depth(depth);
		EXPECT_EQ(out.errors().size(), 1u);
		EXPECT_EQ(poly->get_depth(), 2.0f);
		poly->set_polygon(unit_square()); // rebuilt with the depth in force
		run(1);
		EXPECT_EQ(poly->get_item_rect(), rect);
		ASSERT_EQ(wall->get_shape_count(), 2);
		ASSERT_EQ(ps->body_get_shape_count(wall->get_rid()), 2);
		const DVector<Vector3> pts = Ref<ConvexPolygonShape>(wall->get_shape(0))->get_points();
		ASSERT_EQ(pts.size(), 6);
		EXPECT_EQ(pts[0], Vector3(0, 0, 1));
		EXPECT_EQ(pts[1], Vector3(0, 0, -1));
	}
}

} // namespace
