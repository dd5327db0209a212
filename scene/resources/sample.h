/*************************************************************************/
/*  sample.h                                                             */
/*************************************************************************/
// A short sound clip held whole by the audio server. The resource owns
// exactly one server sample (by RID) and mirrors its settings; the getters
// return what the resource was given, even where the server refused or
// corrected a value. Stored as one "data" dictionary ("packing", "stereo",
// "format", "length", "data") before the plain settings, so that restoring
// recreates the server sample before its rate and loop are applied.
#ifndef VARLO_SCENE_RESOURCES_SAMPLE_H
#define VARLO_SCENE_RESOURCES_SAMPLE_H

#include "core/dictionary.h"
#include "core/resource.h"
#include "servers/audio_server.h"

/// One sound clip in the audio server.
class Sample : public Resource {
	OBJ_TYPE(Sample, Resource);

public:
	// Both with a fixed underlying type, so that an unknown number from a
	// script or a stored file is a value the range checks can refuse.

	/// The server's sample formats, value for value.
	enum Format : int {
		FORMAT_PCM8,
		FORMAT_PCM16,
		FORMAT_IMA_ADPCM
	};
	/// The server's loop formats, value for value.
	enum LoopFormat : int {
		LOOP_NONE,
		LOOP_FORWARD,
		LOOP_PING_PONG
	};

private:
	Format format = FORMAT_PCM8;
	int length = 0; // frames
	bool stereo = false;
	LoopFormat loop_format = LOOP_NONE;
	int loop_begin = 0;
	int loop_end = 0;
	int mix_rate = 44100;
	RID sample;

protected:
	static void _bind_methods();

public:
	/// Registers "smp" as the base extension of the type.
	static void register_custom_data_to_otdb();

	/// Replaces the server sample by a new one of p_length frames (mix rate
	/// 44100, no loop); a length below 1 is ignored.
	void create(Format p_format, bool p_stereo, int p_length);
	Format get_format() const { return format; }
	bool is_stereo() const { return stereo; }
	int get_length() const { return length; }

	/// Hands the bytes to the server, which refuses a size that does not fit.
	void set_data(const DVector<uint8_t> &p_buffer);
	/// A copy of the server's bytes; empty without a server sample.
	DVector<uint8_t> get_data() const;

	void set_mix_rate(int p_rate);
	int get_mix_rate() const { return mix_rate; }
	void set_loop_format(LoopFormat p_format);
	LoopFormat get_loop_format() const { return loop_format; }
	void set_loop_begin(int p_pos);
	int get_loop_begin() const { return loop_begin; }
	void set_loop_end(int p_pos);
	int get_loop_end() const { return loop_end; }

	/// Reads the stored form; a missing key or an unknown packing or format
	/// is reported and changes nothing.
	void _set_data(const Dictionary &p_data);
	/// The stored form.
	Dictionary _get_data() const;

	virtual String get_base_extension() const override { return "smp"; }
	virtual RID get_rid() const override { return sample; }

	Sample() {}
	~Sample();
};

#endif // VARLO_SCENE_RESOURCES_SAMPLE_H
