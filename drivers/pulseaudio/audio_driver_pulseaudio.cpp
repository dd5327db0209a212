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
		pulse(nullptr),
		pcm_open(false) {
}

AudioDriverPulseAudio::~AudioDriverPulseAudio() {
	// A running thread would go on writing through this object.
	AudioDriverPulseAudio::finish();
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
