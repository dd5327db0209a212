/*************************************************************************/
/*  test_file_access_encrypted.cpp                                       */
/*************************************************************************/
#include "core/io/aes256.h"
#include "core/io/file_access_encrypted.h"
#include "core/os/file_access.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Checks the AES-256 helper and the encrypted file wrapper against two outside programs, openssl
// and md5sum, so that the format is not merely compared with itself. The fixture provides a
// scratch directory, the calls to both programs, and a pair of helpers that write and read a whole
// file through the wrapper. An encrypted file is a 32-byte header (magic, mode, MD5 of the
// content, length) followed by blocks padded with zeros. Tests of refused input also compare the
// exact report and check who owns the base file afterwards: the wrapper takes it over only when
// opening succeeds.
std::string enc_hex(const std::string &p_bytes) {
	static const char digits[] = "0123456789abcdef";
	std::string s;
	// unsigned char matters: with a signed char, bytes of 0x80 and up would give a negative index
	// after the shift.
	for (unsigned char c : p_bytes) {
		s.push_back(digits[c >> 4]);
		s.push_back(digits[c & 15]);
	}
	return s;
}

// Bytes that are the same on every run and not all alike.
std::string enc_pattern(size_t p_len, uint32_t p_seed) {
	std::string s(p_len, '\0');
	uint32_t x = p_seed;
	for (size_t i = 0; i < p_len; i++) {
		// The unsigned product wraps at 2^32, which keeps the sequence the same on each platform.
		// The top byte is used because the low bits of such a generator repeat after a short
		// period.
		x = x * 1664525u + 1013904223u;
		s[i] = (char)(x >> 24);
	}
	return s;
}

Vector<uint8_t> enc_vec(const std::string &p_s) {
	Vector<uint8_t> v;
	v.resize((int)p_s.size());
	// An empty vector may have no storage, so there is nothing to hand to memcpy.
	if (!p_s.empty())
		memcpy(v.ptr(), p_s.data(), p_s.size());
	return v;
}

// The p_n lowest bytes of p_v, lowest first: enc_le(1, 4) gives 01 00 00 00. p_n must not exceed
// 8, since shifting a 64-bit value by 64 or more is undefined.
std::string enc_le(uint64_t p_v, int p_n) {
	std::string s;
	for (int i = 0; i < p_n; i++)
		s.push_back((char)(p_v >> (8 * i)));
	return s;
}

// The wrapper insists on exactly 32 key bytes. Other seeds give different keys of the same length,
// which the wrong-key tests rely on.
const std::string ENC_KEY = enc_pattern(32, 7);

// A scratch directory, and the two peers the file format is checked against.
class FileAccessEncryptedTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	std::string root;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_fae", false));
		root = project.root();
	}
	void TearDown() override { project.release(); }

	std::string path(const std::string &p_name) const { return root + "/" + p_name; }
	static String vpath(const std::string &p_path) { return String::utf8(p_path.c_str()); }

	// AES-256-ECB of p_plain (a multiple of 16 bytes) by the openssl tool.
	std::string openssl_ecb(const std::string &p_key, const std::string &p_plain) {
		varlo_test::ScratchProject::write_file(path("peer_in"), p_plain);
		int status = 0;
		// -nopad stops openssl from appending a padding block of its own, which would make its
		// output 16 bytes longer than the wrapper's. The key goes in as hex because raw bytes
		// could not pass through a command line. Standard error is joined to the output so that a
		// failure can be shown in the message below.
		std::string out = varlo_test::run_command("openssl enc -aes-256-ecb -nopad -K " + enc_hex(p_key) + " -in '" + path("peer_in") + "' 2>&1", &status);
		EXPECT_EQ(status, 0) << "the openssl tool is needed (package openssl): " << out;
		return out;
	}
	// The MD5 of p_bytes as md5sum prints it.
	std::string md5sum(const std::string &p_bytes) {
		varlo_test::ScratchProject::write_file(path("peer_md5"), p_bytes);
		int status = 0;
		std::string out = varlo_test::run_command("md5sum '" + path("peer_md5") + "' 2>&1", &status);
		EXPECT_EQ(status, 0) << "md5sum is needed (package coreutils): " << out;
		// md5sum prints the digest as 32 hex characters, followed by the file name.
		return out.substr(0, 32);
	}

	// Writes p_content through the wrapper, key form.
	void write_encrypted(const std::string &p_path, const std::string &p_key, const std::string &p_content) {
		FileAccess *f = FileAccess::open(vpath(p_path), FileAccess::WRITE);
		ASSERT_NE(f, nullptr);
		FileAccessEncrypted fae;
		// From here on f belongs to fae, so it is not deleted in this method.
		ASSERT_EQ(fae.open_and_parse(f, enc_vec(p_key), FileAccessEncrypted::MODE_WRITE_AES256), OK);
		fae.store_buffer((const uint8_t *)p_content.data(), (int)p_content.size());
		// The file is produced here; until then the content is only held in memory.
		fae.close();
	}
	// Everything the wrapper opened on p_path reads back; r_error gets the
	// result of opening, and nothing comes back when it failed.
	std::string read_encrypted(const std::string &p_path, const std::string &p_key, Error *r_error) {
		FileAccess *f = FileAccess::open(vpath(p_path), FileAccess::READ);
		EXPECT_NE(f, nullptr);
		if (!f)
			return std::string();
		// After a failed opening the method deliberately goes on with the closed wrapper. Its
		// length is 0, a read gives 0 bytes and it reports end of file, so the checks below hold
		// and the result is empty. None of these calls may print anything, as the tests for bad
		// files expect a single report.
		FileAccessEncrypted fae;
		*r_error = fae.open_and_parse(f, enc_vec(p_key), FileAccessEncrypted::MODE_READ);
		if (*r_error != OK) {
			// Still the caller's after a failure; the wrapper holds nothing.
			EXPECT_FALSE(fae.is_open());
			memdelete(f);
		}
		std::string out((size_t)fae.get_len(), '\0');
		// Asks for one byte more than there is, because only a read that comes up short raises the
		// end-of-file flag. With 5 bytes of content, 6 are asked for and 5 come back.
		int got = fae.get_buffer((uint8_t *)&out[0], (int)out.size() + 1);
		EXPECT_EQ(got, (int)out.size());
		EXPECT_TRUE(fae.eof_reached());
		return out;
	}
};

