/*************************************************************************/
/*  test_gles2_skeleton.cpp                                              */
/*************************************************************************/
// Skeleton records: bone counts, bit-exact transforms, refusals, and the
// bone texture and its upload link when bones are skinned on the GPU.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <cmath>

namespace {

// Exercises the skeleton records of the GLES2 rasterizer through its public calls, then looks into
// the record behind the RID for what those calls do not return. Each test starts with one fresh
// skeleton of zero bones, created after the base fixture is set up and freed before it is torn
// down, because both steps go through the rasterizer. Tests about the bone texture set
// use_hw_skeleton_xform before the first resize, since resizing is what makes the texture and
// links the record into the dirty list. Those tests unlink the record by hand, so that a later
// link can be told from an earlier one.
class GLES2SkeletonTest : public varlo_test::RasterizerGLES2Test {
protected:
	void SetUp() override {
		varlo_test::RasterizerGLES2Test::SetUp();
		skeleton = rasterizer->skeleton_create();
	}
	void TearDown() override {
		rasterizer->free(skeleton);
		varlo_test::RasterizerGLES2Test::TearDown();
	}
	RasterizerGLES2::Skeleton *record() { return rasterizer->skeleton_owner.get(skeleton); }
	RID skeleton;
};

// Fills a transform with values that a detour through arithmetic or another format could alter: a
// negative zero, a value near the float maximum and a subnormal. The seed changes only the first
// basis element and the origin's x, enough to tell bones apart.
Transform skeleton_test_xform(float p_seed) {
	Transform t;
	t.basis = Matrix3(p_seed, -0.0f, 3e38f, 1, 2, 3, -4, 5, -6);
	t.origin = Vector3(-p_seed, 7e-39f, 1e30f);
	return t;
}

// Compares bytes because float equality treats -0.0 and 0.0 as equal and would miss a lost sign.
bool skeleton_test_same_bits(const Transform &a, const Transform &b) {
	return memcmp(&a, &b, sizeof(Transform)) == 0;
}

TEST_F(GLES2SkeletonTest, ResizeKeepsBonesAndMakesNewOnesIdentity) {
	EXPECT_EQ(0, rasterizer->skeleton_get_bone_count(skeleton));
	rasterizer->skeleton_resize(skeleton, 2);
	rasterizer->skeleton_bone_set_transform(skeleton, 0, skeleton_test_xform(1));
	rasterizer->skeleton_bone_set_transform(skeleton, 1, skeleton_test_xform(2));
	// Growing from 2 to 5 must carry over bones 0 and 1 and leave bones 2 to 4 as identity.
	rasterizer->skeleton_resize(skeleton, 5);
	EXPECT_EQ(5, rasterizer->skeleton_get_bone_count(skeleton));
	EXPECT_TRUE(skeleton_test_same_bits(skeleton_test_xform(1), rasterizer->skeleton_bone_get_transform(skeleton, 0)));
	EXPECT_TRUE(skeleton_test_same_bits(skeleton_test_xform(2), rasterizer->skeleton_bone_get_transform(skeleton, 1)));
	for (int i = 2; i < 5; i++)
		EXPECT_TRUE(skeleton_test_same_bits(Transform(), rasterizer->skeleton_bone_get_transform(skeleton, i))) << i;
	rasterizer->skeleton_resize(skeleton, 1);
	EXPECT_EQ(1, rasterizer->skeleton_get_bone_count(skeleton));
	EXPECT_TRUE(skeleton_test_same_bits(skeleton_test_xform(1), rasterizer->skeleton_bone_get_transform(skeleton, 0)));
	// Row 3 of the bone matrix is the constructor's and stays.
	const RasterizerGLES2::Skeleton::Bone &b = record()->bones[0];
	EXPECT_EQ(0.0f, b.mtx[0][3]);
	EXPECT_EQ(1.0f, b.mtx[3][3]);
	// Column 3 holds the origin, whose x is the negated seed, here -1.
	EXPECT_EQ(-1.0f, b.mtx[3][0]);
	EXPECT_EQ(1.0f, b.mtx[0][1]) << "mtx[c][r]: column 0, row 1";
}

TEST_F(GLES2SkeletonTest, RefusalsChangeNothing) {
	rasterizer->skeleton_resize(skeleton, 2);
	RID mesh = rasterizer->mesh_create();
	// Five calls below are refused: two writes and one read outside 0 to 1, a negative size, and a
	// resize through a mesh RID. Each must report at least one error.
	varlo_test::OutputCapture capture;
	rasterizer->skeleton_bone_set_transform(skeleton, 2, skeleton_test_xform(1));
	rasterizer->skeleton_bone_set_transform(skeleton, -1, skeleton_test_xform(1));
	EXPECT_TRUE(skeleton_test_same_bits(Transform(), rasterizer->skeleton_bone_get_transform(skeleton, 2)));
	rasterizer->skeleton_resize(skeleton, -1);
	rasterizer->skeleton_resize(mesh, 3);
	EXPECT_GE(capture.errors().size(), 5u);
	EXPECT_EQ(2, rasterizer->skeleton_get_bone_count(skeleton));
	// A RID that is no skeleton answers -1, which keeps it apart from an empty skeleton's 0.
	EXPECT_EQ(-1, rasterizer->skeleton_get_bone_count(mesh));
	EXPECT_TRUE(skeleton_test_same_bits(Transform(), rasterizer->skeleton_bone_get_transform(mesh, 0)));
	rasterizer->free(mesh);
}

TEST_F(GLES2SkeletonTest, SoftwareSkinningMakesNoTextureAndNoLink) {
	rasterizer->use_hw_skeleton_xform = false;
	rasterizer->skeleton_resize(skeleton, 4);
	rasterizer->skeleton_bone_set_transform(skeleton, 0, skeleton_test_xform(1));
	EXPECT_EQ(0u, record()->tex_id);
	// The pixel size keeps its initial 1.0, since no texture width was ever worked out.
	EXPECT_EQ(1.0f, record()->pixel_size);
	EXPECT_FALSE(record()->dirty_list.in_list());
}

TEST_F(GLES2SkeletonTest, BoneTextureFollowsThePowerOfTwoWidth) {
	rasterizer->use_hw_skeleton_xform = true;
	// A bone takes 3 texels and the total is rounded up to a power of two: 4 bones need 12 and get
	// 16, 5 need 15 and still fit, 6 need 18 and get 32.
	struct Row {
		int bones;
		int width; // 0: no texture
		bool remade;
	} rows[] = {
		{ 1, 4, true },
		{ 4, 16, true },
		{ 5, 16, false },
		{ 6, 32, true },
		{ 0, 0, true },
	};
	GLuint last = 0;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.bones);
		rasterizer->skeleton_resize(skeleton, r.bones);
		RasterizerGLES2::Skeleton *s = record();
		EXPECT_TRUE(s->dirty_list.in_list());
		rasterizer->_skeleton_dirty_list.remove(&s->dirty_list); // as the frame's upload would
		if (!r.width) {
			EXPECT_EQ(0u, s->tex_id);
			continue;
		}
		ASSERT_NE(0u, s->tex_id);
		if (!r.remade) {
			EXPECT_EQ(last, s->tex_id) << "same width, same texture";
		}
		last = s->tex_id;
		EXPECT_EQ((float)(1.0 / r.width), s->pixel_size);
		GLint w = 0, h = 0, fmt = 0;
		glBindTexture(GL_TEXTURE_2D, s->tex_id);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &fmt);
		EXPECT_EQ(r.width, w);
		EXPECT_EQ(1, h);
		EXPECT_EQ(GL_RGBA32F, fmt);
		// Fresh texels are identity rows: texel 0 is (1, 0, 0, 0).
		std::vector<float> texels(r.width * 4);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
		EXPECT_EQ(1.0f, texels[0]);
		EXPECT_EQ(0.0f, texels[1]);
		// Four floats a texel, so index 5 is the second component of texel 1, the diagonal one of
		// row 1.
		EXPECT_EQ(1.0f, texels[5]) << "texel 1 is row 1";
		glBindTexture(GL_TEXTURE_2D, 0);
	}
}

