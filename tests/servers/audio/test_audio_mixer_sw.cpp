/*************************************************************************/
/*  test_audio_mixer_sw.cpp                                              */
/*************************************************************************/
// The software mixer, checked as exact samples: a 512-frame chunk at 44100 Hz
// (10 ms), 16-bit samples whose values are known functions of the frame, and
// the 24-bit sums the kernels must produce for them.

#include "servers/audio/audio_mixer_sw.h"

#include "audio_test_samples.h"
#include "support/test_env.h"
#include "support/tone_measure.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using varlo_audio_samples::make_pcm16;

// A mixer whose check counter a test can move to the end of its range.
class CheckedMixer : public AudioMixerSW {
public:
	using AudioMixerSW::AudioMixerSW;
	void set_next_check(int p_check) { channel_id_count = p_check; }
};

struct MixerFixture : public ::testing::Test {
	SampleManagerMallocSW store;
	std::vector<RID> samples;

	RID sample(int p_frames, const std::function<int16_t(int)> &p_left, const std::function<int16_t(int)> &p_right = nullptr) {
		RID s = make_pcm16(&store, p_frames, p_left, p_right);
		samples.push_back(s);
		return s;
	}
	void TearDown() override {
		for (RID s : samples)
			store.free(s);
	}
	static std::vector<int32_t> mix(AudioMixerSW &p_mixer, int p_frames) {
		std::vector<int32_t> out(p_frames * 2, 0x7777);
		p_mixer.mix(out.data(), p_frames);
		return out;
	}
};

} // namespace

TEST_F(MixerFixture, FirstAllocationsAndTheFullMixer) {
	AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO);
	RID s = sample(4, [](int) { return (int16_t)0; });
	EXPECT_EQ(mixer.channel_alloc(s), 64u);
	EXPECT_EQ(mixer.channel_alloc(s), 129u);
	EXPECT_EQ(mixer.channel_alloc(s), 194u);
	for (int i = 3; i < 64; i++)
		mixer.channel_alloc(s);
	varlo_test::OutputCapture cap;
	EXPECT_EQ(mixer.channel_alloc(s), AudioMixer::INVALID_CHANNEL);
	EXPECT_EQ(cap.text(), "");
	// The freed slot is taken again, under a new check number.
	mixer.channel_free(129);
	AudioMixer::ChannelID again = mixer.channel_alloc(s);
	EXPECT_EQ(again % 64, 1u);
	EXPECT_GT(again, 129u);
	EXPECT_FALSE(mixer.channel_is_valid(129));
	EXPECT_TRUE(mixer.channel_is_valid(again));
}

// The check counter used to grow for ever, and an ID keeps 26 bits of it:
// past 2^26 allocations no new channel could be steered or freed.
TEST_F(MixerFixture, CheckCounterWrapsWithinItsBits) {
	CheckedMixer mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO);
	RID s = sample(4, [](int) { return (int16_t)0; });
	mixer.set_next_check(AudioMixerSW::CHECK_LIMIT - 2);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		AudioMixer::ChannelID id = mixer.channel_alloc(s);
		ASSERT_NE(id, AudioMixer::INVALID_CHANNEL);
		EXPECT_TRUE(mixer.channel_is_valid(id));
		mixer.channel_set_volume(id, 0.5);
		EXPECT_EQ(mixer.channel_get_volume(id), 0.5f);
		mixer.channel_free(id);
		EXPECT_FALSE(mixer.channel_is_valid(id));
	}
}

