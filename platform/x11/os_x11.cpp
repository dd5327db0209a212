/*************************************************************************/
/*  os_x11.cpp                                                           */
/*************************************************************************/
// Construction, start-up, shut-down and the run loop of the X11 platform.

#include "platform/x11/os_x11.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "drivers/gl_context/gl_driver_residency.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "main/main.h"
#include "platform/x11/context_gl_x11.h"
#include "platform/x11/x11_wm.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/visual/rasterizer_headless.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_wrap_mt.h"

#include <stdio.h>
#include <stdlib.h>

int OS_X11::get_video_driver_count() const {
	return 1;
}

const char *OS_X11::get_video_driver_name(int p_driver) const {
	return "GLES2";
}

OS::VideoMode OS_X11::get_default_video_mode() const {
	return VideoMode(800, 600, false, true);
}

int OS_X11::get_audio_driver_count() const {
	return AudioDriverManagerSW::get_driver_count();
}

const char *OS_X11::get_audio_driver_name(int p_driver) const {
	ERR_FAIL_INDEX_V(p_driver, AudioDriverManagerSW::get_driver_count(), "");
	return AudioDriverManagerSW::get_driver(p_driver)->get_name();
}

String OS_X11::get_name() {
	return "X11";
}

void OS_X11::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	last_button_state = 0;
	xmbstring = nullptr;
	event_id = 0;
	x11_window = 0;
	last_click_ms = 0;
	main_loop = nullptr;
	last_mouse_pos_valid = false;
	current_videomode = p_desired;

	if (get_render_thread_mode() == RENDER_SEPARATE_THREAD)
		XInitThreads();

	x11_display = XOpenDisplay(nullptr);
	if (!x11_display)
		_initialize_without_display(p_audio_driver);
	// Without a display there is no window to make; everything below uses it.
	ERR_FAIL_COND(!x11_display);

	ERR_FAIL_COND(!XSetLocaleModifiers("@im=none"));

	xim = XOpenIM(x11_display, nullptr, nullptr, nullptr);
	if (!xim) {
		WARN_PRINT("XOpenIM failed");
		xim_style = 0;
	} else {
		::XIMStyles *xim_styles = nullptr;
		xim_style = 0;
		char *failed = XGetIMValues(xim, XNQueryInputStyle, &xim_styles, nullptr);
		if (failed || !xim_styles) {
			fputs("Input method doesn't support any styles\n", stderr);
		}
		if (xim_styles) {
			for (int i = 0; i < xim_styles->count_styles; i++) {
				if (xim_styles->supported_styles[i] == (XIMPreeditNothing | XIMStatusNothing)) {
					xim_style = xim_styles->supported_styles[i];
					break;
				}
			}
			XFree(xim_styles);
		}
	}

	context_gl = memnew(ContextGL_X11(x11_display, x11_window, current_videomode, false));
	context_gl->initialize();

	rasterizer = create_rasterizer_gles2(false, true, true, false);
	visual_server = memnew(VisualServerRaster(rasterizer));
	if (get_render_thread_mode() != RENDER_THREAD_UNSAFE)
		visual_server = memnew(VisualServerWrapMT(visual_server, get_render_thread_mode() == RENDER_SEPARATE_THREAD));

	if (current_videomode.fullscreen && x11_window) {
		x11_wm::set_undecorated(x11_display, x11_window);
		XRaiseWindow(x11_display, x11_window);
		XMapWindow(x11_display, x11_window);
		XWindowAttributes root_attributes;
		XGetWindowAttributes(x11_display, DefaultRootWindow(x11_display), &root_attributes);
		XMoveResizeWindow(x11_display, x11_window, 0, 0, root_attributes.width, root_attributes.height);
		x11_wm::send_request(x11_display, x11_window, "_NET_WM_STATE", 1, x11_wm::atom(x11_display, "_NET_WM_STATE_FULLSCREEN"), 0, x11_wm::REQUEST_NOTIFY);
	}

	if (!current_videomode.resizable && x11_window) {
		XWindowAttributes attributes;
		XGetWindowAttributes(x11_display, current_videomode.fullscreen ? DefaultRootWindow(x11_display) : x11_window, &attributes);
		x11_wm::set_fixed_size(x11_display, x11_window, true, Size2i(attributes.width, attributes.height));
	}

	// Audio: the requested driver, else the first one that works. A driver
	// that finds no device at all is not started: on a machine without
	// sound its reports (and its library's) would each only say what the
	// one line below says.
	AudioDriverSW *requested = AudioDriverManagerSW::get_driver(p_audio_driver);
	audio_driver_index = p_audio_driver;
	if (requested) {
		requested->set_singleton();
		bool any_device = requested->has_device();
		if (!any_device || requested->init() != OK) {
			audio_driver_index = -1;
			for (int i = 0; i < AudioDriverManagerSW::get_driver_count(); i++) {
				if (i == p_audio_driver)
					continue;
				AudioDriverSW *alternate = AudioDriverManagerSW::get_driver(i);
				if (!alternate->has_device())
					continue;
				any_device = true;
				alternate->set_singleton();
				if (alternate->init() == OK) {
					audio_driver_index = i;
					print_line(String("Audio Driver Failed: ") + requested->get_name());
					print_line(String("Using alternate audio driver: ") + alternate->get_name());
					break;
				}
			}
			if (audio_driver_index < 0) {
				if (any_device)
					ERR_PRINT("Initializing audio failed.");
				else
					printerr("no audio device: running silent\n");
				requested->set_singleton();
			}
		}
	} else {
		audio_driver_index = -1;
	}

	// The server runs on whichever driver is the singleton now; on one that
	// failed it mixes nothing and the game runs silent.
	_make_sound_servers();

	ERR_FAIL_COND(!visual_server);
	ERR_FAIL_COND(x11_window == 0);

	XSelectInput(x11_display, x11_window, 0x1FBFF7F);

	XStoreName(x11_display, x11_window, "Varlo");
	XClassHint *classHint = XAllocClassHint();
	if (classHint) {
		classHint->res_name = (char *)"Varlo";
		classHint->res_class = (char *)"Varlo";
		XSetClassHint(x11_display, x11_window, classHint);
		XFree(classHint);
	}

	// Created when missing: on a display where no program has named it yet
	// the close request would otherwise never be asked for.
	wm_delete = XInternAtom(x11_display, "WM_DELETE_WINDOW", False);
	XSetWMProtocols(x11_display, x11_window, &wm_delete, 1);

	if (xim && xim_style) {
		xic = XCreateIC(xim, XNInputStyle, xim_style, XNClientWindow, x11_window, XNFocusWindow, x11_window, (char *)nullptr);
	} else {
		xic = nullptr;
		WARN_PRINT("XCreateIC couldn't create xic");
	}

	// ---- x11os: cursors at start (x11win fills these) ----
	_load_cursors();
	// ---- end x11os ----
	set_cursor_shape(CURSOR_BUSY);

	visual_server->init();

	input = memnew(InputDefault);

	probe_joystick(-1);

	physics_server = memnew(PhysicsServerSW);
	physics_server->init();

	_ensure_data_dir();

	net_wm_icon = XInternAtom(x11_display, "_NET_WM_ICON", False);
}

