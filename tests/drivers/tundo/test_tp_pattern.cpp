/*************************************************************************/
/*  test_tp_pattern.cpp                                                  */
/*************************************************************************/
// Pattern cells: sparse storage kept sorted, length changes, and the
// scripted notes that copy another channel.
#include "drivers/tundo/tp_pattern.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// An instrument, volume or command left at 255 is unset.
TPNote tp_cell(uint8_t p_note, uint8_t p_instrument = 255, uint8_t p_volume = 255, uint8_t p_command = 255, uint8_t p_parameter = 0) {
	TPNote n;
	n.note = p_note;
	n.instrument = p_instrument;
	n.volume = p_volume;
	n.command = p_command;
	n.parameter = p_parameter;
	return n;
}

// The operand goes into the instrument field and the replacement instrument into the volume field,
// since tp_cell takes them in that order. A sign of '+' or '-' makes the operand relative to the
// script's own column; 0 makes it an absolute channel.
TPNote tp_script(uint8_t p_operand, uint32_t p_sign, uint8_t p_command = 255, uint8_t p_parameter = 0, uint8_t p_instrument = 255) {
	TPNote n = tp_cell(TPNote::SCRIPT, p_operand, p_instrument, p_command, p_parameter);
	n.script_source_sign = p_sign;
	return n;
}

} // namespace

TEST(TPPattern, CellsStoredInAnyOrderReadBackAndEmptyOnesErase) {
	TPPattern p;
	std::vector<std::pair<int, int>> cells;
	// 37 is odd, so the column repeats only every 64 steps and the 300 pairs hold 64 distinct
	// cells, one per column. The duplicates have to go before the count is compared with
	// get_event_count().
	for (int i = 0; i < 300; i++)
		cells.push_back({ (i * 37) % 64, (i * 11) % 64 });
	std::sort(cells.begin(), cells.end());
	cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
	std::vector<std::pair<int, int>> shuffled = cells;
	std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
	// set_note() returns true on failure, so EXPECT_FALSE means the note was accepted.
	for (auto &c : shuffled)
		EXPECT_FALSE(p.set_note(c.first, c.second, tp_cell(c.second % 120, c.first, 10, 3, c.first + c.second)));
	EXPECT_EQ(p.get_event_count(), cells.size());
	for (auto &c : cells)
		EXPECT_EQ(p.get_note(c.first, c.second), tp_cell(c.second % 120, c.first, 10, 3, c.first + c.second));
	// Column 1 holds just row 47, so (1, 1) was never stored.
	EXPECT_TRUE(p.get_note(1, 1).is_empty());

	// An empty note on an empty cell changes nothing; on a stored one erases it.
	EXPECT_FALSE(p.set_note(63, 63, TPNote()));
	EXPECT_EQ(p.get_event_count(), cells.size());
	EXPECT_FALSE(p.set_note(cells[5].first, cells[5].second, TPNote()));
	EXPECT_EQ(p.get_event_count(), cells.size() - 1);
	EXPECT_TRUE(p.get_note(cells[5].first, cells[5].second).is_empty());
	// The neighbour in sorted order must survive the erase with its own contents, not shift into
	// the wrong key.
	EXPECT_EQ(p.get_note(cells[6].first, cells[6].second).instrument, cells[6].first);
}

TEST(TPPattern, OutOfRangeCellsAreReportedButColumn255IsSilentlyEmpty) {
	TPPattern p;
	OutputCapture out;
	EXPECT_TRUE(p.get_note(255, 3).is_empty());
	EXPECT_TRUE(out.errors().empty());
	EXPECT_TRUE(p.get_note(64, 3).is_empty());
	EXPECT_TRUE(p.set_note(64, 0, tp_cell(1)));
	EXPECT_TRUE(p.set_note(0, 64, tp_cell(1)));
	// The silent read of column 255 adds no entry here. Both refused writes leave the pattern
	// empty.
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' p_column>=WIDTH ' is true. returned: TPNote()", "Condition ' p_column>=WIDTH ' is true. returned: true", "Condition ' p_row>=length ' is true. returned: true" }));
	EXPECT_TRUE(p.is_empty());
}

TEST(TPPattern, ShrinkingDropsTheRowsThatGoAndZeroIsIgnored) {
	TPPattern p;
	// Sixteen cells on the diagonal, rows 0 to 60; shrinking to 32 keeps the eight in rows 0 to
	// 28.
	for (int row = 0; row < 64; row += 4)
		p.set_note(row % 64, row, tp_cell(row));
	p.set_length(32);
	EXPECT_EQ(p.get_length(), 32);
	EXPECT_EQ(p.get_event_count(), 8u);
	p.set_length(0);
	EXPECT_EQ(p.get_length(), 32);
	// Growing back shows that the dropped rows were really erased, not just hidden by the shorter
	// length.
	p.set_length(64);
	EXPECT_TRUE(p.get_note(32, 32).is_empty());
	EXPECT_EQ(p.get_note(28, 28).note, 28);
	p.clear();
	EXPECT_TRUE(p.is_empty());
	EXPECT_EQ(p.get_length(), 64);
}

