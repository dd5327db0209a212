/*************************************************************************/
/*  body_pair_sw.cpp                                                     */
/*************************************************************************/
#include "servers/physics/body_pair_sw.h"

#include "core/error_macros.h"
#include "core/math/math_finite.h"
#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/space_sw.h"
#include "servers/sat_lanes.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if SAT_HAS_AVX_BUILD
#include <immintrin.h>
#endif

// Corrections at or below this speed apply nothing in a pass.
static const double BODY_PAIR_MIN_VELOCITY = 0.0001;
// A friction total at or below this length is never rescaled.
static const double BODY_PAIR_MIN_IMPULSE = 1e-05;
static const real_t BODY_PAIR_DEFAULT_BIAS = 0.3;

float BodyPairSW::float_at_or_below(double p_limit) {
	float f = float(p_limit);
	return double(f) > p_limit ? std::nextafter(f, -INFINITY) : f;
}

float BodyPairSW::squared_limit(float p_limit) {
	if (!(p_limit >= 0))
		return p_limit < 0 ? -INFINITY : INFINITY; // every root, or none, is above a NaN
	if (p_limit == INFINITY)
		return INFINITY;
	// The root rounds, so the square of the limit is only a start: down
	// until its root is at or below the limit, up while the next one's is.
	float t = p_limit * p_limit;
	while (t > 0 && !(std::sqrt(t) <= p_limit))
		t = std::nextafter(t, -INFINITY);
	while (std::sqrt(std::nextafter(t, INFINITY)) <= p_limit)
		t = std::nextafter(t, INFINITY);
	return t;
}

// The solver's tests compare in single precision with the same answers.
static const float BODY_PAIR_MIN_VELOCITY_F = BodyPairSW::float_at_or_below(BODY_PAIR_MIN_VELOCITY);
static const float BODY_PAIR_MIN_IMPULSE_F = BodyPairSW::float_at_or_below(BODY_PAIR_MIN_IMPULSE);

// The solver's inner functions call the small vector and body operations
// (cross, dot, xform, apply_impulse) for every point of every pass; the
// compiler left them as calls in these large bodies. Inlined they do the
// same arithmetic in the same order.
#if defined(__GNUC__)
#define BODY_PAIR_FLATTEN __attribute__((flatten))
#define BODY_PAIR_OWN_LINE __attribute__((noinline, flatten, aligned(64)))
#define BODY_PAIR_INLINE inline __attribute__((always_inline))
#else
#define BODY_PAIR_INLINE inline
#define BODY_PAIR_FLATTEN
#define BODY_PAIR_OWN_LINE
#endif
// The four-lane passes' instructions ordered before the registers are
// given out, as well as after (GCC leaves the first ordering off on x86),
// weighing the registers each order keeps live (without that weight it
// spills more and runs slower). Only the instructions' order moves: the
// operations on each value, and so every bit, stay the same.
#if defined(__GNUC__) && !defined(__clang__)
#define BODY_PAIR_SCHEDULED __attribute__((optimize("schedule-insns", "sched-pressure")))
#else
#define BODY_PAIR_SCHEDULED
#endif

// A vector's length as Vector3::length gives it, with the square root taken
// in single precision: a square root rounded once to a float equals the one
// taken in double and rounded to a float, and it is on the chain every
// solver pass waits on.
static inline real_t body_pair_length(const Vector3 &p_v) {
	return std::sqrt(p_v.length_squared());
}

// ---- contact cache --------------------------------------------------------

// Twice the area of the widest quadrilateral the four points left out of
// p_points (five of them) when p_skip is dropped can make, squared: the
// largest cross product of its two diagonals over the three ways of
// pairing them up.
static real_t body_pair_spread(const Vector3 *p_points, int p_count, int p_skip) {
	Vector3 q[4];
	int n = 0;
	for (int i = 0; i < p_count; i++) {
		if (i != p_skip)
			q[n++] = p_points[i];
	}
	real_t a = (q[0] - q[1]).cross(q[2] - q[3]).length_squared();
	real_t b = (q[0] - q[2]).cross(q[1] - q[3]).length_squared();
	real_t c = (q[0] - q[3]).cross(q[1] - q[2]).length_squared();
	return MAX(a, MAX(b, c));
}

// How near a new point (each end in its body's frame) is to a cached one:
// the squared distance of the nearer of the two ends.
inline real_t BodyPairSW::_match_distance(const Contact &p_cached, const Vector3 &p_local_A, const Vector3 &p_local_B) {
	return MIN(p_cached.local_A.distance_squared_to(p_local_A), p_cached.local_B.distance_squared_to(p_local_B));
}

#if defined(__SSE2__)
// _match_distance of all four slots at once, a slot on each lane: each lane
// makes the one-slot code's differences, squares and sums in its order, and
// the lesser of its two ends as MIN picks it. The slots past contact_count
// give lanes nobody reads.
inline void BodyPairSW::_match_distances(const Vector3 &p_local_A, const Vector3 &p_local_B, real_t *r_distances) const {
	static_assert(MAX_CONTACTS == 4, "a slot on each lane");
	// Gathered a float at a time: a wide load over the narrower stores a
	// point written by the call before made would wait for them.
	const Contact *c = contacts;
	__m128 a0 = _mm_setr_ps(c[0].local_A.x, c[1].local_A.x, c[2].local_A.x, c[3].local_A.x);
	__m128 a1 = _mm_setr_ps(c[0].local_A.y, c[1].local_A.y, c[2].local_A.y, c[3].local_A.y);
	__m128 a2 = _mm_setr_ps(c[0].local_A.z, c[1].local_A.z, c[2].local_A.z, c[3].local_A.z);
	__m128 b0 = _mm_setr_ps(c[0].local_B.x, c[1].local_B.x, c[2].local_B.x, c[3].local_B.x);
	__m128 b1 = _mm_setr_ps(c[0].local_B.y, c[1].local_B.y, c[2].local_B.y, c[3].local_B.y);
	__m128 b2 = _mm_setr_ps(c[0].local_B.z, c[1].local_B.z, c[2].local_B.z, c[3].local_B.z);
	// (p_b - this).length_squared(): (x * x + y * y) + z * z.
	__m128 ax = _mm_sub_ps(_mm_set1_ps(p_local_A.x), a0);
	__m128 ay = _mm_sub_ps(_mm_set1_ps(p_local_A.y), a1);
	__m128 az = _mm_sub_ps(_mm_set1_ps(p_local_A.z), a2);
	__m128 bx = _mm_sub_ps(_mm_set1_ps(p_local_B.x), b0);
	__m128 by = _mm_sub_ps(_mm_set1_ps(p_local_B.y), b1);
	__m128 bz = _mm_sub_ps(_mm_set1_ps(p_local_B.z), b2);
	__m128 da = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, ax), _mm_mul_ps(ay, ay)), _mm_mul_ps(az, az));
	__m128 db = _mm_add_ps(_mm_add_ps(_mm_mul_ps(bx, bx), _mm_mul_ps(by, by)), _mm_mul_ps(bz, bz));
	_mm_store_ps(r_distances, _mm_min_ps(da, db)); // da < db ? da : db
}
#endif

inline void BodyPairSW::_set_new_contact(Contact &r_contact, const Vector3 &p_normal, const Vector3 &p_local_A, const Vector3 &p_local_B, real_t p_acc_normal_impulse, real_t p_acc_bias_impulse, const Vector3 &p_acc_tangent_impulse) {
	// Member by member, as the record's own defaults would give: a whole
	// new Contact assigned is built on the stack and copied over.
	r_contact.normal = p_normal;
	r_contact.rA = Vector3();
	r_contact.rB = Vector3();
	r_contact.acc_tangent_impulse = p_acc_tangent_impulse;
	r_contact.acc_normal_impulse = p_acc_normal_impulse;
	r_contact.acc_bias_impulse = p_acc_bias_impulse;
	r_contact.mass_normal = 0;
	r_contact.bias = 0;
	r_contact.bounce = 0;
	r_contact.active = false;
	r_contact.depth = 0;
	r_contact.local_A = p_local_A;
	r_contact.local_B = p_local_B;
}

void BodyPairSW::_contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	static_cast<BodyPairSW *>(p_userdata)->contact_added_callback(p_point_A, p_point_B);
}

void BodyPairSW::contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B) {
	Vector3 local_A = A->get_inv_transform().basis.xform(p_point_A);
	Vector3 local_B = B->get_inv_transform().basis.xform(p_point_B - offset_B);

	int new_index = contact_count;
	ERR_FAIL_COND(new_index >= (MAX_CONTACTS+1));

	// The new point's values are held apart and written into its slot at
	// the end: a whole record built on the stack and copied at once would
	// be read back in wide loads over the narrower stores just made, which
	// wait for those stores to be written out.
	real_t acc_normal_impulse = 0;
	real_t acc_bias_impulse = 0;
	Vector3 acc_tangent_impulse;
	Vector3 normal = p_point_A - p_point_B;
	real_t normal_length = body_pair_length(normal); // as Vector3::normalized has it
	normal = normal_length == 0 ? Vector3() : Vector3(normal.x / normal_length, normal.y / normal_length, normal.z / normal_length);

	// A point found again takes the slot and the impulses of the cached
	// point nearest to it, on either body. A point stays where it is on the
	// body whose corner or edge makes it, while the other body slides under
	// it: asking both ends to stay within the radius took a sliding point
	// for a new one each step, which started from no impulse beside its
	// stale copy and crowded the other corners out of the four slots (piles
	// that slide sank and tipped).
	real_t recycle_radius_2 = space->get_contact_recycle_radius() * space->get_contact_recycle_radius();
	real_t nearest = recycle_radius_2;
	alignas(16) real_t distances[MAX_CONTACTS];
#if defined(__SSE2__)
	if (contact_count > 0)
		_match_distances(local_A, local_B, distances);
#endif
	int merged = 0; // the points the merge below takes in, the nearest among them
	// Unrolled over the four slots, each leaving the walk past the last
	// point cached.
#pragma GCC unroll 4
	for (int i = 0; i < MAX_CONTACTS; i++) {
		if (i >= contact_count)
			break;
#if defined(__SSE2__)
		real_t d = distances[i];
#else
		real_t d = _match_distance(contacts[i], local_A, local_B);
		distances[i] = d;
#endif
		merged += !(d >= recycle_radius_2);
		if (d < nearest) {
			nearest = d;
			new_index = i;
		}
	}
	if (new_index < contact_count) {
		Contact &c = contacts[new_index];
		acc_normal_impulse = c.acc_normal_impulse;
		acc_bias_impulse = c.acc_bias_impulse;
		acc_tangent_impulse = c.acc_tangent_impulse;
		// Other cached copies of the same point are merged into it, their
		// impulses with them. The walk goes down, and only a point it has
		// passed moves into a slot, so each slot it reaches still holds the
		// point whose distance was taken there. Most points match one
		// cached point alone, and then there is nothing to merge.
		for (int i = merged > 1 ? contact_count - 1 : -1; i >= 0; i--) {
			if (i == new_index || distances[i] >= recycle_radius_2)
				continue;
			acc_normal_impulse += contacts[i].acc_normal_impulse;
			acc_tangent_impulse += contacts[i].acc_tangent_impulse;
			contact_count--;
			if (i != contact_count) {
				contacts[i] = contacts[contact_count];
				if (new_index == contact_count)
					new_index = i;
			}
		}
	}

	if (new_index == MAX_CONTACTS) {
		// Full. Dropping the least deep of the five would keep the points of
		// the side a resting box leans to: under a face that turns a little
		// each step the four kept then crowd on one side, the other side
		// loses its support and its impulses, and stacks tip over. So the
		// deepest point always stays, and of the others the one whose loss
		// leaves the widest spread of four goes (the candidate when it adds
		// no width).
		Vector3 global[MAX_CONTACTS + 1];
		int deepest = -1;
		real_t max_depth = -1e10;
		for (int i = 0; i <= contact_count; i++) {
			const bool candidate = i == contact_count;
			global[i] = A->get_transform().basis.xform(candidate ? local_A : contacts[i].local_A);
			Vector3 global_B = B->get_transform().basis.xform(candidate ? local_B : contacts[i].local_B) + offset_B;
			real_t depth = (global[i] - global_B).dot(candidate ? normal : contacts[i].normal);
			if (depth > max_depth) {
				max_depth = depth;
				deepest = i;
			}
		}
		ERR_FAIL_COND(deepest==-1);
		int dropped = -1;
		real_t max_spread = -1;
		for (int i = contact_count; i >= 0; i--) {
			if (i == deepest)
				continue;
			real_t spread = body_pair_spread(global, contact_count + 1, i);
			if (spread > max_spread) {
				max_spread = spread;
				dropped = i;
			}
		}
		if (dropped >= 0 && dropped < contact_count)
			_set_new_contact(contacts[dropped], normal, local_A, local_B, acc_normal_impulse, acc_bias_impulse, acc_tangent_impulse);
		return;
	}

	_set_new_contact(contacts[new_index], normal, local_A, local_B, acc_normal_impulse, acc_bias_impulse, acc_tangent_impulse);
	if (new_index == contact_count)
		contact_count++;
}

#if defined(__SSE2__)
struct BodyPairSW::SlotLanes {
	__m128 global_A[3]; // x, y, z of A's end, a slot on each lane
	__m128 global_B[3];
	__m128 normal[3];
	__m128 depth;
};

