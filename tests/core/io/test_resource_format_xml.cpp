/*************************************************************************/
/*  test_resource_format_xml.cpp                                         */
/*************************************************************************/
#include "core/image.h"
#include "core/io/math_value_rows.h"
#include "core/io/resource_format_xml.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "core/variant_parser.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// A resource that stores whatever is set on it, in the order first set, so
// that any value can travel as one of its properties.
class XMLTestBag : public Resource {
	OBJ_TYPE(XMLTestBag, Resource);

	// The two containers move together: a name is in names exactly when it is in values. names
	// holds the order in which properties are listed, values answers the lookups.
	Vector<String> names;
	Map<String, Variant> values;

protected:
	// Returning false for the two resource/ names tells the object system that the bag did not
	// take them, so they do not end up among the stored values. Any other name is accepted.
	bool _set(const StringName &p_name, const Variant &p_value) {
		String n = p_name;
		if (n == "resource/name" || n == "resource/path")
			return false;
		// Setting a name again replaces its value but keeps its place. Without the check the name
		// would be listed twice in _get_property_list, and saved files would no longer follow the
		// order of first setting.
		if (!values.has(n))
			names.push_back(n);
		values[n] = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		String n = p_name;
		if (!values.has(n))
			return false;
		r_ret = values[n];
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		// The type given is that of the value held now, so a property set first to an int and then
		// to a string is listed as a string. The lookup cannot miss because each entry of names
		// has a value.
		for (int i = 0; i < names.size(); i++)
			p_list->push_back(PropertyInfo(values[names[i]].get_type(), names[i], PROPERTY_HINT_NONE, "", usage_of(names[i])));
	}

public:
	Map<String, uint32_t> usages; // usage per name; PROPERTY_USAGE_DEFAULT otherwise

	uint32_t usage_of(const String &p_name) const { return usages.has(p_name) ? usages[p_name] : uint32_t(PROPERTY_USAGE_DEFAULT); }
	bool has_value(const String &p_name) const { return values.has(p_name); }
	// A nil result means either a stored nil or a name that was not set. Where the difference
	// matters, ask has_value first.
	Variant value(const String &p_name) const { return values.has(p_name) ? values[p_name] : Variant(); }
	// Drops every value, so that resources holding each other let go.
	void clear_values() {
		// Both containers have to be emptied: a name left without its value would break the lookup
		// in _get_property_list. The entries of usages stay.
		names.clear();
		values.clear();
	}
};

// A class with a base extension of its own, as scenes have.
class XMLTestScene : public XMLTestBag {
	OBJ_TYPE(XMLTestScene, XMLTestBag);

public:
	// The answer matches the base extension registered for this class in SetUpTestSuite. The saver
	// is asked with an instance and the loader with a type name, and both are expected to derive
	// "xtscn" from "tscn".
	virtual String get_base_extension() const override { return "tscn"; }
};

// Not a resource: files naming it must be refused.
class XMLTestPlain : public Object {
	OBJ_TYPE(XMLTestPlain, Object);
};

// Compared as a whole with what was notified or captured, so the number and the order of messages
// count as well as their text.
typedef std::vector<std::string> Errors;

// The element type decides which typed array the Variant becomes: xml_vec<uint8_t> gives a raw
// array and xml_vec<int> an int array. same() tells these apart even if the numbers agree.
template <class T>
Vector<T> xml_vec(std::initializer_list<T> p_items) {
	Vector<T> v;
	for (const T &item : p_items)
		v.push_back(item);
	return v;
}

using varlo_test::str;

// Same type and same contents, containers and images compared item by
// item (their own == compares identity).
bool same(const Variant &p_a, const Variant &p_b) {
	// The type is compared before the contents, so an int 1 that came back as a real 1.0 is a
	// mismatch.
	if (p_a.get_type() != p_b.get_type())
		return false;
	switch (p_a.get_type()) {
		case Variant::DICTIONARY: {
			Dictionary a = p_a, b = p_b;
			// With equal sizes, finding each key of one in the other proves that the key sets are
			// equal. The order of the keys is not compared, nor is the shared flag.
			if (a.size() != b.size())
				return false;
			List<Variant> keys;
			a.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				// has() comes before the lookup so that a missing key is not taken for a stored
				// nil. The recursion lets nested containers be compared by contents too.
				if (!b.has(E->get()) || !same(a[E->get()], b[E->get()]))
					return false;
			}
			return true;
		}
		case Variant::ARRAY: {
			Array a = p_a, b = p_b;
			if (a.size() != b.size())
				return false;
			for (int i = 0; i < a.size(); i++) {
				if (!same(a[i], b[i]))
					return false;
			}
			return true;
		}
		case Variant::IMAGE: {
			Image a = p_a, b = p_b;
			// Size, format and mipmaps must agree as well as the pixels, since the same bytes can
			// describe images of different shapes. The pixel data is compared through its encoded
			// text.
			return a.get_width() == b.get_width() && a.get_height() == b.get_height() && a.get_format() == b.get_format() &&
					a.get_mipmaps() == b.get_mipmaps() && _encode_variant(a.get_data()) == _encode_variant(b.get_data());
		}
		case Variant::RAW_ARRAY:
		case Variant::INT_ARRAY:
		case Variant::REAL_ARRAY:
		case Variant::STRING_ARRAY:
		case Variant::VECTOR2_ARRAY:
		case Variant::VECTOR3_ARRAY:
		case Variant::COLOR_ARRAY:
			// Typed arrays count as equal when their encoded texts are equal, so the comparison is
			// as fine as that text.
			return _encode_variant(p_a) == _encode_variant(p_b);
		default:
			return p_a == p_b;
	}
}

// For failure messages.
std::string shown(const Variant &p_v) {
	// The type name goes in front so that a mismatch in type alone can be seen in the message.
	return str(Variant::get_type_name(p_v.get_type())) + ":" + str(_encode_variant(p_v));
}

// Shared by the whole file because the loader's callback is a plain function. SetUp empties it for
// each test, and a test that loads several files has to clear it in between to tell their messages
// apart.
std::vector<std::string> notified;
void record_notify(void *, const String &p_text) {
	notified.push_back(str(p_text));
}

const char *const XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// A file whose main resource is an XMLTestBag holding p_body.
std::string bag_file(const std::string &p_body, const std::string &p_version = "1.1") {
	return std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" subresource_count=\"1\" version=\"" + p_version + "\">\n\t<main_resource>\n" + p_body + "\n\t</main_resource>\n</resource_file>";
}

class ResourceFormatXMLTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	std::string game;

	static void SetUpTestSuite() {
		// A file names its classes as text, so they must be registered before any load.
		// XMLTestPlain is registered too, so that its refusal is due to it not being a resource
		// and not to an unknown name.
		ObjectTypeDB::register_type<XMLTestBag>();
		ObjectTypeDB::register_type<XMLTestScene>();
		ObjectTypeDB::register_type<XMLTestPlain>();
		ObjectTypeDB::add_resource_base_extension("tscn", "XMLTestScene");
	}

	void SetUp() override {
		// A fatal failure here keeps the test body from running, while TearDown still runs.
		ASSERT_TRUE(project.make("varlo_xml", false));
		// The closing slash matters: write, read and expect_well_formed append the file name
		// directly.
		game = project.root() + "/game/";
		notified.clear();
		// The callback and the abort setting belong to ResourceLoader and not to this fixture, so
		// they outlast a test unless they are put back. TearDown does that, also for a test that
		// turned aborting off and then failed halfway.
		ResourceLoader::set_error_notify_func(nullptr, record_notify);
		ResourceLoader::set_abort_on_missing_resources(true);
	}
	void TearDown() override {
		ResourceLoader::set_error_notify_func(nullptr, nullptr);
		ResourceLoader::set_abort_on_missing_resources(true);
		project.release();
		// By now the local references of the test body are gone, so a resource that is still
		// cached is being held by something else, for instance by a cycle of resources. Tests that
		// build such cycles must break them before they end.
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	}

	void write(const std::string &p_name, const std::string &p_text) { varlo_test::ScratchProject::write_file(game + p_name, p_text); }
	std::string read(const std::string &p_name) { return varlo_test::ScratchProject::read_file(game + p_name); }

	// Runs xmllint on a saved file: the output must stay well-formed XML.
	void expect_well_formed(const std::string &p_name) {
		// Receives the exit status of each command in turn, and the value checked is that of the
		// xmllint run.
		int rc = 0;
		// A missing tool is a failure and not a skip, so the check cannot drop out unnoticed. The
		// ASSERT leaves only this helper, and the calling test goes on.
		const bool found = !varlo_test::run_command("command -v xmllint 2>/dev/null", &rc).empty();
		ASSERT_TRUE(found) << "xmllint is not installed (package libxml2-utils); it checks that saved files are well-formed XML";
		// Error output is joined to the normal output so that the complaints of xmllint show in
		// the failure message. The quotes around the path mean that p_name must not contain a
		// single quote.
		const std::string out = varlo_test::run_command("xmllint --noout '" + game + p_name + "' 2>&1", &rc);
		EXPECT_EQ(rc, 0) << "xmllint rejects " << p_name << ":\n"
						 << out;
	}

	Error save(const std::string &p_name, const RES &p_res, uint32_t p_flags = 0) {
		return ResourceSaver::save(String::utf8(("res://" + p_name).c_str()), p_res, p_flags);
	}
	// Loads past the cache, so the result is a new object.
	RES load(const std::string &p_name) {
		// Only the named file goes past the cache. A file it refers to can still be answered by a
		// live cached instance, which ExternalAndInternalReferences checks.
		return ResourceLoader::load(String::utf8(("res://" + p_name).c_str()), "", true);
	}
	// Polls a reader of the file to its end; the last answer.
	Error poll_to_end(const std::string &p_name, Ref<ResourceInteractiveLoader> *r_loader = nullptr) {
		// When no reader can be made the answer is ERR_CANT_OPEN and r_loader is left as it was.
		// Otherwise r_loader is filled even if reading failed, so that the caller can look at the
		// resource of a failed load.
		Ref<ResourceInteractiveLoader> l = ResourceLoader::load_interactive(String::utf8(("res://" + p_name).c_str()), "", true);
		if (l.is_null())
			return ERR_CANT_OPEN;
		// A complete read ends with ERR_FILE_EOF and not with OK, which is why the tests expect
		// that code for success.
		Error err = l->wait();
		if (r_loader)
			*r_loader = l;
		return err;
	}
	// The value of property "p" read from one hand-written element.
	Variant read_element(const std::string &p_element, Error *r_err = nullptr) {
		// Each call overwrites the same file, which works because poll_to_end reads past the
		// cache. The element has to be named "p", or the value comes back as nil.
		write("element.xml", bag_file(p_element));
		Ref<ResourceInteractiveLoader> l;
		Error err = poll_to_end("element.xml", &l);
		if (r_err)
			*r_err = err;
		// Nil is returned for a failed load as well as for an element that reads as nil. Callers
		// that expect nil need r_err to tell the two apart.
		if (err != ERR_FILE_EOF || l->get_resource().is_null())
			return Variant();
		Ref<XMLTestBag> bag = l->get_resource();
		return bag->value("p");
	}
};

Image xml_test_image() {
	// 2 x 2 pixels of 4 bytes make 16 bytes. Multiplying by 17 spreads them from 0 to 15 * 17 =
	// 255 without a repeat, so a byte that is lost or moved changes the comparison.
	DVector<uint8_t> data;
	data.resize(16);
	for (int i = 0; i < 16; i++)
		data.set(i, uint8_t(i * 17));
	return Image(2, 2, 0, Image::FORMAT_RGBA, data);
}

/*************************************************************************/
/*  Round trips                                                          */
/*************************************************************************/

