/*************************************************************************/
/*  test_audio_stream_ogg_vorbis.cpp                                     */
/*************************************************************************/
// The Ogg Vorbis stream on files oggenc makes at test time: decoded frames
// against oggdec's, the end of a file, files that are not Vorbis, the
// loader's answers, and play and stop on a thread of their own while a
// driver's thread mixes (a thread suite).

#include "scene/resources/audio_stream_ogg_vorbis.h"

#include "core/globals.h"
#include "sample_test_env.h"
#include "scene/io/wav_test_file.h"
#include "servers/audio/audio_test_samples.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <math.h>
#include <ogg/ogg.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

struct OggVorbisTest : public StreamFileFixture {
	varlo_test::TempDir dir{ "varlo_ogg" };

	// p_frames stereo frames at 44100 Hz of two tones, encoded by oggenc.
	std::string encode(const char *p_name, int p_frames) {
		WavBytes data;
		for (int i = 0; i < p_frames; i++) {
			wav_put(&data, uint16_t(int16_t(lrint(12000 * sin(2 * M_PI * 440 * i / 44100.0)))), 2);
			wav_put(&data, uint16_t(int16_t(lrint(9000 * sin(2 * M_PI * 660 * i / 44100.0)))), 2);
		}
		const std::string wav = dir.file(std::string(p_name) + ".wav");
		const std::string ogg = dir.file(std::string(p_name) + ".ogg");
		EXPECT_TRUE(wav_write(wav, wav_file({ wav_fmt(1, 2, 44100, 16), wav_chunk("data", data) })));
		int status = -1;
		varlo_test::run_command("oggenc -Q -o '" + ogg + "' '" + wav + "'", &status);
		EXPECT_EQ(status, 0) << "oggenc (vorbis-tools) is needed";
		return ogg;
	}

	// What oggdec makes of the file: interleaved 16-bit samples.
	std::vector<int16_t> peer_decode(const std::string &p_ogg) {
		const std::string raw = p_ogg + ".raw";
		int status = -1;
		varlo_test::run_command("oggdec -Q -R -o '" + raw + "' '" + p_ogg + "'", &status);
		EXPECT_EQ(status, 0);
		std::ifstream in(raw, std::ios::binary);
		std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		std::vector<int16_t> out(bytes.size() / 2);
		memcpy(out.data(), bytes.data(), out.size() * 2);
		return out;
	}
};

// At the file's own rate each output frame is the decoded frame after the
// last one's: the stream gives oggdec's samples one frame on.
TEST_F(OggVorbisTest, DecodesWhatOggdecDecodes) {
	const std::string ogg = encode("tones", 22050);
	const std::vector<int16_t> peer = peer_decode(ogg);
	ASSERT_EQ(peer.size(), 22050u * 2);

	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(ogg.c_str()));
	EXPECT_NEAR(s->get_length(), 0.5, 0.001);
	s->get_audio_stream()->set_mix_rate(44100);
	s->play();
	int32_t block[512 * 2];
	EXPECT_FALSE(s->mix(block, 512)); // a new stream is paused
	s->set_paused(false);
	EXPECT_EQ(s->get_channel_count(), 2);
	std::vector<int32_t> heard;
	while (heard.size() < peer.size() - 2) {
		if (!s->mix(block, 512))
			break;
		heard.insert(heard.end(), block, block + 512 * 2);
		s->update();
	}
	ASSERT_GE(heard.size(), peer.size() - 2);
	for (size_t i = 0; i + 2 < peer.size(); i++)
		ASSERT_EQ(heard[i], int32_t(uint32_t(int32_t(peer[i + 2])) << 16)) << "sample " << i;
	// The whole file fits the ring: decoding ended at once without loop.
	EXPECT_EQ(s->get_loop_count(), 1);
}

// The end of the file used to close and delete the file but leave it set,
// so the next play, stop or the destructor deleted it again.
TEST_F(OggVorbisTest, EndOfFileThenPlayStopAndDestroy) {
	const std::string ogg = encode("short", 4410);
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(ogg.c_str()));
	s->play();
	EXPECT_TRUE(s->is_playing()); // frames wait in the ring
	EXPECT_EQ(s->get_loop_count(), 1);
	s->play();
	EXPECT_EQ(s->get_loop_count(), 1);
	s->stop();
	EXPECT_FALSE(s->is_playing());
	s->play();
	s = Ref<AudioStreamOGGVorbis>();
}

