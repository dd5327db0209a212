/*************************************************************************/
/*  bench_servers_audio_mixer.cpp                                        */
/*************************************************************************/
// The software mixer and the voice-command ring.
//
// Mixer: 64 voices on 16-bit mono samples at 22050 Hz (resampled to the
// 44100 Hz output, linear interpolation), each through a low-pass filter and
// sending to one of the four reverb rooms, for 10 s of stereo output. The
// counter cpu_per_sound_s is the CPU seconds per second of sound (the goal is
// 0.01: 1% of one core). The peer is a plain float loop that only sums
// the same 64 voices at the same positions (no resampling, filter, ramps or
// reverb): the ratio of the two is what the mixer's features cost. The same
// mix without filter and reverb has a closer peer, a plain fixed-point loop
// doing its arithmetic (interpolation, level, sum).
//
// Ring: 10k voice commands a frame from the main thread, then the driver's
// pull of one frame of sound (735 frames at 60 frames a second). The counters
// say what the mixing thread did: static-pool bytes it allocated (0) and the
// driver locks it took besides the one the driver holds (0); the main thread
// applies what waits itself when the 1023-slot ring is full (drains).

#include "servers/audio/audio_server_sw.h"

#include <benchmark/benchmark.h>

#include <math.h>

#include <vector>

