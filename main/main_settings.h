/*************************************************************************/
/*  main_settings.h                                                      */
/*************************************************************************/
#ifndef VARLO_MAIN_MAIN_SETTINGS_H
#define VARLO_MAIN_MAIN_SETTINGS_H

// The start-up values that the command line and the project settings decide
// together, each by a fixed precedence. Used by Main::setup once the project
// settings are loaded.

#include "core/os/os.h"
#include "core/ustring.h"

class Globals;

// The largest side of the window (and of the view "display/width" and
// "display/height" give a stretched game).
enum { MAIN_WINDOW_MAX_SIDE = 16384 };

// Whether p_side can be a side of the window.
bool main_window_side_ok(int p_side);

// The window asked for: the project's "display/width" and "display/height"
// unless "-r" forced a size, its "display/fullscreen" and
// "display/resizable" even over "-r" and "-f", then its "display/test_width"
// and "display/test_height" when both are above 0 and no size was forced.
// With p_use_custom_res clear (editor mode) the project is not asked. A
// side outside 1..MAIN_WINDOW_MAX_SIDE is reported and the one it would
// have replaced kept.
OS::VideoMode main_window_mode(const OS::VideoMode &p_mode, bool p_use_custom_res, bool p_force_res, const Globals *p_globals);

// The render-thread mode: "-rthread" when given (p_rtm 0 to 2), else the
// setting "render/thread_model" (defined as 1), in which any value above 0
// means safe: the separate render thread is only ever chosen by the option.
// A negative result leaves the platform's default.
int main_render_thread_mode(int p_rtm);

// The setting "display/orientation" as a screen orientation; unknown words
// give landscape.
OS::ScreenOrientation main_screen_orientation(const String &p_word);

#endif // VARLO_MAIN_MAIN_SETTINGS_H
