/*************************************************************************/
/*  test_gles2_skinning.cpp                                              */
/*************************************************************************/
// Software skinning of packed RAM vertices, without a GL context: exact
// blended values, what is copied, what is left alone, and where blending
// stops.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/rasterizer_gles2_skinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A bone as the kernel reads it: mtx[c][r], column c row r.
struct SkinTestBone {
	// Column 3 is the translation, so x' = mtx[0][0]*x + mtx[1][0]*y + mtx[2][0]*z + mtx[3][0].
	// Directions such as normals leave column 3 out.
	float mtx[4][4];
};

// Uniform scale plus translation. The zero initialisation matters: it leaves the off-diagonal
// terms at 0, so each output axis depends on one input axis and expected values can be worked out
// by hand.
SkinTestBone skin_test_bone(float scale, float tx, float ty, float tz) {
	SkinTestBone b = {};
	b.mtx[0][0] = b.mtx[1][1] = b.mtx[2][2] = scale;
	b.mtx[3][0] = tx;
	b.mtx[3][1] = ty;
	b.mtx[3][2] = tz;
	b.mtx[3][3] = 1;
	return b;
}

// Bone 0 moves by (1, 2, 3); bone 1 scales by 2 and moves by (0, 0, 10).
const SkinTestBone skin_test_bones[2] = { skin_test_bone(1, 1, 2, 3), skin_test_bone(2, 0, 0, 10) };

// RAM layout with position, normal, colour, uv, bones, weights: 60 bytes,
// the head (position + normal) 24 bytes, colour + uv 24..35.
struct SkinTestVertex60 {
	float pos[3];
	float normal[3];
	uint8_t color[4];
	float uv[2];
	uint16_t bones[4];
	float weights[4];
};
// The tests pass 60 as the stride and 36 and 44 as the offsets of bones and weights (24 + 4 + 8 =
// 36, + 8 = 44). Padding or a reordered field would make those literals read the wrong bytes.
static_assert(sizeof(SkinTestVertex60) == 60, "packed RAM vertex");

// Position (1, 1, 1) and normal (0, 1, 0) are fixed, and the expected values in skin_test_rows are
// derived from them; change them together.
SkinTestVertex60 skin_test_vertex(const float (&w)[4], const uint16_t (&b)[4]) {
	SkinTestVertex60 v;
	const float pos[3] = { 1, 1, 1 }, normal[3] = { 0, 1, 0 }, uv[2] = { 0.25f, 0.75f };
	memcpy(v.pos, pos, 12);
	memcpy(v.normal, normal, 12);
	const uint8_t color[4] = { 10, 20, 30, 40 };
	memcpy(v.color, color, 4);
	memcpy(v.uv, uv, 8);
	memcpy(v.bones, b, 8);
	memcpy(v.weights, w, 16);
	return v;
}

// Weights and bone indices go in; pos and normal are the blended results expected for the vertex
// built by skin_test_vertex.
struct SkinTestRow {
	const char *name;
	float weights[4];
	uint16_t bones[4];
	float pos[3];
	float normal[3];
};

// For "two halves", bone 0 takes (1, 1, 1) to (2, 3, 4) and bone 1 takes it to (2, 2, 12); half of
// each sums to (2, 2.5, 8). The normal's y is 0.5*1 + 0.5*2 = 1.5. All values here are exact in
// binary floating point, which is why the tests can use EXPECT_EQ.
const SkinTestRow skin_test_rows[] = {
	{ "one bone", { 1, 0, 0, 0 }, { 0, 0, 0, 0 }, { 2, 3, 4 }, { 0, 1, 0 } },
	{ "two halves", { 0.5f, 0.5f, 0, 0 }, { 0, 1, 0, 0 }, { 2, 2.5f, 8 }, { 0, 1.5f, 0 } },
	{ "a zero weight stops the blend", { 0.5f, 0, 0.5f, 0 }, { 0, 1, 1, 0 }, { 1, 1.5f, 2 }, { 0, 0.5f, 0 } },
	{ "first weight zero", { 0, 1, 1, 1 }, { 1, 1, 1, 1 }, { 0, 0, 0 }, { 0, 0, 0 } },
	{ "weights need not sum to one", { 1, 1, 0, 0 }, { 0, 1, 0, 0 }, { 4, 5, 16 }, { 0, 3, 0 } },
};

