/*************************************************************************/
/*  test_marshalls.cpp                                                   */
/*************************************************************************/
#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/io/marshalls.h"
#include "core/os/input_event.h"
#include "core/path_db.h"
#include "core/reference.h"
#include "core/variant.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Bytes from hex text; spaces are only for reading.
std::vector<uint8_t> unhex(const std::string &p_hex) {
	std::vector<uint8_t> out;
	std::string digits;
	// Spaces are dropped before pairing, so a group may be split anywhere: "ffffff ff" gives the
	// same four bytes as "ffffffff".
	for (char c : p_hex) {
		if (c != ' ')
			digits.push_back(c);
	}
	// Two digits make one byte, so "0a000000" yields 10, 0, 0, 0. Testing i + 1 against the size
	// keeps empty text from underflowing the unsigned arithmetic, and it ignores a lone last
	// digit.
	for (size_t i = 0; i + 1 < digits.size(); i += 2)
		out.push_back((uint8_t)std::stoul(digits.substr(i, 2), nullptr, 16));
	return out;
}

// Inverse of unhex, giving lower-case digits without spaces. The tables must therefore be written
// in lower case, since the results are compared as text. A length of 0 gives an empty string.
std::string hex(const uint8_t *p_bytes, int p_len) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (int i = 0; i < p_len; i++) {
		// High nibble first, so 0xc3 becomes "c3" and the text reads in the same order as the
		// bytes.
		out.push_back(digits[p_bytes[i] >> 4]);
		out.push_back(digits[p_bytes[i] & 15]);
	}
	return out;
}

// Brings a table entry into the form hex() returns, so that the grouping into words does not count
// in a comparison.
std::string nospace(const std::string &p_hex) {
	std::string out;
	for (char c : p_hex) {
		if (c != ' ')
			out.push_back(c);
	}
	return out;
}

// The two-pass encoding as callers use it; the size pass must agree with
// what is written.
std::string encode_hex(const Variant &p_value) {
	// Starts at -1, a length no successful pass can report, so a pass that leaves its output
	// untouched does not look like a zero-length result.
	int size = -1;
	EXPECT_EQ(encode_variant(p_value, nullptr, size), OK);
	// The size pass ran with a null buffer; the real buffer gets eight spare bytes beyond the
	// reported size, and everything is filled with 0xAA to make a stray write visible.
	std::vector<uint8_t> buf(size + 8, 0xAA);
	int written = -1;
	// The checks in this helper are EXPECT, not ASSERT, because gtest's fatal assertions return
	// without a value and so compile only in functions returning void.
	EXPECT_EQ(encode_variant(p_value, buf.data(), written), OK);
	EXPECT_EQ(written, size);
	// The spare bytes must still hold the fill value. A write of 0xAA itself would go unseen, but
	// zero padding written too far shows up here.
	for (size_t i = size; i < buf.size(); i++)
		EXPECT_EQ(buf[i], 0xAA) << "wrote past its length at " << i;
	return hex(buf.data(), size);
}

// Builds the name lists that the NodePath constructor takes. An empty list gives an empty vector,
// which is how the tests say "no subnames".
Vector<StringName> names(std::initializer_list<const char *> p_names) {
	Vector<StringName> out;
	for (const char *n : p_names)
		out.push_back(StringName(n));
	return out;
}

// "a|b|c": the names in order, for comparing.
std::string joined(const Vector<StringName> &p_names) {
	std::string out;
	// The separator goes before each name but the first: "a", "bc" becomes "a|bc", and no names
	// give "". Names that contain a bar themselves would make two different lists look alike, so
	// the tests use none.
	for (int i = 0; i < p_names.size(); i++)
		out += (i ? "|" : "") + std::string(String(p_names[i]).utf8().get_data());
	return out;
}

// Callers spell out T, as in dvec<uint8_t>({ 1, 2 }), because plain literals would be deduced as
// int. The element type also decides which array type the Variant gets, and with it the tag:
// uint8_t leads to 16000000, int to 17000000.
template <class T>
DVector<T> dvec(std::initializer_list<T> p_items) {
	DVector<T> out;
	for (const T &item : p_items)
		out.push_back(item);
	return out;
}

// Sets travelling and non-travelling fields alike. ID, pressed, unicode and echo get non-default
// values so that the key event test can see them come back as defaults; leaving them unset here
// would make those checks pass for no reason.
InputEvent key_event() {
	InputEvent ie;
	ie.type = InputEvent::KEY;
	ie.device = 2;
	ie.ID = 99;
	ie.key.mod.shift = true;
	ie.key.mod.control = true;
	ie.key.pressed = true;
	ie.key.scancode = 65;
	ie.key.unicode = 'A';
	ie.key.echo = true;
	return ie;
}

