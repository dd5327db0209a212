/*************************************************************************/
/*  audio_stream_speex.cpp                                               */
/*************************************************************************/
#include "scene/resources/audio_stream_speex.h"

#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/os.h"

#include <speex/speex_header.h>

#include <limits.h>
#include <string.h>

// speexenc writes at most 10 frames to a packet; a header claiming far more
// would size the ring by a number nothing can hold.
static const int SPEEX_MAX_FRAMES_PER_PACKET = 64;
static const int SPEEX_SYNC_PIECE = 1024;

AudioStreamSpeex::AudioStreamSpeex() {
	memset(&bits, 0, sizeof(bits));
	memset(&oy, 0, sizeof(oy));
	memset(&og, 0, sizeof(og));
	memset(&op, 0, sizeof(op));
	memset(&os, 0, sizeof(os));
}

AudioStreamSpeex::~AudioStreamSpeex() {
	unload();
}

// ---- the data and its stored form ----

void AudioStreamSpeex::set_file(const String &p_file) {
	AudioServerLock audio_lock;
	_THREAD_SAFE_METHOD_
	// The same name is read again only when its data is gone (a failed
	// read must not make the name stick without its bytes).
	if (p_file == filename && has_data)
		return;
	unload();
	filename = p_file;
	data.resize(0);
	has_data = false;
	if (p_file.empty())
		return;
	Error err;
	FileAccess *file = FileAccess::open(p_file, FileAccess::READ, &err);
	if (!file && err == OK)
		err = ERR_FILE_CANT_OPEN;
	if (err != OK && file) {
		memdelete(file);
		file = nullptr;
	}
	ERR_FAIL_COND(err != OK);
	const uint64_t len = file->get_len();
	// read_ofs counts in int.
	if (len > uint64_t(INT32_MAX) || data.resize(int(len)) != OK) {
		memdelete(file);
		ERR_FAIL();
	}
	int got = 0;
	if (len) {
		DVector<uint8_t>::Write w = data.write();
		got = file->get_buffer(&w[0], int(len));
	}
	memdelete(file);
	if (got < int(len))
		data.resize(MAX(got, 0));
	has_data = data.size() > 0;
	reload();
}

String AudioStreamSpeex::get_file() const {
	_THREAD_SAFE_METHOD_
	return filename;
}

void AudioStreamSpeex::_set_bundled(const Dictionary &dict) {
	ERR_FAIL_COND(!dict.has("filename"));
	ERR_FAIL_COND(!dict.has("data"));
	_THREAD_SAFE_METHOD_
	filename = dict["filename"];
	data = dict["data"];
	has_data = data.size() > 0;
}

Dictionary AudioStreamSpeex::_get_bundled() const {
	_THREAD_SAFE_METHOD_
	Dictionary d;
	d["filename"] = filename;
	d["data"] = data;
	return d;
}

// ---- header and framing ----

void *AudioStreamSpeex::_process_header(ogg_packet *p_op, int *r_rate, int *r_extra_headers) {
	OS *o = OS::get_singleton();
	SpeexHeader *header = speex_packet_to_header((char *)p_op->packet, int(MIN(p_op->bytes, long(INT_MAX))));
	if (!header) {
		o->printerr("Cannot read header\n");
		return nullptr;
	}
	void *decoder = nullptr;
	const SpeexMode *mode = nullptr;
	if (header->mode >= SPEEX_NB_MODES || header->mode < 0) {
		o->printerr("Mode number %d does not (yet/any longer) exist in this version\n", header->mode);
	} else if (header->speex_version_id > 1) {
		o->printerr("This file was encoded with Speex bit-stream version %d, which I don't know how to decode\n", header->speex_version_id);
	} else if (!(mode = speex_lib_get_mode(header->mode))) {
		o->printerr("Mode number %d does not (yet/any longer) exist in this version\n", header->mode);
	} else if (mode->bitstream_version < header->mode_bitstream_version) {
		o->printerr("The file was encoded with a newer version of Speex. You need to upgrade in order to play it.\n");
	} else if (mode->bitstream_version > header->mode_bitstream_version) {
		o->printerr("The file was encoded with an older version of Speex. You would need to downgrade the version in order to play it.\n");
	} else if (!(decoder = speex_decoder_init(mode))) {
		o->printerr("Decoder initialization failed.\n");
	} else {
		speex_decoder_ctl(decoder, SPEEX_GET_FRAME_SIZE, &frame_size);
		*r_rate = header->rate;
		speex_decoder_ctl(decoder, SPEEX_SET_SAMPLING_RATE, r_rate);
		nframes = header->frames_per_packet;
		if (header->nb_channels != 1) {
			o->printerr("Only MONO speex streams supported\n");
			speex_decoder_destroy(decoder);
			decoder = nullptr;
		} else if (nframes < 0 || nframes > SPEEX_MAX_FRAMES_PER_PACKET || frame_size <= 0) {
			o->printerr("Cannot read header\n");
			speex_decoder_destroy(decoder);
			decoder = nullptr;
		}
		*r_extra_headers = header->extra_headers;
	}
	speex_header_free(header);
	return decoder;
}

