/*************************************************************************/
/*  rasterizer_gles2_canvas_commands.cpp                                 */
/*************************************************************************/
// An item's draw commands turned into canvas drawing calls. The unlit pass
// and the light passes walk the same list; the light passes also keep the
// normal-map frame mirrored with flipped rectangles.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "servers/visual/rasterizer_canvas_item.h"

#include <math.h>

namespace {

// Rim points of a drawn circle; one more point is its centre.
const int GLES2_CANVAS_CIRCLE_POINTS = 32;

} // namespace

// The last value sent is kept in normal_flip, so runs of commands with the same flip cost no GL
// call. This holds only while normal_flip matches the bound program: _canvas_item_render_lights
// resets both to (1, 1) whenever its bind switches variant.
void RasterizerGLES2::_canvas_normal_set_flip(const Vector2 &p_flip) {
	if (p_flip == normal_flip)
		return;
	normal_flip = p_flip;
	canvas_shader->set_uniform(CanvasShaderGLES2::NORMAL_FLIP, normal_flip);
}

// The template argument is fixed per pass: false for the unlit pass, true for the light passes, so
// the unlit walk never touches the flip uniform. reclip carries state in and out: it is true while
// a command has the scissor switched off, and it passes from the unlit walk on to the light walks
// of the same item.
template <bool use_normalmap>
void RasterizerGLES2::_canvas_item_render_commands(CanvasItem *p_item, CanvasItem *current_clip, bool &reclip) {
	int cc = p_item->commands.size();
	CanvasItem::Command *const *commands = p_item->commands.ptr();

	for (int i = 0; i < cc; i++) {
		CanvasItem::Command *c = commands[i];
		switch (c->type) {
			case CanvasItem::Command::TYPE_LINE: {
				CanvasItem::CommandLine *line = static_cast<CanvasItem::CommandLine *>(c);
				canvas_draw_line(line->from, line->to, line->color, line->width);
			} break;
			case CanvasItem::Command::TYPE_RECT: {
				CanvasItem::CommandRect *rect = static_cast<CanvasItem::CommandRect *>(c);
				// Mirrored texture coordinates need the normal mirrored on the same axis: a
				// rectangle with only CANVAS_RECT_FLIP_H sends (-1, 1).
				if (use_normalmap)
					_canvas_normal_set_flip(Vector2((rect->flags & CANVAS_RECT_FLIP_H) ? -1 : 1, (rect->flags & CANVAS_RECT_FLIP_V) ? -1 : 1));
				canvas_draw_rect(rect->rect, rect->flags, rect->source, rect->texture, rect->modulate);
			} break;
			case CanvasItem::Command::TYPE_STYLE: {
				CanvasItem::CommandStyle *style = static_cast<CanvasItem::CommandStyle *>(c);
				// The flip outlives the command that set it, so a mirrored rectangle earlier in
				// the list would otherwise mirror these normals too.
				if (use_normalmap)
					_canvas_normal_set_flip(Vector2(1, 1));
				canvas_draw_style_box(style->rect, style->texture, style->margin, style->draw_center != 0, style->color);
			} break;
			case CanvasItem::Command::TYPE_PRIMITIVE: {
				CanvasItem::CommandPrimitive *primitive = static_cast<CanvasItem::CommandPrimitive *>(c);
				if (use_normalmap)
					_canvas_normal_set_flip(Vector2(1, 1));
				canvas_draw_primitive(primitive->points, primitive->colors, primitive->uvs, primitive->texture, primitive->width);
			} break;
			case CanvasItem::Command::TYPE_POLYGON: {
				CanvasItem::CommandPolygon *polygon = static_cast<CanvasItem::CommandPolygon *>(c);
				if (use_normalmap)
					_canvas_normal_set_flip(Vector2(1, 1));
				// Empty arrays go down as null. A colour array of exactly one entry sets the last
				// argument, making that colour serve the whole polygon.
				canvas_draw_polygon(polygon->count,
						polygon->indices.empty() ? nullptr : polygon->indices.ptr(),
						polygon->points.empty() ? nullptr : polygon->points.ptr(),
						polygon->uvs.empty() ? nullptr : polygon->uvs.ptr(),
						polygon->colors.empty() ? nullptr : polygon->colors.ptr(),
						polygon->texture, polygon->colors.size() == 1);
			} break;
			case CanvasItem::Command::TYPE_POLYGON_PTR: {
				CanvasItem::CommandPolygonPtr *polygon = static_cast<CanvasItem::CommandPolygonPtr *>(c);
				if (use_normalmap)
					_canvas_normal_set_flip(Vector2(1, 1));
				canvas_draw_polygon(polygon->count, polygon->indices, polygon->points, polygon->uvs, polygon->colors, polygon->texture, false);
			} break;
			case CanvasItem::Command::TYPE_CIRCLE: {
				CanvasItem::CommandCircle *circle = static_cast<CanvasItem::CommandCircle *>(c);
				// Rim points start at pos + (0, radius) for j = 0 and reach pos + (radius, 0) at j
				// = 8; the centre takes the last slot, index 32.
				Vector2 points[GLES2_CANVAS_CIRCLE_POINTS + 1];
				for (int j = 0; j < GLES2_CANVAS_CIRCLE_POINTS; j++) {
					double angle = 2.0 * Math_PI * j / double(GLES2_CANVAS_CIRCLE_POINTS);
					points[j] = circle->pos + Vector2(float(::sin(angle)), float(::cos(angle))) * circle->radius;
				}
				points[GLES2_CANVAS_CIRCLE_POINTS] = circle->pos;
				// One triangle per rim step, each ending at the centre. The modulo closes the rim:
				// the last triangle is 31, 0, 32.
				int indices[GLES2_CANVAS_CIRCLE_POINTS * 3];
				for (int j = 0; j < GLES2_CANVAS_CIRCLE_POINTS; j++) {
					indices[j * 3 + 0] = j;
					indices[j * 3 + 1] = (j + 1) % GLES2_CANVAS_CIRCLE_POINTS;
					indices[j * 3 + 2] = GLES2_CANVAS_CIRCLE_POINTS;
				}
				// The count given is that of the indices, 96, not of the 33 points.
				canvas_draw_polygon(GLES2_CANVAS_CIRCLE_POINTS * 3, indices, points, nullptr, &circle->color, RID(), true);
			} break;
			case CanvasItem::Command::TYPE_TRANSFORM: {
				CanvasItem::CommandTransform *transform = static_cast<CanvasItem::CommandTransform *>(c);
				// It applies to the commands after it in this walk; the callers put EXTRA_MATRIX
				// back to identity before each walk.
				canvas_set_transform(transform->xform);
			} break;
			case CanvasItem::Command::TYPE_BLEND_MODE: {
				CanvasItem::CommandBlendMode *blend = static_cast<CanvasItem::CommandBlendMode *>(c);
				canvas_set_blend_mode(blend->blend_mode);
			} break;
			case CanvasItem::Command::TYPE_CLIP_IGNORE: {
				CanvasItem::CommandClipIgnore *ci = static_cast<CanvasItem::CommandClipIgnore *>(c);
				// Without a clip the scissor is already off, and a repeated command changes
				// nothing. An item may end with reclip still true: canvas_render_items then sets
				// the scissor again for the items that follow.
				if (current_clip && ci->ignore != reclip) {
					if (ci->ignore) {
						glDisable(GL_SCISSOR_TEST);
						reclip = true;
					} else {
						_canvas_set_scissor(current_clip->final_clip_rect);
						reclip = false;
					}
				}
			} break;
			default:
				break;
		}
	}
}

// The callers are in other source files and the template's body is only here, so both forms must
// be instantiated for them to link.
template void RasterizerGLES2::_canvas_item_render_commands<false>(CanvasItem *p_item, CanvasItem *current_clip, bool &reclip);
template void RasterizerGLES2::_canvas_item_render_commands<true>(CanvasItem *p_item, CanvasItem *current_clip, bool &reclip);
