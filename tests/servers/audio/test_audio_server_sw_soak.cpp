/*************************************************************************/
/*  test_audio_server_sw_soak.cpp                                        */
/*************************************************************************/
// The audio server under a game's load, from the game thread while a
// driver's thread mixes as fast as it can: 64 voices and four tracker
// playbacks started, stopped, looped, freed and re-pitched at random (a
// fixed seed), for 30 seconds of mixed audio. The game thread acts once per
// 1/60 s of mixed audio, so the run is the same whatever the machine's
// speed; it runs under AddressSanitizer and ThreadSanitizer, and nothing it
// does may be reported.

#include "servers/audio/audio_server_sw.h"

#include "audio_test_samples.h"
#include "core/io/resource_loader.h"
#include "drivers/tundo/event_stream_tundo.h"
#include "drivers/tundo/tp_module_bytes.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <fstream>
#include <random>
#include <vector>

namespace {

// A low output rate: the seconds of sound are what count, and each costs
// less to mix.
const int SOAK_RATE = 11025;
const int SOAK_SECONDS = 30;
const int SOAK_VOICES = 64;
const int SOAK_PLAYBACKS = 4;

// Four channels of notes on most rows, climbing from the lowest MOD period
// to far above the highest, on a 2-frame loop and on a sample without loop:
// short loops at high notes, and notes that end.
std::vector<uint8_t> soak_module() {
	std::vector<TPModSample> samples(2);
	samples[0] = { "short loop", 1, 0, 64, 0, 1 };
	samples[1] = { "no loop", 200, 0, 48, 0, 0 };
	const int periods[] = { 1712, 856, 428, 214, 113, 57, 28, 14, 7, 1 };
	return tp_mod_file(
			"M.K.", 4, samples, 3, { 0, 1, 0 }, 2,
			[&](int p, int row, int c) {
				if ((row + c) % 3 == 2)
					return 0u;
				const int period = periods[(row / 2 + c + p * 3) % 10];
				// A volume slide now and then, a pattern break at the end.
				if (row == 63)
					return tp_mod_cell(1 + (c & 1), period, 0xD, 0);
				return tp_mod_cell(1 + ((row + c) & 1), period, row % 5 == 0 ? 0xA : 0, 0x0F);
			},
			[](int s, int k) { return uint8_t(int8_t(s == 0 ? (k & 1 ? 100 : -100) : lrint(90 * sin(k * 0.2)))); });
}

struct SoakFixture : public ::testing::Test {
	varlo_audio_samples::SpinDriver driver{ SOAK_RATE };
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	varlo_test::TempDir dir{ "audio_soak" };

	void SetUp() override {
		driver.set_singleton();
		ASSERT_EQ(driver.init(), OK);
		server = memnew(AudioServerSW(&store));
		// Without the reverb rooms, whose cost would set the pace.
		server->set_mixer_params(AudioMixerSW::INTERPOLATION_LINEAR, false);
		server->init();
		initialize_tundo();
	}
	void TearDown() override {
		finalize_tundo();
		server->finish();
		memdelete(server);
		driver.finish();
	}
};

// One of the samples the voices play: PCM8 or PCM16, mono or stereo, with
// each loop mode, one of them a loop of two frames.
RID soak_sample(SampleManagerSW *p_store, int p_kind) {
	const bool stereo = p_kind & 1;
	const int frames = p_kind == 7 ? 3 : 500;
	const AS::SampleFormat format = (p_kind & 4) ? AS::SAMPLE_FORMAT_PCM8 : AS::SAMPLE_FORMAT_PCM16;
	RID s = p_store->sample_create(format, stereo, frames);
	DVector<uint8_t> bytes;
	const int values = frames * (stereo ? 2 : 1);
	bytes.resize(values * (format == AS::SAMPLE_FORMAT_PCM16 ? 2 : 1));
	{
		DVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < values; i++) {
			const int16_t v = (int16_t)lrint(20000 * sin(i * 0.05 * (p_kind + 1)));
			if (format == AS::SAMPLE_FORMAT_PCM16)
				memcpy(&w[i * 2], &v, 2);
			else
				w[i] = (uint8_t)(int8_t)(v >> 8);
		}
	}
	p_store->sample_set_data(s, bytes);
	// Most voices end by themselves; two samples in eight loop.
	p_store->sample_set_loop_format(s, p_kind == 5 ? AS::SAMPLE_LOOP_FORWARD : (p_kind == 7 ? AS::SAMPLE_LOOP_PING_PONG : AS::SAMPLE_LOOP_NONE));
	p_store->sample_set_loop_begin(s, frames > 3 ? 100 : 1);
	p_store->sample_set_loop_end(s, frames);
	p_store->sample_set_mix_rate(s, 11025 << (p_kind % 3));
	return s;
}

} // namespace

