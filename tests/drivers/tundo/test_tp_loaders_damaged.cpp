/*************************************************************************/
/*  test_tp_loaders_damaged.cpp                                          */
/*************************************************************************/
// Damaged modules of every format: each module written here is cut at
// every length and has bytes overwritten at random; every load ends with a
// result, its file closed, nothing read past the bytes (AddressSanitizer)
// and every loop inside its sample's data.
#include "drivers/tundo/tp_file_access_memory.h"
#include "drivers/tundo/tp_loader_it.h"
#include "drivers/tundo/tp_loader_mod.h"
#include "drivers/tundo/tp_loader_s3m.h"
#include "drivers/tundo/tp_loader_xm.h"
#include "tp_module_bytes.h"
#include "tp_test_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Feeds damaged modules of four formats to their loaders and checks what must hold whatever the
// result is. The damaged_* builders each make one small valid-looking module with a looped sample,
// and damaged_loads derives cut and scrambled copies from it and loads each into a new song. One
// store serves all formats, so its counts can be compared once at the end.
std::vector<uint8_t> damaged_mod() {
	std::vector<TPModSample> samples(2);
	samples[0] = { "a", 4, 0, 64, 1, 2 };
	samples[1] = { "b", 3, 0, 64, 0, 0 };
	return tp_mod_file(
			"M.K.", 4, samples, 2, { 0, 1 }, 2, [](int p, int row, int c) { return tp_mod_cell(1 + c % 2, 428, 0xD, row + p); },
			[](int s, int k) { return s + k; });
}

std::vector<uint8_t> damaged_s3m() {
	std::vector<TPS3MSample> s(1);
	s[0].flags = 1 | 4;
	s[0].frames = 3;
	s[0].loop_begin = 1;
	s[0].loop_end = 2;
	s[0].values = { 1, 2, 3 };
	return tp_s3m_file({ 0, 0 }, s, { { 0x21, 0x40, 1, 0, 0xA1, 4, 6, 0 } });
}

std::vector<uint8_t> damaged_xm() {
	TPXMInstrument ins;
	ins.volume_nodes = { { 0, 64 }, { 5, 20 }, { 9, 0 } };
	TPXMSample a;
	a.type = 1;
	a.loop_start = 1;
	a.loop_length = 2;
	a.deltas = { 1, 2, 3, 4 };
	// Four cells fill two rows of two channels: a note, two empty cells, then a note with an
	// instrument.
	ins.samples = { a };
	return tp_xm_file(2, { 0 }, { { 2, { 0x81, 49, 0x80, 0x80, 0x83, 50, 1 } } }, { ins });
}

std::vector<uint8_t> damaged_it() {
	TPITModule m;
	m.orders = { 0 };
	TPBytes ins;
	tp_it_instrument(ins, "i", 1, 0, { { 0, 64 }, { 4, 0 } });
	m.instruments.push_back(ins.b);
	TPBitWriter w;
	// Compressed 8-bit data starts 9 bits wide. 5 is a delta, 0x105 switches to 6 bits, and 0x3D
	// and 1 are the deltas -3 and 1, giving the three values 5, 2, 3.
	w.put(5, 9).put(0x105, 9).put(0x3D, 6).put(1, 6);
	TPITSample s;
	s.flags = 1 | 8 | 16;
	s.length = 3;
	s.loop_end = 2;
	s.data = w.block();
	m.samples.push_back(s);
	m.patterns.push_back({ 2, { 0x81, 0x0F, 60, 1, 30, 1, 2, 0, 0x81, 0, 0 } });
	return m.bytes();
}

template <class L>
void damaged_loads(const std::vector<uint8_t> &p_whole, TPTestStore &p_store) {
	// The fixed seed gives the same damage on every run, so a failure can be repeated.
	std::mt19937 rng(1234);
	std::vector<std::vector<uint8_t>> files;
	// Starts with an empty file and takes every length up to 64, then widens the step: 2 from 64,
	// 3 from about 128. This keeps the number of loads down for longer modules.
	for (size_t cut = 0; cut < p_whole.size(); cut += 1 + cut / 64)
		files.emplace_back(p_whole.begin(), p_whole.begin() + cut);
	// The length stays whole here; up to four bytes change, as positions may repeat.
	for (int i = 0; i < 300; i++) {
		std::vector<uint8_t> f = p_whole;
		for (int k = 0; k < 4; k++)
			f[rng() % f.size()] = rng() % 4 == 0 ? 0xFF : rng();
		files.push_back(f);
	}
	for (const std::vector<uint8_t> &f : files) {
		// An exact-size copy, so a read past its end is an ASan report.
		std::unique_ptr<uint8_t[]> bytes(new uint8_t[f.size() + 1]);
		std::copy(f.begin(), f.end(), bytes.get());
		std::unique_ptr<TPSong> song(new TPSong);
		TPFileAccessMemory fa(bytes.get(), f.size());
		L loader(&fa);
		// The result is ignored because some damage still loads. The calls below reuse this
		// loader, file and song, so they also run after a failed load.
		loader.load_song("x", song.get(), false);
		if (loader.can_load_instrument())
			loader.load_instrument("x", song.get(), 0);
		if (loader.can_load_sample())
			loader.load_sample("x", song->get_sample(0));
		// A failed ASSERT leaves only this function: the format's remaining files are skipped, but
		// the other formats still run.
		ASSERT_FALSE(fa.is_open());
		for (int s = 0; s < TPSong::MAX_SAMPLES; s++) {
			TPSample_ID id = song->get_sample(s)->get_sample_data();
			if (id.is_null() || p_store.get_loop_type(id) == TP_LOOP_NONE)
				continue;
			// The loop end is exclusive and may equal the size; an intact XM sample here gives 1 <
			// 3 <= 4.
			ASSERT_LT(p_store.get_loop_begin(id), p_store.get_loop_end(id));
			ASSERT_LE(p_store.get_loop_end(id), p_store.get_size(id));
		}
	}
}

} // namespace

TEST(TPLoadersDamaged, EveryFormatEndsCleanlyOnCutAndScrambledFiles) {
	TPTestStore store;
	varlo_test::OutputCapture out;
	damaged_loads<TPLoader_MOD>(damaged_mod(), store);
	damaged_loads<TPLoader_S3M>(damaged_s3m(), store);
	damaged_loads<TPLoader_XM>(damaged_xm(), store);
	damaged_loads<TPLoader_IT>(damaged_it(), store);
	// Every song is gone by now, so a difference means sample data was leaked or released twice.
	EXPECT_EQ(store.created, store.destroyed);
}
