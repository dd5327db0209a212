/*************************************************************************/
/*  tp_loader_mod.cpp                                                    */
/*************************************************************************/
#include "drivers/tundo/tp_loader_mod.h"

#include "core/error_macros.h"

#include <cstdio>
#include <cstring>

// C-5 rate by finetune nibble; nibbles 8..15 are the finetunes -8..-1.
static const int mod_fine_to_freq[16] = { 8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757, 7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280 };

// Six octaves, highest period first; index k stands for note k + 36.
static const uint16_t mod_period_table[72] = {
	1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907,
	856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
	428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
	214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
	107, 101, 95, 90, 85, 80, 75, 71, 67, 63, 60, 56,
	53, 50, 47, 45, 42, 40, 37, 35, 33, 31, 30, 28
};

enum {
	MOD_HEADER_SAMPLES = 31,
	// The offset follows from the layout load_song reads: a 20-byte name, 31 sample headers of 30
	// bytes, 2 song bytes and 128 order bytes add up to 1080.
	MOD_TAG_OFFSET = 1080,
	MOD_ROWS = 64,
};

// The tag is four raw bytes with no terminator, so it is compared by length; strcmp would run past
// its end.
bool TPLoader_MOD::tag_equal_to(const char *p_tag, const char *p_string) {
	return memcmp(p_tag, p_string, 4) == 0;
}

// 0 when the tag is not one of ours.
int TPLoader_MOD::channels_of_tag(const char *p_tag) {
	if (tag_equal_to(p_tag, "M.K.") || tag_equal_to(p_tag, "FLT4") || tag_equal_to(p_tag, "M!K!"))
		return 4;
	if (tag_equal_to(p_tag, "FLT8") || tag_equal_to(p_tag, "CD81"))
		return 8; // both tags name eight-channel modules
	// Counts spelled as digits are tried one by one: below ten as "TDZ4" or "4CHN", and for the
	// whole range as two digits and "CH", so "04CH" and "12CH" both match.
	for (int n = 1; n <= 32; n++) {
		char name[8];
		if (n <= 9) {
			snprintf(name, sizeof(name), "TDZ%d", n);
			if (tag_equal_to(p_tag, name))
				return n;
			snprintf(name, sizeof(name), "%dCHN", n);
			if (tag_equal_to(p_tag, name))
				return n;
		}
		snprintf(name, sizeof(name), "%02dCH", n);
		if (tag_equal_to(p_tag, name))
			return n;
	}
	return 0;
}

// The table falls as k rises, so the first entry not above the period is its lower neighbour and
// entry k - 1 its upper one. The closer of the two gives the note: 428 is entry 24, hence note 60.
static uint8_t mod_period_to_note(int p_period) {
	for (int k = 0; k < 72; k++) {
		int entry = mod_period_table[k];
		if (entry > p_period)
			continue;
		// A period above 1712 has no upper neighbour, so it takes the lowest note, 36; this test
		// also keeps k - 1 from going below zero.
		if (entry == p_period || k == 0)
			return k + 36;
		// Period 441 is 12 from 453 and 13 from 428, so it becomes 59; 440 is 13 and 12 away and
		// becomes 60. A tie would go to the higher note.
		return mod_period_table[k - 1] - p_period < p_period - entry ? k + 35 : k + 36;
	}
	// Periods under 28, the last entry, end up at the highest note, 71 + 36.
	return 107;
}

