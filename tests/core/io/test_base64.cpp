/*************************************************************************/
/*  test_base64.cpp                                                      */
/*************************************************************************/
#include "core/io/base64.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string encode(const std::string &p_bytes) {
	std::vector<char> to(4 * ((p_bytes.size() + 2) / 3) + 1, '#');
	long n = base64_encode(to.data(), (const uint8_t *)p_bytes.data(), (uint32_t)p_bytes.size());
	EXPECT_EQ(to[n], '\0');
	EXPECT_EQ((size_t)n + 1, to.size()); // the documented room, all of it used
	return std::string(to.data(), n);
}

// The decoded bytes, or "<-1>" when the call failed; r_raw gets the whole
// buffer (3 bytes per group and the NUL).
std::string decode(const std::string &p_text, std::string *r_raw = nullptr) {
	std::vector<uint8_t> to(3 * (p_text.size() / 4) + 1, '#');
	long n = base64_decode(to.data(), p_text.data(), (uint32_t)p_text.size());
	if (r_raw)
		*r_raw = std::string(to.begin(), to.end());
	if (n < 0)
		return "<" + std::to_string(n) + ">";
	return std::string(to.begin(), to.begin() + n);
}

TEST(Base64, EncodesTheRfcVectors) {
	struct Case {
		const char *bytes;
		const char *text;
	};
	const Case cases[] = {
		{ "", "" },
		{ "f", "Zg==" },
		{ "fo", "Zm8=" },
		{ "foo", "Zm9v" },
		{ "foob", "Zm9vYg==" },
		{ "fooba", "Zm9vYmE=" },
		{ "foobar", "Zm9vYmFy" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bytes);
		EXPECT_EQ(encode(c.bytes), c.text);
		EXPECT_EQ(decode(c.text), c.bytes);
	}
	EXPECT_EQ(encode(std::string("\xff\xfe\xfd\x00\x3e\x3f", 6)), "//79AD4/");
}

TEST(Base64, RoundTripsEveryByteAndLength) {
	std::mt19937 rng(5);
	for (size_t len = 0; len < 300; len++) {
		SCOPED_TRACE(len);
		std::string bytes;
		for (size_t i = 0; i < len; i++)
			bytes.push_back((char)rng());
		EXPECT_EQ(decode(encode(bytes)), bytes);
	}
	std::string all;
	for (int i = 0; i < 256; i++)
		all.push_back((char)i);
	EXPECT_EQ(decode(encode(all)), all);
}

TEST(Base64, DecodesGroupsPaddingAndFailures) {
	struct Case {
		const char *text;
		std::string result; // decoded bytes, or "<-1>"
		std::string raw; // the whole output buffer afterwards
	};
	const Case cases[] = {
		{ "", "", std::string("\0", 1) },
		{ "QQ==", "A", std::string("A\0\0\0", 4) },
		{ "QUI=", "AB", std::string("AB\0\0", 4) },
		// A group always yields three bytes; only padding at the very end
		// takes them back off the count.
		{ "QQ==QUJD", std::string("A\0\0ABC", 6), std::string("A\0\0ABC\0", 7) },
		{ "====", std::string("\0", 1), std::string("\0\0\0\0", 4) },
		{ "Q=QQ", "@\x04\x10", std::string("@\x04\x10\0", 4) }, // "=" early is a zero
		// Left-over characters: the whole groups are decoded, NUL-ended.
		{ "QUJDRE", "<-1>", std::string("ABC\0", 4) },
		{ "QUJ", "<-1>", std::string("\0", 1) },
		// A character outside the alphabet stops at once, before the NUL.
		{ "QUJD*UJD", "<-1>", std::string("ABC####", 7) },
		{ "QU D", "<-1>", std::string("####", 4) },
		{ "QUJ\xc3", "<-1>", std::string("####", 4) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::string raw;
		EXPECT_EQ(decode(c.text, &raw), c.result);
		EXPECT_EQ(raw, c.raw);
	}
}

TEST(Base64, AgreesWithCoreutilsBothWays) {
	varlo_test::TempDir scratch;
	ASSERT_TRUE(scratch.make("varlo_base64_"));
	const std::string path = scratch.file("data");
	std::mt19937 rng(7);
	for (size_t len : { (size_t)0, (size_t)1, (size_t)2, (size_t)3, (size_t)4, (size_t)57, (size_t)1000, (size_t)4097 }) {
		SCOPED_TRACE(len);
		std::string bytes(len, '\0');
		for (char &c : bytes)
			c = (char)(rng() & 0xFF);
		FILE *f = fopen(path.c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(bytes.data(), 1, bytes.size(), f);
		fclose(f);

		int status = 0;
		std::string peer = varlo_test::run_command(std::string("base64 -w0 '") + path + "' 2>&1", &status);
		ASSERT_EQ(status, 0) << "the base64 tool is needed (package coreutils): " << peer;
		EXPECT_EQ(encode(bytes), peer);
		EXPECT_EQ(decode(peer), bytes);

		// And the peer reads what we write.
		f = fopen(path.c_str(), "wb");
		ASSERT_NE(f, nullptr);
		const std::string ours = encode(bytes);
		fwrite(ours.data(), 1, ours.size(), f);
		fclose(f);
		std::string back = varlo_test::run_command(std::string("base64 -d '") + path + "' 2>&1", &status);
		ASSERT_EQ(status, 0) << back;
		EXPECT_EQ(back, bytes);
	}
}

} // namespace
