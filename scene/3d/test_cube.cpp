/*************************************************************************/
/*  test_cube.cpp                                                        */
/*************************************************************************/
#include "scene/3d/test_cube.h"

AABB TestCube::get_aabb() const {
	return AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
}

DVector<Face3> TestCube::get_faces(uint32_t) const {
	return DVector<Face3>();
}

TestCube::TestCube() {
	set_base(VisualServer::get_singleton()->get_test_cube());
}
