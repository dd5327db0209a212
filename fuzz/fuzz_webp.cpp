/*************************************************************************/
/*  fuzz_webp.cpp                                                        */
/*************************************************************************/
// WebP: the bytes as the stream of a lossy packed form, through the
// unpacker hook, and the decoded image (when small) packed again. Streams
// that declare more than four million pixels are skipped before decoding:
// the target looks for faults, not for the memory limit.
#include "fuzz_env.h"

#include "core/dvector.h"
#include "core/image.h"
#include "drivers/webp/image_loader_webp.h"

#include <string.h>

#include <webp/decode.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (p_size > (1 << 20))
		return 0;
	int w = 0, h = 0;
	if (WebPGetInfo(p_data, p_size, &w, &h) && int64_t(w) * h > 4 * 1024 * 1024)
		return 0;

	DVector<uint8_t> packed;
	packed.resize(int(p_size) + 4);
	{
		DVector<uint8_t>::Write wr = packed.write();
		memcpy(wr.ptr(), "WEBP", 4);
		if (p_size)
			memcpy(wr.ptr() + 4, p_data, p_size);
	}
	Image img = _webp_lossy_unpack(packed);
	if (!img.empty() && img.get_width() * img.get_height() <= 64 * 64) {
		Image again = _webp_lossy_unpack(_webp_lossy_pack(img, 0.5f));
		if (again.get_width() != img.get_width() || again.get_height() != img.get_height())
			__builtin_trap();
	}
	return 0;
}
