/*************************************************************************/
/*  bench_drivers_tundo.cpp                                              */
/*************************************************************************/
// The tracker player's mix against libopenmpt's render (a peer linked into
// this benchmark only, never into the engine), side by side in one run:
// 3 minutes of an 8-channel and of a 32-channel MOD (written at start-up,
// every channel playing looped samples, a new note every other row) rendered
// to memory at 44.1 kHz stereo. Ours: the player drives the engine's bridge
// onto a software mixer of the server's samples, chunk by chunk, with
// linear interpolation; libopenmpt renders with its linear filter too
// (interpolation length 2) and the song repeating. CPU time of one core;
// the goal is a ratio at most 1.0.
//
// Also: loading an IT module of about 1 MB whose samples are all
// compressed (eight 8-bit and five 16-bit samples of two blocks each, 24
// patterns), from memory into a song, ms per load.

#include "drivers/tundo/tp_engine_bridge.h"
#include "drivers/tundo/tp_file_access_memory.h"
#include "drivers/tundo/tp_loader_it.h"
#include "drivers/tundo/tp_loader_mod.h"
#include "drivers/tundo/tp_module_bytes.h"
#include "drivers/tundo/tp_player_data.h"
#include "servers/audio/audio_mixer_sw.h"
#include "servers/audio/audio_server_sw.h"
#include "support/bench_env.h"

#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <math.h>

#include <memory>
#include <vector>

