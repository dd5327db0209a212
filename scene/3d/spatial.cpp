/*************************************************************************/
/*  spatial.cpp                                                          */
/*************************************************************************/
#include "scene/3d/spatial.h"

#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "scene/scene_string_names.h"

/* ---------------------------------------------------------------------- */
/*  Local transform and its vectors                                       */
/* ---------------------------------------------------------------------- */

void Spatial::_update_local_transform() const {
	// The origin takes no part: only the basis is rebuilt.
	data.local_transform.basis.set_euler(data.rotation);
	// Has to follow set_euler, which overwrites the whole basis and would wipe out a scale applied
	// earlier.
	data.local_transform.basis.scale(data.scale);
	data.dirty &= ~DIRTY_LOCAL;
}

void Spatial::_refresh_vectors() const {
	// Both vectors are taken from the same basis before the bit is cleared, so a single bit can
	// cover the pair. Callers get here only while the matrix is current, because the setters never
	// leave DIRTY_LOCAL and DIRTY_VECTORS set together.
	data.scale = data.local_transform.basis.get_scale();
	data.rotation = data.local_transform.basis.get_euler();
	data.dirty &= ~DIRTY_VECTORS;
}

void Spatial::set_transform(const Transform &p_transform) {
	data.local_transform = p_transform;
	// The matrix becomes the master copy. If DIRTY_LOCAL stayed set from an earlier set_rotation
	// or set_scale, the next get_transform would rebuild the basis from the old vectors and lose
	// the one just stored.
	data.dirty |= DIRTY_VECTORS;
	data.dirty &= ~DIRTY_LOCAL;
	_propagate_transform_changed(this);
}

Transform Spatial::get_transform() const {
	if (data.dirty & DIRTY_LOCAL)
		_update_local_transform();
	return data.local_transform;
}

// Neither vector depends on the origin and a basis rebuild leaves it alone, so this works
// whichever form is stale. Inside the tree the propagation still marks the global transform for
// recomputing.
void Spatial::set_translation(const Vector3 &p_translation) {
	data.local_transform.origin = p_translation;
	_propagate_transform_changed(this);
}

Vector3 Spatial::get_translation() const {
	return data.local_transform.origin;
}

void Spatial::set_rotation(const Vector3 &p_euler) {
	// With the bit clear the stored scale is already current, and the basis may itself be stale
	// after an earlier vector edit, so it must not be read then. Two calls in a row, set_scale and
	// then set_rotation, therefore keep both values without a rebuild in between.
	if (data.dirty & DIRTY_VECTORS) {
		// The old rotation is about to be replaced; only the scale is kept.
		data.scale = data.local_transform.basis.get_scale();
		data.dirty &= ~DIRTY_VECTORS;
	}
	data.rotation = p_euler;
	data.dirty |= DIRTY_LOCAL;
	_propagate_transform_changed(this);
}

Vector3 Spatial::get_rotation() const {
	if (data.dirty & DIRTY_VECTORS)
		_refresh_vectors();
	return data.rotation;
}

void Spatial::set_scale(const Vector3 &p_scale) {
	if (data.dirty & DIRTY_VECTORS) {
		// The mirror of set_rotation: the angles are saved from the matrix before the vectors
		// become the master copy. Without this the rebuild would use the rotation from before the
		// last set_transform.
		data.rotation = data.local_transform.basis.get_euler();
		data.dirty &= ~DIRTY_VECTORS;
	}
	data.scale = p_scale;
	data.dirty |= DIRTY_LOCAL;
	_propagate_transform_changed(this);
}

Vector3 Spatial::get_scale() const {
	if (data.dirty & DIRTY_VECTORS)
		_refresh_vectors();
	return data.scale;
}

void Spatial::_set_rotation_deg(const Vector3 &p_deg) {
	// Single precision, pi as the float 3.1415927.
	const float pi = 3.1415927f;
	// Goes through set_rotation so that the dirty bits and the propagation are handled in one
	// place. For example, 90 degrees becomes 90 * 3.1415927 / 180, about 1.5708 radians.
	set_rotation(Vector3(p_deg.x * pi / 180.0f, p_deg.y * pi / 180.0f, p_deg.z * pi / 180.0f));
}

Vector3 Spatial::_get_rotation_deg() const {
	const float pi = 3.1415927f;
	const Vector3 r = get_rotation();
	return Vector3(r.x * 180.0f / pi, r.y * 180.0f / pi, r.z * 180.0f / pi);
}

