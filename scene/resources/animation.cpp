/*************************************************************************/
/*  animation.cpp                                                        */
/*************************************************************************/
// Animation: tracks, keys, the stored form and the registration; sampling
// and the transform-key reduction are in animation_sample.cpp.
#include "scene/resources/animation.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

// ---- key lists ----

template <class K>
int Animation::_insert(float p_time, Vector<K> &p_keys, const K &p_value) {
	// The search runs from the end backwards, so appending the newest key costs one comparison.
	// With keys at 0, 1 and 3, inserting 2 steps over 3, stops behind 1 and lands at index 2. This
	// relies on the list being sorted already and keeps it sorted.
	int idx = p_keys.size();
	while (true) {
		if (idx == 0 || p_keys[idx - 1].time < p_time)
			break;
		// A key at exactly this time is replaced whole, transition included, so the list neither
		// grows nor holds two keys with one time.
		if (p_keys[idx - 1].time == p_time) {
			p_keys.set(idx - 1, p_value);
			return idx - 1;
		}
		idx--;
	}
	p_keys.insert(idx, p_value);
	return idx;
}

// ---- animation-wide settings ----

void Animation::set_length(float p_length) {
	// Zero passes this test; a refused length leaves the old one in place and sends no change
	// signal.
	ERR_FAIL_COND(p_length<0);
	ERR_FAIL_COND(Math::is_nan(p_length)); // passes the sign check; nothing would end or wrap
	length = p_length;
	emit_changed();
}

float Animation::get_length() const {
	return length;
}

void Animation::set_loop(bool p_enabled) {
	loop = p_enabled;
	emit_changed();
}

bool Animation::has_loop() const {
	return loop;
}

void Animation::set_step(float p_step) {
	step = p_step;
	emit_changed();
}

float Animation::get_step() const {
	return step;
}

void Animation::clear() {
	// The list holds raw pointers that the animation owns, so each track has to be deleted before
	// the pointers are dropped.
	for (int i = 0; i < tracks.size(); i++)
		memdelete(tracks[i]);
	tracks.clear();
	loop = false;
	length = 1;
}

// ---- tracks ----

int Animation::add_track(TrackType p_type, int p_at_pos) {
	// A negative position or one at or past the end means append: with three tracks, -1, 3 and 7
	// all become 3. A position inside the list pushes the tracks from there on up by one, so
	// indices that callers kept for them go stale.
	if (p_at_pos < 0 || p_at_pos >= tracks.size())
		p_at_pos = tracks.size();
	switch (p_type) {
		case TYPE_VALUE:
			tracks.insert(p_at_pos, memnew(ValueTrack));
			break;
		case TYPE_TRANSFORM:
			tracks.insert(p_at_pos, memnew(TransformTrack));
			break;
		case TYPE_METHOD:
			tracks.insert(p_at_pos, memnew(MethodTrack));
			break;
		default:
			// No track was made, so no position names one.
			ERR_PRINT("Unknown track type");
			return -1;
	}
	emit_changed();
	return p_at_pos;
}

void Animation::remove_track(int p_track) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	// The base Track has no key list, so the type tag picks the cast that reaches the keys. The
	// tag must therefore match the class that add_track created.
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM:
			_clear(static_cast<TransformTrack *>(t)->transforms);
			break;
		case TYPE_VALUE:
			_clear(static_cast<ValueTrack *>(t)->values);
			break;
		case TYPE_METHOD:
			_clear(static_cast<MethodTrack *>(t)->methods);
			break;
	}
	// The list still holds the freed pointer until the next line removes it, so nothing that walks
	// the tracks may run in between. The change signal goes out after both steps for that reason.
	// Later tracks move down by one index.
	memdelete(t);
	tracks.remove(p_track);
	emit_changed();
}

int Animation::get_track_count() const {
	return tracks.size();
}

Animation::TrackType Animation::track_get_type(int p_track) const {
	// The fallback for a bad index is itself a real track type, so a caller cannot recognise the
	// failure from the result.
	ERR_FAIL_INDEX_V(p_track, tracks.size(), TYPE_TRANSFORM);
	return tracks[p_track]->type;
}

void Animation::track_set_path(int p_track, const NodePath &p_path) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->path = p_path;
	emit_changed();
}

NodePath Animation::track_get_path(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), NodePath());
	return tracks[p_track]->path;
}