// Each lane makes the one-slot code's steps in its order: Matrix3::xform's
// row dots ((e.x * v.x + e.y * v.y) + e.z * v.z), B's end plus offset_B,
// and the depth as (global_A - global_B).dot(normal) adds.
// The vector at p_offset of four records p_stride apart, x, y and z of
// the four in three registers: each as one wide load, the four turned over
// (what follows the vector lands on the lane nobody reads: the last slot's
// local_B is followed by offset_B).
static inline void bp_slot_vectors(const void *p_first, size_t p_stride, size_t p_offset, __m128 *r_xyz) {
	const char *base = static_cast<const char *>(p_first) + p_offset;
	__m128 r0 = _mm_loadu_ps(reinterpret_cast<const float *>(base));
	__m128 r1 = _mm_loadu_ps(reinterpret_cast<const float *>(base + p_stride));
	__m128 r2 = _mm_loadu_ps(reinterpret_cast<const float *>(base + 2 * p_stride));
	__m128 r3 = _mm_loadu_ps(reinterpret_cast<const float *>(base + 3 * p_stride));
	_MM_TRANSPOSE4_PS(r0, r1, r2, r3);
	r_xyz[0] = r0;
	r_xyz[1] = r1;
	r_xyz[2] = r2;
}

template <bool p_wide>
inline void BodyPairSW::_place_slots(const Matrix3 &p_basis_A, const Matrix3 &p_basis_B, SlotLanes &r_slots) const {
	static_assert(MAX_CONTACTS == 4, "a slot on each lane");
	// Gathered a float at a time after the callback: a wide load over the
	// narrower stores of a point it wrote would wait for them. Before it
	// (the validation) the points were written a step ago.
	const Contact *c = contacts;
	__m128 la[3], lb[3];
	if (p_wide) {
		bp_slot_vectors(contacts, sizeof(Contact), offsetof(Contact, local_A), la);
		bp_slot_vectors(contacts, sizeof(Contact), offsetof(Contact, local_B), lb);
		bp_slot_vectors(contacts, sizeof(Contact), offsetof(Contact, normal), r_slots.normal);
	} else {
		la[0] = _mm_setr_ps(c[0].local_A.x, c[1].local_A.x, c[2].local_A.x, c[3].local_A.x);
		la[1] = _mm_setr_ps(c[0].local_A.y, c[1].local_A.y, c[2].local_A.y, c[3].local_A.y);
		la[2] = _mm_setr_ps(c[0].local_A.z, c[1].local_A.z, c[2].local_A.z, c[3].local_A.z);
		lb[0] = _mm_setr_ps(c[0].local_B.x, c[1].local_B.x, c[2].local_B.x, c[3].local_B.x);
		lb[1] = _mm_setr_ps(c[0].local_B.y, c[1].local_B.y, c[2].local_B.y, c[3].local_B.y);
		lb[2] = _mm_setr_ps(c[0].local_B.z, c[1].local_B.z, c[2].local_B.z, c[3].local_B.z);
		r_slots.normal[0] = _mm_setr_ps(c[0].normal.x, c[1].normal.x, c[2].normal.x, c[3].normal.x);
		r_slots.normal[1] = _mm_setr_ps(c[0].normal.y, c[1].normal.y, c[2].normal.y, c[3].normal.y);
		r_slots.normal[2] = _mm_setr_ps(c[0].normal.z, c[1].normal.z, c[2].normal.z, c[3].normal.z);
	}
	for (int i = 0; i < 3; i++) {
		const Vector3 &ea = p_basis_A.elements[i];
		const Vector3 &eb = p_basis_B.elements[i];
		r_slots.global_A[i] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(ea.x), la[0]), _mm_mul_ps(_mm_set1_ps(ea.y), la[1])), _mm_mul_ps(_mm_set1_ps(ea.z), la[2]));
		__m128 b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(eb.x), lb[0]), _mm_mul_ps(_mm_set1_ps(eb.y), lb[1])), _mm_mul_ps(_mm_set1_ps(eb.z), lb[2]));
		r_slots.global_B[i] = _mm_add_ps(b, _mm_set1_ps(offset_B[i]));
	}
	__m128 dx = _mm_mul_ps(_mm_sub_ps(r_slots.global_A[0], r_slots.global_B[0]), r_slots.normal[0]);
	__m128 dy = _mm_mul_ps(_mm_sub_ps(r_slots.global_A[1], r_slots.global_B[1]), r_slots.normal[1]);
	__m128 dz = _mm_mul_ps(_mm_sub_ps(r_slots.global_A[2], r_slots.global_B[2]), r_slots.normal[2]);
	r_slots.depth = _mm_add_ps(_mm_add_ps(dx, dy), dz);
}
#endif

BODY_PAIR_FLATTEN BODY_PAIR_INLINE void BodyPairSW::_validate_contacts() {
	if (contact_count == 0)
		return; // most pairs of a heap: the space is on another line
	real_t max_separation = space->get_contact_max_separation();
	// The sideways test on the squared length, without its root.
	real_t max_separation_squared = space->get_contact_max_separation_squared();
#if defined(__SSE2__)
	// Every slot's test at once, then the scalar walk's drops: a slot that
	// takes the last one's point takes its answer with it. A lone point
	// (most pairs of balls) takes the one-point code.
	if (contact_count > 1) {
		_validate_slots(max_separation, max_separation_squared);
		return;
	}
#endif
	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		Vector3 global_A = A->get_transform().basis.xform(c.local_A);
		Vector3 global_B = B->get_transform().basis.xform(c.local_B) + offset_B;
		real_t depth = (global_A - global_B).dot(c.normal);
		// Apart along the normal, or slid apart sideways.
		if (depth < -max_separation || (global_B + c.normal * depth - global_A).length_squared() > max_separation_squared) {
			if (i < contact_count - 1)
				contacts[i] = contacts[contact_count - 1];
			contact_count--;
			i--;
		}
	}
}

void BodyPairSW::validate_contacts() {
	_validate_contacts();
}

#if defined(__SSE2__)
// Out of line: inlined, it kept the one-point walk, which most pairs of
// balls and boxes take, out of their setup.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void
BodyPairSW::_validate_slots(real_t p_max_separation, real_t p_max_separation_squared) {
	SlotLanes s;
	_place_slots<true>(A->get_transform().basis, B->get_transform().basis, s);
	__m128 side[3];
	for (int k = 0; k < 3; k++) // (global_B + normal * depth) - global_A
		side[k] = _mm_sub_ps(_mm_add_ps(s.global_B[k], _mm_mul_ps(s.normal[k], s.depth)), s.global_A[k]);
	__m128 side_2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(side[0], side[0]), _mm_mul_ps(side[1], side[1])), _mm_mul_ps(side[2], side[2]));
	__m128 apart = _mm_or_ps(_mm_cmplt_ps(s.depth, _mm_set1_ps(-p_max_separation)), _mm_cmpgt_ps(side_2, _mm_set1_ps(p_max_separation_squared)));
	int drops = _mm_movemask_ps(apart) & ((1 << contact_count) - 1);
	for (int i = 0; drops; i++) {
		if (!((drops >> i) & 1))
			continue;
		int last = contact_count - 1;
		if (i < last) {
			contacts[i] = contacts[last];
			drops = (drops & ~(1 << i)) | (((drops >> last) & 1) << i);
		} else {
			drops &= ~(1 << i);
		}
		drops &= ~(1 << last);
		contact_count--;
		i--;
	}
}
#endif

// ---- continuous collision ---------------------------------------------------

bool BodyPairSW::_test_ccd(real_t p_step, BodySW *p_A, int p_shape_A, const Transform &p_xform_A, BodySW *p_B, int p_shape_B, const Transform &p_xform_B) {
	Vector3 motion = p_A->get_linear_velocity() * p_step;
	real_t mlen = motion.length();
	if (mlen < BODY_PAIR_MIN_IMPULSE)
		return false;

	Vector3 mnormal = motion / mlen;

	real_t min, max;
	p_A->get_shape(p_shape_A)->project_range(mnormal, p_xform_A, min, max);
	bool fast_object = mlen > (max - min) * 0.3;
	if (!fast_object)
		return false;

	// The leading point, cast along the motion from a tenth behind it.
	Vector3 s = p_A->get_shape(p_shape_A)->get_support(p_xform_A.basis.xform(mnormal).normalized());
	Vector3 from = p_xform_A.xform(s);
	Vector3 to = from + motion;

	Transform from_inv = p_xform_B.affine_inverse();
	Vector3 local_from = from_inv.xform(from - mnormal * mlen * 0.1);
	Vector3 local_to = from_inv.xform(to);

	Vector3 rpos, rnorm;
	if (!p_B->get_shape(p_shape_B)->intersect_segment(local_from, local_to, rpos, rnorm))
		return false;

	Vector3 hitpos = p_xform_B.xform(rpos);
	real_t newlen = hitpos.distance_to(from) - (max - min) * 0.01;
	p_A->set_linear_velocity((mnormal * newlen) / p_step);
	return true;
}

// ---- setup ------------------------------------------------------------------

#if defined(__SSE2__)
// The setup's vector steps on lanes x, y, z (the fourth a zero nobody
// reads): each lane makes the scalar code's operation on its coordinate,
// and a dot adds as Vector3::dot adds, so the bits are the same.
namespace {

// x and y move as one 8-byte word, copied: a Vector3 is only 4-aligned.
inline __m128 bps_load(const Vector3 &p_v) {
	double xy;
	memcpy(&xy, &p_v.x, sizeof(xy));
	return _mm_movelh_ps(_mm_castpd_ps(_mm_set_sd(xy)), _mm_load_ss(&p_v.z));
}

inline void bps_store(Vector3 &p_v, __m128 p_x) {
	const double xy = _mm_cvtsd_f64(_mm_castps_pd(p_x));
	memcpy(&p_v.x, &xy, sizeof(xy));
	_mm_store_ss(&p_v.z, _mm_movehl_ps(p_x, p_x));
}

// Vector3::cross: (y * b.z) - (z * b.y), (z * b.x) - (x * b.z), (x * b.y) - (y * b.x).
inline __m128 bp4_cross(__m128 p_a, __m128 p_b) {
	__m128 a_yzx = _mm_shuffle_ps(p_a, p_a, _MM_SHUFFLE(3, 0, 2, 1));
	__m128 a_zxy = _mm_shuffle_ps(p_a, p_a, _MM_SHUFFLE(3, 1, 0, 2));
	__m128 b_yzx = _mm_shuffle_ps(p_b, p_b, _MM_SHUFFLE(3, 0, 2, 1));
	__m128 b_zxy = _mm_shuffle_ps(p_b, p_b, _MM_SHUFFLE(3, 1, 0, 2));
	return _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(a_zxy, b_yzx));
}

// Vector3::dot: (x * b.x + y * b.y) + z * b.z.
inline real_t bp4_dot(__m128 p_a, __m128 p_b) {
	__m128 m = _mm_mul_ps(p_a, p_b);
	__m128 y = _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1));
	__m128 z = _mm_movehl_ps(m, m);
	return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m, y), z));
}

// A matrix's columns, for Matrix3::xform: row i's dot on lane i.
struct BpsColumns {
	__m128 c[3];
	explicit BpsColumns(const Matrix3 &p_m) {
		for (int k = 0; k < 3; k++)
			c[k] = _mm_setr_ps(p_m.elements[0][k], p_m.elements[1][k], p_m.elements[2][k], 0);
	}
	__m128 xform(__m128 p_v) const {
		__m128 x = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(0, 0, 0, 0));
		__m128 y = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(1, 1, 1, 1));
		__m128 z = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(2, 2, 2, 2));
		return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], x), _mm_mul_ps(c[1], y)), _mm_mul_ps(c[2], z));
	}
};

// BodySW::apply_impulse, p_inertia the body's tensor's columns.
inline void bps_apply_impulse(BodySW *p_body, const BpsColumns &p_inertia, __m128 p_pos, __m128 p_j) {
	Vector3 lv = p_body->get_linear_velocity();
	Vector3 av = p_body->get_angular_velocity();
	bps_store(lv, _mm_add_ps(bps_load(lv), _mm_mul_ps(p_j, _mm_set1_ps(p_body->get_inv_mass()))));
	bps_store(av, _mm_add_ps(bps_load(av), p_inertia.xform(bp4_cross(p_pos, p_j))));
	p_body->set_linear_velocity(lv);
	p_body->set_angular_velocity(av);
}

// x, y, z of four arms and normals, a point on each lane: the normal's dot
// with (the tensor times (arm x normal)) x arm, each lane the sums of
// Vector3::cross, Matrix3::xform and Vector3::dot in their order.
inline __m128 bps_normal_term(const Matrix3 &p_inertia, const __m128 *p_arm, const __m128 *p_normal) {
	const __m128 t[3] = {
		_mm_sub_ps(_mm_mul_ps(p_arm[1], p_normal[2]), _mm_mul_ps(p_arm[2], p_normal[1])),
		_mm_sub_ps(_mm_mul_ps(p_arm[2], p_normal[0]), _mm_mul_ps(p_arm[0], p_normal[2])),
		_mm_sub_ps(_mm_mul_ps(p_arm[0], p_normal[1]), _mm_mul_ps(p_arm[1], p_normal[0])),
	};
	const Vector3 *e = p_inertia.elements;
	const __m128 w[3] = {
		_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[0].x), t[0]), _mm_mul_ps(_mm_set1_ps(e[0].y), t[1])), _mm_mul_ps(_mm_set1_ps(e[0].z), t[2])),
		_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[1].x), t[0]), _mm_mul_ps(_mm_set1_ps(e[1].y), t[1])), _mm_mul_ps(_mm_set1_ps(e[1].z), t[2])),
		_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[2].x), t[0]), _mm_mul_ps(_mm_set1_ps(e[2].y), t[1])), _mm_mul_ps(_mm_set1_ps(e[2].z), t[2])),
	};
	const __m128 x = _mm_sub_ps(_mm_mul_ps(w[1], p_arm[2]), _mm_mul_ps(w[2], p_arm[1]));
	const __m128 y = _mm_sub_ps(_mm_mul_ps(w[2], p_arm[0]), _mm_mul_ps(w[0], p_arm[2]));
	const __m128 z = _mm_sub_ps(_mm_mul_ps(w[0], p_arm[1]), _mm_mul_ps(w[1], p_arm[0]));
	return _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_normal[0], x), _mm_mul_ps(p_normal[1], y)), _mm_mul_ps(p_normal[2], z));
}

} // namespace
#endif