TEST_F(ResourceFormatXMLTest, EveryValueTypeRoundTrips) {
	// Made shared on purpose, and the flag is checked at the end of the test. The keys mix strings
	// with an int, so the type of a key has to survive as well.
	Dictionary dict(true);
	dict["b"] = 2;
	dict["a"] = Vector3(1, 2, 3);
	dict[7] = "seven";
	Array inner;
	// The nested array and the empty dictionary below make the writer and the reader call
	// themselves for the items of a container.
	inner.push_back(1.5);
	Array arr;
	arr.push_back(1);
	arr.push_back("two");
	arr.push_back(inner);
	arr.push_back(Dictionary());
	Matrix32 m32;
	m32.elements[0] = Vector2(1, 2);
	m32.elements[1] = Vector2(3, 4);
	m32.elements[2] = Vector2(5, 6);
	Matrix3 m3;
	// Each cell gets a value of its own, for example i = 5 puts 5.5 into row 1, column 2, so
	// swapped rows and columns would show.
	for (int i = 0; i < 9; i++)
		m3.elements[i / 3][i % 3] = i + 0.5;
	Transform t(m3, Vector3(-1, -2.25, 1e6));
	DVector<String> strings;
	// These strings hold the characters that separate and enclose items in the file: commas,
	// quotes and angle brackets. The empty one must still count as an item.
	strings.push_back("x, \"y\"");
	strings.push_back("");
	strings.push_back("<z>");
	DVector<Color> colors;
	colors.push_back(Color(0.5, 0.25, 1, 0));
	colors.push_back(Color(1, 1, 1, 1));
	// Covers each possible byte value, 0 to 255, and so each pair of hexadecimal digits.
	DVector<uint8_t> bytes;
	for (int i = 0; i < 256; i++)
		bytes.push_back(uint8_t(i));

	// The first member becomes the property name, so the names must differ or a later value would
	// replace an earlier one.
	const std::vector<std::pair<const char *, Variant>> values = {
		{ "nil", Variant() },
		{ "yes", true },
		{ "no", false },
		{ "int", -2147483647 },
		{ "real", 0.375 },
		{ "tiny", 1e-7 }, // written "0"
		{ "string", String::utf8("quote \" amp & lt < gt > apos ' tab \t line\ncr\r \xC3\xA9") },
		{ "padded", "  inside  " },
		{ "empty_string", "" },
		{ "vector2", Vector2(1.5, -2) },
		{ "rect2", Rect2(1, 2, 3, 4) },
		{ "vector3", Vector3(0.25, 1e-5, 123456) },
		{ "matrix32", m32 },
		{ "plane", Plane(Vector3(0, 1, 0), -4) },
		{ "quat", Quat(0.5, -0.5, 0.5, 0.5) },
		{ "aabb", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
		{ "matrix3", m3 },
		{ "transform", t },
		{ "color", Color(0.1f, 0.2f, 0.3f, 0.4f) },
		{ "image", xml_test_image() },
		{ "empty_image", Image() },
		{ "node_path", NodePath("../a/b:c") },
		{ "dictionary", dict },
		{ "array", arr },
		{ "raw_array", bytes },
		{ "int_array", xml_vec<int>({ 0, -1, 2147483647 }) },
		{ "real_array", xml_vec<float>({ 0.5f, -1e-5f, 3e8f }) },
		{ "string_array", strings },
		{ "vector2_array", xml_vec<Vector2>({ Vector2(1, 2), Vector2(-3, 4.5) }) },
		{ "vector3_array", xml_vec<Vector3>({ Vector3(1, 2, 3) }) },
		{ "color_array", colors },
		{ "empty_ints", Vector<int>() },
		{ "empty_array", Array() },
	};

	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	for (const auto &v : values)
		bag->set(v.first, v.second);
	ASSERT_EQ(save("all.xml", bag), OK);
	expect_well_formed("all.xml");

	Ref<XMLTestBag> back = load("all.xml");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_path(), "res://all.xml");
	for (const auto &v : values) {
		SCOPED_TRACE(v.first);
		// Needed for the nil entry above all: value() also gives nil for a property that was lost,
		// and the comparison below would then pass.
		ASSERT_TRUE(back->has_value(v.first));
		Variant expected = v.second;
		// The small number is written as "0", so zero is expected back. The literal is 0.0 and not
		// 0 because same() would refuse an int.
		if (std::string(v.first) == "tiny")
			expected = 0.0;
		else if (expected.get_type() == Variant::REAL)
			expected = double(float(expected));
		EXPECT_TRUE(same(back->value(v.first), expected)) << shown(back->value(v.first)) << " vs " << shown(expected);
	}
	// same() ignores the shared flag, so it is checked separately: the dictionary was made shared,
	// the array was not.
	EXPECT_TRUE(back->value("dictionary").is_shared());
	EXPECT_FALSE(back->value("array").is_shared());
}

TEST_F(ResourceFormatXMLTest, InputEventIsWrittenButReadsAsNil) {
	InputEvent ev;
	ev.type = InputEvent::KEY;
	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	bag->set("event", ev);
	// A property behind the event shows that the reader gets past the whole element and goes on
	// with the next one.
	bag->set("after", 5);
	ASSERT_EQ(save("event.xml", bag), OK);
	expect_well_formed("event.xml");
	EXPECT_NE(read("event.xml").find("<input_event name=\"event\">"), std::string::npos);
	Ref<XMLTestBag> back = load("event.xml");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->value("event").get_type(), Variant::NIL);
	EXPECT_EQ(int(back->value("after")), 5);
}

// The layout is fixed to the byte: indentation, blanks around one-line
// values, the swapped "<" ">" entities, numbered sub-resources first, the
// empty form of a null reference without a line end.
TEST_F(ResourceFormatXMLTest, SmallFileHasExactText) {
	Ref<XMLTestBag> child = memnew(XMLTestBag);
	child->set("v", 0.5);
	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	// The bag lists its properties in the order they are set here, and the expected text follows
	// that order. Reordering these calls changes the file.
	bag->set("count", 3);
	bag->set("text", "a<b>\"c'&\t");
	bag->set("child", child);
	bag->set("list", xml_vec<int>({ 1, 2, 3 }));
	// Set before the dictionary on purpose: the null reference ends without a line break, so the
	// tag of the dictionary must follow on the same line.
	bag->set("none", RES());
	bag->set("dict", Dictionary());
	ASSERT_EQ(save("small.xml", bag), OK);
	expect_well_formed("small.xml");
	// The string shows the escapes one after another: "<" becomes &gt;, ">" becomes &lt;, the
	// quote &quot;, the apostrophe &apos;, "&" becomes &amp; and the tab &#0009;. The reader makes
	// the same swap, so the value survives a round trip.
	const std::string expected = std::string(XML_HEAD) +
			"<resource_file type=\"XMLTestBag\" subresource_count=\"2\" version=\"1.1\" version_name=\"Varlo Engine\">\n"
			"\t<resource type=\"XMLTestBag\" path=\"local://1\">\n"
			"\t\t<real name=\"v\"> 0.5 </real>\n"
			"\n\t</resource>\n"
			"\t<main_resource>\n"
			"\t\t<int name=\"count\"> 3 </int>\n"
			"\t\t<string name=\"text\"> \"a&gt;b&lt;&quot;c&apos;&amp;&#0009;\" </string>\n"
			"\t\t<resource name=\"child\" resource_type=\"XMLTestBag\" path=\"local://1\">  </resource>\n"
			"\t\t<int_array name=\"list\" len=\"3\"> \t\t\t1, 2, 3 </int_array>\n"
			"\t\t<resource name=\"none\"></resource>"
			"\t\t<dictionary name=\"dict\" shared=\"false\">\n\t\t</dictionary>\n"
			"\n\t</main_resource>\n"
			"</resource_file>";
	EXPECT_EQ(read("small.xml"), expected);
}

// Each math value is one line: its components in stored order, ", "
// between them.
TEST_F(ResourceFormatXMLTest, MathValuesAreWrittenComponentByComponent) {
	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	// The same table supplies the value, the element name and the expected text, so a row added
	// there is covered here without further code.
	for (const varlo_test::MathValueRow &row : varlo_test::math_value_rows())
		bag->set(row.name, row.value);
	ASSERT_EQ(save("math.xml", bag), OK);
	const std::string text = read("math.xml");
	for (const varlo_test::MathValueRow &row : varlo_test::math_value_rows()) {
		SCOPED_TRACE(row.name);
		const std::string element = row.xml_element;
		// The tabs, both tags and the line end are part of the search, so a longer number or an
		// extra component cannot pass as a partial match.
		const std::string line = "\t\t<" + element + " name=\"" + row.name + "\"> " + row.xml_text + " </" + element + ">\n";
		EXPECT_NE(text.find(line), std::string::npos) << text;
	}
}

