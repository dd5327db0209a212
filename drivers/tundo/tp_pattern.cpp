/*************************************************************************/
/*  tp_pattern.cpp                                                       */
/*************************************************************************/
#include "drivers/tundo/tp_pattern.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cstring>

// The seven note fields, between a stored event and a note.
template <class A, class B>
static void tp_pattern_copy_fields(A &r_to, const B &p_from) {
	// pos is not copied: TPNote has no such field, and set_note writes it separately.
	r_to.note = p_from.note;
	r_to.instrument = p_from.instrument;
	r_to.volume = p_from.volume;
	r_to.command = p_from.command;
	r_to.parameter = p_from.parameter;
	r_to.script_source_sign = p_from.script_source_sign;
	r_to.cloned = p_from.cloned;
}

// The capacity is a multiple of 16 events; every change of count reallocates
// to it, so the array never holds more than 15 spare events.
bool TPPattern::resize_event_list_to(uint32_t p_events) {
	// Clearing a pattern that is already empty succeeds without touching the allocator; clear()
	// and the destructor may both get here.
	if (event_count == 0 && p_events == 0)
		return false;
	// The null pointer and the zero count go together, so the next growth allocates a new block
	// instead of reallocating a freed one.
	if (p_events == 0) {
		Memory::free_static(events);
		events = nullptr;
		event_count = 0;
		return false;
	}
	// Rounds up to the next multiple of 16: 1 and 16 events both give 16, 17 gives 32.
	uint32_t new_size = ((p_events - 1) & ~((1u << RESIZE_EVERY_BITS) - 1)) + (1u << RESIZE_EVERY_BITS);
	// Near the top of the 32-bit range the rounding wraps to a small number; that is refused here.
	ERR_FAIL_COND_V(new_size<p_events, true);
	if (event_count == 0) {
		events = (Event *)Memory::alloc_static(sizeof(Event) * new_size, "TPPattern");
	} else {
		ERR_FAIL_COND_V(events==__null, true);
		events = (Event *)Memory::realloc_static(events, sizeof(Event) * new_size);
	}
	if (!events) {
		event_count = 0;
		return true;
	}
	event_count = p_events;
	return false;
}

// Binary search over the sorted events. Returns the index of the match, or else the index where
// the position would be inserted, which is event_count when it lies past the last event; -1 means
// only that the list is empty. With positions 3, 70 and 130, a search for 70 gives 1, 100 gives 2
// and 200 gives 3. Callers must compare pos themselves to tell a match from an insertion point.
int32_t TPPattern::get_event_pos(uint16_t p_target_pos) {
	if (event_count == 0)
		return -1;
	int low = 0;
	int high = (int)event_count - 1;
	int middle = 0;
	while (low <= high) {
		middle = (low + high) / 2;
		if (events[middle].pos == p_target_pos)
			return middle;
		if (p_target_pos < events[middle].pos)
			high = middle - 1;
		else
			low = middle + 1;
	}
	// The loop can end on the neighbour below the gap; stepping past it gives the insertion point.
	if (events[middle].pos < p_target_pos)
		middle++;
	return middle;
}

// A cell that isn't stored counts as erased already, so that is success (false).
bool TPPattern::erase_event_at_pos(uint16_t p_pos) {
	if (event_count == 0)
		return false;
	int32_t pos_idx = get_event_pos(p_pos);
	ERR_FAIL_COND_V(pos_idx==-1, true);
	if (pos_idx >= (int32_t)event_count || events[pos_idx].pos != p_pos)
		return false;
	// The gap is closed before the array shrinks; shrinking first could cut off the last event, as
	// when 17 events become 16.
	memmove(&events[pos_idx], &events[pos_idx + 1], sizeof(Event) * (event_count - pos_idx - 1));
	return resize_event_list_to(event_count - 1);
}

bool TPPattern::set_note(uint8_t p_column, uint16_t p_row, const TPNote &p_note) {
	ERR_FAIL_COND_V(p_column>=WIDTH, true);
	ERR_FAIL_COND_V(p_row>=length, true);
	// Row 2, column 5 gives 133. The largest value, 255 * 64 + 63 = 16383, fits in 16 bits.
	uint16_t pos = p_row * WIDTH + p_column;
	if (p_note.is_empty())
		return erase_event_at_pos(pos);

	int32_t idx;
	if (event_count == 0) {
		if (resize_event_list_to(1)) {
			ERR_PRINT("Can't resize event list to 1");
			return true;
		}
		idx = 0;
	} else {
		idx = get_event_pos(pos);
		if (idx == -1) {
			ERR_PRINT("Can't find add position");
			return true;
		}
		// No event at this position yet: open a slot at idx so the list stays sorted. An existing
		// event is overwritten in place.
		if (idx == (int32_t)event_count || events[idx].pos != pos) {
			// resize_event_list_to changes event_count, so the number of events to shift must come
			// from the old count.
			uint32_t old_count = event_count;
			if (resize_event_list_to(event_count + 1)) {
				ERR_PRINT("Can't resize event list");
				return true;
			}
			memmove(&events[idx + 1], &events[idx], sizeof(Event) * (old_count - idx));
		}
	}
	events[idx].pos = pos;
	tp_pattern_copy_fields(events[idx], p_note);
	return false;
}

