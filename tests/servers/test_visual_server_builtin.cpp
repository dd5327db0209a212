/*************************************************************************/
/*  test_visual_server_builtin.cpp                                       */
/*************************************************************************/
// The visual server's built-in resources and helper routines, run on the
// fake server: the exact calls they make, the data they hand over and what
// they cache.

#include "servers/visual_server.h"

#include "core/array.h"
#include "core/math/geometry.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The UTF-8 buffer is a temporary that dies with the return statement, so the characters are
// copied out into a std::string, which gtest can also compare and print.
std::string vsb_text(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

// One expected call: its name and its recorded arguments.
struct VsbCall {
	const char *name;
	// Each value is held as a Variant, so its type is part of the expectation: 256 and 10.5f
	// become Variants of different types. Enum values are therefore cast to int where a list is
	// written.
	std::vector<Variant> args;
};

// The calls recorded, compared one by one with the expected ones (type and
// value of each argument).
void vsb_expect_calls(const std::vector<FakeVisualServer::Call> &p_calls, const std::vector<VsbCall> &p_expected) {
	// Both sizes are asserted before indexing, because the loops index both lists with the same
	// counter. An ASSERT in this helper leaves the helper alone; the calling test goes on to its
	// next line.
	ASSERT_EQ(p_calls.size(), p_expected.size());
	for (size_t i = 0; i < p_calls.size(); i++) {
		SCOPED_TRACE("call " + std::to_string(i) + " " + p_expected[i].name);
		EXPECT_EQ(vsb_text(p_calls[i].name), p_expected[i].name);
		ASSERT_EQ(p_calls[i].args.size(), p_expected[i].args.size());
		for (size_t a = 0; a < p_calls[i].args.size(); a++) {
			SCOPED_TRACE("argument " + std::to_string(a));
			// The type is checked apart from the value, since an integer and a real of the same
			// number could compare equal as Variants.
			EXPECT_EQ(p_calls[i].args[a].get_type(), p_expected[i].args[a].get_type());
			EXPECT_TRUE(p_calls[i].args[a] == p_expected[i].args[a]) << vsb_text(p_calls[i].args[a]) << " vs " << vsb_text(p_expected[i].args[a]);
		}
	}
}

// Handles are logged as plain integer ids, so an expected RID has to be turned into the same form
// before it can match a recorded argument.
Variant vsb_id(RID p_rid) {
	return Variant((int)p_rid.get_id());
}

// The red, green and blue bytes of one pixel of an RGB image.
std::vector<int> vsb_pixel(const Image &p_image, int p_x, int p_y) {
	DVector<uint8_t> data = p_image.get_data();
	// Rows are packed without padding at three bytes a pixel, so this holds for FORMAT_RGB alone
	// and the caller keeps x and y in range. In a 256-wide image, pixel (33, 40) starts at (40 *
	// 256 + 33) * 3 = 30819.
	int at = (p_y * p_image.get_width() + p_x) * 3;
	return { data[at], data[at + 1], data[at + 2] };
}

// The only entries of a surface array that are not nil.
std::vector<int> vsb_present_arrays(const Array &p_arrays) {
	// Slots are visited in ascending order, so an expected list must name its ARRAY_ constants in
	// ascending order of value too.
	std::vector<int> present;
	for (int i = 0; i < p_arrays.size(); i++)
		if (p_arrays[i].get_type() != Variant::NIL)
			present.push_back(i);
	return present;
}

} // namespace

/* ---------------------------------------------------------------------- */
/*  Textures                                                              */
/* ---------------------------------------------------------------------- */

