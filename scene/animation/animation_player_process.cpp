/*************************************************************************/
/*  animation_player_process.cpp                                         */
/*************************************************************************/
// AnimationPlayer, the frame pass: cursors advanced, animations applied
// into the shared target caches with their fade weights, the blended
// results written back once. See animation_player.h for the call tree.
//
// Within one pass the first write to a target sets its value outright and
// every later write moves it toward the new value by the later writer's
// weight; the pass number (accum_pass) replaces clearing the accumulators.
//
// A property set during the pass may run code that clears the caches
// (a target leaving the tree, an edited animation): the clearing then
// waits for the end of the pass, so no cache pointer held by the pass goes
// stale, and every target is looked up by instance ID before it is used.
#include "scene/animation/animation_player.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/message_queue.h"
#include "scene/main/scene_tree.h"

#include <cmath>

// ---- target caches ----

void AnimationPlayer::clear_caches() {
	if (pass_depth > 0) {
		caches_cleared_in_pass = true;
		return;
	}
	node_cache_map.clear();
	for (Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next())
		E->get().node_cache.clear();
	cache_update_size = 0;
	cache_update_prop_size = 0;
}

void AnimationPlayer::_node_removed(Node *p_node) {
	clear_caches();
}

void AnimationPlayer::_animation_changed() {
	clear_caches();
}

void AnimationPlayer::_generate_node_caches(AnimationData *p_anim) {
	Node *parent = get_node(root);
	ERR_FAIL_COND(!parent);

	Animation *a = p_anim->animation.ptr();
	p_anim->node_cache.resize(a->get_track_count());

	for (int i = 0; i < a->get_track_count(); i++) {
		p_anim->node_cache[i] = nullptr;
		NodePath path = a->track_get_path(i);
		Ref<Resource> resource;
		Node *child = parent->get_node_and_resource(path, resource);
		ERR_CONTINUE(!child);

		uint32_t id = resource.is_valid() ? resource->get_instance_ID() : child->get_instance_ID();
		int bone_idx = -1;
		bool is_skeleton = child->is_type("Skeleton");
		// By text: a path read from a binary file may carry an empty property
		// that is not the empty name.
		if (String(path.get_property()) != "" && is_skeleton) {
			bone_idx = child->call("find_bone", String(path.get_property()));
			if (bone_idx == -1)
				continue; // a skeleton's property part names a bone
		}

		if (!child->is_connected("exit_tree", this, "_node_removed")) {
			Vector<Variant> binds;
			binds.push_back(child);
			child->connect("exit_tree", this, "_node_removed", binds, CONNECT_ONESHOT);
		}

		TrackNodeCacheKey key;
		key.id = id;
		key.bone_idx = bone_idx;
		if (!node_cache_map.has(key)) {
			TrackNodeCache &nc = node_cache_map[key];
			nc.node_id = child->get_instance_ID();
			nc.resource = resource;
		}
		TrackNodeCache *nc = &node_cache_map[key];
		p_anim->node_cache[i] = nc;

		if (a->track_get_type(i) == Animation::TYPE_TRANSFORM) {
			// Set by whichever transform track binds, so a value track of the
			// same node bound first does not leave the transforms without a
			// target.
			nc->spatial = child->is_type("Spatial");
			nc->skeleton = is_skeleton && bone_idx >= 0;
			nc->bone_idx = bone_idx;
		}
		if (a->track_get_type(i) == Animation::TYPE_VALUE && !nc->property_anim.has(path.get_property())) {
			TrackNodeCache::PropertyAnim pa;
			pa.prop = path.get_property();
			pa.object_id = resource.is_valid() ? resource->get_instance_ID() : child->get_instance_ID();
			nc->property_anim[path.get_property()] = pa;
		}
	}
}

// ---- applying one animation ----

