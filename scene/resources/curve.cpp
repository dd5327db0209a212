/*************************************************************************/
/*  curve.cpp                                                            */
/*************************************************************************/
// The curve's editing, evaluation, baking and tessellation; see curve.h.
#include "scene/resources/curve.h"

#include "core/map.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

#include <cmath>

// ---- Shared by both curves --------------------------------------------
// Curve2D and Curve3D bake, sample and tessellate the same way; only the
// vector type and Curve3D's tilts differ, so the work is written once over
// the point type P (with in, out, pos) and its vector type V.

// The cubic Bezier of one segment, summed in single precision in this order
// so that baked caches come out bit for bit the same everywhere.
template <class V>
static V curve_bezier(real_t p_t, const V &p_start, const V &p_control_1, const V &p_control_2, const V &p_end) {
	real_t omt = (1.0f - p_t);
	real_t omt2 = omt * omt;
	real_t omt3 = omt2 * omt;
	real_t t2 = p_t * p_t;
	real_t t3 = t2 * p_t;
	return p_start * omt3 + p_control_1 * omt2 * p_t * 3.0f + p_control_2 * omt * t2 * 3.0f + p_end * t3;
}

// Segment p_index of p_points at parameter p_offset; the ends outside.
template <class V, class P>
static V curve_interpolate(const Vector<P> &p_points, int p_index, float p_offset) {
	int pc = p_points.size();
	if (p_index >= pc - 1)
		return p_points[pc - 1].pos;
	else if (p_index < 0)
		return p_points[0].pos;
	const P &a = p_points[p_index];
	const P &b = p_points[p_index + 1];
	return curve_bezier(p_offset, a.pos, a.pos + a.out, b.pos + b.in, b.pos);
}

// Walks the segments of two or more points, calling p_emit(pos, segment,
// parameter) for every baked entry between the first and the last point,
// where parameter is where stepping resumes after it. Returns the last
// entry's position (the first point when none was emitted).
template <class V, class P, class F>
static V curve_bake_walk(const Vector<P> &p_points, float p_interval, F p_emit) {
	V pos = p_points[0].pos;
	for (int i = 0; i < p_points.size() - 1; i++) {
		const V start = p_points[i].pos;
		const V control_1 = p_points[i].pos + p_points[i].out;
		const V control_2 = p_points[i + 1].pos + p_points[i + 1].in;
		const V end = p_points[i + 1].pos;

		// The coarse step only brackets where the straight distance from the
		// last entry passes the interval; ten halvings place the entry.
		float step = 0.1;
		float p = 0;
		while (p < 1.0f) {
			float np = p + step;
			if (np > 1.0f)
				np = 1.0f;

			V npp = curve_bezier(np, start, control_1, control_2, end);
			float d = pos.distance_to(npp);

			if (d > p_interval) {
				float low = p;
				float hi = np;
				float mid = low + (hi - low) * 0.5f;
				for (int j = 0; j < 10; j++) {
					npp = curve_bezier(mid, start, control_1, control_2, end);
					d = pos.distance_to(npp);
					if (p_interval < d)
						hi = mid;
					else
						low = mid;
					mid = low + (hi - low) * 0.5f;
				}
				pos = npp;
				// Near t = 1 the halvings can run out of float precision and
				// land back on p; step on so that the loop always ends.
				p = mid > p ? mid : np;
				p_emit(pos, i, p);
			} else {
				p = np;
			}
		}
	}
	return pos;
}

// Copies a baked list into a cache; false (cache emptied, reported) when
// the memory is not there.
template <class T>
static bool curve_fill_cache(DVector<T> &r_cache, const Vector<T> &p_list) {
	if (r_cache.resize(p_list.size()) != OK) {
		r_cache.resize(0);
		ERR_PRINT("Out of memory baking the curve.");
		return false;
	}
	typename DVector<T>::Write w = r_cache.write();
	for (int i = 0; i < p_list.size(); i++)
		w[i] = p_list[i];
	return true;
}

