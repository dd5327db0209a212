/*************************************************************************/
/*  test_cube.h                                                          */
/*************************************************************************/
// TestCube: draws the visual server's shared test cube (-1..1 on every
// axis); Position3D: a bare marker of a place and orientation.
#ifndef VARLO_SCENE_3D_TEST_CUBE_H
#define VARLO_SCENE_3D_TEST_CUBE_H

#include "scene/3d/visual_instance.h"

/// The server's test cube; the cube is shared and not freed here.
class TestCube : public GeometryInstance {
	OBJ_TYPE(TestCube, GeometryInstance);

public:
	/// (-1, -1, -1) of size (2, 2, 2).
	AABB get_aabb() const override;
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	TestCube();
};

#endif // VARLO_SCENE_3D_TEST_CUBE_H
