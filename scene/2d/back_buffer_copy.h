/*************************************************************************/
/*  back_buffer_copy.h                                                   */
/*************************************************************************/
// BackBufferCopy: asks the visual server to copy what is on screen so far
// into the back buffer where the node's canvas item is drawn, so later items
// can read the screen behind them in their shaders. The node only sets up
// its own canvas item; the copy is the server's. Main thread only.
#ifndef VARLO_SCENE_2D_BACK_BUFFER_COPY_H
#define VARLO_SCENE_2D_BACK_BUFFER_COPY_H

#include "scene/2d/node_2d.h"

/// A screen-to-back-buffer copy request carried by the node's canvas item.
class BackBufferCopy : public Node2D {
	OBJ_TYPE(BackBufferCopy, Node2D);

public:
	/// What is copied.
	enum CopyMode : int32_t {
		COPY_MODE_DISALED,
		COPY_MODE_RECT,
		COPY_MODE_VIEWPORT,
	};

private:
	Rect2 rect = Rect2(-100, -100, 200, 200);
	CopyMode copy_mode = COPY_MODE_RECT;

	void _update_copy_mode();

protected:
	static void _bind_methods();

public:
	/// Area copied in COPY_MODE_RECT, in node space; empty means the viewport.
	void set_rect(const Rect2 &p_rect);
	/// The area.
	Rect2 get_rect() const;
	/// Stores any value; one outside the enumeration leaves the server's
	/// request as the last valid mode set it.
	void set_copy_mode(CopyMode p_mode);
	/// The mode as stored.
	CopyMode get_copy_mode() const;

	/// The rect, in every mode.
	Rect2 get_item_rect() const override;

	BackBufferCopy();
};

#endif // VARLO_SCENE_2D_BACK_BUFFER_COPY_H
