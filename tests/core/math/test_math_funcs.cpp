/*************************************************************************/
/*  test_math_funcs.cpp                                                  */
/*************************************************************************/
#include "core/math/math_funcs.h"
#include "support/test_env.h"
#include "support/test_env_start.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

const double NaN = NAN;
const double Inf = INFINITY;

// memcpy copies the object representation, which a pointer cast could not do without breaking the
// aliasing rules. The argument type picks the overload, so a float keeps its own 32 bits instead
// of being widened to double.
uint64_t bits_of(double p_v) {
	uint64_t b;
	memcpy(&b, &p_v, sizeof(b));
	return b;
}

uint32_t bits_of(float p_v) {
	uint32_t b;
	memcpy(&b, &p_v, sizeof(b));
	return b;
}

// Exact double comparison that also accepts NaN == NaN and tells -0 from +0.
void expect_same(double p_expected, double p_actual) {
	// NaN is the one value that compares unequal to itself. The early return matters because two
	// NaNs may carry different payload bits and would fail the comparison below.
	if (p_expected != p_expected) {
		EXPECT_TRUE(p_actual != p_actual) << p_actual;
		return;
	}
	EXPECT_EQ(bits_of(p_expected), bits_of(p_actual)) << "expected " << p_expected << " got " << p_actual;
}

} // namespace

// The platform object of the test program is made before the first test;
// the state it left is kept aside, since earlier tests may have drawn.
TEST(MathRandom, PlatformObjectSeedsTheGenerator) {
	EXPECT_EQ(1234567u, varlo_test::seed_at_start());
}

