/*************************************************************************/
/*  fuzz_decode_variant.cpp                                              */
/*************************************************************************/
// decode_variant on any bytes, as a packet or a settings file would give
// them. What decodes must encode again (both passes agreeing on the
// length), and that encoding must decode to a value of the same encoded
// length: dictionary key order may change on the way, the size may not.
#include "fuzz_env.h"

#include "core/io/marshalls.h"

#include <vector>

namespace {

// The two-pass encoding; traps when the passes disagree.
std::vector<uint8_t> fuzz_encode(const Variant &p_value) {
	int len = 0;
	if (encode_variant(p_value, nullptr, len) != OK)
		__builtin_trap(); // whatever decodes is shallow and plain enough to encode
	std::vector<uint8_t> out(len);
	int written = 0;
	if (encode_variant(p_value, out.data(), written) != OK || written != len)
		__builtin_trap();
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (p_size > (1 << 20))
		return 0;
	Variant value = 1;
	int used = 0;
	if (decode_variant(value, p_data, (int)p_size, &used) != OK) {
		// A failure leaves the target as it was.
		if (value.get_type() != Variant::INT || (int)value != 1)
			__builtin_trap();
		return 0;
	}
	// Only padding missing at the very end may be counted past the bytes.
	if (used < 4 || (size_t)used > p_size + 3)
		__builtin_trap();

	std::vector<uint8_t> first = fuzz_encode(value);
	Variant again;
	int used_again = 0;
	if (decode_variant(again, first.data(), (int)first.size(), &used_again) != OK || used_again != (int)first.size())
		__builtin_trap();
	if (fuzz_encode(again).size() != first.size())
		__builtin_trap();
	return 0;
}
