/*************************************************************************/
/*  test_sample_player_threads.cpp                                       */
/*************************************************************************/
// SamplePlayer from two threads at once, on a running audio server whose
// driver nobody pulls (its ring fills and is applied by whoever finds it
// full). A thread suite: the threads are the test's, beside the server's
// stream update thread.

#include "scene/audio/sample_player.h"

#include "servers/audio/audio_server_sw.h"
#include "servers/audio/audio_test_samples.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

struct SamplePlayerThreadsTest : public ::testing::Test {
	varlo_audio_samples::HandDriver driver;
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	Ref<SampleLibrary> lib;
	SamplePlayer *player = nullptr;

	void SetUp() override {
		driver.set_singleton();
		server = memnew(AudioServerSW(&store));
		server->init();
		lib = Ref<SampleLibrary>(memnew(SampleLibrary));
		Ref<Sample> s = memnew(Sample);
		s->create(Sample::FORMAT_PCM16, false, 1000);
		lib->add_sample("boom", s);
		player = memnew(SamplePlayer);
		player->set_sample_library(lib);
		player->set_voice_count(8);
	}
	void TearDown() override {
		memdelete(player);
		lib = Ref<SampleLibrary>();
		server->finish();
		memdelete(server);
	}
};

} // namespace

// A script's thread plays beside the main thread. The slot ring and the
// check value were taken with no lock, so two plays could get one slot and
// one ID (a race under ThreadSanitizer). Every play now gets an ID of its
// own, and the voices it names take their changes.
TEST_F(SamplePlayerThreadsTest, PlaysFromTwoThreadsGetIdsOfTheirOwn) {
	const int plays = 2000;
	std::vector<SamplePlayer::VoiceID> ids[2];
	varlo_test::OutputCapture cap;
	varlo_test::run_together(2, [&](int t) {
		for (int i = 0; i < plays; i++) {
			const SamplePlayer::VoiceID id = player->play("boom");
			ids[t].push_back(id);
			player->set_volume(id, 0.5f);
			player->set_pitch_scale(id, 1.5f);
			player->set_pan(id, -0.5f);
			player->is_voice_active(id);
			if (i % 3 == 0)
				player->stop(id);
		}
	});
	std::set<SamplePlayer::VoiceID> distinct(ids[0].begin(), ids[0].end());
	distinct.insert(ids[1].begin(), ids[1].end());
	EXPECT_EQ(distinct.size(), size_t(2 * plays));
	EXPECT_EQ(distinct.count(SamplePlayer::INVALID_VOICE_ID), 0u);
	// The last play's slot: the 4000th ID's check, on the slot after the
	// 3999 before it.
	const SamplePlayer::VoiceID last = *std::max_element(distinct.begin(), distinct.end());
	EXPECT_EQ(last >> 16, uint32_t(2 * plays));
	EXPECT_EQ(last & 0xFFFF, uint32_t(2 * plays % 8));
	std::vector<std::string> errors = cap.errors();
	errors.erase(std::remove(errors.begin(), errors.end(), "The voice command ring is full: the main thread applies the waiting commands itself."), errors.end());
	EXPECT_EQ(errors, std::vector<std::string>());
}