int Animation::find_track(const NodePath &p_path) const {
	// Paths are not required to be unique, since track_set_path accepts a path that another track
	// already has. The match with the lowest index wins.
	for (int i = 0; i < tracks.size(); i++) {
		if (tracks[i]->path == p_path)
			return i;
	}
	return -1;
}

void Animation::track_move_up(int p_track) {
	// Up means towards the higher index: moving track 0 of A, B, C gives B, A, C. Only the
	// pointers swap, so keys and settings travel with their track. The last track and indices out
	// of range stay put without an error, though the change signal is still sent.
	if (p_track >= 0 && p_track < (tracks.size() - 1)) {
		Track *t = tracks[p_track];
		tracks.set(p_track, tracks[p_track + 1]);
		tracks.set(p_track + 1, t);
	}
	emit_changed();
}

void Animation::track_move_down(int p_track) {
	// The mirror of track_move_up: the track trades places with the one at the next lower index,
	// and track 0 stays where it is.
	if (p_track > 0 && p_track < tracks.size()) {
		Track *t = tracks[p_track];
		tracks.set(p_track, tracks[p_track - 1]);
		tracks.set(p_track - 1, t);
	}
	emit_changed();
}

void Animation::track_set_interpolation_type(int p_track, InterpolationType p_interp) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	// The bound matches the three interpolation kinds registered in _bind_methods, so a number
	// cast to the enum by a caller cannot store a fourth kind.
	ERR_FAIL_INDEX(p_interp, 3);
	tracks[p_track]->interpolation = p_interp;
	emit_changed();
}

Animation::InterpolationType Animation::track_get_interpolation_type(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), INTERPOLATION_NEAREST);
	return tracks[p_track]->interpolation;
}

// ---- keys ----

int Animation::transform_track_insert_key(int p_track, float p_time, const Vector3 p_loc, const Quat &p_rot, const Vector3 &p_scale) {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type!=TYPE_TRANSFORM, -1);
	// A NaN time compares with no other: the keys would lose their order.
	ERR_FAIL_COND_V(Math::is_nan(p_time), -1);
	t->sample_len_count = -1; // the keys change

	TransformTrack *tt = static_cast<TransformTrack *>(t);
	// The transition is not among the parameters and keeps the value a new key is constructed
	// with; track_insert_key sets it afterwards through the returned index.
	TKey<TransformKey> tkey;
	tkey.time = p_time;
	tkey.value.loc = p_loc;
	tkey.value.rot = p_rot;
	tkey.value.scale = p_scale;
	// The index is the key's place in time order, not the order of insertion, and it holds until
	// another key is inserted before it or removed.
	int ret = _insert(p_time, tt->transforms, tkey);
	emit_changed();
	return ret;
}

// Whether a method key dictionary is well formed; reports the first fault
// with the fixed texts of track_insert_key.
static bool anim_check_method_key(const Variant &p_value) {
	// The type is tested before the conversion below, so a value of another kind is reported
	// rather than read as a dictionary.
	if (p_value.get_type() != Variant::DICTIONARY) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' p_value.get_type() != Variant::DICTIONARY ' is true.");
		return false;
	}
	Dictionary d = p_value;
	// The presence test comes first in each condition, so the type is looked up only for an entry
	// that exists.
	if (!d.has("method") || d["method"].get_type() != Variant::STRING) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' !d.has(\"method\") || d[\"method\"].get_type()!=Variant::STRING ' is true.");
		return false;
	}
	// The comparison admits ARRAY and the types numbered after it in the Variant enumeration, so
	// args need not be a plain Array.
	if (!d.has("args") || d["args"].get_type() < Variant::ARRAY) {
		_err_print_error(__FUNCTION__, __FILE__, __LINE__, "Condition ' !d.has(\"args\") || !d[\"args\"].is_array() ' is true.");
		return false;
	}
	return true;
}

// Builds a key without checking anything: the dictionary must have passed anim_check_method_key
// first, as both callers make sure.
static Animation::MethodKey anim_make_method_key(float p_time, float p_transition, const Dictionary &p_d) {
	Animation::MethodKey k;
	k.time = p_time;
	k.transition = p_transition;
	k.method = p_d["method"];
	k.params = p_d["args"];
	return k;
}

