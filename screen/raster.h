// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

// The 256 x 192 screen of the view being built, by character cell: [column 0..31][row 0..23]
// [pixel row 0..7, top first][bit 0..7, bit 7 the leftmost pixel], one byte (0 or 1) a pixel.
struct screen_raster {
    uint8_t screen_cells[32][24][8][8];
};

// A view has at most one entry per character cell.
inline constexpr int max_sprites = 32 * 24;

// The table of a view's entries, one per character cell that holds ink, as the listing takes
// them: position, attribute, pixel bytes and the two neighbour flags. Entries are numbered
// from 1.
struct sprite_table {
    std::string name;
    int32_t count = 0;
    int32_t row[max_sprites + 1];
    int32_t col[max_sprites + 1];
    int32_t attr[max_sprites + 1];
    uint8_t bytes[max_sprites + 1][8];
    uint8_t edge_flag[max_sprites + 1];
    uint8_t right_edge_flag[max_sprites + 1];
};

// Screen pixels, one bit each: bit 7 - x % 8 of pixels[y][x / 8] is pixel (x, y), so that each
// byte is a character cell's pixel line as a sprite line and the Spectrum's display file hold
// it: line p of the cell at row r and column c is pixels[8 r + p][c].
using screen_pixels = uint8_t[192][32];

// Plots the screen pixel (x, y); 0 <= x <= 255 and 0 <= y <= 191 must hold.
inline void plot_pixel(screen_raster& raster, int32_t x, int32_t y) {
    raster.screen_cells[x >> 3][y >> 3][y & 7][7 - (x & 7)] = 1;
}

}  // namespace vistrel
