/*************************************************************************/
/*  color.cpp                                                            */
/*************************************************************************/
#include "core/color.h"

#include "core/error_macros.h"
#include "core/ustring.h"

// ---- Packing ---------------------------------------------------------------

// Low 8 bits of channel · 255 truncated toward zero. Products beyond the int
// range (and NaN) are not converted, since that conversion is undefined: any
// float of magnitude 2^31 or more is a multiple of 256, so its low byte is 0,
// and NaN gives 0 as well.
static inline uint32_t _channel_byte(float p_channel) {
	float v = p_channel * 255.0f;
	if (v > -2147483648.0f && v < 2147483648.0f)
		return (uint32_t)(int)v & 0xFF;
	return 0;
}

uint32_t Color::to_32() const {
	uint32_t c = _channel_byte(a);
	c <<= 8;
	c |= _channel_byte(r);
	c <<= 8;
	c |= _channel_byte(g);
	c <<= 8;
	c |= _channel_byte(b);
	return c;
}

uint32_t Color::to_ARGB32() const {
	return to_32();
}

Color Color::hex(uint32_t p_hex) {
	float a = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float b = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float g = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	float r = (p_hex & 0xFF) / 255.0;
	return Color(r, g, b, a);
}

// ---- Grey and HSV ----------------------------------------------------------

float Color::gray() const {
	return (r + g + b) / 3.0f;
}

float Color::get_h() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	float delta = max - min;
	if (delta == 0)
		return 0;

	// Ties for the maximum take the first of red, green, blue.
	float h;
	if (r == max)
		h = (g - b) / delta; // between yellow and magenta
	else if (g == max)
		h = 2 + (b - r) / delta; // between cyan and yellow
	else
		h = 4 + (r - g) / delta; // between magenta and cyan

	h /= 6.0f;
	if (h < 0)
		h += 1.0f;
	return h;
}

float Color::get_s() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	float delta = max - min;
	return (max != 0) ? (delta / max) : 0;
}

float Color::get_v() const {
	float max = MAX(r, g);
	max = MAX(max, b);
	return max;
}

void Color::set_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	a = p_alpha;

	if (p_s == 0) {
		// Achromatic (grey).
		r = g = b = p_v;
		return;
	}

	// The hue is a position on a circle: wrap it into [0, 1) first, so 1.0
	// is red again (not the magenta end of the last sector) and values outside
	// 0..1 land in their proper sector. Inside [0, 1) the wrap is exact.
	float h = (float)Math::fposmod(p_h, 1.0);
	h *= 6.0f; // sector 0 to 5
	float sector = (float)Math::floor(h);
	// A NaN hue keeps sector 0 (the channels come out NaN anyway); a hue just
	// below 0 can round up to exactly 6 when narrowed, which is sector 0.
	int i = (sector >= 1 && sector <= 5) ? (int)sector : 0;
	float f = h - sector; // position inside the sector
	float p = (1 - p_s) * p_v;
	float q = (1 - p_s * f) * p_v;
	float t = (1 - (1 - f) * p_s) * p_v;

	switch (i) {
		case 0:
			r = p_v;
			g = t;
			b = p;
			break;
		case 1:
			r = q;
			g = p_v;
			b = p;
			break;
		case 2:
			r = p;
			g = p_v;
			b = t;
			break;
		case 3:
			r = p;
			g = q;
			b = p_v;
			break;
		case 4:
			r = t;
			g = p;
			b = p_v;
			break;
		default: // 5
			r = p_v;
			g = p;
			b = q;
			break;
	}
}

// ---- Arithmetic ------------------------------------------------------------

void Color::invert() {
	r = 1.0f - r;
	g = 1.0f - g;
	b = 1.0f - b;
}

void Color::contrast() {
	// fmod keeps the dividend's sign: channels below -0.5 stay negative.
	r = (float)Math::fmod((double)r + 0.5, 1.0);
	g = (float)Math::fmod((double)g + 0.5, 1.0);
	b = (float)Math::fmod((double)b + 0.5, 1.0);
}

