/*************************************************************************/
/*  test_camera.cpp                                                      */
/*************************************************************************/
// Camera over the recording server: the current-camera protocol and its
// hand-over, the projection pushed only on change, bad projections refused,
// the stored properties of each mode, and the rays and projections.

#include "spatial_test_util.h"

#include "scene/3d/camera.h"
#include "scene/3d/interpolated_camera.h"
#include "scene/resources/world.h"

#include <cmath>
#include <limits>

namespace {

// Fixture for both camera suites. Tests drive cameras through the inherited tree, then check the
// camera's own getters against the calls the recording server logged, so a state change that is
// not sent, or is sent twice, shows up.
class CameraTest : public SpatialTreeTest {
protected:
	Viewport *vp() { return tree->get_root(); }

	// The wish to be current is set before the node enters the tree, so the claim on the viewport
	// happens on entry. Calling make_current() after add_child() would test a different path.
	Camera *add_camera(const char *p_name, Node *p_parent = nullptr, bool p_current = false) {
		Camera *c = memnew(Camera);
		c->set_name(p_name);
		if (p_current)
			c->make_current();
		(p_parent ? p_parent : root())->add_child(c);
		return c;
	}
};

TEST_F(CameraTest, CurrentCameraHandsOverInTreeOrderAndComesBack) {
	Camera *a = add_camera("a");
	Camera *b = add_camera("b");
	// Entering a viewport that is already running claims nothing by itself: with neither camera
	// marked current, the viewport has none.
	EXPECT_EQ(vp()->get_camera(), nullptr);
	a->make_current();
	EXPECT_TRUE(a->is_current());
	// sent_to() strips the viewport's RID, which leaves the camera's RID as the one remaining
	// argument; back() picks the latest attachment.
	EXPECT_EQ(sent_to("viewport_attach_camera", vp()->get_viewport()).back(), std::vector<Variant>({ rid_arg(a->get_camera()) }));

	// Leaving the tree gives up the viewport but not the wish, so the remaining camera steps in,
	// and re-adding the node takes the viewport back from it.
	root()->remove_child(a);
	EXPECT_EQ(vp()->get_camera(), b);
	EXPECT_TRUE(a->is_current()); // outside the tree: the kept wish
	root()->add_child(a);
	EXPECT_EQ(vp()->get_camera(), a);
	EXPECT_FALSE(b->is_current());

	// Clearing a camera that is not current touches nobody else.
	b->clear_current();
	EXPECT_EQ(vp()->get_camera(), a);
	// Here the camera stays in the tree and only drops its claim; the viewport still falls to the
	// other one instead of ending up empty.
	a->clear_current();
	EXPECT_EQ(vp()->get_camera(), b);
}

// The whole subtree enters in one add_child(). Children enter in order, so b claims the viewport
// after a and a loses its current state.
TEST_F(CameraTest, TheLastEnteringOfTwoCurrentCamerasWins) {
	Node *scene = memnew(Node);
	Camera *a = add_camera("a", scene, true);
	Camera *b = add_camera("b", scene, true);
	root()->add_child(scene);
	EXPECT_EQ(vp()->get_camera(), b);
	EXPECT_FALSE(a->is_current());
}

// Neither camera asks to be current. The viewport gets its children before it enters the tree, and
// once it is in it picks the first of them.
TEST_F(CameraTest, ReadyViewportTakesItsFirstCamera) {
	Viewport *sub = memnew(Viewport);
	Camera *a = add_camera("a", sub);
	add_camera("b", sub);
	root()->add_child(sub);
	EXPECT_EQ(sub->get_camera(), a);
}

TEST_F(CameraTest, ProjectionIsSentOnlyWhenItChanges) {
	Camera c;
	const RID cam = c.get_camera();
	// Construction alone sends the default lens once, so the counts below start from 1, not 0.
	EXPECT_EQ(sent_to("camera_set_perspective", cam), std::vector<std::vector<Variant> >({ { 60.0, 0.1f, 100.0 } }));
	// The same three values again send nothing, and the count stays at 1.
	c.set_perspective(60, 0.1f, 100);
	EXPECT_EQ(sent_to("camera_set_perspective", cam).size(), 1u);
	c.set("projection", 5); // refused value, but the projection is sent again
	EXPECT_EQ(c.get_projection(), Camera::PROJECTION_PERSPECTIVE);
	EXPECT_EQ(sent_to("camera_set_perspective", cam).size(), 2u);
	c.set_orthogonal(4, 1, 50);
	EXPECT_EQ(sent_to("camera_set_orthogonal", cam), std::vector<std::vector<Variant> >({ { 4.0, 1.0, 50.0 } }));
	// The boolean property vaspect is another way to write the aspect mode: true selects
	// KEEP_WIDTH.
	c.set("vaspect", true);
	EXPECT_EQ(c.get_keep_aspect_mode(), Camera::KEEP_WIDTH);
}

TEST_F(CameraTest, UnusableProjectionsAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// The extent is the field of view for a perspective row and the size for an orthogonal one.
	const struct {
		const char *what;
		bool ortho;
		float extent, near, far;
	} cases[] = {
		{ "zero near", false, 60, 0, 100 },
		{ "negative near", false, 60, -1, 100 },
		{ "far below near", false, 60, 10, 5 },
		{ "far equal near", true, 2, 5, 5 },
		{ "NaN fov", false, nan, 0.1f, 100 },
		{ "fov 180", false, 180, 0.1f, 100 },
		{ "zero size", true, 0, 0.1f, 100 },
		{ "infinite far", true, 2, 0.1f, std::numeric_limits<float>::infinity() },
	};
	for (const auto &cs : cases) {
		SCOPED_TRACE(cs.what);
		Camera c;
		// The constructor has just sent the default perspective; without clearing the log, the
		// count of zero below would fail.
		vs->clear_log();
		varlo_test::OutputCapture capture;
		if (cs.ortho)
			c.set_orthogonal(cs.extent, cs.near, cs.far);
		else
			c.set_perspective(cs.extent, cs.near, cs.far);
		EXPECT_EQ(capture.errors().size(), 1u);
		EXPECT_EQ(vs->count("camera_set_perspective") + vs->count("camera_set_orthogonal"), 0);
		// A refused call must leave all the defaults in place. For the orthogonal rows that
		// includes the mode, which stays perspective.
		EXPECT_EQ(c.get_fov(), 60);
		EXPECT_EQ(c.get_znear(), 0.1f);
		EXPECT_EQ(c.get_zfar(), 100);
		EXPECT_EQ(c.get_projection(), Camera::PROJECTION_PERSPECTIVE);
	}
}

// Property writes differ from the setters: near 200 against far 100 is held back without an error.
// Once far is 400 the pair is usable, and exactly one call goes out, carrying both values.
TEST_F(CameraTest, SceneLoadWritesFieldsOneByOneAndSendsTheLastGoodProjection) {
	Camera c;
	vs->clear_log();
	varlo_test::OutputCapture capture;
	c.set("near", 200.0); // beyond the default far for a moment
	c.set("far", 400.0);
	EXPECT_TRUE(capture.errors().empty());
	EXPECT_EQ(sent_to("camera_set_perspective", c.get_camera()), std::vector<std::vector<Variant> >({ { 60.0, 200.0, 400.0 } }));
}

TEST_F(CameraTest, PropertyListFollowsModeAndAspect) {
	// Keeps only the lens properties and appends each one's usage number, so a change in names,
	// order or usage fails the comparison.
	auto names = [](const Camera &p_c) {
		List<PropertyInfo> props;
		p_c.get_property_list(&props);
		std::vector<std::string> out;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			const std::string n = varlo_test::str(E->get().name);
			if (n == "fov" || n == "fovx" || n == "fovy" || n == "size" || n == "sizex" || n == "sizey")
				out.push_back(n + "/" + std::to_string(E->get().usage));
		}
		return out;
	};
	Camera c;
	EXPECT_EQ(names(c), std::vector<std::string>({ "fov/5", "fovy/2" }));
	c.set_keep_aspect_mode(Camera::KEEP_WIDTH);
	EXPECT_EQ(names(c), std::vector<std::string>({ "fov/5", "fovx/2" }));
	// The aspect mode survives the switch of projection: KEEP_WIDTH set above is why sizex is
	// listed and not sizey.
	c.set_orthogonal(2, 0.1f, 100);
	EXPECT_EQ(names(c), std::vector<std::string>({ "size/5", "sizex/2" }));
}

