// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "views/maze_options.h"

namespace vistrel {

// The maze's map: a grid of cells read from a text file, one line per row with north at the
// top, and the cell and facing the player starts at. A cell is its map byte, as the Spectrum
// program keeps it: 0 open, a wall's face number (1 to 9, the door 10), or an object's letter
// (its code, 'a' to 'z' but 'v'), an open cell holding that object.

// Clockwise order: turning right adds 1, turning left adds 3 (modulo 4).
enum class facing { north, east, south, west };

inline facing turned_right(facing f) { return static_cast<facing>((static_cast<int>(f) + 1) % 4); }
inline facing turned_left(facing f) { return static_cast<facing>((static_cast<int>(f) + 3) % 4); }

// The largest map the Spectrum program holds; the map reader quotes them in its errors.
inline constexpr int32_t maze_map_max_width = 32;
inline constexpr int32_t maze_map_max_height = 32;

// Where a map names a face first: its line and column, both from 1; line 0 where it names none.
struct map_place {
    int32_t line = 0, column = 0;
};

struct maze_map {
    int32_t width = 0, height = 0;     // width: the longest line
    std::vector<uint8_t> cells;        // row-major, width * height: the cells' map bytes
    int32_t start_x = 0, start_y = 0;  // column, row (row 0 = the top line = north)
    facing start_facing = facing::north;
    map_place first_use[maze_wall_faces + 1];  // by face; a wall that a short line or an empty
                                               // line makes is face 1 but no use of it
    map_place first_object[maze_objects];      // by object, from 'a'
    std::string file;                          // the file it was read from

    // The map byte of a cell; anything outside the map is wall of face 1.
    uint8_t face_at(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 1;
        return cells[static_cast<std::size_t>(y) * width + x];
    }
    // A cell that the player does not walk into: a wall, a door or an object.
    bool is_wall(int32_t x, int32_t y) const { return face_at(x, y) != 0; }
    // A cell that the walls do not fill: open, or holding an object.
    bool is_open(int32_t x, int32_t y) const { return face_at(x, y) == 0 || holds_object(x, y); }
    bool holds_object(int32_t x, int32_t y) const { return is_maze_object_letter(face_at(x, y)); }
};

// Reads a map file: '#' or a digit '1' to '9' a wall (of face 1 to 9; '#' is face 1), 'D' a
// door (face 10), a letter 'a' to 'z' but 'v' an open cell holding that object, '.' or a space
// an open cell, one of '^' '>' 'v' '<' the start cell facing north, east, south or west; a line
// shorter than the longest is wall to its end; lines end in LF or CR LF. Errors
// (vistrel::error, concerning the file) name the line and column: a character that is no cell,
// no start or two starts, a map wider or taller than the limits above.
maze_map read_maze_map(const std::string& file);

// Refuses a map that names a face which `has_face` (by face number) says there is none of:
// the error, concerning the map's file `file`, names where the map names it first.
void check_map_faces(const maze_map& map, const std::string& file,
                     const bool (&has_face)[maze_wall_faces + 1]);
// The same for the objects, by letter from 'a', concerning the map's own file.
void check_map_objects(const maze_map& map, const bool (&has_object)[maze_objects]);

// The cell d steps ahead and j to the right of (x, y) facing f (d, j may be negative).
struct map_cell {
    int32_t x, y;
};
map_cell cell_ahead(int32_t x, int32_t y, facing f, int32_t d, int32_t j);

}  // namespace vistrel
