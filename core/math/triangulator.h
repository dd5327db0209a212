/*************************************************************************/
/*  triangulator.h                                                       */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_TRIANGULATOR_H
#define VARLO_CORE_MATH_TRIANGULATOR_H

// Polygon partitioning: hole removal, ear-clipping triangulation and
// Hertel-Mehlhorn convex partition. Outer polygons run counter-clockwise
// (y up), holes clockwise with the hole flag set. Operations return 1 on
// success and 0 on failure and append their pieces to the caller's list.

#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/set.h"

/// A closed polygon owning its points; copies are deep.
class TriangulatorPoly {
protected:
	Vector2 *points;
	long numpoints;
	bool hole;

public:
	/// Empty polygon, hole flag clear.
	TriangulatorPoly();
	/// Frees the points.
	~TriangulatorPoly();
	/// Deep copy.
	TriangulatorPoly(const TriangulatorPoly &src);
	/// Deep copy after Clear.
	TriangulatorPoly &operator=(const TriangulatorPoly &src);

	/// Number of points.
	long GetNumPoints() { return numpoints; }
	/// Whether this polygon is a hole of another one.
	bool IsHole() { return hole; }
	/// Sets the hole flag.
	void SetHole(bool hole) { this->hole = hole; }
	/// Point i, unchecked.
	Vector2 &GetPoint(long i) { return points[i]; }
	/// The point array (null when empty).
	Vector2 *GetPoints() { return points; }
	/// Point i, unchecked.
	Vector2 &operator[](int i) { return points[i]; }

	/// Frees the points: count 0, hole flag clear.
	void Clear();
	/// Clear, then numpoints points at (0, 0).
	void Init(long numpoints);
	/// The triangle p1, p2, p3.
	void Triangle(Vector2 &p1, Vector2 &p2, Vector2 &p3);
	/// Reverses the point order; the hole flag is kept.
	void Invert();
	/// 1 counter-clockwise, -1 clockwise, 0 no area.
	int GetOrientation();
	/// Reverses the points when oriented (code != 0) against orientation.
	void SetOrientation(int orientation);
};

/// Stateless partitioner; make one on the stack and call an operation.
class TriangulatorPartition {
protected:
	/// One polygon corner in a ring of remaining corners.
	struct PartitionVertex {
		bool isActive;
		bool isConvex;
		bool isEar;
		Vector2 p;
		real_t angle; // cosine of the corner angle: larger is sharper
		PartitionVertex *previous;
		PartitionVertex *next;
	};

	/// A segment between two polygon points, by index.
	struct Diagonal {
		long index1;
		long index2;
	};

	/// Minimum-weight triangulation state of the pair (i, j).
	struct DPState {
		bool visible;
		real_t weight; // total diagonal length of the sub-polygon
		long bestvertex; // apex on the segment; -1 when none
	};

	/// A vertex of the monotone sweep; neighbours by index.
	struct MonotoneVertex {
		Vector2 p;
		long previous;
		long next;
	};

	/// Sweep order: true when vertex a comes first (higher, then righter).
	struct VertexSorter {
		MonotoneVertex *vertices = nullptr;
		bool operator()(long index1, long index2) const {
			const Vector2 &a = vertices[index1].p;
			const Vector2 &b = vertices[index2].p;
			return a.y > b.y || (a.y == b.y && a.x > b.x);
		}
	};

	/// An edge crossing the sweep line with the inside on its +x side.
	struct ScanLineEdge {
		mutable long index; // start vertex; not part of the order
		Vector2 p1;
		Vector2 p2;

		/// p1, p2, p3 turn strictly counter-clockwise.
		static bool IsConvex(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3) {
			real_t tmp = (p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y);
			return tmp > 0;
		}
		/// Left-to-right order along the sweep line.
		bool operator<(const ScanLineEdge &other) const {
			if (other.p1.y == other.p2.y) {
				if (p1.y == p2.y)
					return p1.y < other.p1.y;
				return IsConvex(p1, p2, other.p1);
			}
			if (p1.y == p2.y || p1.y < other.p1.y)
				return !IsConvex(other.p1, other.p2, p1);
			return IsConvex(p1, p2, other.p1);
		}
	};

	typedef Set<ScanLineEdge>::Element *EdgeHandle;

