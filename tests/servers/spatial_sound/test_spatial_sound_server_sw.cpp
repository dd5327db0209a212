/*************************************************************************/
/*  test_spatial_sound_server_sw.cpp                                     */
/*************************************************************************/
// The 3D positional sound server on a running software audio server, whose
// driver the test pulls by hand: a source is heard as the samples it adds
// to the driver's frames. The audio server starts its stream update thread,
// which is why this suite is declared among the thread suites.

#include "servers/spatial_sound/spatial_sound_server_sw.h"

#include "servers/audio/audio_server_sw.h"
#include "servers/audio/audio_test_samples.h"
#include "spatial_main_thread_rows.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <vector>

namespace {

using varlo_audio_samples::FixedStream;
using varlo_audio_samples::HandDriver;

struct SpatialFixture : public ::testing::Test {
	HandDriver driver;
	SampleManagerMallocSW store;
	AudioServerSW *audio = nullptr;
	SpatialSoundServerSW *ss = nullptr;
	RID dc; // a constant 16384, looping

	void SetUp() override {
		driver.set_singleton();
		audio = memnew(AudioServerSW(&store));
		audio->init();
		ss = memnew(SpatialSoundServerSW);
		ss->init();
		dc = varlo_audio_samples::make_pcm16(&store, 1000, [](int) { return (int16_t)16384; });
		store.sample_set_loop_format(dc, AS::SAMPLE_LOOP_FORWARD);
		store.sample_set_loop_end(dc, 1000);
	}
	void TearDown() override {
		ss->finish();
		memdelete(ss);
		audio->free(dc);
		audio->finish();
		memdelete(audio);
	}
	static Transform at(const Vector3 &p_origin) {
		Transform t;
		t.origin = p_origin;
		return t;
	}
	// The last frame of a period pulled after the update: past the ramps
	// and the high shelf's settling.
	std::vector<int32_t> settled(int p_frames = 2048) {
		std::vector<int32_t> out = driver.pull(p_frames);
		return { out[(p_frames - 1) * 2], out[(p_frames - 1) * 2 + 1] };
	}
};

// A constant 16384 at channel volume g and pan p reaches the driver as
// fast_ftoi(g x 4096 x (1 -/+ p) / 2) x 16384 / 16 x 256, to within the
// high shelf's rounding.
double spatial_expected(double p_gain, double p_side_share) {
	return floor(p_gain * 4096 * p_side_share + 0.5) * 16384 / 16 * 256;
}

// A cube of half-size p_h about the origin, faces wound outwards.
BSP_Tree spatial_box(float p_h) {
	DVector<Face3> f;
	auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
		f.push_back(Face3(a * p_h, c * p_h, b * p_h));
		f.push_back(Face3(a * p_h, d * p_h, c * p_h));
	};
	quad(Vector3(1, -1, -1), Vector3(1, 1, -1), Vector3(1, 1, 1), Vector3(1, -1, 1));
	quad(Vector3(-1, -1, -1), Vector3(-1, -1, 1), Vector3(-1, 1, 1), Vector3(-1, 1, -1));
	quad(Vector3(-1, 1, -1), Vector3(-1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, -1));
	quad(Vector3(-1, -1, -1), Vector3(1, -1, -1), Vector3(1, -1, 1), Vector3(-1, -1, 1));
	quad(Vector3(-1, -1, 1), Vector3(1, -1, 1), Vector3(1, 1, 1), Vector3(-1, 1, 1));
	quad(Vector3(-1, -1, -1), Vector3(-1, 1, -1), Vector3(1, 1, -1), Vector3(1, -1, -1));
	return BSP_Tree(f);
}

} // namespace

