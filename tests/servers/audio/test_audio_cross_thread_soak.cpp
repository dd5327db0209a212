/*************************************************************************/
/*  test_audio_cross_thread_soak.cpp                                     */
/*************************************************************************/
// What a game's threads may do to the sound all at once, against a started
// server whose driver's thread mixes and whose update thread decodes. Four
// workers, each from a fixed seed of its own, for three seconds: they play,
// stop, re-pitch and free voices, make, fill, read and free samples, turn
// stream and event records on and off and free them, drive two Ogg Vorbis
// streams, a Musepack, a Speex and a babble stream (play, stop, pause, seek,
// files swapped while they loop, every getter), set and read the global
// scales and meters, and queue deferred calls on objects the main thread
// makes, deleting some of those at once; a fifth thread, a game's sound
// thread, plays and stops voices and polls them; the main thread meanwhile
// flushes the message queue and updates the server. Under AddressSanitizer
// and ThreadSanitizer nothing may be reported; a voice whose latest play
// loops reads active (only its own thread stops it); and every getter of a
// thread's own records gives back what it set. Afterwards a worker calls
// what is kept to the main thread: each call is refused with its one
// report, and the sound goes on as it was.
//
// Each thread owns its voices, its samples and some of the records, so that
// what it reads back is its own doing; the streams and the objects are
// shared by all. Only what the headers say any thread may call is called
// off the main thread.

#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "scene/io/wav_test_file.h"
#include "scene/resources/audio_stream_gibberish.h"
#include "scene/resources/audio_stream_mpc.h"
#include "scene/resources/audio_stream_ogg_vorbis.h"
#include "scene/resources/audio_stream_speex.h"
#include "scene/resources/sample_test_env.h"
#include "servers/audio/audio_server_sw.h"
#include "support/main_thread_scope.h"
#include "support/soak_random.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using varlo_audio_samples::main_thread_refusal;

const int XSOAK_WORKERS = 4;
// The racing part of a run: with the encoders' start and the refusals,
// each sanitizer run stays within about five seconds.
const int XSOAK_MILLISECONDS = 3000;
const int XSOAK_VOICES = 6; // each thread's: 30 of the mixer's 64 channels in all
const int XSOAK_SAMPLES = 3; // each worker's own, freed and made anew
const int XSOAK_TARGETS = 256; // objects alive at once for the deferred calls
const int XSOAK_NOTIFICATION = 7001;
// The decoded files: a twentieth of a second or so each, so that the
// update thread restarts the looping ones every few milliseconds.
const int XSOAK_FILE_FRAMES = 2205;
const int XSOAK_SPEEX_FRAMES = 800; // at 8000 Hz

// A target of deferred calls that counts them in itself, so that a
// delivery reaching a freed one writes freed memory. Two flushes on two
// threads may deliver to one object at once: the count is atomic.
class CrossSoakTarget : public Object {
	OBJ_TYPE(CrossSoakTarget, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("hit", &CrossSoakTarget::hit);
	}
	void _notification(int p_what) {
		if (p_what == XSOAK_NOTIFICATION)
			hit();
	}

public:
	static std::atomic<int64_t> delivered;
	std::atomic<int64_t> hits{ 0 };
	void hit() {
		hits++;
		delivered++;
	}
};

std::atomic<int64_t> CrossSoakTarget::delivered{ 0 };

// An event stream that only counts its steps (on the driver's thread).
struct CrossSoakEvents : public AudioServer::EventStream {
	std::atomic<int64_t> steps{ 0 };
	void update(uint64_t) override { steps++; }
};

// The objects the deferred calls go to: made on the main thread, deleted by
// whichever worker takes one out of its slot.
struct CrossSoakTargets {
	std::atomic<CrossSoakTarget *> live[XSOAK_TARGETS] = {}; // null once taken
	std::atomic<ObjectID> ids[XSOAK_TARGETS] = {}; // each slot's latest, live or gone
	std::atomic<int64_t> queued{ 0 }; // messages the queue took
	std::atomic<int64_t> deleted{ 0 }; // by the workers

	// Fills the empty slots, queuing a call on each new object.
	void refill() {
		for (int k = 0; k < XSOAK_TARGETS; k++) {
			if (live[k].load())
				continue;
			CrossSoakTarget *o = memnew(CrossSoakTarget);
			o->call_deferred("hit");
			queued++;
			ids[k] = o->get_instance_ID();
			live[k] = o;
		}
	}
	// The objects still in their slots.
	void clear() {
		for (std::atomic<CrossSoakTarget *> &slot : live) {
			CrossSoakTarget *o = slot.exchange(nullptr);
			if (o)
				memdelete(o);
		}
	}
};

// p_frames frames of a tone of p_hz at p_rate (p_channels of them), as a
// WAV file that p_command (given its path and the output's) encodes to
// p_name; the encoded file's path.
std::string xsoak_encode(const varlo_test::TempDir &p_dir, const std::string &p_name, int p_rate, int p_channels, int p_frames, double p_hz, const std::function<std::string(const std::string &, const std::string &)> &p_command) {
	WavBytes data;
	for (int i = 0; i < p_frames; i++) {
		for (int c = 0; c < p_channels; c++)
			wav_put(&data, uint16_t(int16_t(lrint(9000 * sin(2 * M_PI * p_hz * (c + 1) * i / p_rate)))), 2);
	}
	const std::string wav = p_dir.file(p_name + ".wav");
	const std::string out = p_dir.file(p_name);
	EXPECT_TRUE(wav_write(wav, wav_file({ wav_fmt(1, p_channels, p_rate, 16), wav_chunk("data", data) })));
	int status = -1;
	varlo_test::run_command(p_command(wav, out), &status);
	EXPECT_EQ(status, 0) << p_command(wav, out);
	return out;
}

