/*************************************************************************/
/*  audio_driver_alsa.cpp                                                */
/*************************************************************************/
#include "drivers/alsa/audio_driver_alsa.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"

#include <errno.h>
#include <string.h>

// ALSA prints its own diagnostics on standard error (how it evaluated its
// configuration, an unknown device name); the driver says itself what
// failed, in the engine's reports, so the library's lines are dropped.
static void alsa_quiet_error_handler(const char *p_file, int p_line, const char *p_function, int p_err, const char *p_format, ...) {
}

static void alsa_silence_library() {
	snd_lib_error_set_handler(alsa_quiet_error_handler);
}

// Longest wait for room on the device in one turn of a write: finish is seen
// within it. Well above a period's 46 ms, so that a turn normally ends with
// room rather than with the timeout.
static const int ALSA_WAIT_TURN_MS = 100;

namespace {

// The playback handle, in non-blocking mode: a write takes what fits, and
// the wait for room is snd_pcm_wait's, bounded by a turn.
class AlsaDevice : public AudioDriverOutputThread::Device {
	snd_pcm_t *pcm;
	int channels;

public:
	virtual WriteResult write(const int16_t *p_samples, size_t p_frames, const std::atomic<bool> &p_exit, const char *&r_error) override {
		snd_pcm_sframes_t todo = p_frames;
		snd_pcm_uframes_t done = 0;
		while (todo > 0) {
			if (p_exit)
				return WRITE_STOPPED;
			snd_pcm_sframes_t wrote = snd_pcm_writei(pcm, p_samples + done * channels, todo);
			if (wrote >= 0) {
				// A short write is continued from the first frame not yet taken.
				todo -= wrote;
				done += wrote;
				continue;
			}
			if (p_exit)
				return WRITE_STOPPED;
			if (wrote == -EAGAIN) {
				// 0 when the turn ran out, 1 with room, an error like a write's.
				int waited = snd_pcm_wait(pcm, ALSA_WAIT_TURN_MS);
				if (waited >= 0)
					continue;
				wrote = waited;
			}
			// An underrun or a suspend, recovered without the library's messages.
			int status = snd_pcm_recover(pcm, (int)wrote, 1);
			if (status < 0) {
				r_error = snd_strerror(status);
				return WRITE_FAILED;
			}
		}
		return WRITE_DONE;
	}

	virtual void close() override {
		if (pcm)
			snd_pcm_close(pcm);
		pcm = nullptr;
	}

	AlsaDevice(snd_pcm_t *p_pcm, int p_channels) :
			Device("ALSA failed and can't recover: %s\n"),
			pcm(p_pcm),
			channels(p_channels) {}
	~AlsaDevice() { AlsaDevice::close(); }
};

} // namespace

AudioDriverALSA::AudioDriverALSA() {
}

AudioDriverALSA::~AudioDriverALSA() {
	// A running thread would go on mixing through this object.
	AudioDriverALSA::finish();
}

bool AudioDriverALSA::has_device() {
	alsa_silence_library();
	snd_pcm_t *probe = nullptr;
	int status = snd_pcm_open(&probe, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
	if (status >= 0) {
		snd_pcm_close(probe);
		return true;
	}
	// Held by another program: there, and init will say it is busy.
	return status == -EBUSY;
}

Error AudioDriverALSA::init() {
	alsa_silence_library();
	reset_output();

	// Non-blocking, so that a device held by someone else fails here instead
	// of stalling start-up, and so that no write waits on the device longer
	// than a turn of the output thread.
	snd_pcm_t *pcm_handle = nullptr;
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
	snd_pcm_uframes_t period = 0;
	if (status >= 0) {
		period = get_period_frames(mix_rate, get_output_latency());
		status = snd_pcm_hw_params_set_period_size_near(pcm_handle, hwparams, &period, nullptr);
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
		status = snd_pcm_sw_params_set_avail_min(pcm_handle, swparams, period);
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

	buffer_size = period;
	return start_output(memnew(AlsaDevice(pcm_handle, channels)));
}
