/*************************************************************************/
/*  skeleton.cpp                                                         */
/*************************************************************************/
#include "scene/3d/skeleton.h"

#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "servers/visual_server.h"

/* ---------------------------------------------------------------------- */
/*  Bones                                                                 */
/* ---------------------------------------------------------------------- */

void Skeleton::add_bone(const String &p_name) {
	ERR_FAIL_COND(p_name=="" || p_name.find(":")!=-1 || p_name.find("/")!=-1);
	ERR_FAIL_COND(find_bone(p_name)!=-1);
	Bone b;
	b.name = p_name;
	bones.push_back(b);
	rest_global_inverse_dirty = true;
	_make_dirty();
	update_gizmo();
}

int Skeleton::find_bone(const String &p_name) const {
	for (int i = 0; i < bones.size(); i++) {
		if (bones[i].name == p_name)
			return i;
	}
	return -1;
}

String Skeleton::get_bone_name(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), "");
	return bones[p_bone].name;
}

int Skeleton::get_bone_parent(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), -1);
	return bones[p_bone].parent;
}

void Skeleton::set_bone_parent(int p_bone, int p_parent) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	// A parent must come before its child, so bone 3 may take 0 to 2 or -1. _update_pass goes
	// through the bones in index order and reads each parent's finished result; the rule also
	// keeps cycles out.
	ERR_FAIL_COND(p_parent!=-1 && (p_parent<0 || p_parent>=p_bone));
	bones[p_bone].parent = p_parent;
	rest_global_inverse_dirty = true;
	_make_dirty();
}

void Skeleton::set_bone_rest(int p_bone, const Transform &p_rest) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].rest = p_rest;
	rest_global_inverse_dirty = true;
	_make_dirty();
}

Transform Skeleton::get_bone_rest(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].rest;
}

// Takes rests given in skeleton space and makes each relative to its parent. For a chain with
// offsets 1, 3 and 6 along one axis, bone 2 becomes 6 - 3 = 3, bone 1 becomes 3 - 1 = 2 and bone 0
// keeps 1. A second call would convert the local rests again.
void Skeleton::localize_rests() {
	// Last to first: each child is converted while its parent's rest is
	// still global.
	for (int i = bones.size() - 1; i >= 0; i--) {
		if (bones[i].parent >= 0)
			set_bone_rest(i, bones[bones[i].parent].rest.affine_inverse() * bones[i].rest);
	}
}

// A disabled bone ignores its pose and custom pose but keeps its rest and still follows its
// parent.
void Skeleton::set_bone_enabled(int p_bone, bool p_enabled) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].enabled = p_enabled;
	rest_global_inverse_dirty = true;
	_make_dirty();
}

bool Skeleton::is_bone_enabled(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), false);
	return bones[p_bone].enabled;
}

// Keeps the node's instance ID, not a pointer, so a node may be freed while bound; binding it
// again to the same bone has no effect.
void Skeleton::bind_child_node_to_bone(int p_bone, Node *p_node) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_INDEX(p_bone, bones.size());
	const uint32_t id = p_node->get_instance_ID();
	for (List<uint32_t>::Element *E = bones[p_bone].nodes_bound.front(); E; E = E->next()) {
		if (E->get() == id)
			return;
	}
	bones[p_bone].nodes_bound.push_back(id);
}

void Skeleton::unbind_child_node_from_bone(int p_bone, Node *p_node) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].nodes_bound.erase(p_node->get_instance_ID());
}

// Appends to p_bound without clearing it, and skips nodes that no longer exist with an error.
void Skeleton::get_bound_child_nodes_to_bone(int p_bone, List<Node *> *p_bound) const {
	ERR_FAIL_INDEX(p_bone, bones.size());
	for (const List<uint32_t>::Element *E = bones[p_bone].nodes_bound.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->get());
		ERR_CONTINUE(!obj);
		p_bound->push_back(Object::cast_to<Node>(obj));
	}
}

