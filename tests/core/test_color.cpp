/*************************************************************************/
/*  test_color.cpp                                                       */
/*************************************************************************/
#include "core/color.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <ostream>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

// Must stay in the global namespace with Color: gtest finds a PrintTo through the argument's own
// namespace and would not see one inside the unnamed namespace below. Failure messages and the
// SCOPED_TRACE labels then show channels in r, g, b, a order.
static void PrintTo(const Color &p_c, std::ostream *os) {
	*os << "(" << p_c.r << ", " << p_c.g << ", " << p_c.b << ", " << p_c.a << ")";
}

namespace {

using varlo_test::str;

// Compared as the whole error text, so a change to the wording or to the failing macro breaks each
// malformed row of the Html test.
const std::string BAD_HTML = "Method/Function Failed, returning: Color()";

} // namespace

TEST(Color, DefaultsAndAccess) {
	EXPECT_EQ(Color(0, 0, 0, 1), Color());
	Color c(0.1f, 0.2f, 0.3f);
	EXPECT_EQ(1.0f, c.a);
	// Index 3 is alpha, and the write has to land in the same storage that the named member reads.
	c[3] = 0.5f;
	EXPECT_EQ(0.5f, c.a);
	EXPECT_EQ(0.2f, c[1]);
	EXPECT_EQ(0.3f, c.components[2]);
	EXPECT_TRUE(Color(1, 2, 3, 4) != Color(1, 2, 3, 5));
	EXPECT_FALSE(Color(1, 2, 3, 4) != Color(1, 2, 3, 4));
}

// Each channel is scaled by 255, truncated towards zero and cut to its low byte, with alpha in the
// top byte. So 2 gives 510 = 0x1FE and keeps 0xFE, while -0.1 gives -25 and keeps 0xE7.
TEST(Color, PackingTo32) {
	struct Row {
		Color c;
		uint32_t argb;
	};
	const Row rows[] = {
		{ Color(1, 0.5f, 0, 1), 0xFFFF7F00 }, // 127.5 truncates to 0x7F
		{ Color(2, -0.1f, 0, 1), 0xFFFEE700 }, // 510 and -25 wrap within their byte
		{ Color(0, 0, 0, 0), 0x00000000 },
		{ Color(0.2f, 0.4f, 0.6f, 0.8f), 0xCC336699 },
		// Beyond the int range and NaN: a zero byte, not an undefined conversion.
		{ Color(1e20f, NAN, -1e20f, 1), 0xFF000000 },
		{ Color(INFINITY, 1, 1, 1), 0xFF00FFFF },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.c));
		EXPECT_EQ(r.argb, r.c.to_32());
		EXPECT_EQ(r.argb, r.c.to_ARGB32());
	}
}

// The integer holds red in its top byte and alpha in its lowest, unlike to_32. Each byte is
// divided by 255: 0x7F becomes 127/255, about 0.498, so the expected value is not 0.5.
TEST(Color, FromHexReadsRGBA) {
	EXPECT_EQ(Color(1, 0x1.fdfdfep-2f, 0, 1), Color::hex(0xFF7F00FF));
	EXPECT_EQ(Color(0, 0, 1, 0x1.010102p-1f), Color::hex(0x0000FF80));
	EXPECT_EQ(Color(0, 0, 0, 0), Color::hex(0));
}

