/*************************************************************************/
/*  math_funcs.cpp                                                       */
/*************************************************************************/
#include "core/math/math_funcs.h"

#include "core/error_macros.h"
#include "core/os/os.h"

uint32_t Math::default_seed = 1;

double Math::deg2rad(double p_y) {
	return (Math_PI * p_y) / 180.0;
}

double Math::rad2deg(double p_y) {
	return (180.0 * p_y) / Math_PI;
}

double Math::round(double p_val) {
	if (p_val > 0)
		return ::floor(p_val + 0.5);
	// Mirrored so that negative halves also move away from zero.
	return -::floor(0.5 - p_val);
}

double Math::fposmod(double p_x, double p_y) {
	if (p_x >= 0)
		return ::fmod(p_x, p_y);
	double value = p_y - ::fmod(-p_x, p_y);
	// An exact multiple leaves a zero remainder, and y - 0 would be y itself,
	// outside [0, y); a remainder too small to change y lands there too.
	// Both wrap to 0. NaN (x or y) fails the test and stays NaN.
	if (value == p_y)
		return 0.0;
	return value;
}

int Math::decimals(double p_step) {
	int budget = 4;
	int places = 0;
	// NaN never compares equal to 0, so it spends the whole budget.
	while ((p_step - ::floor(p_step)) != 0.0 && budget) {
		p_step *= 10.0;
		budget--;
		places++;
	}
	return places;
}

double Math::stepify(double p_value, double p_step) {
	if (p_step != 0) {
		p_value = ::floor(p_value / p_step + 0.5) * p_step;
	}
	return p_value;
}

double Math::ease(double p_x, double p_c) {
	if (p_x < 0)
		p_x = 0;
	else if (p_x > 1.0)
		p_x = 1.0;
	if (p_c > 0) {
		if (p_c < 1.0) {
			return 1.0 - ::pow(1.0 - p_x, 1.0 / p_c);
		}
		return ::pow(p_x, p_c);
	}
	if (p_c < 0) {
		// Symmetric in-out: each half is an ease-in of exponent -c, scaled by 1/2.
		if (p_x < 0.5) {
			return ::pow(p_x + p_x, -p_c) * 0.5;
		}
		return (1.0 - ::pow(1.0 - (p_x - 0.5) * 2.0, -p_c)) * 0.5 + 0.5;
	}
	return 0; // c == 0 or NaN
}

double Math::dectime(double p_value, double p_amount, double p_step) {
	float sgn = p_value < 0 ? -1.0f : 1.0f;
	float val = (float)absd(p_value);
	val = (float)(val - p_amount * p_step); // difference taken in double
	if (val < 0)
		val = 0;
	return val * sgn; // product in float
}

double Math::linear2db(double p_linear) {
	// 20 / ln 10, stored literally so every build gets the same bits.
	return ::log(p_linear) * 0x1.15F2CED384F29p+3; // 8.685889638065037
}

double Math::db2linear(double p_db) {
	// ln 10 / 20, stored literally.
	return ::exp(p_db * 0x1.D791C5F888822p-4); // 0.11512925464970228
}

bool Math::is_nan(double p_val) {
	return p_val != p_val;
}

bool Math::is_inf(double p_val) {
	return isinf(p_val) != 0;
}

uint32_t Math::larger_prime(uint32_t p_val) {
	// Roughly doubling primes for hash-table sizes, closed by a 0 entry.
	static const uint32_t primes[] = {
		5,
		13,
		23,
		47,
		97,
		193,
		389,
		769,
		1543,
		3079,
		6151,
		12289,
		24593,
		49157,
		98317,
		196613,
		393241,
		786433,
		1572869,
		3145739,
		6291469,
		12582917,
		25165843,
		50331653,
		100663319,
		201326611,
		402653189,
		805306457,
		1610612741,
		0,
	};

	int idx = 0;
	while (true) {
		ERR_FAIL_COND_V(primes[idx]==0, 0);
		if (primes[idx] > p_val)
			return primes[idx];
		idx++;
	}
	return 0;
}

uint32_t Math::rand_from_seed(uint32_t *p_seed) {
	// Park-Miller "minimal standard" step by Schrage's method (16807, q = 127773,
	// r = 2836), but without the final correction: a negative difference wraps
	// in 32 bits and the wrapped value is kept as the new state. Callers rely
	// on this exact sequence, so the quirk stays.
	uint32_t s = *p_seed;
	if (s == 0)
		s = 0x12345987;
	uint32_t k = s / 127773;
	s = 16807 * (s - k * 127773) - 2836 * k;
	*p_seed = s;
	return s & RANDOM_MAX;
}

void Math::seed(uint32_t p_seed) {
	default_seed = p_seed;
}

void Math::randomize() {
	OS *os = OS::get_singleton();
	ERR_FAIL_NULL(os);
	OS::Time time = os->get_time();
	uint32_t ticks = (uint32_t)os->get_ticks_usec();
	uint32_t drawn = rand();
	// Every factor is taken modulo 2^32; the product wraps.
	default_seed = ticks * (uint32_t)(time.hour + 1) * (uint32_t)(time.min + 1) * (uint32_t)(time.sec + 1) * drawn;
}

uint32_t Math::rand() {
	return rand_from_seed(&default_seed) & RANDOM_MAX;
}

double Math::randf() {
	return (double)rand() / 2147483647.0;
}

double Math::random(double p_from, double p_to) {
	return (p_to - p_from) * ((double)rand() / 2147483647.0) + p_from;
}
