/*************************************************************************/
/*  test_event_stream_tundo.cpp                                          */
/*************************************************************************/
// Modules as engine resources: loaded from files through the resource
// loader, played by a playback that the audio server would step (here the
// test steps it), on the server's own mixer. The server is started
// without a driver, so its thread never steps the playback itself.

#include "drivers/tundo/event_stream_tundo.h"

#include "core/io/resource_loader.h"
#include "scene/audio/event_player.h"
#include "scene/fake_server_tree_test_util.h"
#include "servers/audio/audio_server_sw.h"
#include "servers/audio/audio_test_samples.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/tone_measure.h"
#include "tp_module_bytes.h"

#include <gtest/gtest.h>

#include <math.h>

#include <fstream>

using varlo_test::OutputCapture;

namespace {

// The audio server's step, called by hand.
class SteppedPlayback : public EventStreamPlaybackTundo {
public:
	using EventStreamPlaybackTundo::_update;
	SteppedPlayback(const Ref<EventStreamTundo> &p_stream) :
			EventStreamPlaybackTundo(p_stream) {}
};

// Row 0 of pattern p holds a note on channel 0 and the cell p_last(p) on
// channel 1; every pattern ends after that row.
template <class Last>
std::vector<uint8_t> tundo_mod(const std::vector<int> &p_orders, int p_patterns, Last p_last) {
	std::vector<TPModSample> samples(1);
	samples[0] = { "tone", 8, 0, 64, 0, 8 };
	return tp_mod_file(
			"M.K.", 4, samples, (int)p_orders.size(), p_orders, p_patterns,
			[&](int p, int row, int c) { return row != 0 ? 0u : c == 0 ? tp_mod_cell(1, 428, 0, 0)
												 : c == 1              ? p_last(p)
																	   : 0u; },
			[](int, int k) { return k * 8; });
}

struct TundoFixture : public ::testing::Test {
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	varlo_test::TempDir dir{ "tundo" };
	void SetUp() override {
		server = memnew(AudioServerSW(&store));
		server->init();
		initialize_tundo();
	}
	void TearDown() override {
		finalize_tundo();
		server->finish();
		memdelete(server);
	}
	std::string write(const std::string &p_name, const std::vector<uint8_t> &p_bytes) {
		std::string path = dir.file(p_name);
		std::ofstream(path, std::ios::binary).write((const char *)p_bytes.data(), p_bytes.size());
		return path;
	}
	Ref<EventStreamTundo> load(const std::string &p_path) { return ResourceLoader::load(String::utf8(p_path.c_str()), "", true); }
};

} // namespace

TEST_F(TundoFixture, AModulePlaysOnTheServersMixer) {
	std::string path = write("song.MOD", tundo_mod({ 0 }, 1, [](int) { return 0u; }));
	Ref<EventStreamTundo> stream = load(path);
	ASSERT_TRUE(stream.is_valid());
	EXPECT_EQ(stream->get_channel_count(), 64);
	EXPECT_EQ(stream->get_length(), 1.0f);
	// The sample's bytes are in the server's store once loaded.
	TPSample_ID id = stream->song.get_sample(0)->get_sample_data();
	RID rid = TPSampleManagerImpl::get_impl()->get_rid(id);
	DVector<uint8_t> bytes = server->sample_get_data(rid);
	ASSERT_EQ(bytes.size(), 16);
	for (int k = 0; k < 16; k++)
		EXPECT_EQ(bytes.read()[k], (uint8_t)(k * 8)) << k;

	SteppedPlayback pb(stream);
	EXPECT_EQ(pb.get_pos(), 0.0f);
	EXPECT_EQ(pb.get_loop_count(), 0);
	EXPECT_EQ(pb.get_last_note_time(0), -1.0f);
	ASSERT_EQ(pb.play(), OK);
	pb.set_loop(true);
	pb._update(nullptr, 10000);
	EXPECT_EQ(pb.get_pos(), 0.01f);
	const TPPlayer *player = pb.get_player();
	int voice = player->get_channel_voice(0);
	ASSERT_GE(voice, 0);
	EXPECT_GE(pb.get_last_note_time(0), 0.0f);

	pb.set_channel_volume(3, 1.0f);
	EXPECT_EQ(pb.get_channel_volume(3), 255 / 256.0f);
	pb.set_channel_volume(64, 0.5f);
	OutputCapture out;
	pb.seek_pos(3);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "seek_pos unimplemented." }));
	pb.stop();
	EXPECT_FALSE(pb.is_playing());
}

