/*************************************************************************/
/*  y_sort.h                                                             */
/*************************************************************************/
// YSort: a Node2D whose direct children are drawn in ascending order of
// their own y position rather than in child order, so that what stands lower
// on the screen covers what stands above it. The ordering itself is done by
// the visual server on the node's canvas item.
#ifndef VARLO_SCENE_2D_Y_SORT_H
#define VARLO_SCENE_2D_Y_SORT_H

#include "scene/2d/node_2d.h"

/// Draws its direct children sorted by y while enabled (the default).
class YSort : public Node2D {
	OBJ_TYPE(YSort, Node2D);

	bool sort_enabled = true;

protected:
	static void _bind_methods();

public:
	/// Stores the flag and hands it to the server every time.
	void set_sort_enabled(bool p_enabled);
	/// The flag.
	bool is_sort_enabled() const;

	YSort();
};

#endif // VARLO_SCENE_2D_Y_SORT_H
