/*************************************************************************/
/*  audio_stream_ogg_vorbis.cpp                                          */
/*************************************************************************/
#include "scene/resources/audio_stream_ogg_vorbis.h"

#include "core/object_type_db.h"

// ---- decoder callbacks over FileAccess ----

size_t AudioStreamOGGVorbis::_ov_read_func(void *p_dst, size_t p_data, size_t p_count, void *_f) {
	FileAccess *fa = (FileAccess *)_f;
	if (fa->eof_reached())
		return 0;
	const size_t bytes = p_data * p_count;
	// get_buffer is given an int count, so a larger request is answered with 0 bytes instead of
	// being narrowed.
	if (bytes > size_t(INT32_MAX))
		return 0;
	return fa->get_buffer((uint8_t *)p_dst, int(bytes));
}

int AudioStreamOGGVorbis::_ov_seek_func(void *_f, ogg_int64_t offs, int whence) {
	FileAccess *fa = (FileAccess *)_f;
	if (whence == SEEK_SET) {
		fa->seek(offs);
	} else if (whence == SEEK_CUR) {
		fa->seek(fa->get_pos() + offs);
	} else if (whence == SEEK_END) {
		fa->seek_end(offs);
	} else {
		ERR_PRINT("BUG, wtf was whence set to?\n");
	}
	return fa->eof_reached() ? -1 : 0;
}

// Called by ov_clear. It closes the file but does not free the FileAccess, which _close_decoder
// deletes afterwards.
int AudioStreamOGGVorbis::_ov_close_func(void *_f) {
	FileAccess *fa = (FileAccess *)_f;
	if (fa->is_open())
		fa->close();
	return 0;
}

long AudioStreamOGGVorbis::_ov_tell_func(void *_f) {
	return long(((FileAccess *)_f)->get_pos());
}

// ---- loading ----

AudioStreamOGGVorbis::AudioStreamOGGVorbis() {
	_ov_callbacks.read_func = _ov_read_func;
	_ov_callbacks.seek_func = _ov_seek_func;
	_ov_callbacks.close_func = _ov_close_func;
	_ov_callbacks.tell_func = _ov_tell_func;
}

AudioStreamOGGVorbis::~AudioStreamOGGVorbis() {
	// Releases the decoder and the file; the ring is freed by the base class's destructor.
	_clear_stream();
}

void AudioStreamOGGVorbis::set_file(const String &p_file) {
	// A loop restart on the update thread opens the file by this path.
	_THREAD_SAFE_METHOD_
	file = p_file;
}

