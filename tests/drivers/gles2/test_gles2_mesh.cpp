/*************************************************************************/
/*  test_gles2_mesh.cpp                                                  */
/*************************************************************************/
// Mesh surfaces on a real GL: the packed layout of each mode, the bytes the
// GL buffers hold (read back with glGetBufferSubData), RAM surfaces, index
// widths, refusals, and what a packing failure leaves behind.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

namespace {

// Builds source arrays, adds them to a mesh as one surface and compares the surface record and its
// stored bytes with values worked out by hand. mesh_test_arrays() makes the input, add() in the
// fixture turns it into a surface, and the bytes come from mesh_test_read_buffer() for a GL buffer
// or straight from array_local for a RAM surface. The rasterizer switches for hardware skinning
// and half floats steer the packing, so a test that depends on one sets it before adding. Two
// kinds of failure are kept apart: refused arguments add no surface, while a packing failure adds
// one whose configured_format falls short of its format.
typedef RasterizerGLES2::Surface MeshTestSurface;

// A DVector of p_n values made by p_value(i), filled through one write lock
// (pushing one value at a time copies the array each time).
template <class T, class F>
DVector<T> mesh_test_fill(int p_n, F p_value) {
	// The array is sized before the lock is taken, because the loop writes through the lock by
	// index and does not grow anything. A count of 0 skips the loop and gives an empty array,
	// which the empty positions row of BadArgumentsAddNothing uses.
	DVector<T> v;
	v.resize(p_n);
	typename DVector<T>::Write w = v.write();
	for (int i = 0; i < p_n; i++)
		w[i] = p_value(i);
	return v;
}

// Source arrays of n vertices with the arrays of p_format; positions follow
// the vertex index so that every vertex is told apart, indices count down.
Array mesh_test_arrays(int p_n, uint32_t p_format) {
	// Bit k of the format stands for slot k of the array set, so 1 | 2 | 16 fills positions,
	// normals and the first UVs. Slots that were not asked for stay nil, which is different from
	// holding an empty array. For three vertices the positions are (0, 0, 0), (1, -1, 0.5) and (2,
	// -2, 1), and the indices are 2, 1, 0.
	Array a;
	a.resize(VisualServer::ARRAY_MAX);
	if (p_format & VisualServer::ARRAY_FORMAT_VERTEX)
		a[VisualServer::ARRAY_VERTEX] = mesh_test_fill<Vector3>(p_n, [](int i) { return Vector3(i, -i, 0.5f * i); });
	if (p_format & VisualServer::ARRAY_FORMAT_NORMAL)
		a[VisualServer::ARRAY_NORMAL] = mesh_test_fill<Vector3>(p_n, [](int) { return Vector3(0, 1, 0); });
	// Four floats for each vertex: the direction (1, 0, 0) and then the sign -1 in the fourth
	// place.
	if (p_format & VisualServer::ARRAY_FORMAT_TANGENT)
		a[VisualServer::ARRAY_TANGENT] = mesh_test_fill<float>(p_n * 4, [](int i) { return i % 4 == 0 ? 1.0f : (i % 4 == 3 ? -1.0f : 0.0f); });
	if (p_format & VisualServer::ARRAY_FORMAT_COLOR)
		a[VisualServer::ARRAY_COLOR] = mesh_test_fill<Color>(p_n, [](int) { return Color(1, 1, 1, 1); });
	for (int k = VisualServer::ARRAY_TEX_UV; k <= VisualServer::ARRAY_TEX_UV2; k++) {
		if (p_format & (1 << k))
			a[k] = mesh_test_fill<Vector2>(p_n, [](int) { return Vector2(0.25f, 0.5f); });
	}
	// Bones and weights also take four values for each vertex. All slots name bone 0, and the
	// weights below put the full 1.0 on the first slot, so a test that changes a bone must change
	// slot 0 of a vertex to have it count as weighted.
	if (p_format & VisualServer::ARRAY_FORMAT_BONES)
		a[VisualServer::ARRAY_BONES] = mesh_test_fill<float>(p_n * 4, [](int) { return 0.0f; });
	if (p_format & VisualServer::ARRAY_FORMAT_WEIGHTS)
		a[VisualServer::ARRAY_WEIGHTS] = mesh_test_fill<float>(p_n * 4, [](int i) { return i % 4 == 0 ? 1.0f : 0.0f; });
	if (p_format & VisualServer::ARRAY_FORMAT_INDEX)
		a[VisualServer::ARRAY_INDEX] = mesh_test_fill<int>(p_n, [p_n](int i) { return p_n - 1 - i; });
	return a;
}

std::vector<uint8_t> mesh_test_read_buffer(GLenum p_target, GLuint p_id, int p_bytes) {
	// The vector starts zeroed, and a GL read that fails leaves it so. p_bytes must therefore lie
	// within the size of the buffer, or the caller compares zeros. The target is left with no
	// buffer bound, whatever was bound before.
	std::vector<uint8_t> out(p_bytes);
	glBindBuffer(p_target, p_id);
	glGetBufferSubData(p_target, 0, p_bytes, out.data());
	glBindBuffer(p_target, 0);
	return out;
}

template <class T>
T mesh_test_at(const std::vector<uint8_t> &p_bytes, int p_ofs) {
	// Copying the bytes avoids a cast to T, which would need an aligned offset. There is no range
	// check: p_ofs plus the size of T must stay within the vector.
	T v;
	memcpy(&v, p_bytes.data() + p_ofs, sizeof(T));
	return v;
}

// The value is 255. The index bit is left out and has to be added by tests that want an indexed
// surface.
const uint32_t MESH_TEST_ALL = (1 << VisualServer::ARRAY_INDEX) - 1; // arrays 0..7

class GLES2MeshTest : public varlo_test::RasterizerGLES2Test {
protected:
	// The one surface of a new mesh made from p_arrays.
	MeshTestSurface *add(const Array &p_arrays, const Array &p_blend = Array(), int p_morphs = 0) {
		// The mesh of the previous call goes first, so a surface pointer from an earlier add()
		// must not be used after this line. The morph target count is set before the surface is
		// added because the number of blend shapes is checked against it. A refused surface comes
		// back as null, which callers assert on before reading anything.
		drop();
		mesh = rasterizer->mesh_create();
		rasterizer->mesh_set_morph_target_count(mesh, p_morphs);
		rasterizer->mesh_add_surface(mesh, VisualServer::PRIMITIVE_TRIANGLES, p_arrays, p_blend, false);
		RasterizerGLES2::Mesh *m = rasterizer->mesh_owner.get(mesh);
		return m && m->surfaces.size() ? m->surfaces[0] : nullptr;
	}
	// Frees the mesh of the last add(), if it is still there.
	void drop() {
		// The ownership check covers a mesh that was already freed elsewhere. Clearing the id
		// afterwards makes a second call harmless, as when a test ends right after a drop().
		if (mesh.is_valid() && rasterizer->mesh_owner.owns(mesh))
			rasterizer->free(mesh);
		mesh = RID();
	}
	void TearDown() override {
		// Freeing the mesh needs the rasterizer, so it comes before the teardown of the base
		// class.
		drop();
		varlo_test::RasterizerGLES2Test::TearDown();
	}
	RID mesh;
};

TEST_F(GLES2MeshTest, LayoutOfEachModeFollowsTheOffsetTable) {
	// Offsets are running sums of the array sizes. With half floats the sizes are 6, 4, 4, 4, 4,
	// 4, 4 and 8, which gives the offsets 0 to 30 and a stride of 38. The local stride stops
	// before bones and weights, hence 26 there. A RAM surface uses 12, 12, 16, 4, 8, 8, 8 and 16,
	// which gives 84 and 60, even though its row has half floats switched on. Software skinning
	// needs both bones and weights to move a surface to RAM.
	struct Row {
		const char *name;
		uint32_t format;
		bool hw_skeleton;
		bool half;
		bool ram;
		int ofs[8];
		int stride, local_stride;
	} rows[] = {
		{ "every array, buffer, half floats", MESH_TEST_ALL, true, true, false, { 0, 6, 10, 14, 18, 22, 26, 30 }, 38, 26 },
		{ "every array, buffer, floats", MESH_TEST_ALL, true, false, false, { 0, 12, 16, 20, 24, 32, 40, 44 }, 52, 40 },
		{ "every array, RAM", MESH_TEST_ALL, false, true, true, { 0, 12, 24, 40, 44, 52, 60, 68 }, 84, 60 },
		{ "positions only", 1, false, true, false, { 0 }, 6, 6 },
		{ "positions, normals, uvs, half", 1 | 2 | 16, false, true, false, { 0, 6, 0, 0, 10 }, 14, 14 },
		{ "positions, normals, uvs, floats", 1 | 2 | 16, false, false, false, { 0, 12, 0, 0, 16 }, 24, 24 },
		{ "skinned in software", 1 | 2 | 64 | 128, false, true, true, { 0, 12, 0, 0, 0, 0, 24, 32 }, 48, 24 },
		{ "bones without weights stay in a buffer", 1 | 2 | 64, false, true, false, { 0, 6, 0, 0, 0, 0, 10 }, 14, 10 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		rasterizer->use_hw_skeleton_xform = r.hw_skeleton;
		rasterizer->use_half_float = r.half;
		MeshTestSurface *s = add(mesh_test_arrays(3, r.format));
		ASSERT_NE(nullptr, s);
		EXPECT_EQ(r.ram, s->array_local != nullptr);
		EXPECT_EQ(!r.ram, s->vertex_id != 0u);
		EXPECT_EQ(r.stride, s->stride);
		EXPECT_EQ(r.local_stride, s->local_stride);
		// The mask 63 keeps slots 0 to 5. Bones, weights and indices are not part of what a morph
		// target carries.
		EXPECT_EQ(r.format & 63, s->morph_format);
		EXPECT_EQ(r.format, s->configured_format);
		for (int k = 0; k < 8; k++) {
			SCOPED_TRACE(k);
			bool present = r.format & (1 << k);
			// An absent array and the positions both have offset 0, so the size is what tells a
			// missing array from a present one.
			EXPECT_EQ(present ? r.ofs[k] : 0, (int)s->array[k].ofs);
			EXPECT_EQ(present, s->array[k].size != 0);
		}
	}
}

TEST_F(GLES2MeshTest, EachArrayHasItsGLTypeInEachMode) {
	// Buffer surfaces pack tightly and RAM surfaces keep floats that the CPU can work on. A buffer
	// normal has size 4 but count 3, so its fourth byte is padding. In RAM, bones and weights have
	// bind false: they are there for skinning in software and are not handed to the GL as
	// attributes.
	struct Row {
		int array;
		bool ram;
		uint32_t size, datatype, count;
		bool normalize, bind;
	} rows[] = {
		{ VisualServer::ARRAY_VERTEX, false, 6, GL_HALF_FLOAT, 3, false, true },
		{ VisualServer::ARRAY_NORMAL, false, 4, GL_BYTE, 3, true, true },
		{ VisualServer::ARRAY_TANGENT, false, 4, GL_BYTE, 4, true, true },
		{ VisualServer::ARRAY_COLOR, false, 4, GL_UNSIGNED_BYTE, 4, true, true },
		{ VisualServer::ARRAY_TEX_UV, false, 4, GL_HALF_FLOAT, 2, false, true },
		{ VisualServer::ARRAY_TEX_UV2, false, 4, GL_HALF_FLOAT, 2, false, true },
		{ VisualServer::ARRAY_BONES, false, 4, GL_UNSIGNED_BYTE, 4, false, true },
		{ VisualServer::ARRAY_WEIGHTS, false, 8, GL_UNSIGNED_SHORT, 4, true, true },
		{ VisualServer::ARRAY_VERTEX, true, 12, GL_FLOAT, 3, false, true },
		{ VisualServer::ARRAY_NORMAL, true, 12, GL_FLOAT, 3, false, true },
		{ VisualServer::ARRAY_TANGENT, true, 16, GL_FLOAT, 4, false, true },
		{ VisualServer::ARRAY_COLOR, true, 4, GL_UNSIGNED_BYTE, 4, true, true },
		{ VisualServer::ARRAY_TEX_UV2, true, 8, GL_FLOAT, 2, false, true },
		{ VisualServer::ARRAY_BONES, true, 8, GL_UNSIGNED_SHORT, 4, false, false },
		{ VisualServer::ARRAY_WEIGHTS, true, 16, GL_FLOAT, 4, false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << "array " << r.array << (r.ram ? " RAM" : " buffer"));
		// Every array is present here, bones and weights included, so turning hardware skinning
		// off is enough to get a RAM surface. Half floats are left at the setting of the fixture,
		// and the GL_HALF_FLOAT rows rely on it being on.
		rasterizer->use_hw_skeleton_xform = !r.ram;
		MeshTestSurface *s = add(mesh_test_arrays(2, MESH_TEST_ALL));
		ASSERT_NE(nullptr, s);
		const MeshTestSurface::ArrayData &ad = s->array[r.array];
		EXPECT_EQ(r.size, ad.size);
		EXPECT_EQ(r.datatype, ad.datatype);
		EXPECT_EQ(r.count, ad.count);
		EXPECT_EQ(r.normalize, ad.normalize);
		EXPECT_EQ(r.bind, ad.bind);
	}
}

// The values of the encodings, as the GL holds them after the upload.
TEST_F(GLES2MeshTest, BufferSurfaceBytesReadBackFromTheGL) {
	rasterizer->use_hw_skeleton_xform = true;
	// Two vertices with a stride of 38, so a field of vertex 1 lies 38 bytes after the same field
	// of vertex 0. The arrays below replace the plain ones with values at the edges of each
	// encoding: the largest half float, a number too small for it, components past 1 and negative
	// colours and weights.
	Array a = mesh_test_arrays(2, MESH_TEST_ALL | VisualServer::ARRAY_FORMAT_INDEX);
	DVector<Vector3> pos;
	pos.push_back(Vector3(1.0f, -2.5f, 0.1f));
	pos.push_back(Vector3(65504.0f, 1e-5f, -0.0f));
	a[VisualServer::ARRAY_VERTEX] = pos;
	DVector<Vector3> nrm;
	nrm.push_back(Vector3(1, -1, 0.5f));
	nrm.push_back(Vector3(2, -2, 0));
	a[VisualServer::ARRAY_NORMAL] = nrm;
	DVector<Color> col;
	col.push_back(Color(1, 0.5f, -0.1f, 1.5f));
	col.push_back(Color(0, 0, 0, 0.98f));
	a[VisualServer::ARRAY_COLOR] = col;
	DVector<Vector3> uv3; // a VECTOR3_ARRAY is taken for UVs, z dropped
	uv3.push_back(Vector3(0.5f, -1, 7));
	uv3.push_back(Vector3(2, 0, 7));
	a[VisualServer::ARRAY_TEX_UV] = uv3;
	DVector<float> bones;
	const float bone_src[8] = { 300, -1, 3, 0, 0, 0, 0, 0 };
	for (float b : bone_src)
		bones.push_back(b);
	a[VisualServer::ARRAY_BONES] = bones;
	DVector<float> weights;
	const float weight_src[8] = { 1.0f, 0.5f, -0.1f, 1.2f, 1, 0, 0, 0 };
	for (float w : weight_src)
		weights.push_back(w);
	a[VisualServer::ARRAY_WEIGHTS] = weights;

	varlo_test::OutputCapture capture; // bone 300 names no bone box: reported
	MeshTestSurface *s = add(a);
	ASSERT_NE(nullptr, s);
	ASSERT_EQ(38, s->stride);
	std::vector<uint8_t> vb = mesh_test_read_buffer(GL_ARRAY_BUFFER, s->vertex_id, 2 * 38);

	// Half floats are cut off and not rounded up: 0.1 is 1.6 / 16, its mantissa is 0.6 * 1024 =
	// 614.4, and 614 gives 0x2E66. 65504 is the largest finite half, 0x7BFF. Weights are clamped
	// to 0..1 and scaled by 65535, so 0.5 becomes 32767.5 and is stored as 32767.
	struct U16Row {
		int ofs;
		uint16_t value;
	} u16rows[] = {
		{ 0, 0x3C00 }, { 2, 0xC100 }, { 4, 0x2E66 }, // position 0
		{ 38, 0x7BFF }, { 40, 0 }, { 42, 0 }, // position 1: tiny and -0 flush to +0
		{ 18, 0x3800 }, { 20, 0xBC00 }, // uv 0
		{ 56, 0x4000 }, { 58, 0 }, // uv 1
		{ 30, 65535 }, { 32, 32767 }, { 34, 0 }, { 36, 65535 }, // weights 0
	};
	for (const U16Row &r : u16rows) {
		SCOPED_TRACE(r.ofs);
		EXPECT_EQ(r.value, mesh_test_at<uint16_t>(vb, r.ofs));
	}
	// Normals are scaled by 127 and then clamped to the signed byte range, which is not symmetric:
	// -1 gives -127, but -2 gives -254 and is clamped to -128. 0.5 gives 63.5 and is stored as 63.
	// Colours are clamped and scaled by 255, so 0.5 is stored as 127. Negative expectations are
	// cast to uint8_t because the buffer is read as unsigned bytes.
	struct ByteRow {
		int ofs;
		int value;
	} byte_rows[] = {
		{ 6, 127 }, { 7, (uint8_t)-127 }, { 8, 63 }, { 9, 0 }, // normal 0
		{ 44, 127 }, { 45, (uint8_t)-128 }, { 46, 0 }, { 47, 0 }, // normal 1
		{ 14, 255 }, { 15, 127 }, { 16, 0 }, { 17, 255 }, // colour 0
		{ 26, 255 }, { 27, 0 }, { 28, 3 }, { 29, 0 }, // bones: 300 clamps, -1 is 0
	};
	for (const ByteRow &r : byte_rows) {
		SCOPED_TRACE(r.ofs);
		EXPECT_EQ(r.value, vb[r.ofs]);
	}
	EXPECT_FALSE(s->has_alpha) << "an alpha of 0.98 is opaque";
	// The largest bone is taken from the stored value, 255, and not from the 300 of the source.
	EXPECT_EQ(255, s->max_bone);

	ASSERT_NE(0u, s->index_id);
	std::vector<uint8_t> ib = mesh_test_read_buffer(GL_ELEMENT_ARRAY_BUFFER, s->index_id, 4);
	// Two vertices counting down give the indices 1 and 0, two bytes each.
	EXPECT_EQ(1, mesh_test_at<uint16_t>(ib, 0));
	EXPECT_EQ(0, mesh_test_at<uint16_t>(ib, 2));

	// The box comes from the source floats and not from the packed halves: 1e-5 is stored as 0 in
	// the buffer, yet it still adds to the height of the box.
	EXPECT_EQ(Vector3(1, -2.5f, -0.0f), s->aabb.pos);
	EXPECT_EQ(Vector3(65503, 2.5f + 1e-5f, 0.1f), s->aabb.size);
}

TEST_F(GLES2MeshTest, RAMSurfaceKeepsFloatsAndSixteenBitBones) {
	// Bones and weights without hardware skinning put the surface in RAM. Its stride is 12 for the
	// position, 8 for four 16-bit bones and 16 for four float weights, so bones start at byte 12
	// and weights at byte 20.
	rasterizer->use_hw_skeleton_xform = false;
	Array a = mesh_test_arrays(1, 1 | 64 | 128);
	DVector<float> bones;
	const float bone_src[4] = { 300, -1, 2.9f, 0 };
	for (float b : bone_src)
		bones.push_back(b);
	a[VisualServer::ARRAY_BONES] = bones;
	DVector<float> weights;
	const float weight_src[4] = { 1.0f, 0.0f, -0.1f, 1.2f };
	for (float w : weight_src)
		weights.push_back(w);
	a[VisualServer::ARRAY_WEIGHTS] = weights;

	MeshTestSurface *s = add(a);
	ASSERT_NE(nullptr, s);
	ASSERT_NE(nullptr, s->array_local);
	EXPECT_EQ(0u, s->vertex_id);
	ASSERT_EQ(36, s->stride);
	// Unlike the byte encoding, nothing is clamped here: 300 fits, -1 wraps to 65535, and 2.9
	// loses its fraction.
	const uint16_t expect_bones[4] = { 300, 65535, 2, 0 };
	EXPECT_EQ(0, memcmp(expect_bones, s->array_local + 12, 8));
	EXPECT_EQ(0, memcmp(weight_src, s->array_local + 20, 16)) << "weights stored unchanged";
	// The wrapped -1 is the largest stored bone although its weight is 0.
	EXPECT_EQ(65535, s->max_bone);
}

TEST_F(GLES2MeshTest, IndexWidthFollowsTheVertexCount) {
	// The limit is the largest index and not the count. 65536 vertices end at index 65535, which
	// still fits in 16 bits, while 65537 vertices need index 65536 and so 32 bits.
	struct Row {
		int vertices;
		int width;
	} rows[] = { { 3, 2 }, { 65536, 2 }, { 65537, 4 } };
	rasterizer->use_hw_skeleton_xform = true;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.vertices);
		MeshTestSurface *s = add(mesh_test_arrays(r.vertices, 1 | VisualServer::ARRAY_FORMAT_INDEX));
		ASSERT_NE(nullptr, s);
		EXPECT_EQ((uint32_t)r.width, s->array[VisualServer::ARRAY_INDEX].size);
		EXPECT_EQ(r.vertices, s->index_array_len);
		EXPECT_EQ(1u | VisualServer::ARRAY_FORMAT_INDEX, s->configured_format);
		std::vector<uint8_t> ib = mesh_test_read_buffer(GL_ELEMENT_ARRAY_BUFFER, s->index_id, r.vertices * r.width);
		// The source counts down from the last vertex.
		for (int i : { 0, r.vertices - 1 }) {
			uint32_t got = r.width == 2 ? mesh_test_at<uint16_t>(ib, i * 2) : mesh_test_at<uint32_t>(ib, i * 4);
			EXPECT_EQ((uint32_t)(r.vertices - 1 - i), got) << "index " << i;
		}
	}
	// A surface without an index slot has length 0 and no GL index buffer.
	MeshTestSurface *s = add(mesh_test_arrays(3, 1));
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(0, s->index_array_len);
	EXPECT_EQ(0u, s->index_id);
}

