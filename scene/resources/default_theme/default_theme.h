/*************************************************************************/
/*  default_theme.h                                                      */
/*************************************************************************/
// The built-in default theme: the items every control finds when no theme
// of the user's provides them, and the process-wide fallbacks answered for
// any icon, style box or font no theme holds. Made once while the scene
// types are registered, from pictures and glyph tables compiled into the
// program (theme_data.h, font_*.h), released first when they are
// unregistered.
#ifndef VARLO_SCENE_RESOURCES_DEFAULT_THEME_DEFAULT_THEME_H
#define VARLO_SCENE_RESOURCES_DEFAULT_THEME_DEFAULT_THEME_H

#include "scene/resources/theme.h"

/// Builds the default theme and installs it with the fallback icon, style
/// box and font (Theme::set_default and its three siblings). Textures need
/// the visual server; without one the theme is made without them: no icons,
/// texture boxes without a texture, fonts without a page.
void make_default_theme();
/// Installs null in place of the default theme, icon, style box and font,
/// in that order; what a control still holds stays alive with it.
void clear_default_theme();

#endif // VARLO_SCENE_RESOURCES_DEFAULT_THEME_DEFAULT_THEME_H
