/*************************************************************************/
/*  test_os_x11.cpp                                                      */
/*************************************************************************/
// The X11 platform object on an Xvfb server of each test's own. The
// platform object becomes the process's OS and registers its audio drivers
// for good, so every case runs it in a forked child: the child prints what
// it observed as "key=value" lines, the parent compares them, and the
// child's own output (errors, printed lines) is kept for checks as well.

#include "support/child_run.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/xvfb_server.h"

#include "core/globals.h"
#include "core/os/memory.h"
#include "platform/x11/os_x11.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_wrap_mt.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// The one top-level window of p_display named "Varlo", or 0.
::Window x11os_find_window(::Display *p_display) {
	::Window root_ret, parent_ret, *children = nullptr;
	unsigned int count = 0;
	::Window found = 0;
	if (XQueryTree(p_display, DefaultRootWindow(p_display), &root_ret, &parent_ret, &children, &count)) {
		for (unsigned int i = 0; i < count; i++) {
			char *name = nullptr;
			if (XFetchName(p_display, children[i], &name) && name) {
				if (std::string(name) == "Varlo")
					found = children[i];
				XFree(name);
			}
		}
		XFree(children);
	}
	return found;
}

int x11os_window_count(::Display *p_display) {
	::Window root_ret, parent_ret, *children = nullptr;
	unsigned int count = 0;
	XQueryTree(p_display, DefaultRootWindow(p_display), &root_ret, &parent_ret, &children, &count);
	if (children)
		XFree(children);
	return count;
}

// An Xvfb server per case, fresh: no atom a previous program made exists.
class OSX11Test : public ::testing::Test {
protected:
	varlo_test::XvfbServer xvfb;
	std::string display;
	varlo_test::TempDir scratch;
	std::string dir;

	void SetUp() override {
		ASSERT_TRUE(scratch.make("x11os_"));
		dir = scratch.path();

		std::string error;
		ASSERT_TRUE(xvfb.start({ "-screen", "0", "1024x768x24" }, &error)) << error;
		display = xvfb.get_name();
		setenv("DISPLAY", display.c_str(), 1);
		setenv("HOME", dir.c_str(), 1);
		// No sound server in reach unless a case provides one.
		setenv("PULSE_SERVER", ("unix:" + dir + "/no_server").c_str(), 1);
		use_alsa_config("");
	}
	void TearDown() override {
		xvfb.stop();
		unsetenv("DISPLAY");
		unsetenv("PULSE_SERVER");
		unsetenv("ALSA_CONFIG_PATH");
	}

	// Makes p_config the whole ALSA configuration of the children.
	void use_alsa_config(const std::string &p_config) {
		std::string path = dir + "/asound.conf";
		FILE *f = fopen(path.c_str(), "w");
		ASSERT_NE(f, nullptr);
		fputs(p_config.c_str(), f);
		fclose(f);
		setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
	}
	void use_alsa_wav() {
		use_alsa_config("pcm.!default { type file slave.pcm { type null } file \"" + dir + "/out.wav\" format \"wav\" }\n");
	}
};