// One value with its full encoding. The label is what SCOPED_TRACE prints when a row fails, and
// both pointers refer to string literals, so copies of a row stay valid.
struct EncodeRow {
	const char *label;
	Variant value;
	const char *bytes;
};

// Shared by the encoding, decoding and equality tests, so a new row is checked in all three
// directions. Its reals should be exact in single precision: 0.5 is, while 0.1 would come back
// changed and fail the equality test.
std::vector<EncodeRow> encode_rows() {
	// Each element has its own value, so a swapped row or column changes the bytes. With equal
	// elements a wrong order would pass unnoticed.
	Matrix32 m32;
	m32.elements[0] = Vector2(1, 2);
	m32.elements[1] = Vector2(3, 4);
	m32.elements[2] = Vector2(5, 6);
	Matrix3 m3;
	m3.elements[0] = Vector3(1, 2, 3);
	m3.elements[1] = Vector3(4, 5, 6);
	m3.elements[2] = Vector3(7, 8, 9);
	// An event's length word counts from the event type onward, without the Variant tag. Type,
	// device, length and button index make four words, hence 10000000, that is 16.
	InputEvent button;
	button.type = InputEvent::MOUSE_BUTTON;
	button.mouse_button.button_index = 3;
	button.mouse_button.x = 50; // positions do not travel
	// Motion sends no payload, so its length is just the three header words, 0c000000 or 12. The
	// device is set to 1 to show which word carries it.
	InputEvent motion;
	motion.type = InputEvent::MOUSE_MOTION;
	motion.device = 1;
	InputEvent joy_axis;
	joy_axis.type = InputEvent::JOYSTICK_MOTION;
	joy_axis.joy_motion.axis = 5;
	// The axis value does not travel either: the expected bytes end after the axis number 5.
	joy_axis.joy_motion.axis_value = 0.5f;
	InputEvent joy_button;
	joy_button.type = InputEvent::JOYSTICK_BUTTON;
	joy_button.joy_button.button_index = 7;
	InputEvent touch;
	touch.type = InputEvent::SCREEN_TOUCH;
	touch.screen_touch.index = 2;
	// A single entry keeps the expected bytes independent of the order in which a dictionary lists
	// its keys.
	Dictionary dict;
	dict["b"] = 1;
	// Two element types in one array show that each element carries its own tag.
	Array array;
	array.push_back(7);
	array.push_back("x");

	// Each entry starts with the type tag as a little-endian 32-bit word, so 0a000000 is type 10.
	// Byte data is padded with zeros to a multiple of four while its length word counts only the
	// real bytes: "abc" is length 3 plus one zero, "abcd" has no padding. Strings inside a string
	// array differ, as their length includes the terminator: "ab" is stored with 3 and "" with 1.
	// Bit 31 of a container's count marks it as shared, so an empty shared array is 00000080.
	return {
		{ "nil", Variant(), "00000000" },
		{ "true", true, "01000000 01000000" },
		{ "false", false, "01000000 00000000" },
		{ "int -1", -1, "02000000 ffffffff" },
		{ "int max", 2147483647, "02000000 ffffff7f" },
		{ "real 0.5", 0.5, "03000000 0000003f" },
		{ "real -0", -0.0, "03000000 00000080" },
		{ "string abc", "abc", "04000000 03000000 61626300" },
		{ "empty string", "", "04000000 00000000" },
		{ "string of 4 bytes", "abcd", "04000000 04000000 61626364" },
		{ "utf-8 string", String::utf8("\xc3\xa9"), "04000000 02000000 c3a90000" },
		{ "vector2", Vector2(1, -2), "05000000 0000803f 000000c0" },
		{ "rect2", Rect2(1, 2, 3, 4), "06000000 0000803f 00000040 00004040 00008040" },
		{ "vector3", Vector3(1, 2, 3), "07000000 0000803f 00000040 00004040" },
		{ "matrix32", m32, "08000000 0000803f 00000040 00004040 00008040 0000a040 0000c040" },
		{ "plane", Plane(Vector3(1, 2, 3), 4), "09000000 0000803f 00000040 00004040 00008040" },
		{ "quat", Quat(1, 2, 3, 4), "0a000000 0000803f 00000040 00004040 00008040" },
		{ "aabb", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "0b000000 0000803f 00000040 00004040 00008040 0000a040 0000c040" },
		{ "matrix3", m3, "0c000000 0000803f 00000040 00004040 00008040 0000a040 0000c040 0000e040 00000041 00001041" },
		{ "transform", Transform(m3, Vector3(10, 11, 12)), "0d000000 0000803f 00000040 00004040 00008040 0000a040 0000c040 0000e040 00000041 00001041 00002041 00003041 00004041" },
		{ "color", Color(0.5, 0.25, 1, 0), "0e000000 0000003f 0000803e 0000803f 00000000" },
		{ "image rgba", Image(1, 1, 0, Image::FORMAT_RGBA, dvec<uint8_t>({ 1, 2, 3, 4 })), "0f000000 04000000 00000000 01000000 01000000 04000000 01020304" },
		{ "image padded", Image(1, 1, 0, Image::FORMAT_GRAYSCALE, dvec<uint8_t>({ 7 })), "0f000000 00000000 00000000 01000000 01000000 01000000 07000000" },
		{ "image with mipmaps", Image(2, 1, 1, Image::FORMAT_GRAYSCALE, dvec<uint8_t>({ 1, 2, 3 })), "0f000000 00000000 01000000 02000000 01000000 03000000 01020300" },
		{ "empty image", Image(), "0f000000 00000000 00000000 00000000 00000000 00000000" },
		{ "node path", NodePath(names({ "a", "bc" }), names({ "d" }), true, "p"),
				"10000000 02000080 01000000 03000000 01000000 61000000 02000000 62630000 01000000 64000000 01000000 70000000" },
		{ "relative node path", NodePath(names({ "abcd" }), names({}), false, ""), "10000000 01000080 00000000 00000000 04000000 61626364" },
		{ "empty node path", NodePath(), "10000000 00000080 00000000 00000000" },
		// Paths without names come back too, although no path can be built
		// from an empty list of names.
		{ "root node path", NodePath("/"), "10000000 00000080 00000000 01000000" },
		{ "property-only node path", NodePath(":p"), "10000000 00000080 00000000 02000000 01000000 70000000" },
		{ "subname and property node path", NodePath("/:s:p"), "10000000 00000080 01000000 03000000 01000000 73000000 01000000 70000000" },
		{ "rid", RID(), "11000000" },
		{ "null object", Variant((Object *)nullptr), "12000000" },
		{ "key event", key_event(), "13000000 01000000 02000000 14000000 00000012 41000000" },
		{ "mouse button", button, "13000000 03000000 00000000 10000000 03000000" },
		{ "mouse motion", motion, "13000000 02000000 01000000 0c000000" },
		{ "joystick axis", joy_axis, "13000000 04000000 00000000 10000000 05000000" },
		{ "joystick button", joy_button, "13000000 05000000 00000000 10000000 07000000" },
		{ "screen touch", touch, "13000000 06000000 00000000 10000000 02000000" },
		{ "dictionary", dict, "14000000 01000000 04000000 01000000 62000000 02000000 01000000" },
		{ "shared dictionary", Dictionary(true), "14000000 00000080" },
		{ "array", array, "15000000 02000000 02000000 07000000 04000000 01000000 78000000" },
		{ "shared array", Array(true), "15000000 00000080" },
		{ "raw array", dvec<uint8_t>({ 1, 2, 3 }), "16000000 03000000 01020300" },
		{ "empty raw array", DVector<uint8_t>(), "16000000 00000000" },
		{ "int array", dvec<int>({ 1, -2 }), "17000000 02000000 01000000 feffffff" },
		{ "real array", dvec<float>({ 1.5f }), "18000000 01000000 0000c03f" },
		{ "string array", dvec<String>({ "ab" }), "19000000 01000000 03000000 61620000" },
		{ "string array of empty and 3 bytes", dvec<String>({ "", "abc" }), "19000000 02000000 01000000 00000000 04000000 61626300" },
		{ "vector2 array", dvec<Vector2>({ Vector2(1, 2) }), "1a000000 01000000 0000803f 00000040" },
		{ "vector3 array", dvec<Vector3>({ Vector3(1, 2, 3) }), "1b000000 01000000 0000803f 00000040 00004040" },
		{ "color array", dvec<Color>({ Color(1, 0, 0, 1) }), "1c000000 01000000 0000803f 00000000 00000000 0000803f" },
	};
}

