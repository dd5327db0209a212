/*************************************************************************/
/*  audio_server_sw.cpp                                                  */
/*************************************************************************/
#include "servers/audio/audio_server_sw.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/report_after_lock.h"
#include "servers/audio/audio_table_read.h"

#include <string.h>

// Milliseconds of one mixer step unless "audio/mixer_latency" says otherwise;
// a second is already far more than any game wants between voice changes.
static const int AUDIO_SERVER_DEFAULT_LATENCY_MS = 10;
static const int AUDIO_SERVER_MAX_LATENCY_MS = 1000;
// Without a driver the server still builds its mixer, at the drivers' rate.
static const int AUDIO_SERVER_FALLBACK_MIX_RATE = 44100;

// A volume scale the server takes: NaN, a negative one or one past 60 dB
// would reach the driver's thread as a gain no integer holds.
static inline bool audio_server_is_scale(float p_scale) {
	return p_scale >= 0 && p_scale <= AS::MAX_VOLUME_SCALE;
}

AudioServerSW::AudioServerSW(SampleManagerSW *p_sample_manager) :
		sample_manager(p_sample_manager),
		mixer(nullptr),
		mix_mutex(Mutex::create(true)),
		table_mutex(Mutex::create(true)),
		internal_buffer(nullptr),
		internal_buffer_channels(2),
		stream_buffer(nullptr),
		spread_buffer(nullptr),
		stream_volume(0.3f),
		stream_volume_scale(1.0f),
		fx_volume_scale(1.0f),
		event_voice_volume_scale(0.5f),
		max_peak(0),
		_output_delay(0),
		walking_streams(false),
		streams_left(false),
		voice_rb_warned(false),
		exit_update_thread(false),
		thread(nullptr),
		mixer_interp(AudioMixerSW::INTERPOLATION_LINEAR),
		mixer_use_fx(true),
		mixer_step_usecs(0) {
	Globals *globals = Globals::get_singleton();
	if (!globals)
		return;
	String interp = GLOBAL_DEF("audio/mixer_interp", "linear");
	globals->set_custom_property_info("audio/mixer_interp", PropertyInfo(Variant::STRING, "audio/mixer_interp", PROPERTY_HINT_ENUM, "raw,linear,cubic"));
	if (interp == "raw")
		mixer_interp = AudioMixerSW::INTERPOLATION_RAW;
	else if (interp == "cubic")
		mixer_interp = AudioMixerSW::INTERPOLATION_CUBIC;
	else
		mixer_interp = AudioMixerSW::INTERPOLATION_LINEAR;
	mixer_use_fx = GLOBAL_DEF("audio/use_chorus_reverb", true);
	const float scales[3] = { GLOBAL_DEF("audio/stream_volume_scale", 1.0), GLOBAL_DEF("audio/fx_volume_scale", 1.0), GLOBAL_DEF("audio/event_voice_volume_scale", 0.5) };
	// A project's scale the setters would refuse leaves the default.
	if (audio_server_is_scale(scales[0]))
		stream_volume_scale = scales[0];
	if (audio_server_is_scale(scales[1]))
		fx_volume_scale = scales[1];
	if (audio_server_is_scale(scales[2]))
		event_voice_volume_scale = scales[2];
	if (!audio_server_is_scale(scales[0]) || !audio_server_is_scale(scales[1]) || !audio_server_is_scale(scales[2]))
		ERR_PRINT("An audio volume scale of the project lies outside 0..1000: its default is used.");
}

AudioServerSW::~AudioServerSW() {
	// Without finish (a server that never ran) nothing else frees these.
	if (mixer)
		_finish();
	if (mix_mutex)
		memdelete(mix_mutex);
	if (table_mutex)
		memdelete(table_mutex);
}

// ---- lifecycle ----

