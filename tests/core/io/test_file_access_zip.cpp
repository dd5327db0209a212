/*************************************************************************/
/*  test_file_access_zip.cpp                                             */
/*************************************************************************/
#include "core/io/file_access_zip.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

typedef std::vector<uint8_t> Bytes;

// Half text, half noise: deflate really has to work on it.
Bytes zip_test_payload(size_t p_size) {
	// Blocks of 1000 bytes take turns: indexes 0 to 999 repeat a ten-character text, 1000 to 1999
	// are noise, and so on.
	Bytes out(p_size);
	// A fixed start value gives the same bytes on every run, so a failure can be repeated.
	uint32_t x = 12345;
	for (size_t i = 0; i < p_size; i++) {
		x = x * 1103515245u + 12345u;
		// Takes the top byte of the generator state, because the low bits of such a
		// multiply-and-add generator repeat after short periods.
		out[i] = (i / 1000) % 2 ? (uint8_t)(x >> 24) : (uint8_t)("varlo zip "[i % 10]);
	}
	return out;
}

const size_t ZIP_BIG = 300000;

// Where the archives are made, with the pack table and the zip source set
// up as start-up does.
class FileAccessZipTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	PackedData *packed = nullptr;
	// Kept in memory as the reference that every read from an archive is compared with.
	Bytes big;
	const std::string small = "hello zip\n";

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_zip", false));
		packed = memnew(PackedData);
		// Attached before any add_pack call, since the table hands zip files to this source.
		packed->add_pack_source(ZipArchive::get_singleton());
		big = zip_test_payload(ZIP_BIG);
		write_bytes(path("src/d/big.bin"), big);
		project.write_file(path("src/top.txt"), small);
	}
	void TearDown() override {
		memdelete(packed);
		project.release();
	}

	std::string path(const std::string &p_name) const { return project.root() + "/" + p_name; }
	static String S(const std::string &p_s) { return String::utf8(p_s.c_str()); }

	static void write_bytes(const std::string &p_path, const Bytes &p_bytes) {
		std::string dir = p_path.substr(0, p_path.rfind('/'));
		// The directory is made first, and the single quotes keep a path with spaces in one piece
		// for the shell.
		ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
		varlo_test::ScratchProject::write_file(p_path, std::string(p_bytes.begin(), p_bytes.end()));
	}

	// Runs a peer tool inside the source tree; a missing tool fails loudly.
	void run(const std::string &p_cmd) {
		// The && keeps the tool from running in the wrong directory when the cd fails.
		std::string cmd = "cd '" + path("src") + "' && " + p_cmd;
		ASSERT_EQ(system(cmd.c_str()), 0) << "peer command failed (is zip/python3 installed?): " << p_cmd;
	}

	// Python's zipfile writing d/big.bin and top.txt into p_out.
	void python_zip(const std::string &p_out, const char *p_method, bool p_streamed, const std::string &p_junk = "") {
		// With p_streamed the output is wrapped in an object without seek or tell. The zipfile
		// module then cannot go back to fill in the sizes, and writes them in a data descriptor
		// behind each entry's data. The junk goes into the same file before ZipFile starts, so the
		// archive is created at a non-zero file position.
		std::string script =
				"import zipfile,sys\n"
				"class Stream:\n"
				"  def __init__(s,f): s.f=f\n"
				"  def write(s,b): return s.f.write(b)\n"
				"  def flush(s): s.f.flush()\n"
				"out=open(sys.argv[1],'wb')\n"
				"out.write(sys.argv[4].encode())\n"
				"z=zipfile.ZipFile(Stream(out) if sys.argv[3]=='1' else out,'w',getattr(zipfile,sys.argv[2]))\n"
				"z.write('d/big.bin'); z.write('top.txt'); z.close(); out.close()\n";
		project.write_file(path("mk.py"), script);
		run("python3 '" + path("mk.py") + "' '" + p_out + "' " + p_method + " " + (p_streamed ? "1" : "0") + " '" + p_junk + "'");
	}

	// Expects a reader standing at position 0, because the buffer is sized by the whole length and
	// a later start would give a short count. It reads exactly to the end, which does not yet set
	// the end mark.
	Bytes read_all(FileAccess *p_f) {
		Bytes out(p_f->get_len());
		int got = p_f->get_buffer(out.data(), (int)out.size());
		EXPECT_EQ(got, (int)out.size());
		return out;
	}

	// p_from + p_count must not exceed the size of big, as the range is not checked here.
	Bytes slice(size_t p_from, size_t p_count) {
		return Bytes(big.begin() + p_from, big.begin() + p_from + p_count);
	}
};

