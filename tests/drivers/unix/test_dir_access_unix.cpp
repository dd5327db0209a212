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
#include <functional>
#include <set>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// root/game is "res://"; root/game2 is its sibling, outside it.
class DirAccessUnixTest : public ::testing::Test {
protected:
	// Owns the scratch tree and the Globals; root and globals are taken from it in SetUp and are
	// good until release().
	varlo_test::ScratchProject project;
	std::string root;
	Globals *globals = nullptr;

	void SetUp() override {
		// A fatal failure here makes gtest skip the test body but still run TearDown.
		ASSERT_TRUE(project.make("varlo_dau", false));
		root = project.root();
		globals = project.globals();
		std::filesystem::create_directory(root + "/game2");
	}
	void TearDown() override {
		// A test takes away the tree's permissions; give them back so it can go.
		std::error_code ec;
		// The error_code overload doesn't throw on a filesystem error, so release() below is still
		// reached.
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
	// Both root/game2 and root/game/../game2 begin with the text of root/game, so comparing
	// prefixes alone would let them through: the path has to be resolved and matched at a folder
	// boundary.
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
		// A refused change leaves the object where it was, so every row starts from the root.
		EXPECT_EQ(str(d->get_current_dir()), "res://");
	}
	std::filesystem::create_directory(root + "/game/levels");
	EXPECT_EQ(d->change_dir("levels"), OK);
	EXPECT_EQ(str(d->get_current_dir()), "res://levels");
	// Going up is fine as long as the result is still inside: from levels it leads to the root,
	// where the same ".." was refused above.
	EXPECT_EQ(d->change_dir(".."), OK);
	EXPECT_EQ(str(d->get_current_dir()), "res://");
	EXPECT_EQ(d->change_dir("res://levels"), OK);
	EXPECT_EQ(str(d->get_current_dir()), "res://levels");
	// The caller owns what open() returns and frees it with memdelete, the engine's counterpart to
	// its own allocation.
	memdelete(d);
}

TEST_F(DirAccessUnixTest, RelativeNamesResolveAgainstTheCurrentDirectory) {
	std::filesystem::create_directories(root + "/game/sub/inner");
	write_file(root + "/game/sub/f.txt", "f");
	write_file(root + "/game/sub/g.txt", "g");
	DirAccess *d = DirAccess::open("res://sub");
	ASSERT_NE(d, nullptr);
	// Each query answers only for its own kind: a folder is not a file, nor a file a folder.
	EXPECT_TRUE(d->file_exists("f.txt"));
	EXPECT_FALSE(d->file_exists("inner"));
	EXPECT_TRUE(d->dir_exists("inner"));
	EXPECT_FALSE(d->dir_exists("f.txt"));
	EXPECT_EQ(d->rename("g.txt", "h.txt"), OK);
	EXPECT_TRUE(std::filesystem::exists(root + "/game/sub/h.txt"));
	// remove takes relative names below the current directory too.
	EXPECT_EQ(d->remove("f.txt"), OK);
	EXPECT_FALSE(std::filesystem::exists(root + "/game/sub/f.txt"));
	// An empty folder is removed by the same call as a file.
	EXPECT_EQ(d->remove("inner"), OK);
	EXPECT_FALSE(std::filesystem::exists(root + "/game/sub/inner"));
	EXPECT_EQ(d->remove("nothing"), FAILED);
	// A name that climbs out of the root names nothing.
	write_file(root + "/game2/x.txt", "x");
	// From root/game/sub this climbs to root/game2/x.txt, which does exist, so the failure comes
	// from the refusal and not from a missing file.
	EXPECT_EQ(d->remove("../../game2/x.txt"), FAILED);
	// The source h.txt exists since the rename above, which leaves the target as the reason to
	// fail.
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
	// Sets, because the system gives directory entries in no fixed order.
	std::set<std::string> dirs, files, hidden;
	// An empty name ends the listing. current_is_dir() and current_is_hidden() describe the entry
	// just returned, so they have to be asked before the next get_next().
	for (String n = d->get_next(); n != String(); n = d->get_next()) {
		(d->current_is_dir() ? dirs : files).insert(str(n));
		if (d->current_is_hidden())
			hidden.insert(str(n));
	}
	EXPECT_EQ(dirs, (std::set<std::string>{ ".", "..", ".git", "lvl" }));
	EXPECT_EQ(files, (std::set<std::string>{ "a.txt" }));
	// The "." and ".." entries start with a dot but don't count as hidden.
	EXPECT_EQ(hidden, (std::set<std::string>{ ".git" }));
	// Past the end, get_next() keeps returning the empty name and no entry is current.
	EXPECT_EQ(d->get_next(), String());
	EXPECT_FALSE(d->current_is_dir());
	memdelete(d);
}

