/*************************************************************************/
/*  visual_server_builtin.cpp                                            */
/*************************************************************************/
// The visual server's own built-in resources and helper routines.
//
// Everything here is written only in terms of the interface's virtual
// operations, so it runs unchanged on the concrete server and on the
// render-thread wrapper (where each step is forwarded like any other call).
// The caches live in the object the routine is called on; nothing is locked,
// because each object's caches are used by one thread.
//
// Index:
//   texture_create_from_image, get_test_texture, get_white_texture
//   material_2d_get
//   _make_test_cube, make_sphere_mesh
//   mesh_add_surface_from_mesh_data, mesh_add_surface_from_planes
//   instance_create2
//   script adapters (style box, orthogonal camera, viewport rectangle)
//   _free_internal_rids
//
// VS_OPS_BY_HAND: the bodies of the built-in routines (VS_BUILTIN) of servers/visual_server_ops.h.

#include "servers/visual_server.h"

#include "core/array.h"
#include "core/dvector.h"
#include "core/image.h"
#include "core/math/math_funcs.h"

#include <math.h>

namespace {

// Side of the square test texture, and the spacing of its grid lines.
const int VS_BUILTIN_TEST_TEXTURE_SIZE = 256;
const int VS_BUILTIN_TEST_GRID_STEP = 32;
// Side of the square white texture.
const int VS_BUILTIN_WHITE_TEXTURE_SIZE = 4;

// An empty surface array: one nil slot per array type.
Array vs_builtin_surface_arrays() {
	Array arrays;
	arrays.resize(VisualServer::ARRAY_MAX);
	return arrays;
}

// A rectangle coordinate as a pixel count: truncated toward zero like a
// plain conversion, but a value no int can hold saturates (NaN becomes 0)
// instead of being undefined.
int vs_builtin_truncate_to_int(real_t p_value) {
	if (!(p_value == p_value))
		return 0;
	if (p_value >= 2147483647.0)
		return 2147483647;
	if (p_value <= -2147483648.0)
		return -2147483647 - 1;
	return (int)p_value;
}

} // namespace

/* ---------------------------------------------------------------------- */
/*  Textures                                                              */
/* ---------------------------------------------------------------------- */

RID VisualServer::texture_create_from_image(const Image &p_image, uint32_t p_flags) {
	RID texture = texture_create();
	texture_allocate(texture, p_image.get_width(), p_image.get_height(), p_image.get_format(), p_flags);
	ERR_FAIL_COND_V(!texture.is_valid(), texture);
	texture_set_data(texture, p_image, CUBEMAP_LEFT);
	return texture;
}

RID VisualServer::get_test_texture() {
	if (test_texture.is_valid())
		return test_texture;

	const int size = VS_BUILTIN_TEST_TEXTURE_SIZE;
	DVector<uint8_t> data;
	data.resize(size * size * 3);
	{
		DVector<uint8_t>::Write w = data.write();
		uint8_t *p = w.ptr();
		for (int y = 0; y < size; y++) {
			for (int x = 0; x < size; x++) {
				// A diagonal colour ramp, with the channels rotated on the
				// grid lines so that the lines stand out on any part of it.
				uint8_t c = (uint8_t)(255 - (x + y) / 2);
				uint8_t *px = &p[(y * size + x) * 3];
				if (x % VS_BUILTIN_TEST_GRID_STEP < 2 || y % VS_BUILTIN_TEST_GRID_STEP < 2) {
					px[0] = (uint8_t)y;
					px[1] = c;
					px[2] = (uint8_t)x;
				} else {
					px[0] = c;
					px[1] = (uint8_t)x;
					px[2] = (uint8_t)y;
				}
			}
		}
	}

	Image image(size, size, 0, Image::FORMAT_RGB, data);
	test_texture = texture_create_from_image(image, TEXTURE_FLAGS_DEFAULT);
	return test_texture;
}

RID VisualServer::get_white_texture() {
	if (white_texture.is_valid())
		return white_texture;

	const int size = VS_BUILTIN_WHITE_TEXTURE_SIZE;
	DVector<uint8_t> data;
	data.resize(size * size * 3);
	{
		DVector<uint8_t>::Write w = data.write();
		uint8_t *p = w.ptr();
		for (int i = 0; i < size * size * 3; i++)
			p[i] = 255;
	}
	Image image(size, size, 0, Image::FORMAT_RGB, data);

	white_texture = texture_create();
	texture_allocate(white_texture, size, size, Image::FORMAT_RGB, TEXTURE_FLAGS_DEFAULT);
	texture_set_data(white_texture, image, CUBEMAP_LEFT);
	return white_texture;
}

/* ---------------------------------------------------------------------- */
/*  Materials of 2D sprites drawn in 3D                                   */
/* ---------------------------------------------------------------------- */

