/*************************************************************************/
/*  rasterizer_gles2_particles.cpp                                       */
/*************************************************************************/
// Particle systems and their placements in the GLES2 back end.
//
// A particle record is a drawable geometry whose whole emitter description is
// one ParticleSystemSW value; particles are simulated in software by the
// drawing half, each placement (ParticlesInstance) with its own simulation
// state. The instance names its system by RID and not by pointer, so a freed
// system makes the per-frame lookup fail with a report instead of reaching
// freed memory.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

// An alpha at or above this counts as opaque; compared in double precision.
static const double PARTICLES_GLES2_OPAQUE_ALPHA = 0.99;

// The record is reached from here on only through the RID returned. Each function below looks it
// up again on every call, so a RID that matches no system ends in an error report and a fallback
// value, with nothing written.
RID RasterizerGLES2::particles_create() {

	Particles *particles = memnew(Particles);
	ERR_FAIL_COND_V(!particles, RID());
	return particles_owner.make_rid(particles);
}

void RasterizerGLES2::particles_set_amount(RID p_particles, int p_amount) {

	// Only the lower bound: the drawing half skips a system larger than its
	// draw data instead of losing the stored value.
	ERR_FAIL_COND(p_amount<1);
	// The amount is checked before the lookup, so 0 or a negative amount is refused whatever the
	// RID is, and a refused call leaves the stored amount as it was.
	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.amount = p_amount;
}

// An unknown RID gives -1, which cannot be mistaken for an amount that was set, since the setter
// refuses everything below 1.
int RasterizerGLES2::particles_get_amount(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, -1);
	return particles->data.amount;
}

void RasterizerGLES2::particles_set_emitting(RID p_particles, bool p_emitting) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.emitting = p_emitting;
}

// False means either a system that is not emitting or an unknown RID; only the error report tells
// the two apart.
bool RasterizerGLES2::particles_is_emitting(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, false);
	return particles->data.emitting;
}

// The box is taken as given: nothing here derives it from the emission extents, velocity or
// gravity. It is also what particles_get_aabb returns, so a caller that changes how far particles
// travel has to set a matching box itself.
void RasterizerGLES2::particles_set_visibility_aabb(RID p_particles, const AABB &p_visibility) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.visibility_aabb = p_visibility;
}

AABB RasterizerGLES2::particles_get_visibility_aabb(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, AABB());
	return particles->data.visibility_aabb;
}

void RasterizerGLES2::particles_set_emission_half_extents(RID p_particles, const Vector3 &p_half_extents) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.emission_half_extents = p_half_extents;
}

Vector3 RasterizerGLES2::particles_get_emission_half_extents(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, Vector3());
	return particles->data.emission_half_extents;
}

void RasterizerGLES2::particles_set_emission_base_velocity(RID p_particles, const Vector3 &p_base_velocity) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.emission_base_velocity = p_base_velocity;
}

Vector3 RasterizerGLES2::particles_get_emission_base_velocity(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, Vector3());
	return particles->data.emission_base_velocity;
}

// Replaces the whole list. There is no call to add or change a single point, so an edit means
// reading the list, changing it and setting it again; an empty vector clears it.
void RasterizerGLES2::particles_set_emission_points(RID p_particles, const DVector<Vector3> &p_points) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.emission_points = p_points;
}

DVector<Vector3> RasterizerGLES2::particles_get_emission_points(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, DVector<Vector3>());
	return particles->data.emission_points;
}

// The vector is stored with the length it came with; it is not normalized here, and the getter
// returns it unchanged.
void RasterizerGLES2::particles_set_gravity_normal(RID p_particles, const Vector3 &p_normal) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.gravity_normal = p_normal;
}

Vector3 RasterizerGLES2::particles_get_gravity_normal(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, Vector3());
	return particles->data.gravity_normal;
}

void RasterizerGLES2::particles_set_variable(RID p_particles, VisualServer::ParticleVariable p_variable, float p_value) {

	// The enum value indexes a fixed array directly, so it is bounded before the write.
	// PARTICLE_VAR_MAX is itself refused, being the number of variables and not one of them.
	ERR_FAIL_INDEX(p_variable, VisualServer::PARTICLE_VAR_MAX);
	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.particle_vars[p_variable] = p_value;
}

// The -1.0 returned on failure is also a value the setter would accept, as it does not limit the
// range. A caller cannot detect an error from the result alone.
float RasterizerGLES2::particles_get_variable(RID p_particles, VisualServer::ParticleVariable p_variable) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, -1.0);
	ERR_FAIL_INDEX_V(p_variable, VisualServer::PARTICLE_VAR_MAX, -1.0);
	return particles->data.particle_vars[p_variable];
}