// ---- the AES layer ----------------------------------------------------------------

TEST_F(FileAccessEncryptedTest, Aes256EcbMatchesOpensslBothWays) {
	// No data at all is valid input, being a multiple of 16. The casts give the list one element
	// type.
	for (size_t len : { (size_t)0, (size_t)16, (size_t)48, (size_t)4096 }) {
		SCOPED_TRACE(len);
		const std::string plain = enc_pattern(len, (uint32_t)len + 1);
		std::string buf = plain;
		// Both directions work in place, so buf holds the encrypted bytes after this call and must
		// equal plain again after the next.
		ASSERT_TRUE(AES256::encrypt_ecb((const uint8_t *)ENC_KEY.data(), (uint8_t *)&buf[0], len));
		EXPECT_EQ(buf, openssl_ecb(ENC_KEY, plain));
		ASSERT_TRUE(AES256::decrypt_ecb((const uint8_t *)ENC_KEY.data(), (uint8_t *)&buf[0], len));
		EXPECT_EQ(buf, plain);
	}
}

TEST(FileAccessEncryptedAes, PartialBlockIsRefused) {
	uint8_t buf[17] = { 1 };
	varlo_test::OutputCapture cap;
	// 17 leaves a remainder of 1 and 15 one of 15. Both calls must refuse up front: encrypting the
	// first whole block and then failing would leave the buffer half changed.
	EXPECT_FALSE(AES256::encrypt_ecb((const uint8_t *)ENC_KEY.data(), buf, 17));
	EXPECT_FALSE(AES256::decrypt_ecb((const uint8_t *)ENC_KEY.data(), buf, 15));
	EXPECT_EQ(cap.errors(), std::vector<std::string>(2, "Condition ' p_len % AES256::BLOCK_SIZE != 0 ' is true. returned: false"));
	EXPECT_EQ(buf[0], 1); // untouched
}

// ---- writing ----------------------------------------------------------------------

TEST_F(FileAccessEncryptedTest, WrittenFileIsHeaderDigestAndPaddedBlocks) {
	struct Row {
		size_t len;
		size_t file_size;
	};
	// The size is 32 plus the length rounded up to 16. For 17 bytes that is 32 + 32 = 64, for 1000
	// it is 32 + 1008 = 1040. A content of exactly 16 bytes gets no additional padding block, and
	// an empty one leaves the header alone.
	const Row rows[] = { { 0, 32 }, { 5, 48 }, { 16, 48 }, { 17, 64 }, { 1000, 1040 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.len);
		const std::string content = enc_pattern(row.len, 99);
		write_encrypted(path("w.klec"), ENC_KEY, content);
		const std::string file = varlo_test::ScratchProject::read_file(path("w.klec"));
		ASSERT_EQ(file.size(), row.file_size);
		EXPECT_EQ(file.substr(0, 4), "KLEC");
		EXPECT_EQ(file.substr(4, 4), enc_le(1, 4));
		// The digest covers the content before padding and encryption, so a reader can check it
		// only after decrypting.
		EXPECT_EQ(enc_hex(file.substr(8, 16)), md5sum(content));
		// The true length is stored because zero padding cannot be told apart from content that
		// ends in zeros.
		EXPECT_EQ(file.substr(24, 8), enc_le(row.len, 8));
		std::string padded = content;
		padded.resize(row.file_size - 32, '\0');
		EXPECT_EQ(file.substr(32), openssl_ecb(ENC_KEY, padded));
	}
}

