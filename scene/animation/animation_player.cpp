/*************************************************************************/
/*  animation_player.cpp                                                 */
/*************************************************************************/
// AnimationPlayer: the animation set, blend times, playback commands, the
// stored properties and the registration; the frame pass is in
// animation_player_process.cpp. See animation_player.h.
#include "scene/animation/animation_player.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"

// ---- the animation set ----

void AnimationPlayer::_ref_anim(const Ref<Animation> &p_anim) {
	// The same animation may sit in the set under several names, so uses are counted and the
	// "changed" signal is connected once, on the first use. Two names holding one resource give a
	// count of 2 and a single connection.
	if (used_anims.has(p_anim)) {
		used_anims[p_anim]++;
	} else {
		used_anims[p_anim] = 1;
		// The temporary Ref is there because p_anim is const while connect needs a handle it can
		// call through; both point to the same resource.
		Ref<Animation>(p_anim)->connect("changed", this, "_animation_changed");
	}
}

// Counterpart of _ref_anim: the call that takes the count to zero also disconnects the signal. It
// must run while the caller still holds the old animation, so the set calls it before overwriting
// or erasing a slot.
void AnimationPlayer::_unref_anim(const Ref<Animation> &p_anim) {
	ERR_FAIL_COND(!used_anims.has(p_anim));
	// n refers to the value inside used_anims, so the decrement is stored directly, and n must not
	// be touched after the erase below.
	int &n = used_anims[p_anim];
	n--;
	if (n == 0) {
		Ref<Animation>(p_anim)->disconnect("changed", this, "_animation_changed");
		used_anims.erase(p_anim);
	}
}

Error AnimationPlayer::add_animation(const StringName &p_name, const Ref<Animation> &p_animation) {
	// Names also serve as parts of stored properties and editor hints. A slash would break
	// "anims/<name>", since _set takes slice 1: "a/b" would come back as "a". A comma would split
	// the enum hint of "playback/play", and a bracket could collide with its "[stop]" entry.
	ERR_FAIL_COND_V(String(p_name).find("/")!=-1 || String(p_name).find(":")!=-1 || String(p_name).find(",")!=-1 || String(p_name).find("[")!=-1, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_animation.is_null(), ERR_INVALID_PARAMETER);

	if (animation_set.has(p_name)) {
		// The old animation is released first, because the next line overwrites the reference to
		// it. Adding the same animation again is fine: its count drops and is raised again by
		// _ref_anim below.
		_unref_anim(animation_set[p_name].animation);
		// Only the resource in the slot changes. The slot keeps its address and its next name, so
		// a cursor pointing at it stays valid and carries on with the new animation.
		animation_set[p_name].animation = p_animation;
		clear_caches();
	} else {
		AnimationData ad;
		ad.animation = p_animation;
		ad.name = p_name;
		animation_set[p_name] = ad;
	}
	_ref_anim(p_animation);
	return OK;
}

void AnimationPlayer::remove_animation(const StringName &p_name) {
	ERR_FAIL_COND(!animation_set.has(p_name));
	// Checked before stop_all, so a refused call leaves playback as it was.
	ERR_FAIL_COND(pass_depth > 0);
	// The current cursor and the fading ones hold pointers to AnimationData slots; stopping drops
	// them before the slot is erased.
	stop_all();
	_unref_anim(animation_set[p_name].animation);
	animation_set.erase(p_name);
	clear_caches();
}

