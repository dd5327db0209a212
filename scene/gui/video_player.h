/*************************************************************************/
/*  video_player.h                                                       */
/*************************************************************************/
// A control that shows one VideoStream: while playing it drives the stream
// once per idle frame, takes each decoded frame into its texture and draws
// the texture over the control (stretched, or at its own size when expand
// is off). The first frame in a fresh texture asks for a redraw and a new
// minimum size; later frames replace the texture's contents in place.
#ifndef VARLO_SCENE_GUI_VIDEO_PLAYER_H
#define VARLO_SCENE_GUI_VIDEO_PLAYER_H

#include "scene/gui/control.h"
#include "scene/resources/video_stream.h"

/// Shows a video stream.
class VideoPlayer : public Control {
	OBJ_TYPE(VideoPlayer, Control);

	Ref<VideoStream> stream;
	Ref<ImageTexture> texture;
	bool paused = false;
	bool autoplay = false;
	float volume = 1.0; // linear; no stream operation takes it
	bool expand = true;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// The texture's size without expand once a frame is in; else (0, 0).
	virtual Size2 get_minimum_size() const override;

	/// Stops the old stream and starts a new, empty texture; never plays.
	void set_stream(const Ref<VideoStream> &p_stream);
	Ref<VideoStream> get_stream() const;
	void play();
	void stop();
	bool is_playing() const;
	void set_paused(bool p_paused);
	bool is_paused() const;
	void set_volume(float p_volume);
	float get_volume() const;
	void set_volume_db(float p_db);
	float get_volume_db() const;
	String get_stream_name() const;
	float get_stream_pos() const;
	void set_autoplay(bool p_enable);
	bool has_autoplay() const;
	void set_expand(bool p_expand);
	bool has_expand() const;

	VideoPlayer() {}
};

#endif // VARLO_SCENE_GUI_VIDEO_PLAYER_H
