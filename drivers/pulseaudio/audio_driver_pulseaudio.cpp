/*************************************************************************/
/*  audio_driver_pulseaudio.cpp                                          */
/*************************************************************************/
#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <string.h>

AudioDriverPulseAudio::AudioDriverPulseAudio() :
		pulse(nullptr),
		pcm_open(false) {
}

AudioDriverPulseAudio::~AudioDriverPulseAudio() {
	// A running thread would go on writing through this object.
	AudioDriverPulseAudio::finish();
}

// Longest wait for a server's answer; a server that takes longer is taken
// as there, and init's own connection then says what became of it.
static const uint64_t PULSE_PROBE_TIMEOUT_USEC = 5000000;
// One turn of the probe's event loop.
static const int PULSE_PROBE_TURN_USEC = 100000;

bool AudioDriverPulseAudio::has_device() {
	pa_mainloop *loop = pa_mainloop_new();
	if (!loop)
		return true;
	pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Varlo");
	bool found = true;
	if (context) {
		// No autospawn: asking whether a server is there must not start
		// one (nor bring its messages) on a machine that has none.
		found = false;
		if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
			OS *os = OS::get_singleton();
			const uint64_t deadline = os->get_ticks_usec() + PULSE_PROBE_TIMEOUT_USEC;
			while (true) {
				pa_context_state_t state = pa_context_get_state(context);
				if (state == PA_CONTEXT_READY)
					found = true;
				if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
					break;
				if (os->get_ticks_usec() > deadline) {
					found = true;
					break;
				}
				if (pa_mainloop_prepare(loop, PULSE_PROBE_TURN_USEC) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
					break;
			}
			pa_context_disconnect(context);
		}
		pa_context_unref(context);
	}
	pa_mainloop_free(loop);
	return found;
}

Error AudioDriverPulseAudio::init() {
	reset_output();
	pcm_open = false;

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
	return start_output();
}

bool AudioDriverPulseAudio::write_period() {
	int error_code = 0;
	if (pa_simple_write(pulse, samples_out, buffer_size * channels * sizeof(int16_t), &error_code) < 0) {
		fail_output("PulseAudio failed and can't recover: %s\n", pa_strerror(error_code));
		return false;
	}
	return true;
}

void AudioDriverPulseAudio::close_output() {
	if (pulse)
		pa_simple_free(pulse);
	pulse = nullptr;
}
