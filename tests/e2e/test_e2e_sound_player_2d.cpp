/*************************************************************************/
/*  test_e2e_sound_player_2d.cpp                                         */
/*************************************************************************/
// A SamplePlayer2D in the real program, heard through the root viewport's
// 2D listener on a PulseAudio daemon of the test's own (a null sink
// recorded with parec): a looping 660 Hz tone at the centre of the window
// reaches both sides alike, and once the player stands a window width to
// the left of the listener it is panned fully to one side.

#include "e2e/e2e_run_util.h"
#include "scene/io/wav_test_file.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/tone_measure.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <math.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// 0.1 s of a 660 Hz sine at half scale (66 whole periods), looping over
// all of it.
WavBytes player_2d_tone() {
	WavBytes data;
	for (int i = 0; i < 4410; i++)
		wav_put(&data, uint16_t(int16_t(lrint(16384 * sin(2 * M_PI * 660 * i / 44100.0)))), 2);
	return wav_file({ wav_fmt(1, 1, 44100, 16), wav_chunk("data", data), wav_smpl(1, 0, 0, 4410) });
}

} // namespace

TEST(E2ESoundPlayer2D, HeardAtTheListenerAndPannedAway) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_sound_player_2d_");
	ASSERT_FALSE(dir.path().empty());
	const std::string project = dir.file("project");
	std::filesystem::copy(std::string(VARLO_E2E_PROJECTS) + "/sound_player_2d", project);
	ASSERT_TRUE(wav_write(project + "/tone.wav", player_2d_tone()));

	varlo_test::PulseServer pulse;
	ASSERT_EQ(pulse.start(dir.path()), "");
	ASSERT_EQ(pulse.start_recorder(), "");
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_pulse({ "-path", project }, dir.path(), &pulse);
	ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(r.out, "playing: True\nmoved\ndone\n");

	const std::vector<int16_t> rec = pulse.recording();
	const size_t frames = rec.size() / 2;
	size_t begin = 0;
	while (begin < frames && rec[begin * 2] == 0 && rec[begin * 2 + 1] == 0)
		begin++;
	size_t end = frames;
	while (end > begin && rec[(end - 1) * 2] == 0 && rec[(end - 1) * 2 + 1] == 0)
		end--;
	// Moved away, the player is heard on the left alone: the right side's
	// last sound ends the first part.
	size_t moved = end;
	while (moved > begin && rec[(moved - 1) * 2 + 1] == 0)
		moved--;
	ASSERT_GT(moved, begin + 4410 * 3) << "less than 0.3 s at the centre was recorded";
	ASSERT_GT(end, moved + 4410 * 3) << "less than 0.3 s away was recorded";

	// At the centre, at full volume and centred: half the sample's level
	// on each side, 8192 at the crest.
	const int centre_tenths = int((moved - begin) / 4410) - 1;
	for (int side = 0; side < 2; side++) {
		SCOPED_TRACE(side ? "right" : "left");
		const std::vector<double> centre = varlo_test::tone_loudest_tenth(rec, side, begin, centre_tenths);
		ASSERT_FALSE(centre.empty());
		EXPECT_NEAR(varlo_test::tone_frequency(centre, 44100), 660.0, 0.5);
		EXPECT_NEAR(varlo_test::tone_rms(centre), 8192 / sqrt(2.0), 8192 * 0.01);
	}

	// A window width (the pan range) to the left: all on the left, still
	// louder there than at the centre though farther away.
	const int away_tenths = int((end - moved) / 4410) - 1;
	const std::vector<double> away = varlo_test::tone_loudest_tenth(rec, 0, moved + 2205, away_tenths);
	ASSERT_FALSE(away.empty());
	EXPECT_NEAR(varlo_test::tone_frequency(away, 44100), 660.0, 0.5);
	EXPECT_GT(varlo_test::tone_rms(away), 8192 / sqrt(2.0));
}
