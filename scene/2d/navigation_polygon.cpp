/*************************************************************************/
/*  navigation_polygon.cpp                                               */
/*************************************************************************/
// The navigation polygon resource and its instance node; see
// navigation_polygon.h.
#include "scene/2d/navigation_polygon.h"

#include "core/map.h"
#include "core/math/geometry.h"
#include "core/math/triangulator.h"
#include "core/object_type_db.h"
#include "core/print_string.h"
#include "scene/2d/navigation2d.h"
#include "scene/main/scene_tree.h"
#include "servers/visual_server.h"

// ---- NavigationPolygon -------------------------------------------------------

void NavigationPolygon::set_vertices(const DVector<Vector2> &p_vertices) {
	vertices = p_vertices;
}

DVector<Vector2> NavigationPolygon::get_vertices() const {
	return vertices;
}

// The indices are stored as given, so a polygon can be added before the vertices it refers to.
void NavigationPolygon::add_polygon(const Vector<int> &p_polygon) {
	Polygon polygon;
	polygon.indices = p_polygon;
	polygons.push_back(polygon);
}

int NavigationPolygon::get_polygon_count() const {
	return polygons.size();
}

Vector<int> NavigationPolygon::get_polygon(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, polygons.size(), Vector<int>());
	return polygons[p_idx].indices;
}

void NavigationPolygon::clear_polygons() {
	polygons.clear();
}

// Editing outlines leaves vertices and polygons as they are; the walkable area follows only once
// make_polygons_from_outlines is called.
void NavigationPolygon::add_outline(const DVector<Vector2> &p_outline) {
	outlines.push_back(p_outline);
}

void NavigationPolygon::add_outline_at_index(const DVector<Vector2> &p_outline, int p_index) {
	outlines.insert(p_index, p_outline);
}

int NavigationPolygon::get_outline_count() const {
	return outlines.size();
}

void NavigationPolygon::set_outline(int p_idx, const DVector<Vector2> &p_outline) {
	ERR_FAIL_INDEX(p_idx, outlines.size());
	outlines[p_idx] = p_outline;
}

DVector<Vector2> NavigationPolygon::get_outline(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, outlines.size(), DVector<Vector2>());
	return outlines[p_idx];
}

void NavigationPolygon::remove_outline(int p_idx) {
	ERR_FAIL_INDEX(p_idx, outlines.size());
	outlines.remove(p_idx);
}

void NavigationPolygon::clear_outlines() {
	outlines.clear();
}

