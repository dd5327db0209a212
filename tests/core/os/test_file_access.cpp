/*************************************************************************/
/*  test_file_access.cpp                                                 */
/*************************************************************************/
#include "core/globals.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "drivers/unix/file_access_unix.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>

namespace {

// A real temporary project: its own directory as "res://", the POSIX
// classes for every access type, and a settings store.
class FileAccessTest : public ::testing::Test {
protected:
	// gtest builds a new fixture object for each test, so a changed resource path or setting does
	// not carry over through this member.
	varlo_test::ScratchProject project;
	std::string root;
	Globals *globals = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_fa", false));
		root = project.root();
		globals = project.globals();
		// Backup saving is a static switch shared by all files, not part of the project. It is
		// turned off before and after each test, so the test that turns it on can't affect others,
		// even when an assertion ends it early.
		FileAccess::set_backup_save(false);
	}
	void TearDown() override {
		FileAccess::set_backup_save(false);
		project.release();
	}

	void set_resource_path(const std::string &p_path) { project.set_resource_path(p_path); }
	std::string game(const std::string &p_name) const { return root + "/game/" + p_name; }
	static void write_file(const std::string &p_path, const std::string &p_bytes) { varlo_test::ScratchProject::write_file(p_path, p_bytes); }
	static std::string read_file(const std::string &p_path) { return varlo_test::ScratchProject::read_file(p_path); }
	static std::string str(const String &p_s) { return p_s.utf8().get_data(); }
};

// Bytes in memory behind the primitives alone: every helper built on them
// runs as the base class has it.
class MemoryFile : public FileAccess {
	std::string bytes;
	mutable size_t pos = 0; // reads are const in the interface
	// Set by a read that finds no byte left, not by reading the last byte; seek clears it.
	mutable bool eof = false;

public:
	explicit MemoryFile(const std::string &p_bytes) :
			bytes(p_bytes) {}
	// The bytes are there from construction, so the tests build this object directly and don't
	// need to open it.
	Error _open(const String &, int) override { return OK; }
	uint64_t _get_modified_time(const String &) override { return 0; }
	void close() override {}
	bool is_open() const override { return true; }
	// A position past the end is accepted; the next get_8 then returns 0 and flags the end.
	void seek(uint64_t p_position) override {
		pos = p_position;
		eof = false;
	}
	// The offset counts from the end, so it is normally zero or negative: -2 on five bytes gives
	// position 3.
	void seek_end(int64_t p_position) override { seek(bytes.size() + p_position); }
	uint64_t get_pos() const override { return pos; }
	uint64_t get_len() const override { return bytes.size(); }
	bool eof_reached() const override { return eof; }
	// A stored zero byte and a read past the end both return 0, and eof alone tells them apart.
	// For "a" the first call returns 'a' with eof still false, and the second returns 0 and sets
	// it.
	uint8_t get_8() const override {
		if (pos >= bytes.size()) {
			eof = true;
			return 0;
		}
		return (uint8_t)bytes[pos++];
	}
	Error get_error() const override { return eof ? ERR_FILE_EOF : OK; }
	void store_8(uint8_t) override {}
	bool file_exists(const String &) override { return false; }
};

// fix_path is for implementations; this one shows it.
struct PathPeek : FileAccessUnix {
	using FileAccess::fix_path;
};

TEST_F(FileAccessTest, FixPathMapsByAccessType) {
	struct Row {
		FileAccess::AccessType type;
		const char *res_path; // nullptr: the fixture's game directory
		const char *in;
		std::string out;
	};
	const std::string g = root + "/game";
	const Row rows[] = {
		{ FileAccess::ACCESS_RESOURCES, nullptr, "res://data\\level.txt", g + "/data/level.txt" },
		{ FileAccess::ACCESS_RESOURCES, "", "res://x.txt", "x.txt" },
		{ FileAccess::ACCESS_RESOURCES, "", "res:////x.txt", "x.txt" },
		{ FileAccess::ACCESS_RESOURCES, nullptr, "/abs/x.txt", "/abs/x.txt" },
		{ FileAccess::ACCESS_FILESYSTEM, nullptr, "res://a\\b", "res://a/b" },
		{ FileAccess::ACCESS_FILESYSTEM, nullptr, "user://a", "user://a" },
		{ FileAccess::ACCESS_RESOURCES, nullptr, "res://a/../b", g + "/a/../b" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.in);
		// A null res_path and an empty one differ: null selects the game directory, while empty
		// means that no project path is set. The path is set for every row because the row before
		// may have changed it.
		set_resource_path(row.res_path ? std::string(row.res_path) : g);
		PathPeek p;
		p._set_access_type(row.type);
		EXPECT_EQ(str(p.fix_path(row.in)), row.out);
	}
}

