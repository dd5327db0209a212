/*************************************************************************/
/*  grid_map.cpp                                                         */
/*************************************************************************/
// Cells, settings, the stored form and the octants of GridMap; see
// grid_map.h.
#include "modules/gridmap/grid_map.h"

#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/print_string.h"
#include "scene/3d/baked_light_instance.h"
#include "scene/3d/light.h"
#include "scene/resources/material.h"
#include "scene/resources/surface_tool.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

// Cell coordinates are the key's signed 16-bit fields, shifted into 0..65535
// in 64 bits: the ends of the int range must not wrap.
#define GRID_MAP_CHECK_COORDS_V(m_x, m_y, m_z, m_ret)     \
	ERR_FAIL_INDEX_V(int64_t(m_x) + 32768, 65536, m_ret); \
	ERR_FAIL_INDEX_V(int64_t(m_y) + 32768, 65536, m_ret); \
	ERR_FAIL_INDEX_V(int64_t(m_z) + 32768, 65536, m_ret)

// Keeps a sparse map of cells and mirrors it into octants, blocks of cells that hold one multimesh
// per item and at most one static body. set_cell_item edits both and marks the octant dirty; a
// queued callback, or entering the world, then rebuilds transforms and collision shapes. Settings
// that change the layout go through _recreate_octant_data, which clears the octants and replays
// the cells. A bake puts one merged mesh in the scenario in place of an octant's item instances,
// and baked_lock and pending_baked carry bakes through loading. Areas are boxes of cells whose id
// is part of the octant key.
GridMap::OctantKey GridMap::_get_octant_key(const IndexKey &p_key) const {
	OctantKey ok;
	// Truncated toward zero, as the stored octant keys of saved bakes are.
	ok.x = p_key.x / octant_size;
	// Octant 0 is therefore wider than the others: with an octant size of 8, cells -7 to 7 fall
	// into it, while 8 starts octant 1 and -8 starts octant -1.
	ok.y = p_key.y / octant_size;
	ok.z = p_key.z / octant_size;
	ok.area = 0;
	// create_area refuses overlapping boxes, so the first match is the only one. from is inside
	// and to is outside: a box from 0 to 4 holds cells 0 to 3. Neighbouring cells in different
	// areas get different keys and so never share an octant; area 0 means no area.
	for (const Map<int, Area *>::Element *E = area_map.front(); E; E = E->next()) {
		const Area &a = *E->get();
		if (p_key.x >= a.from.x && p_key.x < a.to.x && p_key.y >= a.from.y && p_key.y < a.to.y && p_key.z >= a.from.z && p_key.z < a.to.z) {
			ok.area = E->key();
			break;
		}
	}
	return ok;
}

RID GridMap::_area_room(int p_area) const {
	const Map<int, Area *>::Element *E = area_map.find(p_area);
	// An unknown id, 0 included, gives an empty RID, the same value that takes an instance out of
	// its room.
	return E ? E->get()->instance : RID();
}

RID GridMap::_baked_light_rid() const {
	return baked_light_instance ? baked_light_instance->get_baked_light_instance() : RID();
}

// Places a cell in the node's own space, not in the world. Drawing, collision and baking all use
// this one method, so they agree on position, rotation and scale; the callers that pass false for
// p_clip get the cell as if clipping were off.
Transform GridMap::_cell_transform(const IndexKey &p_key, const Cell &p_cell, bool p_clip) const {
	Vector3 pos(p_key.x, p_key.y, p_key.z);
	Transform xform;
	bool clipped = false;
	if (clip && p_clip) {
		float v = pos[clip_axis];
		// The floor layer itself stays visible either way. With a floor of 3, clipping above hides
		// cells from 4 up, and clipping below hides cells from 2 down.
		clipped = clip_above ? v > clip_floor : v < clip_floor;
	}
	// A clipped cell collapses to a point instead of being left out, so the multimesh keeps one
	// instance for each cell and the indices do not shift.
	if (clipped)
		xform.basis.set_zero();
	else
		xform.basis.set_orthogonal_index(p_cell.rot);
	// Each axis chooses between the cell's corner and its middle. For cell 3 and a cell size of 2
	// the origin is at 6 without centring and at 7 with it.
	Vector3 ofs(center_x ? cell_size * 0.5 : 0, center_y ? cell_size * 0.5 : 0, center_z ? cell_size * 0.5 : 0);
	xform.origin = pos * cell_size + ofs;
	// Only the basis is scaled, after the origin is set: a cell shrinks or grows around its own
	// origin and the spacing of the grid stays as it was.
	xform.basis.scale(Vector3(cell_scale, cell_scale, cell_scale));
	return xform;
}

Vector3 GridMap::_octant_offset(const OctantKey &p_key) const {
	// The octant's index times its width. With a cell size of 2 and an octant size of 8, octant
	// (1, 0, -1) lies at (16, 0, -16).
	return Vector3(p_key.x * cell_size * octant_size, p_key.y * cell_size * octant_size, p_key.z * cell_size * octant_size);
}

Transform GridMap::_octant_bake_transform(const OctantKey &p_key) const {
	// _octant_bake stores vertices relative to the octant's offset, so the offset must be put back
	// here. Item instances use the node's transform alone, because their multimesh already holds
	// full cell positions.
	return get_global_transform() * Transform(Matrix3(), _octant_offset(p_key));
}

/* settings */

void GridMap::set_theme(const Ref<MeshLibrary> &p_theme) {
	// The old library has to be released before the reference is overwritten, as it could not be
	// reached afterwards. A null theme is accepted: the cells survive the rebuild and merely have
	// no mesh or shape.
	if (theme.is_valid())
		theme->unregister_owner(this);
	theme = p_theme;
	if (theme.is_valid())
		theme->register_owner(this);
	_recreate_octant_data();
}

void GridMap::set_cell_size(float p_size) {
	// Cell positions in every octant depend on the size, so the octants are rebuilt; the cells'
	// coordinates do not change.
	cell_size = p_size;
	_recreate_octant_data();
}

void GridMap::set_octant_size(int p_size) {
	// The size divides cell coordinates in _get_octant_key, so 0 must never get through. A refused
	// value leaves the old size and the octants untouched.
	ERR_FAIL_COND(p_size < 1 || p_size > MAX_OCTANT_SIZE);
	octant_size = p_size;
	_recreate_octant_data();
}

void GridMap::set_center_x(bool p_enable) {
	center_x = p_enable;
	_recreate_octant_data();
}

void GridMap::set_center_y(bool p_enable) {
	center_y = p_enable;
	_recreate_octant_data();
}

void GridMap::set_center_z(bool p_enable) {
	center_z = p_enable;
	_recreate_octant_data();
}

void GridMap::set_cell_scale(float p_scale) {
	cell_scale = p_scale;
	// The scale is no part of an octant key, so marking the octants dirty is enough and no rebuild
	// is needed. Outside the world nothing is queued; the flags wait until the node enters it.
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next())
		E->get()->dirty = true;
	_queue_dirty_map();
}

/* cells */

