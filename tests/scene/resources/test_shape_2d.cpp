/*************************************************************************/
/*  test_shape_2d.cpp                                                    */
/*************************************************************************/
// The 2D shape resources over the recording physics server: what each kind
// sends at construction and on every change, the point-cloud hull, the
// script collision tests and the server shape's lifetime.
#include "core/array.h"
#include "scene/physics_2d_node_test_util.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/shape_line_2d.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <math.h>

namespace {

// Counts "changed" emissions of a resource.
class Shape2DChangedCounter : public Object {
	OBJ_TYPE(Shape2DChangedCounter, Object);

public:
	int count = 0;
	void _changed() { count++; }

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("_changed", &Shape2DChangedCounter::_changed); }
};

std::vector<Vector2> shape2d_points(const DVector<Vector2> &p_points) {
	std::vector<Vector2> r;
	for (int i = 0; i < p_points.size(); i++)
		r.push_back(p_points[i]);
	return r;
}

DVector<Vector2> shape2d_dvector(const std::vector<Vector2> &p_points) {
	DVector<Vector2> r;
	for (const Vector2 &p : p_points)
		r.push_back(p);
	return r;
}

class Shape2DTest : public ::testing::Test {
protected:
	NodeFakePhysics2DServer *ps = nullptr;

	void SetUp() override {
		ps = memnew(NodeFakePhysics2DServer);
		if (!ObjectTypeDB::type_exists("Shape2DChangedCounter"))
			ObjectTypeDB::register_type<Shape2DChangedCounter>();
	}
	void TearDown() override { memdelete(ps); }

	Variant data_of(const Ref<Shape2D> &p_shape) { return ps->shape_data[p_shape->get_rid().get_id()]; }
};

Array shape2d_line_data(const Vector2 &p_normal, real_t p_d) {
	Array a;
	a.push_back(p_normal);
	a.push_back(p_d);
	return a;
}

} // namespace

TEST_F(Shape2DTest, EveryKindSendsItsDefaultsAtConstruction) {
	// The corners as float (sin a, -cos a) times 10, a = i * 2pi / 3.
	const float s = float(sin(2 * Math_PI / 3)) * 10.0f;
	const struct {
		std::function<Ref<Shape2D>()> make;
		Physics2DServer::ShapeType type;
		Variant data; // nil: nothing sent
	} cases[] = {
		{ [] { return Ref<Shape2D>(memnew(LineShape2D)); }, Physics2DServer::SHAPE_LINE, shape2d_line_data(Vector2(0, -1), 0) },
		{ [] { return Ref<Shape2D>(memnew(RayShape2D)); }, Physics2DServer::SHAPE_RAY, 20.0f },
		{ [] { return Ref<Shape2D>(memnew(SegmentShape2D)); }, Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 0, 10) },
		{ [] { return Ref<Shape2D>(memnew(CircleShape2D)); }, Physics2DServer::SHAPE_CIRCLE, 10.0f },
		{ [] { return Ref<Shape2D>(memnew(RectangleShape2D)); }, Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10) },
		{ [] { return Ref<Shape2D>(memnew(CapsuleShape2D)); }, Physics2DServer::SHAPE_CAPSULE, Vector2(10, 20) },
		{ [] { return Ref<Shape2D>(memnew(ConvexPolygonShape2D)); }, Physics2DServer::SHAPE_CONVEX_POLYGON, shape2d_dvector({ Vector2(0, -10), Vector2(s, 5), Vector2(-s, 5) }) },
		{ [] { return Ref<Shape2D>(memnew(ConcavePolygonShape2D)); }, Physics2DServer::SHAPE_CONCAVE_POLYGON, Variant() },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(int(c.type));
		size_t from = ps->calls.size();
		Ref<Shape2D> shape = c.make();
		auto created = ps->find("shape_create", from);
		ASSERT_EQ(created.size(), 1u);
		EXPECT_EQ(created[0]->args[0], Variant(int(c.type)));
		EXPECT_TRUE(shape->get_rid().is_valid());
		EXPECT_EQ(ps->find("shape_set_data", from).size(), c.data.get_type() == Variant::NIL ? 0u : 1u);
		if (c.data.get_type() == Variant::VECTOR2_ARRAY)
			EXPECT_EQ(shape2d_points(data_of(shape)), shape2d_points(c.data));
		else
			EXPECT_EQ(data_of(shape), c.data);
		EXPECT_EQ(String(shape->get_save_type()), String("Shape2D"));
	}
}