void AnimationPlayer::rename_animation(const StringName &p_name, const StringName &p_new_name) {
	ERR_FAIL_COND(!animation_set.has(p_name));
	// The same names as add_animation: a name the set refuses on loading
	// would lose the animation when the scene is stored and read back.
	ERR_FAIL_COND(String(p_new_name).find("/")!=-1 || String(p_new_name).find(":")!=-1 || String(p_new_name).find(",")!=-1 || String(p_new_name).find("[")!=-1);
	ERR_FAIL_COND(animation_set.has(p_new_name));
	ERR_FAIL_COND(pass_depth > 0);

	stop_all();
	// The slot moves to the new key with its animation and next name. The set still holds the
	// resource once for this entry, so the use count is left alone.
	AnimationData ad = animation_set[p_name];
	ad.name = p_new_name;
	animation_set.erase(p_name);
	animation_set[p_new_name] = ad;

	// Changed pairs are gathered first and applied after the walk, so the map is not altered while
	// it is being iterated. Renaming "a" to "b" turns (a, idle) into (b, idle) and (a, a) into (b,
	// b), which is why both ends are tested independently.
	List<BlendKey> to_erase;
	Map<BlendKey, float> to_insert;
	for (Map<BlendKey, float>::Element *E = blend_times.front(); E; E = E->next()) {
		BlendKey bk = E->key();
		BlendKey new_bk = bk;
		bool erase = false;
		if (bk.from == p_name) {
			new_bk.from = p_new_name;
			erase = true;
		}
		if (bk.to == p_name) {
			new_bk.to = p_new_name;
			erase = true;
		}
		if (erase) {
			to_erase.push_back(bk);
			to_insert[new_bk] = E->get();
		}
	}
	while (to_erase.size()) {
		blend_times.erase(to_erase.front()->get());
		to_erase.pop_front();
	}
	while (to_insert.size()) {
		// Blend pairs may exist for names outside the set, so a pair already stored under the new
		// name is overwritten by the renamed one.
		blend_times[to_insert.front()->key()] = to_insert.front()->get();
		to_insert.erase(to_insert.front());
	}

	if (autoplay == String(p_name))
		autoplay = p_new_name;
	clear_caches();
}

bool AnimationPlayer::has_animation(const StringName &p_name) const {
	return animation_set.has(p_name);
}

Ref<Animation> AnimationPlayer::get_animation(const StringName &p_name) const {
	ERR_FAIL_COND_V(!animation_set.has(p_name), Ref<Animation>());
	return animation_set[p_name].animation;
}

void AnimationPlayer::get_animation_list(List<StringName> *p_animations) const {
	// Names are sorted as String, which makes the result independent of the order in which the map
	// keeps its StringName keys. The output list is appended to, not cleared.
	List<String> anims;
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next())
		anims.push_back(E->key());
	anims.sort();
	for (List<String>::Element *E = anims.front(); E; E = E->next())
		p_animations->push_back(E->get());
}

DVector<String> AnimationPlayer::_get_animation_list() const {
	List<StringName> animations;
	get_animation_list(&animations);
	DVector<String> ret;
	for (List<StringName>::Element *E = animations.front(); E; E = E->next())
		ret.push_back(E->get());
	return ret;
}

StringName AnimationPlayer::find_animation(const Ref<Animation> &p_animation) const {
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		if (E->get().animation == p_animation)
			return E->key();
	}
	return "";
}

// ---- blend times and chains ----

void AnimationPlayer::set_blend_time(const StringName &p_animation1, const StringName &p_animation2, float p_time) {
	// The names are not checked against the set. That lets pairs be loaded before their
	// animations, and lets "*" be stored as the wildcard that play looks up.
	ERR_FAIL_COND(p_time<0);
	BlendKey bk;
	bk.from = p_animation1;
	bk.to = p_animation2;
	// A zero is not stored, so play treats the pair as unset and goes on to the wildcards and the
	// default. An immediate cut for one call is asked for with a custom blend of 0 in play.
	if (p_time == 0)
		blend_times.erase(bk);
	else
		blend_times[bk] = p_time;
}

float AnimationPlayer::get_blend_time(const StringName &p_animation1, const StringName &p_animation2) const {
	BlendKey bk;
	bk.from = p_animation1;
	bk.to = p_animation2;
	if (blend_times.has(bk))
		return blend_times[bk];
	return 0;
}

void AnimationPlayer::animation_set_next(const StringName &p_animation, const StringName &p_next) {
	// The animation must already be in the set, but the next name need not be: play ignores a next
	// name that it cannot find.
	ERR_FAIL_COND(!animation_set.has(p_animation));
	animation_set[p_animation].next = p_next;
}

