/*************************************************************************/
/*  node_2d.cpp                                                          */
/*************************************************************************/
#include "scene/2d/node_2d.h"

#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "core/script_language.h"

namespace {

// A scale of exactly zero would make the matrix singular and every inverse
// below it meaningless.
const real_t NODE_2D_SCALE_EPSILON = 0.00001;

bool node_2d_finite(real_t p_value) {
	return is_finite(p_value);
}

} // namespace

// Splits the matrix into the three cached values. It can be const because those fields are
// mutable, and it leaves the matrix alone, so reading a value never costs a matrix given to
// set_transform its shear.
void Node2D::_update_xform_values() const {
	pos = _mat.elements[2];
	angle = _mat.get_rotation();
	_scale = _mat.get_scale();
	_xform_dirty = false;
}

// Rebuilds the matrix from position, rotation and scale alone, so shear from an earlier
// set_transform is lost here. The server receives the finished matrix before the change
// notification goes out.
void Node2D::_update_transform() {
	_mat.set_rotation_and_scale(angle, _scale);
	_mat.elements[2] = pos;

	VisualServer::get_singleton()->canvas_item_set_transform(get_canvas_item(), _mat);
	_notify_transform();
}

void Node2D::set_pos(const Point2 &p_pos) {
	// The refresh has to come before the assignment: the rebuild also uses rotation and scale, and
	// decomposing afterwards would overwrite the new position with the old one.
	if (_xform_dirty)
		_update_xform_values();
	pos = p_pos;
	_update_transform();
}

void Node2D::set_rot(float p_angle) {
	if (_xform_dirty)
		_update_xform_values();
	angle = p_angle;
	_update_transform();
}

void Node2D::set_scale(const Size2 &p_scale) {
	// A non-finite scale would poison the global transforms of the whole
	// subtree; refuse it and keep the last good one.
	ERR_FAIL_COND(!node_2d_finite(p_scale.x) || !node_2d_finite(p_scale.y));
	if (_xform_dirty)
		_update_xform_values();
	_scale = p_scale;
	// Only an exact zero is replaced. After set_scale with (0, 2) the node holds (0.00001, 2), and
	// get_scale returns that instead of the zero passed in.
	if (_scale.x == 0)
		_scale.x = NODE_2D_SCALE_EPSILON;
	if (_scale.y == 0)
		_scale.y = NODE_2D_SCALE_EPSILON;
	_update_transform();
}

Point2 Node2D::get_pos() const {
	if (_xform_dirty)
		_update_xform_values();
	return pos;
}

float Node2D::get_rot() const {
	if (_xform_dirty)
		_update_xform_values();
	return angle;
}

Size2 Node2D::get_scale() const {
	if (_xform_dirty)
		_update_xform_values();
	return _scale;
}

void Node2D::_set_rotd(float p_angle) {
	set_rot(Math::deg2rad(p_angle));
}

float Node2D::_get_rotd() const {
	return Math::rad2deg(get_rot());
}

void Node2D::rotate(float p_radians) {
	// The sum is not wrapped: 6 plus 1 radians reads back as 7. After a set_transform the angle
	// comes from a matrix, which cannot hold whole turns.
	set_rot(get_rot() + p_radians);
}

void Node2D::move_x(float p_delta, bool p_scaled) {
	const Matrix32 t = get_transform();
	// Column 0 is the node's x axis in parent space, with the x scale as its length. Unrotated
	// with scale (2, 1), a p_delta of 10 moves 10 units, or 20 with p_scaled.
	Vector2 m = t[0];
	if (!p_scaled)
		m = m.normalized();
	set_pos(t[2] + m * p_delta);
}

void Node2D::move_y(float p_delta, bool p_scaled) {
	const Matrix32 t = get_transform();
	Vector2 m = t[1];
	if (!p_scaled)
		m = m.normalized();
	set_pos(t[2] + m * p_delta);
}

void Node2D::translate(const Vector2 &p_amount) {
	// The amount is in parent space, so unlike move_x it is not turned by the node's own rotation.
	set_pos(get_pos() + p_amount);
}

void Node2D::global_translate(const Vector2 &p_amount) {
	set_global_pos(get_global_pos() + p_amount);
}

