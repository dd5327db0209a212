/*************************************************************************/
/*  rasterizer_canvas_item.cpp                                           */
/*************************************************************************/
// Bounds and ownership of a 2D item's draw commands.
#include "servers/visual/rasterizer_canvas_item.h"

#include "core/os/memory.h"

// The box around every point; false (and r_rect untouched) without a first
// point to start from.
static bool canvas_item_points_bounds(const Vector<Point2> &p_points, Rect2 &r_rect) {
	if (p_points.size() == 0)
		return false;
	r_rect = Rect2(p_points[0], Size2());
	for (int i = 1; i < p_points.size(); i++)
		r_rect.expand_to(p_points[i]);
	return true;
}

// What one command draws, in the coordinates it is drawn in (before any
// transform command); false when it draws nothing that has a position.
static bool canvas_item_command_bounds(const Rasterizer::CanvasItem::Command *p_cmd, Rect2 &r_rect) {
	typedef Rasterizer::CanvasItem CI;
	switch (p_cmd->type) {
		case CI::Command::TYPE_LINE: {
			const CI::CommandLine *line = static_cast<const CI::CommandLine *>(p_cmd);
			r_rect = Rect2(line->from, Size2());
			r_rect.expand_to(line->to);
			return true;
		}
		case CI::Command::TYPE_RECT: {
			r_rect = static_cast<const CI::CommandRect *>(p_cmd)->rect;
			return true;
		}
		case CI::Command::TYPE_STYLE: {
			r_rect = static_cast<const CI::CommandStyle *>(p_cmd)->rect;
			return true;
		}
		case CI::Command::TYPE_PRIMITIVE: {
			return canvas_item_points_bounds(static_cast<const CI::CommandPrimitive *>(p_cmd)->points, r_rect);
		}
		case CI::Command::TYPE_POLYGON: {
			// Every point counts, whatever the indices draw: the cheaper bound
			// is still a bound.
			return canvas_item_points_bounds(static_cast<const CI::CommandPolygon *>(p_cmd)->points, r_rect);
		}
		case CI::Command::TYPE_POLYGON_PTR: {
			// The arrays are borrowed and carry no length: count is all there is.
			const CI::CommandPolygonPtr *poly = static_cast<const CI::CommandPolygonPtr *>(p_cmd);
			if (poly->count <= 0 || !poly->points)
				return false;
			if (poly->indices) {
				r_rect = Rect2(poly->points[poly->indices[0]], Size2());
				for (int i = 1; i < poly->count; i++)
					r_rect.expand_to(poly->points[poly->indices[i]]);
			} else {
				r_rect = Rect2(poly->points[0], Size2());
				for (int i = 1; i < poly->count; i++)
					r_rect.expand_to(poly->points[i]);
			}
			return true;
		}
		case CI::Command::TYPE_CIRCLE: {
			const CI::CommandCircle *circle = static_cast<const CI::CommandCircle *>(p_cmd);
			r_rect = Rect2(circle->pos - Vector2(circle->radius, circle->radius), Size2(circle->radius * 2, circle->radius * 2));
			return true;
		}
		case CI::Command::TYPE_TRANSFORM:
		case CI::Command::TYPE_BLEND_MODE:
		case CI::Command::TYPE_CLIP_IGNORE:
			// State changes for the commands that follow: nothing is drawn
			// here, and merging a rectangle at the origin would grow a
			// clipping item's clip area to its origin.
			return false;
	}
	return false;
}

const Rect2 &Rasterizer::CanvasItem::get_rect() const {
	if (custom_rect || !rect_dirty)
		return rect;

	rect = Rect2();
	// Drawing keeps a transform command in force for every command after it
	// until the next one, so the bounds do too.
	const Matrix32 *xf = nullptr;
	bool first = true;
	for (int i = 0; i < commands.size(); i++) {
		const Command *cmd = commands[i];
		if (cmd->type == Command::TYPE_TRANSFORM) {
			xf = &static_cast<const CommandTransform *>(cmd)->xform;
			continue;
		}
		Rect2 r;
		if (!canvas_item_command_bounds(cmd, r))
			continue;
		if (xf)
			r = xf->xform(r);
		if (first) {
			rect = r;
			first = false;
		} else {
			rect = rect.merge(r);
		}
	}

	rect_dirty = false;
	return rect;
}

void Rasterizer::CanvasItem::clear() {
	for (int i = 0; i < commands.size(); i++)
		memdelete(commands[i]);
	commands.clear();
	clip = false;
	rect_dirty = true;
	final_clip_owner = nullptr;
	material_owner = nullptr;
}

Rasterizer::CanvasItem::~CanvasItem() {
	clear();
	if (copy_back_buffer)
		memdelete(copy_back_buffer);
}