StringName AnimationPlayer::animation_get_next(const StringName &p_animation) const {
	if (!animation_set.has(p_animation))
		return StringName();
	return animation_set[p_animation].next;
}

void AnimationPlayer::set_default_blend_time(float p_default) {
	default_blend_time = p_default;
}

float AnimationPlayer::get_default_blend_time() const {
	return default_blend_time;
}

// ---- playback ----

void AnimationPlayer::play(const StringName &p_name, float p_custom_blend, float p_custom_scale, bool p_from_end) {
	StringName name = p_name;
	if (String(name) == "")
		name = playback.assigned;

	// Tested before any state changes, so an unknown name leaves the running animation, its fades
	// and the queue untouched.
	if (!animation_set.has(name)) {
		ERR_FAIL();
	}

	Playback &c = playback;
	// After stop there is no cursor, so the new animation starts without a fade. While one is
	// playing, even restarting the same animation goes through this fade logic.
	if (c.current.from) {
		float blend_time = 0;
		StringName from = c.current.from->name;
		// Zero counts as a custom value and means no fade for the outgoing animation; a negative
		// value asks for the stored times.
		if (p_custom_blend >= 0) {
			blend_time = p_custom_blend;
		} else {
			// Lookup goes from the exact pair to ("*", to), then (from, "*"), then the default.
			// With ("*", run) at 0.5, (walk, "*") at 0.3 and no exact pair, going from walk to run
			// takes 0.5.
			BlendKey bk;
			bk.from = from;
			bk.to = name;
			if (blend_times.has(bk)) {
				blend_time = blend_times[bk];
			} else {
				bk.from = "*";
				if (blend_times.has(bk)) {
					blend_time = blend_times[bk];
				} else {
					bk.from = from;
					bk.to = "*";
					if (blend_times.has(bk))
						blend_time = blend_times[bk];
				}
			}
		}
		// The custom value is tested again here so that an explicit 0 is not replaced by the
		// default.
		if (p_custom_blend < 0 && blend_time == 0 && default_blend_time)
			blend_time = default_blend_time;
		// Also screens out a negative default, which set_default_blend_time accepts. Without a
		// positive time the outgoing cursor is simply replaced below.
		if (blend_time > 0) {
			Blend b;
			// The cursor is copied with its position and speed scale, so the old animation can go
			// on from where it was while current is reused. Pushing at the back keeps the newest
			// fade last in the list.
			b.data = c.current;
			b.blend_time = b.blend_left = blend_time;
			c.blend.push_back(b);
		}
	}

	// This points into the map slot and is not a copy, so whatever erases a slot must stop
	// playback first, as remove_animation and rename_animation do.
	c.current.from = &animation_set[name];
	// Starting at the end does not reverse the direction; the caller supplies a negative scale for
	// that. For a 2 second animation the cursor starts at 2.
	c.current.pos = p_from_end ? c.current.from->animation->get_length() : 0;
	c.current.speed_scale = p_custom_scale;
	c.assigned = name;

	// A play call drops what was waiting, unless end_notify is set, in which case the rest of the
	// queue survives. This has to come before the chained animation is queued below, or that entry
	// would be wiped too.
	if (!end_notify)
		queued.clear();
	_set_process(true);
	// Must be set before queue is called below: queue would otherwise call play straight away, and
	// an animation whose next is itself would recurse without end.
	playing = true;

	if (is_inside_tree() && get_tree()->is_editor_hint())
		return; // chains are not followed while editing
	StringName next = animation_get_next(name);
	if (next != StringName() && animation_set.has(next))
		queue(next);
}

void AnimationPlayer::queue(const StringName &p_name) {
	// When nothing plays, the name goes through play and its existence check. When something
	// plays, the name is stored unchecked.
	if (!is_playing())
		play(p_name);
	else
		queued.push_back(p_name);
}

void AnimationPlayer::clear_queue() {
	queued.clear();
}

void AnimationPlayer::stop() {
	// Fading entries hold slot pointers just like the current cursor, so both are dropped
	// together. The assigned name remains, which lets play with an empty name or a seek pick the
	// animation up again.
	playback.blend.clear();
	playback.current.from = nullptr;
	_set_process(false);
	queued.clear();
	playing = false;
}

