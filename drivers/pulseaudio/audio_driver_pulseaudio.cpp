/*************************************************************************/
/*  audio_driver_pulseaudio.cpp                                          */
/*************************************************************************/
#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <string.h>

AudioDriverPulseAudio::AudioDriverPulseAudio() :
		thread(nullptr),
		mutex(nullptr),
		pulse(nullptr),
		samples_in(nullptr),
		samples_out(nullptr),
		mix_rate(44100),
		output_format(OUTPUT_STEREO),
		buffer_size(0),
		channels(2),
		active(false),
		thread_exited(false),
		exit_thread(false),
		pcm_open(false) {
}

AudioDriverPulseAudio::~AudioDriverPulseAudio() {
	// A running thread would go on writing through this object.
	AudioDriverPulseAudio::finish();
}

Error AudioDriverPulseAudio::init() {
	active = false;
	thread_exited = false;
	exit_thread = false;
	pcm_open = false;
	samples_in = nullptr;
	samples_out = nullptr;
	mix_rate = 44100;
	output_format = OUTPUT_STEREO;
	channels = 2;

	pa_sample_spec spec;
	spec.format = PA_SAMPLE_S16LE;
	spec.channels = channels;
	spec.rate = mix_rate;

	int error_code = 0;
	pulse = pa_simple_new(nullptr, "Varlo", PA_STREAM_PLAYBACK, nullptr, "Sound", &spec, nullptr, nullptr, &error_code);
	if (pulse == nullptr)
		OS::get_singleton()->printerr("PulseAudio ERR: %s\n", pa_strerror(error_code));
	ERR_FAIL_COND_V(pulse == nullptr, ERR_CANT_OPEN);

	buffer_size = get_period_frames(mix_rate, get_output_latency());
	samples_in = memnew_arr(int32_t, (size_t)buffer_size * channels);
	samples_out = memnew_arr(int16_t, (size_t)buffer_size * channels);

	mutex = Mutex::create(true);
	thread = Thread::create(thread_func, this);
	if (!thread) {
		// Without its thread the stream would stay connected with nobody to
		// free it, since finish keys on the thread.
		release();
		if (mutex)
			memdelete(mutex);
		mutex = nullptr;
	}
	ERR_FAIL_COND_V(!thread, ERR_CANT_CREATE);
	return OK;
}

void AudioDriverPulseAudio::thread_func(void *p_udata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)p_udata;
	const size_t samples = (size_t)ad->buffer_size * ad->channels;

	while (!ad->exit_thread) {
		if (ad->active) {
			ad->lock();
			ad->audio_server_process((int)ad->buffer_size, ad->samples_in);
			ad->unlock();
			// The upper half of each 32-bit sample is the 16-bit sample.
			for (size_t i = 0; i < samples; i++)
				ad->samples_out[i] = (int16_t)(ad->samples_in[i] >> 16);
		} else {
			memset(ad->samples_out, 0, samples * sizeof(int16_t));
		}

		int error_code = 0;
		if (pa_simple_write(ad->pulse, ad->samples_out, samples * sizeof(int16_t), &error_code) < 0) {
			OS::get_singleton()->printerr("PulseAudio failed and can't recover: %s\n", pa_strerror(error_code));
			ad->active = false;
			ad->exit_thread = true;
			break;
		}
	}
	ad->thread_exited = true;
}

void AudioDriverPulseAudio::start() {
	active = true;
}

int AudioDriverPulseAudio::get_mix_rate() const {
	return mix_rate;
}

AudioDriverSW::OutputFormat AudioDriverPulseAudio::get_output_format() const {
	return output_format;
}

void AudioDriverPulseAudio::lock() {
	if (!thread || !mutex)
		return;
	mutex->lock();
}

void AudioDriverPulseAudio::unlock() {
	if (!thread || !mutex)
		return;
	mutex->unlock();
}

void AudioDriverPulseAudio::release() {
	if (pulse)
		pa_simple_free(pulse);
	pulse = nullptr;
	if (samples_in)
		memdelete_arr(samples_in);
	if (samples_out)
		memdelete_arr(samples_out);
	samples_in = nullptr;
	samples_out = nullptr;
}

void AudioDriverPulseAudio::finish() {
	if (!thread)
		return;
	exit_thread = true;
	Thread::wait_to_finish(thread);
	release();
	memdelete(thread);
	thread = nullptr;
	if (mutex)
		memdelete(mutex);
	mutex = nullptr;
}