void AudioServerSW::init() {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_COND(mixer);
	int latency = AUDIO_SERVER_DEFAULT_LATENCY_MS;
	if (Globals::get_singleton())
		latency = GLOBAL_DEF("audio/mixer_latency", AUDIO_SERVER_DEFAULT_LATENCY_MS);
	if (latency < 0 || latency > AUDIO_SERVER_MAX_LATENCY_MS) {
		ERR_PRINT("\"audio/mixer_latency\" lies outside 0..1000 ms: 10 ms are used.");
		latency = AUDIO_SERVER_DEFAULT_LATENCY_MS;
	}

	internal_buffer_channels = 2;
	internal_buffer = memnew_arr(int32_t, INTERNAL_BUFFER_SIZE * internal_buffer_channels);
	stream_buffer = memnew_arr(int32_t, INTERNAL_BUFFER_SIZE * 4);
	spread_buffer = memnew_arr(int32_t, INTERNAL_BUFFER_SIZE * internal_buffer_channels);

	// Whatever the driver's layout, it is handed two samples a frame (a
	// wider driver gets them spread by _driver_mix): a quad mixer read as
	// stereo would garble the sound.
	AudioDriverSW *driver = AudioDriverSW::get_singleton();
	int rate = driver ? driver->get_mix_rate() : AUDIO_SERVER_FALLBACK_MIX_RATE;
	mixer = memnew(AudioMixerSW(sample_manager, latency, rate, AudioMixerSW::MIX_STEREO, mixer_use_fx, mixer_interp, _mixer_callback, this));
	mixer_step_usecs = mixer->get_step_usecs();
	_output_delay = 0;
	stream_volume = 0.3f;

	if (driver) {
		driver->lock();
		AudioDriverSW::set_mix_func(_driver_mix, this);
		driver->unlock();
		driver->start();
	} else {
		AudioDriverSW::set_mix_func(_driver_mix, this);
	}

	exit_update_thread = false;
	thread = Thread::create(_thread_func, this);
	// Streams then update only from the main loop's pass... which skips
	// those meant for the thread: say so.
	if (!thread)
		ERR_PRINT("The audio stream update thread could not be started.");
}

void AudioServerSW::finish() {
	ERR_FAIL_COND(!audio_on_main_thread());
	_finish();
}

void AudioServerSW::_finish() {
	if (thread) {
		exit_update_thread = true;
		Thread::wait_to_finish(thread);
		memdelete(thread);
		thread = nullptr;
	}

	AudioDriverSW *driver = AudioDriverSW::get_singleton();
	if (driver)
		driver->finish();
	// A driver whose thread outlived finish (or a later driver) hears
	// silence instead of reaching freed buffers, and a thread that finds
	// the ring full meanwhile finds no mixer.
	AudioLock lock(this);
	AudioDriverSW::set_mix_func(nullptr, nullptr);

	if (internal_buffer)
		memdelete_arr(internal_buffer);
	if (stream_buffer)
		memdelete_arr(stream_buffer);
	if (spread_buffer)
		memdelete_arr(spread_buffer);
	internal_buffer = nullptr;
	stream_buffer = nullptr;
	spread_buffer = nullptr;
	if (mixer)
		memdelete(mixer);
	mixer = nullptr;
}

void AudioServerSW::_thread_func(void *p_udata) {
	AudioServerSW *server = (AudioServerSW *)p_udata;
	while (!server->exit_update_thread) {
		server->_update_streams(true);
		if (OS::get_singleton())
			OS::get_singleton()->delay_usec(5000);
	}
}

void AudioServerSW::_update_streams(bool p_thread) {
	_THREAD_SAFE_METHOD_
	for (List<Stream *>::Element *E = active_audio_streams.front(); E; E = E->next()) {
		// A record that left during a chunk waits for its end inactive.
		if (!E->get()->active)
			continue;
		AudioStream *as = E->get()->audio_stream;
		if (as && as->can_update_mt() == p_thread)
			as->update();
	}
}

void AudioServerSW::update() {
	// The streams it refreshes count on the main thread's turn.
	ERR_FAIL_COND(!audio_on_main_thread());
	_update_streams(false);
}

void AudioServerSW::_lock_audio() const {
	if (AudioDriverSW::get_singleton())
		AudioDriverSW::get_singleton()->lock();
	if (mix_mutex)
		mix_mutex->lock();
}

void AudioServerSW::_unlock_audio() const {
	if (mix_mutex)
		mix_mutex->unlock();
	if (AudioDriverSW::get_singleton())
		AudioDriverSW::get_singleton()->unlock();
}

