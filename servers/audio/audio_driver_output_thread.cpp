/*************************************************************************/
/*  audio_driver_output_thread.cpp                                       */
/*************************************************************************/
#include "servers/audio/audio_driver_output_thread.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"

#include <string.h>

AudioDriverOutputThread::AudioDriverOutputThread() :
		thread(nullptr),
		mutex(nullptr),
		samples_in(nullptr),
		samples_out(nullptr),
		mix_rate(44100),
		output_format(OUTPUT_STEREO),
		buffer_size(0),
		channels(2),
		active(false),
		thread_exited(false),
		exit_thread(false) {
}

AudioDriverOutputThread::~AudioDriverOutputThread() {
	// The driver's destructor has finished the thread already.
	if (samples_in)
		memdelete_arr(samples_in);
	if (samples_out)
		memdelete_arr(samples_out);
}

void AudioDriverOutputThread::reset_output() {
	active = false;
	thread_exited = false;
	exit_thread = false;
	samples_in = nullptr;
	samples_out = nullptr;
	mix_rate = 44100;
	output_format = OUTPUT_STEREO;
	channels = 2;
}

Error AudioDriverOutputThread::start_output() {
	samples_in = memnew_arr(int32_t, buffer_size * channels);
	samples_out = memnew_arr(int16_t, buffer_size * channels);
	mutex = Mutex::create(true);
	thread = Thread::create(thread_func, this);
	if (!thread) {
		close_output();
		memdelete_arr(samples_in);
		memdelete_arr(samples_out);
		samples_in = nullptr;
		samples_out = nullptr;
		if (mutex)
			memdelete(mutex);
		mutex = nullptr;
	}
	ERR_FAIL_COND_V(!thread, ERR_CANT_CREATE);
	return OK;
}

void AudioDriverOutputThread::fail_output(const char *p_message, const char *p_detail) {
	OS::get_singleton()->printerr(p_message, p_detail);
	active = false;
	exit_thread = true;
}

void AudioDriverOutputThread::thread_func(void *p_udata) {
	AudioDriverOutputThread *ad = (AudioDriverOutputThread *)p_udata;
	const size_t samples = ad->buffer_size * ad->channels;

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
		if (!ad->write_period())
			break;
	}
	ad->thread_exited = true;
}

void AudioDriverOutputThread::start() {
	active = true;
}

int AudioDriverOutputThread::get_mix_rate() const {
	return mix_rate;
}

AudioDriverSW::OutputFormat AudioDriverOutputThread::get_output_format() const {
	return output_format;
}

void AudioDriverOutputThread::lock() {
	if (!thread || !mutex)
		return;
	mutex->lock();
}

void AudioDriverOutputThread::unlock() {
	if (!thread || !mutex)
		return;
	mutex->unlock();
}

void AudioDriverOutputThread::finish() {
	if (!thread)
		return;
	exit_thread = true;
	Thread::wait_to_finish(thread);
	close_output();
	if (samples_in)
		memdelete_arr(samples_in);
	if (samples_out)
		memdelete_arr(samples_out);
	samples_in = nullptr;
	samples_out = nullptr;
	memdelete(thread);
	thread = nullptr;
	if (mutex)
		memdelete(mutex);
	mutex = nullptr;
}
