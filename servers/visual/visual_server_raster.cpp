/*************************************************************************/
/*  visual_server_raster.cpp                                             */
/*************************************************************************/
// VisualServerRaster: construction, init and finish, the change counter,
// the small pass-through operations, and what is drawn straight onto the
// window outside every viewport (cursors, black bars, boot image).
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.
#include "servers/visual/visual_server_raster.h"

#include "core/globals.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/print_string.h"

// Ties the visual server to its rasterizer from start-up to shutdown and paints what lies on the
// window itself. The constructor hooks in the viewport callback and the octree pool, init then
// readies the rasterizer and makes the default cursor, and finish frees what is left before the
// rasterizer shuts down. Cursor and margin setters only store state, which
// _draw_cursors_and_margins later turns into canvas rectangles, while set_boot_image draws a
// complete frame at once.
BalloonAllocator<64, 8> *VisualServerRaster::OctreeAllocator::allocator = nullptr;

// The default cursor: a white arrow with a black outline whose tip is the
// top-left pixel; magenta reads back as transparent.
static const char *visual_server_raster_cursor_xpm[] = {
	"16 16 4 1",
	"B c #000000",
	"W c #FFFFFF",
	"- c #FF00FF",
	". c #808080",
	"BBB-------------",
	"BWBBB-----------",
	"BWWWBBB---------",
	"BWWWWWBBBB------",
	"BWWWWWWWWBBB----",
	"BWWWWWWWWWWBBB--",
	"BWWWWWWWWWWWWBB-",
	"BWWWWWWWWWWWWWBB",
	"BWWWWWWWWWWWWBB-",
	"BWWWWWWWWWWWBB--",
	"BWWWWWWWWWBBB---",
	"BWWWBBBBBWWBB---",
	"BBBBB---BWWWBB--",
	"--------BBWWWBB-",
	"---------BBWWWB-",
	"----------BBBBB-",
	nullptr
};

/* ---------------------------------------------------------------------- */
/* Lifecycle                                                              */
/* ---------------------------------------------------------------------- */

VisualServerRaster::VisualServerRaster(Rasterizer *p_rasterizer) {
	rasterizer = p_rasterizer;
	rasterizer->draw_viewport_func = _render_canvas_item_viewport;
	for (int i = 0; i < 4; i++)
		black_margin[i] = 0;
	// The pool pointer is static, so the server constructed last supplies the pool for all
	// octrees; the destructor clears it only if it still points here.
	OctreeAllocator::allocator = &octree_allocator;
}

VisualServerRaster::~VisualServerRaster() {
	// The pool dies with this server; a later server installs its own.
	if (OctreeAllocator::allocator == &octree_allocator)
		OctreeAllocator::allocator = nullptr;
}

void VisualServerRaster::init() {
	// Comes first because the cursor texture made below needs a working rasterizer.
	rasterizer->init();

	shadows_enabled = GLOBAL_DEF("render/shadows_enabled", true);

	for (int i = 0; i < 4; i++)
		black_margin[i] = 0;

	Image cursor = Image(visual_server_raster_cursor_xpm);
	default_cursor_texture = texture_create_from_image(cursor, 0);

	int points = GLOBAL_DEF("render/aabb_random_points", 16);
	if (points < 0)
		points = 0; // a negative count would be refused by resize and keep nothing either
	// Each is tried against each room every frame: a count near 2^31 could
	// not even be held, and was drawn point by point into nothing.
	if (points > 4096) {
		ERR_PRINT("\"render/aabb_random_points\" is above 4096: 16 are used.");
		// Falls back to the default, not to the limit: 4096 is kept, 4097 becomes 16.
		points = 16;
	}
	aabb_random_points.resize(points);
	for (int i = 0; i < points; i++) {
		// Drawn z first, as the stored random sequences expect.
		float z = Math::random(0, 1);
		float y = Math::random(0, 1);
		float x = Math::random(0, 1);
		aabb_random_points[i] = Vector3(x, y, z);
	}
	// Same length as aabb_random_points, so one index can serve both arrays.
	transformed_aabb_random_points.resize(points);

	// Reset last, so that nothing counted during start-up makes has_changed report a change.
	changes = 0;
}

