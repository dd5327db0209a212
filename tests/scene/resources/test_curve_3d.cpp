/*************************************************************************/
/*  test_curve_3d.cpp                                                    */
/*************************************************************************/
// Curve3D: tilts baked beside the positions, the stored "_data" form with
// its "tilts", and the shared baking checked against Curve2D.

#include "scene/resources/curve.h"

#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Bakes and stores 3D curves and checks what comes back. The fixture hands each test an empty
// Curve3D at its default bake interval; a test edits it through the point setters or _set_data,
// and the next query sees the result. Baked points and baked tilts are parallel arrays, so several
// tests compare their sizes before trusting an index in both. Refused calls are read back through
// OutputCapture. A test that counts signals makes its own counter, connects it after the edits it
// does not want counted, then disconnects and deletes it itself.
class Curve3DChangeCounter : public Object {
	OBJ_TYPE(Curve3DChangeCounter, Object);

protected:
	static void _bind_methods() {
		// The signal is connected by method name, so on_changed has to be bound for connect to
		// find it.
		ObjectTypeDB::bind_method("on_changed", &Curve3DChangeCounter::on_changed);
	}

public:
	int calls = 0;
	void on_changed() { calls++; }
};

class Curve3DTest : public ::testing::Test {
protected:
	Ref<Curve3D> curve;

	void SetUp() override {
		// Registration outlasts a single test, so each type is registered only if an earlier test
		// has not done so.
		if (!ObjectTypeDB::type_exists("Curve3D"))
			ObjectTypeDB::register_type<Curve3D>();
		if (!ObjectTypeDB::type_exists("Curve3DChangeCounter"))
			ObjectTypeDB::register_type<Curve3DChangeCounter>();
		curve = Ref<Curve3D>(memnew(Curve3D));
	}

	// (0, 0, 0) tilt 0 to (1.1, 0, 0) tilt 1, zero handles.
	void make_straight() {
		// add_point takes no tilt: a new point starts at 0 and the tilt is set afterwards, once
		// the index exists.
		curve->add_point(Vector3(0, 0, 0));
		curve->add_point(Vector3(1.1f, 0, 0));
		curve->set_point_tilt(1, 1);
	}
};

TEST_F(Curve3DTest, OnePointBakesItsPositionAndTilt) {
	// Later tests count baked entries at this default, so it is pinned here first.
	EXPECT_EQ(curve->get_bake_interval(), 0.2f);
	curve->add_point(Vector3(1, 2, 3));
	curve->set_point_tilt(0, 0.5f);
	ASSERT_EQ(curve->get_baked_points().size(), 1);
	EXPECT_EQ(curve->get_baked_points().get(0), Vector3(1, 2, 3));
	ASSERT_EQ(curve->get_baked_tilts().size(), 1);
	EXPECT_EQ(curve->get_baked_tilts().get(0), 0.5f);
	EXPECT_EQ(curve->get_baked_length(), 0.0f);
	// Before, at and past the only entry: with nothing to blend, all three give the point's own
	// tilt.
	for (float offset : { -1.0f, 0.0f, 7.0f })
		EXPECT_EQ(curve->interpolate_baked_tilt(offset), 0.5f) << offset;
}

TEST_F(Curve3DTest, TiltFollowsTheCurveParameterNotTheDistance) {
	make_straight();
	DVector<Vector3> pts = curve->get_baked_points();
	DVector<float> tilts = curve->get_baked_tilts();
	ASSERT_EQ(pts.size(), 7); // x near 0, 0.2 .. 1.0 and the end 1.1
	ASSERT_EQ(tilts.size(), pts.size());
	EXPECT_EQ(pts.get(0), Vector3(0, 0, 0));
	EXPECT_EQ(pts.get(6), Vector3(1.1f, 0, 0));
	EXPECT_EQ(tilts.get(0), 0.0f);
	EXPECT_EQ(tilts.get(6), 1.0f);
	for (int k = 1; k < 6; k++) {
		SCOPED_TRACE(k);
		// Inner entries are found by halving the parameter step, so they are only near whole
		// intervals. The slope of x peaks at 1.1 * 1.5 = 1.65, and 0.1 / 1024 of parameter moves x
		// by about 0.00016, well under the tolerance.
		EXPECT_NEAR(pts.get(k).x, 0.2f * k, 2e-3);
		// With t0 = 0 and t1 = 1 the tilt is the parameter itself; on the
		// ease-in-out of zero handles that is x(t) = 1.1 (3t^2 - 2t^3).
		float t = tilts.get(k);
		EXPECT_NEAR(1.1f * (3 * t * t - 2 * t * t * t), pts.get(k).x, 1e-3);
		EXPECT_GT(t, tilts.get(k - 1));
	}
	// This value tells the two rules apart: x = 0.2 is reached at t of about 0.272, while a tilt
	// spread by distance would be 0.2 / 1.1, about 0.18.
	EXPECT_NEAR(tilts.get(1), 0.27f, 0.01f);
	EXPECT_NEAR(curve->get_baked_length(), 1.1f, 2e-3);
	// Offsets outside the curve clamp to the end tilts instead of extrapolating.
	EXPECT_EQ(curve->interpolate_baked_tilt(-1), 0.0f);
	EXPECT_EQ(curve->interpolate_baked_tilt(5), 1.0f);
	// Halfway between entries 1 and 2, halfway between their tilts.
	EXPECT_FLOAT_EQ(curve->interpolate_baked_tilt(0.3f), (tilts.get(1) + tilts.get(2)) * 0.5f);
}

