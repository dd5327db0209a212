/*************************************************************************/
/*  quad.cpp                                                             */
/*************************************************************************/
#include "scene/3d/quad.h"

#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

// Builds a four-corner, two-triangle surface from axis, size, offset and centering and puts it
// into the node's mesh on the visual server. Each setter stores its value and calls _update, which
// does nothing outside the tree. pending_update starts raised and is raised again on leaving the
// tree, so entering it rebuilds with whatever was set meanwhile. The constructor makes the mesh
// empty and the destructor frees it.
void Quad::_update() {
	if (!is_inside_tree())
		return;

	Vector3 normal;
	normal[axis] = 1.0;
	// In-plane axes, chosen so that a1 x a2 points along the normal.
	static const int axis_a1[3] = { Vector3::AXIS_Y, Vector3::AXIS_Z, Vector3::AXIS_X };
	static const int axis_a2[3] = { Vector3::AXIS_Z, Vector3::AXIS_X, Vector3::AXIS_Y };
	const int a1 = axis_a1[axis];
	const int a2 = axis_a2[axis];

	DVector<Vector3> points;
	points.resize(4);
	DVector<Vector3>::Write pointsw = points.write();
	const Vector2 s2 = size * 0.5;
	Vector2 o = offset;
	// Uncentered, the offset names the low corner rather than the middle: size (2, 4) and offset
	// (1, 0) give s2 (1, 2) and o (2, 2), so the corners span 1 to 3 and 0 to 4.
	if (!centered)
		o += s2;
	// Clockwise as seen from the side the normal points to, starting at low a1 and high a2; uv and
	// order below rely on this sequence.
	const Vector2 corners[4] = {
		Vector2(o.x - s2.x, o.y + s2.y),
		Vector2(o.x + s2.x, o.y + s2.y),
		Vector2(o.x + s2.x, o.y - s2.y),
		Vector2(o.x - s2.x, o.y - s2.y),
	};
	for (int i = 0; i < 4; i++) {
		Vector3 v;
		v[a1] = corners[i].x;
		v[a2] = corners[i].y;
		pointsw[i] = v;
	}
	// Starts from a real corner, not a default box, which would draw the origin into the bounds of
	// an offset quad.
	aabb = AABB(pointsw[0], Vector3());
	for (int i = 1; i < 4; i++)
		aabb.expand_to(pointsw[i]);

	DVector<Vector3> normals;
	normals.resize(4);
	DVector<Vector3>::Write normalsw = normals.write();
	DVector<Vector2> uvs;
	uvs.resize(4);
	DVector<Vector2>::Write uvsw = uvs.write();
	static const Vector2 uv[4] = { Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) };
	for (int i = 0; i < 4; i++) {
		normalsw[i] = normal;
		uvsw[i] = uv[i];
	}
	DVector<int> indices;
	indices.resize(6);
	DVector<int>::Write indicesw = indices.write();
	static const int order[6] = { 0, 1, 2, 2, 3, 0 };
	for (int i = 0; i < 6; i++)
		indicesw[i] = order[i];

	// Empty handles end the write access before the vectors are handed to arr.
	pointsw = DVector<Vector3>::Write();
	normalsw = DVector<Vector3>::Write();
	uvsw = DVector<Vector2>::Write();
	indicesw = DVector<int>::Write();

	Array arr;
	arr.resize(VisualServer::ARRAY_MAX);
	arr[VisualServer::ARRAY_VERTEX] = points;
	arr[VisualServer::ARRAY_NORMAL] = normals;
	arr[VisualServer::ARRAY_TEX_UV] = uvs;
	arr[VisualServer::ARRAY_INDEX] = indices;

	VisualServer *vs = VisualServer::get_singleton();
	// The first build has no surface to remove; later ones drop surface 0 so that the new one
	// takes its place.
	if (configured)
		vs->mesh_remove_surface(mesh, 0);
	else
		configured = true;
	vs->mesh_add_surface(mesh, VisualServer::PRIMITIVE_TRIANGLES, arr, Array(), false);
	pending_update = false;
}

void Quad::set_axis(int p_axis) {
	// axis indexes normal and the three-entry tables in _update, so it must stay within 0 to 2.
	ERR_FAIL_INDEX(p_axis, 3);
	axis = Vector3::Axis(p_axis);
	_update();
}

// Whether both components are numbers and finite: a NaN or infinite one
// would make the bounding box NaN.
static bool quad_finite(const Vector2 &p_v) {
	return is_finite(p_v);
}

void Quad::set_size(const Vector2 &p_size) {
	ERR_FAIL_COND(!quad_finite(p_size));
	size = p_size;
	_update();
}

void Quad::set_offset(const Vector2 &p_offset) {
	ERR_FAIL_COND(!quad_finite(p_offset));
	offset = p_offset;
	_update();
}

void Quad::set_centered(bool p_enabled) {
	centered = p_enabled;
	_update();
}

// A quad below a Room therefore adds nothing to the bounds that compute_room_from_subtree wraps.
DVector<Face3> Quad::get_faces(uint32_t) const {
	return DVector<Face3>();
}

void Quad::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (pending_update)
				_update();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			pending_update = true;
		} break;
	}
}

void Quad::_bind_methods() {
	ObjectTypeDB::bind_method("set_axis", &Quad::set_axis);
	ObjectTypeDB::bind_method("get_axis", &Quad::get_axis);
	ObjectTypeDB::bind_method("set_size", &Quad::set_size);
	ObjectTypeDB::bind_method("get_size", &Quad::get_size);
	ObjectTypeDB::bind_method("set_centered", &Quad::set_centered);
	ObjectTypeDB::bind_method("is_centered", &Quad::is_centered);
	ObjectTypeDB::bind_method("set_offset", &Quad::set_offset);
	ObjectTypeDB::bind_method("get_offset", &Quad::get_offset);

	const StringName type = get_type_static();
	// The hint lists the names in the order of the axis values, 0 to 2.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "quad/axis", PROPERTY_HINT_ENUM, "X,Y,Z"), "set_axis", "get_axis");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "quad/size"), "set_size", "get_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "quad/offset"), "set_offset", "get_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "quad/centered"), "set_centered", "is_centered");
}

Quad::Quad() {
	mesh = VisualServer::get_singleton()->mesh_create();
	set_base(mesh);
}

Quad::~Quad() {
	VisualServer::get_singleton()->free(mesh);
}
