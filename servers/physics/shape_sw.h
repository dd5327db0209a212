/*************************************************************************/
/*  shape_sw.h                                                           */
/*************************************************************************/
// The 3D software server's collision shapes. A shape is geometry in its own
// local frame; collision objects place it with a Transform and register as
// its owners. The narrow phase reaches a shape through its projections,
// support features and segment test; bodies ask it for moments of inertia.
//
// Support features: get_supports reports one point (a vertex), two (an edge
// lying across the direction) or a face's corners in order around it. A
// face counts when its unit normal · direction > 0.9998, an edge when
// |edge direction · direction| < 0.0002; the single-precision products are
// compared with the double constants, strictly. Callers offer 16 points.
//
//   ShapeSW ......................... base: owners, configure, bias
//     PlaneShapeSW, RayShapeSW, SphereShapeSW, BoxShapeSW, CapsuleShapeSW,
//     ConvexPolygonShapeSW (hull mesh), MotionShapeSW (a shape swept along
//     a motion), FaceShapeSW (one triangle handed out by a cull)
//     ConcaveShapeSW ................ cull() hands out triangles
//       ConcavePolygonShapeSW ....... triangle soup under a flattened tree
//       HeightMapShapeSW ............ regular grid, two triangles per cell
#ifndef VARLO_SERVERS_PHYSICS_SHAPE_SW_H
#define VARLO_SERVERS_PHYSICS_SHAPE_SW_H

#include "core/dvector.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/geometry.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/rid.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/creation_order.h"
#include "servers/physics_server.h"

class ShapeSW;

/// Matrix3::xform_inv spelled out, the same sums in the same order (so the
/// same bits): the narrow phase takes it for every projection of a sphere
/// or a box, and the compiler leaves the member out of line there.
inline __attribute__((always_inline)) Vector3 shape_sw_basis_xform_inv(const Matrix3 &p_basis, const Vector3 &p_v) {
	const Vector3 *e = p_basis.elements;
	return Vector3((e[0].x * p_v.x + e[1].x * p_v.y) + e[2].x * p_v.z,
			(e[0].y * p_v.x + e[1].y * p_v.y) + e[2].y * p_v.z,
			(e[0].z * p_v.x + e[1].z * p_v.y) + e[2].z * p_v.z);
}
struct _VolumeSW_BVH;

/// What a collision object offers the shapes it uses.
// Owners are told of a new shape in the order they were made: each one
// moves in the broad phase, which makes its contact pairs in that order.
class ShapeOwnerSW : public CreationOrdered {
public:
	/// A shape this object uses has new data and a new bounding box.
	virtual void _shape_changed() = 0;
	/// Drop every slot that holds p_shape (it is being freed).
	virtual void remove_shape(ShapeSW *p_shape) = 0;

	virtual ~ShapeOwnerSW() {}
};

class ShapeSW {
public:
	/// Each owner and the number of its slots that hold the shape, in the
	/// order the owners were made.
	typedef Map<ShapeOwnerSW *, int, CreationOrdered::Order<ShapeOwnerSW>> OwnerMap;

private:
	RID self;
	AABB aabb;
	bool configured = false;
	real_t custom_bias = 0;

	// Owner -> number of the owner's shape slots that hold this shape.
	OwnerMap owners;

protected:
	/// Stores the box, marks the shape configured and tells every owner
	/// once, in the order the owners were made.
	void configure(const AABB &p_aabb);

public:
	virtual PhysicsServer::ShapeType get_type() const = 0;
	virtual bool is_concave() const { return false; }

	/// Interval of the placed shape on the unit world axis p_normal.
	virtual void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const = 0;
	/// The local point farthest along p_normal; the first of get_supports,
	/// the origin when the kind reports none.
	virtual Vector3 get_support(const Vector3 &p_normal) const;
	/// The feature farthest along the unit local direction p_normal; p_max
	/// is the capacity of r_supports.
	virtual void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const = 0;
	/// First hit of a local segment; the outputs are written only on a hit.
	virtual bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const = 0;
	/// Principal moments about the local axes of a solid of mass p_mass.
	virtual Vector3 get_moment_of_inertia(float p_mass) const = 0;

	/// Replaces the defining data, rebuilds and configures.
	virtual void set_data(const Variant &p_data) = 0;
	virtual Variant get_data() const = 0;

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	AABB get_aabb() const { return aabb; }
	bool is_configured() const { return configured; }

	void set_custom_bias(real_t p_bias) { custom_bias = p_bias; }
	real_t get_custom_bias() const { return custom_bias; }