TEST(VisualServerBuiltin, TestTextureIsARampWithGridLinesMadeOnce) {
	FakeVisualServer vs;
	RID tex = vs.get_test_texture();
	ASSERT_TRUE(tex.is_valid());
	std::vector<FakeVisualServer::Call> calls = vs.calls();
	// The count is asserted in the test body as well, so a missing upload ends the test before
	// data[0] is read.
	ASSERT_EQ(calls.size(), 3u);
	// This image is read back from the fake, so comparing it with the logged argument shows just
	// that the same image was stored. What it contains is checked separately below.
	Image image = vs.texture(tex).data[0];
	vsb_expect_calls(calls, {
									{ "texture_create", {} },
									{ "texture_allocate", { vsb_id(tex), 256, 256, (int)Image::FORMAT_RGB, (int64_t)7 } },
									{ "texture_set_data", { vsb_id(tex), image, 0 } },
							});
	ASSERT_EQ(image.get_width(), 256);
	ASSERT_EQ(image.get_height(), 256);
	EXPECT_EQ(image.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(image.get_mipmaps(), 0);
	ASSERT_EQ(image.get_data().size(), 256 * 256 * 3);

	// Blue is x in every row. On a grid line red is y and green is 255 - (x + y) / 2; off the
	// lines those two swap. For (33, 40), 73 / 2 is 36 in integer division and 255 - 36 gives 219.
	// Coordinates 0, 1 and 33 lie on a line here and 34 does not, which pins the line's far edge.
	struct Row {
		int x, y;
		std::vector<int> rgb;
	} rows[] = {
		{ 0, 0, { 0, 255, 0 } }, // grid corner
		{ 100, 100, { 155, 100, 100 } },
		{ 33, 40, { 40, 219, 33 } }, // on a vertical grid line
		{ 40, 33, { 33, 219, 40 } }, // on a horizontal grid line
		{ 34, 34, { 221, 34, 34 } }, // just off both lines
		{ 255, 255, { 0, 255, 255 } },
		{ 255, 0, { 0, 128, 255 } },
		{ 1, 200, { 200, 155, 1 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
		EXPECT_EQ(vsb_pixel(image, r.x, r.y), r.rgb);
	}

	// With the log emptied, a second request must return the same handle and leave no calls
	// behind, which shows that it came from the cache.
	vs.clear_log();
	EXPECT_EQ(vs.get_test_texture(), tex);
	EXPECT_TRUE(vs.calls().empty());
}

TEST(VisualServerBuiltin, WhiteTextureIsFourByFourWhiteMadeOnce) {
	FakeVisualServer vs;
	RID tex = vs.get_white_texture();
	ASSERT_TRUE(tex.is_valid());
	// Reading a texture back from the fake adds no entry to the log, so the call list below still
	// holds exactly the three calls of the creation.
	Image image = vs.texture(tex).data[0];
	vsb_expect_calls(vs.calls(), {
										 { "texture_create", {} },
										 { "texture_allocate", { vsb_id(tex), 4, 4, (int)Image::FORMAT_RGB, (int64_t)7 } },
										 { "texture_set_data", { vsb_id(tex), image, 0 } },
								 });
	EXPECT_EQ(image.get_width(), 4);
	EXPECT_EQ(image.get_height(), 4);
	EXPECT_EQ(image.get_format(), Image::FORMAT_RGB);
	DVector<uint8_t> data = image.get_data();
	// 4 * 4 pixels of 3 bytes give 48, which leaves no room for mipmaps. The assertion also keeps
	// the loop below inside the data.
	ASSERT_EQ(data.size(), 48);
	for (int i = 0; i < 48; i++)
		EXPECT_EQ(data[i], 255) << i;

	vs.clear_log();
	EXPECT_EQ(vs.get_white_texture(), tex);
	EXPECT_TRUE(vs.calls().empty());
}

TEST(VisualServerBuiltin, TextureFromImageAllocatesWithItsSizeFormatAndFlags) {
	FakeVisualServer vs;
	// Width and height differ so that swapping them would show, and RGBA differs from the RGB of
	// the built-in textures, so a fixed format would show too.
	Image image(3, 5, false, Image::FORMAT_RGBA);
	RID tex = vs.texture_create_from_image(image, 0);
	vsb_expect_calls(vs.calls(), {
										 { "texture_create", {} },
										 { "texture_allocate", { vsb_id(tex), 3, 5, (int)Image::FORMAT_RGBA, (int64_t)0 } },
										 { "texture_set_data", { vsb_id(tex), image, 0 } },
								 });
	// The log holds what was passed; this checks what the texture ended up with. Zero is passed
	// explicitly because it differs from the default of 7 tested next.
	EXPECT_EQ(vs.texture(tex).flags, 0u);

	// The flags default to the usual mipmapped, repeating, filtered set.
	vs.clear_log();
	RID tex2 = vs.texture_create_from_image(image);
	EXPECT_EQ(vs.texture(tex2).flags, 7u);
}

namespace {

// A server whose texture_create hands out nothing.
class VsbNoTextureServer : public FakeVisualServer {
public:
	// The base version is not called, so no texture comes into being and the caller receives an
	// invalid handle.
	RID texture_create() override { return RID(); }
};

} // namespace

TEST(VisualServerBuiltin, TextureFromImageWithoutTextureReportsAndSetsNoData) {
	VsbNoTextureServer vs;
	// The capture has to exist before the call, since it is what collects the error text compared
	// below.
	varlo_test::OutputCapture cap;
	RID tex = vs.texture_create_from_image(Image(2, 2, false, Image::FORMAT_RGB), 7);
	EXPECT_FALSE(tex.is_valid());
	// The message quotes the condition as it is spelled in the source, spaces included, so
	// rewording that condition changes this text. The invalid handle itself is what gets returned.
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !texture.is_valid() ' is true. returned: texture" });
	// The handle is tested after the allocation, not before it: allocate still goes out once with
	// the invalid handle, and the early return then skips the upload.
	EXPECT_EQ(vs.count("texture_allocate"), 1);
	EXPECT_EQ(vs.count("texture_set_data"), 0);
}

/* ---------------------------------------------------------------------- */
/*  Materials of 2D sprites                                               */
/* ---------------------------------------------------------------------- */

TEST(VisualServerBuiltin, Material2DIsIndexedByItsFourFlags) {
	FakeVisualServer vs;
	// Every combination lands in its own entry: shaded is bit 0, transparent
	// bit 1, cut alpha bit 2, opaque pre-pass bit 3.
	struct Row {
		bool shaded, transparent, cut_alpha, prepass;
		// The index is the sum of the bits of the flags that are set. With shaded off and the
		// other three on, 2 + 4 + 8 gives 14.
		int index;
	} rows[] = {
		{ false, false, false, false, 0 },
		{ true, false, false, false, 1 },
		{ false, true, false, false, 2 },
		{ false, false, true, false, 4 },
		{ false, false, false, true, 8 },
		{ false, true, true, true, 14 },
		{ true, true, true, true, 15 },
		{ true, false, true, false, 5 },
	};
	// All rows share one server, so two flag combinations that fell into the same cache entry
	// would return a handle already in this list.
	std::vector<RID> made;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.index);
		RID m = vs.material_2d_get(r.shaded, r.transparent, r.cut_alpha, r.prepass);
		EXPECT_TRUE(m.is_valid());
		EXPECT_EQ(vs.cached_material_2d(r.index), m);
		for (RID other : made)
			EXPECT_NE(other, m);
		made.push_back(m);
	}
}

TEST(VisualServerBuiltin, Material2DIsSetUpInOrderAndReused) {
	// The two rows are opposites in all four flags, so each logged value that depends on a flag is
	// seen both as true and as false.
	struct Row {
		bool shaded, transparent, cut_alpha, prepass;
		int depth_mode;
	} rows[] = {
		{ false, true, true, true, VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA },
		{ true, false, false, false, VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY },
	};
	for (const Row &r : rows) {
		// A new server for each row starts without a white texture. On a shared one the second row
		// would find it cached, and the three texture calls expected below would be absent.
		FakeVisualServer vs;
		RID m = vs.material_2d_get(r.shaded, r.transparent, r.cut_alpha, r.prepass);
		// The handle is taken from the cache that material_2d_get filled on the way, so it can be
		// compared with the calls that made it.
		RID white = vs.cached_white_texture();
		ASSERT_TRUE(white.is_valid());
		// The shaded flag is logged inverted: shaded off becomes UNSHADED on. The white texture is
		// made in the middle of the set-up, just before the call that needs its handle as the
		// diffuse texture.
		vsb_expect_calls(vs.calls(), {
											 { "fixed_material_create", {} },
											 { "fixed_material_set_flag", { vsb_id(m), (int)VisualServer::FIXED_MATERIAL_FLAG_USE_ALPHA, r.transparent } },
											 { "fixed_material_set_flag", { vsb_id(m), (int)VisualServer::FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY, true } },
											 { "fixed_material_set_flag", { vsb_id(m), (int)VisualServer::FIXED_MATERIAL_FLAG_DISCARD_ALPHA, r.cut_alpha } },
											 { "material_set_flag", { vsb_id(m), (int)VisualServer::MATERIAL_FLAG_UNSHADED, !r.shaded } },
											 { "material_set_flag", { vsb_id(m), (int)VisualServer::MATERIAL_FLAG_DOUBLE_SIDED, true } },
											 { "material_set_depth_draw_mode", { vsb_id(m), r.depth_mode } },
											 { "texture_create", {} },
											 { "texture_allocate", { vsb_id(white), 4, 4, (int)Image::FORMAT_RGB, (int64_t)7 } },
											 { "texture_set_data", { vsb_id(white), vs.texture(white).data[0], 0 } },
											 { "fixed_material_set_texture", { vsb_id(m), (int)VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE, vsb_id(white) } },
									 });

		// The same four flags must now lead straight to the cached entry, with no set-up repeated.
		vs.clear_log();
		EXPECT_EQ(vs.material_2d_get(r.shaded, r.transparent, r.cut_alpha, r.prepass), m);
		EXPECT_TRUE(vs.calls().empty());
	}
}

/* ---------------------------------------------------------------------- */
/*  Meshes                                                                */
/* ---------------------------------------------------------------------- */

TEST(VisualServerBuiltin, TestCubeHasSixFacesOfTwoTrianglesWithItsMaterial) {
	FakeVisualServer vs;
	RID mesh = vs._make_test_cube();
	// This is a copy of the fake's surfaces, so the reference below stays valid when a second cube
	// is built at the end of the test.
	std::vector<FakeVisualServer::Surface> surfaces = vs.surfaces(mesh);
	ASSERT_EQ(surfaces.size(), 1u);
	const FakeVisualServer::Surface &s = surfaces[0];
	EXPECT_EQ(s.primitive, VisualServer::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(s.blend_shapes.size(), 0);
	// The array carries nine slots whether or not they are filled. Five are used here, and the
	// other four must stay nil.
	ASSERT_EQ(s.arrays.size(), 9);
	EXPECT_EQ(vsb_present_arrays(s.arrays), (std::vector<int>{ VisualServer::ARRAY_VERTEX, VisualServer::ARRAY_NORMAL, VisualServer::ARRAY_TANGENT, VisualServer::ARRAY_TEX_UV, VisualServer::ARRAY_INDEX }));
	// The types are pinned before the conversions below, where a Variant of another type could be
	// converted without any sign of it. Texture coordinates are stored as Vector3 with z at 0, and
	// tangents as a flat list of floats.
	ASSERT_EQ(s.arrays[VisualServer::ARRAY_VERTEX].get_type(), Variant::VECTOR3_ARRAY);
	ASSERT_EQ(s.arrays[VisualServer::ARRAY_NORMAL].get_type(), Variant::VECTOR3_ARRAY);
	ASSERT_EQ(s.arrays[VisualServer::ARRAY_TANGENT].get_type(), Variant::REAL_ARRAY);
	ASSERT_EQ(s.arrays[VisualServer::ARRAY_TEX_UV].get_type(), Variant::VECTOR3_ARRAY);
	ASSERT_EQ(s.arrays[VisualServer::ARRAY_INDEX].get_type(), Variant::INT_ARRAY);

	DVector<Vector3> vertices = s.arrays[VisualServer::ARRAY_VERTEX];
	DVector<Vector3> normals = s.arrays[VisualServer::ARRAY_NORMAL];
	DVector<float> tangents = s.arrays[VisualServer::ARRAY_TANGENT];
	DVector<Vector3> uvs = s.arrays[VisualServer::ARRAY_TEX_UV];
	DVector<int> indices = s.arrays[VisualServer::ARRAY_INDEX];
	// Six faces of two triangles need 6 * 6 = 36 vertices, because corners are repeated rather
	// than shared. Tangents take four floats a vertex, hence 144.
	ASSERT_EQ(vertices.size(), 36);
	ASSERT_EQ(normals.size(), 36);
	ASSERT_EQ(tangents.size(), 144);
	ASSERT_EQ(uvs.size(), 36);
	ASSERT_EQ(indices.size(), 36);

	struct Face {
		Vector3 corners[4];
		Vector3 normal;
	} faces[6] = {
		{ { Vector3(1, 1, 1), Vector3(1, 1, -1), Vector3(1, -1, -1), Vector3(1, -1, 1) }, Vector3(1, 0, 0) },
		{ { Vector3(1, 1, 1), Vector3(-1, 1, 1), Vector3(-1, 1, -1), Vector3(1, 1, -1) }, Vector3(0, 1, 0) },
		{ { Vector3(1, 1, 1), Vector3(1, -1, 1), Vector3(-1, -1, 1), Vector3(-1, 1, 1) }, Vector3(0, 0, 1) },
		{ { Vector3(-1, 1, -1), Vector3(-1, 1, 1), Vector3(-1, -1, 1), Vector3(-1, -1, -1) }, Vector3(-1, 0, 0) },
		{ { Vector3(-1, -1, 1), Vector3(1, -1, 1), Vector3(1, -1, -1), Vector3(-1, -1, -1) }, Vector3(0, -1, 0) },
		{ { Vector3(1, -1, -1), Vector3(1, 1, -1), Vector3(-1, 1, -1), Vector3(-1, -1, -1) }, Vector3(0, 0, -1) },
	};
	const Vector3 corner_uv[4] = { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0) };
	// The four corners of a face become triangles 0 1 2 and 2 3 0, which share the diagonal from 0
	// to 2. Vertex 4 of face 2 is v = 16; order[4] is 3, so it sits at (-1, 1, 1) with texture
	// coordinate (1, 0, 0).
	const int order[6] = { 0, 1, 2, 2, 3, 0 };
	for (int f = 0; f < 6; f++) {
		for (int n = 0; n < 6; n++) {
			int v = f * 6 + n;
			SCOPED_TRACE("face " + std::to_string(f) + " vertex " + std::to_string(n));
			EXPECT_EQ(vertices[v], faces[f].corners[order[n]]);
			EXPECT_EQ(normals[v], faces[f].normal);
			EXPECT_EQ(uvs[v], corner_uv[order[n]]);
			// The tangent is the normal with its components shifted round by one. For the face
			// along x, (1, 0, 0) gives (0, 0, 1), which is perpendicular because every normal here
			// lies along an axis. The fourth float is always 1.
			EXPECT_EQ(tangents[v * 4 + 0], faces[f].normal.y);
			EXPECT_EQ(tangents[v * 4 + 1], faces[f].normal.z);
			EXPECT_EQ(tangents[v * 4 + 2], faces[f].normal.x);
			EXPECT_EQ(tangents[v * 4 + 3], 1.0f);
			// The index array simply counts up, since each vertex is already written out in
			// drawing order.
			EXPECT_EQ(indices[v], v);
		}
	}

	RID material = vs.cached_test_material();
	RID texture = vs.cached_test_texture();
	ASSERT_TRUE(material.is_valid());
	ASSERT_TRUE(texture.is_valid());
	EXPECT_EQ(surfaces[0].material, material);
	// The surface refers to the material without owning it, matching the false passed to
	// mesh_surface_set_material. The material stays in the server's cache and is released by
	// _free_internal_rids.
	EXPECT_FALSE(surfaces[0].owned);

	// The material's set-up, in order, after the mesh is made.
	std::vector<FakeVisualServer::Call> calls = vs.calls();
	// Texture and mesh creation calls are left out, so this list checks the order of the material
	// calls among themselves. The prefix matches creation, texture and parameter calls alike.
	std::vector<FakeVisualServer::Call> tail;
	for (const FakeVisualServer::Call &c : calls)
		if (c.name.begins_with("fixed_material") || c.name == "mesh_surface_set_material")
			tail.push_back(c);
	// Because argument types are compared, the specular exponent must be logged as the integer 70
	// and not as a real 70.0.
	vsb_expect_calls(tail, {
								   { "fixed_material_create", {} },
								   { "fixed_material_set_texture", { vsb_id(material), (int)VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE, vsb_id(texture) } },
								   { "fixed_material_set_param", { vsb_id(material), (int)VisualServer::FIXED_MATERIAL_PARAM_SPECULAR_EXP, 70 } },
								   { "fixed_material_set_param", { vsb_id(material), (int)VisualServer::FIXED_MATERIAL_PARAM_EMISSION, Color(0.2, 0.2, 0.2, 1) } },
								   { "fixed_material_set_param", { vsb_id(material), (int)VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE, Color(1, 1, 1, 1) } },
								   { "fixed_material_set_param", { vsb_id(material), (int)VisualServer::FIXED_MATERIAL_PARAM_SPECULAR, Color(1, 1, 1, 1) } },
								   { "mesh_surface_set_material", { vsb_id(mesh), 0, vsb_id(material), false } },
						   });
	// The filtered list cannot show where the mesh calls fall, so the first two names are checked
	// here: the mesh and its surface come before any material work.
	std::vector<String> names = vs.call_names();
	ASSERT_GE(names.size(), 2u);
	EXPECT_EQ(names[0], "mesh_create");
	EXPECT_EQ(names[1], "mesh_add_surface");

	// Each call builds a new mesh and a new material.
	RID mesh2 = vs._make_test_cube();
	EXPECT_NE(mesh2, mesh);
	EXPECT_NE(vs.cached_test_material(), material);
}

TEST(VisualServerBuiltin, SphereMeshBandsAndSegments) {
	struct Row {
		int lats, lons;
		float radius;
	} rows[] = { { 2, 4, 1.0f }, { 3, 5, 2.5f }, { 1, 3, 0.5f } };
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.lats) + "x" + std::to_string(r.lons));
		FakeVisualServer vs;
		RID mesh = vs.make_sphere_mesh(r.lats, r.lons, r.radius);
		std::vector<FakeVisualServer::Surface> surfaces = vs.surfaces(mesh);
		ASSERT_EQ(surfaces.size(), 1u);
		EXPECT_EQ(surfaces[0].primitive, VisualServer::PRIMITIVE_TRIANGLES);
		EXPECT_EQ(surfaces[0].blend_shapes.size(), 0);
		EXPECT_EQ(vsb_present_arrays(surfaces[0].arrays), (std::vector<int>{ VisualServer::ARRAY_VERTEX, VisualServer::ARRAY_NORMAL }));
		DVector<Vector3> vertices = surfaces[0].arrays[VisualServer::ARRAY_VERTEX];
		DVector<Vector3> normals = surfaces[0].arrays[VisualServer::ARRAY_NORMAL];
		// Each band and segment pair yields two triangles, so 2 x 4 gives 48 vertices, 3 x 5 gives
		// 90 and 1 x 3 gives 18. Triangles that collapse at a pole are counted as well.
		ASSERT_EQ(vertices.size(), r.lats * r.lons * 6);
		ASSERT_EQ(normals.size(), vertices.size());
		for (int i = 0; i < vertices.size(); i++) {
			EXPECT_NEAR(vertices[i].length(), r.radius, 1e-5) << i;
			EXPECT_NEAR(normals[i].length(), 1.0, 1e-6) << i;
			// Each vertex must equal its normal times the radius, which places the sphere's centre
			// at the origin and makes the normals point outwards. The two length checks alone
			// would accept a normal facing any way.
			EXPECT_NEAR(vertices[i].distance_to(normals[i] * r.radius), 0.0, 1e-6) << i;
		}
	}
}

