/*************************************************************************/
/*  test_e2e_demo.cpp                                                    */
/*************************************************************************/
// The demo game through the built program, as a player and as CI see it:
// a scripted play-through through the title menu, the 2D level and the 3D
// room whose frames are compared with reference pictures and whose sound is
// recorded, the demo's self-check from its folder and from a pack written by
// the pack tool, and real keys sent to its window; each ending with exit
// code 0 and printing no error report.
//
// The play-through is deterministic (scripts/test_input.kl says how): its
// keys come on fixed physics steps of each scene, everything that moves
// moves on that step, and each capture pauses the game until the frame is
// saved. So the frames it captures are the same on every run; the
// tolerances below only absorb rounding of a different software GL build.
// It plays on a PulseAudio daemon of the test's own whose only device is a
// null sink recorded with parec: the menus' Ogg Vorbis tune, the level's
// tracker module and the coins' ping have frequencies none of the others
// has, so each is found in the recording by itself; and the level's music
// is compared with the module as the engine's tracker player renders it
// here, offline.

#include "core/io/resource_loader.h"
#include "drivers/tundo/event_stream_tundo.h"
#include "e2e/e2e_demo_expect.h"
#include "e2e/e2e_guide.h"
#include "e2e/e2e_run_util.h"
#include "servers/audio/audio_mixer_sw.h"
#include "servers/audio/audio_server_sw.h"
#include "support/image_compare.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A picture channel of the 2D frames may be this far off the reference...
const int DEMO_FRAME_TOLERANCE = 8;
// ...in at most this many of the frame's 640x360 pixels (0.2 %).
const int DEMO_FRAME_MAX_DIFFERING = 460;
// The 3D room's shadow edges and lit faces round more: 1 % of its pixels.
const int DEMO_ROOM_MAX_DIFFERING = 2304;

const double DEMO_RATE = 44100;
// Windows of a tenth of a second: fine enough to tell 262 Hz from 277 Hz.
const size_t DEMO_WINDOW = 4410;

// The amplitude of the p_freq component of p_rec's frames [p_from, p_from
// + DEMO_WINDOW), both channels mixed (Goertzel's filter through a Hann
// window, which keeps a loud neighbour's leakage out; a sine of amplitude A
// reads about A).
double demo_tone_amplitude(const std::vector<int16_t> &p_rec, size_t p_from, double p_freq) {
	const double w = 2 * M_PI * p_freq / DEMO_RATE;
	const double c = 2 * cos(w);
	double s1 = 0, s2 = 0;
	for (size_t i = 0; i < DEMO_WINDOW; i++) {
		const double hann = 0.5 - 0.5 * cos(2 * M_PI * i / (DEMO_WINDOW - 1));
		const double mono = 0.5 * (p_rec[(p_from + i) * 2] + p_rec[(p_from + i) * 2 + 1]);
		const double s = hann * mono + c * s1 - s2;
		s2 = s1;
		s1 = s;
	}
	const double re = s1 - s2 * cos(w), im = s2 * sin(w);
	return 4 * sqrt(re * re + im * im) / DEMO_WINDOW;
}

// The tones the test listens for. The menus' tune (music/title.ogg) has a
// C sharp, which the module lacks; the module's bass (music/level.mod)
// plays C, A and G an octave below anything of the tune's, 16, 8 and 8
// rows of 0.12 s; the coin's ping is far above both.
enum DemoTone {
	DEMO_TITLE_C_SHARP,
	DEMO_BASS_C,
	DEMO_BASS_A,
	DEMO_BASS_G,
	DEMO_COIN,
	DEMO_TONES
};
const double DEMO_TONE_FREQ[DEMO_TONES] = { 277.18, 130.81, 220.0, 196.0, 1568.0 };

// Each tone's amplitude, window by window.
struct DemoSound {
	std::vector<double> tone[DEMO_TONES];

