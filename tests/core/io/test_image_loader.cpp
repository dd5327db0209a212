/*************************************************************************/
/*  test_image_loader.cpp                                                */
/*************************************************************************/
#include "core/image.h"
#include "core/io/image_loader.h"
#include "core/os/file_access.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;
using varlo_test::ScratchProject;

namespace {

// What one decoder saw when it was asked.
struct ImageCall {
	std::string name;
	uint64_t pos; // where the file stood when the decoder got it
	int first; // the first byte it read there, -1 at the end
	bool operator==(const ImageCall &p_other) const { return name == p_other.name && pos == p_other.pos && first == p_other.first; }
};

std::ostream &operator<<(std::ostream &p_os, const ImageCall &p_call) {
	return p_os << "{" << p_call.name << " @" << p_call.pos << " '" << (char)p_call.first << "'}";
}

std::vector<ImageCall> image_calls; // decoders asked, in order
FileAccess *image_file_seen = nullptr;

// A decoder that claims fixed extensions, reads p_consume bytes and answers
// with a fixed result; OK fills the image with a 2x1 RGBA picture.
class FakeImageDecoder : public ImageFormatLoader {
	std::string name;
	std::vector<const char *> extensions;
	Error result;
	int consume;

public:
	Error load_image(Image *p_image, FileAccess *p_fileaccess) override {
		image_file_seen = p_fileaccess;
		uint64_t pos = p_fileaccess->get_pos();
		int first = p_fileaccess->get_len() > pos ? p_fileaccess->get_8() : -1;
		for (int i = 1; i < consume; i++)
			p_fileaccess->get_8();
		image_calls.push_back({ name, pos, first });
		if (result == OK)
			p_image->create(2, 1, false, Image::FORMAT_RGBA);
		return result;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const char *e : extensions)
			p_extensions->push_back(e);
	}
	FakeImageDecoder(const char *p_name, std::vector<const char *> p_extensions, Error p_result, int p_consume = 1) :
			name(p_name), extensions(p_extensions), result(p_result), consume(p_consume) {}
};

// "declines" reads well into the file before it gives up.
FakeImageDecoder declines("declines", { "png" }, ERR_FILE_UNRECOGNIZED, 4);
FakeImageDecoder png_jpg("png_jpg", { "jpeg", "PNG", "jpg" }, OK);
FakeImageDecoder late_png("late_png", { "png" }, ERR_FILE_CORRUPT);
FakeImageDecoder tga("tga", { "tga" }, ERR_FILE_CORRUPT);
FakeImageDecoder gif_a("gif_a", { "gif" }, ERR_FILE_UNRECOGNIZED, 3);
FakeImageDecoder gif_b("gif_b", { "GIF" }, ERR_FILE_UNRECOGNIZED, 2);

// The registry is process-wide and has no removal: register once.
void register_decoders() {
	static bool done = false;
	if (done)
		return;
	done = true;
	ImageLoader::add_image_format_loader(&declines);
	ImageLoader::add_image_format_loader(&png_jpg);
	ImageLoader::add_image_format_loader(&late_png);
	ImageLoader::add_image_format_loader(&tga);
	ImageLoader::add_image_format_loader(&gif_a);
	ImageLoader::add_image_format_loader(&gif_b);
}

class ImageLoaderTest : public ::testing::Test {
protected:
	ScratchProject project;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_imgld", false));
		register_decoders();
		image_calls.clear();
		image_file_seen = nullptr;
		// Every byte tells where it lies.
		ScratchProject::write_file(project.root() + "/game/pic.bin", "ABCDEFGHIJ");
	}
	void TearDown() override { project.release(); }

	FileAccess *open_pic() {
		return FileAccess::open("res://pic.bin", FileAccess::READ);
	}
};

