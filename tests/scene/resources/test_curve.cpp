/*************************************************************************/
/*  test_curve.cpp                                                       */
/*************************************************************************/
// Curve2D: editing and its "changed" signal, segment evaluation, the baked
// distance cache, tessellation and the stored "_data" form.

#include "scene/resources/curve.h"

#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Counts the "changed" signals of a curve.
class CurveChangeCounter : public Object {
	OBJ_TYPE(CurveChangeCounter, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("on_changed", &CurveChangeCounter::on_changed);
	}

public:
	int calls = 0;
	void on_changed() { calls++; }
};

class Curve2DTest : public ::testing::Test {
protected:
	Ref<Curve2D> curve;
	CurveChangeCounter *counter = nullptr;

	void SetUp() override {
		if (!ObjectTypeDB::type_exists("Curve2D"))
			ObjectTypeDB::register_type<Curve2D>();
		if (!ObjectTypeDB::type_exists("CurveChangeCounter"))
			ObjectTypeDB::register_type<CurveChangeCounter>();
		curve = Ref<Curve2D>(memnew(Curve2D));
		counter = memnew(CurveChangeCounter);
		ASSERT_EQ(curve->connect("changed", counter, "on_changed"), OK);
	}

	void TearDown() override {
		curve->disconnect("changed", counter, "on_changed");
		memdelete(counter);
	}

	std::vector<Vector2> positions() const {
		std::vector<Vector2> out;
		for (int i = 0; i < curve->get_point_count(); i++)
			out.push_back(curve->get_point_pos(i));
		return out;
	}

	static std::vector<Vector2> to_vec(const DVector<Vector2> &p_array) {
		std::vector<Vector2> out;
		for (int i = 0; i < p_array.size(); i++)
			out.push_back(p_array.get(i));
		return out;
	}
};

TEST_F(Curve2DTest, AddPointInsertsOnlyInsideTheListAndEveryEditSignals) {
	const struct {
		int atpos;
		std::vector<Vector2> want;
	} rows[] = {
		{ 0, { Vector2(9, 9), Vector2(1, 1), Vector2(2, 2) } },
		{ 1, { Vector2(1, 1), Vector2(9, 9), Vector2(2, 2) } },
		{ -1, { Vector2(1, 1), Vector2(2, 2), Vector2(9, 9) } },
		{ -7, { Vector2(1, 1), Vector2(2, 2), Vector2(9, 9) } },
		{ 2, { Vector2(1, 1), Vector2(2, 2), Vector2(9, 9) } },
		{ 50, { Vector2(1, 1), Vector2(2, 2), Vector2(9, 9) } },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.atpos);
		while (curve->get_point_count())
			curve->remove_point(0);
		curve->add_point(Vector2(1, 1));
		curve->add_point(Vector2(2, 2));
		counter->calls = 0;
		OutputCapture capture;
		curve->add_point(Vector2(9, 9), Vector2(), Vector2(), row.atpos);
		EXPECT_EQ(positions(), row.want);
		EXPECT_EQ(counter->calls, 1);
		EXPECT_TRUE(capture.errors().empty());
	}

	// The same value again still signals; every point setter and the
	// removal do too.
	counter->calls = 0;
	curve->set_point_pos(0, curve->get_point_pos(0));
	curve->set_point_in(1, Vector2(-1, 0));
	curve->set_point_out(1, Vector2(1, 0));
	curve->remove_point(2);
	curve->set_bake_interval(2.5);
	EXPECT_EQ(counter->calls, 5);
	EXPECT_EQ(curve->get_point_in(1), Vector2(-1, 0));
	EXPECT_EQ(curve->get_point_out(1), Vector2(1, 0));
	EXPECT_EQ(curve->get_bake_interval(), 2.5f);
}

TEST_F(Curve2DTest, BadIndicesReportChangeNothingAndSignalNothing) {
	curve->add_point(Vector2(3, 4), Vector2(1, 1), Vector2(2, 2));
	counter->calls = 0;
	OutputCapture capture;
	for (int index : { -1, 1, 100 }) {
		SCOPED_TRACE(index);
		curve->set_point_pos(index, Vector2(7, 7));
		curve->set_point_in(index, Vector2(7, 7));
		curve->set_point_out(index, Vector2(7, 7));
		curve->remove_point(index);
		EXPECT_EQ(curve->get_point_pos(index), Vector2());
		EXPECT_EQ(curve->get_point_in(index), Vector2());
		EXPECT_EQ(curve->get_point_out(index), Vector2());
	}
	EXPECT_EQ(capture.errors(), std::vector<std::string>(3 * 7, "Index p_index out of size (points.size())."));
	EXPECT_EQ(counter->calls, 0);
	EXPECT_EQ(positions(), std::vector<Vector2>{ Vector2(3, 4) });
	EXPECT_EQ(curve->get_point_in(0), Vector2(1, 1));
	EXPECT_EQ(curve->get_point_out(0), Vector2(2, 2));
}

