/*************************************************************************/
/*  test_audio_stream_speex.cpp                                          */
/*************************************************************************/
// The Speex stream on files speexenc makes at test time: decoded frames
// against speexdec's, the stored form, looping and the end of the data,
// files it cannot play (cut, corrupt, stereo, not Speex), and its calls from
// other threads while a driver's thread mixes (a thread suite).

#include "scene/resources/audio_stream_speex.h"

#include "core/globals.h"
#include "sample_test_env.h"
#include "scene/io/wav_test_file.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <math.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace {

// Shows the ring's counts.
class RingSpeex : public AudioStreamSpeex {
	OBJ_TYPE(RingSpeex, AudioStreamSpeex);

public:
	using AudioStreamResampled::get_todo;
	using AudioStreamResampled::get_total;
	int queued() const { return get_total() - get_todo() - 1; }
};

std::vector<char> speex_read_bytes(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void speex_write_bytes(const std::string &p_path, const std::vector<char> &p_bytes) {
	std::ofstream out(p_path, std::ios::binary | std::ios::trunc);
	out.write(p_bytes.data(), p_bytes.size());
}

// Where the first p_pages Ogg pages of p_bytes end.
size_t speex_page_end(const std::vector<char> &p_bytes, int p_pages) {
	size_t at = 0;
	for (int page = 0; page < p_pages && at + 27 <= p_bytes.size(); page++) {
		const int segments = uint8_t(p_bytes[at + 26]);
		size_t size = 27 + segments;
		for (int i = 0; i < segments; i++)
			size += uint8_t(p_bytes[at + 27 + i]);
		at += size;
	}
	return MIN(at, p_bytes.size());
}

struct SpeexTest : public StreamFileFixture {
	varlo_test::TempDir dir{ "varlo_speex" };

	// p_frames frames at p_rate of a tone gliding from 300 to 900 Hz (so
	// that every packet differs), encoded by speexenc with p_options.
	std::string encode(const std::string &p_name, int p_rate, int p_frames, const std::string &p_options = "", int p_channels = 1) {
		WavBytes data;
		double phase = 0;
		for (int i = 0; i < p_frames; i++) {
			phase += 2 * M_PI * (300 + 600.0 * i / p_frames) / p_rate;
			for (int c = 0; c < p_channels; c++)
				wav_put(&data, uint16_t(int16_t(lrint(9000 * sin(phase + c)))), 2);
		}
		const std::string wav = dir.file(p_name + ".wav");
		const std::string spx = dir.file(p_name + ".spx");
		EXPECT_TRUE(wav_write(wav, wav_file({ wav_fmt(1, p_channels, p_rate, 16), wav_chunk("data", data) })));
		int status = -1;
		varlo_test::run_command("speexenc " + p_options + " '" + wav + "' '" + spx + "' 2>&1", &status);
		EXPECT_EQ(status, 0) << "speexenc (speex) is needed";
		return spx;
	}

	// What speexdec makes of the file: 16-bit samples.
	std::vector<int16_t> peer_decode(const std::string &p_spx) {
		const std::string raw = p_spx + ".raw";
		int status = -1;
		varlo_test::run_command("speexdec '" + p_spx + "' '" + raw + "' 2>&1", &status);
		EXPECT_EQ(status, 0);
		const std::vector<char> bytes = speex_read_bytes(raw);
		std::vector<int16_t> out(bytes.size() / 2);
		memcpy(out.data(), bytes.data(), out.size() * 2);
		return out;
	}

	// Every frame the stream gives at its own rate until it stops.
	std::vector<int16_t> drain(AudioStreamSpeex *p_stream, size_t p_max) {
		std::vector<int16_t> heard;
		int32_t block[256];
		p_stream->update();
		while (heard.size() < p_max && p_stream->mix(block, 256)) {
			for (int i = 0; i < 256; i++)
				heard.push_back(int16_t(block[i] >> 16));
			p_stream->update();
		}
		return heard;
	}
};

// Narrow, wide and ultra-wide band and packets of several frames: at the
// file's own rate the stream gives speexdec's samples exactly, one frame on
// (the resampler's own delay).
TEST_F(SpeexTest, DecodesWhatSpeexdecDecodes) {
	// lead: speexdec also drops the decoder's look-ahead where the first
	// audio page starts inside a frame (the 32 kHz file has more than one
	// page); the stream drops what the granule positions say, no more.
	const struct Row {
		int rate;
		const char *options;
		int frame_size;
		int lead;
	} rows[] = {
		{ 8000, "", 160, 0 },
		{ 16000, "", 320, 0 },
		{ 32000, "", 640, 160 },
		{ 16000, "--nframes 3 --vbr", 320, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.rate) + " " + row.options);
		const std::string spx = encode("glide", row.rate, row.rate, row.options);
		const std::vector<int16_t> peer = peer_decode(spx);
		ASSERT_GE(peer.size(), size_t(row.rate));

		Ref<RingSpeex> s = memnew(RingSpeex);
		s->set_file(String(spx.c_str()));
		ASSERT_TRUE(s->is_active());
		s->get_audio_stream()->set_mix_rate(row.rate);
		s->play();
		EXPECT_EQ(s->get_channel_count(), 1);
		EXPECT_GE(s->get_total(), row.frame_size);
		const std::vector<int16_t> heard = drain(s.ptr(), peer.size() * 2);
		ASSERT_GE(heard.size(), size_t(row.rate - row.lead));
		int differ = 0;
		for (int i = 0; i < row.rate - row.lead - 1; i++)
			differ += heard[i + row.lead] != peer[i + 1];
		EXPECT_EQ(differ, 0);
		EXPECT_FALSE(s->is_playing());
	}
}

