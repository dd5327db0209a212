/*************************************************************************/
/*  proximity_group.cpp                                                  */
/*************************************************************************/
#include "scene/3d/proximity_group.h"

#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"

#include <cmath>

// Joins the group only if the map doesn't hold it yet, but stamps it with the current version
// either way. The stamp is what keeps a group from being dropped by the next clear_groups.
void ProximityGroup::_new_group(const StringName &p_name) {
	Map<StringName, uint32_t>::Element *E = groups.find(p_name);
	if (!E)
		add_to_group(p_name, false);
	groups[p_name] = group_version;
}

// Recurses over the axes, adding "|" and a cell number for each. With name "g", cell (4, 0, 2) and
// radius 1 on each axis, the names run from "g|3|-1|1" to "g|5|1|3", 27 in all. An axis with
// radius 0 also yields names with its number left blank, which are the same for each cell along
// that axis.
void ProximityGroup::_add_groups(int *p_cell, const String &p_base, int p_depth) {
	const String base = p_base + "|";
	if (grid_radius[p_depth] == 0) {
		if (p_depth == 2)
			_new_group(base);
		else
			_add_groups(p_cell, base, p_depth + 1);
	}
	const int start = int(p_cell[p_depth] - grid_radius[p_depth]);
	const int end = int(p_cell[p_depth] + grid_radius[p_depth]);
	for (int i = start; i <= end; i++) {
		const String gname = base + itos(i);
		if (p_depth == 2)
			_new_group(gname);
		else
			_add_groups(p_cell, gname, p_depth + 1);
	}
}

// Leaves the groups whose stamp is not the current version. With 20 of them, the first pass
// removes 16 and stops short of the map's end, so a second pass starts again from the front and
// removes the other 4.
void ProximityGroup::clear_groups() {
	// Collected in passes: leaving a group must not edit the map mid-walk.
	const int MAX_REMOVE = 16;
	StringName remove_list[MAX_REMOVE];
	bool done = false;
	while (!done) {
		int count = 0;
		Map<StringName, uint32_t>::Element *E = groups.front();
		while (E && count < MAX_REMOVE) {
			if (E->get() != group_version)
				remove_list[count++] = E->key();
			E = E->next();
		}
		done = E == nullptr;
		for (int i = 0; i < count; i++) {
			remove_from_group(remove_list[i]);
			groups.erase(remove_list[i]);
		}
	}
}

void ProximityGroup::update_groups() {
	if (grid_radius == Vector3(0, 0, 0))
		return;
	// Raising the version makes the present entries stale. Joining comes before clearing, so a
	// group that still applies is restamped and never left and rejoined.
	group_version++;

	const Vector3 pos = get_global_transform().get_origin();
	const Vector3 vcell = pos / cell_size;
	int cell[3];
	for (int i = 0; i < 3; i++) {
		// A cell past 2^30 (or NaN) has no name its neighbours' ints can
		// hold: the node leaves its groups and joins none.
		if (!(std::fabs(vcell[i]) < 1073741824.0f)) {
			clear_groups();
			ERR_FAIL_COND(!(std::fabs(vcell[i]) < 1073741824.0f));
		}
		// Rounds to the nearest cell, halves away from zero, because the int cast alone truncates:
		// 2.6 becomes 3 and -2.6 becomes -3.
		cell[i] = vcell[i] > 0 ? int(vcell[i] + 0.5f) : int(vcell[i] - 0.5f);
	}

	_add_groups(cell, group_name, 0);
	clear_groups();
}

void ProximityGroup::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_EXIT_TREE: {
			// With the version raised and nothing restamped, clear_groups empties the whole map.
			group_version++;
			clear_groups();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			update_groups();
		} break;
	}
}

void ProximityGroup::set_group_name(const String &p_group_name) {
	group_name = p_group_name;
}

void ProximityGroup::set_dispatch_mode(int p_mode) {
	dispatch_mode = DispatchMode(p_mode);
}

void ProximityGroup::set_grid_radius(const Vector3 &p_radius) {
	// All three components are checked before the store, so a refused radius leaves the old one
	// whole.
	for (int i = 0; i < 3; i++)
		ERR_FAIL_COND(!std::isfinite(p_radius[i]) || std::fabs(p_radius[i]) > RADIUS_MAX);
	grid_radius = p_radius;
}

// Makes one group call per joined name; the node is itself a member of these groups. The receiving
// method is found by its string name, so that string has to match the one in _bind_methods.
void ProximityGroup::broadcast(const String &p_name, const Variant &p_params) {
	for (Map<StringName, uint32_t>::Element *E = groups.front(); E; E = E->next())
		get_tree()->call_group(SceneTree::GROUP_CALL_DEFAULT, E->key(), "_proximity_group_broadcast", p_name, p_params);
}

// The receiving end: in MODE_PROXY the parent's method called p_name runs, and without a parent
// nothing happens. Otherwise the node emits its own signal.
void ProximityGroup::_proximity_group_broadcast(const String &p_name, const Variant &p_params) {
	if (dispatch_mode == MODE_PROXY) {
		Node *parent = get_parent();
		if (parent)
			parent->call(p_name, p_params);
	} else {
		emit_signal("broadcast", p_name, p_params);
	}
}

void ProximityGroup::_bind_methods() {
	ObjectTypeDB::bind_method("set_group_name", &ProximityGroup::set_group_name);
	ObjectTypeDB::bind_method("broadcast", &ProximityGroup::broadcast);
	ObjectTypeDB::bind_method("set_dispatch_mode", &ProximityGroup::set_dispatch_mode);
	ObjectTypeDB::bind_method("_proximity_group_broadcast", &ProximityGroup::_proximity_group_broadcast);
	ObjectTypeDB::bind_method("set_grid_radius", &ProximityGroup::set_grid_radius);
	ObjectTypeDB::bind_method("get_grid_radius", &ProximityGroup::get_grid_radius);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "grid_radius"), "set_grid_radius", "get_grid_radius");
	ObjectTypeDB::add_signal(type, MethodInfo("broadcast", PropertyInfo(Variant::STRING, "name"), PropertyInfo(Variant::ARRAY, "parameters")));
}