TEST_F(GLES2MeshTest, BadArgumentsAddNothing) {
	// Each row breaks one condition and keeps the others valid. The blend shape rows show that a
	// shape must carry the same arrays as the main set: with a main format of 3, both 1 and 19 are
	// refused. Their number must also equal the morph target count.
	struct Row {
		const char *name;
		int primitive;
		int arrays;
		int vertices;
		uint32_t format;
		int morphs;
		int blend_shapes;
		uint32_t blend_format;
	} rows[] = {
		{ "primitive 7", 7, 9, 3, 1, 0, 0, 0 },
		{ "eight arrays", 4, 8, 3, 1, 0, 0, 0 },
		{ "empty positions", 4, 9, 0, 1, 0, 0, 0 },
		{ "no positions", 4, 9, 3, 2, 0, 0, 0 },
		{ "one blend shape for two morph targets", 4, 9, 3, 3, 2, 1, 3 },
		{ "blend shape with uvs", 4, 9, 3, 3, 2, 2, 1 | 2 | 16 },
		{ "blend shape without normals", 4, 9, 3, 3, 2, 2, 1 },
		{ "morph count -1", 4, 9, 3, 1, -1, 0, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Array a = mesh_test_arrays(r.vertices, r.format);
		// Eight entries cut off the last slot, the one for indices, and that alone is enough for a
		// refusal even though the surface uses no indices.
		a.resize(r.arrays);
		Array blend;
		for (int i = 0; i < r.blend_shapes; i++)
			blend.push_back(mesh_test_arrays(r.vertices, r.blend_format));
		RID m = rasterizer->mesh_create();
		rasterizer->mesh_set_morph_target_count(m, r.morphs);
		// The capture starts after the morph count is set, so the error that is expected has to
		// come from mesh_add_surface().
		varlo_test::OutputCapture capture;
		rasterizer->mesh_add_surface(m, (VisualServer::PrimitiveType)r.primitive, a, blend, false);
		EXPECT_FALSE(capture.errors().empty());
		EXPECT_EQ(0, rasterizer->mesh_get_surface_count(m));
		rasterizer->free(m);
	}
}

TEST_F(GLES2MeshTest, PackingFailuresAddAnUndrawableSurface) {
	rasterizer->use_hw_skeleton_xform = true;
	// The configured value is 1 in all rows because positions are packed first and then stay
	// recorded. Packing stops at the first array that fails: with normals refused, the good UVs of
	// format 19 are not recorded either, and the result is 1 and not 17. Bad index values still
	// leave an index length of 3, whereas an empty index array leaves 0.
	struct Row {
		const char *name;
		int vertices;
		uint32_t format;
		int bad_array; // replaced by the variant below
		Variant bad;
		uint32_t configured;
		int index_len;
	} rows[] = {
		{ "normals as reals", 3, 1 | 2 | 16, VisualServer::ARRAY_NORMAL, DVector<float>(), 1, 0 },
		{ "empty index array", 3, 1 | VisualServer::ARRAY_FORMAT_INDEX, VisualServer::ARRAY_INDEX, DVector<int>(), 1, 0 },
		{ "index past the vertices", 3, 1 | VisualServer::ARRAY_FORMAT_INDEX, VisualServer::ARRAY_INDEX, Variant(), 1, 3 },
		{ "negative index", 3, 1 | VisualServer::ARRAY_FORMAT_INDEX, VisualServer::ARRAY_INDEX, Variant(), 1, 3 },
		{ "uv count short", 3, 1 | 16, VisualServer::ARRAY_TEX_UV, Variant(), 1, 0 },
	};
	// The rows that hold an empty Variant are filled in here by position, so inserting or moving a
	// row means changing these subscripts too. With three vertices the valid indices are 0 to 2,
	// which makes 3 the first one past the end.
	DVector<int> past;
	past.push_back(0);
	past.push_back(1);
	past.push_back(3);
	rows[2].bad = past;
	DVector<int> negative;
	negative.push_back(0);
	negative.push_back(-1);
	negative.push_back(2);
	rows[3].bad = negative;
	// One UV for three vertices: the type is right and only the count is wrong.
	DVector<Vector2> short_uv;
	short_uv.push_back(Vector2());
	rows[4].bad = short_uv;

	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Array a = mesh_test_arrays(r.vertices, r.format);
		a[r.bad_array] = r.bad;
		varlo_test::OutputCapture capture;
		MeshTestSurface *s = add(a);
		ASSERT_NE(nullptr, s);
		EXPECT_FALSE(capture.errors().empty());
		// The requested format is reported unchanged. Its difference from configured_format is
		// what marks the surface as not fully packed.
		EXPECT_EQ(r.format, rasterizer->mesh_surface_get_format(mesh, 0));
		EXPECT_EQ(r.configured, s->configured_format);
		EXPECT_EQ(r.index_len, rasterizer->mesh_surface_get_array_index_len(mesh, 0));
		EXPECT_EQ(a.size(), rasterizer->mesh_get_surface_arrays(mesh, 0).size()) << "the kept copy is still there";
	}
}

