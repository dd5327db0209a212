/*************************************************************************/
/*  test_os_x11_window.cpp                                               */
/*************************************************************************/
// The window, clipboard, cursor and desktop operations of the X11 platform
// object, started on a bare Xvfb of each case's own. The platform object
// becomes the process's OS for good, so each case runs it in a forked
// child that reports what it saw as "key=value" lines.

#include "core/globals.h"
#include "core/os/memory.h"
#include "platform/x11/os_x11.h"
#include "platform/x11/x11win_server.h"
#include "support/child_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdlib.h>
#include <string>

namespace {

using x11win_test::BareServer;

// Runs p_body on an initialized platform object in a forked child; returns
// the child's report (what it printed is not looked at).
std::string x11win_in_child(const std::string &p_display, const std::function<std::string(OS_X11 &)> &p_body) {
	const varlo_test::ChildRun child = varlo_test::run_in_child([&]() {
		setenv("DISPLAY", p_display.c_str(), 1);
		setenv("PULSE_SERVER", "unix:/nonexistent/varlo_no_server", 1);
		std::string report;
		Globals *globals = memnew(Globals);
		{
			OS_X11 os;
			os.initialize(OS::VideoMode(320, 200, false, true), 0, 1);
			report = p_body(os);
			os.finalize();
		}
		memdelete(globals);
		return report;
	});
	return child.report;
}

std::string x11win_point(const Point2 &p_point) {
	return std::to_string((int)p_point.x) + "," + std::to_string((int)p_point.y);
}

TEST(OSX11Window, PositionSizeAndResizableWithoutManager) {
	BareServer server;
	ASSERT_NE(server.get_display(), nullptr) << server.error;
	std::string report = x11win_in_child(server.get_name(), [](OS_X11 &os) {
		std::string r;
		os.set_window_position(Point2(70.9, 30.2));
		os.set_window_size(Size2(150.7, 90.2));
		os.set_window_resizable(false);
		r += "resizable=" + std::to_string(os.is_window_resizable()) + "\n";
		r += "position=" + x11win_point(os.get_window_position()) + "\n";
		r += "size=" + x11win_point(os.get_window_size()) + "\n";
		r += "screens=" + std::to_string(os.get_screen_count()) + "\n";
		r += "screen=" + std::to_string(os.get_current_screen()) + "\n";
		r += "screen_size=" + x11win_point(os.get_screen_size(0)) + "\n";
		r += "screen7=" + x11win_point(os.get_screen_size(7)) + "\n";
		r += "minimized=" + std::to_string(os.is_window_minimized()) + "\n";
		r += "maximized=" + std::to_string(os.is_window_maximized()) + "\n";
		os.set_window_fullscreen(true);
		r += "fullscreen=" + std::to_string(os.is_window_fullscreen()) + "\n";
		return r;
	});
	EXPECT_EQ(report, "resizable=0\nposition=70,30\nsize=150,90\nscreens=1\nscreen=0\n"
					  "screen_size=1280,720\nscreen7=0,0\nminimized=0\nmaximized=0\nfullscreen=1\n");
}

TEST(OSX11Window, ClipboardCursorAndMouseMode) {
	BareServer server;
	ASSERT_NE(server.get_display(), nullptr) << server.error;
	std::string report = x11win_in_child(server.get_name(), [](OS_X11 &os) {
		std::string r;
		r += "empty=[" + std::string(os.get_clipboard().utf8().get_data()) + "]\n";
		os.set_clipboard("x");
		r += "own=[" + std::string(os.get_clipboard().utf8().get_data()) + "]\n";
		os.set_cursor_shape(OS::CURSOR_MAX);
		os.set_mouse_mode(OS::MOUSE_MODE_HIDDEN);
		os.set_cursor_shape(OS::CURSOR_IBEAM);
		r += "mode=" + std::to_string(os.get_mouse_mode()) + "\n";
		os.set_mouse_mode(OS::MOUSE_MODE_CAPTURED);
		os.warp_mouse_pos(Point2(12.8, 7.1));
		r += "captured_pos=" + x11win_point(os.get_mouse_pos()) + "\n";
		// A point no int holds is refused and the reported one stays.
		os.warp_mouse_pos(Point2(NAN, 1));
		os.warp_mouse_pos(Point2(1, -INFINITY));
		os.warp_mouse_pos(Point2(1e30f, 3));
		r += "captured_pos=" + x11win_point(os.get_mouse_pos()) + "\n";
		os.set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
		r += "mode=" + std::to_string(os.get_mouse_mode()) + "\n";
		return r;
	});
	EXPECT_EQ(report, "empty=[]\nown=[x]\nmode=1\ncaptured_pos=12,7\ncaptured_pos=12,7\nmode=0\n");
}

// Text another program copied is pasted as it was: the clipboard first,
// the primary selection when the clipboard has no owner.
TEST(OSX11Window, ClipboardFromAnotherProgram) {
	struct Row {
		const char *what;
		const char *xclip; // the owner, started with the bytes it holds
		const char *selection;
		const char *expected; // UTF-8
	} rows[] = {
		{ "utf-8", "printf 'h\\303\\251llo \\342\\202\\254' | xclip -selection clipboard -i", "CLIPBOARD",
				"h\xC3\xA9llo \xE2\x82\xAC" },
		{ "latin-1 STRING", "printf 'h\\351llo' | xclip -selection clipboard -t STRING -i", "CLIPBOARD", "h\xC3\xA9llo" },
		{ "primary only", "printf 'h\\303\\251llo \\342\\202\\254' | xclip -selection primary -i", "PRIMARY",
				"h\xC3\xA9llo \xE2\x82\xAC" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		BareServer server;
		ASSERT_NE(server.get_display(), nullptr) << server.error;
		int status = -1;
		server.run(std::string(row.xclip) + " >/dev/null", &status);
		ASSERT_EQ(status, 0) << "xclip is missing (install the xclip package)";
		// xclip takes the selection from a background child of its own.
		const Atom selection = XInternAtom(server.get_display(), row.selection, False);
		for (int i = 0; i < 500 && XGetSelectionOwner(server.get_display(), selection) == None; i++) {
			usleep(10000);
		}
		ASSERT_NE(XGetSelectionOwner(server.get_display(), selection), (Window)None);
		std::string report = x11win_in_child(server.get_name(), [](OS_X11 &os) {
			return std::string(os.get_clipboard().utf8().get_data());
		});
		EXPECT_EQ(report, row.expected);
	}
}

TEST(OSX11Window, SystemDirFromUserDirs) {
	BareServer server;
	ASSERT_NE(server.get_display(), nullptr) << server.error;
	varlo_test::TempDir scratch;
	ASSERT_TRUE(scratch.make("x11win_home_"));
	const std::string home = scratch.path();
	mkdir((home + "/.config").c_str(), 0700);
	FILE *f = fopen((home + "/.config/user-dirs.dirs").c_str(), "w");
	ASSERT_NE(f, nullptr);
	fputs("XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_DOWNLOAD_DIR=\"$HOME/In\"\n", f);
	fclose(f);
	setenv("HOME", home.c_str(), 1);
	setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
	std::string report = x11win_in_child(server.get_name(), [](OS_X11 &os) {
		std::string r;
		r += "music=" + std::string(os.get_system_dir(OS::SYSTEM_DIR_MUSIC).utf8().get_data()) + "\n";
		r += "ringtones=" + std::string(os.get_system_dir(OS::SYSTEM_DIR_RINGTONES).utf8().get_data()) + "\n";
		r += "downloads=" + std::string(os.get_system_dir(OS::SYSTEM_DIR_DOWNLOADS).utf8().get_data()) + "\n";
		// A script's number past the table (_OS.get_system_dir passes any int).
		for (int bad : { -1, 8 })
			r += "bad=" + std::string(os.get_system_dir(OS::SystemDir(bad)).utf8().get_data()) + "\n";
		return r;
	});
	unsetenv("XDG_CONFIG_HOME");
	EXPECT_EQ(report, "music=" + home + "/Tunes\nringtones=" + home + "/Tunes\ndownloads=" + home + "/In\nbad=.\nbad=.\n");
}

} // namespace
