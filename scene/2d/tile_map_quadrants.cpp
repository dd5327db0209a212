/*************************************************************************/
/*  tile_map_quadrants.cpp                                               */
/*************************************************************************/
// The tile map's quadrants: creation and erasure, the deferred rebuild
// that draws, collides, registers navigation and places occluders, the
// transform and space tracking and the scene-tree notifications; see
// tile_map.h.
//
// _update_dirty_quadrants
//   per dirty quadrant: free items, clear shapes, drop nav and occluders
//     per cell: canvas item per material run, draw, shapes, nav, occluder
//   restore the quadrants' draw order if any was created
//   recompute the item rectangle
#include "scene/2d/tile_map.h"

#include "core/message_queue.h"
#include "scene/2d/navigation2d.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

// ---- Quadrant life ---------------------------------------------------------------

Map<TileMap::PosKey, TileMap::Quadrant>::Element *TileMap::_create_quadrant(const PosKey &p_qk) {
	Matrix32 xform;
	Quadrant q;
	int qs = _get_quadrant_size();
	// A quadrant sits at the corner of its first cell: with qs 16 and square 64 pixel cells
	// without a half offset, key (2, -1) starts at cell (32, -16), so at (2048, -1024) plus the
	// draw offset. Everything the body and canvas items hold is placed relative to this point.
	q.pos = _map_to_world(p_qk.x * qs, p_qk.y * qs) + get_cell_draw_offset();
	if (tile_origin == TILE_ORIGIN_CENTER)
		q.pos += Vector2(cell_size.x / 2, cell_size.y / 2);
	xform.set_origin(q.pos);

	Physics2DServer *ps = Physics2DServer::get_singleton();
	q.body = ps->body_create(use_kinematic ? Physics2DServer::BODY_MODE_KINEMATIC : Physics2DServer::BODY_MODE_STATIC, false);
	ps->body_attach_object_instance_ID(q.body, get_instance_ID());
	ps->body_set_layer_mask(q.body, collision_layer);
	ps->body_set_collision_mask(q.body, collision_mask);
	ps->body_set_param(q.body, Physics2DServer::BODY_PARAM_FRICTION, friction);
	ps->body_set_param(q.body, Physics2DServer::BODY_PARAM_BOUNCE, bounce);

	// Outside the tree there is no world to join, so the body keeps a map-local transform and no
	// space until NOTIFICATION_ENTER_TREE supplies both.
	if (is_inside_tree()) {
		xform = get_global_transform() * xform;
		ps->body_set_space(q.body, get_world_2d()->get_space());
	}
	ps->body_set_state(q.body, Physics2DServer::BODY_STATE_TRANSFORM, xform);

	rect_cache_dirty = true;
	// Items of a new quadrant land on top of older ones whatever its key, so the next rebuild has
	// to sort the drawing order again.
	quadrant_order_dirty = true;
	// The map stores a copy that shares the body's RID. Quadrant has no destructor that frees it,
	// so dropping the local q is harmless and _erase_quadrant has to free the body explicitly.
	return quadrant_map.insert(p_qk, q);
}

// Releases the server objects the quadrant owns, then the element itself, so Q and references into
// it are invalid afterwards. The cells in tile_map are left alone, which lets _recreate_quadrants
// build from them again.
void TileMap::_erase_quadrant(Map<PosKey, Quadrant>::Element *Q) {
	Quadrant &q = Q->get();
	Physics2DServer::get_singleton()->free(q.body);
	VisualServer *vs = VisualServer::get_singleton();
	for (List<RID>::Element *E = q.canvas_items.front(); E; E = E->next())
		vs->free(E->get());
	q.canvas_items.clear();
	// The link is a member of the map element, so it must leave the list before the element is
	// destroyed, or the list would point into freed memory.
	if (q.dirty_list.in_list())
		dirty_quadrant_list.remove(&q.dirty_list);

	// A null navigation means there is nothing to unregister: ids are created only while it is
	// set, and leaving the tree removes them before clearing the pointer.
	if (navigation) {
		for (Map<PosKey, Quadrant::NavPoly>::Element *E = q.navpoly_ids.front(); E; E = E->next())
			navigation->navpoly_remove(E->get().id);
		q.navpoly_ids.clear();
	}
	for (Map<PosKey, Quadrant::Occluder>::Element *E = q.occluder_instances.front(); E; E = E->next())
		vs->free(E->get().id);
	q.occluder_instances.clear();

	quadrant_map.erase(Q);
	rect_cache_dirty = true;
}

