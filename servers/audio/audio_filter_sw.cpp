/*************************************************************************/
/*  audio_filter_sw.cpp                                                  */
/*************************************************************************/
#include "servers/audio/audio_filter_sw.h"

#include <math.h>

// How far below half the sampling rate the cutoff stays.
static const float AUDIO_FILTER_NYQUIST_MARGIN = 512;

// Turns the stored settings into one section's coefficients without changing the settings. Limits
// are applied to local copies here, so the setters may be called in any order, and a change
// reaches the sound only after another call to this method.
void AudioFilterSW::prepare_coefficients(Coeffs *p_coeffs) {
	// At 44100 Hz the limit is 22050 - 512 = 21538 Hz. A sampling rate below 1024 makes it
	// negative, and the floor of 1 Hz below then takes over.
	int sr_limit = (int)(sampling_rate / 2 - AUDIO_FILTER_NYQUIST_MARGIN);
	double final_cutoff = cutoff > sr_limit ? (double)sr_limit : (double)cutoff;
	// Also catches a NaN cutoff, which compares false everywhere above.
	if (!(final_cutoff >= 1.0))
		final_cutoff = 1.0;

	double omega = 2.0 * M_PI * final_cutoff / sampling_rate;
	double sin_v = sin(omega);
	double cos_v = cos(omega);

	double Q = resonance;
	// Written as a negated test so that NaN is caught along with zero and negatives: alpha divides
	// by Q.
	if (!(Q > 0))
		Q = 0.0001;
	if (mode == BANDPASS)
		Q *= 2.0;
	else if (mode == PEAK)
		Q *= 3.0;

	double tmpgain = gain;
	if (!(tmpgain >= 0.001))
		tmpgain = 0.001;

	// Stages run in series multiply their responses, so each gets a root of the setting: a Q of 4
	// over two stages becomes 2. A Q of 1 or less is left alone, since a root would raise it. The
	// gain takes the root of stages + 1, so 8 over two stages becomes 2.
	if (stages > 1) {
		if (Q > 1.0)
			Q = pow(Q, 1.0 / stages);
		tmpgain = pow(tmpgain, 1.0 / (stages + 1));
	}

	double alpha = sin_v / (2 * Q);
	// The default divisor; PEAK, BANDLIMIT and the shelves replace it with their own.
	double a0 = 1.0 + alpha;
	double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

	switch (mode) {
		case LOWPASS: {
			b0 = (1.0 - cos_v) / 2.0;
			b1 = 1.0 - cos_v;
			b2 = (1.0 - cos_v) / 2.0;
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;
		case HIGHPASS: {
			b0 = (1.0 + cos_v) / 2.0;
			b1 = -(1.0 + cos_v);
			b2 = (1.0 + cos_v) / 2.0;
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;
		case BANDPASS: {
			// Lifts the centre to sqrt(Q + 1) with Q already doubled: resonance 0.5 gives Q = 1
			// and a centre gain of about 1.41.
			b0 = alpha * sqrt(Q + 1);
			b1 = 0.0;
			b2 = -alpha * sqrt(Q + 1);
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;
		case NOTCH: {
			b0 = 1.0;
			b1 = -2.0 * cos_v;
			b2 = 1.0;
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;
		case PEAK: {
			// The centre is scaled by tmpgain squared, so a gain of 2 in one stage gives 4. At
			// gain 1 the b and a terms match and the signal passes unchanged.
			b0 = (1.0 + alpha * tmpgain);
			b1 = (-2.0 * cos_v);
			b2 = (1.0 - alpha * tmpgain);
			a0 = 1 + alpha / tmpgain;
			a1 = (-2.0 * cos_v);
			a2 = 1 - alpha / tmpgain;
		} break;
		case BANDLIMIT: {
			// Both settings read as frequencies in hertz.
			float centercutoff = (cutoff + resonance) / 2.0f;
			// Octaves from resonance up to the centre: cutoff 3000 and resonance 1000 give a
			// centre of 2000 and a bandwidth of 1. This design reads the raw settings, so the
			// clamped cutoff, Q, gain and stages have no effect on it.
			double bandwidth = (log((double)centercutoff) - log((double)resonance)) / log(2.0);
			double omega2 = 2.0 * M_PI * centercutoff / sampling_rate;
			double alpha2 = sin(omega2) * sinh(log(2.0) / 2 * bandwidth * omega2 / sin(omega2));
			a0 = 1 + alpha2;
			b0 = alpha2;
			b1 = 0;
			b2 = -alpha2;
			a1 = -2 * cos(omega2);
			a2 = 1 - alpha2;
		} break;
		case LOWSHELF: {
			// Frequencies far below the cutoff are scaled by tmpgain squared and those far above
			// by 1; HIGHSHELF mirrors this.
			double tmpq = sqrt(Q);
			double beta = sqrt(tmpgain) / tmpq;
			a0 = (tmpgain + 1.0) + (tmpgain - 1.0) * cos_v + beta * sin_v;
			b0 = tmpgain * ((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v + beta * sin_v);
			b1 = 2.0 * tmpgain * ((tmpgain - 1.0) - (tmpgain + 1.0) * cos_v);
			b2 = tmpgain * ((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v - beta * sin_v);
			a1 = -2.0 * ((tmpgain - 1.0) + (tmpgain + 1.0) * cos_v);
			a2 = ((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v - beta * sin_v);
		} break;
		case HIGHSHELF: {
			double tmpq = sqrt(Q);
			double beta = sqrt(tmpgain) / tmpq;
			a0 = (tmpgain + 1.0) - (tmpgain - 1.0) * cos_v + beta * sin_v;
			b0 = tmpgain * ((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v + beta * sin_v);
			b1 = -2.0 * tmpgain * ((tmpgain - 1.0) + (tmpgain + 1.0) * cos_v);
			b2 = tmpgain * ((tmpgain + 1.0) + (tmpgain - 1.0) * cos_v - beta * sin_v);
			a1 = 2.0 * ((tmpgain - 1.0) - (tmpgain + 1.0) * cos_v);
			a2 = ((tmpgain + 1.0) - (tmpgain - 1.0) * cos_v - beta * sin_v);
		} break;
		default: {
			// An unknown mode is left a plain low-pass, the designer's default.
			b0 = (1.0 - cos_v) / 2.0;
			b1 = 1.0 - cos_v;
			b2 = (1.0 - cos_v) / 2.0;
			a1 = -2.0 * cos_v;
			a2 = 1.0 - alpha;
		} break;
	}

	// Stored single, divided in double, stored single again.
	p_coeffs->b0 = (float)b0;
	p_coeffs->b1 = (float)b1;
	p_coeffs->b2 = (float)b2;
	p_coeffs->a1 = (float)a1;
	p_coeffs->a2 = (float)a2;
	p_coeffs->b0 = (float)(p_coeffs->b0 / a0);
	p_coeffs->b1 = (float)(p_coeffs->b1 / a0);
	p_coeffs->b2 = (float)(p_coeffs->b2 / a0);
	p_coeffs->a1 = (float)(p_coeffs->a1 / -a0);
	p_coeffs->a2 = (float)(p_coeffs->a2 / -a0);
}

// Evaluates the section's transfer function on the unit circle. The coefficients must have been
// prepared at this object's current sampling rate. The result is a power ratio: 0.5 means about -3
// dB.
float AudioFilterSW::get_response(float p_freq, Coeffs *p_coeffs) {
	float freq = p_freq / sampling_rate;
	float w = (float)(2.0 * M_PI * freq);
	float w2 = w + w;

	// Sines and cosines in double; each partial sum rounded to single.
	float re = (float)(p_coeffs->b0 + p_coeffs->b1 * cos((double)w));
	re = (float)(re + p_coeffs->b2 * cos((double)w2));
	float im = (float)(-p_coeffs->b1 * sin((double)w));
	im = (float)(im - p_coeffs->b2 * sin((double)w2));
	float num = re * re + im * im;

	// The feedback terms are stored negated, hence the minus signs here and the plus signs in the
	// imaginary part.
	float re2 = (float)(1.0 - p_coeffs->a1 * cos((double)w));
	re2 = (float)(re2 - p_coeffs->a2 * cos((double)w2));
	float im2 = (float)(p_coeffs->a1 * sin((double)w));
	im2 = (float)(im2 + p_coeffs->a2 * sin((double)w2));
	float den = re2 * re2 + im2 * im2;

	return num / den;
}

// The filter is borrowed, and update_coeffs reads through the pointer, so it must outlive that
// use. Until the first update_coeffs the coefficients are zero and the output is silence.
void AudioFilterSW::Processor::set_filter(AudioFilterSW *p_filter) {
	hb2 = hb1 = ha2 = ha1 = 0;
	filter = p_filter;
}

void AudioFilterSW::Processor::update_coeffs() {
	if (filter)
		filter->prepare_coefficients(&coeffs);
}

// hb1 and hb2 hold the last two inputs, ha1 and ha2 the last two outputs. The older entry of each
// pair must be shifted before the newer one is overwritten. Unlike process, this does not look at
// filter.
void AudioFilterSW::Processor::process_one(float &p_val) {
	float pre = p_val;
	p_val = p_val * coeffs.b0 + hb1 * coeffs.b1 + hb2 * coeffs.b2 + ha1 * coeffs.a1 + ha2 * coeffs.a2;
	ha2 = ha1;
	hb2 = hb1;
	hb1 = pre;
	ha1 = p_val;
}

void AudioFilterSW::Processor::process(float *p_samples, int p_amount, int p_stride) {
	if (!filter)
		return;
	// For one side of interleaved stereo, pass that side's first sample and a stride of 2.
	for (int i = 0; i < p_amount; i++)
		process_one(p_samples[i * p_stride]);
}
