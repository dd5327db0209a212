/*************************************************************************/
/*  test_x11_wm.cpp                                                      */
/*************************************************************************/
#include "platform/x11/x11_wm.h"

#include "platform/x11/x11win_server.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

namespace {

using x11win_test::BareServer;

// X errors are counted instead of ending the test program.
int wm_x_errors = 0;
// Xlib ignores the returned value, and errors for requests without a reply come in only when the
// connection is next read, so the count is complete only after an XSync.
int wm_count_error(Display *, XErrorEvent *) {
	wm_x_errors++;
	return 0;
}

// Each test gets a server of its own, so atoms and properties made by one test can't reach the
// next.
class X11Wm : public ::testing::Test {
protected:
	BareServer server;
	Display *d = nullptr;
	Window w = 0;
	XErrorHandler old_handler = nullptr;

	void SetUp() override {
		ASSERT_NE(server.get_display(), nullptr) << server.error;
		d = server.get_display();
		w = server.make_window();
		// The counter is a global that outlives the fixture, so errors from an earlier test must
		// be cleared here.
		wm_x_errors = 0;
		// The handler belongs to the whole process, not to one display, so it also counts errors
		// from connections a test opens itself.
		old_handler = XSetErrorHandler(wm_count_error);
	}
	void TearDown() override {
		// Errors of requests still in flight must arrive while the counting handler is installed,
		// so the sync comes before both the check and the restore.
		XSync(d, False);
		EXPECT_EQ(wm_x_errors, 0);
		XSetErrorHandler(old_handler);
	}
	// Format 32 makes Xlib read an array of C longs, even where a long has 64 bits; only the low
	// 32 bits of each item are sent. An empty p_items leaves a property that exists but holds
	// nothing, which differs from having no property.
	void set_longs(const char *p_name, Atom p_type, const std::vector<long> &p_items) {
		Atom a = XInternAtom(d, p_name, False);
		XChangeProperty(d, w, a, p_type, 32, PropModeReplace, (const unsigned char *)p_items.data(), (int)p_items.size());
		XSync(d, False);
	}
	// Reads the property back as longs, which fits format 32 only. A missing property gives an
	// empty vector and type None.
	std::vector<long> get_longs(const char *p_name, Atom *r_type = nullptr) {
		Atom type = None;
		int format = 0;
		unsigned long count = 0, remaining = 0;
		unsigned char *data = nullptr;
		std::vector<long> items;
		XGetWindowProperty(d, w, XInternAtom(d, p_name, False), 0, 4096, False, AnyPropertyType, &type, &format, &count, &remaining, &data);
		if (data) {
			items.assign((long *)data, (long *)data + count);
			XFree(data);
		}
		if (r_type) {
			*r_type = type;
		}
		return items;
	}
};

// On a server without a window manager none of these atoms exists; the
// window code must make them rather than write or read under None.
TEST_F(X11Wm, BareServerHasNoManagerAtomsUntilMade) {
	const char *names[] = { "WM_DELETE_WINDOW", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "WM_STATE" };
	for (const char *name : names) {
		SCOPED_TRACE(name);
		// With True the lookup doesn't create the atom, so None shows that nobody has made it yet;
		// this must run before x11_wm::atom().
		EXPECT_EQ(XInternAtom(d, name, True), (Atom)None);
		Atom made = x11_wm::atom(d, name);
		EXPECT_NE(made, (Atom)None);
		EXPECT_EQ(XInternAtom(d, name, True), made);
	}
}

TEST_F(X11Wm, UndecoratedOnBareServerSetsMotifHints) {
	// Makes sure that the atom below can only come from set_undecorated(), not from the server's
	// earlier state.
	ASSERT_EQ(XInternAtom(d, "_MOTIF_WM_HINTS", True), (Atom)None);
	x11_wm::set_undecorated(d, w);
	XSync(d, False);
	Atom type = None;
	EXPECT_EQ(get_longs("_MOTIF_WM_HINTS", &type), (std::vector<long>{ 2, 0, 0, 0, 0 }));
	EXPECT_EQ(type, XInternAtom(d, "_MOTIF_WM_HINTS", True));
}

// The extents are ordered left, right, top, bottom, so { 5, 6, 20, 7 } gives the offset (5, 20)
// from items 0 and 2. A list of any other tested length gives (0, 0), even though a valid row was
// read just before.
TEST_F(X11Wm, FrameOffsetFromExtents) {
	EXPECT_EQ(x11_wm::get_frame_offset(d, w), Point2i(0, 0)); // bare server, no property
	struct Row {
		std::vector<long> items;
		Point2i offset;
	} rows[] = {
		{ { 5, 6, 20, 7 }, Point2i(5, 20) },
		{ { 5, 6, 20 }, Point2i(0, 0) },
		{ { 5, 6, 20, 7, 9 }, Point2i(0, 0) },
		{ {}, Point2i(0, 0) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.items.size());
		set_longs("_NET_FRAME_EXTENTS", XA_CARDINAL, row.items);
		EXPECT_EQ(x11_wm::get_frame_offset(d, w), row.offset);
	}
}

// The first item decides: 3 is IconicState, and the second item may be missing. An empty property
// counts as not iconic.
TEST_F(X11Wm, IconicFromWmState) {
	EXPECT_FALSE(x11_wm::is_iconic(d, w)); // bare server, no property
	struct Row {
		std::vector<long> items;
		bool iconic;
	} rows[] = {
		{ { 3, 0 }, true },
		{ { 3 }, true },
		{ { 1, 0 }, false },
		{ { 0 }, false },
		{ {}, false },
	};
	// WM_STATE is its own property type, so the atom serves as both name and type.
	Atom wm_state = XInternAtom(d, "WM_STATE", False);
	for (const Row &row : rows) {
		// An empty row has no first item to read, so it is traced as -1.
		SCOPED_TRACE(row.items.empty() ? -1 : row.items[0]);
		set_longs("WM_STATE", wm_state, row.items);
		EXPECT_EQ(x11_wm::is_iconic(d, w), row.iconic);
	}
}

// Both maximized atoms must be present, in either order; other states next to them, such as
// fullscreen, change nothing.
TEST_F(X11Wm, MaximizedNeedsBothStates) {
	EXPECT_FALSE(x11_wm::is_maximized(d, w));
	const long horz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
	const long vert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
	const long full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
	struct Row {
		std::vector<long> items;
		bool maximized;
	} rows[] = {
		{ { horz, vert }, true },
		{ { full, vert, horz }, true },
		{ { horz }, false },
		{ { vert, full }, false },
		{ {}, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.items.size());
		set_longs("_NET_WM_STATE", XA_ATOM, row.items);
		EXPECT_EQ(x11_wm::is_maximized(d, w), row.maximized);
	}
}

// The items are width, height, then one ARGB value per pixel. The RGBA bytes 0, 0, 255, 128 become
// 0x800000FF: alpha 128 is 0x80 in the top byte and blue fills the lowest.
TEST_F(X11Wm, IconItemsAndProperty) {
	DVector<uint8_t> data;
	const uint8_t pixels[] = { 255, 0, 0, 255, 0, 0, 255, 128 };
	for (uint8_t b : pixels) {
		data.push_back(b);
	}
	Image icon(2, 1, 0, Image::FORMAT_RGBA, data);
	Vector<long> items = x11_wm::icon_items(icon);
	ASSERT_EQ(items.size(), 4);
	EXPECT_EQ(items[0], 2);
	EXPECT_EQ(items[1], 1);
	EXPECT_EQ((unsigned long)items[2], 0xFFFF0000ul);
	EXPECT_EQ((unsigned long)items[3], 0x800000FFul);

	x11_wm::set_icon(d, w, icon);
	Atom type = None;
	// Xlib hands format-32 items back as sign-extended longs: the stored
	// 32 bits are what counts.
	std::vector<uint32_t> stored;
	for (long item : get_longs("_NET_WM_ICON", &type)) {
		stored.push_back((uint32_t)item);
	}
	EXPECT_EQ(stored, (std::vector<uint32_t>{ 2, 1, 0xFFFF0000u, 0x800000FFu }));
	EXPECT_EQ(type, (Atom)XA_CARDINAL);

	// An empty image must clear the icon set above; get_longs() reads a removed property and an
	// empty one alike.
	x11_wm::set_icon(d, w, Image());
	EXPECT_TRUE(get_longs("_NET_WM_ICON").empty());
	EXPECT_EQ(x11_wm::icon_items(Image()).size(), 0);
}

// RGB has no alpha, so the pixel comes out opaque: 10, 20, 30 are 0x0A, 0x14, 0x1E under an alpha
// of 0xFF.
TEST_F(X11Wm, IconOfOtherFormatIsConvertedToRgba) {
	DVector<uint8_t> data;
	const uint8_t pixels[] = { 10, 20, 30 };
	for (uint8_t b : pixels) {
		data.push_back(b);
	}
	Vector<long> items = x11_wm::icon_items(Image(1, 1, 0, Image::FORMAT_RGB, data));
	ASSERT_EQ(items.size(), 3);
	EXPECT_EQ((unsigned long)items[2], 0xFF0A141Eul);
}

TEST_F(X11Wm, FixedSizeHints) {
	x11_wm::set_fixed_size(d, w, true, Size2i(200, 100));
	XSizeHints hints = {};
	long supplied = 0;
	ASSERT_TRUE(XGetWMNormalHints(d, w, &hints, &supplied));
	// Only the two size flags are compared, so other hints may be set as well.
	EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
	EXPECT_EQ(hints.min_width, 200);
	EXPECT_EQ(hints.max_width, 200);
	EXPECT_EQ(hints.min_height, 100);
	EXPECT_EQ(hints.max_height, 100);

	x11_wm::set_fixed_size(d, w, false, Size2i());
	// The hints must still be readable after the size is released; just the minimum and maximum
	// flags are gone.
	ASSERT_TRUE(XGetWMNormalHints(d, w, &hints, &supplied));
	EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), 0);
}