TEST_F(MixerFixture, SettersClampVolumeAndIgnoreWhatCannotBeHeard) {
	AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO);
	AudioMixer::ChannelID c = mixer.channel_alloc(sample(4, [](int) { return (int16_t)0; }));
	struct Row {
		float set;
		float stored;
	};
	const Row rows[] = { { 5.0f, 3.0f }, { -1.0f, 0.0f }, { 0.25f, 0.25f }, { NAN, 0.25f }, { INFINITY, 0.25f } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.set);
		mixer.channel_set_volume(c, r.set);
		EXPECT_EQ(mixer.channel_get_volume(c), r.stored);
	}
	mixer.channel_set_pan(c, NAN, 0, 0);
	EXPECT_EQ(mixer.channel_get_pan(c), 0.0f);

	varlo_test::OutputCapture cap;
	mixer.channel_set_reverb(c, (AudioMixer::ReverbRoomType)4, 1.0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Index p_room_type out of size (MAX_REVERBS)." });
	EXPECT_EQ(mixer.channel_get_reverb(c), 0.0f);
	cap.take();
	mixer.channel_set_mix_rate(c, -44100);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_mix_rate < 0 ' is true." });
	EXPECT_EQ(mixer.channel_get_mix_rate(c), 44100);

	mixer.channel_free(c);
	cap.take();
	EXPECT_EQ(mixer.channel_get_volume(c), 0.0f);
	EXPECT_EQ(mixer.channel_get_reverb_type(c), AudioMixer::REVERB_HALL);
	EXPECT_EQ(mixer.channel_get_filter_type(c), AudioMixer::FILTER_NONE);
	EXPECT_EQ(mixer.channel_get_mix_rate(c), 0);
	EXPECT_EQ(cap.text(), "");
}

// A constant 16384 at volume 1.0 under the linear pan law: 4096 is 1.0 and a
// level L adds (L x 16384) >> 4.
TEST_F(MixerFixture, PanLawLevels) {
	struct Row {
		float pan;
		int32_t left, right;
	};
	const Row rows[] = {
		{ 0.0f, 2097152, 2097152 },
		{ -1.0f, 4194304, 0 },
		{ 1.0f, 0, 4194304 },
		{ 0.5f, 1048576, 3145728 },
		{ 2.0f, -2097152, 6291456 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.pan);
		AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false);
		AudioMixer::ChannelID c = mixer.channel_alloc(sample(2000, [](int) { return (int16_t)16384; }));
		mixer.channel_set_pan(c, r.pan, 0, 0);
		std::vector<int32_t> out = mix(mixer, 512);
		// The first chunk starts at its levels: no fade-in.
		for (int i = 0; i < 512; i++) {
			ASSERT_EQ(out[i * 2], r.left) << "frame " << i;
			ASSERT_EQ(out[i * 2 + 1], r.right) << "frame " << i;
		}
	}
}

TEST_F(MixerFixture, VolumeChangeRampsAcrossOneChunk) {
	AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false);
	AudioMixer::ChannelID c = mixer.channel_alloc(sample(2000, [](int) { return (int16_t)16384; }));
	mix(mixer, 512);
	mixer.channel_set_volume(c, 0.0f);
	std::vector<int32_t> out = mix(mixer, 1024);
	// From 2048 << 16 down by (2048 << 16) >> 9 a frame.
	for (int i : { 0, 1, 256, 511 }) {
		SCOPED_TRACE(i);
		int32_t level = (2048 << 16) - i * ((2048 << 16) >> 9);
		EXPECT_EQ(out[i * 2], ((level >> 16) * 16384) >> 4);
	}
	EXPECT_EQ(out[512 * 2], 0);
	EXPECT_EQ(out[1023 * 2], 0);
}

// Frame i of the sample holds 100 i. At half the output rate each source
// frame lasts two output frames; linear interpolation fills the half-way
// frame with the mean, raw (and cubic, which renders as raw) repeats.
TEST_F(MixerFixture, ResamplingKernels) {
	struct Row {
		AudioMixerSW::InterpolationType interp;
		int rate;
		std::function<int(int)> source; // value at output frame n
	};
	const Row rows[] = {
		{ AudioMixerSW::INTERPOLATION_LINEAR, 22050, [](int n) { return 50 * n; } },
		{ AudioMixerSW::INTERPOLATION_RAW, 22050, [](int n) { return 100 * (n / 2); } },
		{ AudioMixerSW::INTERPOLATION_CUBIC, 22050, [](int n) { return 100 * (n / 2); } },
		{ AudioMixerSW::INTERPOLATION_LINEAR, 44100, [](int n) { return 100 * n; } },
		{ AudioMixerSW::INTERPOLATION_LINEAR, 88200, [](int n) { return 200 * n; } },
		{ AudioMixerSW::INTERPOLATION_RAW, 11025, [](int n) { return 100 * (n / 4); } },
		{ AudioMixerSW::INTERPOLATION_LINEAR, 11025, [](int n) { return 25 * n; } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << "interp " << r.interp << " rate " << r.rate);
		AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false, r.interp);
		RID s = sample(300, [](int i) { return (int16_t)(100 * i); });
		store.sample_set_mix_rate(s, r.rate);
		mixer.channel_alloc(s);
		std::vector<int32_t> out = mix(mixer, 128);
		for (int n = 0; n < 128; n++)
			ASSERT_EQ(out[n * 2], (2048 * r.source(n)) >> 4) << "frame " << n;
	}
}

