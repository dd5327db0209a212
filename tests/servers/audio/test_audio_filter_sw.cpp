/*************************************************************************/
/*  test_audio_filter_sw.cpp                                             */
/*************************************************************************/
#include "servers/audio/audio_filter_sw.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

// Builds a one-off design at 44100 Hz and returns its coefficients by value. All settings must be
// in place before prepare_coefficients, which reads them.
AudioFilterSW::Coeffs filter_design(AudioFilterSW::Mode p_mode, float p_cutoff, float p_resonance, float p_gain, int p_stages = 1) {
	AudioFilterSW f;
	f.set_mode(p_mode);
	f.set_cutoff(p_cutoff);
	f.set_resonance(p_resonance);
	f.set_gain(p_gain);
	f.set_sampling_rate(44100);
	f.set_stages(p_stages);
	AudioFilterSW::Coeffs c;
	f.prepare_coefficients(&c);
	return c;
}

// The measuring filter is given no mode, cutoff or gain: the design reaches it only through the
// coefficients, taken by value so that their address can be passed on.
float filter_response(AudioFilterSW::Coeffs p_coeffs, float p_freq) {
	AudioFilterSW f;
	return f.get_response(p_freq, &p_coeffs);
}

} // namespace

// The feedback terms carry the sign with which they are added to the output. For the low-pass row
// the gain at 0 Hz is (b0 + b1 + b2) / (1 - a1 - a2) = 0.294129 / 0.294129 = 1. The first three
// rows share a1 and a2, and the notch's b terms are the sums of the low-pass and high-pass ones:
// 0.0735322 + 0.531196 = 0.604728.
TEST(AudioFilterSW, CoefficientsOfTheDesigns) {
	struct Row {
		AudioFilterSW::Mode mode;
		float gain;
		float b0, b1, b2, a1, a2;
	};
	const Row rows[] = {
		{ AudioFilterSW::LOWPASS, 1, 0.0735322f, 0.147064f, 0.0735322f, 0.915327f, -0.209456f },
		{ AudioFilterSW::HIGHPASS, 1, 0.531196f, -1.06239f, 0.531196f, 0.915327f, -0.209456f },
		{ AudioFilterSW::NOTCH, 1, 0.604728f, -0.915327f, 0.604728f, 0.915327f, -0.209456f },
		{ AudioFilterSW::PEAK, 2, 1.29471f, -1.36492f, 0.508813f, 1.36492f, -0.803525f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.mode);
		AudioFilterSW::Coeffs c = filter_design(r.mode, 5000, 0.5, r.gain);
		EXPECT_NEAR(c.b0, r.b0, 1e-5);
		EXPECT_NEAR(c.b1, r.b1, 1e-5);
		EXPECT_NEAR(c.b2, r.b2, 1e-5);
		EXPECT_NEAR(c.a1, r.a1, 1e-5);
		EXPECT_NEAR(c.a2, r.a2, 1e-5);
	}
}

TEST(AudioFilterSW, ResponseAtChosenFrequencies) {
	struct Row {
		AudioFilterSW::Mode mode;
		float cutoff, resonance, gain;
		float freq, response;
	};
	// Responses are squared magnitudes: a low-pass with Q 0.5 has amplitude 0.5 at its cutoff,
	// hence 0.25. BANDLIMIT takes its resonance as the lower edge in Hz, so 2500 lies midway
	// between 1000 and 4000.
	const Row rows[] = {
		{ AudioFilterSW::LOWPASS, 5000, 0.5, 1, 0, 1 },
		{ AudioFilterSW::LOWPASS, 5000, 0.5, 1, 5000, 0.25 },
		{ AudioFilterSW::PEAK, 5000, 0.5, 2, 5000, 16 },
		{ AudioFilterSW::PEAK, 5000, 0.5, 2, 0, 1 },
		{ AudioFilterSW::LOWSHELF, 5000, 0.5, 2, 0, 16 },
		{ AudioFilterSW::LOWSHELF, 5000, 0.5, 2, 22050, 1 },
		{ AudioFilterSW::HIGHSHELF, 5000, 0.5, 2, 0, 1 },
		{ AudioFilterSW::HIGHSHELF, 5000, 0.5, 2, 22050, 16 },
		{ AudioFilterSW::BANDPASS, 5000, 0.5, 1, 5000, 2 },
		{ AudioFilterSW::BANDLIMIT, 4000, 1000, 1, 2500, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << "mode " << r.mode << " at " << r.freq);
		// The tolerance is relative: 0.016 for a response of 16, but 0.00025 for 0.25.
		EXPECT_NEAR(filter_response(filter_design(r.mode, r.cutoff, r.resonance, r.gain), r.freq), r.response, r.response * 1e-3);
	}
}

