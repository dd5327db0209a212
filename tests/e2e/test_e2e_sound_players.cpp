/*************************************************************************/
/*  test_e2e_sound_players.cpp                                           */
/*************************************************************************/
// The sound player nodes in the real program: a scene plays a 440 Hz WAV
// file (written here) through a SamplePlayer, then a babble stream of the
// same sample through a StreamPlayer, on a PulseAudio daemon of the test's
// own whose only device is a null sink recorded with parec. The sample must
// arrive at its frequency and at the level the mixer's fixed point gives;
// the stream must arrive after it at the same frequency.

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

// 0.1 s of a 440 Hz sine at half scale (44 whole periods), looping forward
// over all of it.
WavBytes sound_players_tone() {
	WavBytes data;
	for (int i = 0; i < 4410; i++)
		wav_put(&data, uint16_t(int16_t(lrint(16384 * sin(2 * M_PI * 440 * i / 44100.0)))), 2);
	return wav_file({ wav_fmt(1, 1, 44100, 16), wav_chunk("data", data), wav_smpl(1, 0, 0, 4410) });
}

} // namespace

TEST(E2ESoundPlayers, SampleThenStreamReachPulseAudio) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_sound_players_");
	ASSERT_FALSE(dir.path().empty());
	const std::string project = dir.file("project");
	std::filesystem::copy(std::string(VARLO_E2E_PROJECTS) + "/sound_players", project);
	ASSERT_TRUE(wav_write(project + "/tone.wav", sound_players_tone()));

	varlo_test::PulseServer pulse;
	ASSERT_EQ(pulse.start(dir.path()), "");
	ASSERT_EQ(pulse.start_recorder(), "");
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_pulse({ "-path", project }, dir.path(), &pulse);
	ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(r.out, "sample playing: True\nstream playing: True\ndone\n");

	const std::vector<int16_t> rec = pulse.recording();
	const size_t frames = rec.size() / 2;
	size_t begin = 0;
	while (begin < frames && rec[begin * 2] == 0)
		begin++;
	size_t end = frames;
	while (end > begin && rec[(end - 1) * 2] == 0)
		end--;
	// The program's first second or so does not always reach the sink, so
	// half-second windows are measured: one into the sample, one at the end
	// of the stream.
	ASSERT_GT(end, begin + 2 * 44100) << "less than two seconds of sound were recorded";

	// The sample: half scale at full volume and centred comes out at half
	// the sample's level on each side, 8192 at the crest; measured on the
	// loudest tenth of its first second and a half.
	const std::vector<double> sample = varlo_test::tone_loudest_tenth(rec, 0, begin + 4410, 15);
	ASSERT_FALSE(sample.empty());
	EXPECT_NEAR(varlo_test::tone_frequency(sample, 44100), 440.0, 0.5);
	EXPECT_NEAR(varlo_test::tone_rms(sample), 8192 / sqrt(2.0), 8192 * 0.01);

	// The stream: the phoneme over and over, each restarting at phase 0
	// where the last one fades out (at a point the driver's block size
	// decides), so its zero crossings come within a few percent of the tone.
	const std::vector<double> stream = varlo_test::tone_loudest_tenth(rec, 0, end - 4410 * 16, 15);
	ASSERT_FALSE(stream.empty());
	EXPECT_NEAR(varlo_test::tone_frequency(stream, 44100), 440.0, 440.0 * 0.03);
	EXPECT_GT(varlo_test::tone_rms(stream), 1000);
	EXPECT_LT(varlo_test::tone_rms(stream), 8192);
}
