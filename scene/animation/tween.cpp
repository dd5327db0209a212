/*************************************************************************/
/*  tween.cpp                                                            */
/*************************************************************************/
// Tween: records, the processing step, control and registration; the
// easing equations are in tween_interpolaters.cpp. See tween.h.
#include "scene/animation/tween.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/print_string.h"

// Integers tween as reals: a record's values are widened on the way in.
static void tween_int_to_real(Variant &r_value) {
	// INT alone changes here, so a start of 0 and an end of 1.5 become 0.0 and 1.5 and pass the
	// equal-type checks made at registration. A BOOL keeps its type, so BOOL against INT still
	// fails there.
	if (r_value.get_type() == Variant::INT)
		r_value = r_value.operator real_t();
}

// ---- settings ----

bool Tween::is_active() const {
	return active;
}

void Tween::set_active(bool p_active) {
	// Does nothing when the flag already has this value. Otherwise the processing request stays as
	// it was and only the engine callback has to follow the flag.
	if (active == p_active)
		return;
	active = p_active;
	// Forced, because the request itself has not changed and _set_process would return early. The
	// flag must be stored first, since _set_process reads it.
	_set_process(processing, true);
}

bool Tween::is_repeat() const {
	return repeat;
}

void Tween::set_repeat(bool p_repeat) {
	repeat = p_repeat;
}

void Tween::set_speed(float p_speed) {
	// Zero is accepted and works as a pause: _tween_process then returns before it touches a
	// record, though queued commands are still replayed.
	ERR_FAIL_COND(Math::is_nan(p_speed)); // every step's time would be NaN: no record would end
	speed_scale = p_speed;
}

float Tween::get_speed() const {
	return speed_scale;
}

void Tween::set_tween_process_mode(TweenProcessMode p_mode) {
	if (tween_process_mode == p_mode)
		return;
	bool pr = processing;
	// Switched off under the old mode first. _set_process only touches the callback of the current
	// mode, so changing the mode before this would leave the old callback running.
	if (pr)
		_set_process(false);
	tween_process_mode = p_mode;
	if (pr)
		_set_process(true);
}

Tween::TweenProcessMode Tween::get_tween_process_mode() const {
	return tween_process_mode;
}

void Tween::_set_process(bool p_process, bool p_force) {
	// Two flags decide whether the engine calls back: processing is what was asked for, active is
	// the master switch. The callback is on only when both are true.
	if (processing == p_process && !p_force)
		return;
	switch (tween_process_mode) {
		case TWEEN_PROCESS_FIXED:
			set_fixed_process(p_process && active);
			break;
		case TWEEN_PROCESS_IDLE:
			set_process(p_process && active);
			break;
	}
	// Keeps the request, not the combined state. If processing is asked for while active is false,
	// a later set_active(true) can still turn the callback on.
	processing = p_process;
}

// ---- properties ----

// Only the tween's own names: any other falls through to the object model,
// which then reports it as not handled.
bool Tween::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	// The short name "speed" is understood for writing only; _get answers just to
	// "playback/speed".
	if (name == "playback/speed" || name == "speed") {
		set_speed(p_value);
		return true;
	} else if (name == "playback/active") {
		set_active(p_value);
		return true;
	} else if (name == "playback/repeat") {
		set_repeat(p_value);
		return true;
	}
	return false;
}

bool Tween::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "playback/speed") {
		r_ret = speed_scale;
		return true;
	} else if (name == "playback/active") {
		r_ret = is_active();
		return true;
	} else if (name == "playback/repeat") {
		r_ret = is_repeat();
		return true;
	}
	return false;
}

void Tween::_get_property_list(List<PropertyInfo> *p_list) const {
	// These three go through _set and _get. The process mode is not listed here because
	// _bind_methods registers it with its own setter and getter.
	p_list->push_back(PropertyInfo(Variant::BOOL, "playback/active", PROPERTY_HINT_NONE, ""));
	p_list->push_back(PropertyInfo(Variant::BOOL, "playback/repeat", PROPERTY_HINT_NONE, ""));
	// The range is a hint for the editor; set_speed does not clamp to it, so code may set values
	// beyond 64 either way.
	p_list->push_back(PropertyInfo(Variant::REAL, "playback/speed", PROPERTY_HINT_RANGE, "-64,64,0.01"));
}

void Tween::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// A tween started before it entered the tree has processing set and keeps its
			// callback; one that was not started gets both callbacks switched off.
			if (!processing) {
				set_fixed_process(false);
				set_process(false);
			}
		} break;
		case NOTIFICATION_READY:
			break;
		case NOTIFICATION_PROCESS: {
			// The mode is checked again so that the step runs with the delta of the callback it
			// belongs to, once per frame of the chosen kind.
			if (tween_process_mode == TWEEN_PROCESS_IDLE && processing)
				_tween_process(get_process_delta_time());
		} break;
		case NOTIFICATION_FIXED_PROCESS: {
			if (tween_process_mode == TWEEN_PROCESS_FIXED && processing)
				_tween_process(get_fixed_process_delta_time());
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// This clears the active flag of each record as well as the tween's own. The records
			// stay in the list, so after entering the tree again they need resume() or
			// resume_all(); start() alone does not move them.
			stop_all();
		} break;
	}
}

// ---- pending commands ----

void Tween::_add_pending_command(StringName p_key, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8, const Variant &p_arg9, const Variant &p_arg10) {
	// Stores a call made while the record list is being walked, to be replayed by name at the next
	// step. The key must therefore be a name bound in _bind_methods, and the arguments must be in
	// that method's order.
	PendingCommand cmd;
	cmd.key = p_key;
	const Variant *args[10] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8, &p_arg9, &p_arg10 };
	for (int i = 0; i < 10; i++) {
		// Counts up to the last argument that is not NIL, so a NIL in the middle survives and
		// trailing ones are dropped. For (object, 1.0, "f", NIL, 5) the count is 5, and the fourth
		// argument is replayed as NIL.
		if (args[i]->get_type() != Variant::NIL)
			cmd.args = i + 1;
	}
	for (int i = 0; i < cmd.args; i++)
		cmd.arg[i] = *args[i];
	pending_commands.push_back(cmd);
}