void AnimationPlayer::stop_all() {
	stop();
	_set_process(false);
}

bool AnimationPlayer::is_playing() const {
	return playing;
}

bool AnimationPlayer::is_valid() const {
	return playback.current.from != nullptr;
}

void AnimationPlayer::set_current_animation(const String &p_anim) {
	// While playing, the change goes through play with its default arguments, so stored blend
	// times apply and an empty name restarts the assigned animation. While stopped, an empty or
	// unknown name fails, and a valid one sets the cursor at 0 without starting processing.
	if (is_playing()) {
		play(p_anim);
	} else {
		ERR_FAIL_COND(!animation_set.has(p_anim));
		playback.current.pos = 0;
		playback.current.from = &animation_set[p_anim];
		playback.assigned = p_anim;
	}
}

String AnimationPlayer::get_current_animation() const {
	return playback.assigned;
}

void AnimationPlayer::seek(float p_time, bool p_update) {
	// After stop the cursor is gone, so it is rebuilt from the assigned name. If nothing was
	// assigned, or that animation is no longer in the set, the check below ends the call.
	if (!playback.current.from) {
		if (playback.assigned != StringName())
			set_current_animation(playback.assigned);
		ERR_FAIL_COND(!playback.current.from);
	}
	// NaN compares false with everything, so later range tests could not catch it once it is in
	// the position.
	ERR_FAIL_COND(Math::is_nan(p_time));
	playback.current.pos = p_time;
	// A pass of zero seconds applies the animation at the new position without moving on from it.
	if (p_update)
		_animation_process(0);
}

void AnimationPlayer::seek_delta(float p_time, float p_delta) {
	if (!playback.current.from) {
		if (playback.assigned != StringName())
			set_current_animation(playback.assigned);
		ERR_FAIL_COND(!playback.current.from);
	}
	// Example with a speed factor of 2 and a cursor scale of 1: p_time 1.0 and p_delta 0.5 put the
	// position at 0.5 and run a pass of 0.25 seconds, which covers 0.5 at double speed and ends at
	// 1.0.
	playback.current.pos = p_time - p_delta;
	// The division undoes the global factor that the pass applies; a factor of zero is left out
	// because it would give an infinite delta.
	if (speed_scale != 0.0)
		p_delta /= speed_scale;
	_animation_process(p_delta);
}

void AnimationPlayer::advance(float p_time) {
	_animation_process(p_time);
}

float AnimationPlayer::get_current_animation_pos() const {
	// After stop this reports an error and returns 0, although the number itself is still in the
	// cursor.
	ERR_FAIL_COND_V(!playback.current.from, 0);
	return playback.current.pos;
}

float AnimationPlayer::get_current_animation_length() const {
	ERR_FAIL_COND_V(!playback.current.from, 0);
	// The animation is not tested for null, because add_animation refuses null resources.
	return playback.current.from->animation->get_length();
}

// ---- settings ----

void AnimationPlayer::set_speed(float p_speed) {
	// Zero and negative factors are accepted; NaN is refused because it would spread into the
	// cursor positions.
	ERR_FAIL_COND(Math::is_nan(p_speed));
	speed_scale = p_speed;
}

float AnimationPlayer::get_speed() const {
	return speed_scale;
}

void AnimationPlayer::set_active(bool p_active) {
	if (active == p_active)
		return;
	active = p_active;
	// Forced because processing itself does not change. It keeps recording whether playback wants
	// frames, so a paused player resumes when it is made active again.
	_set_process(processing, true);
}

bool AnimationPlayer::is_active() const {
	return active;
}

void AnimationPlayer::set_autoplay(const String &p_name) {
	// Stored without a check, so it can be loaded before the animations; the name is looked up
	// when the node becomes ready.
	autoplay = p_name;
}

String AnimationPlayer::get_autoplay() const {
	return autoplay;
}