	/// Fewest-pieces convex partition state of the pair (i, j).
	struct DPState2 {
		bool visible;
		long weight; // diagonal count; 2147483647 when none found yet
		List<Diagonal> pairs; // narrowest pairs; both indices fall front to back
	};

public:
	/// p1, p2, p3 turn strictly counter-clockwise.
	bool IsConvex(Vector2 &p1, Vector2 &p2, Vector2 &p3);
	/// p1, p2, p3 turn strictly clockwise.
	bool IsReflex(Vector2 &p1, Vector2 &p2, Vector2 &p3);
	/// p inside or on the border of the counter-clockwise triangle p1, p2, p3.
	bool IsInside(Vector2 &p1, Vector2 &p2, Vector2 &p3, Vector2 &p);
	/// p inside the cone of the corner p2 (from p1, towards p3); boundary
	/// lines of a convex corner's cone are outside.
	bool InCone(Vector2 &p1, Vector2 &p2, Vector2 &p3, Vector2 &p);
	/// 1 when the segments meet (collinear ones always do), 0 when apart or
	/// sharing an end point.
	int Intersects(Vector2 &p11, Vector2 &p12, Vector2 &p21, Vector2 &p22);
	/// p divided by its length; (0, 0) for a zero vector.
	Vector2 Normalize(const Vector2 &p);
	/// Euclidean distance.
	real_t Distance(const Vector2 &p1, const Vector2 &p2);

	/// Joins every hole to an outer polygon by a bridge; 0 when some hole
	/// has no visible bridge point (nothing appended then).
	int RemoveHoles(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *outpolys);

protected:
	/// InCone at the vertex v, between its ring neighbours.
	bool InCone(PartitionVertex *v, Vector2 &p);
	/// isConvex = not reflex (straight corners count as convex).
	void UpdateVertexReflexity(PartitionVertex *v);
	/// Recomputes isConvex, angle and isEar of v.
	void UpdateVertex(PartitionVertex *v, PartitionVertex *vertices, long numvertices);

	/// p1 comes later in the sweep than p2 (lower y, then lower x).
	bool Below(Vector2 &p1, Vector2 &p2);
	/// Splits the sweep rings along index1-index2 with two vertex copies.
	void AddDiagonal(MonotoneVertex *vertices, long *numvertices, long index1, long index2,
			char *vertextypes, EdgeHandle *edgeTreeIterators, Set<ScanLineEdge> *edgeTree, long *helpers);
	/// Inserts the edge from vertex index to its successor; NULL when an
	/// equal edge is already in the tree (malformed input: two edges the
	/// sweep order cannot tell apart would share one handle).
	EdgeHandle InsertEdge(Set<ScanLineEdge> &edgeTree, MonotoneVertex *vertices, long index);
	/// The tree edge directly left of p, or NULL when there is none.
	EdgeHandle EdgeLeftOf(Set<ScanLineEdge> &edgeTree, const Vector2 &p);

	/// Whether the pair (i, j), j > i + 1, is a diagonal of the polygon.
	bool IsDiagonal(Vector2 *points, long numpoints, long i, long j);
	/// Offers the pair (i, j) with weight w to the state of (a, b).
	void UpdateState(long a, long b, long w, long i, long j, DPState2 **dpstates);
	/// Transition through the corner at j, seen from the reflex point i.
	void TypeA(long i, long j, long k, PartitionVertex *vertices, DPState2 **dpstates);
	/// Transition through the corner at j, towards the reflex point k.
	void TypeB(long i, long j, long k, PartitionVertex *vertices, DPState2 **dpstates);

public:
	/// Ear clipping, sharpest ear first; triangles keep the winding.
	int Triangulate_EC(TriangulatorPoly *poly, List<TriangulatorPoly> *triangles);
	/// Hole removal, then ear clipping of every resulting polygon.
	int Triangulate_EC(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *triangles);
	/// Hertel-Mehlhorn convex partition; a convex polygon is passed through.
	int ConvexPartition_HM(TriangulatorPoly *poly, List<TriangulatorPoly> *parts);
	/// Hole removal, then the convex partition of every resulting polygon.
	int ConvexPartition_HM(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *parts);

	/// Minimum total diagonal length triangulation (no holes).
	int Triangulate_OPT(TriangulatorPoly *poly, List<TriangulatorPoly> *triangles);
	/// Fewest convex pieces using only the polygon's points (no holes); a
	/// polygon without reflex corners is its own single piece.
	int ConvexPartition_OPT(TriangulatorPoly *poly, List<TriangulatorPoly> *parts);

	/// Splits polygons (outer counter-clockwise, holes clockwise, the hole
	/// flag ignored) into pieces monotone in y.
	int MonotonePartition(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *monotonePolys);
	/// Triangulates one y-monotone polygon in linear time.
	int TriangulateMonotone(TriangulatorPoly *inPoly, List<TriangulatorPoly> *triangles);
	/// Monotone partition, then triangulation of every piece.
	int Triangulate_MONO(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *triangles);
	/// The list form on a one-element list.
	int Triangulate_MONO(TriangulatorPoly *poly, List<TriangulatorPoly> *triangles);
};

#endif // VARLO_CORE_MATH_TRIANGULATOR_H
