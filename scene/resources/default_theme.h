// The built-in default theme: the constants, icons and style boxes the
// layout containers read when no theme of the user's provides them.
#ifndef VARLO_SCENE_RESOURCES_DEFAULT_THEME_H
#define VARLO_SCENE_RESOURCES_DEFAULT_THEME_H

#include "scene/resources/theme.h"

/// A new theme holding the built-in items.
Ref<Theme> make_default_theme();

#endif // VARLO_SCENE_RESOURCES_DEFAULT_THEME_H
