/*************************************************************************/
/*  bench_core_file_access_zip.cpp                                       */
/*************************************************************************/
// Reading a 64 MiB file out of a zip pack, stored and deflated (made by the
// zip tool), beside reading the same file plainly through FileAccess. Each
// iteration reads the whole file in 64 KiB buffers; the ratio shows what the
// pack layer (and inflate) costs over the plain file.

#include "core/io/file_access_zip.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const size_t ZIPB_FILE_SIZE = 64u << 20;
const int ZIPB_CHUNK = 65536;

// A scratch directory holding big.bin (text lines with a noisy tail, so
// that deflate neither skips nor shrinks it to nothing) and the two zips.
struct ZipBenchFiles {
	std::string dir;
	PackedData *packed = nullptr;

	ZipBenchFiles() {
		char tmpl[] = "/tmp/varlo_bench_zip_XXXXXX";
		if (!mkdtemp(tmpl))
			abort();
		dir = tmpl;
		FILE *f = fopen((dir + "/big.bin").c_str(), "wb");
		if (!f)
			abort();
		std::vector<char> line(64);
		uint32_t x = 1;
		for (size_t written = 0; written < ZIPB_FILE_SIZE; written += line.size()) {
			for (int i = 0; i < 48; i++)
				line[i] = (char)('a' + (written / 64 + i) % 26);
			for (int i = 48; i < 63; i++) {
				x = x * 1103515245u + 12345u;
				line[i] = (char)('0' + (x >> 24) % 10);
			}
			line[63] = '\n';
			fwrite(line.data(), 1, line.size(), f);
		}
		fclose(f);
		std::string cmd = "cd '" + dir + "' && zip -q -0 stored.zip big.bin && zip -q -6 deflated.pcz big.bin";
		if (system(cmd.c_str()) != 0)
			abort();
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
		packed = memnew(PackedData);
		packed->add_pack_source(ZipArchive::get_singleton());
	}
	~ZipBenchFiles() {
		memdelete(packed);
		std::string cmd = "rm -rf '" + dir + "'";
		if (system(cmd.c_str()) != 0)
			fprintf(stderr, "could not remove %s\n", dir.c_str());
	}
};

ZipBenchFiles &zip_bench_files() {
	static ZipBenchFiles t;
	return t;
}

// Reads the file whole, 64 KiB at a time.
void zip_bench_read(benchmark::State &state, FileAccess *(*p_open)()) {
	std::vector<uint8_t> buf(ZIPB_CHUNK);
	for (auto _ : state) {
		FileAccess *f = p_open();
		if (!f) {
			state.SkipWithError("open failed");
			return;
		}
		size_t total = 0;
		int got;
		while ((got = f->get_buffer(buf.data(), ZIPB_CHUNK)) > 0)
			total += got;
		memdelete(f);
		if (total != ZIPB_FILE_SIZE) {
			state.SkipWithError("short read");
			return;
		}
		benchmark::DoNotOptimize(buf.data());
	}
	state.SetBytesProcessed(state.iterations() * ZIPB_FILE_SIZE);
}

FileAccess *zip_bench_open_plain() {
	return FileAccess::open(String::utf8((zip_bench_files().dir + "/big.bin").c_str()), FileAccess::READ);
}

// The pack table serves whichever zip was mounted last, so each zip is
// mounted into a table of its own.
FileAccess *zip_bench_open_packed(const char *p_zip) {
	ZipBenchFiles &files = zip_bench_files();
	memdelete(files.packed);
	files.packed = memnew(PackedData);
	files.packed->add_pack_source(ZipArchive::get_singleton());
	if (files.packed->add_pack(String::utf8((files.dir + "/" + p_zip).c_str())) != OK)
		return nullptr;
	return files.packed->try_open_path("res://big.bin");
}

void BM_Plain_FileAccess(benchmark::State &state) {
	zip_bench_read(state, zip_bench_open_plain);
}
BENCHMARK(BM_Plain_FileAccess)->Unit(benchmark::kMillisecond);

void BM_ZipPack_Stored(benchmark::State &state) {
	zip_bench_read(state, [] { return zip_bench_open_packed("stored.zip"); });
}
BENCHMARK(BM_ZipPack_Stored)->Unit(benchmark::kMillisecond);

void BM_ZipPack_Deflated(benchmark::State &state) {
	zip_bench_read(state, [] { return zip_bench_open_packed("deflated.pcz"); });
}
BENCHMARK(BM_ZipPack_Deflated)->Unit(benchmark::kMillisecond);

} // namespace
