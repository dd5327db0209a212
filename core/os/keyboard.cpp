/*************************************************************************/
/*  keyboard.cpp                                                         */
/*************************************************************************/
#include "core/os/keyboard.h"

#include "core/os/os.h"

namespace {

// Translates key codes to readable names and back, and remaps codes between Latin keyboard
// layouts. One name table serves both directions: keycode_get_string searches it by code,
// find_keycode by text. Layout conversion picks a replacement table by variant number and searches
// that, with the variant either passed in or asked of the OS. The tables are constant and the
// functions keep no state between calls, so they can be called in any order.
struct _KeyCodeText {
	// A bare key code. keycode_get_string strips modifier bits before comparing with it, so a row
	// whose code carried such bits would not be found.
	int code;
	// A null text, not a zero code, ends the table. The closing row must stay last: rows after it
	// would not be reached, and without it both searches would run off the array.
	const char *text;
};

// In KeyList order; the first row of a code wins. KEY_OPENURL has no name.
const _KeyCodeText _keycodes[] = {
	{ KEY_ESCAPE, "Escape" },
	{ KEY_TAB, "Tab" },
	{ KEY_BACKTAB, "BackTab" },
	{ KEY_BACKSPACE, "BackSpace" },
	{ KEY_RETURN, "Return" },
	{ KEY_ENTER, "Enter" },
	{ KEY_INSERT, "Insert" },
	{ KEY_DELETE, "Delete" },
	{ KEY_PAUSE, "Pause" },
	{ KEY_PRINT, "Print" },
	{ KEY_SYSREQ, "SysReq" },
	{ KEY_CLEAR, "Clear" },
	{ KEY_HOME, "Home" },
	{ KEY_END, "End" },
	{ KEY_LEFT, "Left" },
	{ KEY_UP, "Up" },
	{ KEY_RIGHT, "Right" },
	{ KEY_DOWN, "Down" },
	{ KEY_PAGEUP, "PageUp" },
	{ KEY_PAGEDOWN, "PageDown" },
	{ KEY_SHIFT, "Shift" },
	{ KEY_CONTROL, "Control" },
	{ KEY_META, "Meta" },
	{ KEY_ALT, "Alt" },
	{ KEY_CAPSLOCK, "CapsLock" },
	{ KEY_NUMLOCK, "NumLock" },
	{ KEY_SCROLLLOCK, "ScrollLock" },
	{ KEY_F1, "F1" },
	{ KEY_F2, "F2" },
	{ KEY_F3, "F3" },
	{ KEY_F4, "F4" },
	{ KEY_F5, "F5" },
	{ KEY_F6, "F6" },
	{ KEY_F7, "F7" },
	{ KEY_F8, "F8" },
	{ KEY_F9, "F9" },
	{ KEY_F10, "F10" },
	{ KEY_F11, "F11" },
	{ KEY_F12, "F12" },
	{ KEY_F13, "F13" },
	{ KEY_F14, "F14" },
	{ KEY_F15, "F15" },
	{ KEY_F16, "F16" },
	{ KEY_KP_ENTER, "Kp Enter" },
	{ KEY_KP_MULTIPLY, "Kp Multiply" },
	{ KEY_KP_DIVIDE, "Kp Divide" },
	{ KEY_KP_SUBSTRACT, "Kp Substract" },
	{ KEY_KP_PERIOD, "Kp Period" },
	{ KEY_KP_ADD, "Kp Add" },
	{ KEY_KP_0, "Kp 0" },
	{ KEY_KP_1, "Kp 1" },
	{ KEY_KP_2, "Kp 2" },
	{ KEY_KP_3, "Kp 3" },
	{ KEY_KP_4, "Kp 4" },
	{ KEY_KP_5, "Kp 5" },
	{ KEY_KP_6, "Kp 6" },
	{ KEY_KP_7, "Kp 7" },
	{ KEY_KP_8, "Kp 8" },
	{ KEY_KP_9, "Kp 9" },
	{ KEY_SUPER_L, "Super L" },
	{ KEY_SUPER_R, "Super R" },
	{ KEY_MENU, "Menu" },
	{ KEY_HYPER_L, "Hyper L" },
	{ KEY_HYPER_R, "Hyper R" },
	{ KEY_HELP, "Help" },
	{ KEY_DIRECTION_L, "Direction L" },
	{ KEY_DIRECTION_R, "Direction R" },
	{ KEY_BACK, "Back" },
	{ KEY_FORWARD, "Forward" },
	{ KEY_STOP, "Stop" },
	{ KEY_REFRESH, "Refresh" },
	{ KEY_VOLUMEDOWN, "VolumeDown" },
	{ KEY_VOLUMEMUTE, "VolumeMute" },
	{ KEY_VOLUMEUP, "VolumeUp" },
	{ KEY_BASSBOOST, "BassBoost" },
	{ KEY_BASSUP, "BassUp" },
	{ KEY_BASSDOWN, "BassDown" },
	{ KEY_TREBLEUP, "TrebleUp" },
	{ KEY_TREBLEDOWN, "TrebleDown" },
	{ KEY_MEDIAPLAY, "MediaPlay" },
	{ KEY_MEDIASTOP, "MediaStop" },
	{ KEY_MEDIAPREVIOUS, "MediaPrevious" },
	{ KEY_MEDIANEXT, "MediaNext" },
	{ KEY_MEDIARECORD, "MediaRecord" },
	{ KEY_HOMEPAGE, "HomePage" },
	{ KEY_FAVORITES, "Favorites" },
	{ KEY_SEARCH, "Search" },
	{ KEY_STANDBY, "StandBy" },
	{ KEY_LAUNCHMAIL, "LaunchMail" },
	{ KEY_LAUNCHMEDIA, "LaunchMedia" },
	{ KEY_LAUNCH0, "Launch0" },
	{ KEY_LAUNCH1, "Launch1" },
	{ KEY_LAUNCH2, "Launch2" },
	{ KEY_LAUNCH3, "Launch3" },
	{ KEY_LAUNCH4, "Launch4" },
	{ KEY_LAUNCH5, "Launch5" },
	{ KEY_LAUNCH6, "Launch6" },
	{ KEY_LAUNCH7, "Launch7" },
	{ KEY_LAUNCH8, "Launch8" },
	{ KEY_LAUNCH9, "Launch9" },
	{ KEY_LAUNCHA, "LaunchA" },
	{ KEY_LAUNCHB, "LaunchB" },
	{ KEY_LAUNCHC, "LaunchC" },
	{ KEY_LAUNCHD, "LaunchD" },
	{ KEY_LAUNCHE, "LaunchE" },
	{ KEY_LAUNCHF, "LaunchF" },
	{ KEY_UNKNOWN, "Unknown" },
	{ KEY_SPACE, "Space" },
	{ KEY_EXCLAM, "Exclam" },
	{ KEY_QUOTEDBL, "QuoteDbl" },
	{ KEY_NUMBERSIGN, "NumberSign" },
	{ KEY_DOLLAR, "Dollar" },
	{ KEY_PERCENT, "Percent" },
	{ KEY_AMPERSAND, "Ampersand" },
	{ KEY_APOSTROPHE, "Apostrophe" },
	{ KEY_PARENLEFT, "ParenLeft" },
	{ KEY_PARENRIGHT, "ParenRight" },
	{ KEY_ASTERISK, "Asterisk" },
	{ KEY_PLUS, "Plus" },
	{ KEY_COMMA, "Comma" },
	{ KEY_MINUS, "Minus" },
	{ KEY_PERIOD, "Period" },
	{ KEY_SLASH, "Slash" },
	{ KEY_0, "0" },
	{ KEY_1, "1" },
	{ KEY_2, "2" },
	{ KEY_3, "3" },
	{ KEY_4, "4" },
	{ KEY_5, "5" },
	{ KEY_6, "6" },
	{ KEY_7, "7" },
	{ KEY_8, "8" },
	{ KEY_9, "9" },
	{ KEY_COLON, "Colon" },
	{ KEY_SEMICOLON, "Semicolon" },
	{ KEY_LESS, "Less" },
	{ KEY_EQUAL, "Equal" },
	{ KEY_GREATER, "Greater" },
	{ KEY_QUESTION, "Question" },
	{ KEY_AT, "At" },
	{ KEY_A, "A" },
	{ KEY_B, "B" },
	{ KEY_C, "C" },
	{ KEY_D, "D" },
	{ KEY_E, "E" },
	{ KEY_F, "F" },
	{ KEY_G, "G" },
	{ KEY_H, "H" },
	{ KEY_I, "I" },
	{ KEY_J, "J" },
	{ KEY_K, "K" },
	{ KEY_L, "L" },
	{ KEY_M, "M" },
	{ KEY_N, "N" },
	{ KEY_O, "O" },
	{ KEY_P, "P" },
	{ KEY_Q, "Q" },
	{ KEY_R, "R" },
	{ KEY_S, "S" },
	{ KEY_T, "T" },
	{ KEY_U, "U" },
	{ KEY_V, "V" },
	{ KEY_W, "W" },
	{ KEY_X, "X" },
	{ KEY_Y, "Y" },
	{ KEY_Z, "Z" },
	{ KEY_BRACKETLEFT, "BracketLeft" },
	{ KEY_BACKSLASH, "BackSlash" },
	{ KEY_BRACKETRIGHT, "BracketRight" },
	{ KEY_ASCIICIRCUM, "AsciiCircum" },
	{ KEY_UNDERSCORE, "UnderScore" },
	{ KEY_QUOTELEFT, "QuoteLeft" },
	{ KEY_BRACELEFT, "BraceLeft" },
	{ KEY_BAR, "Bar" },
	{ KEY_BRACERIGHT, "BraceRight" },
	{ KEY_ASCIITILDE, "AsciiTilde" },
	{ KEY_NOBREAKSPACE, "NoBreakSpace" },
	{ KEY_EXCLAMDOWN, "ExclamDown" },
	{ KEY_CENT, "Cent" },
	{ KEY_STERLING, "Sterling" },
	{ KEY_CURRENCY, "Currency" },
	{ KEY_YEN, "Yen" },
	{ KEY_BROKENBAR, "BrokenBar" },
	{ KEY_SECTION, "Section" },
	{ KEY_DIAERESIS, "Diaeresis" },
	{ KEY_COPYRIGHT, "Copyright" },
	{ KEY_ORDFEMININE, "Ordfeminine" },
	{ KEY_GUILLEMOTLEFT, "GuillemotLeft" },
	{ KEY_NOTSIGN, "NotSign" },
	{ KEY_HYPHEN, "Hyphen" },
	{ KEY_REGISTERED, "Registered" },
	{ KEY_MACRON, "Macron" },
	{ KEY_DEGREE, "Degree" },
	{ KEY_PLUSMINUS, "PlusMinus" },
	{ KEY_TWOSUPERIOR, "TwoSuperior" },
	{ KEY_THREESUPERIOR, "ThreeSuperior" },
	{ KEY_ACUTE, "Acute" },
	{ KEY_MU, "Mu" },
	{ KEY_PARAGRAPH, "Paragraph" },
	{ KEY_PERIODCENTERED, "PeriodCentered" },
	{ KEY_CEDILLA, "Cedilla" },
	{ KEY_ONESUPERIOR, "OneSuperior" },
	{ KEY_MASCULINE, "Masculine" },
	{ KEY_GUILLEMOTRIGHT, "GuillemotRight" },
	{ KEY_ONEQUARTER, "OneQuarter" },
	{ KEY_ONEHALF, "OneHalf" },
	{ KEY_THREEQUARTERS, "ThreeQuarters" },
	{ KEY_QUESTIONDOWN, "QuestionDown" },
	{ KEY_AGRAVE, "Agrave" },
	{ KEY_AACUTE, "Aacute" },
	{ KEY_ACIRCUMFLEX, "AcircumFlex" },
	{ KEY_ATILDE, "Atilde" },
	{ KEY_ADIAERESIS, "Adiaeresis" },
	{ KEY_ARING, "Aring" },
	{ KEY_AE, "Ae" },
	{ KEY_CCEDILLA, "Ccedilla" },
	{ KEY_EGRAVE, "Egrave" },
	{ KEY_EACUTE, "Eacute" },
	{ KEY_ECIRCUMFLEX, "Ecircumflex" },
	{ KEY_EDIAERESIS, "Ediaeresis" },
	{ KEY_IGRAVE, "Igrave" },
	{ KEY_IACUTE, "Iacute" },
	{ KEY_ICIRCUMFLEX, "Icircumflex" },
	{ KEY_IDIAERESIS, "Idiaeresis" },
	{ KEY_ETH, "Eth" },
	{ KEY_NTILDE, "Ntilde" },
	{ KEY_OGRAVE, "Ograve" },
	{ KEY_OACUTE, "Oacute" },
	{ KEY_OCIRCUMFLEX, "Ocircumflex" },
	{ KEY_OTILDE, "Otilde" },
	{ KEY_ODIAERESIS, "Odiaeresis" },
	{ KEY_MULTIPLY, "Multiply" },
	{ KEY_OOBLIQUE, "Ooblique" },
	{ KEY_UGRAVE, "Ugrave" },
	{ KEY_UACUTE, "Uacute" },
	{ KEY_UCIRCUMFLEX, "Ucircumflex" },
	{ KEY_UDIAERESIS, "Udiaeresis" },
	{ KEY_YACUTE, "Yacute" },
	{ KEY_THORN, "Thorn" },
	{ KEY_SSHARP, "Ssharp" },
	{ KEY_DIVISION, "Division" },
	{ KEY_YDIAERESIS, "Ydiaeresis" },
	{ 0, nullptr }
};

// One row works in one direction only, so swapping two keys takes two rows, as with Y to Z and Z
// to Y in the QWERTZ table.
struct _KeyCodeReplace {
	// Zero is the end mark, so code 0 cannot be given a replacement; it passes through unchanged.
	int from;
	// The final answer, not looked up again. Following the rows further would turn QWERTZ's Y into
	// Z and then back into Y.
	int to;
};

// Where each variant puts a key that sits elsewhere on QWERTY; each table
// ends with a row whose `from` is 0.
const _KeyCodeReplace _keycode_replace_qwertz[] = {
	{ KEY_Y, KEY_Z },
	{ KEY_Z, KEY_Y },
	{ 0, 0 }
};

// Made up of three swaps, so converting twice gives the original code back. That does not hold for
// every table: Dvorak takes Q to the apostrophe, and the apostrophe to the underscore.
const _KeyCodeReplace _keycode_replace_azerty[] = {
	{ KEY_W, KEY_Z },
	{ KEY_Z, KEY_W },
	{ KEY_A, KEY_Q },
	{ KEY_Q, KEY_A },
	{ KEY_SEMICOLON, KEY_M },
	{ KEY_M, KEY_SEMICOLON },
	{ 0, 0 }
};

// The AZERTY rows without the swap of A and Q, which therefore pass unchanged.
const _KeyCodeReplace _keycode_replace_qzerty[] = {
	{ KEY_W, KEY_Z },
	{ KEY_Z, KEY_W },
	{ KEY_SEMICOLON, KEY_M },
	{ KEY_M, KEY_SEMICOLON },
	{ 0, 0 }
};

// Identity rows (A, M) are kept so the table reads as the whole layout.
const _KeyCodeReplace _keycode_replace_dvorak[] = {
	{ KEY_UNDERSCORE, KEY_BRACELEFT },
	{ KEY_EQUAL, KEY_BRACERIGHT },
	{ KEY_Q, KEY_APOSTROPHE },
	{ KEY_W, KEY_COMMA },
	{ KEY_E, KEY_PERIOD },
	{ KEY_R, KEY_P },
	{ KEY_T, KEY_Y },
	{ KEY_Y, KEY_F },
	{ KEY_U, KEY_G },
	{ KEY_I, KEY_C },
	{ KEY_O, KEY_R },
	{ KEY_P, KEY_L },
	{ KEY_BRACELEFT, KEY_SLASH },
	{ KEY_BRACERIGHT, KEY_EQUAL },
	{ KEY_A, KEY_A },
	{ KEY_S, KEY_O },
	{ KEY_D, KEY_E },
	{ KEY_F, KEY_U },
	{ KEY_G, KEY_I },
	{ KEY_H, KEY_D },
	{ KEY_J, KEY_H },
	{ KEY_K, KEY_T },
	{ KEY_L, KEY_N },
	{ KEY_SEMICOLON, KEY_S },
	{ KEY_APOSTROPHE, KEY_UNDERSCORE },
	{ KEY_Z, KEY_SEMICOLON },
	{ KEY_X, KEY_Q },
	{ KEY_C, KEY_J },
	{ KEY_V, KEY_K },
	{ KEY_B, KEY_X },
	{ KEY_N, KEY_B },
	{ KEY_M, KEY_M },
	{ KEY_COMMA, KEY_W },
	{ KEY_PERIOD, KEY_V },
	{ KEY_SLASH, KEY_Z },
	{ 0, 0 }
};

// NEO has no rows: every code passes unchanged.
const _KeyCodeReplace _keycode_replace_neo[] = {
	{ 0, 0 }
};

// The variants' tables by their LatinKeyboardVariant number; QWERTY is the
// reference and has none.
const _KeyCodeReplace *const _keycode_replace_tables[] = {
	nullptr,
	_keycode_replace_qwertz,
	_keycode_replace_azerty,
	_keycode_replace_qzerty,
	_keycode_replace_dvorak,
	_keycode_replace_neo,
};

// The variant the OS reports (QWERTY when there is no OS).
int _os_latin_keyboard_variant() {
	OS *os = OS::get_singleton();
	// The number is used as an index into _keycode_replace_tables, so the order of that array must
	// follow the enumeration. The fallback 0 selects the entry without a table, which means no
	// conversion.
	return os ? (int)os->get_latin_keyboard_variant() : 0;
}

} // namespace