	explicit DemoSound(const std::vector<int16_t> &p_rec) {
		for (size_t from = 0; (from + DEMO_WINDOW) * 2 <= p_rec.size(); from += DEMO_WINDOW)
			for (int t = 0; t < DEMO_TONES; t++)
				tone[t].push_back(demo_tone_amplitude(p_rec, from, DEMO_TONE_FREQ[t]));
	}
	size_t windows() const { return tone[0].size(); }
	// The first window from p_from on where p_tone passes p_level; -1 when
	// none does.
	int first_above(int p_tone, double p_level, int p_from = 0) const {
		for (size_t i = p_from; i < windows(); i++)
			if (tone[p_tone][i] > p_level)
				return int(i);
		return -1;
	}
	// Whether bass note p_tone is at least four times as loud as the other
	// two in window p_window.
	bool bass_leads(int p_tone, size_t p_window) const {
		for (int other = DEMO_BASS_C; other <= DEMO_BASS_G; other++)
			if (other != p_tone && tone[p_tone][p_window] < 4 * tone[other][p_window])
				return false;
		return tone[p_tone][p_window] > 100;
	}
	// The first window from p_from on that bass note p_tone leads; -1 when
	// none does.
	int first_led_by(int p_tone, int p_from) const {
		for (size_t i = p_from < 0 ? windows() : size_t(p_from); i < windows(); i++)
			if (bass_leads(p_tone, i))
				return int(i);
		return -1;
	}
	// The loudest window of p_tone in [p_from, p_to).
	double loudest(int p_tone, int p_from, int p_to) const {
		double best = 0;
		for (int i = p_from; i >= 0 && i < p_to && size_t(i) < windows(); i++)
			best = tone[p_tone][i] > best ? tone[p_tone][i] : best;
		return best;
	}
	std::string table() const {
		std::ostringstream out;
		out << "window: C# C A G coin\n";
		for (size_t i = 0; i < windows(); i++) {
			out << i << ":";
			for (int t = 0; t < DEMO_TONES; t++)
				out << " " << int(tone[t][i]);
			out << "\n";
		}
		return out.str();
	}
};

// The level's module as the game plays it, rendered here: the engine's
// tracker player on the engine's software mixer, with the mixer's step
// driving the player's clock as the audio server's does, at volume
// p_volume, p_seconds of interleaved 16-bit stereo frames as the sound
// driver hands them on. No server thread runs: the mixer is stepped by
// hand.
std::vector<int16_t> demo_render_module(const std::string &p_path, float p_volume, double p_seconds) {
	std::vector<int16_t> out;
	SampleManagerMallocSW store;
	AudioServerSW *server = memnew(AudioServerSW(&store));
	initialize_tundo();
	{
		Ref<EventStreamTundo> stream = ResourceLoader::load(String::utf8(p_path.c_str()), "", true);
		if (stream.is_valid()) {
			struct Clock {
				TPMixerImpl *voices;
				uint64_t step_usecs;
				float volume;
				static void step(void *p_self) {
					Clock *c = (Clock *)p_self;
					c->voices->process_usecs((int)c->step_usecs, c->volume, 1.0f, 1.0f);
				}
			} clock;
			AudioMixerSW mixer(&store, 10, int(DEMO_RATE), AudioMixerSW::MIX_STEREO, true, AudioMixerSW::INTERPOLATION_LINEAR, &Clock::step, &clock);
			TPMixerImpl voices(&mixer);
			clock = { &voices, mixer.get_step_usecs(), p_volume };
			TPPlayer player(&voices, &stream->song);
			player.play_start_song();
			const int block = 1024;
			std::vector<int32_t> mixed(block * 2);
			for (size_t done = 0; done < size_t(p_seconds * DEMO_RATE); done += block) {
				std::fill(mixed.begin(), mixed.end(), 0);
				mixer.mix(mixed.data(), block);
				// As the server holds the mix to 24 bits and the driver
				// keeps the top 16 of the 32 it is handed.
				for (int32_t v : mixed)
					out.push_back(int16_t(std::min(std::max(v, -8388608), 8388607) >> 8));
			}
			player.play_stop();
		}
	}
	finalize_tundo();
	memdelete(server);
	return out;
}