TEST(ImageFormatLoader, Recognize) {
	struct Row {
		const char *path;
		bool expected;
	};
	const Row rows[] = {
		{ "png", true }, // no dot: the whole text is the extension
		{ "a.png", true },
		{ "res://dir.v2/a.PnG", true },
		{ "a.jpeg", true },
		{ "a.png.bak", false },
		{ "a.", false },
		{ "apng", false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		EXPECT_EQ(png_jpg.recognize(row.path), row.expected);
	}
}

TEST_F(ImageLoaderTest, FirstAnswerOtherThanUnrecognizedWins) {
	struct Row {
		const char *path;
		Error result;
		std::vector<std::string> asked;
		bool filled;
	};
	const Row rows[] = {
		{ "res://icons/a.png", OK, { "declines", "png_jpg" }, true },
		{ "A.PNG", OK, { "declines", "png_jpg" }, true }, // case ignored
		{ "photo.jpg", OK, { "png_jpg" }, true },
		{ "png", OK, { "declines", "png_jpg" }, true }, // whole name as extension
		{ "shot.tga", ERR_FILE_CORRUPT, { "tga" }, false }, // a decoder's error passes through
		{ "anim.gif", ERR_FILE_UNRECOGNIZED, { "gif_a", "gif_b" }, false }, // all declined
		{ "a.bmp", ERR_FILE_UNRECOGNIZED, {}, false },
		{ "noextension", ERR_FILE_UNRECOGNIZED, {}, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		FileAccess *f = open_pic();
		ASSERT_NE(f, nullptr);
		image_calls.clear();
		image_file_seen = nullptr;
		Image img;
		OutputCapture cap;
		EXPECT_EQ(ImageLoader::load_image(row.path, &img, f), row.result);
		std::vector<std::string> asked;
		for (const ImageCall &c : image_calls)
			asked.push_back(c.name);
		EXPECT_EQ(asked, row.asked);
		if (!row.asked.empty()) {
			EXPECT_EQ(image_file_seen, f);
		}
		EXPECT_EQ(img.get_width(), row.filled ? 2 : 0);
		EXPECT_EQ(cap.text(), "");
		// The caller's file stays open, after success and failure alike.
		EXPECT_TRUE(f->is_open());
		memdelete(f);
	}
}

TEST_F(ImageLoaderTest, EveryDecoderStartsWhereTheFileStoodWhenHandedIn) {
	// A declining decoder reads on; the next one must still see the start.
	struct Row {
		const char *path;
		uint64_t start;
		std::vector<ImageCall> expected;
	};
	const Row rows[] = {
		{ "a.png", 0, { { "declines", 0, 'A' }, { "png_jpg", 0, 'A' } } },
		{ "b.gif", 0, { { "gif_a", 0, 'A' }, { "gif_b", 0, 'A' } } },
		// An image further inside the caller's file starts there.
		{ "c.png", 5, { { "declines", 5, 'F' }, { "png_jpg", 5, 'F' } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		FileAccess *f = open_pic();
		ASSERT_NE(f, nullptr);
		f->seek(row.start);
		image_calls.clear();
		Image img;
		ImageLoader::load_image(row.path, &img, f);
		EXPECT_EQ(image_calls, row.expected);
		memdelete(f);
	}
}

TEST_F(ImageLoaderTest, OpensThePathItselfAndClosesIt) {
	ScratchProject::write_file(project.root() + "/game/a.png", "PNGDATA");
	ScratchProject::write_file(project.root() + "/game/plain", "PNGDATA");
	struct Row {
		const char *path;
		Error result;
		std::vector<ImageCall> expected;
	};
	const Row rows[] = {
		{ "res://a.png", OK, { { "declines", 0, 'P' }, { "png_jpg", 0, 'P' } } },
		// No extension: opened, offered to nobody, closed again.
		{ "res://plain", ERR_FILE_UNRECOGNIZED, {} },
		{ "res://missing.png", ERR_FILE_CANT_OPEN, {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		image_calls.clear();
		Image img;
		OutputCapture cap;
		EXPECT_EQ(ImageLoader::load_image(row.path, &img), row.result);
		EXPECT_EQ(image_calls, row.expected);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{});
	}
	// Image::load goes through the registry too.
	Image img;
	EXPECT_EQ(img.load("res://a.png"), OK);
	EXPECT_EQ(img.get_width(), 2);
}

TEST_F(ImageLoaderTest, ListsAndRecognizesEveryDecodersExtensions) {
	List<String> extensions;
	ImageLoader::get_recognized_extensions(&extensions);
	std::vector<std::string> got;
	for (const List<String>::Element *e = extensions.front(); e; e = e->next())
		got.push_back(e->get().utf8().get_data());
	// Registration order, duplicates kept; a later test may add more.
	const std::vector<std::string> first = { "png", "jpeg", "PNG", "jpg", "png", "tga", "gif", "GIF" };
	ASSERT_GE(got.size(), first.size());
	EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + first.size()), first);

	EXPECT_TRUE(ImageLoader::recognize("x.TGA"));
	EXPECT_TRUE(ImageLoader::recognize("jpeg"));
	EXPECT_FALSE(ImageLoader::recognize("x.bmp"));
}

TEST_F(ImageLoaderTest, AtMostEightDecoders) {
	static FakeImageDecoder fillers[] = {
		{ "f1", { "zz1" }, OK },
		{ "f2", { "zz2" }, OK },
	};
	static FakeImageDecoder ninth("ninth", { "nine" }, OK);
	for (FakeImageDecoder &f : fillers)
		ImageLoader::add_image_format_loader(&f);
	{
		OutputCapture cap;
		ImageLoader::add_image_format_loader(&ninth);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' loader_count >=MAX_LOADERS ' is true." });
	}

	FileAccess *f = open_pic();
	ASSERT_NE(f, nullptr);
	Image img;
	EXPECT_EQ(ImageLoader::load_image("a.nine", &img, f), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(ImageLoader::load_image("a.zz2", &img, f), OK);
	EXPECT_EQ(image_calls, (std::vector<ImageCall>{ { "f2", 0, 'A' } }));
	EXPECT_FALSE(ImageLoader::recognize("a.nine"));
	memdelete(f);
}

} // namespace