TEST(Marshalls, EncodesEveryTypeToTheExactBytes) {
	for (const EncodeRow &row : encode_rows()) {
		SCOPED_TRACE(row.label);
		// encode_hex also compares the size pass with the writing pass, so each row tests both.
		EXPECT_EQ(encode_hex(row.value), nospace(row.bytes));
	}
}

// Decoding the table's bytes gives a value that encodes to the same bytes
// again, and reports the whole length as used.
TEST(Marshalls, DecodesEveryTypeBackToTheSameBytes) {
	for (const EncodeRow &row : encode_rows()) {
		SCOPED_TRACE(row.label);
		std::vector<uint8_t> bytes = unhex(row.bytes);
		Variant back;
		// Preset to a value that cannot match, so a decoder that never fills it in fails the check
		// below.
		int used = -1;
		// Fatal, because the checks below mean nothing without a decoded value; it ends the whole
		// test, so later rows are not tried after a failure here.
		ASSERT_EQ(decode_variant(back, bytes.data(), (int)bytes.size(), &used), OK);
		// Padding counts as used. Were it left out, a reader stepping from value to value would
		// start the next one inside the zeros.
		EXPECT_EQ(used, (int)bytes.size());
		EXPECT_EQ(back.get_type(), row.value.get_type());
		EXPECT_EQ(encode_hex(back), nospace(row.bytes));
	}
}