// A listener that selects only substructure-redirect on the root window
// hears the requests sent with that mask and not those sent with notify
// alone.
TEST_F(X11Wm, RequestsReachTheRootWithTheirMask) {
	Display *listener = XOpenDisplay(server.get_name().c_str());
	ASSERT_NE(listener, nullptr);
	// X lets one client at a time select redirect on a window. With no window manager on this
	// server the listener can have it; otherwise the error would be counted and fail TearDown.
	XSelectInput(listener, DefaultRootWindow(listener), SubstructureRedirectMask);
	// The two connections have no order between them, so the selection must reach the server
	// before the requests are sent on d.
	XSync(listener, False);

	x11_wm::send_request(d, w, "_NET_WM_STATE", 1, 11, 12, x11_wm::REQUEST_NOTIFY);
	x11_wm::send_request(d, w, "WM_CHANGE_STATE", 3, 0, 0, x11_wm::REQUEST_REDIRECT_NOTIFY);
	// Syncing d first makes the server handle both requests; syncing the listener then brings in
	// what they caused. Exactly one queued event shows that the notify-only request didn't arrive.
	XSync(d, False);
	XSync(listener, False);

	ASSERT_EQ(XPending(listener), 1);
	XEvent ev;
	XNextEvent(listener, &ev);
	EXPECT_EQ(ev.type, ClientMessage);
	EXPECT_EQ(ev.xclient.window, w);
	EXPECT_EQ(ev.xclient.message_type, XInternAtom(listener, "WM_CHANGE_STATE", True));
	EXPECT_EQ(ev.xclient.format, 32);
	EXPECT_EQ(ev.xclient.data.l[0], 3);
	for (int i = 1; i < 5; i++) {
		EXPECT_EQ(ev.xclient.data.l[i], 0);
	}
	// Closing drops the redirect selection, so the second listener starts with an empty queue and
	// the notify mask alone.
	XCloseDisplay(listener);

	// With notify alone, a substructure-notify listener hears it, all items.
	listener = XOpenDisplay(server.get_name().c_str());
	ASSERT_NE(listener, nullptr);
	XSelectInput(listener, DefaultRootWindow(listener), SubstructureNotifyMask);
	XSync(listener, False);
	x11_wm::send_request(d, w, "_NET_WM_STATE", 1, 11, 12, x11_wm::REQUEST_NOTIFY);
	XSync(d, False);
	XSync(listener, False);
	ASSERT_EQ(XPending(listener), 1);
	XNextEvent(listener, &ev);
	EXPECT_EQ(ev.xclient.message_type, XInternAtom(listener, "_NET_WM_STATE", True));
	EXPECT_EQ(ev.xclient.data.l[0], 1);
	EXPECT_EQ(ev.xclient.data.l[1], 11);
	EXPECT_EQ(ev.xclient.data.l[2], 12);
	XCloseDisplay(listener);
}

