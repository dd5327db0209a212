/*************************************************************************/
/*  test_image_loader.cpp                                                */
/*************************************************************************/
#include "core/image.h"
#include "core/io/image_loader.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

std::vector<std::string> calls; // names of the decoders asked, in order
FileAccess *file_seen = nullptr;

// A decoder that claims fixed extensions and answers with a fixed result;
// OK fills the image with a 2x1 RGBA picture.
class FakeLoader : public ImageFormatLoader {
	std::string name;
	std::vector<const char *> extensions;
	Error result;

public:
	Error load_image(Image *p_image, FileAccess *p_fileaccess) override {
		calls.push_back(name);
		file_seen = p_fileaccess;
		if (result == OK)
			p_image->create(2, 1, false, Image::FORMAT_RGBA);
		return result;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const char *e : extensions)
			p_extensions->push_back(e);
	}
	FakeLoader(const char *p_name, std::vector<const char *> p_extensions, Error p_result) :
			name(p_name), extensions(p_extensions), result(p_result) {}
};

FakeLoader declines("declines", { "png" }, ERR_FILE_UNRECOGNIZED);
FakeLoader png_jpg("png_jpg", { "jpeg", "PNG", "jpg" }, OK);
FakeLoader late_png("late_png", { "png" }, ERR_FILE_CORRUPT);
FakeLoader tga("tga", { "tga" }, ERR_FILE_CORRUPT);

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
}

// Stands for an open file; the registry only hands the pointer on.
FileAccess *fake_file() {
	static int storage;
	return reinterpret_cast<FileAccess *>(&storage);
}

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

TEST(ImageLoader, FirstAnswerOtherThanUnrecognizedWins) {
	register_decoders();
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
		{ "a.bmp", ERR_FILE_UNRECOGNIZED, {}, false },
		{ "noextension", ERR_FILE_UNRECOGNIZED, {}, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		calls.clear();
		file_seen = nullptr;
		Image img;
		OutputCapture cap;
		EXPECT_EQ(ImageLoader::load_image(row.path, &img, fake_file()), row.result);
		EXPECT_EQ(calls, row.asked);
		if (!row.asked.empty()) {
			EXPECT_EQ(file_seen, fake_file());
		}
		EXPECT_EQ(img.get_width(), row.filled ? 2 : 0);
		EXPECT_EQ(cap.text(), "");
	}
}

TEST(ImageLoader, OpeningByPathWaitsForTheFileSystem) {
	register_decoders();
	calls.clear();
	Image img;
	OutputCapture cap;
	EXPECT_EQ(ImageLoader::load_image("res://a.png", &img), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(img.load("res://a.png"), ERR_FILE_CANT_OPEN);
	EXPECT_TRUE(calls.empty());
	EXPECT_TRUE(img.empty());
	EXPECT_EQ(cap.text(), "");
}

TEST(ImageLoader, AtMostEightDecoders) {
	register_decoders();
	static FakeLoader fillers[] = {
		{ "f1", { "zz1" }, OK },
		{ "f2", { "zz2" }, OK },
		{ "f3", { "zz3" }, OK },
		{ "f4", { "zz4" }, OK },
	};
	static FakeLoader ninth("ninth", { "nine" }, OK);
	for (FakeLoader &f : fillers)
		ImageLoader::add_image_format_loader(&f);
	{
		OutputCapture cap;
		ImageLoader::add_image_format_loader(&ninth);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' loader_count >=MAX_LOADERS ' is true." });
	}

	Image img;
	calls.clear();
	EXPECT_EQ(ImageLoader::load_image("a.nine", &img, fake_file()), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(ImageLoader::load_image("a.zz4", &img, fake_file()), OK);
	EXPECT_EQ(calls, std::vector<std::string>{ "f4" });
}

} // namespace
