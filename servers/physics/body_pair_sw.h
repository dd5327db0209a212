/*************************************************************************/
/*  body_pair_sw.h                                                       */
/*************************************************************************/
// The contact constraint between one shape of a body and one shape of
// another: the space makes it when the broad phase pairs the two shapes and
// deletes it when they part.
//
// setup (once a step): filters (masks, exceptions, two immovable bodies),
// drops cached points that drifted apart, runs the narrow phase into a cache
// of at most four points kept from step to step (warm starting), falls back
// to a segment cast for fast bodies, reports contacts to the bodies that ask,
// and prepares each active point's mass, bias and restitution.
// solve (every solver pass): sequential impulses per point: the bias
// impulse on the biased velocities, then the normal and friction impulses,
// each clamped as an accumulated total.
//
// Every point exchanged in setup is in the pair frame: world orientation
// with A's origin at (0, 0, 0), which keeps the numbers small far from the
// world origin.
#ifndef VARLO_SERVERS_PHYSICS_BODY_PAIR_SW_H
#define VARLO_SERVERS_PHYSICS_BODY_PAIR_SW_H

#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"

#include <cmath>
#include <cstdint>
#include <vector>

class BodyPairSW : public ConstraintSW {
	enum {
		MAX_CONTACTS = 4
	};
	union {
		struct {
			BodySW *A;
			BodySW *B;
		};
		BodySW *_arr[2];
	};

	int shape_A;
	int shape_B;
	// What every solver pass reads first sits on the object's first lines;
	// each point's solver data leads its record and what only setup reads
	// follows.
	int contact_count = 0;
	bool collided = false;
	bool idle_marked = false; // what the bodies' links say of the pair

	struct Contact {
		Vector3 normal; // from the point on B to the point on A
		Vector3 rA, rB; // lever arms, world orientation
		Vector3 acc_tangent_impulse;
		real_t acc_normal_impulse = 0;
		real_t acc_bias_impulse = 0;
		real_t mass_normal = 0;
		real_t bias = 0;
		real_t bounce = 0;
		bool active = false;
		real_t depth = 0;
		Vector3 local_A, local_B; // in each body's own orientation
	};

	Contact contacts[MAX_CONTACTS];
	Vector3 offset_B; // B's origin minus A's
	Vector3 sep_axis;

	SpaceSW *space;

	static real_t _match_distance(const Contact &p_cached, const Vector3 &p_local_A, const Vector3 &p_local_B);
	/// _match_distance of every slot, into r_distances (MAX_CONTACTS, aligned).
	void _match_distances(const Vector3 &p_local_A, const Vector3 &p_local_B, real_t *r_distances) const;
	/// A point found this step in its slot: the values given, the rest as a
	/// new Contact's.
	static void _set_new_contact(Contact &r_contact, const Vector3 &p_normal, const Vector3 &p_local_A, const Vector3 &p_local_B, real_t p_acc_normal_impulse, real_t p_acc_bias_impulse, const Vector3 &p_acc_tangent_impulse);
	/// Where each slot's two ends lie in the pair frame (A's and B's
	/// bases given) and how deep the point is along its normal, a slot on
	/// each lane (the slots past contact_count give lanes nobody reads).
	struct SlotLanes;
	template <bool p_wide>
	void _place_slots(const Matrix3 &p_basis_A, const Matrix3 &p_basis_B, SlotLanes &r_slots) const;
	static void _contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);
	void contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B);
	/// Drops the cached points that drifted apart.
	void validate_contacts();
	void _validate_contacts(); // the same, inline in the setup
	/// validate_contacts of two or more points, every slot on a lane.
	void _validate_slots(real_t p_max_separation, real_t p_max_separation_squared);
	bool _setup(float p_step);
	bool _test_ccd(real_t p_step, BodySW *p_A, int p_shape_A, const Transform &p_xform_A, BodySW *p_B, int p_shape_B, const Transform &p_xform_B);

	friend class BodyPairSWTest;