TEST_F(FileAccessZipTest, ReadsArchivesOfPeerToolsByteForByte) {
	// The rows combine stored and deflated data, sizes in the header or behind the data, and bytes
	// in front of the archive, since each combination changes where an entry's data begins or how
	// its length is known.
	struct Case {
		const char *name;
		const char *kind; // "zip" options, or python method
		bool python;
		bool streamed;
		const char *junk;
	};
	const Case cases[] = {
		{ "zip_stored.zip", "-0", false, false, "" },
		{ "zip_deflated.zip", "-9", false, false, "" },
		{ "py_stored.pcz", "ZIP_STORED", true, false, "" },
		{ "py_deflated.zip", "ZIP_DEFLATED", true, false, "" },
		{ "py_stored_dd.zip", "ZIP_STORED", true, true, "" },
		{ "py_deflated_dd.zip", "ZIP_DEFLATED", true, true, "" },
		{ "py_junk.zip", "ZIP_DEFLATED", true, false, "#!/bin/sh junk before the archive\n" },
		{ "py_junk_stored.zip", "ZIP_STORED", true, false, "#!/bin/sh junk before the archive\n" },
		// glued behind other bytes after the fact: offsets stay archive-relative
		{ "glued_stored.zip", "-0", false, false, "ELF-like bytes in front\n" },
		{ "glued_deflated.zip", "-9", false, false, "ELF-like bytes in front\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string out = path(c.name);
		if (c.python)
			python_zip(out, c.kind, c.streamed, c.junk);
		else
			run(std::string("zip -q -X ") + c.kind + " '" + out + "' d/big.bin top.txt");
		// For the zip tool the junk is put in front of a finished archive, so the offsets stored
		// in it are too small by the junk's length: 24 for a 24-byte prefix.
		if (!c.python && c.junk[0])
			project.write_file(out, c.junk + project.read_file(out));
		// The table is shared by all rows and each archive holds the same two names, so the checks
		// below depend on the latest mount taking them over.
		ASSERT_EQ(packed->add_pack(S(out)), OK);

		// Through the ordinary open, which asks the pack table first.
		FileAccess *f = FileAccess::open("res://d/big.bin", FileAccess::READ);
		ASSERT_NE(f, nullptr);
		EXPECT_TRUE(FileAccess::exists("res://top.txt"));
		EXPECT_EQ(f->get_len(), ZIP_BIG);
		EXPECT_TRUE(read_all(f) == big);
		EXPECT_EQ(f->get_pos(), ZIP_BIG);
		// Reading exactly up to the end leaves the mark off. Only the next read, which finds no
		// byte, returns 0 and sets it.
		EXPECT_FALSE(f->eof_reached());
		EXPECT_EQ(f->get_8(), 0);
		EXPECT_TRUE(f->eof_reached());
		EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
		memdelete(f);

		// Asks the pack table directly, which leaves out any fallback to the file system.
		f = packed->try_open_path("res://top.txt");
		ASSERT_NE(f, nullptr);
		Bytes t = read_all(f);
		EXPECT_EQ(std::string(t.begin(), t.end()), small);
		memdelete(f);
	}
}

TEST_F(FileAccessZipTest, SeeksForwardAndBackInsideEntries) {
	// Stored data can be reached by moving the file position, while deflated data can only be read
	// forward, so seeking needs both kinds tested.
	for (const char *opt : { "-0", "-6" }) {
		SCOPED_TRACE(opt);
		std::string out = path(std::string("seek") + opt + ".zip");
		run(std::string("zip -q ") + opt + " '" + out + "' d/big.bin");
		ASSERT_EQ(packed->add_pack(S(out)), OK);
		FileAccess *f = packed->try_open_path("res://d/big.bin");
		ASSERT_NE(f, nullptr);

		// forward, back to 0, back into the middle, forward again
		const size_t at[] = { 250000, 0, 123457, 200001, 7 };
		// Each pass leaves the position 1000 bytes further on. The second therefore goes back from
		// 251000 to 0, which in deflated data means decompressing again from the start.
		for (size_t pos : at) {
			f->seek(pos);
			EXPECT_EQ(f->get_pos(), pos);
			Bytes got(1000);
			// Stops the test on a short count, because the comparison below needs all 1000 bytes.
			ASSERT_EQ(f->get_buffer(got.data(), 1000), 1000);
			EXPECT_TRUE(got == slice(pos, 1000)) << "at " << pos;
		}

		// From the end: the last 10 bytes, then nothing.
		f->seek_end(-10);
		Bytes tail(20);
		EXPECT_EQ(f->get_buffer(tail.data(), 20), 10);
		// Just the first ten bytes are compared, as the rest of the buffer was never filled by the
		// read.
		EXPECT_TRUE(Bytes(tail.begin(), tail.begin() + 10) == slice(ZIP_BIG - 10, 10));
		EXPECT_TRUE(f->eof_reached());

		// Past the end: stops at the end, the next read gives nothing.
		f->seek(ZIP_BIG + 5000);
		// The position is held at 300000 instead of 305000, so it never goes beyond the entry's
		// length.
		EXPECT_EQ(f->get_pos(), ZIP_BIG);
		EXPECT_EQ(f->get_8(), 0);
		EXPECT_TRUE(f->eof_reached());
		memdelete(f);
	}
}

// zip -r stores the directories themselves as entries ending in "/"; they
// must not turn into nameless files that cut a listing short.
TEST_F(FileAccessZipTest, DirectoryEntriesAreNotFiles) {
	// Option -r together with the argument d is what makes the tool store an entry for the
	// directory itself.
	run("zip -q -r '" + path("r.zip") + "' d top.txt");
	ASSERT_EQ(packed->add_pack(S(path("r.zip"))), OK);
	EXPECT_FALSE(packed->has_path("res://d/"));
	DirAccessPack dir;
	// The directory is still known although its own entry was skipped, because the path of
	// d/big.bin implies it.
	ASSERT_EQ(dir.change_dir("res://d"), OK);
	dir.list_dir_begin();
	std::vector<std::string> names;
	for (String n = dir.get_next(); n != ""; n = dir.get_next())
		names.push_back(n.utf8().get_data());
	EXPECT_EQ(names, std::vector<std::string>({ "big.bin" }));
}

// A file read to its end and sought back to the start must read again as
// a fresh one; a kept end mark would stop an eof_reached() loop at once.
TEST_F(FileAccessZipTest, SeekingBackClearsTheEndMark) {
	run("zip -q '" + path("t.zip") + "' top.txt");
	ASSERT_EQ(packed->add_pack(S(path("t.zip"))), OK);
	FileAccess *f = packed->try_open_path("res://top.txt");
	ASSERT_NE(f, nullptr);
	read_all(f);
	// read_all stops right at the end without setting the mark, so one more read is needed before
	// the seek has anything to clear.
	f->get_8();
	ASSERT_TRUE(f->eof_reached());
	f->seek(0);
	EXPECT_FALSE(f->eof_reached());
	std::string text;
	while (true) {
		uint8_t c = f->get_8();
		// The mark is checked after the read because only a read that fails sets it. For the
		// 10-byte text the eleventh get_8 does so, and its byte is dropped.
		if (f->eof_reached())
			break;
		text += (char)c;
	}
	EXPECT_EQ(text, small);
	memdelete(f);
}

TEST_F(FileAccessZipTest, TwoEntriesKeepTheirOwnPositions) {
	run("zip -q '" + path("two.zip") + "' d/big.bin top.txt");
	ASSERT_EQ(packed->add_pack(S(path("two.zip"))), OK);
	// Both readers open the same entry, so a position or decompression state shared through the
	// archive would show at once.
	FileAccess *a = packed->try_open_path("res://d/big.bin");
	FileAccess *b = packed->try_open_path("res://d/big.bin");
	ASSERT_TRUE(a && b);
	// The calls alternate on purpose: moving a must not disturb b's start, and b's read must not
	// disturb where a continues. The final positions are 100000 + 1 and 2.
	a->seek(100000);
	EXPECT_EQ(b->get_8(), big[0]);
	EXPECT_EQ(a->get_8(), big[100000]);
	EXPECT_EQ(b->get_8(), big[1]);
	EXPECT_EQ(a->get_pos(), 100001u);
	EXPECT_EQ(b->get_pos(), 2u);
	memdelete(a);
	memdelete(b);
}

TEST_F(FileAccessZipTest, AcceptsOnlyZipAndPczExtensionsInAnyCase) {
	run("zip -q '" + path("x.zip") + "' top.txt");
	struct Case {
		const char *name;
		Error expected;
	};
	// Every row is a copy of one good archive, so only the name can decide. In "d.zip.bak" the
	// last extension counts, and "zip" has no dot and so no extension.
	const Case cases[] = {
		{ "a.ZIP", OK },
		{ "b.PcZ", OK },
		{ "c.pcz", OK },
		{ "d.zip.bak", ERR_FILE_UNRECOGNIZED },
		{ "e.pck", ERR_FILE_UNRECOGNIZED },
		{ "zip", ERR_FILE_UNRECOGNIZED },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(system(("cp '" + path("x.zip") + "' '" + path(c.name) + "'").c_str()), 0);
		OutputCapture cap;
		EXPECT_EQ(packed->add_pack(S(path(c.name))), c.expected);
	}
	EXPECT_TRUE(ZipArchive::get_singleton()->file_exists("res://top.txt"));
	EXPECT_FALSE(ZipArchive::get_singleton()->file_exists("res://nothing"));
}

TEST_F(FileAccessZipTest, RefusesWritesAndUnknownEntries) {
	run("zip -q '" + path("w.zip") + "' top.txt");
	ASSERT_EQ(packed->add_pack(S(path("w.zip"))), OK);
	FileAccess *f = packed->try_open_path("res://top.txt");
	ASSERT_NE(f, nullptr);
	OutputCapture cap;
	f->store_8(1);
	// The refused reopen still closes the reader, so afterwards it is not open and reports
	// ERR_UNCONFIGURED rather than going on with the old entry.
	EXPECT_EQ(f->reopen("res://top.txt", FileAccess::WRITE), FAILED);
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->get_error(), ERR_UNCONFIGURED);
	EXPECT_EQ(ZipArchive::get_singleton()->get_file_handle("res://missing"), nullptr);
	// One report per refused call, in call order. The last shows __null because that is what NULL
	// expands to with GCC and Clang.
	std::vector<std::string> expected = {
		"Method/Function Failed.",
		"Condition ' p_mode_flags & FileAccess::WRITE ' is true. returned: FAILED",
		"Condition ' !file_exists(p_file) ' is true. returned: __null",
	};
	EXPECT_EQ(cap.errors(), expected);
	memdelete(f);
}

