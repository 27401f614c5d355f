#!/usr/bin/env python3
"""Writes the Windows program icon (an .ico of PNG images) from the shapes of
assets/icon/app_icon.svg, with the standard library only, so that the build needs no image
converter. The shapes are rounded rectangles on a 256-unit canvas, drawn in the SVG's order;
keep the table below equal to the SVG.

Usage: make_app_icon.py OUTPUT.ico
"""

import struct
import sys
import zlib

# (x, y, width, height, corner radius, RGB) on the 256-unit canvas, back to front.
SHAPES = [
    (108, 18, 40, 26, 6, (0x1D, 0x35, 0x57)),
    (44, 36, 168, 196, 30, (0x1D, 0x35, 0x57)),
    (60, 52, 136, 164, 18, (0xE8, 0xEE, 0xF5)),
    (60, 124, 136, 92, 18, (0x3F, 0x7C, 0xAC)),
    (60, 124, 136, 24, 0, (0x3F, 0x7C, 0xAC)),
    (28, 114, 200, 16, 8, (0xD4, 0xA7, 0x2C)),
]
SIZES = [16, 24, 32, 48, 64, 128, 256]
ROWS_PER_PIXEL = 8  # vertical samples; horizontal coverage is computed exactly


def span(shape, y):
    """The horizontal extent of a rounded rectangle on the line y, or None."""
    x, top, w, h, r, _ = shape
    if y < top or y >= top + h:
        return None
    inset = 0.0
    dy = max(top + r - y, y - (top + h - r), 0.0)
    if r > 0 and dy > 0:
        inset = r - (r * r - dy * dy) ** 0.5
    return x + inset, x + w - inset


def render(size):
    scale = size / 256.0
    pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied RGBA
    for shape in SHAPES:
        colour = [c / 255.0 for c in shape[5]]
        coverage = [0.0] * (size * size)
        for py in range(size):
            for sub in range(ROWS_PER_PIXEL):
                y = (py + (sub + 0.5) / ROWS_PER_PIXEL) / scale
                extent = span(shape, y)
                if extent is None:
                    continue
                left, right = extent[0] * scale, extent[1] * scale
                for px in range(max(int(left), 0), min(int(right) + 1, size)):
                    overlap = min(right, px + 1) - max(left, px)
                    if overlap > 0:
                        coverage[py * size + px] += overlap / ROWS_PER_PIXEL
        for i, a in enumerate(coverage):
            if a <= 0:
                continue
            a = min(a, 1.0)
            p = pixels[i]
            for c in range(3):
                p[c] = colour[c] * a + p[c] * (1 - a)
            p[3] = a + p[3] * (1 - a)
    rows = bytearray()
    for py in range(size):
        rows.append(0)  # PNG filter: none
        for px in range(size):
            r, g, b, a = pixels[py * size + px]
            if a > 0:
                r, g, b = r / a, g / a, b / a
            rows += bytes(round(v * 255) for v in (r, g, b, a))
    return png(size, bytes(rows))


def png(size, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as f:
        f.write(ico([(s, render(s)) for s in SIZES]))


if __name__ == "__main__":
    main()
