/*************************************************************************/
/*  triangulate.cpp                                                      */
/*************************************************************************/
#include "core/math/triangulate.h"

float Triangulate::get_area(const Vector<Vector2> &contour) {
	int n = contour.size();
	const Vector2 *c = contour.ptr();
	float A = 0.0f;
	for (int p = n - 1, q = 0; q < n; p = q++) {
		A += c[p].x * c[q].y - c[q].x * c[p].y;
	}
	return A * 0.5f;
}

bool Triangulate::is_inside_triangle(float Ax, float Ay, float Bx, float By,
		float Cx, float Cy, float Px, float Py) {
	float aCROSSbp = (Cx - Bx) * (Py - By) - (Cy - By) * (Px - Bx);
	float bCROSScp = (Ax - Cx) * (Py - Cy) - (Ay - Cy) * (Px - Cx);
	float cCROSSap = (Bx - Ax) * (Py - Ay) - (By - Ay) * (Px - Ax);
	// Written as >= so that NaN compares false.
	return (aCROSSbp >= 0.0f) && (bCROSScp >= 0.0f) && (cCROSSap >= 0.0f);
}

bool Triangulate::snip(const Vector<Vector2> &p_contour, int u, int v, int w, int n, int *V) {
	const Vector2 *c = p_contour.ptr();
	float Ax = c[V[u]].x, Ay = c[V[u]].y;
	float Bx = c[V[v]].x, By = c[V[v]].y;
	float Cx = c[V[w]].x, Cy = c[V[w]].y;

	// Absolute tolerance on the doubled area: reflex, straight and very thin
	// corners are never cut.
	float doubled_area = (Bx - Ax) * (Cy - Ay) - (By - Ay) * (Cx - Ax);
	if ((double)doubled_area < 0.00001)
		return false;

	for (int p = 0; p < n; p++) {
		if (p == u || p == v || p == w)
			continue;
		const Vector2 &P = c[V[p]];
		if (is_inside_triangle(Ax, Ay, Bx, By, Cx, Cy, P.x, P.y))
			return false;
	}
	return true;
}

bool Triangulate::triangulate(const Vector<Vector2> &contour, Vector<int> &result) {
	int n = contour.size();
	if (n < 3)
		return false;

	// The live index list is kept on the heap rather than the stack, so a
	// very large contour cannot overflow the stack.
	Vector<int> slots;
	slots.resize(n);
	int *V = slots.ptr();

	// Visit the corners in the order that gives positive area.
	if (0.0f < get_area(contour)) {
		for (int i = 0; i < n; i++)
			V[i] = i;
	} else {
		for (int i = 0; i < n; i++)
			V[i] = (n - 1) - i;
	}

	int nv = n;
	// Give up after 2*nv rejected candidates in a row (no ear left).
	int count = 2 * nv;

	for (int v = nv - 1; nv > 2;) {
		if (count <= 0)
			return false;
		count--;

		int u = v;
		if (nv <= u)
			u = 0;
		v = u + 1;
		if (nv <= v)
			v = 0;
		int w = v + 1;
		if (nv <= w)
			w = 0;

		if (snip(contour, u, v, w, nv, V)) {
			result.push_back(V[u]);
			result.push_back(V[v]);
			result.push_back(V[w]);

			for (int s = v, t = v + 1; t < nv; s++, t++)
				V[s] = V[t];
			nv--;
			count = 2 * nv;
		}
	}
	return true;
}
