/*************************************************************************/
/*  test_core_bind_file.cpp                                              */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// "res://" at root/game and "user://" at root/.Demo (HOME pointed at root),
// the POSIX file and directory classes installed.
class CoreBindFileTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	std::string root;
	Globals *globals = nullptr;

	// ASSERT_TRUE returns from SetUp when the project can't be made, so root and globals are read
	// only from a project that exists. GoogleTest then skips the test body but still runs
	// TearDown.
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_cbf", true));
		root = project.root();
		globals = project.globals();
	}
	void TearDown() override { project.release(); }
	std::string game(const std::string &p_rel) const { return root + "/game/" + p_rel; }
	static void write_file(const std::string &p_path, const std::string &p_bytes) { varlo_test::ScratchProject::write_file(p_path, p_bytes); }
	static std::string read_file(const std::string &p_path) { return varlo_test::ScratchProject::read_file(p_path); }
	static std::string str(const String &p_s) { return p_s.utf8().get_data(); }
	// Copies by size rather than up to a terminator, so zero bytes inside the buffer survive into
	// the comparison.
	static std::string bytes(const DVector<uint8_t> &p_a) {
		std::string s;
		for (int i = 0; i < p_a.size(); i++)
			s.push_back((char)p_a.get(i));
		return s;
	}
	// The loop follows the string's stored length, so raw(std::string("a\0b", 3)) gives three
	// bytes. A plain literal passed without a length would end at its first zero.
	static DVector<uint8_t> raw(const std::string &p_s) {
		DVector<uint8_t> a;
		for (char c : p_s)
			a.push_back((uint8_t)c);
		return a;
	}
};

// The final true limits the list to methods bound by the type itself, leaving out those of its
// bases. Sorting makes the comparison independent of registration order, and a name listed twice
// still shows up as a difference.
std::vector<std::string> sorted_methods(const char *p_type) {
	List<MethodInfo> methods;
	ObjectTypeDB::get_method_list(p_type, &methods, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *e = methods.front(); e; e = e->next())
		names.push_back(e->get().name.utf8().get_data());
	std::sort(names.begin(), names.end());
	return names;
}

// ---- _File ------------------------------------------------------------------------

TEST(CoreBindFileRegistry, MethodsAndConstants) {
	// The whole list is compared, so adding, dropping or renaming a binding fails here until this
	// list follows. Scripts see open_encrypted_with_pass, while the C++ method called further down
	// is open_encrypted_pass.
	std::vector<std::string> expected = { "open_encrypted", "open_encrypted_with_pass", "open", "close", "is_open", "seek",
		"seek_end", "get_pos", "get_len", "eof_reached", "get_8", "get_16", "get_32", "get_64", "get_float", "get_double",
		"get_real", "get_buffer", "get_line", "get_as_text", "get_endian_swap", "set_endian_swap", "get_error", "get_var",
		"get_csv_line", "store_8", "store_16", "store_32", "store_64", "store_float", "store_double", "store_real",
		"store_buffer", "store_line", "store_string", "store_var", "store_pascal_string", "get_pascal_string",
		"file_exists" };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(sorted_methods("_File"), expected);
	// A script may call seek_end with no argument, but seek has no default and needs its position.
	EXPECT_EQ(ObjectTypeDB::get_method("_File", "seek_end")->get_default_argument_count(), 1);
	EXPECT_EQ(ObjectTypeDB::get_method("_File", "seek")->get_default_argument_count(), 0);

	const std::pair<const char *, int> constants[] = { { "READ", 1 }, { "WRITE", 2 }, { "READ_WRITE", 3 } };
	for (const auto &c : constants) {
		// ok separates a constant that is registered from a lookup that found nothing. READ_WRITE
		// is the two other bits together: 1 | 2 = 3.
		bool ok = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("_File", c.first, &ok), c.second);
		EXPECT_TRUE(ok) << c.first;
	}
	Ref<_File> file = memnew(_File);
	EXPECT_EQ(std::string(file->get_type().utf8().get_data()), "_File");
	EXPECT_TRUE(file->is_type("Reference"));
}

