/*************************************************************************/
/*  test_resource_format_wav.cpp                                         */
/*************************************************************************/
// The WAV loader: every PCM width to exact samples, the chunk walk (pads,
// loops, repeated chunks), and files it refuses or that lie about sizes.

#include "scene/io/resource_format_wav.h"

#include "scene/resources/sample.h"
#include "scene/resources/sample_test_env.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "wav_test_file.h"

#include <string.h>

namespace {

// Each test builds a file in memory, passes it through load and inspects the Sample, or compares
// the captured errors when the result is null. The server used in the checks comes from the base
// fixture.
struct WavLoaderTest : public SampleServerFixture {
	varlo_test::TempDir dir{ "varlo_wav" };
	ResourceFormatLoaderWAV loader;

	// The same file name is reused for each call. wav_write truncates it on opening, so a short
	// file keeps no tail of a longer one before it. A failed write is recorded as a test failure,
	// but the load still runs.
	Ref<Sample> load(const WavBytes &p_bytes) {
		const std::string path = dir.file("in.wav");
		EXPECT_TRUE(wav_write(path, p_bytes));
		return loader.load(String(path.c_str()));
	}
};

// The stored 16-bit values of a sample.
std::vector<int16_t> wav_values16(const Ref<Sample> &p_sample) {
	const std::vector<uint8_t> bytes = sample_test_vector(p_sample->get_data());
	// Two bytes make one value, and an odd last byte would be dropped. The bytes are copied with
	// memcpy, not read through a cast pointer, which avoids alignment and aliasing trouble.
	std::vector<int16_t> out(bytes.size() / 2);
	memcpy(out.data(), bytes.data(), out.size() * 2);
	return out;
}

TEST_F(WavLoaderTest, EveryWidthLoadsToExactSamples) {
	// Eight-bit input is unsigned around 0x80, so 0x80 becomes 0 and 0x00 becomes -128. The 24 and
	// 32 bit widths keep their top 16 bits without rounding: 0x123456 gives 0x1234, 0x0001ffff
	// gives 1, and 0xfedcba gives 0xfedc, which is -0x0124.
	const struct Row {
		int bits, channels;
		std::vector<uint32_t> in; // one value per sample, in file order
		Sample::Format format;
		std::vector<int> out;
	} rows[] = {
		{ 8, 1, { 0x80, 0x00, 0xff, 0x81 }, Sample::FORMAT_PCM8, { 0, -128, 127, 1 } },
		{ 8, 2, { 0x80, 0x00, 0xff, 0x7f }, Sample::FORMAT_PCM8, { 0, -128, 127, -1 } },
		{ 16, 1, { 0x7fff, 0x8000, 0xffff, 0x0001 }, Sample::FORMAT_PCM16, { 32767, -32768, -1, 1 } },
		{ 16, 2, { 0x1234, 0xedcc, 0, 5 }, Sample::FORMAT_PCM16, { 0x1234, -0x1234, 0, 5 } },
		{ 24, 1, { 0x7fffff, 0x800000, 0x000001, 0xffffff }, Sample::FORMAT_PCM16, { 32767, -32768, 0, -1 } },
		{ 24, 2, { 0x123456, 0x00ff00, 0xfedcba, 0x000100 }, Sample::FORMAT_PCM16, { 0x1234, 0x00ff, -0x0124, 1 } },
		{ 32, 1, { 0x7fffffff, 0x80000000, 0x0001ffff, 0xffff0000 }, Sample::FORMAT_PCM16, { 32767, -32768, 1, -1 } },
		{ 32, 2, { 0x12345678, 0, 0xfffeffff, 0x00010000 }, Sample::FORMAT_PCM16, { 0x1234, 0, -2, 1 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.bits) + " bits, " + std::to_string(row.channels) + " channels");
		WavBytes data;
		// wav_put writes the low byte first, so 0x123456 at 24 bits goes into the file as 56 34
		// 12.
		for (uint32_t v : row.in)
			wav_put(&data, v, row.bits / 8);
		Ref<Sample> s = load(wav_file({ wav_fmt(1, row.channels, 22050, row.bits), wav_chunk("data", data) }));
		ASSERT_TRUE(s.is_valid());
		EXPECT_EQ(s->get_format(), row.format);
		EXPECT_EQ(s->is_stereo(), row.channels == 2);
		// Length counts frames, not values: the four values of a stereo row make two frames.
		EXPECT_EQ(s->get_length(), 4 / row.channels);
		EXPECT_EQ(s->get_mix_rate(), 22050);
		EXPECT_EQ(server->sample_get_mix_rate(s->get_rid()), 22050);
		std::vector<int> got;
		if (row.format == Sample::FORMAT_PCM8) {
			// The 8 bit data is stored signed, so the cast is needed to read a byte of 0x80 as
			// -128 and not 128.
			for (uint8_t b : sample_test_vector(s->get_data()))
				got.push_back(int8_t(b));
		} else {
			for (int16_t v : wav_values16(s))
				got.push_back(v);
		}
		EXPECT_EQ(got, row.out);
	}
}

// What the walk makes of chunk order, pads, repeats and loop records.
TEST_F(WavLoaderTest, ChunkWalkFindsLoopsPastPadsAndSkipsRepeats) {
	const WavBytes fmt16 = wav_fmt(1, 1, 8000, 16);
	// 1001 bytes hold 500 mono 16 bit frames and one spare byte, and wav_chunk adds a pad after
	// them. A walk that ignored the pad would look for the "smpl" identifier one byte too early
	// and miss the loop.
	const WavBytes odd(1001, 0x11);
	const WavBytes four = { 1, 0, 2, 0, 3, 0, 4, 0 };
	// Loop type 0 loads as forward, while 1 and 2 both load as ping-pong. Loop points are kept as
	// written, even an end of 99 on a 4 frame sample or a loop with no sound at all. The second
	// "fmt " chunk carries a format code that would be refused if it were read, so a clean load
	// proves it was skipped. Five bytes of 24 bit stereo are less than one 6 byte frame, hence
	// length 0.
	const struct Row {
		const char *name;
		WavBytes file;
		int length;
		Sample::LoopFormat loop;
		int begin, end;
	} rows[] = {
		{ "odd data, smpl after its pad", wav_file({ fmt16, wav_chunk("data", odd), wav_smpl(1, 0, 3, 400) }), 500, Sample::LOOP_FORWARD, 3, 400 },
		{ "smpl before data", wav_file({ wav_smpl(1, 0, 1, 3), fmt16, wav_chunk("data", four) }), 4, Sample::LOOP_FORWARD, 1, 3 },
		{ "no loop records", wav_file({ fmt16, wav_chunk("data", four), wav_smpl(0, 0, 1, 3) }), 4, Sample::LOOP_NONE, 0, 0 },
		{ "backward loop", wav_file({ fmt16, wav_chunk("data", four), wav_smpl(1, 2, 0, 2) }), 4, Sample::LOOP_PING_PONG, 0, 2 },
		{ "last smpl wins", wav_file({ wav_smpl(1, 0, 0, 1), fmt16, wav_chunk("data", four), wav_smpl(2, 1, 1, 2) }), 4, Sample::LOOP_PING_PONG, 1, 2 },
		{ "loop kept past the length", wav_file({ fmt16, wav_chunk("data", four), wav_smpl(1, 0, 2, 99) }), 4, Sample::LOOP_FORWARD, 2, 99 },
		{ "second fmt and data skipped", wav_file({ fmt16, wav_chunk("data", four), wav_fmt(3, 2, 1, 8), wav_chunk("data", odd) }), 4, Sample::LOOP_NONE, 0, 0 },
		{ "fmt with 2 extension bytes", wav_file({ wav_fmt(1, 1, 8000, 16, 2), wav_chunk("data", four) }), 4, Sample::LOOP_NONE, 0, 0 },
		{ "fmt with 24 extension bytes", wav_file({ wav_fmt(1, 1, 8000, 16, 24), wav_chunk("LIST", { 1, 2, 3 }), wav_chunk("data", four) }), 4, Sample::LOOP_NONE, 0, 0 },
		{ "data shorter than a frame", wav_file({ wav_fmt(1, 2, 8000, 24), wav_chunk("data", { 1, 2, 3, 4, 5 }) }), 0, Sample::LOOP_NONE, 0, 0 },
		{ "no data chunk", wav_file({ fmt16, wav_smpl(1, 0, 5, 6) }), 0, Sample::LOOP_FORWARD, 5, 6 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		varlo_test::OutputCapture cap;
		Ref<Sample> s = load(row.file);
		ASSERT_TRUE(s.is_valid());
		// These layouts are unusual but accepted, so they must load without any report.
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
		EXPECT_EQ(s->get_length(), row.length);
		// A server sample exists only when there is at least one frame, so callers can meet a
		// valid Sample whose RID is not.
		EXPECT_EQ(s->get_rid().is_valid(), row.length > 0);
		EXPECT_EQ(s->get_loop_format(), row.loop);
		EXPECT_EQ(s->get_loop_begin(), row.begin);
		EXPECT_EQ(s->get_loop_end(), row.end);
		// The length picks the expected content: 4 means the bytes of four, read as 1 to 4, and
		// 500 means the repeated 0x11 bytes, read as 0x1111. Rows of length 0 have no values to
		// compare.
		if (row.length == 4) {
			EXPECT_EQ(wav_values16(s), (std::vector<int16_t>{ 1, 2, 3, 4 }));
		} else if (row.length == 500) {
			EXPECT_EQ(wav_values16(s), std::vector<int16_t>(500, 0x1111));
		}
	}
}

// Formats the loader cannot play used to give a silent Sample that the
// resource cache kept as a good load; they give nothing, with the report.
TEST_F(WavLoaderTest, UnplayableFormatsGiveNoSample) {
	// The data is the same in all rows, so the refusal comes from the "fmt " fields or, in the
	// last row, from the order of the chunks.
	const WavBytes data = wav_chunk("data", { 1, 0, 2, 0 });
	const std::string not_pcm = "Format not supported for WAVE file (not PCM). Save WAVE files as uncompressed PCM instead.";
	const std::string channels = "Format not supported for WAVE file (not stereo or mono)";
	const std::string bits = "Strange number of bits in sample (not 8,16,24,32)";
	// The extensible code is refused although its other fields describe plain 16 bit mono. The
	// last row fails as soon as the data is met, so the valid "fmt " chunk behind it does not
	// rescue the file.
	const struct Row {
		const char *name;
		WavBytes file;
		std::string error;
	} rows[] = {
		{ "float", wav_file({ wav_fmt(3, 1, 8000, 32), data }), not_pcm },
		{ "extensible", wav_file({ wav_fmt(0xfffe, 1, 8000, 16, 24), data }), not_pcm },
		{ "no channels", wav_file({ wav_fmt(1, 0, 8000, 16), data }), channels },
		{ "six channels", wav_file({ wav_fmt(1, 6, 8000, 16), data }), channels },
		{ "12 bits", wav_file({ wav_fmt(1, 1, 8000, 12), data }), bits },
		{ "0 bits", wav_file({ wav_fmt(1, 1, 8000, 0), data }), bits },
		{ "data before fmt", wav_file({ data, wav_fmt(1, 1, 8000, 16) }), "'data' chunk before 'format' chunk found." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		varlo_test::OutputCapture cap;
		EXPECT_TRUE(load(row.file).is_null());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.error });
	}
}

// Cut short or lying files: refused without reading or allocating past what
// the file holds.
TEST_F(WavLoaderTest, BrokenFilesAreRefused) {
	const WavBytes fmt = wav_fmt(1, 2, 8000, 16);
	WavBytes cut = wav_file({ fmt, wav_chunk("data", WavBytes(400, 7)) });
	// The chunk still claims 400 bytes but only 397 remain. 400 is even, so there is no pad byte
	// and the three removed bytes are sound data.
	cut.resize(cut.size() - 3);
	WavBytes not_riff = wav_file({ fmt });
	// Only the fourth letter really changes, turning the identifier into "RIFX".
	not_riff[0] = 'R', not_riff[1] = 'I', not_riff[2] = 'F', not_riff[3] = 'X';
	WavBytes not_wave = wav_file({ fmt });
	// Bytes 8 to 11 hold "WAVE", so this changes its last letter and leaves the outer RIFF header
	// intact.
	not_wave[11] = 'F';
	const std::string failed = "Method/Function Failed, returning: RES()";
	const struct Row {
		const char *name;
		WavBytes file;
	} rows[] = {
		{ "data cut short", cut },
		{ "data claims 4 GiB", wav_file({ fmt, wav_chunk("data", WavBytes(8, 1), 0xffffffffu) }) },
		{ "not RIFF", not_riff },
		{ "not WAVE", not_wave },
		{ "shorter than a header", WavBytes{ 'R', 'I', 'F', 'F', 0 } },
		{ "empty", WavBytes() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		varlo_test::OutputCapture cap;
		EXPECT_TRUE(load(row.file).is_null());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ failed });
	}
	// This path is never written, so it cannot go through load. Failing to open is reported by a
	// different check from the one that refuses bad content, hence the other message.
	varlo_test::OutputCapture cap;
	EXPECT_TRUE(loader.load(String(dir.file("missing.wav").c_str())).is_null());
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' err!=OK ' is true. returned: RES()" });
}

