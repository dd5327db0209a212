/*************************************************************************/
/*  test_file_access_pack.cpp                                            */
/*************************************************************************/
#include "core/io/file_access_pack.h"
#include "pack_test_bytes.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pack_test;
using varlo_test::OutputCapture;

// The byte length is passed along with the pointer, so the conversion does not depend on finding a
// terminating zero.
String S(const std::string &p_s) {
	return String::utf8(p_s.c_str(), (int)p_s.size());
}

// The whole of a file opened through FileAccess::open, or "<none>".
std::string read_all(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	// A failed open must look different from an empty file, which gives "", so the two cases can
	// be compared in one expectation.
	if (!f)
		return "<none>";
	std::string out;
	uint8_t buf[7]; // odd-sized reads cross every boundary
	int n;
	// The loop ends on a count of 0, so it relies on a reader giving 0 once its entry is used up.
	// A 9-byte entry arrives as 7, then 2, then 0.
	while ((n = f->get_buffer(buf, sizeof(buf))) > 0)
		out.append((const char *)buf, n);
	memdelete(f);
	return out;
}

// A scratch project with a pack table of the test's own.
class PackTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	// Owned by the fixture. Tests also reach it indirectly, because FileAccess::open and
	// DirAccessPack find the table without being handed it.
	PackedData *packs = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_pack", false));
		// A table left alive by an earlier test would answer this test's opens, so there must be
		// none before a new one is made.
		ASSERT_EQ(PackedData::get_singleton(), nullptr);
		packs = memnew(PackedData);
	}
	void TearDown() override {
		// The table goes before the scratch project is released, and the next check proves that
		// the global pointer no longer refers to it.
		memdelete(packs);
		EXPECT_EQ(PackedData::get_singleton(), nullptr);
		project.release();
	}

	std::string path(const std::string &p_name) const { return project.root() + "/" + p_name; }
	// Returns the full path, so a call can be nested straight into add_pack. Writing the same name
	// again replaces the file, which the table-driven tests use to reuse one name.
	std::string write(const std::string &p_name, const std::string &p_bytes) const {
		varlo_test::ScratchProject::write_file(path(p_name), p_bytes);
		return path(p_name);
	}
	// Builds the pack, writes it into the scratch root and registers it. The file stays at
	// path(p_name), so a test can delete it or name it afterwards.
	Error mount(const std::string &p_name, const std::vector<PackEntry> &p_entries) {
		return packs->add_pack(S(write(p_name, build_pack(p_entries))));
	}
};

// Covers nested directories, a zero-length file and binary data. The binary entry gives its length
// of 4 explicitly, because construction from a plain C string would stop at its leading zero byte.
const std::vector<PackEntry> kProject = {
	{ "res://engine.cfg", "[application]\nname=\"Demo\"\n" },
	{ "res://levels/one.txt", "level one" },
	{ "res://levels/deep/two.bin", std::string("\x00\x01\x02\xff", 4) },
	{ "res://art/a.png", "PNG" },
	{ "res://z.txt", "" },
};