TEST_F(Shape2DTest, SettersSendTheKindsDataFormEveryTime) {
	Ref<LineShape2D> line = memnew(LineShape2D);
	Ref<RayShape2D> ray = memnew(RayShape2D);
	Ref<SegmentShape2D> seg = memnew(SegmentShape2D);
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	const struct {
		const char *what;
		Ref<Shape2D> shape;
		std::function<void()> set;
		Variant data;
		int changed; // "changed" emissions of the change
	} cases[] = {
		{ "line normal, kept unnormalised", line, [&] { line->set_normal(Vector2(3, 4)); }, shape2d_line_data(Vector2(3, 4), 0), 0 },
		{ "line d", line, [&] { line->set_d(7); }, shape2d_line_data(Vector2(3, 4), 7), 0 },
		{ "ray", ray, [&] { ray->set_length(5); }, 5.0f, 1 },
		{ "segment, b as the size", seg, [&] { seg->set_a(Vector2(1, 2)); seg->set_b(Vector2(5, 6)); }, Rect2(1, 2, 5, 6), 2 },
		{ "circle, same radius again", circle, [&] { circle->set_radius(10); }, 10.0f, 1 },
		{ "rectangle", rect, [&] { rect->set_extents(Vector2(3, 4)); }, Vector2(3, 4), 1 },
		{ "capsule as (radius, height)", capsule, [&] { capsule->set_radius(3); capsule->set_height(8); }, Vector2(3, 8), 2 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Shape2DChangedCounter *counter = memnew(Shape2DChangedCounter);
		Ref<Shape2D> shape = c.shape;
		shape->connect("changed", counter, "_changed");
		c.set();
		EXPECT_EQ(data_of(c.shape), c.data);
		EXPECT_EQ(counter->count, c.changed);
		shape->disconnect("changed", counter, "_changed");
		memdelete(counter);
	}
	EXPECT_EQ(seg->get_b(), Vector2(5, 6));
	EXPECT_EQ(capsule->get_height(), 8);
}

// A NaN size or point is refused by the resource: it keeps its value and
// sends nothing (the server would refuse it and keep its own).
TEST_F(Shape2DTest, NaNSizesAndPointsAreRefusedAndKept) {
	Ref<RayShape2D> ray = memnew(RayShape2D);
	Ref<SegmentShape2D> seg = memnew(SegmentShape2D);
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	convex->set_points(shape2d_dvector({ Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) }));
	const struct {
		const char *what;
		Ref<Shape2D> shape;
		std::function<void()> set;
		std::function<Variant()> get;
		const char *message;
	} cases[] = {
		{ "ray length", ray, [&] { ray->set_length(NAN); }, [&] { return ray->get_length(); }, "Condition ' Math::is_nan(p_length) ' is true." },
		{ "segment a", seg, [&] { seg->set_a(Vector2(NAN, 0)); }, [&] { return seg->get_a(); }, "Condition ' Math::is_nan(p_a.x) || Math::is_nan(p_a.y) ' is true." },
		{ "segment b", seg, [&] { seg->set_b(Vector2(0, NAN)); }, [&] { return seg->get_b(); }, "Condition ' Math::is_nan(p_b.x) || Math::is_nan(p_b.y) ' is true." },
		{ "circle radius", circle, [&] { circle->set_radius(NAN); }, [&] { return circle->get_radius(); }, "Condition ' Math::is_nan(p_radius) ' is true." },
		{ "rectangle extents", rect, [&] { rect->set_extents(Vector2(3, NAN)); }, [&] { return rect->get_extents(); }, "Condition ' Math::is_nan(p_extents.x) || Math::is_nan(p_extents.y) ' is true." },
		{ "capsule radius", capsule, [&] { capsule->set_radius(NAN); }, [&] { return capsule->get_radius(); }, "Condition ' Math::is_nan(p_radius) ' is true." },
		{ "capsule height", capsule, [&] { capsule->set_height(NAN); }, [&] { return capsule->get_height(); }, "Condition ' Math::is_nan(p_height) ' is true." },
		{ "convex points", convex, [&] { convex->set_points(shape2d_dvector({ Vector2(0, 0), Vector2(NAN, 1), Vector2(1, 0) })); }, [&] { return Variant(convex->get_points()); }, "Condition ' Math::is_nan(p_points[i].x) || Math::is_nan(p_points[i].y) ' is true." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const String kept = c.get();
		const Variant sent = data_of(c.shape);
		varlo_test::OutputCapture out;
		size_t from = ps->calls.size();
		c.set();
		EXPECT_EQ(out.errors(), std::vector<std::string>{ c.message });
		EXPECT_EQ(String(c.get()), kept);
		EXPECT_EQ(ps->names(from), "");
		EXPECT_EQ(String(data_of(c.shape)), String(sent));
	}
}

TEST_F(Shape2DTest, PointCloudBecomesItsConvexHull) {
	// Corners of a square in any order, an inner point, a point on an edge
	// and a repeated corner: the hull is the four corners.
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	convex->set_point_cloud(shape2d_dvector({ Vector2(10, 10), Vector2(0, 0), Vector2(5, 5), Vector2(10, 0), Vector2(5, 0), Vector2(0, 10), Vector2(10, 10) }));
	const std::vector<Vector2> hull = { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) };
	EXPECT_EQ(shape2d_points(convex->get_points()), hull);
	EXPECT_EQ(shape2d_points(data_of(convex)), hull);
}

