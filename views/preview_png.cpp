#include "views/preview_png.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text_file.h"
#include "views/preview_surface.h"

namespace vistrel {
namespace {

uint32_t crc32(const uint8_t* data, std::size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// A deflate stream with the fixed Huffman codes, compressing runs of equal bytes as
// matches at distance 1: the preview is mostly plain white, and filtered rows are mostly 0.
class deflate_writer {
  public:
    explicit deflate_writer(std::vector<uint8_t>& out) : out_(out) {}

    void compress(const std::vector<uint8_t>& data) {
        put_bits(1, 1);  // final block
        put_bits(1, 2);  // fixed Huffman codes
        std::size_t i = 0;
        while (i < data.size()) {
            literal(data[i]);
            std::size_t run = 0;
            while (i + 1 + run < data.size() && data[i + 1 + run] == data[i] && run < 258) ++run;
            if (run >= 3) {
                match(static_cast<int>(run));
                i += 1 + run;
            } else {
                ++i;
            }
        }
        symbol(256);
        if (bit_count_ > 0) out_.push_back(static_cast<uint8_t>(bit_buffer_));
    }

  private:
    void put_bits(uint32_t value, int count) {
        bit_buffer_ |= value << bit_count_;
        bit_count_ += count;
        while (bit_count_ >= 8) {
            out_.push_back(static_cast<uint8_t>(bit_buffer_));
            bit_buffer_ >>= 8;
            bit_count_ -= 8;
        }
    }
    // Huffman codes go most significant bit first.
    void put_code(uint32_t code, int length) {
        uint32_t reversed = 0;
        for (int k = 0; k < length; ++k) reversed |= ((code >> k) & 1) << (length - 1 - k);
        put_bits(reversed, length);
    }
    void symbol(int s) {
        if (s < 144)
            put_code(0x30 + s, 8);
        else if (s < 256)
            put_code(0x190 + (s - 144), 9);
        else if (s < 280)
            put_code(s - 256, 7);
        else
            put_code(0xC0 + (s - 280), 8);
    }
    void literal(uint8_t b) { symbol(b); }
    void match(int length) {
        static constexpr int base[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        int code = 28;
        while (base[code] > length) --code;
        symbol(257 + code);
        if (extra[code] > 0) put_bits(static_cast<uint32_t>(length - base[code]), extra[code]);
        put_code(0, 5);  // distance 1
    }

    std::vector<uint8_t>& out_;
    uint32_t bit_buffer_ = 0;
    int bit_count_ = 0;
};

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put_u32(png, static_cast<uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_u32(png, crc32(png.data() + start, png.size() - start));
}

}  // namespace

std::vector<uint8_t> encode_preview_png(const preview_surface& preview) {
    // Rows filtered by their left neighbour ("Sub"), RGB from the 0x00BBGGRR pixels.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(preview_height) * (1 + 3 * preview_width));
    for (int y = 0; y < preview_height; ++y) {
        raw.push_back(1);
        uint8_t previous[3] = {0, 0, 0};
        for (int x = 0; x < preview_width; ++x) {
            const uint32_t c = preview.pixel(x, y);
            const uint8_t rgb[3] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                    static_cast<uint8_t>(c >> 16)};
            for (int k = 0; k < 3; ++k) {
                raw.push_back(static_cast<uint8_t>(rgb[k] - previous[k]));
                previous[k] = rgb[k];
            }
        }
    }

    std::vector<uint8_t> z = {0x78, 0x01};
    deflate_writer(z).compress(raw);
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_u32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_u32(header, preview_width);
    put_u32(header, preview_height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", {});
    return png;
}

bool write_preview_png(const preview_surface& preview, const std::string& path) {
    if (!preview.created()) return false;
    const std::vector<uint8_t> png = encode_preview_png(preview);
    write_whole_file(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    return true;
}

}  // namespace vistrel
