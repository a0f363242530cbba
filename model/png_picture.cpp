// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/png_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/picture_bytes.h"
#include "model/picture_formats.h"

namespace vistrel {

namespace {

constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What a reading keeps across libpng's calls back. libpng reports an error by a long jump back
// to the setjmp of the function that called it; those functions own nothing that a jump would
// skip, and the reading's own state lives here, destroyed in the ordinary way.
struct png_reading {
    picture_bytes* bytes = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool ended_early = false;  // the file ended (or failed to read) before libpng had its bytes
    char message[200] = {};

    ~png_reading() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }

    [[noreturn]] void fail() const {
        if (ended_early) throw stream_read_error();
        throw picture_not_valid("PNG", message);
    }
};

void on_error(png_structp png, png_const_charp message) {
    auto* reading = static_cast<png_reading*>(png_get_error_ptr(png));
    std::strncpy(reading->message, message, sizeof reading->message - 1);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}  // what libpng reads past is no concern here

void on_read(png_structp png, png_bytep into, png_size_t size) {
    auto* reading = static_cast<png_reading*>(png_get_io_ptr(png));
    std::size_t got = 0;
    const auto failure = reading->bytes->read(into, size, got);
    if (failure || got < size) {
        reading->ended_early = true;
        png_error(png, "the file ends early");
    }
}

// libpng's calls that may jump back: each returns false when libpng reported an error.
bool read_header(png_reading& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_info(r.png, r.info);
    return true;
}

// Asks libpng for 8-bit blue, green, red and alpha samples, whatever the file holds.
bool set_transformations(png_reading& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_expand(r.png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_bgr(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return png_get_rowbytes(r.png, r.info) ==
           static_cast<std::size_t>(png_get_image_width(r.png, r.info)) * 4;
}

bool read_rows(png_reading& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows);
    return true;
}

}  // namespace

bool recognises_png(const uint8_t* start, std::size_t available) {
    return available >= sizeof png_signature &&
           std::memcmp(start, png_signature, sizeof png_signature) == 0;
}

void read_png(picture_bytes& bytes, picture& out, const bitmap_size_check& check_size) {
    png_reading r;
    r.bytes = &bytes;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, on_error, on_warning);
    if (r.png == nullptr) throw std::bad_alloc();
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) throw std::bad_alloc();
    png_set_read_fn(r.png, &r, on_read);
    // The size check decides how large a picture may be, not libpng's own default limits.
    png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
    // libpng takes a buffer for a text or profile chunk at the length its header declares,
    // before the bytes are read, so that a file of a few bytes could ask for gigabytes. The
    // pixels need none of those chunks: every one is skipped unread but the transparency.
    static constexpr png_byte transparency[] = {'t', 'R', 'N', 'S', '\0'};
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_AS_DEFAULT, transparency, 1);

    if (!read_header(r)) r.fail();
    const uint32_t width = png_get_image_width(r.png, r.info);
    const uint32_t height = png_get_image_height(r.png, r.info);
    check_picture_size(width, height, check_size);
    if (!set_transformations(r)) {
        if (r.message[0] == 0) std::strcpy(r.message, "unexpected sample layout");
        r.fail();
    }

    picture result;
    result.width = static_cast<int32_t>(width);
    result.height = static_cast<int32_t>(height);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    std::vector<uint8_t> samples(row_bytes * height);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = samples.data() + y * row_bytes;
    if (!read_rows(r, rows.data())) r.fail();

    // Blue, green, red as they are; a pixel less than half opaque is paper.
    result.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    const uint8_t* in = samples.data();
    uint8_t* to = result.pixels.data();
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t n = 0; n < count; ++n, in += 4, to += 3) {
        if (in[3] < 128) {
            to[0] = to[1] = to[2] = 255;
            result.set_clear(n);
        } else {
            std::memcpy(to, in, 3);
        }
    }
    out = std::move(result);
}

}  // namespace vistrel
