/*************************************************************************/
/*  video_stream.h                                                       */
/*************************************************************************/
// The contract of a video decoder: transport control, position, and the
// decoded frames handed over as textures. The system has no decoder of its
// own; a module supplies one.
#ifndef VARLO_SCENE_RESOURCES_VIDEO_STREAM_H
#define VARLO_SCENE_RESOURCES_VIDEO_STREAM_H

#include "core/image.h"
#include "core/resource.h"
#include "scene/resources/texture.h"

/// A source of video frames.
class VideoStream : public Resource {
	OBJ_TYPE(VideoStream, Resource);

protected:
	static void _bind_methods();

public:
	virtual void stop() = 0;
	virtual void play() = 0;
	/// The player decodes only while this is true.
	virtual bool is_playing() const = 0;
	virtual void set_paused(bool p_paused) = 0;
	virtual bool is_paused(bool p_paused) const = 0;
	virtual void set_loop(bool p_enable) = 0;
	virtual bool has_loop() const = 0;
	virtual float get_length() const = 0;
	virtual float get_pos() const = 0;
	virtual void seek_pos(float p_time) = 0;
	virtual int get_pending_frame_count() const = 0;
	/// Writes the current frame into p_tex.
	virtual void pop_frame(Ref<ImageTexture> p_tex) = 0;
	virtual Image peek_frame() const = 0;
	virtual void set_audio_track(int p_idx) = 0;
	/// Advances decoding by p_delta seconds of idle time.
	virtual void update(float p_delta) = 0;
};

#endif // VARLO_SCENE_RESOURCES_VIDEO_STREAM_H