void TileMap::_make_quadrant_dirty(Map<PosKey, Quadrant>::Element *Q) {
	Quadrant &q = Q->get();
	if (!q.dirty_list.in_list())
		dirty_quadrant_list.add(&q.dirty_list);

	// One queued call serves all changes made before it runs. Outside the tree the flag is raised
	// but nothing is queued, because entering the tree runs the update directly.
	if (pending_update)
		return;
	pending_update = true;
	if (!is_inside_tree())
		return;
	MessageQueue::get_singleton()->push_call(this, "_update_dirty_quadrants");
}

void TileMap::_clear_quadrants() {
	// The front is fetched anew each time because erasing destroys the element just used.
	while (quadrant_map.size())
		_erase_quadrant(quadrant_map.front());
}

void TileMap::_recreate_quadrants() {
	_clear_quadrants();
	int qs = _get_quadrant_size();
	for (Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next()) {
		// Integer division truncates toward zero, so with qs 16 the cells -15 to 15 all get key 0,
		// while 16 gets 1 and -16 gets -1. Code that looks up a cell's quadrant has to divide the
		// same way.
		PosKey qk(E->key().x / qs, E->key().y / qs);
		Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(qk);
		if (!Q) {
			Q = _create_quadrant(qk);
			dirty_quadrant_list.add(&Q->get().dirty_list);
		}
		Q->get().cells.insert(E->key());
		_make_quadrant_dirty(Q);
	}
}

// ---- Rebuild -------------------------------------------------------------------

Matrix32 TileMap::_nav_relative() const {
	if (navigation)
		return get_relative_transform(navigation);
	return Matrix32();
}

// Applies the cell's flags to an attachment's axes and offset, then adds the offset to the origin
// the caller set. Transpose must come first, since the flips work on the swapped axes and size.
// With a top-left origin, a 64x32 tile and offset (10, 4), transposing gives offset (4, 10) and
// size (32, 64); flip_h then makes the offset (32 - 4, 10) = (28, 10).
void TileMap::_fix_cell_transform(Matrix32 &xform, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_sc) {
	Size2 s = p_sc;
	Vector2 offset = p_offset;

	if (p_cell.transpose()) {
		SWAP(xform.elements[0].x, xform.elements[0].y);
		SWAP(xform.elements[1].x, xform.elements[1].y);
		SWAP(offset.x, offset.y);
		SWAP(s.x, s.y);
	}
	if (p_cell.flip_h()) {
		xform.elements[0].x = -xform.elements[0].x;
		xform.elements[1].x = -xform.elements[1].x;
		if (tile_origin == TILE_ORIGIN_TOP_LEFT)
			offset.x = s.x - offset.x;
	}
	if (p_cell.flip_v()) {
		xform.elements[0].y = -xform.elements[0].y;
		xform.elements[1].y = -xform.elements[1].y;
		if (tile_origin == TILE_ORIGIN_TOP_LEFT)
			offset.y = s.y - offset.y;
	}
	xform.elements[2] += offset;
}