TEST_F(OggVorbisTest, LoopRestartsCountAndKeepDecoding) {
	const std::string ogg = encode("loop", 4410);
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(ogg.c_str()));
	s->set_loop(true);
	s->play();
	// A 32768-frame ring holds seven 4410-frame passes.
	EXPECT_EQ(s->get_loop_count(), 7);
	EXPECT_TRUE(s->is_playing());
	s->stop();
}

// The ring has room for the decoder's smallest read however short the
// project's buffering: at 1 ms 2047 frames still decode, a 500-frame file
// restarting twice (a third pass stops with less than 1024 frames free).
TEST_F(OggVorbisTest, AShortBufferingStillDecodes) {
	const std::string ogg = encode("tiny", 500);
	Globals::get_singleton()->set("audio/stream_buffering_ms", 1);
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(ogg.c_str()));
	s->set_loop(true);
	s->play();
	EXPECT_EQ(s->get_loop_count(), 2);
	s->stop();
	Globals::get_singleton()->set("audio/stream_buffering_ms", 500);
}

// Once mix has given every frame the stream has stopped (the resampler
// keeps the frame it stands on, which used to count as one still to play).
TEST_F(OggVorbisTest, ADrainedStreamHasStopped) {
	const std::string ogg = encode("drain", 4410);
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(ogg.c_str()));
	s->get_audio_stream()->set_mix_rate(44100);
	s->play();
	s->set_paused(false);
	int32_t block[512 * 2];
	int blocks = 0;
	while (s->mix(block, 512) && blocks < 100)
		blocks++;
	EXPECT_GE(blocks, 8);
	EXPECT_FALSE(s->is_playing());
}

// A thread that plays and stops a stream while another turns its record
// on and off closed a cycle of three locks: the record's change takes the
// driver's lock, then the server's mutex; the update thread the server's
// mutex, then the stream's; stop the stream's mutex, then the driver's lock.
// Both threads stopped for good (ThreadSanitizer also reports the
// inversion). Stop and play now take the driver's lock first.
TEST_F(OggVorbisTest, PlayAndStopOnAThreadWhileTheRecordChanges) {
	const std::string ogg = encode("cycle", 4410);
	varlo_audio_samples::SpinDriver driver;
	driver.set_singleton();
	ASSERT_EQ(driver.init(), OK);
	server->init();
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(ogg.c_str()));
	s->set_paused(false);
	RID rid = server->audio_stream_create(s->get_audio_stream());
	std::atomic<bool> done{ false };
	// No progress in 30 s is the deadlock: nothing else could end the test.
	std::thread watchdog([&]() {
		for (int i = 0; i < 3000 && !done; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		if (!done) {
			fprintf(stderr, "No progress in 30 s: the audio locks deadlocked.\n");
			std::_Exit(1);
		}
	});
	std::thread player([&]() {
		for (int i = 0; i < 100; i++) {
			s->play();
			s->stop();
		}
		done = true;
	});
	int turns = 0;
	while (!done) {
		server->stream_set_active(rid, true);
		server->stream_set_active(rid, false);
		turns++;
	}
	player.join();
	watchdog.join();
	EXPECT_GT(turns, 0);
	server->free(rid);
	server->finish();
	driver.finish();
}

// set_file on a looping stream while the update thread restarts it: the
// restart opens the file again by its path, which set_file replaced without
// the stream's mutex, freeing the old path under the reader (a use after
// free under AddressSanitizer, a race under ThreadSanitizer). The restarts
// open whichever path was set last.
TEST_F(OggVorbisTest, SetFileWhileTheUpdateThreadRestartsTheLoop) {
	const std::string paths[] = { encode("first", 1100), encode("second", 1100) };
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(paths[0].c_str()));
	s->set_loop(true);
	s->set_paused(false);
	s->play();
	const int before = s->get_loop_count();
	{
		LiveStream live(server, s->get_audio_stream());
		// Each path is a String of its own, so that the one replaced is
		// freed at once. The count is read only now and then: its mutex
		// would keep set_file from ever meeting a restart.
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
		for (int i = 0; std::chrono::steady_clock::now() < end; i++) {
			s->set_file(String(paths[i & 1].c_str()));
			if ((i & 1023) == 0 && s->get_loop_count() >= before + 300)
				break;
			std::this_thread::yield();
		}
	}
	EXPECT_GE(s->get_loop_count(), before + 300);
	EXPECT_TRUE(s->is_playing());
}

