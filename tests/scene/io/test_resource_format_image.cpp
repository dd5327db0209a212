/*************************************************************************/
/*  test_resource_format_image.cpp                                       */
/*************************************************************************/
// The image resource loader: textures with flags from ".flags" files and the
// settings, cube maps from ".cube" files, and how it types paths. Images are
// read through a small text decoder of the test's own (".tst": one line
// "width height seed"), so that no real codec is needed.
#include "scene/io/resource_format_image.h"

#include "core/io/image_loader.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "scene/resources/texture.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

using varlo_test::OutputCapture;
using varlo_test::ScratchProject;

// Decodes "width height seed" into an RGB image whose bytes count up from seed.
class ImageFormatTestLoader : public ImageFormatLoader {
public:
	// The size line drives everything: "2 1 40" gives a 2x1 RGB image whose six bytes run from 40
	// to 45. Because the first byte equals the seed, a test can tell from one byte which file was
	// decoded.
	Error load_image(Image *p_image, FileAccess *p_file) override {
		const String line = p_file->get_line();
		const int w = line.get_slice(" ", 0).to_int();
		const int h = line.get_slice(" ", 1).to_int();
		const int seed = line.get_slice(" ", 2).to_int();
		// A size outside 1 to 64 is refused before p_image is touched. The "0 0 0" text of bad.tst
		// depends on this to make a file that exists but does not decode.
		if (w <= 0 || h <= 0 || w > 64 || h > 64)
			return ERR_FILE_CORRUPT;
		DVector<uint8_t> data;
		data.resize(w * h * 3);
		{
			// The inner braces end the write access before data is handed to Image. The cast wraps
			// at 256, so a large seed or image still yields valid bytes.
			DVector<uint8_t>::Write wr = data.write();
			for (int i = 0; i < w * h * 3; i++)
				wr[i] = uint8_t(seed + i);
		}
		*p_image = Image(w, h, 0, Image::FORMAT_RGB, data);
		return OK;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		p_extensions->push_back("tst");
	}
};

class ImageResourceLoader : public ::testing::Test {
protected:
	ScratchProject project;
	FakeVisualServer *vs = nullptr;

	// The decoder is a function static because its address is handed to ImageLoader and has to
	// stay valid after the suite ends. The flag keeps a repeated run of the suite from adding the
	// decoder and the types a second time.
	static void SetUpTestSuite() {
		static ImageFormatTestLoader decoder;
		static bool added = false;
		if (!added) {
			ImageLoader::add_image_format_loader(&decoder);
			ObjectTypeDB::register_virtual_type<Texture>();
			ObjectTypeDB::register_type<ImageTexture>();
			ObjectTypeDB::register_type<CubeMap>();
			added = true;
		}
	}
	// Each test gets its own server, so neither the call log nor a feature switched on by one test
	// reaches the next.
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_image_loader", false));
		vs = memnew(FakeVisualServer);
	}
	// The Refs in a test body are locals, destroyed before this runs, so they let go of their
	// textures while the server still exists.
	void TearDown() override {
		memdelete(vs);
		project.release();
	}

	void write(const std::string &p_name, const std::string &p_text) {
		const size_t slash = p_name.rfind('/');
		// Creates one directory level, since mkdir makes no missing parents. Its result is ignored
		// because the directory is often there from an earlier write.
		if (slash != std::string::npos)
			mkdir((project.root() + "/game/" + p_name.substr(0, slash)).c_str(), 0700);
		ScratchProject::write_file(project.root() + "/game/" + p_name, p_text);
	}
};

TEST_F(ImageResourceLoader, FlagsComeFromTheFlagsFileOrTheSettings) {
	// The expected values are sums of bits that the rows reveal against the default of 5: filter
	// off leaves 1, so filter counts 4; mipmaps off leaves 4, so they count 1; repeat adds 2 and
	// anisotropic adds 8. In the "only true and 1 are true" row, 5 + 8 = 13 shows that "yes" did
	// not switch tolinear on.
	const struct {
		const char *name;
		const char *flags_file; // nullptr: no file
		bool repeat_setting;
		uint32_t flags;
	} rows[] = {
		{ "no file", nullptr, false, 5 },
		{ "repeat on, spaced and upper case", "repeat = TRUE\n", false, 7 },
		{ "filter off", "filter=0", false, 1 },
		{ "key case matters", "Filter=false\n", false, 5 },
		{ "only true and 1 are true", "anisotropic=1\ntolinear=yes\n", false, 13 },
		{ "later line wins, no-equals line ignored", "gen_mipmaps=1\njunk\ngen_mipmaps=false\n", false, 4 },
		{ "setting applies when absent", "", true, 7 },
		{ "file clears what the setting sets", "repeat=no\n", true, 5 },
	};
	// One loader serves all rows while the repeat setting changes between them, so the setting has
	// to be read at each load and not kept from construction.
	ResourceFormatLoaderImage loader;
	write("ship.tst", "4 2 9\n");
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		// Clears what the previous row left, as a row with nullptr writes nothing. An empty string
		// still creates an empty file, which is a different case from having none.
		std::remove((project.root() + "/game/ship.tst.flags").c_str());
		if (row.flags_file)
			write("ship.tst.flags", row.flags_file);
		project.globals()->set("image_loader/repeat", row.repeat_setting);
		Ref<ImageTexture> tex = loader.load("res://ship.tst");
		ASSERT_TRUE(tex.is_valid());
		EXPECT_EQ(tex->get_flags(), row.flags);
		// The server's arguments are id, width, height, format and flags, so index 4 checks that
		// the flags reached the allocation and not just the texture object.
		EXPECT_EQ(vs->last("texture_allocate").args[4], Variant((int)row.flags));
		EXPECT_EQ(tex->get_name(), "ship.tst");
		EXPECT_EQ(tex->get_size(), Size2(4, 2));
	}
}