void TileMap::_update_dirty_quadrants() {
	// A queued call may arrive after get_item_rect or entering the tree has already done the work;
	// the lowered flag turns it into a no-op.
	if (!pending_update)
		return;
	if (!is_inside_tree() || tile_set.is_null()) {
		// Left set, the flag would keep every later change from queueing
		// an update: the quadrants stay dirty for the next one instead.
		pending_update = false;
		return;
	}

	VisualServer *vs = VisualServer::get_singleton();
	Physics2DServer *ps = Physics2DServer::get_singleton();
	Vector2 tofs = get_cell_draw_offset();
	Vector2 tcenter = Vector2(cell_size.x / 2, cell_size.y / 2);
	Matrix32 nav_rel = _nav_relative();

	// Each pass rebuilds one quadrant from nothing. It leaves the list at the end of the pass,
	// which is what lets the loop finish.
	while (dirty_quadrant_list.first()) {
		Quadrant &q = *dirty_quadrant_list.first()->self();

		for (List<RID>::Element *E = q.canvas_items.front(); E; E = E->next())
			vs->free(E->get());
		q.canvas_items.clear();
		ps->body_clear_shapes(q.body);
		// Counts the shapes really added since the body was emptied, across all cells, so that it
		// matches the body's own shape index. Null shapes must not advance it, or the metadata
		// would go to the wrong shape.
		int shape_idx = 0;

		if (navigation) {
			for (Map<PosKey, Quadrant::NavPoly>::Element *E = q.navpoly_ids.front(); E; E = E->next())
				navigation->navpoly_remove(E->get().id);
			q.navpoly_ids.clear();
		}
		for (Map<PosKey, Quadrant::Occluder>::Element *E = q.occluder_instances.front(); E; E = E->next())
			vs->free(E->get().id);
		q.occluder_instances.clear();

		Ref<CanvasItemMaterial> prev_material;
		RID prev_canvas_item;
		q.has_rect = false;

		for (int i = 0; i < q.cells.size(); i++) {
			// The result is used unchecked: every key in q.cells must still have its cell in
			// tile_map.
			Map<PosKey, Cell>::Element *E = tile_map.find(q.cells[i]);
			Cell &c = E->get();
			if (!tile_set->has_tile(c.id()))
				continue;
			Ref<Texture> tex = tile_set->tile_get_texture(c.id());
			Vector2 tile_ofs = tile_set->tile_get_texture_offset(c.id());
			// The draw offset is already part of q.pos, so adding tofs cancels it. For the
			// quadrant's first cell this gives (0, 0) with a top-left origin, and minus half a
			// cell with a centre origin.
			Vector2 offset = _map_to_world(E->key().x, E->key().y) - q.pos + tofs;
			// A tile without a texture is skipped whole, including its shapes, navigation polygon
			// and occluder.
			if (tex.is_null())
				continue;

			Ref<CanvasItemMaterial> mat = tile_set->tile_get_material(c.id());
			RID canvas_item;
			// The empty RID test forces an item for the first drawn cell, whose null material
			// would otherwise equal the initial prev_material. Only neighbours in key order share
			// an item: materials A, A, B, A take three.
			if (prev_canvas_item == RID() || prev_material != mat) {
				canvas_item = vs->canvas_item_create();
				if (mat.is_valid())
					vs->canvas_item_set_material(canvas_item, mat->get_rid());
				vs->canvas_item_set_parent(canvas_item, get_canvas_item());
				Matrix32 xform;
				xform.set_origin(q.pos);
				vs->canvas_item_set_transform(canvas_item, xform);
				q.canvas_items.push_back(canvas_item);
				prev_canvas_item = canvas_item;
				prev_material = mat;
			} else {
				canvas_item = prev_canvas_item;
			}

			Rect2 r = tile_set->tile_get_region(c.id());
			Size2 s;
			if (r == Rect2()) {
				s = tex->get_size();
			} else {
				s = r.size;
				// The inset trims fp_adjust from all four sides, hence twice from the size. s was
				// taken before it, so the tile is still drawn at full size.
				r.pos.x += fp_adjust;
				r.pos.y += fp_adjust;
				r.size.x -= fp_adjust * 2.0;
				r.size.y -= fp_adjust * 2.0;
			}

			Rect2 rect;
			// Flooring puts the cell on whole pixels. Shapes, navigation polygons and occluders
			// floor the same offset, so they stay aligned with the picture.
			rect.pos = offset.floor();
			rect.size = s;
			if (c.flip_h())
				rect.size.x = -rect.size.x;
			if (c.flip_v())
				rect.size.y = -rect.size.y;

			Vector2 center_ofs;
			if (tile_origin == TILE_ORIGIN_TOP_LEFT) {
				rect.pos += tile_ofs;
			} else if (tile_origin == TILE_ORIGIN_CENTER) {
				rect.pos += tcenter;
				Vector2 center = (s / 2) - tile_ofs;
				// Leads from the cell's corner to the corner of a texture centred in it: a 32
				// pixel tile in a 64 pixel cell gives 16. The attachments below add it to their
				// own offsets.
				center_ofs = tcenter - (s / 2);
				// Flipping mirrors the tile about the cell's centre. With s.x 32 and tile_ofs.x 4,
				// center.x is 12 and the tile spans -12 to 20 around the centre; flipped, it
				// starts at 12 - 32 = -20 and ends at 12.
				rect.pos.x -= c.flip_h() ? s.x - center.x : center.x;
				rect.pos.y -= c.flip_v() ? s.y - center.y : center.y;
			}

			if (r == Rect2())
				tex->draw_rect(canvas_item, rect, false, Color(1, 1, 1, 1), c.transpose());
			else
				tex->draw_rect_region(canvas_item, rect, r, Color(1, 1, 1, 1), c.transpose());

			// The drawn area in the map's space: the server mirrors a negative
			// size in place, over the same cells.
			Rect2 drawn(rect.pos + q.pos, rect.size.abs());
			if (c.transpose())
				SWAP(drawn.size.x, drawn.size.y);
			// The first area is taken as it is, since merging with a default Rect2 would stretch
			// the result to the map's origin.
			q.rect = q.has_rect ? q.rect.merge(drawn) : drawn;
			q.has_rect = true;

			Vector<Ref<Shape2D> > shapes = tile_set->tile_get_shapes(c.id());
			for (int j = 0; j < shapes.size(); j++) {
				Ref<Shape2D> shape = shapes[j];
				if (shape.is_null())
					continue;
				Vector2 shape_ofs = tile_set->tile_get_shape_offset(c.id());
				Matrix32 xform;
				xform.set_origin(offset.floor());
				_fix_cell_transform(xform, c, shape_ofs + center_ofs, s);
				ps->body_add_shape(q.body, shape->get_rid(), xform);
				// Storing the cell's coordinates lets a collision with the shared body be traced
				// back to one cell.
				ps->body_set_shape_metadata(q.body, shape_idx++, Vector2(E->key().x, E->key().y));
			}

			if (navigation) {
				Ref<NavigationPolygon> navpoly = tile_set->tile_get_navigation_polygon(c.id());
				if (navpoly.is_valid()) {
					Vector2 npoly_ofs = tile_set->tile_get_navigation_polygon_offset(c.id());
					Matrix32 xform;
					// Unlike shapes, which inherit q.pos from the body, polygons and occluders are
					// placed on their own, so q.pos is added here. The stored xform is in the
					// map's space, and _update_quadrant_transform can reuse it when the map moves,
					// without a rebuild.
					xform.set_origin(offset.floor() + q.pos);
					_fix_cell_transform(xform, c, npoly_ofs + center_ofs, s);
					Quadrant::NavPoly np;
					np.id = navigation->navpoly_create(navpoly, nav_rel * xform);
					np.xform = xform;
					q.navpoly_ids[E->key()] = np;
				}
			}

			Ref<OccluderPolygon2D> occluder = tile_set->tile_get_light_occluder(c.id());
			if (occluder.is_valid()) {
				Vector2 occluder_ofs = tile_set->tile_get_occluder_offset(c.id());
				Matrix32 xform;
				xform.set_origin(offset.floor() + q.pos);
				_fix_cell_transform(xform, c, occluder_ofs + center_ofs, s);
				RID orid = vs->canvas_light_occluder_create();
				vs->canvas_light_occluder_set_transform(orid, get_global_transform() * xform);
				vs->canvas_light_occluder_set_polygon(orid, occluder->get_rid());
				vs->canvas_light_occluder_attach_to_canvas(orid, get_canvas());
				Quadrant::Occluder oc;
				oc.xform = xform;
				oc.id = orid;
				q.occluder_instances[E->key()] = oc;
			}
		}

		dirty_quadrant_list.remove(dirty_quadrant_list.first());
		rect_cache_dirty = true;
	}

	pending_update = false;

	if (quadrant_order_dirty) {
		// Raising moves an item to the top, so walking the map in key order leaves quadrants with
		// a larger y, then a larger x, in front.
		for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
			for (List<RID>::Element *F = E->get().canvas_items.front(); F; F = F->next())
				vs->canvas_item_raise(F->get());
		}
		quadrant_order_dirty = false;
	}

	_recompute_rect_cache();
}

