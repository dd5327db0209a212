/*************************************************************************/
/*  audio_driver_output_thread.cpp                                       */
/*************************************************************************/
#include "servers/audio/audio_driver_output_thread.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"

#include <string.h>

struct AudioDriverOutputThread::Session {
	// Where the thread is. Only the thread moves between mixing and its
	// device; finish takes the session from it only inside the device
	// (STATE_IN_DEVICE to STATE_LEFT, one compare-and-swap each side), never
	// while it mixes, when it uses the driver.
	enum State {
		STATE_MIXING,
		STATE_IN_DEVICE,
		STATE_LEFT,
		// The thread touches nothing more and only returns: join it.
		STATE_ENDED
	};

	// Used only while the thread is the driver's (not left).
	AudioDriverOutputThread *driver;
	Device *device;
	// Set by whoever started the thread, read by whoever joins it.
	Thread *thread;
	// One period as the mixer makes it and as the device takes it, frames x
	// channels samples each, interleaved.
	int32_t *samples_in;
	int16_t *samples_out;
	size_t frames;
	int channels;
	std::atomic<bool> exit;
	std::atomic<int> state;
	Session *next_left;

	Session(AudioDriverOutputThread *p_driver, Device *p_device, size_t p_frames, int p_channels) :
			driver(p_driver),
			device(p_device),
			thread(nullptr),
			samples_in(memnew_arr(int32_t, p_frames * p_channels)),
			samples_out(memnew_arr(int16_t, p_frames * p_channels)),
			frames(p_frames),
			channels(p_channels),
			exit(false),
			state(STATE_MIXING),
			next_left(nullptr) {}

	// Back from the device: true while the session is still the driver's.
	bool back_from_device() {
		int inside = STATE_IN_DEVICE;
		return state.compare_exchange_strong(inside, STATE_MIXING);
	}
};

AudioDriverOutputThread::Session *AudioDriverOutputThread::left_sessions = nullptr;

AudioDriverOutputThread::AudioDriverOutputThread() :
		session(nullptr),
		mutex(nullptr),
		mix_rate(44100),
		output_format(OUTPUT_STEREO),
		buffer_size(0),
		channels(2),
		active(false),
		thread_exited(false) {
}

AudioDriverOutputThread::~AudioDriverOutputThread() {
	// The driver's destructor has finished the thread already; a thread left
	// to itself does not lock.
	free_lock();
}

void AudioDriverOutputThread::free_lock() {
	Mutex *m = mutex.exchange(nullptr);
	if (m)
		memdelete(m);
}

void AudioDriverOutputThread::reset_output() {
	active = false;
	thread_exited = false;
	mix_rate = 44100;
	output_format = OUTPUT_STEREO;
	channels = 2;
}

void AudioDriverOutputThread::free_session(Session *p_session) {
	if (p_session->thread) {
		Thread::wait_to_finish(p_session->thread);
		memdelete(p_session->thread);
	}
	memdelete(p_session->device);
	memdelete_arr(p_session->samples_in);
	memdelete_arr(p_session->samples_out);
	memdelete(p_session);
}

void AudioDriverOutputThread::reap_left_sessions() {
	Session **link = &left_sessions;
	while (*link) {
		Session *s = *link;
		if (s->state.load() == Session::STATE_ENDED) {
			*link = s->next_left;
			free_session(s);
		} else {
			link = &s->next_left;
		}
	}
}

Error AudioDriverOutputThread::start_output(Device *p_device) {
	reap_left_sessions();
	if (!mutex.load())
		mutex = Mutex::create(true);
	Session *s = memnew(Session(this, p_device, buffer_size, channels));
	Thread *thread = Thread::create(thread_func, s);
	if (!thread)
		free_session(s);
	ERR_FAIL_COND_V(!thread, ERR_CANT_CREATE);
	s->thread = thread;
	session = s;
	return OK;
}

void AudioDriverOutputThread::thread_func(void *p_udata) {
	Session *s = (Session *)p_udata;
	AudioDriverOutputThread *ad = s->driver;
	const size_t samples = s->frames * s->channels;

	bool left = false;
	while (!s->exit) {
		if (ad->active) {
			ad->lock();
			ad->audio_server_process((int)s->frames, s->samples_in);
			ad->unlock();
			// The upper half of each 32-bit sample is the 16-bit sample.
			for (size_t i = 0; i < samples; i++)
				s->samples_out[i] = (int16_t)(s->samples_in[i] >> 16);
		} else {
			memset(s->samples_out, 0, samples * sizeof(int16_t));
		}
		s->state = Session::STATE_IN_DEVICE;
		const char *error = nullptr;
		Device::WriteResult result = s->device->write(s->samples_out, s->frames, s->exit, error);
		if (!s->back_from_device()) {
			left = true;
			break;
		}
		if (result == Device::WRITE_FAILED) {
			// The engine runs on without sound.
			OS::get_singleton()->printerr(s->device->failure_format, error);
			ad->active = false;
			break;
		}
	}

	// Closing may block inside the library too.
	if (!left)
		s->state = Session::STATE_IN_DEVICE;
	s->device->close();
	if (!left && s->back_from_device())
		ad->thread_exited = true;
	s->state = Session::STATE_ENDED;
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
	Mutex *m = mutex.load();
	if (m)
		m->lock();
}

void AudioDriverOutputThread::unlock() {
	Mutex *m = mutex.load();
	if (m)
		m->unlock();
}

void AudioDriverOutputThread::finish() {
	reap_left_sessions();
	Session *s = session;
	if (!s)
		return;
	session = nullptr;
	s->exit = true;

	OS *os = OS::get_singleton();
	const uint64_t deadline = os->get_ticks_usec() + FINISH_WAIT_USEC;
	while (s->state.load() != Session::STATE_ENDED) {
		int inside = Session::STATE_IN_DEVICE;
		if (os->get_ticks_usec() >= deadline && s->state.compare_exchange_strong(inside, Session::STATE_LEFT)) {
			ERR_PRINT("The sound device held its output thread past finish's second: the thread is left to close the device and end on its own.");
			s->next_left = left_sessions;
			left_sessions = s;
			return;
		}
		os->delay_usec(FINISH_POLL_USEC);
	}
	free_session(s);
}
