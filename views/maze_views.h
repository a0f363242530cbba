// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "views/maze_map.h"
#include "views/maze_options.h"

namespace vistrel {

struct engine;

// The maze's views of its blocks: for every block whose faces reach the window, the front face
// and the side face that looks toward the centre of every wall face the map uses, drawn solid
// (each ink point of the face stands for its unit square, and inks every pixel that the
// projected square meets), each with its coverage, which hides what lies behind it; the
// objects the map holds, each a front face standing in the middle of its cell with its mask as
// its coverage; and, with floor lines, the edges of each block's floor and ceiling squares.
//
// The world is the straight series': block (d, j) stands for the map cell d steps ahead of the
// player's cell and j to the right, its face's point (x, y) at X = x + j·W − W/2 and depth
// (d − 1)·W (a side face's point at the depth z of its column, an object's at (d − ½)·W), seen
// from X = 0, depth −offset_z; a point lands where the series projects a point, with the
// window's centre for the screen's. The field of view reaches from the eye's own cell (the
// player's, d = 0, or one behind it when the eye stands behind the player's cell) to the depth
// levels, and at each depth as far to either side as any face reaches the window. Nothing lies
// outside the window.

// One screen of pixels, one bit each: pixel (x, y) is bit 7 - (x & 7) of bytes[y][x >> 3]
// (the rows in screen order, not in the Spectrum's display-file order).
struct screen_bits {
    uint8_t bytes[192][32];

    bool pixel(int32_t x, int32_t y) const { return bytes[y][x >> 3] >> (7 - (x & 7)) & 1; }
    void set(int32_t x, int32_t y) { bytes[y][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }
};

enum class maze_face_kind { front, side, object };

struct maze_block {
    int32_t d, j;
    bool operator==(const maze_block&) const = default;
};

// A view of one face of a block, of the object it holds, or (face 0, kind front) the lines of
// the block's floor and ceiling, which have ink and no coverage.
struct maze_view {
    maze_block at;
    maze_face_kind kind;
    int32_t face;  // the map byte that draws it: a wall's face, an object's letter, 0 the floor
    screen_bits ink, coverage;
    // The character cells that its coverage or ink meets, rows and columns first to last.
    int32_t first_row = 0, last_row = -1, first_column = 0, last_column = -1;
    bool empty() const { return last_row < first_row; }
};

struct maze_views {
    int32_t depth_levels = 0;
    // The nearest depth of the field: 0, the player's own cell, or below it where the eye
    // stands behind the player's cell (1 when the eye stands beyond the player's cell).
    int32_t nearest_depth = 1;
    // The blocks of the field, depth by depth from the nearest, each depth from the left.
    std::vector<maze_block> blocks;
    // The faces of every block in the reference draw order: depth by depth from the farthest,
    // at each depth the columns from the outermost inward (j = -k before j = +k), each
    // column's side faces before its front faces, the centre's front faces last; the faces of
    // one block and kind (its alternatives) one after another by face number.
    std::vector<maze_view> walls;
    // The objects of every block in the same order, an object in its block's place: the cell
    // that holds it has no wall.
    std::vector<maze_view> objects;
    // With floor lines: the lines of every block's floor and ceiling, in the order of blocks.
    std::vector<maze_view> floors;
    // The faces built, by face number (face 1 always: outside the map is its wall), and the
    // objects, by letter from 'a'.
    std::array<bool, maze_wall_faces + 1> faces{};
    std::array<bool, maze_objects> object_letters{};
    // The window that the views are drawn in.
    maze_window window{};

    const maze_view* find(maze_block at, maze_face_kind kind, int32_t face) const;  // or null
    // The walls and the objects together in the draw order, far to near.
    std::vector<const maze_view*> drawn() const;
};

// Whether view a comes before view b in the draw order (far to near).
bool drawn_before(const maze_view& a, const maze_view& b);

// What a maze is made of: the views, the map they are for and the colours.
struct maze_scene {
    const maze_views& views;
    const maze_map& map;
    const maze_options& options;
    // What every label of a game's renderer begins with.
    std::string label_prefix = "maze_";
};

// The views of the faces and objects that the map uses, in the window of e.maze: face 1 from
// "original.txt" read and assembled as a series assembles it (front and side faces whatever
// the face-kind flags say), the others from the pictures of e.maze.wall_files, the objects from
// e.maze.object_files with e.maze.object_key, all scaled to the same wanted face size; the
// controls as a series reads them (depth levels, depth coefficient, offsets, face sizes; not
// the width levels, which do not limit the maze). Refuses first a map that holds an object
// without a picture (check_map_objects); then errors as a series gives them, then the
// pictures'. Tells e.narrow_wall_face of a face that does not fill the face width. The models
// are left as the assembly leaves them; side_at_min_x, the preview and the listings are not
// touched. The map must name no face without a picture (check_map_faces).
maze_views build_maze_views(engine& e, const maze_map& map);

}  // namespace vistrel
