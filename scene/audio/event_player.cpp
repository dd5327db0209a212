/*************************************************************************/
/*  event_player.cpp                                                     */
/*************************************************************************/
#include "scene/audio/event_player.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "servers/audio_server.h"

// Plays an event stream from the scene tree through a playback object that the stream creates. The
// node keeps its own copy of the loop, pause, volume, scale and per-channel settings. Setters
// store the value and forward it if a playback exists, and set_stream hands the stored set to each
// new playback, so settings can precede the stream and outlive it. Starting and stopping also need
// the node to be inside the tree. The public calls check first that they run on the main thread
// and otherwise fail with a neutral result. The last method exposes them to scripts and the
// editor.
EventPlayer::EventPlayer() {
	// set_stream copies these values into each new playback, so they need a usable level before
	// anyone sets one; 1.0 is unchanged gain, or 0 dB.
	for (int i = 0; i < MAX_CHANNELS; i++)
		channel_volume[i] = 1.0;
}

void EventPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// Autoplay is considered only here, on entering the tree, and is skipped under the
			// editor hint so that a scene open for editing does not start playing.
			if (playback.is_valid() && autoplay && !get_tree()->is_editor_hint())
				play();
			break;
		case NOTIFICATION_EXIT_TREE:
			// Works only while is_inside_tree() still holds during this notification, since stop()
			// returns early otherwise.
			stop();
			break;
	}
}

// Swaps the stream and its playback together. The new playback is configured but not started, even
// if the old one was playing; a null stream leaves the node without a playback and its settings
// intact.
void EventPlayer::set_stream(const Ref<EventStream> &p_stream) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// Must come before the swap: stop() acts on the current playback member, which is replaced
	// below.
	stop();
	stream = p_stream;
	if (stream.is_valid())
		playback = stream->instance_playback();
	else
		playback = Ref<EventStreamPlayback>();
	// Covers both a null stream and a stream that returned no playback.
	if (playback.is_null())
		return;
	playback->set_loop(loops);
	playback->set_paused(paused);
	playback->set_volume(volume);
	// Pushed with the rest: a new playback used to keep its own scales
	// while the getters reported the node's.
	playback->set_pitch_scale(pitch_scale);
	playback->set_tempo_scale(tempo_scale);
	// The smaller count bounds the loop on both sides: it neither reads past channel_volume nor
	// addresses channels the stream lacks. A stream with 4 channels gets only the first 4 stored
	// values.
	const int channels = MIN(stream->get_channel_count(), int(MAX_CHANNELS));
	for (int i = 0; i < channels; i++)
		playback->set_channel_volume(i, channel_volume[i]);
}

Ref<EventStream> EventPlayer::get_stream() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), Ref<EventStream>());
	return stream;
}

// Does nothing without a playback, but being outside the tree is reported as an error.
void EventPlayer::play() {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_COND(!is_inside_tree());
	if (playback.is_null())
		return;
	if (playback->is_playing()) {
		AudioServerLock lock;
		stop();
	}
	// Held until the function returns, so the playback is started under the lock.
	AudioServerLock lock;
	playback->play();
}

// Unlike play(), being outside the tree is no error here, which lets set_stream call this at any
// time.
void EventPlayer::stop() {
	ERR_FAIL_COND(!audio_on_main_thread());
	if (!is_inside_tree() || playback.is_null())
		return;
	AudioServerLock lock;
	playback->stop();
}

bool EventPlayer::is_playing() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return playback.is_valid() && playback->is_playing();
}

void EventPlayer::set_paused(bool p_paused) {
	ERR_FAIL_COND(!audio_on_main_thread());
	paused = p_paused;
	if (playback.is_valid())
		playback->set_paused(paused);
}

bool EventPlayer::is_paused() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return paused;
}

void EventPlayer::set_loop(bool p_enable) {
	ERR_FAIL_COND(!audio_on_main_thread());
	loops = p_enable;
	if (playback.is_valid())
		playback->set_loop(loops);
}

bool EventPlayer::has_loop() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return loops;
}

void EventPlayer::set_volume(float p_volume) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// A rejected value leaves both the stored volume and the playback as they were.
	ERR_FAIL_COND(!EventStreamPlayback::is_volume(p_volume));
	volume = p_volume;
	if (playback.is_valid())
		playback->set_volume(volume);
}

float EventPlayer::get_volume() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return volume;
}

void EventPlayer::set_pitch_scale(float p_pitch_scale) {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_COND(!EventStreamPlayback::is_pitch_scale(p_pitch_scale));
	pitch_scale = p_pitch_scale;
	if (playback.is_valid())
		playback->set_pitch_scale(pitch_scale);
}

float EventPlayer::get_pitch_scale() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return pitch_scale;
}

void EventPlayer::set_tempo_scale(float p_tempo_scale) {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_COND(!EventStreamPlayback::is_tempo_scale(p_tempo_scale));
	tempo_scale = p_tempo_scale;
	if (playback.is_valid())
		playback->set_tempo_scale(tempo_scale);
}

float EventPlayer::get_tempo_scale() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return tempo_scale;
}

void EventPlayer::set_volume_db(float p_db) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// Anything below -79 dB becomes exact silence instead of a tiny gain: -79.5 stores 0 and reads
	// back as -80, while -20 stores about 0.1.
	if (p_db < -79)
		set_volume(0);
	else
		set_volume(Math::db2linear(p_db));
}

float EventPlayer::get_volume_db() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	// Zero has no finite decibel value, so silence is reported as -80, the bottom of the
	// property's range.
	if (volume == 0)
		return -80;
	return Math::linear2db(volume);
}

String EventPlayer::get_stream_name() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), String());
	if (stream.is_null())
		return "<No Stream>";
	return stream->get_name();
}