TEST(VisualServerBuiltin, SphereMeshStartsAtTheSouthPoleWithTheLastSegment) {
	FakeVisualServer vs;
	RID mesh = vs.make_sphere_mesh(2, 4, 1.0f);
	DVector<Vector3> v = vs.surfaces(mesh)[0].arrays[VisualServer::ARRAY_VERTEX];
	// D falls on the pole together with A, so the second triangle of this segment, C D A, has no
	// area. It is emitted all the same, which keeps six vertices for every segment.
	ASSERT_EQ(v.size(), 48);
	// Band 1, segment 4: A at the pole, B at longitude 2 pi on the equator,
	// C at longitude 3 pi / 2, D at the pole again; emitted A B C C D A.
	const Vector3 expected[6] = { Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(0, 0, -1), Vector3(0, -1, 0), Vector3(0, -1, 0) };
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(i);
		// A tolerance is needed because sines and cosines at multiples of pi / 2 do not come out
		// as exact zeros in floating point.
		EXPECT_NEAR(v[i].x, expected[i].x, 1e-6);
		EXPECT_NEAR(v[i].y, expected[i].y, 1e-6);
		EXPECT_NEAR(v[i].z, expected[i].z, 1e-6);
	}
	// The next segment (3) runs from longitude 3 pi / 2 to pi.
	EXPECT_NEAR(v[7].z, -1.0, 1e-6);
	// Vertices 6 to 11 follow the same A B C C D A pattern, so v[7] is this segment's B and v[8]
	// its C. Its B lies where the previous segment's C was, as the segments run downwards.
	EXPECT_NEAR(v[8].x, -1.0, 1e-6);
}

