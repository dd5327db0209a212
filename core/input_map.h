/*************************************************************************/
/*  input_map.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_INPUT_MAP_H
#define VARLO_CORE_INPUT_MAP_H

// The table of named input actions: each action has a name, an id unique in
// the process, and the input events bound to it. Game code asks by name
// whether an event is the action, so it never names a key.
//
// One instance is the process-wide singleton. Ids come from one counter that
// starts at 1 and only counts up, so an id never names two actions.
//
// Matching a bound event E against an event P (used to refuse duplicate
// bindings and to answer event_is_action): same type; the same device unless
// the type is KEY (a key binding holds for every keyboard); then KEY: same
// scancode and equal modifier states; MOUSE_BUTTON and JOYSTICK_BUTTON: same
// button_index; JOYSTICK_MOTION: same axis. Other types never match. Pressed
// flags, positions and values are ignored: a press and its release are both
// the action.
//
// Filled at start-up from the project settings named "input/<action>", each
// holding an array of input events; scripts reach it as "InputMap".

#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/set.h"
#include "core/string_db.h"

class InputMap : public Object {
	OBJ_TYPE(InputMap, Object);

public:
	struct Action {
		int id;
		List<InputEvent> inputs; // in the order bound; no two match each other
	};

private:
	static InputMap *singleton;
	static int last_id; // the next id to hand out

	Map<StringName, Action> input_map; // actions by name
	Map<int, StringName> input_id_map; // action names by id
	// Unknown names report_unknown_action has reported; read and written
	// under the global lock, since events may be asked about on any thread.
	mutable Set<StringName> unknown_reported;

	// True the first time p_action is met here as an unknown name.
	bool _first_unknown(const StringName &p_action) const;

	// The first of p_list matching p_event, or null.
	static const List<InputEvent>::Element *_find_event(const List<InputEvent> &p_list, const InputEvent &p_event);

	// Scripts get whether the action exists: the list itself is the
	// engine's own.
	bool _get_action_list(const StringName &p_action) const;

protected:
	static void _bind_methods();

public:
	// The process-wide instance, or null when none exists.
	static InputMap *get_singleton() { return singleton; }

	// Creates the action with no events and the next id; reports when it
	// exists already (nothing changes).
	void add_action(const StringName &p_action);
	// Removes the action; its id stays used. Reports an unknown name.
	void erase_action(const StringName &p_action);
	bool has_action(const StringName &p_action) const;
	// Binds p_event to the action unless a bound event matches it already;
	// reports (nothing changes) for ACTION events and unknown actions.
	void action_add_event(const StringName &p_action, const InputEvent &p_event);
	// Whether a bound event matches p_event; false (reported) for an unknown
	// action.
	bool action_has_event(const StringName &p_action, const InputEvent &p_event) const;
	// Unbinds the first bound event matching p_event, if any; reports an
	// unknown action.
	void action_erase_event(const StringName &p_action, const InputEvent &p_event);
	// The action's events in binding order, or null (not reported) for an
	// unknown action. Valid until the action changes or goes.
	const List<InputEvent> *get_action_list(const StringName &p_action) const;

	// The action's id; -1 (reported) for an unknown name.
	int get_action_id(const StringName &p_action) const;
	// The name recorded for an id; the empty name (reported) when none is.
	StringName get_action_from_id(int p_id) const;
	// An ACTION event is the action when it carries the action's id; any other
	// event when a bound event matches it. False for an unknown name, which
	// is reported the first time it is asked for, with a line naming it and
	// the actions there are: a misspelt name in an input handler is asked
	// for at every event, and one report says all there is to say.
	bool event_is_action(const InputEvent &p_event, const StringName &p_action) const;
	// The line of an unknown name asked for by event_is_action or Input's
	// polling, the first time any of them meets it (true then): it names
	// the name and the actions there are. No failed check: callers that
	// fail one make their own.
	bool report_unknown_action(const StringName &p_action) const;

	// Replaces every action by those of the "input/" settings, in the order
	// the settings store lists them. Old ids stay recorded (an ACTION event
	// made before keeps naming the old action, which no longer exists);
	// actions read again get new ids.
	void load_from_globals();

	// Becomes the singleton; when one exists already it reports and leaves it.
	InputMap();
	// Clears the singleton pointer when it is this instance, so it never dangles.
	~InputMap();
};

#endif // VARLO_CORE_INPUT_MAP_H
