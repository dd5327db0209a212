/*************************************************************************/
/*  triangulator_monotone.cpp                                            */
/*************************************************************************/
// Sweep-line partition into y-monotone pieces (start, end, split, merge and
// regular vertices; edges crossing the sweep line kept in an ordered set
// with a helper vertex each) and the linear stack triangulation of a
// monotone piece.

#include "core/math/triangulator.h"
#include "core/sort.h"

#include <vector>

namespace {

// Start and split vertices have both neighbours later in the sweep, end and merge vertices have
// both earlier; the turn at the vertex separates the two kinds in each pair. Everything else is
// regular.
enum {
	TRIANGULATOR_VERTEXTYPE_REGULAR = 0,
	TRIANGULATOR_VERTEXTYPE_START = 1,
	TRIANGULATOR_VERTEXTYPE_END = 2,
	TRIANGULATOR_VERTEXTYPE_SPLIT = 3,
	TRIANGULATOR_VERTEXTYPE_MERGE = 4,
};

} // namespace

bool TriangulatorPartition::Below(Vector2 &p1, Vector2 &p2) {
	// Equal heights are ordered by x, so a horizontal edge still has an upper and a lower end:
	// (1,5) is below (2,5). Two identical points are not below each other in either direction.
	if (p1.y < p2.y)
		return true;
	if (p1.y == p2.y && p1.x < p2.x)
		return true;
	return false;
}

void TriangulatorPartition::AddDiagonal(MonotoneVertex *vertices, long *numvertices, long index1, long index2,
		char *vertextypes, EdgeHandle *edgeTreeIterators, Set<ScanLineEdge> *edgeTree, long *helpers) {
	(void)edgeTree; // edges are reached through their handles
	// Both arrays' owners must leave two free slots. The copy of index1 lands in the first one,
	// which is why callers find it at newnumvertices - 2 afterwards.
	long newindex1 = *numvertices;
	long newindex2 = newindex1 + 1;
	*numvertices += 2;

	vertices[newindex1].p = vertices[index1].p;
	vertices[newindex2].p = vertices[index2].p;

	// The copies take over the outgoing edges, while the originals keep their incoming ones. This
	// has to happen before the originals' next links are overwritten below, or the old successors
	// would be lost.
	vertices[newindex2].next = vertices[index2].next;
	vertices[newindex1].next = vertices[index1].next;

	vertices[vertices[index2].next].previous = newindex2;
	vertices[vertices[index1].next].previous = newindex1;

	// The diagonal now exists once in each direction: index1 leads to the copy of index2, and
	// index2 leads to the copy of index1.
	vertices[index1].next = newindex2;
	vertices[newindex2].previous = index1;

	vertices[index2].next = newindex1;
	vertices[newindex1].previous = index2;

	// The copies start the edges their originals started.
	vertextypes[newindex1] = vertextypes[index1];
	edgeTreeIterators[newindex1] = edgeTreeIterators[index1];
	helpers[newindex1] = helpers[index1];
	// The tree entry is relabelled in place, which leaves its position valid because the index
	// takes no part in the ordering. Callers must therefore read the index from the handle again
	// after this call.
	if (edgeTreeIterators[newindex1])
		edgeTreeIterators[newindex1]->get().index = newindex1;
	vertextypes[newindex2] = vertextypes[index2];
	edgeTreeIterators[newindex2] = edgeTreeIterators[index2];
	helpers[newindex2] = helpers[index2];
	if (edgeTreeIterators[newindex2])
		edgeTreeIterators[newindex2]->get().index = newindex2;
}

TriangulatorPartition::EdgeHandle TriangulatorPartition::InsertEdge(Set<ScanLineEdge> &edgeTree, MonotoneVertex *vertices, long index) {
	ScanLineEdge edge;
	edge.p1 = vertices[index].p;
	// The end point comes from the current next link, so after a diagonal the edge must be
	// inserted for the copy that owns the outgoing edge.
	edge.p2 = vertices[vertices[index].next].p;
	edge.index = index;
	// An unchanged size reveals that the set already held an equal edge.
	int before = edgeTree.size();
	EdgeHandle handle = edgeTree.insert(edge);
	return edgeTree.size() == before ? nullptr : handle;
}

