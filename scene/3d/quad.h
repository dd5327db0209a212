/*************************************************************************/
/*  quad.h                                                               */
/*************************************************************************/
// Quad: one flat rectangle perpendicular to a local axis, with a size and
// an offset in its plane. It owns a server mesh holding exactly one surface,
// rebuilt whenever a property changes inside the tree and once on every
// entry into the tree.
#ifndef VARLO_SCENE_3D_QUAD_H
#define VARLO_SCENE_3D_QUAD_H

#include "scene/3d/visual_instance.h"

/// A flat rectangle.
class Quad : public GeometryInstance {
	OBJ_TYPE(Quad, GeometryInstance);

	Vector3::Axis axis = Vector3::AXIS_Z;
	bool centered = true;
	Vector2 offset;
	Vector2 size = Vector2(1, 1);
	AABB aabb;
	bool configured = false;
	bool pending_update = true;
	RID mesh;

	void _update();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// X, Y or Z; any other value is refused.
	void set_axis(int p_axis);
	int get_axis() const { return axis; }
	void set_size(const Vector2 &p_size);
	Vector2 get_size() const { return size; }
	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const { return offset; }
	void set_centered(bool p_enabled);
	bool is_centered() const { return centered; }

	AABB get_aabb() const override { return aabb; }
	/// Always empty.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	Quad();
	~Quad();
};

#endif // VARLO_SCENE_3D_QUAD_H