void Tween::_process_pending_commands() {
	// Taken out first: a replayed command may queue another (when it runs
	// inside a walk after all), which then waits for the next step.
	List<PendingCommand> commands = pending_commands;
	// Cleared before the loop, not after it, or commands queued by the replay itself would be
	// lost.
	pending_commands.clear();
	for (List<PendingCommand>::Element *E = commands.front(); E; E = E->next()) {
		PendingCommand &cmd = E->get();
		const Variant *args[10];
		// The pointers refer to the entry in the local list, which outlives the call.
		for (int i = 0; i < cmd.args; i++)
			args[i] = &cmd.arg[i];
		Variant::CallError err;
		// The replayed method runs its full validation now. Its first caller has long been given
		// true, which for a queued call means accepted for later and not that a record was added.
		call(cmd.key, args, cmd.args, err);
	}
}

// ---- values ----

bool Tween::_calc_delta_val(const Variant &p_initial_val, const Variant &p_final_val, Variant &p_delta_val) {
	// Computes the change as end minus start for each component, picking the arithmetic by the
	// start value's type. Callers make sure beforehand that both values have the same type. On an
	// unsupported type it returns false and leaves p_delta_val untouched.
	const Variant &initial_val = p_initial_val;
	const Variant &final_val = p_final_val;
	Variant &delta_val = p_delta_val;

	switch (initial_val.get_type()) {
		case Variant::BOOL:
			// The change of a BOOL is an integer: false to true gives 1, true to false gives -1.
			// _run_equation eases that number and turns it back into a BOOL.
			delta_val = (int)final_val - (int)initial_val;
			break;
		case Variant::INT:
			delta_val = (int)final_val - (int)initial_val;
			break;
		case Variant::REAL:
			delta_val = (real_t)final_val - (real_t)initial_val;
			break;
		case Variant::VECTOR2:
			delta_val = final_val.operator Vector2() - initial_val.operator Vector2();
			break;
		case Variant::VECTOR3:
			delta_val = final_val.operator Vector3() - initial_val.operator Vector3();
			break;
		case Variant::MATRIX32: {
			Matrix32 i = initial_val;
			Matrix32 f = final_val;
			Matrix32 d;
			// Plain subtraction of elements, not a relative transform, because _run_equation adds
			// the eased change back element by element. The other matrix types follow the same
			// scheme.
			for (int k = 0; k < 3; k++) {
				d.elements[k].x = f.elements[k].x - i.elements[k].x;
				d.elements[k].y = f.elements[k].y - i.elements[k].y;
			}
			delta_val = d;
		} break;
		case Variant::QUAT: {
			Quat i = initial_val;
			Quat f = final_val;
			// Again a difference of components and not a rotation: the tween blends x, y, z and w
			// separately, with no spherical interpolation and no normalizing.
			delta_val = Quat(f.x - i.x, f.y - i.y, f.z - i.z, f.w - i.w);
		} break;
		case Variant::_AABB: {
			AABB i = initial_val;
			AABB f = final_val;
			delta_val = AABB(f.pos - i.pos, f.size - i.size);
		} break;
		case Variant::MATRIX3: {
			Matrix3 i = initial_val;
			Matrix3 f = final_val;
			Matrix3 d;
			for (int r = 0; r < 3; r++) {
				for (int k = 0; k < 3; k++)
					d.elements[r][k] = f.elements[r][k] - i.elements[r][k];
			}
			delta_val = d;
		} break;
		case Variant::TRANSFORM: {
			Transform i = initial_val;
			Transform f = final_val;
			Transform d;
			for (int r = 0; r < 3; r++) {
				for (int k = 0; k < 3; k++)
					d.basis.elements[r][k] = f.basis.elements[r][k] - i.basis.elements[r][k];
			}
			d.origin = f.origin - i.origin;
			delta_val = d;
		} break;
		case Variant::COLOR: {
			Color i = initial_val;
			Color f = final_val;
			delta_val = Color(f.r - i.r, f.g - i.g, f.b - i.b, f.a - i.a);
		} break;
		default:
			ERR_PRINT("Invalid param type, except(int/real/vector2/vector/matrix/matrix32/quat/aabb/transform/color)");
			return false;
	}
	return true;
}

Variant Tween::_get_initial_val(InterpolateData &p_data) {
	// Gives the value a tween starts from. For the targeting types it is read from the source
	// object at each call, so it may move while the tween runs; for the other types it is the
	// value fixed at registration. If the reading fails, the value stored at registration is
	// returned.
	switch (p_data.type) {
		case TARGETING_PROPERTY:
		case TARGETING_METHOD: {
			// Counted while it is read: another thread may free it.
			Object *object = ObjectDB::lock_instance_here(p_data.target_id);
			ERR_FAIL_COND_V(object == __null, p_data.initial_val);

			Variant initial_val;
			bool valid = false;
			Variant::CallError error;
			if (p_data.type == TARGETING_PROPERTY)
				initial_val = object->get(p_data.target_key, &valid);
			else
				initial_val = object->call(p_data.target_key, nullptr, 0, error);
			// Released before the checks below, because each of them may return and would
			// otherwise leave the object counted.
			object->_unlock_call(); // may delete it
			if (p_data.type == TARGETING_PROPERTY) {
				ERR_FAIL_COND_V(!valid, p_data.initial_val);
			} else {
				ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, p_data.initial_val);
			}
			return initial_val;
		}
		default:
			return p_data.initial_val;
	}
}

