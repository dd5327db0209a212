#include "scene/register_scene_types.h"

void register_scene_types() {
}

void unregister_scene_types() {
}
