/*************************************************************************/
/*  animation_sample.cpp                                                 */
/*************************************************************************/
// Animation, the read side: sampling a track at a time, the keys a playback
// step swept, and the reduction of transform keys that interpolation would
// restore. See animation.h.
//
// A sample costs two binary searches (the last key at or before the length,
// then the key at or before the time) and reads at most four keys; keys
// after the length take no part in the wrap-around of a looping track.
#include "scene/resources/animation.h"

#include "core/error_macros.h"
#include "core/math/geometry.h"
#include "core/math/math_funcs.h"
#include "core/variant.h"

#include <cmath>

// ---- blends of two values ----

Vector3 Animation::_interpolate(const Vector3 &p_a, const Vector3 &p_b, float p_c) const {
	return p_a + (p_b - p_a) * p_c;
}

Quat Animation::_interpolate(const Quat &p_a, const Quat &p_b, float p_c) const {
	return p_a.slerp(p_b, p_c);
}

Variant Animation::_interpolate(const Variant &p_a, const Variant &p_b, float p_c) const {
	Variant dst;
	Variant::interpolate(p_a, p_b, p_c, dst);
	return dst;
}

Animation::TransformKey Animation::_interpolate(const TransformKey &p_a, const TransformKey &p_b, float p_c) const {
	TransformKey ret;
	ret.loc = _interpolate(p_a.loc, p_b.loc, p_c);
	ret.rot = _interpolate(p_a.rot, p_b.rot, p_c);
	ret.scale = _interpolate(p_a.scale, p_b.scale, p_c);
	return ret;
}

// ---- cubic blends through the neighbours ----

Vector3 Animation::_cubic_interpolate(const Vector3 &p_pre_a, const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_post_b, float p_c) const {
	return p_a.cubic_interpolate(p_b, p_pre_a, p_post_b, p_c);
}

Quat Animation::_cubic_interpolate(const Quat &p_pre_a, const Quat &p_a, const Quat &p_b, const Quat &p_post_b, float p_c) const {
	return p_a.cubic_slerp(p_b, p_pre_a, p_post_b, p_c);
}

Animation::TransformKey Animation::_cubic_interpolate(const TransformKey &p_pre_a, const TransformKey &p_a, const TransformKey &p_b, const TransformKey &p_post_b, float p_c) const {
	TransformKey tk;
	tk.loc = p_a.loc.cubic_interpolate(p_b.loc, p_pre_a.loc, p_post_b.loc, p_c);
	tk.scale = p_a.scale.cubic_interpolate(p_b.scale, p_pre_a.scale, p_post_b.scale, p_c);
	tk.rot = p_a.rot.cubic_slerp(p_b.rot, p_pre_a.rot, p_post_b.rot, p_c);
	return tk;
}

Variant Animation::_cubic_interpolate(const Variant &p_pre_a, const Variant &p_a, const Variant &p_b, const Variant &p_post_b, float p_c) const {
	uint32_t mask = (1u << p_pre_a.get_type()) | (1u << p_a.get_type()) | (1u << p_b.get_type()) | (1u << p_post_b.get_type());

	const uint32_t real = 1u << Variant::REAL;
	const uint32_t int_real = real | (1u << Variant::INT);
	if (mask == real || mask == int_real) {
		// Catmull-Rom through the four numbers, in float.
		float p0 = p_pre_a;
		float p1 = p_a;
		float p2 = p_b;
		float p3 = p_post_b;
		float t = p_c;
		float t2 = t * t;
		float t3 = t2 * t;
		return 0.5f * ((p1 * 2.0f) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4 * p2 - p3) * t2 + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
	}
	if ((mask & (mask - 1)) != 0)
		return p_a; // mixed types do not blend

	switch (p_a.get_type()) {
		case Variant::VECTOR2: {
			Vector2 a = p_a;
			return a.cubic_interpolate(p_b, p_pre_a, p_post_b, p_c);
		}
		case Variant::RECT2: {
			Rect2 a = p_a;
			Rect2 b = p_b;
			Rect2 pa = p_pre_a;
			Rect2 pb = p_post_b;
			return Rect2(a.pos.cubic_interpolate(b.pos, pa.pos, pb.pos, p_c), a.size.cubic_interpolate(b.size, pa.size, pb.size, p_c));
		}
		case Variant::VECTOR3: {
			Vector3 a = p_a;
			return a.cubic_interpolate(p_b, p_pre_a, p_post_b, p_c);
		}
		case Variant::QUAT: {
			Quat a = p_a;
			return a.cubic_slerp(p_b, p_pre_a, p_post_b, p_c);
		}
		case Variant::_AABB: {
			AABB a = p_a;
			AABB b = p_b;
			AABB pa = p_pre_a;
			AABB pb = p_post_b;
			return AABB(a.pos.cubic_interpolate(b.pos, pa.pos, pb.pos, p_c), a.size.cubic_interpolate(b.size, pa.size, pb.size, p_c));
		}
		default:
			return _interpolate(p_a, p_b, p_c);
	}
}

