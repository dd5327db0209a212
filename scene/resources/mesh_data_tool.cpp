/*************************************************************************/
/*  mesh_data_tool.cpp                                                   */
/*************************************************************************/
#include "scene/resources/mesh_data_tool.h"

#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/object_type_db.h"

namespace {

// An optional array is used when present and not empty.
template <class T>
bool mesh_data_tool_present(const Array &p_arrays, int p_slot, DVector<T> &r_array) {
	// Testing for NIL first keeps r_array untouched for an absent slot. A slot holding a
	// zero-length array is assigned but still reports false, so callers index the array only when
	// the result is true.
	if (p_arrays[p_slot].get_type() == Variant::NIL)
		return false;
	r_array = p_arrays[p_slot];
	return r_array.size() > 0;
}

} // namespace

// Metadata set on vertices, edges and faces goes with the records, since it is stored inside them.
void MeshDataTool::clear() {
	vertices.clear();
	edges.clear();
	faces.clear();
	material = Ref<Material>();
	format = 0;
}

// Works in two phases: all arrays are fetched into locals and checked first, then the old records
// are dropped and rebuilt. Any new check that can refuse the surface belongs before the clear()
// call, or a failed load would destroy the records already held. The surface's name, alpha-sort
// flag and morph arrays are not read.
Error MeshDataTool::create_from_surface(const Ref<Mesh> &p_mesh, int p_surface) {
	ERR_FAIL_COND_V(p_mesh.is_null(), ERR_INVALID_PARAMETER);
	// A bad surface index is refused here too, because the mesh answers PRIMITIVE_LINES for one.
	ERR_FAIL_COND_V(p_mesh->surface_get_primitive_type(p_surface)!=Mesh::PRIMITIVE_TRIANGLES, ERR_INVALID_PARAMETER);
	const Array arrays = p_mesh->surface_get_arrays(p_surface);
	ERR_FAIL_COND_V(arrays.empty(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(arrays.size() != Mesh::ARRAY_MAX, ERR_INVALID_PARAMETER);

	const DVector<Vector3> varray = arrays[Mesh::ARRAY_VERTEX];
	const int vcount = varray.size();
	ERR_FAIL_COND_V(vcount == 0, ERR_INVALID_PARAMETER);

	DVector<Vector3> narray;
	DVector<float> tarray, barray, warray;
	DVector<Color> carray;
	DVector<Vector2> uvarray, uv2array;
	DVector<int> iarray;
	// Each call both fills its array and records whether it may be indexed; the flags guard every
	// later read of an optional array.
	const bool has_normal = mesh_data_tool_present(arrays, Mesh::ARRAY_NORMAL, narray);
	const bool has_tangent = mesh_data_tool_present(arrays, Mesh::ARRAY_TANGENT, tarray);
	const bool has_color = mesh_data_tool_present(arrays, Mesh::ARRAY_COLOR, carray);
	const bool has_uv = mesh_data_tool_present(arrays, Mesh::ARRAY_TEX_UV, uvarray);
	const bool has_uv2 = mesh_data_tool_present(arrays, Mesh::ARRAY_TEX_UV2, uv2array);
	const bool has_bones = mesh_data_tool_present(arrays, Mesh::ARRAY_BONES, barray);
	const bool has_weights = mesh_data_tool_present(arrays, Mesh::ARRAY_WEIGHTS, warray);
	const bool has_index = mesh_data_tool_present(arrays, Mesh::ARRAY_INDEX, iarray);

	// The server does not promise consistent arrays; every read below stays
	// inside them or the surface is refused before anything changes.
	ERR_FAIL_COND_V(has_normal && narray.size() < vcount, ERR_INVALID_DATA);
	// Tangents, bones and weights take four floats per vertex, so 10 vertices need at least 40
	// entries; the other arrays need one entry per vertex.
	ERR_FAIL_COND_V(has_tangent && tarray.size() < vcount * 4, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(has_color && carray.size() < vcount, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(has_uv && uvarray.size() < vcount, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(has_uv2 && uv2array.size() < vcount, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(has_bones && barray.size() < vcount * 4, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(has_weights && warray.size() < vcount * 4, ERR_INVALID_DATA);
	// Without indices the vertices themselves are taken in threes: 6 vertices make the triangles
	// 0,1,2 and 3,4,5. The count must divide by 3 because the face loop reads k, k + 1 and k + 2
	// without a further bounds check.
	const int icount = has_index ? iarray.size() : vcount;
	ERR_FAIL_COND_V(icount % 3 != 0, ERR_INVALID_DATA);
	// The indices are used unchecked to address vertices when the adjacency is built, so each one
	// has to be in range before that point.
	if (has_index) {
		DVector<int>::Read ir = iarray.read();
		for (int i = 0; i < icount; i++)
			ERR_FAIL_INDEX_V(ir[i], vcount, ERR_INVALID_DATA);
	}

	// Past the last refusal, so the previous contents can go. Clearing also empties the lists that
	// the loops below only append to.
	clear();
	// These bits, not the has_ flags, later decide which arrays commit_to_surface writes.
	format = p_mesh->surface_get_format(p_surface);
	material = p_mesh->surface_get_material(p_surface);

	vertices.resize(vcount);
	{
		// Readers are opened for absent arrays as well, but each is indexed only behind its has_
		// flag.
		DVector<Vector3>::Read vr = varray.read();
		DVector<Vector3>::Read nr = narray.read();
		DVector<float>::Read tr = tarray.read();
		DVector<Color>::Read cr = carray.read();
		DVector<Vector2>::Read ur = uvarray.read();
		DVector<Vector2>::Read u2r = uv2array.read();
		DVector<float>::Read br = barray.read();
		DVector<float>::Read wr = warray.read();
		for (int i = 0; i < vcount; i++) {
			Vertex &v = vertices[i];
			v.vertex = vr[i];
			if (has_normal)
				v.normal = nr[i];
			// The four floats are packed as x, y, z into the plane's normal and the fourth into d;
			// commit_to_surface unpacks them in the same order.
			if (has_tangent)
				v.tangent = Plane(tr[i * 4 + 0], tr[i * 4 + 1], tr[i * 4 + 2], tr[i * 4 + 3]);
			if (has_uv)
				v.uv = ur[i];
			if (has_uv2)
				v.uv2 = u2r[i];
			if (has_color)
				v.color = cr[i];
			// With the flag in the loop condition, a surface without weights leaves the list
			// empty, and one with weights gives exactly four entries per vertex. Bones follow the
			// same pattern.
			for (int j = 0; has_weights && j < 4; j++)
				v.weights.push_back(wr[i * 4 + j]);
			// Bone indices arrive as floats and are kept as ints; commit_to_surface turns them
			// back into floats.
			for (int j = 0; has_bones && j < 4; j++)
				v.bones.push_back(int(br[i * 4 + j]));
		}
	}

	DVector<int>::Read ir = iarray.read();
	// Maps an ordered vertex pair to its position in edges. Pairs are compared by index, not by
	// position in space, so vertices that coincide but have different indices share no edge: two
	// unindexed triangles give 6 edges with one face each.
	Map<Point2i, int> edge_indices;
	for (int k = 0; k < icount; k += 3) {
		// The index this face will get when it is appended at the end of the pass; the edge and
		// vertex lists refer to it before then.
		const int f = faces.size();
		Face face;
		for (int j = 0; j < 3; j++)
			face.v[j] = has_index ? ir[k + j] : k + j;
		// Example with indices 0,1,2 and 2,1,3: face 0 creates edges 0 (0,1), 1 (1,2) and 2 (0,2).
		// Face 1 finds its side 2-1 as edge 1, then creates 3 (1,3) and 4 (2,3). Edge 1 ends with
		// faces 0 and 1, and vertex 1 with edges 1 and 3: edge 0 arrives at vertex 1, so only
		// vertex 0 lists it.
		for (int j = 0; j < 3; j++) {
			int a = face.v[j];
			int b = face.v[(j + 1) % 3];
			// Neighbouring triangles may run along a shared side in opposite directions; putting
			// the smaller index first gives both the same key.
			if (a > b)
				SWAP(a, b);
			const Point2i key(a, b);
			Map<Point2i, int>::Element *E = edge_indices.find(key);
			if (E) {
				face.edges[j] = E->get();
			} else {
				// The size has to be read before the key is inserted. The map and the edges list
				// grow together, so it equals the index that the push_back below gives the new
				// edge.
				face.edges[j] = edge_indices.size();
				edge_indices[key] = face.edges[j];
				Edge e;
				e.vertex[0] = a;
				e.vertex[1] = b;
				edges.push_back(e);
			}
			// Runs for found and new edges alike, which is how a shared edge collects all its
			// faces. A triangle that repeats a vertex can put the same face into one list twice.
			edges[face.edges[j]].faces.push_back(f);
			vertices[face.v[j]].faces.push_back(f);
			vertices[face.v[j]].edges.push_back(face.edges[j]);
		}
		faces.push_back(face);
	}
	return OK;
}

// Flattens the records back into parallel arrays and leaves the tool unchanged, so the same
// records can be committed again or to another mesh.
Error MeshDataTool::commit_to_surface(Ref<Mesh> p_mesh) {
	ERR_FAIL_COND_V(p_mesh.is_null(), ERR_INVALID_PARAMETER);
	// The mesh refuses a surface without vertices; say so here rather than
	// hand it over and claim success.
	ERR_FAIL_COND_V(vertices.size() == 0, ERR_INVALID_DATA);

	const int n = vertices.size();
	DVector<Vector3> v, nrm;
	DVector<float> tan, bones, weights;
	DVector<Color> col;
	DVector<Vector2> uv, uv2;
	DVector<int> idx;
	v.resize(n);
	// The format bits choose which arrays get a size. As n is above zero here, a nonzero size
	// afterwards means the array is wanted, and the code below tests that instead of the bits.
	if (format & Mesh::ARRAY_FORMAT_NORMAL)
		nrm.resize(n);
	if (format & Mesh::ARRAY_FORMAT_TANGENT)
		tan.resize(n * 4);
	if (format & Mesh::ARRAY_FORMAT_COLOR)
		col.resize(n);
	if (format & Mesh::ARRAY_FORMAT_TEX_UV)
		uv.resize(n);
	if (format & Mesh::ARRAY_FORMAT_TEX_UV2)
		uv2.resize(n);
	if (format & Mesh::ARRAY_FORMAT_BONES)
		bones.resize(n * 4);
	if (format & Mesh::ARRAY_FORMAT_WEIGHTS)
		weights.resize(n * 4);
	// Indices are written even when the source surface had none; its faces then simply give 0, 1,
	// 2, 3 and so on.
	idx.resize(faces.size() * 3);
	{
		// The block closes all write accessors before the arrays are copied into the surface
		// array.
		DVector<Vector3>::Write vw = v.write();
		DVector<Vector3>::Write nw = nrm.write();
		DVector<float>::Write tw = tan.write();
		DVector<Color>::Write cw = col.write();
		DVector<Vector2>::Write uw = uv.write();
		DVector<Vector2>::Write u2w = uv2.write();
		DVector<float>::Write bw = bones.write();
		DVector<float>::Write ww = weights.write();
		for (int i = 0; i < n; i++) {
			const Vertex &vx = vertices[i];
			vw[i] = vx.vertex;
			if (nrm.size())
				nw[i] = vx.normal;
			if (tan.size()) {
				tw[i * 4 + 0] = vx.tangent.normal.x;
				tw[i * 4 + 1] = vx.tangent.normal.y;
				tw[i * 4 + 2] = vx.tangent.normal.z;
				tw[i * 4 + 3] = vx.tangent.d;
			}
			if (col.size())
				cw[i] = vx.color;
			if (uv.size())
				uw[i] = vx.uv;
			if (uv2.size())
				u2w[i] = vx.uv2;
			// A script may have set fewer than four; the rest count as 0.
			for (int j = 0; bones.size() && j < 4; j++)
				bw[i * 4 + j] = j < vx.bones.size() ? float(vx.bones[j]) : 0.0f;
			// Entries past the fourth are dropped and nothing is normalized: a list of 0.5, 0.5 is
			// written as 0.5, 0.5, 0, 0.
			for (int j = 0; weights.size() && j < 4; j++)
				ww[i * 4 + j] = j < vx.weights.size() ? vx.weights[j] : 0.0f;
		}
		DVector<int>::Write iw = idx.write();
		for (int i = 0; i < faces.size(); i++)
			for (int j = 0; j < 3; j++)
				iw[i * 3 + j] = faces[i].v[j];
	}

	// Slots not assigned below stay NIL, which marks the array as absent.
	Array arr;
	arr.resize(Mesh::ARRAY_MAX);
	arr[Mesh::ARRAY_VERTEX] = v;
	arr[Mesh::ARRAY_INDEX] = idx;
	if (nrm.size())
		arr[Mesh::ARRAY_NORMAL] = nrm;
	if (tan.size())
		arr[Mesh::ARRAY_TANGENT] = tan;
	if (col.size())
		arr[Mesh::ARRAY_COLOR] = col;
	if (uv.size())
		arr[Mesh::ARRAY_TEX_UV] = uv;
	if (uv2.size())
		arr[Mesh::ARRAY_TEX_UV2] = uv2;
	if (bones.size())
		arr[Mesh::ARRAY_BONES] = bones;
	if (weights.size())
		arr[Mesh::ARRAY_WEIGHTS] = weights;

	// A surface is appended at the end, so the count taken before the call is the index of the new
	// one. add_surface returns nothing, which makes an unchanged count the sign that it refused
	// the arrays.
	const int c = p_mesh->get_surface_count();
	p_mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arr, Array());
	ERR_FAIL_COND_V(p_mesh->get_surface_count() == c, ERR_INVALID_DATA);
	p_mesh->surface_set_material(c, material);
	return OK;
}

// Holds the source surface's bits plus those added by vertex setters since then.
int MeshDataTool::get_format() const {
	return format;
}

int MeshDataTool::get_vertex_count() const {
	return vertices.size();
}

int MeshDataTool::get_edge_count() const {
	return edges.size();
}

int MeshDataTool::get_face_count() const {
	return faces.size();
}

// Vertex accessors: index check, then the field; setters of an optional
// array widen the format so that commit writes it.
#define MESH_DATA_TOOL_VERTEX_FIELD(m_set, m_get, m_type, m_field, m_flag, m_fail) \
	void MeshDataTool::m_set(int p_idx, const m_type &p_value) {                   \
		ERR_FAIL_INDEX(p_idx, vertices.size());                                    \
		vertices[p_idx].m_field = p_value;                                         \
		format |= m_flag;                                                          \
	}                                                                              \
	m_type MeshDataTool::m_get(int p_idx) const {                                  \
		ERR_FAIL_INDEX_V(p_idx, vertices.size(), m_fail);                          \
		return vertices[p_idx].m_field;                                            \
	}

// Positions and meta pass 0 as their flag: positions are written by every commit, meta by none.
// For the others, setting one vertex turns the array on for the whole surface, so vertices never
// set are committed with the value their record holds. Moving a vertex updates neither its stored
// normal nor any adjacency.
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex, get_vertex, Vector3, vertex, 0, Vector3())
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex_normal, get_vertex_normal, Vector3, normal, Mesh::ARRAY_FORMAT_NORMAL, Vector3())
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex_tangent, get_vertex_tangent, Plane, tangent, Mesh::ARRAY_FORMAT_TANGENT, Plane())
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex_uv, get_vertex_uv, Vector2, uv, Mesh::ARRAY_FORMAT_TEX_UV, Vector2())
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex_uv2, get_vertex_uv2, Vector2, uv2, Mesh::ARRAY_FORMAT_TEX_UV2, Vector2())
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex_color, get_vertex_color, Color, color, Mesh::ARRAY_FORMAT_COLOR, Color())
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex_bones, get_vertex_bones, Vector<int>, bones, Mesh::ARRAY_FORMAT_BONES, Vector<int>())
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex_weights, get_vertex_weights, Vector<float>, weights, Mesh::ARRAY_FORMAT_WEIGHTS, Vector<float>())
MESH_DATA_TOOL_VERTEX_FIELD(set_vertex_meta, get_vertex_meta, Variant, meta, 0, Variant())

