/*************************************************************************/
/*  shape_2d.h                                                           */
/*************************************************************************/
// Shape2D: the resource base of every 2D collision shape.
//
// Each shape resource owns exactly one shape of the 2D physics server, made
// by the concrete kind's constructor and freed with the resource; bodies,
// areas and tile maps refer to it only by get_rid(), so one resource serves
// any number of collision objects. The kinds live one to a file:
//   shape_line_2d.h ............. LineShape2D
//   segment_shape_2d.h .......... SegmentShape2D, RayShape2D
//   circle_shape_2d.h ........... CircleShape2D
//   rectangle_shape_2d.h ........ RectangleShape2D
//   capsule_shape_2d.h .......... CapsuleShape2D
//   convex_polygon_shape_2d.h ... ConvexPolygonShape2D
//   concave_polygon_shape_2d.h .. ConcavePolygonShape2D
//
// Every kind is saved under the type name "Shape2D", so a reference to an
// external shape file loads whatever kind it holds. Main thread only.
#ifndef VARLO_SCENE_RESOURCES_SHAPE_2D_H
#define VARLO_SCENE_RESOURCES_SHAPE_2D_H

#include "core/math/math_2d.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/variant.h"

/// Abstract 2D collision shape owning one server shape.
class Shape2D : public Resource {
	OBJ_TYPE(Shape2D, Resource);
	OBJ_SAVE_TYPE(Shape2D);

	RID shape;
	/// 0 means "none": the server's default bias applies.
	real_t custom_bias = 0;

	Variant _collide_contacts(const Matrix32 &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_shape_motion);

protected:
	static void _bind_methods();
	/// Takes a server shape already made for the kind; makes no server call.
	Shape2D(const RID &p_rid);

public:
	/// Stores the bias and sends it to the server shape.
	void set_custom_solver_bias(real_t p_bias);
	/// The bias last set, without asking the server.
	real_t get_custom_solver_bias() const;

	/// Whether this shape at p_local_xform overlaps p_shape at p_shape_xform
	/// (both in one space the caller chooses).
	bool collide(const Matrix32 &p_local_xform, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform);
	/// As collide, the two shapes swept along their motions.
	bool collide_with_motion(const Matrix32 &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_shape_motion);
	/// Nil when apart; else an Array of at most 16 point pairs: entry 2k on
	/// this shape, 2k + 1 the matching point on the other.
	Variant collide_and_get_contacts(const Matrix32 &p_local_xform, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform);
	/// As collide_and_get_contacts, swept along the motions.
	Variant collide_with_motion_and_get_contacts(const Matrix32 &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_shape_motion);

	/// The server shape.
	virtual RID get_rid() const override { return shape; }

	/// Frees the server shape.
	~Shape2D();
};

#endif // VARLO_SCENE_RESOURCES_SHAPE_2D_H
