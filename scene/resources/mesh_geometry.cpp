/*************************************************************************/
/*  mesh_geometry.cpp                                                    */
/*************************************************************************/
// Geometry derived from a Mesh: a surface from convex mesh data, the cached
// triangle mesh of the triangle surfaces and its faces, the outline mesh.
//
// Everything is read back from the server through the surface queries. The
// server checks array lengths when a surface is added, but not what an
// index names, so every index read here is checked against its vertices.
#include "scene/resources/mesh.h"

#include "core/map.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/surface_tool.h"

namespace {

String mesh_geometry_label(const Mesh *p_mesh) {
	return p_mesh->get_path().empty() ? String("(unsaved)") : p_mesh->get_path();
}

// Box of the points by the mesh's rule: the first point, grown to hold the
// rest; the zero box for none.
template <class T>
AABB mesh_geometry_box(const T &p_points, int p_count) {
	AABB box;
	for (int i = 0; i < p_count; i++) {
		if (i == 0)
			box.pos = p_points[i];
		else
			box.expand_to(p_points[i]);
	}
	return box;
}

} // namespace

void Mesh::add_surface_from_mesh_data(const Geometry::MeshData &p_mesh_data) {
	// The server builds the surface itself and drops triangles whose corners
	// name no vertex; when none is left (or morph targets want arrays the
	// server cannot make) it refuses, and no record may be appended then.
	bool any = false;
	for (int i = 0; i < p_mesh_data.faces.size() && !any; i++) {
		const Vector<int> &ind = p_mesh_data.faces[i].indices;
		for (int k = 2; k < ind.size() && !any; k++) {
			const int c[3] = { ind[0], ind[k - 1], ind[k] };
			any = c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && c[0] < p_mesh_data.vertices.size() && c[1] < p_mesh_data.vertices.size() && c[2] < p_mesh_data.vertices.size();
		}
	}
	if (!any || morph_targets.size()) {
		ERR_PRINT(("Mesh " + mesh_geometry_label(this) + ": surface refused: " + (any ? "the mesh has morph targets" : "the mesh data holds no whole triangle") + ".").utf8().get_data());
		return;
	}

	VisualServer::get_singleton()->mesh_add_surface_from_mesh_data(mesh, p_mesh_data);
	const AABB box = mesh_geometry_box(p_mesh_data.vertices, p_mesh_data.vertices.size());
	if (surfaces.size() == 0)
		aabb = box;
	else
		aabb.merge_with(box);
	triangle_mesh = Ref<TriangleMesh>();

	Surface s;
	s.aabb = box;
	surfaces.push_back(s);
}

Ref<TriangleMesh> Mesh::generate_triangle_mesh() const {
	if (triangle_mesh.is_valid())
		return triangle_mesh;

	int total = 0;
	for (int i = 0; i < get_surface_count(); i++) {
		if (surface_get_primitive_type(i) != PRIMITIVE_TRIANGLES)
			continue;
		if (surface_get_format(i) & ARRAY_FORMAT_INDEX)
			total += surface_get_array_index_len(i);
		else
			total += surface_get_array_len(i);
	}
	if (total == 0 || (total % 3) != 0)
		return triangle_mesh;

	DVector<Vector3> faces;
	faces.resize(total);
	{
		DVector<Vector3>::Write w = faces.write();
		int widx = 0;
		for (int i = 0; i < get_surface_count(); i++) {
			if (surface_get_primitive_type(i) != PRIMITIVE_TRIANGLES)
				continue;
			const Array a = surface_get_arrays(i);
			if (a.size() != ARRAY_MAX)
				return triangle_mesh; // a custom surface in the count
			const DVector<Vector3> vertices = a[ARRAY_VERTEX];
			DVector<Vector3>::Read vr = vertices.read();
			const int vc = vertices.size();
			if (surface_get_format(i) & ARRAY_FORMAT_INDEX) {
				const DVector<int> indices = a[ARRAY_INDEX];
				DVector<int>::Read ir = indices.read();
				const int ic = surface_get_array_index_len(i);
				if (ic > indices.size() || widx + ic > total)
					return triangle_mesh;
				for (int j = 0; j < ic; j++) {
					if (ir[j] < 0 || ir[j] >= vc) {
						ERR_PRINT(("Mesh " + mesh_geometry_label(this) + ": surface " + itos(i) + " has an index past its vertices; no triangle mesh.").utf8().get_data());
						return triangle_mesh;
					}
					w[widx++] = vr[ir[j]];
				}
			} else {
				const int count = surface_get_array_len(i);
				if (count > vc || widx + count > total)
					return triangle_mesh;
				for (int j = 0; j < count; j++)
					w[widx++] = vr[j];
			}
		}
		if (widx != total)
			return triangle_mesh;
	}

	triangle_mesh = Ref<TriangleMesh>(memnew(TriangleMesh));
	triangle_mesh->create(faces);
	return triangle_mesh;
}