// Line feeds and carriage returns in strings are written as hexadecimal
// references with an "x": XML tools read "&#000a;" as malformed and
// "&#0010;" as decimal 10, while this reader takes the digits as
// hexadecimal either way.
TEST_F(ResourceFormatXMLTest, ControlCodesUseReferencesXMLToolsRead) {
	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	bag->set("s", "a\nb\rc\td");
	ASSERT_EQ(save("lines.xml", bag), OK);
	expect_well_formed("lines.xml");
	// The tab can do without the "x" because 0009 means 9 in decimal and in hexadecimal alike. For
	// the line feed the two differ: 000a has no decimal reading at all.
	EXPECT_NE(read("lines.xml").find("\"a&#x000a;b&#x000d;c&#0009;d\""), std::string::npos);
	Ref<XMLTestBag> back = load("lines.xml");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(str(back->value("s")), "a\nb\rc\td");

	// Every code from 1 to 31 comes back (XML 1.0 itself cannot hold most
	// of them, so this file is not given to xmllint).
	String all;
	for (int c = 1; c < 32; c++)
		all += CharType(c);
	// The same property is set again, so the second file holds only this string.
	bag->set("s", all);
	ASSERT_EQ(save("codes.xml", bag), OK);
	back = load("codes.xml");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(String(back->value("s")), all);
}

/*************************************************************************/
/*  References                                                           */
/*************************************************************************/

TEST_F(ResourceFormatXMLTest, ExternalAndInternalReferences) {
	Ref<XMLTestBag> shared = memnew(XMLTestBag);
	shared->set("n", 1);
	{
		// Takes in the output of the save that is meant to fail. The braces end the capture before
		// the saves that should succeed.
		varlo_test::OutputCapture cap;
		ASSERT_EQ(save("sub/shared.xml", shared), ERR_CANT_OPEN); // no such directory yet
	}
	mkdir((game + "sub").c_str(), 0755);
	ASSERT_EQ(save("sub/shared.xml", shared), OK);
	// Having a path is what makes this an external resource: the files below refer to it instead
	// of holding it. It also lets the loads further down find this very instance.
	shared->set_path("res://sub/shared.xml");

	// Has no path, so it is written inside the file. It is used by both "b" and "c" but must
	// appear there once, and it refers to the shared file itself, so that file is used from two
	// places.
	Ref<XMLTestBag> inner = memnew(XMLTestBag);
	inner->set("ext", shared);
	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	bag->set("a", shared);
	bag->set("b", inner);
	bag->set("c", inner);

	struct Row {
		uint32_t flags;
		const char *written; // how the reference to the shared file is written
	};
	const Row rows[] = {
		{ 0, "path=\"res://sub/shared.xml\"" },
		{ ResourceSaver::FLAG_RELATIVE_PATHS, "path=\"./shared.xml\"" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.written);
		ASSERT_EQ(save("sub/main.xml", bag, row.flags), OK);
		expect_well_formed("sub/main.xml");
		// The count of 4 is made up of the shared file listed twice, for "a" and for the inner
		// resource, plus the inner resource and the main one.
		std::string text = read("sub/main.xml");
		// Listed once per use, counted in subresource_count.
		EXPECT_NE(text.find("subresource_count=\"4\""), std::string::npos);
		// Both files are in "sub", so the relative form is "./shared.xml".
		EXPECT_NE(text.find("<resource name=\"a\" resource_type=\"XMLTestBag\" " + std::string(row.written) + ">"), std::string::npos);

		Ref<XMLTestBag> back = load("sub/main.xml");
		ASSERT_TRUE(back.is_valid());
		// The external file is the live cached instance; the internal one is
		// read once and shared by both properties.
		EXPECT_EQ(Ref<XMLTestBag>(back->value("a")).ptr(), shared.ptr());
		Ref<XMLTestBag> b = back->value("b");
		ASSERT_TRUE(b.is_valid());
		EXPECT_EQ(b.ptr(), Ref<XMLTestBag>(back->value("c")).ptr());
		EXPECT_EQ(str(b->get_path()), "res://sub/main.xml::1");
		EXPECT_EQ(Ref<XMLTestBag>(b->value("ext")).ptr(), shared.ptr());
	}

	// Bundled, the shared file is written inside under its own path.
	ASSERT_EQ(save("bundle.xml", bag, ResourceSaver::FLAG_BUNDLE_RESOURCES), OK);
	expect_well_formed("bundle.xml");
	std::string text = read("bundle.xml");
	EXPECT_EQ(text.find("<ext_resource"), std::string::npos);
	EXPECT_NE(text.find("<resource type=\"XMLTestBag\" path=\"res://sub/shared.xml\">"), std::string::npos);

	// The last save of main.xml used relative paths, so the full path expected here shows that
	// they are resolved when dependencies are listed. The size of 2 shows that a file used twice
	// is reported twice.
	List<String> deps;
	ResourceLoader::get_dependencies("res://sub/main.xml", &deps);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(str(deps.front()->get()), "res://sub/shared.xml");

	shared->set_path("");
}

TEST_F(ResourceFormatXMLTest, RelativePathsResolveAgainstTheFileDirectory) {
	mkdir((game + "dir").c_str(), 0755);
	write("dir/b.xml", bag_file("\t\t<int name=\"n\"> 9 </int>"));
	write("dir/a.xml", std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n"
											   "\t<ext_resource path=\"b.xml\" type=\"XMLTestBag\"></ext_resource>\n"
											   "\t<main_resource>\n\t\t<resource name=\"p\" path=\"b.xml\"></resource>\n\t</main_resource>\n</resource_file>");
	Ref<ResourceInteractiveLoader> l;
	ASSERT_EQ(poll_to_end("dir/a.xml", &l), ERR_FILE_EOF);
	// One stage for the external resource and one for the main resource.
	EXPECT_EQ(l->get_stage(), 2);
	EXPECT_EQ(l->get_stage_count(), 0); // no subresource_count
	Ref<XMLTestBag> a = l->get_resource();
	Ref<XMLTestBag> b = a->value("p");
	ASSERT_TRUE(b.is_valid());
	EXPECT_EQ(str(b->get_path()), "res://dir/b.xml");
	EXPECT_EQ(int(b->value("n")), 9);
}

