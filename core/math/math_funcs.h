/*************************************************************************/
/*  math_funcs.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_MATH_FUNCS_H
#define VARLO_CORE_MATH_MATH_FUNCS_H

// Scalar helpers shared by every value type, server and script, and the one
// process-wide pseudo-random generator.
//
// Precision: every function takes and returns double; float callers widen on
// the way in and narrow where they store. The value types rely on these
// results bit for bit, so the rules for halves, negative values and easing
// below are part of the contract, not implementation details.
//
// The generator state (default_seed) is a plain global without a lock: draws
// and seeding belong to one thread at a time (the main thread).

#include "core/typedefs.h"

#include <math.h>
#include <string.h>

// π as a double (bits 0x400921FB54442D18).
#define Math_PI 3.14159265358979323846

class Math {
public:
	// Largest value rand() and rand_from_seed() return.
	enum {
		RANDOM_MAX = 2147483647L
	};

	// Whole state of the global generator. Statically 1; the platform object's
	// constructor stores 1234567 through seed().
	static uint32_t default_seed;

	// ---- Plain forwards to the C library (radians, double) ----------------
	static inline double sin(double p_x) { return ::sin(p_x); }
	static inline double cos(double p_x) { return ::cos(p_x); }
	static inline double tan(double p_x) { return ::tan(p_x); }
	static inline double sinh(double p_x) { return ::sinh(p_x); }
	static inline double cosh(double p_x) { return ::cosh(p_x); }
	static inline double tanh(double p_x) { return ::tanh(p_x); }
	static inline double asin(double p_x) { return ::asin(p_x); }
	static inline double acos(double p_x) { return ::acos(p_x); }
	static inline double atan(double p_x) { return ::atan(p_x); }
	// Arc tangent of p_y / p_x in -π..π; the first argument is the y term.
	static inline double atan2(double p_y, double p_x) { return ::atan2(p_y, p_x); }
	static inline double sqrt(double p_x) { return ::sqrt(p_x); }
	// Remainder of p_x / p_y with the sign of p_x.
	static inline double fmod(double p_x, double p_y) { return ::fmod(p_x, p_y); }
	static inline double floor(double p_x) { return ::floor(p_x); }
	static inline double ceil(double p_x) { return ::ceil(p_x); }
	static inline double pow(double p_x, double p_y) { return ::pow(p_x, p_y); }
	static inline double log(double p_x) { return ::log(p_x); }
	static inline double exp(double p_x) { return ::exp(p_x); }

	// ---- Functions with rules of their own -------------------------------
	// Degrees to radians: (π · y) / 180.
	static double deg2rad(double p_y);
	// Radians to degrees: (180 · y) / π.
	static double rad2deg(double p_y);
	// Nearest integral value, halves away from zero; 0 gives -0.0.
	static double round(double p_val);
	// Remainder in [0, p_y) for positive p_y, also for negative p_x.
	static double fposmod(double p_x, double p_y);
	// Number of decimal places of a step, 0 to 4.
	static int decimals(double p_step);
	// p_value snapped to the nearest multiple of p_step (halves up); step 0 keeps it.
	static double stepify(double p_value, double p_step);
	// Easing curve: c in (0, 1) eases out, c >= 1 eases in, c < 0 eases in-out, 0 gives 0.
	static double ease(double p_x, double p_c);
	// p_value moved toward zero by p_amount · p_step without crossing it.
	static double dectime(double p_value, double p_amount, double p_step);
	// Linear factor to decibels.
	static double linear2db(double p_linear);
	// Decibels to linear factor.
	static double db2linear(double p_db);
	static bool is_nan(double p_val);
	// True for either infinity.
	static bool is_inf(double p_val);
	// First entry of a fixed table of growing primes strictly above p_val;
	// reports and returns 0 past the last one (1610612741).
	static uint32_t larger_prime(uint32_t p_val);

	// ---- Pseudo-random generator ------------------------------------------
	// One step of the generator on a caller's own seed: returns 0..RANDOM_MAX
	// and stores the new 32-bit state.
	static uint32_t rand_from_seed(uint32_t *p_seed);
	// Replaces the global state (0 is stored as is).
	static void seed(uint32_t p_seed);
	// Reseeds the global state from the clock and one draw.
	static void randomize();
	// Next value of the global generator, 0..RANDOM_MAX.
	static uint32_t rand();
	// rand() / RANDOM_MAX, in 0..1.
	static double randf();
	// A value between p_from and p_to (either order).
	static double random(double p_from, double p_to);

	// ---- Inline helpers ----------------------------------------------------
	// Clears the sign bit of the float's bit pattern (-0.0 and -NaN too).
	static inline float absf(float p_val) {
		uint32_t bits;
		memcpy(&bits, &p_val, sizeof(bits));
		bits &= 0x7FFFFFFFu;
		memcpy(&p_val, &bits, sizeof(bits));
		return p_val;
	}
	static inline real_t abs(real_t p_val) { return absf(p_val); }
	// Clears the sign bit of the double's bit pattern.
	static inline double absd(double p_val) {
		uint64_t bits;
		memcpy(&bits, &p_val, sizeof(bits));
		bits &= 0x7FFFFFFFFFFFFFFFull;
		memcpy(&p_val, &bits, sizeof(bits));
		return p_val;
	}
	// Float to int, halves away from zero; the ± 0.5 is added in float, so
	// 0.49999997 + 0.5 is exactly 1.0 and gives 1.
	static inline int fast_ftoi(float p_a) {
		if (p_a > 0) {
			float v = p_a + 0.5f;
			return (int)v;
		}
		float v = p_a - 0.5f;
		return (int)v;
	}
	// (b - a) · c + a, in float.
	static inline float lerp(float p_a, float p_b, float p_c) {
		return (p_b - p_a) * p_c + p_a;
	}
};

#endif // VARLO_CORE_MATH_MATH_FUNCS_H