// A sample that loops (p_kind: PCM16 or PCM8, mono or stereo, forward or
// ping-pong) and so never ends by itself.
RID xsoak_looping_sample(AudioServerSW *p_server, int p_kind) {
	const bool stereo = p_kind & 1;
	const AS::SampleFormat format = (p_kind & 2) ? AS::SAMPLE_FORMAT_PCM8 : AS::SAMPLE_FORMAT_PCM16;
	const int frames = 500;
	RID s = p_server->sample_create(format, stereo, frames);
	DVector<uint8_t> bytes;
	const int values = frames * (stereo ? 2 : 1);
	bytes.resize(values * (format == AS::SAMPLE_FORMAT_PCM16 ? 2 : 1));
	{
		DVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < values; i++) {
			const int16_t v = int16_t(lrint(12000 * sin(i * 0.07 * (p_kind + 1))));
			if (format == AS::SAMPLE_FORMAT_PCM16)
				memcpy(&w[i * 2], &v, 2);
			else
				w[i] = uint8_t(int8_t(v >> 8));
		}
	}
	p_server->sample_set_data(s, bytes);
	p_server->sample_set_loop_format(s, (p_kind & 4) ? AS::SAMPLE_LOOP_PING_PONG : AS::SAMPLE_LOOP_FORWARD);
	p_server->sample_set_loop_begin(s, 100);
	p_server->sample_set_loop_end(s, frames);
	p_server->sample_set_mix_rate(s, 22050);
	return s;
}

// A phoneme for the babble stream: longer than three chunks, so that even
// at the highest pitch it lasts beyond the chunk it starts in (a babble of
// shorter phonemes is a case of its own).
Ref<Sample> xsoak_phoneme(int p_frames, int16_t p_value) {
	Ref<Sample> s = memnew(Sample);
	s->create(Sample::FORMAT_PCM16, false, p_frames);
	std::vector<uint8_t> bytes;
	for (int i = 0; i < p_frames; i++) {
		const int16_t v = (i & 8) ? p_value : int16_t(-p_value);
		bytes.push_back(uint8_t(v & 0xff));
		bytes.push_back(uint8_t((v >> 8) & 0xff));
	}
	s->set_data(sample_test_bytes(bytes));
	return s;
}

// The sample store, but that now and then it takes its time to say that a
// handle is no sample, as a driver's thread the system preempts just there
// would: while it applies a play of nothing, the moment another play of
// that voice may land.
class CrossSoakStore : public SampleManagerMallocSW {
	mutable std::atomic<uint32_t> refusals{ 0 };

public:
	bool is_sample(RID p_sample) const override {
		const bool is = SampleManagerMallocSW::is_sample(p_sample);
		if (!is && (refusals++ & 7) == 0)
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		return is;
	}
};

enum CrossSoakStreamIndex {
	XSOAK_OGG_A,
	XSOAK_OGG_B,
	XSOAK_MPC,
	XSOAK_SPEEX,
	XSOAK_BABBLE,
	XSOAK_STREAMS
};

// What every worker shares: the server, the samples that loop, the
// streams with their files, and the deferred calls' objects. All made
// before the workers start and left as they are (but the records, each of
// which one worker owns) until they end.
struct CrossSoakShared {
	AudioServerSW *server = nullptr;
	AudioMixer *mixer = nullptr;
	std::vector<RID> looping;
	Ref<AudioStreamOGGVorbis> ogg[2];
	Ref<AudioStreamMPC> mpc;
	Ref<AudioStreamSpeex> speex;
	Ref<AudioStreamGibberish> babble;
	Ref<SampleLibrary> libraries[2];
	AudioStream *streams[XSOAK_STREAMS] = {};
	// Two files a stream swaps between, as std::string so that each
	// set_file gets a String of its own and frees the one it replaces.
	std::string ogg_files[2], mpc_files[2], speex_files[2];
	// Record k is worker k % XSOAK_WORKERS's.
	RID records[XSOAK_STREAMS];
	// Whether a stream was seen looping (a loop count above 0).
	std::atomic<bool> looped[XSOAK_STREAMS] = {};
	CrossSoakTargets targets;
	StringName hit{ "hit" };

	~CrossSoakShared() {
		// The records go before the streams they mix.
		for (RID r : records) {
			if (r.is_valid())
				server->free(r);
		}
		for (RID s : looping)
			server->free(s);
	}
};

// One worker: its voices, samples, event record and counts.
class CrossSoakWorker {
	struct OwnSample {
		RID rid;
		AS::SampleFormat format = AS::SAMPLE_FORMAT_PCM16;
		bool stereo = false;
		int frames = 0;
		int rate = 0;
		AS::SampleLoopFormat loop = AS::SAMPLE_LOOP_NONE;
		int loop_begin = 0;
		int loop_end = 0;
		String description;
		DVector<uint8_t> data; // what set_data was given; empty after set_signed_data
		int data_bytes = 0;
	};

