/*************************************************************************/
/*  test_audio_stream_mpc.cpp                                            */
/*************************************************************************/
// The Musepack stream on files mpcenc makes at test time: decoded frames
// against mpcdec's, the sample conversion, the end of the file and files it
// cannot play; and its calls from other threads while a driver's thread
// mixes (a thread suite).

#include "scene/resources/audio_stream_mpc.h"

#include "core/globals.h"
#include "sample_test_env.h"
#include "scene/io/wav_test_file.h"
#include "servers/audio/audio_test_samples.h"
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

// Play and stop take the driver's lock, then the stream's mutex. A stream
// released while it played stopped under its own mutex alone, and its ring
// then took the driver's lock: the reverse order, which closes a cycle with
// the driver's thread (ThreadSanitizer reports the inversion).
TEST_F(MPCTest, ReleasedWhilePlayingTakesTheLocksInPlayOrder) {
	const std::string mpc = encode("release", 4410);
	varlo_audio_samples::SpinDriver driver;
	driver.set_singleton();
	ASSERT_EQ(driver.init(), OK);
	server->init();
	Ref<AudioStreamMPC> s = memnew(AudioStreamMPC);
	s->set_file(String(mpc.c_str()));
	s->play();
	EXPECT_TRUE(s->is_playing());
	s.unref();
	EXPECT_TRUE(s.is_null());
	server->finish();
	driver.finish();
}

