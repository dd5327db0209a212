/*************************************************************************/
/*  test_file_access_compressed.cpp                                      */
/*************************************************************************/
#include "compression_test_data.h"
#include "core/io/compression.h"
#include "core/io/file_access_compressed.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace compression_test;
using varlo_test::OutputCapture;

// Checks the block-compressed file wrapper against its on-disk layout, its behaviour as a seekable
// file and its handling of damaged input. The fixture gives each test a scratch directory; write
// produces a file through the wrapper, while packed_block and u32le build the expected bytes
// independently of it. A file holds a magic, the mode, the block size, the total length, one
// compressed size per block, the blocks and the magic again. Tests that expect error reports
// capture them and compare their text or number, so the wording of a failed condition matters
// here.
typedef std::vector<uint8_t> Bytes;

std::string u32le(uint32_t p_v) {
	std::string s(4, '\0');
	// Lowest byte first, whatever the byte order of the host: 4096 becomes 00 10 00 00.
	for (int i = 0; i < 4; i++)
		s[i] = (char)(p_v >> (8 * i));
	return s;
}

std::string packed_block(const Bytes &p_bytes, Compression::Mode p_mode) {
	// The buffer has the worst-case size for the mode; only the n bytes really produced are
	// returned, since the layout tests compare files byte for byte.
	Bytes out(Compression::get_max_compressed_buffer_size((int)p_bytes.size(), p_mode));
	int n = Compression::compress(out.data(), p_bytes.data(), (int)p_bytes.size(), p_mode);
	return std::string(out.begin(), out.begin() + n);
}

// Everything in a scratch directory reached by plain paths.
class FileAccessCompressedTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;

	void SetUp() override { ASSERT_TRUE(project.make("varlo_fac", false)); }
	void TearDown() override { project.release(); }

	std::string path(const char *p_name) const { return project.root() + "/" + p_name; }
	static String S(const std::string &p_s) { return String::utf8(p_s.c_str()); }

	// Pass a null p_magic to leave the wrapper unconfigured; p_mode and p_block are then ignored.
	// A failing ASSERT in here leaves only this helper, so the calling test still runs on.
	void write(const std::string &p_path, const Bytes &p_data, const char *p_magic, Compression::Mode p_mode, int p_block) {
		FileAccessCompressed fac;
		if (p_magic)
			fac.configure(p_magic, p_mode, p_block);
		ASSERT_EQ(fac._open(S(p_path), FileAccess::WRITE), OK);
		fac.store_buffer(p_data.data(), (int)p_data.size());
		// While writing, the length is that of the uncompressed data stored so far.
		EXPECT_EQ(fac.get_len(), p_data.size());
		fac.close();
		EXPECT_FALSE(fac.is_open());
	}

	// Hands the file after its 4-byte magic to a reader, as a format that
	// checks the magic itself does.
	Error open_after_magic(FileAccessCompressed &r_fac, const std::string &p_path) {
		FileAccess *base = FileAccess::open(S(p_path), FileAccess::READ);
		// EXPECT rather than ASSERT, because ASSERT returns without a value and this method
		// returns an Error; hence the separate null check.
		EXPECT_NE(base, nullptr);
		if (!base)
			return ERR_FILE_CANT_OPEN;
		base->seek(4);
		// Neither this helper nor its callers delete base afterwards, whatever the result.
		return r_fac.open_after_magic(base);
	}
};

