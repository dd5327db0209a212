/*************************************************************************/
/*  concave_polygon_shape.h                                              */
/*************************************************************************/
// ConcavePolygonShape: a triangle soup, three vertices per triangle. The
// triangles, which may be many, live only in the server shape; reading them
// back asks the server each time. They are saved under the property "data".
#ifndef VARLO_SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_H
#define VARLO_SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_H

#include "core/dvector.h"
#include "core/math/vector3.h"
#include "scene/resources/shape.h"

/// A set of triangles, for static level geometry.
class ConcavePolygonShape : public Shape {
	OBJ_TYPE(ConcavePolygonShape, Shape);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();
	/// The faces go to the server directly in set_faces; nothing to push.
	virtual void _update_shape() {}

public:
	/// p_faces holds three vertices per triangle; the server refuses any
	/// other length and keeps its triangles.
	void set_faces(const DVector<Vector3> &p_faces);
	DVector<Vector3> get_faces() const;

	/// Pushes nothing: the server shape starts without triangles.
	ConcavePolygonShape();
};

#endif // VARLO_SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_H