void GridMap::set_cell_item(int p_x, int p_y, int p_z, int p_item, int p_rot) {
	// Coordinates from -32768 to 32767 pass. The empty last argument turns the macro's return into
	// a plain one for this void method.
	GRID_MAP_CHECK_COORDS_V(p_x, p_y, p_z, );
	// The cell keeps 16 bits while the octant's entries take the whole id:
	// a larger id would leave a cell that reads as another item and can
	// never be changed again.
	ERR_FAIL_COND(p_item > MAX_CELL_ITEM);
	// An edit makes bakes remembered from a load out of date, so they are forgotten. Under
	// baked_lock the cells are only being replayed by _set_data, and the memory stays.
	// _recreate_octant_data replays without the lock in other cases and restores the dictionary
	// itself.
	if (!baked_lock)
		pending_baked = Dictionary();

	IndexKey key;
	key.x = p_x;
	key.y = p_y;
	key.z = p_z;
	// The key depends on the current octant size and areas, and it must equal the one the cell was
	// stored under. That is why changing either of them rebuilds the octants.
	OctantKey octantkey = _get_octant_key(key);
	VisualServer *vs = VisualServer::get_singleton();

	// A filled cell is first removed completely and then added as if new, so a change of item and
	// a mere change of rotation take the same path. The three checks come before the first change,
	// so a failed one leaves cell_map and the octant as they were.
	if (cell_map.has(key)) {
		int prev_item = cell_map[key].item;
		ERR_FAIL_COND(!octant_map.has(octantkey));
		Octant &g = *octant_map[octantkey];
		ERR_FAIL_COND(!g.items.has(prev_item));
		ERR_FAIL_COND(!g.items[prev_item].cells.has(key));

		g.items[prev_item].cells.erase(key);
		// An item without cells in this octant gives up its instance. The RID is freed first,
		// since erasing the entry loses the only record of it.
		if (g.items[prev_item].cells.size() == 0) {
			vs->free(g.items[prev_item].multimesh_instance);
			g.items.erase(prev_item);
		}
		// Removing a cell ends the octant's bake, as the merged mesh still contains that cell.
		// During a replay under baked_lock the bake is dropped only if the octant runs empty.
		if (g.baked.is_valid() && (g.items.empty() || !baked_lock)) {
			vs->free(g.bake_instance);
			g.bake_instance = RID();
			g.baked = Ref<Mesh>();
			// The other cells' instances were out of the scenario while the
			// bake stood in for them.
			if (!g.items.empty() && is_inside_world())
				_octant_enter_world(octantkey);
		}
		// An octant exists only while it has items. After memdelete the reference g is dangling,
		// so the code below looks the octant up again and creates a new one when the cell is being
		// replaced.
		if (g.items.empty()) {
			if (g.static_body.is_valid())
				PhysicsServer::get_singleton()->free(g.static_body);
			memdelete(&g);
			octant_map.erase(octantkey);
		} else {
			g.dirty = true;
		}
		cell_map.erase(key);
		_queue_dirty_map();
	}

	// A negative item only erases. For a cell that is already empty the call ends here without
	// having touched an octant.
	if (p_item < 0)
		return;

	if (!octant_map.has(octantkey)) {
		Octant *g = memnew(Octant);
		g->dirty = true;
		PhysicsServer *ps = PhysicsServer::get_singleton();
		// Without a physics server the octant simply has no body. Its RID stays invalid, and the
		// other methods test for that before they use it.
		if (ps) {
			g->static_body = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
			// Lets a hit on the body be traced back to this node.
			ps->body_attach_object_instance_ID(g->static_body, get_instance_ID());
			if (is_inside_world()) {
				// Made in the world: placed where the node stands, as
				// entering the world places the others.
				ps->body_set_state(g->static_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
				ps->body_set_space(g->static_body, get_world()->get_space());
			}
		}
		octant_map[octantkey] = g;
	}
	Octant &g = *octant_map[octantkey];

	// Mesh and shape are fetched once per item and octant and then kept in the entry. An item the
	// theme does not know still gets its entry, with empty references, so the cell is stored and
	// appears once a rebuild finds the item.
	if (!g.items.has(p_item)) {
		Octant::ItemInstances ii;
		if (theme.is_valid() && theme->has_item(p_item)) {
			ii.mesh = theme->get_item_mesh(p_item);
			ii.shape = theme->get_item_shape(p_item);
		}
		ii.multimesh = Ref<MultiMesh>(memnew(MultiMesh));
		ii.multimesh->set_mesh(ii.mesh);
		ii.multimesh_instance = vs->instance_create();
		vs->instance_set_base(ii.multimesh_instance, ii.multimesh->get_rid());
		vs->instance_geometry_set_baked_light(ii.multimesh_instance, _baked_light_rid());
		// An item new to this octant ends its bake. The call that puts the other items back into
		// the scenario cannot reach the new one, which is not in g.items yet; it is placed
		// separately below.
		if (!baked_lock && g.baked.is_valid()) {
			vs->free(g.bake_instance);
			g.bake_instance = RID();
			g.baked = Ref<Mesh>();
			if (is_inside_world())
				_octant_enter_world(octantkey);
		}
		// Under baked_lock the new instance stays out of the scenario, because a bake may be about
		// to take its place. _set_data lets the octants enter once that is decided.
		if (!baked_lock && is_inside_world()) {
			vs->instance_set_scenario(ii.multimesh_instance, get_world()->get_scenario());
			// Made in the world: placed where the node stands, as entering
			// the world places the others.
			vs->instance_set_transform(ii.multimesh_instance, get_global_transform());
			if (octantkey.area != 0)
				vs->instance_set_room(ii.multimesh_instance, _area_room(octantkey.area));
		}
		g.items[p_item] = ii;
	}

	// The octant records only the key; the rotation is read from cell_map when the octant is
	// updated. Since the update is queued and not run here, the cell written below is in place by
	// then.
	g.items[p_item].cells.insert(key);
	g.dirty = true;
	_queue_dirty_map();

	Cell c;
	c.item = p_item;
	c.rot = p_rot;
	cell_map[key] = c;
}

int GridMap::get_cell_item(int p_x, int p_y, int p_z) const {
	GRID_MAP_CHECK_COORDS_V(p_x, p_y, p_z, INVALID_CELL_ITEM);
	IndexKey key;
	key.x = p_x;
	key.y = p_y;
	key.z = p_z;
	const Map<IndexKey, Cell>::Element *E = cell_map.find(key);
	// An empty cell and a coordinate outside the range give the same answer, though only the
	// latter reports an error.
	return E ? (int)E->get().item : INVALID_CELL_ITEM;
}

int GridMap::get_cell_item_orientation(int p_x, int p_y, int p_z) const {
	GRID_MAP_CHECK_COORDS_V(p_x, p_y, p_z, -1);
	IndexKey key;
	key.x = p_x;
	key.y = p_y;
	key.z = p_z;
	const Map<IndexKey, Cell>::Element *E = cell_map.find(key);
	// 0 is a real orientation, the default of set_cell_item for scripts, so an empty cell answers
	// -1.
	return E ? (int)E->get().rot : -1;
}

/* octants */

void GridMap::_octant_enter_world(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	VisualServer *vs = VisualServer::get_singleton();
	if (g.static_body.is_valid()) {
		// The body is moved before it joins the space, so that it does not turn up there at an
		// outdated position first.
		PhysicsServer::get_singleton()->body_set_state(g.static_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
		PhysicsServer::get_singleton()->body_set_space(g.static_body, get_world()->get_space());
	}
	RID scenario = get_world()->get_scenario();
	// Returning here keeps the item instances out of the scenario; with both inside, every cell
	// would be drawn twice.
	if (g.baked.is_valid()) {
		vs->instance_set_transform(g.bake_instance, _octant_bake_transform(p_key));
		vs->instance_set_scenario(g.bake_instance, scenario);
		// Area 0 is never in area_map, so octants outside all areas are not given a room.
		if (area_map.has(p_key.area))
			vs->instance_set_room(g.bake_instance, _area_room(p_key.area));
		return;
	}
	for (Map<int, Octant::ItemInstances>::Element *E = g.items.front(); E; E = E->next()) {
		vs->instance_set_scenario(E->get().multimesh_instance, scenario);
		vs->instance_set_transform(E->get().multimesh_instance, get_global_transform());
		if (area_map.has(p_key.area))
			vs->instance_set_room(E->get().multimesh_instance, _area_room(p_key.area));
	}
}

// Takes everything out of the world without freeing it, so the same octant can enter again. Bake
// and item instances are both handled, whichever of them was inside.
void GridMap::_octant_exit_world(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	VisualServer *vs = VisualServer::get_singleton();
	if (g.static_body.is_valid()) {
		PhysicsServer::get_singleton()->body_set_state(g.static_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
		PhysicsServer::get_singleton()->body_set_space(g.static_body, RID());
	}
	if (g.baked.is_valid()) {
		vs->instance_set_room(g.bake_instance, RID());
		vs->instance_set_scenario(g.bake_instance, RID());
	}
	for (Map<int, Octant::ItemInstances>::Element *E = g.items.front(); E; E = E->next()) {
		vs->instance_set_scenario(E->get().multimesh_instance, RID());
		vs->instance_set_room(E->get().multimesh_instance, RID());
	}
}

void GridMap::_octant_transform(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	VisualServer *vs = VisualServer::get_singleton();
	if (g.static_body.is_valid())
		PhysicsServer::get_singleton()->body_set_state(g.static_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	// The bake carries the octant's offset in its transform and cannot take the node's transform
	// as the items do. With a bake the items are skipped; _octant_enter_world places them afresh
	// when the bake goes.
	if (g.baked.is_valid()) {
		vs->instance_set_transform(g.bake_instance, _octant_bake_transform(p_key));
		return;
	}
	for (Map<int, Octant::ItemInstances>::Element *E = g.items.front(); E; E = E->next())
		vs->instance_set_transform(E->get().multimesh_instance, get_global_transform());
}

// Brings multimeshes and collision shapes in line with cell_map. It rewrites the whole octant, so
// several edits since the last update cost one pass, and it needs no world.
void GridMap::_octant_update(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	// The callback walks all octants, and this test keeps the unchanged ones cheap.
	if (!g.dirty)
		return;

	PhysicsServer *ps = g.static_body.is_valid() ? PhysicsServer::get_singleton() : nullptr;
	// Shapes are added one by one below, so the old ones must go first or they would pile up with
	// each update.
	if (ps)
		ps->body_clear_shapes(g.static_body);
	for (Map<int, Octant::ItemInstances>::Element *E = g.items.front(); E; E = E->next()) {
		Octant::ItemInstances &ii = E->get();
		// The instances must exist before their transforms are written by index.
		ii.multimesh->set_instance_count(ii.cells.size());
		AABB mesh_aabb = ii.mesh.is_valid() ? ii.mesh->get_aabb() : AABB();
		AABB aabb;
		int idx = 0;
		for (Set<IndexKey>::Element *F = ii.cells.front(); F; F = F->next()) {
			const Map<IndexKey, Cell>::Element *C = cell_map.find(F->get());
			ERR_CONTINUE(!C);
			Transform xform = _cell_transform(F->get(), C->get());
			ii.multimesh->set_instance_transform(idx, xform);
			ii.multimesh->set_instance_color(idx, Color(1, 1, 1, 1));
			AABB cell_aabb = xform.xform(mesh_aabb);
			// The first cell sets the box instead of being merged into it. An empty box sits at
			// the origin, and merging cells that span 10 to 12 with it would stretch the result to
			// 0 to 12.
			if (idx == 0)
				aabb = cell_aabb;
			else
				aabb.merge_with(cell_aabb);
			if (ps && ii.shape.is_valid())
				ps->body_add_shape(g.static_body, ii.shape->get_rid(), xform);
			// Advances only for cells that were found, so the written instances are numbered
			// without gaps.
			idx++;
		}
		ii.multimesh->set_aabb(aabb);
	}
	g.dirty = false;
}

void GridMap::_queue_dirty_map() {
	// One queued call serves all edits made before it runs. Outside the world nothing is queued,
	// because entering the world updates the octants itself.
	if (awaiting_update || !is_inside_world())
		return;
	MessageQueue::get_singleton()->push_call(this, "_update_dirty_map_callback");
	awaiting_update = true;
}

void GridMap::_update_dirty_map_callback() {
	// A call can still be in the queue after set_clip or entering the world has done its work; the
	// flag is off by then and the late call does nothing.
	if (!awaiting_update)
		return;
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next())
		_octant_update(E->key());
	awaiting_update = false;
}

void GridMap::set_clip(bool p_enabled, bool p_clip_above, int p_floor, int p_axis) {
	// The axis indexes the cell position: only X, Y and Z are axes.
	ERR_FAIL_INDEX(p_axis, 3);
	// With clipping off both before and after, the other arguments change nothing visible, and
	// they are not stored either.
	if (!p_enabled && !clip)
		return;
	if (clip && p_enabled && clip_floor == p_floor && p_clip_above == clip_above && p_axis == clip_axis)
		return;
	clip = p_enabled;
	clip_floor = p_floor;
	clip_axis = Vector3::Axis(p_axis);
	clip_above = p_clip_above;
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next())
		E->get()->dirty = true;
	// The update runs at once instead of through the queue. The flag has to be raised first,
	// because the callback returns without it.
	awaiting_update = true;
	_update_dirty_map_callback();
}

void GridMap::resource_changed(const Ref<Resource> &p_resource) {
	// The octants keep their own references to meshes and shapes, so a change in the library
	// reaches them only through a rebuild. Which resource changed is not looked at.
	_recreate_octant_data();
}

void GridMap::_recreate_octant_data() {
	// Both copies are needed: _clear_internal empties cell_map, and each replayed set_cell_item
	// drops pending_baked unless baked_lock is set. Bakes shown by the octants are lost here; the
	// remembered ones are kept, and applying them is left to the caller.
	Map<IndexKey, Cell> cells = cell_map;
	Dictionary baked = pending_baked;
	// The areas have to stay, because the replayed cells look up their area to find their octant.
	_clear_internal(true);
	for (const Map<IndexKey, Cell>::Element *E = cells.front(); E; E = E->next())
		set_cell_item(E->key().x, E->key().y, E->key().z, E->get().item, E->get().rot);
	pending_baked = baked;
}

void GridMap::_clear_internal(bool p_keep_areas) {
	VisualServer *vs = VisualServer::get_singleton();
	// Goes by the stored octants and never recomputes a key from a cell, so it still finds
	// everything after the octant size, the areas or cell_map have changed.
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		if (is_inside_world())
			_octant_exit_world(E->key());
		// The servers' objects are plain RIDs held by the octant, so each is freed by hand before
		// the octant that records it is deleted.
		for (Map<int, Octant::ItemInstances>::Element *F = E->get()->items.front(); F; F = F->next())
			vs->free(F->get().multimesh_instance);
		if (E->get()->bake_instance.is_valid())
			vs->free(E->get()->bake_instance);
		if (E->get()->static_body.is_valid())
			PhysicsServer::get_singleton()->free(E->get()->static_body);
		memdelete(E->get());
	}
	octant_map.clear();
	cell_map.clear();
	// A rebuild stops here with its areas intact; clear and the destructor go on and delete them.
	if (p_keep_areas)
		return;
	for (Map<int, Area *>::Element *E = area_map.front(); E; E = E->next())
		memdelete(E->get());
	area_map.clear();
}

void GridMap::clear() {
	_clear_internal(false);
}

/* areas */

GridMap::Area::Area() {
	// Each area owns one portal shape, the unit square from (0, 0) to (1, 1). Creating an area
	// needs a running visual server.
	base_portal = VisualServer::get_singleton()->portal_create();
	Vector<Vector2> points;
	points.push_back(Vector2(0, 1));
	points.push_back(Vector2(1, 1));
	points.push_back(Vector2(1, 0));
	points.push_back(Vector2(0, 0));
	VisualServer::get_singleton()->portal_set_shape(base_portal, points);
}

GridMap::Area::~Area() {
	VisualServer *vs = VisualServer::get_singleton();
	for (int i = 0; i < portals.size(); i++) {
		// Portal and room instances may be absent, so they are tested; the base portal comes from
		// the constructor and is always there to free.
		if (portals[i].instance.is_valid())
			vs->free(portals[i].instance);
	}
	if (instance.is_valid())
		vs->free(instance);
	vs->free(base_portal);
}

// Whether every corner of p_bounds truncates to an int: NaN, an infinity or a
// coordinate past the int range has no cell to become.
static bool _grid_map_int_box(const AABB &p_bounds) {
	const Vector3 end = p_bounds.pos + p_bounds.size;
	for (int i = 0; i < 3; i++) {
		// The limits are exclusive because truncation drops the fraction: -2147483648.5 still
		// becomes -2147483648, while 2147483648 does not fit. The negated form also rejects NaN,
		// for which both comparisons are false.
		if (!(p_bounds.pos[i] > -2147483649.0 && p_bounds.pos[i] < 2147483648.0))
			return false;
		if (!(end[i] > -2147483649.0 && end[i] < 2147483648.0))
			return false;
	}
	return true;
}

// Makes an area of whole cells. Every check, the overlap test included, comes before the
// allocation, so a refused call leaves nothing behind; an overlap is answered with an error code
// but no report.
Error GridMap::create_area(int p_id, const AABB &p_bounds) {
	ERR_FAIL_COND_V(area_map.has(p_id), ERR_ALREADY_EXISTS);
	// Octant keys use 0 for cells outside all areas, so no area may take it.
	ERR_FAIL_COND_V(p_id==0, ERR_INVALID_PARAMETER);
	// Octant keys hold the id in 16 bits: a wider one would share octants
	// with another area's cells.
	ERR_FAIL_COND_V(p_id < -32768 || p_id > 32767, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_bounds.has_no_area(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!_grid_map_int_box(p_bounds), ERR_INVALID_PARAMETER);

	IndexKey from, to;
	// Both ends are truncated toward zero. A position of 1.5 with a size of 3 gives from 1 and to
	// 4, so cells 1, 2 and 3 belong to the area.
	from.x = (int)p_bounds.pos.x;
	from.y = (int)p_bounds.pos.y;
	from.z = (int)p_bounds.pos.z;
	to.x = (int)(p_bounds.pos.x + p_bounds.size.x);
	to.y = (int)(p_bounds.pos.y + p_bounds.size.y);
	to.z = (int)(p_bounds.pos.z + p_bounds.size.z);
	for (const Map<int, Area *>::Element *E = area_map.front(); E; E = E->next()) {
		const Area &a = *E->get();
		// Two boxes collide only if they overlap on all three axes. Touching is allowed: 0 to 4
		// and 4 to 8 share no cell, since to is outside the box.
		if (from.x < a.to.x && a.from.x < to.x && from.y < a.to.y && a.from.y < to.y && from.z < a.to.z && a.from.z < to.z)
			return ERR_INVALID_PARAMETER;
	}

	Area *area = memnew(Area);
	area->from = from;
	area->to = to;
	area->name = "Area " + itos(p_id);
	// The area must be listed before the rebuild, which then moves the cells inside it into
	// octants that carry its id.
	area_map[p_id] = area;
	_recreate_octant_data();
	return OK;
}

AABB GridMap::area_get_bounds(int p_area) const {
	ERR_FAIL_COND_V(!area_map.has(p_area), AABB());
	const Area *a = area_map[p_area];
	// Returns the box in whole cells, not the bounds given at creation: 1.5 with a size of 3 reads
	// back as 1 with a size of 3. Creating an area from that result gives the same cells.
	return AABB(Vector3(a->from.x, a->from.y, a->from.z), Vector3(a->to.x - a->from.x, a->to.y - a->from.y, a->to.z - a->from.z));
}

void GridMap::area_set_name(int p_area, const String &p_name) {
	ERR_FAIL_COND(!area_map.has(p_area));
	area_map[p_area]->name = p_name;
}

String GridMap::area_get_name(int p_area) const {
	ERR_FAIL_COND_V(!area_map.has(p_area), "");
	return area_map[p_area]->name;
}

void GridMap::area_set_exterior_portal(int p_area, bool p_enable) {
	ERR_FAIL_COND(!area_map.has(p_area));
	Area *a = area_map[p_area];
	if (a->exterior_portal == p_enable)
		return;
	a->exterior_portal = p_enable;
	_recreate_octant_data();
}

bool GridMap::area_is_exterior_portal(int p_area) const {
	ERR_FAIL_COND_V(!area_map.has(p_area), false);
	return area_map[p_area]->exterior_portal;
}

void GridMap::area_set_portal_disable_distance(int p_area, float p_distance) {
	ERR_FAIL_COND(!area_map.has(p_area));
	area_map[p_area]->portal_disable_distance = p_distance;
}

float GridMap::area_get_portal_disable_distance(int p_area) const {
	ERR_FAIL_COND_V(!area_map.has(p_area), 0);
	return area_map[p_area]->portal_disable_distance;
}

void GridMap::area_set_portal_disable_color(int p_area, const Color &p_color) {
	ERR_FAIL_COND(!area_map.has(p_area));
	area_map[p_area]->portal_disable_color = p_color;
}

Color GridMap::area_get_portal_disable_color(int p_area) const {
	ERR_FAIL_COND_V(!area_map.has(p_area), Color());
	return area_map[p_area]->portal_disable_color;
}

void GridMap::erase_area(int p_area) {
	ERR_FAIL_COND(!area_map.has(p_area));
	// The entry must leave the map before the rebuild, both because its pointer is dead and so
	// that its cells fall back to area 0.
	memdelete(area_map[p_area]);
	area_map.erase(p_area);
	_recreate_octant_data();
}

int GridMap::get_unused_area_id() const {
	if (area_map.empty())
		return 1;
	return area_map.back()->key() + 1;
}

void GridMap::get_area_list(List<int> *r_areas) const {
	for (const Map<int, Area *>::Element *E = area_map.front(); E; E = E->next())
		r_areas->push_back(E->key());
}

// Rooms and portals of areas are not made by the node yet: this only lets
// go of any room an area holds.
void GridMap::_update_area_instances() {
	VisualServer *vs = VisualServer::get_singleton();
	for (Map<int, Area *>::Element *E = area_map.front(); E; E = E->next()) {
		Area &a = *E->get();
		if (!a.instance.is_valid())
			continue;
		for (int i = 0; i < a.portals.size(); i++) {
			Area::Portal &p = a.portals[i];
			ERR_CONTINUE(!p.instance.is_valid());
			vs->free(p.instance);
			// Cleared after the free so that the area's destructor does not release the same
			// portal a second time.
			p.instance = RID();
		}
		vs->free(a.instance);
		a.instance = RID();
	}
}

void GridMap::_notification(int p_what) {
	switch (p_what) {
		// Octants are placed and updated directly rather than through the queue, so edits made
		// outside the world show at once. Clearing awaiting_update afterwards turns a call still
		// in the queue into a no-op.
		case NOTIFICATION_ENTER_WORLD: {
			_update_area_instances();
			for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
				_octant_enter_world(E->key());
				_octant_update(E->key());
			}
			awaiting_update = false;
			last_transform = get_global_transform();
			if (use_baked_light)
				_find_baked_light();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			Transform new_xform = get_global_transform();
			// An unchanged transform is skipped, which spares a walk through every octant and its
			// instances.
			if (new_xform == last_transform)
				break;
			for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next())
				_octant_transform(E->key());
			last_transform = new_xform;
		} break;
		// Bodies and instances are only detached; the octants stay, ready for the next world.
		case NOTIFICATION_EXIT_WORLD: {
			for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next())
				_octant_exit_world(E->key());
			if (use_baked_light)
				_unlink_baked_light();
		} break;
	}
}