TEST_F(FileAccessCompressedTest, WritesTheBlockLayout) {
	Bytes ten = make_data(DATA_TEXT, 10);
	Bytes full = make_data(DATA_MIXED, 8192);
	Bytes none;
	write(path("ten"), ten, "RSCC", Compression::MODE_FASTLZ, 4096);
	write(path("full"), full, "RSCC", Compression::MODE_FASTLZ, 4096);
	// Nothing is stored here, yet the file still gets one block, because the block count is length
	// / block size + 1.
	write(path("empty"), none, nullptr, Compression::MODE_FASTLZ, 0);

	std::string b = packed_block(ten, Compression::MODE_FASTLZ);
	// One block: 10 / 4096 + 1 = 1. The size table therefore has a single entry and the block
	// starts at byte 20.
	EXPECT_EQ(project.read_file(path("ten")), "RSCC" + u32le(0) + u32le(4096) + u32le(10) + u32le(b.size()) + b + "RSCC");

	// 8192 bytes make two full blocks and a third, empty one.
	std::string b0 = packed_block(Bytes(full.begin(), full.begin() + 4096), Compression::MODE_FASTLZ);
	std::string b1 = packed_block(Bytes(full.begin() + 4096, full.end()), Compression::MODE_FASTLZ);
	std::string b2 = packed_block(Bytes(), Compression::MODE_FASTLZ);
	// FastLZ input shorter than 16 bytes is padded with zeros before packing, so an empty block
	// and one of 16 zeros pack alike.
	EXPECT_EQ(b2, packed_block(Bytes(16, 0), Compression::MODE_FASTLZ));
	EXPECT_EQ(project.read_file(path("full")), "RSCC" + u32le(0) + u32le(4096) + u32le(8192) + u32le(b0.size()) + u32le(b1.size()) + u32le(b2.size()) + b0 + b1 + b2 + "RSCC");

	// Not configured: "VCMP", Deflate, 16 KiB blocks.
	std::string e = packed_block(none, Compression::MODE_DEFLATE);
	EXPECT_EQ(project.read_file(path("empty")), "VCMP" + u32le(1) + u32le(16384) + u32le(0) + u32le(e.size()) + e + "VCMP");
}

TEST_F(FileAccessCompressedTest, ReadsBackWhatWasWritten) {
	struct Case {
		Compression::Mode mode;
		int block;
		int length;
	};
	// Lengths sit around the block boundary, where the count changes: 4095 bytes make one block,
	// while 4096 make a full one and an empty one. With blocks of 7, 100 bytes make 15 blocks, the
	// last holding 2 bytes. The 70000-byte case fits into one block, large enough for FastLZ to
	// switch levels.
	const Case cases[] = {
		{ Compression::MODE_FASTLZ, 4096, 0 },
		{ Compression::MODE_FASTLZ, 4096, 10 },
		{ Compression::MODE_FASTLZ, 4096, 4095 },
		{ Compression::MODE_FASTLZ, 4096, 4096 },
		{ Compression::MODE_FASTLZ, 4096, 4097 },
		{ Compression::MODE_FASTLZ, 4096, 8192 },
		{ Compression::MODE_FASTLZ, 7, 100 }, // blocks below FastLZ's 16 bytes
		{ Compression::MODE_FASTLZ, 100000, 70000 }, // level 2 blocks
		{ Compression::MODE_DEFLATE, 16384, 0 },
		{ Compression::MODE_DEFLATE, 16384, 50000 },
		{ Compression::MODE_DEFLATE, 1000, 3000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.block) + " " + std::to_string(c.length));
		// Capturing starts before writing, so the check at the end of the loop covers both writing
		// and reading.
		OutputCapture cap;
		Bytes data = make_data(DATA_MIXED, c.length, c.length);
		write(path("f"), data, "VCMP", c.mode, c.block);

		// Whole, in odd-sized chunks.
		FileAccessCompressed fac;
		ASSERT_EQ(fac._open(S(path("f")), FileAccess::READ), OK);
		EXPECT_EQ(fac.get_len(), (uint64_t)c.length);
		Bytes back;
		// 777 divides none of the larger block sizes, so reads straddle block boundaries: with
		// blocks of 1000, the second read covers 777 to 1553.
		uint8_t chunk[777];
		int n;
		while ((n = fac.get_buffer(chunk, sizeof(chunk))) > 0)
			back.insert(back.end(), chunk, chunk + n);
		EXPECT_TRUE(back == data);
		EXPECT_TRUE(fac.eof_reached());
		// Reading past the end does not move the position beyond the length.
		EXPECT_EQ(fac.get_pos(), (uint64_t)c.length);

		// Byte by byte, after seeking back to the start.
		fac.seek(0);
		// Seeking clears the end-of-file flag left by the chunked read.
		EXPECT_FALSE(fac.eof_reached());
		back.clear();
		for (int i = 0; i < c.length; i++)
			back.push_back(fac.get_8());
		EXPECT_TRUE(back == data);
		// Reading the last byte does not raise the flag yet; it takes the next read, which has
		// nothing to return and gives 0.
		EXPECT_FALSE(fac.eof_reached());
		EXPECT_EQ(fac.get_8(), 0);
		EXPECT_TRUE(fac.eof_reached());
		EXPECT_EQ(fac.get_error(), ERR_FILE_EOF);
		// Running into the end of the file is a normal state and prints no error.
		EXPECT_EQ(cap.text(), "");
	}
}

