// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace vistrel {

// The maze renderer of zx/maze.asm, as the build assembles it in two variants: writing the
// cells' bytes alone, or with their attributes. The entries a game calls, the player and the
// memory's bounds lie at the same addresses in both (zx/assembled/maze.h); what follows the
// code does not.
struct maze_renderer {
    bool attributes;
    bool machine_128;                 // for a 128K: the groups in banks, two screens flipped
    std::span<const uint8_t> code;    // from MAZE_ORG
    uint16_t maze_data;               // the views' data: the header, then compose_groups
    uint16_t compose_groups;          // the groups' code
    uint16_t compose_far;             // the far cells' composition of a band (HL: its far groups)
    uint16_t group_tail;              // a group's end (BC its outcome, HL its last outcome)
    uint16_t band_mark;               // a band's mark onto the show list (HL: its time)
    uint16_t show_wait, show_waited;  // the show's loop that waits for the beam, and its end
    uint16_t blocks_at;               // BLOCKS: the map byte of block n at blocks_at + n
    uint16_t tables_limit;            // the program and its tables end below it
    uint16_t compose_bank;            // 128K: the groups in bank A follow (DE: the show list)
};

// The assembled variant that writes attributes or not, for a 48K or a 128K.
const maze_renderer& assembled_maze_renderer(bool attributes, bool machine_128 = false);

}  // namespace vistrel
