/*************************************************************************/
/*  test_variant_call_typed_arrays.cpp                                   */
/*************************************************************************/
// The built-in methods of the seven typed arrays, called by name through
// Variant::call: the element conversions on write and the Variant types on
// read, bad indices and sizes, copy-on-write between holders, the two text
// conversions of the RawArray, and the registered rows.

#include "core/object.h"
#include "support/test_env.h"
#include "variant_call_test_util.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varlo_test;

namespace {

typedef Variant::CallError CE;

// Elements are uint8_t, so a constant outside 0 to 255 in the braces is a narrowing error at
// compile time. Numbers that do not fit a byte have to reach the array as call arguments, as 300
// and -1 do in EveryMethod.
Variant bytes(std::initializer_list<uint8_t> p_values) {
	return dvec<uint8_t>(p_values);
}

// A String of the given code points.
String chars(std::initializer_list<CharType> p_points) {
	// Each code is appended as it stands, with no text decoding, so 0xE9 and the negative -23 both
	// end up as one character with exactly that value.
	String s;
	for (CharType c : p_points)
		s += c;
	return s;
}

// The alpha of 1 matters: this is the expected value for elements added by resize, for values that
// do not convert to a Color, and for a get out of range.
const Color black(0, 0, 0, 1);

} // namespace

