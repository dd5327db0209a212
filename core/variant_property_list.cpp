/*************************************************************************/
/*  variant_property_list.cpp                                            */
/*************************************************************************/

// Variant::get_property_list: the members a value offers by name to get and
// set, as PropertyInfo entries (hint NONE, usage PROPERTY_USAGE_DEFAULT),
// appended to the caller's list in a fixed order. Index keys are never
// listed; an OBJECT value hands over to its object; a DICTIONARY lists its
// STRING keys.

#include "core/variant.h"

#include "core/dictionary.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant_object.h"

namespace {

// One member entry per {name, type}, in the order listed.
struct MemberEntry {
	const char *name;
	Variant::Type type;
};

template <int N>
void push_members(List<PropertyInfo> *p_list, const MemberEntry (&p_members)[N]) {
	for (int i = 0; i < N; i++)
		p_list->push_back(PropertyInfo(p_members[i].type, p_members[i].name));
}

const MemberEntry VECTOR2_MEMBERS[] = { { "x", Variant::REAL }, { "y", Variant::REAL }, { "width", Variant::REAL }, { "height", Variant::REAL } };
const MemberEntry RECT2_MEMBERS[] = { { "pos", Variant::VECTOR2 }, { "size", Variant::VECTOR2 }, { "end", Variant::VECTOR2 } };
const MemberEntry VECTOR3_MEMBERS[] = { { "x", Variant::REAL }, { "y", Variant::REAL }, { "z", Variant::REAL } };
const MemberEntry MATRIX32_MEMBERS[] = { { "x", Variant::VECTOR2 }, { "y", Variant::VECTOR2 }, { "o", Variant::VECTOR2 } };
const MemberEntry PLANE_MEMBERS[] = { { "normal", Variant::VECTOR3 }, { "x", Variant::REAL }, { "y", Variant::REAL }, { "z", Variant::REAL }, { "d", Variant::REAL } };
const MemberEntry QUAT_MEMBERS[] = { { "x", Variant::REAL }, { "y", Variant::REAL }, { "z", Variant::REAL }, { "w", Variant::REAL } };
const MemberEntry AABB_MEMBERS[] = { { "pos", Variant::VECTOR3 }, { "size", Variant::VECTOR3 }, { "end", Variant::VECTOR3 } };
const MemberEntry MATRIX3_MEMBERS[] = { { "x", Variant::VECTOR3 }, { "y", Variant::VECTOR3 }, { "z", Variant::VECTOR3 } };
const MemberEntry TRANSFORM_MEMBERS[] = { { "basis", Variant::MATRIX3 }, { "origin", Variant::VECTOR3 } };
const MemberEntry COLOR_MEMBERS[] = { { "r", Variant::REAL }, { "g", Variant::REAL }, { "b", Variant::REAL }, { "a", Variant::REAL }, { "h", Variant::REAL }, { "s", Variant::REAL }, { "v", Variant::REAL } };

// The InputEvent groups. The touch and drag coordinates are listed as REAL
// although reading them yields INT, and ACTION lists only the common group:
// both are kept as published, since editors build their inspectors from it.
const MemberEntry EVENT_COMMON[] = { { "type", Variant::INT }, { "device", Variant::INT }, { "ID", Variant::INT } };
const MemberEntry EVENT_MOD[] = { { "shift", Variant::BOOL }, { "alt", Variant::BOOL }, { "control", Variant::BOOL }, { "meta", Variant::BOOL } };
const MemberEntry EVENT_KEY[] = { { "pressed", Variant::BOOL }, { "echo", Variant::BOOL }, { "scancode", Variant::INT }, { "unicode", Variant::INT } };
const MemberEntry EVENT_MOUSE[] = { { "button_mask", Variant::INT }, { "x", Variant::INT }, { "y", Variant::INT }, { "pos", Variant::VECTOR2 }, { "global_x", Variant::INT }, { "global_y", Variant::INT }, { "global_pos", Variant::VECTOR2 } };
const MemberEntry EVENT_MOUSE_MOTION[] = { { "relative_x", Variant::INT }, { "relative_y", Variant::INT }, { "relative_pos", Variant::VECTOR2 }, { "speed_x", Variant::REAL }, { "speed_y", Variant::REAL }, { "speed", Variant::VECTOR2 } };
const MemberEntry EVENT_MOUSE_BUTTON[] = { { "button_index", Variant::INT }, { "pressed", Variant::BOOL }, { "doubleclick", Variant::BOOL } };
const MemberEntry EVENT_JOY_BUTTON[] = { { "button_index", Variant::INT }, { "pressed", Variant::BOOL }, { "pressure", Variant::REAL } };
const MemberEntry EVENT_JOY_MOTION[] = { { "axis", Variant::INT }, { "value", Variant::REAL } };
const MemberEntry EVENT_TOUCH[] = { { "index", Variant::INT }, { "x", Variant::REAL }, { "y", Variant::REAL }, { "pos", Variant::VECTOR2 }, { "pressed", Variant::BOOL } };
const MemberEntry EVENT_DRAG[] = { { "index", Variant::INT }, { "x", Variant::REAL }, { "y", Variant::REAL }, { "pos", Variant::VECTOR2 }, { "relative_x", Variant::REAL }, { "relative_y", Variant::REAL }, { "relative_pos", Variant::VECTOR2 }, { "speed_x", Variant::REAL }, { "speed_y", Variant::REAL }, { "speed", Variant::VECTOR2 } };

void push_input_event_members(List<PropertyInfo> *p_list, int p_type) {
	push_members(p_list, EVENT_COMMON);
	if (p_type == InputEvent::KEY || p_type == InputEvent::MOUSE_MOTION || p_type == InputEvent::MOUSE_BUTTON)
		push_members(p_list, EVENT_MOD);
	if (p_type == InputEvent::KEY)
		push_members(p_list, EVENT_KEY);
	if (p_type == InputEvent::MOUSE_MOTION || p_type == InputEvent::MOUSE_BUTTON)
		push_members(p_list, EVENT_MOUSE);
	if (p_type == InputEvent::MOUSE_MOTION)
		push_members(p_list, EVENT_MOUSE_MOTION);
	if (p_type == InputEvent::MOUSE_BUTTON)
		push_members(p_list, EVENT_MOUSE_BUTTON);
	if (p_type == InputEvent::JOYSTICK_BUTTON)
		push_members(p_list, EVENT_JOY_BUTTON);
	if (p_type == InputEvent::JOYSTICK_MOTION)
		push_members(p_list, EVENT_JOY_MOTION);
	if (p_type == InputEvent::SCREEN_TOUCH)
		push_members(p_list, EVENT_TOUCH);
	if (p_type == InputEvent::SCREEN_DRAG)
		push_members(p_list, EVENT_DRAG);
}

} // namespace

