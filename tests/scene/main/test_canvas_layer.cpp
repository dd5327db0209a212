/*************************************************************************/
/*  test_canvas_layer.cpp                                                */
/*************************************************************************/
// CanvasLayer: its transform built from offset, rotation and scale (and
// taken apart again), the stored properties, and its canvas on the visual
// server as it enters and leaves the tree.

#include "scene/main/canvas_layer.h"

#include "core/globals.h"
#include "core/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"
#include "viewport_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void cl_expect_matrix(const Matrix32 &p_got, const Matrix32 &p_want) {
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(p_got.elements[i].x, p_want.elements[i].x) << i;
		EXPECT_EQ(p_got.elements[i].y, p_want.elements[i].y) << i;
	}
}

// The matrix of rotation 0.5 rad, scale (2, 3), offset (10, 20): the sines
// and cosines in double precision, each product narrowed to float.
Matrix32 cl_half_radian() {
	const double c = 0.87758256189037276; // cos 0.5
	const double s = 0.47942553860420301; // sin 0.5
	Matrix32 m;
	m.elements[0] = Vector2((float)(c * 2), (float)(-s * 2));
	m.elements[1] = Vector2((float)(s * 3), (float)(c * 3));
	m.elements[2] = Vector2(10, 20);
	return m;
}

class CanvasLayerTest : public ::testing::Test {
protected:
	FakeVisualServer vs;
	CanvasLayer *layer = nullptr;

	void SetUp() override { layer = memnew(CanvasLayer); }
	void TearDown() override { memdelete(layer); }
};

TEST_F(CanvasLayerTest, StartsAsLayerOneWithAnIdentityTransform) {
	EXPECT_EQ(vs.call_names(), (std::vector<String>{ "canvas_create" }));
	EXPECT_EQ(viewport_test_id(layer->get_world_2d()->get_canvas()), vs.last("canvas_create").result);
	EXPECT_EQ(layer->get_layer(), 1);
	EXPECT_EQ(layer->get_offset(), Vector2(0, 0));
	EXPECT_EQ(layer->get_rotation(), 0.0f);
	EXPECT_EQ(layer->get_scale(), Vector2(1, 1));
	cl_expect_matrix(layer->get_transform(), Matrix32());
	EXPECT_FALSE(layer->get_viewport().is_valid());
	EXPECT_EQ(layer->get_viewport_size(), Size2(1, 1));
}

TEST_F(CanvasLayerTest, BuildsTheTransformFromOffsetRotationAndScale) {
	layer->set_rotation(0.5f);
	layer->set_scale(Vector2(2, 3));
	layer->set_offset(Vector2(10, 20));
	cl_expect_matrix(layer->get_transform(), cl_half_radian());
	EXPECT_EQ(layer->get_rotation(), 0.5f);
	EXPECT_EQ(layer->get_scale(), Vector2(2, 3));
}

TEST_F(CanvasLayerTest, TakesADirectTransformApartOnlyWhenAsked) {
	layer->set_transform(cl_half_radian());
	EXPECT_FLOAT_EQ(layer->get_rotation(), 0.5f);
	EXPECT_FLOAT_EQ(layer->get_scale().x, 2.0f);
	EXPECT_FLOAT_EQ(layer->get_scale().y, 3.0f);
	EXPECT_EQ(layer->get_offset(), Vector2(10, 20));
	// Reading the parts does not rebuild the matrix that was set.
	cl_expect_matrix(layer->get_transform(), cl_half_radian());
}

TEST_F(CanvasLayerTest, SettingAPartDropsTheSkewOfADirectTransform) {
	Matrix32 skewed;
	skewed.elements[0] = Vector2(1, 0);
	skewed.elements[1] = Vector2(1, 1); // y axis leans: rotation pi/4, length sqrt 2
	skewed.elements[2] = Vector2(5, 6);
	layer->set_transform(skewed);
	layer->set_offset(Vector2(7, 8));

	const double r = (float)std::atan2(1.0, 1.0);
	const float sx = 1.0f, sy = (float)std::sqrt(2.0);
	Matrix32 want;
	want.elements[0] = Vector2((float)(std::cos(r) * sx), (float)(-std::sin(r) * sx));
	want.elements[1] = Vector2((float)(std::sin(r) * sy), (float)(std::cos(r) * sy));
	want.elements[2] = Vector2(7, 8);
	cl_expect_matrix(layer->get_transform(), want);
	EXPECT_EQ(layer->get_scale(), Vector2(sx, sy));
}

