/*************************************************************************/
/*  stream_player.cpp                                                    */
/*************************************************************************/
#include "scene/audio/stream_player.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "servers/audio_server.h"

void StreamPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// The editor check keeps an autoplay stream silent while its scene is only being
			// edited.
			if (stream.is_valid() && autoplay && !get_tree()->is_editor_hint())
				play();
			break;
		case NOTIFICATION_EXIT_TREE:
			// stop() does nothing outside the tree, so this relies on the node still counting as
			// inside while the notification runs.
			stop();
			break;
	}
}

void StreamPlayer::set_stream(const Ref<AudioStream> &p_stream) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// The old stream has to be stopped while stream and stream_rid still refer to it; after the
	// assignments below, stop() would act on the new stream. Passing the same stream again
	// therefore also stops it and gives it a fresh record, and passing null just leaves the node
	// empty. The new stream is not started here.
	stop();
	AudioServer *as = AudioServer::get_singleton();
	if (stream_rid.is_valid() && as)
		as->free(stream_rid);
	stream_rid = RID();
	stream = p_stream;
	if (stream.is_valid()) {
		// The node's own flags replace whatever the resource carried, before the server learns of
		// the stream.
		stream->set_loop(loops);
		stream->set_paused(paused);
		if (as)
			stream_rid = as->audio_stream_create(stream->get_audio_stream());
	}
}

Ref<AudioStream> StreamPlayer::get_stream() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), Ref<AudioStream>());
	return stream;
}

void StreamPlayer::play() {
	ERR_FAIL_COND(!audio_on_main_thread());
	ERR_FAIL_COND(!is_inside_tree());
	if (stream.is_null())
		return;
	// Playing again restarts: stop() also deactivates the server record, so both halves begin from
	// the stopped state.
	if (stream->is_playing())
		stop();
	stream->play();
	// The record is activated only after the stream has started. The RID is empty if no audio
	// server existed when the stream was set; a valid one came from the server, which is why the
	// singleton is used here without a check. The volume is sent on each play, so a value set
	// before then takes effect.
	if (stream_rid.is_valid()) {
		AudioServer::get_singleton()->stream_set_active(stream_rid, true);
		AudioServer::get_singleton()->stream_set_volume_scale(stream_rid, volume);
	}
}

void StreamPlayer::stop() {
	ERR_FAIL_COND(!audio_on_main_thread());
	if (!is_inside_tree() || stream.is_null())
		return;
	// The reverse order of play(): the server is told to leave the stream alone before the stream
	// itself stops.
	if (stream_rid.is_valid())
		AudioServer::get_singleton()->stream_set_active(stream_rid, false);
	stream->stop();
}

bool StreamPlayer::is_playing() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	// Asks the stream rather than _play, so it follows the real state even when the two differ.
	return stream.is_valid() && stream->is_playing();
}

void StreamPlayer::set_paused(bool p_paused) {
	ERR_FAIL_COND(!audio_on_main_thread());
	paused = p_paused;
	// Pausing goes to the stream alone; the server record stays as active as it was.
	if (stream.is_valid())
		stream->set_paused(paused);
}

bool StreamPlayer::is_paused() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return paused;
}

void StreamPlayer::set_loop(bool p_enable) {
	ERR_FAIL_COND(!audio_on_main_thread());
	loops = p_enable;
	if (stream.is_valid())
		stream->set_loop(loops);
}

bool StreamPlayer::has_loop() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return loops;
}

// The range test is written as a negated conjunction so that NaN is refused too: both comparisons
// are false for it. A refused value leaves the previous volume in place, and an accepted one is
// kept without a stream until play() sends it.
void StreamPlayer::set_volume(float p_volume) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// What the server would refuse is refused here, before it is kept.
	ERR_FAIL_COND(!(p_volume >= 0 && p_volume <= AudioServer::MAX_VOLUME_SCALE));
	volume = p_volume;
	if (stream_rid.is_valid())
		AudioServer::get_singleton()->stream_set_volume_scale(stream_rid, volume);
}

float StreamPlayer::get_volume() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return volume;
}

// Converts to the linear scale and leaves the range check to set_volume. 0 dB gives 1, -6 dB about
// 0.5, and -79.5 dB exactly 0. NaN fails the comparison, goes through the conversion and is
// refused there.
void StreamPlayer::set_volume_db(float p_db) {
	ERR_FAIL_COND(!audio_on_main_thread());
	if (p_db < -79)
		set_volume(0);
	else
		set_volume(Math::db2linear(p_db));
}

