/*************************************************************************/
/*  surface_tool.cpp                                                     */
/*************************************************************************/
// The surface builder's vertices, attributes, indexing and commit; see
// surface_tool.h.
#include "scene/resources/surface_tool.h"

#include "core/hash_map.h"
#include "core/object_type_db.h"

#include <cstring>

// ---- Vertices ------------------------------------------------------------------

bool SurfaceTool::Vertex::operator==(const Vertex &p_b) const {
	// The binormal counts here, so two vertices that differ only in its direction, as on the two
	// sides of a mirrored uv seam, stay separate.
	if (vertex != p_b.vertex || uv != p_b.uv || uv2 != p_b.uv2 || normal != p_b.normal || binormal != p_b.binormal || color != p_b.color)
		return false;
	// Sizes are settled first because the loops below index both vertices by this one's length.
	if (bones.size() != p_b.bones.size() || weights.size() != p_b.weights.size())
		return false;
	for (int i = 0; i < bones.size(); i++) {
		if (bones[i] != p_b.bones[i])
			return false;
	}
	for (int i = 0; i < weights.size(); i++) {
		if (weights[i] != p_b.weights[i])
			return false;
	}
	return true;
}

// djb2 steps over p_len bytes.
static inline uint32_t surface_tool_djb2(uint32_t p_h, const void *p_data, size_t p_len) {
	// Each step is h * 33 + byte in wrapping unsigned arithmetic: from 5381, a byte of 1 gives
	// 177574. With p_len 0 the hash comes back unchanged and no byte is read, which covers
	// vertices without bones or weights.
	const uint8_t *b = (const uint8_t *)p_data;
	for (size_t i = 0; i < p_len; i++)
		p_h = p_h * 33 + b[i];
	return p_h;
}

uint32_t SurfaceTool::VertexHasher::hash(const Vertex &p_vtx) {
	// The attributes in a fixed order, so that the padding of the record
	// never enters the hash.
	float f[22] = {
		p_vtx.vertex.x, p_vtx.vertex.y, p_vtx.vertex.z,
		p_vtx.normal.x, p_vtx.normal.y, p_vtx.normal.z,
		p_vtx.binormal.x, p_vtx.binormal.y, p_vtx.binormal.z,
		p_vtx.tangent.x, p_vtx.tangent.y, p_vtx.tangent.z,
		p_vtx.uv.x, p_vtx.uv.y,
		p_vtx.uv2.x, p_vtx.uv2.y,
		p_vtx.color.r, p_vtx.color.g, p_vtx.color.b, p_vtx.color.a
	};
	uint32_t h = surface_tool_djb2(5381, f, sizeof(float) * 20);
	// Each call is seeded with the previous result, so all three blocks end up in one hash. The
	// array lengths are not mixed in; operator== tells such vertices apart.
	h = surface_tool_djb2(h, p_vtx.bones.ptr(), sizeof(int) * p_vtx.bones.size());
	return surface_tool_djb2(h, p_vtx.weights.ptr(), sizeof(float) * p_vtx.weights.size());
}

// ---- Building --------------------------------------------------------------------

void SurfaceTool::begin(Mesh::PrimitiveType p_primitive) {
	// clear() has to run first, since it resets the begun and primitive set right after it. It
	// also zeroes format, so a colour or normal kept from an earlier surface is not written out
	// unless its add method is called again.
	clear();
	primitive = p_primitive;
	begun = true;
	first = true;
}

void SurfaceTool::add_color(Color p_color) {
	ERR_FAIL_COND(!begun);
	// All vertices share one format. Before the first vertex any attribute may open its flag;
	// afterwards only attributes already in the format may change, because earlier vertices were
	// stored without a deliberate value for a new one. A refused call leaves last_color as it was.
	// The other attribute methods follow the same pattern.
	ERR_FAIL_COND(!first && !(format&Mesh::ARRAY_FORMAT_COLOR));
	format |= Mesh::ARRAY_FORMAT_COLOR;
	last_color = p_color;
}

