/*************************************************************************/
/*  tp_note.h                                                            */
/*************************************************************************/
// One cell of a pattern, in the IT encodings every loader converts to.
#ifndef VARLO_DRIVERS_TUNDO_TP_NOTE_H
#define VARLO_DRIVERS_TUNDO_TP_NOTE_H

#include <cstdint>

struct TPNote {
	enum {
		NOTES = 120, // ten octaves; 0 is the lowest C
		SCRIPT = 252, // a transposed copy of another channel
		CUT = 253,
		OFF = 254,
		EMPTY = 255,
	};

	uint8_t note;
	// Instrument (or sample) 0..98, 255 none; in a scripted note the
	// channel operand.
	uint8_t instrument;
	// Volume-column byte, 255 none; in a scripted note the instrument put
	// on copied notes.
	uint8_t volume;
	// 0..25 for A..Z, 255 none; in a scripted note '^' or 'v'.
	uint8_t command;
	uint8_t parameter;
	// Scripted notes: 0 names the channel directly, '+' counts to the
	// right, anything else to the left.
	uint32_t script_source_sign;
	bool cloned; // written by the expansion of a scripted note

	void clear() {
		note = EMPTY;
		instrument = EMPTY;
		volume = EMPTY;
		command = EMPTY;
		parameter = 0;
		script_source_sign = 0;
		cloned = false;
	}
	bool is_empty() const {
		return note == EMPTY && instrument == EMPTY && volume == EMPTY && command == EMPTY && parameter == 0 && !cloned;
	}
	bool operator==(const TPNote &p_other) const {
		return note == p_other.note && instrument == p_other.instrument && volume == p_other.volume && command == p_other.command &&
				parameter == p_other.parameter && script_source_sign == p_other.script_source_sign && cloned == p_other.cloned;
	}
	TPNote() { clear(); }
};

#endif // VARLO_DRIVERS_TUNDO_TP_NOTE_H