TEST(VariantCallTypedArrays, EveryMethod) {
	// Widening 0.1f keeps its rounding error, so the get row for the RealArray cannot expect the
	// double literal 0.1, which is a different number.
	const double tenth = double(0.1f); // 0.10000000149011612
	// The columns are method, array, arguments, result, and the array after the call; rows that
	// only read repeat the input in the last one. In the byte rows 300 is 0x12C, whose low 8 bits
	// 0x2C are 44, -1 has all bits set and gives 255, and 2.9 is first cut to 2.
	run_rows({
			// RawArray: the low 8 bits of the int conversion.
			{ "size", bytes({ 1, 2 }), {}, 2, bytes({ 1, 2 }) },
			{ "set", bytes({ 1, 2 }), { 1, 300 }, Variant(), bytes({ 1, 44 }) },
			{ "get", bytes({ 7, 200 }), { 1 }, 200, bytes({ 7, 200 }) },
			{ "get", bytes({ 7, 200 }), { "1" }, 200, bytes({ 7, 200 }) }, // String index
			{ "push_back", bytes({}), { 300 }, Variant(), bytes({ 44 }) },
			{ "push_back", bytes({}), { -1 }, Variant(), bytes({ 255 }) },
			{ "push_back", bytes({}), { 2.9 }, Variant(), bytes({ 2 }) },
			{ "resize", bytes({}), { 2 }, Variant(), bytes({ 0, 0 }) },
			{ "resize", bytes({ 1, 2, 3 }), { 1 }, Variant(), bytes({ 1 }) },
			{ "resize", bytes({ 1, 2 }), { 0 }, Variant(), bytes({}) },
			// IntArray
			{ "size", dvec<int>({}), {}, 0, dvec<int>({}) },
			{ "set", dvec<int>({ 5 }), { 0, -2.9 }, Variant(), dvec<int>({ -2 }) },
			{ "get", dvec<int>({ 5, -7 }), { 1 }, -7, dvec<int>({ 5, -7 }) },
			{ "push_back", dvec<int>({ 1 }), { "12" }, Variant(), dvec<int>({ 1, 12 }) },
			{ "push_back", dvec<int>({}), { Vector2(3, 4) }, Variant(), dvec<int>({ 0 }) },
			{ "resize", dvec<int>({}), { 3 }, Variant(), dvec<int>({ 0, 0, 0 }) },
			// RealArray: stored as 32-bit floats, read back widened.
			{ "size", dvec<float>({ 1 }), {}, 1, dvec<float>({ 1 }) },
			{ "set", dvec<float>({ 1 }), { 0, "2.5" }, Variant(), dvec<float>({ 2.5f }) },
			{ "get", dvec<float>({ 0.1f }), { 0 }, tenth, dvec<float>({ 0.1f }) },
			{ "push_back", dvec<float>({}), { 0.1 }, Variant(), dvec<float>({ 0.1f }) },
			{ "push_back", dvec<float>({}), { true }, Variant(), dvec<float>({ 1.0f }) },
			{ "resize", dvec<float>({}), { 2 }, Variant(), dvec<float>({ 0, 0 }) },
			// StringArray: the text form of the value.
			{ "size", dvec<String>({ "a" }), {}, 1, dvec<String>({ "a" }) },
			{ "set", dvec<String>({ "a" }), { 0, 2.5 }, Variant(), dvec<String>({ "2.5" }) },
			{ "get", dvec<String>({ "a", "b" }), { 1 }, "b", dvec<String>({ "a", "b" }) },
			{ "push_back", dvec<String>({}), { 5 }, Variant(), dvec<String>({ "5" }) },
			{ "push_back", dvec<String>({}), { Variant() }, Variant(), dvec<String>({ "" }) },
			{ "resize", dvec<String>({}), { 2 }, Variant(), dvec<String>({ "", "" }) },
			// Vector2Array: a Vector3 gives its x and y, other types (0, 0).
			{ "size", dvec<Vector2>({ Vector2() }), {}, 1, dvec<Vector2>({ Vector2() }) },
			{ "set", dvec<Vector2>({ Vector2() }), { 0, Vector2(1, 2) }, Variant(), dvec<Vector2>({ Vector2(1, 2) }) },
			{ "get", dvec<Vector2>({ Vector2(1, 2) }), { 0 }, Vector2(1, 2), dvec<Vector2>({ Vector2(1, 2) }) },
			{ "push_back", dvec<Vector2>({}), { Vector3(1, 2, 3) }, Variant(), dvec<Vector2>({ Vector2(1, 2) }) },
			{ "push_back", dvec<Vector2>({}), { 7 }, Variant(), dvec<Vector2>({ Vector2(0, 0) }) },
			{ "resize", dvec<Vector2>({}), { 1 }, Variant(), dvec<Vector2>({ Vector2(0, 0) }) },
			// Vector3Array: only a Vector3 converts.
			{ "size", dvec<Vector3>({}), {}, 0, dvec<Vector3>({}) },
			{ "set", dvec<Vector3>({ Vector3() }), { 0, Vector3(1, 2, 3) }, Variant(), dvec<Vector3>({ Vector3(1, 2, 3) }) },
			{ "get", dvec<Vector3>({ Vector3(1, 2, 3) }), { 0 }, Vector3(1, 2, 3), dvec<Vector3>({ Vector3(1, 2, 3) }) },
			{ "push_back", dvec<Vector3>({}), { Vector2(1, 2) }, Variant(), dvec<Vector3>({ Vector3(0, 0, 0) }) },
			{ "resize", dvec<Vector3>({}), { 1 }, Variant(), dvec<Vector3>({ Vector3(0, 0, 0) }) },
			// ColorArray: only a Color converts; new elements are opaque black.
			{ "size", dvec<Color>({ black }), {}, 1, dvec<Color>({ black }) },
			{ "set", dvec<Color>({ black }), { 0, Color(1, 0.5, 0.25, 0.75) }, Variant(), dvec<Color>({ Color(1, 0.5, 0.25, 0.75) }) },
			{ "get", dvec<Color>({ Color(1, 0, 0) }), { 0 }, Color(1, 0, 0), dvec<Color>({ Color(1, 0, 0) }) },
			{ "push_back", dvec<Color>({}), { "red" }, Variant(), dvec<Color>({ black }) },
			{ "resize", dvec<Color>({}), { 3 }, Variant(), dvec<Color>({ black, black, black }) },
			{ "resize", dvec<Color>({ black }), { 0 }, Variant(), dvec<Color>({}) },
	});
}