void SurfaceTool::add_normal(const Vector3 &p_normal) {
	ERR_FAIL_COND(!begun);
	ERR_FAIL_COND(!first && !(format&Mesh::ARRAY_FORMAT_NORMAL));
	format |= Mesh::ARRAY_FORMAT_NORMAL;
	last_normal = p_normal;
}

void SurfaceTool::add_tangent(const Plane &p_tangent) {
	ERR_FAIL_COND(!begun);
	ERR_FAIL_COND(!first && !(format&Mesh::ARRAY_FORMAT_TANGENT));
	format |= Mesh::ARRAY_FORMAT_TANGENT;
	last_tangent = p_tangent;
}

void SurfaceTool::add_uv(const Vector2 &p_uv) {
	ERR_FAIL_COND(!begun);
	ERR_FAIL_COND(!first && !(format&Mesh::ARRAY_FORMAT_TEX_UV));
	format |= Mesh::ARRAY_FORMAT_TEX_UV;
	last_uv = p_uv;
}

void SurfaceTool::add_uv2(const Vector2 &p_uv2) {
	ERR_FAIL_COND(!begun);
	ERR_FAIL_COND(!first && !(format&Mesh::ARRAY_FORMAT_TEX_UV2));
	format |= Mesh::ARRAY_FORMAT_TEX_UV2;
	last_uv2 = p_uv2;
}

void SurfaceTool::add_bones(const Vector<int> &p_bones) {
	ERR_FAIL_COND(!begun);
	// commit() writes four entries per vertex for bones and weights, so any other count is turned
	// away before it can reach a vertex.
	ERR_FAIL_COND(p_bones.size()!=4);
	ERR_FAIL_COND(!first && !(format&Mesh::ARRAY_FORMAT_BONES));
	format |= Mesh::ARRAY_FORMAT_BONES;
	last_bones = p_bones;
}

void SurfaceTool::add_weights(const Vector<float> &p_weights) {
	ERR_FAIL_COND(!begun);
	ERR_FAIL_COND(p_weights.size()!=4);
	ERR_FAIL_COND(!first && !(format&Mesh::ARRAY_FORMAT_WEIGHTS));
	format |= Mesh::ARRAY_FORMAT_WEIGHTS;
	last_weights = p_weights;
}

void SurfaceTool::add_smooth_group(bool p_smooth) {
	ERR_FAIL_COND(!begun);
	// The key is the number of corners so far, which is the position generate_normals() reaches
	// when it walks the expanded list. After six plain vertices, a call with false stores
	// smooth_groups[6] = false, and the triangle starting at vertex 6 is flat. A second call at
	// the same count replaces the first.
	if (index_array.size())
		smooth_groups[index_array.size()] = p_smooth;
	else
		smooth_groups[vertex_array.size()] = p_smooth;
}

void SurfaceTool::add_vertex(const Vector3 &p_vertex) {
	ERR_FAIL_COND(!begun);

	Vertex vtx;
	vtx.vertex = p_vertex;
	vtx.color = last_color;
	vtx.normal = last_normal;
	vtx.uv = last_uv;
	vtx.uv2 = last_uv2;
	vtx.weights = last_weights;
	vtx.bones = last_bones;
	vtx.tangent = last_tangent.normal;
	// The plane's d carries the handedness: normal (0,0,1), tangent (1,0,0) and d = -1 cross to
	// (0,1,0) and give the binormal (0,-1,0). commit() later recovers the sign from this vector.
	vtx.binormal = last_normal.cross(last_tangent.normal).normalized() * last_tangent.d;
	vertex_array.push_back(vtx);
	// From here on the attribute methods refuse anything not yet in the format.
	first = false;
	format |= Mesh::ARRAY_FORMAT_VERTEX;
}

void SurfaceTool::add_index(int p_index) {
	ERR_FAIL_COND(!begun);
	format |= Mesh::ARRAY_FORMAT_INDEX;
	// The index may name a vertex that is added later, so no range is enforced here; deindex()
	// checks it when it expands the list.
	index_array.push_back(p_index);
}

void SurfaceTool::set_material(const Ref<Material> &p_material) {
	// This works outside begin() too, and the material applies to every later commit until it is
	// replaced, for instance by create_from().
	material = p_material;
}

