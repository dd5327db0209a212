/*************************************************************************/
/*  immediate_geometry.h                                                 */
/*************************************************************************/
// ImmediateGeometry: geometry built vertex by vertex from code in the
// server's immediate object: begin opens a chunk (primitive, texture), the
// attribute calls set the values the following vertices carry, end closes
// it; chunks pile up until clear.
//
// The node keeps every texture handed to begin alive while the server's
// chunks refer to it. The server refuses a clear inside an open chunk and
// keeps drawing its chunks, so the node refuses it too (with a report) and
// keeps its textures and box; it tracks the open chunk for that.
#ifndef VARLO_SCENE_3D_IMMEDIATE_GEOMETRY_H
#define VARLO_SCENE_3D_IMMEDIATE_GEOMETRY_H

#include "core/list.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/texture.h"

/// Geometry drawn from code.
class ImmediateGeometry : public GeometryInstance {
	OBJ_TYPE(ImmediateGeometry, GeometryInstance);

	RID im;
	List<Ref<Texture> > cached_textures;
	bool empty = true;
	AABB aabb;
	bool chunk_open = false;

protected:
	static void _bind_methods();

public:
	/// p_primitive is a VisualServer::PrimitiveType value.
	void begin(int p_primitive, const Ref<Texture> &p_texture);
	void set_normal(const Vector3 &p_normal);
	void set_tangent(const Plane &p_tangent);
	void set_color(const Color &p_color);
	void set_uv(const Vector2 &p_uv);
	void set_uv2(const Vector2 &p_uv2);
	/// Also grows the box.
	void add_vertex(const Vector3 &p_vertex);
	void end();
	/// Drops every chunk; refused inside an open chunk.
	void clear();
	/// A UV-less sphere into the open chunk, as a triangle list.
	void add_sphere(int p_lats, int p_lons, float p_radius);

	AABB get_aabb() const override { return aabb; }
	/// Always empty.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	ImmediateGeometry();
	~ImmediateGeometry();
};

#endif // VARLO_SCENE_3D_IMMEDIATE_GEOMETRY_H