static bool body_pair_immovable(const BodySW *p_body) {
	return p_body->get_mode() <= PhysicsServer::BODY_MODE_KINEMATIC;
}

static bool body_pair_spheres_plainly_apart(const BodySW *p_A, int p_shape_A, const BodySW *p_B, int p_shape_B) {
	const ShapeSW *shape_A = p_A->get_shape(p_shape_A);
	const ShapeSW *shape_B = p_B->get_shape(p_shape_B);
	if (shape_A->get_type() != PhysicsServer::SHAPE_SPHERE || shape_B->get_type() != PhysicsServer::SHAPE_SPHERE)
		return false;
	return BodyPairSW::balls_plainly_apart(p_A->get_transform(), p_A->get_shape_transform(p_shape_A).origin, static_cast<const SphereShapeSW *>(shape_A)->get_radius(),
			p_B->get_transform(), p_B->get_shape_transform(p_shape_B).origin, static_cast<const SphereShapeSW *>(shape_B)->get_radius());
}

bool BodyPairSW::setup(float p_step) {
	bool acts = _setup(p_step);
	bool idle = contact_count == 0 && !collided;
	if (idle != idle_marked) {
		idle_marked = idle;
		A->set_idle_pair(this, idle);
		B->set_idle_pair(this, idle);
	}
	return acts;
}

bool BodyPairSW::_setup(float p_step) {
	if (contact_count == 0 && !A->is_continuous_collision_detection_enabled() && !B->is_continuous_collision_detection_enabled() &&
			body_pair_spheres_plainly_apart(A, shape_A, B, shape_B)) {
		collided = false;
		if (get_solve_lines() != 1)
			set_solve_lines(1); // the head alone: no point is kept
		return false;
	}
	if (!A->test_collision_mask(B) || A->has_exception(B->get_self()) || B->has_exception(A->get_self()) ||
			(body_pair_immovable(A) && body_pair_immovable(B) && A->get_max_contacts_reported() == 0 && B->get_max_contacts_reported() == 0)) {
		collided = false;
		return false;
	}

	offset_B = B->get_transform().origin - A->get_transform().origin;
	_validate_contacts();

	Transform xform_Au = Transform(A->get_transform().basis, Vector3());
	Transform xform_A = xform_Au * A->get_shape_transform(shape_A);
	Transform xform_Bu = B->get_transform();
	xform_Bu.origin -= A->get_transform().origin;
	Transform xform_B = xform_Bu * B->get_shape_transform(shape_B);

	ShapeSW *shape_A_ptr = A->get_shape(shape_A);
	ShapeSW *shape_B_ptr = B->get_shape(shape_B);

	// Most pairs of a heap of balls are boxes that meet around balls that
	// do not: the line of centres tells, without the general dispatch.
	if (shape_A_ptr->get_type() == PhysicsServer::SHAPE_SPHERE && shape_B_ptr->get_type() == PhysicsServer::SHAPE_SPHERE)
		collided = sat_sphere_pair_penetration(shape_A_ptr, xform_A, shape_B_ptr, xform_B, _contact_added_callback, this, &sep_axis);
	else
		collided = CollisionSolverSW::solve_static(shape_A_ptr, xform_A, shape_B_ptr, xform_B, _contact_added_callback, this, &sep_axis, 0, 0);

	if (!collided) {
		if (A->is_continuous_collision_detection_enabled() && !body_pair_immovable(A) && body_pair_immovable(B))
			_test_ccd(p_step, A, shape_A, xform_A, B, shape_B, xform_B);
		if (B->is_continuous_collision_detection_enabled() && !body_pair_immovable(B) && body_pair_immovable(A))
			_test_ccd(p_step, B, shape_B, xform_B, A, shape_A, xform_A);
		return false;
	}

	real_t max_penetration = space->get_contact_max_allowed_penetration();

	real_t bias = BODY_PAIR_DEFAULT_BIAS;
	if (shape_A_ptr->get_custom_bias() || shape_B_ptr->get_custom_bias()) {
		if (shape_A_ptr->get_custom_bias() == 0)
			bias = shape_B_ptr->get_custom_bias();
		else if (shape_B_ptr->get_custom_bias() == 0)
			bias = shape_A_ptr->get_custom_bias();
		else
			bias = (shape_B_ptr->get_custom_bias() + shape_A_ptr->get_custom_bias()) * 0.5;
	}

	real_t inv_dt = 1.0 / p_step;

	// What the points read of the bodies and shapes, taken once: neither a
	// report nor a warm start changes it.
	const bool solved = !(A->is_shape_set_as_trigger(shape_A) || B->is_shape_set_as_trigger(shape_B) || (body_pair_immovable(A) && body_pair_immovable(B)));
	const Matrix3 inv_inertia_A = A->get_inv_inertia_tensor();
	const Matrix3 inv_inertia_B = B->get_inv_inertia_tensor();
	const real_t inv_mass_sum = A->get_inv_mass() + B->get_inv_mass();
	const real_t bounce_of_pair = MAX(A->get_bounce(), B->get_bounce());
#if defined(__SSE2__)
	const BpsColumns ii_A(inv_inertia_A), ii_B(inv_inertia_B);
#endif

#if defined(__SSE2__)
	// Every slot placed at once (the dot the same sums either way round),
	// when there are two or more.
	const bool lanes = contact_count > 1;
	// The normal masses too when every slot is taken (a resting box's four
	// corners): fewer points, a rolling ball's two among them, cost more
	// on lanes than one at a time.
	const bool masses_on_lanes = solved && contact_count == MAX_CONTACTS;
	alignas(16) real_t placed[8][MAX_CONTACTS]; // A's end, B's end, the depth, the normal mass
	if (lanes) {
		SlotLanes s;
		_place_slots<false>(xform_Au.basis, xform_Bu.basis, s);
		for (int k = 0; k < 3; k++) {
			_mm_store_ps(placed[k], s.global_A[k]);
			_mm_store_ps(placed[3 + k], s.global_B[k]);
		}
		_mm_store_ps(placed[6], s.depth);
		if (masses_on_lanes) {
			// Every slot's normal mass at once, as the one-point code below
			// makes it (a slot left out leaves its lane's result unread).
			__m128 arm_B[3];
			for (int k = 0; k < 3; k++)
				arm_B[k] = _mm_sub_ps(s.global_B[k], _mm_set1_ps(offset_B[k]));
			const __m128 k_sum = _mm_add_ps(bps_normal_term(A->get_inv_inertia_tensor(), s.global_A, s.normal), bps_normal_term(B->get_inv_inertia_tensor(), arm_B, s.normal));
			_mm_store_ps(placed[7], _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(_mm_set1_ps(inv_mass_sum), k_sum)));
		}
	}
#endif
	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		c.active = false;

		Vector3 global_A, global_B;
		real_t depth;
#if defined(__SSE2__)
		if (lanes) {
			depth = placed[6][i];
			global_A = Vector3(placed[0][i], placed[1][i], placed[2][i]);
			global_B = Vector3(placed[3][i], placed[4][i], placed[5][i]);
		} else
#endif
		{
			global_A = xform_Au.basis.xform(c.local_A);
			global_B = xform_Bu.basis.xform(c.local_B) + offset_B;
			depth = c.normal.dot(global_A - global_B);
		}
		if (depth <= 0)
			continue;
		c.active = true;

		const Vector3 arm_B = global_B - offset_B;
		c.rA = global_A;
		c.rB = arm_B;

		if (A->can_report_contacts()) {
			Vector3 crB = B->get_angular_velocity().cross(c.rB) + B->get_linear_velocity();
			A->add_contact(global_A, -c.normal, depth, shape_A, global_B, shape_B, B->get_instance_id(), B->get_self(), crB);
		}
		if (B->can_report_contacts()) {
			Vector3 crA = A->get_angular_velocity().cross(c.rA) + A->get_linear_velocity();
			B->add_contact(global_B, c.normal, depth, shape_B, global_A, shape_A, A->get_instance_id(), A->get_self(), crA);
		}

		if (!solved) {
			c.active = false; // reported, never solved
			continue;
		}

#if defined(__SSE2__)
		{
			const __m128 normal = bps_load(c.normal);
			// From the registers: the arms were stored just now.
			const __m128 rA = _mm_setr_ps(global_A.x, global_A.y, global_A.z, 0);
			const __m128 rB = _mm_setr_ps(arm_B.x, arm_B.y, arm_B.z, 0);
			if (masses_on_lanes) {
				c.mass_normal = placed[7][i];
			} else {
				__m128 inertia_A = ii_A.xform(bp4_cross(rA, normal));
				__m128 inertia_B = ii_B.xform(bp4_cross(rB, normal));
				real_t kNormal = inv_mass_sum;
				kNormal += bp4_dot(normal, bp4_cross(inertia_A, rA)) + bp4_dot(normal, bp4_cross(inertia_B, rB));
				c.mass_normal = 1.0f / kNormal;
			}

			c.bias = -bias * inv_dt * MIN(0, max_penetration - depth);
			c.depth = depth;

			// Warm start with what the point carried over.
			__m128 j_vec = _mm_add_ps(_mm_mul_ps(normal, _mm_set1_ps(c.acc_normal_impulse)), bps_load(c.acc_tangent_impulse));
			bps_apply_impulse(A, ii_A, rA, _mm_xor_ps(j_vec, _mm_set1_ps(-0.0f)));
			bps_apply_impulse(B, ii_B, rB, j_vec);
		}
#else
		Vector3 inertia_A = inv_inertia_A.xform(c.rA.cross(c.normal));
		Vector3 inertia_B = inv_inertia_B.xform(c.rB.cross(c.normal));
		real_t kNormal = inv_mass_sum;
		kNormal += c.normal.dot(inertia_A.cross(c.rA)) + c.normal.dot(inertia_B.cross(c.rB));
		c.mass_normal = 1.0f / kNormal;

		c.bias = -bias * inv_dt * MIN(0, max_penetration - depth);
		c.depth = depth;

		// Warm start with what the point carried over.
		Vector3 j_vec = c.normal * c.acc_normal_impulse + c.acc_tangent_impulse;
		A->apply_impulse(c.rA, -j_vec);
		B->apply_impulse(c.rB, j_vec);
#endif
		c.acc_bias_impulse = 0;

		c.bounce = bounce_of_pair;
		if (c.bounce) {
			Vector3 crA = A->get_angular_velocity().cross(c.rA);
			Vector3 crB = B->get_angular_velocity().cross(c.rB);
			Vector3 dv = B->get_linear_velocity() + crB - A->get_linear_velocity() - crA;
			c.bounce = c.bounce * dv.dot(c.normal);
		}
	}

	set_solve_lines(int((reinterpret_cast<const char *>(contacts + contact_count) - reinterpret_cast<const char *>(this) + 63) / 64));
	return true;
}

// ---- solve ------------------------------------------------------------------

// One point's pass: the bias, normal and friction impulses. The pair's own
// solve runs it on the bodies, the rows on their copies of the bodies'
// velocities (Rows::Body): the same code, so the same arithmetic.
template <class Body, class Point>
static inline void body_pair_solve_point(Point &c, Body *A, Body *B, real_t friction) {
	// Bias: the biased velocities only.
	Vector3 dbv = B->get_biased_linear_velocity() + B->get_biased_angular_velocity().cross(c.rB) - A->get_biased_linear_velocity() - A->get_biased_angular_velocity().cross(c.rA);
	real_t vbn = dbv.dot(c.normal);
	if (Math::abs(c.bias - vbn) > BODY_PAIR_MIN_VELOCITY_F) {
		real_t jbn = (c.bias - vbn) * c.mass_normal;
		real_t jbnOld = c.acc_bias_impulse;
		c.acc_bias_impulse = MAX(jbnOld + jbn, 0.0f);
		Vector3 jb = c.normal * (c.acc_bias_impulse - jbnOld);
		A->apply_bias_impulse(c.rA, -jb);
		B->apply_bias_impulse(c.rB, jb);
		c.active = true;
	}

	// Normal.
	Vector3 crA = A->get_angular_velocity().cross(c.rA);
	Vector3 crB = B->get_angular_velocity().cross(c.rB);
	Vector3 dv = B->get_linear_velocity() + crB - A->get_linear_velocity() - crA;
	real_t vn = dv.dot(c.normal);
	if (Math::abs(vn) > BODY_PAIR_MIN_VELOCITY_F) {
		real_t jn = -(c.bounce + vn) * c.mass_normal;
		real_t jnOld = c.acc_normal_impulse;
		c.acc_normal_impulse = MAX(jnOld + jn, 0.0f);
		Vector3 j = c.normal * (c.acc_normal_impulse - jnOld);
		A->apply_impulse(c.rA, -j);
		B->apply_impulse(c.rB, j);
		c.active = true;
	}

	// Friction, within the cone of the accumulated normal impulse.
	Vector3 lvA = A->get_linear_velocity() + A->get_angular_velocity().cross(c.rA);
	Vector3 lvB = B->get_linear_velocity() + B->get_angular_velocity().cross(c.rB);
	Vector3 dtv = lvB - lvA;
	Vector3 tv = dtv - c.normal * dtv.dot(c.normal);
	real_t tvl = body_pair_length(tv);
	if (tvl > BODY_PAIR_MIN_VELOCITY_F) {
		tv /= tvl;
		Vector3 temp1 = A->get_inv_inertia_tensor().xform(c.rA.cross(tv));
		Vector3 temp2 = B->get_inv_inertia_tensor().xform(c.rB.cross(tv));
		real_t t = -tvl / (A->get_inv_mass() + B->get_inv_mass() + tv.dot(temp1.cross(c.rA) + temp2.cross(c.rB)));
		Vector3 jt = tv * t;
		Vector3 jtOld = c.acc_tangent_impulse;
		c.acc_tangent_impulse += jt;

		real_t fi_len = body_pair_length(c.acc_tangent_impulse);
		real_t jtMax = c.acc_normal_impulse * friction;
		if (fi_len > BODY_PAIR_MIN_IMPULSE_F && fi_len > jtMax)
			c.acc_tangent_impulse *= jtMax / fi_len;

		jt = c.acc_tangent_impulse - jtOld;
		A->apply_impulse(c.rA, -jt);
		B->apply_impulse(c.rB, jt);
		c.active = true;
	}
}

