/*************************************************************************/
/*  test_path_2d.cpp                                                     */
/*************************************************************************/
// Path2D and PathFollow2D over the recording server: where a follower lands
// for offsets, wrapping, rotation and shifts; the neutral placements of
// empty, one-point and zero-length paths; the dynamic properties; the path's
// curve connection and its drawing under the editor hint.

#include "sprite_test_util.h"

#include "scene/2d/path_2d.h"

#include <cmath>

namespace {

using varlo_test::OutputCapture;

class PathNodeTest : public SpriteNodeTest {
protected:
	Path2D *path = nullptr;

	void SetUp() override {
		SpriteNodeTest::SetUp();
		if (!ObjectTypeDB::type_exists("Curve2D"))
			ObjectTypeDB::register_type<Curve2D>();
		if (!ObjectTypeDB::type_exists("Path2D"))
			ObjectTypeDB::register_type<Path2D>();
		if (!ObjectTypeDB::type_exists("PathFollow2D"))
			ObjectTypeDB::register_type<PathFollow2D>();
		path = add_node<Path2D>();
	}

	// A straight path from p_from to p_to whose cache is just its two ends
	// (an interval longer than the path), so baked samples are exact.
	void straight(const Vector2 &p_from, const Vector2 &p_to) {
		Ref<Curve2D> c = path->get_curve();
		c->set_bake_interval(512);
		c->add_point(p_from);
		c->add_point(p_to);
	}

	PathFollow2D *follower() { return add_node<PathFollow2D>(path); }
};

TEST_F(PathNodeTest, FollowerLandsWhereItsOffsetsSay) {
	straight(Vector2(0, 0), Vector2(100, 0));
	ASSERT_EQ(path->get_curve()->get_baked_length(), 100.0f);
	const struct {
		float offset;
		bool loop, rotate, cubic;
		float h, v;
		Vector2 pos;
		float rot; // NAN: left as it was (0.25)
	} rows[] = {
		{ 250, true, false, false, 0, 0, Vector2(50, 0), NAN },
		{ -30, true, false, false, 0, 0, Vector2(70, 0), NAN },
		{ -100, true, false, false, 0, 0, Vector2(100, 0), NAN },
		{ 100, true, false, false, 0, 0, Vector2(0, 0), NAN },
		{ 250, false, false, false, 0, 0, Vector2(100, 0), NAN },
		{ -5, false, false, false, 0, 0, Vector2(0, 0), NAN },
		{ 10, true, false, false, 5, -3, Vector2(15, -3), NAN },
		{ 10, true, true, false, 2, 3, Vector2(12, 3), 0 },
		// At the end of an open path the look-ahead sees no direction: the
		// shifts do nothing and the rotation is 0.
		{ 250, false, true, false, 2, 3, Vector2(100, 0), 0 },
		// Catmull-Rom through the doubled ends: 0.5 (100t + 300t^2 - 200t^3).
		{ 70, true, false, true, 0, 0, Vector2(74.2f, 0), NAN },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.offset);
		PathFollow2D *f = memnew(PathFollow2D);
		f->set_rot(0.25);
		f->set_loop(row.loop);
		f->set_cubic_interpolation(row.cubic);
		f->set("rotate", row.rotate); // outside the path: nothing placed yet
		f->set_h_offset(row.h);
		f->set_v_offset(row.v);
		f->set_offset(row.offset);
		EXPECT_EQ(f->get_pos(), Vector2());
		path->add_child(f);
		if (row.cubic)
			EXPECT_NEAR(f->get_pos().x, row.pos.x, 1e-4);
		else
			EXPECT_EQ(f->get_pos(), row.pos);
		EXPECT_EQ(f->get_rot(), std::isnan(row.rot) ? 0.25f : row.rot);
		EXPECT_EQ(f->get_offset(), row.offset); // the wrap is not stored
		memdelete(f);
	}
}

TEST_F(PathNodeTest, RotationFollowsTheDirectionOfTravel) {
	straight(Vector2(0, 0), Vector2(0, 100));
	PathFollow2D *f = follower();
	f->set_cubic_interpolation(false);
	f->set_h_offset(2);
	f->set_v_offset(3);
	f->set_offset(10);
	EXPECT_EQ(f->get_pos(), Vector2(-3, 12));
	EXPECT_FLOAT_EQ(f->get_rot(), (float)-Math_PI / 2);
	// Rotation off keeps the last rotation and shifts along the axes.
	f->set_rotate(false);
	EXPECT_EQ(f->get_pos(), Vector2(2, 13));
	EXPECT_FLOAT_EQ(f->get_rot(), (float)-Math_PI / 2);
}

