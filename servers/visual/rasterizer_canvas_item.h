/*************************************************************************/
/*  rasterizer_canvas_item.h                                             */
/*************************************************************************/
// 2D item records: the draw commands of a canvas item, as the server fills
// them and the driver draws them, with their bounds.
//
// The visual server owns every item: its canvas-item operations append
// commands here and keep the per-frame fields current; the driver only reads
// an item, except that it consumes the one-frame ViewportRender request.
// An item owns its commands and its CopyBackBuffer; every other pointer in it
// is a link into records owned elsewhere.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_ITEM_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_ITEM_H

#include "servers/visual/rasterizer.h"

#include "core/color.h"
#include "core/math/math_2d.h"
#include "core/rid.h"
#include "core/vector.h"

/// A 2D item as the driver draws it.
struct Rasterizer::CanvasItem {
	/// Base of every draw command; `type` tells which record it is.
	struct Command {
		/// The concrete command records; the numbers are stable.
		enum Type {
			TYPE_LINE = 0,
			TYPE_RECT = 1,
			TYPE_STYLE = 2,
			TYPE_PRIMITIVE = 3,
			TYPE_POLYGON = 4,
			TYPE_POLYGON_PTR = 5,
			TYPE_CIRCLE = 6,
			TYPE_TRANSFORM = 7,
			TYPE_BLEND_MODE = 8,
			TYPE_CLIP_IGNORE = 9,
		};

		/// Which record this command is; set by each constructor.
		Type type;
		virtual ~Command() {}
	};

	/// A line segment; its width does not widen the bounds.
	struct CommandLine : public Command {
		/// Start point.
		Point2 from;
		/// End point.
		Point2 to;
		/// Line colour.
		Color color;
		/// Line width in pixels; the adder fills it.
		float width = 0;
		CommandLine() { type = TYPE_LINE; }
	};

	/// A rectangle, plain or textured.
	struct CommandRect : public Command {
		/// Where it is drawn; the texture adders keep its size non-negative.
		Rect2 rect;
		/// Texture, or empty for a plain rectangle.
		RID texture;
		/// Colour the texture is multiplied by.
		Color modulate;
		/// Part of the texture drawn when the region flag is set.
		Rect2 source;
		/// Bits of Rasterizer::CanvasRectFlags.
		uint8_t flags = 0;
		CommandRect() { type = TYPE_RECT; }
	};

	/// A nine-patch style box.
	struct CommandStyle : public Command {
		/// Where it is drawn; the margins lie inside it.
		Rect2 rect;
		/// The box's texture.
		RID texture;
		/// Left, top, right and bottom margins; the adder fills them.
		float margin[4] = { 0, 0, 0, 0 };
		/// Non-zero draws the centre patch (a flag kept as a float).
		float draw_center = 1.0;
		/// Colour the texture is multiplied by.
		Color color;
		CommandStyle() { type = TYPE_STYLE; }
	};

	/// A point, line, triangle or quad given by up to four points.
	struct CommandPrimitive : public Command {
		/// Corners, in drawing order.
		Vector<Point2> points;
		/// Texture coordinates, one per point or none.
		Vector<Point2> uvs;
		/// Colours, one per point, one for all, or none.
		Vector<Color> colors;
		/// Texture, or empty.
		RID texture;
		/// Width of a drawn line.
		float width = 1.0;
		CommandPrimitive() { type = TYPE_PRIMITIVE; }
	};

	/// A triangle list held by the command.
	struct CommandPolygon : public Command {
		/// Triangle corners as indices into `points`, or empty.
		Vector<int> indices;
		/// The vertices.
		Vector<Point2> points;
		/// Texture coordinates, one per point or none.
		Vector<Point2> uvs;
		/// Colours, one per point, one for all, or none.
		Vector<Color> colors;
		/// Texture, or empty.
		RID texture;
		/// How many indices are drawn, or vertices when there are no indices.
		int count = 0;
		CommandPolygon() { type = TYPE_POLYGON; }
	};

	/// A triangle list read through the caller's arrays, which the command
	/// borrows: they are neither copied nor freed and must outlive it.
	struct CommandPolygonPtr : public Command {
		/// Triangle corners as indices into `points`, or null.
		const int *indices = nullptr;
		/// The vertices; never null in a command the server made.
		const Point2 *points = nullptr;
		/// Texture coordinates, or null.
		const Point2 *uvs = nullptr;
		/// Colours, or null.
		const Color *colors = nullptr;
		/// Texture, or empty.
		RID texture;
		/// Three times the number of triangles.
		int count = 0;
		CommandPolygonPtr() { type = TYPE_POLYGON_PTR; }
	};

