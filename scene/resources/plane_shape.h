/*************************************************************************/
/*  plane_shape.h                                                        */
/*************************************************************************/
// PlaneShape: an infinite plane; everything behind it collides.
#ifndef VARLO_SCENE_RESOURCES_PLANE_SHAPE_H
#define VARLO_SCENE_RESOURCES_PLANE_SHAPE_H

#include "scene/resources/shape.h"

/// An infinite plane; everything behind it collides.
class PlaneShape : public Shape {
	OBJ_TYPE(PlaneShape, Shape);

	Plane plane;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_plane(const Plane &p_plane);
	Plane get_plane() const;

	PlaneShape();
};

#endif // VARLO_SCENE_RESOURCES_PLANE_SHAPE_H
