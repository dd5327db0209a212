/*************************************************************************/
/*  particle_system_sw.h                                                 */
/*************************************************************************/
// Software particles: the parameters of one particles resource, the
// simulation state of one placed instance of it, and the scratch block that
// turns a state into camera-facing, back-to-front draw records.
//
// The drawing back end owns all three and, for every particles instance it
// draws, calls
//
//   ParticleSystemProcessSW::process(system, instance xform, seconds)
//     -> valid?  ParticleSystemDrawInfoSW::prepare(system, state, instance xform, camera xform)
//        -> draw draw_info_order[0 .. prepared_count), skipping inactive particles
//
// The simulation is cyclic: the clock runs from 0 to the lifetime and wraps;
// particle i of n is re-emitted whenever the clock passes i * lifetime / n,
// so each particle lives exactly one lifetime. Every random value comes from
// a per-instance seed that starts at the same number, so one system fed the
// same transforms and steps gives the same particles on every run; all
// arithmetic is single precision in a fixed order (double only where a
// double constant or function takes part), and results are relied on bit
// for bit.
//
// Nothing here locks or allocates per frame: the particle array is resized
// only when the particle count changes, and the draw block is sized once for
// the largest system.
#ifndef VARLO_SERVERS_VISUAL_PARTICLE_SYSTEM_SW_H
#define VARLO_SERVERS_VISUAL_PARTICLE_SYSTEM_SW_H

#include "core/color.h"
#include "core/dvector.h"
#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/vector.h"
#include "servers/visual_server.h"

/// The parameters of one particles resource; holds no particle state. Plain
/// public data: the back end writes it (keeping amount >= 1, the colour phase
/// and attractor counts within 0..4), the simulation and draw preparation
/// read it.
struct ParticleSystemSW {
	enum {
		/// Capacity of the draw block and cap of the simulated particle count.
		MAX_PARTICLES = 1024
	};

	/// One stop of the colour ramp over a particle's life.
	struct ColorPhase {
		/// Fraction of the particle's life, 0..1.
		float pos;
		/// Colour reached at pos.
		Color color;

		ColorPhase() :
				pos(1.0), color(0, 0, 1, 1) {}
	};

	/// A point that pushes (positive force) or pulls (negative) particles.
	struct Attractor {
		/// Position in the emitter's space.
		Vector3 pos;
		/// Strength; starts at 0 so an attractor enabled before it is given a
		/// strength does nothing.
		float force;

		Attractor() :
				force(0) {}
	};

	/// Value of each VisualServer::ParticleVariable.
	float particle_vars[VisualServer::PARTICLE_VAR_MAX];
	/// Randomness of each variable: a particle uses value + r * randomness
	/// with its own r in [-1, 1].
	float particle_randomness[VisualServer::PARTICLE_VAR_MAX];
	/// Half size of the emission box, used while there are no emission points.
	Vector3 emission_half_extents;
	/// Points to emit from, one picked at random per emission.
	DVector<Vector3> emission_points;
	/// Direction of gravity and axis of the tangential acceleration; used as
	/// given, not normalized.
	Vector3 gravity_normal;
	/// Velocity added to every particle at emission, never transformed.
	Vector3 emission_base_velocity;
	/// Number of particles (the simulation caps it at MAX_PARTICLES).
	int amount;
	/// Whether particles are re-emitted when their turn comes.
	bool emitting;
	/// Stretch quads along their velocity instead of rotating them.
	bool height_from_velocity;
	/// Bounds of the system in the emitter's space, for culling.
	AABB visibility_aabb;
	/// Kept for the interface; the draw order is always sorted.
	bool sort;
	/// Particles live in the emitter's space and follow it (true) or in world
	/// space (false).
	bool local_coordinates;
	/// Colour phases in use, 0..MAX_PARTICLE_COLOR_PHASES.
	int color_phase_count;
	/// The colour ramp.
	ColorPhase color_phases[VisualServer::MAX_PARTICLE_COLOR_PHASES];
	/// Attractors in use, 0..MAX_PARTICLE_ATTRACTORS.
	int attractor_count;
	/// The attractors.
	Attractor attractors[VisualServer::MAX_PARTICLE_ATTRACTORS];

