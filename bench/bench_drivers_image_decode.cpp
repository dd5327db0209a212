/*************************************************************************/
/*  bench_drivers_image_decode.cpp                                       */
/*************************************************************************/
// Decoding one 2048x2048 RGB picture as PNG, JPEG (quality 90) and lossy
// WebP (quality 90): the engine's decoders on the file's bytes in memory,
// beside ImageMagick's convert and the reference tools djpeg and dwebp run
// as processes on the same files (their decoded output thrown away into
// /dev/null). Rates are MiB/s of decoded RGB output (12 MiB per decode),
// counted in CPU time on both sides: ours is this process's, a tool's the
// CPU time its process used (its "manual_time"), so that a busy machine
// does not tilt the comparison.
//
// The tools' figures include starting a process and reading the file;
// Spawn_True (an empty process) shows what starting alone costs. The files
// are made once per run in a temporary folder: the picture (smooth
// gradients with a little noise, so it compresses like a photograph) is
// written as PPM and handed to convert, cjpeg and cwebp. A missing tool
// marks its benchmarks skipped.

#include "core/image.h"
#include "drivers/jpg/image_loader_jpg.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/webp/image_loader_webp.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char **environ;

namespace {

const int IMAGE_DECODE_SIDE = 2048;
const int64_t IMAGE_DECODE_OUTPUT = int64_t(IMAGE_DECODE_SIDE) * IMAGE_DECODE_SIDE * 3;

// The picture as PPM bytes: three slow waves across the channels plus a
// small deterministic noise (xorshift; the engine's generator is not used).
std::string image_decode_ppm() {
	std::string ppm = "P6\n" + std::to_string(IMAGE_DECODE_SIDE) + " " + std::to_string(IMAGE_DECODE_SIDE) + "\n255\n";
	uint32_t state = 2463534242u;
	for (int y = 0; y < IMAGE_DECODE_SIDE; y++) {
		for (int x = 0; x < IMAGE_DECODE_SIDE; x++) {
			for (int c = 0; c < 3; c++) {
				state ^= state << 13;
				state ^= state >> 17;
				state ^= state << 5;
				const double wave = std::sin(x * (0.004 + c * 0.003)) * std::cos(y * (0.006 - c * 0.001) + c);
				int v = int(128 + 100 * wave) + int(state % 9) - 4;
				ppm.push_back(char(v < 0 ? 0 : (v > 255 ? 255 : v)));
			}
		}
	}
	return ppm;
}

// The temporary folder with src.png, src.jpg and src.webp, made on first
// use and removed when the program ends.
struct ImageDecodeFiles {
	std::string dir;
	std::string error;
	std::vector<uint8_t> png, jpg, webp;

	static std::vector<uint8_t> read(const std::string &p_path) {
		std::ifstream in(p_path, std::ios::binary);
		return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}