TEST_F(CameraTest, RaysAndProjectionsAgree) {
	// A 200 by 100 viewport puts the centre at (100, 50), the point used for the forward ray
	// below.
	tree->get_root()->set_rect(Rect2(0, 0, 200, 100));
	Camera *c = add_camera("c", nullptr, true);
	c->set_transform(Transform(Matrix3(Vector3(0, 1, 0), 0.3f), Vector3(1, 2, 3)));

	// The centre ray is the forward axis; unprojecting a point on it gives
	// the centre back.
	const Vector3 fwd = -c->get_global_transform().basis.get_axis(2);
	const Vector3 n = c->project_ray_normal(Point2(100, 50));
	EXPECT_NEAR(n.dot(fwd), 1.0f, 1e-5f);
	const Point2 back = c->unproject_position(c->project_ray_origin(Point2(100, 50)) + n * 10);
	EXPECT_NEAR(back.x, 100, 1e-3f);
	EXPECT_NEAR(back.y, 50, 1e-3f);
	// Round trip away from the centre: screen point to world and back, within a thousandth of a
	// pixel.
	const Point2 corner = c->unproject_position(c->project_position(Point2(20, 80)));
	EXPECT_NEAR(corner.x, 20, 1e-3f);
	EXPECT_NEAR(corner.y, 80, 1e-3f);

	EXPECT_TRUE(c->is_position_behind(c->get_global_transform().origin - fwd));

	// Orthogonal: every ray runs along the forward axis, from the near plane.
	c->set_orthogonal(4, 0.5f, 50);
	for (const Point2 &p : { Point2(0, 0), Point2(199, 99) }) {
		EXPECT_NEAR(c->project_ray_normal(p).dot(fwd), 1.0f, 1e-5f);
		// Back in the camera's own space the forward axis is negative z, so a ray starting on the
		// near plane at 0.5 has z = -0.5 at either corner.
		const Vector3 o = c->get_global_transform().xform_inv(c->project_ray_origin(p));
		EXPECT_NEAR(o.z, -0.5f, 1e-5f);
	}
}