// ---- sampling ----

template <class K>
int Animation::_find_hinted(const Vector<K> &p_keys, float p_time, int *r_hint) const {
	const int count = p_keys.size();
	const int h = *r_hint;
	if (h >= 0 && h < count) {
		const K *keys = p_keys.ptr();
		if (keys[h].time <= p_time) {
			// The same key, or the next one when playback passed a key.
			if (h + 1 == count || keys[h + 1].time > p_time)
				return h;
			if (h + 2 == count || keys[h + 2].time > p_time) {
				*r_hint = h + 1;
				return h + 1;
			}
		}
	}
	int found = _find(p_keys, p_time);
	if (found >= 0)
		*r_hint = found;
	return found;
}

// Shared by transform and value tracks; *p_ok false when no key lies at or
// before the length.
template <class K>
K Animation::_interpolate(const Vector<TKey<K> > &p_keys, float p_time, InterpolationType p_interp, bool *p_ok, const Track *p_track) const {
	// Usually every key lies within the length: no search needed then.
	const int count = p_keys.size();
	const TKey<K> *keys = p_keys.ptr();
	if (p_track->sample_len_count != count || p_track->sample_len_length != length) {
		p_track->sample_len = _find(p_keys, length) + 1;
		p_track->sample_len_count = count;
		p_track->sample_len_length = length;
	}
	int len = p_track->sample_len;
	if (len <= 0) {
		if (p_ok)
			*p_ok = false;
		return K();
	}
	if (len == 1) {
		if (p_ok)
			*p_ok = true;
		return keys[0].value;
	}

	int idx = _find_hinted(p_keys, p_time, &p_track->sample_hint);
	if (p_ok)
		*p_ok = true;
	int next = 0;
	float c = 0;
	bool has_delta = false;
	float delta = 0;
	float from = 0;

	if (loop) {
		if (idx >= 0) {
			if ((idx + 1) < len) {
				next = idx + 1;
				delta = keys[next].time - keys[idx].time;
				from = p_time - keys[idx].time;
			} else {
				next = 0;
				delta = (length - keys[idx].time) + keys[next].time;
				from = p_time - keys[idx].time;
			}
		} else {
			idx = len - 1;
			next = 0;
			float endtime = (length - keys[idx].time);
			if (endtime < 0)
				endtime = 0;
			delta = endtime + keys[next].time;
			from = endtime + p_time;
		}
		has_delta = true;
	} else if (idx >= 0) {
		if ((idx + 1) < len) {
			next = idx + 1;
			delta = keys[next].time - keys[idx].time;
			from = p_time - keys[idx].time;
			has_delta = true;
		} else {
			next = idx;
		}
	} else {
		idx = next = 0;
	}
	if (has_delta && std::fabs(delta) > 0.00001)
		c = from / delta;

	float tr = keys[idx].transition;
	if (tr == 0 || idx == next)
		return keys[idx].value;
	if (tr != 1.0f)
		c = Math::ease(c, tr);

	switch (p_interp) {
		case INTERPOLATION_LINEAR:
			return _interpolate(keys[idx].value, keys[next].value, c);
		case INTERPOLATION_CUBIC: {
			int pre = idx - 1;
			if (pre < 0)
				pre = 0;
			int post = next + 1;
			if (post >= len)
				post = next;
			return _cubic_interpolate(keys[pre].value, keys[idx].value, keys[next].value, keys[post].value, c);
		}
		default:
			return keys[idx].value;
	}
}

