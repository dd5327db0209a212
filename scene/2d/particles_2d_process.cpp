/*************************************************************************/
/*  particles_2d_process.cpp                                             */
/*************************************************************************/
// Particles2D: the simulation step and the drawing; see particles_2d.h.
//
// Every per-particle variation comes from a small generator started afresh
// from the slot's seed at each use, so the k-th number of the spawn, update
// and drawing runs is the same throughout a particle's life. The order of
// the draws below is therefore part of the behaviour: a new draw in the
// middle would change every particle that follows it. The arithmetic stays
// in float where the values are stored as float, and in double where the
// original formulas widen, so runs repeat bit for bit.
#include "scene/2d/particles_2d.h"

#include "core/math/math_funcs.h"
#include "servers/visual_server.h"

#include <cmath>

namespace {

// One draw of a particle's own generator, as r in [-1, 1]. The state update
// wraps in 32 bits without the usual correction for a negative difference.
float particles_2d_rand(uint32_t *r_seed) {
	uint32_t s = *r_seed;
	if (s == 0)
		s = 305420679;
	const uint32_t k = s / 127773;
	s = 16807 * (s - k * 127773) - 2836 * k;
	*r_seed = s;
	const float u = (float)(s & 0xFFFFF) / 1048575.0f;
	return (float)(2.0 * (double)u - 1.0);
}

// A sheet cell for a position in 0..1 of a sheet of p_total cells. The
// position comes from scene data: NaN or out-of-range values pick a cell
// inside the sheet instead of an undefined conversion.
int64_t particles_2d_sheet_cell(float p_frame, int64_t p_total) {
	const double cell = std::floor((double)p_frame * (double)p_total);
	if (!std::isfinite(cell))
		return 0;
	int64_t f = (int64_t)std::fmod(cell, (double)p_total);
	if (f < 0)
		f += p_total;
	return f;
}

} // namespace

