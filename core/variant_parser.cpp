/*************************************************************************/
/*  variant_parser.cpp                                                   */
/*************************************************************************/
// Index:
//   Numbers ............ real text that reads back as the same real
//   Writing ............ _encode_variant
//   Cutting ............ _get_chunk, _decode_params
//   Reading ............ _decode_variant and its per-form helpers
//   Constructor form ... _decode_construct_string (str2var)

#include "core/variant_parser.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/os/input_event.h"
#include "core/path_db.h"

#include <math.h>

#include <charconv>

#include "core/os/keyboard.h"

namespace {

// ---- Numbers ----------------------------------------------------------------

// Appends ".0" when p_text would otherwise read back as an INT.
String _mark_real(const char *p_text, int p_len) {
	bool marked = false;
	for (int i = 0; i < p_len; i++)
		marked = marked || p_text[i] == '.' || p_text[i] == 'e';
	String text = String(p_text).substr(0, p_len);
	if (!marked)
		text += ".0";
	return text;
}

// The shortest text that reads back as exactly p_value, marked as a real: it
// always holds a point, an exponent or one of the words inf/nan, so the
// reader never takes it for an INT. Fixed six decimals would turn 1e-7 into
// 0 and 2^31 into an INT that overflows; narrowing to float would turn
// 1e300 into inf. std::to_chars, unlike printf, ignores the C locale, so a
// decimal comma cannot creep into a settings file.
String _real_text(double p_value) {
	if (isnan(p_value))
		return "nan";
	if (isinf(p_value))
		return p_value > 0 ? "inf" : "-inf";
	char buf[64];
	const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf) - 1, p_value);
	*r.ptr = 0;
	return _mark_real(buf, int(r.ptr - buf)); // (-0.0 keeps its sign: "-0.0")
}

// The same for a 32-bit component: the shortest text of the float itself, so
// 0.1f is written 0.1 rather than its widened 0.10000000149011612.
String _float_text(float p_value) {
	if (isnan(p_value) || isinf(p_value))
		return _real_text(p_value);
	char buf[64];
	const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf) - 1, p_value);
	*r.ptr = 0;
	return _mark_real(buf, int(r.ptr - buf));
}

// inf, -inf, +inf and nan (any case): the words _real_text writes for the
// reals that have no digits.
bool _read_real_word(const String &p_text, double &r_value) {
	String t = p_text.to_lower();
	if (t == "inf" || t == "+inf") {
		r_value = INFINITY;
		return true;
	}
	if (t == "-inf") {
		r_value = -INFINITY;
		return true;
	}
	if (t == "nan" || t == "-nan" || t == "+nan") {
		r_value = NAN;
		return true;
	}
	return false;
}

// ---- Writing ----------------------------------------------------------------

struct _FormatName {
	Image::Format format;
	const char *name;
};

// The image formats that have a name in the syntax; every other format is
// written with an empty name (FORMAT_CUSTOM has its own written form).
const _FormatName _format_names[] = {
	{ Image::FORMAT_GRAYSCALE, "grayscale" },
	{ Image::FORMAT_INTENSITY, "intensity" },
	{ Image::FORMAT_GRAYSCALE_ALPHA, "grayscale_alpha" },
	{ Image::FORMAT_RGB, "rgb" },
	{ Image::FORMAT_RGBA, "rgba" },
	{ Image::FORMAT_INDEXED, "indexed" },
	{ Image::FORMAT_INDEXED_ALPHA, "indexed_alpha" },
	{ Image::FORMAT_BC1, "bc1" },
	{ Image::FORMAT_BC2, "bc2" },
	{ Image::FORMAT_BC3, "bc3" },
	{ Image::FORMAT_BC4, "bc4" },
	{ Image::FORMAT_BC5, "bc5" },
	{ Image::FORMAT_CUSTOM, "custom" },
};

