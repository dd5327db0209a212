/*************************************************************************/
/*  gridmap_test_util.h                                                  */
/*************************************************************************/
// Shared by the grid map tests: the module's classes registered once, a
// library of two meshed items, and a probe owner that counts the
// library's change calls.
#ifndef VARLO_TESTS_MODULES_GRIDMAP_GRIDMAP_TEST_UTIL_H
#define VARLO_TESTS_MODULES_GRIDMAP_GRIDMAP_TEST_UTIL_H

#include "core/object_type_db.h"
#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/mesh_library.h"
#include "modules/gridmap/register_types.h"

#include <vector>

// Counts the "resource_changed" calls a resource makes on its owners and,
// once connected to it, its "changed" signals.
class LibraryOwnerProbe : public Object {
	OBJ_TYPE(LibraryOwnerProbe, Object);

public:
	int changes = 0;
	int signals = 0;
	void resource_changed(const Ref<Resource> &) { changes++; }
	void on_changed() { signals++; }
	static void _bind_methods() {
		ObjectTypeDB::bind_method("resource_changed", &LibraryOwnerProbe::resource_changed);
		ObjectTypeDB::bind_method("on_changed", &LibraryOwnerProbe::on_changed);
	}
};

inline std::vector<int> gridmap_test_ids(const Vector<int> &p_ids) {
	std::vector<int> out;
	for (int i = 0; i < p_ids.size(); i++)
		out.push_back(p_ids[i]);
	return out;
}

// After the scene types (FakeServerTreeTest registers them).
inline void gridmap_test_register() {
	static bool registered = false;
	if (registered)
		return;
	registered = true;
	register_gridmap_types();
	ObjectTypeDB::register_type<LibraryOwnerProbe>();
}

// A one-triangle mesh spanning (0,0,0) to (1,1,0).
inline Ref<Mesh> gridmap_test_triangle() {
	Ref<Mesh> mesh = memnew(Mesh);
	DVector<Vector3> verts;
	verts.push_back(Vector3(0, 0, 0));
	verts.push_back(Vector3(1, 0, 0));
	verts.push_back(Vector3(0, 1, 0));
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = verts;
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

#endif // VARLO_TESTS_MODULES_GRIDMAP_GRIDMAP_TEST_UTIL_H
