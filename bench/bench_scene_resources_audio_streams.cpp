/*************************************************************************/
/*  bench_scene_resources_audio_streams.cpp                              */
/*************************************************************************/
// The audio stream resources against their peers, each side by side in one
// run (CPU time of one core).
//
// Ogg Vorbis: 60 s of 44.1 kHz stereo (oggenc -q 3, made at start-up)
// decoded through the stream into the mixer's buffer (update fills the
// ring, mix resamples it out at 44.1 kHz in 1024-frame blocks), against
// oggdec decoding the same file to /dev/null (its CPU time, measured by
// wait4), and against a bare vorbisfile ov_read loop in this process (the
// library's own cost). The goal is at most 1.2 times oggdec.
//
// WAV: a 10 s 16-bit stereo file (1.7 MB) through the WAV loader into a
// Sample, against fread of the same file into a buffer. Goal at most 2x.
//
// 32 stream players: 32 Ogg Vorbis streams of one 10 s file, looping, each
// updated and mixed in 1024-frame blocks as the server's stream thread and
// mixer do; cpu_per_sound_s is the CPU seconds per second of sound.

#include "core/globals.h"
#include "scene/io/resource_format_wav.h"
#include "scene/io/wav_test_file.h"
#include "scene/resources/audio_stream_ogg_vorbis.h"
#include "servers/audio/audio_server_sw.h"
#include "support/bench_env.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const int STREAM_RATE = 44100;
const int STREAM_BLOCK = 1024;

SampleManagerMallocSW *bench_streams_store = nullptr;
AudioServerSW *bench_streams_server = nullptr;
std::string bench_streams_dir;

// A server that is never started (the rings take its lock) and the files,
// made once.
void bench_streams_start() {
	if (bench_streams_server)
		return;
	static Globals *globals = nullptr;
	if (!Globals::get_singleton())
		globals = memnew(Globals);
	bench_streams_store = memnew(SampleManagerMallocSW);
	bench_streams_server = memnew(AudioServerSW(bench_streams_store));
	char dir[] = "/tmp/varlo_bench_streams_XXXXXX";
	bench_streams_dir = mkdtemp(dir);
	bench_at_exit([] {
		memdelete(bench_streams_server);
		memdelete(bench_streams_store);
		if (globals)
			memdelete(globals);
		system(("rm -rf '" + bench_streams_dir + "'").c_str());
	});
}

// p_seconds of two tones and a little noise, stereo 16-bit at 44.1 kHz.
std::string bench_streams_wav(const char *p_name, int p_seconds) {
	const std::string path = bench_streams_dir + "/" + p_name + ".wav";
	WavBytes data;
	uint32_t noise = 1;
	for (int i = 0; i < p_seconds * STREAM_RATE; i++) {
		noise = noise * 1664525u + 1013904223u;
		const double n = int(noise >> 20) - 2048;
		wav_put(&data, uint16_t(int16_t(lrint(9000 * sin(2 * M_PI * 440 * i / 44100.0) + n))), 2);
		wav_put(&data, uint16_t(int16_t(lrint(7000 * sin(2 * M_PI * 587 * i / 44100.0) - n))), 2);
	}
	wav_write(path, wav_file({ wav_fmt(1, 2, STREAM_RATE, 16), wav_chunk("data", data) }));
	return path;
}

std::string bench_streams_ogg(const char *p_name, int p_seconds) {
	const std::string ogg = bench_streams_dir + "/" + p_name + ".ogg";
	if (access(ogg.c_str(), R_OK) == 0)
		return ogg;
	const std::string wav = bench_streams_wav(p_name, p_seconds);
	if (system(("oggenc -Q -q 3 -o '" + ogg + "' '" + wav + "'").c_str()) != 0)
		return "";
	return ogg;
}

