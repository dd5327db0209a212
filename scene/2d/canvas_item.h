/*************************************************************************/
/*  canvas_item.h                                                        */
/*************************************************************************/
// CanvasItem: the base of every node drawn in 2D (Node2D and its family, and
// every GUI Control), and CanvasItemMaterial, the resource that gives such
// nodes a custom canvas-item shader.
//
// Each item owns one visual-server canvas item for its whole life and keeps
// it in step: where it hangs in the server's item tree (under the parent item,
// or directly under a canvas for a "root item"), its own visible flag,
// opacity, self opacity, blend mode, light mask, material and behind-parent
// flag. Setters forward at once, also outside the tree, so the values hold
// after entering.
//
// Drawing is retained: update() queues one deferred redraw through the
// MessageQueue; the redraw clears the server's command list and rebuilds it
// from NOTIFICATION_DRAW, the "draw" signal and the script's "_draw". The
// draw_* operations work only inside that redraw.
//
// The global transform is cached and invalidated top-down when an item's own
// transform changes; the change notification is deferred to the scene tree's
// transform-change flush, once per item per flush.
//
// Code layout:
//   canvas_item.cpp .......... tree and canvas attachment, visibility, redraw,
//                              transforms, setters
//   canvas_item_draw.cpp ..... drawing operations, coordinate queries, bindings
//   canvas_item_material.cpp . CanvasItemMaterial
//
// Main thread only.
#ifndef VARLO_SCENE_2D_CANVAS_ITEM_H
#define VARLO_SCENE_2D_CANVAS_ITEM_H

#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/os/input_event.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "scene/main/node.h"
#include "scene/resources/shader.h"
#include "scene/resources/texture.h"
#include "scene/resources/world_2d.h"
#include "servers/visual_server.h"

class CanvasLayer;
class Font;
class StyleBox;

/// The 2D material resource: a canvas-item shader, its parameter values
/// (kept by the server) and how 2D lights treat the items that use it.
class CanvasItemMaterial : public Resource {
	OBJ_TYPE(CanvasItemMaterial, Resource);

public:
	/// Light interaction; same numbers as VisualServer::CanvasItemShadingMode.
	enum ShadingMode : int {
		SHADING_NORMAL,
		SHADING_UNSHADED,
		SHADING_ONLY_LIGHT,
	};

private:
	RID material; // the server material, owned
	Ref<Shader> shader; // null or a canvas-item shader
	ShadingMode shading_mode = SHADING_NORMAL;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	/// Refuses a shader of any mode but canvas item; emits "changed".
	void set_shader(const Ref<Shader> &p_shader);
	/// The shader, or null.
	Ref<Shader> get_shader() const;
	/// Sets a uniform by its own name (no prefix); nil removes the value.
	void set_shader_param(const StringName &p_param, const Variant &p_value);
	/// A uniform's value, or the shader's default when none is stored.
	Variant get_shader_param(const StringName &p_param) const;
	/// Stores the mode (0..2; others are refused) and passes it on.
	void set_shading_mode(ShadingMode p_mode);
	/// The shading mode.
	ShadingMode get_shading_mode() const;

	/// The server material.
	RID get_rid() const override;
	/// Completion: the uniform names, quoted, for the parameter accessors.
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	CanvasItemMaterial();
	~CanvasItemMaterial() override;
};

/// Abstract base of every node drawn on a 2D canvas.
class CanvasItem : public Node {
	OBJ_TYPE(CanvasItem, Node);

public:
	/// Same order and numbers as VisualServer::MaterialBlendMode.
	enum BlendMode : int {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
	};

	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 29, // deferred to the tree's flush
		NOTIFICATION_DRAW = 30, // inside a redraw
		NOTIFICATION_VISIBILITY_CHANGED = 31,
		NOTIFICATION_ENTER_CANVAS = 32,
		NOTIFICATION_EXIT_CANVAS = 33, // sent reversed
		NOTIFICATION_LOCAL_TRANSFORM_CHANGED = 35, // immediate, from subclasses
	};

