/*************************************************************************/
/*  test_path.cpp                                                        */
/*************************************************************************/
// Path and PathFollow over the recording server: placement by offset with
// and without looping, the facing modes, offsets along the follower's own
// axes, and the degenerate curves (no length, a vertical stretch).

#include "spatial_test_util.h"

#include "scene/3d/path.h"

#include <cmath>

namespace {

class PathTest : public SpatialTreeTest {
protected:
	// A path whose curve runs through p_points, and a follower under it
	// placed once set up.
	PathFollow *follower_on(std::initializer_list<Vector3> p_points, int p_mode, bool p_loop = true) {
		Path *path = add_node<Path>();
		for (const Vector3 &p : p_points)
			path->get_curve()->add_point(p);
		PathFollow *f = memnew(PathFollow);
		f->set_loop(p_loop);
		f->set_cubic_interpolation(false);
		f->set_rotation_mode(p_mode);
		path->add_child(f);
		return f;
	}
};

TEST_F(PathTest, OffsetPlacesAlongTheCurveLoopingOrClamping) {
	const struct {
		bool loop;
		float offset;
		float x;
	} cases[] = { { true, -1, 9 }, { true, 13, 3 }, { false, -1, 0 }, { false, 12, 10 }, { false, 4.1f, 4.1f } };
	for (const auto &cs : cases) {
		SCOPED_TRACE(cs.offset);
		PathFollow *f = follower_on({ Vector3(0, 0, 0), Vector3(10, 0, 0) }, PathFollow::ROTATION_NONE, cs.loop);
		f->set_offset(cs.offset);
		// The baked points of a straight stretch sit within 0.005 of it.
		EXPECT_NEAR(f->get_transform().origin.x, cs.x, 0.01f);
		EXPECT_EQ(f->get_offset(), cs.offset);
	}
	PathFollow *f = follower_on({ Vector3(0, 0, 0), Vector3(10, 0, 0) }, PathFollow::ROTATION_NONE);
	f->set_offset(-1);
	EXPECT_NEAR(f->get_unit_offset(), -0.1f, 1e-4f);
	f->set_unit_offset(0.51f);
	EXPECT_NEAR(f->get_transform().origin.x, 5.1f, 0.01f);
}

TEST_F(PathTest, FacingModesTurnTheFollowerAlongTheTravel) {
	PathFollow *f = follower_on({ Vector3(0, 0, 0), Vector3(0, 5, 10) }, PathFollow::ROTATION_XY);
	f->set_offset(2.05f);
	const Vector3 travel = Vector3(0, 5, 10).normalized();
	EXPECT_NEAR((-f->get_transform().basis.get_axis(2)).dot(travel), 1.0f, 1e-4f);

	f->set_rotation_mode(PathFollow::ROTATION_Y);
	EXPECT_NEAR((-f->get_transform().basis.get_axis(2)).dot(Vector3(0, 0, 1)), 1.0f, 1e-4f);

	// Own axes in ROTATION_NONE: a scaled follower moves along them.
	PathFollow *g = follower_on({ Vector3(0, 0, 0), Vector3(10, 0, 0) }, PathFollow::ROTATION_NONE);
	g->set_transform(Transform(Matrix3().scaled(Vector3(2, 2, 2)), Vector3()));
	g->set_h_offset(1);
	g->set_v_offset(1);
	EXPECT_EQ(g->get_transform().origin, Vector3(2, 2, 0));
	EXPECT_EQ(g->get_transform().basis, Matrix3().scaled(Vector3(2, 2, 2)));
}

TEST_F(PathTest, ALoopOnACurveWithoutLengthStaysAtItsPoint) {
	// Two points at one place: the baked length is 0.
	PathFollow *f = follower_on({ Vector3(3, 4, 5), Vector3(3, 4, 5) }, PathFollow::ROTATION_NONE, true);
	f->set_offset(2.5f);
	const Vector3 o = f->get_transform().origin;
	EXPECT_TRUE(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z));
	EXPECT_EQ(o, Vector3(3, 4, 5));
	EXPECT_EQ(f->get_unit_offset(), 0);
}

TEST_F(PathTest, AVerticalStretchStillGivesAWholeBasis) {
	for (int mode : { PathFollow::ROTATION_XY, PathFollow::ROTATION_XYZ }) {
		for (float dir : { 1.0f, -1.0f }) {
			SCOPED_TRACE(mode * 10 + (dir > 0));
			PathFollow *f = follower_on({ Vector3(0, 0, 0), Vector3(0, 10 * dir, 0) }, mode);
			f->set_offset(3.05f);
			const Matrix3 b = f->get_transform().basis;
			for (int axis = 0; axis < 3; axis++)
				EXPECT_NEAR(b.get_axis(axis).length(), 1.0f, 1e-4f) << axis;
			EXPECT_NEAR(std::fabs(b.determinant()), 1.0f, 1e-4f);
			EXPECT_NEAR((-b.get_axis(2)).dot(Vector3(0, dir, 0)), 1.0f, 1e-4f);
		}
	}
}

TEST_F(PathTest, DetachedFollowerOnlyStores) {
	PathFollow f;
	f.set_offset(5);
	f.set_rotation_mode(PathFollow::ROTATION_XY);
	f.set_unit_offset(0.5f);
	EXPECT_EQ(f.get_offset(), 5);
	EXPECT_EQ(f.get_transform(), Transform());
	List<PropertyInfo> props;
	f.get_property_list(&props);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "offset") {
			EXPECT_EQ(varlo_test::str(E->get().hint_string), "0,10000,0.01");
			found = true;
		}
	}
	EXPECT_TRUE(found);
}

} // namespace