TEST_F(PackTest, StandAlonePackServesEveryEntryExactly) {
	ASSERT_EQ(mount("data.pck", kProject), OK);
	for (const PackEntry &e : kProject) {
		SCOPED_TRACE(e.path);
		EXPECT_TRUE(packs->has_path(S(e.path)));
		EXPECT_TRUE(FileAccess::exists(S(e.path)));
		// Comparing whole strings also checks the length, so bytes leaking in from a neighbouring
		// entry would show, even for the empty file.
		EXPECT_EQ(read_all(S(e.path)), e.data);
	}
	// Lookup is by exact text, so a difference in case alone is a different name.
	EXPECT_FALSE(packs->has_path("res://levels/one.TXT"));
	EXPECT_EQ(packs->try_open_path("res://missing.txt"), nullptr);

	FileAccess *f = FileAccess::open("res://levels/one.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->get_len(), 9u);
	// Offsets count from the start of the entry, not of the pack file: in "level one" index 6 is
	// the 'o', and reading it moves the position to 7.
	f->seek(6);
	EXPECT_EQ(f->get_8(), 'o');
	EXPECT_EQ(f->get_pos(), 7u);
	memdelete(f);
}

TEST_F(PackTest, PackGluedBehindAnotherFileIsFoundThroughItsTrailer) {
	// The literal is split after \x7f because a hex escape takes every hex digit that follows, and
	// the E of ELF would become part of it.
	std::string host = "\x7f"
					   "ELF pretend executable bytes";
	std::vector<PackEntry> entries = { { "res://a.txt", "glued A" }, { "res://b/c.txt", "glued C" } };
	// The result is the host bytes, then the pack, then a 12-byte trailer of a 64-bit pack length
	// and the magic "KLPC". The pack's start is found by counting back from the trailer.
	std::string exe = write("game.bin", glue_pack(host, entries));
	ASSERT_EQ(packs->add_pack(S(exe)), OK);
	EXPECT_EQ(read_all("res://a.txt"), "glued A");
	EXPECT_EQ(read_all("res://b/c.txt"), "glued C");
	// The executable itself is untouched and still readable as a file.
	EXPECT_EQ(read_all(S(exe)).substr(0, host.size()), host);
}

TEST_F(PackTest, VersionChecksAcceptOnlyFormatZeroUpToEngineOneOne) {
	// Each refused row breaks just one condition, so exactly one report is expected. Engine 1.2
	// fails because major is 1 and minor 2 is above 1, while 0.9 passes because its minor is not
	// looked at when major is 0.
	struct Row {
		uint32_t version, major, minor;
		Error expected;
		const char *message;
	} rows[] = {
		{ 0, 1, 0, OK, nullptr },
		{ 0, 1, 1, OK, nullptr },
		{ 0, 0, 9, OK, nullptr },
		{ 0, 1, 2, ERR_FILE_UNRECOGNIZED, "Condition ' ver_major > 1 || (ver_major == 1 && ver_minor > 1) ' is true. returned: false" },
		{ 0, 2, 0, ERR_FILE_UNRECOGNIZED, "Condition ' ver_major > 1 || (ver_major == 1 && ver_minor > 1) ' is true. returned: false" },
		{ 1, 1, 0, ERR_FILE_UNRECOGNIZED, "Condition ' version > 0 ' is true. returned: false" },
	};
	int n = 0;
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.version) + " " + std::to_string(r.major) + "." + std::to_string(r.minor));
		String packed = S("res://v" + std::to_string(n++) + ".txt");
		std::string p = write("v.pck", build_pack({ { packed.utf8().get_data(), "v" } }, 0, r.version, r.major, r.minor));
		// Made anew for each row, so the error count starts from zero.
		OutputCapture cap;
		EXPECT_EQ(packs->add_pack(S(p)), r.expected);
		if (r.message) {
			ASSERT_EQ(cap.errors().size(), 1u);
			EXPECT_EQ(cap.errors()[0], r.message);
		} else {
			EXPECT_TRUE(cap.errors().empty());
		}
		// A refused pack must leave no entry behind, and an accepted one must have registered its
		// entry.
		EXPECT_EQ(packs->has_path(packed), r.expected == OK);
	}
}

TEST_F(PackTest, FilesWithoutPackAreNotRecognised) {
	// An empty file, one a byte shorter than the magic, plain text, and the magic with no header
	// after it.
	const char *rows[] = { "", "KLP", "not a pack at all, just text", "KLPC" };
	for (const char *r : rows) {
		SCOPED_TRACE(r);
		// Keeps any reports out of the test output. They are not compared here, as only the
		// returned code matters.
		OutputCapture cap;
		EXPECT_EQ(packs->add_pack(S(write("x.pck", r))), ERR_FILE_UNRECOGNIZED);
		// A file that does not exist gives the same code as one that is no pack, so callers cannot
		// tell the two apart by it.
		EXPECT_EQ(packs->add_pack(S(path("absent.pck"))), ERR_FILE_UNRECOGNIZED);
	}
}

TEST_F(PackTest, LaterPackOverridesAndTreeListsNameOnce) {
	ASSERT_EQ(mount("one.pck", { { "res://a.txt", "first" }, { "res://b.txt", "only" } }), OK);
	ASSERT_EQ(mount("two.pck", { { "res://a.txt", "second" } }), OK);
	// Overriding works per path: a.txt comes from the second pack, while b.txt, which only the
	// first one holds, stays available.
	EXPECT_EQ(read_all("res://a.txt"), "second");
	EXPECT_EQ(read_all("res://b.txt"), "only");

	DirAccessPack d;
	ASSERT_EQ(d.list_dir_begin(), OK);
	EXPECT_EQ(d.get_next(), "a.txt");
	EXPECT_EQ(d.get_next(), "b.txt");
	// An empty name marks the end of a listing. Had a.txt been added to the tree twice, it would
	// have come up again before this point.
	EXPECT_EQ(d.get_next(), "");
}

