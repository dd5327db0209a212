/*************************************************************************/
/*  particles.cpp                                                        */
/*************************************************************************/
#include "scene/3d/particles.h"

#include "core/object_type_db.h"
#include "scene/main/timer.h"

#include <cmath>

namespace {

const char *const particles_var_suffixes[Particles::VAR_MAX] = {
	"lifetime", "spread", "gravity", "linear_vel", "angular_vel", "linear_accel", "radial_accel",
	"tan_accel", "damping", "initial_size", "final_size", "initial_angle", "height", "height_speed_scale"
};

const char *const particles_var_ranges[Particles::VAR_MAX] = {
	"0.1,60,0.01", "0,1,0.01", "-48,48,0.01", "-100,100,0.01", "-100,100,0.01", "-100,100,0.01", "-100,100,0.01",
	"-100,100,0.01", "0,128,0.01", "0,100,0.01", "0,100,0.01", "0,1,0.01", "0,4096,0.01", "0,4096,0.01"
};

const float particles_var_defaults[Particles::VAR_MAX] = { 5, 0.2f, 9.8f, 0.2f, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0 };

} // namespace

/* ---------------------------------------------------------------------- */
/*  Settings                                                              */
/* ---------------------------------------------------------------------- */

void Particles::set_amount(int p_amount) {
	ERR_FAIL_INDEX(p_amount, 4096);
	ERR_FAIL_COND(p_amount<1);
	amount = p_amount;
	VisualServer::get_singleton()->particles_set_amount(particles, amount);
}

void Particles::_emit_timeout_step() {
	// Without its timer (freed by a script) emission never times out.
	Timer *t = Object::cast_to<Timer>(ObjectDB::get_instance(timer));
	if (!t)
		return;
	// A countdown left running would end a later emission early.
	if (!emitting || !(emit_timeout > 0)) {
		t->stop();
		return;
	}
	t->set_wait_time(emit_timeout);
	t->start();
	t->set_one_shot(true);
}

void Particles::set_emitting(bool p_emitting) {
	emitting = p_emitting;
	VisualServer::get_singleton()->particles_set_emitting(particles, emitting);
	_emit_timeout_step();
}

void Particles::set_emit_timeout(float p_timeout) {
	emit_timeout = p_timeout;
	_emit_timeout_step();
}

void Particles::set_visibility_aabb(const AABB &p_aabb) {
	visibility_aabb = p_aabb;
	VisualServer::get_singleton()->particles_set_visibility_aabb(particles, p_aabb);
	update_gizmo();
}

void Particles::set_emission_half_extents(const Vector3 &p_half_extents) {
	emission_half_extents = p_half_extents;
	VisualServer::get_singleton()->particles_set_emission_half_extents(particles, p_half_extents);
}

void Particles::set_emission_base_velocity(const Vector3 &p_base_velocity) {
	emission_base_velocity = p_base_velocity;
	VisualServer::get_singleton()->particles_set_emission_base_velocity(particles, p_base_velocity);
}

void Particles::set_emission_points(const DVector<Vector3> &p_points) {
	using_points = p_points.size() > 0;
	VisualServer::get_singleton()->particles_set_emission_points(particles, p_points);
}

DVector<Vector3> Particles::get_emission_points() const {
	if (!using_points)
		return DVector<Vector3>();
	return VisualServer::get_singleton()->particles_get_emission_points(particles);
}

void Particles::set_gravity_normal(const Vector3 &p_normal) {
	gravity_normal = p_normal;
	VisualServer::get_singleton()->particles_set_gravity_normal(particles, p_normal);
}

void Particles::set_variable(Variable p_variable, float p_value) {
	ERR_FAIL_INDEX(p_variable, VAR_MAX);
	// A particle that lives no time (or NaN) would divide its age by zero.
	ERR_FAIL_COND(p_variable == VAR_LIFETIME && !(p_value > 0 && std::isfinite(p_value)));
	var[p_variable] = p_value;
	VisualServer::get_singleton()->particles_set_variable(particles, VisualServer::ParticleVariable(p_variable), p_value);
	if (p_variable == VAR_SPREAD)
		update_gizmo();
}

float Particles::get_variable(Variable p_variable) const {
	ERR_FAIL_INDEX_V(p_variable, VAR_MAX, -1);
	return var[p_variable];
}

void Particles::set_randomness(Variable p_variable, float p_randomness) {
	ERR_FAIL_INDEX(p_variable, VAR_MAX);
	var_random[p_variable] = p_randomness;
	VisualServer::get_singleton()->particles_set_randomness(particles, VisualServer::ParticleVariable(p_variable), p_randomness);
}

float Particles::get_randomness(Variable p_variable) const {
	ERR_FAIL_INDEX_V(p_variable, VAR_MAX, -1);
	return var_random[p_variable];
}

