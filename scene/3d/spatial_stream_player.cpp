/*************************************************************************/
/*  spatial_stream_player.cpp                                            */
/*************************************************************************/
#include "scene/3d/spatial_stream_player.h"

#include "core/object_type_db.h"

// Plays one stream through the source owned by the base class. play starts the stream and then
// hands its server side to the source; stop undoes this in reverse. Changing the stream,
// restarting it and leaving the world all go through stop, so detaching is done in one place. The
// loop flag lives on the node and is copied to whichever stream is set.
void SpatialStreamPlayer::_notification(int p_what) {
	// Runs before the base frees the source, so the stream is detached from
	// a source that still exists.
	if (p_what == NOTIFICATION_EXIT_WORLD)
		stop();
}

void SpatialStreamPlayer::set_stream(const Ref<AudioStream> &p_stream) {
	// Must come before the assignment, because stop acts on the current stream. Setting the same
	// stream again therefore stops it too.
	stop();
	stream = p_stream;
	if (stream.is_valid())
		stream->set_loop(loops);
}

Ref<AudioStream> SpatialStreamPlayer::get_stream() const { return stream; }

void SpatialStreamPlayer::play() {
	if (!is_inside_tree() || stream.is_null())
		return;
	// Stopping first also detaches the stream from the source, so the restart goes through the
	// full sequence below.
	if (stream->is_playing())
		stop();
	stream->play();
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	if (ss)
		ss->source_set_audio_stream(get_source_rid(), stream->get_audio_stream());
}

void SpatialStreamPlayer::stop() {
	if (!is_inside_tree() || stream.is_null())
		return;
	SpatialSoundServer *ss = SpatialSoundServer::get_singleton();
	// A null stream detaches the source before the stream itself is stopped.
	if (ss)
		ss->source_set_audio_stream(get_source_rid(), nullptr);
	stream->stop();
}

bool SpatialStreamPlayer::is_playing() const { return stream.is_valid() && stream->is_playing(); }

void SpatialStreamPlayer::set_loop(bool p_enable) {
	// Remembered even without a stream, as set_stream applies it to the next one.
	loops = p_enable;
	if (stream.is_valid())
		stream->set_loop(p_enable);
}

// Reads the node's own flag, so the answer holds with no stream set.
bool SpatialStreamPlayer::has_loop() const { return loops; }

String SpatialStreamPlayer::get_stream_name() const {
	if (stream.is_null())
		return "<No Stream>";
	return stream->get_name();
}

// Without a stream, the loop count and the position both read as 0.
int SpatialStreamPlayer::get_loop_count() const { return stream.is_valid() ? stream->get_loop_count() : 0; }
float SpatialStreamPlayer::get_pos() const { return stream.is_valid() ? stream->get_pos() : 0; }

void SpatialStreamPlayer::seek_pos(float p_time) {
	if (stream.is_valid())
		stream->seek_pos(p_time);
}

void SpatialStreamPlayer::_bind_methods() {
	ObjectTypeDB::bind_method("set_stream", &SpatialStreamPlayer::set_stream);
	ObjectTypeDB::bind_method("get_stream:Stream", &SpatialStreamPlayer::get_stream);
	ObjectTypeDB::bind_method("play", &SpatialStreamPlayer::play);
	ObjectTypeDB::bind_method("stop", &SpatialStreamPlayer::stop);
	ObjectTypeDB::bind_method("is_playing", &SpatialStreamPlayer::is_playing);
	ObjectTypeDB::bind_method("set_loop", &SpatialStreamPlayer::set_loop);
	ObjectTypeDB::bind_method("has_loop", &SpatialStreamPlayer::has_loop);
	ObjectTypeDB::bind_method("get_stream_name", &SpatialStreamPlayer::get_stream_name);
	ObjectTypeDB::bind_method("get_loop_count", &SpatialStreamPlayer::get_loop_count);
	ObjectTypeDB::bind_method("get_pos", &SpatialStreamPlayer::get_pos);
	ObjectTypeDB::bind_method("seek_pos", &SpatialStreamPlayer::seek_pos);

	const StringName type = get_type_static();
	// These two can be restored in either order: set_stream applies the stored loop flag, and
	// set_loop forwards to a stream already present.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "stream/stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/loop"), "set_loop", "has_loop");
}