TEST_F(PackTest, ErasedEntryIsKnownButNotServed) {
	uint8_t md5[16] = {};
	// The arguments after the path are offset 0 and size 5. An entry at offset 0 has no data to
	// serve, which is also why the range check quoted in DamagedTablesAreRefusedWhole exempts that
	// offset.
	packs->add_path("/nowhere.pck", "res://gone.txt", 0, 5, md5, nullptr);
	project.set_resource_path(path("game"));
	varlo_test::ScratchProject::write_file(path("game/gone.txt"), "on disk");
	EXPECT_TRUE(packs->has_path("res://gone.txt"));
	EXPECT_TRUE(FileAccess::exists("res://gone.txt"));
	EXPECT_EQ(packs->try_open_path("res://gone.txt"), nullptr);
	// The table gives no reader, so the open goes on to the file system and finds the copy there.
	EXPECT_EQ(read_all("res://gone.txt"), "on disk");
}

TEST_F(PackTest, WritesNeverOpenFromAPack) {
	// The directory holds no levels/one.txt, so any successful open of that path can only have
	// come from the pack.
	project.set_resource_path(path("game"));
	ASSERT_EQ(mount("data.pck", kProject), OK);
	Error err = OK;
	OutputCapture cap;
	// Asking for write access bypasses the pack, and as nothing lies on disk under that name the
	// open fails and sets err.
	EXPECT_EQ(FileAccess::open("res://levels/one.txt", FileAccess::READ_WRITE, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	// Disabling stops the table from serving files but keeps its entries, so enabling it again
	// needs no new mount.
	packs->set_disabled(true);
	EXPECT_EQ(read_all("res://levels/one.txt"), "<none>");
	EXPECT_TRUE(FileAccess::exists("res://levels/one.txt")); // the table still knows it
	packs->set_disabled(false);
	EXPECT_EQ(read_all("res://levels/one.txt"), "level one");
}

TEST_F(PackTest, ReaderStopsAtTheEndOfItsEntry) {
	// The second entry is there so that a read running past the first would bring back
	// recognisable foreign bytes instead of a plain end of file.
	ASSERT_EQ(mount("ten.pck", { { "res://ten.bin", "0123456789" }, { "res://next.bin", "NEXT" } }), OK);
	FileAccess *f = FileAccess::open("res://ten.bin", FileAccess::READ);
	ASSERT_NE(f, nullptr);

	// Position 10 equals the length and is a valid place to stand, so the end mark stays off.
	// Position 11 is beyond it and sets the mark without any read.
	f->seek(10);
	EXPECT_FALSE(f->eof_reached());
	f->seek(11);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);

	// Moving back inside the entry must clear the end mark, or a reader that once ran past the end
	// would stay unusable.
	f->seek(6);
	EXPECT_FALSE(f->eof_reached());
	uint8_t buf[10] = {};
	// From position 6 only 4 of the 10 bytes asked for are left. The short read returns that count
	// and sets the end mark.
	EXPECT_EQ(f->get_buffer(buf, 10), 4);
	EXPECT_EQ(std::string((const char *)buf, 4), "6789");
	EXPECT_TRUE(f->eof_reached());
	// The position is where reading stopped, not where it was asked to.
	EXPECT_EQ(f->get_pos(), 10u);
	EXPECT_EQ(f->get_buffer(buf, 10), 0);

	// Index 9 is the last byte, so the first get_8 succeeds and the second finds nothing and
	// returns 0.
	f->seek(9);
	EXPECT_EQ(f->get_8(), '9');
	EXPECT_EQ(f->get_8(), 0); // never the next entry's bytes
	EXPECT_TRUE(f->eof_reached());

	// The offset is added to the length, so -2 gives 10 - 2 = 8.
	f->seek_end(-2);
	EXPECT_EQ(f->get_pos(), 8u);
	// Without swapping, the first byte read is the low one: '8' is 0x38 and '9' is 0x39, giving
	// 0x3938.
	EXPECT_EQ(f->get_16(), uint16_t('8' | ('9' << 8)));
	f->seek(0);
	f->set_endian_swap(true);
	// With swapping on, the first byte becomes the high one, so "01" reads as 0x3031.
	EXPECT_EQ(f->get_16(), uint16_t(('0' << 8) | '1'));
	memdelete(f);
}

TEST_F(PackTest, PackedFileRefusesWritesAndReopen) {
	ASSERT_EQ(mount("data.pck", kProject), OK);
	FileAccess *f = FileAccess::open("res://z.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	OutputCapture cap;
	// The store calls are not checked through a return value; the captured reports are what shows
	// that they were refused.
	f->store_8(1);
	uint8_t b = 2;
	f->store_buffer(&b, 1);
	EXPECT_EQ(f->reopen("res://z.txt", FileAccess::READ), ERR_UNAVAILABLE);
	std::vector<std::string> expected = { "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed, returning: ERR_UNAVAILABLE" };
	EXPECT_EQ(cap.errors(), expected);
	// A packed reader does not answer questions about other paths, and says no even for its own.
	EXPECT_FALSE(f->file_exists("res://z.txt"));
	EXPECT_EQ(f->get_len(), 0u);
	memdelete(f);
	EXPECT_EQ(read_all("res://z.txt"), "");
}

TEST_F(PackTest, ListingGivesDirectoriesFirstThenFilesSorted) {
	ASSERT_EQ(mount("data.pck", kProject), OK);
	DirAccessPack d;
	ASSERT_EQ(d.list_dir_begin(), OK);
	std::vector<std::pair<std::string, bool>> got;
	// current_is_dir describes the name that get_next returned last, so it has to be asked before
	// the loop steps on.
	for (String n = d.get_next(); n != ""; n = d.get_next())
		got.push_back({ n.utf8().get_data(), d.current_is_dir() });
	std::vector<std::pair<std::string, bool>> expected = {
		{ "art", true }, { "levels", true }, { "engine.cfg", false }, { "z.txt", false }
	};
	EXPECT_EQ(got, expected);
	EXPECT_TRUE(d.file_exists("engine.cfg"));
	// File and directory lookups are kept apart: levels exists, but only as a directory.
	EXPECT_FALSE(d.file_exists("levels"));
	EXPECT_TRUE(d.dir_exists("levels"));
	// The packed tree is read-only, so each changing call is refused whether or not the name
	// exists.
	EXPECT_EQ(d.make_dir("new"), ERR_UNAVAILABLE);
	EXPECT_EQ(d.remove("z.txt"), ERR_UNAVAILABLE);
	EXPECT_EQ(d.rename("z.txt", "y.txt"), ERR_UNAVAILABLE);
	EXPECT_EQ(d.get_space_left(), 0u);
	EXPECT_EQ(d.get_drive_count(), 0);
}

// Empty path pieces name no directory: an empty name would end a listing
// early, and changing directory skips empty pieces anyway.
TEST_F(PackTest, EmptyPathPiecesAddNoEmptyNames) {
	ASSERT_EQ(mount("data.pck", { { "res://a//b/c.txt", "c" }, { "res://d/", "" }, { "res://e.txt", "e" } }), OK);
	// The file table keeps the text of the path as packed, double slash included, while the tree
	// below drops the empty piece and shows a, then b.
	EXPECT_EQ(read_all("res://a//b/c.txt"), "c");
	DirAccessPack d;
	std::vector<std::string> names;
	ASSERT_EQ(d.list_dir_begin(), OK);
	for (String n = d.get_next(); n != ""; n = d.get_next())
		names.push_back(n.utf8().get_data());
	EXPECT_EQ(names, (std::vector<std::string>{ "a", "d", "e.txt" }));
	ASSERT_EQ(d.change_dir("a//b"), OK);
	EXPECT_EQ(d.get_current_dir(), "res://a/b");
	EXPECT_TRUE(d.file_exists("c.txt"));
}

// A packed path is a name below "res://": one with "." or ".." pieces, or
// another scheme, is left out of the listing with a report, and serves only
// its exact text.
TEST_F(PackTest, PathsThatNameNoPlaceBelowTheRootAreNotListed) {
	const std::vector<std::string> odd = { "res://../up.txt", "res://a/../b.txt", "res://./c.txt", "res://d/./e.txt", "res://f/..", "user://save.dat" };
	std::vector<PackEntry> entries = { { "res://ok.txt", "ok" } };
	for (const std::string &p : odd)
		entries.push_back({ p, "odd" });
	OutputCapture cap;
	// Odd paths do not make the pack fail: it mounts, and each of them gives one report, in the
	// order of the entries.
	ASSERT_EQ(mount("data.pck", entries), OK);
	std::vector<std::string> reports;
	for (const std::string &p : odd)
		reports.push_back("Packed path names no place below res://, left out of its listing: " + p);
	EXPECT_EQ(cap.errors(), reports);

	DirAccessPack d;
	std::vector<std::string> names;
	ASSERT_EQ(d.list_dir_begin(), OK);
	for (String n = d.get_next(); n != ""; n = d.get_next())
		names.push_back(n.utf8().get_data());
	EXPECT_EQ(names, (std::vector<std::string>{ "ok.txt" }));
	EXPECT_EQ(d.change_dir(".."), OK);
	EXPECT_EQ(d.get_current_dir(), "res://");
	EXPECT_EQ(read_all("res://a/../b.txt"), "odd");
	EXPECT_EQ(read_all("res://b.txt"), "<none>");
}

TEST_F(PackTest, ChangeDirWalksThePackedTree) {
	ASSERT_EQ(mount("data.pck", kProject), OK);
	// dir is the directory expected after the change. In the failing rows it equals start:
	// "deep/missing" must not leave the walk stopped in deep, although that first piece exists.
	struct Row {
		const char *start, *arg;
		Error err;
		const char *dir;
	} rows[] = {
		{ "res://levels/deep", "res://", OK, "res://" },
		{ "res://levels/deep", "/", OK, "res://" },
		{ "res://", "..", OK, "res://" },
		{ "res://", "levels/../art", OK, "res://art" },
		{ "res://", "art", OK, "res://art" },
		{ "res://", "levels\\deep", OK, "res://levels/deep" },
		{ "res://levels", "deep/./", OK, "res://levels/deep" },
		{ "res://levels", "res://levels//deep", OK, "res://levels/deep" },
		{ "res://levels/deep", "../..", OK, "res://" },
		{ "res://levels", "missing", ERR_INVALID_PARAMETER, "res://levels" },
		{ "res://levels", "deep/missing", ERR_INVALID_PARAMETER, "res://levels" },
		{ "res://", "engine.cfg", ERR_INVALID_PARAMETER, "res://" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.start) + " -> " + r.arg);
		// A fresh object per row keeps one row's final directory from becoming the next one's
		// start.
		DirAccessPack d;
		ASSERT_EQ(d.change_dir(r.start), OK);
		EXPECT_EQ(d.change_dir(r.arg), r.err);
		EXPECT_EQ(d.get_current_dir(), r.dir);
	}
}

// Tables whose counts, lengths or offsets do not fit the file are refused
// whole: nothing is registered and nothing is sized by the bad number.
TEST_F(PackTest, DamagedTablesAreRefusedWhole) {
	std::string good = build_pack({ { "res://a.txt", "AAAA" }, { "res://b.txt", "BB" } });
	// Byte positions in `good`: count at 84, first path length at 88, its
	// offset at 92 + 11, its size at 100 + 11.
	auto patched = [&](size_t p_at, const std::string &p_bytes) {
		// Patches a copy, so every row starts from the intact bytes. The replacement is as long as
		// what it covers, which keeps all later positions and the file size unchanged.
		std::string s = good;
		s.replace(p_at, p_bytes.size(), p_bytes);
		return s;
	};
	// The count is compared with a division of the bytes left, which cannot overflow as a product
	// of count and entry size could.
	const std::string count_msg = "Condition ' uint64_t(file_count) > bytes_left / PACK_KLPC_ENTRY_FIXED ' is true. returned: false";
	const std::string len_msg = "Condition ' bytes_left < PACK_KLPC_ENTRY_FIXED || path_len > bytes_left - PACK_KLPC_ENTRY_FIXED ' is true. returned: false";
	// The size is compared with the room left after the offset instead of adding the two. With
	// offset 2^64 - 4 and the first entry's size of 4, a sum would wrap to 0 and pass.
	const std::string data_msg = "Condition ' e.offset != 0 && (e.offset > file_len || e.size > file_len - e.offset) ' is true. returned: false";
	// The truncated table ends at byte 120, which leaves 32 bytes after the count for two entries,
	// so it already fails on the count and no entry is read.
	struct Row {
		const char *what;
		std::string bytes;
		std::string message;
	} rows[] = {
		{ "count 2^31-1", patched(84, u32le(0x7FFFFFFF)), count_msg },
		{ "count one too many", patched(84, u32le(3)), count_msg },
		{ "path length near 2^32", patched(88, u32le(0xFFFFFFF0)), len_msg },
		{ "path length past the end", patched(88, u32le(200)), len_msg },
		{ "offset near 2^64", patched(103, u64le(~uint64_t(0) - 3)), data_msg },
		{ "size near 2^64", patched(111, u64le(~uint64_t(0))), data_msg },
		{ "size one past the end", patched(111, u64le(good.size() - 6 + 1)), data_msg },
		{ "truncated table", good.substr(0, 120), count_msg },
		{ "truncated header", good.substr(0, 60), "Condition ' f->eof_reached() || table_pos > p_end ' is true. returned: false" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		std::string p = write("bad.pck", r.bytes);
		OutputCapture cap;
		EXPECT_EQ(packs->add_pack(S(p)), ERR_FILE_UNRECOGNIZED);
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], r.message);
		EXPECT_FALSE(packs->has_path("res://a.txt"));
		// The entry of b.txt is not among the patched bytes, yet it must be absent too, because
		// one bad entry refuses the whole table.
		EXPECT_FALSE(packs->has_path("res://b.txt"));
	}
	// A negative count reads as an empty pack.
	EXPECT_EQ(packs->add_pack(S(write("neg.pck", patched(84, u32le(0x80000000))))), OK);
	EXPECT_FALSE(packs->has_path("res://a.txt"));
	// The unpatched pack still mounts.
	EXPECT_EQ(packs->add_pack(S(write("good.pck", good))), OK);
	EXPECT_EQ(read_all("res://b.txt"), "BB");
}