Error Animation::transform_track_interpolate(int p_track, float p_time, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type!=TYPE_TRANSFORM, ERR_INVALID_PARAMETER);
	const TransformTrack *tt = static_cast<const TransformTrack *>(t);

	bool ok = false;
	TransformKey tk = _interpolate(tt->transforms, p_time, tt->interpolation, &ok, tt);
	if (!ok)
		return ERR_UNAVAILABLE;
	if (r_loc)
		*r_loc = tk.loc;
	if (r_rot)
		*r_rot = tk.rot;
	if (r_scale)
		*r_scale = tk.scale;
	return OK;
}

Variant Animation::value_track_interpolate(int p_track, float p_time) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), 0);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type!=TYPE_VALUE, Variant());
	const ValueTrack *vt = static_cast<const ValueTrack *>(t);

	bool ok = false;
	Variant res = _interpolate(vt->values, p_time, vt->interpolation, &ok, vt);
	if (!ok)
		res = Variant();
	return res; // one return, so the sample is not copied
}

Array Animation::_transform_track_interpolate(int p_track, float p_time) const {
	Vector3 loc;
	Quat rot;
	Vector3 scale;
	transform_track_interpolate(p_track, p_time, &loc, &rot, &scale);
	Array ret;
	ret.push_back(loc);
	ret.push_back(rot);
	ret.push_back(scale);
	return ret;
}

// ---- key windows ----

template <class K>
void Animation::_track_get_key_indices_in_range(const Vector<K> &p_keys, float from_time, float to_time, List<int> *p_indices) const {
	// A key lying exactly at the end belongs to the step that reaches it.
	if (from_time != length && to_time == length)
		to_time = length * 1.01;

	int to = _find(p_keys, to_time);
	// A key exactly at the end of a window belongs to the next one.
	if (to >= 0 && p_keys[to].time >= to_time)
		to--;
	if (to < 0)
		return;

	int from = _find(p_keys, from_time);
	if (from < 0 || p_keys[from].time < from_time)
		from++;

	int max = p_keys.size();
	for (int i = from; i <= to; i++) {
		ERR_CONTINUE(i<0 || i>=max);
		p_indices->push_back(i);
	}
}

template <class K>
void Animation::_track_get_key_indices(const Vector<K> &p_keys, float p_time, float p_delta, bool p_wrap_always, List<int> *p_indices) const {
	float from_time = p_time - p_delta;
	float to_time = p_time;
	if (from_time > to_time) {
		float swap = from_time;
		from_time = to_time;
		to_time = swap;
	}

	if (loop) {
		if (p_wrap_always || from_time > length || from_time < 0)
			from_time = Math::fposmod(from_time, length);
		if (p_wrap_always || to_time > length || to_time < 0)
			to_time = Math::fposmod(to_time, length);
		if (from_time > to_time) {
			// The window crosses the loop point: the end first, then the start.
			_track_get_key_indices_in_range(p_keys, from_time, length, p_indices);
			_track_get_key_indices_in_range(p_keys, 0, to_time, p_indices);
			return;
		}
	} else {
		if (from_time < 0)
			from_time = 0;
		if (from_time > length)
			from_time = length;
		if (to_time < 0)
			to_time = 0;
		if (to_time > length)
			to_time = length;
	}
	_track_get_key_indices_in_range(p_keys, from_time, to_time, p_indices);
}

void Animation::value_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_VALUE);
	_track_get_key_indices(static_cast<const ValueTrack *>(t)->values, p_time, p_delta, true, p_indices);
}

void Animation::method_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_METHOD);
	_track_get_key_indices(static_cast<const MethodTrack *>(t)->methods, p_time, p_delta, false, p_indices);
}

static DVector<int> anim_list_to_array(const List<int> &p_list) {
	DVector<int> ret;
	for (const List<int>::Element *E = p_list.front(); E; E = E->next())
		ret.push_back(E->get());
	return ret;
}

DVector<int> Animation::_value_track_get_key_indices(int p_track, float p_time, float p_delta) const {
	List<int> idxs;
	value_track_get_key_indices(p_track, p_time, p_delta, &idxs);
	return anim_list_to_array(idxs);
}