int EventPlayer::get_loop_count() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return playback.is_valid() ? playback->get_loop_count() : 0;
}

float EventPlayer::get_pos() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return playback.is_valid() ? playback->get_pos() : 0;
}

void EventPlayer::seek_pos(float p_time) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// Without a playback the request is dropped; no position is remembered for a later stream.
	if (playback.is_valid())
		playback->seek_pos(p_time);
}

float EventPlayer::get_length() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	// Asked of the stream, not the playback, so it does not depend on playback state.
	return stream.is_valid() ? stream->get_length() : 0;
}

void EventPlayer::set_autoplay(bool p_enable) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// Takes effect the next time the node enters the tree; setting it inside the tree starts
	// nothing.
	autoplay = p_enable;
}
bool EventPlayer::has_autoplay() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return autoplay;
}

void EventPlayer::set_channel_volume(int p_channel, float p_volume) {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_INDEX(p_channel, MAX_CHANNELS);
	ERR_FAIL_COND(!EventStreamPlayback::is_volume(p_volume));
	// Kept in the node so that set_stream can apply it again to a later playback.
	channel_volume[p_channel] = p_volume;
	if (playback.is_valid())
		playback->set_channel_volume(p_channel, p_volume);
}

float EventPlayer::get_channel_volume(int p_channel) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	ERR_FAIL_INDEX_V(p_channel, MAX_CHANNELS, 0);
	return channel_volume[p_channel];
}

float EventPlayer::get_channel_last_note_time(int p_channel) const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return playback.is_valid() ? playback->get_last_note_time(p_channel) : 0;
}

void EventPlayer::_set_play(bool p_play) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// Stored before the tree check, so a value set outside the tree is still readable. Entering
	// the tree later consults autoplay, not this flag.
	_play = p_play;
	if (!is_inside_tree())
		return;
	if (_play)
		play();
	else
		stop();
}

// Returns the last value given to _set_play. Direct calls to play() or stop() do not change it;
// is_playing() asks the playback itself.
bool EventPlayer::_get_play() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return _play;
}

void EventPlayer::_bind_methods() {
	ObjectTypeDB::bind_method("set_stream", &EventPlayer::set_stream);
	// The suffix after the colon names the returned type; the property below refers to the method
	// as plain get_stream.
	ObjectTypeDB::bind_method("get_stream:EventStream", &EventPlayer::get_stream);
	ObjectTypeDB::bind_method("play", &EventPlayer::play);
	ObjectTypeDB::bind_method("stop", &EventPlayer::stop);
	ObjectTypeDB::bind_method("is_playing", &EventPlayer::is_playing);
	ObjectTypeDB::bind_method("set_paused", &EventPlayer::set_paused);
	ObjectTypeDB::bind_method("is_paused", &EventPlayer::is_paused);
	ObjectTypeDB::bind_method("set_loop", &EventPlayer::set_loop);
	ObjectTypeDB::bind_method("has_loop", &EventPlayer::has_loop);
	ObjectTypeDB::bind_method("set_volume", &EventPlayer::set_volume);
	ObjectTypeDB::bind_method("get_volume", &EventPlayer::get_volume);
	ObjectTypeDB::bind_method("set_pitch_scale", &EventPlayer::set_pitch_scale);
	ObjectTypeDB::bind_method("get_pitch_scale", &EventPlayer::get_pitch_scale);
	ObjectTypeDB::bind_method("set_tempo_scale", &EventPlayer::set_tempo_scale);
	ObjectTypeDB::bind_method("get_tempo_scale", &EventPlayer::get_tempo_scale);
	ObjectTypeDB::bind_method("set_volume_db", &EventPlayer::set_volume_db);
	ObjectTypeDB::bind_method("get_volume_db", &EventPlayer::get_volume_db);
	ObjectTypeDB::bind_method("get_stream_name", &EventPlayer::get_stream_name);
	ObjectTypeDB::bind_method("get_loop_count", &EventPlayer::get_loop_count);
	ObjectTypeDB::bind_method("get_pos", &EventPlayer::get_pos);
	ObjectTypeDB::bind_method("seek_pos", &EventPlayer::seek_pos);
	ObjectTypeDB::bind_method("set_autoplay", &EventPlayer::set_autoplay);
	ObjectTypeDB::bind_method("has_autoplay", &EventPlayer::has_autoplay);
	ObjectTypeDB::bind_method("set_channel_volume", &EventPlayer::set_channel_volume);
	ObjectTypeDB::bind_method("get_channel_volume", &EventPlayer::get_channel_volume);
	ObjectTypeDB::bind_method("get_length", &EventPlayer::get_length);
	ObjectTypeDB::bind_method("get_channel_last_note_time", &EventPlayer::get_channel_last_note_time);
	ObjectTypeDB::bind_method("_set_play", &EventPlayer::_set_play);
	ObjectTypeDB::bind_method("_get_play", &EventPlayer::_get_play);

	const StringName type = get_type_static();
	// Accessors are given by name, so these strings must match the names bound above.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "stream/stream", PROPERTY_HINT_RESOURCE_TYPE, "EventStream"), "set_stream", "get_stream");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/play"), "_set_play", "_get_play");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/loop"), "set_loop", "has_loop");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "stream/volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_volume_db", "get_volume_db");
	// The range only guides the editor; values from scripts are checked by the setter.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "stream/pitch_scale", PROPERTY_HINT_RANGE, "0.001,16,0.001"), "set_pitch_scale", "get_pitch_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "stream/tempo_scale", PROPERTY_HINT_RANGE, "0.001,16,0.001"), "set_tempo_scale", "get_tempo_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/autoplay"), "set_autoplay", "has_autoplay");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/paused"), "set_paused", "is_paused");
}