TEST(Marshalls, ValueTypesComeBackEqual) {
	for (const EncodeRow &row : encode_rows()) {
		// The skip below relies on the order of the enum: the typed arrays, tags 16 to 1c in hex,
		// are the last types, so a single >= covers them. A plain value type added after them
		// would be skipped as well.
		Variant::Type t = row.value.get_type();
		// Containers, images and events compare by identity or by more
		// fields than travel; the byte round trip above covers them.
		if (t == Variant::ARRAY || t == Variant::DICTIONARY || t == Variant::IMAGE || t == Variant::INPUT_EVENT || t >= Variant::RAW_ARRAY)
			continue;
		SCOPED_TRACE(row.label);
		std::vector<uint8_t> bytes = unhex(row.bytes);
		Variant back;
		// The used length is left out here; that argument is optional.
		ASSERT_EQ(decode_variant(back, bytes.data(), (int)bytes.size()), OK);
		EXPECT_TRUE(back == row.value) << (std::string)String(back).utf8().get_data();
	}
}

TEST(Marshalls, PrimitivesAreLittleEndian) {
	// Room for the widest primitive, the 64-bit one. Each call writes from the start again, so
	// only the bytes of the latest call are meaningful.
	uint8_t buf[8];
	// The return value is the number of bytes written, which lets a caller advance its pointer by
	// it. Every byte of the test numbers is different, so any wrong order shows.
	EXPECT_EQ(encode_uint16(0x0102, buf), 2u);
	EXPECT_EQ(hex(buf, 2), "0201");
	EXPECT_EQ(decode_uint16(buf), 0x0102);
	EXPECT_EQ(encode_uint32(0x01020304, buf), 4u);
	EXPECT_EQ(hex(buf, 4), "04030201");
	EXPECT_EQ(decode_uint32(buf), 0x01020304u);
	EXPECT_EQ(encode_uint64(0x0102030405060708ULL, buf), 8u);
	EXPECT_EQ(hex(buf, 8), "0807060504030201");
	EXPECT_EQ(decode_uint64(buf), 0x0102030405060708ULL);
	EXPECT_EQ(encode_float(-2.0f, buf), 4u);
	// -2.0f has the bit pattern c0000000; with the lowest byte first, the sign and exponent byte
	// comes last.
	EXPECT_EQ(hex(buf, 4), "000000c0");
	EXPECT_EQ(decode_float(buf), -2.0f);
}

TEST(Marshalls, RealIsNarrowedToSinglePrecision) {
	std::vector<uint8_t> bytes = unhex(encode_hex(0.1));
	Variant back;
	ASSERT_EQ(decode_variant(back, bytes.data(), (int)bytes.size()), OK);
	// 0.1 has no exact binary form, and the nearest float, widened again, is about 0.1000000015.
	// The decoded double must equal that and not the original, which the next check confirms.
	EXPECT_EQ((double)back, (double)0.1f);
	EXPECT_NE((double)back, 0.1);
}

TEST(Marshalls, NodePathsKeepNamesSubnamesPropertyAndAbsolute) {
	// Together the paths cover absolute with property, neither, and property alone. In the flags
	// word, bit 0 stands for absolute and bit 1 for a property, giving 3, 0 and 2. The names have
	// different lengths, so entries with different padding follow one another.
	const NodePath paths[] = {
		NodePath(names({ "a", "bc" }), names({ "d" }), true, "p"),
		NodePath(names({ "a" }), names({ "s1", "s2", "s3" }), false, ""),
		NodePath(names({ "x", "y", "z" }), names({}), false, "prop"),
	};
	for (const NodePath &np : paths) {
		SCOPED_TRACE((std::string)String(np).utf8().get_data());
		std::vector<uint8_t> bytes = unhex(encode_hex(np));
		Variant v;
		ASSERT_EQ(decode_variant(v, bytes.data(), (int)bytes.size()), OK);
		NodePath back = v;
		// Compared as joined text, so one check covers count, order and spelling, and a failure
		// prints both lists.
		EXPECT_EQ(joined(back.get_names()), joined(np.get_names()));
		EXPECT_EQ(joined(back.get_subnames()), joined(np.get_subnames()));
		EXPECT_EQ(back.get_property(), np.get_property());
		EXPECT_EQ(back.is_absolute(), np.is_absolute());
	}
}

