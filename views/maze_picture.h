// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "views/maze_map.h"
#include "views/maze_options.h"
#include "views/maze_views.h"

namespace vistrel {

// The reference picture of the maze from a cell: the pixels that the Spectrum program must show,
// and the attribute of each character cell.

struct maze_picture {
    screen_bits pixels;
    uint8_t attributes[24][32];
};

// The view from cell (x, y) facing f. The pixels start as paper (all 0); with floor lines,
// every open block's lines are drawn (OR), an object's block being open; then every face whose
// block is a wall of that face, and every object whose block holds it, is drawn in the draw
// order, far to near, as screen = (screen AND NOT coverage) OR ink. Block (d, j) is the map
// cell d steps ahead and j to the right (cell_ahead). Each character cell takes the attribute
// of the face that shows the most pixels in it (the pixels of its coverage that no nearer face
// or object covers, counted over every block of that face), a tie going to the face that shows
// nearer; where no face shows, the open attribute: an object has no colour of its own. Outside
// the views' window nothing is drawn and every cell has the open attribute.
void compose_maze_picture(const maze_views& views, const maze_map& map, int32_t x, int32_t y,
                          facing f, const maze_options& colours, maze_picture& out);

// The Spectrum's colour of an attribute's ink or paper as red, green and blue: black, blue,
// red, magenta, green, cyan, yellow, white, at 0xD7, or 0xFF when bright.
struct spectrum_colour {
    uint8_t red, green, blue;
};
spectrum_colour ink_colour(uint8_t attribute);
spectrum_colour paper_colour(uint8_t attribute);

// The picture as a PNG of 256 x 192 in the Spectrum's colours (flash not shown), through the
// safe replacement.
void write_maze_png(const maze_picture& picture, const std::string& file);

}  // namespace vistrel