void Particles2D::_process_particles(float p_delta) {
	const int pcount = particles.size();
	if (pcount == 0 || lifetime == 0)
		return;

	const float frame_time = p_delta * time_scale;
	// A NaN or infinite step (a NaN time scale, an infinite pre-process
	// request) would make the cycle position NaN for good.
	if (!std::isfinite(frame_time))
		return;

	if (emit_timeout > 0) {
		time_to_live -= frame_time;
		if (time_to_live < 0)
			emitting = false;
	}

	float next_time = time + frame_time;
	if (next_time > lifetime)
		next_time = (float)Math::fmod(next_time, lifetime);
	const bool wrapped = time > next_time;

	Matrix32 xform;
	if (!local_space)
		xform = get_global_transform();

	active_count = 0;

	const int attractor_count = attractors.size();
	if (attractor_count) {
		if (attractor_cache.size() != attractor_count)
			attractor_cache.resize(attractor_count);
		Matrix32 m;
		if (local_space)
			m = get_global_transform().affine_inverse();
		AttractorCache *cache = attractor_cache.ptr();
		int j = 0;
		for (Set<ParticleAttractor2D *>::Element *E = attractors.front(); E; E = E->next()) {
			cache[j].pos = m.xform(E->get()->get_global_pos());
			cache[j].attractor = E->get();
			j++;
		}
	}
	const AttractorCache *cache = attractor_count ? attractor_cache.ptr() : nullptr;

	// The emission centre, used for the radial and tangential pushes; in
	// canvas space it is the offset carried into the canvas with the node.
	const Vector2 radial_centre = local_space ? emissor_offset : xform.xform(emissor_offset);

	Particle *pdata = particles.ptr();
	for (int i = 0; i < pcount; i++) {
		Particle &p = pdata[i];

		const float restart_time = ((float)i * lifetime / (float)pcount) * explosiveness;
		bool restart = false;
		if (!wrapped)
			restart = time < restart_time && restart_time < next_time;
		else
			restart = restart_time > time || restart_time < next_time;

		if (restart) {
			if (!emitting) {
				p.active = false;
				continue;
			}

			p.pos = emissor_offset;
			Vector2 offset;
			const int point_count = emission_points.size();
			if (point_count) {
				const Vector2 e = emission_points[Math::rand() % point_count];
				offset = e * extents;
			} else {
				// Vertical first: the order of the two draws is part of the
				// sequence scenes are tuned to.
				const float y = Math::random(-extents.y, extents.y);
				const float x = Math::random(-extents.x, extents.x);
				offset = Vector2(x, y);
			}
			if (local_space)
				p.pos += offset;
			else
				p.pos = xform.xform(p.pos + offset);

			p.seed = Math::rand() % 12345678;
			uint32_t rand_seed = p.seed * (i + 1);

			const float angle = Math::deg2rad(param[PARAM_DIRECTION] + param[PARAM_SPREAD] * particles_2d_rand(&rand_seed));
			p.velocity = Vector2(Math::sin(angle), Math::cos(angle));
			if (!local_space)
				p.velocity = xform.basis_xform(p.velocity).normalized();
			const float speed = param[PARAM_LINEAR_VELOCITY] + param[PARAM_LINEAR_VELOCITY] * randomness[PARAM_LINEAR_VELOCITY] * particles_2d_rand(&rand_seed);
			p.velocity *= speed;
			p.velocity += initial_velocity;
			p.active = true;
			p.rot = Math::deg2rad(param[PARAM_INITIAL_ANGLE] + param[PARAM_INITIAL_ANGLE] * randomness[PARAM_INITIAL_ANGLE] * particles_2d_rand(&rand_seed));
			active_count++;
			p.frame = Math::fposmod(param[PARAM_ANIM_INITIAL_POS] + randomness[PARAM_ANIM_INITIAL_POS] * particles_2d_rand(&rand_seed), 1.0);
			continue;
		}

		if (!p.active)
			continue;

		uint32_t rand_seed = p.seed * (i + 1);
		Vector2 force;

		const float gravity_angle = Math::deg2rad(param[PARAM_GRAVITY_DIRECTION] + randomness[PARAM_GRAVITY_DIRECTION] * 180 * particles_2d_rand(&rand_seed));
		const float gravity_strength = param[PARAM_GRAVITY_STRENGTH] + param[PARAM_GRAVITY_STRENGTH] * randomness[PARAM_GRAVITY_STRENGTH] * particles_2d_rand(&rand_seed);
		force += Vector2(Math::sin(gravity_angle), Math::cos(gravity_angle)) * gravity_strength;

		const Vector2 rvec = (p.pos - radial_centre).normalized();
		const float radial_accel = param[PARAM_RADIAL_ACCEL] + param[PARAM_RADIAL_ACCEL] * randomness[PARAM_RADIAL_ACCEL] * particles_2d_rand(&rand_seed);
		force += rvec * radial_accel;

		const float orbitvel = param[PARAM_ORBIT_VELOCITY] + param[PARAM_ORBIT_VELOCITY] * randomness[PARAM_ORBIT_VELOCITY] * particles_2d_rand(&rand_seed);
		if (orbitvel != 0) {
			const Vector2 o = xform.get_origin();
			const Vector2 rel = p.pos - o;
			const float theta = orbitvel * frame_time;
			const float c = Math::cos(theta);
			const float s = Math::sin(theta);
			p.pos = o + Vector2(rel.x * c + rel.y * s, -rel.x * s + rel.y * c);
		}

		const Vector2 tvec(rvec.y, -rvec.x);
		const float tangential_accel = param[PARAM_TANGENTIAL_ACCEL] + param[PARAM_TANGENTIAL_ACCEL] * randomness[PARAM_TANGENTIAL_ACCEL] * particles_2d_rand(&rand_seed);
		force += tvec * tangential_accel;

		for (int j = 0; j < attractor_count; j++) {
			const ParticleAttractor2D *attractor = cache[j].attractor;
			const Vector2 vec = cache[j].pos - p.pos;
			const float vl = vec.length();
			if (!attractor->enabled || vl == 0 || vl > attractor->radius)
				continue;

			force += vec * attractor->gravity;
			const float fvl = p.velocity.length();
			if (fvl != 0 && attractor->absorption != 0) {
				const float t = MIN(frame_time * attractor->absorption, 1.0f);
				const Vector2 u = p.velocity / fvl;
				const Vector2 w = vec / vl;
				p.velocity = (u + (w - u) * t) * fvl;
			}
			if (attractor->disable_radius != 0 && vl < attractor->disable_radius)
				p.active = false;
		}

		p.velocity += force * frame_time;

		if (param[PARAM_DAMPING] != 0) {
			const float damping = param[PARAM_DAMPING] + param[PARAM_DAMPING] * randomness[PARAM_DAMPING] * particles_2d_rand(&rand_seed);
			const float v = p.velocity.length() - damping * frame_time;
			if (v <= 0)
				p.velocity = Vector2();
			else
				p.velocity = p.velocity.normalized() * v;
		}

		p.pos += p.velocity * frame_time;

		const float spin_base = param[PARAM_SPIN_VELOCITY];
		const float spin = spin_base + (spin_base * randomness[PARAM_SPIN_VELOCITY] * particles_2d_rand(&rand_seed) - spin_base) * randomness[PARAM_SPIN_VELOCITY];
		p.rot += spin * frame_time;

		const float anim_spd = param[PARAM_ANIM_SPEED_SCALE] + param[PARAM_ANIM_SPEED_SCALE] * randomness[PARAM_ANIM_SPEED_SCALE] * particles_2d_rand(&rand_seed);
		p.frame = Math::fposmod((double)p.frame + (double)frame_time / (double)lifetime * (double)anim_spd, 1.0);

		active_count++;
	}

	time = (float)Math::fmod((double)time + (double)frame_time, (double)lifetime);

	if (!emitting && active_count == 0)
		set_process(false);

	update();
}