namespace {

// Mesh data of one face with the given corners over a 4-vertex square.
Geometry::MeshData vsb_face_data(const std::vector<int> &p_indices) {
	// All four corners of the square are present whatever indices are asked for, so indices 0 to 3
	// are valid and anything from 4 up is stray.
	Geometry::MeshData md;
	md.vertices.push_back(Vector3(0, 0, 0));
	md.vertices.push_back(Vector3(1, 0, 0));
	md.vertices.push_back(Vector3(1, 1, 0));
	md.vertices.push_back(Vector3(0, 1, 0));
	Geometry::MeshData::Face f;
	// The surface's normals are expected to come from this plane and not from the order of the
	// corners: the reversed face 3 2 1 0 must still report (0, 0, 1).
	f.plane = Plane(Vector3(0, 0, 1), 0);
	for (int i : p_indices)
		f.indices.push_back(i);
	md.faces.push_back(f);
	return md;
}

} // namespace

TEST(VisualServerBuiltin, SurfaceFromMeshDataFansEachFace) {
	struct Row {
		std::vector<int> indices;
		// The first index is the pivot of the fan, and n corners give n - 2 triangles. For 3 2 1 0
		// they are 3 2 1 and 3 1 0. Fewer than three corners give no triangle.
		std::vector<int> corners; // vertex indices emitted, in order
	} rows[] = {
		{ { 0, 1, 2 }, { 0, 1, 2 } },
		{ { 0, 1, 2, 3 }, { 0, 1, 2, 0, 2, 3 } },
		{ { 3, 2, 1, 0 }, { 3, 2, 1, 3, 1, 0 } },
		{ { 0, 1 }, {} },
		{ {}, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.indices.size());
		FakeVisualServer vs;
		Geometry::MeshData md = vsb_face_data(r.indices);
		RID mesh = vs.mesh_create();
		vs.mesh_add_surface_from_mesh_data(mesh, md);
		std::vector<FakeVisualServer::Surface> surfaces = vs.surfaces(mesh);
		// A surface is added even when the face yields no triangles, so the rows with two corners
		// and with none also expect one surface, with empty vertex and normal arrays.
		ASSERT_EQ(surfaces.size(), 1u);
		EXPECT_EQ(surfaces[0].primitive, VisualServer::PRIMITIVE_TRIANGLES);
		EXPECT_FALSE(surfaces[0].alpha_sort);
		EXPECT_EQ(surfaces[0].blend_shapes.size(), 0);
		DVector<Vector3> vertices = surfaces[0].arrays[VisualServer::ARRAY_VERTEX];
		DVector<Vector3> normals = surfaces[0].arrays[VisualServer::ARRAY_NORMAL];
		EXPECT_EQ(surfaces[0].arrays[VisualServer::ARRAY_INDEX].get_type(), Variant::NIL);
		ASSERT_EQ(vertices.size(), (int)r.corners.size());
		ASSERT_EQ(normals.size(), (int)r.corners.size());
		for (size_t i = 0; i < r.corners.size(); i++) {
			EXPECT_EQ(vertices[i], md.vertices[r.corners[i]]) << i;
			EXPECT_EQ(normals[i], Vector3(0, 0, 1)) << i;
		}
	}
}

