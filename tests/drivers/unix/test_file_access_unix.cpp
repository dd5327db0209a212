/*************************************************************************/
/*  test_file_access_unix.cpp                                            */
/*************************************************************************/
#include "drivers/unix/file_access_unix.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// Exercises FileAccessUnix on real files in a scratch directory that SetUp makes for each test.
// Files are prepared, and most results on disk checked, with the standard library, so the class
// does not vouch for itself. SetUp also makes it the default for ACCESS_FILESYSTEM, which is how
// FileAccess::open reaches it; some tests build the object directly instead, to call it with no
// file open.
class FileAccessUnixTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string root;

	void SetUp() override {
		ASSERT_TRUE(scratch.make("varlo_fau_"));
		root = scratch.path();
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		FileAccess::set_backup_save(false);
	}
	void TearDown() override {
		// The flag is static and outlives the test, so one that turns it on relies on this reset,
		// even after a failed assertion.
		FileAccess::set_backup_save(false);
	}
	String path(const std::string &p_name) const { return String::utf8((root + "/" + p_name).c_str()); }
	void write_file(const std::string &p_name, const std::string &p_bytes) const {
		std::ofstream(root + "/" + p_name, std::ios::binary) << p_bytes;
	}
};

TEST_F(FileAccessUnixTest, EndOfFileStateAndSeeks) {
	write_file("f", "abcd");
	FileAccessRef f(FileAccess::open(path("f"), FileAccess::READ));
	ASSERT_TRUE(f);
	uint8_t buf[10];
	// Asking for 10 bytes of a 4-byte file gives a short count, and that alone sets the
	// end-of-file state.
	EXPECT_EQ(f->get_buffer(buf, 10), 4);
	EXPECT_EQ(std::string((char *)buf, 4), "abcd");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	// Seeking to the very end keeps the state set, while the seek to 0 below clears it.
	f->seek_end(0);
	EXPECT_TRUE(f->eof_reached());
	f->seek(0);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 'a');
	// Offset 4 is just past 'd'. The read there yields 0, which only eof_reached() tells from a
	// stored zero byte.
	f->seek(4);
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	// Asking for the length clears the state, so callers must test eof_reached() first.
	EXPECT_EQ(f->get_len(), 4u);
	EXPECT_FALSE(f->eof_reached());
	f->seek_end(-1);
	EXPECT_EQ(f->get_pos(), 3u);
	EXPECT_EQ(f->get_8(), 'd');
}

TEST_F(FileAccessUnixTest, DirectoriesDoNotOpenYetExist) {
	std::filesystem::create_directory(root + "/d");
	Error err = OK;
	EXPECT_EQ(FileAccess::open(path("d"), FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_EQ(FileAccess::open(path("d"), FileAccess::WRITE, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_TRUE(std::filesystem::is_directory(root + "/d"));
	FileAccessUnix f;
	// Existence is not a promise that open succeeds: a directory counts here.
	EXPECT_TRUE(f.file_exists(path("d")));
	EXPECT_FALSE(f.file_exists(path("none")));
}

TEST_F(FileAccessUnixTest, ClosedFileReportsAndGivesNeutralValues) {
	FileAccessUnix f;
	uint8_t buf[4];
	varlo_test::OutputCapture cap;
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_EQ(f.get_buffer(buf, 4), -1);
	f.seek(0);
	f.seek_end(0);
	f.store_8(1);
	EXPECT_EQ(f.get_pos(), 0u);
	f.close();
	// Eight calls ran under the capture, so not each one reports.
	EXPECT_EQ(cap.errors().size(), 6u);
	EXPECT_FALSE(f.is_open());
}

TEST_F(FileAccessUnixTest, LengthsBeyondTwoGibibytes) {
	// Sparse: no real disk space is taken.
	const uint64_t size = 3ull << 30;
	{
		std::ofstream(root + "/big", std::ios::binary);
	}
	// 3 << 30 is 3221225472, beyond a signed 32-bit offset. The extended range reads as zeros.
	ASSERT_EQ(truncate((root + "/big").c_str(), (off_t)size), 0);
	FileAccessRef f(FileAccess::open(path("big"), FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_len(), size);
	f->seek(size - 1);
	EXPECT_EQ(f->get_pos(), size - 1);
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_FALSE(f->eof_reached());
}

TEST_F(FileAccessUnixTest, ReopenWithoutCloseLeavesTheTemporaryFile) {
	write_file("a.cfg", "old");
	FileAccess::set_backup_save(true);
	FileAccessRef f(FileAccess::open(path("a.cfg"), FileAccess::WRITE));
	ASSERT_TRUE(f);
	f->store_string("half");
	// The rename belongs to close(), so reopening leaves "half" out of a.cfg.
	EXPECT_EQ(f->reopen(path("a.cfg"), FileAccess::READ), OK);
	EXPECT_EQ(f->get_line(), "old");
	f->close();
	std::ifstream in(root + "/a.cfg");
	std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(content, "old");
}

TEST_F(FileAccessUnixTest, FailedRenameAtCloseReports) {
	FileAccess::set_backup_save(true);
	FileAccessRef f(FileAccess::open(path("x.cfg"), FileAccess::WRITE));
	ASSERT_TRUE(f);
	f->store_string("x");
	// A directory now stands where the file should go.
	std::filesystem::create_directory(root + "/x.cfg");
	write_file("x.cfg/keep", "k");
	varlo_test::OutputCapture cap;
	f->close();
	EXPECT_EQ(cap.errors().size(), 1u);
	EXPECT_TRUE(std::filesystem::exists(root + "/x.cfg.tmp"));
	EXPECT_TRUE(std::filesystem::exists(root + "/x.cfg/keep"));
}

TEST_F(FileAccessUnixTest, ModifiedTimeOfMissingFilePrintsThePath) {
	varlo_test::OutputCapture cap;
	EXPECT_EQ(FileAccess::get_modified_time(path("missing")), 0u);
	// Searching backwards from position 0 can match only at the start, making this a prefix check.
	EXPECT_EQ(cap.text().rfind("ERROR IN: " + root + "/missing\n", 0), 0u);
	EXPECT_EQ(cap.errors().size(), 1u);
}

} // namespace
