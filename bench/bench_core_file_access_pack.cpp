/*************************************************************************/
/*  bench_core_file_access_pack.cpp                                      */
/*************************************************************************/
// Reading a 64 MiB file out of a KLPC pack beside reading the same bytes
// from a plain file, both through FileAccess::open: 64 KiB buffers and
// 32-bit values one at a time. The pack adds one table look-up per open and
// one forwarding call per read, so the ratio shows the cost of that layer.

#include "core/io/file_access_pack.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const uint64_t PACKED_SIZE = 64u << 20;
const int CHUNK = 65536;

void put_le(FILE *f, uint64_t p_v, int p_bytes) {
	for (int i = 0; i < p_bytes; i++)
		fputc(int((p_v >> (8 * i)) & 0xFF), f);
}

// The payload, once as a plain file and once as the only entry of a pack
// mounted in a table of its own.
struct PackFiles {
	std::string plain, pack;
	PackedData *table = nullptr;

	PackFiles() {
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		char t1[] = "/tmp/varlo_bench_plain_XXXXXX";
		char t2[] = "/tmp/varlo_bench_pack_XXXXXX";
		int fd1 = mkstemp(t1), fd2 = mkstemp(t2);
		if (fd1 < 0 || fd2 < 0)
			abort();
		plain = t1;
		pack = t2;
		FILE *p = fdopen(fd1, "wb");
		FILE *k = fdopen(fd2, "wb");

		const std::string name = "res://big.bin";
		fwrite("KLPC", 1, 4, k);
		put_le(k, 0, 4);
		put_le(k, 1, 4);
		put_le(k, 0, 4);
		put_le(k, 0, 4);
		for (int i = 0; i < 16; i++)
			put_le(k, 0, 4);
		put_le(k, 1, 4);
		put_le(k, name.size(), 4);
		fwrite(name.data(), 1, name.size(), k);
		uint64_t data_ofs = 88 + 4 + name.size() + 8 + 8 + 16;
		put_le(k, data_ofs, 8);
		put_le(k, PACKED_SIZE, 8);
		for (int i = 0; i < 16; i++)
			fputc(0, k);

		std::vector<uint8_t> block(CHUNK);
		uint32_t s = 12345;
		for (uint64_t written = 0; written < PACKED_SIZE; written += CHUNK) {
			for (uint8_t &b : block) {
				s = s * 1664525u + 1013904223u;
				b = uint8_t(s >> 24);
			}
			fwrite(block.data(), 1, CHUNK, p);
			fwrite(block.data(), 1, CHUNK, k);
		}
		fclose(p);
		fclose(k);

		table = memnew(PackedData);
		if (table->add_pack(String::utf8(pack.c_str())) != OK)
			abort();
	}
	~PackFiles() {
		memdelete(table);
		unlink(plain.c_str());
		unlink(pack.c_str());
	}
};

const PackFiles &files() {
	static PackFiles f;
	return f;
}

FileAccess *open_packed() {
	files();
	return FileAccess::open("res://big.bin", FileAccess::READ);
}

FileAccess *open_plain() {
	return FileAccess::open(String::utf8(files().plain.c_str()), FileAccess::READ);
}

template <FileAccess *(*OPEN)()>
void BM_GetBuffer(benchmark::State &state) {
	std::vector<uint8_t> buf(CHUNK);
	for (auto _ : state) {
		FileAccess *f = OPEN();
		if (!f)
			abort();
		size_t total = 0;
		int got;
		while ((got = f->get_buffer(buf.data(), CHUNK)) > 0)
			total += got;
		memdelete(f);
		if (total != PACKED_SIZE)
			abort();
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * PACKED_SIZE);
}
BENCHMARK_TEMPLATE(BM_GetBuffer, open_packed)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GetBuffer, open_plain)->Unit(benchmark::kMillisecond);

template <FileAccess *(*OPEN)()>
void BM_Get32(benchmark::State &state) {
	for (auto _ : state) {
		FileAccess *f = OPEN();
		if (!f)
			abort();
		uint32_t sum = 0;
		for (uint64_t i = 0; i < PACKED_SIZE / 4; i++)
			sum += f->get_32();
		memdelete(f);
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(state.iterations() * PACKED_SIZE);
}
BENCHMARK_TEMPLATE(BM_Get32, open_packed)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Get32, open_plain)->Unit(benchmark::kMillisecond);

} // namespace
