/*************************************************************************/
/*  audio_server.cpp                                                     */
/*************************************************************************/
#include "servers/audio_server.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/object_type_db.h"

#include <math.h>

// Keeps track of the current audio server, converts float samples for upload and publishes the
// server's operations to scripts. The constructor and destructor maintain the singleton pointer,
// through which mixers and event streams reach the server, so a server must exist before they can
// do useful work. Float data is turned into 16-bit bytes here and then passed to the virtual
// sample_set_data, where the implementation stores it. No lock guards the pointer itself, so a
// server should be created before other threads use it and destroyed after they stop.
AudioServer *AudioServer::singleton = nullptr;

// Without a server the chunk goes unreported and no error is raised, so a mixer can run on its
// own.
void AudioMixer::audio_mixer_chunk_call(int p_frames) {
	AudioServer *server = AudioServer::get_singleton();
	if (server)
		server->audio_mixer_chunk_callback(p_frames);
}

// A missing server is reported as an error here, unlike in the chunk call above. The result is
// also null while the server has no mixer yet, so callers must allow for null either way.
AudioMixer *AudioServer::EventStream::get_mixer() const {
	AudioServer *server = AudioServer::get_singleton();
	ERR_FAIL_COND_V(!server, __null);
	return server->get_mixer();
}

// Does not create a server: the result is null before the first one is built and after the current
// one is destroyed. AudioServerLock relies on that null to do nothing.
AudioServer *AudioServer::get_singleton() {
	return singleton;
}

// The newest server wins, without a check for an earlier one. The pointer is visible before the
// derived constructor has run, so nothing should call through it until construction ends.
AudioServer::AudioServer() {
	singleton = this;
}

// With servers A then B, destroying A leaves B in place. Destroying B first leaves null, as A is
// not restored.
AudioServer::~AudioServer() {
	// A later server may have taken over; only our own pointer goes.
	if (singleton == this)
		singleton = nullptr;
}

// Takes one float per channel per frame and makes two bytes of each, so 100 stereo frames need 200
// floats and give 400 bytes. The target should be a PCM16 sample of that size; its format is not
// looked at here.
void AudioServer::sample_set_signed_data(RID p_sample, const DVector<float> &p_buffer) {
	int len = p_buffer.size();
	ERR_FAIL_COND(len == 0);

	DVector<uint8_t> data;
	// If the buffer cannot be allocated, the function leaves before the sample is touched.
	ERR_FAIL_COND(data.resize(len * 2) != OK);
	{
		// Both accessors end with this block, so the write access to data is over before it is
		// handed on.
		DVector<uint8_t>::Write w = data.write();
		DVector<float>::Read r = p_buffer.read();
		for (int i = 0; i < len; i++) {
			// 32768 maps -1..1 onto the whole 16-bit range; 1.0 itself and
			// anything louder clip. A NaN is silence rather than undefined.
			float f = r[i];
			// floor rounds downwards: 0.5 gives 16384, and a tiny negative value gives -1 rather
			// than 0. The result stays a double until it is clamped, because converting an
			// out-of-range value or an infinity to int16_t would be undefined.
			double v = isnan(f) ? 0.0 : floor((double)(f * 32768.0f));
			if (v < -32768)
				v = -32768;
			else if (v > 32767)
				v = 32767;
			int16_t s = (int16_t)v;
			// The low byte goes first whatever the host's byte order: -2 is 0xFFFE and is stored
			// as FE, FF. The cast to uint16_t below makes the shift work on the plain bit pattern,
			// not on a negative number.
			w[i * 2 + 0] = (uint8_t)(s & 0xFF);
			w[i * 2 + 1] = (uint8_t)((uint16_t)s >> 8);
		}
	}
	// The RID is first looked at in this call, so an unknown sample is refused only after the
	// conversion.
	sample_set_data(p_sample, data);
}

// The # operator turns the enumerator's own spelling into the script name, so renaming an
// enumerator also renames the constant scripts see.
#define AS_BIND_CONSTANT(m_constant) ObjectTypeDB::bind_integer_constant(get_type_static(), #m_constant, m_constant)

