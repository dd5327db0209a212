/*************************************************************************/
/*  navigation_polygon.h                                                 */
/*************************************************************************/
// NavigationPolygon, a walkable 2D area as convex index polygons over a
// vertex list (plus the outlines they can be generated from), and
// NavigationPolygonInstance, the node that registers one with the nearest
// Navigation2D above it.
//
// The resource only stores and converts geometry: nothing keeps the
// polygons consistent with the vertices, so the consumers check indices
// (the graph drops a polygon with a bad index, the node's editor drawing
// reports it). Only make_polygons_from_outlines emits "changed".
//
// The instance registers while it is in the tree, enabled and holding a
// resource, under its transform relative to the Navigation2D, and moves the
// registration when that transform changes. Changes of the resource itself
// reach the graph only when the registration is renewed. Main thread only.
#ifndef VARLO_SCENE_2D_NAVIGATION_POLYGON_H
#define VARLO_SCENE_2D_NAVIGATION_POLYGON_H

#include "core/dvector.h"
#include "core/resource.h"
#include "scene/2d/node_2d.h"

class Navigation2D;

/// Vertices and convex polygons of a walkable area.
class NavigationPolygon : public Resource {
	OBJ_TYPE(NavigationPolygon, Resource);

	/// One convex polygon: its corners as indices into vertices.
	struct Polygon {
		Vector<int> indices;
	};

	DVector<Vector2> vertices;
	Vector<Polygon> polygons;
	Vector<DVector<Vector2> > outlines;

protected:
	static void _bind_methods();

public:
	/// Replaces the vertex list.
	void set_vertices(const DVector<Vector2> &p_vertices);
	/// The vertex list.
	DVector<Vector2> get_vertices() const;

	/// Appends a polygon; the indices are not checked.
	void add_polygon(const Vector<int> &p_polygon);
	/// Number of polygons.
	int get_polygon_count() const;
	/// The indices of one polygon; empty after a report when out of range.
	Vector<int> get_polygon(int p_idx);
	/// Removes every polygon; the vertices stay.
	void clear_polygons();

	/// Appends an outline.
	void add_outline(const DVector<Vector2> &p_outline);
	/// Inserts an outline before p_index (0 .. count).
	void add_outline_at_index(const DVector<Vector2> &p_outline, int p_index);
	/// Number of outlines.
	int get_outline_count() const;
	/// Replaces one outline.
	void set_outline(int p_idx, const DVector<Vector2> &p_outline);
	/// One outline; empty after a report when out of range.
	DVector<Vector2> get_outline(int p_idx) const;
	/// Removes one outline.
	void remove_outline(int p_idx);
	/// Removes every outline.
	void clear_outlines();
	/// Replaces vertices and polygons by a convex partition of the outlines:
	/// each outline is a border or a hole by how many other outlines a ray
	/// from it crosses. A failed partition changes nothing.
	void make_polygons_from_outlines();

	/// "polygons": one IntArray per polygon.
	void _set_polygons(const Array &p_array);
	Array _get_polygons() const;
	/// "outlines": one Vector2Array per outline.
	void _set_outlines(const Array &p_array);
	Array _get_outlines() const;

	NavigationPolygon();
};

/// Places a NavigationPolygon in the nearest Navigation2D above it.
class NavigationPolygonInstance : public Node2D {
	OBJ_TYPE(NavigationPolygonInstance, Node2D);

	bool enabled = true;
	int nav_id = -1; // the registration, -1 when none
	Navigation2D *navigation = nullptr; // found on entering the tree; not owned
	Ref<NavigationPolygon> navpoly;

	void _register();
	void _unregister();
	void _navpoly_changed();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Replaces the resource, moving the registration with it.
	void set_navigation_polygon(const Ref<NavigationPolygon> &p_navpoly);
	/// The resource.
	Ref<NavigationPolygon> get_navigation_polygon() const;
	/// Registers or unregisters while in the tree.
	void set_enabled(bool p_enabled);
	/// Whether the resource is registered while in the tree.
	bool is_enabled() const;

	NavigationPolygonInstance();
};

#endif // VARLO_SCENE_2D_NAVIGATION_POLYGON_H