// Builds the modifier prefixes first, in a fixed order, then adds the key's name. KEY_S with the
// Ctrl and Shift masks gives "Shift+Ctrl+S", however the caller combined the bits.
String keycode_get_string(uint32_t p_code) {
	String codestr;
	if (p_code & KEY_MASK_SHIFT)
		codestr += "Shift+";
	if (p_code & KEY_MASK_ALT)
		codestr += "Alt+";
	if (p_code & KEY_MASK_CTRL)
		codestr += "Ctrl+";
	if (p_code & KEY_MASK_META)
		codestr += "Meta+";

	// Must come after the modifier tests, since only the bits in KEY_CODE_MASK survive it. It
	// changes the local copy of the parameter, not the caller's value.
	p_code &= KEY_CODE_MASK;
	for (const _KeyCodeText *kct = _keycodes; kct->text; kct++) {
		// The cast keeps the comparison between unsigned values. If two rows shared a code, the
		// later name would not be produced here, though find_keycode would still accept it.
		if ((uint32_t)kct->code == p_code) {
			codestr += kct->text;
			return codestr;
		}
	}
	// Reached by codes without a row, such as KEY_OPENURL. The code is then taken as a character
	// number, and any prefixes already collected are kept.
	codestr += String::chr(p_code);
	return codestr;
}