TEST(TPPattern, ScriptedNoteSourcesAndTranspositions) {
	TPPattern p;
	// A relative source skips one channel more than the operand: column 5 with +2 gives 5 + 2 + 1
	// = 8, and column 10 with -3 gives 6. A result outside 0..63 gives 255, as with 62 + 1 + 1 =
	// 64.
	struct Case {
		int column;
		TPNote script;
		int channel;
	} cases[] = {
		{ 5, tp_script(2, '+'), 8 },
		{ 1, tp_script(2, '-'), 255 },
		{ 10, tp_script(3, '-'), 6 },
		{ 10, tp_script(3, 0), 3 },
		{ 62, tp_script(1, '+'), 255 },
	};
	for (const Case &c : cases) {
		p.set_note(c.column, 0, c.script);
		EXPECT_EQ(p.get_scripted_note_target_channel(c.column, 0), c.channel) << c.column;
		p.set_note(c.column, 0, TPNote());
	}

	// The high digit of the parameter counts octaves and the low one semitones, so 0x12 moves a
	// note by 12 + 2 = 14. Results clamp to 0..119: 110 + 14 stops at 119 and 10 - 14 at 0. An
	// unknown command leaves the pitch alone, yet the instrument is still replaced.
	struct Transform {
		uint8_t command, parameter, note, expected;
	} transforms[] = {
		{ '^', 0x12, 50, 64 },
		{ '^', 0x12, 110, 119 },
		{ 'v', 0x12, 10, 0 },
		{ 'v', 0x12, 30, 16 },
		{ 'x', 0x12, 30, 30 },
	};
	for (const Transform &t : transforms) {
		TPNote n = tp_cell(t.note, 4);
		p.script_transform_note(n, tp_script(0, 0, t.command, t.parameter, 9));
		EXPECT_EQ(n.note, t.expected) << (int)t.command << " " << (int)t.note;
		EXPECT_EQ(n.instrument, 9);
	}
	// A note off passes through whole: neither its note nor its instrument changes.
	TPNote off = tp_cell(TPNote::OFF, 4);
	p.script_transform_note(off, tp_script(0, 0, '^', 1, 9));
	EXPECT_EQ(off, tp_cell(TPNote::OFF, 4));
}

TEST(TPPattern, ExpansionCopiesTheSourceRowsBelowAndStopsAtTheNextScript) {
	TPPattern p;
	for (int row = 0; row < 64; row++)
		p.set_note(2, row, tp_cell(row % 100, 1));
	// Source rows count from the script, not from the pattern's top: row 60 + k reads row k of
	// channel 2. Row 60 itself yields note 0 raised by one semitone, and rows 61 to 63 yield 2, 3
	// and 4.
	p.set_note(0, 60, tp_script(2, 0, '^', 0x01, 7));
	EXPECT_EQ(p.get_transformed_script_note(0, 60), tp_cell(1, 7));
	p.scripted_clone(0, 60);
	for (int row = 61; row < 64; row++) {
		TPNote expected = tp_cell((row - 60) + 1, 7);
		expected.cloned = true;
		EXPECT_EQ(p.get_note(0, row), expected) << row;
	}

	// Stops early at a scripted cell; a scripted source cell empties the rest.
	p.set_note(0, 10, tp_script(2, 0));
	p.set_note(0, 13, tp_script(2, 0));
	// Row 12 lies two rows below the script, so it reads this source cell. It becomes an empty
	// note that still carries the cloned mark.
	p.set_note(2, 2, tp_script(5, 0));
	p.scripted_clone(0, 10);
	EXPECT_EQ(p.get_note(0, 11).note, 1);
	EXPECT_TRUE(p.get_note(0, 12).cloned);
	EXPECT_EQ(p.get_note(0, 12).note, TPNote::EMPTY);
	EXPECT_EQ(p.get_note(0, 13).note, TPNote::SCRIPT);

	// Removal erases the cloned cells but keeps the script that made them, so the update below can
	// rebuild them from channel 2. The update returns false when no script reads the given
	// channel.
	p.scripted_clone_remove(0, 10);
	EXPECT_EQ(p.get_note(0, 10).note, TPNote::SCRIPT);
	EXPECT_TRUE(p.get_note(0, 11).is_empty());
	EXPECT_TRUE(p.get_note(0, 12).is_empty());
	EXPECT_TRUE(p.update_scripted_clones_sourcing_channel(2));
	EXPECT_EQ(p.get_note(0, 11).note, 1);
	EXPECT_FALSE(p.update_scripted_clones_sourcing_channel(30));
}
