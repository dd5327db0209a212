/*************************************************************************/
/*  test_gles2_immediate.cpp                                             */
/*************************************************************************/
// Immediate geometry: chunks, which vertices take which current attribute,
// the growing box, and the calls refused in the wrong state.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "support/test_env.h"

namespace {

// Each test starts with one empty immediate, drives it through the rasterizer's immediate_* calls
// and then reads the stored chunks back. Geometry is only accepted between begin and end, and each
// accepted begin appends one chunk.
class GLES2ImmediateTest : public varlo_test::RasterizerGLES2Test {
protected:
	void SetUp() override {
		varlo_test::RasterizerGLES2Test::SetUp();
		im = rasterizer->immediate_create();
	}
	// The immediate goes first, while the rasterizer that owns it still exists.
	void TearDown() override {
		rasterizer->free(im);
		varlo_test::RasterizerGLES2Test::TearDown();
	}
	RasterizerGLES2::Immediate *record() { return rasterizer->immediate_owner.get(im); }
	// Walks the linked list from its front, so p_index must be below chunks.size(): the walk does
	// not check for the list's end.
	const RasterizerGLES2::Immediate::Chunk &chunk(int p_index) {
		const List<RasterizerGLES2::Immediate::Chunk>::Element *e = record()->chunks.front();
		for (int i = 0; i < p_index; i++)
			e = e->next();
		return e->get();
	}
	RID im;
};

// Once an attribute is switched on, each later vertex of the chunk adds one entry to its array;
// earlier vertices add none. So "vnv" gives two vertices but one normal, which belongs to the
// second vertex.
TEST_F(GLES2ImmediateTest, VerticesTakeTheAttributesSwitchedOnBeforeThem) {
	struct Row {
		const char *calls; // n normal, c colour, t tangent, u uv, w uv2, v vertex
		int vertices, normals, colors, tangents, uvs, uvs2;
	} rows[] = {
		{ "nvv", 2, 2, 0, 0, 0, 0 },
		{ "vnv", 2, 1, 0, 0, 0, 0 },
		{ "ctuwv", 1, 0, 1, 1, 1, 1 },
		{ "vvcv", 3, 0, 1, 0, 0, 0 },
		{ "", 0, 0, 0, 0, 0, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.calls);
		// Drops the previous row's chunk so that chunk(0) is this row's. It is accepted because
		// that row ended its chunk.
		rasterizer->immediate_clear(im);
		rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_TRIANGLES, RID());
		for (const char *p = r.calls; *p; p++) {
			switch (*p) {
				case 'n': rasterizer->immediate_normal(im, Vector3(0, 0, 1)); break;
				case 'c': rasterizer->immediate_color(im, Color(1, 0, 0, 1)); break;
				case 't': rasterizer->immediate_tangent(im, Plane(1, 0, 0, -1)); break;
				case 'u': rasterizer->immediate_uv(im, Vector2(0.5f, 1)); break;
				case 'w': rasterizer->immediate_uv2(im, Vector2(1, 0.5f)); break;
				case 'v': rasterizer->immediate_vertex(im, Vector3(1, 2, 3)); break;
			}
		}
		rasterizer->immediate_end(im);
		ASSERT_EQ(1, record()->chunks.size()) << "a chunk without vertices stays";
		const RasterizerGLES2::Immediate::Chunk &c = chunk(0);
		EXPECT_EQ(r.vertices, c.vertices.size());
		EXPECT_EQ(r.normals, c.normals.size());
		EXPECT_EQ(r.colors, c.colors.size());
		EXPECT_EQ(r.tangents, c.tangents.size());
		EXPECT_EQ(r.uvs, c.uvs.size());
		EXPECT_EQ(r.uvs2, c.uvs2.size());
		// Rows without the attribute have an empty array, so element 0 may only be read when one
		// is expected.
		if (r.tangents) {
			EXPECT_EQ(Plane(1, 0, 0, -1), c.tangents[0]);
		}
		if (r.uvs2) {
			EXPECT_EQ(Vector2(1, 0.5f), c.uvs2[0]);
		}
	}
}

// The current values belong to the rasterizer and are common to all immediates, while the switch
// that makes vertices store them belongs to the open chunk.
TEST_F(GLES2ImmediateTest, CurrentAttributesAreSharedButSwitchedOnPerChunk) {
	RID other = rasterizer->immediate_create();
	rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_LINES, RID());
	rasterizer->immediate_color(im, Color(0, 1, 0, 1));
	rasterizer->immediate_vertex(im, Vector3());
	rasterizer->immediate_end(im);
	// The RID of the other immediate stands in as a texture here; nothing is drawn, and it is only
	// compared with the chunk's stored texture below.
	rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_POINTS, other);
	rasterizer->immediate_vertex(im, Vector3());
	EXPECT_EQ(0, chunk(1).colors.size()) << "not switched on in this chunk";
	rasterizer->immediate_color(im, Color(0, 0, 1, 1));

	// Another immediate that has colours on takes the value set on this one.
	rasterizer->immediate_begin(other, VisualServer::PRIMITIVE_POINTS, RID());
	rasterizer->immediate_color(other, Color(1, 1, 1, 1));
	// Both immediates are open here. This overwrites the shared white, so the next vertex of the
	// other one stores 0.25 red.
	rasterizer->immediate_color(im, Color(0.25f, 0, 0, 1));
	rasterizer->immediate_vertex(other, Vector3());
	rasterizer->immediate_end(other);
	const RasterizerGLES2::Immediate *o = rasterizer->immediate_owner.get(other);
	ASSERT_EQ(1, o->chunks.front()->get().colors.size());
	EXPECT_EQ(Color(0.25f, 0, 0, 1), o->chunks.front()->get().colors[0]);
	// Ended only now, because the colour call above needs this chunk open.
	rasterizer->immediate_end(im);

	EXPECT_EQ(VisualServer::PRIMITIVE_LINES, chunk(0).primitive);
	EXPECT_EQ(VisualServer::PRIMITIVE_POINTS, chunk(1).primitive);
	EXPECT_EQ(other, chunk(1).texture);
	rasterizer->free(other);
}