namespace {

const int TUNDO_RATE = 44100;
const int TUNDO_SECONDS = 180;

// Four patterns played in the order 0 1 2 3 (30.72 s at speed 6, tempo
// 125), repeated; channel c plays one of four looped samples (sine, square,
// saw and a noisy one, 64 to 512 frames) on every other row at a pitch that
// moves with the row, at volumes from 24 to 64.
std::vector<uint8_t> bench_tundo_module(int p_channels) {
	std::vector<TPModSample> samples(4);
	const int words[] = { 32, 64, 128, 256 };
	for (int s = 0; s < 4; s++)
		samples[s] = { "s", words[s], 0, 64, 0, words[s] };
	char tag[5];
	snprintf(tag, sizeof(tag), p_channels < 10 ? "%dCHN" : "%02dCH", p_channels);
	static const int periods[] = { 856, 762, 678, 640, 570, 508, 453, 428, 381, 339, 320, 285, 254, 226, 214 };
	return tp_mod_file(
			tag, p_channels, samples, 4, { 0, 1, 2, 3 }, 4,
			[](int p, int row, int c) -> uint32_t {
				if ((row + c) % 2)
					return 0;
				const int period = periods[(row / 2 + c * 3 + p * 5) % 15];
				return tp_mod_cell(1 + (c + p) % 4, period, 0xC, 24 + (row * 5 + c * 7) % 41);
			},
			[&](int s, int k) -> uint8_t {
				const int n = words[s] * 2;
				switch (s) {
					case 0: return uint8_t(int8_t(lrint(90 * sin(2 * M_PI * k / n))));
					case 1: return uint8_t(k < n / 2 ? 70 : -70);
					case 2: return uint8_t(int8_t(k * 160 / n - 80));
					default: return uint8_t(int8_t(lrint(60 * sin(2 * M_PI * k / n)) + (k * 37 % 29) - 14));
				}
			});
}

SampleManagerMallocSW *bench_tundo_samples = nullptr;
AudioServerSW *bench_tundo_server = nullptr;
TPSampleManagerImpl *bench_tundo_store = nullptr;

void bench_tundo_start() {
	if (bench_tundo_server)
		return;
	bench_tundo_samples = memnew(SampleManagerMallocSW);
	bench_tundo_server = memnew(AudioServerSW(bench_tundo_samples));
	bench_tundo_store = new TPSampleManagerImpl;
	bench_at_exit([] {
		delete bench_tundo_store;
		memdelete(bench_tundo_server);
		memdelete(bench_tundo_samples);
	});
}

void BM_Tundo_PlayerMix3Minutes(benchmark::State &state) {
	bench_tundo_start();
	const std::vector<uint8_t> bytes = bench_tundo_module(int(state.range(0)));
	std::unique_ptr<TPSong> song(new TPSong);
	TPFileAccessMemory fa(bytes.data(), bytes.size());
	TPLoader_MOD loader(&fa);
	if (loader.load_song("bench.mod", song.get(), false) != TPLoader::FILE_OK) {
		state.SkipWithError("the module did not load");
		return;
	}
	for (int i = 0; i < TPSong::MAX_SAMPLES; i++) {
		TPSample_ID id = song->get_sample(i)->get_sample_data();
		if (!id.is_null())
			bench_tundo_store->commit(id);
	}
	for (auto _ : state) {
		AudioMixerSW mixer(bench_tundo_samples, 10, TUNDO_RATE, AudioMixerSW::MIX_STEREO, false);
		TPMixerImpl bridge(&mixer);
		TPPlayer player(&bridge, song.get());
		player.play_start_song();
		const int chunk = mixer.get_chunk_size();
		const int usecs = int(mixer.get_step_usecs());
		std::vector<int32_t> out(size_t(chunk) * 2);
		int64_t heard = 0; // a silent render would time nothing worth timing
		for (int at = 0; at < TUNDO_SECONDS * TUNDO_RATE; at += chunk) {
			bridge.process_usecs(usecs, 1.0f, 1.0f, 1.0f);
			mixer.mix(out.data(), chunk);
			heard += out[0] != 0;
			benchmark::DoNotOptimize(out.data());
		}
		player.play_stop();
		if (heard * chunk < TUNDO_SECONDS * TUNDO_RATE / 2) {
			state.SkipWithError("the render is mostly silent");
			return;
		}
	}
}
BENCHMARK(BM_Tundo_PlayerMix3Minutes)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Tundo_LibopenmptRender3Minutes(benchmark::State &state) {
	const std::vector<uint8_t> bytes = bench_tundo_module(int(state.range(0)));
	for (auto _ : state) {
		openmpt_module *mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
		if (!mod) {
			state.SkipWithError("libopenmpt refused the module");
			return;
		}
		openmpt_module_set_repeat_count(mod, -1);
		openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
		std::vector<int16_t> out(1024 * 2);
		size_t frames = 0;
		while (frames < size_t(TUNDO_SECONDS) * TUNDO_RATE) {
			const size_t n = openmpt_module_read_interleaved_stereo(mod, TUNDO_RATE, 1024, out.data());
			if (!n)
				break;
			frames += n;
			benchmark::DoNotOptimize(out.data());
		}
		openmpt_module_destroy(mod);
	}
}
BENCHMARK(BM_Tundo_LibopenmptRender3Minutes)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

/*************************************************************************/
/*  Loading a compressed IT module                                       */
/*************************************************************************/

// A compressed sample of p_frames frames: blocks of 0x8000 (8-bit) or
// 0x4000 (16-bit) frames, each value a delta at the starting width (9 or
// 17 bits), so the decoder walks every bit without width changes.
std::vector<uint8_t> bench_tundo_it_packed(int p_frames, bool p_16bit, int p_seed) {
	const int per_block = p_16bit ? 0x4000 : 0x8000;
	const int width = p_16bit ? 17 : 9;
	std::vector<uint8_t> out;
	int prev = 0;
	for (int start = 0; start < p_frames; start += per_block) {
		TPBitWriter w;
		for (int i = start; i < p_frames && i < start + per_block; i++) {
			const int value = int(lrint((p_16bit ? 12000 : 90) * sin(2 * M_PI * (i + p_seed * 37) / (64 + p_seed * 16))));
			const int delta = value - prev;
			prev = value;
			w.put(uint32_t(delta) & (p_16bit ? 0xFFFF : 0xFF), width);
		}
		const std::vector<uint8_t> block = w.block();
		out.insert(out.end(), block.begin(), block.end());
		prev = 0; // each block starts from zero again
	}
	return out;
}

std::vector<uint8_t> bench_tundo_it_module() {
	TPITModule m;
	for (int s = 0; s < 13; s++) {
		const bool wide = s >= 8;
		const int frames = wide ? 0x8000 : 0x10000;
		TPITSample sample;
		sample.name = "packed";
		sample.flags = 1 | 8 | (wide ? 2 : 0);
		sample.length = uint32_t(frames);
		sample.data = bench_tundo_it_packed(frames, wide, s);
		m.samples.push_back(sample);
	}
	for (int p = 0; p < 24; p++) {
		// 64 rows; each row channels 1 to 8 take a note of a sample.
		std::vector<uint8_t> packed;
		for (int row = 0; row < 64; row++) {
			for (int c = 1; c <= 8; c++) {
				packed.push_back(uint8_t(0x80 | c));
				packed.push_back(0x03); // note and instrument
				packed.push_back(uint8_t(36 + (row + c + p) % 48));
				packed.push_back(uint8_t(1 + (row + c) % 13));
			}
			packed.push_back(0);
		}
		m.patterns.push_back({ 64, packed });
		m.orders.push_back(p);
	}
	m.orders.push_back(255);
	m.flags = 1 | 8; // samples, not instruments
	return m.bytes();
}

void BM_Tundo_LoadCompressedIT(benchmark::State &state) {
	bench_tundo_start();
	const std::vector<uint8_t> bytes = bench_tundo_it_module();
	state.counters["bytes"] = bytes.size();
	for (auto _ : state) {
		std::unique_ptr<TPSong> song(new TPSong);
		TPFileAccessMemory fa(bytes.data(), bytes.size());
		TPLoader_IT loader(&fa);
		if (loader.load_song("bench.it", song.get(), false) != TPLoader::FILE_OK) {
			state.SkipWithError("the module did not load");
			return;
		}
		state.PauseTiming();
		if (song->get_sample(12)->get_sample_data().is_null()) {
			state.SkipWithError("the last sample was not decoded");
			return;
		}
		song->reset();
		song.reset();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_Tundo_LoadCompressedIT)->Unit(benchmark::kMillisecond);

} // namespace
