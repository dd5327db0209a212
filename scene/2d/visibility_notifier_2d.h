/*************************************************************************/
/*  visibility_notifier_2d.h                                             */
/*************************************************************************/
// VisibilityNotifier2D and VisibilityEnabler2D: 2D nodes that learn when a
// rectangle of theirs comes into view of a viewport.
//
// The notifier does not test visibility itself. It registers its global
// bounding rectangle with the visibility index of its 2D world (World2D and
// its SpatialIndexer2D), keeps it current as the node moves, and the index
// calls it back when the viewports' rectangles start or stop sharing grid
// cells of 100 units with it: "enter_viewport"/"exit_viewport" per viewport,
// "enter_screen"/"exit_screen" for the first and the last one.
//
// The enabler uses those callbacks to save work: on entering the tree it
// collects the animation players, the rigid bodies that would not sleep on
// their own and the 2D particle systems of its scene instance, switches them
// off, and switches them on while it is on screen. Leaving the tree always
// leaves them on. Bodies and animation players are reached through their
// registered methods by class name (get_mode, is_able_to_sleep and
// set_sleeping of a RigidBody2D, set_active of an AnimationPlayer), so that
// this node does not depend on the physics and animation nodes; particles
// are the 2D nodes' own and are switched directly. Main thread only.
#ifndef VARLO_SCENE_2D_VISIBILITY_NOTIFIER_2D_H
#define VARLO_SCENE_2D_VISIBILITY_NOTIFIER_2D_H

#include "core/map.h"
#include "core/set.h"
#include "scene/2d/node_2d.h"

class Viewport;

/// Tells when its rectangle enters and leaves the view of viewports.
class VisibilityNotifier2D : public Node2D {
	OBJ_TYPE(VisibilityNotifier2D, Node2D);

	Set<Viewport *> viewports;
	Rect2 rect = Rect2(-10, -10, 20, 20);

	// rect through the global transform, as an axis-aligned box.
	Rect2 _global_rect() const;

protected:
	/// The first viewport started seeing the node; nothing here.
	virtual void _screen_enter() {}
	/// The last viewport stopped seeing the node; nothing here.
	virtual void _screen_exit() {}

	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Called by the visibility index: p_viewport started seeing the node.
	void _enter_viewport(Viewport *p_viewport);
	/// Called by the visibility index: p_viewport stopped seeing the node.
	void _exit_viewport(Viewport *p_viewport);

	/// The watched rectangle in local coordinates.
	void set_rect(const Rect2 &p_rect);
	/// The watched rectangle.
	Rect2 get_rect() const;
	/// True while at least one viewport sees the node.
	bool is_on_screen() const;

	/// The watched rectangle.
	Rect2 get_item_rect() const override;

	VisibilityNotifier2D();
};

/// A notifier that switches the busy nodes of its scene off while it is
/// off screen.
class VisibilityEnabler2D : public VisibilityNotifier2D {
	OBJ_TYPE(VisibilityEnabler2D, VisibilityNotifier2D);

public:
	/// The kinds of node managed.
	enum Enabler : int {
		ENABLER_PAUSE_ANIMATIONS,
		ENABLER_FREEZE_BODIES,
		ENABLER_PAUSE_PARTICLES,
		ENABLER_MAX
	};

private:
	bool visible = false;
	Map<Node *, Variant> nodes; // the managed nodes, by identity
	bool enabler[ENABLER_MAX] = { true, true, true };

	// Collects p_node and the nodes below it outside other scene instances.
	void _find_nodes(Node *p_node);
	// Whether p_node is of a kind the enabled flags manage.
	bool _is_managed_kind(Node *p_node) const;
	void _change_node_state(Node *p_node, bool p_enabled);
	void _node_removed(Node *p_node);

protected:
	void _screen_enter() override;
	void _screen_exit() override;

	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stores a flag; it takes effect at the next entry into the tree.
	void set_enabler(Enabler p_enabler, bool p_enable);
	/// A flag; false after a report for an index outside the kinds.
	bool is_enabler_enabled(Enabler p_enabler) const;

	VisibilityEnabler2D();
};

#endif // VARLO_SCENE_2D_VISIBILITY_NOTIFIER_2D_H
