/*************************************************************************/
/*  animation.h                                                          */
/*************************************************************************/
// Animation: keyed tracks over node paths, the data the animation player,
// the animation tree and scripts play and edit.
//
// A track is a transform track (location, rotation, scale keys), a value
// track (Variant keys set on a property) or a method track (calls with
// arguments). Keys of a track are always sorted by time with unique times:
// every insertion goes through _insert, and keys read from a file are
// sorted (a duplicate time refuses the whole set), so lookups are binary
// searches (_find).
//
// Every key carries a transition: 0 holds the key's value until the next
// key, 1 interpolates plainly, anything else reshapes the fraction through
// Math::ease.
//
// Where the parts live:
//   animation.cpp .......... tracks, keys, the stored form, registration
//   animation_sample.cpp ... sampling, key windows, transform-key reduction
// Main thread only; nothing locks.
#ifndef VARLO_SCENE_RESOURCES_ANIMATION_H
#define VARLO_SCENE_RESOURCES_ANIMATION_H

#include "core/dvector.h"
#include "core/list.h"
#include "core/math/quat.h"
#include "core/math/vector3.h"
#include "core/path_db.h"
#include "core/resource.h"

/// Keyed tracks over node paths.
class Animation : public Resource {
	OBJ_TYPE(Animation, Resource);

public:
	enum TrackType : int {
		TYPE_VALUE,
		TYPE_TRANSFORM,
		TYPE_METHOD,
	};

	enum InterpolationType : int {
		INTERPOLATION_NEAREST,
		INTERPOLATION_LINEAR,
		INTERPOLATION_CUBIC,
	};

	/// What every key has.
	struct Key {
		float transition = 1.0;
		float time = 0;
	};

	/// The value of a transform key. An absent scale is the unit scale: a
	/// zero scale would collapse the node.
	struct TransformKey {
		Vector3 loc;
		Quat rot;
		Vector3 scale = Vector3(1, 1, 1);
	};

	template <class T>
	struct TKey : public Key {
		T value;
	};

	/// A call at a time.
	struct MethodKey : public Key {
		StringName method;
		Vector<Variant> params;
	};

private:
	struct Track {
		TrackType type;
		InterpolationType interpolation = INTERPOLATION_LINEAR;
		NodePath path;
		// The key the last sample started from: playback samples move
		// forward in small steps, so the next one usually starts there too
		// and needs no search. Only a guess, checked before it is used.
		mutable int sample_hint = 0;
		// How many keys lie at or before the length, for the key count and
		// length it was found with; the stored form, which may rewrite the
		// times of as many keys, clears it.
		mutable int sample_len = 0;
		mutable int sample_len_count = -1;
		mutable float sample_len_length = 0;
		virtual ~Track() {}
	};

	struct TransformTrack : public Track {
		Vector<TKey<TransformKey> > transforms;
		TransformTrack() { type = TYPE_TRANSFORM; }
	};

	struct ValueTrack : public Track {
		bool continuous = true;
		Vector<TKey<Variant> > values;
		ValueTrack() { type = TYPE_VALUE; }
	};

	struct MethodTrack : public Track {
		Vector<MethodKey> methods;
		MethodTrack() { type = TYPE_METHOD; }
	};

	Vector<Track *> tracks;
	float length = 1.0;
	float step = 0.1;
	bool loop = false;

	// Sorted insertion; an equal time replaces the key. Returns its index.
	template <class K>
	int _insert(float p_time, Vector<K> &p_keys, const K &p_value);
	// Index of the last key at or before p_time; -1 before the first, -2
	// for no keys.
	template <class K>
	int _find(const Vector<K> &p_keys, float p_time) const;
	template <class K>
	void _clear(Vector<K> &p_keys) { p_keys.clear(); }
	// Key p_key_idx of track p_track, whatever its type; null after the
	// index report.
	const Key *_get_key(int p_track, int p_key_idx) const;

