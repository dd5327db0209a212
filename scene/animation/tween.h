/*************************************************************************/
/*  tween.h                                                              */
/*************************************************************************/
// Tween: a node that changes properties of other objects, or calls their
// methods, over time along one of 11 transition curves in 4 ease modes.
//
// Each record names an object (by instance ID: the tween never keeps one
// alive, and a record whose object is gone stops taking effect), a
// property or method, start and end values, a duration and a delay. Every
// processing step advances the records by the frame time times the speed,
// applies the eased value and emits "tween_start", "tween_step" and
// "tween_complete". Follow records chase another object's value; targeting
// records start from one that moves.
//
// Signal handlers, setters and called methods may call back into the tween
// while it walks its records, so the list never changes shape during a
// walk: additions are queued and replayed at the start of the next step,
// and removals become deferred calls.
//
// Where the parts live:
//   tween.cpp ................ records, the step, control, registration
//   tween_interpolaters.cpp .. the 44 easing equations and their table
// Main thread only.
#ifndef VARLO_SCENE_ANIMATION_TWEEN_H
#define VARLO_SCENE_ANIMATION_TWEEN_H

#include "scene/main/node.h"

/// Interpolates properties and methods of other objects over time.
class Tween : public Node {
	OBJ_TYPE(Tween, Node);

public:
	enum TweenProcessMode : int {
		TWEEN_PROCESS_FIXED,
		TWEEN_PROCESS_IDLE,
	};

	enum TransitionType : int {
		TRANS_LINEAR,
		TRANS_SINE,
		TRANS_QUINT,
		TRANS_QUART,
		TRANS_QUAD,
		TRANS_EXPO,
		TRANS_ELASTIC,
		TRANS_CUBIC,
		TRANS_CIRC,
		TRANS_BOUNCE,
		TRANS_BACK,
		TRANS_COUNT,
	};

	enum EaseType : int {
		EASE_IN,
		EASE_OUT,
		EASE_IN_OUT,
		EASE_OUT_IN,
		EASE_COUNT,
	};

	enum InterpolateType {
		INTER_PROPERTY,
		INTER_METHOD,
		FOLLOW_PROPERTY,
		FOLLOW_METHOD,
		TARGETING_PROPERTY,
		TARGETING_METHOD,
		INTER_CALLBACK,
	};

	/// One easing function: elapsed time, start, change, duration.
	typedef real_t (*interpolater)(real_t t, real_t b, real_t c, real_t d);
	/// Row = transition, column = ease.
	static interpolater interpolaters[TRANS_COUNT][EASE_COUNT];

	/// The table entry for the curve at (t, b, c, d); the caller keeps both
	/// indices in range.
	static real_t _run_equation(TransitionType p_trans_type, EaseType p_ease_type, real_t t, real_t b, real_t c, real_t d);

private:
	struct InterpolateData {
		bool active = false;
		InterpolateType type = INTER_PROPERTY;
		bool finish = false;
		bool call_deferred = false;
		// Set once "tween_start" went out, so a record whose elapsed time
		// lands exactly on its delay does not start again in the next step.
		bool started = false;
		real_t elapsed = 0;
		ObjectID id = 0;
		StringName key;
		Variant initial_val;
		Variant delta_val;
		Variant final_val;
		ObjectID target_id = 0;
		StringName target_key;
		real_t times_in_sec = 0;
		TransitionType trans_type = TRANS_LINEAR;
		EaseType ease_type = EASE_IN;
		real_t delay = 0;
		int args = 0;
		Variant arg[5];
		// Tells records apart, so that the removal queued by a finished
		// record erases that record and no other with the same object and key.
		uint64_t serial = 0;
	};

	struct PendingCommand {
		StringName key;
		int args = 0;
		Variant arg[10];
	};

	TweenProcessMode tween_process_mode = TWEEN_PROCESS_IDLE;
	bool processing = false;
	bool active = false;
	bool repeat = false;
	float speed_scale = 1.0;
	int pending_update = 0;
	uint64_t last_serial = 0;

	List<InterpolateData> interpolates;
	List<PendingCommand> pending_commands;

	void _add_pending_command(StringName p_key, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant(), const Variant &p_arg9 = Variant(), const Variant &p_arg10 = Variant());
	void _process_pending_commands();