void VisualServerRaster::_clean_up_owner(RID_OwnerBase *p_owner, String p_type) {
	List<RID> rids;
	// The ids are copied into a list of their own first, because free() takes entries out of the
	// owner and would disturb a walk over it.
	p_owner->get_owned_list(&rids);

	int lost = 0;
	for (List<RID>::Element *I = rids.front(); I; I = I->next()) {
		// Counting happens only in verbose mode, so otherwise the leftovers are freed without a
		// message.
		if (OS::get_singleton()->is_stdout_verbose())
			lost++;
		free(I->get());
	}

	if (lost)
		print_line("VisualServerRaster: WARNING: Lost " + itos(lost) + " RIDs of type " + p_type);
}

void VisualServerRaster::finish() {
	free(default_cursor_texture);
	if (test_cube.is_valid())
		free(test_cube);

	// Server-made resources go before the sweeps below, which would otherwise count any of them
	// still held as lost.
	_free_internal_rids();

	_clean_up_owner(&room_owner, "Room");
	_clean_up_owner(&portal_owner, "Portal");
	_clean_up_owner(&camera_owner, "Camera");
	_clean_up_owner(&viewport_owner, "Viewport");
	_clean_up_owner(&scenario_owner, "Scenario");
	_clean_up_owner(&instance_owner, "Instance");
	_clean_up_owner(&canvas_owner, "Canvas");
	_clean_up_owner(&canvas_item_owner, "CanvasItem");

	// Must follow every free() above, since releasing resources still needs the rasterizer.
	rasterizer->finish();
	// Emptied only after the scenarios and instances are gone, as their octrees take memory from
	// this pool.
	octree_allocator.clear();

	if (instance_dependency_map.size()) {
		print_line("Base resources missing amount: " + itos(instance_dependency_map.size()));
	}
	ERR_FAIL_COND(instance_dependency_map.size());
}

void VisualServerRaster::flush() {
	// Calls run at once on the owning thread: nothing waits here.
}

bool VisualServerRaster::has_changed() {
	// draw_extra_frame asks for a redraw even when the counter is zero.
	return changes > 0 || draw_extra_frame;
}

int VisualServerRaster::get_render_info(RenderInfo p_info) {
	return rasterizer->get_render_info(p_info);
}

bool VisualServerRaster::has_feature(Features p_feature) {
	return rasterizer->has_feature(p_feature);
}

void VisualServerRaster::set_default_clear_color(const Color &p_color) {
	clear_color = p_color;
}

RID VisualServerRaster::get_test_cube() {
	// Built on first request and then shared by later callers, who must not free it: finish does.
	if (!test_cube.is_valid())
		test_cube = _make_test_cube();
	return test_cube;
}

/* ---------------------------------------------------------------------- */
/* Custom shade models: accepted and ignored                              */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::custom_shade_model_set_shader(int p_model, RID p_shader) {
	// The arguments are ignored, yet the call still counts as a change and so leads to a redraw.
	_changed();
}

RID VisualServerRaster::custom_shade_model_get_shader(int p_model) {
	return RID();
}

void VisualServerRaster::custom_shade_model_set_name(int p_model, const String &p_name) {
}

String VisualServerRaster::custom_shade_model_get_name(int p_model) {
	return "";
}

void VisualServerRaster::custom_shade_model_set_param_info(int p_model, const List<PropertyInfo> &p_info) {
	_changed();
}

// The caller's list is left as it was passed, with nothing appended.
void VisualServerRaster::custom_shade_model_get_param_info(int p_model, List<PropertyInfo> *p_info) {
}

/* ---------------------------------------------------------------------- */
/* Cursors, black bars, boot image                                        */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::cursor_set_rotation(float p_rotation, int p_cursor) {
	_changed();
	// Valid indices run from 0 to MAX_CURSORS - 1. The change is counted before this test, so a
	// refused call still asks for a redraw.
	ERR_FAIL_INDEX(p_cursor, MAX_CURSORS);
	cursors[p_cursor].rot = p_rotation;
}