void AnimationPlayer::_animation_process_animation(AnimationData *p_anim, float p_time, float p_delta, float p_interp, bool p_allow_discrete) {
	if (p_anim->node_cache.size() != p_anim->animation->get_track_count())
		_generate_node_caches(p_anim);
	ERR_FAIL_COND(p_anim->node_cache.size() != p_anim->animation->get_track_count());

	// Held for the pass: a setter run below may edit or drop the animation.
	Ref<Animation> anim = p_anim->animation;
	Animation *a = anim.ptr();
	const Vector<TrackNodeCache *> caches = p_anim->node_cache;
	bool can_call = is_inside_tree() && !get_tree()->is_editor_hint();

	for (int i = 0; i < caches.size() && i < a->get_track_count(); i++) {
		TrackNodeCache *nc = caches[i];
		if (!nc)
			continue;
		if (a->track_get_key_count(i) == 0)
			continue;

		switch (a->track_get_type(i)) {
			case Animation::TYPE_TRANSFORM: {
				if (!nc->spatial)
					continue;
				Vector3 loc;
				Quat rot;
				Vector3 scale;
				if (a->transform_track_interpolate(i, p_time, &loc, &rot, &scale) != OK)
					continue;
				if (nc->accum_pass != accum_pass) {
					ERR_CONTINUE(cache_update_size >= NODE_CACHE_UPDATE_MAX);
					cache_update[cache_update_size++] = nc;
					nc->accum_pass = accum_pass;
					nc->loc_accum = loc;
					nc->rot_accum = rot;
					nc->scale_accum = scale;
				} else {
					nc->loc_accum = nc->loc_accum.linear_interpolate(loc, p_interp);
					nc->rot_accum = nc->rot_accum.slerp(rot, p_interp);
					nc->scale_accum = nc->scale_accum.linear_interpolate(scale, p_interp);
				}
			} break;
			case Animation::TYPE_VALUE: {
				if (!nc->node_id)
					continue;
				Map<StringName, TrackNodeCache::PropertyAnim>::Element *E = nc->property_anim.find(a->track_get_path(i).get_property());
				ERR_CONTINUE(!E);
				TrackNodeCache::PropertyAnim *pa = &E->get();

				if (a->value_track_is_continuous(i) || p_delta == 0) {
					Variant value = a->value_track_interpolate(i, p_time);
					if (p_delta == 0 && value.get_type() == Variant::STRING)
						continue; // no string is made up between keys
					if (pa->accum_pass == accum_pass) {
						Variant blended;
						Variant::interpolate(pa->value_accum, value, p_interp, blended);
						pa->value_accum = blended;
					} else {
						ERR_CONTINUE(cache_update_prop_size >= NODE_CACHE_UPDATE_MAX);
						cache_update_prop[cache_update_prop_size++] = pa;
						pa->value_accum = value;
						pa->accum_pass = accum_pass;
					}
				} else if (p_allow_discrete) {
					List<int> indices;
					a->value_track_get_key_indices(i, p_time, p_delta, &indices);
					for (List<int>::Element *F = indices.front(); F; F = F->next()) {
						Object *object = ObjectDB::get_instance(pa->object_id);
						if (!object)
							break;
						object->set(pa->prop, a->track_get_key_value(i, F->get()));
					}
				}
			} break;
			case Animation::TYPE_METHOD: {
				if (!nc->node_id || p_delta == 0 || !p_allow_discrete)
					continue;
				List<int> indices;
				a->method_track_get_key_indices(i, p_time, p_delta, &indices);
				for (List<int>::Element *F = indices.front(); F; F = F->next()) {
					StringName method = a->method_track_get_name(i, F->get());
					Vector<Variant> params = a->method_track_get_params(i, F->get());
					int s = params.size();
					ERR_CONTINUE(s > 5);
					if (!can_call)
						continue;
					// By ID: the call runs at the next flush, when the node may be gone.
					MessageQueue::get_singleton()->push_call(nc->node_id, method, s >= 1 ? params[0] : Variant(), s >= 2 ? params[1] : Variant(), s >= 3 ? params[2] : Variant(), s >= 4 ? params[3] : Variant(), s >= 5 ? params[4] : Variant());
				}
			} break;
		}
	}
}

// ---- cursors ----