String _encode_image(const Image &p_image) {
	if (p_image.empty())
		return "img()";

	String name;
	for (const _FormatName &f : _format_names) {
		if (f.format == p_image.get_format())
			name = f.name;
	}
	const DVector<uint8_t> data = p_image.get_data();
	const int len = data.size();
	if (p_image.get_format() == Image::FORMAT_CUSTOM)
		name = "custom custom_size=" + itos(len);

	String text = "img(" + name + ", " + itos(p_image.get_mipmaps()) + ", " + itos(p_image.get_width()) + ", " + itos(p_image.get_height()) + ", ";

	// One pass into a buffer of its final size: images run to megabytes.
	static const char hex[] = "0123456789ABCDEF";
	String digits;
	ERR_FAIL_COND_V(digits.resize(len * 2 + 1) != OK, "img()");
	CharType *w = digits.ptr();
	DVector<uint8_t>::Read r = data.read();
	for (int i = 0; i < len; i++) {
		w[i * 2] = hex[r[i] >> 4];
		w[i * 2 + 1] = hex[r[i] & 0xF];
	}
	w[len * 2] = 0;
	return text + digits + ")";
}

String _encode_input_event(const InputEvent &p_event) {
	switch (p_event.type) {
		case InputEvent::KEY: {
			String text = "key(" + keycode_get_string(p_event.key.scancode);
			String mods;
			if (p_event.key.mod.control)
				mods += "C";
			if (p_event.key.mod.shift)
				mods += "S";
			if (p_event.key.mod.alt)
				mods += "A";
			if (p_event.key.mod.meta)
				mods += "M";
			if (!mods.empty())
				text += ", " + mods;
			return text + ")";
		}
		case InputEvent::MOUSE_BUTTON:
			return "mbutton(" + itos(p_event.device) + ", " + itos(p_event.mouse_button.button_index) + ")";
		case InputEvent::JOYSTICK_MOTION:
			return "jaxis(" + itos(p_event.device) + ", " + itos(p_event.joy_motion.axis) + ")";
		case InputEvent::JOYSTICK_BUTTON:
			return "jbutton(" + itos(p_event.device) + ", " + itos(p_event.joy_button.button_index) + ")";
		default:
			return "nil"; // no form: reads back as NIL
	}
}

String _encode_at(const Variant &p_variant, int p_depth);

// p_count items of p_array through p_text, as "[a, b]".
template <class T, class F>
String _encode_items(const DVector<T> &p_array, F p_text) {
	String text = "[";
	typename DVector<T>::Read r = p_array.read();
	for (int i = 0; i < p_array.size(); i++) {
		if (i > 0)
			text += ", ";
		text += p_text(r[i]);
	}
	return text + "]";
}

String _encode_at(const Variant &p_variant, int p_depth) {
	switch (p_variant.get_type()) {
		case Variant::BOOL:
			return bool(p_variant) ? "true" : "false";
		case Variant::INT:
			return itos(int(p_variant));
		case Variant::REAL:
			return _real_text(double(p_variant));
		case Variant::STRING: {
			// Quotes escaped too, so that a string holding one still ends at
			// its own closing quote inside an array or dictionary.
			const String escaped = String(p_variant).xml_escape(false).replace("\"", "&quot;");
			return "\"" + escaped + "\"";
		}
		case Variant::COLOR:
			return "#" + Color(p_variant).to_html(true);
		case Variant::IMAGE:
			return _encode_image(p_variant);
		case Variant::INPUT_EVENT:
			return _encode_input_event(p_variant);
		case Variant::DICTIONARY: {
			// Also what stops a shared container that holds itself.
			ERR_FAIL_COND_V(p_depth > VARIANT_TEXT_MAX_DEPTH, "nil");
			const Dictionary d = p_variant;
			List<Variant> keys;
			d.get_key_list(&keys);
			String text = "{";
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				if (E != keys.front())
					text += ", ";
				text += _encode_at(E->get(), p_depth + 1) + ":" + _encode_at(d[E->get()], p_depth + 1);
			}
			return text + "}";
		}
		case Variant::ARRAY: {
			ERR_FAIL_COND_V(p_depth > VARIANT_TEXT_MAX_DEPTH, "nil");
			const Array a = p_variant;
			String text = "[";
			for (int i = 0; i < a.size(); i++) {
				if (i > 0)
					text += ", ";
				text += _encode_at(a[i], p_depth + 1);
			}
			return text + "]";
		}
		case Variant::INT_ARRAY:
			return _encode_items(DVector<int>(p_variant), [](int v) { return itos(v); });
		case Variant::REAL_ARRAY:
			return _encode_items(DVector<float>(p_variant), [](float v) { return _float_text(v); });
		case Variant::STRING_ARRAY:
			return _encode_items(DVector<String>(p_variant), [p_depth](const String &v) { return _encode_at(v, p_depth + 1); });
		case Variant::VECTOR2:
		case Variant::VECTOR3: {
			// The reader's comma list is their natural form, but it cannot
			// be told apart from the elements of an enclosing container, so
			// only a value standing alone (a settings line) is written so.
			if (p_depth > 0)
				return "nil";
			if (p_variant.get_type() == Variant::VECTOR2) {
				const Vector2 v = p_variant;
				return _float_text(v.x) + ", " + _float_text(v.y);
			}
			const Vector3 v = p_variant;
			return _float_text(v.x) + ", " + _float_text(v.y) + ", " + _float_text(v.z);
		}
		default:
			return "nil"; // the types without a form (and NIL itself)
	}
}