	bool _calc_delta_val(const Variant &p_initial_val, const Variant &p_final_val, Variant &p_delta_val);
	// The start and change a step uses: the stored ones, or read anew from
	// the moving end of a follow or targeting record.
	Variant _get_initial_val(InterpolateData &p_data);
	Variant _get_delta_val(InterpolateData &p_data);
	Variant _run_equation(InterpolateData &p_data);
	bool _apply_tween_value(InterpolateData &p_data, Variant &value);
	// A timed record of p_type, active, at its start.
	InterpolateData _new_record(InterpolateType p_type, Object *p_object, const String &p_key, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay);
	// Appends a filled record with its serial.
	void _push_interpolate(InterpolateData &p_data);
	// The checks every timed record shares, in their fixed order.
	bool _check_timing(real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay);
	// Whether a record matches an object and key.
	static bool _matches(const InterpolateData &p_data, Object *p_object, const String &p_key);
	// Rewinds one record.
	void _reset_record(InterpolateData &p_data);

	// The removal a finished record queues: that record, by serial.
	void _remove_finished(int64_t p_serial);

	void _set_process(bool p_process, bool p_force = false);
	void _tween_process(float p_delta);
	// One record's part of a step, with p_object (the record's, found with
	// a call counted) whole for its length.
	void _step_record(InterpolateData &p_data, Object *p_object, float p_delta);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Whether the tween runs.
	bool is_active() const;
	/// Turns the tween on or off; processing follows.
	void set_active(bool p_active);
	/// Whether finished records stay and start over together.
	bool is_repeat() const;
	/// The repeat flag.
	void set_repeat(bool p_repeat);
	/// Multiplier of the frame time; any value.
	void set_speed(float p_speed);
	/// The speed multiplier.
	float get_speed() const;
	/// Which notification drives the steps.
	void set_tween_process_mode(TweenProcessMode p_mode);
	/// The process mode.
	TweenProcessMode get_tween_process_mode() const;

	/// Activates the tween and its processing.
	bool start();
	/// Rewinds the matching records.
	bool reset(Object *p_object, String p_key);
	/// Rewinds every record.
	bool reset_all();
	/// Pauses the matching records.
	bool stop(Object *p_object, String p_key);
	/// Deactivates the tween and pauses every record.
	bool stop_all();
	/// Activates the tween and the matching records.
	bool resume(Object *p_object, String p_key);
	/// Activates the tween and every record.
	bool resume_all();
	/// Erases the first matching record (deferred during a walk).
	bool remove(Object *p_object, String p_key);
	/// Deactivates the tween and erases every record (deferred during a walk).
	bool remove_all();
	/// Puts every record at p_time and applies its value there.
	bool seek(real_t p_time);
	/// The greatest elapsed time of the records.
	real_t tell() const;
	/// The greatest delay plus duration of the records.
	real_t get_runtime() const;

	/// Interpolates a property from p_initial_val to p_final_val.
	bool interpolate_property(Object *p_object, String p_property, Variant p_initial_val, Variant p_final_val, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	/// Calls a method with the interpolated value.
	bool interpolate_method(Object *p_object, String p_method, Variant p_initial_val, Variant p_final_val, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	/// Calls a method once p_times_in_sec have passed.
	bool interpolate_callback(Object *p_object, real_t p_times_in_sec, String p_callback, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	/// As interpolate_callback, through the message queue.
	bool interpolate_deferred_callback(Object *p_object, real_t p_times_in_sec, String p_callback, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	/// Interpolates from a fixed start toward another object's property.
	bool follow_property(Object *p_object, String p_property, Variant p_initial_val, Object *p_target, String p_target_property, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	/// Interpolates from a fixed start toward another object's method result.
	bool follow_method(Object *p_object, String p_method, Variant p_initial_val, Object *p_target, String p_target_method, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	/// Interpolates from another object's property toward a fixed end.
	bool targeting_property(Object *p_object, String p_property, Object *p_initial, String p_initial_property, Variant p_final_val, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);
	/// Interpolates from another object's method result toward a fixed end.
	bool targeting_method(Object *p_object, String p_method, Object *p_initial, String p_initial_method, Variant p_final_val, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay = 0);

	Tween();
	~Tween();
};

#endif // VARLO_SCENE_ANIMATION_TWEEN_H