// The music's energy envelope: the RMS of the mixed channels over 50 ms
// windows every 10 ms (fine enough to align two of them within a few
// milliseconds), from frame p_from of p_rec on. Two things are taken out:
//   - the recorder's gaps: a loaded machine can starve the sound server,
//     which then records exact silence where the program's blocks came
//     late, delaying what follows; the module itself is never silent (its
//     bass holds every row), so runs of DEMO_GAP_FRAMES silent frames are
//     cut out;
//   - the coin's ping: a pure 1568 Hz tone ten times as loud as the music.
//     A narrow notch (twice over) takes it out and leaves the music's own
//     sound about that frequency, which is faint, nearly whole; but the
//     ping's start and end come through as clicks, so the points whose
//     window held a ping (where the notch took out more than
//     DEMO_PING_REMOVED) are marked, to be left out of comparisons.
const size_t DEMO_ENVELOPE_WINDOW = 2205;
const size_t DEMO_ENVELOPE_HOP = 441;
const size_t DEMO_GAP_FRAMES = 64;
// The stretch compared (3 s), the lags tried (1.5 s) and the correlation
// the match needs.
const size_t DEMO_ENVELOPE_COMPARED = 300;
const size_t DEMO_ENVELOPE_MAX_LAG = 150;
const double DEMO_ENVELOPE_MIN_CORRELATION = 0.9;
const double DEMO_NOTCH_Q = 20;
// A mean square: a ping's full amplitude is about 10000, the music's own
// sound at its pitch about 30.
const double DEMO_PING_REMOVED = 20000;
// The door's creak, a positional 2D player's falling 392 Hz tone of 0.6 s,
// is several times as loud as the music (whose loudest 50 ms at volume 0.5
// stay under 1,200): from the first point above DEMO_EFFECT_LEVEL, the
// creak's length of points is marked as well and left out like a ping.
const double DEMO_EFFECT_LEVEL = 1500;
const size_t DEMO_EFFECT_POINTS = 65;

struct DemoEnvelope {
	std::vector<double> level;
	std::vector<bool> ping;
};

DemoEnvelope demo_music_envelope(const std::vector<int16_t> &p_rec, size_t p_from) {
	std::vector<double> mono;
	const size_t frames = p_rec.size() / 2;
	for (size_t i = p_from; i < frames;) {
		size_t silent = i;
		while (silent < frames && p_rec[silent * 2] == 0 && p_rec[silent * 2 + 1] == 0)
			silent++;
		if (silent - i >= DEMO_GAP_FRAMES) {
			i = silent;
			continue;
		}
		for (; i < silent; i++)
			mono.push_back(0);
		if (i < frames) {
			mono.push_back(0.5 * (p_rec[i * 2] + p_rec[i * 2 + 1]));
			i++;
		}
	}
	std::vector<double> all_squares(1, 0);
	for (double v : mono)
		all_squares.push_back(all_squares.back() + v * v);
	// A band-stop biquad at the coin's pitch.
	const double w = 2 * M_PI * DEMO_TONE_FREQ[DEMO_COIN] / DEMO_RATE;
	const double alpha = sin(w) / (2 * DEMO_NOTCH_Q), a0 = 1 + alpha;
	const double b0 = 1 / a0, b1 = -2 * cos(w) / a0, b2 = 1 / a0, a1 = -2 * cos(w) / a0, a2 = (1 - alpha) / a0;
	for (int pass = 0; pass < 2; pass++) {
		double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
		for (double &v : mono) {
			const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
			x2 = x1;
			x1 = v;
			y2 = y1;
			y1 = y;
			v = y;
		}
	}
	std::vector<double> squares(1, 0);
	for (double v : mono)
		squares.push_back(squares.back() + v * v);
	DemoEnvelope envelope;
	for (size_t at = 0; at + DEMO_ENVELOPE_WINDOW <= mono.size(); at += DEMO_ENVELOPE_HOP) {
		const double kept = (squares[at + DEMO_ENVELOPE_WINDOW] - squares[at]) / DEMO_ENVELOPE_WINDOW;
		const double all = (all_squares[at + DEMO_ENVELOPE_WINDOW] - all_squares[at]) / DEMO_ENVELOPE_WINDOW;
		envelope.level.push_back(sqrt(kept));
		envelope.ping.push_back(all - kept > DEMO_PING_REMOVED);
	}
	for (size_t i = 0; i < envelope.level.size(); i++) {
		if (envelope.level[i] <= DEMO_EFFECT_LEVEL)
			continue;
		for (size_t end = std::min(envelope.level.size(), i + DEMO_EFFECT_POINTS); i < end; i++)
			envelope.ping[i] = true;
	}
	return envelope;
}

// Where p_made's first p_count points fit p_heard best: the lag (in
// points, up to p_max_lag) whose correlation coefficient is highest, that
// coefficient, and the heard level over the made one there (the ratio of
// their RMS), over the points where p_heard marks no ping (their count).
struct DemoEnvelopeMatch {
	size_t lag = 0;
	double correlation = -2;
	double level = 0;
	size_t compared = 0;
};

