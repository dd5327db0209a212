/*************************************************************************/
/*  variant_compare.cpp                                                  */
/*************************************************************************/

// Truth value, equality, order and the default test of a Variant.
//
// == and < settle values of different types here (never equal; ordered by
// type number) and hand values of one type to evaluate(), where the per-type
// rules of equality and order live.

#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/os/input_event.h"
#include "core/variant_object.h"

bool Variant::_booleanize_general(bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case NIL:
			return false;
		case BOOL:
			return _data._bool;
		case INT:
			return _data._int != 0;
		case REAL:
			return _data._real != 0.0; // -0.0 is false, NaN true
		case STRING:
			return !_mem<String>().empty();
		case NODE_PATH:
			return _mem<NodePath>() != NodePath();
		case _RID:
			return _mem<RID>().get_id() != 0;
		case OBJECT:
			return variant_object::live(_get_obj()) != nullptr; // a deleted object is false
		default:
			r_valid = false;
			return false;
	}
}

Variant::operator bool() const {
	bool valid;
	return booleanize(valid);
}

bool Variant::operator==(const Variant &p_variant) const {
	if (type != p_variant.type)
		return false; // no promotion: INT 1 and REAL 1.0 differ
	Variant result;
	bool valid;
	evaluate(OP_EQUAL, *this, p_variant, result, valid);
	return result.operator bool();
}

bool Variant::operator<(const Variant &p_variant) const {
	if (type != p_variant.type)
		return type < p_variant.type; // by type number; values are not looked at
	// A type that OP_LESS rejects leaves the result NIL, which is false.
	Variant result;
	bool valid;
	evaluate(OP_LESS, *this, p_variant, result, valid);
	return result.operator bool();
}

bool Variant::is_zero() const {
	// Exact IEEE comparisons: a NaN component is never zero, -0.0 is.
	switch (type) {
		case NIL:
			return true;
		case BOOL:
			return !_data._bool;
		case INT:
			return _data._int == 0;
		case REAL:
			return _data._real == 0.0;
		case STRING:
			return _mem<String>().empty();
		case VECTOR2:
			return _mem<Vector2>() == Vector2();
		case RECT2:
			return _mem<Rect2>() == Rect2();
		case VECTOR3:
			return _mem<Vector3>() == Vector3();
		case MATRIX32:
			return *_data._matrix32 == Matrix32(); // the identity
		case PLANE:
			return _mem<Plane>() == Plane();
		case QUAT:
			return _mem<Quat>() == Quat(); // (0, 0, 0, 1)
		case _AABB:
			return *_data._aabb == AABB();
		case MATRIX3:
			return *_data._matrix3 == Matrix3(); // the identity
		case TRANSFORM:
			return *_data._transform == Transform();
		case COLOR:
			return _mem<Color>() == Color(); // opaque black
		case IMAGE:
			return _data._image->empty();
		case NODE_PATH:
			return _mem<NodePath>().is_empty();
		case _RID:
			return _mem<RID>() == RID();
		case OBJECT:
			return variant_object::live(_get_obj()) == nullptr; // nothing left to keep
		case INPUT_EVENT:
			return _data._input_event->type == InputEvent::NONE;
		case DICTIONARY:
			return _mem<Dictionary>().empty();
		case ARRAY:
			return _mem<Array>().empty();
		case RAW_ARRAY:
			return _mem<DVector<uint8_t>>().size() == 0;
		case INT_ARRAY:
			return _mem<DVector<int>>().size() == 0;
		case REAL_ARRAY:
			return _mem<DVector<float>>().size() == 0;
		case STRING_ARRAY:
			return _mem<DVector<String>>().size() == 0;
		case VECTOR2_ARRAY:
			return _mem<DVector<Vector2>>().size() == 0;
		case VECTOR3_ARRAY:
			return _mem<DVector<Vector3>>().size() == 0;
		case COLOR_ARRAY:
			return _mem<DVector<Color>>().size() == 0;
		default:
			return false;
	}
}