void OS_X11::_make_sound_servers() {
	sample_manager = memnew(SampleManagerMallocSW);
	audio_server = memnew(AudioServerSW(sample_manager));
	audio_server->init();
	spatial_sound_server = memnew(SpatialSoundServerSW);
	spatial_sound_server->init();
	spatial_sound_2d_server = memnew(SpatialSound2DServerSW);
	spatial_sound_2d_server->init();
}

void OS_X11::_initialize_without_display(int p_audio_driver) {
	const char *display = getenv("DISPLAY");
	if (!display || !display[0])
		printerr("varlo: no display: DISPLAY is not set, so no window can open. A game needs a desktop or a virtual screen (xvfb-run -a varlo ...); a script given with -script runs without one.\n");
	else
		printerr("varlo: no display: the X server of DISPLAY=%s cannot be reached or refused the connection. A game needs a desktop or a virtual screen (xvfb-run -a varlo ...); a script given with -script runs without one.\n", display);

	// No window, no GL context: the headless driver keeps what scripts read
	// back and save, and draws nothing. No render thread: there is no
	// context to hand to one.
	rasterizer = memnew(RasterizerHeadless);
	visual_server = memnew(VisualServerRaster(rasterizer));
	visual_server->init();

	// The driver is made the singleton but never started: the server then
	// mixes nothing, as on a machine without a sound device.
	audio_driver_index = -1;
	AudioDriverSW *requested = AudioDriverManagerSW::get_driver(p_audio_driver);
	if (requested)
		requested->set_singleton();
	_make_sound_servers();

	input = memnew(InputDefault);
	physics_server = memnew(PhysicsServerSW);
	physics_server->init();
	_ensure_data_dir();
}