// The position, the loop count, whether it plays and its length, read on
// another thread while set_file, play and stop run and the update thread
// decodes: the readers took the counts and the ring's size without a lock
// while the decoder or play wrote them (races under ThreadSanitizer). What
// they read stays within the files.
TEST_F(OggVorbisTest, ReadsOnAnotherThreadWhileItPlays) {
	const String paths[] = { String(encode("reads", 4410).c_str()), String(encode("other", 4410).c_str()) };
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_loop(true);
	s->set_paused(false);
	LiveStream live(server, s->get_audio_stream());
	std::atomic<int> outside{ 0 };
	const int looped = replay_while_probing(s.ptr(), &live, paths, [&]() {
		const float pos = s->get_pos();
		const float length = s->get_length();
		if (!(pos >= 0 && pos <= 0.1f) || !(length == 0 || fabsf(length - 0.1f) < 0.001f) || s->get_loop_count() < 0)
			outside++;
		s->is_playing();
	});
	EXPECT_EQ(outside.load(), 0);
	EXPECT_EQ(looped, 20);
}

// Headers and no sound, looping: each restart gave nothing, so play used to
// restart for ever inside its first update.
TEST_F(OggVorbisTest, AFileWithoutSoundEndsAlsoWhenLooping) {
	const std::string ogg = encode("silent", 0);
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(ogg.c_str()));
	s->set_loop(true);
	s->play();
	EXPECT_FALSE(s->is_playing());
	s->update();
	EXPECT_FALSE(s->is_playing());
}