// Accepts a single key name only. The whole text is compared with each row, so "Shift+A" matches
// nothing, and the result of keycode_get_string can be read back only when it has no modifier
// prefix and came from a row.
int find_keycode(const String &p_code) {
	for (const _KeyCodeText *kct = _keycodes; kct->text; kct++) {
		// Case is ignored but spaces count: "pageup" finds KEY_PAGEUP, while the keypad zero needs
		// "Kp 0". The text "0" gives KEY_0, the code of the digit key, not the number 0.
		if (p_code.nocasecmp_to(kct->text) == 0)
			return kct->code;
	}
	// Stands for "no such name". Empty text ends here too, as no row has an empty name, so callers
	// should test for 0 before using the result as a key.
	return 0;
}

// Answers by code range without consulting the name table; whatever is not ruled out counts as
// having a character. The code is compared whole, so modifier bits have to be removed beforehand.
bool keycode_has_unicode(uint32_t p_keycode) {
	// Both ends are included. SPKEY | 0x33 is rejected here, while SPKEY | 0x34 falls in the gap
	// before the next range and goes on to the last test.
	if (p_keycode >= (SPKEY | 0x01) && p_keycode <= (SPKEY | 0x33))
		return false;
	if (p_keycode >= (SPKEY | 0x40) && p_keycode <= (SPKEY | 0x67))
		return false;
	// Ruled out by name, so the answer for this key does not depend on its code lying in one of
	// the ranges above.
	return p_keycode != KEY_KP_ENTER;
}

