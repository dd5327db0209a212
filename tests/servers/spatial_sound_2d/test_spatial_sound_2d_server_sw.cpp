/*************************************************************************/
/*  test_spatial_sound_2d_server_sw.cpp                                  */
/*************************************************************************/
// The 2D positional sound server on a running software audio server whose
// driver the test pulls by hand. The audio server starts its stream update
// thread, which is why this suite is declared among the thread suites.

#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"

#include "servers/audio/audio_server_sw.h"
#include "servers/audio/audio_test_samples.h"
#include "servers/spatial_sound/spatial_main_thread_rows.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <vector>

namespace {

using varlo_audio_samples::FixedStream;
using varlo_audio_samples::HandDriver;

struct Spatial2DFixture : public ::testing::Test {
	HandDriver driver;
	SampleManagerMallocSW store;
	AudioServerSW *audio = nullptr;
	SpatialSound2DServerSW *ss = nullptr;
	RID dc; // a constant 16384, looping

	void SetUp() override {
		driver.set_singleton();
		audio = memnew(AudioServerSW(&store));
		audio->init();
		ss = memnew(SpatialSound2DServerSW);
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
	static Matrix32 at(float p_x, float p_y) {
		Matrix32 m;
		m.elements[2] = Vector2(p_x, p_y);
		return m;
	}
	// The last frame of a period pulled after the update.
	std::vector<int32_t> settled() {
		std::vector<int32_t> out = driver.pull(2048);
		return { out[2047 * 2], out[2047 * 2 + 1] };
	}
};

// A constant 16384 at volume g with the share s of the linear pan law, as
// the driver receives it.
double spatial2d_expected(double p_gain, double p_share) {
	return floor(p_gain * 4096 * p_share + 0.5) * 16384 / 16 * 256;
}

} // namespace

TEST_F(Spatial2DFixture, NewObjectsHaveTheirDefaults) {
	RID space = ss->space_create();
	RID listener = ss->listener_create();
	RID source = ss->source_create(space);
	EXPECT_EQ(ss->room_get_param(space, SS2D::ROOM_PARAM_ATTENUATION_HF_CUTOFF), 5000.0f);
	EXPECT_EQ(ss->room_get_reverb(space), SS2D::ROOM_REVERB_HALL);
	EXPECT_EQ(ss->listener_get_param(listener, SS2D::LISTENER_PARAM_PAN_RANGE), 128.0f);
	EXPECT_EQ(ss->source_get_param(source, SS2D::SOURCE_PARAM_ATTENUATION_MAX_DISTANCE), 100.0f);
	varlo_test::OutputCapture cap;
	ss->source_set_param(source, SS2D::SOURCE_PARAM_MAX, 1);
	EXPECT_EQ(ss->room_get_bounds(space).size(), 0);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Index p_param out of size (SOURCE_PARAM_MAX).",
									"Condition ' !elem ' is true. returned: __null",
									"Condition ' !room ' is true. returned: DVector<Point2>()",
							}));
	ss->free(space);
	ss->free(listener);
}

// Every operation is the main thread's, as in 3D: from another thread each
// refuses with its report, and nothing changes.
TEST_F(Spatial2DFixture, OperationsRefuseOtherThreads) {
	varlo_spatial_rows::expect_every_operation_refused_off_the_main_thread<SpatialSound2DServer, Matrix32, DVector<Vector2>>(ss, dc, "DVector<Point2>()", "Matrix32()");
}

// The transform getters' reports name the transform type, each compared
// as the whole line printed.
TEST_F(Spatial2DFixture, TransformOfNoObjectPrintsItsFixedLines) {
	const std::string no_object = "ERROR: get: Condition ' !elem ' is true. returned: __null";
	varlo_test::OutputCapture cap;
	EXPECT_EQ(ss->source_get_transform(RID()), Matrix32());
	EXPECT_EQ(cap.report_lines(), (std::vector<std::string>{ no_object, "ERROR: source_get_transform: Condition ' !source ' is true. returned: Matrix32()" }));
	cap.take();
	EXPECT_EQ(ss->listener_get_transform(RID()), Matrix32());
	EXPECT_EQ(cap.report_lines(), (std::vector<std::string>{ no_object, "ERROR: listener_get_transform: Condition ' !listener ' is true. returned: Matrix32()" }));
}

// In a space without listeners every play used to be retired at once: the
// pitch weighted over no listener was 0, an invalid rate.
TEST_F(Spatial2DFixture, SpaceWithoutListenersKeepsThePitch) {
	RID space = ss->space_create();
	RID source = ss->source_create(space);
	ss->source_play_sample(source, dc, 44100, 0);
	varlo_test::OutputCapture cap;
	ss->update(0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{});
	EXPECT_TRUE(ss->source_is_voice_active(source, 0));
	EXPECT_EQ(audio->voice_get_mix_rate(RID()), 0);
	ss->free(space);
}