	/// A filled circle.
	struct CommandCircle : public Command {
		/// Centre.
		Point2 pos;
		/// Radius; the adder fills it.
		float radius = 0;
		/// Fill colour.
		Color color;
		CommandCircle() { type = TYPE_CIRCLE; }
	};

	/// Draws the commands that follow through `xform`, relative to the
	/// item's own transform, until the next such command.
	struct CommandTransform : public Command {
		/// The transform of the following commands.
		Matrix32 xform;
		CommandTransform() { type = TYPE_TRANSFORM; }
	};

	/// Draws the commands that follow with another blend mode.
	struct CommandBlendMode : public Command {
		/// The blend mode of the following commands.
		VisualServer::MaterialBlendMode blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
		CommandBlendMode() { type = TYPE_BLEND_MODE; }
	};

	/// Lets the commands that follow ignore the item's clipping, or obey it
	/// again.
	struct CommandClipIgnore : public Command {
		/// True ignores the clipping from here on.
		bool ignore = false;
		CommandClipIgnore() { type = TYPE_CLIP_IGNORE; }
	};

	/// One frame's request to draw a viewport inside the item; the driver
	/// uses it once and deletes it.
	struct ViewportRender {
		/// The server whose viewport is drawn.
		VisualServer *owner = nullptr;
		/// The viewport to draw, opaque to the driver.
		void *udata = nullptr;
		/// Where to draw it, in window pixels.
		Rect2 rect;
	};

	/// Request to copy the screen into the back buffer before the item is
	/// drawn, so its material can read what lies beneath.
	struct CopyBackBuffer {
		/// The part of the item to copy, in item coordinates.
		Rect2 rect;
		/// That part in screen coordinates, clipped; rewritten every frame.
		Rect2 screen_rect;
		/// Copy the whole screen (`rect` was the empty rectangle).
		bool full = false;
	};

	/// Transform relative to the parent.
	Matrix32 xform;
	/// Clip the item's drawing and its children to its bounds.
	bool clip = false;
	/// Hidden items and their children are not drawn.
	bool visible = true;
	/// Drawn over the parent; false draws it before the parent.
	bool ontop = true;
	/// Blend mode of the item's drawing.
	VisualServer::MaterialBlendMode blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
	/// Bits matched against the item masks of 2D lights.
	int light_mask = 1;
	/// The draw commands in drawing order; owned by the item.
	Vector<Command *> commands;
	/// `rect` is the caller's and never computed.
	bool custom_rect = false;
	/// `rect` must be computed again from the commands; get_rect clears it.
	mutable bool rect_dirty = true;
	/// The cached or custom bounds, in the item's coordinates.
	mutable Rect2 rect;
	/// Next item of the same z level; rebuilt every frame.
	CanvasItem *next = nullptr;
	/// The item's 2D material; not owned.
	CanvasItemMaterial *material = nullptr;
	/// Screen copy to make before drawing; owned by the item.
	CopyBackBuffer *copy_back_buffer = nullptr;

	// Written by the server each frame before drawing; the driver only reads
	// them (and consumes vp_render).

	/// Opacity to draw with.
	float final_opacity = 1.0;
	/// From item coordinates to viewport coordinates.
	Matrix32 final_transform;
	/// The clipping rectangle in force.
	Rect2 final_clip_rect;
	/// The item whose bounds clip this one (itself when it clips); null when
	/// nothing clips.
	CanvasItem *final_clip_owner = nullptr;
	/// The ancestor whose material applies when the parent's is used; null
	/// for the item's own.
	CanvasItem *material_owner = nullptr;
	/// Viewport to draw inside the item this frame.
	ViewportRender *vp_render = nullptr;
	/// The item's textures are distance fields.
	bool distance_field = false;
	/// Bounds through final_transform, less the clipping rectangle's position.
	Rect2 global_rect_cache;

	/// The item's bounds in its own coordinates: the union of what its
	/// commands draw, computed on demand and cached until a drawing command
	/// or clear() makes it dirty; the custom rectangle when one is set.
	const Rect2 &get_rect() const;

	/// Deletes every command and resets what depends on them: the bounds
	/// become dirty, clipping is off and the per-frame owners are cleared.
	void clear();

	CanvasItem() {}
	virtual ~CanvasItem();

	// Commands and the back-buffer request are owned: a copy would free
	// them twice.
	CanvasItem(const CanvasItem &) = delete;
	CanvasItem &operator=(const CanvasItem &) = delete;
};

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_CANVAS_ITEM_H
