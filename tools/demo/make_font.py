#!/usr/bin/env python3
"""Draws the demo's heading font, a blocky 5x7 pixel face at three times
its size, into demo/pictures/font.png: one row of glyphs, white on clear,
in the order of GLYPHS. tools/demo/make_scenes.kl makes the font resource
(res://fonts/heading.fnt) from this picture, with the same order and
sizes. The PNG is written byte by byte here, so running this again gives
the same bytes:
  python3 tools/demo/make_font.py
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "demo", "pictures", "font.png")

SCALE = 3
# Each glyph's seven rows, five pixels each ("#" drawn).
GLYPHS = {
	"A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
	"C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
	"D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
	"E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
	"L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
	"M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
	"O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
	"P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
	"R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
	"S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
	"U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
	"V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
}
ORDER = "ACDELMOPRSUV"
# One pixel of the face's own size between glyphs in the picture.
CELL = 6 * SCALE


def png(width, height, rgba_rows):
	def chunk(kind, data):
		return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
	raw = b"".join(b"\0" + row for row in rgba_rows)
	return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
	width = CELL * len(ORDER)
	height = 7 * SCALE
	rows = []
	for y in range(height):
		row = bytearray()
		for ch in ORDER:
			glyph = GLYPHS[ch]
			for x in range(CELL):
				on = x < 5 * SCALE and glyph[y // SCALE][x // SCALE] == "#"
				row += b"\xff\xff\xff\xff" if on else b"\0\0\0\0"
		rows.append(bytes(row))
	with open(OUT, "wb") as f:
		f.write(png(width, height, rows))
	return 0


if __name__ == "__main__":
	sys.exit(main())
