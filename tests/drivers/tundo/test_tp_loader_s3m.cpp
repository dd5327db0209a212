/*************************************************************************/
/*  test_tp_loader_s3m.cpp                                               */
/*************************************************************************/
// S3M modules written here byte by byte, loaded to exact songs, and files
// cut short or claiming more than their tables hold.
#include "drivers/tundo/tp_loader_s3m.h"

#include "drivers/tundo/tp_file_access_memory.h"
#include "tp_module_bytes.h"
#include "tp_test_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using varlo_test::OutputCapture;

namespace {

// Builds S3M modules in memory with tp_s3m_file, loads them through the fixture and reads the song
// and the store back. s3m_samples and s3m_pattern supply the contents, and the expected values
// follow from their bytes. The song is kept between the loads of one test, so a later load runs on
// a song that may already hold data.
struct S3MFixture : ::testing::Test {
	// Declared before the song so that it is destroyed after it, since a song gives up its sample
	// data as it goes.
	TPTestStore store;
	std::unique_ptr<TPSong> song{ new TPSong };

	TPLoader::Error load(const std::vector<uint8_t> &p_bytes) {
		TPFileAccessMemory fa(p_bytes.data(), p_bytes.size());
		TPLoader_S3M loader(&fa);
		TPLoader::Error err = loader.load_song("song.s3m", song.get(), false);
		// The loader is still alive here, so its destructor cannot be what closed the file; this
		// holds for failed loads too.
		EXPECT_FALSE(fa.is_open());
		return err;
	}
};

std::vector<TPS3MSample> s3m_samples() {
	std::vector<TPS3MSample> s(3);
	s[0].name = "pad";
	s[0].flags = 1;
	s[0].frames = 4;
	s[0].loop_begin = 1;
	s[0].loop_end = 3;
	s[0].values = { 0x80, 0x00, 0xFF, 0x10 };
	s[1].name = "bass";
	s[1].flags = 2 | 4;
	s[1].frames = 2;
	s[1].volume = 20;
	s[1].c2speed = 22050;
	// Stereo data is stored one side after the other: the first two values are side 0, the last
	// two side 1. Values are unsigned, with 0x8000 as the zero level.
	s[1].values = { 0x8000, 0x0000, 0xFFFF, 0x8001 };
	s[2].type = 0;
	s[2].name = "empty";
	s[2].volume = 7;
	return s;
}

// Row 0: channel 1 note 0x40 instrument 1 volume 80 command A (1) 0x03;
// row 1: channel 2 note 254 only; row 2: channel 0 command 0.
std::vector<uint8_t> s3m_pattern() {
	// An event's first byte holds the channel plus 0x20 for note and instrument, 0x40 for volume
	// and 0x80 for command and parameter. A 0 in its place ends the row, so after 254 the first 0
	// is the instrument and the second the row end.
	return { 0x20 | 0x40 | 0x80 | 1, 0x40, 1, 80, 1, 0x03, 0, 0x20 | 2, 254, 0, 0, 0x80, 0, 0x11, 0 };
}

} // namespace

