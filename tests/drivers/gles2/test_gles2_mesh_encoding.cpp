/*************************************************************************/
/*  test_gles2_mesh_encoding.cpp                                         */
/*************************************************************************/
// The value encodings of packed mesh vertices, row by row: these bytes are
// what the GPU reads, so every row is an exact bit pattern.

#include "drivers/gles2/rasterizer_gles2_vertex_pack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace VertexPackGLES2;

// Each expected half can be worked out by hand. 0.1f is 1.6 * 2^-4, so the exponent field is 15 -
// 4 = 11 (0x2C00), the fraction is 0.6 * 1024 = 614.4, cut to 614 (0x266), and the sum is 0x2E66.
TEST(GLES2MeshEncoding, HalfFloatTruncatesAndFlushes) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Row {
		float in;
		uint16_t out;
	} rows[] = {
		{ 1.0f, 0x3C00 },
		{ -2.5f, 0xC100 },
		{ 0.1f, 0x2E66 },
		{ 0.0f, 0x0000 },
		{ -0.0f, 0x0000 }, // sign lost
		{ 1e-5f, 0x0000 }, // no denormals
		{ -1e-5f, 0x0000 },
		{ 6.103515625e-05f, 0x0400 }, // 2^-14, the smallest normal half
		{ std::nextafter(6.103515625e-05f, 0.0f), 0x0000 }, // just below it: flushed
		{ 65504.0f, 0x7BFF },
		{ 65535.0f, 0x7BFF }, // truncated, not rounded to infinity
		{ 65536.0f, 0x7C00 },
		{ -70000.0f, 0xFC00 },
		{ inf, 0x7C00 },
		{ -inf, 0xFC00 },
		{ nan, 0x7FFF },
		{ -nan, 0xFFFF },
		{ 1.000732421875f, 0x3C00 }, // nearest would be 0x3C01
		{ 0.5f, 0x3800 },
		{ -1.0f, 0xBC00 },
	};
	// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace names
	// the input that failed.
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		EXPECT_EQ(r.out, half_from_float(r.in));
	}
}

// Scaling comes first, then the clamp, then the cut toward zero: 0.5 gives 63.5, 127.5 and
// 32767.5, stored as 63, 127 and 32767. That is why -1 gives -127 while -2 reaches -128, the
// lowest signed byte.
TEST(GLES2MeshEncoding, ByteConversionsClampAndTruncate) {
	struct Row {
		float in;
		int snorm;
		int color;
		int weight;
	} rows[] = {
		{ 1.0f, 127, 255, 65535 },
		{ -1.0f, -127, 0, 0 },
		{ 0.5f, 63, 127, 32767 },
		{ -2.0f, -128, 0, 0 },
		{ 2.0f, 127, 255, 65535 },
		{ -0.1f, -12, 0, 0 },
		{ 1.2f, 127, 255, 65535 },
		{ 1.5f, 127, 255, 65535 },
		{ 0.0f, 0, 0, 0 },
		{ std::numeric_limits<float>::quiet_NaN(), 0, 0, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		EXPECT_EQ(r.snorm, snorm_byte(r.in));
		EXPECT_EQ(r.color, color_byte(r.in));
		EXPECT_EQ(r.weight, weight_u16(r.in));
	}
}

// The 16-bit form keeps the low 16 bits, so 70000 becomes 70000 - 65536 = 4464 and -1 becomes
// 65535, where the byte form stops at 0 and 255.
TEST(GLES2MeshEncoding, BoneIndicesClampInBuffersAndWrapInRAM) {
	struct Row {
		int in;
		int byte;
		int u16;
	} rows[] = {
		{ 0, 0, 0 },
		{ 7, 7, 7 },
		{ 255, 255, 255 },
		{ 300, 255, 300 },
		{ -1, 0, 65535 },
		{ 65536, 255, 0 },
		{ 70000, 255, 4464 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		EXPECT_EQ(r.byte, bone_byte(r.in));
		EXPECT_EQ(r.u16, bone_u16(r.in));
	}
}

// The cut is toward zero, so -0.5 becomes bone 0. A result of -1 is ambiguous: it stands for
// values an int cannot hold, but -1.5 also truncates to it.
TEST(GLES2MeshEncoding, RealBoneIndicesTruncateAndRefuseTheUnrepresentable) {
	struct Row {
		float in;
		int out;
	} rows[] = {
		{ 0.0f, 0 },
		{ 2.9f, 2 },
		{ -0.5f, 0 },
		{ -1.5f, -1 },
		{ 300.0f, 300 },
		{ 3e9f, -1 },
		{ -3e9f, -1 },
		{ std::numeric_limits<float>::quiet_NaN(), -1 },
		{ std::numeric_limits<float>::infinity(), -1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		EXPECT_EQ(r.out, bone_from_real(r.in));
	}
}

} // namespace