// The strings are the names scripts call, so changing one breaks scripts even if the C++ still
// builds. Stream creation, init, finish, lock and the raw data pointer are not bound here.
void AudioServer::_bind_methods() {
	// Pointers to virtual members dispatch on the object, so binding the pure operations here
	// reaches the implementation's overrides.
	ObjectTypeDB::bind_method("sample_create", &AudioServer::sample_create);
	ObjectTypeDB::bind_method("sample_set_description", &AudioServer::sample_set_description);
	ObjectTypeDB::bind_method("sample_get_description", &AudioServer::sample_get_description);
	ObjectTypeDB::bind_method("sample_get_format", &AudioServer::sample_get_format);
	ObjectTypeDB::bind_method("sample_is_stereo", &AudioServer::sample_is_stereo);
	ObjectTypeDB::bind_method("sample_get_length", &AudioServer::sample_get_length);
	ObjectTypeDB::bind_method("sample_set_signed_data", &AudioServer::sample_set_signed_data);
	ObjectTypeDB::bind_method("sample_set_data", &AudioServer::sample_set_data);
	ObjectTypeDB::bind_method("sample_get_data", &AudioServer::sample_get_data);
	ObjectTypeDB::bind_method("sample_set_mix_rate", &AudioServer::sample_set_mix_rate);
	ObjectTypeDB::bind_method("sample_get_mix_rate", &AudioServer::sample_get_mix_rate);
	ObjectTypeDB::bind_method("sample_set_loop_format", &AudioServer::sample_set_loop_format);
	ObjectTypeDB::bind_method("sample_get_loop_format", &AudioServer::sample_get_loop_format);
	ObjectTypeDB::bind_method("sample_set_loop_begin", &AudioServer::sample_set_loop_begin);
	ObjectTypeDB::bind_method("sample_get_loop_begin", &AudioServer::sample_get_loop_begin);
	ObjectTypeDB::bind_method("sample_set_loop_end", &AudioServer::sample_set_loop_end);
	ObjectTypeDB::bind_method("sample_get_loop_end", &AudioServer::sample_get_loop_end);

	ObjectTypeDB::bind_method("voice_create", &AudioServer::voice_create);
	ObjectTypeDB::bind_method("voice_play", &AudioServer::voice_play);
	ObjectTypeDB::bind_method("voice_set_volume", &AudioServer::voice_set_volume);
	// The trailing values are defaults for the last parameters, here p_depth and p_height. They
	// repeat the header's defaults because a member pointer does not carry default arguments; keep
	// both in step.
	ObjectTypeDB::bind_method("voice_set_pan", &AudioServer::voice_set_pan, 0, 0);
	ObjectTypeDB::bind_method("voice_set_filter", &AudioServer::voice_set_filter, 0);
	ObjectTypeDB::bind_method("voice_set_chorus", &AudioServer::voice_set_chorus);
	ObjectTypeDB::bind_method("voice_set_reverb", &AudioServer::voice_set_reverb);
	ObjectTypeDB::bind_method("voice_set_mix_rate", &AudioServer::voice_set_mix_rate);
	ObjectTypeDB::bind_method("voice_set_positional", &AudioServer::voice_set_positional);
	ObjectTypeDB::bind_method("voice_get_volume", &AudioServer::voice_get_volume);
	ObjectTypeDB::bind_method("voice_get_pan", &AudioServer::voice_get_pan);
	ObjectTypeDB::bind_method("voice_get_pan_height", &AudioServer::voice_get_pan_height);
	ObjectTypeDB::bind_method("voice_get_pan_depth", &AudioServer::voice_get_pan_depth);
	ObjectTypeDB::bind_method("voice_get_filter_type", &AudioServer::voice_get_filter_type);
	ObjectTypeDB::bind_method("voice_get_filter_cutoff", &AudioServer::voice_get_filter_cutoff);
	ObjectTypeDB::bind_method("voice_get_filter_resonance", &AudioServer::voice_get_filter_resonance);
	ObjectTypeDB::bind_method("voice_get_chorus", &AudioServer::voice_get_chorus);
	ObjectTypeDB::bind_method("voice_get_reverb_type", &AudioServer::voice_get_reverb_type);
	ObjectTypeDB::bind_method("voice_get_reverb", &AudioServer::voice_get_reverb);
	ObjectTypeDB::bind_method("voice_get_mix_rate", &AudioServer::voice_get_mix_rate);
	ObjectTypeDB::bind_method("voice_is_positional", &AudioServer::voice_is_positional);
	ObjectTypeDB::bind_method("voice_stop", &AudioServer::voice_stop);

	ObjectTypeDB::bind_method("free", &AudioServer::free);

	ObjectTypeDB::bind_method("set_stream_global_volume_scale", &AudioServer::set_stream_global_volume_scale);
	ObjectTypeDB::bind_method("get_stream_global_volume_scale", &AudioServer::get_stream_global_volume_scale);
	ObjectTypeDB::bind_method("set_fx_global_volume_scale", &AudioServer::set_fx_global_volume_scale);
	ObjectTypeDB::bind_method("get_fx_global_volume_scale", &AudioServer::get_fx_global_volume_scale);
	ObjectTypeDB::bind_method("set_event_voice_global_volume_scale", &AudioServer::set_event_voice_global_volume_scale);
	ObjectTypeDB::bind_method("get_event_voice_global_volume_scale", &AudioServer::get_event_voice_global_volume_scale);

	AS_BIND_CONSTANT(SAMPLE_FORMAT_PCM8);
	AS_BIND_CONSTANT(SAMPLE_FORMAT_PCM16);
	AS_BIND_CONSTANT(SAMPLE_FORMAT_IMA_ADPCM);
	AS_BIND_CONSTANT(SAMPLE_LOOP_NONE);
	AS_BIND_CONSTANT(SAMPLE_LOOP_FORWARD);
	AS_BIND_CONSTANT(SAMPLE_LOOP_PING_PONG);
	AS_BIND_CONSTANT(FILTER_NONE);
	AS_BIND_CONSTANT(FILTER_LOWPASS);
	AS_BIND_CONSTANT(FILTER_BANDPASS);
	AS_BIND_CONSTANT(FILTER_HIPASS);
	AS_BIND_CONSTANT(FILTER_NOTCH);
	// Bound by its enumerator, so its value is 6 although it is the sixth filter listed:
	// FILTER_PEAK, which is 5, is not bound.
	AS_BIND_CONSTANT(FILTER_BANDLIMIT);
	AS_BIND_CONSTANT(REVERB_SMALL);
	AS_BIND_CONSTANT(REVERB_MEDIUM);
	AS_BIND_CONSTANT(REVERB_LARGE);
	AS_BIND_CONSTANT(REVERB_HALL);

	// The resampled streams size their buffers from it too.
	if (Globals::get_singleton())
		GLOBAL_DEF("audio/stream_buffering_ms", 500);
}
