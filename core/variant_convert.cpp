/*************************************************************************/
/*  variant_convert.cpp                                                  */
/*************************************************************************/

// Conversions of a Variant to the types it can be built from, and the
// predicates that say which pairs of types are meant to convert.
//
// No conversion fails: a source that does not convert gives the target's
// neutral value (0, empty, zero vector, identity matrix, opaque black, null).
//
// Out-of-range reals: C++ leaves a float-to-integer conversion of a value the
// target cannot hold undefined, so every such conversion goes through the
// saturating helpers below: NaN gives 0, and a value beyond the range of the
// (32- or 64-bit) truncation gives that range's nearest end.

#include "core/variant.h"

#include "core/array.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/io/ip_address.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/variant_object.h"

#include <math.h>

// ---- Numbers --------------------------------------------------------------

// Truncation toward zero into 64 bits; NaN 0, saturating at the ends.
static inline int64_t _trunc_64(double p_value) {
	if (p_value != p_value)
		return 0;
	if (p_value >= 9223372036854775808.0)
		return INT64_MAX;
	if (p_value < -9223372036854775808.0)
		return INT64_MIN;
	return (int64_t)p_value;
}

// Truncation toward zero into 32 bits; NaN 0, saturating at the ends.
static inline int32_t _trunc_32(double p_value) {
	if (p_value != p_value)
		return 0;
	if (p_value >= 2147483648.0)
		return INT32_MAX;
	if (p_value <= -2147483649.0)
		return INT32_MIN;
	return (int32_t)p_value;
}

// Reads the source as a 32-bit integer (BOOL, INT, STRING parsed by to_int,
// 0 for the rest) or, for a REAL, as the double that each target truncates
// in its own way (m_is_real set).
#define NUMERIC_SOURCE(m_int, m_is_real, m_real)                            \
	int32_t m_int = 0;                                                      \
	bool m_is_real = false;                                                 \
	double m_real = 0;                                                      \
	switch (type) {                                                         \
		case BOOL:                                                          \
			m_int = _data._bool ? 1 : 0;                                    \
			break;                                                          \
		case INT:                                                           \
			m_int = _data._int;                                             \
			break;                                                          \
		case REAL:                                                          \
			m_is_real = true;                                               \
			m_real = _data._real;                                           \
			break;                                                          \
		case STRING:                                                        \
			m_int = reinterpret_cast<const String *>(_data._mem)->to_int(); \
			break;                                                          \
		default:                                                            \
			break;                                                          \
	}

int Variant::_to_int_general() const {
	NUMERIC_SOURCE(i, is_real, r);
	return is_real ? _trunc_32(r) : i;
}

// The low 32 bits of the 64-bit truncation.
Variant::operator unsigned int() const {
	NUMERIC_SOURCE(i, is_real, r);
	return is_real ? (unsigned int)(uint64_t)_trunc_64(r) : (unsigned int)i;
}

// Narrow targets keep the low bits of the 32-bit value or truncation.
Variant::operator signed short() const {
	NUMERIC_SOURCE(i, is_real, r);
	return (signed short)(is_real ? _trunc_32(r) : i);
}

Variant::operator unsigned short() const {
	NUMERIC_SOURCE(i, is_real, r);
	return (unsigned short)(is_real ? _trunc_32(r) : i);
}

Variant::operator signed char() const {
	NUMERIC_SOURCE(i, is_real, r);
	return (signed char)(is_real ? _trunc_32(r) : i);
}

Variant::operator unsigned char() const {
	NUMERIC_SOURCE(i, is_real, r);
	return (unsigned char)(is_real ? _trunc_32(r) : i);
}

// 64-bit targets sign-extend the 32-bit value.
Variant::operator int64_t() const {
	NUMERIC_SOURCE(i, is_real, r);
	return is_real ? _trunc_64(r) : (int64_t)i;
}

Variant::operator uint64_t() const {
	NUMERIC_SOURCE(i, is_real, r);
	if (!is_real)
		return (uint64_t)(int64_t)i;
	// Negative reals wrap as their signed truncation does; the unsigned range
	// above 2^63 is kept.
	if (r >= 18446744073709551616.0)
		return UINT64_MAX;
	if (r >= 9223372036854775808.0)
		return (uint64_t)r;
	return (uint64_t)_trunc_64(r);
}

Variant::operator CharType() const {
	return (CharType) operator unsigned int();
}