TEST_F(PathNodeTest, DegeneratePathsGiveFinitePlaces) {
	const struct {
		std::vector<Vector2> points;
		bool rotate;
		Vector2 pos;
		int errors; // "pc==0" reports: one per sample
	} rows[] = {
		{ {}, false, Vector2(2, 3), 1 },
		{ {}, true, Vector2(0, 0), 2 },
		{ { Vector2(7, 8) }, false, Vector2(9, 11), 0 },
		{ { Vector2(7, 8) }, true, Vector2(7, 8), 0 },
		// Length 0 with two baked points: looping must not divide by it.
		{ { Vector2(5, 5), Vector2(5, 5) }, false, Vector2(7, 8), 0 },
		{ { Vector2(5, 5), Vector2(5, 5) }, true, Vector2(5, 5), 0 },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.points.size());
		Ref<Curve2D> c = memnew(Curve2D);
		for (const Vector2 &p : row.points)
			c->add_point(p);
		path->set_curve(c);
		for (float offset : { 0.0f, 37.5f, -12.0f }) {
			SCOPED_TRACE(offset);
			PathFollow2D *f = memnew(PathFollow2D);
			f->set_rot(1);
			f->set_rotate(row.rotate);
			f->set_h_offset(2);
			f->set_v_offset(3);
			f->set_offset(offset);
			OutputCapture capture;
			path->add_child(f);
			EXPECT_EQ(f->get_pos(), row.pos);
			EXPECT_EQ(f->get_rot(), row.rotate ? 0.0f : 1.0f);
			EXPECT_EQ(capture.errors(), std::vector<std::string>(row.errors, "Condition ' pc==0 ' is true. returned: Vector2()"));
			memdelete(f);
		}
	}
}

TEST_F(PathNodeTest, UnitOffsetNeedsAPathWithLength) {
	PathFollow2D *outside = add_node<PathFollow2D>();
	outside->set_offset(30);
	outside->set_unit_offset(0.5);
	EXPECT_EQ(outside->get_offset(), 30.0f);
	EXPECT_EQ(outside->get_unit_offset(), 0.0f);

	OutputCapture capture;
	PathFollow2D *f = follower(); // placed on the empty curve: two samples
	f->set_unit_offset(0.5); // length 0: nothing at all
	EXPECT_EQ(f->get_offset(), 0.0f);
	EXPECT_EQ(f->get_unit_offset(), 0.0f);
	EXPECT_EQ(capture.errors().size(), 2u);

	straight(Vector2(0, 0), Vector2(100, 0));
	f->set_cubic_interpolation(false);
	f->set("unit_offset", 0.25);
	EXPECT_EQ(f->get_offset(), 25.0f);
	EXPECT_EQ(f->get_pos(), Vector2(25, 0));
	EXPECT_EQ(f->get("unit_offset"), Variant(0.25f));

	// A follower nested deeper than the path's child never moves.
	PathFollow2D *nested = add_node<PathFollow2D>(f);
	nested->set_offset(50);
	EXPECT_EQ(nested->get_pos(), Vector2());
	EXPECT_EQ(nested->get_unit_offset(), 0.0f);
}

TEST_F(PathNodeTest, CurveEditsWaitForTheNextPlacement) {
	straight(Vector2(0, 0), Vector2(100, 0));
	PathFollow2D *f = follower();
	f->set_cubic_interpolation(false);
	f->set_offset(50);
	path->get_curve()->set_point_pos(1, Vector2(0, 100));
	EXPECT_EQ(f->get_pos(), Vector2(50, 0));
	f->set_h_offset(0); // any placing setter places again
	EXPECT_EQ(f->get_pos(), Vector2(0, 50));
}