// Depends on its arguments alone, so a conversion can be made for any variant, whatever layout the
// OS reports.
int latin_keyboard_keycode_convert_for(int p_variant, int p_keycode) {
	// Taken from the array itself, so a table added at its end is covered by the range check
	// without further change.
	const int count = (int)(sizeof(_keycode_replace_tables) / sizeof(_keycode_replace_tables[0]));
	// With six entries, variants 1 to 5 go on. Zero has to stop here because its entry is null and
	// the loop would read through it; negative numbers and 6 or more lie outside the array.
	if (p_variant <= 0 || p_variant >= count)
		return p_keycode;
	// For variant 2, AZERTY, KEY_A passes the two rows for W and Z, matches the third and returns
	// KEY_Q. The NEO table holds just the end row, so the loop does not run at all.
	for (const _KeyCodeReplace *kcr = _keycode_replace_tables[p_variant]; kcr->from; kcr++) {
		if (kcr->from == p_keycode)
			return kcr->to;
	}
	// No row means no change, as for KEY_E under AZERTY. A code that still carries modifier bits
	// matches no row either and comes back as it was.
	return p_keycode;
}

int latin_keyboard_keycode_convert(int p_keycode) {
	// The variant is asked for on each call and not cached, so a different layout reported by the
	// OS applies from the next conversion.
	return latin_keyboard_keycode_convert_for(_os_latin_keyboard_variant(), p_keycode);
}