TEST(MathRandom, SequencesFromKnownSeeds) {
	// draws lists the first outputs in order. From seed 1 the first is 16807 and the second is
	// 16807 · 16807 = 282475249.
	struct Row {
		uint32_t seed;
		std::vector<uint32_t> draws;
	};
	const Row rows[] = {
		{ 1, { 16807, 282475249, 1622650073, 984943658 } },
		{ 1234567, { 1422014746, 456328559, 849987676, 681650688 } },
		// 0 is replaced by 0x12345987 inside the step, not by seed().
		{ 0, { 719435623 } },
		// 16807 · 2836 - 2836 · 16807 = 0: the draw is 0 and so is the state.
		{ 2147483647, { 0, 719435623 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.seed);
		Math::seed(row.seed);
		// This has to come before the first draw, because rand() overwrites default_seed. It shows
		// that seed() stores even 0 unchanged.
		EXPECT_EQ(row.seed, Math::default_seed);
		for (uint32_t expected : row.draws)
			EXPECT_EQ(expected, Math::rand());
	}
	// The draw from 0 also becomes the state.
	Math::seed(0);
	Math::rand();
	EXPECT_EQ(719435623u, Math::default_seed);
}

// After 38 draws from seed 1 the state is 1624379149 = 127773 · 12713 + 1000. The next step gives
// 16807 · 1000 - 2836 · 12713 = -19247068, which wraps to 4275720228 in 32 bits. The draw is that
// value without its top bit, 2128236580, while the state keeps the bit.
TEST(MathRandom, WrappedDifferenceIsKeptAsState) {
	Math::seed(1);
	for (int i = 0; i < 38; i++)
		Math::rand();
	EXPECT_EQ(1624379149u, Math::default_seed);
	EXPECT_EQ(2128236580u, Math::rand());
	EXPECT_EQ(4275720228u, Math::default_seed); // 0xFEDA5024, not corrected
}

// The starting seed is the wrapped state from the test above, with its top bit set. The new state
// is written through the pointer, and the return value is its low 31 bits.
TEST(MathRandom, RandFromSeedAdvancesTheCallersSeed) {
	uint32_t seed = 4275720228u;
	uint32_t drawn = Math::rand_from_seed(&seed);
	EXPECT_EQ(seed & 0x7FFFFFFFu, drawn);
	// A known global state is needed here, so that the last check can tell whether drawing from
	// own has changed it.
	Math::seed(1);
	uint32_t own = 1;
	EXPECT_EQ(16807u, Math::rand_from_seed(&own));
	EXPECT_EQ(16807u, own);
	EXPECT_EQ(1u, Math::default_seed); // the global state is untouched
}

TEST(MathRandom, RandfAndRandomScaleTheDraw) {
	EXPECT_EQ(2147483647, (int)Math::RANDOM_MAX);
	Math::seed(1);
	expect_same(0x1.069c00020d380p-17, Math::randf()); // 16807 / 2147483647
	// This state draws 0, so the lower end of the range is really reached.
	Math::seed(2147483647);
	expect_same(0.0, Math::randf());
	Math::seed(1);
	// One draw scaled onto the range: 1 + 4 · 16807 / 2147483647 is about 1.0000313. Each call
	// uses up a draw, hence the new seed before each one.
	expect_same(0x1.00020d3800042p+0, Math::random(1.0, 5.0));
	Math::seed(1);
	// from > to is allowed; the value lies between them.
	expect_same(0x1.7ffeb7bcfffd7p+1, Math::random(3.0, -2.0));
}

TEST(Math, AnglesConvertMultiplyingFirst) {
	struct Row {
		double in, deg2rad, rad2deg;
	};
	const Row rows[] = {
		{ 180.0, 0x1.921fb54442d18p+1, 0x1.4249ec28e2462p+13 },
		{ 3.0, 0x1.acee9f37bebd5p-5, 0x1.57c6513cad17ap+7 },
		{ 33.0, 0x1.26e40d7653223p-1, 0x1.d8b0afb36e008p+10 },
		{ 0.1, 0x1.c987103b761f5p-10, 0x1.6eb167b830193p+2 },
		{ 0.0, 0.0, 0.0 },
		{ NaN, NaN, NaN },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		// The order of operations shows in the last bits. 180 · π / 180 has to give back the
		// double π exactly, while scaling by an already rounded π / 180 could differ by a bit, and
		// expect_same would report it.
		expect_same(r.deg2rad, Math::deg2rad(r.in));
		expect_same(r.rad2deg, Math::rad2deg(r.in));
	}
	expect_same(180.0, Math::rad2deg(Math_PI));
}

TEST(Math, RoundMovesHalvesAwayFromZero) {
	struct Row {
		double in, out;
	};
	// Zero of either sign comes out as -0, which expect_same tells apart from +0.
	const Row rows[] = {
		{ 0.5, 1.0 },
		{ -0.5, -1.0 },
		{ 2.5, 3.0 },
		{ -2.5, -3.0 },
		{ 1.4, 1.0 },
		{ -1.6, -2.0 },
		{ 0.0, -0.0 },
		{ -0.0, -0.0 },
		{ Inf, Inf },
		{ NaN, NaN },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		expect_same(r.out, Math::round(r.in));
	}
}

TEST(Math, FposmodStaysInZeroToDivisor) {
	struct Row {
		double x, y, out;
	};
	// The result lies in [0, y) for a positive y. A negative remainder is moved up by y: -1 mod 3
	// is -1 + 3 = 2.
	const Row rows[] = {
		{ -3, 3, 0 }, // an exact negative multiple wraps to 0, never to y
		{ -6, 3, 0 },
		{ -1e-20, 3, 0 }, // 3 - 1e-20 rounds to 3, which wraps too
		{ -1, 3, 2 },
		{ 4, 3, 1 },
		{ 3, 3, 0 },
		{ -0.5, 1, 0.5 },
		{ 5.5, 2, 1.5 },
		{ NaN, 3, NaN },
		{ 1, 0, NaN },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.x << " mod " << r.y);
		expect_same(r.out, Math::fposmod(r.x, r.y));
	}
}

