/*************************************************************************/
/*  light_occluder_2d.h                                                  */
/*************************************************************************/
// Light occluders: OccluderPolygon2D, a resource owning one occluder polygon
// of the visual server (points, closed or open, a cull mode), and
// LightOccluder2D, the node that places one server light occluder using such
// a polygon on its canvas with a light mask.
//
// Many occluders (and tile maps) may share one polygon: the server keeps the
// link by RID, so new points reach every user without any work by the nodes.
// Neither class checks values; the server refuses what it cannot take. A
// hidden occluder still casts shadows. Main thread only.
#ifndef VARLO_SCENE_2D_LIGHT_OCCLUDER_2D_H
#define VARLO_SCENE_2D_LIGHT_OCCLUDER_2D_H

#include "core/resource.h"
#include "scene/2d/node_2d.h"

/// The shape that casts 2D shadows, shared by RID with the server's occluders.
class OccluderPolygon2D : public Resource {
	OBJ_TYPE(OccluderPolygon2D, Resource);

public:
	/// Which facing of the segments casts shadows (the server's numbers).
	enum CullMode : int {
		CULL_DISABLED = VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED,
		CULL_CLOCKWISE = VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE,
		CULL_COUNTER_CLOCKWISE = VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE,
	};

private:
	RID occ_polygon;
	DVector<Vector2> polygon;
	bool closed = true;
	CullMode cull = CULL_DISABLED;

protected:
	static void _bind_methods();

public:
	/// Joins the last point to the first; a change resends the shape (when
	/// there are points) and emits "changed"; the same value does nothing.
	void set_closed(bool p_closed);
	/// The closed flag.
	bool is_closed() const;
	/// Sends the mode to the server; emits nothing.
	void set_cull_mode(CullMode p_mode);
	/// The cull mode.
	CullMode get_cull_mode() const;
	/// Stores and sends the points, then emits "changed", every time.
	void set_polygon(const DVector<Vector2> &p_polygon);
	/// The points.
	DVector<Vector2> get_polygon() const;

	/// The server's occluder polygon.
	RID get_rid() const override;

	OccluderPolygon2D();
	~OccluderPolygon2D();
};

/// A server light occluder on the node's canvas, placed by its global transform.
class LightOccluder2D : public Node2D {
	OBJ_TYPE(LightOccluder2D, Node2D);

	RID occluder;
	int mask = 1;
	Ref<OccluderPolygon2D> occluder_polygon;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// The polygon in use; null detaches it. No redraw, no watching of "changed".
	void set_occluder_polygon(const Ref<OccluderPolygon2D> &p_polygon);
	/// The polygon, or null.
	Ref<OccluderPolygon2D> get_occluder_polygon() const;
	/// Casts shadows for the lights whose item mask shares a bit with this.
	void set_occluder_light_mask(int p_mask);
	/// The light mask.
	int get_occluder_light_mask() const;

	LightOccluder2D();
	~LightOccluder2D();
};

#endif // VARLO_SCENE_2D_LIGHT_OCCLUDER_2D_H
