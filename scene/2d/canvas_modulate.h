/*************************************************************************/
/*  canvas_modulate.h                                                    */
/*************************************************************************/
// CanvasModulate: tints the whole canvas the node is on. The colour belongs
// to the canvas (one per canvas in the visual server); the node writes it on
// entering the canvas, when the colour changes inside the tree, and resets it
// to white on leaving, so several of them on one canvas overwrite each other
// (the last writer wins, the first to leave clears). Main thread only.
#ifndef VARLO_SCENE_2D_CANVAS_MODULATE_H
#define VARLO_SCENE_2D_CANVAS_MODULATE_H

#include "scene/2d/node_2d.h"

/// Multiplies everything drawn on its canvas by one colour.
class CanvasModulate : public Node2D {
	OBJ_TYPE(CanvasModulate, Node2D);

	Color color = Color(1, 1, 1, 1);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stores the tint; inside the tree the canvas takes it at once.
	void set_color(const Color &p_color);
	/// The stored tint.
	Color get_color() const;

	CanvasModulate();
};

#endif // VARLO_SCENE_2D_CANVAS_MODULATE_H
