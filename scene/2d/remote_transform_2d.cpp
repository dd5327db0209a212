/*************************************************************************/
/*  remote_transform_2d.cpp                                              */
/*************************************************************************/
// Target resolution, the copy and its loop check; see remote_transform_2d.h.
#include "scene/2d/remote_transform_2d.h"

#include "core/object_type_db.h"

// True when p_node's global transform depends on p_ancestor's: p_node is
// p_ancestor or below it through canvas items none of which is top-level.
static bool _remote_xform_follows(const Node *p_node, const Node *p_ancestor) {
	const Node *n = p_node;
	while (n != p_ancestor) {
		const CanvasItem *ci = Object::cast_to<CanvasItem>(n);
		if (!ci || ci->is_set_as_toplevel())
			return false;
		n = n->get_parent();
		if (!n)
			return false;
	}
	return true;
}

Vector<RemoteTransform2D *> &RemoteTransform2D::_in_tree() {
	static Vector<RemoteTransform2D *> list;
	return list;
}

void RemoteTransform2D::_update_cache() {
	cache = 0;
	loop_reported = false;
	if (!has_node(remote_node))
		return;
	Node *node = get_node(remote_node);
	if (!node || this == node || node->is_a_parent_of(this) || this->is_a_parent_of(node))
		return;
	cache = node->get_instance_ID();
}

Node2D *RemoteTransform2D::_get_target() const {
	if (!cache)
		return nullptr;
	Node2D *n = Object::cast_to<Node2D>(ObjectDB::get_instance(cache));
	if (!n || !n->is_inside_tree())
		return nullptr;
	return n;
}

bool RemoteTransform2D::_copy_comes_back(Vector<RemoteTransform2D *> *r_followed) {
	// A walk over the nodes a copy moves: the target, then the targets of the
	// remote transforms that move with a node already reached. The few
	// remote transforms in a tree keep this short; each is followed once.
	Vector<const Node *> moved;
	Vector<RemoteTransform2D *> &followed = *r_followed;
	moved.push_back(_get_target());
	followed.push_back(this);
	const Vector<RemoteTransform2D *> &all = _in_tree();
	for (int i = 0; i < moved.size(); i++) {
		const Node *m = moved[i];
		if (_remote_xform_follows(this, m))
			return true;
		for (int j = 0; j < all.size(); j++) {
			RemoteTransform2D *r = all[j];
			if (followed.find(r) != -1 || !_remote_xform_follows(r, m))
				continue;
			followed.push_back(r);
			const Node *t = r->_get_target();
			if (t)
				moved.push_back(t);
		}
	}
	return false;
}

void RemoteTransform2D::_update_remote() {
	if (!is_inside_tree() || !cache)
		return;
	Node2D *n = _get_target();
	if (!n)
		return;
	Vector<RemoteTransform2D *> loop;
	if (_copy_comes_back(&loop)) {
		if (!loop_reported) {
			ERR_PRINT(String("RemoteTransform2D '" + String(get_path()) + "': its remote path leads back to it through other remote transforms; the transform is not copied.").utf8().get_data());
			// One report for the loop, whichever of its members tries next.
			for (int i = 0; i < loop.size(); i++)
				loop[i]->loop_reported = true;
		}
		return;
	}
	loop_reported = false;
	n->set_global_transform(get_global_transform());
}

void RemoteTransform2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			_in_tree().push_back(this);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_in_tree().erase(this);
		} break;
		case NOTIFICATION_READY: {
			_update_cache();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (!is_inside_tree())
				break;
			if (cache)
				_update_remote();
		} break;
	}
}

void RemoteTransform2D::set_remote_node(const NodePath &p_remote_node) {
	remote_node = p_remote_node;
	if (is_inside_tree())
		_update_cache();
}

NodePath RemoteTransform2D::get_remote_node() const {
	return remote_node;
}

void RemoteTransform2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_remote_node", &RemoteTransform2D::set_remote_node);
	ObjectTypeDB::bind_method("get_remote_node", &RemoteTransform2D::get_remote_node);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::NODE_PATH, "remote_path"), "set_remote_node", "get_remote_node");
}

RemoteTransform2D::RemoteTransform2D() {
}