TEST_F(SpatialFixture, NewObjectsHaveTheirDefaults) {
	RID space = ss->space_create();
	RID room = ss->room_create();
	RID listener = ss->listener_create();
	RID source = ss->source_create(space);
	EXPECT_EQ(ss->room_get_level(room), -1);
	EXPECT_EQ(ss->room_get_reverb(room), SS::ROOM_REVERB_HALL);
	EXPECT_EQ(ss->room_get_param(room, SS::ROOM_PARAM_ATTENUATION_HF_CUTOFF), 5000.0f);
	EXPECT_EQ(ss->room_get_param(room, SS::ROOM_PARAM_ATTENUATION_HF_FLOOR_DB), -24.0f);
	EXPECT_EQ(ss->listener_get_param(listener, SS::LISTENER_PARAM_RECEPTION_CONE_DEGREES), 60.0f);
	EXPECT_EQ(ss->source_get_param(source, SS::SOURCE_PARAM_ATTENUATION_MAX_DISTANCE), 100.0f);
	EXPECT_EQ(ss->source_get_polyphony(source), 1);
	// A space stands for its default room in the room settings.
	ss->room_set_param(space, SS::ROOM_PARAM_PITCH_SCALE, 0.5);
	EXPECT_EQ(ss->room_get_param(space, SS::ROOM_PARAM_PITCH_SCALE), 0.5f);

	varlo_test::OutputCapture cap;
	ss->room_set_level(space, 3);
	ss->room_set_param(RID(), (SS::RoomParam)11, 1);
	ss->listener_set_param(listener, (SS::ListenerParam)5, 1);
	ss->source_set_param(source, SS::SOURCE_PARAM_VOLUME_DB, NAN);
	ss->free(RID());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' !elem ' is true. returned: __null",
									"Condition ' !room ' is true.",
									"Index p_param out of size (ROOM_PARAM_MAX).",
									"Index p_param out of size (LISTENER_PARAM_MAX).",
									"Condition ' !isfinite(p_value) ' is true.",
									"Attempt to free invalid ID",
							}));
	EXPECT_EQ(ss->source_get_param(source, SS::SOURCE_PARAM_VOLUME_DB), 0.0f);
	ss->free(space);
	ss->free(room);
	ss->free(listener);
}

// Every operation is the main thread's: the update walks what they change
// without a lock. From another thread each refuses with its report, and
// nothing changes.
TEST_F(SpatialFixture, OperationsRefuseOtherThreads) {
	varlo_spatial_rows::expect_every_operation_refused_off_the_main_thread<SpatialSoundServer, Transform, BSP_Tree>(ss, dc, "BSP_Tree()", "Transform()");
}

// The transform getters' reports name the transform type, each compared
// as the whole line printed.
TEST_F(SpatialFixture, TransformOfNoObjectPrintsItsFixedLines) {
	const std::string no_object = "ERROR: get: Condition ' !elem ' is true. returned: __null";
	varlo_test::OutputCapture cap;
	EXPECT_EQ(ss->source_get_transform(RID()), Transform());
	EXPECT_EQ(cap.report_lines(), (std::vector<std::string>{ no_object, "ERROR: source_get_transform: Condition ' !source ' is true. returned: Transform()" }));
	cap.take();
	EXPECT_EQ(ss->listener_get_transform(RID()), Transform());
	EXPECT_EQ(cap.report_lines(), (std::vector<std::string>{ no_object, "ERROR: listener_get_transform: Condition ' !listener ' is true. returned: Transform()" }));
}

TEST_F(SpatialFixture, VoicesAreChosenRoundRobin) {
	RID space = ss->space_create();
	RID source = ss->source_create(space);
	ss->source_set_polyphony(source, 3);
	std::vector<int> got;
	for (int i = 0; i < 4; i++)
		got.push_back(ss->source_play_sample(source, dc, 44100));
	EXPECT_EQ(got, (std::vector<int>{ 1, 2, 0, 1 }));
	EXPECT_TRUE(ss->source_is_voice_active(source, 2));
	varlo_test::OutputCapture cap;
	ss->source_set_polyphony(source, 33);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Voices will be clipped to 32" });
	EXPECT_EQ(ss->source_get_polyphony(source), 32);
	ss->source_set_polyphony(source, 0);
	EXPECT_EQ(ss->source_get_polyphony(source), 32);
	ss->free(space);
}

