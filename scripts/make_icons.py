#!/usr/bin/env python3
"""Draws the two program icons and writes them as Windows icon files and as the PNG sizes the
desktop's icon theme looks for.

icons/app.ico      the trainer: a drum head with two crossed sticks
icons/pattern.ico  the groove generator: a step grid with a groove lit on it
packaging/icons/hicolor/<N>x<N>/apps/<desktop id>.png   the same pictures for the menu entries

Only the standard library: each size is drawn by supersampling simple shapes, stored as a PNG
(zlib-compressed RGBA rows) and the PNGs are wrapped in one ICO container.

Run from anywhere: python3 scripts/make_icons.py
"""

import os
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


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    icons = os.path.join(root, "icons")
    theme = os.path.join(root, "packaging", "icons", "hicolor")
    os.makedirs(icons, exist_ok=True)
    write_icon(os.path.join(icons, "app.ico"), trainer_layers(), theme, "org.tarvelo.trainer")
    write_icon(os.path.join(icons, "pattern.ico"), pattern_layers(), theme, "org.tarvelo.groovegen")


if __name__ == "__main__":
    main()
