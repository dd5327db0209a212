/*************************************************************************/
/*  math_value_rows.h                                                    */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_IO_MATH_VALUE_ROWS_H
#define VARLO_TESTS_CORE_IO_MATH_VALUE_ROWS_H

// One value of every math type with its components in stored order and
// the exact form each resource format stores it in: the rows the component
// table and both resource formats are checked against. A reader and writer
// that agreed on another order would still round-trip, so the stored forms
// are spelled out here.

#include "core/io/math_value_components.h"

#include <vector>

namespace varlo_test {

struct MathValueRow {
	const char *name; // also the property it is stored under
	Variant value;
	std::vector<real_t> components;
	uint32_t binary_tag; // the binary resource format's tag
	const char *xml_element; // the XML resource format's element name
	const char *xml_text; // and the text between its blanks
};

inline std::vector<MathValueRow> math_value_rows() {
	Matrix32 m32;
	m32.elements[0] = Vector2(1, 2);
	m32.elements[1] = Vector2(3, 4);
	m32.elements[2] = Vector2(5, 6);
	Matrix3 m3;
	for (int i = 0; i < 9; i++)
		m3.elements[i / 3][i % 3] = i + 1;
	return {
		{ "v2", Vector2(1.5, -2), { 1.5, -2 }, 10, "vector2", "1.5, -2" },
		{ "rect", Rect2(1, 2, 3, 4), { 1, 2, 3, 4 }, 11, "rect2", "1, 2, 3, 4" },
		{ "v3", Vector3(0.25, 1e-5, -0.0), { 0.25, 1e-5, -0.0 }, 12, "vector3", "0.25, 1e-05, -0" },
		{ "m32", m32, { 1, 2, 3, 4, 5, 6 }, 18, "matrix32", "1, 2, 3, 4, 5, 6" },
		{ "plane", Plane(Vector3(1, 2, 3), 4), { 1, 2, 3, 4 }, 13, "plane", "1, 2, 3, 4" },
		// The quaternion's text has always ended in a separator.
		{ "quat", Quat(1, 2, 3, 4), { 1, 2, 3, 4 }, 14, "quaternion", "1, 2, 3, 4, " },
		{ "aabb", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), { 1, 2, 3, 4, 5, 6 }, 15, "aabb", "1, 2, 3, 4, 5, 6" },
		{ "m3", m3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 16, "matrix3", "1, 2, 3, 4, 5, 6, 7, 8, 9" },
		{ "xf", Transform(m3, Vector3(10, 11, 123456)), { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 123456 }, 17, "transform", "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 123456" },
		{ "col", Color(0.5, 0.25, 1, 0), { 0.5, 0.25, 1, 0 }, 20, "color", "0.5, 0.25, 1, 0" },
	};
}

} // namespace varlo_test

#endif // VARLO_TESTS_CORE_IO_MATH_VALUE_ROWS_H