void AnimationPlayer::set_animation_process_mode(AnimationProcessMode p_mode) {
	if (animation_process_mode == p_mode)
		return;
	bool pr = processing;
	// Switched off while the old mode is still set, because _set_process acts on the callback of
	// the current mode alone. Changing the mode first would leave the old callback enabled.
	if (pr)
		_set_process(false);
	animation_process_mode = p_mode;
	if (pr)
		_set_process(true);
}

AnimationPlayer::AnimationProcessMode AnimationPlayer::get_animation_process_mode() const {
	return animation_process_mode;
}

void AnimationPlayer::set_root(const NodePath &p_root) {
	root = p_root;
	// Cached targets were resolved from the old root, so they have to be found again.
	clear_caches();
}

NodePath AnimationPlayer::get_root() const {
	return root;
}

// Keeps two things apart: processing is what playback wants, and the node callback is enabled just
// when active is true as well. Playing with active off gives processing true and the callback off.
// p_force reapplies the callback when active has changed but processing has not.
void AnimationPlayer::_set_process(bool p_process, bool p_force) {
	if (processing == p_process && !p_force)
		return;
	switch (animation_process_mode) {
		case ANIMATION_PROCESS_FIXED:
			set_fixed_process(p_process && active);
			break;
		case ANIMATION_PROCESS_IDLE:
			set_process(p_process && active);
			break;
	}
	processing = p_process;
}

void AnimationPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Playback may have been started before the node entered the tree; in that case the
			// callbacks are left on.
			if (!processing) {
				set_fixed_process(false);
				set_process(false);
			}
			clear_caches();
		} break;
		case NOTIFICATION_READY: {
			// Autoplay is skipped in the editor, and a name missing from the set is passed over
			// without an error.
			if (!get_tree()->is_editor_hint() && animation_set.has(autoplay))
				play(autoplay);
		} break;
		case NOTIFICATION_PROCESS: {
			// The mode and the flag are checked again here, so a callback enabled by something
			// other than _set_process does not advance the player.
			if (animation_process_mode == ANIMATION_PROCESS_IDLE && processing)
				_animation_process(get_process_delta_time());
		} break;
		case NOTIFICATION_FIXED_PROCESS: {
			if (animation_process_mode == ANIMATION_PROCESS_FIXED && processing)
				_animation_process(get_fixed_process_delta_time());
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Leaving the tree ends playback, so entering again does not resume it by itself.
			stop_all();
			clear_caches();
		} break;
	}
}

// ---- stored properties ----

bool AnimationPlayer::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;

	if (p_name == StringName("playback/speed") || p_name == StringName("speed")) {
		set_speed(p_value);
	} else if (p_name == StringName("playback/active")) {
		set_active(p_value);
	} else if (name.begins_with("playback/play")) {
		// The value is an animation name or the marker "[stop]". The two cannot be confused,
		// because the set refuses names with an opening bracket.
		String which = p_value;
		if (which == "[stop]")
			stop();
		else
			play(which);
	} else if (name.begins_with("anims/")) {
		String which = name.get_slice("/", 1);
		add_animation(which, p_value);
	} else if (name.begins_with("next/")) {
		String which = name.get_slice("/", 1);
		animation_set_next(which, p_value);
	} else if (p_name == StringName("blend_times")) {
		Array array = p_value;
		int len = array.size();
		// The array is a flat run of from, to and time, so its length must divide by three;
		// otherwise nothing is stored. ["walk", "run", 0.3, "*", "idle", 0.5] has length 6 and
		// gives two pairs, which are merged into those already present.
		ERR_FAIL_COND_V(len%3, false);
		for (int i = 0; i < len / 3; i++) {
			StringName from = array[i * 3 + 0];
			StringName to = array[i * 3 + 1];
			float time = array[i * 3 + 2];
			set_blend_time(from, to, time);
		}
	} else if (p_name == StringName("autoplay")) {
		autoplay = p_value;
	} else {
		// Returning false tells the caller that the name is not one of these properties.
		return false;
	}
	return true;
}

