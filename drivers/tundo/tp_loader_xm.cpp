/*************************************************************************/
/*  tp_loader_xm.cpp                                                     */
/*************************************************************************/
#include "drivers/tundo/tp_loader_xm.h"

#include "core/error_macros.h"
#include "drivers/tundo/tp_tables.h"

#include <cstring>

// Loads extended modules and single instruments into a TPSong, translating cells, envelopes and
// delta-coded samples on the way. load_song reads the header, then the patterns, then the
// instruments, relying on the stated sizes to find where each block ends. load_instrument reads
// its own short header; both hand the instrument body to load_instrument_internal, which places
// samples in free song slots and maps notes to them. The methods share one file position and the
// song pointer, so blocks must be read in file order.
enum {
	XM_ORDER_TABLE_END = 336,
	XM_MAX_CHANNELS = 64,
	XM_MAX_INSTRUMENT_SAMPLES = 16,
	XM_ENVELOPE_NODES = 12,
};

// Maps the volume byte onto the song's single volume scale, where ranges of values stand for
// slides, panning, portamento and vibrato. 0x10 to 0x50 are plain volumes 0 to 64.
static uint8_t xm_volume_column(int x) {
	int n = x & 0xF;
	// The target ranges hold ten values each, so larger nibbles are capped: 0x6C becomes 95 + 9 =
	// 104 and does not spill into the next range.
	int n9 = n < 9 ? n : 9;
	if (x < 0x10)
		return TPNote::EMPTY; // "nothing": a set volume here would silence the note
	if (x <= 0x50)
		return x - 0x10;
	if (x < 0x60)
		return TPNote::EMPTY;
	switch (x >> 4) {
		case 0x6: return 95 + n9;
		case 0x7: return 85 + n9;
		case 0x8: return 75 + n9;
		case 0x9: return 65 + n9;
		case 0xB: return 203 + n9;
		case 0xC: {
			// Spreads 0..15 over 0..64: 8 gives 34, and 15 gives 65, which is capped to 64.
			int pan = n * 65 / 15;
			return 128 + (pan < 64 ? pan : 64);
		}
		// 0xFF is what load_patterns fills in for an absent volume, so it cannot count as a
		// portamento.
		case 0xF: return x == 0xFF ? TPNote::EMPTY : 193 + n * 9 / 15;
	}
	return TPNote::EMPTY; // vibrato speed, panning slides
}

// Extended effect 0xXY into the song's commands.
static void xm_extended(TPNote &r_n, int p_param) {
	int y = p_param & 0xF;
	int command = 'S' - 'A', param = p_param;
	switch (p_param >> 4) {
		case 0x1: command = 'F' - 'A', param = 0xF0 + y; break;
		case 0x2: command = 'E' - 'A', param = 0xF0 + y; break;
		case 0x9: command = 'Q' - 'A', param = y; break;
		case 0xA: command = 'D' - 'A', param = y * 16 + 0x0F; break;
		case 0xB: command = 'D' - 'A', param = 0xF0 + y; break;
		default: break;
	}
	int x = p_param >> 4;
	// These five are dropped when their value is zero. 0xA0 would otherwise turn into D with 0x0F,
	// which the IT command set reads as a slide down by 15.
	if ((x == 0x1 || x == 0x2 || x == 0x9 || x == 0xA || x == 0xB) && y == 0) {
		command = TPNote::EMPTY;
		param = 0;
	}
	r_n.command = command;
	r_n.parameter = param;
}

