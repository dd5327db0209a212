/*************************************************************************/
/*  triangulate.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_TRIANGULATE_H
#define VARLO_CORE_MATH_TRIANGULATE_H

// Ear-clipping triangulation of a simple 2D polygon. The polygon is an
// implicitly closed list of points of either winding; the result is a list
// of index triples into that list. Stateless: every operation is static.

#include "core/math/math_2d.h"
#include "core/vector.h"

class Triangulate {
public:
	/// Signed area of the closed contour; positive when counter-clockwise
	/// with the y axis up.
	static float get_area(const Vector<Vector2> &contour);

	/// Whether (Px,Py) lies inside the triangle A,B,C or on its border.
	/// NaN anywhere gives false.
	static bool is_inside_triangle(float Ax, float Ay, float Bx, float By,
			float Cx, float Cy, float Px, float Py);

	/// Whether the corner at slot v (between slots u and w) of the live
	/// index list V (n entries) can be cut off as an ear.
	static bool snip(const Vector<Vector2> &p_contour, int u, int v, int w, int n, int *V);

	/// Appends index triples of the triangles to result; false when the
	/// contour has fewer than three points or no ear can be found.
	/// Triangles cut before a failure stay in result.
	static bool triangulate(const Vector<Vector2> &contour, Vector<int> &result);
};

#endif // VARLO_CORE_MATH_TRIANGULATE_H