TEST_F(SpeexTest, StoredFormCarriesTheFileAndPlaysWithoutIt) {
	const std::string spx = encode("stored", 8000, 4000);
	Ref<RingSpeex> from_file = memnew(RingSpeex);
	from_file->set_file(String(spx.c_str()));
	const Dictionary stored = from_file->_get_bundled();
	EXPECT_EQ(String(stored["filename"]), String(spx.c_str()));
	const DVector<uint8_t> bytes = stored["data"];
	EXPECT_EQ(bytes.size(), int(speex_read_bytes(spx).size()));
	from_file->get_audio_stream()->set_mix_rate(8000);
	from_file->play();
	const std::vector<int16_t> expected = drain(from_file.ptr(), 100000);

	// Restored the way a scene restores it, "_bundled" before "file", with
	// the file gone: the stored bytes play.
	ASSERT_EQ(remove(spx.c_str()), 0);
	Ref<RingSpeex> restored = memnew(RingSpeex);
	restored->set("_bundled", stored);
	restored->set("file", String(spx.c_str()));
	EXPECT_FALSE(restored->is_active());
	restored->get_audio_stream()->set_mix_rate(8000);
	restored->play();
	EXPECT_EQ(drain(restored.ptr(), 100000), expected);

	// A dictionary without one of the keys changes nothing.
	const struct Row {
		const char *missing;
		const char *message;
	} rows[] = {
		{ "filename", "Condition ' !dict.has(\"filename\") ' is true." },
		{ "data", "Condition ' !dict.has(\"data\") ' is true." },
	};
	for (const Row &row : rows) {
		Dictionary d;
		if (String(row.missing) != "filename")
			d["filename"] = "other.spx";
		if (String(row.missing) != "data")
			d["data"] = DVector<uint8_t>();
		varlo_test::OutputCapture cap;
		restored->_set_bundled(d);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.message });
		EXPECT_EQ(restored->get_file(), String(spx.c_str()));
		EXPECT_EQ(DVector<uint8_t>(restored->_get_bundled()["data"]).size(), bytes.size());
	}
}

