/*************************************************************************/
/*  wav_test_file.h                                                      */
/*************************************************************************/
// RIFF WAVE files built byte by byte, so that a test can say exactly what a
// chunk holds (and how it lies).
#ifndef VARLO_TESTS_SCENE_IO_WAV_TEST_FILE_H
#define VARLO_TESTS_SCENE_IO_WAV_TEST_FILE_H

#include <stdint.h>

#include <fstream>
#include <string>
#include <vector>

typedef std::vector<uint8_t> WavBytes;

inline void wav_put(WavBytes *r_out, uint32_t p_value, int p_bytes) {
	for (int i = 0; i < p_bytes; i++)
		r_out->push_back(uint8_t(p_value >> (8 * i)));
}

// One chunk: identifier, the size it claims (by default its true size), its
// data and the pad byte when the data is odd.
inline WavBytes wav_chunk(const char *p_id, const WavBytes &p_data, int64_t p_claimed_size = -1) {
	WavBytes out(p_id, p_id + 4);
	wav_put(&out, p_claimed_size < 0 ? uint32_t(p_data.size()) : uint32_t(p_claimed_size), 4);
	out.insert(out.end(), p_data.begin(), p_data.end());
	if (p_data.size() & 1)
		out.push_back(0);
	return out;
}

// A "fmt " chunk; p_extra bytes of extension fields follow the 16 plain ones.
inline WavBytes wav_fmt(int p_code, int p_channels, int p_rate, int p_bits, int p_extra = 0) {
	WavBytes d;
	wav_put(&d, p_code, 2);
	wav_put(&d, p_channels, 2);
	wav_put(&d, p_rate, 4);
	wav_put(&d, p_rate * p_channels * p_bits / 8, 4);
	wav_put(&d, p_channels * p_bits / 8, 2);
	wav_put(&d, p_bits, 2);
	d.insert(d.end(), p_extra, 0);
	return wav_chunk("fmt ", d);
}

// A "smpl" chunk with p_loops loop records, the first of type p_type from
// p_start to p_end.
inline WavBytes wav_smpl(uint32_t p_loops, uint32_t p_type, uint32_t p_start, uint32_t p_end) {
	WavBytes d;
	for (int i = 0; i < 7; i++)
		wav_put(&d, 0x11111111u * i, 4);
	wav_put(&d, p_loops, 4);
	wav_put(&d, 0, 4);
	for (uint32_t i = 0; i < p_loops; i++) {
		const uint32_t fields[6] = { 7, p_type, p_start, p_end, 0, 0 };
		for (uint32_t f : fields)
			wav_put(&d, f, 4);
	}
	return wav_chunk("smpl", d);
}

// The RIFF header followed by the chunks.
inline WavBytes wav_file(const std::vector<WavBytes> &p_chunks) {
	WavBytes body = { 'W', 'A', 'V', 'E' };
	for (const WavBytes &c : p_chunks)
		body.insert(body.end(), c.begin(), c.end());
	WavBytes out = { 'R', 'I', 'F', 'F' };
	wav_put(&out, uint32_t(body.size()), 4);
	out.insert(out.end(), body.begin(), body.end());
	return out;
}

inline bool wav_write(const std::string &p_path, const WavBytes &p_bytes) {
	std::ofstream f(p_path, std::ios::binary);
	f.write((const char *)p_bytes.data(), p_bytes.size());
	return bool(f);
}

#endif // VARLO_TESTS_SCENE_IO_WAV_TEST_FILE_H
