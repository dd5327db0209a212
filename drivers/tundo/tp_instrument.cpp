/*************************************************************************/
/*  tp_instrument.cpp                                                    */
/*************************************************************************/
#include "drivers/tundo/tp_instrument.h"

#include "core/error_macros.h"
#include "drivers/tundo/tp_song.h"

#include <cstring>

// Range-checked writes to an instrument's settings, its reset state and the test for whether any
// note maps to a sample. The numeric setters report a value they refuse and return with the old
// one still in place, so after a refused write the field holds whatever reset or an earlier call
// left there. reset gives the note tables, the three envelopes and the scalar settings their
// starting values. The constructor runs it, and the IT loader then writes over the result.
void TPInstrument::set_name(const char *p_name) {
	TPSample::copy_name(name, p_name, MAX_NAME_LEN);
}

void TPInstrument::set_sample_number(uint8_t p_note, uint8_t p_sample_id) {
	ERR_FAIL_COND(p_note>=TPNote::NOTES);
	ERR_FAIL_COND(p_sample_id>TPSong::MAX_SAMPLES && p_sample_id!=TPNote::EMPTY);
	data.sample_number[p_note] = p_sample_id;
}

uint8_t TPInstrument::get_sample_number(uint8_t p_note) const {
	// A note out of range is reported and gives 0, which is also the number of the first sample
	// slot and not EMPTY.
	ERR_FAIL_COND_V(p_note>=TPNote::NOTES, 0);
	return data.sample_number[p_note];
}

void TPInstrument::set_note_number(uint8_t p_note, uint8_t p_note_id) {
	ERR_FAIL_COND(p_note>=TPNote::NOTES);
	// EMPTY passes as well as the notes below NOTES.
	ERR_FAIL_COND(p_note_id>=TPNote::NOTES && p_note_id!=TPNote::EMPTY);
	data.note_number[p_note] = p_note_id;
}

uint8_t TPInstrument::get_note_number(uint8_t p_note) const {
	ERR_FAIL_COND_V(p_note>=TPNote::NOTES, 0);
	return data.note_number[p_note];
}

void TPInstrument::set_volume_global_amount(uint8_t p_amount) {
	// The IT loader passes the file's byte as read: 200 is refused here, and a freshly reset
	// instrument keeps 128.
	ERR_FAIL_COND(p_amount>MAX_VOLUME);
	data.volume.global_amount = p_amount;
}

void TPInstrument::set_volume_fadeout(uint16_t p_amount) {
	ERR_FAIL_COND(p_amount>MAX_FADEOUT);
	data.volume.fadeout = p_amount;
}

void TPInstrument::set_volume_random_variation(uint8_t p_amount) {
	ERR_FAIL_COND(p_amount>MAX_VOLUME_RANDOM);
	data.volume.random_variation = p_amount;
}

void TPInstrument::set_pan_default_amount(uint8_t p_amount) {
	ERR_FAIL_COND(p_amount>MAX_PAN);
	data.pan.default_amount = p_amount;
}

void TPInstrument::set_pan_pitch_separation(int8_t p_amount) {
	// The amount is signed, so both ends need a test: the file byte 0xE0 arrives as -32 and
	// passes, 0xDF arrives as -33 and is refused.
	ERR_FAIL_COND(p_amount<-32);
	ERR_FAIL_COND(p_amount>32);
	data.pan.pitch_separation = p_amount;
}

void TPInstrument::set_pan_pitch_center(uint8_t p_amount) {
	ERR_FAIL_COND(p_amount>=TPNote::NOTES);
	data.pan.pitch_center = p_amount;
}

void TPInstrument::set_pan_random_variation(uint8_t p_amount) {
	ERR_FAIL_COND(p_amount>MAX_PAN_RANDOM);
	data.pan.random_variation = p_amount;
}

void TPInstrument::set_filter_default_cutoff(uint8_t p_amount) {
	ERR_FAIL_COND(p_amount>MAX_FILTER_CUTOFF);
	data.pitch.default_cutoff = p_amount;
}

void TPInstrument::set_filter_default_resonance(uint8_t p_amount) {
	ERR_FAIL_COND(p_amount>MAX_FILTER_RESONANCE);
	data.pitch.default_resonance = p_amount;
}

// Each envelope gets its range and two nodes, at ticks 0 and 30.
static void tp_reset_envelope(TPEnvelope &r_env, int p_min, int p_max, int p_value) {
	// The envelope's own reset runs before the range and nodes are written, so it cannot undo
	// them.
	r_env.reset();
	r_env.set_min(p_min);
	r_env.set_max(p_max);
	r_env.add_position(0, p_value, false);
	r_env.add_position(30, p_value, false);
}

void TPInstrument::reset() {
	// The whole buffer is zeroed, so get_name gives an empty string until a name is set.
	memset(name, 0, sizeof(name));
	data.NNA_type = NNA_NOTE_CUT;
	data.DC_type = DCT_DISABLED;
	data.DC_action = DCA_NOTE_CUT;
	for (int i = 0; i < TPNote::NOTES; i++) {
		data.sample_number[i] = TPNote::EMPTY;
		// Each note plays as itself: entry 60 holds 60.
		data.note_number[i] = i;
	}
	// Volume starts flat at the top of its range; pan and pitch start flat at 0, the middle of
	// theirs.
	tp_reset_envelope(data.volume.envelope, 0, 64, 64);
	tp_reset_envelope(data.pan.envelope, -32, 32, 0);
	tp_reset_envelope(data.pitch.envelope, -32, 32, 0);
	data.volume.global_amount = MAX_VOLUME;
	data.volume.fadeout = 0;
	data.volume.random_variation = 0;
	data.pan.use_default = false;
	data.pan.default_amount = 32;
	data.pan.pitch_separation = 0;
	data.pan.pitch_center = 48;
	data.pan.random_variation = 0;
	data.pitch.use_as_filter = false;
	data.pitch.use_default_cutoff = false;
	data.pitch.default_cutoff = 0;
	data.pitch.use_default_resonance = false;
	data.pitch.default_resonance = 0;
}

bool TPInstrument::is_empty() const {
	// Only the sample table counts: an instrument with a name and envelopes but no mapped sample
	// is still empty. The first mapped note ends the scan.
	for (int i = 0; i < TPNote::NOTES; i++) {
		if (data.sample_number[i] != TPNote::EMPTY)
			return false;
	}
	return true;
}
