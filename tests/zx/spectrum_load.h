// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

#include "zx/spectrum_program.h"
#include "zx/z80_machine.h"

namespace vistrel::testing {

// The program in the machine as its snapshot holds it: its bytes from its origin, a 128K's
// banks (bank 0 at 0C000h, the ROM of 48K BASIC in), and PC at its start.
inline void load_program(z80_machine& m, const spectrum_program& program) {
    m.load(program.origin, program.bytes);
    for (const auto& [bank, bytes] : program.banks)
        std::copy(bytes.begin(), bytes.end(), m.bank(bank).begin());
    if (program.machine_128) m.set_paging(0x10);
    m.set(z80_machine::reg::pc, program.start);
}

}  // namespace vistrel::testing
