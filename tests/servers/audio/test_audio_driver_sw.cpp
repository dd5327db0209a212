/*************************************************************************/
/*  test_audio_driver_sw.cpp                                             */
/*************************************************************************/
#include "servers/audio/audio_driver_sw.h"

#include "core/globals.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A driver with no device: its format is whatever the test sets, and it lets
// the test reach the shared period helpers and the mixing entry point.
class ProbeDriver : public AudioDriverSW {
public:
	OutputFormat format = OUTPUT_STEREO;

	const char *get_name() const override { return "Probe"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return 44100; }
	OutputFormat get_output_format() const override { return format; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}

	using AudioDriverSW::audio_server_process;
	using AudioDriverSW::get_output_latency;
	using AudioDriverSW::get_period_frames;
	uint64_t mix_amount() const { return _mix_amount; }
	uint64_t last_mix_time() const { return _last_mix_time; }
};

struct MixCall {
	int calls = 0;
	int frames = 0;
	int32_t *buffer = nullptr;
};

void record_mix(void *p_userdata, int32_t *p_buffer, int p_frames) {
	MixCall *call = (MixCall *)p_userdata;
	call->calls++;
	call->frames = p_frames;
	call->buffer = p_buffer;
	p_buffer[0] = 0x12345678;
}

} // namespace

TEST(AudioServerSW, PeriodIsTheNextPowerOfTwoOfTheLatency) {
	struct Row {
		uint32_t rate;
		int latency_ms;
		uint32_t frames;
	};
	const Row rows[] = {
		{ 44100, 25, 2048 }, // 1102 frames
		{ 48000, 10, 512 }, // 480 frames
		{ 32000, 32, 1024 }, // exactly 1024: kept
		{ 44100, 1, 64 }, // 44 frames
		{ 8000, 1, 8 }, // exactly 8
		{ 192000, 10000, 2097152 }, // the longest latency taken
		{ 44100, 10000, 524288 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.rate << " Hz, " << r.latency_ms << " ms");
		EXPECT_EQ(ProbeDriver::get_period_frames(r.rate, r.latency_ms), r.frames);
	}
}

TEST(AudioServerSW, OutputLatencyOutsideOneToTenThousandMillisecondsIsRefused) {
	struct Row {
		int setting;
		int latency;
		bool reported;
	};
	// 0 would make an empty period, a negative or a huge one a period of
	// gigabytes once taken as unsigned.
	const Row rows[] = {
		{ 25, 25, false },
		{ 10, 10, false },
		{ 1, 1, false },
		{ 10000, 10000, false },
		{ 0, 25, true },
		{ -5, 25, true },
		{ 10001, 25, true },
		{ 100000, 25, true },
	};
	Globals *g = memnew(Globals);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.setting);
		g->set("audio/output_latency", r.setting);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(ProbeDriver::get_output_latency(), r.latency);
		std::vector<std::string> expected;
		if (r.reported)
			expected.push_back("Condition ' latency < 1 || latency > AUDIO_MAX_LATENCY_MS ' is true. returned: AUDIO_DEFAULT_LATENCY_MS");
		EXPECT_EQ(cap.errors(), expected);
	}
	// Unset: the default, stored for the project.
	g->clear("audio/output_latency");
	EXPECT_EQ(ProbeDriver::get_output_latency(), 25);
	EXPECT_EQ(int(g->get("audio/output_latency")), 25);
	memdelete(g);
}

TEST(AudioServerSW, WithoutAMixerAPeriodIsSilenceOfTheDriversChannels) {
	struct Row {
		AudioDriverSW::OutputFormat format;
		int channels;
	};
	const Row rows[] = {
		{ AudioDriverSW::OUTPUT_MONO, 1 },
		{ AudioDriverSW::OUTPUT_STEREO, 2 },
		{ AudioDriverSW::OUTPUT_QUAD, 4 },
		{ AudioDriverSW::OUTPUT_5_1, 6 },
	};
	AudioDriverSW::set_mix_func(nullptr, nullptr);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.channels);
		ProbeDriver d;
		d.format = r.format;
		const int frames = 5;
		std::vector<int32_t> buf(frames * r.channels + 1, 0x7f7f7f7f);
		d.audio_server_process(frames, buf.data());
		std::vector<int32_t> expected(frames * r.channels, 0);
		expected.push_back(0x7f7f7f7f); // past the period: untouched
		EXPECT_EQ(buf, expected);
		EXPECT_EQ(d.mix_amount(), 5u);
	}
}

TEST(AudioServerSW, TheMixerFillsThePeriodAndTheFlagAccountsTheFrames) {
	ProbeDriver d;
	MixCall call;
	AudioDriverSW::set_mix_func(record_mix, &call);
	std::vector<int32_t> buf(8, 0);

	d.audio_server_process(4, buf.data());
	EXPECT_EQ(call.calls, 1);
	EXPECT_EQ(call.frames, 4);
	EXPECT_EQ(call.buffer, buf.data());
	EXPECT_EQ(buf[0], 0x12345678);
	EXPECT_EQ(d.mix_amount(), 4u);
	uint64_t stamped = d.last_mix_time();
	EXPECT_GT(stamped, 0u);

	d.audio_server_process(3, buf.data(), false);
	EXPECT_EQ(call.calls, 2);
	EXPECT_EQ(call.frames, 3);
	EXPECT_EQ(d.mix_amount(), 4u);
	EXPECT_EQ(d.last_mix_time(), stamped);

	d.audio_server_process(3, buf.data(), true);
	EXPECT_EQ(d.mix_amount(), 7u);
	AudioDriverSW::set_mix_func(nullptr, nullptr);
}

TEST(AudioServerSW, SingletonIsTheDriverLastMadeActive) {
	ProbeDriver a, b;
	EXPECT_EQ(AudioDriverSW::get_singleton(), nullptr);
	a.set_singleton();
	EXPECT_EQ(AudioDriverSW::get_singleton(), &a);
	b.set_singleton();
	EXPECT_EQ(AudioDriverSW::get_singleton(), &b);
}

TEST(AudioServerSW, ManagerKeepsTenDriversInOrderAndRefusesMore) {
	ProbeDriver d[11];
	EXPECT_EQ(AudioDriverManagerSW::get_driver_count(), 0);
	for (int i = 0; i < 10; i++)
		AudioDriverManagerSW::add_driver(&d[i]);
	varlo_test::OutputCapture cap;
	AudioDriverManagerSW::add_driver(&d[10]);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' driver_count>=MAX_DRIVERS ' is true." });
	EXPECT_EQ(AudioDriverManagerSW::get_driver_count(), 10);
	for (int i = 0; i < 10; i++)
		EXPECT_EQ(AudioDriverManagerSW::get_driver(i), &d[i]) << i;

	cap.take();
	EXPECT_EQ(AudioDriverManagerSW::get_driver(-1), nullptr);
	EXPECT_EQ(AudioDriverManagerSW::get_driver(10), nullptr);
	const std::string out_of_range = "Index p_driver out of size (driver_count).";
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ out_of_range, out_of_range }));
}