// Works in three passes: find a point outside everything, classify each outline as border or hole
// while filling in_poly, then rebuild vertices and polygons from the convex pieces. Outlines with
// fewer than three points enclose no area and are skipped in both outline passes, so they affect
// neither the outside point nor the crossing counts.
void NavigationPolygon::make_polygons_from_outlines() {
	List<TriangulatorPoly> in_poly, out_poly;

	// A point beyond every outline: a ray from an outline to it crosses the
	// other outlines an odd number of times exactly when the outline is a
	// hole. The odd offset keeps the ray off shared vertices.
	Vector2 outside_point(-1e10, -1e10);
	for (int i = 0; i < outlines.size(); i++) {
		DVector<Vector2> ol = outlines[i];
		int olsize = ol.size();
		if (olsize < 3)
			continue;
		DVector<Vector2>::Read r = ol.read();
		for (int j = 0; j < olsize; j++) {
			// Collects the largest x and the largest y separately, so the result is the upper
			// corner of the common bounding box and need not be a point of any outline.
			outside_point.x = MAX(r[j].x, outside_point.x);
			outside_point.y = MAX(r[j].y, outside_point.y);
		}
	}
	outside_point += Vector2(0.7239784, 0.819238);

	for (int i = 0; i < outlines.size(); i++) {
		DVector<Vector2> ol = outlines[i];
		int olsize = ol.size();
		if (olsize < 3)
			continue;
		DVector<Vector2>::Read r = ol.read();

		int interscount = 0;
		for (int k = 0; k < outlines.size(); k++) {
			if (k == i)
				continue;
			DVector<Vector2> ol2 = outlines[k];
			int olsize2 = ol2.size();
			if (olsize2 < 3)
				continue;
			DVector<Vector2>::Read r2 = ol2.read();
			for (int l = 0; l < olsize2; l++) {
				// Only the first point of outline i is tested, which stands for the whole outline
				// as long as outlines do not cross one another. The modulo adds the closing edge
				// from the last point back to the first.
				if (Geometry::segment_intersects_segment_2d(r[0], outside_point, r2[l], r2[(l + 1) % olsize2], nullptr))
					interscount++;
			}
		}
		// Parity gives the nesting depth. Take a square from (0,0) to (10,10) and one from (2,2)
		// to (4,4), each starting at its lowest corner, with the outside point near (10.72,
		// 10.82). The ray from (2,2) leaves the big square once, so the small one is a hole; the
		// ray from (0,0) enters and leaves the small square, two crossings, so the big one is a
		// border. An outline inside the hole would count two and be a border again.
		bool outer = (interscount % 2) == 0;

		TriangulatorPoly tp;
		tp.Init(olsize);
		for (int j = 0; j < olsize; j++)
			tp[j] = r[j];
		// The partition expects borders and holes with opposite winding. SetOrientation reverses
		// the points where needed, so outlines may be supplied in either direction.
		if (outer) {
			tp.SetOrientation(1);
		} else {
			tp.SetOrientation(-1);
			tp.SetHole(true);
		}
		in_poly.push_back(tp);
	}

	TriangulatorPartition tpart;
	// This has to come before anything is cleared: on failure the return leaves the old vertices
	// and polygons in place and no signal is sent.
	if (tpart.ConvexPartition_HM(&in_poly, &out_poly) == 0) {
		print_line("convex partition failed!");
		return;
	}

	polygons.clear();
	Vector<Vector2> new_vertices;
	// Maps each position to its index in new_vertices, so pieces that meet share vertices instead
	// of repeating them. Two quads with a common edge give 8 indices but only 6 vertices. Only
	// exactly equal coordinates are merged.
	Map<Vector2, int> points;
	for (List<TriangulatorPoly>::Element *I = out_poly.front(); I; I = I->next()) {
		TriangulatorPoly &tp = I->get();
		Polygon p;
		for (int i = 0; i < tp.GetNumPoints(); i++) {
			Map<Vector2, int>::Element *E = points.find(tp[i]);
			if (!E) {
				// The size is read before the push, so it is the index the new vertex is about to
				// get; swapping these two lines would shift every index by one.
				E = points.insert(tp[i], new_vertices.size());
				new_vertices.push_back(tp[i]);
			}
			p.indices.push_back(E->get());
		}
		polygons.push_back(p);
	}

	vertices.resize(0);
	if (vertices.resize(new_vertices.size()) == OK) {
		// The write access ends with this block, before emit_changed lets listeners read the
		// vertices.
		DVector<Vector2>::Write w = vertices.write();
		for (int i = 0; i < new_vertices.size(); i++)
			w[i] = new_vertices[i];
	}
	emit_changed();
}

void NavigationPolygon::_set_polygons(const Array &p_array) {
	polygons.resize(p_array.size());
	for (int i = 0; i < polygons.size(); i++)
		polygons[i].indices = p_array[i];
}

Array NavigationPolygon::_get_polygons() const {
	Array ret;
	ret.resize(polygons.size());
	for (int i = 0; i < ret.size(); i++)
		ret[i] = polygons[i].indices;
	return ret;
}

// Restores the outlines without regenerating polygons, which is why polygons and vertices are
// stored as properties of their own.
void NavigationPolygon::_set_outlines(const Array &p_array) {
	outlines.resize(p_array.size());
	for (int i = 0; i < outlines.size(); i++)
		outlines[i] = p_array[i];
}

Array NavigationPolygon::_get_outlines() const {
	Array ret;
	ret.resize(outlines.size());
	for (int i = 0; i < ret.size(); i++)
		ret[i] = outlines[i];
	return ret;
}

