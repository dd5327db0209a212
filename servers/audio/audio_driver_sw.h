/*************************************************************************/
/*  audio_driver_sw.h                                                    */
/*************************************************************************/
#ifndef VARLO_SERVERS_AUDIO_AUDIO_DRIVER_SW_H
#define VARLO_SERVERS_AUDIO_AUDIO_DRIVER_SW_H

// The driver side of the software audio server: the interface every platform
// audio output implements, and the registry of the drivers a platform offers.
//
// A driver owns an output thread that, once per period and holding the
// driver's lock, pulls mixed frames with audio_server_process and writes
// them to its device. The frames come from the mix function installed with
// set_mix_func (AudioServerSW installs itself there from init to finish);
// with none installed a driver is handed silence, so a driver can run before
// any mixer exists.
//
// Call flow of one period on a driver's thread:
//   driver thread -> lock() -> audio_server_process(frames, buffer)
//                               -> mix function fills frames x channels
//                 -> unlock() -> convert -> write to the device, waiting
//                                for room in bounded turns

#include "core/error_list.h"
#include "core/typedefs.h"

#include <atomic>
#include <stdint.h>

class AudioDriverSW {
public:
	// Channel layout of a driver's frames.
	enum OutputFormat {
		OUTPUT_MONO,
		OUTPUT_STEREO,
		OUTPUT_QUAD,
		OUTPUT_5_1
	};

	// What fills a period: p_frames interleaved frames of signed 32-bit
	// samples, as many channels per frame as the driver's output format has.
	typedef void (*MixFunc)(void *p_userdata, int32_t *p_buffer, int p_frames);

private:
	// The active driver, the one the audio server starts, locks and finishes.
	static AudioDriverSW *singleton;
	// The mixer that fills every driver's periods, and its argument.
	static MixFunc mix_func;
	static void *mix_userdata;

protected:
	// Ticks (microseconds) when the last period was accounted, and frames
	// mixed since the driver was made: written on the driver's thread, read
	// by get_mix_time on any thread without the lock.
	std::atomic<uint64_t> _last_mix_time;
	std::atomic<uint64_t> _mix_amount;

	// Accounts p_frames to the mix time when p_update_mix_time is set, then
	// has the mixer fill p_buffer with p_frames frames (silence without a
	// mixer). Called on the driver's thread with the driver's lock held.
	void audio_server_process(int p_frames, int32_t *p_buffer, bool p_update_mix_time = true);
	// Adds p_frames to the frames mixed and stamps the time of the mix.
	void update_mix_time(int p_frames);

	// The setting "audio/output_latency" in milliseconds (25 by default).
	// Values below 1 or above 10000 would size no period or one of
	// gigabytes: they are reported and the default is used.
	static int get_output_latency();
	// The period of a driver at p_mix_rate: the frames of p_latency_ms
	// milliseconds (32-bit unsigned arithmetic), raised to the next power of
	// two; an exact power of two is kept.
	static uint32_t get_period_frames(uint32_t p_mix_rate, int p_latency_ms);

public:
	// The driver's name, as listed among the audio drivers.
	virtual const char *get_name() const = 0;
	// Whether the device (or sound server) is there at all, found out
	// without a report and without the sound library's own messages, so
	// that a machine without sound starts quietly. A device that is there
	// but busy or unusable counts as there: init then says what is wrong.
	virtual bool has_device() { return true; }
	// Opens the device and starts the output thread, which plays silence
	// until start; ERR_CANT_OPEN when the device cannot be used.
	virtual Error init() = 0;
	// From now on every period comes from the mixer.
	virtual void start() = 0;
	// Frames per second of the device.
	virtual int get_mix_rate() const = 0;
	// Channel layout of the frames the driver asks the mixer for.
	virtual OutputFormat get_output_format() const = 0;
	// Guard the mixer state the output thread reads; recursive. First in
	// the audio lock order: taken before the audio server's mutex and any
	// stream's (audio_server_sw.h), never while holding one of them.
	virtual void lock() = 0;
	virtual void unlock() = 0;
	// Stops the thread and releases the device, returning within about a
	// second even when the device takes no more frames.
	virtual void finish() = 0;

	// Seconds of audio handed out plus the seconds since the last counted
	// period.
	double get_mix_time() const;

	// Installs the mixer that fills the periods (null for silence). Install
	// it before a driver starts, or while holding the active driver's lock.
	static void set_mix_func(MixFunc p_func, void *p_userdata);

	// The active driver, or null before one is chosen.
	static AudioDriverSW *get_singleton();
	// Makes this driver the active one.
	void set_singleton();

	AudioDriverSW();
	// Clears the active driver when it is this one.
	virtual ~AudioDriverSW();
};

// The platform's audio drivers, in the order the platform tries them.
class AudioDriverManagerSW {
	enum {
		MAX_DRIVERS = 10
	};

	static AudioDriverSW *drivers[MAX_DRIVERS];
	static int driver_count;

public:
	// Registers p_driver at the next index; an eleventh driver is refused
	// with a failed check.
	static void add_driver(AudioDriverSW *p_driver);
	// The number of drivers registered.
	static int get_driver_count();
	// The driver at p_driver; a failed index check and null outside the range.
	static AudioDriverSW *get_driver(int p_driver);
};

#endif // VARLO_SERVERS_AUDIO_AUDIO_DRIVER_SW_H
