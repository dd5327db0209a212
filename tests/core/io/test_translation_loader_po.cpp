/*************************************************************************/
/*  test_translation_loader_po.cpp                                       */
/*************************************************************************/
#include "core/io/resource_loader.h"
#include "core/io/translation_loader_po.h"
#include "core/translation.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using varlo_test::str;

// Reads up to the first zero byte, as c_str() has no length to give.
String u8(const std::string &p_utf8) {
	String s;
	s.parse_utf8(p_utf8.c_str());
	return s;
}

// A map sorts by source text, so comparing two of them does not depend on the order in which the
// translation lists its messages.
typedef std::map<std::string, std::string> Messages;

// A header that msgfmt's checks accept, giving the locale es.
const char *const PO_HEADER =
		"msgid \"\"\n"
		"msgstr \"\"\n"
		"\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
		"\"X-Language: es\\n\"\n"
		"\n";

// Each test's own scratch directory, and the standard tool's verdict.
class TranslationLoaderPOTest : public ::testing::Test {
protected:
	varlo_test::TempDir root;
	TranslationLoaderPO loader;

	// A fatal failure in SetUp makes gtest skip the test's body, so no test runs without its
	// directory.
	void SetUp() override { ASSERT_TRUE(root.make("varlo_po_")); }
	void TearDown() override { ASSERT_TRUE(root.remove()); }

	// Binary mode keeps CR LF and a missing last line break exactly as the row spells them. An
	// existing file of the same name is replaced. The path comes back even when opening failed, as
	// the failure is already recorded by then.
	std::string write(const std::string &p_name, const std::string &p_bytes) const {
		std::string path = root.file(p_name);
		FILE *f = fopen(path.c_str(), "wb");
		EXPECT_NE(f, nullptr);
		if (f) {
			fwrite(p_bytes.data(), 1, p_bytes.size(), f);
			fclose(f);
		}
		return path;
	}

	// Whether `msgfmt --check` accepts the file. The tool must be there: a
	// missing one fails the test instead of letting the comparison pass.
	static bool msgfmt_accepts(const std::string &p_path) {
		// Asked on each call, so every row records a failure of its own when the tool is missing.
		if (system("command -v msgfmt >/dev/null 2>&1") != 0) {
			ADD_FAILURE() << "msgfmt is not installed (package gettext): the PO files cannot be checked against it";
			return false;
		}
		// The compiled catalogue is thrown away; only the exit status counts. The single quotes
		// let the path hold blanks, but not a single quote.
		std::string cmd = "msgfmt --check -o /dev/null '" + p_path + "' >/dev/null 2>&1";
		return system(cmd.c_str()) == 0;
	}

	// The translation's messages as UTF-8 pairs.
	static Messages messages_of(const Ref<Translation> &p_translation) {
		Messages out;
		List<StringName> sources;
		p_translation->get_message_list(&sources);
		// The list holds only source texts, so each translation is looked up by its source. The
		// header, whose msgid is empty, is not expected among the messages: no table below has an
		// empty key.
		for (List<StringName>::Element *E = sources.front(); E; E = E->next())
			out[str(String(E->get()))] = str(String(p_translation->get_message(E->get())));
		return out;
	}
};

