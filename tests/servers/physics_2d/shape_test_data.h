/*************************************************************************/
/*  shape_test_data.h                                                    */
/*************************************************************************/
// Shape data as the shapes' set_data takes it, written inline in tables.
#ifndef VARLO_TESTS_SERVERS_PHYSICS_2D_SHAPE_TEST_DATA_H
#define VARLO_TESTS_SERVERS_PHYSICS_2D_SHAPE_TEST_DATA_H

#include "core/dvector.h"
#include "core/math/math_2d.h"

#include <vector>

// Both helpers copy a braced list element by element into a DVector, keeping its order and any
// duplicates, with no check of count or winding.
inline DVector<Vector2> shape_test_points(const std::vector<Vector2> &p_points) {
	DVector<Vector2> arr;
	for (const Vector2 &p : p_points) {
		arr.push_back(p);
	}
	return arr;
}

// The numbers stay flat: { 1, 2, 3, 4 } gives four elements, not two points, and an empty list
// gives an empty array.
inline DVector<real_t> shape_test_numbers(const std::vector<real_t> &p_numbers) {
	DVector<real_t> arr;
	for (real_t n : p_numbers) {
		arr.push_back(n);
	}
	return arr;
}

#endif // VARLO_TESTS_SERVERS_PHYSICS_2D_SHAPE_TEST_DATA_H
