/*************************************************************************/
/*  variant_test_values.h                                                */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_VARIANT_TEST_VALUES_H
#define VARLO_TESTS_CORE_VARIANT_TEST_VALUES_H

// Shared by the Variant suites: one distinctive value of every type, and an
// exact comparison of two values that relies only on the value's own type
// and on the conversions of a value to its own type (never on the operators
// of evaluate, so a storage or conversion fault cannot hide behind them).

#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/os/input_event.h"
#include "core/variant.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string.h>
#include <vector>

namespace varlo_test {

// A process-wide table that hands out real RIDs for the samples.
inline RID sample_rid() {
	static int payload = 0;
	static RID_Owner<int> *owner = new RID_Owner<int>; // never freed: outlives every test
	static RID rid = owner->make_rid(&payload);
	return rid;
}

template <class T>
inline DVector<T> dvec(std::initializer_list<T> p_values) {
	DVector<T> d;
	for (const T &v : p_values)
		d.push_back(v);
	return d;
}

// An input event of the given type, every other field at its default.
inline InputEvent event_of(int p_type) {
	InputEvent ev;
	ev.type = p_type;
	return ev;
}

inline Array arr(std::initializer_list<Variant> p_values, bool p_shared = false) {
	Array a(p_shared);
	for (const Variant &v : p_values)
		a.push_back(v);
	return a;
}

inline Dictionary dict(std::initializer_list<std::pair<Variant, Variant> > p_entries, bool p_shared = false) {
	Dictionary d(p_shared);
	for (const auto &e : p_entries)
		d[e.first] = e.second;
	return d;
}

inline Matrix32 sample_matrix32() {
	Matrix32 m;
	m.elements[0] = Vector2(1, 2);
	m.elements[1] = Vector2(3, 4);
	m.elements[2] = Vector2(5, 6);
	return m;
}

// Rows (1, 2, 3), (4, 5, 6), (7, 8, 9), origin (10, 11, 12).
inline Transform sample_transform() {
	return Transform(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
}

inline InputEvent sample_input_event() {
	InputEvent ie;
	ie.type = InputEvent::KEY;
	ie.ID = 7;
	ie.device = 1;
	ie.key.scancode = 65;
	ie.key.pressed = true;
	return ie;
}

// One value of each type, indexed by the type number: sample_values()[t] has
// type t. The OBJECT sample holds a null pointer.
inline std::vector<Variant> sample_values() {
	std::vector<Variant> v;
	v.push_back(Variant());
	v.push_back(true);
	v.push_back(300);
	v.push_back(2.5);
	v.push_back("a/b");
	v.push_back(Vector2(1, 2));
	v.push_back(Rect2(1, 2, 3, 4));
	v.push_back(Vector3(1, 2, 3));
	v.push_back(sample_matrix32());
	v.push_back(Plane(1, 2, 3, 4));
	v.push_back(Quat(1, 0, 0, 0));
	v.push_back(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	v.push_back(Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1));
	v.push_back(sample_transform());
	v.push_back(Color(0.5, 0.25, 1, 0.75));
	v.push_back(Image(2, 2, false, Image::FORMAT_GRAYSCALE));
	v.push_back(NodePath("a/b"));
	v.push_back(sample_rid());
	v.push_back((const Object *)nullptr);
	v.push_back(sample_input_event());
	v.push_back(Dictionary(true));
	v.push_back(arr({ 1, "x", 2.5 }));
	v.push_back(dvec<uint8_t>({ 1, 200 }));
	v.push_back(dvec<int>({ 1, 300 }));
	v.push_back(dvec<float>({ 2.5f, -1.5f }));
	v.push_back(dvec<String>({ "1", "x" }));
	v.push_back(dvec<Vector2>({ Vector2(1, 2) }));
	v.push_back(dvec<Vector3>({ Vector3(1, 2, 3) }));
	v.push_back(dvec<Color>({ Color(0.5, 0.25, 1, 0.75) }));
	return v;
}

template <class T>
inline bool same_dvector(const DVector<T> &a, const DVector<T> &b) {
	if (a.size() != b.size())
		return false;
	for (int i = 0; i < a.size(); i++)
		if (!(a.get(i) == b.get(i)))
			return false;
	return true;
}

inline bool same_input_event(const InputEvent &a, const InputEvent &b) {
	return memcmp(&a, &b, sizeof(InputEvent)) == 0;
}

bool same_variant(const Variant &a, const Variant &b);

inline bool same_array(const Array &a, const Array &b) {
	if (a.size() != b.size())
		return false;
	for (int i = 0; i < a.size(); i++)
		if (!same_variant(a.get(i), b.get(i)))
			return false;
	return true;
}

// Same type and, compared exactly, the same contents. Objects by pointer,
// dictionaries by identity (== of Dictionary), images by their shared data.
inline bool same_variant(const Variant &a, const Variant &b) {
	if (a.get_type() != b.get_type())
		return false;
	switch (a.get_type()) {
		case Variant::NIL:
			return true;
		case Variant::BOOL:
			return (bool)a == (bool)b;
		case Variant::INT:
			return (int)a == (int)b;
		case Variant::REAL: {
			double x = a, y = b;
			return memcmp(&x, &y, sizeof(double)) == 0; // bit-exact, NaN and -0 included
		}
		case Variant::STRING:
			return String(a) == String(b);
		case Variant::VECTOR2:
			return Vector2(a) == Vector2(b);
		case Variant::RECT2:
			return Rect2(a) == Rect2(b);
		case Variant::VECTOR3:
			return Vector3(a) == Vector3(b);
		case Variant::MATRIX32:
			return Matrix32(a) == Matrix32(b);
		case Variant::PLANE:
			return Plane(a) == Plane(b);
		case Variant::QUAT:
			return Quat(a) == Quat(b);
		case Variant::_AABB:
			return AABB(a) == AABB(b);
		case Variant::MATRIX3:
			return Matrix3(a) == Matrix3(b);
		case Variant::TRANSFORM:
			return Transform(a) == Transform(b);
		case Variant::COLOR:
			return Color(a) == Color(b);
		case Variant::IMAGE: {
			Image x = a, y = b;
			return x == y && x.get_width() == y.get_width() && x.get_format() == y.get_format();
		}
		case Variant::NODE_PATH:
			return NodePath(a) == NodePath(b);
		case Variant::_RID:
			return RID(a) == RID(b);
		case Variant::OBJECT:
			return (Object *)a == (Object *)b;
		case Variant::INPUT_EVENT:
			return same_input_event(a, b);
		case Variant::DICTIONARY:
			return Dictionary(a) == Dictionary(b);
		case Variant::ARRAY:
			return same_array(a, b);
		case Variant::RAW_ARRAY:
			return same_dvector<uint8_t>(a, b);
		case Variant::INT_ARRAY:
			return same_dvector<int>(a, b);
		case Variant::REAL_ARRAY:
			return same_dvector<float>(a, b);
		case Variant::STRING_ARRAY:
			return same_dvector<String>(a, b);
		case Variant::VECTOR2_ARRAY:
			return same_dvector<Vector2>(a, b);
		case Variant::VECTOR3_ARRAY:
			return same_dvector<Vector3>(a, b);
		case Variant::COLOR_ARRAY:
			return same_dvector<Color>(a, b);
		default:
			return false;
	}
}

} // namespace varlo_test

// Failure messages show the type and display text.
inline void PrintTo(const Variant &p_value, std::ostream *os) {
	*os << Variant::get_type_name(p_value.get_type()).utf8().get_data() << "(" << String(p_value).utf8().get_data() << ")";
}

#endif // VARLO_TESTS_CORE_VARIANT_TEST_VALUES_H