TriangulatorPartition::EdgeHandle TriangulatorPartition::EdgeLeftOf(Set<ScanLineEdge> &edgeTree, const Vector2 &p) {
	// The search key is an edge of zero length with both ends at p, so the tree's own ordering
	// places the point among the edges.
	ScanLineEdge key;
	key.index = -1;
	key.p1 = p;
	key.p2 = p;
	EdgeHandle first = edgeTree.front();
	if (!first)
		return nullptr;
	// This finds the first edge not ordered before p, so its predecessor is the nearest one on the
	// left. No such edge means that they are all left of p, and the last is the nearest.
	EdgeHandle lb = edgeTree.lower_bound(key);
	if (!lb)
		return edgeTree.back();
	if (lb == first)
		return nullptr;
	return lb->prev();
}

int TriangulatorPartition::MonotonePartition(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *monotonePolys) {
	long numvertices = 0;
	for (List<TriangulatorPoly>::Element *it = inpolys->front(); it; it = it->next())
		numvertices += it->get().GetNumPoints();
	if (numvertices == 0)
		return 1;

	// A diagonal adds two vertices, so this leaves room for as many diagonals as there are input
	// vertices.
	long maxnumvertices = numvertices * 3;
	MonotoneVertex *vertices = new MonotoneVertex[maxnumvertices];
	long newnumvertices = numvertices;

	long polystartindex = 0;
	for (List<TriangulatorPoly>::Element *it = inpolys->front(); it; it = it->next()) {
		TriangulatorPoly &poly = it->get();
		long n = poly.GetNumPoints();
		// For a polygon without points this is one less than the start, so the start index
		// computed from it below does not move.
		long polyendindex = polystartindex + n - 1;
		for (long i = 0; i < n; i++) {
			long v = polystartindex + i;
			vertices[v].p = poly.GetPoint(i);
			vertices[v].previous = i == 0 ? polyendindex : v - 1;
			vertices[v].next = i == n - 1 ? polystartindex : v + 1;
		}
		polystartindex = polyendindex + 1;
	}

	// Sweep order, highest first.
	long *priority = new long[numvertices];
	for (long i = 0; i < numvertices; i++)
		priority[i] = i;
	// Sorts indices instead of vertices, because the links between vertices are indices too and
	// must stay valid.
	SortArray<long, VertexSorter> sorter;
	sorter.compare.vertices = vertices;
	sorter.sort(priority, (int)numvertices);

	char *vertextypes = new char[maxnumvertices];
	// Types are settled before the sweep, while the links still describe the input polygons;
	// AddDiagonal then copies them to new vertices.
	for (long i = 0; i < numvertices; i++) {
		MonotoneVertex *v = &vertices[i];
		MonotoneVertex *vprev = &vertices[v->previous];
		MonotoneVertex *vnext = &vertices[v->next];
		if (Below(vprev->p, v->p) && Below(vnext->p, v->p)) {
			// The three points are a rotation of previous, v, next, so this asks for a left turn
			// at v. With next (0,0), previous (2,0) and v (1,1) the value is 1 * 2 - 1 * 0 = 2, a
			// start vertex.
			vertextypes[i] = IsConvex(vnext->p, vprev->p, v->p) ? TRIANGULATOR_VERTEXTYPE_START : TRIANGULATOR_VERTEXTYPE_SPLIT;
		} else if (Below(v->p, vprev->p) && Below(v->p, vnext->p)) {
			vertextypes[i] = IsConvex(vnext->p, vprev->p, v->p) ? TRIANGULATOR_VERTEXTYPE_END : TRIANGULATOR_VERTEXTYPE_MERGE;
		} else {
			vertextypes[i] = TRIANGULATOR_VERTEXTYPE_REGULAR;
		}
	}

	// Both arrays are indexed by the start vertex of an edge. The helper is the vertex to which a
	// diagonal can be drawn from the next event at that edge; a merge vertex stored there still
	// waits for its diagonal.
	long *helpers = new long[maxnumvertices];
	EdgeHandle *edgeTreeIterators = new EdgeHandle[maxnumvertices];
	for (long i = 0; i < maxnumvertices; i++) {
		helpers[i] = -1;
		edgeTreeIterators[i] = nullptr;
	}
	Set<ScanLineEdge> edgeTree;

	// A helper that was never set (malformed input) counts as no merge vertex.
#define HELPER_IS_MERGE(h) ((h) >= 0 && vertextypes[(h)] == TRIANGULATOR_VERTEXTYPE_MERGE)

	bool error = false;
	for (long i = 0; i < numvertices && !error; i++) {
		// AddDiagonal may move the outgoing edge to a copy; vindex2 then names the copy with which
		// the step continues.
		long vindex = priority[i];
		long vindex2 = vindex;
		EdgeHandle left;

		switch (vertextypes[vindex]) {
			case TRIANGULATOR_VERTEXTYPE_START:
				edgeTreeIterators[vindex] = InsertEdge(edgeTree, vertices, vindex);
				error = !edgeTreeIterators[vindex];
				helpers[vindex] = vindex;
				break;

			case TRIANGULATOR_VERTEXTYPE_END: {
				long prev = vertices[vindex].previous;
				// An end vertex whose incoming edge was never inserted only
				// comes from malformed input; erasing nothing would crash.
				if (!edgeTreeIterators[prev]) {
					error = true;
					break;
				}
				// The edge is about to leave the tree, so this is the last chance to connect a
				// merge vertex waiting at it.
				if (HELPER_IS_MERGE(helpers[prev]))
					AddDiagonal(vertices, &newnumvertices, vindex, helpers[prev], vertextypes, edgeTreeIterators, &edgeTree, helpers);
				edgeTree.erase(edgeTreeIterators[prev]);
				edgeTreeIterators[prev] = nullptr;
			} break;

			case TRIANGULATOR_VERTEXTYPE_SPLIT:
				left = EdgeLeftOf(edgeTree, vertices[vindex].p);
				if (!left || helpers[left->get().index] < 0) {
					error = true;
					break;
				}
				// A split vertex has its neighbours below it, so it needs a diagonal upwards, and
				// the helper of the edge to its left supplies the other end.
				AddDiagonal(vertices, &newnumvertices, vindex, helpers[left->get().index], vertextypes, edgeTreeIterators, &edgeTree, helpers);
				vindex2 = newnumvertices - 2;
				// The index is read anew because the diagonal may have relabelled this edge. The
				// original vertex keeps the incoming edge and so belongs to the part next to the
				// left edge, while the copy starts the new edge on the other side.
				helpers[left->get().index] = vindex;
				edgeTreeIterators[vindex2] = InsertEdge(edgeTree, vertices, vindex2);
				error = !edgeTreeIterators[vindex2];
				helpers[vindex2] = vindex2;
				break;

			case TRIANGULATOR_VERTEXTYPE_MERGE: {
				long prev = vertices[vindex].previous;
				if (!edgeTreeIterators[prev]) {
					error = true;
					break;
				}
				if (HELPER_IS_MERGE(helpers[prev])) {
					AddDiagonal(vertices, &newnumvertices, vindex, helpers[prev], vertextypes, edgeTreeIterators, &edgeTree, helpers);
					vindex2 = newnumvertices - 2;
				}
				// The incoming edge must be gone before the search, so that the edge found is the
				// one bounding the joined region on the left.
				edgeTree.erase(edgeTreeIterators[prev]);
				edgeTreeIterators[prev] = nullptr;
				left = EdgeLeftOf(edgeTree, vertices[vindex].p);
				if (!left) {
					error = true;
					break;
				}
				// The regions on both sides of the vertex meet here, so a merge vertex may be
				// waiting on the left as well; one event can thus add two diagonals.
				if (HELPER_IS_MERGE(helpers[left->get().index]))
					AddDiagonal(vertices, &newnumvertices, vindex2, helpers[left->get().index], vertextypes, edgeTreeIterators, &edgeTree, helpers);
				// The merge vertex now waits itself, until a later event at this edge draws its
				// diagonal downwards.
				helpers[left->get().index] = vindex2;
			} break;

			case TRIANGULATOR_VERTEXTYPE_REGULAR: {
				long prev = vertices[vindex].previous;
				// With the inside to the left of the walking direction, a boundary going down has
				// it on the +x side. The incoming edge then ends here and the outgoing one
				// replaces it in the tree.
				if (Below(vertices[vindex].p, vertices[prev].p)) {
					// The inside lies on the +x side of this vertex.
					if (!edgeTreeIterators[prev]) {
						error = true;
						break;
					}
					if (HELPER_IS_MERGE(helpers[prev])) {
						AddDiagonal(vertices, &newnumvertices, vindex, helpers[prev], vertextypes, edgeTreeIterators, &edgeTree, helpers);
						vindex2 = newnumvertices - 2;
					}
					edgeTree.erase(edgeTreeIterators[prev]);
					edgeTreeIterators[prev] = nullptr;
					edgeTreeIterators[vindex2] = InsertEdge(edgeTree, vertices, vindex2);
					error = !edgeTreeIterators[vindex2];
					helpers[vindex2] = vindex;
				} else {
					// On an ascending boundary the inside lies on the -x side, so the vertex
					// concerns the edge to its left and the tree itself does not change.
					left = EdgeLeftOf(edgeTree, vertices[vindex].p);
					if (!left) {
						error = true;
						break;
					}
					if (HELPER_IS_MERGE(helpers[left->get().index]))
						AddDiagonal(vertices, &newnumvertices, vindex, helpers[left->get().index], vertextypes, edgeTreeIterators, &edgeTree, helpers);
					helpers[left->get().index] = vindex;
				}
			} break;
		}
	}
#undef HELPER_IS_MERGE

	// Pieces are collected only after a complete sweep, so a failure leaves the caller's list
	// untouched.
	if (!error) {
		// Every ring of the split vertex array is one monotone piece.
		std::vector<bool> used(newnumvertices, false);
		std::vector<Vector2> points;
		for (long i = 0; i < newnumvertices; i++) {
			if (used[i])
				continue;
			points.clear();
			long v = i;
			do {
				used[v] = true;
				points.push_back(vertices[v].p);
				// The size limit stops the walk if the links should never lead back to i.
				v = vertices[v].next;
			} while (v != i && (long)points.size() <= newnumvertices);
			TriangulatorPoly mpoly;
			mpoly.Init((long)points.size());
			for (size_t k = 0; k < points.size(); k++)
				mpoly[(int)k] = points[k];
			monotonePolys->push_back(mpoly);
		}
	}

	// Both outcomes reach this point, which is why the sweep leaves its loop through the error
	// flag instead of returning.
	delete[] vertices;
	delete[] priority;
	delete[] vertextypes;
	delete[] edgeTreeIterators;
	delete[] helpers;
	return error ? 0 : 1;
}

