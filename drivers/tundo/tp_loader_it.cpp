/*************************************************************************/
/*  tp_loader_it.cpp                                                     */
/*************************************************************************/
#include "drivers/tundo/tp_loader_it.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cstring>

// Reads IT songs and IT instrument files into the song model. The two public entries open the
// file, run the private steps and close it again; the first step that returns an error ends the
// load, and what earlier steps stored stays in the song. load_header must come first in a song,
// because its counts locate the offset tables and bound the loops of the later steps. The
// instrument reader is shared: a song reaches it through the offset table, an instrument file
// starts with it. Samples go through load_sample, whose header and data code is in
// tp_loader_it_samples.cpp.
enum {
	IT_HEADER_SIZE = 0xC0,
	// Where the first sample header of an instrument file starts; the others follow back to back,
	// so header 2 is at 554 + 2 * 80 = 714.
	IT_INSTRUMENT_FILE_SIZE = 554,
	IT_SAMPLE_HEADER_SIZE = 80,
	// One leading byte, 5 global settings, then 64 reverb and 64 chorus amounts, one of each per
	// channel.
	IT_TUNDO_BLOCK_SIZE = 134,
};

// The orders take one byte each right after the header, so 10 orders put the tables at 192 + 10 =
// 202. Three tables of 4-byte offsets follow without gaps: instruments, samples, patterns.
uint32_t TPLoader_IT::table_offset() const {
	return IT_HEADER_SIZE + header.ordnum;
}

/* Header, orders, effects, message */

TPLoader::Error TPLoader_IT::load_header(bool p_dont_set) {
	// Reading goes on after the four tag bytes load_song took. With p_dont_set the counts and
	// flags still land in the header member, but the song's own settings stay untouched.
	char name[27];
	file->get_byte_array((uint8_t *)name, 26);
	name[26] = 0;
	// Declarators in one statement are evaluated left to right, so the bytes are taken in file
	// order. Function arguments would give no such guarantee.
	int hl_minor = file->get_byte(), hl_major = file->get_byte();
	header.ordnum = file->get_word();
	header.insnum = file->get_word();
	header.smpnum = file->get_word();
	header.patnum = file->get_word();
	header.cwt = file->get_word();
	header.cmwt = file->get_word();
	header.flags = file->get_word();
	header.special = file->get_word();
	uint8_t vars[6];
	file->get_byte_array(vars, 6); // global, mixing, speed, tempo, separation, wheel depth
	header.msglength = file->get_word();
	header.msgoffset = file->get_dword();
	char reserved[4];
	file->get_byte_array((uint8_t *)reserved, 4);
	header.is_tundo = memcmp(reserved, "TNDO", 4) == 0;
	uint8_t pans[64], volumes[64];
	file->get_byte_array(pans, 64);
	file->get_byte_array(volumes, 64);
	// Checked before the counts are used, so values from a header cut short never reach the song.
	Error err = check_file(file);
	if (err != FILE_OK)
		return err;
	// The song has 99 sample and instrument slots; a file claiming more
	// would have the loader write past them.
	if (header.insnum > TPSong::MAX_INSTRUMENTS || header.smpnum > TPSong::MAX_SAMPLES)
		return FILE_CORRUPTED;
	if (p_dont_set)
		return FILE_OK;

	song->set_name(name);
	// A highlight of 0 in the file falls back to 4 rows for the minor and 16 for the major.
	song->set_row_highlight_minor(hl_minor ? hl_minor : 4);
	song->set_row_highlight_major(hl_major ? hl_major : 16);
	song->set_stereo(header.flags & 1);
	song->set_instruments(header.flags & 4);
	song->set_linear_slides(header.flags & 8);
	song->set_old_effects(header.flags & 16);
	song->set_compatible_gxx(header.flags & 32);
	song->set_global_volume(vars[0]);
	song->set_mixing_volume(vars[1]);
	song->set_speed(vars[2]);
	song->set_tempo(vars[3]);
	song->set_stereo_separation(vars[4]);
	for (int c = 0; c < TPPattern::WIDTH; c++) {
		// Up to 64 the byte is a pan position. 100 means surround and leaves the pan at the
		// centre, 32. The top bit mutes, and as such a byte is above 64 it also gives 32: 138 is a
		// muted channel at pan 32.
		int d = pans[c];
		song->set_channel_pan(c, d <= 64 ? d : 32);
		song->set_channel_surround(c, d == 100);
		song->set_channel_mute(c, d & 0x80);
		if (volumes[c] <= 64)
			song->set_channel_volume(c, volumes[c]);
	}
	return FILE_OK;
}