TEST(Math, StepifyAndDecimals) {
	struct StepRow {
		double value, step, out;
	};
	// The result is floor(value / step + 0.5) · step: 7.3 / 0.5 + 0.5 = 15.1, floored to 15, gives
	// 7.5. A step of 0 returns the value as it is, while a NaN step makes the result NaN.
	const StepRow steps[] = {
		{ 7.3, 0, 7.3 },
		{ 7.3, 0.5, 7.5 },
		{ -7.25, 0.5, -7.0 }, // halves go up: floor(-14.0)
		{ -0.7, 1, -1.0 },
		{ 1.26, 0.1, 0x1.4cccccccccccdp+0 }, // 13 · 0.1
		{ 1, NaN, NaN },
	};
	for (const StepRow &r : steps) {
		SCOPED_TRACE(testing::Message() << r.value << " by " << r.step);
		expect_same(r.out, Math::stepify(r.value, r.step));
	}

	struct DecRow {
		double step;
		int places;
	};
	// The count stops at 4, so 0.00001 gives 4 although it has five places, and NaN gives 4 as
	// well. Whole steps give 0.
	const DecRow decs[] = {
		{ 0.1, 1 },
		{ 1, 0 },
		{ 5, 0 },
		{ 0.25, 2 },
		{ 0.001, 3 },
		{ 0.00001, 4 },
		{ 0.123456, 4 },
		{ NaN, 4 },
	};
	for (const DecRow &r : decs) {
		SCOPED_TRACE(r.step);
		EXPECT_EQ(r.places, Math::decimals(r.step));
	}
}

TEST(Math, EaseCurves) {
	struct Row {
		double x, c, out;
	};
	// x is clamped to 0..1 first, so 2 acts as 1 and -1 as 0. A curve above 1 is a plain power,
	// one between 0 and 1 mirrors the power 1 / c, and a negative one joins two halves with the
	// power -c. A curve of 0 or NaN gives 0.
	const Row rows[] = {
		{ 0.3, 0, 0 },
		{ 0.3, NaN, 0 },
		{ 2, 3, 1 },
		{ -1, 0.5, 0 },
		{ 0.25, 1, 0.25 },
		{ 0.25, 2, 0.0625 },
		{ 0.5, 0.5, 0.75 }, // 1 - (1 - x)^2
		{ 0.25, -2, 0.125 }, // (2x)^2 / 2
		{ 0.75, -2, 0.875 }, // (1 - (1 - 0.5)^2) / 2 + 1/2
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.x << " curve " << r.c);
		expect_same(r.out, Math::ease(r.x, r.c));
	}
}

TEST(Math, DectimeMovesTowardZeroInFloat) {
	struct Row {
		double value, amount, step, out;
	};
	// The value moves by amount · step and stops at zero: -5 + 2 · 1 = -3, while 1 - 5 · 1 would
	// pass zero and gives 0. A negative value that runs out keeps its sign and ends as -0.
	const Row rows[] = {
		{ -5, 2, 1, -3 },
		{ 1, 5, 1, 0 },
		{ 0, 1, 1, 0 },
		{ -1, 5, 1, -0.0 },
		// float(0.1) - 0.05 taken in double, then narrowed to float.
		{ 0.1, 0.5, 0.1, 0x1.99999ap-5 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.value);
		expect_same(r.out, Math::dectime(r.value, r.amount, r.step));
	}
}

TEST(Math, DecibelsUseTheStoredConstants) {
	expect_same(0.0, Math::linear2db(1.0));
	expect_same(1.0, Math::db2linear(0.0));
	// log(e) is exactly 1 here, so the factor shows through unrounded.
	expect_same(0x1.15F2CED384F29p+3, Math::linear2db(M_E));
	const double samples[] = { 0.001, 0.5, 2.0, 1000.0 };
	for (double x : samples) {
		SCOPED_TRACE(x);
		// The round trip goes through a logarithm and an exponential, each of which rounds, so a
		// relative tolerance replaces the bitwise check.
		EXPECT_NEAR(x, Math::db2linear(Math::linear2db(x)), x * 1e-15);
	}
}

