/*************************************************************************/
/*  audio_driver_alsa.cpp                                                */
/*************************************************************************/
#include "drivers/alsa/audio_driver_alsa.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"

#include <errno.h>
#include <string.h>

AudioDriverALSA::AudioDriverALSA() :
		thread(nullptr),
		mutex(nullptr),
		pcm_handle(nullptr),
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

AudioDriverALSA::~AudioDriverALSA() {
	// A running thread would go on writing through this object.
	AudioDriverALSA::finish();
}

Error AudioDriverALSA::init() {
	active = false;
	thread_exited = false;
	exit_thread = false;
	pcm_open = false;
	samples_in = nullptr;
	samples_out = nullptr;
	mix_rate = 44100;
	output_format = OUTPUT_STEREO;
	channels = 2;

	// Opened non-blocking so that a device held by someone else fails here
	// instead of stalling start-up; writes block once the thread runs.
	int status = snd_pcm_open(&pcm_handle, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
	if (status < 0)
		pcm_handle = nullptr;
	ERR_FAIL_COND_V(status < 0, ERR_CANT_OPEN);

	snd_pcm_hw_params_t *hwparams;
	snd_pcm_sw_params_t *swparams;
	snd_pcm_hw_params_alloca(&hwparams);
	snd_pcm_sw_params_alloca(&swparams);

	// Every step runs only while the ones before it succeeded; the first
	// failure is the one reported.
	status = snd_pcm_hw_params_any(pcm_handle, hwparams);
	if (status >= 0)
		status = snd_pcm_hw_params_set_access(pcm_handle, hwparams, SND_PCM_ACCESS_RW_INTERLEAVED);
	if (status >= 0)
		status = snd_pcm_hw_params_set_format(pcm_handle, hwparams, SND_PCM_FORMAT_S16_LE);
	if (status >= 0)
		status = snd_pcm_hw_params_set_channels(pcm_handle, hwparams, 2);
	if (status >= 0)
		status = snd_pcm_hw_params_set_rate_near(pcm_handle, hwparams, &mix_rate, nullptr);
	if (status >= 0) {
		buffer_size = get_period_frames(mix_rate, get_output_latency());
		status = snd_pcm_hw_params_set_period_size_near(pcm_handle, hwparams, &buffer_size, nullptr);
	}
	if (status >= 0) {
		unsigned int periods = 2;
		status = snd_pcm_hw_params_set_periods_near(pcm_handle, hwparams, &periods, nullptr);
	}
	if (status >= 0)
		status = snd_pcm_hw_params(pcm_handle, hwparams);
	if (status >= 0)
		status = snd_pcm_sw_params_current(pcm_handle, swparams);
	if (status >= 0)
		status = snd_pcm_sw_params_set_avail_min(pcm_handle, swparams, buffer_size);
	if (status >= 0)
		status = snd_pcm_sw_params_set_start_threshold(pcm_handle, swparams, 1);
	if (status >= 0)
		status = snd_pcm_sw_params(pcm_handle, swparams);
	if (status < 0) {
		OS::get_singleton()->printerr("ALSA ERR: %s\n", snd_strerror(status));
		snd_pcm_close(pcm_handle);
		pcm_handle = nullptr;
	}
	ERR_FAIL_COND_V(status < 0, ERR_CANT_OPEN);

	samples_in = memnew_arr(int32_t, buffer_size * channels);
	samples_out = memnew_arr(int16_t, buffer_size * channels);
	snd_pcm_nonblock(pcm_handle, 0);
	pcm_open = true;

	mutex = Mutex::create(true);
	thread = Thread::create(thread_func, this);
	if (!thread) {
		// Without its thread the device would stay open with nobody to
		// close it, since finish keys on the thread.
		release();
		if (mutex)
			memdelete(mutex);
		mutex = nullptr;
	}
	ERR_FAIL_COND_V(!thread, ERR_CANT_CREATE);
	return OK;
}

bool AudioDriverALSA::write_period() {
	snd_pcm_sframes_t todo = buffer_size;
	snd_pcm_uframes_t done = 0;
	while (todo > 0) {
		if (exit_thread)
			return false;
		snd_pcm_sframes_t wrote = snd_pcm_writei(pcm_handle, samples_out + done * channels, todo);
		if (wrote >= 0) {
			// A short write is continued from the first frame not yet taken.
			todo -= wrote;
			done += wrote;
			continue;
		}
		if (exit_thread)
			return false;
		if (wrote == -EAGAIN) {
			OS::get_singleton()->delay_usec(1000);
			continue;
		}
		int status = snd_pcm_recover(pcm_handle, (int)wrote, 1);
		if (status < 0) {
			OS::get_singleton()->printerr("ALSA failed and can't recover: %s\n", snd_strerror(status));
			active = false;
			exit_thread = true;
			return false;
		}
	}
	return true;
}

void AudioDriverALSA::thread_func(void *p_udata) {
	AudioDriverALSA *ad = (AudioDriverALSA *)p_udata;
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

void AudioDriverALSA::start() {
	active = true;
}

int AudioDriverALSA::get_mix_rate() const {
	return mix_rate;
}

AudioDriverSW::OutputFormat AudioDriverALSA::get_output_format() const {
	return output_format;
}

void AudioDriverALSA::lock() {
	if (!thread || !mutex)
		return;
	mutex->lock();
}

void AudioDriverALSA::unlock() {
	if (!thread || !mutex)
		return;
	mutex->unlock();
}

void AudioDriverALSA::release() {
	if (pcm_open)
		snd_pcm_close(pcm_handle);
	pcm_open = false;
	pcm_handle = nullptr;
	if (samples_in)
		memdelete_arr(samples_in);
	if (samples_out)
		memdelete_arr(samples_out);
	samples_in = nullptr;
	samples_out = nullptr;
}

void AudioDriverALSA::finish() {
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
