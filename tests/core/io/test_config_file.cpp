/*************************************************************************/
/*  test_config_file.cpp                                                 */
/*************************************************************************/
#include "core/image.h"
#include "core/io/config_file.h"
#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using varlo_test::str;

String u8(const char *p_utf8) {
	String s;
	s.parse_utf8(p_utf8);
	return s;
}

std::vector<std::string> names(const DVector<String> &p_names) {
	std::vector<std::string> out;
	for (int i = 0; i < p_names.size(); i++)
		out.push_back(str(p_names[i]));
	return out;
}

bool same_bytes(const DVector<uint8_t> &a, const DVector<uint8_t> &b) {
	if (a.size() != b.size())
		return false;
	for (int i = 0; i < a.size(); i++) {
		if (a[i] != b[i])
			return false;
	}
	return true;
}

// Same type and contents; containers by their elements (their own == is
// identity), reals by their bits so that -0.0 and 0.0 differ.
bool same_contents(const Variant &a, const Variant &b) {
	if (a.get_type() != b.get_type())
		return false;
	switch (a.get_type()) {
		case Variant::ARRAY: {
			const Array x = a, y = b;
			if (x.size() != y.size())
				return false;
			for (int i = 0; i < x.size(); i++) {
				if (!same_contents(x[i], y[i]))
					return false;
			}
			return true;
		}
		case Variant::DICTIONARY: {
			const Dictionary x = a, y = b;
			if (x.size() != y.size())
				return false;
			List<Variant> keys;
			x.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				if (!y.has(E->get()) || !same_contents(x[E->get()], y[E->get()]))
					return false;
			}
			return true;
		}
		case Variant::REAL: {
			const double x = a, y = b;
			return memcmp(&x, &y, sizeof(double)) == 0;
		}
		case Variant::IMAGE: {
			const Image x = a, y = b;
			return x.get_format() == y.get_format() && x.get_width() == y.get_width() &&
					x.get_height() == y.get_height() && x.get_mipmaps() == y.get_mipmaps() &&
					same_bytes(x.get_data(), y.get_data());
		}
		case Variant::INPUT_EVENT:
			return InputEvent(a) == InputEvent(b);
		default:
			return a == b;
	}
}

class ConfigFileTest : public ::testing::Test {
protected:
	varlo_test::TempDir root;
	Ref<ConfigFile> cf;

	void SetUp() override {
		ASSERT_TRUE(root.make("varlo_config_"));
		cf = Ref<ConfigFile>(memnew(ConfigFile));
	}
	void TearDown() override {
		cf.unref();
		ASSERT_TRUE(root.remove());
	}

	std::string path(const char *p_name) const { return root.file(p_name); }
	void write(const char *p_name, const std::string &p_bytes) const {
		FILE *f = fopen(path(p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(p_bytes.data(), 1, p_bytes.size(), f);
		fclose(f);
	}
	std::string read(const char *p_name) const {
		FILE *f = fopen(path(p_name).c_str(), "rb");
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
};

TEST_F(ConfigFileTest, NilRemovesTheKeyAndTheEmptiedSection) {
	cf->set_value("s", "only", 1);
	cf->set_value("t", "a", 1);
	cf->set_value("t", "b", 2);
	cf->set_value("s", "only", Variant());
	cf->set_value("t", "a", Variant());
	cf->set_value("missing", "k", Variant()); // nothing to remove: no section appears

	EXPECT_FALSE(cf->has_section("s"));
	EXPECT_FALSE(cf->has_section("missing"));
	EXPECT_TRUE(cf->has_section("t"));
	EXPECT_FALSE(cf->has_section_key("t", "a"));
	EXPECT_TRUE(cf->has_section_key("t", "b"));
	EXPECT_FALSE(cf->has_section_key("nowhere", "b"));
	EXPECT_EQ(int(cf->get_value("t", "b")), 2);
	List<String> sections;
	cf->get_sections(&sections);
	ASSERT_EQ(sections.size(), 1);
	EXPECT_EQ(str(sections.front()->get()), "t");
}

TEST_F(ConfigFileTest, MissingEntriesReportAndGiveNeutralValues) {
	cf->set_value("s", "k", 1);
	OutputCapture cap;
	EXPECT_EQ(cf->get_value("none", "k").get_type(), Variant::NIL);
	EXPECT_EQ(cf->get_value("s", "none").get_type(), Variant::NIL);
	List<String> keys;
	cf->get_section_keys("none", &keys);
	EXPECT_TRUE(keys.empty());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' !section ' is true. returned: Variant()",
									"Condition ' !key ' is true. returned: Variant()",
									"Condition ' !section ' is true.",
							}));
}

