// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zx/folder_listings.h"
#include "zx/sheet_font.h"

namespace vistrel {

// The `sheet FILE` command's picture: every view of the listings at twice the Spectrum's size,
// each on its own white screen in a grey frame, under a caption of its label and of its
// sprites and the T-states of the draw routine's LD variant (draw_records; for a view with
// masks, draw_masked_records); one row of tiles
// per depth level of a series (the views of one level of the diagonal series, both its rows,
// share one), and one row for the views of a listing whose labels give no level. The rows
// follow the listings' order, the tiles in a row the views' order. Views with masks show the
// pixels that their faces cover without ink in grey.
struct contact_sheet_image {
    int width = 0, height = 0;
    std::vector<uint8_t> samples;  // grey, rows top to bottom
};

// The shades and sizes of the sheet.
inline constexpr int sheet_view_scale = 2;
inline constexpr int sheet_text_scale = 2;
inline constexpr uint8_t sheet_background = 224;
inline constexpr uint8_t sheet_frame = 128;  // a one-sample frame around every screen
inline constexpr uint8_t sheet_paper = 255;
inline constexpr uint8_t sheet_ink = 0;
inline constexpr uint8_t sheet_mask = 176;  // a pixel that a view's mask covers, without ink
// Above each frame, the caption: the label on its first line, the cost on its second.
inline constexpr int sheet_caption_line = glyph_height * sheet_text_scale + 4;
inline constexpr int sheet_caption_height = 2 * sheet_caption_line + 4;
inline constexpr int sheet_caption_top = 4;  // of the first line, in the caption

// The depth level that a series' label gives after any prefix of its listing: d of
// "S90" d side |j|, or (n + 1) / 2 of "S45" n side |j|; 0 for any other label.
int depth_level_of(std::string_view label);

// The two caption lines of a view, as the sheet writes them.
std::string sheet_caption_label(const listed_view& view);
std::string sheet_caption_cost(const listed_view& view, int record_size);

// The sheet of the views. Raises an error when it would be too large to make.
contact_sheet_image contact_sheet(const std::vector<folder_listing>& listings);

// Reads the folder's listings (with `masks`, each with its masks file) and writes their sheet
// as a PNG file to FILE, which must end as sheet_formats (zx/file_formats.h) allow; it is
// replaced only when complete. Raises an error, and writes nothing, for another ending, a
// folder without listings or views, a listing that does not read, or masks that are missing
// or not the listing's.
void write_sheet(const std::string& file, bool masks = false);

}  // namespace vistrel
