/*************************************************************************/
/*  test_audio_stream_resampled.cpp                                      */
/*************************************************************************/
// The stream base's adapter and the ring-buffered resampler under it: ring
// sizes, the free-space count, rate conversion with exact values, and
// underruns that neither read unwritten frames nor lose later ones; and the
// ring set up again while a driver's thread mixes it, which makes this a
// thread suite.

#include "scene/resources/audio_stream_resampled.h"

#include "core/globals.h"
#include "servers/audio/audio_server_sw.h"
#include "servers/audio/audio_test_samples.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A decoder stand-in: the test writes frames into the ring itself.
class RingStream : public AudioStreamResampled {
	OBJ_TYPE(RingStream, AudioStreamResampled);

public:
	bool can_mix = true;
	UpdateMode mode = UPDATE_THREAD;
	int updates = 0;

	using AudioStreamResampled::_clear;
	using AudioStreamResampled::_frames_wait;
	using AudioStreamResampled::_setup;
	using AudioStreamResampled::get_todo;
	using AudioStreamResampled::get_total;

	// Writes the frames (interleaved values) through the staging area.
	void push(const std::vector<int16_t> &p_values) {
		const int ch = get_channel_count();
		for (size_t i = 0; i < p_values.size(); i++)
			get_write_buffer()[i] = p_values[i];
		write(uint32_t(p_values.size() / ch));
	}
	// Mixes p_frames frames into a buffer prefilled with a marker.
	std::vector<int32_t> pull(int p_frames, bool *r_wrote = nullptr) {
		std::vector<int32_t> out(size_t(p_frames) * get_channel_count(), 0x5a5a5a5a);
		const bool wrote = mix(out.data(), p_frames);
		if (r_wrote)
			*r_wrote = wrote;
		return out;
	}

	virtual bool _can_mix() const override { return can_mix; }
	virtual void play() override {}
	virtual void stop() override {}
	virtual bool is_playing() const override { return false; }
	virtual void set_paused(bool) override {}
	virtual bool is_paused() const override { return false; }
	virtual void set_loop(bool) override {}
	virtual bool has_loop() const override { return false; }
	virtual float get_length() const override { return 0; }
	virtual String get_stream_name() const override { return "ring"; }
	virtual int get_loop_count() const override { return 0; }
	virtual float get_pos() const override { return 0; }
	virtual void seek_pos(float) override {}
	virtual UpdateMode get_update_mode() const override { return mode; }
	virtual void update() override { updates++; }
};

const int32_t ring_marker = 0x5a5a5a5a;

// The value the resampler gives between two 16-bit samples.
int32_t ring_lerp(int32_t p_a, int32_t p_b, int32_t p_frac) {
	return int32_t(uint32_t(p_a + ((p_frac * (p_b - p_a)) >> 13)) << 16);
}

// The ring's size reads "audio/stream_buffering_ms".
struct AudioStreamResampledTest : public ::testing::Test {
	Globals *globals = nullptr;
	void SetUp() override {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
	}
	void TearDown() override {
		if (globals)
			memdelete(globals);
	}
};

TEST_F(AudioStreamResampledTest, SetupSizesThePowerOfTwoAboveTheBuffering) {
	const struct Row {
		int channels, rate, minbuff;
		int total;
	} rows[] = {
		{ 2, 44100, -1, 32768 },
		{ 2, 48000, -1, 32768 },
		{ 1, 22050, -1, 16384 },
		{ 1, 32768, -1, 32768 }, // exactly 16384 frames
		{ 1, 16000, -1, 8192 },
		{ 1, 11025, -1, 8192 },
		{ 1, 8000, -1, 4096 },
		{ 1, 22050, 40000, 65536 },
		{ 6, 8000, -1, 4096 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.rate);
		Ref<RingStream> s = memnew(RingStream);
		EXPECT_EQ(s->get_channel_count(), 0);
		ASSERT_EQ(s->_setup(row.channels, row.rate, row.minbuff), OK);
		EXPECT_EQ(s->get_total(), row.total);
		EXPECT_EQ(s->get_todo(), row.total - 1);
		EXPECT_EQ(s->get_channel_count(), row.channels);
		s->_clear();
		EXPECT_EQ(s->get_channel_count(), 0);
	}
	Globals::get_singleton()->set("audio/stream_buffering_ms", 100);
	Ref<RingStream> s = memnew(RingStream);
	ASSERT_EQ(s->_setup(2, 44100, -1), OK);
	EXPECT_EQ(s->get_total(), 8192);
	Globals::get_singleton()->set("audio/stream_buffering_ms", 500);
}