// Paths listed in the settings under "deps/" and the MD5 text of the file's
// path load first, one step each; the stage count shrinks as they do.
TEST_F(ResourceFormatXMLTest, PreloadsFromSettingsComeFirst) {
	write("dep.xml", bag_file("\t\t<int name=\"n\"> 1 </int>"));
	write("pre.xml", bag_file("\t\t<int name=\"p\"> 2 </int>"));
	// The list of preloads is stored as a NodePath whose names are whole resource paths.
	Vector<StringName> names;
	names.push_back("res://dep.xml");
	// The key is the MD5 text of exactly the path passed to load_interactive below. Another
	// spelling of the path would give another key, and nothing would be preloaded.
	project.globals()->set("deps/" + String("res://pre.xml").md5_text(), NodePath(names, false, ""));

	Ref<ResourceInteractiveLoader> l;
	{
		varlo_test::OutputCapture cap;
		// The message is expected from opening the file, before anything has been polled, so the
		// capture covers just this call.
		l = ResourceLoader::load_interactive("res://pre.xml", "", true);
		ASSERT_TRUE(l.is_valid());
		EXPECT_EQ(cap.take(), "res://pre.xml - EXTERNAL RESOURCES: 1\n");
	}
	// One preload plus the single sub-resource that bag_file declares.
	EXPECT_EQ(l->get_stage_count(), 2);
	EXPECT_EQ(l->poll(), OK);
	EXPECT_TRUE(ResourceCache::has("res://dep.xml"));
	EXPECT_EQ(l->get_stage(), 1);
	EXPECT_EQ(l->get_stage_count(), 1);
	// The second step reads the main resource and reports the end right away, without a further
	// poll that reads nothing.
	EXPECT_EQ(l->poll(), ERR_FILE_EOF);
	EXPECT_EQ(l->get_stage(), 2);

	// A dependency given with "*" is completed from the files that exist.
	write("star.xml", std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n\t<ext_resource path=\"dep.*\" type=\"XMLTestBag\"></ext_resource>\n\t<main_resource></main_resource>\n</resource_file>");
	// "dep.*" matches the dep.xml written above, and the answer is its full path.
	List<String> deps;
	ResourceLoader::get_dependencies("res://star.xml", &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(str(deps.front()->get()), "res://dep.xml");
}

TEST_F(ResourceFormatXMLTest, MissingExternalResourceFailsUnlessAbortIsOff) {
	const std::string file = std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n"
													 "\t<ext_resource path=\"res://gone.xml\"></ext_resource>\n"
													 "\t<main_resource>\n\t\t<resource name=\"p\" path=\"res://gone.xml\"></resource>\n\t\t<int name=\"q\"> 1 </int>\n\t</main_resource>\n</resource_file>";
	write("uses_gone.xml", file);
	{
		// SetUp turned aborting on, so the missing file ends the load. The error goes to the
		// output only, and the notify callback stays silent.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(poll_to_end("uses_gone.xml"), ERR_FILE_CORRUPT);
	}
	EXPECT_TRUE(notified.empty());

	ResourceLoader::set_abort_on_missing_resources(false);
	Ref<ResourceInteractiveLoader> l;
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(poll_to_end("uses_gone.xml", &l), ERR_FILE_EOF);
	}
	// The missing path occurs twice in the file, in the list and in the property, yet one notice
	// is expected.
	EXPECT_EQ(notified, Errors{ "Resource Not Found: res://gone.xml" });
	Ref<XMLTestBag> bag = l->get_resource();
	ASSERT_TRUE(bag.is_valid());
	// The property is set, but to a null object, which is not the same as nil or as a property
	// left out. Reading goes on behind it, as "q" shows.
	EXPECT_TRUE(bag->has_value("p"));
	EXPECT_EQ(bag->value("p").get_type(), Variant::OBJECT);
	EXPECT_TRUE(RES(bag->value("p")).is_null());
	EXPECT_EQ(int(bag->value("q")), 1);
}

/*************************************************************************/
/*  Reading rules                                                        */
/*************************************************************************/

TEST_F(ResourceFormatXMLTest, ElementTextReadsByType) {
	struct Row {
		const char *element;
		Variant expected;
	};
	// References take their digits as hexadecimal, so &#41; is 0x41, "A", and an unknown one such
	// as &bogus; stays as text. An int drops its fraction, 12.9 giving 12. A vector3 with one
	// number uses it for all three components, while one with two numbers gets 0 for the third.
	const Row rows[] = {
		{ "<bool name=\"p\"> TRUE </bool>", true },
		{ "<bool name=\"p\"> 7 </bool>", true },
		{ "<bool name=\"p\"> yes </bool>", false },
		{ "<bool name=\"p\"></bool>", false },
		{ "<int name=\"p\"> 12.9 </int>", 12 },
		{ "<int name=\"p\"> -5 </int>", -5 },
		{ "<int name=\"p\"> abc </int>", 0 },
		{ "<string name=\"p\"> no quotes </string>", "no quotes" },
		{ "<string name=\"p\"> \"&#41;&#x42;&lt;&gt;&bogus;\" </string>", "AB><&bogus;" },
		{ "<vector3 name=\"p\"> 1, 2 </vector3>", Vector3(1, 2, 0) },
		{ "<vector3 name=\"p\"> 5 </vector3>", Vector3(5, 5, 5) },
		{ "<quaternion name=\"p\"> 1, 2, 3, 4, </quaternion>", Quat(1, 2, 3, 4) },
		{ "<dictionary name=\"p\" shared=\"True\"></dictionary>", Dictionary() },
		{ "<int_array name=\"p\" len=\"3\"> 1, 2 </int_array>", xml_vec<int>({ 1, 2, 0 }) },
		{ "<int_array name=\"p\" len=\"2\"> \"1\", \"2\" </int_array>", xml_vec<int>({ 1, 2 }) },
		{ "<int_array name=\"p\" len=\"0\"> 1, 2 </int_array>", Vector<int>() },
		{ "<vector3_array name=\"p\" len=\"2\"> 1, 2, 3, 4, 5 </vector3_array>", xml_vec<Vector3>({ Vector3(1, 2, 3), Vector3(4, 5, 0) }) },
		{ "<raw_array name=\"p\" len=\"2\"> 1x f\nF </raw_array>", xml_vec<uint8_t>({ 0x10, 0xFF }) },
		{ "<string_array name=\"p\" len=\"1\"><int> 5 </int></string_array>", xml_vec<String>({ "5" }) },
		{ "<image name=\"p\" encoding=\"raw\" width=\"1\" height=\"1\" format=\"rgb\"> a b\nc 0 ff 12 </image>", Image(1, 1, 0, Image::FORMAT_RGB, DVector<uint8_t>(Variant(xml_vec<uint8_t>({ 0xAB, 0xC0, 0xFF })))) },
		{ "<resource name=\"p\"></resource>", Variant() },
	};
	// In the array rows the declared length wins: three ints of which two are written end in 0,
	// and a length of 0 ignores the text. In raw data blanks and line breaks are skipped and a
	// character that is not a digit counts as 0, so "1x f F" gives 0x10 and 0xFF. The image takes
	// the 3 bytes its size calls for and ignores the remaining "12".
	for (const Row &row : rows) {
		SCOPED_TRACE(row.element);
		Error err;
		Variant v = read_element(std::string("\t\t") + row.element, &err);
		// The last row expects nil, which read_element also returns for a failed load, so the
		// error code has to be checked too.
		EXPECT_EQ(err, ERR_FILE_EOF);
		EXPECT_TRUE(same(v, row.expected)) << shown(v) << " vs " << shown(row.expected);
		// "True" with a capital does not make the dictionary shared, whereas a bool element
		// accepts "TRUE". same() would not notice, hence the separate check.
		if (row.expected.get_type() == Variant::DICTIONARY) {
			EXPECT_FALSE(v.is_shared());
		}
	}
}