Variant::operator float() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1.0f : 0.0f;
		case INT:
			return (float)_data._int;
		case REAL:
			return (float)_data._real;
		case STRING:
			return (float)reinterpret_cast<const String *>(_data._mem)->to_double();
		default:
			return 0;
	}
}

Variant::operator double() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1.0 : 0.0;
		case INT:
			// Through single precision, as the engine always did: integers
			// beyond 2^24 lose their low bits here.
			return (double)(float)_data._int;
		case REAL:
			return _data._real;
		case STRING:
			return reinterpret_cast<const String *>(_data._mem)->to_double();
		default:
			return 0;
	}
}

#undef NUMERIC_SOURCE

// ---- Text ----------------------------------------------------------------------

Variant::operator StringName() const {
	if (type == NODE_PATH) {
		const NodePath &np = *reinterpret_cast<const NodePath *>(_data._mem);
		// A one-name path is that very interned name.
		if (np.get_name_count() == 1 && np.get_subname_count() == 0 && np.get_property() == StringName())
			return np.get_name(0);
		return StringName(np.operator String());
	}
	// An empty text is the empty name (NIL among others), never an entry of
	// its own in the name table.
	String text = operator String();
	return text.empty() ? StringName() : StringName(text);
}

// ---- Math values -------------------------------------------------------------------

Variant::operator Vector2() const {
	if (type == VECTOR2)
		return _mem<Vector2>();
	if (type == VECTOR3) {
		const Vector3 &v = _mem<Vector3>();
		return Vector2(v.x, v.y);
	}
	return Vector2();
}

Variant::operator Rect2() const {
	return type == RECT2 ? _mem<Rect2>() : Rect2();
}

Variant::operator Vector3() const {
	return type == VECTOR3 ? _mem<Vector3>() : Vector3();
}

Variant::operator Plane() const {
	return type == PLANE ? _mem<Plane>() : Plane();
}

Variant::operator AABB() const {
	return type == _AABB ? *_data._aabb : AABB();
}

Variant::operator Quat() const {
	switch (type) {
		case QUAT:
			return _mem<Quat>();
		case MATRIX3:
			return _data._matrix3->operator Quat();
		case TRANSFORM:
			return _data._transform->basis.operator Quat();
		default:
			return Quat();
	}
}

Variant::operator Matrix3() const {
	switch (type) {
		case MATRIX3:
			return *_data._matrix3;
		case QUAT:
			return Matrix3(_mem<Quat>());
		case TRANSFORM:
			return _data._transform->basis;
		default:
			return Matrix3();
	}
}

Variant::operator Transform() const {
	switch (type) {
		case TRANSFORM:
			return *_data._transform;
		case MATRIX3:
			return Transform(*_data._matrix3, Vector3());
		case QUAT:
			return Transform(Matrix3(_mem<Quat>()), Vector3());
		default:
			// A MATRIX32 has no rule here: how a 2D transform enters a 3D one
			// is not settled, so it gives the identity like any other type.
			return Transform();
	}
}

Variant::operator Matrix32() const {
	if (type == MATRIX32)
		return *_data._matrix32;
	Matrix32 m;
	if (type == TRANSFORM) {
		// The x/y block of the basis by columns, the origin's x and y.
		const Transform &t = *_data._transform;
		m.elements[0] = Vector2(t.basis.elements[0][0], t.basis.elements[1][0]);
		m.elements[1] = Vector2(t.basis.elements[0][1], t.basis.elements[1][1]);
		m.elements[2] = Vector2(t.origin.x, t.origin.y);
	}
	return m;
}

Variant::operator Color() const {
	return type == COLOR ? _mem<Color>() : Color();
}

// ---- Other values and handles -------------------------------------------------------

Variant::operator Image() const {
	return type == IMAGE ? *_data._image : Image();
}

Variant::operator NodePath() const {
	if (type == NODE_PATH)
		return _mem<NodePath>();
	if (type == STRING)
		return NodePath(_mem<String>());
	return NodePath();
}

Variant::operator RefPtr() const {
	if (type != OBJECT || !_get_obj().counted)
		return RefPtr();
	return RefPtr(static_cast<Reference *>(_get_obj().obj));
}