TEST(Marshalls, OlderNodePathFormIsReadFromItsText) {
	// Length word without bit 31, the text unpadded, then a following INT.
	std::vector<uint8_t> bytes = unhex("10000000 05000000 612f623a63 02000000 07000000");
	Variant v;
	int used = 0;
	ASSERT_EQ(decode_variant(v, bytes.data(), (int)bytes.size(), &used), OK);
	// 4 bytes of tag, 4 of length and 5 of text: this form has no padding, so rounding up to 16
	// would be wrong.
	EXPECT_EQ(used, 13);
	EXPECT_TRUE((NodePath)v == NodePath("a/b:c"));
	Variant next;
	// The start moves by the used length and the remaining length shrinks by the same amount,
	// leaving the 8 bytes of the INT. Reading 7 proves that the path ended exactly where it said.
	ASSERT_EQ(decode_variant(next, bytes.data() + used, (int)bytes.size() - used), OK);
	EXPECT_EQ(next, Variant(7));
}

TEST(Marshalls, KeyEventCarriesOnlyItsTravellingFields) {
	std::vector<uint8_t> bytes = unhex(encode_hex(key_event()));
	Variant v;
	ASSERT_EQ(decode_variant(v, bytes.data(), (int)bytes.size()), OK);
	InputEvent back = v;
	EXPECT_EQ(back.type, InputEvent::KEY);
	EXPECT_EQ(back.device, 2);
	// Was 99 in the source event; a field that does not travel comes back as its default.
	EXPECT_EQ(back.ID, 0u);
	EXPECT_TRUE(back.key.mod.shift);
	EXPECT_TRUE(back.key.mod.control);
	// Never set in the source, so these two catch modifier bits that land in the wrong flag.
	EXPECT_FALSE(back.key.mod.alt);
	EXPECT_FALSE(back.key.mod.meta);
	EXPECT_EQ(back.key.scancode, 65u);
	// The source had pressed and echo true and unicode 'A'; all three are lost on the way.
	EXPECT_FALSE(back.key.pressed);
	EXPECT_EQ(back.key.unicode, 0u);
	EXPECT_FALSE(back.key.echo);
}

TEST(Marshalls, ContainersKeepTheirSharedFlagAndContents) {
	// Outer and inner container get the same flag in each round. Each count word carries its own
	// bit 31, so the nested array must keep the flag independently of the dictionary around it.
	for (bool shared : { false, true }) {
		SCOPED_TRACE(shared ? "shared" : "unshared");
		Array inner(shared);
		// 1.5 is exact in single precision, so the equality check at the end is not disturbed by
		// narrowing.
		inner.push_back(1.5);
		Dictionary d(shared);
		d["list"] = inner;
		// An integer key beside the string key shows that keys are encoded as full Variants with
		// their own tag.
		d[3] = "three";
		std::vector<uint8_t> bytes = unhex(encode_hex(d));
		Variant v;
		ASSERT_EQ(decode_variant(v, bytes.data(), (int)bytes.size()), OK);
		Dictionary back = v;
		EXPECT_EQ(back.is_shared(), shared);
		// Fatal, so that a wrong size is reported before the entries are looked up.
		ASSERT_EQ(back.size(), 2);
		EXPECT_EQ(back[3], Variant("three"));
		Array list = back["list"];
		EXPECT_EQ(list.is_shared(), shared);
		ASSERT_EQ(list.size(), 1);
		EXPECT_EQ(list[0], Variant(1.5));
	}
}

TEST(Marshalls, ImagesComeBackWithTheirHeaderAndPixels) {
	// Two pixels at 2x1 plus one for the 1x1 mipmap make three grayscale bytes. In the stream the
	// header order is format, mipmaps, width, height and data length, unlike the constructor's
	// order.
	Image image(2, 1, 1, Image::FORMAT_GRAYSCALE, dvec<uint8_t>({ 9, 8, 7 }));
	std::vector<uint8_t> bytes = unhex(encode_hex(image));
	Variant v;
	ASSERT_EQ(decode_variant(v, bytes.data(), (int)bytes.size()), OK);
	Image back = v;
	EXPECT_EQ(back.get_width(), 2);
	EXPECT_EQ(back.get_height(), 1);
	EXPECT_EQ(back.get_mipmaps(), 1);
	EXPECT_EQ(back.get_format(), Image::FORMAT_GRAYSCALE);
	DVector<uint8_t> data = back.get_data();
	// Three, not four: the padding byte in the stream must not end up in the pixel data. The check
	// is fatal because the elements are indexed next.
	ASSERT_EQ(data.size(), 3);
	EXPECT_EQ(data[0], 9);
	EXPECT_EQ(data[2], 7);
}