	CrossSoakShared &shared;
	AudioServerSW *server;
	const int index;
	varlo_test::SoakRandom rng;
	RID voices[XSOAK_VOICES];
	OwnSample samples[XSOAK_SAMPLES];
	RID freed_sample; // the latest of its own samples it freed
	CrossSoakEvents events;
	RID event_record;
	std::vector<String> files_seen; // what get_file may answer
	Dictionary bundles[2]; // the Speex stream's stored form for each file

public:
	int64_t ops = 0;
	int64_t plays_read = 0; // plays whose voice was read at once
	int64_t polls = 0; // reads of a looping voice after its play
	int64_t inactive_after_play = 0;
	// What it read that it should not have: its own records' values not as
	// it set them, shared ones outside what any worker sets; the first few
	// of them, named.
	int64_t misreads = 0;
	std::vector<std::string> misread_names;

	enum Op {
		OP_PLAY_LOOPING,
		OP_PLAY_OWN,
		OP_PLAY_NOTHING,
		OP_STOP,
		OP_VOICE_SETTINGS,
		OP_VOICE_READ,
		OP_VOICE_RENEW,
		OP_VOICE_CROWD,
		OP_SAMPLE_RENEW,
		OP_SAMPLE_EDIT,
		OP_RECORDS,
		OP_STREAM_PLAY,
		OP_STREAM_STOP,
		OP_STREAM_FILE,
		OP_STREAM_FLAGS,
		OP_STREAM_READ,
		OP_STREAM_OTHER,
		OP_GLOBALS,
		OP_TARGET_DELETE,
		OP_TARGET_QUEUE,
		OP_QUEUE_FLUSH,
		OP_MAX
	};

	CrossSoakWorker(CrossSoakShared &p_shared, int p_index) :
			shared(p_shared),
			server(p_shared.server),
			index(p_index),
			rng{ 0x9E3779B9u * uint32_t(p_index + 1) } {
		for (RID &v : voices)
			v = server->voice_create();
		for (OwnSample &s : samples)
			_make_sample(s);
		event_record = server->event_stream_create(&events);
		server->stream_set_active(event_record, true);
		for (const std::string *files : { shared.mpc_files, shared.speex_files }) {
			for (int i = 0; i < 2; i++)
				files_seen.push_back(String(files[i].c_str()));
		}
		files_seen.push_back(String());
		for (int i = 0; i < 2; i++) {
			bundles[i]["filename"] = String(shared.speex_files[i].c_str());
			bundles[i]["data"] = _file_bytes(shared.speex_files[i]);
		}
	}
	~CrossSoakWorker() {
		for (RID v : voices)
			server->free(v);
		for (OwnSample &s : samples)
			server->free(s.rid);
		server->free(event_record);
	}

	// Random operations until p_end.
	void run(std::chrono::steady_clock::time_point p_end) {
		// clang-format off
		// How often each operation comes, out of the sum.
		static const int weights[OP_MAX] = {
			8, 3, 6, 6,     // plays and stops
			8, 3, 2, 1,     // a voice's settings, getters, renewal, a crowd
			2, 2, 3,        // samples, records
			2, 1, 6, 2, 3, 2, // streams
			2,              // globals
			5, 5, 1,        // deferred calls
		};
		// clang-format on
		int total = 0;
		for (int w : weights)
			total += w;
		while ((ops & 63) || std::chrono::steady_clock::now() < p_end) {
			int pick = int(rng.below(uint32_t(total)));
			int op = 0;
			while (pick >= weights[op])
				pick -= weights[op++];
			_step(Op(op));
			ops++;
		}
	}

	// A game's sound thread: only the voice calls that take no lock, on
	// three voices, until p_end. Between two it polls its voices for a
	// moment: each whose latest play loops reads active, all the time,
	// also while the driver's thread applies the plays before it. Its
	// plays land anywhere in the driver's work, where a worker's come when
	// the audio lock lets them.
	void run_voices(std::chrono::steady_clock::time_point p_end) {
		bool sounding[3] = {};
		while (std::chrono::steady_clock::now() < p_end) {
			const int k = int(rng.below(3));
			switch (rng.below(4)) {
				case 0:
					server->voice_play(voices[k], RID());
					sounding[k] = false;
					break;
				case 1:
					server->voice_stop(voices[k]);
					sounding[k] = false;
					break;
				case 2:
					_voice_setting(voices[k]);
					break;
				default:
					_play_looping(voices[k]);
					sounding[k] = true;
			}
			ops++;
			const auto pause = std::chrono::steady_clock::now() + std::chrono::microseconds(rng.below(400));
			do {
				for (int j = 0; j < 3; j++) {
					if (sounding[j]) {
						polls++;
						inactive_after_play += !server->voice_is_active(voices[j]);
					}
				}
			} while (std::chrono::steady_clock::now() < pause);
		}
	}

	CrossSoakEvents &get_events() { return events; }

private:
	void _expect(bool p_right, const std::string &p_what) {
		if (!p_right && misreads++ < 5)
			misread_names.push_back(p_what + " (worker " + std::to_string(index) + ")");
	}
	float _unit() { return float(rng.below(1001)) / 1000.0f; }
	RID &_voice() { return voices[rng.below(XSOAK_VOICES)]; }

	static DVector<uint8_t> _file_bytes(const std::string &p_path) {
		FILE *f = fopen(p_path.c_str(), "rb");
		std::vector<uint8_t> bytes;
		if (f) {
			int c;
			while ((c = fgetc(f)) != EOF)
				bytes.push_back(uint8_t(c));
			fclose(f);
		}
		return sample_test_bytes(bytes);
	}

