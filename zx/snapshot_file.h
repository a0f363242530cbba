// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "zx/spectrum_program.h"

namespace vistrel {

enum class snapshot_format { z80, sna };

// A snapshot of a 48K Spectrum (or of a 128K, for a program for one: its banks too), written
// by libspectrum, that holds the program in memory and starts it: PC at its start, interrupts
// off, a white border. A .sna keeps PC on the stack, at
// the top of the memory, where the viewer's own stack begins anyway.
std::vector<uint8_t> snapshot_bytes(const spectrum_program& program, snapshot_format format);

}  // namespace vistrel