	// Sampling of one key vector (animation_sample.cpp).
	template <class K>
	K _interpolate(const Vector<TKey<K> > &p_keys, float p_time, InterpolationType p_interp, bool *p_ok, const Track *p_track) const;
	// As _find, trying *r_hint first; leaves there what it found.
	template <class K>
	int _find_hinted(const Vector<K> &p_keys, float p_time, int *r_hint) const;
	Vector3 _interpolate(const Vector3 &p_a, const Vector3 &p_b, float p_c) const;
	Quat _interpolate(const Quat &p_a, const Quat &p_b, float p_c) const;
	Variant _interpolate(const Variant &p_a, const Variant &p_b, float p_c) const;
	TransformKey _interpolate(const TransformKey &p_a, const TransformKey &p_b, float p_c) const;
	Vector3 _cubic_interpolate(const Vector3 &p_pre_a, const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_post_b, float p_c) const;
	Quat _cubic_interpolate(const Quat &p_pre_a, const Quat &p_a, const Quat &p_b, const Quat &p_post_b, float p_c) const;
	Variant _cubic_interpolate(const Variant &p_pre_a, const Variant &p_a, const Variant &p_b, const Variant &p_post_b, float p_c) const;
	TransformKey _cubic_interpolate(const TransformKey &p_pre_a, const TransformKey &p_a, const TransformKey &p_b, const TransformKey &p_post_b, float p_c) const;

	template <class K>
	void _track_get_key_indices_in_range(const Vector<K> &p_keys, float from_time, float to_time, List<int> *p_indices) const;
	// The window swept by a step, wrapped or clamped, handed to the range
	// collector; p_wrap_always wraps both ends (value tracks) rather than
	// only ends outside 0..length (method tracks).
	template <class K>
	void _track_get_key_indices(const Vector<K> &p_keys, float p_time, float p_delta, bool p_wrap_always, List<int> *p_indices) const;

	bool _transform_track_optimize_key(const TKey<TransformKey> &t0, const TKey<TransformKey> &t1, const TKey<TransformKey> &t2, float p_alowed_linear_err, float p_alowed_angular_err, float p_max_optimizable_angle);
	void _transform_track_optimize(int p_idx, float p_alowed_linear_err, float p_alowed_angular_err, float p_max_optimizable_angle);

	// Script-facing forms of the sampling queries.
	Array _transform_track_interpolate(int p_track, float p_time) const;
	DVector<int> _value_track_get_key_indices(int p_track, float p_time, float p_delta) const;
	DVector<int> _method_track_get_key_indices(int p_track, float p_time, float p_delta) const;

	// The stored form, per track type; each checks the whole value before
	// it changes anything.
	bool _set_transform_keys(TransformTrack *p_track, const Variant &p_value);
	bool _set_value_keys(ValueTrack *p_track, const Variant &p_value);
	bool _set_method_keys(int p_track, const Variant &p_value);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	/// Declares "anm" as the file extension of the type.
	static void register_custom_data_to_otdb();
	/// "anm".
	virtual String get_base_extension() const override { return "anm"; }

	/// Creates a track at p_at_pos (appends when out of range); the position
	/// used, or -1 for an unknown type.
	int add_track(TrackType p_type, int p_at_pos = -1);
	/// Destroys a track with its keys.
	void remove_track(int p_track);
	/// The number of tracks.
	int get_track_count() const;
	/// The type of a track; TYPE_TRANSFORM after a report when out of range.
	TrackType track_get_type(int p_track) const;
	/// Sets the node path a track aims at.
	void track_set_path(int p_track, const NodePath &p_path);
	/// The node path of a track.
	NodePath track_get_path(int p_track) const;
	/// The first track aimed at p_path, or -1.
	int find_track(const NodePath &p_path) const;
	/// Swaps a track with the next one (towards the end).
	void track_move_up(int p_track);
	/// Swaps a track with the previous one (towards the start).
	void track_move_down(int p_track);
	/// Sets how a track interpolates; values outside the enum are refused.
	void track_set_interpolation_type(int p_track, InterpolationType p_interp);
	/// How a track interpolates.
	InterpolationType track_get_interpolation_type(int p_track) const;

