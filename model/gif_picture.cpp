// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/gif_picture.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/picture_bytes.h"
#include "model/picture_formats.h"

namespace vistrel {

namespace {

struct gif_reading {
    picture_bytes* bytes = nullptr;
    bool ended_early = false;  // the file ended (or failed to read) before libgif had its bytes
    GifFileType* gif = nullptr;

    ~gif_reading() {
        if (gif != nullptr) DGifCloseFile(gif, nullptr);
    }

    [[noreturn]] void fail(int code) const {
        if (ended_early) throw stream_read_error();
        const char* reason = GifErrorString(code);
        throw picture_not_valid("GIF", reason != nullptr ? reason : "unknown error");
    }
    [[noreturn]] void fail() const { fail(gif->Error); }
};

int on_read(GifFileType* gif, GifByteType* into, int size) {
    auto* reading = static_cast<gif_reading*>(gif->UserData);
    if (size <= 0) return 0;
    std::size_t got = 0;
    const auto failure = reading->bytes->read(into, static_cast<std::size_t>(size), got);
    if (failure || got < static_cast<std::size_t>(size)) reading->ended_early = true;
    return static_cast<int>(got);
}

// The rows of an interlaced image in the order they are stored: every 8th from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
std::vector<int> stored_row_order(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    constexpr int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
    return order;
}

}  // namespace

bool recognises_gif(const uint8_t* start, std::size_t available) {
    return available >= 3 && std::memcmp(start, "GIF", 3) == 0;
}

void read_gif(picture_bytes& bytes, picture& out, const bitmap_size_check& check_size) {
    gif_reading r;
    r.bytes = &bytes;
    int code = 0;
    r.gif = DGifOpen(&r, on_read, &code);
    if (r.gif == nullptr) r.fail(code);

    // The first image, after the extensions before it: the last graphic control extension
    // among them gives its transparent index.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(r.gif, &record) == GIF_ERROR) r.fail();
        if (record == IMAGE_DESC_RECORD_TYPE) break;
        if (record == TERMINATE_RECORD_TYPE)
            throw picture_not_valid("GIF", "the file holds no image");
        if (record != EXTENSION_RECORD_TYPE) r.fail(D_GIF_ERR_WRONG_RECORD);
        int function = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(r.gif, &function, &block) == GIF_ERROR) r.fail();
        if (function == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
        }
        while (block != nullptr)
            if (DGifGetExtensionNext(r.gif, &block) == GIF_ERROR) r.fail();
    }
    if (DGifGetImageDesc(r.gif) == GIF_ERROR) r.fail();

    const GifImageDesc& image = r.gif->Image;
    const ColorMapObject* colours = image.ColorMap != nullptr ? image.ColorMap : r.gif->SColorMap;
    if (colours == nullptr) throw picture_not_valid("GIF", "the image has no colour table");
    const int64_t width = std::max<int64_t>(r.gif->SWidth, int64_t{image.Left} + image.Width);
    const int64_t height = std::max<int64_t>(r.gif->SHeight, int64_t{image.Top} + image.Height);
    check_picture_size(width, height, check_size);

    // The colour of each index as blue, green, red: black beyond the table, paper for the
    // transparent one.
    uint8_t palette[256][3] = {};
    for (int i = 0; i < std::min(colours->ColorCount, 256); ++i) {
        palette[i][0] = colours->Colors[i].Blue;
        palette[i][1] = colours->Colors[i].Green;
        palette[i][2] = colours->Colors[i].Red;
    }
    if (transparent >= 0 && transparent < 256) std::memset(palette[transparent], 255, 3);

    picture result;
    result.width = static_cast<int32_t>(width);
    result.height = static_cast<int32_t>(height);
    result.pixels.assign(static_cast<std::size_t>(width * height * 3), 255);
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(image.Width, 1)));
    const bool has_pixels = image.Width > 0 && image.Height > 0;
    for (const int y : stored_row_order(has_pixels ? image.Height : 0, image.Interlace)) {
        if (DGifGetLine(r.gif, line.data(), image.Width) == GIF_ERROR) r.fail();
        uint8_t* to = result.pixels.data() +
                      static_cast<std::size_t>(((image.Top + y) * width + image.Left) * 3);
        for (int x = 0; x < image.Width; ++x, to += 3) {
            std::memcpy(to, palette[line[x]], 3);
            if (line[x] == transparent)
                result.set_clear(
                    static_cast<std::size_t>((image.Top + y) * width + image.Left + x));
        }
    }
    out = std::move(result);
}

}  // namespace vistrel