// A follow step's reading of its target that failed. The report names the
// record's start value as what is handed back; the step goes on with the
// last change it computed, which has the start value's type.
#define TWEEN_FOLLOW_CHECK(m_cond)                                                               \
	do {                                                                                         \
		if (unlikely(m_cond)) {                                                                  \
			_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true. returned: p_data.initial_val"); \
			return p_data.delta_val;                                                             \
		}                                                                                        \
		_ERR_CLEAR_PENDING();                                                                    \
	} while (0)

Variant Tween::_get_delta_val(InterpolateData &p_data) {
	// Gives the change between start and end. Follow records have a fixed start and a moving end:
	// from 0 towards a target now at 10 the change is 10, and once the target is at 20 it is 20.
	// Targeting records have a moving start and a fixed end. The remaining types use the change
	// computed at registration.
	switch (p_data.type) {
		case FOLLOW_PROPERTY:
		case FOLLOW_METHOD: {
			// Counted while it is read: another thread may free it.
			Object *target = ObjectDB::lock_instance_here(p_data.target_id);
			TWEEN_FOLLOW_CHECK(target == __null);

			bool valid = false;
			Variant::CallError error;
			Variant final_val;
			if (p_data.type == FOLLOW_PROPERTY)
				final_val = target->get(p_data.target_key, &valid);
			else
				final_val = target->call(p_data.target_key, nullptr, 0, error);
			// Released before the checks, which can return early.
			target->_unlock_call(); // may delete it
			if (p_data.type == FOLLOW_PROPERTY) {
				TWEEN_FOLLOW_CHECK(!valid);
			} else {
				TWEEN_FOLLOW_CHECK(error.error != Variant::CallError::CALL_OK);
			}
			// The start value was widened when the record was made, so the reading must be too, or
			// an integer target would no longer have the start's type.
			tween_int_to_real(final_val);
			// The result is stored in the record and not just returned, so a later step whose
			// reading fails can go on with it.
			_calc_delta_val(p_data.initial_val, final_val, p_data.delta_val);
			return p_data.delta_val;
		}
		case TARGETING_PROPERTY:
		case TARGETING_METHOD: {
			// _run_equation has already read the source once for the start value, so a targeting
			// record reads it twice per evaluation. A source method with side effects will have
			// them twice.
			Variant initial_val = _get_initial_val(p_data);
			// The end value was widened at registration. An INT start would select integer
			// arithmetic and cut an end of 1.5 to 1.
			tween_int_to_real(initial_val);
			_calc_delta_val(initial_val, p_data.final_val, p_data.delta_val);
			return p_data.delta_val;
		}
		default:
			return p_data.delta_val;
	}
}

#undef TWEEN_FOLLOW_CHECK

Variant Tween::_run_equation(InterpolateData &p_data) {
	// Evaluates the record at its current elapsed time without changing that time. Each component
	// is eased on its own by the overload that takes plain numbers, with the delay taken off
	// first: elapsed 1.5 and delay 0.5 give a time of 1.0 within the duration.
	Variant initial_val = _get_initial_val(p_data);
	Variant delta_val = _get_delta_val(p_data);
	Variant result;

// Relies on locals named i, d and r for start, change and result, so each case that uses it must
// declare all three. That is why the matrix loops count with row and col instead of i.
#define APPLY_EQUATION(element) \
	r.element = _run_equation(p_data.trans_type, p_data.ease_type, p_data.elapsed - p_data.delay, i.element, d.element, p_data.times_in_sec);

	switch (initial_val.get_type()) {
		case Variant::BOOL:
			// The eased number becomes true from 0.5 upwards. Going from false to true it rises
			// from 0 to 1 and flips midway on a linear curve; from true to false it falls from 1,
			// and exactly 0.5 still counts as true.
			result = (_run_equation(p_data.trans_type, p_data.ease_type, p_data.elapsed - p_data.delay, initial_val, delta_val, p_data.times_in_sec)) >= 0.5;
			break;
		case Variant::INT:
			result = (int)_run_equation(p_data.trans_type, p_data.ease_type, p_data.elapsed - p_data.delay, (int)initial_val, (int)delta_val, p_data.times_in_sec);
			break;
		case Variant::REAL:
			result = _run_equation(p_data.trans_type, p_data.ease_type, p_data.elapsed - p_data.delay, (real_t)initial_val, (real_t)delta_val, p_data.times_in_sec);
			break;
		case Variant::VECTOR2: {
			Vector2 i = initial_val, d = delta_val, r;
			APPLY_EQUATION(x);
			APPLY_EQUATION(y);
			result = r;
		} break;
		case Variant::VECTOR3: {
			Vector3 i = initial_val, d = delta_val, r;
			APPLY_EQUATION(x);
			APPLY_EQUATION(y);
			APPLY_EQUATION(z);
			result = r;
		} break;
		case Variant::MATRIX32: {
			Matrix32 i = initial_val, d = delta_val, r;
			APPLY_EQUATION(elements[0][0]);
			APPLY_EQUATION(elements[0][1]);
			APPLY_EQUATION(elements[1][0]);
			APPLY_EQUATION(elements[1][1]);
			APPLY_EQUATION(elements[2][0]);
			APPLY_EQUATION(elements[2][1]);
			result = r;
		} break;
		case Variant::QUAT: {
			Quat i = initial_val, d = delta_val, r;
			APPLY_EQUATION(x);
			APPLY_EQUATION(y);
			APPLY_EQUATION(z);
			APPLY_EQUATION(w);
			result = r;
		} break;
		case Variant::_AABB: {
			AABB i = initial_val, d = delta_val, r;
			APPLY_EQUATION(pos.x);
			APPLY_EQUATION(pos.y);
			APPLY_EQUATION(pos.z);
			APPLY_EQUATION(size.x);
			APPLY_EQUATION(size.y);
			APPLY_EQUATION(size.z);
			result = r;
		} break;
		case Variant::MATRIX3: {
			Matrix3 i = initial_val, d = delta_val, r;
			for (int row = 0; row < 3; row++) {
				for (int col = 0; col < 3; col++)
					APPLY_EQUATION(elements[row][col]);
			}
			result = r;
		} break;
		case Variant::TRANSFORM: {
			Transform i = initial_val, d = delta_val, r;
			for (int row = 0; row < 3; row++) {
				for (int col = 0; col < 3; col++)
					APPLY_EQUATION(basis.elements[row][col]);
			}
			APPLY_EQUATION(origin.x);
			APPLY_EQUATION(origin.y);
			APPLY_EQUATION(origin.z);
			result = r;
		} break;
		case Variant::COLOR: {
			Color i = initial_val, d = delta_val, r;
			// Expands to r.r, with the first r being the result colour and the second its red
			// component.
			APPLY_EQUATION(r);
			APPLY_EQUATION(g);
			APPLY_EQUATION(b);
			APPLY_EQUATION(a);
			result = r;
		} break;
		default:
			// For any other type the result stays NIL, which _apply_tween_value treats as a call
			// without an argument.
			break;
	}
#undef APPLY_EQUATION
	return result;
}

bool Tween::_apply_tween_value(InterpolateData &p_data, Variant &value) {
	// Counted while it is written: another thread may free it.
	Object *object = ObjectDB::lock_instance_here(p_data.id);
	// The object is looked up by id on each write, so a record whose object has been freed ends up
	// here and not at a stale pointer. Nothing was counted in that case, so there is nothing to
	// release.
	ERR_FAIL_COND_V(object == __null, false);

	// Tells whether the object accepted the value. The step, the reset and the seek go on whatever
	// the answer is.
	bool applied = true;
	switch (p_data.type) {
		case INTER_PROPERTY:
		case FOLLOW_PROPERTY:
		case TARGETING_PROPERTY: {
			bool valid = false;
			object->set(p_data.key, value, &valid);
			applied = valid;
		} break;
		case INTER_METHOD:
		case FOLLOW_METHOD:
		case TARGETING_METHOD: {
			Variant::CallError error;
			// A method record passes the eased value as the single argument, so the tweened method
			// has to accept one.
			if (value.get_type() != Variant::NIL) {
				const Variant *arg[1] = { &value };
				object->call(p_data.key, arg, 1, error);
			} else {
				object->call(p_data.key, nullptr, 0, error);
			}
			applied = error.error == Variant::CallError::CALL_OK;
		} break;
		case INTER_CALLBACK:
			// Callback records come through here when they start or are reset. They have no value
			// to write, and the callback itself must fire only at the end of its time, which
			// _step_record handles.
			break;
	}
	object->_unlock_call(); // may delete it
	return applied;
}

// ---- the step ----

// One record's part of the step, its object counted by the caller. A handler
// that frees the object leaves it whole until that count ends: the step then
// finds it freed and goes no further with it.
void Tween::_step_record(InterpolateData &p_data, Object *p_object, float p_delta) {
	// Elapsed time includes the delay. With a delay of 0.5 and steps of 0.2 the record waits at
	// 0.2 and 0.4 and starts at 0.6; reaching the delay exactly also starts it.
	p_data.elapsed += p_delta;
	if (p_data.delay > p_data.elapsed)
		return;

	if (!p_data.started) {
		// Set before the signal goes out, so that a handler which rewinds the record with reset()
		// has the last word on the flag.
		p_data.started = true;
		emit_signal("tween_start", p_object, String(p_data.key));
		// Writes the start value stored at registration, even for targeting records. Unless this
		// is a callback or the object gets freed, the computed value follows within the same step.
		_apply_tween_value(p_data, p_data.initial_val);
	}

	// The comparison is strict: landing exactly on the end gives the final value, but the record
	// finishes only on the next step. Clamping makes the last evaluation use the full duration:
	// with delay 0.5 and duration 1, an elapsed time of 1.6 becomes 1.5, which is time 1.0 for the
	// equation.
	if (p_data.elapsed > (p_data.delay + p_data.times_in_sec)) {
		p_data.elapsed = p_data.delay + p_data.times_in_sec;
		p_data.finish = true;
	}

	// The handler of tween_start or the setter that took the start value may have freed the
	// object.
	if (p_object->is_deletion_pending())
		return;

	if (p_data.type == INTER_CALLBACK) {
		// Fires once, because _tween_process skips finished records from then on until something
		// rewinds them.
		if (p_data.finish) {
			// A deferred callback goes through the message queue and runs after the step. That
			// call takes its arguments one by one, hence a case for each count; the default stands
			// for five, the most a record holds.
			if (p_data.call_deferred) {
				Variant *arg = p_data.arg;
				switch (p_data.args) {
					case 0:
						p_object->call_deferred(p_data.key);
						break;
					case 1:
						p_object->call_deferred(p_data.key, arg[0]);
						break;
					case 2:
						p_object->call_deferred(p_data.key, arg[0], arg[1]);
						break;
					case 3:
						p_object->call_deferred(p_data.key, arg[0], arg[1], arg[2]);
						break;
					case 4:
						p_object->call_deferred(p_data.key, arg[0], arg[1], arg[2], arg[3]);
						break;
					default:
						p_object->call_deferred(p_data.key, arg[0], arg[1], arg[2], arg[3], arg[4]);
						break;
				}
			} else {
				// Runs inside the walk. The pointers into the record stay valid even if the
				// callback calls remove(), since removal is put off while pending_update is not
				// zero.
				Variant::CallError error;
				const Variant *args[5];
				for (int i = 0; i < p_data.args; i++)
					args[i] = &p_data.arg[i];
				p_object->call(p_data.key, args, p_data.args, error);
			}
		}
		// Callbacks emit neither tween_step nor tween_complete and do not queue their own removal.
		// A finished one stays in the list until remove() or remove_all() takes it out, and can be
		// rewound before that.
		return;
	}

	Variant result = _run_equation(p_data);
	// Checked again because evaluating a follow or targeting record reads another object, which
	// can run code that frees this one.
	if (p_object->is_deletion_pending())
		return;
	// Emitted before the write: a handler that reads the property sees the previous value and gets
	// the new one as an argument.
	emit_signal("tween_step", p_object, String(p_data.key), p_data.elapsed, result);
	_apply_tween_value(p_data, result);

	// Read from the record again on purpose: if a step handler or the setter has rewound it,
	// finish is false by now and no completion is reported.
	if (p_data.finish) {
		// Null once a handler or the value's setter has freed it.
		emit_signal("tween_complete", p_object->is_deletion_pending() ? nullptr : p_object, String(p_data.key));
		// The record that finished, by serial: another record with the
		// same object and key may still be running.
		if (!repeat)
			call_deferred("_remove_finished", (int64_t)p_data.serial);
	}
}

void Tween::_tween_process(float p_delta) {
	// Must come before pending_update is raised, otherwise the replayed calls would find a walk in
	// progress and queue themselves again.
	_process_pending_commands();

	// Returns before the counter is raised, so the counter stays balanced.
	if (speed_scale == 0)
		return;
	p_delta *= speed_scale;

	// Not zero means the record list is being walked: additions are then queued and removals
	// deferred, so no element vanishes under the loop. It is a counter and not a flag because
	// walks nest, as when a signal handler calls reset() during a step.
	pending_update++;
	if (repeat) {
		// Repeating restarts the records together once all have finished. With durations of 1 and
		// 3 seconds the shorter one waits 2 seconds at its end. A stopped record that has not
		// finished holds the restart back; with an empty list the reset has nothing to do.
		bool all_finished = true;
		for (const List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
			if (!E->get().finish) {
				all_finished = false;
				break;
			}
		}
		if (all_finished)
			reset_all();
	}

	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		InterpolateData &data = E->get();
		// Stopped records keep their elapsed time and finished ones their final state.
		if (!data.active || data.finish)
			continue;
		// Counted for the record's whole step: another thread may free the
		// object meanwhile, and so may a handler at any point of the step;
		// either deletion then waits for the count's end (the deletion rule,
		// core/object.h).
		Object *object = ObjectDB::lock_instance_here(data.id);
		if (!object)
			continue;
		_step_record(data, object, p_delta);
		object->_unlock_call(); // may delete it
	}
	pending_update--;
}

// ---- control ----

bool Tween::_matches(const InterpolateData &p_data, Object *p_object, const String &p_key) {
	// The stored id is resolved anew, so the record of a freed object matches nothing, and neither
	// does a null p_object. Several records may share an object and key and then all match.
	Object *object = ObjectDB::get_instance(p_data.id);
	return object != nullptr && object == p_object && String(p_data.key) == p_key;
}

void Tween::_reset_record(InterpolateData &p_data) {
	// Rewinds the time but leaves the active flag alone, so a stopped record stays stopped at its
	// start.
	p_data.elapsed = 0;
	p_data.finish = false;
	p_data.started = false;
	// With a delay the start value is not written yet; _step_record does that when the delay is
	// over.
	if (p_data.delay == 0)
		_apply_tween_value(p_data, p_data.initial_val);
}

bool Tween::start() {
	// Both calls are needed, as the engine callback depends on both flags. The flags of single
	// records are not touched, so those stopped earlier stay stopped until resumed.
	set_active(true);
	_set_process(true);
	return true;
}

bool Tween::reset(Object *p_object, String p_key) {
	// Raised because writing the start value can run a setter that adds or removes records while
	// this loop is on the list.
	pending_update++;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		// No early exit: each matching record is rewound, unlike in remove(), which stops at the
		// first.
		if (_matches(E->get(), p_object, p_key))
			_reset_record(E->get());
	}
	pending_update--;
	return true;
}

