/*************************************************************************/
/*  tp_instrument.h                                                      */
/*************************************************************************/
// An instrument: per note a sample and the note it plays at, the new-note
// action and duplicate check, and volume, pan and pitch-or-filter settings,
// each with its envelope.
#ifndef VARLO_DRIVERS_TUNDO_TP_INSTRUMENT_H
#define VARLO_DRIVERS_TUNDO_TP_INSTRUMENT_H

#include "drivers/tundo/tp_envelope.h"
#include "drivers/tundo/tp_note.h"

// Holds one instrument's settings in a private Data block, with the name beside it. Numeric values
// go in through setters that check them in the .cpp, while flags and enums are stored as given.
// The three envelopes are handed out as pointers instead, so a caller such as the IT loader edits
// them in place. Playing a note takes two lookups by the same index, one for the sample slot and
// one for the note to play. Construction ends in reset, so a new instrument has defined values and
// no samples.
class TPInstrument {
public:
	// The IT loader casts file bytes 0 to 3 straight to these, so their order and the starting 0
	// must stay as they are.
	enum NNA_Type {
		NNA_NOTE_CUT,
		NNA_NOTE_CONTINUE,
		NNA_NOTE_OFF,
		NNA_NOTE_FADE,
	};
	// Also cast from a file byte, 0 to 3; a value inserted in the middle would change what
	// existing files mean.
	enum DC_Type {
		DCT_DISABLED,
		DCT_NOTE,
		DCT_SAMPLE,
		DCT_INSTRUMENT,
	};
	// Cast from a file byte as well, here 0 to 2.
	enum DC_Action {
		DCA_NOTE_CUT,
		DCA_NOTE_OFF,
		DCA_NOTE_FADE,
	};
	enum EnvelopeType {
		VOLUME_ENVELOPE,
		PAN_ENVELOPE,
		PITCH_ENVELOPE,
	};
	enum {
		MAX_NAME_LEN = 26,
		MAX_VOLUME = 128,
		// At this setting a fading voice is used up in 4 ticks, 1024 / 256.
		MAX_FADEOUT = 256,
		MAX_PAN = 128,
		MAX_VOLUME_RANDOM = 100,
		MAX_PAN_RANDOM = 64,
		// Seven bits: in an IT file the eighth bit of the same byte is the use-default flag.
		MAX_FILTER_CUTOFF = 127,
		MAX_FILTER_RESONANCE = 127,
	};

	struct Data {
		// Zero-based sample slot for each note, or TPNote::EMPTY. IT files count from 1, so their
		// 5 is stored as 4.
		uint8_t sample_number[TPNote::NOTES];
		// After reset each entry equals its index.
		uint8_t note_number[TPNote::NOTES];
		NNA_Type NNA_type;
		DC_Type DC_type;
		DC_Action DC_action;
		struct Volume {
			TPEnvelope envelope;
			uint8_t global_amount;
			uint16_t fadeout; // subtracted each tick from a fading voice's 1024
			uint8_t random_variation;
		} volume;
		struct Pan {
			TPEnvelope envelope;
			bool use_default;
			uint8_t default_amount;
			int8_t pitch_separation;
			// A note number below TPNote::NOTES, not a pan position.
			uint8_t pitch_center;
			uint8_t random_variation;
		} pan;
		struct Pitch {
			// One envelope serves both uses, and use_as_filter tells which; reset gives it the
			// range -32 to 32 either way.
			TPEnvelope envelope;
			bool use_as_filter;
			// A flag of its own, since 0 is a valid cutoff and cannot stand for "unset".
			bool use_default_cutoff;
			uint8_t default_cutoff;
			bool use_default_resonance;
			uint8_t default_resonance;
		} pitch;
	};

private:
	Data data;
	char name[MAX_NAME_LEN];

public:
	// Points into the instrument, so the text changes with a later set_name or reset and is gone
	// with the object.
	const char *get_name() const { return name; }
	void set_name(const char *p_name);

	void set_sample_number(uint8_t p_note, uint8_t p_sample_id);
	uint8_t get_sample_number(uint8_t p_note) const;
	void set_note_number(uint8_t p_note, uint8_t p_note_id);
	uint8_t get_note_number(uint8_t p_note) const;

	// Stored without a check, so code that casts a number to the enum must test it first, as the
	// IT loader does.
	void set_NNA_type(NNA_Type p_type) { data.NNA_type = p_type; }
	NNA_Type get_NNA_type() const { return data.NNA_type; }
	void set_DC_type(DC_Type p_type) { data.DC_type = p_type; }
	DC_Type get_DC_type() const { return data.DC_type; }
	void set_DC_action(DC_Action p_action) { data.DC_action = p_action; }
	DC_Action get_DC_action() const { return data.DC_action; }

	void set_volume_global_amount(uint8_t p_amount);
	uint8_t get_volume_global_amount() const { return data.volume.global_amount; }
	void set_volume_fadeout(uint16_t p_amount);
	uint16_t get_volume_fadeout() const { return data.volume.fadeout; }
	void set_volume_random_variation(uint8_t p_amount);
	uint8_t get_volume_random_variation() const { return data.volume.random_variation; }

	void set_pan_default_amount(uint8_t p_amount);
	uint8_t get_pan_default_amount() const { return data.pan.default_amount; }
	// Switches only the flag; the amount is kept and can be set while this is off.
	void set_pan_default_enabled(bool p_enabled) { data.pan.use_default = p_enabled; }
	bool is_pan_default_enabled() const { return data.pan.use_default; }
	void set_pan_pitch_separation(int8_t p_amount);
	int8_t get_pan_pitch_separation() const { return data.pan.pitch_separation; }
	void set_pan_pitch_center(uint8_t p_amount);
	uint8_t get_pan_pitch_center() const { return data.pan.pitch_center; }
	void set_pan_random_variation(uint8_t p_amount);
	uint8_t get_pan_random_variation() const { return data.pan.random_variation; }

	void set_pitch_use_as_filter(bool p_enabled) { data.pitch.use_as_filter = p_enabled; }
	bool is_pitch_use_as_filter() const { return data.pitch.use_as_filter; }
	void set_filter_use_default_cutoff(bool p_enabled) { data.pitch.use_default_cutoff = p_enabled; }
	bool filter_use_default_cutoff() const { return data.pitch.use_default_cutoff; }
	void set_filter_default_cutoff(uint8_t p_amount);
	uint8_t get_filter_default_cutoff() const { return data.pitch.default_cutoff; }
	void set_filter_use_default_resonance(bool p_enabled) { data.pitch.use_default_resonance = p_enabled; }
	bool filter_use_default_resonance() const { return data.pitch.use_default_resonance; }
	void set_filter_default_resonance(uint8_t p_amount);
	uint8_t get_filter_default_resonance() const { return data.pitch.default_resonance; }

	// Points into this object and is valid as long as it lives. Changes made through it bypass the
	// setters of this class.
	TPEnvelope *get_volume_envelope() { return &data.volume.envelope; }
	TPEnvelope *get_pan_envelope() { return &data.pan.envelope; }
	TPEnvelope *get_pitch_filter_envelope() { return &data.pitch.envelope; }

	void reset();
	bool is_empty() const; // no note maps to a sample

	TPInstrument() { reset(); }
};

#endif // VARLO_DRIVERS_TUNDO_TP_INSTRUMENT_H
