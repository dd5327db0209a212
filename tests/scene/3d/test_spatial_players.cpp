/*************************************************************************/
/*  test_spatial_players.cpp                                             */
/*************************************************************************/
// The 3D positional players in a tree over the 3D positional sound server
// (never started, so no thread runs): the source they own while inside a
// world, the parameters, polyphony and transform it gets, the voices plays
// return, and the stream handed to it.

#include "scene/3d/spatial_sample_player.h"
#include "scene/3d/spatial_stream_player.h"

#include "scene/fake_server_tree_test_util.h"
#include "scene/resources/sample_test_env.h"
#include "servers/spatial_sound/spatial_sound_server_sw.h"

namespace {

// Puts sample and stream players into a scene tree and compares what they report with what reaches
// the sound server. The class here makes get_source_rid public, so a test can ask the server about
// the player's own source. A recording stream shows what a player does to its stream, and a
// logging server notes attach, detach, play and volume calls before passing them on. The fixture
// makes both servers ahead of the tree and frees them after it. In these tests a player has a
// source between add_child and remove_child.
class SourceSamplePlayer3D : public SpatialSamplePlayer {
	OBJ_TYPE(SourceSamplePlayer3D, SpatialSamplePlayer);

public:
	using SpatialPlayer::get_source_rid;
};

// Produces no sound and records what is done to it. play() and stop() also switch the playing
// flag, and the loop count of 3 differs from the 0 a player without a stream reports, so a
// forwarded value can be told from a default.
class CallStream3D : public AudioStream {
	OBJ_TYPE(CallStream3D, AudioStream);

public:
	std::string calls;
	bool playing = false;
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
	virtual void set_paused(bool) override {}
	virtual bool is_paused() const override { return false; }
	virtual void set_loop(bool p_enable) override { loop = p_enable; }
	virtual bool has_loop() const override { return loop; }
	virtual float get_length() const override { return 0; }
	virtual String get_stream_name() const override { return "own"; }
	virtual int get_loop_count() const override { return 3; }
	virtual float get_pos() const override { return 1.5; }
	virtual void seek_pos(float) override { calls += "seek "; }
	virtual UpdateMode get_update_mode() const override { return UPDATE_IDLE; }
	virtual void update() override {}
};

// The real server, logging the calls whose effect it does not report back.
class LoggingSoundServer3D : public SpatialSoundServerSW {
public:
	std::vector<std::string> log;

	virtual void source_set_audio_stream(RID p_source, AudioServer::AudioStream *p_stream) override {
		log.push_back(p_stream ? "attach" : "detach");
		SpatialSoundServerSW::source_set_audio_stream(p_source, p_stream);
	}
	virtual SourceVoiceID source_play_sample(RID p_source, RID p_sample, int p_mix_rate, int p_voice) override {
		log.push_back("play " + std::to_string(p_mix_rate));
		return SpatialSoundServerSW::source_play_sample(p_source, p_sample, p_mix_rate, p_voice);
	}
	// The cast drops any fraction, so the log suits whole decibel values such as -6 and 3.
	virtual void source_voice_set_volume_scale_db(RID p_source, SourceVoiceID p_voice, float p_volume) override {
		log.push_back("volume " + std::to_string(int(p_volume)));
		SpatialSoundServerSW::source_voice_set_volume_scale_db(p_source, p_voice, p_volume);
	}
};

struct SpatialPlayersTest : public FakeServerTreeTest {
	// A member, so it exists before SetUp hands its address to the audio server and outlasts
	// TearDown, which deletes that server.
	SampleManagerMallocSW store;
	AudioServerSW *audio = nullptr;
	LoggingSoundServer3D *ss = nullptr;
	Ref<SampleLibrary> lib;

