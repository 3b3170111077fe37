#!/usr/bin/env python3
"""Writes the program's icons as .ico files: the red application icon and the tray
pictures (a black square with a white frame, alone or with a number from 0 to 15).

The tray pictures are 32 x 32 with 16 colours and an all-opaque mask. The program
recolours the frame pixel by pixel, so the frame drawn here must be exactly the one
it repaints; the digits stay inside it, drawn thick enough to survive the shell's
scaling down to the small-icon size.

Usage: make_icons.py OUTPUT_FOLDER
The output depends on nothing but this file, byte for byte.
"""
import os
import struct
import sys

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, RED, WHITE = 0, 9, 15

TRAY_SIZE = 32
APPLICATION_SIZE = 16

# 3 x 5 digit shapes; scaled up when drawn.
DIGITS = {
    0: ["###", "#.#", "#.#", "#.#", "###"],
    1: [".#.", "##.", ".#.", ".#.", "###"],
    2: ["###", "..#", "###", "#..", "###"],
    3: ["###", "..#", "###", "..#", "###"],
    4: ["#.#", "#.#", "###", "..#", "..#"],
    5: ["###", "#..", "###", "..#", "###"],
    6: ["###", "#..", "###", "#.#", "###"],
    7: ["###", "..#", "..#", "..#", "..#"],
    8: ["###", "#.#", "###", "#.#", "###"],
    9: ["###", "#.#", "###", "..#", "###"],
}


def frame_pixels():
    """The frame the program repaints: rows 0-3 and 30-31 across, columns 0, 1, 30
    and 31 over rows 8 to 29 (rows 4-7 of the sides stay black)."""
    pixels = set()
    for x in range(TRAY_SIZE):
        for y in (0, 1, 2, 3, 30, 31):
            pixels.add((x, y))
    for y in range(8, 30):
        for x in (0, 1, 30, 31):
            pixels.add((x, y))
    return pixels


def draw_glyph(picture, digit, left, top, scale):
    for row, line in enumerate(DIGITS[digit]):
        for column, cell in enumerate(line):
            if cell != "#":
                continue
            for dy in range(scale):
                for dx in range(scale):
                    picture[top + row * scale + dy][left + column * scale + dx] = WHITE


def tray_picture(number):
    picture = [[BLACK] * TRAY_SIZE for _ in range(TRAY_SIZE)]
    for x, y in frame_pixels():
        picture[y][x] = WHITE
    if number is None:
        return picture
    # Centred in the black inside (columns 2-29, rows 4-29): one digit large, two a
    # little smaller so that both fit with a gap.
    if number < 10:
        draw_glyph(picture, number, 10, 7, 4)
    else:
        draw_glyph(picture, number // 10, 6, 9, 3)
        draw_glyph(picture, number % 10, 17, 9, 3)
    return picture


def ico_bytes(picture):
    """One-image .ico: header, directory entry, then the 4 bpp DIB (bottom-up colour
    rows followed by an all-zero, i.e. fully opaque, AND mask)."""
    size = len(picture)
    colour_stride = ((size * 4 + 31) // 32) * 4
    mask_stride = ((size + 31) // 32) * 4
    colour = bytearray()
    for row in reversed(picture):
        line = bytearray(colour_stride)
        for x in range(0, size, 2):
            line[x // 2] = (row[x] << 4) | row[x + 1]
        colour += line
    mask = bytes(mask_stride * size)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(colour) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(colour) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icons.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {"application.ico": [[RED] * APPLICATION_SIZE for _ in range(APPLICATION_SIZE)],
             "tray_frame.ico": tray_picture(None)}
    for n in range(16):
        files["tray_number_%02d.ico" % n] = tray_picture(n)
    for name, picture in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(ico_bytes(picture))


if __name__ == "__main__":
    main()