// The table holds the calls that need an open file: each must report once and return an empty or
// zero value. The calls after the loop work without a file and must print nothing.
TEST_F(CoreBindFileTest, WithoutAFileEveryCallReportsAndGivesItsNeutralValue) {
	Ref<_File> file = memnew(_File);
	struct Row {
		const char *method;
		Variant arg;
		Variant expected;
	};
	const Row rows[] = {
		{ "get_pos", Variant(), Variant(0) },
		{ "get_len", Variant(), Variant(0) },
		{ "eof_reached", Variant(), Variant(false) },
		{ "get_8", Variant(), Variant(0) },
		{ "get_16", Variant(), Variant(0) },
		{ "get_32", Variant(), Variant(0) },
		{ "get_64", Variant(), Variant(0) },
		{ "get_double", Variant(), Variant(0.0) },
		{ "get_line", Variant(), Variant(String()) },
		{ "get_as_text", Variant(), Variant(String()) },
		{ "get_pascal_string", Variant(), Variant(String()) },
		{ "get_csv_line", Variant(), Variant(DVector<String>()) },
		{ "get_buffer", Variant(4), Variant(DVector<uint8_t>()) },
		{ "get_var", Variant(), Variant() },
		{ "seek", Variant(3), Variant() },
		{ "store_8", Variant(3), Variant() },
		{ "store_line", Variant("x"), Variant() },
		{ "store_buffer", Variant(DVector<uint8_t>()), Variant() },
		{ "store_var", Variant(5), Variant() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.method);
		// Made anew for each row, so the count of one below belongs to this call alone.
		varlo_test::OutputCapture cap;
		// Rows for methods without parameters hold a Nil argument, which call() takes as the end
		// of the argument list. This lets one form of call serve the whole table.
		EXPECT_EQ(file->call(row.method, row.arg), row.expected);
		ASSERT_EQ(cap.errors().size(), 1u);
		// rfind with position 0 can match only at the start, so this is a prefix test. The rest of
		// the message may differ between methods.
		EXPECT_EQ(cap.errors()[0].rfind("Condition ' !f ' is true.", 0), 0u) << cap.errors()[0];
	}

	varlo_test::OutputCapture cap;
	EXPECT_EQ(file->get_error(), ERR_UNCONFIGURED);
	EXPECT_FALSE(file->is_open());
	EXPECT_FALSE(file->get_endian_swap());
	// The flag is kept by the _File object itself, so it can be set and read back before any file
	// is open.
	file->set_endian_swap(true);
	EXPECT_TRUE(file->get_endian_swap());
	file->close();
	EXPECT_EQ(cap.text(), "");
}

// One _File goes through all the rows, so their order matters. The missing file follows a
// successful open, and is_open() must then be false: the earlier file was closed even though the
// new one failed. Mode 7 is none of the three constants and is refused in the same way.
TEST_F(CoreBindFileTest, OpenClosesFirstAndLeavesNothingOpenAfterAFailure) {
	write_file(game("here.txt"), "abc");
	Ref<_File> file = memnew(_File);
	EXPECT_FALSE(file->file_exists("res://missing.txt"));
	EXPECT_TRUE(file->file_exists("res://here.txt"));

	struct Row {
		const char *path;
		int mode;
		Error err;
	};
	const Row rows[] = {
		{ "res://here.txt", _File::READ, OK },
		{ "res://missing.txt", _File::READ, ERR_FILE_CANT_OPEN },
		{ "res://here.txt", _File::READ_WRITE, OK },
		{ "res://here.txt", 7, ERR_INVALID_PARAMETER },
		{ "user://new.txt", _File::WRITE, OK },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(file->open(row.path, row.mode), row.err);
		EXPECT_EQ(file->is_open(), row.err == OK);
	}
	file->store_string("hi");
	file->close();
	EXPECT_FALSE(file->is_open());
	EXPECT_EQ(read_file(root + "/.Demo/new.txt"), "hi");
}

// There is no close() call here. The only reference ends with the inner block, and the text must
// be on disk by the time the file is read back.
TEST_F(CoreBindFileTest, TheLastReferenceClosesAndFlushesTheFile) {
	{
		Ref<_File> file = memnew(_File);
		ASSERT_EQ(file->open("res://out.bin", _File::WRITE), OK);
		file->store_line("one");
	}
	EXPECT_EQ(read_file(game("out.bin")), "one\n");
}

