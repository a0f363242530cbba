// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "views/maze_map.h"
#include "zx/maze_code.h"
#include "zx/maze_plan.h"
#include "zx/maze_renderer.h"

namespace vistrel {

// The bytes of a row of the map, as the renderer indexes it.
inline constexpr int32_t maze_map_stride = 32;
// The size of the views' data's header (zx/maze.asm, maze_data).
inline constexpr std::size_t maze_header_size = 21;
// Where a 128K's banks come in, and their end; in bank 7, the second screen's, what follows it.
inline constexpr uint32_t maze_bank_start = 0xC000, maze_bank_end = 0x10000;
inline constexpr uint32_t maze_screen_bank = 7, maze_screen_bank_start = 0xDB00;
inline constexpr uint32_t bank_data_start(int32_t bank) {
    return bank == maze_screen_bank ? maze_screen_bank_start : maze_bank_start;
}
// The attributes that a cell's address can index (bits 0 to 2 and 5 of its high byte).
inline constexpr std::size_t maze_attribute_indices = 40;

// A piece of the views' data after the renderer's header, code, map, rows and attributes: a
// pattern (8 bytes at an address divisible by 8), an outcome's partial cells, an outcome's
// record for the show (at an even address; the word before it holds its partial cells where
// its group has far cells), a far cell (at an odd address), a band's far groups, or (on a
// 128K) one group's far groups: that group alone.
struct data_piece {
    enum class kind { pattern, partial_cells, record, far_cell, far_groups, group_far };
    kind what;
    std::size_t index;    // the pattern, the group, the far cell or the band
    int32_t outcome = 0;  // of partial cells and records
};

// On a 128K, what one bank holds from 0C000h on: the code of its groups (from bank_label(bank)
// on, ending with a RET), then their pieces.
struct placed_bank {
    int32_t bank;
    std::vector<code_line> code;
    std::vector<data_piece> pieces;
};

// The maze program as its layout has placed it, for the writer: the plan and its groups, the
// decision code placed (place_code), the map, the renderer's variant, the patterns and the
// attributes that the data indexes, the program's first byte, the pieces below the renderer and
// those above it in their order, and the address of every symbol of the code and the data.
struct placed_maze {
    const maze_plan& plan;
    const std::vector<cell_group>& groups;
    const std::vector<code_line>& code;
    const maze_map& map;
    const maze_renderer& renderer;
    std::vector<cell_bytes> patterns = {};
    std::map<cell_bytes, std::size_t> pattern_of = {};
    std::vector<uint8_t> attribute_values = {};  // by index, in the order the data names them
    uint16_t origin = 0;
    std::vector<data_piece> lower = {}, upper = {};
    std::vector<placed_bank> banks = {};  // 128K
    std::map<std::string, uint16_t> symbols = {};
    // The renderer for a game to include: no program of its own, every piece aligned where
    // the game's include puts it, the tables placed and checked when it is assembled.
    bool game = false;
    // Of a game's renderer, the one for SDCC: its alignments as sdas writes them (within its
    // own area, which the game's link places on a page boundary), its tables as space of the
    // area, no check of the memory.
    bool for_c = false;

    // The pattern's label, or "0" for none.
    std::string pattern_name(const cell_bytes& bytes) const;
    // The index of an attribute as the bits of an address's high byte (0 where no attributes
    // are written).
    uint8_t attribute_bits(uint8_t attribute) const;
};

// The time that the show takes for the record of group g's outcome, and the byte that tells it
// the show (placed: its bytes below 8000h are contended).
record_cost record_time(const placed_maze& maze, std::size_t g, int32_t outcome);

// The bytes of a piece, its alignment and where its label lies in it.
struct piece_shape {
    std::size_t size;
    int alignment, remainder;  // the label's address modulo the alignment
    std::size_t label_offset;
};
piece_shape shape_of(const placed_maze& maze, const data_piece& piece);
std::string label_of(const data_piece& piece);
// The bytes of padding before a piece placed at `address` (its label then comes after them).
std::size_t padding_at(const piece_shape& shape, uint32_t address);

// Writes the program's bytes from its origin and its pasmo source side by side, so that pasmo
// assembles the source into exactly the bytes: the pieces below the renderer after a jump to its
// start, the renderer (zx/maze.asm, the variant's define first), the header, the decision code,
// the map, the rows, the attributes, the pieces above, and the tables after the program as
// symbols. Raises an error when the bytes do not end where the layout put the tables.
void write_maze_program(const placed_maze& maze, std::vector<uint8_t>& bytes, std::string& source);

// The bytes of each bank of a 128K program, from 0C000h. Raises an error when a bank's bytes
// do not end where the layout put them (`ends`, by bank).
std::vector<std::pair<int32_t, std::vector<uint8_t>>> write_maze_banks(
    const placed_maze& maze, const std::map<int32_t, uint32_t>& ends);

// The source of a game's maze (placed_maze::game): the renderer without its program's own parts
// (zx/maze.asm's MAZE_PROGRAM), the views' data, the tables after them and the check of the
// memory they take, with every label beginning with `prefix` (a label "maze_x" as prefix + "x").
std::string maze_include_source(const placed_maze& maze, const std::string& prefix);

// The C version of a game's maze (placed_maze::for_c): FILE.c, the renderer and the data in
// SDCC's assembler syntax in the area _MAZE, with the C functions that keep IX and IY, and
// FILE.h, which declares them and the map's constants. `header` is the name FILE.c includes.
struct maze_c_files {
    std::string c, h;
};
maze_c_files maze_c_source(const placed_maze& maze, const std::string& prefix,
                           const std::string& header);

}  // namespace vistrel
