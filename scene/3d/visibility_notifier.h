/*************************************************************************/
/*  visibility_notifier.h                                                */
/*************************************************************************/
// VisibilityNotifier: a box in the node's own space, handed (in world
// space) to its World's visibility indexer, which calls back once per
// camera that starts or stops seeing it. The notifier keeps the set of
// cameras that see it and brackets their signals with "enter_screen" and
// "exit_screen".
//
// VisibilityEnabler: on entering the tree it finds the rigid bodies that
// never sleep on their own and the animation players of its scene, and
// keeps them asleep or inactive while no camera sees its box. The classes
// are reached by name so that this node does not depend on the physics or
// animation nodes.
#ifndef VARLO_SCENE_3D_VISIBILITY_NOTIFIER_H
#define VARLO_SCENE_3D_VISIBILITY_NOTIFIER_H

#include "core/map.h"
#include "core/set.h"
#include "scene/3d/spatial.h"

class Camera;

/// Tells when its box enters and leaves the cameras' view.
class VisibilityNotifier : public Spatial {
	OBJ_TYPE(VisibilityNotifier, Spatial);

	Set<Camera *> cameras;
	AABB aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));

	AABB _world_aabb() const;

protected:
	virtual void _screen_enter() {}
	virtual void _screen_exit() {}

	void _notification(int p_what);
	static void _bind_methods();

public:
	/// An equal box changes nothing.
	void set_aabb(const AABB &p_aabb);
	AABB get_aabb() const { return aabb; }
	bool is_on_screen() const { return cameras.size() != 0; }

	/// The indexer's calls.
	void _enter_camera(Camera *p_camera);
	void _exit_camera(Camera *p_camera);

	VisibilityNotifier() {}
};

/// Freezes bodies and pauses animations while off screen.
class VisibilityEnabler : public VisibilityNotifier {
	OBJ_TYPE(VisibilityEnabler, VisibilityNotifier);

public:
	enum Enabler : int {
		ENABLER_PAUSE_ANIMATIONS = 0,
		ENABLER_FREEZE_BODIES = 1,
		ENABLER_MAX = 2,
	};

private:
	bool visible = false;
	Map<Node *, Variant> nodes;
	bool enabler[ENABLER_MAX] = { true, true };

	bool _is_managed_kind(Node *p_node, Variant &r_value) const;
	void _find_nodes(Node *p_node);
	void _change_node_state(Node *p_node, bool p_enabled);
	void _node_removed(Node *p_node);

protected:
	void _screen_enter() override;
	void _screen_exit() override;

	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Takes effect at the next entry into the tree.
	void set_enabler(Enabler p_enabler, bool p_enable);
	bool is_enabler_enabled(Enabler p_enabler) const;

	VisibilityEnabler() {}
};

#endif // VARLO_SCENE_3D_VISIBILITY_NOTIFIER_H
