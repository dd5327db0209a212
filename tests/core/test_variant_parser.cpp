/*************************************************************************/
/*  test_variant_parser.cpp                                              */
/*************************************************************************/
#include "core/variant_parser.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/path_db.h"
#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;
using varlo_test::dvec;

using varlo_test::str;

using varlo_test::arr;
using varlo_test::dict;

// The flags come in the order control, shift, alt, meta, which is also the order of the letters C,
// S, A, M in the written form. Fields not set here keep the defaults of InputEvent, so two events
// built with the same arguments can be compared as whole values.
InputEvent key_event(uint32_t p_scancode, bool p_control, bool p_shift, bool p_alt, bool p_meta) {
	InputEvent ie;
	ie.type = InputEvent::KEY;
	ie.key.scancode = p_scancode;
	ie.key.mod.control = p_control;
	ie.key.mod.shift = p_shift;
	ie.key.mod.alt = p_alt;
	ie.key.mod.meta = p_meta;
	return ie;
}

// The type decides which member takes p_index. Anything but the two button types falls through to
// joy_motion.axis, so the only other type to pass is JOYSTICK_MOTION; a further type needs a
// branch of its own.
InputEvent device_event(InputEvent::Type p_type, int p_device, int p_index) {
	InputEvent ie;
	ie.type = p_type;
	ie.device = p_device;
	if (p_type == InputEvent::MOUSE_BUTTON)
		ie.mouse_button.button_index = p_index;
	else if (p_type == InputEvent::JOYSTICK_BUTTON)
		ie.joy_button.button_index = p_index;
	else
		ie.joy_motion.axis = p_index;
	return ie;
}

// Two pixels of one byte each. 0x0A shows that a leading zero digit is kept and 0xFF is the
// largest byte, so the data is written as 0AFF.
Image gray_image() {
	return Image(2, 1, 0, Image::FORMAT_GRAYSCALE, dvec<uint8_t>({ 0x0A, 0xFF }));
}

// Image takes its pixels as a DVector, while the tests build and compare them as std::vector; this
// and parser_test_image_bytes convert between the two.
DVector<uint8_t> parser_test_bytes(const std::vector<uint8_t> &p_bytes) {
	DVector<uint8_t> d;
	for (uint8_t b : p_bytes)
		d.push_back(b);
	return d;
}