// A rooted object starts in the process's working directory, outside its
// root here: it lists nothing there until it changes into the root.
TEST_F(DirAccessUnixTest, RootedObjectListsNothingOutsideItsRoot) {
	// Unlike open(), create() is given no path to change into.
	DirAccess *d = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_NE(d, nullptr);
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(d->list_dir_begin(), FAILED);
		EXPECT_EQ(d->get_next(), String());
		// The failed begin and the get_next() after it make one report between them.
		EXPECT_EQ(cap.errors().size(), 1u);
	}
	write_file(root + "/game/a.txt", "a");
	ASSERT_EQ(d->change_dir("res://"), OK);
	ASSERT_EQ(d->list_dir_begin(), OK);
	std::set<std::string> names;
	for (String n = d->get_next(); n != String(); n = d->get_next())
		names.insert(str(n));
	EXPECT_EQ(names, (std::set<std::string>{ ".", "..", "a.txt" }));
	memdelete(d);
}

TEST_F(DirAccessUnixTest, MakeDirAndRemoveResults) {
	DirAccess *d = DirAccess::open("res://");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->make_dir("new"), OK);
	EXPECT_TRUE(std::filesystem::is_directory(root + "/game/new"));
	// An existing folder has its own error, so callers can tell it from a real failure.
	EXPECT_EQ(d->make_dir("new"), ERR_ALREADY_EXISTS);
	// make_dir() makes one level only; the parent has to exist.
	EXPECT_EQ(d->make_dir("missing/child"), ERR_CANT_CREATE);
	write_file(root + "/game/new/f", "f");
	EXPECT_EQ(d->remove("new"), FAILED);
	EXPECT_EQ(d->remove("res://new/f"), OK);
	EXPECT_EQ(d->remove("res://new"), OK);
	// There are no drive letters on Unix, so the list is empty and index 0 gives an empty name.
	EXPECT_EQ(d->get_drive_count(), 0);
	EXPECT_EQ(d->get_drive(0), String());
	memdelete(d);
}

TEST_F(DirAccessUnixTest, SpaceLeftOfAVanishedDirectoryIsAllOnes) {
	std::filesystem::create_directory(root + "/game/gone");
	DirAccess *d = DirAccess::open("res://gone");
	ASSERT_NE(d, nullptr);
	// Shows that all ones isn't the normal answer, which gives the check after the removal its
	// meaning.
	EXPECT_NE(d->get_space_left(), ~(uint64_t)0);
	// Deleted behind the object's back: its current directory now names nothing, so the query
	// fails.
	std::filesystem::remove(root + "/game/gone");
	EXPECT_EQ(d->get_space_left(), ~(uint64_t)0);
	memdelete(d);
}

