/*************************************************************************/
/*  animation_tree_player_process.cpp                                    */
/*************************************************************************/
// AnimationTreePlayer, the frame: the graph evaluated from the output with
// weights, time steps and filters, the reached animations applied into the
// track cache, the fed transforms written back; plus the cache rebuild and
// the animation sources read from a master AnimationPlayer.
//
// A call of _process_node evaluates one graph node with
//   w  the share of the final pose its branch contributes,
//   t  the time step (or the position, when seeking),
//   F  the filter of the nearest filtering node above (paths it takes),
//   r  the weight a filtered track gets (negative: 0),
// and returns the time left of the branch's main animation.
#include "scene/animation/animation_tree_player.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/math/transform.h"
#include "scene/animation/animation_player.h"

// Weights at or below this take no part.
static const float ATP_WEIGHT_EPSILON = 0.00001f;

// ---- evaluation ----

float AnimationTreePlayer::_process_node(const StringName &p_node, AnimationNode **r_prev_anim, float p_weight, float p_time, bool p_seek, const Filter *p_filter, float p_reverse_weight) {
	// An unknown name ends this branch with no time left and adds nothing to the frame's list.
	ERR_FAIL_COND_V(!node_map.has(p_node), 0);
	NodeBase *nb = node_map[p_node];

	switch (nb->type) {
		case NODE_OUTPUT: {
			NodeOut *on = static_cast<NodeOut *>(nb);
			// The walk starts with no filter, so tracks take the plain weight until a filtering
			// node is met.
			return _process_node(on->inputs[0].node, r_prev_anim, p_weight, p_time, p_seek);
		}
		case NODE_ANIMATION: {
			AnimationNode *an = static_cast<AnimationNode *>(nb);
			float rem = 0;
			if (!an->animation.is_null()) {
				// A seek sets the position and leaves a zero step, and the step is what the key
				// lookups in _process_animation receive. Otherwise the time moves on by the step.
				if (p_seek) {
					an->time = p_time;
					an->step = 0;
				} else {
					an->time += p_time;
					an->step = p_time;
				}
				float anim_size = an->animation->get_length();
				if (an->animation->has_loop()) {
					// A zero length would be a modulo by zero. With length 2, time 1.75 and step
					// 0.5, the sum 2.25 wraps to 0.25.
					if (anim_size)
						an->time = Math::fposmod(an->time, anim_size);
				} else if (an->time > anim_size) {
					an->time = anim_size;
				}

				// Time has already advanced, so an animation at zero weight keeps running and is
				// in step when its branch fades in again. The flag only stops its tracks from
				// being applied, method calls included.
				an->skip = true;
				for (List<AnimationNode::TrackRef>::Element *E = an->tref.front(); E; E = E->next()) {
					NodePath track_path = an->animation->track_get_path(E->get().local_track);
					// The filter is matched on the track's path as the animation stores it, before
					// any node lookup. A filtered track takes the reverse weight in place of the
					// branch weight, not multiplied with it.
					if (p_filter && p_filter->has(track_path))
						E->get().weight = p_reverse_weight < 0 ? 0 : p_reverse_weight;
					else
						E->get().weight = p_weight;
					if (E->get().weight > ATP_WEIGHT_EPSILON)
						an->skip = false;
				}
				// A looping animation reports the time left in the current pass, so this value
				// jumps up at each wrap. A source without an animation reports 0.
				rem = anim_size - an->time;
			}

			// The caller's pointer holds the tail of the list, and the first animation reached
			// becomes the head. This needs each source to be reached once: for A, B, A the final
			// reset of A's link would cut B off the list.
			if (!(*r_prev_anim))
				active_list = an;
			else
				(*r_prev_anim)->next = an;
			// The link still holds last frame's neighbour, so it has to be cleared for the list to
			// end here.
			an->next = nullptr;
			*r_prev_anim = an;
			return rem;
		}
		case NODE_ONESHOT: {
			OneShotNode *osn = static_cast<OneShotNode *>(nb);
			// An inactive one-shot is transparent: port 0 gets everything unchanged, and port 1 is
			// not evaluated, so its animations stand still.
			if (!osn->active)
				return _process_node(osn->inputs[0].node, r_prev_anim, p_weight, p_time, p_seek, p_filter, p_reverse_weight);

			if (p_seek)
				osn->time = p_time;
			if (osn->start)
				osn->time = 0;

			float blend;
			// Fade-in is tested first and wins when a short one-shot has both fades overlapping.
			// With fade_in 0.5 and time 0.125 the blend is 0.25; with fade_out 0.5 and remaining
			// 0.25 it is 0.5. In the starting frame remaining is still the value of an earlier
			// run, so the fade-out test leaves it out.
			if (osn->time < osn->fade_in) {
				blend = osn->fade_in > 0 ? osn->time / osn->fade_in : 0;
			} else if (!osn->start && osn->remaining < osn->fade_out) {
				blend = osn->fade_out ? osn->remaining / osn->fade_out : 1.0;
			} else {
				blend = 1.0;
			}

			float main_rem;
			float os_rem;
			// In mix mode the main branch keeps its full weight and the one-shot is added on top.
			// Otherwise the two shares add up to p_weight.
			float main_weight = osn->mix ? p_weight : (1.0 - blend) * p_weight;
			if (osn->filter.size()) {
				// Filtered paths stay with port 0. With p_weight 1, blend 0.25 and mix off, an
				// ordinary track gets 0.75 from port 0 and 0.25 from port 1, while a filtered one
				// gets 1 and, through the negative reverse weight, 0.
				main_rem = _process_node(osn->inputs[0].node, r_prev_anim, main_weight, p_time, p_seek, &osn->filter, p_weight);
				os_rem = _process_node(osn->inputs[1].node, r_prev_anim, p_weight * blend, p_time, p_seek, &osn->filter, -1);
			} else {
				main_rem = _process_node(osn->inputs[0].node, r_prev_anim, main_weight, p_time, p_seek);
				os_rem = _process_node(osn->inputs[1].node, r_prev_anim, p_weight * blend, p_time, p_seek);
			}

			// The branch's time left is taken only in the starting frame. After that this node
			// counts it down with its own steps.
			if (osn->start) {
				osn->remaining = os_rem;
				osn->start = false;
			}
			// A seek leaves the countdown alone, so it cannot end the one-shot.
			if (!p_seek) {
				osn->time += p_time;
				osn->remaining -= p_time;
				if (osn->remaining < 0)
					osn->active = false;
			}
			return MAX(main_rem, osn->remaining);
		}
		case NODE_MIX: {
			MixNode *mn = static_cast<MixNode *>(nb);
			float rem = _process_node(mn->inputs[0].node, r_prev_anim, p_weight, p_time, p_seek, p_filter, p_reverse_weight);
			// Port 1 is added without lowering port 0, so the weights can sum to more than
			// p_weight: amount 0.5 at weight 1 gives 1 and 0.5.
			_process_node(mn->inputs[1].node, r_prev_anim, p_weight * mn->amount, p_time, p_seek, p_filter, p_reverse_weight);
			return rem;
		}
		case NODE_BLEND2: {
			Blend2Node *bn = static_cast<Blend2Node *>(nb);
			float rem;
			if (bn->filter.size()) {
				// The node's own filter replaces the one from above. Filtered paths come from port
				// 0 at full p_weight, whatever the blend value is.
				rem = _process_node(bn->inputs[0].node, r_prev_anim, p_weight * (1.0 - bn->value), p_time, p_seek, &bn->filter, p_weight);
				_process_node(bn->inputs[1].node, r_prev_anim, p_weight * bn->value, p_time, p_seek, &bn->filter, -1);
			} else {
				// Without a filter of its own the node passes on the outer one and splits the
				// reverse weight like the plain weight. For values from 0 to 1 a negative reverse
				// weight does not turn positive, so it still gives 0.
				rem = _process_node(bn->inputs[0].node, r_prev_anim, p_weight * (1.0 - bn->value), p_time, p_seek, p_filter, p_reverse_weight * (1.0 - bn->value));
				_process_node(bn->inputs[1].node, r_prev_anim, p_weight * bn->value, p_time, p_seek, p_filter, p_reverse_weight * bn->value);
			}
			return rem;
		}
		case NODE_BLEND3: {
			Blend3Node *bn = static_cast<Blend3Node *>(nb);
			float rem;
			float blend = bn->value;
			// Port 1 is the centre; negative values blend towards port 0, positive ones towards
			// port 2. At -0.25, port 1 gets 0.75 of the weight and port 0 gets 0.25. The port on
			// the other side is not evaluated, so its time stands still.
			if (blend == 0) {
				rem = _process_node(bn->inputs[1].node, r_prev_anim, p_weight, p_time, p_seek, p_filter, p_reverse_weight);
			} else if (blend > 0) {
				rem = _process_node(bn->inputs[1].node, r_prev_anim, p_weight * (1.0 - blend), p_time, p_seek, p_filter, p_reverse_weight * (1.0 - blend));
				_process_node(bn->inputs[2].node, r_prev_anim, p_weight * blend, p_time, p_seek, p_filter, p_reverse_weight * blend);
			} else {
				rem = _process_node(bn->inputs[1].node, r_prev_anim, p_weight * (1.0 + blend), p_time, p_seek, p_filter, p_reverse_weight * (1.0 + blend));
				_process_node(bn->inputs[0].node, r_prev_anim, p_weight * -blend, p_time, p_seek, p_filter, p_reverse_weight * -blend);
			}
			return rem;
		}
		case NODE_BLEND4: {
			Blend4Node *bn = static_cast<Blend4Node *>(nb);
			// x blends ports 0 and 1, y blends ports 2 and 3, and each pair carries the whole
			// p_weight. A value of (0.25, 0.5) at weight 1 gives 0.75, 0.25, 0.5 and 0.5, so the
			// two pairs add up in the pose.
			float rem = _process_node(bn->inputs[0].node, r_prev_anim, p_weight * (1.0 - bn->value.x), p_time, p_seek, p_filter, p_reverse_weight * (1.0 - bn->value.x));
			_process_node(bn->inputs[1].node, r_prev_anim, p_weight * bn->value.x, p_time, p_seek, p_filter, p_reverse_weight * bn->value.x);
			float rem2 = _process_node(bn->inputs[2].node, r_prev_anim, p_weight * (1.0 - bn->value.y), p_time, p_seek, p_filter, p_reverse_weight * (1.0 - bn->value.y));
			_process_node(bn->inputs[3].node, r_prev_anim, p_weight * bn->value.y, p_time, p_seek, p_filter, p_reverse_weight * bn->value.y);
			return MAX(rem, rem2);
		}
		case NODE_TIMESCALE: {
			TimeScaleNode *tsn = static_cast<TimeScaleNode *>(nb);
			// A seek carries a position, not a step, so it passes unscaled.
			if (p_seek)
				return _process_node(tsn->inputs[0].node, r_prev_anim, p_weight, p_time, true, p_filter, p_reverse_weight);
			return _process_node(tsn->inputs[0].node, r_prev_anim, p_weight, p_time * tsn->scale, false, p_filter, p_reverse_weight);
		}
		case NODE_TIMESEEK: {
			TimeSeekNode *tsn = static_cast<TimeSeekNode *>(nb);
			// A negative position means no seek is pending. A pending one replaces this frame's
			// step or outer seek for the branch, and is cleared so that it acts once.
			if (tsn->seek_pos >= 0) {
				float res = _process_node(tsn->inputs[0].node, r_prev_anim, p_weight, tsn->seek_pos, true, p_filter, p_reverse_weight);
				tsn->seek_pos = -1;
				return res;
			}
			return _process_node(tsn->inputs[0].node, r_prev_anim, p_weight, p_time, p_seek);
		}
		case NODE_TRANSITION: {
			TransitionNode *tn = static_cast<TransitionNode *>(nb);
			if (tn->prev < 0) {
				float rem = _process_node(tn->inputs[tn->current].node, r_prev_anim, p_weight, p_time, p_seek, p_filter, p_reverse_weight);
				// The change starts early enough for the fade to fit into what is left: with xfade
				// 0.5 it starts once less than 0.5 remains. The old port still had full weight in
				// this frame; the fade begins with the next evaluation. After the last port comes
				// port 0.
				if (tn->input_data[tn->current].auto_advance && rem < tn->xfade) {
					tn->prev = tn->current;
					tn->current++;
					if (tn->current >= tn->inputs.size())
						tn->current = 0;
					tn->prev_xfading = tn->xfade;
					tn->switched = true;
				}
				return rem;
			}

			// This is the share of the outgoing port, falling from 1 to 0. With xfade 0.5 and
			// 0.125 left to fade, it gets 0.25 and the current port 0.75.
			float blend = tn->xfade ? (tn->prev_xfading / tn->xfade) : 1;
			float rem;
			// In the first frame after a switch the incoming branch is sought to 0, since it may
			// have stopped anywhere. An outer seek already gives it a position.
			if (!p_seek && tn->switched)
				rem = _process_node(tn->inputs[tn->current].node, r_prev_anim, p_weight * (1.0 - blend), 0, true, p_filter, p_reverse_weight * (1.0 - blend));
			else
				rem = _process_node(tn->inputs[tn->current].node, r_prev_anim, p_weight * (1.0 - blend), p_time, p_seek, p_filter, p_reverse_weight * (1.0 - blend));
			tn->switched = false;

			// During a seek the outgoing branch gets a zero step, holding its pose, and the fade
			// does not advance.
			if (p_seek) {
				_process_node(tn->inputs[tn->prev].node, r_prev_anim, p_weight * blend, 0, false, p_filter, p_reverse_weight * blend);
			} else {
				_process_node(tn->inputs[tn->prev].node, r_prev_anim, p_weight * blend, p_time, false, p_filter, p_reverse_weight * blend);
				tn->prev_xfading -= p_time;
				if (tn->prev_xfading < 0)
					tn->prev = -1;
			}
			return rem;
		}
		default:
			break;
	}
	return 0;
}