void AudioStreamSpeex::_feed_sync() {
	const int left = data.size() - read_ofs;
	if (left <= 0)
		return;
	const int n = MIN(left, SPEEX_SYNC_PIECE);
	char *dst = ogg_sync_buffer(&oy, n);
	if (!dst) {
		// The sync state could not grow: nothing more can be read.
		read_ofs = data.size();
		return;
	}
	DVector<uint8_t>::Read r = data.read();
	memcpy(dst, &r[read_ofs], n);
	ogg_sync_wrote(&oy, n);
	read_ofs += n;
}

void AudioStreamSpeex::_page_in() {
	ogg_stream_pagein(&os, &og);
	page_granule = ogg_page_granulepos(&og);
	page_nb_packets = ogg_page_packets(&og);
	if (page_granule > 0 && frame_size) {
		int64_t skip = int64_t(page_nb_packets) * frame_size * nframes - (page_granule - last_granule);
		if (ogg_page_eos(&og))
			skip = -skip;
		// A lying granule position only ever drops a whole page.
		skip_samples = int(CLAMP(skip, int64_t(-(1 << 30)), int64_t(1 << 30)));
	} else {
		skip_samples = 0;
	}
	last_granule = page_granule;
	packet_no = 0;
}

void AudioStreamSpeex::reload() {
	AudioServerLock audio_lock;
	_reload(false);
}

void AudioStreamSpeex::_reload(bool p_restart) {
	_THREAD_SAFE_METHOD_
	unload();
	if (data.size() == 0)
		return;

	ogg_sync_init(&oy);
	sync_ready = true;
	speex_bits_init(&bits);
	bits_ready = true;
	read_ofs = 0;
	page_granule = last_granule = 0;
	skip_samples = page_nb_packets = packet_no = 0;
	packets_available = false;
	end_of_stream = false;

	// The header pages: the Speex header, the comment page and the extra
	// headers the header announces. Audio starts on the page after them.
	int packet_count = 0;
	int extra_headers = 0;
	int rate = 0;
	while (packet_count <= 1 + extra_headers) {
		if (read_ofs >= data.size()) {
			unload();
			return;
		}
		_feed_sync();
		// Pages past the headers stay in the sync state for update.
		while (packet_count <= 1 + extra_headers && ogg_sync_pageout(&oy, &og) == 1) {
			if (!stream_ready) {
				ogg_stream_init(&os, ogg_page_serialno(&og));
				stream_ready = true;
			}
			_page_in();
			int r;
			while ((r = ogg_stream_packetout(&os, &op)) != 0) {
				if (r < 0 || packet_count != 0 || st)
					continue;
				st = _process_header(&op, &rate, &extra_headers);
				if (!st) {
					unload();
					return;
				}
				if (nframes == 0)
					nframes = 1;
				page_size = nframes * frame_size;
				const bool same_ring = _is_ready() && ring_rate == rate && ring_page_size == page_size;
				if (p_restart) {
					// Setting a ring up takes the driver's lock, which the
					// update thread may not wait for: it holds the server's
					// mutex, and the driver's thread takes that one after
					// the driver's lock.
					if (!same_ring) {
						unload();
						return;
					}
				} else {
					if (_setup(1, rate, page_size) != OK) {
						unload();
						return;
					}
					ring_rate = rate;
					ring_page_size = page_size;
				}
			}
			packet_count++;
		}
	}
	if (!st) {
		// The first page held no whole packet.
		unload();
		return;
	}
	active = true;
	frames_since_reload = 0;
}

void AudioStreamSpeex::unload() {
	_THREAD_SAFE_METHOD_
	// Releases whatever a reload got to, also when it stopped half way.
	if (bits_ready)
		speex_bits_destroy(&bits);
	bits_ready = false;
	if (st)
		speex_decoder_destroy(st);
	st = nullptr;
	if (stream_ready)
		ogg_stream_clear(&os);
	stream_ready = false;
	if (sync_ready)
		ogg_sync_clear(&oy);
	sync_ready = false;
	active = false;
	packets_available = false;
	frame_size = 0;
	page_size = 0;
}

// ---- playback ----

void AudioStreamSpeex::play() {
	AudioServerLock audio_lock;
	_THREAD_SAFE_METHOD_
	loop_count = 0;
	_reload(false);
	playing = active.load();
}

void AudioStreamSpeex::stop() {
	AudioServerLock audio_lock;
	_THREAD_SAFE_METHOD_
	unload();
	playing = false;
	_clear();
	ring_rate = ring_page_size = 0;
}

