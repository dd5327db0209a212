/*************************************************************************/
/*  resource_format_wav.cpp                                              */
/*************************************************************************/
// Chunk walk over a RIFF WAVE file. The loop settings are applied after the
// walk because Sample::create resets them, so a "smpl" chunk may come before
// "data". A format the loader cannot play gives a null reference rather
// than a silent Sample that would be cached as a good load.
#include "scene/io/resource_format_wav.h"

#include "core/os/file_access.h"
#include "scene/resources/sample.h"

#include <string.h>

namespace {

// The bytes of one wide (16, 24 or 32-bit) little-endian sample reduced to
// its upper 16 bits, truncated.
int16_t wav_wide_to_16(const uint8_t *p_src, int p_bytes) {
	uint32_t word = 0;
	for (int i = 0; i < p_bytes; i++)
		word |= uint32_t(p_src[i]) << (8 * i);
	word <<= 32 - 8 * p_bytes;
	return int16_t(int32_t(word) >> 16);
}

// What the "fmt " chunk said.
struct WavFormat {
	int channels = 0;
	int rate = 0;
	int bits = 0;
};

// Reads the "fmt " fields at the file's position; false (reported) for a
// format the loader does not play.
bool wav_read_format(FileAccess *p_f, WavFormat *r_format) {
	const uint16_t code = p_f->get_16();
	if (code != 1) {
		ERR_PRINT("Format not supported for WAVE file (not PCM). Save WAVE files as uncompressed PCM instead.");
		return false;
	}
	r_format->channels = p_f->get_16();
	if (r_format->channels != 1 && r_format->channels != 2) {
		ERR_PRINT("Format not supported for WAVE file (not stereo or mono)");
		return false;
	}
	r_format->rate = int(p_f->get_32());
	p_f->get_32(); // bytes per second
	p_f->get_16(); // block alignment
	r_format->bits = p_f->get_16();
	if (r_format->bits != 8 && r_format->bits != 16 && r_format->bits != 24 && r_format->bits != 32) {
		ERR_PRINT("Strange number of bits in sample (not 8,16,24,32)");
		return false;
	}
	return true;
}

// Reads the whole frames of a "data" chunk of p_size bytes, which the caller
// has checked lie within the file, into p_sample.
void wav_read_data(FileAccess *p_f, uint32_t p_size, const WavFormat &p_format, Sample *p_sample) {
	const int in_bytes = p_format.bits / 8;
	const int frames = int(p_size / uint32_t(p_format.channels) / uint32_t(in_bytes));
	const bool wide = p_format.bits != 8;
	p_sample->create(wide ? Sample::FORMAT_PCM16 : Sample::FORMAT_PCM8, p_format.channels == 2, frames);
	p_sample->set_mix_rate(p_format.rate);
	if (frames < 1)
		return;

	const int values = frames * p_format.channels;
	DVector<uint8_t> out;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	// 8 and 16 bits are stored as they come (8-bit flipped from unsigned to
	// signed in place): no staging copy, no per-value decode.
	if (p_format.bits <= 16) {
		ERR_FAIL_COND(out.resize(values * in_bytes) != OK);
		{
			DVector<uint8_t>::Write w = out.write();
			// A short read leaves zeros, as the staged path does.
			const int got = p_f->get_buffer(w.ptr(), out.size());
			memset(w.ptr() + MAX(got, 0), 0, out.size() - MAX(got, 0));
			if (!wide) {
				for (int i = 0; i < values; i++)
					w[i] ^= 0x80;
			}
		}
		p_sample->set_data(out);
		return;
	}
#endif
	Vector<uint8_t> raw;
	raw.resize(values * in_bytes);
	p_f->get_buffer(raw.ptr(), raw.size());
	out.resize(values * (wide ? 2 : 1));
	{
		DVector<uint8_t>::Write w = out.write();
		const uint8_t *src = raw.ptr();
		for (int i = 0; i < values; i++, src += in_bytes) {
			if (wide) {
				const int16_t v = wav_wide_to_16(src, in_bytes);
				memcpy(&w[i * 2], &v, 2);
			} else {
				w[i] = uint8_t(int(src[0]) - 128);
			}
		}
	}
	p_sample->set_data(out);
}

void wav_close(FileAccess *p_f) {
	p_f->close();
	memdelete(p_f);
}

} // namespace