void SurfaceTool::clear() {
	// With begun false, the add methods refuse until begin() is called.
	begun = false;
	primitive = Mesh::PRIMITIVE_LINES;
	format = 0;
	last_bones.clear();
	last_weights.clear();
	index_array.clear();
	vertex_array.clear();
	smooth_groups.clear();
}

// ---- Indexing --------------------------------------------------------------------

// One slot per table entry on average: the default eight per chain costs
// too many comparisons of whole vertices.
typedef HashMap<SurfaceTool::Vertex, int, SurfaceTool::VertexHasher, 3, 1> SurfaceToolIndexMap;

void SurfaceTool::index() {
	if (index_array.size())
		return; // already indexed

	SurfaceToolIndexMap indices;
	List<Vertex> new_vertices;
	for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next()) {
		// getptr() looks up without inserting, so a null result marks the first occurrence of a
		// vertex.
		int *idxptr = indices.getptr(E->get());
		int idx;
		if (!idxptr) {
			// The size is read before the insertion below, so it equals the vertex's position in
			// new_vertices. Corners A B C C B D give the indices 0 1 2 2 1 3 and the vertices A B
			// C D.
			idx = indices.size();
			new_vertices.push_back(E->get());
			indices[E->get()] = idx;
		} else {
			idx = *idxptr;
		}
		index_array.push_back(idx);
	}

	vertex_array.clear();
	vertex_array = new_vertices;
	format |= Mesh::ARRAY_FORMAT_INDEX;
}

void SurfaceTool::deindex() {
	if (index_array.size() == 0)
		return; // nothing to expand

	// A list cannot be indexed directly, so the vertices are copied into an array that the indices
	// can address in any order.
	Vector<Vertex> varr;
	varr.resize(vertex_array.size());
	// A failed allocation shows up as a wrong size, and is caught while vertex_array is still
	// intact.
	ERR_FAIL_COND(varr.size() != vertex_array.size());
	int idx = 0;
	for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next())
		varr[idx++] = E->get();
	vertex_array.clear();
	// One vertex is written per index: A B C D with 0 1 2 2 1 3 becomes A B C C B D. A vertex that
	// no index names disappears.
	for (List<int>::Element *E = index_array.front(); E; E = E->next()) {
		ERR_FAIL_INDEX(E->get(), varr.size());
		vertex_array.push_back(varr[E->get()]);
	}
	format &= ~Mesh::ARRAY_FORMAT_INDEX;
	index_array.clear();
}

// ---- Commit ------------------------------------------------------------------------

