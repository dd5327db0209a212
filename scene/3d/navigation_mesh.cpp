/*************************************************************************/
/*  navigation_mesh.cpp                                                  */
/*************************************************************************/
// The navigation mesh resource and its instance node; see
// navigation_mesh.h.
#include "scene/3d/navigation_mesh.h"

#include "core/object_type_db.h"
#include "scene/3d/navigation.h"
#include "scene/resources/mesh.h"

// ---- NavigationMesh ------------------------------------------------------------

void NavigationMesh::set_vertices(const DVector<Vector3> &p_vertices) {
	// Polygons already stored keep their indices, so a shorter list can leave some out of range;
	// _navmesh_link then drops those polygons when the mesh is next linked.
	vertices = p_vertices;
}

DVector<Vector3> NavigationMesh::get_vertices() const {
	return vertices;
}

void NavigationMesh::add_polygon(const Vector<int> &p_polygon) {
	Polygon polygon;
	polygon.indices = p_polygon;
	polygons.push_back(polygon);
}

int NavigationMesh::get_polygon_count() const {
	return polygons.size();
}

Vector<int> NavigationMesh::get_polygon(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, polygons.size(), Vector<int>());
	return polygons[p_idx].indices;
}

void NavigationMesh::clear_polygons() {
	polygons.clear();
}

void NavigationMesh::create_from_mesh(const Ref<Mesh> &p_mesh) {
	// The old geometry goes before the reference is tested, so a null mesh leaves this resource
	// empty instead of unchanged.
	vertices = DVector<Vector3>();
	clear_polygons();
	ERR_FAIL_COND(p_mesh.is_null());

	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		// The loop below reads the index array in groups of three, which is only right for a plain
		// triangle list; strips, fans, lines and points are passed over.
		if (p_mesh->surface_get_primitive_type(i) != Mesh::PRIMITIVE_TRIANGLES)
			continue;
		Array arr = p_mesh->surface_get_arrays(i);
		if (arr.size() <= Mesh::ARRAY_INDEX)
			continue;
		DVector<Vector3> varr = arr[Mesh::ARRAY_VERTEX];
		DVector<int> iarr = arr[Mesh::ARRAY_INDEX];
		// Both arrays are tested before anything is appended, so a surface without indices adds
		// neither vertices nor polygons.
		if (varr.size() == 0 || iarr.size() == 0)
			continue;

		// Taken before the append, this is where the surface's vertices will start. With 4
		// vertices already stored, from is 4 and the surface's index 2 becomes 6.
		int from = vertices.size();
		vertices.append_array(varr);
		int rlen = iarr.size();
		DVector<int>::Read r = iarr.read();
		// Whole triangles only: a trailing one or two indices name no face.
		for (int j = 0; j + 2 < rlen; j += 3) {
			Vector<int> vi;
			vi.resize(3);
			vi[0] = r[j + 0] + from;
			vi[1] = r[j + 1] + from;
			vi[2] = r[j + 2] + from;
			add_polygon(vi);
		}
	}
}

void NavigationMesh::_set_polygons(const Array &p_array) {
	// Resizing first makes this a replacement: a shorter array drops the surplus polygons, and
	// each one kept has its indices overwritten below.
	polygons.resize(p_array.size());
	for (int i = 0; i < polygons.size(); i++)
		polygons[i].indices = p_array[i];
}

Array NavigationMesh::_get_polygons() const {
	Array ret;
	ret.resize(polygons.size());
	for (int i = 0; i < ret.size(); i++)
		ret[i] = polygons[i].indices;
	return ret;
}