/* baking */

void GridMap::set_bake(bool p_enable) {
	// Switching on stores the flag and bakes nothing, which is the job of bake_geometry. Switching
	// off drops the existing bakes and brings the item instances back.
	bake = p_enable;
	if (bake)
		return;
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next())
		_octant_clear_baked(E->key());
}

void GridMap::_octant_clear_baked(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	if (!g.baked.is_valid())
		return;
	VisualServer::get_singleton()->free(g.bake_instance);
	// The bake has to be forgotten before _octant_enter_world is called, because that method would
	// otherwise choose the bake over the item instances.
	g.bake_instance = RID();
	g.baked = Ref<Mesh>();
	if (is_inside_tree() && is_inside_world())
		_octant_enter_world(p_key);
	g.dirty = true;
	_queue_dirty_map();
}

// Works in two modes. With r_prebake it only appends the octant's triangle corners, in the node's
// space, and changes nothing; without it, the octant's meshes are merged by material, coloured if
// p_tmesh is given, and put into the scenario in place of the item instances. bake_geometry runs
// the first mode over all octants before the second.
void GridMap::_octant_bake(const OctantKey &p_key, const Ref<TriangleMesh> &p_tmesh, const Vector<BakeLight> &p_lights, List<Vector3> *r_prebake) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	const Vector3 ofs = _octant_offset(p_key);

	if (r_prebake) {
		for (Map<int, Octant::ItemInstances>::Element *E = g.items.front(); E; E = E->next()) {
			const Ref<Mesh> &mesh = E->get().mesh;
			if (mesh.is_null())
				continue;
			// Each triangle surface's corners, in order, fetched once for all
			// the item's cells.
			Vector<Vector<Vector3> > corners;
			for (int i = 0; i < mesh->get_surface_count(); i++) {
				// The triangle mesh is built from corners in groups of three, so surfaces of other
				// kinds contribute nothing to it.
				if (mesh->surface_get_primitive_type(i) != Mesh::PRIMITIVE_TRIANGLES)
					continue;
				Array arrays = mesh->surface_get_arrays(i);
				DVector<Vector3> verts = arrays[Mesh::ARRAY_VERTEX];
				DVector<int> indices = arrays[Mesh::ARRAY_INDEX];
				DVector<Vector3>::Read vr = verts.read();
				Vector<Vector3> list;
				// Without indices the vertices are already in corner order; with them, each index
				// picks the next corner.
				if (indices.size() == 0) {
					for (int v = 0; v < verts.size(); v++)
						list.push_back(vr[v]);
				} else {
					DVector<int>::Read ir = indices.read();
					for (int v = 0; v < indices.size(); v++) {
						ERR_CONTINUE(ir[v] < 0 || ir[v] >= verts.size());
						list.push_back(vr[ir[v]]);
					}
				}
				corners.push_back(list);
			}
			for (Set<IndexKey>::Element *F = E->get().cells.front(); F; F = F->next()) {
				const Map<IndexKey, Cell>::Element *C = cell_map.find(F->get());
				ERR_CONTINUE(!C);
				// Baked as drawn (scaled), but never clipped.
				const Transform xform = _cell_transform(F->get(), C->get(), false);
				for (int i = 0; i < corners.size(); i++) {
					const Vector<Vector3> &list = corners[i];
					for (int v = 0; v < list.size(); v++)
						r_prebake->push_back(xform.xform(list[v]));
				}
			}
		}
		return;
	}

	// Takes the item instances out of the scenario. When the octant enters again below, it has a
	// bake, and only that goes in.
	if (is_inside_world())
		_octant_exit_world(p_key);

	// One tool per material, in the order of the materials' identity (none
	// first); a fixed material is copied so that the colour array it gains
	// does not reach the unbaked uses of the item.
	Map<Material *, Ref<SurfaceTool> > tools;
	Map<Material *, Ref<Material> > own_materials;
	// A small distance that follows the grid: 2 percent of a cell, so 0.04 for a cell size of 2.
	// It sizes the box for the normal lookup and lifts the shadow ray off the surface it starts
	// from.
	const float eps = cell_size * 0.02;
	for (Map<int, Octant::ItemInstances>::Element *E = g.items.front(); E; E = E->next()) {
		const Ref<Mesh> &mesh = E->get().mesh;
		if (mesh.is_null())
			continue;
		for (Set<IndexKey>::Element *F = E->get().cells.front(); F; F = F->next()) {
			const Map<IndexKey, Cell>::Element *C = cell_map.find(F->get());
			ERR_CONTINUE(!C);
			Transform xform = _cell_transform(F->get(), C->get(), false);
			// Vertices are kept relative to the octant; _octant_bake_transform adds the offset
			// again when the mesh is placed.
			xform.origin -= ofs;
			for (int i = 0; i < mesh->get_surface_count(); i++) {
				Ref<Material> mat = mesh->surface_get_material(i);
				Material *key = mat.ptr();
				// Tools are keyed by the item's original material, even when a copy is drawn.
				// Cells that share a material thus end up in one surface, and the copy is made
				// once per octant.
				if (!tools.has(key)) {
					tools[key] = Ref<SurfaceTool>(memnew(SurfaceTool));
					Ref<Material> own = mat;
					if (p_tmesh.is_valid() && Object::cast_to<FixedMaterial>(mat.ptr())) {
						own = mat->duplicate();
						Object::cast_to<FixedMaterial>(own.ptr())->set_fixed_flag(FixedMaterial::FLAG_USE_COLOR_ARRAY, true);
					}
					own_materials[key] = own;
				}
				Ref<SurfaceTool> st = tools[key];
				// Only the vertices this cell adds are shaded: the walk starts
				// after the tool's last vertex so far, not at its front.
				List<SurfaceTool::Vertex>::Element *before = st->get_vertex_array().back();
				st->append_from(mesh, i, xform);
				st->set_material(own_materials[key]);
				// Without a triangle mesh the geometry is only merged: no colours are computed and
				// no colour channel is announced.
				if (p_tmesh.is_null())
					continue;
				List<SurfaceTool::Vertex>::Element *V = before ? before->next() : st->get_vertex_array().front();
				for (; V; V = V->next()) {
					// The triangle mesh was gathered in the node's space, so the octant's offset
					// is added back for the lookup.
					const Vector3 pos = V->get().vertex + ofs;
					const Vector3 normal = p_tmesh->get_area_normal(AABB(pos - Vector3(eps, eps, eps), Vector3(eps, eps, eps) * 2));
					if (normal == Vector3()) {
						print_line("couldn't find for vertex: " + Variant(pos).operator String());
					}
					ERR_CONTINUE(normal== Vector3());
					float shadow = 1.0, min_shadow = 1.0;
					for (int l = 0; l < p_lights.size(); l++) {
						if (p_lights[l].type != VisualServer::LIGHT_DIRECTIONAL)
							continue;
						Vector3 hit, hit_normal;
						if (p_tmesh->intersect_segment(pos + normal * eps, p_lights[l].dir * 5000, hit, hit_normal)) {
							const float c = 1.0 - p_lights[l].param[VisualServer::LIGHT_PARAM_SHADOW_DARKENING];
							if (c <= min_shadow) {
								min_shadow = c;
								shadow = 1.0 - c;
							}
						}
					}
					V->get().color = Color(shadow, shadow, shadow, 1);
				}
				st->add_to_format(VisualServer::ARRAY_FORMAT_COLOR);
			}
		}
	}

	g.baked = Ref<Mesh>(memnew(Mesh));
	// Each tool adds its surface to the same mesh, so the octant is drawn as one instance with one
	// surface per material.
	for (Map<Material *, Ref<SurfaceTool> >::Element *E = tools.front(); E; E = E->next())
		E->get()->commit(g.baked);

	VisualServer *vs = VisualServer::get_singleton();
	g.bake_instance = vs->instance_create();
	vs->instance_set_base(g.bake_instance, g.baked->get_rid());
	if (is_inside_world())
		_octant_enter_world(p_key);
	g.dirty = true;
	_queue_dirty_map();
}