TEST(Marshalls, ObjectsTravelAsTheirTagAlone) {
	// The Ref keeps the object alive while the Variant made from its raw pointer is encoded. Even
	// for a live object only the tag is written, so nothing identifies it on the other side.
	Ref<Reference> ref = memnew(Reference);
	EXPECT_EQ(encode_hex(Variant(ref.ptr())), "12000000");
	// A decoded object occupies its 4 bytes; the INT after it is the next value.
	std::vector<uint8_t> bytes = unhex("12000000 02000000 05000000");
	// Starts as an INT, so the type check below shows that decoding really replaced it with a null
	// object.
	Variant v = 1;
	int used = 0;
	ASSERT_EQ(decode_variant(v, bytes.data(), (int)bytes.size(), &used), OK);
	EXPECT_EQ(used, 4);
	EXPECT_EQ(v.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)v, nullptr);
}

TEST(Marshalls, ReaderToleratesWhatTheWriterNeverWrites) {
	// The expected value is compared through its encoding, so a row states what the input is
	// equivalent to, not which bytes it had.
	struct Row {
		const char *label;
		const char *bytes;
		Variant expected;
		int used;
	};
	// The used length is rounded up even when the padding is absent: the "abc" row supplies 4 + 4
	// + 3 = 11 bytes and reports 12, and the raw array row supplies 9 and reports 12. It can thus
	// be larger than the buffer. In the NUL row the stored length 3, not the shortened text,
	// decides how far the reader moves. An image without data drops its format, size and mipmaps
	// and equals a default Image.
	const Row rows[] = {
		{ "any non-zero bool is true", "01000000 02000000", true, 8 },
		{ "string padding missing at the end", "04000000 03000000 616263", "abc", 12 },
		{ "string stops at a NUL", "04000000 03000000 61006200", "a", 12 },
		{ "raw array padding missing at the end", "16000000 01000000 05", dvec<uint8_t>({ 5 }), 12 },
		{ "nameless path whose property holds a colon stays empty", "10000000 00000080 00000000 02000000 03000000 613a6200", NodePath(), 24 },
		{ "image of no data", "0f000000 04000000 03000000 09000000 09000000 00000000", Image(), 24 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		std::vector<uint8_t> bytes = unhex(row.bytes);
		Variant v;
		int used = 0;
		ASSERT_EQ(decode_variant(v, bytes.data(), (int)bytes.size(), &used), OK);
		EXPECT_EQ(used, row.used);
		EXPECT_EQ(v.get_type(), row.expected.get_type());
		// Both sides are encoded because images compare by identity, so == could fail on
		// equivalent ones.
		EXPECT_EQ(encode_hex(v), encode_hex(row.expected));
	}
}

// Each row is cut, damaged or lies about a size; the decoder fails with the
// listed reports and leaves the target alone. The rows marked "wraps" carry
// counts or lengths that turn small (or negative) in 32-bit arithmetic.
TEST(Marshalls, MalformedInputFailsWithTheCheckAndKeepsTheTarget) {
	// The expected reports quote the decoder's conditions character for character, spacing
	// included, so rewording a condition there means updating these strings too.
	const std::string len4 = "Condition ' len<4 ' is true. returned: ERR_INVALID_DATA";
	// Reported by a container when one of its elements fails. The element reports first, so this
	// text follows the original cause in the lists below.
	const std::string nested = "Condition ' err ' is true. returned: err";
	struct Row {
		const char *label;
		const char *bytes;
		std::vector<std::string> reports;
	};
	// The wrapping counts are chosen so that the product, cut to 32 bits, equals the bytes that
	// really follow. Count 40000001 times 4 gives 4 with 4 bytes present, 20000001 times 8 gives
	// 8, 55555556 times 12 gives 8, and 10000001 times 16 gives 16. A check done on the cut
	// product would let them through. Similarly, node path length ffffffff plus its one padding
	// byte gives 0. Type 29 is the first number after the last valid tag, 1c.
	const Row rows[] = {
		{ "3 bytes", "000000", { len4 } },
		{ "empty", "", { len4 } },
		{ "type 29", "1d000000", { "Condition ' type>=Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA" } },
		{ "type ffffffff", "ffffffff 00000000", { "Condition ' type>=Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA" } },
		{ "bool cut", "01000000 010000", { len4 } },
		{ "int cut", "02000000", { len4 } },
		{ "real cut", "03000000 0000", { "Condition ' len<(int)4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "vector2 cut", "05000000 0000803f", { "Condition ' len<(int)4*2 ' is true. returned: ERR_INVALID_DATA" } },
		{ "rect2 cut", "06000000", { "Condition ' len<(int)4*4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "vector3 cut", "07000000", { "Condition ' len<(int)4*3 ' is true. returned: ERR_INVALID_DATA" } },
		{ "matrix32 cut", "08000000", { "Condition ' len<(int)4*6 ' is true. returned: ERR_INVALID_DATA" } },
		{ "plane cut", "09000000", { "Condition ' len<(int)4*4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "quat cut", "0a000000", { "Condition ' len<(int)4*4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "aabb cut", "0b000000", { "Condition ' len<(int)4*6 ' is true. returned: ERR_INVALID_DATA" } },
		{ "matrix3 cut", "0c000000", { "Condition ' len<(int)4*9 ' is true. returned: ERR_INVALID_DATA" } },
		{ "transform cut", "0d000000 00000000", { "Condition ' len<(int)4*12 ' is true. returned: ERR_INVALID_DATA" } },
		{ "color cut", "0e000000", { "Condition ' len<(int)4*4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "string without length", "04000000", { len4 } },
		{ "string longer than the buffer", "04000000 05000000 616263", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "string length ffffffff (wraps)", "04000000 ffffffff 616263", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "string length 80000000 (wraps)", "04000000 00000080 616263", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "image header cut", "0f000000 04000000 00000000", { "Condition ' len<(int)5*4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "image format 23", "0f000000 17000000 00000000 01000000 01000000 00000000", { "Index fmt out of size (Image::FORMAT_MAX)." } },
		{ "image format ffffffff", "0f000000 ffffffff 00000000 01000000 01000000 00000000", { "Index fmt out of size (Image::FORMAT_MAX)." } },
		{ "image data cut", "0f000000 04000000 00000000 01000000 01000000 04000000 0102", { "Condition ' len < datalen ' is true. returned: ERR_INVALID_DATA" } },
		{ "image data length ffffffff (wraps)", "0f000000 04000000 00000000 01000000 01000000 ffffffff 01020304", { "Condition ' len < datalen ' is true. returned: ERR_INVALID_DATA" } },
		{ "node path without word", "10000000 0100", { len4 } },
		{ "node path header cut", "10000000 01000080 00000000", { "Condition ' len<12 ' is true. returned: ERR_INVALID_DATA" } },
		{ "node path entry missing", "10000000 01000080 00000000 00000000", { "Condition ' (int)len<4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "node path padding missing", "10000000 01000080 00000000 00000000 01000000 61", { "Condition ' (int)strlen+pad>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "node path entry length ffffffff (wraps with its padding)", "10000000 01000080 00000000 00000000 ffffffff 61626364", { "Condition ' (int)strlen+pad>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "node path entry length fffffffc (wraps)", "10000000 01000080 00000000 00000000 fcffffff 61626364", { "Condition ' (int)strlen+pad>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "node path counts whose sum wraps", "10000000 ffffff ff ffffffff 00000000", { "Condition ' (int)len<4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "old node path longer than the buffer", "10000000 0a000000 612f62", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "input event header cut", "13000000 01000000 00000000", { "Condition ' len<12 ' is true. returned: ERR_INVALID_DATA" } },
		{ "key event payload cut", "13000000 01000000 00000000 14000000 00000000", { "Condition ' len<8 ' is true. returned: ERR_INVALID_DATA" } },
		{ "mouse button payload cut", "13000000 03000000 00000000 10000000", { len4 } },
		{ "dictionary without count", "14000000", { len4 } },
		{ "dictionary value missing", "14000000 01000000 02000000 01000000", { len4, nested } },
		{ "dictionary with a bad nested type", "14000000 01000000 2a000000", { "Condition ' type>=Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA", nested } },
		{ "array without count", "15000000 0000", { len4 } },
		{ "array count 7fffffff over two elements", "15000000 ffffff7f 00000000 00000000", { len4, nested } },
		{ "array nested string cut", "15000000 01000000 04000000 09000000 61", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA", nested } },
		{ "raw array without count", "16000000", { len4 } },
		{ "raw array longer than the buffer", "16000000 05000000 01020304", { "Condition ' (int)count>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "raw array count ffffffff (wraps)", "16000000 ffffffff 01020304", { "Condition ' (int)count>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "int array without count", "17000000", { len4 } },
		{ "int array cut", "17000000 02000000 01000000", { "Condition ' (int)count*4>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "int array count 40000001 (wraps)", "17000000 01000040 01000000", { "Condition ' (int)count*4>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "int array count ffffffff (wraps)", "17000000 ffffffff 01000000", { "Condition ' (int)count*4>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "real array count 40000001 (wraps)", "18000000 01000040 01000000", { "Condition ' (int)count*4>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "string array without count", "19000000", { len4 } },
		{ "string array entry missing", "19000000 02000000 02000000 61000000", { len4 } },
		{ "string array entry longer than the buffer", "19000000 01000000 09000000 61000000", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "string array entry length ffffffff (wraps)", "19000000 01000000 ffffffff 61000000", { "Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "string array count ffffffff", "19000000 ffffffff 02000000 61000000", { len4 } },
		{ "vector2 array count 20000001 (wraps)", "1a000000 01000020 0000803f 0000803f", { "Condition ' (int)count*4*2>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "vector3 array count 55555556 (wraps)", "1b000000 56555555 0000803f 0000803f", { "Condition ' (int)count*4*3>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "color array count 10000001 (wraps)", "1c000000 01000010 0000803f 0000803f 0000803f 0000803f", { "Condition ' (int)count*4*4>len ' is true. returned: ERR_INVALID_DATA" } },
		{ "color array cut", "1c000000 01000000 0000803f", { "Condition ' (int)count*4*4>len ' is true. returned: ERR_INVALID_DATA" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		std::vector<uint8_t> bytes = unhex(row.bytes);
		bytes.reserve(bytes.size() + 1); // data() is never null, even for ""
		// Holds a value that no row could produce, so even a partly assigned result is noticed.
		Variant target = "kept";
		// Created anew for each row and before the decode, so it holds the reports of this row
		// alone.
		OutputCapture cap;
		EXPECT_NE(decode_variant(target, bytes.data(), (int)bytes.size()), OK);
		// The whole list is compared, so a missing, additional or reordered report fails, not just
		// a wrong text.
		EXPECT_EQ(cap.errors(), row.reports);
		EXPECT_EQ(target, Variant("kept"));
	}
}

TEST(Marshalls, FailedDecodeReturnsTheError) {
	// An array of one element whose type is 29. The failure happens inside the element, so this
	// shows the inner error code coming out of the container unchanged.
	std::vector<uint8_t> bytes = unhex("15000000 01000000 1d000000");
	Variant v;
	OutputCapture cap;
	EXPECT_EQ(decode_variant(v, bytes.data(), (int)bytes.size()), ERR_INVALID_DATA);
	// Had the array been assigned before its elements were read, the type would be ARRAY here.
	EXPECT_EQ(v.get_type(), Variant::NIL);
}

// A shared container may hold itself and a stream may nest as deep as its
// bytes allow: both directions stop at a fixed depth instead of exhausting
// the stack.
TEST(Marshalls, NestingDepthIsBounded) {
	// Each level is an array of one element, 8 bytes, and the innermost element is a NIL of 4
	// bytes. Depth 256 is therefore 256 * 8 + 4 = 2052 bytes.
	auto nested_arrays = [](int p_depth) {
		std::string hexs;
		for (int i = 0; i < p_depth; i++)
			hexs += "15000000 01000000 ";
		return unhex(hexs + "00000000");
	};
	// The deepest nesting that still passes: the outermost array is at depth 0, so the NIL inside
	// 256 arrays sits at depth 256, which is not yet greater than the limit.
	std::vector<uint8_t> ok_bytes = nested_arrays(256);
	Variant v;
	int used = 0;
	ASSERT_EQ(decode_variant(v, ok_bytes.data(), (int)ok_bytes.size(), &used), OK);
	EXPECT_EQ(used, (int)ok_bytes.size());
	// Encoding the result again shows that the writer accepts the same depth as the reader, so
	// whatever was decoded can be written back.
	EXPECT_EQ(encode_hex(v), hex(ok_bytes.data(), (int)ok_bytes.size()));

	// Far beyond the limit, about 800 kB of input; the decoder gives up at depth 257 without
	// looking at the rest.
	std::vector<uint8_t> deep_bytes = nested_arrays(100000);
	{
		OutputCapture cap;
		Variant target = 3;
		EXPECT_EQ(decode_variant(target, deep_bytes.data(), (int)deep_bytes.size()), ERR_INVALID_DATA);
		std::vector<std::string> errors = cap.errors();
		// One report from the depth check and one from each of the 257 arrays, depths 0 to 256,
		// that were open around it. Changing the limit changes this number. The check is fatal
		// because errors[0] is read next.
		ASSERT_EQ(errors.size(), 258u); // the depth check, then each level
		EXPECT_EQ(errors[0], "Condition ' p_depth > MARSHALLS_MAX_DEPTH ' is true. returned: ERR_INVALID_DATA");
		EXPECT_EQ(target, Variant(3));
	}

	// Being shared, the array stores a reference to itself in push_back, so walking its elements
	// never ends by itself.
	Array self(true);
	self.push_back(self);
	{
		OutputCapture cap;
		int len = 0;
		// With a null buffer this is the size pass, so the cycle is caught before a caller has any
		// length to allocate for.
		EXPECT_EQ(encode_variant(self, nullptr, len), ERR_INVALID_DATA);
		// A single report, unlike in decoding: the encoder hands the error up through the levels
		// without reporting it at each one.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_depth > MARSHALLS_MAX_DEPTH ' is true. returned: ERR_INVALID_DATA" });
	}
	self.clear(); // breaks the cycle so the array can go
}

} // namespace
