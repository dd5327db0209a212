/*************************************************************************/
/*  triangulator.cpp                                                     */
/*************************************************************************/
#include "core/math/triangulator.h"

#include <math.h>

namespace {

// Exact point equality, both coordinates.
inline bool same_point(const Vector2 &a, const Vector2 &b) {
	// Coordinates are compared without a tolerance, which works because points are copied
	// unchanged between polygons, so a shared corner keeps identical values.
	return a.x == b.x && a.y == b.y;
}

} // namespace

/* TriangulatorPoly */

TriangulatorPoly::TriangulatorPoly() {
	// The pointer has to start out null: Init and assignment go through Clear, which deletes
	// whatever non-null array it finds.
	hole = false;
	numpoints = 0;
	points = nullptr;
}

TriangulatorPoly::~TriangulatorPoly() {
	if (points)
		delete[] points;
}

void TriangulatorPoly::Clear() {
	if (points)
		delete[] points;
	hole = false;
	numpoints = 0;
	points = nullptr;
}

void TriangulatorPoly::Init(long numpoints) {
	// Clear also drops the hole flag, so SetHole must be called after Init, not before it.
	Clear();
	this->numpoints = numpoints;
	points = numpoints > 0 ? new Vector2[numpoints] : nullptr;
	for (long i = 0; i < numpoints; i++)
		points[i] = Vector2(0, 0);
}

void TriangulatorPoly::Triangle(Vector2 &p1, Vector2 &p2, Vector2 &p3) {
	// Init frees the old array before the arguments are read, so they must not refer to points of
	// this same polygon.
	Init(3);
	points[0] = p1;
	points[1] = p2;
	points[2] = p3;
}

TriangulatorPoly::TriangulatorPoly(const TriangulatorPoly &src) {
	// A copy starts with no array of its own, so unlike assignment there is nothing to release
	// first.
	hole = src.hole;
	numpoints = src.numpoints;
	points = numpoints > 0 ? new Vector2[numpoints] : nullptr;
	for (long i = 0; i < numpoints; i++)
		points[i] = src.points[i];
}

TriangulatorPoly &TriangulatorPoly::operator=(const TriangulatorPoly &src) {
	if (&src == this)
		return *this; // self-assignment must not free the source
	Clear();
	hole = src.hole;
	numpoints = src.numpoints;
	points = numpoints > 0 ? new Vector2[numpoints] : nullptr;
	for (long i = 0; i < numpoints; i++)
		points[i] = src.points[i];
	return *this;
}

int TriangulatorPoly::GetOrientation() {
	// Sums the cross products of neighbouring points, which gives twice the signed area; only the
	// sign matters. The square (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2 and yields 1.
	real_t area = 0;
	for (long i1 = 0; i1 < numpoints; i1++) {
		long i2 = i1 + 1;
		if (i2 == numpoints)
			i2 = 0;
		area += points[i1].x * points[i2].y - points[i1].y * points[i2].x;
	}
	if (area > 0)
		return 1;
	if (area < 0)
		return -1;
	return 0;
}

void TriangulatorPoly::SetOrientation(int orientation) {
	// A polygon without area has no winding to correct, so it is left as it is.
	int polyorientation = GetOrientation();
	if (polyorientation && (polyorientation != orientation))
		Invert();
}

void TriangulatorPoly::Invert() {
	if (numpoints == 0)
		return;
	// The reversed order is built in a second array, so point 0 ends up last and references
	// obtained from GetPoint earlier become dangling.
	Vector2 *invpoints = new Vector2[numpoints];
	for (long i = 0; i < numpoints; i++)
		invpoints[i] = points[numpoints - i - 1];
	delete[] points;
	points = invpoints;
}

/* Predicates */

bool TriangulatorPartition::IsConvex(Vector2 &p1, Vector2 &p2, Vector2 &p3) {
	// Cross product of p1-p2 and p1-p3. For (0,0), (1,0), (1,1) it is 1 * 1 - 1 * 0 = 1, a left
	// turn. Collinear points give 0, so they are neither convex here nor reflex in IsReflex, and
	// one test is not the negation of the other.
	real_t tmp = (p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y);
	return tmp > 0;
}

bool TriangulatorPartition::IsReflex(Vector2 &p1, Vector2 &p2, Vector2 &p3) {
	real_t tmp = (p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y);
	return tmp < 0;
}