// Little-endian patching of archive bytes.
void zip_put(std::string &r_s, size_t p_at, uint64_t p_v, int p_bytes) {
	for (int i = 0; i < p_bytes; i++)
		r_s[p_at + i] = (char)(p_v >> (8 * i));
}

TEST_F(FileAccessZipTest, HostileArchivesAreRefusedWithoutReadingBeyondTheFile) {
	run("zip -q -0 '" + path("s.zip") + "' top.txt");
	run("zip -q -9 '" + path("z.zip") + "' d/big.bin");
	const std::string stored = project.read_file(path("s.zip"));
	const std::string deflated = project.read_file(path("z.zip"));
	// Searches from the end, as the central directory lies behind the entry data, where the same
	// four bytes might turn up by chance. Each archive has one entry, so the last match is its
	// record.
	size_t s_cd = stored.rfind(std::string("PK\1\2", 4));
	size_t z_cd = deflated.rfind(std::string("PK\1\2", 4));
	size_t s_end = stored.rfind(std::string("PK\5\6", 4));
	ASSERT_TRUE(s_cd != std::string::npos && z_cd != std::string::npos && s_end != std::string::npos);

	struct Case {
		const char *name;
		std::string bytes;
		const char *entry;
		const char *error;
	};
	std::vector<Case> cases;
	{ // stored entry whose both sizes claim more than the file holds
		std::string s = stored;
		// In a central directory record the compressed size is at offset 20 and the uncompressed
		// size at 24. Both get the same value, so the entry fails for its size and not because the
		// two disagree.
		zip_put(s, s_cd + 20, 0x7FFFFFF0, 4);
		zip_put(s, s_cd + 24, 0x7FFFFFF0, 4);
		cases.push_back({ "stored_lies.zip", s, "res://top.txt", "Method/Function Failed, returning: __null" });
	}
	{ // stored entry whose sizes disagree
		std::string s = stored;
		// Stored data is not transformed, so both sizes must be equal. Here they are 10 and 11.
		zip_put(s, s_cd + 24, small.size() + 1, 4);
		cases.push_back({ "stored_mismatch.zip", s, "res://top.txt", "Method/Function Failed, returning: __null" });
	}
	{ // deflated entry claiming 4 GiB of output
		std::string s = deflated;
		// Deflate expands by at most about 1032 to 1, so an archive of this size cannot produce
		// nearly 4 GiB, and the claim must not decide an allocation.
		zip_put(s, z_cd + 24, 0xFFFFFFF0u, 4);
		cases.push_back({ "deflate_bomb.zip", s, "res://d/big.bin", "Method/Function Failed, returning: __null" });
	}
	{ // compressed size beyond the file
		std::string s = deflated;
		zip_put(s, z_cd + 20, 0x7FFFFFF0, 4);
		cases.push_back({ "deflate_beyond.zip", s, "res://d/big.bin", "Method/Function Failed, returning: __null" });
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		project.write_file(path(c.name), c.bytes);
		// Mounting succeeds because the false sizes are only noticed when the entry is opened.
		ASSERT_EQ(packed->add_pack(S(path(c.name))), OK);
		OutputCapture cap;
		EXPECT_EQ(packed->try_open_path(c.entry), nullptr);
		// Two reports in a fixed order: first the archive refuses the handle, then the reader
		// finds that it has none.
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ c.error, "Condition ' !zfile ' is true. returned: FAILED" }));
	}

	// Truncated: no directory to read.
	project.write_file(path("cut.zip"), deflated.substr(0, deflated.size() / 2));
	{
		OutputCapture cap;
		// A zip archive is read starting from the record at its very end, and the cut removes that
		// record.
		EXPECT_EQ(packed->add_pack(S(path("cut.zip"))), ERR_FILE_UNRECOGNIZED);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !zfile ' is true. returned: false" }));
	}

	// A directory announcing 60000 entries where there is one: only the real
	// one is listed, and the listing ends.
	std::string many = stored;
	// Offsets 8 and 10 of the end record hold the entry count for this disk and for the whole
	// archive. Both are changed, since differing counts would mark an archive split over several
	// disks.
	zip_put(many, s_end + 8, 60000, 2);
	zip_put(many, s_end + 10, 60000, 2);
	project.write_file(path("many.zip"), many);
	{
		OutputCapture cap;
		EXPECT_EQ(packed->add_pack(S(path("many.zip"))), OK);
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
	}
	// The one real entry must still open after the inflated count.
	FileAccess *f = packed->try_open_path("res://top.txt");
	ASSERT_NE(f, nullptr);
	memdelete(f);
}