// Chunk sizes that do not fit: a "fmt " chunk too short for its fields, or
// any chunk before the sound that runs past the end of the file, refuses
// the file (no field is read from the next chunk, nothing is sized by the
// claim); past the sound, such a chunk only ends the walk.
TEST_F(WavLoaderTest, ChunkSizesThatDoNotFitTheFile) {
	const WavBytes fmt = wav_fmt(1, 1, 8000, 16);
	// The 16 payload bytes without the 8 byte chunk header, so that rows can wrap them again under
	// a false size or cut them short.
	const WavBytes fields(fmt.begin() + 8, fmt.end());
	const WavBytes data = wav_chunk("data", { 1, 0, 2, 0, 3, 0, 4, 0 });
	// The file with the size of the chunk at p_at (from the file's start)
	// set to claim p_past bytes more than the file holds after it.
	auto past_end = [](WavBytes p_file, size_t p_at, uint32_t p_past) {
		// Bytes left after the chunk's header, plus the excess. For the 52 byte whole file with
		// p_at 12 and p_past 1 this is 52 - 20 + 1 = 33, one more than the 32 bytes that follow.
		const uint32_t claim = uint32_t(p_file.size() - (p_at + 8)) + p_past;
		// The size field sits 4 bytes into the chunk, low byte first. The file was passed by
		// value, so whole stays usable for the other rows.
		for (int i = 0; i < 4; i++)
			p_file[p_at + 4 + i] = uint8_t(claim >> (8 * i));
		return p_file;
	};
	const WavBytes whole = wav_file({ fmt, data });
	// The 12 bytes of "RIFF", size and "WAVE" plus the 24 byte "fmt " chunk put the next chunk at
	// 36. Adding the 16 bytes of data gives 52, where a third chunk starts.
	const size_t after_fmt = 12 + fmt.size();
	// The 14 byte "fmt " chunk lacks just the bit depth, which is the last field. The claim of
	// 0xfffffff0 tests the end calculation: added to the payload's offset 20 in 32 bits it would
	// wrap to 4 and seem to fit. The last row fixes the limit as inclusive, since a chunk may end
	// exactly where the file does.
	const struct Row {
		const char *name;
		WavBytes file;
		bool loads;
	} rows[] = {
		{ "fmt claims 4 of its 16 bytes", wav_file({ wav_chunk("fmt ", fields, 4), data }), false },
		{ "fmt holds 14 bytes", wav_file({ wav_chunk("fmt ", WavBytes(fields.begin(), fields.begin() + 14)), data }), false },
		{ "fmt holds nothing", wav_file({ wav_chunk("fmt ", {}), data }), false },
		{ "fmt one byte past the file", past_end(whole, 12, 1), false },
		{ "fmt claims 4 GiB", wav_file({ wav_chunk("fmt ", fields, 0xffffffffu), data }), false },
		{ "fmt claims 4 GiB less 16", wav_file({ wav_chunk("fmt ", fields, 0xfffffff0u), data }), false },
		{ "smpl before data past the file", past_end(wav_file({ fmt, wav_smpl(1, 0, 1, 2), data }), after_fmt, 1), false },
		{ "unknown chunk before data claims 4 GiB", wav_file({ fmt, wav_chunk("junk", { 9, 9 }, 0xffffffffu), data }), false },
		{ "LIST after data past the file", past_end(wav_file({ fmt, data, wav_chunk("LIST", { 5, 6 }) }), after_fmt + data.size(), 100), true },
		{ "second fmt after data claims 4 GiB", wav_file({ fmt, data, wav_chunk("fmt ", fields, 0xffffffffu) }), true },
		{ "data ends the file exactly", whole, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		varlo_test::OutputCapture cap;
		Ref<Sample> s = load(row.file);
		if (!row.loads) {
			EXPECT_TRUE(s.is_null());
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Method/Function Failed, returning: RES()" });
			continue;
		}
		ASSERT_TRUE(s.is_valid());
		// A chunk that overruns the file after the sound ends the walk silently, so these rows
		// must show no error as well as intact samples.
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
		EXPECT_EQ(s->get_mix_rate(), 8000);
		EXPECT_EQ(wav_values16(s), (std::vector<int16_t>{ 1, 2, 3, 4 }));
	}
}

TEST_F(WavLoaderTest, AnswersForWavPathsAndSamples) {
	EXPECT_EQ(loader.get_resource_type("res://a.wav"), "Sample");
	EXPECT_EQ(loader.get_resource_type("res://a.WAV"), "Sample");
	// The whole extension has to match, apart from case, so ".wave" is not taken for ".wav".
	EXPECT_EQ(loader.get_resource_type("res://a.wave"), "");
	EXPECT_TRUE(loader.handles_type("Sample"));
	EXPECT_FALSE(loader.handles_type("Resource"));
	List<String> ext;
	loader.get_recognized_extensions(&ext);
	// A fatal check, because front() is dereferenced next and an empty list has no first element.
	ASSERT_EQ(ext.size(), 1);
	EXPECT_EQ(ext.front()->get(), "wav");
}

} // namespace