// Each row is judged twice: msgfmt has to confirm the verdict written in the table, then the
// loader has to reach the same one. A wrong row thus shows up as such and is not mistaken for a
// loader error.
TEST_F(TranslationLoaderPOTest, AgreesWithMsgfmtOnValidAndInvalidFiles) {
	const std::string H = PO_HEADER;
	struct Row {
		const char *name;
		std::string body;
		bool valid;
		Messages messages; // of a valid file; its locale is es
	};
	// The bodies are escaped twice, once for C++ and once for PO. In the third row the source text
	// \\\"hi\\\" is \"hi\" in the file and "hi" in the loaded message.
	const std::vector<Row> rows = {
		{ "one entry", H + "msgid \"Hello\"\nmsgstr \"Hola\"\n", true, { { "Hello", "Hola" } } },
		{ "strings continued on following lines", H + "msgid \"\"\n\"Hel\"\n\"lo\"\nmsgstr \"Ho\"\n\"la\"\n", true, { { "Hello", "Hola" } } },
		{ "escaped quotes, tab and line feed", H + "msgid \"say \\\"hi\\\"\\t\\n\"\nmsgstr \"di \\\"hola\\\"\\t\\n\"\n", true, { { "say \"hi\"\t\n", "di \"hola\"\t\n" } } },
		{ "empty msgstr is still an entry", H + "msgid \"a\"\nmsgstr \"\"\n", true, { { "a", "" } } },
		{ "comments, flags, obsolete entries and blank lines", H + "# translator\n#: src/a.c:1\n#, fuzzy\nmsgid \"a\"\n\nmsgstr \"b\"\n\n#~ msgid \"old\"\n#~ msgstr \"viejo\"\n", true, { { "a", "b" } } },
		{ "keywords right before the quote", H + "msgid\"a\"\nmsgstr\"b\"\n", true, { { "a", "b" } } },
		{ "UTF-8 text", H + "msgid \"caf\xc3\xa9\"\nmsgstr \"\xe2\x82\xac\"\n", true, { { "caf\xc3\xa9", "\xe2\x82\xac" } } },
		{ "CR LF line ends", H + "msgid \"a\"\r\nmsgstr \"b\"\r\n", true, { { "a", "b" } } },
		{ "several entries", H + "msgid \"a\"\nmsgstr \"1\"\n\nmsgid \"b\"\nmsgstr \"2\"\n", true, { { "a", "1" }, { "b", "2" } } },
		{ "empty file: no header", "", false, {} },
		{ "no header entry", "msgid \"Hello\"\nmsgstr \"Hola\"\n", false, {} },
		{ "msgid without msgstr at the end", H + "msgid \"a\"\n", false, {} },
		{ "msgid without msgstr and without final line break", H + "msgid \"a\"", false, {} },
		{ "two msgid lines in a row", H + "msgid \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n", false, {} },
		{ "msgstr before any msgid", "msgstr \"c\"\n" + H, false, {} },
		{ "string before any msgid", "\"c\"\n" + H, false, {} },
		{ "string without closing quote", H + "msgid \"abc\nmsgstr \"x\"\n", false, {} },
		{ "string whose closing quote is escaped", H + "msgid \"abc\\\"\nmsgstr \"x\"\n", false, {} },
		{ "unknown keyword", H + "msgfoo \"a\"\nmsgstr \"b\"\n", false, {} },
		{ "unquoted text", H + "msgid a\nmsgstr \"b\"\n", false, {} },
		{ "indexed msgstr without a plural msgid", H + "msgid \"a\"\nmsgstr[0] \"b\"\n", false, {} },
	};
	for (size_t i = 0; i < rows.size(); i++) {
		const Row &r = rows[i];
		SCOPED_TRACE(r.name);
		const std::string path = write("case" + std::to_string(i) + ".po", r.body);
		EXPECT_EQ(msgfmt_accepts(path), r.valid) << "the row's own verdict is not msgfmt's";

		// Capturing starts only after msgfmt has run, so cap holds what the loader reports.
		OutputCapture cap;
		Ref<Translation> t = loader.load(u8(path));
		EXPECT_EQ(t.is_valid(), r.valid);
		if (!r.valid) {
			// A refused file gives exactly one report, whatever is wrong with it. The row ends
			// here because there is no translation to look into.
			EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Method/Function Failed, returning: RES()" }));
			continue;
		}
		EXPECT_TRUE(cap.errors().empty()) << cap.text();
		EXPECT_EQ(str(t->get_locale()), "es");
		EXPECT_EQ(messages_of(t), r.messages);
	}
}