void Node2D::scale(const Size2 &p_amount) {
	set_scale(get_scale() * p_amount);
}

void Node2D::set_global_pos(const Point2 &p_pos) {
	const CanvasItem *pi = get_parent_item();
	// The parent's inverse maps global to local space: under a parent at (100, 0) scaled by 2,
	// global (140, 0) becomes local (20, 0). Without a parent item the two spaces coincide.
	if (pi)
		set_pos(pi->get_global_transform().affine_inverse().xform(p_pos));
	else
		set_pos(p_pos);
}

Point2 Node2D::get_global_pos() const {
	return get_global_transform().get_origin();
}

void Node2D::set_transform(const Matrix32 &p_transform) {
	_mat = p_transform;
	// Decomposition is put off until a value is needed. The matrix is sent directly because
	// _update_transform would replace it with one built from the old values.
	_xform_dirty = true;
	VisualServer::get_singleton()->canvas_item_set_transform(get_canvas_item(), _mat);
	_notify_transform();
}

void Node2D::set_global_transform(const Matrix32 &p_transform) {
	const CanvasItem *pi = get_parent_item();
	// Global is parent times local, so the parent's inverse must stand on the left.
	if (pi)
		set_transform(pi->get_global_transform().affine_inverse() * p_transform);
	else
		set_transform(p_transform);
}

void Node2D::set_z(int p_z) {
	// Values outside the range are refused, not clamped, so the old z stays; both limits
	// themselves are accepted.
	ERR_FAIL_COND(p_z<VisualServer::CANVAS_ITEM_Z_MIN);
	ERR_FAIL_COND(p_z>VisualServer::CANVAS_ITEM_Z_MAX);
	z = p_z;
	VisualServer::get_singleton()->canvas_item_set_z(get_canvas_item(), z);
}

int Node2D::get_z() const {
	return z;
}

void Node2D::set_z_as_relative(bool p_enabled) {
	if (z_relative == p_enabled)
		return;
	z_relative = p_enabled;
	VisualServer::get_singleton()->canvas_item_set_z_as_relative_to_parent(get_canvas_item(), p_enabled);
}

bool Node2D::is_z_relative() const {
	return z_relative;
}

Matrix32 Node2D::get_relative_transform(const Node *p_parent) const {
	if (p_parent == this)
		return Matrix32();
	const Node2D *parent_2d = Object::cast_to<Node2D>(get_parent());
	// Identity replaces this level only: calls that came from further down still multiply in their
	// own matrices.
	ERR_FAIL_COND_V(!parent_2d, Matrix32());
	if (parent_2d == p_parent)
		return get_transform();
	// Climbs one parent per call, keeping the outer matrix on the left. For a hand under an arm
	// under a body, the hand relative to the body is arm times hand.
	return parent_2d->get_relative_transform(p_parent) * get_transform();
}

Rect2 Node2D::get_item_rect() const {
	if (get_script_instance()) {
		Variant::CallError ce;
		const Variant r = get_script_instance()->call("_get_item_rect", nullptr, 0, ce);
		if (ce.error == Variant::CallError::CALL_OK)
			return r;
	}
	return Rect2(Point2(-32, -32), Size2(64, 64));
}

Matrix32 Node2D::get_transform() const {
	// Needs no refresh: setters write the matrix at once, and only the three separate values can
	// be stale.
	return _mat;
}

// ---- editing hooks ----

Variant Node2D::edit_get_state() const {
	Array state;
	// Read through the getters so that values left stale by set_transform are refreshed first.
	// edit_set_state relies on this element order.
	state.push_back(get_pos());
	state.push_back(get_rot());
	state.push_back(get_scale());
	return state;
}

void Node2D::edit_set_state(const Variant &p_state) {
	const Array state = p_state;
	ERR_FAIL_COND(state.size() != 3);
	// Assigning the fields directly rebuilds and sends the matrix once instead of three times.
	pos = state[0];
	angle = state[1];
	_scale = state[2];
	_update_transform();
}