	/// Inserts a transform key with transition 1; its index, or -1.
	int transform_track_insert_key(int p_track, float p_time, const Vector3 p_loc, const Quat &p_rot = Quat(), const Vector3 &p_scale = Vector3(1, 1, 1));
	/// Inserts a key of the track's type built from p_value (a dictionary
	/// for transform and method tracks).
	void track_insert_key(int p_track, float p_time, const Variant &p_value, float p_transition = 1);
	/// Removes the key at p_idx.
	void track_remove_key(int p_track, int p_idx);
	/// Removes the key at exactly p_pos.
	void track_remove_key_at_pos(int p_track, float p_pos);
	/// Key at or before p_time (exactly at it with p_exact), or -1.
	int track_find_key(int p_track, float p_time, bool p_exact = false) const;
	/// The number of keys; -1 out of range.
	int track_get_key_count(int p_track) const;
	/// A key's value (a dictionary for transform and method keys).
	Variant track_get_key_value(int p_track, int p_key_idx) const;
	/// A key's time; -1 out of range.
	float track_get_key_time(int p_track, int p_key_idx) const;
	/// A key's transition; -1 out of range.
	float track_get_key_transition(int p_track, int p_key_idx) const;
	/// Replaces a key's value; time and order stay.
	void track_set_key_value(int p_track, int p_key_idx, const Variant &p_value);
	/// Sets a key's transition.
	void track_set_key_transition(int p_track, int p_key_idx, float p_transition);
	/// Copies one transform key into the non-null outputs.
	Error transform_track_get_key(int p_track, int p_key, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const;

	/// Samples a transform track; ERR_UNAVAILABLE when no key is at or
	/// before the length (outputs untouched).
	Error transform_track_interpolate(int p_track, float p_time, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const;
	/// Samples a value track; nil when nothing can be sampled.
	Variant value_track_interpolate(int p_track, float p_time) const;
	/// Appends the keys swept by a step ending at p_time.
	void value_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	/// Whether a value track interpolates (true) or fires its keys.
	void value_track_set_continuous(int p_track, bool p_continuous);
	/// The continuous flag of a value track.
	bool value_track_is_continuous(int p_track) const;
	/// Appends the keys swept by a step ending at p_time.
	void method_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	/// The method a key calls.
	StringName method_track_get_name(int p_track, int p_key_idx) const;
	/// The arguments a key passes.
	Vector<Variant> method_track_get_params(int p_track, int p_key_idx) const;

	/// Length in seconds; a negative length is refused.
	void set_length(float p_length);
	/// Length in seconds.
	float get_length() const;
	/// Whether players loop the animation.
	void set_loop(bool p_enabled);
	/// The loop flag.
	bool has_loop() const;
	/// A stored setting (editing step).
	void set_step(float p_step);
	/// The step setting.
	float get_step() const;
	/// Destroys every track; length 1, no loop; step stays.
	void clear();

	/// Removes transform keys that interpolation would restore within the
	/// tolerances (relative distance, fraction of a half turn, largest angle).
	void optimize(float p_allowed_linear_err, float p_allowed_angular_err, float p_angle_max);

	Animation();
	~Animation();
};

// The sampling side (animation_sample.cpp) searches the same key lists.
template <class K>
inline int Animation::_find(const Vector<K> &p_keys, float p_time) const {
	int len = p_keys.size();
	if (len == 0)
		return -2;
	const K *keys = p_keys.ptr();
	int low = 0;
	int high = len - 1;
	int middle = 0;
	while (low <= high) {
		middle = (low + high) / 2;
		if (keys[middle].time == p_time)
			return middle;
		if (keys[middle].time > p_time)
			high = middle - 1;
		else
			low = middle + 1;
	}
	if (p_time < keys[middle].time)
		middle--;
	return middle;
}

#endif // VARLO_SCENE_RESOURCES_ANIMATION_H