TEST_F(ResourceFormatXMLTest, HeaderAndVersionChecks) {
	struct Row {
		std::string text;
		Error result;
		const char *notified; // nullptr: nothing
	};
	const std::string root_11 = "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n\t<main_resource></main_resource></resource_file>";
	// A version needs exactly two parts, so "1" and "1.1.1" are corrupt, while an older one such
	// as 0.9 is accepted. A newer one gives a different error than a damaged file. The header is
	// compared with regard to case: "utf-8" is refused where "UTF-8" passes.
	const Row rows[] = {
		{ bag_file("", "1.1"), ERR_FILE_EOF, nullptr },
		{ bag_file("", "0.9"), ERR_FILE_EOF, nullptr },
		{ bag_file("", "1.2"), ERR_FILE_UNRECOGNIZED, "res://f.xml: File Format '1.2' is too new. Please upgrade to a newer engine version." },
		{ bag_file("", "1"), ERR_FILE_CORRUPT, "res://f.xml:XML version string is invalid: 1" },
		{ bag_file("", "1.1.1"), ERR_FILE_CORRUPT, "res://f.xml:XML version string is invalid: 1.1.1" },
		{ "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n" + root_11, ERR_FILE_CORRUPT, "XML is invalid (missing header tags)" },
		{ root_11, ERR_FILE_CORRUPT, "XML is invalid (missing header tags)" },
		{ std::string(XML_HEAD) + "<resource type=\"XMLTestBag\" version=\"1.1\">", ERR_FILE_CORRUPT, "res://f.xml: XML is not a valid resource file." },
		{ "", ERR_FILE_CORRUPT, "XML is invalid (missing header tags)" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.text);
		// Messages pile up across loads, and each row compares the complete list.
		notified.clear();
		write("f.xml", row.text);
		Ref<ResourceInteractiveLoader> l;
		{
			varlo_test::OutputCapture cap;
			EXPECT_EQ(poll_to_end("f.xml", &l), row.result);
		}
		EXPECT_EQ(notified, row.notified ? Errors{ row.notified } : Errors{});
		// The type query reads the root alone and ignores the version.
		if (row.result != ERR_FILE_CORRUPT) {
			EXPECT_EQ(str(ResourceLoader::get_resource_type("res://f.xml")), "XMLTestBag");
		}
	}
}

// A property element that fails to read used to leave the reader's state
// at OK, so the next poll went on from the middle of the element.
TEST_F(ResourceFormatXMLTest, FailedPropertyKeepsTheError) {
	// The failing element stands between two good ones. A reader that went on after the error
	// would read "c" and reach the end as if nothing had happened.
	write("bad.xml", bag_file("\t\t<int name=\"a\"> 1 </int>\n\t\t<rid name=\"b\"> 1 </rid>\n\t\t<int name=\"c\"> 2 </int>"));
	Ref<ResourceInteractiveLoader> l = ResourceLoader::load_interactive("res://bad.xml", "", true);
	ASSERT_TRUE(l.is_valid());
	varlo_test::OutputCapture cap;
	// Polled repeatedly because the error has to stick: the later calls must give the same answer
	// and must not take up reading again.
	EXPECT_EQ(l->poll(), ERR_FILE_CORRUPT);
	EXPECT_EQ(l->poll(), ERR_FILE_CORRUPT);
	EXPECT_EQ(l->poll(), ERR_FILE_CORRUPT);
	EXPECT_TRUE(l->get_resource().is_null());
}

// A damaged file is named in the load's failure line with the line where
// the damage was found: the property that fails, or the end of a file cut
// short.
TEST_F(ResourceFormatXMLTest, DamageIsReportedWithItsLine) {
	const std::string whole = bag_file("\t\t<int name=\"a\"> 1 </int>\n\t\t<int name=\"b\"> 2 </int>\n\t\t<int name=\"c\"> 3 </int>");
	struct Row {
		std::string text;
		const char *line;
	};
	const Row rows[] = {
		{ bag_file("\t\t<int name=\"a\"> 1 </int>\n\t\t<rid name=\"b\"> 1 </rid>\n\t\t<int name=\"c\"> 2 </int>"), "cannot load 'res://hurt.xml': the file is damaged or cut short (at line 5)" },
		{ whole.substr(0, whole.find("<int name=\"c\"") + 8), "cannot load 'res://hurt.xml': the file is damaged or cut short (at line 6)" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.line);
		write("hurt.xml", row.text);
		varlo_test::OutputCapture cap;
		EXPECT_TRUE(ResourceLoader::load("res://hurt.xml", "", true).is_null());
		std::string text = cap.text();
		// The line breaks around the text make sure that the message stands on a line of its own,
		// with nothing added before or after it.
		EXPECT_NE(text.find(std::string("\n") + row.line + "\n"), std::string::npos) << text;
	}
}

/*************************************************************************/
/*  Bad input                                                            */
/*************************************************************************/

