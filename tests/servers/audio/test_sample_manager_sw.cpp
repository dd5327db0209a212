/*************************************************************************/
/*  test_sample_manager_sw.cpp                                           */
/*************************************************************************/
#include "servers/audio/sample_manager_sw.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Fills the buffer with values that count up from p_first and wrap after 255, so neighbouring
// bytes differ and a copy taken from the wrong place shows. store_bytes(200, 0x10) starts at 0x10
// and ends with 0xD6, 0xD7.
DVector<uint8_t> store_bytes(int p_count, uint8_t p_first) {
	DVector<uint8_t> bytes;
	bytes.resize(p_count);
	DVector<uint8_t>::Write w = bytes.write();
	for (int i = 0; i < p_count; i++)
		w[i] = (uint8_t)(p_first + i);
	return bytes;
}

} // namespace

TEST(SampleManagerSW, DataSizeByFormat) {
	struct Row {
		AS::SampleFormat format;
		bool stereo;
		int frames;
		int bytes;
	};
	// PCM sizes are frames x channels x bytes per value. The IMA ADPCM rows fit 4 bytes plus half
	// a byte per frame, rounded up: 10 frames give 4 + 5 = 9, 11 give 4 + 6 = 10, and no frames
	// still take the 4.
	const Row rows[] = {
		{ AS::SAMPLE_FORMAT_PCM8, false, 10, 10 },
		{ AS::SAMPLE_FORMAT_PCM8, true, 10, 20 },
		{ AS::SAMPLE_FORMAT_PCM16, false, 10, 20 },
		{ AS::SAMPLE_FORMAT_PCM16, true, 10, 40 },
		{ AS::SAMPLE_FORMAT_IMA_ADPCM, false, 10, 9 },
		{ AS::SAMPLE_FORMAT_IMA_ADPCM, false, 11, 10 },
		{ AS::SAMPLE_FORMAT_IMA_ADPCM, false, 0, 4 },
		{ AS::SAMPLE_FORMAT_PCM16, false, 0, 0 },
	};
	SampleManagerMallocSW store;
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.format << " " << r.stereo << " " << r.frames);
		RID s = store.sample_create(r.format, r.stereo, r.frames);
		ASSERT_TRUE(s.is_valid());
		EXPECT_EQ(store.sample_get_length(s), r.frames);
		EXPECT_EQ(store.sample_get_data(s).size(), r.bytes);
		// A new sample has no loop, both loop points at 0 and a rate of 44100, whatever its
		// format.
		EXPECT_EQ(store.sample_get_loop_format(s), AS::SAMPLE_LOOP_NONE);
		EXPECT_EQ(store.sample_get_loop_begin(s), 0);
		EXPECT_EQ(store.sample_get_loop_end(s), 0);
		EXPECT_EQ(store.sample_get_mix_rate(s), 44100);
		store.free(s);
	}
}

TEST(SampleManagerSW, RefusesWhatWouldSizeAWrongBlock) {
	SampleManagerMallocSW store;
	varlo_test::OutputCapture cap;
	EXPECT_FALSE(store.sample_create(AS::SAMPLE_FORMAT_IMA_ADPCM, true, 10).is_valid());
	EXPECT_FALSE(store.sample_create(AS::SAMPLE_FORMAT_PCM16, false, -1).is_valid());
	// 0x40000000 frames x 2 channels x 2 bytes is 2 to the power of 32, which would wrap to 0 in
	// 32 bits and pass for a small block.
	EXPECT_FALSE(store.sample_create(AS::SAMPLE_FORMAT_PCM16, true, 0x40000000).is_valid());
	// The messages quote the source text of each condition, so renaming a variable in the store's
	// checks changes what is expected here.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' p_format == AS::SAMPLE_FORMAT_IMA_ADPCM && p_stereo ' is true. returned: RID()",
									"Condition ' p_length < 0 ' is true. returned: RID()",
									"Condition ' n > SAMPLE_STORE_MAX_BYTES ' is true. returned: RID()",
							}));
}

// The frame after the last one is a copy of it, so the interpolating
// kernels read a real value there; the rest of the pad stays zero.
TEST(SampleManagerSW, SetDataCopiesTheLastFrameIntoThePad) {
	SampleManagerMallocSW store;
	RID s = store.sample_create(AS::SAMPLE_FORMAT_PCM16, false, 100);
	store.sample_set_data(s, store_bytes(200, 0x10));
	// 100 mono 16-bit frames fill bytes 0 to 199, so the last frame is bytes 198 and 199 and the
	// pad starts at 200.
	const uint8_t *block = (const uint8_t *)store.sample_get_data_ptr(s);
	EXPECT_EQ(block[200], block[198]);
	EXPECT_EQ(block[201], block[199]);
	for (int i = 202; i < 216; i++)
		EXPECT_EQ(block[i], 0) << i;
	// The pad is not part of the data: the size stays that of the frames.
	EXPECT_EQ(store.sample_get_data(s).size(), 200);

	// Wrong sizes leave data and pad as they were.
	varlo_test::OutputCapture cap;
	// One byte short, one byte over, then empty, which has a check of its own. The bytes start at
	// 0x80, so a write that got through would replace the 0x10 at the front of the block.
	store.sample_set_data(s, store_bytes(199, 0x80));
	store.sample_set_data(s, store_bytes(201, 0x80));
	store.sample_set_data(s, DVector<uint8_t>());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' s->length_bytes!=buff_size ' is true.",
									"Condition ' s->length_bytes!=buff_size ' is true.",
									"Condition ' buff_size==0 ' is true.",
							}));
	EXPECT_EQ(block[0], 0x10);
	EXPECT_EQ(block[200], block[198]);
	store.free(s);
}

