/*************************************************************************/
/*  curve.cpp                                                            */
/*************************************************************************/
// The curve's editing, evaluation, baking and tessellation; see curve.h.
#include "scene/resources/curve.h"

#include "core/map.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

#include <cmath>

// The cubic Bezier of one segment, summed in single precision in this order
// so that baked caches come out bit for bit the same everywhere.
static Vector2 _curve2d_bezier(real_t p_t, const Vector2 &p_start, const Vector2 &p_control_1, const Vector2 &p_control_2, const Vector2 &p_end) {
	real_t omt = (1.0f - p_t);
	real_t omt2 = omt * omt;
	real_t omt3 = omt2 * omt;
	real_t t2 = p_t * p_t;
	real_t t3 = t2 * p_t;
	return p_start * omt3 + p_control_1 * omt2 * p_t * 3.0f + p_control_2 * omt * t2 * 3.0f + p_end * t3;
}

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
	if (p_atpos >= 0 && p_atpos < points.size())
		points.insert(p_atpos, n);
	else
		points.push_back(n);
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

	if (p_index >= pc - 1)
		return points[pc - 1].pos;
	else if (p_index < 0)
		return points[0].pos;

	const Point &a = points[p_index];
	const Point &b = points[p_index + 1];
	return _curve2d_bezier(p_offset, a.pos, a.pos + a.out, b.pos + b.in, b.pos);
}

Vector2 Curve2D::interpolatef(real_t p_findex) const {
	// A NaN would reach the integer conversion; it counts as the start.
	if (!(p_findex >= 0))
		p_findex = 0;
	else if (p_findex >= points.size())
		p_findex = points.size();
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

	Vector2 pos = points[0].pos;
	Vector<Vector2> pointlist;
	pointlist.push_back(pos);

	for (int i = 0; i < points.size() - 1; i++) {
		const Vector2 start = points[i].pos;
		const Vector2 control_1 = points[i].pos + points[i].out;
		const Vector2 control_2 = points[i + 1].pos + points[i + 1].in;
		const Vector2 end = points[i + 1].pos;

		// The coarse step only brackets where the straight distance from the
		// last entry passes the interval; ten halvings place the entry.
		float step = 0.1;
		float p = 0;
		while (p < 1.0f) {
			float np = p + step;
			if (np > 1.0f)
				np = 1.0f;

			Vector2 npp = _curve2d_bezier(np, start, control_1, control_2, end);
			float d = pos.distance_to(npp);

			if (d > bake_interval) {
				float low = p;
				float hi = np;
				float mid = low + (hi - low) * 0.5f;
				for (int j = 0; j < 10; j++) {
					npp = _curve2d_bezier(mid, start, control_1, control_2, end);
					d = pos.distance_to(npp);
					if (bake_interval < d)
						hi = mid;
					else
						low = mid;
					mid = low + (hi - low) * 0.5f;
				}
				pos = npp;
				// Near t = 1 the halvings can run out of float precision and
				// land back on p; step on so that the loop always ends.
				p = mid > p ? mid : np;
				pointlist.push_back(pos);
			} else {
				p = np;
			}
		}
	}

	Vector2 lastpos = points[points.size() - 1].pos;
	float rem = pos.distance_to(lastpos);
	baked_max_ofs = (pointlist.size() - 1) * bake_interval + rem;
	pointlist.push_back(lastpos);

	if (baked_point_cache.resize(pointlist.size()) != OK) {
		baked_point_cache.resize(0);
		baked_max_ofs = 0;
		ERR_PRINT("Out of memory baking the curve.");
		return;
	}
	DVector<Vector2>::Write w = baked_point_cache.write();
	for (int i = 0; i < pointlist.size(); i++)
		w[i] = pointlist[i];
}

float Curve2D::get_baked_length() const {
	_bake();
	return baked_max_ofs;
}