	/// The defaults of a new particles resource.
	ParticleSystemSW();
	~ParticleSystemSW();
};

/// Simulation state of one placed instance of a particle system.
struct ParticleSystemProcessSW {
	enum {
		/// Random values drawn per particle at each emission.
		PARTICLE_RANDOM_NUMBERS = 8
	};

	/// One particle.
	struct ParticleData {
		/// Position: emitter space with local coordinates, else world space.
		Vector3 pos;
		/// Velocity per second, in the same space.
		Vector3 vel;
		/// Rotation of the quad about the view direction, radians.
		float rot;
		/// Emitted and not switched off since.
		bool active;
		/// Values in [-1, 1] drawn at every emission; 0 before the first.
		float random[PARTICLE_RANDOM_NUMBERS];

		ParticleData();
	};

	/// True when the last process() passed its checks; only then may the
	/// state be prepared and drawn.
	bool valid;
	/// Clock within the current cycle, seconds, in [0, lifetime).
	float particle_system_time;
	/// State of the random generator.
	uint32_t rand_seed;
	/// The particles, index 0..count-1.
	Vector<ParticleData> particle_data;

	/// Advances the state by p_time seconds under p_system's parameters, with
	/// p_transform the emitter's current transform. A system that fails the
	/// checks is reported and leaves everything but valid (false) unchanged.
	void process(const ParticleSystemSW *p_system, const Transform &p_transform, float p_time);

	/// No particles, clock 0, the fixed start seed, not valid.
	ParticleSystemProcessSW();
};

/// Scratch block filled with one draw record per particle and a back-to-front
/// order of them; one block serves every system the back end draws.
struct ParticleSystemDrawInfoSW {
	/// What the back end draws for one particle.
	struct ParticleDrawInfo {
		/// The particle drawn (the back end skips inactive ones). Only valid
		/// until that state changes.
		const ParticleSystemProcessSW::ParticleData *data;
		/// Depth key: minus the camera z axis dotted with the origin; larger
		/// is farther from the camera.
		float d;
		/// Origin: the particle in world space; basis columns: the quad's x,
		/// y and normal axes scaled by the particle's size (corners at -1 and
		/// +1 on the first two).
		Transform transform;
		/// The particle's colour this frame.
		Color color;

		ParticleDrawInfo() :
				data(nullptr), d(0) {}
	};

	/// Record i belongs to particle i.
	ParticleDrawInfo draw_info[ParticleSystemSW::MAX_PARTICLES];
	/// The records of the last preparation, farthest first.
	ParticleDrawInfo *draw_info_order[ParticleSystemSW::MAX_PARTICLES];
	/// Entries of draw_info_order that the last prepare() filled; 0 after a
	/// failed one, whose records would be stale (another system's, pointing
	/// into another instance's particles), so the caller draws exactly this
	/// many.
	int prepared_count;

	/// Fills the records of p_process's particles as seen from
	/// p_camera_transform and sorts the order back to front.
	void prepare(const ParticleSystemSW *p_system, const ParticleSystemProcessSW *p_process, const Transform &p_system_transform, const Transform &p_camera_transform);

	ParticleSystemDrawInfoSW() :
			prepared_count(0) {}
};

/// Draw order of the records: a before b when a is farther (larger d).
struct _ParticleSorterSW {
	inline bool operator()(const ParticleSystemDrawInfoSW::ParticleDrawInfo *p_a, const ParticleSystemDrawInfoSW::ParticleDrawInfo *p_b) const {
		return p_a->d > p_b->d;
	}
};

#endif // VARLO_SERVERS_VISUAL_PARTICLE_SYSTEM_SW_H
