/*************************************************************************/
/*  audio_filter_sw.h                                                    */
/*************************************************************************/
// The biquad filter designer: a filter description (mode, cutoff,
// resonance, gain, sampling rate, stages) becomes the five coefficients of
// one second-order section, after the Audio EQ Cookbook's formulas. It
// filters nothing itself; the mixer's kernels and the Processor below run
// the coefficients as
//     y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2]
// with additions only: the feedback terms are stored divided by a0 and
// negated.
//
// The cutoff is kept 512 Hz below half the sampling rate: above half the
// rate the sine of omega turns negative and every design but BANDLIMIT puts
// its poles outside the unit circle, an output that grows without bound.

#ifndef VARLO_SERVERS_AUDIO_AUDIO_FILTER_SW_H
#define VARLO_SERVERS_AUDIO_AUDIO_FILTER_SW_H

class AudioFilterSW {
public:
	struct Coeffs {
		float a1 = 0, a2 = 0;
		float b0 = 0, b1 = 0, b2 = 0;
	};

	enum Mode {
		BANDPASS,
		HIGHPASS,
		LOWPASS,
		NOTCH,
		PEAK,
		BANDLIMIT,
		LOWSHELF,
		HIGHSHELF
	};

	// Runs one section over single-precision samples.
	class Processor {
		AudioFilterSW *filter = nullptr;
		Coeffs coeffs;
		float ha1 = 0, ha2 = 0, hb1 = 0, hb2 = 0;

	public:
		// Clears the history; the coefficients stay.
		void set_filter(AudioFilterSW *p_filter);
		// Takes the designer's current coefficients.
		void update_coeffs();
		// In place on p_amount samples p_stride floats apart; nothing
		// without a filter.
		void process(float *p_samples, int p_amount, int p_stride = 1);
		void process_one(float &p_val);

		Processor() { set_filter(nullptr); }
	};

private:
	float cutoff = 5000;
	float resonance = 0.5;
	float gain = 1.0;
	float sampling_rate = 44100;
	int stages = 1;
	Mode mode = LOWPASS;

public:
	// Stored unchecked; prepare_coefficients bounds what needs it.
	void set_mode(Mode p_mode) { mode = p_mode; }
	void set_cutoff(float p_cutoff) { cutoff = p_cutoff; }
	void set_resonance(float p_resonance) { resonance = p_resonance; }
	void set_gain(float p_gain) { gain = p_gain; }
	void set_sampling_rate(float p_srate) { sampling_rate = p_srate; }
	void set_stages(int p_stages) { stages = p_stages; }

	// Overwrites all five coefficients from the current settings.
	void prepare_coefficients(Coeffs *p_coeffs);
	// Squared magnitude of one section at p_freq Hz.
	float get_response(float p_freq, Coeffs *p_coeffs);
};

#endif // VARLO_SERVERS_AUDIO_AUDIO_FILTER_SW_H
