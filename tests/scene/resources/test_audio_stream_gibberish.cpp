/*************************************************************************/
/*  test_audio_stream_gibberish.cpp                                      */
/*************************************************************************/
// The babble stream: its envelope, the order phonemes come in, overlapping
// loud phonemes, what pausing and stopping do to the blocks, phonemes
// shorter than a block, and its setters on another thread while a driver's
// thread mixes (a thread suite).

#include "scene/resources/audio_stream_gibberish.h"

#include "sample_test_env.h"
#include "support/loopback_socket.h"
#include "support/test_env.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <cstdlib>

namespace {

struct GibberishTest : public SampleServerFixture {
	Ref<SampleLibrary> lib;
	Ref<AudioStreamGibberish> babble;

	void SetUp() override {
		SampleServerFixture::SetUp();
		lib = Ref<SampleLibrary>(memnew(SampleLibrary));
		babble = Ref<AudioStreamGibberish>(memnew(AudioStreamGibberish));
		babble->get_audio_stream()->set_mix_rate(44100);
		babble->set_phonemes(lib);
		babble->set_xfade_time(0);
	}
	void TearDown() override {
		babble = Ref<AudioStreamGibberish>();
		lib = Ref<SampleLibrary>();
		SampleServerFixture::TearDown();
	}

	// A 44100 Hz 16-bit phoneme of p_frames frames, every frame p_value (the
	// right channel of a stereo one holds -p_value).
	void add_phoneme(const char *p_name, int16_t p_value, int p_frames, bool p_stereo = false) {
		Ref<Sample> s = memnew(Sample);
		s->create(Sample::FORMAT_PCM16, p_stereo, p_frames);
		std::vector<uint8_t> bytes;
		for (int i = 0; i < p_frames * (p_stereo ? 2 : 1); i++) {
			const int16_t v = (p_stereo && i % 2) ? int16_t(-p_value) : p_value;
			bytes.push_back(uint8_t(v & 0xff));
			bytes.push_back(uint8_t((v >> 8) & 0xff));
		}
		s->set_data(sample_test_bytes(bytes));
		lib->add_sample(p_name, s);
	}

	// p_blocks one-frame blocks, so that each frame gets its own envelope.
	std::vector<int32_t> frames(int p_blocks) {
		std::vector<int32_t> out;
		for (int i = 0; i < p_blocks; i++) {
			int32_t v = 0x5a5a5a5a;
			EXPECT_TRUE(babble->mix(&v, 1));
			out.push_back(v);
		}
		return out;
	}
};

// A fade of 0 frames used to divide by zero and give -inf past the end.
TEST(AudioStreamGibberishEnvelope, FadesInAndOutAndZeroMeansNone) {
	const struct Row {
		int pos, len, fade;
		float vol;
	} rows[] = {
		{ 0, 100, 10, 0.0f },
		{ 5, 100, 10, 0.5f },
		{ 50, 100, 10, 1.0f },
		{ 90, 100, 10, 1.0f },
		{ 95, 100, 10, 0.5f },
		{ 100, 100, 10, 0.0f },
		{ 30, 40, 30, 1 / 3.0f }, // too short for a full-volume middle
		{ 0, 100, 0, 1.0f },
		{ 99, 100, 0, 1.0f },
		{ 100, 100, 0, 0.0f },
		{ 250, 100, 0, 0.0f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.pos) + "/" + std::to_string(row.len) + " fade " + std::to_string(row.fade));
		EXPECT_EQ(AudioStreamGibberish::_get_vol_at_pos(row.pos, row.len, row.fade), row.vol);
	}
}