TEST_F(S3MFixture, LoadsTheExactSong) {
	ASSERT_EQ(load(tp_s3m_file({ 0, 255, 0 }, s3m_samples(), { s3m_pattern() }, 0x40)), TPLoader::FILE_OK);
	EXPECT_EQ(std::string(song->get_name()), "s3m song");
	EXPECT_EQ(song->get_mixing_volume(), 48);
	EXPECT_EQ(song->get_speed(), 3);
	EXPECT_EQ(song->get_tempo(), 150);
	EXPECT_EQ(song->get_global_volume(), 100);
	EXPECT_FALSE(song->has_old_effects());
	EXPECT_FALSE(song->has_instruments());
	// A 255 inside the order list does not end it: the entry after it is still loaded.
	EXPECT_EQ(song->get_order(1), 255);
	EXPECT_EQ(song->get_order(2), 0);

	TPPattern *p = song->get_pattern(0);
	TPNote a = p->get_note(1, 0);
	// The high digit of 0x40 is the octave, the low one the semitone: 4 * 12 + 0 = 48. Instruments
	// and commands count from 1 in the file and from 0 in the song, and volume 80 is held to 64.
	EXPECT_EQ(a.note, 48);
	EXPECT_EQ(a.instrument, 0);
	EXPECT_EQ(a.volume, 64);
	EXPECT_EQ(a.command, 0);
	EXPECT_EQ(a.parameter, 3);
	EXPECT_EQ(p->get_note(2, 1).note, TPNote::CUT);
	EXPECT_EQ(p->get_note(2, 1).instrument, 255);
	// Command 0 means none and becomes 255, yet its parameter is kept.
	EXPECT_EQ(p->get_note(0, 2).command, 255);
	EXPECT_EQ(p->get_note(0, 2).parameter, 0x11);
	EXPECT_EQ(p->get_event_count(), 3u);

	// 8-bit values become (v - 128) * 256, so 0xFF gives 32512. Index 3 takes the -32768 of index
	// 1 in place of its own -28672.
	TPSample_ID pad = song->get_sample(0)->get_sample_data();
	ASSERT_FALSE(pad.is_null());
	// The frame after the loop repeats its first.
	EXPECT_EQ(TPTestStore::values(pad), (std::vector<int16_t>{ 0, -32768, 32512, -32768 }));
	EXPECT_EQ(store.get_loop_type(pad), TP_LOOP_FORWARD);
	EXPECT_EQ(store.get_loop_end(pad), 3);
	EXPECT_EQ(store.get_c5_freq(pad), 16726);
	TPSample_ID bass = song->get_sample(1)->get_sample_data();
	ASSERT_FALSE(bass.is_null());
	EXPECT_TRUE(store.is_stereo(bass) && store.is_16bits(bass));
	EXPECT_EQ(TPTestStore::values(bass, 0), (std::vector<int16_t>{ 0, -32768 }));
	EXPECT_EQ(TPTestStore::values(bass, 1), (std::vector<int16_t>{ 32767, 1 }));
	EXPECT_EQ(store.get_loop_type(bass), TP_LOOP_NONE);
	EXPECT_EQ(song->get_sample(1)->get_default_volume(), 20);
	EXPECT_TRUE(song->get_sample(2)->get_sample_data().is_null());
	EXPECT_EQ(std::string(song->get_sample(2)->get_name()), "empty");
	EXPECT_EQ(song->get_sample(2)->get_default_volume(), 7);

	ASSERT_EQ(load(tp_s3m_file({ 0 }, {}, {}, 0)), TPLoader::FILE_OK);
	EXPECT_TRUE(song->has_old_effects());
}

TEST_F(S3MFixture, RowsStopAtSixtyFourAndLoopsPastTheDataAreDropped) {
	std::vector<uint8_t> packed;
	// Each packed row is a note on channel 0 and a row end; the last six of the 70 must add no
	// events.
	for (int row = 0; row < 70; row++) {
		packed.push_back(0x20);
		packed.push_back(0x40);
		packed.push_back(0);
		packed.push_back(0);
	}
	std::vector<TPS3MSample> samples(1);
	samples[0].flags = 1;
	samples[0].frames = 2;
	samples[0].loop_begin = 0;
	samples[0].loop_end = 900;
	samples[0].values = { 1, 2 };
	ASSERT_EQ(load(tp_s3m_file({ 0 }, samples, { packed })), TPLoader::FILE_OK);
	EXPECT_EQ(song->get_pattern(0)->get_event_count(), 64u);
	EXPECT_EQ(store.get_loop_type(song->get_sample(0)->get_sample_data()), TP_LOOP_NONE);
}

TEST_F(S3MFixture, CutShortOrOversizedFilesAreRefused) {
	std::vector<uint8_t> whole = tp_s3m_file({ 0 }, s3m_samples(), { s3m_pattern() });
	for (size_t cut : { size_t(0x70), size_t(0x90), whole.size() - 1 }) {
		SCOPED_TRACE(cut);
		OutputCapture out;
		EXPECT_EQ(load(std::vector<uint8_t>(whole.begin(), whole.begin() + cut)), TPLoader::FILE_CORRUPTED);
		EXPECT_FALSE(out.errors().empty());
	}
	std::vector<uint8_t> bad = whole;
	bad[0x2C] = 'X';
	// Also captures the load after this one, so the exact list is compared before that load runs.
	OutputCapture out;
	EXPECT_EQ(load(bad), TPLoader::FILE_UNRECOGNIZED);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' err ' is true. returned: err" });
	bad = whole;
	bad[0x22] = 100; // more samples than a song holds
	EXPECT_EQ(load(bad), TPLoader::FILE_CORRUPTED);
}