// A song ends when its order list runs out; a jump back inside the song
// plays on.
TEST_F(TundoFixture, TheEndOfTheSongIsTheOrderListRunningOut) {
	struct Row {
		const char *name;
		std::vector<uint8_t> bytes;
		bool loop;
		bool playing_after;
		int loops_after;
	} rows[] = {
		// One order whose only row breaks: the song ends at each row, at
		// 0, 120, ... 960 ms, nine times in one second.
		{ "break.mod", tundo_mod({ 0 }, 1, [](int) { return tp_mod_cell(0, 0, 0xD, 0); }), false, false, 0 },
		{ "break.mod", tundo_mod({ 0 }, 1, [](int) { return tp_mod_cell(0, 0, 0xD, 0); }), true, true, 9 },
		// Order 0 breaks into order 1, which jumps back to order 0: for ever.
		{ "jump.mod", tundo_mod({ 0, 1 }, 2, [](int p) { return p == 0 ? tp_mod_cell(0, 0, 0xD, 0) : tp_mod_cell(0, 0, 0xB, 0); }), false, true, 0 },
		{ "jump.mod", tundo_mod({ 0, 1 }, 2, [](int p) { return p == 0 ? tp_mod_cell(0, 0, 0xD, 0) : tp_mod_cell(0, 0, 0xB, 0); }), true, true, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.name) + (r.loop ? " looped" : ""));
		Ref<EventStreamTundo> stream = load(write(r.name, r.bytes));
		ASSERT_TRUE(stream.is_valid());
		SteppedPlayback pb(stream);
		pb.set_loop(r.loop);
		ASSERT_EQ(pb.play(), OK);
		for (int i = 0; i < 100 && pb.is_playing(); i++) // one second
			pb._update(nullptr, 10000);
		EXPECT_EQ(pb.is_playing(), r.playing_after);
		EXPECT_EQ(pb.get_loop_count(), r.loops_after);
		pb.stop();
		ASSERT_EQ(pb.play(), OK);
		EXPECT_EQ(pb.get_loop_count(), 0);
		EXPECT_EQ(pb.get_pos(), 0.0f);
	}
}

TEST_F(TundoFixture, TheLoaderChoosesByExtensionAndRefusesBadFiles) {
	ResourceFormatLoaderTundo loader;
	struct Row {
		const char *path;
		const char *type;
	} rows[] = { { "a.it", "EventStreamTundo" }, { "a.XM", "EventStreamTundo" }, { "a.s3m", "EventStreamTundo" }, { "a.mod", "EventStreamTundo" }, { "a.wav", "" } };
	for (const Row &r : rows)
		EXPECT_EQ(varlo_test::str(loader.get_resource_type(r.path)), r.type) << r.path;
	EXPECT_TRUE(loader.handles_type("EventStream"));
	EXPECT_FALSE(loader.handles_type("AudioStream"));

	OutputCapture out;
	EXPECT_TRUE(loader.load(String::utf8(write("a.wav", { 1, 2, 3 }).c_str())).is_null());
	EXPECT_TRUE(out.errors().empty());
	EXPECT_TRUE(loader.load(String::utf8(write("cut.mod", { 1, 2, 3 }).c_str())).is_null());
	std::vector<std::string> errors = out.errors();
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ(errors.back(), "Condition ' err!=TPLoader::FILE_OK ' is true. returned: RES()");

	TPFileAccessWrapperImpl fa;
	out.take();
	EXPECT_EQ(fa.open(write("w.bin", { 0x12, 0x34 }).c_str(), TPFileAccessWrapper::READ_WRITE), TPFileAccessWrapper::ERROR_WRITING_FILE);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' p_mode_flags&WRITE ' is true. returned: ERROR_WRITING_FILE" }));
	EXPECT_EQ(fa.open(dir.file("none.bin").c_str(), TPFileAccessWrapper::READ), TPFileAccessWrapper::ERROR_FILE_NOT_FOUND);
	ASSERT_EQ(fa.open(dir.file("w.bin").c_str(), TPFileAccessWrapper::READ), TPFileAccessWrapper::OK);
	EXPECT_EQ(fa.get_word(), 0x3412);
	fa.seek(0);
	fa.set_endian_conversion(true);
	EXPECT_EQ(fa.get_word(), 0x1234);
	EXPECT_EQ(fa.get_error(), TPFileAccessWrapper::OK);
	fa.get_byte();
	EXPECT_TRUE(fa.eof_reached());
	fa.close();
	EXPECT_FALSE(fa.is_open());
}

