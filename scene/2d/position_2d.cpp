/*************************************************************************/
/*  position_2d.cpp                                                      */
/*************************************************************************/
// The cross is the only content; see position_2d.h.
#include "scene/2d/position_2d.h"

#include "scene/main/scene_tree.h"

// Draws a cross reaching 10 units from the node's origin each way, reddish along x and greenish
// along y, when a draw comes inside a tree with the editor hint.
void Position2D::_draw_cross() {
	draw_line(Point2(-10, 0), Point2(10, 0), Color(1, 0.5, 0.5, 1));
	draw_line(Point2(0, -10), Point2(0, 10), Color(0.5, 1, 0.5, 1));
}

Rect2 Position2D::get_item_rect() const {
	return Rect2(Point2(-10, -10), Size2(20, 20));
}

void Position2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			update();
		} break;
		case NOTIFICATION_DRAW: {
			// The editor check below goes through get_tree(), so a draw outside the tree ends
			// first.
			if (!is_inside_tree())
				break;
			if (get_tree()->is_editor_hint())
				_draw_cross();
		} break;
	}
}

Position2D::Position2D() {
}