void TileMap::_recompute_rect_cache() {
	if (!rect_cache_dirty)
		return;
	Rect2 r;
	bool first = true;
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		if (!E->get().has_rect)
			continue;
		r = first ? E->get().rect : r.merge(E->get().rect);
		first = false;
	}
	rect_cache = r;
	rect_cache_dirty = false;
}

Rect2 TileMap::get_item_rect() const {
	// Runs a pending rebuild at once, so the caller gets a rectangle that includes changes still
	// waiting for the deferred call.
	const_cast<TileMap *>(this)->_update_dirty_quadrants();
	// Quadrants erased without a rebuild (cells cleared) still count until
	// recomputed.
	const_cast<TileMap *>(this)->_recompute_rect_cache();
	return rect_cache;
}

// ---- Transform, space and tree -----------------------------------------------

void TileMap::_update_quadrant_space(const RID &p_space) {
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next())
		Physics2DServer::get_singleton()->body_set_space(E->get().body, p_space);
}

void TileMap::_update_quadrant_transform() {
	if (!is_inside_tree())
		return;
	Matrix32 global_transform = get_global_transform();
	// Navigation polygons live in the navigation node's space, so they take the relative
	// transform, while bodies and occluders take the global one.
	Matrix32 nav_rel = _nav_relative();

	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		Quadrant &q = E->get();
		Matrix32 xform;
		xform.set_origin(q.pos);
		xform = global_transform * xform;
		Physics2DServer::get_singleton()->body_set_state(q.body, Physics2DServer::BODY_STATE_TRANSFORM, xform);

		if (navigation) {
			for (Map<PosKey, Quadrant::NavPoly>::Element *F = q.navpoly_ids.front(); F; F = F->next())
				navigation->navpoly_set_transform(F->get().id, nav_rel * F->get().xform);
		}
		for (Map<PosKey, Quadrant::Occluder>::Element *F = q.occluder_instances.front(); F; F = F->next())
			VisualServer::get_singleton()->canvas_light_occluder_set_transform(F->get().id, global_transform * F->get().xform);
	}
}