void Animation::track_insert_key(int p_track, float p_time, const Variant &p_value, float p_transition) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	ERR_FAIL_COND(Math::is_nan(p_time)); // a key the order of the others cannot place
	Track *t = tracks[p_track];
	t->sample_len_count = -1; // the keys change

	switch (t->type) {
		case TYPE_TRANSFORM: {
			// The dictionary may be partial. Each part that is absent keeps the default set up
			// here, and scale starts at 1 on each axis so that a key given without it does not
			// change the size.
			Dictionary d = p_value;
			Vector3 loc;
			if (d.has("loc"))
				loc = d["loc"];
			Quat rot;
			if (d.has("rot"))
				rot = d["rot"];
			Vector3 scale(1, 1, 1);
			if (d.has("scale"))
				scale = d["scale"];
			// Track index, track type and NaN time have all been checked by now, so the call
			// cannot return -1 here and the index is fit for setting the transition.
			int idx = transform_track_insert_key(p_track, p_time, loc, rot, scale);
			track_set_key_transition(p_track, idx, p_transition);
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			TKey<Variant> k;
			k.time = p_time;
			k.transition = p_transition;
			k.value = p_value;
			// If a key already sits at this time, its value and transition are both overwritten.
			_insert(p_time, vt->values, k);
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			// A malformed dictionary leaves before the insertion and before the change signal, so
			// the keys stay as they were.
			if (!anim_check_method_key(p_value))
				return;
			_insert(p_time, mt->methods, anim_make_method_key(p_time, p_transition, p_value));
		} break;
	}
	emit_changed();
}

void Animation::track_remove_key(int p_track, int p_idx) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	t->sample_len_count = -1; // the keys change
	// Each case checks the key index against its own list, since the key count is known only once
	// the type is. Keys after the removed one move down by one, so a caller removing several by
	// index should go from the highest to the lowest.
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			ERR_FAIL_INDEX(p_idx, tt->transforms.size());
			tt->transforms.remove(p_idx);
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			ERR_FAIL_INDEX(p_idx, vt->values.size());
			vt->values.remove(p_idx);
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			ERR_FAIL_INDEX(p_idx, mt->methods.size());
			mt->methods.remove(p_idx);
		} break;
	}
	emit_changed();
}

void Animation::track_remove_key_at_pos(int p_track, float p_pos) {
	// The match is exact float equality: a key at 0.5 is not removed by asking for 0.5001. A bad
	// track index also comes back as -1 and ends at the check below.
	int idx = track_find_key(p_track, p_pos, true);
	ERR_FAIL_COND(idx < 0);
	track_remove_key(p_track, idx);
}

int Animation::track_find_key(int p_track, float p_time, bool p_exact) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	// The three key lists have different element types, so each case copies its result, key count
	// and key time into these common variables, and the tests after the switch serve them all.
	int k = -1;
	int count = 0;
	float found = 0;
	switch (t->type) {
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			k = _find(tt->transforms, p_time);
			count = tt->transforms.size();
			// The time is read only when the result is a real position, because the search may
			// report one outside the list, for instance when there are no keys.
			if (k >= 0 && k < count)
				found = tt->transforms[k].time;
		} break;
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			k = _find(vt->values, p_time);
			count = vt->values.size();
			if (k >= 0 && k < count)
				found = vt->values[k].time;
		} break;
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			k = _find(mt->methods, p_time);
			count = mt->methods.size();
			if (k >= 0 && k < count)
				found = mt->methods[k].time;
		} break;
	}
	if (k < 0 || k >= count)
		return -1;
	// Without p_exact, the key the search settled on is returned even if its time differs from
	// p_time. With it, a time of 0.4 between keys at 0 and 1 gives -1.
	if (p_exact && found != p_time)
		return -1;
	return k;
}

int Animation::track_get_key_count(int p_track) const {
	// A bad track gives -1, which differs from the 0 of a track that has no keys.
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM:
			return static_cast<const TransformTrack *>(t)->transforms.size();
		case TYPE_VALUE:
			return static_cast<const ValueTrack *>(t)->values.size();
		case TYPE_METHOD:
			return static_cast<const MethodTrack *>(t)->methods.size();
	}
	return -1;
}

// The reverse of anim_make_method_key. The name is written as a String and the parameters as an
// Array, which is what anim_check_method_key demands, so a key written out here can be read back
// in.
static Dictionary anim_method_key_dict(const Animation::MethodKey &p_key) {
	Dictionary d;
	d["method"] = String(p_key.method);
	Array args;
	for (int i = 0; i < p_key.params.size(); i++)
		args.push_back(p_key.params[i]);
	d["args"] = args;
	return d;
}

