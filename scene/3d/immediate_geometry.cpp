/*************************************************************************/
/*  immediate_geometry.cpp                                               */
/*************************************************************************/
#include "scene/3d/immediate_geometry.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

#include <cmath>

// Streams vertices from code into an immediate object of the visual server, while the node keeps
// what the server does not hold for it: references to the textures and a bounding box. The
// expected order is begin, then attributes ahead of each vertex they apply to, then end; clear is
// accepted only between chunks. The attribute setters pass straight through, whereas add_vertex
// also maintains the box.
void ImmediateGeometry::begin(int p_primitive, const Ref<Texture> &p_texture) {
	// The server refuses a nested begin; the open chunk stays the old one.
	VisualServer::get_singleton()->immediate_begin(im, VisualServer::PrimitiveType(p_primitive), p_texture.is_valid() ? p_texture->get_rid() : RID());
	// The server is given only the RID, so this reference is what keeps the texture alive until
	// clear.
	if (p_texture.is_valid())
		cached_textures.push_back(p_texture);
	chunk_open = true;
}

void ImmediateGeometry::set_normal(const Vector3 &p_normal) {
	VisualServer::get_singleton()->immediate_normal(im, p_normal);
}

void ImmediateGeometry::set_tangent(const Plane &p_tangent) {
	VisualServer::get_singleton()->immediate_tangent(im, p_tangent);
}

void ImmediateGeometry::set_color(const Color &p_color) {
	VisualServer::get_singleton()->immediate_color(im, p_color);
}

void ImmediateGeometry::set_uv(const Vector2 &p_uv) {
	VisualServer::get_singleton()->immediate_uv(im, p_uv);
}

void ImmediateGeometry::set_uv2(const Vector2 &p_uv2) {
	VisualServer::get_singleton()->immediate_uv2(im, p_uv2);
}

void ImmediateGeometry::add_vertex(const Vector3 &p_vertex) {
	VisualServer::get_singleton()->immediate_vertex(im, p_vertex);
	// The first vertex sets the box rather than growing it, so the origin is not drawn in: (2,0,0)
	// and then (4,1,0) give position (2,0,0) and size (2,1,0).
	if (empty) {
		aabb.pos = p_vertex;
		aabb.size = Vector3();
		empty = false;
	} else {
		aabb.expand_to(p_vertex);
	}
}

void ImmediateGeometry::end() {
	VisualServer::get_singleton()->immediate_end(im);
	chunk_open = false;
}

void ImmediateGeometry::clear() {
	ERR_FAIL_COND(chunk_open);
	VisualServer::get_singleton()->immediate_clear(im);
	// Makes the next vertex start a new box instead of growing the old one.
	empty = true;
	// Released after the server has dropped the chunks that refer to these textures.
	cached_textures.clear();
}

// Emits p_lats * p_lons patches of 6 vertices each, so 8 by 16 gives 768. A count of zero or less
// adds nothing, and the divisions by the counts are never reached with zero.
void ImmediateGeometry::add_sphere(int p_lats, int p_lons, float p_radius) {
	for (int i = 1; i <= p_lats; i++) {
		// Latitude runs from -90 to 90 degrees: with 4 bands, the first spans -90 to -45.
		const double lat0 = Math_PI * (-0.5 + (double)(i - 1) / p_lats);
		const double z0 = std::sin(lat0);
		const double zr0 = std::cos(lat0);
		const double lat1 = Math_PI * (-0.5 + (double)i / p_lats);
		const double z1 = std::sin(lat1);
		const double zr1 = std::cos(lat1);

		for (int j = p_lons; j >= 1; j--) {
			const double lng0 = 2 * Math_PI * (double)(j - 1) / p_lons;
			const double x0 = std::cos(lng0);
			const double y0 = std::sin(lng0);
			const double lng1 = 2 * Math_PI * (double)j / p_lons;
			const double x1 = std::cos(lng1);
			const double y1 = std::sin(lng1);

			// The sine of the latitude goes into y, so the poles lie on the y axis. In the first
			// and last band two corners meet at a pole, leaving one of the two triangles without
			// area.
			const Vector3 v[4] = {
				Vector3(x1 * zr0, z0, y1 * zr0),
				Vector3(x1 * zr1, z1, y1 * zr1),
				Vector3(x0 * zr1, z1, y0 * zr1),
				Vector3(x0 * zr0, z0, y0 * zr0),
			};
			// Two triangles sharing the edge between corners 2 and 0; reordering the indices can
			// turn their facing round.
			static const int order[6] = { 0, 1, 2, 2, 3, 0 };
			for (int k = 0; k < 6; k++) {
				// The corners lie on the unit sphere, so each one is its own normal; only the
				// position is scaled by the radius. The normal goes first because a vertex takes
				// the values set before it.
				set_normal(v[order[k]]);
				add_vertex(v[order[k]] * p_radius);
			}
		}
	}
}

DVector<Face3> ImmediateGeometry::get_faces(uint32_t) const {
	return DVector<Face3>();
}

void ImmediateGeometry::_bind_methods() {
	ObjectTypeDB::bind_method("begin", &ImmediateGeometry::begin);
	ObjectTypeDB::bind_method("set_normal", &ImmediateGeometry::set_normal);
	ObjectTypeDB::bind_method("set_tangent", &ImmediateGeometry::set_tangent);
	ObjectTypeDB::bind_method("set_color", &ImmediateGeometry::set_color);
	ObjectTypeDB::bind_method("set_uv", &ImmediateGeometry::set_uv);
	ObjectTypeDB::bind_method("set_uv2", &ImmediateGeometry::set_uv2);
	ObjectTypeDB::bind_method("add_vertex", &ImmediateGeometry::add_vertex);
	ObjectTypeDB::bind_method("add_sphere", &ImmediateGeometry::add_sphere);
	ObjectTypeDB::bind_method("end", &ImmediateGeometry::end);
	ObjectTypeDB::bind_method("clear", &ImmediateGeometry::clear);
}

ImmediateGeometry::ImmediateGeometry() {
	im = VisualServer::get_singleton()->immediate_create();
	set_base(im);
}

ImmediateGeometry::~ImmediateGeometry() {
	// The texture list is a member and is destroyed after this body, so the textures last until
	// the server object has been freed.
	VisualServer::get_singleton()->free(im);
}
