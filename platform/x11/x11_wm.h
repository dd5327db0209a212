/*************************************************************************/
/*  x11_wm.h                                                             */
/*************************************************************************/
#ifndef VARLO_PLATFORM_X11_X11_WM_H
#define VARLO_PLATFORM_X11_X11_WM_H

// What the X11 platform asks of the window manager and reads back from it,
// on a display connection and one window: the EWMH and ICCCM client
// messages, the window properties a manager keeps (frame extents, iconic
// and maximised state), the frameless hint, the icon, the size hints and
// the Xinerama screens. Kept apart from OS_X11 so that each piece works on
// any window of any display.
//
// Every atom is interned with creation allowed. A server without a window
// manager (a bare Xvfb, a kiosk) has none of the manager's atoms until
// someone makes them; looking them up "only if they exist" there gives None,
// and a property or a protocol set under None is an X error that ends the
// program.
//
// Private to platform/x11.

#include "core/image.h"
#include "core/math/math_2d.h"
#include "core/vector.h"

#include <X11/Xlib.h>

namespace x11_wm {

// The event masks a request to the root window is sent with.
enum RequestMask {
	REQUEST_NOTIFY, // substructure-notify
	REQUEST_REDIRECT_NOTIFY, // substructure-redirect plus substructure-notify
};

// The atom of p_name, made when the server has none yet.
Atom atom(Display *p_display, const char *p_name);

// Sends a client message of type p_type (items l0..l2, the rest 0, format 32)
// about p_window to the default root window, propagate false.
void send_request(Display *p_display, Window p_window, const char *p_type, long p_l0, long p_l1, long p_l2, RequestMask p_mask);

// Sets "_MOTIF_WM_HINTS" so that the window has no frame: flags 2 (only
// decorations valid), functions 0, decorations 0, input mode 0, status 0.
void set_undecorated(Display *p_display, Window p_window);

// The left and top items of "_NET_FRAME_EXTENTS"; (0, 0) unless the window
// has the property with exactly four items.
Point2i get_frame_offset(Display *p_display, Window p_window);

// True when the first item of "WM_STATE" is 3 (iconic); false when the
// property is missing or empty.
bool is_iconic(Display *p_display, Window p_window);

// True when "_NET_WM_STATE" lists both maximised states.
bool is_maximized(Display *p_display, Window p_window);

// The items of "_NET_WM_ICON" for an image: width, height, then each pixel
// in row order as alpha << 24 | red << 16 | green << 8 | blue. Empty for an
// empty image.
Vector<long> icon_items(const Image &p_icon);

// Replaces "_NET_WM_ICON" with the items of p_icon, or deletes it for an
// empty image; flushes.
void set_icon(Display *p_display, Window p_window, const Image &p_icon);

// With p_fixed, the normal size hints fix minimum and maximum to p_size;
// without, they carry no size flags.
void set_fixed_size(Display *p_display, Window p_window, bool p_fixed, const Size2i &p_size);

// The Xinerama screens: 0 when the extension is absent.
int get_screen_count(Display *p_display);
// Screen p_screen's rectangle; false (and r_rect untouched) for an index
// outside the screens or without Xinerama.
bool get_screen_rect(Display *p_display, int p_screen, Rect2i *r_rect);
// The first screen whose rectangle holds p_point; 0 when none does.
int get_screen_at(Display *p_display, const Point2i &p_point);

// The window's origin in root-window coordinates.
Point2i get_root_origin(Display *p_display, Window p_window);

} // namespace x11_wm

#endif // VARLO_PLATFORM_X11_X11_WM_H