Vector2 Curve2D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();

	int pc = baked_point_cache.size();
	ERR_FAIL_COND_V(pc==0, Vector2());

	DVector<Vector2>::Read r = baked_point_cache.read();
	if (pc == 1)
		return r[0];

	// Written as negations so that a NaN offset (or a NaN length from NaN
	// points) ends at an end of the curve instead of in the index below.
	if (!(p_offset >= 0))
		return r[0];
	if (!(p_offset < baked_max_ofs))
		return r[pc - 1];

	int idx = (int)Math::floor(p_offset / bake_interval);
	float frac = Math::fmod(p_offset, bake_interval);

	if (idx >= pc - 1)
		return r[pc - 1];
	else if (idx == pc - 2) {
		// The last step is the remainder of the length; a length that is a
		// whole number of intervals has a full last step, not an empty one.
		float last_step = Math::fmod(baked_max_ofs, bake_interval);
		frac /= last_step > 0 ? last_step : bake_interval;
	} else {
		frac /= bake_interval;
	}

	if (p_cubic) {
		Vector2 pre = idx > 0 ? r[idx - 1] : r[idx];
		Vector2 post = (idx < (pc - 2)) ? r[idx + 2] : r[idx + 1];
		return r[idx].cubic_interpolate(r[idx + 1], pre, post, frac);
	}
	return r[idx] + (r[idx + 1] - r[idx]) * frac;
}

DVector<Vector2> Curve2D::get_baked_points() const {
	_bake();
	return baked_point_cache;
}

void Curve2D::_bake_segment2d(Map<float, Vector2> &r_bake, float p_begin, float p_end, const Vector2 &p_a, const Vector2 &p_out, const Vector2 &p_b, const Vector2 &p_in, int p_depth, int p_max_depth, float p_tol) const {
	float mp = p_begin + (p_end - p_begin) * 0.5f;
	Vector2 beg = _curve2d_bezier(p_begin, p_a, p_a + p_out, p_b + p_in, p_b);
	Vector2 mid = _curve2d_bezier(mp, p_a, p_a + p_out, p_b + p_in, p_b);
	Vector2 end = _curve2d_bezier(p_end, p_a, p_a + p_out, p_b + p_in, p_b);

	Vector2 na = (mid - beg).normalized();
	Vector2 nb = (end - mid).normalized();
	float dp = na.dot(nb);

	// The half-chords turn by more than the tolerance at mid. Zero chords
	// give 0 and so always count as a turn.
	if (dp < Math::cos(Math::deg2rad(p_tol)))
		r_bake[mp] = mid;

	if (p_depth < p_max_depth) {
		_bake_segment2d(r_bake, p_begin, mp, p_a, p_out, p_b, p_in, p_depth + 1, p_max_depth, p_tol);
		_bake_segment2d(r_bake, mp, p_end, p_a, p_out, p_b, p_in, p_depth + 1, p_max_depth, p_tol);
	}
}

DVector<Vector2> Curve2D::tesselate(int p_max_stages, float p_tolerance) const {
	DVector<Vector2> tess;
	if (points.size() == 0)
		return tess;

	Vector<Map<float, Vector2> > midpoints;
	midpoints.resize(points.size() - 1);
	int pc = 1;
	for (int i = 0; i < points.size() - 1; i++) {
		_bake_segment2d(midpoints[i], 0, 1, points[i].pos, points[i].out, points[i + 1].pos, points[i + 1].in, 0, p_max_stages, p_tolerance);
		pc++;
		pc += midpoints[i].size();
	}

	ERR_FAIL_COND_V(tess.resize(pc) != OK, DVector<Vector2>());
	DVector<Vector2>::Write w = tess.write();
	w[0] = points[0].pos;
	int pidx = 0;
	for (int i = 0; i < points.size() - 1; i++) {
		for (Map<float, Vector2>::Element *E = midpoints[i].front(); E; E = E->next())
			w[++pidx] = E->get();
		w[++pidx] = points[i + 1].pos;
	}
	return tess;
}

Dictionary Curve2D::_get_data() const {
	Dictionary dc;
	DVector<Vector2> d;
	if (d.resize(points.size() * 3) == OK) {
		DVector<Vector2>::Write w = d.write();
		for (int i = 0; i < points.size(); i++) {
			w[i * 3 + 0] = points[i].in;
			w[i * 3 + 1] = points[i].out;
			w[i * 3 + 2] = points[i].pos;
		}
	}
	dc["points"] = d;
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
