/*************************************************************************/
/*  test_globals_files.cpp                                               */
/*************************************************************************/
#include "cfb_test_bytes.h"
#include "core/array.h"
#include "core/dictionary.h"
#include "core/globals.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "drivers/unix/dir_access_unix.h"
#include "io/pack_test_bytes.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using varlo_test::OutputCapture;

namespace {

// A store and a scratch directory tree of its own per test.
class GlobalsFiles : public ::testing::Test {
protected:
	Globals *g = nullptr;
	varlo_test::TempDir scratch;
	std::string root; // the scratch folder's real path, no trailing "/"

	void SetUp() override {
		ASSERT_TRUE(scratch.make("varlo_globals_"));
		char real[PATH_MAX];
		ASSERT_NE(realpath(scratch.path().c_str(), real), nullptr);
		root = real;
		g = memnew(Globals);
	}
	void TearDown() override {
		memdelete(g);
		ASSERT_TRUE(scratch.remove());
	}

	std::string path(const std::string &p_rel) const { return root + "/" + p_rel; }
	void mkdir_rel(const std::string &p_rel) const { ASSERT_EQ(mkdir(path(p_rel).c_str(), 0755), 0); }
	void write_rel(const std::string &p_rel, const std::string &p_bytes) const {
		FILE *f = fopen(path(p_rel).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(p_bytes.data(), 1, p_bytes.size(), f);
		fclose(f);
	}
	std::string read_rel(const std::string &p_rel) const {
		FILE *f = fopen(path(p_rel).c_str(), "rb");
		if (!f)
			return "<missing>";
		std::string out;
		char buf[256];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
			out.append(buf, n);
		fclose(f);
		return out;
	}
	bool exists_rel(const std::string &p_rel) const { return access(path(p_rel).c_str(), F_OK) == 0; }
};

// Text from UTF-8 bytes.
String u8(const char *p_utf8) {
	String s;
	s.parse_utf8(p_utf8);
	return s;
}

// The lines of printed text that are not part of an error report (its
// first line, coloured, and its "At:" line).
std::vector<std::string> plain_lines(const std::string &p_text) {
	std::vector<std::string> out;
	std::stringstream lines(p_text);
	for (std::string line; std::getline(lines, line);)
		if (line.rfind("\x1b", 0) != 0)
			out.push_back(line);
	return out;
}

// The binary encoding of a value; empty when it does not encode.
std::string encoded(const Variant &p_value) {
	int len = 0;
	if (encode_variant(p_value, nullptr, len) != OK)
		return "";
	std::string out(len, '\0');
	if (encode_variant(p_value, (uint8_t *)&out[0], len) != OK)
		return "";
	return out;
}

std::string le32(uint32_t p_value) {
	std::string out;
	for (int i = 0; i < 4; i++)
		out.push_back((char)((p_value >> (8 * i)) & 0xFF));
	return out;
}

TEST_F(GlobalsFiles, TextFileReadsSectionsCommentsAndReportsBadLines) {
	write_rel("engine.cfg",
			"top=1\n"
			"\n"
			"; a comment line\n"
			"[display]\n"
			"width=640 ; trailing comment\n"
			"title=\"a;b\"\n"
			"[broken] ; comment\n"
			"height=480\n"
			"no equals here\n"
			"depth=wide\n"
			"gone=NIL\n"
			"[global]\n"
			"plain=true\n");
	OutputCapture cap;
	EXPECT_EQ(g->_load_settings(String(path("engine.cfg").c_str())), OK);
	EXPECT_EQ(g->get("top"), Variant(1));
	EXPECT_EQ(g->get("display/width"), Variant(640));
	EXPECT_EQ(g->get("display/title"), Variant("a;b"));
	EXPECT_EQ(g->get("display/height"), Variant(480)); // the bad section line kept the previous one
	EXPECT_EQ(g->get("plain"), Variant(true));
	EXPECT_TRUE(g->is_persisting("display/width"));
	EXPECT_FALSE(g->has("display/depth"));
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' end!=line.length()-1 ' is true. Continuing..:",
									"Syntax error on line 9 of file " + path("engine.cfg"),
									"Condition ' !props.has(p_name) ' is true.",
									"Condition ' !props.has(p_name) ' is true.",
							}));
	// After each report of a refused line, one plain line with the file and
	// line; a value written as nil on purpose gets none.
	std::vector<std::string> plain;
	std::stringstream lines(cap.text());
	for (std::string line; std::getline(lines, line);)
		if (line.rfind("\x1b", 0) != 0)
			plain.push_back(line);
	const std::string at = path("engine.cfg") + ":";
	EXPECT_EQ(plain, (std::vector<std::string>{
							 at + "7: the section line does not end with ']' (a comment must follow it directly), so the keys below stay in the section before: '[broken] '",
							 at + "9: neither a [section] line nor a key = value line: no equals here",
							 at + "10: the value of 'display/depth' cannot be read, so the setting is left out: wide",
					 }));
}