#undef MESH_DATA_TOOL_VERTEX_FIELD

Vector<int> MeshDataTool::get_vertex_edges(int p_idx) const {
	// Entry i here and entry i of get_vertex_faces come from the same triangle corner. A vertex
	// that no triangle uses gives an empty list, as a bad index does.
	ERR_FAIL_INDEX_V(p_idx, vertices.size(), Vector<int>());
	return vertices[p_idx].edges;
}

Vector<int> MeshDataTool::get_vertex_faces(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, vertices.size(), Vector<int>());
	return vertices[p_idx].faces;
}

// Ends come back smaller index first, so the order says nothing about winding; use get_face_vertex
// for that.
int MeshDataTool::get_edge_vertex(int p_edge, int p_vertex) const {
	ERR_FAIL_INDEX_V(p_edge, edges.size(), -1);
	ERR_FAIL_INDEX_V(p_vertex, 2, -1);
	return edges[p_edge].vertex[p_vertex];
}

// One face means a border side, two a side shared by a pair of triangles; more are possible, as
// the list has no limit.
Vector<int> MeshDataTool::get_edge_faces(int p_edge) const {
	ERR_FAIL_INDEX_V(p_edge, edges.size(), Vector<int>());
	return edges[p_edge].faces;
}

// Edge and face meta stay in the tool: commit_to_surface does not write them, and the next
// successful create_from_surface discards them.
void MeshDataTool::set_edge_meta(int p_idx, const Variant &p_meta) {
	ERR_FAIL_INDEX(p_idx, edges.size());
	edges[p_idx].meta = p_meta;
}

