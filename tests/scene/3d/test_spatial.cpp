/*************************************************************************/
/*  test_spatial.cpp                                                     */
/*************************************************************************/
// Spatial: the two forms of the local transform, the deferred transform
// notification and its order, top-level nodes, inherited visibility and the
// world notifications, over the recording server.

#include "spatial_test_util.h"

#include "core/math/math_funcs.h"
#include "scene/resources/world.h"

#include <algorithm>

namespace {

using SpatialTest = SpatialTreeTest;

TEST(SpatialLocal, TransformAndVectorsStayOneThing) {
	// This test does not use the tree fixture, so the node types have to be registered here.
	scene_test_register_node_types();
	Spatial s;
	// A turn together with a different scale on each axis, so that rotation and scale both have to
	// be extracted from the basis.
	const Transform t(Matrix3(Vector3(0, 1, 0), 0.5f).scaled(Vector3(2, 3, 4)), Vector3(1, 2, 3));

	// A rotation set and then overwritten by a whole transform leaves it.
	s.set_rotation(Vector3(0.1f, 0.2f, 0.3f));
	s.set_transform(t);
	EXPECT_EQ(s.get_transform(), t);

	// The vectors come from the basis; a scale set afterwards keeps the
	// derived rotation.
	const Vector3 rot = t.basis.get_euler();
	EXPECT_EQ(s.get_scale(), t.basis.get_scale());
	EXPECT_EQ(s.get_rotation(), rot);
	// Changing the scale means rebuilding the basis from the two vectors. The rotation must be the
	// one derived from t, not the (0.1, 0.2, 0.3) set at first.
	s.set_scale(Vector3(1, 1, 1));
	EXPECT_EQ(s.get_rotation(), rot);
	// With a scale of 1 the rebuilt basis is the pure rotation.
	Matrix3 want;
	want.set_euler(rot);
	EXPECT_EQ(s.get_transform().basis, want);

	// The translation alone touches neither vector nor basis.
	const Matrix3 before = s.get_transform().basis;
	s.set_translation(Vector3(7, 8, 9));
	EXPECT_EQ(s.get_transform().basis, before);
	EXPECT_EQ(s.get_transform().origin, Vector3(7, 8, 9));
	EXPECT_EQ(s.get_rotation(), rot);
}

TEST_F(SpatialTest, DegreesAreRadiansTimes180OverPi) {
	Spatial s;
	s.set("transform/rotation", Vector3(90, 0, 180));
	// The expected values repeat the conversion in float and in the same order, so they can be
	// compared exactly. Turning 90 degrees into radians and back need not give exactly 90, hence
	// the second check starts from the stored radians.
	const float pi = 3.1415927f;
	EXPECT_EQ(s.get_rotation(), Vector3(90 * pi / 180.0f, 0, 180 * pi / 180.0f));
	EXPECT_EQ(Vector3(s.get("transform/rotation")), Vector3(s.get_rotation().x * 180.0f / pi, 0, s.get_rotation().z * 180.0f / pi));
}

TEST_F(SpatialTest, OneNotificationPerFlushParentsFirst) {
	LogSpatial *a = add("a");
	LogSpatial *b = add("b", a);
	add("c", b);
	// Entering the tree queues notifications of its own. This frame delivers them and take()
	// empties the log, so what follows comes from the moves alone.
	frame();
	take();

	// Ten moves before one frame leave a single entry for each node, with the parent ahead of its
	// children.
	for (int i = 0; i < 10; i++)
		a->set_translation(Vector3(i, 0, 0));
	frame();
	EXPECT_EQ(take(), "a:xform b:xform c:xform");

	// Ignoring drops the node's own notification, not its children's.
	a->set_ignore_transform_notification(true);
	a->rotate_y(0.5f);
	frame();
	EXPECT_EQ(take(), "b:xform c:xform");
}

TEST_F(SpatialTest, GlobalTransformFollowsAncestorsUnlessUnderANonSpatial) {
	LogSpatial *a = add("a");
	LogSpatial *b = add("b", a);
	Node *plain = memnew(Node);
	// The plain Node breaks the chain: c below it has no spatial parent, so neither the transforms
	// nor the hidden state of a and b reach it.
	b->add_child(plain);
	LogSpatial *c = add("c", plain);
	a->set_translation(Vector3(1, 0, 0));
	b->set_translation(Vector3(0, 2, 0));
	c->set_translation(Vector3(0, 0, 3));
	// Read before any frame has run, so the global transform is worked out on demand: (1, 0, 0)
	// plus (0, 2, 0).
	EXPECT_EQ(b->get_global_transform().origin, Vector3(1, 2, 0));
	EXPECT_EQ(c->get_global_transform().origin, Vector3(0, 0, 3));
	EXPECT_EQ(c->get_parent_spatial(), nullptr);
	a->hide();
	EXPECT_FALSE(b->is_visible());
	EXPECT_TRUE(c->is_visible());
}

TEST_F(SpatialTest, TopLevelKeepsItsPlaceWhenParentMovesOrItReenters) {
	LogSpatial *parent = add("p");
	parent->set_translation(Vector3(10, 0, 0));
	LogSpatial *child = memnew(LogSpatial);
	child->tag = "t";
	child->set_translation(Vector3(1, 0, 0));
	// Set before the node has a parent. On entry its local offset is taken once as relative to the
	// parent, 10 + 1 = 11, and held as a global place from then on.
	child->set_as_toplevel(true);
	parent->add_child(child);
	EXPECT_EQ(child->get_global_transform().origin, Vector3(11, 0, 0));
	frame();
	take();

	parent->set_translation(Vector3(20, 0, 0));
	frame();
	// The child is missing from the log because its global place did not change.
	EXPECT_EQ(take(), "p:xform");
	EXPECT_EQ(child->get_global_transform().origin, Vector3(11, 0, 0));

	// Each removal and re-addition under the (moved) parent must read the
	// stored transform as parent-relative again, not add the parent twice.
	for (int i = 0; i < 3; i++) {
		parent->remove_child(child);
		parent->add_child(child);
		SCOPED_TRACE(i);
		// The parent is now at 20, so the offset that keeps the child at 11 is -9. Adding the
		// parent to the stored global place instead would give 31.
		EXPECT_EQ(child->get_global_transform().origin, Vector3(11, 0, 0));
	}
}

TEST_F(SpatialTest, SwitchingTopLevelInsideTheTreeKeepsTheGlobalPlace) {
	LogSpatial *parent = add("p");
	// The parent is turned as well as moved, so keeping the place takes the full transform and not
	// just an offset.
	parent->set_transform(Transform(Matrix3(Vector3(0, 0, 1), 0.7f), Vector3(3, 4, 5)));
	LogSpatial *child = add("c", parent);
	child->set_translation(Vector3(1, 2, 3));
	const Transform g = child->get_global_transform();
	child->set_as_toplevel(true);
	expect_xform_near(child->get_global_transform(), g);
	child->set_as_toplevel(false);
	// Compared with a tolerance, since going back to a relative transform uses the parent's
	// inverse.
	expect_xform_near(child->get_global_transform(), g);
}

TEST_F(SpatialTest, VisibilityReachesOnlyNodesWhoseViewChanged) {
	LogSpatial *a = add("a");
	LogSpatial *b = add("b", a);
	LogSpatial *h = add("h", a);
	add("hc", h);
	add("bc", b);
	// Hidden by its own flag beforehand. When a is hidden or shown later, nothing changes for h
	// and hc, so they stay out of the log.
	h->hide();
	take();

	a->hide();
	// Each node logs its notification and then its signal, and a parent comes before its children.
	EXPECT_EQ(take(), "a:VIS a:vis_signal b:VIS b:vis_signal bc:VIS bc:vis_signal");
	b->hide(); // already hidden by its ancestor: nothing
	EXPECT_EQ(take(), "");
	b->show();
	a->show();
	EXPECT_EQ(take(), "a:VIS a:vis_signal b:VIS b:vis_signal bc:VIS bc:vis_signal");

	// Outside the tree show only stores; hide notifies the node itself.
	LogSpatial *lone = memnew(LogSpatial);
	lone->tag = "lone";
	lone->hide();
	lone->show();
	EXPECT_EQ(take(), "lone:VIS");
	memdelete(lone);
}

TEST_F(SpatialTest, WorldIsReachableBetweenItsNotifications) {
	{
		// The inner scope ends the capture and destroys the node before the part that uses the
		// tree.
		varlo_test::OutputCapture capture;
		Spatial s;
		EXPECT_TRUE(s.get_world().is_null());
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !is_inside_world() ' is true. returned: Ref<World>()" }));
	}
	LogSpatial *a = add("a");
	// The flag is recorded by the node during its enter notification, which shows that the world
	// can already be reached at that moment.
	EXPECT_TRUE(a->world_valid_on_enter);
	EXPECT_TRUE(a->is_inside_world());
	EXPECT_EQ(a->get_world(), tree->get_root()->find_world());
	root()->remove_child(a);
	EXPECT_FALSE(a->is_inside_world());
	EXPECT_EQ(take(), "a:enter_world a:exit_world");
	memdelete(a);
}

TEST_F(SpatialTest, WorldSwitchOfTheViewportMovesTheSubtree) {
	Viewport *vp = memnew(Viewport);
	root()->add_child(vp);
	add("a", vp);
	take();
	vp->set_use_own_world(true);
	// The old world is left before the new one is entered; the node itself stays in the tree
	// throughout.
	EXPECT_EQ(take(), "a:exit_world a:enter_world");
}

TEST_F(SpatialTest, HelpersWorkInTheirFrames) {
	LogSpatial *p = add("p");
	// A quarter turn around y, so that the parent's x axis and the world's x axis point different
	// ways and the two kinds of translation can be told apart.
	p->set_transform(Transform(Matrix3(Vector3(0, 1, 0), Math_PI / 2), Vector3()));
	LogSpatial *c = add("c", p);
	c->translate(Vector3(1, 0, 0)); // along the parent's axes
	EXPECT_EQ(c->get_transform().origin, Vector3(1, 0, 0));
	c->global_translate(Vector3(0, 0, 1)); // along the world's
	// The first step is carried through the parent's transform and the second is added unturned in
	// world space.
	expect_xform_near(c->get_global_transform(), Transform(Matrix3(Vector3(0, 1, 0), Math_PI / 2), p->get_global_transform().xform(Vector3(1, 0, 0)) + Vector3(0, 0, 1)));

	c->scale(Vector3(3, 3, 3));
	c->look_at(Vector3(0, 0, -100), Vector3(0, 1, 0));
	// look_at builds a new basis, so the scale of 3 set just before is gone.
	EXPECT_NEAR(c->get_global_transform().basis.get_scale().x, 1.0f, 1e-5f);

	const Transform before = c->get_transform();
	// The two turns share an axis and cancel, so the starting transform comes back within
	// rounding.
	c->rotate_x(0.3f);
	c->rotate_x(-0.3f);
	expect_xform_near(c->get_transform(), before);

	EXPECT_EQ(c->get_relative_transform(c), Transform());
	EXPECT_EQ(c->get_relative_transform(p), c->get_transform());
	c->set_identity();
	EXPECT_EQ(c->get_transform(), Transform());
	// Called while no gizmo is set, which has to pass without effect, as does assigning a null
	// one.
	c->update_gizmo();
	c->set_gizmo(Ref<SpatialGizmo>());
	EXPECT_TRUE(c->get_gizmo().is_null());
}

TEST_F(SpatialTest, SavedFormIsTheLocalTransformAndTheOwnFlag) {
	Spatial s;
	List<PropertyInfo> props;
	s.get_property_list(&props);
	std::vector<std::string> stored;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		// Usage is a set of flags, so the storage bit is tested and not the whole value.
		if (E->get().usage & PROPERTY_USAGE_STORAGE)
			stored.push_back(varlo_test::str(E->get().name));
	}
	const std::vector<std::string> own = { "transform/local", "visibility/visible" };
	for (const std::string &n : own)
		EXPECT_NE(std::find(stored.begin(), stored.end(), n), stored.end()) << n;
	// These are other views of transform/local. Storing them as well would write the same
	// transform twice.
	for (const char *n : { "transform/translation", "transform/rotation", "transform/rotation_rad", "transform/scale" })
		EXPECT_EQ(std::find(stored.begin(), stored.end(), std::string(n)), stored.end()) << n;
}

} // namespace