TEST_F(GlobalsFiles, MissingFilesReturnTheirErrorSilently) {
	OutputCapture cap;
	EXPECT_NE(g->_load_settings(String(path("nothing.cfg").c_str())), OK);
	EXPECT_NE(g->_load_settings_binary(String(path("nothing.cfb").c_str())), OK);
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(GlobalsFiles, BinaryFileRoundTripsPersistingSettings) {
	g->set("display/width", 1024);
	g->set(u8("name/ünïcode"), u8("välue"));
	g->set("loose", 2.5);
	Array list;
	list.push_back(Color(1, 0.5, 0, 1));
	list.push_back(Vector2(3, 4));
	g->set("input/list", list);
	g->set("not/persisting", 1);
	g->set_persisting("display/width", true);
	g->set_persisting(u8("name/ünïcode"), true);
	g->set_persisting("loose", true);
	g->set_persisting("input/list", true);
	ASSERT_EQ(g->save_custom(String(path("engine.cfb").c_str())), OK);
	EXPECT_FALSE(exists_rel("engine.cfb.tmp"));
	EXPECT_EQ(read_rel("engine.cfb").substr(0, 8), "ECFG" + le32(4));

	Globals *saved = g;
	g = memnew(Globals);
	EXPECT_EQ(g->_load_settings_binary(String(path("engine.cfb").c_str())), OK);
	EXPECT_EQ(g->get("display/width"), Variant(1024));
	EXPECT_EQ(g->get(u8("name/ünïcode")), Variant(u8("välue")));
	EXPECT_EQ(g->get("loose").get_type(), Variant::REAL);
	EXPECT_FALSE(g->has("not/persisting"));
	EXPECT_TRUE(g->is_persisting("loose"));
	Array back = g->get("input/list");
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(back[0], Variant(Color(1, 0.5, 0, 1)));
	EXPECT_EQ(back[1], Variant(Vector2(3, 4)));
	memdelete(g);
	g = saved;
}

TEST_F(GlobalsFiles, DamagedBinaryFilesFailWithoutReadingPastTheEnd) {
	struct Row {
		const char *label;
		std::string bytes;
		Error expected;
		std::string report;
	};
	const Row rows[] = {
		{ "wrong magic", "ECFX" + le32(0), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT;" },
		{ "short magic", "EC", ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT;" },
		{ "count past the end", "ECFG" + le32(5), ERR_FILE_CORRUPT, "Condition ' left < 4 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "name past the end", "ECFG" + le32(1) + le32(0x7FFFFFF0) + "ab", ERR_FILE_CORRUPT, "Condition ' slen > left - 4 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "value past the end", "ECFG" + le32(1) + le32(1) + "a" + le32(0xFFFFFFFF), ERR_FILE_CORRUPT, "Condition ' vlen > left - 4 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "no entries", "ECFG" + le32(0), OK, "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		write_rel("engine.cfb", row.bytes);
		OutputCapture cap;
		EXPECT_EQ(g->_load_settings_binary(String(path("engine.cfb").c_str())), row.expected);
		std::vector<std::string> errors = cap.errors();
		if (row.report.empty()) {
			EXPECT_TRUE(errors.empty());
		} else {
			EXPECT_EQ(errors, std::vector<std::string>{ row.report });
		}
	}
	EXPECT_FALSE(g->has("a"));
}

// Every damage of a binary settings file that the entries' rule does not
// take refuses it, with one report and one plain line after it that names
// the file (and the entry, where the damage lies in one): a name that is
// not UTF-8, bytes the count leaves out, a count the file cuts off. Each
// file is the good one with one thing changed.
TEST_F(GlobalsFiles, DamagedBinaryFileIsRefusedWithOneReportNamingIt) {
	write_rel("engine.cfb", cfb_test::good_file());
	{
		OutputCapture cap;
		ASSERT_EQ(g->_load_settings_binary(String(path("engine.cfb").c_str())), OK);
		EXPECT_EQ(g->get("a"), Variant(5));
		EXPECT_EQ(cap.text(), "");
	}
	for (const cfb_test::Damaged &row : cfb_test::damaged_files()) {
		SCOPED_TRACE(row.label);
		memdelete(g);
		g = memnew(Globals);
		write_rel("engine.cfb", row.bytes);
		OutputCapture cap;
		EXPECT_EQ(g->_load_settings_binary(String(path("engine.cfb").c_str())), ERR_FILE_CORRUPT);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.report });
		std::vector<std::string> expected;
		if (!row.before.empty())
			expected.push_back(row.before);
		expected.push_back(path("engine.cfb") + ": " + row.note);
		EXPECT_EQ(plain_lines(cap.text()), expected);
		EXPECT_FALSE(g->has("a"));
	}
}

// The entries' rule, in files written byte by byte: a name is its bytes up
// to the first zero byte; a value the decoder refuses gives the decoder's
// report and the skipped check, and its entry is skipped, the entries
// around it loading; a structure that runs past the data refuses the file
// (the entries before the damage stay set).
TEST_F(GlobalsFiles, BinaryEntriesFollowTheRuleAndDamageRunningPastTheDataIsRefused) {
	using namespace cfb_test;
	const std::string first = good_first(); // application/name = "Good"
	const std::string second = good_second(); // a = 5
	const std::string good_name = "application/name";
	struct Row {
		const char *label;
		std::string bytes;
		Error expected;
		std::vector<std::string> reports;
		std::string note; // the plain line after the report, less the path and ": "
		std::vector<std::pair<std::string, Variant>> settings; // each set and persisting
		std::vector<std::string> absent;
	};
	const Row rows[] = {
		{ "zero bytes inside a name's length", file(1, { entry(std::string("audio/driver\0\0\0", 15), string_value("ALSA")) }), OK, {}, "", { { "audio/driver", "ALSA" } }, {} },
		{ "a name cut by a zero byte", file(2, { first, entry(std::string("a\0b", 3), int_value(5)) }), OK, {}, "", { { good_name, "Good" }, { "a", 5 } }, {} },
		{ "an undecodable value between two good entries", file(3, { first, entry("bad", u32le(29) + u32le(0)), second }), OK, { "Condition ' type>=Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA", "Condition ' err!=OK ' is true. Continuing..:" }, "", { { good_name, "Good" }, { "a", 5 } }, { "bad" } },
		{ "cut right after the magic", "ECFG", ERR_FILE_CORRUPT, { "Condition ' left < 4 ' is true. returned: ERR_FILE_CORRUPT" }, "the file ends before the count of its entries", {}, { "a" } },
		{ "cut inside the last value", good_file().substr(0, good_file().size() - 2), ERR_FILE_CORRUPT, { "Condition ' vlen > left - 4 ' is true. returned: ERR_FILE_CORRUPT" }, "entry 2 of 2 ('a'): its value runs past the end of the file", { { good_name, "Good" } }, { "a" } },
		{ "a count past the entries", file(3, { first, second }), ERR_FILE_CORRUPT, { "Condition ' left < 4 ' is true. returned: ERR_FILE_CORRUPT" }, "entry 3 of 3: the file ends before it", { { good_name, "Good" }, { "a", 5 } }, {} },
		{ "a name length past the end", file(2, { first, u32le(6) + "a" }), ERR_FILE_CORRUPT, { "Condition ' slen > left - 4 ' is true. returned: ERR_FILE_CORRUPT" }, "entry 2 of 2: its name runs past the end of the file", { { good_name, "Good" } }, { "a" } },
		{ "a value length past the end", file(2, { first, u32le(1) + "a" + u32le(9) + int_value(5) }), ERR_FILE_CORRUPT, { "Condition ' vlen > left - 4 ' is true. returned: ERR_FILE_CORRUPT" }, "entry 2 of 2 ('a'): its value runs past the end of the file", { { good_name, "Good" } }, { "a" } },
		{ "bytes after the last entry", file(1, { first, second }), ERR_FILE_CORRUPT, { "Condition ' left != 0 ' is true. returned: ERR_FILE_CORRUPT" }, "its count names 1 entry, and 17 more bytes follow", { { good_name, "Good" } }, { "a" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		memdelete(g);
		g = memnew(Globals);
		write_rel("engine.cfb", row.bytes);
		OutputCapture cap;
		EXPECT_EQ(g->_load_settings_binary(String(path("engine.cfb").c_str())), row.expected);
		EXPECT_EQ(cap.errors(), row.reports);
		std::vector<std::string> notes;
		if (!row.note.empty())
			notes.push_back(path("engine.cfb") + ": " + row.note);
		EXPECT_EQ(plain_lines(cap.text()), notes);
		for (const std::pair<std::string, Variant> &setting : row.settings) {
			SCOPED_TRACE(setting.first);
			const String name = setting.first.c_str();
			EXPECT_EQ(g->get(name), setting.second);
			EXPECT_TRUE(g->is_persisting(name));
		}
		for (const std::string &name : row.absent)
			EXPECT_FALSE(g->has(name.c_str())) << name;
	}
}

// A value the decoder refuses, however it is damaged and however deep in
// containers, skips its entry and nothing else: the reports are the
// decoder's own, as it gives them for the same bytes, then the skipped
// check; the entries before and after it load.
TEST_F(GlobalsFiles, BinaryEntryWhoseValueDoesNotDecodeIsSkipped) {
	for (const cfb_test::Undecodable &row : cfb_test::undecodable_values()) {
		SCOPED_TRACE(row.label);
		std::vector<std::string> decoder;
		{
			OutputCapture own;
			Variant value;
			EXPECT_NE(decode_variant(value, (const uint8_t *)row.value.data(), (int)row.value.size()), OK);
			decoder = own.errors();
		}
		EXPECT_EQ(decoder, row.reports);
		memdelete(g);
		g = memnew(Globals);
		write_rel("engine.cfb", cfb_test::file(3, { cfb_test::good_first(), cfb_test::entry("a", row.value), cfb_test::entry("b", cfb_test::int_value(7)) }));
		OutputCapture cap;
		EXPECT_EQ(g->_load_settings_binary(String(path("engine.cfb").c_str())), OK);
		std::vector<std::string> expected = row.reports;
		expected.push_back("Condition ' err!=OK ' is true. Continuing..:");
		EXPECT_EQ(cap.errors(), expected);
		EXPECT_EQ(plain_lines(cap.text()), std::vector<std::string>{});
		EXPECT_FALSE(g->has("a"));
		EXPECT_EQ(g->get("application/name"), Variant("Good"));
		EXPECT_EQ(g->get("b"), Variant(7));
		EXPECT_TRUE(g->is_persisting("b"));
	}
}

// What the decoder takes, however deep, loads whole; one level more is a
// value it refuses, and only that entry is skipped.
TEST_F(GlobalsFiles, BinaryValueNestsAsDeepAsTheDecoderTakes) {
	struct Row {
		int depth;
		bool loads;
	};
	const Row rows[] = { { 256, true }, { 257, false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.depth);
		const std::string value = cfb_test::nested_arrays(row.depth);
		std::vector<std::string> decoder;
		{
			OutputCapture own;
			Variant decoded;
			EXPECT_EQ(decode_variant(decoded, (const uint8_t *)value.data(), (int)value.size()) == OK, row.loads);
			decoder = own.errors();
		}
		if (!row.loads)
			decoder.push_back("Condition ' err!=OK ' is true. Continuing..:");
		memdelete(g);
		g = memnew(Globals);
		write_rel("engine.cfb", cfb_test::file(1, { cfb_test::entry("deep", value) }));
		OutputCapture cap;
		EXPECT_EQ(g->_load_settings_binary(String(path("engine.cfb").c_str())), OK);
		EXPECT_EQ(cap.errors(), decoder);
		EXPECT_EQ(g->has("deep"), row.loads);
		if (row.loads) {
			EXPECT_EQ(encoded(g->get("deep")), value);
		}
	}
}

// Containers in every place a value goes (dictionary keys and values,
// array elements, empty ones, shared ones) are walked as the decoder reads
// them: a saved file holding them loads back whole.
TEST_F(GlobalsFiles, BinaryContainersOfEveryShapeLoadBack) {
	Array inner;
	inner.push_back(1);
	inner.push_back("two");
	inner.push_back(Array());
	Dictionary keyed;
	keyed[inner] = Dictionary();
	keyed["list"] = inner;
	keyed[Vector2(1, 2)] = Array(true);
	Array outer(true);
	outer.push_back(keyed);
	outer.push_back(Dictionary(true));
	outer.push_back(inner);
	g->set("c/outer", outer);
	g->set("c/keyed", keyed);
	g->set("c/empty", Array());
	for (const char *name : { "c/outer", "c/keyed", "c/empty" })
		g->set_persisting(name, true);
	ASSERT_EQ(g->save_custom(String(path("engine.cfb").c_str())), OK);

	Globals *saved = g;
	g = memnew(Globals);
	OutputCapture cap;
	EXPECT_EQ(g->_load_settings_binary(String(path("engine.cfb").c_str())), OK);
	EXPECT_EQ(cap.text(), "");
	// A dictionary may list its keys otherwise once read back, so the
	// encoded sizes are compared, not the bytes.
	for (const char *name : { "c/outer", "c/keyed", "c/empty" }) {
		SCOPED_TRACE(name);
		EXPECT_EQ(g->get(name).get_type(), saved->get(name).get_type());
		EXPECT_EQ(encoded(g->get(name)).size(), encoded(saved->get(name)).size());
	}
	EXPECT_EQ(Array(g->get("c/outer")).size(), 3);
	memdelete(g);
	g = saved;
}

TEST_F(GlobalsFiles, TextSaveWritesCategoriesInOrder) {
	g->set("zeta/b", 2);
	g->set("zeta/a", 1);
	g->set("alpha/deep/key", "x");
	g->set("loose", true);
	g->set("skipped/x", 5);
	for (const char *name : { "zeta/b", "zeta/a", "alpha/deep/key", "loose", "skipped/x" })
		g->set_persisting(name, true);
	Map<String, Variant> custom;
	custom["zeta/custom"] = 7;
	custom["zeta/a"] = 9; // replaces the stored value
	Set<String> masks;
	masks.insert("skip*");
	ASSERT_EQ(g->save_custom(String(path("out.cfg").c_str()), custom, masks), OK);
	EXPECT_EQ(read_rel("out.cfg"),
			"loose=true\n"
			"\n"
			"[alpha]\n"
			"\n"
			"deep/key=\"x\"\n"
			"\n"
			"[zeta]\n"
			"\n"
			"b=2\n"
			"a=9\n"
			"custom=7\n");
	EXPECT_FALSE(exists_rel("out.cfg.tmp"));
}

// A name led by "/" (a section "[/a]" of a text file gives one) is saved
// whole in both forms: the save used to cut the slash off.
TEST_F(GlobalsFiles, NamesLedByASlashSurviveBothForms) {
	g->set("/lead/x", 3);
	g->set_persisting("/lead/x", true);
	for (const char *file : { "out.cfg", "out.cfb" }) {
		SCOPED_TRACE(file);
		ASSERT_EQ(g->save_custom(String(path(file).c_str())), OK);
		Globals *saved = g;
		g = memnew(Globals);
		const String at = String(path(file).c_str());
		EXPECT_EQ(std::string(file).back() == 'g' ? g->_load_settings(at) : g->_load_settings_binary(at), OK);
		EXPECT_EQ(g->get("/lead/x"), Variant(3));
		EXPECT_FALSE(g->has("lead/x"));
		memdelete(g);
		g = saved;
	}
}

TEST_F(GlobalsFiles, SaveRefusesBadPathsAndKeepsTheOldFile) {
	OutputCapture cap;
	EXPECT_EQ(g->save_custom(""), ERR_INVALID_PARAMETER);
	EXPECT_EQ(g->save_custom(String(path("out.txt").c_str())), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(exists_rel("out.txt"));
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' p_path==\"\" ' is true. returned: ERR_INVALID_PARAMETER",
									"Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED",
							}));

	// A save that cannot complete leaves the previous file whole.
	write_rel("engine.cfg", "old=1\n");
	mkdir_rel("engine.cfg.tmp");
	g->set("new/x", 1);
	g->set_persisting("new/x", true);
	EXPECT_NE(g->save_custom(String(path("engine.cfg").c_str())), OK);
	EXPECT_EQ(read_rel("engine.cfg"), "old=1\n");
}

TEST_F(GlobalsFiles, SetupWalksUpToTheProjectAndReadsOverride) {
	mkdir_rel("game");
	mkdir_rel("game/sub");
	mkdir_rel("game/sub/deeper");
	write_rel("game/engine.cfg", "[display]\nwidth=640\nheight=480\n[display.Unix]\nheight=300\n");
	write_rel("game/engine.cfb", "ECFG" + le32(0)); // never read: engine.cfg wins
	write_rel("game/override.cfg", "[display]\nwidth=800\nheight=999\n");

	EXPECT_EQ(g->setup(String(path("game/sub/deeper/").c_str()), ""), OK);
	EXPECT_EQ(g->get_resource_path(), String(path("game").c_str()));
	EXPECT_EQ(g->get("display/width"), Variant(800));
	EXPECT_EQ(g->get("display/height"), Variant(300)); // frozen by the platform override
	EXPECT_EQ(g->globalize_path("res://a/b"), String(path("game/a/b").c_str()));
}

// A damaged binary settings file is still the project's: the walk stops in
// its folder and fails there (start-up ends with its report), rather than
// run the project of a folder above or an empty one. Its override is not
// read.
TEST_F(GlobalsFiles, SetupFailsAtADamagedBinaryFile) {
	struct Row {
		const char *label;
		std::string bytes;
		bool has_a;
	};
	const Row rows[] = {
		{ "wrong magic", "ECFX" + le32(0), false },
		{ "cut in the second name", "ECFG" + le32(2) + le32(1) + "a" + le32(8) + le32(2) + le32(5) + le32(16) + "appl", true },
	};
	mkdir_rel("outer");
	write_rel("outer/engine.cfg", "a=7\nb=7\n");
	int n = 0;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		// A store of its own: a second setup would read the first's folder.
		memdelete(g);
		g = memnew(Globals);
		const std::string game = "outer/game" + std::to_string(n++);
		mkdir_rel(game);
		write_rel(game + "/engine.cfb", row.bytes);
		write_rel(game + "/override.cfg", "b=2\n");
		OutputCapture cap;
		EXPECT_EQ(g->setup(String(path(game).c_str()), ""), ERR_FILE_CORRUPT);
		EXPECT_EQ(g->get_resource_path(), String(path(game).c_str()));
		EXPECT_EQ(g->has("a") ? int(g->get("a")) : -1, row.has_a ? 5 : -1);
		EXPECT_FALSE(g->has("b"));
		EXPECT_EQ(cap.errors().size(), 1u);
	}
}

// Once a resource path is set the platform names it as its resource
// directory: a second setup reads the project through "res://" wherever
// the given path points.
TEST_F(GlobalsFiles, SecondSetupReadsTheResourceDirectory) {
	mkdir_rel("game");
	write_rel("game/engine.cfg", "a=1\n");
	write_rel("game/override.cfg", "b=2\n");
	ASSERT_EQ(g->setup(String(path("game").c_str()), ""), OK);
	EXPECT_EQ(g->get("a"), Variant(1));

	// engine.cfg gone: engine.cfb is read instead.
	ASSERT_EQ(unlink(path("game/engine.cfg").c_str()), 0);
	g->set("a", 3);
	ASSERT_EQ(g->save_custom(String(path("game/engine.cfb").c_str())), OK);
	g->set("a", 0);
	g->set("b", 0);

	OutputCapture cap;
	EXPECT_EQ(g->setup(String(path("nowhere").c_str()), ""), OK);
	EXPECT_EQ(g->get_resource_path(), String(path("game").c_str()));
	EXPECT_EQ(g->get("a"), Variant(3));
	EXPECT_EQ(g->get("b"), Variant(2));
	EXPECT_EQ(cap.text(), "has res dir: " + path("game") + "\nexists engine cfg? 0\nloaded engine.cfg\n");
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(GlobalsFiles, SetupWithoutProjectReportsNotFound) {
	// The walk goes up to the root: a settings file above the scratch
	// directory would be a project of its own.
	for (const char *above : { "/tmp/engine.cfg", "/tmp/engine.cfb", "/engine.cfg", "/engine.cfb" }) {
		if (access(above, F_OK) == 0)
			FAIL() << above << " exists: it would make a project of every scratch directory; remove it";
	}
	mkdir_rel("empty");
	write_rel("empty/override.cfg", "x=1\n"); // alone it is never read
	OutputCapture cap;
	EXPECT_EQ(g->setup(String(path("empty").c_str()), ""), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(g->get_resource_path(), String(path("empty").c_str()));
	EXPECT_FALSE(g->has("x"));
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(GlobalsFiles, LocalizePathComparesWholeComponents) {
	mkdir_rel("game");
	mkdir_rel("game/sub");
	mkdir_rel("game2");
	write_rel("game/engine.cfg", "");
	ASSERT_EQ(g->setup(String(path("game").c_str()), ""), OK);

	struct Row {
		std::string path;
		std::string expected;
	};
	const Row rows[] = {
		{ path("game"), "res:/" },
		{ path("game/sub"), "res://sub" },
		{ path("game/sub/file.txt"), "res://sub/file.txt" },
		{ path("game2"), path("game2") }, // a sibling whose name begins the same
		{ path("game2/file.txt"), path("game2/file.txt") },
		{ "res://a/../b", "res://b" },
		{ "no_such_name", "res://no_such_name" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		EXPECT_EQ(g->localize_path(String(row.path.c_str())), String(row.expected.c_str()));
	}
}

} // namespace

// ---- Projects in packs -------------------------------------------------------------

namespace {

using pack_test::PackEntry;

// A settings store with a pack table of its own; the packed tree's
// directory class is taken back after each test.
class GlobalsPackFiles : public GlobalsFiles {
protected:
	PackedData *packs = nullptr;

	void SetUp() override {
		GlobalsFiles::SetUp();
		ASSERT_EQ(PackedData::get_singleton(), nullptr);
		packs = memnew(PackedData);
	}
	void TearDown() override {
		memdelete(packs);
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
		GlobalsFiles::TearDown();
	}

	// Names of "res://" as a resource directory object lists them.
	static std::string list_res() {
		DirAccess *d = DirAccess::create(DirAccess::ACCESS_RESOURCES);
		if (!d)
			return "<none>";
		std::string out;
		d->change_dir("res://");
		d->list_dir_begin();
		for (String n = d->get_next(); n != ""; n = d->get_next())
			out += std::string(n.utf8().get_data()) + (d->current_is_dir() ? "/ " : " ");
		d->list_dir_end();
		memdelete(d);
		return out;
	}
};

const std::vector<PackEntry> kPackedProject = {
	{ "res://engine.cfg", "[display]\nwidth=320\n" },
	{ "res://override.cfg", "[display]\nheight=200\n" },
	{ "res://scenes/main.txt", "main" },
};

TEST_F(GlobalsPackFiles, MainPackGluedToAnyFileIsTheProject) {
	write_rel("tool.bin", pack_test::glue_pack("stand-in executable", kPackedProject));
	EXPECT_EQ(g->setup("", String(path("tool.bin").c_str())), OK);
	EXPECT_TRUE(g->is_using_datapack());
	EXPECT_EQ(g->get_resource_path(), ""); // not set by this route
	EXPECT_EQ(g->get("display/width"), Variant(320));
	EXPECT_EQ(g->get("display/height"), Variant(200));
	EXPECT_EQ(list_res(), "scenes/ engine.cfg override.cfg ");
}

TEST_F(GlobalsPackFiles, MainPackThatDoesNotMountFailsSetup) {
	write_rel("notpack.bin", "plain bytes, no trailer");
	OutputCapture cap;
	EXPECT_EQ(g->setup("", String(path("notpack.bin").c_str())), ERR_CANT_OPEN);
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Condition ' !ok ' is true. returned: ERR_CANT_OPEN");
	EXPECT_FALSE(g->is_using_datapack());
	EXPECT_EQ(list_res().find("engine.cfg"), std::string::npos);
}

TEST_F(GlobalsPackFiles, DisabledPacksMountNothing) {
	write_rel("data.pck", pack_test::build_pack(kPackedProject));
	packs->set_disabled(true);
	EXPECT_FALSE(g->_load_resource_pack(String(path("data.pck").c_str())));
	EXPECT_FALSE(g->is_using_datapack());
	packs->set_disabled(false);
	EXPECT_TRUE(g->_load_resource_pack(String(path("data.pck").c_str())));
	EXPECT_TRUE(g->is_using_datapack());
}

// The walk mounts "data.pck" of its first directory only, and reads the
// project from it.
TEST_F(GlobalsPackFiles, WalkMountsDataPackOfItsFirstDirectory) {
	mkdir_rel("game");
	write_rel("game/data.pck", pack_test::build_pack(kPackedProject));
	write_rel("game/engine.cfg", "[display]\nwidth=1\n"); // the pack's wins
	EXPECT_EQ(g->setup(String(path("game").c_str()), ""), OK);
	EXPECT_TRUE(g->is_using_datapack());
	EXPECT_EQ(g->get_resource_path(), String(path("game").c_str()));
	EXPECT_EQ(g->get("display/width"), Variant(320));
	EXPECT_EQ(g->get("display/height"), Variant(200));
}

TEST_F(GlobalsPackFiles, WalkIgnoresDataPackOfParentsAndEndsAtPackWithoutSettings) {
	mkdir_rel("game");
	mkdir_rel("game/sub");
	write_rel("game/data.pck", pack_test::build_pack(kPackedProject));
	write_rel("game/engine.cfg", "[display]\nwidth=2\n");
	EXPECT_EQ(g->setup(String(path("game/sub").c_str()), ""), OK);
	EXPECT_FALSE(g->is_using_datapack());
	EXPECT_EQ(g->get("display/width"), Variant(2));
}

TEST_F(GlobalsPackFiles, PackWithoutSettingsEndsTheWalkAndStaysMounted) {
	mkdir_rel("bare");
	write_rel("bare/data.pck", pack_test::build_pack({ { "res://x.txt", "x" } }));
	OutputCapture cap;
	EXPECT_EQ(g->setup(String(path("bare").c_str()), ""), ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_TRUE(g->is_using_datapack());
	EXPECT_TRUE(FileAccess::exists("res://x.txt"));
}

// The running program finds a pack glued to its own file. A copy of this
// test program with a pack glued to it runs this same test as the child.
TEST_F(GlobalsPackFiles, PackGluedToTheExecutableIsTheProject) {
	const char *child_dir = getenv("VARLO_GLUED_CHILD");
	if (child_dir) {
		EXPECT_EQ(g->setup(child_dir, ""), OK);
		EXPECT_TRUE(g->is_using_datapack());
		EXPECT_EQ(g->get_resource_path(), String(child_dir));
		EXPECT_EQ(g->get("display/width"), Variant(320));
		EXPECT_EQ(g->get("display/height"), Variant(200));
		FileAccess *f = FileAccess::open("res://scenes/main.txt", FileAccess::READ);
		ASSERT_NE(f, nullptr);
		EXPECT_EQ(f->get_line(), "main");
		memdelete(f);
		return;
	}

	char self[PATH_MAX];
	ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	ASSERT_GT(n, 0);
	self[n] = 0;
	std::string exe;
	{
		FILE *in = fopen(self, "rb");
		ASSERT_NE(in, nullptr);
		char buf[1 << 16];
		size_t got;
		while ((got = fread(buf, 1, sizeof(buf), in)) > 0)
			exe.append(buf, got);
		fclose(in);
	}
	write_rel("game_copy", pack_test::glue_pack(exe, kPackedProject));
	exe.clear();
	ASSERT_EQ(chmod(path("game_copy").c_str(), 0755), 0);
	mkdir_rel("proj");

	std::string cmd = "VARLO_GLUED_CHILD='" + path("proj") + "' '" + path("game_copy") +
			"' --gtest_filter=GlobalsPackFiles.PackGluedToTheExecutableIsTheProject > '" + path("child.log") + "' 2>&1";
	int status = system(cmd.c_str());
	std::string log = read_rel("child.log");
	EXPECT_EQ(status, 0) << log;
	EXPECT_NE(log.find("[  PASSED  ] 1 test."), std::string::npos) << log;
}

} // namespace