// Where p_offset falls in a baked cache of p_count entries: -1 for the first
// entry, -2 for the last, else the entry before it with r_frac the fraction
// of the step to the next one.
static int curve_baked_step(int p_count, float p_max_ofs, float p_interval, float p_offset, float &r_frac) {
	// Written as negations so that a NaN offset (or a NaN length from NaN
	// points) ends at an end of the curve instead of in the index below.
	if (!(p_offset >= 0))
		return -1;
	if (!(p_offset < p_max_ofs))
		return -2;

	// The step comes from the same division as its remainder: fmod is
	// exact, while the quotient rounds and can land on the next whole step
	// when the remainder is nearly a full interval (4 / 0.2 gives 20 steps
	// with a remainder of 0.19999994), which would sample one step on.
	float frac = Math::fmod(p_offset, p_interval);
	int idx = (int)Math::round((p_offset - frac) / p_interval);

	if (idx >= p_count - 1)
		return -2;
	else if (idx == p_count - 2) {
		// The last step is the remainder of the length; a length that is a
		// whole number of intervals has a full last step, not an empty one.
		float last_step = Math::fmod(p_max_ofs, p_interval);
		frac /= last_step > 0 ? last_step : p_interval;
	} else {
		frac /= p_interval;
	}
	r_frac = frac;
	return idx;
}

template <class V>
static V curve_sample_baked(const DVector<V> &p_cache, float p_max_ofs, float p_interval, float p_offset, bool p_cubic) {
	int pc = p_cache.size();
	typename DVector<V>::Read r = p_cache.read();
	if (pc == 1)
		return r[0];

	float frac = 0;
	int idx = curve_baked_step(pc, p_max_ofs, p_interval, p_offset, frac);
	if (idx == -1)
		return r[0];
	if (idx == -2)
		return r[pc - 1];

	if (p_cubic) {
		V pre = idx > 0 ? r[idx - 1] : r[idx];
		V post = (idx < (pc - 2)) ? r[idx + 2] : r[idx + 1];
		return r[idx].cubic_interpolate(r[idx + 1], pre, post, frac);
	}
	return r[idx] + (r[idx + 1] - r[idx]) * frac;
}

template <class V>
static void curve_bake_segment(Map<float, V> &r_bake, float p_begin, float p_end, const V &p_a, const V &p_out, const V &p_b, const V &p_in, int p_depth, int p_max_depth, float p_tol) {
	float mp = p_begin + (p_end - p_begin) * 0.5f;
	V beg = curve_bezier(p_begin, p_a, p_a + p_out, p_b + p_in, p_b);
	V mid = curve_bezier(mp, p_a, p_a + p_out, p_b + p_in, p_b);
	V end = curve_bezier(p_end, p_a, p_a + p_out, p_b + p_in, p_b);

	V na = (mid - beg).normalized();
	V nb = (end - mid).normalized();
	float dp = na.dot(nb);

	// The half-chords turn by more than the tolerance at mid. Zero chords
	// give 0 and so always count as a turn.
	if (dp < Math::cos(Math::deg2rad(p_tol)))
		r_bake[mp] = mid;

	if (p_depth < p_max_depth) {
		curve_bake_segment(r_bake, p_begin, mp, p_a, p_out, p_b, p_in, p_depth + 1, p_max_depth, p_tol);
		curve_bake_segment(r_bake, mp, p_end, p_a, p_out, p_b, p_in, p_depth + 1, p_max_depth, p_tol);
	}
}

// Each stage doubles the midpoints examined (the recursion always goes to
// the full depth); past 24 the parameter steps (2^-25) are finer than a
// float's resolution near the end of a segment, so deeper stages add only
// work: 2^(stages + 1) calls per segment, which from a script's INT_MAX
// overflows the stack.
static const int CURVE_TESSELATE_MAX_STAGES = 24;

template <class V, class P>
static DVector<V> curve_tesselate(const Vector<P> &p_points, int p_max_stages, float p_tolerance) {
	DVector<V> tess;
	if (p_points.size() == 0)
		return tess;
	ERR_FAIL_COND_V(p_max_stages > CURVE_TESSELATE_MAX_STAGES, tess);

	Vector<Map<float, V> > midpoints;
	midpoints.resize(p_points.size() - 1);
	int pc = 1;
	for (int i = 0; i < p_points.size() - 1; i++) {
		curve_bake_segment(midpoints[i], 0, 1, p_points[i].pos, p_points[i].out, p_points[i + 1].pos, p_points[i + 1].in, 0, p_max_stages, p_tolerance);
		pc++;
		pc += midpoints[i].size();
	}

	ERR_FAIL_COND_V(tess.resize(pc) != OK, DVector<V>());
	typename DVector<V>::Write w = tess.write();
	w[0] = p_points[0].pos;
	int pidx = 0;
	for (int i = 0; i < p_points.size() - 1; i++) {
		for (typename Map<float, V>::Element *E = midpoints[i].front(); E; E = E->next())
			w[++pidx] = E->get();
		w[++pidx] = p_points[i + 1].pos;
	}
	return tess;
}