TEST_F(CanvasLayerTest, StoredPropertiesUseDegreesAndAnyLayer) {
	layer->set("rotation", 90);
	EXPECT_EQ(layer->get_rotation(), (float)(M_PI / 2));
	EXPECT_EQ(layer->get("rotation"), Variant(90.0f));
	layer->set("layer", 1000); // the range is only an editor hint
	EXPECT_EQ(layer->get_layer(), 1000);
	layer->set("offset", Vector2(3, 4));
	layer->set("scale", Vector2(5, 6));
	EXPECT_EQ(layer->get_offset(), Vector2(3, 4));
	EXPECT_EQ(layer->get_scale(), Vector2(5, 6));
	// Nothing reaches the server while the layer is outside a tree.
	EXPECT_EQ(vs.call_names(), (std::vector<String>{ "canvas_create" }));
}

// A started scene tree over a recording server.
class CanvasLayerTree : public ::testing::Test {
protected:
	FakeVisualServer vs;
	MessageQueue *mq = nullptr;
	Globals *globals = nullptr;
	SceneTree *tree = nullptr;
	Viewport *root = nullptr;

	// Whether this test registered the scene types. The other suites of the
	// program register them once and keep them: unregistering what another
	// suite registered would free the name table their trees read.
	bool registered_here = false;

	void SetUp() override {
		mq = memnew(MessageQueue(64));
		globals = memnew(Globals);
		registered_here = !SceneStringNames::get_singleton();
		if (registered_here)
			register_scene_types();
		tree = memnew(SceneTree);
		tree->init();
		root = tree->get_root();
		root->set_rect(Rect2(0, 0, 640, 480));
	}
	void TearDown() override {
		tree->finish();
		memdelete(tree);
		if (registered_here)
			unregister_scene_types();
		memdelete(globals);
		memdelete(mq);
	}
};

TEST_F(CanvasLayerTree, AttachesWithTheLatestValuesAndDetaches) {
	CanvasLayer *layer = memnew(CanvasLayer);
	RID canvas = layer->get_world_2d()->get_canvas();
	layer->set_layer(-3);
	layer->set_offset(Vector2(4, 5));
	vs.clear_log();

	root->add_child(layer);
	RID vp = root->get_viewport();
	EXPECT_EQ(layer->get_viewport(), vp);
	EXPECT_EQ(layer->get_viewport_size(), Size2(640, 480));
	Matrix32 moved;
	moved.elements[2] = Vector2(4, 5);
	viewport_test_expect_calls(vs, { { "viewport_attach_canvas", { viewport_test_id(vp), viewport_test_id(canvas) } }, { "viewport_set_canvas_layer", { viewport_test_id(vp), viewport_test_id(canvas), -3 } }, { "viewport_set_canvas_transform", { viewport_test_id(vp), viewport_test_id(canvas), moved } } });

	// Attached: each change goes out at once.
	vs.clear_log();
	layer->set_layer(2);
	layer->set_offset(Vector2(0, 0));
	Matrix32 direct;
	direct.elements[0] = Vector2(2, 0);
	layer->set_transform(direct);
	viewport_test_expect_calls(vs, { { "viewport_set_canvas_layer", { viewport_test_id(vp), viewport_test_id(canvas), 2 } }, { "viewport_set_canvas_transform", { viewport_test_id(vp), viewport_test_id(canvas), Matrix32() } }, { "viewport_set_canvas_transform", { viewport_test_id(vp), viewport_test_id(canvas), direct } } });

	vs.clear_log();
	root->remove_child(layer);
	viewport_test_expect_calls(vs, { { "viewport_remove_canvas", { viewport_test_id(vp), viewport_test_id(canvas) } } });
	EXPECT_FALSE(layer->get_viewport().is_valid());
	EXPECT_EQ(layer->get_viewport_size(), Size2(1, 1));
	// The world and its canvas outlive the detach.
	EXPECT_TRUE(vs.is_live(canvas));
	memdelete(layer);
	EXPECT_FALSE(vs.is_live(canvas));
}

TEST_F(CanvasLayerTree, AttachesToTheNearestViewport) {
	Viewport *inner = memnew(Viewport);
	Node *holder = memnew(Node);
	CanvasLayer *layer = memnew(CanvasLayer);
	root->add_child(inner);
	inner->add_child(holder);
	holder->add_child(layer);
	EXPECT_EQ(layer->get_viewport(), inner->get_viewport());
	EXPECT_EQ(vs.last("viewport_attach_canvas").args[0], viewport_test_id(inner->get_viewport()));

	// Moved out from under the inner viewport: it attaches to the root.
	holder->remove_child(layer);
	root->add_child(layer);
	EXPECT_EQ(layer->get_viewport(), root->get_viewport());
	EXPECT_EQ(vs.last("viewport_attach_canvas").args[0], viewport_test_id(root->get_viewport()));
}

} // namespace