bool Tween::reset_all() {
	pending_update++;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next())
		_reset_record(E->get());
	pending_update--;
	return true;
}

bool Tween::stop(Object *p_object, String p_key) {
	pending_update++;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		// Only the flag changes. The elapsed time stays, so resume() goes on from the same point,
		// and the tween keeps processing its other records.
		if (_matches(E->get(), p_object, p_key))
			E->get().active = false;
	}
	pending_update--;
	return true;
}

bool Tween::stop_all() {
	// Stops on two levels, the tween and each record. Records added afterwards are active by
	// themselves and run after start(); those stopped here need resume() or resume_all().
	set_active(false);
	_set_process(false);
	pending_update++;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next())
		E->get().active = false;
	pending_update--;
	return true;
}

bool Tween::resume(Object *p_object, String p_key) {
	// Starts the whole tween, even if no record matches, since a resumed record could not move
	// without the engine callback.
	set_active(true);
	_set_process(true);
	pending_update++;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		if (_matches(E->get(), p_object, p_key))
			E->get().active = true;
	}
	pending_update--;
	return true;
}

bool Tween::resume_all() {
	set_active(true);
	_set_process(true);
	pending_update++;
	// A finished record becomes active too, but the step still skips it because finish is left
	// set.
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next())
		E->get().active = true;
	pending_update--;
	return true;
}

