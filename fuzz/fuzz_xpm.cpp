/*************************************************************************/
/*  fuzz_xpm.cpp                                                         */
/*************************************************************************/
// Image creation from XPM text: the bytes split at newlines into the lines
// (a NULL line after the last one).
#include "fuzz_env.h"

#include "core/image.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	std::vector<std::string> lines(1);
	for (size_t i = 0; i < p_size; i++) {
		if (p_data[i] == '\n')
			lines.emplace_back();
		else
			lines.back() += char(p_data[i]);
	}
	// A header may ask for up to 16384 by 16384 pixels, which is honoured:
	// past four million pixels the input only fills memory, and is skipped.
	const String header = String(lines[0].c_str()).replace("\t", " ");
	if ((int64_t)header.get_slice(" ", 0).to_int() * header.get_slice(" ", 1).to_int() > (1 << 22))
		return 0;
	std::vector<const char *> xpm;
	for (const std::string &l : lines)
		xpm.push_back(l.c_str());
	xpm.push_back(nullptr);
	Image img(xpm.data());
	volatile int sink = img.get_width() + img.get_height() + img.get_data().size();
	(void)sink;
	return 0;
}
