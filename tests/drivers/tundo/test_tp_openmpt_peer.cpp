/*************************************************************************/
/*  test_tp_openmpt_peer.cpp                                             */
/*************************************************************************/
// The player against libopenmpt (a peer used by the tests only, never
// linked into the engine) on MODs written here. Timing: speed and tempo
// changes, a pattern break and an order list that comes back to a pattern;
// the time each row starts and the song's length agree with the peer's to a
// millisecond. Sound: notes at several pitches and volumes on channels
// panned both ways, rendered by both; the energy envelopes and the pitch
// agree, and the level differs by the song's mixing volume.

#include "drivers/tundo/tp_file_access_memory.h"
#include "drivers/tundo/tp_loader_mod.h"
#include "drivers/tundo/tp_player_data.h"
#include "scene/resources/sample_test_env.h"
#include "tp_module_bytes.h"
#include "tp_render.h"
#include "tp_test_mixer.h"
#include "tp_test_store.h"

#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <math.h>

#include <memory>

namespace {

// Orders 0 1 2 1 over three patterns: pattern 0 sets speed 3, pattern 1
// sets tempo 150 and breaks at row 32 to row 4 of the next order, pattern
// 2 sets speed 8 at row 16. Channel 0 plays a short looped note every 8
// rows; channels 2 and 3 name each row and its pattern in their volume, so
// the player shows which row it read.
std::vector<uint8_t> tp_peer_song() {
	std::vector<TPModSample> samples(1);
	samples[0] = { "square", 8, 0, 64, 0, 8 };
	return tp_mod_file(
			"M.K.", 4, samples, 4, { 0, 1, 2, 1 }, 3,
			[](int p, int row, int c) -> uint32_t {
				if (c == 0 && row % 8 == 0)
					return tp_mod_cell(1, 428 - row, 0, 0);
				if (c == 2)
					return tp_mod_cell(0, 0, 0xC, row);
				if (c == 3)
					return tp_mod_cell(0, 0, 0xC, p);
				if (c != 1)
					return 0;
				if (p == 0 && row == 0)
					return tp_mod_cell(0, 0, 0xF, 3);
				if (p == 1 && row == 0)
					return tp_mod_cell(0, 0, 0xF, 150);
				if (p == 1 && row == 32)
					return tp_mod_cell(0, 0, 0xD, 0x04);
				if (p == 2 && row == 16)
					return tp_mod_cell(0, 0, 0xF, 8);
				return 0;
			},
			[](int, int k) { return uint8_t(k < 8 ? 90 : -90); });
}

} // namespace

TEST(TPOpenMPTPeer, RowsStartWhenThePeersDoAndTheSongLastsAsLong) {
	const std::vector<uint8_t> bytes = tp_peer_song();
	TPTestStore store;
	std::unique_ptr<TPSong> song(new TPSong);
	TPFileAccessMemory fa(bytes.data(), bytes.size());
	TPLoader_MOD loader(&fa);
	ASSERT_EQ(loader.load_song("peer.mod", song.get(), false), TPLoader::FILE_OK);

	openmpt_module *peer = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	ASSERT_NE(peer, nullptr);

	TPTestMixer mixer;
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	// A tick lasts 2.5 / tempo seconds. A row was read in the tick after
	// which the markers changed (no two rows in a row carry the same ones);
	// the order advances with each change of pattern (the list names no
	// pattern twice in a row).
	// The song ends where the first row after the order list ran out starts.
	double seconds = 0;
	double length = -1;
	int rows = 0;
	int order = -1, pattern = -1, row = -1;
	for (int tick = 0; tick < 5000 && length < 0; tick++) {
		const bool wrapped = player.get_song_wrap_count() > 0;
		player.process_tick();
		const int now_row = player.get_channel(2).aux_volume, now_pattern = player.get_channel(3).aux_volume;
		if (now_row != row || now_pattern != pattern) {
			if (wrapped) {
				length = seconds;
				break;
			}
			if (now_pattern != pattern)
				order++;
			row = now_row;
			pattern = now_pattern;
			SCOPED_TRACE(testing::Message() << "order " << order << " row " << row);
			EXPECT_NEAR(seconds, openmpt_module_set_position_order_row(peer, order, row), 0.001);
			rows++;
		}
		seconds += 2.5 / player.get_tempo();
	}
	EXPECT_EQ(rows, 64 + 33 + 60 + 33);
	EXPECT_NEAR(length, openmpt_module_get_duration_seconds(peer), 0.001);
	openmpt_module_destroy(peer);
}