bool Tween::remove(Object *p_object, String p_key) {
	// Erasing during a walk would pull the current element from under it, so the call is repeated
	// through the message queue. The object and key are matched only then.
	if (pending_update != 0) {
		call_deferred("remove", p_object, p_key);
		return true;
	}
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		if (_matches(E->get(), p_object, p_key)) {
			// Takes out the first match only and leaves at once, because E is no longer valid for
			// stepping on. The result is true whether or not something was found.
			interpolates.erase(E);
			return true;
		}
	}
	return true;
}

void Tween::_remove_finished(int64_t p_serial) {
	// Looks the record up by serial and not by pointer, since it may have been removed between the
	// finish and this queued call; an unknown serial does nothing.
	if (pending_update != 0) {
		call_deferred("_remove_finished", p_serial);
		return;
	}
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		// Rewound since (repeat, reset, seek): it runs again and stays.
		if (E->get().serial == (uint64_t)p_serial) {
			if (E->get().finish)
				interpolates.erase(E);
			return;
		}
	}
}

bool Tween::remove_all() {
	if (pending_update != 0) {
		call_deferred("remove_all");
		return true;
	}
	// Removing all records also switches the tween off, so records added later need start() to
	// move.
	set_active(false);
	_set_process(false);
	interpolates.clear();
	return true;
}

bool Tween::seek(real_t p_time) {
	ERR_FAIL_COND_V(Math::is_nan(p_time), false); // passes by both ends: stepped NaN into the properties
	// The time is on the same scale for all records and includes their delays. For delay 1 and
	// duration 2, seek(0.5) lies before the start, seek(2) evaluates at time 1.0, and seek(5) is
	// clamped to an elapsed time of 3 and finishes. Stopped records are moved as well, and no
	// signals are emitted.
	pending_update++;
	for (List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		InterpolateData &data = E->get();
		data.elapsed = p_time;
		if (data.elapsed < data.delay) {
			data.finish = false;
			data.started = false;
			// Before its delay is over a record writes nothing, so the property keeps the value it
			// has. Clearing started lets tween_start be emitted when the delay runs out.
			continue;
		} else if (data.elapsed >= (data.delay + data.times_in_sec)) {
			// Reaching the end exactly counts as finished here, while _step_record needs to go
			// past it.
			data.finish = true;
			data.elapsed = (data.delay + data.times_in_sec);
		} else {
			data.finish = false;
		}
		// Seeking past a callback's time does not call it; it is only marked as finished.
		if (data.type == INTER_CALLBACK)
			continue;
		Variant result = _run_equation(data);
		_apply_tween_value(data, result);
	}
	pending_update--;
	return true;
}