RID VisualServer::material_2d_get(bool p_shaded, bool p_transparent, bool p_cut_alpha, bool p_opaque_prepass) {
	int index = (p_shaded ? 1 : 0) | (p_transparent ? 2 : 0) | (p_cut_alpha ? 4 : 0) | (p_opaque_prepass ? 8 : 0);
	if (material_2d[index].is_valid())
		return material_2d[index];

	RID material = fixed_material_create();
	material_2d[index] = material;
	fixed_material_set_flag(material, FIXED_MATERIAL_FLAG_USE_ALPHA, p_transparent);
	fixed_material_set_flag(material, FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY, true);
	fixed_material_set_flag(material, FIXED_MATERIAL_FLAG_DISCARD_ALPHA, p_cut_alpha);
	material_set_flag(material, MATERIAL_FLAG_UNSHADED, !p_shaded);
	material_set_flag(material, MATERIAL_FLAG_DOUBLE_SIDED, true);
	material_set_depth_draw_mode(material, p_opaque_prepass ? MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA : MATERIAL_DEPTH_DRAW_OPAQUE_ONLY);
	fixed_material_set_texture(material, FIXED_MATERIAL_PARAM_DIFFUSE, get_white_texture());
	return material;
}

/* ---------------------------------------------------------------------- */
/*  Meshes                                                                */
/* ---------------------------------------------------------------------- */

RID VisualServer::_make_test_cube() {
	DVector<Vector3> vertices;
	DVector<Vector3> normals;
	DVector<float> tangents;
	DVector<Vector3> uvs;

	// Corner j of a face, as texture coordinates.
	static const float face_uv[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
	// Two triangles per face, as corner numbers.
	static const int face_order[6] = { 0, 1, 2, 2, 3, 0 };

	for (int i = 0; i < 6; i++) {
		// Faces 0-2 look along +x, +y, +z; faces 3-5 are their mirror
		// images, with the corner order reversed so they still wind the
		// same way seen from outside.
		Vector3 corners[4];
		for (int j = 0; j < 4; j++) {
			real_t s = (j & 2) ? -1 : 1;
			real_t t = (j & 1) ? -1 : 1;
			real_t v[3] = { 1, s, s * t };
			for (int k = 0; k < 3; k++) {
				if (i < 3)
					corners[j][(i + k) % 3] = v[k];
				else
					corners[3 - j][(i + k) % 3] = -v[k];
			}
		}
		Vector3 normal;
		normal[i % 3] = i < 3 ? 1 : -1;

		for (int n = 0; n < 6; n++) {
			int j = face_order[n];
			vertices.push_back(corners[j]);
			normals.push_back(normal);
			tangents.push_back(normal.y);
			tangents.push_back(normal.z);
			tangents.push_back(normal.x);
			tangents.push_back(1.0);
			uvs.push_back(Vector3(face_uv[j][0], face_uv[j][1], 0));
		}
	}

	DVector<int> indices;
	for (int i = 0; i < vertices.size(); i++)
		indices.push_back(i);

	RID mesh = mesh_create();
	Array arrays = vs_builtin_surface_arrays();
	arrays[ARRAY_VERTEX] = vertices;
	arrays[ARRAY_NORMAL] = normals;
	arrays[ARRAY_TANGENT] = tangents;
	arrays[ARRAY_TEX_UV] = uvs;
	arrays[ARRAY_INDEX] = indices;
	mesh_add_surface(mesh, PRIMITIVE_TRIANGLES, arrays, Array(), false);

	test_material = fixed_material_create();
	fixed_material_set_texture(test_material, FIXED_MATERIAL_PARAM_DIFFUSE, get_test_texture());
	fixed_material_set_param(test_material, FIXED_MATERIAL_PARAM_SPECULAR_EXP, 70);
	fixed_material_set_param(test_material, FIXED_MATERIAL_PARAM_EMISSION, Color(0.2, 0.2, 0.2, 1));
	fixed_material_set_param(test_material, FIXED_MATERIAL_PARAM_DIFFUSE, Color(1, 1, 1, 1));
	fixed_material_set_param(test_material, FIXED_MATERIAL_PARAM_SPECULAR, Color(1, 1, 1, 1));

	mesh_surface_set_material(mesh, 0, test_material, false);
	return mesh;
}

RID VisualServer::make_sphere_mesh(int p_lats, int p_lons, float p_radius) {
	DVector<Vector3> vertices;
	DVector<Vector3> normals;

	for (int i = 1; i <= p_lats; i++) {
		double lat0 = Math_PI * (-0.5 + (double)(i - 1) / p_lats);
		double z0 = Math::sin(lat0);
		double zr0 = Math::cos(lat0);

		double lat1 = Math_PI * (-0.5 + (double)i / p_lats);
		double z1 = Math::sin(lat1);
		double zr1 = Math::cos(lat1);

		for (int j = p_lons; j >= 1; j--) {
			double lng0 = 2 * Math_PI * (double)(j - 1) / p_lons;
			double x0 = Math::cos(lng0);
			double y0 = Math::sin(lng0);

			double lng1 = 2 * Math_PI * (double)j / p_lons;
			double x1 = Math::cos(lng1);
			double y1 = Math::sin(lng1);

			Vector3 a(x1 * zr0, z0, y1 * zr0);
			Vector3 b(x1 * zr1, z1, y1 * zr1);
			Vector3 c(x0 * zr1, z1, y0 * zr1);
			Vector3 d(x0 * zr0, z0, y0 * zr0);
			const Vector3 *quad[6] = { &a, &b, &c, &c, &d, &a };
			for (int k = 0; k < 6; k++) {
				// A unit sphere's point is its own normal.
				normals.push_back(*quad[k]);
				vertices.push_back(*quad[k] * p_radius);
			}
		}
	}

	RID mesh = mesh_create();
	Array arrays = vs_builtin_surface_arrays();
	arrays[ARRAY_VERTEX] = vertices;
	arrays[ARRAY_NORMAL] = normals;
	mesh_add_surface(mesh, PRIMITIVE_TRIANGLES, arrays, Array(), false);
	return mesh;
}

void VisualServer::mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data) {
	DVector<Vector3> vertices;
	DVector<Vector3> normals;

	for (int i = 0; i < p_mesh_data.faces.size(); i++) {
		const Geometry::MeshData::Face &f = p_mesh_data.faces[i];
		// Convex polygons split as a fan around their first corner.
		for (int k = 2; k < f.indices.size(); k++) {
			int corner[3] = { f.indices[0], f.indices[k - 1], f.indices[k] };
			// A corner naming no vertex drops its whole triangle, so the
			// arrays stay in whole triangles.
			bool in_range = true;
			for (int c = 0; c < 3; c++)
				in_range = in_range && corner[c] >= 0 && corner[c] < p_mesh_data.vertices.size();
			ERR_CONTINUE(!in_range);
			for (int c = 0; c < 3; c++) {
				vertices.push_back(p_mesh_data.vertices[corner[c]]);
				normals.push_back(f.plane.normal);
			}
		}
	}

	Array arrays = vs_builtin_surface_arrays();
	arrays[ARRAY_VERTEX] = vertices;
	arrays[ARRAY_NORMAL] = normals;
	mesh_add_surface(p_mesh, PRIMITIVE_TRIANGLES, arrays, Array(), false);
}