// Takes the five cell bytes as load_patterns delivers them, with 255 for an absent note,
// instrument, volume or effect. Note 49 becomes 60.
TPNote TPLoader_XM::convert_cell(uint8_t p_note, uint8_t p_instrument, uint8_t p_volume, uint8_t p_effect, uint8_t p_parameter) {
	TPNote n;
	// 1..96 are pitches from the lowest C, 97 is key off; 0 is "no note".
	if (p_note == 97)
		n.note = TPNote::OFF;
	else if (p_note >= 1 && p_note < 97)
		n.note = p_note + 11;
	n.instrument = (p_instrument >= 1 && p_instrument <= 99) ? p_instrument - 1 : TPNote::EMPTY;
	n.volume = xm_volume_column(p_volume);
	if (p_effect == TPNote::EMPTY)
		return n;
	n.parameter = p_parameter;
	// Indexed by effect number; 0 means no command. Numbers 14 and 15 are handled by their own
	// branches below, before the letter is used.
	static const int8_t commands[30] = { 'J', 'F', 'E', 'G', 'H', 'L', 'K', 'R', 'X', 'O', 'D', 'B', 'M', 'C', 'S', 'A', 'V', 'W', 0, 0,
		0, 0, 0, 0, 0, 'P', 0, 'Q', 0, 'I' };
	int letter = p_effect < 30 ? commands[p_effect] : 0;
	if (p_effect == 0 && p_parameter == 0)
		letter = 0; // an empty arpeggio would repeat the last one
	if (p_effect == 14) {
		xm_extended(n, p_parameter);
	} else if (p_effect == 15) {
		// Parameters under 0x20 set the speed, the rest the tempo.
		n.command = p_parameter < 0x20 ? 'A' - 'A' : 'T' - 'A';
	} else if (p_effect == 20) {
		// Key off as an effect becomes a note, but does not replace one already in the cell.
		if (n.note == TPNote::EMPTY)
			n.note = TPNote::OFF;
		n.parameter = 0;
	} else if (letter) {
		n.command = letter - 'A';
	} else {
		n.parameter = 0;
	}
	return n;
}

TPLoader::Error TPLoader_XM::load_patterns() {
	for (int i = 0; i < header.patterns_used; i++) {
		file->get_dword(); // header length
		file->get_byte(); // packing type
		int rows = file->get_word();
		int packed = file->get_word();
		// The row count is checked before it reaches set_length and the loop below.
		if (check_file(file) != FILE_OK || rows < 1 || rows > TPPattern::MAX_LEN)
			return FILE_CORRUPTED;
		TPPattern *pattern = song->get_pattern(i);
		pattern->set_length(rows);
		// An empty pattern has its length but no cell bytes; reading on would consume the next
		// pattern's header.
		if (packed == 0)
			continue;
		uint32_t end = file->get_pos() + packed;
		for (int row = 0; row < rows; row++) {
			for (int c = 0; c < header.channels_used; c++) {
				uint8_t b[5] = { 255, 255, 255, 255, 0 };
				uint8_t first = file->get_byte();
				// With the top bit set, the low five bits tell which fields follow: 0x83 brings
				// note and instrument. Without it the byte is the note itself and the other four
				// fields all follow.
				if (first & 0x80) {
					for (int k = 0; k < 5; k++) {
						if (first & (1 << k))
							b[k] = file->get_byte();
					}
				} else {
					b[0] = first;
					for (int k = 1; k < 5; k++)
						b[k] = file->get_byte();
				}
				pattern->set_note(c, row, convert_cell(b[0], b[1], b[2], b[3], b[4]));
			}
		}
		// The stated size is where the next pattern starts.
		file->seek(end);
		if (check_file(file) != FILE_OK)
			return FILE_CORRUPTED;
	}
	return FILE_OK;
}

// Nodes are pairs of tick and value. p_offset shifts the values: panning is stored as 0..64 and
// becomes -32..32 with an offset of -32. p_default fills in when the file gives too few nodes.
static void xm_load_envelope(TPEnvelope *p_env, const uint16_t *p_nodes, int p_count, int p_offset, int p_default) {
	if (p_count > XM_ENVELOPE_NODES)
		p_count = XM_ENVELOPE_NODES;
	for (int i = 0; i < p_count; i++)
		p_env->add_position(p_nodes[i * 2], (int16_t)p_nodes[i * 2 + 1] + p_offset, true);
	// Two nodes at least; node 0 always sits at tick 0, so tick 20 and on
	// are free and the fill ends.
	for (int guard = 0; p_env->get_node_count() < 2 && guard < 2; guard++)
		p_env->add_position(p_env->get_node_count() * 20, p_default, true);
}

