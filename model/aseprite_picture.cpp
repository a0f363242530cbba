// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/aseprite_picture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/number_text.h"
#include "model/picture_bytes.h"
#include "model/picture_formats.h"

namespace vistrel {

namespace {

constexpr std::size_t header_size = 128;
constexpr std::size_t frame_header_size = 16;
constexpr std::size_t chunk_header_size = 6;
constexpr uint16_t file_magic = 0xA5E0;
constexpr uint16_t frame_magic = 0xF1FA;

constexpr uint16_t old_palette_chunk = 0x0004;
constexpr uint16_t old_palette_64_chunk = 0x0011;
constexpr uint16_t layer_chunk = 0x2004;
constexpr uint16_t cel_chunk = 0x2005;
constexpr uint16_t palette_chunk = 0x2019;

constexpr uint32_t opacity_valid = 1;        // header flag: layers' opacity is set
constexpr uint32_t group_opacity_valid = 2;  // header flag: groups' opacity is set too
constexpr uint16_t layer_visible = 1;        // layer flags
constexpr uint16_t layer_background = 8;
constexpr uint16_t layer_reference = 64;
constexpr uint16_t image_layer = 0, group_layer = 1, tilemap_layer = 2;
constexpr uint16_t raw_cel = 0, compressed_cel = 2, tilemap_cel = 3;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

error not_valid(std::string_view what) { return picture_not_valid("Aseprite", what); }

// a * b / 255, rounded, as the editor multiplies 8-bit values.
int multiply_8(int a, int b) {
    const int t = a * b + 0x80;
    return ((t >> 8) + t) >> 8;
}

struct rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The editor's normal blending of `src` over `backdrop` at `opacity`.
rgba blend_normal(rgba backdrop, rgba src, int opacity) {
    if (backdrop.a == 0) {
        src.a = static_cast<uint8_t>(multiply_8(src.a, opacity));
        return src;
    }
    if (src.a == 0) return backdrop;
    const int sa = multiply_8(src.a, opacity);
    const int ra = sa + backdrop.a - multiply_8(backdrop.a, sa);
    const auto mix = [&](int b, int s) { return static_cast<uint8_t>(b + (s - b) * sa / ra); };
    return {mix(backdrop.r, src.r), mix(backdrop.g, src.g), mix(backdrop.b, src.b),
            static_cast<uint8_t>(ra)};
}

struct layer {
    bool drawn = false;  // visible, in visible groups, not a reference
    bool background = false;
    int opacity = 255;  // with its groups' opacity
    uint16_t type = image_layer;
};

struct cel {
    std::size_t layer_index = 0;
    int x = 0, y = 0;
    int opacity = 255;
    int order = 0, z_index = 0;
    uint16_t type = raw_cel;
    int width = 0, height = 0;
    std::vector<uint8_t> data;  // the pixels, raw or compressed
};

// The next `size` bytes of the file, read in pieces so that a size that the file does not
// hold takes no more memory than the bytes that it does.
void take(picture_bytes& bytes, uint64_t size, std::vector<uint8_t>& into) {
    into.clear();
    // A regular file that reports no size (as those of /proc do) is read as a pipe is.
    if (bytes.regular() && bytes.size() > 0 &&
        size > bytes.size() - std::min(bytes.size(), bytes.position()))
        throw stream_read_error();
    constexpr uint64_t piece = 1 << 20;
    while (into.size() < size) {
        const std::size_t at = into.size();
        const auto more = static_cast<std::size_t>(std::min(piece, size - at));
        into.resize(at + more);
        std::size_t got = 0;
        if (bytes.read(into.data() + at, more, got) || got < more) throw stream_read_error();
    }
}

void skip(picture_bytes& bytes, uint64_t size) {
    uint64_t skipped = 0;
    if (bytes.skip(size, skipped) || skipped < size) throw stream_read_error();
}

// The chunks' fields, read within their bytes.
class chunk_reader {
  public:
    explicit chunk_reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    const uint8_t* take(std::size_t n) {
        if (bytes_.size() - at_ < n) throw not_valid("a chunk ends inside its fields");
        const uint8_t* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }
    uint8_t byte() { return *take(1); }
    uint16_t word() { return u16(take(2)); }
    int16_t short_word() { return s16(take(2)); }
    uint32_t dword() { return u32(take(4)); }
    void string() { take(word()); }
    std::size_t left() const { return bytes_.size() - at_; }
    const uint8_t* here() const { return bytes_.data() + at_; }

