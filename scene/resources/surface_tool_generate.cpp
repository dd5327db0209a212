/*************************************************************************/
/*  surface_tool_generate.cpp                                            */
/*************************************************************************/
// The surface builder's normal and tangent generation and its reading of
// mesh surfaces; see surface_tool.h.
#include "scene/resources/surface_tool.h"

#include "core/hash_map.h"
#include "core/print_string.h"
#include "scene/resources/tangent_space.h"

// ---- Normals -------------------------------------------------------------------------

void SurfaceTool::generate_normals() {
	ERR_FAIL_COND(primitive!=Mesh::PRIMITIVE_TRIANGLES);

	// Remembered now because deindex() empties index_array. The walk below needs three consecutive
	// list entries per triangle, so shared vertices have to be expanded first.
	bool was_indexed = index_array.size();
	deindex();

	// Whole vertices (their present normal included) are the key: only
	// vertices equal in every compared attribute smooth together.
	HashMap<Vertex, Vector3, VertexHasher> vertex_hash;
	int count = 0;
	bool smooth = false;
	// has() is asked first because operator[] is meant for keys that exist; with nothing recorded
	// at 0 the surface starts flat.
	if (smooth_groups.has(0))
		smooth = smooth_groups[0];

	print_line(String("SMOOTH BEGIN? ") + itos(smooth));

	List<Vertex>::Element *B = vertex_array.front();
	for (List<Vertex>::Element *E = B; E;) {
		List<Vertex>::Element *v[3];
		v[0] = E;
		v[1] = v[0]->next();
		// A trailing one or two vertices make no triangle and end the call with an error.
		ERR_FAIL_COND(!v[1]);
		v[2] = v[1]->next();
		ERR_FAIL_COND(!v[2]);
		E = v[2]->next();

		// The face points toward the side from which its corners run clockwise: (0,0,0), (1,0,0),
		// (0,1,0) give (0,0,-1).
		Vector3 normal = (v[0]->get().vertex - v[2]->get().vertex).cross(v[0]->get().vertex - v[1]->get().vertex).normalized();

		if (smooth) {
			for (int i = 0; i < 3; i++) {
				// The first triangle to touch a vertex stores its normal, later ones add theirs.
				// The summands have unit length, so a triangle's area does not matter: (1,0,0) and
				// (0,1,0) sum to (1,1,0), normalized later to about (0.71,0.71,0).
				Vector3 *lv = vertex_hash.getptr(v[i]->get());
				if (!lv)
					vertex_hash.set(v[i]->get(), normal);
				else
					*lv += normal;
			}
		} else {
			for (int i = 0; i < 3; i++)
				v[i]->get().normal = normal;
		}
		count += 3;

		// A group closes where a change was recorded or at the end of the list. count moves in
		// threes, so a change takes effect only on a triangle boundary. B still marks the first
		// vertex of the group and E the one after its last.
		if (smooth_groups.has(count) || !E) {
			if (vertex_hash.size()) {
				while (B != E) {
					// The lookup must come before the write, since the old normal is part of the
					// key.
					Vector3 *lv = vertex_hash.getptr(B->get());
					if (lv)
						B->get().normal = lv->normalized();
					B = B->next();
				}
			} else {
				// An empty table means the group was flat and already has its normals, so B just
				// skips ahead.
				B = E;
			}
			// Emptied so that equal vertices in the next group do not blend across the boundary.
			vertex_hash.clear();
			if (E) {
				smooth = smooth_groups[count];
				print_line("SMOOTH AT " + itos(count) + ": " + itos(smooth));
			}
		}
	}

	format |= Mesh::ARRAY_FORMAT_NORMAL;

	if (was_indexed) {
		// The index array is rebuilt from the new normals, so corners that were shared before may
		// now be separate vertices. The recorded groups have been used up at this point.
		index();
		smooth_groups.clear();
	}
}

// ---- Tangents ------------------------------------------------------------------------

// The generator's view of the vertex list: face f, corner c is entry
// f * 3 + c of a table of vertex pointers built once per call.
static Vector<SurfaceTool::Vertex *> &surface_tool_table(const SMikkTSpaceContext *pContext) {
	return *(Vector<SurfaceTool::Vertex *> *)pContext->m_pUserData;
}

static int mikktGetNumFaces(const SMikkTSpaceContext *pContext) {
	// Integer division leaves an incomplete last triangle out: seven vertices make two faces.
	return surface_tool_table(pContext).size() / 3;
}

static int mikktGetNumVerticesOfFace(const SMikkTSpaceContext *pContext, const int iFace) {
	return 3;
}

static void mikktGetPosition(const SMikkTSpaceContext *pContext, float fvPosOut[], const int iFace, const int iVert) {
	Vector3 v = surface_tool_table(pContext)[iFace * 3 + iVert]->vertex;
	fvPosOut[0] = v.x;
	fvPosOut[1] = v.y;
	fvPosOut[2] = v.z;
}

