/*************************************************************************/
/*  fuzz_bbcode.cpp                                                      */
/*************************************************************************/
// The BBCode reader of RichTextLabel on any markup, with every theme font
// present or none of them (a refused font push must not unbalance the tag
// stack). Afterwards the item tree must hold its invariants: document order
// by index, parents that hold their children, and a current container on
// the path from the root.
#include "fuzz_env.h"
#include "fuzz_null_visual_server.h"

#include "scene/gui/rich_text_label.h"
#include "scene/resources/font.h"
#include "scene/resources/theme.h"
#include "scene/scene_string_names.h"

#include <stdlib.h>

namespace {

Ref<Theme> fuzz_bbcode_fonts;

void fuzz_bbcode_start() {
	if (fuzz_bbcode_fonts.is_valid())
		return;
	varlo_fuzz::start_core();
	memnew(FuzzNullVisualServer); // the singleton, for the life of the process
	// The label's scroll bar names its signals through these.
	SceneStringNames::create();
	fuzz_bbcode_fonts = Ref<Theme>(memnew(Theme));
	const char *names[] = { "normal_font", "bold_font", "italics_font", "bold_italics_font", "mono_font" };
	for (const char *n : names)
		fuzz_bbcode_fonts->set_font(n, "RichTextLabel", memnew(Font));
	atexit([] {
		fuzz_bbcode_fonts = Ref<Theme>();
		SceneStringNames::free();
	});
}

// Walks the tree in document order; aborts on a broken invariant.
void fuzz_bbcode_check(RichTextLabel *p_label) {
	const RichTextLabel::Item *main = p_label->get_main();
	int last = -1;
	for (RichTextLabel::Item *it = const_cast<RichTextLabel::Item *>(main); it; it = RichTextLabel::_get_next_item(it)) {
		if (it->index <= last)
			abort();
		last = it->index;
		if (it != main && (!it->parent || it->E->get() != it))
			abort();
	}
	const RichTextLabel::Item *up = p_label->get_current();
	while (up && up != main)
		up = up->parent;
	if (!up)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_bbcode_start();
	if (p_size > (1 << 16))
		return 0;
	varlo_fuzz::Bytes in(p_data, p_size);
	const bool with_fonts = in.u8() & 1;
	const String markup = in.rest_utf8();
	RichTextLabel *label = memnew(RichTextLabel);
	if (with_fonts)
		label->set_theme(fuzz_bbcode_fonts);
	label->parse_bbcode(markup);
	label->append_bbcode(markup);
	fuzz_bbcode_check(label);
	memdelete(label);
	return 0;
}
