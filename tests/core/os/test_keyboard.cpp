/*************************************************************************/
/*  test_keyboard.cpp                                                    */
/*************************************************************************/
#include "core/os/keyboard.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using varlo_test::str;

} // namespace

// The expected values are written as plain numbers, not built from other enumerators, so inserting
// or moving a key in the enum fails here instead of shifting both sides together.
TEST(Keyboard, CodesKeepTheirFixedValues) {
	struct Row {
		int code;
		int expected;
	};
	const Row rows[] = {
		{ SPKEY, 0x1000000 },
		{ KEY_ESCAPE, 0x1000001 },
		{ KEY_F16, 0x100002B },
		{ KEY_KP_ENTER, 0x1000080 },
		{ KEY_KP_9, 0x100008F },
		{ KEY_SUPER_L, 0x100002C },
		{ KEY_DIRECTION_R, 0x1000033 },
		{ KEY_BACK, 0x1000040 },
		{ KEY_OPENURL, 0x1000055 },
		{ KEY_LAUNCHF, 0x1000067 },
		{ KEY_UNKNOWN, 0x1FFFFFF },
		{ KEY_SPACE, 0x20 },
		{ KEY_A, 'A' },
		{ KEY_QUOTELEFT, 0x60 },
		{ KEY_BRACELEFT, 0x7B },
		{ KEY_YDIAERESIS, 0xFF },
		{ (int)KEY_MASK_SHIFT, 0x2000000 },
		{ (int)KEY_MASK_CMD, 0x10000000 },
		{ (int)KEY_MASK_GROUP_SWITCH, 0x40000000 },
	};
	for (const Row &r : rows) {
		// The trace prints the number in decimal: a failing KEY_ESCAPE row shows as 16777217,
		// which is 0x1000001.
		SCOPED_TRACE(r.expected);
		EXPECT_EQ(r.expected, r.code);
	}
}