DemoEnvelopeMatch demo_match_envelopes(const DemoEnvelope &p_heard, const DemoEnvelope &p_made, size_t p_count, size_t p_max_lag) {
	DemoEnvelopeMatch best;
	for (size_t lag = 0; lag <= p_max_lag && lag + p_count <= p_heard.level.size() && p_count <= p_made.level.size(); lag++) {
		double sum_h = 0, sum_m = 0;
		size_t n = 0;
		for (size_t i = 0; i < p_count; i++) {
			if (p_heard.ping[lag + i])
				continue;
			sum_h += p_heard.level[lag + i];
			sum_m += p_made.level[i];
			n++;
		}
		if (n < 2)
			continue;
		const double mean_h = sum_h / n, mean_m = sum_m / n;
		double cov = 0, var_h = 0, var_m = 0, energy_h = 0, energy_m = 0;
		for (size_t i = 0; i < p_count; i++) {
			if (p_heard.ping[lag + i])
				continue;
			const double h = p_heard.level[lag + i], m = p_made.level[i];
			cov += (h - mean_h) * (m - mean_m);
			var_h += (h - mean_h) * (h - mean_h);
			var_m += (m - mean_m) * (m - mean_m);
			energy_h += h * h;
			energy_m += m * m;
		}
		const double r = var_h > 0 && var_m > 0 ? cov / sqrt(var_h * var_m) : -1;
		if (r > best.correlation)
			best = { lag, r, energy_m > 0 ? sqrt(energy_h / energy_m) : 0, n };
	}
	return best;
}

// Both envelopes side by side from p_lag on, every tenth of a second.
std::string demo_envelope_table(const DemoEnvelope &p_heard, const DemoEnvelope &p_made, size_t p_lag) {
	std::ostringstream out;
	out << "heard / made, every 0.1 s (* a ping):";
	for (size_t i = 0; i < p_made.level.size() && p_lag + i < p_heard.level.size(); i += 10)
		out << " " << int(p_heard.level[p_lag + i]) << (p_heard.ping[p_lag + i] ? "*" : "") << "/" << int(p_made.level[i]);
	return out.str() + "\n";
}

// The brightness of a pixel, 0 to 255: the mean of its three channels.
double demo_brightness(const Image &p_frame, int p_x, int p_y) {
	const Color c = p_frame.get_pixel(p_x, p_y);
	return (c.r + c.g + c.b) * 255.0 / 3.0;
}

// The mean brightness over a rectangle of p_frame.
double demo_mean_brightness(const Image &p_frame, int p_x, int p_y, int p_w, int p_h) {
	double sum = 0;
	for (int y = p_y; y < p_y + p_h; y++)
		for (int x = p_x; x < p_x + p_w; x++)
			sum += demo_brightness(p_frame, x, y);
	return sum / (p_w * p_h);
}

// The difference between the brightest and the darkest pixel of a
// rectangle: on a flat face lit by the sun it is a few steps of rounding,
// where shadow acne stripes it with its own shadow.
double demo_brightness_spread(const Image &p_frame, int p_x, int p_y, int p_w, int p_h) {
	double lo = 255, hi = 0;
	for (int y = p_y; y < p_y + p_h; y++)
		for (int x = p_x; x < p_x + p_w; x++) {
			const double b = demo_brightness(p_frame, x, y);
			lo = b < lo ? b : lo;
			hi = b > hi ? b : hi;
		}
	return hi - lo;
}