void TileMap::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The search starts at the map itself and climbs through Node2D parents. A parent of
			// another type ends it, leaving navigation null even if a Navigation2D sits higher up.
			Node2D *c = this;
			while (c) {
				navigation = Object::cast_to<Navigation2D>(c);
				if (navigation)
					break;
				c = Object::cast_to<Node2D>(c->get_parent());
			}
			// Changes made outside the tree queued no call, so the flag is raised by hand to get
			// past the early return. navigation must be known by now, because the rebuild
			// registers polygons with it.
			pending_update = true;
			_update_dirty_quadrants();
			RID space = get_world_2d()->get_space();
			// Bodies created outside the tree hold only a local transform; they get the global one
			// before they join the space.
			_update_quadrant_transform();
			_update_quadrant_space(space);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_update_quadrant_space(RID());
			for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
				Quadrant &q = E->get();
				// Polygons have to go while the pointer is still set. Clearing both maps also
				// keeps a later _erase_quadrant from freeing the same ids twice. Bodies and canvas
				// items are kept.
				if (navigation) {
					for (Map<PosKey, Quadrant::NavPoly>::Element *F = q.navpoly_ids.front(); F; F = F->next())
						navigation->navpoly_remove(F->get().id);
					q.navpoly_ids.clear();
				}
				for (Map<PosKey, Quadrant::Occluder>::Element *F = q.occluder_instances.front(); F; F = F->next())
					VisualServer::get_singleton()->free(F->get().id);
				q.occluder_instances.clear();
			}
			navigation = nullptr;
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			_update_quadrant_transform();
		} break;
	}
}