BODY_PAIR_FLATTEN void BodyPairSW::solve(float p_step) {
	if (!collided)
		return;

	for (int i = 0; i < contact_count; i++) {
		Contact &c = contacts[i];
		if (!c.active)
			continue;
		c.active = false; // each part that applies an impulse sets it again
		body_pair_solve_point(c, A, B, A->get_friction() * B->get_friction());
	}
}

// ---- rows -------------------------------------------------------------------

namespace {

// Islands of different steppers never share a stamp.
std::atomic<uint64_t> body_pair_row_stamps{ 0 };

} // namespace

// Whether the waves may take eight rows a step.
static const bool body_pair_has_avx = sat_cpu_has_avx();

BodyPairSW::Rows::Rows() :
		wave_lanes(body_pair_has_avx ? 8 : 4) {}

void BodyPairSW::Rows::set_wave_lanes(int p_lanes) {
	wave_lanes = p_lanes == 8 && body_pair_has_avx ? 8 : 4;
}

void BodyPairSW::Rows::clear() {
	bodies.clear();
	rows.clear();
	islands.clear();
}

void BodyPairSW::Rows::begin_island() {
	stamp = body_pair_row_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
	islands.push_back({ rows.size(), bodies.size() });
}

uint32_t BodyPairSW::Rows::_slot(BodySW *p_body) {
	if (p_body->get_row_stamp() == stamp)
		return p_body->get_row_slot();
	uint32_t slot = uint32_t(bodies.size());
	p_body->set_row_slot(stamp, slot);
	Body b;
	b.body = p_body;
	bodies.push_back(b);
	islands.back().bodies_end = bodies.size();
	return slot;
}

void BodyPairSW::Rows::add(BodyPairSW *p_pair) {
	uint32_t a = UINT32_MAX, b = UINT32_MAX;
	real_t friction = p_pair->A->get_friction() * p_pair->B->get_friction();
	for (int i = 0; i < p_pair->contact_count; i++) {
		Contact &c = p_pair->contacts[i];
		if (!c.active)
			continue;
		if (a == UINT32_MAX) {
			a = _slot(p_pair->A);
			b = _slot(p_pair->B);
		}
		// Filled in place: a row built on the stack and pushed would be read
		// back in wide loads over the narrower stores just made.
		rows.emplace_back();
		Row &r = rows.back();
		r.normal = c.normal;
		r.zero_0 = 0;
		r.rA = c.rA;
		r.zero_1 = 0;
		r.rB = c.rB;
		r.zero_2 = 0;
		r.acc_tangent_impulse = c.acc_tangent_impulse;
		r.zero_3 = 0;
		r.acc_normal_impulse = c.acc_normal_impulse;
		r.acc_bias_impulse = c.acc_bias_impulse;
		r.mass_normal = c.mass_normal;
		r.bias = c.bias;
		r.bounce = c.bounce;
		r.friction = friction;
		r.a = a;
		r.b = b;
		r.active = true;
		r.contact = &c;
	}
	islands.back().rows_end = rows.size();
}

#if defined(__SSE2__)
// The point's pass of body_pair_solve_point on four lanes, x, y, z and a
// zero: every lane does the scalar code's operations on its coordinate in
// its order, and the sums across lanes (dot) add as Vector3::dot adds, so
// the bits are the same. A point's pass is a chain of dependent operations
// from the point before, and the processor holds a limited run of
// instructions ahead of the oldest one waiting: with a third of the
// scalar code's instructions, more of the chain's next steps are in reach.
namespace {

inline __m128 bp4_load(const Vector3 &p_v) {
	return _mm_load_ps(&p_v.x); // the zero that follows is the fourth lane
}

inline void bp4_store(Vector3 &p_v, __m128 p_x) {
	_mm_store_ps(&p_v.x, p_x);
}

inline __m128 bp4_splat(real_t p_s) {
	return _mm_set1_ps(p_s);
}

inline __m128 bp4_neg(__m128 p_v) {
	return _mm_xor_ps(p_v, _mm_set1_ps(-0.0f));
}

// bp4_dot on every lane: (x * b.x + y * b.y) + z * b.z, each adding in
// that order.
inline __m128 bp4_dot4(__m128 p_a, __m128 p_b) {
	__m128 m = _mm_mul_ps(p_a, p_b);
	__m128 x = _mm_shuffle_ps(m, m, _MM_SHUFFLE(0, 0, 0, 0));
	__m128 y = _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1));
	__m128 z = _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2));
	return _mm_add_ps(_mm_add_ps(x, y), z);
}

// Matrix3::xform, row i's dot on lane i: the columns times the vector's
// coordinates, added in the dot's order.
inline __m128 bp4_xform(const real_t (*p_columns)[4], __m128 p_v) {
	__m128 x = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(0, 0, 0, 0));
	__m128 y = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(1, 1, 1, 1));
	__m128 z = _mm_shuffle_ps(p_v, p_v, _MM_SHUFFLE(2, 2, 2, 2));
	__m128 sum = _mm_add_ps(_mm_mul_ps(_mm_load_ps(p_columns[0]), x), _mm_mul_ps(_mm_load_ps(p_columns[1]), y));
	return _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(p_columns[2]), z));
}

// Rows::Body::apply_impulse on a body's two velocities.
inline void bp4_apply(__m128 &r_linear, __m128 &r_angular, const BodyPairSW::Rows::Body &p_body, __m128 p_pos, __m128 p_j) {
	r_linear = _mm_add_ps(r_linear, _mm_mul_ps(p_j, bp4_splat(p_body.inv_mass)));
	r_angular = _mm_add_ps(r_angular, bp4_xform(p_body.inv_inertia_columns, bp4_cross(p_pos, p_j)));
}

// Rows on the lanes of a register, a vector of each row as three registers
// (x, y and z of every row): each lane does the scalar code's operations on
// its row in its order, so the bits are the same. The steps are written
// once, in the compiler's own vector operators, for four lanes (BpF4, the
// base build) and eight (BpF8, the build for processors with AVX); the few
// steps that differ by width are overloads by type. They take and give
// vectors by reference: an eight-lane vector by value would take another
// calling convention without AVX.
// A lane's mask is a vector of the same type, all bits of the lane or none,
// taken and combined in the float instructions (as the four-lane code had
// them: the integer ones wait a cycle more for a float's result).
typedef float BpF4 __attribute__((vector_size(16)));
#if SAT_HAS_AVX_BUILD
typedef float BpF8 __attribute__((vector_size(32)));
#endif

template <class V>
struct BpLanes {
	V x, y, z;
};

// The lanes of a vector type.
template <class V>
struct BpWidth {
	static const int N = int(sizeof(V) / sizeof(float));
};

#define BP_LANES_INLINE inline __attribute__((always_inline))

BP_LANES_INLINE void bpl_fill(BpF4 &r_v, float p_value) {
	r_v = (BpF4)_mm_set1_ps(p_value);
}

BP_LANES_INLINE void bpl_sqrt(BpF4 &r_v) {
	r_v = (BpF4)_mm_sqrt_ps((__m128)r_v);
}

// _mm_max_ps: the first where greater, else the second.
BP_LANES_INLINE void bpl_max(BpF4 &r_v, const BpF4 &p_a, const BpF4 &p_b) {
	r_v = (BpF4)_mm_max_ps((__m128)p_a, (__m128)p_b);
}

BP_LANES_INLINE int bpl_signs(const BpF4 &p_v) {
	return _mm_movemask_ps((__m128)p_v);
}

// The mask of the lanes where p_a > p_b.
BP_LANES_INLINE void bpl_greater(BpF4 &r_v, const BpF4 &p_a, const BpF4 &p_b) {
	r_v = (BpF4)_mm_cmpgt_ps((__m128)p_a, (__m128)p_b);
}

BP_LANES_INLINE void bpl_and(BpF4 &r_v, const BpF4 &p_a, const BpF4 &p_b) {
	r_v = (BpF4)_mm_and_ps((__m128)p_a, (__m128)p_b);
}

BP_LANES_INLINE void bpl_or(BpF4 &r_v, const BpF4 &p_a, const BpF4 &p_b) {
	r_v = (BpF4)_mm_or_ps((__m128)p_a, (__m128)p_b);
}

// p_b where p_mask is clear.
BP_LANES_INLINE void bpl_and_not(BpF4 &r_v, const BpF4 &p_mask, const BpF4 &p_b) {
	r_v = (BpF4)_mm_andnot_ps((__m128)p_mask, (__m128)p_b);
}

// A mask of the first p_count lanes.
BP_LANES_INLINE void bpl_first_lanes(BpF4 &r_v, int p_count) {
	r_v = (BpF4)_mm_castsi128_ps(_mm_setr_epi32(-int32_t(p_count > 0), -int32_t(p_count > 1), -int32_t(p_count > 2), -int32_t(p_count > 3)));
}

// The float p_offset bytes into each record p[k] is at: the records' fields
// are taken by their offsets (offsetof), made into addresses right where
// they are read.
template <class T>
BP_LANES_INLINE float *bpl_at(T *p_record, size_t p_offset) {
	return reinterpret_cast<float *>(reinterpret_cast<char *>(p_record) + p_offset);
}

// The four floats at p_offset in each of four records, lane k from p[k], as
// four vectors.
template <class T>
BP_LANES_INLINE void bpl_gather4(BpF4 &r_x, BpF4 &r_y, BpF4 &r_z, BpF4 &r_w, T *const *p, size_t p_offset) {
	const __m128 v0 = _mm_load_ps(bpl_at(p[0], p_offset)), v1 = _mm_load_ps(bpl_at(p[1], p_offset));
	const __m128 v2 = _mm_load_ps(bpl_at(p[2], p_offset)), v3 = _mm_load_ps(bpl_at(p[3], p_offset));
	__m128 t0 = _mm_unpacklo_ps(v0, v1); // x0 x1 y0 y1
	__m128 t1 = _mm_unpacklo_ps(v2, v3); // x2 x3 y2 y3
	__m128 t2 = _mm_unpackhi_ps(v0, v1); // z0 z1 w0 w1
	__m128 t3 = _mm_unpackhi_ps(v2, v3); // z2 z3 w2 w3
	r_x = (BpF4)_mm_movelh_ps(t0, t1);
	r_y = (BpF4)_mm_movehl_ps(t1, t0);
	r_z = (BpF4)_mm_movelh_ps(t2, t3);
	r_w = (BpF4)_mm_movehl_ps(t3, t2);
}

// The first three of the four floats.
template <class T>
BP_LANES_INLINE void bpl_gather(BpLanes<BpF4> &r_v, T *const *p, size_t p_offset) {
	BpF4 unused;
	bpl_gather4(r_v.x, r_v.y, r_v.z, unused, p, p_offset);
}

// The float at p_offset in each of four records, made in registers (a
// vector stored a lane at a time and read back whole waits for the
// stores).
template <class T>
BP_LANES_INLINE void bpl_set(BpF4 &r_v, T *const *p, size_t p_offset) {
	r_v = (BpF4)_mm_setr_ps(*bpl_at(p[0], p_offset), *bpl_at(p[1], p_offset), *bpl_at(p[2], p_offset), *bpl_at(p[3], p_offset));
}

// The inverse of bpl_gather, each place's fourth float a zero.
template <class T>
BP_LANES_INLINE void bpl_scatter(T *const *p, size_t p_offset, const BpLanes<BpF4> &p_v) {
	__m128 t0 = _mm_unpacklo_ps((__m128)p_v.x, (__m128)p_v.y); // x0 y0 x1 y1
	__m128 t1 = _mm_unpackhi_ps((__m128)p_v.x, (__m128)p_v.y); // x2 y2 x3 y3
	__m128 t2 = _mm_unpacklo_ps((__m128)p_v.z, _mm_setzero_ps()); // z0 0 z1 0
	__m128 t3 = _mm_unpackhi_ps((__m128)p_v.z, _mm_setzero_ps()); // z2 0 z3 0
	_mm_store_ps(bpl_at(p[0], p_offset), _mm_movelh_ps(t0, t2));
	_mm_store_ps(bpl_at(p[1], p_offset), _mm_movehl_ps(t2, t0));
	_mm_store_ps(bpl_at(p[2], p_offset), _mm_movelh_ps(t1, t3));
	_mm_store_ps(bpl_at(p[3], p_offset), _mm_movehl_ps(t3, t1));
}

