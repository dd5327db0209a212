/*************************************************************************/
/*  math_finite.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_MATH_FINITE_H
#define VARLO_CORE_MATH_MATH_FINITE_H

// Whether a value holds only numbers: no component is a NaN or an infinity.
// Setters and queries refuse such values at the door, since one NaN spreads
// through every sum it enters.
//
// There is no double overload on purpose: a double argument is narrowed to
// real_t first, so one beyond the float range counts as infinite, as it will
// once stored.

#include "core/color.h"
#include "core/math/aabb.h"
#include "core/math/camera_matrix.h"
#include "core/math/math_2d.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"

#include <cmath>

inline bool is_finite(real_t p_value) {
	return std::isfinite(p_value);
}

inline bool is_finite(const Vector2 &p_value) {
	return std::isfinite(p_value.x) && std::isfinite(p_value.y);
}

inline bool is_finite(const Vector3 &p_value) {
	return std::isfinite(p_value.x) && std::isfinite(p_value.y) && std::isfinite(p_value.z);
}

inline bool is_finite(const Color &p_value) {
	return std::isfinite(p_value.r) && std::isfinite(p_value.g) && std::isfinite(p_value.b) && std::isfinite(p_value.a);
}

inline bool is_finite(const Matrix32 &p_value) {
	return is_finite(p_value.elements[0]) && is_finite(p_value.elements[1]) && is_finite(p_value.elements[2]);
}

inline bool is_finite(const Matrix3 &p_value) {
	return is_finite(p_value.elements[0]) && is_finite(p_value.elements[1]) && is_finite(p_value.elements[2]);
}

inline bool is_finite(const Transform &p_value) {
	return is_finite(p_value.basis) && is_finite(p_value.origin);
}

inline bool is_finite(const AABB &p_value) {
	return is_finite(p_value.pos) && is_finite(p_value.size);
}

inline bool is_finite(const CameraMatrix &p_value) {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			if (!std::isfinite(p_value.matrix[i][j]))
				return false;
		}
	}
	return true;
}

#endif // VARLO_CORE_MATH_MATH_FINITE_H