static void mikktGetNormal(const SMikkTSpaceContext *pContext, float fvNormOut[], const int iFace, const int iVert) {
	Vector3 v = surface_tool_table(pContext)[iFace * 3 + iVert]->normal;
	fvNormOut[0] = v.x;
	fvNormOut[1] = v.y;
	fvNormOut[2] = v.z;
}

static void mikktGetTexCoord(const SMikkTSpaceContext *pContext, float fvTexcOut[], const int iFace, const int iVert) {
	Vector2 v = surface_tool_table(pContext)[iFace * 3 + iVert]->uv;
	fvTexcOut[0] = v.x;
	fvTexcOut[1] = v.y;
}

static void mikktSetTSpaceBasic(const SMikkTSpaceContext *pContext, const float fvTangent[], const float fSign, const int iFace, const int iVert) {
	SurfaceTool::Vertex *vtx = surface_tool_table(pContext)[iFace * 3 + iVert];
	vtx->tangent = Vector3(fvTangent[0], fvTangent[1], fvTangent[2]);
	// The sign is folded into the binormal, from which commit() reads it back. The normal must
	// therefore be final before tangents are generated.
	vtx->binormal = vtx->normal.cross(vtx->tangent) * fSign;
}

void SurfaceTool::generate_tangents() {
	// Only the flags are tested, so attributes edited in through get_vertex_array() need
	// add_to_format() first.
	ERR_FAIL_COND(!(format&Mesh::ARRAY_FORMAT_TEX_UV));
	ERR_FAIL_COND(!(format&Mesh::ARRAY_FORMAT_NORMAL));

	// Tangents are set per corner, and a vertex shared across mirrored uvs needs a different one
	// on each side, so every corner gets its own copy.
	bool indexed = index_array.size() > 0;
	if (indexed)
		deindex();

	SMikkTSpaceInterface mkif;
	mkif.m_getNormal = mikktGetNormal;
	mkif.m_getNumFaces = mikktGetNumFaces;
	mkif.m_getNumVerticesOfFace = mikktGetNumVerticesOfFace;
	mkif.m_getPosition = mikktGetPosition;
	mkif.m_getTexCoord = mikktGetTexCoord;
	mkif.m_setTSpaceBasic = mikktSetTSpaceBasic;
	// The generator requires only the basic callback, so this one stays null.
	mkif.m_setTSpace = nullptr;

	SMikkTSpaceContext msc;
	msc.m_pInterface = &mkif;

	// These pointers lead into the list's own elements, so the list must not be changed until the
	// generator returns; index() replaces it only afterwards.
	Vector<Vertex *> vtx;
	ERR_FAIL_COND(vtx.resize(vertex_array.size()) != OK);
	int idx = 0;
	for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next()) {
		vtx[idx++] = &E->get();
		E->get().binormal = Vector3();
		E->get().tangent = Vector3();
	}
	// The address of the Vector itself is passed, matching the cast in surface_tool_table(); vtx
	// has to outlive the generator call.
	msc.m_pUserData = &vtx;

	bool res = genTangSpaceDefault(&msc);
	ERR_FAIL_COND(!res);
	format |= Mesh::ARRAY_FORMAT_TANGENT;

	if (indexed)
		index();
}

// ---- Reading meshes ------------------------------------------------------------------

