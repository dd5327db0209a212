#!/usr/bin/env python3
"""Draws the built-in theme's pictures and rasterises its three bitmap fonts,
and writes them as C++ data under scene/resources/default_theme/:

  theme_data.h    the pictures, each a complete PNG file (8-bit RGBA) in a
                  byte array named <picture>_png
  font_normal.h   DejaVu Sans, 12 px: line height 13, ascent 11
  font_source.h   DejaVu Sans Mono, 12 px, every advance 8: 15 / 11
  font_large.h    DejaVu Sans, 14 px: 16 / 13

Regenerate from the worktree root (needs python3, a C compiler, FreeType's
headers and the fonts-dejavu-core package):

  python3 tools/default_theme/make_default_theme_data.py

The output is committed; the build never runs this. The pictures are drawn
by the code below, the fonts rasterised by rasterise_font.c. The nine-patch
margins the theme gives each picture are measured in its pixels, so a
redrawing must keep the sizes and where the borders lie.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "scene", "resources", "default_theme")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

# ---- A small RGBA canvas ---------------------------------------------------

SS = 4  # supersampling per axis for the anti-aliased shapes


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, color, cover=1.0):
        """Source-over of color (r, g, b, a in 0..255) with coverage."""
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b, a = color
        sa = a / 255.0 * min(cover, 1.0)
        dr, dg, db, da = self.px[y][x]
        oa = sa + da * (1 - sa)
        if oa <= 0:
            self.px[y][x] = (0.0, 0.0, 0.0, 0.0)
            return
        mix = lambda s, d: (s * sa + d * da * (1 - sa)) / oa
        self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), oa * 255.0)

    def shape(self, inside, color):
        """Fills the points for which inside(x, y) holds, anti-aliased."""
        for y in range(self.h):
            for x in range(self.w):
                n = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            n += 1
                if n:
                    self.blend(x, y, color, n / float(SS * SS))

    def rect(self, x0, y0, x1, y1, color):
        """Fills the pixels x0 <= x < x1, y0 <= y < y1."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, color)

    def png(self):
        raw = b""
        for row in self.px:
            raw += b"\x00" + bytes(min(255, max(0, int(round(c)))) for p in row for c in p)
        chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rounded(x0, y0, x1, y1, r):
    """inside() of the box x0..x1, y0..y1 with corners of radius r."""
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ring(outer, inner):
    return lambda x, y: outer(x, y) and not inner(x, y)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                c = not c
        return c
    return inside


def stroke(ax, ay, bx, by, width):
    """inside() of a line from a to b of the given width, round ends."""
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= (width / 2.0) ** 2
    return inside


def union(*fs):
    return lambda x, y: any(f(x, y) for f in fs)


def gray(v, a=255):
    return (v, v, v, a)


# The palette: a dark grey look with light text (the theme's font colours
# are light greys) and a blue accent.
EDGE = gray(0x1c)
ACCENT = (0x5a, 0x8c, 0xd8, 255)
MARK = gray(0xe0)


def box(w, h, top, bottom, edge=EDGE, radius=2.5, shine=None):
    """A filled rounded box with a vertical gradient and a one-pixel edge."""
    c = Canvas(w, h)
    c.shape(rounded(0, 0, w, h, radius), edge)
    inner = rounded(1, 1, w - 1, h - 1, radius - 1)
    for y in range(h):
        t = y / float(max(1, h - 1))
        col = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (top[3],)
        c.shape(lambda x, yy, y=y: y <= yy < y + 1 and inner(x, yy), col)
    if shine:
        c.shape(lambda x, y: 1 <= y < 2 and inner(x, y), shine)
    return c


def button(top, bottom, alpha=255, shine=gray(0x70, 120)):
    return box(16, 16, gray(top, alpha), gray(bottom, alpha), edge=gray(0x1c, alpha), shine=shine)


def option_button(top, bottom, alpha=255):
    c = box(32, 16, gray(top, alpha), gray(bottom, alpha), edge=gray(0x1c, alpha), shine=gray(0x70, 120))
    # The divider left of the arrow's 21-pixel band.
    c.rect(32 - 21, 3, 32 - 20, 13, gray(0x28, alpha))
    c.rect(32 - 20, 3, 32 - 19, 13, gray(0x68, alpha))
    c.shape(polygon([(18, 6), (26, 6), (22, 11)]), gray(0xd0, alpha))
    return c