	SpatialPlayersTest() :
			FakeServerTreeTest(4096) {}
	void SetUp() override {
		// Before the tree, whose world makes its sound space at once.
		audio = memnew(AudioServerSW(&store));
		ss = memnew(LoggingSoundServer3D);
		FakeServerTreeTest::SetUp();
		lib = Ref<SampleLibrary>(memnew(SampleLibrary));
		Ref<Sample> s = memnew(Sample);
		s->create(Sample::FORMAT_PCM16, false, 100);
		s->set_mix_rate(44100);
		lib->add_sample("boom", s);
	}
	// The library goes first, so its sample is released while the audio server exists. The tree
	// follows, since its world has a sound space, and then the servers in reverse order.
	void TearDown() override {
		lib = Ref<SampleLibrary>();
		FakeServerTreeTest::TearDown();
		memdelete(ss);
		memdelete(audio);
	}
};

TEST_F(SpatialPlayersTest, SourceLivesInTheWorldWithTheStoredParams) {
	SourceSamplePlayer3D *player = memnew(SourceSamplePlayer3D);
	const float defaults[] = { 0, 1, 1, 100, 1, 180, -6 };
	for (int i = 0; i < 7; i++)
		EXPECT_EQ(player->get_param(SpatialPlayer::Param(i)), defaults[i]) << i;
	// Hints never clamp.
	const float values[] = { -12, 2, 3, 4096, 0.5, 400, -20 };
	for (int i = 0; i < 7; i++)
		player->set_param(SpatialPlayer::Param(i), values[i]);
	player->set_translation(Vector3(1, 2, 3));
	EXPECT_FALSE(player->get_source_rid().is_valid());

	root()->add_child(player);
	const RID first = player->get_source_rid();
	ASSERT_TRUE(first.is_valid());
	// The same index is cast to both enums, so this relies on Param and SourceParam listing the
	// parameters in the same order.
	for (int i = 0; i < 7; i++)
		EXPECT_EQ(ss->source_get_param(first, SpatialSoundServer::SourceParam(i)), values[i]) << i;
	// The position arrives with the transform change queued on entering.
	flush();
	tree->idle(0);
	EXPECT_EQ(ss->source_get_transform(first).origin, Vector3(1, 2, 3));
	// A move is only queued: the server keeps (1, 2, 3) until flush() and idle() have run.
	player->set_translation(Vector3(4, 5, 6));
	EXPECT_EQ(ss->source_get_transform(first).origin, Vector3(1, 2, 3));
	flush();
	tree->idle(0);
	EXPECT_EQ(ss->source_get_transform(first).origin, Vector3(4, 5, 6));

	root()->remove_child(player);
	EXPECT_FALSE(player->get_source_rid().is_valid());
	// Set while there is no source to send it to; the source made on entering again must still
	// receive -3.
	player->set_param(SpatialPlayer::PARAM_VOLUME_DB, -3);
	root()->add_child(player);
	EXPECT_NE(player->get_source_rid(), first);
	EXPECT_EQ(ss->source_get_param(player->get_source_rid(), SpatialSoundServer::SOURCE_PARAM_VOLUME_DB), -3.0f);

	varlo_test::OutputCapture cap;
	// 7 is one past the last parameter and -1 one before the first. The getter falls back to 0,
	// and both calls report the same text.
	EXPECT_EQ(player->get_param(SpatialPlayer::Param(7)), 0);
	player->set_param(SpatialPlayer::Param(-1), 5);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_param out of size (PARAM_MAX).", "Index p_param out of size (PARAM_MAX)." }));
	root()->remove_child(player);
	memdelete(player);
}

TEST_F(SpatialPlayersTest, PlaysRotateOverThePolyphony) {
	SourceSamplePlayer3D *player = memnew(SourceSamplePlayer3D);
	player->set_sample_library(lib);
	player->set_polyphony(4);
	varlo_test::OutputCapture cap;
	// Outside the tree there is no source to play on: the call returns INVALID_VOICE and reports
	// nothing.
	EXPECT_EQ(player->play("boom"), int(SpatialSamplePlayer::INVALID_VOICE));
	EXPECT_FALSE(player->is_voice_active(0));
	EXPECT_EQ(cap.errors(), std::vector<std::string>());

	root()->add_child(player);
	EXPECT_EQ(ss->source_get_polyphony(player->get_source_rid()), 4);
	// The voice steps on before it is used, modulo the polyphony of 4: 0 + 1 gives 1, then come 2
	// and 3, and 3 + 1 wraps to 0.
	const int order[] = { 1, 2, 3, 0, 1 };
	for (int v : order)
		EXPECT_EQ(player->play("boom"), v);
	EXPECT_EQ(player->play("nothing"), int(SpatialSamplePlayer::INVALID_VOICE));
	EXPECT_TRUE(player->is_voice_active(1));
	// Writing this property acts on the voices too: the first write ends voice 1, the second
	// leaves a name that reads back.
	player->set("play/play", "");
	EXPECT_FALSE(player->is_voice_active(1));
	player->set("play/play", "boom");
	EXPECT_EQ(String(player->get("play/play")), "boom");

	player->set_polyphony(65);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_voice_count<0 || p_voice_count>64 ' is true." });
	EXPECT_EQ(player->get_polyphony(), 4);
	root()->remove_child(player);
	memdelete(player);
}

// The library's pitch folds into the rate, truncated; its volume is a
// second call only when it is not 0 dB.
TEST_F(SpatialPlayersTest, LibraryPitchAndVolumeReachTheVoice) {
	struct Case {
		float pitch, volume_db;
		std::vector<std::string> calls;
	};
	// With the sample at 44100, a pitch of 0.5 gives 22050, and 0.33333 gives about 14699.85,
	// which is cut to 14699 where rounding would give 14700.
	const Case cases[] = {
		{ 1, 0, { "play 44100" } },
		{ 0.5, -6, { "play 22050", "volume -6" } },
		{ 0.33333f, 3, { "play 14699", "volume 3" } },
	};
	SpatialSamplePlayer *player = memnew(SpatialSamplePlayer);
	player->set_sample_library(lib);
	root()->add_child(player);
	for (const Case &c : cases) {
		lib->sample_set_pitch_scale("boom", c.pitch);
		lib->sample_set_volume_db("boom", c.volume_db);
		ss->log.clear();
		// This player keeps its initial polyphony, and voice 0 each time is what the rotation
		// gives for a single voice: (0 + 1) % 1 is 0.
		EXPECT_EQ(player->play("boom"), 0);
		EXPECT_EQ(ss->log, c.calls) << c.pitch;
	}
	root()->remove_child(player);
	memdelete(player);
}

TEST_F(SpatialPlayersTest, StreamPlaysInsideTheTreeAndStopsOnLeaving) {
	SpatialStreamPlayer *player = memnew(SpatialStreamPlayer);
	EXPECT_EQ(player->get_stream_name(), "<No Stream>");
	EXPECT_EQ(player->get_loop_count(), 0);
	EXPECT_EQ(player->get_pos(), 0);
	// Set before there is a stream; the player remembers it and passes it on in set_stream.
	player->set_loop(true);
	Ref<CallStream3D> s = memnew(CallStream3D);
	s->set_name("tune");
	player->set_stream(s);
	EXPECT_TRUE(s->loop);
	EXPECT_EQ(player->get_stream_name(), "tune");
	EXPECT_EQ(player->get_loop_count(), 3);
	// Ignored outside the tree, and not made up for on entering, as the next check shows.
	player->play();
	EXPECT_EQ(s->calls, "");

	root()->add_child(player);
	EXPECT_EQ(s->calls, "");
	ss->log.clear();
	player->play();
	// The second play is a restart: the running stream is stopped and detached, then attached and
	// played again.
	player->play();
	EXPECT_EQ(s->calls, "play stop play ");
	EXPECT_EQ(ss->log, (std::vector<std::string>{ "attach", "detach", "attach" }));
	EXPECT_TRUE(player->is_playing());

	// A new stream stops the old one and waits for play.
	Ref<CallStream3D> next = memnew(CallStream3D);
	// The test still holds a reference to s, so its record can be read after the player lets go of
	// it.
	player->set_stream(next);
	EXPECT_EQ(s->calls, "play stop play stop ");
	EXPECT_EQ(ss->log.back(), "detach");
	EXPECT_FALSE(player->is_playing());
	player->play();
	EXPECT_EQ(next->calls, "play ");
	// Detached while the source still exists: the server reports nothing.
	varlo_test::OutputCapture cap;
	root()->remove_child(player);
	EXPECT_EQ(next->calls, "play stop ");
	EXPECT_EQ(ss->log.back(), "detach");
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	EXPECT_FALSE(player->is_playing());
	memdelete(player);
}

} // namespace
