/*************************************************************************/
/*  tp_loader_it_samples.cpp                                             */
/*************************************************************************/
#include "drivers/tundo/tp_loader_it.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cstring>

// Reads IT sample headers and their data, plain or compressed, into the sample manager.
// load_sample parses one header and calls load_sample_data, which checks the size, creates the
// sample and either copies values or runs the decompressor. That works block by block: read a
// block into pat_data, decode it bit by bit, free it. The bool helpers on this path return true
// for failure. header.cmwt picks single or double deltas, so a song's header has to be loaded
// before its samples.
enum {
	IT_BLOCK_VALUES_8 = 0x8000,
	IT_BLOCK_VALUES_16 = 0x4000,
	IT_CMWT_DOUBLE_DELTA = 0x0215,
};

/* Compressed blocks */

bool TPLoader_IT::read_IT_compressed_block(bool) {
	// Each block starts with its packed size in bytes.
	uint32_t n = file->get_word();
	if (file->eof_reached() || file->get_error())
		return true;
	free_IT_compressed_block();
	// Rounded to whole 4-byte units with 5 to 8 spare bytes: 10 packed bytes get 16. A block of
	// size 0 still gets a buffer.
	pat_data = (uint8_t *)Memory::alloc_static((n / 4 + 2) * 4, "TPLoader_IT");
	if (!pat_data)
		return true;
	memset(pat_data, 0, (n / 4 + 2) * 4);
	file->get_byte_array(pat_data, n);
	if (file->eof_reached() || file->get_error()) {
		free_IT_compressed_block();
		return true;
	}
	// The packed size, not the larger allocation, is the limit for the bit reader.
	source_size = n;
	source_position = 0;
	source_remaining_bits = 32;
	return false;
}

// Bits come lowest first, byte after byte; past the block's bytes they
// read as zero, so a block too short for its values still ends.
uint32_t TPLoader_IT::read_n_bits_from_IT_compressed_block(uint8_t p_bits) {
	// A value can span bytes: 9 bits from 0x01 0x01 give 257, as the second byte supplies bit 8.
	uint32_t value = 0;
	for (int i = 0; i < p_bits; i++) {
		uint32_t byte = source_position >> 3;
		if (byte < source_size && (pat_data[byte] >> (source_position & 7)) & 1)
			value |= 1u << i;
		source_position++;
	}
	source_remaining_bits = 32 - (source_position & 31);
	return value;
}

// Can be called repeatedly, as the decoder and the destructor both do: the pointer is nulled. With
// size 0 the bit reader yields zeros and never touches the buffer.
void TPLoader_IT::free_IT_compressed_block() {
	if (pat_data) {
		Memory::free_static(pat_data);
		pat_data = nullptr;
	}
	source_size = 0;
}

// The two compressed forms share one decoder; T is the value type (8 or
// 16 bits), TOP the starting width (9 or 17).
template <class T, int TOP>
static bool it_decode_block(TPLoader_IT *p_loader, uint32_t (TPLoader_IT::*p_read)(uint8_t), T *p_dest, uint32_t p_count, bool p_double) {
	const int change_bits = TOP == 9 ? 3 : 4;
	const int value_bits = TOP - 1;
	int width = TOP;
	T d1 = 0, d2 = 0;
	uint32_t pos = 0;
	while (pos < p_count) {
		// Width changes come from the data and can land outside the range: at width 9, 0x1FF asks
		// for width 0.
		if (width < 1 || width > TOP) {
			ERR_PRINT("TPSample has illegal BitWidth ");
			return true;
		}
		uint32_t v = (p_loader->*p_read)(width);
		if (width < 7) {
			// In widths 1 to 6 the value with only the top bit set is no delta but announces a new
			// width. The field that follows skips the current width, since changing to it would be
			// pointless: at width 5, a field of 2 gives width 3 and a field of 4 gives width 6.
			if (v == 1u << (width - 1)) {
				int n = (p_loader->*p_read)(change_bits) + 1;
				width = n < width ? n : n + 1;
				continue;
			}
		} else if (width < TOP) {
			// In the middle widths a small band of values around the middle is the width change.
			// For 8-bit data at width 8 the border is 127 - 4 = 123, so 124 to 131 mean 1 to 8,
			// and 8 becomes 9 as the current width is skipped.
			uint32_t border = (((1u << value_bits) - 1) >> (TOP - width)) - (TOP == 9 ? 4 : 8);
			if (v > border && v <= border + (TOP == 9 ? 8 : 16)) {
				int n = v - border;
				width = n < width ? n : n + 1;
				continue;
			}
		} else if (v & (1u << value_bits)) {
			width = (v + 1) & 0xFF;
			continue;
		}
		// A delta: the low bits sign-extended from the width.
		int delta;
		if (width < value_bits) {
			// The value's top bit is moved to bit 31 and back to spread the sign: at width 5, 30
			// becomes -2.
			int shift = 32 - width;
			delta = (int32_t)(v << shift) >> shift;
		} else {
			delta = (T)v;
		}
		// Sums wrap at the value type, as the cast cuts them down. Deltas 1, 1, 1 give 1, 2, 3
		// singly and 1, 3, 6 doubled.
		d1 = (T)(d1 + delta);
		d2 = (T)(d2 + d1);
		p_dest[pos++] = p_double ? d2 : d1;
	}
	return false;
}

