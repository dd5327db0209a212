/*************************************************************************/
/*  test_texture_file.cpp                                                */
/*************************************************************************/
// Texture resources through the binary and XML resource files: the stored
// properties come back in list order, so the saved flags reach the
// allocation made by the image that follows them.
#include "scene/resources/texture.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

class TextureFile : public ::testing::TestWithParam<const char *> {
protected:
	varlo_test::ScratchProject project;
	FakeVisualServer *vs = nullptr;

	static void SetUpTestSuite() {
		ObjectTypeDB::register_virtual_type<Texture>();
		ObjectTypeDB::register_type<ImageTexture>();
		ObjectTypeDB::register_type<LargeTexture>();
		ObjectTypeDB::register_type<CubeMap>();
	}
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_texture_file", false));
		vs = memnew(FakeVisualServer);
	}
	void TearDown() override {
		memdelete(vs);
		project.release();
	}

	static Error save(const RES &p_res, const String &p_path) {
		OutputCapture quiet; // the binary writer prints every path it writes
		return ResourceSaver::save(p_path, p_res);
	}
};

Image texture_file_image() {
	DVector<uint8_t> data;
	data.resize(3 * 2 * 3);
	{
		DVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < data.size(); i++)
			w[i] = uint8_t(200 - i * 11);
	}
	return Image(3, 2, 0, Image::FORMAT_RGB, data);
}

TEST_P(TextureFile, ImageTextureComesBackWithItsFlagsBeforeItsImage) {
	const String path = String("res://ship.") + GetParam() + "tex";
	{
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create_from_image(texture_file_image(), Texture::FLAG_REPEAT | Texture::FLAG_MIPMAPS);
		tex->set_size_override(Size2(6, 0));
		tex->set_lossy_storage_quality(0.25);
		ASSERT_EQ(save(tex, path), OK);
	}
	vs->clear_log();
	Ref<ImageTexture> loaded = ResourceLoader::load(path);
	ASSERT_TRUE(loaded.is_valid());
	// One allocation, already with the saved flags: no later flags call.
	ASSERT_EQ(vs->calls_named("texture_allocate").size(), 1u);
	EXPECT_EQ(vs->last("texture_allocate").args[4], Variant(3));
	EXPECT_EQ(vs->count("texture_set_flags"), 0);
	EXPECT_EQ(loaded->get_flags(), 3u);
	EXPECT_EQ(loaded->get_size(), Size2(6, 2));
	EXPECT_FLOAT_EQ(loaded->get_lossy_storage_quality(), 0.25f);
	const Image back = loaded->get_data();
	EXPECT_EQ(back.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(Variant(back.get_data()), Variant(texture_file_image().get_data()));
}

TEST_P(TextureFile, LargeTextureKeepsItsPieces) {
	const String path = String("res://big.") + GetParam() + "ltex";
	{
		Ref<ImageTexture> piece = memnew(ImageTexture);
		piece->create_from_image(texture_file_image(), 4);
		Ref<LargeTexture> lt = memnew(LargeTexture);
		lt->add_piece(Point2(0, 0), piece);
		lt->add_piece(Point2(3, 0), piece);
		lt->set_size(Size2(6, 2));
		ASSERT_EQ(save(lt, path), OK);
	}
	Ref<LargeTexture> loaded = ResourceLoader::load(path);
	ASSERT_TRUE(loaded.is_valid());
	ASSERT_EQ(loaded->get_piece_count(), 2);
	EXPECT_EQ(loaded->get_piece_offset(1), Vector2(3, 0));
	EXPECT_EQ(loaded->get_piece_texture(0), loaded->get_piece_texture(1));
	EXPECT_EQ(loaded->get_size(), Size2(6, 2));
	EXPECT_EQ(loaded->get_flags(), 4u);
}

TEST_P(TextureFile, CubeMapStoresSidesButNotTheStorageMode) {
	const String path = String("res://sky.") + GetParam() + "cbm";
	{
		Ref<CubeMap> cube = memnew(CubeMap);
		cube->set_flags(1);
		for (int i = 0; i < 6; i++)
			cube->set_side(CubeMap::Side(i), texture_file_image());
		cube->set_lossy_storage_quality(0.5);
		// The XML writer stores images raw whatever the hint; the binary one
		// would need the lossless packer, which this program does not have.
		if (String(GetParam()) == "x")
			cube->set_storage(CubeMap::STORAGE_COMPRESS_LOSSLESS);
		ASSERT_EQ(save(cube, path), OK);
	}
	vs->clear_log();
	Ref<CubeMap> loaded = ResourceLoader::load(path);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(vs->last("texture_allocate").args[4], Variant(1 | 2048));
	EXPECT_EQ(vs->calls_named("texture_set_data").size(), 6u);
	EXPECT_EQ(loaded->get_storage(), CubeMap::STORAGE_RAW);
	EXPECT_FLOAT_EQ(loaded->get_lossy_storage_quality(), 0.5f);
	EXPECT_EQ(loaded->get_width(), 3);
}

// "" saves binary (.tex, .ltex, .cbm), "x" saves XML (.xtex, .xltex, .xcbm).
INSTANTIATE_TEST_SUITE_P(BinaryAndXml, TextureFile, ::testing::Values("", "x"));

} // namespace
