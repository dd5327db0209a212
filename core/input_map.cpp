/*************************************************************************/
/*  input_map.cpp                                                        */
/*************************************************************************/
#include "core/input_map.h"

#include "core/array.h"
#include "core/error_macros.h"
#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/print_string.h"
#include "core/safe_refcount.h"

InputMap *InputMap::singleton = nullptr;
int InputMap::last_id = 1;

// Whether bound event p_bound stands for event p_event (see the header).
static bool _event_matches(const InputEvent &p_bound, const InputEvent &p_event) {
	if (p_bound.type != p_event.type)
		return false;
	if (p_bound.type != InputEvent::KEY && p_bound.device != p_event.device)
		return false;

	switch (p_bound.type) {
		case InputEvent::KEY:
			return p_bound.key.scancode == p_event.key.scancode && p_bound.key.mod == p_event.key.mod;
		case InputEvent::MOUSE_BUTTON:
			return p_bound.mouse_button.button_index == p_event.mouse_button.button_index;
		case InputEvent::JOYSTICK_MOTION:
			return p_bound.joy_motion.axis == p_event.joy_motion.axis;
		case InputEvent::JOYSTICK_BUTTON:
			return p_bound.joy_button.button_index == p_event.joy_button.button_index;
		default:
			return false;
	}
}

const List<InputEvent>::Element *InputMap::_find_event(const List<InputEvent> &p_list, const InputEvent &p_event) {
	for (const List<InputEvent>::Element *E = p_list.front(); E; E = E->next()) {
		if (_event_matches(E->get(), p_event))
			return E;
	}
	return nullptr;
}

void InputMap::add_action(const StringName &p_action) {
	ERR_FAIL_COND(input_map.has(p_action));
	Action action;
	action.id = last_id++;
	input_map.insert(p_action, action);
	input_id_map.insert(action.id, p_action);
}

void InputMap::action_add_event(const StringName &p_action, const InputEvent &p_event) {
	// An ACTION event names an action; binding one would make actions of actions.
	ERR_FAIL_COND(p_event.type == InputEvent::ACTION);
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	ERR_FAIL_COND(!E);
	if (_find_event(E->get().inputs, p_event))
		return;
	E->get().inputs.push_back(p_event);
}

void InputMap::erase_action(const StringName &p_action) {
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	ERR_FAIL_COND(!E);
	input_id_map.erase(E->get().id);
	input_map.erase(E);
}

bool InputMap::has_action(const StringName &p_action) const {
	return input_map.has(p_action);
}

bool InputMap::action_has_event(const StringName &p_action, const InputEvent &p_event) const {
	const Map<StringName, Action>::Element *E = input_map.find(p_action);
	ERR_FAIL_COND_V(!E, false);
	return _find_event(E->get().inputs, p_event) != nullptr;
}

void InputMap::action_erase_event(const StringName &p_action, const InputEvent &p_event) {
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	ERR_FAIL_COND(!E);
	List<InputEvent> &inputs = E->get().inputs;
	const List<InputEvent>::Element *found = _find_event(inputs, p_event);
	if (found)
		inputs.erase(found);
}

const List<InputEvent> *InputMap::get_action_list(const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = input_map.find(p_action);
	if (!E)
		return nullptr;
	return &E->get().inputs;
}

bool InputMap::_get_action_list(const StringName &p_action) const {
	return get_action_list(p_action) != nullptr;
}

int InputMap::get_action_id(const StringName &p_action) const {
	ERR_FAIL_COND_V(!input_map.has(p_action), -1);
	return input_map.find(p_action)->get().id;
}

StringName InputMap::get_action_from_id(int p_id) const {
	ERR_FAIL_COND_V(!input_id_map.has(p_id), StringName());
	return input_id_map.find(p_id)->get();
}

bool InputMap::_first_unknown(const StringName &p_action) const {
	_global_lock();
	const bool first = !unknown_reported.has(p_action);
	if (first)
		unknown_reported.insert(p_action);
	_global_unlock();
	return first;
}

bool InputMap::report_unknown_action(const StringName &p_action) const {
	if (!_first_unknown(p_action))
		return false;
	List<String> names;
	for (const Map<StringName, Action>::Element *A = input_map.front(); A; A = A->next())
		names.push_back(A->key());
	names.sort();
	String known;
	for (const List<String>::Element *N = names.front(); N; N = N->next())
		known += (known.empty() ? "" : ", ") + N->get();
	print_report_line("Unknown input action \"" + String(p_action) + "\" (reported once); the actions of the [input] settings are: " + (known.empty() ? String("none") : known));
	return true;
}

bool InputMap::event_is_action(const InputEvent &p_event, const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = input_map.find(p_action);
	if (!E && !report_unknown_action(p_action))
		return false;
	ERR_FAIL_COND_V(!E, false);

	if (p_event.type == InputEvent::ACTION)
		return p_event.action.action == E->get().id;
	return _find_event(E->get().inputs, p_event) != nullptr;
}

void InputMap::load_from_globals() {
	// Without a settings store there is nothing to load: keep the table
	// rather than leave it empty.
	Globals *globals = Globals::get_singleton();
	ERR_FAIL_COND(!globals);
	input_map.clear();

	List<PropertyInfo> pinfo;
	globals->get_property_list(&pinfo);

	for (const List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		const String &name = E->get().name;
		if (!name.begins_with("input/"))
			continue;

		// Everything after the first slash: "input/a/b" is the action "a/b".
		String action = name.substr(name.find("/") + 1, name.length());
		add_action(action);

		Array events = globals->get(name);
		for (int i = 0; i < events.size(); i++) {
			InputEvent ev = events[i];
			if (ev.type == InputEvent::NONE)
				continue;
			action_add_event(action, ev);
		}
	}
}

void InputMap::_bind_methods() {
	ObjectTypeDB::bind_method("has_action", &InputMap::has_action);
	ObjectTypeDB::bind_method("get_action_id", &InputMap::get_action_id);
	ObjectTypeDB::bind_method("get_action_from_id", &InputMap::get_action_from_id);
	ObjectTypeDB::bind_method("add_action", &InputMap::add_action);
	ObjectTypeDB::bind_method("erase_action", &InputMap::erase_action);
	ObjectTypeDB::bind_method("action_add_event", &InputMap::action_add_event);
	ObjectTypeDB::bind_method("action_has_event", &InputMap::action_has_event);
	ObjectTypeDB::bind_method("action_erase_event", &InputMap::action_erase_event);
	ObjectTypeDB::bind_method("get_action_list", &InputMap::_get_action_list);
	ObjectTypeDB::bind_method("event_is_action", &InputMap::event_is_action);
	ObjectTypeDB::bind_method("load_from_globals", &InputMap::load_from_globals);
}

InputMap::InputMap() {
	ERR_FAIL_COND(singleton);
	singleton = this;
}

InputMap::~InputMap() {
	if (singleton == this)
		singleton = nullptr;
}
