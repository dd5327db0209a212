/*************************************************************************/
/*  test_key_mapping_x11.cpp                                             */
/*************************************************************************/
// Key mapping between X keysyms, key codes and characters.

#include <gtest/gtest.h>

#include "core/os/keyboard.h"
#include "platform/x11/key_mapping_x11.h"

namespace {

struct KeysymCase {
	KeySym keysym;
	uint32_t keycode;
};

TEST(KeyMappingX11, KeycodeOfKeysym) {
	const KeysymCase cases[] = {
		{ 0x61, 0x61 }, // Latin-1 as it is ('a'; the event pump upper-cases)
		{ 0xE9, 0xE9 },
		{ 0xFF, 0xFF },
		{ 0xFF1B, KEY_ESCAPE },
		{ 0xFE20, KEY_BACKTAB },
		{ 0xFF8D, KEY_ENTER }, // keypad Enter: the earlier row wins
		{ 0xFF50, KEY_HOME },
		{ 0xFFFF, KEY_DELETE },
		{ 0xFF0B, KEY_DELETE },
		{ 0xFFE6, KEY_SHIFT },
		{ 0xFF9F, KEY_KP_PERIOD },
		{ 0xFF9A, KEY_KP_9 },
		{ 0xFFAD, KEY_KP_SUBSTRACT },
		{ 0xFFCD, KEY_F16 },
		{ 0x1008FF26, KEY_BACK },
		{ 0x1008FF10, KEY_STANDBY },
		{ 0x1008FF4D, KEY_LAUNCHF },
		{ 0x100, 0 }, // neither Latin-1 nor in the table
		{ 0xFFCE, 0 }, // F17
		{ 0x7C1, 0 },
	};
	for (const KeysymCase &c : cases) {
		EXPECT_EQ(KeyMappingX11::get_keycode(c.keysym), c.keycode) << std::hex << c.keysym;
	}
}

TEST(KeyMappingX11, KeysymOfKeycode) {
	const KeysymCase cases[] = {
		{ 0x41, 0x41 },
		{ 0xE9, 0xE9 },
		{ 0xFF09, KEY_TAB }, // first row of two
		{ 0xFF0D, KEY_RETURN },
		{ 0xFF8D, KEY_ENTER },
		{ 0xFF8D, KEY_KP_ENTER }, // only a later row names it
		{ 0xFFAE, KEY_KP_PERIOD },
		{ 0xFFB0, KEY_KP_0 },
		{ 0xFF63, KEY_INSERT },
		{ 0xFFFF, KEY_DELETE },
		{ 0x1008FF4D, KEY_LAUNCHF },
		{ 0, SPKEY | 0x7FF }, // no such key
		{ 0, 0x100 },
	};
	for (const KeysymCase &c : cases) {
		EXPECT_EQ(KeyMappingX11::get_keysym(c.keycode), c.keysym) << std::hex << c.keycode;
	}
}

TEST(KeyMappingX11, EveryTableKeycodeRoundTrips) {
	// Whatever keysym a key code maps back to must map to that key code.
	for (uint32_t code = SPKEY; code < SPKEY + 0x100; code++) {
		const KeySym keysym = KeyMappingX11::get_keysym(code);
		if (keysym != 0 && code != KEY_KP_ENTER) {
			EXPECT_EQ(KeyMappingX11::get_keycode(keysym), code) << std::hex << code;
		}
	}
}

struct UnicodeCase {
	KeySym keysym;
	uint32_t unicode;
};

TEST(KeyMappingX11, UnicodeOfKeysym) {
	const UnicodeCase cases[] = {
		{ 0x20, 0x20 },
		{ 0x7E, 0x7E },
		{ 0x7F, 0 },
		{ 0x1F, 0 },
		{ 0xA0, 0xA0 },
		{ 0xE9, 0xE9 },
		{ 0xFF, 0xFF },
		{ 0xFFAA, 0x2A }, // keypad '*'
		{ 0xFFB0, 0x30 },
		{ 0xFFB9, 0x39 },
		{ 0xFFBA, 0 },
		{ 0xFF8D, 0 },
		{ 0x100263A, 0x263A }, // directly encoded
		{ 0x101F600, 0x1F600 },
		{ 0x1A1, 0x104 }, // first table row
		{ 0x7C1, 0x391 },
		{ 0x8A4, 0x2320 },
		{ 0xAA2, 0x2002 },
		{ 0x20AC, 0x20AC }, // last table row
		{ 0x20A0, 0 },
		{ 0x1A0, 0 },
		{ 0x1A4, 0 }, // a gap between rows
		{ 0x20AD, 0 },
		{ 0x1008FF26, 0 },
	};
	for (const UnicodeCase &c : cases) {
		EXPECT_EQ(KeyMappingX11::get_unicode_from_keysym(c.keysym), c.unicode) << std::hex << c.keysym;
	}
}

TEST(KeyMappingX11, KeysymOfUnicode) {
	const UnicodeCase cases[] = {
		{ 0x20, 0x20 },
		{ 0x7E, 0x7E },
		{ 0xE9, 0xE9 },
		{ 0xFF, 0xFF },
		{ 0x1A1, 0x104 },
		{ 0x7C1, 0x391 },
		{ 0x8A4, 0x2320 },
		{ 0xAA2, 0x2002 },
		{ 0x20A0, 0x20A0 }, // legacy currency keysyms
		{ 0x20AB, 0x20AB },
		{ 0x20AC, 0x20AC },
		{ 0x101F600, 0x1F600 }, // none in the table: directly encoded
		{ 0x100263A, 0x263A },
		{ 0x1000250, 0x250 },
		{ 0x3C0, 0x100 },
		{ 0x100007F, 0x7F },
	};
	for (const UnicodeCase &c : cases) {
		EXPECT_EQ(KeyMappingX11::get_keysym_from_unicode(c.unicode), c.keysym) << std::hex << c.unicode;
	}
}

TEST(KeyMappingX11, TableCharactersRoundTrip) {
	// Every legacy keysym the forward table knows types a character whose
	// keysym, looked up again, types the same character.
	int rows = 0;
	for (KeySym keysym = 0x100; keysym <= 0x20AC; keysym++) {
		const uint32_t unicode = KeyMappingX11::get_unicode_from_keysym(keysym);
		if (unicode == 0) {
			continue;
		}
		rows++;
		const KeySym back = KeyMappingX11::get_keysym_from_unicode(unicode);
		if (unicode >= 0x20A0 && unicode <= 0x20AB) {
			// The reverse table prefers the legacy currency keysyms, which
			// the forward table does not hold.
			EXPECT_EQ(back, KeySym(unicode)) << std::hex << keysym;
		} else {
			EXPECT_EQ(KeyMappingX11::get_unicode_from_keysym(back), unicode) << std::hex << keysym;
		}
	}
	EXPECT_EQ(rows, 762);
}

} // namespace