namespace {

// One pattern at speed 6, tempo 125 (0.12 s a row): channel 0 (panned one
// way) plays notes of a 32-frame sine every 8 rows at volumes 64, 16, 48,
// 32 and so on; channel 1 (panned the other way) an octave and a fifth
// higher from row 4, sliding its volume down; channels 2 and 3 are silent.
std::vector<uint8_t> tp_peer_tones() {
	std::vector<TPModSample> samples(1);
	samples[0] = { "sine", 16, 0, 64, 0, 16 };
	const int volumes[] = { 64, 16, 48, 32, 56, 8, 40, 24 };
	return tp_mod_file(
			"M.K.", 4, samples, 1, { 0 }, 1,
			[&](int, int row, int c) -> uint32_t {
				if (c == 0 && row % 8 == 0)
					return tp_mod_cell(1, 428, 0xC, volumes[row / 8]);
				if (c == 1 && row % 16 == 4)
					return tp_mod_cell(1, 143, 0, 0);
				if (c == 1 && row % 16 > 4)
					return tp_mod_cell(0, 0, 0xA, 0x04);
				return 0;
			},
			[](int, int k) { return uint8_t(int8_t(lrint(100 * sin(2 * M_PI * k / 32)))); });
}

// The RMS of the two sides' sum over each p_window frames.
std::vector<double> tp_peer_envelope(const std::vector<double> &p_stereo, int p_window) {
	std::vector<double> out;
	for (size_t at = 0; (at + p_window) * 2 <= p_stereo.size(); at += p_window) {
		double sum = 0;
		for (size_t i = at; i < at + p_window; i++) {
			const double m = p_stereo[i * 2] + p_stereo[i * 2 + 1];
			sum += m * m;
		}
		out.push_back(sqrt(sum / p_window));
	}
	return out;
}

double tp_peer_correlation(const std::vector<double> &p_a, const std::vector<double> &p_b) {
	const size_t n = MIN(p_a.size(), p_b.size());
	double ma = 0, mb = 0;
	for (size_t i = 0; i < n; i++) {
		ma += p_a[i];
		mb += p_b[i];
	}
	ma /= n;
	mb /= n;
	double ab = 0, aa = 0, bb = 0;
	for (size_t i = 0; i < n; i++) {
		ab += (p_a[i] - ma) * (p_b[i] - mb);
		aa += (p_a[i] - ma) * (p_a[i] - ma);
		bb += (p_b[i] - mb) * (p_b[i] - mb);
	}
	return ab / sqrt(aa * bb);
}

// Zero crossings of one side over [p_from, p_to) frames, as a frequency.
double tp_peer_pitch(const std::vector<double> &p_stereo, int p_side, size_t p_from, size_t p_to) {
	int crossings = 0;
	size_t first = 0, last = 0;
	for (size_t i = p_from + 1; i < p_to; i++) {
		if ((p_stereo[(i - 1) * 2 + p_side] < 0) != (p_stereo[i * 2 + p_side] < 0)) {
			if (!crossings)
				first = i;
			last = i;
			crossings++;
		}
	}
	return crossings > 1 ? (crossings - 1) * 44100.0 / 2 / (last - first) : 0;
}

struct TPOpenMPTRender : public SampleServerFixture {
	std::unique_ptr<TPSampleManagerImpl> engine_store;
	void SetUp() override {
		SampleServerFixture::SetUp();
		engine_store.reset(new TPSampleManagerImpl);
	}
	void TearDown() override {
		engine_store.reset();
		SampleServerFixture::TearDown();
	}
};

} // namespace