// ---- Reading ----------------------------------------------------------------

// Settings files hold thousands of values: the reader looks for single code
// points itself instead of through a String made of each one.

// Index of the first p_c of p_text, or -1 (what find of that one code point gives).
int _find_char(const String &p_text, CharType p_c) {
	const CharType *s = p_text.c_str();
	const int len = p_text.length();
	for (int i = 0; i < len; i++) {
		if (s[i] == p_c)
			return i;
	}
	return -1;
}

// Index of the last p_c of p_text, or -1 (as rfind of that code point).
int _rfind_char(const String &p_text, CharType p_c) {
	const CharType *s = p_text.c_str();
	for (int i = p_text.length() - 1; i >= 0; i--) {
		if (s[i] == p_c)
			return i;
	}
	return -1;
}

// Whether p_text holds a code point that lower-cases to p_lower (as findn
// of the one-letter text finds it).
bool _has_char_nocase(const String &p_text, CharType p_lower) {
	const CharType *s = p_text.c_str();
	const int len = p_text.length();
	for (int i = 0; i < len; i++) {
		if (String::char_lowercase(s[i]) == p_lower)
			return true;
	}
	return false;
}

Variant _decode_at(const String &p_text, int p_depth);

// find_keycode of each one-code-point name below 128, found once: most keys
// are named by one letter, and the name table is searched in its order.
int _keycode_of_char(CharType p_c) {
	static const struct Codes {
		int of[128];
		Codes() {
			for (int c = 1; c < 128; c++)
				of[c] = find_keycode(String::chr(CharType(c)));
			of[0] = 0;
		}
	} codes;
	return codes.of[p_c];
}

// hex_digit_value, looked up below 128.
inline int _hex_value(CharType p_c) {
	static const struct Digits {
		int8_t of[128];
		Digits() {
			for (int c = 0; c < 128; c++)
				of[c] = int8_t(hex_digit_value(CharType(c)));
		}
	} digits;
	return (p_c >= 0 && p_c < 128) ? digits.of[p_c] : hex_digit_value(p_c);
}

bool _is_plain_int(const String &p_text) {
	const CharType *s = p_text.c_str();
	int i = s[0] == '-' ? 1 : 0;
	if (!s[i])
		return false;
	for (; s[i]; i++) {
		if (s[i] < '0' || s[i] > '9')
			return false;
	}
	return true;
}

Variant _decode_key(const String &p_text) {
	Vector<String> params = _decode_params(p_text);
	ERR_FAIL_COND_V(params.size()!=1 && params.size()!=2, Variant());

	const String &name = params[0];
	int scancode;
	if (_is_plain_int(name)) {
		scancode = name.to_int();
		if (scancode <= 9)
			scancode += 48; // "0" to "9" name the digit keys
	} else if (name.length() == 1 && name[0] > 0 && name[0] < 128) {
		scancode = _keycode_of_char(name[0]);
	} else {
		scancode = find_keycode(name);
	}

	InputEvent ie;
	ie.type = InputEvent::KEY;
	ie.key.scancode = uint32_t(scancode);
	if (params.size() == 2) {
		const String &mods = params[1];
		ie.key.mod.control = _has_char_nocase(mods, 'c');
		ie.key.mod.alt = _has_char_nocase(mods, 'a');
		ie.key.mod.shift = _has_char_nocase(mods, 's');
		ie.key.mod.meta = _has_char_nocase(mods, 'm');
	}
	return ie;
}

