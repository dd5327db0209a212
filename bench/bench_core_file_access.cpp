/*************************************************************************/
/*  bench_core_file_access.cpp                                           */
/*************************************************************************/
// Typed reads through FileAccess (the POSIX implementation) beside the same
// reads with stdio on the same 64 MiB temporary file: 32-bit values one at
// a time, text lines, and 64 KiB buffers. Every read goes through the
// engine's virtual primitives, so the ratio shows what the layering costs
// over plain buffered stdio. Each iteration reads the whole file.

#include "core/os/file_access.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const size_t FILE_SIZE = 64u << 20;
const int CHUNK = 65536;

// Lines of 63 printable bytes and a line feed: text for the line readers and
// plain bytes for the others.
struct TempFile {
	std::string path;

	TempFile() {
		char tmpl[] = "/tmp/varlo_bench_fa_XXXXXX";
		int fd = mkstemp(tmpl);
		if (fd < 0)
			abort();
		path = tmpl;
		FILE *f = fdopen(fd, "wb");
		std::vector<char> line(64);
		for (size_t written = 0; written < FILE_SIZE; written += line.size()) {
			for (int i = 0; i < 63; i++)
				line[i] = (char)('a' + (written / 64 + i) % 26);
			line[63] = '\n';
			fwrite(line.data(), 1, line.size(), f);
		}
		fclose(f);
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	}
	~TempFile() { unlink(path.c_str()); }
};

const TempFile &temp_file() {
	static TempFile t;
	return t;
}

FileAccess *open_varlo() {
	return FileAccess::open(String::utf8(temp_file().path.c_str()), FileAccess::READ);
}

void BM_FileAccess_Get32(benchmark::State &state) {
	for (auto _ : state) {
		FileAccess *f = open_varlo();
		uint32_t sum = 0;
		for (size_t i = 0; i < FILE_SIZE / 4; i++)
			sum += f->get_32();
		memdelete(f);
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}
BENCHMARK(BM_FileAccess_Get32)->Unit(benchmark::kMillisecond);

void BM_Stdio_Fread32(benchmark::State &state) {
	for (auto _ : state) {
		FILE *f = fopen(temp_file().path.c_str(), "rb");
		uint32_t sum = 0;
		for (size_t i = 0; i < FILE_SIZE / 4; i++) {
			uint32_t v = 0;
			if (fread(&v, 4, 1, f) != 1)
				break;
			sum += v;
		}
		fclose(f);
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}
BENCHMARK(BM_Stdio_Fread32)->Unit(benchmark::kMillisecond);

void BM_FileAccess_GetLine(benchmark::State &state) {
	for (auto _ : state) {
		FileAccess *f = open_varlo();
		int total = 0;
		while (!f->eof_reached())
			total += f->get_line().length();
		memdelete(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}
BENCHMARK(BM_FileAccess_GetLine)->Unit(benchmark::kMillisecond);

// The peer decodes UTF-8 too, so both sides end with the same String.
void BM_Stdio_FgetsLine(benchmark::State &state) {
	for (auto _ : state) {
		FILE *f = fopen(temp_file().path.c_str(), "rb");
		char buf[256];
		int total = 0;
		while (fgets(buf, sizeof(buf), f))
			total += String::utf8(buf).length();
		fclose(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}
BENCHMARK(BM_Stdio_FgetsLine)->Unit(benchmark::kMillisecond);

void BM_FileAccess_GetBuffer(benchmark::State &state) {
	std::vector<uint8_t> buf(CHUNK);
	for (auto _ : state) {
		FileAccess *f = open_varlo();
		size_t total = 0;
		int got;
		while ((got = f->get_buffer(buf.data(), CHUNK)) > 0)
			total += got;
		memdelete(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}
BENCHMARK(BM_FileAccess_GetBuffer)->Unit(benchmark::kMillisecond);

void BM_Stdio_FreadBuffer(benchmark::State &state) {
	std::vector<uint8_t> buf(CHUNK);
	for (auto _ : state) {
		FILE *f = fopen(temp_file().path.c_str(), "rb");
		size_t total = 0;
		size_t got;
		while ((got = fread(buf.data(), 1, CHUNK, f)) > 0)
			total += got;
		fclose(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}
BENCHMARK(BM_Stdio_FreadBuffer)->Unit(benchmark::kMillisecond);

} // namespace