Variant::operator RID() const {
	if (type == _RID)
		return _mem<RID>();
	if (type != OBJECT)
		return RID();
	const ObjData &od = _get_obj();
	if (od.counted) {
		// A counted object answers only as a Resource; it is not asked further.
		const Resource *res = Object::cast_to<Resource>(od.obj);
		return res ? res->get_rid() : RID();
	}
	variant_object::Use obj(od);
	if (!obj)
		return RID();
	const CoreStringNames *names = CoreStringNames::get_singleton();
	StringName method = names ? names->get_rid : StringName("get_rid");
	CallError ce;
	Variant ret = obj->call(method, nullptr, 0, ce);
	if (ce.error == CallError::CALL_OK && ret.type == _RID)
		return *reinterpret_cast<const RID *>(ret._data._mem);
	return RID();
}

Variant::operator InputEvent() const {
	return type == INPUT_EVENT ? *_data._input_event : InputEvent();
}

Variant::operator Object *() const {
	return type == OBJECT ? variant_object::live(_get_obj()) : nullptr;
}

Object *variant_object::lock_uncounted_slow(const Variant::ObjData &p_od, Object *p_found) {
	Object *obj = p_found;
	// Refused: an object whose deletion this thread runs is reached too,
	// as its PREDELETE handlers and destructors use values of it and of
	// the objects deleting it.
	if (!obj)
		obj = ObjectDB::lock_instance_here(p_od.id);
	if (obj == p_od.obj)
		return obj;
	// Another object under the value's ID (given again once the IDs
	// wrapped): the value's own is gone.
	if (obj)
		obj->_unlock_call();
	return nullptr;
}

Object *Variant::lock_uncounted_object() const {
	if (type != OBJECT || _get_obj().counted || !_get_obj().obj)
		return nullptr;
	return variant_object::lock_uncounted(_get_obj());
}

Variant::operator Dictionary() const {
	return type == DICTIONARY ? _mem<Dictionary>() : Dictionary(false);
}

// ---- Array conversions ---------------------------------------------------------------

// Element access behind one lock for the eight array forms: a reader wraps
// each element in a Variant, a writer stores a Variant converted to the
// element type.
template <class C>
struct _ArrayReader;

template <class T>
struct _ArrayReader<DVector<T>> {
	typename DVector<T>::Read r;
	explicit _ArrayReader(const DVector<T> &p_array) :
			r(p_array.read()) {}
	inline Variant get(int p_idx) const { return Variant(r[p_idx]); }
};

template <>
struct _ArrayReader<Array> {
	const Array &a;
	explicit _ArrayReader(const Array &p_array) :
			a(p_array) {}
	inline const Variant &get(int p_idx) const { return a.get(p_idx); }
};

template <class C>
struct _ArrayWriter;

template <class T>
struct _ArrayWriter<DVector<T>> {
	typename DVector<T>::Write w;
	explicit _ArrayWriter(DVector<T> &p_array) :
			w(p_array.write()) {}
	inline void put(int p_idx, const Variant &p_value) { w[p_idx] = p_value.operator T(); }
};

template <>
struct _ArrayWriter<Array> {
	Array &a;
	explicit _ArrayWriter(Array &p_array) :
			a(p_array) {}
	inline void put(int p_idx, const Variant &p_value) { a[p_idx] = p_value; }
};

// One array form into another, element by element through a Variant; a new
// array (an Array target is unshared) of the source's size; the source is
// never changed.
template <class DA, class SA>
DA _convert_array(const SA &p_array) {
	DA da;
	int n = p_array.size();
	if (n == 0 || da.resize(n) != OK)
		return da;
	_ArrayReader<SA> reader(p_array);
	_ArrayWriter<DA> writer(da);
	for (int i = 0; i < n; i++)
		writer.put(i, reader.get(i));
	return da;
}

// Any of the eight array types converted to T; an empty T for every other type.
template <class T>
T _convert_array_from_variant(const Variant &p_variant) {
	switch (p_variant.get_type()) {
		case Variant::ARRAY:
			return _convert_array<T, Array>(p_variant.operator Array());
		case Variant::RAW_ARRAY:
			return _convert_array<T, DVector<uint8_t>>(p_variant.operator DVector<uint8_t>());
		case Variant::INT_ARRAY:
			return _convert_array<T, DVector<int>>(p_variant.operator DVector<int>());
		case Variant::REAL_ARRAY:
			return _convert_array<T, DVector<float>>(p_variant.operator DVector<float>());
		case Variant::STRING_ARRAY:
			return _convert_array<T, DVector<String>>(p_variant.operator DVector<String>());
		case Variant::VECTOR2_ARRAY:
			return _convert_array<T, DVector<Vector2>>(p_variant.operator DVector<Vector2>());
		case Variant::VECTOR3_ARRAY:
			return _convert_array<T, DVector<Vector3>>(p_variant.operator DVector<Vector3>());
		case Variant::COLOR_ARRAY:
			return _convert_array<T, DVector<Color>>(p_variant.operator DVector<Color>());
		default:
			return T(); // Array() is a new unshared array
	}
}