TPLoader::Error TPLoader_IT::load_orders() {
	file->seek(IT_HEADER_SIZE);
	for (int i = 0; i < header.ordnum; i++) {
		// Read even when the song has no place for it, so the check at the end covers the whole
		// order list.
		int value = file->get_byte();
		if (i >= TPSong::MAX_ORDERS)
			continue;
		// Patterns go up to 199; 254 is IT's skip marker and is kept, and everything else above,
		// such as 200, becomes the end marker 255.
		song->set_order(i, (value > 199 && value != 254) ? 255 : value);
	}
	return check_file(file);
}

TPLoader::Error TPLoader_IT::load_effects() {
	if (!header.is_tundo)
		return FILE_OK;
	// The block sits right behind the last of the three offset tables.
	file->seek(table_offset() + 4 * (header.insnum + header.smpnum + header.patnum));
	// A leading byte other than 0 is a layout this reader does not know; the song then keeps its
	// effect settings and still loads.
	if (file->get_byte() != 0)
		return FILE_OK;
	uint8_t block[IT_TUNDO_BLOCK_SIZE - 1];
	file->get_byte_array(block, sizeof(block));
	if (file->eof_reached())
		return FILE_OK; // a block cut short is ignored like a foreign one
	if (block[0] <= TPSong::REVERB_MODE_HALF_ECHO)
		song->set_reverb_mode((TPSong::ReverbMode)block[0]);
	song->set_chorus_speed_hz10(block[1]);
	song->set_chorus_delay_ms(block[2]);
	song->set_chorus_depth_ms10(block[3]);
	song->set_chorus_separation_ms(block[4]);
	// Reverb amounts are bytes 5 to 68 and chorus amounts 69 to 132, the last byte of the block.
	// An amount above its maximum leaves that channel as it was.
	for (int c = 0; c < TPPattern::WIDTH; c++) {
		if (block[5 + c] <= TPSong::CHANNEL_MAX_REVERB)
			song->set_channel_reverb(c, block[5 + c]);
		if (block[69 + c] <= TPSong::CHANNEL_MAX_CHORUS)
			song->set_channel_chorus(c, block[69 + c]);
	}
	return FILE_OK;
}

TPLoader::Error TPLoader_IT::load_message() {
	if (!(header.special & 1))
		return FILE_OK;
	file->seek(header.msgoffset);
	// At most MAX_MESSAGE_LEN - 1 bytes are taken, which leaves room for the terminating zero.
	int len = header.msglength < TPSong::MAX_MESSAGE_LEN ? header.msglength : TPSong::MAX_MESSAGE_LEN - 1;
	char *text = (char *)Memory::alloc_static(TPSong::MAX_MESSAGE_LEN, "TPLoader_IT");
	ERR_FAIL_NULL_V(text, FILE_OUT_OF_MEMORY);
	file->get_byte_array((uint8_t *)text, len);
	text[len] = 0;
	for (int i = 0; i < len; i++) {
		// IT ends message lines with a carriage return; the song gets line feeds.
		if (text[i] == 13)
			text[i] = 10;
	}
	song->set_message(text);
	Memory::free_static(text);
	return FILE_OK;
}

/* Patterns */

