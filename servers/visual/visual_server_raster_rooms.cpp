/*************************************************************************/
/*  visual_server_raster_rooms.cpp                                       */
/*************************************************************************/
// VisualServerRaster: rooms and portals, the cells and openings of the
// visibility graph, and the room membership of instances. Portals connect
// by themselves: two that overlap, face each other, lie within each other's
// connect range and cover at least half of each other become a pair.
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.
#include "servers/visual/visual_server_raster.h"

/* ---------------------------------------------------------------------- */
/* Rooms and portals                                                      */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::room_create() {
	Room *room = memnew(Room);
	ERR_FAIL_COND_V(!room, RID());
	return room_owner.make_rid(room);
}

// Queued because users of the room depend on its bounds: _instance_validate_autorooms counts
// sample points against them.
void VisualServerRaster::room_set_bounds(RID p_room, const BSP_Tree &p_bounds) {
	_changed();
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND(!room);
	room->bounds = p_bounds;
	_dependency_queue_update(p_room, true);
}

BSP_Tree VisualServerRaster::room_get_bounds(RID p_room) {
	Room *room = room_owner.get(p_room);
	ERR_FAIL_COND_V(!room, BSP_Tree());
	return room->bounds;
}

RID VisualServerRaster::portal_create() {
	_changed();
	Portal *portal = memnew(Portal);
	ERR_FAIL_COND_V(!portal, RID());
	return portal_owner.make_rid(portal);
}

// Stores the outline and derives the rectangle whose area _portal_attempt_connect compares.
// Corners (-1,-2) and (1,2) give pos (-1,-2), size (2,4) and area 8. An empty shape keeps zero
// area, and such a portal never pairs.
void VisualServerRaster::portal_set_shape(RID p_portal, const Vector<Vector2> &p_shape) {
	_changed();
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND(!portal);
	portal->shape = p_shape;
	portal->bounds = Rect2();
	for (int i = 0; i < p_shape.size(); i++) {
		// The first point places the rectangle and later ones stretch it. Expanding the default
		// rectangle instead would always take in the origin and inflate an off-centre outline.
		if (i == 0)
			portal->bounds.pos = p_shape[i];
		else
			portal->bounds.expand_to(p_shape[i]);
	}
	_dependency_queue_update(p_portal, true);
}

Vector<Vector2> VisualServerRaster::portal_get_shape(RID p_portal) {
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND_V(!portal, Vector<Point2>());
	return portal->shape;
}

void VisualServerRaster::portal_set_enabled(RID p_portal, bool p_enabled) {
	_changed();
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND(!portal);
	// Pairing does not read this flag, so unlike shape and connect range it queues no update.
	portal->enabled = p_enabled;
}

bool VisualServerRaster::portal_is_enabled(RID p_portal) {
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND_V(!portal, false);
	return portal->enabled;
}

void VisualServerRaster::portal_set_disable_distance(RID p_portal, float p_distance) {
	_changed();
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND(!portal);
	portal->disable_distance = p_distance;
}

float VisualServerRaster::portal_get_disable_distance(RID p_portal) {
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND_V(!portal, -1);
	return portal->disable_distance;
}

void VisualServerRaster::portal_set_disabled_color(RID p_portal, const Color &p_color) {
	_changed();
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND(!portal);
	portal->disable_color = p_color;
}

Color VisualServerRaster::portal_get_disabled_color(RID p_portal) {
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND_V(!portal, Color());
	return portal->disable_color;
}

void VisualServerRaster::portal_set_connect_range(RID p_portal, float p_range) {
	_changed();
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND(!portal);
	portal->connect_range = p_range;
	// Pairing reads the range of both portals, so a new value can make or rule out a connection.
	_dependency_queue_update(p_portal, true);
}

float VisualServerRaster::portal_get_connect_range(RID p_portal) {
	Portal *portal = portal_owner.get(p_portal);
	ERR_FAIL_COND_V(!portal, 0);
	return portal->connect_range;
}

/* ---------------------------------------------------------------------- */
/* Room membership of instances                                           */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::instance_set_exterior(RID p_instance, bool p_enabled) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	ERR_FAIL_COND(instance->base_type == INSTANCE_PORTAL);

	if (instance->exterior == p_enabled)
		return;
	instance->exterior = p_enabled;
	_instance_queue_update(instance);
}

bool VisualServerRaster::instance_is_exterior(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, false);
	return instance->exterior;
}

