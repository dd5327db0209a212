/*************************************************************************/
/*  test_event_player.cpp                                                */
/*************************************************************************/
// The event playback base (its start, stop and server record) and the
// EventPlayer node that hands a new playback every setting it keeps.

#include "scene/audio/event_player.h"

#include "player_refusal_rows.h"
#include "scene/fake_server_tree_test_util.h"
#include "scene/resources/sample_test_env.h"
#include "servers/audio/audio_test_samples.h"
#include "support/main_thread_scope.h"
#include "support/test_env.h"

namespace {

// A sequencer stand-in that records what it is told.
class ProbePlayback : public EventStreamPlayback {
	OBJ_TYPE(ProbePlayback, EventStreamPlayback);

public:
	// Each start and stop appends its name and a space, so one string comparison checks both the
	// order and the number of calls.
	std::string calls;
	// What the next _play returns; anything but OK makes the base class refuse the start.
	Error play_error = OK;
	bool paused = false, loop = false;
	float volume = 1, pitch = 1, tempo = 1;
	// Counts calls and not distinct channels, so a channel handed over twice would show.
	int channels_set = 0;
	// Larger than the 256 channels a player hands over, so a player that ignored the limit with a
	// 300-channel stream would fail the count and not write out of bounds. The zeros differ from
	// the default volume of 1, which shows whether a channel was set at all.
	float channel[300] = {};

	virtual Error _play() override {
		calls += "_play ";
		return play_error;
	}
	virtual bool _update(AudioMixer *, uint64_t) override { return true; }
	virtual void _stop() override { calls += "_stop "; }
	virtual void set_paused(bool p) override { paused = p; }
	virtual bool is_paused() const override { return paused; }
	virtual void set_loop(bool p) override { loop = p; }
	virtual bool is_loop_enabled() const override { return loop; }
	virtual int get_loop_count() const override { return 2; }
	virtual float get_pos() const override { return 0.5; }
	virtual void seek_pos(float) override {}
	virtual void set_volume(float p) override { volume = p; }
	virtual float get_volume() const override { return volume; }
	virtual void set_pitch_scale(float p) override { pitch = p; }
	virtual float get_pitch_scale() const override { return pitch; }
	virtual void set_tempo_scale(float p) override { tempo = p; }
	virtual float get_tempo_scale() const override { return tempo; }
	virtual void set_channel_volume(int c, float v) override {
		channels_set++;
		channel[c] = v;
	}
	virtual float get_channel_volume(int c) const override { return channel[c]; }
	// The time depends on the channel, so the result tells which index reached the playback.
	virtual float get_last_note_time(int c) const override { return c * 0.25f; }
};

class ProbeEventStream : public EventStream {
	OBJ_TYPE(ProbeEventStream, EventStream);

public:
	int channels = 4;
	// The newest playback made. The reference keeps it alive for the test even when the player has
	// let go of it.
	Ref<ProbePlayback> last;
	virtual Ref<EventStreamPlayback> instance_playback() override {
		last = Ref<ProbePlayback>(memnew(ProbePlayback));
		return last;
	}
	virtual String get_stream_name() const override { return "probe"; }
	virtual float get_length() const override { return 30; }
	virtual int get_channel_count() const override { return channels; }
};

struct EventPlayerTest : public FakeServerTreeTest {
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	EventPlayerTest() :
			FakeServerTreeTest(4096) {}
	void SetUp() override {
		FakeServerTreeTest::SetUp();
		server = memnew(AudioServerSW(&store));
	}
	// The reverse of SetUp: the tree goes first, while the audio server still exists. The store is
	// a member and outlives the server that points to it.
	void TearDown() override {
		FakeServerTreeTest::TearDown();
		memdelete(server);
	}
};

TEST_F(EventPlayerTest, PlaybackRestartsAndRefusedStartsStayStopped) {
	Ref<ProbePlayback> pb = memnew(ProbePlayback);
	EXPECT_EQ(pb->play(), OK);
	EXPECT_TRUE(pb->is_playing());
	// Playing again while playing stops first, hence the _stop between the two starts.
	EXPECT_EQ(pb->play(), OK);
	EXPECT_EQ(pb->calls, "_play _stop _play ");
	pb->stop();
	// The second stop finds nothing playing and does not reach _stop.
	pb->stop();
	EXPECT_EQ(pb->calls, "_play _stop _play _stop ");
	pb->play_error = ERR_FILE_CORRUPT;
	EXPECT_EQ(pb->play(), ERR_FILE_CORRUPT);
	EXPECT_FALSE(pb->is_playing());
}

// The pitch and tempo scales used to be left out of a new playback, which
// then played at its own while the getters reported the node's.
TEST_F(EventPlayerTest, NewPlaybackTakesEverySetting) {
	EventPlayer *player = memnew(EventPlayer);
	player->set_tempo_scale(2);
	player->set_pitch_scale(0.5);
	player->set_loop(true);
	player->set_paused(true);
	player->set_volume_db(-80);
	player->set_channel_volume(3, 0.25);
	Ref<ProbeEventStream> s = memnew(ProbeEventStream);
	// The stream comes last, so its playback is created after the settings and can only have them
	// from the player.
	player->set_stream(s);
	Ref<ProbePlayback> pb = s->last;
	ASSERT_TRUE(pb.is_valid());
	EXPECT_EQ(pb->tempo, 2.0f);
	EXPECT_EQ(pb->pitch, 0.5f);
	EXPECT_TRUE(pb->loop);
	EXPECT_TRUE(pb->paused);
	// -80 dB is taken as full silence, an exact 0 and not the 0.0001 that the plain conversion
	// gives, while the player still reports -80.
	EXPECT_EQ(pb->volume, 0.0f);
	EXPECT_EQ(player->get_volume_db(), -80.0f);
	EXPECT_EQ(pb->channels_set, 4);
	EXPECT_EQ(pb->channel[3], 0.25f);
	// Never set on the player, so the 1 is its default being handed over.
	EXPECT_EQ(pb->channel[0], 1.0f);

	// At most 256 channels are handed over.
	s->channels = 300;
	// Setting the same stream again makes a new playback, so last is no longer pb.
	player->set_stream(s);
	EXPECT_EQ(s->last->channels_set, 256);
	memdelete(player);
}

TEST_F(EventPlayerTest, PlaysInsideTheTreeAndDropsTheStreamOnNull) {
	EventPlayer *player = memnew(EventPlayer);
	Ref<ProbeEventStream> s = memnew(ProbeEventStream);
	player->set_stream(s);
	varlo_test::OutputCapture cap;
	// Refused outside the tree before it reaches the playback: the calls checked below hold only
	// the two later starts.
	player->play();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true." });
	cap.take();
	root()->add_child(player);
	player->play();
	player->play();
	EXPECT_EQ(s->last->calls, "_play _stop _play ");
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(player->get_stream_name(), "");
	EXPECT_EQ(player->get_length(), 30.0f);
	// The index is passed on without the limit of 256 that channel volumes have: 300 * 0.25 = 75.
	EXPECT_EQ(player->get_channel_last_note_time(300), 75.0f);

	// 255 is the last valid channel. Setting 256 and reading -1 report one error each, which makes
	// the two counted below.
	player->set_channel_volume(255, 0.5);
	player->set_channel_volume(256, 0.5);
	EXPECT_EQ(player->get_channel_volume(-1), 0.0f);
	EXPECT_EQ(cap.errors().size(), 2u);
	EXPECT_EQ(player->get_channel_volume(255), 0.5f);

	// Held here so that its calls can still be read after the player drops it.
	Ref<ProbePlayback> old = s->last;
	player->set_stream(Ref<EventStream>());
	EXPECT_EQ(old->calls, "_play _stop _play _stop ");
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_stream_name(), "<No Stream>");
	// Without a stream the position is 0 and not the 0.5 the probe would report.
	EXPECT_EQ(player->get_pos(), 0.0f);
	root()->remove_child(player);
	memdelete(player);
}