Variant MeshDataTool::get_edge_meta(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, edges.size(), Variant());
	return edges[p_idx].meta;
}

int MeshDataTool::get_face_vertex(int p_face, int p_vertex) const {
	ERR_FAIL_INDEX_V(p_face, faces.size(), -1);
	ERR_FAIL_INDEX_V(p_vertex, 3, -1);
	return faces[p_face].v[p_vertex];
}

// Side p_vertex starts at corner p_vertex and ends at the next one, so side 2 joins corners 2 and
// 0.
int MeshDataTool::get_face_edge(int p_face, int p_vertex) const {
	ERR_FAIL_INDEX_V(p_face, faces.size(), -1);
	ERR_FAIL_INDEX_V(p_vertex, 3, -1);
	return faces[p_face].edges[p_vertex];
}

void MeshDataTool::set_face_meta(int p_face, const Variant &p_meta) {
	ERR_FAIL_INDEX(p_face, faces.size());
	faces[p_face].meta = p_meta;
}

Variant MeshDataTool::get_face_meta(int p_face) const {
	ERR_FAIL_INDEX_V(p_face, faces.size(), Variant());
	return faces[p_face].meta;
}

// Computed from the current positions on each call, so it follows set_vertex and ignores the
// stored vertex normals. For corners (0,0,0), (1,0,0), (0,1,0) the product is (0,-1,0) x (-1,0,0)
// = (0,0,-1): the normal points to the side from which the corners run clockwise.
Vector3 MeshDataTool::get_face_normal(int p_face) const {
	ERR_FAIL_INDEX_V(p_face, faces.size(), Vector3());
	const Vector3 v0 = vertices[faces[p_face].v[0]].vertex;
	const Vector3 v1 = vertices[faces[p_face].v[1]].vertex;
	const Vector3 v2 = vertices[faces[p_face].v[2]].vertex;
	Vector3 n = (v0 - v2).cross(v0 - v1);
	// Repeated or collinear corners give a zero-length product, which must not be divided by.
	const real_t l = n.length();
	return l == 0 ? Vector3() : n / l;
}