TEST(VariantCallTypedArrays, RawArrayText) {
	// The two-byte form C3 A9 decodes to this: (0xC3 & 0x1F) << 6 is 192, plus 0xA9 & 0x3F, which
	// is 41, makes 233 or 0xE9.
	const String e_acute = chars({ 0xE9 });
	// In both conversions a zero byte ends the text, although the array itself keeps the bytes
	// after it. As ASCII the byte 0xE9 gives 233 - 256 = -23. As UTF-8 a leading EF BB BF is
	// dropped, and E2 82 AC gives 8192 + 128 + 44 = 0x20AC.
	run_rows({
			{ "get_string_from_ascii", bytes({ 72, 105 }), {}, "Hi", bytes({ 72, 105 }) },
			{ "get_string_from_ascii", bytes({ 72, 0, 105 }), {}, "H", bytes({ 72, 0, 105 }) },
			{ "get_string_from_ascii", bytes({}), {}, "", bytes({}) },
			// A byte from 128 up is one character, sign-extended like all 8-bit text.
			{ "get_string_from_ascii", bytes({ 65, 0xE9 }), {}, chars({ 65, -23 }), bytes({ 65, 0xE9 }) },
			{ "get_string_from_utf8", bytes({ 0xC3, 0xA9 }), {}, e_acute, bytes({ 0xC3, 0xA9 }) },
			{ "get_string_from_utf8", bytes({ 0xEF, 0xBB, 0xBF, 0x41 }), {}, "A", bytes({ 0xEF, 0xBB, 0xBF, 0x41 }) },
			{ "get_string_from_utf8", bytes({ 0xEF, 0xBB, 0xBF }), {}, "", bytes({ 0xEF, 0xBB, 0xBF }) },
			{ "get_string_from_utf8", bytes({ 0x41, 0x00, 0x42 }), {}, "A", bytes({ 0x41, 0x00, 0x42 }) },
			{ "get_string_from_utf8", bytes({}), {}, "", bytes({}) },
			{ "get_string_from_utf8", bytes({ 0xE2, 0x82, 0xAC, 0x61 }), {}, chars({ 0x20AC, 'a' }), bytes({ 0xE2, 0x82, 0xAC, 0x61 }) },
	});
}

