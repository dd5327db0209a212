/*************************************************************************/
/*  audio_stream_gibberish.h                                             */
/*************************************************************************/
// An endless speech-like babble: the samples of a SampleLibrary (the
// phonemes) played one after another in a shuffled order, each at a slightly
// random pitch, with a short crossfade between consecutive ones. Mono, all
// in mix on the driver's thread; no update. The first pass after play goes
// through the library in list order; later passes are shuffled.
//
// Every operation may be called from any thread (a script's Thread among
// them): the flags and the pitch and fade settings, which mix reads, are
// atomic; the library and what play takes from it (the samples, the
// shuffle, the voices) change only under the audio server's lock, which
// mix runs under.
#ifndef VARLO_SCENE_RESOURCES_AUDIO_STREAM_GIBBERISH_H
#define VARLO_SCENE_RESOURCES_AUDIO_STREAM_GIBBERISH_H

#include "scene/resources/audio_stream.h"
#include "scene/resources/sample_library.h"

#include <atomic>

/// Babble from a library of phonemes.
class AudioStreamGibberish : public AudioStream {
	OBJ_TYPE(AudioStreamGibberish, AudioStream);

public:
	enum {
		FP_BITS = 12,
		FP_LEN = (1 << FP_BITS),
	};

private:
	struct Playback {
		int idx = 0;
		uint64_t fp_pos = 0; // FP_BITS fraction bits
		float scale = 1;
	};

	std::atomic<bool> active{ false };
	std::atomic<bool> paused{ false };
	std::atomic<float> xfade_time{ 0.1f }; // seconds of output
	std::atomic<float> pitch_scale{ 1.0f };
	std::atomic<float> pitch_random_scale{ 0.0f };
	Vector<Ref<Sample>> _samples;
	Vector<int> _rand_pool;
	int rand_idx = 0;
	Playback playback[2];
	int active_voices = 0;
	Ref<SampleLibrary> phonemes;

	int randomize();
	void _start_voice(int p_voice);

protected:
	static void _bind_methods();

public:
	/// The envelope at frame p_pos of a p_len-frame phoneme with fades of
	/// p_x_fade frames; without a fade, 1 inside the phoneme and 0 past it.
	static float _get_vol_at_pos(int p_pos, int p_len, int p_x_fade);

	void set_phonemes(const Ref<SampleLibrary> &p_phonemes);
	Ref<SampleLibrary> get_phonemes() const;
	void set_pitch_scale(float p_pitch_scale);
	float get_pitch_scale() const;
	void set_pitch_random_scale(float p_pitch_random_scale);
	float get_pitch_random_scale() const;
	void set_xfade_time(float p_xfade);
	float get_xfade_time() const;

	virtual int get_channel_count() const override { return 1; }
	virtual bool mix(int32_t *p_buffer, int p_frames) override;
	/// Starts again from the library's first sample.
	virtual void play() override;
	virtual void stop() override { active = false; }
	virtual bool is_playing() const override { return active; }
	virtual void set_paused(bool p_paused) override { paused = p_paused; }
	virtual bool is_paused() const override { return paused; }
	virtual void set_loop(bool p_enable) override {}
	virtual bool has_loop() const override { return false; }
	virtual float get_length() const override { return 0; }
	virtual String get_stream_name() const override { return "Gibberish"; }
	virtual int get_loop_count() const override { return 0; }
	virtual float get_pos() const override { return 0; }
	virtual void seek_pos(float p_time) override {}
	virtual UpdateMode get_update_mode() const override { return UPDATE_NONE; }
	virtual void update() override {}

	AudioStreamGibberish() {}
};

#endif // VARLO_SCENE_RESOURCES_AUDIO_STREAM_GIBBERISH_H