TEST(SampleManagerSW, LoopPointsAndRate) {
	SampleManagerMallocSW store;
	RID s = store.sample_create(AS::SAMPLE_FORMAT_PCM8, false, 50);
	varlo_test::OutputCapture cap;
	// The loop begin must be a frame of the sample, 0 to 49 here, so 50 is refused and 49 is the
	// last one taken.
	store.sample_set_loop_begin(s, 50);
	store.sample_set_loop_begin(s, 49);
	// An end past the sample is cut to its length, 150 to 50, without an error; a negative end is
	// stored as given.
	store.sample_set_loop_end(s, 150);
	EXPECT_EQ(store.sample_get_loop_begin(s), 49);
	EXPECT_EQ(store.sample_get_loop_end(s), 50);
	store.sample_set_loop_end(s, -5);
	EXPECT_EQ(store.sample_get_loop_end(s), -5);
	store.sample_set_mix_rate(s, 0);
	// The rate is checked before the RID is looked up, so an invalid RID with a bad rate reports
	// the rate alone.
	store.sample_set_mix_rate(RID(), 0);
	EXPECT_EQ(store.sample_get_mix_rate(s), 44100);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Index p_pos out of size (s->length).",
									"Condition ' p_rate<1 ' is true.",
									"Condition ' p_rate<1 ' is true.",
							}));
	store.free(s);
	// Empties the capture, so that the next check sees only what is_sample prints: asking about a
	// freed RID is silent.
	cap.take();
	EXPECT_FALSE(store.is_sample(s));
	EXPECT_EQ(cap.text(), "");
	// A getter on a freed RID reports twice, once from the lookup and once from the getter itself,
	// and answers -1.
	EXPECT_EQ(store.sample_get_length(s), -1);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' !elem ' is true. returned: __null",
									"Condition ' !s ' is true. returned: -1",
							}));
}

TEST(SampleManagerSW, MixInfoIsWhatTheGettersSay) {
	SampleManagerMallocSW store;
	RID s = store.sample_create(AS::SAMPLE_FORMAT_PCM16, true, 300);
	// Begin, end and length all differ, so two fields swapped in the struct would be noticed.
	store.sample_set_loop_format(s, AS::SAMPLE_LOOP_PING_PONG);
	store.sample_set_loop_begin(s, 20);
	store.sample_set_loop_end(s, 250);
	SampleManagerSW::MixInfo info;
	ASSERT_TRUE(store.sample_get_mix_info(s, &info));
	EXPECT_EQ(info.format, AS::SAMPLE_FORMAT_PCM16);
	EXPECT_TRUE(info.stereo);
	EXPECT_EQ(info.length, 300);
	EXPECT_EQ(info.data, store.sample_get_data_ptr(s));
	EXPECT_EQ(info.loop_format, AS::SAMPLE_LOOP_PING_PONG);
	EXPECT_EQ(info.loop_begin, 20);
	EXPECT_EQ(info.loop_end, 250);
	store.free(s);
	varlo_test::OutputCapture cap;
	// For a freed sample the call answers false, prints nothing and does not write the struct; the
	// 7 is there to show that.
	SampleManagerSW::MixInfo untouched;
	untouched.length = 7;
	EXPECT_FALSE(store.sample_get_mix_info(s, &untouched));
	EXPECT_EQ(untouched.length, 7);
	EXPECT_EQ(cap.text(), "");
}

TEST(SampleManagerSW, DestructionReportsAndReleasesLeakedSamples) {
	varlo_test::OutputCapture cap;
	{
		// The inner scope destroys the store while the capture, made before it, is still
		// listening.
		SampleManagerMallocSW store;
		RID a = store.sample_create(AS::SAMPLE_FORMAT_PCM16, false, 10);
		store.sample_set_description(a, "step");
		store.sample_create(AS::SAMPLE_FORMAT_PCM8, false, 3);
	}
	std::vector<std::string> errors = cap.errors();
	ASSERT_EQ(errors.size(), 2u);
	// Sorted so that the test does not depend on the order in which the store walks its samples.
	// The sizes are in bytes: 10 frames of 16 bits make 20.
	std::sort(errors.begin(), errors.end());
	EXPECT_EQ(errors[0], "Leaked sample of size: 20 description: step");
	EXPECT_EQ(errors[1], "Leaked sample of size: 3 description: ");
}
