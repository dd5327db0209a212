/*************************************************************************/
/*  particles_2d_attractor.cpp                                           */
/*************************************************************************/
// ParticleAttractor2D; see particles_2d.h.
//
// The attractor keeps itself in its emitter's set, and the emitter's
// one-shot "exit_tree" connection takes it out again when the emitter
// leaves, so the emitter never reads an attractor that is gone and the
// attractor never keeps an emitter that left.
#include "scene/2d/particles_2d.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"

void ParticleAttractor2D::_update_owner() {
	if (!is_inside_tree() || !has_node(path)) {
		_set_owner(nullptr);
		return;
	}
	Node *n = get_node(path);
	ERR_FAIL_COND(!n);
	_set_owner(Object::cast_to<Particles2D>(n));
}

void ParticleAttractor2D::_owner_exited() {
	ERR_FAIL_COND(!owner);
	owner->attractors.erase(this);
	owner = nullptr;
}

void ParticleAttractor2D::_set_owner(Particles2D *p_owner) {
	if (owner == p_owner)
		return;
	if (owner) {
		owner->disconnect("exit_tree", this, "_owner_exited");
		owner->attractors.erase(this);
		owner = nullptr;
	}
	owner = p_owner;
	if (owner) {
		owner->connect("exit_tree", this, "_owner_exited", Vector<Variant>(), CONNECT_ONESHOT);
		owner->attractors.insert(this);
	}
}

void ParticleAttractor2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			_update_owner();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (owner)
				_set_owner(nullptr);
		} break;
		case NOTIFICATION_DRAW: {
			if (!get_tree() || !get_tree()->is_editor_hint())
				return;
			const float dr = MIN(disable_radius, radius);
			for (int i = 1; i <= 32; i++) {
				const Vector2 from(Math::sin(Math_PI * 2 * (i - 1) / 32.0), Math::cos(Math_PI * 2 * (i - 1) / 32.0));
				const Vector2 to(Math::sin(Math_PI * 2 * i / 32.0), Math::cos(Math_PI * 2 * i / 32.0));
				draw_line(from * radius, to * radius, Color(0, 0, 0.5, 0.9));
				if (dr > 0)
					draw_line(from * dr, to * dr, Color(0.5, 0, 0, 0.9));
			}
		} break;
		default:
			break;
	}
}

void ParticleAttractor2D::set_enabled(bool p_enabled) {
	enabled = p_enabled;
}

bool ParticleAttractor2D::is_enabled() const {
	return enabled;
}

void ParticleAttractor2D::set_radius(float p_radius) {
	radius = p_radius;
	update();
}

float ParticleAttractor2D::get_radius() const {
	return radius;
}

void ParticleAttractor2D::set_disable_radius(float p_disable_radius) {
	disable_radius = p_disable_radius;
	update();
}

float ParticleAttractor2D::get_disable_radius() const {
	return disable_radius;
}

void ParticleAttractor2D::set_gravity(float p_gravity) {
	gravity = p_gravity;
}

float ParticleAttractor2D::get_gravity() const {
	return gravity;
}

void ParticleAttractor2D::set_absorption(float p_absorption) {
	absorption = p_absorption;
}

float ParticleAttractor2D::get_absorption() const {
	return absorption;
}

void ParticleAttractor2D::set_particles_path(const NodePath &p_path) {
	path = p_path;
	_update_owner();
}

NodePath ParticleAttractor2D::get_particles_path() const {
	return path;
}

void ParticleAttractor2D::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_enabled", &ParticleAttractor2D::set_enabled);
	ObjectTypeDB::bind_method("is_enabled", &ParticleAttractor2D::is_enabled);
	ObjectTypeDB::bind_method("set_radius", &ParticleAttractor2D::set_radius);
	ObjectTypeDB::bind_method("get_radius", &ParticleAttractor2D::get_radius);
	ObjectTypeDB::bind_method("set_disable_radius", &ParticleAttractor2D::set_disable_radius);
	ObjectTypeDB::bind_method("get_disable_radius", &ParticleAttractor2D::get_disable_radius);
	ObjectTypeDB::bind_method("set_gravity", &ParticleAttractor2D::set_gravity);
	ObjectTypeDB::bind_method("get_gravity", &ParticleAttractor2D::get_gravity);
	ObjectTypeDB::bind_method("set_absorption", &ParticleAttractor2D::set_absorption);
	ObjectTypeDB::bind_method("get_absorption", &ParticleAttractor2D::get_absorption);
	ObjectTypeDB::bind_method("set_particles_path", &ParticleAttractor2D::set_particles_path);
	ObjectTypeDB::bind_method("get_particles_path", &ParticleAttractor2D::get_particles_path);
	ObjectTypeDB::bind_method("_owner_exited", &ParticleAttractor2D::_owner_exited);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.1,16000,0.1"), "set_radius", "get_radius");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "disable_radius", PROPERTY_HINT_RANGE, "0.1,16000,0.1"), "set_disable_radius", "get_disable_radius");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "gravity", PROPERTY_HINT_RANGE, "-512,512,0.01"), "set_gravity", "get_gravity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "absorption", PROPERTY_HINT_RANGE, "0,512,0.01"), "set_absorption", "get_absorption");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "particles_path", PROPERTY_HINT_RESOURCE_TYPE, "Particles2D"), "set_particles_path", "get_particles_path");
}

ParticleAttractor2D::ParticleAttractor2D() {
}

ParticleAttractor2D::~ParticleAttractor2D() {
}