bool TriangulatorPartition::IsInside(Vector2 &p1, Vector2 &p2, Vector2 &p3, Vector2 &p) {
	// With p in the middle, the test is true when p lies strictly to the right of the edge p1-p2,
	// which is outside a counter-clockwise triangle. A point on the edge gives 0 and is kept as
	// inside.
	if (IsConvex(p1, p, p2))
		return false;
	if (IsConvex(p2, p, p3))
		return false;
	if (IsConvex(p3, p, p1))
		return false;
	return true;
}

bool TriangulatorPartition::InCone(Vector2 &p1, Vector2 &p2, Vector2 &p3, Vector2 &p) {
	// A convex corner opens less than half a turn, so p has to be left of both edges.
	if (IsConvex(p1, p2, p3))
		return IsConvex(p1, p2, p) && IsConvex(p2, p3, p);
	// Reflex or straight corner: the cone is everything left of either edge.
	return IsConvex(p1, p2, p) || IsConvex(p2, p3, p);
}

bool TriangulatorPartition::InCone(PartitionVertex *v, Vector2 &p) {
	return InCone(v->previous->p, v->p, v->next->p, p);
}

int TriangulatorPartition::Intersects(Vector2 &p11, Vector2 &p12, Vector2 &p21, Vector2 &p22) {
	// Segments that merely join at an end point must not count as crossing, otherwise a bridge to
	// a polygon corner would be blocked by the two edges that meet there.
	if (same_point(p11, p21) || same_point(p11, p22) || same_point(p12, p21) || same_point(p12, p22))
		return 0;

	// These are the normals of the two segments. The sign of a dot product with one of them tells
	// on which side of that segment a point lies.
	Vector2 v1ort(p12.y - p11.y, p11.x - p12.x);
	Vector2 v2ort(p22.y - p21.y, p21.x - p22.x);

	Vector2 v = p21 - p11;
	real_t dot21 = v.x * v1ort.x + v.y * v1ort.y;
	v = p22 - p11;
	real_t dot22 = v.x * v1ort.x + v.y * v1ort.y;

	v = p11 - p21;
	real_t dot11 = v.x * v2ort.x + v.y * v2ort.y;
	v = p12 - p21;
	real_t dot12 = v.x * v2ort.x + v.y * v2ort.y;

	// A positive product puts both end points on the same side of the other segment. For
	// (0,0)-(2,0) against (1,-1)-(1,1) the products are -2 * 2 and 2 * -2, both negative, so the
	// segments meet. A zero product, where an end point touches the other line, does not rule out
	// a meeting.
	if (dot11 * dot12 > 0)
		return 0;
	if (dot21 * dot22 > 0)
		return 0;
	return 1;
}

Vector2 TriangulatorPartition::Normalize(const Vector2 &p) {
	real_t n = (real_t)sqrt((double)(p.x * p.x + p.y * p.y));
	// The zero vector has no direction, and dividing by its length would give NaN.
	if (n == 0)
		return Vector2(0, 0);
	return Vector2(p.x / n, p.y / n);
}

real_t TriangulatorPartition::Distance(const Vector2 &p1, const Vector2 &p2) {
	real_t dx = p2.x - p1.x;
	real_t dy = p2.y - p1.y;
	return (real_t)sqrt((double)(dx * dx + dy * dy));
}

/* Hole removal */

