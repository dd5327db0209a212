/*************************************************************************/
/*  test_dir_access_unix.cpp                                             */
/*************************************************************************/
#include "core/globals.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// root/game is "res://"; root/game2 is its sibling, outside it.
class DirAccessUnixTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	std::string root;
	Globals *globals = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_dau", false));
		root = project.root();
		globals = project.globals();
		std::filesystem::create_directory(root + "/game2");
	}
	void TearDown() override {
		// A test takes away the tree's permissions; give them back so it can go.
		std::error_code ec;
		std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
		project.release();
	}
	static void write_file(const std::string &p_path, const std::string &p_bytes) { varlo_test::ScratchProject::write_file(p_path, p_bytes); }
	static std::string str(const String &p_s) { return p_s.utf8().get_data(); }
	String path(const std::string &p_rel) const { return String::utf8((root + "/" + p_rel).c_str()); }
};

TEST_F(DirAccessUnixTest, ResourceObjectStaysInsideItsRoot) {
	DirAccess *d = DirAccess::open("res://");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(str(d->get_current_dir()), "res://");
	struct Row {
		String dir;
		Error err;
	};
	const Row rows[] = {
		{ "..", ERR_INVALID_PARAMETER },
		{ "../game2", ERR_INVALID_PARAMETER },
		{ path("game2"), ERR_INVALID_PARAMETER },
		{ path("game/../game2"), ERR_INVALID_PARAMETER },
		{ "/", ERR_INVALID_PARAMETER },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(str(row.dir));
		EXPECT_EQ(d->change_dir(row.dir), row.err);
		EXPECT_EQ(str(d->get_current_dir()), "res://");
	}
	std::filesystem::create_directory(root + "/game/levels");
	EXPECT_EQ(d->change_dir("levels"), OK);
	EXPECT_EQ(str(d->get_current_dir()), "res://levels");
	EXPECT_EQ(d->change_dir(".."), OK);
	EXPECT_EQ(str(d->get_current_dir()), "res://");
	EXPECT_EQ(d->change_dir("res://levels"), OK);
	EXPECT_EQ(str(d->get_current_dir()), "res://levels");
	memdelete(d);
}

TEST_F(DirAccessUnixTest, RelativeNamesResolveAgainstTheCurrentDirectory) {
	std::filesystem::create_directories(root + "/game/sub/inner");
	write_file(root + "/game/sub/f.txt", "f");
	write_file(root + "/game/sub/g.txt", "g");
	DirAccess *d = DirAccess::open("res://sub");
	ASSERT_NE(d, nullptr);
	EXPECT_TRUE(d->file_exists("f.txt"));
	EXPECT_FALSE(d->file_exists("inner"));
	EXPECT_TRUE(d->dir_exists("inner"));
	EXPECT_FALSE(d->dir_exists("f.txt"));
	EXPECT_EQ(d->rename("g.txt", "h.txt"), OK);
	EXPECT_TRUE(std::filesystem::exists(root + "/game/sub/h.txt"));
	// remove takes relative names below the current directory too.
	EXPECT_EQ(d->remove("f.txt"), OK);
	EXPECT_FALSE(std::filesystem::exists(root + "/game/sub/f.txt"));
	EXPECT_EQ(d->remove("inner"), OK);
	EXPECT_FALSE(std::filesystem::exists(root + "/game/sub/inner"));
	EXPECT_EQ(d->remove("nothing"), FAILED);
	// A name that climbs out of the root names nothing.
	write_file(root + "/game2/x.txt", "x");
	EXPECT_EQ(d->remove("../../game2/x.txt"), FAILED);
	EXPECT_EQ(d->rename("h.txt", "../../game2/h.txt"), FAILED);
	EXPECT_TRUE(std::filesystem::exists(root + "/game2/x.txt"));
	memdelete(d);
}

TEST_F(DirAccessUnixTest, ListingShowsDotEntriesAndHiddenNames) {
	std::filesystem::create_directory(root + "/game/.git");
	std::filesystem::create_directory(root + "/game/lvl");
	write_file(root + "/game/a.txt", "a");
	DirAccess *d = DirAccess::open("res://");
	ASSERT_NE(d, nullptr);
	ASSERT_EQ(d->list_dir_begin(), OK);
	std::set<std::string> dirs, files, hidden;
	for (String n = d->get_next(); n != String(); n = d->get_next()) {
		(d->current_is_dir() ? dirs : files).insert(str(n));
		if (d->current_is_hidden())
			hidden.insert(str(n));
	}
	EXPECT_EQ(dirs, (std::set<std::string>{ ".", "..", ".git", "lvl" }));
	EXPECT_EQ(files, (std::set<std::string>{ "a.txt" }));
	EXPECT_EQ(hidden, (std::set<std::string>{ ".git" }));
	EXPECT_EQ(d->get_next(), String());
	EXPECT_FALSE(d->current_is_dir());
	memdelete(d);
}

TEST_F(DirAccessUnixTest, MakeDirAndRemoveResults) {
	DirAccess *d = DirAccess::open("res://");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->make_dir("new"), OK);
	EXPECT_TRUE(std::filesystem::is_directory(root + "/game/new"));
	EXPECT_EQ(d->make_dir("new"), ERR_ALREADY_EXISTS);
	EXPECT_EQ(d->make_dir("missing/child"), ERR_CANT_CREATE);
	write_file(root + "/game/new/f", "f");
	EXPECT_EQ(d->remove("new"), FAILED);
	EXPECT_EQ(d->remove("res://new/f"), OK);
	EXPECT_EQ(d->remove("res://new"), OK);
	EXPECT_EQ(d->get_drive_count(), 0);
	EXPECT_EQ(d->get_drive(0), String());
	memdelete(d);
}

TEST_F(DirAccessUnixTest, SpaceLeftOfAVanishedDirectoryIsAllOnes) {
	std::filesystem::create_directory(root + "/game/gone");
	DirAccess *d = DirAccess::open("res://gone");
	ASSERT_NE(d, nullptr);
	EXPECT_NE(d->get_space_left(), ~(uint64_t)0);
	std::filesystem::remove(root + "/game/gone");
	EXPECT_EQ(d->get_space_left(), ~(uint64_t)0);
	memdelete(d);
}

TEST_F(DirAccessUnixTest, StartsInTheWorkingDirectoryAndNeverChangesIt) {
	char before[4096];
	ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
	DirAccess *d = DirAccessUnix::create_fs();
	EXPECT_EQ(str(d->get_current_dir()), before);
	EXPECT_EQ(d->change_dir(path("game")), OK);
	EXPECT_EQ(d->make_dir("made"), OK);
	EXPECT_TRUE(std::filesystem::is_directory(root + "/game/made"));
	EXPECT_EQ(str(d->get_current_dir()), root + "/game");
	char after[4096];
	ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
	EXPECT_STREQ(after, before);
	EXPECT_EQ(d->change_dir("nothing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(str(d->get_current_dir()), root + "/game");
	memdelete(d);
}

TEST_F(DirAccessUnixTest, ModifiedTime) {
	write_file(root + "/game/t", "t");
	DirAccessUnix *d = static_cast<DirAccessUnix *>(DirAccess::open("res://"));
	ASSERT_NE(d, nullptr);
	struct stat st;
	ASSERT_EQ(stat((root + "/game/t").c_str(), &st), 0);
	EXPECT_EQ(d->get_modified_time("t"), (uint64_t)st.st_mtime);
	varlo_test::OutputCapture cap;
	EXPECT_EQ(d->get_modified_time("missing"), 0u);
	EXPECT_EQ(cap.errors().size(), 1u);
	memdelete(d);
}

} // namespace