// Changes only the tool's reference; a mesh receives it at the next commit.
void MeshDataTool::set_material(const Ref<Material> &p_material) {
	material = p_material;
}

Ref<Material> MeshDataTool::get_material() const {
	return material;
}

// Scripts reach the methods through these names. The accessors generated by the macro need their
// own entries here, so a new vertex field takes a macro line and two bindings.
void MeshDataTool::_bind_methods() {
	ObjectTypeDB::bind_method("clear", &MeshDataTool::clear);
	ObjectTypeDB::bind_method("create_from_surface", &MeshDataTool::create_from_surface);
	ObjectTypeDB::bind_method("commit_to_surface", &MeshDataTool::commit_to_surface);
	ObjectTypeDB::bind_method("get_format", &MeshDataTool::get_format);
	ObjectTypeDB::bind_method("get_vertex_count", &MeshDataTool::get_vertex_count);
	ObjectTypeDB::bind_method("get_edge_count", &MeshDataTool::get_edge_count);
	ObjectTypeDB::bind_method("get_face_count", &MeshDataTool::get_face_count);
	ObjectTypeDB::bind_method("set_vertex", &MeshDataTool::set_vertex);
	ObjectTypeDB::bind_method("get_vertex", &MeshDataTool::get_vertex);
	ObjectTypeDB::bind_method("set_vertex_normal", &MeshDataTool::set_vertex_normal);
	ObjectTypeDB::bind_method("get_vertex_normal", &MeshDataTool::get_vertex_normal);
	ObjectTypeDB::bind_method("set_vertex_tangent", &MeshDataTool::set_vertex_tangent);
	ObjectTypeDB::bind_method("get_vertex_tangent", &MeshDataTool::get_vertex_tangent);
	ObjectTypeDB::bind_method("set_vertex_uv", &MeshDataTool::set_vertex_uv);
	ObjectTypeDB::bind_method("get_vertex_uv", &MeshDataTool::get_vertex_uv);
	ObjectTypeDB::bind_method("set_vertex_uv2", &MeshDataTool::set_vertex_uv2);
	ObjectTypeDB::bind_method("get_vertex_uv2", &MeshDataTool::get_vertex_uv2);
	ObjectTypeDB::bind_method("set_vertex_color", &MeshDataTool::set_vertex_color);
	ObjectTypeDB::bind_method("get_vertex_color", &MeshDataTool::get_vertex_color);
	ObjectTypeDB::bind_method("set_vertex_bones", &MeshDataTool::set_vertex_bones);
	ObjectTypeDB::bind_method("get_vertex_bones", &MeshDataTool::get_vertex_bones);
	ObjectTypeDB::bind_method("set_vertex_weights", &MeshDataTool::set_vertex_weights);
	ObjectTypeDB::bind_method("get_vertex_weights", &MeshDataTool::get_vertex_weights);
	ObjectTypeDB::bind_method("set_vertex_meta", &MeshDataTool::set_vertex_meta);
	ObjectTypeDB::bind_method("get_vertex_meta", &MeshDataTool::get_vertex_meta);
	ObjectTypeDB::bind_method("get_vertex_edges", &MeshDataTool::get_vertex_edges);
	ObjectTypeDB::bind_method("get_vertex_faces", &MeshDataTool::get_vertex_faces);
	ObjectTypeDB::bind_method("get_edge_vertex", &MeshDataTool::get_edge_vertex);
	ObjectTypeDB::bind_method("get_edge_faces", &MeshDataTool::get_edge_faces);
	ObjectTypeDB::bind_method("set_edge_meta", &MeshDataTool::set_edge_meta);
	ObjectTypeDB::bind_method("get_edge_meta", &MeshDataTool::get_edge_meta);
	ObjectTypeDB::bind_method("get_face_vertex", &MeshDataTool::get_face_vertex);
	ObjectTypeDB::bind_method("get_face_edge", &MeshDataTool::get_face_edge);
	ObjectTypeDB::bind_method("set_face_meta", &MeshDataTool::set_face_meta);
	ObjectTypeDB::bind_method("get_face_meta", &MeshDataTool::get_face_meta);
	ObjectTypeDB::bind_method("get_face_normal", &MeshDataTool::get_face_normal);
	ObjectTypeDB::bind_method("set_material", &MeshDataTool::set_material);
	ObjectTypeDB::bind_method("get_material", &MeshDataTool::get_material);
}

// A new tool has no vertices, so commit_to_surface refuses until a surface has been loaded.
MeshDataTool::MeshDataTool() {
	clear();
}