// minizip learns how many bytes really came: a read cut short by the end
// of the file reports the short count, not the count asked for.
TEST_F(FileAccessZipTest, PackTableReportsShortReads) {
	// The content need not be a zip archive, because only the callbacks are used here and minizip
	// never parses it.
	project.write_file(path("ten.zip"), "0123456789");
	FileAccess *f = FileAccess::open(S(path("ten.zip")), FileAccess::READ);
	ASSERT_NE(f, nullptr);
	zlib_filefunc_def io = zip_pack_io(f);
	// The file is already open, so the open callback just hands back the opaque pointer, and it
	// refuses write mode with null.
	ASSERT_EQ(io.zopen_file(io.opaque, "ten.zip", ZLIB_FILEFUNC_MODE_READ), io.opaque);
	EXPECT_EQ(io.zopen_file(io.opaque, "ten.zip", ZLIB_FILEFUNC_MODE_WRITE), nullptr);
	// The offset is added to the length, so 4 from the end gives 10 + 4 = 14, a position past the
	// last byte.
	EXPECT_EQ(io.zseek_file(io.opaque, f, 4, ZLIB_FILEFUNC_SEEK_END), 0);
	EXPECT_EQ(io.ztell_file(io.opaque, f), 14);
	EXPECT_EQ(io.zseek_file(io.opaque, f, 6, ZLIB_FILEFUNC_SEEK_SET), 0);
	// Zero-filled, so after the four bytes read the buffer is a terminated string.
	char buf[20] = {};
	EXPECT_EQ(io.zread_file(io.opaque, f, buf, 20), 4u);
	EXPECT_EQ(std::string(buf), "6789");
	EXPECT_EQ(io.zwrite_file(io.opaque, f, buf, 4), 0u);
	EXPECT_EQ(io.zerror_file(io.opaque, f), 1);
	// Closing through the callback closes the file but does not delete the object, which stays
	// with the caller and is freed below.
	EXPECT_EQ(io.zclose_file(io.opaque, f), 0);
	EXPECT_FALSE(f->is_open());
	memdelete(f);
}