  private:
    const std::vector<uint8_t>& bytes_;
    std::size_t at_ = 0;
};

using palette = std::array<rgba, 256>;

void read_palette(chunk_reader& chunk, palette& colours) {
    chunk.dword();  // the palette's size
    const uint32_t first = chunk.dword(), last = chunk.dword();
    chunk.take(8);
    if (last < first) return;
    for (uint64_t i = first; i <= last; ++i) {
        const uint16_t flags = chunk.word();
        const uint8_t* c = chunk.take(4);
        if (i < colours.size()) colours[i] = {c[0], c[1], c[2], c[3]};
        if (flags & 1) chunk.string();
    }
}

// The palette chunks of the file format's forerunner: 8-bit or 6-bit components.
void read_old_palette(chunk_reader& chunk, palette& colours, bool six_bits) {
    const uint16_t packets = chunk.word();
    std::size_t index = 0;
    for (uint16_t p = 0; p < packets; ++p) {
        index += chunk.byte();
        const uint8_t colours_in_packet = chunk.byte();
        const int count = colours_in_packet == 0 ? 256 : colours_in_packet;
        for (int i = 0; i < count; ++i, ++index) {
            const uint8_t* c = chunk.take(3);
            const auto widen = [&](uint8_t v) {
                return six_bits ? static_cast<uint8_t>((v & 63) << 2 | (v & 63) >> 4) : v;
            };
            if (index < colours.size())
                colours[index] = {widen(c[0]), widen(c[1]), widen(c[2]), 255};
        }
    }
}

// A layer, placed under the group before it at the level above its own.
void read_layer(chunk_reader& chunk, uint32_t header_flags, std::vector<layer>& layers,
                std::vector<std::size_t>& groups) {
    const uint16_t flags = chunk.word();
    layer l;
    l.type = chunk.word();
    const uint16_t level = chunk.word();
    chunk.take(4);  // the default size
    chunk.word();   // the blend mode: composed as normal
    const uint8_t opacity = chunk.byte();
    const bool opacity_set = (header_flags & opacity_valid) &&
                             (l.type != group_layer || (header_flags & group_opacity_valid));
    l.opacity = opacity_set ? opacity : 255;
    l.background = (flags & layer_background) != 0;
    l.drawn = (flags & layer_visible) && !(flags & layer_reference);
    groups.resize(std::min<std::size_t>(level, groups.size()));
    if (!groups.empty()) {
        const layer& group = layers[groups.back()];
        l.drawn = l.drawn && group.drawn;
        l.opacity = multiply_8(l.opacity, group.opacity);
    }
    layers.push_back(l);
    if (l.type == group_layer && groups.size() == level) groups.push_back(layers.size() - 1);
}

void read_cel(chunk_reader& chunk, std::vector<cel>& cels) {
    cel c;
    c.layer_index = chunk.word();
    c.x = chunk.short_word();
    c.y = chunk.short_word();
    c.opacity = chunk.byte();
    c.type = chunk.word();
    c.z_index = chunk.short_word();
    chunk.take(5);
    if (c.type != raw_cel && c.type != compressed_cel && c.type != tilemap_cel) return;  // linked
    if (c.type != tilemap_cel) {
        c.width = chunk.word();
        c.height = chunk.word();
    }
    c.order = static_cast<int>(c.layer_index) + c.z_index;
    c.data.assign(chunk.here(), chunk.here() + chunk.left());
    cels.push_back(std::move(c));
}

// A cel's pixels row by row, inflated as they are needed.
class cel_rows {
  public:
    cel_rows(const cel& c, std::size_t row_bytes) : cel_(c), row_(row_bytes) {
        if (c.type == compressed_cel) {
            stream_.next_in = const_cast<Bytef*>(c.data.data());
            stream_.avail_in = static_cast<uInt>(c.data.size());
            if (inflateInit(&stream_) != Z_OK) throw std::bad_alloc();
            inflating_ = true;
        }
    }
    ~cel_rows() {
        if (inflating_) inflateEnd(&stream_);
    }
    cel_rows(const cel_rows&) = delete;
    cel_rows& operator=(const cel_rows&) = delete;

    const uint8_t* next() {
        if (!inflating_) {
            const std::size_t at = static_cast<std::size_t>(rows_++) * row_.size();
            if (cel_.data.size() - std::min(at, cel_.data.size()) < row_.size())
                throw not_valid("a cel's pixels end early");
            return cel_.data.data() + at;
        }
        stream_.next_out = row_.data();
        stream_.avail_out = static_cast<uInt>(row_.size());
        while (stream_.avail_out > 0) {
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END && stream_.avail_out > 0)
                throw not_valid("a cel's pixels end early");
            if (result != Z_OK && result != Z_STREAM_END)
                throw not_valid("a cel's compressed pixels do not inflate");
        }
        return row_.data();
    }

  private:
    const cel& cel_;
    std::vector<uint8_t> row_;
    z_stream stream_{};
    bool inflating_ = false;
    int rows_ = 0;
};

}  // namespace

bool recognises_aseprite(const uint8_t* start, std::size_t available) {
    return available >= 6 && u16(start + 4) == file_magic;
}