// Each record's two totals as the first two of its four floats at
// p_offset (the two after them, which the lanes did not change, stay as
// they are).
template <class T>
BP_LANES_INLINE void bpl_store_pairs(T *const *p, size_t p_offset, const BpF4 &p_first, const BpF4 &p_second) {
	__m128 t0 = _mm_unpacklo_ps((__m128)p_first, (__m128)p_second); // n0 b0 n1 b1
	__m128 t1 = _mm_unpackhi_ps((__m128)p_first, (__m128)p_second); // n2 b2 n3 b3
	_mm_storel_pi(reinterpret_cast<__m64 *>(bpl_at(p[0], p_offset)), t0);
	_mm_storeh_pi(reinterpret_cast<__m64 *>(bpl_at(p[1], p_offset)), t0);
	_mm_storel_pi(reinterpret_cast<__m64 *>(bpl_at(p[2], p_offset)), t1);
	_mm_storeh_pi(reinterpret_cast<__m64 *>(bpl_at(p[3], p_offset)), t1);
}

#if SAT_HAS_AVX_BUILD
// The eight-lane steps: each half the four-lane one where the data are
// four floats a place, single AVX instructions otherwise. They take that
// target themselves and are only reached from the AVX build, which inlines
// them (an always_inline with a target of its own could not be inlined
// into the steps written for both widths).
#define BP_LANES_AVX __attribute__((target("avx"))) static inline

BP_LANES_AVX void bpl_join(BpF8 &r_v, const BpF4 &p_lo, const BpF4 &p_hi) {
	r_v = (BpF8)_mm256_insertf128_ps(_mm256_castps128_ps256((__m128)p_lo), (__m128)p_hi, 1);
}

BP_LANES_AVX void bpl_halves(BpF4 &r_lo, BpF4 &r_hi, const BpF8 &p_v) {
	r_lo = (BpF4)_mm256_castps256_ps128((__m256)p_v);
	r_hi = (BpF4)_mm256_extractf128_ps((__m256)p_v, 1);
}

BP_LANES_AVX void bpl_fill(BpF8 &r_v, float p_value) {
	r_v = (BpF8)_mm256_set1_ps(p_value);
}

BP_LANES_AVX void bpl_sqrt(BpF8 &r_v) {
	r_v = (BpF8)_mm256_sqrt_ps((__m256)r_v);
}

BP_LANES_AVX void bpl_max(BpF8 &r_v, const BpF8 &p_a, const BpF8 &p_b) {
	r_v = (BpF8)_mm256_max_ps((__m256)p_a, (__m256)p_b);
}

BP_LANES_AVX int bpl_signs(const BpF8 &p_v) {
	return _mm256_movemask_ps((__m256)p_v);
}

BP_LANES_AVX void bpl_greater(BpF8 &r_v, const BpF8 &p_a, const BpF8 &p_b) {
	r_v = (BpF8)_mm256_cmp_ps((__m256)p_a, (__m256)p_b, _CMP_GT_OQ);
}

BP_LANES_AVX void bpl_and(BpF8 &r_v, const BpF8 &p_a, const BpF8 &p_b) {
	r_v = (BpF8)_mm256_and_ps((__m256)p_a, (__m256)p_b);
}

BP_LANES_AVX void bpl_or(BpF8 &r_v, const BpF8 &p_a, const BpF8 &p_b) {
	r_v = (BpF8)_mm256_or_ps((__m256)p_a, (__m256)p_b);
}

BP_LANES_AVX void bpl_and_not(BpF8 &r_v, const BpF8 &p_mask, const BpF8 &p_b) {
	r_v = (BpF8)_mm256_andnot_ps((__m256)p_mask, (__m256)p_b);
}

BP_LANES_AVX void bpl_first_lanes(BpF8 &r_v, int p_count) {
	r_v = (BpF8)_mm256_castsi256_ps(_mm256_setr_epi32(-int32_t(p_count > 0), -int32_t(p_count > 1), -int32_t(p_count > 2), -int32_t(p_count > 3),
			-int32_t(p_count > 4), -int32_t(p_count > 5), -int32_t(p_count > 6), -int32_t(p_count > 7)));
}

template <class T>
BP_LANES_AVX void bpl_set(BpF8 &r_v, T *const *p, size_t p_offset) {
	BpF4 lo, hi;
	bpl_set(lo, p, p_offset);
	bpl_set(hi, p + 4, p_offset);
	bpl_join(r_v, lo, hi);
}

template <class T>
BP_LANES_AVX void bpl_gather4(BpF8 &r_x, BpF8 &r_y, BpF8 &r_z, BpF8 &r_w, T *const *p, size_t p_offset) {
	BpF4 lo[4], hi[4];
	bpl_gather4(lo[0], lo[1], lo[2], lo[3], p, p_offset);
	bpl_gather4(hi[0], hi[1], hi[2], hi[3], p + 4, p_offset);
	bpl_join(r_x, lo[0], hi[0]);
	bpl_join(r_y, lo[1], hi[1]);
	bpl_join(r_z, lo[2], hi[2]);
	bpl_join(r_w, lo[3], hi[3]);
}

template <class T>
BP_LANES_AVX void bpl_gather(BpLanes<BpF8> &r_v, T *const *p, size_t p_offset) {
	BpF8 unused;
	bpl_gather4(r_v.x, r_v.y, r_v.z, unused, p, p_offset);
}

template <class T>
BP_LANES_AVX void bpl_scatter(T *const *p, size_t p_offset, const BpLanes<BpF8> &p_v) {
	BpLanes<BpF4> lo, hi;
	bpl_halves(lo.x, hi.x, p_v.x);
	bpl_halves(lo.y, hi.y, p_v.y);
	bpl_halves(lo.z, hi.z, p_v.z);
	bpl_scatter(p, p_offset, lo);
	bpl_scatter(p + 4, p_offset, hi);
}

template <class T>
BP_LANES_AVX void bpl_store_pairs(T *const *p, size_t p_offset, const BpF8 &p_first, const BpF8 &p_second) {
	BpF4 first_lo, first_hi, second_lo, second_hi;
	bpl_halves(first_lo, first_hi, p_first);
	bpl_halves(second_lo, second_hi, p_second);
	bpl_store_pairs(p, p_offset, first_lo, second_lo);
	bpl_store_pairs(p + 4, p_offset, first_hi, second_hi);
}
#endif

// Vector3::cross.
template <class V>
BP_LANES_INLINE void bpl_cross(BpLanes<V> &r_v, const BpLanes<V> &p_a, const BpLanes<V> &p_b) {
	r_v = { p_a.y * p_b.z - p_a.z * p_b.y, p_a.z * p_b.x - p_a.x * p_b.z, p_a.x * p_b.y - p_a.y * p_b.x };
}

// Vector3::dot.
template <class V>
BP_LANES_INLINE void bpl_dot(V &r_v, const BpLanes<V> &p_a, const BpLanes<V> &p_b) {
	r_v = (p_a.x * p_b.x + p_a.y * p_b.y) + p_a.z * p_b.z;
}

// Matrix3::xform, p_columns[k] the tensors' column k.
template <class V>
BP_LANES_INLINE void bpl_xform(BpLanes<V> &r_v, const BpLanes<V> *p_columns, const BpLanes<V> &p_v) {
	const BpLanes<V> &c0 = p_columns[0], &c1 = p_columns[1], &c2 = p_columns[2];
	r_v = { (c0.x * p_v.x + c1.x * p_v.y) + c2.x * p_v.z, (c0.y * p_v.x + c1.y * p_v.y) + c2.y * p_v.z, (c0.z * p_v.x + c1.z * p_v.y) + c2.z * p_v.z };
}

// p_mask's lanes of p_a, the others of p_b.
template <class V>
BP_LANES_INLINE void bpl_pick(V &r_v, const V &p_mask, const V &p_a, const V &p_b) {
	V of_a, of_b;
	bpl_and(of_a, p_mask, p_a);
	bpl_and_not(of_b, p_mask, p_b);
	bpl_or(r_v, of_a, of_b);
}

template <class V>
BP_LANES_INLINE void bpl_pick(BpLanes<V> &r_v, const V &p_mask, const BpLanes<V> &p_a, const BpLanes<V> &p_b) {
	bpl_pick(r_v.x, p_mask, p_a.x, p_b.x);
	bpl_pick(r_v.y, p_mask, p_a.y, p_b.y);
	bpl_pick(r_v.z, p_mask, p_a.z, p_b.z);
}

// p_v less p_d on p_take's lanes, less +0 on the others.
template <class V>
BP_LANES_INLINE void bpl_take_away(BpLanes<V> &r_v, const V &p_take, const BpLanes<V> &p_d) {
	BpLanes<V> taken;
	bpl_and(taken.x, p_take, p_d.x);
	bpl_and(taken.y, p_take, p_d.y);
	bpl_and(taken.z, p_take, p_d.z);
	r_v = { r_v.x - taken.x, r_v.y - taken.y, r_v.z - taken.z };
}

// The rows' impulses p_j on B and -p_j on A, Rows::Body::apply_impulse on
// p_take's lanes alone. Each change is taken away from the velocity,
// masked to +0 on the lanes that do not apply: a float less +0 is that
// float, bit for bit (+0 and -0, infinities too), so one mask a change
// keeps it. A's change, the one apply_impulse adds for -p_j, is taken
// away as the change for p_j (-p_j times a mass is the negated product,
// and p_pos_A x -p_j the negated p_pos_A x p_j: each product of the one
// is the negated one of the other, and -a - -b is -(a - b)); B's is taken
// away negated, as p_j times the negated mass and the tensor times
// p_j x p_pos_B, the negated p_pos_B x p_j (x + y and x - -y are the
// same bits).
template <class V>
BP_LANES_INLINE void bpl_apply_pair_on(BpLanes<V> &r_linear_A, BpLanes<V> &r_angular_A, const V &p_inv_mass_A, const BpLanes<V> *p_inv_inertia_A, const BpLanes<V> &p_pos_A, BpLanes<V> &r_linear_B, BpLanes<V> &r_angular_B, const V &p_neg_inv_mass_B, const BpLanes<V> *p_inv_inertia_B, const BpLanes<V> &p_pos_B, const BpLanes<V> &p_j, const V &p_take) {
	BpLanes<V> d, arm;
	d = { p_j.x * p_inv_mass_A, p_j.y * p_inv_mass_A, p_j.z * p_inv_mass_A };
	bpl_take_away(r_linear_A, p_take, d);
	bpl_cross(arm, p_pos_A, p_j);
	bpl_xform(d, p_inv_inertia_A, arm);
	bpl_take_away(r_angular_A, p_take, d);
	d = { p_j.x * p_neg_inv_mass_B, p_j.y * p_neg_inv_mass_B, p_j.z * p_neg_inv_mass_B };
	bpl_take_away(r_linear_B, p_take, d);
	bpl_cross(arm, p_j, p_pos_B);
	bpl_xform(d, p_inv_inertia_B, arm);
	bpl_take_away(r_angular_B, p_take, d);
}

} // namespace