// Frame i holds 10 i, played raw at the output rate: the output names the
// frame played, so each loop mode's order can be read back.
TEST_F(MixerFixture, LoopModesPlayTheirFrameOrder) {
	struct Row {
		AS::SampleLoopFormat format;
		int loop_begin, loop_end;
		std::function<int(int)> frame; // source frame at output frame n
		bool ends;
	};
	const Row rows[] = {
		{ AS::SAMPLE_LOOP_NONE, 0, 0, [](int n) { return n <= 100 ? (n == 100 ? 99 : n) : -1; }, true },
		{ AS::SAMPLE_LOOP_FORWARD, 20, 80, [](int n) { return n <= 80 ? n : 21 + (n - 81) % 60; }, false },
		{ AS::SAMPLE_LOOP_PING_PONG, 20, 80, [](int n) {
			 if (n <= 80)
				 return n;
			 int k = (n - 81) % 120;
			 return k < 60 ? 79 - k : 21 + (k - 60);
		 },
				false },
		// A loop whose end lies before its begin plays as no loop at all
		// rather than sending the reads past the data.
		{ AS::SAMPLE_LOOP_FORWARD, 50, -5, [](int n) { return n <= 100 ? (n == 100 ? 99 : n) : -1; }, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << "format " << r.format << " " << r.loop_begin << ".." << r.loop_end);
		AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false, AudioMixerSW::INTERPOLATION_RAW);
		RID s = sample(100, [](int i) { return (int16_t)(10 * i); });
		store.sample_set_loop_format(s, r.format);
		store.sample_set_loop_begin(s, r.loop_begin);
		store.sample_set_loop_end(s, r.loop_end);
		AudioMixer::ChannelID c = mixer.channel_alloc(s);
		std::vector<int32_t> out = mix(mixer, 512);
		for (int n = 0; n < 512; n++) {
			int f = r.frame(n);
			ASSERT_EQ(out[n * 2], f < 0 ? 0 : (2048 * 10 * f) >> 4) << "frame " << n;
		}
		EXPECT_EQ(mixer.channel_is_valid(c), !r.ends);
	}
}

// One output frame may step past a short loop many times. The wrap went
// round the loop once per run, so a step of more than about twice the loop
// sent the reads past the sample. Every frame heard must be one of the
// loop's (or, with linear interpolation, lie between two of them), at any
// rate up to the largest the mixer takes.
TEST_F(MixerFixture, ShortLoopsHoldAtAnyStep) {
	const int rates[] = { 44100, 600000, 22579200, 100000000, 2147483647 };
	const int lead = 4; // frames before the loop, out of the loop's range
	for (AS::SampleLoopFormat format : { AS::SAMPLE_LOOP_FORWARD, AS::SAMPLE_LOOP_PING_PONG }) {
		for (AudioMixerSW::InterpolationType interp : { AudioMixerSW::INTERPOLATION_RAW, AudioMixerSW::INTERPOLATION_LINEAR }) {
			for (int len = 1; len <= 16; len++) {
				for (int rate : rates) {
					SCOPED_TRACE(testing::Message() << "format " << format << " interp " << interp << " loop " << len << " rate " << rate);
					AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false, interp);
					// The loop ends at the data's end: the worst case for a read past it.
					RID smp = sample(lead + len, [](int i) { return (int16_t)(i < lead ? -20000 : 1000 * (i - lead + 1)); });
					store.sample_set_loop_format(smp, format);
					store.sample_set_loop_begin(smp, lead);
					store.sample_set_loop_end(smp, lead + len);
					AudioMixer::ChannelID c = mixer.channel_alloc(smp);
					mixer.channel_set_mix_rate(c, rate);
					mix(mixer, 512);
					for (int chunk = 0; chunk < 3; chunk++) {
						std::vector<int32_t> out = mix(mixer, 512);
						for (int n = 0; n < 512; n++) {
							const int32_t v = out[n * 2];
							ASSERT_GE(v, (2048 * 1000) >> 4) << "frame " << n;
							ASSERT_LE(v, (2048 * 1000 * len) >> 4) << "frame " << n;
							if (interp == AudioMixerSW::INTERPOLATION_RAW) {
								ASSERT_EQ(v % ((2048 * 1000) >> 4), 0) << "frame " << n;
							}
						}
					}
					ASSERT_TRUE(mixer.channel_is_valid(c));
				}
			}
		}
	}
}