def arrow(w, h, direction, color=MARK, inset=0.25):
    c = Canvas(w, h)
    a, b = inset * w, (1 - inset) * w
    t, u = inset * h, (1 - inset) * h
    mx, my = w / 2.0, h / 2.0
    pts = {"down": [(a, t + 1), (b, t + 1), (mx, u)], "up": [(a, u - 1), (b, u - 1), (mx, t)],
           "right": [(a + 1, t), (a + 1, u), (b, my)], "left": [(b - 1, t), (b - 1, u), (a, my)]}[direction]
    c.shape(polygon(pts), color)
    return c


def cross(w, h, color, width=2.0, margin=4, bg=None):
    c = Canvas(w, h)
    if bg:
        c.shape(disc(w / 2.0, h / 2.0, w / 2.0 - 1), bg)
    m = margin
    c.shape(union(stroke(m, m, w - m, h - m, width), stroke(w - m, m, m, h - m, width)), color)
    return c


def check_box(checked):
    c = box(16, 16, gray(0x2a), gray(0x36), edge=gray(0x14), radius=2)
    c.shape(ring(rounded(2, 2, 14, 14, 1.5), rounded(3, 3, 13, 13, 1)), gray(0x60))
    if checked:
        c.shape(union(stroke(4.5, 8.5, 7, 11, 2), stroke(7, 11, 11.5, 4.5, 2)), MARK)
    return c


def radio(checked):
    c = Canvas(16, 16)
    c.shape(disc(8, 8, 6.5), gray(0x14))
    c.shape(disc(8, 8, 5.5), gray(0x30))
    c.shape(ring(disc(8, 8, 5.5), disc(8, 8, 4.5)), gray(0x60))
    if checked:
        c.shape(disc(8, 8, 2.5), MARK)
    return c


def separator(vertical_line):
    """A line down the middle column (vertical) or across the middle row."""
    c = Canvas(8, 8)
    if vertical_line:
        c.rect(3, 0, 4, 8, gray(0x18))
        c.rect(4, 0, 5, 8, gray(0x58))
    else:
        c.rect(0, 3, 8, 4, gray(0x18))
        c.rect(0, 4, 8, 5, gray(0x58))
    return c


def slider_bg(horizontal):
    c = Canvas(16, 16)
    groove = rounded(0, 6, 16, 10, 1.5) if horizontal else rounded(6, 0, 10, 16, 1.5)
    c.shape(groove, gray(0x14))
    inner = rounded(0.5, 6.5, 15.5, 9.5, 1) if horizontal else rounded(6.5, 0.5, 9.5, 15.5, 1)
    c.shape(inner, gray(0x26))
    return c


def grabber(lit):
    c = Canvas(16, 16)
    c.shape(disc(8, 8, 6.5), EDGE)
    c.shape(disc(8, 8, 5.5), gray(0xa8) if not lit else (0x8c, 0xb4, 0xf0, 255))
    c.shape(disc(7, 6.5, 3), gray(0xc8, 110) if not lit else (0xc0, 0xd8, 0xff, 120))
    return c


def grip(w, h):
    """Three dots along the longer side's middle: the splitters' handle."""
    c = Canvas(w, h)
    long_axis = max(w, h)
    for i in (-1, 0, 1):
        p = long_axis / 2.0 + i * 4
        cx, cy = (w / 2.0, p) if h > w else (p, h / 2.0)
        c.shape(disc(cx, cy, 1.2), gray(0x90))
    return c


def tab(top, bottom):
    c = Canvas(16, 16)
    c.shape(rounded(0, 0, 16, 20, 3), EDGE)
    inner = rounded(1, 1, 15, 20, 2)
    for y in range(16):
        t = y / 15.0
        col = gray(int(top + (bottom - top) * t))
        c.shape(lambda x, yy, y=y: y <= yy < y + 1 and inner(x, yy), col)
    return c


def toggle(on):
    c = Canvas(64, 32)
    c.shape(rounded(4, 8, 60, 24, 8), gray(0x14))
    c.shape(rounded(5, 9, 59, 23, 7), ACCENT if on else gray(0x30))
    kx = 44 if on else 20
    c.shape(disc(kx, 16, 10), EDGE)
    c.shape(disc(kx, 16, 9), gray(0xc8))
    return c


def panel(w, h, fill, border=gray(0x18), radius=3.0):
    c = Canvas(w, h)
    c.shape(rounded(0, 0, w, h, radius), border)
    c.shape(rounded(1, 1, w - 1, h - 1, radius - 1), fill)
    return c