// Works in two stages: take the instance off its old room's list, then enter it in the new room's.
// RE is its element in the list chosen by base_type, so it means something only while room is set
// and the type is unchanged. An invalid p_room stops after the first stage, leaving the instance
// roomless.
void VisualServerRaster::instance_set_room(RID p_instance, RID p_room) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	if (instance->room) {
		Instance::RoomInfo *ri = instance->room->room_info;
		if ((1 << instance->base_type) & INSTANCE_GEOMETRY_MASK) {
			ri->owned_geometry_instances.erase(instance->RE);
			if (!p_room.is_valid() && instance->octree_id) {
				// Roomless again: re-registered with the roomless bit.
				instance->scenario->octree.erase(instance->octree_id);
				instance->octree_id = 0;
				_instance_queue_update(instance, true);
			}
		} else if (instance->base_type == INSTANCE_ROOM) {
			ri->owned_room_instances.erase(instance->RE);
			// This must run while instance->room is still set: _portal_disconnect reaches the
			// enclosing room as portal->room->room to take the portal off its
			// disconnected_child_portals.
			for (List<Instance *>::Element *E = instance->room_info->owned_portal_instances.front(); E; E = E->next()) {
				_portal_disconnect(E->get(), true);
				_instance_queue_update(E->get());
			}
		} else if (instance->base_type == INSTANCE_PORTAL) {
			// The portal's own room link is needed here too, so it is cleared only afterwards.
			_portal_disconnect(instance, true);
			ri->owned_portal_instances.erase(instance->RE);
		} else if (instance->base_type == INSTANCE_LIGHT) {
			ri->owned_light_instances.erase(instance->RE);
		}
		instance->RE = nullptr;
		instance->room = nullptr;
	} else if (p_room.is_valid() && instance->octree_id) {
		// Going from no room into one: the entry made for a roomless instance is dropped and the
		// queued update registers it anew. A direct move from room to room skips this, since the
		// instance is not roomless before or after.
		instance->scenario->octree.erase(instance->octree_id);
		instance->octree_id = 0;
		_instance_queue_update(instance, true);
	}

	if (!p_room.is_valid())
		return;

	Instance *room = instance_owner.get(p_room);
	ERR_FAIL_COND(!room);
	ERR_FAIL_COND(room->base_type!=INSTANCE_ROOM);

	if (instance->base_type == INSTANCE_ROOM) {
		// Refuse a cycle: the target must not be this room or nested in it.
		Instance *target = room;
		Instance *room = instance; // the room being placed, as the report names it
		// If A holds B and B holds C, placing A in C visits C, B, then A, and is refused. A closed
		// loop of room pointers would keep walks like this one from ending.
		for (Instance *parent = target; parent; parent = parent->room) {
			ERR_FAIL_COND(parent == room);
		}
		room = target;
	}

	Instance::RoomInfo *ri = room->room_info;
	if ((1 << instance->base_type) & INSTANCE_GEOMETRY_MASK) {
		instance->RE = ri->owned_geometry_instances.push_back(instance);
	} else if (instance->base_type == INSTANCE_ROOM) {
		instance->RE = ri->owned_room_instances.push_back(instance);
		// The portals of the placed room now have a different enclosing room, so they are queued
		// as well.
		for (List<Instance *>::Element *E = instance->room_info->owned_portal_instances.front(); E; E = E->next())
			_instance_queue_update(E->get());
	} else if (instance->base_type == INSTANCE_PORTAL) {
		instance->RE = ri->owned_portal_instances.push_back(instance);
	} else if (instance->base_type == INSTANCE_LIGHT) {
		instance->RE = ri->owned_light_instances.push_back(instance);
	} else {
		// Types without a list in RoomInfo leave before room is set, so a non-null room goes with
		// a valid RE.
		ERR_FAIL();
	}

	instance->room = room;
}

RID VisualServerRaster::instance_get_room(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, RID());
	if (instance->room)
		return instance->room->self;
	return RID();
}

/* ---------------------------------------------------------------------- */
/* Portal connection and automatic rooms                                  */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::_portal_disconnect(Instance *p_portal, bool p_cleanup) {
	// The link is symmetric, so both ends are cleared, the partner's first because it is reached
	// through this one.
	if (p_portal->portal_info->connected) {
		p_portal->portal_info->connected->portal_info->connected = nullptr;
		p_portal->portal_info->connected = nullptr;
	}

	// The set belongs to the room around the portal's own room; with a top-level room nothing is
	// recorded. Cleanup removes the entry, otherwise the portal is listed even if it had no
	// partner.
	if (p_portal->room && p_portal->room->room) {
		Instance::RoomInfo *enclosing = p_portal->room->room->room_info;
		if (p_cleanup)
			enclosing->disconnected_child_portals.erase(p_portal);
		else
			enclosing->disconnected_child_portals.insert(p_portal);
	}
}

