// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/contact_sheet.h"

#include <algorithm>

#include "base/error.h"
#include "views/png_file.h"
#include "zx/draw_routine.h"
#include "zx/file_formats.h"
#include "zx/sheet_font.h"
#include "zx/spectrum_screen.h"

namespace vistrel {
namespace {

constexpr int margin = 16;
constexpr int gap = 16;  // between two tiles, and two rows
constexpr int screen_width = 256 * sheet_view_scale, screen_height = 192 * sheet_view_scale;
constexpr int tile_width = screen_width + 2, tile_height = sheet_caption_height + screen_height + 2;
// A sheet this large would take more memory than a picture to look at deserves.
constexpr int64_t largest_sheet = int64_t{1} << 27;

// One tile: a view with the record size of its listing.
struct tile {
    const listed_view* view;
    int record_size;
};

// The views in rows: per listing, one row per depth level in the order the levels first come.
std::vector<std::vector<tile>> sheet_rows(const std::vector<folder_listing>& listings) {
    std::vector<std::vector<tile>> rows;
    for (const folder_listing& l : listings) {
        std::vector<int> levels;  // of the rows of this listing, in order
        const std::size_t first_row = rows.size();
        for (const listed_view& v : l.views.views) {
            const int level = depth_level_of(v.label);
            std::size_t index = static_cast<std::size_t>(
                std::find(levels.begin(), levels.end(), level) - levels.begin());
            if (index == levels.size()) {
                levels.push_back(level);
                rows.emplace_back();
            }
            rows[first_row + index].push_back({&v, l.views.record_size});
        }
    }
    return rows;
}

void fill_rectangle(contact_sheet_image& image, int x, int y, int width, int height,
                    uint8_t shade) {
    for (int row = y; row < y + height; ++row)
        std::fill_n(image.samples.begin() + static_cast<std::ptrdiff_t>(row) * image.width + x,
                    width, shade);
}

// The tile with its top left corner at (x, y): the caption, the frame and the screen.
void draw_tile(contact_sheet_image& image, int x, int y, const tile& t) {
    const grey_canvas canvas{image.samples.data(), image.width, image.height};
    draw_text(canvas, x, y + sheet_caption_top, sheet_caption_label(*t.view), sheet_text_scale,
              sheet_ink, x + tile_width);
    draw_text(canvas, x, y + sheet_caption_top + sheet_caption_line,
              sheet_caption_cost(*t.view, t.record_size), sheet_text_scale, sheet_ink,
              x + tile_width);

    const int top = y + sheet_caption_height;
    fill_rectangle(image, x, top, tile_width, tile_height - sheet_caption_height, sheet_frame);
    const spectrum_screen screen = view_screen(*t.view, t.record_size);
    const bool masked = !t.view->masks.empty();
    const spectrum_screen mask = masked ? view_mask_screen(*t.view, t.record_size) : screen;
    for (int sy = 0; sy < 192; ++sy) {
        uint8_t* line = image.samples.data() +
                        static_cast<std::ptrdiff_t>(top + 1 + sy * sheet_view_scale) * image.width +
                        x + 1;
        for (int sx = 0; sx < 256; ++sx) {
            const uint8_t shade = ink_at(screen, sx, sy)           ? sheet_ink
                                  : masked && ink_at(mask, sx, sy) ? sheet_mask
                                                                   : sheet_paper;
            for (int d = 0; d < sheet_view_scale; ++d) line[sx * sheet_view_scale + d] = shade;
        }
        // The other lines of the scaled screen line are copies of the first.
        for (int d = 1; d < sheet_view_scale; ++d)
            std::copy_n(line, screen_width, line + static_cast<std::ptrdiff_t>(d) * image.width);
    }
}

}  // namespace

int depth_level_of(std::string_view label) {
    // From the end: |j|, the side letter, then "S90" or "S45" with the row's digits.
    std::size_t at = label.size();
    const auto digits_before = [&](std::size_t end) {
        std::size_t start = end;
        while (start > 0 && label[start - 1] >= '0' && label[start - 1] <= '9') --start;
        return start;
    };
    const std::size_t column_start = digits_before(at);
    if (column_start == at || column_start == 0) return 0;
    const char side = label[column_start - 1];
    if (side != 'L' && side != 'F' && side != 'R') return 0;
    at = column_start - 1;
    const std::size_t digits_start = digits_before(at);
    // The digits are the series' 90 or 45 and the row after it, after an 'S'.
    if (digits_start == 0 || label[digits_start - 1] != 'S' || at - digits_start < 3 ||
        at - digits_start > 11)
        return 0;
    const std::string_view series = label.substr(digits_start, 2);
    int64_t row = 0;
    for (std::size_t i = digits_start + 2; i < at; ++i) row = row * 10 + (label[i] - '0');
    if (row < 1 || row > INT32_MAX) return 0;
    if (series == "90") return static_cast<int>(row);
    if (series == "45") return static_cast<int>((row + 1) / 2);
    return 0;
}

std::string sheet_caption_label(const listed_view& view) { return view.label; }

std::string sheet_caption_cost(const listed_view& view, int record_size) {
    const bool attributes = record_size == sprite_record_size(true);
    const bool masked = !view.masks.empty();
    const int64_t t_states = masked ? draw_masked_records_t_states(attributes, view.count)
                                    : draw_records_t_states(attributes, false, view.count);
    return std::to_string(view.count) + (view.count == 1 ? " sprite, " : " sprites, ") +
           (masked ? "masked " : "LD ") + std::to_string(t_states) + " T-states";
}

contact_sheet_image contact_sheet(const std::vector<folder_listing>& listings) {
    const std::vector<std::vector<tile>> rows = sheet_rows(listings);
    std::size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    const int64_t width = 2 * margin + static_cast<int64_t>(columns) * (tile_width + gap) - gap;
    const int64_t height =
        2 * margin + static_cast<int64_t>(rows.size()) * (tile_height + gap) - gap;
    if (rows.empty() || width * height > largest_sheet)
        throw error("a sheet of " + std::to_string(rows.size()) + " rows of up to " +
                    std::to_string(columns) + " views would be " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels, more than a sheet may have");

    contact_sheet_image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.samples.assign(static_cast<std::size_t>(width * height), sheet_background);
    int y = margin;
    for (const auto& row : rows) {
        int x = margin;
        for (const tile& t : row) {
            draw_tile(image, x, y, t);
            x += tile_width + gap;
        }
        y += tile_height + gap;
    }
    return image;
}

void write_sheet(const std::string& file, bool masks) {
    chosen_format(sheet_formats, file);
    const contact_sheet_image image = contact_sheet(read_folder_listings("to draw", {}, masks));
    try {
        write_png_file({image.width, image.height, 1, image.samples.data()}, "the sheet", file);
    } catch (error& failure) {
        failure.concerning_file(file);
        throw;
    }
}

}  // namespace vistrel
