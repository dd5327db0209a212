/*************************************************************************/
/*  audio_stream.cpp                                                     */
/*************************************************************************/
#include "scene/resources/audio_stream.h"

#include "core/object_type_db.h"

// Ties each stream to the adapter a server pulls from, and exposes playback control to scripts.
// The adapter lives exactly as long as the stream and reaches it through the owner pointer set
// here, which must be in place before a server makes any call.
AudioStream::AudioStream() {
	internal_audio_stream = memnew(InternalAudioStream);
	internal_audio_stream->owner = this;
}

// Derived parts are already destroyed by now, so no server may still be pulling: a forwarded mix
// would find no implementation, and pointers from get_audio_stream dangle afterwards.
AudioStream::~AudioStream() {
	memdelete(internal_audio_stream);
}

void AudioStream::_bind_methods() {
	// These are virtual, so a call through the base binding runs the concrete stream's override.
	ObjectTypeDB::bind_method("play", &AudioStream::play);
	ObjectTypeDB::bind_method("stop", &AudioStream::stop);
	ObjectTypeDB::bind_method("is_playing", &AudioStream::is_playing);
	ObjectTypeDB::bind_method("set_loop", &AudioStream::set_loop);
	ObjectTypeDB::bind_method("has_loop", &AudioStream::has_loop);
	ObjectTypeDB::bind_method("get_stream_name", &AudioStream::get_stream_name);
	ObjectTypeDB::bind_method("get_loop_count", &AudioStream::get_loop_count);
	ObjectTypeDB::bind_method("seek_pos", &AudioStream::seek_pos);
	ObjectTypeDB::bind_method("get_pos", &AudioStream::get_pos);
	ObjectTypeDB::bind_method("get_length", &AudioStream::get_length);
	ObjectTypeDB::bind_method("get_update_mode", &AudioStream::get_update_mode);
	ObjectTypeDB::bind_method("update", &AudioStream::update);

	const StringName type = get_type_static();
	// Lets scripts compare get_update_mode results by name.
	ObjectTypeDB::bind_integer_constant(type, "UPDATE_NONE", UPDATE_NONE);
	ObjectTypeDB::bind_integer_constant(type, "UPDATE_IDLE", UPDATE_IDLE);
	ObjectTypeDB::bind_integer_constant(type, "UPDATE_THREAD", UPDATE_THREAD);
}
