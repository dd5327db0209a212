/*************************************************************************/
/*  fuzz_bmfont.cpp                                                      */
/*************************************************************************/
// BMFont text descriptions read by Font::create_from_fnt (through a file of
// their own, since the import reads a path), then measured and stored into a
// second font through the stored properties.
#include "fuzz_env.h"

#include "scene/resources/font.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	const std::string path = varlo_fuzz::write_scratch_file("in.fnt", p_data, p_size);

	Ref<Font> font = memnew(Font);
	font->create_from_fnt(String(path.c_str()));

	String text;
	text.parse_utf8((const char *)p_data, (int)(p_size < 64 ? p_size : 64));
	Size2 size = font->get_string_size(text);

	Ref<Font> copy = memnew(Font);
	copy->set("chars", font->get("chars"));
	copy->set("kernings", font->get("kernings"));
	copy->set("textures", font->get("textures"));
	volatile int sink = copy->get_character_count() + (int)(size.height > 0) + font->get_kerning_pair_keys().size();
	(void)sink;
	return 0;
}