private:
	SelfList<Node> xform_change; // link into SceneTree::xform_change_list
	RID canvas_item; // the server item, owned
	String group; // "root_canvas<id>" while a root item, else empty
	CanvasLayer *canvas_layer = nullptr; // root items only; not owned
	float opacity = 1;
	float self_opacity = 1;
	List<CanvasItem *> children_items; // child items inside the tree, entry order
	List<CanvasItem *>::Element *C = nullptr; // entry in the parent's list
	BlendMode blend_mode = BLEND_MODE_MIX;
	int light_mask = 1;
	bool first_draw = false;
	bool hidden = false;
	bool pending_update = false;
	bool toplevel = false;
	bool pending_children_sort = false;
	bool drawing = false;
	bool block_transform_notify = false;
	bool behind = false;
	bool use_parent_material = false;
	Ref<CanvasItemMaterial> material;
	mutable Matrix32 global_transform;
	mutable bool global_invalid = true;

	void _enter_canvas();
	void _exit_canvas();
	void _propagate_visibility_changed(bool p_visible);
	void _notify_transform(CanvasItem *p_node);
	void _queue_sort_children();
	void _sort_children();
	void _raise_self();
	void _update_callback();
	void _set_visible_(bool p_visible);
	bool _is_visible_() const;
	void _set_on_top(bool p_on_top);
	bool _is_on_top() const;

protected:
	/// Runs the re-ordering of the server's child items if one is queued.
	/// It is queued as a deferred call of "_sort_children" by name; a
	/// subclass that binds a method of its own under that name (Container
	/// does, for its layout) receives the call instead and runs this first.
	void _sort_children_if_queued();
	/// Subclasses call this whenever their item rectangle changes.
	void item_rect_changed();
	/// Subclasses call this after changing their local transform.
	void _notify_transform() {
		if (!is_inside_tree())
			return;
		_notify_transform(this);
		if (!block_transform_notify)
			notification(NOTIFICATION_LOCAL_TRANSFORM_CHANGED);
	}
	void _notification(int p_what);
	static void _bind_methods();