// Bakes all octants in two rounds. The triangles of the whole grid are collected before the first
// octant is merged, so that a cell can be shadowed by cells of other octants.
void GridMap::bake_geometry() {
	List<Vector3> points;
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next())
		_octant_bake(E->key(), Ref<TriangleMesh>(), Vector<BakeLight>(), &points);
	DVector<Vector3> faces;
	faces.resize(points.size());
	{
		// The inner block ends the write access before the array is handed to the triangle mesh.
		DVector<Vector3>::Write w = faces.write();
		int i = 0;
		for (List<Vector3>::Element *E = points.front(); E; E = E->next())
			w[i++] = E->get();
	}
	Ref<TriangleMesh> tmesh = memnew(TriangleMesh);
	tmesh->create(faces);

	Vector<BakeLight> lights;
	// Only direct children of the node count; lights elsewhere in the scene do not take part.
	for (int i = 0; i < get_child_count(); i++) {
		Light *l = Object::cast_to<Light>(get_child(i));
		if (!l)
			continue;
		BakeLight bl;
		for (int j = 0; j < Light::PARAM_MAX; j++)
			bl.param[j] = l->get_parameter(Light::Parameter(j));
		Transform t = l->get_global_transform();
		bl.pos = t.origin;
		bl.dir = t.basis.get_axis(2);
		bl.type = l->get_light_type();
		lights.push_back(bl);
	}

	int idx = 0;
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next(), idx++) {
		// An earlier bake is released first, since _octant_bake overwrites bake_instance without
		// freeing the old one.
		if (E->get()->baked.is_valid())
			_octant_clear_baked(E->key());
		_octant_bake(E->key(), tmesh, lights, nullptr);
		print_line("baking " + itos(idx) + "/" + itos(octant_map.size()));
	}
}