Variant Animation::track_get_key_value(int p_track, int p_key_idx) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), Variant());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, tt->transforms.size(), Variant());
			// The entry names are those track_insert_key and track_set_key_value look for, so the
			// result can be passed back to either. Time and transition are not part of it and have
			// their own getters.
			Dictionary d;
			d["loc"] = tt->transforms[p_key_idx].value.loc;
			d["rot"] = tt->transforms[p_key_idx].value.rot;
			d["scale"] = tt->transforms[p_key_idx].value.scale;
			return d;
		}
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, vt->values.size(), Variant());
			return vt->values[p_key_idx].value;
		}
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, mt->methods.size(), Variant());
			return anim_method_key_dict(mt->methods[p_key_idx]);
		}
	}
	return Variant();
}

// Gives the time and transition getters one way to reach the base part of a key, whatever the
// track type. The pointer leads into the track's own key storage, so use it at once and do not
// keep it across a change to the keys. A bad track or key index yields null.
const Animation::Key *Animation::_get_key(int p_track, int p_key_idx) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), __null);
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, tt->transforms.size(), __null);
			return &tt->transforms[p_key_idx];
		}
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, vt->values.size(), __null);
			return &vt->values[p_key_idx];
		}
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			ERR_FAIL_INDEX_V(p_key_idx, mt->methods.size(), __null);
			return &mt->methods[p_key_idx];
		}
	}
	return nullptr;
}

float Animation::track_get_key_time(int p_track, int p_key_idx) const {
	const Key *k = _get_key(p_track, p_key_idx);
	// A failed lookup gives -1. Insertion does not refuse negative times, so a caller that has to
	// tell the two apart should check the index against track_get_key_count first.
	return k ? k->time : -1;
}

float Animation::track_get_key_transition(int p_track, int p_key_idx) const {
	const Key *k = _get_key(p_track, p_key_idx);
	return k ? k->transition : -1;
}

void Animation::track_set_key_value(int p_track, int p_key_idx, const Variant &p_value) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, tt->transforms.size());
			// Parts missing from the dictionary keep their present value, unlike in
			// track_insert_key, where they fall back to defaults. The key's time is not touched in
			// any of the cases, so the order of the list holds.
			Dictionary d = p_value;
			TransformKey &k = tt->transforms[p_key_idx].value;
			if (d.has("loc"))
				k.loc = d["loc"];
			if (d.has("rot"))
				k.rot = d["rot"];
			if (d.has("scale"))
				k.scale = d["scale"];
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, vt->values.size());
			vt->values[p_key_idx].value = p_value;
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, mt->methods.size());
			Dictionary d = p_value;
			if (d.has("method"))
				mt->methods[p_key_idx].method = d["method"];
			if (d.has("args"))
				mt->methods[p_key_idx].params = d["args"];
		} break;
	}
}

void Animation::track_set_key_transition(int p_track, int p_key_idx, float p_transition) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	// Through the writable access of each vector, which unshares its keys.
	switch (t->type) {
		case TYPE_TRANSFORM: {
			TransformTrack *tt = static_cast<TransformTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, tt->transforms.size());
			tt->transforms[p_key_idx].transition = p_transition;
		} break;
		case TYPE_VALUE: {
			ValueTrack *vt = static_cast<ValueTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, vt->values.size());
			vt->values[p_key_idx].transition = p_transition;
		} break;
		case TYPE_METHOD: {
			MethodTrack *mt = static_cast<MethodTrack *>(t);
			ERR_FAIL_INDEX(p_key_idx, mt->methods.size());
			mt->methods[p_key_idx].transition = p_transition;
		} break;
	}
}

Error Animation::transform_track_get_key(int p_track, int p_key, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type!=TYPE_TRANSFORM, ERR_INVALID_PARAMETER);
	const TransformTrack *tt = static_cast<const TransformTrack *>(t);
	ERR_FAIL_INDEX_V(p_key, tt->transforms.size(), ERR_INVALID_PARAMETER);
	const TransformKey &k = tt->transforms[p_key].value;
	// Each output is optional and skipped when null. All checks come before the first write, so on
	// an error the caller's variables are unchanged.
	if (r_loc)
		*r_loc = k.loc;
	if (r_rot)
		*r_rot = k.rot;
	if (r_scale)
		*r_scale = k.scale;
	return OK;
}

// ---- stored form ----