Color Color::inverted() const {
	Color c = *this;
	c.invert();
	return c;
}

Color Color::contrasted() const {
	Color c = *this;
	c.contrast();
	return c;
}

Color Color::blend(const Color &p_over) const {
	Color res;
	float sa = 1.0f - p_over.a;
	res.a = a * sa + p_over.a;
	if (res.a == 0)
		return Color(0, 0, 0, 0);
	res.r = ((r * a) * sa + p_over.r * p_over.a) / res.a;
	res.g = ((g * a) * sa + p_over.g * p_over.a) / res.a;
	res.b = ((b * a) * sa + p_over.b * p_over.a) / res.a;
	return res;
}

// One sRGB channel to linear light (IEC 61966-2-1), in double; the divisions
// by 12.92 and 1.055 are written as multiplications by their reciprocals.
static inline float _srgb_to_linear(float p_c) {
	double c = p_c;
	return (float)(c < 0.04045 ? c * 0.07739938080495357 : Math::pow((c + 0.055) * 0.9478672985781991, 2.4));
}

Color Color::to_linear() const {
	return Color(_srgb_to_linear(r), _srgb_to_linear(g), _srgb_to_linear(b), a);
}

// ---- HTML text -------------------------------------------------------------

// The byte written by the two digits at p_ofs (high digit first), or -1.
static int _parse_col(const CharType *p_str, int p_ofs) {
	int hi = hex_digit_value(p_str[p_ofs]);
	int lo = hex_digit_value(p_str[p_ofs + 1]);
	if (hi < 0 || lo < 0)
		return -1;
	return hi * 16 + lo;
}

// Splits HTML text (without the empty case) into its four bytes. Returns
// false on a bad length or any bad digit pair.
static bool _parse_html(const String &p_color, int *r_rgba) {
	const CharType *str = p_color.c_str();
	int len = p_color.length();
	if (len > 0 && str[0] == '#') {
		str++;
		len--;
	}

	bool alpha;
	if (len == 8)
		alpha = true;
	else if (len == 6)
		alpha = false;
	else
		return false;

	int from = 0;
	r_rgba[3] = 255;
	if (alpha) {
		r_rgba[3] = _parse_col(str, 0);
		if (r_rgba[3] < 0)
			return false;
		from = 2;
	}
	for (int i = 0; i < 3; i++) {
		r_rgba[i] = _parse_col(str, from + i * 2);
		if (r_rgba[i] < 0)
			return false;
	}
	return true;
}

Color Color::html(const String &p_color) {
	if (p_color.length() == 0)
		return Color();

	int rgba[4];
	if (!_parse_html(p_color, rgba)) {
		ERR_FAIL_V(Color());
	}
	return Color(rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3] / 255.0);
}

bool Color::html_is_valid(const String &p_color) {
	if (p_color.length() == 0)
		return false;
	int rgba[4];
	return _parse_html(p_color, rgba);
}

// Two lower-case hex digits of channel · 255 truncated and clamped to 0..255.
// The clamp is done before converting, so no out-of-range conversion
// happens; NaN gives 00.
static void _append_hex_byte(String &r_txt, float p_channel) {
	float v = p_channel * 255.0f;
	int c;
	if (!(v >= 0))
		c = 0;
	else if (v >= 255.0f)
		c = 255;
	else
		c = (int)v;

	static const char digits[] = "0123456789abcdef";
	r_txt += (CharType)digits[c >> 4];
	r_txt += (CharType)digits[c & 0xF];
}

String Color::to_html(bool p_alpha) const {
	String txt;
	if (p_alpha)
		_append_hex_byte(txt, a);
	_append_hex_byte(txt, r);
	_append_hex_byte(txt, g);
	_append_hex_byte(txt, b);
	return txt;
}

Color::operator String() const {
	return rtos(r) + ", " + rtos(g) + ", " + rtos(b) + ", " + rtos(a);
}