void NavigationMesh::_bind_methods() {
	ObjectTypeDB::bind_method("set_vertices", &NavigationMesh::set_vertices);
	ObjectTypeDB::bind_method("get_vertices", &NavigationMesh::get_vertices);
	ObjectTypeDB::bind_method("add_polygon", &NavigationMesh::add_polygon);
	ObjectTypeDB::bind_method("get_polygon_count", &NavigationMesh::get_polygon_count);
	ObjectTypeDB::bind_method("get_polygon", &NavigationMesh::get_polygon);
	ObjectTypeDB::bind_method("clear_polygons", &NavigationMesh::clear_polygons);
	ObjectTypeDB::bind_method("_set_polygons", &NavigationMesh::_set_polygons);
	ObjectTypeDB::bind_method("_get_polygons", &NavigationMesh::_get_polygons);

	const StringName type = get_type_static();
	// Both geometry properties are stored with the resource but kept out of the inspector.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3_ARRAY, "vertices", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_vertices", "get_vertices");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::ARRAY, "polygons", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_polygons", "_get_polygons");
}

NavigationMesh::NavigationMesh() {
}

// ---- NavigationMeshInstance ------------------------------------------------------

void NavigationMeshInstance::_register() {
	// Outside the tree navigation is null, so the setters can call this at any time; nav_id then
	// stays -1.
	if (!navigation || navmesh.is_null() || !enabled)
		return;
	// The instance passes itself as owner, which is what get_closest_point_owner returns for a
	// point on this mesh. An id comes back even when the mesh has no vertices and stays unlinked.
	nav_id = navigation->navmesh_create(navmesh, get_relative_transform(navigation), this);
}

void NavigationMeshInstance::_unregister() {
	if (!navigation || nav_id == -1)
		return;
	navigation->navmesh_remove(nav_id);
	// Resetting the id makes a repeated call harmless, for example when a disabled instance later
	// leaves the tree.
	nav_id = -1;
}

void NavigationMeshInstance::set_navigation_mesh(const Ref<NavigationMesh> &p_navmesh) {
	// Assigning the same resource again does nothing, so it does not bring edited geometry into
	// the graph.
	if (p_navmesh == navmesh)
		return;
	// The old registration must go first: _register overwrites nav_id, and the previous id would
	// be lost with its polygons still in the graph.
	_unregister();
	navmesh = p_navmesh;
	_register();
	update_gizmo();
}

Ref<NavigationMesh> NavigationMeshInstance::get_navigation_mesh() const {
	return navmesh;
}

void NavigationMeshInstance::set_enabled(bool p_enabled) {
	if (enabled == p_enabled)
		return;
	// Stored before _register runs, because that method tests it. Outside the tree only the flag
	// changes, and entering the tree acts on it.
	enabled = p_enabled;
	if (!is_inside_tree())
		return;
	if (enabled)
		_register();
	else
		_unregister();
	update_gizmo();
}

bool NavigationMeshInstance::is_enabled() const {
	return enabled;
}

void NavigationMeshInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Only through Spatial parents: a Navigation above another kind
			// of node places its meshes in other coordinates.
			navigation = nullptr;
			for (Spatial *c = this; c; c = c->get_parent_spatial()) {
				// The cast gives null for any other type, so navigation is still null if the walk
				// ends without a match, and _register then does nothing.
				navigation = Object::cast_to<Navigation>(c);
				if (navigation)
					break;
			}
			_register();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			// Moves made while unregistered are not lost, since _register reads the current
			// relative transform.
			if (navigation && nav_id != -1)
				navigation->navmesh_set_transform(nav_id, get_relative_transform(navigation));
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// This has to come before the pointer is cleared, since _unregister returns early
			// without a navigation and would leave the registration and its id behind.
			_unregister();
			navigation = nullptr;
		} break;
	}
}

void NavigationMeshInstance::_bind_methods() {
	ObjectTypeDB::bind_method("set_navigation_mesh", &NavigationMeshInstance::set_navigation_mesh);
	ObjectTypeDB::bind_method("get_navigation_mesh", &NavigationMeshInstance::get_navigation_mesh);
	ObjectTypeDB::bind_method("set_enabled", &NavigationMeshInstance::set_enabled);
	ObjectTypeDB::bind_method("is_enabled", &NavigationMeshInstance::is_enabled);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "navmesh", PROPERTY_HINT_RESOURCE_TYPE, "NavigationMesh"), "set_navigation_mesh", "get_navigation_mesh");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
}

NavigationMeshInstance::NavigationMeshInstance() {
}
