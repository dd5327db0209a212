/*************************************************************************/
/*  tp_module_bytes.h                                                    */
/*************************************************************************/
// Module files written byte by byte for the loader tests: a little/big
// endian byte writer and the MOD layout.
#ifndef VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H
#define VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H

#include <math.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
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

// A four-channel MOD that holds one note: pattern 0 starts C-5 (period
// 428) of sample 1 on channel 0, a single sine period of p_cycle frames
// (even) at amplitude 100 of 127, looped over all of it; nothing else
// plays. It sounds at 8363 / p_cycle Hz.
inline std::vector<uint8_t> tp_mod_sine_note(int p_cycle) {
	std::vector<TPModSample> samples(1);
	samples[0] = { "sine", p_cycle / 2, 0, 64, 0, p_cycle / 2 };
	return tp_mod_file(
			"M.K.", 4, samples, 1, { 0 }, 1,
			[](int, int row, int c) { return row == 0 && c == 0 ? tp_mod_cell(1, 428, 0, 0) : 0u; },
			[p_cycle](int, int k) { return uint8_t(int8_t(lrint(100 * sin(2 * M_PI * k / p_cycle)))); });
}

#endif // VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H

#ifndef TP_MODULE_BYTES_S3M
#define TP_MODULE_BYTES_S3M

inline void tp_align16(TPBytes &r_f) {
	while (r_f.size() % 16)
		r_f.u8(0);
}

struct TPS3MSample {
	int type = 1;
	std::string name;
	int volume = 64;
	int flags = 0; // 1 loop, 2 stereo, 4 16-bit
	uint32_t loop_begin = 0, loop_end = 0;
	uint32_t c2speed = 8363;
	std::vector<int> values; // stored (unsigned) values, left then right
	uint32_t frames = 0;
};

// An S3M file: header, orders, pointers, then each sample header, each
// pattern (already packed) and each sample's data at 16-byte boundaries.
inline std::vector<uint8_t> tp_s3m_file(const std::vector<int> &p_orders, const std::vector<TPS3MSample> &p_samples,
		const std::vector<std::vector<uint8_t>> &p_packed_patterns, int p_flags = 0) {
	TPBytes f;
	f.text("s3m song", 28).u8(0x1A).u8(16).zeros(2);
	f.le16(p_orders.size()).le16(p_samples.size()).le16(p_packed_patterns.size()).le16(p_flags).le16(0x1320).le16(2);
	f.text("SCRM", 4).u8(48).u8(3).u8(150).u8(100).u8(0).u8(0).zeros(8).le16(0);
	for (int c = 0; c < 32; c++)
		f.u8(c < 4 ? c : 255);
	for (int o : p_orders)
		f.u8(o);
	size_t pointers = f.size();
	f.zeros(2 * (p_samples.size() + p_packed_patterns.size()));
	std::vector<size_t> data_pointer_at;
	for (size_t i = 0; i < p_samples.size(); i++) {
		const TPS3MSample &s = p_samples[i];
		tp_align16(f);
		f.put_le16(pointers + 2 * i, f.size() / 16);
		f.u8(s.type).text("file.raw", 12);
		data_pointer_at.push_back(f.size());
		f.u8(0).le16(0).le32(s.frames).le32(s.loop_begin).le32(s.loop_end).u8(s.volume).u8(0).u8(0).u8(s.flags);
		f.le32(s.c2speed).zeros(12).text(s.name, 28).text("SCRS", 4);
	}
	for (size_t p = 0; p < p_packed_patterns.size(); p++) {
		tp_align16(f);
		f.put_le16(pointers + 2 * (p_samples.size() + p), f.size() / 16);
		f.le16(p_packed_patterns[p].size()).bytes(p_packed_patterns[p]);
	}
	for (size_t i = 0; i < p_samples.size(); i++) {
		if (p_samples[i].values.empty())
			continue;
		tp_align16(f);
		uint32_t at = f.size() / 16;
		f.b[data_pointer_at[i]] = at >> 16;
		f.put_le16(data_pointer_at[i] + 1, at & 0xFFFF);
		for (int v : p_samples[i].values) {
			if (p_samples[i].flags & 4)
				f.le16(v);
			else
				f.u8(v);
		}
	}
	return f.b;
}

#endif // VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H

#ifndef TP_MODULE_BYTES_XM
#define TP_MODULE_BYTES_XM

struct TPXMSample {
	std::string name;
	int volume = 64;
	int finetune = 0;
	int type = 0; // bits 0-1 loop, bit 4 16-bit
	int pan = 128;
	int relative = 0;
	uint32_t loop_start = 0, loop_length = 0; // bytes
	std::vector<int> deltas; // stored values: bytes or 16-bit words
};

struct TPXMInstrument {
	std::string name;
	std::vector<TPXMSample> samples;
	std::vector<std::pair<int, int>> volume_nodes;
	int volume_type = 1;
	int fadeout = 0;
	int map_sample = 0; // every note maps to this sample
};

