// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <libspectrum.h>

#include <cstring>
#include <memory>
#include <string>

#include "zx/z80_machine.h"

namespace vistrel::testing {

// A .z80 snapshot of the emulated 128K: its registers, its eight banks and its paging, at the
// T-state of the frame that it has reached.
inline std::string snapshot_128k(z80_machine& m) {
    using reg = z80_machine::reg;
    struct snap_deleter {
        void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
    };
    struct buffer_deleter {
        void operator()(libspectrum_byte* bytes) const { libspectrum_free(bytes); }
    };
    EXPECT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE);
    std::unique_ptr<libspectrum_snap, snap_deleter> snap(libspectrum_snap_alloc());
    libspectrum_snap* s = snap.get();
    libspectrum_snap_set_machine(s, LIBSPECTRUM_MACHINE_128);
    for (int bank = 0; bank < 8; ++bank) {
        auto* page = static_cast<libspectrum_byte*>(libspectrum_malloc(0x4000));
        std::memcpy(page, m.bank(bank).data(), 0x4000);
        libspectrum_snap_set_pages(s, bank, page);
    }
    libspectrum_snap_set_out_128_memoryport(s, m.paging());
    libspectrum_snap_set_a(s, m.get(reg::af) >> 8);
    libspectrum_snap_set_f(s, m.get(reg::af) & 0xFF);
    libspectrum_snap_set_bc(s, m.get(reg::bc));
    libspectrum_snap_set_de(s, m.get(reg::de));
    libspectrum_snap_set_hl(s, m.get(reg::hl));
    libspectrum_snap_set_ix(s, m.get(reg::ix));
    libspectrum_snap_set_iy(s, m.get(reg::iy));
    libspectrum_snap_set_i(s, static_cast<libspectrum_byte>(m.get(reg::i)));
    libspectrum_snap_set_sp(s, m.get(reg::sp));
    libspectrum_snap_set_pc(s, m.get(reg::pc));
    libspectrum_snap_set_iff1(s, m.get(reg::iff1));
    libspectrum_snap_set_iff2(s, m.get(reg::iff2));
    libspectrum_snap_set_im(s, m.get(reg::im));
    libspectrum_snap_set_out_ula(s, 0x07);
    libspectrum_snap_set_tstates(
        s, static_cast<libspectrum_dword>(m.t_states() - m.frame_start(m.frame_of(m.t_states()))));
    libspectrum_byte* written = nullptr;
    std::size_t length = 0;
    int flags = 0;
    EXPECT_EQ(libspectrum_snap_write(&written, &length, &flags, s, LIBSPECTRUM_ID_SNAPSHOT_Z80,
                                     nullptr, 0),
              LIBSPECTRUM_ERROR_NONE);
    std::unique_ptr<libspectrum_byte, buffer_deleter> owned(written);
    return std::string(reinterpret_cast<const char*>(written), length);
}

}  // namespace vistrel::testing