// The kernel's 32-bit position (13 fraction bits) passed 2^31 within one
// run once a step of more than 2^22 met a sample longer than 2^18 frames:
// it wrapped negative and the kernel read before the sample.
TEST_F(MixerFixture, LongSampleAtAHugeStepStaysInside) {
	const int frames = 300000;
	// Just above a step of 2^22, and the largest rate.
	for (int rate : { 22579200 + 44100, 2147483647 }) {
		for (AS::SampleLoopFormat format : { AS::SAMPLE_LOOP_NONE, AS::SAMPLE_LOOP_FORWARD, AS::SAMPLE_LOOP_PING_PONG }) {
			SCOPED_TRACE(testing::Message() << "rate " << rate << " format " << format);
			AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false, AudioMixerSW::INTERPOLATION_RAW);
			RID smp = sample(frames, [](int i) { return (int16_t)(i % 30000 + 1); });
			store.sample_set_loop_format(smp, format);
			store.sample_set_loop_begin(smp, 0);
			store.sample_set_loop_end(smp, frames);
			AudioMixer::ChannelID c = mixer.channel_alloc(smp);
			mixer.channel_set_mix_rate(c, rate);
			for (int chunk = 0; chunk < 4; chunk++) {
				std::vector<int32_t> out = mix(mixer, 512);
				for (int n = 0; n < 512; n++) {
					const int32_t v = out[n * 2];
					// A frame of the sample, or silence once it ended.
					if (format == AS::SAMPLE_LOOP_NONE && v == 0)
						continue;
					ASSERT_EQ(v % 128, 0) << "frame " << n;
					ASSERT_GE(v / 128, 1) << "frame " << n;
					ASSERT_LE(v / 128, 30000) << "frame " << n;
				}
			}
			EXPECT_EQ(mixer.channel_is_valid(c), format != AS::SAMPLE_LOOP_NONE);
		}
	}
}

// A rate too low to move the position (here 0) gave an increment of 0 and
// an integer division by zero on the mixing thread.
TEST_F(MixerFixture, RateTooLowToAdvanceStaysSilentAndResumes) {
	for (int rate : { 0, 5 }) {
		SCOPED_TRACE(rate);
		AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false);
		AudioMixer::ChannelID c = mixer.channel_alloc(sample(2000, [](int i) { return (int16_t)(i + 1); }));
		mixer.channel_set_mix_rate(c, rate);
		std::vector<int32_t> out = mix(mixer, 1024);
		for (int i = 0; i < 2048; i++)
			ASSERT_EQ(out[i], 0) << i;
		EXPECT_TRUE(mixer.channel_is_valid(c));
		// Back at the sample's rate it goes on from its first frame.
		mixer.channel_set_mix_rate(c, 44100);
		out = mix(mixer, 512);
		EXPECT_EQ(out[0], (2048 * 1) >> 4);
		EXPECT_EQ(out[2 * 10], (2048 * 11) >> 4);
	}
}

