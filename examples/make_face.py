#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the sample faces of 176 x 176 pixels: a brick wall into brick_wall.bmp and a door of
planks into door.bmp.

Ink is dark on pure white paper: the mortar lines and the door's edges are near black, so they
are ink at any threshold above 40; the texture inside the bricks and the grain of the planks
are mid grey, ink at the default thresholds (255) and paper once the sliders are below 120.
Only the standard library is used, and the drawings are fixed (their own random generator), so
the files are the same on every run.
"""

import os
import struct

SIZE = 176
COURSE = 22          # height of one course of bricks, mortar included
BRICK = 44           # length of one brick, mortar included
MORTAR = 2           # width of the mortar lines
PAPER = (255, 255, 255)
MORTAR_INK = (40, 40, 40)
TEXTURE_INK = (120, 120, 120)


class lcg:
    """A small linear congruential generator, fixed across Python versions."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n


def draw_bricks():
    pixels = [[PAPER] * SIZE for _ in range(SIZE)]

    def ink(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = colour

    # Mortar: a line under every course and the joints between bricks, half a brick
    # further along on every other course; the frame closes the face.
    for course in range(SIZE // COURSE):
        top = course * COURSE
        for y in range(top, top + MORTAR):
            for x in range(SIZE):
                ink(x, y, MORTAR_INK)
        shift = (BRICK // 2) if course % 2 else 0
        for joint in range(shift, SIZE + BRICK, BRICK):
            for y in range(top, top + COURSE):
                for x in range(joint, joint + MORTAR):
                    ink(x, y, MORTAR_INK)
    for i in range(SIZE):
        for m in range(MORTAR):
            ink(i, SIZE - 1 - m, MORTAR_INK)
            ink(m, i, MORTAR_INK)
            ink(SIZE - 1 - m, i, MORTAR_INK)

    # Texture: a few pits and one short crack in each brick.
    random = lcg(176)
    for course in range(SIZE // COURSE):
        top = course * COURSE + MORTAR
        shift = (BRICK // 2) if course % 2 else 0
        for left in range(shift - BRICK, SIZE, BRICK):
            x0, x1 = max(left + MORTAR, MORTAR), min(left + BRICK, SIZE - MORTAR)
            if x1 - x0 < 8:
                continue
            for _ in range(3 + random.below(4)):
                x = x0 + 2 + random.below(x1 - x0 - 4)
                y = top + 2 + random.below(COURSE - MORTAR - 4)
                ink(x, y, TEXTURE_INK)
                if random.below(2):
                    ink(x + 1, y, TEXTURE_INK)
            x = x0 + 3 + random.below(max(1, x1 - x0 - 12))
            y = top + 3 + random.below(COURSE - MORTAR - 8)
            step = 1 if random.below(2) else -1
            for i in range(4 + random.below(4)):
                ink(x + i, y + (i // 2) * step, TEXTURE_INK)
    return pixels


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


def draw_door():
    """A door of five vertical planks held by two ledges and a diagonal brace, in a frame, with
    a ring handle and nail heads; the grain of the planks is the mid grey texture."""
    pixels = [[PAPER] * SIZE for _ in range(SIZE)]

    def ink(x, y, colour=MORTAR_INK):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = colour

    def box(x0, y0, x1, y1, width=2):
        for y in range(y0, y1):
            for x in range(x0, x1):
                if x < x0 + width or x >= x1 - width or y < y0 + width or y >= y1 - width:
                    ink(x, y)

    frame, plank = 6, 33
    box(0, 0, SIZE, SIZE, frame)
    for joint in range(frame + plank, SIZE - frame, plank):
        for y in range(frame, SIZE - frame):
            ink(joint, y)
            ink(joint + 1, y)

    random = lcg(88)
    for left in range(frame, SIZE - frame, plank):
        for _ in range(6):
            x = left + 4 + random.below(plank - 8)
            y = frame + 2 + random.below(SIZE - 2 * frame - 30)
            for i in range(8 + random.below(18)):
                ink(x + (i // 9) * (1 if random.below(2) else 0), y + i, TEXTURE_INK)

    ledges = ((24, 38), (138, 152))
    for top, bottom in ledges:
        for y in range(top, bottom):
            for x in range(frame, SIZE - frame):
                pixels[y][x] = PAPER
        box(frame, top, SIZE - frame, bottom)
    # The brace from the lower ledge on the left to the upper ledge on the right, 10 high.
    x0, y0, x1, y1 = frame + 4, ledges[1][0], SIZE - frame - 4, ledges[0][1]
    for x in range(x0, x1):
        middle = y0 + (y1 - y0) * (x - x0) // (x1 - x0)
        for y in range(middle - 10, middle):
            if ledges[0][1] <= y < ledges[1][0]:
                pixels[y][x] = PAPER
        for y in (middle - 11, middle - 10, middle - 1, middle):
            if ledges[0][1] <= y < ledges[1][0]:
                ink(x, y)

    for top, bottom in ledges:
        for left in range(frame, SIZE - frame, plank):
            for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
                ink(left + plank // 2 + dx, (top + bottom) // 2 + dy)

    cx, cy = 150, 92
    for y in range(cy - 9, cy + 10):
        for x in range(cx - 9, cx + 10):
            if 42 <= (x - cx) ** 2 + (y - cy) ** 2 <= 72:
                ink(x, y)
    return pixels


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, pixels in (("brick_wall.bmp", draw_bricks()), ("door.bmp", draw_door())):
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(bitmap(pixels))
        inked = sum(1 for row in pixels for p in row if p != PAPER)
        print(f"{path}: {SIZE} x {SIZE}, {inked} ink pixels")


if __name__ == "__main__":
    main()
