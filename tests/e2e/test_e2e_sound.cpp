/*************************************************************************/
/*  test_e2e_sound.cpp                                                   */
/*************************************************************************/
// The program plays sound: a project's script makes a 440 Hz sample through
// the audio server and plays it on a voice at half volume; the program runs
// on a PulseAudio daemon of the test's own whose only device is a null sink,
// and the sink's monitor, recorded with parec, must hold that tone at the
// level the mixer's fixed point gives.

#include "e2e/e2e_run_util.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/tone_measure.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

TEST(E2ESound, ToneReachesPulseAudioAtItsFrequencyAndLevel) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_sound_");
	ASSERT_FALSE(dir.path().empty());
	varlo_test::PulseServer pulse;
	std::string fault = pulse.start(dir.path());
	ASSERT_EQ(fault, "");
	fault = pulse.start_recorder();
	ASSERT_EQ(fault, "");

	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_pulse({ "-path", std::string(VARLO_E2E_PROJECTS) + "/sound", "-script", "tone.kl" }, dir.path(), &pulse);
	ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(r.out, "tone playing\ntone done\n");

	std::vector<int16_t> rec = pulse.recording();
	size_t frames = rec.size() / 2;
	size_t begin = 0;
	while (begin < frames && rec[begin * 2] == 0 && rec[begin * 2 + 1] == 0)
		begin++;
	ASSERT_GT(frames, begin + 44100 + 4410) << "less than a second of sound was recorded";
	// A second from a tenth of a second into the tone, measured on its
	// loudest tenth (a block a loaded machine delivered late records as
	// silence); both sides carry the same samples.
	std::vector<double> left = varlo_test::tone_loudest_tenth(rec, 0, begin + 4410, 10);
	ASSERT_FALSE(left.empty());
	size_t sides_differ = 0;
	for (size_t i = begin + 4410; i < begin + 4410 + 44100; i++)
		sides_differ += rec[i * 2] != rec[i * 2 + 1];
	EXPECT_EQ(sides_differ, 0u);
	EXPECT_NEAR(varlo_test::tone_frequency(left, 44100), 440.0, 0.5);
	// 0.5 x 32768 in the sample, half volume split 1024 to each side of
	// 4096: a quarter of the sample, 4096 at the crest.
	double peak = 0;
	for (double v : left)
		peak = fmax(peak, fabs(v));
	EXPECT_NEAR(varlo_test::tone_rms(left), 4096 / sqrt(2.0), 4096 * 0.01);
	EXPECT_NEAR(peak, 4096, 2);
}
