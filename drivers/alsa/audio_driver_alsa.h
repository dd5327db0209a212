/*************************************************************************/
/*  audio_driver_alsa.h                                                  */
/*************************************************************************/
#ifndef VARLO_DRIVERS_ALSA_AUDIO_DRIVER_ALSA_H
#define VARLO_DRIVERS_ALSA_AUDIO_DRIVER_ALSA_H

// Sound output on the ALSA playback device "default": interleaved signed
// 16-bit little-endian stereo near 44100 Hz, two periods of a power of two
// frames each. One output thread pulls a period from the mixer and writes it
// to the device in non-blocking mode, waiting for room with snd_pcm_wait in
// bounded turns, which paces the thread; underruns and suspends are
// recovered silently, anything else ends the thread and the engine runs on
// without sound.

#include "servers/audio/audio_driver_output_thread.h"

#include <alsa/asoundlib.h>

class AudioDriverALSA : public AudioDriverOutputThread {
public:
	// "ALSA".
	virtual const char *get_name() const override { return "ALSA"; }
	// Whether the device "default" opens (or is only busy).
	virtual bool has_device() override;
	virtual Error init() override;

	AudioDriverALSA();
	~AudioDriverALSA();
};

#endif // VARLO_DRIVERS_ALSA_AUDIO_DRIVER_ALSA_H