// The order of the modifiers in the text is fixed by keycode_get_string, since the bits of an OR
// carry none: Meta, Ctrl, Alt and Shift with F1 still read "Shift+Alt+Ctrl+Meta+F1".
TEST(Keyboard, KeycodeGetString) {
	struct Row {
		uint32_t code;
		const char *text;
	};
	const Row rows[] = {
		{ KEY_A, "A" },
		{ KEY_ESCAPE, "Escape" },
		{ KEY_KP_ENTER, "Kp Enter" },
		{ KEY_UNKNOWN, "Unknown" },
		{ KEY_ACIRCUMFLEX, "AcircumFlex" },
		{ KEY_UNDERSCORE, "UnderScore" },
		{ KEY_MASK_SHIFT | KEY_MASK_CTRL | KEY_A, "Shift+Ctrl+A" },
		{ KEY_MASK_META | KEY_MASK_CTRL | KEY_A, "Ctrl+Meta+A" },
		{ KEY_MASK_META | KEY_MASK_CTRL | KEY_MASK_ALT | KEY_MASK_SHIFT | KEY_F1, "Shift+Alt+Ctrl+Meta+F1" },
		// Bits outside the code and the four named modifiers add nothing.
		{ KEY_MASK_KPAD | KEY_MASK_GROUP_SWITCH | KEY_SPACE, "Space" },
		// No name: the code itself as one character.
		{ 'a', "a" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(r.text, str(keycode_get_string(r.code)));
	}
	// KEY_OPENURL takes the same one-character fallback as 'a', but 0x1000055 is no ASCII
	// character, so the String is checked directly. The length is asserted first, so that an empty
	// result stops the test before index 0 is read.
	String openurl = keycode_get_string(KEY_OPENURL);
	ASSERT_EQ(1, openurl.length());
	EXPECT_EQ((CharType)KEY_OPENURL, openurl[0]);
}

// Lookup ignores case but needs one whole key name. Text that keycode_get_string builds with
// modifiers, such as "Ctrl+A", is not parsed back, and a trailing space is enough to miss. A miss
// gives 0.
TEST(Keyboard, FindKeycode) {
	struct Row {
		const char *text;
		int code;
	};
	const Row rows[] = {
		{ "A", KEY_A },
		{ "a", KEY_A },
		{ "kp enter", KEY_KP_ENTER },
		{ "ESCAPE", KEY_ESCAPE },
		{ "Ydiaeresis", KEY_YDIAERESIS },
		{ "Ctrl+A", 0 },
		{ "", 0 },
		{ "NoSuchKey", 0 },
		{ "Kp Enter ", 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(r.code, find_keycode(String(r.text)));
	}
}

TEST(Keyboard, EveryNamedKeyReadsBackFromItsName) {
	// Settings files store names; a code whose name finds another code would
	// change the binding on every load.
	int named = 0;
	for (uint32_t code = 0; code <= 0xFF; code++) {
		String name = keycode_get_string(code);
		// One-character results are skipped because the fallback does not survive the round trip:
		// 0x61 reads "a", and "a" finds KEY_A, which is 0x41.
		if (name.length() > 1) {
			named++;
			EXPECT_EQ((int)code, find_keycode(name)) << str(name);
		}
	}
	// The walk ends at 0x100008F, the code of KEY_KP_9.
	for (uint32_t code = SPKEY; code <= (SPKEY | 0x8F); code++) {
		String name = keycode_get_string(code);
		if (name.length() > 1) {
			named++;
			EXPECT_EQ((int)code, find_keycode(name)) << str(name);
		}
	}
	EXPECT_EQ(KEY_UNKNOWN, find_keycode(keycode_get_string(KEY_UNKNOWN)));
	// Every key but KEY_OPENURL and the one-character names (0-9, A-Z),
	// less KEY_UNKNOWN which lies outside the walked ranges.
	EXPECT_EQ(242 - 36 - 1, named);
}

// The rows sit on the edges of the excluded ranges: 0x33 is refused and 0x34 accepted, 0x3F
// accepted and 0x40 refused, 0x67 refused and 0x68 accepted. True does not promise a character, as
// KEY_UNKNOWN shows.
TEST(Keyboard, KeycodeHasUnicode) {
	struct Row {
		uint32_t code;
		bool has;
	};
	const Row rows[] = {
		{ KEY_ESCAPE, false },
		{ KEY_DIRECTION_R, false },
		{ SPKEY | 0x34, true }, // between the two ranges
		{ SPKEY | 0x3F, true },
		{ KEY_BACK, false },
		{ KEY_LAUNCHF, false },
		{ SPKEY | 0x68, true },
		{ KEY_KP_ENTER, false },
		{ KEY_KP_5, true },
		{ KEY_KP_MULTIPLY, true },
		{ KEY_UNKNOWN, true },
		{ KEY_A, true },
		{ SPKEY, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(r.has, keycode_has_unicode(r.code));
	}
}

TEST(Keyboard, LatinVariantConversion) {
	// The enumerators stand for the variant numbers the function takes, 0 for QWERTY to 5 for NEO,
	// so their order matters and 6 is the first unknown variant.
	enum { QWERTY,
		QWERTZ,
		AZERTY,
		QZERTY,
		DVORAK,
		NEO };
	struct Row {
		int variant;
		int from;
		int to;
	};
	// Each conversion is a single step, never chained: under DVORAK Q becomes the apostrophe,
	// although the apostrophe itself becomes the underscore.
	const Row rows[] = {
		{ QWERTY, KEY_Y, KEY_Y },
		{ QWERTZ, KEY_Y, KEY_Z },
		{ QWERTZ, KEY_Z, KEY_Y },
		{ QWERTZ, KEY_A, KEY_A },
		{ AZERTY, KEY_A, KEY_Q },
		{ AZERTY, KEY_SEMICOLON, KEY_M },
		{ AZERTY, KEY_M, KEY_SEMICOLON },
		{ QZERTY, KEY_A, KEY_A },
		{ QZERTY, KEY_W, KEY_Z },
		{ DVORAK, KEY_A, KEY_A },
		{ DVORAK, KEY_M, KEY_M },
		{ DVORAK, KEY_Q, KEY_APOSTROPHE },
		{ DVORAK, KEY_SLASH, KEY_Z },
		{ DVORAK, KEY_APOSTROPHE, KEY_UNDERSCORE },
		{ DVORAK, KEY_1, KEY_1 },
		{ NEO, KEY_Y, KEY_Y },
		{ NEO, KEY_Q, KEY_Q },
		{ 6, KEY_Y, KEY_Y }, // unknown variants change nothing
		{ -1, KEY_Y, KEY_Y },
		{ QWERTZ, 0, 0 }, // 0 never matches the end row
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.variant << " " << r.from);
		EXPECT_EQ(r.to, latin_keyboard_keycode_convert_for(r.variant, r.from));
	}
	// The OS reports QWERTY here.
	EXPECT_EQ(KEY_Y, latin_keyboard_keycode_convert(KEY_Y));
}