// One listener at the origin facing -Z, the source on -Z: the distance law
// from full level inside the minimum distance to silence at the maximum.
TEST_F(SpatialFixture, SourceFadesWithDistance) {
	struct Row {
		float distance;
		double gain;
	};
	const Row rows[] = { { 0.5f, 1.0 }, { 1.0f, 1.0 }, { 50.5f, 0.5 }, { 75.25f, 0.25 }, { 100.0f, 0.0 }, { 500.0f, 0.0 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.distance);
		RID space = ss->space_create();
		RID listener = ss->listener_create();
		ss->listener_set_space(listener, space);
		RID source = ss->source_create(space);
		ss->source_set_transform(source, at(Vector3(0, 0, -r.distance)));
		ss->source_play_sample(source, dc, 44100, 0);
		ss->update(0);
		std::vector<int32_t> out = settled();
		EXPECT_NEAR(out[0], spatial_expected(r.gain, 0.5), 512);
		EXPECT_EQ(out[0], out[1]);
		ss->free(space);
		ss->free(listener);
		driver.pull(2048);
	}
}

TEST_F(SpatialFixture, SourcePansWithDirection) {
	struct Row {
		Vector3 where;
		double left, right;
	};
	// At 50.5 units the level is half; the pan is the x of the direction.
	const Row rows[] = {
		{ Vector3(50.5, 0, 0), 0.0, 1.0 },
		{ Vector3(-50.5, 0, 0), 1.0, 0.0 },
		{ Vector3(0, 0, 50.5), 0.5, 0.5 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.where.x);
		RID space = ss->space_create();
		RID listener = ss->listener_create();
		ss->listener_set_space(listener, space);
		RID source = ss->source_create(space);
		ss->source_set_transform(source, at(r.where));
		ss->source_play_sample(source, dc, 44100, 0);
		ss->update(0);
		std::vector<int32_t> out = settled();
		EXPECT_NEAR(out[0], spatial_expected(0.5, r.left), 512);
		EXPECT_NEAR(out[1], spatial_expected(0.5, r.right), 512);
		ss->free(space);
		ss->free(listener);
		driver.pull(2048);
	}
}

// A listener standing on the source gave a weight of 0/0: the voice is heard
// whole, with no NaN anywhere near the output.
TEST_F(SpatialFixture, ListenerOnTheSourceHearsItWhole) {
	RID space = ss->space_create();
	RID listener = ss->listener_create();
	ss->listener_set_space(listener, space);
	ss->listener_set_transform(listener, at(Vector3(3, 4, 5)));
	RID source = ss->source_create(space);
	ss->source_set_transform(source, at(Vector3(3, 4, 5)));
	// Equal limits leave no range to fade over.
	ss->source_set_param(source, SS::SOURCE_PARAM_ATTENUATION_MIN_DISTANCE, 0);
	ss->source_set_param(source, SS::SOURCE_PARAM_ATTENUATION_MAX_DISTANCE, 0.0001f);
	ss->source_set_param(source, SS::SOURCE_PARAM_ATTENUATION_MIN_DISTANCE, 0.0001f);
	ss->source_play_sample(source, dc, 44100, 0);
	varlo_test::OutputCapture cap;
	ss->update(0);
	std::vector<int32_t> out = settled();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{});
	EXPECT_NEAR(out[0], spatial_expected(1.0, 0.5), 512);
	ss->free(space);
	ss->free(listener);
}