void GridMap::set_use_baked_light(bool p_use) {
	if (use_baked_light == p_use)
		return;
	use_baked_light = p_use;
	// Outside the world only the flag is stored; entering the world looks for the light then.
	if (!is_inside_world())
		return;
	if (p_use)
		_find_baked_light();
	else
		_unlink_baked_light();
}

void GridMap::_unlink_baked_light() {
	if (baked_light_instance)
		baked_light_instance->disconnect("baked_light_changed", this, "_baked_light_changed");
	// Must be null before the instances are refreshed, so that _baked_light_rid hands them an
	// empty RID.
	baked_light_instance = nullptr;
	_baked_light_changed();
}

void GridMap::_find_baked_light() {
	// Walks up the tree and stops at the first match, so the nearest enclosing instance wins over
	// those further out.
	for (Node *n = get_parent(); n; n = n->get_parent()) {
		BakedLightInstance *bl = Object::cast_to<BakedLightInstance>(n);
		if (bl) {
			baked_light_instance = bl;
			bl->connect("baked_light_changed", this, "_baked_light_changed");
			break;
		}
	}
	_baked_light_changed();
}

void GridMap::_baked_light_changed() {
	VisualServer *vs = VisualServer::get_singleton();
	// Passes the current RID to the item instances that already exist; set_cell_item does the same
	// for each one it creates later.
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		for (Map<int, Octant::ItemInstances>::Element *F = E->get()->items.front(); F; F = F->next())
			vs->instance_geometry_set_baked_light(F->get().multimesh_instance, _baked_light_rid());
	}
}