TEST_F(ImageResourceLoader, DefinesItsSettingsAndKeepsAProjectsOwn) {
	// Set before the loader is constructed, because the constructor fills in the defaults. A value
	// already present has to survive that, while the absent ones appear.
	project.globals()->set("image_loader/filter", false);
	ResourceFormatLoaderImage loader;
	EXPECT_EQ(project.globals()->get("image_loader/filter"), Variant(false));
	EXPECT_EQ(project.globals()->get("image_loader/gen_mipmaps"), Variant(true));
	EXPECT_EQ(project.globals()->get("image_loader/repeat"), Variant(false));
	EXPECT_EQ(project.globals()->get("debug/image_load_times"), Variant(false));
	write("a.tst", "1 1 0\n");
	Ref<ImageTexture> tex = loader.load("res://a.tst");
	ASSERT_TRUE(tex.is_valid());
	// The default 5 without the filter's 4 leaves 1, so the project's own value also governs the
	// load.
	EXPECT_EQ(tex->get_flags(), 1u);
}

TEST_F(ImageResourceLoader, CubeFileLoadsSixSidesBesideIt) {
	// The spaces around the first name have to be trimmed, the names resolve against the cube
	// file's own directory, and a seventh line must not disturb the load.
	write("sky/sky.cube", " left.tst \nright.tst\nbottom.tst\ntop.tst\nfront.tst\nback.tst\nignored\n");
	const char *sides[] = { "left", "right", "bottom", "top", "front", "back" };
	// Seeds 0, 10, up to 50 give each side a distinct first byte, so a swapped pair of sides would
	// show in the uploads.
	for (int i = 0; i < 6; i++)
		write(std::string("sky/") + sides[i] + ".tst", "2 2 " + std::to_string(i * 10) + "\n");
	ResourceFormatLoaderImage loader;
	// Upper case too: the path is typed CubeMap, so it must load as one.
	write("sky/SKY.CUBE", ScratchProject::read_file(project.root() + "/game/sky/sky.cube"));
	for (const char *path : { "res://sky/sky.cube", "res://sky/SKY.CUBE" }) {
		SCOPED_TRACE(path);
		// Without this the second path would see the first one's six uploads as well and count
		// twelve.
		vs->clear_log();
		Ref<CubeMap> cube = loader.load(path);
		ASSERT_TRUE(cube.is_valid());
		EXPECT_EQ(cube->get_name(), String(path).get_file());
		EXPECT_EQ(cube->get_flags(), 7u);
		// The allocation carries one more bit than get_flags reports: 7 | 2048 is 2055.
		EXPECT_EQ(vs->last("texture_allocate").args[4], Variant(7 | 2048));
		const std::vector<FakeVisualServer::Call> uploads = vs->calls_named("texture_set_data");
		ASSERT_EQ(uploads.size(), 6u);
		for (int i = 0; i < 6; i++) {
			// Argument 2 is the side index and argument 1 the image, so the line order in the file
			// is also the upload order.
			EXPECT_EQ(uploads[i].args[2], Variant(i));
			EXPECT_EQ(Image(uploads[i].args[1]).get_data()[0], i * 10);
		}
	}
}