TEST_F(SoakFixture, VoicesAndPlaybacksChangedAtRandomWhileTheDriverMixes) {
	const std::string path = dir.file("soak.mod");
	const std::vector<uint8_t> module = soak_module();
	std::ofstream(path, std::ios::binary).write((const char *)module.data(), module.size());
	Ref<EventStream> stream = ResourceLoader::load(String::utf8(path.c_str()));
	ASSERT_TRUE(stream.is_valid());

	std::vector<RID> samples;
	for (int k = 0; k < 8; k++)
		samples.push_back(soak_sample(&store, k));
	std::vector<RID> voices;
	for (int i = 0; i < SOAK_VOICES; i++)
		voices.push_back(server->voice_create());
	std::vector<Ref<EventStreamPlayback>> playbacks;
	for (int i = 0; i < SOAK_PLAYBACKS; i++)
		playbacks.push_back(stream->instance_playback());

	std::mt19937 rng(20261230);
	auto pick = [&](int p_n) { return (int)(rng() % (uint32_t)p_n); };
	auto unit = [&]() { return (float)(rng() % 1000001) / 1000000.0f; };
	// Spread over the whole range, as 2 to the power of 0 to p_bits.
	auto spread = [&](int p_bits) { return (float)exp2((double)unit() * p_bits); };

	varlo_test::OutputCapture cap;
	const int64_t game_frame = SOAK_RATE / 60;
	const int64_t start = driver.frames.load();
	const int game_frames = SOAK_SECONDS * 60;
	int plays = 0, module_plays = 0;
	for (int f = 0; f < game_frames; f++) {
		ASSERT_TRUE(driver.wait_frames(game_frame)) << "the driver's thread stopped mixing at game frame " << f;
		for (int op = 0; op < 12; op++) {
			RID &v = voices[pick(SOAK_VOICES)];
			switch (pick(12)) {
				case 0:
				case 1:
					// The two-frame loop, which costs a run every frame or
					// two, now and then.
					server->voice_play(v, samples[pick(16) ? pick(7) : 7]);
					plays++;
					break;
				case 2:
					server->voice_stop(v);
					break;
				case 3:
					server->voice_set_volume(v, unit() * 2);
					server->voice_set_pan(v, unit() * 2 - 1, unit() * 2 - 1, 0);
					break;
				case 4:
					// Mostly a pitch, now and then up to the highest rate.
					server->voice_set_mix_rate(v, pick(20) ? 1024 + (int)spread(17) : (int)spread(24));
					break;
				case 5:
					// A filter now and then: most voices play without.
					server->voice_set_filter(v, pick(3) ? AS::FILTER_NONE : (AS::FilterType)pick(9), spread(15), unit() * 4, unit() * 2);
					server->voice_set_reverb(v, (AS::ReverbRoomType)pick(4), unit());
					server->voice_set_chorus(v, unit());
					break;
				case 6:
					server->free(v);
					v = server->voice_create();
					break;
				case 7: {
					// A sample freed under the voices that play it, and made anew.
					const int kind = pick((int)samples.size());
					server->free(samples[kind]);
					samples[kind] = soak_sample(&store, kind);
				} break;
				case 8:
				case 9: {
					Ref<EventStreamPlayback> &pb = playbacks[pick(SOAK_PLAYBACKS)];
					// What an EventPlayer does around a start or a stop.
					AudioServerLock lock;
					if (pb->is_playing()) {
						pb->stop();
					} else {
						pb->set_loop(pick(2));
						pb->play();
						module_plays++;
					}
				} break;
				case 10: {
					Ref<EventStreamPlayback> &pb = playbacks[pick(SOAK_PLAYBACKS)];
					pb->set_pitch_scale(unit() * EventStreamPlayback::MAX_SCALE);
					// Mostly a tempo, now and then up to the fastest.
					pb->set_tempo_scale(pick(50) ? 0.25f + unit() * 2 : unit() * EventStreamPlayback::MAX_SCALE + 0.01f);
					pb->set_volume(unit());
					pb->set_channel_volume(pick(4), unit());
				} break;
				case 11: {
					// Freed while it plays, and made anew.
					Ref<EventStreamPlayback> &pb = playbacks[pick(SOAK_PLAYBACKS)];
					pb = stream->instance_playback();
				} break;
			}
			server->voice_is_active(voices[pick(SOAK_VOICES)]);
		}
	}
	EXPECT_GE(driver.frames.load() - start, (int64_t)SOAK_SECONDS * SOAK_RATE);
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	EXPECT_GT(plays, 1000);
	EXPECT_GT(module_plays, 100);
	// Heard, and within the 24 bits the server hands out.
	EXPECT_GT(driver.peak.load(), 0);
	EXPECT_LE(server->read_output_peak(), 8388608u);

	playbacks.clear();
	for (RID v : voices)
		server->free(v);
	for (RID s : samples)
		server->free(s);
	stream = Ref<EventStream>();
}