// The flag is set before open() and must reach the new file, then is changed while the file is
// open and must apply to the next write.
TEST_F(CoreBindFileTest, SwapFlagCarriesIntoTheOpenedFile) {
	Ref<_File> file = memnew(_File);
	file->set_endian_swap(true);
	ASSERT_EQ(file->open("res://be.bin", _File::WRITE), OK);
	// Stored with the swap on, 1 becomes 00 00 00 01. With the swap off, 0x0203 goes out low byte
	// first as 03 02.
	file->store_32(1);
	file->set_endian_swap(false);
	file->store_16(0x0203);
	file->close();
	// The explicit length 6 is needed because the literal begins with a zero byte and would
	// otherwise make an empty string.
	EXPECT_TRUE(read_file(game("be.bin")) == std::string("\x00\x00\x00\x01\x03\x02", 6));
	EXPECT_FALSE(file->get_endian_swap());

	file->set_endian_swap(true);
	ASSERT_EQ(file->open("res://be.bin", _File::READ), OK);
	EXPECT_EQ(file->get_32(), 1u);
	// The bytes 03 02 were written without the swap and are read with it, so the value comes back
	// as 0x0302 instead of 0x0203.
	EXPECT_EQ(file->get_16(), 0x0302u);
}

TEST_F(CoreBindFileTest, TypedValuesThroughTheScriptBinding) {
	Ref<_File> file = memnew(_File);
	ASSERT_EQ(file->call("open", "res://v.bin", _File::WRITE), Variant(OK));
	file->store_64(0x123456789ULL);
	// 0x1ff has nine bits and one byte is stored, leaving 0xff, which get_8 returns as 255.
	file->call("store_8", 0x1ff); // cut to its width
	file->call("store_pascal_string", String::utf8("h\xc3\xa9"));
	file->call("store_double", 0.5);
	file->close();
	// The layout is 8 bytes for the 64-bit value, 1 for the cut byte, 4 for the string length, 3
	// for the string and 8 for the double, 24 in all. The length prefix counts UTF-8 bytes, not
	// characters: the two-character string is stored with length 3.
	const std::string want = std::string("\x89\x67\x45\x23\x01\x00\x00\x00", 8) + "\xff" + std::string("\x03\x00\x00\x00", 4) + "h\xc3\xa9" + std::string("\x00\x00\x00\x00\x00\x00\xe0\x3f", 8);
	EXPECT_TRUE(read_file(game("v.bin")) == want);

	ASSERT_EQ(file->open("res://v.bin", _File::READ), OK);
	// The stored 0x123456789 loses its leading 1 on the way to a script value. All eight bytes are
	// still consumed, or the get_8 that follows would not find 255.
	EXPECT_EQ(file->call("get_64"), Variant(0x23456789)); // the low 32 bits
	EXPECT_EQ(file->call("get_8"), Variant(255));
	EXPECT_EQ(str(file->call("get_pascal_string")), "h\xc3\xa9");
	EXPECT_EQ(file->call("get_double"), Variant(0.5));
	EXPECT_EQ(file->call("get_pos"), Variant(24));
	EXPECT_EQ(file->call("get_len"), Variant(24));
	// Reading exactly up to the end is not an error. The position equals the length, and nothing
	// has been asked for beyond it.
	EXPECT_EQ(file->get_error(), OK);
}

// A short read returns what is left and sets the end flag: from position 6 of 10, a request for 10
// bytes gives 4. A request for zero bytes is quiet, and a negative one reports and returns an
// empty buffer.
TEST_F(CoreBindFileTest, GetBufferStopsAtTheEnd) {
	write_file(game("b.bin"), "0123456789");
	Ref<_File> file = memnew(_File);
	ASSERT_EQ(file->open("res://b.bin", _File::READ), OK);
	struct Row {
		int at;
		int length;
		const char *expected;
		bool eof;
		size_t reports;
	};
	const Row rows[] = {
		{ 0, 3, "012", false, 0 },
		{ 6, 10, "6789", true, 0 },
		{ 2, 0, "", false, 0 },
		{ 2, -1, "", false, 1 },
		{ 10, 1, "", true, 0 },
	};
	for (const Row &row : rows) {
		// The trace is a single number made from the row: position 6 with length 10 shows as 610,
		// and position 2 with length -1 as 199.
		SCOPED_TRACE(row.at * 100 + row.length);
		// Seeking also has to clear the end flag. The second row sets it, and the third expects it
		// to be false again.
		file->seek(row.at);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(bytes(file->get_buffer(row.length)), row.expected);
		EXPECT_EQ(file->eof_reached(), row.eof);
		EXPECT_EQ(cap.errors().size(), row.reports);
	}
}

