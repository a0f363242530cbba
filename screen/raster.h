#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

// The 256 x 192 screen of the view being built, by character cell: [column 0..31][row 0..23]
// [pixel row 0..7, top first][bit 0..7, bit 7 the leftmost pixel], one byte (0 or 1) a pixel.
struct screen_raster {
    uint8_t screen_cells[32][24][8][8];
    uint8_t cell_col = 0, cell_row = 0, pixel_row = 1, pixel_bit = 0;
};

inline constexpr int max_sprites = 30000;

// The sprite table of the view being listed; entries are numbered from 1.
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

// Plots the screen pixel (x, y); 0 <= x <= 255 and 0 <= y <= 191 must hold.
inline void plot_pixel(screen_raster& raster, int32_t x, int32_t y) {
    raster.cell_col = static_cast<uint8_t>(x >> 3);
    raster.cell_row = static_cast<uint8_t>(y >> 3);
    raster.pixel_row = static_cast<uint8_t>((y & 7) + 1);
    raster.pixel_bit = static_cast<uint8_t>(7 - (x & 7));
    raster.screen_cells[raster.cell_col][raster.cell_row][raster.pixel_row - 1][raster.pixel_bit] =
        1;
}

}  // namespace vistrel
