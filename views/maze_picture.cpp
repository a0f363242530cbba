// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/maze_picture.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "views/png_file.h"

namespace vistrel {
namespace {

bool holds(const maze_map& map, int32_t x, int32_t y, facing f, const maze_view& view) {
    const map_cell cell = cell_ahead(x, y, f, view.at.d, view.at.j);
    return map.face_at(cell.x, cell.y) == view.face;
}

// What the faces show in one character cell, nearest first.
struct cell_tally {
    uint8_t decided[8];
    int32_t pixels[maze_wall_faces + 1];
    int32_t shown_at[maze_wall_faces + 1];  // when the face first showed, nearest first; 0 never
    int32_t showings;
};

spectrum_colour colour_of(int index, bool bright) {
    const uint8_t level = bright ? 0xFF : 0xD7;
    return {static_cast<uint8_t>(index & 2 ? level : 0),
            static_cast<uint8_t>(index & 4 ? level : 0),
            static_cast<uint8_t>(index & 1 ? level : 0)};
}

}  // namespace

void compose_maze_picture(const maze_views& views, const maze_map& map, int32_t x, int32_t y,
                          facing f, const maze_options& colours, maze_picture& out) {
    screen_bits& screen = out.pixels;
    std::memset(screen.bytes, 0, sizeof screen.bytes);
    for (const maze_view& view : views.floors) {
        const map_cell cell = cell_ahead(x, y, f, view.at.d, view.at.j);
        if (!map.is_open(cell.x, cell.y)) continue;
        for (int32_t row = 8 * view.first_row; row < 8 * (view.last_row + 1); ++row)
            for (int32_t b = view.first_column; b <= view.last_column; ++b)
                screen.bytes[row][b] |= view.ink.bytes[row][b];
    }
    const std::vector<const maze_view*> drawn = views.drawn();
    for (const maze_view* view : drawn) {
        if (!holds(map, x, y, f, *view)) continue;
        for (int32_t row = 8 * view->first_row; row < 8 * (view->last_row + 1); ++row)
            for (int32_t b = view->first_column; b <= view->last_column; ++b)
                screen.bytes[row][b] =
                    static_cast<uint8_t>((screen.bytes[row][b] & ~view->coverage.bytes[row][b]) |
                                         view->ink.bytes[row][b]);
    }

    // The attributes: each cell's faces counted nearest first; an object hides what lies
    // behind it and counts for none.
    std::vector<cell_tally> tallies(24 * 32);
    for (auto at = drawn.rbegin(); at != drawn.rend(); ++at) {
        const maze_view* view = *at;
        if (!holds(map, x, y, f, *view)) continue;
        for (int32_t r = view->first_row; r <= view->last_row; ++r)
            for (int32_t c = view->first_column; c <= view->last_column; ++c) {
                cell_tally& t = tallies[static_cast<std::size_t>(r * 32 + c)];
                int32_t shown = 0;
                for (int32_t line = 0; line < 8; ++line) {
                    const uint8_t cover = view->coverage.bytes[8 * r + line][c];
                    shown += std::popcount(static_cast<uint8_t>(cover & ~t.decided[line]));
                    t.decided[line] |= cover;
                }
                if (shown == 0 || view->kind == maze_face_kind::object) continue;
                t.pixels[view->face] += shown;
                if (t.shown_at[view->face] == 0) t.shown_at[view->face] = ++t.showings;
            }
    }
    for (int32_t r = 0; r < 24; ++r)
        for (int32_t c = 0; c < 32; ++c) {
            const cell_tally& t = tallies[static_cast<std::size_t>(r * 32 + c)];
            int32_t best = 0;
            for (int32_t face = 1; face <= maze_wall_faces; ++face) {
                if (t.pixels[face] == 0) continue;
                if (best == 0 || t.pixels[face] > t.pixels[best] ||
                    (t.pixels[face] == t.pixels[best] && t.shown_at[face] < t.shown_at[best]))
                    best = face;
            }
            out.attributes[r][c] = best == 0
                                       ? colours.open_attribute
                                       : colours.wall_attributes[static_cast<std::size_t>(best)];
        }
}

spectrum_colour ink_colour(uint8_t attribute) { return colour_of(attribute & 7, attribute & 0x40); }
spectrum_colour paper_colour(uint8_t attribute) {
    return colour_of(attribute >> 3 & 7, attribute & 0x40);
}

void write_maze_png(const maze_picture& picture, const std::string& file) {
    std::vector<uint8_t> rgb(256 * 192 * 3);
    for (int32_t y = 0; y < 192; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            const uint8_t attribute = picture.attributes[y / 8][x / 8];
            const spectrum_colour c =
                picture.pixels.pixel(x, y) ? ink_colour(attribute) : paper_colour(attribute);
            uint8_t* at = &rgb[static_cast<std::size_t>(y * 256 + x) * 3];
            at[0] = c.red;
            at[1] = c.green;
            at[2] = c.blue;
        }
    write_png_file({256, 192, 3, rgb.data()}, "the maze view", file);
}

}  // namespace vistrel
