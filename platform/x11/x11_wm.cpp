/*************************************************************************/
/*  x11_wm.cpp                                                           */
/*************************************************************************/
#include "platform/x11/x11_wm.h"

#include "core/error_macros.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>

namespace x11_wm {

// Passing False for only-if-exists makes the server create a missing atom, so the result can go
// straight into a property or message call.
Atom atom(Display *p_display, const char *p_name) {
	return XInternAtom(p_display, p_name, False);
}

void send_request(Display *p_display, Window p_window, const char *p_type, long p_l0, long p_l1, long p_l2, RequestMask p_mask) {
	// Zeroing the event also clears data.l[3] and data.l[4], which are sent along with the three
	// items set below.
	XEvent xev = {};
	xev.type = ClientMessage;
	// The window the request is about; the event itself is delivered to the root window.
	xev.xclient.window = p_window;
	xev.xclient.message_type = atom(p_display, p_type);
	xev.xclient.format = 32;
	xev.xclient.data.l[0] = p_l0;
	xev.xclient.data.l[1] = p_l1;
	xev.xclient.data.l[2] = p_l2;
	// The mask picks the receivers: clients that selected one of these events on the root window.
	// Adding substructure-redirect reaches the window manager, which holds that selection there.
	long mask = SubstructureNotifyMask;
	if (p_mask == REQUEST_REDIRECT_NOTIFY) {
		mask |= SubstructureRedirectMask;
	}
	XSendEvent(p_display, DefaultRootWindow(p_display), False, mask, &xev);
}

void set_undecorated(Display *p_display, Window p_window) {
	// The Motif hints record: flags, functions, decorations, input mode,
	// status. Flag 2 says only the decorations item is meant.
	long hints[5] = { 2, 0, 0, 0, 0 };
	// The same atom serves as the property's name and its type. The 5 passed below counts items,
	// not bytes.
	Atom property = atom(p_display, "_MOTIF_WM_HINTS");
	XChangeProperty(p_display, p_window, property, property, 32, PropModeReplace, (unsigned char *)hints, 5);
}

namespace {

// Reads up to p_max items of a format-32 property; the caller frees the
// data with XFree. False when the window has no such property.
bool read_long_property(Display *p_display, Window p_window, const char *p_name, Atom p_type, long p_max, long **r_data, unsigned long *r_count) {
	Atom actual_type = None;
	int actual_format = 0;
	unsigned long remaining = 0;
	unsigned char *data = nullptr;
	// Xlib returns format-32 items as C longs even where a long has 64 bits, hence the cast to
	// long below. p_max limits the read, so items beyond it are not returned. The False leaves the
	// property on the window.
	int status = XGetWindowProperty(p_display, p_window, atom(p_display, p_name), 0, p_max, False, p_type,
			&actual_type, &actual_format, r_count, &remaining, &data);
	// A missing property still gives Success, with data left null, so both are tested.
	if (status != Success || !data) {
		return false;
	}
	if (actual_format != 32) {
		// Items of another width are not the longs the callers read.
		XFree(data);
		return false;
	}
	*r_data = (long *)data;
	// Only this path hands data over; after false the callers have nothing to free.
	return true;
}

} // namespace

Point2i get_frame_offset(Display *p_display, Window p_window) {
	long *data = nullptr;
	unsigned long count = 0;
	Point2i offset;
	if (read_long_property(p_display, p_window, "_NET_FRAME_EXTENTS", AnyPropertyType, 32, &data, &count)) {
		// The items are left, right, top, bottom, so {4, 4, 28, 4} gives (4, 28).
		if (count == 4) {
			offset = Point2i(data[0], data[2]);
		}
		XFree(data);
	}
	return offset;
}

bool is_iconic(Display *p_display, Window p_window) {
	long *data = nullptr;
	unsigned long count = 0;
	if (!read_long_property(p_display, p_window, "WM_STATE", AnyPropertyType, 32, &data, &count)) {
		return false;
	}
	// A property can exist with no items, so count is tested before data[0] is read.
	bool iconic = count > 0 && data[0] == IconicState;
	XFree(data);
	return iconic;
}

bool is_maximized(Display *p_display, Window p_window) {
	long *data = nullptr;
	unsigned long count = 0;
	if (!read_long_property(p_display, p_window, "_NET_WM_STATE", XA_ATOM, 1024, &data, &count)) {
		return false;
	}
	Atom horz = atom(p_display, "_NET_WM_STATE_MAXIMIZED_HORZ");
	Atom vert = atom(p_display, "_NET_WM_STATE_MAXIMIZED_VERT");
	bool found_horz = false;
	bool found_vert = false;
	// The two states may stand anywhere in the list among others. A window maximised only
	// vertically sets one flag and gives false.
	for (unsigned long i = 0; i < count; i++) {
		found_horz = found_horz || (Atom)data[i] == horz;
		found_vert = found_vert || (Atom)data[i] == vert;
	}
	XFree(data);
	return found_horz && found_vert;
}

Vector<long> icon_items(const Image &p_icon) {
	Vector<long> items;
	if (p_icon.empty()) {
		return items;
	}
	// Converts a copy, since the caller's image is const and may have another format.
	Image rgba = p_icon;
	rgba.convert(Image::FORMAT_RGBA);
	const int width = rgba.get_width();
	const int height = rgba.get_height();
	const int pixels = width * height;
	DVector<uint8_t> data = rgba.get_data();
	// Four bytes per pixel: the loop below reads up to index pixels * 4 - 1.
	ERR_FAIL_COND_V(width <= 0 || height <= 0 || data.size() < pixels * 4, items);
	ERR_FAIL_COND_V(items.resize(pixels + 2) != OK, Vector<long>());
	long *w = items.ptr();
	w[0] = width;
	w[1] = height;
	DVector<uint8_t>::Read r = data.read();
	for (int i = 0; i < pixels; i++) {
		const uint8_t *px = &r[i * 4];
		// The bytes 255, 128, 0, 255 (red, green, blue, alpha) become 0xFFFF8000. The unsigned
		// casts keep an alpha of 128 or more from being shifted into the sign bit of an int.
		w[i + 2] = (long)(((unsigned long)px[3] << 24) | ((unsigned long)px[0] << 16) | ((unsigned long)px[1] << 8) | px[2]);
	}
	return items;
}

void set_icon(Display *p_display, Window p_window, const Image &p_icon) {
	Atom property = atom(p_display, "_NET_WM_ICON");
	Vector<long> items = icon_items(p_icon);
	// icon_items also returns nothing when its checks fail, so a failed conversion removes the old
	// icon too.
	if (items.size() == 0) {
		XDeleteProperty(p_display, p_window, property);
	} else {
		XChangeProperty(p_display, p_window, property, XA_CARDINAL, 32, PropModeReplace, (unsigned char *)items.ptr(), items.size());
	}
	XFlush(p_display);
}

// Each call replaces the whole hints property, so flags of 0 lift an earlier fixed size.
void set_fixed_size(Display *p_display, Window p_window, bool p_fixed, const Size2i &p_size) {
	XSizeHints *hints = XAllocSizeHints();
	ERR_FAIL_COND(!hints);
	hints->flags = 0;
	if (p_fixed) {
		hints->flags = PMinSize | PMaxSize;
		hints->min_width = p_size.x;
		hints->max_width = p_size.x;
		hints->min_height = p_size.y;
		hints->max_height = p_size.y;
	}
	XSetWMNormalHints(p_display, p_window, hints);
	XFree(hints);
}

int get_screen_count(Display *p_display) {
	int event_base = 0;
	int error_base = 0;
	if (!XineramaQueryExtension(p_display, &event_base, &error_base)) {
		return 0;
	}
	int count = 0;
	// Fetched just for the count, which stays 0 when no screens come back.
	XineramaScreenInfo *screens = XineramaQueryScreens(p_display, &count);
	if (screens) {
		XFree(screens);
	}
	return count;
}

bool get_screen_rect(Display *p_display, int p_screen, Rect2i *r_rect) {
	int event_base = 0;
	int error_base = 0;
	if (p_screen < 0 || !XineramaQueryExtension(p_display, &event_base, &error_base)) {
		return false;
	}
	int count = 0;
	XineramaScreenInfo *screens = XineramaQueryScreens(p_display, &count);
	// The null test comes first, and r_rect is written only once the index is known to exist.
	bool found = screens && p_screen < count;
	if (found) {
		const XineramaScreenInfo &s = screens[p_screen];
		r_rect->pos = Point2i(s.x_org, s.y_org);
		r_rect->size = Size2i(s.width, s.height);
	}
	if (screens) {
		XFree(screens);
	}
	return found;
}

int get_screen_at(Display *p_display, const Point2i &p_point) {
	int count = get_screen_count(p_display);
	for (int i = 0; i < count; i++) {
		Rect2i r;
		// The screens are queried again for each index; one that vanished since the count is
		// skipped.
		if (!get_screen_rect(p_display, i, &r)) {
			continue;
		}
		// Left and top edges belong to the screen, right and bottom edges do not: with two screens
		// 1920 wide side by side, x = 1920 lies on the second only.
		if (p_point.x >= r.pos.x && p_point.x < r.pos.x + r.size.x && p_point.y >= r.pos.y && p_point.y < r.pos.y + r.size.y) {
			return i;
		}
	}
	return 0;
}

Point2i get_root_origin(Display *p_display, Window p_window) {
	int x = 0;
	int y = 0;
	Window child = None;
	// Maps the window's own (0, 0), so a frame around it is not included. The call demands child,
	// which is not used.
	XTranslateCoordinates(p_display, p_window, DefaultRootWindow(p_display), 0, 0, &x, &y, &child);
	return Point2i(x, y);
}

} // namespace x11_wm
