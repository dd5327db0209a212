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
#include <pulse/stream.h>

#include <string.h>

// Longest wait for a server's answers, shared by the question whether one is
// there and the opening of the stream after it; a server that takes longer
// is taken as there by the question, and init then fails with a timeout.
static const uint64_t PULSE_ANSWER_TIMEOUT_USEC = 5000000;
// One turn of the event loop while waiting for an answer.
static const int PULSE_ANSWER_TURN_USEC = 100000;
// One turn of the output thread's wait for room in the stream: finish is
// seen within it.
static const int PULSE_WAIT_TURN_USEC = 50000;

// One turn of p_loop, waiting at most p_usec for the server; false when the
// loop failed.
static bool pulse_turn(pa_mainloop *p_loop, int p_usec) {
	return pa_mainloop_prepare(p_loop, p_usec) >= 0 && pa_mainloop_poll(p_loop) >= 0 && pa_mainloop_dispatch(p_loop) >= 0;
}

namespace {

// One playback stream on an event loop of its own, which only the thread
// using the stream turns (init while opening, the output thread after): no
// call waits on the server longer than a turn.
class PulseDevice : public AudioDriverOutputThread::Device {
	pa_mainloop *loop;
	pa_context *context;
	pa_stream *stream;
	int channels;

	// The error of a connection or stream that went bad.
	int bad_state_error() const {
		if (pa_context_get_state(context) == PA_CONTEXT_FAILED || pa_stream_get_state(stream) == PA_STREAM_FAILED)
			return pa_context_errno(context);
		return PA_ERR_BADSTATE;
	}

public:
	// Connects to the default server and opens the stream on its default
	// device, with the server's default buffering, waiting at most
	// p_wait_usec for the server's answers; PA_OK or the error.
	int open(const pa_sample_spec &p_spec, uint64_t p_wait_usec) {
		loop = pa_mainloop_new();
		if (!loop)
			return PA_ERR_INTERNAL;
		context = pa_context_new(pa_mainloop_get_api(loop), "Varlo");
		if (!context)
			return PA_ERR_INTERNAL;
		if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
			return pa_context_errno(context);

		OS *os = OS::get_singleton();
		const uint64_t deadline = os->get_ticks_usec() + p_wait_usec;
		while (true) {
			pa_context_state_t state = pa_context_get_state(context);
			if (state == PA_CONTEXT_READY)
				break;
			if (!PA_CONTEXT_IS_GOOD(state))
				return pa_context_errno(context);
			if (os->get_ticks_usec() >= deadline)
				return PA_ERR_TIMEOUT;
			if (!pulse_turn(loop, PULSE_ANSWER_TURN_USEC))
				return PA_ERR_INTERNAL;
		}

		stream = pa_stream_new(context, "Sound", &p_spec, nullptr);
		if (!stream)
			return pa_context_errno(context);
		// The timing flags of the simple interface, which this stream
		// replaces: the server sizes the stream's buffer for the latency.
		const pa_stream_flags_t flags = (pa_stream_flags_t)(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
		if (pa_stream_connect_playback(stream, nullptr, nullptr, flags, nullptr, nullptr) < 0)
			return pa_context_errno(context);
		while (true) {
			pa_stream_state_t state = pa_stream_get_state(stream);
			if (state == PA_STREAM_READY)
				return PA_OK;
			if (!PA_STREAM_IS_GOOD(state) || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
				return pa_context_errno(context);
			if (os->get_ticks_usec() >= deadline)
				return PA_ERR_TIMEOUT;
			if (!pulse_turn(loop, PULSE_ANSWER_TURN_USEC))
				return PA_ERR_INTERNAL;
		}
	}

	// The whole period, as room comes (the server asks for more as it plays).
	virtual WriteResult write(const int16_t *p_samples, size_t p_frames, const std::atomic<bool> &p_exit, const char *&r_error) override {
		const uint8_t *data = (const uint8_t *)p_samples;
		size_t left = p_frames * channels * sizeof(int16_t);
		while (left > 0) {
			if (p_exit)
				return WRITE_STOPPED;
			if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
				r_error = pa_strerror(bad_state_error());
				return WRITE_FAILED;
			}
			size_t room = pa_stream_writable_size(stream);
			if (room == (size_t)-1) {
				r_error = pa_strerror(pa_context_errno(context));
				return WRITE_FAILED;
			}
			if (room == 0) {
				if (!pulse_turn(loop, PULSE_WAIT_TURN_USEC)) {
					r_error = pa_strerror(PA_ERR_INTERNAL);
					return WRITE_FAILED;
				}
				continue;
			}
			size_t n = room < left ? room : left;
			if (pa_stream_write(stream, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
				r_error = pa_strerror(pa_context_errno(context));
				return WRITE_FAILED;
			}
			data += n;
			left -= n;
		}
		// Hands the period to the socket now rather than at the next wait; a
		// failure shows in the state the next write looks at.
		pa_mainloop_iterate(loop, 0, nullptr);
		return WRITE_DONE;
	}

	virtual void close() override {
		if (stream) {
			pa_stream_disconnect(stream);
			pa_stream_unref(stream);
		}
		stream = nullptr;
		if (context) {
			pa_context_disconnect(context);
			pa_context_unref(context);
		}
		context = nullptr;
		if (loop)
			pa_mainloop_free(loop);
		loop = nullptr;
	}

	explicit PulseDevice(int p_channels) :
			Device("PulseAudio failed and can't recover: %s\n"),
			loop(nullptr),
			context(nullptr),
			stream(nullptr),
			channels(p_channels) {}
	~PulseDevice() { PulseDevice::close(); }
};

} // namespace

AudioDriverPulseAudio::AudioDriverPulseAudio() :
		answer_wait_left(PULSE_ANSWER_TIMEOUT_USEC) {
}

AudioDriverPulseAudio::~AudioDriverPulseAudio() {
	// A running thread would go on mixing through this object.
	AudioDriverPulseAudio::finish();
}

bool AudioDriverPulseAudio::has_device() {
	answer_wait_left = PULSE_ANSWER_TIMEOUT_USEC;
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
			const uint64_t begin = os->get_ticks_usec();
			const uint64_t deadline = begin + PULSE_ANSWER_TIMEOUT_USEC;
			while (true) {
				pa_context_state_t state = pa_context_get_state(context);
				if (state == PA_CONTEXT_READY)
					found = true;
				if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
					break;
				if (os->get_ticks_usec() >= deadline) {
					found = true;
					break;
				}
				if (!pulse_turn(loop, PULSE_ANSWER_TURN_USEC))
					break;
			}
			// The init that follows a server found waits only for what is
			// left of the one wait: after a server that never answered,
			// nothing, so start-up goes on to the next driver at once.
			if (found) {
				const uint64_t spent = os->get_ticks_usec() - begin;
				answer_wait_left = spent < PULSE_ANSWER_TIMEOUT_USEC ? PULSE_ANSWER_TIMEOUT_USEC - spent : 0;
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

	pa_sample_spec spec;
	spec.format = PA_SAMPLE_S16LE;
	spec.channels = channels;
	spec.rate = mix_rate;

	const uint64_t wait_usec = answer_wait_left;
	answer_wait_left = PULSE_ANSWER_TIMEOUT_USEC;
	PulseDevice *pulse = memnew(PulseDevice(channels));
	int error_code = pulse->open(spec, wait_usec);
	if (error_code != PA_OK) {
		OS::get_singleton()->printerr("PulseAudio ERR: %s\n", pa_strerror(error_code));
		memdelete(pulse);
		pulse = nullptr;
	}
	ERR_FAIL_COND_V(pulse == nullptr, ERR_CANT_OPEN);

	buffer_size = get_period_frames(mix_rate, get_output_latency());
	return start_output(pulse);
}
