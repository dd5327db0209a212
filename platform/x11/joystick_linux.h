/*************************************************************************/
/*  joystick_linux.h                                                     */
/*************************************************************************/
#ifndef VARLO_PLATFORM_X11_JOYSTICK_LINUX_H
#define VARLO_PLATFORM_X11_JOYSTICK_LINUX_H

// Game controllers read through the Linux joystick device interface.
//
// A worker over the platform's eight slots (slot i is device number i): it
// keeps no state of its own, so the platform makes one whenever it polls.
// Controllers come and go while the game runs, so every closed slot is
// probed again on each poll; each button and axis change becomes an input
// event, and connections and disconnections are reported to the input
// object. Devices are opened non-blocking: a poll never waits. Main thread
// only.

#include "core/os/input_default.h"
#include "core/ustring.h"
#include "platform/x11/os_x11.h"

class JoystickLinux {
public:
	typedef OS_X11::Joystick Joystick;

	enum {
		JOYSTICKS_MAX = OS_X11::JOYSTICKS_MAX,
		// Bytes of one device record.
		RECORD_SIZE = 8,
	};

	// Type bits of a device record.
	enum {
		RECORD_BUTTON = 0x01,
		RECORD_AXIS = 0x02,
		RECORD_INIT = 0x80, // a report of the state found at opening
	};

private:
	Joystick *joysticks; // JOYSTICKS_MAX of them, not owned
	InputDefault *input; // not owned
	uint32_t *event_id; // the platform's event counter, not owned
	// Slot i opens the first of these followed by i that opens.
	String device_prefix[2];

	void _probe_one(int p_id);
	void _close_one(int p_id);
	void _poll_one(int p_id);

public:
	// Turns one device record into an event for slot p_device, its ID the
	// counter's next value. False (counter untouched) for initial-state
	// reports and records of another type.
	static bool decode_record(const uint8_t *p_record, int p_device, uint32_t &r_event_id, InputEvent &r_event);

	// Opens slot p_id, or every slot when p_id is -1; an open slot is closed
	// (and its disconnection reported) first.
	void probe_joystick(int p_id);
	// Closes slot p_id, or every slot when p_id is -1; a disconnection is
	// reported for each slot named, open or not.
	void close_joystick(int p_id);
	// Polls every slot once: closed ones are probed, open ones read until
	// they have nothing more; a device that went away is closed.
	void process_joysticks();

	// The directories slots are looked for in: p_first then p_second, each
	// followed by the slot number ("/dev/input/js", "/dev/js").
	void set_device_prefixes(const String &p_first, const String &p_second);

	// Works on p_joysticks (JOYSTICKS_MAX slots); events go to p_input with
	// IDs from *p_event_id. All three outlive this. Devices left open stay
	// open when this goes.
	JoystickLinux(Joystick *p_joysticks, InputDefault *p_input, uint32_t *p_event_id);
};

#endif // VARLO_PLATFORM_X11_JOYSTICK_LINUX_H