// A trailer that leads to no pack is passed over without a report, while a pack that is found but
// has a damaged table gives one.
TEST_F(PackTest, BadTrailersAreNotRecognised) {
	std::string host = "host file bytes";
	std::string glued = glue_pack(host, { { "res://a.txt", "A" } });
	// The right length is glued.size() - 12 - host.size(). The first row stores 2^64 - 12, which
	// would wrap to 0 if the trailer's 12 bytes were added, and one byte too many lands on the
	// last host byte instead of the magic.
	struct Row {
		const char *what;
		std::string bytes;
	} rows[] = {
		{ "length near 2^64", glued.substr(0, glued.size() - 12) + u64le(~uint64_t(0) - 11) + "KLPC" },
		{ "length past the start", glued.substr(0, glued.size() - 12) + u64le(glued.size()) + "KLPC" },
		{ "length off by one", glued.substr(0, glued.size() - 12) + u64le(glued.size() - 12 - host.size() + 1) + "KLPC" },
		{ "trailer only", u64le(0) + "KLPC" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		OutputCapture cap;
		EXPECT_EQ(packs->add_pack(S(write("bad.bin", r.bytes))), ERR_FILE_UNRECOGNIZED);
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_FALSE(packs->has_path("res://a.txt"));
	}
}

// A pack holding an entry under its own path still serves its other files;
// packs naming each other in a ring end in a failed open, not a crash.
TEST_F(PackTest, PacksThatNameThemselvesDoNotLoop) {
	std::string self = path("self.pck");
	ASSERT_EQ(mount("self.pck", { { self, "stale copy" }, { "res://x.txt", "x" } }), OK);
	EXPECT_EQ(read_all("res://x.txt"), "x");
	EXPECT_EQ(read_all(S(self)).substr(0, 4), "KLPC"); // the file system's copy

	// a.pck holds b.pck's path (a pack naming a.pck in turn) and x.txt.
	std::string a = path("ring_a.pck"), b = path("ring_b.pck");
	// Never written to disk: ring_b.pck exists only as an entry of ring_a.pck. Once both are
	// mounted, each pack's file is looked up inside the other.
	std::string inner = build_pack({ { a, "zz" } });
	ASSERT_EQ(mount("ring_a.pck", { { b, inner }, { "res://ring_x.txt", "ring" } }), OK);
	ASSERT_EQ(packs->add_pack(S(b)), OK); // served from a.pck
	OutputCapture cap;
	std::string got = read_all("res://ring_x.txt");
	EXPECT_LE(got.size(), 4u);
	ASSERT_FALSE(cap.errors().empty());
	EXPECT_EQ(cap.errors()[0], "Condition ' !f ' is true.");
}

TEST_F(PackTest, MissingPackFileGivesNoReader) {
	ASSERT_EQ(mount("gone.pck", { { "res://a.txt", "A" } }), OK);
	// The entry stays in the table after its pack is deleted, so the failure only shows when the
	// file is opened.
	ASSERT_EQ(remove(path("gone.pck").c_str()), 0);
	OutputCapture cap;
	EXPECT_EQ(read_all("res://a.txt"), "<none>");
	// Must be an assertion that stops the test, as the next line indexes the first element.
	ASSERT_FALSE(cap.errors().empty());
	EXPECT_EQ(cap.errors()[0], "Condition ' !f ' is true.");
}

} // namespace