TEST_F(GLES2MeshTest, EmptyIndexArrayPrintsItsText) {
	Array a = mesh_test_arrays(3, 1);
	// The slot holds an empty array and is not nil, so the surface counts as indexed and fails,
	// where a nil slot would give a plain unindexed surface.
	a[VisualServer::ARRAY_INDEX] = DVector<int>();
	varlo_test::OutputCapture capture;
	MeshTestSurface *s = add(a);
	ASSERT_NE(nullptr, s);
	std::vector<std::string> errors = capture.errors();
	ASSERT_FALSE(errors.empty());
	// The text is compared in full and has to be the first error printed.
	EXPECT_EQ("index_array_len==NO_INDEX_ARRAY", errors[0]);
	EXPECT_EQ(0u, s->index_id);
}

// A morph target that brings a good array where the main one was refused
// must not complete the surface's configured format.
TEST_F(GLES2MeshTest, MorphTargetDoesNotCompleteAFailedSurface) {
	// The main set asks for format 3 but brings reals as normals, so it stops at 1. The shape has
	// proper normals and reaches 3 in its own record. If both shared one record, the surface would
	// look complete without having normals of its own.
	Array a = mesh_test_arrays(3, 1 | 2);
	a[VisualServer::ARRAY_NORMAL] = DVector<float>();
	Array blend;
	blend.push_back(mesh_test_arrays(3, 1 | 2));
	varlo_test::OutputCapture capture;
	MeshTestSurface *s = add(a, blend, 1);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(1u, s->configured_format);
	ASSERT_NE(nullptr, s->morph_targets_local);
	EXPECT_EQ(3u, s->morph_targets_local[0].configured_format);
}