namespace {

// A scene tree and an audio server whose driver the test pulls by hand, so
// the server mixes and steps its event streams when the test asks.
struct TundoTreeFixture : public FakeServerTreeTest {
	varlo_audio_samples::HandDriver driver;
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	varlo_test::TempDir dir{ "tundo_tree" };
	TundoTreeFixture() :
			FakeServerTreeTest(4096) {}
	void SetUp() override {
		FakeServerTreeTest::SetUp();
		driver.set_singleton();
		server = memnew(AudioServerSW(&store));
		server->init();
		initialize_tundo();
	}
	void TearDown() override {
		finalize_tundo();
		server->finish();
		memdelete(server);
		FakeServerTreeTest::TearDown();
	}
	// A module written to the fixture's folder and loaded as a resource.
	Ref<EventStream> load_module(const char *p_name, const std::vector<uint8_t> &p_bytes) {
		std::string path = dir.file(p_name);
		std::ofstream(path, std::ios::binary).write((const char *)p_bytes.data(), p_bytes.size());
		return ResourceLoader::load(String::utf8(path.c_str()));
	}
	// An EventPlayer in the tree playing the module p_bytes with loop on;
	// null when the module did not load.
	EventPlayer *play_looped(const char *p_name, const std::vector<uint8_t> &p_bytes) {
		Ref<EventStream> stream = load_module(p_name, p_bytes);
		if (stream.is_null())
			return nullptr;
		EventPlayer *player = memnew(EventPlayer);
		player->set_stream(stream);
		player->set_loop(true);
		root()->add_child(player);
		player->play();
		return player;
	}
	// p_frames of the left side as 16-bit values, pulled a period of 1024
	// frames at a time.
	std::vector<double> pull_left(int p_frames) {
		std::vector<double> out;
		while ((int)out.size() < p_frames) {
			const std::vector<int32_t> period = driver.pull(1024);
			for (size_t i = 0; i < period.size(); i += 2)
				out.push_back(period[i] / 65536.0);
		}
		return out;
	}
};

} // namespace

// An EventPlayer in the tree plays a module through the server: the note
// (C-5 of a 32-frame sine cycle, on the first channel, which plays on the
// left) comes out of the driver at 8363 / 32 Hz at the song's mixing level,
// and leaving the tree stops it.
TEST_F(TundoTreeFixture, AnEventPlayerInTheTreePlaysAModuleOnTheServer) {
	Ref<EventStream> stream = load_module("sine.mod", tp_mod_sine_note(32));
	ASSERT_TRUE(stream.is_valid());

	EventPlayer *player = memnew(EventPlayer);
	player->set_stream(stream);
	root()->add_child(player);
	player->play();
	EXPECT_TRUE(player->is_playing());
	pull_left(4096); // the note starts on the first tick
	const std::vector<double> left = pull_left(22050);
	EXPECT_NEAR(varlo_test::tone_frequency(left, 44100), 8363.0 / 32, 8363.0 / 32 * 0.002);
	// The sample's 25600 at 16 bits times the mixing volume 48/256 and the
	// channel's 255/256.
	EXPECT_NEAR(varlo_test::tone_rms(left), 25600 * 0.1875 * 255 / 256 / sqrt(2.0), 25600 * 0.1875 / sqrt(2.0) * 0.01);

	root()->remove_child(player);
	EXPECT_FALSE(player->is_playing());
	pull_left(4096); // the mixer's fade of a freed channel
	EXPECT_EQ(varlo_test::tone_rms(pull_left(4096)), 0.0);
	memdelete(player);
}

