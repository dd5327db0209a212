/*************************************************************************/
/*  test_audio_server.cpp                                                */
/*************************************************************************/
// The audio server interface: the one operation it implements itself, its
// singleton and what scripts see. The software server stands in for any
// server; it is not started, so no thread runs.

#include "servers/audio_server.h"

#include "core/object_type_db.h"
#include "servers/audio/audio_server_sw.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

struct AudioServerFixture : public ::testing::Test {
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	void SetUp() override { server = memnew(AudioServerSW(&store)); }
	void TearDown() override {
		if (server)
			memdelete(server);
	}
};

int16_t audio_sample_at(AudioServer *p_server, RID p_sample, int p_frame) {
	int16_t v;
	memcpy(&v, (const uint8_t *)p_server->sample_get_data_ptr(p_sample) + p_frame * 2, 2);
	return v;
}

} // namespace

// Scaled by 32768, so that -1..1 spans the whole 16-bit range (65536 used to
// clip everything beyond half scale); floored, not truncated.
TEST_F(AudioServerFixture, SignedDataMapsFloatsOntoSixteenBits) {
	struct Row {
		float in;
		int16_t out;
	};
	const Row rows[] = {
		{ 0.25f, 8192 },
		{ 0.5f, 16384 },
		{ -0.5f, -16384 },
		{ 0.999f, 32735 },
		{ 1.0f, 32767 },
		{ -1.0f, -32768 },
		{ 4.0f, 32767 },
		{ -4.0f, -32768 },
		{ 0.00001f, 0 },
		{ -0.00001f, -1 },
		{ 0.0f, 0 },
		{ -0.0f, 0 },
		{ NAN, 0 },
	};
	const int n = sizeof(rows) / sizeof(rows[0]);
	RID s = server->sample_create(AS::SAMPLE_FORMAT_PCM16, false, n);
	DVector<float> floats;
	for (const Row &r : rows)
		floats.push_back(r.in);
	server->sample_set_signed_data(s, floats);
	for (int i = 0; i < n; i++)
		EXPECT_EQ(audio_sample_at(server, s, i), rows[i].out) << "in " << rows[i].in;

	// A size that does not fit leaves the data as it was.
	varlo_test::OutputCapture cap;
	floats.resize(n - 1);
	server->sample_set_signed_data(s, floats);
	server->sample_set_signed_data(s, DVector<float>());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' s->length_bytes!=buff_size ' is true.", "Condition ' len == 0 ' is true." }));
	EXPECT_EQ(audio_sample_at(server, s, 1), 16384);
	server->free(s);
}

// The destructor used to leave the singleton pointing at the freed server.
TEST_F(AudioServerFixture, SingletonGoesWithItsServer) {
	EXPECT_EQ(AudioServer::get_singleton(), server);
	memdelete(server);
	server = nullptr;
	EXPECT_EQ(AudioServer::get_singleton(), nullptr);
}

TEST_F(AudioServerFixture, ScriptsSeeTheMethodsAndConstants) {
	EXPECT_TRUE(ObjectTypeDB::is_type("AudioServerSW", "AudioServer"));
	struct Row {
		const char *name;
		int value;
	};
	const Row rows[] = { { "SAMPLE_FORMAT_IMA_ADPCM", 2 }, { "SAMPLE_LOOP_PING_PONG", 2 }, { "FILTER_NOTCH", 4 }, { "FILTER_BANDLIMIT", 6 }, { "REVERB_HALL", 3 } };
	for (const Row &r : rows) {
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("AudioServer", r.name, &found), r.value) << r.name;
		EXPECT_TRUE(found) << r.name;
	}
	bool found = true;
	ObjectTypeDB::get_integer_constant("AudioServer", "FILTER_PEAK", &found);
	EXPECT_FALSE(found);
	for (const char *m : { "sample_create", "voice_play", "voice_set_pan", "get_event_voice_global_volume_scale", "free" })
		EXPECT_NE(ObjectTypeDB::get_method("AudioServer", m), nullptr) << m;
	EXPECT_EQ(ObjectTypeDB::get_method("AudioServer", "voice_is_active"), nullptr);
	EXPECT_EQ(ObjectTypeDB::get_method("AudioServer", "voice_set_pan")->get_default_argument_count(), 2);
}