TEST_F(TPOpenMPTRender, EnergyEnvelopeAndPitchFollowThePeersRender) {
	const std::vector<uint8_t> bytes = tp_peer_tones();
	TPSong song;
	TPFileAccessMemory fa(bytes.data(), bytes.size());
	TPLoader_MOD loader(&fa);
	ASSERT_EQ(loader.load_song("tones.mod", &song, false), TPLoader::FILE_OK);
	const int frames = 44100 * 7;
	const std::vector<int32_t> ours_raw = tp_render(&this->SampleServerFixture::store, &song, frames);
	std::vector<double> ours(ours_raw.begin(), ours_raw.end());

	openmpt_module *peer = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	ASSERT_NE(peer, nullptr);
	// Linear interpolation, as the engine's mixer; full stereo separation.
	openmpt_module_set_render_param(peer, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
	openmpt_module_set_render_param(peer, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
	std::vector<int16_t> peer_raw(size_t(frames) * 2);
	size_t got = 0;
	while (got < size_t(frames)) {
		const size_t n = openmpt_module_read_interleaved_stereo(peer, 44100, MIN(size_t(4096), frames - got), &peer_raw[got * 2]);
		if (!n)
			break;
		got += n;
	}
	openmpt_module_destroy(peer);
	ASSERT_EQ(got, size_t(frames));
	const std::vector<double> theirs(peer_raw.begin(), peer_raw.end());

	// 20 ms windows: the note starts, the volume steps and the slides.
	const double correlation = tp_peer_correlation(tp_peer_envelope(ours, 882), tp_peer_envelope(theirs, 882));
	EXPECT_GT(correlation, 0.99);

	// The first note alone (rows 0 to 3) at full volume. Level: the mixer
	// keeps 8 more bits than the 16 it hands out; the engine scales the
	// sample by the song's mixing volume, 48/256, and by 255/256 for the
	// channel, libopenmpt by 0.375 for a four-channel MOD: half as loud.
	double crest_ours = 0, crest_theirs = 0;
	for (size_t i = 2000 * 2; i < 20000 * 2; i++) {
		crest_ours = MAX(crest_ours, fabs(ours[i]) / 256);
		crest_theirs = MAX(crest_theirs, fabs(theirs[i]));
	}
	EXPECT_NEAR(crest_ours / crest_theirs, 0.5 * 255 / 256, 0.01);
	// Channel 0 plays on the left in both (libopenmpt keeps a little of it
	// on the right).
	double ours_left = 0, ours_right = 0, theirs_left = 0, theirs_right = 0;
	for (size_t i = 2000; i < 20000; i++) {
		ours_left += fabs(ours[i * 2]);
		ours_right += fabs(ours[i * 2 + 1]);
		theirs_left += fabs(theirs[i * 2]);
		theirs_right += fabs(theirs[i * 2 + 1]);
	}
	EXPECT_LT(ours_right, ours_left * 0.01);
	EXPECT_LT(theirs_right, theirs_left * 0.5);
	// Pitch: period 428 plays at the C-5 rate, 8363 Hz here (the NTSC
	// Amiga clock, 3579545 / 428) and 8287 Hz in libopenmpt (the PAL clock,
	// 3546895 / 428), 0.9 % lower.
	std::vector<double> mono_ours, mono_theirs;
	for (size_t i = 0; i < size_t(frames); i++) {
		mono_ours.push_back(ours[i * 2] + ours[i * 2 + 1]);
		mono_ours.push_back(0);
		mono_theirs.push_back(theirs[i * 2] + theirs[i * 2 + 1]);
		mono_theirs.push_back(0);
	}
	EXPECT_NEAR(tp_peer_pitch(mono_ours, 0, 2000, 20000), 8363.0 / 32, 8363.0 / 32 * 0.002);
	EXPECT_NEAR(tp_peer_pitch(mono_theirs, 0, 2000, 20000), 3546895.0 / 428 / 32, 3546895.0 / 428 / 32 * 0.002);
}