// The 210 bytes from the sample map to the reserved word.
inline void tp_xm_instrument_fields(TPBytes &f, const TPXMInstrument &p_ins) {
	for (int n = 0; n < 96; n++)
		f.u8(n < 48 ? p_ins.map_sample : (p_ins.samples.size() > 1 ? 1 : 0));
	for (int i = 0; i < 12; i++) {
		bool has = i < (int)p_ins.volume_nodes.size();
		f.le16(has ? p_ins.volume_nodes[i].first : 0).le16(has ? p_ins.volume_nodes[i].second : 0);
	}
	for (int i = 0; i < 12; i++)
		f.le16(i * 10).le16(32);
	f.u8(p_ins.volume_nodes.size()).u8(2).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
	f.u8(p_ins.volume_type).u8(0).zeros(4).le16(p_ins.fadeout).le16(0);
}

inline void tp_xm_samples(TPBytes &f, const std::vector<TPXMSample> &p_samples) {
	for (const TPXMSample &s : p_samples) {
		uint32_t bytes = s.deltas.size() * ((s.type & 0x10) ? 2 : 1);
		f.le32(bytes).le32(s.loop_start).le32(s.loop_length).u8(s.volume).u8(s.finetune).u8(s.type).u8(s.pan).u8(s.relative).u8(0);
		f.text(s.name, 22);
	}
	for (const TPXMSample &s : p_samples) {
		for (int d : s.deltas) {
			if (s.type & 0x10)
				f.le16(d);
			else
				f.u8(d);
		}
	}
}

// An XM module: header, orders, patterns given as (rows, packed bytes),
// then instruments.
inline std::vector<uint8_t> tp_xm_file(int p_channels, const std::vector<int> &p_orders, const std::vector<std::pair<int, std::vector<uint8_t>>> &p_patterns,
		const std::vector<TPXMInstrument> &p_instruments) {
	TPBytes f;
	f.text("Extended Module: ", 17).text("xm song", 20).u8(0x1A).text("tracker", 20).le16(0x104).le32(276);
	f.le16(p_orders.size()).le16(0).le16(p_channels).le16(p_patterns.size()).le16(p_instruments.size()).le16(1).le16(5).le16(140);
	for (int i = 0; i < 256; i++)
		f.u8(i < (int)p_orders.size() ? p_orders[i] : 0);
	for (const auto &p : p_patterns)
		f.le32(9).u8(0).le16(p.first).le16(p.second.size()).bytes(p.second);
	for (const TPXMInstrument &ins : p_instruments) {
		size_t start = f.size();
		f.le32(0).text(ins.name, 22).u8(0).le16(ins.samples.size());
		if (ins.samples.empty()) {
			f.put_le32(start, 29);
			continue;
		}
		f.le32(40);
		tp_xm_instrument_fields(f, ins);
		f.zeros(20); // the rest of a 263-byte header
		f.put_le32(start, f.size() - start);
		tp_xm_samples(f, ins.samples);
	}
	return f.b;
}

#endif // VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H

#ifndef TP_MODULE_BYTES_IT
#define TP_MODULE_BYTES_IT

// Values packed lowest bit first, as IT compressed blocks store them.
struct TPBitWriter {
	std::vector<uint8_t> bytes;
	int bit = 0;
	TPBitWriter &put(uint32_t p_value, int p_bits) {
		for (int i = 0; i < p_bits; i++, bit++) {
			if (bit % 8 == 0)
				bytes.push_back(0);
			if ((p_value >> i) & 1)
				bytes.back() |= 1 << (bit % 8);
		}
		return *this;
	}
	// The block as the file stores it: its byte count, then the bytes.
	std::vector<uint8_t> block() const {
		TPBytes f;
		f.le16(bytes.size()).bytes(bytes);
		return f.b;
	}
};

struct TPITSample {
	std::string name;
	int global_volume = 64, volume = 64, pan = 0x20, flags = 1;
	uint32_t length = 0, loop_begin = 0, loop_end = 0, c5 = 8363;
	int vibrato_wave = 0;
	std::vector<uint8_t> data; // as stored
};

// An 80-byte sample header whose data sits at p_data_at.
inline void tp_it_sample_header(TPBytes &f, const TPITSample &s, uint32_t p_data_at) {
	f.text("IMPS", 4).text("file", 13).u8(s.global_volume).u8(s.flags).u8(s.volume).text(s.name, 26).u8(1).u8(s.pan);
	f.le32(s.length).le32(s.loop_begin).le32(s.loop_end).le32(s.c5).le32(0).le32(0).le32(p_data_at).u8(1).u8(2).u8(3).u8(s.vibrato_wave);
}

