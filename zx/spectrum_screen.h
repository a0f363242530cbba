// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/listing_reader.h"
#include "zx/assembled/viewer.h"

namespace vistrel {

// The screen of a 48K Spectrum as its memory holds it from 4000h, and as a .scr file holds
// it: the 6,144 bytes of the display file, in the machine's interleaved order of pixel lines,
// then the 768 attribute bytes, row by row.
struct spectrum_screen {
    std::array<uint8_t, 6912> bytes;  // display_file_size + attributes_size
};

// Where the screen begins in the memory, and its two parts.
inline constexpr uint16_t screen_start = 0x4000;
inline constexpr std::size_t display_file_size = 6144;
inline constexpr std::size_t attributes_size = 768;
// A cleared screen's attribute, as the programs' clear_screen sets it (zx/spectrum_start.asm):
// paper 7 (white), ink 0 (black), no brightness, no flash.
inline constexpr uint8_t clear_screen_attribute{assembled::viewer::SCREEN_ATTRIBUTE};

// Where the display file keeps pixel line `line` (0 to 7, top first) of the character cell at
// `row` (0 to 23) and `column` (0 to 31).
constexpr std::size_t display_offset(int row, int line, int column) {
    return static_cast<std::size_t>(((row & 0x18) | line) << 8 | (row & 7) << 5 | column);
}
// Where the screen keeps the attribute of that cell, after the display file.
constexpr std::size_t attribute_offset(int row, int column) {
    return display_file_size + static_cast<std::size_t>(32 * row + column);
}
// The same as addresses in the memory.
constexpr uint16_t display_address(int row, int line, int column) {
    return static_cast<uint16_t>(screen_start + display_offset(row, line, column));
}
constexpr uint16_t attribute_address(int row, int column) {
    return static_cast<uint16_t>(screen_start + attribute_offset(row, column));
}

// The view drawn on a cleared screen as zx/draw.asm draws it: each record's pixel bytes loaded
// into its cell (the row is the first byte AND 31), and with records of the attribute byte
// (record_size 11) the cell's attribute written.
spectrum_screen view_screen(const listed_view& view, int record_size);

// The masks of a view that has them (listed_view::masks) drawn the same way on a cleared
// screen: each record's mask bytes in its cell, a pixel set where the view's faces cover it.
spectrum_screen view_mask_screen(const listed_view& view, int record_size);

// Whether the screen shows ink at pixel (x, y), 0 <= x <= 255 and 0 <= y <= 191.
inline bool ink_at(const spectrum_screen& screen, int x, int y) {
    return (screen.bytes[display_offset(y >> 3, y & 7, x >> 3)] >> (7 - (x & 7)) & 1) != 0;
}

}  // namespace vistrel