TPNote TPPattern::get_note(uint8_t p_column, uint16_t p_row) {
	if (p_column == TPNote::EMPTY)
		return TPNote(); // the scripted-note code asks for "no channel" freely
	ERR_FAIL_COND_V(p_column>=WIDTH, TPNote());
	ERR_FAIL_COND_V(p_row>=length, TPNote());
	uint16_t pos = p_row * WIDTH + p_column;
	int32_t idx = get_event_pos(pos);
	// Covers the empty list (-1), a position past the last event and a gap between events; all
	// read as an empty note.
	if (idx < 0 || idx >= (int32_t)event_count || events[idx].pos != pos)
		return TPNote();
	TPNote n;
	tp_pattern_copy_fields(n, events[idx]);
	return n;
}

// Rows above MAX_LEN are refused: positions are 16-bit and no format
// stores more.
void TPPattern::set_length(uint16_t p_rows) {
	if (p_rows == 0)
		return;
	ERR_FAIL_COND(p_rows>MAX_LEN);
	// As the events are sorted, the index of the first one at or past the new end is also the
	// count to keep. Cutting to 32 rows searches for position 2048. Lengthening leaves the events
	// alone.
	if (event_count > 0 && p_rows < length) {
		int32_t pos_idx = get_event_pos(p_rows * WIDTH);
		ERR_FAIL_COND(pos_idx==-1);
		if (resize_event_list_to(pos_idx)) {
			ERR_PRINT("resize_event_list_to(pos_idx) Failed");
			return;
		}
	}
	length = p_rows;
}

// The length goes back to 64 rows as well, not just the cells.
void TPPattern::clear() {
	resize_event_list_to(0);
	length = DEFAULT_LEN;
}

TPPattern::~TPPattern() {
	resize_event_list_to(0);
}

/* Scripted notes */

int TPPattern::get_scripted_note_target_channel(uint8_t p_column, uint16_t p_row) {
	// The operand counts from 0, hence the + 1: in column 5, operand 1 with '+' names channel 7,
	// and to the left channel 3. A target outside 0..63 becomes EMPTY, which get_note answers with
	// an empty note.
	TPNote n = get_note(p_column, p_row);
	if (n.note != TPNote::SCRIPT)
		return TPNote::EMPTY;
	int c = n.instrument;
	int channel;
	if (n.script_source_sign == 0)
		channel = c;
	else if (n.script_source_sign == '+')
		channel = p_column + (c + 1);
	else
		channel = p_column - (c + 1);
	if (channel < 0 || channel >= WIDTH)
		return TPNote::EMPTY;
	return channel;
}

// Changes n in place by the rules of the script cell p_note. Cuts, offs and empty notes pass
// through untouched, instrument included.
void TPPattern::script_transform_note(TPNote &n, const TPNote &p_note) {
	if (n.note >= TPNote::NOTES)
		return;
	if (p_note.volume != TPNote::EMPTY)
		n.instrument = p_note.volume;
	if (p_note.command == TPNote::EMPTY)
		return;
	// High digit octaves, low digit semitones: 0x13 is 12 + 3 = 15. The result is held within
	// 0..119, so 115 raised by 15 stops at 119 and 10 lowered by 15 stops at 0.
	int t = (p_note.parameter & 15) + (p_note.parameter >> 4) * 12;
	if (p_note.command == '^')
		n.note = n.note < TPNote::NOTES - t ? n.note + t : TPNote::NOTES - 1;
	else if (p_note.command == 'v')
		n.note = t < n.note ? n.note - t : 0;
}

// Gives the note for the script's own row, taken from row 0 of the source. A source that starts
// with a script yields an empty note, so scripts don't chain.
TPNote TPPattern::get_transformed_script_note(uint8_t p_column, uint16_t p_row) {
	TPNote script = get_note(p_column, p_row);
	int source = get_scripted_note_target_channel(p_column, p_row);
	TPNote n = get_note(source, 0);
	if (n.note == TPNote::SCRIPT)
		return TPNote();
	script_transform_note(n, script);
	return n;
}

// Fills the rows below the script, up to the next script or the pattern's end. With the script on
// row 8, row 9 gets source row 1. The script cell itself is never overwritten.
void TPPattern::scripted_clone(uint8_t p_column, uint16_t p_row) {
	TPNote script = get_note(p_column, p_row);
	int source = get_scripted_note_target_channel(p_column, p_row);
	for (int k = 1; p_row + k < length; k++) {
		uint16_t row = p_row + k;
		if (get_note(p_column, row).note == TPNote::SCRIPT)
			break;
		TPNote n = get_note(source, k);
		// A script met in the source ends the copying: from here on source names no channel and
		// the remaining rows get blank copies.
		if (n.note == TPNote::SCRIPT) {
			n = TPNote();
			source = TPNote::EMPTY;
		}
		script_transform_note(n, script);
		// The mark also makes a blank copy count as non-empty, so set_note stores it instead of
		// erasing the cell.
		n.cloned = true;
		set_note(p_column, row, n);
	}
}

// The cell itself goes only if it is a clone, so a script there survives. The rows below are
// emptied up to the next script, whether marked or not.
void TPPattern::scripted_clone_remove(uint8_t p_column, uint16_t p_row) {
	if (get_note(p_column, p_row).cloned)
		set_note(p_column, p_row, TPNote());
	for (int row = p_row + 1; row < length; row++) {
		if (get_note(p_column, row).note == TPNote::SCRIPT)
			break;
		set_note(p_column, row, TPNote());
	}
}

// Here true means that a script was found, not failure. channel must be 0..63: 255 would match
// every cell that holds no script.
bool TPPattern::update_scripted_clones_sourcing_channel(int channel) {
	bool found = false;
	for (int column = 0; column < WIDTH; column++) {
		for (int row = 0; row < length; row++) {
			if (get_scripted_note_target_channel(column, row) == channel) {
				scripted_clone(column, row);
				found = true;
			}
		}
	}
	return found;
}