TEST(VisualServerBuiltin, SurfaceFromMeshDataDropsTrianglesWithAStrayIndex) {
	FakeVisualServer vs;
	// The second triangle of the fan (0, 2, 7) names no vertex.
	Geometry::MeshData md = vsb_face_data({ 0, 1, 2, 7 });
	RID mesh = vs.mesh_create();
	varlo_test::OutputCapture cap;
	vs.mesh_add_surface_from_mesh_data(mesh, md);
	// The bad triangle is reported once as a whole.
	EXPECT_EQ(cap.errors().size(), 1u);
	DVector<Vector3> vertices = vs.surfaces(mesh)[0].arrays[VisualServer::ARRAY_VERTEX];
	// The triangle 0 1 2 survives untouched and the other is dropped entirely, so no leftover
	// vertices shift the grouping into threes.
	ASSERT_EQ(vertices.size(), 3);
	EXPECT_EQ(vertices[2], Vector3(1, 1, 0));
}

namespace {

// Counts the trips through the virtual mesh-data operation.
class VsbMeshDataServer : public FakeVisualServer {
public:
	int mesh_data_calls = 0;
	int faces_seen = 0;
	// The qualified call forwards to the fake's own version, so the surface is really built.
	// Without the qualifier the method would call itself without end.
	void mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data) override {
		mesh_data_calls++;
		faces_seen = p_mesh_data.faces.size();
		FakeVisualServer::mesh_add_surface_from_mesh_data(p_mesh, p_mesh_data);
	}
};

} // namespace