// mbutton, jbutton and jaxis: a device and one index.
Variant _decode_device_event(const String &p_text, InputEvent::Type p_type) {
	Vector<String> params = _decode_params(p_text);
	ERR_FAIL_COND_V(params.size()!=2, Variant());

	InputEvent ie;
	ie.type = p_type;
	ie.device = params[0].to_int();
	const int index = params[1].to_int();
	if (p_type == InputEvent::MOUSE_BUTTON)
		ie.mouse_button.button_index = index;
	else if (p_type == InputEvent::JOYSTICK_BUTTON)
		ie.joy_button.button_index = index;
	else
		ie.joy_motion.axis = index;
	return ie;
}

// img(name, mipmaps, width, height, hex) with its five parameters as
// _decode_params cuts them, the last one (the data) as p_hex_len code points
// at p_hex.
Variant _decode_image_params(const String p_params[4], const CharType *p_hex, int p_hex_len) {
	const String name = p_params[0].strip_edges();
	int format = -1;
	for (const _FormatName &f : _format_names) {
		if (name == f.name)
			format = f.format;
	}
	if (format == -1)
		ERR_FAIL_V(Image());

	const int mipmaps = p_params[1].to_int();
	const int width = p_params[2].to_int();
	const int height = p_params[3].to_int();
	if (width == 0 && height == 0)
		return Image();

	// The buffer is sized by the text itself, never by the numbers read:
	// pairs of hex digits, anything else between them skipped, the end at a 0.
	const int len = p_hex_len / 2;
	DVector<uint8_t> data;
	ERR_FAIL_COND_V(data.resize(len) != OK, Image());
	{
		DVector<uint8_t>::Write w = data.write();
		const CharType *s = p_hex;
		int filled = 0;
		int half = -1;
		for (int i = 0; i < p_hex_len && s[i] && filled < len;) {
			// Two digits in a row make a byte at once (the whole text, when
			// nothing stands between them).
			if (half < 0 && i + 1 < p_hex_len) {
				const int hi = _hex_value(s[i]);
				const int lo = _hex_value(s[i + 1]);
				if ((hi | lo) >= 0) {
					w[filled++] = uint8_t(hi << 4 | lo);
					i += 2;
					continue;
				}
			}
			const CharType c = s[i];
			// An XML tag cannot be image data: the text was cut wrongly.
			ERR_FAIL_COND_V(c=='<', Image());
			const int v = _hex_value(c);
			i++;
			if (v < 0)
				continue;
			if (half < 0) {
				half = v;
			} else {
				w[filled++] = uint8_t(half << 4 | v);
				half = -1;
			}
		}
	}
	return Image(width, height, mipmaps, Image::Format(format), data);
}

Variant _decode_image(const String &p_text) {
	// The usual text, "(" before the first ")" and four commas between them,
	// is cut here in one pass, its data read in place: images run to
	// megabytes. Any other goes through _decode_params and its reports.
	const CharType *s = p_text.c_str();
	const int len = p_text.length();
	const int begin = _find_char(p_text, '(');
	bool close_first = false; // a ")" before the "(": _decode_params refuses it
	for (int i = 0; i < begin; i++)
		close_first = close_first || s[i] == ')';
	if (begin != -1 && !close_first) {
		int commas[5];
		int count = 0;
		int end = -1;
		for (int i = begin + 1; i < len; i++) {
			if (s[i] == ')') {
				end = i;
				break;
			}
			if (s[i] == ',' && count++ < 5)
				commas[count - 1] = i;
		}
		if (end != -1 && count == 4) {
			String params[4];
			int from = begin + 1;
			for (int p = 0; p < 4; p++) {
				params[p] = p_text.substr(from, commas[p] - from);
				from = commas[p] + 1;
			}
			return _decode_image_params(params, s + from, end - from);
		}
	}

	Vector<String> params = _decode_params(p_text);
	if (params.size() == 0 || (params.size() == 1 && params[0].empty()))
		return Image();
	ERR_FAIL_COND_V(params.size()!=5, Image());
	return _decode_image_params(params.ptr(), params[4].c_str(), params[4].length());
}

// The elements of "[...]" with the closing bracket at p_close.
Variant _decode_array(const String &p_text, int p_close, int p_depth) {
	Array array;
	const CharType *s = p_text.c_str();
	int pos = 1;
	// "[ ]" is empty, not one NIL: blanks before the first element are no
	// element (a comma there still gives a leading NIL).
	while (pos < p_close && s[pos] <= ' ')
		pos++;
	while (pos < p_close) {
		const int from = pos;
		String chunk = _get_chunk(p_text, pos, p_close);
		if (pos == from)
			break; // an unclosed element, reported: keep what was read
		array.push_back(_decode_at(chunk, p_depth + 1));
	}
	return array;
}