// An AABB is a position and a size. The points (1, 2, 3) and (-1, 5, 0) span -1..1, 2..5 and 0..3,
// hence position (-1, 2, 0) and size (2, 3, 3).
TEST_F(GLES2ImmediateTest, BoxGrowsAcrossChunksAndRestartsAfterClear) {
	rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_LINES, RID());
	rasterizer->immediate_vertex(im, Vector3(1, 2, 3));
	EXPECT_EQ(AABB(Vector3(1, 2, 3), Vector3()), rasterizer->immediate_get_aabb(im));
	rasterizer->immediate_vertex(im, Vector3(-1, 5, 0));
	EXPECT_EQ(AABB(Vector3(-1, 2, 0), Vector3(2, 3, 3)), rasterizer->immediate_get_aabb(im));
	rasterizer->immediate_end(im);
	rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_LINES, RID());
	rasterizer->immediate_vertex(im, Vector3(0, 0, 10));
	rasterizer->immediate_end(im);
	// The second chunk's point (0, 0, 10) lowers the y minimum to 0 and raises the z maximum to
	// 10.
	const AABB grown(Vector3(-1, 0, 0), Vector3(2, 5, 10));
	EXPECT_EQ(grown, rasterizer->immediate_get_aabb(im));

	rasterizer->immediate_clear(im);
	EXPECT_EQ(0, record()->chunks.size());
	EXPECT_EQ(grown, rasterizer->immediate_get_aabb(im)) << "kept until the next first vertex";
	rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_LINES, RID());
	EXPECT_EQ(grown, rasterizer->immediate_get_aabb(im));
	// The first vertex after a clear replaces the old box. Merging with it would give a size of
	// (8, 7, 10) instead of zero.
	rasterizer->immediate_vertex(im, Vector3(7, 7, 7));
	EXPECT_EQ(AABB(Vector3(7, 7, 7), Vector3()), rasterizer->immediate_get_aabb(im));
	rasterizer->immediate_end(im);
}

TEST_F(GLES2ImmediateTest, CallsInTheWrongStateAreRefused) {
	varlo_test::OutputCapture capture;
	rasterizer->immediate_vertex(im, Vector3(1, 1, 1));
	rasterizer->immediate_normal(im, Vector3(9, 9, 9));
	rasterizer->immediate_end(im);
	EXPECT_EQ(0, record()->chunks.size());
	EXPECT_EQ(3u, capture.errors().size());
	EXPECT_NE(Vector3(9, 9, 9), rasterizer->chunk_normal) << "a refused setter sets nothing";

	rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_LINES, RID());
	// A begin or a clear while a chunk is open is refused and leaves that chunk as it was, still
	// of lines and still building.
	rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_POINTS, RID());
	rasterizer->immediate_clear(im);
	EXPECT_EQ(1, record()->chunks.size());
	EXPECT_EQ(VisualServer::PRIMITIVE_LINES, chunk(0).primitive);
	EXPECT_TRUE(record()->building);
	rasterizer->immediate_end(im);

	// A primitive outside the seven types would index past the drawing table.
	capture.take();
	rasterizer->immediate_begin(im, VisualServer::PRIMITIVE_MAX, RID());
	EXPECT_EQ(1u, capture.errors().size());
	// The refusal comes before any state changes: no chunk is appended and none is left open.
	EXPECT_FALSE(record()->building);
	EXPECT_EQ(1, record()->chunks.size());
}

// The material is kept as a plain RID, so a mesh's serves as well. The same RID then plays an
// object that is no immediate, for which the getters return an empty RID and an empty box.
TEST_F(GLES2ImmediateTest, MaterialAndNeutralValues) {
	RID mat = rasterizer->mesh_create();
	rasterizer->immediate_set_material(im, mat);
	EXPECT_EQ(mat, rasterizer->immediate_get_material(im));
	varlo_test::OutputCapture capture;
	EXPECT_EQ(RID(), rasterizer->immediate_get_material(mat));
	EXPECT_EQ(AABB(), rasterizer->immediate_get_aabb(mat));
	rasterizer->free(mat);
}

} // namespace