namespace {

// Orders keys of any kind by time alone. Less-than is a valid sort order only while no time is
// NaN, which is why the loaders call anim_keys_have_nan_time before they sort.
struct AnimKeyTimeLess {
	template <class K>
	bool operator()(const K &p_a, const K &p_b) const { return p_a.time < p_b.time; }
};

// Whether a key read from outside has a NaN time: it compares with no
// other, so no sort could place it and the search would pass it by.
template <class K>
bool anim_keys_have_nan_time(const Vector<K> &p_keys) {
	for (int i = 0; i < p_keys.size(); i++) {
		if (Math::is_nan(p_keys[i].time))
			return true;
	}
	return false;
}

// Sorts keys read from outside by time; false when two share a time, which
// no track may hold (the later one would be unreachable by the search).
template <class K>
bool anim_sort_keys(Vector<K> &r_keys) {
	r_keys.template sort_custom<AnimKeyTimeLess>();
	// After sorting, equal times stand next to each other, so comparing neighbours is enough: 2,
	// 0, 2 becomes 0, 2, 2 and is refused.
	for (int i = 1; i < r_keys.size(); i++) {
		if (r_keys[i - 1].time == r_keys[i].time)
			return false;
	}
	return true;
}

} // namespace

bool Animation::_set_transform_keys(TransformTrack *p_track, const Variant &p_value) {
	DVector<float> values = p_value;
	int vcount = values.size();
	// Each key takes 12 floats, so 36 values make three keys and 30 are refused. No values at all
	// is valid and empties the track.
	ERR_FAIL_COND_V(vcount%12, false);

	// The keys are built in a local list and assigned only after every check has passed, so a
	// refused array leaves the track's old keys intact.
	Vector<TKey<TransformKey> > keys;
	ERR_FAIL_COND_V(keys.resize(vcount / 12) != OK, false);
	DVector<float>::Read r = values.read();
	for (int i = 0; i < keys.size(); i++) {
		// The layout is time, transition, three floats of location, four of rotation (x, y, z, w)
		// and three of scale. Key 1 starts at float 12. The order must stay in step with the array
		// written by _get.
		const float *ofs = &r[i * 12];
		TKey<TransformKey> &tk = keys[i];
		tk.time = ofs[0];
		tk.transition = ofs[1];
		tk.value.loc = Vector3(ofs[2], ofs[3], ofs[4]);
		tk.value.rot = Quat(ofs[5], ofs[6], ofs[7], ofs[8]);
		tk.value.scale = Vector3(ofs[9], ofs[10], ofs[11]);
	}
	ERR_FAIL_COND_V(anim_keys_have_nan_time(keys), false);
	bool unique_times = anim_sort_keys(keys);
	ERR_FAIL_COND_V(!unique_times, false);
	p_track->transforms = keys;
	p_track->sample_len_count = -1;
	return true;
}

bool Animation::_set_value_keys(ValueTrack *p_track, const Variant &p_value) {
	Dictionary d = p_value;
	ERR_FAIL_COND_V(!d.has("times"), false);
	ERR_FAIL_COND_V(!d.has("values"), false);

	DVector<float> times = d["times"];
	Array values = d["values"];
	// Times, values and transitions are parallel lists matched by position, so their lengths have
	// to agree before any entry is read.
	ERR_FAIL_COND_V(times.size()!=values.size(), false);
	int valcount = times.size();
	DVector<float> transitions;
	bool has_transitions = d.has("transitions");
	if (has_transitions) {
		transitions = d["transitions"];
		ERR_FAIL_COND_V(transitions.size()!=valcount, false);
	}

	// An empty list is accepted and leaves the keys already in the track as they are; the
	// continuous setting further down is still read.
	if (valcount > 0) {
		// Keys kept from before keep their transitions when none are given.
		Vector<TKey<Variant> > keys = p_track->values;
		ERR_FAIL_COND_V(keys.resize(valcount) != OK, false);
		DVector<float>::Read rt = times.read();
		// The lists are joined by position before the sort, so each value and transition moves
		// along with its time. If the track had two keys and three arrive without transitions, the
		// first two entries take over the old transitions and the third has that of a new key.
		for (int i = 0; i < valcount; i++) {
			keys[i].time = rt[i];
			keys[i].value = values[i];
			if (has_transitions)
				keys[i].transition = transitions.get(i);
		}
		ERR_FAIL_COND_V(anim_keys_have_nan_time(keys), false);
		bool unique_times = anim_sort_keys(keys);
		ERR_FAIL_COND_V(!unique_times, false);
		p_track->values = keys;
		p_track->sample_len_count = -1;
	}
	// Read last, so that a refused key list does not alter the continuous setting either. Without
	// the entry, the setting stays as it is.
	if (d.has("cont"))
		p_track->continuous = d["cont"];
	return true;
}