TEST_F(Curve3DTest, PositionsBakeExactlyAsTheSameCurveIn2D) {
	// One baking serves both curves: a curve in the z = 0 plane gives the
	// 2D curve's baked points, length and tessellation bit for bit.
	Ref<Curve2D> flat = memnew(Curve2D);
	// Curve2D defaults to an interval of 5, so it must be given the 3D default or the entry counts
	// would differ.
	flat->set_bake_interval(0.2f);
	const Vector2 pos[] = { Vector2(0, 0), Vector2(3, 1), Vector2(4, 5) };
	const Vector2 out[] = { Vector2(1, 2), Vector2(0.5f, 1.5f), Vector2() };
	// The first point's in handle and the last point's out handle belong to no segment and stay
	// zero. add_point takes in before out, the reverse of these arrays.
	const Vector2 in[] = { Vector2(), Vector2(-1, 0), Vector2(0, -2) };
	for (int i = 0; i < 3; i++) {
		flat->add_point(pos[i], in[i], out[i]);
		curve->add_point(Vector3(pos[i].x, pos[i].y, 0), Vector3(in[i].x, in[i].y, 0), Vector3(out[i].x, out[i].y, 0));
	}
	DVector<Vector2> p2 = flat->get_baked_points();
	DVector<Vector3> p3 = curve->get_baked_points();
	ASSERT_EQ(p3.size(), p2.size());
	// Guards against a match on a handful of entries: the chords alone measure about 3.16 + 4.12 =
	// 7.28, some 36 intervals of 0.2.
	ASSERT_GT(p3.size(), 20);
	for (int i = 0; i < p2.size(); i++)
		ASSERT_EQ(p3.get(i), Vector3(p2.get(i).x, p2.get(i).y, 0)) << i;
	EXPECT_EQ(curve->get_baked_length(), flat->get_baked_length());
	EXPECT_EQ(curve->interpolate_baked(1.3f, true), Vector3(flat->interpolate_baked(1.3f, true).x, flat->interpolate_baked(1.3f, true).y, 0));
	DVector<Vector2> t2 = flat->tesselate();
	DVector<Vector3> t3 = curve->tesselate();
	ASSERT_EQ(t3.size(), t2.size());
	for (int i = 0; i < t2.size(); i++)
		EXPECT_EQ(t3.get(i), Vector3(t2.get(i).x, t2.get(i).y, 0)) << i;
	// No tilts anywhere: every baked tilt is 0.
	for (int i = 0; i < curve->get_baked_tilts().size(); i++)
		EXPECT_EQ(curve->get_baked_tilts().get(i), 0.0f);
}

