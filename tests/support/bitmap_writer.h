// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistrel::testing {

// The fields of a bitmap file, written as given so that a test can also make them wrong.
struct bitmap_fields {
    uint32_t header_size = 40;  // 12 writes the core header
    int32_t width = 0;
    int32_t height = 0;  // negative: rows stored top first
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    std::vector<uint32_t> masks;     // after a 40-byte header, inside a larger one
    std::string palette;             // entries as stored: 4 bytes each, 3 after a core header
    std::string pixel_data;          // rows as stored, padding included
    std::optional<uint32_t> offset;  // by default right after the headers, masks and palette
};

std::string bitmap_file(const bitmap_fields& fields);

// Rows given top first, each padded to 4 bytes and stored bottom first unless `top_down`.
std::string stored_rows(const std::vector<std::string>& rows_top_first, bool top_down = false);

// One pixel or palette colour: three bytes, blue, green, red.
std::string bgr(uint8_t blue, uint8_t green, uint8_t red);

// A 24-bit bottom-up bitmap file of width x height pixels given top row first
// (3 bytes a pixel, blue, green, red).
std::string bitmap_24(int32_t width, int32_t height, const std::string& pixels);

// A 40x40 bitmap file: a frame of ink three pixels wide with a diagonal across, on paper.
std::string frame_bitmap();

// A 32x32 bitmap file: a ring of ink round paper, in the key colour (magenta) around it.
std::string ring_bitmap();

}  // namespace vistrel::testing
