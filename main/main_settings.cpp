/*************************************************************************/
/*  main_settings.cpp                                                    */
/*************************************************************************/
#include "main/main_settings.h"

#include "core/globals.h"

OS::VideoMode main_window_mode(const OS::VideoMode &p_mode, bool p_use_custom_res, bool p_force_res, const Globals *p_globals) {
	OS::VideoMode mode = p_mode;
	if (!p_use_custom_res)
		return mode;
	const Globals *g = p_globals;
	if (!p_force_res && g->has("display/width"))
		mode.width = g->get("display/width");
	if (!p_force_res && g->has("display/height"))
		mode.height = g->get("display/height");
	if (g->has("display/fullscreen"))
		mode.fullscreen = g->get("display/fullscreen");
	if (g->has("display/resizable"))
		mode.resizable = g->get("display/resizable");
	if (!p_force_res && g->has("display/test_width") && g->has("display/test_height")) {
		int tw = g->get("display/test_width");
		int th = g->get("display/test_height");
		if (tw > 0 && th > 0) {
			mode.width = tw;
			mode.height = th;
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