// The passes of N rows that share no body, each row's operations those of
// the one-row code in its order, taken a step of each row at a time: a
// row's pass is one long chain of dependent operations, and the steps of
// two independent chains side by side run in the time of one. Each row's
// active flag is set to whether any of its three impulses applied.
template <int N>
static inline void body_pair_solve_rows(BodyPairSW::Rows::Row *const *p_rows, BodyPairSW::Rows::Body *const *p_A, BodyPairSW::Rows::Body *const *p_B) {
	bool applied[N];
	__m128 n[N], rA[N], rB[N];
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		applied[k] = false;
		n[k] = bp4_load(p_rows[k]->normal);
		rA[k] = bp4_load(p_rows[k]->rA);
		rB[k] = bp4_load(p_rows[k]->rB);
	}

	// Bias: the biased velocities only.
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		BodyPairSW::Rows::Row &c = *p_rows[k];
		BodyPairSW::Rows::Body &A = *p_A[k];
		BodyPairSW::Rows::Body &B = *p_B[k];
		__m128 bl_A = bp4_load(A.biased_linear_velocity);
		__m128 ba_A = bp4_load(A.biased_angular_velocity);
		__m128 bl_B = bp4_load(B.biased_linear_velocity);
		__m128 ba_B = bp4_load(B.biased_angular_velocity);
		__m128 dbv = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(bl_B, bp4_cross(ba_B, rB[k])), bl_A), bp4_cross(ba_A, rA[k]));
		real_t vbn = bp4_dot(dbv, n[k]);
		if (Math::abs(c.bias - vbn) > BODY_PAIR_MIN_VELOCITY_F) {
			real_t jbn = (c.bias - vbn) * c.mass_normal;
			real_t jbnOld = c.acc_bias_impulse;
			c.acc_bias_impulse = MAX(jbnOld + jbn, 0.0f);
			__m128 jb = _mm_mul_ps(n[k], bp4_splat(c.acc_bias_impulse - jbnOld));
			bp4_apply(bl_A, ba_A, A, rA[k], bp4_neg(jb));
			bp4_apply(bl_B, ba_B, B, rB[k], jb);
			bp4_store(A.biased_linear_velocity, bl_A);
			bp4_store(A.biased_angular_velocity, ba_A);
			bp4_store(B.biased_linear_velocity, bl_B);
			bp4_store(B.biased_angular_velocity, ba_B);
			applied[k] = true;
		}
	}

	// Normal.
	__m128 l_A[N], a_A[N], l_B[N], a_B[N];
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		BodyPairSW::Rows::Row &c = *p_rows[k];
		BodyPairSW::Rows::Body &A = *p_A[k];
		BodyPairSW::Rows::Body &B = *p_B[k];
		l_A[k] = bp4_load(A.linear_velocity);
		a_A[k] = bp4_load(A.angular_velocity);
		l_B[k] = bp4_load(B.linear_velocity);
		a_B[k] = bp4_load(B.angular_velocity);
		__m128 crA = bp4_cross(a_A[k], rA[k]);
		__m128 crB = bp4_cross(a_B[k], rB[k]);
		__m128 dv = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(l_B[k], crB), l_A[k]), crA);
		__m128 vn4 = bp4_dot4(dv, n[k]);
		real_t vn = _mm_cvtss_f32(vn4);
		// Whether the normal impulse applies is found late on the chain and
		// follows no pattern a predictor keeps to: the new velocities are
		// made either way and the test picks them or the old ones, bit for
		// bit, without a branch.
		__m128 take = _mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), vn4), bp4_splat(BODY_PAIR_MIN_VELOCITY_F));
		// -(bounce + vn) * mass_normal, and MAX(old + jn, 0) as _mm_max_ps
		// takes it: the first when greater, else the second.
		__m128 jn = _mm_mul_ps(bp4_neg(_mm_add_ps(bp4_splat(c.bounce), vn4)), bp4_splat(c.mass_normal));
		__m128 jnOld = bp4_splat(c.acc_normal_impulse);
		__m128 jnNew = _mm_max_ps(_mm_add_ps(jnOld, jn), _mm_setzero_ps());
		__m128 j = _mm_mul_ps(n[k], _mm_sub_ps(jnNew, jnOld));
		__m128 nl_A = l_A[k], na_A = a_A[k], nl_B = l_B[k], na_B = a_B[k];
		bp4_apply(nl_A, na_A, A, rA[k], bp4_neg(j));
		bp4_apply(nl_B, na_B, B, rB[k], j);
		l_A[k] = _mm_or_ps(_mm_and_ps(take, nl_A), _mm_andnot_ps(take, l_A[k]));
		a_A[k] = _mm_or_ps(_mm_and_ps(take, na_A), _mm_andnot_ps(take, a_A[k]));
		l_B[k] = _mm_or_ps(_mm_and_ps(take, nl_B), _mm_andnot_ps(take, l_B[k]));
		a_B[k] = _mm_or_ps(_mm_and_ps(take, na_B), _mm_andnot_ps(take, a_B[k]));
		if (Math::abs(vn) > BODY_PAIR_MIN_VELOCITY_F) {
			c.acc_normal_impulse = _mm_cvtss_f32(jnNew);
			applied[k] = true;
		}
	}

	// Friction, within the cone of the accumulated normal impulse.
	__m128 tv[N], tvl4[N];
	bool sliding[N];
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		__m128 lvA = _mm_add_ps(l_A[k], bp4_cross(a_A[k], rA[k]));
		__m128 lvB = _mm_add_ps(l_B[k], bp4_cross(a_B[k], rB[k]));
		__m128 dtv = _mm_sub_ps(lvB, lvA);
		tv[k] = _mm_sub_ps(dtv, _mm_mul_ps(n[k], bp4_dot4(dtv, n[k])));
		tvl4[k] = _mm_sqrt_ps(bp4_dot4(tv[k], tv[k]));
		sliding[k] = _mm_cvtss_f32(tvl4[k]) > BODY_PAIR_MIN_VELOCITY_F;
	}
	__m128 acc[N], jtOld[N];
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		acc[k] = jtOld[k] = _mm_setzero_ps(); // what a row that does not slide leaves alone
		if (!sliding[k])
			continue;
		BodyPairSW::Rows::Row &c = *p_rows[k];
		BodyPairSW::Rows::Body &A = *p_A[k];
		BodyPairSW::Rows::Body &B = *p_B[k];
		tv[k] = _mm_div_ps(tv[k], tvl4[k]);
		__m128 temp1 = bp4_xform(A.inv_inertia_columns, bp4_cross(rA[k], tv[k]));
		__m128 temp2 = bp4_xform(B.inv_inertia_columns, bp4_cross(rB[k], tv[k]));
		__m128 den = _mm_add_ps(bp4_splat(A.inv_mass + B.inv_mass), bp4_dot4(tv[k], _mm_add_ps(bp4_cross(temp1, rA[k]), bp4_cross(temp2, rB[k]))));
		__m128 t = _mm_div_ps(bp4_neg(tvl4[k]), den);
		jtOld[k] = bp4_load(c.acc_tangent_impulse);
		acc[k] = _mm_add_ps(jtOld[k], _mm_mul_ps(tv[k], t));
	}
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		if (!sliding[k])
			continue;
		BodyPairSW::Rows::Row &c = *p_rows[k];
		__m128 fi_len4 = _mm_sqrt_ps(bp4_dot4(acc[k], acc[k]));
		real_t fi_len = _mm_cvtss_f32(fi_len4);
		real_t jtMax = c.acc_normal_impulse * c.friction;
		if (fi_len > BODY_PAIR_MIN_IMPULSE_F && fi_len > jtMax)
			acc[k] = _mm_mul_ps(acc[k], _mm_div_ps(bp4_splat(jtMax), fi_len4));
		bp4_store(c.acc_tangent_impulse, acc[k]);
	}
#pragma GCC unroll 4
	for (int k = 0; k < N; k++) {
		if (sliding[k]) {
			__m128 jt = _mm_sub_ps(acc[k], jtOld[k]);
			bp4_apply(l_A[k], a_A[k], *p_A[k], rA[k], bp4_neg(jt));
			bp4_apply(l_B[k], a_B[k], *p_B[k], rB[k], jt);
			applied[k] = true;
		}
		bp4_store(p_A[k]->linear_velocity, l_A[k]);
		bp4_store(p_A[k]->angular_velocity, a_A[k]);
		bp4_store(p_B[k]->linear_velocity, l_B[k]);
		bp4_store(p_B[k]->angular_velocity, a_B[k]);
		p_rows[k]->active = applied[k];
	}
}

// A row's pass, when it is still active.
static inline void body_pair_pass_row(BodyPairSW::Rows::Row *p_row, BodyPairSW::Rows::Body *p_bodies) {
	if (!p_row->active)
		return;
	BodyPairSW::Rows::Row *rows[1] = { p_row };
	BodyPairSW::Rows::Body *A[1] = { p_bodies + p_row->a };
	BodyPairSW::Rows::Body *B[1] = { p_bodies + p_row->b };
	body_pair_solve_rows<1>(rows, A, B);
}

// The passes of two rows that share no body, side by side when both are
// active.
static inline void body_pair_pass_two_rows(BodyPairSW::Rows::Row *p_first, BodyPairSW::Rows::Row *p_second, BodyPairSW::Rows::Body *p_bodies) {
	if (!p_first->active || !p_second->active) {
		body_pair_pass_row(p_first, p_bodies);
		body_pair_pass_row(p_second, p_bodies);
		return;
	}
	BodyPairSW::Rows::Row *rows[2] = { p_first, p_second };
	BodyPairSW::Rows::Body *A[2] = { p_bodies + p_first->a, p_bodies + p_second->a };
	BodyPairSW::Rows::Body *B[2] = { p_bodies + p_first->b, p_bodies + p_second->b };
	body_pair_solve_rows<2>(rows, A, B);
}

