/*************************************************************************/
/*  container.h                                                          */
/*************************************************************************/
// Container: the base of every layout control.
//
// A container watches its Control children and, whenever something that
// affects their placement changes, queues one deferred sort. The sort sends
// NOTIFICATION_SORT_CHILDREN, on which each concrete container places its
// children with fit_child_in_rect, and then emits "sort_children". Sorting
// is deferred so any number of changes between two flushes of the message
// queue cost a single layout pass. Main thread only.
#ifndef VARLO_SCENE_GUI_CONTAINER_H
#define VARLO_SCENE_GUI_CONTAINER_H

#include "scene/gui/control.h"

/// Base of the layout controls: deferred, coalesced sorting of children.
class Container : public Control {
	OBJ_TYPE(Container, Control);

	/// A deferred sort is queued and has not finished yet.
	bool pending_sort = false;

	/// Target of the child signals: grows the container when needed, re-sorts.
	void _child_minsize_changed();
	/// The deferred sort itself.
	void _sort_children();
	/// Script entry of fit_child_in_rect: takes any object, refuses non-controls.
	void _fit_child_in_rect_bind(Object *p_child, const Rect2 &p_rect);

protected:
	virtual void add_child_notify(Node *p_child) override;
	virtual void remove_child_notify(Node *p_child) override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// A child's combined minimum size as the layouts read it: a component
	/// that is not finite reads as 0 and the rest stays within 2^20, so sums
	/// over many children of bad minimums never overflow whole pixels.
	static Size2 _child_minimum_size(const Control *p_child);

	enum {
		NOTIFICATION_SORT_CHILDREN = 50 ///< place the children now
	};

	/// Places a child of this container in p_rect (container coordinates),
	/// centred at its minimum size on an axis whose flags lack SIZE_FILL.
	void fit_child_in_rect(Control *p_child, const Rect2 &p_rect);
	/// Queues one deferred sort; ignored outside the tree or when one is queued.
	void queue_sort();

	Container();
};

#endif // VARLO_SCENE_GUI_CONTAINER_H