// Shared by both formats: a song passes the instrument's start, size and sample count, while an
// instrument file passes placeholders and has its count read here. All sample headers come before
// all sample data, hence the two loops over the samples.
TPLoader::Error TPLoader_XM::load_instrument_internal(TPInstrument *p_instr, bool p_xi, uint32_t p_cpos, uint32_t p_hsize, int p_sampnum) {
	// Song slot for each of the instrument's samples, -1 while unassigned.
	int exchange[XM_MAX_INSTRUMENT_SAMPLES];
	for (int &e : exchange)
		e = -1;
	uint8_t map[96];
	file->get_byte_array(map, 96);
	uint16_t vol_nodes[XM_ENVELOPE_NODES * 2], pan_nodes[XM_ENVELOPE_NODES * 2];
	file->get_word_array(vol_nodes, XM_ENVELOPE_NODES * 2);
	file->get_word_array(pan_nodes, XM_ENVELOPE_NODES * 2);
	uint8_t b[8]; // node counts, volume sustain/loop, pan sustain/loop
	file->get_byte_array(b, 8);
	int vol_type = file->get_byte(), pan_type = file->get_byte();
	TPEnvelope *vol = p_instr->get_volume_envelope(), *pan = p_instr->get_pan_envelope();
	vol->reset();
	vol->set_enabled(vol_type & 1);
	vol->set_sustain_loop_enabled(vol_type & 2);
	vol->set_loop_enabled(vol_type & 4);
	pan->reset();
	pan->set_enabled(pan_type & 1);
	pan->set_sustain_loop_enabled(pan_type & 2);
	pan->set_loop_enabled(pan_type & 4);
	file->get_dword(); // automatic vibrato
	// Drops the low four bits before the cap, so 1024 becomes 64.
	int fadeout = file->get_word() >> 4;
	p_instr->set_volume_fadeout(fadeout > TPInstrument::MAX_FADEOUT ? TPInstrument::MAX_FADEOUT : fadeout);
	file->get_word();
	xm_load_envelope(vol, vol_nodes, b[0], 0, 64);
	xm_load_envelope(pan, pan_nodes, b[1], -32, 0);
	vol->set_loop_begin(b[3]);
	vol->set_loop_end(b[4]);
	// The format has one sustain node, so the sustain loop begins and ends on it.
	vol->set_sustain_loop_end(b[2]);
	vol->set_sustain_loop_begin(b[2]);
	pan->set_loop_begin(b[6]);
	pan->set_loop_end(b[7]);
	pan->set_sustain_loop_end(b[5]);
	pan->set_sustain_loop_begin(b[5]);

	int samples = p_sampnum;
	if (p_xi) {
		uint8_t skip[20];
		file->get_byte_array(skip, 20);
		samples = file->get_word();
	} else {
		// The size is the file's, unsigned: its end may lie past 4 GiB.
		uint64_t end = (uint64_t)p_cpos + p_hsize;
		if (end > UINT32_MAX)
			return FILE_CORRUPTED;
		// Skips what is left of the instrument header. A stated size smaller than what was already
		// read does not move the position back.
		if (end > file->get_pos())
			file->seek((uint32_t)end);
	}
	if (check_file(file) != FILE_OK)
		return FILE_CORRUPTED;

	TPSampleManager *sm = TPSampleManager::get_singleton();
	uint32_t bytes[XM_MAX_INSTRUMENT_SAMPLES] = {};
	bool bits16[XM_MAX_INSTRUMENT_SAMPLES] = {};
	for (int k = 0; k < samples; k++) {
		if (k >= XM_MAX_INSTRUMENT_SAMPLES) {
			file->close();
			return FILE_CORRUPTED;
		}
		// A slot counts as free when it has no data and this instrument has not taken it. The
		// second test matters for empty samples: if sample 0 has no data and sits in slot 0,
		// sample 1 would otherwise be given slot 0 too.
		int slot = -1;
		for (int s = 0; s < TPSong::MAX_SAMPLES && slot < 0; s++) {
			if (song->get_sample(s)->get_sample_data().is_null()) {
				bool taken = false;
				for (int e : exchange)
					taken = taken || e == s;
				if (!taken)
					slot = s;
			}
		}
		if (slot < 0) {
			file->close();
			return FILE_CORRUPTED;
		}
		uint32_t length = file->get_dword();
		uint32_t loop_start = file->get_dword();
		uint32_t loop_length = file->get_dword();
		int volume = file->get_byte();
		int8_t finetune = (int8_t)file->get_byte();
		int type = file->get_byte();
		int pan_value = file->get_byte();
		int8_t relative = (int8_t)file->get_byte();
		file->get_byte();
		char name[23];
		file->get_byte_array((uint8_t *)name, 22);
		name[22] = 0;
		if (check_file(file) != FILE_OK) {
			file->close();
			return FILE_CORRUPTED;
		}
		// Data follows the headers; none can be longer than the file.
		if (length > bytes_left(file)) {
			file->close();
			ERR_FAIL_V(FILE_CORRUPTED);
		}
		// Kept in bytes for finding the next sample's data; length and loop points are halved to
		// frames below for 16-bit samples.
		bytes[k] = length;
		bits16[k] = type & 0x10;
		if (bits16[k]) {
			length /= 2;
			loop_start /= 2;
			loop_length /= 2;
		}
		TPSample *sample = song->get_sample(slot);
		sample->set_default_volume(volume);
		if (length > 0 && sm) {
			TPSample_ID id = sm->create(bits16[k], false, length);
			sample->set_sample_data(id);
			if (!id.is_null()) {
				// The low two bits choose the loop: 0 is none, 1 forward, 2 and 3 back and forth.
				TPSample_Loop_Type loop = (type & 3) == 0 ? TP_LOOP_NONE : ((type & 2) ? TP_LOOP_BIDI : TP_LOOP_FORWARD);
				set_sample_loop(id, loop_start, loop_start + loop_length, loop);
				sm->set_c5_freq(id, TPTables::get_linear_frequency(TPTables::get_linear_period(2 * (relative + 48), finetune)));
			}
		}
		sample->set_pan_enabled(true);
		// Scales 0..255 to 0..64, so 128 becomes 32.
		sample->set_pan(pan_value * 64 / 255);
		sample->set_name(name);
		exchange[k] = slot;
	}

	for (int k = 0; k < samples; k++) {
		TPSample_ID id = song->get_sample(exchange[k])->get_sample_data();
		uint32_t start = file->get_pos();
		if (bytes[k] > bytes_left(file)) {
			file->close();
			ERR_FAIL_V(FILE_CORRUPTED);
		}
		// Null when the sample is empty or its allocation failed; its bytes are then skipped by
		// the seek below.
		if (!id.is_null()) {
			int32_t size = sm->get_size(id);
			// Values are stored as differences from the one before: 10, 5, -3 decode to 10, 15,
			// 12. The casts make the sum wrap at the sample's width, as the format expects: in 8
			// bits 100 + 100 gives -56.
			int16_t sum = 0;
			for (int32_t f = 0; f < size; f++) {
				if (bits16[k]) {
					sum = (int16_t)(sum + (int16_t)file->get_word());
					sm->set_data(id, f, sum, 0);
				} else {
					sum = (int8_t)(sum + (int8_t)file->get_byte());
					sm->set_data(id, f, (int16_t)(sum * 256), 0);
				}
			}
		}
		if (check_file(file) != FILE_OK) {
			file->close();
			return FILE_CORRUPTED;
		}
		// Samples without data (or an odd last byte) still take their bytes.
		file->seek(start + bytes[k]);
	}
	for (int n = 0; n < 96; n++) {
		// The offset of 12 matches convert_cell, where the file's note 1 becomes 12. Entries
		// naming a sample the instrument lacks leave their note unmapped.
		if (map[n] < XM_MAX_INSTRUMENT_SAMPLES && map[n] < samples && exchange[map[n]] >= 0)
			p_instr->set_sample_number(n + 12, exchange[map[n]]);
	}
	return FILE_OK;
}

