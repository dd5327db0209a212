// Placeholder bodies of the built-in resource routines and the script
// binding, so that the interface links on its own; the real routines replace
// this file.
#include "servers/visual_server.h"

RID VisualServer::instance_create2(RID p_base, RID p_scenario) {
	return RID();
}

RID VisualServer::get_test_texture() {
	return RID();
}

RID VisualServer::get_white_texture() {
	return RID();
}

RID VisualServer::make_sphere_mesh(int p_lats, int p_lons, float p_radius) {
	return RID();
}

void VisualServer::mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data) {
}

void VisualServer::mesh_add_surface_from_planes(RID p_mesh, const DVector<Plane> &p_planes) {
}

void VisualServer::_bind_methods() {
}