Variant::operator Array() const {
	if (type == ARRAY)
		return _mem<Array>();
	return _convert_array_from_variant<Array>(*this);
}

#define TYPED_ARRAY_CONVERSION(m_elem, m_type)                      \
	Variant::operator DVector<m_elem>() const {                     \
		if (type == m_type)                                         \
			return _mem<DVector<m_elem>>();                         \
		return _convert_array_from_variant<DVector<m_elem>>(*this); \
	}

TYPED_ARRAY_CONVERSION(uint8_t, RAW_ARRAY)
TYPED_ARRAY_CONVERSION(int, INT_ARRAY)
TYPED_ARRAY_CONVERSION(float, REAL_ARRAY)
TYPED_ARRAY_CONVERSION(String, STRING_ARRAY)
TYPED_ARRAY_CONVERSION(Vector2, VECTOR2_ARRAY)
TYPED_ARRAY_CONVERSION(Vector3, VECTOR3_ARRAY)
TYPED_ARRAY_CONVERSION(Color, COLOR_ARRAY)

#undef TYPED_ARRAY_CONVERSION

// ---- Other array forms ----------------------------------------------------------

// The elements of a typed array copied into a Vector in order; empty when the
// typed array is empty or the vector cannot grow.
template <class T>
static Vector<T> _vector_from_dvector(const DVector<T> &p_array) {
	Vector<T> v;
	int n = p_array.size();
	if (n == 0 || v.resize(n) != OK)
		return v;
	typename DVector<T>::Read r = p_array.read();
	T *dst = v.ptr();
	for (int i = 0; i < n; i++)
		dst[i] = r[i];
	return v;
}

// Each element of the value's Array converted by operator T, in order.
template <class T, class C>
static C _elements_from_array(const Variant &p_variant) {
	Array a = p_variant.operator Array();
	C result;
	int n = a.size();
	if (n == 0 || result.resize(n) != OK)
		return result;
	for (int i = 0; i < n; i++)
		result.set(i, a.get(i).operator T());
	return result;
}

Variant::operator Vector<Variant>() const {
	Array a = operator Array();
	Vector<Variant> v;
	int n = a.size();
	if (n == 0 || v.resize(n) != OK)
		return v;
	Variant *dst = v.ptr();
	for (int i = 0; i < n; i++)
		dst[i] = a.get(i);
	return v;
}

Variant::operator Vector<uint8_t>() const { return _vector_from_dvector(operator DVector<uint8_t>()); }
Variant::operator Vector<int>() const { return _vector_from_dvector(operator DVector<int>()); }
Variant::operator Vector<float>() const { return _vector_from_dvector(operator DVector<float>()); }
Variant::operator Vector<String>() const { return _vector_from_dvector(operator DVector<String>()); }
Variant::operator Vector<Vector2>() const { return _vector_from_dvector(operator DVector<Vector2>()); }
Variant::operator Vector<Vector3>() const { return _vector_from_dvector(operator DVector<Vector3>()); }
Variant::operator Vector<Color>() const { return _vector_from_dvector(operator DVector<Color>()); }

Variant::operator Vector<RID>() const {
	return _elements_from_array<RID, Vector<RID>>(*this);
}

Variant::operator Vector<Plane>() const {
	return _elements_from_array<Plane, Vector<Plane>>(*this);
}

Variant::operator DVector<Plane>() const {
	return _elements_from_array<Plane, DVector<Plane>>(*this);
}

Variant::operator DVector<Face3>() const {
	DVector<Vector3> vertices = operator DVector<Vector3>();
	DVector<Face3> faces;
	int n = vertices.size() / 3; // vertices of an incomplete face are unused
	if (n == 0 || faces.resize(n) != OK)
		return faces;
	DVector<Vector3>::Read r = vertices.read();
	DVector<Face3>::Write w = faces.write();
	for (int i = 0; i < n; i++)
		for (int j = 0; j < 3; j++)
			w[i].vertex[j] = r[i * 3 + j];
	return faces;
}

// ---- Enumerations ---------------------------------------------------------------------

Variant::operator Margin() const {
	return (Margin) operator int();
}

Variant::operator Orientation() const {
	return (Orientation) operator int();
}

// ---- Addresses ---------------------------------------------------------------