// Files msgfmt accepts and that the loader used to refuse.
TEST_F(TranslationLoaderPOTest, AcceptsWhatMsgfmtAcceptsAtTheEdgesOfLinesAndStrings) {
	const std::string H = PO_HEADER;
	struct Row {
		const char *name;
		std::string body;
		Messages messages;
	};
	// A closing quote is escaped only after an odd number of backslashes. In the second row the
	// file has "a\\", where two backslashes make one and the quote closes the string; looking at
	// just the character before the quote would miss the end. The last row has four backslashes in
	// the msgid, giving two, and two in the msgstr, giving one, with no line break after it.
	const Row rows[] = {
		{ "no line break after the last line", H + "msgid \"Hello\"\nmsgstr \"Hola\"", { { "Hello", "Hola" } } },
		{ "strings ending in an escaped backslash", H + "msgid \"a\\\\\"\nmsgstr \"b\\\\\"\n", { { "a\\", "b\\" } } },
		{ "both at once", H + "msgid \"\\\\\\\\\"\nmsgstr \"\\\\\"", { { "\\\\", "\\" } } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// Each row overwrites the same file, so nothing of a longer earlier row is left behind.
		const std::string path = write("edge.po", r.body);
		EXPECT_TRUE(msgfmt_accepts(path));
		OutputCapture cap;
		Ref<Translation> t = loader.load(u8(path));
		EXPECT_TRUE(cap.errors().empty()) << cap.text();
		EXPECT_TRUE(t.is_valid());
		// The failure is already recorded, so a refused row is skipped and the remaining rows
		// still run.
		if (t.is_null())
			continue;
		EXPECT_EQ(messages_of(t), r.messages);
	}
}

// Where the loader knowingly parts from msgfmt: it refuses what lies outside
// its subset, and is looser than msgfmt's checks in a few places.
TEST_F(TranslationLoaderPOTest, KnownDifferencesFromMsgfmt) {
	const std::string H = PO_HEADER;
	// Plural entries need a Plural-Forms field, or msgfmt --check would refuse the row and it
	// would no longer show a difference. This header has no X-Language, which does not matter
	// since locales are not compared here.
	const std::string plural_header =
			"msgid \"\"\nmsgstr \"\"\n"
			"\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
			"\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
	struct Row {
		const char *name;
		std::string body;
		bool msgfmt_valid;
		Messages messages; // what the loader reads when it accepts
	};
	// The first two rows are valid PO that the loader refuses, so their message maps stay empty
	// and unused. The other three are refused by msgfmt and read by the loader.
	const Row rows[] = {
		{ "context", H + "msgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"b\"\n", true, {} },
		{ "plural forms", plural_header + "msgid \"one\"\nmsgid_plural \"many\"\nmsgstr[0] \"uno\"\nmsgstr[1] \"muchos\"\n", true, {} },
		{ "comment between the strings of one msgid", H + "msgid \"\"\n# note\n\"Hel\"\n\"lo\"\nmsgstr \"Hola\"\n", false, { { "Hello", "Hola" } } },
		{ "text after the closing quote", H + "msgid \"a\" junk\nmsgstr \"b\"\n", false, { { "a", "b" } } },
		{ "the same msgid twice: the last wins", H + "msgid \"a\"\nmsgstr \"b\"\nmsgid \"a\"\nmsgstr \"c\"\n", false, { { "a", "c" } } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		const std::string path = write("differs.po", r.body);
		EXPECT_EQ(msgfmt_accepts(path), r.msgfmt_valid);
		OutputCapture cap;
		Ref<Translation> t = loader.load(u8(path));
		// Every row is a disagreement, so the loader's expected verdict is the opposite of
		// msgfmt's. If the loader learns contexts or plurals, its row belongs in the table of
		// agreement instead.
		EXPECT_EQ(t.is_valid(), !r.msgfmt_valid);
		if (t.is_valid()) {
			EXPECT_EQ(messages_of(t), r.messages);
		}
	}
}

// A missing or unusable locale never makes the file invalid: the translation keeps the locale en,
// and its messages are loaded all the same.
TEST_F(TranslationLoaderPOTest, HeaderGivesOnlyAValidLocale) {
	struct Row {
		const char *name;
		const char *header_fields;
		const char *locale;
		std::vector<std::string> errors;
	};
	// Blanks around both key and value are dropped, so "  X-Language :  pt_BR  " gives pt_BR. A
	// code that is not a valid locale is reported once and leaves en in place, while a key in the
	// wrong case is passed over without a report.
	const Row rows[] = {
		{ "no X-Language", "\"Language: de\\n\"\n", "en", {} },
		{ "invalid code", "\"X-Language: xx_YY\\n\"\n", "en", { "Condition ' !is_valid_locale(p_locale) ' is true." } },
		{ "spaced, among other fields", "\"Project-Id-Version: 1\\n\"\n\"  X-Language :  pt_BR  \\n\"\n\"Other: x\"\n", "pt_BR", {} },
		{ "key is case-sensitive", "\"x-language: fr\\n\"\n", "en", {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// The fields go in as finished PO string lines with their own quotes and line breaks,
		// continuing the header's msgstr. The blank line after them sets off the first real entry.
		const std::string path = write("header.po",
				std::string("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n") + r.header_fields +
						"\nmsgid \"Hello\"\nmsgstr \"Hola\"\n");
		EXPECT_TRUE(msgfmt_accepts(path));
		OutputCapture cap;
		Ref<Translation> t = loader.load(u8(path));
		EXPECT_TRUE(t.is_valid());
		if (t.is_null())
			continue;
		EXPECT_EQ(str(t->get_locale()), r.locale);
		EXPECT_EQ(cap.errors(), r.errors);
		EXPECT_EQ(messages_of(t), (Messages{ { "Hello", "Hola" } }));
	}
}

TEST_F(TranslationLoaderPOTest, FirstNonEmptyHeaderWins) {
	// A header-like entry with an empty msgstr does not hide the next one.
	const std::string path = write("two.po",
			"msgid \"\"\nmsgstr \"\"\n\n"
			"msgid \"a\"\nmsgstr \"b\"\n\n"
			"msgid \"\"\nmsgstr \"X-Language: de\\n\"\n\n"
			"msgid \"\"\nmsgstr \"X-Language: fr\\n\"\n");
	Ref<Translation> t = loader.load(u8(path));
	ASSERT_TRUE(t.is_valid());
	// The first empty msgid has an empty msgstr and is passed over, the second gives de, and the
	// third comes too late to change it to fr. msgfmt is not asked here, as it refuses a msgid
	// that occurs twice.
	EXPECT_EQ(str(t->get_locale()), "de");
	EXPECT_EQ(messages_of(t), (Messages{ { "a", "b" } }));
}

// The directory exists but the file was never written, so opening it is what fails.
TEST_F(TranslationLoaderPOTest, MissingFileIsReported) {
	OutputCapture cap;
	EXPECT_TRUE(loader.load(u8(root.file("absent.po"))).is_null());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !f ' is true. returned: RES()" }));
}

TEST_F(TranslationLoaderPOTest, ClaimsPoFilesForTranslations) {
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(str(extensions.front()->get()), "po");

	// The type has to match exactly: neither the more general Resource nor the related
	// PHashTranslation is claimed.
	EXPECT_TRUE(loader.handles_type("Translation"));
	EXPECT_FALSE(loader.handles_type("Resource"));
	EXPECT_FALSE(loader.handles_type("PHashTranslation"));

	const struct {
		const char *path;
		const char *type;
	} rows[] = {
		{ "res://a.po", "Translation" },
		{ "res://a.PO", "Translation" },
		{ "res://a.pot", "" },
		{ "res://a.po.txt", "" },
		{ "res://po", "" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.path);
		EXPECT_EQ(str(loader.get_resource_type(r.path)), r.type);
	}
}

// The fixture's own loader takes no part here, so this passes only when a PO loader is already
// registered with ResourceLoader.
TEST_F(TranslationLoaderPOTest, ResourceLoaderLoadsPoFilesThroughIt) {
	const std::string path = write("reg.po", std::string(PO_HEADER) + "msgid \"Hello\"\nmsgstr \"Hola\"\n");
	Ref<Translation> t = ResourceLoader::load(u8(path), "Translation", true);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(str(t->get_locale()), "es");
	EXPECT_EQ(messages_of(t), (Messages{ { "Hello", "Hola" } }));
}

} // namespace