void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	switch (type) {
		case VECTOR2:
			push_members(p_list, VECTOR2_MEMBERS);
			break;
		case RECT2:
			push_members(p_list, RECT2_MEMBERS);
			break;
		case VECTOR3:
			push_members(p_list, VECTOR3_MEMBERS);
			break;
		case MATRIX32:
			push_members(p_list, MATRIX32_MEMBERS);
			break;
		case PLANE:
			push_members(p_list, PLANE_MEMBERS);
			break;
		case QUAT:
			push_members(p_list, QUAT_MEMBERS);
			break;
		case _AABB:
			push_members(p_list, AABB_MEMBERS);
			break;
		case MATRIX3:
			push_members(p_list, MATRIX3_MEMBERS);
			break;
		case TRANSFORM:
			push_members(p_list, TRANSFORM_MEMBERS);
			break;
		case COLOR:
			push_members(p_list, COLOR_MEMBERS);
			break;
		case INPUT_EVENT:
			push_input_event_members(p_list, _data._input_event->type);
			break;
		case OBJECT: {
			variant_object::Use obj(_get_obj());
			if (obj)
				obj->get_property_list(p_list, false);
		} break;
		case DICTIONARY: {
			// STRING keys only, each listed as STRING whatever it holds.
			List<Variant> keys;
			_mem<Dictionary>().get_key_list(&keys);
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				if (E->get().type == STRING)
					p_list->push_back(PropertyInfo(STRING, (E->get())._mem<String>()));
			}
		} break;
		default: // NIL, BOOL, INT, REAL, STRING, IMAGE, NODE_PATH, _RID, the arrays
			break;
	}
}
