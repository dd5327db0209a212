/*************************************************************************/
/*  variant_call_color.cpp                                               */
/*************************************************************************/

// Built-in methods of Quat (8), Color (8) and InputEvent (4).
//
// Quat and Color live in the Variant's payload, an InputEvent on the heap;
// all are read in place. Only InputEvent.set_as_action changes its value,
// and through the heap value it changes the caller's variable.
//
// The packed colour (to_32, to_ARGB32) is an unsigned 32-bit value and is
// returned as an INT with the same bits, so opaque colours read negative.
//
// The handlers of length_squared, dot, linear_interpolate and blend have an
// exact single-precision formula of their own (noted at each); the value
// type's inline operation evaluates exactly that formula in that order, so
// they call it rather than repeat it.

#include "core/color.h"
#include "core/math/quat.h"
#include "core/os/input_event.h"
#include "core/variant_call.h"

// ---- Quat --------------------------------------------------------------------

static void _call_Quat_length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_VariantCall::_in_place<Quat>(p_self).length());
}

// ((x·x + y·y) + z·z) + w·w, single precision.
static void _call_Quat_length_squared(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_VariantCall::_in_place<Quat>(p_self).length_squared());
}

static void _call_Quat_normalized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Quat>(p_self).normalized();
}

static void _call_Quat_inverse(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Quat>(p_self).inverse();
}

// ((x·b.x + y·b.y) + z·b.z) + w·b.w, single precision.
static void _call_Quat_dot(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_VariantCall::_in_place<Quat>(p_self).dot(Quat(*p_args[0])));
}

static void _call_Quat_slerp(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Quat>(p_self).slerp(Quat(*p_args[0]), float(*p_args[1]));
}

static void _call_Quat_slerpni(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Quat>(p_self).slerpni(Quat(*p_args[0]), float(*p_args[1]));
}

static void _call_Quat_cubic_slerp(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Quat>(p_self).cubic_slerp(Quat(*p_args[0]), Quat(*p_args[1]), Quat(*p_args[2]), float(*p_args[3]));
}

void _VariantCall::register_quat_methods() {
	const Variant::Type T = Variant::QUAT;
	addfunc(T, Variant::REAL, "length", _call_Quat_length, varray());
	addfunc(T, Variant::REAL, "length_squared", _call_Quat_length_squared, varray());
	addfunc(T, Variant::QUAT, "normalized", _call_Quat_normalized, varray());
	addfunc(T, Variant::QUAT, "inverse", _call_Quat_inverse, varray());
	addfunc(T, Variant::REAL, "dot", _call_Quat_dot, varray(), Arg(Variant::QUAT, "q"));
	addfunc(T, Variant::QUAT, "slerp", _call_Quat_slerp, varray(), Arg(Variant::QUAT, "q"), Arg(Variant::REAL, "t"));
	addfunc(T, Variant::QUAT, "slerpni", _call_Quat_slerpni, varray(), Arg(Variant::QUAT, "q"), Arg(Variant::REAL, "t"));
	addfunc(T, Variant::QUAT, "cubic_slerp", _call_Quat_cubic_slerp, varray(), Arg(Variant::QUAT, "q"), Arg(Variant::QUAT, "prep"), Arg(Variant::QUAT, "postq"), Arg(Variant::REAL, "t"));
}

// ---- Color -------------------------------------------------------------------

static void _call_Color_to_32(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant((unsigned int)_VariantCall::_in_place<Color>(p_self).to_32());
}

static void _call_Color_to_ARGB32(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant((unsigned int)_VariantCall::_in_place<Color>(p_self).to_ARGB32());
}

static void _call_Color_gray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = Variant(_VariantCall::_in_place<Color>(p_self).gray());
}

static void _call_Color_inverted(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Color>(p_self).inverted();
}

static void _call_Color_contrasted(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Color>(p_self).contrasted();
}

// All four channels, alpha included: c = (b.c - self.c)·t + self.c.
static void _call_Color_linear_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Color>(p_self).linear_interpolate(Color(*p_args[0]), float(*p_args[1]));
}

// over composited on top of self (straight alpha): a = self.a·(1 - over.a) +
// over.a; each of r, g, b = (over.c·over.a + (self.c·self.a)·(1 - over.a)) / a;
// a result alpha of exactly 0 gives transparent black instead of 0/0.
static void _call_Color_blend(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Color>(p_self).blend(Color(*p_args[0]));
}

static void _call_Color_to_html(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_in_place<Color>(p_self).to_html(bool(*p_args[0]));
}

void _VariantCall::register_color_methods() {
	const Variant::Type T = Variant::COLOR;
	addfunc(T, Variant::INT, "to_32", _call_Color_to_32, varray());
	addfunc(T, Variant::INT, "to_ARGB32", _call_Color_to_ARGB32, varray());
	addfunc(T, Variant::REAL, "gray", _call_Color_gray, varray());
	addfunc(T, Variant::COLOR, "inverted", _call_Color_inverted, varray());
	addfunc(T, Variant::COLOR, "contrasted", _call_Color_contrasted, varray());
	addfunc(T, Variant::COLOR, "linear_interpolate", _call_Color_linear_interpolate, varray(), Arg(Variant::COLOR, "b"), Arg(Variant::REAL, "t"));
	addfunc(T, Variant::COLOR, "blend", _call_Color_blend, varray(), Arg(Variant::COLOR, "over"));
	addfunc(T, Variant::STRING, "to_html", _call_Color_to_html, varray(true), Arg(Variant::BOOL, "alpha"));
}

// ---- InputEvent --------------------------------------------------------------

static void _call_InputEvent_is_pressed(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_input_event(p_self).is_pressed();
}

static void _call_InputEvent_is_action(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_input_event(p_self).is_action(String(*p_args[0]));
}

static void _call_InputEvent_is_echo(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _VariantCall::_input_event(p_self).is_echo();
}

// No result: the caller's event itself becomes the action event.
static void _call_InputEvent_set_as_action(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_VariantCall::_input_event(p_self).set_as_action(String(*p_args[0]), bool(*p_args[1]));
}

void _VariantCall::register_input_event_methods() {
	const Variant::Type T = Variant::INPUT_EVENT;
	addfunc(T, Variant::BOOL, "is_pressed", _call_InputEvent_is_pressed, varray());
	addfunc(T, Variant::BOOL, "is_action", _call_InputEvent_is_action, varray(), Arg(Variant::STRING, "action"));
	addfunc(T, Variant::BOOL, "is_echo", _call_InputEvent_is_echo, varray());
	addfunc(T, Variant::NIL, "set_as_action", _call_InputEvent_set_as_action, varray(), Arg(Variant::STRING, "action"), Arg(Variant::BOOL, "pressed"));
}