void VisualServer::mesh_add_surface_from_planes(RID p_mesh, const DVector<Plane> &p_planes) {
	Geometry::MeshData mdata = Geometry::build_convex_mesh(p_planes);
	mesh_add_surface_from_mesh_data(p_mesh, mdata);
}

/* ---------------------------------------------------------------------- */
/*  Instances                                                             */
/* ---------------------------------------------------------------------- */

RID VisualServer::instance_create2(RID p_base, RID p_scenario) {
	RID instance = instance_create();
	instance_set_base(instance, p_base);
	instance_set_scenario(instance, p_scenario);
	return instance;
}

/* ---------------------------------------------------------------------- */
/*  Script adapters                                                       */
/* ---------------------------------------------------------------------- */

void VisualServer::_canvas_item_add_style_box(RID p_item, const Rect2 &p_rect, RID p_texture, const Vector<float> &p_margins, const Color &p_modulate) {
	ERR_FAIL_COND(p_margins.size()!=4);
	canvas_item_add_style_box(p_item, p_rect, p_texture, Vector2(p_margins[0], p_margins[1]), Vector2(p_margins[2], p_margins[3]), true, p_modulate);
}

void VisualServer::_camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far) {
	camera_set_orthogonal(p_camera, p_size, p_z_near, p_z_far);
}

void VisualServer::_viewport_set_rect(RID p_viewport, const Rect2 &p_rect) {
	ViewportRect r;
	r.x = vs_builtin_truncate_to_int(p_rect.pos.x);
	r.y = vs_builtin_truncate_to_int(p_rect.pos.y);
	r.width = vs_builtin_truncate_to_int(p_rect.size.x);
	r.height = vs_builtin_truncate_to_int(p_rect.size.y);
	viewport_set_rect(p_viewport, r);
}

Rect2 VisualServer::_viewport_get_rect(RID p_viewport) {
	ViewportRect r = viewport_get_rect(p_viewport);
	return Rect2(r.x, r.y, r.width, r.height);
}

DVector<String> VisualServer::_shader_get_param_list(RID p_shader) {
	return DVector<String>();
}

/* ---------------------------------------------------------------------- */
/*  Release                                                               */
/* ---------------------------------------------------------------------- */

void VisualServer::_free_internal_rids() {
	// The entries are cleared as they are freed, so that a second call (or a
	// later request) never frees the same record twice.
	RID *singles[3] = { &test_texture, &white_texture, &test_material };
	for (RID *r : singles) {
		if (r->is_valid()) {
			free(*r);
			*r = RID();
		}
	}
	for (int i = 0; i < 16; i++) {
		if (material_2d[i].is_valid()) {
			free(material_2d[i]);
			material_2d[i] = RID();
		}
	}
}
