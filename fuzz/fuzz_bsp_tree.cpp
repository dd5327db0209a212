/*************************************************************************/
/*  fuzz_bsp_tree.cpp                                                    */
/*************************************************************************/
// BSP_Tree from its dictionary form: nodes, planes (a RealArray or an Array),
// box and error radius from the bytes, then point queries and the dictionary
// form back.
#include "fuzz_env.h"

#include "core/dictionary.h"
#include "core/math/bsp_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	Dictionary d;
	// A set bit drops an entry: 1 nodes, 2 planes, 4 aabb, 8 error_radius. With keys = 5 the
	// dictionary gets only planes and error_radius. Bit 16 swaps the box for an arbitrary variant.
	const uint8_t keys = in.u8();
	if (!(keys & 1)) {
		DVector<int> nodes;
		const int count = in.u8() % 64;
		// Most values fall in -4..19, near the range of real indices; others are 65532..65535 or
		// any small int.
		for (int i = 0; i < count; i++)
			nodes.push_back((in.u8() & 3) ? int(in.u8() % 24) - 4 : (in.u8() & 1) ? 0xFFFF - int(in.u8() % 4)
																				  : in.small_int());
		d["nodes"] = nodes;
	}
	if (!(keys & 2)) {
		const int count = in.u8() % 48;
		if (in.u8() & 1) {
			DVector<float> planes;
			// The count need not be a multiple of four: 47 floats make 11 planes and leave three
			// over.
			for (int i = 0; i < count; i++)
				planes.push_back(in.real());
			d["planes"] = planes;
		} else {
			Array planes;
			for (int i = 0; i < count / 4; i++)
				planes.push_back((in.u8() & 7) ? Variant(Plane(in.real(), in.real(), in.real(), in.real())) : in.variant(1));
			d["planes"] = planes;
		}
	}
	if (!(keys & 4))
		d["aabb"] = (keys & 16) ? in.variant(1) : Variant(AABB(Vector3(in.real(), in.real(), in.real()), Vector3(in.real(), in.real(), in.real())));
	if (!(keys & 8))
		d["error_radius"] = in.variant(0);

	BSP_Tree tree(d);
	// Volatile, so the compiler must keep the sums that use the query results.
	volatile int sink = 0;
	Vector3 points[8];
	for (int i = 0; i < 8; i++) {
		points[i] = Vector3(in.real(), in.real(), in.real());
		sink += tree.point_is_inside(points[i]);
	}
	sink += tree.get_points_inside(points, 8);
	// The tree converts itself to its dictionary form, from which a second tree is built.
	const Variant form = tree;
	BSP_Tree again(form);
	sink += again.get_nodes().size();
	(void)sink;
	return 0;
}
