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
#include "support/report_lock_probe.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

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

// The node's own refusals are reported after its lock is let go, with their
// texts and in their order: a handler's call into the node, on the
// reporting thread or on another, gets through.
TEST_F(SamplePlayerThreadsTest, RefusalsAreReportedOutsideTheNodesLock) {
	SamplePlayer::VoiceID stopped;
	{
		varlo_test::OutputCapture cap;
		stopped = player->play("boom");
		player->stop(stopped);
		// An entry without a sample.
		lib->set("samples/empty", 3);
	}
	varlo_test::ReportLockProbe probe([this]() { EXPECT_EQ(player->get_voice_count(), 8); });
	const std::string out_of_range = "Index voice_idx out of size (uint32_t(voices.size())).";
	const std::string no_rate = "ERROR: sample_player_rate: Condition ' !(p_rate >= 0 && p_rate <= float(AudioServer::MAX_VOICE_MIX_RATE)) ' is true. returned: -1";
	const varlo_test::ReportRow rows[] = {
		{ "stop of a slot out of range", [&] { player->stop(8); }, { "ERROR: stop: " + out_of_range } },
		{ "volume of a slot out of range", [&] { EXPECT_EQ(player->get_volume(9 | 1 << 16), 0.0f); }, { "ERROR: get_volume: " + out_of_range } },
		{ "stop of a stopped voice", [&] { player->stop(stopped); }, { "ERROR: stop: Condition ' !v.active ' is true." } },
		{ "volume of a stopped voice", [&] { EXPECT_EQ(player->get_volume(stopped), 0.0f); }, { "ERROR: get_volume: Condition ' !v.active ' is true. returned: 0" } },
		{ "filter of a stopped voice", [&] { EXPECT_EQ(player->get_filter_type(stopped), SamplePlayer::FILTER_NONE); }, { "ERROR: get_filter_type: Condition ' !v.active ' is true. returned: FILTER_NONE" } },
		{ "activity of a stopped voice", [&] { EXPECT_FALSE(player->is_voice_active(stopped)); }, { "ERROR: is_voice_active: Condition ' !v.active ' is true. returned: false" } },
		{ "filter outside the enumeration on a stopped voice", [&] { player->set_filter(stopped, SamplePlayer::FilterType(9), 1, 1); }, { "ERROR: set_filter: Condition ' !v.active ' is true." } },
		{ "filter outside the enumeration", [&] { player->set_filter(player->play("boom"), SamplePlayer::FilterType(9), 1, 1); }, { "ERROR: set_filter: Index p_filter out of size (FILTER_HIGH_SHELF + 1)." } },
		{ "room outside the enumeration", [&] { player->set_reverb(player->play("boom"), SamplePlayer::ReverbRoomType(4), 0); }, { "ERROR: set_reverb: Index p_room out of size (REVERB_HALL + 1)." } },
		{ "too few slots", [&] { player->set_voice_count(0); }, { "ERROR: set_voice_count: Condition ' p_voice_count <1 || p_voice_count >0xFFFE ' is true." } },
		{ "play of no entry", [&] { EXPECT_EQ(player->play("nothing"), uint32_t(SamplePlayer::INVALID_VOICE_ID)); }, { "ERROR: play: Condition ' !library->has_sample(p_name) ' is true. returned: INVALID_VOICE_ID" } },
		{ "play of an entry without a sample", [&] { EXPECT_EQ(player->play("empty"), uint32_t(SamplePlayer::INVALID_VOICE_ID)); }, { "ERROR: play: Condition ' sample.is_null() ' is true. returned: INVALID_VOICE_ID" } },
		{ "pitch of no rate", [&] { player->set_pitch_scale(player->play("boom"), NAN); }, { no_rate } },
		{ "default pitch of no rate", [&] {
			 player->set_default_pitch_scale(1e30f);
			 EXPECT_EQ(player->play("boom"), uint32_t(SamplePlayer::INVALID_VOICE_ID));
			 player->set_default_pitch_scale(1);
		 },
				{ no_rate } },
		{ "NaN default pitch", [&] { player->set_default_pitch_scale(NAN); }, { "ERROR: set_default_pitch_scale: Condition ' !isfinite(p_pitch_scale) ' is true." } },
		{ "default filter outside the enumeration", [&] { player->set_default_filter(SamplePlayer::FilterType(9), 1, 1); }, { "ERROR: set_default_filter: Index p_filter out of size (FILTER_HIGH_SHELF + 1)." } },
		{ "default room outside the enumeration", [&] { player->set_default_reverb(SamplePlayer::ReverbRoomType(4), 0); }, { "ERROR: set_default_reverb: Index p_room out of size (REVERB_HALL + 1)." } },
	};
	probe.expect_rows(rows);
	EXPECT_EQ(probe.stalled(), 0);
	EXPECT_EQ(player->get_default_pitch_scale(), 1.0f);
	EXPECT_EQ(player->get_default_filter_type(), SamplePlayer::FILTER_NONE);
}
