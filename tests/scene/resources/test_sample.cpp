/*************************************************************************/
/*  test_sample.cpp                                                      */
/*************************************************************************/
// Sample: the server sample it owns, the settings it keeps where the server
// refuses them, and its stored "data" form.

#include "scene/resources/sample.h"

#include "sample_test_env.h"
#include "support/test_env.h"

namespace {

using SampleTest = SampleServerFixture;

TEST_F(SampleTest, NewSampleHoldsNothing) {
	Ref<Sample> s = memnew(Sample);
	EXPECT_EQ(s->get_format(), Sample::FORMAT_PCM8);
	EXPECT_FALSE(s->is_stereo());
	EXPECT_EQ(s->get_length(), 0);
	EXPECT_EQ(s->get_mix_rate(), 44100);
	EXPECT_EQ(s->get_loop_format(), Sample::LOOP_NONE);
	EXPECT_EQ(s->get_loop_begin(), 0);
	EXPECT_EQ(s->get_loop_end(), 0);
	EXPECT_FALSE(s->get_rid().is_valid());
	EXPECT_EQ(s->get_data().size(), 0);
	EXPECT_EQ(s->get_base_extension(), "smp");
}

// The server takes exactly the byte count of the format, channels and
// length, and nothing one byte shorter.
TEST_F(SampleTest, CreateSizesTheServerSample) {
	const struct Row {
		Sample::Format format;
		bool stereo;
		int length;
		int bytes;
	} rows[] = {
		{ Sample::FORMAT_PCM16, true, 100, 400 },
		{ Sample::FORMAT_PCM16, false, 3, 6 },
		{ Sample::FORMAT_PCM8, false, 100, 100 },
		{ Sample::FORMAT_PCM8, true, 7, 14 },
		{ Sample::FORMAT_IMA_ADPCM, false, 101, 55 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.bytes);
		Ref<Sample> s = memnew(Sample);
		s->create(row.format, row.stereo, row.length);
		ASSERT_TRUE(s->get_rid().is_valid());
		std::vector<uint8_t> bytes(row.bytes);
		for (int i = 0; i < row.bytes; i++)
			bytes[i] = uint8_t(i * 7 + 1);
		s->set_data(sample_test_bytes(bytes));
		EXPECT_EQ(sample_test_vector(s->get_data()), bytes);

		varlo_test::OutputCapture cap;
		s->set_data(sample_test_bytes(std::vector<uint8_t>(row.bytes - 1, 9)));
		EXPECT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(sample_test_vector(s->get_data()), bytes);
	}
}

// The resource keeps what it was given; create resets rate and loop, and a
// replaced server sample is freed (the store's leak report would say).
TEST_F(SampleTest, SettingsStayAsGivenAndCreateResetsThem) {
	Ref<Sample> s = memnew(Sample);
	s->set_mix_rate(22050);
	EXPECT_EQ(s->get_mix_rate(), 22050);
	s->create(Sample::FORMAT_PCM16, false, 100);
	EXPECT_EQ(s->get_mix_rate(), 44100);
	const RID first = s->get_rid();

	s->set_loop_format(Sample::LOOP_PING_PONG);
	s->set_loop_begin(10);
	s->set_loop_end(1000);
	EXPECT_EQ(s->get_loop_end(), 1000);
	EXPECT_EQ(server->sample_get_loop_end(first), 100);
	EXPECT_EQ(server->sample_get_loop_format(first), AS::SAMPLE_LOOP_PING_PONG);

	s->create(Sample::FORMAT_PCM8, true, 0);
	EXPECT_EQ(s->get_rid(), first);
	EXPECT_EQ(s->get_format(), Sample::FORMAT_PCM16);

	s->create(Sample::FORMAT_PCM8, true, 5);
	EXPECT_NE(s->get_rid(), first);
	EXPECT_EQ(s->get_loop_format(), Sample::LOOP_NONE);
	EXPECT_EQ(s->get_loop_begin(), 0);
	EXPECT_EQ(s->get_loop_end(), 0);
	EXPECT_EQ(server->sample_get_length(s->get_rid()), 5);
}

// A format or loop format no enumerator names, as a script passes one, is
// refused and changes nothing: it used to be stored and handed on.
TEST_F(SampleTest, UnknownFormatsAreRefused) {
	Ref<Sample> s = memnew(Sample);
	s->create(Sample::FORMAT_PCM16, false, 10);
	s->set_loop_format(Sample::LOOP_FORWARD);
	const RID rid = s->get_rid();
	for (int bad : { 3, -1, -249, 1000000 }) {
		SCOPED_TRACE(bad);
		varlo_test::OutputCapture cap;
		s->call("set_loop_format", bad);
		s->call("create", bad, false, 4);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Index p_format out of size (3).", "Index p_format out of size (3)." }));
		EXPECT_EQ(s->get_loop_format(), Sample::LOOP_FORWARD);
		EXPECT_EQ(server->sample_get_loop_format(rid), AS::SAMPLE_LOOP_FORWARD);
		EXPECT_EQ(s->get_format(), Sample::FORMAT_PCM16);
		EXPECT_EQ(s->get_rid(), rid);
	}
}

TEST_F(SampleTest, StoredFormRestoresFormatChannelsAndBytes) {
	Ref<Sample> a = memnew(Sample);
	a->create(Sample::FORMAT_PCM16, false, 3);
	const std::vector<uint8_t> bytes = { 1, 2, 3, 4, 0xff, 0x80 };
	a->set_data(sample_test_bytes(bytes));
	a->set_mix_rate(8000);
	const Dictionary d = a->get("data");
	EXPECT_EQ(String(d["format"]), "pcm16");
	EXPECT_EQ(bool(d["stereo"]), false);
	EXPECT_EQ(int(d["length"]), 3);
	EXPECT_EQ(String(d["packing"]), "raw");

	Ref<Sample> b = memnew(Sample);
	b->set_mix_rate(8000);
	b->set("data", d);
	EXPECT_EQ(b->get_format(), Sample::FORMAT_PCM16);
	EXPECT_FALSE(b->is_stereo());
	EXPECT_EQ(b->get_length(), 3);
	EXPECT_EQ(b->get_mix_rate(), 44100);
	EXPECT_EQ(sample_test_vector(b->get_data()), bytes);
}

TEST_F(SampleTest, StoredFormRefusalsChangeNothing) {
	auto good = [] {
		Dictionary d;
		d["packing"] = "raw";
		d["stereo"] = true;
		d["format"] = "pcm8";
		d["length"] = 2;
		d["data"] = sample_test_bytes({ 1, 2, 3, 4 });
		return d;
	};
	const struct Row {
		const char *key;
		const char *value; // nullptr: the key is left out
		const char *error;
	} rows[] = {
		{ "packing", "zip", "Method/Function Failed." },
		{ "packing", nullptr, "Condition ' !p_data.has(\"packing\") ' is true." },
		{ "stereo", nullptr, "Condition ' !p_data.has(\"stereo\") ' is true." },
		{ "format", nullptr, "Condition ' !p_data.has(\"format\") ' is true." },
		{ "length", nullptr, "Condition ' !p_data.has(\"length\") ' is true." },
		{ "format", "PCM8", "Method/Function Failed." },
		{ "format", "float", "Method/Function Failed." },
		{ "data", nullptr, "Condition ' !p_data.has(\"data\") ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.error);
		Dictionary d = good();
		if (row.value)
			d[row.key] = row.value;
		else
			d.erase(row.key);
		Ref<Sample> s = memnew(Sample);
		varlo_test::OutputCapture cap;
		s->set("data", d);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.error });
		EXPECT_FALSE(s->get_rid().is_valid());
		EXPECT_EQ(s->get_length(), 0);
	}
	Ref<Sample> s = memnew(Sample);
	s->set("data", good());
	EXPECT_EQ(sample_test_vector(s->get_data()), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
}

} // namespace