// The first pass is the library's list order; each phoneme plays whole at
// full envelope, and its successor starts on its last frame.
TEST_F(GibberishTest, FirstPassPlaysTheLibraryInListOrder) {
	add_phoneme("a", 100, 20);
	add_phoneme("b", 200, 20);
	add_phoneme("c", 300, 20);
	List<StringName> names;
	lib->get_sample_list(&names);
	std::vector<int32_t> order;
	for (const List<StringName>::Element *e = names.front(); e; e = e->next())
		order.push_back(int32_t(String(e->get()) == "a" ? 100 : String(e->get()) == "b" ? 200
																						: 300));

	babble->play();
	ASSERT_TRUE(babble->is_playing());
	const std::vector<int32_t> out = frames(58);
	// Each successor's first frame joins its predecessor's last, so after
	// the first phoneme each takes 19 frames of its own.
	std::vector<int32_t> expected;
	for (int p = 0; p < 3; p++) {
		for (int f = 0; f < (p == 0 ? 19 : 18); f++)
			expected.push_back(order[p] * 65535);
		expected.push_back((order[p] + (p < 2 ? order[p + 1] : 0)) * 65535);
	}
	// Which phoneme comes fourth only the shuffle decides.
	const int32_t fourth = out.back() / 65535 - order[2];
	EXPECT_TRUE(fourth == 100 || fourth == 200 || fourth == 300) << fourth;
	expected.back() = out.back();
	EXPECT_EQ(out, expected);
}

// Two full-scale phonemes overlapping used to overflow a 32-bit sum into a
// full-scale click of the other sign.
TEST_F(GibberishTest, LoudOverlapSaturates) {
	for (int16_t loud : { int16_t(32767), int16_t(-32768) }) {
		SCOPED_TRACE(loud);
		lib = Ref<SampleLibrary>(memnew(SampleLibrary));
		add_phoneme("a", loud, 4);
		add_phoneme("b", loud, 4);
		babble->set_phonemes(lib);
		babble->play();
		const std::vector<int32_t> out = frames(4);
		EXPECT_EQ(out[0], loud * 65535);
		EXPECT_EQ(out[3], loud > 0 ? INT32_MAX : INT32_MIN);
	}
}

// A rate that is NaN, infinite, past int64 or 0 plays silence: converting it
// was undefined, and a phoneme that could not move started successors that
// ended at once, without end. A NaN fade time fades nothing.
TEST_F(GibberishTest, RatesThatCannotPlayGiveSilenceAndReturn) {
	add_phoneme("a", 100, 20);
	const struct {
		float pitch, random, xfade;
		int32_t frame;
	} rows[] = {
		{ NAN, 0, 0, 0 },
		{ INFINITY, 0, 0, 0 },
		{ 1e30f, 0, 0, 0 },
		{ 0, 0, 0, 0 },
		{ 1, INFINITY, 0, 0 },
		{ 1, 0, NAN, 100 * 65535 },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(std::to_string(row.pitch) + " random " + std::to_string(row.random) + " fade " + std::to_string(row.xfade));
		babble->set_pitch_scale(row.pitch);
		babble->set_pitch_random_scale(row.random);
		babble->set_xfade_time(row.xfade);
		babble->play();
		EXPECT_EQ(frames(4), std::vector<int32_t>(4, row.frame));
	}
}

TEST_F(GibberishTest, StereoPhonemesGiveTheirFirstChannel) {
	add_phoneme("s", 1000, 8, true);
	babble->play();
	const std::vector<int32_t> out = frames(3);
	EXPECT_EQ(out, std::vector<int32_t>(3, 1000 * 65535));
}

TEST_F(GibberishTest, PauseLetsPhonemesEndAndStopEndsTheStream) {
	int32_t block[16];
	babble->play();
	EXPECT_FALSE(babble->is_playing()); // an empty library
	EXPECT_FALSE(babble->mix(block, 16));

	add_phoneme("a", 100, 10);
	babble->play();
	babble->set_paused(true);
	memset(block, 0x5a, sizeof(block));
	EXPECT_TRUE(babble->mix(block, 16));
	EXPECT_EQ(std::vector<int32_t>(block, block + 16), std::vector<int32_t>(16, 0));

	babble->set_paused(false);
	frames(5);
	babble->set_paused(true);
	// The sounding phoneme plays out; no successor starts.
	const std::vector<int32_t> rest = frames(8);
	EXPECT_EQ(rest[0], 100 * 65535);
	EXPECT_EQ(rest[4], 100 * 65535);
	EXPECT_EQ(rest[5], 0);
	EXPECT_EQ(rest[7], 0);

	babble->stop();
	EXPECT_FALSE(babble->is_playing());
	EXPECT_FALSE(babble->mix(block, 16));
	EXPECT_EQ(babble->get_update_mode(), AudioStream::UPDATE_NONE);
	EXPECT_EQ(babble->get_stream_name(), "Gibberish");
}