TEST_F(FileAccessCompressedTest, EndOfFileComesOnlyWithAShortRead) {
	Bytes data = make_data(DATA_RANDOM, 130);
	write(path("f"), data, "VCMP", Compression::MODE_FASTLZ, 64);
	FileAccessCompressed fac;
	ASSERT_EQ(fac._open(S(path("f")), FileAccess::READ), OK);
	uint8_t buf[100];

	fac.seek(100);
	// 130 bytes in blocks of 64 make blocks of 64, 64 and 2, so this read starts in the second
	// block and ends exactly with the third.
	EXPECT_EQ(fac.get_buffer(buf, 30), 30);
	EXPECT_FALSE(fac.eof_reached());
	EXPECT_EQ(fac.get_error(), OK);
	EXPECT_EQ(fac.get_pos(), 130u);
	EXPECT_TRUE(Bytes(buf, buf + 30) == Bytes(data.begin() + 100, data.end()));

	fac.seek(100);
	// Only 30 of the 100 bytes asked for exist; the short count and the flag come together.
	EXPECT_EQ(fac.get_buffer(buf, 100), 30);
	EXPECT_TRUE(fac.eof_reached());
	EXPECT_EQ(fac.get_error(), ERR_FILE_EOF);
	EXPECT_EQ(fac.get_buffer(buf, 1), 0);
}

TEST_F(FileAccessCompressedTest, SeeksAcrossBlocks) {
	Bytes data = make_data(DATA_MIXED, 1000, 2);
	write(path("f"), data, "VCMP", Compression::MODE_DEFLATE, 64);
	FileAccessCompressed fac;
	ASSERT_EQ(fac._open(S(path("f")), FileAccess::READ), OK);
	// The order matters as much as the values. 999 then 0 jumps from the last block to the first,
	// 63 to 65 walks over a boundary, 640 is the first byte of a block, and 128 followed by 127
	// steps back into the previous block.
	const int positions[] = { 999, 0, 63, 64, 65, 640, 128, 127, 500, 1 };
	for (int p : positions) {
		SCOPED_TRACE(p);
		fac.seek(p);
		EXPECT_EQ(fac.get_pos(), (uint64_t)p);
		EXPECT_EQ(fac.get_8(), data[p]);
		EXPECT_EQ(fac.get_pos(), (uint64_t)p + 1);
	}
	fac.seek_end(-3);
	EXPECT_EQ(fac.get_pos(), 997u);
	EXPECT_EQ(fac.get_8(), data[997]);

	// The position just past the last byte is a valid target; one further is refused below.
	fac.seek_end();
	EXPECT_EQ(fac.get_pos(), 1000u);
	EXPECT_EQ(fac.get_8(), 0);
	EXPECT_TRUE(fac.eof_reached());

	OutputCapture cap;
	// A known good position, so that the refused seeks can be shown to leave it alone.
	fac.seek(500);
	fac.seek(1001);
	fac.seek_end(1);
	// 1000 - 2000 is negative and, taken as an unsigned position, becomes a huge one. It therefore
	// fails the same upper bound check as 1001 does.
	fac.seek_end(-2000);
	EXPECT_EQ(cap.errors(), std::vector<std::string>(3, "Condition ' p_position>read_total ' is true."));
	EXPECT_EQ(fac.get_pos(), 500u);
	EXPECT_EQ(fac.get_8(), data[500]);
}

