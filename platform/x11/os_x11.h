/*************************************************************************/
/*  os_x11.h                                                             */
/*************************************************************************/
#ifndef VARLO_PLATFORM_X11_OS_X11_H
#define VARLO_PLATFORM_X11_OS_X11_H

// The platform object of Linux desktops with an X11 display. It adds to the
// Unix layer everything that needs the display: the window and its GL
// context, the X event pump, joysticks, clipboard and cursors, and it creates
// and owns the engine's servers once the GL context exists.
//
// Call flow of a run:
//   main -> OS_X11() -> Main::setup -> initialize (display, window, context,
//   servers) -> Main::start -> set_main_loop -> run (events, joysticks,
//   Main::iteration per frame) -> Main::cleanup -> delete_main_loop, finalize

#include "core/os/input_default.h"
#include "core/os/main_loop.h"
#include "drivers/alsa/audio_driver_alsa.h"
#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "drivers/unix/os_unix.h"
#include "servers/audio/audio_server_sw.h"
#include "servers/audio/sample_manager_sw.h"
#include "servers/physics_server.h"
#include "servers/spatial_sound/spatial_sound_server_sw.h"
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib names a size class after the engine's cursor-shape type.
#undef CursorShape

class ContextGL_X11;

class OS_X11 : public OS_Unix {
public:
	// Controller slots polled each frame; slot i is device number i.
	enum {
		JOYSTICKS_MAX = 8
	};
	// Full scale of a joystick axis as the kernel reports it.
	enum {
		MAX_JOY_AXIS = 32768
	};

	// One controller slot.
	struct Joystick {
		// The open device, -1 while the slot is closed.
		int fd;
		// ---- x11input: joystick slot ----
		// ---- end x11input ----

		// A closed slot.
		Joystick() :
				fd(-1) {}
	};

private:
	// "WM_DELETE_WINDOW", to recognise the window manager's close request.
	Atom wm_delete;
	// The GL context; owned.
	ContextGL_X11 *context_gl;
	// The GLES2 rasterizer; owned.
	Rasterizer *rasterizer;
	// The visual server, possibly the thread wrapper around it; owned.
	VisualServer *visual_server;
	// The 3D physics server: made and initialised by initialize, finished
	// and deleted by finalize.
	PhysicsServer *physics_server = nullptr;
	// The window's mode; width and height follow the window.
	VideoMode current_videomode;
	// The one window; written by the GL context when it creates it.
	::Window x11_window;
	// The main loop; owned once handed over.
	MainLoop *main_loop;
	// The display connection.
	::Display *x11_display;
	// Text buffer of the input-method lookup, or null.
	char *xmbstring;
	// Size of that buffer.
	int xmblen;
	// Input context, or null when none could be made.
	XIC xic;
	// Input method, or null when none could be opened.
	XIM xim;
	// The chosen input style, 0 when none was.
	XIMStyle xim_style;
	// Last reported pointer position.
	Point2i last_mouse_pos;
	// False until the first motion event.
	bool last_mouse_pos_valid;
	// Position of the last left click, for double clicks.
	Point2i last_click_pos;
	// Time of the last left click in milliseconds.
	uint64_t last_click_ms;
	// Numbers every input event made here.
	uint32_t event_id;
	// Mouse button mask of the last pointer event.
	uint32_t last_button_state;
	// Current mouse mode.
	MouseMode mouse_mode;
	// Pointer anchor in captured mode.
	Point2i center;
	// The window is iconified or fully covered.
	bool minimized;
	// Name of the X cursor theme.
	String cursor_theme;
	// The theme's default cursor size.
	int cursor_size;
	// One cursor per shape; 0 where the theme has none.
	Cursor cursors[CURSOR_MAX];
	// An invisible cursor for the hidden and captured modes.
	Cursor null_cursor;
	// The shape last selected.
	CursorShape current_cursor;
	// The input state; owned.
	InputDefault *input;
	// The two audio outputs offered; registered at construction.
	AudioDriverALSA driver_alsa;
	AudioDriverPulseAudio driver_pulseaudio;
	// "_NET_WM_ICON".
	Atom net_wm_icon;
	// The controller slots.
	Joystick joysticks[JOYSTICKS_MAX];
	// Index of the audio driver in use, -1 if none works.
	int audio_driver_index;
	// The sound servers, made at initialize on the chosen driver (or a
	// silent one) and deleted at finalize, the store after the server.
	SampleManagerMallocSW *sample_manager;
	AudioServerSW *audio_server;
	// The positional sound servers, on the audio server; finished first.
	SpatialSoundServerSW *spatial_sound_server;
	SpatialSound2DServerSW *spatial_sound_2d_server;

	// ---- x11os: private ----
	// ---- end x11os ----

	// ---- x11win: private ----
	// Start-up: the theme's cursors and the invisible one.
	void _load_cursors();
	// The window's size from its attributes.
	Size2i _get_window_size_i() const;
	// ---- end x11win ----

