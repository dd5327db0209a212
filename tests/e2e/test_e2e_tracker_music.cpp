/*************************************************************************/
/*  test_e2e_tracker_music.cpp                                           */
/*************************************************************************/
// A tracker module in the real program: a scene's event player plays a MOD
// (written here) on a PulseAudio daemon of the test's own whose only device
// is a null sink recorded with parec. The module holds one note of a looped
// single-cycle sine, so the music must arrive as a steady tone at the pitch
// the note and the sample's C-5 rate give, at the level the volume chain
// gives.

#include "drivers/tundo/tp_module_bytes.h"
#include "e2e/e2e_run_util.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/tone_measure.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <math.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int TRACKER_E2E_CYCLE = 32; // frames of the sample's one sine period

} // namespace

TEST(E2ETrackerMusic, AModuleFromAnEventPlayerReachesPulseAudio) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_tracker_music_");
	ASSERT_FALSE(dir.path().empty());
	const std::string project = dir.file("project");
	std::filesystem::copy(std::string(VARLO_E2E_PROJECTS) + "/tracker_music", project);
	const std::vector<uint8_t> song = tp_mod_sine_note(TRACKER_E2E_CYCLE);
	std::ofstream(project + "/song.mod", std::ios::binary).write((const char *)song.data(), song.size());

	varlo_test::PulseServer pulse;
	ASSERT_EQ(pulse.start(dir.path()), "");
	ASSERT_EQ(pulse.start_recorder(), "");
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_pulse({ "-path", project }, dir.path(), &pulse);
	ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(r.out, "music playing: True\ndone\n");

	const std::vector<int16_t> rec = pulse.recording();
	const size_t frames = rec.size() / 2;
	size_t begin = 0;
	while (begin < frames && rec[begin * 2] == 0)
		begin++;
	ASSERT_GT(frames, begin + 44100) << "less than a second of sound was recorded";
	// The program's first second or so does not always reach the sink (see
	// the sound players' test): the loudest tenth of what came is measured.
	const std::vector<double> left = varlo_test::tone_loudest_tenth(rec, 0, begin + 4410, 20);
	const std::vector<double> right = varlo_test::tone_loudest_tenth(rec, 1, begin + 4410, 20);
	ASSERT_FALSE(left.empty());
	// C-5 plays the sample at its C-5 rate, 8363 frames a second.
	const double pitch = 8363.0 / TRACKER_E2E_CYCLE;
	EXPECT_NEAR(varlo_test::tone_frequency(left, 44100), pitch, pitch * 0.005);
	// The song's mixing volume, 48 of 256, scales the sample (100 of 127 at
	// 8 bits, so 25600 at 16) with every other factor at full: the crest is
	// 4800 on the side the channel plays on. A MOD's first channel plays on
	// the left, so the right side stays near silence.
	EXPECT_NEAR(varlo_test::tone_rms(left), 4800 / sqrt(2.0), 4800 / sqrt(2.0) * 0.03);
	EXPECT_LT(varlo_test::tone_rms(right), varlo_test::tone_rms(left) * 0.01);
}