TEST_F(ConfigFileTest, SavesSortedSectionsAndKeysInTheFileLayout) {
	cf->set_value("zeta", "z", true);
	cf->set_value("alpha", "b", "two");
	cf->set_value("alpha", "a", 1);
	ASSERT_EQ(cf->save(u8(path("out.cfg").c_str())), OK);
	EXPECT_EQ(read("out.cfg"),
			"[alpha]\n\na=1\nb=\"two\"\n\n[zeta]\n\nz=true\n");

	// The script-facing lists are sorted the same way.
	Variant::CallError ce;
	Variant sections = cf->call("get_sections", nullptr, 0, ce);
	ASSERT_EQ(sections.get_type(), Variant::STRING_ARRAY);
	EXPECT_EQ(names(sections), (std::vector<std::string>{ "alpha", "zeta" }));
	Variant arg = "alpha";
	const Variant *args[] = { &arg };
	Variant keys = cf->call("get_section_keys", args, 1, ce);
	ASSERT_EQ(keys.get_type(), Variant::STRING_ARRAY);
	EXPECT_EQ(names(keys), (std::vector<std::string>{ "a", "b" }));
}

TEST_F(ConfigFileTest, EveryWritableValueTypeRoundTrips) {
	Image img;
	DVector<uint8_t> pixels;
	for (int i = 0; i < 8; i++)
		pixels.push_back(uint8_t(i * 37));
	img.create(2, 1, 0, Image::FORMAT_RGBA, pixels);

	InputEvent key;
	key.type = InputEvent::KEY;
	key.key.scancode = KEY_A;
	key.key.mod.control = true;
	key.key.mod.shift = true;
	InputEvent mouse;
	mouse.type = InputEvent::MOUSE_BUTTON;
	mouse.device = 0;
	mouse.mouse_button.button_index = 2;
	InputEvent jaxis;
	jaxis.type = InputEvent::JOYSTICK_MOTION;
	jaxis.device = 1;
	jaxis.joy_motion.axis = 3;
	InputEvent jbutton;
	jbutton.type = InputEvent::JOYSTICK_BUTTON;
	jbutton.device = 2;
	jbutton.joy_button.button_index = 5;

	Array nested_ints;
	for (int i = 0; i < 2; i++) {
		Array inner;
		inner.push_back(i);
		inner.push_back(i + 10);
		nested_ints.push_back(inner);
	}
	Dictionary dict;
	dict["name"] = "x";
	dict["n"] = 3;
	Array with_dict;
	with_dict.push_back(dict);
	with_dict.push_back("[not, a] {group}");
	DVector<int> ints;
	ints.push_back(-1);
	ints.push_back(7);
	DVector<float> reals;
	reals.push_back(0.1f);
	reals.push_back(-2.5f);
	DVector<String> strings;
	strings.push_back("a, b");
	strings.push_back(u8("\xc3\xa9t\xc3\xa9"));
	Array ints_back, reals_back, strings_back;
	ints_back.push_back(-1);
	ints_back.push_back(7);
	reals_back.push_back(0.1);
	reals_back.push_back(-2.5);
	strings_back.push_back(strings[0]);
	strings_back.push_back(strings[1]);

	struct Row {
		const char *section;
		const char *key;
		Variant value;
		Variant back; // what is read back, when it differs from value
	};
	const Row rows[] = {
		{ "", "before_any_header", 5 },
		{ "types", "bool", false },
		{ "types", "int", -2147483647 - 1 },
		{ "types", "real", 0.1 },
		{ "types", "real_tiny", 1e-7 },
		{ "types", "real_huge", 1e300 },
		{ "types", "real_negative_zero", -0.0 },
		{ "types", "real_whole", 3.0 },
		{ "types", "string", u8("semi;colon \"quoted\" <tag> & \xe2\x82\xac") },
		{ "types", "string_empty", "" },
		{ "types", "color", Color(1, 128 / 255.0f, 0, 64 / 255.0f) },
		{ "types", "image", img },
		{ "types", "key", key },
		{ "types", "mouse_button", mouse },
		{ "types", "joy_axis", jaxis },
		{ "types", "joy_button", jbutton },
		{ "types", "array_of_arrays", nested_ints },
		{ "types", "array_with_dictionary", with_dict },
		{ "types", "dictionary", dict },
		// The typed arrays share the array form and read back as arrays.
		{ "types", "int_array", ints, ints_back },
		{ "types", "real_array", reals, reals_back },
		{ "types", "string_array", strings, strings_back },
		{ "types", "vector2", Vector2(1.5, -2) },
		{ "types", "vector3", Vector3(0.25, 0, -8) },
		{ "other section", "spaced key", 1 },
	};
	for (const Row &r : rows)
		cf->set_value(r.section, r.key, r.value);
	ASSERT_EQ(cf->save(u8(path("all.cfg").c_str())), OK);

	Ref<ConfigFile> back;
	back = Ref<ConfigFile>(memnew(ConfigFile));
	OutputCapture cap;
	ASSERT_EQ(back->load(u8(path("all.cfg").c_str())), OK);
	EXPECT_TRUE(cap.errors().empty()) << cap.text();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.key);
		ASSERT_TRUE(back->has_section_key(r.section, r.key));
		const Variant &expected = r.back.get_type() == Variant::NIL ? r.value : r.back;
		EXPECT_TRUE(same_contents(back->get_value(r.section, r.key), expected));
	}
	List<String> keys;
	back->get_section_keys("types", &keys);
	EXPECT_EQ(keys.size(), int(sizeof(rows) / sizeof(rows[0])) - 2);
	// The empty section is written as "[]" first of all.
	EXPECT_EQ(read("all.cfg").substr(0, 25), "[]\n\nbefore_any_header=5\n\n");
}