DVector<Face3> Mesh::get_faces() const {
	Ref<TriangleMesh> tm = generate_triangle_mesh();
	if (tm.is_valid())
		return tm->get_faces();
	return DVector<Face3>();
}

/*************************************************************************/
/*  Collision shapes                                                     */
/*************************************************************************/

Ref<Shape> Mesh::create_trimesh_shape() const {
	const DVector<Face3> faces = get_faces();
	if (faces.size() == 0)
		return Ref<Shape>();
	DVector<Vector3> corners;
	corners.resize(faces.size() * 3);
	{
		DVector<Vector3>::Write w = corners.write();
		DVector<Face3>::Read r = faces.read();
		for (int i = 0; i < faces.size(); i++)
			for (int j = 0; j < 3; j++)
				w[i * 3 + j] = r[i].vertex[j];
	}
	Ref<ConcavePolygonShape> shape = memnew(ConcavePolygonShape);
	shape->set_faces(corners);
	return shape;
}

Ref<Shape> Mesh::create_convex_shape() const {
	DVector<Vector3> points;
	for (int i = 0; i < get_surface_count(); i++) {
		const Array a = surface_get_arrays(i);
		if (a.size() != ARRAY_MAX)
			continue;
		const DVector<Vector3> v = a[ARRAY_VERTEX];
		points.append_array(v);
	}
	Ref<ConvexPolygonShape> shape = memnew(ConvexPolygonShape);
	shape->set_points(points);
	return shape;
}

/*************************************************************************/
/*  Outline                                                              */
/*************************************************************************/

namespace {

// Appends p_add to p_into (both of the Variant array type T).
template <class T>
Variant mesh_outline_append(const Variant &p_into, const Variant &p_add) {
	T into = p_into;
	T add = p_add;
	if (into.size() == 0 || add.size() == 0)
		return Variant();
	into.append_array(add);
	return into;
}

} // namespace