TEST(E2EDemo, ScriptedPlayThroughMatchesTheReferencesAndIsHeard) {
	varlo_test::XvfbServer xvfb;
	std::string xvfb_error;
	const std::string display = varlo_test::e2e_own_display(&xvfb, &xvfb_error);
	ASSERT_NE(display, "") << xvfb_error;
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	const std::map<std::string, std::string> before = varlo_test::e2e_tree_files(VARLO_DEMO_PROJECT);

	varlo_test::PulseServer pulse;
	ASSERT_EQ(pulse.start(dir.path()), "");
	ASSERT_EQ(pulse.start_recorder(), "");
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", VARLO_DEMO_PROJECT, "-ad", "PulseAudio", "-demo_test=" + dir.path() };
	options.cwd = dir.path();
	options.home = dir.path();
	options.display = display;
	options.environment = pulse.environment();
	options.timeout_seconds = 240;
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	pulse.stop_recorder_after_drain();
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::program_lines(r.out), varlo_test::e2e_demo_play_lines()) << r.out;
	EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
	EXPECT_EQ(varlo_test::e2e_tree_files(VARLO_DEMO_PROJECT), before) << "the run changed a file of the project";

	struct Frame {
		const char *file;
		const char *reference;
		int max_differing;
	};
	const Frame frames[] = {
		{ "menu.png", "e2e/data/demo_menu.png", DEMO_FRAME_MAX_DIFFERING },
		{ "level.png", "e2e/data/demo_level.png", DEMO_FRAME_MAX_DIFFERING },
		{ "room.png", "e2e/data/demo_room.png", DEMO_ROOM_MAX_DIFFERING },
	};
	for (const Frame &f : frames) {
		SCOPED_TRACE(f.file);
		Image frame = varlo_test::e2e_read_png(dir.file(f.file));
		ASSERT_EQ(frame.get_width(), 640);
		ASSERT_EQ(frame.get_height(), 360);
		EXPECT_TRUE(varlo_test::image_matches_reference(frame, f.reference, DEMO_FRAME_TOLERANCE, f.max_differing));
	}

	// The room's boxes come to rest where the run prints, so the faces
	// they turn to the camera lie in these rectangles: each face is flat,
	// without the stripes of shadow acne (which gave spreads of 14 to 36).
	const Image room = varlo_test::e2e_read_png(dir.file("room.png"));
	struct Face {
		const char *box;
		int x, y, w, h;
	};
	const Face faces[] = { { "blue", 255, 178, 10, 8 }, { "yellow", 290, 203, 10, 8 }, { "green", 366, 170, 8, 12 } };
	for (const Face &f : faces)
		EXPECT_LE(demo_brightness_spread(room, f.x, f.y, f.w, f.h), 10) << "the " << f.box << " box's face";
	// The level's lamp, above and right of the rock, lights the wall and the
	// floor around it; the rock's shadow darkens the wall below it and the
	// floor at its foot, which the light reached as little as the rest
	// did when it was too weak and too small to show a shadow.
	const Image level = varlo_test::e2e_read_png(dir.file("level.png"));
	const double floor_lit = demo_mean_brightness(level, 200, 322, 64, 12);
	const double floor_shadowed = demo_mean_brightness(level, 0, 322, 64, 12);
	const double wall_lit = demo_mean_brightness(level, 0, 150, 32, 64);
	const double wall_shadowed = demo_mean_brightness(level, 0, 260, 32, 48);
	EXPECT_GT(floor_lit, 1.25 * floor_shadowed) << floor_lit << " / " << floor_shadowed;
	EXPECT_GT(wall_lit, 1.4 * wall_shadowed) << wall_lit << " / " << wall_shadowed;

	// The menus' tune, then the module, its bass going C, A, G on the
	// module's own beat, the coin's ping over it, and the tune again while
	// the pause menu is up. A loaded machine can
	// starve the sound server, which then records silence where the
	// program's blocks came late: that only delays what follows and lowers
	// a window's level, so the bass's changes may come a little late, and
	// levels are read from the loudest window.
	const std::vector<int16_t> recording = pulse.recording();
	const DemoSound sound(recording);
	ASSERT_GT(sound.windows(), 30u) << "less than three seconds of sound were recorded";
	const int title = sound.first_above(DEMO_TITLE_C_SHARP, 300);
	ASSERT_GE(title, 0) << sound.table();
	const int bass_c = sound.first_led_by(DEMO_BASS_C, title + 1);
	const int bass_a = sound.first_led_by(DEMO_BASS_A, bass_c);
	const int bass_g = sound.first_led_by(DEMO_BASS_G, bass_a);
	ASSERT_GT(bass_c, title) << sound.table();
	ASSERT_GT(bass_g, bass_a) << sound.table();
	// 16 rows of 0.12 s on C, 8 on A.
	EXPECT_GE(bass_a - bass_c, 18) << sound.table();
	EXPECT_LE(bass_a - bass_c, 23) << sound.table();
	EXPECT_GE(bass_g - bass_a, 9) << sound.table();
	EXPECT_LE(bass_g - bass_a, 13) << sound.table();
	EXPECT_GT(sound.first_above(DEMO_COIN, 1000, bass_c), bass_c) << sound.table();
	// The pause menu's second of the tune, whose C sharp comes half a
	// second in. Where the recorder was starved, the G's first window can
	// come late enough to hold the tune's start too.
	EXPECT_GE(sound.first_above(DEMO_TITLE_C_SHARP, 300, bass_g), bass_g) << sound.table();
	// The pause menu's tune opens on an A over 1100, twice as loud as the
	// module's bass ever plays one (the C sharp cannot mark it: a change of
	// the bass's note can give a window of it).
	const int pause_tune = sound.first_above(DEMO_BASS_A, 900, bass_g);
	EXPECT_GT(pause_tune, bass_g) << sound.table();
	// The module waits under the pause menu: after the tune's first window
	// (the pause menu, then the quiet room) its bass's C and G, which it
	// plays at 566 in the level, are not heard (the tune's own notes give
	// them at most 40 there; its A rings on, so the A tells nothing).
	if (pause_tune >= 0) {
		for (int t : { DEMO_BASS_C, DEMO_BASS_G })
			EXPECT_LT(sound.loudest(t, pause_tune + 1, int(sound.windows())), 60) << DEMO_TONE_FREQ[t] << " Hz\n"
																				  << sound.table();
	}
	// The level: the bass at the volume the menu's slider left, 0.5. The
	// module pans its channels hard, and at that volume the bass comes out
	// at 1133 on its side, 566 in the mix of both (within 15 %); the volume
	// the game starts with, 0.8, gives 907.
	EXPECT_NEAR(sound.loudest(DEMO_BASS_C, bass_c, bass_a), 566, 85) << sound.table();

	// The level's music against the module's own render at that volume:
	// three seconds of their energy envelopes, aligned where they correlate
	// best within a second and a half from a second before the bass's C was
	// first heard (which a late block may delay). The module's rows and the
	// beat that plucks every other one make its envelope: the module itself
	// correlates 0.97 to 1.00 with the recording, at a tempo 2 % off 0.81,
	// 5 % off or as one plucking every third row at most 0.53. Its level
	// comes out at 1.00 of the render's (0.62 for a render at the volume
	// the game starts with).
	const DemoEnvelope heard = demo_music_envelope(recording, size_t(bass_c >= 10 ? bass_c - 10 : 0) * DEMO_WINDOW);
	const DemoEnvelope made = demo_music_envelope(demo_render_module(std::string(VARLO_DEMO_PROJECT) + "/music/level.mod", 0.5f, 3.5), 0);
	ASSERT_GE(made.level.size(), DEMO_ENVELOPE_COMPARED);
	ASSERT_GE(heard.level.size(), DEMO_ENVELOPE_COMPARED + DEMO_ENVELOPE_MAX_LAG) << "less than four and a half seconds of the level were recorded";
	const DemoEnvelopeMatch match = demo_match_envelopes(heard, made, DEMO_ENVELOPE_COMPARED, DEMO_ENVELOPE_MAX_LAG);
	// The three pings cover about a third of the stretch.
	EXPECT_GE(match.compared, DEMO_ENVELOPE_COMPARED / 2) << demo_envelope_table(heard, made, match.lag);
	EXPECT_GE(match.correlation, DEMO_ENVELOPE_MIN_CORRELATION) << demo_envelope_table(heard, made, match.lag);
	EXPECT_NEAR(match.level, 1.0, 0.15) << demo_envelope_table(heard, made, match.lag);
}