// Drops the present partner and searches again, taking the first candidate that passes the facing,
// distance and overlap tests, not the best one. Candidates already connected are skipped, so a
// third portal does not break up a pair.
void VisualServerRaster::_portal_attempt_connect(Instance *p_portal) {
	Instance::PortalInfo *pi = p_portal->portal_info;
	_portal_disconnect(p_portal);

	// The outline lies in the local z = 0 plane and faces along z. Normalizing removes scale, so
	// plane distances are true distances.
	Vector3 normal = p_portal->data.transform.basis.get_axis(2).normalized();
	Plane plane(p_portal->data.transform.origin, normal);

	float area = pi->portal->bounds.get_area();
	if (area == 0)
		return;

	Transform inv = p_portal->data.transform.affine_inverse();

	for (Set<Instance *>::Element *E = pi->candidate_set.front(); E; E = E->next()) {
		Instance *candidate = E->get();
		Instance::PortalInfo *ci = candidate->portal_info;
		if (ci->connected)
			continue;

		Vector3 cnormal = candidate->data.transform.basis.get_axis(2).normalized();
		// 0.707 is about the cosine of 45 degrees. Normals (0,0,1) and (0,0,-1) give 1 and pass;
		// two portals looking the same way give -1.
		if ((double)normal.dot(-cnormal) < 0.707)
			continue; // they must face each other

		Rect2 projected;
		bool in_range = true;
		for (int i = 0; i < ci->portal->shape.size(); i++) {
			Vector3 point = candidate->data.transform.xform(Vector3(ci->portal->shape[i].x, ci->portal->shape[i].y, 0));
			float dist = plane.distance_to(point);
			// The smaller range decides: with ranges 1 and 0.25, a corner 0.5 away on either side
			// rejects the whole candidate.
			if (Math::abs(dist) > pi->portal->connect_range || Math::abs(dist) > ci->portal->connect_range) {
				in_range = false;
				break;
			}
			// Once dropped onto this portal's plane and moved to its local space, the point has z
			// near 0, so x and y compare directly with its bounds.
			point -= normal * dist;
			point = inv.xform(point);
			if (i == 0)
				projected = Rect2(point.x, point.y, 0, 0);
			else
				projected.expand_to(Vector2(point.x, point.y));
		}
		if (!in_range)
			continue;

		float carea = ci->portal->bounds.get_area();
		// An empty shape gets through the corner loop untested; its zero area stops it here,
		// before the division.
		if (carea == 0)
			continue;

		float inter = pi->portal->bounds.clip(projected).get_area();
		// Areas 4 and 4 sharing 2 give 0.5 and 0.5 and pair. Areas 4 and 16 sharing 4 give 1 and
		// 0.25, so a small portal inside a large one is refused.
		if (inter / area >= 0.5 && inter / carea >= 0.5) {
			pi->connected = candidate;
			ci->connected = p_portal;
			break;
		}
	}
}

void VisualServerRaster::_instance_validate_autorooms(Instance *p_geometry) {
	if (p_geometry->auto_rooms.size() == 0)
		return;

	p_geometry->valid_auto_rooms.clear();
	int points = aabb_random_points.size();
	// Zero points would also break the division and the address of element 0 below.
	if (points == 0)
		return;

	// The sample box is already in world space: the points go straight into
	// each room's space, without the instance transform a second time.
	const AABB &box = p_geometry->transformed_aabb;
	for (Set<Instance *>::Element *E = p_geometry->auto_rooms.front(); E; E = E->next()) {
		Instance *room = E->get();
		for (int i = 0; i < points; i++) {
			// The random points act as fractions of the box: (0.5, 0.5, 0.5) in a box at (2,0,0)
			// of size (4,2,2) gives (4,1,1).
			Vector3 q = box.pos + box.size * aabb_random_points[i];
			// This scratch array is overwritten for each room and must be at least as long as
			// aabb_random_points.
			transformed_aabb_random_points[i] = room->room_info->affine_inverse.xform(q);
		}
		int inside = room->room_info->room->bounds.get_points_inside(&transformed_aabb_random_points[0], points);
		// Strictly more than half: 50 of 100 points fail, 51 pass. The cast avoids integer
		// division.
		if ((float)inside / points > 0.5)
			p_geometry->valid_auto_rooms.insert(room);
	}
}
