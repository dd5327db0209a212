/*************************************************************************/
/*  particle_system_sw.cpp                                               */
/*************************************************************************/
// Software particles: defaults of the system record, the simulation step and
// the draw preparation. See the header for the call flow of a frame.
//
// Float discipline: every expression below is evaluated in single precision
// in the order written, except where a double constant (pi, 1.0) or a double
// library function (sin, cos, fmod) takes part; those parts are computed in
// double and narrowed once when stored. The sequences are compared bit for
// bit, so do not regroup or fuse any of it.

#include "servers/visual/particle_system_sw.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/sort.h"

// ---- Random generator -------------------------------------------------------

// A namespace of this file's own, so that batched builds of the folder cannot
// meet another file's helpers of the same names.
namespace particle_sw_random {

// One step of the engine's generator on the instance's seed; the raw new
// 32-bit state, not masked into the generator's usual range, because the
// emission point pick takes its remainder.
inline uint32_t _irand_from_seed(uint32_t *p_seed) {
	Math::rand_from_seed(p_seed);
	return *p_seed;
}

// The low 20 bits of the next state scaled to [0, 1].
inline float _rand_from_seed(uint32_t *p_seed) {
	return (float)((_irand_from_seed(p_seed) & 0xFFFFF) / 1048575.0);
}

// A draw in [-1, 1]; every float draw of the simulation is one of these.
inline float _signed_draw(uint32_t *p_seed) {
	return (float)(_rand_from_seed(p_seed) * 2.0 - 1.0);
}

} // namespace particle_sw_random

// ---- ParticleSystemSW ------------------------------------------------------

ParticleSystemSW::ParticleSystemSW() {
	static const float default_vars[VisualServer::PARTICLE_VAR_MAX] = {
		2.0, // PARTICLE_LIFETIME
		0.2, // PARTICLE_SPREAD
		9.8, // PARTICLE_GRAVITY
		0.2, // PARTICLE_LINEAR_VELOCITY
		0.0, // PARTICLE_ANGULAR_VELOCITY
		0.0, // PARTICLE_LINEAR_ACCELERATION
		0.0, // PARTICLE_RADIAL_ACCELERATION
		1.0, // PARTICLE_TANGENTIAL_ACCELERATION
		0.0, // PARTICLE_DAMPING
		1.0, // PARTICLE_INITIAL_SIZE
		0.8, // PARTICLE_FINAL_SIZE
		0.0, // PARTICLE_INITIAL_ANGLE
		1.0, // PARTICLE_HEIGHT
		1.0, // PARTICLE_HEIGHT_SPEED_SCALE
	};
	for (int i = 0; i < VisualServer::PARTICLE_VAR_MAX; i++) {
		particle_vars[i] = default_vars[i];
		particle_randomness[i] = 0;
	}
	emission_half_extents = Vector3(1, 1, 1);
	gravity_normal = Vector3(0, -1, 0);
	amount = 8;
	emitting = true;
	height_from_velocity = false;
	visibility_aabb = AABB(Vector3(-64, -64, -64), Vector3(128, 128, 128));
	sort = true;
	local_coordinates = false;
	color_phase_count = 0;
	// Phases 1..3 keep the ColorPhase defaults (position 1, blue).
	color_phases[0].pos = 0.0;
	color_phases[0].color = Color(1, 0, 0, 1);
	attractor_count = 0;
}

ParticleSystemSW::~ParticleSystemSW() {
}

// ---- ParticleSystemProcessSW -----------------------------------------------

ParticleSystemProcessSW::ParticleData::ParticleData() :
		rot(0), active(false) {
	for (int i = 0; i < PARTICLE_RANDOM_NUMBERS; i++)
		random[i] = 0;
}

ParticleSystemProcessSW::ParticleSystemProcessSW() :
		valid(false), particle_system_time(0), rand_seed(1234567) {
}