void OS_X11::finalize() {
	if (main_loop)
		memdelete(main_loop);
	main_loop = nullptr;

	// The positional servers free their voices and stream on the audio
	// server, which then finishes the driver it started.
	if (spatial_sound_server) {
		spatial_sound_server->finish();
		memdelete(spatial_sound_server);
		spatial_sound_server = nullptr;
	}
	if (spatial_sound_2d_server) {
		spatial_sound_2d_server->finish();
		memdelete(spatial_sound_2d_server);
		spatial_sound_2d_server = nullptr;
	}
	if (audio_server) {
		audio_server->finish();
		memdelete(audio_server);
		audio_server = nullptr;
	}
	if (sample_manager) {
		memdelete(sample_manager);
		sample_manager = nullptr;
	}
	// The drivers keep their locks past finish; they themselves go only
	// after the memory pools.
	driver_pulseaudio.free_lock();
	driver_alsa.free_lock();
	audio_driver_index = -1;

	if (physics_server) {
		physics_server->finish();
		memdelete(physics_server);
		physics_server = nullptr;
	}

	if (visual_server) {
		visual_server->finish();
		memdelete(visual_server);
		visual_server = nullptr;
	}
	if (rasterizer) {
		memdelete(rasterizer);
		rasterizer = nullptr;
	}

	if (input) {
		memdelete(input);
		input = nullptr;
	}

	if (context_gl) {
		memdelete(context_gl);
		context_gl = nullptr;
	}
	if (xic) {
		XDestroyIC(xic);
		xic = nullptr;
	}
	if (xim) {
		XCloseIM(xim);
		xim = nullptr;
	}
	if (x11_display) {
		GLDriverLeakScope closing;
		XCloseDisplay(x11_display);
		x11_display = nullptr;
	}
	x11_window = 0;
	if (xmbstring) {
		Memory::free_static(xmbstring);
		xmbstring = nullptr;
	}
	// The memory pools go before this object does.
	cursor_theme = String();
}

void OS_X11::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
	if (input)
		input->set_main_loop(p_main_loop);
}

MainLoop *OS_X11::get_main_loop() const {
	return main_loop;
}

void OS_X11::delete_main_loop() {
	if (main_loop)
		memdelete(main_loop);
	main_loop = nullptr;
}

bool OS_X11::can_draw() const {
	return !minimized;
}

void OS_X11::swap_buffers() {
	if (context_gl)
		context_gl->swap_buffers();
}

void OS_X11::make_rendering_thread() {
	if (context_gl)
		context_gl->make_current();
}

void OS_X11::release_rendering_thread() {
	if (context_gl)
		context_gl->release_current();
}

void OS_X11::run() {
	if (!main_loop)
		return;

	main_loop->init();
	while (true) {
		// Without a display there are no events to pump.
		if (x11_display)
			process_xevents();
		process_joysticks();
		if (Main::iteration())
			break;
	}
	main_loop->finish();
}

OS_X11::OS_X11() :
		wm_delete(0),
		context_gl(nullptr),
		rasterizer(nullptr),
		visual_server(nullptr),
		current_videomode(640, 480, false, true),
		x11_window(0),
		main_loop(nullptr),
		x11_display(nullptr),
		xmbstring(nullptr),
		xmblen(0),
		xic(nullptr),
		xim(nullptr),
		xim_style(0),
		last_mouse_pos_valid(false),
		last_click_ms(0),
		event_id(0),
		last_button_state(0),
		mouse_mode(MOUSE_MODE_VISIBLE),
		minimized(false),
		cursor_size(0),
		null_cursor(0),
		current_cursor(CURSOR_ARROW),
		input(nullptr),
		net_wm_icon(0),
		audio_driver_index(-1),
		sample_manager(nullptr),
		audio_server(nullptr),
		spatial_sound_server(nullptr),
		spatial_sound_2d_server(nullptr) {
	for (int i = 0; i < CURSOR_MAX; i++)
		cursors[i] = 0;
	AudioDriverManagerSW::add_driver(&driver_pulseaudio);
	AudioDriverManagerSW::add_driver(&driver_alsa);
}