TEST_F(FileAccessTest, FixPathRefusesClimbingAboveTheRoot) {
	// The file really exists one level above the root, so an open that let the climb through would
	// succeed and fail the test.
	write_file(root + "/secret.txt", "s");
	// The path with a goes one level down and two up, ending above the root. The last row is
	// caught only if backslashes are turned into slashes before the check.
	const char *rows[] = { "res://../secret.txt", "res://a/../../secret.txt", "res://./../secret.txt", "res://..\\secret.txt" };
	for (const char *row : rows) {
		SCOPED_TRACE(row);
		PathPeek p;
		p._set_access_type(FileAccess::ACCESS_RESOURCES);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(str(p.fix_path(row)), "");
		// Fatal, because the next line indexes the first message.
		ASSERT_EQ(cap.errors().size(), 1u);
		// The message quotes the checked expression as it is written in the source, so renaming a
		// variable in that condition changes this text.
		EXPECT_EQ(cap.errors()[0], "Condition ' !path_stays_inside(String(), rest) ' is true. returned: String()");

		Error err = OK;
		// The same refusal must reach callers of open as a null result with an error code.
		FileAccess *f = FileAccess::open(row, FileAccess::READ, &err);
		EXPECT_EQ(f, nullptr);
		EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	}
	// Writing there creates nothing outside the project either.
	varlo_test::OutputCapture cap;
	EXPECT_EQ(FileAccess::open("res://../made.txt", FileAccess::WRITE), nullptr);
	EXPECT_FALSE(std::filesystem::exists(root + "/made.txt"));
}

// With no project path set, "res://" is the working directory: "res:///x"
// names x there, as it names x below a project path, never the file /x.
TEST_F(FileAccessTest, VirtualPathWithoutProjectPathStaysRelative) {
	write_file(root + "/outside.txt", "o");
	set_resource_path("");
	const String file = String::utf8(("res://" + root + "/outside.txt").c_str()); // "res:///tmp/..."
	// root starts with a slash, and dropping it gives the name relative to the working directory.
	const std::string relative = root.substr(1) + "/outside.txt";
	PathPeek p;
	p._set_access_type(FileAccess::ACCESS_RESOURCES);
	// fix_path and globalize_path each do this mapping, and the two must agree.
	EXPECT_EQ(str(p.fix_path(file)), relative);
	EXPECT_EQ(str(globals->globalize_path(file)), relative);
	// The file exists at its absolute path, so finding it here would mean the leading slash had
	// been kept. This relies on the tests not being run from "/", where the relative name would
	// reach it too.
	EXPECT_FALSE(FileAccessRef(FileAccess::open(file, FileAccess::READ)));
	EXPECT_FALSE(FileAccess::exists(file));
	EXPECT_FALSE(DirAccess::exists(String::utf8(("res://" + root).c_str())));
}

TEST(PathStaysInside, ComparesWholePieces) {
	struct Row {
		const char *root;
		const char *path;
		bool inside;
	};
	// "/p/game2" starts with the text "/p/game" but its second piece differs, so a plain prefix
	// test would be wrong. With an empty root the path is judged by depth: "a/../b" returns to its
	// start and passes, while "a/../../b" goes one level above it.
	const Row rows[] = {
		{ "/p/game", "/p/game", true },
		{ "/p/game", "/p/game/levels/a", true },
		{ "/p/game", "/p/game2", false },
		{ "/p/game", "/p/game/../game2", false },
		{ "/p/game", "/p", false },
		{ "/p/game/", "/p//game/./x", true },
		{ "", "a/../b", true },
		{ "", "a/../../b", false },
		{ "", "..", false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.root) + " | " + row.path);
		EXPECT_EQ(path_stays_inside(row.root, row.path), row.inside);
	}
}