// A project's buffering that would give a ring with no room for a frame, or
// one of gigabytes (or overflow the count of frames), leaves the default
// with a report; the bounds themselves are kept.
TEST_F(AudioStreamResampledTest, BufferingOutsideItsRangeSizesTheDefaultRing) {
	const struct Row {
		Variant ms;
		int total;
		bool refused;
	} rows[] = {
		{ 0, 32768, true },
		{ -1, 32768, true },
		{ "abc", 32768, true },
		{ 10001, 32768, true },
		{ 2147483647, 32768, true },
		{ 1, 64, false },
		{ 10000, 524288, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(String(row.ms).utf8().get_data());
		Globals::get_singleton()->set("audio/stream_buffering_ms", row.ms);
		Ref<RingStream> s = memnew(RingStream);
		varlo_test::OutputCapture cap;
		ASSERT_EQ(s->_setup(2, 44100, -1), OK);
		EXPECT_EQ(s->get_total(), row.total);
		EXPECT_EQ(cap.errors(), row.refused ? std::vector<std::string>{ "\"audio/stream_buffering_ms\" lies outside 1..10000 ms: 500 ms are used." } : std::vector<std::string>{});
	}
	Globals::get_singleton()->set("audio/stream_buffering_ms", 500);
}

// Refused setups leave the previous ring usable; rates and minimums beyond
// any real source are refused before they size anything.
TEST_F(AudioStreamResampledTest, BadSetupKeepsThePreviousRing) {
	Ref<RingStream> s = memnew(RingStream);
	ASSERT_EQ(s->_setup(1, 8000, -1), OK);
	s->push({ 1, 2, 3 });
	varlo_test::OutputCapture cap;
	EXPECT_EQ(s->_setup(3, 44100, -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(s->_setup(2, 0, -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(s->_setup(2, 2000000000, -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(s->_setup(2, 44100, 1 << 30), ERR_INVALID_PARAMETER);
	ASSERT_EQ(cap.errors().size(), 4u);
	EXPECT_EQ(cap.errors()[0], "Condition ' p_channels!=1 && p_channels!=2 && p_channels!=4 && p_channels!=6 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(s->get_total(), 4096);
	EXPECT_EQ(s->get_todo(), 4092);

	// The same size again empties the ring.
	ASSERT_EQ(s->_setup(1, 8000, -1), OK);
	EXPECT_EQ(s->get_todo(), 4095);
}

TEST_F(AudioStreamResampledTest, WriteFillsTheRingToOneShortOfItsLength) {
	Ref<RingStream> s = memnew(RingStream);
	ASSERT_EQ(s->_setup(1, 8000, -1), OK);
	varlo_test::OutputCapture cap;
	s->push(std::vector<int16_t>(4096, 1));
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_frames >= rb_len ' is true." });
	EXPECT_EQ(s->get_todo(), 4095);
	s->push(std::vector<int16_t>(4095, 1));
	EXPECT_EQ(s->get_todo(), 0);
}

// At the output rate each output frame is the source frame after the last
// one's, so frame 0 is never heard; channels keep their places.
TEST_F(AudioStreamResampledTest, SameRateReproducesTheSourceOneFrameAhead) {
	for (int ch : { 1, 2, 4, 6 }) {
		SCOPED_TRACE(ch);
		Ref<RingStream> s = memnew(RingStream);
		ASSERT_EQ(s->_setup(ch, 44100, -1), OK);
		std::vector<int16_t> values;
		for (int f = 0; f < 8; f++)
			for (int c = 0; c < ch; c++)
				values.push_back(int16_t(f * 1000 - c * 7 - 3000));
		s->push(values);
		bool wrote = false;
		const std::vector<int32_t> out = s->pull(5, &wrote);
		ASSERT_TRUE(wrote);
		for (int f = 0; f < 5; f++)
			for (int c = 0; c < ch; c++)
				EXPECT_EQ(out[f * ch + c], int32_t(uint32_t(int32_t(values[(f + 1) * ch + c])) << 16)) << f << "," << c;
		EXPECT_EQ(s->get_todo(), s->get_total() - 1 - 3);
	}
}

// The ring used to run dry mid-block with the block's last frames read from
// frames not yet written, and with the read position left behind the
// resampler so that every later block skipped frames. A block now stops at
// the last written frame, and blocks pulled across underruns give exactly
// what one block over all the frames gives.
TEST_F(AudioStreamResampledTest, UnderrunsReadOnlyWrittenFramesAndLoseNone) {
	std::vector<int16_t> source;
	for (int i = 0; i < 30; i++)
		source.push_back(int16_t(1000 * (i + 1) * (i % 2 ? -1 : 1)));

	// All thirty frames at once, 22050 into 44100: increment 4096.
	Ref<RingStream> whole = memnew(RingStream);
	ASSERT_EQ(whole->_setup(1, 22050, -1), OK);
	whole->get_audio_stream()->set_mix_rate(44100);
	whole->push(source);
	const std::vector<int32_t> expected = whole->pull(56);
	for (int i = 0; i < 56; i++)
		ASSERT_EQ(expected[i], ring_lerp(source[(i + 1) / 2], source[(i + 1) / 2 + 1], (i + 1) % 2 ? 4096 : 0)) << i;

	Ref<RingStream> s = memnew(RingStream);
	ASSERT_EQ(s->_setup(1, 22050, -1), OK);
	s->get_audio_stream()->set_mix_rate(44100);
	std::vector<int32_t> heard;
	for (int part = 0; part < 3; part++) {
		SCOPED_TRACE(part);
		s->push(std::vector<int16_t>(source.begin() + part * 10, source.begin() + part * 10 + 10));
		bool wrote = false;
		const std::vector<int32_t> out = s->pull(4096, &wrote);
		ASSERT_TRUE(wrote);
		int n = 0;
		while (n < 4096 && out[n] != ring_marker)
			n++;
		for (int i = n; i < 4096; i++)
			ASSERT_EQ(out[i], ring_marker) << i;
		// Frame 0 is the read position; only frames up to the last written
		// one are interpolated.
		EXPECT_EQ(n, part == 0 ? 18 : 20);
		heard.insert(heard.end(), out.begin(), out.begin() + n);
		// Dry: nothing more until the decoder writes.
		s->pull(4096, &wrote);
		EXPECT_FALSE(wrote);
	}
	ASSERT_EQ(heard.size(), 58u);
	EXPECT_EQ(std::vector<int32_t>(heard.begin(), heard.begin() + 56), expected);
}

// Whether frames still wait for mix, before and once mix has given all it
// can. Drained at a rate whose step does not divide a frame, the resampler
// keeps two frames (it stands between them and needs a third to move on),
// which used to count as waiting for good: a decoder that had ended said it
// played for ever. Frames written after that wait again.
TEST_F(AudioStreamResampledTest, ADrainedRingHasNoFramesWaitingAtAnyRate) {
	const struct Row {
		int source;
		int output;
	} rows[] = {
		{ 44100, 44100 },
		{ 22050, 44100 },
		{ 8000, 44100 },
		{ 11025, 48000 },
		{ 48000, 44100 },
		{ 96000, 44100 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.source) + " into " + std::to_string(row.output));
		Ref<RingStream> s = memnew(RingStream);
		ASSERT_EQ(s->_setup(1, row.source, -1), OK);
		s->get_audio_stream()->set_mix_rate(row.output);
		EXPECT_FALSE(s->_frames_wait());
		s->push(std::vector<int16_t>(1001, 1000));
		EXPECT_TRUE(s->_frames_wait());
		bool wrote = true;
		for (int i = 0; i < 100 && wrote; i++)
			s->pull(256, &wrote);
		EXPECT_FALSE(wrote);
		EXPECT_FALSE(s->_frames_wait());
		s->push(std::vector<int16_t>(3, 1000));
		EXPECT_TRUE(s->_frames_wait());
		s->pull(256, &wrote);
		EXPECT_TRUE(wrote);
		EXPECT_FALSE(s->_frames_wait());
	}
}

TEST_F(AudioStreamResampledTest, AdapterForwardsToTheResource) {
	Ref<RingStream> s = memnew(RingStream);
	AudioServer::AudioStream *adapter = s->get_audio_stream();
	EXPECT_EQ(s->get_mix_rate(), 44100);
	adapter->set_mix_rate(32000);
	EXPECT_EQ(s->get_mix_rate(), 32000);
	EXPECT_EQ(adapter->get_channel_count(), 0);
	EXPECT_TRUE(adapter->can_update_mt());
	s->mode = AudioStream::UPDATE_NONE;
	EXPECT_FALSE(adapter->can_update_mt());
	adapter->update();
	EXPECT_EQ(s->updates, 1);
	EXPECT_EQ(s->get_save_type(), "AudioStream");

	ASSERT_EQ(s->_setup(2, 32000, -1), OK);
	EXPECT_EQ(adapter->get_channel_count(), 2);
	s->push({ 1, 2, 3, 4, 5, 6 });
	int32_t buf[8] = {};
	s->can_mix = false;
	EXPECT_FALSE(adapter->mix(buf, 4));
	s->can_mix = true;
	EXPECT_TRUE(adapter->mix(buf, 4));
	EXPECT_EQ(buf[0], 3 << 16);
	EXPECT_EQ(buf[1], 4 << 16);
}

} // namespace

// A finished stream played again sets its ring up anew. With another
// channel count or rate that freed and reallocated the ring while the
// driver's thread was mixing it (a use after free under AddressSanitizer);
// with the same it cleared the ring and its positions under the mix (races
// under ThreadSanitizer). The ring now changes under the audio lock.
TEST_F(AudioStreamResampledTest, SetupAgainWhileTheDriverMixes) {
	varlo_audio_samples::SpinDriver driver;
	driver.set_singleton();
	ASSERT_EQ(driver.init(), OK);
	SampleManagerMallocSW store;
	AudioServerSW *server = memnew(AudioServerSW(&store));
	server->init();
	Ref<RingStream> s = memnew(RingStream);
	ASSERT_EQ(s->_setup(2, 44100), OK);
	RID rid = server->audio_stream_create(s->get_audio_stream());
	server->stream_set_active(rid, true);
	const int64_t until = driver.frames.load() + 200 * 1024;
	for (int i = 0; driver.frames.load() < until || i < 64; i++) {
		const int channels = (i & 1) ? 1 : 2;
		ASSERT_EQ(s->_setup(channels, (i & 2) ? 22050 : 44100), OK);
		s->push(std::vector<int16_t>(size_t(2048) * channels, int16_t(1000 + i)));
	}
	// A last ring left to the mix, so that the driver's thread mixes frames
	// of it whatever share of the loop the schedule gave that thread.
	ASSERT_EQ(s->_setup(2, 44100), OK);
	s->push(std::vector<int16_t>(size_t(2048) * 2, int16_t(1000)));
	for (int waits = 0; driver.peak.load() == 0 && waits < 30000; waits++)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	server->free(rid);
	server->finish();
	memdelete(server);
	driver.finish();
	EXPECT_GT(driver.peak.load(), 0);
}
