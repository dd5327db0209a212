/*************************************************************************/
/*  portal.h                                                             */
/*************************************************************************/
// Portal: an opening between two rooms for the server's room-and-portal
// culling. It owns a server portal (its instance's base) with an outline of
// 2D points in the node's local XY plane, facing along local Z. A portal
// below a Room is put into it on entering the world; the server connects
// facing portals itself.
//
// An outline of one or two points encloses nothing and is refused with a
// report; an empty outline is accepted and disables the opening's faces.
#ifndef VARLO_SCENE_3D_PORTAL_H
#define VARLO_SCENE_3D_PORTAL_H

#include "scene/3d/visual_instance.h"

/// An opening between rooms.
class Portal : public VisualInstance {
	OBJ_TYPE(Portal, VisualInstance);

	RID portal;
	bool enabled = true;
	float disable_distance = 50;
	Color disabled_color = Color(0, 0, 0, 1);
	float connect_range = 0.8f;
	AABB aabb;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	/// Refuses one or two points.
	void set_shape(const Vector<Point2> &p_shape);
	/// The outline as the server holds it.
	Vector<Point2> get_shape() const;

	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }
	void set_disable_distance(float p_distance);
	float get_disable_distance() const { return disable_distance; }
	void set_disabled_color(const Color &p_disabled_color);
	Color get_disabled_color() const { return disabled_color; }
	void set_connect_range(float p_range);
	float get_connect_range() const { return connect_range; }

	/// Always the empty box.
	AABB get_aabb() const override { return aabb; }
	/// With FACES_ENCLOSING, a fan over the outline.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	Portal();
	~Portal();
};

#endif // VARLO_SCENE_3D_PORTAL_H
