/*************************************************************************/
/*  fuzz_fastlz.cpp                                                      */
/*************************************************************************/
// fastlz_decompress on hostile streams into an output of a size taken from
// the input, then Compression on the same bytes in both modes: a round trip
// must give them back.
#include "fuzz_env.h"

#include "core/io/compression.h"
#include "core/io/fastlz.h"

#include <stdlib.h>
#include <string.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	int maxout = in.u16();
	const uint8_t *stream = p_data + (p_size - in.left());
	int length = (int)in.left();

	// Exactly maxout bytes, so the sanitizer sees any write past them.
	std::vector<uint8_t> out(maxout);
	int n = fastlz_decompress(stream, length, out.data(), maxout);
	if (n < 0 || n > maxout)
		abort();

	const Compression::Mode modes[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE };
	for (Compression::Mode mode : modes) {
		std::vector<uint8_t> packed(Compression::get_max_compressed_buffer_size(length, mode));
		int c = Compression::compress(packed.data(), stream, length, mode);
		if (c < 0 || c > (int)packed.size())
			abort();
		packed.resize(c);
		std::vector<uint8_t> back(length + 1);
		Compression::decompress(back.data(), length, packed.data(), c, mode);
		if (length > 0 && memcmp(back.data(), stream, length) != 0)
			abort();
		// The same stream as hostile input of the other size.
		Compression::decompress(back.data(), length / 2, stream, length, mode);
	}
	return 0;
}
