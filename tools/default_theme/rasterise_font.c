/* Rasterises the glyphs 32..126 and 160..255 of a TrueType font with
 * FreeType onto one luminance+alpha page, for the engine's built-in bitmap
 * fonts. Run by make_default_theme_data.py, which builds it; by hand:
 *
 *   cc -O2 rasterise_font.c $(pkg-config --cflags --libs freetype2) -o rasterise_font
 *   ./rasterise_font FONT.ttf PIXELS ASCENT PAGE_W PAGE_H FIXED_ADVANCE PAGE_OUT > RECORDS
 *
 * RECORDS: one line per glyph, eight integers: code, x, y, width, height on
 * the page, offset of the glyph's top below the top of the line, offset of
 * its left edge from the pen, advance. FIXED_ADVANCE > 0 forces every
 * advance (and centres the glyph in it). PAGE_OUT: PAGE_W * PAGE_H * 2 raw
 * bytes, rows from the top, luminance 255 everywhere and the coverage in
 * alpha. Exits 1 when a glyph does not fit the page.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
	if (argc != 8) {
		fprintf(stderr, "usage: %s font.ttf pixels ascent page_w page_h fixed_advance page_out\n", argv[0]);
		return 2;
	}
	const int pixels = atoi(argv[2]), ascent = atoi(argv[3]);
	const int pw = atoi(argv[4]), ph = atoi(argv[5]), fixed = atoi(argv[6]);
	FT_Library lib;
	FT_Face face;
	if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face) || FT_Set_Pixel_Sizes(face, 0, pixels)) {
		fprintf(stderr, "cannot open %s\n", argv[1]);
		return 1;
	}
	unsigned char *page = calloc((size_t)pw * ph, 2);
	for (int i = 0; i < pw * ph; i++)
		page[i * 2] = 255;
	int x = 1, y = 1, row_h = 0;
	for (int code = 32; code <= 255; code++) {
		if (code > 126 && code < 160)
			continue;
		if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) {
			fprintf(stderr, "no glyph %d\n", code);
			return 1;
		}
		FT_GlyphSlot g = face->glyph;
		const int w = g->bitmap.width, h = g->bitmap.rows;
		int advance = (int)((g->advance.x + 32) >> 6);
		int left = g->bitmap_left;
		if (fixed > 0) {
			left += (fixed - advance) / 2;
			advance = fixed;
		}
		if (x + w + 1 > pw) {
			x = 1;
			y += row_h + 1;
			row_h = 0;
		}
		if (y + h + 1 > ph) {
			fprintf(stderr, "page full at %d\n", code);
			return 1;
		}
		for (int r = 0; r < h; r++)
			for (int c = 0; c < w; c++)
				page[((y + r) * pw + x + c) * 2 + 1] = g->bitmap.buffer[r * g->bitmap.pitch + c];
		printf("%d %d %d %d %d %d %d %d\n", code, w ? x : 0, w ? y : 0, w, h, h ? ascent - g->bitmap_top : 0, left, advance);
		if (h > row_h)
			row_h = h;
		x += w + 1;
	}
	FILE *f = fopen(argv[7], "wb");
	if (!f || fwrite(page, 2, (size_t)pw * ph, f) != (size_t)pw * ph) {
		fprintf(stderr, "cannot write %s\n", argv[7]);
		return 1;
	}
	fclose(f);
	return 0;
}