TEST_F(CoreBindFileTest, StoreBufferWritesTheBytes) {
	Ref<_File> file = memnew(_File);
	ASSERT_EQ(file->open("res://s.bin", _File::WRITE), OK);
	file->store_buffer(raw(std::string("a\0b", 3)));
	// An empty buffer adds nothing, so the position stays at 3.
	file->store_buffer(DVector<uint8_t>());
	EXPECT_EQ(file->get_pos(), 3u);
	file->close();
	EXPECT_TRUE(read_file(game("s.bin")) == std::string("a\0b", 3));
}

// Carriage returns are dropped, a final newline is kept and none is added where the text has none.
// Reading starts at the current position, so a seek to 2 in "one\ntwo" gives "e\ntwo".
TEST_F(CoreBindFileTest, GetAsTextJoinsLinesFromThePosition) {
	struct Row {
		std::string content;
		int at;
		const char *expected;
	};
	const Row rows[] = {
		{ "a\r\nb\r\n", 0, "a\nb\n" },
		{ "one\ntwo", 0, "one\ntwo" },
		{ "one\ntwo", 2, "e\ntwo" },
		{ "", 0, "" },
	};
	Ref<_File> file = memnew(_File);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.content);
		write_file(game("t.txt"), row.content);
		// The same _File is reused without close(). Opening again replaces the handle from the
		// previous row, so the new content is read from its start.
		ASSERT_EQ(file->open("res://t.txt", _File::READ), OK);
		file->seek(row.at);
		EXPECT_EQ(str(file->get_as_text()), row.expected);
	}
}

// The comma inside the quotes does not split the field, and the quotes themselves are removed,
// which gives three fields rather than four.
TEST_F(CoreBindFileTest, CsvLineBecomesAStringArray) {
	write_file(game("c.csv"), "a,\"b,c\",d\n");
	Ref<_File> file = memnew(_File);
	ASSERT_EQ(file->open("res://c.csv", _File::READ), OK);
	DVector<String> fields = file->get_csv_line();
	ASSERT_EQ(fields.size(), 3);
	EXPECT_EQ(str(fields.get(0)), "a");
	EXPECT_EQ(str(fields.get(1)), "b,c");
	EXPECT_EQ(str(fields.get(2)), "d");
}

// A value record is the 32-bit length (following the swap flag) and the
// encoded value; reading one back gives an equal value.
TEST_F(CoreBindFileTest, ValueRecordsRoundTripWithTheirLengthPrefix) {
	Ref<_File> file = memnew(_File);
	ASSERT_EQ(file->open("res://w.bin", _File::WRITE), OK);
	file->store_var(Variant(5));
	Array a;
	a.push_back("ab");
	a.push_back(Vector2(1, 2));
	file->store_var(a);
	file->close();
	// The first four bytes are the length, 8, and cover only the encoded value after them, not the
	// prefix itself. The whole record is therefore 12 bytes.
	const std::string int_record("\x08\x00\x00\x00\x02\x00\x00\x00\x05\x00\x00\x00", 12);
	std::string stored = read_file(game("w.bin"));
	// The integer record takes 12 bytes, and the array takes a 4-byte prefix plus 32 bytes of
	// encoded value. That 32 is the 0x20 checked in the prefix below.
	ASSERT_EQ(stored.size(), 12u + 4 + 32);
	EXPECT_TRUE(stored.substr(0, 12) == int_record);
	EXPECT_TRUE(stored.substr(12, 4) == std::string("\x20\x00\x00\x00", 4));

	ASSERT_EQ(file->open("res://w.bin", _File::READ), OK);
	EXPECT_EQ(file->get_var(), Variant(5));
	Array back = file->get_var();
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(back[0], Variant("ab"));
	EXPECT_EQ(back[1], Variant(Vector2(1, 2)));
	{
		// This read is expected to report, so its output is captured in a block of its own. At
		// least one report is required, but their number is left open.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(file->get_var().get_type(), Variant::NIL); // at the end
		EXPECT_FALSE(cap.errors().empty());
	}

	// With the swap flag the length is big-endian; the encoded value is not
	// swapped.
	file->set_endian_swap(true);
	ASSERT_EQ(file->open("res://s.bin", _File::WRITE), OK);
	file->store_var(Variant(5));
	file->close();
	// Only the prefix changes from 08 00 00 00 to 00 00 00 08. The remaining eight bytes are taken
	// from the unswapped record.
	EXPECT_TRUE(read_file(game("s.bin")) == std::string("\x00\x00\x00\x08", 4) + int_record.substr(4));
	// The flag must still be on for reading. Without it the prefix 00 00 00 08 would be taken as
	// 0x08000000, or 134217728 bytes.
	ASSERT_EQ(file->open("res://s.bin", _File::READ), OK);
	EXPECT_EQ(file->get_var(), Variant(5));
}