TPLoader::Error TPLoader_XM::load_song(const char *p_file, TPSong *p_song, bool) {
	song = p_song;
	if (file->open(p_file, TPFileAccessWrapper::READ) != TPFileAccessWrapper::OK)
		return FILE_CANNOT_OPEN;
	file->get_byte_array(header.idtext, 17);
	header.idtext[17] = 0;
	file->get_byte_array(header.songname, 20);
	header.songname[20] = 0;
	header.hex1a = file->get_byte();
	// This marker byte decides whether the file is accepted, and it is tested before the reset so
	// that a refused file leaves the song unchanged.
	if (header.hex1a != 0x1A || file->eof_reached()) {
		file->close();
		return FILE_UNRECOGNIZED;
	}
	song->reset(true, true, true, true);
	song->set_name((const char *)header.songname);
	file->get_byte_array(header.trackername, 20);
	header.trackername[20] = 0;
	header.version = file->get_word();
	header.headersize = file->get_dword();
	header.songlength = file->get_word();
	header.restart_pos = file->get_word();
	header.channels_used = file->get_word();
	header.patterns_used = file->get_word();
	header.instruments_used = file->get_word();
	header.use_linear_freq = file->get_word();
	song->set_linear_slides(header.use_linear_freq != 0);
	header.speed = file->get_word();
	header.tempo = file->get_word();
	song->set_speed(header.speed);
	song->set_tempo(header.tempo);
	song->set_instruments(true);
	file->get_byte_array(header.orderlist, 256);
	for (int i = 0; i < header.songlength && i < TPSong::MAX_ORDERS; i++)
		song->set_order(i, header.orderlist[i]);
	// The song has no room beyond these; a file claiming more is refused.
	if (check_file(file) != FILE_OK || header.channels_used > XM_MAX_CHANNELS || header.patterns_used > TPSong::MAX_PATTERNS ||
			header.instruments_used > TPSong::MAX_INSTRUMENTS) {
		file->close();
		return FILE_CORRUPTED;
	}
	// The reads above already add up to this offset: 60 bytes up to the version, 20 of settings
	// and 256 orders.
	file->seek(XM_ORDER_TABLE_END);

	if (load_patterns() != FILE_OK) {
		file->close();
		return FILE_CORRUPTED;
	}
	for (int i = 0; i < header.instruments_used; i++) {
		// The instrument's size counts from here, its own size field included.
		uint32_t pos = file->get_pos();
		uint32_t hsize = file->get_dword();
		char name[23];
		file->get_byte_array((uint8_t *)name, 22);
		name[22] = 0;
		TPInstrument *ins = song->get_instrument(i);
		ins->set_name(name);
		file->get_byte(); // type
		int samples = file->get_word();
		if (check_file(file) != FILE_OK) {
			file->close();
			return FILE_CORRUPTED;
		}
		if (samples == 0) {
			// An end past 4 GiB wrapped back into the file already read.
			if ((uint64_t)pos + hsize > UINT32_MAX) {
				file->close();
				return FILE_CORRUPTED;
			}
			// With a size of 0 the seek would go back to this header's start, so the position
			// stays behind the fields just read.
			if (hsize != 0)
				file->seek(pos + hsize);
			continue;
		}
		file->get_dword(); // sample header size
		Error err = load_instrument_internal(ins, false, pos, hsize, samples);
		if (err != FILE_OK) {
			ERR_PRINT("Error loading instrument");
			file->close();
			return err;
		}
	}
	file->close();
	return FILE_OK;
}

