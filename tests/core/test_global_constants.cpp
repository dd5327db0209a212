/*************************************************************************/
/*  test_global_constants.cpp                                            */
/*************************************************************************/
#include "core/global_constants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Pins the table of global constants by position: which name and which value stand at each index.
// One test fixes the length, one samples rows mostly at the edges of groups, one walks the
// stretches where values rise by one, and the last looks for repeated names. A row added or
// dropped early in the table shifts those after it and so fails several tests at once. SPKEY_VALUE
// is the base of the special keys; 0x1000000 is 16777216, the value expected of SPKEY itself.
const int SPKEY_VALUE = 0x1000000;

// Returning std::string makes the comparison with a row's name one of text rather than of
// addresses.
std::string name_at(int p_idx) {
	return GlobalConstants::get_global_constant_name(p_idx);
}

} // namespace

TEST(GlobalConstants, CountIsFixed) {
	// The group sizes listed below add up to 429, so the last index is 428, TYPE_MAX. A new
	// constant changes this count, its group's size and the indices after it.
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 429);
}

// Indices follow from the group sizes 4, 2, 6, 1, 43, 16, 8, 40, 1, 65, 4,
// 66, 9, 8, 17, 20, 12, 15, 40, 18, 4, 30.
TEST(GlobalConstants, SampledRows) {
	// A group starts at the sum of the sizes before it: 4 + 2 + 6 = 12 for SPKEY. Values need not
	// rise with the index (71 holds base + 0x8F, 72 base + 0x2C) nor differ, as KEY_MASK_CTRL and
	// KEY_MASK_CMD show. They are compared as signed int, so the mask 0xFF000000 appears as
	// -16777216.
	struct Row {
		int index;
		const char *name;
		int value;
	} rows[] = {
		{ 0, "MARGIN_LEFT", 0 },
		{ 3, "MARGIN_BOTTOM", 3 },
		{ 4, "VERTICAL", 1 },
		{ 5, "HORIZONTAL", 0 },
		{ 6, "HALIGN_LEFT", 0 },
		{ 11, "VALIGN_BOTTOM", 2 },
		{ 12, "SPKEY", 16777216 },
		{ 13, "KEY_ESCAPE", SPKEY_VALUE + 0x01 },
		{ 18, "KEY_ENTER", SPKEY_VALUE + 0x06 },
		{ 39, "KEY_SCROLLLOCK", SPKEY_VALUE + 0x1B },
		{ 40, "KEY_F1", SPKEY_VALUE + 0x1C },
		{ 55, "KEY_F16", SPKEY_VALUE + 0x2B },
		{ 56, "KEY_KP_ENTER", SPKEY_VALUE + 0x80 },
		{ 59, "KEY_KP_SUBSTRACT", SPKEY_VALUE + 0x83 },
		{ 71, "KEY_KP_9", SPKEY_VALUE + 0x8F },
		{ 72, "KEY_SUPER_L", SPKEY_VALUE + 0x2C },
		{ 79, "KEY_DIRECTION_R", SPKEY_VALUE + 0x33 },
		{ 80, "KEY_BACK", SPKEY_VALUE + 0x40 },
		{ 103, "KEY_LAUNCHMEDIA", SPKEY_VALUE + 0x57 },
		{ 104, "KEY_LAUNCH0", SPKEY_VALUE + 0x58 },
		{ 114, "KEY_LAUNCHA", SPKEY_VALUE + 0x62 },
		{ 119, "KEY_LAUNCHF", SPKEY_VALUE + 0x67 },
		{ 120, "KEY_UNKNOWN", 33554431 },
		{ 121, "KEY_SPACE", 32 },
		{ 137, "KEY_0", 48 },
		{ 153, "KEY_AT", 64 },
		{ 154, "KEY_A", 65 },
		{ 179, "KEY_Z", 90 },
		{ 180, "KEY_BRACKETLEFT", 91 },
		{ 185, "KEY_QUOTELEFT", 96 },
		{ 186, "KEY_BRACELEFT", 123 },
		{ 189, "KEY_ASCIITILDE", 126 },
		{ 190, "KEY_NOBREAKSPACE", 160 },
		{ 253, "KEY_SSHARP", 223 },
		{ 254, "KEY_DIVISION", 247 },
		{ 255, "KEY_YDIAERESIS", 255 },
		{ 256, "KEY_CODE_MASK", 33554431 },
		{ 257, "KEY_MODIFIER_MASK", -16777216 },
		{ 258, "KEY_MASK_SHIFT", 33554432 },
		{ 261, "KEY_MASK_CTRL", 268435456 },
		{ 262, "KEY_MASK_CMD", 268435456 },
		{ 264, "KEY_MASK_GROUP_SWITCH", 1073741824 },
		{ 265, "BUTTON_LEFT", 1 },
		{ 269, "BUTTON_WHEEL_DOWN", 5 },
		{ 272, "BUTTON_MASK_MIDDLE", 4 },
		{ 273, "JOY_BUTTON_0", 0 },
		{ 289, "JOY_BUTTON_MAX", 16 },
		{ 290, "JOY_SNES_A", 1 },
		{ 291, "JOY_SNES_B", 0 },
		{ 295, "JOY_SONY_X", 0 },
		{ 309, "JOY_DS_Y", 2 },
		{ 310, "JOY_SELECT", 10 },
		{ 316, "JOY_L", 4 },
		{ 321, "JOY_R3", 9 },
		{ 322, "JOY_AXIS_0", 0 },
		{ 330, "JOY_AXIS_MAX", 8 },
		{ 331, "JOY_ANALOG_0_X", 0 },
		{ 336, "JOY_ANALOG_2_Y", 5 },
		{ 337, "OK", 0 },
		{ 338, "FAILED", 1 },
		{ 357, "ERROR_QUERY_FAILED", 20 },
		{ 360, "ERR_TIMEOUT", 23 },
		{ 361, "ERR_CANT_AQUIRE_RESOURCE", 27 },
		{ 362, "ERR_INVALID_DATA", 29 },
		{ 363, "ERR_INVALID_PARAMETER", 30 },
		{ 372, "ERR_CYCLIC_LINK", 39 },
		{ 373, "ERR_BUSY", 43 },
		{ 374, "ERR_HELP", 45 },
		{ 375, "ERR_BUG", 46 },
		{ 376, "ERR_WTF", 48 },
		{ 377, "PROPERTY_HINT_NONE", 0 },
		{ 394, "PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS", 17 },
		{ 395, "PROPERTY_USAGE_STORAGE", 1 },
		{ 397, "PROPERTY_USAGE_NETWORK", 4 },
		{ 398, "PROPERTY_USAGE_DEFAULT", 7 },
		{ 399, "TYPE_NIL", 0 },
		{ 410, "TYPE_AABB", 11 },
		{ 416, "TYPE_RID", 17 },
		{ 427, "TYPE_COLOR_ARRAY", 28 },
		{ 428, "TYPE_MAX", 29 },
	};
	for (const Row &r : rows) {
		// Both checks let the loop go on, so a single run lists every sampled row that is off.
		SCOPED_TRACE(r.name);
		EXPECT_EQ(name_at(r.index), r.name);
		EXPECT_EQ(GlobalConstants::get_global_constant_value(r.index), r.value);
	}
}