// The filtered channel is exactly what the designer's coefficients give when
// run as the mixer's single-precision biquad; and it does filter.
TEST_F(MixerFixture, FilterMatchesTheDesignAndCuts) {
	const int frames = 4096;
	auto tone = [](double p_hz) {
		return [p_hz](int i) { return (int16_t)lrint(16000 * sin(2 * M_PI * p_hz * i / 44100.0)); };
	};
	struct Row {
		AudioMixer::FilterType type;
		AudioFilterSW::Mode mode;
		double tone_hz;
		double min_ratio, max_ratio; // output RMS over unfiltered RMS
	};
	const Row rows[] = {
		{ AudioMixer::FILTER_LOWPASS, AudioFilterSW::LOWPASS, 8000, 0, 0.05 },
		{ AudioMixer::FILTER_LOWPASS, AudioFilterSW::LOWPASS, 200, 0.95, 1.05 },
		{ AudioMixer::FILTER_HIPASS, AudioFilterSW::HIGHPASS, 100, 0, 0.03 },
		{ AudioMixer::FILTER_HIPASS, AudioFilterSW::HIGHPASS, 10000, 0.95, 1.05 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << "type " << r.type << " tone " << r.tone_hz);
		RID s = sample(frames + 16, tone(r.tone_hz));
		AudioMixerSW plain(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false);
		plain.channel_alloc(s);
		std::vector<int32_t> dry = mix(plain, frames);

		AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false);
		AudioMixer::ChannelID c = mixer.channel_alloc(s);
		mixer.channel_set_filter(c, r.type, 1000, 0.7f, 1.0f);
		std::vector<int32_t> wet = mix(mixer, frames);

		AudioFilterSW design;
		design.set_mode(r.mode);
		design.set_cutoff(1000);
		design.set_resonance(0.7f);
		design.set_gain(1.0f);
		design.set_sampling_rate(44100);
		AudioFilterSW::Coeffs k;
		design.prepare_coefficients(&k);
		float ha[2] = { 0, 0 }, hb[2] = { 0, 0 };
		for (int i = 0; i < frames; i++) {
			float in = (float)tone(r.tone_hz)(i);
			float y = k.b0 * in + k.b1 * hb[0] + k.b2 * hb[1] + k.a1 * ha[0] + k.a2 * ha[1];
			ha[1] = ha[0];
			hb[1] = hb[0];
			hb[0] = in;
			ha[0] = y;
			ASSERT_EQ(wet[i * 2], (2048 * Math::fast_ftoi(y)) >> 4) << "frame " << i;
		}
		// Past the filter's settling time.
		std::vector<double> dry_tail(dry.begin() + 2048, dry.end()), wet_tail(wet.begin() + 2048, wet.end());
		double ratio = varlo_test::tone_rms(wet_tail) / varlo_test::tone_rms(dry_tail);
		EXPECT_GE(ratio, r.min_ratio);
		EXPECT_LE(ratio, r.max_ratio);
	}
}

// A shelf lifting a loud low tone far past twice the 16-bit range: the
// filter's output is held at +-65535 (its history is not), both in the
// vector loops and in the base ones.
TEST_F(MixerFixture, FilterOutputIsHeldWithinItsLimit) {
	const int frames = 2048;
	auto tone = [](int i) { return (int16_t)lrint(30000 * sin(2 * M_PI * 60 * i / 44100.0)); };
	RID s = sample(frames * 2, tone);
	AudioFilterSW design;
	design.set_mode(AudioFilterSW::LOWSHELF);
	design.set_cutoff(2000);
	design.set_resonance(0.7f);
	design.set_gain(8.0f);
	design.set_sampling_rate(44100);
	AudioFilterSW::Coeffs k;
	design.prepare_coefficients(&k);
	const bool avx2 = AudioMixerSW::vector_avx2;
	for (int pass = 0; pass < 2; pass++) {
		AudioMixerSW::vector_avx2 = avx2 && pass == 0;
		SCOPED_TRACE(testing::Message() << "avx2 " << AudioMixerSW::vector_avx2);
		AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false);
		AudioMixer::ChannelID c = mixer.channel_alloc(s);
		mixer.channel_set_filter(c, AudioMixer::FILTER_LOW_SHELF, 2000, 0.7f, 8.0f);
		std::vector<int32_t> wet = mix(mixer, frames);
		float ha[2] = { 0, 0 }, hb[2] = { 0, 0 };
		int held = 0;
		for (int i = 0; i < frames; i++) {
			float in = (float)tone(i);
			float y = k.b0 * in + k.b1 * hb[0] + k.b2 * hb[1] + k.a1 * ha[0] + k.a2 * ha[1];
			ha[1] = ha[0];
			hb[1] = hb[0];
			hb[0] = in;
			ha[0] = y;
			float out = y > 65535.0f ? 65535.0f : (y < -65535.0f ? -65535.0f : y);
			held += out != y;
			ASSERT_EQ(wet[i * 2], (2048 * Math::fast_ftoi(out)) >> 4) << "frame " << i;
		}
		EXPECT_GT(held, frames / 4);
	}
	AudioMixerSW::vector_avx2 = avx2;
}