TEST_F(FileAccessCompressedTest, WritingSeeksAndOverwrites) {
	FileAccessCompressed fac;
	fac.configure("VCMP", Compression::MODE_FASTLZ, 4096);
	ASSERT_EQ(fac._open(S(path("f")), FileAccess::WRITE), OK);
	Bytes data = make_data(DATA_RANDOM, 300);
	fac.store_buffer(data.data(), 300);
	EXPECT_EQ(fac.get_pos(), 300u);
	fac.seek(100);
	// One byte and then four move the position from 100 to 105. All of this lies below the 300
	// bytes already stored, so the length stays.
	fac.store_8(0x5A);
	fac.store_32(0x01020304);
	EXPECT_EQ(fac.get_pos(), 105u);
	EXPECT_EQ(fac.get_len(), 300u);
	EXPECT_FALSE(fac.eof_reached());
	{
		OutputCapture cap;
		// A writer can seek only up to the furthest byte written; there is no way to leave a gap.
		fac.seek(301);
		EXPECT_EQ(fac.get_8(), 0);
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_position>write_max ' is true.", "Condition ' writing ' is true. returned: 0" }));
	}
	// The position is still 105 after the refused seek, so it has to be moved to the end before
	// appending.
	fac.seek(300);
	fac.store_8(0xEE); // appending at the end grows the length
	fac.close();

	data[100] = 0x5A;
	// store_32 writes the lowest byte first, so 0x01020304 lands as 4, 3, 2, 1.
	data[101] = 4, data[102] = 3, data[103] = 2, data[104] = 1;
	data.push_back(0xEE);
	FileAccessCompressed rd;
	rd.configure("VCMP", Compression::MODE_DEFLATE, 16384); // ignored: the header rules
	ASSERT_EQ(rd._open(S(path("f")), FileAccess::READ), OK);
	Bytes back(301);
	EXPECT_EQ(rd.get_buffer(back.data(), 301), 301);
	EXPECT_TRUE(back == data);
	OutputCapture cap;
	rd.store_8(1);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !writing ' is true." });
}

TEST_F(FileAccessCompressedTest, DestroyingAWriterWritesTheFile) {
	Bytes data = make_data(DATA_TEXT, 5000);
	{
		// The inner scope ends the writer's life before the file is read: without a call to close,
		// the destructor has to do the writing.
		FileAccessCompressed fac;
		fac.configure("XY", Compression::MODE_FASTLZ, 1024);
		ASSERT_EQ(fac._open(S(path("f")), FileAccess::WRITE), OK);
		fac.store_buffer(data.data(), 5000);
	}
	std::string raw = project.read_file(path("f"));
	// The substr calls below need room for a magic at both ends; on a shorter string the offset
	// size - 4 would wrap.
	ASSERT_GE(raw.size(), 8u);
	// A magic shorter than four characters is filled up with spaces.
	EXPECT_EQ(raw.substr(0, 4), "XY  ");
	EXPECT_EQ(raw.substr(raw.size() - 4), "XY  ");
	FileAccessCompressed fac;
	// A reader needs the same short magic, which is padded in the same way before it is compared.
	fac.configure("XY", Compression::MODE_FASTLZ, 1024);
	ASSERT_EQ(fac._open(S(path("f")), FileAccess::READ), OK);
	Bytes back(5000);
	EXPECT_EQ(fac.get_buffer(back.data(), 5000), 5000);
	EXPECT_TRUE(back == data);
}