TEST_F(OggVorbisTest, FilesThatCannotPlayAreReportedAndLeaveItIdle) {
	const std::string text = dir.file("text.ogg");
	{
		std::ofstream out(text);
		out << "this is not an ogg file at all, just some text that is long enough";
	}
	std::string cut_path = encode("cut", 4410);
	{
		std::ifstream in(cut_path, std::ios::binary);
		std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		std::ofstream out(cut_path, std::ios::binary | std::ios::trunc);
		out.write(bytes.data(), 200);
	}
	const struct Row {
		std::string path;
		std::vector<std::string> errors;
	} rows[] = {
		{ "", {} },
		{ text, { "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED" } },
		{ dir.file("missing.ogg"), { "Condition ' err ' is true. returned: err" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
		s->set_file(String(row.path.c_str()));
		varlo_test::OutputCapture cap;
		s->play();
		EXPECT_EQ(cap.errors(), row.errors);
		EXPECT_FALSE(s->is_playing());
		EXPECT_EQ(s->get_channel_count(), 0);
		EXPECT_EQ(s->get_length(), 0);
		EXPECT_EQ(s->get_pos(), 0);
	}
	// Cut inside its headers: refused with a report, nothing played.
	Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
	s->set_file(String(cut_path.c_str()));
	varlo_test::OutputCapture cap;
	s->play();
	EXPECT_EQ(cap.errors().size(), 1u);
	EXPECT_FALSE(s->is_playing());
}

// One Ogg page that holds p_packet as the first and last packet of its
// logical stream, with the page's checksum right.
std::vector<uint8_t> ogg_page_of(const std::vector<uint8_t> &p_packet) {
	ogg_stream_state os;
	ogg_stream_init(&os, 0x1234);
	ogg_packet op = {};
	std::vector<uint8_t> body = p_packet;
	op.packet = body.data();
	op.bytes = long(body.size());
	op.b_o_s = 1;
	op.e_o_s = 1;
	ogg_stream_packetin(&os, &op);
	ogg_page og;
	std::vector<uint8_t> out;
	while (ogg_stream_flush(&os, &og)) {
		out.insert(out.end(), og.header, og.header + og.header_len);
		out.insert(out.end(), og.body, og.body + og.body_len);
	}
	ogg_stream_clear(&os);
	return out;
}

// A Vorbis identification packet: version, channels, rate, the two block
// sizes as powers of two, and the framing bit.
std::vector<uint8_t> vorbis_id_packet(uint32_t p_version, int p_channels, uint32_t p_rate, int p_small = 8, int p_large = 11) {
	WavBytes p = { 1, 'v', 'o', 'r', 'b', 'i', 's' };
	wav_put(&p, p_version, 4);
	wav_put(&p, uint32_t(p_channels), 1);
	wav_put(&p, p_rate, 4);
	wav_put(&p, 0, 4);
	wav_put(&p, 128000, 4);
	wav_put(&p, 0, 4);
	wav_put(&p, uint32_t(p_small | (p_large << 4)), 1);
	wav_put(&p, 1, 1);
	return p;
}

// Ogg files that hold no Vorbis stream, or whose first packet is not a
// Vorbis header that can be played: refused with the code's report, the
// stream left idle and nothing held.
TEST_F(OggVorbisTest, OggStreamsThatAreNotVorbisAreRefused) {
	const std::string speex = dir.file("speex.ogg");
	{
		WavBytes data;
		for (int i = 0; i < 8000; i++)
			wav_put(&data, uint16_t(int16_t(lrint(9000 * sin(2 * M_PI * 440 * i / 8000.0)))), 2);
		const std::string wav = dir.file("speex.wav");
		EXPECT_TRUE(wav_write(wav, wav_file({ wav_fmt(1, 1, 8000, 16), wav_chunk("data", data) })));
		int status = -1;
		varlo_test::run_command("speexenc '" + wav + "' '" + speex + "' 2>&1", &status);
		ASSERT_EQ(status, 0) << "speexenc (speex) is needed";
	}
	const std::string text(80, 'x');
	const std::string unrecognized = "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED";
	const std::string corrupt = "Method/Function Failed, returning: ERR_FILE_CORRUPT";
	const struct Row {
		const char *name;
		std::vector<uint8_t> bytes; // empty: the Speex file
		std::string error;
	} rows[] = {
		{ "Ogg Speex", {}, unrecognized },
		{ "first packet of text", ogg_page_of(std::vector<uint8_t>(text.begin(), text.end())), unrecognized },
		{ "first packet empty", ogg_page_of({}), unrecognized },
		{ "Vorbis version 1", ogg_page_of(vorbis_id_packet(1, 2, 44100)), corrupt },
		{ "no channels", ogg_page_of(vorbis_id_packet(0, 0, 44100)), corrupt },
		{ "rate 0", ogg_page_of(vorbis_id_packet(0, 2, 0)), corrupt },
		{ "block sizes swapped", ogg_page_of(vorbis_id_packet(0, 2, 44100, 11, 8)), corrupt },
		{ "identification alone", ogg_page_of(vorbis_id_packet(0, 2, 44100)), unrecognized },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::string path = speex;
		if (!row.bytes.empty()) {
			path = dir.file("bogus.ogg");
			std::ofstream out(path, std::ios::binary | std::ios::trunc);
			out.write((const char *)row.bytes.data(), row.bytes.size());
		}
		Ref<AudioStreamOGGVorbis> s = memnew(AudioStreamOGGVorbis);
		s->set_file(String(path.c_str()));
		varlo_test::OutputCapture cap;
		s->play();
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.error });
		EXPECT_FALSE(s->is_playing());
		EXPECT_EQ(s->get_channel_count(), 0);
		s->update();
		EXPECT_EQ(s->get_pos(), 0);
	}
}

TEST(OggVorbisLoader, AnswersForOggPaths) {
	ResourceFormatLoaderAudioStreamOGGVorbis loader;
	EXPECT_EQ(loader.get_resource_type("res://a.OGG"), "AudioStreamOGGVorbis");
	EXPECT_EQ(loader.get_resource_type("res://a.oga"), "");
	for (const char *t : { "AudioStream", "AudioStreamOGG", "AudioStreamOGGVorbis" })
		EXPECT_TRUE(loader.handles_type(t)) << t;
	EXPECT_FALSE(loader.handles_type("Sample"));
	Ref<AudioStreamOGGVorbis> s = loader.load("res://nowhere.ogg");
	EXPECT_TRUE(s.is_valid());
	EXPECT_EQ(s->get_save_type(), "AudioStream");
}

} // namespace