/* ---------------------------------------------------------------------- */
/*  Global transform and propagation                                      */
/* ---------------------------------------------------------------------- */

void Spatial::_notify_dirty() {
	// The in_list test keeps the node linked at most once, so three moves between two flushes
	// still give one notification. An ignoring node is left out of the list, but its global
	// transform is marked stale all the same by the caller.
	if (!data.ignore_notification && !xform_change.in_list())
		get_tree()->xform_change_list.add(&xform_change);
}

void Spatial::_propagate_transform_changed(Spatial *p_origin) {
	// Outside the tree there is no change list to join and no global transform to serve. Nothing
	// is lost by returning, since entering the tree sets DIRTY_GLOBAL again.
	if (!is_inside_tree())
		return;
	data.children_lock++;
	for (List<Spatial *>::Element *E = data.children.front(); E; E = E->next()) {
		// An active top-level child takes its local transform as its global one, so this change
		// moves neither it nor anything below it, and their cached transforms stay valid.
		if (E->get()->data.toplevel_active)
			continue;
		E->get()->_propagate_transform_changed(p_origin);
	}
	// Linked at the front after the descendants, so the flush reaches this
	// node before them.
	_notify_dirty();
	data.dirty |= DIRTY_GLOBAL;
	data.children_lock--;
}

void Spatial::set_global_transform(const Transform &p_transform) {
	// Solves parent_global * local = p_transform for local. With an unrotated, unscaled parent at
	// (10, 0, 0), a target origin of (12, 0, 0) gives the local origin (2, 0, 0). The parent's
	// basis must be invertible, so none of its scale axes may be zero. Without a Spatial parent,
	// or while top-level is active, p_transform is the local transform as it stands.
	Transform xform = p_transform;
	if (data.parent && !data.toplevel_active)
		xform = data.parent->get_global_transform().affine_inverse() * p_transform;
	set_transform(xform);
}

Transform Spatial::get_global_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Transform());
	// The recursion through the parents stops doing work at the first ancestor whose bit is clear.
	// Each node it passes caches its own result, so siblings read later reuse the parent's
	// product.
	if (data.dirty & DIRTY_GLOBAL) {
		// The local matrix is used directly below, so a pending vector edit has to be folded into
		// it first.
		if (data.dirty & DIRTY_LOCAL)
			_update_local_transform();
		if (data.parent && !data.toplevel_active)
			data.global_transform = data.parent->get_global_transform() * data.local_transform;
		else
			data.global_transform = data.local_transform;
		data.dirty &= ~DIRTY_GLOBAL;
	}
	return data.global_transform;
}

Spatial *Spatial::get_parent_spatial() const {
	return data.parent;
}

Transform Spatial::get_relative_transform(const Node *p_parent) const {
	// Ends the recursion: the identity here leaves just the product of the local transforms
	// between p_parent and the first caller. A p_parent that is not a Spatial ancestor is reported
	// once the chain of parents runs out.
	if (p_parent == this)
		return Transform();
	ERR_FAIL_COND_V(!data.parent, Transform());
	if (p_parent == data.parent)
		return get_transform();
	return data.parent->get_relative_transform(p_parent) * get_transform();
}

void Spatial::set_as_toplevel(bool p_enabled) {
	if (data.toplevel == p_enabled)
		return;
	// In a running tree the local transform is rewritten so that the node stays where it is. Under
	// a plain parent at (10, 0, 0), a local origin of (2, 0, 0) becomes (12, 0, 0) on enabling and
	// (2, 0, 0) again on disabling. Both conversions must run before toplevel_active changes,
	// because get_global_transform reads that flag to decide whether the parent counts.
	if (is_inside_tree() && !get_tree()->is_editor_hint()) {
		if (p_enabled)
			set_transform(get_global_transform());
		else if (data.parent)
			set_transform(data.parent->get_global_transform().affine_inverse() * get_global_transform());
		data.toplevel = p_enabled;
		data.toplevel_active = p_enabled;
	} else {
		// Outside the tree or in the editor just the wish is recorded. NOTIFICATION_ENTER_TREE
		// turns it into toplevel_active later, and not under the editor hint, where the node goes
		// on following its parent.
		data.toplevel = p_enabled;
	}
}

bool Spatial::is_set_as_toplevel() const {
	return data.toplevel;
}

void Spatial::set_ignore_transform_notification(bool p_ignore) {
	data.ignore_notification = p_ignore;
}

