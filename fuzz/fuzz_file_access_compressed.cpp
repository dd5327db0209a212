/*************************************************************************/
/*  fuzz_file_access_compressed.cpp                                      */
/*************************************************************************/
// A block-compressed file made of the fuzz bytes behind the "VCMP" magic,
// opened and read whole, then read again around seeks taken from its own
// first bytes.
#include "fuzz_env.h"

#include "core/io/file_access_compressed.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	static const std::string path = varlo_fuzz::scratch_path("in.vcmp");
	FILE *file = fopen(path.c_str(), "wb");
	if (!file)
		abort();
	fwrite("VCMP", 1, 4, file);
	fwrite(p_data, 1, p_size, file);
	fclose(file);

	FileAccessCompressed fac;
	fac.configure("VCMP", Compression::MODE_FASTLZ, 4096);
	if (fac._open(String::utf8(path.c_str()), FileAccess::READ) != OK)
		return 0;
	uint64_t len = fac.get_len();
	std::vector<uint8_t> all(len);
	// Even a corrupt block delivers its full length (as zeros past the fault).
	if (len > 0 && ((uint64_t)fac.get_buffer(all.data(), (int)len) != len || fac.eof_reached()))
		abort();
	if (fac.get_8() != 0 || !fac.eof_reached())
		abort();

	varlo_fuzz::Bytes in(p_data, p_size);
	for (int i = 0; i < 8 && len > 0; i++) {
		uint64_t pos = in.u32() % (len + 1);
		fac.seek(pos);
		uint8_t b[64];
		int got = fac.get_buffer(b, sizeof(b));
		for (int k = 0; k < got; k++) {
			if (b[k] != all[pos + k])
				abort();
		}
	}
	return 0;
}