TEST(Color, Html) {
	const Color red(1, 0, 0, 1);
	struct Row {
		const char *text;
		Color color;
		bool reports;
	};
	const Row rows[] = {
		{ "", Color(), false },
		{ "#ff0000", red, false },
		{ "FF0000", red, false },
		{ "ffff0000", red, false },
		{ "#FfFf0000", red, false },
		{ "80ff0000", Color(1, 0, 0, 0x1.010102p-1f), false },
		{ "#00ff0040", Color(1, 0, 0x1.010102p-2f, 0), false }, // alpha comes first
		{ "#", Color(), true },
		{ "#fff", Color(), true },
		{ "##ff0000", Color(), true },
		{ " ff0000", Color(), true },
		{ "gg0000", Color(), true },
		{ "ff00g0", Color(), true },
		{ "ff0000g0", Color(), true }, // bad blue pair after a valid alpha
		{ "0xff0000", Color(), true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		OutputCapture cap;
		EXPECT_EQ(r.color, Color::html(r.text));
		// A malformed text reports exactly once and a good one not at all. The capture is read
		// before html_is_valid runs, so this covers the reports of html alone.
		EXPECT_EQ(r.reports ? std::vector<std::string>{ BAD_HTML } : std::vector<std::string>{}, cap.errors());
		// Empty text is the one case where the two disagree: html returns the default colour
		// without a report, yet html_is_valid says false.
		EXPECT_EQ(!r.reports && r.text[0] != 0, Color::html_is_valid(r.text));
	}
	EXPECT_TRUE(Color::html_is_valid("#00ff00"));
}

// Channels are clamped to 0..1 before scaling, then truncated, so 0.5 gives 127.5 and "7f". The
// clamp makes 1e20 "ff" here, where to_32 gives a zero byte; NaN is "00" in both.
TEST(Color, ToHtml) {
	struct Row {
		Color c;
		const char *rgb, *argb;
	};
	const Row rows[] = {
		{ Color(1, 0.5f, 0, 1), "ff7f00", "ffff7f00" },
		{ Color(1.5f, -1, 0, 1), "ff0000", "ffff0000" }, // clamped, not wrapped
		{ Color(0, 0.2f, 0.6f, 0), "003399", "00003399" },
		{ Color(NAN, 1e20f, -1e20f, 0.5f), "00ff00", "7f00ff00" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.rgb);
		EXPECT_EQ(r.rgb, str(r.c.to_html(false)));
		EXPECT_EQ(r.argb, str(r.c.to_html(true)));
	}
	// A round trip is lossy: blue 0.5 is written as 7f and read back as 127/255.
	EXPECT_EQ(Color(1, 0, 0x1.fdfdfep-2f, 1), Color::html(Color(1, 0, 0.5f, 1).to_html()));
}

// Hue is a fraction of a full turn, so green is 1/3 and blue 2/3. Saturation is (max - min) / max:
// 0.8 against 0.4 gives 0.5. Greys have no hue and black would divide by zero, so both must read
// as 0.
TEST(Color, HsvRead) {
	struct Row {
		Color c;
		float h, s, v;
	};
	const Row rows[] = {
		{ Color(1, 0, 1), 0x1.aaaaaap-1f, 1, 1 }, // 5/6
		{ Color(0.5f, 0.5f, 0.5f), 0, 0, 0.5f },
		{ Color(0, 0, 0), 0, 0, 0 },
		{ Color(1, 0, 0), 0, 1, 1 },
		{ Color(0, 1, 0), 0x1.555556p-2f, 1, 1 },
		{ Color(0, 0, 0.5f), 0x1.555556p-1f, 1, 0.5f },
		{ Color(1, 1, 0), 0x1.555556p-3f, 1, 1 }, // tie for the maximum: red wins
		{ Color(0.8f, 0.4f, 0.4f), 0, 0.5f, 0.8f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.c));
		EXPECT_EQ(r.h, r.c.get_h());
		EXPECT_EQ(r.s, r.c.get_s());
		EXPECT_EQ(r.v, r.c.get_v());
	}
}

TEST(Color, HsvWriteWrapsTheHue) {
	struct Row {
		float h, s, v, alpha;
		Color out;
	};
	const Row rows[] = {
		{ 1.0f, 1, 1, 1, Color(1, 0, 0, 1) }, // hue 1 is red again, not magenta
		{ 0, 1, 1, 1, Color(1, 0, 0, 1) },
		{ 2.0f, 1, 1, 0.5f, Color(1, 0, 0, 0.5f) },
		{ -0.5f, 1, 1, 1, Color(0, 1, 1, 1) }, // -0.5 is 0.5: cyan
		{ 1.5f, 1, 1, 1, Color(0, 1, 1, 1) },
		{ 0.25f, 1, 1, 1, Color(0.5f, 1, 0, 1) },
		{ 0.5f, 0, 0.3f, 1, Color(0.3f, 0.3f, 0.3f, 1) }, // no saturation: grey
		{ 0.1f, 0.5f, 0.8f, 1, Color(0.8f, 0x1.47ae16p-1f, 0x1.99999ap-2f, 1) },
		{ 0.75f, 0.5f, 0.8f, 0.2f, Color(0x1.333334p-1f, 0x1.99999ap-2f, 0.8f, 0.2f) },
		{ 5.0f / 6.0f, 1, 1, 1, Color(1, 0, 1, 1) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.h);
		// Starting from 9 in each channel exposes one that set_hsv leaves unwritten, including on
		// the grey path.
		Color c(9, 9, 9, 9);
		c.set_hsv(r.h, r.s, r.v, r.alpha);
		EXPECT_EQ(r.out, c);
	}
	// Round trip through the readers.
	Color c;
	// Hue 1/3 at half saturation and half value is (0.25, 0.5, 0.25), from which the readers must
	// recover the same three numbers.
	c.set_hsv(0x1.555556p-2f, 0.5f, 0.5f);
	EXPECT_EQ(0x1.555556p-2f, c.get_h());
	EXPECT_EQ(0.5f, c.get_s());
	EXPECT_EQ(0.5f, c.get_v());
}