Ref<World> Spatial::get_world() const {
	ERR_FAIL_COND_V(!is_inside_world(), Ref<World>());
	ERR_FAIL_COND_V(!data.viewport, Ref<World>());
	return data.viewport->find_world();
}

/* ---------------------------------------------------------------------- */
/*  Visibility                                                            */
/* ---------------------------------------------------------------------- */

void Spatial::_propagate_visibility_changed() {
	notification(NOTIFICATION_VISIBILITY_CHANGED);
	emit_signal(SceneStringNames::get_singleton()->visibility_changed);
	for (List<Spatial *>::Element *E = data.children.front(); E; E = E->next()) {
		Spatial *c = E->get();
		// A child hidden by its own flag was invisible before and stays so, hence it and its whole
		// subtree hear nothing.
		if (c->data.visible)
			c->_propagate_visibility_changed();
	}
}

void Spatial::show() {
	if (data.visible)
		return;
	data.visible = true;
	if (!is_inside_tree())
		return;
	// The flag is already set here, so is_visible really asks about the ancestors. Under a hidden
	// ancestor nothing changes on screen and no signal goes out; the ancestor's own show reaches
	// this node later.
	if (!data.parent || is_visible())
		_propagate_visibility_changed();
}

void Spatial::hide() {
	if (!data.visible)
		return;
	// Has to be read before the flag is cleared, since is_visible would return false afterwards
	// whatever the ancestors say.
	const bool was_visible = is_visible();
	data.visible = false;
	if (!data.parent || was_visible)
		_propagate_visibility_changed();
}

bool Spatial::is_visible() const {
	// Follows Spatial parents only, so a plain Node in between ends the walk and cuts off
	// inherited hiding. Outside the tree data.parent is null and the node's own flag alone
	// decides.
	const Spatial *s = this;
	while (s) {
		if (!s->data.visible)
			return false;
		s = s->data.parent;
	}
	return true;
}

bool Spatial::is_hidden() const {
	return !data.visible;
}

void Spatial::_set_visible_(bool p_visible) {
	if (p_visible)
		show();
	else
		hide();
}

bool Spatial::_is_visible_() const {
	return !is_hidden();
}

/* ---------------------------------------------------------------------- */
/*  Tree and world                                                        */
/* ---------------------------------------------------------------------- */

void Spatial::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Node *p = get_parent();
			data.parent = p ? Object::cast_to<Spatial>(p) : nullptr;
			// The list element is kept so that leaving the tree can erase this node from the
			// parent's children without a search.
			data.C = data.parent ? data.parent->data.children.push_back(this) : nullptr;

			if (data.toplevel && !get_tree()->is_editor_hint()) {
				if (data.parent) {
					// Turns the stored parent-relative transform into a world placement, the
					// reverse of the step on exit. get_transform folds in pending vector edits
					// first, which is why dirty can then be assigned outright instead of having
					// bits added.
					data.local_transform = data.parent->get_global_transform() * get_transform();
					data.dirty = DIRTY_VECTORS;
				}
				data.toplevel_active = true;
			}

			// The cached global transform may date from another place in the tree, or from before
			// edits made outside it. Queuing the node as well tells it about its placement at the
			// next flush.
			data.dirty |= DIRTY_GLOBAL;
			_notify_dirty();
			notification(NOTIFICATION_ENTER_WORLD);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Comes first so that handlers of the world exit still find the parent link and the
			// viewport in place.
			notification(NOTIFICATION_EXIT_WORLD, true);
			// A pending transform notification is dropped here, while get_tree still leads to the
			// list that holds the link.
			if (xform_change.in_list())
				get_tree()->xform_change_list.remove(&xform_change);

			// A top-level node holds its world placement; entering again
			// reads the local transform as parent-relative, so it must
			// leave in that form or every re-entry moves it.
			if (data.toplevel_active && data.parent) {
				// Needs data.parent, so it must precede the unlinking below. Held at (12, 0, 0)
				// under a plain parent at (10, 0, 0), the node leaves with (2, 0, 0); entering
				// again under one at (20, 0, 0) puts it at (22, 0, 0).
				data.local_transform = data.parent->get_global_transform().affine_inverse() * get_transform();
				data.dirty = DIRTY_VECTORS;
			}

			if (data.C)
				data.parent->data.children.erase(data.C);
			data.parent = nullptr;
			data.C = nullptr;
			data.toplevel_active = false;
		} break;
		case NOTIFICATION_ENTER_WORLD: {
			data.inside_world = true;
			data.viewport = nullptr;
			// The search starts at the parent and stops at the first match, so with nested
			// viewports the innermost one supplies the world.
			for (Node *p = get_parent(); p; p = p->get_parent()) {
				data.viewport = Object::cast_to<Viewport>(p);
				if (data.viewport)
					break;
			}
			// Without a viewport the script hook below is skipped, and get_world reports and
			// returns an empty reference.
			ERR_FAIL_COND(!data.viewport);
			if (get_script_instance())
				call_multilevel(StringName("_enter_world"));
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// The script runs before the viewport is cleared, so its _exit_world can still call
			// get_world.
			if (get_script_instance())
				call_multilevel(StringName("_exit_world"));
			data.viewport = nullptr;
			data.inside_world = false;
		} break;
	}
}