// Adds one instrument to an existing song: nothing is reset, and its samples go into slots still
// free. The index is checked before the file is opened.
TPLoader::Error TPLoader_XM::load_instrument(const char *p_file, TPSong *p_song, int p_instr_idx) {
	if (p_instr_idx < 0 || p_instr_idx >= TPSong::MAX_INSTRUMENTS)
		return FILE_CANNOT_OPEN;
	if (file->open(p_file, TPFileAccessWrapper::READ) != TPFileAccessWrapper::OK)
		return FILE_CANNOT_OPEN;
	song = p_song;
	uint8_t id[21];
	file->get_byte_array(id, 21);
	if (memcmp(id, "Extended", 8) != 0) {
		file->close();
		return FILE_UNRECOGNIZED;
	}
	char name[23];
	file->get_byte_array((uint8_t *)name, 22);
	name[22] = 0;
	TPInstrument *ins = song->get_instrument(p_instr_idx);
	ins->set_name(name);
	uint8_t skip[23];
	file->get_byte_array(skip, 23); // marker, tracker name, version
	// Start and size are not used for this format, and the sample count of -1 is replaced by the
	// one in the file.
	Error err = load_instrument_internal(ins, true, 0, 0, -1);
	file->close();
	// Failures inside the instrument body are all reported as a corrupted file.
	return err == FILE_OK ? FILE_OK : FILE_CORRUPTED;
}
