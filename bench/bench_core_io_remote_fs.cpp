/*************************************************************************/
/*  bench_core_io_remote_fs.cpp                                          */
/*************************************************************************/
// Reading a 50 MiB project file through the remote file system (the
// client and FileAccessNetwork, from the tests' file server on the loopback
// interface, with the default page size and read-ahead) beside reading the
// same file from disk through FileAccessUnix; both in 64 KiB get_buffer
// calls from the start to the end. Reported as bytes per second of wall
// time, since the client's worker thread and the server's run beside the
// reader.
//
// Needs the tests' support library (the file server) and skips without it.

#include <benchmark/benchmark.h>

#include "core/globals.h"
#include "core/io/file_access_network.h"
#include "drivers/unix/file_access_unix.h"

#ifdef VARLO_BENCH_TEST_SUPPORT
#define RFS_BENCH_SERVER 1
#include "support/remote_fs_server.h"
#endif

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const int64_t RFS_BENCH_SIZE = int64_t(50) << 20;
const int RFS_BENCH_CHUNK = 64 * 1024;

// A folder holding big.bin, 50 MiB of bytes that change within a page and
// from page to page.
struct RfsBenchFolder {
	std::string dir;
	std::string file;

	RfsBenchFolder() {
		char tmpl[] = "/tmp/varlo_bench_rfs_XXXXXX";
		if (!mkdtemp(tmpl))
			abort();
		dir = tmpl;
		file = dir + "/big.bin";
		FILE *f = fopen(file.c_str(), "wb");
		std::vector<uint8_t> block(RFS_BENCH_CHUNK);
		for (int64_t done = 0; done < RFS_BENCH_SIZE; done += RFS_BENCH_CHUNK) {
			for (int i = 0; i < RFS_BENCH_CHUNK; i++)
				block[i] = uint8_t((done + i) * 7 + (done >> 16));
			fwrite(block.data(), 1, block.size(), f);
		}
		fclose(f);
	}
	~RfsBenchFolder() {
		unlink(file.c_str());
		rmdir(dir.c_str());
	}
};

const RfsBenchFolder &rfs_bench_folder() {
	static RfsBenchFolder folder;
	return folder;
}

// Reads p_file to its end in chunks; the byte count read.
int64_t rfs_bench_drain(FileAccess *p_file) {
	std::vector<uint8_t> buf(RFS_BENCH_CHUNK);
	int64_t total = 0;
	while (true) {
		const int got = p_file->get_buffer(buf.data(), RFS_BENCH_CHUNK);
		if (got <= 0)
			break;
		total += got;
		benchmark::DoNotOptimize(buf.data());
		if (got < RFS_BENCH_CHUNK)
			break;
	}
	return total;
}

void BM_RemoteFS_Read50MiB(benchmark::State &state) {
#ifdef RFS_BENCH_SERVER
	// The client reads its page settings from the project settings.
	Globals *globals = memnew(Globals);
	varlo_test::RemoteFsServer server;
	server.root = rfs_bench_folder().dir;
	server.password = "bench";
	if (!server.start()) {
		state.SkipWithError("no loopback server");
		memdelete(globals);
		return;
	}
	{
		FileAccessNetworkClient client;
		if (client.connect("127.0.0.1", server.peer.port(), "bench") != OK) {
			state.SkipWithError("the client could not connect");
			server.stop();
			memdelete(globals);
			return;
		}
		for (auto _ : state) {
			FileAccessNetwork file;
			if (file._open("res://big.bin", FileAccess::READ) != OK) {
				state.SkipWithError("the remote file did not open");
				break;
			}
			if (rfs_bench_drain(&file) != RFS_BENCH_SIZE)
				state.SkipWithError("short read");
			file.close();
		}
	}
	server.stop();
	memdelete(globals);
	state.SetBytesProcessed(state.iterations() * RFS_BENCH_SIZE);
#else
	state.SkipWithError("built without the tests' file server");
#endif
}
BENCHMARK(BM_RemoteFS_Read50MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocalFile_Read50MiB(benchmark::State &state) {
	const std::string path = rfs_bench_folder().file;
	for (auto _ : state) {
		FileAccessUnix file;
		if (file._open(String::utf8(path.c_str()), FileAccess::READ) != OK) {
			state.SkipWithError("the file did not open");
			break;
		}
		if (rfs_bench_drain(&file) != RFS_BENCH_SIZE)
			state.SkipWithError("short read");
		file.close();
	}
	state.SetBytesProcessed(state.iterations() * RFS_BENCH_SIZE);
}
BENCHMARK(BM_LocalFile_Read50MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