real_t Tween::tell() const {
	// The position is that of the record furthest along, delay included. Starting from 0 means an
	// empty list gives 0 and a negative elapsed time is not reported.
	real_t pos = 0;
	for (const List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		if (E->get().elapsed > pos)
			pos = E->get().elapsed;
	}
	return pos;
}

real_t Tween::get_runtime() const {
	real_t runtime = 0;
	for (const List<InterpolateData>::Element *E = interpolates.front(); E; E = E->next()) {
		// The moment the last record ends, not the sum: records of delay 0 with duration 2 and
		// delay 1.5 with duration 1 give 2.5. The speed is not taken into account.
		real_t t = E->get().delay + E->get().times_in_sec;
		if (t > runtime)
			runtime = t;
	}
	return runtime;
}

// ---- adding records ----

Tween::InterpolateData Tween::_new_record(InterpolateType p_type, Object *p_object, const String &p_key, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	// Fills in what the property and method records have in common; the caller adds the values and
	// the target. The object is dereferenced here, so callers must have ruled out null first.
	InterpolateData data;
	data.active = true;
	data.type = p_type;
	// The id is kept instead of the pointer, so that later steps can notice that the object has
	// been freed.
	data.id = p_object->get_instance_ID();
	data.key = p_key;
	data.times_in_sec = p_times_in_sec;
	data.trans_type = p_trans_type;
	data.ease_type = p_ease_type;
	data.delay = p_delay;
	return data;
}

void Tween::_push_interpolate(InterpolateData &p_data) {
	// The serial tells apart records with the same object and key. It is assigned just before the
	// record joins the list, so serials rise along the list and are not handed out again after a
	// removal.
	p_data.serial = ++last_serial;
	interpolates.push_back(p_data);
}

bool Tween::_check_timing(real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	// A zero duration is refused here, while interpolate_callback allows it and therefore checks
	// its own time.
	ERR_FAIL_COND_V(p_times_in_sec <= 0, false);
	ERR_FAIL_COND_V(p_trans_type < 0 || p_trans_type >= TRANS_COUNT, false);
	ERR_FAIL_COND_V(p_ease_type < 0 || p_ease_type >= EASE_COUNT, false);
	ERR_FAIL_COND_V(p_delay < 0, false);
	// A NaN passes the comparisons above; as a duration or delay it never
	// ends the record and steps NaN into the property.
	ERR_FAIL_COND_V(Math::is_nan(p_times_in_sec) || Math::is_nan(p_delay), false);
	return true;
}