// One listener at the origin: the distance law, and the pan growing with the
// distance up to the pan range (128), positive towards the listener's +x.
TEST_F(Spatial2DFixture, SourceFadesAndPansWithPosition) {
	struct Row {
		float x, y;
		double gain, pan;
	};
	const Row rows[] = {
		{ 50.5f, 0, 0.5, 50.5 / 128 },
		{ -50.5f, 0, 0.5, -50.5 / 128 },
		{ 0, 75.25f, 0.25, 0 },
		{ 0.5f, 0, 1.0, 1.0 / 128 },
		{ 200, 0, 0.0, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
		RID space = ss->space_create();
		RID listener = ss->listener_create();
		ss->listener_set_space(listener, space);
		RID source = ss->source_create(space);
		ss->source_set_transform(source, at(r.x, r.y));
		ss->source_play_sample(source, dc, 44100, 0);
		ss->update(0);
		std::vector<int32_t> out = settled();
		float p = (float)(r.pan * 0.5 + 0.5);
		EXPECT_NEAR(out[0], spatial2d_expected(r.gain, 1 - p), 1024);
		EXPECT_NEAR(out[1], spatial2d_expected(r.gain, p), 1024);
		ss->free(space);
		ss->free(listener);
		driver.pull(2048);
	}
}

// A listener on the source used to weigh 0 against the 0.1 the total gives
// it: the nearest possible source was silent.
TEST_F(Spatial2DFixture, ListenerOnTheSourceHearsItWhole) {
	RID space = ss->space_create();
	RID listener = ss->listener_create();
	ss->listener_set_space(listener, space);
	ss->listener_set_transform(listener, at(7, 7));
	RID source = ss->source_create(space);
	ss->source_set_transform(source, at(7, 7));
	ss->source_play_sample(source, dc, 44100, 0);
	ss->update(0);
	std::vector<int32_t> out = settled();
	EXPECT_NEAR(out[0], spatial2d_expected(1.0, 0.5), 1024);
	EXPECT_EQ(out[0], out[1]);
	ss->free(space);
	ss->free(listener);
}

TEST_F(Spatial2DFixture, PitchThatCannotPlayNeverStartsAndStopsWhatPlays) {
	RID space = ss->space_create();
	RID listener = ss->listener_create();
	ss->listener_set_space(listener, space);
	RID source = ss->source_create(space);
	ss->source_set_param(source, SS2D::SOURCE_PARAM_PITCH_SCALE, 0);
	ss->source_play_sample(source, dc, 44100, 0);
	varlo_test::OutputCapture cap;
	ss->update(0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Invalid mix rate for voice (0) check for invalid pitch_scale param." });
	EXPECT_EQ(settled(), (std::vector<int32_t>{ 0, 0 }));
	ss->source_set_param(source, SS2D::SOURCE_PARAM_PITCH_SCALE, 1);
	ss->source_play_sample(source, dc, 44100, 0);
	ss->update(0);
	EXPECT_NE(settled()[0], 0);
	ss->source_voice_set_pitch_scale(source, 0, -2);
	ss->update(0);
	EXPECT_FALSE(ss->source_is_voice_active(source, 0));
	EXPECT_EQ(settled(), (std::vector<int32_t>{ 0, 0 }));
	ss->free(space);
	ss->free(listener);
}

// The stream pointer used to be stored before the server's mutex was taken,
// while the stream update thread reads it under that mutex: attaching and
// detaching while the thread runs must leave it only whole streams to
// update (ThreadSanitizer reports the race in CI).
// As in 3D: past a float square's range the summed distances were infinite,
// the shares NaN, and the voice played on at the mixer's defaults.
TEST_F(Spatial2DFixture, FarSourceIsSilentAndSendsNoNumberThatIsNone) {
	struct Row {
		Vector2 at;
		int listeners;
	};
	const Row rows[] = {
		{ Vector2(0, -1e20f), 1 },
		{ Vector2(1e30f, 0), 2 },
		{ Vector2(3e38f, -3e38f), 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.at.x << " " << r.at.y << " listeners " << r.listeners);
		RID space = ss->space_create();
		std::vector<RID> listeners;
		for (int i = 0; i < r.listeners; i++) {
			listeners.push_back(ss->listener_create());
			ss->listener_set_space(listeners.back(), space);
			ss->listener_set_transform(listeners.back(), at(5.0f * i, 0));
		}
		RID source = ss->source_create(space);
		ss->source_set_transform(source, at(r.at.x, r.at.y));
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

TEST_F(Spatial2DFixture, StreamAttachIsSeenWholeByTheUpdateThread) {
	RID space = ss->space_create();
	RID source = ss->source_create(space);
	FixedStream a, b;
	// Long enough attached for the thread's 5 ms passes to read each one.
	for (int i = 0; i < 40; i++) {
		ss->source_set_audio_stream(source, i % 2 ? &a : &b);
		usleep(3000);
		if (i % 3 == 0)
			ss->source_set_audio_stream(source, nullptr);
	}
	ss->source_set_audio_stream(source, &a);
	for (int i = 0; i < 400 && a.updates < 2; i++)
		usleep(5000);
	EXPECT_GE(a.updates.load(), 2);
	ss->update(0);
	std::vector<int32_t> out = driver.pull(64);
	EXPECT_FALSE(a.mixed.empty());
	ss->free(space);
}