void Particles::set_color_phase_pos(int p_phase, float p_pos) {
	ERR_FAIL_INDEX(p_phase, VisualServer::MAX_PARTICLE_COLOR_PHASES);
	color_phase[p_phase].pos = p_pos;
	VisualServer::get_singleton()->particles_set_color_phase_pos(particles, p_phase, p_pos);
}

float Particles::get_color_phase_pos(int p_phase) const {
	ERR_FAIL_INDEX_V(p_phase, VisualServer::MAX_PARTICLE_COLOR_PHASES, -1);
	return color_phase[p_phase].pos;
}

void Particles::set_color_phase_color(int p_phase, const Color &p_color) {
	ERR_FAIL_INDEX(p_phase, VisualServer::MAX_PARTICLE_COLOR_PHASES);
	color_phase[p_phase].color = p_color;
	VisualServer::get_singleton()->particles_set_color_phase_color(particles, p_phase, p_color);
}

Color Particles::get_color_phase_color(int p_phase) const {
	ERR_FAIL_INDEX_V(p_phase, VisualServer::MAX_PARTICLE_COLOR_PHASES, Color());
	return color_phase[p_phase].color;
}

void Particles::set_material(const Ref<Material> &p_material) {
	material = p_material;
	VisualServer::get_singleton()->particles_set_material(particles, material.is_valid() ? material->get_rid() : RID(), false);
}

void Particles::set_height_from_velocity(bool p_enable) {
	height_from_velocity = p_enable;
	VisualServer::get_singleton()->particles_set_height_from_velocity(particles, p_enable);
}

void Particles::set_use_local_coordinates(bool p_use) {
	local_coordinates = p_use;
	VisualServer::get_singleton()->particles_set_use_local_coordinates(particles, p_use);
}

void Particles::set_color_phases(int p_phases) {
	ERR_FAIL_INDEX(p_phases, VisualServer::MAX_PARTICLE_COLOR_PHASES + 1);
	color_phase_count = p_phases;
	VisualServer::get_singleton()->particles_set_color_phases(particles, p_phases);
}

AABB Particles::get_aabb() const {
	return AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
}

DVector<Face3> Particles::get_faces(uint32_t) const {
	return DVector<Face3>();
}

/* ---------------------------------------------------------------------- */
/*  Registration and construction                                         */
/* ---------------------------------------------------------------------- */

