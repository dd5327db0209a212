/*************************************************************************/
/*  test_reverb_sw.cpp                                                   */
/*************************************************************************/
#include "servers/audio/reverb_sw.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stereo frames: a left impulse of p_value in frame 0, silence after.
std::vector<int> reverb_impulse(int p_frames, int p_value) {
	std::vector<int> in(p_frames * 2, 0);
	in[0] = p_value;
	return in;
}

} // namespace

TEST(ReverbSW, BufferLengthOfEveryPreset) {
	const unsigned int at_44100[] = { 9905, 7969, 18465, 28633, 44497, 63153, 65529, 65529, 7049 };
	for (int mode = 0; mode < ReverbSW::REVERB_MODE_MAX; mode++) {
		SCOPED_TRACE(mode);
		ReverbSW r;
		r.set_mix_rate(44100);
		r.set_mode((ReverbSW::ReverbMode)mode);
		EXPECT_EQ(r.get_buffer_size(), at_44100[mode]);
		// 48 kHz: nLwlNew x 8 x 48000 / 44100 + 1.
		r.set_mix_rate(48000);
		EXPECT_EQ(r.get_buffer_size(), (unsigned int)((int64_t)(at_44100[mode] - 1) / 8 * 8 * 48000 / 44100 + 1));
	}
}

TEST(ReverbSW, NewOrSilentLeavesTheOutputAlone) {
	ReverbSW fresh;
	std::vector<int> in(200, 1000), out(200, 7);
	EXPECT_FALSE(fresh.process(in.data(), out.data(), 100));
	EXPECT_EQ(out, std::vector<int>(200, 7));
	ReverbSW r;
	r.set_mix_rate(44100);
	std::vector<int> silence(200, 0);
	EXPECT_FALSE(r.process(silence.data(), out.data(), 100));
	EXPECT_EQ(out, std::vector<int>(200, 7));
}

// The Delay preset returns the negated impulse once, 32736 frames later; the
// left-to-left low-pass then settles at -1, heard as -256 a frame.
TEST(ReverbSW, DelayReturnsTheImpulseOnce) {
	const int frames = 40000;
	ReverbSW r;
	r.set_mix_rate(44100);
	r.set_mode(ReverbSW::REVERB_MODE_DELAY);
	std::vector<int> in = reverb_impulse(frames, 1048576), out(frames * 2, 0);
	EXPECT_FALSE(r.process(in.data(), out.data(), 32000));
	EXPECT_TRUE(r.process(in.data() + 64000, out.data() + 64000, frames - 32000));
	for (int i = 0; i < frames; i++) {
		int want = i < 32736 ? 0 : (i == 32736 ? -1048576 : -256);
		ASSERT_EQ(out[i * 2], want) << "frame " << i;
		ASSERT_EQ(out[i * 2 + 1], 0) << "frame " << i;
	}
}

TEST(ReverbSW, RoomFirstReflection) {
	const int frames = 3000;
	ReverbSW r;
	r.set_mix_rate(44100);
	r.set_mode(ReverbSW::REVERB_MODE_STUDIO_SMALL);
	r.set_mode(ReverbSW::REVERB_MODE_ROOM);
	std::vector<int> in = reverb_impulse(frames, 1048576), out(frames * 2, 0);
	r.process(in.data(), out.data(), frames);
	int first = -1;
	for (int i = 0; i < frames && first < 0; i++) {
		if (out[i * 2])
			first = i;
	}
	EXPECT_EQ(first, 1840);
	EXPECT_EQ(out[1840 * 2], -264960);
	for (int i = 0; i < frames; i++)
		ASSERT_EQ(out[i * 2 + 1], 0) << i;
}

TEST(ReverbSW, SplittingIntoCallsChangesNothing) {
	const int frames = 5000;
	std::vector<int> in(frames * 2);
	for (int i = 0; i < frames * 2; i++)
		in[i] = ((i * 7919) % 2001 - 1000) * 4096;
	std::vector<int> whole(frames * 2, 0);
	ReverbSW a;
	a.set_mix_rate(44100);
	a.set_mode(ReverbSW::REVERB_MODE_HALL);
	a.process(in.data(), whole.data(), frames);
	for (int piece : { 1, 333, 1000 }) {
		SCOPED_TRACE(piece);
		ReverbSW b;
		b.set_mix_rate(44100);
		b.set_mode(ReverbSW::REVERB_MODE_HALL);
		std::vector<int> split(frames * 2, 0);
		for (int at = 0; at < frames; at += piece) {
			int n = at + piece > frames ? frames - at : piece;
			b.process(in.data() + at * 2, split.data() + at * 2, n);
		}
		EXPECT_EQ(split, whole);
	}
}

TEST(ReverbSW, QuadStrideLeavesTheRearAlone) {
	ReverbSW r;
	r.set_mix_rate(44100);
	r.set_mode(ReverbSW::REVERB_MODE_ROOM);
	std::vector<int> in(4 * 3000, 1 << 20), out(4 * 3000, 5);
	r.process(in.data(), out.data(), 3000, 2);
	for (int i = 0; i < 3000; i++) {
		ASSERT_EQ(out[i * 4 + 2], 5);
		ASSERT_EQ(out[i * 4 + 3], 5);
	}
	EXPECT_NE(out[2999 * 4], 5);
}

