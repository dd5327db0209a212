/*************************************************************************/
/*  tp_loader_s3m.cpp                                                    */
/*************************************************************************/
#include "drivers/tundo/tp_loader_s3m.h"

#include "core/error_macros.h"

#include <cstring>

// Builds a song by following the offsets in the module's header. load_song opens the file, lets
// load_header fill the header and both offset tables, and resets the song once that has succeeded;
// set_header then copies the settings over. load_samples and load_patterns run last, seeking to a
// table entry before each sample or pattern is decoded. Their loops trust the header's counts, so
// load_header has to check those first. The helpers leave the file open on failure, and load_song
// closes it.
TPLoader::Error TPLoader_S3M::load_header() {
	file->get_byte_array((uint8_t *)header.songname, 28);
	header.songname[27] = 0;
	header.t1a = file->get_byte();
	header.type = file->get_byte();
	file->get_byte_array(header.unused1, 2);
	header.ordnum = file->get_word();
	header.insnum = file->get_word();
	header.patnum = file->get_word();
	header.flags = file->get_word();
	header.tracker = file->get_word();
	header.fileformat = file->get_word();
	file->get_byte_array((uint8_t *)header.scrm, 4);
	header.scrm[4] = 0;
	// Tested before the counts are used, so a foreign file is reported as unrecognised rather than
	// corrupted.
	if (strcmp(header.scrm, "SCRM") != 0)
		return FILE_UNRECOGNIZED;
	header.mastervol = file->get_byte();
	header.initspeed = file->get_byte();
	header.inittempo = file->get_byte();
	header.mastermult = file->get_byte();
	header.ultraclick = file->get_byte();
	header.pantable = file->get_byte();
	file->get_byte_array(header.unused2, 8);
	header.special = file->get_word();
	file->get_byte_array(header.channels, 32);

	// The tables bound what a file may claim.
	if (header.ordnum > 300 || header.insnum > TPSong::MAX_SAMPLES || header.patnum > TPSong::MAX_PATTERNS)
		return FILE_CORRUPTED;
	// The order list, sample pointers and pattern pointers follow one another with no gaps, so
	// they must be read in this sequence.
	file->get_byte_array(header.orderlist, header.ordnum);
	for (int i = 0; i < header.insnum; i++)
		sample_parapointers[i] = file->get_word() * 16;
	for (int i = 0; i < header.patnum; i++)
		pattern_parapointers[i] = file->get_word() * 16;
	// The value 252 says that 32 panning bytes follow the pointers.
	if (header.pantable == 252)
		file->get_byte_array(header.pannings, 32);
	return check_file(file);
}

void TPLoader_S3M::set_header() {
	song->set_name(header.songname);
	song->set_row_highlight_minor(4);
	song->set_row_highlight_major(16);
	song->set_mixing_volume(header.mastervol);
	song->set_linear_slides(false);
	song->set_old_effects(!(header.flags & 0x40));
	song->set_compatible_gxx(true);
	song->set_global_volume(header.mastermult);
	song->set_speed(header.initspeed);
	song->set_tempo(header.inittempo);
	for (int i = 0; i < header.ordnum; i++)
		song->set_order(i, header.orderlist[i]);
}