// Stages: Q above 1 takes the stages' root; the gain always the root of one
// more than the stages.
TEST(AudioFilterSW, StagesTakeRootsOfQAndGain) {
	// Two stages turn Q 4 into its square root, 2, so the design must equal the one-stage design
	// at Q 2 exactly.
	AudioFilterSW::Coeffs two = filter_design(AudioFilterSW::LOWPASS, 1000, 4, 1, 2);
	AudioFilterSW::Coeffs q2 = filter_design(AudioFilterSW::LOWPASS, 1000, 2, 1, 1);
	EXPECT_EQ(two.a1, q2.a1);
	EXPECT_EQ(two.b0, q2.b0);
	// A shelf keeps Q 0.5 (not above 1): only the gain's cube root differs.
	AudioFilterSW::Coeffs shelf8 = filter_design(AudioFilterSW::LOWSHELF, 1000, 0.5, 8, 2);
	AudioFilterSW::Coeffs shelf2 = filter_design(AudioFilterSW::LOWSHELF, 1000, 0.5, 2, 1);
	// The cube root of 8 is 2 only up to rounding, as 1/3 has no exact binary form, hence a
	// tolerance here.
	EXPECT_NEAR(shelf8.b0, shelf2.b0, 1e-6);
	EXPECT_NEAR(shelf8.a1, shelf2.a1, 1e-6);
}

// A cutoff at or past half the sampling rate used to be let through up to
// 512 Hz above it: sin(omega) turns negative, the poles leave the unit
// circle and the output grows without bound.
TEST(AudioFilterSW, CutoffStaysBelowHalfTheRate) {
	const AudioFilterSW::Mode modes[] = { AudioFilterSW::LOWPASS, AudioFilterSW::HIGHPASS, AudioFilterSW::BANDPASS, AudioFilterSW::NOTCH, AudioFilterSW::PEAK, AudioFilterSW::LOWSHELF, AudioFilterSW::HIGHSHELF };
	for (AudioFilterSW::Mode mode : modes) {
		for (float cutoff : { 22050.0f, 22400.0f, 30000.0f, 1e9f }) {
			SCOPED_TRACE(testing::Message() << "mode " << mode << " cutoff " << cutoff);
			AudioFilterSW design;
			design.set_mode(mode);
			design.set_cutoff(cutoff);
			design.set_resonance(0.5);
			design.set_gain(2);
			AudioFilterSW::Processor p;
			p.set_filter(&design);
			// The processor filters with the coefficients it got at its last update, so this comes
			// after set_filter and all the settings.
			p.update_coeffs();
			AudioFilterSW::Coeffs c;
			design.prepare_coefficients(&c);
			// Stable: y = ... + a1 y[n-1] + a2 y[n-2] has both poles inside
			// the unit circle.
			EXPECT_LT(fabsf(c.a2), 1.0f);
			// With the low-pass row of the first test this reads 0.915327 < 1 + 0.209456.
			EXPECT_LT(fabsf(c.a1), 1.0f - c.a2);
			float peak = 0;
			// An impulse fed one sample per call, so the processor must carry its history between
			// calls. The long run exposes slow growth: a pole of radius 1.001 would reach about
			// e^20 by the end.
			for (int i = 0; i < 20000; i++) {
				float v = i == 0 ? 1.0f : 0.0f;
				p.process(&v, 1);
				peak = fmaxf(peak, fabsf(v));
			}
			EXPECT_LT(peak, 100.0f);
		}
	}
}

TEST(AudioFilterSW, LowSettingsAreRaisedToTheirFloors) {
	// A cutoff below 1 designs at 1 Hz; a resonance of 0 with Q 0.0001.
	AudioFilterSW::Coeffs zero = filter_design(AudioFilterSW::LOWPASS, 0, 0, 1);
	AudioFilterSW::Coeffs floor = filter_design(AudioFilterSW::LOWPASS, 1, 0.0001f, 1);
	EXPECT_EQ(zero.b0, floor.b0);
	EXPECT_EQ(zero.a1, floor.a1);
	// Ordered comparisons with NaN are false, so a floor written as "cutoff < 1" would let it
	// through; it must still design at 1 Hz.
	AudioFilterSW::Coeffs nan_cutoff = filter_design(AudioFilterSW::LOWPASS, NAN, 0.0001f, 1);
	EXPECT_EQ(nan_cutoff.a1, floor.a1);
}

TEST(AudioFilterSW, ProcessorWithoutFilterOrCoefficients) {
	AudioFilterSW::Processor p;
	float v[3] = { 1, 2, 3 };
	p.process(v, 3);
	EXPECT_EQ(v[2], 3);
	AudioFilterSW design;
	// From here a filter is set but update_coeffs has not run: the samples are overwritten with
	// silence, whereas without a filter they were left as they were.
	p.set_filter(&design);
	p.process(v, 3);
	EXPECT_EQ(v[0], 0);
	EXPECT_EQ(v[2], 0);
}