int TriangulatorPartition::RemoveHoles(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *outpolys) {
	bool hasholes = false;
	for (List<TriangulatorPoly>::Element *it = inpolys->front(); it; it = it->next()) {
		if (it->get().IsHole()) {
			hasholes = true;
			break;
		}
	}
	if (!hasholes) {
		for (List<TriangulatorPoly>::Element *it = inpolys->front(); it; it = it->next())
			outpolys->push_back(it->get());
		return 1;
	}

	// Joining erases and adds polygons, so it works on a copy and the caller's input list stays
	// unchanged.
	List<TriangulatorPoly> polys;
	for (List<TriangulatorPoly>::Element *it = inpolys->front(); it; it = it->next())
		polys.push_back(it->get());

	while (true) {
		// Rightmost hole point; ties go to the earliest hole and point.
		List<TriangulatorPoly>::Element *holeiter = nullptr;
		// Starting from the rightmost point means that no hole point lies further right. Bridges
		// run strictly to the right from there, so they cannot meet another hole, and the
		// visibility test below may look at outer polygons alone.
		long holepointindex = 0;
		for (List<TriangulatorPoly>::Element *it = polys.front(); it; it = it->next()) {
			TriangulatorPoly &p = it->get();
			// A hole without points has nothing to join (and no point 0).
			if (!p.IsHole() || p.GetNumPoints() == 0)
				continue;
			if (!holeiter) {
				holeiter = it;
				holepointindex = 0;
			}
			for (long i = 0; i < p.GetNumPoints(); i++) {
				if (p.GetPoint(i).x > holeiter->get().GetPoint(holepointindex).x) {
					holeiter = it;
					holepointindex = i;
				}
			}
		}
		if (!holeiter)
			break;

		Vector2 holepoint = holeiter->get().GetPoint(holepointindex);

		// Visible outer point to the right, closest in direction to +x.
		bool pointfound = false;
		List<TriangulatorPoly>::Element *polyiter = nullptr;
		long polypointindex = 0;
		Vector2 bestpolypoint;
		for (List<TriangulatorPoly>::Element *it = polys.front(); it; it = it->next()) {
			TriangulatorPoly &p = it->get();
			if (p.IsHole())
				continue;
			long n = p.GetNumPoints();
			for (long i = 0; i < n; i++) {
				if (p.GetPoint(i).x <= holepoint.x)
					continue;
				// Skips corners whose interior side does not face the hole point, since a bridge
				// from there would leave the polygon.
				if (!InCone(p.GetPoint((i + n - 1) % n), p.GetPoint(i), p.GetPoint((i + 1) % n), holepoint))
					continue;
				Vector2 polypoint = p.GetPoint(i);
				// The direction is compared before the costlier visibility test. The x part of a
				// unit vector is 1 straight to the right and about 0.71 at 45 degrees, so larger
				// is better; on a tie the later visible point replaces the earlier one.
				if (pointfound) {
					Vector2 v1 = Normalize(polypoint - holepoint);
					Vector2 v2 = Normalize(bestpolypoint - holepoint);
					if (v2.x > v1.x)
						continue;
				}
				bool pointvisible = true;
				for (List<TriangulatorPoly>::Element *it2 = polys.front(); it2 && pointvisible; it2 = it2->next()) {
					TriangulatorPoly &q = it2->get();
					if (q.IsHole())
						continue;
					long m = q.GetNumPoints();
					for (long i2 = 0; i2 < m; i2++) {
						Vector2 &linep1 = q.GetPoint(i2);
						Vector2 &linep2 = q.GetPoint((i2 + 1) % m);
						if (Intersects(holepoint, polypoint, linep1, linep2)) {
							pointvisible = false;
							break;
						}
					}
				}
				if (pointvisible) {
					pointfound = true;
					bestpolypoint = polypoint;
					polyiter = it;
					polypointindex = i;
				}
			}
		}

		if (!pointfound)
			return 0;

		// These references point into list elements that are erased below, so the joined polygon
		// must be filled completely before the erasing.
		TriangulatorPoly &hole = holeiter->get();
		TriangulatorPoly &outer = polyiter->get();
		long hn = hole.GetNumPoints();
		long on = outer.GetNumPoints();

		TriangulatorPoly newpoly;
		// The bridge is walked in both directions, so its two end points appear twice. An outer
		// polygon of 4 points joined at point 1 to a triangular hole at its point 2 gives outer 0,
		// 1, hole 2, 0, 1, 2, outer 1, 2, 3: 9 points.
		newpoly.Init(hn + on + 2);
		long k = 0;
		for (long i = 0; i <= polypointindex; i++)
			newpoly[k++] = outer.GetPoint(i);
		for (long i = 0; i <= hn; i++)
			newpoly[k++] = hole.GetPoint((i + holepointindex) % hn);
		for (long i = polypointindex; i < on; i++)
			newpoly[k++] = outer.GetPoint(i);

		polys.erase(holeiter);
		polys.erase(polyiter);
		// The joined polygon carries no hole flag, so later holes can bridge to it. Each pass
		// removes one hole, which ends the loop.
		polys.push_back(newpoly);
	}

	for (List<TriangulatorPoly>::Element *it = polys.front(); it; it = it->next())
		outpolys->push_back(it->get());
	return 1;
}

/* Ear clipping */

void TriangulatorPartition::UpdateVertexReflexity(PartitionVertex *v) {
	v->isConvex = !IsReflex(v->previous->p, v->p, v->next->p);
}