// A song without loop that reaches its end stops its playback on the
// driver's thread, inside the server's walk of its streams: the stop erased
// the list element the walk stood on (a use after free under
// AddressSanitizer). The playback after it plays on.
TEST_F(TundoTreeFixture, ASongEndingInsideTheMixStopsOnlyItself) {
	Ref<EventStream> stream = load_module("break.mod", tundo_mod({ 0 }, 1, [](int) { return tp_mod_cell(0, 0, 0xD, 0); }));
	ASSERT_TRUE(stream.is_valid());
	Ref<EventStreamPlayback> ending = stream->instance_playback(), going_on = stream->instance_playback();
	going_on->set_loop(true);
	ASSERT_EQ(ending->play(), OK);
	ASSERT_EQ(going_on->play(), OK);
	OutputCapture cap;
	for (int i = 0; i < 40 && ending->is_playing(); i++)
		driver.pull(1024);
	EXPECT_FALSE(ending->is_playing());
	pull_left(44100);
	EXPECT_TRUE(going_on->is_playing());
	EXPECT_GT(going_on->get_loop_count(), 0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	going_on->stop();
}

// A volume or scale that is no number, or beyond what a playback takes, is
// refused at the call with one report. A tempo scale of 1e30 used to stall
// the mix under the driver's lock, and a NaN pitch to print a report from
// the driver's thread at every tick (about 500 a second).
TEST_F(TundoTreeFixture, ScalesOutOfRangeAreRefusedAtTheCall) {
	EventPlayer *player = play_looped("sine.mod", tp_mod_sine_note(32));
	ASSERT_NE(player, nullptr);
	struct Row {
		const char *what;
		float value;
	};
	const Row rows[] = {
		{ "tempo", 1e30f },
		{ "tempo", NAN },
		{ "tempo", 0 },
		{ "tempo", -1 },
		{ "tempo", 101 },
		{ "pitch", NAN },
		{ "pitch", -1 },
		{ "pitch", INFINITY },
		{ "volume", NAN },
		{ "volume", -0.5f },
		{ "volume", 1e9f },
		{ "channel volume", NAN },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.what << " " << r.value);
		OutputCapture cap;
		const std::string what = r.what;
		if (what == "tempo")
			player->set_tempo_scale(r.value);
		else if (what == "pitch")
			player->set_pitch_scale(r.value);
		else if (what == "volume")
			player->set_volume(r.value);
		else
			player->set_channel_volume(0, r.value);
		EXPECT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(player->get_tempo_scale(), 1.0f);
		EXPECT_EQ(player->get_pitch_scale(), 1.0f);
		EXPECT_EQ(player->get_volume(), 1.0f);
		EXPECT_EQ(player->get_channel_volume(0), 1.0f);
		cap.take();
		// A second of sound, as fast as it mixes, and not a word from it.
		EXPECT_GT(varlo_test::tone_rms(pull_left(44100)), 0.0);
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
	}
	// The largest scales still play.
	player->set_tempo_scale(EventStreamPlayback::MAX_SCALE);
	player->set_pitch_scale(EventStreamPlayback::MAX_SCALE);
	pull_left(44100);
	root()->remove_child(player);
	memdelete(player);
}

// The playback refuses the same values itself, for callers other than the
// node.
TEST_F(TundoFixture, PlaybackRefusesWhatItCannotPlay) {
	std::string path = write("song.mod", tundo_mod({ 0 }, 1, [](int) { return 0u; }));
	Ref<EventStreamTundo> stream = load(path);
	ASSERT_TRUE(stream.is_valid());
	SteppedPlayback pb(stream);
	OutputCapture cap;
	pb.set_tempo_scale(NAN);
	pb.set_pitch_scale(-2);
	pb.set_volume(INFINITY);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !is_tempo_scale(p_tempo_scale) ' is true.", "Condition ' !is_pitch_scale(p_pitch_scale) ' is true.", "Condition ' !is_volume(p_volume) ' is true." }));
	EXPECT_EQ(pb.get_tempo_scale(), 1.0f);
	EXPECT_EQ(pb.get_pitch_scale(), 1.0f);
	EXPECT_EQ(pb.get_volume(), 1.0f);
}

// A module held by the slowest tempo and silenced, as the demo's pause menu
// holds its level music, sounds again once both are given back: the note
// held through the pause at the level it had, scaled by the new volume.
// The tick due when the hold began used to wait a thousand times its time
// (20 s at the module's tempo), so the voices kept the silence of the hold
// for that long while the playback said it was playing.
TEST_F(TundoTreeFixture, AHeldAndSilencedModuleSoundsAgainWhenReleased) {
	EventPlayer *player = play_looped("sine.mod", tp_mod_sine_note(32));
	ASSERT_NE(player, nullptr);
	pull_left(88200 - 22050);
	const double before = varlo_test::tone_rms(pull_left(22050));
	ASSERT_GT(before, 0.0);

	player->set_tempo_scale(0.001f);
	player->set_volume(0);
	pull_left(44100);
	EXPECT_EQ(varlo_test::tone_rms(pull_left(44100)), 0.0);

	player->set_tempo_scale(1);
	player->set_volume(0.8f);
	pull_left(4096); // the mixer's ramp to the new level
	const std::vector<double> after = pull_left(44100);
	EXPECT_TRUE(player->is_playing());
	EXPECT_NEAR(varlo_test::tone_rms(after), before * 0.8, before * 0.01);
	EXPECT_NEAR(varlo_test::tone_frequency(after, 44100), 8363.0 / 32, 8363.0 / 32 * 0.002);
	// And the song goes on where it was held: its 64 rows of 0.12 s wrap
	// 7.66 s of song time in (at the last row's last tick), of which 2 s
	// came before the hold and about 2 ms during it, so 5.64 s after the
	// release (here pulled in periods of 1024 frames, 1.11 s so far).
	pull_left(int(44100 * 4.3));
	EXPECT_EQ(player->get_loop_count(), 0);
	pull_left(int(44100 * 0.4));
	EXPECT_EQ(player->get_loop_count(), 1);
	root()->remove_child(player);
	memdelete(player);
}
