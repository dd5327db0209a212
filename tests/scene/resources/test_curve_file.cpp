/*************************************************************************/
/*  test_curve_file.cpp                                                  */
/*************************************************************************/
// Curve2D through the resource files, alone and inside a packed scene with a
// Path2D and a PathFollow2D: points, handles, interval and the follower's
// dynamic properties come back as saved, in the binary and the XML form.

#include "scene/resources/curve.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/2d/path_2d.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

// Saves a curve, loads it back and compares the two value by value, once per file form. SetUp
// builds the scratch project, then the types, then the fake visual server, and TearDown frees the
// server before the project. Both tests take their curve from sample_curve and judge the result
// with expect_same; the scene test also frees the node trees it makes.
class Curve2DFile : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	FakeVisualServer *vs = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_curve", false));
		scene_test_register_tree_types(); // its project settings need the store
		vs = memnew(FakeVisualServer);
	}
	void TearDown() override {
		memdelete(vs);
		project.release();
	}

	static Ref<Curve2D> sample_curve() {
		Ref<Curve2D> c = memnew(Curve2D);
		// Not the default of 5, so an interval lost on the way would show.
		c->set_bake_interval(2.5);
		// The two handles differ, so swapping them would be noticed. All values here are exact in
		// binary, which allows exact comparison after the text form too.
		c->add_point(Vector2(1, 2), Vector2(-3, 0.5f), Vector2(3, -0.5f));
		c->add_point(Vector2(40, 20), Vector2(0, -7), Vector2(0, 7));
		c->add_point(Vector2(-8, 60));
		return c;
	}

	static void expect_same(const Ref<Curve2D> &p_got, const Ref<Curve2D> &p_want) {
		ASSERT_TRUE(p_got.is_valid());
		// Equal counts keep the indices below valid. A failed ASSERT leaves only this helper; the
		// calling test goes on.
		ASSERT_EQ(p_got->get_point_count(), p_want->get_point_count());
		for (int i = 0; i < p_want->get_point_count(); i++) {
			EXPECT_EQ(p_got->get_point_pos(i), p_want->get_point_pos(i)) << i;
			EXPECT_EQ(p_got->get_point_in(i), p_want->get_point_in(i)) << i;
			EXPECT_EQ(p_got->get_point_out(i), p_want->get_point_out(i)) << i;
		}
		EXPECT_EQ(p_got->get_bake_interval(), p_want->get_bake_interval());
		// Both curves bake here from their own data; equal points and an equal interval must give
		// the same length exactly.
		EXPECT_EQ(p_got->get_baked_length(), p_want->get_baked_length());
	}
};

TEST_F(Curve2DFile, RoundTripsAlone) {
	for (const char *path : { "res://curve.res", "res://curve.xml" }) {
		SCOPED_TRACE(path);
		Ref<Curve2D> c = sample_curve();
		{
			OutputCapture quiet; // savers print the paths they write
			ASSERT_EQ(ResourceSaver::save(path, c), OK);
		}
		Ref<Curve2D> back = ResourceLoader::load(path, "", true);
		expect_same(back, c);
	}
}

TEST_F(Curve2DFile, RoundTripsInAPathScene) {
	for (const char *path : { "res://path.scn", "res://path.xml" }) {
		SCOPED_TRACE(path);
		Path2D *p = memnew(Path2D);
		p->set_name("Path");
		p->set_curve(sample_curve());
		PathFollow2D *f = memnew(PathFollow2D);
		f->set_name("Follow");
		p->add_child(f);
		// pack stores only nodes owned by the scene root, so without an owner the follower would
		// be left out. The owner must be an ancestor, hence add_child first.
		f->set_owner(p);
		f->set_offset(12.5);
		f->set_h_offset(-2);
		f->set_loop(false);
		f->set_lookahead(9);
		Ref<PackedScene> scene = memnew(PackedScene);
		ASSERT_EQ(scene->pack(p), OK);
		{
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		Node *root = loaded->instance();
		Path2D *p2 = Object::cast_to<Path2D>(root);
		ASSERT_TRUE(p2);
		expect_same(p2->get_curve(), p->get_curve());
		// Found by the name given before packing, so this also checks that the name and the parent
		// were kept.
		PathFollow2D *f2 = Object::cast_to<PathFollow2D>(p2->get_node(NodePath("Follow")));
		ASSERT_TRUE(f2);
		EXPECT_EQ(f2->get_offset(), 12.5f);
		EXPECT_EQ(f2->get_h_offset(), -2.0f);
		EXPECT_FALSE(f2->has_loop());
		EXPECT_EQ(f2->get_lookahead(), 9.0f);
		// Never set above: a property left alone must come back at its default, true.
		EXPECT_TRUE(f2->is_rotating());
		// Deleting a root frees its follower as well. The original tree is kept until here because
		// its curve is the expected value above.
		memdelete(root);
		memdelete(p);
	}
}

} // namespace