// The triplets in, out, pos of every point, as "_data" stores them.
template <class V, class P>
static DVector<V> curve_pack_points(const Vector<P> &p_points) {
	DVector<V> d;
	if (d.resize(p_points.size() * 3) == OK) {
		typename DVector<V>::Write w = d.write();
		for (int i = 0; i < p_points.size(); i++) {
			w[i * 3 + 0] = p_points[i].in;
			w[i * 3 + 1] = p_points[i].out;
			w[i * 3 + 2] = p_points[i].pos;
		}
	}
	return d;
}

// Inserts at p_atpos when 0 <= p_atpos < count, else appends.
template <class P>
static void curve_insert(Vector<P> &r_points, const P &p_point, int p_atpos) {
	if (p_atpos >= 0 && p_atpos < r_points.size())
		r_points.insert(p_atpos, p_point);
	else
		r_points.push_back(p_point);
}

// A curve index as interpolatef takes it, clamped to 0 .. p_count. A NaN
// would reach the integer conversion; it counts as the start.
static real_t curve_clamp_findex(real_t p_findex, int p_count) {
	if (!(p_findex >= 0))
		return 0;
	if (p_findex >= p_count)
		return p_count;
	return p_findex;
}

// ---- Curve2D -------------------------------------------------------------

void Curve2D::_changed() {
	baked_cache_dirty = true;
	emit_changed();
}

int Curve2D::get_point_count() const {
	return points.size();
}

void Curve2D::add_point(const Vector2 &p_pos, const Vector2 &p_in, const Vector2 &p_out, int p_atpos) {
	Point n;
	n.pos = p_pos;
	n.in = p_in;
	n.out = p_out;
	curve_insert(points, n, p_atpos);
	_changed();
}

void Curve2D::set_point_pos(int p_index, const Vector2 &p_pos) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].pos = p_pos;
	_changed();
}

Vector2 Curve2D::get_point_pos(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].pos;
}

void Curve2D::set_point_in(int p_index, const Vector2 &p_in) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].in = p_in;
	_changed();
}

Vector2 Curve2D::get_point_in(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].in;
}

void Curve2D::set_point_out(int p_index, const Vector2 &p_out) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].out = p_out;
	_changed();
}

Vector2 Curve2D::get_point_out(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].out;
}

void Curve2D::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.remove(p_index);
	_changed();
}

Vector2 Curve2D::interpolate(int p_index, float p_offset) const {
	int pc = points.size();
	ERR_FAIL_COND_V(pc==0, Vector2());
	return curve_interpolate<Vector2>(points, p_index, p_offset);
}

Vector2 Curve2D::interpolatef(real_t p_findex) const {
	p_findex = curve_clamp_findex(p_findex, points.size());
	return interpolate((int)p_findex, Math::fmod(p_findex, 1.0));
}

void Curve2D::set_bake_interval(float p_tolerance) {
	// Baking advances by this distance and divides offsets by it; zero, a
	// negative value or a NaN would loop or divide by zero, infinity would
	// make the length NaN (0 * inf).
	ERR_FAIL_COND(!(p_tolerance > 0 && p_tolerance < INFINITY));
	bake_interval = p_tolerance;
	_changed();
}

float Curve2D::get_bake_interval() const {
	return bake_interval;
}