DVector<int> Animation::_method_track_get_key_indices(int p_track, float p_time, float p_delta) const {
	List<int> idxs;
	method_track_get_key_indices(p_track, p_time, p_delta, &idxs);
	return anim_list_to_array(idxs);
}

void Animation::value_track_set_continuous(int p_track, bool p_continuous) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_VALUE);
	static_cast<ValueTrack *>(t)->continuous = p_continuous;
}

bool Animation::value_track_is_continuous(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), false);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_VALUE, false);
	return static_cast<const ValueTrack *>(t)->continuous;
}

StringName Animation::method_track_get_name(int p_track, int p_key_idx) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), StringName());
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_METHOD, StringName());
	const MethodTrack *pm = static_cast<const MethodTrack *>(t);
	ERR_FAIL_INDEX_V(p_key_idx, pm->methods.size(), StringName());
	return pm->methods[p_key_idx].method;
}

Vector<Variant> Animation::method_track_get_params(int p_track, int p_key_idx) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), Vector<Variant>());
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_METHOD, Vector<Variant>());
	const MethodTrack *pm = static_cast<const MethodTrack *>(t);
	ERR_FAIL_INDEX_V(p_key_idx, pm->methods.size(), Vector<Variant>());
	return pm->methods[p_key_idx].params;
}

// ---- transform-key reduction ----

// The fraction along p0..p2 at which p1 lies, for one channel: -1 when the
// channel does not change; false when p1 is off the segment.
static bool anim_opt_channel(const Vector3 &p0, const Vector3 &p1, const Vector3 &p2, float p_err, float &r_t) {
	if ((p2 - p0).length() < 0.00001) {
		// The outer keys agree: the middle one must too.
		return (p1 - p0).length() <= 0.00001;
	}
	Vector3 pd = (p2 - p0);
	float d0 = pd.dot(p0);
	float d1 = pd.dot(p1);
	float d2 = pd.dot(p2);
	if (d1 < d0 || d1 > d2)
		return false;
	Vector3 s[2] = { p0, p2 };
	real_t d = Geometry::get_closest_point_to_segment(p1, s).distance_to(p1);
	if (d > pd.length() * p_err)
		return false;
	r_t = (d1 - d0) / (d2 - d0);
	return true;
}

// Four-component length, in double through the float sum of squares.
static float anim_quat_len(const Quat &p_q) {
	return (float)std::sqrt((double)(p_q.x * p_q.x + p_q.y * p_q.y + p_q.z * p_q.z + p_q.w * p_q.w));
}

// Axis and angle of a unit quaternion made by Quat(axis, angle).
static void anim_quat_axis_angle(const Quat &p_q, Vector3 &r_axis, float &r_angle) {
	r_angle = (float)(2.0 * std::acos((double)p_q.w));
	float s = 1 - p_q.w * p_q.w;
	double r = std::sqrt((double)s);
	r_axis = Vector3((float)(-p_q.x / r), (float)(-p_q.y / r), (float)(-p_q.z / r));
}