void NavigationPolygon::_bind_methods() {
	ObjectTypeDB::bind_method("set_vertices", &NavigationPolygon::set_vertices);
	ObjectTypeDB::bind_method("get_vertices", &NavigationPolygon::get_vertices);
	ObjectTypeDB::bind_method("add_polygon", &NavigationPolygon::add_polygon);
	ObjectTypeDB::bind_method("get_polygon_count", &NavigationPolygon::get_polygon_count);
	ObjectTypeDB::bind_method("get_polygon", &NavigationPolygon::get_polygon);
	ObjectTypeDB::bind_method("clear_polygons", &NavigationPolygon::clear_polygons);
	ObjectTypeDB::bind_method("add_outline", &NavigationPolygon::add_outline);
	ObjectTypeDB::bind_method("add_outline_at_index", &NavigationPolygon::add_outline_at_index);
	ObjectTypeDB::bind_method("get_outline_count", &NavigationPolygon::get_outline_count);
	ObjectTypeDB::bind_method("set_outline", &NavigationPolygon::set_outline);
	ObjectTypeDB::bind_method("get_outline", &NavigationPolygon::get_outline);
	ObjectTypeDB::bind_method("remove_outline", &NavigationPolygon::remove_outline);
	ObjectTypeDB::bind_method("clear_outlines", &NavigationPolygon::clear_outlines);
	ObjectTypeDB::bind_method("make_polygons_from_outlines", &NavigationPolygon::make_polygons_from_outlines);
	// The underscored accessors are bound because add_property below refers to its setters and
	// getters by name.
	ObjectTypeDB::bind_method("_set_polygons", &NavigationPolygon::_set_polygons);
	ObjectTypeDB::bind_method("_get_polygons", &NavigationPolygon::_get_polygons);
	ObjectTypeDB::bind_method("_set_outlines", &NavigationPolygon::_set_outlines);
	ObjectTypeDB::bind_method("_get_outlines", &NavigationPolygon::_get_outlines);

	const StringName type = get_type_static();
	// PROPERTY_USAGE_NOEDITOR keeps these three properties in saved data but out of the inspector.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2_ARRAY, "vertices", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_vertices", "get_vertices");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::ARRAY, "polygons", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_polygons", "_get_polygons");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::ARRAY, "outlines", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_outlines", "_get_outlines");
}

NavigationPolygon::NavigationPolygon() {
}

// ---- NavigationPolygonInstance ----------------------------------------------

void NavigationPolygonInstance::_register() {
	if (!navigation || navpoly.is_null())
		return;
	nav_id = navigation->navpoly_create(navpoly, get_relative_transform(navigation), this);
}

void NavigationPolygonInstance::_unregister() {
	if (!navigation || nav_id == -1)
		return;
	navigation->navpoly_remove(nav_id);
	// Resetting the id makes a repeated call harmless, for example leaving the tree after being
	// disabled.
	nav_id = -1;
}

void NavigationPolygonInstance::set_navigation_polygon(const Ref<NavigationPolygon> &p_navpoly) {
	// Assigning the resource already held does not renew the registration. After editing a
	// resource in place, switching enabled off and on does.
	if (p_navpoly == navpoly)
		return;
	// The old registration goes first because _register stores the new id over it, and the signal
	// is disconnected while navpoly still refers to the old resource.
	_unregister();
	if (navpoly.is_valid())
		navpoly->disconnect("changed", this, "_navpoly_changed");
	navpoly = p_navpoly;
	if (navpoly.is_valid())
		navpoly->connect("changed", this, "_navpoly_changed");
	// No tree check is needed: outside the tree navigation is null and _register returns at once.
	if (enabled)
		_register();
}

Ref<NavigationPolygon> NavigationPolygonInstance::get_navigation_polygon() const {
	return navpoly;
}

void NavigationPolygonInstance::set_enabled(bool p_enabled) {
	if (enabled == p_enabled)
		return;
	enabled = p_enabled;
	// Outside the tree only the flag is kept; NOTIFICATION_ENTER_TREE acts on it later.
	if (!is_inside_tree())
		return;
	if (enabled)
		_register();
	else
		_unregister();
	// The drawing colour depends on enabled, so the editor view has to be redrawn.
	if (get_tree()->is_editor_hint())
		update();
}