void Particles2D::_draw_particles() {
	const int pcount = particles.size();
	if (pcount == 0 || lifetime == 0)
		return;

	VisualServer *vs = VisualServer::get_singleton();
	const RID ci = get_canvas_item();

	Size2 size(1, 1);
	int64_t total_frames = 1;
	RID texrid;
	if (texture.is_valid()) {
		size = texture->get_size() / Size2(h_frames, v_frames);
		total_frames = (int64_t)h_frames * (int64_t)v_frames;
		texrid = texture->get_rid();
	}

	const float time_pos = time / lifetime;

	Matrix32 invxform;
	if (!local_space)
		invxform = get_global_transform().affine_inverse();

	// Negative time scales leave the cycle position below zero; the start
	// slot is wrapped into the pool so the walk stays inside it.
	int64_t start_particle = 0;
	{
		const float start = std::trunc(((float)pcount * time) / lifetime);
		if (std::isfinite(start)) {
			start_particle = (int64_t)std::fmod(start, (double)pcount);
			if (start_particle < 0)
				start_particle += pcount;
		}
	}

	const Particle *pdata = particles.ptr();
	for (int visit = 0; visit < pcount; visit++) {
		const int idx = (int)((start_particle + visit) % pcount);
		const Particle &p = pdata[idx];
		if (!p.active)
			continue;

		const float q = ((float)idx / (float)pcount) * explosiveness;
		float ptime;
		if (time_pos > q)
			ptime = time_pos - q;
		else
			ptime = time_pos + (1.0f - q);

		Color color;
		int cpos = 0;
		while (cpos < color_phase_count) {
			if (color_phases[cpos].pos > ptime)
				break;
			cpos++;
		}
		cpos--;
		if (cpos == -1) {
			color = Color(1, 1, 1, 1);
		} else if (cpos == color_phase_count - 1) {
			color = color_phases[cpos].color;
		} else {
			const float diff = color_phases[cpos + 1].pos - color_phases[cpos].pos;
			if (diff > 0)
				color = color_phases[cpos].color.linear_interpolate(color_phases[cpos + 1].color, (ptime - color_phases[cpos].pos) / diff);
			else
				color = color_phases[cpos + 1].color;
		}

		uint32_t rand_seed = p.seed * (idx + 1);

		const float huerot = param[PARAM_HUE_VARIATION] + randomness[PARAM_HUE_VARIATION] * particles_2d_rand(&rand_seed);
		if (Math::absd(huerot) > 0.00001) {
			const float alpha = color.a;
			const float h = Math::fposmod(color.get_h() + huerot, 1.0);
			color.set_hsv(h, color.get_s(), color.get_v());
			color.a = alpha;
		}

		const float initial_size = param[PARAM_INITIAL_SIZE] + param[PARAM_INITIAL_SIZE] * randomness[PARAM_INITIAL_SIZE] * particles_2d_rand(&rand_seed);
		const float final_size = param[PARAM_FINAL_SIZE] + param[PARAM_FINAL_SIZE] * randomness[PARAM_FINAL_SIZE] * particles_2d_rand(&rand_seed);
		const float size_mult = initial_size * (1.0f - ptime) + final_size * ptime;

		Matrix32 xf;
		if (p.rot != 0) {
			xf.set_rotation(p.rot);
			xf.translate(-size * size_mult / 2.0);
			xf.elements[2] += p.pos;
		} else {
			xf.elements[2] = -size * size_mult / 2.0 + p.pos;
		}
		if (!local_space)
			xf = invxform * xf;
		xf.scale_basis(Size2(size_mult, size_mult));

		vs->canvas_item_add_set_transform(ci, xf);

		if (texrid.is_valid()) {
			Rect2 src(Point2(), size);
			if (total_frames > 1) {
				const int64_t f = particles_2d_sheet_cell(p.frame, total_frames);
				src.pos = Point2(size.x * (float)(f % h_frames), size.y * (float)(f / h_frames));
			}
			texture->draw_rect_region(ci, Rect2(Point2(), size), src, color, false);
		} else {
			vs->canvas_item_add_rect(ci, Rect2(Point2(), size), color);
		}
	}
}