std::vector<uint8_t> parser_test_image_bytes(const Image &p_image) {
	const DVector<uint8_t> data = p_image.get_data();
	// The pointer from the Read object is good only while that object lives. The returned vector
	// copies the bytes before r and data go out of scope, so callers hold no view into the image.
	DVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

// Same type and, containers included, the same value: containers compare by
// body identity, so they are compared through their written text.
void expect_same(const Variant &p_read, const Variant &p_expected) {
	// A fatal assertion leaves only this function, not the test that called it. It must come
	// first: the conversions below would otherwise let an INT 2 pass for a REAL 2.0.
	ASSERT_EQ(p_read.get_type(), p_expected.get_type());
	switch (p_expected.get_type()) {
		case Variant::IMAGE: {
			// Images are compared by size, format and pixel bytes, so a mismatch names the part
			// that differs.
			const Image a = p_read, b = p_expected;
			EXPECT_EQ(a.get_width(), b.get_width());
			EXPECT_EQ(a.get_height(), b.get_height());
			EXPECT_EQ(a.get_format(), b.get_format());
			EXPECT_EQ(parser_test_image_bytes(a), parser_test_image_bytes(b));
			EXPECT_EQ(a.empty(), b.empty());
			break;
		}
		case Variant::ARRAY:
		case Variant::DICTIONARY:
			// Two texts are needed, because the first writes nil for a value it has no form for.
			// Arrays holding Vector2(1, 2) and Vector2(3, 4) would both give [nil] here; the
			// constructor text on the next line tells them apart.
			EXPECT_EQ(str(_encode_variant(p_read)), str(_encode_variant(p_expected)));
			EXPECT_EQ(str(p_read.get_construct_string()), str(p_expected.get_construct_string()));
			break;
		default:
			EXPECT_TRUE(p_read == p_expected) << str(p_read.get_construct_string());
	}
}

// ---- Writing ------------------------------------------------------------------

TEST(VariantParser, WritesEveryCoveredType) {
	// Colours are written alpha first, and a channel is cut down to a whole byte: 0.5 * 255 =
	// 127.5 gives 7f. Vectors have a form only when they stand alone, as bare numbers with commas;
	// inside an array "1.0, 2.0" would read as two elements, so nil is written there. Components
	// keep float precision, so 0.1f gives 0.1.
	const struct {
		const char *name;
		Variant value;
		const char *written;
	} rows[] = {
		{ "nil", Variant(), "nil" },
		{ "true", true, "true" },
		{ "false", false, "false" },
		{ "int", -42, "-42" },
		{ "real", 2.5, "2.5" },
		{ "string", "a<b>&\"c'", "\"a&gt;b&lt;&amp;&quot;c'\"" },
		{ "color", Color(1, 0, 0.5, 1), "#ffff007f" },
		{ "empty image", Image(), "img()" },
		{ "image", gray_image(), "img(grayscale, 0, 2, 1, 0AFF)" },
		{ "mouse button", device_event(InputEvent::MOUSE_BUTTON, 1, 3), "mbutton(1, 3)" },
		{ "joy axis", device_event(InputEvent::JOYSTICK_MOTION, 0, 2), "jaxis(0, 2)" },
		{ "joy button", device_event(InputEvent::JOYSTICK_BUTTON, 2, 5), "jbutton(2, 5)" },
		{ "array", arr({ 1, arr({}), "s" }), "[1, [], \"s\"]" },
		{ "dictionary", dict({ { "a", arr({ 2, "x" }) } }), "{\"a\":[2, \"x\"]}" },
		{ "empty dictionary", Dictionary(), "{}" },
		{ "int array", dvec<int>({ 1, -2 }), "[1, -2]" },
		{ "real array", dvec<float>({ 0.1f, 2.0f }), "[0.1, 2.0]" },
		{ "string array", dvec<String>({ "a", "b" }), "[\"a\", \"b\"]" },
		{ "vector2 alone", Vector2(1, 0.1f), "1.0, 0.1" },
		{ "vector3 alone", Vector3(-1, 2.5, 1e-8f), "-1.0, 2.5, 1e-08" },
		{ "vector2 inside an array", arr({ Vector2(1, 2) }), "[nil]" },
		{ "no form", Rect2(1, 2, 3, 4), "nil" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(str(_encode_variant(r.value)), r.written);
	}
}

// Letters appear in the order C, S, A, M whichever of them are set, so shift with meta gives SM.
// With no modifier the second parameter is left out together with its comma.
TEST(VariantParser, WritesKeyEventModifiersInFixedOrder) {
	// Without the key name table the code is written as a number, which the
	// reader takes back as the same code.
	const std::string name = "A";
	const struct {
		InputEvent event;
		std::string written;
	} rows[] = {
		{ key_event(65, false, false, false, false), "key(" + name + ")" },
		{ key_event(65, true, true, true, true), "key(" + name + ", CSAM)" },
		{ key_event(65, false, true, false, true), "key(" + name + ", SM)" },
		{ key_event(65, true, false, true, false), "key(" + name + ", CA)" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.written);
		EXPECT_EQ(str(_encode_variant(r.event)), r.written);
		// The text alone would not show that the letters map back to the same flags, so each event
		// is also read again and compared.
		expect_same(_decode_variant(_encode_variant(r.event)), r.event);
	}
}

// Key names, once the key code table is part of the build.
TEST(VariantParser, KeyEventsUseKeyNames) {
	const int escape = find_keycode("Escape");
	// find_keycode gives 0 for a name it does not know. Stopping here keeps the comparisons below
	// from running against a code of 0.
	ASSERT_NE(escape, 0);
	OutputCapture cap;
	// The name is in lower case on purpose: it must find the same code as "Escape" does above.
	expect_same(_decode_variant("key(escape)"), key_event(escape, false, false, false, false));
	const InputEvent a = key_event(find_keycode("A"), true, true, false, false);
	EXPECT_EQ(str(_encode_variant(a)), "key(A, CS)");
	expect_same(_decode_variant(_encode_variant(a)), a);
	EXPECT_TRUE(cap.errors().empty());
}

// ---- Reals --------------------------------------------------------------------

TEST(VariantParser, RealsReadBackAsTheSameReal) {
	// A written real has to stay recognisable as a real, so it carries a point, an exponent, or
	// one of the words inf and nan: 2.0 gives "2.0", since a bare "2" would read as INT. The rows
	// include the smallest denormal and the largest double, both signs of zero, and numbers just
	// outside the 32-bit integer range.
	const struct {
		double value;
		const char *written; // nullptr: only the round trip is checked
	} rows[] = {
		{ 1e-7, "1e-07" }, // was "0", read back as INT 0
		{ -4.9e-7, "-4.9e-07" },
		{ 5e-324, "5e-324" },
		{ 1e300, "1e+300" },
		{ -1.7976931348623157e308, "-1.7976931348623157e+308" },
		{ -0.0, "-0.0" },
		{ 0.0, "0.0" },
		{ 2.0, "2.0" },
		{ -3.0, "-3.0" },
		{ 2147483648.0, "2147483648.0" }, // was "2147483648", an overflowed INT
		{ -2147483648.0, "-2147483648.0" },
		{ 4294967296.0, "4294967296.0" },
		{ 1e20, "1e+20" },
		{ 0.1, "0.1" },
		{ 1.23456789, "1.23456789" },
		{ 1.0 / 3.0, "0.3333333333333333" },
		{ double(0.1f), "0.10000000149011612" },
		{ INFINITY, "inf" },
		{ -INFINITY, "-inf" },
		{ NAN, "nan" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.written);
		OutputCapture cap;
		const String written = _encode_variant(r.value);
		EXPECT_EQ(str(written), r.written);
		const Variant read = _decode_variant(written);
		// Checked before the conversion to double, which would turn an INT into the same number
		// and hide the wrong type.
		ASSERT_EQ(read.get_type(), Variant::REAL);
		const double back = read;
		// Comparing bytes tells -0.0 from 0.0, which == treats as equal. NAN needs its own branch,
		// because it is not equal to itself and its bit pattern is not part of what the text
		// holds.
		if (isnan(r.value))
			EXPECT_TRUE(isnan(back));
		else
			EXPECT_EQ(memcmp(&back, &r.value, sizeof(double)), 0) << back;
		EXPECT_TRUE(cap.errors().empty());
	}
}

// ---- Reading ------------------------------------------------------------------

TEST(VariantParser, ReadsScalarForms) {
	// A whole number that does not fit 32 bits becomes a REAL: 2147483647 stays INT while
	// 3000000000 reads as 3000000000.0. An exponent also makes a REAL, even without a point. Six
	// colour digits mean full alpha; with eight, the first two are the alpha, so 80 gives 128 /
	// 255.
	const struct {
		// A string runs to the last quote in the text, so quotes inside it are kept and whatever
		// follows the last one is dropped. In key(), a single character is looked up as a name:
		// key(5) gives 53, the code of the character '5', while key(65) is taken as the number 65.
		const char *text;
		// The lowest integer is spelled -2147483647 - 1, because 2147483648 is no int literal and
		// its negation would have a wider type.
		Variant expected;
	} rows[] = {
		{ "true", true },
		{ "  TRUE ", true },
		{ "False", false },
		{ "NiL", Variant() },
		{ "12", 12 },
		{ "-3", -3 },
		{ "2147483647", 2147483647 },
		{ "-2147483648", -2147483647 - 1 },
		{ "3000000000", 3000000000.0 }, // was the wrapped INT -1294967296
		{ "-99999999999999999999", -1e20 },
		{ "1e3", 1000.0 }, // was the INT 13
		{ "-2e-2", -0.02 },
		{ "2.5e1", 25.0 },
		{ "1.5", 1.5 },
		{ "#ff0000", Color(1, 0, 0, 1) },
		{ "#80ff0000", Color(1, 0, 0, 128 / 255.0f) },
		{ "\"a&gt;b&lt;&amp;&quot;\"", "a<b>&\"" },
		{ "\"x\" tail", "x" },
		{ "\"say \"hi\"\"", "say \"hi\"" },
		{ "hello", Variant() },
		{ "1, 2", Vector2(1, 2) },
		{ "1, 2, -3.5", Vector3(1, 2, -3.5) },
		{ "key(65)", key_event(65, false, false, false, false) },
		{ "key(5)", key_event(53, false, false, false, false) },
		{ "key(65, cs)", key_event(65, true, true, false, false) },
		{ "key(65, MA)", key_event(65, false, false, true, true) },
		{ "mbutton(1, 3)", device_event(InputEvent::MOUSE_BUTTON, 1, 3) },
		{ "jbutton(2, 5)", device_event(InputEvent::JOYSTICK_BUTTON, 2, 5) },
		{ "jaxis(0, 2)", device_event(InputEvent::JOYSTICK_MOTION, 0, 2) },
		{ "img()", Image() },
		{ "img(rgb, 0, 0, 0, )", Image() },
		{ "img(grayscale, 0, 2, 1, 0aFf)", gray_image() },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.text);
		OutputCapture cap;
		expect_same(_decode_variant(r.text), r.expected);
		// Unknown words such as hello read as NIL silently; the error list must be empty for that
		// row too.
		EXPECT_TRUE(cap.errors().empty());
	}
}

// An empty place counts as NIL only before the first element: "[, 1]" gives two elements. After an
// element, a run of commas, colons and blanks is one separator, so "[1,, ,: 2]" gives 1 and 2, and
// a trailing comma adds nothing. When a dictionary key is repeated, the later value wins.
TEST(VariantParser, ReadsContainers) {
	const struct {
		const char *text;
		Variant expected;
	} rows[] = {
		{ "[]", Array() },
		{ "[ ]", Array() }, // was one NIL
		{ "[   ]", Array() },
		{ "[, 1]", arr({ Variant(), 1 }) },
		{ "[1,, ,: 2]", arr({ 1, 2 }) },
		{ "[1, 2, ]", arr({ 1, 2 }) },
		{ "[1, [2, [3]], {\"a\":4}]", arr({ 1, arr({ 2, arr({ 3 }) }), dict({ { "a", 4 } }) }) },
		{ "[key(65, C), \"a,b\", #ff000000]", arr({ key_event(65, true, false, false, false), "a,b", Color(0, 0, 0, 1) }) },
		{ "{}", Dictionary() },
		{ "{ }", Dictionary() },
		{ "{\"a\":1, \"a\":2}", dict({ { "a", 2 } }) },
		{ "{\"k\":[1, 2], \"d\":{\"x\":nil}}", dict({ { "k", arr({ 1, 2 }) }, { "d", dict({ { "x", Variant() } }) } }) },
		// Bare keys used to run on into their values.
		{ "{1:2, true:false, 2.5:\"x\", nil:1}", dict({ { 1, 2 }, { true, false }, { 2.5, "x" }, { Variant(), 1 } }) },
		{ "{#ff000000:1}", dict({ { Color(0, 0, 0, 1), 1 } }) },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.text);
		OutputCapture cap;
		expect_same(_decode_variant(r.text), r.expected);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(VariantParser, WrittenValuesReadBack) {
	Array shared_inner = arr({ 1.5, "in" }, true);
	const struct {
		const char *name;
		Variant value;
		Variant expected; // NIL: the value itself
	} rows[] = {
		{ "bool", true, Variant() },
		{ "int", -2147483647 - 1, Variant() },
		{ "real", -1e-300, Variant() },
		{ "string with quotes and markup", "<a href=\"x\">'&amp;'</a>", Variant() },
		{ "color", Color(1, 0, 1, 0), Variant() },
		{ "image", gray_image(), Variant() },
		{ "empty image", Image(), Variant() },
		{ "key", key_event(70, true, false, true, false), Variant() },
		{ "mouse button", device_event(InputEvent::MOUSE_BUTTON, 3, 1), Variant() },
		{ "joy axis", device_event(InputEvent::JOYSTICK_MOTION, 1, 4), Variant() },
		{ "joy button", device_event(InputEvent::JOYSTICK_BUTTON, 1, 4), Variant() },
		{ "vector2", Vector2(0.1f, -3e38f), Variant() },
		{ "vector3", Vector3(1.5, -0.0f, 7), Variant() },
		{ "nested", arr({ arr({ arr({}) }), dict({ { "q\"", arr({ "\"", 1e-9 }) } }), shared_inner }), Variant() },
		{ "brackets inside nested strings", arr({ arr({ "a]", "{b", "[" }), dict({ { "}", arr({ "]]" }) } }) }), Variant() },
		{ "dictionary with bare keys", dict({ { 1, "one" }, { 2.0, "two" }, { false, Variant() } }), Variant() },
		{ "int array", dvec<int>({ 3, -4 }), arr({ 3, -4 }) },
		{ "real array", dvec<float>({ 0.1f, -1e30f }), arr({ 0.1, -1e30 }) },
		{ "string array", dvec<String>({ "x\"y", "" }), arr({ "x\"y", "" }) },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		// NIL marks a row without its own expectation, so this table cannot hold a row that is
		// meant to read back as NIL.
		const Variant expected = r.expected.get_type() == Variant::NIL ? r.value : r.expected;
		expect_same(_decode_variant(_encode_variant(r.value)), expected);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(VariantParser, ChunksAndParameters) {
	const String t = "[key(A, CS), \"a\",, [1, [2]]]";
	// The last bracket closes the outer array. It is the limit for _get_chunk, which must stop
	// there and not take it into the last chunk.
	const int close = t.rfind("]");
	// Reading starts just past the opening bracket. _get_chunk moves pos beyond the chunk and the
	// separators behind it, ready for the next call.
	int pos = 1;
	EXPECT_EQ(str(_get_chunk(t, pos, close)), "key(A, CS)");
	// The comma inside the parentheses does not end the chunk. The one at index 11 does, and with
	// the blank after it skipped, pos stands on the quote at 13.
	EXPECT_EQ(pos, 13);
	EXPECT_EQ(str(_get_chunk(t, pos, close)), "\"a\"");
	// Both commas and the blank, indices 16 to 18, are skipped in one step, so the empty place
	// between them gives no chunk.
	EXPECT_EQ(pos, 19);
	EXPECT_EQ(str(_get_chunk(t, pos, close)), "[1, [2]]");
	EXPECT_EQ(pos, close);

	// Empty parentheses give one empty parameter, not none, so callers that check the count see 1.
	// Blanks after a comma are kept, a trailing comma adds an empty parameter, and the list ends
	// at the first closing parenthesis.
	const struct {
		const char *text;
		std::vector<std::string> params;
	} rows[] = {
		{ "f()", { "" } },
		{ "f(a, b,)", { "a", " b", "" } },
		{ "f(x)(y)", { "x" } },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.text);
		Vector<String> p = _decode_params(r.text);
		std::vector<std::string> got;
		for (int i = 0; i < p.size(); i++)
			got.push_back(str(p[i]));
		EXPECT_EQ(got, r.params);
	}
}

// ---- Malformed text ---------------------------------------------------------------

TEST(VariantParser, MalformedTextReportsAndGivesNeutralValue) {
	// The expected messages hold the text of the failed conditions, so rewording a condition in
	// the parser, even its spacing, means changing the rows here. A missing parenthesis in key()
	// gives two reports: _decode_params returns an empty list, which then fails the count check.
	const struct {
		const char *text;
		Variant expected;
		std::vector<std::string> errors;
	} rows[] = {
		{ "\"abc", Variant(), { "Condition ' end==0 ' is true. returned: Variant()" } },
		{ "[1, 2", Variant(), { "Condition ' close_pos==-1 ' is true. returned: Variant()" } },
		{ "{\"a\":1", Variant(), { "Condition ' close_pos==-1 ' is true. returned: Variant()" } },
		{ "[\"abc]", Array(), { "Condition ' end==-1 ' is true. returned: String()" } },
		{ "[1, [2, 3]", arr({ 1 }), { "Condition ' level!=0 ' is true. returned: String()" } },
		{ "[1, key(65]", arr({ 1 }), { "Condition ' end==-1 ' is true. returned: String()" } },
		{ "key", Variant(), { "Condition ' begin==-1 ' is true. returned: Vector<String>()", "Condition ' params.size()!=1 && params.size()!=2 ' is true. returned: Variant()" } },
		{ "key(1, 2, 3)", Variant(), { "Condition ' params.size()!=1 && params.size()!=2 ' is true. returned: Variant()" } },
		{ "key)(", Variant(), { "Condition ' end<begin ' is true. returned: Vector<String>()", "Condition ' params.size()!=1 && params.size()!=2 ' is true. returned: Variant()" } },
		{ "mbutton(1)", Variant(), { "Condition ' params.size()!=2 ' is true. returned: Variant()" } },
		{ "jaxis(1, 2, 3)", Variant(), { "Condition ' params.size()!=2 ' is true. returned: Variant()" } },
		{ "img(rgb, 0, 1)", Image(), { "Condition ' params.size()!=5 ' is true. returned: Image()" } },
		{ "img(RGB, 0, 1, 1, 000000)", Image(), { "Method/Function Failed, returning: Image()" } },
		{ "img(custom custom_size=2, 0, 1, 1, 0000)", Image(), { "Method/Function Failed, returning: Image()" } },
		{ "img(rgb, 0, 1, 1, 00<00)", Image(), { "Condition ' c=='<' ' is true. returned: Image()" } },
		{ "img)(rgb, 0, 1, 1, 000000)", Image(), { "Condition ' end<begin ' is true. returned: Vector<String>()" } },
		{ "img(rgb, 0, 1, 1, 0000, 00)", Image(), { "Condition ' params.size()!=5 ' is true. returned: Image()" } },
		{ "img(rgb, 0, 1, 1, 000000", Image(), { "Condition ' end<begin ' is true. returned: Vector<String>()" } },
		{ "1, 2, 3, 4", Variant(), { "Method/Function Failed, returning: Variant()" } },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.text);
		OutputCapture cap;
		// A failure inside a container keeps the elements read before it: in "[1, [2, 3]" the only
		// closing bracket is taken for the outer array, the inner one is left open, and the result
		// is [1].
		expect_same(_decode_variant(r.text), r.expected);
		// The whole list is compared, so an extra report, a missing one or a changed order fails
		// the row.
		EXPECT_EQ(cap.errors(), r.errors);
	}
}

// Image data is read in place from the text, two digits at a time where it
// can: every byte of images of several formats and sizes reads back, and
// data with blanks, stray characters, an odd digit, a 0 or nothing between
// the digits reads as the digit pairs it holds.
TEST(VariantParser, ImageDataReadsBackByteForByte) {
	// A constant seed gives the same pixels on each run, so a failure can be repeated.
	uint32_t seed = 99;
	for (int side : { 1, 3, 8, 33 }) {
		for (Image::Format format : { Image::FORMAT_GRAYSCALE, Image::FORMAT_RGB, Image::FORMAT_RGBA }) {
			SCOPED_TRACE(testing::Message() << side << " pixels a side, format " << int(format));
			// One, three or four bytes per pixel. The total must match what the image expects for
			// its size: 33 pixels a side in RGBA make 4356 bytes.
			const int bytes = side * side * (format == Image::FORMAT_GRAYSCALE ? 1 : format == Image::FORMAT_RGB ? 3
																												 : 4);
			std::vector<uint8_t> pixels(bytes);
			for (uint8_t &b : pixels) {
				// A linear congruential step that relies on unsigned overflow wrapping at 32 bits.
				// The top byte is used because the low bits of such a sequence repeat after short
				// periods.
				seed = seed * 1664525u + 1013904223u;
				b = uint8_t(seed >> 24);
			}
			const Image image(side, side, 0, format, parser_test_bytes(pixels));
			expect_same(_decode_variant(_encode_variant(image)), image);
		}
	}
	// The data parameter keeps the blank after its comma; its length sets
	// the byte count (half of it), which must fit the image.
	String embedded_zero = "img(grayscale, 0, 4, 1, 0A";
	// The zero character is appended on its own because a string literal would end at it. The data
	// parameter is then a blank, 0A, the zero, FF and xx: 8 characters, so 4 bytes. Reading stops
	// at the zero, and the three bytes after 0A stay 0.
	embedded_zero += CharType(0);
	embedded_zero += "FFxx)";
	// In "0A FF1" the parameter has 7 characters with its leading blank, so 3 bytes: 0A, FF, and
	// 00 because the last digit has no partner. A blank may also split a pair, as in "0AF F1",
	// which gives the same bytes.
	const struct {
		String text;
		std::vector<uint8_t> data;
	} rows[] = {
		{ "img(grayscale, 0, 2, 1, 0aFf)", { 0x0A, 0xFF } },
		{ "img(grayscale, 0, 3, 1, x0AFF)", { 0x0A, 0xFF, 0x00 } },
		{ "img(grayscale, 0, 2, 1, 0a\nF)", { 0x0A, 0x00 } },
		{ "img(grayscale, 0, 3, 1, 0A FF1)", { 0x0A, 0xFF, 0x00 } },
		{ "img(grayscale, 0, 3, 1, 0AF F1)", { 0x0A, 0xFF, 0x00 } },
		{ embedded_zero, { 0x0A, 0x00, 0x00, 0x00 } },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(str(r.text));
		const Image read = _decode_variant(r.text);
		EXPECT_EQ(parser_test_image_bytes(read), r.data);
	}
}

// A one-character key name is looked up once per character: every
// printable ASCII one (but the separators of the syntax) reads as
// find_keycode gives it.
TEST(VariantParser, OneCharacterKeyNamesReadAsTheNameTableGives) {
	for (int c = 33; c < 127; c++) {
		// A comma or parenthesis would be taken as the end of a parameter and never reach the
		// lookup. Digits are left out as well; key(5) in ReadsScalarForms covers that case.
		if (c == ',' || c == '(' || c == ')' || (c >= '0' && c <= '9'))
			continue;
		SCOPED_TRACE(c);
		const String name = String::chr(CharType(c));
		const InputEvent ie = _decode_variant("key(" + name + ")");
		EXPECT_EQ(ie.type, InputEvent::KEY);
		// This also holds for characters without a name, where both sides must agree on what
		// find_keycode returns.
		EXPECT_EQ(int(ie.key.scancode), find_keycode(name));
	}
}

// The cap refuses a depth greater than VARIANT_TEXT_MAX_DEPTH, counted from 0 at the outermost
// value. The first text nests exactly that many arrays, so its innermost one is still below the
// limit.
TEST(VariantParser, DeepNestingStopsAtTheCap) {
	// Within the cap a deep text reads back whole.
	std::string ok = std::string(VARIANT_TEXT_MAX_DEPTH, '[') + std::string(VARIANT_TEXT_MAX_DEPTH, ']');
	{
		OutputCapture cap;
		const Variant v = _decode_variant(ok.c_str());
		EXPECT_EQ(str(_encode_variant(v)), ok);
		EXPECT_TRUE(cap.errors().empty());
	}
	// Far past it: one report, the innermost levels read as NIL, no crash.
	const int deep = 20000;
	std::string bad = std::string(deep, '[') + std::string(deep, ']');
	OutputCapture cap;
	Variant v = _decode_variant(bad.c_str());
	int depth = 0;
	while (v.get_type() == Variant::ARRAY) {
		// This handle keeps the current array alive while v is replaced by its element.
		Array a = v;
		// The level that was refused must still fill its place with one NIL. The check also keeps
		// a[0] from being read on an empty array.
		ASSERT_EQ(a.size(), 1);
		v = a[0];
		depth++;
	}
	// Depths 0 up to and including the cap are read as arrays, which makes one more than the cap;
	// the value below them is the NIL that ends the loop.
	EXPECT_EQ(depth, VARIANT_TEXT_MAX_DEPTH + 1);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' p_depth > VARIANT_TEXT_MAX_DEPTH ' is true. returned: Variant()" }));
}

TEST(VariantParser, ArrayHoldingItselfIsWrittenOnce) {
	// The array has to be shared, so that pushing it into itself stores the same body and closes a
	// cycle instead of holding a separate copy.
	Array a(true);
	a.push_back(1);
	a.push_back(a);
	OutputCapture cap;
	const String written = _encode_variant(a);
	EXPECT_TRUE(written.begins_with("[1, [1, [1, "));
	// Each level holds the array just once, so the writer follows a single path down and reports
	// once, putting nil where it stops.
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' p_depth > VARIANT_TEXT_MAX_DEPTH ' is true. returned: \"nil\"" }));
	a.clear(); // break the cycle so the body is freed
}

