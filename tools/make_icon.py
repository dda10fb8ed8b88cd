#!/usr/bin/env python3
"""Draws the Korvane application icon (a waveform on an oscilloscope screen)
and writes it as a Windows .ico file with 13 images:

  16, 24, 32, 48 px at 4 bits per pixel (16-colour palette, transparency mask)
  16, 24, 32, 48 px at 8 bits per pixel (256-colour palette, transparency mask)
  16, 24, 32, 48 px at 32 bits per pixel (alpha channel)
  256 px at 32 bits per pixel, stored as PNG

Standard library only. Usage: make_icon.py [OUTPUT.ico]
(default: app/resources/Korvane.ico next to this script's folder).
"""

import math
import os
import struct
import sys
import zlib

BEZEL_TOP = (196, 200, 206)
BEZEL_BOTTOM = (92, 96, 104)
BEZEL_EDGE = (48, 50, 56)
SCREEN = (10, 34, 24)
GRID = (36, 92, 62)
TRACE = (70, 255, 100)  # close to pure green, so the 16-colour images keep it green


def rounded_rect_coverage(x, y, left, top, right, bottom, radius):
    """1 inside the rounded rectangle, 0 outside (point sample)."""
    if x < left or x > right or y < top or y > bottom:
        return 0.0
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius else 0.0


def trace_y(t):
    """The waveform across the screen, t from 0 to 1, result -1 to 1: a
    damped oscillation after a step, as a scope shows a ringing edge."""
    if t < 0.22:
        return -0.55
    u = t - 0.22
    return 0.35 - 0.9 * math.exp(-u * 5.0) * math.cos(u * 2.0 * math.pi * 3.2)


def trace_slope(t, dt=1e-3):
    return (trace_y(t + dt) - trace_y(t - dt)) / (2 * dt)


def sample(size, x, y):
    """Colour and alpha of one point of the icon, coordinates in pixels."""
    margin = size * 0.03
    bezel = (margin, margin + size * 0.06, size - margin, size - margin - size * 0.06)
    radius = size * 0.14
    if not rounded_rect_coverage(x, y, *bezel, radius):
        return (0, 0, 0, 0.0)
    edge = max(1.0, size / 32.0)
    inner = (bezel[0] + edge, bezel[1] + edge, bezel[2] - edge, bezel[3] - edge)
    if not rounded_rect_coverage(x, y, *inner, max(radius - edge, 0.5)):
        return BEZEL_EDGE + (1.0,)
    inset = size * 0.1
    screen = (bezel[0] + inset, bezel[1] + inset, bezel[2] - inset, bezel[3] - inset)
    if not rounded_rect_coverage(x, y, *screen, size * 0.05):
        t = (y - bezel[1]) / (bezel[3] - bezel[1])
        colour = tuple(int(a + (b - a) * t) for a, b in zip(BEZEL_TOP, BEZEL_BOTTOM))
        return colour + (1.0,)

    width = screen[2] - screen[0]
    height = screen[3] - screen[1]
    u = (x - screen[0]) / width
    v = (y - screen[1]) / height
    colour = SCREEN
    divisions = 4 if size >= 32 else 2
    grid_half = max(0.5, size / 96.0) / 2
    for k in range(1, divisions):
        if abs(x - (screen[0] + width * k / divisions)) <= grid_half or \
           abs(y - (screen[1] + height * k / divisions)) <= grid_half:
            colour = GRID
    # Distance to the trace, from the vertical offset and the local slope.
    centre = 0.5 - 0.38 * trace_y(u)
    slope = 0.38 * trace_slope(u) * height / width
    distance = abs(v - centre) * height / math.sqrt(1 + slope * slope)
    half_width = max(0.75, size * 0.035)
    if distance <= half_width:
        colour = TRACE
    return colour + (1.0,)


def render(size, steps):
    """RGBA rows, top first, anti-aliased by steps x steps samples a pixel
    (1: crisp edges for the palette images, where blends turn into stray
    colours)."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(steps):
                for sx in range(steps):
                    cr, cg, cb, ca = sample(size, px + (sx + 0.5) / steps, py + (sy + 0.5) / steps)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            n = steps * steps
            if a > 0:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


VGA_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette_256():
    colours = list(VGA_PALETTE)
    levels = (0, 51, 102, 153, 204, 255)
    colours += [(r, g, b) for r in levels for g in levels for b in levels]
    # Greys and the icon's own greens fill the rest.
    colours += [(v, v, v) for v in range(8, 256, 11)][:24 - 2]
    colours += [SCREEN, GRID]
    assert len(colours) == 256, len(colours)
    return colours


def nearest(palette, colour, cache):
    found = cache.get(colour)
    if found is None:
        found = min(range(len(palette)),
                    key=lambda i: sum((p - c) ** 2 for p, c in zip(palette[i], colour)))
        cache[colour] = found
    return found


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def and_mask(rows):
    """1 bit per pixel, 1 where transparent; bottom row first."""
    out = b""
    for row in reversed(rows):
        bits = 0
        line = bytearray()
        for i, (_, _, _, a) in enumerate(row):
            bits = (bits << 1) | (1 if a < 128 else 0)
            if i % 8 == 7:
                line.append(bits)
                bits = 0
        if len(row) % 8:
            line.append(bits << (8 - len(row) % 8))
        out += pad4(bytes(line))
    return out


def bitmap_header(size, bits, colours_used):
    # The height counts the colour bitmap and the mask.
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                       colours_used, 0)


def indexed_image(rows, bits, palette):
    size = len(rows)
    cache = {}
    body = b""
    for row in reversed(rows):
        indices = [nearest(palette, (r, g, b), cache) if a >= 128 else 0 for r, g, b, a in row]
        if bits == 4:
            packed = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        else:
            packed = bytes(indices)
        body += pad4(packed)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return bitmap_header(size, bits, len(palette)) + table + body + and_mask(rows)


def bgra_image(rows):
    size = len(rows)
    body = b"".join(struct.pack("<BBBB", b, g, r, a) for row in reversed(rows) for r, g, b, a in row)
    return bitmap_header(size, 32, 0) + body + and_mask(rows)


def png_image(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def build_icon():
    crisp = {size: render(size, 1) for size in (16, 24, 32, 48)}
    smooth = {size: render(size, 4) for size in (16, 24, 32, 48)}
    smooth[256] = render(256, 3)
    images = []  # (size, colour count, bits, data)
    for size in (16, 24, 32, 48):
        images.append((size, 16, 4, indexed_image(crisp[size], 4, VGA_PALETTE)))
    for size in (16, 24, 32, 48):
        images.append((size, 0, 8, indexed_image(crisp[size], 8, palette_256())))
    for size in (16, 24, 32, 48):
        images.append((size, 0, 32, bgra_image(smooth[size])))
    images.append((256, 0, 32, png_image(smooth[256])))

    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, colours, bits, data in images:
        side = size if size < 256 else 0  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, _, _, data in images)


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                           "app", "resources", "Korvane.ico")
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(default)
    with open(target, "wb") as out:
        out.write(build_icon())
    print(target)


if __name__ == "__main__":
    main()
