// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/snapshot_file.h"

#include <libspectrum.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/error.h"
#include "zx/spectrum_screen.h"

namespace vistrel {

namespace {

struct snap_deleter {
    void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};
struct buffer_deleter {
    void operator()(libspectrum_byte* bytes) const { libspectrum_free(bytes); }
};

void check(libspectrum_error result, const char* what) {
    if (result != LIBSPECTRUM_ERROR_NONE)
        throw error(std::string("libspectrum could not ") + what + " (error " +
                    std::to_string(static_cast<int>(result)) + ")");
}

}  // namespace

std::vector<uint8_t> snapshot_bytes(const spectrum_program& program, snapshot_format format) {
    check(libspectrum_init(), "start");
    std::unique_ptr<libspectrum_snap, snap_deleter> snap(libspectrum_snap_alloc());
    libspectrum_snap_set_machine(
        snap.get(), program.machine_128 ? LIBSPECTRUM_MACHINE_128 : LIBSPECTRUM_MACHINE_48);

    // From the screen to the top: a white screen, then the program; 48K pages 5, 2 and 0 in
    // that order. A 128K's other banks hold what the program puts there, else zeros; it
    // starts with bank 0 at 0C000h, screen 5 shown and the ROM of 48K BASIC in.
    std::vector<uint8_t> memory(0x10000 - screen_start, 0);
    std::memset(memory.data() + display_file_size, clear_screen_attribute, attributes_size);
    std::memcpy(memory.data() + (program.origin - screen_start), program.bytes.data(),
                program.bytes.size());
    std::map<int, std::vector<uint8_t>> pages;
    const int low_pages[3] = {5, 2, 0};
    for (int i = 0; i < 3; ++i)
        pages[low_pages[i]].assign(memory.begin() + i * 0x4000, memory.begin() + (i + 1) * 0x4000);
    if (program.machine_128) {
        for (int bank : {1, 3, 4, 6, 7}) pages[bank].assign(0x4000, 0);
        for (const auto& [bank, bytes] : program.banks) {
            if (bank < 0 || bank > 7 || bytes.size() > 0x4000)
                throw error("a bank of a 128K holds at most 16384 bytes");
            std::copy(bytes.begin(), bytes.end(), pages[bank].begin());
        }
        libspectrum_snap_set_out_128_memoryport(snap.get(), 0x10);
    }
    for (const auto& [number, bytes] : pages) {
        auto* page = static_cast<libspectrum_byte*>(libspectrum_malloc(0x4000));
        std::memcpy(page, bytes.data(), 0x4000);
        libspectrum_snap_set_pages(snap.get(), number, page);  // the snapshot frees it
    }
    libspectrum_snap_set_pc(snap.get(), program.start);
    libspectrum_snap_set_sp(snap.get(), viewer_stack_top);
    libspectrum_snap_set_iff1(snap.get(), 0);
    libspectrum_snap_set_iff2(snap.get(), 0);
    libspectrum_snap_set_im(snap.get(), 1);
    libspectrum_snap_set_i(snap.get(), 0x3F);
    libspectrum_snap_set_out_ula(snap.get(), 0x07);

    libspectrum_byte* written = nullptr;
    std::size_t length = 0;
    int out_flags = 0;
    const libspectrum_id_t type =
        format == snapshot_format::z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80 : LIBSPECTRUM_ID_SNAPSHOT_SNA;
    // The flag "minor info loss" that a .sna reports is the PC pushed on the stack: harmless
    // for a program that sets its own registers.
    check(libspectrum_snap_write(&written, &length, &out_flags, snap.get(), type, nullptr, 0),
          "write the snapshot");
    std::unique_ptr<libspectrum_byte, buffer_deleter> owned(written);
    return std::vector<uint8_t>(written, written + length);
}

}  // namespace vistrel
