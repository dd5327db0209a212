/*************************************************************************/
/*  audio_stream_mpc.cpp                                                 */
/*************************************************************************/
#include "scene/resources/audio_stream_mpc.h"

#include "core/object_type_db.h"

#include <string.h>

// ---- the reader over data ----

mpc_int32_t AudioStreamMPC::_mpc_read(mpc_reader *p_reader, void *p_dst, mpc_int32_t p_bytes) {
	AudioStreamMPC *s = (AudioStreamMPC *)p_reader->data;
	if (p_bytes <= 0)
		return 0;
	// A request is cut to what is left: with 100 bytes loaded and data_ofs at 90, asking for 20
	// copies 10, and the next call returns 0, which the decoder takes as the end of the data.
	const int n = MIN(int(p_bytes), s->streamlen - s->data_ofs);
	if (n <= 0)
		return 0;
	DVector<uint8_t>::Read r = s->data.read();
	memcpy(p_dst, &r[s->data_ofs], n);
	s->data_ofs += n;
	return n;
}

mpc_bool_t AudioStreamMPC::_mpc_seek(mpc_reader *p_reader, mpc_int32_t p_offset) {
	AudioStreamMPC *s = (AudioStreamMPC *)p_reader->data;
	// An offset equal to streamlen is accepted, since standing at the end is a valid position and
	// the next read just gives 0. A refused seek leaves data_ofs where it was.
	if (p_offset < 0 || p_offset > s->streamlen)
		return false;
	s->data_ofs = p_offset;
	return true;
}

mpc_int32_t AudioStreamMPC::_mpc_tell(mpc_reader *p_reader) {
	return ((AudioStreamMPC *)p_reader->data)->data_ofs;
}

mpc_int32_t AudioStreamMPC::_mpc_get_size(mpc_reader *p_reader) {
	return ((AudioStreamMPC *)p_reader->data)->streamlen;
}

mpc_bool_t AudioStreamMPC::_mpc_canseek(mpc_reader *p_reader) {
	return true;
}

// ---- file and decoder ----

AudioStreamMPC::AudioStreamMPC() {
	reader.read = _mpc_read;
	reader.seek = _mpc_seek;
	reader.tell = _mpc_tell;
	reader.get_size = _mpc_get_size;
	reader.canseek = _mpc_canseek;
	// The callbacks are static, so this pointer is how they find the stream whose data and
	// data_ofs they work on.
	reader.data = this;
	memset(&si, 0, sizeof(si));
}

AudioStreamMPC::~AudioStreamMPC() {
	// As stop: the driver's lock comes before the stream's mutex.
	AudioServerLock audio_lock;
	_stop(false);
	if (f)
		memdelete(f);
}

// play reads the path under the mutex.
void AudioStreamMPC::set_file(const String &p_file) {
	_THREAD_SAFE_METHOD_
	file = p_file;
}

String AudioStreamMPC::get_file() const {
	_THREAD_SAFE_METHOD_
	return file;
}

// Loads the whole file into data and closes it again; f is null on each way out, and from then on
// the decoder reads memory only.
Error AudioStreamMPC::_open_file() {
	if (f)
		memdelete(f);
	Error err;
	f = FileAccess::open(file, FileAccess::READ, &err);
	if (err || !f) {
		if (f)
			memdelete(f);
		f = nullptr;
		if (!err)
			err = ERR_FILE_CANT_OPEN;
		ERR_FAIL_V(err);
	}
	const uint64_t len = f->get_len();
	// The reader counts in 32 bits.
	if (len == 0 || len > uint64_t(INT32_MAX)) {
		memdelete(f);
		f = nullptr;
		ERR_FAIL_V(ERR_INVALID_DATA);
	}
	streamlen = int(len);
	data_ofs = 0;
	data.resize(streamlen);
	{
		DVector<uint8_t>::Write w = data.write();
		// The count really read replaces the file's length, so after a short read the reader's
		// callbacks stop at the last byte delivered.
		streamlen = f->get_buffer(&w[0], streamlen);
	}
	memdelete(f);
	f = nullptr;
	return OK;
}

void AudioStreamMPC::_close_file() {
	if (f)
		memdelete(f);
	f = nullptr;
	data.resize(0);
	streamlen = 0;
	data_ofs = 0;
}

Error AudioStreamMPC::_reload() {
	ERR_FAIL_COND_V(demux!=__null, ERR_FILE_ALREADY_IN_USE);
	const Error err = _open_file();
	ERR_FAIL_COND_V(err!=OK, ERR_CANT_OPEN);
	demux = mpc_demux_init(&reader);
	ERR_FAIL_COND_V(!demux, ERR_CANT_CREATE);
	// si must be filled before the ring is set up from it. The channel test comes before the
	// division; stereo then asks for at least 9216 / 2 = 4608 frames, which _setup turns into a
	// ring of 8192 when the buffering setting wants no more than that.
	mpc_demux_get_info(demux, &si);
	// A header that lies about its channels or rate is refused by the ring.
	if (si.channels < 1 || _setup(si.channels, si.sample_freq, 9216 / si.channels) != OK) {
		// active is still false here, so _stop would not release this demuxer; left in place, it
		// would also make the next _reload refuse to run.
		mpc_demux_exit(demux);
		demux = nullptr;
		return ERR_INVALID_DATA;
	}
	return OK;
}