	ImageDecodeFiles() {
		char tmpl[] = "/tmp/varlo_bench_decode_XXXXXX";
		if (!mkdtemp(tmpl)) {
			error = "no temporary folder";
			return;
		}
		dir = tmpl;
		{
			std::ofstream(dir + "/src.ppm", std::ios::binary) << image_decode_ppm();
		}
		const std::string q = "'" + dir + "/";
		const std::string make = "convert " + q + "src.ppm' " + q + "src.png' && cjpeg -quality 90 -outfile " + q + "src.jpg' " + q +
				"src.ppm' && cwebp -quiet -q 90 " + q + "src.ppm' -o " + q + "src.webp'";
		if (system(make.c_str()) != 0) {
			error = "could not make the files with convert, cjpeg and cwebp";
			return;
		}
		png = read(dir + "/src.png");
		jpg = read(dir + "/src.jpg");
		webp = read(dir + "/src.webp");
		if (png.empty() || jpg.empty() || webp.empty())
			error = "the encoders left an empty file";
	}
	~ImageDecodeFiles() {
		if (!dir.empty()) {
			std::error_code ec;
			std::filesystem::remove_all(dir, ec);
		}
	}
	std::string path(const char *p_name) const { return dir + "/" + p_name; }
};

ImageDecodeFiles *image_decode_files(benchmark::State &state) {
	static ImageDecodeFiles files;
	if (!files.error.empty()) {
		state.SkipWithError(files.error.c_str());
		return nullptr;
	}
	return &files;
}

// Checks one of our decodes gave the whole picture; false marks the
// benchmark failed.
bool image_decode_check(benchmark::State &state, const Image &p_img) {
	if (p_img.get_width() != IMAGE_DECODE_SIDE || p_img.get_height() != IMAGE_DECODE_SIDE || p_img.get_format() != Image::FORMAT_RGB) {
		state.SkipWithError("decode failed or gave another picture");
		return false;
	}
	return true;
}

// Runs p_argv as a process with its output into /dev/null and waits;
// r_cpu gets the CPU seconds it used (user and system). False when it
// could not start or did not exit cleanly.
bool image_decode_run(const std::vector<std::string> &p_argv, double *r_cpu) {
	std::vector<char *> argv;
	for (const std::string &a : p_argv)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	pid_t pid = 0;
	const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (err != 0)
		return false;
	int status = 0;
	struct rusage usage;
	if (wait4(pid, &status, 0, &usage) != pid)
		return false;
	*r_cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Times a tool by the CPU time its process used, so that its figures
// compare with ours (which count this process's CPU time) on a busy
// machine. p_output is the decoded bytes of one run (0: no rate).
void image_decode_tool(benchmark::State &state, const std::vector<std::string> &p_argv, int64_t p_output = IMAGE_DECODE_OUTPUT) {
	for (auto _ : state) {
		double cpu = 0;
		if (!image_decode_run(p_argv, &cpu)) {
			state.SkipWithError((p_argv[0] + " failed").c_str());
			return;
		}
		state.SetIterationTime(cpu);
	}
	if (p_output)
		state.SetBytesProcessed(state.iterations() * p_output);
}

void PNG_Varlo(benchmark::State &state) {
	ImageDecodeFiles *f = image_decode_files(state);
	if (!f)
		return;
	for (auto _ : state) {
		Image img = _load_mem_png(f->png.data(), (int)f->png.size());
		if (!image_decode_check(state, img))
			return;
	}
	state.SetBytesProcessed(state.iterations() * IMAGE_DECODE_OUTPUT);
	state.counters["file_bytes"] = double(f->png.size());
}

void PNG_Convert(benchmark::State &state) {
	ImageDecodeFiles *f = image_decode_files(state);
	if (f)
		image_decode_tool(state, { "convert", f->path("src.png"), "rgb:-" });
}

void JPEG_Varlo(benchmark::State &state) {
	ImageDecodeFiles *f = image_decode_files(state);
	if (!f)
		return;
	for (auto _ : state) {
		Image img;
		if (ImageLoaderJPG::load_image_from_buffer(&img, f->jpg.data(), (int)f->jpg.size()) != OK || !image_decode_check(state, img)) {
			state.SkipWithError("decode failed");
			return;
		}
	}
	state.SetBytesProcessed(state.iterations() * IMAGE_DECODE_OUTPUT);
	state.counters["file_bytes"] = double(f->jpg.size());
}

void JPEG_Djpeg(benchmark::State &state) {
	ImageDecodeFiles *f = image_decode_files(state);
	if (f)
		image_decode_tool(state, { "djpeg", f->path("src.jpg") });
}

void JPEG_Convert(benchmark::State &state) {
	ImageDecodeFiles *f = image_decode_files(state);
	if (f)
		image_decode_tool(state, { "convert", f->path("src.jpg"), "rgb:-" });
}

void WebP_Varlo(benchmark::State &state) {
	ImageDecodeFiles *f = image_decode_files(state);
	if (!f)
		return;
	// The packed form the unpacker reads: "WEBP" then the file.
	DVector<uint8_t> packed;
	packed.resize(int(f->webp.size()) + 4);
	{
		DVector<uint8_t>::Write w = packed.write();
		memcpy(w.ptr(), "WEBP", 4);
		memcpy(w.ptr() + 4, f->webp.data(), f->webp.size());
	}
	for (auto _ : state) {
		Image img = _webp_lossy_unpack(packed);
		if (!image_decode_check(state, img))
			return;
	}
	state.SetBytesProcessed(state.iterations() * IMAGE_DECODE_OUTPUT);
	state.counters["file_bytes"] = double(f->webp.size());
}

void WebP_Dwebp(benchmark::State &state) {
	ImageDecodeFiles *f = image_decode_files(state);
	if (f)
		image_decode_tool(state, { "dwebp", "-quiet", f->path("src.webp"), "-ppm", "-o", "-" });
}

void WebP_Convert(benchmark::State &state) {
	ImageDecodeFiles *f = image_decode_files(state);
	if (f)
		image_decode_tool(state, { "convert", f->path("src.webp"), "rgb:-" });
}

void Spawn_True(benchmark::State &state) {
	image_decode_tool(state, { "true" }, 0);
}

} // namespace

BENCHMARK(PNG_Varlo)->Unit(benchmark::kMillisecond);
BENCHMARK(PNG_Convert)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(JPEG_Varlo)->Unit(benchmark::kMillisecond);
BENCHMARK(JPEG_Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(JPEG_Convert)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(WebP_Varlo)->Unit(benchmark::kMillisecond);
BENCHMARK(WebP_Dwebp)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(WebP_Convert)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Spawn_True)->Unit(benchmark::kMillisecond)->UseManualTime();