public:
	/// False when the pair was skipped or the shapes do not touch.
	bool setup(float p_step) override;
	/// Whether two bodies of one sphere each, neither continuous, are
	/// plainly apart: a pair of them that keeps no point and touched
	/// nothing (its links' idle mark) would find nothing in its setup and
	/// change nothing, and the island walk leaves its setup out.
	static bool single_spheres_plainly_apart(const BodySW *p_A, const BodySW *p_B);
	/// The same of two spheres each given by its body's transform, its
	/// centre in the body and its radius.
	static bool balls_plainly_apart(const Transform &xform_A, const Vector3 &local_A, real_t radius_A, const Transform &xform_B, const Vector3 &local_B, real_t radius_B);
	void solve(float p_step) override;
	/// The largest float at or below p_limit: a float is above p_limit
	/// (taken in double) exactly when it is above this one, NaN included.
	static float float_at_or_below(double p_limit);

	/// The largest float whose single-precision square root is at or
	/// below p_limit (-inf when no root is, inf when every one is): a
	/// length's square is above it exactly when the length is above
	/// p_limit, NaN included.
	static float squared_limit(float p_limit);
	int get_contact_count() const { return contact_count; }

	/// The solver passes of an island of contact pairs alone, on flat
	/// arrays: a row per active point (its solver data and its bodies'
	/// places) and each body's velocities and inverse mass, copied in
	/// before the passes and back after them. A pass walks the rows in the
	/// order the pairs' own solves would take their points and does the
	/// same arithmetic (the same code), so the bits come out the same; or
	/// several rows at once, in an order that keeps each body's rows in
	/// theirs (the bits the same again).
	/// Kept by the stepper between steps for its room.
	class Rows {
	public:
		// Each vector of a body and of a row is followed by a zero, so that
		// the passes load and store it as four lanes of one register.
		struct alignas(16) Body {
			Vector3 biased_linear_velocity;
			real_t zero_0 = 0;
			Vector3 biased_angular_velocity;
			real_t zero_1 = 0;
			Vector3 linear_velocity;
			real_t zero_2 = 0;
			Vector3 angular_velocity;
			real_t zero_3 = 0;
			real_t inv_inertia_columns[3][4]; // the tensor's columns, each padded
			real_t inv_mass;
			Matrix3 inv_inertia_tensor;
			BodySW *body;

			// What the solve reads and does, as BodySW's.
			Vector3 get_biased_linear_velocity() const { return biased_linear_velocity; }
			Vector3 get_biased_angular_velocity() const { return biased_angular_velocity; }
			Vector3 get_linear_velocity() const { return linear_velocity; }
			Vector3 get_angular_velocity() const { return angular_velocity; }
			real_t get_inv_mass() const { return inv_mass; }
			const Matrix3 &get_inv_inertia_tensor() const { return inv_inertia_tensor; }
			void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
				linear_velocity += p_j * inv_mass;
				angular_velocity += inv_inertia_tensor.xform(p_pos.cross(p_j));
			}
			void apply_bias_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
				biased_linear_velocity += p_j * inv_mass;
				biased_angular_velocity += inv_inertia_tensor.xform(p_pos.cross(p_j));
			}
		};
		struct alignas(16) Row {
			Vector3 normal;
			real_t zero_0;
			Vector3 rA;
			real_t zero_1;
			Vector3 rB;
			real_t zero_2;
			Vector3 acc_tangent_impulse;
			real_t zero_3;
			real_t acc_normal_impulse;
			real_t acc_bias_impulse;
			real_t mass_normal;
			real_t bias;
			real_t bounce;
			real_t friction;
			uint32_t a, b; // in bodies
			bool active;
			Contact *contact; // where the impulses go back to

			Row() {} // add sets every member
		};

	private:
		std::vector<Body> bodies;
		std::vector<Row> rows;
		struct Island {
			size_t rows_end, bodies_end;
		};
		std::vector<Island> islands;
		uint64_t stamp = 0;
		std::vector<uint32_t> first_rows; // room for _lag and _waves
		// An island's rows in the order of their waves, and where each
		// wave ends in it; room kept between steps.
		std::vector<uint32_t> wave_order;
		std::vector<uint32_t> wave_ends;
		std::vector<uint32_t> wave_of;
		uint64_t wave_islands = 0;
		uint64_t wave_retries = 0;
		bool use_waves = true;
		int wave_lanes; // 8 with AVX, else 4

		uint32_t _slot(BodySW *p_body);
		/// The least number of rows such that no two rows of p_rows that
		/// many or more apart share a body (p_count when every pair of
		/// rows could); the rows' bodies are p_bodies_start on.
		size_t _lag(const Row *p_rows, size_t p_count, size_t p_bodies_start, size_t p_body_count);
		/// Sorts the p_count rows at p_rows (their bodies p_bodies_start on)
		/// into waves: a row's wave is one past the last wave of a row
		/// before it that shares a body with it, a fixed body aside (see
		/// body_pair_fixed_body), so that no two rows of a wave share a
		/// body that either changes. False, with no waves, when a row has
		/// two fixed bodies, or a fixed body and a point, a normal or an
		/// arm that is not finite. r_groups: the steps of four rows a pass
		/// over the waves takes.
		bool _waves(const Row *p_rows, size_t p_count, size_t p_bodies_start, size_t p_body_count, size_t &r_groups);
		/// The island's rows' totals and its bodies' velocities as they
		/// were before its passes (their points' and bodies' own).
		void _reload_island(size_t p_island);

	public:
		/// Forgets every island (at the start of a step).
		void clear();
		/// Starts the next island; its pairs follow through add.
		void begin_island();
		/// Enters the active points of p_pair, set up this step.
		void add(BodyPairSW *p_pair);
		/// Runs p_iterations passes over the rows of the island p_island
		/// (in begin_island order) and hands the results back.
		void solve_island(size_t p_island, int p_iterations);
		size_t get_row_count() const { return rows.size(); }
		/// Islands whose passes took waves so far, and those of them
		/// passed again one row at a time (an impulse that was not finite).
		uint64_t get_wave_island_count() const { return wave_islands; }
		uint64_t get_wave_retry_count() const { return wave_retries; }
		/// Whether the passes may take waves (the default); the bits are
		/// the same.
		void set_use_waves(bool p_use) { use_waves = p_use; }
		/// The rows a step of the waves takes at most: 8 where the processor
		/// has AVX (the default there), else 4; the bits are the same.
		void set_wave_lanes(int p_lanes);
		int get_wave_lanes() const { return wave_lanes; }

		Rows();
	};
	bool is_colliding() const { return collided; }

	BodyPairSW(BodySW *p_A, int p_shape_A, BodySW *p_B, int p_shape_B);
	~BodyPairSW() override;
};