TEST_F(ImageResourceLoader, FailuresReturnNullAfterOneReport) {
	// All five names point to a file that exists and decodes, which leaves the missing sixth line
	// as the reason for the failure.
	write("sky/five.cube", "left.tst\nleft.tst\nleft.tst\nleft.tst\nleft.tst\n");
	write("sky/left.tst", "2 2 0\n");
	write("bad.tst", "0 0 0\n");
	ResourceFormatLoaderImage loader;
	for (const char *path : { "res://sky/five.cube", "res://missing.cube", "res://bad.tst", "res://missing.tst" }) {
		SCOPED_TRACE(path);
		// A new capture for each path keeps the count of one error from adding up over the loop.
		OutputCapture capture;
		RES res = loader.load(path);
		EXPECT_TRUE(res.is_null());
		EXPECT_EQ(capture.errors().size(), 1u);
		EXPECT_NE(capture.text().find("Condition ' err ' is true. returned: RES()"), std::string::npos);
	}
}

TEST_F(ImageResourceLoader, TextureReloadsFromItsFileKeepingItsFlags) {
	write("ship.tst", "2 1 40\n");
	vs->features[VisualServer::FEATURE_NEEDS_RELOAD_HOOK] = true;
	Ref<ImageTexture> tex = memnew(ImageTexture);
	// Size, format and flags all differ from what loading ship.tst would give (2x1, RGB, flags 5).
	// The later checks can therefore tell values taken from the file from values the texture kept.
	tex->create(8, 8, Image::FORMAT_RGBA, Texture::FLAG_FILTER);
	// The hook follows the last extension, so "ship.png.txt" does not count as an image and the
	// hook is cleared with id 0 and an empty name. The third row sets it again and leaves the path
	// on ship.tst for the steps below.
	const struct {
		const char *path;
		bool hooked;
	} rows[] = {
		{ "res://ship.tst", true },
		{ "res://ship.png.txt", false },
		{ "res://ship.tst", true },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.path);
		tex->set_path(row.path);
		const FakeVisualServer::Call hook = vs->last("texture_set_reload_hook");
		EXPECT_EQ(hook.args[1], Variant(row.hooked ? (int)tex->get_instance_ID() : 0));
		EXPECT_EQ(hook.args[2], Variant(row.hooked ? String("_reload_hook") : String()));
	}

	// The server's call back uploads the file into the existing allocation.
	vs->clear_log();
	tex->call("_reload_hook", tex->get_rid());
	EXPECT_EQ(vs->call_names(), (std::vector<String>{ "texture_set_data" }));
	EXPECT_EQ(Image(vs->last("texture_set_data").args[1]).get_data()[0], 40);

	tex->reload_from_file();
	// Unlike the hook, an explicit reload allocates again: 2x1 and RGB come from the file, while
	// flags 4 is the texture's own filter flag and not the loader's default 5.
	EXPECT_EQ(vs->last("texture_allocate").args, (std::vector<Variant>{ (int)tex->get_rid().get_id(), 2, 1, (int)Image::FORMAT_RGB, 4 }));
	EXPECT_EQ(tex->get_size(), Size2(2, 1));
	tex->set_path("");
}

TEST_F(ImageResourceLoader, LoadTimesArePrintedWhenAsked) {
	write("t.tst", "4 2 0\n");
	project.globals()->set("debug/image_load_times", true);
	ResourceFormatLoaderImage loader;
	project.globals()->set("debug/image_load_times", false); // read once, at construction
	OutputCapture capture;
	RES res = loader.load("res://t.tst");
	ASSERT_TRUE(res.is_valid());
	const std::string text = capture.text();
	// The measured times differ from run to run, so just the labels and their order are checked.
	const size_t image = text.find("IMAGE: 4x2\n");
	const size_t load = text.find("  -load: ");
	const size_t make = text.find("  -make texture: ");
	ASSERT_NE(image, std::string::npos);
	ASSERT_NE(load, std::string::npos);
	ASSERT_NE(make, std::string::npos);
	EXPECT_LT(image, load);
	EXPECT_LT(load, make);
}

TEST_F(ImageResourceLoader, TypesPathsByTheirExtension) {
	ResourceFormatLoaderImage loader;
	const struct {
		const char *path;
		const char *type;
	} rows[] = {
		{ "res://a.tst", "ImageTexture" },
		{ "res://a.TST", "ImageTexture" },
		{ "res://a.Cube", "CubeMap" },
		{ "res://a.txt", "" },
	};
	for (const auto &row : rows)
		EXPECT_EQ(loader.get_resource_type(row.path), row.type) << row.path;

	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	// At least the test decoder's "tst" and the loader's own "cube" must be present. The assertion
	// also protects the back() call below from an empty list.
	ASSERT_GE(extensions.size(), 2);
	EXPECT_EQ(extensions.back()->get(), "cube");
	EXPECT_TRUE(loader.handles_type("ImageTexture"));
	EXPECT_TRUE(loader.handles_type("CubeMap"));
	// Types are matched by exact name, so the base class is turned down.
	EXPECT_FALSE(loader.handles_type("Resource"));
}

} // namespace