// Both widths decode block by block: 32768 values to an 8-bit block, 16384
// to a 16-bit one, each block's sums starting from 0.
template <class T, int TOP>
static bool it_decompress(TPLoader_IT *p_loader, bool (TPLoader_IT::*p_read_block)(bool), uint32_t (TPLoader_IT::*p_read_bits)(uint8_t),
		void (TPLoader_IT::*p_free_block)(), T *p_dest, uint32_t p_count, bool p_double) {
	const uint32_t per_block = TOP == 9 ? IT_BLOCK_VALUES_8 : IT_BLOCK_VALUES_16;
	memset(p_dest, 0, p_count * sizeof(T));
	while (p_count > 0) {
		if ((p_loader->*p_read_block)(TOP != 9)) {
			if (TOP == 9)
				ERR_PRINT("Out of memory decompressing IT TPSample");
			return true;
		}
		// The last block may be short: 40000 8-bit values decode as 32768 and then 7232.
		uint32_t count = p_count < per_block ? p_count : per_block;
		bool failed = it_decode_block<T, TOP>(p_loader, p_read_bits, p_dest, count, p_double);
		(p_loader->*p_free_block)();
		// Looked at only after the block is freed, so an error return leaves no buffer behind.
		if (failed)
			return true;
		p_dest += count;
		p_count -= count;
	}
	return false;
}

bool TPLoader_IT::load_sample_8bits_IT_compressed(void *p_dest, int p_buffsize) {
	if (!p_dest)
		return true;
	return it_decompress<int8_t, 9>(this, &TPLoader_IT::read_IT_compressed_block, &TPLoader_IT::read_n_bits_from_IT_compressed_block,
			&TPLoader_IT::free_IT_compressed_block, (int8_t *)p_dest, p_buffsize, header.cmwt == IT_CMWT_DOUBLE_DELTA);
}

// p_buffsize counts 16-bit values, not bytes.
bool TPLoader_IT::load_sample_16bits_IT_compressed(void *p_dest, int p_buffsize) {
	if (!p_dest)
		return true;
	return it_decompress<int16_t, 17>(this, &TPLoader_IT::read_IT_compressed_block, &TPLoader_IT::read_n_bits_from_IT_compressed_block,
			&TPLoader_IT::free_IT_compressed_block, (int16_t *)p_dest, p_buffsize, header.cmwt == IT_CMWT_DOUBLE_DELTA);
}

/* Sample data */

TPSample_ID TPLoader_IT::load_sample_data(AuxSampleData &p_data, bool &r_past_end) {
	TPSampleManager *sm = TPSampleManager::get_singleton();
	r_past_end = false;
	file->seek(p_data.fileofs);
	// A null id without r_past_end means there is nothing to play, which load_sample accepts.
	// Compressed stereo ends here too, as the decoder handles one channel.
	if (!sm || p_data.length == 0 || (p_data.compressed && p_data.stereo))
		return TPSample_ID();
	// Sizes from the file are checked against what the file holds: plain
	// data byte for byte, compressed data at most 8 values per byte.
	uint64_t channels = p_data.stereo ? 2 : 1, width = p_data.is16bit ? 2 : 1;
	// The 64-bit types keep the products from wrapping: a length near 2^32 times 4 bytes per
	// stereo 16-bit frame would not fit 32 bits.
	uint64_t left = bytes_left(file);
	if ((!p_data.compressed && p_data.length * channels * width > left) || (p_data.compressed && p_data.length > left * 8)) {
		ERR_PRINT("Sample data runs past the end of the file");
		r_past_end = true;
		return TPSample_ID();
	}
	TPSample_ID id = sm->create(p_data.is16bit, p_data.stereo, p_data.length);
	if (id.is_null())
		return id;
	sm->lock_data(id);
	void *data = sm->get_data(id);
	bool failed = false;
	if (p_data.compressed) {
		failed = p_data.is16bit ? load_sample_16bits_IT_compressed(data, p_data.length) : load_sample_8bits_IT_compressed(data, p_data.length);
	} else {
		// The file holds the whole left channel and then the right, while memory is interleaved:
		// frame 3 of the right channel goes to index 3 * 2 + 1 = 7.
		for (uint32_t c = 0; c < channels; c++) {
			for (uint32_t i = 0; i < p_data.length; i++) {
				if (p_data.is16bit)
					((int16_t *)data)[i * channels + c] = (int16_t)file->get_word();
				else
					((int8_t *)data)[i * channels + c] = (int8_t)file->get_byte();
			}
		}
	}
	sm->unlock_data(id);
	// The data is unlocked before this point on both outcomes, so the half-filled sample can be
	// destroyed; the caller gets a null id.
	if (failed) {
		sm->destroy(id);
		return TPSample_ID();
	}
	return id;
}