// Main thread only: from another thread every operation refuses with its
// report, and the node and its playback are as they were.
TEST_F(EventPlayerTest, OperationsRefuseOtherThreads) {
	EventPlayer *player = memnew(EventPlayer);
	Ref<ProbeEventStream> s = memnew(ProbeEventStream);
	player->set_stream(s);
	root()->add_child(player);
	player->play();
	// The playback and its calls so far are kept to compare with after the refusals.
	const Ref<ProbePlayback> pb = s->last;
	const std::string calls = pb->calls;
	using varlo_audio_samples::main_thread_refusal;
	{
		// The calls still come from this thread, which does not count as the main one while the
		// scope lives. The block has to close before the player is removed and deleted below.
		varlo_test::MainThreadScope elsewhere(varlo_test::MainThreadScope::other_than_caller());
		std::vector<varlo_test::ReportRow> rows = player_refusal_rows<EventPlayer, Ref<EventStream>>(player, "Ref<EventStream>()");
		// And those of its own.
		const std::vector<varlo_test::ReportRow> own = {
			{ "set_pitch_scale", [&] { player->set_pitch_scale(2); }, { main_thread_refusal("set_pitch_scale") } },
			{ "get_pitch_scale", [&] { player->get_pitch_scale(); }, { main_thread_refusal("get_pitch_scale", "0") } },
			{ "set_tempo_scale", [&] { player->set_tempo_scale(2); }, { main_thread_refusal("set_tempo_scale") } },
			{ "get_tempo_scale", [&] { player->get_tempo_scale(); }, { main_thread_refusal("get_tempo_scale", "0") } },
			{ "set_channel_volume", [&] { player->set_channel_volume(1, 0.5); }, { main_thread_refusal("set_channel_volume") } },
			{ "get_channel_volume", [&] { player->get_channel_volume(1); }, { main_thread_refusal("get_channel_volume", "0") } },
			{ "get_channel_last_note_time", [&] { player->get_channel_last_note_time(1); }, { main_thread_refusal("get_channel_last_note_time", "0") } },
		};
		rows.insert(rows.end(), own.begin(), own.end());
		varlo_test::expect_report_lines(rows);
	}
	// Each value tried above differs from the one expected here, such as pitch 2 against 1 or
	// channel 1 at 0.5 against 1, so a setter that got through would be seen. A replaced stream or
	// a stop would show in last or in calls.
	EXPECT_EQ(s->last, pb);
	EXPECT_EQ(pb->calls, calls);
	EXPECT_FALSE(pb->paused);
	EXPECT_FALSE(pb->loop);
	EXPECT_EQ(pb->volume, 1.0f);
	EXPECT_EQ(pb->pitch, 1.0f);
	EXPECT_EQ(pb->tempo, 1.0f);
	EXPECT_EQ(pb->channel[1], 1.0f);
	root()->remove_child(player);
	memdelete(player);
}

} // namespace
