/*************************************************************************/
/*  test_dir_access.cpp                                                  */
/*************************************************************************/
#include "core/globals.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// A temporary tree with "res://" at root/game and "user://" at
// root/.Demo (HOME pointed at root), the POSIX classes registered.
class DirAccessTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	std::string root;
	// Borrowed from project, so the fixture does not delete it.
	Globals *globals = nullptr;

	void SetUp() override {
		// The root and the settings exist once make has succeeded, so both are fetched after it. A
		// fatal failure here makes gtest skip the test body but still call TearDown, so release
		// also runs after a failed make.
		ASSERT_TRUE(project.make("varlo_da", true));
		root = project.root();
		globals = project.globals();
	}
	void TearDown() override { project.release(); }
	static void write_file(const std::string &p_path, const std::string &p_bytes) { varlo_test::ScratchProject::write_file(p_path, p_bytes); }
	// utf8() returns a temporary that owns the bytes; the std::string copies them before it goes
	// away.
	static std::string str(const String &p_s) { return p_s.utf8().get_data(); }
	// Gives false for a missing path as well as for a plain file.
	static bool is_dir(const std::string &p) { return std::filesystem::is_directory(p); }
};

TEST(DirAccessNormalize, ResolvesDotsAndEmptyPieces) {
	struct Row {
		const char *in;
		const char *out;
	};
	// A ".." removes the piece before it, and one with nothing left to remove is dropped, so
	// "../../a" becomes "a". In "/a/./b//c/../d" the dot and the empty piece vanish and ".."
	// cancels c, leaving "/a/b/d". A leading or trailing slash is kept.
	const Row rows[] = {
		{ "/", "/" },
		{ "/a/b/../c", "/a/c" },
		{ "a/./b", "a/b" },
		{ "/a/./b//c/../d", "/a/b/d" },
		{ "a/b/", "a/b/" },
		{ "../../a", "a" },
		{ "", "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.in);
		EXPECT_EQ(std::string(DirAccess::normalize_path(row.in).utf8().get_data()), row.out);
	}
}

TEST(DirAccessNormalize, StopsBeyondThirtyTwoPieces) {
	// p32 holds exactly 32 pieces, d0 to d31, and must come back unchanged; p33 has one more and
	// gives an empty string, not a shortened path.
	std::string p32, p33;
	for (int i = 0; i < 32; i++)
		p32 += "/d" + std::to_string(i);
	p33 = p32 + "/x";
	varlo_test::OutputCapture cap;
	EXPECT_EQ(std::string(DirAccess::normalize_path(p32.c_str()).utf8().get_data()), p32);
	// Checked before the longer path runs, because the capture keeps collecting.
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_EQ(DirAccess::normalize_path(p33.c_str()), String());
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Directory depth too deep." });
}

TEST_F(DirAccessTest, MakeDirRecursiveKeepsTheUserScheme) {
	DirAccess *d = DirAccess::open("user://");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->make_dir_recursive("user://saves/first"), OK);
	EXPECT_TRUE(is_dir(root + "/.Demo/saves/first"));
	// The scheme has to come off before the path is split into directories; otherwise "user:"
	// would itself be created as a directory.
	EXPECT_FALSE(std::filesystem::exists(root + "/.Demo/user:"));
	// Directories that already exist count as success, so the call can be repeated.
	EXPECT_EQ(d->make_dir_recursive("user://saves/first"), OK);
	// Relative to a "user://" current directory.
	ASSERT_EQ(d->change_dir("saves"), OK);
	EXPECT_EQ(str(d->get_current_dir()), "user://saves");
	EXPECT_EQ(d->make_dir_recursive("second/third"), OK);
	EXPECT_TRUE(is_dir(root + "/.Demo/saves/second/third"));
	EXPECT_FALSE(std::filesystem::exists(root + "/.Demo/saves/user:"));
	// The caller owns what open and create return and has to free it.
	memdelete(d);
}

TEST_F(DirAccessTest, MakeDirRecursiveOnResourceAndPlainPaths) {
	DirAccess *d = DirAccess::open("res://");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->make_dir_recursive(""), OK);
	EXPECT_EQ(d->make_dir_recursive("res://a/b"), OK);
	EXPECT_TRUE(is_dir(root + "/game/a/b"));
	EXPECT_EQ(d->make_dir_recursive("c/d"), OK);
	EXPECT_TRUE(is_dir(root + "/game/c/d"));
	memdelete(d);

	// Filesystem access takes operating system paths as they are, without a virtual root.
	DirAccess *fs = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ASSERT_NE(fs, nullptr);
	EXPECT_EQ(fs->make_dir_recursive(String::utf8((root + "/plain/x/").c_str())), OK);
	EXPECT_TRUE(is_dir(root + "/plain/x"));
	// A file in the way stops the walk with the creation error.
	write_file(root + "/file", "f");
	// Started after the calls that succeed, so the count below covers the failing one alone.
	varlo_test::OutputCapture cap;
	EXPECT_EQ(fs->make_dir_recursive(String::utf8((root + "/file/sub").c_str())), ERR_CANT_CREATE);
	EXPECT_EQ(cap.errors().size(), 1u);
	memdelete(fs);
}