namespace {

// The inverse masses and tensors of a step's bodies on the lanes, kept in
// memory (where the step reads them, as 16 registers do not hold them
// with the rows' data) for the next step when it takes the same bodies:
// three steps in four of a stack's, whose pairs keep four points each. So
// are the bodies' velocities as the step leaves them, stored whole as
// they are on the lanes and read back whole by the next step on the same
// bodies instead of scattered to the bodies and gathered again (a copy
// either way: the same bits); they go back to the bodies when the next
// step takes other bodies or the one- or two-row code, and at the end.
template <class V>
struct BpBodies {
	BodyPairSW::Rows::Body *A[BpWidth<V>::N], *B[BpWidth<V>::N];
	V im_A, im_B, neg_im_B;
	BpLanes<V> ii_A[3], ii_B[3];
	// The bodies' velocities on the lanes as the last step left them, when
	// kept is set: the bodies' own copies are behind them until flushed.
	BpLanes<V> l_A, a_A, l_B, a_B, bl_A, ba_A, bl_B, ba_B;
	bool kept;
};

// The kept velocities back to the bodies they were taken from.
template <class V>
BP_LANES_INLINE void bpl_flush(BpBodies<V> &r_bodies) {
	typedef BodyPairSW::Rows::Body Body;
	if (!r_bodies.kept)
		return;
	r_bodies.kept = false;
	bpl_scatter(r_bodies.A, offsetof(Body, biased_linear_velocity), r_bodies.bl_A);
	bpl_scatter(r_bodies.A, offsetof(Body, biased_angular_velocity), r_bodies.ba_A);
	bpl_scatter(r_bodies.B, offsetof(Body, biased_linear_velocity), r_bodies.bl_B);
	bpl_scatter(r_bodies.B, offsetof(Body, biased_angular_velocity), r_bodies.ba_B);
	bpl_scatter(r_bodies.A, offsetof(Body, linear_velocity), r_bodies.l_A);
	bpl_scatter(r_bodies.A, offsetof(Body, angular_velocity), r_bodies.a_A);
	bpl_scatter(r_bodies.B, offsetof(Body, linear_velocity), r_bodies.l_B);
	bpl_scatter(r_bodies.B, offsetof(Body, angular_velocity), r_bodies.a_B);
}

// The passes of a row on each lane, rows that share no body that a pass
// changes, each lane the one-row code's operations on each velocity and
// total in its order (the bias's, on velocities of their own, amid the
// friction's). Whether a row's impulses apply picks, lane by lane, the new
// totals or the old ones and takes away the velocities' changes or +0
// (which changes nothing); a lane of p_live clear (a row no longer active,
// or a spare row) keeps every old value. Each row's active flag is set to
// whether any of its three impulses applied. r_bodies: the bodies' inverse
// masses and tensors on the lanes, taken again when the bodies are not the
// same, and their velocities as the last step left them. Without
// p_keep, the velocities go back to the bodies at the end of the step (the
// steps of a heap's waves seldom take the same bodies twice running).
template <bool p_keep, class V>
BP_LANES_INLINE void body_pair_solve_lanes(BodyPairSW::Rows::Row *const *p_rows, BodyPairSW::Rows::Body *const *p_A, BodyPairSW::Rows::Body *const *p_B, const V &p_live, BpBodies<V> &r_bodies) {
	typedef BodyPairSW::Rows::Row Row;
	typedef BodyPairSW::Rows::Body Body;
	const int N = BpWidth<V>::N;
	V min_velocity, min_impulse;
	bpl_fill(min_velocity, BODY_PAIR_MIN_VELOCITY_F);
	bpl_fill(min_impulse, BODY_PAIR_MIN_IMPULSE_F);
	V sign;
	bpl_fill(sign, -0.0f);
	const V zero = V();

	BpLanes<V> n, rA, rB;
	bpl_gather(n, p_rows, offsetof(Row, normal));
	bpl_gather(rA, p_rows, offsetof(Row, rA));
	bpl_gather(rB, p_rows, offsetof(Row, rB));
	// acc_normal_impulse, acc_bias_impulse, mass_normal and bias as four
	// floats; bounce and friction as two.
	V acc_n, acc_b, mass_n, row_bias, bounce, friction, unused_0, unused_1;
	bpl_gather4(acc_n, acc_b, mass_n, row_bias, p_rows, offsetof(Row, acc_normal_impulse));
	bpl_gather4(bounce, friction, unused_0, unused_1, p_rows, offsetof(Row, bounce));
	bool same = p_keep;
#pragma GCC unroll 8
	for (int k = 0; p_keep && k < N; k++)
		same &= (p_A[k] == r_bodies.A[k]) & (p_B[k] == r_bodies.B[k]);
	if (!same) {
		if (p_keep)
			bpl_flush(r_bodies);
#pragma GCC unroll 8
		for (int k = 0; k < N; k++) {
			r_bodies.A[k] = p_A[k];
			r_bodies.B[k] = p_B[k];
		}
		bpl_set(r_bodies.im_A, p_A, offsetof(Body, inv_mass));
		bpl_set(r_bodies.im_B, p_B, offsetof(Body, inv_mass));
		r_bodies.neg_im_B = -r_bodies.im_B;
		for (int c = 0; c < 3; c++) {
			bpl_gather(r_bodies.ii_A[c], p_A, offsetof(Body, inv_inertia_columns) + c * sizeof(Body::inv_inertia_columns[0]));
			bpl_gather(r_bodies.ii_B[c], p_B, offsetof(Body, inv_inertia_columns) + c * sizeof(Body::inv_inertia_columns[0]));
		}
	}
	const V im_A = r_bodies.im_A, im_B = r_bodies.im_B, neg_im_B = r_bodies.neg_im_B;
	const BpLanes<V> *ii_A = r_bodies.ii_A, *ii_B = r_bodies.ii_B;
	V applied, applied_bias;

	// The velocities the last step left on the lanes, when its bodies are
	// these; else the bodies' own.
	BpLanes<V> l_A, a_A, l_B, a_B, bl_A, ba_A, bl_B, ba_B;
	if (p_keep && r_bodies.kept) {
		l_A = r_bodies.l_A;
		a_A = r_bodies.a_A;
		l_B = r_bodies.l_B;
		a_B = r_bodies.a_B;
		bl_A = r_bodies.bl_A;
		ba_A = r_bodies.ba_A;
		bl_B = r_bodies.bl_B;
		ba_B = r_bodies.ba_B;
	} else {
		bpl_gather(l_A, p_A, offsetof(Body, linear_velocity));
		bpl_gather(a_A, p_A, offsetof(Body, angular_velocity));
		bpl_gather(l_B, p_B, offsetof(Body, linear_velocity));
		bpl_gather(a_B, p_B, offsetof(Body, angular_velocity));
		bpl_gather(bl_A, p_A, offsetof(Body, biased_linear_velocity));
		bpl_gather(ba_A, p_A, offsetof(Body, biased_angular_velocity));
		bpl_gather(bl_B, p_B, offsetof(Body, biased_linear_velocity));
		bpl_gather(ba_B, p_B, offsetof(Body, biased_angular_velocity));
	}

	// Bias: the biased velocities only, a chain of its own (no operation of
	// it reads what the normal and friction impulses write, nor the other
	// way). Its impulses are made here, beside the normal impulse's, and
	// applied amid the friction's chain: ahead of the normal impulse, the
	// whole of it came in only after the step before had drained.
	BpLanes<V> cr_A, cr_B, jb;
	V vbn, jbNew;
	bpl_cross(cr_B, ba_B, rB);
	bpl_cross(cr_A, ba_A, rA);
	BpLanes<V> dbv = { ((bl_B.x + cr_B.x) - bl_A.x) - cr_A.x, ((bl_B.y + cr_B.y) - bl_A.y) - cr_A.y, ((bl_B.z + cr_B.z) - bl_A.z) - cr_A.z };
	bpl_dot(vbn, dbv, n);
	const V gap = row_bias - vbn;
	V gap_size, take_bias;
	bpl_and_not(gap_size, sign, gap);
	bpl_greater(take_bias, gap_size, min_velocity);
	bpl_and(take_bias, take_bias, p_live);
	bpl_max(jbNew, acc_b + gap * mass_n, zero);
	const V jb_size = jbNew - acc_b;
	jb = { n.x * jb_size, n.y * jb_size, n.z * jb_size };

	// Normal.
	{
		bpl_cross(cr_A, a_A, rA);
		bpl_cross(cr_B, a_B, rB);
		BpLanes<V> dv = { ((l_B.x + cr_B.x) - l_A.x) - cr_A.x, ((l_B.y + cr_B.y) - l_A.y) - cr_A.y, ((l_B.z + cr_B.z) - l_A.z) - cr_A.z };
		V vn, jnNew;
		bpl_dot(vn, dv, n);
		V vn_size, take;
		bpl_and_not(vn_size, sign, vn);
		bpl_greater(take, vn_size, min_velocity);
		bpl_and(take, take, p_live);
		// acc_n + -(bounce + vn) * mass_n, taken as the difference (the
		// same bits).
		bpl_max(jnNew, acc_n - (bounce + vn) * mass_n, zero);
		const V j_size = jnNew - acc_n;
		const BpLanes<V> j = { n.x * j_size, n.y * j_size, n.z * j_size };
		bpl_apply_pair_on(l_A, a_A, im_A, ii_A, rA, l_B, a_B, neg_im_B, ii_B, rB, j, take);
		bpl_pick(acc_n, take, jnNew, acc_n);
		applied = take;
	}

	// Friction, within the cone of the accumulated normal impulse.
	BpLanes<V> jtOld;
	bpl_gather(jtOld, p_rows, offsetof(Row, acc_tangent_impulse));
	{
		bpl_cross(cr_A, a_A, rA);
		bpl_cross(cr_B, a_B, rB);
		const BpLanes<V> dtv = { (l_B.x + cr_B.x) - (l_A.x + cr_A.x), (l_B.y + cr_B.y) - (l_A.y + cr_A.y), (l_B.z + cr_B.z) - (l_A.z + cr_A.z) };
		V along, tvl;
		bpl_dot(along, dtv, n);
		BpLanes<V> tv = { dtv.x - n.x * along, dtv.y - n.y * along, dtv.z - n.z * along };
		bpl_dot(tvl, tv, tv);
		bpl_sqrt(tvl);
		// The bias impulses' changes to the biased velocities, here, where
		// the friction's chain waits on the root and the divisions after it.
		bpl_apply_pair_on(bl_A, ba_A, im_A, ii_A, rA, bl_B, ba_B, neg_im_B, ii_B, rB, jb, take_bias);
		if (p_keep) {
			r_bodies.bl_A = bl_A;
			r_bodies.ba_A = ba_A;
			r_bodies.bl_B = bl_B;
			r_bodies.ba_B = ba_B;
		} else {
			bpl_scatter(p_A, offsetof(Body, biased_linear_velocity), bl_A);
			bpl_scatter(p_A, offsetof(Body, biased_angular_velocity), ba_A);
			bpl_scatter(p_B, offsetof(Body, biased_linear_velocity), bl_B);
			bpl_scatter(p_B, offsetof(Body, biased_angular_velocity), ba_B);
		}
		bpl_pick(acc_b, take_bias, jbNew, acc_b);
		applied_bias = take_bias;
		V take;
		bpl_greater(take, tvl, min_velocity);
		bpl_and(take, take, p_live);
		tv = { tv.x / tvl, tv.y / tvl, tv.z / tvl };
		BpLanes<V> arm, temp1, temp2, turn1, turn2;
		bpl_cross(arm, rA, tv);
		bpl_xform(temp1, ii_A, arm);
		bpl_cross(arm, rB, tv);
		bpl_xform(temp2, ii_B, arm);
		bpl_cross(turn1, temp1, rA);
		bpl_cross(turn2, temp2, rB);
		const BpLanes<V> turns = { turn1.x + turn2.x, turn1.y + turn2.y, turn1.z + turn2.z };
		V spin;
		bpl_dot(spin, tv, turns);
		const V den = (im_A + im_B) + spin;
		// jtOld + tv * (-tvl / den), taken as the difference (the same bits).
		const V t_off = tvl / den;
		BpLanes<V> acc = { jtOld.x - tv.x * t_off, jtOld.y - tv.y * t_off, jtOld.z - tv.z * t_off };
		V fi_len;
		bpl_dot(fi_len, acc, acc);
		bpl_sqrt(fi_len);
		const V jtMax = acc_n * friction;
		V clamp, over;
		bpl_greater(clamp, fi_len, min_impulse);
		bpl_greater(over, fi_len, jtMax);
		bpl_and(clamp, clamp, over);
		// A row's total seldom reaches the cone's edge (in some 3 % of the
		// tower's steps, any lane): the branch is predicted, and the impulse
		// below waits on the new total alone instead of its length's root
		// and a division.
		if (bpl_signs(clamp) != 0) {
			const V scale = jtMax / fi_len;
			const BpLanes<V> clamped = { acc.x * scale, acc.y * scale, acc.z * scale };
			bpl_pick(acc, clamp, clamped, acc);
		}
		const BpLanes<V> jt = { acc.x - jtOld.x, acc.y - jtOld.y, acc.z - jtOld.z };
		bpl_apply_pair_on(l_A, a_A, im_A, ii_A, rA, l_B, a_B, neg_im_B, ii_B, rB, jt, take);
		BpLanes<V> kept_total;
		bpl_pick(kept_total, take, acc, jtOld);
		bpl_scatter(p_rows, offsetof(Row, acc_tangent_impulse), kept_total);
		bpl_or(applied, applied, take);
	}
	if (p_keep) {
		r_bodies.l_A = l_A;
		r_bodies.a_A = a_A;
		r_bodies.l_B = l_B;
		r_bodies.a_B = a_B;
		r_bodies.kept = true;
	} else {
		bpl_scatter(p_A, offsetof(Body, linear_velocity), l_A);
		bpl_scatter(p_A, offsetof(Body, angular_velocity), a_A);
		bpl_scatter(p_B, offsetof(Body, linear_velocity), l_B);
		bpl_scatter(p_B, offsetof(Body, angular_velocity), a_B);
	}

	// The two totals back, each row's own, as the first two of its four
	// floats (its normal mass and bias stay as they are, and need not be
	// held to here). The next read of a row's four floats is a lane behind
	// this one, a lag of steps on: these stores are out of the way by then.
	bpl_store_pairs(p_rows, offsetof(Row, acc_normal_impulse), acc_n, acc_b);
	bpl_or(applied, applied, applied_bias);
	const int mask = bpl_signs(applied);
#pragma GCC unroll 8
	for (int k = 0; k < N; k++)
		p_rows[k]->active = (mask >> k) & 1;
}

} // namespace

// p_iterations passes over p_count rows, four passes at once, pass p on
// lane p % 4 and a lag of rows behind pass p - 1, when no two rows that
// far apart or farther share a body: each body then sees its passes'
// operations in the order of the passes one after the other, and the four
// rows of a step share nothing. A lane takes its next pass (four on) once
// it has passed every row and the rows of the three lanes beside it have
// moved on by a lag. A lane with no row takes a spare row that is not
// active, on a spare body.
// The steps body_pair_pass_lanes takes.
static size_t body_pair_lane_steps(size_t p_count, size_t p_lag, int p_iterations) {
	size_t span = MAX(p_count, 4 * p_lag);
	size_t last = size_t(p_iterations - 1);
	return last / 4 * span + last % 4 * p_lag + p_count;
}

// Out of line, starting on a cache line of its own: inlined in the
// island's solve, where the code before it moves its steps' place, the
// same instructions measured up to a sixth slower or faster.
BODY_PAIR_SCHEDULED BODY_PAIR_OWN_LINE static void body_pair_pass_lanes(BodyPairSW::Rows::Row *p_first, size_t p_count, size_t p_lag, int p_iterations, BodyPairSW::Rows::Body *p_bodies) {
	BodyPairSW::Rows::Row spare_row;
	memset(static_cast<void *>(&spare_row), 0, sizeof(spare_row));
	BodyPairSW::Rows::Body spare_body;
	memset(static_cast<void *>(&spare_body), 0, sizeof(spare_body));
	const size_t lanes = 4;
	size_t span = MAX(p_count, lanes * p_lag);
	size_t steps = body_pair_lane_steps(p_count, p_lag, p_iterations);
	BpBodies<BpF4> kept;
	memset(static_cast<void *>(&kept), 0, sizeof(kept)); // no step's bodies yet
	ptrdiff_t at[lanes];
	int pass[lanes];
	for (size_t k = 0; k < lanes; k++) {
		at[k] = -ptrdiff_t(k * p_lag);
		pass[k] = int(k);
	}
	for (size_t s = 0; s < steps; s++) {
		BodyPairSW::Rows::Row *rows[lanes];
		BodyPairSW::Rows::Body *A[lanes], *B[lanes];
		int32_t live[lanes];
		BodyPairSW::Rows::Row *on_rows[lanes];
		size_t on_count = 0;
		// Unrolled, as are the step's own loops over its lanes: each lane's
		// place, row, bodies and flag then stay in registers, and the live
		// mask is made from them, instead of four stores to an array read
		// back as one wide load that waits for them to be written out.
#pragma GCC unroll 4
		for (size_t k = 0; k < lanes; k++) {
			bool on = at[k] >= 0 && size_t(at[k]) < p_count && pass[k] < p_iterations;
			BodyPairSW::Rows::Row *r = on ? p_first + at[k] : &spare_row;
			rows[k] = r;
			on_rows[on_count] = r;
			on_count += on;
			A[k] = on ? p_bodies + r->a : &spare_body;
			B[k] = on ? p_bodies + r->b : &spare_body;
			live[k] = -int32_t(r->active);
			if (++at[k] == ptrdiff_t(span)) {
				at[k] = 0;
				pass[k] += int(lanes);
			}
		}
		// The steps as the lanes fill and empty (the first lag of them and
		// the last, one or two rows on) take the one- and two-row code,
		// cheaper than four lanes of which two or three are spare.
		if (on_count <= 2)
			bpl_flush(kept);
		if (on_count == 1)
			body_pair_pass_row(on_rows[0], p_bodies);
		else if (on_count == 2)
			body_pair_pass_two_rows(on_rows[0], on_rows[1], p_bodies);
		else
			body_pair_solve_lanes<true>(rows, A, B, (BpF4)_mm_castsi128_ps(_mm_setr_epi32(live[0], live[1], live[2], live[3])), kept);
	}
	bpl_flush(kept); // the last step has one row on: a guard
}

#if SAT_HAS_AVX_BUILD
// An eight-lane step out of line: inlined in the waves' passes, among
// their other steps, its values went to the stack and back in four of ten
// of its instructions.
__attribute__((target("avx"), noinline)) static void body_pair_solve_lanes_avx(BodyPairSW::Rows::Row *const *p_rows, BodyPairSW::Rows::Body *const *p_A, BodyPairSW::Rows::Body *const *p_B, int p_rows_on) {
	BpF8 live;
	bpl_first_lanes(live, p_rows_on);
	BpBodies<BpF8> masses; // what the step reads and makes of its bodies
	body_pair_solve_lanes<false>(p_rows, p_A, p_B, live, masses);
}
#endif