TPLoader::Error TPLoader_IT::load_patterns() {
	for (int i = 0; i < header.patnum && i < TPSong::MAX_PATTERNS; i++) {
		file->seek(table_offset() + 4 * (header.insnum + header.smpnum + i));
		uint32_t offset = file->get_dword();
		if (offset == 0 || file->eof_reached())
			continue;
		file->seek(offset);
		// Not needed: the row count decides where decoding ends.
		file->get_word(); // packed size
		int rows = file->get_word();
		file->get_dword();
		TPPattern *pattern = song->get_pattern(i);
		pattern->set_length(rows);

		// The repeat memory is per channel and starts empty for each pattern, so nothing carries
		// over from the one before.
		uint8_t last_mask[TPPattern::WIDTH] = {};
		TPNote last[TPPattern::WIDTH];
		for (TPNote &n : last) {
			n.clear();
		}
		int row = 0;
		while (row < rows && !file->eof_reached()) {
			int b = file->get_byte();
			if (file->eof_reached())
				break;
			// A zero byte ends the row; rows without cells are just a zero each.
			if (b == 0) {
				row++;
				continue;
			}
			// The low bits hold the channel plus 1 and the top bit announces a new mask byte. 0x83
			// is channel 2 with a new mask; 0x03 is channel 2 again with the mask it had last.
			int channel = (b - 1) & 63;
			if (b & 0x80)
				last_mask[channel] = file->get_byte();
			int mask = last_mask[channel];
			TPNote n;
			if (mask & 1) {
				int v = file->get_byte();
				// 255 is a note-off and 254 a cut; the remaining values from 120 up count as no
				// note.
				n.note = v < 120 ? v : (v == 255 ? TPNote::OFF : (v == 254 ? TPNote::CUT : TPNote::EMPTY));
				last[channel].note = n.note;
			}
			if (mask & 2) {
				int v = file->get_byte();
				// Files count instruments from 1 and the song from 0, so 5 becomes 4.
				n.instrument = v <= 99 ? v - 1 : TPNote::EMPTY;
				last[channel].instrument = n.instrument;
			}
			if (mask & 4) {
				int v = file->get_byte();
				// IT packs volume-column effects into the same byte, up to 212, and they are
				// stored as read.
				n.volume = v <= 212 ? v : TPNote::EMPTY;
				last[channel].volume = n.volume;
			}
			if (mask & 8) {
				int c = file->get_byte(), p = file->get_byte();
				// Commands shift down by one as 0 means none in the file; the parameter is kept
				// even then.
				n.command = c ? c - 1 : TPNote::EMPTY;
				n.parameter = p;
				last[channel].command = n.command;
				last[channel].parameter = n.parameter;
			}
			// The upper four mask bits repeat what the channel last read for the field four bits
			// below, at no cost in bytes. Mask 0x21 reads a new note and reuses the last
			// instrument. A field not yet read in this pattern repeats as cleared.
			if (mask & 16)
				n.note = last[channel].note;
			if (mask & 32)
				n.instrument = last[channel].instrument;
			if (mask & 64)
				n.volume = last[channel].volume;
			if (mask & 128) {
				n.command = last[channel].command;
				n.parameter = last[channel].parameter;
			}
			// set_length may settle on a length other than the file's row count; cells beyond it
			// are still decoded, to keep the stream in step, but not stored.
			if (row < pattern->get_length())
				pattern->set_note(channel, row, n);
		}
		// Patterns that run past the end are a file cut short.
		if (check_file(file) != FILE_OK)
			return FILE_CORRUPTED;
	}
	return FILE_OK;
}

/* Instruments */

void TPLoader_IT::load_envelope(TPEnvelope *p_envelope, bool *p_has_filter_flag) {
	// Bit 0 enables the envelope, bit 1 the loop, bit 2 the sustain loop and bit 3 carry; bit 7 is
	// the filter flag, used for the pitch envelope only.
	int flags = file->get_byte();
	int nodes = file->get_byte();
	int loop_begin = file->get_byte(), loop_end = file->get_byte();
	int sustain_begin = file->get_byte(), sustain_end = file->get_byte();
	p_envelope->reset();
	// The file has a fixed number of node entries whatever the node count says, so all are read
	// and only the first ones added; stopping early would misplace the next envelope.
	for (int i = 0; i < TPEnvelope::MAX_ENVELOPE_NODES; i++) {
		// Values are signed: 0xE0 is -32.
		int value = (int8_t)file->get_byte();
		int tick = file->get_word();
		if (i < nodes)
			p_envelope->add_position(tick, value, true);
	}
	p_envelope->set_enabled(flags & 1);
	p_envelope->set_carry_enabled(flags & 8);
	p_envelope->set_loop_enabled(flags & 2);
	p_envelope->set_loop_begin(loop_begin);
	p_envelope->set_loop_end(loop_end);
	p_envelope->set_sustain_loop_enabled(flags & 4);
	p_envelope->set_sustain_loop_begin(sustain_begin);
	p_envelope->set_sustain_loop_end(sustain_end);
	if (p_has_filter_flag)
		*p_has_filter_flag = flags & 0x80;
	file->get_byte();
	// Two nodes at least; node 0 always sits at tick 0, so the fill ends.
	int value = p_envelope->get_min() == 0 ? 64 : 0;
	// With no node, one goes to tick 0 and the next to tick 30; with one node only tick 30 is
	// added. The guard ends the loop after two tries even if add_position adds nothing.
	for (int guard = 0; p_envelope->get_node_count() < 2 && guard < 2; guard++)
		p_envelope->add_position(p_envelope->get_node_count() * 30, value, false);
}

