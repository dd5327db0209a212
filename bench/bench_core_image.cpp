/*************************************************************************/
/*  bench_core_image.cpp                                                 */
/*************************************************************************/
// Image resizing, mipmap generation and format conversion on a 2048x2048
// picture, each beside a plain loop over std::vector doing the same work
// (float bilinear, 2x2 box filter, byte shuffling). Rates count the source
// image's pixels: "MPix/s" is megapixels of the 2048x2048 input per second.

#include "core/image.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Keep this a power of two: the box filter peer halves it down to 1 and reads whole 2x2 blocks, so
// an odd width on the way would lose its last row and column.
const int SIDE = 2048;
const int OUT_SIDE = 1448; // about half the area: a typical downscale

// The seed is fixed, so equal counts give equal bytes and an Image benchmark and its std::vector
// peer start from the same pixels.
std::vector<uint8_t> random_bytes(size_t p_count) {
	std::mt19937 rng(1234);
	std::vector<uint8_t> v(p_count);
	for (uint8_t &b : v)
		b = (uint8_t)rng();
	return v;
}

// p_channels must be the bytes per pixel of p_format (4 for RGBA, 3 for RGB), since it alone sets
// how much data is handed to the Image.
Image make_image(Image::Format p_format, int p_channels) {
	std::vector<uint8_t> src = random_bytes((size_t)SIDE * SIDE * p_channels);
	DVector<uint8_t> d;
	d.resize((int)src.size());
	{
		// The inner block ends this write access before d is passed to the Image constructor.
		DVector<uint8_t>::Write w = d.write();
		for (size_t i = 0; i < src.size(); i++)
			w[(int)i] = src[i];
	}
	return Image(SIDE, SIDE, 0, p_format, d);
}

