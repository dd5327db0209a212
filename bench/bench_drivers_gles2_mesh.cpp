/*************************************************************************/
/*  bench_drivers_gles2_mesh.cpp                                         */
/*************************************************************************/
// Mesh vertex packing and software skinning, without a GL context (the
// driver is constructed but not initialised; the routines touch no GL).
//
// Packing, 100k vertices of position, normal, tangent, colour and UV into
// the half-float buffer layout (30 bytes a vertex); throughput in MB of
// packed output per second:
//   Pack ......... RasterizerGLES2::_surface_set_arrays, every conversion
//   CopyFloats ... memcpy of the same source arrays (about 60 bytes a
//                  vertex): the memory-bound floor, as a peer
// Skinning, 100k RAM vertices (position, normal, tangent, colour, UV, bones,
// weights: 76 bytes) by 4 weighted bones into the skinned buffer's shorter
// stride; time per iteration / 100k = ns per vertex:
//   Skin ............ RasterizerGLES2::_skeleton_xform<true, true, false>
//   SkinTransform ... the same blend written with the engine's Transform
//                     (Vector3 sums of weighted xform / basis.xform): the
//                     straightforward form, as a peer

#include "core/globals.h"
#include "core/os/memory.h"
#include "drivers/gles2/rasterizer_gles2_private.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const int BENCH_MESH_VERTICES = 100000;

// Deterministic inputs (xorshift).
struct BenchMeshRandom {
	uint32_t state = 88172645u;
	float next(float p_lo, float p_hi) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return p_lo + (p_hi - p_lo) * (float)((state >> 8) / 16777216.0);
	}
};

// One driver for the program: construction reads settings and makes the
// skinned buffer, and makes no GL call.
RasterizerGLES2 *bench_mesh_driver() {
	static RasterizerGLES2 *driver = nullptr;
	if (!driver) {
		memnew(Globals);
		driver = memnew(RasterizerGLES2(false, false, true, false));
		driver->use_half_float = true;
	}
	return driver;
}

Array bench_mesh_arrays() {
	BenchMeshRandom rnd;
	const int n = BENCH_MESH_VERTICES;
	DVector<Vector3> pos, nrm;
	DVector<float> tan;
	DVector<Color> col;
	DVector<Vector2> uv;
	pos.resize(n);
	nrm.resize(n);
	tan.resize(n * 4);
	col.resize(n);
	uv.resize(n);
	{
		DVector<Vector3>::Write p = pos.write(), q = nrm.write();
		DVector<float>::Write t = tan.write();
		DVector<Color>::Write c = col.write();
		DVector<Vector2>::Write u = uv.write();
		for (int i = 0; i < n; i++) {
			p[i] = Vector3(rnd.next(-100, 100), rnd.next(-100, 100), rnd.next(-100, 100));
			q[i] = Vector3(rnd.next(-1, 1), rnd.next(-1, 1), rnd.next(-1, 1));
			for (int k = 0; k < 4; k++)
				t[i * 4 + k] = rnd.next(-1, 1);
			c[i] = Color(rnd.next(0, 1), rnd.next(0, 1), rnd.next(0, 1), 1);
			u[i] = Vector2(rnd.next(0, 1), rnd.next(0, 1));
		}
	}
	Array a;
	a.resize(VisualServer::ARRAY_MAX);
	a[VisualServer::ARRAY_VERTEX] = pos;
	a[VisualServer::ARRAY_NORMAL] = nrm;
	a[VisualServer::ARRAY_TANGENT] = tan;
	a[VisualServer::ARRAY_COLOR] = col;
	a[VisualServer::ARRAY_TEX_UV] = uv;
	return a;
}

void BM_Pack(benchmark::State &state) {
	RasterizerGLES2 *driver = bench_mesh_driver();
	Array arrays = bench_mesh_arrays();
	RasterizerGLES2::Surface surface;
	const uint32_t format = 1 | 2 | 4 | 8 | 16;
	driver->_surface_lay_out(&surface, format, BENCH_MESH_VERTICES, 0, false);
	std::vector<uint8_t> out((size_t)surface.stride * BENCH_MESH_VERTICES);
	for (auto _ : state) {
		surface.configured_format = 0;
		Error err = driver->_surface_set_arrays(&surface, out.data(), nullptr, arrays, true);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(out.data());
	}
	if (surface.configured_format != format)
		state.SkipWithError("packing failed");
	state.SetBytesProcessed(state.iterations() * (int64_t)out.size());
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMicrosecond);

void BM_CopyFloats(benchmark::State &state) {
	Array arrays = bench_mesh_arrays();
	DVector<Vector3> pos = arrays[0], nrm = arrays[1];
	DVector<float> tan = arrays[2];
	DVector<Color> col = arrays[3];
	DVector<Vector2> uv = arrays[4];
	const int n = BENCH_MESH_VERTICES;
	std::vector<uint8_t> out((size_t)n * (12 + 12 + 16 + 16 + 8));
	const int packed = 30; // bytes a packed vertex, for the same MB/s unit
	for (auto _ : state) {
		uint8_t *o = out.data();
		memcpy(o, pos.read().ptr(), n * 12);
		o += n * 12;
		memcpy(o, nrm.read().ptr(), n * 12);
		o += n * 12;
		memcpy(o, tan.read().ptr(), n * 16);
		o += n * 16;
		memcpy(o, col.read().ptr(), n * 16);
		o += n * 16;
		memcpy(o, uv.read().ptr(), n * 8);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)n * packed);
}
BENCHMARK(BM_CopyFloats)->Unit(benchmark::kMicrosecond);