// The self-check from the folder named by "-path", from the folder as the
// working directory, and from a "data.pck" the pack tool makes of the folder
// (the last two found in the working directory, no "-path").
TEST(E2EDemo, SelfCheckPassesFromTheFolderAndFromAPack) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	const std::string tool = std::string(VARLO_DEMO_PROJECT) + "/../tools/varlo_pack.py";
	int status = -1;
	const std::string packed = varlo_test::run_command("python3 '" + tool + "' '" + VARLO_DEMO_PROJECT + "' '" + dir.path() + "/data.pck' 2>&1", &status);
	ASSERT_EQ(status, 0) << packed;

	struct Layout {
		const char *name;
		std::vector<std::string> args;
		std::string cwd;
	};
	const Layout layouts[] = {
		{ "-path", { "-path", VARLO_DEMO_PROJECT, "-script", "check.kl" }, "/tmp" },
		{ "working directory", { "-script", "check.kl" }, VARLO_DEMO_PROJECT },
		{ "data.pck", { "-script", "check.kl" }, dir.path() },
	};
	for (const Layout &l : layouts) {
		varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display(l.args, l.cwd, 240);
		ASSERT_TRUE(r.started) << l.name << r.err;
		EXPECT_FALSE(r.timed_out) << l.name;
		EXPECT_EQ(r.exit_code, 0) << l.name << r.out << r.err;
		EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ varlo_test::e2e_demo_check_ok() })) << l.name << r.out;
	}
}