// A band limit down to 0 Hz has a design of no numbers: its output is
// silence, not noise, where the filter adds a mono voice into the mix
// itself (and into its room) and where it stores the frames, in the
// vector loops and in the base ones.
TEST_F(MixerFixture, FilterOfNoNumbersMixesSilence) {
	AudioFilterSW design;
	design.set_mode(AudioFilterSW::BANDLIMIT);
	design.set_cutoff(1000);
	design.set_resonance(0);
	design.set_sampling_rate(44100);
	AudioFilterSW::Coeffs k;
	design.prepare_coefficients(&k);
	ASSERT_TRUE(k.b0 != k.b0);
	RID s = sample(3000, [](int i) { return (int16_t)lrint(20000 * sin(2 * M_PI * 440 * i / 44100.0)); });
	const bool avx2 = AudioMixerSW::vector_avx2;
	for (int pass = 0; pass < 2; pass++)
		for (bool fx : { false, true })
			for (float volume : { 1.0f, 0.5f }) {
				AudioMixerSW::vector_avx2 = avx2 && pass == 0;
				SCOPED_TRACE(testing::Message() << "avx2 " << AudioMixerSW::vector_avx2 << " fx " << fx << " volume " << volume);
				AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, fx);
				AudioMixer::ChannelID c = mixer.channel_alloc(s);
				mixer.channel_set_filter(c, AudioMixer::FILTER_BANDLIMIT, 1000, 0, 0);
				mixer.channel_set_reverb(c, AudioMixer::REVERB_SMALL, 0.5f);
				std::vector<int32_t> out = mix(mixer, 512);
				// A change of level ramps over the next chunk, which the
				// filter leaves to the frames it stores.
				mixer.channel_set_volume(c, volume);
				std::vector<int32_t> more = mix(mixer, 1536);
				out.insert(out.end(), more.begin(), more.end());
				EXPECT_EQ(out, std::vector<int32_t>(out.size(), 0));
			}
	AudioMixerSW::vector_avx2 = avx2;
}

TEST_F(MixerFixture, FilterSettingsRampOrResetAsTheTypeSays) {
	AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false);
	AudioMixer::ChannelID c = mixer.channel_alloc(sample(4, [](int) { return (int16_t)0; }));
	mixer.channel_set_filter(c, AudioMixer::FILTER_LOWPASS, 1000, 1, 0);
	mixer.channel_set_filter(c, AudioMixer::FILTER_LOWPASS, 1000, 1, 0);
	EXPECT_EQ(mixer.channel_get_filter_cutoff(c), 1000.0f);
	mixer.channel_set_filter(c, AudioMixer::FILTER_NONE, 1000, 1, 0);
	EXPECT_EQ(mixer.channel_get_filter_type(c), AudioMixer::FILTER_NONE);
	// NaN settings are not taken.
	mixer.channel_set_filter(c, AudioMixer::FILTER_LOWPASS, NAN, 1, 0);
	EXPECT_EQ(mixer.channel_get_filter_type(c), AudioMixer::FILTER_NONE);
}

// A channel at volume 0 sending to a room is heard only through the room,
// and the room's tail goes on after the sample has ended.
TEST_F(MixerFixture, ReverbRoomLeavesATail) {
	AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, true);
	RID s = sample(2000, [](int i) { return (int16_t)(i % 2 ? 20000 : -20000); });
	AudioMixer::ChannelID c = mixer.channel_alloc(s);
	mixer.channel_set_volume(c, 0);
	mixer.channel_set_reverb(c, AudioMixer::REVERB_SMALL, 1.0);
	std::vector<int32_t> out = mix(mixer, 44100);
	EXPECT_FALSE(mixer.channel_is_valid(c));
	// Silent until the first reflection, then heard for well past the
	// sample's 2000 frames.
	int first = -1, last = -1;
	for (int i = 0; i < 44100; i++) {
		if (out[i * 2] != 0 || out[i * 2 + 1] != 0) {
			if (first < 0)
				first = i;
			last = i;
		}
	}
	EXPECT_GT(first, 0);
	EXPECT_GT(last, 10000);
}

