/*************************************************************************/
/*  tp_pattern.h                                                         */
/*************************************************************************/
// A pattern: 64 columns by 1..256 rows of TPNote, stored sparsely as the
// non-empty cells sorted by row * 64 + column. Boolean results mean
// failure when true, as everywhere in the tracker library.
#ifndef VARLO_DRIVERS_TUNDO_TP_PATTERN_H
#define VARLO_DRIVERS_TUNDO_TP_PATTERN_H

#include "drivers/tundo/tp_note.h"

class TPPattern {
public:
	enum {
		WIDTH = 64,
		DEFAULT_LEN = 64,
		MAX_LEN = 256,
		MIN_ROWS = 1,
		RESIZE_EVERY_BITS = 4, // the event array grows in steps of 16
	};

private:
	struct Event {
		uint16_t pos; // row * WIDTH + column
		uint8_t note;
		uint8_t instrument;
		uint8_t volume;
		uint8_t command;
		uint8_t parameter;
		uint32_t script_source_sign;
		bool cloned;
	};

	uint16_t length = DEFAULT_LEN;
	uint32_t event_count = 0;
	Event *events = nullptr;

	int32_t get_event_pos(uint16_t p_target_pos);
	bool erase_event_at_pos(uint16_t p_pos);
	bool resize_event_list_to(uint32_t p_events);

public:
	bool set_note(uint8_t p_column, uint16_t p_row, const TPNote &p_note);
	TPNote get_note(uint8_t p_column, uint16_t p_row);

	void set_length(uint16_t p_rows);
	uint16_t get_length() const { return length; }
	uint32_t get_event_count() const { return event_count; }

	void clear();
	bool is_empty() const { return event_count == 0; }

	// Scripted notes (note SCRIPT): a cell that copies another channel of
	// this pattern from its row 0 on, transposed and re-instrumented.
	TPNote get_transformed_script_note(uint8_t p_column, uint16_t p_row);
	int get_scripted_note_target_channel(uint8_t p_column, uint16_t p_row);
	void scripted_clone(uint8_t p_column, uint16_t p_row);
	void scripted_clone_remove(uint8_t p_column, uint16_t p_row);
	void script_transform_note(TPNote &n, const TPNote &p_note);
	bool update_scripted_clones_sourcing_channel(int channel);

	TPPattern() {}
	TPPattern(const TPPattern &) = delete;
	TPPattern &operator=(const TPPattern &) = delete;
	~TPPattern();
};

#endif // VARLO_DRIVERS_TUNDO_TP_PATTERN_H