TEST_F(Curve3DTest, SetPointTiltSignalsAndRebakes) {
	make_straight();
	// This read fills the cache before the edits, so the tilt read after them proves that it was
	// rebuilt.
	EXPECT_EQ(curve->get_baked_tilts().get(6), 1.0f);
	Curve3DChangeCounter *counter = memnew(Curve3DChangeCounter);
	ASSERT_EQ(curve->connect("changed", counter, "on_changed"), OK);
	curve->add_point(Vector3(2, 0, 0));
	EXPECT_EQ(curve->get_point_tilt(2), 0.0f);
	curve->set_point_tilt(2, -3);
	// One signal for add_point and one for set_point_tilt; the edits in make_straight came before
	// the connection.
	EXPECT_EQ(counter->calls, 2);
	EXPECT_EQ(curve->get_point_tilt(2), -3.0f);
	DVector<float> tilts = curve->get_baked_tilts();
	EXPECT_EQ(tilts.get(tilts.size() - 1), -3.0f);
	EXPECT_EQ(tilts.size(), curve->get_baked_points().size());

	OutputCapture capture;
	// With three points, 3 is the first index past the end. The setter and the getter both report,
	// the getter falls back to 0, and neither signals.
	curve->set_point_tilt(3, 1);
	EXPECT_EQ(curve->get_point_tilt(-1), 0.0f);
	EXPECT_EQ(capture.errors(), std::vector<std::string>(2, "Index p_index out of size (points.size())."));
	EXPECT_EQ(counter->calls, 2);
	// The fixture's curve outlives this counter, so the connection is cut before the counter is
	// freed.
	curve->disconnect("changed", counter, "on_changed");
	memdelete(counter);
}

TEST_F(Curve3DTest, EmptyCurveQueriesReport) {
	OutputCapture capture;
	EXPECT_EQ(curve->interpolate_baked_tilt(1), 0.0f);
	EXPECT_EQ(curve->interpolate_baked(1), Vector3());
	EXPECT_EQ(curve->interpolate(0, 0.5f), Vector3());
	// Messages arrive in call order, and each names the value returned: 0 for the tilt, Vector3()
	// for the positions.
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' pc==0 ' is true. returned: 0", "Condition ' pc==0 ' is true. returned: Vector3()", "Condition ' pc==0 ' is true. returned: Vector3()" }));
}

TEST_F(Curve3DTest, DataRoundTripsAndBadDataChangesNothing) {
	make_straight();
	curve->set_point_in(1, Vector3(-1, 2, 3));
	Dictionary d = curve->_get_data();
	DVector<Vector3> packed = d["points"];
	DVector<float> tilts = d["tilts"];
	// Three vectors per point, in the order in, out, position: point 1 has its in handle at 1 * 3
	// = 3 and its position at 5.
	ASSERT_EQ(packed.size(), 6);
	EXPECT_EQ(packed.get(3), Vector3(-1, 2, 3));
	EXPECT_EQ(packed.get(5), Vector3(1.1f, 0, 0));
	EXPECT_EQ(tilts.size(), 2);
	EXPECT_EQ(tilts.get(1), 1.0f);

	Ref<Curve3D> copy = memnew(Curve3D);
	Curve3DChangeCounter *counter = memnew(Curve3DChangeCounter);
	// Connected before the load, to show that _set_data replaces the points without a signal.
	ASSERT_EQ(copy->connect("changed", counter, "on_changed"), OK);
	copy->_set_data(d);
	EXPECT_EQ(counter->calls, 0);
	EXPECT_EQ(copy->get_point_count(), 2);
	EXPECT_EQ(copy->get_point_in(1), Vector3(-1, 2, 3));
	EXPECT_EQ(copy->get_point_tilt(1), 1.0f);
	EXPECT_EQ(copy->get_baked_tilts().size(), curve->get_baked_tilts().size());

	Dictionary no_tilts;
	no_tilts["points"] = packed;
	DVector<float> one;
	// One tilt for six vectors, that is two points: 1 < 6 / 3.
	one.push_back(4);
	Dictionary short_tilts;
	short_tilts["points"] = packed;
	short_tilts["tilts"] = one;
	DVector<Vector3> five = packed;
	five.resize(5);
	Dictionary bad_len;
	bad_len["points"] = five;
	// The tilts are valid here, so only the length can be refused: 5 % 3 is 2.
	bad_len["tilts"] = tilts;
	const struct {
		Dictionary data;
		const char *error;
	} rows[] = {
		{ Dictionary(), "Condition ' !p_data.has(\"points\") ' is true." },
		{ no_tilts, "Condition ' !p_data.has(\"tilts\") ' is true." },
		{ bad_len, "Condition ' pc%3!=0 ' is true." },
		{ short_tilts, "Condition ' rt.size() < pc / 3 ' is true." },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.error);
		OutputCapture capture;
		copy->_set_data(row.data);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.error });
		// Every check comes before the first write, so a refused form leaves the earlier points
		// and tilts in place.
		EXPECT_EQ(copy->get_point_count(), 2);
		EXPECT_EQ(copy->get_point_tilt(1), 1.0f);
	}
	copy->disconnect("changed", counter, "on_changed");
	memdelete(counter);
}

} // namespace
