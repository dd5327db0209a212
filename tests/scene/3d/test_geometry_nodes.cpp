/*************************************************************************/
/*  test_geometry_nodes.cpp                                              */
/*************************************************************************/
// ImmediateGeometry, Quad and TestCube over the recording server: the
// immediate chunks and their box, the sphere, the refused clear inside a
// chunk, the quad's one surface and its vertices per axis, and the shared
// test cube.

#include "spatial_test_util.h"

#include "scene/3d/immediate_geometry.h"
#include "scene/3d/quad.h"
#include "scene/3d/test_cube.h"
#include "scene/resources/texture.h"

#include <cmath>

namespace {

using GeometryNodeTest = SpatialTreeTest;

// The first chunk spans (-1, 0, 3) to (1, 2, 5), so its box has size (2, 2, 2). After the clear
// the box must start anew at the next vertex: were the old corners kept, (7, 7, 7) would only
// stretch it.
TEST_F(GeometryNodeTest, ImmediateBoxFollowsTheVerticesSinceTheLastClear) {
	ImmediateGeometry im;
	im.begin(VisualServer::PRIMITIVE_TRIANGLES, Ref<Texture>());
	im.add_vertex(Vector3(1, 2, 3));
	im.add_vertex(Vector3(-1, 0, 5));
	im.end();
	EXPECT_EQ(im.get_aabb(), AABB(Vector3(-1, 0, 3), Vector3(2, 2, 2)));
	im.clear();
	im.begin(VisualServer::PRIMITIVE_POINTS, Ref<Texture>());
	im.add_vertex(Vector3(7, 7, 7));
	im.end();
	// A single vertex gives a box of zero size at that vertex, not one reaching back to the
	// origin.
	EXPECT_EQ(im.get_aabb(), AABB(Vector3(7, 7, 7), Vector3()));
	EXPECT_EQ(im.get_faces(VisualInstance::FACES_SOLID).size(), 0);
}

TEST_F(GeometryNodeTest, SphereEmitsSixVerticesPerCell) {
	// A cell is two triangles, so the count is lats * lons * 6: 8 * 16 * 6 = 768 and 1 * 3 * 6 =
	// 18. A zero or negative count on either side emits nothing.
	const struct {
		int lats, lons, vertices;
	} cases[] = { { 8, 16, 768 }, { 0, 16, 0 }, { 8, -1, 0 }, { 1, 3, 18 } };
	for (const auto &cs : cases) {
		// Packs both counts into one number that tells the rows apart: 816, 16, 799 and 103.
		SCOPED_TRACE(cs.lats * 100 + cs.lons);
		ImmediateGeometry im;
		vs->clear_log();
		im.begin(VisualServer::PRIMITIVE_TRIANGLES, Ref<Texture>());
		im.add_sphere(cs.lats, cs.lons, 1);
		im.end();
		EXPECT_EQ(vs->count("immediate_vertex"), cs.vertices);
		EXPECT_EQ(vs->count("immediate_normal"), cs.vertices);
		// Only the full sphere has its box checked. The poles must meet y = -1 and y = 1 to float
		// precision, while the x extreme is allowed 1e-5 of rounding.
		if (cs.vertices == 768) {
			const AABB b = im.get_aabb();
			EXPECT_FLOAT_EQ(b.pos.y, -1);
			EXPECT_FLOAT_EQ(b.pos.y + b.size.y, 1);
			EXPECT_NEAR(b.pos.x, -1, 1e-5f);
		}
	}
}

// A chunk still being filled draws with its texture, so a clear before end() must leave the
// vertices, the box and the texture reference alone. The same call goes through once the chunk is
// closed.
TEST_F(GeometryNodeTest, ClearInsideAnOpenChunkIsRefusedAndKeepsTheTextures) {
	ImmediateGeometry im;
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create(2, 2, Image::FORMAT_RGBA);
	// The RID is kept apart because the local reference is dropped below, and the server is asked
	// about it afterwards.
	const RID tex_rid = tex->get_rid();
	im.begin(VisualServer::PRIMITIVE_TRIANGLES, tex);
	im.add_vertex(Vector3(1, 1, 1));
	tex = Ref<ImageTexture>(); // the node is the texture's only holder now

	vs->clear_log();
	varlo_test::OutputCapture capture;
	im.clear();
	// The report quotes the node's condition word for word, so renaming chunk_open there means
	// changing this string too.
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' chunk_open ' is true." }));
	EXPECT_EQ(vs->count("immediate_clear"), 0);
	EXPECT_TRUE(vs->is_live(tex_rid)); // still drawn by the open chunk
	EXPECT_EQ(im.get_aabb(), AABB(Vector3(1, 1, 1), Vector3()));

	// The log is not cleared again, so the count of one covers both clear() calls. The accepted
	// one also drops the last reference to the texture, which takes its RID off the server.
	im.end();
	im.clear();
	EXPECT_EQ(vs->count("immediate_clear"), 1);
	EXPECT_FALSE(vs->is_live(tex_rid));
}

TEST_F(GeometryNodeTest, QuadVerticesPerAxisAndOneSurface) {
	// Corners run top left, top right, bottom right, bottom left in the quad's own plane. In the
	// AXIS_X row a centred 2 x 4 quad spans -1..1 by -2..2; the offset (1, 0) moves that to 0..2
	// by -2..2, and the two directions land on y and z. Without centring, as in the last row, the
	// lower left corner sits at the offset.
	const struct {
		int axis;
		Vector2 size, offset;
		bool centered;
		Vector3 v[4];
		AABB box;
	} cases[] = {
		{ Vector3::AXIS_Z, Vector2(1, 1), Vector2(), true, { Vector3(-0.5, 0.5, 0), Vector3(0.5, 0.5, 0), Vector3(0.5, -0.5, 0), Vector3(-0.5, -0.5, 0) }, AABB(Vector3(-0.5, -0.5, 0), Vector3(1, 1, 0)) },
		{ Vector3::AXIS_X, Vector2(2, 4), Vector2(1, 0), true, { Vector3(0, 0, 2), Vector3(0, 2, 2), Vector3(0, 2, -2), Vector3(0, 0, -2) }, AABB(Vector3(0, 0, -2), Vector3(0, 2, 4)) },
		{ Vector3::AXIS_Z, Vector2(1, 1), Vector2(), false, { Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0) }, AABB(Vector3(0, 0, 0), Vector3(1, 1, 0)) },
	};
	for (const auto &cs : cases) {
		SCOPED_TRACE(cs.axis);
		Quad *q = memnew(Quad);
		q->set_axis(cs.axis);
		q->set_size(cs.size);
		q->set_offset(cs.offset);
		q->set_centered(cs.centered);
		// Cleared after the setters, so the counts below hold just what entering and re-entering
		// the tree send.
		vs->clear_log();
		root()->add_child(q); // the build happens on entering, once
		ASSERT_EQ(vs->count("mesh_add_surface"), 1);
		const Array arr = vs->last("mesh_add_surface").args[2];
		const DVector<Vector3> verts = arr[VisualServer::ARRAY_VERTEX];
		ASSERT_EQ(verts.size(), 4);
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(verts[i], cs.v[i]) << i;
		EXPECT_EQ(q->get_aabb(), cs.box);

		// Entering again rebuilds the quad: the old surface is removed before a new one is added.
		// Two adds and one removal in total leave the mesh with a single surface.
		root()->remove_child(q);
		root()->add_child(q);
		EXPECT_EQ(vs->count("mesh_remove_surface"), 1);
		EXPECT_EQ(vs->count("mesh_add_surface"), 2);
		root()->remove_child(q);
		memdelete(q);
	}
}