void TriangulatorPartition::UpdateVertex(PartitionVertex *v, PartitionVertex *vertices, long numvertices) {
	PartitionVertex *v1 = v->previous;
	PartitionVertex *v3 = v->next;

	// This test is strict, so a straight corner is not convex here and cannot become an ear with
	// zero area.
	v->isConvex = IsConvex(v1->p, v->p, v3->p);

	Vector2 vec1 = Normalize(v1->p - v->p);
	Vector2 vec3 = Normalize(v3->p - v->p);
	// The dot product of unit vectors is the cosine: 0 for a right angle, 0.5 for 60 degrees.
	v->angle = vec1.x * vec3.x + vec1.y * vec3.y;

	if (!v->isConvex) {
		v->isEar = false;
		return;
	}
	// Clipped vertices are tested too; a point on a corner never blocks.
	v->isEar = true;
	for (long i = 0; i < numvertices; i++) {
		Vector2 &q = vertices[i].p;
		// Coordinates are compared rather than indices because the bridges from RemoveHoles leave
		// several vertices at the same position.
		if (same_point(q, v->p) || same_point(q, v1->p) || same_point(q, v3->p))
			continue;
		if (IsInside(v1->p, v->p, v3->p, q)) {
			v->isEar = false;
			break;
		}
	}
}

int TriangulatorPartition::Triangulate_EC(TriangulatorPoly *poly, List<TriangulatorPoly> *triangles) {
	long numvertices = poly->GetNumPoints();
	if (numvertices < 3)
		return 0;
	if (numvertices == 3) {
		triangles->push_back(*poly);
		return 1;
	}

	PartitionVertex *vertices = new PartitionVertex[numvertices];
	for (long i = 0; i < numvertices; i++) {
		vertices[i].isActive = true;
		vertices[i].isConvex = false;
		vertices[i].isEar = false;
		vertices[i].angle = 0;
		vertices[i].p = poly->GetPoint(i);
		vertices[i].next = &vertices[i == numvertices - 1 ? 0 : i + 1];
		vertices[i].previous = &vertices[i == 0 ? numvertices - 1 : i - 1];
	}
	// Needs a separate pass, since UpdateVertex reads the points and links of vertices that the
	// loop above fills later.
	for (long i = 0; i < numvertices; i++)
		UpdateVertex(&vertices[i], vertices, numvertices);

	TriangulatorPoly triangle;
	// Cutting n - 3 ears leaves three vertices for the last triangle; 5 points give 2 ears and 3
	// triangles in total.
	for (long i = 0; i < numvertices - 3; i++) {
		// Sharpest ear; the lowest index wins ties.
		PartitionVertex *ear = nullptr;
		for (long j = 0; j < numvertices; j++) {
			if (!vertices[j].isActive || !vertices[j].isEar)
				continue;
			if (!ear || vertices[j].angle > ear->angle)
				ear = &vertices[j];
		}
		// Triangles cut before this point stay in the caller's list.
		if (!ear) {
			delete[] vertices;
			return 0;
		}

		triangle.Triangle(ear->previous->p, ear->p, ear->next->p);
		triangles->push_back(triangle);

		// The ear is unlinked from its neighbours but keeps its own pointers, which the updates
		// below still follow.
		ear->isActive = false;
		ear->previous->next = ear->next;
		ear->next->previous = ear->previous;

		// After the last ear the remaining three vertices are emitted directly, so their state no
		// longer matters.
		if (i == numvertices - 4)
			break;

		UpdateVertex(ear->previous, vertices, numvertices);
		UpdateVertex(ear->next, vertices, numvertices);
	}
	for (long i = 0; i < numvertices; i++) {
		if (vertices[i].isActive) {
			triangle.Triangle(vertices[i].previous->p, vertices[i].p, vertices[i].next->p);
			triangles->push_back(triangle);
			break;
		}
	}

	delete[] vertices;
	return 1;
}

int TriangulatorPartition::Triangulate_EC(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *triangles) {
	List<TriangulatorPoly> outpolys;
	// Ear clipping handles a single ring, so holes must first be merged into their outer polygons.
	if (!RemoveHoles(inpolys, &outpolys))
		return 0;
	for (List<TriangulatorPoly>::Element *it = outpolys.front(); it; it = it->next()) {
		if (!Triangulate_EC(&it->get(), triangles))
			return 0;
	}
	return 1;
}

/* Hertel-Mehlhorn convex partition */