TEST_F(OSX11Test, QueriesBeforeStartUp) {
	varlo_test::ChildRun child = varlo_test::run_in_child([]() {
		OS_X11 os;
		std::string r;
		OS::VideoMode mode = os.get_default_video_mode();
		r += "video_drivers=" + std::to_string(os.get_video_driver_count()) + "\n";
		r += "video0=" + std::string(os.get_video_driver_name(0)) + "\n";
		r += "video5=" + std::string(os.get_video_driver_name(5)) + "\n";
		r += "default=" + std::to_string(mode.width) + "x" + std::to_string(mode.height) + " " + std::to_string(mode.fullscreen) + std::to_string(mode.resizable) + "\n";
		r += "audio_drivers=" + std::to_string(os.get_audio_driver_count()) + "\n";
		r += "audio0=" + std::string(os.get_audio_driver_name(0)) + "\n";
		r += "audio1=" + std::string(os.get_audio_driver_name(1)) + "\n";
		r += "audio2=" + std::string(os.get_audio_driver_name(2)) + "\n";
		r += std::string("name=") + os.get_name().utf8().get_data() + "\n";
		r += "can_draw=" + std::to_string(os.can_draw()) + "\n";
		r += "mouse_mode=" + std::to_string(os.get_mouse_mode()) + "\n";
		r += "main_loop=" + std::to_string(os.get_main_loop() != nullptr) + "\n";
		// Without a main loop the run loop returns at once.
		os.run();
		r += "ran\n";
		return r;
	});
	EXPECT_EQ(child.status, 0) << child.output;
	EXPECT_EQ(child.report,
			"video_drivers=1\nvideo0=GLES2\nvideo5=GLES2\ndefault=800x600 01\n"
			"audio_drivers=2\naudio0=PulseAudio\naudio1=ALSA\naudio2=\n"
			"name=X11\ncan_draw=1\nmouse_mode=0\nmain_loop=0\nran\n");
	// One report for the index with no driver.
	size_t at = child.output.find("Index p_driver out of size (AudioDriverManagerSW::get_driver_count()).");
	EXPECT_NE(at, std::string::npos) << child.output;
	EXPECT_EQ(child.output.find("ERROR", child.output.find("ERROR") + 1), std::string::npos) << child.output;
}

// Start-up opens one window with the requested size, title, class, event
// mask and close protocol; shut-down takes it away with the connection.
TEST_F(OSX11Test, StartUpMakesTheWindowAndShutDownRemovesIt) {
	varlo_test::ChildRun child = varlo_test::run_in_child([]() {
		Globals *globals = memnew(Globals);
		std::string r;
		{
			OS_X11 os;
			os.initialize(OS::VideoMode(320, 200, false, true), 0, 1);
			::Display *d = XOpenDisplay(nullptr);
			::Window w = x11os_find_window(d);
			r += "found=" + std::to_string(w != 0) + "\n";
			XWindowAttributes xwa;
			XGetWindowAttributes(d, w, &xwa);
			r += "size=" + std::to_string(xwa.width) + "x" + std::to_string(xwa.height) + "\n";
			r += "viewable=" + std::to_string(xwa.map_state == IsViewable) + "\n";
			char buf[32];
			snprintf(buf, sizeof(buf), "0x%lX", (unsigned long)xwa.all_event_masks);
			r += "events=" + std::string(buf) + "\n";
			XClassHint hint;
			if (XGetClassHint(d, w, &hint)) {
				r += "class=" + std::string(hint.res_name) + "/" + hint.res_class + "\n";
				XFree(hint.res_name);
				XFree(hint.res_class);
			}
			Atom *protocols = nullptr;
			int count = 0;
			if (XGetWMProtocols(d, w, &protocols, &count)) {
				for (int i = 0; i < count; i++) {
					char *name = protocols[i] ? XGetAtomName(d, protocols[i]) : nullptr;
					r += "protocol=" + std::string(name ? name : "(none)") + "\n";
					if (name)
						XFree(name);
				}
				XFree(protocols);
			}
			VisualServer *vs = VisualServer::get_singleton();
			r += "wrapped=" + std::to_string(dynamic_cast<VisualServerWrapMT *>(vs) != nullptr) + "\n";
			r += "video_mode=" + std::to_string(os.get_video_mode().width) + "x" + std::to_string(os.get_video_mode().height) + "\n";
			os.finalize();
			XSync(d, False);
			r += "windows_after=" + std::to_string(x11os_window_count(d)) + "\n";
			r += "visual_server_after=" + std::to_string(VisualServer::get_singleton() != nullptr) + "\n";
			XCloseDisplay(d);
		}
		memdelete(globals);
		return r;
	});
	EXPECT_EQ(child.status, 0) << child.output;
	EXPECT_EQ(child.report,
			"found=1\nsize=320x200\nviewable=1\nevents=0x1FBFF7F\nclass=Varlo/Varlo\n"
			"protocol=WM_DELETE_WINDOW\nwrapped=1\nvideo_mode=320x200\n"
			"windows_after=0\nvisual_server_after=0\n")
			<< child.output;
}

