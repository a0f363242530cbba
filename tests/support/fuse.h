// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace vistrel::testing {

// The real emulator, Fuse, run without a display on a 48K or a 128K Spectrum with the free ROM
// (a 128K with it in both of its ROM slots: Debian has no 128K ROM, and programs that bring
// their own interrupt handler need none).

// The free 48K ROM as its package installs it; empty when it is not installed.
std::string free_rom();

// Whether fuse-sdl, fmfconv and the free ROM are all installed.
bool fuse_available();

enum class fuse_machine { zx48k, zx128k };

// The screens (6912 bytes each) of the first `frames` frames that Fuse shows with the ROM
// `rom` and `options` (--snapshot FILE, --tape FILE), in the current directory: of each
// frame the screen that it showed (on a 128K bank 5 or 7), a display byte as the beam drew it
// and of each attribute the one that Fuse's movie gives. `debugger` is more of Fuse's debugger
// commands, lines each ended by a newline, its breakpoints numbered from 2 on.
std::vector<std::string> fuse_frames(const std::string& rom,
                                     const std::vector<std::string>& options, int frames,
                                     fuse_machine machine = fuse_machine::zx48k,
                                     const std::string& debugger = "");

}  // namespace vistrel::testing