double bench_streams_cpu_now() {
	timespec t;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_OggVorbis_StreamThroughTheMixer60s(benchmark::State &state) {
	bench_streams_start();
	const std::string ogg = bench_streams_ogg("sixty", 60);
	if (ogg.empty()) {
		state.SkipWithError("oggenc (vorbis-tools) is needed");
		return;
	}
	std::vector<int32_t> block(STREAM_BLOCK * 2);
	for (auto _ : state) {
		const double t0 = bench_streams_cpu_now();
		Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
		s->set_file(String(ogg.c_str()));
		s->get_audio_stream()->set_mix_rate(STREAM_RATE);
		s->play();
		s->set_paused(false);
		int64_t frames = 0;
		while (frames < 60 * STREAM_RATE) {
			s->update();
			if (!s->mix(block.data(), STREAM_BLOCK))
				break;
			benchmark::DoNotOptimize(block.data());
			frames += STREAM_BLOCK;
		}
		s->stop();
		state.SetIterationTime(bench_streams_cpu_now() - t0);
	}
}
BENCHMARK(BM_OggVorbis_StreamThroughTheMixer60s)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_OggVorbis_OggdecTheSameFile(benchmark::State &state) {
	bench_streams_start();
	const std::string ogg = bench_streams_ogg("sixty", 60);
	if (ogg.empty()) {
		state.SkipWithError("oggenc (vorbis-tools) is needed");
		return;
	}
	for (auto _ : state) {
		const pid_t pid = fork();
		if (pid == 0) {
			execlp("oggdec", "oggdec", "-Q", "-R", "-o", "/dev/null", ogg.c_str(), (char *)nullptr);
			_exit(127);
		}
		int status = 0;
		rusage usage;
		wait4(pid, &status, 0, &usage);
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
			state.SkipWithError("oggdec failed");
			return;
		}
		state.SetIterationTime(usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6);
	}
}
BENCHMARK(BM_OggVorbis_OggdecTheSameFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_OggVorbis_VorbisfileAlone(benchmark::State &state) {
	bench_streams_start();
	const std::string ogg = bench_streams_ogg("sixty", 60);
	if (ogg.empty()) {
		state.SkipWithError("oggenc (vorbis-tools) is needed");
		return;
	}
	std::vector<char> pcm(4096 * 4);
	for (auto _ : state) {
		const double t0 = bench_streams_cpu_now();
		OggVorbis_File vf;
		if (ov_fopen(ogg.c_str(), &vf) != 0) {
			state.SkipWithError("ov_fopen failed");
			return;
		}
		int section = 0;
		while (ov_read(&vf, pcm.data(), int(pcm.size()), 0, 2, 1, &section) > 0)
			benchmark::DoNotOptimize(pcm.data());
		ov_clear(&vf);
		state.SetIterationTime(bench_streams_cpu_now() - t0);
	}
}
BENCHMARK(BM_OggVorbis_VorbisfileAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_WavLoader_TenSecondsStereo(benchmark::State &state) {
	bench_streams_start();
	static const std::string wav = bench_streams_wav("ten", 10);
	ResourceFormatLoaderWAV loader;
	for (auto _ : state) {
		RES sample = loader.load(String(wav.c_str()));
		if (sample.is_null()) {
			state.SkipWithError("the loader refused the file");
			return;
		}
		benchmark::DoNotOptimize(sample.ptr());
	}
}
BENCHMARK(BM_WavLoader_TenSecondsStereo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WavLoader_FreadTheSameFile(benchmark::State &state) {
	bench_streams_start();
	static const std::string wav = bench_streams_wav("ten", 10);
	for (auto _ : state) {
		FILE *f = fopen(wav.c_str(), "rb");
		fseek(f, 0, SEEK_END);
		const long len = ftell(f);
		fseek(f, 0, SEEK_SET);
		std::vector<uint8_t> bytes(len);
		benchmark::DoNotOptimize(fread(bytes.data(), 1, len, f));
		fclose(f);
		benchmark::DoNotOptimize(bytes.data());
	}
}
BENCHMARK(BM_WavLoader_FreadTheSameFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_StreamPlayers_32OggVorbisAtOnce(benchmark::State &state) {
	bench_streams_start();
	const std::string ogg = bench_streams_ogg("loop", 10);
	if (ogg.empty()) {
		state.SkipWithError("oggenc (vorbis-tools) is needed");
		return;
	}
	std::vector<Ref<AudioStreamOGGVorbis>> streams;
	for (int i = 0; i < 32; i++) {
		Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
		s->set_file(String(ogg.c_str()));
		s->set_loop(true);
		s->get_audio_stream()->set_mix_rate(STREAM_RATE);
		s->play();
		s->set_paused(false);
		streams.push_back(s);
	}
	std::vector<int32_t> block(STREAM_BLOCK * 2);
	double sound_seconds = 0;
	for (auto _ : state) {
		// One second of sound from every stream.
		for (int at = 0; at < STREAM_RATE; at += STREAM_BLOCK) {
			for (Ref<AudioStreamOGGVorbis> &s : streams) {
				s->update();
				s->mix(block.data(), STREAM_BLOCK);
			}
			benchmark::DoNotOptimize(block.data());
		}
		sound_seconds += double(((STREAM_RATE + STREAM_BLOCK - 1) / STREAM_BLOCK) * STREAM_BLOCK) / STREAM_RATE;
	}
	state.counters["cpu_per_sound_s"] = benchmark::Counter(sound_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	for (Ref<AudioStreamOGGVorbis> &s : streams)
		s->stop();
}
BENCHMARK(BM_StreamPlayers_32OggVorbisAtOnce)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