bool Animation::_set_method_keys(int p_track, const Variant &p_value) {
	// The cast is unchecked: the caller must pass a valid index of a method track, as _set does
	// after testing the range and the type.
	MethodTrack *mt = static_cast<MethodTrack *>(tracks[p_track]);
	Dictionary d = p_value;
	ERR_FAIL_COND_V(!d.has("times"), false);
	ERR_FAIL_COND_V(!d.has("values"), false);

	DVector<float> times = d["times"];
	Array values = d["values"];
	ERR_FAIL_COND_V(times.size()!=values.size(), false);
	int valcount = times.size();
	DVector<float> transitions;
	bool has_transitions = d.has("transitions");
	if (has_transitions) {
		transitions = d["transitions"];
		ERR_FAIL_COND_V(transitions.size()!=valcount, false);
	}
	if (valcount == 0)
		return true;

	Vector<MethodKey> keys;
	for (int i = 0; i < valcount; i++) {
		// Each entry is checked before it is turned into a key. One malformed entry refuses the
		// whole list, and the track keeps its old keys because the new ones are still local.
		if (!anim_check_method_key(values[i]))
			return false;
		// Without stored transitions each key gets 1, the same default that track_insert_key is
		// registered with.
		keys.push_back(anim_make_method_key(times.get(i), has_transitions ? transitions.get(i) : 1.0f, values[i]));
	}
	ERR_FAIL_COND_V(anim_keys_have_nan_time(keys), false);
	bool unique_times = anim_sort_keys(keys);
	ERR_FAIL_COND_V(!unique_times, false);
	mt->methods = keys;
	emit_changed();
	return true;
}

bool Animation::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;

	if (name == "length") {
		// A refused length is not taken, so the name is not handled.
		ERR_FAIL_COND_V(float(p_value)<0, false);
		set_length(p_value);
		return true;
	} else if (name == "loop") {
		set_loop(p_value);
		return true;
	} else if (name == "step") {
		set_step(p_value);
		return true;
	} else if (!name.begins_with("tracks/")) {
		return false;
	}

	// For "tracks/2/keys", slice 1 is the track index 2 and slice 2 is the property, "keys".
	int track = name.get_slice("/", 1).to_int();
	String what = name.get_slice("/", 2);

	// Setting the type of the track just past the end is what creates it. While loading, the type
	// must therefore come before the track's other properties, and tracks must arrive in ascending
	// order: with two tracks, "tracks/2/type" appends one, while "tracks/3/type" fails the index
	// check below.
	if (tracks.size() == track && what == "type") {
		String type = p_value;
		if (type == "transform")
			add_track(TYPE_TRANSFORM);
		else if (type == "value")
			add_track(TYPE_VALUE);
		else if (type == "method")
			add_track(TYPE_METHOD);
		else
			return false;
		return true;
	}

	ERR_FAIL_INDEX_V(track, tracks.size(), false);

	if (what == "path") {
		track_set_path(track, p_value);
		return true;
	} else if (what == "interp") {
		int interp = p_value;
		// Checked here as well as in the setter, because the setter returns nothing and this
		// function has to report the property as not taken.
		ERR_FAIL_INDEX_V(interp, 3, false);
		track_set_interpolation_type(track, InterpolationType(interp));
		return true;
	} else if (what == "keys" || what == "key_values") {
		// Both names lead to the same loaders, though _get answers only to "keys". The track type
		// decides which form the value must have, so it has to be set before the keys are.
		switch (tracks[track]->type) {
			case TYPE_TRANSFORM:
				return _set_transform_keys(static_cast<TransformTrack *>(tracks[track]), p_value);
			case TYPE_VALUE:
				return _set_value_keys(static_cast<ValueTrack *>(tracks[track]), p_value);
			case TYPE_METHOD:
				return _set_method_keys(track, p_value);
		}
	}
	// Also reached for the type of a track that already exists: a track's type cannot be changed
	// through its property.
	return false;
}

