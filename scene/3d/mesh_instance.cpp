/*************************************************************************/
/*  mesh_instance.cpp                                                    */
/*************************************************************************/
#include "scene/3d/mesh_instance.h"

#include "core/object_type_db.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/skeleton.h"

#include <algorithm>

// Ties one mesh to the node's server instance and derives the morph properties from it. The map
// filled here decides which names _set, _get and _get_property_list recognise, so a mesh must be
// set before its weights can be. Setting a mesh, even the same one, discards earlier weights. The
// skeleton binding is separate and is redone on entering the tree or on a path change, while the
// collision helpers build bodies from the current mesh.
void MeshInstance::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	morph_tracks.clear();
	if (mesh.is_valid()) {
		for (int i = 0; i < mesh->get_morph_target_count(); i++) {
			MorphTrack mt;
			mt.idx = i;
			// A target 0 named smile is stored under morph/smile with idx 0. If two targets share
			// a name, the later one replaces the earlier in the map.
			morph_tracks[StringName("morph/" + String(mesh->get_morph_target_name(i)))] = mt;
		}
		set_base(mesh->get_rid());
	} else {
		set_base(RID());
	}
}

void MeshInstance::_resolve_skeleton_path() {
	// An empty path or one to something else must not leave an earlier
	// skeleton deforming the mesh: the saved scene would show none.
	RID skeleton;
	if (!skeleton_path.is_empty()) {
		// A node of another type makes the cast return null, which leaves the RID empty, so the
		// call below detaches.
		Skeleton *sk = Object::cast_to<Skeleton>(get_node(skeleton_path));
		if (sk)
			skeleton = sk->get_skeleton();
	}
	VisualServer::get_singleton()->instance_attach_skeleton(get_instance(), skeleton);
}

void MeshInstance::set_skeleton_path(const NodePath &p_skeleton) {
	skeleton_path = p_skeleton;
	// A relative path can be resolved only from a place in the tree. Before that the path is just
	// stored, and _notification resolves it on entry.
	if (is_inside_tree())
		_resolve_skeleton_path();
}

AABB MeshInstance::get_aabb() const {
	return mesh.is_valid() ? mesh->get_aabb() : AABB();
}

DVector<Face3> MeshInstance::get_faces(uint32_t p_usage_flags) const {
	if (!(p_usage_flags & (FACES_SOLID | FACES_ENCLOSING)) || mesh.is_null())
		return DVector<Face3>();
	return mesh->get_faces();
}

void MeshInstance::_notification(int p_what) {
	// The path is looked up here and in set_skeleton_path, not continuously: a Skeleton placed at
	// the path later is not bound until one of them runs again.
	if (p_what == NOTIFICATION_ENTER_TREE)
		_resolve_skeleton_path();
}

bool MeshInstance::_set(const StringName &p_name, const Variant &p_value) {
	if (!get_instance().is_valid())
		return false;
	Map<StringName, MorphTrack>::Element *E = morph_tracks.find(p_name);
	// False tells the caller that the name is not a morph weight of the current mesh.
	if (!E)
		return false;
	E->get().value = p_value;
	// Sends the stored float, after conversion from the Variant, so _get and the server agree. The
	// weight is not clamped; 0 to 1 is only the editing hint.
	VisualServer::get_singleton()->instance_set_morph_target_weight(get_instance(), E->get().idx, E->get().value);
	return true;
}

bool MeshInstance::_get(const StringName &p_name, Variant &r_ret) const {
	if (!get_instance().is_valid())
		return false;
	const Map<StringName, MorphTrack>::Element *E = morph_tracks.find(p_name);
	if (!E)
		return false;
	r_ret = E->get().value;
	return true;
}

void MeshInstance::_get_property_list(List<PropertyInfo> *p_list) const {
	List<String> names;
	for (const Map<StringName, MorphTrack>::Element *E = morph_tracks.front(); E; E = E->next())
		names.push_back(E->key());
	// Sorting as String gives an order by text, independent of how the map orders its StringName
	// keys.
	names.sort();
	for (List<String>::Element *E = names.front(); E; E = E->next())
		p_list->push_back(PropertyInfo(Variant::REAL, E->get(), PROPERTY_HINT_RANGE, "0,1,0.01"));
}

/*************************************************************************/
/*  Collision from the mesh                                              */
/*************************************************************************/

static Node *mesh_instance_body_for(const Ref<Shape> &p_shape) {
	if (p_shape.is_null())
		return nullptr;
	StaticBody *body = memnew(StaticBody);
	body->add_shape(p_shape);
	return body;
}

Node *MeshInstance::create_trimesh_collision_node() {
	if (mesh.is_null())
		return nullptr;
	return mesh_instance_body_for(mesh->create_trimesh_shape());
}

Node *MeshInstance::create_convex_collision_node() {
	if (mesh.is_null())
		return nullptr;
	return mesh_instance_body_for(mesh->create_convex_shape());
}

// The owners put both nodes into the scene this node is saved with.
static void mesh_instance_add_collision(MeshInstance *p_self, Node *p_body) {
	StaticBody *static_body = Object::cast_to<StaticBody>(p_body);
	// Both factories return null when there is no mesh or no shape, so that case ends here with an
	// error and nothing added.
	ERR_FAIL_COND(!static_body);
	static_body->set_name(String(p_self->get_name()) + "_col");
	// The body must become a child before set_owner, because an owner has to be an ancestor of the
	// node.
	p_self->add_child(static_body);
	if (p_self->get_owner())
		static_body->set_owner(p_self->get_owner());
	CollisionShape *cshape = memnew(CollisionShape);
	// Slot 0 is the one shape mesh_instance_body_for added, so the CollisionShape refers to that
	// same resource.
	cshape->set_shape(static_body->get_shape(0));
	static_body->add_child(cshape);
	if (p_self->get_owner())
		cshape->set_owner(p_self->get_owner());
}

void MeshInstance::create_trimesh_collision() {
	mesh_instance_add_collision(this, create_trimesh_collision_node());
}

void MeshInstance::create_convex_collision() {
	mesh_instance_add_collision(this, create_convex_collision_node());
}

void MeshInstance::_bind_methods() {
	ObjectTypeDB::bind_method("set_mesh", &MeshInstance::set_mesh);
	ObjectTypeDB::bind_method("get_mesh:Mesh", &MeshInstance::get_mesh);
	ObjectTypeDB::bind_method("set_skeleton_path", &MeshInstance::set_skeleton_path);
	ObjectTypeDB::bind_method("get_skeleton_path:NodePath", &MeshInstance::get_skeleton_path);
	ObjectTypeDB::bind_method("get_aabb", &MeshInstance::get_aabb);
	// Scripts get the two variants that attach the body; the ones returning a parentless node are
	// not bound, so releasing it stays a matter for C++ callers.
	ObjectTypeDB::bind_method("create_trimesh_collision", &MeshInstance::create_trimesh_collision);
	ObjectTypeDB::bind_method("create_convex_collision", &MeshInstance::create_convex_collision);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "mesh/mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "mesh/skeleton"), "set_skeleton_path", "get_skeleton_path");
}
