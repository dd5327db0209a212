/*************************************************************************/
/*  test_audio_server_sw.cpp                                             */
/*************************************************************************/
// The software audio server on a driver the test pulls by hand: the test's
// thread plays the driver's, so every chunk happens where the test can see
// it. init starts the stream update thread, which is why this suite is
// declared among the thread suites.

#include "servers/audio/audio_server_sw.h"

#include "audio_test_samples.h"
#include "support/main_thread_scope.h"
#include "support/report_lock_probe.h"
#include "support/test_env.h"
#include "support/tone_measure.h"

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

namespace {

using varlo_audio_samples::make_pcm16;

using varlo_audio_samples::FixedStream;
using varlo_audio_samples::HandDriver;
using varlo_audio_samples::LockedHandDriver;

template <class D>
struct ServerFixtureOn : public ::testing::Test {
	D driver;
	SampleManagerMallocSW store;
	AudioServerSW *server = nullptr;
	std::vector<RID> rids;
	// Outlive the RIDs kept: the update thread reaches an active stream
	// until TearDown frees it.
	std::deque<FixedStream> streams;

	void SetUp() override {
		driver.set_singleton();
		server = memnew(AudioServerSW(&store));
		server->init();
	}
	void TearDown() override {
		for (RID r : rids)
			server->free(r);
		server->finish();
		memdelete(server);
	}
	RID keep(RID p_rid) {
		rids.push_back(p_rid);
		return p_rid;
	}
	RID stream(FixedStream *p_stream) {
		RID s = keep(server->audio_stream_create(p_stream));
		server->stream_set_active(s, true);
		return s;
	}
};

struct ServerFixture : public ServerFixtureOn<HandDriver> {};
// For the tests where other threads call the server: its lock is real.
struct LockedServerFixture : public ServerFixtureOn<LockedHandDriver> {};

// ((x >> 12) x gain) >> 8, then x 256 at the driver; gain 1228 at defaults.
int32_t stream_out(int64_t p_sample, int64_t p_gain = 1228) {
	int64_t v = ((p_sample >> 12) * p_gain) >> 8;
	v = v > 8388607 ? 8388607 : (v < -8388608 ? -8388608 : v);
	return (int32_t)(v * 256);
}

} // namespace

TEST_F(ServerFixture, InitStartsTheDriverOnAStereoMixer) {
	EXPECT_EQ(driver.started, 1);
	EXPECT_EQ(server->get_default_channel_count(), 2);
	EXPECT_EQ(server->get_default_mix_rate(), 44100);
	EXPECT_NE(server->get_mixer(), nullptr);
}

TEST_F(ServerFixture, LongRequestIsMixedInChunks) {
	FixedStream &s = streams.emplace_back();
	stream(&s);
	driver.pull(10000);
	EXPECT_EQ(s.mixed, (std::vector<int>{ 4096, 4096, 1808 }));
	EXPECT_DOUBLE_EQ(server->get_output_delay(), 10000.0 / 44100.0);
}

TEST_F(ServerFixture, StreamsFoldByTheirChannelCount) {
	const int32_t x = 32767 * 65536;
	struct Row {
		int channels;
		std::vector<int32_t> frame;
		int32_t left, right;
		bool asked;
	};
	const Row rows[] = {
		{ 2, { x, -x, 0, 0 }, stream_out(x), stream_out(-x), true },
		{ 1, { x, 0, 0, 0 }, stream_out(x), stream_out(x), true },
		// Front and rear of a side summed and halved.
		{ 4, { x, 1000 << 16, x, 1000 << 16 }, stream_out(x), stream_out(1000 << 16), true },
		// Asked to mix, but three channels add nothing.
		{ 3, { x, x, x, 0 }, 0, 0, true },
		{ 6, { x, x, x, x }, 0, 0, false },
		{ 0, { x, x, x, x }, 0, 0, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.channels);
		FixedStream &s = streams.emplace_back();
		s.channels = r.channels;
		s.frame = r.frame;
		RID id = stream(&s);
		std::vector<int32_t> out = driver.pull(64);
		EXPECT_EQ(out[0], r.left);
		EXPECT_EQ(out[1], r.right);
		EXPECT_EQ(out[126], r.left);
		EXPECT_EQ(s.mixed.empty(), !r.asked);
		server->free(id);
		rids.pop_back();
	}
}

// A stream with nothing to give adds nothing; two streams add up, A first.
TEST_F(ServerFixture, StreamsAddUpAndAFalseMixAddsNothing) {
	FixedStream &a = streams.emplace_back(), &b = streams.emplace_back(), &silent = streams.emplace_back();
	a.frame = { 100 << 16, 0, 0, 0 };
	b.frame = { 300 << 16, 0, 0, 0 };
	silent.frame = { 30000 << 16, 30000 << 16, 0, 0 };
	silent.gives = false;
	stream(&a);
	stream(&b);
	stream(&silent);
	std::vector<int32_t> out = driver.pull(16);
	EXPECT_EQ(out[0], stream_out(100 << 16) + stream_out(300 << 16));
	EXPECT_EQ(out[1], 0);
}