void AudioServerSW::lock() {
	_lock_audio();
}

void AudioServerSW::unlock() {
	_unlock_audio();
}

int AudioServerSW::get_default_channel_count() const {
	return internal_buffer_channels;
}

int AudioServerSW::get_default_mix_rate() const {
	AudioDriverSW *driver = AudioDriverSW::get_singleton();
	return driver ? driver->get_mix_rate() : AUDIO_SERVER_FALLBACK_MIX_RATE;
}

void AudioServerSW::set_mixer_params(AudioMixerSW::InterpolationType p_interp, bool p_use_fx) {
	ERR_FAIL_COND(!audio_on_main_thread());
	mixer_interp = p_interp;
	mixer_use_fx = p_use_fx;
}

AudioMixer *AudioServerSW::get_mixer() {
	return mixer;
}

void AudioServerSW::audio_mixer_chunk_callback(int p_frames) {
}

// ---- samples: forwarded to the store ----

RID AudioServerSW::sample_create(SampleFormat p_format, bool p_stereo, int p_length) {
	AudioLock lock(this);
	return sample_manager->sample_create(p_format, p_stereo, p_length);
}

void AudioServerSW::sample_set_description(RID p_sample, const String &p_description) {
	AudioLock lock(this);
	sample_manager->sample_set_description(p_sample, p_description);
}

String AudioServerSW::sample_get_description(RID p_sample, const String &p_description) const {
	AudioLock lock(this);
	return sample_manager->sample_get_description(p_sample);
}

AS::SampleFormat AudioServerSW::sample_get_format(RID p_sample) const {
	return sample_manager->sample_get_format(p_sample);
}

bool AudioServerSW::sample_is_stereo(RID p_sample) const {
	return sample_manager->sample_is_stereo(p_sample);
}

int AudioServerSW::sample_get_length(RID p_sample) const {
	return sample_manager->sample_get_length(p_sample);
}

const void *AudioServerSW::sample_get_data_ptr(RID p_sample) const {
	return sample_manager->sample_get_data_ptr(p_sample);
}

void AudioServerSW::sample_set_data(RID p_sample, const DVector<uint8_t> &p_buffer) {
	AudioLock lock(this);
	sample_manager->sample_set_data(p_sample, p_buffer);
}

const DVector<uint8_t> AudioServerSW::sample_get_data(RID p_sample) const {
	AudioLock lock(this);
	return sample_manager->sample_get_data(p_sample);
}

void AudioServerSW::sample_set_mix_rate(RID p_sample, int p_rate) {
	AudioLock lock(this);
	sample_manager->sample_set_mix_rate(p_sample, p_rate);
}

int AudioServerSW::sample_get_mix_rate(RID p_sample) const {
	AudioLock lock(this);
	return sample_manager->sample_get_mix_rate(p_sample);
}

void AudioServerSW::sample_set_loop_format(RID p_sample, SampleLoopFormat p_format) {
	AudioLock lock(this);
	sample_manager->sample_set_loop_format(p_sample, p_format);
}

AS::SampleLoopFormat AudioServerSW::sample_get_loop_format(RID p_sample) const {
	AudioLock lock(this);
	return sample_manager->sample_get_loop_format(p_sample);
}

void AudioServerSW::sample_set_loop_begin(RID p_sample, int p_pos) {
	AudioLock lock(this);
	sample_manager->sample_set_loop_begin(p_sample, p_pos);
}

int AudioServerSW::sample_get_loop_begin(RID p_sample) const {
	AudioLock lock(this);
	return sample_manager->sample_get_loop_begin(p_sample);
}

void AudioServerSW::sample_set_loop_end(RID p_sample, int p_pos) {
	AudioLock lock(this);
	sample_manager->sample_set_loop_end(p_sample, p_pos);
}

int AudioServerSW::sample_get_loop_end(RID p_sample) const {
	AudioLock lock(this);
	return sample_manager->sample_get_loop_end(p_sample);
}

// ---- streams ----

RID AudioServerSW::audio_stream_create(AudioStream *p_stream) {
	ERR_FAIL_COND_V(!p_stream, RID());
	AudioLock lock(this);
	Stream *s = memnew(Stream);
	s->audio_stream = p_stream;
	p_stream->set_mix_rate(get_default_mix_rate());
	MutexLock tables(table_mutex);
	return stream_owner.make_rid(s);
}

