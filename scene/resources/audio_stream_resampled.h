/*************************************************************************/
/*  audio_stream_resampled.h                                             */
/*************************************************************************/
// Base of the decoding streams. The decoder writes 16-bit interleaved
// frames at its source rate into a power-of-two ring from its update; mix
// reads the ring on the driver's thread, converting the rate by linear
// interpolation with 13 fraction bits. The ring is a single-producer,
// single-consumer queue: the decoder alone moves rb_write_pos, mix alone
// moves rb_read_pos, each with release stores after its data, so the fast
// path takes no lock and allocates nothing. It never holds more than
// rb_len - 1 frames, so full and empty never look alike.
//
// mix produces only frames whose source frames are already written (the
// frame at the read position, and the next one when the fraction is not 0),
// and moves rb_read_pos by exactly the whole frames it moved past, so an
// underrun never reads frames the decoder has not written and costs no
// later frames.
//
// The ring itself (its buffers, size and positions) changes only under the
// audio server's lock, which the driver's thread holds while it mixes:
// _setup and _clear take it. A decoder calls them with that lock taken
// before its own mutex (the audio lock order: driver, server, stream), and
// never from the update thread, which holds the server's mutex. So the ring
// changes only under both: the decoder's update, and whatever asks how
// full it is (is_playing), read it whole under the decoder's mutex alone.
#ifndef VARLO_SCENE_RESOURCES_AUDIO_STREAM_RESAMPLED_H
#define VARLO_SCENE_RESOURCES_AUDIO_STREAM_RESAMPLED_H

#include "scene/resources/audio_stream.h"

#include <atomic>

/// Ring-buffered, rate-converting base of the decoders.
class AudioStreamResampled : public AudioStream {
	OBJ_TYPE(AudioStreamResampled, AudioStream);

public:
	enum {
		MIX_FRAC_BITS = 13,
		MIX_FRAC_LEN = (1 << MIX_FRAC_BITS),
		MIX_FRAC_MASK = MIX_FRAC_LEN - 1,
	};

private:
	uint32_t rb_bits = 0;
	uint32_t rb_len = 0;
	uint32_t rb_mask = 0;
	uint32_t channels = 0;
	uint32_t mix_rate = 0; // the source's rate
	std::atomic<int32_t> rb_read_pos{ 0 };
	std::atomic<int32_t> rb_write_pos{ 0 };
	// The frames mix left in the ring when it last ran out of them: of
	// those it can give nothing until the decoder writes more. Written by
	// mix alone (and reset with the ring), read by _frames_wait.
	std::atomic<uint32_t> rb_stalled{ 0 };
	// Fraction of a source frame the resampler stands past rb_read_pos, in
	// MIX_FRAC_BITS bits; the whole frames live in rb_read_pos.
	uint32_t offset = 0;
	int16_t *read_buf = nullptr;
	int16_t *rb = nullptr;

	template <int C>
	int _resample(int32_t *p_dest, int p_frames, uint32_t p_increment, uint32_t p_pending, uint32_t *r_read);
	void _free_buffers();

protected:
	/// An empty ring for p_channels (1, 2, 4 or 6) channels at p_mix_rate
	/// frames per second, at least p_minbuff_needed frames long (-1: no
	/// minimum) and at least "audio/stream_buffering_ms" long; set up under
	/// the audio server's lock, as a replay may find the old ring mixed.
	Error _setup(int p_channels, int p_mix_rate, int p_minbuff_needed = -1);
	/// Frees the ring under the driver's lock.
	void _clear();
	bool _is_ready() const { return rb != nullptr; }
	int get_total() const { return rb_len; }
	/// Frames the decoder may write now.
	int get_todo() const;
	/// Whether mix can still give a frame of what the ring holds: that takes
	/// two frames, as the resampler moves past the frame it stands on before
	/// it reads (a drained stream keeps that one), and more than mix left
	/// when it last ran out (between two frames, at a rate whose step does
	/// not divide a frame, it needs a third to move on).
	bool _frames_wait() const;
	/// The staging area, room for get_total() frames.
	int16_t *get_write_buffer() { return read_buf; }
	/// Moves the first p_frames staged frames into the ring.
	void write(uint32_t p_frames);
	/// The decoder's gate for mix: false while paused or without data.
	virtual bool _can_mix() const = 0;

public:
	virtual int get_channel_count() const override;
	virtual bool mix(int32_t *p_dest, int p_frames) override;

	AudioStreamResampled() {}
	~AudioStreamResampled();
};

#endif // VARLO_SCENE_RESOURCES_AUDIO_STREAM_RESAMPLED_H