// Phonemes shorter than the block: each successor ended inside the block it
// started in and started the next, for ever (the driver's thread hung in
// mix, holding the driver's lock). A block starts at most one successor;
// what is left of the block once that one ends is silence, and the next
// block starts a phoneme again.
TEST_F(GibberishTest, PhonemesShorterThanTheBlockEndTheMix) {
	add_phoneme("a", 100, 4);
	add_phoneme("b", 200, 3);
	babble->play();
	std::atomic<bool> mixed{ false };
	// A hang ends the test: nothing else could.
	varlo_test::Watchdog watchdog(10, [&]() {
		if (!mixed) {
			fprintf(stderr, "mix did not return in 10 s.\n");
			std::_Exit(1);
		}
	});
	for (int b = 0; b < 2; b++) {
		SCOPED_TRACE(b);
		std::vector<int32_t> block(64, 0x5a5a5a5a);
		EXPECT_TRUE(babble->mix(block.data(), 64));
		// Both phonemes from the block's first frame on, at full envelope
		// there, then the longer one alone, then nothing.
		EXPECT_EQ(block[0], 300 * 65535);
		EXPECT_GT(block[3], 0);
		EXPECT_LT(block[3], 100 * 65535);
		EXPECT_EQ(std::vector<int32_t>(block.begin() + 4, block.end()), std::vector<int32_t>(60, 0));
	}
	mixed = true;
	watchdog.finish();
}

// The controls on another thread while play and stop run and the driver's
// thread mixes: the flags, the pitch and fade the mix reads and the library
// play reads were plain fields written without a lock (races under
// ThreadSanitizer; a library swapped under play, which then looked its
// names up in the other).
TEST_F(GibberishTest, ControlsOnAnotherThreadWhileItMixes) {
	add_phoneme("a", 100, 300);
	add_phoneme("b", 200, 500);
	const Ref<SampleLibrary> libs[] = { lib, Ref<SampleLibrary>(memnew(SampleLibrary)) };
	lib = libs[1];
	add_phoneme("c", 300, 400);
	LiveStream live(server, babble->get_audio_stream());
	varlo_test::OutputCapture cap;
	std::atomic<bool> done{ false };
	std::atomic<int> changes{ 0 };
	std::atomic<int> wrong{ 0 };
	varlo_test::run_together(2, [&](int p_index) {
		if (p_index == 0) {
			for (int i = 0; !done; i++, changes++) {
				babble->set_phonemes(libs[i & 1]);
				babble->set_pitch_scale((i & 2) ? 1.5f : 1.0f);
				babble->set_pitch_random_scale((i & 4) ? 0.25f : 0.0f);
				babble->set_xfade_time((i & 8) ? 0.001f : 0.0f);
				babble->set_paused(i % 3 == 0);
				wrong += babble->get_phonemes().is_null() || babble->get_pitch_scale() < 1 || babble->get_xfade_time() < 0;
			}
			return;
		}
		for (int i = 0; i < 40; i++) {
			babble->play();
			babble->is_playing();
			EXPECT_TRUE(live.mix_frames(2048));
			babble->stop();
		}
		done = true;
	});
	EXPECT_GT(changes.load(), 0);
	EXPECT_EQ(wrong.load(), 0);
	// play reading one library's names and the other's samples reported
	// each name it did not find.
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	EXPECT_GT(live.driver.peak.load(), 0);
}

} // namespace
