#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Packs the dungeon's bytes for the Spectrum and its emulators.

pack.py bin IHX BIN ORIGIN      the bytes of SDCC's Intel hex file IHX from ORIGIN (hex) on
pack.py z80 BIN ORIGIN Z80      a 48K snapshot (.z80, version 1, not compressed) with BIN
                                loaded at ORIGIN (hex), started there with the interrupts off

Only the standard library is used.
"""

import sys


def ihx_to_bin(ihx, out, origin):
    memory = {}
    with open(ihx) as f:
        for line in f:
            line = line.strip()
            if not line.startswith(":") or int(line[7:9], 16) != 0:
                continue
            count, address = int(line[1:3], 16), int(line[3:7], 16)
            for k in range(count):
                memory[address + k] = int(line[9 + 2 * k:11 + 2 * k], 16)
    end = max(memory) + 1
    with open(out, "wb") as f:
        f.write(bytes(memory.get(a, 0) for a in range(origin, end)))


def bin_to_z80(binary, origin, out):
    with open(binary, "rb") as f:
        code = f.read()
    ram = bytearray(49152)
    ram[origin - 0x4000:origin - 0x4000 + len(code)] = code
    header = bytearray(30)
    header[6:8] = origin.to_bytes(2, "little")      # PC
    header[8:10] = (0xFF00).to_bytes(2, "little")   # SP, which the program sets itself
    header[10] = 0x3F                               # I, as the ROM leaves it
    header[12] = 0                                  # border 0, not compressed
    header[27] = header[28] = 0                     # interrupts off
    header[29] = 1                                  # interrupt mode 1
    with open(out, "wb") as f:
        f.write(header + ram)


if __name__ == "__main__":
    if sys.argv[1] == "bin":
        ihx_to_bin(sys.argv[2], sys.argv[3], int(sys.argv[4], 16))
    elif sys.argv[1] == "z80":
        bin_to_z80(sys.argv[2], int(sys.argv[3], 16), sys.argv[4])
    else:
        sys.exit(__doc__)