// A fullscreen start covers the root window without a frame; a start that
// is not resizable fixes the size hints to the window's (or the root's) size.
TEST_F(OSX11Test, StartUpModeShapesTheWindow) {
	struct Case {
		bool fullscreen;
		bool resizable;
		const char *expected;
	};
	const Case cases[] = {
		{ false, true, "size=320x200 frameless=0 fixed=0\n" },
		{ false, false, "size=320x200 frameless=0 fixed=320x200\n" },
		{ true, true, "size=1024x768 frameless=1 fixed=0\n" },
		{ true, false, "size=1024x768 frameless=1 fixed=1024x768\n" },
	};
	for (const Case &c : cases) {
		varlo_test::ChildRun child = varlo_test::run_in_child([&c]() {
			Globals *globals = memnew(Globals);
			std::string r;
			{
				OS_X11 os;
				os.initialize(OS::VideoMode(320, 200, c.fullscreen, c.resizable), 0, 1);
				::Display *d = XOpenDisplay(nullptr);
				::Window w = x11os_find_window(d);
				XWindowAttributes xwa;
				XGetWindowAttributes(d, w, &xwa);
				r += "size=" + std::to_string(xwa.width) + "x" + std::to_string(xwa.height);
				bool frameless = false;
				Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", True);
				if (motif) {
					Atom type;
					int format;
					unsigned long items, after;
					unsigned char *data = nullptr;
					if (XGetWindowProperty(d, w, motif, 0, 5, False, AnyPropertyType, &type, &format, &items, &after, &data) == Success && data) {
						const long *hints = (const long *)data;
						frameless = items == 5 && hints[0] == 2 && hints[2] == 0;
						XFree(data);
					}
				}
				r += " frameless=" + std::to_string(frameless);
				XSizeHints hints;
				long supplied = 0;
				std::string fixed = "0";
				if (XGetWMNormalHints(d, w, &hints, &supplied) && (hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) && hints.min_width == hints.max_width && hints.min_height == hints.max_height)
					fixed = std::to_string(hints.min_width) + "x" + std::to_string(hints.min_height);
				r += " fixed=" + fixed + "\n";
				XCloseDisplay(d);
				os.finalize();
			}
			memdelete(globals);
			return r;
		});
		EXPECT_EQ(child.status, 0) << child.output;
		EXPECT_EQ(child.report, c.expected) << child.output;
	}
}

// The visual server is wrapped unless the render-thread mode is unsafe.
TEST_F(OSX11Test, RenderThreadModeChoosesTheVisualServer) {
	struct Case {
		OS::RenderThreadMode mode;
		const char *expected;
	};
	const Case cases[] = {
		{ OS::RENDER_THREAD_UNSAFE, "raster=1 wrapped=0\n" },
		{ OS::RENDER_THREAD_SAFE, "raster=0 wrapped=1\n" },
	};
	for (const Case &c : cases) {
		varlo_test::ChildRun child = varlo_test::run_in_child([&c]() {
			Globals *globals = memnew(Globals);
			std::string r;
			{
				OS_X11 os;
				os._render_thread_mode = c.mode;
				os.initialize(OS::VideoMode(64, 64, false, true), 0, 1);
				VisualServer *vs = VisualServer::get_singleton();
				r += "raster=" + std::to_string(dynamic_cast<VisualServerRaster *>(vs) != nullptr);
				r += " wrapped=" + std::to_string(dynamic_cast<VisualServerWrapMT *>(vs) != nullptr) + "\n";
				os.finalize();
			}
			memdelete(globals);
			return r;
		});
		EXPECT_EQ(child.status, 0) << child.output;
		EXPECT_EQ(child.report, c.expected) << "mode " << c.mode << "\n"
											<< child.output;
	}
}