Array Skeleton::_get_bound_child_nodes_to_bone(int p_bone) const {
	List<Node *> bound;
	get_bound_child_nodes_to_bone(p_bone, &bound);
	Array ret;
	for (List<Node *>::Element *E = bound.front(); E; E = E->next())
		ret.push_back(Variant(E->get()));
	return ret;
}

// Drops the bindings along with the bones; the bound nodes themselves stay. The server's skeleton
// shrinks to zero bones at the next pass.
void Skeleton::clear_bones() {
	bones.clear();
	rest_global_inverse_dirty = true;
	_make_dirty();
}

/* ---------------------------------------------------------------------- */
/*  Poses                                                                 */
/* ---------------------------------------------------------------------- */

void Skeleton::set_bone_pose(int p_bone, const Transform &p_pose) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	// Poses can be set in the tree alone, unlike rests, parents and custom poses.
	ERR_FAIL_COND(!is_inside_tree());
	bones[p_bone].pose = p_pose;
	_make_dirty();
}

Transform Skeleton::get_bone_pose(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].pose;
}

// Solves the pass's product parent_global * rest * pose for the pose. With offsets along one axis,
// a parent at 5, a rest of 2 and a target of 10 give a pose of 10 - 5 - 2 = 3. This holds for an
// enabled bone with no custom pose, since the pass brings those in as well.
void Skeleton::set_bone_global_pose(int p_bone, const Transform &p_pose) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	if (bones[p_bone].parent == -1) {
		// The rest itself, not the cached inverse: that is stale after a
		// set_bone_rest until the next pass (and the identity before the
		// first), and the bone would miss the pose asked for.
		set_bone_pose(p_bone, bones[p_bone].rest.affine_inverse() * p_pose);
	} else {
		const Transform parent_global = get_bone_global_pose(bones[p_bone].parent);
		set_bone_pose(p_bone, bones[p_bone].rest.affine_inverse() * (parent_global.affine_inverse() * p_pose));
	}
}

Transform Skeleton::get_bone_global_pose(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	// In the tree, changes wait for the queued notification; a reader that comes earlier runs the
	// pass at once, hence the const_cast.
	if (dirty)
		const_cast<Skeleton *>(this)->notification(NOTIFICATION_UPDATE_SKELETON);
	return bones[p_bone].pose_global;
}

void Skeleton::set_bone_custom_pose(int p_bone, const Transform &p_custom_pose) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	// Passing the identity switches the custom pose off, which spares the pass a product.
	bones[p_bone].custom_pose_enable = p_custom_pose != Transform();
	bones[p_bone].custom_pose = p_custom_pose;
	_make_dirty();
}

Transform Skeleton::get_bone_custom_pose(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].custom_pose;
}

// The skinning transform, the same product the pass sends to the server: it carries a point from
// its rest place to its posed place.
Transform Skeleton::get_bone_transform(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	if (dirty)
		const_cast<Skeleton *>(this)->notification(NOTIFICATION_UPDATE_SKELETON);
	return bones[p_bone].pose_global * bones[p_bone].rest_global_inverse;
}

/* ---------------------------------------------------------------------- */
/*  The update pass                                                       */
/* ---------------------------------------------------------------------- */

void Skeleton::_make_dirty() {
	// One queued notification serves any number of changes until the pass clears the flag.
	if (dirty)
		return;
	if (is_inside_tree())
		MessageQueue::get_singleton()->push_notification(this, NOTIFICATION_UPDATE_SKELETON);
	// Set outside the tree too, where nothing is queued; NOTIFICATION_ENTER_WORLD picks it up.
	dirty = true;
}