TEST_F(Curve2DTest, InterpolateEvaluatesTheSegmentAndClampsTheIndex) {
	// Segment 0: start (0,0), controls (10,0) and (10,0), end (10,10); at
	// t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8, all exact in float.
	curve->add_point(Vector2(0, 0), Vector2(), Vector2(10, 0));
	curve->add_point(Vector2(10, 10), Vector2(0, -10), Vector2(0, 4));
	curve->add_point(Vector2(10, 20), Vector2(0, -4));
	curve->add_point(Vector2(30, 20));
	OutputCapture capture;
	const struct {
		int index;
		float t;
		Vector2 want;
	} rows[] = {
		{ 0, 0.0f, Vector2(0, 0) },
		{ 0, 0.5f, Vector2(8.75f, 1.25f) },
		{ 0, 1.0f, Vector2(10, 10) },
		{ 0, 2.0f, Vector2(20, 80) }, // not clamped: the cubic goes on
		{ 2, 0.5f, Vector2(20, 20) },
		{ 3, 0.5f, Vector2(30, 20) }, // last point, no segment
		{ 9, 0.5f, Vector2(30, 20) },
		{ -1, 0.5f, Vector2(0, 0) },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.index);
		EXPECT_EQ(curve->interpolate(row.index, row.t), row.want) << row.t;
	}
	const struct {
		float findex;
		Vector2 want;
	} frows[] = {
		{ 0.5f, Vector2(8.75f, 1.25f) },
		{ 2.5f, Vector2(20, 20) },
		{ -2.0f, Vector2(0, 0) },
		{ 4.0f, Vector2(30, 20) },
		{ 99.0f, Vector2(30, 20) },
		{ NAN, Vector2(0, 0) },
	};
	for (const auto &row : frows)
		EXPECT_EQ(curve->interpolatef(row.findex), row.want) << row.findex;
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Curve2DTest, EmptyAndOnePointCurves) {
	OutputCapture capture;
	EXPECT_EQ(curve->get_baked_length(), 0.0f);
	EXPECT_TRUE(to_vec(curve->get_baked_points()).empty());
	EXPECT_TRUE(to_vec(curve->tesselate()).empty());
	EXPECT_TRUE(capture.errors().empty());
	EXPECT_EQ(curve->interpolate_baked(3), Vector2());
	EXPECT_EQ(curve->interpolate(0, 0.5), Vector2());
	EXPECT_EQ(curve->interpolatef(1.5), Vector2());
	EXPECT_EQ(capture.errors(), std::vector<std::string>(3, "Condition ' pc==0 ' is true. returned: Vector2()"));

	curve->add_point(Vector2(3, 4));
	capture.take();
	EXPECT_EQ(to_vec(curve->get_baked_points()), std::vector<Vector2>{ Vector2(3, 4) });
	EXPECT_EQ(curve->get_baked_length(), 0.0f);
	for (float offset : { -5.0f, 0.0f, 2.0f, 1000.0f })
		EXPECT_EQ(curve->interpolate_baked(offset, offset > 1), Vector2(3, 4)) << offset;
	EXPECT_EQ(to_vec(curve->tesselate()), std::vector<Vector2>{ Vector2(3, 4) });
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(Curve2DTest, ShortSegmentBakesToItsEnds) {
	curve->add_point(Vector2(0, 0));
	curve->add_point(Vector2(3, 0));
	EXPECT_EQ(to_vec(curve->get_baked_points()), (std::vector<Vector2>{ Vector2(0, 0), Vector2(3, 0) }));
	EXPECT_EQ(curve->get_baked_length(), 3.0f);
	// Cubic: Catmull-Rom with each end doubled, 0.5 (3t + 9t^2 - 6t^3).
	const struct {
		float offset;
		Vector2 linear;
		Vector2 cubic;
	} rows[] = {
		{ 1.5f, Vector2(1.5f, 0), Vector2(1.5f, 0) },
		{ 0.75f, Vector2(0.75f, 0), Vector2(0.609375f, 0) },
		{ -1.0f, Vector2(0, 0), Vector2(0, 0) },
		{ 3.0f, Vector2(3, 0), Vector2(3, 0) },
		{ 1e30f, Vector2(3, 0), Vector2(3, 0) },
		{ INFINITY, Vector2(3, 0), Vector2(3, 0) },
		{ NAN, Vector2(0, 0), Vector2(0, 0) },
	};
	for (const auto &row : rows) {
		EXPECT_EQ(curve->interpolate_baked(row.offset), row.linear) << row.offset;
		EXPECT_EQ(curve->interpolate_baked(row.offset, true), row.cubic) << row.offset;
	}
}

TEST_F(Curve2DTest, LongSegmentBakesEntriesOneIntervalApart) {
	curve->add_point(Vector2(0, 0));
	curve->add_point(Vector2(12, 0));
	std::vector<Vector2> baked = to_vec(curve->get_baked_points());
	ASSERT_EQ(baked.size(), 4u);
	// Ten halvings of a 0.1 step leave the entries within 0.1 / 1024 of the
	// parameter, which moves x by at most 18 per unit here.
	const float want_x[] = { 0, 5, 10, 12 };
	for (int i = 0; i < 4; i++) {
		EXPECT_NEAR(baked[i].x, want_x[i], 0.002) << i;
		EXPECT_EQ(baked[i].y, 0.0f) << i;
	}
	EXPECT_EQ(baked[0], Vector2(0, 0));
	EXPECT_EQ(baked[3], Vector2(12, 0));
	EXPECT_FLOAT_EQ(curve->get_baked_length(), 10.0f + (12.0f - baked[2].x));
	// 11 is in the last, partial step: about halfway between its entries.
	EXPECT_NEAR(curve->interpolate_baked(11).x, 11.0f, 0.004);
	EXPECT_NEAR(curve->interpolate_baked(7.5).x, 7.5f, 0.004);

	// A new interval rebuilds the cache on the next query.
	curve->set_bake_interval(2.5);
	EXPECT_EQ(curve->get_baked_points().size(), 6);
	EXPECT_NEAR(curve->get_baked_length(), 12.0f, 0.004);
}

TEST_F(Curve2DTest, LengthOfWholeIntervalsHasAFullLastStep) {
	// Length 5 with interval 5: the remainder of the length is 0, and the
	// last (only) step is the full interval, not a division by zero.
	curve->add_point(Vector2(0, 0));
	curve->add_point(Vector2(5, 0));
	ASSERT_EQ(curve->get_baked_length(), 5.0f);
	EXPECT_EQ(curve->interpolate_baked(2.5), Vector2(2.5f, 0));
	EXPECT_EQ(curve->interpolate_baked(1.25), Vector2(1.25f, 0));
	EXPECT_EQ(curve->interpolate_baked(2.5, true), Vector2(2.5f, 0));
}

TEST_F(Curve2DTest, OffsetsOnWholeIntervalsSampleTheirOwnEntry) {
	// With an interval of 0.2 (not exact in binary) an offset of 4 divides
	// to exactly 20 steps while its remainder is nearly a whole step: the
	// step and its fraction must come from the same division, or the place
	// lands one interval further on.
	curve->add_point(Vector2(0, 0));
	curve->add_point(Vector2(10, 0));
	curve->set_bake_interval(0.2);
	const float offsets[] = { 0.2f, 0.6f, 1.0f, 4.0f, 6.0f, 7.4f };
	for (float ofs : offsets) {
		EXPECT_NEAR(curve->interpolate_baked(ofs).x, ofs, 0.01) << ofs;
		EXPECT_NEAR(curve->interpolate_baked(ofs, true).x, ofs, 0.01) << ofs;
	}
}

TEST_F(Curve2DTest, BakeIntervalRefusesValuesBakingCannotUse) {
	curve->add_point(Vector2(0, 0));
	curve->add_point(Vector2(12, 0));
	counter->calls = 0;
	OutputCapture capture;
	for (float bad : { 0.0f, -1.0f, NAN, INFINITY }) {
		SCOPED_TRACE(bad);
		curve->set_bake_interval(bad);
		EXPECT_EQ(curve->get_bake_interval(), 5.0f);
		EXPECT_EQ(curve->get_baked_points().size(), 4);
	}
	EXPECT_EQ(capture.errors().size(), 4u);
	EXPECT_EQ(counter->calls, 0);
}

TEST_F(Curve2DTest, TesselateKeepsOnlyTurningMidpoints) {
	curve->add_point(Vector2(0, 0));
	curve->add_point(Vector2(12, 0));
	EXPECT_EQ(to_vec(curve->tesselate()), (std::vector<Vector2>{ Vector2(0, 0), Vector2(12, 0) }));

	// Both points at one place: every chord is zero and never counts as
	// aligned, so all 63 examined midpoints are kept.
	curve->set_point_pos(1, Vector2(0, 0));
	std::vector<Vector2> tess = to_vec(curve->tesselate());
	EXPECT_EQ(tess.size(), 65u);
	EXPECT_EQ(to_vec(curve->tesselate(0)).size(), 3u);
	EXPECT_EQ(to_vec(curve->tesselate(1)).size(), 5u);

	// Each stage doubles the work; past 24 they add nothing a float can
	// tell apart, and a script's INT_MAX overflowed the stack.
	{
		varlo_test::OutputCapture capture;
		EXPECT_TRUE(to_vec(curve->tesselate(25)).empty());
		EXPECT_TRUE(to_vec(curve->tesselate(INT_MAX)).empty());
		EXPECT_EQ(capture.errors(), std::vector<std::string>(2, "Condition ' p_max_stages > CURVE_TESSELATE_MAX_STAGES ' is true. returned: tess"));
	}
	EXPECT_EQ(to_vec(curve->tesselate(-1)).size(), 3u); // no stage below the first

	// A quarter-turn segment: the midpoints come in parameter order, lie on
	// the Bezier and the polyline ends at the end point.
	curve->set_point_pos(1, Vector2(10, 10));
	curve->set_point_out(0, Vector2(10, 0));
	curve->set_point_in(1, Vector2(0, -10));
	tess = to_vec(curve->tesselate(3, 4));
	ASSERT_GT(tess.size(), 2u);
	EXPECT_LT(tess.size(), 17u);
	EXPECT_EQ(tess.front(), Vector2(0, 0));
	EXPECT_EQ(tess.back(), Vector2(10, 10));
	for (size_t i = 1; i < tess.size(); i++)
		EXPECT_GT(tess[i].y, tess[i - 1].y) << i;
}

TEST_F(Curve2DTest, DataRoundTripsAndRefusesBrokenForms) {
	curve->add_point(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6));
	curve->add_point(Vector2(7, 8), Vector2(9, 10), Vector2(11, 12));
	Dictionary d = curve->get("_data");
	const std::vector<Vector2> want = { Vector2(3, 4), Vector2(5, 6), Vector2(1, 2), Vector2(9, 10), Vector2(11, 12), Vector2(7, 8) };
	EXPECT_EQ(to_vec(d["points"]), want);
	EXPECT_EQ(d.size(), 1);

	Ref<Curve2D> copy = memnew(Curve2D);
	copy->set("_data", d);
	EXPECT_EQ(to_vec(copy->_get_data()["points"]), want);
	EXPECT_EQ(copy->get_baked_length(), curve->get_baked_length());

	counter->calls = 0;
	float length = curve->get_baked_length();
	DVector<Vector2> seven;
	for (int i = 0; i < 7; i++)
		seven.push_back(Vector2(i, i));
	Dictionary bad;
	bad["points"] = seven;
	OutputCapture capture;
	curve->_set_data(bad);
	curve->_set_data(Dictionary());
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' pc%3!=0 ' is true.", "Condition ' !p_data.has(\"points\") ' is true." }));
	EXPECT_EQ(to_vec(curve->_get_data()["points"]), want);

	// A valid form replaces the points and the cache, without a signal.
	DVector<Vector2> one;
	one.push_back(Vector2());
	one.push_back(Vector2());
	one.push_back(Vector2(40, 0));
	Dictionary good;
	good["points"] = one;
	curve->_set_data(good);
	EXPECT_EQ(counter->calls, 0);
	EXPECT_NE(length, 0.0f);
	EXPECT_EQ(curve->get_baked_length(), 0.0f);
	EXPECT_EQ(curve->interpolate_baked(3), Vector2(40, 0));
}

TEST_F(Curve2DTest, ScriptInterfaceTakesItsDefaults) {
	curve->call("add_point", Vector2(0, 0));
	curve->call("add_point", Vector2(3, 0), Vector2(-1, 0));
	EXPECT_EQ(curve->get_point_count(), 2);
	EXPECT_EQ(curve->get_point_in(1), Vector2(-1, 0));
	EXPECT_EQ(curve->get_point_out(1), Vector2());
	EXPECT_EQ(curve->call("interpolate_baked", 1.5), Variant(Vector2(1.5f, 0)));
	EXPECT_EQ(Variant(curve->call("tesselate")).operator DVector<Vector2>().size(), 2);
	List<PropertyInfo> props;
	curve->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		if (E->get().name == "bake_interval" || E->get().name == "_data")
			names.push_back(std::string(E->get().name.utf8().get_data()) + ":" + std::to_string(E->get().usage));
	EXPECT_EQ(names, (std::vector<std::string>{ "bake_interval:7", "_data:5" }));
}

} // namespace