int TriangulatorPartition::TriangulateMonotone(TriangulatorPoly *inPoly, List<TriangulatorPoly> *triangles) {
	long numpoints = inPoly->GetNumPoints();
	if (numpoints < 3)
		return 0;
	// A triangle is passed on as it is, without the monotonicity check below.
	if (numpoints == 3) {
		triangles->push_back(*inPoly);
		return 1;
	}
	Vector2 *points = inPoly->GetPoints();

	long topindex = 0, bottomindex = 0;
	for (long i = 1; i < numpoints; i++) {
		if (Below(points[i], points[bottomindex]))
			bottomindex = i;
		if (Below(points[topindex], points[i]))
			topindex = i;
	}

	// Monotone: strictly descending from the top to the bottom along rising
	// indices, and strictly ascending from the bottom back to the top.
	for (long i = topindex; i != bottomindex;) {
		long i2 = i + 1 >= numpoints ? 0 : i + 1;
		if (!Below(points[i2], points[i]))
			return 0;
		i = i2;
	}
	for (long i = bottomindex; i != topindex;) {
		long i2 = i + 1 >= numpoints ? 0 : i + 1;
		if (!Below(points[i], points[i2]))
			return 0;
		i = i2;
	}

	// Merge both chains from top to bottom: chain 1 left, -1 right.
	std::vector<char> vertextypes(numpoints, 0);
	std::vector<long> priority(numpoints, 0);
	priority[0] = topindex;
	vertextypes[topindex] = 0;
	// In a counter-clockwise polygon, rising indices lead from the top down the left chain, and
	// falling ones down the right chain.
	long leftindex = topindex + 1 >= numpoints ? 0 : topindex + 1;
	long rightindex = topindex == 0 ? numpoints - 1 : topindex - 1;
	for (long i = 1; i < numpoints - 1; i++) {
		bool takeright;
		// A chain that has reached the bottom is used up. The bottom vertex belongs to both chains
		// and is reserved for the last place in the order.
		if (leftindex == bottomindex)
			takeright = true;
		else if (rightindex == bottomindex)
			takeright = false;
		else
			takeright = Below(points[leftindex], points[rightindex]);
		if (takeright) {
			priority[i] = rightindex;
			vertextypes[rightindex] = -1;
			rightindex = rightindex == 0 ? numpoints - 1 : rightindex - 1;
		} else {
			priority[i] = leftindex;
			vertextypes[leftindex] = 1;
			leftindex = leftindex + 1 >= numpoints ? 0 : leftindex + 1;
		}
	}
	priority[numpoints - 1] = bottomindex;
	vertextypes[bottomindex] = 0;

	// Holds visited vertices that still border the part not yet triangulated, from higher to
	// lower. Above its first entry they lie on one chain.
	std::vector<long> stack(numpoints, 0);
	stack[0] = priority[0];
	stack[1] = priority[1];
	long stackptr = 2;

	TriangulatorPoly triangle;
	for (long i = 2; i < numpoints - 1; i++) {
		long vindex = priority[i];
		if (vertextypes[vindex] != vertextypes[stack[stackptr - 1]]) {
			// A vertex on the opposite chain sees the whole stack, so it forms a fan with each
			// neighbouring pair. The point order depends on the chain to keep the triangles
			// counter-clockwise.
			for (long j = 0; j < stackptr - 1; j++) {
				if (vertextypes[vindex] == 1)
					triangle.Triangle(points[stack[j + 1]], points[stack[j]], points[vindex]);
				else
					triangle.Triangle(points[stack[j]], points[stack[j + 1]], points[vindex]);
				triangles->push_back(triangle);
			}
			// The previous vertex was on top of the stack; together with the new one it bounds
			// what remains below the fan.
			stack[0] = priority[i - 1];
			stack[1] = priority[i];
			stackptr = 2;
		} else {
			// On the same chain, triangles are cut only while the corner turns inwards. Here
			// stackptr names the topmost entry still in use rather than the free slot above it.
			stackptr--;
			while (stackptr > 0) {
				long t = stack[stackptr], u = stack[stackptr - 1];
				if (vertextypes[vindex] == 1) {
					if (!IsConvex(points[vindex], points[u], points[t]))
						break;
					triangle.Triangle(points[vindex], points[u], points[t]);
				} else {
					if (!IsConvex(points[vindex], points[t], points[u]))
						break;
					triangle.Triangle(points[vindex], points[t], points[u]);
				}
				triangles->push_back(triangle);
				stackptr--;
			}
			// Keeps the last entry that could not be cut and puts the new vertex above it. With
			// three entries and one cut, stackptr goes 3, 2, 1, then 2 for the new vertex, and
			// ends at 3.
			stackptr++;
			stack[stackptr] = vindex;
			stackptr++;
		}
	}
	long vindex = priority[numpoints - 1];
	for (long j = 0; j < stackptr - 1; j++) {
		// The chain is taken from the lower vertex of the pair, because the first stack entry may
		// be the top vertex or lie on the other chain.
		if (vertextypes[stack[j + 1]] == 1)
			triangle.Triangle(points[stack[j]], points[stack[j + 1]], points[vindex]);
		else
			triangle.Triangle(points[stack[j + 1]], points[stack[j]], points[vindex]);
		triangles->push_back(triangle);
	}
	return 1;
}

int TriangulatorPartition::Triangulate_MONO(List<TriangulatorPoly> *inpolys, List<TriangulatorPoly> *triangles) {
	List<TriangulatorPoly> monotone;
	// Holes need no bridges here: the sweep takes their rings directly and its diagonals connect
	// them.
	if (!MonotonePartition(inpolys, &monotone))
		return 0;
	for (List<TriangulatorPoly>::Element *it = monotone.front(); it; it = it->next()) {
		// Stops at the first piece that fails; triangles of earlier pieces remain in the list.
		if (!TriangulateMonotone(&it->get(), triangles))
			return 0;
	}
	return 1;
}

int TriangulatorPartition::Triangulate_MONO(TriangulatorPoly *poly, List<TriangulatorPoly> *triangles) {
	List<TriangulatorPoly> polys;
	polys.push_back(*poly);
	return Triangulate_MONO(&polys, triangles);
}