void ParticleSystemProcessSW::process(const ParticleSystemSW *p_system, const Transform &p_transform, float p_time) {
	valid = false;
	ERR_FAIL_NULL(p_system);
	ERR_FAIL_COND(p_system->amount<=0);
	ERR_FAIL_COND(p_system->attractor_count<0 || p_system->attractor_count>VisualServer::MAX_PARTICLE_ATTRACTORS);
	const float *vars = p_system->particle_vars;
	const float *rnds = p_system->particle_randomness;
	float lifetime = vars[VisualServer::PARTICLE_LIFETIME];
	// Compared in double: the float nearest 0.00001 lies just below it.
	ERR_FAIL_COND(lifetime<0.00001);
	valid = true;

	int particle_count = MIN(p_system->amount, (int)ParticleSystemSW::MAX_PARTICLES);
	int emission_point_count = p_system->emission_points.size();
	DVector<Vector3>::Read emission_points;
	if (emission_point_count > 0)
		emission_points = p_system->emission_points.read();

	// Only a change of the count restarts the simulation; the seed runs on.
	if (particle_data.size() != particle_count) {
		particle_data.clear();
		valid = particle_data.resize(particle_count) == OK;
		ERR_FAIL_COND(!valid);
		particle_system_time = 0;
	}

	float next_time = particle_system_time + p_time;
	if (next_time > lifetime)
		next_time = (float)Math::fmod(next_time, lifetime);

	const bool local = p_system->local_coordinates;

	// Attractors sit in the emitter's space. World-space particles meet them
	// through the emitter's transform; local particles already share their
	// space, and carrying the attractors into world space would pull those
	// particles towards a point where the attractor is not.
	Vector3 attractor_pos[VisualServer::MAX_PARTICLE_ATTRACTORS];
	for (int a = 0; a < p_system->attractor_count; a++)
		attractor_pos[a] = local ? p_system->attractors[a].pos : p_transform.xform(p_system->attractors[a].pos);

	// Loop invariants of the movement.
	const Vector3 gravity_normal = p_system->gravity_normal;
	const Vector3 org = local ? Vector3() : p_transform.origin;
	const float damping = vars[VisualServer::PARTICLE_DAMPING];
	const float damp = damping + rnds[VisualServer::PARTICLE_DAMPING] * damping;

	ParticleData *pdata = particle_data.ptr();
	for (int i = 0; i < particle_count; i++) {
		ParticleData &p = pdata[i];

		// The divisor is the uncapped amount: a capped system's respawn times
		// cover only the first part of the cycle.
		float restart_time = ((float)i * lifetime) / (float)p_system->amount;
		bool restart;
		if (particle_system_time > next_time) // the clock wrapped in this step
			restart = restart_time > particle_system_time || restart_time < next_time;
		else
			restart = restart_time > particle_system_time && restart_time < next_time;

		if (restart) {
			if (!p_system->emitting) {
				p.pos = Vector3();
				p.vel = Vector3();
				p.rot = 0;
				p.active = false;
				continue;
			}

			// Position: the draws decide z, y, x in that order.
			Vector3 pos;
			if (emission_point_count > 0) {
				pos = emission_points[particle_sw_random::_irand_from_seed(&rand_seed) % (uint32_t)emission_point_count];
			} else {
				float d1 = particle_sw_random::_signed_draw(&rand_seed);
				float d2 = particle_sw_random::_signed_draw(&rand_seed);
				float d3 = particle_sw_random::_signed_draw(&rand_seed);
				const Vector3 &ext = p_system->emission_half_extents;
				pos = Vector3(d3 * ext.x, d2 * ext.y, d1 * ext.z);
			}
			p.pos = local ? pos : p_transform.xform(pos);

			// Direction: |angle1| off the emitter's +z, turned about it by
			// angle2; a spread of 1 covers the sphere.
			float s1 = particle_sw_random::_signed_draw(&rand_seed);
			float s2 = particle_sw_random::_signed_draw(&rand_seed);
			float angle1 = (float)((vars[VisualServer::PARTICLE_SPREAD] * s1) * Math_PI);
			float angle2 = (float)((s2 * 20) * Math_PI);
			Vector3 rot_xz((real_t)Math::sin(angle1), 0, (real_t)Math::cos(angle1));
			Vector3 dir((real_t)(Math::cos(angle2) * rot_xz.x), (real_t)(Math::sin(angle2) * rot_xz.x), rot_xz.z);

			float s3 = particle_sw_random::_signed_draw(&rand_seed);
			p.vel = (dir * rnds[VisualServer::PARTICLE_LINEAR_VELOCITY]) * s3 + dir * vars[VisualServer::PARTICLE_LINEAR_VELOCITY];
			if (!local)
				p.vel = p_transform.basis.xform(p.vel);
			p.vel += p_system->emission_base_velocity;

			float s4 = particle_sw_random::_signed_draw(&rand_seed);
			p.rot = vars[VisualServer::PARTICLE_INITIAL_ANGLE] + rnds[VisualServer::PARTICLE_INITIAL_ANGLE] * s4;
			p.active = true;
			for (int k = 0; k < PARTICLE_RANDOM_NUMBERS; k++)
				p.random[k] = particle_sw_random::_signed_draw(&rand_seed);
			continue;
		}

		if (!p.active)
			continue;

		// Each force variable X uses the particle's own random value k:
		// V(X) + r[k] * R(X).
		const float *r = p.random;
		Vector3 force = gravity_normal * (vars[VisualServer::PARTICLE_GRAVITY] + r[0] * rnds[VisualServer::PARTICLE_GRAVITY]);
		force += p.vel.normalized() * (vars[VisualServer::PARTICLE_LINEAR_ACCELERATION] + r[1] * rnds[VisualServer::PARTICLE_LINEAR_ACCELERATION]);
		Vector3 rel = p.pos - org;
		force += rel.normalized() * (vars[VisualServer::PARTICLE_RADIAL_ACCELERATION] + r[2] * rnds[VisualServer::PARTICLE_RADIAL_ACCELERATION]);
		force += rel.cross(gravity_normal).normalized() * (vars[VisualServer::PARTICLE_TANGENTIAL_ACCELERATION] + r[3] * rnds[VisualServer::PARTICLE_TANGENTIAL_ACCELERATION]);
		for (int a = 0; a < p_system->attractor_count; a++)
			force += (p.pos - attractor_pos[a]).normalized() * p_system->attractors[a].force;

		p.vel += force * p_time;

		if (damping != 0) {
			// Damping larger than the speed stops the particle, never reverses it.
			float v = p.vel.length() - damp * p_time;
			if (v < 0)
				p.vel = Vector3();
			else
				p.vel = p.vel.normalized() * v;
		}

		p.rot += (vars[VisualServer::PARTICLE_ANGULAR_VELOCITY] + r[4] * rnds[VisualServer::PARTICLE_ANGULAR_VELOCITY]) * p_time;
		p.pos += p.vel * p_time;
	}

	particle_system_time = (float)Math::fmod(particle_system_time + p_time, lifetime);
}

