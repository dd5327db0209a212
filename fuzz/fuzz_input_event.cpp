/*************************************************************************/
/*  fuzz_input_event.cpp                                                 */
/*************************************************************************/
// InputEvent fields through Variant set and get: field names from a list
// (or the bytes), values of any type, type changes in between; then the
// event's text form, its flags and its equality with a copy.
#include "fuzz_env.h"

#include "core/os/input_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static const char *const names[] = { "type", "ID", "device", "pressed", "echo", "shift", "alt", "control",
		"meta", "command", "scancode", "unicode", "button_mask", "x", "y", "pos", "global_x", "global_y",
		"global_pos", "relative_x", "relative_y", "relative_pos", "speed_x", "speed_y", "speed", "button_index",
		"doubleclick", "axis", "value", "pressure", "index", "action" };
	const int name_count = sizeof(names) / sizeof(names[0]);

	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	InputEvent start;
	start.set_type(in.u8() % (InputEvent::ACTION + 1));
	Variant ev = start;
	for (int step = 0; step < 16 && !in.empty(); step++) {
		const uint8_t pick = in.u8();
		const Variant key = pick < 240 ? Variant(names[pick % name_count]) : in.variant(1);
		if (in.u8() & 1)
			ev.set(key, (in.u8() & 3) ? in.variant_of(Variant::Type(in.u8() % 6), 0) : in.variant(1));
		else
			ev.get(key);
	}
	const InputEvent e = ev;
	const String text = e;
	volatile bool sink = e.is_pressed() || e.is_echo();
	sink = e == InputEvent(e);
	(void)sink;
	(void)text;
	return 0;
}
