/*************************************************************************/
/*  scenario_fx.h                                                        */
/*************************************************************************/
// WorldEnvironment: puts an Environment into effect for the whole 3D world
// it stands in, while it is in that world. A second one entering the same
// world takes over with a warning.
#ifndef VARLO_SCENE_3D_SCENARIO_FX_H
#define VARLO_SCENE_3D_SCENARIO_FX_H

#include "scene/3d/spatial.h"
#include "scene/resources/environment.h"

/// The world's environment.
class WorldEnvironment : public Spatial {
	OBJ_TYPE(WorldEnvironment, Spatial);

	Ref<Environment> environment;

	void _install();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const { return environment; }

	WorldEnvironment() {}
};

#endif // VARLO_SCENE_3D_SCENARIO_FX_H