// ".." pieces that climb above a root make nothing beside it, whether the
// path is virtual or relative to a current directory below the root.
TEST_F(DirAccessTest, MakeDirRecursiveStaysInsideTheRoot) {
	struct Row {
		const char *start;
		const char *dir;
	};
	// In "a/../../made" the first ".." cancels a and the second climbs above the root, so the
	// balance of the whole path counts, not just how it starts.
	const Row rows[] = {
		{ "res://", "res://../made" },
		{ "res://", "res://a/../../made" },
		{ "res://", "../made" },
		{ "res://", "a/../../made" },
		{ "user://", "user://../made" },
		{ "user://", "../made" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.start) + " " + row.dir);
		DirAccess *d = DirAccess::open(row.start);
		ASSERT_NE(d, nullptr);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(d->make_dir_recursive(row.dir), ERR_INVALID_PARAMETER);
		EXPECT_EQ(cap.errors().size(), 1u);
		memdelete(d);
		// "made" could turn up beside the project if the climb were followed, or inside either
		// root if the ".." were dropped, as normalize_path does with "../../a". Refusal has to
		// leave all three places empty.
		EXPECT_FALSE(std::filesystem::exists(root + "/made"));
		EXPECT_FALSE(std::filesystem::exists(root + "/game/made"));
		EXPECT_FALSE(std::filesystem::exists(root + "/.Demo/made"));
	}
}

TEST_F(DirAccessTest, EraseContentsRecursiveKeepsTheDirectory) {
	std::filesystem::create_directories(root + "/game/t/x");
	write_file(root + "/game/t/x/y.txt", "y");
	write_file(root + "/game/t/z.txt", "z");
	DirAccess *d = DirAccess::open("res://t");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->erase_contents_recursive(), OK);
	EXPECT_TRUE(is_dir(root + "/game/t"));
	EXPECT_TRUE(std::filesystem::is_empty(root + "/game/t"));
	// Emptying x means going down into it, so the object must be back in its starting directory
	// afterwards.
	EXPECT_EQ(str(d->get_current_dir()), "res://t");
	memdelete(d);
}

TEST_F(DirAccessTest, CopyFiles) {
	write_file(root + "/game/empty", "");
	// The bytes run through all 256 values, zeros included, and repeat every 256 bytes, so text
	// handling or a shift by a few bytes would show.
	std::string payload(200000, '\0');
	for (size_t i = 0; i < payload.size(); i++)
		payload[i] = (char)(i * 7);
	write_file(root + "/game/data", payload);
	DirAccess *d = DirAccess::open("res://");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->copy("res://empty", "res://empty2"), OK);
	EXPECT_TRUE(std::filesystem::exists(root + "/game/empty2"));
	EXPECT_EQ(std::filesystem::file_size(root + "/game/empty2"), 0u);
	EXPECT_EQ(d->copy("res://data", "user://data"), OK);
	Vector<uint8_t> got = FileAccess::get_file_as_array("user://data");
	// Must be fatal: memcmp below reads payload.size() bytes and would run past a shorter array.
	ASSERT_EQ(got.size(), (int)payload.size());
	EXPECT_EQ(memcmp(got.ptr(), payload.data(), payload.size()), 0);

	varlo_test::OutputCapture cap;
	// The source is opened before anything is created, so a missing one leaves no empty target
	// behind.
	EXPECT_EQ(d->copy("res://missing", "res://out"), ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(std::filesystem::exists(root + "/game/out"));
	EXPECT_EQ(d->copy("res://data", "res://no/such/dir/out"), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(cap.errors().size(), 2u);
	memdelete(d);
}

TEST_F(DirAccessTest, ExistsAndFullPath) {
	std::filesystem::create_directory(root + "/game/levels");
	varlo_test::OutputCapture cap;
	EXPECT_TRUE(DirAccess::exists("res://levels"));
	EXPECT_FALSE(DirAccess::exists("res://nothing"));
	// The parent directory does exist on disk; the answer is false because the path leaves the
	// project.
	EXPECT_FALSE(DirAccess::exists("res://.."));
	EXPECT_EQ(str(DirAccess::get_full_path("res://levels", DirAccess::ACCESS_RESOURCES)), "res://levels");

	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	// A directory that can't be entered leaves the object where it started, so the result is the
	// working directory of the process.
	EXPECT_EQ(str(DirAccess::get_full_path("/no/such/dir", DirAccess::ACCESS_FILESYSTEM)), cwd);

	Error err = OK;
	EXPECT_EQ(DirAccess::open("res://nothing", &err), nullptr);
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	// Only the climb above the root reports; a plain missing path does not.
	EXPECT_EQ(cap.errors().size(), 1u);
}

TEST_F(DirAccessTest, GetNextTellsDirectories) {
	std::filesystem::create_directory(root + "/game/sub");
	DirAccess *d = DirAccess::open("res://");
	ASSERT_NE(d, nullptr);
	ASSERT_EQ(d->list_dir_begin(), OK);
	bool saw_sub = false;
	bool is_dir = false;
	// An empty name ends the listing. is_dir describes the entry just returned, so it has to be
	// read before the next call overwrites it.
	for (String n = d->get_next(&is_dir); n != String(); n = d->get_next(&is_dir)) {
		if (n == "sub") {
			saw_sub = true;
			EXPECT_TRUE(is_dir);
		}
	}
	// Without this the test would pass even if the listing were empty.
	EXPECT_TRUE(saw_sub);
	memdelete(d);
}

} // namespace