RID AudioServerSW::event_stream_create(EventStream *p_stream) {
	ERR_FAIL_COND_V(!p_stream, RID());
	AudioLock lock(this);
	Stream *s = memnew(Stream);
	s->event_stream = p_stream;
	MutexLock tables(table_mutex);
	return stream_owner.make_rid(s);
}

void AudioServerSW::stream_set_active(RID p_stream, bool p_active) {
	{
		// Only tested for null once table_mutex is let go.
		Stream *s;
		{
			// A miss is reported once the lock is let go
			// (core/report_after_lock.h).
			ReportAfterLock report;
			// Nothing to change: the mix is not waited for.
			MutexLock tables(table_mutex);
			s = stream_owner.get_or_null(p_stream);
			if (s && s->active == p_active)
				return;
			if (!s)
				report.note_missing(stream_owner, p_stream);
		}
		ERR_FAIL_COND(!s);
	}
	AudioLock lock(this);
	// Looked up again: another thread may have freed the record since, or
	// the driver's thread ended the stream.
	Stream *s = stream_owner.get_or_null(p_stream);
	if (!s || s->active == p_active)
		return;
	// Two records of one stream would pull its frames twice a chunk.
	if (p_active && s->audio_stream && _audio_stream_listed(s->audio_stream)) {
		ERR_EXPLAIN("This audio stream already plays through another record.");
		ERR_FAIL();
	}
	_list_stream(s, p_active);
}

void AudioServerSW::_list_stream(Stream *s, bool p_active) {
	s->active = p_active;
	if (walking_streams && !p_active) {
		streams_left = true;
		return;
	}
	_THREAD_SAFE_LOCK_
	if (p_active && !s->E) {
		s->E = active_audio_streams.push_back(s);
	} else if (!p_active && s->E) {
		active_audio_streams.erase(s->E);
		s->E = nullptr;
	}
	_THREAD_SAFE_UNLOCK_
}

void AudioServerSW::_unlist_left_streams() {
	_THREAD_SAFE_LOCK_
	List<Stream *>::Element *E = active_audio_streams.front();
	while (E) {
		List<Stream *>::Element *next = E->next();
		Stream *s = E->get();
		if (!s->active) {
			active_audio_streams.erase(E);
			s->E = nullptr;
			if (s->freed)
				memdelete(s);
		}
		E = next;
	}
	_THREAD_SAFE_UNLOCK_
}

bool AudioServerSW::_audio_stream_listed(const AudioStream *p_stream) const {
	for (const List<Stream *>::Element *E = active_audio_streams.front(); E; E = E->next()) {
		if (E->get()->active && E->get()->audio_stream == p_stream)
			return true;
	}
	return false;
}

// The stream lookups below decide under table_mutex and report once it is
// let go (core/report_after_lock.h, audio_table_read.h); the record found is
// only tested for null after that, and a getter's refusal reads as that
// test (`!s`).

bool AudioServerSW::stream_is_active(RID p_stream) const {
	return audio_table_read(table_mutex, stream_owner, p_stream, &Stream::active, false, REPORT_NOTE_COND_V(!s, false));
}

void AudioServerSW::stream_set_volume_scale(RID p_stream, float p_scale) {
	Stream *s;
	{
		ReportAfterLock report;
		MutexLock tables(table_mutex);
		s = stream_owner.get_or_null(p_stream);
		if (s && audio_server_is_scale(p_scale)) {
			s->volume_scale = p_scale;
			return;
		}
		if (!s)
			report.note_missing(stream_owner, p_stream);
	}
	ERR_FAIL_COND(!s);
	ERR_FAIL_COND(!audio_server_is_scale(p_scale));
}

float AudioServerSW::stream_set_volume_scale(RID p_stream) const {
	return audio_table_read(table_mutex, stream_owner, p_stream, &Stream::volume_scale, 0, REPORT_NOTE_COND_V(!s, 0));
}

