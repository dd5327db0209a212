/*************************************************************************/
/*  room_instance.cpp                                                    */
/*************************************************************************/
#include "scene/3d/room_instance.h"

#include "core/math/geometry.h"
#include "core/object_type_db.h"
#include "scene/resources/world.h"
#include "servers/spatial_sound_server.h"

// Ties a RoomBounds resource to the node's visual base and to a room on the sound server. Bounds
// change through set_room, also for compute_room_from_subtree, which gathers faces, wraps them and
// hands over a new resource. Sound state set outside the world is kept in room and sound_enabled
// and sent by the enter-world notification. Without a sound server sound_room stays empty and the
// sound calls are skipped.
void Room::set_room(const Ref<RoomBounds> &p_room) {
	room = p_room;
	update_gizmo();
	set_base(room.is_valid() ? room->get_rid() : RID());
	if (!is_inside_tree())
		return;
	propagate_notification(NOTIFICATION_AREA_CHANGED);
	update_gizmo();
	_send_sound_bounds();
}

void Room::_send_sound_bounds() {
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	if (!ss || !sound_room.is_valid())
		return;
	ss->room_set_bounds(sound_room, room.is_valid() ? room->get_bounds() : BSP_Tree());
}

void Room::set_simulate_acoustics(bool p_enable) {
	if (p_enable == sound_enabled)
		return;
	// Stored before the checks below, so that a switch made outside the world takes effect in
	// NOTIFICATION_ENTER_WORLD.
	sound_enabled = p_enable;
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	if (!is_inside_world() || !ss || !sound_room.is_valid())
		return;
	// An empty RID takes the sound room out of the space it was in.
	ss->room_set_space(sound_room, sound_enabled ? get_world()->get_sound_space() : RID());
}

void Room::_notification(int p_what) {
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	if (!ss || !sound_room.is_valid())
		return;
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// A room loaded with its bounds set them before it was in a tree.
			_send_sound_bounds();
			if (sound_enabled)
				ss->room_set_space(sound_room, get_world()->get_sound_space());
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (sound_enabled)
				ss->room_set_space(sound_room, RID());
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			// Sent with acoustics off as well, since set_simulate_acoustics sends the space alone.
			ss->room_set_transform(sound_room, get_global_transform());
		} break;
	}
}

// Walks the tree depth first, appending to all_faces; nodes that are not visual instances add no
// faces, but their children are still visited.
void Room::_parse_node_faces(DVector<Face3> &all_faces, const Node *p_node) const {
	const VisualInstance *vi = Object::cast_to<VisualInstance>(p_node);
	if (vi) {
		DVector<Face3> faces = vi->get_faces(FACES_ENCLOSING);
		if (faces.size()) {
			// Faces come in the instance's own space; the bounds need them in this room's.
			const Transform tr = vi->get_relative_transform(this);
			const int old = all_faces.size();
			all_faces.resize(old + faces.size());
			// Both handles end with this block, before the recursion below resizes all_faces
			// again.
			DVector<Face3>::Write w = all_faces.write();
			DVector<Face3>::Read r = faces.read();
			for (int i = 0; i < faces.size(); i++) {
				Face3 f = r[i];
				for (int j = 0; j < 3; j++)
					f.vertex[j] = tr.xform(f.vertex[j]);
				w[old + i] = f;
			}
		}
	}
	for (int i = 0; i < p_node->get_child_count(); i++)
		_parse_node_faces(all_faces, p_node->get_child(i));
}

void Room::compute_room_from_subtree() {
	DVector<Face3> all_faces;
	_parse_node_faces(all_faces, this);
	// Nothing to wrap: the current bounds stay as they are.
	if (all_faces.size() == 0)
		return;
	float error = 0;
	DVector<Face3> wrapped = Geometry::wrap_geometry(all_faces, &error);
	if (wrapped.size() == 0)
		return;
	// A new resource, so another Room sharing the old one keeps its bounds; it is filled before
	// set_room, which can send the bounds at once.
	Ref<RoomBounds> bounds = memnew(RoomBounds);
	bounds->set_bounds(BSP_Tree(wrapped, error));
	bounds->set_geometry_hint(wrapped);
	set_room(bounds);
}

AABB Room::get_aabb() const {
	if (room.is_null())
		return AABB();
	return room->get_bounds().get_aabb();
}

DVector<Face3> Room::get_faces(uint32_t) const {
	return DVector<Face3>();
}

void Room::_bind_methods() {
	ObjectTypeDB::bind_method("set_room", &Room::set_room);
	ObjectTypeDB::bind_method("get_room", &Room::get_room);
	ObjectTypeDB::bind_method("compute_room_from_subtree", &Room::compute_room_from_subtree);
	ObjectTypeDB::bind_method("set_simulate_acoustics", &Room::set_simulate_acoustics);
	ObjectTypeDB::bind_method("is_simulating_acoustics", &Room::is_simulating_acoustics);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "room/room", PROPERTY_HINT_RESOURCE_TYPE, "RoomBounds"), "set_room", "get_room");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "room/simulate_acoustics"), "set_simulate_acoustics", "is_simulating_acoustics");
}

Room::Room() {
	// Scenes run without positional sound (tools, tests) keep no sound room.
	if (SpatialSoundServer::get_singleton())
		sound_room = SpatialSoundServer::get_singleton()->room_create();
}

Room::~Room() {
	// Checked again because the server may have gone since the constructor ran.
	if (sound_room.is_valid() && SpatialSoundServer::get_singleton())
		SpatialSoundServer::get_singleton()->free(sound_room);
}
