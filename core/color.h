/*************************************************************************/
/*  color.h                                                              */
/*************************************************************************/
#ifndef VARLO_CORE_COLOR_H
#define VARLO_CORE_COLOR_H

// The colour value: four floats red, green, blue, alpha, nominally 0..1 but
// never clamped in storage. Two 32-bit packings exist and differ in where
// alpha sits: to_32()/to_ARGB32() write 0xAARRGGBB, Color::hex() reads
// 0xRRGGBBAA. HTML text is [#]AARRGGBB or [#]RRGGBB, lower case on output.

#include "core/math/math_funcs.h"
#include "core/typedefs.h"

class String;

struct Color {
	union {
		struct {
			float r;
			float g;
			float b;
			float a;
		};
		// The same four cells by index: 0 red .. 3 alpha.
		float components[4];
	};

	// Exact comparison of all four channels.
	inline bool operator==(const Color &p_color) const { return (r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a); }
	inline bool operator!=(const Color &p_color) const { return (r != p_color.r || g != p_color.g || b != p_color.b || a != p_color.a); }

	// 0xAARRGGBB: each channel · 255 truncated, low 8 bits kept (values
	// outside 0..1 wrap within their byte).
	uint32_t to_32() const;
	// Same packing as to_32().
	uint32_t to_ARGB32() const;
	// (r + g + b) / 3.
	float gray() const;
	// HSV hue in 0..1.
	float get_h() const;
	// HSV saturation: (max - min) / max, 0 for black.
	float get_s() const;
	// HSV value: the largest of r, g, b.
	float get_v() const;
	// Replaces all four channels; the hue wraps, so 1.0 is red again.
	void set_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0);

	// Entry of components; index 0..3 is the caller's promise.
	inline float &operator[](int idx) { return components[idx]; }
	inline const float &operator[](int idx) const { return components[idx]; }

	// r, g, b become 1 - value; alpha kept.
	void invert();
	// r, g, b shifted by half a unit modulo 1; alpha kept.
	void contrast();
	Color inverted() const;
	Color contrasted() const;

	// Per channel, all four: (b.c - c)·t + c.
	inline Color linear_interpolate(const Color &p_b, float p_t) const {
		return Color(
				(p_b.r - r) * p_t + r,
				(p_b.g - g) * p_t + g,
				(p_b.b - b) * p_t + b,
				(p_b.a - a) * p_t + a);
	}

	// Porter-Duff "over": p_over drawn on top of this (not premultiplied).
	Color blend(const Color &p_over) const;
	// sRGB-encoded r, g, b decoded to linear light; alpha kept.
	Color to_linear() const;

	// Colour from 0xRRGGBBAA.
	static Color hex(uint32_t p_hex);
	// Colour from HTML text; reports and returns Color() on bad text (the
	// empty text gives Color() silently).
	static Color html(const String &p_color);
	// The same test as html() without reports; the empty text is not valid.
	static bool html_is_valid(const String &p_color);
	// Lower-case hex digits RRGGBB, with AA in front when p_alpha; no "#".
	String to_html(bool p_alpha = true) const;

	// "r, g, b, a", each by rtos.
	operator String() const;

	// Opaque black.
	inline Color() {
		r = 0;
		g = 0;
		b = 0;
		a = 1.0;
	}
	inline Color(float p_r, float p_g, float p_b, float p_a = 1.0) {
		r = p_r;
		g = p_g;
		b = p_b;
		a = p_a;
	}
};

#endif // VARLO_CORE_COLOR_H
