/*************************************************************************/
/*  triangulator_optimal.cpp                                             */
/*************************************************************************/
// Dynamic programming partitions over point pairs: minimum-weight
// triangulation and Keil-Snoeyink minimum convex partition.

#include "core/math/triangulator.h"

#include <algorithm>
#include <vector>

namespace {

// Both partitioners fill a table for point pairs (i, k), i < k, where each entry describes the
// chain of polygon points from i to k closed by the chord between them. Short spans are solved
// first because a wider one is built by splitting at a point between its ends. The answer for the
// whole polygon sits at (0, n-1), and a walk from there back through the recorded splits produces
// the output pieces. One table minimises total diagonal length, the other the number of diagonals.
// NO_PARTITION is the starting weight of a pair with no split found yet.
const long NO_PARTITION = 2147483647;

} // namespace

// Expects 0 <= i < j < n, so i + 1 and j - 1 need no wrap-around while the other two neighbours
// do. The chord has to pass the corner test at both ends before the slower scan over the edges.
bool TriangulatorPartition::IsDiagonal(Vector2 *points, long n, long i, long j) {
	long iprev = i == 0 ? n - 1 : i - 1;
	long inext = i + 1;
	if (!InCone(points[iprev], points[i], points[inext], points[j]))
		return false;
	long jprev = j - 1;
	long jnext = j == n - 1 ? 0 : j + 1;
	if (!InCone(points[jprev], points[j], points[jnext], points[i]))
		return false;
	// The edges that meet at i or j are scanned too, so a chord can pass only if Intersects does
	// not count a shared endpoint as a crossing.
	for (long k = 0; k < n; k++) {
		long k2 = k == n - 1 ? 0 : k + 1;
		if (Intersects(points[i], points[j], points[k], points[k2]))
			return false;
	}
	return true;
}

int TriangulatorPartition::Triangulate_OPT(TriangulatorPoly *poly, List<TriangulatorPoly> *triangles) {
	long n = poly->GetNumPoints();
	// Fewer than three points carry no triangle; refusing them also keeps
	// the table indices in range.
	if (n < 3)
		return 0;
	Vector2 *points = poly->GetPoints();

	// Row j holds the pairs (i, j) for i < j.
	DPState **dpstates = new DPState *[n];
	dpstates[0] = nullptr;
	for (long j = 1; j < n; j++)
		dpstates[j] = new DPState[j];

	for (long i = 0; i < n - 1; i++) {
		for (long j = i + 1; j < n; j++) {
			DPState &s = dpstates[j][i];
			s.visible = true;
			s.weight = 0;
			s.bestvertex = -1;
			if (j != i + 1)
				s.visible = IsDiagonal(points, n, i, j);
		}
	}
	// Pair (0, n-1) is the polygon's closing edge, not an interior chord, so the IsDiagonal result
	// stored above is overridden. It must be visible because it is the root of the program.
	dpstates[n - 1][0].visible = true;
	dpstates[n - 1][0].weight = 0;
	dpstates[n - 1][0].bestvertex = -1;

	int ret = 1;
	// Widening the gap step by step guarantees that (i, k) and (k, j) are final before (i, j)
	// reads them.
	for (long gap = 2; gap < n && ret; gap++) {
		for (long i = 0; i < n - gap; i++) {
			long j = i + gap;
			if (!dpstates[j][i].visible)
				continue;
			long bestvertex = -1;
			real_t minweight = 0;
			for (long k = i + 1; k < j; k++) {
				if (!dpstates[k][i].visible || !dpstates[j][k].visible)
					continue;
				// Polygon edges cost nothing, since they are present in every triangulation. On a
				// unit square, pair (0, 3) costs 1.414 with k = 1 (diagonal 1-3) and the same with
				// k = 2 (diagonal 0-2); the strict comparison below keeps k = 1.
				real_t d1 = k <= i + 1 ? 0 : Distance(points[i], points[k]);
				real_t d2 = j <= k + 1 ? 0 : Distance(points[k], points[j]);
				real_t weight = dpstates[k][i].weight + dpstates[j][k].weight + d1 + d2;
				if (bestvertex == -1 || weight < minweight) {
					bestvertex = k;
					minweight = weight;
				}
			}
			if (bestvertex == -1) {
				ret = 0;
				break;
			}
			dpstates[j][i].bestvertex = bestvertex;
			dpstates[j][i].weight = minweight;
		}
	}

	if (ret) {
		List<Diagonal> diagonals; // first in, first out
		diagonals.push_back(Diagonal{ 0, n - 1 });
		TriangulatorPoly triangle;
		while (!diagonals.empty()) {
			Diagonal d = diagonals.front()->get();
			diagonals.pop_front();
			long k = dpstates[d.index2][d.index1].bestvertex;
			if (k == -1) {
				ret = 0;
				break;
			}
			triangle.Triangle(points[d.index1], points[k], points[d.index2]);
			triangles->push_back(triangle);
			// Polygon edges are not queued: their bestvertex stays -1, which the loop would take
			// for a failure.
			if (k > d.index1 + 1)
				diagonals.push_back(Diagonal{ d.index1, k });
			if (d.index2 > k + 1)
				diagonals.push_back(Diagonal{ k, d.index2 });
		}
	}

	for (long j = 1; j < n; j++)
		delete[] dpstates[j];
	delete[] dpstates;
	return ret;
}