// Each iteration counts as 2048 * 2048 / 1e6, about 4.19 MPix, and kIsRate divides the total by
// the measured time. Output pixels and mipmap levels are not counted, so rates compare within a
// pair but not as work done across different operations.
void set_rate(benchmark::State &state) {
	state.counters["MPix/s"] = benchmark::Counter(double(SIDE) * SIDE * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

/* Resize, bilinear ---------------------------------------------------------- */

void BM_Image_ResizeBilinear(benchmark::State &state) {
	Image img = make_image(Image::FORMAT_RGBA, 4);
	for (auto _ : state) {
		Image out = img.resized(OUT_SIDE, OUT_SIDE, Image::INTERPOLATE_BILINEAR);
		benchmark::DoNotOptimize(out.get_width());
	}
	set_rate(state);
}
BENCHMARK(BM_Image_ResizeBilinear)->Unit(benchmark::kMillisecond);

// The same resampling with float weights on std::vector, no fixed point.
void BM_StdVector_ResizeBilinearFloat(benchmark::State &state) {
	std::vector<uint8_t> src = random_bytes((size_t)SIDE * SIDE * 4);
	for (auto _ : state) {
		// Allocated inside the loop because resized() also has to produce a new image each time.
		std::vector<uint8_t> dst((size_t)OUT_SIDE * OUT_SIDE * 4);
		for (int i = 0; i < OUT_SIDE; i++) {
			// Maps an output row to a source position by its top edge, not its centre. Row 1 gives
			// 2048 / 1448 = 1.414, so y0 is 1, y1 is 2 and wy is 0.414. The last row, 1447, gives
			// about 2046.6, so the clamp of y1 would only act if OUT_SIDE were at least SIDE.
			float fy = float(i) * SIDE / OUT_SIDE;
			int y0 = (int)fy, y1 = y0 + 1 < SIDE ? y0 + 1 : SIDE - 1;
			float wy = fy - y0;
			for (int j = 0; j < OUT_SIDE; j++) {
				float fx = float(j) * SIDE / OUT_SIDE;
				int x0 = (int)fx, x1 = x0 + 1 < SIDE ? x0 + 1 : SIDE - 1;
				float wx = fx - x0;
				for (int c = 0; c < 4; c++) {
					// Blends along x first, once on row y0 and once on row y1; the two results are
					// then blended along y. With wx 0.25, bytes 100 and 200 give 125. The final
					// cast truncates instead of rounding.
					float a = src[((size_t)y0 * SIDE + x0) * 4 + c] * (1 - wx) + src[((size_t)y0 * SIDE + x1) * 4 + c] * wx;
					float b = src[((size_t)y1 * SIDE + x0) * 4 + c] * (1 - wx) + src[((size_t)y1 * SIDE + x1) * 4 + c] * wx;
					dst[((size_t)i * OUT_SIDE + j) * 4 + c] = (uint8_t)(a * (1 - wy) + b * wy);
				}
			}
		}
		benchmark::DoNotOptimize(dst.data());
	}
	set_rate(state);
}
BENCHMARK(BM_StdVector_ResizeBilinearFloat)->Unit(benchmark::kMillisecond);

/* Mipmap generation ----------------------------------------------------------- */

void BM_Image_GenerateMipmaps(benchmark::State &state) {
	Image img = make_image(Image::FORMAT_RGBA, 4);
	for (auto _ : state) {
		// Drops the chain made by the previous iteration, so that each one generates all levels
		// again from the full-size picture. The clearing is part of the measured time.
		img.clear_mipmaps();
		Error err = img.generate_mipmaps();
		benchmark::DoNotOptimize(err);
	}
	set_rate(state);
}
BENCHMARK(BM_Image_GenerateMipmaps)->Unit(benchmark::kMillisecond);

// Full chain of 2x2 box filters into one std::vector.
void BM_StdVector_BoxMipmaps(benchmark::State &state) {
	std::vector<uint8_t> buf = random_bytes((size_t)SIDE * SIDE * 4);
	size_t level0 = buf.size();
	for (auto _ : state) {
		buf.resize(level0);
		// Room for all smaller levels: they add up to (level0 - 4) / 3 = 5592404 bytes, just under
		// level0 / 3 + 4. Shrinking first makes this call zero the tail every time, while the
		// capacity is kept after the first iteration.
		buf.resize(level0 + level0 / 3 + 4);
		size_t src = 0, dst = level0;
		// Runs for w = 2048 down to 2, writing 11 levels, the last of 1x1. Source and destination
		// are offsets into one buffer, and each level lies wholly behind the one it is read from.
		for (int w = SIDE; w > 1; w /= 2) {
			int hw = w / 2;
			for (int y = 0; y < hw; y++)
				for (int x = 0; x < hw; x++)
					for (int c = 0; c < 4; c++) {
						// Channel c of the block's top left pixel; adding 4 reaches the pixel to
						// the right and adding row the one below. The sum is at most 1020 and is
						// computed as int, so it cannot overflow a byte; the shift rounds down, so
						// 1, 2, 2 and 2 give 1.
						size_t s = src + ((size_t)(2 * y) * w + 2 * x) * 4 + c;
						size_t row = (size_t)w * 4;
						buf[dst + ((size_t)y * hw + x) * 4 + c] = (uint8_t)((buf[s] + buf[s + 4] + buf[s + row] + buf[s + row + 4]) >> 2);
					}
			src = dst;
			dst += (size_t)hw * hw * 4;
		}
		benchmark::DoNotOptimize(buf.data());
	}
	set_rate(state);
}
BENCHMARK(BM_StdVector_BoxMipmaps)->Unit(benchmark::kMillisecond);

/* Format conversion ----------------------------------------------------------- */

void BM_Image_ConvertRGBAToRGB(benchmark::State &state) {
	Image img = make_image(Image::FORMAT_RGBA, 4);
	for (auto _ : state) {
		Image out = img.converted(Image::FORMAT_RGB);
		benchmark::DoNotOptimize(out.get_format());
	}
	set_rate(state);
}
BENCHMARK(BM_Image_ConvertRGBAToRGB)->Unit(benchmark::kMillisecond);

void BM_Image_ConvertRGBToRGBA(benchmark::State &state) {
	Image img = make_image(Image::FORMAT_RGB, 3);
	for (auto _ : state) {
		Image out = img.converted(Image::FORMAT_RGBA);
		benchmark::DoNotOptimize(out.get_format());
	}
	set_rate(state);
}
BENCHMARK(BM_Image_ConvertRGBToRGBA)->Unit(benchmark::kMillisecond);

// Peer of BM_Image_ConvertRGBAToRGB: copies three of every four bytes and skips alpha. The
// destination is allocated and zeroed in each iteration, which counts towards its time.
void BM_StdVector_RGBAToRGB(benchmark::State &state) {
	std::vector<uint8_t> src = random_bytes((size_t)SIDE * SIDE * 4);
	for (auto _ : state) {
		std::vector<uint8_t> dst((size_t)SIDE * SIDE * 3);
		for (size_t i = 0; i < (size_t)SIDE * SIDE; i++) {
			dst[i * 3] = src[i * 4];
			dst[i * 3 + 1] = src[i * 4 + 1];
			dst[i * 3 + 2] = src[i * 4 + 2];
		}
		benchmark::DoNotOptimize(dst.data());
	}
	set_rate(state);
}
BENCHMARK(BM_StdVector_RGBAToRGB)->Unit(benchmark::kMillisecond);

void BM_StdVector_RGBToRGBA(benchmark::State &state) {
	std::vector<uint8_t> src = random_bytes((size_t)SIDE * SIDE * 3);
	for (auto _ : state) {
		std::vector<uint8_t> dst((size_t)SIDE * SIDE * 4);
		for (size_t i = 0; i < (size_t)SIDE * SIDE; i++) {
			dst[i * 4] = src[i * 3];
			dst[i * 4 + 1] = src[i * 3 + 1];
			dst[i * 4 + 2] = src[i * 3 + 2];
			// The source has no alpha, so every pixel is made opaque.
			dst[i * 4 + 3] = 255;
		}
		benchmark::DoNotOptimize(dst.data());
	}
	set_rate(state);
}
BENCHMARK(BM_StdVector_RGBToRGBA)->Unit(benchmark::kMillisecond);

} // namespace
