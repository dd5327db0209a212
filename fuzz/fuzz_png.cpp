/*************************************************************************/
/*  fuzz_png.cpp                                                         */
/*************************************************************************/
// PNG decoding from memory (the road of built-in images and of lossless
// packed images); what decodes is packed again, which runs the writer over
// every format the decoder gives.
#include "fuzz_env.h"

#include "core/image.h"
#include "drivers/png/image_loader_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (p_size > (1 << 20))
		return 0;
	const Image img = _load_mem_png(p_data, (int)p_size);
	volatile int sink = img.get_width() + img.get_height() + img.get_data().size();
	// Past a million pixels packing only spends time.
	if (!img.empty() && (int64_t)img.get_width() * img.get_height() <= (1 << 20))
		sink = sink + _lossless_pack_png(img).size();
	(void)sink;
	return 0;
}