TEST_F(Shape2DTest, PointCloudWithoutAnAreaOrWithNaNChangesNothing) {
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	const std::vector<Vector2> before = shape2d_points(convex->get_points());
	const std::vector<std::vector<Vector2> > clouds = {
		{},
		{ Vector2(1, 1), Vector2(1, 1), Vector2(1, 1) },
		{ Vector2(0, 0), Vector2(5, 5), Vector2(10, 10) },
		{ Vector2(0, 0), Vector2(10, 0), Vector2(NAN, 5) },
		{ Vector2(0, 0), Vector2(10, 0), Vector2(5, INFINITY) },
	};
	for (size_t i = 0; i < clouds.size(); i++) {
		SCOPED_TRACE(i);
		varlo_test::OutputCapture out;
		size_t from = ps->calls.size();
		convex->set_point_cloud(shape2d_dvector(clouds[i]));
		EXPECT_EQ(out.errors().size(), 1u);
		EXPECT_EQ(shape2d_points(convex->get_points()), before);
		EXPECT_EQ(ps->names(from), "");
	}
}

TEST_F(Shape2DTest, ConcaveSegmentsLiveInTheServerOnly) {
	Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
	const std::vector<Vector2> segments = { Vector2(0, 0), Vector2(10, 0), Vector2(5, 5), Vector2(0, 7) };
	concave->set_segments(shape2d_dvector(segments));
	EXPECT_EQ(shape2d_points(data_of(concave)), segments);
	ps->shape_data[concave->get_rid().get_id()] = shape2d_dvector({ Vector2(1, 1), Vector2(2, 2) });
	EXPECT_EQ(shape2d_points(concave->get_segments()), (std::vector<Vector2>{ Vector2(1, 1), Vector2(2, 2) }));
}

TEST_F(Shape2DTest, CollisionTestsPassBothShapesAndReturnPointPairs) {
	Ref<CircleShape2D> a = memnew(CircleShape2D);
	Ref<RectangleShape2D> b = memnew(RectangleShape2D);
	const Matrix32 xa(0, Vector2(1, 2));
	const Matrix32 xb(0, Vector2(3, 4));

	ps->collide_answer = false;
	size_t from = ps->calls.size();
	EXPECT_FALSE(a->collide(xa, b, xb));
	auto call = ps->find("shape_collide", from);
	ASSERT_EQ(call.size(), 1u);
	EXPECT_EQ(call[0]->args[0], Variant(a->get_rid()));
	EXPECT_EQ(call[0]->args[1], Variant(xa));
	EXPECT_EQ(call[0]->args[3], Variant(b->get_rid()));
	EXPECT_EQ(call[0]->args[7], Variant(0)); // no buffer wanted
	EXPECT_EQ(a->collide_and_get_contacts(xa, b, xb).get_type(), Variant::NIL);

	ps->collide_answer = true;
	ps->collide_points = { Vector2(1, 1), Vector2(2, 2), Vector2(3, 3), Vector2(4, 4) };
	from = ps->calls.size();
	Variant got = a->collide_with_motion_and_get_contacts(xa, Vector2(5, 0), b, xb, Vector2(0, 6));
	call = ps->find("shape_collide", from);
	ASSERT_EQ(call.size(), 1u);
	EXPECT_EQ(call[0]->args[2], Variant(Vector2(5, 0)));
	EXPECT_EQ(call[0]->args[5], Variant(Vector2(0, 6)));
	EXPECT_EQ(call[0]->args[7], Variant(16));
	Array pts = got;
	ASSERT_EQ(pts.size(), 4);
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(pts[i], Variant(ps->collide_points[i]));
}

TEST_F(Shape2DTest, NullOtherShapeIsRefused) {
	Ref<CircleShape2D> a = memnew(CircleShape2D);
	varlo_test::OutputCapture out;
	size_t from = ps->calls.size();
	EXPECT_FALSE(a->collide(Matrix32(), Ref<Shape2D>(), Matrix32()));
	EXPECT_EQ(a->collide_and_get_contacts(Matrix32(), Ref<Shape2D>(), Matrix32()).get_type(), Variant::NIL);
	EXPECT_EQ(out.errors().size(), 2u);
	EXPECT_EQ(ps->names(from), "");
}

TEST_F(Shape2DTest, BiasIsKeptAndSentAndTheServerShapeDiesWithTheResource) {
	RID rid;
	{
		Ref<CircleShape2D> c = memnew(CircleShape2D);
		rid = c->get_rid();
		c->set_custom_solver_bias(0.5);
		EXPECT_EQ(c->get_custom_solver_bias(), 0.5f);
		auto bias = ps->find("shape_set_custom_solver_bias");
		ASSERT_EQ(bias.size(), 1u);
		EXPECT_EQ(bias[0]->args[1], Variant(0.5f));
		EXPECT_TRUE(ps->find("free").empty());
	}
	auto freed = ps->find("free");
	ASSERT_EQ(freed.size(), 1u);
	EXPECT_EQ(freed[0]->args[0], Variant(rid));
}