Variant _decode_dictionary(const String &p_text, int p_close, int p_depth) {
	Dictionary dict;
	const CharType *s = p_text.c_str();
	int pos = 1;
	while (pos < p_close && s[pos] <= ' ')
		pos++;
	while (pos < p_close) {
		int from = pos;
		String key = _get_chunk(p_text, pos, p_close, true);
		if (pos == from)
			break;
		from = pos;
		String value = _get_chunk(p_text, pos, p_close);
		if (pos == from && pos < p_close)
			break;
		dict[_decode_at(key, p_depth + 1)] = _decode_at(value, p_depth + 1);
	}
	return dict;
}

// Rule 14: "x, y" or "x, y, z".
Variant _decode_vector(const String &p_text) {
	Vector<String> pieces = p_text.split(",");
	if (pieces.size() == 2)
		return Vector2(pieces[0].to_double(), pieces[1].to_double());
	if (pieces.size() == 3)
		return Vector3(pieces[0].to_double(), pieces[1].to_double(), pieces[2].to_double());
	ERR_FAIL_V(Variant());
}

Variant _decode_at(const String &p_text, int p_depth) {
	const String text = p_text.strip_edges();
	if (text.nocasecmp_to("true") == 0)
		return true;
	if (text.nocasecmp_to("false") == 0)
		return false;
	if (text.nocasecmp_to("nil") == 0)
		return Variant();

	if (text.is_valid_float()) {
		// An exponent makes a real as a point does: to_int would read the
		// digits of "1e3" as 13.
		if (_find_char(text, '.') != -1 || _find_char(text, 'e') != -1)
			return text.to_double();
		// A hand-written integer past 32 bits would wrap: keep it as a real.
		const double wide = text.to_double();
		if (wide < -2147483648.0 || wide > 2147483647.0)
			return wide;
		return text.to_int();
	}
	double word;
	if (text.length() <= 4 && _read_real_word(text, word)) // the words are short
		return word;

	const CharType first = text.c_str()[0];
	if (first == '#')
		return Color::html(text);
	if (first == '"') {
		const int end = _rfind_char(text, '"');
		ERR_FAIL_COND_V(end==0, Variant());
		return text.substr(1, end - 1).xml_unescape();
	}
	if (first == '[' || first == '{')
		ERR_FAIL_COND_V(p_depth > VARIANT_TEXT_MAX_DEPTH, Variant());
	if (first == '[') {
		const int close_pos = _rfind_char(text, ']');
		ERR_FAIL_COND_V(close_pos==-1, Variant());
		return _decode_array(text, close_pos, p_depth);
	}
	if (first == '{') {
		const int close_pos = _rfind_char(text, '}');
		ERR_FAIL_COND_V(close_pos==-1, Variant());
		return _decode_dictionary(text, close_pos, p_depth);
	}
	if (text.begins_with("key"))
		return _decode_key(text);
	if (text.begins_with("mbutton"))
		return _decode_device_event(text, InputEvent::MOUSE_BUTTON);
	if (text.begins_with("jbutton"))
		return _decode_device_event(text, InputEvent::JOYSTICK_BUTTON);
	if (text.begins_with("jaxis"))
		return _decode_device_event(text, InputEvent::JOYSTICK_MOTION);
	if (text.begins_with("img"))
		return _decode_image(text);

	if (_find_char(text, ',') == -1)
		return Variant(); // a bare word: no form, no report
	return _decode_vector(text);
}

} // namespace

// ---- Public entry points ----------------------------------------------------

String _encode_variant(const Variant &p_variant) {
	return _encode_at(p_variant, 0);
}

Variant _decode_variant(const String &p_string) {
	return _decode_at(p_string, 0);
}