// Offsets above 2 GiB reach the file unchanged.
TEST_F(FileAccessZipTest, FileSlotTableSeeksBeyondTwoGiB) {
	std::string sparse = path("sparse.bin");
	// The comma expression creates the empty file before truncate grows it to 3 GiB. Growing it
	// this way writes no data, so the test stays quick.
	ASSERT_EQ(truncate((project.write_file(sparse, ""), sparse.c_str()), 3ull << 30), 0);
	FileAccess *slot = nullptr;
	// This table keeps its file in the slot: opening fills it and closing sets it back to null.
	// That is why the calls below can pass null as the stream.
	zlib_filefunc_def io = zipio_create_io_from_file(&slot);
	ASSERT_EQ(io.zopen_file(io.opaque, sparse.c_str(), ZLIB_FILEFUNC_MODE_READ), io.opaque);
	ASSERT_NE(slot, nullptr);
	// The position is 3221225468, above the 2147483647 that a signed 32-bit value can hold, so any
	// narrowing on the way would turn it into a wrong offset.
	EXPECT_EQ(io.zseek_file(io.opaque, nullptr, (3ul << 30) - 4, ZLIB_FILEFUNC_SEEK_SET), 0);
	EXPECT_EQ(io.ztell_file(io.opaque, nullptr), (long)((3ul << 30) - 4));
	EXPECT_EQ(io.zseek_file(io.opaque, nullptr, 0, ZLIB_FILEFUNC_SEEK_END), 0);
	EXPECT_EQ(io.ztell_file(io.opaque, nullptr), (long)(3ul << 30));
	EXPECT_EQ(io.zclose_file(io.opaque, nullptr), 0);
	EXPECT_EQ(slot, nullptr);
	// With the slot empty the error callback must still answer, and gives 0.
	EXPECT_EQ(io.zerror_file(io.opaque, nullptr), 0);

	// Takes an item count and an item size, so 3 and 7 give 21 bytes, and the block is expected to
	// be zeroed.
	uint8_t *block = (uint8_t *)zipio_alloc(nullptr, 3, 7);
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(Bytes(block, block + 21), Bytes(21, 0));
	// The block has to go back through the matching free callback.
	zipio_free(nullptr, block);
}

} // namespace
