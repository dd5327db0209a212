/*************************************************************************/
/*  joystick_linux.cpp                                                   */
/*************************************************************************/
#include "platform/x11/joystick_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "core/error_macros.h"

// The event is built in a local and copied out only on success, so a rejected record leaves both
// r_event and the counter as they were.
bool JoystickLinux::decode_record(const uint8_t *p_record, int p_device, uint32_t &r_event_id, InputEvent &r_event) {
	// Little-endian as the kernel writes it: time (4 bytes, unused),
	// value (signed 16), type, number.
	const int16_t value = int16_t(uint16_t(p_record[4]) | (uint16_t(p_record[5]) << 8));
	const uint8_t type = p_record[6];
	const uint8_t number = p_record[7];

	if (type & RECORD_INIT) {
		return false;
	}
	InputEvent ev;
	ev.device = p_device;
	if (type == RECORD_BUTTON) {
		ev.type = InputEvent::JOYSTICK_BUTTON;
		ev.joy_button.button_index = number;
		ev.joy_button.pressed = value != 0;
		ev.joy_button.pressure = 0;
	} else if (type == RECORD_AXIS) {
		ev.type = InputEvent::JOYSTICK_MOTION;
		ev.joy_motion.axis = number;
		// The signed value is scaled by 32768: 16384 gives 0.5, -32768 gives exactly -1, and 32767
		// stays just under 1.
		ev.joy_motion.axis_value = value / float(OS_X11::MAX_JOY_AXIS);
	} else {
		return false;
	}
	ev.ID = ++r_event_id;
	r_event = ev;
	return true;
}

// Opening an occupied slot again reports a disconnection and then, if a device opens, a new
// connection.
void JoystickLinux::_probe_one(int p_id) {
	if (joysticks[p_id].fd != -1) {
		_close_one(p_id);
	}
	int fd = -1;
	// Slot 3 with the default prefixes tries "/dev/input/js3", then "/dev/js3"; the first that
	// opens wins.
	for (const String &prefix : device_prefix) {
		const CharString path = (prefix + itos(p_id)).utf8();
		// O_NONBLOCK is what lets the read loop in _poll_one end with EAGAIN instead of waiting
		// for the next record.
		fd = ::open(path.get_data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		if (fd != -1) {
			break;
		}
	}
	if (fd == -1) {
		return; // nothing there; probed again on the next poll
	}
	joysticks[p_id] = Joystick();
	joysticks[p_id].fd = fd;

	// Zero-filled and one byte longer than the length asked for, so a cut-off name is still
	// terminated.
	char name[256] = {};
	String joy_name;
	if (::ioctl(fd, JSIOCGNAME(255), name) < 0) {
		joy_name = "error";
	} else {
		joy_name = String::utf8(name);
	}
	input->joy_connection_changed(p_id, true, joy_name);
}

void JoystickLinux::_close_one(int p_id) {
	// Resetting the slot puts its fd back to -1, which makes process_joysticks probe it again on
	// its next pass.
	if (joysticks[p_id].fd != -1) {
		::close(joysticks[p_id].fd);
		joysticks[p_id] = Joystick();
	}
	input->joy_connection_changed(p_id, false, "");
}

// The slot must be open. Each read takes up to 32 records, repeated until the queue is drained.
void JoystickLinux::_poll_one(int p_id) {
	uint8_t buffer[32 * RECORD_SIZE];
	ssize_t got;
	while ((got = ::read(joysticks[p_id].fd, buffer, sizeof(buffer))) > 0) {
		const int records = int(got / RECORD_SIZE);
		for (int i = 0; i < records; i++) {
			InputEvent ev;
			if (decode_record(buffer + i * RECORD_SIZE, p_id, *event_id, ev)) {
				input->parse_input_event(ev);
			}
		}
	}
	// errno has meaning only after a failed read, so zero is tested first. EAGAIN means an empty
	// queue and keeps the slot open.
	if (got == 0 || errno != EAGAIN) {
		// End of file or a real error: the device went away.
		_close_one(p_id);
	}
}

void JoystickLinux::probe_joystick(int p_id) {
	if (p_id == -1) {
		for (int i = 0; i < JOYSTICKS_MAX; i++) {
			_probe_one(i);
		}
		return;
	}
	// Checked after the -1 case, which this test would refuse.
	ERR_FAIL_INDEX(p_id, JOYSTICKS_MAX);
	_probe_one(p_id);
}

void JoystickLinux::close_joystick(int p_id) {
	if (p_id == -1) {
		for (int i = 0; i < JOYSTICKS_MAX; i++) {
			_close_one(i);
		}
		return;
	}
	ERR_FAIL_INDEX(p_id, JOYSTICKS_MAX);
	_close_one(p_id);
}

void JoystickLinux::process_joysticks() {
	for (int i = 0; i < JOYSTICKS_MAX; i++) {
		if (joysticks[i].fd == -1) {
			_probe_one(i);
			if (joysticks[i].fd == -1) {
				continue;
			}
		}
		// A slot opened just above is read in the same pass, so its initial-state reports are
		// already dropped here.
		_poll_one(i);
	}
}

// Affects later opens by this worker only; devices already open stay as they are.
void JoystickLinux::set_device_prefixes(const String &p_first, const String &p_second) {
	device_prefix[0] = p_first;
	device_prefix[1] = p_second;
}

JoystickLinux::JoystickLinux(Joystick *p_joysticks, InputDefault *p_input, uint32_t *p_event_id) :
		joysticks(p_joysticks),
		input(p_input),
		event_id(p_event_id) {
	device_prefix[0] = "/dev/input/js";
	device_prefix[1] = "/dev/js";
}

// The platform's slots, worked on by a joystick worker made for each call.

void OS_X11::probe_joystick(int p_id) {
	ERR_FAIL_NULL(input); // before initialize or after finalize
	JoystickLinux(joysticks, input, &event_id).probe_joystick(p_id);
}

void OS_X11::close_joystick(int p_id) {
	ERR_FAIL_NULL(input); // before initialize or after finalize
	JoystickLinux(joysticks, input, &event_id).close_joystick(p_id);
}

void OS_X11::process_joysticks() {
	ERR_FAIL_NULL(input); // before initialize or after finalize
	// The worker is temporary, but it writes through pointers, so open devices and event numbering
	// carry over to the next call.
	JoystickLinux(joysticks, input, &event_id).process_joysticks();
}