// RAM vertex: position, normal, tangent (40 bytes of head), colour, uv,
// bones, weights.
struct BenchSkinVertex {
	float pos[3];
	float normal[3];
	float tangent[4];
	uint8_t color[4];
	float uv[2];
	uint16_t bones[4];
	float weights[4];
};
static_assert(sizeof(BenchSkinVertex) == 76, "packed RAM vertex");
const int BENCH_SKIN_DST_STRIDE = 52; // without bones and weights

struct BenchSkinInput {
	std::vector<BenchSkinVertex> vertices;
	std::vector<RasterizerGLES2::Skeleton::Bone> bones;
	std::vector<Transform> xforms;
	BenchSkinInput() {
		BenchMeshRandom rnd;
		const int bone_count = 64;
		bones.resize(bone_count);
		xforms.resize(bone_count);
		for (int b = 0; b < bone_count; b++) {
			Transform t(Matrix3(Vector3(rnd.next(-1, 1), rnd.next(-1, 1), rnd.next(-1, 1)).normalized(), rnd.next(0, 3)), Vector3(rnd.next(-5, 5), rnd.next(-5, 5), rnd.next(-5, 5)));
			xforms[b] = t;
			for (int c = 0; c < 3; c++) {
				for (int r = 0; r < 3; r++)
					bones[b].mtx[c][r] = t.basis.elements[r][c];
				bones[b].mtx[3][c] = t.origin[c];
			}
		}
		vertices.resize(BENCH_MESH_VERTICES);
		for (BenchSkinVertex &v : vertices) {
			for (int k = 0; k < 3; k++) {
				v.pos[k] = rnd.next(-10, 10);
				v.normal[k] = rnd.next(-1, 1);
				v.tangent[k] = rnd.next(-1, 1);
			}
			v.tangent[3] = 1;
			memset(v.color, 255, 4);
			v.uv[0] = v.uv[1] = 0.5f;
			float sum = 0;
			for (int k = 0; k < 4; k++) {
				v.bones[k] = (uint16_t)(rnd.next(0, bone_count - 0.01f));
				v.weights[k] = rnd.next(0.1f, 1);
				sum += v.weights[k];
			}
			for (int k = 0; k < 4; k++)
				v.weights[k] /= sum;
		}
	}
};

void BM_Skin(benchmark::State &state) {
	RasterizerGLES2 *driver = bench_mesh_driver();
	BenchSkinInput in;
	const uint8_t *src = (const uint8_t *)in.vertices.data();
	// 100k vertices exceed the default skinned buffer (2 MB); the kernel
	// writes wherever it is told.
	std::vector<uint8_t> out((size_t)BENCH_SKIN_DST_STRIDE * BENCH_MESH_VERTICES);
	uint8_t *dst = out.data();
	for (auto _ : state) {
		driver->_skeleton_xform<true, true, false>(src, sizeof(BenchSkinVertex), dst, BENCH_SKIN_DST_STRIDE, BENCH_MESH_VERTICES, src + offsetof(BenchSkinVertex, bones), src + offsetof(BenchSkinVertex, weights), in.bones.data());
		benchmark::DoNotOptimize(dst);
	}
	state.SetItemsProcessed(state.iterations() * BENCH_MESH_VERTICES);
}
BENCHMARK(BM_Skin)->Unit(benchmark::kMicrosecond);

void BM_SkinTransform(benchmark::State &state) {
	BenchSkinInput in;
	std::vector<uint8_t> dst((size_t)BENCH_SKIN_DST_STRIDE * BENCH_MESH_VERTICES);
	for (auto _ : state) {
		uint8_t *o = dst.data();
		for (const BenchSkinVertex &v : in.vertices) {
			Vector3 p, n, t;
			const Vector3 sp(v.pos[0], v.pos[1], v.pos[2]), sn(v.normal[0], v.normal[1], v.normal[2]), st(v.tangent[0], v.tangent[1], v.tangent[2]);
			for (int k = 0; k < 4 && v.weights[k] != 0; k++) {
				const Transform &x = in.xforms[v.bones[k]];
				p += x.xform(sp) * v.weights[k];
				n += x.basis.xform(sn) * v.weights[k];
				t += x.basis.xform(st) * v.weights[k];
			}
			const float head[10] = { p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y, t.z, v.tangent[3] };
			memcpy(o, head, 40);
			memcpy(o + 40, v.color, 12);
			o += BENCH_SKIN_DST_STRIDE;
		}
		benchmark::DoNotOptimize(dst.data());
	}
	state.SetItemsProcessed(state.iterations() * BENCH_MESH_VERTICES);
}
BENCHMARK(BM_SkinTransform)->Unit(benchmark::kMicrosecond);

} // namespace