TEST(VariantCallTypedArrays, MalformedUtf8KeepsOnlyDecodedText) {
	// The result holds what was decoded before the fault and nothing more: no
	// position that was measured but never decoded survives.
	struct Case {
		std::vector<uint8_t> data;
		String expected;
		// Compared with the whole captured output, so the newline counts and a second message
		// would fail the case.
		const char *line;
	};
	// The outcome depends on the kind of fault. A wrong continuation byte (C3 41) or an overlong
	// form (E0 80 80, three bytes for the value 0) keeps the "ab" before it. A byte that cannot
	// start a sequence (FF) or a sequence cut short by the end of the data (E2 82) gives an empty
	// string, even though "ab" comes first.
	const Case cases[] = {
		{ { 'a', 'b', 0xC3, 0x41 }, "ab", "unicode error: invalid utf8\n" },
		{ { 'a', 'b', 0xE0, 0x80, 0x80, 'c' }, "ab", "unicode error: invalid utf8 overlong\n" },
		{ { 'a', 'b', 0xFF }, "", "unicode error: invalid skip\n" },
		{ { 'a', 'b', 0xE2, 0x82 }, "", "unicode error: no space left\n" },
		{ { 0xC3, 0x41 }, "", "unicode error: invalid utf8\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		// The case holds a std::vector, which the brace-list helper above cannot take, so the
		// bytes are copied one by one.
		DVector<uint8_t> d;
		for (uint8_t b : c.data)
			d.push_back(b);
		Variant self = d;
		OutputCapture cap;
		Variant got = call_ok(self, "get_string_from_utf8");
		// Checked before the conversion below, because a Variant of another type could also
		// convert to a String and hide a wrong result type.
		ASSERT_EQ(got.get_type(), Variant::STRING);
		String s = got;
		EXPECT_EQ(s.length(), c.expected.length());
		EXPECT_TRUE(s == c.expected);
		// The text is properly terminated right after the decoded characters.
		if (s.length()) {
			EXPECT_EQ(s.c_str()[s.length()], 0);
		}
		// A decoding fault is printed as plain text and not recorded as an error, so the two
		// captures are checked separately.
		EXPECT_EQ(cap.text(), c.line);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(VariantCallTypedArrays, BadIndicesAndSizesAreReported) {
	// For each type: a two-element array, and the default value get returns.
	struct Case {
		Variant self;
		Variant neutral;
		// A valid element, so that only the index can make set fail. It differs from both elements
		// in the array, so a stray write would show in the final comparison.
		Variant value;
	};
	const Case cases[] = {
		{ bytes({ 1, 2 }), 0, 9 },
		{ dvec<int>({ 1, 2 }), 0, 9 },
		{ dvec<float>({ 1, 2 }), 0.0, 9.0 },
		{ dvec<String>({ "a", "b" }), "", "z" },
		{ dvec<Vector2>({ Vector2(1, 1), Vector2(2, 2) }), Vector2(), Vector2(9, 9) },
		{ dvec<Vector3>({ Vector3(1, 1, 1), Vector3(2, 2, 2) }), Vector3(), Vector3(9, 9, 9) },
		{ dvec<Color>({ Color(1, 1, 1), Color(0.5, 0.5, 0.5) }), black, Color(0, 0, 1) },
	};
	// These quote the failed conditions word for word, spaces included. Renaming p_index, p_size
	// or aux in the checks that print them means changing the strings here too.
	const std::string set_msg = "Condition ' p_index<0 || p_index>=size() ' is true.";
	const std::string get_msg = "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux";
	const std::string resize_msg = "Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER";
	for (const Case &c : cases) {
		SCOPED_TRACE(Variant::get_type_name(c.self.get_type()).utf8().get_data());
		Variant self = c.self;
		// One capture spans all five calls below, so their order has to match the order of the
		// expected messages.
		OutputCapture cap;

		// set never appends: the index equal to the size is out of range.
		EXPECT_EQ(call_ok(self, "set", { 2, c.value }).get_type(), Variant::NIL);
		EXPECT_EQ(call_ok(self, "set", { -1, c.value }).get_type(), Variant::NIL);
		EXPECT_TRUE(same_variant(call_ok(self, "get", { -1 }), c.neutral));
		EXPECT_TRUE(same_variant(call_ok(self, "get", { 2 }), c.neutral));
		// A successful resize returns NIL as well, so the failure can be seen only in the recorded
		// error and the unchanged array.
		EXPECT_EQ(call_ok(self, "resize", { -1 }).get_type(), Variant::NIL);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ set_msg, set_msg, get_msg, get_msg, resize_msg }));
		EXPECT_TRUE(same_variant(self, c.self));
	}
}

TEST(VariantCallTypedArrays, WritesCopyOnWrite) {
	struct Case {
		Variant original;
		Variant value;
	};
	// Each value differs from the first element of its array; otherwise set at index 0 would
	// change nothing and the check that first has changed would fail.
	const Case cases[] = {
		{ bytes({ 1, 2 }), 9 },
		{ dvec<int>({ 1, 2 }), 9 },
		{ dvec<float>({ 1, 2 }), 9.0 },
		{ dvec<String>({ "a", "b" }), "z" },
		{ dvec<Vector2>({ Vector2(1, 1), Vector2(2, 2) }), Vector2(9, 9) },
		{ dvec<Vector3>({ Vector3(1, 1, 1), Vector3(2, 2, 2) }), Vector3(9, 9, 9) },
		{ dvec<Color>({ Color(1, 1, 1), Color(0.5, 0.5, 0.5) }), Color(0, 0, 1) },
	};
	struct Write {
		const char *method;
		int arg_index; // -1: no value argument
		std::vector<Variant> args;
	};
	// The NIL entries are placeholders for the element value, filled in per array type. The sizes
	// 5, 1 and 0 grow, shrink and empty a two-element array; a resize to 2 would leave it equal to
	// the original.
	const Write writes[] = {
		{ "set", 1, { 0, Variant() } },
		{ "push_back", 0, { Variant() } },
		{ "resize", -1, { 5 } },
		{ "resize", -1, { 1 } },
		{ "resize", -1, { 0 } },
	};
	for (const Case &c : cases) {
		for (const Write &w : writes) {
			// The number is the index or the new size. For push_back it is read from the
			// placeholder and says nothing about the value pushed.
			SCOPED_TRACE(std::string(Variant::get_type_name(c.original.get_type()).utf8().get_data()) + "." + w.method + " " + std::to_string(int(w.args[0])));
			std::vector<Variant> args = w.args;
			if (w.arg_index >= 0)
				args[w.arg_index] = c.value;
			// c.original is a holder too, so a write that skipped the copy could alter all three
			// alike. The comparison of second with c.original would then still pass, but the one
			// expecting first to differ would fail, and the fixed size 2 below catches a changed
			// length on its own.
			Variant first = c.original;
			Variant second = first; // shares the block
			call_ok(first, w.method, args);
			EXPECT_FALSE(same_variant(first, c.original)); // the caller's value changed
			EXPECT_TRUE(same_variant(second, c.original)); // the other holder did not
			EXPECT_EQ(int(call_ok(second, "size")), 2);
		}
	}
}