TEST(VisualServerBuiltin, SurfaceFromPlanesOfABoxIsItsTwelveTriangles) {
	VsbMeshDataServer vs;
	DVector<Plane> planes;
	const Vector3 axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	// Each plane's distance is measured along its own normal, so a and -a, both at 1, bound the
	// box at +1 and -1 on that axis. The list runs +x, -x, +y, -y, +z, -z, and per_normal below
	// uses the same order.
	for (const Vector3 &a : axes) {
		planes.push_back(Plane(a, 1));
		planes.push_back(Plane(-a, 1));
	}
	RID mesh = vs.mesh_create();
	vs.mesh_add_surface_from_planes(mesh, planes);
	// The planes must be turned into mesh data and handed to the virtual method once, so a server
	// that overrides it also handles surfaces made from planes.
	EXPECT_EQ(vs.mesh_data_calls, 1);
	EXPECT_EQ(vs.faces_seen, 6);

	std::vector<FakeVisualServer::Surface> surfaces = vs.surfaces(mesh);
	ASSERT_EQ(surfaces.size(), 1u);
	DVector<Vector3> vertices = surfaces[0].arrays[VisualServer::ARRAY_VERTEX];
	DVector<Vector3> normals = surfaces[0].arrays[VisualServer::ARRAY_NORMAL];
	// Each of the six faces is a quad that fans into two triangles: 6 * 2 * 3 = 36, with no
	// corners shared.
	ASSERT_EQ(vertices.size(), 36);
	ASSERT_EQ(normals.size(), 36);
	int per_normal[6] = {};
	for (int i = 0; i < 36; i++) {
		SCOPED_TRACE(i);
		// Every corner is a corner of the box, lying on its face's plane.
		for (int k = 0; k < 3; k++)
			EXPECT_NEAR(std::fabs(vertices[i][k]), 1.0, 1e-5);
		// For a point on a plane, the dot product with that plane's normal equals its distance,
		// which is 1 for each side of this box. A corner paired with the wrong side's normal would
		// give -1.
		EXPECT_NEAR(vertices[i].dot(normals[i]), 1.0, 1e-5);
		for (int p = 0; p < 6; p++)
			if (normals[i].distance_to(planes[p].normal) < 1e-5)
				per_normal[p]++;
	}
	// Six vertices for each plane means two triangles a side. A normal that matched no plane would
	// leave some count short of 6.
	for (int p = 0; p < 6; p++)
		EXPECT_EQ(per_normal[p], 6) << p;
	// Each triangle faces out: its winding (clockwise seen from outside, as
	// the face corners run) agrees with the face's normal.
	for (int t = 0; t < 12; t++) {
		Vector3 a = vertices[t * 3], b = vertices[t * 3 + 1], c = vertices[t * 3 + 2];
		// For a = (1, 1, 1), b = (1, -1, 1), c = (-1, -1, 1) on the +z side, a - c is (2, 2, 0)
		// and a - b is (0, 2, 0). Their cross product is (0, 0, 4), along the normal. A reversed
		// triangle gives a negative dot product and a flat one gives 0, so both fail.
		Vector3 n = (a - c).cross(a - b);
		EXPECT_GT(n.dot(normals[t * 3]), 0) << t;
	}
}