def window(w, h, title_h):
    c = panel(w, h, gray(0x34))
    c.shape(lambda x, y: y < title_h and rounded(1, 1, w - 1, h - 1, 2)(x, y), gray(0x4a))
    c.rect(1, title_h, w - 1, title_h + 1, gray(0x20))
    return c


def flat(w, h, color):
    c = Canvas(w, h)
    c.rect(0, 0, w, h, color)
    return c


def frame(w, h, color):
    c = Canvas(w, h)
    c.rect(0, 0, w, 1, color)
    c.rect(0, h - 1, w, h, color)
    c.rect(0, 0, 1, h, color)
    c.rect(w - 1, 0, w, h, color)
    return c


def updown(w, h):
    c = Canvas(w, h)
    mx = w / 2.0
    c.shape(polygon([(1, h / 2.0 - 1.5), (w - 1, h / 2.0 - 1.5), (mx, 1.5)]), MARK)
    c.shape(polygon([(1, h / 2.0 + 1.5), (w - 1, h / 2.0 + 1.5), (mx, h - 1.5)]), MARK)
    return c


def folder():
    c = Canvas(16, 16)
    c.shape(polygon([(1, 3), (6, 3), (8, 5), (15, 5), (15, 14), (1, 14)]), (0xb0, 0x90, 0x40, 255))
    c.shape(polygon([(1, 7), (15, 7), (15, 14), (1, 14)]), (0xe0, 0xbc, 0x5c, 255))
    return c


def logo():
    c = Canvas(128, 128)
    c.shape(disc(64, 64, 60), gray(0x1c))
    c.shape(disc(64, 64, 56), ACCENT)
    c.shape(disc(64, 64, 44), gray(0x2c))
    c.shape(union(stroke(42, 40, 64, 92, 12), stroke(86, 40, 64, 92, 12)), MARK)
    return c


def error_icon():
    """Loud on purpose: stands for any missing icon or style box."""
    c = Canvas(32, 32)
    c.rect(0, 0, 32, 32, (0xff, 0xff, 0xff, 255))
    c.rect(2, 2, 30, 30, (0xcc, 0x00, 0x66, 255))
    c.shape(union(stroke(4, 4, 28, 28, 2.5), stroke(28, 4, 4, 28, 2.5)), (0xff, 0xff, 0xff, 255))
    return c