	// ---- x11input: private ----
	// The event pump's tests drive it on a window of their own.
	friend class OS_X11EventsTest;
	// ---- end x11input ----

	// Without a display: says so in one line a person can act on (what is
	// missing, how to get a virtual one), then makes the servers a script
	// builds content with: the visual server over the headless driver, the
	// physics servers, the input record, and the sound servers on a driver
	// that is never started (silent).
	void _initialize_without_display(int p_audio_driver);
	// The sample store, the audio server and the positional sound servers,
	// on whichever audio driver is the singleton.
	void _make_sound_servers();

	// Drains and dispatches the pending X events.
	void process_xevents();
	// Turns one key event into a key input event.
	void handle_key_event(XKeyEvent *p_event, bool p_echo = false);
	// Modifier flags of an X state mask.
	InputModifierState get_key_modifier_state(uint32_t p_x11_state);
	// Engine button mask of an X state mask; also kept in last_button_state.
	uint32_t get_mouse_button_state(uint32_t p_x11_state);

	// Opens slot p_id, or every slot for -1.
	void probe_joystick(int p_id = -1);
	// Closes slot p_id, or every slot for -1.
	void close_joystick(int p_id = -1);
	// Polls every slot once.
	void process_joysticks();

public:
	virtual int get_video_driver_count() const override;
	virtual const char *get_video_driver_name(int p_driver) const override;
	virtual VideoMode get_default_video_mode() const override;

	virtual int get_audio_driver_count() const override;
	virtual const char *get_audio_driver_name(int p_driver) const override;

	virtual void initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	virtual void finalize() override;

	virtual void set_main_loop(MainLoop *p_main_loop) override;

public:
	// "X11".
	virtual String get_name() override;

	// ---- clipboard, cursors, mouse (x11win) ----

	// Keeps the text locally and takes the PRIMARY and CLIPBOARD selections.
	virtual void set_clipboard(const String &p_text) override;
	// CLIPBOARD's text, else PRIMARY's.
	virtual String get_clipboard() const override;

	// Selects a shape; the window shows it only in the visible mode.
	virtual void set_cursor_shape(CursorShape p_shape) override;

	virtual void set_mouse_mode(MouseMode p_mode) override;
	virtual MouseMode get_mouse_mode() const override;
	virtual void warp_mouse_pos(const Point2 &p_to) override;
	virtual Point2 get_mouse_pos() const override;
	virtual int get_mouse_button_state() const override;

	// ---- window (x11win) ----

	// Stores the title as the window name.
	virtual void set_window_title(const String &p_title) override;
	// Sets or removes "_NET_WM_ICON".
	virtual void set_icon(const Image &p_icon) override;

	virtual MainLoop *get_main_loop() const override;
	virtual void delete_main_loop() override;

	// False while the window is iconified or fully covered.
	virtual bool can_draw() const override;

	// Does nothing: the window's mode follows the window.
	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override;
	virtual VideoMode get_video_mode(int p_screen = 0) const override;
	// Adds nothing.
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override;

	virtual int get_screen_count() const override;
	virtual int get_current_screen() const override;
	virtual void set_current_screen(int p_screen) override;
	virtual Point2 get_screen_position(int p_screen = 0) const override;
	virtual Size2 get_screen_size(int p_screen = 0) const override;
	virtual Point2 get_window_position() const override;
	virtual void set_window_position(const Point2 &p_position) override;
	virtual Size2 get_window_size() const override;
	virtual void set_window_size(const Size2 p_size) override;
	virtual void set_window_fullscreen(bool p_enabled) override;
	virtual bool is_window_fullscreen() const override;
	virtual void set_window_resizable(bool p_enabled) override;
	virtual bool is_window_resizable() const override;
	virtual void set_window_minimized(bool p_enabled) override;
	virtual bool is_window_minimized() const override;
	virtual void set_window_maximized(bool p_enabled) override;
	virtual bool is_window_maximized() const override;
	// Raises the window.
	virtual void move_window_to_foreground() override;

	// ---- desktop services (x11win) ----

	// Opens a URI or file with the desktop's opener.
	virtual Error shell_open(String p_uri) override;
	// A user folder, "." when it cannot be asked for.
	virtual String get_system_dir(SystemDir p_dir) const override;

	// ---- GL context hand-over ----

	// Shows the frame just drawn.
	virtual void swap_buffers() override;
	// Moves the GL context to the calling thread.
	virtual void make_rendering_thread() override;
	// Lets go of the GL context on the calling thread.
	virtual void release_rendering_thread() override;

	// ---- running ----

	// Pumps events, polls joysticks and runs frames until the frame loop
	// asks to quit; returns at once without a main loop.
	void run();

	// ---- x11os: public ----
	// ---- end x11os ----

	// ---- x11win: public ----
	// ---- end x11win ----

	// ---- x11input: public ----
	// ---- end x11input ----

	OS_X11();
};

#endif // VARLO_PLATFORM_X11_OS_X11_H