// Every row of a run without gaps is one above the row before it.
TEST(GlobalConstants, RunsHaveNoGaps) {
	// A run need not be a whole group. The latin-1 run takes 64 of its group's 66 rows, ending at
	// index 253 with 160 + 63 = 223, because the next row jumps to 247.
	struct Run {
		const char *what;
		int first_index;
		int count;
		int first_value;
	} runs[] = {
		{ "special keys", 13, 43, SPKEY_VALUE + 0x01 },
		{ "keypad keys", 56, 16, SPKEY_VALUE + 0x80 },
		{ "more special keys", 72, 8, SPKEY_VALUE + 0x2C },
		{ "media keys", 80, 40, SPKEY_VALUE + 0x40 },
		{ "character keys", 121, 65, 32 },
		{ "brace keys", 186, 4, 123 },
		{ "latin-1 keys", 190, 64, 160 },
		{ "joystick buttons", 273, 17, 0 },
		{ "joystick axes", 322, 9, 0 },
		{ "errors 2 to 23", 339, 22, 2 },
		{ "errors 30 to 39", 363, 10, 30 },
		{ "property hints", 377, 18, 0 },
		{ "value types", 399, 30, 0 },
	};
	for (const Run &run : runs) {
		SCOPED_TRACE(run.what);
		// For the media keys, i = 23 checks index 103 against base + 0x40 + 23, which is base +
		// 0x57, the sampled KEY_LAUNCHMEDIA.
		for (int i = 0; i < run.count; i++)
			EXPECT_EQ(GlobalConstants::get_global_constant_value(run.first_index + i), run.first_value + i) << name_at(run.first_index + i);
	}
}

TEST(GlobalConstants, NamesAreUniqueAndNoLowerCaseLetterRows) {
	const int count = GlobalConstants::get_global_constant_count();
	std::set<std::string> names;
	for (int i = 0; i < count; i++) {
		// A repeated name is stored once, which leaves the set smaller than count at the end.
		names.insert(name_at(i));
		// 97 is the code of a lower-case a; the letter keys use the upper-case codes 65 to 90.
		EXPECT_NE(GlobalConstants::get_global_constant_value(i), 97) << name_at(i);
	}
	EXPECT_EQ((int)names.size(), count);
}