def pictures():
    p = {}
    p["arrow_down"] = arrow(12, 12, "down")
    p["arrow_right"] = arrow(12, 12, "right")
    p["button_normal"] = button(0x50, 0x40)
    p["button_hover"] = button(0x5c, 0x4c, shine=gray(0x80, 140))
    p["button_pressed"] = button(0x30, 0x3a, shine=None)
    p["button_disabled"] = button(0x44, 0x3c, alpha=128, shine=None)
    p["checked"] = check_box(True)
    p["unchecked"] = check_box(False)
    p["radio_checked"] = radio(True)
    p["radio_unchecked"] = radio(False)
    p["close"] = cross(16, 16, gray(0xb0))
    p["close_hl"] = cross(16, 16, gray(0xff), bg=(0xc0, 0x40, 0x40, 255))
    p["icon_close"] = cross(16, 16, MARK)
    p["graph_node_close"] = cross(12, 12, gray(0x30), margin=3)
    p["dropdown"] = arrow(8, 8, "down", inset=0.125)
    p["error_icon"] = error_icon()
    focus = Canvas(16, 16)
    focus.shape(ring(rounded(0, 0, 16, 16, 3), rounded(1.5, 1.5, 14.5, 14.5, 2)), (0x90, 0xb8, 0xf0, 200))
    p["focus"] = focus
    p["full_panel_bg"] = panel(32, 32, gray(0x34), radius=4)
    p["graph_node"] = window(16, 64, 22)
    port = Canvas(10, 10)
    port.shape(disc(5, 5, 4.5), EDGE)
    port.shape(disc(5, 5, 3.5), gray(0xd0))
    p["graph_port"] = port
    p["hseparator"] = separator(True)
    p["vseparator"] = separator(False)
    p["hslider_bg"] = slider_bg(True)
    p["vslider_bg"] = slider_bg(False)
    p["hslider_grabber"] = grabber(False)
    p["hslider_grabber_hl"] = grabber(True)
    p["vslider_grabber"] = grabber(False)
    p["vslider_grabber_hl"] = grabber(True)
    tick = Canvas(4, 16)
    tick.rect(1, 2, 3, 14, gray(0x70))
    p["hslider_tick"] = tick
    vtick = Canvas(16, 4)
    vtick.rect(2, 1, 14, 3, gray(0x70))
    p["vslider_tick"] = vtick
    p["hsplit_bg"] = flat(8, 8, gray(0x2a, 128))
    p["vsplit_bg"] = flat(8, 8, gray(0x2a, 128))
    p["hsplitter"] = grip(8, 64)
    p["vsplitter"] = grip(64, 8)
    p["icon_folder"] = folder()
    p["line_edit"] = box(16, 16, gray(0x22), gray(0x2c), edge=gray(0x12), radius=2)
    p["line_edit_disabled"] = box(16, 16, gray(0x30, 160), gray(0x34, 160), edge=gray(0x20, 160), radius=2)
    p["logo"] = logo()
    p["option_arrow"] = updown(16, 16)
    p["option_button_normal"] = option_button(0x50, 0x40)
    p["option_button_hover"] = option_button(0x5c, 0x4c)
    p["option_button_pressed"] = option_button(0x30, 0x3a)
    p["option_button_disabled"] = option_button(0x44, 0x3c, alpha=128)
    p["panel_bg"] = flat(8, 8, gray(0x2e))
    p["popup_bg"] = panel(16, 16, gray(0x3a, 245))
    p["popup_bg_disabled"] = panel(16, 16, gray(0x3a, 150), border=gray(0x18, 150))
    p["popup_window"] = window(16, 64, 26)
    p["progress_bar"] = box(16, 16, gray(0x1e), gray(0x28), edge=gray(0x10), radius=2)
    p["progress_fill"] = box(16, 16, (0x70, 0xa0, 0xe8, 255), (0x48, 0x74, 0xc0, 255), edge=(0x28, 0x40, 0x70, 255), radius=2)
    p["reference_border"] = frame(16, 16, (0xe0, 0x40, 0x40, 255))
    p["scroll_bg"] = panel(8, 8, gray(0x24), border=gray(0x16), radius=2)
    p["scroll_grabber"] = panel(8, 8, gray(0x6a), border=gray(0x1c), radius=2.5)
    p["scroll_grabber_hl"] = panel(8, 8, gray(0x90), border=gray(0x1c), radius=2.5)
    p["scroll_button_left"] = arrow(16, 16, "left", color=gray(0xa0))
    p["scroll_button_left_hl"] = arrow(16, 16, "left", color=gray(0xff))
    p["scroll_button_right"] = arrow(16, 16, "right", color=gray(0xa0))
    p["scroll_button_right_hl"] = arrow(16, 16, "right", color=gray(0xff))
    p["selection"] = panel(16, 16, (0x50, 0x80, 0xd0, 200), border=(0x70, 0xa0, 0xf0, 220))
    p["selection_oof"] = panel(16, 16, gray(0x60, 160), border=gray(0x80, 180))
    p["spinbox_updown"] = updown(16, 16)
    p["submenu"] = arrow(8, 8, "right", inset=0.125)
    p["tab"] = arrow(8, 8, "right", color=gray(0x60), inset=0.125)
    p["tab_behind"] = tab(0x30, 0x2a)
    p["tab_current"] = tab(0x4a, 0x3a)
    p["tab_container_bg"] = panel(16, 16, gray(0x3a))
    p["toggle_off"] = toggle(False)
    p["toggle_on"] = toggle(True)
    p["tool_button_pressed"] = box(16, 16, gray(0x28), gray(0x30), edge=gray(0x14))
    p["tooltip_bg"] = panel(16, 16, (0xf4, 0xf0, 0xc8, 255), border=gray(0x30), radius=2)
    p["tree_bg"] = box(16, 16, gray(0x26), gray(0x26), edge=gray(0x12), radius=2)
    p["tree_title"] = box(16, 16, gray(0x50), gray(0x42), shine=gray(0x70, 120))
    p["tree_title_pressed"] = box(16, 16, gray(0x34), gray(0x3c))
    p["updown"] = updown(8, 16)
    return p


# ---- Output ----------------------------------------------------------------

HEADER = """// Generated by tools/default_theme/make_default_theme_data.py; edit that
// script and run it again rather than editing this file.
"""


def c_bytes(data, indent="\t"):
    lines = []
    for i in range(0, len(data), 24):
        lines.append(indent + ",".join(str(b) for b in data[i:i + 24]) + ",")
    return "\n".join(lines)


