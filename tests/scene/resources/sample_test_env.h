/*************************************************************************/
/*  sample_test_env.h                                                    */
/*************************************************************************/
// An audio server (the software one, never started, so no thread runs) for
// tests of the resources that own server samples, and byte helpers.
#ifndef VARLO_TESTS_SCENE_RESOURCES_SAMPLE_TEST_ENV_H
#define VARLO_TESTS_SCENE_RESOURCES_SAMPLE_TEST_ENV_H

#include "core/globals.h"
#include "servers/audio/audio_server_sw.h"

#include <gtest/gtest.h>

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