	// A play that cannot be undone by anyone else: its sample loops, stays,
	// and only this worker stops the voice.
	void _play_looping(RID p_voice) {
		server->voice_play(p_voice, shared.looping[rng.below(uint32_t(shared.looping.size()))]);
		plays_read++;
		if (!server->voice_is_active(p_voice))
			inactive_after_play++;
	}

	// One of a voice's settings, queued.
	void _voice_setting(RID p_voice) {
		switch (rng.below(5)) {
			case 0:
				server->voice_set_volume(p_voice, _unit() * 2);
				break;
			case 1:
				server->voice_set_pan(p_voice, _unit() * 2 - 1, _unit() * 2 - 1, _unit() * 2 - 1);
				break;
			case 2:
				// Mostly a pitch, now and then up to the highest rate.
				server->voice_set_mix_rate(p_voice, rng.below(500) ? 2000 + int(rng.below(90000)) : int(rng.below(AS::MAX_VOICE_MIX_RATE + 1)));
				break;
			case 3:
				server->voice_set_filter(p_voice, AS::FilterType(rng.below(9)), 100 + _unit() * 15000, _unit() * 4, _unit() * 2);
				break;
			default:
				server->voice_set_chorus(p_voice, _unit());
				server->voice_set_reverb(p_voice, AS::ReverbRoomType(rng.below(4)), _unit());
				server->voice_set_positional(p_voice, rng.below(2));
		}
	}

	void _make_sample(OwnSample &s) {
		s.format = rng.below(2) ? AS::SAMPLE_FORMAT_PCM16 : AS::SAMPLE_FORMAT_PCM8;
		s.stereo = rng.below(2);
		s.frames = 3 + int(rng.below(600));
		s.rid = server->sample_create(s.format, s.stereo, s.frames);
		const int values = s.frames * (s.stereo ? 2 : 1);
		s.data_bytes = values * (s.format == AS::SAMPLE_FORMAT_PCM16 ? 2 : 1);
		if (s.format == AS::SAMPLE_FORMAT_PCM16 && rng.below(2)) {
			DVector<float> floats;
			floats.resize(values);
			{
				DVector<float>::Write w = floats.write();
				for (int i = 0; i < values; i++)
					w[i] = float(int(rng.below(2001)) - 1000) / 1000.0f;
			}
			server->sample_set_signed_data(s.rid, floats);
			s.data = DVector<uint8_t>();
		} else {
			std::vector<uint8_t> bytes(s.data_bytes);
			for (uint8_t &b : bytes)
				b = uint8_t(rng.next());
			s.data = sample_test_bytes(bytes);
			server->sample_set_data(s.rid, s.data);
		}
		_edit_sample(s);
	}

	void _edit_sample(OwnSample &s) {
		static const AS::SampleLoopFormat loops[] = { AS::SAMPLE_LOOP_NONE, AS::SAMPLE_LOOP_FORWARD, AS::SAMPLE_LOOP_PING_PONG };
		s.loop = rng.pick(loops);
		s.loop_begin = int(rng.below(uint32_t(s.frames)));
		s.loop_end = s.loop_begin + 1 + int(rng.below(uint32_t(s.frames - s.loop_begin)));
		s.rate = 4000 + int(rng.below(60000));
		s.description = String(rng.text(1 + rng.below(12)).c_str());
		server->sample_set_loop_format(s.rid, s.loop);
		server->sample_set_loop_begin(s.rid, s.loop_begin);
		server->sample_set_loop_end(s.rid, s.loop_end);
		server->sample_set_mix_rate(s.rid, s.rate);
		server->sample_set_description(s.rid, s.description);
		_check_sample(s);
	}

	void _check_sample(const OwnSample &s) {
		const DVector<uint8_t> data = server->sample_get_data(s.rid);
		const bool same_data = s.data.size() == 0 || sample_test_vector(data) == sample_test_vector(s.data);
		const bool right = server->sample_get_format(s.rid) == s.format &&
				server->sample_is_stereo(s.rid) == s.stereo &&
				server->sample_get_length(s.rid) == s.frames &&
				server->sample_get_mix_rate(s.rid) == s.rate &&
				server->sample_get_loop_format(s.rid) == s.loop &&
				server->sample_get_loop_begin(s.rid) == s.loop_begin &&
				server->sample_get_loop_end(s.rid) == s.loop_end &&
				server->sample_get_description(s.rid, String()) == s.description &&
				server->sample_get_data_ptr(s.rid) != nullptr &&
				data.size() == s.data_bytes && same_data;
		_expect(right, "a sample's fields");
	}

	// One of its records: an audio stream's it owns, or its event record.
	RID *_own_record(AudioServer::AudioStream **r_stream) {
		const int owned = (XSOAK_STREAMS - index + XSOAK_WORKERS - 1) / XSOAK_WORKERS;
		const int pick = int(rng.below(uint32_t(owned + 1)));
		if (pick == owned) {
			*r_stream = nullptr;
			return &event_record;
		}
		const int k = index + pick * XSOAK_WORKERS;
		*r_stream = shared.streams[k]->get_audio_stream();
		return &shared.records[k];
	}