void Particles::_bind_methods() {
	ObjectTypeDB::bind_method("set_amount", &Particles::set_amount);
	ObjectTypeDB::bind_method("get_amount", &Particles::get_amount);
	ObjectTypeDB::bind_method("set_emitting", &Particles::set_emitting);
	ObjectTypeDB::bind_method("is_emitting", &Particles::is_emitting);
	ObjectTypeDB::bind_method("set_visibility_aabb", &Particles::set_visibility_aabb);
	ObjectTypeDB::bind_method("get_visibility_aabb", &Particles::get_visibility_aabb);
	ObjectTypeDB::bind_method("set_emission_half_extents", &Particles::set_emission_half_extents);
	ObjectTypeDB::bind_method("get_emission_half_extents", &Particles::get_emission_half_extents);
	ObjectTypeDB::bind_method("set_emission_base_velocity", &Particles::set_emission_base_velocity);
	ObjectTypeDB::bind_method("get_emission_base_velocity", &Particles::get_emission_base_velocity);
	ObjectTypeDB::bind_method("set_emission_points", &Particles::set_emission_points);
	ObjectTypeDB::bind_method("get_emission_points", &Particles::get_emission_points);
	ObjectTypeDB::bind_method("set_gravity_normal", &Particles::set_gravity_normal);
	ObjectTypeDB::bind_method("get_gravity_normal", &Particles::get_gravity_normal);
	ObjectTypeDB::bind_method("set_variable", &Particles::set_variable);
	ObjectTypeDB::bind_method("get_variable", &Particles::get_variable);
	ObjectTypeDB::bind_method("set_randomness", &Particles::set_randomness);
	ObjectTypeDB::bind_method("get_randomness", &Particles::get_randomness);
	ObjectTypeDB::bind_method("set_color_phase_pos", &Particles::set_color_phase_pos);
	ObjectTypeDB::bind_method("get_color_phase_pos", &Particles::get_color_phase_pos);
	ObjectTypeDB::bind_method("set_color_phase_color", &Particles::set_color_phase_color);
	ObjectTypeDB::bind_method("get_color_phase_color", &Particles::get_color_phase_color);
	ObjectTypeDB::bind_method("set_material", &Particles::set_material);
	ObjectTypeDB::bind_method("get_material:Material", &Particles::get_material);
	ObjectTypeDB::bind_method("set_emit_timeout", &Particles::set_emit_timeout);
	ObjectTypeDB::bind_method("get_emit_timeout", &Particles::get_emit_timeout);
	ObjectTypeDB::bind_method("set_height_from_velocity", &Particles::set_height_from_velocity);
	ObjectTypeDB::bind_method("has_height_from_velocity", &Particles::has_height_from_velocity);
	ObjectTypeDB::bind_method("set_use_local_coordinates", &Particles::set_use_local_coordinates);
	ObjectTypeDB::bind_method("is_using_local_coordinates", &Particles::is_using_local_coordinates);
	ObjectTypeDB::bind_method("set_color_phases", &Particles::set_color_phases);
	ObjectTypeDB::bind_method("get_color_phases", &Particles::get_color_phases);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "Material"), "set_material", "get_material");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_RANGE, "1,4096,1"), "set_amount", "get_amount");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::_AABB, "visibility"), "set_visibility_aabb", "get_visibility_aabb");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "emission_extents"), "set_emission_half_extents", "get_emission_half_extents");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "emission_base_velocity"), "set_emission_base_velocity", "get_emission_base_velocity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3_ARRAY, "emission_points"), "set_emission_points", "get_emission_points");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "gravity_normal"), "set_gravity_normal", "get_gravity_normal");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "is_using_local_coordinates");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "emit_timeout", PROPERTY_HINT_RANGE, "0,256,0.01"), "set_emit_timeout", "get_emit_timeout");
	for (int i = 0; i < VAR_HEIGHT; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, String("vars/") + particles_var_suffixes[i], PROPERTY_HINT_RANGE, particles_var_ranges[i]), "set_variable", "get_variable", i);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "vars/height_from_velocity"), "set_height_from_velocity", "has_height_from_velocity");
	for (int i = VAR_HEIGHT; i < VAR_MAX; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, String("vars/") + particles_var_suffixes[i], PROPERTY_HINT_RANGE, particles_var_ranges[i]), "set_variable", "get_variable", i);
	for (int i = 0; i < VAR_MAX; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, String("rand/") + particles_var_suffixes[i], PROPERTY_HINT_RANGE, "-16.0,16.0,0.01"), "set_randomness", "get_randomness", i);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "color_phases/count", PROPERTY_HINT_RANGE, "0,4,1"), "set_color_phases", "get_color_phases");
	for (int i = 0; i < VisualServer::MAX_PARTICLE_COLOR_PHASES; i++) {
		const String phase = "phase_" + itos(i) + "/";
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, phase + "pos", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_color_phase_pos", "get_color_phase_pos", i);
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, phase + "color"), "set_color_phase_color", "get_color_phase_color", i);
	}

	static const char *const constants[VAR_MAX] = {
		"VAR_LIFETIME", "VAR_SPREAD", "VAR_GRAVITY", "VAR_LINEAR_VELOCITY", "VAR_ANGULAR_VELOCITY", "VAR_LINEAR_ACCELERATION", "VAR_DRAG",
		"VAR_TANGENTIAL_ACCELERATION", "VAR_DAMPING", "VAR_INITIAL_SIZE", "VAR_FINAL_SIZE", "VAR_INITIAL_ANGLE", "VAR_HEIGHT", "VAR_HEIGHT_SPEED_SCALE"
	};
	for (int i = 0; i < VAR_MAX; i++)
		ObjectTypeDB::bind_integer_constant(type, constants[i], i);
	ObjectTypeDB::bind_integer_constant(type, "VAR_MAX", VAR_MAX);
}

Particles::Particles() {
	particles = VisualServer::get_singleton()->particles_create();
	Timer *t = memnew(Timer);
	add_child(t);
	timer = t->get_instance_ID();
	emit_timeout = 0;
	set_amount(64);
	set_emitting(true);
	set_visibility_aabb(AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	for (int i = 0; i < VAR_MAX; i++)
		set_randomness(Variable(i), 0);
	for (int i = 0; i < VAR_MAX; i++)
		set_variable(Variable(i), particles_var_defaults[i]);
	color_phase_count = 0;
	set_color_phase_pos(0, 0);
	set_color_phase_pos(1, 1);
	set_color_phase_pos(2, 1);
	set_color_phase_pos(3, 1);
	set_color_phase_color(0, Color(1, 1, 1, 1));
	set_color_phase_color(1, Color(0, 0, 0, 1));
	set_color_phase_color(2, Color(0, 0, 0, 1));
	set_color_phase_color(3, Color(0, 0, 0, 1));
	set_gravity_normal(Vector3(0, -1, 0));
	set_emission_half_extents(Vector3(0.1f, 0.1f, 0.1f));
	height_from_velocity = false;
	t->connect("timeout", this, "set_emitting", varray(false));
	set_base(particles);
	local_coordinates = false;
}

Particles::~Particles() {
	VisualServer::get_singleton()->free(particles);
}
