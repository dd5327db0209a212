/*************************************************************************/
/*  input_default.h                                                      */
/*************************************************************************/
#ifndef VARLO_CORE_OS_INPUT_DEFAULT_H
#define VARLO_CORE_OS_INPUT_DEFAULT_H

// The input record the platform keeps: its event pump hands every event to
// parse_input_event, which updates what is held down and passes the event on
// to the main loop.
//
// One recursive lock guards the record, so the main loop's handlers, which
// run inside parse_input_event, may poll it on the same thread. Nothing here
// clears the record: a key stays down until its release arrives.
//
// Joystick buttons and axes are kept under a combined key, the index in the
// low 20 bits and the device number above them (device 1, button 3 is
// 3 | 1 << 20). Indices that do not fit (negative, a button or axis of 1 << 20
// or more, a device of 2048 or more) would alias another device's entries,
// so they are never recorded and never reported as down.

#include "core/map.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "core/os/thread_safe.h"
#include "core/set.h"

class InputDefault : public Input {
	OBJ_TYPE(InputDefault, Input);
	_THREAD_SAFE_CLASS_

public:
	// Turns pointer movements into a smoothed speed: movement collects until a
	// 0.1 s sample is full, and each sample moves the speed two thirds of the
	// way to the sample's own speed.
	struct SpeedTrack {
		uint64_t last_tick; // OS ticks (usec) at the last update or reset
		Vector2 speed; // pixels per second
		Vector2 accum; // movement not yet turned into speed
		float accum_t; // seconds not yet consumed
		float min_ref_frame; // the length of one sample, seconds
		float max_ref_frame; // sets the smoothing and caps accum_t at ten times it

		// Adds a movement made since the previous update, timed by the OS clock.
		void update(const Vector2 &p_delta_p);
		// As update, at OS tick p_tick.
		void update_at(uint64_t p_tick, const Vector2 &p_delta_p);
		// Starts afresh at the OS clock's tick; pending movement is kept.
		void reset();
		// As reset, at OS tick p_tick.
		void reset_at(uint64_t p_tick);

		SpeedTrack();
	};

private:
	int mouse_button_mask = 0; // bit i while button i is down (buttons 0..31)
	Set<int> keys_pressed; // scancodes
	Set<int> joy_buttons_pressed; // combined keys
	Map<int, float> joy_axis; // by combined key
	Map<StringName, int> custom_action_press; // outstanding presses by code, each >= 1
	Map<int, String> joy_names; // by joystick index; empty once disconnected
	Vector3 accelerometer;
	Vector2 mouse_pos;
	MainLoop *main_loop = nullptr; // not owned
	SpeedTrack mouse_speed_track;

	// The combined key of a joystick button or axis; false when the index or
	// the device does not fit (see the header note).
	static bool _combine_device(int p_value, int p_device, int &r_key);

public:
	bool is_key_pressed(int p_scancode) override;
	bool is_mouse_button_pressed(int p_button) override;
	bool is_joy_button_pressed(int p_device, int p_button) override;
	bool is_action_pressed(const StringName &p_action) override;

	float get_joy_axis(int p_device, int p_axis) override;
	String get_joy_name(int p_index) override;
	void joy_connection_changed(int p_index, bool p_connected, String p_name) override;

	Point2 get_mouse_pos() const override;
	Point2 get_mouse_speed() const override;
	int get_mouse_button_mask() const override;
	void warp_mouse_pos(const Vector2 &p_to) override;

	Vector3 get_accelerometer() override;

	void action_press(const StringName &p_action) override;
	void action_release(const StringName &p_action) override;

	// Records the event, then hands it to the main loop (when set), all under
	// the lock.
	void parse_input_event(const InputEvent &p_event);
	// Feeds the movement to the speed track and stores the new position.
	void set_mouse_pos(const Point2 &p_posf);
	// Stores the axis value.
	void set_joy_axis(int p_device, int p_axis, float p_value);
	void set_accelerometer(const Vector3 &p_accel);
	// The main loop events are handed to; not owned.
	void set_main_loop(MainLoop *p_main_loop);
	// Per-frame hook; nothing to do between events.
	void iteration(float p_step);

	InputDefault();
};

#endif // VARLO_CORE_OS_INPUT_DEFAULT_H