// Where no display is (DISPLAY unset, as over SSH) the self-check still
// loads every scene, picture, font, sound and the tracker module, on the
// headless visual server and the silent sound servers, and passes.
TEST(E2EDemo, SelfCheckPassesWithoutADisplay) {
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", VARLO_DEMO_PROJECT, "-script", "check.kl" };
	options.cwd = "/tmp";
	options.display = ""; // no DISPLAY at all
	options.timeout_seconds = 240;
	const varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::guide_output(r.out), (std::vector<std::string>{ varlo_test::e2e_demo_check_ok() })) << r.out;
	EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// What a run of the demo driven by real keys did: how it ended and the
// keys sent, each after a space.
struct DemoKeysRun {
	varlo_test::VarloRunResult result;
	std::string keys;
	std::string error; // why the run could not be made; empty when it was
};

// Real key presses, sent by xdotool to the demo's window through the X
// server: Return presses the title's focused "Play" button, Escape pauses
// and resumes (the pause menu hears it while the level stands still), Q
// quits. The demo runs in p_dir from a copy whose window title is its own,
// since other tests' windows share the X server; with p_pulse it plays on
// that daemon, whose recorder stops half a second after the run.
//
// The keys go to the window by its id once it is viewable, each when what
// the demo has printed says it is due: the level says nothing when it
// starts, so Escape is sent every two seconds or so until the demo says it
// paused (on the title it does nothing). One such Escape still on its way
// may pause and resume once more, so the check is the order: paused and
// resumed in turn, resumed last, then quit. The resuming Escape and the Q
// each wait until the demo has been quiet for two seconds, so the pause
// menu and the level after it each play for at least that long.
DemoKeysRun demo_keys_run(const std::string &p_dir, varlo_test::PulseServer *p_pulse) {
	DemoKeysRun run;
	int status = -1;
	const std::string title = "Varlo Demo " + p_dir.substr(p_dir.size() - 6);
	const std::string copied = varlo_test::run_command("cp -r '" + std::string(VARLO_DEMO_PROJECT) + "' '" + p_dir + "/demo' && sed -i 's/^name=.*/name=\"" + title + "\"/' '" + p_dir + "/demo/engine.cfg' 2>&1", &status);
	if (status != 0) {
		run.error = "the demo was not copied: " + copied;
		return run;
	}
	const std::string display = varlo_test::varlo_test_display();
	std::string window;
	std::vector<std::string> sent;
	double last_key = 0; // when the last key went, on the monotonic clock
	size_t heard = 0; // the output's length when it last changed
	double heard_at = 0; // when that was
	size_t resume_asked = 0; // the pauses there were when the last resuming Escape went
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", p_dir + "/demo" };
	options.cwd = "/tmp";
	options.display = display;
	options.timeout_seconds = 120;
	if (p_pulse) {
		options.args.push_back("-ad");
		options.args.push_back("PulseAudio");
		options.environment = p_pulse->environment();
	}
	options.on_output = [&](const std::string &p_out) {
		if (window.empty()) {
			window = varlo_test::e2e_viewable_window(display, title);
			return;
		}
		const double now = varlo_test::E2EXdotoolSteps::now();
		if (p_out.size() != heard || heard_at == 0) {
			heard = p_out.size();
			heard_at = now;
		}
		const size_t paused = varlo_test::e2e_count(p_out, "Varlo demo: paused");
		const size_t resumed = varlo_test::e2e_count(p_out, "Varlo demo: resumed");
		std::string key;
		if (sent.empty())
			key = "Return";
		else if (paused == 0 && now >= last_key + 2)
			key = "Escape";
		// Paused: once the demo has been quiet for a while and no key has
		// gone for as long (an Escape sent meanwhile has had its frame), an
		// Escape that resumes, again should it have paused once more, and
		// Q once the demo has resumed.
		else if (paused > 0 && now >= heard_at + 2 && now >= last_key + 2 && sent.back() != "q") {
			if (paused > resumed && resume_asked < paused) {
				key = "Escape";
				resume_asked = paused;
			} else if (paused == resumed) {
				key = "q";
			}
		}
		if (key.empty())
			return;
		varlo_test::e2e_xdotool(display, window, "key --window W " + key);
		sent.push_back(key);
		last_key = now;
	};
	run.result = varlo_test::varlo_run(options);
	if (p_pulse)
		p_pulse->stop_recorder_after_drain();
	for (const std::string &k : sent)
		run.keys += " " + k;
	return run;
}

