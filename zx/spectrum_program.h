// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "screen/listing_reader.h"
#include "zx/assembled/viewer.h"

namespace vistrel {

// A 48K Spectrum program that shows views one after another: the viewer with the draw routine
// (zx/viewer.asm), then the views' records, each view with a 16-bit count. It is loaded at
// `origin` and started at `start`; it sets up its own stack and interrupts and needs no ROM.
struct spectrum_program {
    uint16_t origin = 0;
    uint16_t start = 0;
    std::vector<uint8_t> bytes;  // from origin on
    // A program for a 128K: its bytes below 0C000h, and these banks' bytes from 0C000h (what
    // it pages in itself; it starts with bank 0 at 0C000h and screen 5 shown).
    bool machine_128 = false;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> banks = {};
};

// As zx/viewer.asm defines them: where the viewer is loaded and started, the lowest address of
// the views that do not fit above it (the lowest that any program takes: above a tape's BASIC
// loader and the stack under its CLEAR), where the views must end (below its interrupt
// handler), the stack's top, and the address of its call of draw_records.
inline constexpr uint16_t viewer_origin = assembled::viewer::VIEWER_ORG;
inline constexpr uint16_t views_below = assembled::viewer::VIEWS_BELOW;
inline constexpr uint16_t views_end = assembled::viewer::VIEWS_END;
inline constexpr uint16_t viewer_stack_top = assembled::viewer::STACK_TOP;
inline constexpr uint16_t viewer_draw_call = assembled::viewer::draw_call;

// The viewer with every view of the listings, shown in their order. When any listing has the
// attribute byte, records without one get the viewer's own attribute, which draws nothing new.
// The views lie above the viewer, which the display does not slow down; a view that does not
// fit there in the room that the views before it leave goes below the viewer, down to
// views_below. Views that do not fit raise an error giving the bytes needed and free.
spectrum_program build_spectrum_program(const std::vector<listing>& listings);

}  // namespace vistrel