int TriangulatorPartition::ConvexPartition_HM(TriangulatorPoly *poly, List<TriangulatorPoly> *parts) {
	// A polygon without reflex corners is already convex.
	long n = poly->GetNumPoints();
	bool reflex = false;
	for (long i11 = 0; i11 < n; i11++) {
		long i12 = i11 == 0 ? n - 1 : i11 - 1;
		long i13 = i11 == n - 1 ? 0 : i11 + 1;
		if (IsReflex(poly->GetPoint(i12), poly->GetPoint(i11), poly->GetPoint(i13))) {
			reflex = true;
			break;
		}
	}
	if (!reflex) {
		parts->push_back(*poly);
		return 1;
	}

	List<TriangulatorPoly> pieces;
	if (!Triangulate_EC(poly, &pieces))
		return 0;

	// Merges neighbouring pieces across shared edges. A piece looks for partners only behind
	// itself in the list, and it grows in place while the partner is erased.
	for (List<TriangulatorPoly>::Element *iter1 = pieces.front(); iter1; iter1 = iter1->next()) {
		TriangulatorPoly *poly1 = &iter1->get();
		for (long i11 = 0; i11 < poly1->GetNumPoints(); i11++) {
			long n1 = poly1->GetNumPoints();
			Vector2 d1 = poly1->GetPoint(i11);
			long i12 = (i11 + 1) % n1;
			Vector2 d2 = poly1->GetPoint(i12);

			// The piece on the other side of the edge d1-d2, if any.
			List<TriangulatorPoly>::Element *iter2 = nullptr;
			long i21 = 0, i22 = 0;
			for (List<TriangulatorPoly>::Element *it = iter1->next(); it && !iter2; it = it->next()) {
				TriangulatorPoly &p2 = it->get();
				long n2 = p2.GetNumPoints();
				for (long j = 0; j < n2; j++) {
					// Pieces with the same winding run along a shared edge in opposite directions,
					// so the partner must contain d2 followed directly by d1.
					if (!same_point(d2, p2.GetPoint(j)))
						continue;
					long jn = (j + 1) % n2;
					if (!same_point(d1, p2.GetPoint(jn)))
						continue;
					iter2 = it;
					i21 = j;
					i22 = jn;
					break;
				}
			}
			if (!iter2)
				continue;

			TriangulatorPoly *poly2 = &iter2->get();
			long n2 = poly2->GetNumPoints();

			// Both end corners must stay strictly convex after the merge.
			Vector2 p1 = poly1->GetPoint(i11 == 0 ? n1 - 1 : i11 - 1);
			// First the corner at d1: it is entered from poly1 and left along poly2.
			Vector2 p2 = d1;
			Vector2 p3 = poly2->GetPoint(i22 == n2 - 1 ? 0 : i22 + 1);
			if (!IsConvex(p1, p2, p3))
				continue;
			p2 = d2;
			p3 = poly1->GetPoint(i12 == n1 - 1 ? 0 : i12 + 1);
			p1 = poly2->GetPoint(i21 == 0 ? n2 - 1 : i21 - 1);
			if (!IsConvex(p1, p2, p3))
				continue;

			TriangulatorPoly newpoly;
			// The two end points of the shared edge are in both pieces and are stored once; two
			// triangles give 3 + 3 - 2 = 4 points.
			newpoly.Init(n1 + n2 - 2);
			long k = 0;
			// Takes poly1 from d2 up to the point before d1, then poly2 from d1 up to the point
			// before d2, which keeps the winding.
			for (long j = i12; j != i11; j = (j + 1) % n1)
				newpoly[k++] = poly1->GetPoint(j);
			for (long j = i22; j != i21; j = (j + 1) % n2)
				newpoly[k++] = poly2->GetPoint(j);

			// The partner stands behind iter1, so erasing it leaves the outer walk intact; poly2
			// must not be used afterwards.
			pieces.erase(iter2);
			iter1->get() = newpoly;
			poly1 = &iter1->get();
			i11 = -1; // rescan the merged piece from its first edge
		}
	}

	for (List<TriangulatorPoly>::Element *it = pieces.front(); it; it = it->next())
		parts->push_back(it->get());
	return 1;
}

int TriangulatorPartition::ConvexPartition_HM(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *parts) {
	List<TriangulatorPoly> outpolys;
	if (!RemoveHoles(inpolys, &outpolys))
		return 0;
	for (List<TriangulatorPoly>::Element *it = outpolys.front(); it; it = it->next()) {
		if (!ConvexPartition_HM(&it->get(), parts))
			return 0;
	}
	return 1;
}