TEST(Math, Predicates) {
	struct Row {
		double in;
		bool nan, inf;
	};
	// 1e308 is finite as a double but would overflow a float, so this row fails if the predicates
	// narrow their argument.
	const Row rows[] = {
		{ 0.0, false, false },
		{ NaN, true, false },
		{ Inf, false, true },
		{ -Inf, false, true },
		{ 1e308, false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		EXPECT_EQ(r.nan, Math::is_nan(r.in));
		EXPECT_EQ(r.inf, Math::is_inf(r.in));
	}
}

TEST(Math, LargerPrime) {
	struct Row {
		uint32_t in, out;
	};
	// The result is strictly larger than the input, so 5 gives 13 and not 5.
	const Row rows[] = {
		{ 0, 5 },
		{ 5, 13 },
		{ 12, 13 },
		{ 1000, 1543 },
		{ 1610612740, 1610612741 },
	};
	{
		OutputCapture cap;
		for (const Row &r : rows) {
			SCOPED_TRACE(r.in);
			EXPECT_EQ(r.out, Math::larger_prime(r.in));
		}
		EXPECT_TRUE(cap.errors().empty());
	}

	// No listed prime is larger than these, so the call reports an error and returns 0. The
	// capture is made anew for each value, which ties exactly one report to each call.
	const uint32_t past[] = { 1610612741u, 0xFFFFFFFFu };
	for (uint32_t v : past) {
		SCOPED_TRACE(v);
		OutputCapture c;
		EXPECT_EQ(0u, Math::larger_prime(v));
		EXPECT_EQ(std::vector<std::string>{ "Condition ' primes[idx]==0 ' is true. returned: 0" }, c.errors());
	}
}

TEST(MathInline, FastFtoiRoundsHalvesAwayFromZero) {
	struct Row {
		float in;
		int out;
	};
	// Half is added with the sign of the input and the sum is then truncated: -2.5 - 0.5 = -3, and
	// -1.4 - 0.5 = -1.9 becomes -1.
	const Row rows[] = {
		{ 2.5f, 3 },
		{ -2.5f, -3 },
		{ 0.0f, 0 },
		{ 1.4f, 1 },
		{ -1.4f, -1 },
		{ 0.49999997f, 1 }, // the float sum is exactly 1.0
		{ -0.49999997f, -1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in);
		EXPECT_EQ(r.out, Math::fast_ftoi(r.in));
	}
}

TEST(MathInline, AbsClearsTheSignBit) {
	// The bits are compared because -0.0f == 0.0f holds, so a plain comparison would pass even
	// with the sign left in place. The NaN lines also require the payload to survive.
	EXPECT_EQ(0u, bits_of(Math::absf(-0.0f)));
	EXPECT_EQ(0u, bits_of(Math::abs(-0.0f)));
	EXPECT_EQ(0u, bits_of(Math::absd(-0.0)));
	EXPECT_EQ(bits_of((double)NAN), bits_of(Math::absd(-(double)NAN)));
	EXPECT_EQ(bits_of((float)NAN), bits_of(Math::absf(-(float)NAN)));
	EXPECT_EQ(1.5f, Math::absf(-1.5f));
	EXPECT_EQ(2.25, Math::absd(-2.25));
}

TEST(MathInline, LerpInFloat) {
	EXPECT_EQ(1.5f, Math::lerp(1.0f, 3.0f, 0.25f));
	EXPECT_EQ(3.0f, Math::lerp(1.0f, 3.0f, 1.0f));
	// The weight is not clamped: 1 + (3 - 1) · -1 = -1 lies outside the two ends.
	EXPECT_EQ(-1.0f, Math::lerp(1.0f, 3.0f, -1.0f));
}