def write(name, text):
    # The tree's file banner first, as tools/style_apply.sh makes it.
    rule = "/" + "*" * 73 + "/\n"
    banner = rule + ("/*  %s" % name).ljust(73) + "*/\n" + rule
    with open(os.path.join(OUT, name), "w") as f:
        f.write(banner + text)
    print("made", os.path.relpath(os.path.join(OUT, name), ROOT))


def write_pictures():
    p = pictures()
    assert len(p) == 73, len(p)
    out = [HEADER, "// The default theme's pictures: complete PNG files, 8-bit RGBA.\n",
           "#ifndef VARLO_SCENE_RESOURCES_DEFAULT_THEME_THEME_DATA_H\n#define VARLO_SCENE_RESOURCES_DEFAULT_THEME_THEME_DATA_H\n\n// clang-format off\n"]
    for name in sorted(p):
        c = p[name]
        out.append("// %dx%d\nstatic const unsigned char %s_png[] = {\n%s\n};\n\n" % (c.w, c.h, name, c_bytes(c.png())))
    out.append("// clang-format on\n#endif // VARLO_SCENE_RESOURCES_DEFAULT_THEME_THEME_DATA_H\n")
    write("theme_data.h", "".join(out))


LICENCE = """// Glyphs rasterised from the DejaVu fonts (Debian package fonts-dejavu-core):
// Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera
// is a trademark of Bitstream, Inc. DejaVu changes are in public domain.
// Used under the Bitstream Vera font licence, which allows reproducing and
// distributing the font software, also as part of a larger software package.
"""


def write_font(role, ttf, pixels, height, ascent, page_w, page_h, fixed, tool):
    with tempfile.TemporaryDirectory() as tmp:
        page_path = os.path.join(tmp, "page")
        records = subprocess.run([tool, os.path.join(FONT_DIR, ttf), str(pixels), str(ascent), str(page_w), str(page_h), str(fixed), page_path],
                                 check=True, stdout=subprocess.PIPE, universal_newlines=True).stdout
        with open(page_path, "rb") as f:
            page = f.read()
    rows = [[int(v) for v in line.split()] for line in records.splitlines()]
    assert len(rows) == 191
    packed = zlib.compress(page, 9)
    p = "_builtin_%s_font_" % role
    guard = "VARLO_SCENE_RESOURCES_DEFAULT_THEME_FONT_%s_H" % role.upper()
    out = [HEADER, LICENCE,
           "//\n// The %s built-in font, %s at %d pixels. img_data is the page (two\n" % (role, ttf, pixels),
           "// bytes a pixel, luminance then alpha, rows from the top) compressed with\n",
           "// zlib-wrapped Deflate; it expands to img_width * img_height * 2 bytes.\n",
           "#ifndef %s\n#define %s\n\n// clang-format off\n" % (guard, guard),
           "static const int %sheight = %d;\n" % (p, height),
           "static const int %sascent = %d;\n" % (p, ascent),
           "static const int %scharcount = %d;\n" % (p, len(rows)),
           "// code, x, y, width, height, vertical offset, horizontal offset, advance\n",
           "static const int %scharrects[%d][8] = {\n" % (p, len(rows))]
    out += ["\t{ %s },\n" % ", ".join(str(v) for v in r) for r in rows]
    out += ["};\n",
            "static const int %skerning_pair_count = 0;\n" % p,
            "static const int %skerning_pairs[1][3] = { { 0, 0, 0 } };\n" % p,
            "static const int %simg_width = %d;\n" % (p, page_w),
            "static const int %simg_height = %d;\n" % (p, page_h),
            "static const unsigned char %simg_data[] = {\n%s\n};\n\n" % (p, c_bytes(packed)),
            "// clang-format on\n#endif // %s\n" % guard]
    write("font_%s.h" % role, "".join(out))


def main():
    os.makedirs(OUT, exist_ok=True)
    write_pictures()
    with tempfile.TemporaryDirectory() as tmp:
        tool = os.path.join(tmp, "rasterise_font")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "freetype2"], check=True, stdout=subprocess.PIPE, universal_newlines=True).stdout.split()
        subprocess.run(["cc", "-O2", os.path.join(os.path.dirname(__file__), "rasterise_font.c")] + flags + ["-o", tool], check=True)
        write_font("normal", "DejaVuSans.ttf", 12, 13, 11, 256, 256, 0, tool)
        write_font("source", "DejaVuSansMono.ttf", 12, 15, 11, 128, 256, 8, tool)
        write_font("large", "DejaVuSans.ttf", 14, 16, 13, 256, 256, 0, tool)
    return 0


if __name__ == "__main__":
    sys.exit(main())