// Needs the cell with its first file byte on top. 0x01AC1C20 splits into sample 1, period 0x1AC
// (428), effect C and parameter 0x20, which gives instrument 0, note 60 and volume 32.
TPNote TPLoader_MOD::convert_cell(uint32_t p_cell) {
	TPNote n;
	int sample = ((p_cell >> 24) & 0xF0) | ((p_cell >> 12) & 0x0F);
	int period = (p_cell >> 16) & 0xFFF;
	int effect = (p_cell >> 8) & 0xF;
	int param = p_cell & 0xFF;

	n.instrument = sample == 0 ? TPNote::EMPTY : sample - 1;
	// Both values leave the note unset; without the test 0xFFF would turn into note 36 and 0 into
	// note 107.
	if (period != 0 && period != 0xFFF)
		n.note = mod_period_to_note(period);

	// Effect letters: A 0, B 1, C 2 ... Z 25.
	int command = TPNote::EMPTY;
	switch (effect) {
		case 0x0:
			command = param ? 'J' - 'A' : TPNote::EMPTY;
			break;
		case 0x1: command = 'F' - 'A'; break;
		case 0x2: command = 'E' - 'A'; break;
		case 0x3: command = 'G' - 'A'; break;
		case 0x4: command = 'H' - 'A'; break;
		case 0x5: command = 'L' - 'A'; break;
		case 0x6: command = 'K' - 'A'; break;
		case 0x7: command = 'R' - 'A'; break;
		case 0x8: command = 'X' - 'A'; break;
		case 0x9: command = 'O' - 'A'; break;
		case 0xA: command = 'D' - 'A'; break;
		case 0xB: command = 'B' - 'A'; break;
		case 0xC:
			// Set volume goes to the note's volume field and leaves the command empty, so the
			// parameter is cleared as well.
			n.volume = param > 64 ? 64 : param;
			param = 0;
			break;
		case 0xD:
			command = 'C' - 'A';
			// The row is stored as two decimal digits: 0x32 means row 32, not 50.
			param = (param >> 4) * 10 + (param & 0xF);
			break;
		case 0xE: {
			int y = param & 0xF;
			// The high nibble picks the sub-effect and y is its value. Fine slides mark themselves
			// with an F nibble, so 0xA3 becomes D with 0x3F (up) and 0xB3 becomes D with 0xF3
			// (down).
			switch (param >> 4) {
				case 0x1: command = 'F' - 'A', param = 0xF0 + y; break;
				case 0x2: command = 'E' - 'A', param = 0xF0 + y; break;
				case 0x4: command = 'S' - 'A', param = 0x30 + (y & 3); break;
				case 0x6: command = 'S' - 'A', param = 0xB0 + y; break;
				case 0x7: command = 'S' - 'A', param = 0x40 + (y & 3); break;
				case 0x8: command = 'S' - 'A'; break;
				case 0x9: command = 'Q' - 'A', param = y; break;
				case 0xA: command = 'D' - 'A', param = y * 16 + 0x0F; break;
				case 0xB: command = 'D' - 'A', param = 0xF0 + y; break;
				case 0xC: command = 'S' - 'A'; break;
				case 0xD: command = 'S' - 'A'; break;
				case 0xE: command = 'S' - 'A', param = 0x60 + y; break;
				default: param = 0; break; // filter, glissando, finetune, invert loop
			}
		} break;
		case 0xF:
			command = param < 0x20 ? 'A' - 'A' : 'T' - 'A';
			break;
	}
	n.command = command;
	// A note without a command thus ends up with parameter 0; for effect C it was cleared above.
	n.parameter = command == TPNote::EMPTY && effect != 0xC ? 0 : param;
	return n;
}

