/*************************************************************************/
/*  test_stream_player.cpp                                               */
/*************************************************************************/
// StreamPlayer in a running tree: what it asks of its stream and when, the
// flags it hands to each new stream, and its dB view of the volume.

#include "scene/audio/stream_player.h"

#include "player_refusal_rows.h"
#include "scene/fake_server_tree_test_util.h"
#include "scene/resources/sample_test_env.h"
#include "support/main_thread_scope.h"
#include "support/test_env.h"

#include <math.h>

namespace {

// A stream that logs the control calls it gets.
class ProbeStream : public AudioStream {
	OBJ_TYPE(ProbeStream, AudioStream);

public:
	std::string calls;
	bool playing = false;
	bool paused = false;
	bool loop = false;

	virtual int get_channel_count() const override { return 1; }
	virtual bool mix(int32_t *, int) override { return false; }
	virtual void play() override {
		calls += "play ";
		playing = true;
	}
	virtual void stop() override {
		calls += "stop ";
		playing = false;
	}
	virtual bool is_playing() const override { return playing; }
	virtual void set_paused(bool p_paused) override { paused = p_paused; }
	virtual bool is_paused() const override { return paused; }
	virtual void set_loop(bool p_enable) override { loop = p_enable; }
	virtual bool has_loop() const override { return loop; }
	virtual float get_length() const override { return 12.5; }
	virtual String get_stream_name() const override { return "probe"; }
	virtual int get_loop_count() const override { return 3; }
	virtual float get_pos() const override { return 1.5; }
	virtual void seek_pos(float) override { calls += "seek "; }
	virtual UpdateMode get_update_mode() const override { return UPDATE_IDLE; }
	virtual void update() override {}
};

struct StreamPlayerTest : public FakeServerTreeTest {
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	StreamPlayerTest() :
			FakeServerTreeTest(4096) {}
	void SetUp() override {
		FakeServerTreeTest::SetUp();
		server = memnew(AudioServerSW(&store));
	}
	void TearDown() override {
		FakeServerTreeTest::TearDown();
		memdelete(server);
	}
};

TEST_F(StreamPlayerTest, PlaysOnlyInsideTheTreeAndRestartsWhatPlays) {
	StreamPlayer *player = memnew(StreamPlayer);
	Ref<ProbeStream> s = memnew(ProbeStream);
	s->get_audio_stream()->set_mix_rate(1);
	player->set_stream(s);
	// Registered at once: the server told the stream its rate.
	EXPECT_NE(s->get_mix_rate(), 1);

	varlo_test::OutputCapture cap;
	player->play();
	player->stop();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true." });
	EXPECT_EQ(s->calls, "");

	root()->add_child(player);
	player->play();
	player->play();
	EXPECT_EQ(s->calls, "play stop play ");
	EXPECT_TRUE(player->is_playing());
	player->seek_pos(2);
	EXPECT_EQ(player->get_length(), 12.5f);
	EXPECT_EQ(player->get_pos(), 1.5f);
	EXPECT_EQ(player->get_loop_count(), 3);
	// Leaving the tree stops the stream.
	root()->remove_child(player);
	EXPECT_EQ(s->calls, "play stop play seek stop ");
	memdelete(player);
}

TEST_F(StreamPlayerTest, NewStreamsTakeTheNodesFlags) {
	StreamPlayer *player = memnew(StreamPlayer);
	root()->add_child(player);
	EXPECT_EQ(player->get_stream_name(), "<No Stream>");
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_length(), 0);
	player->set_loop(true);
	player->set_paused(true);
	Ref<ProbeStream> a = memnew(ProbeStream);
	a->set_name("first");
	player->set_stream(a);
	EXPECT_TRUE(a->loop);
	EXPECT_TRUE(a->paused);
	EXPECT_EQ(player->get_stream_name(), "first");
	player->play();

	Ref<ProbeStream> b = memnew(ProbeStream);
	player->set_stream(b);
	EXPECT_EQ(a->calls, "play stop ");
	EXPECT_EQ(b->calls, "");
	EXPECT_TRUE(b->loop);
	EXPECT_TRUE(b->paused);
	memdelete(player);
}

TEST_F(StreamPlayerTest, VolumeDbBottomsOutAtSilence) {
	StreamPlayer *player = memnew(StreamPlayer);
	const struct Row {
		float db;
		float volume;
		float db_back;
	} rows[] = {
		{ -79.5f, 0.0f, -80.0f },
		{ -100.0f, 0.0f, -80.0f },
		{ -79.0f, float(Math::db2linear(-79.0f)), float(Math::linear2db(float(Math::db2linear(-79.0f)))) },
		{ 0.0f, 1.0f, 0.0f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.db);
		player->set_volume_db(row.db);
		EXPECT_EQ(player->get_volume(), row.volume);
		EXPECT_EQ(player->get_volume_db(), row.db_back);
	}
	EXPECT_NEAR(Math::db2linear(-79.0f), 0.000112, 0.000001);
	// A volume the server would refuse (NaN, negative, past 60 dB) is
	// refused here, once, and the node keeps its own.
	for (float volume : { NAN, -0.25f, 1001.0f }) {
		SCOPED_TRACE(volume);
		varlo_test::OutputCapture cap;
		player->set_volume(volume);
		EXPECT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(player->get_volume(), 1.0f);
	}
	player->set_volume_db(90);
	EXPECT_EQ(player->get_volume(), 1.0f);
	memdelete(player);
}

// "stream/play" outside the tree only stores the flag; autoplay decides
// what entering does.
TEST_F(StreamPlayerTest, PlayPropertyAndAutoplay) {
	for (bool autoplay : { false, true }) {
		SCOPED_TRACE(autoplay);
		StreamPlayer *player = memnew(StreamPlayer);
		Ref<ProbeStream> s = memnew(ProbeStream);
		player->set_stream(s);
		player->set("stream/play", true);
		player->set_autoplay(autoplay);
		EXPECT_EQ(s->calls, "");
		root()->add_child(player);
		EXPECT_EQ(s->calls, autoplay ? "play " : "");
		EXPECT_EQ(bool(player->get("stream/play")), true);
		player->set("stream/play", false);
		EXPECT_FALSE(s->playing);
		root()->remove_child(player);
		memdelete(player);
	}
}

// Main thread only, as its stream's control is: from another thread every
// operation refuses with its report, and the node and its stream are as
// they were.
TEST_F(StreamPlayerTest, OperationsRefuseOtherThreads) {
	StreamPlayer *player = memnew(StreamPlayer);
	Ref<ProbeStream> s = memnew(ProbeStream);
	player->set_stream(s);
	root()->add_child(player);
	player->play();
	{
		varlo_test::MainThreadScope elsewhere(varlo_test::MainThreadScope::other_than_caller());
		std::vector<varlo_test::ReportRow> rows = player_refusal_rows<StreamPlayer, Ref<AudioStream>>(player, "Ref<AudioStream>()");
		varlo_test::expect_report_lines(rows);
	}
	EXPECT_EQ(s->calls, "play ");
	EXPECT_EQ(player->get_stream(), Ref<AudioStream>(s));
	EXPECT_FALSE(s->paused);
	EXPECT_FALSE(s->loop);
	EXPECT_EQ(player->get_volume(), 1.0f);
	EXPECT_FALSE(player->has_autoplay());
	root()->remove_child(player);
	memdelete(player);
}

} // namespace