void SurfaceTool::_create_list(const Ref<Mesh> &p_existing, int p_surface, List<Vertex> *r_vertex, List<int> *r_index, int &r_format) {
	// Vertices and indices are appended to the output lists, which are not cleared here. r_format
	// is overwritten, but only if the surface has vertices.
	Array arr = p_existing->surface_get_arrays(p_surface);
	ERR_FAIL_COND(arr.size() !=VisualServer::ARRAY_MAX);

	DVector<Vector3> varr = arr[VisualServer::ARRAY_VERTEX];
	DVector<Vector3> narr = arr[VisualServer::ARRAY_NORMAL];
	DVector<float> tarr = arr[VisualServer::ARRAY_TANGENT];
	DVector<Color> carr = arr[VisualServer::ARRAY_COLOR];
	DVector<Vector2> uvarr = arr[VisualServer::ARRAY_TEX_UV];
	DVector<Vector2> uv2arr = arr[VisualServer::ARRAY_TEX_UV2];
	DVector<int> barr = arr[VisualServer::ARRAY_BONES];
	DVector<float> warr = arr[VisualServer::ARRAY_WEIGHTS];

	int vc = varr.size();
	if (vc == 0)
		return;

	int lformat = 0;
	// Arrays shorter than the vertices (a mesh never hands such out, but
	// a surface comes from outside) are read as missing rather than past
	// their end.
	if (varr.size())
		lformat |= VisualServer::ARRAY_FORMAT_VERTEX;
	if (narr.size() == vc)
		lformat |= VisualServer::ARRAY_FORMAT_NORMAL;
	// Tangents, bones and weights hold four entries per vertex, so ten vertices need exactly
	// forty.
	if (tarr.size() == vc * 4)
		lformat |= VisualServer::ARRAY_FORMAT_TANGENT;
	if (carr.size() == vc)
		lformat |= VisualServer::ARRAY_FORMAT_COLOR;
	if (uvarr.size() == vc)
		lformat |= VisualServer::ARRAY_FORMAT_TEX_UV;
	if (uv2arr.size() == vc)
		lformat |= VisualServer::ARRAY_FORMAT_TEX_UV2;
	if (barr.size() == vc * 4)
		lformat |= VisualServer::ARRAY_FORMAT_BONES;
	if (warr.size() == vc * 4)
		lformat |= VisualServer::ARRAY_FORMAT_WEIGHTS;

	DVector<Vector3>::Read rv = varr.read();
	DVector<Vector3>::Read rn = narr.read();
	DVector<float>::Read rt = tarr.read();
	DVector<Color>::Read rc = carr.read();
	DVector<Vector2>::Read ruv = uvarr.read();
	DVector<Vector2>::Read ruv2 = uv2arr.read();
	DVector<int>::Read rb = barr.read();
	DVector<float>::Read rw = warr.read();

	for (int i = 0; i < vc; i++) {
		Vertex v;
		v.vertex = rv[i];
		if (lformat & VisualServer::ARRAY_FORMAT_NORMAL)
			v.normal = rn[i];
		if (lformat & VisualServer::ARRAY_FORMAT_TANGENT) {
			// The fourth float lands in d as the binormal sign, the same layout add_tangent()
			// takes. The normal is filled in just above because the cross product needs it.
			Plane p(rt[i * 4 + 0], rt[i * 4 + 1], rt[i * 4 + 2], rt[i * 4 + 3]);
			v.tangent = p.normal;
			v.binormal = v.normal.cross(v.tangent).normalized() * p.d;
		}
		if (lformat & VisualServer::ARRAY_FORMAT_COLOR)
			v.color = rc[i];
		if (lformat & VisualServer::ARRAY_FORMAT_TEX_UV)
			v.uv = ruv[i];
		if (lformat & VisualServer::ARRAY_FORMAT_TEX_UV2)
			v.uv2 = ruv2[i];
		if (lformat & VisualServer::ARRAY_FORMAT_BONES) {
			for (int j = 0; j < 4; j++)
				v.bones.push_back(rb[i * 4 + j]);
		}
		if (lformat & VisualServer::ARRAY_FORMAT_WEIGHTS) {
			for (int j = 0; j < 4; j++)
				v.weights.push_back(rw[i * 4 + j]);
		}
		r_vertex->push_back(v);
	}

	r_format = lformat;

	DVector<int> idx = arr[VisualServer::ARRAY_INDEX];
	int is = idx.size();
	if (is) {
		// This follows the assignment of r_format, which would otherwise wipe the flag.
		r_format |= VisualServer::ARRAY_FORMAT_INDEX;
		DVector<int>::Read iarr = idx.read();
		for (int i = 0; i < is; i++)
			r_index->push_back(iarr[i]);
	}
}

void SurfaceTool::create_from(const Ref<Mesh> &p_existing, int p_surface) {
	// Needed first because _create_list() appends to the lists and may leave format untouched.
	// p_existing must not be null.
	clear();
	primitive = p_existing->surface_get_primitive_type(p_surface);
	_create_list(p_existing, p_surface, &vertex_array, &index_array, format);
	material = p_existing->surface_get_material(p_surface);
}

void SurfaceTool::append_from(const Ref<Mesh> &p_existing, int p_surface, const Transform &p_xform) {
	// An empty tool takes its primitive from the first surface appended; later ones are not
	// compared with it and should use the same.
	if (vertex_array.size() == 0) {
		primitive = p_existing->surface_get_primitive_type(p_surface);
		format = 0;
	}

	int nformat = 0;
	List<Vertex> nvertices;
	List<int> nindices;
	_create_list(p_existing, p_surface, &nvertices, &nindices, nformat);
	// The formats are united, and vertices from a surface lacking an attribute keep the default,
	// such as Color(0, 0, 0, 1) for colour.
	format |= nformat;
	// Taken before anything is appended: with four vertices present, index 2 of the new surface
	// becomes 6.
	int vfrom = vertex_array.size();
	for (List<Vertex>::Element *E = nvertices.front(); E; E = E->next()) {
		Vertex v = E->get();
		v.vertex = p_xform.xform(v.vertex);
		// Directions go through the basis alone, so the translation in p_xform moves only
		// positions.
		if (nformat & VisualServer::ARRAY_FORMAT_NORMAL)
			v.normal = p_xform.basis.xform(v.normal);
		if (nformat & VisualServer::ARRAY_FORMAT_TANGENT) {
			v.tangent = p_xform.basis.xform(v.tangent);
			v.binormal = p_xform.basis.xform(v.binormal);
		}
		vertex_array.push_back(v);
	}

	for (List<int>::Element *E = nindices.front(); E; E = E->next())
		index_array.push_back(E->get() + vfrom);
	// This only prints a notice; the indices stay as appended.
	if (index_array.size() % 3)
		print_line("IA not div of 3?");
}