RES ResourceFormatLoaderWAV::load(const String &p_path, const String &p_original_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err!=OK, RES());
	ERR_FAIL_COND_V(!f, RES());

	uint8_t riff[4] = {};
	uint8_t wave[4] = {};
	f->get_buffer(riff, 4);
	f->get_32(); // file size
	f->get_buffer(wave, 4);
	if (memcmp(riff, "RIFF", 4) != 0 || memcmp(wave, "WAVE", 4) != 0 || f->eof_reached()) {
		wav_close(f);
		ERR_FAIL_V(RES());
	}

	Ref<Sample> sample = memnew(Sample);
	WavFormat format;
	bool format_seen = false;
	bool data_seen = false;
	bool refused = false;
	Sample::LoopFormat loop_format = Sample::LOOP_NONE;
	int loop_begin = 0;
	int loop_end = 0;
	const uint64_t file_len = f->get_len();

	while (!f->eof_reached()) {
		uint8_t id[4] = {};
		f->get_buffer(id, 4);
		const uint32_t size = f->get_32();
		const uint64_t p = f->get_pos();
		if (f->eof_reached())
			break;
		const bool is_data = memcmp(id, "data", 4) == 0;
		// Before any sound was read, a chunk that runs past the end of the
		// file means the file is cut short or lies about its sizes: it is
		// refused, as such a "data" chunk is, rather than given as a silent
		// Sample.
		if (!data_seen && !is_data && uint64_t(size) > file_len - p) {
			wav_close(f);
			ERR_FAIL_V(RES());
		}

		if (memcmp(id, "fmt ", 4) == 0 && !format_seen) {
			// The fields are not read from whatever follows a chunk too short
			// to hold them.
			if (size < 16) {
				wav_close(f);
				ERR_FAIL_V(RES());
			}
			if (!wav_read_format(f, &format)) {
				refused = true;
				break;
			}
			format_seen = true;
		} else if (is_data && !data_seen) {
			data_seen = true;
			if (!format_seen) {
				ERR_PRINT("'data' chunk before 'format' chunk found.");
				refused = true;
				break;
			}
			// Checked before anything is sized by it: a chunk that claims
			// more than the file holds is cut short.
			if (uint64_t(size) > file_len - p) {
				wav_close(f);
				ERR_FAIL_V(RES());
			}
			wav_read_data(f, size, format, sample.ptr());
		} else if (memcmp(id, "smpl", 4) == 0) {
			for (int i = 0; i < 7; i++)
				f->get_32(); // manufacturer .. SMPTE offset
			const uint32_t loops = f->get_32();
			f->get_32(); // sampler data size
			if (loops >= 1) {
				f->get_32(); // cue point identifier
				const uint32_t type = f->get_32();
				loop_format = type == 0 ? Sample::LOOP_FORWARD : Sample::LOOP_PING_PONG;
				loop_begin = int(f->get_32());
				loop_end = int(f->get_32());
			}
		}
		f->seek(p + size + (size & 1));
	}

	wav_close(f);
	if (refused)
		return RES();
	sample->set_loop_format(loop_format);
	sample->set_loop_begin(loop_begin);
	sample->set_loop_end(loop_end);
	return sample;
}

void ResourceFormatLoaderWAV::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("wav");
}

bool ResourceFormatLoaderWAV::handles_type(const String &p_type) const {
	return p_type == "Sample";
}

String ResourceFormatLoaderWAV::get_resource_type(const String &p_path) const {
	if (p_path.extension().to_lower() == "wav")
		return "Sample";
	return "";
}
