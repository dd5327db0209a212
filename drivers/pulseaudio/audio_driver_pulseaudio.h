/*************************************************************************/
/*  audio_driver_pulseaudio.h                                            */
/*************************************************************************/
#ifndef VARLO_DRIVERS_PULSEAUDIO_AUDIO_DRIVER_PULSEAUDIO_H
#define VARLO_DRIVERS_PULSEAUDIO_AUDIO_DRIVER_PULSEAUDIO_H

// Sound output through the PulseAudio server: one playback stream of signed
// 16-bit little-endian stereo at 44100 Hz on the default server and device,
// with the server's default buffering. The stream runs on an event loop of
// the driver's own, turned only by whoever uses the stream, never longer
// than a bounded turn at a time. The question whether a server is there and
// the init after it wait at most five seconds in all for the server's
// answers: a server that stopped with its socket still there costs start-up
// one wait, not one for each. The output thread, which pulls a period from
// the mixer and writes it whole as the server makes room (which paces the
// thread), looks at finish's flag between turns. A failed write ends the
// thread (no reconnection); the engine runs on without sound.

#include "servers/audio/audio_driver_output_thread.h"

class AudioDriverPulseAudio : public AudioDriverOutputThread {
	// Microseconds of the wait for the server's answers that the next init
	// may still spend: what has_device left of the one wait when it found a
	// server (nothing after one that never answered), the whole wait when
	// no question came before. init takes it and restores the whole wait.
	uint64_t answer_wait_left;

public:
	// "PulseAudio".
	virtual const char *get_name() const override { return "PulseAudio"; }
	// Whether a server answers on the default address; none is spawned
	// for the question. A server that takes the whole wait counts as there,
	// and the init after it gives up at once.
	virtual bool has_device() override;
	virtual Error init() override;

	AudioDriverPulseAudio();
	~AudioDriverPulseAudio();
};

#endif // VARLO_DRIVERS_PULSEAUDIO_AUDIO_DRIVER_PULSEAUDIO_H
