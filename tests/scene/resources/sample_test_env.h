/*************************************************************************/
/*  sample_test_env.h                                                    */
/*************************************************************************/
// An audio server (the software one, never started, so no thread runs) for
// tests of the resources that own server samples, and byte helpers; and, for
// the thread suites, that server started around a stream as the engine plays
// it.
#ifndef VARLO_TESTS_SCENE_RESOURCES_SAMPLE_TEST_ENV_H
#define VARLO_TESTS_SCENE_RESOURCES_SAMPLE_TEST_ENV_H

#include "core/globals.h"
#include "servers/audio/audio_server_sw.h"
#include "servers/audio/audio_test_samples.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

struct SampleServerFixture : public ::testing::Test {
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	void SetUp() override { server = memnew(AudioServerSW(&store)); }
	void TearDown() override { memdelete(server); }
};

// The same with the project settings, for the streams that decode files
// (their rings size themselves by "audio/stream_buffering_ms").
struct StreamFileFixture : public SampleServerFixture {
	Globals *globals = nullptr;
	void SetUp() override {
		SampleServerFixture::SetUp();
		if (!Globals::get_singleton())
			globals = memnew(Globals);
	}
	void TearDown() override {
		if (globals)
			memdelete(globals);
		SampleServerFixture::TearDown();
	}
};

// A driver whose thread mixes a 1024-frame period every two milliseconds,
// some ten times real time: fast enough for a test to hear many passes of a
// short file, and slow enough for a decoder built for sanitizers, which
// restarts a short file at some thirty times real time. A driver with no
// pause at all drains a ring faster than such a decoder refills it, and the
// decoder's update then never returns (nor lets go of its mutex).
class PacedDriver : public varlo_audio_samples::SpinDriver {
public:
	PacedDriver() { period_pause_ms = 2; }
	~PacedDriver() { finish(); }
};

// The threads a decoder meets while it plays: p_server started over a
// PacedDriver, the server's stream update thread running, and p_stream's
// record active. Starts threads: for the thread suites only. Leaves the
// server stopped and the record freed.
struct LiveStream {
	PacedDriver driver;
	AudioServerSW *server;
	RID rid;

	LiveStream(AudioServerSW *p_server, AudioServer::AudioStream *p_stream) :
			server(p_server) {
		driver.set_singleton();
		EXPECT_EQ(driver.init(), OK);
		server->init();
		rid = server->audio_stream_create(p_stream);
		server->stream_set_active(rid, true);
	}
	~LiveStream() {
		server->free(rid);
		server->finish();
		driver.finish();
	}
	// Lets p_frames more frames be mixed; false when the driver stalled.
	bool mix_frames(int64_t p_frames) { return driver.wait_frames(p_frames); }
};

// Plays p_stream (a decoder that loops) twenty times through p_live, from
// p_paths[0] and p_paths[1] in turn (set_file), each play stopped once
// 13230 more frames are mixed (three passes of a 4410-frame file at the
// output's rate), while p_probe runs over and over on a thread of its own.
// Returns how many plays had looped by their stop.
template <class T>
int replay_while_probing(T *p_stream, LiveStream *p_live, const String (&p_paths)[2], const std::function<void()> &p_probe) {
	std::atomic<bool> done{ false };
	std::atomic<int64_t> probes{ 0 };
	int looped = 0;
	varlo_test::run_together(2, [&](int p_index) {
		if (p_index == 0) {
			for (; !done; probes++)
				p_probe();
			return;
		}
		for (int i = 0; i < 20; i++) {
			p_stream->set_file(p_paths[i & 1]);
			p_stream->play();
			EXPECT_TRUE(p_live->mix_frames(3 * 4410));
			looped += p_stream->get_loop_count() > 0;
			p_stream->stop();
		}
		done = true;
	});
	EXPECT_GT(probes.load(), 0);
	return looped;
}

inline DVector<uint8_t> sample_test_bytes(const std::vector<uint8_t> &p_bytes) {
	DVector<uint8_t> out;
	out.resize(p_bytes.size());
	DVector<uint8_t>::Write w = out.write();
	for (size_t i = 0; i < p_bytes.size(); i++)
		w[i] = p_bytes[i];
	return out;
}

inline std::vector<uint8_t> sample_test_vector(const DVector<uint8_t> &p_bytes) {
	std::vector<uint8_t> out;
	DVector<uint8_t>::Read r = p_bytes.read();
	for (int i = 0; i < p_bytes.size(); i++)
		out.push_back(r[i]);
	return out;
}

#endif // VARLO_TESTS_SCENE_RESOURCES_SAMPLE_TEST_ENV_H