Ref<Mesh> Mesh::create_outline(float p_margin) const {
	// Stage 1: the triangle surfaces merged into one array list.
	Array arrays;
	bool have_base = false;
	int index_accum = 0;
	for (int i = 0; i < get_surface_count(); i++) {
		if (surface_get_primitive_type(i) != PRIMITIVE_TRIANGLES)
			continue;
		Array a = surface_get_arrays(i);
		if (a.size() != ARRAY_MAX)
			continue;
		if (!have_base) {
			have_base = true;
			arrays = a; // an unshared list: a copy
			index_accum += DVector<Vector3>(a[ARRAY_VERTEX]).size();
			continue;
		}
		int vcount = 0;
		for (int j = 0; j < ARRAY_MAX; j++) {
			if (arrays[j].get_type() == Variant::NIL || a[j].get_type() == Variant::NIL) {
				arrays[j] = Variant();
				continue;
			}
			switch (j) {
				case ARRAY_VERTEX:
					vcount = DVector<Vector3>(a[j]).size();
					arrays[j] = mesh_outline_append<DVector<Vector3>>(arrays[j], a[j]);
					break;
				case ARRAY_NORMAL:
					arrays[j] = mesh_outline_append<DVector<Vector3>>(arrays[j], a[j]);
					break;
				case ARRAY_TANGENT:
				case ARRAY_BONES:
				case ARRAY_WEIGHTS:
					arrays[j] = mesh_outline_append<DVector<float>>(arrays[j], a[j]);
					break;
				case ARRAY_COLOR:
					arrays[j] = mesh_outline_append<DVector<Color>>(arrays[j], a[j]);
					break;
				case ARRAY_TEX_UV:
				case ARRAY_TEX_UV2:
					arrays[j] = mesh_outline_append<DVector<Vector2>>(arrays[j], a[j]);
					break;
				case ARRAY_INDEX: {
					DVector<int> dst = arrays[j];
					DVector<int> src = a[j];
					if (dst.size() == 0 || src.size() == 0) {
						arrays[j] = Variant();
						break;
					}
					{
						DVector<int>::Write w = src.write();
						for (int k = 0; k < src.size(); k++)
							w[k] += index_accum;
					}
					dst.append_array(src);
					arrays[j] = dst;
					index_accum += vcount;
				} break;
			}
		}
	}

	// Stage 2: one smoothed direction per distinct position.
	DVector<int> indices = arrays.size() ? DVector<int>(arrays[ARRAY_INDEX]) : DVector<int>();
	DVector<Vector3> vertices = arrays.size() ? DVector<Vector3>(arrays[ARRAY_VERTEX]) : DVector<Vector3>();
	const int vertex_count = vertices.size();
	int vc = vertex_count;
	ERR_FAIL_COND_V(!vc, Ref<Mesh>());
	const bool indexed = indices.size() > 0;
	if (indexed)
		vc = indices.size();

	// Merging indexed with plain surfaces drops the index array, and the
	// server does not check what an index names: refuse what would be read
	// past an end instead of reading it.
	if (vc % 3) {
		ERR_PRINT(("Mesh " + mesh_geometry_label(this) + ": outline refused: " + itos(vc) + " corners are no whole triangles.").utf8().get_data());
		return Ref<Mesh>();
	}
	DVector<int>::Read ir = indices.read();
	if (indexed) {
		for (int i = 0; i < vc; i++) {
			if (ir[i] < 0 || ir[i] >= vertex_count) {
				ERR_PRINT(("Mesh " + mesh_geometry_label(this) + ": outline refused: index " + itos(i) + " names no vertex.").utf8().get_data());
				return Ref<Mesh>();
			}
		}
	}

	Map<Vector3, Vector3> normals;
	{
		DVector<Vector3>::Read r = vertices.read();
		for (int i = 0; i < vc; i += 3) {
			Vector3 t[3];
			for (int j = 0; j < 3; j++)
				t[j] = indexed ? r[ir[i + j]] : r[i + j];
			Vector3 n = (t[0] - t[2]).cross(t[0] - t[1]);
			const real_t l = n.length();
			n = l == 0 ? Vector3() : n / l;
			for (int j = 0; j < 3; j++) {
				Map<Vector3, Vector3>::Element *E = normals.find(t[j]);
				if (!E) {
					normals[t[j]] = n;
				} else {
					const real_t d = n.dot(E->get());
					if (d < 1)
						E->get() += n * (1 - d);
				}
			}
		}
	}
	for (Map<Vector3, Vector3>::Element *E = normals.front(); E; E = E->next()) {
		const real_t l = E->get().length();
		if (l != 0)
			E->get() /= l;
	}

	// Stage 3: move every vertex and reverse the winding.
	{
		DVector<Vector3>::Write w = vertices.write();
		for (int i = 0; i < vertex_count; i++) {
			Map<Vector3, Vector3>::Element *E = normals.find(w[i]);
			ERR_CONTINUE(!E);
			w[i] = w[i] + E->get() * p_margin;
		}
	}
	arrays[ARRAY_VERTEX] = vertices;

	ir = DVector<int>::Read();
	if (indexed) {
		DVector<int>::Write w = indices.write();
		for (int i = 0; i < vc; i += 3)
			SWAP(w[i + 1], w[i + 2]);
	} else {
		indices.resize(vertex_count);
		DVector<int>::Write w = indices.write();
		for (int i = 0; i < vertex_count; i += 3) {
			w[i] = i;
			w[i + 1] = i + 2;
			w[i + 2] = i + 1;
		}
	}
	arrays[ARRAY_INDEX] = indices;

	Ref<Mesh> outline = memnew(Mesh);
	outline->add_surface(PRIMITIVE_TRIANGLES, arrays);
	return outline;
}

void Mesh::center_geometry() {
	// Moving the geometry would move every instance that draws it; the
	// surfaces stay where their author put them.
}

void Mesh::regen_normalmaps() {
	// Surfaces come back with empty morph arrays, which a mesh with morph
	// targets refuses: refused here instead, before any surface goes.
	if (morph_targets.size()) {
		ERR_PRINT(("Mesh " + mesh_geometry_label(this) + ": tangents cannot be regenerated on a mesh with morph targets.").utf8().get_data());
		return;
	}
	// The surface builder takes the mesh by reference; a mesh nobody holds
	// yet would be freed when that reference goes, in the middle of this call.
	ERR_FAIL_COND(!is_adopted());
	const Ref<Mesh> self(this);
	Vector<Ref<SurfaceTool>> tools;
	for (int i = 0; i < get_surface_count(); i++) {
		Ref<SurfaceTool> st = memnew(SurfaceTool);
		st->create_from(self, i);
		tools.push_back(st);
	}
	while (get_surface_count())
		surface_remove(0);
	for (int i = 0; i < tools.size(); i++) {
		tools[i]->generate_tangents();
		tools[i]->commit(self);
	}
}
