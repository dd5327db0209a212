/*************************************************************************/
/*  event_player.h                                                       */
/*************************************************************************/
// A node that plays one EventStream (sequenced music). It makes a playback
// of the stream and hands it every setting it keeps (loop, pause, volume,
// pitch and tempo scale, per-channel volumes), and starts and stops it
// under the audio server's lock so that neither overlaps the playback's
// step on the driver's thread. Main thread only: from any other thread
// every operation refuses with a report and changes nothing.
#ifndef VARLO_SCENE_AUDIO_EVENT_PLAYER_H
#define VARLO_SCENE_AUDIO_EVENT_PLAYER_H

#include "scene/main/node.h"
#include "scene/resources/event_stream.h"

/// Plays one event stream.
class EventPlayer : public Node {
	OBJ_TYPE(EventPlayer, Node);

public:
	enum {
		MAX_CHANNELS = 256
	};

private:
	Ref<EventStreamPlayback> playback;
	Ref<EventStream> stream;
	bool paused = false;
	bool autoplay = false;
	bool loops = false;
	float volume = 1.0;
	float tempo_scale = 1.0;
	float pitch_scale = 1.0;
	float channel_volume[MAX_CHANNELS];
	bool _play = false;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stops, then makes a playback of the new stream and hands it every
	/// setting, pitch and tempo scale included.
	void set_stream(const Ref<EventStream> &p_stream);
	Ref<EventStream> get_stream() const;

	void play();
	void stop();
	bool is_playing() const;

	void set_paused(bool p_paused);
	bool is_paused() const;
	void set_loop(bool p_enable);
	bool has_loop() const;
	void set_volume(float p_volume);
	float get_volume() const;
	void set_pitch_scale(float p_pitch_scale);
	float get_pitch_scale() const;
	void set_tempo_scale(float p_tempo_scale);
	float get_tempo_scale() const;
	/// Below -79 dB sets exactly 0.
	void set_volume_db(float p_db);
	/// -80 for a volume of 0.
	float get_volume_db() const;

	String get_stream_name() const;
	int get_loop_count() const;
	float get_pos() const;
	void seek_pos(float p_time);
	float get_length() const;
	void set_autoplay(bool p_enable);
	bool has_autoplay() const;

	/// Channels 0 to 255.
	void set_channel_volume(int p_channel, float p_volume);
	float get_channel_volume(int p_channel) const;
	float get_channel_last_note_time(int p_channel) const;

	void _set_play(bool p_play);
	bool _get_play() const;

	EventPlayer();
};

#endif // VARLO_SCENE_AUDIO_EVENT_PLAYER_H