bool Animation::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;

	if (name == "length") {
		r_ret = length;
		return true;
	} else if (name == "loop") {
		r_ret = loop;
		return true;
	} else if (name == "step") {
		r_ret = step;
		return true;
	} else if (!name.begins_with("tracks/")) {
		return false;
	}

	int track = name.get_slice("/", 1).to_int();
	String what = name.get_slice("/", 2);
	// Unlike in _set, the index just past the end has no special meaning here and is refused.
	ERR_FAIL_INDEX_V(track, tracks.size(), false);
	const Track *t = tracks[track];

	if (what == "type") {
		switch (t->type) {
			case TYPE_TRANSFORM:
				r_ret = "transform";
				break;
			case TYPE_VALUE:
				r_ret = "value";
				break;
			case TYPE_METHOD:
				r_ret = "method";
				break;
		}
		return true;
	} else if (what == "path") {
		r_ret = t->path;
		return true;
	} else if (what == "interp") {
		// Stored as a plain integer, which _set range-checks before casting it back to the enum.
		r_ret = int(t->interpolation);
		return true;
	} else if (what != "keys") {
		return false;
	}

	switch (t->type) {
		case TYPE_TRANSFORM: {
			const TransformTrack *tt = static_cast<const TransformTrack *>(t);
			DVector<float> keys;
			// Sized once for 12 floats per key, then filled in the order that _set_transform_keys
			// reads.
			keys.resize(tt->transforms.size() * 12);
			DVector<float>::Write w = keys.write();
			for (int i = 0; i < tt->transforms.size(); i++) {
				const TKey<TransformKey> &tk = tt->transforms[i];
				float *ofs = &w[i * 12];
				const float k[12] = { tk.time, tk.transition, tk.value.loc.x, tk.value.loc.y, tk.value.loc.z, tk.value.rot.x, tk.value.rot.y, tk.value.rot.z, tk.value.rot.w, tk.value.scale.x, tk.value.scale.y, tk.value.scale.z };
				for (int j = 0; j < 12; j++)
					ofs[j] = k[j];
			}
			// Assigning an empty accessor gives up the write access before the array is handed
			// over in r_ret.
			w = DVector<float>::Write();
			r_ret = keys;
		} break;
		case TYPE_VALUE: {
			const ValueTrack *vt = static_cast<const ValueTrack *>(t);
			Dictionary d;
			DVector<float> times;
			DVector<float> transitions;
			Array values;
			// One pass fills all three lists, so entry i of each belongs to the same key and the
			// lengths agree, as _set_value_keys requires.
			for (int i = 0; i < vt->values.size(); i++) {
				times.push_back(vt->values[i].time);
				transitions.push_back(vt->values[i].transition);
				values.push_back(vt->values[i].value);
			}
			d["times"] = times;
			d["transitions"] = transitions;
			d["values"] = values;
			d["cont"] = vt->continuous;
			r_ret = d;
		} break;
		case TYPE_METHOD: {
			const MethodTrack *mt = static_cast<const MethodTrack *>(t);
			// The same form as for a value track but without "cont", with each value being the
			// dictionary of one method key.
			Dictionary d;
			DVector<float> times;
			DVector<float> transitions;
			Array values;
			for (int i = 0; i < mt->methods.size(); i++) {
				times.push_back(mt->methods[i].time);
				transitions.push_back(mt->methods[i].transition);
				values.push_back(anim_method_key_dict(mt->methods[i]));
			}
			d["times"] = times;
			d["transitions"] = transitions;
			d["values"] = values;
			r_ret = d;
		} break;
	}
	return true;
}