String _get_chunk(const String &p_str, int &r_pos, int p_close, bool p_dictionary_key) {
	const CharType *s = p_str.c_str();
	const int len = p_str.length();
	if (p_close > len)
		p_close = len;
	if (r_pos < 0 || r_pos >= p_close)
		return String();

	// One pass to the first character that decides the element's end: the
	// same answer as seeking each of them, without rescanning the rest of
	// the text for every element of a long list.
	int i = r_pos;
	for (; i < p_close; i++) {
		const CharType c = s[i];
		if (c == ',' || c == '[' || c == '{' || c == '(' || c == '"' || (p_dictionary_key && c == ':'))
			break;
	}

	int end = p_close;
	if (i < p_close) {
		const CharType c = s[i];
		if (c == ',' || c == ':') {
			end = i;
		} else if (c == '"' || c == '(') {
			const CharType close = c == '"' ? '"' : ')';
			end = -1;
			for (int j = i + 1; j < len; j++) {
				if (s[j] == close) {
					end = j;
					break;
				}
			}
			ERR_FAIL_COND_V(end==-1, String());
			end++;
		} else {
			const CharType open = c;
			const CharType close = c == '[' ? ']' : '}';
			int level = 1;
			int j = i + 1;
			for (; j < p_close; j++) {
				// Brackets inside a string are text, not nesting (a written
				// string holds no quote of its own: it is escaped).
				if (s[j] == '"') {
					while (j + 1 < p_close && s[j + 1] != '"')
						j++;
					j++;
					continue;
				}
				if (s[j] == open)
					level++;
				else if (s[j] == close && --level == 0)
					break;
			}
			ERR_FAIL_COND_V(level!=0, String());
			end = j + 1;
		}
	}

	String chunk = p_str.substr(r_pos, end - r_pos);
	r_pos = end;
	while (r_pos < p_close && (s[r_pos] == ',' || s[r_pos] == ' ' || s[r_pos] == ':'))
		r_pos++;
	return chunk;
}

Vector<String> _decode_params(const String &p_string) {
	const int begin = _find_char(p_string, '(');
	ERR_FAIL_COND_V(begin==-1, Vector<String>());
	const int end = _find_char(p_string, ')');
	ERR_FAIL_COND_V(end<begin, Vector<String>());
	return p_string.substr(begin + 1, end - begin - 1).split(",");
}

// ---- Constructor form ---------------------------------------------------------

namespace {

// Recursive descent over the text Variant::get_construct_string writes.
// Every refusal reports once, where it is found; callers only pass the
// failure up.
class _ConstructReader {
	const CharType *s;
	int pos = 0;
	Variant::ObjectConstruct obj_construct;
	void *construct_ud;