Array GridMap::_get_baked_light_meshes() {
	Array meshes;
	if (theme.is_null())
		return meshes;
	for (const Map<IndexKey, Cell>::Element *E = cell_map.front(); E; E = E->next()) {
		if (!theme->has_item(E->get().item))
			continue;
		Ref<Mesh> mesh = theme->get_item_mesh(E->get().item);
		if (mesh.is_null())
			continue;
		// The array is flat and alternates transform and mesh: two usable cells give four entries.
		// Cells whose item is unknown or has no mesh add neither, so the pairing holds. Transforms
		// ignore clipping.
		meshes.push_back(_cell_transform(E->key(), E->get(), false));
		meshes.push_back(mesh);
	}
	return meshes;
}

/* stored form */

Dictionary GridMap::_get_data() const {
	Dictionary d;
	DVector<int> cells;
	// Three integers per cell, so 5 cells make an array of 15. _set_data relies on this grouping.
	cells.resize(cell_map.size() * 3);
	{
		DVector<int>::Write w = cells.write();
		int i = 0;
		for (const Map<IndexKey, Cell>::Element *E = cell_map.front(); E; E = E->next(), i++) {
			// The 64-bit key, low half first, then the cell word.
			w[i * 3 + 0] = (int)(uint32_t)(E->key().key & 0xFFFFFFFF);
			w[i * 3 + 1] = (int)(uint32_t)(E->key().key >> 32);
			w[i * 3 + 2] = (int)E->get().cell;
		}
	}
	d["cells"] = cells;

	Dictionary baked;
	// A bake is stored under its octant key packed into a Plane, x, y and z in the normal and the
	// area in d. Octants without a bake are left out, and without any bake the "baked" entry is
	// missing altogether.
	for (const Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		if (E->get()->baked.is_valid())
			baked[Plane(E->key().x, E->key().y, E->key().z, E->key().area)] = E->get()->baked;
	}
	if (baked.size())
		d["baked"] = baked;
	return d;
}