// The loop count, whether it plays and the path, read on another thread
// while play, stop and set_file run and the update thread decodes: the
// readers took the count, the ring's size and the path without a lock while
// the decoder, play or set_file wrote them (races under ThreadSanitizer).
TEST_F(MPCTest, ReadsOnAnotherThreadWhileItPlays) {
	const String paths[] = { String(encode("reads", 4410).c_str()), String(encode("other", 4410).c_str()) };
	Ref<AudioStreamMPC> s = memnew(AudioStreamMPC);
	s->set_loop(true);
	LiveStream live(server, s->get_audio_stream());
	std::atomic<int> outside{ 0 };
	const int looped = replay_while_probing(s.ptr(), &live, paths, [&]() {
		const String file = s->get_file();
		if (s->get_loop_count() < 0 || (!file.empty() && file != paths[0] && file != paths[1]))
			outside++;
		s->is_playing();
	});
	EXPECT_EQ(outside.load(), 0);
	EXPECT_GT(looped, 0);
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

std::vector<uint8_t> mpc_read_bytes(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The checksum over a stream header's fields (CRC-32, reflected, as zip
// files use).
uint32_t mpc_crc32(const uint8_t *p_bytes, size_t p_len) {
	uint32_t crc = 0xffffffffu;
	for (size_t i = 0; i < p_len; i++) {
		crc ^= p_bytes[i];
		for (int k = 0; k < 8; k++)
			crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
	}
	return ~crc;
}

// The packets of a Musepack stream after its "MPCK": where each starts, its
// key, where its size field starts and ends, and its size (key and size
// field included).
struct MPCPacket {
	size_t at, size_at, size_end, size;
	std::string key;
};

std::vector<MPCPacket> mpc_packets(const std::vector<uint8_t> &p_bytes) {
	std::vector<MPCPacket> out;
	size_t at = 4;
	while (at + 3 <= p_bytes.size()) {
		MPCPacket p;
		p.at = at;
		p.key = std::string(p_bytes.begin() + at, p_bytes.begin() + at + 2);
		p.size_at = at + 2;
		p.size = 0;
		size_t i = p.size_at;
		while (i < p_bytes.size()) {
			const uint8_t c = p_bytes[i++];
			p.size = (p.size << 7) | (c & 0x7f);
			if (!(c & 0x80))
				break;
		}
		p.size_end = i;
		out.push_back(p);
		if (p.size == 0 || p.key == "SE")
			break;
		at += p.size;
	}
	return out;
}

const MPCPacket *mpc_find(const std::vector<MPCPacket> &p_packets, const char *p_key) {
	for (const MPCPacket &p : p_packets) {
		if (p.key == p_key)
			return &p;
	}
	return nullptr;
}

// Writes the largest number a variable-length field of its present length
// holds over the field from p_at to p_end.
void mpc_claim_most(std::vector<uint8_t> *r_bytes, size_t p_at, size_t p_end) {
	for (size_t i = p_at; i < p_end; i++)
		(*r_bytes)[i] = i + 1 < p_end ? 0xff : 0x7f;
}

// What a play of a file gives: the reports, and the frames mix hands out at
// the file's own rate, in blocks of 512, until the stream stops (at most
// p_max_blocks blocks).
struct MPCPlayed {
	std::vector<std::string> errors;
	int frames = 0;
	bool stopped = false;
};

MPCPlayed mpc_play(const std::string &p_path, const std::vector<uint8_t> &p_bytes, bool p_loop, int p_max_blocks = 400) {
	{
		std::ofstream out(p_path, std::ios::binary | std::ios::trunc);
		out.write((const char *)p_bytes.data(), p_bytes.size());
	}
	MPCPlayed out;
	Ref<RingMPC> s = memnew(RingMPC);
	s->set_file(String(p_path.c_str()));
	s->set_loop(p_loop);
	s->get_audio_stream()->set_mix_rate(44100);
	varlo_test::OutputCapture cap;
	s->play();
	int32_t block[512 * 2];
	int blocks = 0;
	do {
		s->update();
	} while (s->mix(block, 512) && ++blocks < p_max_blocks);
	out.frames = blocks * 512;
	out.stopped = !s->is_playing();
	out.errors = cap.errors();
	return out;
}

// A file cut anywhere before its audio has all come is refused when opened;
// one cut after the audio plays all of it.
TEST_F(MPCTest, FilesCutShortAreRefusedUntilTheAudioIsWhole) {
	const std::vector<uint8_t> whole = mpc_read_bytes(encode("whole", 22050));
	const std::vector<MPCPacket> packets = mpc_packets(whole);
	const MPCPacket *sh = mpc_find(packets, "SH");
	const MPCPacket *ap = mpc_find(packets, "AP");
	ASSERT_TRUE(sh && ap);
	ASSERT_EQ(ap, &packets.back() - 2) << "one audio packet, then the seek table and the end";
	const std::string path = dir.file("cut.mpc");
	const MPCPlayed full = mpc_play(path, whole, false);
	EXPECT_EQ(full.errors, std::vector<std::string>());
	EXPECT_TRUE(full.stopped);
	EXPECT_GE(full.frames, 22050);
	const size_t ap_end = ap->at + ap->size;
	const struct Row {
		const char *name;
		size_t length;
		bool plays;
	} rows[] = {
		{ "half the tag", 2, false },
		{ "the tag alone", 4, false },
		{ "inside the stream header", sh->at + sh->size / 2, false },
		{ "after the stream header", sh->at + sh->size, false },
		{ "before the audio", ap->at, false },
		{ "the audio's key alone", ap->at + 2, false },
		{ "half the audio", ap->at + ap->size / 2, false },
		{ "all but the audio's last byte", ap_end - 1, false },
		{ "after the audio", ap_end, true },
		{ "all but the last byte", whole.size() - 1, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		for (bool loop : { false, true }) {
			if (loop && row.plays)
				continue; // a good loop plays for ever
			const MPCPlayed p = mpc_play(path, std::vector<uint8_t>(whole.begin(), whole.begin() + row.length), loop);
			EXPECT_TRUE(p.stopped);
			if (row.plays) {
				EXPECT_EQ(p.errors, std::vector<std::string>());
				EXPECT_EQ(p.frames, full.frames);
			} else {
				EXPECT_EQ(p.errors, std::vector<std::string>{ "Condition ' !demux ' is true. returned: ERR_CANT_CREATE" });
				EXPECT_EQ(p.frames, 0);
			}
		}
	}
}

// Headers that claim more than the file holds: a stream header that counts
// far more samples than the audio holds plays the audio, then stops on the
// decoder's failure (looping too: no restart); an audio packet that claims
// to run past the end plays all the audio there is.
TEST_F(MPCTest, HeadersThatClaimMoreThanTheFileHolds) {
	const std::vector<uint8_t> whole = mpc_read_bytes(encode("claims", 22050));
	const std::vector<MPCPacket> packets = mpc_packets(whole);
	const MPCPacket *sh = mpc_find(packets, "SH");
	const MPCPacket *ap = mpc_find(packets, "AP");
	ASSERT_TRUE(sh && ap);
	const std::string path = dir.file("claims.mpc");
	const MPCPlayed full = mpc_play(path, whole, false);
	ASSERT_GE(full.frames, 22050);

	// The stream header: checksum (4 bytes, big-endian, over the rest),
	// version, then the sample count as a variable-length number.
	const size_t crc_at = sh->size_end, fields_at = crc_at + 4, fields_end = sh->at + sh->size;
	ASSERT_EQ(whole[fields_at], 8) << "stream version 8";
	size_t count_end = fields_at + 1;
	while (whole[count_end] & 0x80)
		count_end++;
	count_end++;
	std::vector<uint8_t> many = whole;
	mpc_claim_most(&many, fields_at + 1, count_end);
	const std::vector<uint8_t> many_unsigned = many;
	const uint32_t crc = mpc_crc32(&many[fields_at], fields_end - fields_at);
	for (int i = 0; i < 4; i++)
		many[crc_at + i] = uint8_t(crc >> (24 - 8 * i));
	const uint32_t stored = uint32_t(whole[crc_at]) << 24 | uint32_t(whole[crc_at + 1]) << 16 | uint32_t(whole[crc_at + 2]) << 8 | whole[crc_at + 3];
	ASSERT_EQ(mpc_crc32(&whole[fields_at], fields_end - fields_at), stored) << "the checksum is where it is looked for";

	std::vector<uint8_t> long_audio = whole;
	mpc_claim_most(&long_audio, ap->size_at, ap->size_end);
	ASSERT_GT(mpc_packets(long_audio)[&*ap - &packets[0]].size, whole.size() - ap->at);

	for (bool loop : { false, true }) {
		SCOPED_TRACE(loop ? "looping" : "once");
		const MPCPlayed counted = mpc_play(path, many, loop);
		EXPECT_EQ(counted.errors, std::vector<std::string>{ "Method/Function Failed." });
		EXPECT_TRUE(counted.stopped);
		EXPECT_GE(counted.frames, full.frames);
		EXPECT_LE(counted.frames, full.frames + 1152); // one more decoder frame at most

		const MPCPlayed unsigned_header = mpc_play(path, many_unsigned, loop);
		EXPECT_EQ(unsigned_header.errors, std::vector<std::string>{ "Condition ' !demux ' is true. returned: ERR_CANT_CREATE" });
		EXPECT_EQ(unsigned_header.frames, 0);
	}
	const MPCPlayed past = mpc_play(path, long_audio, false);
	EXPECT_EQ(past.errors, std::vector<std::string>());
	EXPECT_TRUE(past.stopped);
	EXPECT_EQ(past.frames, full.frames);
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