Variant::operator IP_Address() const {
	if (type == RAW_ARRAY || type == INT_ARRAY || type == REAL_ARRAY) {
		DVector<int> octets = operator DVector<int>();
		if (octets.size() == 4) {
			DVector<int>::Read r = octets.read();
			return IP_Address(r[0], r[1], r[2], r[3]); // each cut to 8 bits
		}
	}
	// Any other value, and such an array of another size, through its text.
	return IP_Address(operator String());
}

// ---- Convertibility -------------------------------------------------------------

// The source types each target accepts besides itself, NIL-terminated. The
// STRING row of can_convert is a list of exclusions instead.
static const Variant::Type *_valid_sources(Variant::Type p_type_to, bool p_strict) {
	typedef Variant V;
	static const V::Type none[] = { V::NIL };
	static const V::Type to_bool[] = { V::INT, V::REAL, V::STRING, V::NIL };
	static const V::Type to_int[] = { V::BOOL, V::REAL, V::STRING, V::NIL };
	static const V::Type to_int_strict[] = { V::REAL, V::NIL };
	static const V::Type to_real[] = { V::BOOL, V::INT, V::STRING, V::NIL };
	static const V::Type to_real_strict[] = { V::INT, V::NIL };
	static const V::Type to_string_strict[] = { V::NODE_PATH, V::NIL };
	static const V::Type to_matrix32[] = { V::TRANSFORM, V::NIL };
	static const V::Type to_quat[] = { V::MATRIX3, V::NIL };
	static const V::Type to_matrix3[] = { V::QUAT, V::NIL };
	static const V::Type to_transform[] = { V::MATRIX32, V::QUAT, V::MATRIX3, V::NIL };
	static const V::Type to_color[] = { V::STRING, V::INT, V::NIL };
	static const V::Type to_node_path[] = { V::STRING, V::NIL };
	static const V::Type to_rid[] = { V::OBJECT, V::NIL };
	static const V::Type to_array[] = { V::RAW_ARRAY, V::INT_ARRAY, V::STRING_ARRAY, V::REAL_ARRAY,
		V::COLOR_ARRAY, V::VECTOR2_ARRAY, V::VECTOR3_ARRAY, V::NIL };
	static const V::Type to_typed_array[] = { V::ARRAY, V::NIL };

	switch (p_type_to) {
		case V::BOOL:
			return p_strict ? none : to_bool;
		case V::INT:
			return p_strict ? to_int_strict : to_int;
		case V::REAL:
			return p_strict ? to_real_strict : to_real;
		case V::STRING:
			return to_string_strict; // the loose form uses exclusions instead
		case V::MATRIX32:
			return to_matrix32;
		case V::QUAT:
			return to_quat;
		case V::MATRIX3:
			return to_matrix3;
		case V::TRANSFORM:
			return to_transform;
		case V::COLOR:
			return to_color;
		case V::NODE_PATH:
			return to_node_path;
		case V::_RID:
			return to_rid;
		case V::ARRAY:
			return to_array;
		case V::RAW_ARRAY:
		case V::INT_ARRAY:
		case V::REAL_ARRAY:
		case V::STRING_ARRAY:
		case V::VECTOR2_ARRAY:
		case V::VECTOR3_ARRAY:
		case V::COLOR_ARRAY:
			return to_typed_array;
		default:
			return none;
	}
}

static inline bool _in_list(const Variant::Type *p_list, Variant::Type p_type) {
	for (int i = 0; p_list[i] != Variant::NIL; i++)
		if (p_list[i] == p_type)
			return true;
	return false;
}

static bool _can_convert(Variant::Type p_type_from, Variant::Type p_type_to, bool p_strict) {
	if (p_type_from == p_type_to)
		return true;
	if (p_type_to == Variant::NIL)
		return true;
	if (p_type_from == Variant::NIL)
		return p_type_to == Variant::OBJECT;
	if (p_type_to == Variant::STRING && !p_strict) {
		static const Variant::Type invalid[] = { Variant::OBJECT, Variant::IMAGE, Variant::NIL };
		return !_in_list(invalid, p_type_from);
	}
	return _in_list(_valid_sources(p_type_to, p_strict), p_type_from);
}

bool Variant::can_convert(Variant::Type p_type_from, Variant::Type p_type_to) {
	return _can_convert(p_type_from, p_type_to, false);
}

bool Variant::can_convert_strict(Variant::Type p_type_from, Variant::Type p_type_to) {
	return _can_convert(p_type_from, p_type_to, true);
}
