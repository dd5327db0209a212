/*************************************************************************/
/*  geometry_soup.cpp                                                    */
/*************************************************************************/
// Geometry on triangle soups: splitting into closed objects and wrapping in
// a voxel shell.
#include "core/math/geometry.h"

#include "core/error_macros.h"
#include "core/print_string.h"
#include "core/ustring.h"

// ---- Object separation --------------------------------------------------------

struct _FaceClassify {
	struct _Link {
		int face = -1;
		int edge = -1;
		void clear() {
			face = -1;
			edge = -1;
		}
	};

	bool valid = false;
	int group = -1;
	_Link links[3];
	Face3 face;
};

// Links faces that share an edge run in opposite directions. A third face on
// one edge is an error (returns true). Afterwards a face is valid when all
// its edges are linked.
static bool _connect_faces(_FaceClassify *p_faces, int len, int p_group) {
	for (int i = 0; i < len; i++)
		for (int j = 0; j < 3; j++)
			p_faces[i].links[j].clear();

	bool error = false;
	for (int i = 0; i < len && !error; i++) {
		if (p_faces[i].group != p_group)
			continue;
		for (int j = i + 1; j < len && !error; j++) {
			if (p_faces[j].group != p_group)
				continue;
			for (int k = 0; k < 3 && !error; k++) {
				const Vector3 &vi1 = p_faces[i].face.vertex[k];
				const Vector3 &vi2 = p_faces[i].face.vertex[(k + 1) % 3];
				for (int l = 0; l < 3; l++) {
					const Vector3 &vj2 = p_faces[j].face.vertex[l];
					const Vector3 &vj1 = p_faces[j].face.vertex[(l + 1) % 3];
					if (vi1.distance_to(vj1) < 0.00001 && vi2.distance_to(vj2) < 0.00001) {
						if (p_faces[i].links[k].face != -1 || p_faces[j].links[l].face != -1) {
							ERR_PRINT("already linked\n");
							error = true;
							break;
						}
						p_faces[i].links[k].face = j;
						p_faces[i].links[k].edge = l;
						p_faces[j].links[l].face = i;
						p_faces[j].links[l].edge = k;
					}
				}
			}
		}
	}

	for (int i = 0; i < len; i++) {
		p_faces[i].valid = true;
		for (int j = 0; j < 3; j++) {
			if (p_faces[i].links[j].face == -1)
				p_faces[i].valid = false;
		}
	}
	return error;
}

// One step of the grouping walk: face p_index takes p_group and its linked
// neighbours go on the stack. An open edge reports and ends the step.
static void _group_face(_FaceClassify *p_faces, int len, int p_index, int p_group, Vector<int> &r_stack) {
	if (p_faces[p_index].group >= 0)
		return;
	p_faces[p_index].group = p_group;
	for (int i = 0; i < 3; i++) {
		ERR_FAIL_INDEX(p_faces[p_index].links[i].face, len);
		r_stack.push_back(p_faces[p_index].links[i].face);
	}
}

DVector<DVector<Face3> > Geometry::separate_objects(DVector<Face3> p_array) {
	int len = p_array.size();
	Vector<_FaceClassify> classify;
	classify.resize(len);
	_FaceClassify *faces = classify.ptr();
	{
		DVector<Face3>::Read r = p_array.read();
		for (int i = 0; i < len; i++)
			faces[i].face = r[i];
	}

	bool error = _connect_faces(faces, len, -1);
	ERR_FAIL_COND_V(error, DVector< DVector< Face3 > >());

	// An explicit stack: an object can be as large as the soup.
	int group = 0;
	Vector<int> stack;
	for (int i = 0; i < len; i++) {
		if (!faces[i].valid || faces[i].group >= 0)
			continue;
		stack.push_back(i);
		while (stack.size()) {
			int f = stack[stack.size() - 1];
			stack.resize(stack.size() - 1);
			_group_face(faces, len, f, group, stack);
		}
		group++;
	}

	DVector<DVector<Face3> > objects;
	objects.resize(group);
	for (int g = 0; g < group; g++) {
		DVector<Face3> obj;
		for (int i = 0; i < len; i++) {
			if (faces[i].valid && faces[i].group == g)
				obj.push_back(faces[i].face);
		}
		objects.set(g, obj);
	}
	return objects;
}

// ---- Voxel wrapping -----------------------------------------------------------

enum _CellFlags {
	_CELL_SOLID = 1,
	_CELL_EXTERIOR = 2,
	_CELL_STEP_MASK = 0x1C,
	_CELL_STEP_NONE = 0 << 2,
	_CELL_STEP_Y_POS = 1 << 2,
	_CELL_STEP_Y_NEG = 2 << 2,
	_CELL_STEP_X_POS = 3 << 2,
	_CELL_STEP_X_NEG = 4 << 2,
	_CELL_STEP_Z_POS = 5 << 2,
	_CELL_STEP_Z_NEG = 6 << 2,
	_CELL_STEP_DONE = 7 << 2,
	_CELL_PREV_MASK = 0xE0,
	_CELL_PREV_NONE = 0 << 5,
	_CELL_PREV_Y_POS = 1 << 5,
	_CELL_PREV_Y_NEG = 2 << 5,
	_CELL_PREV_X_POS = 3 << 5,
	_CELL_PREV_X_NEG = 4 << 5,
	_CELL_PREV_Z_POS = 5 << 5,
	_CELL_PREV_Z_NEG = 6 << 5,
	_CELL_PREV_FIRST = 7 << 5,
};

