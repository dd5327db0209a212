/*************************************************************************/
/*  image_xpm.cpp                                                        */
/*************************************************************************/

// Creation from XPM text built into the program (the default mouse cursor
// is kept this way). Only a small subset is read: "c #RRGGBB" colours, with
// magenta (#FF00FF) standing for the transparent colour.
//
// The input is an array of NUL-terminated lines with no count: the header
// "width height colours chars_per_pixel", one line per colour, then one
// line per pixel row. The header is the only source of where the array
// ends, so the caller must supply exactly 1 + colours + height lines.

#include "core/image.h"

#include "core/hash_map.h"

namespace {

enum XPMStatus {
	READING_HEADER,
	READING_COLORS,
	READING_PIXELS,
	DONE
};

// The key of p_pixelchars bytes at p_str, each sign-extended like any 8-bit
// text; a NUL cuts it short. r_len gets the bytes taken.
String _xpm_key(const char *p_str, int p_pixelchars, int &r_len) {
	CharType key[6];
	int len = 0;
	while (len < p_pixelchars && p_str[len] != 0) {
		key[len] = (CharType)(signed char)p_str[len];
		len++;
	}
	key[len] = 0;
	r_len = len;
	return String(key, len);
}

inline bool _xpm_is_blank(char c) {
	return c == ' ' || c == '\t';
}

} // namespace

void Image::create(const char **p_xpm) {
	ERR_FAIL_NULL(p_xpm);

	int size_width = 0;
	int size_height = 0;
	int pixelchars = 0;
	int colormap_size = 0;
	bool has_alpha = false;
	HashMap<String, Color> colormap;

	XPMStatus status = READING_HEADER;
	int line = 0;

	while (status != DONE) {
		const char *line_ptr = p_xpm[line];
		// A NULL line ends an array shorter than its header promised.
		ERR_FAIL_NULL(line_ptr);

		switch (status) {
			case READING_HEADER: {
				String line_str = String(line_ptr).replace("\t", " ");

				size_width = line_str.get_slice(" ", 0).to_int();
				size_height = line_str.get_slice(" ", 1).to_int();
				colormap_size = line_str.get_slice(" ", 2).to_int();
				pixelchars = line_str.get_slice(" ", 3).to_int();

				// The image is left as it was on any refusal.
				ERR_FAIL_COND(colormap_size > 32766);
				ERR_FAIL_COND(pixelchars > 5);
				ERR_FAIL_COND(size_width > 32767);
				ERR_FAIL_COND(size_height > 32767);
				// Without colours, rows or columns the reader could not tell
				// where the array ends; beyond the image limits no buffer fits.
				ERR_FAIL_COND(colormap_size < 1 || pixelchars < 1);
				ERR_FAIL_COND(size_width < 1 || size_width > MAX_WIDTH);
				ERR_FAIL_COND(size_height < 1 || size_height > MAX_HEIGHT);

				status = READING_COLORS;
			} break;

			case READING_COLORS: {
				int key_len;
				String key = _xpm_key(line_ptr, pixelchars, key_len);
				const char *p = line_ptr + key_len;

				while (_xpm_is_blank(*p))
					p++;

				if (*p == 'c') {
					p++;
					while (_xpm_is_blank(*p))
						p++;

					if (*p == '#') {
						p++;
						// Missing digits of a short colour read as 0.
						int digits[6] = { 0, 0, 0, 0, 0, 0 };
						for (int i = 0; i < 6; i++) {
							int d = hex_digit_value((unsigned char)*p);
							if (d < 0)
								break;
							digits[i] = d;
							p++;
						}
						int r = (digits[0] << 4) | digits[1];
						int g = (digits[2] << 4) | digits[3];
						int b = (digits[4] << 4) | digits[5];

						Color color;
						if (r == 255 && g == 0 && b == 255) {
							color = Color(0, 0, 0, 0);
							has_alpha = true;
						} else {
							// Divided as the pixel reader divides, so that
							// put_pixel stores these very bytes.
							color = Color(r / 255.0, g / 255.0, b / 255.0, 1);
						}
						colormap.set(key, color);
					}
				}

				if (line == colormap_size) {
					create(size_width, size_height, false, has_alpha ? FORMAT_RGBA : FORMAT_RGB);
					status = READING_PIXELS;
				}
			} break;

			case READING_PIXELS: {
				int y = line - colormap_size - 1;
				for (int x = 0; x < size_width; x++) {
					int key_len;
					String key = _xpm_key(line_ptr + x * pixelchars, pixelchars, key_len);
					// A row shorter than its pixels ends here, before its NUL
					// could be passed.
					ERR_FAIL_COND(key_len < pixelchars);

					const Color *colorptr = colormap.getptr(key);
					ERR_FAIL_COND(!colorptr);
					put_pixel(x, y, *colorptr);
				}

				if (y == size_height - 1)
					status = DONE;
			} break;

			case DONE: {
			} break;
		}

		line++;
	}
}