// Stream gain times a full-scale sample used to overflow 32-bit arithmetic
// and wrap to the other sign: it is clamped at the top instead.
TEST_F(ServerFixture, LoudStreamClampsInsteadOfWrapping) {
	FixedStream &s = streams.emplace_back();
	s.frame = { 32767 * 65536, -32768 * 65536, 0, 0 };
	RID id = stream(&s);
	server->set_stream_global_volume_scale(100);
	server->stream_set_volume_scale(id, 10);
	std::vector<int32_t> out = driver.pull(16);
	EXPECT_EQ(out[0], 2147483392);
	EXPECT_EQ(out[1], -2147483647 - 1);
	EXPECT_EQ(server->read_output_peak(), 8388608u);
	EXPECT_EQ(server->read_output_peak(), 0u);
}

TEST_F(ServerFixture, StreamActivationAndFree) {
	FixedStream &s = streams.emplace_back();
	RID id = keep(server->audio_stream_create(&s));
	EXPECT_FALSE(server->stream_is_active(id));
	driver.pull(16);
	EXPECT_TRUE(s.mixed.empty());
	server->stream_set_active(id, true);
	server->stream_set_active(id, true);
	EXPECT_TRUE(server->stream_is_active(id));
	driver.pull(16);
	EXPECT_EQ(s.mixed.size(), 1u);
	server->free(id);
	rids.clear();
	driver.pull(16);
	EXPECT_EQ(s.mixed.size(), 1u);
	varlo_test::OutputCapture cap;
	EXPECT_FALSE(server->stream_is_active(id));
	server->free(id);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !elem ' is true. returned: __null", "Condition ' !s ' is true. returned: false" }));
}

namespace {

// An event stream that runs a test's action inside its update.
struct ActingEventStream : public AudioServer::EventStream {
	int updates = 0;
	std::function<void()> during_update;
	void update(uint64_t) override {
		updates++;
		if (during_update)
			during_update();
	}
};

} // namespace

// A stream that ended or freed its record inside its own update or mix
// erased the list element the chunk was walking (a use after free under
// AddressSanitizer): it now leaves the list when the chunk ends, and the
// streams after it are still mixed.
TEST_F(ServerFixture, StreamLeavingDuringItsOwnPassLeavesAfterIt) {
	enum Way {
		EVENT_STOPS,
		EVENT_FREES,
		AUDIO_STOPS,
		AUDIO_FREES,
	};
	for (Way way : { EVENT_STOPS, EVENT_FREES, AUDIO_STOPS, AUDIO_FREES }) {
		SCOPED_TRACE(way);
		ActingEventStream event;
		FixedStream &audio = streams.emplace_back(), &after = streams.emplace_back();
		after.frame = { 100 << 16, 0, 0, 0 };
		const bool is_event = way == EVENT_STOPS || way == EVENT_FREES;
		const bool frees = way == EVENT_FREES || way == AUDIO_FREES;
		RID own = is_event ? server->event_stream_create(&event) : server->audio_stream_create(&audio);
		server->stream_set_active(own, true);
		RID next = stream(&after);
		auto act = [&]() {
			if (frees)
				server->free(own);
			else
				server->stream_set_active(own, false);
		};
		event.during_update = act;
		audio.during_mix = act;
		varlo_test::OutputCapture cap;
		std::vector<int32_t> out = driver.pull(512);
		EXPECT_EQ(out[0], stream_out(100 << 16));
		EXPECT_EQ(after.mixed.size(), 1u);
		if (!frees) {
			EXPECT_FALSE(server->stream_is_active(own));
		}
		event.during_update = nullptr;
		audio.during_mix = nullptr;
		driver.pull(512);
		EXPECT_EQ(is_event ? event.updates : (int)audio.mixed.size(), 1);
		EXPECT_EQ(after.mixed.size(), 2u);
		EXPECT_TRUE(cap.errors().empty());
		if (!frees)
			server->free(own);
		server->free(next);
		rids.pop_back();
	}
}

// Two players of one stream each registered it, and each chunk pulled its
// frames twice: the second activation is refused.
TEST_F(ServerFixture, SecondRecordOfAPlayingStreamIsRefused) {
	FixedStream &s = streams.emplace_back();
	RID a = stream(&s);
	RID b = keep(server->audio_stream_create(&s));
	varlo_test::OutputCapture cap;
	server->stream_set_active(b, true);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "This audio stream already plays through another record." });
	EXPECT_FALSE(server->stream_is_active(b));
	driver.pull(512);
	EXPECT_EQ(s.mixed.size(), 1u);
	server->stream_set_active(a, false);
	server->stream_set_active(b, true);
	EXPECT_TRUE(server->stream_is_active(b));
}