void AnimationPlayer::_animation_process_data(PlaybackData &cd, float p_delta, float p_blend) {
	float delta = p_delta * speed_scale * cd.speed_scale;
	float next_pos = cd.pos + delta;
	float len = cd.from->animation->get_length();
	bool loop = cd.from->animation->has_loop();
	bool is_current = &cd == &playback.current;
	// A NaN step (advance(NaN), a NaN custom speed, an infinite speed times
	// a zero step) or an infinite one into a loop, which has no place to
	// wrap to, leaves the cursor where it is instead of writing NaN values.
	ERR_FAIL_COND(Math::is_nan(next_pos) || (loop && Math::is_inf(next_pos)));

	if (!loop) {
		if (next_pos < 0)
			next_pos = 0;
		else if (next_pos > len)
			next_pos = len;
		bool backwards = delta < 0;
		delta = next_pos - cd.pos;
		// Only moving onto an edge reports the end, so a cursor resting there
		// does not report again.
		if (is_current) {
			if (!backwards && cd.pos < len && next_pos == len)
				end_notify = true;
			if (backwards && cd.pos > 0 && next_pos == 0)
				end_notify = true;
		}
	} else {
		// A looping animation without length has nowhere to wrap to.
		next_pos = len > 0 ? (float)Math::fposmod(next_pos, len) : 0;
	}
	cd.pos = next_pos;
	_animation_process_animation(cd.from, cd.pos, delta, p_blend, is_current);
}

void AnimationPlayer::_animation_process2(float p_delta) {
	Playback &c = playback;
	accum_pass++;

	float prev_blend = 1.0;
	int pop_count = 1;
	int pop = 0;
	for (List<Blend>::Element *E = c.blend.back(); E; E = E->prev()) {
		Blend &b = E->get();
		_animation_process_data(b.data, p_delta, prev_blend);
		prev_blend = 1.0 - b.blend_left / b.blend_time;
		b.blend_left -= std::fabs(speed_scale * p_delta);
		if (b.blend_left < 0)
			pop = pop_count;
		pop_count++;
	}
	while (pop--)
		c.blend.pop_back();

	_animation_process_data(c.current, p_delta, prev_blend);
}

// ---- write-back ----

void AnimationPlayer::_animation_update_transforms() {
	for (int i = 0; i < cache_update_size; i++) {
		TrackNodeCache *nc = cache_update[i];
		ERR_CONTINUE(nc->accum_pass!=accum_pass);
		Object *object = ObjectDB::get_instance(nc->node_id);
		if (!object || !nc->spatial)
			continue;
		Transform t;
		t.origin = nc->loc_accum;
		t.basis = Matrix3(nc->rot_accum);
		t.basis.scale(nc->scale_accum);
		if (nc->skeleton && nc->bone_idx >= 0)
			object->call("set_bone_pose", nc->bone_idx, t);
		else
			object->call("set_transform", t);
	}
	cache_update_size = 0;

	for (int i = 0; i < cache_update_prop_size; i++) {
		TrackNodeCache::PropertyAnim *pa = cache_update_prop[i];
		ERR_CONTINUE(pa->accum_pass!=accum_pass);
		Object *object = ObjectDB::get_instance(pa->object_id);
		if (object)
			object->set(pa->prop, pa->value_accum);
	}
	cache_update_prop_size = 0;
}

// ---- the frame pass ----

void AnimationPlayer::_animation_finished() {
	while (queued.size()) {
		String old = playback.assigned;
		StringName next = queued.front()->get();
		queued.pop_front();
		if (!animation_set.has(next)) {
			// A name that left the set (or never was in it) is dropped with
			// play's report, and the queue goes on.
			play(next);
			continue;
		}
		play(next);
		end_notify = false;
		emit_signal("animation_changed", old, String(playback.assigned));
		return;
	}
	playing = false;
	_set_process(false);
	end_notify = false;
	emit_signal("finished");
}

void AnimationPlayer::_animation_process(float p_delta) {
	if (!playback.current.from) {
		_set_process(false);
		return;
	}
	end_notify = false;
	pass_depth++;
	_animation_process2(p_delta);
	_animation_update_transforms();
	pass_depth--;
	if (pass_depth == 0 && caches_cleared_in_pass) {
		caches_cleared_in_pass = false;
		clear_caches();
	}
	// A setter run by the pass may have stopped the player.
	if (end_notify && playback.current.from)
		_animation_finished();
	end_notify = false;
}
