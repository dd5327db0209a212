/*************************************************************************/
/*  shape.h                                                              */
/*************************************************************************/
// Shape: the resource base of every 3D collision shape.
//
// Each shape resource owns exactly one shape of the 3D physics server, made
// by the concrete kind's constructor and freed with the resource. Bodies and
// areas refer to it only by get_rid(), so a change to the resource reaches
// every collision object using it without any of them being told. The kinds
// live one to a file:
//   plane_shape.h ............... PlaneShape
//   ray_shape.h ................. RayShape
//   sphere_shape.h .............. SphereShape
//   box_shape.h ................. BoxShape
//   capsule_shape.h ............. CapsuleShape
//   convex_polygon_shape.h ...... ConvexPolygonShape
//   concave_polygon_shape.h ..... ConcavePolygonShape
//
// Every kind is saved under the type name "Shape" (extension "shp"), so a
// reference to an external shape file loads whatever kind it holds. Setters
// push the whole parameter set to the server and then notify the owners,
// even when the value did not change. Main thread only.
#ifndef VARLO_SCENE_RESOURCES_SHAPE_H
#define VARLO_SCENE_RESOURCES_SHAPE_H

#include "core/resource.h"
#include "core/rid.h"

/// Abstract 3D collision shape owning one server shape.
class Shape : public Resource {
	OBJ_TYPE(Shape, Resource);
	OBJ_SAVE_TYPE(Shape);

	RID shape;

protected:
	/// Not meant to be used: reports the error and leaves the RID empty.
	Shape();
	/// Takes a server shape already made for the kind; makes no server call.
	Shape(const RID &p_rid);

public:
	virtual String get_base_extension() const override { return "shp"; }
	/// The server shape; valid and unchanged for the resource's whole life.
	virtual RID get_rid() const override { return shape; }

	/// Claims "shp" for Shape in the type registry.
	static void register_custom_data_to_otdb();

	/// Frees the server shape.
	~Shape();
};

#endif // VARLO_SCENE_RESOURCES_SHAPE_H