void AnimationTreePlayer::_process_animation(float p_delta) {
	// The graph check has to pass first: the recursive walks below rely on it to end. A pending
	// reset request survives this return.
	if (last_error != CONNECT_OK || !active)
		return;

	if (dirty_caches)
		_recompute_caches();

	active_list = nullptr;
	AnimationNode *prev = nullptr;
	// A reset takes the place of the normal step, so this frame's delta is not added after the
	// seek to 0.
	if (reset_request) {
		_process_node(out_name, &prev, 1.0, 0, true);
		reset_request = false;
	} else {
		_process_node(out_name, &prev, 1.0, p_delta);
	}

	if (dirty_caches) {
		// The rebuild found nothing to bind: nothing to apply either.
		return;
	}

	// Scale starts at 0 because it is summed as the offset from 1; the 1 is added back at the
	// write-back.
	for (Map<TrackKey, Track>::Element *E = track_map.front(); E; E = E->next()) {
		Track &t = E->get();
		t.loc = Vector3();
		t.rot = Quat();
		t.scale.x = t.scale.y = t.scale.z = 0;
		t.fed = false;
	}

	// Held for the frame: a setter run below may drop the graph's references.
	for (AnimationNode *anim_list = active_list; anim_list; anim_list = anim_list->next) {
		Ref<Animation> a = anim_list->animation;
		if (a.is_null() || anim_list->skip)
			continue;
		for (List<AnimationNode::TrackRef>::Element *E = anim_list->tref.front(); E; E = E->next()) {
			AnimationNode::TrackRef &tr = E->get();
			// The track indices date from the last cache rebuild, so they are checked against the
			// animation's present track count.
			if (!tr.track || tr.local_track < 0 || tr.weight < ATP_WEIGHT_EPSILON || tr.local_track >= a->get_track_count())
				continue;

			switch (a->track_get_type(tr.local_track)) {
				case Animation::TYPE_TRANSFORM: {
					Vector3 loc;
					Quat rot;
					Vector3 scale;
					a->transform_track_interpolate(tr.local_track, anim_list->time, &loc, &rot, &scale);
					// Transform tracks of all listed animations with the same target sum into one
					// Track. Scale 3 at weight 0.5 adds an offset of 1, which is written back as
					// 2.
					tr.track->loc += loc * tr.weight;
					scale.x -= 1.0;
					scale.y -= 1.0;
					scale.z -= 1.0;
					tr.track->scale += scale * tr.weight;
					// The weight turns the identity part of the way towards the key's rotation.
					// Rotations are multiplied in list order, and that order can change the
					// result.
					tr.track->rot = tr.track->rot * Quat().slerp(rot, tr.weight);
					tr.track->fed = true;
				} break;
				case Animation::TYPE_VALUE: {
					Object *object = ObjectDB::get_instance(tr.track->id);
					if (!object)
						break;
					// Weight only decides whether a value track takes part; the value itself is
					// not scaled. When several animations write one property, the last in the list
					// wins.
					if (a->value_track_is_continuous(tr.local_track)) {
						object->set(tr.track->property, a->value_track_interpolate(tr.local_track, anim_list->time));
					} else {
						List<int> indices;
						a->value_track_get_key_indices(tr.local_track, anim_list->time, anim_list->step, &indices);
						for (List<int>::Element *F = indices.front(); F; F = F->next()) {
							// The setter for the previous key may have freed the target, so it is
							// looked up again for each key.
							object = ObjectDB::get_instance(tr.track->id);
							if (!object)
								break;
							object->set(tr.track->property, a->track_get_key_value(tr.local_track, F->get()));
						}
					}
				} break;
				case Animation::TYPE_METHOD: {
					List<int> indices;
					a->method_track_get_key_indices(tr.local_track, anim_list->time, anim_list->step, &indices);
					for (List<int>::Element *F = indices.front(); F; F = F->next()) {
						Object *object = ObjectDB::get_instance(tr.track->id);
						if (!object)
							break;
						StringName method = a->method_track_get_name(tr.local_track, F->get());
						Vector<Variant> args = a->method_track_get_params(tr.local_track, F->get());
						// The call below passes five arguments, so a key with any other number is
						// reported and skipped.
						ERR_CONTINUE(args.size()!=5);
						object->call(method, args[0], args[1], args[2], args[3], args[4]);
					}
				} break;
			}
		}
	}

	// Only targets a transform track fed: a node that value or method
	// tracks reach keeps its own transform.
	for (Map<TrackKey, Track>::Element *E = track_map.front(); E; E = E->next()) {
		Track &t = E->get();
		if (!t.fed)
			continue;
		Object *object = ObjectDB::get_instance(t.id);
		if (!object)
			continue;
		Transform xform;
		xform.basis = Matrix3(t.rot);
		xform.origin = t.loc;
		t.scale.x += 1.0;
		t.scale.y += 1.0;
		t.scale.z += 1.0;
		// Only the basis is scaled, so the location is written as it was summed.
		xform.basis.scale(t.scale);
		// A bone index is set only when a Skeleton knew the bone, and the pose goes to that bone.
		// Otherwise the node itself moves, if it is a Spatial.
		if (t.bone_idx >= 0) {
			if (t.skeleton)
				object->call("set_bone_pose", t.bone_idx, xform);
		} else if (t.spatial) {
			object->call("set_transform", xform);
		}
	}
}

