/*************************************************************************/
/*  key_mapping_x11.h                                                    */
/*************************************************************************/
#ifndef VARLO_PLATFORM_X11_KEY_MAPPING_X11_H
#define VARLO_PLATFORM_X11_KEY_MAPPING_X11_H

// Translation between X keysyms and the engine's key codes and Unicode code
// points. Pure table look-ups: no display connection is needed, so the
// event pump and the tests share the same answers.

#include <X11/X.h>

#include "core/typedefs.h"

class KeyMappingX11 {
	KeyMappingX11() {}

public:
	// The key code of a keysym: Latin-1 keysyms (up to 0xFF) as they are,
	// others from the key table (first matching row); 0 when the key has none.
	static uint32_t get_keycode(KeySym p_keysym);
	// The keysym of a key code: codes up to 0xFF as they are, others the
	// keysym of the first table row with that code; 0 when absent.
	static KeySym get_keysym(uint32_t p_code);
	// The character a keysym types, 0 when it types none.
	static uint32_t get_unicode_from_keysym(KeySym p_keysym);
	// The keysym that types a character; a character without a legacy keysym
	// gets its directly encoded one (0x1000000 + code point).
	static KeySym get_keysym_from_unicode(uint32_t p_unicode);
};

#endif // VARLO_PLATFORM_X11_KEY_MAPPING_X11_H