namespace {

const int VOICES = 64;
const int RATE = 44100;
const int SECONDS = 10;

RID bench_tone(SampleManagerSW *p_store, int p_voice) {
	const int frames = 22050;
	RID s = p_store->sample_create(AS::SAMPLE_FORMAT_PCM16, false, frames);
	DVector<uint8_t> bytes;
	bytes.resize(frames * 2);
	{
		DVector<uint8_t>::Write w = bytes.write();
		int16_t *d = (int16_t *)w.ptr();
		for (int i = 0; i < frames; i++)
			d[i] = (int16_t)lrint(8000 * sin(2 * M_PI * (110 + 7 * p_voice) * i / 22050.0));
	}
	p_store->sample_set_data(s, bytes);
	p_store->sample_set_mix_rate(s, 22050);
	p_store->sample_set_loop_format(s, AS::SAMPLE_LOOP_FORWARD);
	p_store->sample_set_loop_end(s, frames);
	return s;
}

// 64 voices as above, with (p_effects) or without the low-pass filter and
// the reverb send, for 10 s of output.
void run_mixer(benchmark::State &state, bool p_effects) {
	SampleManagerMallocSW store;
	std::vector<RID> samples;
	for (int v = 0; v < VOICES; v++)
		samples.push_back(bench_tone(&store, v));
	std::vector<int32_t> out(RATE * 2);
	double sound_seconds = 0;
	for (auto _ : state) {
		AudioMixerSW mixer(&store, 10, RATE, AudioMixerSW::MIX_STEREO, true, AudioMixerSW::INTERPOLATION_LINEAR);
		for (int v = 0; v < VOICES; v++) {
			AudioMixer::ChannelID c = mixer.channel_alloc(samples[v]);
			mixer.channel_set_volume(c, 0.2f);
			mixer.channel_set_pan(c, (v % 9) / 4.0f - 1.0f, 0, 0);
			if (p_effects) {
				mixer.channel_set_filter(c, AudioMixer::FILTER_LOWPASS, 2000 + 50 * v, 0.7f, 1.0f);
				mixer.channel_set_reverb(c, (AudioMixer::ReverbRoomType)(v % 4), 0.3f);
			}
		}
		for (int s = 0; s < SECONDS; s++)
			mixer.mix(out.data(), RATE);
		benchmark::DoNotOptimize(out.data());
		sound_seconds += SECONDS;
	}
	state.counters["cpu_per_sound_s"] = benchmark::Counter(sound_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	for (RID s : samples)
		store.free(s);
}

void BM_AudioMixer_64VoicesResampledFilteredReverb10s(benchmark::State &state) {
	run_mixer(state, true);
}
BENCHMARK(BM_AudioMixer_64VoicesResampledFilteredReverb10s)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AudioMixer_64VoicesResampled10s(benchmark::State &state) {
	run_mixer(state, false);
}
BENCHMARK(BM_AudioMixer_64VoicesResampled10s)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The peer of the plain mix: the same arithmetic written as one loop per
// voice (16-bit source stepped at half the output rate in 13 fractional
// bits, linear interpolation, a level of 12 bits per side, sums into
// interleaved 32-bit stereo), without ramps, loops or chunks.
void BM_PlainFixedPointMix_64Voices10s(benchmark::State &state) {
	std::vector<std::vector<int16_t>> voices(VOICES, std::vector<int16_t>(22050 + 1));
	for (int v = 0; v < VOICES; v++) {
		for (int i = 0; i < 22050; i++)
			voices[v][i] = (int16_t)lrint(8000 * sin(2 * M_PI * (110 + 7 * v) * i / 22050.0));
		voices[v][22050] = voices[v][0];
	}
	std::vector<int32_t> out(RATE * 2);
	double sound_seconds = 0;
	for (auto _ : state) {
		for (int s = 0; s < SECONDS; s++) {
			std::fill(out.begin(), out.end(), 0);
			for (int v = 0; v < VOICES; v++) {
				const int16_t *src = voices[v].data();
				const float p = ((v % 9) / 4.0f - 1.0f) * 0.5f + 0.5f;
				const int32_t vol_l = (int32_t)(0.2f * (float)((1.0 - p) * 4096.0));
				const int32_t vol_r = (int32_t)(0.2f * (float)(p * 4096.0));
				uint32_t pos = 0;
				for (int i = 0; i < RATE; i++) {
					const int32_t at = (int32_t)(pos >> 13) % 22050;
					const int32_t frac = (int32_t)(pos & 8191);
					const int32_t a = src[at];
					const int32_t x = a + (((src[at + 1] - a) * frac) >> 13);
					out[i * 2] += (vol_l * x) >> 4;
					out[i * 2 + 1] += (vol_r * x) >> 4;
					pos += 4096;
				}
			}
			benchmark::DoNotOptimize(out.data());
		}
		sound_seconds += SECONDS;
	}
	state.counters["cpu_per_sound_s"] = benchmark::Counter(sound_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainFixedPointMix_64Voices10s)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PlainFloatSum_64Voices10s(benchmark::State &state) {
	std::vector<std::vector<float>> voices(VOICES, std::vector<float>(22050));
	for (int v = 0; v < VOICES; v++)
		for (int i = 0; i < 22050; i++)
			voices[v][i] = (float)(8000 * sin(2 * M_PI * (110 + 7 * v) * i / 22050.0));
	std::vector<float> out(RATE * 2);
	double sound_seconds = 0;
	for (auto _ : state) {
		for (int s = 0; s < SECONDS; s++) {
			std::fill(out.begin(), out.end(), 0.0f);
			for (int v = 0; v < VOICES; v++) {
				const float *src = voices[v].data();
				const float gain = 0.2f;
				for (int i = 0; i < RATE; i++) {
					float x = src[(i >> 1) % 22050] * gain;
					out[i * 2] += x;
					out[i * 2 + 1] += x;
				}
			}
			benchmark::DoNotOptimize(out.data());
		}
		sound_seconds += SECONDS;
	}
	state.counters["cpu_per_sound_s"] = benchmark::Counter(sound_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainFloatSum_64Voices10s)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A driver the benchmark pulls by hand, counting the locks taken.
class BenchDriver : public AudioDriverSW {
public:
	int locks = 0;
	const char *get_name() const override { return "Bench"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return RATE; }
	OutputFormat get_output_format() const override { return OUTPUT_STEREO; }
	void lock() override { locks++; }
	void unlock() override {}
	void finish() override {}
	void pull(int32_t *p_buffer, int p_frames) { audio_server_process(p_frames, p_buffer); }
};

void BM_VoiceRing_10kCommandsPerFrame(benchmark::State &state) {
	BenchDriver driver;
	driver.set_singleton();
	SampleManagerMallocSW store;
	AudioServerSW *server = memnew(AudioServerSW(&store));
	server->init();
	RID tone = bench_tone(&store, 0);
	std::vector<RID> voices;
	for (int v = 0; v < VOICES; v++) {
		voices.push_back(server->voice_create());
		server->voice_play(voices.back(), tone);
	}
	std::vector<int32_t> out(735 * 2);
	int64_t mix_alloc_bytes = 0, mix_locks = 0, drains = 0, frames = 0;
	for (auto _ : state) {
		int locks_before = driver.locks;
		for (int i = 0; i < 10000; i++)
			server->voice_set_volume(voices[i % VOICES], (i % 100) / 100.0f);
		drains += driver.locks - locks_before;
		size_t pool = Memory::get_static_mem_usage();
		locks_before = driver.locks;
		driver.pull(out.data(), 735);
		mix_locks += driver.locks - locks_before;
		mix_alloc_bytes += (int64_t)Memory::get_static_mem_usage() - (int64_t)pool;
		frames++;
	}
	state.counters["mix_alloc_bytes"] = (double)mix_alloc_bytes;
	state.counters["mix_locks"] = (double)mix_locks;
	state.counters["drains_per_frame"] = frames ? (double)drains / frames : 0;
	state.SetItemsProcessed(state.iterations() * 10000);
	for (RID v : voices)
		server->free(v);
	server->free(tone);
	server->finish();
	memdelete(server);
}
BENCHMARK(BM_VoiceRing_10kCommandsPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