TEST_F(ConfigFileTest, StringsWithLineBreaksStayOnTheirLine) {
	Array list;
	list.push_back("in\nan array");
	cf->set_value("s", "text", "two\nlines\r\n");
	cf->set_value("s", "list", list);
	ASSERT_EQ(cf->save(u8(path("breaks.cfg").c_str())), OK);
	EXPECT_EQ(read("breaks.cfg"), "[s]\n\nlist=[\"in&#a;an array\"]\ntext=\"two&#a;lines&#d;&#a;\"\n");

	Ref<ConfigFile> back = Ref<ConfigFile>(memnew(ConfigFile));
	OutputCapture cap;
	ASSERT_EQ(back->load(u8(path("breaks.cfg").c_str())), OK);
	EXPECT_TRUE(cap.errors().empty()) << cap.text();
	EXPECT_TRUE(same_contents(back->get_value("s", "text"), "two\nlines\r\n"));
	EXPECT_TRUE(same_contents(back->get_value("s", "list"), list));
}

TEST_F(ConfigFileTest, HandWrittenFileLoadsExactValuesAndReportsBadLines) {
	write("hand.cfg",
			"top = 1 ; keys before a header go to the empty section\n" // 1
			"\n" // 2
			"[main]; a comment right after the header\n" // 3
			"  name = \"a;b\" ; the ; inside quotes stays\n" // 4
			"size=640, 480\r\n" // 5
			"ratio = -1.5e3\n" // 6
			"list = [ 1, \"two\", [3] ]\n" // 7
			"gone = 4\n" // 8
			"gone = nil\n" // 9
			"word = 2\n" // 10
			"word = unquoted\n" // 11
			"[main] ; a blank before the comment refuses the header\n" // 12
			"not a key line\n" // 13
			"[other\n" // 14
			"still_main = #80ff0000\n" // 15
			"; only a comment\n" // 16
			"[b=c]\n" // 17
			"x = \"y\"\n" // 18
			"broken = [1, 2\n" // 19
			"empty=\"\""); // 20, no line end

	OutputCapture cap;
	ASSERT_EQ(cf->load(u8(path("hand.cfg").c_str())), OK);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' end!=line.length()-1 ' is true. Continuing..:",
									"Syntax error on line 13 of file " + path("hand.cfg"),
									"Condition ' end!=line.length()-1 ' is true. Continuing..:",
									"Condition ' close_pos==-1 ' is true. returned: Variant()",
							}));

	List<String> sections;
	cf->get_sections(&sections);
	std::vector<std::string> section_names;
	for (List<String>::Element *E = sections.front(); E; E = E->next())
		section_names.push_back(str(E->get()));
	EXPECT_EQ(section_names, (std::vector<std::string>{ "", "b=c", "main" }));

	EXPECT_TRUE(same_contents(cf->get_value("", "top"), 1));
	EXPECT_TRUE(same_contents(cf->get_value("main", "name"), "a;b"));
	EXPECT_TRUE(same_contents(cf->get_value("main", "size"), Vector2(640, 480)));
	EXPECT_TRUE(same_contents(cf->get_value("main", "ratio"), -1500.0));
	Array list;
	list.push_back(1);
	list.push_back("two");
	Array three;
	three.push_back(3);
	list.push_back(three);
	EXPECT_TRUE(same_contents(cf->get_value("main", "list"), list));
	EXPECT_FALSE(cf->has_section_key("main", "gone"));
	EXPECT_FALSE(cf->has_section_key("main", "word"));
	EXPECT_TRUE(same_contents(cf->get_value("main", "still_main"), Color(1, 0, 0, 128 / 255.0f)));
	EXPECT_TRUE(same_contents(cf->get_value("b=c", "x"), "y"));
	EXPECT_FALSE(cf->has_section_key("b=c", "broken"));
	EXPECT_TRUE(same_contents(cf->get_value("b=c", "empty"), ""));
}