	static bool _is_blank(CharType c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
	static bool _is_ident(CharType c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

	void _skip_blanks() {
		while (_is_blank(s[pos]))
			pos++;
	}

	// Steps over p_char (after blanks) when it is next.
	bool _accept(CharType p_char) {
		_skip_blanks();
		if (s[pos] != p_char)
			return false;
		pos++;
		return true;
	}

	String _identifier() {
		_skip_blanks();
		const int from = pos;
		while (_is_ident(s[pos]))
			pos++;
		return String(s + from, pos - from);
	}

	// A quoted, C-escaped string.
	bool _read_string(String &r_string) {
		ERR_FAIL_COND_V(!_accept('"'), false);
		const int from = pos;
		while (s[pos] && s[pos] != '"') {
			if (s[pos] == '\\' && s[pos + 1])
				pos++;
			pos++;
		}
		ERR_FAIL_COND_V(s[pos] != '"', false); // unterminated
		r_string = String(s + from, pos - from).c_unescape();
		pos++;
		return true;
	}

	// A number as String::num or itos wrote it (also inf and nan, as the C
	// library prints them); r_is_int when it has no point, no exponent and
	// fits in 32 bits.
	bool _read_number(double &r_value, bool &r_is_int) {
		_skip_blanks();
		r_is_int = false;
		int i = pos;
		if (s[i] == '-' || s[i] == '+')
			i++;
		if ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z')) {
			int end = i;
			while (_is_ident(s[end]))
				end++;
			double word;
			ERR_FAIL_COND_V(!_read_real_word(String(s + pos, end - pos), word), false);
			r_value = word;
			pos = end;
			return true;
		}
		ERR_FAIL_COND_V(!((s[i] >= '0' && s[i] <= '9') || s[i] == '.'), false);
		const CharType *end = nullptr;
		r_value = String::to_double(s + pos, &end);
		ERR_FAIL_COND_V(end == s + pos, false);
		bool integral = true;
		for (const CharType *c = s + pos; c < end; c++)
			integral = integral && *c != '.' && *c != 'e' && *c != 'E';
		r_is_int = integral && r_value >= -2147483648.0 && r_value <= 2147483647.0;
		pos = int(end - s);
		return true;
	}

	// p_count numbers between "(" and ")", separated by "," or by the " - "
	// that splits a box or a transform into its parts.
	bool _read_numbers(real_t *r_values, int p_count) {
		ERR_FAIL_COND_V(!_accept('('), false);
		for (int i = 0; i < p_count; i++) {
			if (i > 0) {
				_skip_blanks();
				const bool dash = s[pos] == '-' && _is_blank(s[pos + 1]);
				ERR_FAIL_COND_V(s[pos] != ',' && !dash, false); // too few numbers
				pos++;
			}
			double v;
			bool is_int;
			if (!_read_number(v, is_int))
				return false;
			r_values[i] = real_t(v);
		}
		ERR_FAIL_COND_V(!_accept(')'), false); // too many numbers
		return true;
	}

	// "[" items "]" where p_item reads one item; an empty list is allowed.
	template <class F>
	bool _read_list(F p_item) {
		ERR_FAIL_COND_V(!_accept('['), false);
		if (_accept(']'))
			return true;
		do {
			if (!p_item())
				return false;
		} while (_accept(','));
		ERR_FAIL_COND_V(!_accept(']'), false);
		return true;
	}

	// Name([items]) of a typed array.
	template <class T, class F>
	bool _read_typed_array(Variant &r_value, F p_item) {
		DVector<T> array;
		ERR_FAIL_COND_V(!_accept('('), false);
		bool ok = _read_list([&]() {
			T item;
			if (!p_item(item))
				return false;
			array.push_back(item);
			return true;
		});
		if (!ok)
			return false;
		ERR_FAIL_COND_V(!_accept(')'), false);
		r_value = array;
		return true;
	}

	bool _read_vector3(Vector3 &r_vector) {
		ERR_FAIL_COND_V(_identifier() != "Vector3", false);
		real_t v[3];
		if (!_read_numbers(v, 3))
			return false;
		r_vector = Vector3(v[0], v[1], v[2]);
		return true;
	}

	// r_known tells whether p_name is a math type at all.
	bool _read_math(const String &p_name, Variant &r_value, bool &r_known) {
		real_t v[12];
		r_known = true;
		if (p_name == "Vector2") {
			if (!_read_numbers(v, 2))
				return false;
			r_value = Vector2(v[0], v[1]);
		} else if (p_name == "Rect2") {
			if (!_read_numbers(v, 4))
				return false;
			r_value = Rect2(v[0], v[1], v[2], v[3]);
		} else if (p_name == "Vector3") {
			if (!_read_numbers(v, 3))
				return false;
			r_value = Vector3(v[0], v[1], v[2]);
		} else if (p_name == "Matrix32") {
			if (!_read_numbers(v, 6))
				return false;
			Matrix32 m;
			for (int i = 0; i < 3; i++)
				m.elements[i] = Vector2(v[i * 2], v[i * 2 + 1]);
			r_value = m;
		} else if (p_name == "Plane") {
			if (!_read_numbers(v, 4))
				return false;
			r_value = Plane(Vector3(v[0], v[1], v[2]), v[3]);
		} else if (p_name == "Quat") {
			if (!_read_numbers(v, 4))
				return false;
			r_value = Quat(v[0], v[1], v[2], v[3]);
		} else if (p_name == "AABB") {
			if (!_read_numbers(v, 6))
				return false;
			r_value = AABB(Vector3(v[0], v[1], v[2]), Vector3(v[3], v[4], v[5]));
		} else if (p_name == "Matrix3" || p_name == "Transform") {
			const bool transform = p_name == "Transform";
			if (!_read_numbers(v, transform ? 12 : 9))
				return false;
			Matrix3 m;
			for (int i = 0; i < 3; i++)
				for (int j = 0; j < 3; j++)
					m.elements[i][j] = v[i * 3 + j];
			if (transform)
				r_value = Transform(m, Vector3(v[9], v[10], v[11]));
			else
				r_value = m;
		} else if (p_name == "Color") {
			if (!_read_numbers(v, 4))
				return false;
			r_value = Color(v[0], v[1], v[2], v[3]);
		} else {
			r_known = false;
			return false;
		}
		return true;
	}

	bool _read_named(Variant &r_value, int p_depth) {
		const int from = pos;
		const String name = _identifier();
		if (name == "null") {
			r_value = Variant();
			return true;
		}
		if (name == "true" || name == "false") {
			r_value = name == "true";
			return true;
		}
		if (name == "inf" || name == "nan") {
			pos = from;
			double v;
			bool is_int;
			if (!_read_number(v, is_int))
				return false;
			r_value = v;
			return true;
		}
		bool known;
		if (_read_math(name, r_value, known))
			return true;
		if (known)
			return false;
		if (name == "IntArray") {
			return _read_typed_array<int>(r_value, [this](int &r_item) {
				double v;
				bool is_int;
				if (!_read_number(v, is_int))
					return false;
				ERR_FAIL_COND_V(!is_int, false);
				r_item = int(v);
				return true;
			});
		}
		if (name == "FloatArray") {
			return _read_typed_array<float>(r_value, [this](float &r_item) {
				double v;
				bool is_int;
				if (!_read_number(v, is_int))
					return false;
				r_item = float(v);
				return true;
			});
		}
		if (name == "StringArray")
			return _read_typed_array<String>(r_value, [this](String &r_item) { return _read_string(r_item); });
		if (name == "Vector3Array")
			return _read_typed_array<Vector3>(r_value, [this](Vector3 &r_item) { return _read_vector3(r_item); });
		if (name == "InputEvent") {
			ERR_FAIL_COND_V(!_accept('(') || !_accept(')'), false);
			r_value = InputEvent();
			return true;
		}
		if (name == "Object") {
			String text;
			ERR_FAIL_COND_V(!_accept('('), false);
			if (!_read_string(text))
				return false;
			ERR_FAIL_COND_V(!_accept(')'), false);
			ERR_FAIL_COND_V(!obj_construct, false);
			r_value = Variant();
			obj_construct(text, construct_ud, r_value);
			return true;
		}
		// Class.new() and the bracketed type names carry no value to read.
		ERR_FAIL_V(false);
	}

public:
	_ConstructReader(const String &p_text, Variant::ObjectConstruct p_obj_construct, void *p_ud) :
			s(p_text.c_str()), obj_construct(p_obj_construct), construct_ud(p_ud) {}

	bool read_value(Variant &r_value, int p_depth) {
		_skip_blanks();
		const CharType c = s[pos];
		if (c == '[' || c == '{')
			ERR_FAIL_COND_V(p_depth > VARIANT_TEXT_MAX_DEPTH, false);
		if (c == '"') {
			String text;
			if (!_read_string(text))
				return false;
			r_value = text;
			return true;
		}
		if (c == '@') {
			pos++;
			String text;
			if (!_read_string(text))
				return false;
			r_value = NodePath(text);
			return true;
		}
		if (c == '[') {
			Array array;
			bool ok = _read_list([&]() {
				Variant item;
				if (!read_value(item, p_depth + 1))
					return false;
				array.push_back(item);
				return true;
			});
			if (!ok)
				return false;
			r_value = array;
			return true;
		}
		if (c == '{') {
			pos++;
			Dictionary dict;
			if (!_accept('}')) {
				do {
					ERR_FAIL_COND_V(!_accept('('), false);
					Variant key, value;
					if (!read_value(key, p_depth + 1))
						return false;
					ERR_FAIL_COND_V(!_accept(':'), false);
					if (!read_value(value, p_depth + 1))
						return false;
					ERR_FAIL_COND_V(!_accept(')'), false);
					dict[key] = value;
				} while (_accept(','));
				ERR_FAIL_COND_V(!_accept('}'), false);
			}
			r_value = dict;
			return true;
		}
		if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
			double v;
			bool is_int;
			if (!_read_number(v, is_int))
				return false;
			if (is_int)
				r_value = int(v);
			else
				r_value = v;
			return true;
		}
		return _read_named(r_value, p_depth);
	}

	// Nothing but blanks may follow the value.
	bool at_end() {
		_skip_blanks();
		return s[pos] == 0;
	}
};

} // namespace

bool _decode_construct_string(const String &p_string, Variant &r_value, Variant::ObjectConstruct p_obj_construct, void *p_construct_ud) {
	_ConstructReader reader(p_string, p_obj_construct, p_construct_ud);
	Variant value;
	if (!reader.read_value(value, 0)) {
		r_value = Variant();
		return false;
	}
	if (!reader.at_end()) {
		r_value = Variant();
		ERR_FAIL_V(false); // text left after the value
	}
	r_value = value;
	return true;
}
