/*************************************************************************/
/*  test_rasterizer_headless.cpp                                         */
/*************************************************************************/
// The driver of a program without a display, under the raster server as the
// platform puts it: what a script makes can be read back and saved (the
// pictures of textures, the arrays of mesh surfaces), every RID answers its
// own kind only, and what a record owns goes with it.
#include "servers/visual/rasterizer_headless.h"
#include "servers/visual/visual_server_raster.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the headless driver both through the server and directly. The fixture gives each test a new
// driver with a server on top, and a RID made by the server is also looked up in the driver, so a
// test can act through one and inspect the other. Two tests send a texture and a mesh through
// create, fill, read back and free. The last test works on the driver alone and runs a table of
// record makers against a table of kind tests, before and after each record is freed.
class RasterizerHeadlessTest : public ::testing::Test {
protected:
	RasterizerHeadless *driver = nullptr;
	VisualServerRaster *vs = nullptr;

	void SetUp() override {
		driver = memnew(RasterizerHeadless);
		// The server works through this bare pointer, and the fixture keeps ownership of the
		// driver.
		vs = memnew(VisualServerRaster(driver));
		vs->init();
	}
	void TearDown() override {
		// Teardown runs against set-up: finish comes while both objects exist, then the server is
		// deleted, and the driver goes last because the server points to it.
		vs->finish();
		memdelete(vs);
		memdelete(driver);
	}
};

TEST_F(RasterizerHeadlessTest, TexturesKeepTheirPicturesAndFlags) {
	Image picture(3, 2, false, Image::FORMAT_RGBA);
	// One pixel differs from its neighbours, so the reads at (1, 1) and (0, 1) would also catch a
	// picture that came back blank or shifted.
	picture.put_pixel(1, 1, Color(1, 0, 0, 0.5));
	RID tex = vs->texture_create();
	vs->texture_allocate(tex, 3, 2, Image::FORMAT_RGBA, VisualServer::TEXTURE_FLAG_FILTER | VisualServer::TEXTURE_FLAG_CUBEMAP);
	vs->texture_set_data(tex, picture, VisualServer::CUBEMAP_TOP);
	EXPECT_EQ(vs->texture_get_width(tex), 3u);
	EXPECT_EQ(vs->texture_get_height(tex), 2u);
	EXPECT_EQ(vs->texture_get_format(tex), Image::FORMAT_RGBA);
	EXPECT_TRUE(driver->texture_has_alpha(tex));
	Image back = vs->texture_get_data(tex, VisualServer::CUBEMAP_TOP);
	// A hard stop, so that no pixel is read from an image of the wrong size.
	ASSERT_EQ(back.get_width(), 3);
	// Comparing with the source picture and not with the literal colour keeps rounding out of the
	// test: alpha 0.5 has no exact value in an 8-bit channel.
	EXPECT_EQ(back.get_pixel(1, 1), picture.get_pixel(1, 1));
	EXPECT_EQ(back.get_pixel(0, 1), picture.get_pixel(0, 1));
	// Sides are stored apart: data was set for the top only, so the left one reads back as an
	// empty image.
	EXPECT_TRUE(vs->texture_get_data(tex, VisualServer::CUBEMAP_LEFT).empty());
	// A cube map stays one whatever flags come later.
	vs->texture_set_flags(tex, VisualServer::TEXTURE_FLAG_REPEAT);
	// The new flags replace the old ones, so FILTER from the allocation is gone; CUBEMAP alone is
	// carried over.
	EXPECT_EQ(vs->texture_get_flags(tex), uint32_t(VisualServer::TEXTURE_FLAG_REPEAT | VisualServer::TEXTURE_FLAG_CUBEMAP));
	vs->free(tex);
	EXPECT_FALSE(driver->is_texture(tex));
}

