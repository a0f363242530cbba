// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel {

// A picture loaded from a picture file, as 24 bits a pixel: three bytes per pixel in a
// bitmap's order (blue, green, red), rows top first, with no padding between rows.
struct picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // 3 * width * height bytes
    // Where the file makes a pixel transparent (white paper in `pixels`), 1 a pixel, in the
    // pixels' order; empty where it makes none so.
    std::vector<uint8_t> clear;
    const uint8_t* row(int32_t r) const {
        return pixels.data() + static_cast<std::size_t>(r) * 3 * width;
    }
    bool is_clear(int32_t x, int32_t y) const {
        return !clear.empty() && clear[static_cast<std::size_t>(y) * width + x] != 0;
    }
    void set_clear(std::size_t pixel) {
        if (clear.empty()) clear.resize(static_cast<std::size_t>(width) * height);
        clear[pixel] = 1;
    }
};

// Called with the picture's size once its header has been checked and before any pixel is
// converted, so that a caller can refuse a picture it cannot take by throwing.
using bitmap_size_check = std::function<void(int32_t width, int32_t height)>;

// Loads a picture by the file's content, whatever its name. A zero-byte file is an empty
// 0 x 0 picture. Pictures of 1, 4, 8, 16 and 32 bits a pixel are converted to 24 bits;
// a palette index beyond the file's palette gives a black pixel. Errors: "Cannot open file
// "%s". %s" (the full path and the system's reason), "Bitmap image is not valid", "Stream
// read error", and a refusal of compressed pictures, which are not decoded. On an error
// `out` is left as it was.
void load_bitmap(const std::string& path, picture& out);
void load_bitmap(const std::string& path, picture& out, const bitmap_size_check& check_size);

// The same reading from bytes already in memory.
void decode_bitmap(const uint8_t* bytes, std::size_t size, picture& out,
                   const bitmap_size_check& check_size = {});

class picture_bytes;

// The same reading from a picture file's bytes, in memory or read as they are needed.
void read_bitmap(picture_bytes& bytes, picture& out, const bitmap_size_check& check_size);

}  // namespace vistrel