TEST(VariantCallTypedArrays, MissingAndSurplusArguments) {
	Variant self = dvec<int>({ 1, 2 });
	CE err;
	// set takes two arguments and push_back one; with one too few, err.argument holds that number,
	// 2 and then 1.
	EXPECT_EQ(call(self, "set", { 0 }, err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, CE::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 2);
	call(self, "push_back", {}, err);
	EXPECT_EQ(err.error, CE::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 1);
	EXPECT_TRUE(same_variant(self, dvec<int>({ 1, 2 })));

	// Surplus arguments are ignored: only the index 1 is used, which holds the element 2.
	EXPECT_TRUE(same_variant(call_ok(self, "get", { 1, 0, 0 }), 2));
	call(self, "get_string_from_utf8", {}, err); // RawArray only
	EXPECT_EQ(err.error, CE::CALL_ERROR_INVALID_METHOD);
}

TEST(VariantCallTypedArrays, MethodLists) {
	struct Case {
		Variant value;
		// Five methods are common to the seven types; the RawArray adds its two text conversions,
		// which makes 7.
		int count;
		// The type listed for the value argument of set and push_back. Bytes are listed as INT,
		// the type that get returns for them.
		Variant::Type element;
	};
	const Case cases[] = {
		{ bytes({}), 7, Variant::INT },
		{ dvec<int>({}), 5, Variant::INT },
		{ dvec<float>({}), 5, Variant::REAL },
		{ dvec<String>({}), 5, Variant::STRING },
		{ dvec<Vector2>({}), 5, Variant::VECTOR2 },
		{ dvec<Vector3>({}), 5, Variant::VECTOR3 },
		{ dvec<Color>({}), 5, Variant::COLOR },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Variant::get_type_name(c.value.get_type()).utf8().get_data());
		List<MethodInfo> list;
		c.value.get_method_list(&list);
		EXPECT_EQ(list.size(), c.count);
		for (List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
			const MethodInfo &mi = E->get();
			SCOPED_TRACE(mi.name.utf8().get_data());
			// With no defaults registered, leaving out an argument is an error, as
			// MissingAndSurplusArguments expects.
			EXPECT_EQ(mi.default_arguments.size(), 0);
			// Stays empty for size and the text conversions, so those must list no arguments. A
			// method with any other name that takes arguments would fail here as well.
			std::vector<Variant::Type> expected;
			if (mi.name == "set")
				expected = { Variant::INT, c.element };
			else if (mi.name == "get" || mi.name == "resize")
				expected = { Variant::INT };
			else if (mi.name == "push_back")
				expected = { c.element };
			EXPECT_EQ(arg_types(mi), expected);
		}
		for (const char *name : { "size", "set", "get", "push_back", "resize" })
			EXPECT_TRUE(c.value.has_method(StringName(name))) << name;
		// One comparison covers both directions: the RawArray must have the method and the other
		// six types must not.
		EXPECT_EQ(c.value.has_method(StringName("get_string_from_ascii")), c.value.get_type() == Variant::RAW_ARRAY);
	}
}