TEST_F(GLES2MeshTest, MorphTargetsUseTheMainOffsetsInTheShorterPrefix) {
	rasterizer->use_hw_skeleton_xform = true; // morph targets alone force RAM
	Array blend;
	for (int t = 0; t < 2; t++) {
		Array shape = mesh_test_arrays(3, 1 | 2);
		shape.resize(2); // a two-entry array set is enough
		DVector<Vector3> pos;
		for (int i = 0; i < 3; i++)
			pos.push_back(Vector3(10 * t + i, 0, 0));
		// The x values are 0, 1, 2 for the first target and 10, 11, 12 for the second, so a mix-up
		// of targets or vertices shows in the value.
		shape[0] = pos;
		blend.push_back(shape);
	}
	MeshTestSurface *s = add(mesh_test_arrays(3, 1 | 2), blend, 2);
	ASSERT_NE(nullptr, s);
	ASSERT_NE(nullptr, s->array_local);
	// Position and normal take 12 bytes each. A target repeats this 24-byte layout, so the y of a
	// normal lies at 12 + 4 = 16 within its vertex.
	ASSERT_EQ(24, s->local_stride);
	ASSERT_EQ(2, s->morph_target_count);
	for (int t = 0; t < 2; t++) {
		for (int i = 0; i < 3; i++) {
			float x, ny;
			memcpy(&x, s->morph_targets_local[t].array + 24 * i, 4);
			memcpy(&ny, s->morph_targets_local[t].array + 24 * i + 16, 4);
			EXPECT_EQ(10.0f * t + i, x);
			EXPECT_EQ(1.0f, ny);
		}
	}
}

