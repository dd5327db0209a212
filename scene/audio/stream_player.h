/*************************************************************************/
/*  stream_player.h                                                      */
/*************************************************************************/
// A node that plays one AudioStream through the audio server without a
// position: music, ambience, voice. It registers the stream's adapter with
// the server (a record that lives from set_stream to the next set_stream or
// the node's end), activates the record around the stream's play and stop,
// and keeps its own loop, pause and volume, handed to each new stream.
// Main thread only, as its stream's control is: from any other thread
// every operation refuses with a report and changes nothing.
#ifndef VARLO_SCENE_AUDIO_STREAM_PLAYER_H
#define VARLO_SCENE_AUDIO_STREAM_PLAYER_H

#include "scene/main/node.h"
#include "scene/resources/audio_stream.h"

/// Plays one stream through the audio server.
class StreamPlayer : public Node {
	OBJ_TYPE(StreamPlayer, Node);

	Ref<AudioStream> stream;
	RID stream_rid; // valid exactly while stream is
	bool paused = false;
	bool autoplay = false;
	bool loops = false;
	float volume = 1.0; // linear
	bool _play = false; // the last "stream/play" value

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stops and unregisters the old stream; registers the new one, which
	/// gets the node's loop and pause flags.
	void set_stream(const Ref<AudioStream> &p_stream);
	Ref<AudioStream> get_stream() const;

	/// From the beginning; only inside the tree.
	void play();
	void stop();
	bool is_playing() const;

	void set_paused(bool p_paused);
	bool is_paused() const;
	void set_loop(bool p_enable);
	bool has_loop() const;
	void set_volume(float p_volume);
	float get_volume() const;
	/// Below -79 dB sets exactly 0.
	void set_volume_db(float p_db);
	/// -80 for a volume of 0.
	float get_volume_db() const;

	/// "<No Stream>" without a stream, else the resource's name.
	String get_stream_name() const;
	int get_loop_count() const;
	float get_pos() const;
	void seek_pos(float p_time);
	float get_length() const;
	void set_autoplay(bool p_enable);
	bool has_autoplay() const;

	void _set_play(bool p_play);
	bool _get_play() const;

	StreamPlayer() {}
	~StreamPlayer();
};

#endif // VARLO_SCENE_AUDIO_STREAM_PLAYER_H