// The channel tag is tested before the song is reset, so an unrecognised file leaves the song as
// it was. Later failures return with the song already partly overwritten.
TPLoader::Error TPLoader_MOD::load_song(const char *p_file, TPSong *p_song, bool) {
	if (file->open(p_file, TPFileAccessWrapper::READ) != TPFileAccessWrapper::OK)
		return FILE_CANNOT_OPEN;

	char tag[4];
	file->seek(MOD_TAG_OFFSET);
	file->get_byte_array((uint8_t *)tag, 4);
	int channels = file->eof_reached() ? 0 : channels_of_tag(tag);
	if (channels == 0) {
		file->close();
		return FILE_UNRECOGNIZED;
	}
	file->seek(0);
	// Words and cells are stored high byte first; convert_cell depends on this order.
	file->set_endian_conversion(true);

	p_song->reset(true, true, true, true);
	// Cells name samples directly, so sample slot i must hold the file's sample i + 1.
	p_song->set_instruments(false);
	char name[23];
	file->get_byte_array((uint8_t *)name, 20);
	name[20] = 0;
	p_song->set_name(name);
	p_song->set_old_effects(true);
	p_song->set_linear_slides(false);
	p_song->set_compatible_gxx(true);

	TPSampleManager *sm = TPSampleManager::get_singleton();
	for (int i = 0; i < MOD_HEADER_SAMPLES; i++) {
		file->get_byte_array((uint8_t *)name, 22);
		name[22] = 0;
		// Lengths and loop points are stored in 16-bit words; doubling them gives bytes, which are
		// also frames for this 8-bit mono data.
		uint32_t length = file->get_word() * 2u;
		int finetune = file->get_byte() & 0xF;
		int volume = file->get_byte();
		uint32_t loop_start = file->get_word() * 2u;
		uint32_t loop_length = file->get_word() * 2u;
		TPSample *sample = p_song->get_sample(i);
		if (length) {
			// A missing sample manager is reported the same way as a failed allocation. Past this
			// point a non-null id means that sm is usable.
			TPSample_ID id = sm ? sm->create(false, false, length) : TPSample_ID();
			if (id.is_null()) {
				file->close();
				return FILE_OUT_OF_MEMORY;
			}
			// A loop length of one word, 2 bytes, is the format's way of saying there is no loop.
			if (loop_length > 2)
				set_sample_loop(id, loop_start, loop_start + loop_length, TP_LOOP_FORWARD);
			sm->set_c5_freq(id, mod_fine_to_freq[finetune]);
			sample->set_sample_data(id);
		}
		sample->set_name(name);
		sample->set_default_volume(volume);
	}
	// The Amiga's layout: of each four channels the outer two play on the
	// left (pan 0), the inner two on the right (64).
	for (int c = 0; c < channels; c++)
		p_song->set_channel_pan(c, (c % 4 == 1 || c % 4 == 2) ? 64 : 0);

	int song_length = file->get_byte();
	file->get_byte(); // restart position
	// Patterns are counted over the whole table: a pattern named only past
	// the song length still sits in the file before the sample data.
	int pattern_count = 0;
	for (int i = 0; i < 128; i++) {
		int value = file->get_byte();
		p_song->set_order(i, i < song_length ? value : 255);
		if (i < song_length && value >= TPSong::MAX_PATTERNS) {
			file->close();
			return FILE_CORRUPTED;
		}
		// With song length 1 and a table starting 0, 3, the count is 4: four patterns are read
		// although one is played.
		if (value < TPSong::MAX_PATTERNS && value + 1 > pattern_count)
			pattern_count = value + 1;
	}
	file->get_dword(); // the tag
	if (check_file(file) != FILE_OK) {
		file->close();
		return FILE_CORRUPTED;
	}

	// Cells are stored row by row with the channels side by side, 4 bytes each, so a four-channel
	// pattern takes 1024 bytes.
	for (int p = 0; p < pattern_count; p++) {
		TPPattern *pattern = p_song->get_pattern(p);
		for (int row = 0; row < MOD_ROWS; row++) {
			for (int c = 0; c < channels; c++)
				pattern->set_note(c, row, convert_cell(file->get_dword()));
		}
	}
	if (check_file(file) != FILE_OK) {
		file->close();
		return FILE_CORRUPTED;
	}

	// Sample data has no offsets: it follows the patterns in slot order, and slots of length 0
	// take no bytes. Skipping or reordering a slot would shift the data of those after it.
	for (int i = 0; i < MOD_HEADER_SAMPLES; i++) {
		TPSample_ID id = p_song->get_sample(i)->get_sample_data();
		if (id.is_null())
			continue;
		int32_t size = sm->get_size(id);
		// Signed 8-bit values are scaled to 16 bits: -128 becomes -32768 and 127 becomes 32512.
		for (int32_t f = 0; f < size; f++)
			sm->set_data(id, f, (int16_t)((int8_t)file->get_byte() * 256), 0);
		if (check_file(file) != FILE_OK) {
			file->close();
			return FILE_CORRUPTED;
		}
	}
	file->close();
	return FILE_OK;
}