// ---- ParticleSystemDrawInfoSW ----------------------------------------------

void ParticleSystemDrawInfoSW::prepare(const ParticleSystemSW *p_system, const ParticleSystemProcessSW *p_process, const Transform &p_system_transform, const Transform &p_camera_transform) {
	prepared_count = 0;
	ERR_FAIL_NULL(p_system);
	ERR_FAIL_NULL(p_process);
	ERR_FAIL_COND(p_process->particle_data.size() != p_system->amount);
	ERR_FAIL_COND(p_system->amount<=0 || p_system->amount>=ParticleSystemSW::MAX_PARTICLES);

	const float *vars = p_system->particle_vars;
	const float *rnds = p_system->particle_randomness;
	const int amount = p_system->amount;
	const float time_pos = p_process->particle_system_time / vars[VisualServer::PARTICLE_LIFETIME];

	// The ramp in use: the leading phases up to the count, cut at the first
	// one at -1 or below. The count is public data, so it is bounded by the
	// phases that exist rather than trusted.
	ParticleSystemSW::ColorPhase ramp[VisualServer::MAX_PARTICLE_COLOR_PHASES];
	int col_count = 0;
	const int phase_limit = MIN(p_system->color_phase_count, (int)VisualServer::MAX_PARTICLE_COLOR_PHASES);
	for (int j = 0; j < phase_limit; j++) {
		if (p_system->color_phases[j].pos <= -1)
			break;
		ramp[j] = p_system->color_phases[j];
		col_count++;
	}

	const Vector3 camera_z_axis = p_camera_transform.basis.get_axis(2);
	const Vector3 camera_y_axis = p_camera_transform.basis.get_axis(1);
	const Vector3 cam_z = camera_z_axis.normalized();
	const ParticleSystemProcessSW::ParticleData *pdata = p_process->particle_data.ptr();

	for (int i = 0; i < amount; i++) {
		ParticleDrawInfo &pdi = draw_info[i];
		const ParticleSystemProcessSW::ParticleData &p = pdata[i];
		pdi.data = &p;
		pdi.transform.origin = p.pos;
		if (p_system->local_coordinates)
			pdi.transform.origin = p_system_transform.xform(pdi.transform.origin);
		pdi.d = -camera_z_axis.dot(pdi.transform.origin);

		// Fraction of its life the particle has lived, in (0, 1]: it was
		// emitted when the clock passed f.
		float f = (float)i / (float)amount;
		float time;
		if (f < time_pos)
			time = time_pos - f;
		else
			time = (float)(time_pos + (1.0 - f));

		Vector3 up = camera_y_axis;
		float up_scale = 1;
		if (p_system->height_from_velocity) {
			Vector3 veld = p.vel;
			float vc = Math::abs(veld.normalized().dot(cam_z));
			// Along the view axis there is no screen direction to stretch in.
			if (vc < 0.99999) {
				up = (veld - cam_z * cam_z.dot(veld)).normalized();
				float h = vars[VisualServer::PARTICLE_HEIGHT] + p.random[7] * rnds[VisualServer::PARTICLE_HEIGHT];
				float velh = veld.length();
				h += velh * (vars[VisualServer::PARTICLE_HEIGHT_SPEED_SCALE] + p.random[7] * rnds[VisualServer::PARTICLE_HEIGHT_SPEED_SCALE]);
				up_scale = 1 + (h - 1) * (1 - vc);
			}
		} else if (p.rot != 0) {
			up.rotate(camera_z_axis, p.rot);
		}

		// Faces the camera's position, not its plane.
		Vector3 v_z = (p_camera_transform.origin - pdi.transform.origin).normalized();
		Vector3 v_y = up;
		Vector3 v_x = v_y.cross(v_z);
		v_y = v_z.cross(v_x);
		v_x.normalize();
		v_y.normalize();

		float initial_scale = vars[VisualServer::PARTICLE_INITIAL_SIZE] + p.random[5] * rnds[VisualServer::PARTICLE_INITIAL_SIZE];
		float final_scale = vars[VisualServer::PARTICLE_FINAL_SIZE] + p.random[6] * rnds[VisualServer::PARTICLE_FINAL_SIZE];
		float scale = initial_scale + (final_scale - initial_scale) * time;

		pdi.transform.basis.set_axis(0, v_x * scale);
		pdi.transform.basis.set_axis(1, v_y * scale * up_scale);
		pdi.transform.basis.set_axis(2, v_z * scale);

		// Last ramp phase at or before time; a later phase at the same
		// position wins over an earlier one.
		int cpos = -1;
		while (cpos + 1 < col_count && ramp[cpos + 1].pos <= time)
			cpos++;
		if (cpos == -1) {
			pdi.color = Color(1, 1, 1, 1);
		} else if (cpos == col_count - 1) {
			pdi.color = ramp[cpos].color;
		} else {
			const Color &c0 = ramp[cpos].color;
			const Color &c1 = ramp[cpos + 1].color;
			float diff = ramp[cpos + 1].pos - ramp[cpos].pos;
			float t = (time - ramp[cpos].pos) / diff;
			pdi.color = Color(c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t, c0.b + (c1.b - c0.b) * t, c0.a + (c1.a - c0.a) * t);
		}

		draw_info_order[i] = &pdi;
	}

	SortArray<ParticleDrawInfo *, _ParticleSorterSW> sorter;
	sorter.sort(draw_info_order, amount);
	prepared_count = amount;
}