/* ---------------------------------------------------------------------- */
/*  Helpers                                                               */
/* ---------------------------------------------------------------------- */

void Spatial::rotate(const Vector3 &p_normal, float p_radians) {
	// Works on a copy and writes it back through set_transform, which marks the vectors stale and
	// propagates the change. Altering data.local_transform directly would skip both.
	Transform t = get_transform();
	t.basis.rotate(p_normal, p_radians);
	set_transform(t);
}

void Spatial::rotate_x(float p_radians) {
	rotate(Vector3(1, 0, 0), p_radians);
}

void Spatial::rotate_y(float p_radians) {
	rotate(Vector3(0, 1, 0), p_radians);
}

void Spatial::rotate_z(float p_radians) {
	rotate(Vector3(0, 0, 1), p_radians);
}

void Spatial::translate(const Vector3 &p_offset) {
	Transform t = get_transform();
	t.origin += p_offset;
	set_transform(t);
}

void Spatial::scale(const Vector3 &p_ratio) {
	Transform t = get_transform();
	t.basis.scale(p_ratio);
	set_transform(t);
}

void Spatial::global_rotate(const Vector3 &p_normal, float p_radians) {
	Transform g = get_global_transform();
	// Multiplying from the left turns about world axes. The origin is not touched, so the node
	// spins in place instead of circling the world origin.
	g.basis = Matrix3(p_normal, p_radians) * g.basis;
	set_global_transform(g);
}

void Spatial::global_translate(const Vector3 &p_offset) {
	// The node must be inside the tree: elsewhere get_global_transform reports and returns the
	// identity, and the offset would be applied to that instead of the current placement.
	Transform g = get_global_transform();
	g.origin += p_offset;
	set_global_transform(g);
}

void Spatial::orthonormalize() {
	Transform t = get_transform();
	t.orthonormalize();
	set_transform(t);
}

void Spatial::set_identity() {
	set_transform(Transform());
}

void Spatial::look_at(const Vector3 &p_target, const Vector3 &p_up_normal) {
	// Starts from a fresh transform and takes over the global origin alone, which is how the old
	// rotation and scale drop out. p_target must differ from that origin and p_up_normal must not
	// be parallel to the line of sight, or no orientation is defined.
	Transform t;
	t.origin = get_global_transform().origin;
	t = t.looking_at(p_target, p_up_normal);
	set_global_transform(t);
}

void Spatial::look_at_from_pos(const Vector3 &p_pos, const Vector3 &p_target, const Vector3 &p_up_normal) {
	Transform t;
	// The current transform is never read, so the node moves to p_pos and turns in one change,
	// with one propagation.
	t.origin = p_pos;
	t = t.looking_at(p_target, p_up_normal);
	set_global_transform(t);
}

void Spatial::update_gizmo() {
}

void Spatial::set_gizmo(const Ref<SpatialGizmo> &) {
}

Ref<SpatialGizmo> Spatial::get_gizmo() const {
	return Ref<SpatialGizmo>();
}

/* ---------------------------------------------------------------------- */
/*  Registration                                                          */
/* ---------------------------------------------------------------------- */