TEST_F(ResourceFormatXMLTest, BadFilesFailWithoutTouchingTheCaller) {
	// A resource the caller holds under the internal path the file uses.
	Ref<XMLTestBag> held = memnew(XMLTestBag);
	held->set("mine", 1);
	held->set_path("res://bad.xml::1");

	std::string deep_array;
	// Each array announces one item and opens the next, 300 levels deep and without a closing tag.
	// The reader has to come back from this with an error like any other.
	for (int i = 0; i < 300; i++)
		deep_array += "<array len=\"1\">";
	// Each one fails the load with ERR_FILE_CORRUPT.
	const std::string rows[] = {
		"\t\t<unknown name=\"p\"> 1 </unknown>",
		"\t\t</bool>",
		// Containers cut short stop at their own closing tag; the load used
		// to take that for the end of the resource and succeed without the
		// rest (also the string array and the dictionary below).
		"\t\t<array name=\"p\" len=\"3\"><int> 1 </int></array>",
		"\t\t<array name=\"p\" len=\"-1\"></array>",
		"\t\t<array name=\"p\"></array>",
		"\t\t<raw_array name=\"p\" len=\"1000000000\"> 00 </raw_array>",
		"\t\t<int_array name=\"p\" len=\"2147483647\"> 1 </int_array>",
		"\t\t<real_array name=\"p\" len=\"-5\"> 1 </real_array>",
		"\t\t<vector2_array name=\"p\" len=\"2\"> 1, 2 </vector2_array>",
		"\t\t<color_array name=\"p\" len=\"2\"> 1, 2, 3, 4 </color_array>",
		"\t\t<color_array name=\"p\" len=\"100000000\"> 1 </color_array>",
		"\t\t<string_array name=\"p\" len=\"99\"></string_array>",
		"\t\t<image name=\"p\" encoding=\"raw\" width=\"16384\" height=\"16384\" format=\"rgba\" mipmaps=\"20\"> 00 </image>",
		"\t\t<image name=\"p\" encoding=\"raw\" width=\"99999\" height=\"2\" format=\"rgba\"> 00 </image>",
		"\t\t<image name=\"p\" encoding=\"raw\" width=\"1\" height=\"1\" format=\"custom\" custom_size=\"-1\"> 00 </image>",
		"\t\t<image name=\"p\" encoding=\"raw\" width=\"1\" height=\"1\" format=\"rgb\"> 00 </image>",
		"\t\t<image name=\"p\" encoding=\"png\" width=\"1\" height=\"1\" format=\"rgb\"> 00 </image>",
		"\t\t<image name=\"p\" encoding=\"raw\" width=\"1\" height=\"1\" format=\"yuv\"> 00 </image>",
		"\t\t" + deep_array,
		"\t\t<dictionary name=\"p\"><int> 1 </int></dictionary>",
	};
	// Many rows announce far more than they hold: a 16384 x 16384 rgba image needs 1 GiB but
	// brings a single byte. Missing data is not treated alike everywhere. An int_array one number
	// short is filled with 0 in ElementTextReadsByType, but a vector2_array or color_array that
	// lacks a whole item fails here.
	for (const std::string &row : rows) {
		// The nested arrays alone are 4500 characters long, so the trace is cut.
		SCOPED_TRACE(row.substr(0, 120));
		// The sub-resource is intact and comes first, so it has already been read when the bad row
		// is reached. A reader that wrote into the held resource would have done so by then.
		std::string text = std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n"
												   "\t<resource type=\"XMLTestBag\" path=\"local://1\">\n\t\t<int name=\"mine\"> 2 </int>\n\t</resource>\n"
												   "\t<main_resource>\n" +
				row + "\n\t</main_resource>\n</resource_file>";
		write("bad.xml", text);
		Ref<ResourceInteractiveLoader> l;
		{
			varlo_test::OutputCapture cap;
			EXPECT_EQ(poll_to_end("bad.xml", &l), ERR_FILE_CORRUPT);
			// Besides the error code, each refusal has to leave a message.
			EXPECT_FALSE(cap.errors().empty());
		}
		EXPECT_TRUE(l->get_resource().is_null());
		EXPECT_EQ(int(held->value("mine")), 1);
		EXPECT_EQ(str(held->get_path()), "res://bad.xml::1");
	}
	held->set_path("");
}

TEST_F(ResourceFormatXMLTest, TruncatedSavedFilesFail) {
	// The content is mixed so that the cuts fall into different kinds of elements: a sub-resource,
	// a reference, a string, a typed array and an image.
	Ref<XMLTestBag> child = memnew(XMLTestBag);
	child->set("ints", xml_vec<int>({ 1, 2, 3 }));
	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	bag->set("child", child);
	bag->set("text", "hello");
	bag->set("colors", xml_vec<Color>({ Color(1, 0, 0, 1) }));
	bag->set("image", xml_test_image());
	ASSERT_EQ(save("whole.xml", bag), OK);
	const std::string whole = read("whole.xml");
	// Everything up to the main resource's closing tag is needed.
	const size_t needed = whole.find("</main_resource>") + 2;
	// The longest piece tried ends just behind the "<" of the closing tag at the latest, so none
	// holds the tag itself. Steps of 7 move the cut through names, values and tags without saving
	// a file for each byte. The first piece is empty.
	for (size_t cut = 0; cut < needed; cut += 7) {
		SCOPED_TRACE(cut);
		write("cut.xml", whole.substr(0, cut));
		Ref<ResourceInteractiveLoader> l;
		varlo_test::OutputCapture cap;
		Error err = poll_to_end("cut.xml", &l);
		// ERR_FILE_EOF is also the code of a complete load, so the code alone proves nothing here.
		// The null resource below is what shows that the file was not accepted.
		EXPECT_TRUE(err == ERR_FILE_CORRUPT || err == ERR_FILE_EOF) << err;
		if (l.is_valid()) {
			EXPECT_TRUE(l->get_resource().is_null());
		}
	}
}

TEST_F(ResourceFormatXMLTest, FilesReferringToEachOtherFailInsteadOfLooping) {
	auto refers_to = [](const char *p_other) {
		return std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n\t<ext_resource path=\"" + p_other + "\"></ext_resource>\n\t<main_resource></main_resource>\n</resource_file>";
	};
	write("a.xml", refers_to("res://b.xml"));
	write("b.xml", refers_to("res://a.xml"));
	write("self.xml", refers_to("self.xml"));
	// a.xml reaches itself by way of b.xml, self.xml directly and through a relative path, which
	// has to be resolved before the repetition can be noticed.
	for (const char *name : { "a.xml", "self.xml" }) {
		SCOPED_TRACE(name);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(poll_to_end(name), ERR_FILE_CORRUPT);
	}
}

// An internal resource that names itself would hold itself and never be
// freed: the reference reads as one that cannot be loaded.
TEST_F(ResourceFormatXMLTest, InternalResourceReferringToItselfReadsNull) {
	write("selfref.xml", std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n"
												 "\t<resource type=\"XMLTestBag\" path=\"local://1\">\n\t\t<resource name=\"me\" path=\"local://1\"></resource>\n\t</resource>\n"
												 "\t<main_resource>\n\t\t<resource name=\"p\" path=\"local://1\"></resource>\n\t</main_resource>\n</resource_file>");
	Ref<ResourceInteractiveLoader> l;
	varlo_test::OutputCapture cap;
	// The load as a whole still succeeds; only the reference from the resource to itself is lost.
	// The main resource uses the same path and gets the object, because by then the sub-resource
	// is complete.
	ASSERT_EQ(poll_to_end("selfref.xml", &l), ERR_FILE_EOF);
	EXPECT_EQ(cap.errors(), Errors{ "Couldn't load resource: res://selfref.xml::1" });
	Ref<XMLTestBag> main = l->get_resource();
	Ref<XMLTestBag> sub = main->value("p");
	ASSERT_TRUE(sub.is_valid());
	EXPECT_TRUE(RES(sub->value("me")).is_null());
}

TEST_F(ResourceFormatXMLTest, SaverRefusesCyclesAndLeavesTheTargetAlone) {
	Ref<XMLTestBag> a = memnew(XMLTestBag);
	Ref<XMLTestBag> b = memnew(XMLTestBag);
	// Neither resource has a path, so each would have to be written inside the other, without end.
	a->set("next", b);
	b->set("next", a);
	// Known content in the target shows whether a refused save has touched the file.
	write("cycle.xml", "before");
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(save("cycle.xml", a), ERR_CYCLIC_LINK);
	}
	EXPECT_EQ(read("cycle.xml"), "before");

	// A sub-resource that refers back to the main resource saved at its own
	// path would make the file list itself.
	Ref<XMLTestBag> sub = memnew(XMLTestBag);
	sub->set("owner", a);
	// Replaces b, so the cycle is now between a and sub. b still holds a.
	a->set("next", sub);
	a->set_path("res://cycle.xml");
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(save("cycle.xml", a), ERR_CYCLIC_LINK);
	}
	EXPECT_EQ(read("cycle.xml"), "before");

	a->set_path("");
	// Resources that hold each other keep their reference counts above zero and would not be freed
	// when the test ends.
	a->clear_values();
	b->clear_values();
	sub->clear_values();
}