TEST(GLES2Skinning, SeparateOutputBlendsTheHeadAndCopiesColourAndUV) {
	for (const SkinTestRow &row : skin_test_rows) {
		SCOPED_TRACE(row.name);
		SkinTestVertex60 src[2] = { skin_test_vertex(row.weights, row.bones), skin_test_vertex(row.weights, row.bones) };
		// Output vertices are 36 bytes: the 24-byte head plus 12 bytes of colour and uv, without
		// bones and weights. The 4 extra bytes act as a guard behind the last vertex.
		uint8_t dst[2 * 36 + 4];
		memset(dst, 0xEE, sizeof(dst));
		const uint8_t *base = (const uint8_t *)src;
		// The template flags are normal, tangent and in-place, in that order.
		SkinningGLES2::skin<true, false, false>(base, 60, dst, 36, 2, base + 36, base + 44, skin_test_bones);
		for (int v = 0; v < 2; v++) {
			float out[6];
			memcpy(out, dst + v * 36, 24);
			for (int k = 0; k < 3; k++) {
				EXPECT_EQ(row.pos[k], out[k]) << "vertex " << v << " pos " << k;
				EXPECT_EQ(row.normal[k], out[3 + k]) << "vertex " << v << " normal " << k;
			}
			EXPECT_EQ(0, memcmp(dst + v * 36 + 24, base + v * 60 + 24, 12)) << "colour and uv copied";
		}
		EXPECT_EQ(0xEE, dst[72]) << "nothing written past the last vertex";
	}
}

TEST(GLES2Skinning, InPlaceRewritesOnlyTheHead) {
	for (const SkinTestRow &row : skin_test_rows) {
		SCOPED_TRACE(row.name);
		SkinTestVertex60 v = skin_test_vertex(row.weights, row.bones);
		const SkinTestVertex60 before = v;
		uint8_t *base = (uint8_t *)&v;
		// Source and destination are the same memory with the same stride, so the head is
		// overwritten while bones and weights stay where the kernel reads them.
		SkinningGLES2::skin<true, false, true>(base, 60, base, 60, 1, base + 36, base + 44, skin_test_bones);
		for (int k = 0; k < 3; k++) {
			EXPECT_EQ(row.pos[k], v.pos[k]);
			EXPECT_EQ(row.normal[k], v.normal[k]);
		}
		EXPECT_EQ(0, memcmp(base + 24, (const uint8_t *)&before + 24, 36)) << "colour, uv, bones and weights untouched";
	}
}