void Spatial::_bind_methods() {
	const StringName type = get_type_static();
	ObjectTypeDB::bind_method("set_transform", &Spatial::set_transform);
	ObjectTypeDB::bind_method("get_transform", &Spatial::get_transform);
	ObjectTypeDB::bind_method("set_translation", &Spatial::set_translation);
	ObjectTypeDB::bind_method("get_translation", &Spatial::get_translation);
	ObjectTypeDB::bind_method("set_rotation", &Spatial::set_rotation);
	ObjectTypeDB::bind_method("get_rotation", &Spatial::get_rotation);
	ObjectTypeDB::bind_method("set_scale", &Spatial::set_scale);
	ObjectTypeDB::bind_method("get_scale", &Spatial::get_scale);
	ObjectTypeDB::bind_method("set_global_transform", &Spatial::set_global_transform);
	ObjectTypeDB::bind_method("get_global_transform", &Spatial::get_global_transform);
	ObjectTypeDB::bind_method("get_parent_spatial", &Spatial::get_parent_spatial);
	ObjectTypeDB::bind_method("set_ignore_transform_notification", &Spatial::set_ignore_transform_notification);
	ObjectTypeDB::bind_method("set_as_toplevel", &Spatial::set_as_toplevel);
	ObjectTypeDB::bind_method("is_set_as_toplevel", &Spatial::is_set_as_toplevel);
	// The degree accessors are private but bound, because the property registered below finds its
	// setter and getter by these names. A renamed binding needs the same change there.
	ObjectTypeDB::bind_method("_set_rotation_deg", &Spatial::_set_rotation_deg);
	ObjectTypeDB::bind_method("_get_rotation_deg", &Spatial::_get_rotation_deg);
	ObjectTypeDB::bind_method("get_world:World", &Spatial::get_world);
	ObjectTypeDB::bind_method("update_gizmo", &Spatial::update_gizmo);
	ObjectTypeDB::bind_method("set_gizmo", &Spatial::set_gizmo);
	ObjectTypeDB::bind_method("get_gizmo:SpatialGizmo", &Spatial::get_gizmo);
	ObjectTypeDB::bind_method("show", &Spatial::show);
	ObjectTypeDB::bind_method("hide", &Spatial::hide);
	ObjectTypeDB::bind_method("is_visible", &Spatial::is_visible);
	ObjectTypeDB::bind_method("is_hidden", &Spatial::is_hidden);
	ObjectTypeDB::bind_method("_set_visible_", &Spatial::_set_visible_);
	ObjectTypeDB::bind_method("_is_visible_", &Spatial::_is_visible_);
	ObjectTypeDB::bind_method("rotate", &Spatial::rotate);
	ObjectTypeDB::bind_method("global_rotate", &Spatial::global_rotate);
	ObjectTypeDB::bind_method("rotate_x", &Spatial::rotate_x);
	ObjectTypeDB::bind_method("rotate_y", &Spatial::rotate_y);
	ObjectTypeDB::bind_method("rotate_z", &Spatial::rotate_z);
	ObjectTypeDB::bind_method("translate", &Spatial::translate);
	ObjectTypeDB::bind_method("global_translate", &Spatial::global_translate);
	ObjectTypeDB::bind_method("orthonormalize", &Spatial::orthonormalize);
	ObjectTypeDB::bind_method("set_identity", &Spatial::set_identity);
	ObjectTypeDB::bind_method("look_at", &Spatial::look_at);
	ObjectTypeDB::bind_method("look_at_from_pos", &Spatial::look_at_from_pos);

	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_TRANSFORM_CHANGED", NOTIFICATION_TRANSFORM_CHANGED);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_ENTER_WORLD", NOTIFICATION_ENTER_WORLD);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_EXIT_WORLD", NOTIFICATION_EXIT_WORLD);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_VISIBILITY_CHANGED", NOTIFICATION_VISIBILITY_CHANGED);

	// This matrix carries the whole local placement. The translation, rotation and scale
	// properties after it have editor usage only, as they are other views of the same data.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::TRANSFORM, "transform/local", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_transform", "get_transform");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "transform/translation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_translation", "get_translation");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "transform/rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_rotation_deg", "_get_rotation_deg");
	// Usage 0 requests neither storage nor an editor entry. The name still reaches the radian
	// accessors, beside the degree version shown in the editor.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "transform/rotation_rad", PROPERTY_HINT_NONE, "", 0), "set_rotation", "get_rotation");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "transform/scale", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_scale", "get_scale");
	// Setting this goes through show and hide, so a change made by property sends the same
	// notifications as a direct call, and setting the current value does nothing.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "visibility/visible"), "_set_visible_", "_is_visible_");

	ObjectTypeDB::add_signal(type, MethodInfo("visibility_changed"));
}

// The list link carries a pointer back to its node, so whoever walks the tree's change list can
// get from the link to the node to notify.
Spatial::Spatial() :
		xform_change(this) {
}

Spatial::~Spatial() {
	// A still-linked xform_change unlinks itself as it goes.
}