bool AudioStreamSpeex::is_playing() const {
	// The ring changes under this mutex (play, stop, set_file, reload).
	_THREAD_SAFE_METHOD_
	if (!_is_ready())
		return false;
	return (playing && active) || _frames_wait();
}

int AudioStreamSpeex::get_loop_count() const {
	_THREAD_SAFE_METHOD_
	return loop_count;
}

void AudioStreamSpeex::set_paused(bool p_paused) {
	paused = p_paused;
	playing = !p_paused;
}

int AudioStreamSpeex::_decode_packet() {
	speex_bits_read_from(&bits, (const char *)op.packet, int(MIN(op.bytes, long(INT_MAX))));
	int written = 0;
	for (int j = 0; j < nframes; j++) {
		int16_t *buf = get_write_buffer();
		const int ret = speex_decode_int(st, &bits, buf);
		if (ret == -1) {
			OS::get_singleton()->print("decode returned -1\n");
			break;
		}
		if (ret == -2) {
			OS::get_singleton()->printerr("Decoding error: corrupted stream?\n");
			break;
		}
		if (speex_bits_remaining(&bits) < 0) {
			OS::get_singleton()->printerr("Decoding overflow: corrupted stream?\n");
			break;
		}
		// The first page starts and the last page ends within a frame: the
		// granule positions say how many samples are not sound.
		int start = 0;
		int count = frame_size;
		if (packet_no == 1 && j == 0 && skip_samples > 0) {
			start = MIN(skip_samples, frame_size);
			count = frame_size - start;
		}
		if (packet_no == page_nb_packets && skip_samples < 0) {
			const int keep = CLAMP(nframes * frame_size + skip_samples - j * frame_size, 0, frame_size);
			count = MIN(count, MAX(keep - start, 0));
		}
		if (count <= 0)
			continue;
		if (start)
			memmove(buf, buf + start, size_t(count) * sizeof(int16_t));
		write(uint32_t(count));
		written += count;
	}
	return written;
}

void AudioStreamSpeex::update() {
	_THREAD_SAFE_METHOD_
	if (!active || !playing || paused || !has_data)
		return;
	int n = get_todo();
	while (active && n > page_size) {
		if (!end_of_stream && packets_available) {
			const int r = ogg_stream_packetout(&os, &op);
			if (r == 0) {
				packets_available = false;
				continue;
			}
			if (r < 0)
				continue; // a hole in the page sequence: take the next one
			packet_no++;
			if (op.e_o_s)
				end_of_stream = true;
			const int frames = _decode_packet();
			n -= frames;
			frames_since_reload += frames;
			continue;
		}
		if (ogg_sync_pageout(&oy, &og) == 1) {
			// Pages past the end of the stream are taken out and skipped.
			if (!end_of_stream) {
				_page_in();
				packets_available = true;
			}
			continue;
		}
		if (read_ofs < data.size()) {
			_feed_sync();
			continue;
		}
		// The end of the data. A pass that gave no sound would loop for
		// ever inside this update: it ends the stream instead, as does a
		// restart that cannot keep its ring.
		if (loops && frames_since_reload > 0) {
			_reload(true);
			if (active) {
				loop_count++;
				continue;
			}
		}
		playing = false;
		unload();
		return;
	}
}

void AudioStreamSpeex::_bind_methods() {
	ObjectTypeDB::bind_method("set_file", &AudioStreamSpeex::set_file);
	ObjectTypeDB::bind_method("get_file", &AudioStreamSpeex::get_file);
	ObjectTypeDB::bind_method("_set_bundled", &AudioStreamSpeex::_set_bundled);
	ObjectTypeDB::bind_method("_get_bundled", &AudioStreamSpeex::_get_bundled);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::DICTIONARY, "_bundled", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_BUNDLE), "_set_bundled", "_get_bundled");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::STRING, "file", PROPERTY_HINT_FILE, "*.spx", PROPERTY_USAGE_DEFAULT), "set_file", "get_file");
}

// ---- loader ----

RES ResourceFormatLoaderAudioStreamSpeex::load(const String &p_path, const String &p_original_path) {
	Ref<AudioStreamSpeex> stream = memnew(AudioStreamSpeex);
	stream->set_file(p_path);
	return stream;
}

void ResourceFormatLoaderAudioStreamSpeex::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("spx");
}

bool ResourceFormatLoaderAudioStreamSpeex::handles_type(const String &p_type) const {
	return p_type == "AudioStream" || p_type == "AudioStreamSpeex";
}

String ResourceFormatLoaderAudioStreamSpeex::get_resource_type(const String &p_path) const {
	if (p_path.extension().to_lower() == "spx")
		return "AudioStreamSpeex";
	return "";
}