// Without loop the stream drains and stops; with loop it restarts at the
// end of the data, keeps what the ring still holds and counts the restarts.
TEST_F(SpeexTest, LoopRestartsKeepTheRingAndCount) {
	const std::string spx = encode("loop", 8000, 1600);
	Ref<RingSpeex> s = memnew(RingSpeex);
	s->set_file(String(spx.c_str()));
	s->get_audio_stream()->set_mix_rate(8000);
	s->play();
	s->update();
	const int one_pass = s->queued();
	EXPECT_GE(one_pass, 1600);
	EXPECT_FALSE(drain(s.ptr(), 100000).empty());
	EXPECT_FALSE(s->is_playing());

	s->set_loop(true);
	s->play();
	s->update();
	EXPECT_GE(s->get_loop_count(), 2);
	// Each restart kept the passes before it.
	EXPECT_GT(s->queued(), one_pass);
	EXPECT_TRUE(s->is_playing());
	s->stop();
	EXPECT_FALSE(s->is_playing());
	EXPECT_EQ(s->get_channel_count(), 0);

	// Unpausing after stop does not start it; before any play it does.
	s->set_paused(false);
	s->update();
	EXPECT_FALSE(s->is_playing());
	Ref<RingSpeex> fresh = memnew(RingSpeex);
	fresh->set_file(String(spx.c_str()));
	fresh->set_paused(true);
	fresh->update();
	EXPECT_EQ(fresh->queued(), 0);
	fresh->set_paused(false);
	fresh->update();
	EXPECT_GE(fresh->queued(), 1600);
}

// Data of another rate put in place while a looping stream plays: the
// restart at the end of the data, on the update thread (which holds the
// server's mutex), set the ring up for the new rate and so took the
// driver's lock last, the reverse of the audio lock order
// (ThreadSanitizer's lock-order inversion; a deadlock with a thread that
// changes a record meanwhile). A restart keeps its ring: one that no longer
// fits ends the stream, and the next play sets it up.
TEST_F(SpeexTest, NewDataOfAnotherRateEndsTheLoopOnTheUpdateThread) {
	const std::string narrow = encode("narrow", 8000, 1600);
	const std::string wide = encode("wide", 16000, 3200);
	Ref<RingSpeex> other = memnew(RingSpeex);
	other->set_file(String(wide.c_str()));
	const Dictionary stored = other->_get_bundled();

	Ref<RingSpeex> s = memnew(RingSpeex);
	s->set_file(String(narrow.c_str()));
	s->set_loop(true);
	LiveStream live(server, s->get_audio_stream());
	s->play();
	EXPECT_TRUE(live.mix_frames(44100));
	const int restarts = s->get_loop_count();
	EXPECT_GT(restarts, 0);
	s->_set_bundled(stored);
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
	while (s->is_playing() && std::chrono::steady_clock::now() < end)
		live.mix_frames(4096);
	EXPECT_FALSE(s->is_playing());
	EXPECT_EQ(s->get_loop_count(), restarts);

	s->play();
	EXPECT_TRUE(s->is_playing());
	EXPECT_TRUE(live.mix_frames(44100));
	EXPECT_GT(s->get_loop_count(), 0);
}

// The loop count, whether it plays, the path and the stored form, read on
// another thread while set_file, play and stop run and the update thread
// decodes: the readers took them and the ring's size without a lock while
// the decoder, play or set_file wrote them (races under ThreadSanitizer).
TEST_F(SpeexTest, ReadsOnAnotherThreadWhileItPlays) {
	const String paths[] = { String(encode("reads", 8000, 1600).c_str()), String(encode("other", 8000, 2400).c_str()) };
	Ref<RingSpeex> s = memnew(RingSpeex);
	s->set_loop(true);
	LiveStream live(server, s->get_audio_stream());
	std::atomic<int> outside{ 0 };
	const int looped = replay_while_probing(s.ptr(), &live, paths, [&]() {
		const String file = s->get_file();
		const String stored = s->_get_bundled()["filename"];
		const bool known = (file.empty() || file == paths[0] || file == paths[1]) && (stored.empty() || stored == paths[0] || stored == paths[1]);
		if (!known || s->get_loop_count() < 0)
			outside++;
		s->is_playing();
	});
	EXPECT_EQ(outside.load(), 0);
	EXPECT_GT(looped, 0);
}