// A viewport of no width or height has no aspect ratio: the rays and
// projections through it are refused, where they used to be NaN.
TEST_F(CameraTest, AZeroSizeViewportRefusesRays) {
	Camera *c = add_camera("c", nullptr, true);
	for (const Rect2 &rect : { Rect2(0, 0, 200, 0), Rect2(0, 0, 0, 100), Rect2(5, 5, 0, 0) }) {
		SCOPED_TRACE(rect.size.x);
		tree->get_root()->set_rect(rect);
		// Capture starts after the resize and covers just the five calls below. Their order
		// matters, because the expected errors are compared as an ordered list.
		varlo_test::OutputCapture capture;
		EXPECT_EQ(c->project_local_ray_normal(Point2(1, 1)), Vector3());
		EXPECT_EQ(c->project_ray_normal(Point2(1, 1)), Vector3());
		EXPECT_EQ(c->project_position(Point2(1, 1)), Vector3());
		EXPECT_EQ(c->unproject_position(Vector3(0, 0, -5)), Point2());
		// In perspective the ray origin depends only on the height being nonzero: a 0 by 100
		// viewport still answers with the camera's position and reports nothing, while 200 by 0
		// adds a fifth error.
		EXPECT_EQ(c->project_ray_origin(Point2(1, 1)), rect.size.y == 0 ? Vector3() : c->get_camera_transform().origin);
		const std::string normal = "Condition ' vs.x == 0 || vs.y == 0 ' is true. returned: Vector3()";
		std::vector<std::string> expected = { normal, normal, normal, "Condition ' vs.x == 0 || vs.y == 0 ' is true. returned: Vector2()" };
		if (rect.size.y == 0)
			expected.push_back("Condition ' viewport_size.y == 0 ' is true. returned: Vector3()");
		EXPECT_EQ(capture.errors(), expected);
	}
}

// With the default near distance of 0.1, the test is against the near plane and not the eye: a
// point 0.1 ahead is not behind, while one 0.05 ahead is.
TEST_F(CameraTest, ANearPlanePointIsNotBehind) {
	Camera *c = add_camera("c");
	EXPECT_FALSE(c->is_position_behind(Vector3(0, 0, -0.1f)));
	EXPECT_TRUE(c->is_position_behind(Vector3(0, 0, -0.05f)));
}