// The cell grid, [x][y][z] flattened.
struct _WrapGrid {
	Vector<uint8_t> cells;
	int len_x, len_y, len_z;
	inline uint8_t &at(int x, int y, int z) { return cells[(x * len_y + y) * len_z + z]; }
};

// Octree-like descent: blocks the face misses are dropped whole.
static void _plot_face(_WrapGrid &g, int x, int y, int z, int len_x, int len_y, int len_z, const Vector3 &voxelsize, const Face3 &p_face) {
	AABB aabb(Vector3(x, y, z) * voxelsize, Vector3(len_x, len_y, len_z) * voxelsize);
	if (!p_face.intersects_aabb(aabb))
		return;

	if (len_x == 1 && len_y == 1 && len_z == 1) {
		g.at(x, y, z) = _CELL_SOLID;
		return;
	}

	int div_x = len_x > 1 ? 2 : 1;
	int div_y = len_y > 1 ? 2 : 1;
	int div_z = len_z > 1 ? 2 : 1;
	int half_x = len_x / 2, half_y = len_y / 2, half_z = len_z / 2;

	for (int i = 0; i < div_x; i++) {
		int nx = x + i * half_x;
		int nlen_x = div_x == 1 ? len_x : (i == 0 ? half_x : len_x - half_x);
		for (int j = 0; j < div_y; j++) {
			int ny = y + j * half_y;
			int nlen_y = div_y == 1 ? len_y : (j == 0 ? half_y : len_y - half_y);
			for (int k = 0; k < div_z; k++) {
				int nz = z + k * half_z;
				int nlen_z = div_z == 1 ? len_z : (k == 0 ? half_z : len_z - half_z);
				_plot_face(g, nx, ny, nz, nlen_x, nlen_y, nlen_z, voxelsize, p_face);
			}
		}
	}
}

// Depth-first flood of the empty cells reachable from (x, y, z), marking
// them exterior. The walk keeps its state in the cell bytes (the next
// direction to try, the direction back), so it needs neither recursion nor
// a stack.
static void _mark_outside(_WrapGrid &g, int x, int y, int z) {
	if (g.at(x, y, z) & (_CELL_SOLID | _CELL_EXTERIOR))
		return;

	g.at(x, y, z) = _CELL_PREV_FIRST;
	while (true) {
		uint8_t &c = g.at(x, y, z);
		if ((c & _CELL_STEP_MASK) == _CELL_STEP_NONE)
			c |= _CELL_EXTERIOR; // first visit
		if ((c & _CELL_STEP_MASK) != _CELL_STEP_DONE)
			c += _CELL_STEP_Y_POS; // next direction

		if ((c & _CELL_STEP_MASK) == _CELL_STEP_DONE) {
			// Back to where the flood came from.
			switch (c & _CELL_PREV_MASK) {
				case _CELL_PREV_FIRST:
					return;
				case _CELL_PREV_Y_POS:
					y++;
					break;
				case _CELL_PREV_Y_NEG:
					y--;
					break;
				case _CELL_PREV_X_POS:
					x++;
					break;
				case _CELL_PREV_X_NEG:
					x--;
					break;
				case _CELL_PREV_Z_POS:
					z++;
					break;
				case _CELL_PREV_Z_NEG:
					z--;
					break;
				default:
					ERR_FAIL();
			}
			continue;
		}

		int next_x = x, next_y = y, next_z = z;
		uint8_t prev = 0;
		switch (c & _CELL_STEP_MASK) {
			case _CELL_STEP_Y_POS:
				next_y++;
				prev = _CELL_PREV_Y_NEG;
				break;
			case _CELL_STEP_Y_NEG:
				next_y--;
				prev = _CELL_PREV_Y_POS;
				break;
			case _CELL_STEP_X_POS:
				next_x++;
				prev = _CELL_PREV_X_NEG;
				break;
			case _CELL_STEP_X_NEG:
				next_x--;
				prev = _CELL_PREV_X_POS;
				break;
			case _CELL_STEP_Z_POS:
				next_z++;
				prev = _CELL_PREV_Z_NEG;
				break;
			case _CELL_STEP_Z_NEG:
				next_z--;
				prev = _CELL_PREV_Z_POS;
				break;
			default:
				ERR_FAIL();
		}

		if (next_x < 0 || next_x >= g.len_x || next_y < 0 || next_y >= g.len_y || next_z < 0 || next_z >= g.len_z)
			continue;
		uint8_t &n = g.at(next_x, next_y, next_z);
		if (n & (_CELL_SOLID | _CELL_EXTERIOR))
			continue;
		n |= prev;
		x = next_x;
		y = next_y;
		z = next_z;
	}
}

