/*************************************************************************/
/*  multimesh.cpp                                                        */
/*************************************************************************/
// The multimesh resource; see multimesh.h.
#include "scene/resources/multimesh.h"

#include "core/object_type_db.h"

// Replaces all instance transforms from one flat array, four vectors per instance: instance 2
// reads elements 8 to 11. The array never changes the instance count, so the count must be set
// first.
void MultiMesh::_set_transform_array(const DVector<Vector3> &p_array) {
	int instance_count = get_instance_count();
	int len = p_array.size();
	// With 3 instances, 12 vectors give 12 / 4 = 3 and pass; 8 give 2 and are refused before any
	// instance has changed.
	ERR_FAIL_COND((len/4) != instance_count);
	if (len == 0)
		return;

	DVector<Vector3>::Read r = p_array.read();
	for (int i = 0; i < len / 4; i++) {
		Transform t;
		t.basis[0] = r[i * 4 + 0];
		t.basis[1] = r[i * 4 + 1];
		t.basis[2] = r[i * 4 + 2];
		t.origin = r[i * 4 + 3];
		// One server call per instance; nothing of the array is kept in the resource.
		set_instance_transform(i, t);
	}
}

// Rebuilds the array from the server in the layout the setter reads, so a saved array loads back
// into the same instances.
DVector<Vector3> MultiMesh::_get_transform_array() const {
	int instance_count = get_instance_count();
	if (instance_count == 0)
		return DVector<Vector3>();

	DVector<Vector3> xforms;
	ERR_FAIL_COND_V(xforms.resize(instance_count * 4) != OK, DVector<Vector3>());
	DVector<Vector3>::Write w = xforms.write();
	for (int i = 0; i < instance_count; i++) {
		Transform t = get_instance_transform(i);
		w[i * 4 + 0] = t.basis[0];
		w[i * 4 + 1] = t.basis[1];
		w[i * 4 + 2] = t.basis[2];
		w[i * 4 + 3] = t.origin;
	}
	return xforms;
}

// One colour per instance, in instance order. An array of another length is refused whole, leaving
// the colours as they were.
void MultiMesh::_set_color_array(const DVector<Color> &p_array) {
	int instance_count = get_instance_count();
	int len = p_array.size();
	ERR_FAIL_COND(len != instance_count);
	if (len == 0)
		return;

	DVector<Color>::Read r = p_array.read();
	for (int i = 0; i < len; i++)
		set_instance_color(i, r[i]);
}

DVector<Color> MultiMesh::_get_color_array() const {
	int instance_count = get_instance_count();
	if (instance_count == 0)
		return DVector<Color>();

	DVector<Color> colors;
	ERR_FAIL_COND_V(colors.resize(instance_count) != OK, DVector<Color>());
	DVector<Color>::Write w = colors.write();
	for (int i = 0; i < instance_count; i++)
		w[i] = get_instance_color(i);
	return colors;
}

// The member reference keeps the mesh object alive while the server draws by its RID. A null mesh
// sends an empty RID. The box is left alone, so a new mesh needs generate_aabb or set_aabb
// afterwards.
void MultiMesh::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	VisualServer::get_singleton()->multimesh_set_mesh(multimesh, mesh.is_valid() ? mesh->get_rid() : RID());
}

Ref<Mesh> MultiMesh::get_mesh() const {
	return mesh;
}

void MultiMesh::set_instance_count(int p_count) {
	VisualServer::get_singleton()->multimesh_set_instance_count(multimesh, p_count);
}

// Asks the server on every call, which is why the loops here read the count once into a local.
int MultiMesh::get_instance_count() const {
	return VisualServer::get_singleton()->multimesh_get_instance_count(multimesh);
}

void MultiMesh::set_instance_transform(int p_instance, const Transform &p_transform) {
	VisualServer::get_singleton()->multimesh_instance_set_transform(multimesh, p_instance, p_transform);
}

Transform MultiMesh::get_instance_transform(int p_instance) const {
	return VisualServer::get_singleton()->multimesh_instance_get_transform(multimesh, p_instance);
}