TEST_F(GLES2SkeletonTest, BoneWritesLinkOnlyWithATexture) {
	rasterizer->use_hw_skeleton_xform = true;
	rasterizer->skeleton_resize(skeleton, 2);
	RasterizerGLES2::Skeleton *s = record();
	// Unlinked first, or the link left by the first resize would hide whether the second one adds
	// its own.
	rasterizer->_skeleton_dirty_list.remove(&s->dirty_list);
	rasterizer->skeleton_resize(skeleton, 2);
	EXPECT_FALSE(s->dirty_list.in_list()) << "resizing to the same count changes nothing";
	rasterizer->skeleton_bone_set_transform(skeleton, 1, skeleton_test_xform(3));
	rasterizer->skeleton_bone_set_transform(skeleton, 0, skeleton_test_xform(3));
	EXPECT_TRUE(s->dirty_list.in_list());
	// Walks the whole list, as in_list() alone cannot show how many entries there are.
	int linked = 0;
	for (SelfList<RasterizerGLES2::Skeleton> *e = rasterizer->_skeleton_dirty_list.first(); e; e = e->next())
		linked++;
	EXPECT_EQ(1, linked) << "linked once";
}

// More than 341 bones need a texture wider than the identity block; it is
// made without initial contents instead of reading past the block.
TEST_F(GLES2SkeletonTest, WideBoneTextureStartsWithoutReadingPastTheDefaults) {
	rasterizer->use_hw_skeleton_xform = true;
	rasterizer->skeleton_resize(skeleton, 400);
	ASSERT_NE(0u, record()->tex_id);
	GLint w = 0;
	glBindTexture(GL_TEXTURE_2D, record()->tex_id);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
	glBindTexture(GL_TEXTURE_2D, 0);
	// 400 bones need 1200 texels, and the next power of two is 2048.
	EXPECT_EQ(2048, w);
	EXPECT_EQ(400, rasterizer->skeleton_get_bone_count(skeleton));
}

// A count whose bone texture would not fit the upload buffer is refused.
TEST_F(GLES2SkeletonTest, BoneCountBeyondTheUploadBufferIsRefused) {
	rasterizer->use_hw_skeleton_xform = true;
	// With a buffer of 65536 bytes this gives 4096 bones, so 12288 texels rounded up to 16384,
	// which at 16 bytes each take 262144 bytes.
	const int too_many = rasterizer->skinned_buffer_size / 16; // 3 texels a bone: W is 4 x larger than allowed
	varlo_test::OutputCapture capture;
	rasterizer->skeleton_resize(skeleton, too_many);
	EXPECT_FALSE(capture.errors().empty());
	// The refusal comes before the record is touched, so it still has no bones and no texture.
	EXPECT_EQ(0, rasterizer->skeleton_get_bone_count(skeleton));
	EXPECT_EQ(0u, record()->tex_id);
}

} // namespace
