// SPDX-License-Identifier: GPL-3.0-or-later
// A 128K snapshot of the emulated 128K in Fuse: the screen that port 7FFDh flips to is shown,
// and the frame that the flip tears is torn where our beam tears it.
#include <gtest/gtest.h>
#include <libspectrum.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/fuse.h"
#include "support/temp_dir.h"
#include "zx/frame_recorder.h"
#include "zx/machine_snapshot.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

using testing::z80_machine;
using reg = z80_machine::reg;

using testing::snapshot_128k;

std::string pixels_of(const testing::beam_frame& frame) {
    return std::string(frame.pixels.begin(), frame.pixels.end());
}

// The first pixel line of the display file's bytes that shows `byte` at column 0, or -1.
int first_line_of(const std::string& pixels, char byte) {
    for (int y = 0; y < 192; ++y)
        if (pixels[testing::display_offset(y, 0)] == byte) return y;
    return -1;
}

TEST(fuse_128k, fuse_shows_bank_7_after_the_flip_and_tears_the_frame_as_our_beam_does) {
    if (!testing::fuse_available())
        GTEST_SKIP() << "fuse-sdl, fmfconv or the free ROM is missing (scripts/install-deps "
                        "installs fuse-emulator-sdl, fuse-emulator-utils and opense-basic)";
    testing::temp_dir dir;
    // Screen 5: the pixels 0Fh, paper 7; screen 7: F0h, ink 7 on black.
    z80_machine m(z80_machine::spectrum::zx128k);
    std::string screen_5(6144, '\x0F'), screen_7(6144, '\xF0');
    screen_5 += std::string(768, '\x38');
    screen_7 += std::string(768, '\x07');
    std::copy(screen_5.begin(), screen_5.end(), m.bank(5).begin());
    std::copy(screen_7.begin(), screen_7.end(), m.bank(7).begin());
    // di; ld bc,7FFDh; ld hl,6889; a loop of 26 T-states until HL is 0; ld a,8; out (c),a;
    // jr $: the flip's write takes effect in frame 2 at T-state 172 of line 100, in the border
    // after its display, where Fuse and our beam agree on what is drawn (Fuse takes column c of
    // line y as drawn at 14364 + 228 y + 4 c, our beam reads it 1 or 3 T-states earlier).
    const uint8_t code[] = {0xF3, 0x01, 0xFD, 0x7F, 0x21, 0xE9, 0x1A, 0x2B, 0x7C,
                            0xB5, 0x20, 0xFB, 0x3E, 0x08, 0xED, 0x79, 0x18, 0xFE};
    m.load(0x8000, code);
    m.set(reg::pc, 0x8000);
    m.set(reg::sp, 0xBFF0);
    testing::write_file("flip.z80", snapshot_128k(m));

    testing::frame_recorder recorder(m);
    const std::vector<testing::beam_frame>& ours = recorder.run_frames(4);
    ASSERT_EQ(ours.size(), 4u);
    EXPECT_TRUE(pixels_of(ours[1]) == screen_5.substr(0, 6144));
    for (int y = 0; y < 192; ++y)
        EXPECT_EQ(ours[2].pixels[testing::display_offset(y, 0)], y <= 100 ? 0x0F : 0xF0) << y;
    EXPECT_TRUE(ours[3].shows(std::span(reinterpret_cast<const uint8_t*>(screen_7.data()), 6912)));

    const std::vector<std::string> frames = testing::fuse_frames(
        testing::free_rom(), {"--snapshot", "flip.z80"}, 10, testing::fuse_machine::zx128k);
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_TRUE(frames.back() == screen_7);
    // Once the snapshot is loaded (Fuse shows a frame of its own before): screen 5 whole, one
    // frame torn as ours is, then screen 7 whole.
    std::size_t k = 0;
    while (k < frames.size() && frames[k].substr(0, 6144) != screen_5.substr(0, 6144)) ++k;
    ASSERT_LE(k, 1u);
    while (k < frames.size() && frames[k].substr(0, 6144) == screen_5.substr(0, 6144)) ++k;
    ASSERT_LT(k, frames.size());
    int apart = 0;
    for (int o = 0; o < 6144; ++o) apart += frames[k][o] != static_cast<char>(ours[2].pixels[o]);
    EXPECT_EQ(apart, 0) << "Fuse's frame turns to screen 7 at line "
                        << first_line_of(frames[k], '\xF0') << ", ours at "
                        << first_line_of(pixels_of(ours[2]), '\xF0');
    for (++k; k < frames.size(); ++k) EXPECT_TRUE(frames[k] == screen_7) << k;
}

}  // namespace
}  // namespace vistrel