// A pitch of 0 used to send the play first and retire the voice after, so
// the sample played on at the mixer's defaults (full volume, centred) and
// source_stop_voice could no longer stop it.
TEST_F(SpatialFixture, PitchThatCannotPlayNeverStartsAndStopsWhatPlays) {
	RID space = ss->space_create();
	RID listener = ss->listener_create();
	ss->listener_set_space(listener, space);
	RID source = ss->source_create(space);
	ss->source_set_transform(source, at(Vector3(0, 0, -50.5)));
	ss->source_set_param(source, SS::SOURCE_PARAM_PITCH_SCALE, 0);
	ss->source_play_sample(source, dc, 44100, 0);
	varlo_test::OutputCapture cap;
	ss->update(0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Invalid mix rate for voice (0) check for invalid pitch_scale param." });
	EXPECT_FALSE(ss->source_is_voice_active(source, 0));
	EXPECT_EQ(settled(), (std::vector<int32_t>{ 0, 0 }));

	// Playing, then a pitch that cannot play: the voice is stopped.
	ss->source_set_param(source, SS::SOURCE_PARAM_PITCH_SCALE, 1);
	ss->source_play_sample(source, dc, 44100, 0);
	ss->update(0);
	EXPECT_NE(settled()[0], 0);
	// A pitch that is no number is refused at the call; one whose rate
	// lies above the highest a voice takes cannot play.
	cap.take();
	ss->source_voice_set_pitch_scale(source, 0, NAN);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !isfinite(p_pitch_scale) ' is true." });
	ss->update(0);
	EXPECT_TRUE(ss->source_is_voice_active(source, 0));
	ss->source_voice_set_pitch_scale(source, 0, 381);
	ss->update(0);
	EXPECT_FALSE(ss->source_is_voice_active(source, 0));
	EXPECT_EQ(settled(), (std::vector<int32_t>{ 0, 0 }));
	ss->free(space);
	ss->free(listener);
}

// A source beyond where a float's square holds (about 1.8e19) made the
// summed distances infinite and each listener's share NaN: NaN volume,
// filter, pan and reverb went to the audio server, which refused them (four
// reports a frame), and the voice played on at full volume.
TEST_F(SpatialFixture, FarSourceIsSilentAndSendsNoNumberThatIsNone) {
	struct Row {
		Vector3 at;
		int listeners;
	};
	const Row rows[] = {
		{ Vector3(0, 0, -1e20f), 1 },
		{ Vector3(0, 0, -1e20f), 2 },
		{ Vector3(1e30f, 0, 0), 2 },
		{ Vector3(3e38f, -3e38f, 3e38f), 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.at.x << " " << r.at.y << " " << r.at.z << " listeners " << r.listeners);
		RID space = ss->space_create();
		std::vector<RID> listeners;
		for (int i = 0; i < r.listeners; i++) {
			listeners.push_back(ss->listener_create());
			ss->listener_set_space(listeners.back(), space);
			ss->listener_set_transform(listeners.back(), at(Vector3(5.0f * i, 0, 0)));
		}
		RID source = ss->source_create(space);
		ss->source_set_transform(source, at(r.at));
		ss->source_play_sample(source, dc, 44100, 0);
		varlo_test::OutputCapture cap;
		for (int frame = 0; frame < 3; frame++) {
			ss->update(0);
			EXPECT_EQ(settled(), (std::vector<int32_t>{ 0, 0 }));
		}
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
		EXPECT_TRUE(ss->source_is_voice_active(source, 0));
		ss->free(space);
		for (RID l : listeners)
			ss->free(l);
	}
}

// A dB scale past the float range gave an infinite gain (NaN once
// attenuated), which the audio server refused at every frame.
TEST_F(SpatialFixture, GainPastTheFloatRangeIsSilenceWithoutAReport) {
	RID space = ss->space_create();
	RID listener = ss->listener_create();
	ss->listener_set_space(listener, space);
	RID source = ss->source_create(space);
	ss->source_set_transform(source, at(Vector3(0, 0, -10)));
	ss->source_play_sample(source, dc, 44100, 0);
	ss->source_voice_set_volume_scale_db(source, 0, 1e30f);
	varlo_test::OutputCapture cap;
	for (int frame = 0; frame < 3; frame++) {
		ss->update(0);
		EXPECT_EQ(settled(), (std::vector<int32_t>{ 0, 0 }));
	}
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	ss->free(space);
	ss->free(listener);
}

TEST_F(SpatialFixture, HighestLevelRoomWins) {
	RID space = ss->space_create();
	RID listener = ss->listener_create();
	ss->listener_set_space(listener, space);
	// Two boxes around the source; the louder one is quieter by 6 dB.
	std::vector<RID> rooms;
	for (int i = 0; i < 2; i++) {
		RID room = ss->room_create();
		ss->room_set_space(room, space);
		ss->room_set_bounds(room, spatial_box(100));
		ss->room_set_level(room, i + 1);
		ss->room_set_param(room, SS::ROOM_PARAM_VOLUME_SCALE_DB, i == 1 ? -6.0206f : 0);
		rooms.push_back(room);
	}
	RID source = ss->source_create(space);
	ss->source_set_transform(source, at(Vector3(0, 0, -1)));
	ss->source_play_sample(source, dc, 44100, 0);
	ss->update(0);
	EXPECT_NEAR(settled()[0], spatial_expected(0.5, 0.5), 512);
	ss->free(space);
	// The rooms outlive their space, in none.
	EXPECT_EQ(ss->room_get_space(rooms[0]), RID());
	for (RID r : rooms)
		ss->free(r);
	ss->free(listener);
}

// Streams of two sources used to be stored over one another (only one was
// heard); a stream with nothing to give repeated its last block; a 5.1
// stream wrote past the internal buffer.
TEST_F(SpatialFixture, StreamSourcesAddUpAndGiveOnlyWhatTheyMix) {
	RID space = ss->space_create();
	RID listener = ss->listener_create();
	ss->listener_set_space(listener, space);
	FixedStream a, b, wide;
	a.frame = b.frame = { 1000 << 16, 1000 << 16, 0, 0 };
	wide.channels = 6;
	RID sa = ss->source_create(space), sb = ss->source_create(space), sw = ss->source_create(space);
	ss->source_set_audio_stream(sa, &a);
	ss->source_set_audio_stream(sb, &b);
	ss->source_set_audio_stream(sw, &wide);
	ss->update(0);
	// Each source at half a side (32768 x 1000), through the audio
	// server's stream gain of 1228 / 4096; the high shelf (its gain below 1
	// off the listener's cone) moves the level by a unit of 1000 at most.
	const int32_t one = ((((1000 << 15) >> 12) * 1228) >> 8) * 256;
	std::vector<int32_t> out = driver.pull(4096);
	EXPECT_NEAR(out[4000 * 2], 2 * one, 2 * one / 500);
	EXPECT_NEAR(out[4000 * 2 + 1], 2 * one, 2 * one / 500);
	EXPECT_TRUE(wide.mixed.empty());

	a.gives = false;
	out = driver.pull(4096);
	EXPECT_NEAR(out[4000 * 2], one, one / 500);
	b.gives = false;
	out = driver.pull(4096);
	EXPECT_EQ(out[0], 0);
	EXPECT_EQ(out[4000 * 2], 0);

	ss->free(sa);
	EXPECT_EQ(a.mixed.size(), 3u);
	driver.pull(16);
	EXPECT_EQ(a.mixed.size(), 3u);
	ss->free(space);
	ss->free(listener);
}

TEST_F(SpatialFixture, StreamUpdatesRunOnTheUpdateThread) {
	RID space = ss->space_create();
	RID source = ss->source_create(space);
	FixedStream s;
	ss->source_set_audio_stream(source, &s);
	for (int i = 0; i < 400 && s.updates < 2; i++)
		usleep(5000);
	EXPECT_GE(s.updates.load(), 2);
	ss->free(space);
}