// Keeps the lowest weight for (a, b) and, among equal weights, only the narrowest pairs. Both
// indices rise strictly towards the front of the list. With (2, 5) in front, an equal-weight (3,
// 4) replaces it, (3, 6) is put before it, and (2, 4) is dropped. Callers offer split points in
// ascending order.
void TriangulatorPartition::UpdateState(long a, long b, long w, long i, long j, DPState2 **dpstates) {
	DPState2 &s = dpstates[a][b];
	if (w > s.weight)
		return;
	List<Diagonal> &pairs = s.pairs;
	if (w < s.weight) {
		pairs.clear();
		pairs.push_front(Diagonal{ i, j });
		s.weight = w;
		return;
	}
	if (!pairs.empty() && i <= pairs.front()->get().index1)
		return;
	while (!pairs.empty() && pairs.front()->get().index2 >= j)
		pairs.pop_front();
	pairs.push_front(Diagonal{ i, j });
}

// Tries j as the split of (i, k) for an i not marked convex. A chord (j, k) costs one diagonal. A
// chord (i, j) is free if the piece behind it can be extended to k without a reflex corner at j or
// i; top then names that piece's point next to i. Otherwise it costs one and top stays j. For (0,
// 3) split at 2, where (0, 2) holds (1, 1), convex corners give weight 0 and pair (1, 2): one
// four-sided piece.
void TriangulatorPartition::TypeA(long i, long j, long k, PartitionVertex *vertices, DPState2 **dpstates) {
	if (!dpstates[i][j].visible)
		return;
	long top = j;
	long w = dpstates[i][j].weight;
	if (k - j > 1) {
		if (!dpstates[j][k].visible)
			return;
		w += dpstates[j][k].weight + 1;
	}
	if (j - i > 1) {
		List<Diagonal>::Element *last = nullptr;
		// The back holds the smallest index1. The walk goes towards the front and stops at the
		// first pair that would make j reflex, leaving last on the final pair that fits.
		for (List<Diagonal>::Element *e = dpstates[i][j].pairs.back(); e; e = e->prev()) {
			if (IsReflex(vertices[e->get().index2].p, vertices[j].p, vertices[k].p))
				break;
			last = e;
		}
		if (!last)
			w++;
		else if (IsReflex(vertices[k].p, vertices[i].p, vertices[last->get().index1].p))
			w++;
		else
			top = last->get().index1;
	}
	UpdateState(i, k, w, top, j, dpstates);
}

// Mirror of TypeA for a convex i and a k not marked convex: here (i, j) is the chord that is
// always paid for, and the piece behind (j, k) may be extended to i. The list is read from the
// front, and the split point is stored as index1 instead of index2.
void TriangulatorPartition::TypeB(long i, long j, long k, PartitionVertex *vertices, DPState2 **dpstates) {
	if (!dpstates[j][k].visible)
		return;
	long top = j;
	long w = dpstates[j][k].weight;
	if (j - i > 1) {
		if (!dpstates[i][j].visible)
			return;
		w += dpstates[i][j].weight + 1;
	}
	if (k - j > 1) {
		List<Diagonal>::Element *e = dpstates[j][k].pairs.front();
		if (!e || IsReflex(vertices[i].p, vertices[j].p, vertices[e->get().index1].p)) {
			w++;
		} else {
			List<Diagonal>::Element *last = e;
			for (; e; e = e->next()) {
				if (IsReflex(vertices[i].p, vertices[j].p, vertices[e->get().index1].p))
					break;
				last = e;
			}
			if (IsReflex(vertices[last->get().index2].p, vertices[k].p, vertices[i].p))
				w++;
			else
				top = last->get().index2;
		}
	}
	UpdateState(i, k, w, j, top, dpstates);
}

