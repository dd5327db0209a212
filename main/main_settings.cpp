/*************************************************************************/
/*  main_settings.cpp                                                    */
/*************************************************************************/
#include "main/main_settings.h"

#include "core/globals.h"

// A side of the window the project may ask for: X refuses a window of no
// size, and the frame buffers of one beyond the largest texture GL makes
// cannot be made (every frame would fail to draw).
bool main_window_side_ok(int p_side) {
	return p_side >= 1 && p_side <= MAIN_WINDOW_MAX_SIDE;
}

// The project's side p_name, or p_side (with a report) when it cannot be a
// window's.
static int _main_window_side(const Globals *p_globals, const char *p_name, int p_side) {
	const int side = p_globals->get(p_name);
	if (main_window_side_ok(side))
		return side;
	String msg = String("Invalid \"") + p_name + "\": " + itos(side) + " (must be 1 to " + itos(MAIN_WINDOW_MAX_SIDE) + "); using " + itos(p_side) + ".";
	ERR_PRINT(msg.utf8().get_data());
	return p_side;
}

OS::VideoMode main_window_mode(const OS::VideoMode &p_mode, bool p_use_custom_res, bool p_force_res, const Globals *p_globals) {
	OS::VideoMode mode = p_mode;
	if (!p_use_custom_res)
		return mode;
	const Globals *g = p_globals;
	if (!p_force_res && g->has("display/width"))
		mode.width = _main_window_side(g, "display/width", mode.width);
	if (!p_force_res && g->has("display/height"))
		mode.height = _main_window_side(g, "display/height", mode.height);
	if (g->has("display/fullscreen"))
		mode.fullscreen = g->get("display/fullscreen");
	if (g->has("display/resizable"))
		mode.resizable = g->get("display/resizable");
	if (!p_force_res && g->has("display/test_width") && g->has("display/test_height")) {
		int tw = g->get("display/test_width");
		int th = g->get("display/test_height");
		if (tw > 0 && th > 0) {
			mode.width = _main_window_side(g, "display/test_width", mode.width);
			mode.height = _main_window_side(g, "display/test_height", mode.height);
		}
	}
	return mode;
}

int main_render_thread_mode(int p_rtm) {
	if (p_rtm != -1)
		return p_rtm;
	int rtm = _GLOBAL_DEF("render/thread_model", OS::RENDER_THREAD_SAFE);
	return rtm > 0 ? (int)OS::RENDER_THREAD_SAFE : rtm;
}

OS::ScreenOrientation main_screen_orientation(const String &p_word) {
	if (p_word == "portrait")
		return OS::SCREEN_PORTRAIT;
	if (p_word == "reverse_landscape")
		return OS::SCREEN_REVERSE_LANDSCAPE;
	if (p_word == "reverse_portrait")
		return OS::SCREEN_REVERSE_PORTRAIT;
	if (p_word == "sensor_landscape")
		return OS::SCREEN_SENSOR_LANDSCAPE;
	if (p_word == "sensor_portrait")
		return OS::SCREEN_SENSOR_PORTRAIT;
	if (p_word == "sensor")
		return OS::SCREEN_SENSOR;
	return OS::SCREEN_LANDSCAPE;
}
