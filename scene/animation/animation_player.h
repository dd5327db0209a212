/*************************************************************************/
/*  animation_player.h                                                   */
/*************************************************************************/
// AnimationPlayer: plays named Animation resources on the nodes below its
// root path, cross-fading from the animation that played before.
//
// A frame pass (process notification, advance, seek with update) moves
// every playback cursor, applies each cursor's animation with its fade
// weight into shared target caches, writes the blended transforms and
// properties back once, and at the end of the current animation starts the
// next queued one or stops and emits "finished".
//
//   _animation_process            the frame pass
//     _animation_process2         the blending pass: fading cursors, newest
//       _animation_process_data   first, then the current one
//         _animation_process_animation   tracks into the caches; discrete
//                                        keys and method calls at once
//     _animation_update_transforms       write-back of what was fed
//
// Targets are named in the caches by instance ID and looked up before every
// use, so a target freed without leaving the tree (or while the player is
// outside it) is never written to. Transforms go to a node of class Spatial
// through its "set_transform" method and to a Skeleton bone through
// "set_bone_pose", so the player does not depend on the 3D node classes.
//
// Where the parts live:
//   animation_player.cpp ......... the set, commands, properties, registration
//   animation_player_process.cpp .. the frame pass and the target caches
// Main thread only.
#ifndef VARLO_SCENE_ANIMATION_ANIMATION_PLAYER_H
#define VARLO_SCENE_ANIMATION_ANIMATION_PLAYER_H

#include "core/math/transform.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"

/// Plays named animations on the nodes below its root.
class AnimationPlayer : public Node {
	OBJ_TYPE(AnimationPlayer, Node);

public:
	enum AnimationProcessMode : int {
		ANIMATION_PROCESS_FIXED,
		ANIMATION_PROCESS_IDLE,
	};

private:
	enum {
		NODE_CACHE_UPDATE_MAX = 1024,
	};

	struct TrackNodeCache {
		struct PropertyAnim {
			StringName prop;
			ObjectID object_id = 0; // where the property is set
			Variant value_accum;
			uint64_t accum_pass = 0;
		};

		Ref<Resource> resource; // kept alive by the cache
		ObjectID node_id = 0;
		bool spatial = false; // the node takes transforms
		bool skeleton = false; // the node is a Skeleton and bone_idx names a bone
		int bone_idx = -1;
		Vector3 loc_accum;
		Quat rot_accum;
		Vector3 scale_accum;
		uint64_t accum_pass = 0;
		Map<StringName, PropertyAnim> property_anim;
	};

	struct TrackNodeCacheKey {
		uint32_t id = 0;
		int bone_idx = -1;
		inline bool operator<(const TrackNodeCacheKey &p_right) const {
			if (id < p_right.id)
				return true;
			if (id > p_right.id)
				return false;
			return bone_idx < p_right.bone_idx;
		}
	};

	struct AnimationData {
		String name;
		StringName next;
		Vector<TrackNodeCache *> node_cache;
		Ref<Animation> animation;
	};

	struct PlaybackData {
		AnimationData *from = nullptr;
		float pos = 0;
		float speed_scale = 1.0;
	};

	struct Blend {
		PlaybackData data;
		float blend_time = 0;
		float blend_left = 0;
	};

	struct Playback {
		List<Blend> blend;
		PlaybackData current;
		StringName assigned;
	};

	struct BlendKey {
		StringName from;
		StringName to;
		bool operator<(const BlendKey &bk) const { return from == bk.from ? to < bk.to : from < bk.from; }
	};

	Map<TrackNodeCacheKey, TrackNodeCache> node_cache_map;
	TrackNodeCache *cache_update[NODE_CACHE_UPDATE_MAX];
	int cache_update_size = 0;
	TrackNodeCache::PropertyAnim *cache_update_prop[NODE_CACHE_UPDATE_MAX];
	int cache_update_prop_size = 0;
	Map<Ref<Animation>, int> used_anims;

	uint64_t accum_pass = 1;
	float speed_scale = 1.0;
	float default_blend_time = 0;

	Map<StringName, AnimationData> animation_set;
	Map<BlendKey, float> blend_times;

	Playback playback;
	List<StringName> queued;
	bool end_notify = false;

	String autoplay;
	AnimationProcessMode animation_process_mode = ANIMATION_PROCESS_IDLE;
	bool processing = false;
	bool active = true;
	NodePath root = NodePath("..");
	bool playing = false;

	// Passes under way (a setter run by a pass may start another). Clearing
	// the caches waits for the last one to end, and the set keeps its slots
	// meanwhile: the pass holds pointers into both.
	int pass_depth = 0;
	bool caches_cleared_in_pass = false;