TEST_F(FileAccessTest, IntegersFollowTheByteOrder) {
	write_file(game("n.bin"), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
	FileAccessRef f(FileAccess::open("res://n.bin", FileAccess::READ));
	ASSERT_TRUE(f);
	// The first byte is the least significant, so 01 02 03 04 reads as 0x04030201.
	EXPECT_EQ(f->get_32(), 0x04030201u);
	f->seek(0);
	EXPECT_EQ(f->get_16(), 0x0201u);
	f->seek(0);
	EXPECT_EQ(f->get_64(), 0x0807060504030201ull);
	// Can be switched on an open file and applies to the reads that follow, so the same four bytes
	// now give 0x01020304.
	f->set_endian_swap(true);
	f->seek(0);
	EXPECT_EQ(f->get_32(), 0x01020304u);
	f->seek(0);
	EXPECT_EQ(f->get_64(), 0x0102030405060708ull);
	f->seek(0);
	EXPECT_EQ(f->get_16(), 0x0102u);
}

TEST_F(FileAccessTest, StoresFollowTheByteOrder) {
	struct Row {
		bool swap;
		std::string bytes;
	};
	// Each value is reversed within its own width, not across the file: 0x0102 is stored as 02 01,
	// then 0x05060708 as 08 07 06 05. The total is 2 + 4 + 8 = 14 bytes.
	const Row rows[] = {
		{ false, std::string("\x02\x01\x08\x07\x06\x05\x10\x0f\x0e\x0d\x0c\x0b\x0a\x09", 14) },
		{ true, std::string("\x01\x02\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 14) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.swap);
		{
			// The inner scope ends the reference before the file is read back, since written bytes
			// may sit in a buffer until it is closed.
			FileAccessRef f(FileAccess::open("res://s.bin", FileAccess::WRITE));
			ASSERT_TRUE(f);
			f->set_endian_swap(row.swap);
			f->store_16(0x0102);
			f->store_32(0x05060708);
			f->store_64(0x090a0b0c0d0e0f10ull);
		}
		EXPECT_EQ(read_file(game("s.bin")), row.bytes);
	}
}

TEST_F(FileAccessTest, RealsRoundTripBitExactAsFloats) {
	{
		FileAccessRef f(FileAccess::open("res://r.bin", FileAccess::WRITE));
		ASSERT_TRUE(f);
		f->store_float(-0.0f);
		// 0.1 has different nearest values as float and double, so passing it through a float on
		// the way would fail the comparison below.
		f->store_double(0.1);
		f->store_real(1.5f);
	}
	EXPECT_EQ(read_file(game("r.bin")).size(), 4u + 8u + 4u);
	FileAccessRef f(FileAccess::open("res://r.bin", FileAccess::READ));
	ASSERT_TRUE(f);
	float z = f->get_float();
	EXPECT_EQ(z, 0.0f);
	// -0.0f equals 0.0f, so the sign has to be checked separately.
	EXPECT_TRUE(std::signbit(z));
	EXPECT_EQ(f->get_double(), 0.1);
	EXPECT_EQ(f->get_real(), 1.5f);
	// All 16 bytes are now consumed, but no read has gone past them, so the end is not yet
	// flagged.
	EXPECT_FALSE(f->eof_reached());
	// Past the end the typed reads give zeros and the end is flagged.
	EXPECT_EQ(f->get_32(), 0u);
	EXPECT_TRUE(f->eof_reached());
}

TEST_F(FileAccessTest, LinesEndAtLineFeedOrZeroAndDropCarriageReturns) {
	// The length is given because the text holds a zero byte; without it the string would stop
	// after "x\ry".
	write_file(game("l.txt"), std::string("a\r\nb\nx\ry\0z\n\xc3\xa9t\xc3\xa9", 16));
	FileAccessRef f(FileAccess::open("res://l.txt", FileAccess::READ));
	ASSERT_TRUE(f);
	// A carriage return is dropped in the middle of a line too, so "x\ry" gives "xy", and the zero
	// byte ends that line just as a line feed would.
	const char *expected[] = { "a", "b", "xy", "z", "\xc3\xa9t\xc3\xa9" };
	for (const char *e : expected) {
		SCOPED_TRACE(e);
		EXPECT_EQ(str(f->get_line()), e);
	}
	// The last line has no line feed, so reading it runs into the end and sets the flag in the
	// same call.
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(str(f->get_line()), "");
	EXPECT_TRUE(f->eof_reached());
}

TEST_F(FileAccessTest, LongLinesComeBackWhole) {
	struct Row {
		size_t len;
	};
	const Row rows[] = { { 255 }, { 256 }, { 257 }, { 1000 }, { 70000 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.len);
		std::string line(row.len, 'k');
		// A marker every seventh character, cycling through the letters, makes a lost, repeated or
		// swapped stretch visible; a line of equal characters would show a wrong length at most.
		for (size_t i = 0; i < row.len; i += 7)
			line[i] = (char)('a' + i % 26);
		write_file(game("long.txt"), line + "\r\nnext");
		FileAccessRef f(FileAccess::open("res://long.txt", FileAccess::READ));
		ASSERT_TRUE(f);
		EXPECT_EQ(str(f->get_line()), line);
		// Shows that the position is left just after the line feed, even if the reader fetched
		// more than one line's bytes.
		EXPECT_EQ(str(f->get_line()), "next");
	}
}

// The POSIX class reads lines its own way; the base class's reading over
// the same bytes is the peer it must match, line for line and in when the
// end is flagged.
TEST_F(FileAccessTest, LinesMatchTheGenericReader) {
	const std::string rows[] = {
		std::string(),
		"\n",
		"no line feed",
		"a\r\n\r\r\nb\n\n",
		std::string("zero\0inside\0\0", 14),
		"\xc3\xa9t\xc3\xa9\n\xe2\x82\xac",
		std::string(256, 'q') + "\r\n" + std::string(70000, 'w'),
	};
	for (const std::string &row : rows) {
		// One row is over 70000 bytes long, so the trace shows just its start.
		SCOPED_TRACE(row.substr(0, 40));
		write_file(game("same.txt"), row);
		FileAccessRef unix_file(FileAccess::open("res://same.txt", FileAccess::READ));
		ASSERT_TRUE(unix_file);
		MemoryFile memory_file(row);
		// One read more than there are bytes passes the end on both.
		for (size_t i = 0; i <= row.size() + 1 && i < 8; i++) {
			EXPECT_EQ(str(unix_file->get_line()), str(memory_file.get_line()));
			// Compared after every line because callers loop on this flag; a difference of one
			// read would add or lose a line for them.
			EXPECT_EQ(unix_file->eof_reached(), memory_file.eof_reached());
		}
	}
}

TEST_F(FileAccessTest, CsvRecordsHonourQuotes) {
	write_file(game("c.csv"), "a,\"b,c\",d\n\"x\"\"y\",\n\"multi\nline\",e\n\n\"open,f\n");
	FileAccessRef f(FileAccess::open("res://c.csv", FileAccess::READ));
	ASSERT_TRUE(f);
	// A comma inside quotes belongs to the field, and a doubled quote stands for one. A trailing
	// comma adds an empty field, and an empty line is a record with one empty field. An open quote
	// carries the field on to the next line, but the line feed is not kept, so "multi" and "line"
	// join directly.
	const std::vector<std::vector<std::string>> expected = {
		{ "a", "b,c", "d" },
		{ "x\"y", "" },
		{ "multiline", "e" },
		{ "" },
	};
	for (const auto &rec : expected) {
		Vector<String> got = f->get_csv_line();
		std::vector<std::string> g;
		for (int i = 0; i < got.size(); i++)
			g.push_back(str(got[i]));
		EXPECT_EQ(g, rec);
	}
	// A quote still open at the end of the file ends the record there.
	Vector<String> last = f->get_csv_line();
	ASSERT_EQ(last.size(), 1);
	EXPECT_EQ(str(last[0]), "open,f");
	EXPECT_TRUE(f->eof_reached());
}

TEST_F(FileAccessTest, PascalStringsRoundTripAndRefuseOverlongCounts) {
	{
		FileAccessRef f(FileAccess::open("res://p.bin", FileAccess::WRITE));
		ASSERT_TRUE(f);
		f->store_pascal_string("");
		f->store_pascal_string(String::utf8("h\xc3\xa9"));
	}
	// Each string is a four-byte count, lowest byte first, followed by the UTF-8 bytes with no
	// terminator. The count is in bytes: the second string has two characters but stores 3.
	EXPECT_EQ(read_file(game("p.bin")), std::string("\0\0\0\0\x03\0\0\0h\xc3\xa9", 11));
	{
		FileAccessRef f(FileAccess::open("res://p.bin", FileAccess::READ));
		ASSERT_TRUE(f);
		EXPECT_EQ(str(f->get_pascal_string()), "");
		EXPECT_EQ(str(f->get_pascal_string()), "h\xc3\xa9");
	}
	// A count far beyond the file allocates nothing and reads nothing.
	write_file(game("bad.bin"), std::string("\xff\xff\xff\x7f"
											"abc",
										7));
	// The count in this file is 0x7fffffff, over two billion, with three bytes behind it, so it
	// has to be checked against what remains before memory is reserved.
	FileAccessRef f(FileAccess::open("res://bad.bin", FileAccess::READ));
	ASSERT_TRUE(f);
	varlo_test::OutputCapture cap;
	EXPECT_EQ(str(f->get_pascal_string()), "");
	EXPECT_EQ(cap.errors().size(), 1u);
}

TEST_F(FileAccessTest, Md5OfWholeFiles) {
	write_file(game("empty"), "");
	write_file(game("abc"), "abc");
	const std::string big(40000, 'q');
	write_file(game("big"), big);
	// An empty file has a digest like any other, while a missing file gives an empty string, so
	// the two stay distinguishable.
	EXPECT_EQ(str(FileAccess::get_md5("res://empty")), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(str(FileAccess::get_md5("res://abc")), "900150983cd24fb0d6963f7d28e17f72");
	// The same bytes hashed in memory are the reference, so reading the file piece by piece must
	// not change the digest.
	EXPECT_EQ(str(FileAccess::get_md5("res://big")), str(String(big.c_str()).md5_text()));
	varlo_test::OutputCapture cap;
	EXPECT_EQ(str(FileAccess::get_md5("res://missing")), "");
	// A missing file is silent here, whereas get_file_as_array reports an error for one.
	EXPECT_EQ(cap.text(), "");
}

TEST_F(FileAccessTest, FileAsArray) {
	write_file(game("empty"), "");
	// The zero and 0xff bytes would not survive being treated as text; the explicit length keeps
	// the leading zero from ending the string.
	write_file(game("data"), std::string("\0\x01\xff", 3));
	EXPECT_EQ(FileAccess::get_file_as_array("res://empty").size(), 0);
	Vector<uint8_t> d = FileAccess::get_file_as_array("res://data");
	ASSERT_EQ(d.size(), 3);
	EXPECT_EQ(d[0], 0);
	EXPECT_EQ(d[1], 1);
	EXPECT_EQ(d[2], 0xff);
	varlo_test::OutputCapture cap;
	EXPECT_EQ(FileAccess::get_file_as_array("res://missing").size(), 0);
	// An empty file and a missing one both give an empty array, so the reported error is what
	// tells them apart.
	EXPECT_EQ(cap.errors().size(), 1u);
}

TEST_F(FileAccessTest, OpenReportsWhatWentWrong) {
	write_file(game("here.txt"), "x");
	std::filesystem::create_directory(game("dir"));
	struct Row {
		const char *path;
		int mode;
		Error err;
	};
	// READ_WRITE needs an existing file and does not create one. The directory row matters because
	// on Linux fopen can open a directory for reading, so success there does not prove that the
	// path is a file.
	const Row rows[] = {
		{ "res://here.txt", FileAccess::READ, OK },
		{ "res://missing.txt", FileAccess::READ, ERR_FILE_CANT_OPEN },
		{ "res://missing.txt", FileAccess::READ_WRITE, ERR_FILE_CANT_OPEN },
		{ "res://dir", FileAccess::READ, ERR_FILE_CANT_OPEN },
		{ "res://here.txt", 0, ERR_INVALID_PARAMETER },
		{ "res://here.txt", 7, ERR_INVALID_PARAMETER },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		// No row expects FAILED, so this also proves that a successful open writes OK.
		Error err = FAILED;
		FileAccess *f = FileAccess::open(row.path, row.mode, &err);
		EXPECT_EQ(err, row.err);
		EXPECT_EQ(f != nullptr, row.err == OK);
		if (f)
			memdelete(f);
	}
	EXPECT_TRUE(FileAccess::exists("res://here.txt"));
	EXPECT_FALSE(FileAccess::exists("res://missing.txt"));
	// The rejected modes must not have truncated the file on the way to their error.
	EXPECT_EQ(read_file(game("here.txt")), "x");
}

TEST_F(FileAccessTest, CreateRefusesUnknownTypes) {
	varlo_test::OutputCapture cap;
	EXPECT_EQ(FileAccess::create((FileAccess::AccessType)3), nullptr);
	EXPECT_EQ(FileAccess::create((FileAccess::AccessType)-1), nullptr);
	EXPECT_EQ(cap.errors().size(), 2u);
	FileAccess *f = FileAccess::create(FileAccess::ACCESS_RESOURCES);
	ASSERT_NE(f, nullptr);
	// create only builds the object for an access type; opening a path is a separate step.
	EXPECT_FALSE(f->is_open());
	memdelete(f);
}

TEST_F(FileAccessTest, BackupSaveReplacesTheFileOnlyAtClose) {
	write_file(game("a.cfg"), "old");
	// Must be set before the file is opened, since the writes go to the temporary name from the
	// start.
	FileAccess::set_backup_save(true);
	FileAccess *f = FileAccess::open("res://a.cfg", FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	f->store_string("new");
	EXPECT_TRUE(std::filesystem::exists(game("a.cfg.tmp")));
	// Until close, other readers still get the complete old content.
	EXPECT_EQ(read_file(game("a.cfg")), "old");
	// Closing puts the temporary file in the place of the real one, so afterwards the new content
	// is there and the temporary name is gone.
	f->close();
	EXPECT_FALSE(std::filesystem::exists(game("a.cfg.tmp")));
	EXPECT_EQ(read_file(game("a.cfg")), "new");
	memdelete(f);

	// READ_WRITE writes in place.
	f = FileAccess::open("res://a.cfg", FileAccess::READ_WRITE);
	ASSERT_NE(f, nullptr);
	// The file is not truncated and writing starts at position 0, so "new" becomes "New".
	f->store_8('N');
	EXPECT_FALSE(std::filesystem::exists(game("a.cfg.tmp")));
	// Deleting the object without calling close must still get the byte to disk.
	memdelete(f);
	EXPECT_EQ(read_file(game("a.cfg")), "New");
}

TEST_F(FileAccessTest, ModifiedTime) {
	write_file(game("t.txt"), "t");
	// A fixed time far from the present, so returning the current time by mistake would fail. The
	// file clock may count from a different start than Unix time, so the expected value is taken
	// from stat.
	std::filesystem::last_write_time(game("t.txt"), std::filesystem::file_time_type(std::chrono::seconds(0)) + std::chrono::hours(1));
	uint64_t got = FileAccess::get_modified_time("res://t.txt");
	struct stat st;
	ASSERT_EQ(stat(game("t.txt").c_str(), &st), 0);
	EXPECT_EQ(got, (uint64_t)st.st_mtime);
	varlo_test::OutputCapture cap;
	EXPECT_EQ(FileAccess::get_modified_time("res://missing"), 0u);
	// rfind limited to position 0 tests whether the text starts with this line; what follows is
	// left open.
	EXPECT_EQ(cap.text().rfind("ERROR IN: res://missing\n", 0), 0u);
}

TEST_F(FileAccessTest, UserPathsMapBelowTheDataDirectory) {
	const char *old_home = getenv("HOME");
	// Copied because setenv may invalidate the pointer from getenv; old_home itself still tells an
	// unset HOME from an empty one at the end.
	std::string saved = old_home ? old_home : "";
	setenv("HOME", root.c_str(), 1);
	globals->set("application/name", "Demo");
	globals->set("application/use_shared_user_dir", false); // "user://" is HOME/.Demo
	std::filesystem::create_directory(root + "/.Demo");
	write_file(root + "/.Demo/save.dat", "s");
	FileAccessRef f(FileAccess::open("user://save.dat", FileAccess::READ));
	// Not fatal on purpose of the cleanup below: returning early would leave HOME pointing at the
	// temporary directory.
	EXPECT_TRUE(f);
	varlo_test::OutputCapture cap;
	// The path leads back to the very file opened above, but it leaves the data directory on the
	// way, and that is enough to refuse it.
	EXPECT_EQ(FileAccess::open("user://../.Demo/save.dat", FileAccess::READ), nullptr);
	if (old_home)
		setenv("HOME", saved.c_str(), 1);
	else
		unsetenv("HOME");
}

} // namespace