TEST_F(MixerFixture, QuadMixIsHandedOutFoldedToStereo) {
	AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_QUAD, false);
	AudioMixer::ChannelID c = mixer.channel_alloc(sample(2000, [](int) { return (int16_t)16384; }));
	// Left front only: level 4096 at front left.
	mixer.channel_set_pan(c, -1, -1, 0);
	std::vector<int32_t> out = mix(mixer, 512);
	EXPECT_EQ(out[0], 4194304 / 2);
	EXPECT_EQ(out[1], 0);
	EXPECT_EQ(out[2 * 511], 4194304 / 2);
}

TEST_F(MixerFixture, HandsOutChunksLazilyWithTheStepCallback) {
	int steps = 0;
	AudioMixerSW mixer(
			&store, 10, 44100, AudioMixerSW::MIX_STEREO, false, AudioMixerSW::INTERPOLATION_LINEAR, [](void *p) { (*(int *)p)++; }, &steps);
	EXPECT_EQ(mixer.get_step_usecs(), 11609u);
	std::vector<int32_t> out(2000);
	EXPECT_EQ(mixer.mix(out.data(), 1000), 2);
	EXPECT_EQ(steps, 2);
	EXPECT_EQ(mixer.mix(out.data(), 24), 0);
	EXPECT_EQ(mixer.mix(out.data(), 0), 0);
	EXPECT_EQ(steps, 2);
}

TEST_F(MixerFixture, FreedSampleEndsItsChannelSilently) {
	AudioMixerSW mixer(&store, 10, 44100, AudioMixerSW::MIX_STEREO, false);
	RID s = make_pcm16(&store, 2000, [](int) { return (int16_t)1000; });
	AudioMixer::ChannelID c = mixer.channel_alloc(s);
	store.free(s);
	varlo_test::OutputCapture cap;
	std::vector<int32_t> out = mix(mixer, 512);
	EXPECT_FALSE(mixer.channel_is_valid(c));
	EXPECT_EQ(out[0], 0);
}

