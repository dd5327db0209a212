/*************************************************************************/
/*  typedefs.h                                                           */
/*************************************************************************/
#ifndef VARLO_CORE_TYPEDEFS_H
#define VARLO_CORE_TYPEDEFS_H

// Basic types and small helpers that every file of the engine may use:
// fixed-width integers, the min/max/clamp family, swapping, the default
// ordering functor and a few bit tricks. Nothing here allocates or reports.

#include <stddef.h>
#include <stdint.h>

#include "core/error_list.h"

typedef int64_t Sint64;
typedef uint64_t Uint64;
typedef uint32_t Uint32;
typedef int32_t Sint32;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint8_t Uint8;
typedef int8_t Sint8;

// Real numbers of the math value types are single precision.
typedef float real_t;

// A code point of String: the platform's wchar_t, a signed 32-bit integer.
typedef wchar_t CharType;
static_assert(sizeof(wchar_t) == 4, "CharType must be 32 bits");

#ifndef _STR
#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)
#endif

#ifndef MIN
#define MIN(m_a, m_b) (((m_a) < (m_b)) ? (m_a) : (m_b))
#endif
#ifndef MAX
#define MAX(m_a, m_b) (((m_a) > (m_b)) ? (m_a) : (m_b))
#endif
#ifndef ABS
#define ABS(m_v) (((m_v) < 0) ? (-(m_v)) : (m_v))
#endif
#ifndef SGN
#define SGN(m_v) (((m_v) < 0) ? (-1.0) : (+1.0))
#endif
#ifndef CLAMP
#define CLAMP(m_a, m_min, m_max) (((m_a) < (m_min)) ? (m_min) : (((m_a) > (m_max)) ? (m_max) : (m_a)))
#endif

// Swaps through one temporary: aux copy-constructed from x, x = y, y = aux.
template <class T>
inline void __swap_tmpl(T &x, T &y) {
	T aux = x;
	x = y;
	y = aux;
}

#define SWAP(m_x, m_y) __swap_tmpl(m_x, m_y)

// The default ordering of the ordered containers and of the sorts.
template <class T>
struct Comparator {
	inline bool operator()(const T &p_a, const T &p_b) const { return (p_a < p_b); }
};

// Position of the highest set bit among bits 0..30, plus one; 0 when none is
// set. Bit 31 is deliberately not examined (2147483648 yields 0).
static inline int nearest_shift(unsigned int p_number) {
	for (int i = 30; i >= 0; i--) {
		if (p_number & (1u << i))
			return i + 1;
	}
	return 0;
}

// Smallest power of two >= x (0 stays 0), computed in 32 bits.
static inline unsigned int next_power_of_2(unsigned int x) {
	if (x == 0)
		return 0;
	--x;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return ++x;
}

#define __null_ptr nullptr

#endif // VARLO_CORE_TYPEDEFS_H