// ---- the track cache ----

AnimationTreePlayer::Track *AnimationTreePlayer::_find_track(const NodePath &p_path) {
	Node *parent = get_node(base_path);
	ERR_FAIL_COND_V(!parent, __null);

	Node *child = parent->get_node(p_path);
	// A track whose node is missing is left out of the cache with a warning; the animation's other
	// tracks still play.
	if (!child) {
		String err = "Animation track references unknown Node: '" + String(p_path) + "'.";
		WARN_PRINT(err.utf8().get_data());
		return nullptr;
	}

	int bone_idx = -1;
	StringName property;
	// By text: a path read from a binary file may carry an empty property
	// that is not the empty name.
	if (String(p_path.get_property()) != "") {
		// On a Skeleton the name is tried as a bone first. If there is no such bone, it is kept as
		// a property name.
		if (child->is_type("Skeleton"))
			bone_idx = child->call("find_bone", String(p_path.get_property()));
		if (bone_idx == -1)
			property = p_path.get_property();
	}

	TrackKey key;
	key.id = child->get_instance_ID();
	key.bone_idx = bone_idx;
	key.property = property;
	// Tracks of different animations that reach the same object, bone and property share one
	// entry, which is what lets their transforms blend.
	if (!track_map.has(key)) {
		Track tr;
		tr.id = key.id;
		tr.skeleton = child->is_type("Skeleton");
		tr.spatial = child->is_type("Spatial");
		tr.bone_idx = bone_idx;
		tr.property = property;
		track_map[key] = tr;
	}
	// The pointer is stored in the sources' track references. Map keeps its elements in place on
	// later inserts, so it holds until the map is cleared.
	return &track_map[key];
}