// Randomness sits in a second array with the same indexing as particle_vars: entry p_variable here
// belongs to entry p_variable there. Setting one leaves the other alone.
void RasterizerGLES2::particles_set_randomness(RID p_particles, VisualServer::ParticleVariable p_variable, float p_randomness) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	ERR_FAIL_INDEX(p_variable, VisualServer::PARTICLE_VAR_MAX);
	particles->data.particle_randomness[p_variable] = p_randomness;
}

float RasterizerGLES2::particles_get_randomness(RID p_particles, VisualServer::ParticleVariable p_variable) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, -1.0);
	ERR_FAIL_INDEX_V(p_variable, VisualServer::PARTICLE_VAR_MAX, -1.0);
	return particles->data.particle_randomness[p_variable];
}

void RasterizerGLES2::particles_set_color_phase_pos(RID p_particles, int p_phase, float p_pos) {

	// The bound is the number of slots and not color_phase_count, so a phase can be filled in
	// before the count is raised to include it.
	ERR_FAIL_INDEX(p_phase, VisualServer::MAX_PARTICLE_COLOR_PHASES);
	// Out-of-range positions are clamped, not refused: 1.5 is stored as 1.0 and -0.2 as 0.0.
	// Neighbouring phases are not compared or sorted, so keeping positions in ascending order is
	// up to the caller.
	if (p_pos < 0.0)
		p_pos = 0.0;
	if (p_pos > 1.0)
		p_pos = 1.0;

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.color_phases[p_phase].pos = p_pos;
}

float RasterizerGLES2::particles_get_color_phase_pos(RID p_particles, int p_phase) {

	ERR_FAIL_INDEX_V(p_phase, VisualServer::MAX_PARTICLE_COLOR_PHASES, -1.0);
	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, -1.0);
	return particles->data.color_phases[p_phase].pos;
}

void RasterizerGLES2::particles_set_color_phases(RID p_particles, int p_phases) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	// This is a count and not an index, so MAX_PARTICLE_COLOR_PHASES itself is allowed, as is 0.
	// Only the number changes: slots past a lowered count keep their position and colour, and show
	// them again when the count goes back up.
	ERR_FAIL_COND(p_phases<0 || p_phases>VisualServer::MAX_PARTICLE_COLOR_PHASES);
	particles->data.color_phase_count = p_phases;
}

int RasterizerGLES2::particles_get_color_phases(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, -1);
	return particles->data.color_phase_count;
}

void RasterizerGLES2::particles_set_color_phase_color(RID p_particles, int p_phase, const Color &p_color) {

	ERR_FAIL_INDEX(p_phase, VisualServer::MAX_PARTICLE_COLOR_PHASES);
	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.color_phases[p_phase].color = p_color;

	// All four phases count, in use or not: the flag only follows colour
	// changes, not the phase count.
	particles->has_alpha = false;
	// The flag is rebuilt from every slot because the colour just replaced may have been the only
	// transparent one. If phase 0 goes from alpha 0.5 to 1 while the others are at 1, the scan
	// leaves has_alpha false; testing only the new colour could not tell whether another slot
	// still needs it.
	for (int i = 0; i < VisualServer::MAX_PARTICLE_COLOR_PHASES; i++) {
		// An alpha of 0.99 held as a float is about 0.99000001, which is not below the limit and
		// so counts as opaque; 0.98 sets the flag.
		if ((double)particles->data.color_phases[i].color.a < PARTICLES_GLES2_OPAQUE_ALPHA)
			particles->has_alpha = true;
	}
}

Color RasterizerGLES2::particles_get_color_phase_color(RID p_particles, int p_phase) {

	ERR_FAIL_INDEX_V(p_phase, VisualServer::MAX_PARTICLE_COLOR_PHASES, Color());
	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, Color());
	return particles->data.color_phases[p_phase].color;
}

void RasterizerGLES2::particles_set_attractors(RID p_particles, int p_attractors) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	// As with the colour phases, the maximum itself is a valid count, and lowering the count does
	// not clear the attractors beyond it.
	ERR_FAIL_COND(p_attractors<0 || p_attractors>VisualServer::MAX_PARTICLE_ATTRACTORS);
	particles->data.attractor_count = p_attractors;
}

int RasterizerGLES2::particles_get_attractors(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, -1);
	return particles->data.attractor_count;
}

