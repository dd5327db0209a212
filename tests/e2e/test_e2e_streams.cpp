/*************************************************************************/
/*  test_e2e_streams.cpp                                                 */
/*************************************************************************/
// Compressed streams in the real program: Ogg Vorbis, Musepack and Speex
// files of three tones one after the other (330, 550 and 880 Hz, 0.6 s
// each, made here by oggenc, mpcenc and speexenc) played by a StreamPlayer
// on a PulseAudio daemon of the test's own, recorded from its null sink
// with parec. The project loops the Ogg file, starts it again at 1.2 s,
// pauses the Musepack file for 2.5 s and plays the Speex file through (see
// its script).
//
// The recording is read as a track of 20 ms windows, each named by its
// tone or as silence. A loaded machine can starve the program, whose
// blocks then come late and leave silences in the recording, so silences
// under 0.8 s inside a phase are not counted; the phases themselves are
// set apart by silences of 1.5 s of the program's clock. The sound server
// is run without rewinds (see pulse_server.cpp), so what it records is
// each block once, in the order it was played. What is checked is what
// was heard, in what order, by the windows' content: the tones come in the
// file's order and the loop starts over from the first; after the seek
// the third tone plays whole, once what the stream had buffered of the
// start (under 0.75 s of tone) has played; the pause is a silence at least
// most of its length with the first tone on both sides; and the recorded
// waveform is the decoder's (oggdec's output) sample for sample up to the
// mixer's level.

#include "e2e/e2e_run_util.h"
#include "scene/io/wav_test_file.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/tone_measure.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int STREAMS_RATE = 44100;
const int STREAMS_TONE_FRAMES = STREAMS_RATE * 6 / 10;
const double STREAMS_TONES[3] = { 330, 550, 880 };
const size_t STREAMS_WINDOW = 882; // 20 ms

// The three tones at p_rate in p_channels (the same on each).
WavBytes streams_tones_wav(int p_rate, int p_channels) {
	WavBytes data;
	for (int t = 0; t < 3; t++)
		for (int i = 0; i < p_rate * 6 / 10; i++) {
			const uint16_t v = uint16_t(int16_t(lrint(12000 * sin(2 * M_PI * STREAMS_TONES[t] * i / p_rate))));
			for (int c = 0; c < p_channels; c++)
				wav_put(&data, v, 2);
		}
	return wav_file({ wav_fmt(1, p_channels, p_rate, 16), wav_chunk("data", data) });
}

// A window's name: 'A', 'B' or 'C' for the three tones, '.' for silence
// and '?' for anything else (a window across a change of tone).
char streams_name(const std::vector<double> &p_window) {
	if (varlo_test::tone_rms(p_window) < 300)
		return '.';
	const double f = varlo_test::tone_frequency(p_window, STREAMS_RATE);
	for (int t = 0; t < 3; t++) {
		if (fabs(f - STREAMS_TONES[t]) < STREAMS_TONES[t] * 0.04)
			return char('A' + t);
	}
	return '?';
}

struct StreamsRun {
	char name;
	size_t from, length; // in windows
};

// The name of each window of the recording's left channel.
std::string streams_windows(const std::vector<int16_t> &p_rec) {
	std::string names;
	const size_t frames = p_rec.size() / 2;
	for (size_t w = 0; (w + 1) * STREAMS_WINDOW <= frames; w++) {
		std::vector<double> values;
		for (size_t i = w * STREAMS_WINDOW; i < (w + 1) * STREAMS_WINDOW; i++)
			values.push_back(p_rec[i * 2]);
		names += streams_name(values);
	}
	return names;
}

// The windows p_names as runs of equally named windows; '?' windows,
// silences shorter than p_min_silence windows and tones shorter than
// STREAMS_MIN_TONE windows are dropped, and the runs they split are joined
// again. A window or two across a change of tone can read as the tone
// between: the loop's 880 Hz into 330 Hz passes 550 Hz on the way, and a
// pass is a whole number of windows long, so every wrap of a loop that
// reads so reads so alike. No tone of these files is that short.
const size_t STREAMS_MIN_TONE = 3;
std::vector<StreamsRun> streams_runs(const std::string &p_names, size_t p_min_silence) {
	std::vector<StreamsRun> raw;
	for (size_t w = 0; w < p_names.size(); w++) {
		const char name = p_names[w];
		if (!raw.empty() && raw.back().name == name)
			raw.back().length++;
		else
			raw.push_back({ name, w, 1 });
	}
	std::vector<StreamsRun> runs;
	for (const StreamsRun &r : raw) {
		if (r.name == '?' || (r.name == '.' && r.length < p_min_silence) || (r.name != '.' && r.length < STREAMS_MIN_TONE))
			continue;
		if (!runs.empty() && runs.back().name == r.name)
			runs.back().length = r.from + r.length - runs.back().from;
		else
			runs.push_back(r);
	}
	return runs;
}