/* ---------------------------------------------------------------------- */
/*  Instances and script adapters                                         */
/* ---------------------------------------------------------------------- */

TEST(VisualServerBuiltin, InstanceCreate2SetsBaseThenScenario) {
	FakeVisualServer vs;
	RID base = vs.mesh_create();
	RID scenario = vs.scenario_create();
	// Making the mesh and the scenario is logged too, so the log is emptied to leave just the
	// calls of instance_create2.
	vs.clear_log();
	RID inst = vs.instance_create2(base, scenario);
	vsb_expect_calls(vs.calls(), {
										 { "instance_create", {} },
										 { "instance_set_base", { vsb_id(inst), vsb_id(base) } },
										 { "instance_set_scenario", { vsb_id(inst), vsb_id(scenario) } },
								 });
}

TEST(VisualServerBuiltin, StyleBoxAdapterSplitsTheFourMargins) {
	FakeVisualServer vs;
	RID item = vs.canvas_item_create();
	RID tex = vs.texture_create();
	vs.clear_log();
	// Four different values show which margin goes where: the first two become Vector2(1, 2) and
	// the last two Vector2(3, 4).
	Vector<float> margins;
	margins.push_back(1);
	margins.push_back(2);
	margins.push_back(3);
	margins.push_back(4);
	Rect2 rect(5, 6, 70, 80);
	Color modulate(0.5, 0.25, 1, 1);
	vs._canvas_item_add_style_box(item, rect, tex, margins, modulate);
	// The true after the margins is supplied by the adapter, as its caller passes no such
	// argument.
	vsb_expect_calls(vs.calls(), {
										 { "canvas_item_add_style_box", { vsb_id(item), rect, vsb_id(tex), Vector2(1, 2), Vector2(3, 4), true, modulate } },
								 });

	struct Row {
		int count;
	} rows[] = { { 0 }, { 3 }, { 5 } };
	// The counts cover an empty list and both neighbours of four. The size is checked before
	// anything is forwarded, so the call log stays empty.
	for (const Row &r : rows) {
		SCOPED_TRACE(r.count);
		vs.clear_log();
		margins.resize(r.count);
		varlo_test::OutputCapture cap;
		vs._canvas_item_add_style_box(item, rect, tex, margins, modulate);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_margins.size()!=4 ' is true." });
		EXPECT_TRUE(vs.calls().empty());
	}
}