// Expects the file to stand on the tag. p_samples receives the file's sample count and is null for
// songs, whose samples come from their own table.
TPLoader::Error TPLoader_IT::load_instrument(TPInstrument *p_instrument, int *p_samples) {
	char tag[4];
	file->get_byte_array((uint8_t *)tag, 4);
	if (check_file(file) != FILE_OK)
		return FILE_CORRUPTED;
	if (memcmp(tag, "IMPI", 4) != 0) {
		ERR_PRINT("IT TPLoader TPInstrument: Failed Identifier");
		return FILE_UNRECOGNIZED;
	}
	uint8_t skip[13];
	file->get_byte_array(skip, 13);
	// A value outside the enum is skipped, leaving the setting the instrument had.
	int nna = file->get_byte(), dct = file->get_byte(), dca = file->get_byte();
	if (nna <= 3)
		p_instrument->set_NNA_type((TPInstrument::NNA_Type)nna);
	if (dct <= 3)
		p_instrument->set_DC_type((TPInstrument::DC_Type)dct);
	if (dca <= 2)
		p_instrument->set_DC_action((TPInstrument::DC_Action)dca);
	int fadeout = file->get_word();
	// Clamped first, because the setter would refuse a larger value and leave the old fadeout.
	p_instrument->set_volume_fadeout(fadeout > 256 ? 256 : fadeout);
	p_instrument->set_pan_pitch_separation((int8_t)file->get_byte());
	p_instrument->set_pan_pitch_center(file->get_byte());
	p_instrument->set_volume_global_amount(file->get_byte());
	int pan = file->get_byte();
	p_instrument->set_pan_default_amount(pan & 0x7F);
	// Here the top bit means off: 0xA0 stores amount 32 with the default pan disabled.
	p_instrument->set_pan_default_enabled(!(pan & 0x80));
	p_instrument->set_volume_random_variation(file->get_byte());
	p_instrument->set_pan_random_variation(file->get_byte());
	file->get_word(); // tracker version
	int samples = file->get_byte();
	if (p_samples)
		*p_samples = samples;
	file->get_byte();
	char name[27];
	file->get_byte_array((uint8_t *)name, 26);
	name[26] = 0;
	p_instrument->set_name(name);
	int cutoff = file->get_byte(), reso = file->get_byte();
	// Here the top bit means on: 0xFF is cutoff 127 in use, 0x7F the same value not in use.
	p_instrument->set_filter_default_cutoff(cutoff & 0x7F);
	p_instrument->set_filter_use_default_cutoff(cutoff & 0x80);
	p_instrument->set_filter_default_resonance(reso & 0x7F);
	p_instrument->set_filter_use_default_resonance(reso & 0x80);
	file->get_dword(); // MIDI
	for (int k = 0; k < TPNote::NOTES; k++) {
		int note = file->get_byte(), s = file->get_byte();
		p_instrument->set_note_number(k, note > 119 ? 0 : note);
		// 0 means no sample in the file, so it must become EMPTY; 1 is slot 0.
		p_instrument->set_sample_number(k, (s >= 1 && s <= 99) ? s - 1 : TPNote::EMPTY);
	}
	load_envelope(p_instrument->get_volume_envelope());
	load_envelope(p_instrument->get_pan_envelope());
	bool filter = false;
	load_envelope(p_instrument->get_pitch_filter_envelope(), &filter);
	p_instrument->set_pitch_use_as_filter(filter);
	return check_file(file);
}