// Axis 3 is one past AXIS_Z. The setter reports it once and the quad keeps the axis it started
// with.
TEST_F(GeometryNodeTest, QuadRefusesAnUnknownAxis) {
	Quad q;
	varlo_test::OutputCapture capture;
	q.set_axis(3);
	EXPECT_EQ(q.get_axis(), Vector3::AXIS_Z);
	EXPECT_EQ(capture.errors().size(), 1u);
}

// A NaN or infinite size or offset is refused: it made the box NaN.
TEST_F(GeometryNodeTest, QuadRefusesNonFiniteSizesAndOffsets) {
	Quad *q = add_node<Quad>();
	q->set_size(Vector2(2, 4));
	const AABB box = q->get_aabb();
	for (float bad : { NAN, INFINITY, -INFINITY }) {
		SCOPED_TRACE(bad);
		varlo_test::OutputCapture capture;
		// Each component is spoilt in turn, so a check that looked at x alone would miss the
		// second call. The good component must not be stored either: the size stays (2, 4), with
		// no 1 in it.
		q->set_size(Vector2(bad, 1));
		q->set_size(Vector2(1, bad));
		q->set_offset(Vector2(bad, 0));
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !quad_finite(p_size) ' is true.", "Condition ' !quad_finite(p_size) ' is true.", "Condition ' !quad_finite(p_offset) ' is true." }));
		EXPECT_EQ(q->get_size(), Vector2(2, 4));
		EXPECT_EQ(q->get_offset(), Vector2());
		EXPECT_EQ(q->get_aabb(), box);
	}
}

// Equal bases mean both nodes draw one server mesh, so deleting one node must not free it while
// the other still uses it.
TEST_F(GeometryNodeTest, TestCubesShareTheServersCube) {
	TestCube *a = add_node<TestCube>();
	TestCube *b = add_node<TestCube>();
	// Copied out before the node is deleted, since its instance is looked up through the node.
	const std::vector<Variant> base_a = sent_to("instance_set_base", a->get_instance()).back();
	EXPECT_EQ(base_a, sent_to("instance_set_base", b->get_instance()).back());
	root()->remove_child(a);
	memdelete(a);
	// Looks through every logged free, as deleting a node may release other RIDs that are its own.
	for (const FakeVisualServer::Call &c : vs->calls_named("free"))
		EXPECT_FALSE(c.args[0] == base_a[0]);
}

} // namespace