void MultiMesh::set_instance_color(int p_instance, const Color &p_color) {
	VisualServer::get_singleton()->multimesh_instance_set_color(multimesh, p_instance, p_color);
}

Color MultiMesh::get_instance_color(int p_instance) const {
	return VisualServer::get_singleton()->multimesh_instance_get_color(multimesh, p_instance);
}

// The box exists twice, here for get_aabb and on the server, so a change has to go through this
// method to keep the two equal.
void MultiMesh::set_aabb(const AABB &p_aabb) {
	aabb = p_aabb;
	VisualServer::get_singleton()->multimesh_set_aabb(multimesh, p_aabb);
}

AABB MultiMesh::get_aabb() const {
	return aabb;
}

// Nothing here calls this on its own; run it after the mesh, the count or a transform changes. A
// mesh box spanning x 0 to 1, with instances moved to x 0 and x 10, gives a box spanning x 0 to
// 11.
void MultiMesh::generate_aabb() {
	ERR_FAIL_COND(mesh.is_null());

	int instance_count = get_instance_count();
	AABB mesh_aabb = mesh->get_aabb();
	// Stays the zero box when there are no instances.
	aabb = AABB();
	for (int i = 0; i < instance_count; i++) {
		Transform xform = get_instance_transform(i);
		// The first box is assigned, not merged: merging into the zero box would pull the origin
		// in, stretching a lone box at x 10 to 11 into 0 to 11.
		if (i == 0)
			aabb = xform.xform(mesh_aabb);
		else
			aabb.merge_with(xform.xform(mesh_aabb));
	}
	// The member already holds the result; this call is what sends it to the server.
	set_aabb(aabb);
}

void MultiMesh::_bind_methods() {
	ObjectTypeDB::bind_method("set_mesh", &MultiMesh::set_mesh);
	ObjectTypeDB::bind_method("get_mesh:Mesh", &MultiMesh::get_mesh);
	ObjectTypeDB::bind_method("set_instance_count", &MultiMesh::set_instance_count);
	ObjectTypeDB::bind_method("get_instance_count", &MultiMesh::get_instance_count);
	ObjectTypeDB::bind_method("set_instance_transform", &MultiMesh::set_instance_transform);
	ObjectTypeDB::bind_method("get_instance_transform", &MultiMesh::get_instance_transform);
	ObjectTypeDB::bind_method("set_instance_color", &MultiMesh::set_instance_color);
	ObjectTypeDB::bind_method("get_instance_color", &MultiMesh::get_instance_color);
	ObjectTypeDB::bind_method("set_aabb", &MultiMesh::set_aabb);
	ObjectTypeDB::bind_method("get_aabb", &MultiMesh::get_aabb);
	ObjectTypeDB::bind_method("generate_aabb", &MultiMesh::generate_aabb);
	ObjectTypeDB::bind_method("_set_transform_array", &MultiMesh::_set_transform_array);
	ObjectTypeDB::bind_method("_get_transform_array", &MultiMesh::_get_transform_array);
	ObjectTypeDB::bind_method("_set_color_array", &MultiMesh::_set_color_array);
	ObjectTypeDB::bind_method("_get_color_array", &MultiMesh::_get_color_array);

	const StringName type = get_type_static();
	// Registered ahead of the arrays because their setters compare against the count: at a count
	// of 0, a 12-vector array would be refused. The range is an editor hint, and
	// set_instance_count does not clamp to it.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "instance_count", PROPERTY_HINT_RANGE, "0,16384,1"), "set_instance_count", "get_instance_count");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::_AABB, "aabb"), "set_aabb", "get_aabb");
	// Both arrays are stored with the resource but kept out of the editor's inspector.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3_ARRAY, "transform_array", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_transform_array", "_get_transform_array");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR_ARRAY, "color_array", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_color_array", "_get_color_array");
}

void MultiMesh::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("mmsh", get_type_static());
}

MultiMesh::MultiMesh() {
	multimesh = VisualServer::get_singleton()->multimesh_create();
}

MultiMesh::~MultiMesh() {
	// Runs before the members are destroyed, so the server multimesh is released while the mesh
	// reference is still held.
	VisualServer::get_singleton()->free(multimesh);
}