std::string streams_names(const std::vector<StreamsRun> &p_runs) {
	std::string s;
	for (const StreamsRun &r : p_runs)
		s += r.name;
	return s;
}

// The largest normalised correlation of p_window with any stretch of
// p_source (both one channel).
double streams_best_correlation(const std::vector<double> &p_window, const std::vector<double> &p_source) {
	double ww = 0;
	for (double v : p_window)
		ww += v * v;
	double best = 0;
	for (size_t lag = 0; lag + p_window.size() <= p_source.size(); lag++) {
		double ws = 0, ss = 0;
		for (size_t i = 0; i < p_window.size(); i++) {
			ws += p_window[i] * p_source[lag + i];
			ss += p_source[lag + i] * p_source[lag + i];
		}
		if (ss > 0 && ww > 0)
			best = fmax(best, ws / sqrt(ww * ss));
	}
	return best;
}

std::vector<int16_t> streams_read_raw(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<int16_t> out(bytes.size() / 2);
	memcpy(out.data(), bytes.data(), out.size() * 2);
	return out;
}

} // namespace

// A window across the loop's wrap, 40 % of the third tone then the first,
// reads as the second tone; as one window between the third and the first
// it is no tone of the recording.
TEST(E2EStreams, AWindowAcrossAToneChangeIsNoTone) {
	std::vector<double> across;
	const size_t split = STREAMS_WINDOW * 4 / 10;
	for (size_t i = 0; i < STREAMS_WINDOW; i++) {
		const double f = i < split ? STREAMS_TONES[2] : STREAMS_TONES[0];
		const double from = i < split ? 0 : double(split);
		across.push_back(12000 * sin(2 * M_PI * f * (double(i) - from) / STREAMS_RATE));
	}
	EXPECT_EQ(streams_name(across), 'B');
	const std::string names = std::string(30, 'A') + std::string(30, 'B') + std::string(30, 'C') + "B" + std::string(30, 'A') + std::string(50, '.');
	EXPECT_EQ(streams_names(streams_runs(names, 40)), "ABCA.");
}