// The requested audio driver, else the first other one that opens; with
// none the requested one stays active and the program goes on silent. A
// driver whose device is not there at all is not started, so with no
// device anywhere one line says so and no driver reports; a device that
// is there but refuses the format is still a failure reported as such.
TEST_F(OSX11Test, AudioDriverFallsBackInIndexOrder) {
	enum AlsaDevice {
		ALSA_WORKS,
		ALSA_ABSENT,
		ALSA_ONE_CHANNEL,
	};
	struct Case {
		AlsaDevice alsa;
		int requested;
		const char *active;
		bool fallback_lines;
		bool failure_reported;
		bool silent_line;
	};
	const Case cases[] = {
		{ ALSA_WORKS, 0, "ALSA", true, false, false },
		{ ALSA_WORKS, 1, "ALSA", false, false, false },
		{ ALSA_ABSENT, 0, "PulseAudio", false, false, true },
		{ ALSA_ABSENT, 1, "ALSA", false, false, true },
		{ ALSA_ONE_CHANNEL, 0, "PulseAudio", false, true, false },
		{ ALSA_ONE_CHANNEL, 1, "ALSA", false, true, false },
	};
	for (const Case &c : cases) {
		if (c.alsa == ALSA_WORKS)
			use_alsa_wav();
		else if (c.alsa == ALSA_ABSENT)
			use_alsa_config("");
		else
			use_alsa_config("pcm.!default { type multi; slaves.a { pcm { type null } channels 1 } bindings.0 { slave a; channel 0 } }\n");
		varlo_test::ChildRun child = varlo_test::run_in_child([&c]() {
			Globals *globals = memnew(Globals);
			std::string r;
			{
				OS_X11 os;
				os.initialize(OS::VideoMode(64, 64, false, true), 0, c.requested);
				AudioDriverSW *active = AudioDriverSW::get_singleton();
				r = active ? active->get_name() : "(none)";
				os.finalize();
			}
			memdelete(globals);
			return r;
		});
		SCOPED_TRACE("requested " + std::to_string(c.requested) + " with ALSA device " + std::to_string(c.alsa));
		EXPECT_EQ(child.status, 0) << child.output;
		EXPECT_EQ(child.report, c.active) << child.output;
		const bool lines = child.output.find("Audio Driver Failed: PulseAudio\nUsing alternate audio driver: ALSA\n") != std::string::npos;
		EXPECT_EQ(lines, c.fallback_lines) << child.output;
		const bool failed = child.output.find("Initializing audio failed.") != std::string::npos;
		EXPECT_EQ(failed, c.failure_reported) << child.output;
		if (c.silent_line) {
			// The whole of what the start printed: the server that is not
			// there and the device that is not there say nothing.
			EXPECT_EQ(child.output, "no audio device: running silent\n");
		} else {
			EXPECT_EQ(child.output.find("no audio device"), std::string::npos) << child.output;
		}
		// The library's own lines never reach the output.
		EXPECT_EQ(child.output.find("ALSA lib "), std::string::npos) << child.output;
	}
}

// A main loop that asks to quit at its third fixed step.
class X11osCountingLoop : public MainLoop {
public:
	int *inits;
	int *steps;
	int *finishes;

	X11osCountingLoop(int *r_inits, int *r_steps, int *r_finishes) :
			inits(r_inits), steps(r_steps), finishes(r_finishes) {}
	void init() override { (*inits)++; }
	bool iteration(float p_time) override { return ++(*steps) == 3; }
	void finish() override { (*finishes)++; }
};

// The run loop starts the main loop, runs frames until one asks to quit
// and finishes the main loop once.
TEST_F(OSX11Test, RunLoopRunsFramesUntilTheMainLoopQuits) {
	varlo_test::ChildRun child = varlo_test::run_in_child([]() {
		Globals *globals = memnew(Globals);
		std::string r;
		{
			OS_X11 os;
			os.initialize(OS::VideoMode(64, 64, false, true), 0, 1);
			int inits = 0, steps = 0, finishes = 0;
			os.set_main_loop(memnew(X11osCountingLoop(&inits, &steps, &finishes)));
			os.run();
			r += "inits=" + std::to_string(inits) + " steps=" + std::to_string(steps) + " finishes=" + std::to_string(finishes) + "\n";
			os.delete_main_loop();
			r += "main_loop=" + std::to_string(os.get_main_loop() != nullptr) + "\n";
			os.finalize();
		}
		memdelete(globals);
		return r;
	});
	EXPECT_EQ(child.status, 0) << child.output;
	EXPECT_EQ(child.report, "inits=1 steps=3 finishes=1\nmain_loop=0\n") << child.output;
}

