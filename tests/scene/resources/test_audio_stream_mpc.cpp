/*************************************************************************/
/*  test_audio_stream_mpc.cpp                                            */
/*************************************************************************/
// The Musepack stream on files mpcenc makes at test time: decoded frames
// against mpcdec's, the sample conversion, the end of the file and files it
// cannot play.

#include "scene/resources/audio_stream_mpc.h"

#include "core/globals.h"
#include "sample_test_env.h"
#include "scene/io/wav_test_file.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <math.h>

#include <fstream>
#include <iterator>

namespace {

// Shows the ring's counts.
class RingMPC : public AudioStreamMPC {
	OBJ_TYPE(RingMPC, AudioStreamMPC);

public:
	using AudioStreamResampled::get_todo;
	using AudioStreamResampled::get_total;
};

struct MPCTest : public StreamFileFixture {
	varlo_test::TempDir dir{ "varlo_mpc" };

	// p_frames stereo frames at 44100 Hz of two tones, encoded by mpcenc.
	std::string encode(const char *p_name, int p_frames) {
		WavBytes data;
		for (int i = 0; i < p_frames; i++) {
			wav_put(&data, uint16_t(int16_t(lrint(12000 * sin(2 * M_PI * 440 * i / 44100.0)))), 2);
			wav_put(&data, uint16_t(int16_t(lrint(9000 * sin(2 * M_PI * 660 * i / 44100.0)))), 2);
		}
		const std::string wav = dir.file(std::string(p_name) + ".wav");
		const std::string mpc = dir.file(std::string(p_name) + ".mpc");
		EXPECT_TRUE(wav_write(wav, wav_file({ wav_fmt(1, 2, 44100, 16), wav_chunk("data", data) })));
		int status = -1;
		varlo_test::run_command("mpcenc --silent --overwrite '" + wav + "' '" + mpc + "' 2>&1", &status);
		EXPECT_EQ(status, 0) << "mpcenc (musepack-tools) is needed";
		return mpc;
	}

	// mpcdec's 16-bit samples of the file (the WAV it writes, past its
	// 44-byte header).
	std::vector<int16_t> peer_decode(const std::string &p_mpc) {
		const std::string wav = p_mpc + ".out.wav";
		int status = -1;
		varlo_test::run_command("mpcdec '" + p_mpc + "' '" + wav + "' 2>/dev/null", &status);
		EXPECT_EQ(status, 0);
		std::ifstream in(wav, std::ios::binary);
		std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		std::vector<int16_t> out(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
		memcpy(out.data(), bytes.data() + 44, out.size() * 2);
		return out;
	}
};

TEST(AudioStreamMPCConvert, FloatsRoundHalvesAwayAndClamp) {
	const struct Row {
		float in;
		int16_t out;
	} rows[] = {
		{ 1.0f, 32767 },
		{ -1.0f, -32767 },
		{ 0.5f, 16384 },
		{ -0.5f, -16384 },
		{ 0.0f, 0 },
		{ 2.0f, 32767 },
		{ -2.0f, -32768 },
		{ INFINITY, 32767 },
		{ -INFINITY, -32768 },
		{ NAN, -32768 },
	};
	for (const Row &row : rows)
		EXPECT_EQ(AudioStreamMPC::float_to_16(row.in), row.out) << row.in;
}

// At the file's own rate the stream gives the decoded frames one frame on;
// mpcdec rounds the same floats its own way, so the two agree to one step.
TEST_F(MPCTest, DecodesWhatMpcdecDecodes) {
	const std::string mpc = encode("tones", 22050);
	const std::vector<int16_t> peer = peer_decode(mpc);
	ASSERT_GT(peer.size(), 20000u * 2);

	Ref<RingMPC> s = memnew(RingMPC);
	s->set_file(String(mpc.c_str()));
	s->get_audio_stream()->set_mix_rate(44100);
	s->play();
	s->update();
	EXPECT_GE(s->get_total(), 4608);
	std::vector<int32_t> heard;
	int32_t block[512 * 2];
	while (heard.size() < peer.size() - 2 && s->mix(block, 512)) {
		heard.insert(heard.end(), block, block + 512 * 2);
		s->update();
	}
	ASSERT_GE(heard.size(), 20000u * 2);
	int worst = 0;
	for (size_t i = 0; i < 20000 * 2; i++)
		worst = MAX(worst, abs((heard[i] >> 16) - peer[i + 2]));
	EXPECT_LE(worst, 1);
}

TEST_F(MPCTest, EndKeepsTheRingAndLoopsCount) {
	const std::string mpc = encode("short", 4410);
	Ref<RingMPC> s = memnew(RingMPC);
	s->set_file(String(mpc.c_str()));
	s->play();
	s->update();
	// The end came within one update: the ring still holds the sound.
	EXPECT_TRUE(s->is_playing());
	EXPECT_GT(s->get_total() - s->get_todo() - 1, 4000);
	s->stop();
	EXPECT_FALSE(s->is_playing());

	s->set_loop(true);
	s->play();
	for (int i = 0; i < 4 && s->get_loop_count() == 0; i++) {
		int32_t block[4096 * 2];
		s->set_paused(false);
		s->mix(block, 4096);
		s->update();
	}
	EXPECT_GE(s->get_loop_count(), 1);
	s->play();
	EXPECT_EQ(s->get_loop_count(), 0);
}

// Once mix has given every frame the stream has stopped (the resampler
// keeps the frame it stands on, which used to count as one still to play).
TEST_F(MPCTest, ADrainedStreamHasStopped) {
	const std::string mpc = encode("drain", 4410);
	Ref<RingMPC> s = memnew(RingMPC);
	s->set_file(String(mpc.c_str()));
	s->get_audio_stream()->set_mix_rate(44100);
	s->play();
	int32_t block[512 * 2];
	int blocks = 0;
	do {
		s->update();
	} while (s->mix(block, 512) && ++blocks < 100);
	EXPECT_GE(blocks, 8);
	EXPECT_FALSE(s->is_playing());
}

TEST_F(MPCTest, FilesThatCannotPlayAreReported) {
	const std::string empty = dir.file("empty.mpc");
	const std::string text = dir.file("text.mpc");
	std::ofstream(empty).close();
	{
		std::ofstream out(text);
		out << "MPCK but not really a Musepack stream, only some text";
	}
	const struct Row {
		std::string path;
		std::vector<std::string> errors;
	} rows[] = {
		{ dir.file("missing.mpc"), { "Method/Function Failed, returning: err", "Condition ' err!=OK ' is true." } },
		{ empty, { "Method/Function Failed, returning: ERR_INVALID_DATA", "Condition ' err!=OK ' is true." } },
		{ text, { "Condition ' !demux ' is true. returned: ERR_CANT_CREATE" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		Ref<AudioStreamMPC> s = memnew(AudioStreamMPC);
		s->set_file(String(row.path.c_str()));
		varlo_test::OutputCapture cap;
		s->play();
		std::vector<std::string> errors = cap.errors();
		// The library may say more about a text it cannot read.
		errors.resize(MIN(errors.size(), row.errors.size()));
		EXPECT_EQ(errors, row.errors);
		EXPECT_FALSE(s->is_playing());
	}
	ResourceFormatLoaderAudioStreamMPC loader;
	EXPECT_EQ(loader.get_resource_type("res://a.MPC"), "AudioStreamMPC");
	EXPECT_TRUE(loader.handles_type("AudioStream"));
	EXPECT_FALSE(loader.handles_type("AudioStreamOGGVorbis"));
}

} // namespace
