/*************************************************************************/
/*  test_compression.cpp                                                 */
/*************************************************************************/
#include "compression_test_data.h"
#include "core/io/compression.h"
#include "core/io/fastlz.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using namespace compression_test;
using varlo_test::OutputCapture;

typedef std::vector<uint8_t> Bytes;

const Compression::Mode BAD_MODE = (Compression::Mode)2;

Bytes pack(const Bytes &p_in, Compression::Mode p_mode) {
	int room = Compression::get_max_compressed_buffer_size((int)p_in.size(), p_mode);
	EXPECT_GT(room, 0);
	Bytes out(room > 0 ? room : 0);
	int n = Compression::compress(out.data(), p_in.data(), (int)p_in.size(), p_mode);
	EXPECT_GE(n, 0);
	EXPECT_LE(n, room);
	out.resize(n > 0 ? n : 0);
	return out;
}

Bytes unpack(const Bytes &p_in, int p_size, Compression::Mode p_mode, uint8_t p_fill = 0xAA) {
	Bytes out(p_size, p_fill);
	Compression::decompress(out.data(), p_size, p_in.data(), (int)p_in.size(), p_mode);
	return out;
}

TEST(Compression, RoundTripsBothModes) {
	const Compression::Mode modes[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE };
	const DataKind kinds[] = { DATA_RANDOM, DATA_TEXT, DATA_MIXED };
	const int sizes[] = { 0, 1, 5, 15, 16, 1000, 65535, 65536, 300000 };
	for (Compression::Mode mode : modes) {
		for (DataKind kind : kinds) {
			for (int size : sizes) {
				SCOPED_TRACE(std::to_string(mode) + " " + data_kind_name(kind) + " " + std::to_string(size));
				OutputCapture cap;
				Bytes in = make_data(kind, size, 3);
				Bytes out = unpack(pack(in, mode), size, mode);
				EXPECT_TRUE(out == in);
				EXPECT_EQ(cap.text(), "");
			}
		}
	}
}

TEST(Compression, FastLZPadsShortInputsToSixteenBytes) {
	const Bytes five = { 'h', 'e', 'l', 'l', 'o' };
	Bytes padded = five;
	padded.resize(16, 0);
	Bytes direct(66);
	direct.resize(fastlz_compress(padded.data(), 16, direct.data()));
	Bytes packed = pack(five, Compression::MODE_FASTLZ);
	EXPECT_TRUE(packed == direct);
	EXPECT_TRUE(unpack(packed, 5, Compression::MODE_FASTLZ) == five);
	EXPECT_TRUE(unpack(packed, 16, Compression::MODE_FASTLZ) == padded);
}

TEST(Compression, MaxCompressedBufferSize) {
	struct Case {
		int size;
		int fastlz;
	};
	const Case cases[] = { { 0, 66 }, { 1, 66 }, { 62, 66 }, { 63, 66 }, { 100, 106 }, { 1000, 1060 }, { 1 << 20, (1 << 20) + 62914 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		EXPECT_EQ(Compression::get_max_compressed_buffer_size(c.size, Compression::MODE_FASTLZ), c.fastlz);
		z_stream strm = {};
		ASSERT_EQ(deflateInit(&strm, Z_DEFAULT_COMPRESSION), Z_OK);
		int bound = (int)deflateBound(&strm, c.size);
		deflateEnd(&strm);
		EXPECT_EQ(Compression::get_max_compressed_buffer_size(c.size, Compression::MODE_DEFLATE), bound);
	}
}

TEST(Compression, DeflateIsAZlibStreamBothWays) {
	Bytes in = make_data(DATA_MIXED, 100000, 9);
	Bytes packed = pack(in, Compression::MODE_DEFLATE);
	ASSERT_GE(packed.size(), 2u);
	EXPECT_EQ(packed[0], 0x78); // deflate, 32 KiB window
	EXPECT_EQ((packed[0] << 8 | packed[1]) % 31, 0);

	Bytes out(in.size());
	uLongf out_len = out.size();
	ASSERT_EQ(uncompress(out.data(), &out_len, packed.data(), packed.size()), Z_OK);
	EXPECT_EQ(out_len, in.size());
	EXPECT_TRUE(out == in);

	Bytes theirs(compressBound(in.size()));
	uLongf theirs_len = theirs.size();
	ASSERT_EQ(compress2(theirs.data(), &theirs_len, in.data(), in.size(), 9), Z_OK);
	theirs.resize(theirs_len);
	EXPECT_TRUE(unpack(theirs, (int)in.size(), Compression::MODE_DEFLATE) == in);
}

TEST(Compression, UnknownModeFailsEverywhere) {
	OutputCapture cap;
	uint8_t src[4] = { 1, 2, 3, 4 };
	uint8_t dst[100];
	memset(dst, 0xAA, sizeof(dst));
	EXPECT_EQ(Compression::compress(dst, src, 4, BAD_MODE), -1);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(4, BAD_MODE), -1);
	Compression::decompress(dst, 4, src, 4, BAD_MODE);
	EXPECT_EQ(dst[0], 0xAA);
	std::vector<std::string> expected = {
		"Method/Function Failed, returning: -1",
		"Method/Function Failed, returning: -1",
		"Method/Function Failed.",
	};
	EXPECT_EQ(cap.errors(), expected);
}

// A corrupt block used to leave the destination as it was, so a reader
// re-using its buffer handed out the previous block's bytes as this one's.
TEST(Compression, CorruptInputIsReportedAndReadsAsZeros) {
	struct Case {
		const char *name;
		Compression::Mode mode;
		Bytes stream;
		int size;
		const char *report;
	};
	Bytes half_deflate = pack(make_data(DATA_TEXT, 1000, 4), Compression::MODE_DEFLATE); // text: no 0xAA
	half_deflate.resize(half_deflate.size() / 2);
	const Case cases[] = {
		{ "fastlz garbage", Compression::MODE_FASTLZ, { 0x05, 'a' }, 40, "Condition ' produced != p_dst_max_size ' is true." },
		{ "fastlz garbage, short block", Compression::MODE_FASTLZ, { 0x00, 'a', 0x20, 0x09 }, 8, "Condition ' produced != p_dst_max_size ' is true." },
		{ "fastlz too short", Compression::MODE_FASTLZ, { 0x02, 'a', 'b', 'c' }, 40, "Condition ' produced != p_dst_max_size ' is true." },
		{ "deflate garbage", Compression::MODE_DEFLATE, { 0x12, 0x34, 0x56, 0x78 }, 40, "Condition ' err!=1 ' is true." },
		{ "deflate cut", Compression::MODE_DEFLATE, half_deflate, 1000, "Condition ' err!=1 ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OutputCapture cap;
		Bytes out = unpack(c.stream, c.size, c.mode);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.report });
		// Whatever was not produced is zero; nothing of the 0xAA fill stays.
		EXPECT_EQ(std::count(out.begin(), out.end(), 0xAA), 0);
	}
	OutputCapture cap;
	Bytes out = unpack({ 0x02, 'a', 'b', 'c' }, 40, Compression::MODE_FASTLZ);
	EXPECT_EQ(std::string(out.begin(), out.end()), "abc" + std::string(37, '\0'));
}

TEST(Compression, RefusesNegativeSizes) {
	OutputCapture cap;
	uint8_t b[66] = {};
	EXPECT_EQ(Compression::compress(b, b, -1, Compression::MODE_FASTLZ), -1);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(-1, Compression::MODE_DEFLATE), -1);
	EXPECT_EQ(cap.errors().size(), 2u);
}

} // namespace
