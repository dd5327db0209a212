/*************************************************************************/
/*  inner_child.h                                                        */
/*************************************************************************/
// InnerChild: a widget's handle on a node it made for itself (a spin box's
// field, a menu button's menu, a dialog's label and buttons, a container's
// scroll bars).
//
// Such a child is the widget's own, but a script reaches it through a bound
// getter or get_child and may free it; the widget then lives on without it.
// The handle names the child by instance ID as well as by address, so a
// freed child reads as null and the widget never touches freed memory. A
// widget reads its handles through get() at each use and treats a null one
// as a broken widget: the call it is in reports and does nothing (the
// error macros), or draws and lays out without that part.
//
// There is no operator->: a use must take the pointer and check it.
#ifndef VARLO_SCENE_GUI_INNER_CHILD_H
#define VARLO_SCENE_GUI_INNER_CHILD_H

#include "core/object.h"

template <class T>
class InnerChild {
	T *child = nullptr;
	ObjectID id = 0; ///< the child's instance ID; 0 for none

public:
	InnerChild() {}
	InnerChild(T *p_child) { *this = p_child; }

	/// Takes p_child (or none, for null) as the handled child.
	InnerChild &operator=(T *p_child) {
		child = p_child;
		id = p_child ? p_child->get_instance_ID() : 0;
		return *this;
	}

	/// The child, or null once it was deleted (or never set).
	T *get() const { return ObjectDB::is_live(id, child) ? child : nullptr; }
	operator T *() const { return get(); }
};

#endif // VARLO_SCENE_GUI_INNER_CHILD_H