TEST_F(DirAccessUnixTest, StartsInTheWorkingDirectoryAndNeverChangesIt) {
	char before[4096];
	ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
	// An object with no root, which therefore takes absolute paths such as the one below.
	DirAccess *d = DirAccessUnix::create_fs();
	EXPECT_EQ(str(d->get_current_dir()), before);
	EXPECT_EQ(d->change_dir(path("game")), OK);
	EXPECT_EQ(d->make_dir("made"), OK);
	// The relative name followed the object's own directory, not the process's.
	EXPECT_TRUE(std::filesystem::is_directory(root + "/game/made"));
	EXPECT_EQ(str(d->get_current_dir()), root + "/game");
	char after[4096];
	ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
	// The current directory is state of the object; moving the process would affect every other
	// relative path in the program.
	EXPECT_STREQ(after, before);
	EXPECT_EQ(d->change_dir("nothing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(str(d->get_current_dir()), root + "/game");
	memdelete(d);
}

TEST_F(DirAccessUnixTest, ModifiedTime) {
	write_file(root + "/game/t", "t");
	// Cast to the Unix class to call get_modified_time() on it.
	DirAccessUnix *d = static_cast<DirAccessUnix *>(DirAccess::open("res://"));
	ASSERT_NE(d, nullptr);
	struct stat st;
	ASSERT_EQ(stat((root + "/game/t").c_str(), &st), 0);
	// Compared with what stat() reports, in whole seconds.
	EXPECT_EQ(d->get_modified_time("t"), (uint64_t)st.st_mtime);
	varlo_test::OutputCapture cap;
	// A missing file gives 0 together with one report.
	EXPECT_EQ(d->get_modified_time("missing"), 0u);
	EXPECT_EQ(cap.errors().size(), 1u);
	memdelete(d);
}

} // namespace

namespace {

// Both roots of a project with a user folder hold the same links: two that
// stay inside, four that lead out to root/game2 (one to a file not yet made).
// Every operation through an outside link is refused with one report, and
// nothing outside is read, made or changed.
class RootLinkTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	std::string root;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_link", true));
		root = project.root();
		std::filesystem::create_directory(root + "/game2");
		write_file(root + "/game2/secret.txt", "secret");
		for (const char *dir : { "/game", "/.Demo" }) {
			const std::string r = root + dir;
			std::filesystem::create_directory(r + "/sub");
			write_file(r + "/sub/a.txt", "a");
			// A relative target is resolved from the folder holding the link, so this one leads to
			// the sub beside it.
			std::filesystem::create_directory_symlink("sub", r + "/in_dir");
			std::filesystem::create_symlink("sub/a.txt", r + "/in_file");
			std::filesystem::create_directory_symlink(root + "/game2", r + "/out_dir");
			std::filesystem::create_symlink(root + "/game2/secret.txt", r + "/out_file");
			// Its target doesn't exist. Opening the link for writing would create made_by_link.txt
			// in game2, where outside() would show it.
			std::filesystem::create_symlink(root + "/game2/made_by_link.txt", r + "/dangling");
			// Leads to root itself, so up/game2/secret.txt would reach the outside file through a
			// link that doesn't name game2.
			std::filesystem::create_directory_symlink("..", r + "/up");
		}
	}
	void TearDown() override { project.release(); }

	static void write_file(const std::string &p_path, const std::string &p_bytes) { varlo_test::ScratchProject::write_file(p_path, p_bytes); }
	static std::string str(const String &p_s) { return p_s.utf8().get_data(); }
	static std::string read(const String &p_path) {
		FileAccessRef f(FileAccess::open(p_path, FileAccess::READ));
		// The marker sets a failed open apart from a file whose first line is empty.
		return f ? std::string(f->get_line().utf8().get_data()) : std::string("<none>");
	}
	// What game2 holds: nothing may appear there or leave it.
	std::set<std::string> outside() const {
		std::set<std::string> names;
		for (const auto &e : std::filesystem::directory_iterator(root + "/game2"))
			names.insert(e.path().filename().string());
		return names;
	}
};

