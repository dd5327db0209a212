/*************************************************************************/
/*  box_shape.h                                                          */
/*************************************************************************/
// BoxShape: a box given by its half extents.
#ifndef VARLO_SCENE_RESOURCES_BOX_SHAPE_H
#define VARLO_SCENE_RESOURCES_BOX_SHAPE_H

#include "scene/resources/shape.h"

/// A box given by its half extents.
class BoxShape : public Shape {
	OBJ_TYPE(BoxShape, Shape);

	Vector3 extents;

protected:
	static void _bind_methods();
	virtual void _update_shape();

public:
	void set_extents(const Vector3 &p_extents);
	Vector3 get_extents() const;

	BoxShape();
};

#endif // VARLO_SCENE_RESOURCES_BOX_SHAPE_H
