/*************************************************************************/
/*  fuzz_color_html.cpp                                                  */
/*************************************************************************/
// Color::html and html_is_valid on any text; a valid colour's own html text
// must read back.
#include "fuzz_env.h"

#include "core/color.h"

#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	const String text = in.rest_utf8();
	const bool valid = Color::html_is_valid(text);
	const Color c = Color::html(text);
	if (valid && !Color::html_is_valid(c.to_html()))
		abort();
	volatile bool sink = text.is_valid_html_color();
	(void)sink;
	return 0;
}