// A 554-byte instrument: every note maps to p_sample (1-based, 0 none) at
// the note itself; a volume envelope of the given nodes.
inline void tp_it_instrument(TPBytes &f, const std::string &p_name, int p_sample, int p_samples, const std::vector<std::pair<int, int>> &p_volume_nodes,
		int p_fadeout = 0) {
	f.text("IMPI", 4).text("", 13).u8(3).u8(1).u8(2).le16(p_fadeout).u8(0xF0).u8(60).u8(100).u8(0x80 | 20).u8(10).u8(5).le16(0x214);
	f.u8(p_samples).u8(0).text(p_name, 26).u8(0x80 | 90).u8(30).le32(0);
	for (int k = 0; k < 120; k++)
		f.u8(k).u8(p_sample);
	for (int e = 0; e < 3; e++) {
		const std::vector<std::pair<int, int>> nodes = e == 0 ? p_volume_nodes : std::vector<std::pair<int, int>>();
		f.u8(e == 0 ? 1 | 8 : (e == 2 ? 0x80 : 0)).u8(nodes.size()).u8(0).u8(1).u8(0).u8(0);
		for (int i = 0; i < 25; i++)
			f.u8(i < (int)nodes.size() ? nodes[i].second : 0).le16(i < (int)nodes.size() ? nodes[i].first : 0);
		f.u8(0);
	}
	f.zeros(4); // an instrument file's instrument is 554 bytes
}

struct TPITModule {
	std::string name = "it song";
	int flags = 1 | 4 | 8, special = 0, cmwt = 0x214;
	std::vector<int> orders;
	std::vector<std::vector<uint8_t>> instruments; // 554 bytes each
	std::vector<TPITSample> samples;
	std::vector<std::pair<int, std::vector<uint8_t>>> patterns; // rows, packed; rows 0 = offset 0
	std::string message;
	std::vector<uint8_t> tundo; // extension block, when not empty
	uint8_t pans[64], volumes[64];
	TPITModule() {
		for (int c = 0; c < 64; c++) {
			pans[c] = 32;
			volumes[c] = 64;
		}
	}

	std::vector<uint8_t> bytes() const {
		TPBytes f;
		f.text("IMPM", 4).text(name, 26).u8(0).u8(8).le16(orders.size()).le16(instruments.size()).le16(samples.size()).le16(patterns.size());
		f.le16(0x214).le16(cmwt).le16(flags).le16(special).u8(120).u8(80).u8(4).u8(130).u8(100).u8(0);
		size_t msg_at = f.size();
		f.le16(message.size()).le32(0).text(tundo.empty() ? "" : "TNDO", 4);
		for (int c = 0; c < 64; c++)
			f.u8(pans[c]);
		for (int c = 0; c < 64; c++)
			f.u8(volumes[c]);
		for (int o : orders)
			f.u8(o);
		size_t table = f.size();
		f.zeros(4 * (instruments.size() + samples.size() + patterns.size()));
		f.bytes(tundo);
		size_t at = table;
		for (const std::vector<uint8_t> &ins : instruments) {
			f.put_le32(at, f.size());
			at += 4;
			f.bytes(ins);
		}
		std::vector<size_t> header_at;
		for (const TPITSample &s : samples) {
			f.put_le32(at, f.size());
			at += 4;
			header_at.push_back(f.size());
			tp_it_sample_header(f, s, 0);
		}
		for (const auto &p : patterns) {
			if (p.first) {
				f.put_le32(at, f.size());
				f.le16(p.second.size()).le16(p.first).le32(0).bytes(p.second);
			}
			at += 4;
		}
		for (size_t i = 0; i < samples.size(); i++) {
			f.put_le32(header_at[i] + 0x48, f.size());
			f.bytes(samples[i].data);
		}
		f.put_le32(msg_at + 2, f.size());
		f.text(message, message.size());
		return f.b;
	}
};

// Volume envelope nodes (tick, value) stored out of tick order, and the
// nodes a loader keeps: sorted by tick, the first stored node at tick 0, a
// later node on a tick already held dropped. p_lone_end: the node the
// format's loader adds when only the first node is left.
typedef std::vector<std::pair<int, int>> TPEnvelopeNodes;
struct TPEnvelopeOrderRow {
	const char *name;
	TPEnvelopeNodes stored, loaded;
};
inline std::vector<TPEnvelopeOrderRow> tp_envelope_order_rows(std::pair<int, int> p_lone_end) {
	return {
		{ "middle nodes swapped", { { 0, 10 }, { 30, 20 }, { 10, 30 }, { 30, 40 }, { 20, 50 } }, { { 0, 10 }, { 10, 30 }, { 20, 50 }, { 30, 20 } } },
		{ "falling ticks", { { 0, 64 }, { 9, 1 }, { 6, 2 }, { 3, 3 } }, { { 0, 64 }, { 3, 3 }, { 6, 2 }, { 9, 1 } } },
		{ "first node late", { { 8, 40 }, { 0, 32 }, { 4, 16 } }, { { 0, 40 }, { 4, 16 } } },
		{ "every node on one tick", { { 5, 1 }, { 5, 2 }, { 5, 3 } }, { { 0, 1 }, { 5, 2 } } },
		{ "second on the first's tick", { { 0, 7 }, { 0, 9 } }, { { 0, 7 }, p_lone_end } },
	};
}

#endif // VARLO_TESTS_DRIVERS_TUNDO_TP_MODULE_BYTES_H
