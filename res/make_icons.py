#!/usr/bin/env python3
"""Draws Tovrane's icons: a blue shield with a white tick.

Writes Tovrane.ico (16, 20, 24, 32, 40, 48, 64 px, 32-bit with alpha) and
tray.ico (the 20 x 20 tray image in 24-bit colour with a transparency mask,
with copies at other sizes for high DPI)
next to this script. Run it again after changing the drawing.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def shield(x, y):
    """True inside the shield; x, y in 0..1, y downwards."""
    if y < 0.08 or y > 0.95:
        return False
    half = 0.40 if y < 0.55 else 0.40 * math.cos((y - 0.55) / 0.40 * math.pi / 2)
    return abs(x - 0.5) <= half


def tick(x, y, width):
    """Distance test against the two strokes of a tick."""
    def near(ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= width
    return near(0.30, 0.50, 0.45, 0.66) or near(0.45, 0.66, 0.72, 0.34)


def pixel(size, px, py):
    """(r, g, b, coverage) of one pixel, supersampled 4 x 4."""
    inside = edge = mark = 0
    for sy in range(4):
        for sx in range(4):
            x = (px + (sx + 0.5) / 4) / size
            y = (py + (sy + 0.5) / 4) / size
            if not shield(x, y):
                continue
            inside += 1
            shrunk = shield(0.5 + (x - 0.5) / 0.86, 0.08 + (y - 0.08) / 0.90)
            if not shrunk:
                edge += 1
            elif tick(x, y, max(0.07, 1.2 / size)):
                mark += 1
    if inside == 0:
        return (0, 0, 0, 0.0)
    shade = py / size
    blue = (int(40 - 20 * shade), int(110 - 50 * shade), int(200 - 60 * shade))
    white = (255, 255, 255)
    rim = (16, 40, 96)
    rgb = [(blue[i] * (inside - edge - mark) + white[i] * mark + rim[i] * edge) // inside
           for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], inside / 16)


def dib(size, bits):
    """One icon image: BITMAPINFOHEADER, colour rows bottom-up, AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    colour = b''
    mask = b''
    row_bytes = ((size * bits // 8) + 3) // 4 * 4
    mask_bytes = ((size + 31) // 32) * 4
    for py in reversed(range(size)):
        row = b''
        mrow = 0
        for px in range(size):
            r, g, b, a = pixel(size, px, py)
            if bits == 32:
                row += bytes((b, g, r, int(round(a * 255))))
            else:
                row += bytes((b, g, r)) if a >= 0.5 else b'\0\0\0'
            if a < 0.5:
                mrow |= 1 << (mask_bytes * 8 - 1 - px)
        colour += row + b'\0' * (row_bytes - len(row))
        mask += mrow.to_bytes(mask_bytes, 'big')
    return header + colour + mask


def write_ico(name, sizes, bits):
    images = [dib(s, bits) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    write_ico('Tovrane.ico', [16, 20, 24, 32, 40, 48, 64], 32)
    # The tray image is designed at 20 x 20; larger copies serve high DPI.
    write_ico('tray.ico', [20, 16, 24, 30, 32, 40], 24)