void Curve2D::_bake() const {
	if (!baked_cache_dirty)
		return;

	baked_max_ofs = 0;
	baked_cache_dirty = false;

	if (points.size() == 0) {
		baked_point_cache.resize(0);
		return;
	}
	if (points.size() == 1) {
		baked_point_cache.resize(1);
		baked_point_cache.set(0, points[0].pos);
		return;
	}

	Vector<Vector2> pointlist;
	pointlist.push_back(points[0].pos);
	Vector2 pos = curve_bake_walk<Vector2>(points, bake_interval, [&](const Vector2 &p_pos, int, float) { pointlist.push_back(p_pos); });

	Vector2 lastpos = points[points.size() - 1].pos;
	float rem = pos.distance_to(lastpos);
	baked_max_ofs = (pointlist.size() - 1) * bake_interval + rem;
	pointlist.push_back(lastpos);

	if (!curve_fill_cache(baked_point_cache, pointlist))
		baked_max_ofs = 0;
}

float Curve2D::get_baked_length() const {
	_bake();
	return baked_max_ofs;
}

Vector2 Curve2D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();

	int pc = baked_point_cache.size();
	ERR_FAIL_COND_V(pc==0, Vector2());

	return curve_sample_baked(baked_point_cache, baked_max_ofs, bake_interval, p_offset, p_cubic);
}

DVector<Vector2> Curve2D::get_baked_points() const {
	_bake();
	return baked_point_cache;
}

DVector<Vector2> Curve2D::tesselate(int p_max_stages, float p_tolerance) const {
	return curve_tesselate<Vector2>(points, p_max_stages, p_tolerance);
}

Dictionary Curve2D::_get_data() const {
	Dictionary dc;
	dc["points"] = curve_pack_points<Vector2>(points);
	return dc;
}

void Curve2D::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("points"));

	DVector<Vector2> rp = p_data["points"];
	int pc = rp.size();
	ERR_FAIL_COND(pc%3!=0);
	points.resize(pc / 3);
	ERR_FAIL_COND(points.size() != pc / 3);
	DVector<Vector2>::Read r = rp.read();
	for (int i = 0; i < points.size(); i++) {
		points[i].in = r[i * 3 + 0];
		points[i].out = r[i * 3 + 1];
		points[i].pos = r[i * 3 + 2];
	}
	baked_cache_dirty = true;
}

void Curve2D::_bind_methods() {
	ObjectTypeDB::bind_method("get_point_count", &Curve2D::get_point_count);
	ObjectTypeDB::bind_method("add_point", &Curve2D::add_point, Variant(Vector2()), Variant(Vector2()), Variant(-1));
	ObjectTypeDB::bind_method("set_point_pos", &Curve2D::set_point_pos);
	ObjectTypeDB::bind_method("get_point_pos", &Curve2D::get_point_pos);
	ObjectTypeDB::bind_method("set_point_in", &Curve2D::set_point_in);
	ObjectTypeDB::bind_method("get_point_in", &Curve2D::get_point_in);
	ObjectTypeDB::bind_method("set_point_out", &Curve2D::set_point_out);
	ObjectTypeDB::bind_method("get_point_out", &Curve2D::get_point_out);
	ObjectTypeDB::bind_method("remove_point", &Curve2D::remove_point);
	ObjectTypeDB::bind_method("interpolate", &Curve2D::interpolate);
	ObjectTypeDB::bind_method("interpolatef", &Curve2D::interpolatef);
	ObjectTypeDB::bind_method("set_bake_interval", &Curve2D::set_bake_interval);
	ObjectTypeDB::bind_method("get_bake_interval", &Curve2D::get_bake_interval);
	ObjectTypeDB::bind_method("get_baked_length", &Curve2D::get_baked_length);
	ObjectTypeDB::bind_method("interpolate_baked", &Curve2D::interpolate_baked, Variant(false));
	ObjectTypeDB::bind_method("get_baked_points", &Curve2D::get_baked_points);
	ObjectTypeDB::bind_method("tesselate", &Curve2D::tesselate, Variant(5), Variant(4));
	ObjectTypeDB::bind_method("_get_data", &Curve2D::_get_data);
	ObjectTypeDB::bind_method("_set_data", &Curve2D::_set_data);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::DICTIONARY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_data", "_get_data");
}

Curve2D::Curve2D() {
}

// ---- Curve3D -------------------------------------------------------------

void Curve3D::_changed() {
	baked_cache_dirty = true;
	emit_changed();
}

int Curve3D::get_point_count() const {
	return points.size();
}