// Hands stored meshes to the octants named by their keys. A key without a matching octant is
// reported and skipped, which happens for octants of areas that do not exist yet; _set calls this
// again after creating an area.
void GridMap::_apply_baked(const Dictionary &p_baked) {
	VisualServer *vs = VisualServer::get_singleton();
	Array keys = p_baked.keys();
	for (int i = 0; i < keys.size(); i++) {
		if (keys[i].get_type() != Variant::PLANE)
			continue;
		Ref<Mesh> b = p_baked[keys[i]];
		ERR_CONTINUE(!b.is_valid());
		Plane pl = keys[i];
		OctantKey ok;
		// Sixteen-bit values survive the trip through the Plane's floats exactly, so the casts
		// restore the original key.
		ok.x = (int)pl.normal.x;
		ok.y = (int)pl.normal.y;
		ok.z = (int)pl.normal.z;
		ok.area = (int)pl.d;
		ERR_CONTINUE(!octant_map.has(ok));
		Octant &g = *octant_map[ok];
		if (g.bake_instance.is_valid())
			vs->free(g.bake_instance);
		// Out of the world while the octant's instances change over.
		if (is_inside_world())
			_octant_exit_world(ok);
		g.baked = b;
		g.bake_instance = vs->instance_create();
		vs->instance_set_base(g.bake_instance, b->get_rid());
		vs->instance_geometry_set_baked_light(g.bake_instance, _baked_light_rid());
		if (is_inside_world())
			_octant_enter_world(ok);
	}
}

// Replaces the cells, rebuilds the octants and applies stored bakes, in that order, since a bake
// needs its octant to exist. Data without "cells" keeps the present cells.
bool GridMap::_set_data(const Dictionary &p_data) {
	if (p_data.has("cells")) {
		DVector<int> cells = p_data["cells"];
		int amount = cells.size();
		DVector<int>::Read r = cells.read();
		// Checked before anything is changed: an array that is not made of whole triples leaves
		// the map as it was.
		ERR_FAIL_COND_V(amount%3, false);
		Map<IndexKey, Cell> loaded;
		for (int i = 0; i < amount / 3; i++) {
			IndexKey key;
			// Bits 48-63 are not part of a cell key.
			key.key = (uint64_t)(uint32_t)r[i * 3] | ((uint64_t)((uint32_t)r[i * 3 + 1] & 0xFFFF) << 32);
			Cell cell;
			cell.cell = (uint32_t)r[i * 3 + 2];
			// If a key occurs twice, the later triple wins.
			loaded[key] = cell;
		}
		// The octants still describe the old cells at this point; the rebuild below clears them by
		// their own records, so the mismatch does no harm.
		cell_map = loaded;
	}
	Dictionary baked;
	if (p_data.has("baked"))
		baked = p_data["baked"];
	// Raised only if bakes follow, and only for the rebuild: it keeps new item instances out of
	// the scenario until _apply_baked has decided which octants show a bake.
	baked_lock = baked.size() > 0;
	_recreate_octant_data();
	baked_lock = false;
	_apply_baked(baked);
	// Remembered because creating an area rebuilds the octants and loses the bakes. The bounds
	// branch of _set applies them again from here.
	pending_baked = baked;
	// Placed under the lock, the item instances stayed out of the scenario.
	if (is_inside_world()) {
		for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next())
			_octant_enter_world(E->key());
	}
	return true;
}

// Turns property names into setter calls; an unknown name returns false. Area properties carry the
// id in the path, so "areas/3/name" splits into id 3 and "name".
bool GridMap::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name == "theme/theme")
		set_theme(p_value);
	else if (name == "theme/bake")
		set_bake(p_value);
	else if (name == "lighting/bake")
		set_use_baked_light(p_value);
	else if (name == "cell/size")
		set_cell_size(p_value);
	else if (name == "cell/octant_size")
		set_octant_size(p_value);
	else if (name == "cell/center_x")
		set_center_x(p_value);
	else if (name == "cell/center_y")
		set_center_y(p_value);
	else if (name == "cell/center_z")
		set_center_z(p_value);
	else if (name == "cell/scale")
		set_cell_scale(p_value);
	else if (name == "data")
		return _set_data(p_value);
	else if (name.begins_with("areas/")) {
		int which = name.get_slice("/", 1).to_int();
		String what = name.get_slice("/", 2);
		if (what == "bounds") {
			// Bounds create an area and cannot resize one: an id already in use is refused.
			ERR_FAIL_COND_V(area_map.has(which), false);
			create_area(which, p_value);
			// The area's rebuild dropped the bakes restored with "data".
			if (pending_baked.size()) {
				Dictionary baked = pending_baked;
				_apply_baked(baked);
			}
			return true;
		}
		// The remaining area properties need an existing area, so bounds must be set before them.
		ERR_FAIL_COND_V(!area_map.has(which), false);
		if (what == "name")
			area_set_name(which, p_value);
		else if (what == "disable_distance")
			area_set_portal_disable_distance(which, p_value);
		else if (what == "disable_color")
			area_set_portal_disable_color(which, p_value);
		else if (what == "exterior_portal")
			area_set_exterior_portal(which, p_value);
		else
			return false;
	} else
		return false;
	return true;
}

