// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "views/maze_views.h"

namespace vistrel {

// The walkable maze program laid out in the memory of a 48K Spectrum: the renderer of
// zx/maze.asm at 8000h (the variant that writes attributes where the colours differ), then the
// views' data made from the views and the map, and its source for pasmo, which assembles to
// exactly these bytes. The data that does not fit above 8000h goes below it, down to 6000h; the
// program then starts with a jump to the renderer. The layers of blocks from the far depth on
// are composed on the Spectrum: the layout takes the deepest far depth that fits.

// The bytes of the program's parts.
struct maze_layout_sizes {
    std::size_t renderer = 0;          // the code of zx/maze.asm
    std::size_t decisions = 0;         // the groups' code that tests the blocks
    std::size_t cells = 0;             // the outcomes' records and their partial cells
    std::size_t patterns = 0;          // the cells' bytes that records and far cells share
    std::size_t far = 0;               // the far cells and each band's far groups
    std::size_t map = 0;               // the header, the map, the rows of blocks and the attributes
    std::size_t tables = 0;            // each group's last outcome and the show list, after the
                                       // program (not among its bytes)
    std::size_t below_8000h = 0;       // of the program's bytes, those below 8000h
    std::size_t free = 0;              // left of the memory the program may take
    std::size_t free_above_8000h = 0;  // of it, above 8000h
    std::size_t banked = 0;            // 128K: of the views' bytes, those in the banks
};

struct maze_layout {
    uint16_t origin = 0;  // the program's first byte and its start
    std::vector<uint8_t> bytes;
    std::string source;
    std::string header;  // of the C version
    maze_layout_sizes sizes;
    int32_t groups = 0;     // groups of cells decided by the same tests
    int32_t far_cells = 0;  // cells composed from their far layers
    int32_t far_depth = 0;  // the depth from which layers are far
    bool attributes = false;
    bool machine_128 = false;
    // 128K: each bank's bytes from 0C000h, in the order the program pages them in.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> banks;
    // Over every move of the map (a turn either way from every open cell and facing, a step
    // forward and back where open): how many T-states after the beam comes to its rows in the
    // next frame the show can end at the most (0 or less: every frame of every move shows the
    // old view whole or the new one), the moves, and those whose show can end late.
    int64_t show_lateness = 0;
    int32_t walk_moves = 0, late_moves = 0;
    // Each move's lateness, in the order above: from every open cell row by row, each facing
    // from north, the turn right, the turn left, the step forward, the step back.
    struct move_lateness {
        int32_t x, y;
        facing f;
        int32_t to_x, to_y;
        facing to_f;
        int64_t late;
    };
    std::vector<move_lateness> moves;
};

// Lays out the maze of the scene, for a 48K or (the scene's options say) a 128K. A 128K program
// keeps its renderer, the header, the map, the patterns and the tables from 6000h to 0BD00h, and
// each group's code, records and far cells in a bank paged in at 0C000h (banks 0, 4, 6, 1, 3:
// the ones that the display does not slow down first; then bank 7 after its screen, from
// 0DB00h), group after group. Raises an error giving the bytes needed and the bytes free, and
// the depth levels that fit, when the views and the map do not fit in the memory.
// What the layout is for: the walkable program, or the renderer and the data for a game (no
// program of its own, every piece above the renderer; the source alone, no bytes) to include
// in pasmo source, or in C for SDCC (the source the .c file, `header` the .h file, which the .c
// includes by the name `header_name`); a game's is a 48K's.
enum class maze_target { program, include, c };
maze_layout lay_out_maze(const maze_scene& scene, maze_target target = maze_target::program,
                         const std::string& header_name = "");

}  // namespace vistrel