// Without a display the platform says so first, in a line that names what
// is missing and what to do, then reports; it makes the servers a script
// builds content with (a visual server that keeps what it is given, the
// sound and physics servers, the input record) and shuts them down. The
// screen count says there is no screen: a game is not started unseen.
TEST_F(OSX11Test, NoDisplayIsReportedAndShutDownStillWorks) {
	struct Row {
		const char *display; // null: DISPLAY unset
		const char *line;
	};
	const Row rows[] = {
		{ ":65000", "varlo: no display: the X server of DISPLAY=:65000 cannot be reached or refused the connection. A game needs a desktop or a virtual screen (xvfb-run -a varlo ...); a script given with -script runs without one." },
		{ nullptr, "varlo: no display: DISPLAY is not set, so no window can open. A game needs a desktop or a virtual screen (xvfb-run -a varlo ...); a script given with -script runs without one." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.display ? row.display : "unset");
		if (row.display)
			setenv("DISPLAY", row.display, 1);
		else
			unsetenv("DISPLAY");
		varlo_test::ChildRun child = varlo_test::run_in_child([]() {
			Globals *globals = memnew(Globals);
			std::string r;
			{
				OS_X11 os;
				os.initialize(OS::VideoMode(64, 64, false, true), 0, 1);
				VisualServer *vs = VisualServer::get_singleton();
				r += "servers=" + std::to_string(vs != nullptr) + std::to_string(AudioServer::get_singleton() != nullptr) + std::to_string(PhysicsServer::get_singleton() != nullptr) + std::to_string(Input::get_singleton() != nullptr) + "\n";
				r += "screens=" + std::to_string(os.get_screen_count()) + "\n";
				if (vs) {
					// A picture given to a texture can be read back (a saver
					// stores it); a canvas item can be made and freed.
					Image picture(2, 2, false, Image::FORMAT_RGBA);
					picture.put_pixel(1, 0, Color(1, 0, 0));
					RID texture = vs->texture_create_from_image(picture);
					r += "pixel=" + std::string(String(vs->texture_get_data(texture, VisualServer::CUBEMAP_LEFT).get_pixel(1, 0)).utf8().get_data()) + "\n";
					RID item = vs->canvas_item_create();
					r += "canvas_item=" + std::to_string(item.is_valid()) + "\n";
					vs->free(item);
					vs->free(texture);
				}
				os.finalize();
				r += "finalized\n";
			}
			memdelete(globals);
			return r;
		});
		EXPECT_EQ(child.status, 0) << child.output;
		EXPECT_EQ(child.report, "servers=1111\nscreens=0\npixel=1, 0, 0, 1\ncanvas_item=1\nfinalized\n") << child.output;
		// The person's line, then the engine's report.
		const size_t line = child.output.find(row.line);
		const size_t report = child.output.find("Condition ' !x11_display ' is true.");
		ASSERT_NE(line, std::string::npos) << child.output;
		ASSERT_NE(report, std::string::npos) << child.output;
		EXPECT_LT(line, report) << child.output;
	}
}

// A test's own server keeps what its clients made after the last one
// leaves: one that reset then would refuse the clients connecting
// meanwhile (the program a test starts while xdotool's polls come and go).
TEST(XvfbServerTest, KeepsItsAtomsWhenItsLastClientLeaves) {
	varlo_test::XvfbServer xvfb;
	std::string error;
	ASSERT_TRUE(xvfb.start({ "-screen", "0", "64x64x24" }, &error)) << error;
	::Display *first = XOpenDisplay(xvfb.get_name().c_str());
	ASSERT_NE(first, nullptr);
	ASSERT_NE(XInternAtom(first, "VARLO_SERVER_PROBE", False), None);
	XCloseDisplay(first);
	// Time for the server to see the client go (and to reset, if it did).
	usleep(300 * 1000);
	::Display *second = XOpenDisplay(xvfb.get_name().c_str());
	ASSERT_NE(second, nullptr);
	EXPECT_NE(XInternAtom(second, "VARLO_SERVER_PROBE", True), None);
	XCloseDisplay(second);
}

} // namespace