	void _records() {
		AudioServer::AudioStream *stream;
		RID *record = _own_record(&stream);
		switch (rng.below(3)) {
			case 0: {
				const bool on = rng.below(4) != 0;
				server->stream_set_active(*record, on);
				_expect(server->stream_is_active(*record) == on, "a record's active flag");
			} break;
			case 1: {
				const float scale = _unit() * 2;
				server->stream_set_volume_scale(*record, scale);
				_expect(server->stream_set_volume_scale(*record) == scale, "a record's volume scale");
			} break;
			default: {
				server->free(*record);
				*record = stream ? server->audio_stream_create(stream) : server->event_stream_create(&events);
				server->stream_set_active(*record, true);
				_expect(server->stream_is_active(*record), "a new record's active flag");
			} break;
		}
	}

	void _set_file(int p_stream, int p_file) {
		const std::string *files = p_stream == XSOAK_MPC ? shared.mpc_files : (p_stream == XSOAK_SPEEX ? shared.speex_files : shared.ogg_files);
		const String path(files[p_file].c_str());
		switch (p_stream) {
			case XSOAK_MPC:
				shared.mpc->set_file(path);
				break;
			case XSOAK_SPEEX:
				// Reading a file starts the stream over (often enough, it
				// would never reach its end and loop); the stored form
				// swaps the data under it.
				if (rng.below(8))
					shared.speex->_set_bundled(bundles[p_file]);
				else
					shared.speex->set_file(path);
				break;
			case XSOAK_BABBLE:
				shared.babble->set_phonemes(shared.libraries[p_file]);
				break;
			default:
				shared.ogg[p_stream]->set_file(path);
		}
	}

	void _stream_read(int p_stream) {
		AudioStream *s = shared.streams[p_stream];
		s->is_playing();
		s->is_paused();
		s->has_loop();
		s->get_stream_name();
		const int loops = s->get_loop_count();
		if (loops > 0)
			shared.looped[p_stream] = true;
		const float length = s->get_length();
		const float pos = s->get_pos();
		// A file lasts XSOAK_FILE_FRAMES frames at 44100 Hz; the others do
		// not tell.
		const std::string name = "stream " + std::to_string(p_stream) + "'s ";
		_expect(loops >= 0, name + "loop count " + std::to_string(loops));
		_expect(length >= 0 && length < 0.1f, name + "length " + std::to_string(length));
		_expect(pos >= 0 && pos < 0.1f, name + "position " + std::to_string(pos));
		_expect(s->get_update_mode() == (p_stream == XSOAK_BABBLE ? AudioStream::UPDATE_NONE : AudioStream::UPDATE_THREAD), name + "update mode");
		if (p_stream == XSOAK_MPC || p_stream == XSOAK_SPEEX) {
			const String file = p_stream == XSOAK_MPC ? shared.mpc->get_file() : shared.speex->get_file();
			_expect(std::find(files_seen.begin(), files_seen.end(), file) != files_seen.end(), name + "file " + varlo_test::str(file));
		}
		if (p_stream == XSOAK_SPEEX) {
			const String stored = shared.speex->_get_bundled()["filename"];
			_expect(std::find(files_seen.begin(), files_seen.end(), stored) != files_seen.end(), name + "stored file " + varlo_test::str(stored));
		}
		if (p_stream == XSOAK_BABBLE) {
			const Ref<SampleLibrary> phonemes = shared.babble->get_phonemes();
			const float pitch = shared.babble->get_pitch_scale();
			const float random = shared.babble->get_pitch_random_scale();
			const float fade = shared.babble->get_xfade_time();
			_expect(phonemes == shared.libraries[0] || phonemes == shared.libraries[1], name + "phonemes");
			_expect(pitch >= 0.5f && pitch <= 2, name + "pitch " + std::to_string(pitch));
			_expect(random >= 0 && random <= 0.5f, name + "random pitch " + std::to_string(random));
			_expect(fade >= 0 && fade <= 0.01f, name + "fade " + std::to_string(fade));
		}
	}

	void _stream_other(int p_stream) {
		switch (p_stream) {
			case XSOAK_OGG_A:
			case XSOAK_OGG_B:
				// Within the file, which every seek stays inside.
				shared.ogg[p_stream]->seek_pos(float(rng.below(40)) / 1000.0f);
				break;
			case XSOAK_SPEEX: {
				// Each of these ends the pass: seldom, so that it loops.
				const int what = int(rng.below(16));
				if (what == 0)
					shared.speex->reload();
				else if (what == 1)
					shared.speex->unload();
				else
					shared.speex->is_active();
			} break;
			case XSOAK_BABBLE:
				shared.babble->set_pitch_scale(0.5f + _unit() * 1.5f);
				shared.babble->set_pitch_random_scale(_unit() / 2);
				shared.babble->set_xfade_time(_unit() / 100);
				break;
			default:
				shared.streams[p_stream]->seek_pos(0);
		}
	}