// What a run driven by real keys lacks here: a test display or xdotool;
// empty when nothing.
std::string demo_keys_missing() {
	if (varlo_test::varlo_test_display().empty())
		return "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	int status = -1;
	varlo_test::run_command("command -v xdotool", &status);
	return status == 0 ? "" : "xdotool is missing (tools/install_deps.sh installs it)";
}

// The run paused and resumed in turn, resumed last, then quit.
void demo_expect_paused_resumed_quit(const DemoKeysRun &p_run) {
	const varlo_test::VarloRunResult &r = p_run.result;
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out) << "keys sent:" << p_run.keys << "\n"
							  << r.out;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> lines = varlo_test::program_lines(r.out);
	ASSERT_GE(lines.size(), 3u) << "keys sent:" << p_run.keys << "\n"
								<< r.out;
	ASSERT_EQ(lines.size() % 2, 1u) << r.out;
	for (size_t i = 0; i + 1 < lines.size(); i++)
		EXPECT_EQ(lines[i], i % 2 == 0 ? "Varlo demo: paused" : "Varlo demo: resumed") << "line " << i << ", keys sent:" << p_run.keys << "\n"
																					   << r.out;
	EXPECT_EQ(lines.back(), "Varlo demo: quit") << r.out;
}

TEST(E2EDemo, KeysSentToTheWindowPauseResumeAndQuit) {
	ASSERT_EQ(demo_keys_missing(), "");
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	const DemoKeysRun run = demo_keys_run(dir.path(), nullptr);
	ASSERT_EQ(run.error, "");
	demo_expect_paused_resumed_quit(run);
}

// The level's module comes back after the pause menu: Return (the level
// and its music), Escape (the pause menu, which holds the module and plays
// the menus' tune), Escape (the level again), and the module's bass is
// heard in the two seconds before Q. The pause holds the module with the
// slowest tempo scale and silences it; giving both back used to leave it
// silent for about 20 s (the tick due at the hold waited a thousand times
// its time, with the voices at the hold's volume of 0).
//
// The recording tells the two apart: the pause menu's tune (title.ogg)
// opens on an A of about 2300, where the module plays its A at most at
// 920 (at the volume the game starts with, 0.8), and by the tune's second
// window the module has been held. The tune's own notes give the bass's C
// and G at most 120 and the held module nothing, so the bass's C or G past
// that window (about 900) is the module after the resume.
TEST(E2EDemo, TheLevelMusicComesBackAfterThePause) {
	ASSERT_EQ(demo_keys_missing(), "");
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	varlo_test::PulseServer pulse;
	ASSERT_EQ(pulse.start(dir.path()), "");
	ASSERT_EQ(pulse.start_recorder(), "");
	const DemoKeysRun run = demo_keys_run(dir.path(), &pulse);
	ASSERT_EQ(run.error, "");
	demo_expect_paused_resumed_quit(run);
	EXPECT_EQ(run.result.out.find("ERROR"), std::string::npos) << run.result.out;
	EXPECT_EQ(run.result.err.find("ERROR"), std::string::npos) << run.result.err;

	const DemoSound sound(pulse.recording());
	const int level = sound.first_led_by(DEMO_BASS_C, 0);
	ASSERT_GE(level, 0) << "the level's music was not heard\n"
						<< sound.table();
	const int pause_tune = sound.first_above(DEMO_BASS_A, 1500, level + 1);
	ASSERT_GT(pause_tune, level) << "the pause menu's tune was not heard\n"
								 << sound.table();
	const int end = int(sound.windows());
	const double bass = std::max(sound.loudest(DEMO_BASS_C, pause_tune + 1, end), sound.loudest(DEMO_BASS_G, pause_tune + 1, end));
	EXPECT_GT(bass, 300) << "keys sent:" << run.keys << "\n"
						 << sound.table();
}

// A demo whose settings lack an action fails its self-check and names what
// failed. Scripts cannot set the program's exit status, so the verdict is
// the check's last line.
TEST(E2EDemo, SelfCheckNamesWhatFailed) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_demo_");
	ASSERT_FALSE(dir.path().empty());
	int status = -1;
	const std::string copied = varlo_test::run_command("cp -r '" + std::string(VARLO_DEMO_PROJECT) + "' '" + dir.path() + "/demo' && sed -i '/^pause=/d' '" + dir.path() + "/demo/engine.cfg' 2>&1", &status);
	ASSERT_EQ(status, 0) << copied;
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", dir.path() + "/demo", "-script", "check.kl" }, "/tmp", 240);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "demo check: failed: action pause is declared", "demo check: 1 of 149 failed" })) << r.out;
}

} // namespace
