/*************************************************************************/
/*  particles_2d.h                                                       */
/*************************************************************************/
// Particles2D: a 2D emitter that spawns, moves and draws a fixed pool of
// simple particles in software, each one rectangle (textured or plain) in
// the node's own canvas item. ParticleAttractor2D: a node that registers
// with one emitter and pulls, bends or kills its particles.
//
// The emitter runs in cycles of `lifetime` seconds; every slot of the pool
// restarts at its own fixed moment in the cycle. A particle's random
// variations are not stored: they are drawn again at every step from the
// particle's 32-bit seed, so they stay constant over its life while a slot
// keeps only its flag, position, velocity, rotation, sheet position and seed.
// Main thread only.
#ifndef VARLO_SCENE_2D_PARTICLES_2D_H
#define VARLO_SCENE_2D_PARTICLES_2D_H

#include "core/dvector.h"
#include "core/set.h"
#include "core/vector.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"

class Particles2D;

/// Pulls (or pushes) the particles of one emitter within a radius, can bend
/// their motion toward itself and kill those that come too close.
class ParticleAttractor2D : public Node2D {
	OBJ_TYPE(ParticleAttractor2D, Node2D);

	friend class Particles2D;

	bool enabled = true;
	float radius = 50;
	float disable_radius = 0;
	float gravity = 100;
	float absorption = 0;
	NodePath path = NodePath("..");
	Particles2D *owner = nullptr; // not owned; registered while set

	void _update_owner();
	void _owner_exited();
	void _set_owner(Particles2D *p_owner);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Whether the emitter applies this attractor; a disabled one stays registered.
	void set_enabled(bool p_enabled);
	/// The enabled flag.
	bool is_enabled() const;
	/// Distance within which particles are affected; redraws.
	void set_radius(float p_radius);
	/// The radius.
	float get_radius() const;
	/// Particles closer than this die; 0 means never. Redraws.
	void set_disable_radius(float p_disable_radius);
	/// The disable radius.
	float get_disable_radius() const;
	/// Acceleration per unit of distance toward the attractor; negative pushes.
	void set_gravity(float p_gravity);
	/// The gravity.
	float get_gravity() const;
	/// Rate per second at which a particle's heading turns toward the attractor.
	void set_absorption(float p_absorption);
	/// The absorption.
	float get_absorption() const;
	/// Path to the emitter; resolved again at once.
	void set_particles_path(const NodePath &p_path);
	/// The path to the emitter.
	NodePath get_particles_path() const;

	/// The emitter this attractor is registered with, or null.
	Particles2D *get_owner_particles() const { return owner; }

	ParticleAttractor2D();
	~ParticleAttractor2D() override;
};

/// A software particle emitter drawn into its own canvas item.
class Particles2D : public Node2D {
	OBJ_TYPE(Particles2D, Node2D);

public:
	/// The parameters of every particle, each with a base value and a spread.
	enum Parameter : int {
		PARAM_DIRECTION,
		PARAM_SPREAD,
		PARAM_LINEAR_VELOCITY,
		PARAM_SPIN_VELOCITY,
		PARAM_ORBIT_VELOCITY,
		PARAM_GRAVITY_DIRECTION,
		PARAM_GRAVITY_STRENGTH,
		PARAM_RADIAL_ACCEL,
		PARAM_TANGENTIAL_ACCEL,
		PARAM_DAMPING,
		PARAM_INITIAL_ANGLE,
		PARAM_INITIAL_SIZE,
		PARAM_FINAL_SIZE,
		PARAM_HUE_VARIATION,
		PARAM_ANIM_SPEED_SCALE,
		PARAM_ANIM_INITIAL_POS,
		PARAM_MAX
	};

	enum {
		MAX_COLOR_PHASES = 4
	};

	/// One slot of the pool.
	struct Particle {
		bool active = false;
		Point2 pos;
		Vector2 velocity;
		float rot = 0;
		float frame = 0; // position in the animation sheet, 0..1
		uint32_t seed = 123465789;
	};

	/// A point of the colour ramp: the colour reached at life fraction pos.
	struct ColorPhase {
		Color color = Color(0, 0, 0, 1);
		float pos;
	};

	/// An attractor's position in the particles' space for the current step.
	struct AttractorCache {
		Vector2 pos;
		ParticleAttractor2D *attractor = nullptr;
	};

private:
	friend class ParticleAttractor2D;

	float param[PARAM_MAX];
	float randomness[PARAM_MAX];

	Vector<Particle> particles;
	int color_phase_count = 1;
	ColorPhase color_phases[MAX_COLOR_PHASES];
	Vector<AttractorCache> attractor_cache;

	float explosiveness = 1;
	float preprocess = 0;
	float lifetime = 2;
	bool emitting = false; // switched on by the constructor through set_emitting
	bool local_space = true;
	float emit_timeout = 0;
	float time_to_live = 0;
	float time_scale = 1;
	bool flip_h = false;
	bool flip_v = false;
	int h_frames = 1;
	int v_frames = 1;
	Point2 emissor_offset;
	Vector2 initial_velocity;
	Vector2 extents;
	DVector<Vector2> emission_points;