TEST(E2EStreams, LoopSeekAndPauseAsRecorded) {
	varlo_test::XvfbServer xvfb;
	std::string xvfb_error;
	const std::string display = varlo_test::e2e_own_display(&xvfb, &xvfb_error);
	ASSERT_NE(display, "") << xvfb_error;
	varlo_test::TempDir dir("varlo_e2e_streams_");
	ASSERT_FALSE(dir.path().empty());
	const std::string project = dir.file("project");
	std::filesystem::copy(std::string(VARLO_E2E_PROJECTS) + "/streams", project);
	const std::string wav = dir.file("tones.wav");
	const std::string narrow_wav = dir.file("tones16k.wav");
	ASSERT_TRUE(wav_write(wav, streams_tones_wav(STREAMS_RATE, 2)));
	ASSERT_TRUE(wav_write(narrow_wav, streams_tones_wav(16000, 1)));
	int status = -1;
	std::string out = varlo_test::run_command("oggenc -Q -s 1 -o '" + project + "/tones.ogg' '" + wav + "' 2>&1", &status);
	ASSERT_EQ(status, 0) << "oggenc (vorbis-tools) is needed: " << out;
	out = varlo_test::run_command("mpcenc --silent '" + wav + "' '" + project + "/tones.mpc' 2>&1", &status);
	ASSERT_EQ(status, 0) << "mpcenc (musepack-tools) is needed: " << out;
	out = varlo_test::run_command("speexenc '" + narrow_wav + "' '" + project + "/tones.spx' 2>&1", &status);
	ASSERT_EQ(status, 0) << "speexenc (speex) is needed: " << out;
	out = varlo_test::run_command("oggdec -Q -R -o '" + dir.file("tones.raw") + "' '" + project + "/tones.ogg' 2>&1", &status);
	ASSERT_EQ(status, 0) << out;

	varlo_test::PulseServer pulse;
	ASSERT_EQ(pulse.start(dir.path()), "");
	ASSERT_EQ(pulse.start_recorder(), "");
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", project, "-ad", "PulseAudio" };
	options.cwd = dir.path();
	options.home = dir.path();
	options.display = display;
	options.environment = pulse.environment();
	options.timeout_seconds = 120;
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(r.out, "loop: True\nloops: True\nseek: True\npause: True\nspeex: True\ndone\n");
	EXPECT_EQ(r.err, "");
	pulse.stop_recorder_after_drain();

	// Silences of 0.8 s and more set the phases apart: 1.5 s or more
	// between the phases and the pause's 2.5 s.
	const std::vector<int16_t> rec = pulse.recording();
	const std::string windows = streams_windows(rec);
	const std::vector<StreamsRun> runs = streams_runs(windows, 40);
	std::vector<std::string> phases;
	std::vector<std::vector<StreamsRun> > phase_runs;
	bool in_phase = false;
	for (const StreamsRun &run : runs) {
		if (run.name == '.') {
			in_phase = false;
			continue;
		}
		if (!in_phase) {
			phases.push_back("");
			phase_runs.emplace_back();
			in_phase = true;
		}
		phases.back() += run.name;
		phase_runs.back().push_back(run);
	}
	const std::string track = streams_names(runs);
	ASSERT_EQ(phases.size(), 5u) << "tones recorded, '.' for silence: " << track;

	// The loop: the tones in order, over and over, at least once starting
	// over after the third (the first pass may be cut short at its start).
	const std::string &loop = phases[0];
	EXPECT_NE(loop.find("CAB"), std::string::npos) << track;
	for (size_t i = 1; i < loop.size(); i++)
		EXPECT_EQ((loop[i - 1] - 'A' + 1) % 3, loop[i] - 'A') << "out of order at " << i << ": " << track;
	// The seek: frames already buffered play first (at most the ring's
	// 32768 frames, 0.74 s, of the first two tones), then the whole third
	// tone. Without the seek the first two would be 1.2 s of tone. Counted
	// in windows of tone, so that a late block's silence adds nothing.
	const std::vector<StreamsRun> &sought = phase_runs[1];
	EXPECT_EQ(phases[1].back(), 'C') << track;
	EXPECT_EQ(phases[1].find('C'), phases[1].size() - 1) << track;
	const std::string third = windows.substr(sought.back().from, sought.back().length);
	const std::string before_third = windows.substr(sought.front().from, sought.back().from - sought.front().from);
	EXPECT_GE(std::count(third.begin(), third.end(), 'C') * STREAMS_WINDOW, size_t(STREAMS_RATE * 0.5)) << track;
	EXPECT_LE((std::count(before_third.begin(), before_third.end(), 'A') + std::count(before_third.begin(), before_third.end(), 'B')) * STREAMS_WINDOW, size_t(STREAMS_RATE * 0.95)) << track;
	// The pause: the first tone on both sides of a silence of at least most
	// of the 2.5 s (the sound server's buffer plays on a little after the
	// pause; a late block only makes the silence longer, within bounds),
	// then the rest of the file.
	EXPECT_EQ(phases[2], "A") << track;
	EXPECT_EQ(phases[3], "ABC") << track;
	const size_t gap = phase_runs[3].front().from - (phase_runs[2].back().from + phase_runs[2].back().length);
	EXPECT_GE(gap * STREAMS_WINDOW, size_t(STREAMS_RATE * 2.0)) << track;
	EXPECT_LE(gap * STREAMS_WINDOW, size_t(STREAMS_RATE * 5.0)) << track;
	// The Speex file: the three tones once, through the resampler from its
	// 16 kHz.
	EXPECT_EQ(phases[4], "ABC") << track;

	// The waveform: the loudest recorded 20 ms inside the loop's longest
	// run of one tone (the least likely to hold a late block's edge) is a
	// stretch of what oggdec decodes.
	const std::vector<int16_t> decoded = streams_read_raw(dir.file("tones.raw"));
	ASSERT_EQ(decoded.size(), size_t(STREAMS_TONE_FRAMES * 3 * 2));
	std::vector<double> source;
	for (size_t i = 0; i < decoded.size(); i += 2)
		source.push_back(decoded[i]);
	const StreamsRun *longest = nullptr;
	for (const StreamsRun &run : phase_runs[0]) {
		if (!longest || run.length > longest->length)
			longest = &run;
	}
	std::vector<double> window;
	double loudest = -1;
	for (size_t w = longest->from + 1; w + 1 < longest->from + longest->length; w++) {
		if (windows[w] != longest->name)
			continue;
		std::vector<double> values;
		for (size_t i = w * STREAMS_WINDOW; i < (w + 1) * STREAMS_WINDOW; i++)
			values.push_back(rec[i * 2]);
		if (varlo_test::tone_rms(values) > loudest) {
			loudest = varlo_test::tone_rms(values);
			window = values;
		}
	}
	ASSERT_FALSE(window.empty()) << track;
	EXPECT_GT(streams_best_correlation(window, source), 0.999);
}