bool Tween::interpolate_property(Object *p_object, String p_property, Variant p_initial_val, Variant p_final_val, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	// Each of the methods that add records begins this way: during a walk the call is queued
	// unchecked and answered with true. Validation happens at the replay.
	if (pending_update != 0) {
		_add_pending_command("interpolate_property", p_object, p_property, p_initial_val, p_final_val, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	// Must come before the type comparison below, which would otherwise refuse an integer start
	// with a real end.
	tween_int_to_real(p_initial_val);
	tween_int_to_real(p_final_val);

	ERR_FAIL_COND_V(p_object == __null, false);
	ERR_FAIL_COND_V(p_initial_val.get_type() != p_final_val.get_type(), false);
	if (!_check_timing(p_times_in_sec, p_trans_type, p_ease_type, p_delay))
		return false;
	bool prop_valid = false;
	// Read only to learn whether the property exists; the value is not used, as the start is given
	// by the caller.
	p_object->get(p_property, &prop_valid);
	ERR_FAIL_COND_V(!prop_valid, false);

	InterpolateData data = _new_record(INTER_PROPERTY, p_object, p_property, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
	data.initial_val = p_initial_val;
	data.final_val = p_final_val;
	// Also the filter for types that cannot be tweened, such as strings. Both ends are fixed for
	// this kind of record, so the change is computed just this once.
	if (!_calc_delta_val(data.initial_val, data.final_val, data.delta_val))
		return false;
	_push_interpolate(data);
	return true;
}

bool Tween::interpolate_method(Object *p_object, String p_method, Variant p_initial_val, Variant p_final_val, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("interpolate_method", p_object, p_method, p_initial_val, p_final_val, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	tween_int_to_real(p_initial_val);
	tween_int_to_real(p_final_val);

	ERR_FAIL_COND_V(p_object == __null, false);
	ERR_FAIL_COND_V(p_initial_val.get_type() != p_final_val.get_type(), false);
	if (!_check_timing(p_times_in_sec, p_trans_type, p_ease_type, p_delay))
		return false;
	// Only the method's existence is checked, not that it takes the value as its one argument.
	ERR_FAIL_COND_V(!p_object->has_method(p_method), false);

	InterpolateData data = _new_record(INTER_METHOD, p_object, p_method, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
	data.initial_val = p_initial_val;
	data.final_val = p_final_val;
	if (!_calc_delta_val(data.initial_val, data.final_val, data.delta_val))
		return false;
	_push_interpolate(data);
	return true;
}

bool Tween::interpolate_callback(Object *p_object, real_t p_times_in_sec, String p_callback, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	if (pending_update != 0) {
		_add_pending_command("interpolate_callback", p_object, p_times_in_sec, p_callback, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
		return true;
	}
	ERR_FAIL_COND_V(p_object == __null, false);
	// The time is how long to wait before the call, and there is no separate delay. With 0 the
	// callback fires on the first step that moves time forward.
	ERR_FAIL_COND_V(p_times_in_sec < 0, false);
	ERR_FAIL_COND_V(Math::is_nan(p_times_in_sec), false); // would never be called
	ERR_FAIL_COND_V(!p_object->has_method(p_callback), false);

	InterpolateData data;
	data.active = true;
	data.type = INTER_CALLBACK;
	data.id = p_object->get_instance_ID();
	data.key = p_callback;
	data.times_in_sec = p_times_in_sec;
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < 5; i++) {
		data.arg[i] = *args[i];
		// Same counting as for queued commands: (NIL, 7) gives two arguments and passes the NIL,
		// while trailing NIL values are not passed.
		if (args[i]->get_type() != Variant::NIL)
			data.args = i + 1;
	}
	_push_interpolate(data);
	return true;
}

bool Tween::interpolate_deferred_callback(Object *p_object, real_t p_times_in_sec, String p_callback, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// Needs its own check. If it were left to interpolate_callback, that method would queue itself
	// and return true, and the flag below would land on some other record or on an empty list's
	// missing end.
	if (pending_update != 0) {
		_add_pending_command("interpolate_deferred_callback", p_object, p_times_in_sec, p_callback, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
		return true;
	}
	if (!interpolate_callback(p_object, p_times_in_sec, p_callback, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5))
		return false;
	// No walk is in progress at this point, so the record was appended immediately and is the last
	// in the list.
	interpolates.back()->get().call_deferred = true;
	return true;
}

bool Tween::follow_property(Object *p_object, String p_property, Variant p_initial_val, Object *p_target, String p_target_property, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("follow_property", p_object, p_property, p_initial_val, p_target, p_target_property, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	tween_int_to_real(p_initial_val);

	ERR_FAIL_COND_V(p_object == __null, false);
	ERR_FAIL_COND_V(p_target == __null, false);
	if (!_check_timing(p_times_in_sec, p_trans_type, p_ease_type, p_delay))
		return false;
	bool prop_valid = false;
	p_object->get(p_property, &prop_valid);
	ERR_FAIL_COND_V(!prop_valid, false);
	bool target_prop_valid = false;
	// The target is read now to make sure the property exists and its type fits the start value;
	// the value itself is then dropped.
	Variant target_val = p_target->get(p_target_property, &target_prop_valid);
	ERR_FAIL_COND_V(!target_prop_valid, false);
	tween_int_to_real(target_val);
	ERR_FAIL_COND_V(target_val.get_type() != p_initial_val.get_type(), false);

	InterpolateData data = _new_record(FOLLOW_PROPERTY, p_object, p_property, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
	data.initial_val = p_initial_val;
	data.target_id = p_target->get_instance_ID();
	data.target_key = p_target_property;
	// No change is computed before this, because the end moves with the target: _get_delta_val
	// works it out at each evaluation.
	_push_interpolate(data);
	return true;
}

bool Tween::follow_method(Object *p_object, String p_method, Variant p_initial_val, Object *p_target, String p_target_method, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("follow_method", p_object, p_method, p_initial_val, p_target, p_target_method, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	tween_int_to_real(p_initial_val);

	ERR_FAIL_COND_V(p_object == __null, false);
	ERR_FAIL_COND_V(p_target == __null, false);
	if (!_check_timing(p_times_in_sec, p_trans_type, p_ease_type, p_delay))
		return false;
	ERR_FAIL_COND_V(!p_object->has_method(p_method), false);
	ERR_FAIL_COND_V(!p_target->has_method(p_target_method), false);
	Variant::CallError error;
	// The target's method is really called here, once, and again at each evaluation. It has to
	// work without arguments, since a failed call refuses the record.
	Variant target_val = p_target->call(p_target_method, nullptr, 0, error);
	ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, false);
	tween_int_to_real(target_val);
	ERR_FAIL_COND_V(target_val.get_type() != p_initial_val.get_type(), false);

	InterpolateData data = _new_record(FOLLOW_METHOD, p_object, p_method, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
	data.initial_val = p_initial_val;
	data.target_id = p_target->get_instance_ID();
	data.target_key = p_target_method;
	_push_interpolate(data);
	return true;
}

bool Tween::targeting_property(Object *p_object, String p_property, Object *p_initial, String p_initial_property, Variant p_final_val, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("targeting_property", p_object, p_property, p_initial, p_initial_property, p_final_val, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	tween_int_to_real(p_final_val);

	ERR_FAIL_COND_V(p_object == __null, false);
	ERR_FAIL_COND_V(p_initial == __null, false);
	if (!_check_timing(p_times_in_sec, p_trans_type, p_ease_type, p_delay))
		return false;
	bool prop_valid = false;
	p_object->get(p_property, &prop_valid);
	ERR_FAIL_COND_V(!prop_valid, false);
	bool initial_prop_valid = false;
	Variant initial_val = p_initial->get(p_initial_property, &initial_prop_valid);
	ERR_FAIL_COND_V(!initial_prop_valid, false);
	tween_int_to_real(initial_val);
	ERR_FAIL_COND_V(initial_val.get_type() != p_final_val.get_type(), false);

	InterpolateData data = _new_record(TARGETING_PROPERTY, p_object, p_property, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
	// The reading taken now serves as the value written at start or reset, and as the fallback if
	// the source cannot be read later. The equation itself reads the source live.
	data.initial_val = initial_val;
	data.final_val = p_final_val;
	data.target_id = p_initial->get_instance_ID();
	data.target_key = p_initial_property;
	// Checks that the type can be tweened and leaves a first change in the record; each evaluation
	// replaces it with one based on the live start.
	if (!_calc_delta_val(data.initial_val, data.final_val, data.delta_val))
		return false;
	_push_interpolate(data);
	return true;
}

bool Tween::targeting_method(Object *p_object, String p_method, Object *p_initial, String p_initial_method, Variant p_final_val, real_t p_times_in_sec, TransitionType p_trans_type, EaseType p_ease_type, real_t p_delay) {
	if (pending_update != 0) {
		_add_pending_command("targeting_method", p_object, p_method, p_initial, p_initial_method, p_final_val, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	tween_int_to_real(p_final_val);

	ERR_FAIL_COND_V(p_object == __null, false);
	ERR_FAIL_COND_V(p_initial == __null, false);
	if (!_check_timing(p_times_in_sec, p_trans_type, p_ease_type, p_delay))
		return false;
	ERR_FAIL_COND_V(!p_object->has_method(p_method), false);
	ERR_FAIL_COND_V(!p_initial->has_method(p_initial_method), false);
	Variant::CallError error;
	// Called without arguments, as it is at each evaluation later on; the result becomes the
	// stored start value.
	Variant initial_val = p_initial->call(p_initial_method, nullptr, 0, error);
	ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, false);
	tween_int_to_real(initial_val);
	ERR_FAIL_COND_V(initial_val.get_type() != p_final_val.get_type(), false);

	InterpolateData data = _new_record(TARGETING_METHOD, p_object, p_method, p_times_in_sec, p_trans_type, p_ease_type, p_delay);
	data.initial_val = initial_val;
	data.final_val = p_final_val;
	data.target_id = p_initial->get_instance_ID();
	data.target_key = p_initial_method;
	if (!_calc_delta_val(data.initial_val, data.final_val, data.delta_val))
		return false;
	_push_interpolate(data);
	return true;
}

// ---- registration ----

void Tween::_bind_methods() {
	// The names bound below are more than an interface for scripts: queued commands and deferred
	// removals are called by these strings, so a renamed method has to be changed there too.
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("is_active", &Tween::is_active);
	ObjectTypeDB::bind_method("set_active", &Tween::set_active);
	ObjectTypeDB::bind_method("is_repeat", &Tween::is_repeat);
	ObjectTypeDB::bind_method("set_repeat", &Tween::set_repeat);
	ObjectTypeDB::bind_method("set_speed", &Tween::set_speed);
	ObjectTypeDB::bind_method("get_speed", &Tween::get_speed);
	ObjectTypeDB::bind_method("set_tween_process_mode", &Tween::set_tween_process_mode);
	ObjectTypeDB::bind_method("get_tween_process_mode", &Tween::get_tween_process_mode);
	ObjectTypeDB::bind_method("start", &Tween::start);
	ObjectTypeDB::bind_method("reset", &Tween::reset);
	ObjectTypeDB::bind_method("reset_all", &Tween::reset_all);
	ObjectTypeDB::bind_method("stop", &Tween::stop);
	ObjectTypeDB::bind_method("stop_all", &Tween::stop_all);
	ObjectTypeDB::bind_method("resume", &Tween::resume);
	ObjectTypeDB::bind_method("resume_all", &Tween::resume_all);
	ObjectTypeDB::bind_method("remove", &Tween::remove);
	ObjectTypeDB::bind_method("remove_all", &Tween::remove_all);
	ObjectTypeDB::bind_method("seek", &Tween::seek);
	ObjectTypeDB::bind_method("tell", &Tween::tell);
	ObjectTypeDB::bind_method("get_runtime", &Tween::get_runtime);
	// The trailing 0 is the default for the last parameter, the delay.
	ObjectTypeDB::bind_method("interpolate_property", &Tween::interpolate_property, 0);
	ObjectTypeDB::bind_method("interpolate_method", &Tween::interpolate_method, 0);
	// Five NIL defaults, one for each optional argument. They also fill in the trailing NIL
	// arguments that _add_pending_command leaves out.
	ObjectTypeDB::bind_method("interpolate_callback", &Tween::interpolate_callback, Variant(), Variant(), Variant(), Variant(), Variant());
	ObjectTypeDB::bind_method("interpolate_deferred_callback", &Tween::interpolate_deferred_callback, Variant(), Variant(), Variant(), Variant(), Variant());
	ObjectTypeDB::bind_method("follow_property", &Tween::follow_property, 0);
	ObjectTypeDB::bind_method("follow_method", &Tween::follow_method, 0);
	ObjectTypeDB::bind_method("targeting_property", &Tween::targeting_property, 0);
	ObjectTypeDB::bind_method("targeting_method", &Tween::targeting_method, 0);
	// Internal: the removal a finished record queues for itself.
	ObjectTypeDB::bind_method("_remove_finished", &Tween::_remove_finished);

	ObjectTypeDB::add_signal(type, MethodInfo("tween_start", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "key")));
	ObjectTypeDB::add_signal(type, MethodInfo("tween_step", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "key"), PropertyInfo(Variant::REAL, "elapsed"), PropertyInfo(Variant::OBJECT, "value")));
	ObjectTypeDB::add_signal(type, MethodInfo("tween_complete", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "key")));

	// Entries of an enum hint are numbered from 0 in the order written, so their order has to
	// follow the values of the process mode enum.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "playback/process_mode", PROPERTY_HINT_ENUM, "Fixed,Idle"), "set_tween_process_mode", "get_tween_process_mode");

	ObjectTypeDB::bind_integer_constant(type, "TWEEN_PROCESS_FIXED", TWEEN_PROCESS_FIXED);
	ObjectTypeDB::bind_integer_constant(type, "TWEEN_PROCESS_IDLE", TWEEN_PROCESS_IDLE);
	// Scripts pass these constants as plain integers, which is why _check_timing tests the range
	// of both the transition and the ease type.
	ObjectTypeDB::bind_integer_constant(type, "TRANS_LINEAR", TRANS_LINEAR);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_SINE", TRANS_SINE);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_QUINT", TRANS_QUINT);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_QUART", TRANS_QUART);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_QUAD", TRANS_QUAD);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_EXPO", TRANS_EXPO);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_ELASTIC", TRANS_ELASTIC);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_CUBIC", TRANS_CUBIC);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_CIRC", TRANS_CIRC);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_BOUNCE", TRANS_BOUNCE);
	ObjectTypeDB::bind_integer_constant(type, "TRANS_BACK", TRANS_BACK);
	ObjectTypeDB::bind_integer_constant(type, "EASE_IN", EASE_IN);
	ObjectTypeDB::bind_integer_constant(type, "EASE_OUT", EASE_OUT);
	ObjectTypeDB::bind_integer_constant(type, "EASE_IN_OUT", EASE_IN_OUT);
	ObjectTypeDB::bind_integer_constant(type, "EASE_OUT_IN", EASE_OUT_IN);
}

Tween::Tween() {
}

Tween::~Tween() {
}
