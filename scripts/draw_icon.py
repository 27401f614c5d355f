#!/usr/bin/env python3
"""Draws our images from their SVG sources with the standard library only, so that the build
needs no image converter: the Windows program icon (an .ico of PNG images) or one PNG. The SVGs
are made of rounded rectangles (<rect> with x, y, width, height, optional rx and a #rrggbb fill)
on a 256-unit canvas, drawn in document order; nothing else in them is read.

Usage: draw_icon.py SOURCE.svg OUTPUT.ico
       draw_icon.py SOURCE.svg OUTPUT.png SIZE
"""

import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]
ROWS_PER_PIXEL = 8  # vertical samples; horizontal coverage is computed exactly


def read_shapes(path):
    """(x, y, width, height, corner radius, RGB) of each rect of the SVG, back to front."""
    shapes = []
    for rect in ElementTree.parse(path).getroot().iter("{http://www.w3.org/2000/svg}rect"):
        fill = rect.get("fill").lstrip("#")
        shapes.append((float(rect.get("x", 0)), float(rect.get("y", 0)),
                       float(rect.get("width")), float(rect.get("height")),
                       float(rect.get("rx", 0)), tuple(int(fill[i:i + 2], 16) for i in (0, 2, 4))))
    return shapes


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


def render(shapes, size):
    scale = size / 256.0
    pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied RGBA
    for shape in shapes:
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
    if len(sys.argv) == 3 and sys.argv[2].endswith(".ico"):
        shapes = read_shapes(sys.argv[1])
        data = ico([(s, render(shapes, s)) for s in SIZES])
    elif len(sys.argv) == 4 and sys.argv[2].endswith(".png"):
        data = render(read_shapes(sys.argv[1]), int(sys.argv[3]))
    else:
        sys.exit(__doc__)
    with open(sys.argv[2], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
