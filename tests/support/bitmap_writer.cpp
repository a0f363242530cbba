// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/bitmap_writer.h"

namespace vistrel::testing {

namespace {

void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

}  // namespace

std::string bitmap_file(const bitmap_fields& f) {
    std::string header;
    put32(header, f.header_size);
    if (f.header_size == 12) {
        put16(header, static_cast<uint32_t>(f.width));
        put16(header, static_cast<uint32_t>(f.height));
        put16(header, 1);
        put16(header, f.bits);
    } else {
        put32(header, static_cast<uint32_t>(f.width));
        put32(header, static_cast<uint32_t>(f.height));
        put16(header, 1);
        put16(header, f.bits);
        put32(header, f.compression);
        put32(header, static_cast<uint32_t>(f.pixel_data.size()));
        put32(header, 2835);
        put32(header, 2835);
        put32(header, f.colours_used);
        put32(header, 0);
        if (f.header_size > 40) {
            for (uint32_t m : f.masks) put32(header, m);
        }
        if (header.size() < f.header_size) header.resize(f.header_size, '\0');
    }
    if (f.header_size == 40) {
        for (uint32_t m : f.masks) put32(header, m);
    }
    header += f.palette;

    const uint32_t offset = f.offset.value_or(static_cast<uint32_t>(14 + header.size()));
    std::string file = "BM";
    put32(file, static_cast<uint32_t>(14 + header.size() + f.pixel_data.size()));
    put32(file, 0);
    put32(file, offset);
    file += header;
    return file + f.pixel_data;
}

std::string stored_rows(const std::vector<std::string>& rows_top_first, bool top_down) {
    std::string data;
    for (std::size_t i = 0; i < rows_top_first.size(); ++i) {
        std::string row = rows_top_first[top_down ? i : rows_top_first.size() - 1 - i];
        row.resize((row.size() + 3) / 4 * 4, '\0');
        data += row;
    }
    return data;
}

std::string bgr(uint8_t blue, uint8_t green, uint8_t red) {
    return std::string{static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red)};
}

std::string bitmap_24(int32_t width, int32_t height, const std::string& pixels) {
    std::vector<std::string> rows;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    for (int32_t r = 0; r < height; ++r) rows.push_back(pixels.substr(r * row_bytes, row_bytes));
    bitmap_fields f;
    f.width = width;
    f.height = height;
    f.pixel_data = stored_rows(rows);
    return bitmap_file(f);
}

std::string frame_bitmap() {
    std::string pixels;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            pixels +=
                (x < 3 || y < 3 || x > 36 || y > 36 || x == y) ? bgr(0, 0, 0) : bgr(255, 255, 255);
    return bitmap_24(40, 40, pixels);
}

std::string ring_bitmap() {
    std::string pixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int r = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            pixels += r > 144 ? bgr(255, 0, 255) : r > 64 ? bgr(0, 0, 0) : bgr(255, 255, 255);
        }
    return bitmap_24(32, 32, pixels);
}

}  // namespace vistrel::testing