// Two triangles for each side of cell (x, y, z) that faces the exterior or
// the grid's border. Corner code bits 2, 1, 0 add 1 to x, y, z.
static void _build_faces(_WrapGrid &g, int x, int y, int z, DVector<Face3> &r_faces) {
	static const int side_corners[6][4] = {
		{ 7, 6, 4, 5 }, // +x
		{ 7, 3, 2, 6 }, // +y
		{ 7, 5, 1, 3 }, // +z
		{ 0, 2, 3, 1 }, // -x
		{ 0, 1, 5, 4 }, // -y
		{ 0, 4, 6, 2 }, // -z
	};
	static const int side_offset[6][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } };

	for (int i = 0; i < 6; i++) {
		int nx = x + side_offset[i][0], ny = y + side_offset[i][1], nz = z + side_offset[i][2];
		bool outside = nx < 0 || nx >= g.len_x || ny < 0 || ny >= g.len_y || nz < 0 || nz >= g.len_z;
		if (!outside && !(g.at(nx, ny, nz) & _CELL_EXTERIOR))
			continue;

		Vector3 corners[4];
		for (int j = 0; j < 4; j++) {
			int code = side_corners[i][j];
			corners[j] = Vector3(x + ((code >> 2) & 1), y + ((code >> 1) & 1), z + (code & 1));
		}
		r_faces.push_back(Face3(corners[0], corners[1], corners[2]));
		r_faces.push_back(Face3(corners[2], corners[3], corners[0]));
	}
}

DVector<Face3> Geometry::wrap_geometry(DVector<Face3> p_array, float *p_error) {
	int face_count = p_array.size();
	DVector<Face3>::Read faces = p_array.read();

	AABB global_aabb;
	for (int i = 0; i < face_count; i++) {
		if (i == 0)
			global_aabb = faces[i].get_aabb();
		else
			global_aabb.merge_with(faces[i].get_aabb());
	}
	global_aabb.grow_by(0.01); // no cell may lie exactly on a face

	// About one unit per cell, at most 20 per axis.
	int div_x = global_aabb.size.x < 20 ? (int)global_aabb.size.x + 1 : 20;
	int div_y = global_aabb.size.y < 20 ? (int)global_aabb.size.y + 1 : 20;
	int div_z = global_aabb.size.z < 20 ? (int)global_aabb.size.z + 1 : 20;
	Vector3 voxelsize = global_aabb.size;
	voxelsize.x /= div_x;
	voxelsize.y /= div_y;
	voxelsize.z /= div_z;

	print_line("Wrapper: Initializing Cells");
	_WrapGrid g;
	g.len_x = div_x;
	g.len_y = div_y;
	g.len_z = div_z;
	g.cells.resize(div_x * div_y * div_z);
	for (int i = 0; i < g.cells.size(); i++)
		g.cells[i] = 0;

	print_line("Wrapper (1/6): Plotting Faces");
	for (int i = 0; i < face_count; i++) {
		Face3 f = faces[i];
		for (int j = 0; j < 3; j++)
			f.vertex[j] -= global_aabb.pos;
		_plot_face(g, 0, 0, 0, div_x, div_y, div_z, voxelsize, f);
	}

	print_line("Wrapper (2/6) Flood Filling");
	for (int i = 0; i < div_x; i++)
		for (int j = 0; j < div_y; j++) {
			_mark_outside(g, i, j, 0);
			_mark_outside(g, i, j, div_z - 1);
		}
	for (int i = 0; i < div_z; i++)
		for (int j = 0; j < div_y; j++) {
			_mark_outside(g, 0, j, i);
			_mark_outside(g, div_x - 1, j, i);
		}
	for (int i = 0; i < div_x; i++)
		for (int j = 0; j < div_z; j++) {
			_mark_outside(g, i, 0, j);
			_mark_outside(g, i, div_y - 1, j);
		}

	print_line("Wrapper (3/6): Building Faces");
	DVector<Face3> wrapped_faces;
	for (int i = 0; i < div_x; i++)
		for (int j = 0; j < div_y; j++)
			for (int k = 0; k < div_z; k++) {
				if (!(g.at(i, j, k) & _CELL_EXTERIOR))
					_build_faces(g, i, j, k, wrapped_faces);
			}

	print_line("Wrapper (4/6): Transforming Back Vertices");
	{
		DVector<Face3>::Write w = wrapped_faces.write();
		for (int i = 0; i < wrapped_faces.size(); i++)
			for (int j = 0; j < 3; j++) {
				Vector3 &v = w[i].vertex[j];
				v = v * voxelsize + global_aabb.pos;
			}
	}

	print_line("Wrapper (5/6): Grid Cleanup");
	g.cells.clear();

	if (p_error)
		*p_error = voxelsize.length();

	print_line("Wrapper (6/6): Finished.");
	return wrapped_faces;
}