// The mixer's output to the bit, as a digest (FNV-1a over the 32-bit values)
// of 40 chunks of many voices: mono and stereo 16-bit, 8-bit and IMA-ADPCM
// sources, every filter type with settings moved while playing (ramps),
// reverb sends into the four rooms, moving levels and pans, loops of each
// kind, samples ending and channels freed inside a chunk, stereo and quad
// mixes. Pinned from the kernels as first written: any reworking of them
// must keep every sample.
TEST_F(MixerFixture, ManyVoicesWithFiltersAndReverbKeepTheirDigest) {
	struct Row {
		AudioMixerSW::MixChannels mode;
		AudioMixerSW::InterpolationType interp;
		uint64_t digest;
	};
	const Row rows[] = {
		{ AudioMixerSW::MIX_STEREO, AudioMixerSW::INTERPOLATION_LINEAR, 9694216646302966259ull },
		{ AudioMixerSW::MIX_STEREO, AudioMixerSW::INTERPOLATION_RAW, 16017736635997600089ull },
		{ AudioMixerSW::MIX_QUAD, AudioMixerSW::INTERPOLATION_LINEAR, 3271341144747971034ull },
	};
	// The sources: a voice's frame i, from a small generator of its own.
	auto wave = [](int p_voice, int p_side) {
		return [p_voice, p_side](int i) {
			uint32_t h = uint32_t(i) * 2654435761u + uint32_t(p_voice) * 40503u + uint32_t(p_side) * 977u;
			return (int16_t)((int)((h >> 16) % 40000) - 20000 + (int)(12000 * sin(i * (0.01 + 0.003 * p_voice))));
		};
	};
	RID mono = sample(5000, wave(1, 0));
	RID stereo = sample(3000, wave(2, 0), wave(2, 1));
	RID pcm8 = store.sample_create(AS::SAMPLE_FORMAT_PCM8, false, 4000);
	RID adpcm = store.sample_create(AS::SAMPLE_FORMAT_IMA_ADPCM, false, 6000);
	samples.push_back(pcm8);
	samples.push_back(adpcm);
	for (RID s : { pcm8, adpcm }) {
		DVector<uint8_t> bytes;
		bytes.resize(s == pcm8 ? 4000 : 3004);
		{
			DVector<uint8_t>::Write w = bytes.write();
			for (int i = 0; i < bytes.size(); i++)
				w[i] = (uint8_t)(uint32_t(i) * 2246822519u >> 24);
		}
		store.sample_set_data(s, bytes);
	}
	store.sample_set_loop_format(mono, AS::SAMPLE_LOOP_FORWARD);
	store.sample_set_loop_begin(mono, 700);
	store.sample_set_loop_end(mono, 4100);
	store.sample_set_loop_format(stereo, AS::SAMPLE_LOOP_PING_PONG);
	store.sample_set_loop_begin(stereo, 100);
	store.sample_set_loop_end(stereo, 2900);
	store.sample_set_loop_format(adpcm, AS::SAMPLE_LOOP_FORWARD);
	store.sample_set_loop_begin(adpcm, 1000);
	store.sample_set_loop_end(adpcm, 5000);
	// PCM8 has no loop: its voices end inside a chunk.
	const RID sources[] = { mono, stereo, pcm8, adpcm };
	const int rates[] = { 22050, 44100, 32000, 11025, 48000, 30000 };

	// The vector loops as the processor runs them, then the base ones.
	const bool avx2 = AudioMixerSW::vector_avx2;
	for (int pass = 0; pass < 2; pass++)
		for (const Row &r : rows) {
			AudioMixerSW::vector_avx2 = avx2 && pass == 0;
			SCOPED_TRACE(testing::Message() << "mode " << r.mode << " interp " << r.interp << " avx2 " << AudioMixerSW::vector_avx2);
			AudioMixerSW mixer(&store, 10, 44100, r.mode, true, r.interp);
			std::vector<AudioMixer::ChannelID> voices;
			for (int v = 0; v < 48; v++) {
				AudioMixer::ChannelID c = mixer.channel_alloc(sources[v % 4]);
				ASSERT_NE(c, AudioMixer::INVALID_CHANNEL);
				mixer.channel_set_mix_rate(c, rates[v % 6]);
				mixer.channel_set_volume(c, 0.1f + 0.02f * (v % 7));
				mixer.channel_set_pan(c, (v % 9) / 4.0f - 1.0f, (v % 5) / 2.0f - 1.0f, 0);
				if (v % 5 != 4)
					mixer.channel_set_filter(c, (AudioMixer::FilterType)(1 + v % 8), 300.0f + 170.0f * v, 0.5f + 0.05f * (v % 9), 0.5f + 0.1f * (v % 6));
				if (v % 3 != 2)
					mixer.channel_set_reverb(c, (AudioMixer::ReverbRoomType)(v % 4), 0.1f * (1 + v % 5));
				voices.push_back(c);
			}
			uint64_t h = 1469598103934665603ull;
			std::vector<int32_t> out(512 * 2);
			for (int chunk = 0; chunk < 40; chunk++) {
				if (chunk % 4 == 2) {
					// Settings moved while playing: levels, pans and sends ramp,
					// filters ramp (same type) or restart (a new type).
					for (size_t v = chunk % 3; v < voices.size(); v += 3) {
						mixer.channel_set_volume(voices[v], 0.05f * ((chunk + v) % 9));
						mixer.channel_set_pan(voices[v], ((chunk + v) % 7) / 3.0f - 1.0f, 0, 0);
						mixer.channel_set_filter(voices[v], (AudioMixer::FilterType)(1 + (v + chunk / 8) % 8), 500.0f + 37.0f * chunk + 90.0f * v, 0.7f, 1.0f);
						mixer.channel_set_reverb(voices[v], (AudioMixer::ReverbRoomType)((v + chunk) % 4), 0.05f * (chunk % 6));
					}
				}
				if (chunk == 20)
					mixer.channel_free(voices[5]);
				// Calls whose lengths do not fall on chunk edges.
				int done = 0;
				for (int frames : { 100, 300, 112 }) {
					mixer.mix(out.data() + done * 2, frames);
					done += frames;
				}
				for (int32_t x : out) {
					h ^= uint32_t(x);
					h *= 1099511628211ull;
				}
			}
			EXPECT_EQ(h, r.digest);
		}
	AudioMixerSW::vector_avx2 = avx2;
}