void Skeleton::_update_pass() {
	VisualServer *vs = VisualServer::get_singleton();
	const int len = bones.size();
	vs->skeleton_resize(skeleton, len);
	// Points into the storage of bones, so nothing in this pass may add or remove a bone.
	Bone *b = bones.ptr();

	// rest_global_inverse first holds the plain global rest: a child needs its parent's value
	// before inversion, hence the two loops. Rests of 1 and 2 along one axis give globals 1 and 3,
	// then inverses -1 and -3.
	if (rest_global_inverse_dirty) {
		for (int i = 0; i < len; i++)
			b[i].rest_global_inverse = b[i].parent >= 0 ? b[b[i].parent].rest_global_inverse * b[i].rest : b[i].rest;
		for (int i = 0; i < len; i++)
			b[i].rest_global_inverse.affine_invert();
		rest_global_inverse_dirty = false;
	}

	for (int i = 0; i < len; i++) {
		Transform local = b[i].rest;
		if (b[i].enabled)
			local = local * (b[i].custom_pose_enable ? b[i].custom_pose * b[i].pose : b[i].pose);
		b[i].pose_global = b[i].parent >= 0 ? b[b[i].parent].pose_global * local : local;

		// At rest the product is the identity. If bone 1 of the example above is posed by 4, its
		// global place is 1 + 2 + 4 = 7 and the server gets 7 - 3 = 4, the shift of its vertices.
		vs->skeleton_bone_set_transform(skeleton, i, b[i].pose_global * b[i].rest_global_inverse);

		// A bound node sits at its bone: the bone's place in skeleton space,
		// not the skinning transform (which is the identity at rest).
		for (List<uint32_t>::Element *E = b[i].nodes_bound.front(); E; E = E->next()) {
			Object *obj = ObjectDB::get_instance(E->get());
			ERR_CONTINUE(!obj);
			Spatial *sp = Object::cast_to<Spatial>(obj);
			ERR_CONTINUE(!sp);
			// Sets the transform relative to the node's parent, so it matches the bone for a
			// direct child of the skeleton.
			sp->set_transform(b[i].pose_global);
		}
	}
	dirty = false;
}

void Skeleton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			if (dirty) {
				// A flag raised outside the tree queued nothing, and _make_dirty returns early
				// while it is set; lowering it lets the notification be queued now.
				dirty = false;
				_make_dirty();
			}
		} break;
		case NOTIFICATION_UPDATE_SKELETON: {
			_update_pass();
		} break;
	}
}

/* ---------------------------------------------------------------------- */
/*  Stored properties                                                     */
/* ---------------------------------------------------------------------- */

bool Skeleton::_set(const StringName &p_path, const Variant &p_value) {
	const String path = p_path;
	if (!path.begins_with("bones/"))
		return false;
	// A path such as bones/2/rest splits into the index 2 and the field rest.
	const int which = path.get_slice("/", 1).to_int();
	const String what = path.get_slice("/", 2);

	// Naming the bone just past the end creates it: with two bones, bones/2/name adds the third.
	// Stored bones are rebuilt this way, one after another.
	if (which == bones.size() && what == "name") {
		add_bone(p_value);
		return true;
	}
	ERR_FAIL_INDEX_V(which, bones.size(), false);

	if (what == "parent") {
		set_bone_parent(which, p_value);
	} else if (what == "rest") {
		set_bone_rest(which, p_value);
	} else if (what == "enabled") {
		set_bone_enabled(which, p_value);
	} else if (what == "pose") {
		set_bone_pose(which, p_value);
	} else if (what == "bound_childs") {
		const Array children = p_value;
		// The given list replaces the bindings; paths are resolved from this node, so the nodes
		// must already be there.
		bones[which].nodes_bound.clear();
		for (int i = 0; i < children.size(); i++) {
			const NodePath path = children[i];
			ERR_CONTINUE(path.operator String()=="");
			Node *node = get_node(path);
			ERR_CONTINUE(!node);
			bind_child_node_to_bone(which, node);
		}
	} else {
		return false;
	}
	return true;
}