TEST_F(SpeexTest, FilesThatCannotPlayStayInactive) {
	const std::string good = encode("good", 8000, 8000);
	const std::vector<char> bytes = speex_read_bytes(good);
	// The header pages of this file end before byte 200 (80-byte header,
	// a short comment).
	const std::string cut = dir.file("cut.spx");
	speex_write_bytes(cut, std::vector<char>(bytes.begin(), bytes.begin() + 60));
	const std::string text = dir.file("text.spx");
	speex_write_bytes(text, std::vector<char>(300, 'x'));
	const std::string stereo = encode("stereo", 8000, 4000, "--stereo", 2);
	// An Ogg Vorbis file: Ogg pages, but no Speex header.
	const std::string vorbis = dir.file("vorbis.spx");
	{
		const std::string wav = dir.file("v.wav");
		WavBytes data(8000 * 2, 0);
		EXPECT_TRUE(wav_write(wav, wav_file({ wav_fmt(1, 1, 8000, 16), wav_chunk("data", data) })));
		int status = -1;
		varlo_test::run_command("oggenc -Q -o '" + vorbis + "' '" + wav + "'", &status);
		EXPECT_EQ(status, 0);
	}
	// Only the header pages: nothing to play, also with loop on.
	const std::string headers = dir.file("headers.spx");
	speex_write_bytes(headers, std::vector<char>(bytes.begin(), bytes.begin() + speex_page_end(bytes, 2)));

	const struct Row {
		std::string path;
		std::string printed; // what the header check prints, if anything
		std::vector<std::string> errors;
	} rows[] = {
		{ "", "", {} },
		{ dir.file("missing.spx"), "", { "Condition ' err != OK ' is true." } },
		{ cut, "", {} },
		{ text, "", {} },
		{ vorbis, "Cannot read header\n", {} },
		{ stereo, "Only MONO speex streams supported\n", {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		Ref<RingSpeex> s = memnew(RingSpeex);
		varlo_test::OutputCapture cap;
		s->set_file(String(row.path.c_str()));
		EXPECT_EQ(cap.errors(), row.errors);
		if (!row.printed.empty()) {
			EXPECT_NE(cap.text().find(row.printed), std::string::npos) << cap.text();
		}
		EXPECT_FALSE(s->is_active());
		s->set_loop(true);
		s->play();
		s->update();
		EXPECT_FALSE(s->is_playing());
		EXPECT_EQ(s->get_loop_count(), 0);
	}

	// Header pages alone load, and end at once, loop or not.
	Ref<RingSpeex> s = memnew(RingSpeex);
	s->set_file(String(headers.c_str()));
	s->set_loop(true);
	s->play();
	s->update();
	EXPECT_EQ(s->get_loop_count(), 0);
	EXPECT_FALSE(s->is_playing());

	// Overwritten audio: decoding reports and goes on, never past the data,
	// and the stream ends.
	for (int seed = 1; seed <= 20; seed++) {
		SCOPED_TRACE(seed);
		std::vector<char> broken = bytes;
		uint32_t x = uint32_t(seed) * 2654435761u;
		for (int i = 0; i < 40; i++) {
			x = x * 1664525u + 1013904223u;
			broken[200 + (x >> 8) % (broken.size() - 200)] = char(x >> 24);
		}
		const std::string path = dir.file("broken.spx");
		speex_write_bytes(path, broken);
		Ref<RingSpeex> b = memnew(RingSpeex);
		varlo_test::OutputCapture cap;
		b->set_file(String(path.c_str()));
		b->get_audio_stream()->set_mix_rate(8000);
		b->play();
		const std::vector<int16_t> heard = drain(b.ptr(), 40000);
		EXPECT_LT(heard.size(), 40000u);
		EXPECT_FALSE(b->is_playing());
	}
}

TEST(SpeexLoader, AnswersForSpxPaths) {
	ResourceFormatLoaderAudioStreamSpeex loader;
	EXPECT_EQ(loader.get_resource_type("res://talk.SPX"), "AudioStreamSpeex");
	EXPECT_EQ(loader.get_resource_type("res://talk.ogg"), "");
	EXPECT_TRUE(loader.handles_type("AudioStream"));
	EXPECT_TRUE(loader.handles_type("AudioStreamSpeex"));
	EXPECT_FALSE(loader.handles_type("AudioStreamMPC"));
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "spx");
}

} // namespace