void AudioServerSW::free(RID p_id) {
	// Looked up under the lock the free itself needs: two threads freeing
	// one handle find it once.
	AudioLock lock(this);
	if (voice_owner.owns(p_id)) {
		Voice *v = voice_owner.get(p_id);
		if (mixer)
			mixer->channel_free(v->channel);
		{
			MutexLock tables(table_mutex);
			voice_owner.free(p_id);
		}
		// No lookup finds it now, and none still uses it: one that found
		// it held table_mutex or the audio lock.
		memdelete(v);
	} else if (stream_owner.owns(p_id)) {
		Stream *s = stream_owner.get(p_id);
		if (s->active)
			_list_stream(s, false);
		{
			MutexLock tables(table_mutex);
			stream_owner.free(p_id);
		}
		// Still listed: it left during a walk, which deletes it at its end.
		if (s->E)
			s->freed = true;
		else
			memdelete(s);
	} else if (sample_manager->is_sample(p_id)) {
		sample_manager->free(p_id);
	}
}

// ---- global scales and metering ----

void AudioServerSW::set_stream_global_volume_scale(float p_volume) {
	ERR_FAIL_COND(!audio_server_is_scale(p_volume));
	stream_volume_scale = p_volume;
}

void AudioServerSW::set_fx_global_volume_scale(float p_volume) {
	ERR_FAIL_COND(!audio_server_is_scale(p_volume));
	fx_volume_scale = p_volume;
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_CHANGE_ALL_FX_VOLUMES;
	cmd.volume.volume = p_volume;
	_push_voice_command(cmd);
}

void AudioServerSW::set_event_voice_global_volume_scale(float p_volume) {
	ERR_FAIL_COND(!audio_server_is_scale(p_volume));
	event_voice_volume_scale = p_volume;
}

float AudioServerSW::get_stream_global_volume_scale() const {
	return stream_volume_scale;
}

float AudioServerSW::get_fx_global_volume_scale() const {
	return fx_volume_scale;
}

float AudioServerSW::get_event_voice_global_volume_scale() const {
	return event_voice_volume_scale;
}

uint32_t AudioServerSW::read_output_peak() const {
	return max_peak.exchange(0);
}

double AudioServerSW::get_mix_time() const {
	AudioDriverSW *driver = AudioDriverSW::get_singleton();
	return driver ? driver->get_mix_time() : 0.0;
}

double AudioServerSW::get_output_delay() const {
	return _output_delay;
}

// ---- the driver's thread ----

void AudioServerSW::_mixer_callback(void *p_udata) {
	AudioServerSW *server = (AudioServerSW *)p_udata;
	for (List<Stream *>::Element *E = server->active_audio_streams.front(); E; E = E->next()) {
		Stream *s = E->get();
		if (s->active && s->event_stream)
			s->event_stream->update(server->mixer_step_usecs);
	}
}

void AudioServerSW::_driver_mix(void *p_udata, int32_t *p_buffer, int p_frames) {
	AudioServerSW *server = (AudioServerSW *)p_udata;
	// The driver holds its own lock; this is the server's half.
	MutexLock mixing(server->mix_mutex);
	AudioDriverSW *driver = AudioDriverSW::get_singleton();
	AudioDriverSW::OutputFormat format = driver ? driver->get_output_format() : AudioDriverSW::OUTPUT_STEREO;
	if (format == AudioDriverSW::OUTPUT_STEREO) {
		server->driver_process(p_frames, p_buffer);
		return;
	}
	// Other layouts get the stereo mix spread chunk by chunk: mono takes
	// the mean of both sides; quad and 5.1 carry left and right at the
	// front and the rear, with centre and bass silent.
	while (p_frames > 0) {
		int n = p_frames < INTERNAL_BUFFER_SIZE ? p_frames : INTERNAL_BUFFER_SIZE;
		server->driver_process(n, server->spread_buffer);
		const int32_t *s = server->spread_buffer;
		for (int i = 0; i < n; i++) {
			int32_t l = s[i * 2], r = s[i * 2 + 1];
			switch (format) {
				case AudioDriverSW::OUTPUT_MONO: {
					*p_buffer++ = (int32_t)(((int64_t)l + r) / 2);
				} break;
				case AudioDriverSW::OUTPUT_QUAD: {
					*p_buffer++ = l;
					*p_buffer++ = r;
					*p_buffer++ = l;
					*p_buffer++ = r;
				} break;
				default: {
					*p_buffer++ = l;
					*p_buffer++ = r;
					*p_buffer++ = 0;
					*p_buffer++ = 0;
					*p_buffer++ = l;
					*p_buffer++ = r;
				} break;
			}
		}
		p_frames -= n;
	}
}