TPLoader::Error TPLoader_IT::load_instruments() {
	for (int i = 0; i < header.insnum; i++) {
		file->seek(table_offset() + 4 * i);
		// The table entry is read first, then followed to the instrument itself.
		file->seek(file->get_dword());
		Error err = load_instrument(song->get_instrument(i), nullptr);
		if (err != FILE_OK)
			return err;
	}
	return FILE_OK;
}

/* Entries */

TPLoader::Error TPLoader_IT::load_song(const char *p_file, TPSong *p_song, bool p_sampleset) {
	song = p_song;
	if (file->open(p_file, TPFileAccessWrapper::READ) != TPFileAccessWrapper::OK)
		return FILE_CANNOT_OPEN;
	char tag[4];
	file->get_byte_array((uint8_t *)tag, 4);
	// Tested before the song is reset, so a file of another format leaves the song as it was.
	if (memcmp(tag, "IMPM", 4) != 0) {
		ERR_PRINT("IT TPLoader TPSong: Failed Identifier");
		file->close();
		return FILE_UNRECOGNIZED;
	}
	Error err;
	if (p_sampleset) {
		song->reset(false, true, true, false);
		// The counts are needed to find the tables, but a sample set must not change tempo,
		// channels or other song settings.
		err = load_header(true);
		if (err == FILE_OK)
			err = load_samples();
		if (err == FILE_OK)
			err = load_instruments();
	} else {
		song->reset(true, true, true, true);
		// The steps run in this order, and each that reads seeks to its own place first, so it
		// does not matter where the one before stopped. load_header stays out of the list as it
		// takes an argument.
		Error (TPLoader_IT::*steps[])() = { &TPLoader_IT::load_orders, &TPLoader_IT::load_patterns, &TPLoader_IT::load_samples,
			&TPLoader_IT::load_effects, &TPLoader_IT::load_instruments, &TPLoader_IT::load_message };
		err = load_header(false);
		for (auto step : steps) {
			if (err != FILE_OK)
				break;
			err = (this->*step)();
		}
	}
	file->close();
	return err;
}

TPLoader::Error TPLoader_IT::load_instrument(const char *p_file, TPSong *p_song, int p_instr_idx) {
	ERR_FAIL_INDEX_V(p_instr_idx, TPSong::MAX_INSTRUMENTS, FILE_CANNOT_OPEN);
	if (file->open(p_file, TPFileAccessWrapper::READ) != TPFileAccessWrapper::OK)
		return FILE_CANNOT_OPEN;
	song = p_song;
	// The sample decoder looks at header.cmwt; clearing the header keeps a song loaded earlier
	// through this object from choosing the delta form.
	header = IT_Header();
	TPInstrument *ins = song->get_instrument(p_instr_idx);
	// Fields whose file value a setter refuses keep the defaults from this reset.
	ins->reset();
	int count = 0;
	Error err = load_instrument(ins, &count);
	// A file sample with no free slot left plays nothing (not slot 0).
	uint8_t exchange[TPSong::MAX_SAMPLES];
	memset(exchange, TPNote::EMPTY, sizeof(exchange));
	for (int k = 0; k < count && k < TPSong::MAX_SAMPLES && err == FILE_OK; k++) {
		file->seek(IT_INSTRUMENT_FILE_SIZE + IT_SAMPLE_HEADER_SIZE * k);
		int slot = -1;
		// Takes the first slot without sample data; the song's existing samples are not replaced.
		for (int s = 0; s < TPSong::MAX_SAMPLES && slot < 0; s++) {
			if (song->get_sample(s)->get_sample_data().is_null())
				slot = s;
		}
		if (slot < 0)
			break;
		exchange[k] = slot;
		err = load_sample(song->get_sample(slot));
		// A slot whose sample had no data stays free for the next one.
		if (song->get_sample(slot)->get_sample_data().is_null())
			exchange[k] = TPNote::EMPTY;
	}
	if (err == FILE_OK) {
		// The instrument still carries the file's own sample numbers. If the file's first sample
		// went to slot 12, notes with 0 now get 12. The range test also keeps EMPTY from being
		// used as an index.
		for (int n = 0; n < TPNote::NOTES; n++) {
			int s = ins->get_sample_number(n);
			if (s < TPSong::MAX_SAMPLES)
				ins->set_sample_number(n, exchange[s]);
		}
	}
	file->close();
	return err;
}