TEST_F(FileAccessCompressedTest, MagicSelectsTheFiles) {
	// Only the first four characters of a longer magic count.
	write(path("r"), make_data(DATA_TEXT, 50), "RSCCX", Compression::MODE_FASTLZ, 4096);
	EXPECT_EQ(project.read_file(path("r")).substr(0, 4), "RSCC");

	FileAccessCompressed plain;
	// An unconfigured reader expects "VCMP". The failed attempt leaves the object closed and
	// reusable, as the next lines show.
	EXPECT_EQ(plain._open(S(path("r")), FileAccess::READ), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(plain.is_open());
	plain.configure("RSCC", Compression::MODE_FASTLZ, 4096);
	EXPECT_EQ(plain._open(S(path("r")), FileAccess::READ), OK);
	EXPECT_EQ(plain.get_len(), 50u);

	// A format that read the magic itself hands over the rest.
	FileAccessCompressed after;
	EXPECT_EQ(open_after_magic(after, path("r")), OK);
	EXPECT_EQ(after.get_len(), 50u);

	project.write_file(path("short"), "RS");
	// plain is still open on the previous file at this point. Opening again is allowed, and a
	// failure leaves the object closed instead of returning to the old file.
	EXPECT_EQ(plain._open(S(path("short")), FileAccess::READ), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(plain._open(S(path("missing")), FileAccess::READ), ERR_FILE_CANT_OPEN);
	// Works on a closed object, as it asks about the path and not about the open file.
	EXPECT_TRUE(plain.file_exists(S(path("r"))));
	EXPECT_FALSE(plain.file_exists(S(path("missing"))));
	EXPECT_EQ(plain._get_modified_time(S(path("r"))), 0u); // closed

	OutputCapture cap;
	EXPECT_EQ(plain._open(S(path("r")), FileAccess::READ_WRITE), ERR_UNAVAILABLE);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_mode_flags==READ_WRITE ' is true. returned: ERR_UNAVAILABLE" });
}

TEST_F(FileAccessCompressedTest, ClosedFileReportsEveryOperation) {
	FileAccessCompressed fac;
	OutputCapture cap;
	uint8_t b;
	fac.seek(0);
	fac.seek_end(0);
	EXPECT_EQ(fac.get_pos(), 0u);
	EXPECT_EQ(fac.get_len(), 0u);
	EXPECT_FALSE(fac.eof_reached());
	EXPECT_EQ(fac.get_8(), 0);
	EXPECT_EQ(fac.get_buffer(&b, 1), 0);
	fac.store_8(1);
	// get_error is the one call here that answers without a report, which is why eight messages
	// are expected for nine calls.
	EXPECT_EQ(fac.get_error(), OK);
	std::vector<std::string> expected = {
		"Condition ' !f ' is true.",
		"Condition ' !f ' is true.",
		"Condition ' !f ' is true. returned: 0",
		"Condition ' !f ' is true. returned: 0",
		"Condition ' !f ' is true. returned: false",
		"Condition ' !f ' is true. returned: 0",
		"Condition ' !f ' is true. returned: 0",
		"Condition ' !f ' is true.",
	};
	EXPECT_EQ(cap.errors(), expected);
}

// Headers from outside are checked against the file they sit in before
// anything is sized by them.
TEST_F(FileAccessCompressedTest, RefusesHeadersTheFileCannotHold) {
	Bytes data = make_data(DATA_TEXT, 100);
	std::string block = packed_block(data, Compression::MODE_FASTLZ);
	// Builds a file from raw header fields, so a case can state a block size or length that the
	// writer would not produce.
	auto file = [&](uint32_t p_mode, uint32_t p_bsize, uint32_t p_total, const std::string &p_rest) {
		return "VCMP" + u32le(p_mode) + u32le(p_bsize) + u32le(p_total) + p_rest;
	};
	const std::string good_rest = u32le(block.size()) + block + "VCMP";
	struct Case {
		const char *name;
		std::string bytes;
	};
	// Most cases change one field of a valid file. Block size 1 with length 0x7FFFFFFF calls for
	// 2^31 table entries. Block size 50 needs 100 / 50 + 1 = 3 sizes where one is present. In
	// "blocks adding up past the end" each size fits by itself but only one block is there. In the
	// last case Deflate, which reaches about 1032 to 1, could get some 3100 bytes out of 3, not
	// 4000.
	const Case cases[] = {
		{ "header cut short", "VCMP" + u32le(0) + u32le(4096) },
		{ "unknown mode", file(2, 4096, 100, good_rest) },
		{ "block size 0", file(0, 0, 100, good_rest) },
		{ "negative block size", file(0, 0x80000000u, 100, good_rest) },
		{ "negative length", file(0, 4096, 0x80000000u, good_rest) },
		{ "more sizes than the file holds", file(0, 1, 0x7FFFFFFF, good_rest) },
		{ "size table cut short", file(0, 50, 100, u32le(block.size())) },
		{ "block past the end", file(0, 4096, 100, u32le(block.size() + 5) + block) },
		{ "block size overflowing", file(0, 4096, 100, u32le(0xFFFFFFFFu) + block) },
		{ "blocks adding up past the end", file(0, 60, 100, u32le(block.size()) + u32le(block.size()) + block) },
		{ "two gigabytes from a few bytes", file(0, 0x7FFFFFFF, 0x7FFFFFFE, good_rest) },
		{ "a block that cannot expand so far", file(1, 4096, 4000, u32le(3) + "abc") },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		project.write_file(path("bad"), c.bytes);
		OutputCapture cap;
		FileAccessCompressed fac;
		EXPECT_EQ(fac._open(S(path("bad")), FileAccess::READ), ERR_FILE_CORRUPT);
		EXPECT_FALSE(fac.is_open());
		// Counted before the second attempt below, which runs under the same capture.
		EXPECT_EQ(cap.errors().size(), 1u);
		// The checks must hold equally when the caller has consumed the magic itself.
		EXPECT_EQ(open_after_magic(fac, path("bad")), ERR_FILE_CORRUPT);
		EXPECT_FALSE(fac.is_open());
	}

	// The same builder with consistent fields opens, so the refusals above come from the altered
	// values and not from how the files are put together.
	project.write_file(path("good"), file(0, 4096, 100, good_rest));
	FileAccessCompressed fac;
	ASSERT_EQ(fac._open(S(path("good")), FileAccess::READ), OK);
	Bytes back(100);
	EXPECT_EQ(fac.get_buffer(back.data(), 100), 100);
	EXPECT_TRUE(back == data);
}

TEST_F(FileAccessCompressedTest, CorruptBlockReadsAsZerosWithAReport) {
	Bytes data = make_data(DATA_TEXT, 200, 3);
	write(path("f"), data, "VCMP", Compression::MODE_FASTLZ, 100);
	std::string raw = project.read_file(path("f"));
	// Break the second block: its first byte names an unknown level. The
	// three size words end at 28, where the first block starts.
	uint32_t c0 = (uint8_t)raw[16] | (uint8_t)raw[17] << 8;
	// 0x40 has 2 in its top three bits, which means level 3.
	raw[28 + c0] = 0x40;
	project.write_file(path("f"), raw);

	FileAccessCompressed fac;
	// Opening succeeds because the header and sizes are intact; a block's content is only looked
	// at when it is expanded.
	ASSERT_EQ(fac._open(S(path("f")), FileAccess::READ), OK);
	Bytes back(200);
	OutputCapture cap;
	// The count stays at the full 200: a bad block does not shorten the read, so callers learn of
	// the damage from the report alone.
	EXPECT_EQ(fac.get_buffer(back.data(), 200), 200);
	EXPECT_EQ(cap.errors().size(), 1u);
	EXPECT_TRUE(Bytes(back.begin(), back.begin() + 100) == Bytes(data.begin(), data.begin() + 100));
	EXPECT_EQ(std::count(back.begin() + 100, back.end(), 0), 100);
}

} // namespace