// The reading side of _set. Both must know the same names, or a property would be saved and not
// restored.
bool GridMap::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "theme/theme")
		r_ret = get_theme();
	else if (name == "theme/bake")
		r_ret = bake;
	else if (name == "lighting/bake")
		r_ret = is_using_baked_light();
	else if (name == "cell/size")
		r_ret = get_cell_size();
	else if (name == "cell/octant_size")
		r_ret = get_octant_size();
	else if (name == "cell/center_x")
		r_ret = get_center_x();
	else if (name == "cell/center_y")
		r_ret = get_center_y();
	else if (name == "cell/center_z")
		r_ret = get_center_z();
	else if (name == "cell/scale")
		r_ret = cell_scale;
	else if (name == "data")
		r_ret = _get_data();
	else if (name.begins_with("areas/")) {
		int which = name.get_slice("/", 1).to_int();
		String what = name.get_slice("/", 2);
		if (what == "bounds")
			r_ret = area_get_bounds(which);
		else if (what == "name")
			r_ret = area_get_name(which);
		else if (what == "disable_distance")
			r_ret = area_get_portal_disable_distance(which);
		else if (what == "disable_color")
			r_ret = area_get_portal_disable_color(which);
		else if (what == "exterior_portal")
			r_ret = area_is_exterior_portal(which);
		else
			return false;
	} else
		return false;
	return true;
}

void GridMap::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::OBJECT, "theme/theme", PROPERTY_HINT_RESOURCE_TYPE, "MeshLibrary"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "theme/bake"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "lighting/bake"));
	p_list->push_back(PropertyInfo(Variant::REAL, "cell/size", PROPERTY_HINT_RANGE, "0.01,16384,0.01"));
	p_list->push_back(PropertyInfo(Variant::INT, "cell/octant_size", PROPERTY_HINT_RANGE, "1,1024,1"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "cell/center_x"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "cell/center_y"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "cell/center_z"));
	p_list->push_back(PropertyInfo(Variant::REAL, "cell/scale"));
	// Storage only: saved with the scene but not offered for editing. It is listed before the
	// areas, so in this order the cells are set first and then regrouped as each area is created.
	p_list->push_back(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	for (const Map<int, Area *>::Element *E = area_map.front(); E; E = E->next()) {
		String base = "areas/" + itos(E->key()) + "/";
		// Must stay first among an area's properties, because setting the bounds is what creates
		// the area the others refer to.
		p_list->push_back(PropertyInfo(Variant::_AABB, base + "bounds", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
		p_list->push_back(PropertyInfo(Variant::STRING, base + "name", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
		p_list->push_back(PropertyInfo(Variant::REAL, base + "disable_distance", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
		p_list->push_back(PropertyInfo(Variant::COLOR, base + "disable_color", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
		p_list->push_back(PropertyInfo(Variant::BOOL, base + "exterior_portal", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	}
}

void GridMap::_bind_methods() {
	ObjectTypeDB::bind_method("set_theme", &GridMap::set_theme);
	ObjectTypeDB::bind_method("get_theme:MeshLibrary", &GridMap::get_theme);
	ObjectTypeDB::bind_method("set_bake", &GridMap::set_bake);
	ObjectTypeDB::bind_method("is_baking_enabled", &GridMap::is_baking_enabled);
	ObjectTypeDB::bind_method("set_cell_size", &GridMap::set_cell_size);
	ObjectTypeDB::bind_method("get_cell_size", &GridMap::get_cell_size);
	ObjectTypeDB::bind_method("set_octant_size", &GridMap::set_octant_size);
	ObjectTypeDB::bind_method("get_octant_size", &GridMap::get_octant_size);
	ObjectTypeDB::bind_method("set_cell_item", &GridMap::set_cell_item, 0);
	ObjectTypeDB::bind_method("get_cell_item", &GridMap::get_cell_item);
	ObjectTypeDB::bind_method("get_cell_item_orientation", &GridMap::get_cell_item_orientation);
	// Bound because the message queue calls it by name. The same goes for _baked_light_changed,
	// which is connected to a signal by name; renaming either means changing those strings too.
	ObjectTypeDB::bind_method("_update_dirty_map_callback", &GridMap::_update_dirty_map_callback);
	ObjectTypeDB::bind_method("resource_changed", &GridMap::resource_changed);
	ObjectTypeDB::bind_method("set_center_x", &GridMap::set_center_x);
	ObjectTypeDB::bind_method("get_center_x", &GridMap::get_center_x);
	ObjectTypeDB::bind_method("set_center_y", &GridMap::set_center_y);
	ObjectTypeDB::bind_method("get_center_y", &GridMap::get_center_y);
	ObjectTypeDB::bind_method("set_center_z", &GridMap::set_center_z);
	ObjectTypeDB::bind_method("get_center_z", &GridMap::get_center_z);
	// The defaults fill the last three parameters: a script that passes only the switch clips
	// above floor 0 on axis 0, which is X.
	ObjectTypeDB::bind_method("set_clip", &GridMap::set_clip, true, 0, 0);
	ObjectTypeDB::bind_method("create_area", &GridMap::create_area);
	ObjectTypeDB::bind_method("area_get_bounds", &GridMap::area_get_bounds);
	ObjectTypeDB::bind_method("area_set_exterior_portal", &GridMap::area_set_exterior_portal);
	ObjectTypeDB::bind_method("area_set_name", &GridMap::area_set_name);
	ObjectTypeDB::bind_method("area_get_name", &GridMap::area_get_name);
	ObjectTypeDB::bind_method("area_is_exterior_portal", &GridMap::area_is_exterior_portal);
	ObjectTypeDB::bind_method("area_set_portal_disable_distance", &GridMap::area_set_portal_disable_distance);
	ObjectTypeDB::bind_method("area_get_portal_disable_distance", &GridMap::area_get_portal_disable_distance);
	ObjectTypeDB::bind_method("area_set_portal_disable_color", &GridMap::area_set_portal_disable_color);
	ObjectTypeDB::bind_method("area_get_portal_disable_color", &GridMap::area_get_portal_disable_color);
	ObjectTypeDB::bind_method("erase_area", &GridMap::erase_area);
	ObjectTypeDB::bind_method("get_unused_area_id", &GridMap::get_unused_area_id);
	ObjectTypeDB::bind_method("bake_geometry", &GridMap::bake_geometry);
	ObjectTypeDB::set_method_flags(get_type_static(), "bake_geometry", METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);
	ObjectTypeDB::bind_method("_baked_light_changed", &GridMap::_baked_light_changed);
	ObjectTypeDB::bind_method("set_use_baked_light", &GridMap::set_use_baked_light);
	ObjectTypeDB::bind_method("is_using_baked_light", &GridMap::is_using_baked_light);
	ObjectTypeDB::bind_method("_get_baked_light_meshes", &GridMap::_get_baked_light_meshes);
	ObjectTypeDB::bind_method("clear", &GridMap::clear);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "INVALID_CELL_ITEM", INVALID_CELL_ITEM);
}

GridMap::~GridMap() {
	// The library must not keep a pointer to a deleted node. clear then frees the servers' objects
	// and the areas, which nothing else would release.
	if (theme.is_valid())
		theme->unregister_owner(this);
	clear();
}