// Inverting is 1 - x and contrasting is fmod(x + 0.5, 1), so 0.7 becomes 0.2; alpha is kept by
// both. The in-place forms must match those that return a new colour.
TEST(Color, InvertAndContrast) {
	const Color c(0.2f, 0.7f, 1.0f, 0.4f);
	EXPECT_EQ(Color(0x1.99999ap-1f, 0x1.333334p-2f, 0, 0.4f), c.inverted());
	EXPECT_EQ(Color(0x1.666666p-1f, 0x1.999998p-3f, 0.5f, 0.4f), c.contrasted());
	// fmod keeps the sign: below -0.5 a channel stays negative.
	EXPECT_EQ(Color(-0.25f, 0.25f, 0, 1), Color(-0.75f, -0.25f, 0.5f, 1).contrasted());

	Color d = c;
	d.invert();
	d.invert();
	EXPECT_EQ(Color(0x1.999998p-3f, 0x1.666666p-1f, 1, 0.4f), d); // red is not exactly 0.2 again: 1 - x rounds
	Color e = c;
	e.contrast();
	EXPECT_EQ(c.contrasted(), e);
}

// Result alpha is over.a + under.a * (1 - over.a), and the colour sum is divided by it. Two
// half-opaque layers give 0.75, with red 0.25 / 0.75 = 1/3 and green 0.5 / 0.75 = 2/3. When both
// alphas are 0 the result must be all zeros, not a division by zero.
TEST(Color, BlendIsPorterDuffOver) {
	struct Row {
		Color under, over, out;
	};
	const Row rows[] = {
		{ Color(1, 0, 0, 0), Color(0, 0, 0, 0), Color(0, 0, 0, 0) },
		{ Color(1, 0, 0, 1), Color(0, 0, 1, 0.5f), Color(0.5f, 0, 0.5f, 1) },
		{ Color(1, 0, 0, 0.5f), Color(0, 1, 0, 0.5f), Color(0x1.555556p-2f, 0x1.555556p-1f, 0, 0.75f) },
		{ Color(0.3f, 0.3f, 0.3f, 1), Color(0.9f, 0.8f, 0.7f, 1), Color(0.9f, 0.8f, 0.7f, 1) },
		{ Color(0.3f, 0.2f, 0.1f, 0.6f), Color(1, 1, 1, 0), Color(0.3f, 0.2f, 0.1f, 0.6f) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::PrintToString(r.under) + " under " + testing::PrintToString(r.over));
		EXPECT_EQ(r.out, r.under.blend(r.over));
	}
}

TEST(Color, ToLinearDecodesSrgb) {
	// 0.04 lies on the straight part of the sRGB curve and is divided by 12.92, while 0.5 takes
	// the power part. Alpha passes through undecoded.
	EXPECT_EQ(Color(0x1.95cbb0p-9f, 0x1.b65b34p-3f, 1, 0.3f), Color(0.04f, 0.5f, 1, 0.3f).to_linear());
	// Negative input also takes the straight part, so -1 becomes about -0.077 instead of the NaN a
	// fractional power could give.
	EXPECT_EQ(Color(0x1.0f31bap-5f, 0, -0x1.3d0722p-4f, 1), Color(0.2f, 0, -1, 1).to_linear());
}

TEST(Color, InterpolateAndGray) {
	EXPECT_EQ(Color(0.5f, 0.25f, 1, 0.5f), Color(0, 0, 1, 0).linear_interpolate(Color(1, 0.5f, 1, 1), 0.5f));
	// The weight is not clamped: 2 extrapolates past the target, red to 0 + 2 * 1 = 2 and green to
	// 1 - 2 = -1.
	EXPECT_EQ(Color(2, -1, 1, 1), Color(0, 1, 1, 1).linear_interpolate(Color(1, 0, 1, 1), 2));
	// Gray is the plain mean of the three channels, 1.9 / 3, with no luminance weights and no
	// effect from alpha.
	EXPECT_EQ(0x1.444444p-1f, Color(0.2f, 0.7f, 1.0f).gray());
	EXPECT_EQ(1.0f, Color(1, 1, 1, 0).gray());
}

// The text keeps out-of-range channels as they are, and whole numbers carry no decimal point.
TEST(Color, Text) {
	EXPECT_EQ("1, 0.5, 0, 1", str(Color(1, 0.5f, 0, 1)));
	EXPECT_EQ("0.2, -2, 100, 0", str(Color(0.2f, -2, 100, 0)));
}