// ---- Constructor form (str2var) ---------------------------------------------------

String object_text(const Variant &p_object, void *p_ud) {
	// Stands in for the writer of objects. The quotes in the result make the caller escape them;
	// neither argument is used.
	return "obj:\"1\"";
}

// p_ud must point to a String, which receives the text so that the test can inspect it. The value
// 77 replaces the object, so the test creates no second object that it would have to free.
void object_from_text(const String &p_text, void *p_ud, Variant &r_value) {
	*static_cast<String *>(p_ud) = p_text;
	r_value = 77;
}

// Covers types for which _encode_variant writes only nil, such as Rect2, along with typed arrays,
// which keep their type in this form.
TEST(VariantParser, ConstructStringReadsBackEveryWrittenType) {
	Matrix32 m32;
	m32.elements[0] = Vector2(1, -2);
	m32.elements[1] = Vector2(0.5, 3);
	m32.elements[2] = Vector2(-7, 8);
	Matrix3 m3;
	// The nine elements all differ, so swapped rows and columns would show: [0][1] is -1.25 and
	// [1][0] is 2.75. Quarters are exact in a float, so rounding cannot disturb the comparison.
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++)
			m3.elements[i][j] = real_t(i * 3 - j) - 0.25f;
	const Variant rows[] = {
		Variant(),
		true,
		false,
		-2147483647 - 1,
		2.5,
		-0.125,
		"tab\there \"q\" back\\slash new\nline? 'a'",
		"",
		Vector2(1, 2.5),
		Rect2(-1, 2, 3.5, -4),
		Vector3(-1, 2, -3),
		m32,
		Plane(Vector3(0, -1, 0), -2.5),
		Quat(0.5, -0.5, 0.5, -0.5),
		AABB(Vector3(-1, -2, -3), Vector3(4, 5, 6)),
		m3,
		Transform(m3, Vector3(-1, 0.5, -2)),
		Color(1, 0.5, 0, 1),
		NodePath("/root/a:b:c"),
		NodePath("rel/p\"q"),
		InputEvent(),
		arr({ 1, arr({}), arr({ "x", arr({ 2.5 }) }) }),
		dict({ { "b", 1 }, { "a", arr({ 1, 2 }) }, { 3, dict({ { Vector2(1, 2), "v" } }) } }),
		dvec<int>({ 1, -2, 2147483647 }),
		dvec<int>({}),
		dvec<float>({ 0.5f, -2.25f }),
		dvec<String>({ "a\"b", "" }),
		dvec<Vector3>({ Vector3(1, -2, 3), Vector3(0.5, 0, -0.5) }),
	};
	for (const Variant &value : rows) {
		const String written = value.get_construct_string();
		SCOPED_TRACE(str(written));
		OutputCapture cap;
		// Starting from 5 shows that the call really sets the result. With a NIL start, the first
		// row would pass even if read were left untouched.
		Variant read = 5;
		Variant::construct_from_string(written, read);
		expect_same(read, value);
		// Writing the result again must give the same text, a check that does not depend on how
		// Variant compares two values.
		EXPECT_EQ(str(read.get_construct_string()), str(written));
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(VariantParser, ConstructStringObjectGoesThroughCallback) {
	Object *obj = memnew(Object);
	const Variant value = arr({ Variant(obj) });
	const String written = value.get_construct_string(object_text, nullptr);
	// The text from object_text is wrapped in quotes and its own quotes are escaped. The
	// backslashes are doubled once more here only for the C++ literal.
	EXPECT_EQ(str(written), "[Object(\"obj:\\\"1\\\"\")]");
	String seen;
	Variant read;
	Variant::construct_from_string(written, read, object_from_text, &seen);
	// The reading callback gets the text with the escapes removed, just as object_text returned
	// it.
	EXPECT_EQ(str(seen), "obj:\"1\"");
	expect_same(read, arr({ 77 }));
	// The test owns the object and frees it by hand. The array in value still holds the pointer,
	// so nothing may use value as an object after this.
	memdelete(obj);
}

// This form is stricter than _decode_variant: the first error gives NIL for the whole text, with
// no partial container, and text left over after a value is an error, as in "1 2". Dictionary
// pairs need their parentheses, and Object("x") fails because no callback is passed.
TEST(VariantParser, MalformedConstructStringGivesNil) {
	const struct {
		const char *text;
		const char *error;
	} rows[] = {
		{ "\"abc", "Condition ' s[pos] != '\"' ' is true. returned: false" },
		{ "Vector2(1)", "Condition ' s[pos] != ',' && !dash ' is true. returned: false" },
		{ "Vector2(1, 2, 3)", "Condition ' !_accept(')') ' is true. returned: false" },
		{ "Vector2(1, x)", "Condition ' !_read_real_word(String(s + pos, end - pos), word) ' is true. returned: false" },
		{ "Foo(1)", "Method/Function Failed, returning: false" },
		{ "Object.new()", "Condition ' !_accept('(') ' is true. returned: false" },
		{ "Node.new()", "Method/Function Failed, returning: false" },
		{ "[Image]", "Method/Function Failed, returning: false" },
		{ "Object(\"x\")", "Condition ' !obj_construct ' is true. returned: false" },
		{ "[1, 2", "Condition ' !_accept(']') ' is true. returned: false" },
		{ "{(1:2}", "Condition ' !_accept(')') ' is true. returned: false" },
		{ "{1:2}", "Condition ' !_accept('(') ' is true. returned: false" },
		{ "IntArray([1.5])", "Condition ' !is_int ' is true. returned: false" },
		{ "1 2", "Method/Function Failed, returning: false" },
		{ "", "Method/Function Failed, returning: false" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.text);
		OutputCapture cap;
		// The 5 must be replaced by NIL, so a failed call that left the old value in place would
		// be noticed.
		Variant read = 5;
		Variant::construct_from_string(r.text, read);
		EXPECT_EQ(read.get_type(), Variant::NIL);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ r.error }));
	}

	std::string deep = std::string(20000, '[') + std::string(20000, ']');
	OutputCapture cap;
	Variant read = 5;
	Variant::construct_from_string(deep.c_str(), read);
	EXPECT_EQ(read.get_type(), Variant::NIL);
	// Where _decode_variant keeps the outer levels and puts NIL at the cap, this form drops the
	// whole value, still with a single report.
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' p_depth > VARIANT_TEXT_MAX_DEPTH ' is true. returned: false" }));
}

} // namespace
