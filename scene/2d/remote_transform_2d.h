/*************************************************************************/
/*  remote_transform_2d.h                                                */
/*************************************************************************/
// RemoteTransform2D: a 2D node that drives another Node2D elsewhere in the
// scene, giving it the same global transform whenever its own changes.
//
// The target is named by a path relative to this node, resolved once (on
// ready, or when the path is set inside the tree) and remembered by its
// instance ID, so the link survives the target moving in the tree and dies
// quietly when it is freed. A path to the node itself, an ancestor or a
// descendant is refused: each copy would move this node again.
//
// Remote transforms can still drive each other round a loop (A drives B and
// B drives A, or drives a parent of A). Each copy would set off the next, for
// ever; a remote transform whose copy would come back to itself reports the
// loop once and copies nothing while it lasts. Main thread only.
#ifndef VARLO_SCENE_2D_REMOTE_TRANSFORM_2D_H
#define VARLO_SCENE_2D_REMOTE_TRANSFORM_2D_H

#include "scene/2d/node_2d.h"

/// Copies its global transform onto a remote Node2D.
class RemoteTransform2D : public Node2D {
	OBJ_TYPE(RemoteTransform2D, Node2D);

	NodePath remote_node;
	ObjectID cache = 0;
	// Set on every member of a loop once it has been reported, so that it is
	// reported once; cleared when the target is resolved again or a copy
	// finds no loop.
	bool loop_reported = false;

	// The remote transforms inside a scene tree, for the loop check.
	static Vector<RemoteTransform2D *> &_in_tree();

	void _update_cache();
	void _update_remote();
	// The live Node2D target inside the tree, else null.
	Node2D *_get_target() const;
	// True when a copy to the target would, through the targets of other
	// remote transforms, move this node again; r_followed gets this node and
	// the remote transforms the copy would set off.
	bool _copy_comes_back(Vector<RemoteTransform2D *> *r_followed);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stores the path; inside the tree the target is resolved at once (no
	/// copy until this node next moves).
	void set_remote_node(const NodePath &p_remote_node);
	/// The path to the driven node.
	NodePath get_remote_node() const;

	RemoteTransform2D();
};

#endif // VARLO_SCENE_2D_REMOTE_TRANSFORM_2D_H