bool Skeleton::_get(const StringName &p_name, Variant &r_ret) const {
	const String path = p_name;
	if (!path.begins_with("bones/"))
		return false;
	const int which = path.get_slice("/", 1).to_int();
	const String what = path.get_slice("/", 2);
	ERR_FAIL_INDEX_V(which, bones.size(), false);

	if (what == "name") {
		r_ret = get_bone_name(which);
	} else if (what == "parent") {
		r_ret = get_bone_parent(which);
	} else if (what == "rest") {
		r_ret = get_bone_rest(which);
	} else if (what == "enabled") {
		r_ret = is_bone_enabled(which);
	} else if (what == "pose") {
		r_ret = get_bone_pose(which);
	} else if (what == "bound_childs") {
		Array children;
		for (const List<uint32_t>::Element *E = bones[which].nodes_bound.front(); E; E = E->next()) {
			Object *obj = ObjectDB::get_instance(E->get());
			ERR_CONTINUE(!obj);
			Node *node = Object::cast_to<Node>(obj);
			ERR_CONTINUE(!node);
			// Written as a path from the skeleton, which _set resolves again; instance IDs do not
			// outlast a run.
			children.push_back(get_path_to(node));
		}
		r_ret = children;
	} else {
		return false;
	}
	return true;
}

void Skeleton::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < bones.size(); i++) {
		const String prep = "bones/" + itos(i) + "/";
		// The name is listed first because _set creates the bone from it and refuses the other
		// fields before that.
		p_list->push_back(PropertyInfo(Variant::STRING, prep + "name"));
		// Same range as set_bone_parent accepts: bone 3 offers -1 to 2.
		p_list->push_back(PropertyInfo(Variant::INT, prep + "parent", PROPERTY_HINT_RANGE, "-1," + itos(i - 1) + ",1"));
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, prep + "rest"));
		p_list->push_back(PropertyInfo(Variant::BOOL, prep + "enabled"));
		// Shown in the editor but not stored: set_bone_pose refuses poses outside the tree.
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, prep + "pose", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::ARRAY, prep + "bound_childs"));
	}
}

void Skeleton::_bind_methods() {
	ObjectTypeDB::bind_method("add_bone", &Skeleton::add_bone);
	ObjectTypeDB::bind_method("find_bone", &Skeleton::find_bone);
	ObjectTypeDB::bind_method("get_bone_name", &Skeleton::get_bone_name);
	ObjectTypeDB::bind_method("get_bone_parent", &Skeleton::get_bone_parent);
	ObjectTypeDB::bind_method("set_bone_parent", &Skeleton::set_bone_parent);
	ObjectTypeDB::bind_method("get_bone_count", &Skeleton::get_bone_count);
	ObjectTypeDB::bind_method("get_bone_rest", &Skeleton::get_bone_rest);
	ObjectTypeDB::bind_method("set_bone_rest", &Skeleton::set_bone_rest);
	ObjectTypeDB::bind_method("bind_child_node_to_bone", &Skeleton::bind_child_node_to_bone);
	ObjectTypeDB::bind_method("unbind_child_node_from_bone", &Skeleton::unbind_child_node_from_bone);
	ObjectTypeDB::bind_method("get_bound_child_nodes_to_bone", &Skeleton::_get_bound_child_nodes_to_bone);
	ObjectTypeDB::bind_method("clear_bones", &Skeleton::clear_bones);
	ObjectTypeDB::bind_method("get_bone_pose", &Skeleton::get_bone_pose);
	ObjectTypeDB::bind_method("set_bone_pose", &Skeleton::set_bone_pose);
	ObjectTypeDB::bind_method("set_bone_global_pose", &Skeleton::set_bone_global_pose);
	ObjectTypeDB::bind_method("get_bone_global_pose", &Skeleton::get_bone_global_pose);
	ObjectTypeDB::bind_method("get_bone_custom_pose", &Skeleton::get_bone_custom_pose);
	ObjectTypeDB::bind_method("set_bone_custom_pose", &Skeleton::set_bone_custom_pose);
	ObjectTypeDB::bind_method("get_bone_transform", &Skeleton::get_bone_transform);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "NOTIFICATION_UPDATE_SKELETON", NOTIFICATION_UPDATE_SKELETON);
}

Skeleton::Skeleton() {
	skeleton = VisualServer::get_singleton()->skeleton_create();
}

Skeleton::~Skeleton() {
	VisualServer::get_singleton()->free(skeleton);
}
