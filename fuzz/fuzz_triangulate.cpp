/*************************************************************************/
/*  fuzz_triangulate.cpp                                                 */
/*************************************************************************/
// Triangulation and polygon partition: Triangulate::triangulate and every
// TriangulatorPartition entry point on polygons from the bytes. Points lie
// mostly on a small grid (repeated points, collinear runs, touching rings),
// now and then anywhere a float can be.
#include "fuzz_env.h"

#include "core/math/triangulate.h"
#include "core/math/triangulator.h"

namespace {

// One byte below 224 gives a point on a grid of 16 by 14: 53 has low bits 5 and high bits 3, so it
// becomes (5, 3). The 32 values from 224 up read two reals instead.
Vector2 point(varlo_fuzz::Bytes &p_in) {
	const uint8_t kind = p_in.u8();
	if (kind < 224)
		return Vector2(kind & 15, kind >> 4);
	return Vector2(p_in.real(), p_in.real());
}

TriangulatorPoly poly(varlo_fuzz::Bytes &p_in, int p_count) {
	TriangulatorPoly p;
	p.Init(p_count);
	for (int i = 0; i < p_count; i++)
		p[i] = point(p_in);
	// The flag is read after the points and for single polygons too, so an entry point may be
	// handed a hole as its only input.
	p.SetHole(p_in.u8() & 1);
	return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	const uint8_t which = in.u8();
	List<TriangulatorPoly> polys;
	// At least one polygon is made, so the front() taken below exists. Each has 0 to 23 points,
	// and an empty one is passed on like the others.
	const int poly_count = 1 + in.u8() % 3;
	for (int i = 0; i < poly_count; i++)
		polys.push_back(poly(in, in.u8() % 24));

	TriangulatorPartition part;
	List<TriangulatorPoly> out;
	TriangulatorPoly &first = polys.front()->get();
	// Neither the return values nor the output lists are checked: a refused polygon is as good as
	// a solved one here.
	switch (which % 11) {
		case 0: {
			Vector<Vector2> contour;
			for (int i = 0; i < first.GetNumPoints(); i++)
				contour.push_back(first.GetPoint(i));
			Vector<int> result;
			Triangulate::triangulate(contour, result);
		} break;
		case 1: part.Triangulate_EC(&first, &out); break;
		case 2: part.Triangulate_EC(&polys, &out); break;
		case 3: part.ConvexPartition_HM(&first, &out); break;
		case 4: part.ConvexPartition_HM(&polys, &out); break;
		case 5: part.Triangulate_OPT(&first, &out); break;
		case 6: part.ConvexPartition_OPT(&first, &out); break;
		case 7: part.MonotonePartition(&polys, &out); break;
		case 8: part.Triangulate_MONO(&polys, &out); break;
		case 9: part.Triangulate_MONO(&first, &out); break;
		default: part.RemoveHoles(&polys, &out); break;
	}
	return 0;
}