void RasterizerGLES2::particles_set_attractor_pos(RID p_particles, int p_attractor, const Vector3 &p_pos) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	// The bound is the system's current attractor count, so the record must be looked up first,
	// and particles_set_attractors must be called before any attractor is filled in. With a count
	// of 2, indices 0 and 1 are accepted and 2 is refused. This differs from the colour phases,
	// whose slots are open whatever the count.
	ERR_FAIL_INDEX(p_attractor, particles->data.attractor_count);
	particles->data.attractors[p_attractor].pos = p_pos;
}

Vector3 RasterizerGLES2::particles_get_attractor_pos(RID p_particles, int p_attractor) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, Vector3());
	ERR_FAIL_INDEX_V(p_attractor, particles->data.attractor_count, Vector3());
	return particles->data.attractors[p_attractor].pos;
}

void RasterizerGLES2::particles_set_attractor_strength(RID p_particles, int p_attractor, float p_force) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	ERR_FAIL_INDEX(p_attractor, particles->data.attractor_count);
	// The strength is kept unclamped in the field named force, so a negative value is stored as it
	// is.
	particles->data.attractors[p_attractor].force = p_force;
}

// The failure value 0.0 is also a legal strength, so an unknown RID or an index past the count
// reads like an attractor with no pull.
float RasterizerGLES2::particles_get_attractor_strength(RID p_particles, int p_attractor) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, 0.0);
	ERR_FAIL_INDEX_V(p_attractor, particles->data.attractor_count, 0.0);
	return particles->data.attractors[p_attractor].force;
}

// With p_owned set, the system takes over the material and frees it when a different one, or an
// empty RID, replaces it. A material set without it is left to whoever created it. Here free is
// the rasterizer's own call on a RID, not the C library function.
void RasterizerGLES2::particles_set_material(RID p_particles, RID p_material, bool p_owned) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);

	// Setting the material it already holds must not release it: the record
	// would keep the RID of a material that no longer exists.
	if (particles->material_owned && particles->material.is_valid() && particles->material != p_material)
		free(particles->material);

	// These two come after the release above, which needs the old flag and the old RID. Setting
	// the same material again frees nothing but still updates the flag, so ownership can be taken
	// on or given up that way.
	particles->material_owned = p_owned;
	particles->material = p_material;
}

// Ownership does not pass to the caller. If the system owns the material, the RID returned stops
// being valid once a different material is set.
RID RasterizerGLES2::particles_get_material(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, RID());
	return particles->material;
}

// The bounds of the drawable are the visibility box set by hand, not a measure of where the
// particles are.
AABB RasterizerGLES2::particles_get_aabb(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, AABB());
	return particles->data.visibility_aabb;
}

void RasterizerGLES2::particles_set_height_from_velocity(RID p_particles, bool p_enable) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.height_from_velocity = p_enable;
}

bool RasterizerGLES2::particles_has_height_from_velocity(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, false);
	return particles->data.height_from_velocity;
}

// Only the flag changes; no particle already simulated is converted between local and world space
// here.
void RasterizerGLES2::particles_set_use_local_coordinates(RID p_particles, bool p_enable) {

	Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND(!particles);
	particles->data.local_coordinates = p_enable;
}

bool RasterizerGLES2::particles_is_using_local_coordinates(RID p_particles) {

	const Particles *particles = particles_owner.get(p_particles);
	ERR_FAIL_COND_V(!particles, false);
	return particles->data.local_coordinates;
}

RID RasterizerGLES2::particles_instance_create(RID p_particles) {

	// Only a live system can be placed, and the check comes before the allocation so that a
	// refused call has nothing to give back.
	ERR_FAIL_COND_V(!particles_owner.owns(p_particles), RID());

	ParticlesInstance *instance = memnew(ParticlesInstance);
	ERR_FAIL_COND_V(!instance, RID());
	// None of the system's settings are copied, so a later change to the system reaches all of its
	// instances through this RID.
	instance->particles = p_particles;
	// Instances have an owner of their own: the RID returned here is for the particles_instance
	// calls, and the system's RID for the others.
	return particles_instance_owner.make_rid(instance);
}

void RasterizerGLES2::particles_instance_set_transform(RID p_particles_instance, const Transform &p_transform) {

	ParticlesInstance *instance = particles_instance_owner.get(p_particles_instance);
	ERR_FAIL_COND(!instance);
	// Only this placement moves; the system record and its other instances are untouched.
	instance->transform = p_transform;
}