	void _globals() {
		switch (rng.below(3)) {
			case 0: {
				server->set_stream_global_volume_scale(0.5f + _unit());
				server->set_fx_global_volume_scale(0.5f + _unit());
				server->set_event_voice_global_volume_scale(0.5f + _unit());
				for (float scale : { server->get_stream_global_volume_scale(), server->get_fx_global_volume_scale(), server->get_event_voice_global_volume_scale() })
					_expect(scale >= 0.5f && scale <= 1.5f, "a global volume scale " + std::to_string(scale));
			} break;
			case 1: {
				const uint32_t peak = server->read_output_peak();
				const double mix_time = server->get_mix_time();
				const double delay = server->get_output_delay();
				_expect(peak <= (1u << 23), "the output peak " + std::to_string(peak));
				_expect(mix_time >= 0, "the mix time " + std::to_string(mix_time));
				_expect(delay >= 0 && delay < 1, "the output delay " + std::to_string(delay));
				_expect(server->get_default_channel_count() == 2 && server->get_default_mix_rate() == 44100, "the default channels and rate");
				server->audio_mixer_chunk_callback(0);
			} break;
			default: {
				// The audio lock taken around a getter, which takes it again.
				AudioServerLock lock;
				server->lock();
				_expect(server->get_mixer() == shared.mixer, "the mixer");
				server->voice_get_volume(_voice());
				server->unlock();
			} break;
		}
	}

	void _target_delete() {
		CrossSoakTargets &targets = shared.targets;
		CrossSoakTarget *o = targets.live[rng.below(XSOAK_TARGETS)].exchange(nullptr);
		if (!o)
			return;
		o->call_deferred("hit");
		targets.queued++;
		if (rng.below(2) && MessageQueue::get_singleton()->push_notification(o, XSOAK_NOTIFICATION) == OK)
			targets.queued++;
		memdelete(o);
		targets.deleted++;
	}

	void _target_queue() {
		CrossSoakTargets &targets = shared.targets;
		const ObjectID id = targets.ids[rng.below(XSOAK_TARGETS)].load();
		MessageQueue *mq = MessageQueue::get_singleton();
		const Error err = rng.below(2) ? mq->push_call(id, shared.hit) : mq->push_notification(id, XSOAK_NOTIFICATION);
		targets.queued += err == OK;
	}

	void _step(Op p_op) {
		switch (p_op) {
			case OP_PLAY_LOOPING:
				_play_looping(_voice());
				break;
			case OP_PLAY_OWN:
				// Its sample may end, or be freed under it.
				server->voice_play(_voice(), samples[rng.below(XSOAK_SAMPLES)].rid);
				break;
			case OP_PLAY_NOTHING: {
				// A voice silenced by a play of nothing (or of a freed
				// sample), now and then replaced at once: as that play is
				// applied the voice turns inactive, and a looping play made
				// just then (this one after a few changes of its other
				// voices, or a later one) must not be overwritten by that.
				const int k = int(rng.below(XSOAK_VOICES));
				server->voice_play(voices[k], rng.below(2) ? freed_sample : RID());
				if (rng.below(2))
					break;
				for (int n = int(rng.below(8)); n > 0; n--)
					_voice_setting(voices[(k + 1 + int(rng.below(XSOAK_VOICES - 1))) % XSOAK_VOICES]);
				_play_looping(voices[k]);
			} break;
			case OP_STOP: {
				RID &v = _voice();
				server->voice_stop(v);
				if (rng.below(2))
					_play_looping(v);
			} break;
			case OP_VOICE_SETTINGS:
				for (int n = 0; n < 4; n++)
					_voice_setting(_voice());
				break;
			case OP_VOICE_READ: {
				RID &v = _voice();
				server->voice_get_volume(v);
				server->voice_get_pan(v);
				server->voice_get_pan_depth(v);
				server->voice_get_pan_height(v);
				server->voice_get_filter_type(v);
				server->voice_get_filter_cutoff(v);
				server->voice_get_filter_resonance(v);
				server->voice_get_chorus(v);
				server->voice_get_reverb_type(v);
				server->voice_get_reverb(v);
				server->voice_get_mix_rate(v);
				server->voice_is_positional(v);
				server->voice_is_active(v);
			} break;
			case OP_VOICE_RENEW: {
				RID &v = _voice();
				server->free(v);
				v = server->voice_create();
				if (rng.below(2))
					_play_looping(v);
			} break;
			case OP_VOICE_CROWD: {
				// A crowd of voices made and freed at once, as a level's
				// start makes them: the voice table grows and shrinks under
				// the other threads' look-ups.
				RID crowd[32];
				for (RID &v : crowd)
					v = server->voice_create();
				for (RID v : crowd)
					_expect(!server->voice_is_active(v), "a voice never played");
				for (RID v : crowd)
					server->free(v);
			} break;
			case OP_SAMPLE_RENEW: {
				// Freed under the voices that may play it.
				OwnSample &s = samples[rng.below(XSOAK_SAMPLES)];
				server->free(s.rid);
				freed_sample = s.rid;
				_make_sample(s);
			} break;
			case OP_SAMPLE_EDIT: {
				OwnSample &s = samples[rng.below(XSOAK_SAMPLES)];
				if (rng.below(2))
					_edit_sample(s);
				else
					_check_sample(s);
			} break;
			case OP_RECORDS:
				_records();
				break;
			case OP_STREAM_PLAY: {
				// As a game does: played when it has stopped, and now and
				// then started over while it plays.
				AudioStream *s = shared.streams[rng.below(XSOAK_STREAMS)];
				if (!s->is_playing() || !rng.below(16))
					s->play();
			} break;
			case OP_STREAM_STOP:
				shared.streams[rng.below(XSOAK_STREAMS)]->stop();
				break;
			case OP_STREAM_FILE:
				_set_file(int(rng.below(XSOAK_STREAMS)), int(rng.below(2)));
				break;
			case OP_STREAM_FLAGS: {
				AudioStream *s = shared.streams[rng.below(XSOAK_STREAMS)];
				s->set_paused(!rng.below(8));
				s->set_loop(rng.below(16) != 0);
			} break;
			case OP_STREAM_READ:
				_stream_read(int(rng.below(XSOAK_STREAMS)));
				break;
			case OP_STREAM_OTHER:
				_stream_other(int(rng.below(XSOAK_STREAMS)));
				break;
			case OP_GLOBALS:
				_globals();
				break;
			case OP_TARGET_DELETE:
				_target_delete();
				break;
			case OP_TARGET_QUEUE:
				_target_queue();
				break;
			case OP_QUEUE_FLUSH:
				MessageQueue::get_singleton()->flush();
				break;
			case OP_MAX:
				break;
		}
	}
};

