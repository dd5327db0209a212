/*************************************************************************/
/*  video_stream.cpp                                                     */
/*************************************************************************/
#include "scene/resources/video_stream.h"

#include "core/object_type_db.h"

// Makes four of the decoder interface's methods callable by name: the three that deal with frames
// and the audio track choice. They are pure virtual, so a call reaches the decoder's own override.
void VideoStream::_bind_methods() {
	ObjectTypeDB::bind_method("get_pending_frame_count", &VideoStream::get_pending_frame_count);
	ObjectTypeDB::bind_method("pop_frame", &VideoStream::pop_frame);
	ObjectTypeDB::bind_method("peek_frame", &VideoStream::peek_frame);
	ObjectTypeDB::bind_method("set_audio_track", &VideoStream::set_audio_track);
}