void VisualServerRaster::cursor_set_texture(RID p_texture, const Point2 &p_center_offset, int p_cursor) {
	_changed();
	ERR_FAIL_INDEX(p_cursor, MAX_CURSORS);
	// An invalid RID is allowed here and brings back the default cursor when drawing.
	cursors[p_cursor].texture = p_texture;
	cursors[p_cursor].center = p_center_offset;
}

void VisualServerRaster::cursor_set_visible(bool p_visible, int p_cursor) {
	_changed();
	ERR_FAIL_INDEX(p_cursor, MAX_CURSORS);
	cursors[p_cursor].visible = p_visible;
}

void VisualServerRaster::cursor_set_pos(const Point2 &p_pos, int p_cursor) {
	// Checked before the comparison below, which already reads the array.
	ERR_FAIL_INDEX(p_cursor, MAX_CURSORS);
	// Mouse motion redraws only when a cursor really moves.
	if (cursors[p_cursor].pos == p_pos)
		return;
	_changed();
	cursors[p_cursor].pos = p_pos;
}

void VisualServerRaster::black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) {
	// Widths: a negative one (a script may pass INT_MIN) would overflow the
	// window's size minus the width when the bars are placed.
	ERR_FAIL_COND(p_left < 0 || p_top < 0 || p_right < 0 || p_bottom < 0);
	// Reached only when all four widths are acceptable: one negative value leaves every margin as
	// it was.
	black_margin[MARGIN_LEFT] = p_left;
	black_margin[MARGIN_TOP] = p_top;
	black_margin[MARGIN_RIGHT] = p_right;
	black_margin[MARGIN_BOTTOM] = p_bottom;
}

void VisualServerRaster::black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) {
	black_image[MARGIN_LEFT] = p_left;
	black_image[MARGIN_TOP] = p_top;
	black_image[MARGIN_RIGHT] = p_right;
	black_image[MARGIN_BOTTOM] = p_bottom;
}

void VisualServerRaster::_window_size(int p_screen, int &r_w, int &r_h) const {
	OS::VideoMode vm = OS::get_singleton()->get_video_mode(p_screen);
	r_w = vm.width;
	r_h = vm.height;
}

void VisualServerRaster::_set_window_viewport() {
	int window_w, window_h;
	_window_size(0, window_w, window_h);
	ViewportRect desired;
	desired.width = window_w;
	desired.height = window_h;
	// viewport_rect remembers the last rectangle sent from here, so the rasterizer is called only
	// when the window size differs from it.
	if (!_rect_equal(viewport_rect, desired)) {
		viewport_rect = desired;
		rasterizer->set_viewport(viewport_rect);
	}
}