struct CrossThreadSoak : public ::testing::Test {
	CrossSoakStore store;
	AudioServerSW *server = nullptr;
	PacedDriver driver;
	Globals *globals = nullptr;
	varlo_test::TempDir dir{ "audio_cross_soak" };

	void SetUp() override {
		// The decoders size their rings by the project settings.
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		server = memnew(AudioServerSW(&store));
		driver.set_singleton();
		ASSERT_EQ(driver.init(), OK);
		// Without the reverb rooms, whose cost would set the pace.
		server->set_mixer_params(AudioMixerSW::INTERPOLATION_LINEAR, false);
		server->init();
	}
	void TearDown() override {
		server->finish();
		driver.finish();
		memdelete(server);
		if (globals)
			memdelete(globals);
	}

	// The streams, their files and the samples that loop, made as a game
	// loads them; every stream playing, looping, through a record of its
	// own.
	void load(CrossSoakShared *r_shared) {
		CrossSoakShared &s = *r_shared;
		// Rings of a tenth of a second: each update holds a decoder's
		// mutex for a shorter pass, so the calls that wait for it come
		// between restarts more often.
		Globals::get_singleton()->set("audio/stream_buffering_ms", 100);
		s.server = server;
		s.mixer = server->get_mixer();
		for (int k = 0; k < 8; k++)
			s.looping.push_back(xsoak_looping_sample(server, k));
		const auto oggenc = [](const std::string &p_wav, const std::string &p_out) { return "oggenc -Q -o '" + p_out + "' '" + p_wav + "'"; };
		const auto mpcenc = [](const std::string &p_wav, const std::string &p_out) { return "mpcenc --silent --overwrite '" + p_wav + "' '" + p_out + "' 2>&1"; };
		const auto speexenc = [](const std::string &p_wav, const std::string &p_out) { return "speexenc '" + p_wav + "' '" + p_out + "' 2>&1"; };
		for (int i = 0; i < 2; i++) {
			const std::string n = std::to_string(i);
			s.ogg_files[i] = xsoak_encode(dir, "tone" + n + ".ogg", 44100, 2, XSOAK_FILE_FRAMES, 440 + 110 * i, oggenc);
			s.mpc_files[i] = xsoak_encode(dir, "tone" + n + ".mpc", 44100, 2, XSOAK_FILE_FRAMES, 330 + 110 * i, mpcenc);
			s.speex_files[i] = xsoak_encode(dir, "speech" + n + ".spx", 8000, 1, XSOAK_SPEEX_FRAMES, 300 + 200 * i, speexenc);
			s.ogg[i] = Ref<AudioStreamOGGVorbis>(memnew(AudioStreamOGGVorbis));
			s.ogg[i]->set_file(String(s.ogg_files[i].c_str()));
			s.streams[XSOAK_OGG_A + i] = s.ogg[i].ptr();
			s.libraries[i] = Ref<SampleLibrary>(memnew(SampleLibrary));
			s.libraries[i]->add_sample("a", xsoak_phoneme(4000 + 1000 * i, 4000));
			s.libraries[i]->add_sample("b", xsoak_phoneme(5000 - 500 * i, 6000));
		}
		s.mpc = Ref<AudioStreamMPC>(memnew(AudioStreamMPC));
		s.mpc->set_file(String(s.mpc_files[0].c_str()));
		s.streams[XSOAK_MPC] = s.mpc.ptr();
		s.speex = Ref<AudioStreamSpeex>(memnew(AudioStreamSpeex));
		s.speex->set_file(String(s.speex_files[0].c_str()));
		s.streams[XSOAK_SPEEX] = s.speex.ptr();
		s.babble = Ref<AudioStreamGibberish>(memnew(AudioStreamGibberish));
		s.babble->set_phonemes(s.libraries[0]);
		// Within the ranges the workers set and read back.
		s.babble->set_xfade_time(0.005f);
		s.babble->set_pitch_random_scale(0.25f);
		s.streams[XSOAK_BABBLE] = s.babble.ptr();
		for (int k = 0; k < XSOAK_STREAMS; k++) {
			s.streams[k]->set_loop(true);
			s.streams[k]->set_paused(false);
			s.streams[k]->play();
			s.records[k] = server->audio_stream_create(s.streams[k]->get_audio_stream());
			server->stream_set_active(s.records[k], true);
		}
	}
};

