/*************************************************************************/
/*  test_gles2_multimesh.cpp                                             */
/*************************************************************************/
// Multimesh records: instance counts, bit-exact transforms in column-major
// form, colour bytes, refusals, and the instance texture's sizes and upload
// link when instances are drawn through a texture.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "support/test_env.h"

#include <GL/glew.h>

namespace {

// A default Transform is the identity. It is kept as a named object because the tests compare its
// bytes with memcmp, which needs an address.
const Transform mm_test_identity;

// Tests reach past the public calls into the stored record, since the raw matrices, colour bytes
// and dirty link have no getter here.
class GLES2MultiMeshTest : public varlo_test::RasterizerGLES2Test {
protected:
	void SetUp() override {
		varlo_test::RasterizerGLES2Test::SetUp();
		mm = rasterizer->multimesh_create();
	}
	void TearDown() override {
		rasterizer->free(mm);
		varlo_test::RasterizerGLES2Test::TearDown();
	}
	RasterizerGLES2::MultiMesh *record() { return rasterizer->multimesh_owner.get(mm); }
	// Takes the record off the upload list by hand, so that a later in_list() check proves a new
	// link and not one left from an earlier call. The guard is needed because a record may not be
	// linked at all, and such an element must not be removed.
	void unlink() {
		if (record()->dirty_list.in_list())
			rasterizer->_multimesh_dirty_list.remove(&record()->dirty_list);
	}
	RID mm;
};

TEST_F(GLES2MultiMeshTest, NewRecordAndPlainSetters) {
	EXPECT_EQ(0, rasterizer->multimesh_get_instance_count(mm));
	EXPECT_EQ(RID(), rasterizer->multimesh_get_mesh(mm));
	EXPECT_EQ(AABB(), rasterizer->multimesh_get_aabb(mm));
	// -1 is the starting value of the visible count, and it differs from 0, which would be a count
	// of no instances.
	EXPECT_EQ(-1, rasterizer->multimesh_get_visible_instances(mm));

	RID mesh = rasterizer->mesh_create();
	rasterizer->multimesh_set_mesh(mm, mesh);
	EXPECT_EQ(mesh, rasterizer->multimesh_get_mesh(mm));
	const AABB box(Vector3(1, 2, 3), Vector3(4, 5, 6));
	rasterizer->multimesh_set_aabb(mm, box);
	EXPECT_EQ(box, rasterizer->multimesh_get_aabb(mm));
	rasterizer->multimesh_set_visible_instances(mm, 1000);
	EXPECT_EQ(1000, rasterizer->multimesh_get_visible_instances(mm)) << "stored unchecked";

	varlo_test::OutputCapture capture;
	// A mesh RID is valid but of another kind, so each getter has to fall back to its neutral
	// value. Here -1 marks a failed lookup, although for the visible count it is also the default.
	EXPECT_EQ(-1, rasterizer->multimesh_get_instance_count(mesh));
	EXPECT_EQ(-1, rasterizer->multimesh_get_visible_instances(mesh));
	EXPECT_EQ(RID(), rasterizer->multimesh_get_mesh(mesh));
	EXPECT_EQ(AABB(), rasterizer->multimesh_get_aabb(mesh));
	rasterizer->free(mesh);
}

TEST_F(GLES2MultiMeshTest, TransformsAreKeptColumnMajorBitForBit) {
	rasterizer->multimesh_set_instance_count(mm, 2);
	Transform t;
	// The nine values differ, so a swapped row and column would show. Negative zero compares equal
	// to zero with ==, and so the checks use memcmp to catch a lost sign bit; 3e38f lies near the
	// top of the float range.
	t.basis = Matrix3(1, 2, 3, 4, 5, 6, 7, 8, -0.0f);
	t.origin = Vector3(10, 11, 3e38f);
	rasterizer->multimesh_instance_set_transform(mm, 1, t);
	// Matrix3 takes its values by rows, while the record stores columns: the first column 1, 4, 7
	// comes first, padded with 0. The origin fills the last four floats, ending in 1.
	const float expect[16] = { 1, 4, 7, 0, 2, 5, 8, 0, 3, 6, -0.0f, 0, 10, 11, 3e38f, 1 };
	EXPECT_EQ(0, memcmp(expect, record()->elements[1].matrix, sizeof(expect)));
	Transform back = rasterizer->multimesh_instance_get_transform(mm, 1);
	EXPECT_EQ(0, memcmp(&t, &back, sizeof(Transform)));

	rasterizer->multimesh_set_instance_count(mm, 4);
	back = rasterizer->multimesh_instance_get_transform(mm, 1);
	EXPECT_EQ(0, memcmp(&t, &back, sizeof(Transform))) << "growing keeps elements";
	// Element 0 was there from the start and was not written, while 2 and 3 came with the growth;
	// all three must read back as the identity.
	for (int i : { 0, 2, 3 }) {
		Transform id = rasterizer->multimesh_instance_get_transform(mm, i);
		EXPECT_EQ(0, memcmp(&id, &mm_test_identity, sizeof(Transform))) << i;
	}
}

TEST_F(GLES2MultiMeshTest, ColoursQuantiseToBytes) {
	rasterizer->multimesh_set_instance_count(mm, 1);
	struct Row {
		float in;
		int byte;
		float out;
	} rows[] = {
		{ 1.0f, 255, 1.0f },
		{ 0.5f, 127, (float)(127 / 255.0) },
		{ -0.2f, 0, 0.0f },
		{ 1.7f, 255, 1.0f },
		{ 0.0f, 0, 0.0f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		// The tested value goes in red and alpha, with green fixed at 0 and blue at 1, so that a
		// change of channel order would be seen.
		rasterizer->multimesh_instance_set_color(mm, 0, Color(r.in, 0, 1, r.in));
		EXPECT_EQ(r.byte, record()->elements[0].color[0]);
		EXPECT_EQ(r.byte, record()->elements[0].color[3]);
		Color c = rasterizer->multimesh_instance_get_color(mm, 0);
		EXPECT_EQ(r.out, c.r);
		EXPECT_EQ(0.0f, c.g);
		EXPECT_EQ(1.0f, c.b);
		EXPECT_EQ(r.out, c.a);
	}
	rasterizer->multimesh_set_instance_count(mm, 2);
	EXPECT_EQ(Color(1, 1, 1, 1), rasterizer->multimesh_instance_get_color(mm, 1)) << "a new element is opaque white";
}

TEST_F(GLES2MultiMeshTest, IndexEqualToTheCountIsRefused) {
	rasterizer->multimesh_set_instance_count(mm, 2);
	Transform t;
	t.origin = Vector3(1, 2, 3);
	varlo_test::OutputCapture capture;
	// With two instances the valid indices are 0 and 1, so -1 and 2 are the nearest bad ones on
	// either side.
	for (int bad : { -1, 2 }) {
		SCOPED_TRACE(bad);
		rasterizer->multimesh_instance_set_transform(mm, bad, t);
		rasterizer->multimesh_instance_set_color(mm, bad, Color(0.5f, 0.5f, 0.5f));
		Transform back = rasterizer->multimesh_instance_get_transform(mm, bad);
		EXPECT_EQ(0, memcmp(&back, &mm_test_identity, sizeof(Transform)));
		EXPECT_EQ(Color(0, 0, 0, 1), rasterizer->multimesh_instance_get_color(mm, bad));
	}
	// Four calls for each of two bad indices, each reporting once, make eight.
	EXPECT_EQ(8u, capture.errors().size());
	// A negative count is refused and must not disturb the two existing instances.
	rasterizer->multimesh_set_instance_count(mm, -1);
	EXPECT_EQ(2, rasterizer->multimesh_get_instance_count(mm));
}

// An instance takes four texels, and the capacity is the next power of two at or above the count.
// For 5 instances that is 8, or 32 texels, laid out as 16 by 2; for 1000 it is 1024, or 4096
// texels, as 128 by 32.
TEST_F(GLES2MultiMeshTest, InstanceTextureSizesFollowThePowerOfTwo) {
	rasterizer->use_texture_instancing = true;
	struct Row {
		int count;
		int tw, th; // 0: no texture
		bool remade;
	} rows[] = {
		{ 1, 4, 1, true },
		{ 2, 8, 1, true },
		{ 3, 8, 2, true },
		{ 4, 8, 2, false },
		{ 5, 16, 2, true },
		{ 16, 16, 4, true },
		{ 17, 32, 4, true },
		{ 1000, 128, 32, true },
		{ 0, 0, 0, true },
	};
	GLuint last = 0;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.count);
		rasterizer->multimesh_set_instance_count(mm, r.count);
		// A change of count links the record even when the texture is kept, as in the step from 3
		// to 4, or dropped, as at 0.
		EXPECT_TRUE(record()->dirty_list.in_list());
		unlink();
		EXPECT_EQ(r.count, rasterizer->multimesh_get_instance_count(mm));
		if (!r.tw) {
			EXPECT_EQ(0u, record()->tex_id);
			continue;
		}
		// Stops the test here, because the size queries below would otherwise ask about texture 0.
		ASSERT_NE(0u, record()->tex_id);
		// The reverse is not checked for remade textures: GL may hand out a deleted name again, so
		// an equal id would prove nothing.
		if (!r.remade) {
			EXPECT_EQ(last, record()->tex_id) << "same size class, same texture";
		}
		last = record()->tex_id;
		EXPECT_EQ(r.tw, record()->tw);
		EXPECT_EQ(r.th, record()->th);
		// Asks GL for the size of level 0, so that the recorded size is checked against the
		// texture that was really allocated.
		GLint w = 0, h = 0;
		glBindTexture(GL_TEXTURE_2D, record()->tex_id);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
		glBindTexture(GL_TEXTURE_2D, 0);
		EXPECT_EQ(r.tw, w);
		EXPECT_EQ(r.th, h);
	}
}

