/*************************************************************************/
/*  video_player.cpp                                                     */
/*************************************************************************/
#include "scene/gui/video_player.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"

// Plays the stream from the idle process notification and keeps three things in step: the stream,
// its texture and whether processing is on. set_stream replaces stream and texture together, so
// code that finds a stream can use the texture without a null test. play and stop switch
// processing along with the stream, and both do nothing useful outside the tree; autoplay is
// looked at only on entering the tree. The paused flag belongs to the control and is handed to
// each new stream, so it can be set before or after the stream.
void VideoPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (stream.is_valid() && autoplay && !get_tree()->is_editor_hint())
				play();
		} break;
		case NOTIFICATION_PROCESS: {
			// A stream that ends by itself leaves processing on; this test makes those later ticks
			// do nothing.
			if (stream.is_null() || paused || !stream->is_playing())
				return;
			stream->update(get_tree()->get_idle_process_time());
			// Must be read before pop_frame: zero here and a filled texture afterwards is how the
			// first frame is told from later ones.
			const int prev_width = texture->get_width();
			stream->pop_frame(texture);
			if (prev_width == 0) {
				update();
				minimum_size_changed();
			}
		} break;
		case NOTIFICATION_DRAW: {
			if (texture.is_null() || texture->get_width() == 0)
				return;
			const Size2 s = expand ? get_size() : texture->get_size();
			draw_texture_rect(texture, Rect2(Point2(), s), false);
		} break;
	}
}

Size2 VideoPlayer::get_minimum_size() const {
	if (!expand && texture.is_valid())
		return texture->get_size();
	return Size2();
}

// Stopping comes first because stop acts on the member, which must still be the old stream. The
// new texture has width 0, which re-arms the first-frame test in the process step. A null stream
// is allowed and leaves the control empty.
void VideoPlayer::set_stream(const Ref<VideoStream> &p_stream) {
	stop();
	texture = Ref<ImageTexture>(memnew(ImageTexture));
	stream = p_stream;
	if (stream.is_valid()) {
		stream->set_loop(false);
		stream->set_paused(paused);
	}
}

Ref<VideoStream> VideoPlayer::get_stream() const { return stream; }

void VideoPlayer::play() {
	ERR_FAIL_COND(!is_inside_tree());
	if (stream.is_null())
		return;
	stream->play();
	set_process(true);
}

void VideoPlayer::stop() {
	if (!is_inside_tree() || stream.is_null())
		return;
	stream->stop();
	set_process(false);
}

bool VideoPlayer::is_playing() const {
	return stream.is_valid() && stream->is_playing();
}

void VideoPlayer::set_paused(bool p_paused) {
	paused = p_paused;
	if (stream.is_valid()) {
		stream->set_paused(p_paused);
		// Resuming turns processing on even if the stream was never started; the is_playing test
		// in the process step covers that case.
		set_process(!p_paused);
	}
}

bool VideoPlayer::is_paused() const { return paused; }
void VideoPlayer::set_volume(float p_volume) { volume = p_volume; }
float VideoPlayer::get_volume() const { return volume; }

// Values below -79 become exact zero, so the -80 end of the property range means silence. For
// example, -80 stores 0 and reads back as -80, while 0 dB stores 1.
void VideoPlayer::set_volume_db(float p_db) {
	if (p_db < -79)
		set_volume(0);
	else
		set_volume(Math::db2linear(p_db));
}

float VideoPlayer::get_volume_db() const {
	// The logarithm of zero has no finite value, so silence is answered with the bottom of the
	// property range.
	if (volume == 0)
		return -80;
	return Math::linear2db(volume);
}

String VideoPlayer::get_stream_name() const {
	if (stream.is_null())
		return "<No Stream>";
	return stream->get_name();
}

float VideoPlayer::get_stream_pos() const {
	return stream.is_valid() ? stream->get_pos() : 0;
}

void VideoPlayer::set_autoplay(bool p_enable) { autoplay = p_enable; }
bool VideoPlayer::has_autoplay() const { return autoplay; }

void VideoPlayer::set_expand(bool p_expand) {
	expand = p_expand;
	update();
	minimum_size_changed();
}

bool VideoPlayer::has_expand() const { return expand; }

void VideoPlayer::_bind_methods() {
	ObjectTypeDB::bind_method("set_stream", &VideoPlayer::set_stream);
	ObjectTypeDB::bind_method("get_stream:Stream", &VideoPlayer::get_stream);
	ObjectTypeDB::bind_method("play", &VideoPlayer::play);
	ObjectTypeDB::bind_method("stop", &VideoPlayer::stop);
	ObjectTypeDB::bind_method("is_playing", &VideoPlayer::is_playing);
	ObjectTypeDB::bind_method("set_paused", &VideoPlayer::set_paused);
	ObjectTypeDB::bind_method("is_paused", &VideoPlayer::is_paused);
	ObjectTypeDB::bind_method("set_volume", &VideoPlayer::set_volume);
	ObjectTypeDB::bind_method("get_volume", &VideoPlayer::get_volume);
	ObjectTypeDB::bind_method("set_volume_db", &VideoPlayer::set_volume_db);
	ObjectTypeDB::bind_method("get_volume_db", &VideoPlayer::get_volume_db);
	ObjectTypeDB::bind_method("get_stream_name", &VideoPlayer::get_stream_name);
	ObjectTypeDB::bind_method("get_stream_pos", &VideoPlayer::get_stream_pos);
	ObjectTypeDB::bind_method("set_autoplay", &VideoPlayer::set_autoplay);
	ObjectTypeDB::bind_method("has_autoplay", &VideoPlayer::has_autoplay);
	ObjectTypeDB::bind_method("set_expand", &VideoPlayer::set_expand);
	ObjectTypeDB::bind_method("has_expand", &VideoPlayer::has_expand);

	// Properties name their setters and getters by string, so these must match the names bound
	// above.
	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "stream/stream", PROPERTY_HINT_RESOURCE_TYPE, "VideoStream"), "set_stream", "get_stream");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "stream/volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_volume_db", "get_volume_db");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/autoplay"), "set_autoplay", "has_autoplay");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stream/paused"), "set_paused", "is_paused");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "expand"), "set_expand", "has_expand");
}