TEST_F(CameraTest, OffsetsShiftOnlyWhatTheServerSees) {
	Camera *c = add_camera("c", nullptr, true);
	frame();
	const Vector3 ray = c->project_ray_origin(Point2(10, 10));
	c->set_h_offset(2);
	c->set_v_offset(3);
	// Read without another frame(), so the offset setters must send the transform at once. The
	// last call carries both offsets, (2, 3, 0).
	EXPECT_EQ(sent_to("camera_set_transform", c->get_camera()).back(), std::vector<Variant>({ Transform(Matrix3(), Vector3(2, 3, 0)) }));
	EXPECT_EQ(c->project_ray_origin(Point2(10, 10)), ray);
}

TEST_F(CameraTest, OutsideTheTreeRaysAreNeutral) {
	Camera c;
	varlo_test::OutputCapture capture;
	EXPECT_EQ(c.project_ray_origin(Point2()), Vector3());
	EXPECT_EQ(c.project_local_ray_normal(Point2()), Vector3());
	EXPECT_EQ(c.unproject_position(Vector3()), Point2());
	// The frustum checks for a world where the other three check for the tree, hence the different
	// text of the last error.
	EXPECT_TRUE(c.get_frustum().empty());
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !is_inside_tree() ' is true. returned: Vector3()", "Condition ' !is_inside_tree() ' is true. returned: Vector3()", "Condition ' !is_inside_tree() ' is true. returned: Vector2()", "Condition ' !is_inside_world() ' is true. returned: Vector<Plane>()" }));
}

/* ---------------------------------------------------------------------- */

class InterpolatedCameraTest : public CameraTest {};

// The step moves by the factor speed * delta, capped at 1, from the origin towards x = 10: 1 *
// 0.25 gives 2.5, and 100 * 0.02 = 2 is capped and gives 10.
TEST_F(InterpolatedCameraTest, OneStepCoversSpeedTimesDeltaClampedToTheTarget) {
	const struct {
		float speed, delta, want_x;
	} cases[] = {
		{ 1, 0.25f, 2.5f },
		{ 100, 0.02f, 10 }, // a factor of 2 would land at 20, past the target
		{ 0, 0.5f, 0 },
	};
	for (const auto &cs : cases) {
		SCOPED_TRACE(cs.speed);
		InterpolatedCamera *ic = memnew(InterpolatedCamera);
		root()->add_child(ic);
		Spatial *target = add_node<Spatial>();
		target->set_translation(Vector3(10, 0, 0));
		ic->set_target(target);
		ic->set_speed(cs.speed);
		ic->set_interpolation_enabled(true);
		frame(cs.delta);
		EXPECT_NEAR(ic->get_global_transform().origin.x, cs.want_x, 1e-4f);
		// Both nodes are taken out and freed in each round, so the next row starts with a new
		// camera at the origin.
		root()->remove_child(ic);
		root()->remove_child(target);
		memdelete(ic);
		memdelete(target);
	}
}

TEST_F(InterpolatedCameraTest, NegativeSpeedIsRefused) {
	InterpolatedCamera ic;
	varlo_test::OutputCapture capture;
	// A valid speed comes first, so the final check shows that the refused values keep the
	// previous speed, not a default.
	ic.set_speed(3);
	ic.set_speed(-1);
	ic.set_speed(std::numeric_limits<float>::quiet_NaN());
	EXPECT_EQ(ic.get_speed(), 3);
	EXPECT_EQ(capture.errors().size(), 2u);
}

TEST_F(InterpolatedCameraTest, FollowsAPerspectiveTargetsLens) {
	InterpolatedCamera *ic = memnew(InterpolatedCamera);
	root()->add_child(ic);
	Camera *target = add_camera("t");
	target->set_perspective(90, 1, 200);
	ic->set_target(target);
	ic->set_speed(1);
	ic->set_interpolation_enabled(true);
	frame(0.5f);
	// The factor is 1 * 0.5, so each lens value lands halfway: fov (60 + 90) / 2 = 75, near (0.1 +
	// 1) / 2 = 0.55, far (100 + 200) / 2 = 150.
	EXPECT_FLOAT_EQ(ic->get_fov(), 75);
	EXPECT_FLOAT_EQ(ic->get_znear(), 0.55f);
	EXPECT_FLOAT_EQ(ic->get_zfar(), 150);
	target->set_orthogonal(3, 1, 200);
	frame(0.5f);
	EXPECT_FLOAT_EQ(ic->get_fov(), 75); // other kind: the transform only
	// Switching interpolation off also stops the per-frame processing that drives the steps.
	ic->set_interpolation_enabled(false);
	EXPECT_FALSE(ic->is_processing());
}

} // namespace