TEST_F(GLES2MultiMeshTest, WritesLinkOnlyWhileATextureExists) {
	rasterizer->use_texture_instancing = false;
	rasterizer->multimesh_set_instance_count(mm, 3);
	// With no texture there is nothing to upload, so writes must leave the record off the list.
	rasterizer->multimesh_instance_set_transform(mm, 0, Transform());
	rasterizer->multimesh_instance_set_color(mm, 0, Color());
	EXPECT_FALSE(record()->dirty_list.in_list());
	EXPECT_EQ(0u, record()->tex_id);
	EXPECT_EQ(1, record()->tw);

	rasterizer->use_texture_instancing = true;
	rasterizer->multimesh_set_instance_count(mm, 5);
	// Setting the count has linked the record already. Unlinking it makes the next check depend on
	// the colour write alone.
	unlink();
	rasterizer->multimesh_instance_set_color(mm, 4, Color());
	EXPECT_TRUE(record()->dirty_list.in_list());
	// A second write finds the record already linked and must leave it so.
	rasterizer->multimesh_instance_set_transform(mm, 4, Transform());
	EXPECT_TRUE(record()->dirty_list.in_list());
}

// The instance texture is staged through the skinned buffer at 64 bytes an
// element; a count past that is refused instead of overrunning it.
TEST_F(GLES2MultiMeshTest, CountBeyondTheUploadBufferIsRefused) {
	rasterizer->use_texture_instancing = true;
	// The division gives the largest count that fits, and the added 1 makes it the first that does
	// not. A buffer of 6400 bytes, for example, would hold 100 elements, and 101 would be refused.
	const int too_many = rasterizer->skinned_buffer_size / 64 + 1;
	varlo_test::OutputCapture capture;
	rasterizer->multimesh_set_instance_count(mm, too_many);
	EXPECT_FALSE(capture.errors().empty());
	// The refusal must come before any state changes: the new record still has no instances and no
	// texture.
	EXPECT_EQ(0, rasterizer->multimesh_get_instance_count(mm));
	EXPECT_EQ(0u, record()->tex_id);
}

} // namespace
