/*************************************************************************/
/*  bench_core_math.cpp                                                  */
/*************************************************************************/
// The 3D math value types against GLM on the same workloads, 1024 items per
// iteration, every result sunk:
//   Transform * Vector3 ..... Transform::xform vs mat3 · v + origin
//   Transform * Transform ... Transform::operator* vs the same affine
//                             composition on mat3 + vec3
//   Matrix3 inverse ......... Matrix3::inverse vs glm::inverse(mat3)
//   Matrix3 orthonormalize .. Matrix3::orthonormalized vs glm::orthonormalize
//   Quat slerp .............. Quat::slerp vs glm::slerp (Quat takes acos and
//                             sin in double, as its bit-exact results
//                             require; glm uses acosf and sinf, so this
//                             pair measures mostly the two libm precisions)
//   AABB intersection ....... AABB::intersects vs min/max overlap on vec3

#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/quat.h"
#include "core/math/transform.h"

#include "support/bench_inputs.h"

#include <benchmark/benchmark.h>

#define GLM_ENABLE_EXPERIMENTAL // glm::orthonormalize lives in the gtx extensions
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/orthonormalize.hpp>

#include <vector>

namespace {

// Sets both the number of items in the shared inputs and the length of the timed loops, so an
// index i below COUNT is valid in either. Every SetItemsProcessed call multiplies by it as well,
// which keeps the reported rate per item.
const int COUNT = 1024;

// Both sides of a pair read their floats through here, so they work on the same numbers. The
// highest index read within an item is 14 (a vector starting at 12), inside the 16 requested.
const BenchInputs<COUNT, 16> &inputs() {
	return BenchInputs<COUNT, 16>::get();
}

// A well-conditioned basis (diagonally dominant) built from item i.
Matrix3 varlo_basis(int i) {
	// Uses floats 0 to 8 of the item. The vector helpers start at 9 by default, so an origin
	// shares no float with its basis.
	const float *v = inputs().at(i);
	return Matrix3(3 + v[0], v[1], v[2], v[3], 3 + v[4], v[5], v[6], v[7], 3 + v[8]);
}

glm::mat3 glm_basis(int i) {
	// Goes through varlo_basis rather than the raw floats, so a change to the basis recipe reaches
	// both libraries.
	const Matrix3 m = varlo_basis(i);
	// glm is column-major: column c holds Matrix3 column c.
	return glm::mat3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

// k is the first of three consecutive floats: 9 gives 9 to 11, 12 gives 12 to 14. It must not
// exceed 13, or the read leaves the item's 16 floats.
Vector3 varlo_vec(int i, int k = 9) {
	const float *v = inputs().at(i);
	return Vector3(v[k], v[k + 1], v[k + 2]);
}

glm::vec3 glm_vec(int i, int k = 9) {
	const float *v = inputs().at(i);
	return glm::vec3(v[k], v[k + 1], v[k + 2]);
}

struct GlmAffine {
	glm::mat3 basis;
	glm::vec3 origin;
};

// Applies b first, then a: A(Bv + q) + p = (AB)v + (Aq + p). With A scaling by 2, p = 1 and q = 3
// on one axis, the new origin is 2 * 3 + 1 = 7.
GlmAffine compose(const GlmAffine &a, const GlmAffine &b) {
	return GlmAffine{ a.basis * b.basis, a.basis * b.origin + a.origin };
}

// ---- Transform * Vector3 ----------------------------------------------------

void BM_TransformXform_Varlo(benchmark::State &state) {
	const Transform t(varlo_basis(0), varlo_vec(0));
	// Sized before the timed loop, so no allocation is measured.
	std::vector<Vector3> points(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++)
		points[i] = varlo_vec(i, 12);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = t.xform(points[i]);
		// Passing the pointer makes the buffer visible to the outside, and ClobberMemory then
		// counts its contents as read. Without the pair the compiler could drop stores that
		// nothing uses.
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_TransformXform_Glm(benchmark::State &state) {
	// Same item 0 and same offsets as the Varlo side; the two must change together to stay
	// comparable.
	const GlmAffine t{ glm_basis(0), glm_vec(0) };
	std::vector<glm::vec3> points(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++)
		points[i] = glm_vec(i, 12);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = t.basis * points[i] + t.origin;
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// ---- Transform * Transform --------------------------------------------------

void BM_TransformCompose_Varlo(benchmark::State &state) {
	std::vector<Transform> a(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++)
		a[i] = Transform(varlo_basis(i), varlo_vec(i));
	// The right operand is fixed, with its origin taken from floats 12 to 14. Even at i = 7, where
	// both bases are equal, the two origins come from different floats.
	const Transform b(varlo_basis(7), varlo_vec(7, 12));
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = a[i] * b;
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_TransformCompose_Glm(benchmark::State &state) {
	std::vector<GlmAffine> a(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++)
		a[i] = GlmAffine{ glm_basis(i), glm_vec(i) };
	const GlmAffine b{ glm_basis(7), glm_vec(7, 12) };
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = compose(a[i], b);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// ---- Matrix3 inverse and orthonormalize -------------------------------------

void BM_Matrix3Inverse_Varlo(benchmark::State &state) {
	std::vector<Matrix3> in(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++)
		in[i] = varlo_basis(i);
	// An inverse needs a nonzero determinant, which the dominant diagonal of varlo_basis provides.
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = in[i].inverse();
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_Matrix3Inverse_Glm(benchmark::State &state) {
	std::vector<glm::mat3> in(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++)
		in[i] = glm_basis(i);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = glm::inverse(in[i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_Matrix3Orthonormalize_Varlo(benchmark::State &state) {
	std::vector<Matrix3> in(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++)
		in[i] = varlo_basis(i);
	// Results go to a separate array so that each iteration starts from the same skewed bases.
	// Written in place, every pass after the first would get input that is already orthonormal.
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = in[i].orthonormalized();
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_Matrix3Orthonormalize_Glm(benchmark::State &state) {
	std::vector<glm::mat3> in(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++)
		in[i] = glm_basis(i);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = glm::orthonormalize(in[i]);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// ---- Quat slerp -------------------------------------------------------------

void BM_QuatSlerp_Varlo(benchmark::State &state) {
	std::vector<Quat> a(COUNT), b(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++) {
		// Slerp derives its angle from the dot product of the two quaternions, which is only a
		// cosine when both have unit length, hence normalized().
		a[i] = Quat(varlo_vec(i, 0), 0.5f + inputs().at(i)[13]).normalized();
		b[i] = Quat(varlo_vec(i, 3), 1.5f + inputs().at(i)[14]).normalized();
	}
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = a[i].slerp(b[i], 0.3f);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_QuatSlerp_Glm(benchmark::State &state) {
	std::vector<glm::quat> a(COUNT), b(COUNT), out(COUNT);
	for (int i = 0; i < COUNT; i++) {
		// Built and normalized with Quat, then copied, so both libraries interpolate between
		// identical rotations.
		const Quat qa = Quat(varlo_vec(i, 0), 0.5f + inputs().at(i)[13]).normalized();
		const Quat qb = Quat(varlo_vec(i, 3), 1.5f + inputs().at(i)[14]).normalized();
		// This glm constructor takes w first; passing x, y, z, w would give a different rotation.
		a[i] = glm::quat(qa.w, qa.x, qa.y, qa.z);
		b[i] = glm::quat(qb.w, qb.x, qb.y, qb.z);
	}
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++)
			out[i] = glm::slerp(a[i], b[i], 0.3f);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// ---- AABB intersection ------------------------------------------------------

void BM_AABBIntersects_Varlo(benchmark::State &state) {
	std::vector<AABB> boxes(COUNT);
	// Adding 0.5 to the absolute value keeps every extent at 0.5 or more, so no box is flat or
	// inverted.
	for (int i = 0; i < COUNT; i++)
		boxes[i] = AABB(varlo_vec(i, 0) * 4.0f, varlo_vec(i, 3).abs() + Vector3(0.5f, 0.5f, 0.5f));
	const AABB probe(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	for (auto _ : state) {
		int hits = 0;
		for (int i = 0; i < COUNT; i++)
			hits += probe.intersects(boxes[i]) ? 1 : 0;
		// The count is the only result, so sinking it keeps all the tests alive; no array is
		// written and ClobberMemory is not needed.
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// The usual GLM idiom: boxes as min/max corners, overlap on every axis.
struct GlmBox {
	// Both corners are absolute positions, whereas AABB is given a position and a size.
	glm::vec3 min, max;
};

void BM_AABBIntersects_Glm(benchmark::State &state) {
	std::vector<GlmBox> boxes(COUNT);
	for (int i = 0; i < COUNT; i++) {
		const glm::vec3 pos = glm_vec(i, 0) * 4.0f;
		boxes[i] = GlmBox{ pos, pos + glm::abs(glm_vec(i, 3)) + glm::vec3(0.5f) };
	}
	// The same box as the AABB probe: position -1 plus size 2 ends at 1 on each axis.
	const GlmBox probe{ glm::vec3(-1), glm::vec3(1) };
	for (auto _ : state) {
		int hits = 0;
		// The comparisons are strict, so touching faces do not count. A box spanning 1 to 2 on x
		// fails against the probe, since 1 < 1 is false.
		for (int i = 0; i < COUNT; i++)
			hits += (glm::all(glm::lessThan(probe.min, boxes[i].max)) && glm::all(glm::lessThan(boxes[i].min, probe.max))) ? 1 : 0;
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

} // namespace

// Registration order is the output order, so each engine row sits right above its GLM peer. The
// time shown covers one iteration of 1024 items: 2048 ns means 2 ns per item.
BENCHMARK(BM_TransformXform_Varlo);
BENCHMARK(BM_TransformXform_Glm);
BENCHMARK(BM_TransformCompose_Varlo);
BENCHMARK(BM_TransformCompose_Glm);
BENCHMARK(BM_Matrix3Inverse_Varlo);
BENCHMARK(BM_Matrix3Inverse_Glm);
BENCHMARK(BM_Matrix3Orthonormalize_Varlo);
BENCHMARK(BM_Matrix3Orthonormalize_Glm);
BENCHMARK(BM_QuatSlerp_Varlo);
BENCHMARK(BM_QuatSlerp_Glm);
BENCHMARK(BM_AABBIntersects_Varlo);
BENCHMARK(BM_AABBIntersects_Glm);
