// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "zx/spectrum_program.h"

namespace vistrel {

// The tape name of both files on a tape, ten characters.
inline constexpr char tape_name[] = "vistrel   ";

// A .tap tape: the BASIC loader `10 CLEAR origin-1: LOAD "" CODE: RANDOMIZE USR start`,
// which runs from line 10 once loaded, and the program as one CODE block at its origin. A
// program for a 128K has its banks after it, each a CODE block at 0C000h that the loader loads
// with the bank paged in (`POKE 23388,16+bank: OUT 32765,16+bank: LOAD "" CODE`, before the
// RANDOMIZE USR), so 128 BASIC loads it. Each file is a header block and a data block, as the
// ROM's SAVE writes them.
std::vector<uint8_t> tape_bytes(const spectrum_program& program);

}  // namespace vistrel