	float time = 0;
	int active_count = -1;

	Ref<Texture> texture;

	Set<ParticleAttractor2D *> attractors;

	void _draw_particles();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// One simulation step of p_delta seconds, scaled by the time scale.
	void _process_particles(float p_delta);

	/// Spawn new particles at their restart moments; switching on wakes processing.
	void set_emitting(bool p_emitting);
	/// The emitting flag.
	bool is_emitting() const;
	/// Number of slots, 0..1023; living particles keep their slots.
	void set_amount(int p_amount);
	/// Number of slots.
	int get_amount() const;
	/// Length of the cycle and of each life, 0 <= t < 3600.
	void set_lifetime(float p_lifetime);
	/// The lifetime.
	float get_lifetime() const;
	/// Factor applied to every step's delta.
	void set_time_scale(float p_time_scale);
	/// The time scale.
	float get_time_scale() const;
	/// Seconds simulated in 0.1 s steps at every entry into the tree.
	void set_pre_process_time(float p_pre_process_time);
	/// The pre-process time.
	float get_pre_process_time() const;
	/// Scaled seconds after which emission stops by itself; 0 means never.
	void set_emit_timeout(float p_timeout);
	/// The emit timeout.
	float get_emit_timeout() const;
	/// Base value of a parameter; an index outside 0..15 is refused.
	void set_param(Parameter p_param, float p_value);
	/// Base value of a parameter; 0 for a bad index.
	float get_param(Parameter p_param) const;
	/// Random spread of a parameter; an index outside 0..15 is refused.
	void set_randomness(Parameter p_param, float p_value);
	/// Random spread of a parameter; 0 for a bad index.
	float get_randomness(Parameter p_param) const;
	/// The particle image or animation sheet; null draws plain squares.
	void set_texture(const Ref<Texture> &p_texture);
	/// The texture, or null.
	Ref<Texture> get_texture() const;
	/// Centre of emission in local units.
	void set_emissor_offset(const Point2 &p_offset);
	/// The emission centre.
	Point2 get_emissor_offset() const;
	/// Stored mirror flag; the drawing does not read it.
	void set_flip_h(bool p_flip);
	/// The horizontal mirror flag.
	bool is_flipped_h() const;
	/// Stored mirror flag; the drawing does not read it.
	void set_flip_v(bool p_flip);
	/// The vertical mirror flag.
	bool is_flipped_v() const;
	/// Columns of the animation sheet, at least 1.
	void set_h_frames(int p_frames);
	/// Columns of the sheet.
	int get_h_frames() const;
	/// Rows of the animation sheet, at least 1.
	void set_v_frames(int p_frames);
	/// Rows of the sheet.
	int get_v_frames() const;
	/// Half extents of the emission box.
	void set_emission_half_extents(const Vector2 &p_extents);
	/// The half extents.
	Vector2 get_emission_half_extents() const;
	/// Number of colour phases in use, 0..4.
	void set_color_phases(int p_phases);
	/// Number of colour phases in use.
	int get_color_phases() const;
	/// Colour of phase 0..3.
	void set_color_phase_color(int p_phase, const Color &p_color);
	/// Colour of a phase; (0, 0, 0, 1) for a bad index.
	Color get_color_phase_color(int p_phase) const;
	/// Life fraction 0..1 at which a phase's colour is reached.
	void set_color_phase_pos(int p_phase, float p_pos);
	/// Position of a phase; 0 for a bad index.
	float get_color_phase_pos(int p_phase) const;
	/// Runs one step of p_time seconds now, inside the tree or not.
	void pre_process(float p_time);
	/// Particles live in local space (true) or in canvas space (false).
	void set_use_local_space(bool p_use);
	/// The space flag.
	bool is_using_local_space() const;
	/// Velocity added to every new particle, as given.
	void set_initial_velocity(const Vector2 &p_velocity);
	/// The initial velocity.
	Vector2 get_initial_velocity() const;
	/// Spread of restart moments over the cycle: 1 even, 0 all at the start.
	void set_explosiveness(float p_value);
	/// The explosiveness.
	float get_explosiveness() const;
	/// Emission points, multiplied by the half extents; empty uses the box.
	void set_emission_points(const DVector<Vector2> &p_points);
	/// The emission points.
	DVector<Vector2> get_emission_points() const;

	/// The slots, for inspection.
	const Vector<Particle> &get_particles() const { return particles; }
	/// Position in the current cycle.
	float get_time() const { return time; }
	/// Particles alive in the last step; -1 before the first.
	int get_active_count() const { return active_count; }
	/// Attractors registered with this emitter.
	int get_attractor_count() const { return attractors.size(); }

	Particles2D();
	~Particles2D() override;
};

#endif // VARLO_SCENE_2D_PARTICLES_2D_H