void Animation::_get_property_list(List<PropertyInfo> *p_list) const {
	// The range is a hint for editing and is not enforced here; set_length itself accepts 0 and
	// values above the upper bound.
	p_list->push_back(PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_RANGE, "0.001,99999,0.001"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "loop"));
	p_list->push_back(PropertyInfo(Variant::REAL, "step", PROPERTY_HINT_RANGE, "0,4096,0.001"));
	for (int i = 0; i < tracks.size(); i++) {
		String base = "tracks/" + itos(i);
		// The type is listed first for each track, and tracks in index order, because _set creates
		// a track on its type and refuses the other properties until it exists.
		p_list->push_back(PropertyInfo(Variant::STRING, base + "/type", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
		p_list->push_back(PropertyInfo(Variant::NODE_PATH, base + "/path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
		p_list->push_back(PropertyInfo(Variant::INT, base + "/interp", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
		p_list->push_back(PropertyInfo(Variant::ARRAY, base + "/keys", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	}
}

// ---- registration ----

void Animation::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("anm", get_type_static());
}

void Animation::_bind_methods() {
	const StringName type = get_type_static();

	// The trailing value is the default for the last parameter: -1 is a negative position, so a
	// call without one appends the track.
	ObjectTypeDB::bind_method("add_track", &Animation::add_track, -1);
	ObjectTypeDB::bind_method("remove_track", &Animation::remove_track);
	ObjectTypeDB::bind_method("get_track_count", &Animation::get_track_count);
	ObjectTypeDB::bind_method("track_get_type", &Animation::track_get_type);
	ObjectTypeDB::bind_method("track_get_path", &Animation::track_get_path);
	ObjectTypeDB::bind_method("track_set_path", &Animation::track_set_path);
	ObjectTypeDB::bind_method("find_track", &Animation::find_track);
	ObjectTypeDB::bind_method("track_move_up", &Animation::track_move_up);
	ObjectTypeDB::bind_method("track_move_down", &Animation::track_move_down);
	ObjectTypeDB::bind_method("transform_track_insert_key", &Animation::transform_track_insert_key);
	// A call without a transition uses 1.
	ObjectTypeDB::bind_method("track_insert_key", &Animation::track_insert_key, 1);
	ObjectTypeDB::bind_method("track_remove_key", &Animation::track_remove_key);
	ObjectTypeDB::bind_method("track_remove_key_at_pos", &Animation::track_remove_key_at_pos);
	ObjectTypeDB::bind_method("track_set_key_value", &Animation::track_set_key_value);
	ObjectTypeDB::bind_method("track_set_key_transition", &Animation::track_set_key_transition);
	ObjectTypeDB::bind_method("track_get_key_transition", &Animation::track_get_key_transition);
	ObjectTypeDB::bind_method("track_get_key_count", &Animation::track_get_key_count);
	ObjectTypeDB::bind_method("track_get_key_value", &Animation::track_get_key_value);
	ObjectTypeDB::bind_method("track_get_key_time", &Animation::track_get_key_time);
	// By default the search is not exact, so callers that need a key at precisely the given time
	// must pass true.
	ObjectTypeDB::bind_method("track_find_key", &Animation::track_find_key, false);
	ObjectTypeDB::bind_method("track_set_interpolation_type", &Animation::track_set_interpolation_type);
	ObjectTypeDB::bind_method("track_get_interpolation_type", &Animation::track_get_interpolation_type);
	// This method and the two key-index queries below are registered under names without the
	// leading underscore of the functions that serve them, so a change to those functions alters
	// what callers of the registered names get.
	ObjectTypeDB::bind_method("transform_track_interpolate", &Animation::_transform_track_interpolate);
	ObjectTypeDB::bind_method("value_track_set_continuous", &Animation::value_track_set_continuous);
	ObjectTypeDB::bind_method("value_track_is_continuous", &Animation::value_track_is_continuous);
	ObjectTypeDB::bind_method("value_track_get_key_indices", &Animation::_value_track_get_key_indices);
	ObjectTypeDB::bind_method("method_track_get_key_indices", &Animation::_method_track_get_key_indices);
	ObjectTypeDB::bind_method("method_track_get_name", &Animation::method_track_get_name);
	ObjectTypeDB::bind_method("method_track_get_params", &Animation::method_track_get_params);
	ObjectTypeDB::bind_method("set_length", &Animation::set_length);
	ObjectTypeDB::bind_method("get_length", &Animation::get_length);
	ObjectTypeDB::bind_method("set_loop", &Animation::set_loop);
	ObjectTypeDB::bind_method("has_loop", &Animation::has_loop);
	ObjectTypeDB::bind_method("set_step", &Animation::set_step);
	ObjectTypeDB::bind_method("get_step", &Animation::get_step);
	ObjectTypeDB::bind_method("clear", &Animation::clear);

	ObjectTypeDB::bind_integer_constant(type, "TYPE_VALUE", TYPE_VALUE);
	ObjectTypeDB::bind_integer_constant(type, "TYPE_TRANSFORM", TYPE_TRANSFORM);
	ObjectTypeDB::bind_integer_constant(type, "TYPE_METHOD", TYPE_METHOD);
	ObjectTypeDB::bind_integer_constant(type, "INTERPOLATION_NEAREST", INTERPOLATION_NEAREST);
	ObjectTypeDB::bind_integer_constant(type, "INTERPOLATION_LINEAR", INTERPOLATION_LINEAR);
	ObjectTypeDB::bind_integer_constant(type, "INTERPOLATION_CUBIC", INTERPOLATION_CUBIC);
}

Animation::Animation() {
}

Animation::~Animation() {
	// The tracks are owned through raw pointers, so they are not freed along with the list and
	// have to be deleted one by one here.
	for (int i = 0; i < tracks.size(); i++)
		memdelete(tracks[i]);
}
