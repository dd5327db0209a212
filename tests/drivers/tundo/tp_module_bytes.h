/*************************************************************************/
/*  tp_module_bytes.h                                                    */
/*************************************************************************/
// Module files written byte by byte for the loader tests: a little/big
// endian byte writer and the MOD layout.
#ifndef VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H
#define VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct TPBytes {
	std::vector<uint8_t> b;

	size_t size() const { return b.size(); }
	TPBytes &u8(int p_v) {
		b.push_back((uint8_t)p_v);
		return *this;
	}
	TPBytes &le16(int p_v) { return u8(p_v & 0xFF).u8((p_v >> 8) & 0xFF); }
	TPBytes &le32(uint32_t p_v) { return le16(p_v & 0xFFFF).le16(p_v >> 16); }
	TPBytes &be16(int p_v) { return u8((p_v >> 8) & 0xFF).u8(p_v & 0xFF); }
	TPBytes &be32(uint32_t p_v) { return be16(p_v >> 16).be16(p_v & 0xFFFF); }
	// p_text padded with zeros (or cut) to p_len bytes.
	TPBytes &text(const std::string &p_text, size_t p_len) {
		for (size_t i = 0; i < p_len; i++)
			u8(i < p_text.size() ? p_text[i] : 0);
		return *this;
	}
	TPBytes &zeros(size_t p_len) { return text("", p_len); }
	TPBytes &bytes(const std::vector<uint8_t> &p_bytes) {
		b.insert(b.end(), p_bytes.begin(), p_bytes.end());
		return *this;
	}
	// Patches a little-endian word at p_at.
	void put_le16(size_t p_at, int p_v) {
		b[p_at] = p_v & 0xFF;
		b[p_at + 1] = (p_v >> 8) & 0xFF;
	}
	void put_le32(size_t p_at, uint32_t p_v) {
		put_le16(p_at, p_v & 0xFFFF);
		put_le16(p_at + 2, p_v >> 16);
	}
};

struct TPModSample {
	std::string name;
	int length_words = 0;
	int finetune = 0;
	int volume = 64;
	int loop_start_words = 0;
	int loop_length_words = 0;
};

// A MOD file: 31 sample headers (unlisted ones empty), the order table, the
// tag, p_patterns × 64 rows × p_channels cells from p_cell(pattern, row,
// channel), then each sample's data as p_data(sample, frame).
template <class Cell, class Data>
std::vector<uint8_t> tp_mod_file(const std::string &p_tag, int p_channels, const std::vector<TPModSample> &p_samples, int p_song_length,
		const std::vector<int> &p_orders, int p_patterns, Cell p_cell, Data p_data) {
	TPBytes f;
	f.text("mod song", 20);
	for (int i = 0; i < 31; i++) {
		TPModSample s = i < (int)p_samples.size() ? p_samples[i] : TPModSample();
		f.text(s.name, 22).be16(s.length_words).u8(s.finetune).u8(s.volume).be16(s.loop_start_words).be16(s.loop_length_words);
	}
	f.u8(p_song_length).u8(127);
	for (int i = 0; i < 128; i++)
		f.u8(i < (int)p_orders.size() ? p_orders[i] : 0);
	f.text(p_tag, 4);
	for (int p = 0; p < p_patterns; p++) {
		for (int row = 0; row < 64; row++) {
			for (int c = 0; c < p_channels; c++)
				f.be32(p_cell(p, row, c));
		}
	}
	for (int i = 0; i < (int)p_samples.size(); i++) {
		for (int k = 0; k < p_samples[i].length_words * 2; k++)
			f.u8(p_data(i, k));
	}
	return f.b;
}

// One MOD cell: sample 1..31 (0 none), a 12-bit period, effect, parameter.
inline uint32_t tp_mod_cell(int p_sample, int p_period, int p_effect, int p_param) {
	return (uint32_t)(p_sample & 0xF0) << 24 | (uint32_t)p_period << 16 | (uint32_t)(p_sample & 0xF) << 12 | p_effect << 8 | p_param;
}

#endif // VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H
