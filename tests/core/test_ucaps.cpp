/*************************************************************************/
/*  test_ucaps.cpp                                                       */
/*************************************************************************/
#include "core/ucaps.h"

#include <gtest/gtest.h>

// Checks the case lookups against hand-picked code points, then checks the tables behind them. The
// lookups take and return plain ints, and a value with no counterpart comes back unchanged,
// negatives included. The later tests establish the table order and pairing, then compare each
// lookup with a direct search of its table.
TEST(Ucaps, KnownMappings) {
	const struct {
		int ch;
		int upper;
		int lower;
	} rows[] = {
		{ 'a', 'A', 'a' },
		{ 'A', 'A', 'a' },
		{ 'Z', 'Z', 'z' },
		{ '1', '1', '1' },
		{ 0x00E9, 0x00C9, 0x00E9 },
		{ 0x00C9, 0x00C9, 0x00E9 },
		{ 0x00FF, 0x0178, 0x00FF },
		{ 0x0178, 0x0178, 0x00FF },
		{ 0x0131, 0x0049, 0x0131 }, // dotless i has no reverse row
		{ 0x0049, 0x0049, 0x0069 },
		{ 0x0401, 0x0401, 0x0451 },
		{ 0x0424, 0x0424, 0x0444 },
		{ 0x042F, 0x042F, 0x044F },
		{ 0x038C, 0x038C, 0x03CC },
		{ 0x0100, 0x0100, 0x0101 },
		{ 0x0258, 0x018E, 0x0258 },
		{ 0x01C6, 0x01C4, 0x01C6 },
		{ 0x10D0, 0x10A0, 0x10D0 },
		{ 0x1F80, 0x1F88, 0x1F80 },
		{ 0x24D0, 0x24B6, 0x24D0 },
		{ 0xFF41, 0xFF21, 0xFF41 },
		{ 0xFF21, 0xFF21, 0xFF41 },
		{ 0x00DF, 0x00DF, 0x00DF }, // sharp s: no one-to-one capital
		{ 0x00B5, 0x00B5, 0x00B5 }, // micro sign
		{ -97, -97, -97 },
		{ 0x10000 + 'a', 0x10000 + 'a', 0x10000 + 'a' },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.ch);
		EXPECT_EQ(_find_upper(r.ch), r.upper);
		EXPECT_EQ(_find_lower(r.ch), r.lower);
	}
}

// Strict ascent also rules out duplicate keys, so a bisection can find at most one row per code
// point.
TEST(Ucaps, TablesAreAscendingAndMirrorEachOther) {
	for (int i = 1; i < CAPS_LEN; i++)
		ASSERT_LT(caps_table[i - 1][0], caps_table[i][0]) << i;
	for (int i = 1; i < REVERSE_CAPS_LEN; i++)
		ASSERT_LT(reverse_caps_table[i - 1][0], reverse_caps_table[i][0]) << i;
	// Every row but U+0131 has its exchanged twin in the reverse table.
	int mirrored = 0;
	for (int i = 0; i < CAPS_LEN; i++) {
		int lower = caps_table[i][0];
		int upper = caps_table[i][1];
		// Its capital 0x49 already maps back to 0x69, and a key can have only one row.
		if (lower == 0x0131)
			continue;
		EXPECT_EQ(_caps_bisect(reverse_caps_table, REVERSE_CAPS_LEN, upper), lower) << lower;
		mirrored++;
	}
	// Each match above used a different reverse row, so equal counts leave no reverse row without
	// a partner.
	EXPECT_EQ(mirrored, REVERSE_CAPS_LEN);
}

TEST(Ucaps, AsciiShortcutAgreesWithTheSearch) {
	// The range runs past 16 bits, so 0x10061 would expose a key truncated to 0x61.
	for (int ch = -300; ch <= 0x11000; ch++) {
		ASSERT_EQ(_find_upper(ch), _caps_bisect(caps_table, CAPS_LEN, ch)) << ch;
		ASSERT_EQ(_find_lower(ch), _caps_bisect(reverse_caps_table, REVERSE_CAPS_LEN, ch)) << ch;
	}
}
