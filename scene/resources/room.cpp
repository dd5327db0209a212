/*************************************************************************/
/*  room.cpp                                                             */
/*************************************************************************/
#include "scene/resources/room.h"

#include "core/math/geometry.h"
#include "core/object_type_db.h"
#include "servers/visual_server.h"

// Moves a room's bounds between callers and the visual server. Trees set directly, restored from a
// dictionary or rebuilt from the geometry hint all pass through set_bounds, so each of them
// reaches the server and signals the change. The hint is held here and feeds only the two
// regenerate methods.
void RoomBounds::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("room", get_type_static());
}

void RoomBounds::set_bounds(const BSP_Tree &p_bounds) {
	VisualServer::get_singleton()->room_set_bounds(area, p_bounds);
	emit_signal("changed");
}

BSP_Tree RoomBounds::get_bounds() const {
	return VisualServer::get_singleton()->room_get_bounds(area);
}

void RoomBounds::set_geometry_hint(const DVector<Face3> &p_geometry_hint) {
	// Storing faces neither rebuilds the tree nor signals; the server keeps its old bounds until a
	// regenerate method runs.
	geometry_hint = p_geometry_hint;
}

void RoomBounds::_regenerate_bsp() {
	// Without faces the tree already in the server is kept, not replaced by an empty one.
	if (geometry_hint.size() == 0)
		return;
	set_bounds(BSP_Tree(geometry_hint, 0));
}

void RoomBounds::_regenerate_bsp_cubic() {
	if (geometry_hint.size() == 0)
		return;
	float error = 0;
	// The wrapped faces overwrite the hint, so later reads, saves and rebuilds use them and not
	// the faces first given. The error filled in here goes to the tree in place of the 0 that
	// _regenerate_bsp passes.
	geometry_hint = Geometry::wrap_geometry(geometry_hint, &error);
	set_bounds(BSP_Tree(geometry_hint, error));
}

// Scripts and the savers see the tree as its dictionary and the faces as
// three vertices a face.
void RoomBounds::_set_bounds_dict(const Dictionary &p_bounds) {
	set_bounds(BSP_Tree(Variant(p_bounds)));
}

Dictionary RoomBounds::_get_bounds_dict() const {
	return Variant(get_bounds());
}

void RoomBounds::_set_geometry_hint_array(const DVector<Vector3> &p_faces) {
	set_geometry_hint(Variant(p_faces));
}

DVector<Vector3> RoomBounds::_get_geometry_hint_array() const {
	return Variant(geometry_hint);
}

void RoomBounds::_bind_methods() {
	ObjectTypeDB::bind_method("set_bounds", &RoomBounds::_set_bounds_dict);
	ObjectTypeDB::bind_method("get_bounds", &RoomBounds::_get_bounds_dict);
	ObjectTypeDB::bind_method("set_geometry_hint", &RoomBounds::_set_geometry_hint_array);
	ObjectTypeDB::bind_method("get_geometry_hint", &RoomBounds::_get_geometry_hint_array);
	ObjectTypeDB::bind_method("regenerate_bsp", &RoomBounds::_regenerate_bsp);
	ObjectTypeDB::set_method_flags(get_type_static(), "regenerate_bsp", METHOD_FLAGS_DEFAULT | METHOD_FLAG_EDITOR);
	ObjectTypeDB::bind_method("regenerate_bsp_cubic", &RoomBounds::_regenerate_bsp_cubic);
	ObjectTypeDB::set_method_flags(get_type_static(), "regenerate_bsp_cubic", METHOD_FLAGS_DEFAULT | METHOD_FLAG_EDITOR);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::DICTIONARY, "bounds"), "set_bounds", "get_bounds");
	// Restoring the hint does not rebuild anything, so the stored bounds stand whichever of the
	// two properties is set first.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR3_ARRAY, "geometry_hint"), "set_geometry_hint", "get_geometry_hint");
}

RoomBounds::RoomBounds() {
	// This room is freed in the destructor, so a RID taken through get_rid must not be used after
	// the resource is gone.
	area = VisualServer::get_singleton()->room_create();
}

RoomBounds::~RoomBounds() {
	VisualServer::get_singleton()->free(area);
}