	/// Counts one more slot of p_owner that holds the shape.
	void add_owner(ShapeOwnerSW *p_owner);
	/// Counts one slot less; the owner leaves the map at 0.
	void remove_owner(ShapeOwnerSW *p_owner);
	bool is_owner(ShapeOwnerSW *p_owner) const;
	const OwnerMap &get_owners() const;

	ShapeSW() {}
	/// Owners still attached are told to drop the shape first, so none is
	/// left holding a dangling pointer.
	virtual ~ShapeSW();
};

/// The points p with normal · p = d; unbounded.
class PlaneShapeSW : public ShapeSW {
	Plane plane;

	void _setup(const Plane &p_plane);

public:
	Plane get_plane() const { return plane; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_PLANE; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override;
	Vector3 get_moment_of_inertia(float p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	PlaneShapeSW() {}
};

/// The segment from the local origin to (0, 0, length).
class RayShapeSW : public ShapeSW {
	float length = 1.0;

	void _setup(float p_length);

public:
	float get_length() const { return length; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_RAY; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override { return false; }
	Vector3 get_moment_of_inertia(float p_mass) const override { return Vector3(); }
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	RayShapeSW() {}
};

/// Centred on the local origin.
class SphereShapeSW : public ShapeSW {
	real_t radius = 0;

	void _setup(real_t p_radius);

public:
	real_t get_radius() const { return radius; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_SPHERE; }
	/// Inline: the separating-axis tests project a sphere on every axis.
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		real_t d = p_normal.dot(p_transform.origin);
		// A scaled basis stretches the radius along the axis.
		real_t scale = shape_sw_basis_xform_inv(p_transform.basis, p_normal).length();
		r_min = d - radius * scale;
		r_max = d + radius * scale;
	}
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override;
	Vector3 get_moment_of_inertia(float p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	SphereShapeSW() {}
};

/// Centred on the local origin, given by its half extents.
class BoxShapeSW : public ShapeSW {
	Vector3 half_extents;

	void _setup(const Vector3 &p_half_extents);

public:
	Vector3 get_half_extents() const { return half_extents; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_BOX; }
	// Here, not in the source: the narrow phase projects a box on some
	// sixteen axes a pair, called directly.
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		Vector3 local_normal = shape_sw_basis_xform_inv(p_transform.basis, p_normal);
		real_t length = Math::abs(local_normal.x) * half_extents.x + Math::abs(local_normal.y) * half_extents.y + Math::abs(local_normal.z) * half_extents.z;
		real_t distance = p_normal.dot(p_transform.origin);
		r_min = distance - length;
		r_max = distance + length;
	}
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	/// get_supports' face threshold: a face counts where the direction's
	/// coordinate along its axis is above it in magnitude.
	static constexpr double FACE_SUPPORT_THRESHOLD = 0.9998;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override;
	Vector3 get_moment_of_inertia(float p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	BoxShapeSW() {}
};

/// A cylinder of the given height along local Z, capped by two hemispheres,
/// centred on the local origin.
class CapsuleShapeSW : public ShapeSW {
	real_t height = 0;
	real_t radius = 0;

	void _setup(real_t p_height, real_t p_radius);

public:
	real_t get_height() const { return height; }
	real_t get_radius() const { return radius; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CAPSULE; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override;
	Vector3 get_moment_of_inertia(float p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	CapsuleShapeSW() {}
};

/// The convex hull of a point cloud, kept as a mesh of faces, edges and the
/// given points.
class ConvexPolygonShapeSW : public ShapeSW {
	Geometry::MeshData mesh;
	// The two faces on either side of each edge (2 per edge, -1 when a
	// side has none), so that edge pairs that cannot touch are skipped.
	Vector<int> edge_faces;
	// Per row of four faces, the x, y and z rows of each face plane's point
	// (normal * d), then of that point plus the normal: the two points
	// Transform::xform(Plane) places, so that pair tests place four faces
	// at once. The last row is filled out with the first face.
	Vector<float> face_rows;
	// The faces around each vertex, in face order: vertex v's faces are
	// vertex_faces[vertex_face_start[v]] up to vertex_face_start[v + 1].
	Vector<int> vertex_face_start;
	Vector<int> vertex_faces;
	// The edges at each vertex, in edge order: vertex v's edges are
	// vertex_edges[vertex_edge_start[v]] up to vertex_edge_start[v + 1].
	Vector<int> vertex_edge_start;
	Vector<int> vertex_edges;

	void _setup(const Vector<Vector3> &p_vertices);

public:
	const Geometry::MeshData &get_mesh() const { return mesh; }
	const Vector<int> &get_edge_faces() const { return edge_faces; }
	const Vector<float> &get_face_rows() const { return face_rows; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONVEX_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override;
	Vector3 get_moment_of_inertia(float p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	ConvexPolygonShapeSW() {}
};

/// Another shape swept by `motion` (in that shape's frame), for motion
/// casts. Known only through projections and single support points.
class MotionShapeSW : public ShapeSW {
public:
	ShapeSW *shape = nullptr;
	Vector3 motion;

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONVEX_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override { return false; }
	Vector3 get_moment_of_inertia(float p_mass) const override { return Vector3(); }
	void set_data(const Variant &p_data) override {}
	Variant get_data() const override { return Variant(); }

	MotionShapeSW() { configure(AABB()); }
};

/// One triangle of a concave shape, in that shape's local frame. Reports
/// the concave-polygon type yet is not concave, so the narrow phase sends
/// it to the face routines.
class FaceShapeSW : public ShapeSW {
public:
	Vector3 normal; // (vertex[0] - vertex[2]) × (vertex[0] - vertex[1]), unit
	Vector3 vertex[3];

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONCAVE_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override;
	Vector3 get_moment_of_inertia(float p_mass) const override { return Vector3(); }
	void set_data(const Variant &p_data) override {}
	Variant get_data() const override { return Variant(); }

	FaceShapeSW() { configure(AABB()); }
};

/// Shapes that are not convex: no supports; their triangles are handed one
/// at a time to a callback.
class ConcaveShapeSW : public ShapeSW {
public:
	typedef void (*Callback)(void *p_userdata, ShapeSW *p_convex);

	bool is_concave() const override { return true; }
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }

	/// Calls p_callback once for every triangle whose box overlaps the local
	/// box p_local_aabb; the face passed is valid only during the call.
	virtual void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const = 0;

	ConcaveShapeSW() {}
};

/// A triangle soup (three points per triangle, none shared) under a
/// bounding-volume tree flattened in pre-order.
class ConcavePolygonShapeSW : public ConcaveShapeSW {
	struct Face {
		Vector3 normal;
		int indices[3];
	};

	DVector<Face> faces;
	DVector<Vector3> vertices;

	struct BVH {
		AABB aabb;
		int left, right; // -1 at a leaf
		int face_index; // -1 at an inner node
	};

	DVector<BVH> bvh;

	// The three arrays kept locked while the shape holds them: a box query
	// walks the tree without taking and giving back the pool's locks, which
	// cost more than the walk itself. Released before the arrays change.
	DVector<Face>::Read faces_read;
	DVector<Vector3>::Read vertices_read;
	DVector<BVH>::Read bvh_read;
	void _release_reads() {
		faces_read = DVector<Face>::Read();
		vertices_read = DVector<Vector3>::Read();
		bvh_read = DVector<BVH>::Read();
	}

	struct _SegmentCullParams {
		Vector3 from;
		Vector3 to;
		const Face *faces;
		const Vector3 *vertices;
		const BVH *bvh;
		Vector3 dir;

		Vector3 result;
		Vector3 normal;
		real_t min_d;
		int collisions;
	};

	void _cull_segment(int p_idx, _SegmentCullParams *p_params) const;

	void _fill_bvh(_VolumeSW_BVH *p_bvh_tree, BVH *p_bvh_array, int &p_idx);

	void _setup(DVector<Vector3> p_faces);

public:
	DVector<Vector3> get_faces() const;

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONCAVE_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override;
	void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const override;
	Vector3 get_moment_of_inertia(float p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	ConcavePolygonShapeSW() {}
};

/// width × depth heights, row by row (row i along z, column j along x),
/// cell_size apart; sample (j, i) stands at (j·cell, heights[i·width + j],
/// i·cell). Each cell is two triangles to the narrow phase and to segments.
class HeightMapShapeSW : public ConcaveShapeSW {
	DVector<float> heights;
	int width = 0;
	int depth = 0;
	float cell_size = 0;

	void _setup(DVector<float> p_heights, int p_width, int p_depth, float p_cell_size);

public:
	DVector<float> get_heights() const { return heights; }
	int get_width() const { return width; }
	int get_depth() const { return depth; }
	float get_cell_size() const { return cell_size; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_HEIGHTMAP; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const override;
	void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const override;
	Vector3 get_moment_of_inertia(float p_mass) const override;
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	HeightMapShapeSW() {}
};

#endif // VARLO_SERVERS_PHYSICS_SHAPE_SW_H