TEST_F(RasterizerHeadlessTest, MeshSurfacesKeepTheirArraysAndOwnedMaterials) {
	DVector<Vector3> vertices;
	vertices.push_back(Vector3(0, 0, 0));
	vertices.push_back(Vector3(2, 0, -1));
	vertices.push_back(Vector3(0, 3, 0));
	DVector<int> indices;
	indices.push_back(0);
	indices.push_back(2);
	indices.push_back(1);
	Array arrays;
	// The array needs a slot for every array kind; those left unset stay nil and add no bit to the
	// surface format checked below.
	arrays.resize(VisualServer::ARRAY_MAX);
	arrays[VisualServer::ARRAY_VERTEX] = vertices;
	arrays[VisualServer::ARRAY_INDEX] = indices;

	RID mesh = vs->mesh_create();
	vs->mesh_add_surface(mesh, VisualServer::PRIMITIVE_TRIANGLES, arrays, Array(), false);
	ASSERT_EQ(vs->mesh_get_surface_count(mesh), 1);
	EXPECT_EQ(vs->mesh_surface_get_format(mesh, 0), uint32_t(VisualServer::ARRAY_FORMAT_VERTEX | VisualServer::ARRAY_FORMAT_INDEX));
	EXPECT_EQ(vs->mesh_surface_get_array_len(mesh, 0), 3);
	EXPECT_EQ(vs->mesh_surface_get_array_index_len(mesh, 0), 3);
	EXPECT_EQ(vs->mesh_surface_get_primitive_type(mesh, 0), VisualServer::PRIMITIVE_TRIANGLES);
	Array back = vs->mesh_get_surface_arrays(mesh, 0);
	ASSERT_EQ(back.size(), int(VisualServer::ARRAY_MAX));
	EXPECT_EQ(DVector<Vector3>(back[VisualServer::ARRAY_VERTEX]).size(), 3);
	EXPECT_EQ(DVector<Vector3>(back[VisualServer::ARRAY_VERTEX])[1], Vector3(2, 0, -1));
	// The box comes from the vertices: x runs 0 to 2, y 0 to 3 and z -1 to 0, giving position (0,
	// 0, -1) and size (2, 3, 1).
	EXPECT_EQ(driver->mesh_get_aabb(mesh, RID()), AABB(Vector3(0, 0, -1), Vector3(2, 3, 1)));

	RID owned = vs->material_create();
	RID shared = vs->material_create();
	// The last argument hands the material over to the surface, so the test must not free it
	// itself.
	vs->mesh_surface_set_material(mesh, 0, owned, true);
	EXPECT_EQ(vs->mesh_surface_get_material(mesh, 0), owned);
	// An owned material goes when it is replaced; a shared one stays.
	vs->mesh_surface_set_material(mesh, 0, shared, false);
	EXPECT_FALSE(driver->is_material(owned));
	EXPECT_TRUE(driver->is_material(shared));
	vs->free(mesh);
	EXPECT_FALSE(driver->is_mesh(mesh));
	// Freeing the mesh leaves a material it merely used, which is why the test still has to free
	// this one.
	EXPECT_TRUE(driver->is_material(shared));
	vs->free(shared);
}

// Each record answers its own kind test only; a render target's texture is
// a texture and goes with its render target.
TEST_F(RasterizerHeadlessTest, EveryRecordIsItsOwnKind) {
	typedef bool (RasterizerHeadless::*KindTest)(const RID &);
	struct Row {
		const char *name;
		// Deferred creation: the record is made inside the loop turn that checks it and is freed
		// before the next one is made.
		std::function<RID()> make;
		KindTest test; // null: a kind no test names
	};
	const Row rows[] = {
		{ "texture", [&] { return driver->texture_create(); }, &RasterizerHeadless::is_texture },
		{ "shader", [&] { return driver->shader_create(VisualServer::SHADER_CANVAS_ITEM); }, &RasterizerHeadless::is_shader },
		{ "material", [&] { return driver->material_create(); }, &RasterizerHeadless::is_material },
		{ "mesh", [&] { return driver->mesh_create(); }, &RasterizerHeadless::is_mesh },
		{ "multimesh", [&] { return driver->multimesh_create(); }, &RasterizerHeadless::is_multimesh },
		{ "immediate", [&] { return driver->immediate_create(); }, &RasterizerHeadless::is_immediate },
		{ "particles", [&] { return driver->particles_create(); }, &RasterizerHeadless::is_particles },
		{ "skeleton", [&] { return driver->skeleton_create(); }, &RasterizerHeadless::is_skeleton },
		{ "light", [&] { return driver->light_create(VisualServer::LIGHT_OMNI); }, &RasterizerHeadless::is_light },
		{ "environment", [&] { return driver->environment_create(); }, &RasterizerHeadless::is_environment },
		{ "occluder", [&] { return driver->canvas_light_occluder_create(); }, &RasterizerHeadless::is_canvas_light_occluder },
		{ "render target", [&] { return driver->render_target_create(); }, nullptr },
	};
	// A new kind has to be added here as well as to the rows, or the other records are never
	// checked against its test.
	const KindTest tests[] = { &RasterizerHeadless::is_texture, &RasterizerHeadless::is_shader, &RasterizerHeadless::is_material,
		&RasterizerHeadless::is_mesh, &RasterizerHeadless::is_multimesh, &RasterizerHeadless::is_immediate,
		&RasterizerHeadless::is_particles, &RasterizerHeadless::is_skeleton, &RasterizerHeadless::is_light,
		&RasterizerHeadless::is_environment, &RasterizerHeadless::is_canvas_light_occluder };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID rid = row.make();
		ASSERT_TRUE(rid.is_valid());
		// The expected answer is a comparison of member pointers, true just for the row's own
		// test. The render target's null pointer equals none of them, so all eleven tests must say
		// no.
		for (KindTest test : tests)
			EXPECT_EQ((driver->*test)(rid), test == row.test);
		driver->free(rid);
		for (KindTest test : tests)
			EXPECT_FALSE((driver->*test)(rid));
	}

	RID target = driver->render_target_create();
	// Fetched before the free, since the target can no longer be asked for it afterwards.
	RID texture = driver->render_target_get_texture(target);
	EXPECT_TRUE(driver->is_texture(texture));
	driver->free(target);
	EXPECT_FALSE(driver->is_texture(texture));
}

} // namespace