void read_aseprite(picture_bytes& bytes, picture& out, const bitmap_size_check& check_size) {
    std::vector<uint8_t> header;
    take(bytes, header_size, header);
    const uint16_t frames = u16(&header[6]);
    const int width = u16(&header[8]), height = u16(&header[10]);
    const uint16_t depth = u16(&header[12]);
    const uint32_t header_flags = u32(&header[14]);
    const uint8_t transparent_index = header[28];
    if (depth != 8 && depth != 16 && depth != 32)
        throw not_valid("colour depth " + integer_to_text(depth) + " is none of 8, 16 and 32");
    check_picture_size(width, height, check_size);
    if (frames == 0) throw not_valid("the file holds no frame");

    std::vector<uint8_t> bytes_of;
    take(bytes, frame_header_size, bytes_of);
    const uint32_t frame_size = u32(&bytes_of[0]);
    if (u16(&bytes_of[4]) != frame_magic) throw not_valid("the first frame has no frame mark");
    const uint16_t old_chunk_count = u16(&bytes_of[6]);
    const uint32_t new_chunk_count = u32(&bytes_of[12]);
    uint64_t chunks = new_chunk_count != 0 ? new_chunk_count : old_chunk_count;
    if (frame_size < frame_header_size)
        throw not_valid("the first frame is shorter than its header");
    uint64_t frame_left = frame_size - frame_header_size;

    std::vector<layer> layers;
    std::vector<std::size_t> groups;
    std::vector<cel> cels;
    palette colours{};
    for (auto& c : colours) c.a = 255;
    palette old_colours = colours;
    bool new_palette = false;
    for (; chunks > 0 && frame_left > 0; --chunks) {
        if (frame_left < chunk_header_size) throw not_valid("a chunk reaches past its frame");
        take(bytes, chunk_header_size, bytes_of);
        const uint32_t size = u32(&bytes_of[0]);
        const uint16_t type = u16(&bytes_of[4]);
        if (size < chunk_header_size || size > frame_left)
            throw not_valid("a chunk reaches past its frame");
        frame_left -= size;
        const uint64_t data_size = size - chunk_header_size;
        if (type != old_palette_chunk && type != old_palette_64_chunk && type != layer_chunk &&
            type != cel_chunk && type != palette_chunk) {
            skip(bytes, data_size);
            continue;
        }
        take(bytes, data_size, bytes_of);
        chunk_reader chunk(bytes_of);
        switch (type) {
            case palette_chunk:
                read_palette(chunk, colours);
                new_palette = true;
                break;
            case old_palette_chunk:
            case old_palette_64_chunk:
                read_old_palette(chunk, old_colours, type == old_palette_64_chunk);
                break;
            case layer_chunk:
                read_layer(chunk, header_flags, layers, groups);
                break;
            default:
                read_cel(chunk, cels);
                break;
        }
    }
    if (!new_palette) colours = old_colours;

    // The cels bottom up: by their layer's place plus their z-index, then by the z-index.
    std::stable_sort(cels.begin(), cels.end(), [](const cel& a, const cel& b) {
        return a.order != b.order ? a.order < b.order : a.z_index < b.z_index;
    });
    const std::size_t pixel_bytes = depth / 8;
    std::vector<rgba> canvas(static_cast<std::size_t>(width) * height);
    for (const cel& c : cels) {
        if (c.layer_index >= layers.size()) continue;
        const layer& l = layers[c.layer_index];
        if (!l.drawn || l.type == group_layer) continue;
        if (l.type == tilemap_layer || c.type == tilemap_cel)
            throw not_valid("tilemap layers are not supported");
        if (c.width == 0 || c.height == 0) continue;
        if (int64_t{c.width} * c.height > largest_decoded_picture)
            throw not_valid("a cel is larger than any picture that is read");
        const int opacity = multiply_8(c.opacity, l.opacity);
        cel_rows rows(c, static_cast<std::size_t>(c.width) * pixel_bytes);
        for (int y = 0; y < c.height; ++y) {
            const uint8_t* p = rows.next();
            const int canvas_y = c.y + y;
            if (canvas_y >= height) break;
            if (canvas_y < 0) continue;
            for (int x = 0; x < c.width; ++x, p += pixel_bytes) {
                const int canvas_x = c.x + x;
                if (canvas_x < 0 || canvas_x >= width) continue;
                rgba src;
                if (depth == 32) {
                    src = {p[0], p[1], p[2], p[3]};
                } else if (depth == 16) {
                    src = {p[0], p[0], p[0], p[1]};
                } else if (p[0] == transparent_index && !l.background) {
                    continue;
                } else {
                    src = colours[p[0]];
                }
                rgba& to = canvas[static_cast<std::size_t>(canvas_y) * width + canvas_x];
                to = blend_normal(to, src, opacity);
            }
        }
    }

    picture result;
    result.width = width;
    result.height = height;
    result.pixels.resize(canvas.size() * 3);
    uint8_t* to = result.pixels.data();
    for (std::size_t n = 0; n < canvas.size(); ++n) {
        const rgba& c = canvas[n];
        if (c.a < 128) {
            to[0] = to[1] = to[2] = 255;
            result.set_clear(n);
        } else {
            to[0] = c.b;
            to[1] = c.g;
            to[2] = c.r;
        }
        to += 3;
    }
    out = std::move(result);
}

}  // namespace vistrel