TEST_F(RootLinkTest, LinksLeadingOutsideAreRefusedWithAReport) {
	for (const std::string scheme : { "res://", "user://" }) {
		const String S = String::utf8(scheme.c_str());
		DirAccess *d = DirAccess::open(S);
		ASSERT_NE(d, nullptr) << scheme;
		struct Row {
			const char *name;
			// The lambdas hold S and d by reference, so they must run before d is deleted at the
			// end of the pass.
			std::function<bool()> done; // true when the operation went through
		};
		const Row rows[] = {
			{ "read a linked file", [&] { return read(S + "out_file") != "<none>"; } },
			{ "read through a linked folder", [&] { return read(S + "out_dir/secret.txt") != "<none>"; } },
			{ "read through a link to the parent", [&] { return read(S + "up/game2/secret.txt") != "<none>"; } },
			{ "write through a linked folder", [&] { return FileAccessRef(FileAccess::open(S + "out_dir/made.txt", FileAccess::WRITE)); } },
			{ "write through a dangling link", [&] { return FileAccessRef(FileAccess::open(S + "dangling", FileAccess::WRITE)); } },
			{ "file exists", [&] { return FileAccess::exists(S + "out_file"); } },
			{ "modified time", [&] { return FileAccess::get_modified_time(S + "out_file") != 0; } },
			{ "open the folder", [&] { DirAccess *o = DirAccess::open(S + "out_dir"); if (o) memdelete(o); return o != nullptr; } },
			{ "change into the folder", [&] { return d->change_dir("out_dir") == OK; } },
			{ "folder exists", [&] { return d->dir_exists("out_dir"); } },
			{ "file exists in the folder", [&] { return d->file_exists("out_dir/secret.txt"); } },
			{ "make a folder in the folder", [&] { return d->make_dir("out_dir/new") == OK; } },
			{ "make folders through the folder", [&] { return d->make_dir_recursive(S + "out_dir/x/y") == OK; } },
			{ "move a file into the folder", [&] { return d->rename("sub/a.txt", "out_dir/a.txt") == OK; } },
			{ "remove a file in the folder", [&] { return d->remove("out_dir/secret.txt") == OK; } },
			{ "copy into the folder", [&] { return d->copy(S + "sub/a.txt", S + "out_dir/copy.txt") == OK; } },
		};
		for (const Row &row : rows) {
			SCOPED_TRACE(scheme + ": " + row.name);
			// A new capture for each row, so a report can't be credited to the wrong operation.
			varlo_test::OutputCapture cap;
			EXPECT_FALSE(row.done());
			// A false result alone could also mean a missing file; the report shows that the link
			// was the reason.
			EXPECT_NE(cap.text().find("leads outside its root through a link"), std::string::npos) << cap.text();
			// The exact set catches a file made, moved in or removed, and the next check catches
			// one overwritten in place.
			EXPECT_EQ(outside(), (std::set<std::string>{ "secret.txt" }));
			EXPECT_EQ(varlo_test::ScratchProject::read_file(root + "/game2/secret.txt"), "secret");
			// The refused change_dir() row must not move d, since later rows use names relative to
			// the root.
			EXPECT_EQ(str(d->get_current_dir()), scheme);
		}
		memdelete(d);
	}
}

TEST_F(RootLinkTest, LinksStayingInsideKeepWorking) {
	for (const std::string scheme : { "res://", "user://" }) {
		SCOPED_TRACE(scheme);
		const String S = String::utf8(scheme.c_str());
		const std::string real = root + (scheme == "res://" ? "/game" : "/.Demo");
		// Covers the whole pass, so a single report from any permitted operation fails the check
		// at the end.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(read(S + "in_file"), "a");
		EXPECT_EQ(read(S + "in_dir/a.txt"), "a");
		EXPECT_TRUE(FileAccessRef(FileAccess::open(S + "in_dir/new.txt", FileAccess::WRITE)));
		EXPECT_TRUE(std::filesystem::exists(real + "/sub/new.txt"));
		DirAccess *d = DirAccess::open(S + "in_dir");
		ASSERT_NE(d, nullptr);
		// The object stands in the resolved folder: opening in_dir gives sub, not the link's name.
		EXPECT_EQ(str(d->get_current_dir()), scheme + "sub");
		// Back to the root, since in_dir is a name there and not inside sub.
		EXPECT_EQ(d->change_dir(S), OK);
		EXPECT_TRUE(d->file_exists("in_dir/a.txt"));
		EXPECT_TRUE(d->dir_exists("in_dir"));
		EXPECT_EQ(d->make_dir_recursive(S + "in_dir/x/y"), OK);
		EXPECT_TRUE(std::filesystem::is_directory(real + "/sub/x/y"));
		// A link is a name inside the root: removing it touches nothing outside.
		EXPECT_EQ(d->remove("out_file"), OK);
		// is_symlink() looks at the link itself and doesn't follow it to its target.
		EXPECT_FALSE(std::filesystem::is_symlink(real + "/out_file"));
		memdelete(d);
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
	}
	// secret.txt is still there after both passes removed their link to it.
	EXPECT_EQ(outside(), (std::set<std::string>{ "secret.txt" }));
}

} // namespace