int TriangulatorPartition::ConvexPartition_OPT(TriangulatorPoly *poly, List<TriangulatorPoly> *parts) {
	long n = poly->GetNumPoints();
	if (n == 0)
		return 0; // nothing to partition
	if (n < 3)
		return 1;

	// A polygon without reflex corners is its own partition. The dynamic
	// program below cannot return it for a triangle or for straight corners
	// next to point 0, so it is answered here.
	bool reflex = false;
	for (long i = 0; i < n && !reflex; i++) {
		long iprev = i == 0 ? n - 1 : i - 1;
		long inext = i == n - 1 ? 0 : i + 1;
		reflex = IsReflex(poly->GetPoint(iprev), poly->GetPoint(i), poly->GetPoint(inext));
	}
	if (!reflex) {
		parts->push_back(*poly);
		return 1;
	}

	Vector2 *points = poly->GetPoints();
	PartitionVertex *vertices = new PartitionVertex[n];
	for (long i = 0; i < n; i++) {
		vertices[i].isActive = true;
		vertices[i].isConvex = false;
		vertices[i].isEar = false;
		vertices[i].angle = 0;
		vertices[i].p = points[i];
		vertices[i].next = &vertices[i == n - 1 ? 0 : i + 1];
		vertices[i].previous = &vertices[i == 0 ? n - 1 : i - 1];
	}
	for (long i = 1; i < n; i++)
		UpdateVertexReflexity(&vertices[i]);

	// Indexed [i][k] with the smaller point first, the reverse of the table in Triangulate_OPT.
	DPState2 **dpstates = new DPState2 *[n];
	for (long i = 0; i < n; i++)
		dpstates[i] = new DPState2[n];

	for (long i = 0; i < n - 1; i++) {
		for (long j = i + 1; j < n; j++) {
			DPState2 &s = dpstates[i][j];
			s.visible = true;
			s.weight = j == i + 1 ? 0 : NO_PARTITION;
			if (j != i + 1) {
				s.visible = InCone(&vertices[i], points[j]) && InCone(&vertices[j], points[i]);
				for (long k = 0; k < n && s.visible; k++) {
					long k2 = k == n - 1 ? 0 : k + 1;
					if (Intersects(points[i], points[j], points[k], points[k2]))
						s.visible = false;
				}
			}
		}
	}
	for (long i = 0; i < n - 2; i++) {
		if (!dpstates[i][i + 2].visible)
			continue;
		// Three consecutive points form one triangle with no inner diagonal. Equal indices in a
		// pair mean that the piece ends at that side instead of continuing through it.
		dpstates[i][i + 2].weight = 0;
		dpstates[i][i + 2].pairs.push_back(Diagonal{ i + 1, i + 1 });
	}
	dpstates[0][n - 1].visible = true;
	vertices[0].isConvex = false; // every sub-problem starts from point 0

	// Each gap takes two passes: pairs whose i is not convex, then pairs with a convex i and a
	// non-convex k. Pairs with two convex ends are skipped and keep NO_PARTITION beyond gap 2, so
	// the loops must not use them as sub-problems.
	for (long gap = 3; gap < n; gap++) {
		for (long i = 0; i < n - gap; i++) {
			if (vertices[i].isConvex)
				continue;
			long k = i + gap;
			if (!dpstates[i][k].visible)
				continue;
			if (!vertices[k].isConvex) {
				for (long j = i + 1; j < k; j++)
					TypeA(i, j, k, vertices, dpstates);
			} else {
				// With k convex, a chord (j, k) needs a non-convex j. The split at k - 1 is exempt
				// because (k - 1, k) is a polygon edge; i + 1 gets the same treatment in the TypeB
				// pass.
				for (long j = i + 1; j < k - 1; j++) {
					if (!vertices[j].isConvex)
						TypeA(i, j, k, vertices, dpstates);
				}
				TypeA(i, k - 1, k, vertices, dpstates);
			}
		}
		for (long k = gap; k < n; k++) {
			if (vertices[k].isConvex)
				continue;
			long i = k - gap;
			if (!vertices[i].isConvex || !dpstates[i][k].visible)
				continue;
			TypeB(i, i + 1, k, vertices, dpstates);
			for (long j = i + 2; j < k; j++) {
				if (!vertices[j].isConvex)
					TypeB(i, j, k, vertices, dpstates);
			}
		}
	}

	// Trace the chosen pairs (last in, first out).
	int ret = 1;
	std::vector<Diagonal> stack;
	stack.push_back(Diagonal{ 0, n - 1 });
	while (!stack.empty() && ret) {
		Diagonal d = stack.back();
		stack.pop_back();
		long i = d.index1, j = d.index2;
		if (j - i <= 1)
			continue;
		List<Diagonal> &pairs = dpstates[i][j].pairs;
		if (pairs.empty()) {
			ret = 0;
			break;
		}
		if (!vertices[i].isConvex) {
			Diagonal e = pairs.back()->get();
			long m = e.index2;
			stack.push_back(Diagonal{ m, j });
			if (m - i > 1) {
				if (e.index1 != e.index2) {
					List<Diagonal> &pairs2 = dpstates[i][m].pairs;
					// The piece continues through (i, m), so its list is trimmed until the back
					// entry is the one this choice was built on. This happens before (i, m) is
					// popped, and the output stage reads the same back entry.
					while (!pairs2.empty() && pairs2.back()->get().index1 != e.index1)
						pairs2.pop_back();
					if (pairs2.empty()) {
						ret = 0;
						break;
					}
				}
				stack.push_back(Diagonal{ i, m });
			}
		} else {
			Diagonal e = pairs.front()->get();
			long m = e.index1;
			stack.push_back(Diagonal{ i, m });
			if (j - m > 1) {
				if (e.index1 != e.index2) {
					List<Diagonal> &pairs2 = dpstates[m][j].pairs;
					while (!pairs2.empty() && pairs2.front()->get().index2 != e.index2)
						pairs2.pop_front();
					if (pairs2.empty()) {
						ret = 0;
						break;
					}
				}
				stack.push_back(Diagonal{ m, j });
			}
		}
	}

	if (ret) {
		// Emit one piece per real diagonal, breadth first from (0, n-1).
		List<Diagonal> diagonals;
		diagonals.push_back(Diagonal{ 0, n - 1 });
		while (!diagonals.empty()) {
			Diagonal d = diagonals.front()->get();
			diagonals.pop_front();
			if (d.index2 - d.index1 <= 1)
				continue;
			std::vector<long> indices;
			indices.push_back(d.index1);
			indices.push_back(d.index2);
			List<Diagonal> diagonals2;
			diagonals2.push_back(d);
			while (!diagonals2.empty()) {
				Diagonal d2 = diagonals2.front()->get();
				diagonals2.pop_front();
				long a = d2.index1, b = d2.index2;
				if (b - a <= 1)
					continue;
				List<Diagonal> &pairs = dpstates[a][b].pairs;
				if (pairs.empty())
					continue; // the trace above visited every such pair
				// A real side starts a new piece through diagonals; a side that is not real goes
				// to diagonals2 and adds its points to the current piece.
				bool ijreal = true, jkreal = true;
				long m;
				if (!vertices[a].isConvex) {
					Diagonal e = pairs.back()->get();
					m = e.index2;
					ijreal = e.index1 == e.index2;
				} else {
					Diagonal e = pairs.front()->get();
					m = e.index1;
					jkreal = e.index1 == e.index2;
				}
				(ijreal ? diagonals : diagonals2).push_back(Diagonal{ a, m });
				(jkreal ? diagonals : diagonals2).push_back(Diagonal{ m, b });
				indices.push_back(m);
			}
			// Points are collected in split order, for example 0, 3, 2, 1. Ascending index order
			// restores the polygon's own winding.
			std::sort(indices.begin(), indices.end());
			TriangulatorPoly piece;
			piece.Init((long)indices.size());
			for (size_t k = 0; k < indices.size(); k++)
				piece[(int)k] = points[indices[k]];
			parts->push_back(piece);
		}
	}

	// Failures above only set ret and leave their loops, so the tables are released on those paths
	// too.
	for (long i = 0; i < n; i++)
		delete[] dpstates[i];
	delete[] dpstates;
	delete[] vertices;
	return ret;
}
