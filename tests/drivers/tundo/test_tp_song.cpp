/*************************************************************************/
/*  test_tp_song.cpp                                                     */
/*************************************************************************/
// The song's defaults, checked setters, order stepping and counts.
#include "drivers/tundo/tp_song.h"

#include "tp_test_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

// Exercises a TPSong directly, with no player or mixer around it. Each test starts from a fresh
// song, sets a few orders, cells or samples, and reads the results back through the getters. Order
// value 255 is an empty slot and 254 an entry that is stepped over, so both matter to the stepping
// and the counts. The last test is one long chain: each cleanup works on what the previous step
// left, so its steps can't be reordered.
TEST(TPSong, NewSongDefaults) {
	std::unique_ptr<TPSong> song(new TPSong);
	EXPECT_EQ(song->get_order(0), 255);
	EXPECT_EQ(song->get_order(199), 255);
	EXPECT_EQ(song->get_speed(), 6);
	EXPECT_EQ(song->get_tempo(), 125);
	EXPECT_EQ(song->get_global_volume(), 128);
	EXPECT_EQ(song->get_mixing_volume(), 48);
	EXPECT_TRUE(song->is_stereo());
	EXPECT_TRUE(song->has_linear_slides());
	EXPECT_FALSE(song->has_instruments());
	EXPECT_EQ(song->get_channel_pan(63), 32);
	EXPECT_EQ(song->get_channel_volume(0), 64);
	EXPECT_EQ(song->get_chorus_delay_ms(), 6u);
	EXPECT_EQ(song->get_reverb_mode(), TPSong::REVERB_MODE_ROOM);
}

TEST(TPSong, CheckedSettersReportAndKeepTheOldValue) {
	std::unique_ptr<TPSong> song(new TPSong);
	OutputCapture out;
	song->set_tempo(30);
	song->set_speed(0);
	song->set_channel_pan(64, 3);
	song->set_channel_volume(0, 65);
	EXPECT_EQ(song->get_channel_reverb(-1), -1);
	EXPECT_EQ(song->get_order(200), 255);
	EXPECT_EQ(song->get_pattern(200), nullptr);
	// One report per refused call above, in call order: four setters, then three getters that
	// answer with a fallback (-1, 255, null). The first two name a range condition, the rest an
	// index.
	EXPECT_EQ(out.errors(), (std::vector<std::string>{
									"Condition ' p_tempo<MIN_TEMPO ' is true.",
									"Condition ' p_speed<MIN_SPEED ' is true.",
									"Index p_channel out of size (TPPattern::WIDTH).",
									"Index p_volume out of size (CHANNEL_MAX_VOLUME+1).",
									"Index p_channel out of size (TPPattern::WIDTH).",
									"Index p_order out of size (MAX_ORDERS).",
									"Index p_pattern out of size (MAX_PATTERNS).",
							}));
	EXPECT_EQ(song->get_tempo(), 125);
	EXPECT_EQ(song->get_speed(), 6);
	EXPECT_EQ(song->get_channel_volume(0), 64);
	// The tempo one byte can hold at most is still accepted.
	song->set_tempo(255);
	EXPECT_EQ(song->get_tempo(), 255);
}

TEST(TPSong, NextOrderSkipsNonPatternsAndWraps) {
	std::unique_ptr<TPSong> song(new TPSong);
	EXPECT_EQ(get_song_next_order_idx(song.get(), -1), -1);
	// With no pattern anywhere, the search must end with -1 after one round instead of circling.
	for (int i = 0; i < TPSong::MAX_ORDERS; i++)
		song->set_order(i, i % 2 ? 254 : 255);
	EXPECT_EQ(get_song_next_order_idx(song.get(), 5), -1);
	song->reset();
	song->set_order(0, 3);
	song->set_order(1, 254);
	song->set_order(2, 5);
	// Starting from -1 looks at slot 0 first. From 0 it passes the 254 in slot 1 and lands on 2;
	// from 2 only empty slots follow, so it wraps to 0.
	EXPECT_EQ(get_song_next_order_idx(song.get(), -1), 0);
	EXPECT_EQ(get_song_next_order_idx(song.get(), 0), 2);
	EXPECT_EQ(get_song_next_order_idx(song.get(), 2), 0);
	EXPECT_EQ(get_song_next_order_idx(song.get(), 199), 0);
}

TEST(TPSong, CountsAndCleanups) {
	// Declared before the song so that it is destroyed after it.
	TPTestStore store;
	std::unique_ptr<TPSong> song(new TPSong);
	song->set_order(0, 1);
	song->set_order(1, 255);
	song->set_order(2, 2);
	// Counts up to the last used slot, hole included: slots 0 to 2 give 3. The cleanup then drops
	// what follows the first 255.
	EXPECT_EQ(song->get_order_in_use_count(), 3);
	song->cleanup_unused_orders();
	EXPECT_EQ(song->get_order(2), 255);
	EXPECT_EQ(song->get_order_in_use_count(), 1);

	TPNote n;
	n.note = 60;
	n.instrument = 4;
	song->get_pattern(1)->set_note(9, 3, n);
	song->get_pattern(7)->set_note(2, 0, n);
	// Highest used index plus one: column 9 gives 10, and pattern 7 gives 8.
	EXPECT_EQ(song->get_channels_in_use(), 10);
	EXPECT_EQ(song->get_pattern_in_use_count(), 8);
	// Only order 0 is left, naming pattern 1, so pattern 7 is cleared.
	song->cleanup_unused_patterns();
	EXPECT_TRUE(song->get_pattern(7)->is_empty());
	EXPECT_FALSE(song->get_pattern(1)->is_empty());

	// Samples no cell names go; the named one stays.
	for (int s : { 4, 5 })
		song->get_sample(s)->set_sample_data(store.create(false, false, 8));
	// Instruments are off by default, so the cell's instrument 4 names sample 4 directly.
	song->cleanup_unused_samples();
	EXPECT_FALSE(song->get_sample(4)->get_sample_data().is_null());
	EXPECT_TRUE(song->get_sample(5)->get_sample_data().is_null());

	song->set_instruments(true);
	song->make_instrument_from_sample(4);
	EXPECT_EQ(song->get_instrument(0)->get_sample_number(119), 4);
	EXPECT_EQ(song->get_instrument_in_use_count(), 1);
	song->clear_instrument_with_samples(0);
	EXPECT_TRUE(song->get_sample(4)->get_sample_data().is_null());
	// Sample 5 went in the cleanup, sample 4 with its instrument.
	EXPECT_EQ(store.destroyed, 2);
}