void Curve3D::add_point(const Vector3 &p_pos, const Vector3 &p_in, const Vector3 &p_out, int p_atpos) {
	Point n;
	n.pos = p_pos;
	n.in = p_in;
	n.out = p_out;
	curve_insert(points, n, p_atpos);
	_changed();
}

void Curve3D::set_point_pos(int p_index, const Vector3 &p_pos) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].pos = p_pos;
	_changed();
}

Vector3 Curve3D::get_point_pos(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].pos;
}

void Curve3D::set_point_tilt(int p_index, float p_tilt) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].tilt = p_tilt;
	_changed();
}

float Curve3D::get_point_tilt(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), 0);
	return points[p_index].tilt;
}

void Curve3D::set_point_in(int p_index, const Vector3 &p_in) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].in = p_in;
	_changed();
}

Vector3 Curve3D::get_point_in(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].in;
}

void Curve3D::set_point_out(int p_index, const Vector3 &p_out) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].out = p_out;
	_changed();
}

Vector3 Curve3D::get_point_out(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].out;
}

void Curve3D::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.remove(p_index);
	_changed();
}

Vector3 Curve3D::interpolate(int p_index, float p_offset) const {
	int pc = points.size();
	ERR_FAIL_COND_V(pc==0, Vector3());
	return curve_interpolate<Vector3>(points, p_index, p_offset);
}

Vector3 Curve3D::interpolatef(real_t p_findex) const {
	p_findex = curve_clamp_findex(p_findex, points.size());
	return interpolate((int)p_findex, Math::fmod(p_findex, 1.0));
}

void Curve3D::set_bake_interval(float p_tolerance) {
	// See Curve2D::set_bake_interval.
	ERR_FAIL_COND(!(p_tolerance > 0 && p_tolerance < INFINITY));
	bake_interval = p_tolerance;
	_changed();
}

float Curve3D::get_bake_interval() const {
	return bake_interval;
}

void Curve3D::_bake() const {
	if (!baked_cache_dirty)
		return;

	baked_max_ofs = 0;
	baked_cache_dirty = false;

	if (points.size() == 0) {
		baked_point_cache.resize(0);
		baked_tilt_cache.resize(0);
		return;
	}
	if (points.size() == 1) {
		baked_point_cache.resize(1);
		baked_point_cache.set(0, points[0].pos);
		baked_tilt_cache.resize(1);
		baked_tilt_cache.set(0, points[0].tilt);
		return;
	}

	Vector<Vector3> pointlist;
	Vector<float> tiltlist;
	pointlist.push_back(points[0].pos);
	tiltlist.push_back(points[0].tilt);
	Vector3 pos = curve_bake_walk<Vector3>(points, bake_interval, [&](const Vector3 &p_pos, int p_segment, float p_param) {
		// Linear in the curve parameter, not in the distance.
		float t0 = points[p_segment].tilt;
		float t1 = points[p_segment + 1].tilt;
		pointlist.push_back(p_pos);
		tiltlist.push_back(t0 + (t1 - t0) * p_param);
	});

	const Point &last = points[points.size() - 1];
	float rem = pos.distance_to(last.pos);
	baked_max_ofs = (pointlist.size() - 1) * bake_interval + rem;
	pointlist.push_back(last.pos);
	tiltlist.push_back(last.tilt);

	if (!curve_fill_cache(baked_point_cache, pointlist) || !curve_fill_cache(baked_tilt_cache, tiltlist)) {
		baked_point_cache.resize(0);
		baked_tilt_cache.resize(0);
		baked_max_ofs = 0;
	}
}

float Curve3D::get_baked_length() const {
	_bake();
	return baked_max_ofs;
}

Vector3 Curve3D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();

	int pc = baked_point_cache.size();
	ERR_FAIL_COND_V(pc==0, Vector3());

	return curve_sample_baked(baked_point_cache, baked_max_ofs, bake_interval, p_offset, p_cubic);
}

float Curve3D::interpolate_baked_tilt(float p_offset) const {
	_bake();

	int pc = baked_tilt_cache.size();
	ERR_FAIL_COND_V(pc==0, 0);

	DVector<float>::Read r = baked_tilt_cache.read();
	if (pc == 1)
		return r[0];

	float frac = 0;
	int idx = curve_baked_step(pc, baked_max_ofs, bake_interval, p_offset, frac);
	if (idx == -1)
		return r[0];
	if (idx == -2)
		return r[pc - 1];
	return r[idx] + (r[idx + 1] - r[idx]) * frac;
}