bool AnimationPlayer::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;

	if (name == "playback/speed") {
		r_ret = speed_scale;
	} else if (name == "playback/active") {
		r_ret = is_active();
	} else if (name == "playback/play") {
		// A player that is playing but not active also reads as "[stop]".
		if (is_active() && is_playing())
			r_ret = String(playback.assigned);
		else
			r_ret = "[stop]";
	} else if (name.begins_with("anims/")) {
		String which = name.get_slice("/", 1);
		r_ret = get_animation(which);
	} else if (name.begins_with("next/")) {
		String which = name.get_slice("/", 1);
		r_ret = animation_get_next(which);
	} else if (name == "blend_times") {
		Array array;
		// Writes the same triples that _set reads, so a stored array restores the same pairs.
		for (const Map<BlendKey, float>::Element *E = blend_times.front(); E; E = E->next()) {
			array.push_back(String(E->key().from));
			array.push_back(String(E->key().to));
			array.push_back(E->get());
		}
		r_ret = array;
	} else if (name == "autoplay") {
		r_ret = autoplay;
	} else {
		return false;
	}
	return true;
}

void AnimationPlayer::_get_property_list(List<PropertyInfo> *p_list) const {
	List<String> names;
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		// Each animation is listed before its own next entry. On loading in this order,
		// animation_set_next finds the name already in the set.
		p_list->push_back(PropertyInfo(Variant::OBJECT, "anims/" + String(E->key()), PROPERTY_HINT_RESOURCE_TYPE, "Animation", PROPERTY_USAGE_NOEDITOR));
		if (E->get().next != StringName())
			p_list->push_back(PropertyInfo(Variant::STRING, "next/" + String(E->key()), PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
		names.push_back(E->key());
	}
	names.sort();
	// The enum hint is one comma-separated string, for example "[stop],idle,run", with the names
	// sorted for display.
	String hint = "[stop]";
	for (List<String>::Element *E = names.front(); E; E = E->next())
		hint += "," + E->get();

	// Editor use alone, so the playing state is not saved with the scene; autoplay is what starts
	// an animation after loading.
	p_list->push_back(PropertyInfo(Variant::STRING, "playback/play", PROPERTY_HINT_ENUM, hint, PROPERTY_USAGE_EDITOR));
	p_list->push_back(PropertyInfo(Variant::BOOL, "playback/active", PROPERTY_HINT_NONE, ""));
	// The range limits the editor field; set_speed itself does not clamp.
	p_list->push_back(PropertyInfo(Variant::REAL, "playback/speed", PROPERTY_HINT_RANGE, "-64,64,0.01"));
	p_list->push_back(PropertyInfo(Variant::ARRAY, "blend_times", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::STRING, "autoplay", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
}

void AnimationPlayer::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	String pf = p_function;
	if (pf == "play" || pf == "remove_animation" || pf == "has_animation" || pf == "queue") {
		List<StringName> al;
		get_animation_list(&al);
		for (List<StringName>::Element *E = al.front(); E; E = E->next())
			r_options->push_back("\"" + String(E->get()) + "\"");
	}
	// The base class is asked for every function, so its own suggestions are added after the
	// names.
	Node::get_argument_options(p_function, p_idx, r_options);
}

// ---- registration ----

void AnimationPlayer::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("_node_removed", &AnimationPlayer::_node_removed);
	// Bound because _ref_anim connects the "changed" signal to this method by name.
	ObjectTypeDB::bind_method("_animation_changed", &AnimationPlayer::_animation_changed);
	ObjectTypeDB::bind_method("add_animation", &AnimationPlayer::add_animation);
	ObjectTypeDB::bind_method("remove_animation", &AnimationPlayer::remove_animation);
	ObjectTypeDB::bind_method("rename_animation", &AnimationPlayer::rename_animation);
	ObjectTypeDB::bind_method("has_animation", &AnimationPlayer::has_animation);
	ObjectTypeDB::bind_method("get_animation:Animation", &AnimationPlayer::get_animation);
	ObjectTypeDB::bind_method("get_animation_list", &AnimationPlayer::_get_animation_list);
	ObjectTypeDB::bind_method("set_blend_time", &AnimationPlayer::set_blend_time);
	ObjectTypeDB::bind_method("get_blend_time", &AnimationPlayer::get_blend_time);
	ObjectTypeDB::bind_method("set_default_blend_time", &AnimationPlayer::set_default_blend_time);
	ObjectTypeDB::bind_method("get_default_blend_time", &AnimationPlayer::get_default_blend_time);
	// These defaults repeat those in the header and have to be kept in step with them. A script
	// calling play with no arguments passes the empty name and so restarts the assigned animation.
	ObjectTypeDB::bind_method("play", &AnimationPlayer::play, "", -1, 1.0, false);
	ObjectTypeDB::bind_method("stop", &AnimationPlayer::stop);
	ObjectTypeDB::bind_method("stop_all", &AnimationPlayer::stop_all);
	ObjectTypeDB::bind_method("is_playing", &AnimationPlayer::is_playing);
	ObjectTypeDB::bind_method("set_current_animation", &AnimationPlayer::set_current_animation);
	ObjectTypeDB::bind_method("get_current_animation", &AnimationPlayer::get_current_animation);
	ObjectTypeDB::bind_method("queue", &AnimationPlayer::queue);
	ObjectTypeDB::bind_method("clear_queue", &AnimationPlayer::clear_queue);
	ObjectTypeDB::bind_method("set_active", &AnimationPlayer::set_active);
	ObjectTypeDB::bind_method("is_active", &AnimationPlayer::is_active);
	ObjectTypeDB::bind_method("set_speed", &AnimationPlayer::set_speed);
	ObjectTypeDB::bind_method("get_speed", &AnimationPlayer::get_speed);
	ObjectTypeDB::bind_method("set_autoplay", &AnimationPlayer::set_autoplay);
	ObjectTypeDB::bind_method("get_autoplay", &AnimationPlayer::get_autoplay);
	ObjectTypeDB::bind_method("set_root", &AnimationPlayer::set_root);
	ObjectTypeDB::bind_method("get_root", &AnimationPlayer::get_root);
	ObjectTypeDB::bind_method("seek", &AnimationPlayer::seek, false);
	ObjectTypeDB::bind_method("get_pos", &AnimationPlayer::get_current_animation_pos);
	ObjectTypeDB::bind_method("find_animation", &AnimationPlayer::find_animation);
	ObjectTypeDB::bind_method("clear_caches", &AnimationPlayer::clear_caches);
	ObjectTypeDB::bind_method("set_animation_process_mode", &AnimationPlayer::set_animation_process_mode);
	ObjectTypeDB::bind_method("get_animation_process_mode", &AnimationPlayer::get_animation_process_mode);
	ObjectTypeDB::bind_method("get_current_animation_pos", &AnimationPlayer::get_current_animation_pos);
	ObjectTypeDB::bind_method("get_current_animation_length", &AnimationPlayer::get_current_animation_length);
	ObjectTypeDB::bind_method("advance", &AnimationPlayer::advance);

	// The hint entries follow the enum order, Fixed as 0 and Idle as 1; reordering either one
	// alone would make the editor set the wrong mode. These three properties go through setters,
	// while the other stored ones are handled in _set and _get.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "playback/process_mode", PROPERTY_HINT_ENUM, "Fixed,Idle"), "set_animation_process_mode", "get_animation_process_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "playback/default_blend_time", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_default_blend_time", "get_default_blend_time");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "root/root"), "set_root", "get_root");

	ObjectTypeDB::add_signal(type, MethodInfo("finished"));
	ObjectTypeDB::add_signal(type, MethodInfo("animation_changed", PropertyInfo(Variant::STRING, "old_name"), PropertyInfo(Variant::STRING, "new_name")));

	ObjectTypeDB::bind_integer_constant(type, "ANIMATION_PROCESS_FIXED", ANIMATION_PROCESS_FIXED);
	ObjectTypeDB::bind_integer_constant(type, "ANIMATION_PROCESS_IDLE", ANIMATION_PROCESS_IDLE);
}

// Scalar members start from the initializers in the header. The two update arrays have none, and
// their size counters start at zero to mark them as empty.
AnimationPlayer::AnimationPlayer() {
}

AnimationPlayer::~AnimationPlayer() {
}