bool Animation::_transform_track_optimize_key(const TKey<TransformKey> &t0, const TKey<TransformKey> &t1, const TKey<TransformKey> &t2, float p_alowed_linear_err, float p_alowed_angular_err, float p_max_optimizable_angle) {
	real_t c = (t1.time - t0.time) / (t2.time - t0.time);
	real_t t[3] = { -1, -1, -1 };

	if (!anim_opt_channel(t0.value.loc, t1.value.loc, t2.value.loc, p_alowed_linear_err, t[0]))
		return false;

	{
		const Quat &q0 = t0.value.rot;
		const Quat &q1 = t1.value.rot;
		const Quat &q2 = t2.value.rot;
		if (anim_quat_len(Quat(q0.x - q2.x, q0.y - q2.y, q0.z - q2.z, q0.w - q2.w)) < 0.00001) {
			if (anim_quat_len(Quat(q0.x - q1.x, q0.y - q1.y, q0.z - q1.z, q0.w - q1.w)) > 0.00001)
				return false;
		} else {
			Quat r02 = (q0.inverse() * q2).normalized();
			Quat r01 = (q0.inverse() * q1).normalized();
			Vector3 axis02, axis01;
			float a02, a01;
			anim_quat_axis_angle(r02, axis02, a02);
			anim_quat_axis_angle(r01, axis01, a01);
			if (std::fabs(a02) > p_max_optimizable_angle)
				return false;
			if (axis01.dot(axis02) < 0) {
				// Both turns about axes on the same side.
				axis02 = -axis02;
				a02 = -a02;
			}
			real_t err_01 = (float)(std::acos((double)axis01.normalized().dot(axis02.normalized())) / 3.141592653589793);
			if (err_01 > p_alowed_angular_err)
				return false;
			if (a01 * a02 < 0)
				return false; // opposite directions
			real_t tr = a01 / a02;
			if (tr < 0 || tr > 1)
				return false;
			t[1] = tr;
		}
	}

	if (!anim_opt_channel(t0.value.scale, t1.value.scale, t2.value.scale, p_alowed_linear_err, t[2]))
		return false;

	bool erase = false;
	if (t[0] == -1 && t[1] == -1 && t[2] == -1) {
		erase = true; // nothing changes across the three keys
	} else {
		erase = true;
		real_t lt = -1;
		for (int j = 0; j < 3; j++) {
			if (t[j] != -1 && lt == -1) {
				lt = t[j];
				continue;
			}
			if (t[j] == -1)
				continue;
			if (std::fabs(t[j] - lt) > p_alowed_linear_err) {
				erase = false;
				break;
			}
		}
		if (erase && std::fabs(lt - c) > p_alowed_linear_err)
			erase = false;
	}
	return erase;
}

// Removing a key shifts the rest, so the scan builds the kept keys in a
// new vector instead: the key before the examined one is always the last
// kept, as it would be after removals in place, and a long track costs one
// pass rather than one shift per removed key.
void Animation::_transform_track_optimize(int p_idx, float p_alowed_linear_err, float p_alowed_angular_err, float p_max_optimizable_angle) {
	ERR_FAIL_INDEX(p_idx, tracks.size());
	ERR_FAIL_COND(tracks[p_idx]->type!=TYPE_TRANSFORM);
	TransformTrack *tt = static_cast<TransformTrack *>(tracks[p_idx]);
	const int count = tt->transforms.size();
	if (count < 3)
		return; // the first and the last key always stay

	const TKey<TransformKey> *src = tt->transforms.ptr();
	Vector<TKey<TransformKey> > kept;
	ERR_FAIL_COND(kept.resize(count) != OK);
	TKey<TransformKey> *out = kept.ptr();
	int kept_count = 0;
	out[kept_count++] = src[0];

	bool prev_erased = false;
	TKey<TransformKey> first_erased;
	for (int i = 1; i < count - 1; i++) {
		const TKey<TransformKey> &t0 = out[kept_count - 1];
		const TKey<TransformKey> &t1 = src[i];
		const TKey<TransformKey> &t2 = src[i + 1];

		bool erase = _transform_track_optimize_key(t0, t1, t2, p_alowed_linear_err, p_alowed_angular_err, p_max_optimizable_angle);
		// The first key of a run of removals must still be restored by the
		// pair that now surrounds it.
		if (erase && prev_erased && !_transform_track_optimize_key(t0, first_erased, t2, p_alowed_linear_err, p_alowed_angular_err, p_max_optimizable_angle))
			erase = false;

		if (erase) {
			if (!prev_erased) {
				first_erased = t1;
				prev_erased = true;
			}
		} else {
			out[kept_count++] = t1;
			prev_erased = false;
		}
	}
	out[kept_count++] = src[count - 1];
	ERR_FAIL_COND(kept.resize(kept_count) != OK);
	tt->transforms = kept;
	tt->sample_len_count = -1;
}

void Animation::optimize(float p_allowed_linear_err, float p_allowed_angular_err, float p_angle_max) {
	for (int i = 0; i < tracks.size(); i++) {
		if (tracks[i]->type == TYPE_TRANSFORM)
			_transform_track_optimize(i, p_allowed_linear_err, p_allowed_angular_err, p_angle_max);
	}
}