TEST_F(ConfigFileTest, LoadingMergesAndTheLastReadValueWins) {
	write("one.cfg", "[s]\na=1\nb=2\n");
	write("two.cfg", "[s]\nb=3\n[t]\nc=4\n");
	cf->set_value("kept", "k", "before");
	ASSERT_EQ(cf->load(u8(path("one.cfg").c_str())), OK);
	ASSERT_EQ(cf->load(u8(path("two.cfg").c_str())), OK);
	EXPECT_EQ(int(cf->get_value("s", "a")), 1);
	EXPECT_EQ(int(cf->get_value("s", "b")), 3);
	EXPECT_EQ(int(cf->get_value("t", "c")), 4);
	EXPECT_EQ(str(cf->get_value("kept", "k")), "before");
}

TEST_F(ConfigFileTest, OpenFailuresReturnTheFileErrorAndChangeNothing) {
	cf->set_value("s", "k", 1);
	EXPECT_EQ(cf->load(u8(path("absent.cfg").c_str())), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(cf->save(u8(path("no_dir/out.cfg").c_str())), ERR_FILE_CANT_OPEN);
	List<String> sections;
	cf->get_sections(&sections);
	EXPECT_EQ(sections.size(), 1);
	EXPECT_EQ(int(cf->get_value("s", "k")), 1);
}

TEST_F(ConfigFileTest, KeysAreWrittenUnquoted) {
	// A key holding "=" is split at its first "=" when read back, and a key
	// beginning with "[" reads as a (refused) section header.
	cf->set_value("s", "a=b", 1);
	cf->set_value("s", "[k", 2);
	ASSERT_EQ(cf->save(u8(path("keys.cfg").c_str())), OK);
	Ref<ConfigFile> back;
	back = Ref<ConfigFile>(memnew(ConfigFile));
	OutputCapture cap;
	ASSERT_EQ(back->load(u8(path("keys.cfg").c_str())), OK);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' end!=line.length()-1 ' is true. Continuing..:" }));
	EXPECT_FALSE(back->has_section_key("s", "a=b"));
	EXPECT_FALSE(back->has_section_key("s", "a")); // "b=1" is an unquoted word: NIL
	EXPECT_FALSE(back->has_section_key("s", "[k"));
}

TEST_F(ConfigFileTest, IsRegisteredForScripts) {
	EXPECT_TRUE(ObjectTypeDB::can_instance("ConfigFile"));
	EXPECT_EQ(str(ObjectTypeDB::type_inherits_from("ConfigFile")), "Reference");
	for (const char *m : { "set_value", "get_value", "has_section", "has_section_key", "get_sections", "get_section_keys", "load", "save" }) {
		SCOPED_TRACE(m);
		EXPECT_TRUE(ObjectTypeDB::has_method("ConfigFile", m));
	}
}

} // namespace