void VisualServerRaster::_draw_cursors_and_margins() {
	int window_w, window_h;
	_window_size(0, window_w, window_h);
	_set_window_viewport();

	rasterizer->canvas_begin();
	// The identity transform makes canvas units window pixels, with the origin at the top left.
	rasterizer->canvas_begin_rect(Matrix32());

	// Cursors are drawn before the bars, so a bar covers a cursor that lies under it. Later
	// indices are drawn over earlier ones.
	for (int i = 0; i < MAX_CURSORS; i++) {
		if (!cursors[i].visible)
			continue;
		RID tex = cursors[i].texture.is_valid() ? cursors[i].texture : default_cursor_texture;
		// Skips just this cursor when not even the default texture exists, as before init.
		ERR_CONTINUE(!tex);
		Point2 size(texture_get_width(tex), texture_get_height(tex));
		rasterizer->canvas_draw_rect(Rect2(cursors[i].pos, size), 0, Rect2(), tex, Color(1, 1, 1, 1));
	}

	// Side bars show their image when they have one, else plain black.
	struct Side {
		Margin margin;
		Rect2 rect;
	};
	// In a 1280 by 720 window with a right margin of 100, the right bar starts at x = 1180 and is
	// 100 wide and 720 high.
	const Side sides[2] = {
		{ MARGIN_LEFT, Rect2(0, 0, black_margin[MARGIN_LEFT], window_h) },
		{ MARGIN_RIGHT, Rect2(window_w - black_margin[MARGIN_RIGHT], 0, black_margin[MARGIN_RIGHT], window_h) },
	};
	for (const Side &side : sides) {
		RID image = black_image[side.margin];
		if (image.is_valid()) {
			Rect2 source(0, 0, texture_get_width(image), texture_get_height(image));
			rasterizer->canvas_draw_rect(side.rect, 0, source, image, Color(1, 1, 1, 1));
		} else if (black_margin[side.margin]) {
			// An invalid RID means no texture, so the rectangle is filled with the plain colour.
			rasterizer->canvas_draw_rect(side.rect, 0, Rect2(0, 0, 1, 1), RID(), Color(0, 0, 0, 1));
		}
	}
	// These two span the full window width and come after the side bars, so they cover them in the
	// corners.
	if (black_margin[MARGIN_TOP]) {
		rasterizer->canvas_draw_rect(Rect2(0, 0, window_w, black_margin[MARGIN_TOP]), 0, Rect2(0, 0, 1, 1), RID(), Color(0, 0, 0, 1));
	}
	if (black_margin[MARGIN_BOTTOM]) {
		// With a window height of 720 and a margin of 40, the bar starts at y = 680.
		rasterizer->canvas_draw_rect(Rect2(0, window_h - black_margin[MARGIN_BOTTOM], window_w, black_margin[MARGIN_BOTTOM]), 0, Rect2(0, 0, 1, 1), RID(), Color(0, 0, 0, 1));
	}

	rasterizer->canvas_end_rect();
}

void VisualServerRaster::set_boot_image(const Image &p_image, const Color &p_color, bool p_scale) {
	// Returning before begin_frame leaves no frame open, and keeps a zero image size out of the
	// divisions below.
	if (p_image.empty())
		return;

	rasterizer->begin_frame();

	int window_w, window_h;
	_window_size(0, window_w, window_h);
	ViewportRect vr;
	vr.width = window_w;
	vr.height = window_h;
	rasterizer->set_viewport(vr);
	rasterizer->clear_viewport(p_color);
	rasterizer->canvas_begin();

	RID texture = texture_create();
	// Storage has to be allocated with the image's size and format before the pixels can be set.
	// The filter flag smooths a scaled image.
	texture_allocate(texture, p_image.get_width(), p_image.get_height(), p_image.get_format(), TEXTURE_FLAG_FILTER);
	texture_set_data(texture, p_image, CUBEMAP_LEFT);
	rasterizer->canvas_begin_rect(Matrix32());

	Rect2 imgrect(0, 0, p_image.get_width(), p_image.get_height());
	Rect2 screenrect;
	if (p_scale) {
		if (window_w > window_h) {
			// Landscape: the image spans the height.
			screenrect.size.y = window_h;
			// Keeps the aspect ratio: a 640 by 480 image in a 1280 by 720 window becomes 960 by
			// 720 and starts at x = 160.
			screenrect.size.x = imgrect.size.x * window_h / imgrect.size.y;
			screenrect.pos.x = (window_w - screenrect.size.x) / 2;
		} else {
			// Portrait and square windows: the image spans the width. A 300 by 200 image in a 600
			// by 800 window becomes 600 by 400 and starts at y = 200.
			screenrect.size.x = window_w;
			screenrect.size.y = imgrect.size.y * window_w / imgrect.size.x;
			screenrect.pos.y = (window_h - screenrect.size.y) / 2;
		}
	} else {
		screenrect = imgrect;
		// Flooring keeps the image on whole pixels, so it is not blurred: a 301 by 201 image in a
		// 1280 by 720 window lands at 489, 259 instead of 489.5, 259.5.
		screenrect.pos += ((Size2(window_w, window_h) - screenrect.size) / 2.0).floor();
	}

	rasterizer->canvas_draw_rect(screenrect, 0, imgrect, texture, Color(1, 1, 1, 1));
	rasterizer->canvas_end_rect();
	rasterizer->end_frame();
	rasterizer->flush_frame();

	// Released only after the frame that draws it has been ended and flushed.
	free(texture);
}