/*************************************************************************/
/*  Saver and loader entries                                             */
/*************************************************************************/

// Ids follow the names of the properties that hold the sub-resources,
// whatever the order in which the class lists (and so writes) them.
TEST_F(ResourceFormatXMLTest, SubResourcesAreNumberedByPropertyName) {
	// "zeta" is set before "alpha", so the order of listing is the reverse of the order by name. A
	// saver that numbered by listing order would give z the id 1.
	Ref<XMLTestBag> z = memnew(XMLTestBag);
	z->set("tag", "z");
	Ref<XMLTestBag> a = memnew(XMLTestBag);
	a->set("tag", "a");
	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	bag->set("zeta", z);
	bag->set("alpha", a);
	ASSERT_EQ(save("order.xml", bag), OK);
	const std::string text = read("order.xml");
	const size_t first = text.find("<resource type=\"XMLTestBag\" path=\"local://1\">\n\t\t<string name=\"tag\"> \"a\" </string>");
	const size_t second = text.find("<resource type=\"XMLTestBag\" path=\"local://2\">\n\t\t<string name=\"tag\"> \"z\" </string>");
	EXPECT_NE(first, std::string::npos);
	EXPECT_NE(second, std::string::npos);
	// The sub-resources appear in the order of their numbers, while the properties that refer to
	// them, checked below, keep the order in which they were set.
	EXPECT_LT(first, second);
	const size_t zeta = text.find("<resource name=\"zeta\" resource_type=\"XMLTestBag\" path=\"local://2\">");
	const size_t alpha = text.find("<resource name=\"alpha\" resource_type=\"XMLTestBag\" path=\"local://1\">");
	EXPECT_NE(zeta, std::string::npos);
	EXPECT_NE(alpha, std::string::npos);
	EXPECT_LT(zeta, alpha);
}

TEST_F(ResourceFormatXMLTest, FlagsAndUsages) {
	Ref<XMLTestBag> child = memnew(XMLTestBag);
	child->set("x", 1);
	Ref<XMLTestBag> bag = memnew(XMLTestBag);
	bag->set("__editor_state", 1);
	bag->set("zero", 0);
	// Stored only if not zero, and the value is 0, so it must be left out. The next property is
	// left out for another reason: its usage names the editor alone.
	bag->usages["zero"] = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	bag->set("hidden", 2);
	bag->usages["hidden"] = PROPERTY_USAGE_EDITOR;
	bag->set("child", child);

	ASSERT_EQ(save("flags.xml", bag, ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES | ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	std::string text = read("flags.xml");
	EXPECT_EQ(text.find("__editor_state"), std::string::npos);
	EXPECT_EQ(text.find("zero"), std::string::npos);
	EXPECT_EQ(text.find("hidden"), std::string::npos);
	// The sub-resource now carries its place in the file.
	EXPECT_EQ(str(child->get_path()), "res://flags.xml::1");
	// Gives back the path taken over in the first save. Otherwise the check after the second save
	// would find the old path and could not tell whether a new one had been set.
	child->set_path("");

	// Outside "res://" no path is taken over.
	std::string outside = project.root() + "/outside.xml";
	// Saved without FLAG_OMIT_EDITOR_PROPERTIES this time, so the editor property has to be in the
	// file.
	ASSERT_EQ(ResourceSaver::save(String::utf8(outside.c_str()), bag, ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(str(child->get_path()), "");
	EXPECT_NE(varlo_test::ScratchProject::read_file(outside).find("__editor_state"), std::string::npos);
}

TEST_F(ResourceFormatXMLTest, ExtensionsFollowBaseExtensions) {
	ResourceFormatLoaderXML loader;
	ResourceFormatSaverXML saver;
	List<String> exts;
	loader.get_recognized_extensions_for_type("XMLTestScene", &exts);
	std::vector<std::string> got;
	for (List<String>::Element *E = exts.front(); E; E = E->next())
		got.push_back(str(E->get()));
	// The order is part of the check. For a type with the base extension "tscn" the XML form
	// "xtscn" comes before the plain one, and "xml" is last.
	EXPECT_EQ(got, (std::vector<std::string>{ "xtscn", "tscn", "xml" }));

	exts.clear();
	loader.get_recognized_extensions(&exts);
	EXPECT_TRUE(exts.find("xtscn") != nullptr);
	EXPECT_TRUE(exts.find("xml") != nullptr);
	EXPECT_TRUE(exts.find("xres") == nullptr);
	// Without a type, only the names with the "x" in front are listed. The plain "tscn" is absent,
	// although it is offered for the scene type above.
	EXPECT_TRUE(exts.find("tscn") == nullptr);

	exts.clear();
	saver.get_recognized_extensions(Ref<XMLTestScene>(memnew(XMLTestScene)), &exts);
	got.clear();
	for (List<String>::Element *E = exts.front(); E; E = E->next())
		got.push_back(str(E->get()));
	EXPECT_EQ(got, (std::vector<std::string>{ "xml", "xtscn" }));

	// A scene saved as "xtscn" loads back; its type shows without a load.
	Ref<XMLTestScene> scene = memnew(XMLTestScene);
	scene->set("n", 4);
	ASSERT_EQ(save("level.xtscn", scene), OK);
	expect_well_formed("level.xtscn");
	EXPECT_EQ(str(loader.get_resource_type("res://level.xtscn")), "XMLTestScene");
	EXPECT_EQ(str(loader.get_resource_type("res://level.scn")), "");
	Ref<XMLTestScene> back = load("level.xtscn");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(int(back->value("n")), 4);
}

TEST_F(ResourceFormatXMLTest, ClassesThatCannotBeMadeAreRefused) {
	// One name is unknown and the other belongs to a registered class that is not a resource. Both
	// must end the load in the same way.
	for (const char *type : { "NoSuchClass", "XMLTestPlain" }) {
		SCOPED_TRACE(type);
		// The root names a good class, so the refusal can come only from the type of the inner
		// resource.
		write("cls.xml", std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n\t<resource type=\"" + type + "\" path=\"local://1\"></resource>\n\t<main_resource></main_resource>\n</resource_file>");
		varlo_test::OutputCapture cap;
		EXPECT_EQ(poll_to_end("cls.xml"), ERR_FILE_CORRUPT);
	}
	// A file that closes its root without a main resource ends with none.
	write("nomain.xml", std::string(XML_HEAD) + "<resource_file type=\"XMLTestBag\" version=\"1.1\">\n</resource_file>");
	Ref<ResourceInteractiveLoader> l;
	// Reaching the end is not proof of a resource, so code that polls a reader must check for null
	// as well, as read_element does.
	EXPECT_EQ(poll_to_end("nomain.xml", &l), ERR_FILE_EOF);
	EXPECT_TRUE(l->get_resource().is_null());
}

} // namespace