// make_window() places the window at (30, 40) without a border, and no window manager moves or
// reparents it.
TEST_F(X11Wm, RootOriginOfWindow) {
	EXPECT_EQ(x11_wm::get_root_origin(d, w), Point2i(30, 40));
}

// Starts its own server instead of using the fixture, whose server has a single screen.
TEST(X11WmScreens, TwoScreensByIndex) {
	BareServer server({ "+xinerama", "-screen", "0", "640x480x24", "-screen", "1", "800x600x24" });
	ASSERT_NE(server.get_display(), nullptr) << server.error;
	Display *d = server.get_display();
	EXPECT_EQ(x11_wm::get_screen_count(d), 2);
	struct Row {
		int screen;
		bool found;
		Rect2i rect;
	} rows[] = {
		{ 0, true, Rect2i(0, 0, 640, 480) },
		{ 1, true, Rect2i(0, 0, 800, 600) },
		{ 2, false, Rect2i() },
		{ 7, false, Rect2i() },
		{ -1, false, Rect2i() },
	};
	// Both screens report an origin of (0, 0), so the second isn't shifted by the first one's 640
	// pixels. An index below 0 or from 2 up is not found and the rect stays equal to the default.
	for (const Row &row : rows) {
		SCOPED_TRACE(row.screen);
		Rect2i r;
		EXPECT_EQ(x11_wm::get_screen_rect(d, row.screen, &r), row.found);
		EXPECT_EQ(r, row.rect);
	}
	EXPECT_EQ(x11_wm::get_screen_at(d, Point2i(10, 10)), 0);
	// A point beyond both screens falls back to screen 0.
	EXPECT_EQ(x11_wm::get_screen_at(d, Point2i(5000, 10)), 0);
}

} // namespace