// ---- playback ----

void AudioStreamMPC::play() {
	AudioServerLock audio_lock;
	_THREAD_SAFE_METHOD_
	if (active)
		stop();
	active = false;
	const Error err = _open_file();
	ERR_FAIL_COND(err!=OK);
	if (_reload() != OK)
		return;
	// Set only once the demuxer and the ring both exist, because update relies on both.
	active = true;
	loops = 0;
}

// With p_keep_ring false, _clear takes the audio server's lock, so the caller must hold that lock
// already. update holds the mutex alone as far as it knows, and passes true.
void AudioStreamMPC::_stop(bool p_keep_ring) {
	_THREAD_SAFE_METHOD_
	if (active) {
		// The demuxer goes before the bytes it reads through the reader.
		if (demux)
			mpc_demux_exit(demux);
		demux = nullptr;
		_close_file();
		active = false;
	}
	if (!p_keep_ring)
		_clear();
}

void AudioStreamMPC::stop() {
	// _clear takes it, and it comes before the stream's mutex.
	AudioServerLock audio_lock;
	_stop(false);
}

// Stays true after the last frame is decoded, for as long as the ring still has frames that mix
// can play.
bool AudioStreamMPC::is_playing() const {
	// The ring's size changes under this mutex (play, stop).
	_THREAD_SAFE_METHOD_
	return active || _frames_wait();
}

int AudioStreamMPC::get_loop_count() const {
	_THREAD_SAFE_METHOD_
	return loops;
}

int16_t AudioStreamMPC::float_to_16(float p_sample) {
	const float x = 32767.0f * p_sample;
	// NaN and anything beyond full scale are held to the 16-bit range
	// before the conversion.
	if (!(x > -32768.0f))
		return x > 0 ? 32767 : -32768;
	if (x >= 32767.0f)
		return 32767;
	// The cast cuts toward zero, so half a step is added first: 0.5 gives 16383.5, then 16384, and
	// -0.5 gives -16384.
	const int v = x > 0 ? int(x + 0.5f) : int(x - 0.5f);
	return int16_t(CLAMP(v, -32768, 32767));
}

void AudioStreamMPC::update() {
	_THREAD_SAFE_METHOD_
	if (!active || paused || !demux)
		return;
	const int channels = int(si.channels);
	int todo = get_todo();
	// The size of a frame is known only after decoding, so a pass starts only with room for more
	// than the largest one.
	while (todo > int(MPC_DECODER_BUFFER_LENGTH / uint32_t(channels))) {
		mpc_frame_info frame;
		frame.buffer = sample_buffer;
		const mpc_status status = mpc_demux_decode(demux, &frame);
		// libmpcdec sets bits to -1 both at the end of the stream and on an error; the status
		// tells the two apart.
		if (frame.bits == -1) {
			if (status != MPC_STATUS_OK) {
				_stop(true);
				ERR_FAIL();
			}
			if (!loop) {
				_stop(true);
				return;
			}
			loops++;
			mpc_demux_exit(demux);
			// Rewound before the new demuxer is made, since mpc_demux_init reads the header
			// through the reader at once. The ring is untouched, so the next pass follows the last
			// one's frames directly.
			data_ofs = 0;
			demux = mpc_demux_init(&reader);
			if (!demux) {
				_stop(true);
				return;
			}
			continue;
		}
		// A frame the library says is longer than its own buffer is not
		// read past that buffer.
		const uint32_t samples = MIN(frame.samples, uint32_t(MPC_DECODER_BUFFER_LENGTH / channels));
		int16_t *dst = get_write_buffer();
		for (uint32_t i = 0; i < samples * uint32_t(channels); i++)
			dst[i] = float_to_16(sample_buffer[i]);
		write(samples);
		todo -= int(samples);
	}
}

void AudioStreamMPC::_bind_methods() {
	ObjectTypeDB::bind_method("set_file", &AudioStreamMPC::set_file);
	ObjectTypeDB::bind_method("get_file", &AudioStreamMPC::get_file);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::STRING, "file", PROPERTY_HINT_FILE, "mpc", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_file", "get_file");
}

// ---- loader ----

RES ResourceFormatLoaderAudioStreamMPC::load(const String &p_path, const String &p_original_path) {
	// Nothing is opened here, so a missing or damaged file shows up in play, not at load.
	Ref<AudioStreamMPC> stream = memnew(AudioStreamMPC);
	stream->set_file(p_path);
	return stream;
}

void ResourceFormatLoaderAudioStreamMPC::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("mpc");
}

bool ResourceFormatLoaderAudioStreamMPC::handles_type(const String &p_type) const {
	return p_type == "AudioStream" || p_type == "AudioStreamMPC";
}

String ResourceFormatLoaderAudioStreamMPC::get_resource_type(const String &p_path) const {
	if (p_path.extension().to_lower() == "mpc")
		return "AudioStreamMPC";
	return "";
}