// Position + tangent (no normal): the tangent's xyz is blended as a
// direction and its binormal sign is copied whatever the weights.
TEST(GLES2Skinning, TangentSignIsCopiedNotBlended) {
	struct Vtx {
		float pos[3];
		float tangent[4];
		uint16_t bones[4];
		float weights[4];
	};
	static_assert(sizeof(Vtx) == 52, "packed RAM vertex");
	struct Row {
		float w0;
		float tangent[3];
		float pos[3];
	} rows[] = {
		{ 1.0f, { 2, 0, 0 }, { 2, 12, 12 } }, // bone 1: scale 2, move (0, 0, 10)
		{ 0.0f, { 0, 0, 0 }, { 0, 0, 0 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.w0);
		// Bone 1 takes (1, 6, 1) to (2, 12, 2 + 10). The tangent (1, 0, 0) is only scaled, to (2,
		// 0, 0), as a direction takes no translation.
		Vtx v = { { 1, 6, 1 }, { 1, 0, 0, -1 }, { 1, 0, 0, 0 }, { r.w0, 0, 0, 0 } };
		uint8_t dst[28];
		SkinningGLES2::skin<false, true, false>((const uint8_t *)&v, 52, dst, 28, 1, (const uint8_t *)v.bones, (const uint8_t *)v.weights, skin_test_bones);
		float out[7];
		memcpy(out, dst, 28);
		for (int k = 0; k < 3; k++) {
			EXPECT_EQ(r.pos[k], out[k]);
			EXPECT_EQ(r.tangent[k], out[3 + k]);
		}
		EXPECT_EQ(-1.0f, out[6]);
	}
}

TEST(GLES2Skinning, NaNWeightIsBlendedNotSkipped) {
	const float nan = std::nanf("");
	SkinTestVertex60 v = skin_test_vertex({ nan, 1, 0, 0 }, { 0, 0, 0, 0 });
	uint8_t *base = (uint8_t *)&v;
	SkinningGLES2::skin<false, false, true>(base, 60, base, 60, 1, base + 36, base + 44, skin_test_bones);
	// NaN compares unequal to zero, so a stop test of "equal to 0" lets it through and it spreads
	// into the position. A test of "greater than 0" would end the blend and leave 0 here.
	EXPECT_TRUE(std::isnan(v.pos[0]));
	EXPECT_EQ(1.0f, v.normal[1]) << "only the position is blended without normals";
}

// The kernel's sums against the skeleton bone's own weighted transforms, on
// scattered values: equal bit for bit, for every layout variant.
template <bool N, bool T>
void skin_test_against_bone_ops() {
	typedef RasterizerGLES2::Skeleton::Bone Bone;
	// Xorshift generator: the seed must be nonzero, since zero would yield only zeros. Being
	// fixed, it makes a failure repeatable.
	uint32_t state = 2463534242u;
	auto next = [&state]() {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return (float)((int32_t)state) / 3.0e8f;
	};
	Bone bones[3];
	for (Bone &b : bones) {
		for (int c = 0; c < 4; c++)
			for (int r = 0; r < 3; r++)
				b.mtx[c][r] = next();
	}
	// Floats in the output head: 3, 6, 7 or 10 depending on the variant. The input array always
	// has 10, and the unused tail is skipped by the stride.
	const int P = 3 + (N ? 3 : 0) + (T ? 4 : 0);
	struct Vtx {
		float head[10];
		uint16_t bones[4];
		float weights[4];
	};
	for (int i = 0; i < 50; i++) {
		Vtx v;
		for (float &f : v.head)
			f = next();
		for (int k = 0; k < 4; k++) {
			v.bones[k] = (uint16_t)(state % 3);
			// Puts a zero at slot i % 7 when that is below 4: i = 8 zeroes weight 1, so only the
			// first bone counts. For remainders 4 to 6 no zero is forced.
			v.weights[k] = (i % 7 == k) ? 0.0f : next();
		}
		float got[10];
		SkinningGLES2::skin<N, T, false>((const uint8_t *)&v, sizeof(Vtx), (uint8_t *)got, P * 4, 1, (const uint8_t *)v.bones, (const uint8_t *)v.weights, bones);

		float want[10] = {};
		// The tangent follows the normal if there is one, otherwise the position.
		const int tofs = N ? 6 : 3;
		if (T)
			want[tofs + 3] = v.head[tofs + 3];
		// Must keep the kernel's stop rule and its bone order, because float sums depend on the
		// order of additions.
		for (int k = 0; k < 4 && v.weights[k] != 0.0f; k++) {
			const Bone &b = bones[v.bones[k]];
			b.transform_add_mul3(&v.head[0], &want[0], v.weights[k]);
			if (N)
				b.transform3_add_mul3(&v.head[3], &want[3], v.weights[k]);
			if (T)
				b.transform3_add_mul3(&v.head[tofs], &want[tofs], v.weights[k]);
		}
		// Compares bytes, so even a last-bit rounding difference or a differently signed zero
		// fails.
		EXPECT_EQ(0, memcmp(want, got, P * 4)) << "vertex " << i;
	}
}

TEST(GLES2Skinning, SumsEqualTheBoneOperationsBitForBit) {
	skin_test_against_bone_ops<true, true>();
	skin_test_against_bone_ops<true, false>();
	skin_test_against_bone_ops<false, true>();
	skin_test_against_bone_ops<false, false>();
}

} // namespace
