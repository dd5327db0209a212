/*************************************************************************/
/*  fuzz_env.h                                                           */
/*************************************************************************/
#ifndef VARLO_FUZZ_FUZZ_ENV_H
#define VARLO_FUZZ_FUZZ_ENV_H

// What every fuzz target shares: the engine's core started once, the way
// the platform starts it, with every print and error report dropped (the
// fuzzer feeds bad input on purpose, and printing would only slow it down),
// and a reader that takes typed values off the front of the fuzz bytes.
//
// Sizes made from fuzz bytes stay small (a few hundred at most) except for a
// few edge values (0, -1, the ends of the int range): the targets look for
// faults, not for the memory limit.

#include "core/ustring.h"
#include "core/variant.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace varlo_fuzz {

// Starts the core on the first call; later calls do nothing.
void start_core();

// The path of the file p_name in a scratch directory of this process, made
// on the first call; the directory and every file named through here are
// removed at exit. For targets whose code under test reads a path.
std::string scratch_path(const char *p_name);
// Writes the p_size bytes to the scratch file p_name, replacing it, and
// returns its path; aborts when the file cannot be written.
std::string write_scratch_file(const char *p_name, const uint8_t *p_data, size_t p_size);

// Typed values taken off the front of a byte buffer; once it is used up,
// every value is 0 (or empty).
class Bytes {
	const uint8_t *data;
	size_t size;

public:
	Bytes(const uint8_t *p_data, size_t p_size) :
			data(p_data), size(p_size) {}

	size_t left() const { return size; }
	bool empty() const { return size == 0; }

	uint8_t u8();
	uint16_t u16();
	uint32_t u32();
	// An int from -256 to 256, or now and then an edge value.
	int small_int();
	// A float from any bits, or now and then a small whole number.
	float real();
	// Up to p_max_len bytes (their count is the first byte), as UTF-8.
	String text(int p_max_len = 32);
	// Every byte left, as UTF-8 (a bad sequence gives what parse_utf8 gives).
	String rest_utf8();
	// A Variant of any type, containers nested at most p_depth deep.
	Variant variant(int p_depth = 2);
	// A Variant of type p_type made from the bytes.
	Variant variant_of(Variant::Type p_type, int p_depth = 2);
};

} // namespace varlo_fuzz

#endif // VARLO_FUZZ_FUZZ_ENV_H