DVector<Vector3> Curve3D::get_baked_points() const {
	_bake();
	return baked_point_cache;
}

DVector<float> Curve3D::get_baked_tilts() const {
	_bake();
	return baked_tilt_cache;
}

DVector<Vector3> Curve3D::tesselate(int p_max_stages, float p_tolerance) const {
	return curve_tesselate<Vector3>(points, p_max_stages, p_tolerance);
}

Dictionary Curve3D::_get_data() const {
	Dictionary dc;
	dc["points"] = curve_pack_points<Vector3>(points);
	DVector<float> t;
	if (t.resize(points.size()) == OK) {
		DVector<float>::Write w = t.write();
		for (int i = 0; i < points.size(); i++)
			w[i] = points[i].tilt;
	}
	dc["tilts"] = t;
	return dc;
}

void Curve3D::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("points"));
	ERR_FAIL_COND(!p_data.has("tilts"));

	DVector<Vector3> rp = p_data["points"];
	int pc = rp.size();
	ERR_FAIL_COND(pc%3!=0);
	DVector<float> rt = p_data["tilts"];
	// Every point needs its tilt; a short list would be read past its end.
	ERR_FAIL_COND(rt.size() < pc / 3);
	points.resize(pc / 3);
	ERR_FAIL_COND(points.size() != pc / 3);
	DVector<Vector3>::Read r = rp.read();
	DVector<float>::Read rtr = rt.read();
	for (int i = 0; i < points.size(); i++) {
		points[i].in = r[i * 3 + 0];
		points[i].out = r[i * 3 + 1];
		points[i].pos = r[i * 3 + 2];
		points[i].tilt = rtr[i];
	}
	baked_cache_dirty = true;
}

void Curve3D::_bind_methods() {
	ObjectTypeDB::bind_method("get_point_count", &Curve3D::get_point_count);
	ObjectTypeDB::bind_method("add_point", &Curve3D::add_point, Variant(Vector3()), Variant(Vector3()), Variant(-1));
	ObjectTypeDB::bind_method("set_point_pos", &Curve3D::set_point_pos);
	ObjectTypeDB::bind_method("get_point_pos", &Curve3D::get_point_pos);
	ObjectTypeDB::bind_method("set_point_tilt", &Curve3D::set_point_tilt);
	ObjectTypeDB::bind_method("get_point_tilt", &Curve3D::get_point_tilt);
	ObjectTypeDB::bind_method("set_point_in", &Curve3D::set_point_in);
	ObjectTypeDB::bind_method("get_point_in", &Curve3D::get_point_in);
	ObjectTypeDB::bind_method("set_point_out", &Curve3D::set_point_out);
	ObjectTypeDB::bind_method("get_point_out", &Curve3D::get_point_out);
	ObjectTypeDB::bind_method("remove_point", &Curve3D::remove_point);
	ObjectTypeDB::bind_method("interpolate", &Curve3D::interpolate);
	ObjectTypeDB::bind_method("interpolatef", &Curve3D::interpolatef);
	ObjectTypeDB::bind_method("set_bake_interval", &Curve3D::set_bake_interval);
	ObjectTypeDB::bind_method("get_bake_interval", &Curve3D::get_bake_interval);
	ObjectTypeDB::bind_method("get_baked_length", &Curve3D::get_baked_length);
	ObjectTypeDB::bind_method("interpolate_baked", &Curve3D::interpolate_baked, Variant(false));
	ObjectTypeDB::bind_method("get_baked_points", &Curve3D::get_baked_points);
	ObjectTypeDB::bind_method("get_baked_tilts", &Curve3D::get_baked_tilts);
	ObjectTypeDB::bind_method("tesselate", &Curve3D::tesselate, Variant(5), Variant(4));
	ObjectTypeDB::bind_method("_get_data", &Curve3D::_get_data);
	ObjectTypeDB::bind_method("_set_data", &Curve3D::_set_data);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::DICTIONARY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_data", "_get_data");
}

Curve3D::Curve3D() {
}
