/*************************************************************************/
/*  particles.h                                                          */
/*************************************************************************/
// Particles: places one server particle system in the 3D world as the base
// of the node's instance. Every setter stores its value and forwards it;
// the server simulates and draws. An internal Timer child switches emission
// off after an optional time-out; switching emission off or the time-out to
// 0 stops that timer, so an old countdown cannot end a later emission.
//
// Values the server would refuse (an amount below 1, a phase count outside
// 0..4, a lifetime that is not a positive finite number) are refused here
// too, so that what the node stores and saves is what is drawn.
#ifndef VARLO_SCENE_3D_PARTICLES_H
#define VARLO_SCENE_3D_PARTICLES_H

#include "scene/3d/visual_instance.h"
#include "scene/resources/material.h"

class Timer;

/// A server particle system in the world.
class Particles : public GeometryInstance {
	OBJ_TYPE(Particles, GeometryInstance);

public:
	enum Variable : int {
		VAR_LIFETIME = VisualServer::PARTICLE_LIFETIME,
		VAR_SPREAD = VisualServer::PARTICLE_SPREAD,
		VAR_GRAVITY = VisualServer::PARTICLE_GRAVITY,
		VAR_LINEAR_VELOCITY = VisualServer::PARTICLE_LINEAR_VELOCITY,
		VAR_ANGULAR_VELOCITY = VisualServer::PARTICLE_ANGULAR_VELOCITY,
		VAR_LINEAR_ACCELERATION = VisualServer::PARTICLE_LINEAR_ACCELERATION,
		VAR_DRAG = VisualServer::PARTICLE_RADIAL_ACCELERATION,
		VAR_TANGENTIAL_ACCELERATION = VisualServer::PARTICLE_TANGENTIAL_ACCELERATION,
		VAR_DAMPING = VisualServer::PARTICLE_DAMPING,
		VAR_INITIAL_SIZE = VisualServer::PARTICLE_INITIAL_SIZE,
		VAR_FINAL_SIZE = VisualServer::PARTICLE_FINAL_SIZE,
		VAR_INITIAL_ANGLE = VisualServer::PARTICLE_INITIAL_ANGLE,
		VAR_HEIGHT = VisualServer::PARTICLE_HEIGHT,
		VAR_HEIGHT_SPEED_SCALE = VisualServer::PARTICLE_HEIGHT_SPEED_SCALE,
		VAR_MAX = VisualServer::PARTICLE_VAR_MAX,
	};

private:
	struct ColorPhase {
		Color color = Color(0, 0, 0, 1);
		float pos = 0;
	};

	RID particles;
	int amount = 0;
	bool emitting = false;
	float emit_timeout = 0;
	AABB visibility_aabb;
	Vector3 gravity_normal;
	Vector3 emission_half_extents;
	bool using_points = false;
	float var[VAR_MAX] = {};
	float var_random[VAR_MAX] = {};
	bool height_from_velocity = false;
	Vector3 emission_base_velocity;
	bool local_coordinates = false;
	int color_phase_count = 0;
	ColorPhase color_phase[VisualServer::MAX_PARTICLE_COLOR_PHASES];
	Ref<Material> material;
	// By instance ID: a script can reach the timer among the children and
	// free it.
	ObjectID timer = 0;

	void _emit_timeout_step();

protected:
	static void _bind_methods();

public:
	/// 1 to 4095.
	void set_amount(int p_amount);
	int get_amount() const { return amount; }
	void set_emitting(bool p_emitting);
	bool is_emitting() const { return emitting; }
	void set_visibility_aabb(const AABB &p_aabb);
	AABB get_visibility_aabb() const { return visibility_aabb; }
	void set_emission_half_extents(const Vector3 &p_half_extents);
	Vector3 get_emission_half_extents() const { return emission_half_extents; }
	void set_emission_base_velocity(const Vector3 &p_base_velocity);
	Vector3 get_emission_base_velocity() const { return emission_base_velocity; }
	void set_emission_points(const DVector<Vector3> &p_points);
	/// The server's points; empty without any.
	DVector<Vector3> get_emission_points() const;
	void set_gravity_normal(const Vector3 &p_normal);
	Vector3 get_gravity_normal() const { return gravity_normal; }
	void set_variable(Variable p_variable, float p_value);
	float get_variable(Variable p_variable) const;
	void set_randomness(Variable p_variable, float p_randomness);
	float get_randomness(Variable p_variable) const;
	void set_color_phase_pos(int p_phase, float p_pos);
	float get_color_phase_pos(int p_phase) const;
	void set_color_phase_color(int p_phase, const Color &p_color);
	Color get_color_phase_color(int p_phase) const;
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
	/// Seconds of emission before it switches off; 0 for never.
	void set_emit_timeout(float p_timeout);
	float get_emit_timeout() const { return emit_timeout; }
	void set_height_from_velocity(bool p_enable);
	bool has_height_from_velocity() const { return height_from_velocity; }
	void set_use_local_coordinates(bool p_use);
	bool is_using_local_coordinates() const { return local_coordinates; }
	/// 0 to 4.
	void set_color_phases(int p_phases);
	int get_color_phases() const { return color_phase_count; }

	/// The fixed box (-1, -1, -1) of size (2, 2, 2).
	AABB get_aabb() const override;
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;
	virtual bool _can_gizmo_scale() const { return false; }

	Particles();
	~Particles();
};

#endif // VARLO_SCENE_3D_PARTICLES_H
