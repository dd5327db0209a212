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

// The window asked for: the project's "display/width" and "display/height"
// unless "-r" forced a size, its "display/fullscreen" and
// "display/resizable" even over "-r" and "-f", then its "display/test_width"
// and "display/test_height" when both are above 0 and no size was forced.
// With p_use_custom_res clear (editor mode) the project is not asked.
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