TEST_F(CrossThreadSoak, EveryThreadAtOnceAndNothingIsReported) {
	varlo_test::MainThreadScope main_thread(Thread::get_caller_ID());
	MessageQueue queue(4096);
	ASSERT_EQ(MessageQueue::get_singleton(), &queue);
	CrossSoakShared shared;
	load(&shared);
	for (int k = 0; k < XSOAK_STREAMS; k++)
		ASSERT_TRUE(shared.streams[k]->is_playing()) << "stream " << k << " does not play";

	varlo_test::OutputCapture cap;
	std::vector<std::unique_ptr<CrossSoakWorker>> workers;
	for (int i = 0; i <= XSOAK_WORKERS; i++)
		workers.emplace_back(new CrossSoakWorker(shared, i));
	const int objects_before = ObjectDB::get_object_count();
	shared.targets.refill();
	const int64_t frames_before = driver.frames.load();
	std::atomic<int> running{ XSOAK_WORKERS + 1 };
	const auto start = std::chrono::steady_clock::now();
	const auto end = start + std::chrono::milliseconds(XSOAK_MILLISECONDS);
	std::vector<std::thread> threads;
	for (int i = 0; i <= XSOAK_WORKERS; i++) {
		threads.emplace_back([&, i]() {
			if (i < XSOAK_WORKERS)
				workers[i]->run(end);
			else
				workers[i]->run_voices(end);
			running--;
		});
	}
	// The main thread's frame, as fast as it goes: new objects, the
	// deferred calls, the streams kept to it.
	int64_t rounds = 0;
	while (running.load()) {
		shared.targets.refill();
		queue.flush();
		server->update();
		rounds++;
		std::this_thread::yield();
	}
	for (std::thread &t : threads)
		t.join();
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	shared.targets.clear();
	queue.flush();

	std::string figures;
	int64_t plays_read = 0, polls = 0, inactive = 0, misreads = 0;
	std::vector<std::string> misread_names;
	for (const std::unique_ptr<CrossSoakWorker> &w : workers) {
		figures += (figures.empty() ? "" : ", ") + std::to_string(w->ops);
		plays_read += w->plays_read;
		polls += w->polls;
		inactive += w->inactive_after_play;
		misreads += w->misreads;
		misread_names.insert(misread_names.end(), w->misread_names.begin(), w->misread_names.end());
		EXPECT_GT(w->ops, 500);
		EXPECT_GT(w->get_events().steps.load(), 0);
	}
	printf("[ soak     ] %d workers and a sound thread for %.2f s: operations %s; looping voices read %lld times right after their play, %lld later; %lld deferred messages queued, %lld delivered, %lld objects deleted by workers; %lld main-thread rounds; %lld frames mixed\n",
			XSOAK_WORKERS, seconds, figures.c_str(), (long long)plays_read, (long long)polls, (long long)shared.targets.queued.load(),
			(long long)CrossSoakTarget::delivered.load(), (long long)shared.targets.deleted.load(), (long long)rounds,
			(long long)(driver.frames.load() - frames_before));

	EXPECT_EQ(inactive, 0) << "reads of a looping voice that found it inactive, of " << plays_read << " right after its play and " << polls << " later";
	EXPECT_EQ(misreads, 0);
	EXPECT_EQ(misread_names, std::vector<std::string>());
	// The one report a burst of commands may give: it is then applied by
	// the thread that found the ring full.
	std::vector<std::string> reports;
	for (const std::string &line : cap.report_lines()) {
		if (line != "ERROR: _push_voice_command: The voice command ring is full: the main thread applies the waiting commands itself.")
			reports.push_back(line);
	}
	EXPECT_EQ(reports, std::vector<std::string>());
	EXPECT_LE(CrossSoakTarget::delivered.load(), shared.targets.queued.load());
	EXPECT_GT(CrossSoakTarget::delivered.load(), 0);
	EXPECT_GT(shared.targets.deleted.load(), 0);
	EXPECT_EQ(ObjectDB::get_object_count(), objects_before);
	for (int k : { XSOAK_OGG_A, XSOAK_OGG_B, XSOAK_MPC, XSOAK_SPEEX })
		EXPECT_TRUE(shared.looped[k].load()) << "stream " << k << " never looped";
	EXPECT_GT(driver.peak.load(), 0);

	// What is the main thread's alone, from a worker while the sound goes
	// on: refused, each with its report, and nothing changes.
	for (int k = 0; k < XSOAK_STREAMS; k++) {
		shared.streams[k]->set_loop(true);
		shared.streams[k]->set_paused(false);
		shared.streams[k]->play();
		server->stream_set_active(shared.records[k], true);
	}
	cap.take();
	std::thread other([&]() {
		server->update();
		server->set_mixer_params(AudioMixerSW::INTERPOLATION_RAW, true);
		server->init();
		server->finish();
	});
	other.join();
	EXPECT_EQ(cap.report_lines(), (std::vector<std::string>{ main_thread_refusal("update"), main_thread_refusal("set_mixer_params"), main_thread_refusal("init"), main_thread_refusal("finish") }));
	EXPECT_EQ(server->get_mixer(), shared.mixer);
	RID voice = server->voice_create();
	server->voice_play(voice, shared.looping[0]);
	EXPECT_TRUE(server->voice_is_active(voice));
	const int ogg_loops = shared.ogg[0]->get_loop_count();
	ASSERT_TRUE(driver.wait_frames(44100)) << "the driver's thread stopped mixing";
	EXPECT_TRUE(server->voice_is_active(voice));
	EXPECT_GT(server->voice_get_volume(voice), 0);
	EXPECT_GT(shared.ogg[0]->get_loop_count(), ogg_loops) << "the update thread stopped decoding";
	EXPECT_GT(server->read_output_peak(), 0u);
	server->free(voice);
}

} // namespace