TPLoader::Error TPLoader_S3M::load_sample(TPSample *p_sample) {
	int type = file->get_byte();
	char name[29];
	file->get_byte_array((uint8_t *)name, 12);
	// The offset comes as its high byte and then a low word, in units of 16 bytes: 0x01 and 0x0002
	// give 0x10002 * 16 = 0x100020.
	uint32_t data_pos = file->get_byte() << 16;
	data_pos = (data_pos | file->get_word()) * 16;
	uint32_t length = file->get_dword();
	uint32_t loop_begin = file->get_dword();
	uint32_t loop_end = file->get_dword();
	int volume = file->get_byte();
	file->get_byte(); // reserved
	file->get_byte(); // packing
	int flags = file->get_byte();
	uint32_t c2speed = file->get_dword();
	uint8_t unused[12];
	file->get_byte_array(unused, 12);
	// Overwrites the 12 bytes read into the same buffer before; the sample keeps this longer name.
	file->get_byte_array((uint8_t *)name, 28);
	name[28] = 0;
	char tag[5];
	file->get_byte_array((uint8_t *)tag, 4);
	tag[4] = 0;
	p_sample->set_default_volume(volume);
	p_sample->set_name(name);
	if (check_file(file) != FILE_OK) {
		// Tells load_samples that the file itself ended, unlike the other errors here, which
		// concern one slot.
		cut_short = true;
		return FILE_CORRUPTED;
	}
	// An empty slot still keeps its name and volume, which were set above.
	if (type == 0)
		return FILE_OK;
	if (type != 1 || strcmp(tag, "SCRS") != 0) {
		ERR_PRINT("Not an S3M TPSample!");
		return FILE_CORRUPTED;
	}

	bool stereo = flags & 2, bits16 = flags & 4;
	int channels = stereo ? 2 : 1, width = bits16 ? 2 : 1;
	file->seek(data_pos);
	if (length == 0)
		return FILE_OK;
	// The product is taken in 64 bits: a length of 0x80000000 in 16-bit stereo would wrap to 0 in
	// 32 bits and pass. The check comes after the seek because it measures from the data's start.
	if ((uint64_t)length * channels * width > bytes_left(file)) {
		cut_short = true;
		ERR_FAIL_V(FILE_CORRUPTED);
	}
	TPSampleManager *sm = TPSampleManager::get_singleton();
	TPSample_ID id = sm ? sm->create(bits16, stereo, length) : TPSample_ID();
	if (id.is_null())
		return FILE_OUT_OF_MEMORY;
	// Stereo data is stored one whole channel after the other, not interleaved.
	for (int c = 0; c < channels; c++) {
		for (uint32_t i = 0; i < length; i++) {
			// Subtracting the midpoint makes the data signed: byte 128 becomes 0 and byte 255
			// becomes 127 * 256 = 32512.
			int value = bits16 ? (int)file->get_word() - 32768 : ((int)file->get_byte() - 128) * 256;
			sm->set_data(id, i, (int16_t)value, c);
		}
	}
	set_sample_loop(id, loop_begin, loop_end, (flags & 1) ? TP_LOOP_FORWARD : TP_LOOP_NONE);
	// load_pattern keeps the file's octave numbers, so its C-4 is note 48, one octave under 60.
	// Doubling the rate makes note 48 play at c2speed.
	sm->set_c5_freq(id, c2speed * 2);
	p_sample->set_sample_data(id);
	// The frame after the loop's last repeats its first, for interpolation.
	if ((flags & 1) && loop_end < length && loop_begin < loop_end) {
		for (int c = 0; c < channels; c++)
			sm->set_data(id, loop_end, sm->get_data(id, loop_begin, c), c);
	}
	return FILE_OK;
}

TPLoader::Error TPLoader_S3M::load_samples() {
	for (int i = 0; i < header.insnum; i++) {
		file->seek(sample_parapointers[i]);
		// The result is not looked at: a slot that is not a PCM sample stays without data and
		// loading goes on. Only cut_short ends the loop.
		load_sample(song->get_sample(i));
		if (cut_short)
			return FILE_CORRUPTED;
		sample_count++;
	}
	return FILE_OK;
}

TPLoader::Error TPLoader_S3M::load_pattern(TPPattern *p_pattern) {
	uint32_t packed = file->get_word();
	p_pattern->set_length(64);
	uint32_t counter = 0;
	int row = 0;
	// Ends after 64 rows or once the bytes consumed exceed the stated size, whichever is first; a
	// size too small leaves the remaining rows untouched.
	while (row <= 63 && counter <= packed) {
		int b = file->get_byte();
		counter++;
		if (file->eof_reached())
			break;
		TPNote n;
		// A zero byte ends the row. Other bytes hold the channel in the low five bits and flags
		// for what follows: 0x63 is channel 3 with note, instrument and volume.
		if (b == 0) {
			row++;
			continue;
		}
		int channel = b & 31;
		if (b & 0x20) {
			// The high nibble is the octave and the low one the semitone, so 0x45 is 4 * 12 + 5 =
			// 53.
			int note = file->get_byte();
			if (note == 254)
				n.note = TPNote::CUT;
			else if (note != 255)
				n.note = (note >> 4) * 12 + (note & 15);
			n.instrument = file->get_byte() - 1;
			counter += 2;
		}
		if (b & 0x40) {
			int volume = file->get_byte();
			n.volume = volume > 64 ? 64 : volume;
			counter++;
		}
		if (b & 0x80) {
			n.command = file->get_byte() - 1;
			n.parameter = file->get_byte();
			counter += 2;
		}
		p_pattern->set_note(channel, row, n);
	}
	return check_file(file);
}

TPLoader::Error TPLoader_S3M::load_patterns() {
	for (int i = 0; i < header.patnum; i++) {
		file->seek(pattern_parapointers[i]);
		// Patterns are decoded in file order, and the first failure ends the load with the earlier
		// ones already in the song.
		Error err = load_pattern(song->get_pattern(i));
		if (err != FILE_OK)
			return err;
		pattern_count++;
	}
	return FILE_OK;
}

TPLoader::Error TPLoader_S3M::load_song(const char *p_file, TPSong *p_song, bool) {
	song = p_song;
	if (file->open(p_file, TPFileAccessWrapper::READ) != TPFileAccessWrapper::OK)
		return FILE_CANNOT_OPEN;
	sample_count = 0;
	pattern_count = 0;
	Error err = load_header();
	if (err) {
		file->close();
		ERR_FAIL_COND_V(err, err);
	}
	song->reset(true, true, true, true);
	set_header();
	// Must be cleared before load_samples, or a truncated file would make the next load on this
	// object fail too.
	cut_short = false;
	err = load_samples();
	if (err == FILE_OK)
		err = load_patterns();
	file->close();
	return err;
}