void Node2D::edit_set_rect(const Rect2 &p_edit_rect) {
	const Rect2 r = get_item_rect();

	// The fraction of the item rectangle at which the node's origin lies: 0.5 per axis for (-32,
	// -32, 64, 64). An axis of zero size keeps 0 here and a factor of 1 below, which avoids the
	// division.
	Vector2 zero_offset;
	if (r.size.x != 0)
		zero_offset.x = -r.pos.x / r.size.x;
	if (r.size.y != 0)
		zero_offset.y = -r.pos.y / r.size.y;

	Size2 new_scale(1, 1);
	if (r.size.x != 0)
		new_scale.x = p_edit_rect.size.x / r.size.x;
	if (r.size.y != 0)
		new_scale.y = p_edit_rect.size.y / r.size.y;

	Point2 new_pos = p_edit_rect.pos + p_edit_rect.size * zero_offset;

	// The new origin is in the node's own units, so it is rotated and scaled before being added to
	// pos. This must use the scale from before the multiplication below.
	Matrix32 postxf;
	postxf.set_rotation_and_scale(angle, _scale);
	new_pos = postxf.xform(new_pos);

	pos += new_pos;
	_scale *= new_scale;
	_update_transform();
}

void Node2D::edit_rotate(float p_rot) {
	angle += p_rot;
	_update_transform();
}

void Node2D::edit_set_pivot(const Point2 &p_pivot) {
}

Point2 Node2D::edit_get_pivot() const {
	return Point2();
}

bool Node2D::edit_has_pivot() const {
	return false;
}

void Node2D::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("_get_rotd", &Node2D::_get_rotd);
	ObjectTypeDB::bind_method("_set_rotd", &Node2D::_set_rotd);
	ObjectTypeDB::bind_method("set_pos", &Node2D::set_pos);
	ObjectTypeDB::bind_method("set_rot", &Node2D::set_rot);
	ObjectTypeDB::bind_method("set_scale", &Node2D::set_scale);
	ObjectTypeDB::bind_method("get_pos", &Node2D::get_pos);
	ObjectTypeDB::bind_method("get_rot", &Node2D::get_rot);
	ObjectTypeDB::bind_method("get_scale", &Node2D::get_scale);
	ObjectTypeDB::bind_method("rotate", &Node2D::rotate);
	// Scripts see this as move_local_x. The trailing false is the default for p_scaled, matching
	// the one in the C++ declaration.
	ObjectTypeDB::bind_method("move_local_x", &Node2D::move_x, false);
	ObjectTypeDB::bind_method("move_local_y", &Node2D::move_y, false);
	ObjectTypeDB::bind_method("translate", &Node2D::translate);
	ObjectTypeDB::bind_method("global_translate", &Node2D::global_translate);
	ObjectTypeDB::bind_method("scale", &Node2D::scale);
	ObjectTypeDB::bind_method("set_global_pos", &Node2D::set_global_pos);
	ObjectTypeDB::bind_method("get_global_pos", &Node2D::get_global_pos);
	ObjectTypeDB::bind_method("set_transform", &Node2D::set_transform);
	ObjectTypeDB::bind_method("set_global_transform", &Node2D::set_global_transform);
	ObjectTypeDB::bind_method("set_z", &Node2D::set_z);
	ObjectTypeDB::bind_method("get_z", &Node2D::get_z);
	ObjectTypeDB::bind_method("set_z_as_relative", &Node2D::set_z_as_relative);
	ObjectTypeDB::bind_method("is_z_relative", &Node2D::is_z_relative);
	ObjectTypeDB::bind_method("edit_set_pivot", &Node2D::edit_set_pivot);
	ObjectTypeDB::bind_method("get_relative_transform", &Node2D::get_relative_transform);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "transform/pos"), "set_pos", "get_pos");
	// The property is in degrees and so uses the _rotd pair, while set_rot and get_rot take and
	// return radians.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "transform/rot", PROPERTY_HINT_RANGE, "-1440,1440,0.1"), "_set_rotd", "_get_rotd");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "transform/scale"), "set_scale", "get_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "z/z", PROPERTY_HINT_RANGE, itos(VisualServer::CANVAS_ITEM_Z_MIN) + "," + itos(VisualServer::CANVAS_ITEM_Z_MAX) + ",1"), "set_z", "get_z");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "z/relative"), "set_z_as_relative", "is_z_relative");
}

Node2D::Node2D() {
}