TEST_F(GLES2MeshTest, AlphaBelowThreshold) {
	// The comparison is strict: 0.98 itself is opaque and 0.979 is not. The first vertex stays at
	// alpha 1, so a single vertex below the threshold is enough to mark the whole surface.
	struct Row {
		float alpha;
		bool has_alpha;
	} rows[] = { { 0.98f, false }, { 0.979f, true }, { 1.0f, false }, { 0.0f, true } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.alpha);
		Array a = mesh_test_arrays(2, 1 | 8);
		DVector<Color> c;
		c.push_back(Color(1, 1, 1, 1));
		c.push_back(Color(1, 1, 1, r.alpha));
		a[VisualServer::ARRAY_COLOR] = c;
		MeshTestSurface *s = add(a);
		ASSERT_NE(nullptr, s);
		EXPECT_EQ(r.has_alpha, s->has_alpha);
	}
	// Without a colour array there is no alpha to test, and the flag stays false.
	MeshTestSurface *s = add(mesh_test_arrays(2, 1));
	ASSERT_NE(nullptr, s);
	EXPECT_FALSE(s->has_alpha);
}

TEST_F(GLES2MeshTest, BoneBoxesCoverTheWeightedVertices) {
	rasterizer->use_hw_skeleton_xform = false;
	// The number of boxes is the largest bone plus one, here 2, unless no vertex has any weight,
	// in which case there are none. NaN is not equal to zero, so it does not drop out as an empty
	// weight.
	struct Row {
		const char *name;
		float weights[2]; // of bone 0 and bone 1, every vertex
		int boxes;
		bool used0;
		bool used1;
	} rows[] = {
		{ "bone 1 only", { 0, 1 }, 2, false, true },
		{ "both", { 0.5f, 0.5f }, 2, true, true },
		{ "no weight", { 0, 0 }, 0, false, false },
		{ "NaN counts as weighted", { std::nanf(""), 0 }, 2, true, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Array a = mesh_test_arrays(2, 1 | 64 | 128);
		DVector<Vector3> pos;
		pos.push_back(Vector3(0, 0, 0));
		pos.push_back(Vector3(2, -1, 3));
		a[VisualServer::ARRAY_VERTEX] = pos;
		DVector<float> bones, weights;
		for (int v = 0; v < 2; v++) {
			// Slots 2 and 3 name bone 0 with weight 0. In the row for bone 1 they must not make
			// bone 0 count as used.
			const float b[4] = { 0, 1, 0, 0 }, w[4] = { r.weights[0], r.weights[1], 0, 0 };
			for (int j = 0; j < 4; j++) {
				bones.push_back(b[j]);
				weights.push_back(w[j]);
			}
		}
		a[VisualServer::ARRAY_BONES] = bones;
		a[VisualServer::ARRAY_WEIGHTS] = weights;
		MeshTestSurface *s = add(a);
		ASSERT_NE(nullptr, s);
		EXPECT_EQ(1, s->max_bone) << "zero-weight slots count for the largest bone";
		// Both sizes are asserted before the arrays are indexed below; the row without weights has
		// nothing to index.
		ASSERT_EQ(r.boxes, s->skeleton_bone_aabb.size());
		ASSERT_EQ(r.boxes, s->skeleton_bone_used.size());
		// The smallest corner of the two positions is (0, -1, 0) and the largest is (2, 0, 3),
		// which gives the size (2, 1, 3). Every vertex has the same weights, so a used bone gets
		// this whole box and an unused one keeps an empty box.
		const AABB all(Vector3(0, -1, 0), Vector3(2, 1, 3));
		if (r.boxes) {
			EXPECT_EQ(r.used0, s->skeleton_bone_used[0]);
			EXPECT_EQ(r.used1, s->skeleton_bone_used[1]);
			EXPECT_EQ(r.used0 ? all : AABB(), s->skeleton_bone_aabb[0]);
			EXPECT_EQ(r.used1 ? all : AABB(), s->skeleton_bone_aabb[1]);
		}
		EXPECT_EQ(all, s->aabb);
	}
}

// A weighted bone index the encoding changed (negative, or past the byte of
// a buffer surface) names no bone box: reported, and the arrays stay
// written, so the surface is still drawn (skinning checks the largest
// stored bone against the skeleton).
TEST_F(GLES2MeshTest, WeightedBoneIndexOutsideTheStoredRangeIsReported) {
	// What is stored depends on the surface: a buffer clamps 300 to 255 and -1 to 0, while RAM
	// turns both -1 and NaN into 65535. The stored value may be a valid bone, as 0 is, so the
	// report has to rest on the source index.
	struct Row {
		const char *name;
		bool hw_skeleton;
		float bone;
		int max_bone;
	} rows[] = {
		{ "300 in a buffer surface", true, 300, 255 },
		{ "-1 in a buffer surface", true, -1, 0 },
		{ "-1 in a RAM surface", false, -1, 65535 },
		{ "NaN in a RAM surface", false, std::nanf(""), 65535 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		rasterizer->use_hw_skeleton_xform = r.hw_skeleton;
		Array a = mesh_test_arrays(2, 1 | 64 | 128);
		// Value 4 is slot 0 of vertex 1, which has weight 1.0 from mesh_test_arrays(). It is the
		// one weighted slot with a bad bone, hence exactly one error.
		a[VisualServer::ARRAY_BONES] = mesh_test_fill<float>(8, [&r](int i) { return i == 4 ? r.bone : 0.0f; });
		varlo_test::OutputCapture capture;
		MeshTestSurface *s = add(a);
		ASSERT_NE(nullptr, s);
		std::vector<std::string> errors = capture.errors();
		ASSERT_EQ(1u, errors.size());
		EXPECT_EQ("Index b out of size (total).", errors[0]);
		EXPECT_EQ(r.max_bone, s->max_bone);
		EXPECT_EQ(s->format, s->configured_format);
	}
}

// After a lost context the surface is packed again from its kept arrays:
// the new GL buffers hold the same bytes.
TEST_F(GLES2MeshTest, ReloadedSurfaceHoldsTheSameBytes) {
	rasterizer->use_hw_skeleton_xform = true;
	MeshTestSurface *s = add(mesh_test_arrays(5, MESH_TEST_ALL | VisualServer::ARRAY_FORMAT_INDEX));
	ASSERT_NE(nullptr, s);
	const int stride = s->stride;
	// Both buffers are read before the context goes, because their contents cannot be fetched
	// afterwards.
	std::vector<uint8_t> vb = mesh_test_read_buffer(GL_ARRAY_BUFFER, s->vertex_id, 5 * stride);
	std::vector<uint8_t> ib = mesh_test_read_buffer(GL_ELEMENT_ARRAY_BUFFER, s->index_id, 5 * 2);
	lose_and_reload();
	ASSERT_EQ(1, rasterizer->mesh_get_surface_count(mesh));
	// The mesh id outlives the reload, but the surface is looked up again before use, and its
	// buffer ids are read anew.
	s = rasterizer->mesh_owner.get(mesh)->surfaces[0];
	ASSERT_NE(0u, s->vertex_id);
	EXPECT_EQ(s->format, s->configured_format);
	EXPECT_EQ(vb, mesh_test_read_buffer(GL_ARRAY_BUFFER, s->vertex_id, 5 * stride));
	EXPECT_EQ(ib, mesh_test_read_buffer(GL_ELEMENT_ARRAY_BUFFER, s->index_id, 5 * 2));
}

TEST_F(GLES2MeshTest, KeptCopiesAndAlphaSortComeBack) {
	Array a = mesh_test_arrays(3, 1 | 2);
	// This test makes its meshes itself because add() fixes triangles and no alpha sort, and both
	// are varied here.
	RID m = rasterizer->mesh_create();
	rasterizer->mesh_add_surface(m, VisualServer::PRIMITIVE_LINES, a, Array(), true);
	Array back = rasterizer->mesh_get_surface_arrays(m, 0);
	ASSERT_EQ(VisualServer::ARRAY_MAX, back.size());
	EXPECT_EQ(3, DVector<Vector3>(back[VisualServer::ARRAY_VERTEX]).size());
	EXPECT_EQ(Vector3(2, -2, 1), DVector<Vector3>(back[VisualServer::ARRAY_VERTEX])[2]);
	EXPECT_TRUE(rasterizer->mesh_owner.get(m)->surfaces[0]->alpha_sort);
	EXPECT_EQ(VisualServer::PRIMITIVE_LINES, rasterizer->mesh_surface_get_primitive_type(m, 0));

	// The switch is turned off before the second mesh gets its surface. That surface has no copy
	// to hand out, so the getter returns an empty array.
	rasterizer->keep_copies = false;
	RID n = rasterizer->mesh_create();
	rasterizer->mesh_add_surface(n, VisualServer::PRIMITIVE_LINES, a, Array(), true);
	EXPECT_EQ(0, rasterizer->mesh_get_surface_arrays(n, 0).size());
	rasterizer->free(m);
	rasterizer->free(n);
}

} // namespace