// Every preset's output to the bit, as a digest (FNV-1a over the 32-bit
// values) of loud and quiet stretches fed in calls of uneven lengths, at
// two rates and both strides. Pinned from the frame-by-frame loop as first
// written: any reworking of it must keep every sample.
TEST(ReverbSW, EveryPresetKeepsItsDigest) {
	const uint64_t digests[ReverbSW::REVERB_MODE_MAX] = {
		12837843161868019395ull, 9706575294489513923ull, 8333480737093415619ull,
		2827860002442054595ull, 5747871945015380163ull, 4326002807733766083ull,
		16954385220743228355ull, 755968106848795331ull, 5301172320338869187ull
	};
	const int frames = 36000;
	// The block loop as the processor runs it, then the base build.
	const bool avx2 = ReverbSW::vector_avx2;
	for (int pass = 0; pass < 2; pass++)
		for (int mode = 0; mode < ReverbSW::REVERB_MODE_MAX; mode++) {
			ReverbSW::vector_avx2 = avx2 && pass == 0;
			SCOPED_TRACE(testing::Message() << "mode " << mode << " avx2 " << ReverbSW::vector_avx2);
			uint64_t h = 1469598103934665603ull;
			for (int rate : { 44100, 22050 }) {
				for (int stride = 1; stride <= 2; stride++) {
					const int step = 1 << stride;
					std::vector<int> in(frames * step), out(frames * step);
					for (int i = 0; i < frames * step; i++) {
						uint32_t x = uint32_t(i) * 2654435761u;
						// Full scale, quiet, then silence, so that tails ring out.
						int loud = (i / step) % 4000 < 1500 ? 1 << 22 : ((i / step) % 4000 < 2500 ? 1 << 12 : 0);
						in[i] = (int)((x >> 8) % (2u * loud + 1)) - loud;
						out[i] = (int)(x >> 3) - (1 << 28);
					}
					ReverbSW r;
					r.set_mix_rate(rate);
					r.set_mode((ReverbSW::ReverbMode)mode);
					for (int at = 0, n = 1; at < frames; at += n, n = n * 3 % 1021 + 1) {
						if (at + n > frames)
							n = frames - at;
						r.process(in.data() + at * step, out.data() + at * step, n, stride);
					}
					for (int x : out) {
						h ^= uint32_t(x);
						h *= 1099511628211ull;
					}
				}
			}
			EXPECT_EQ(h, digests[mode]);
		}
	ReverbSW::vector_avx2 = avx2;
}

// Two rooms run together give each one's output and loudness as run one
// after the other: rooms whose buffers wrap at different frames, a preset
// with itself, at rates where some presets cannot run in blocks, both
// strides and both builds, in calls of uneven lengths.
TEST(ReverbSW, TwoRoomsTogetherGiveWhatEachGivesAlone) {
	struct Case {
		ReverbSW::ReverbMode a, b;
		int rate;
	};
	const Case cases[] = {
		{ ReverbSW::REVERB_MODE_ROOM, ReverbSW::REVERB_MODE_HALL, 44100 },
		{ ReverbSW::REVERB_MODE_STUDIO_SMALL, ReverbSW::REVERB_MODE_STUDIO_SMALL, 48000 },
		{ ReverbSW::REVERB_MODE_HALF_ECHO, ReverbSW::REVERB_MODE_SPACE_ECHO, 44100 },
		{ ReverbSW::REVERB_MODE_STUDIO_MEDIUM, ReverbSW::REVERB_MODE_ECHO, 22050 },
		{ ReverbSW::REVERB_MODE_STUDIO_SMALL, ReverbSW::REVERB_MODE_ROOM, 8000 },
	};
	const int frames = 12000;
	const bool avx2 = ReverbSW::vector_avx2;
	for (int pass = 0; pass < 2; pass++)
		for (const Case &c : cases)
			for (int stride = 1; stride <= 2; stride++) {
				ReverbSW::vector_avx2 = avx2 && pass == 0;
				SCOPED_TRACE(testing::Message() << "modes " << c.a << " " << c.b << " rate " << c.rate << " stride " << stride << " avx2 " << ReverbSW::vector_avx2);
				const int step = 1 << stride;
				std::vector<int> in_a(frames * step), in_b(frames * step), alone(frames * step);
				for (int i = 0; i < frames * step; i++) {
					uint32_t x = uint32_t(i) * 2654435761u;
					int loud = (i / step) % 3000 < 1000 ? 1 << 22 : 0;
					in_a[i] = (int)((x >> 8) % (2u * loud + 1)) - loud;
					in_b[i] = (int)((x >> 5) % (loud + 1)) - loud / 2;
					alone[i] = (int)(x >> 3) - (1 << 28);
				}
				std::vector<int> together = alone;
				ReverbSW a1, b1, a2, b2;
				for (ReverbSW *r : { &a1, &a2 })
					r->set_mix_rate(c.rate), r->set_mode(c.a);
				for (ReverbSW *r : { &b1, &b2 })
					r->set_mix_rate(c.rate), r->set_mode(c.b);
				bool any_loud = false;
				for (int at = 0, n = 1; at < frames; at += n, n = n * 5 % 1531 + 1) {
					if (at + n > frames)
						n = frames - at;
					const int o = at * step;
					const bool want_a = a1.process(in_a.data() + o, alone.data() + o, n, stride);
					const bool want_b = b1.process(in_b.data() + o, alone.data() + o, n, stride);
					bool loud_a = !want_a, loud_b = !want_b;
					ReverbSW::process_pair(a2, in_a.data() + o, b2, in_b.data() + o, together.data() + o, n, stride, loud_a, loud_b);
					ASSERT_EQ(loud_a, want_a) << "at " << at;
					ASSERT_EQ(loud_b, want_b) << "at " << at;
					any_loud = any_loud || want_a || want_b;
				}
				EXPECT_TRUE(any_loud);
				EXPECT_EQ(together, alone);
			}
	ReverbSW::vector_avx2 = avx2;
}