	TrackNodeCache *_generate_node_cache_track(Node *p_parent, const NodePath &p_path, bool p_transform, bool p_value);
	void _generate_node_caches(AnimationData *p_anim);
	void _animation_process_animation(AnimationData *p_anim, float p_time, float p_delta, float p_interp, bool p_allow_discrete = true);
	void _animation_process_data(PlaybackData &cd, float p_delta, float p_blend);
	void _animation_process2(float p_delta);
	void _animation_update_transforms();
	void _animation_process(float p_delta);
	// The end of the current animation: the next queued one that exists,
	// or the end of playback.
	void _animation_finished();

	void _node_removed(Node *p_node);
	void _animation_changed();
	void _ref_anim(const Ref<Animation> &p_anim);
	void _unref_anim(const Ref<Animation> &p_anim);

	void _set_process(bool p_process, bool p_force = false);

	DVector<String> _get_animation_list() const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Adds or replaces a named animation.
	Error add_animation(const StringName &p_name, const Ref<Animation> &p_animation);
	/// Stops everything and removes a named animation.
	void remove_animation(const StringName &p_name);
	/// Renames an animation with its blend pairs and autoplay name.
	void rename_animation(const StringName &p_name, const StringName &p_new_name);
	/// Whether the set holds the name.
	bool has_animation(const StringName &p_name) const;
	/// The stored animation (shared); null when missing.
	Ref<Animation> get_animation(const StringName &p_name) const;
	/// Appends every name, sorted.
	void get_animation_list(List<StringName> *p_animations) const;
	/// The first name holding this very animation; empty when none.
	StringName find_animation(const Ref<Animation> &p_animation) const;

	/// Blend time of an ordered pair; 0 removes the pair.
	void set_blend_time(const StringName &p_animation1, const StringName &p_animation2, float p_time);
	/// The stored blend time of exactly this pair, 0 when unset.
	float get_blend_time(const StringName &p_animation1, const StringName &p_animation2) const;
	/// The animation that follows p_animation.
	void animation_set_next(const StringName &p_animation, const StringName &p_next);
	/// The stored next name.
	StringName animation_get_next(const StringName &p_animation) const;
	/// The blend time used when no pair applies.
	void set_default_blend_time(float p_default);
	/// The default blend time.
	float get_default_blend_time() const;

	/// Starts an animation; the empty name restarts the assigned one.
	void play(const StringName &p_name = StringName(), float p_custom_blend = -1, float p_custom_scale = 1.0, bool p_from_end = false);
	/// Plays at once when stopped, else after the current one.
	void queue(const StringName &p_name);
	/// Empties the queue.
	void clear_queue();
	/// Stops playback; the assigned name and the position stay.
	void stop();
	/// stop, with processing off.
	void stop_all();
	/// Whether an animation plays.
	bool is_playing() const;
	/// Whether there is a current cursor.
	bool is_valid() const;
	/// Plays when playing, else only assigns.
	void set_current_animation(const String &p_anim);
	/// The assigned name.
	String get_current_animation() const;
	/// Sets the position; with p_update applies it at once.
	void seek(float p_time, bool p_update = false);
	/// Positions so that a pass over p_delta ends at p_time, and runs it.
	void seek_delta(float p_time, float p_delta);
	/// One frame pass of p_time seconds.
	void advance(float p_time);
	/// The current position; 0 without a cursor.
	float get_current_animation_pos() const;
	/// The current animation's length; 0 without a cursor.
	float get_current_animation_length() const;

	/// Global speed factor; negative plays backwards.
	void set_speed(float p_speed);
	/// The speed factor.
	float get_speed() const;
	/// Whether processing may run; the playback state stays.
	void set_active(bool p_active);
	/// The active flag.
	bool is_active() const;
	/// The animation to play when the node becomes ready.
	void set_autoplay(const String &p_name);
	/// The autoplay name.
	String get_autoplay() const;
	/// Which notification advances the player.
	void set_animation_process_mode(AnimationProcessMode p_mode);
	/// The process mode.
	AnimationProcessMode get_animation_process_mode() const;
	/// The node track paths start from; clears the caches.
	void set_root(const NodePath &p_root);
	/// The root path.
	NodePath get_root() const;
	/// Drops every target cache; the next pass rebuilds them.
	void clear_caches();

	/// The animation names for the name arguments, quoted.
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	AnimationPlayer();
	~AnimationPlayer();
};

#endif // VARLO_SCENE_ANIMATION_ANIMATION_PLAYER_H
