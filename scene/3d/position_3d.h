/*************************************************************************/
/*  position_3d.h                                                        */
/*************************************************************************/
// Position3D: a marker of a position and orientation in a 3D scene; it
// draws nothing in the run-time.
#ifndef VARLO_SCENE_3D_POSITION_3D_H
#define VARLO_SCENE_3D_POSITION_3D_H

#include "scene/3d/spatial.h"

/// A bare 3D marker.
class Position3D : public Spatial {
	OBJ_TYPE(Position3D, Spatial);

public:
	Position3D() {}
};

#endif // VARLO_SCENE_3D_POSITION_3D_H