inline Vector3 body_pair_fabs(const Vector3 &p_v) {
	return Vector3(std::fabs(p_v.x), std::fabs(p_v.y), std::fabs(p_v.z));
}

// Whether two spheres of a pair that kept no point are plainly apart: their
// centres further apart than the radii add up to by a share the rounding
// of either way of reckoning never reaches, each centre taken from the
// pair frame as the narrow phase takes it. Most pairs of a heap of balls
// are such, and for them every filter and the narrow phase answer alike:
// nothing touches, and nothing else is changed.
inline bool BodyPairSW::balls_plainly_apart(const Transform &xform_A, const Vector3 &local_A, real_t radius_A, const Transform &xform_B, const Vector3 &local_B, real_t radius_B) {
	Vector3 offset = xform_B.origin - xform_A.origin;
	Vector3 centre_A = xform_A.basis.xform(local_A);
	Vector3 centre_B = xform_B.basis.xform(local_B) + offset;
	// The rounding grows with the lengths the centres are made of. The
	// sizes by std::fabs, the same sign bit cleared as Vector3::abs, kept
	// in the float registers.
	Vector3 made_of = body_pair_fabs(offset) + body_pair_fabs(local_A) + body_pair_fabs(local_B);
	real_t slack = real_t(1e-5) * (made_of.x + made_of.y + made_of.z);
	real_t reach = radius_A + radius_B;
	real_t apart = reach * real_t(1.005) + slack;
	return centre_A.distance_squared_to(centre_B) > apart * apart;
}

// The same of two bodies of one sphere each, from what each body keeps of
// its sphere: the walk asks it of most pairs of a heap of balls, inline.
inline bool BodyPairSW::single_spheres_plainly_apart(const BodySW *p_A, const BodySW *p_B) {
	return p_A->is_single_sphere() && p_B->is_single_sphere() && !p_A->is_continuous_collision_detection_enabled() &&
			!p_B->is_continuous_collision_detection_enabled() &&
			balls_plainly_apart(p_A->get_transform(), p_A->get_single_sphere_centre(), p_A->get_single_sphere_radius(),
					p_B->get_transform(), p_B->get_single_sphere_centre(), p_B->get_single_sphere_radius());
}

#endif // VARLO_SERVERS_PHYSICS_BODY_PAIR_SW_H