Ref<Mesh> SurfaceTool::commit(const Ref<Mesh> &p_existing) {
	Ref<Mesh> mesh;
	if (p_existing.is_valid())
		mesh = p_existing;
	else
		mesh = Ref<Mesh>(memnew(Mesh));

	int varr_len = vertex_array.size();
	// With no vertices the mesh is returned without a new surface; a null p_existing then yields
	// an empty mesh.
	if (varr_len == 0)
		return mesh;

	// The count before add_surface() is the slot the new surface will take, needed for the
	// material below.
	int surface = mesh->get_surface_count();

	Array a;
	a.resize(Mesh::ARRAY_MAX);

	for (int i = 0; i < Mesh::ARRAY_MAX; i++) {
		// Bit i of format stands for array slot i. Slots whose bit is clear stay null in the array
		// handed to the mesh.
		if (!(format & (1 << i)))
			continue;
		switch (i) {
			case Mesh::ARRAY_VERTEX:
			case Mesh::ARRAY_NORMAL: {
				DVector<Vector3> array;
				array.resize(varr_len);
				DVector<Vector3>::Write w = array.write();
				int idx = 0;
				for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++)
					w[idx] = i == Mesh::ARRAY_VERTEX ? E->get().vertex : E->get().normal;
				// Assigning an empty Write ends the write access before the array is stored. Each
				// case below does the same.
				w = DVector<Vector3>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_TEX_UV:
			case Mesh::ARRAY_TEX_UV2: {
				DVector<Vector2> array;
				array.resize(varr_len);
				DVector<Vector2>::Write w = array.write();
				int idx = 0;
				for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++)
					w[idx] = i == Mesh::ARRAY_TEX_UV ? E->get().uv : E->get().uv2;
				w = DVector<Vector2>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_TANGENT: {
				DVector<float> array;
				array.resize(varr_len * 4);
				DVector<float>::Write w = array.write();
				int idx = 0;
				for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx += 4) {
					const Vertex &v = E->get();
					w[idx + 0] = v.tangent.x;
					w[idx + 1] = v.tangent.y;
					w[idx + 2] = v.tangent.z;
					// Only the side of the binormal is kept, as the fourth float: a binormal
					// opposite to normal x tangent gives a negative dot and -1. A dot of zero
					// counts as +1.
					float d = v.binormal.dot(v.normal.cross(v.tangent));
					w[idx + 3] = d < 0 ? -1 : 1;
				}
				w = DVector<float>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_COLOR: {
				DVector<Color> array;
				array.resize(varr_len);
				DVector<Color>::Write w = array.write();
				int idx = 0;
				for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++)
					w[idx] = E->get().color;
				w = DVector<Color>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_BONES:
			case Mesh::ARRAY_WEIGHTS: {
				DVector<float> array;
				array.resize(varr_len * 4);
				DVector<float>::Write w = array.write();
				int idx = 0;
				for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx += 4) {
					const Vertex &v = E->get();
					for (int j = 0; j < 4; j++) {
						if (i == Mesh::ARRAY_BONES) {
							ERR_CONTINUE(v.bones.size()!=4);
							w[idx + j] = v.bones[j];
						} else {
							ERR_CONTINUE(v.weights.size()!=4);
							w[idx + j] = v.weights[j];
						}
					}
				}
				w = DVector<float>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_INDEX: {
				// The flag can be set without any index, through add_to_format(); the continue
				// then moves on to the next slot and leaves this one null.
				ERR_CONTINUE(index_array.size() ==0);
				DVector<int> array;
				array.resize(index_array.size());
				DVector<int>::Write w = array.write();
				int idx = 0;
				for (List<int>::Element *E = index_array.front(); E; E = E->next(), idx++)
					w[idx] = E->get();
				w = DVector<int>::Write();
				a[i] = array;
			} break;
			default: {
			}
		}
	}

	mesh->add_surface(primitive, a);
	if (material.is_valid())
		mesh->surface_set_material(surface, material);
	return mesh;
}

void SurfaceTool::_bind_methods() {
	ObjectTypeDB::bind_method("begin", &SurfaceTool::begin);
	ObjectTypeDB::bind_method("add_vertex", &SurfaceTool::add_vertex);
	ObjectTypeDB::bind_method("add_color", &SurfaceTool::add_color);
	ObjectTypeDB::bind_method("add_normal", &SurfaceTool::add_normal);
	ObjectTypeDB::bind_method("add_tangent", &SurfaceTool::add_tangent);
	ObjectTypeDB::bind_method("add_uv", &SurfaceTool::add_uv);
	ObjectTypeDB::bind_method("add_uv2", &SurfaceTool::add_uv2);
	ObjectTypeDB::bind_method("add_bones", &SurfaceTool::add_bones);
	ObjectTypeDB::bind_method("add_weights", &SurfaceTool::add_weights);
	ObjectTypeDB::bind_method("add_smooth_group", &SurfaceTool::add_smooth_group);
	ObjectTypeDB::bind_method("set_material", &SurfaceTool::set_material);
	ObjectTypeDB::bind_method("index", &SurfaceTool::index);
	ObjectTypeDB::bind_method("deindex", &SurfaceTool::deindex);
	ObjectTypeDB::bind_method("generate_normals", &SurfaceTool::generate_normals);
	// The default Variant() lets scripts call commit() without an argument, which builds a new
	// mesh.
	ObjectTypeDB::bind_method("commit:Mesh", &SurfaceTool::commit, Variant());
	ObjectTypeDB::bind_method("clear", &SurfaceTool::clear);
}

SurfaceTool::SurfaceTool() {
}