TEST_F(FileAccessEncryptedTest, WritingOverwritesBelowTheLengthAndAppendsAtIt) {
	FileAccess *f = FileAccess::open(vpath(path("o.klec")), FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	{
		FileAccessEncrypted fae;
		ASSERT_EQ(fae.open_and_parse(f, enc_vec(ENC_KEY), FileAccessEncrypted::MODE_WRITE_AES256), OK);
		// The content goes through "abcdef", "aXYdef", "aXYZef" and "aXYZef!". The last write
		// starts at 5, replaces "f!" with "12" and appends "3", which leaves "aXYZe123".
		fae.store_buffer((const uint8_t *)"abcdef", 6);
		fae.seek(1);
		fae.store_buffer((const uint8_t *)"XY", 2);
		fae.store_8('Z');
		// Overwriting below the end has not changed the length.
		EXPECT_EQ(fae.get_len(), 6u);
		fae.seek_end();
		fae.store_8('!');
		fae.seek(5);
		fae.store_buffer((const uint8_t *)"123", 3); // runs past the end
		EXPECT_EQ(fae.get_pos(), 8u);

		varlo_test::OutputCapture cap;
		// A writer refuses to read, although its content is in memory: both calls return 0 and
		// each prints a report.
		EXPECT_EQ(fae.get_8(), 0);
		uint8_t b[4];
		EXPECT_EQ(fae.get_buffer(b, 4), 0);
		EXPECT_EQ(cap.errors(), std::vector<std::string>(2, "Condition ' writing ' is true. returned: 0"));
		// Nothing reaches the base file before closing.
		EXPECT_EQ(varlo_test::ScratchProject::read_file(path("o.klec")).size(), 0u);
	} // destruction closes and writes
	// Starts as a failure, so the check for OK proves that the opening really set it.
	Error err = FAILED;
	EXPECT_EQ(read_encrypted(path("o.klec"), ENC_KEY, &err), "aXYZe123");
	EXPECT_EQ(err, OK);
}

// ---- reading ----------------------------------------------------------------------

TEST_F(FileAccessEncryptedTest, ReadsBackAndPositionsLikeAFile) {
	write_encrypted(path("r.klec"), ENC_KEY, "0123456789");
	FileAccess *f = FileAccess::open(vpath(path("r.klec")), FileAccess::READ);
	ASSERT_NE(f, nullptr);
	FileAccessEncrypted fae;
	varlo_test::OutputCapture cap;
	ASSERT_EQ(fae.open_and_parse(f, enc_vec(ENC_KEY), FileAccessEncrypted::MODE_READ), OK);
	// Taking the text also empties the capture, so that the later comparison sees only what came
	// afterwards.
	EXPECT_EQ(cap.take(), ""); // opening prints nothing
	EXPECT_TRUE(fae.is_open());
	EXPECT_EQ(fae.get_len(), 10u);
	// The characters "0123" are 30 31 32 33 in hex, read lowest byte first.
	EXPECT_EQ(fae.get_32(), 0x33323130u);
	// A seek past the end stops silently at the length, 10. That alone is not end of file; the
	// read that follows finds nothing and raises the flag.
	fae.seek(100);
	EXPECT_EQ(fae.get_pos(), 10u);
	EXPECT_FALSE(fae.eof_reached());
	EXPECT_EQ(fae.get_8(), 0);
	EXPECT_TRUE(fae.eof_reached());
	EXPECT_EQ(fae.get_error(), ERR_FILE_EOF);
	// Goes to 10 - 3 = 7 and clears the flag along with the error.
	fae.seek_end(-3);
	EXPECT_EQ(fae.get_error(), OK);
	uint8_t b[8] = {};
	EXPECT_EQ(fae.get_buffer(b, 8), 3);
	EXPECT_EQ(std::string((const char *)b, 3), "789");
	EXPECT_TRUE(fae.eof_reached());
	// Refused on a reader. As the capture holds only this report, the seek past the end and the
	// short reads printed none.
	fae.store_8('x');
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !writing ' is true." });
	fae.close();
	EXPECT_FALSE(fae.is_open());
	EXPECT_EQ(fae.get_len(), 0u);
}

TEST_F(FileAccessEncryptedTest, PasswordKeyIsTheHexTextOfItsMd5) {
	FileAccess *f = FileAccess::open(vpath(path("p.klec")), FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	FileAccessEncrypted w;
	// The accented letter is written as its two UTF-8 bytes, so the result does not depend on the
	// encoding of the source. The password is hashed in that form.
	ASSERT_EQ(w.open_and_parse_password(f, String::utf8("s\xc3\xa9same"), FileAccessEncrypted::MODE_WRITE_AES256), OK);
	w.store_buffer((const uint8_t *)"hidden", 6);
	w.close();

	// The key is the 32 hex characters themselves, as bytes.
	const std::string key = md5sum("s\xc3\xa9same");
	std::string padded("hidden", 6);
	padded.resize(16, '\0');
	EXPECT_EQ(varlo_test::ScratchProject::read_file(path("p.klec")).substr(32), openssl_ecb(key, padded));
	Error err = FAILED;
	// A file written with a password opens with the derived key too: the two ways of opening
	// differ only in where the key comes from.
	EXPECT_EQ(read_encrypted(path("p.klec"), key, &err), "hidden");
	EXPECT_EQ(err, OK);
}

// ---- refused input ----------------------------------------------------------------

TEST_F(FileAccessEncryptedTest, BadFilesAreRefusedAndLeaveNothingReadable) {
	write_encrypted(path("good.klec"), ENC_KEY, "attack at dawn");
	const std::string good = varlo_test::ScratchProject::read_file(path("good.klec"));
	// 14 bytes of content fill one padded block, 32 + 16 = 48. The offsets used below depend on
	// this.
	ASSERT_EQ(good.size(), 48u);
	std::string damaged = good;
	// Byte 40 lies inside the only encrypted block, which spans 32 to 47. One flipped bit garbles
	// the whole block when decrypted, so the digest no longer matches.
	damaged[40] ^= 1;
	const std::string md5_fail = "Condition ' String::md5(md5.digest)!=String::md5(md5d) ' is true. returned: ERR_FILE_CORRUPT";
	const std::string len_fail = "Condition ' p_base->get_len() < base+length ' is true. returned: ERR_FILE_CORRUPT";
	// Everything before the length field, so that a row can put a length of its own behind it.
	const std::string head = good.substr(0, 24);

	struct Row {
		const char *label;
		std::string bytes;
		std::string key;
		Error error;
		std::string report;
	};
	// The checks run in the order magic, mode, length, blocks, digest, and each row stops at one
	// of them. A file of 47 bytes passes the length check, as 32 + 14 = 46, but its block then has
	// 15 bytes instead of 16. With a length of 2^64 - 1 a plain 32 + length would wrap to 31,
	// which is less than the 48 bytes present.
	const Row rows[] = {
		{ "wrong key", good, enc_pattern(32, 8), ERR_FILE_CORRUPT, md5_fail },
		{ "damaged block", damaged, ENC_KEY, ERR_FILE_CORRUPT, md5_fail },
		{ "wrong magic", "KLED" + good.substr(4), ENC_KEY, ERR_FILE_UNRECOGNIZED, "Condition ' magic!=ENCRYPTED_HEADER_MAGIC ' is true. returned: ERR_FILE_UNRECOGNIZED" },
		{ "mode 0", "KLEC" + enc_le(0, 4) + good.substr(8), ENC_KEY, ERR_FILE_CORRUPT, "Condition ' mode==0 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "mode 2", "KLEC" + enc_le(2, 4) + good.substr(8), ENC_KEY, ERR_FILE_CORRUPT, "Index mode out of size (MODE_MAX)." },
		{ "header cut in the magic", good.substr(0, 3), ENC_KEY, ERR_FILE_UNRECOGNIZED, "Condition ' magic!=ENCRYPTED_HEADER_MAGIC ' is true. returned: ERR_FILE_UNRECOGNIZED" },
		{ "header cut in the length", good.substr(0, 28), ENC_KEY, ERR_FILE_CORRUPT, len_fail },
		{ "last block cut short", good.substr(0, 47), ENC_KEY, ERR_FILE_CORRUPT, "Condition ' blen!=ds ' is true. returned: ERR_FILE_CORRUPT" },
		// base+length wraps past 2^64 for these and would pass a plain sum.
		{ "length 2^64-1", head + enc_le(~0ull, 8) + good.substr(32), ENC_KEY, ERR_FILE_CORRUPT, len_fail },
		{ "length 2^64-8", head + enc_le(~0ull - 7, 8) + good.substr(32), ENC_KEY, ERR_FILE_CORRUPT, len_fail },
		{ "length 2^63", head + enc_le(1ull << 63, 8) + good.substr(32), ENC_KEY, ERR_FILE_CORRUPT, len_fail },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		varlo_test::ScratchProject::write_file(path("bad.klec"), row.bytes);
		varlo_test::OutputCapture cap;
		// Starts as OK, so that a result left unset would fail the comparison below.
		Error err = OK;
		EXPECT_EQ(read_encrypted(path("bad.klec"), row.key, &err), "");
		EXPECT_EQ(err, row.error);
		// Exactly one report: the failing check prints it, and asking the closed wrapper for its
		// length and bytes adds none.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.report });
	}
}

TEST_F(FileAccessEncryptedTest, RefusedOpeningTakesNoBaseFile) {
	write_encrypted(path("k.klec"), ENC_KEY, "data");
	struct Row {
		const char *label;
		size_t key_len;
		FileAccessEncrypted::Mode mode;
		std::string report;
	};
	// All three are caught from the arguments alone. That is why a base opened for reading will do
	// even for the row that asks to write.
	const Row rows[] = {
		{ "31-byte key", 31, FileAccessEncrypted::MODE_READ, "Condition ' p_key.size()!=32 ' is true. returned: ERR_INVALID_PARAMETER" },
		{ "33-byte key", 33, FileAccessEncrypted::MODE_WRITE_AES256, "Condition ' p_key.size()!=32 ' is true. returned: ERR_INVALID_PARAMETER" },
		{ "no such mode", 32, FileAccessEncrypted::MODE_MAX, "Condition ' p_mode!=MODE_READ && p_mode!=MODE_WRITE_AES256 ' is true. returned: ERR_INVALID_PARAMETER" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		FileAccess *f = FileAccess::open(vpath(path("k.klec")), FileAccess::READ);
		ASSERT_NE(f, nullptr);
		FileAccessEncrypted fae;
		varlo_test::OutputCapture cap;
		EXPECT_EQ(fae.open_and_parse(f, enc_vec(enc_pattern(row.key_len, 1)), row.mode), ERR_INVALID_PARAMETER);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.report });
		EXPECT_FALSE(fae.is_open());
		// The position shows that the checks come before the first read of the header.
		EXPECT_EQ(f->get_pos(), 0u); // nothing read
		memdelete(f); // still ours
	}
}

TEST_F(FileAccessEncryptedTest, SecondOpeningIsRefusedAndFailedOneCanBeRetried) {
	write_encrypted(path("t.klec"), ENC_KEY, "twice");
	FileAccess *f = FileAccess::open(vpath(path("t.klec")), FileAccess::READ);
	ASSERT_NE(f, nullptr);
	// The same wrapper and the same base file serve for both attempts, so a failed opening must
	// leave no trace in the wrapper.
	FileAccessEncrypted fae;
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(fae.open_and_parse(f, enc_vec(enc_pattern(32, 3)), FileAccessEncrypted::MODE_READ), ERR_FILE_CORRUPT);
	}
	// The first attempt has read through the header and blocks, and parsing starts at the current
	// position, so the file has to be rewound by the caller.
	f->seek(0);
	ASSERT_EQ(fae.open_and_parse(f, enc_vec(ENC_KEY), FileAccessEncrypted::MODE_READ), OK);
	FileAccess *other = FileAccess::open(vpath(path("t.klec")), FileAccess::READ);
	ASSERT_NE(other, nullptr);
	varlo_test::OutputCapture cap;
	EXPECT_EQ(fae.open_and_parse(other, enc_vec(ENC_KEY), FileAccessEncrypted::MODE_READ), ERR_ALREADY_IN_USE);
	// The condition is turned into text after NULL has been expanded, and GCC and Clang define it
	// as __null.
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' file!=__null ' is true. returned: ERR_ALREADY_IN_USE" });
	// The refused base is still the caller's, whereas f now belongs to fae and must not be deleted
	// here.
	memdelete(other);
	// The refusal has not disturbed the file already open: "twice" has 5 bytes.
	EXPECT_EQ(fae.get_len(), 5u);
	EXPECT_TRUE(fae.file_exists(vpath(path("t.klec"))));
	EXPECT_FALSE(fae.file_exists(vpath(path("none.klec"))));
}

} // namespace