void AnimationTreePlayer::_recompute_caches() {
	// Clearing invalidates the Track pointers held by the sources. The walk from the output then
	// renews them for the same nodes that _process_node can reach.
	track_map.clear();
	_recompute_caches(out_name);
	dirty_caches = false;
}

void AnimationTreePlayer::_recompute_caches(const StringName &p_node) {
	ERR_FAIL_COND(!node_map.has(p_node));
	NodeBase *nb = node_map[p_node];

	if (nb->type == NODE_ANIMATION) {
		AnimationNode *an = static_cast<AnimationNode *>(nb);
		an->tref.clear();
		if (!an->animation.is_null()) {
			Ref<Animation> a = an->animation;
			for (int i = 0; i < a->get_track_count(); i++) {
				Track *tr = _find_track(a->track_get_path(i));
				if (!tr)
					continue;
				AnimationNode::TrackRef ref;
				ref.local_track = i;
				ref.track = tr;
				// _process_node fills in the weight on each evaluation, before the apply loop
				// reads it.
				ref.weight = 0;
				an->tref.push_back(ref);
			}
		}
	}
	for (int i = 0; i < nb->inputs.size(); i++)
		_recompute_caches(nb->inputs[i].node);
}

// ---- animation sources ----

void AnimationTreePlayer::_update_sources() {
	if (master == NodePath())
		return;
	if (!is_inside_tree())
		return;

	Node *m = get_node(master);
	if (!m) {
		// Forgetting the path means a bad master is reported once, and later calls return at the
		// top.
		master = NodePath();
		ERR_FAIL_COND(!m);
	}
	AnimationPlayer *ap = Object::cast_to<AnimationPlayer>(m);
	if (!ap) {
		master = NodePath();
		ERR_FAIL_COND(!ap);
	}

	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		if (E->get()->type == NODE_ANIMATION) {
			AnimationNode *an = static_cast<AnimationNode *>(E->get());
			// Sources without a master animation name keep the animation that was set on them
			// directly.
			if (an->from != "")
				an->animation = ap->get_animation(an->from);
		}
	}
}
