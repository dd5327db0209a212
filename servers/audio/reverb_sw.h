/*************************************************************************/
/*  reverb_sw.h                                                          */
/*************************************************************************/
// A stereo reverberator in 32-bit integer arithmetic with nine presets.
//
// Per frame and side: the input, scaled by the input gain, feeds four
// reflection paths (left to left, right to right and the two crossed ones),
// each adding a delayed buffer sample times the wall gain, low-passing the
// sum and writing it back into the one circular buffer; four comb taps per
// side read the buffer, and their sum passes two all-pass stages in series.
// The result is added to what the output already holds.
//
// Gains are Q15 (32768 is 1.0). Preset positions count units of 8 frames at
// 44100 Hz and are converted to frames at the current rate; every position
// is an offset from the running base Offset into the buffer.
//
// Where no position written lies within a block of frames of another
// position read or written (every room at 44100 Hz and above), the frames
// run in blocks of REVERB_BLOCK: what does not feed back within a frame
// (input gains, wall terms, echo taps, the all-pass stages) is worked out
// for the whole block side by side, the four low-pass recursions frame by
// frame between; each value is the one the frame-by-frame loop computes.

#ifndef VARLO_SERVERS_AUDIO_REVERB_SW_H
#define VARLO_SERVERS_AUDIO_REVERB_SW_H

#include <stdint.h>

struct ReverbParamsSW {
	unsigned int BufferSize;
	int gLPF;
	int gEcho0, gEcho1, gEcho2, gEcho3;
	int gWall;
	int gReva, gRevb;
	int gInputL, gInputR;
	unsigned int nRevaOldL, nRevaOldR;
	unsigned int nRevbOldL, nRevbOldR;
	unsigned int nLwlNew, nRwrNew;
	unsigned int nEcho0L, nEcho0R, nEcho1L, nEcho1R;
	unsigned int nLwlOld, nRwrOld;
	unsigned int nLwrNew, nRwlNew;
	unsigned int nEcho2L, nEcho2R, nEcho3L, nEcho3R;
	unsigned int nLwrOld, nRwlOld;
	unsigned int nRevaNewL, nRevaNewR;
	unsigned int nRevbNewL, nRevbNewR;
};

class ReverbSW {
public:
	enum ReverbMode {
		REVERB_MODE_ROOM,
		REVERB_MODE_STUDIO_SMALL,
		REVERB_MODE_STUDIO_MEDIUM,
		REVERB_MODE_STUDIO_LARGE,
		REVERB_MODE_HALL,
		REVERB_MODE_SPACE_ECHO,
		REVERB_MODE_ECHO,
		REVERB_MODE_DELAY,
		REVERB_MODE_HALF_ECHO,
		REVERB_MODE_MAX
	};

	struct State {
		int lwl, lwr, rwl, rwr;
		unsigned int Offset;
		void reset() {
			lwl = lwr = rwl = rwr = 0;
			Offset = 0;
		}
		State() { reset(); }
	};

private:
	State state;
	ReverbParamsSW *current_params;
	// The frames may run in blocks (see above), for the current params.
	bool blocks = false;
	int32_t *reverb_buffer;
	unsigned int reverb_buffer_size;
	ReverbMode mode;
	int mix_rate;

	// Converts the mode's preset for the rate and rebuilds the (zeroed)
	// buffer; the tail is dropped.
	void adjust_current_params();
	// Where each position lies at p_offset (into r_at, in the order of
	// the preset's fields), and the longest run none of them wraps in.
	unsigned int positions(unsigned int p_offset, unsigned int *r_at) const;

public:
	// A mode outside the nine is refused.
	void set_mode(ReverbMode p_mode);
	// Rates below 1 are refused.
	void set_mix_rate(int p_mix_rate);
	// Adds the reverberation of p_frames frames of p_input into p_output;
	// a frame is 1 << p_stereo_stride values, of which the first two are
	// left and right. True when a wet sample reached a magnitude of 256.
	bool process(int *p_input, int *p_output, int p_frames, int p_stereo_stride = 1);

	// process of two rooms into the one output, the same values as one
	// after the other: where both run in blocks, the blocks of both side by
	// side, so that their low-pass recursions overlap. r_loud_a and
	// r_loud_b are what each one's process gives.
	static void process_pair(ReverbSW &p_a, int *p_input_a, ReverbSW &p_b, int *p_input_b, int *p_output, int p_frames, int p_stereo_stride, bool &r_loud_a, bool &r_loud_b);

	// Samples in the delay buffer (0 before the first conversion).
	unsigned int get_buffer_size() const { return reverb_buffer_size; }

	enum {
		REVERB_BLOCK = 8
	};
	// The block loop takes AVX2 where the processor has it (set at start);
	// the base build gives the same samples, which tests check by clearing it.
	static bool vector_avx2;

	ReverbSW();
	~ReverbSW();
};

#endif // VARLO_SERVERS_AUDIO_REVERB_SW_H