// The thread refreshes the streams that allow it; update() the others.
TEST_F(ServerFixture, UpdateThreadAndMainLoopShareTheStreams) {
	FixedStream &threaded = streams.emplace_back(), &main_only = streams.emplace_back();
	main_only.thread_updates = false;
	stream(&threaded);
	stream(&main_only);
	for (int i = 0; i < 400 && threaded.updates < 3; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	EXPECT_GE(threaded.updates.load(), 3);
	EXPECT_EQ(main_only.updates.load(), 0);
	server->update();
	EXPECT_EQ(main_only.updates.load(), 1);
}

// A 440 Hz tone at half volume, centred: levels of 1024 a side, so the
// driver sees 1024 x s / 16 x 256 = 16384 s.
TEST_F(ServerFixture, VoicePlaysATone) {
	RID tone = keep(make_pcm16(&store, 44100, [](int i) { return (int16_t)lrint(16384 * sin(2 * M_PI * 440 * i / 44100.0)); }));
	store.sample_set_loop_format(tone, AS::SAMPLE_LOOP_FORWARD);
	store.sample_set_loop_end(tone, 44100);
	RID v = keep(server->voice_create());
	server->voice_play(v, tone);
	server->voice_set_volume(v, 0.5);
	EXPECT_TRUE(server->voice_is_active(v));
	std::vector<int32_t> out = driver.pull(44100);
	std::vector<double> left = varlo_audio_samples::side(out, 0);
	std::vector<double> right = varlo_audio_samples::side(out, 1);
	EXPECT_NEAR(varlo_test::tone_frequency(left, 44100), 440, 0.5);
	EXPECT_NEAR(varlo_test::tone_rms(left), 16384.0 * 16384 / sqrt(2.0), 16384.0 * 16384 * 0.005);
	EXPECT_EQ(left, right);
	EXPECT_FLOAT_EQ(server->voice_get_volume(v), 0.5f);
	server->voice_stop(v);
	EXPECT_TRUE(server->voice_is_active(v));
	out = driver.pull(512);
	EXPECT_FALSE(server->voice_is_active(v));
	EXPECT_EQ(out[1000], 0);
}

TEST_F(ServerFixture, VoiceEndsWithItsSample) {
	RID blip = keep(make_pcm16(&store, 100, [](int) { return (int16_t)1000; }));
	RID v = keep(server->voice_create());
	server->voice_play(v, blip);
	driver.pull(512);
	EXPECT_FALSE(server->voice_is_active(v));
}

// A play whose sample is gone allocates no channel: the voice used to stay
// "active" for ever although nothing would sound.
TEST_F(ServerFixture, PlayOfNoSampleLeavesTheVoiceInactive) {
	RID v = keep(server->voice_create());
	server->voice_play(v, RID());
	EXPECT_TRUE(server->voice_is_active(v));
	driver.pull(64);
	EXPECT_FALSE(server->voice_is_active(v));
}

// A play queued while a chunk is mixed (between the commands and the sweep)
// used to be undone by the sweep of that chunk: the voice read inactive
// although its play was still to come.
TEST_F(ServerFixture, SweepLeavesAPendingPlayAlone) {
	RID blip = keep(make_pcm16(&store, 100, [](int) { return (int16_t)1000; }));
	RID v = keep(server->voice_create());
	server->voice_play(v, blip);
	FixedStream &s = streams.emplace_back();
	s.gives = false;
	bool replayed = false;
	s.during_mix = [&]() {
		if (!replayed)
			server->voice_play(v, blip);
		replayed = true;
	};
	stream(&s);
	driver.pull(512);
	EXPECT_TRUE(server->voice_is_active(v));
	std::vector<int32_t> out = driver.pull(512);
	EXPECT_EQ(out[0], (2048 * 1000 >> 4) * 256);
	driver.pull(512);
	EXPECT_FALSE(server->voice_is_active(v));
}

namespace {

// A server that lets a test act at the moment the driver's thread lowers a
// voice's active flag.
class LoweringServerSW : public AudioServerSW {
public:
	std::function<void()> at_lowering;
	explicit LoweringServerSW(SampleManagerSW *p_store) :
			AudioServerSW(p_store) {}

protected:
	void _voice_lowering() override {
		if (at_lowering)
			at_lowering();
	}
};

} // namespace

// The driver's thread saw that no play of a voice waited, then marked it
// inactive: a play made by another thread in between was overwritten, and
// the voice read inactive although its play was queued (until the play was
// applied, a chunk later when it came after the chunk's commands). Here the
// play lands in that gap: at the first lowering of a chunk voice A is played
// again, and A is read at the next lowering (voice B's) or after the chunk.
TEST_F(ServerFixture, PlayAtTheMomentAVoiceEndsKeepsItActive) {
	server->finish();
	memdelete(server);
	LoweringServerSW *lowering = memnew(LoweringServerSW(&store));
	server = lowering;
	server->init();
	RID tone = keep(make_pcm16(&store, 20000, [](int) { return (int16_t)1000; }));
	RID blip = keep(make_pcm16(&store, 100, [](int) { return (int16_t)1000; }));
	struct Row {
		const char *what;
		std::function<void(RID, RID)> before;
	};
	const Row rows[] = {
		{ "stopped", [&](RID a, RID b) {
			 server->voice_play(a, tone);
			 server->voice_play(b, tone);
			 driver.pull(64);
			 server->voice_stop(a);
			 server->voice_stop(b);
		 } },
		{ "played out", [&](RID a, RID) { server->voice_play(a, blip); } },
		{ "played no sample", [&](RID a, RID b) {
			 server->voice_play(a, RID());
			 server->voice_play(b, RID());
		 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RID a = keep(server->voice_create()), b = keep(server->voice_create());
		row.before(a, b);
		int lowerings = 0;
		bool seen_active = false;
		lowering->at_lowering = [&]() {
			if (++lowerings == 1)
				server->voice_play(a, tone);
			else if (lowerings == 2)
				seen_active = server->voice_is_active(a);
		};
		driver.pull(512);
		lowering->at_lowering = nullptr;
		if (lowerings < 2)
			seen_active = server->voice_is_active(a);
		EXPECT_GE(lowerings, 1);
		EXPECT_TRUE(seen_active);
		// The play is applied in this chunk or the next, and sounds once
		// the mixer's step that was under way is handed out.
		std::vector<int32_t> out = driver.pull(1024);
		EXPECT_TRUE(server->voice_is_active(a));
		EXPECT_EQ(out[2 * 1023], (2048 * 1000 >> 4) * 256);
		server->voice_stop(a);
		driver.pull(64);
	}
}

// The ring holds 1023 commands; more used to be dropped without a word, so a
// lost stop left a voice playing. The main thread now applies what waits.
TEST_F(ServerFixture, FullRingLosesNoCommand) {
	RID tone = keep(make_pcm16(&store, 1000, [](int) { return (int16_t)1000; }));
	store.sample_set_loop_format(tone, AS::SAMPLE_LOOP_FORWARD);
	store.sample_set_loop_end(tone, 1000);
	RID v = keep(server->voice_create());
	server->voice_play(v, tone);
	varlo_test::OutputCapture cap;
	for (int i = 0; i < 3000; i++)
		server->voice_set_volume(v, (i % 100) / 100.0f);
	server->voice_stop(v);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "The voice command ring is full: the main thread applies the waiting commands itself." });
	driver.pull(512);
	EXPECT_FALSE(server->voice_is_active(v));
	std::vector<int32_t> out = driver.pull(512);
	EXPECT_EQ(out[0], 0);
}

// A script's thread may play voices beside the main thread. Producers used
// to push without taking turns, so a slot one of them filled was published
// by the other's position alone, unordered with the driver's read of it.
// The threads hand on to each other through relaxed flags, which order
// nothing: only the ring itself may link the first push to the mix.
TEST_F(ServerFixture, PlaysFromTwoThreadsBothSound) {
	RID tone = keep(make_pcm16(&store, 1000, [](int) { return (int16_t)1000; }));
	store.sample_set_loop_format(tone, AS::SAMPLE_LOOP_FORWARD);
	store.sample_set_loop_end(tone, 1000);
	RID first = keep(server->voice_create()), second = keep(server->voice_create());
	std::atomic<int> pushed(0);
	std::thread a([&]() {
		server->voice_play(first, tone);
		pushed.store(1, std::memory_order_relaxed);
	});
	std::thread b([&]() {
		while (pushed.load(std::memory_order_relaxed) < 1)
			std::this_thread::yield();
		server->voice_play(second, tone);
		pushed.store(2, std::memory_order_relaxed);
	});
	while (pushed.load(std::memory_order_relaxed) < 2)
		std::this_thread::yield();
	std::vector<int32_t> out = driver.pull(512);
	a.join();
	b.join();
	EXPECT_EQ(out[0], 2 * (2048 * 1000 >> 4) * 256);
	server->voice_stop(first);
	server->voice_stop(second);
	driver.pull(512);
	EXPECT_FALSE(server->voice_is_active(first));
	EXPECT_FALSE(server->voice_is_active(second));
}

// A script's thread plays and polls one voice (or reads one stream record,
// or one sample) while the main thread makes and frees others of its kind.
// The tables were read with no lock while a make or a free on the other
// thread resized them: a use after free under AddressSanitizer, a race under
// ThreadSanitizer, and now and then the live handle reported missing.
TEST_F(LockedServerFixture, TablesReadOnOneThreadWhileAnotherChangesThem) {
	RID tone = keep(make_pcm16(&store, 1000, [](int) { return (int16_t)1000; }));
	FixedStream &fixed = streams.emplace_back();
	RID voice = keep(server->voice_create());
	RID record = stream(&fixed);
	struct Row {
		const char *what;
		// True when the live handle answers as it should.
		std::function<bool()> read;
		std::function<RID()> make;
	};
	const Row rows[] = {
		{ "voices", [&] { server->voice_play(voice, tone); return server->voice_is_active(voice); }, [&] { return server->voice_create(); } },
		{ "streams", [&] { server->stream_set_volume_scale(record, 0.5f); return server->stream_is_active(record) && server->stream_set_volume_scale(record) == 0.5f; }, [&] { return server->audio_stream_create(&fixed); } },
		{ "samples", [&] { return server->sample_get_length(tone) == 1000; }, [&] { return server->sample_create(AS::SAMPLE_FORMAT_PCM8, false, 16); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		varlo_test::OutputCapture cap;
		std::atomic<bool> done(false);
		std::atomic<int> reads(0), wrong(0);
		std::thread reader([&]() {
			while (!done.load()) {
				if (!row.read())
					wrong++;
				reads++;
			}
		});
		while (reads.load() == 0)
			std::this_thread::yield();
		// 200 handles grow the table through five sizes and shrink it back.
		std::vector<RID> made;
		for (int cycle = 0; cycle < 100; cycle++) {
			for (int i = 0; i < 200; i++)
				made.push_back(row.make());
			for (RID r : made)
				server->free(r);
			made.clear();
		}
		done = true;
		reader.join();
		EXPECT_EQ(wrong.load(), 0);
		// Nobody pulls: the plays fill the ring, which is then applied by
		// the thread that finds it full.
		std::vector<std::string> errors = cap.errors();
		errors.erase(std::remove(errors.begin(), errors.end(), "The voice command ring is full: the main thread applies the waiting commands itself."), errors.end());
		EXPECT_EQ(errors, std::vector<std::string>());
	}
}

// What a game calls every frame does not wait for the mix: a play, a change
// and the polls, and the fixed fields of a sample, return while another
// thread holds the audio lock (as the driver's does for a whole period).
TEST_F(LockedServerFixture, CommonCallsDoNotWaitForTheMix) {
	RID tone = keep(make_pcm16(&store, 1000, [](int) { return (int16_t)1000; }));
	RID voice = keep(server->voice_create());
	FixedStream &fixed = streams.emplace_back();
	RID record = stream(&fixed);
	std::atomic<bool> held(false), done(false), gave_up(false);
	std::thread mixing([&]() {
		server->lock();
		held = true;
		// Two seconds at most: a call that waits is then seen waiting.
		for (int i = 0; i < 2000 && !done.load(); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		gave_up = !done.load();
		server->unlock();
	});
	while (!held.load())
		std::this_thread::yield();
	server->voice_play(voice, tone);
	server->voice_set_volume(voice, 0.5f);
	EXPECT_TRUE(server->voice_is_active(voice));
	EXPECT_TRUE(server->stream_is_active(record));
	server->stream_set_volume_scale(record, 0.5f);
	EXPECT_EQ(server->stream_set_volume_scale(record), 0.5f);
	EXPECT_EQ(server->sample_get_length(tone), 1000);
	EXPECT_EQ(server->sample_get_format(tone), AS::SAMPLE_FORMAT_PCM16);
	EXPECT_FALSE(server->sample_is_stereo(tone));
	EXPECT_NE(server->sample_get_data_ptr(tone), nullptr);
	done = true;
	mixing.join();
	EXPECT_FALSE(gave_up);
}

// A voice freed on one thread while another plays and polls it: the other
// went on with the record it had looked up, which the free deleted.
TEST_F(LockedServerFixture, VoiceFreedWhileAnotherThreadPlaysIt) {
	RID tone = keep(make_pcm16(&store, 1000, [](int) { return (int16_t)1000; }));
	const std::string ring_full = "The voice command ring is full: the main thread applies the waiting commands itself.";
	const std::vector<std::string> refused_poll = { "Condition ' !elem ' is true. returned: __null", "Condition ' !v ' is true. returned: false" };
	std::vector<std::string> refused_play_and_poll = { "Condition ' !elem ' is true. returned: __null", "Condition ' !v ' is true." };
	refused_play_and_poll.insert(refused_play_and_poll.end(), refused_poll.begin(), refused_poll.end());
	for (int round = 0; round < 50; round++) {
		SCOPED_TRACE(round);
		varlo_test::OutputCapture cap;
		RID v = server->voice_create();
		std::atomic<int> plays(0);
		std::thread player([&]() {
			while (true) {
				server->voice_play(v, tone);
				if (!server->voice_is_active(v))
					break;
				plays++;
			}
		});
		while (plays.load() < 10)
			std::this_thread::yield();
		server->free(v);
		player.join();
		// The player learns of the free from a refused poll, after a
		// refused play unless the free came between the two.
		std::vector<std::string> errors = cap.errors();
		errors.erase(std::remove(errors.begin(), errors.end(), ring_full), errors.end());
		EXPECT_TRUE(errors == refused_poll || errors == refused_play_and_poll) << ::testing::PrintToString(errors);
	}
}

// Where no driver thread runs (no sound device, so the driver's lock is no
// lock), the ring fills and whoever finds it full applies what waits. Two
// threads that found it full at once both applied it, to one mixer: a race
// under ThreadSanitizer, and commands applied twice or skipped. They now
// take turns, and the last volume each set is the one the voice has.
TEST_F(ServerFixture, TwoThreadsFindingTheRingFullTakeTurns) {
	RID tone = keep(make_pcm16(&store, 1000, [](int) { return (int16_t)1000; }));
	store.sample_set_loop_format(tone, AS::SAMPLE_LOOP_FORWARD);
	store.sample_set_loop_end(tone, 1000);
	RID voices[2] = { keep(server->voice_create()), keep(server->voice_create()) };
	for (RID v : voices)
		server->voice_play(v, tone);
	varlo_test::OutputCapture cap;
	varlo_test::run_together(2, [&](int i) {
		for (int k = 0; k < 5000; k++)
			server->voice_set_volume(voices[i], (k % 100) / 100.0f);
		server->voice_set_volume(voices[i], 0.25f * (i + 1));
	});
	driver.pull(64);
	EXPECT_EQ(server->voice_get_volume(voices[0]), 0.25f);
	EXPECT_EQ(server->voice_get_volume(voices[1]), 0.5f);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "The voice command ring is full: the main thread applies the waiting commands itself." });
}

TEST_F(ServerFixture, FxScaleRescalesPlayingVoices) {
	RID tone = keep(make_pcm16(&store, 5000, [](int) { return (int16_t)1000; }));
	RID a = keep(server->voice_create());
	server->voice_play(a, tone);
	server->voice_set_volume(a, 0.5);
	driver.pull(16);
	server->set_fx_global_volume_scale(2);
	EXPECT_EQ(server->get_fx_global_volume_scale(), 2.0f);
	driver.pull(16);
	EXPECT_FLOAT_EQ(server->voice_get_volume(a), 1.0f);
}

TEST_F(ServerFixture, BadVoiceInputIsRefusedBeforeItIsQueued) {
	RID tone = keep(make_pcm16(&store, 5000, [](int) { return (int16_t)1000; }));
	RID v = keep(server->voice_create());
	server->voice_play(v, tone);
	driver.pull(16);
	varlo_test::OutputCapture cap;
	server->voice_set_volume(v, NAN);
	server->voice_set_pan(v, INFINITY);
	server->voice_set_mix_rate(v, -1);
	server->voice_set_mix_rate(v, AS::MAX_VOICE_MIX_RATE + 1);
	EXPECT_EQ(cap.errors().size(), 4u);
	driver.pull(16);
	EXPECT_EQ(server->voice_get_volume(v), 1.0f);
	EXPECT_EQ(server->voice_get_pan(v), 0.0f);
	EXPECT_EQ(server->voice_get_mix_rate(v), 44100);
	cap.take();
	EXPECT_EQ(server->voice_get_volume(RID()), 0.0f);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !elem ' is true. returned: __null", "Condition ' !v ' is true. returned: 0" }));
}

// A volume scale reaches the driver's thread as an integer gain: NaN, a
// negative scale or one no integer holds converted there undefined. Such a
// scale is refused at the call, with one report, and the old one stays.
TEST_F(ServerFixture, VolumeScalesOutOfRangeAreRefusedAtTheCall) {
	FixedStream &s = streams.emplace_back();
	s.frame = { 1000 << 16, 0, 0, 0 };
	RID id = stream(&s);
	for (float scale : { NAN, -1.0f, INFINITY, 1e30f, 1000.5f }) {
		SCOPED_TRACE(scale);
		varlo_test::OutputCapture cap;
		server->stream_set_volume_scale(id, scale);
		server->set_stream_global_volume_scale(scale);
		server->set_fx_global_volume_scale(scale);
		server->set_event_voice_global_volume_scale(scale);
		EXPECT_EQ(cap.errors().size(), 4u);
		EXPECT_EQ(server->stream_set_volume_scale(id), 1.0f);
		EXPECT_EQ(server->get_stream_global_volume_scale(), 1.0f);
		EXPECT_EQ(server->get_fx_global_volume_scale(), 1.0f);
		EXPECT_EQ(server->get_event_voice_global_volume_scale(), 0.5f);
		EXPECT_EQ(driver.pull(64)[0], stream_out(1000 << 16));
	}
	// The largest scale still mixes, clamped at the output.
	server->stream_set_volume_scale(id, AS::MAX_VOLUME_SCALE);
	EXPECT_EQ(driver.pull(64)[0], stream_out(1000 << 16, (int64_t)(0.3f * 1000.0f * 4096.0f)));
}

// The fixed report texts, each compared as the whole line printed: the
// check is quoted as it is written (the voice getters through one macro), so
// a change of spacing inside a check's parentheses fails here.
TEST_F(ServerFixture, RefusalsPrintTheirFixedLines) {
	const std::string no_voice = "ERROR: get: Condition ' !elem ' is true. returned: __null";
	VoiceRBSW ring;
	varlo_test::expect_report_lines({
			{ "volume of no voice", [&] { server->voice_get_volume(RID()); }, { no_voice, "ERROR: voice_get_volume: Condition ' !v ' is true. returned: 0" } },
			{ "filter of no voice", [&] { server->voice_get_filter_type(RID()); }, { no_voice, "ERROR: voice_get_filter_type: Condition ' !v ' is true. returned: AS::FILTER_NONE" } },
			{ "reverb of no voice", [&] { server->voice_get_reverb_type(RID()); }, { no_voice, "ERROR: voice_get_reverb_type: Condition ' !v ' is true. returned: REVERB_SMALL" } },
			{ "command from an empty ring", [&] { EXPECT_EQ(ring.pop_command().type, VoiceRBSW::Command::CMD_NONE); }, { "ERROR: pop_command: Condition ' read_pos==write_pos ' is true. returned: Command()" } },
			{ "empty signed sample data", [&] { server->sample_set_signed_data(RID(), DVector<float>()); }, { "ERROR: sample_set_signed_data: Condition ' len == 0 ' is true." } },
	});
}

// The refusals of a handle the server's tables (the voices and streams, the
// samples of the store) do not hold are reported after the table lock is
// let go, with their texts and in their order: a handler's call into the
// server, on the reporting thread or on another, gets through.
TEST_F(ServerFixture, TableRefusalsAreReportedOutsideTheTableLocks) {
	FixedStream &fs = streams.emplace_back();
	RID stream = keep(server->audio_stream_create(&fs));
	RID voice = keep(server->voice_create());
	RID tone = keep(make_pcm16(&store, 1000, [](int) { return (int16_t)1000; }));
	// Looks up a voice (the server's table) and a sample (the store's).
	varlo_test::ReportLockProbe probe([this, voice, tone]() {
		EXPECT_FALSE(server->voice_is_active(voice));
		EXPECT_EQ(server->sample_get_length(tone), 1000);
	});
	const std::string no_elem = "ERROR: get: Condition ' !elem ' is true. returned: __null";
	const varlo_test::ReportRow rows[] = {
		{ "play of no voice", [&] { server->voice_play(RID(), tone); }, { no_elem, "ERROR: voice_play: Condition ' !v ' is true." } },
		{ "activity of no voice", [&] { EXPECT_FALSE(server->voice_is_active(RID())); }, { no_elem, "ERROR: voice_is_active: Condition ' !v ' is true. returned: false" } },
		{ "activation of no stream", [&] { server->stream_set_active(RID(), true); }, { no_elem, "ERROR: stream_set_active: Condition ' !s ' is true." } },
		{ "activity of no stream", [&] { EXPECT_FALSE(server->stream_is_active(RID())); }, { no_elem, "ERROR: stream_is_active: Condition ' !s ' is true. returned: false" } },
		{ "scale of no stream", [&] { server->stream_set_volume_scale(RID(), 1.0f); }, { no_elem, "ERROR: stream_set_volume_scale: Condition ' !s ' is true." } },
		{ "NaN scale of a stream", [&] { server->stream_set_volume_scale(stream, NAN); }, { "ERROR: stream_set_volume_scale: Condition ' !audio_server_is_scale(p_scale) ' is true." } },
		{ "NaN scale of no stream", [&] { server->stream_set_volume_scale(RID(), NAN); }, { no_elem, "ERROR: stream_set_volume_scale: Condition ' !s ' is true." } },
		{ "scale read of no stream", [&] { EXPECT_EQ(server->stream_set_volume_scale(RID()), 0.0f); }, { no_elem, "ERROR: stream_set_volume_scale: Condition ' !s ' is true. returned: 0" } },
		{ "format of no sample", [&] { EXPECT_EQ(server->sample_get_format(RID()), AS::SAMPLE_FORMAT_PCM8); }, { no_elem, "ERROR: sample_get_format: Condition ' !s ' is true. returned: AS::SAMPLE_FORMAT_PCM8" } },
		{ "stereo of no sample", [&] { EXPECT_FALSE(server->sample_is_stereo(RID())); }, { no_elem, "ERROR: sample_is_stereo: Condition ' !s ' is true. returned: false" } },
		{ "length of no sample", [&] { EXPECT_EQ(server->sample_get_length(RID()), -1); }, { no_elem, "ERROR: sample_get_length: Condition ' !s ' is true. returned: -1" } },
		{ "data of no sample", [&] { EXPECT_EQ(server->sample_get_data_ptr(RID()), nullptr); }, { no_elem, "ERROR: sample_get_data_ptr: Condition ' !s ' is true. returned: __null" } },
	};
	probe.expect_rows(rows);
	EXPECT_EQ(probe.stalled(), 0);
	// The stream's scale is as it was.
	EXPECT_EQ(server->stream_set_volume_scale(stream), 1.0f);
}

// Every driver is handed two samples a frame from a stereo mixer; a wider
// driver gets them spread. A four- or six-channel driver used to get a quad
// mixer, whose four values a frame were handed out as if they were two.
TEST_F(ServerFixture, WiderDriversGetTheStereoMixSpread) {
	RID tone = make_pcm16(&store, 20000, [](int) { return (int16_t)16384; });
	// Each side's level 2048: 2048 x 16384 / 16, then x 256.
	const int32_t l = ((2048 * 16384) >> 4) * 256;
	struct Row {
		AudioDriverSW::OutputFormat format;
		std::vector<int32_t> frame;
	};
	const Row rows[] = {
		{ AudioDriverSW::OUTPUT_MONO, { l } },
		{ AudioDriverSW::OUTPUT_QUAD, { l, l, l, l } },
		{ AudioDriverSW::OUTPUT_5_1, { l, l, 0, 0, l, l } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.format);
		// A server is built for the driver it finds at init.
		server->finish();
		memdelete(server);
		driver.format = row.format;
		server = memnew(AudioServerSW(&store));
		server->init();
		RID v = server->voice_create();
		server->voice_play(v, tone);
		const int width = (int)row.frame.size();
		std::vector<int32_t> out = driver.pull(5000, width);
		for (int i : { 0, 511, 512, 4095, 4096, 4999 })
			EXPECT_EQ(std::vector<int32_t>(out.begin() + i * width, out.begin() + (i + 1) * width), row.frame) << "frame " << i;
		server->free(v);
	}
	server->free(tone);
	driver.format = AudioDriverSW::OUTPUT_STEREO;
}

// What is kept to the main thread refuses any other, with one report each,
// and changes nothing: the server runs on, on the same mixer.
TEST_F(ServerFixture, MainThreadOperationsRefuseOtherThreads) {
	FixedStream &main_only = streams.emplace_back();
	main_only.thread_updates = false;
	stream(&main_only);
	const AudioMixer *mixer = server->get_mixer();
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	varlo_test::OutputCapture cap;
	std::thread other([&]() {
		server->update();
		server->set_mixer_params(AudioMixerSW::INTERPOLATION_RAW, false);
		server->init();
		server->finish();
	});
	other.join();
	EXPECT_EQ(cap.report_lines(), (std::vector<std::string>{
										  "ERROR: update: Condition ' !audio_on_main_thread() ' is true.",
										  "ERROR: set_mixer_params: Condition ' !audio_on_main_thread() ' is true.",
										  "ERROR: init: Condition ' !audio_on_main_thread() ' is true.",
										  "ERROR: finish: Condition ' !audio_on_main_thread() ' is true.",
								  }));
	EXPECT_EQ(main_only.updates.load(), 0);
	EXPECT_EQ(server->get_mixer(), mixer);
	EXPECT_EQ(driver.started, 1);
	driver.pull(64);
	EXPECT_EQ(main_only.mixed.size(), 1u);
	server->update();
	EXPECT_EQ(main_only.updates.load(), 1);
}

// With no driver at all, lock and unlock used to dereference a null driver.
TEST(AudioServerSWWithoutDriver, RunsSilentAndLocksNothing) {
	ASSERT_EQ(AudioDriverSW::get_singleton(), nullptr);
	SampleManagerMallocSW store;
	AudioServerSW *server = memnew(AudioServerSW(&store));
	server->lock();
	server->unlock();
	server->init();
	EXPECT_EQ(server->get_default_mix_rate(), 44100);
	EXPECT_EQ(server->get_mix_time(), 0.0);
	RID v = server->voice_create();
	RID s = server->sample_create(AS::SAMPLE_FORMAT_PCM8, false, 10);
	server->voice_play(v, s);
	server->free(v);
	server->free(s);
	server->finish();
	memdelete(server);
}

// Before init nothing consumes the ring: a play that finds it full is
// refused aloud and the voice does not read active (it used to be marked
// active although its play was lost).
TEST(AudioServerSWBeforeInit, PlayOnAFullRingIsRefusedAndLeavesTheVoiceInactive) {
	SampleManagerMallocSW store;
	AudioServerSW *server = memnew(AudioServerSW(&store));
	RID v = server->voice_create();
	varlo_test::OutputCapture cap;
	for (int i = 0; i < 1023; i++)
		server->voice_set_volume(v, 0.5);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{});
	server->voice_play(v, RID());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"The voice command ring is full: the main thread applies the waiting commands itself.",
									"The voice command ring is full and no mixer runs: the command is dropped.",
							}));
	EXPECT_FALSE(server->voice_is_active(v));
	server->free(v);
	memdelete(server);
}
