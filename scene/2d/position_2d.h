/*************************************************************************/
/*  position_2d.h                                                        */
/*************************************************************************/
// Position2D: a bare marker of a point in a 2D scene. It exists for its
// transform alone; the cross it draws shows only while the scene tree runs
// with the editor hint, so a running game sees nothing of it.
#ifndef VARLO_SCENE_2D_POSITION_2D_H
#define VARLO_SCENE_2D_POSITION_2D_H

#include "scene/2d/node_2d.h"

/// A point marker; draws a small cross under the editor hint only.
class Position2D : public Node2D {
	OBJ_TYPE(Position2D, Node2D);

	void _draw_cross();

protected:
	void _notification(int p_what);

public:
	/// (-10, -10, 20, 20), whether or not the cross is drawn, so that
	/// editing tools can pick the marker.
	Rect2 get_item_rect() const override;

	Position2D();
};

#endif // VARLO_SCENE_2D_POSITION_2D_H
