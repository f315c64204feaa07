#!/usr/bin/env python3
"""Draws the program icons, as Windows icon files and as the PNG sizes the desktop's icon theme
looks for, and the lane icons.

icons/app.ico      the trainer: a drum head with two crossed sticks
icons/pattern.ico  the groove generator: a step grid with a groove lit on it
packaging/icons/hicolor/<N>x<N>/apps/<desktop id>.png   the same pictures for the menu entries
icons/<note>.png   one pictogram per lane, named by the lane's note number, in the lane's
                   default colour (LANE_COLORS in trainer/chart/vocabulary.h) on a transparent
                   background; the views draw them at their own size beside the lanes

Only the standard library: each size is drawn by supersampling simple shapes, stored as a PNG
(zlib-compressed RGBA rows); the program icons wrap their PNGs in one ICO container.

Run from anywhere: python3 scripts/make_icons.py
"""

import math
import os
import re
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SUBSAMPLES = 4  # per axis; anti-aliases the edges


# --- shapes in unit coordinates (0..1, y downwards) -------------------------------------------


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_outer, r_inner):
    return lambda x, y: r_inner * r_inner < (x - cx) ** 2 + (y - cy) ** 2 <= r_outer * r_outer


def ellipse(cx, cy, rx, ry, angle=0.0):
    """An ellipse turned by angle degrees (clockwise, as y points down)."""
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * c + dy * s, -dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def stick(x0, y0, x1, y1, width):
    """A round-ended bar from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


# --- the two pictures: lists of (shape, RGBA), later entries on top ---------------------------


def trainer_layers():
    return [
        (disc(0.5, 0.5, 0.47), (40, 44, 52, 255)),            # shell
        (ring(0.5, 0.5, 0.47, 0.38), (230, 126, 34, 255)),    # orange hoop
        (disc(0.5, 0.5, 0.36), (236, 236, 228, 255)),         # head
        (ring(0.5, 0.5, 0.14, 0.10), (200, 200, 190, 255)),   # centre dot ring
        (stick(0.18, 0.22, 0.78, 0.82, 0.07), (196, 154, 98, 255)),
        (stick(0.82, 0.22, 0.22, 0.82, 0.07), (176, 134, 78, 255)),
        (disc(0.78, 0.82, 0.055), (240, 220, 180, 255)),      # stick tips
        (disc(0.22, 0.82, 0.055), (240, 220, 180, 255)),
    ]


# A rock groove: hi-hat in eighths, snare on 2 and 4, kick on 1 and the "and" of 2.
GROOVE_ROWS = (
    "x.x.x.x.",
    "..x...x.",
    "x..x....",
)


def pattern_layers():
    layers = [(rounded_rect(0.02, 0.02, 0.98, 0.98, 0.16), (34, 40, 49, 255))]
    cols, rows = 8, len(GROOVE_ROWS)
    left, top, cell_w, cell_h, gap = 0.1, 0.2, 0.8 / cols, 0.6 / rows, 0.025
    colours = ((241, 196, 15, 255), (231, 76, 60, 255), (52, 152, 219, 255))
    for r, row in enumerate(GROOVE_ROWS):
        for c, flag in enumerate(row):
            x0 = left + c * cell_w + gap / 2
            y0 = top + r * cell_h + gap / 2
            colour = colours[r] if flag == "x" else (70, 78, 90, 255)
            layers.append((rounded_rect(x0, y0, x0 + cell_w - gap, y0 + cell_h - gap, 0.02), colour))
    return layers


# --- the lane pictograms: one colour, a darker one for details, a lighter one for drum heads --


def shades(colour_hex):
    rgb = tuple(int(colour_hex[i:i + 2], 16) for i in (1, 3, 5))
    dark = tuple(int(c * 0.55) for c in rgb)
    light = tuple(int(c + (255 - c) * 0.55) for c in rgb)
    return rgb + (255,), dark + (255,), light + (255,)


def drum(cx, top, width, height, colour, dark, light):
    """A drum seen from the side: shell, rounded bottom, head on top."""
    rx, ry = width / 2, width * 0.16
    return [
        (ellipse(cx, top + height, rx, ry), colour),
        (box(cx - rx, top, cx + rx, top + height), colour),
        (ellipse(cx, top, rx, ry), dark),
        (ellipse(cx, top, rx - 0.05, ry - 0.04), light),
    ]


# Digits for the toms as strokes on a 0..1 cell.
DIGITS = {
    1: [((0.35, 0.2), (0.6, 0.0)), ((0.6, 0.0), (0.6, 1.0))],
    2: [((0.1, 0.0), (0.9, 0.0)), ((0.9, 0.0), (0.9, 0.5)), ((0.9, 0.5), (0.1, 0.5)),
        ((0.1, 0.5), (0.1, 1.0)), ((0.1, 1.0), (0.9, 1.0))],
    3: [((0.1, 0.0), (0.9, 0.0)), ((0.9, 0.0), (0.9, 1.0)), ((0.1, 0.5), (0.9, 0.5)),
        ((0.1, 1.0), (0.9, 1.0))],
}


def digit(n, x, y, w, h, width, colour):
    return [(stick(x + a[0] * w, y + a[1] * h, x + b[0] * w, y + b[1] * h, width), colour)
            for a, b in DIGITS[n]]


def stand(x, top, dark, legs=True):
    layers = [(stick(x, top, x, 0.9, 0.06), dark)]
    if legs:
        layers += [(stick(x, 0.86, x - 0.2, 0.97, 0.06), dark),
                   (stick(x, 0.86, x + 0.2, 0.97, 0.06), dark)]
    return layers


def cymbal(cx, cy, rx, colour, dark, angle=0.0, bell=0.1):
    return [(ellipse(cx, cy, rx, 0.09, angle), colour),
            (ellipse(cx, cy - 0.04, bell, bell * 0.7, angle), dark)]


def kick(c, d, l):
    return [(stick(0.3, 0.8, 0.16, 0.97, 0.07), d), (stick(0.7, 0.8, 0.84, 0.97, 0.07), d),
            (disc(0.5, 0.47, 0.45), d), (disc(0.5, 0.47, 0.39), c),
            (ring(0.5, 0.47, 0.3, 0.25), l), (disc(0.5, 0.47, 0.08), d)]


def snare(c, d, l):
    return (drum(0.5, 0.5, 0.86, 0.24, c, d, l)
            + [(stick(0.14, 0.06, 0.6, 0.42, 0.08), d), (stick(0.86, 0.06, 0.4, 0.42, 0.08), d)])


def tom(n):
    def layers(c, d, l):
        return drum(0.5, 0.2, 0.8, 0.56, c, d, l) + digit(n, 0.4, 0.42, 0.2, 0.34, 0.08, l)
    return layers


def floor_tom(c, d, l):
    return ([(stick(0.16, 0.5, 0.1, 0.97, 0.06), d), (stick(0.84, 0.5, 0.9, 0.97, 0.06), d)]
            + drum(0.5, 0.14, 0.76, 0.66, c, d, l) + [(box(0.12, 0.44, 0.88, 0.48), d)])


def crash(c, d, l):
    return (stand(0.5, 0.42, d) + cymbal(0.5, 0.38, 0.44, c, d, angle=-14)
            + [(stick(0.12, 0.12, 0.2, 0.22, 0.06), c), (stick(0.28, 0.02, 0.31, 0.15, 0.06), c),
               (stick(0.02, 0.3, 0.1, 0.3, 0.06), c)])


def ride(on_bell):
    def layers(c, d, l):
        out = stand(0.5, 0.44, d) + cymbal(0.5, 0.42, 0.48, c, d, bell=0.15 if on_bell else 0.1)
        mark = (0.5, 0.34) if on_bell else (0.24, 0.42)
        return out + [(disc(*mark, 0.09), d), (disc(*mark, 0.055), l)]
    return layers


def hihat(gap):
    def layers(c, d, l):
        top = 0.4 - gap
        return (stand(0.5, 0.12, d) + cymbal(0.5, 0.46, 0.42, c, d)
                + [(ellipse(0.5, top, 0.42, 0.09), c), (ellipse(0.5, top - 0.04, 0.1, 0.07), d)])
    return layers


def hihat_pedal(c, d, l):
    return [(stick(0.62, 0.62, 0.62, 0.16, 0.06), d),
            (ellipse(0.62, 0.16, 0.3, 0.06), c), (ellipse(0.62, 0.23, 0.3, 0.06), c),
            (box(0.08, 0.9, 0.92, 0.97), d),
            (stick(0.16, 0.84, 0.72, 0.62, 0.16), c), (disc(0.16, 0.86, 0.07), d)]


LANE_PICTURES = {
    36: kick, 38: snare, 48: tom(1), 45: tom(2), 43: tom(3), 41: floor_tom,
    49: crash, 51: ride(on_bell=False), 53: ride(on_bell=True),
    42: hihat(gap=0.0), 46: hihat(gap=0.14), 44: hihat_pedal,
}
LANE_ICON_SIZE = 28  # fits a lane of the horizontal view and the gap between perspective labels


def lane_colours(vocabulary_path, drums_path):
    """The default lane colours by note, read from the vocabulary (whose notes are named in the
    drum-note header) so that they stay one list."""
    with open(drums_path, encoding="utf-8") as f:
        notes = {name: int(n) for name, n in
                 re.findall(r"constexpr int (\w+) = (\d+);", f.read())}
    with open(vocabulary_path, encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("LANE_COLORS"):]
    table = table[:table.index("}};")]
    return {notes[name]: c for name, c in
            re.findall(r'\{gm::(\w+), "(#[0-9a-fA-F]{6})"\}', table)}


# --- rendering and file formats ---------------------------------------------------------------


def render(layers, size):
    """RGBA rows of the picture at size x size pixels."""
    rows = []
    n = SUBSAMPLES
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    for shape, colour in reversed(layers):
                        if shape(x, y):
                            a = colour[3] / 255.0
                            acc[0] += colour[0] * a
                            acc[1] += colour[1] * a
                            acc[2] += colour[2] * a
                            acc[3] += a
                            break
            alpha = acc[3] / (n * n)
            if alpha > 0:
                rgb = [min(255, int(round(acc[i] / acc[3]))) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [int(round(alpha * 255))])
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """images: list of (size, png bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def write_icon(path, layers, theme_dir, desktop_id):
    pngs = {size: png(render(layers, size), size) for size in sorted(set(SIZES + THEME_SIZES))}
    with open(path, "wb") as f:
        f.write(ico([(size, pngs[size]) for size in SIZES]))
    print("wrote", path)
    for size in THEME_SIZES:
        folder = os.path.join(theme_dir, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, desktop_id + ".png"), "wb") as f:
            f.write(pngs[size])
    print("wrote", desktop_id, "in", len(THEME_SIZES), "sizes below", theme_dir)


def write_lane_icons(icons, root):
    colours = lane_colours(os.path.join(root, "trainer", "chart", "vocabulary.h"),
                           os.path.join(root, "common", "midi", "gm_drums.h"))
    for note, picture in LANE_PICTURES.items():
        path = os.path.normpath(os.path.join(icons, "%d.png" % note))
        with open(path, "wb") as f:
            f.write(png(render(picture(*shades(colours[note])), LANE_ICON_SIZE), LANE_ICON_SIZE))
        print("wrote", path)


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    icons = os.path.join(root, "icons")
    theme = os.path.join(root, "packaging", "icons", "hicolor")
    os.makedirs(icons, exist_ok=True)
    write_icon(os.path.join(icons, "app.ico"), trainer_layers(), theme, "org.tarvelo.trainer")
    write_icon(os.path.join(icons, "pattern.ico"), pattern_layers(), theme, "org.tarvelo.groovegen")
    write_lane_icons(icons, root)


if __name__ == "__main__":
    main()
