#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the dungeon's pictures and the letters of its panel.

door.bmp     the door's face, 88 x 88 (scaled to the face's 176 x 176): planks, iron bands,
             a keyhole; black ink on white paper
key.bmp      the key lying on the floor, 44 x 44 (each pixel four units of the face)
monster.bmp  the monster, 44 x 44: a hooded figure with eyes, white paper inside its outline
chest.bmp    the treasure, 44 x 44: a chest on the floor
             (the objects' pictures are magenta, FF00FF, where they are transparent)
font.asm     the panel's letters, 8 x 8 each, for pasmo (font.h the same for C)

Only the standard library is used, and the drawing is fixed, so the files are the same on
every run.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
INK, PAPER, CLEAR = (0, 0, 0), (255, 255, 255), (255, 0, 255)


def bitmap(pixels):
    """A 24-bit bottom-up bitmap file: blue, green, red, rows padded to 4 bytes."""
    height, width = len(pixels), len(pixels[0])
    row_size = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(pixels):
        for red, green, blue in row:
            data += bytes((blue, green, red))
        data += bytes(row_size - width * 3)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + bytes(data)


def canvas(size, colour):
    return [[colour] * size for _ in range(size)]


def door():
    size = 88
    p = canvas(size, PAPER)
    for y in range(size):
        for x in range(size):
            frame = x < 3 or x >= size - 3 or y < 3 or y >= size - 3
            plank = x % 14 == 0
            band = 16 <= y < 20 or 66 <= y < 70
            rivet = (16 <= y < 20 or 66 <= y < 70) and x % 14 == 7
            grain = (x * 7 + y * 3) % 29 == 0 and not band
            if frame or plank or (band and not rivet) or grain:
                p[y][x] = INK
    # The keyhole: a ring and a slot, on paper.
    for y in range(36, 56):
        for x in range(60, 76):
            ring = (x - 67.5) ** 2 + (y - 42) ** 2
            if 9 <= ring <= 30 or (46 <= y < 54 and 66 <= x < 70):
                p[y][x] = INK
    return p


def key():
    size = 44
    p = canvas(size, CLEAR)
    for y in range(size):
        for x in range(size):
            bow = (x - 12) ** 2 + (y - 36) ** 2
            shaft = 34 <= y <= 38 and 17 <= x <= 36
            bit = 38 < y <= 42 and (30 <= x <= 32 or 35 <= x <= 37)
            if bow <= 30 or shaft or bit:
                p[y][x] = PAPER if 6 <= bow <= 12 or (35 <= y <= 37 and 18 <= x <= 35) else INK
    return p


def monster():
    size = 44
    p = canvas(size, CLEAR)
    for y in range(4, size):
        half = min(16, 4 + (y - 4) * 2 // 3)
        for x in range(22 - half, 22 + half):
            edge = x == 22 - half or x == 21 + half or y == 4 or y == size - 1
            p[y][x] = INK if edge or (x + 2 * y) % 11 == 0 and y > 24 else PAPER
    for cx in (16, 28):
        for y in range(14, 20):
            for x in range(cx - 3, cx + 3):
                if (x - cx + 0.5) ** 2 + (y - 16.5) ** 2 <= 7:
                    p[y][x] = INK
    for x in range(14, 31):
        if x % 3 != 0:
            p[25][x] = INK
    return p


def chest():
    size = 44
    p = canvas(size, CLEAR)
    for y in range(22, 42):
        for x in range(6, 38):
            edge = x in (6, 37) or y in (22, 41) or y == 29
            lock = 27 <= y <= 33 and 19 <= x <= 24
            p[y][x] = INK if edge or lock or (y > 29 and x % 8 == 0) else PAPER
    return p


# The panel's letters: rows of eight, '#' ink.
GLYPHS = {
    " ": ["........"] * 8,
    "0": ["..####..", ".##..##.", ".##.###.", ".###.##.", ".##..##.", ".##..##.", "..####..", "........"],
    "1": ["...##...", "..###...", "...##...", "...##...", "...##...", "...##...", ".######.", "........"],
    "2": ["..####..", ".##..##.", ".....##.", "....##..", "...##...", "..##....", ".######.", "........"],
    "3": ["..####..", ".##..##.", ".....##.", "...###..", ".....##.", ".##..##.", "..####..", "........"],
    "4": ["....##..", "...###..", "..####..", ".##.##..", ".######.", "....##..", "....##..", "........"],
    "5": [".######.", ".##.....", ".#####..", ".....##.", ".....##.", ".##..##.", "..####..", "........"],
    "6": ["..####..", ".##.....", ".#####..", ".##..##.", ".##..##.", ".##..##.", "..####..", "........"],
    "7": [".######.", ".....##.", "....##..", "...##...", "..##....", "..##....", "..##....", "........"],
    "8": ["..####..", ".##..##.", ".##..##.", "..####..", ".##..##.", ".##..##.", "..####..", "........"],
    "9": ["..####..", ".##..##.", ".##..##.", "..#####.", ".....##.", "....##..", "..###...", "........"],
    "A": ["..####..", ".##..##.", ".##..##.", ".######.", ".##..##.", ".##..##.", ".##..##.", "........"],
    "B": [".#####..", ".##..##.", ".##..##.", ".#####..", ".##..##.", ".##..##.", ".#####..", "........"],
    "C": ["..####..", ".##..##.", ".##.....", ".##.....", ".##.....", ".##..##.", "..####..", "........"],
    "D": [".####...", ".##.##..", ".##..##.", ".##..##.", ".##..##.", ".##.##..", ".####...", "........"],
    "E": [".######.", ".##.....", ".##.....", ".#####..", ".##.....", ".##.....", ".######.", "........"],
    "F": [".######.", ".##.....", ".##.....", ".#####..", ".##.....", ".##.....", ".##.....", "........"],
    "G": ["..####..", ".##..##.", ".##.....", ".##.###.", ".##..##.", ".##..##.", "..#####.", "........"],
    "H": [".##..##.", ".##..##.", ".##..##.", ".######.", ".##..##.", ".##..##.", ".##..##.", "........"],
    "I": [".######.", "...##...", "...##...", "...##...", "...##...", "...##...", ".######.", "........"],
    "J": ["....###.", ".....##.", ".....##.", ".....##.", ".##..##.", ".##..##.", "..####..", "........"],
    "K": [".##..##.", ".##.##..", ".####...", ".###....", ".####...", ".##.##..", ".##..##.", "........"],
    "L": [".##.....", ".##.....", ".##.....", ".##.....", ".##.....", ".##.....", ".######.", "........"],
    "M": [".##...##", ".###.###", ".#######", ".##.#.##", ".##...##", ".##...##", ".##...##", "........"],
    "N": [".##..##.", ".###.##.", ".######.", ".##.###.", ".##..##.", ".##..##.", ".##..##.", "........"],
    "O": ["..####..", ".##..##.", ".##..##.", ".##..##.", ".##..##.", ".##..##.", "..####..", "........"],
    "P": [".#####..", ".##..##.", ".##..##.", ".#####..", ".##.....", ".##.....", ".##.....", "........"],
    "Q": ["..####..", ".##..##.", ".##..##.", ".##..##.", ".##.###.", ".##.##..", "..##.##.", "........"],
    "R": [".#####..", ".##..##.", ".##..##.", ".#####..", ".####...", ".##.##..", ".##..##.", "........"],
    "S": ["..####..", ".##..##.", ".##.....", "..####..", ".....##.", ".##..##.", "..####..", "........"],
    "T": [".######.", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "........"],
    "U": [".##..##.", ".##..##.", ".##..##.", ".##..##.", ".##..##.", ".##..##.", "..####..", "........"],
    "V": [".##..##.", ".##..##.", ".##..##.", ".##..##.", ".##..##.", "..####..", "...##...", "........"],
    "W": [".##...##", ".##...##", ".##...##", ".##.#.##", ".#######", ".###.###", ".##...##", "........"],
    "X": [".##..##.", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", ".##..##.", "........"],
    "Y": [".##..##.", ".##..##.", ".##..##.", "..####..", "...##...", "...##...", "...##...", "........"],
    "Z": [".######.", ".....##.", "....##..", "...##...", "..##....", ".##.....", ".######.", "........"],
    "!": ["...##...", "...##...", "...##...", "...##...", "...##...", "........", "...##...", "........"],
    ":": ["........", "...##...", "...##...", "........", "...##...", "...##...", "........", "........"],
    "-": ["........", "........", "........", ".######.", "........", "........", "........", "........"],
    # The compass's needle, each way, and the key of the panel.
    "^": ["...##...", "..####..", ".######.", "...##...", "...##...", "...##...", "...##...", "........"],
    ">": ["........", "....#...", "....##..", "#######.", "....##..", "....#...", "........", "........"],
    "v": ["...##...", "...##...", "...##...", "...##...", ".######.", "..####..", "...##...", "........"],
    "<": ["........", "...#....", "..##....", ".#######", "..##....", "...#....", "........", "........"],
    "~": ["........", ".###....", "#...####", "#...#.#.", ".###..#.", "........", "........", "........"],
}
ORDER = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!:-^>v<~"


def glyph_bytes(rows):
    return [int(row.replace("#", "1").replace(".", "0"), 2) for row in rows]


def write_font():
    asm = ["; SPDX-License-Identifier: GPL-3.0-or-later",
           "; The dungeon's panel letters, 8 x 8 each, drawn by make_art.py; do not edit.",
           f"; In the order of font_order: \"{ORDER}\".",
           "font_glyphs:"]
    c = ["// SPDX-License-Identifier: GPL-3.0-or-later",
         "// The dungeon's panel letters, 8 x 8 each, drawn by make_art.py; do not edit.",
         f"// In order: \"{ORDER}\".",
         "static const char font_order[] = \"" + ORDER + "\";",
         "static const unsigned char font_glyphs[][8] = {"]
    for ch in ORDER:
        b = glyph_bytes(GLYPHS[ch])
        assert len(GLYPHS[ch]) == 8 and all(len(r) == 8 for r in GLYPHS[ch]), ch
        asm.append("        defb " + ",".join(f"{v:03X}h" for v in b) + f"    ; {ch!r}")
        c.append("    {" + ", ".join(f"0x{v:02X}" for v in b) + f"}},  /* {ch!r} */")
    c.append("};")
    asm.append("font_order:")
    asm.append("        defm \"" + ORDER + "\"")
    asm.append("        defb 0")
    with open(os.path.join(HERE, "font.asm"), "w") as out:
        out.write("\n".join(asm) + "\n")
    with open(os.path.join(HERE, "font.h"), "w") as out:
        out.write("\n".join(c) + "\n")


def main():
    for name, draw in (("door", door), ("key", key), ("monster", monster), ("chest", chest)):
        with open(os.path.join(HERE, name + ".bmp"), "wb") as out:
            out.write(bitmap(draw()))
    write_font()


if __name__ == "__main__":
    main()