float StreamPlayer::get_volume_db() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	// The logarithm of 0 has no finite value. Returning -80 also round trips, since
	// set_volume_db(-80) stores 0 again.
	if (volume == 0)
		return -80;
	return Math::linear2db(volume);
}

String StreamPlayer::get_stream_name() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), String());
	if (stream.is_null())
		return "<No Stream>";
	return stream->get_name();
}

int StreamPlayer::get_loop_count() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return stream.is_valid() ? stream->get_loop_count() : 0;
}

float StreamPlayer::get_pos() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return stream.is_valid() ? stream->get_pos() : 0;
}

void StreamPlayer::seek_pos(float p_time) {
	ERR_FAIL_COND(!audio_on_main_thread());
	if (stream.is_valid())
		stream->seek_pos(p_time);
}

float StreamPlayer::get_length() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), 0);
	return stream.is_valid() ? stream->get_length() : 0;
}

void StreamPlayer::set_autoplay(bool p_enable) {
	ERR_FAIL_COND(!audio_on_main_thread());
	// Read only on entering the tree; switching it on inside the tree starts nothing.
	autoplay = p_enable;
}

bool StreamPlayer::has_autoplay() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	return autoplay;
}

// Outside the tree only the flag is kept, because play() would fail there with a report. Entering
// the tree looks at autoplay, not at this flag.
void StreamPlayer::_set_play(bool p_play) {
	ERR_FAIL_COND(!audio_on_main_thread());
	_play = p_play;
	if (!is_inside_tree())
		return;
	if (_play)
		play();
	else
		stop();
}

bool StreamPlayer::_get_play() const {
	ERR_FAIL_COND_V(!audio_on_main_thread(), false);
	// The last value requested, not whether anything sounds: direct calls to play() or stop()
	// leave it unchanged.
	return _play;
}

StreamPlayer::~StreamPlayer() {
	// The record goes before the reference, so the server never keeps the
	// adapter of a stream that is gone.
	if (stream_rid.is_valid() && AudioServer::get_singleton())
		AudioServer::get_singleton()->free(stream_rid);
}

void StreamPlayer::_bind_methods() {
	ObjectTypeDB::bind_method("set_stream", &StreamPlayer::set_stream);
	ObjectTypeDB::bind_method("get_stream:Stream", &StreamPlayer::get_stream);
	ObjectTypeDB::bind_method("play", &StreamPlayer::play);
	ObjectTypeDB::bind_method("stop", &StreamPlayer::stop);
	ObjectTypeDB::bind_method("is_playing", &StreamPlayer::is_playing);
	ObjectTypeDB::bind_method("set_paused", &StreamPlayer::set_paused);
	ObjectTypeDB::bind_method("is_paused", &StreamPlayer::is_paused);
	ObjectTypeDB::bind_method("set_loop", &StreamPlayer::set_loop);
	ObjectTypeDB::bind_method("has_loop", &StreamPlayer::has_loop);
	ObjectTypeDB::bind_method("set_volume", &StreamPlayer::set_volume);
	ObjectTypeDB::bind_method("get_volume", &StreamPlayer::get_volume);
	ObjectTypeDB::bind_method("set_volume_db", &StreamPlayer::set_volume_db);
	ObjectTypeDB::bind_method("get_volume_db", &StreamPlayer::get_volume_db);
	ObjectTypeDB::bind_method("get_stream_name", &StreamPlayer::get_stream_name);
	ObjectTypeDB::bind_method("get_loop_count", &StreamPlayer::get_loop_count);
	ObjectTypeDB::bind_method("get_pos", &StreamPlayer::get_pos);
	ObjectTypeDB::bind_method("seek_pos", &StreamPlayer::seek_pos);
	ObjectTypeDB::bind_method("set_autoplay", &StreamPlayer::set_autoplay);
	ObjectTypeDB::bind_method("has_autoplay", &StreamPlayer::has_autoplay);
	ObjectTypeDB::bind_method("get_length", &StreamPlayer::get_length);
	ObjectTypeDB::bind_method("_set_play", &StreamPlayer::_set_play);
	ObjectTypeDB::bind_method("_get_play", &StreamPlayer::_get_play);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "stream/stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/play"), "_set_play", "_get_play");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/loop"), "set_loop", "has_loop");
	// The node keeps a linear volume, but the property is in decibels. The low end of the range,
	// -80, stands for silence in both accessors.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "stream/volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_volume_db", "get_volume_db");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/autoplay"), "set_autoplay", "has_autoplay");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/paused"), "set_paused", "is_paused");
}