public:
	// ---- editing hooks ----
	/// Editor state; empty in the base.
	virtual Variant edit_get_state() const;
	/// Restores editor state; nothing in the base.
	virtual void edit_set_state(const Variant &p_state);
	/// Fits the item onto a rectangle; nothing in the base.
	virtual void edit_set_rect(const Rect2 &p_edit_rect);
	/// Rotates by p_rot radians; nothing in the base.
	virtual void edit_rotate(float p_rot);
	/// (-1, -1) in the base: no minimum.
	virtual Size2 edit_get_minimum_size() const;

	/// The rectangle the item occupies in local coordinates.
	virtual Rect2 get_item_rect() const = 0;
	/// The local transform relative to the parent item.
	virtual Matrix32 get_transform() const = 0;
	/// Cached product of the parent items' transforms and this one's.
	virtual Matrix32 get_global_transform() const;
	/// Global transform with the canvas layer's transform on the left.
	virtual Matrix32 get_global_transform_with_canvas() const;

	// ---- hierarchy ----
	/// Null for a top-level item, else the parent when it is a CanvasItem.
	CanvasItem *get_parent_item() const;
	/// The root item of this item's branch (possibly the item itself).
	CanvasItem *get_toplevel() const;
	/// The server canvas item.
	RID get_canvas_item() const;

	// ---- visibility ----
	/// False outside the tree or when this or a parent item is hidden.
	bool is_visible() const;
	/// The own hidden flag only.
	bool is_hidden() const;
	/// Clears the hidden flag, notifies and redraws what became visible.
	void show();
	/// Sets the hidden flag, notifies what became invisible.
	void hide();

	/// Queues one deferred redraw; nothing outside the tree.
	void update();

	/// Detaches from the parent item's place in the server and hangs the
	/// item directly under the canvas (or back).
	void set_as_toplevel(bool p_toplevel);
	/// The top-level flag.
	bool is_set_as_toplevel() const;

	// ---- server state ----
	/// 0..4; other values are refused.
	void set_blend_mode(BlendMode p_blend_mode);
	/// The blend mode.
	BlendMode get_blend_mode() const;
	/// Mask matched against 2D lights' item masks.
	void set_light_mask(int p_light_mask);
	/// The light mask.
	int get_light_mask() const;
	/// Opacity of the item and everything under it; not clamped.
	void set_opacity(float p_opacity);
	/// The opacity.
	float get_opacity() const;
	/// Opacity of the item's own commands; not clamped.
	void set_self_opacity(float p_self_opacity);
	/// The self opacity.
	float get_self_opacity() const;
	/// Draws behind the parent item (server on-top false).
	void set_draw_behind_parent(bool p_enable);
	/// The behind flag.
	bool is_draw_behind_parent_enabled() const;
	/// The item's own material; null for none.
	void set_material(const Ref<CanvasItemMaterial> &p_material);
	/// The own material.
	Ref<CanvasItemMaterial> get_material() const;
	/// Let the server use the nearest ancestor's material.
	void set_use_parent_material(bool p_use_parent_material);
	/// The use-parent flag.
	bool get_use_parent_material() const;

	/// Keeps transform changes from queuing notifications (for bodies whose
	/// server writes their transform back).
	void set_block_transform_notify(bool p_enable);
	/// The block flag.
	bool is_block_transform_notify_enabled() const;

	// ---- drawing (only inside a redraw) ----
	/// A line of width p_width.
	void draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0);
	/// A filled rectangle.
	void draw_rect(const Rect2 &p_rect, const Color &p_color);
	/// A filled circle.
	void draw_circle(const Point2 &p_pos, float p_radius, const Color &p_color);
	/// The whole texture at its own size, top-left at p_pos.
	void draw_texture(const Ref<Texture> &p_texture, const Point2 &p_pos);
	/// The texture stretched over p_rect, or repeated when p_tile.
	void draw_texture_rect(const Ref<Texture> &p_texture, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false);
	/// The texture region p_src_rect (texture pixels) stretched over p_rect.
	void draw_texture_rect_region(const Ref<Texture> &p_texture, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false);
	/// The style box over p_rect.
	void draw_style_box(const Ref<StyleBox> &p_style_box, const Rect2 &p_rect);
	/// Points, lines or triangles by point count, with per-point colours.
	void draw_primitive(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture = Ref<Texture>(), float p_width = 1);
	/// A polygon triangulated by the server.
	void draw_polygon(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs = Vector<Point2>(), const Ref<Texture> &p_texture = Ref<Texture>());
	/// A polygon of one colour.
	void draw_colored_polygon(const Vector<Point2> &p_points, const Color &p_color, const Vector<Point2> &p_uvs = Vector<Point2>(), const Ref<Texture> &p_texture = Ref<Texture>());
	/// Text from the left end of the baseline; p_clip_w -1 for no clip.
	void draw_string(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1, 1), int p_clip_w = -1);
	/// One character; returns its advance, 0 on failure.
	float draw_char(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_char, const String &p_next = "", const Color &p_modulate = Color(1, 1, 1, 1));
	/// Transform for the commands recorded after it (replaces, not composes).
	void draw_set_transform(const Point2 &p_offset, float p_rot, const Size2 &p_scale);

	// ---- coordinates ----
	/// The canvas layer's transform, or the viewport's canvas transform.
	Matrix32 get_canvas_transform() const;
	/// Canvas coordinates to window pixels.
	Matrix32 get_viewport_transform() const;
	/// The viewport's visible rectangle.
	Rect2 get_viewport_rect() const;
	/// The canvas the item draws on; empty outside the tree.
	RID get_canvas() const;
	/// The world of the item's canvas; null outside the tree.
	Ref<World2D> get_world_2d() const;
	/// The server viewport of the item's viewport.
	RID get_viewport_rid() const;
	/// The mouse in canvas coordinates.
	Vector2 get_global_mouse_pos() const;
	/// The mouse in the item's local coordinates.
	Vector2 get_local_mouse_pos() const;
	/// A copy of p_event with its positions in local coordinates.
	InputEvent make_input_local(const InputEvent &p_event) const;

	CanvasItem();
	~CanvasItem() override;
};

#endif // VARLO_SCENE_2D_CANVAS_ITEM_H
