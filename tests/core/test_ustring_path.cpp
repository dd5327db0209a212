/*************************************************************************/
/*  test_ustring_path.cpp                                                */
/*************************************************************************/
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using varlo_test::str;

} // namespace

// The scheme, root slash or drive is kept, and the rest is judged piece by piece. An empty piece
// or "." vanishes, ".." takes away the piece before it, and a ".." with nothing left to take away
// is dropped. So "/a/b/../../.." loses b, then a, and stays at "/", while "a/../.." ends as the
// empty text.
TEST(StringPath, SimplifyPath) {
	const std::pair<const char *, std::string> rows[] = {
		{ "res://a/../b", "res://b" },
		{ "res://../a", "res://a" },
		{ "a/./b//c/", "a/b/c" },
		{ "user://x/./y", "user://x/y" },
		{ "local://a/b/..", "local://a" },
		{ "/", "/" },
		{ "/a/b/../../..", "/" },
		{ "C:/a/../b", "C:/b" },
		{ "C:\\a\\..\\b/c", "C:\\b/c" }, // ":\" before the first '/': a drive
		{ "x/C:\\a", "x/C:/a" }, // after it: an ordinary piece
		{ "C:\\a\\b", "C:/a/b" }, // no '/' at all: "C:" is an ordinary piece
		{ "\\a\\b", "\\a/b" }, // a leading '\' stays as it is
		{ "a/../..", "" },
		{ "a/b/../c/./d", "a/c/d" },
		{ "", "" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.first);
		EXPECT_EQ(str(String(r.first).simplify_path()), r.second);
	}
}

TEST(StringPath, BaseDirAndFile) {
	struct Row {
		const char *path;
		std::string base_dir, file;
	};
	const Row rows[] = {
		{ "res://a/b.png", "res://a", "b.png" },
		{ "res://b.png", "res://", "b.png" },
		{ "/a/b", "/a", "b" },
		{ "/a", "/", "a" },
		{ "a\\b\\c", "a\\b", "c" },
		{ "a/b\\c", "a/b", "c" }, // the later of '/' and '\' separates
		{ "file", "", "file" },
		{ "a/", "a", "" },
		{ "", "", "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.path);
		EXPECT_EQ(str(String(r.path).get_base_dir()), r.base_dir);
		EXPECT_EQ(str(String(r.path).get_file()), r.file);
	}
}

TEST(StringPath, ExtensionAndBasename) {
	struct Row {
		const char *path;
		std::string extension, basename;
	};
	const Row rows[] = {
		{ "a.tar.gz", "gz", "a.tar" },
		{ "README", "README", "README" }, // no '.': the whole text both ways
		{ "file.", "", "file" },
		{ ".hidden", "hidden", "" },
		{ "res://x/y.png", "png", "res://x/y" },
		{ "", "", "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.path);
		EXPECT_EQ(str(String(r.path).extension()), r.extension);
		EXPECT_EQ(str(String(r.path).basename()), r.basename);
	}
}

// A '/' goes in between unless the path already ends with one. An empty path does not, so it
// becomes the rooted "/b", and a trailing '\' does not count as one.
TEST(StringPath, PlusFile) {
	struct Row {
		const char *path, *file;
		std::string expected;
	};
	const Row rows[] = {
		{ "res://a", "b", "res://a/b" },
		{ "res://", "b", "res://b" },
		{ "", "b", "/b" },
		{ "a\\", "b", "a\\/b" },
		{ "a", "", "a/" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.path);
		EXPECT_EQ(str(String(r.path).plus_file(r.file)), r.expected);
	}
}

TEST(StringPath, RelativePaths) {
	struct Row {
		const char *from, *to;
		std::string expected;
	};
	const Row dirs[] = {
		{ "res://a/b", "res://a/c", "../c/" },
		{ "res://a", "res://a", "./" },
		{ "res://a/b/c", "res://a", "../../" },
		{ "res://a", "res://a/b/c", "b/c/" },
		{ "user://x/", "user://y", "../y/" },
		{ "/usr/lib", "/usr/share/doc", "../share/doc/" },
		{ "C:/a", "D:/b", "D:/b" }, // different drives: unchanged
		{ "C:\\a\\b", "C:/a/c", "../c/" },
		{ "res://a", "user://a", "user://a" },
	};
	for (const Row &r : dirs) {
		SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
		EXPECT_EQ(str(String(r.from).path_to(r.to)), r.expected);
	}

	// path_to_file() measures from the directory of the first file, so the name x.png costs no
	// "../".
	const Row files[] = {
		{ "res://a/x.png", "res://a/c/y.png", "c/y.png" },
		{ "res://a/x.png", "res://a/y.png", "./y.png" },
		{ "res://a/b/x.png", "res://a/c/y.png", "../c/y.png" },
		{ "C:/a/x", "D:/b/y", "D:/b/y" },
		{ "C:\\a\\x", "C:\\b\\y", "../b/y" },
	};
	for (const Row &r : files) {
		SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
		EXPECT_EQ(str(String(r.from).path_to_file(r.to)), r.expected);
	}
}

TEST(StringPath, AbsoluteAndResourcePaths) {
	struct Row {
		const char *path;
		bool abs, resource_file;
	};
	const Row rows[] = {
		{ "/", true, false },
		{ "\\", true, false },
		{ "res://a", true, true },
		{ "C:\\x", true, false },
		{ "\\a", true, false },
		{ "a/b", false, false },
		{ "", false, false },
		{ "a", false, false },
		{ "res://a.scn::1", true, false },
		{ "user://a", true, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.path);
		EXPECT_EQ(String(r.path).is_abs_path(), r.abs);
		EXPECT_EQ(String(r.path).is_rel_path(), !r.abs);
		EXPECT_EQ(String(r.path).is_resource_file(), r.resource_file);
	}
}