TEST(VisualServerBuiltin, ViewportRectAdapterTruncatesTowardZero) {
	struct Row {
		// Negative values tell truncation from rounding down: -3.7 becomes -3, where a floor would
		// give -4, and -0.9 becomes 0. Likewise 10.9 becomes 10, where rounding would give 11.
		Rect2 rect;
		const char *expected;
	} rows[] = {
		{ Rect2(10.9, -3.7, 100.5, 50.2), "ViewportRect(10, -3, 100, 50)" },
		{ Rect2(0.5, 0.5, 10.9, 10.9), "ViewportRect(0, 0, 10, 10)" },
		{ Rect2(-0.9, -1.0, 0, -7.99), "ViewportRect(0, -1, 0, -7)" },
		// Values no int holds saturate instead of being undefined.
		{ Rect2(1e10, -1e10, NAN, INFINITY), "ViewportRect(2147483647, -2147483648, 0, 2147483647)" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		FakeVisualServer vs;
		RID vp = vs.viewport_create();
		vs.clear_log();
		// Converting a NaN or an out-of-range real to int with a plain cast is undefined in C++,
		// so the adapter has to handle those first: NaN becomes 0, and the rest stop at the
		// nearest int limit.
		vs._viewport_set_rect(vp, r.rect);
		// The fake logs the rectangle as text, so the expected value is wrapped in a String to
		// make the argument types match as well.
		vsb_expect_calls(vs.calls(), { { "viewport_set_rect", { vsb_id(vp), String(r.expected) } } });
	}
}

TEST(VisualServerBuiltin, ViewportRectAdapterReadsBackAsRect2) {
	FakeVisualServer vs;
	RID vp = vs.viewport_create();
	VisualServer::ViewportRect r;
	// Four different values, one of them negative, would expose swapped fields or a lost sign on
	// the way back.
	r.x = -4;
	r.y = 7;
	r.width = 640;
	r.height = 480;
	vs.viewport_set_rect(vp, r);
	vs.clear_log();
	EXPECT_EQ(vs._viewport_get_rect(vp), Rect2(-4, 7, 640, 480));
	vsb_expect_calls(vs.calls(), { { "viewport_get_rect", { vsb_id(vp) } } });
}

TEST(VisualServerBuiltin, OrthogonalCameraAdapterForwards) {
	FakeVisualServer vs;
	RID cam = vs.camera_create();
	vs.clear_log();
	// All three numbers are exact in binary floating point, so they compare equal even if they are
	// widened on the way into a Variant.
	vs._camera_set_orthogonal(cam, 10.5f, 0.25f, 200.0f);
	vsb_expect_calls(vs.calls(), { { "camera_set_orthogonal", { vsb_id(cam), 10.5f, 0.25f, 200.0f } } });
	// A newly created shader has no parameters, so the adapter must return an empty list. This
	// comes after the log check because creating the shader could add calls of its own.
	EXPECT_EQ(vs._shader_get_param_list(vs.shader_create(VisualServer::SHADER_MATERIAL)).size(), 0);
}

/* ---------------------------------------------------------------------- */
/*  Release                                                               */
/* ---------------------------------------------------------------------- */

TEST(VisualServerBuiltin, FreeInternalRidsFreesEachCacheOnceInOrder) {
	FakeVisualServer vs;
	// Shaded and pre-pass give index 1 + 8 = 9. This material is made before the one at index 2,
	// so the release order expected below can only come from the index and not from the order of
	// creation.
	RID m9 = vs.material_2d_get(true, false, false, true);
	RID m2 = vs.material_2d_get(false, true, false, false);
	RID mesh = vs._make_test_cube();
	// Both textures were made as side effects: the white one by the first 2D material and the test
	// one by the cube. They are read from the caches before the release empties them.
	RID test_tex = vs.cached_test_texture();
	RID white = vs.cached_white_texture();
	RID test_mat = vs.cached_test_material();
	vs.clear_log();

	vs._free_internal_rids();
	// The two textures go first, then the test material, then the 2D materials by rising index.
	// Empty entries in between produce no free call.
	vsb_expect_calls(vs.calls(), {
										 { "free", { vsb_id(test_tex) } },
										 { "free", { vsb_id(white) } },
										 { "free", { vsb_id(test_mat) } },
										 { "free", { vsb_id(m2) } },
										 { "free", { vsb_id(m9) } },
								 });
	EXPECT_TRUE(vs.is_live(mesh)); // the cube itself belongs to the caller

	// A second release finds nothing left to free.
	vs.clear_log();
	vs._free_internal_rids();
	EXPECT_TRUE(vs.calls().empty());
	// Each cache entry must be reset once it is freed; a handle left behind would be freed again
	// by the second release.
	EXPECT_FALSE(vs.cached_test_texture().is_valid());
	EXPECT_FALSE(vs.cached_material_2d(9).is_valid());
}

TEST(VisualServerBuiltin, FreeInternalRidsWithNothingCachedFreesNothing) {
	FakeVisualServer vs;
	// Nothing has been requested yet, so every entry holds an invalid handle, and free must not be
	// called with one.
	vs._free_internal_rids();
	EXPECT_TRUE(vs.calls().empty());
}