TEST_F(PathNodeTest, PropertiesAndTheirHints) {
	PathFollow2D *outside = memnew(PathFollow2D);
	straight(Vector2(0, 0), Vector2(250, 0));
	PathFollow2D *inside = follower();
	const struct {
		PathFollow2D *node;
		const char *offset_hint;
	} rows[] = { { outside, "0,10000,0.01" }, { inside, "0,250,0.01" } };
	for (const auto &row : rows) {
		List<PropertyInfo> props;
		row.node->get_property_list(&props);
		std::vector<std::string> mine;
		bool after_category = false;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			const PropertyInfo &pi = E->get();
			if (pi.usage == PROPERTY_USAGE_CATEGORY) {
				after_category = pi.name == "PathFollow2D";
				continue;
			}
			if (after_category && !pi.name.begins_with("script/"))
				mine.push_back(std::string(pi.name.utf8().get_data()) + "|" + std::to_string(pi.type) + "|" + pi.hint_string.utf8().get_data() + "|" + std::to_string(pi.usage));
		}
		const std::vector<std::string> want = {
			std::string("offset|3|") + row.offset_hint + "|7",
			"unit_offset|3|0,1,0.0001|2",
			"h_offset|3||7",
			"v_offset|3||7",
			"rotate|1||7",
			"cubic_interp|1||7",
			"loop|1||7",
			"lookahead|3|0.001,1024.0,0.001|7",
		};
		EXPECT_EQ(mine, want);
	}

	// Every property reads back what was written; lookahead has no method.
	const char *names[] = { "offset", "h_offset", "v_offset", "lookahead" };
	for (const char *n : names) {
		outside->set(n, 1.5);
		EXPECT_EQ(outside->get(n), Variant(1.5f)) << n;
	}
	for (const char *n : { "rotate", "cubic_interp", "loop" }) {
		outside->set(n, false);
		EXPECT_EQ(outside->get(n), Variant(false)) << n;
	}
	EXPECT_FALSE(ObjectTypeDB::get_method("PathFollow2D", "set_lookahead"));
	// Node2D's own properties still reach Node2D.
	outside->set("transform/pos", Vector2(4, 5));
	EXPECT_EQ(outside->get_pos(), Vector2(4, 5));
	memdelete(outside);
}

TEST_F(PathNodeTest, PathRedrawsItsCurveOnlyUnderTheEditorHint) {
	for (bool hint : { false, true }) {
		SCOPED_TRACE(hint);
		tree->set_editor_hint(hint);
		Ref<Curve2D> c = memnew(Curve2D);
		path->set_curve(c);
		EXPECT_EQ(redraws_after(path, [&] { c->add_point(Vector2(0, 0), Vector2(), Vector2(0, 40)); }), hint ? 1 : 0);
		c->add_point(Vector2(40, 40), Vector2(-40, 0));
		frame();
		vs->clear_log();
		path->update();
		frame();
		std::vector<FakeVisualServer::Call> lines = vs->calls_named("canvas_item_add_line");
		if (!hint) {
			EXPECT_TRUE(lines.empty());
			continue;
		}
		ASSERT_EQ(lines.size(), 16u);
		// Eight chords from the first point along segment 0, each starting
		// where the last ended; then eight empty ones at the last point.
		Vector2 prev(0, 0);
		for (int j = 1; j <= 8; j++) {
			const std::vector<Variant> &a = lines[j - 1].args;
			EXPECT_EQ(a[1], Variant(prev));
			EXPECT_EQ(a[2], Variant(c->interpolate(0, j / 8.0f)));
			EXPECT_EQ(a[3], Variant(Color(0.5, 0.6, 1.0, 0.7)));
			EXPECT_EQ(a[4], Variant(2.0));
			prev = c->interpolate(0, j / 8.0f);
		}
		EXPECT_EQ(prev, Vector2(40, 40));
		for (int j = 8; j < 16; j++) {
			EXPECT_EQ(lines[j].args[1], Variant(Vector2(40, 40)));
			EXPECT_EQ(lines[j].args[2], Variant(Vector2(40, 40)));
		}
		// A replaced curve no longer asks for redraws.
		path->set("curve", Ref<Curve2D>(memnew(Curve2D)));
		EXPECT_EQ(redraws_after(path, [&] { c->add_point(Vector2(1, 1)); }), 0);
		EXPECT_EQ(redraws_after(path, [&] { path->get_curve()->add_point(Vector2(1, 1)); }), 1);
	}
}

} // namespace
