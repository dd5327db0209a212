/*************************************************************************/
/*  tangent_space.cpp                                                    */
/*************************************************************************/
// The tangent-space generator; see tangent_space.h.
//
// genTangSpaceDefault
//   read every corner (position, normal, uv); quads split 0-1-2, 0-2-3
//   per triangle: tangent and bitangent from the uv edges, uv winding
//   per corner: group by (vertex, winding), add the projected, angle-
//     weighted directions
//   per group: orthonormalise against the normal, sign from the bitangent
//   hand every corner its group's tangent and sign
#include "scene/resources/tangent_space.h"

#include "core/hash_map.h"
#include "core/math/vector3.h"
#include "core/vector.h"

#include <cmath>
#include <cstring>

namespace {

// One corner as read, and which group it joined.
struct TSCorner {
	Vector3 pos;
	Vector3 normal;
	float uv[2];
	int face;
	int vert;
	int group;
};

// A corner's identity for sharing: exact position, normal and uv bits plus
// the winding of its triangle's uv.
struct TSKey {
	float v[8];
	bool flipped;
	bool operator==(const TSKey &p_o) const { return memcmp(v, p_o.v, sizeof(v)) == 0 && flipped == p_o.flipped; }
};

struct TSKeyHasher {
	static uint32_t hash(const TSKey &p_key) {
		uint32_t h = 5381;
		const uint8_t *b = (const uint8_t *)p_key.v;
		for (size_t i = 0; i < sizeof(p_key.v); i++)
			h = h * 33 + b[i];
		return h * 33 + (p_key.flipped ? 1 : 0);
	}
};

struct TSGroup {
	Vector3 tangent;
	Vector3 bitangent;
	Vector3 normal;
};

// v without its component along the unit n.
Vector3 ts_project(const Vector3 &p_v, const Vector3 &p_n) {
	return p_v - p_n * p_n.dot(p_v);
}

// The angle at p_at between the edges to p_a and p_b; 0 when one is empty.
float ts_corner_angle(const Vector3 &p_at, const Vector3 &p_a, const Vector3 &p_b) {
	Vector3 e0 = (p_a - p_at).normalized();
	Vector3 e1 = (p_b - p_at).normalized();
	float d = e0.dot(e1);
	if (d > 1)
		d = 1;
	else if (d < -1)
		d = -1;
	return std::acos(d);
}

// Some unit vector perpendicular to p_n (the x axis for a zero normal).
Vector3 ts_perpendicular(const Vector3 &p_n) {
	Vector3 axis = Math::absf(p_n.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
	Vector3 t = ts_project(axis, p_n).normalized();
	return t == Vector3() ? Vector3(1, 0, 0) : t;
}

} // namespace

int genTangSpaceDefault(const SMikkTSpaceContext *pContext) {
	if (!pContext || !pContext->m_pInterface)
		return 0;
	const SMikkTSpaceInterface *it = pContext->m_pInterface;
	if (!it->m_getNumFaces || !it->m_getNumVerticesOfFace || !it->m_getPosition || !it->m_getNormal || !it->m_getTexCoord || !it->m_setTSpaceBasic)
		return 0;
	int faces = it->m_getNumFaces(pContext);
	if (faces <= 0)
		return 0;

	// ---- Read the corners as triangles.
	Vector<TSCorner> corners; // three per triangle
	for (int f = 0; f < faces; f++) {
		int nv = it->m_getNumVerticesOfFace(pContext, f);
		if (nv != 3 && nv != 4)
			continue;
		TSCorner c[4];
		for (int v = 0; v < nv; v++) {
			float p[3], n[3];
			it->m_getPosition(pContext, p, f, v);
			it->m_getNormal(pContext, n, f, v);
			it->m_getTexCoord(pContext, c[v].uv, f, v);
			c[v].pos = Vector3(p[0], p[1], p[2]);
			c[v].normal = Vector3(n[0], n[1], n[2]);
			c[v].face = f;
			c[v].vert = v;
			c[v].group = -1;
		}
		const int tris[2][3] = { { 0, 1, 2 }, { 0, 2, 3 } };
		for (int t = 0; t < nv - 2; t++) {
			for (int k = 0; k < 3; k++) {
				if (corners.push_back(c[tris[t][k]]))
					return 0;
			}
		}
	}

	// ---- Per triangle directions, gathered per shared vertex.
	HashMap<TSKey, int, TSKeyHasher> group_of;
	Vector<TSGroup> groups;
	for (int t = 0; t + 2 < corners.size(); t += 3) {
		TSCorner *c = &corners.ptr()[t];
		Vector3 e1 = c[1].pos - c[0].pos;
		Vector3 e2 = c[2].pos - c[0].pos;
		float du1 = c[1].uv[0] - c[0].uv[0], dv1 = c[1].uv[1] - c[0].uv[1];
		float du2 = c[2].uv[0] - c[0].uv[0], dv2 = c[2].uv[1] - c[0].uv[1];
		float det = du1 * dv2 - du2 * dv1;
		bool usable = det != 0 && std::isfinite(det);
		Vector3 tan, bit;
		if (usable) {
			tan = (e1 * dv2 - e2 * dv1) / det;
			bit = (e2 * du1 - e1 * du2) / det;
		}
		bool flipped = det < 0;

		for (int k = 0; k < 3; k++) {
			TSKey key;
			float raw[8] = { c[k].pos.x, c[k].pos.y, c[k].pos.z, c[k].normal.x, c[k].normal.y, c[k].normal.z, c[k].uv[0], c[k].uv[1] };
			memcpy(key.v, raw, sizeof(raw));
			key.flipped = flipped;
			int *g = group_of.getptr(key);
			if (!g) {
				TSGroup ng;
				ng.normal = c[k].normal;
				if (groups.push_back(ng))
					return 0;
				group_of[key] = groups.size() - 1;
				g = group_of.getptr(key);
			}
			c[k].group = *g;
			if (!usable)
				continue;
			float w = ts_corner_angle(c[k].pos, c[(k + 1) % 3].pos, c[(k + 2) % 3].pos);
			TSGroup &gr = groups.ptr()[*g];
			gr.tangent += ts_project(tan, c[k].normal).normalized() * w;
			gr.bitangent += ts_project(bit, c[k].normal).normalized() * w;
		}
	}

	// ---- One basis per group, handed to every corner of it.
	for (int i = 0; i < groups.size(); i++) {
		TSGroup &g = groups.ptr()[i];
		Vector3 t = ts_project(g.tangent, g.normal).normalized();
		if (t == Vector3() || !std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z))
			t = ts_perpendicular(g.normal);
		g.tangent = t;
		// The bitangent is sign * (normal x tangent).
		g.bitangent = Vector3(g.normal.cross(t).dot(g.bitangent) < 0 ? -1 : 1, 0, 0);
	}
	for (int i = 0; i < corners.size(); i++) {
		const TSCorner &c = corners[i];
		const TSGroup &g = groups[c.group];
		float tv[3] = { g.tangent.x, g.tangent.y, g.tangent.z };
		it->m_setTSpaceBasic(pContext, tv, g.bitangent.x, c.face, c.vert);
	}
	return 1;
}