// p_iterations passes over rows sorted into waves (Rows::_waves), each
// pass taking the waves in turn and each wave's rows that are still active
// L at a time, a row on each lane: the rows of a wave share no body that
// changes, and a row of a later wave that shares one with a row of an
// earlier wave comes after it, so every body sees its passes' operations
// in the order of the rows one after the other. A wave's last one or two
// active rows take the one- and two-row code, three or four the four
// lanes, more the eight (L 8) with spare rows on a spare body.
template <int L>
BP_LANES_INLINE void body_pair_waves_passes(BodyPairSW::Rows::Row *p_first, const uint32_t *p_order, const uint32_t *p_ends, size_t p_waves, int p_iterations, BodyPairSW::Rows::Body *p_bodies) {
	typedef BodyPairSW::Rows::Row Row;
	typedef BodyPairSW::Rows::Body Body;
	Row spare_row;
	memset(static_cast<void *>(&spare_row), 0, sizeof(spare_row));
	Body spare_body;
	memset(static_cast<void *>(&spare_body), 0, sizeof(spare_body));
	BpBodies<BpF4> kept;
	memset(static_cast<void *>(&kept), 0, sizeof(kept)); // no step's bodies yet
	for (int pass = 0; pass < p_iterations; pass++) {
		size_t k = 0;
		for (size_t w = 0; w < p_waves; w++) {
			const size_t end = p_ends[w];
			while (k < end) {
				Row *on[L];
				size_t n = 0;
				// An inactive row is passed over, as the passes one row at a
				// time pass it: its place is taken by the next.
				for (; k < end && n < L; k++) {
					Row *r = p_first + p_order[k];
					on[n] = r;
					n += r->active;
				}
				Body *A[L], *B[L];
#pragma GCC unroll 8
				for (size_t l = 0; l < L; l++) {
					if (l >= n)
						on[l] = &spare_row;
					A[l] = l < n ? p_bodies + on[l]->a : &spare_body;
					B[l] = l < n ? p_bodies + on[l]->b : &spare_body;
				}
#if SAT_HAS_AVX_BUILD
				if (L == 8 && n > 4) {
					bpl_flush(kept);
					body_pair_solve_lanes_avx(on, A, B, int(n));
					continue;
				}
#endif
				if (n <= 2) {
					bpl_flush(kept);
					if (n == 2)
						body_pair_pass_two_rows(on[0], on[1], p_bodies);
					else if (n == 1)
						body_pair_pass_row(on[0], p_bodies);
					continue;
				}
				BpF4 live;
				bpl_first_lanes(live, int(n));
				body_pair_solve_lanes<true>(on, A, B, live, kept);
			}
		}
	}
	bpl_flush(kept);
}

BODY_PAIR_SCHEDULED BODY_PAIR_OWN_LINE static void body_pair_pass_waves(BodyPairSW::Rows::Row *p_first, const uint32_t *p_order, const uint32_t *p_ends, size_t p_waves, int p_iterations, BodyPairSW::Rows::Body *p_bodies) {
	body_pair_waves_passes<4>(p_first, p_order, p_ends, p_waves, p_iterations, p_bodies);
}

#if SAT_HAS_AVX_BUILD
// The waves built a second time for processors with AVX, eight rows a
// step (the same operations on each lane, so the same bits).
__attribute__((target("avx"))) BODY_PAIR_SCHEDULED BODY_PAIR_OWN_LINE static void body_pair_pass_waves_avx(BodyPairSW::Rows::Row *p_first, const uint32_t *p_order, const uint32_t *p_ends, size_t p_waves, int p_iterations, BodyPairSW::Rows::Body *p_bodies) {
	body_pair_waves_passes<8>(p_first, p_order, p_ends, p_waves, p_iterations, p_bodies);
	// Back to code built without AVX: the registers' upper halves cleared,
	// or its instructions would wait on them.
	_mm256_zeroupper();
}
#endif
#endif

// Whether no row's pass can change the body, whatever the rows: no mass
// and no inertia to turn an impulse into a change (a static or kinematic
// body), and velocities that adding or taking away a zero leaves the
// same bits (finite, and no -0, which +0 added turns into +0). A pass of
// a row with such a body and a finite impulse, normal and arms (a
// product of 0 and a finite number is a zero) reads the body as it was
// and writes it back unchanged: the rows that share it need not wait on
// each other.
static bool body_pair_fixed_body(const BodyPairSW::Rows::Body &p_body) {
	if (p_body.inv_mass != 0)
		return false;
	for (int k = 0; k < 3; k++) {
		for (int i = 0; i < 3; i++) {
			if (p_body.inv_inertia_columns[k][i] != 0)
				return false;
		}
	}
	const Vector3 *velocities[4] = { &p_body.biased_linear_velocity, &p_body.biased_angular_velocity, &p_body.linear_velocity, &p_body.angular_velocity };
	for (const Vector3 *v : velocities) {
		for (int i = 0; i < 3; i++) {
			const real_t c = (*v)[i];
			if (!std::isfinite(c) || (c == 0 && std::signbit(c)))
				return false;
		}
	}
	return true;
}

bool BodyPairSW::Rows::_waves(const Row *p_rows, size_t p_count, size_t p_bodies_start, size_t p_body_count, size_t &r_groups) {
	// Each body's next free wave (one past the wave of its last row so
	// far), FIXED for a fixed body, which no row waits on.
	const uint32_t FIXED = UINT32_MAX;
	first_rows.resize(p_body_count);
	const Body *island_bodies = bodies.data() + p_bodies_start;
	for (size_t i = 0; i < p_body_count; i++)
		first_rows[i] = body_pair_fixed_body(island_bodies[i]) ? FIXED : 0;
	wave_of.resize(p_count);
	uint32_t waves = 0;
	for (size_t i = 0; i < p_count; i++) {
		const Row &r = p_rows[i];
		uint32_t &free_a = first_rows[r.a - p_bodies_start];
		uint32_t &free_b = first_rows[r.b - p_bodies_start];
		const bool fixed_a = free_a == FIXED, fixed_b = free_b == FIXED;
		if (fixed_a || fixed_b) {
			if ((fixed_a && fixed_b) || !is_finite(r.normal) || !is_finite(r.rA) || !is_finite(r.rB))
				return false;
		}
		const uint32_t wave = MAX(fixed_a ? 0 : free_a, fixed_b ? 0 : free_b);
		if (!fixed_a)
			free_a = wave + 1;
		if (!fixed_b)
			free_b = wave + 1;
		wave_of[i] = wave;
		waves = MAX(waves, wave + 1);
	}
	// The rows by wave, each wave's in their order.
	wave_ends.assign(waves, 0);
	for (size_t i = 0; i < p_count; i++)
		wave_ends[wave_of[i]]++;
	size_t groups = 0, at = 0;
	for (uint32_t &end : wave_ends) {
		groups += (end + 3) / 4;
		at += end;
		end = uint32_t(at - end); // the wave's start, for now
	}
	wave_order.resize(p_count);
	for (size_t i = 0; i < p_count; i++)
		wave_order[wave_ends[wave_of[i]]++] = uint32_t(i);
	r_groups = groups;
	return true;
}

// A row body's copies of its body's four velocities.
static inline void body_pair_take_velocities(BodyPairSW::Rows::Body &r_body) {
	const BodySW *body = r_body.body;
	r_body.biased_linear_velocity = body->get_biased_linear_velocity();
	r_body.biased_angular_velocity = body->get_biased_angular_velocity();
	r_body.linear_velocity = body->get_linear_velocity();
	r_body.angular_velocity = body->get_angular_velocity();
}

void BodyPairSW::Rows::_reload_island(size_t p_island) {
	const Island &end = islands[p_island];
	size_t rows_start = p_island ? islands[p_island - 1].rows_end : 0;
	size_t bodies_start = p_island ? islands[p_island - 1].bodies_end : 0;
	for (size_t i = rows_start; i < end.rows_end; i++) {
		Row &r = rows[i];
		const Contact &c = *r.contact;
		r.acc_tangent_impulse = c.acc_tangent_impulse;
		r.acc_normal_impulse = c.acc_normal_impulse;
		r.acc_bias_impulse = c.acc_bias_impulse;
		r.active = true;
	}
	for (size_t i = bodies_start; i < end.bodies_end; i++)
		body_pair_take_velocities(bodies[i]);
}

size_t BodyPairSW::Rows::_lag(const Row *p_rows, size_t p_count, size_t p_bodies_start, size_t p_body_count) {
	// The widest span of rows over which a body is shared, plus one.
	first_rows.assign(p_body_count, UINT32_MAX);
	size_t span = 0;
	for (size_t i = 0; i < p_count; i++) {
		for (uint32_t body : { p_rows[i].a, p_rows[i].b }) {
			uint32_t &seen = first_rows[body - p_bodies_start];
			if (seen == UINT32_MAX)
				seen = uint32_t(i);
			else
				span = MAX(span, i - seen);
		}
	}
	return span + 1;
}

BODY_PAIR_FLATTEN void BodyPairSW::Rows::solve_island(size_t p_island, int p_iterations) {
	const Island &end = islands[p_island];
	size_t rows_start = p_island ? islands[p_island - 1].rows_end : 0;
	size_t bodies_start = p_island ? islands[p_island - 1].bodies_end : 0;
	// The velocities as they are now: the bodies' setups and the islands
	// solved before (a static body is in several) have changed them.
	for (size_t i = bodies_start; i < end.bodies_end; i++) {
		Body &b = bodies[i];
		const BodySW *body = b.body;
		body_pair_take_velocities(b);
		b.inv_mass = body->get_inv_mass();
		b.inv_inertia_tensor = body->get_inv_inertia_tensor();
		for (int k = 0; k < 3; k++) {
			for (int i = 0; i < 3; i++)
				b.inv_inertia_columns[k][i] = b.inv_inertia_tensor.elements[i][k];
			b.inv_inertia_columns[k][3] = 0;
		}
	}
	Body *row_bodies = bodies.data();
	Row *first = rows.data() + rows_start;
	Row *last = rows.data() + end.rows_end;
	int pass = 0;
#if defined(__SSE2__)
	// Two passes at once, the second a lag of rows behind the first, when
	// no two rows that far apart or farther share a body (a stack of bodies
	// each on the one below, whose pairs the walk meets in turn): every
	// body and row then sees its passes' operations in the order of passes
	// one after the other, so the bits are the same, and the two rows side
	// by side share nothing. The next two passes' first rows go beside the
	// second pass's last ones when there are at least two lags of rows:
	// those are then a lag or more apart, and every row of the second pass
	// that shares a body with one of them has been passed.
	size_t count = size_t(last - first);
	size_t lag = _lag(first, count, bodies_start, end.bodies_end - bodies_start);
	// Four lanes' steps cost about one and a half steps of two rows side
	// by side: the four passes at once when they take fewer such steps.
	size_t two_row_steps = size_t(p_iterations + 1) / 2 * count + lag;
	size_t groups = 0;
	if (lag < count && p_iterations >= 2 && 3 * body_pair_lane_steps(count, lag, p_iterations) < 2 * two_row_steps) {
		body_pair_pass_lanes(first, count, lag, p_iterations, row_bodies);
		pass = p_iterations;
	} else if (use_waves && count >= 3 && _waves(first, count, bodies_start, end.bodies_end - bodies_start, groups) && 2 * groups <= count) {
		// Waves that hold two rows a step or more on the whole (a heap of
		// bodies whose pairs share a fixed ground, not a box's corners on
		// it, which are a wave each).
#if SAT_HAS_AVX_BUILD
		if (wave_lanes == 8)
			body_pair_pass_waves_avx(first, wave_order.data(), wave_ends.data(), wave_ends.size(), p_iterations, row_bodies);
		else
#endif
			body_pair_pass_waves(first, wave_order.data(), wave_ends.data(), wave_ends.size(), p_iterations, row_bodies);
		pass = p_iterations;
		wave_islands++;
		// A fixed body stays as it was unless an impulse on it was not
		// finite, which its other body then took as well: such a pass is
		// not taken as the rows one after the other would take it, and
		// the island is passed again from the start, that way.
		bool finite = true;
		for (size_t i = bodies_start; i < end.bodies_end && finite; i++) {
			const Body &b = bodies[i];
			finite = is_finite(b.biased_linear_velocity) && is_finite(b.biased_angular_velocity) && is_finite(b.linear_velocity) && is_finite(b.angular_velocity);
		}
		if (!finite) {
			_reload_island(p_island);
			pass = 0;
			wave_retries++;
		}
	}
	if (pass == 0 && lag < count && p_iterations >= 2) {
		for (size_t i = 0; i < lag; i++)
			body_pair_pass_row(first + i, row_bodies);
		for (; pass + 1 < p_iterations; pass += 2) {
			for (size_t i = lag; i < count; i++)
				body_pair_pass_two_rows(first + i, first + i - lag, row_bodies);
			bool lead = pass + 3 < p_iterations; // the next two passes' first rows
			if (lead && 2 * lag <= count) {
				for (size_t i = 0; i < lag; i++)
					body_pair_pass_two_rows(first + i, first + count - lag + i, row_bodies);
				continue;
			}
			for (size_t i = count - lag; i < count; i++)
				body_pair_pass_row(first + i, row_bodies);
			for (size_t i = 0; lead && i < lag; i++)
				body_pair_pass_row(first + i, row_bodies);
		}
	}
#endif
	for (; pass < p_iterations; pass++) {
		for (Row *r = first; r < last; r++) {
#if defined(__SSE2__)
			body_pair_pass_row(r, row_bodies);
#else
			if (!r->active)
				continue;
			r->active = false; // each part that applies an impulse sets it again
			body_pair_solve_point(*r, row_bodies + r->a, row_bodies + r->b, r->friction);
#endif
		}
	}
	for (Row *r = first; r < last; r++) {
		Contact &c = *r->contact;
		c.acc_tangent_impulse = r->acc_tangent_impulse;
		c.acc_normal_impulse = r->acc_normal_impulse;
		c.acc_bias_impulse = r->acc_bias_impulse;
		c.active = r->active;
	}
	for (size_t i = bodies_start; i < end.bodies_end; i++) {
		const Body &b = bodies[i];
		b.body->set_biased_linear_velocity(b.biased_linear_velocity);
		b.body->set_biased_angular_velocity(b.biased_angular_velocity);
		b.body->set_linear_velocity(b.linear_velocity);
		b.body->set_angular_velocity(b.angular_velocity);
	}
}

BodyPairSW::BodyPairSW(BodySW *p_A, int p_shape_A, BodySW *p_B, int p_shape_B) :
		ConstraintSW(_arr, 2) {
	A = p_A;
	B = p_B;
	shape_A = p_shape_A;
	shape_B = p_shape_B;
	space = A->get_space();
	set_contact_pair();
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

BodyPairSW::~BodyPairSW() {
	A->remove_constraint(this);
	B->remove_constraint(this);
}