Error AudioStreamOGGVorbis::_open_decoder() {
	Error err;
	f = FileAccess::open(file, FileAccess::READ, &err);
	if (err || !f) {
		if (f)
			memdelete(f);
		f = nullptr;
		ERR_FAIL_COND_V(err, err);
		ERR_FAIL_V(ERR_FILE_CANT_OPEN);
	}
	const int res = ov_open_callbacks(f, &vf, nullptr, 0, _ov_callbacks);
	if (res == 0) {
		decoder_open = true;
		return OK;
	}
	// When ov_open_callbacks fails, vorbisfile does not call the close callback, so the file is
	// still this class's to delete.
	memdelete(f);
	f = nullptr;
	switch (res) {
		case OV_EREAD:
			ERR_FAIL_V(ERR_FILE_CANT_READ);
		case OV_ENOTVORBIS:
		case OV_EVERSION:
			ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
		case OV_EBADHEADER:
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		case OV_EFAULT:
			ERR_FAIL_V(ERR_BUG);
		default:
			// Any other refusal (a bad link, an invalid call) is no load.
			ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
}

// Leaves the ring, stream_channels and stream_srate as _load_stream set them, so frames of the
// last pass still waiting in the ring are heard.
Error AudioStreamOGGVorbis::_reopen_quietly() {
	Error err;
	f = FileAccess::open(file, FileAccess::READ, &err);
	if (err || !f) {
		if (f)
			memdelete(f);
		f = nullptr;
		return err ? err : ERR_FILE_CANT_OPEN;
	}
	if (ov_open_callbacks(f, &vf, nullptr, 0, _ov_callbacks) != 0) {
		memdelete(f);
		f = nullptr;
		return ERR_FILE_CORRUPT;
	}
	decoder_open = true;
	return OK;
}

void AudioStreamOGGVorbis::_close_decoder() {
	// ov_clear goes through the close callback and so needs f alive; it must run before the
	// delete. Resetting decoder_open and f makes a second call do nothing.
	if (decoder_open)
		ov_clear(&vf);
	decoder_open = false;
	if (f)
		memdelete(f);
	f = nullptr;
}

// The ring is not touched: stop frees it through _clear, and a new load has _setup reset it.
void AudioStreamOGGVorbis::_clear_stream() {
	_close_decoder();
	stream_loaded = false;
	stream_channels = 1;
	playing = false;
}

Error AudioStreamOGGVorbis::_load_stream() {
	_clear_stream();
	if (file.empty())
		return ERR_INVALID_DATA;
	const Error err = _open_decoder();
	if (err != OK)
		return err;
	const vorbis_info *info = ov_info(&vf, -1);
	// Without stream info the channels and rate become 0, and the test below refuses the load.
	stream_channels = info ? info->channels : 0;
	stream_srate = info ? int(info->rate) : 0;
	// update decodes only into room for 1024 frames or more: a ring any
	// smaller (a buffering of a few milliseconds) would never be filled.
	if (!info || _setup(stream_channels, stream_srate, 1024) != OK) {
		_close_decoder();
		ERR_FAIL_V(ERR_INVALID_DATA);
	}
	length = ov_time_total(&vf, -1);
	repeats = 0;
	// Set last, so get_length never returns a length left by a load that failed.
	stream_loaded = true;
	return OK;
}

// ---- playback ----

void AudioStreamOGGVorbis::play() {
	{
		AudioServerLock audio_lock;
		_THREAD_SAFE_METHOD_
		if (playing)
			stop();
		if (_load_stream() != OK)
			return;
		frames_mixed = 0;
		pass_frames = 0;
		playing = false;
		// Lets update decode while playing is still false.
		setting_up = true;
	}
	// The first blocks are decoded without holding up the mix.
	update();
	_THREAD_SAFE_METHOD_
	if (setting_up) {
		// Only a setting_up that is still true turns into playing. If update met the end or an
		// error, or another thread called stop after the locks were released, the flag is already
		// false and play does not revive the stream. A short file decoded whole by that first
		// update still counts as playing through its waiting frames.
		setting_up = false;
		playing = true;
	}
}

void AudioStreamOGGVorbis::stop() {
	AudioServerLock audio_lock;
	_THREAD_SAFE_METHOD_
	_clear_stream();
	playing = false;
	setting_up = false;
	_clear();
}

void AudioStreamOGGVorbis::update() {
	_THREAD_SAFE_METHOD_
	if (!playing && !setting_up)
		return;
	while (true) {
		// Asked again on each turn, because ov_read may give fewer frames than requested and mix
		// may have made room since.
		const int todo = get_todo();
		if (todo < 1024 || !decoder_open)
			return;
		// The length is in bytes: room for 2000 stereo frames is 2000 * 2 * 2 = 8000. The last
		// arguments ask for little-endian, 2-byte, signed samples.
		const long ret = ov_read(&vf, (char *)get_write_buffer(), todo * stream_channels * 2, 0, 2, 1, &current_section);
		if (ret < 0) {
			playing = false;
			setting_up = false;
			ERR_BREAK(ret<0);
		}
		if (ret == 0) {
			// The end: the decoder and the file go, and are forgotten.
			_close_decoder();
			// A pass that gave no sound would restart for ever inside this
			// update: it ends the stream instead.
			if (!has_loop() || pass_frames == 0) {
				playing = false;
				setting_up = false;
				repeats = 1;
				return;
			}
			if (_reopen_quietly() != OK) {
				playing = false;
				setting_up = false;
				return;
			}
			// Positions count from the start of the file again, while repeats keeps the number of
			// restarts.
			frames_mixed = 0;
			pass_frames = 0;
			repeats++;
			continue;
		}
		// Bytes back to frames: 4096 bytes of stereo are 1024 frames.
		const uint32_t frames = uint32_t(ret / stream_channels / 2);
		frames_mixed += frames;
		// Kept apart from frames_mixed, which seek_pos overwrites; this one counts only frames
		// really decoded in the pass, as the check against endless restarts needs.
		pass_frames += frames;
		write(frames);
	}
}

bool AudioStreamOGGVorbis::is_playing() const {
	// The ring's size changes under this mutex (play, stop).
	_THREAD_SAFE_METHOD_
	return playing || _frames_wait();
}

void AudioStreamOGGVorbis::set_paused(bool p_paused) { paused = p_paused; }
bool AudioStreamOGGVorbis::is_paused() const { return paused; }
void AudioStreamOGGVorbis::set_loop(bool p_enable) { loops = p_enable; }
bool AudioStreamOGGVorbis::has_loop() const { return loops; }
String AudioStreamOGGVorbis::get_stream_name() const { return ""; }

int AudioStreamOGGVorbis::get_loop_count() const {
	_THREAD_SAFE_METHOD_
	return repeats;
}

float AudioStreamOGGVorbis::get_length() const {
	{
		_THREAD_SAFE_METHOD_
		if (stream_loaded)
			return length;
	}
	// A first load sets the ring up: the driver's lock comes first.
	AudioServerLock audio_lock;
	// The mutex was let go so that the server's lock could be taken first, and another thread may
	// have loaded the stream in between; hence stream_loaded is tested again.
	_THREAD_SAFE_METHOD_
	if (!stream_loaded && const_cast<AudioStreamOGGVorbis *>(this)->_load_stream() != OK)
		return 0;
	return length;
}

float AudioStreamOGGVorbis::get_pos() const {
	// The count and the ring's write position move together in update.
	_THREAD_SAFE_METHOD_
	if (stream_srate <= 0)
		return 0;
	// Decoded frames less those still in the ring. With 44100 decoded and 10000 waiting in a ring
	// of 32768, get_todo is 22767 and the result 34099, about 0.77 s at 44100 Hz. Just after a
	// loop restart the ring may hold more than the new count, and the negative result is held to
	// 0.
	int64_t frames = frames_mixed - get_total() + get_todo();
	if (frames < 0)
		frames = 0;
	return float(double(frames) / stream_srate);
}

void AudioStreamOGGVorbis::seek_pos(float p_time) {
	_THREAD_SAFE_METHOD_
	if (!playing || !decoder_open)
		return;
	const bool ok = ov_time_seek(&vf, p_time) == 0;
	ERR_FAIL_COND(!ok);
	// Moves the count to the target, 441000 for 10 s at 44100 Hz; a failed seek returns earlier
	// and leaves it alone.
	frames_mixed = int64_t(float(stream_srate) * p_time);
}

// ---- loader ----

RES ResourceFormatLoaderAudioStreamOGGVorbis::load(const String &p_path, const String &p_original_path) {
	Ref<AudioStreamOGGVorbis> stream = memnew(AudioStreamOGGVorbis);
	stream->set_file(p_path);
	return stream;
}

void ResourceFormatLoaderAudioStreamOGGVorbis::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("ogg");
}

bool ResourceFormatLoaderAudioStreamOGGVorbis::handles_type(const String &p_type) const {
	// The base type is accepted too, so a request for any AudioStream can be met by this loader.
	return p_type == "AudioStream" || p_type == "AudioStreamOGG" || p_type == "AudioStreamOGGVorbis";
}

String ResourceFormatLoaderAudioStreamOGGVorbis::get_resource_type(const String &p_path) const {
	// The extension is compared in lower case, so "A.OGG" is recognized as well.
	if (p_path.extension().to_lower() == "ogg")
		return "AudioStreamOGGVorbis";
	return "";
}