// pos_after shows how much a failed read consumes. The bad type uses its full 4 + 4 bytes, the
// long length its prefix and the 3 bytes present, and the negative length only its prefix, since
// 0xffffffff read as a signed number is -1.
TEST_F(CoreBindFileTest, DamagedValueRecordsGiveNilAndStayConsumed) {
	struct Row {
		const char *label;
		std::string bytes;
		const char *report;
		uint64_t pos_after;
	};
	const Row rows[] = {
		// Not an encoded value: the decoder's report, then get_var's.
		{ "bad type", std::string("\x04\x00\x00\x00\x63\x00\x00\x00", 8), "Condition ' err != OK ' is true. returned: Variant()", 8 },
		// Longer than the file: what is there is consumed. A length this size
		// must not size a buffer before the short read shows.
		{ "long length", std::string("\xf0\xff\xff\x7f", 4) + "xyz", "Condition ' buff.size() != len ' is true. returned: Variant()", 7 },
		{ "negative length", std::string("\xff\xff\xff\xff", 4) + "xyz", "Condition ' buff.size() != len ' is true. returned: Variant()", 4 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		write_file(game("r.bin"), row.bytes);
		Ref<_File> file = memnew(_File);
		ASSERT_EQ(file->open("res://r.bin", _File::READ), OK);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(file->get_var().get_type(), Variant::NIL);
		ASSERT_FALSE(cap.errors().empty());
		// Lower layers may report first, so only the last message, the one from get_var, is
		// compared.
		EXPECT_EQ(cap.errors().back(), row.report);
		EXPECT_EQ(file->get_pos(), row.pos_after);
	}
}

TEST_F(CoreBindFileTest, EncryptedFilesRoundTripWithKeyOrPassword) {
	// Exactly 32 characters, because open_encrypted refuses a key of any other size.
	const std::string key = "0123456789abcdef0123456789ABCDEF";
	struct Row {
		const char *label;
		bool with_pass;
		int read_flags;
	};
	const Row rows[] = {
		{ "key, READ", false, _File::READ },
		{ "key, READ_WRITE reads", false, _File::READ_WRITE },
		{ "password, READ", true, _File::READ },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		Ref<_File> file = memnew(_File);
		// Writing goes through the names bound for scripts and reading through the C++ methods, so
		// both routes are covered and must agree on the stored format.
		const Variant opened = row.with_pass ? file->call("open_encrypted_with_pass", "res://s.klec", _File::WRITE, "pw")
											 : file->call("open_encrypted", "res://s.klec", _File::WRITE, raw(key));
		ASSERT_EQ(opened, Variant(OK));
		file->store_line("first");
		file->store_string("second");
		file->close();
		const std::string stored = read_file(game("s.klec"));
		// The text is 6 bytes for "first" with its newline and 6 for "second". These 12 bytes fill
		// one 16-byte cipher block, and the other 32 bytes are the header. get_len() must still
		// give 12, not the padded size.
		ASSERT_EQ(stored.size(), 48u); // header and one block
		EXPECT_EQ(stored.substr(0, 4), "KLEC");

		const Error err = row.with_pass ? file->open_encrypted_pass("res://s.klec", row.read_flags, "pw")
										: file->open_encrypted("res://s.klec", row.read_flags, raw(key));
		ASSERT_EQ(err, OK);
		EXPECT_EQ(file->get_len(), 12);
		EXPECT_EQ(str(file->get_as_text()), "first\nsecond");
		file->close();
		EXPECT_EQ(read_file(game("s.klec")), stored); // reading writes nothing back
	}
}

TEST_F(CoreBindFileTest, EncryptedOpeningFailuresLeaveNothingOpen) {
	const std::string key(32, 'k');
	Ref<_File> file = memnew(_File);
	ASSERT_EQ(file->open_encrypted_pass("res://e.klec", _File::WRITE, "right"), OK);
	file->store_string("payload");
	file->close();
	const std::string stored = read_file(game("e.klec"));
	write_file(game("plain.txt"), "keep me");

	struct Row {
		const char *label;
		// Held as a function so that the opening runs inside the loop, after the plain file has
		// been opened and the capture is in place.
		std::function<Error()> open;
		Error error;
		std::string report; // the last one
	};
	const Row rows[] = {
		{ "wrong password", [&] { return file->open_encrypted_pass("res://e.klec", _File::READ, "wrong"); }, ERR_FILE_CORRUPT,
				"Condition ' String::md5(md5.digest)!=String::md5(md5d) ' is true. returned: ERR_FILE_CORRUPT" },
		{ "not encrypted", [&] { return file->open_encrypted("res://plain.txt", _File::READ, raw(key)); }, ERR_FILE_UNRECOGNIZED,
				"Condition ' magic!=ENCRYPTED_HEADER_MAGIC ' is true. returned: ERR_FILE_UNRECOGNIZED" },
		// The key is refused before the plain file is opened for writing,
		// which would have emptied it.
		{ "short key, WRITE", [&] { return file->open_encrypted("res://plain.txt", _File::WRITE, raw(key.substr(1))); }, ERR_INVALID_PARAMETER,
				"Condition ' p_key.size()!=32 ' is true. returned: ERR_INVALID_PARAMETER" },
		{ "missing file", [&] { return file->open_encrypted("res://none.klec", _File::READ, raw(key)); }, ERR_FILE_CANT_OPEN, "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		// Gives each row an open file to lose. The is_open() check below would prove little if
		// nothing had been open before the failed call.
		ASSERT_EQ(file->open("res://plain.txt", _File::READ), OK); // replaced by any opening
		varlo_test::OutputCapture cap;
		EXPECT_EQ(row.open(), row.error);
		EXPECT_FALSE(file->is_open());
		if (!row.report.empty()) {
			ASSERT_FALSE(cap.errors().empty());
			EXPECT_EQ(cap.errors().back(), row.report);
		}
	}
	// Checked after all rows: neither the refused write with a 31-byte key nor the failed reads
	// may have changed a file.
	EXPECT_EQ(read_file(game("plain.txt")), "keep me");
	EXPECT_EQ(read_file(game("e.klec")), stored);
}

// ---- _Directory -------------------------------------------------------------------

TEST(CoreBindDirectoryRegistry, Methods) {
	std::vector<std::string> expected = { "open", "list_dir_begin", "get_next", "current_is_dir", "list_dir_end",
		"get_drive_count", "get_drive", "change_dir", "get_current_dir", "make_dir", "make_dir_recursive", "file_exists",
		"dir_exists", "get_space_left", "copy", "rename", "remove" };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(sorted_methods("_Directory"), expected);
	EXPECT_EQ(ObjectTypeDB::get_method("_Directory", "copy")->get_default_argument_count(), 0);
	// Asks for the type's own constants only; _Directory binds none.
	List<String> constants;
	ObjectTypeDB::get_integer_constant_list("_Directory", &constants, true);
	EXPECT_EQ(constants.size(), 0);
}

TEST_F(CoreBindFileTest, NewDirectoryWorksOnResourcePaths) {
	std::filesystem::create_directory(game("levels"));
	Ref<_Directory> dir = memnew(_Directory);
	EXPECT_TRUE(dir->dir_exists("res://"));
	EXPECT_TRUE(dir->dir_exists("res://levels"));
	EXPECT_FALSE(dir->dir_exists("res://missing"));
}

TEST_F(CoreBindFileTest, FailedOpenKeepsTheDirectory) {
	// The directory is made through the standard library, so the test does not depend on make_dir
	// working.
	std::filesystem::create_directory(root + "/.Demo/saves");
	Ref<_Directory> dir = memnew(_Directory);
	ASSERT_EQ(dir->call("open", "user://saves"), Variant(OK));
	EXPECT_EQ(str(dir->get_current_dir()), "user://saves");
	// Only failure is required, not a particular error code. What matters is that the current
	// directory is still the one opened before.
	EXPECT_NE(dir->open("user://missing"), OK);
	EXPECT_EQ(str(dir->get_current_dir()), "user://saves");
}

TEST_F(CoreBindFileTest, ListingRunsToAnEmptyName) {
	std::filesystem::create_directory(game("sub"));
	write_file(game("a.txt"), "a");
	Ref<_Directory> dir = memnew(_Directory);
	ASSERT_EQ(dir->open("res://"), OK);
	// The return value is an error flag, so false means that the listing has started.
	EXPECT_FALSE(dir->list_dir_begin());
	std::vector<std::pair<std::string, bool>> seen;
	// current_is_dir() describes the entry that get_next() returned last, so it must be asked
	// before the next call. The empty name ends the loop, and asking once more must give an empty
	// name again.
	for (String name = dir->get_next(); name != ""; name = dir->get_next())
		seen.push_back({ str(name), dir->current_is_dir() });
	EXPECT_EQ(str(dir->get_next()), "");
	dir->list_dir_end();
	// The file system promises no order for its entries, so they are sorted by name before the
	// comparison.
	std::sort(seen.begin(), seen.end());
	const std::vector<std::pair<std::string, bool>> expected = { { ".", true }, { "..", true }, { "a.txt", false }, { "sub", true } };
	EXPECT_EQ(seen, expected);

	// An existing file is not a directory, and opening it as one must fail.
	ASSERT_EQ(dir->open(String::utf8((root + "/game/a.txt").c_str())), ERR_INVALID_PARAMETER);
}

// The steps build on each other. f.txt is copied into d, moved to e under a new name, and removed
// there, so changing one path affects the checks after it.
TEST_F(CoreBindFileTest, DirectoryChangesGoToTheFileSystem) {
	write_file(game("f.txt"), "x");
	Ref<_Directory> dir = memnew(_Directory);
	ASSERT_EQ(dir->open("res://"), OK);
	EXPECT_EQ(dir->make_dir("d"), OK);
	// Neither e nor e/f exists yet, so all three levels have to be created by one call.
	EXPECT_EQ(dir->make_dir_recursive("res://e/f/g"), OK);
	EXPECT_EQ(dir->copy("res://f.txt", "res://d/g.txt"), OK);
	EXPECT_EQ(dir->rename("d/g.txt", "e/h.txt"), OK);
	EXPECT_EQ(dir->change_dir("e"), OK);
	EXPECT_EQ(str(dir->get_current_dir()), "res://e");
	EXPECT_TRUE(dir->file_exists("h.txt"));
	EXPECT_EQ(dir->remove("h.txt"), OK);
	EXPECT_FALSE(dir->file_exists("h.txt"));
	EXPECT_TRUE(dir->dir_exists("f/g"));
	EXPECT_EQ(read_file(game("f.txt")), "x");
	EXPECT_TRUE(std::filesystem::is_directory(game("d")));
	EXPECT_FALSE(std::filesystem::exists(game("d/g.txt")));
	EXPECT_EQ(dir->get_drive_count(), 0);
	EXPECT_EQ(dir->remove("missing"), FAILED);
}

// Reports a fixed free space so that the 32-bit cut can be seen.
class FiveGiBDir : public DirAccessUnix {
public:
	// 5 GiB is 5368709120 bytes. Taking away 2^32 = 4294967296 leaves the 1073741824 expected
	// below. The ULL suffix is needed because 5 << 30 does not fit in a 32-bit int.
	uint64_t get_space_left() override { return 5ULL << 30; }
};

TEST_F(CoreBindFileTest, SpaceLeftIsCutTo32Bits) {
	// Must come before the _Directory is created, so that the object gets this class for its
	// resource paths.
	DirAccess::make_default<FiveGiBDir>(DirAccess::ACCESS_RESOURCES);
	Ref<_Directory> dir = memnew(_Directory);
	EXPECT_EQ(dir->get_space_left(), 1073741824);
	EXPECT_EQ(dir->call("get_space_left"), Variant(1073741824));
}

} // namespace