TPLoader::Error TPLoader_IT::load_sample(TPSample *p_sample) {
	char tag[4];
	file->get_byte_array((uint8_t *)tag, 4);
	// A header past the end is a file cut short, not a foreign one.
	if (check_file(file) != FILE_OK)
		return FILE_CORRUPTED;
	if (memcmp(tag, "IMPS", 4) != 0)
		return FILE_UNRECOGNIZED;
	// From the tag to the vibrato bytes, the fields read here add up to the 80 bytes of a sample
	// header, so skipped ones must still be read.
	uint8_t skip[13];
	file->get_byte_array(skip, 13);
	p_sample->set_global_volume(file->get_byte());
	int flags = file->get_byte();
	p_sample->set_default_volume(file->get_byte());
	char name[27];
	file->get_byte_array((uint8_t *)name, 26);
	name[26] = 0;
	p_sample->set_name(name);
	file->get_byte(); // conversion flags
	int pan = file->get_byte();
	p_sample->set_pan(pan & 0x7F);
	// The top bit turns the sample's pan on, the reverse of its meaning in an instrument.
	p_sample->set_pan_enabled(pan & 0x80);
	AuxSampleData aux;
	// Counted in values per channel, not bytes; the loop points use the same unit.
	aux.length = file->get_dword();
	aux.loop_begin = file->get_dword();
	aux.loop_end = file->get_dword();
	aux.c5spd = file->get_dword();
	file->get_dword(); // sustain loop
	file->get_dword();
	aux.fileofs = file->get_dword();
	p_sample->set_vibrato_speed(file->get_byte());
	p_sample->set_vibrato_depth(file->get_byte());
	p_sample->set_vibrato_rate(file->get_byte());
	int wave = file->get_byte();
	// 0 and anything above 3 become a sine.
	p_sample->set_vibrato_type(wave >= 1 && wave <= 3 ? (TPSample::VibratoType)wave : TPSample::VIBRATO_SINE);
	aux.exists = flags & 1;
	aux.is16bit = flags & 2;
	aux.stereo = flags & 4;
	aux.compressed = flags & 8;
	aux.loop_enabled = flags & 16;
	aux.pingpong_enabled = flags & 64;
	// Length and offset are used for seeking and allocating below, so a header cut short has to
	// stop here.
	Error err = check_file(file);
	if (err != FILE_OK)
		return err;

	TPSample_ID id;
	if (aux.exists) {
		bool past_end = false;
		id = load_sample_data(aux, past_end);
		// Data the file does not hold is a damaged file, not a silent sample.
		if (past_end)
			return FILE_CORRUPTED;
		if (!id.is_null()) {
			TPSampleManager *sm = TPSampleManager::get_singleton();
			sm->set_c5_freq(id, aux.c5spd);
			// The ping-pong bit counts only when the loop bit is set as well.
			TPSample_Loop_Type loop = aux.loop_enabled ? (aux.pingpong_enabled ? TP_LOOP_BIDI : TP_LOOP_FORWARD) : TP_LOOP_NONE;
			set_sample_loop(id, aux.loop_begin, aux.loop_end, loop);
		}
	}
	// Runs without data too, storing a null id; the instrument loader relies on that to see that
	// the slot is still free.
	p_sample->set_sample_data(id);
	return check_file(file);
}

TPLoader::Error TPLoader_IT::load_samples() {
	for (int i = 0; i < header.smpnum; i++) {
		// The sample table starts behind the instrument offsets. load_header has already limited
		// smpnum to the song's slots.
		file->seek(table_offset() + 4 * header.insnum + 4 * i);
		file->seek(file->get_dword());
		Error err = load_sample(song->get_sample(i));
		ERR_FAIL_COND_V(err, err);
	}
	return check_file(file);
}

TPLoader::Error TPLoader_IT::load_sample(const char *p_file, TPSample *p_sample) {
	if (file->open(p_file, TPFileAccessWrapper::READ) != TPFileAccessWrapper::OK)
		return FILE_CANNOT_OPEN;
	// A sample file has no song header, so the version left by an earlier song is cleared and
	// compressed data is read with single deltas.
	header = IT_Header();
	p_sample->reset();
	Error err = load_sample(p_sample);
	file->close();
	return err;
}
