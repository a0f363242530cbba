// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "views/maze_options.h"
#include "views/maze_views.h"

namespace vistrel {

// The maze renderer's plan of the screen, worked out from the solid face views: for every
// character cell, the layers that can show in it (a view's part of the cell and the map byte of
// its block that draws it), nearest first. The near layers are decided before the Spectrum sees
// them: a decision over the blocks' map bytes whose every outcome is the cell's bytes composed
// by the reference rule, so that the Z80 tests bytes and copies. The far layers, from the run-time
// depth on, would make too many outcomes for the memory: their cells are composed on the Z80
// from the layers' bytes, under what the near layers' outcome leaves.

// A character cell's pixel lines, top to bottom.
using cell_bytes = std::array<uint8_t, 8>;

inline constexpr cell_bytes no_cell_bytes{};
inline constexpr cell_bytes full_cell_bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// One view's part of a character cell: drawn where block `block` holds `value` (its face, its
// object's letter, or for floor lines 0 or an object's letter: open), as screen = (screen AND
// NOT coverage) OR ink.
struct plan_layer {
    int32_t block;  // into maze_plan::blocks
    uint8_t value;
    int32_t face;   // the wall face, 0 for floor lines and objects
    int32_t drawn;  // its view's place in the draw order: the floors' first, then the others'
    cell_bytes ink, coverage;
    bool object;  // an object's, which colours no cell
    bool operator==(const plan_layer&) const = default;
};

// One test of a decision: whether block `block` holds `value`, and where each answer leads: a
// node's index (>= 0), or outcome n as -1 - n.
struct plan_test {
    int32_t block;
    uint8_t value;
    int32_t yes, no;
    bool operator==(const plan_test&) const = default;
};

// A decision that cells share: nodes[0] is the first test (none: one outcome); numbered in the
// order of a walk that tries the yes answer first, its outcomes likewise.
struct plan_shape {
    std::vector<plan_test> nodes;
    int32_t outcomes = 0;
    bool operator==(const plan_shape&) const = default;
};

// What a cell shows for one outcome of its near layers: its final bytes and attribute, or, where
// far layers follow, what the near layers have drawn (ink) and hidden (coverage) so far.
struct plan_outcome {
    cell_bytes ink{}, coverage{};
    bool partial = false;   // the far layers are composed under it
    uint8_t attribute = 0;  // of a final outcome, where attributes are written
    bool operator==(const plan_outcome&) const = default;
};

struct plan_cell {
    int32_t row, column;                 // 0..23, 0..31
    int32_t shape;                       // into maze_plan::shapes
    std::vector<plan_outcome> outcomes;  // no two equal
    int32_t far = -1;                    // into maze_plan::far_cells, when it has far layers
};

// A cell with far layers, nearest first, floor lines last.
struct plan_far_cell {
    int32_t row, column;
    std::vector<plan_layer> layers;
};

// How the attributes are written: not at all (every face and the open cells alike), by
// coverage (one attribute for every wall face: a cell where a wall shows takes it, else the
// open attribute), or by face (each outcome's own; no far layers then).
enum class plan_attributes { none, by_coverage, by_face };

struct maze_plan {
    int32_t depth_levels = 0, nearest_depth = 1;
    // The blocks the renderer finds the map bytes of: row by row from the nearest depth, each
    // row the columns first to first + count - 1.
    struct block_row {
        int32_t d, first, count;
    };
    std::vector<block_row> rows;
    std::vector<maze_block> blocks;
    // Layers of blocks this deep and deeper are far (composed on the Z80).
    int32_t far_depth = 0;
    plan_attributes attributes = plan_attributes::none;
    uint8_t wall_attribute = 0, open_attribute = 0;  // the attributes' values by coverage
    bool single_face = true;  // every wall is face 1: a block's byte is 0 or 1
    std::vector<plan_shape> shapes;
    // Row by row, left to right: the cells that can show something. The others stay paper,
    // in the open attribute.
    std::vector<plan_cell> cells;
    std::vector<plan_far_cell> far_cells;  // in the order of their cells

    int32_t block_index(const maze_block& at) const;  // -1 when not among the blocks
};

// The plan of the views for the map's faces and colours, with the layers of blocks from
// `far_depth` on composed on the Z80 (far_depth above the depth levels: none). With faces of
// different attributes every layer is near.
maze_plan plan_maze(const maze_views& views, const maze_options& colours, int32_t far_depth);

// The outcome of a shape where block b's map byte is bytes[b].
int32_t shape_outcome(const plan_shape& shape, const std::vector<uint8_t>& bytes);

// The cell's bytes where block b's map byte is bytes[b], as the Z80 makes them: its outcome,
// and under a partial one its far layers nearest first.
cell_bytes planned_bytes(const maze_plan& plan, const plan_cell& cell,
                         const std::vector<uint8_t>& bytes, uint8_t* attribute = nullptr);

}  // namespace vistrel