bool NavigationPolygonInstance::is_enabled() const {
	return enabled;
}

// Refreshes the editor drawing only; the registration is left alone.
void NavigationPolygonInstance::_navpoly_changed() {
	if (is_inside_tree() && get_tree()->is_editor_hint())
		update();
}

void NavigationPolygonInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Only through Node2D parents: a Navigation2D above another kind
			// of node uses different coordinates.
			Node2D *c = this;
			// Climbs from this node and stops at the first Navigation2D, so the nearest one wins.
			// A parent that is not a Node2D ends the climb with navigation null, and the node then
			// stays unregistered.
			while (c) {
				navigation = Object::cast_to<Navigation2D>(c);
				if (navigation)
					break;
				c = Object::cast_to<Node2D>(c->get_parent());
			}
			if (enabled)
				_register();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Unregistering needs navigation, so the pointer is cleared afterwards. The resource
			// and the flag are kept, and entering the tree again searches and registers afresh.
			_unregister();
			navigation = nullptr;
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			// Nothing is lost when there is no registration, because _register reads the current
			// relative transform itself.
			if (navigation && nav_id != -1)
				navigation->navpoly_set_transform(nav_id, get_relative_transform(navigation));
		} break;
		case NOTIFICATION_DRAW: {
			if (!is_inside_tree() || !get_tree()->is_editor_hint() || navpoly.is_null())
				break;
			DVector<Vector2> verts = navpoly->get_vertices();
			int vsize = verts.size();
			if (vsize < 3)
				break;
			Color color = enabled ? Color(0.1, 0.8, 1.0, 0.4) : Color(1.0, 0.8, 0.1, 0.4);
			Vector<Color> colors;
			Vector<Vector2> vertices;
			vertices.resize(vsize);
			colors.resize(vsize);
			DVector<Vector2>::Read vr = verts.read();
			for (int i = 0; i < vsize; i++) {
				vertices[i] = vr[i];
				colors[i] = color;
			}
			Vector<int> indices;
			for (int i = 0; i < navpoly->get_polygon_count(); i++) {
				Vector<int> polygon = navpoly->get_polygon(i);
				// Splits the convex polygon into a fan around its first corner: five corners give
				// (0,1,2), (0,2,3) and (0,3,4). Polygons with fewer than three corners add
				// nothing.
				for (int j = 2; j < polygon.size(); j++) {
					int kofs[3] = { 0, j - 1, j };
					for (int k = 0; k < 3; k++) {
						int idx = polygon[kofs[k]];
						// A bad index leaves the whole function, so none of the polygons is drawn,
						// not just the faulty one.
						ERR_FAIL_INDEX(idx, vsize);
						indices.push_back(idx);
					}
				}
			}
			VisualServer::get_singleton()->canvas_item_add_triangle_array(get_canvas_item(), indices, vertices, colors, Vector<Vector2>(), RID(), -1);
		} break;
	}
}

void NavigationPolygonInstance::_bind_methods() {
	ObjectTypeDB::bind_method("set_navigation_polygon", &NavigationPolygonInstance::set_navigation_polygon);
	ObjectTypeDB::bind_method("get_navigation_polygon", &NavigationPolygonInstance::get_navigation_polygon);
	ObjectTypeDB::bind_method("set_enabled", &NavigationPolygonInstance::set_enabled);
	ObjectTypeDB::bind_method("is_enabled", &NavigationPolygonInstance::is_enabled);
	// Must stay bound under this name, since connect and disconnect in set_navigation_polygon look
	// the handler up by string.
	ObjectTypeDB::bind_method("_navpoly_changed", &NavigationPolygonInstance::_navpoly_changed);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "navpoly", PROPERTY_HINT_RESOURCE_TYPE, "NavigationPolygon"), "set_navigation_polygon", "get_navigation_polygon");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
}

NavigationPolygonInstance::NavigationPolygonInstance() {
}