void AudioServerSW::driver_process(int p_frames, int32_t *p_buffer) {
	_output_delay = (double)p_frames / (double)get_default_mix_rate();
	while (p_frames > 0) {
		int n = p_frames < INTERNAL_BUFFER_SIZE ? p_frames : INTERNAL_BUFFER_SIZE;
		driver_process_chunk(n, p_buffer);
		p_buffer += n * internal_buffer_channels;
		p_frames -= n;
	}
}

// One stream's block added to the chunk: the sum in 64 bits, held within 32.
static inline void audio_server_add(int32_t *p_dst, int64_t p_value) {
	int64_t v = (int64_t)*p_dst + p_value;
	*p_dst = (int32_t)(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

void AudioServerSW::driver_process_chunk(int p_frames, int32_t *p_buffer) {
	const int samples = p_frames * internal_buffer_channels;
	memset(internal_buffer, 0, sizeof(int32_t) * samples);

	_apply_voice_commands();
	// From here to the end of the walks below, a stream that leaves (or is
	// freed) stays listed, inactive.
	walking_streams = true;
	mixer->mix(internal_buffer, p_frames);

	for (List<Stream *>::Element *E = active_audio_streams.front(); E; E = E->next()) {
		Stream *st = E->get();
		// Left during this chunk: skipped until it is unlisted below.
		if (streams_left && !st->active)
			continue;
		ERR_CONTINUE(!E->get()->active);
		if (!st->audio_stream)
			continue;
		int channels = st->audio_stream->get_channel_count();
		// stream_buffer holds four samples a frame: a wider stream is not
		// asked to write past it.
		if (channels <= 0 || channels > 4)
			continue;
		if (!st->audio_stream->mix(stream_buffer, p_frames))
			continue;
		// The mix may have freed the record: it is kept until the walk ends.

		// Widened: a loud sample times a gain above unity leaves 32 bits.
		int64_t gain = (int64_t)((stream_volume_scale * stream_volume) * st->volume_scale * 4096.0f);
		const int32_t *s = stream_buffer;
		int32_t *d = internal_buffer;
		switch (channels) {
			case 1: {
				for (int i = 0; i < p_frames; i++) {
					int64_t v = ((int64_t)(s[i] >> 12) * gain) >> 8;
					audio_server_add(&d[i * 2], v);
					audio_server_add(&d[i * 2 + 1], v);
				}
			} break;
			case 2: {
				for (int i = 0; i < p_frames * 2; i++)
					audio_server_add(&d[i], ((int64_t)(s[i] >> 12) * gain) >> 8);
			} break;
			case 4: {
				for (int i = 0; i < p_frames; i++) {
					int64_t l = ((int64_t)s[i * 4] + s[i * 4 + 2]) >> 13;
					int64_t r = ((int64_t)s[i * 4 + 1] + s[i * 4 + 3]) >> 13;
					audio_server_add(&d[i * 2], (l * gain) >> 8);
					audio_server_add(&d[i * 2 + 1], (r * gain) >> 8);
				}
			} break;
			default: {
				// Three channels have no layout here: asked, nothing added.
			} break;
		}
	}
	walking_streams = false;
	if (streams_left) {
		streams_left = false;
		_unlist_left_streams();
	}

	_sweep_voices();

	uint32_t peak = 0;
	for (int i = 0; i < samples; i++) {
		int32_t v = internal_buffer[i];
		if (v < -8388608)
			v = -8388608;
		else if (v > 8388607)
			v = 8388607;
		uint32_t m = (uint32_t)(v < 0 ? -v : v);
		if (m > peak)
			peak = m;
		p_buffer[i] = v * 256;
	}
	uint32_t seen = max_peak.load(std::memory_order_relaxed);
	while (peak > seen && !max_peak.compare_exchange_weak(seen, peak)) {
	}
}
