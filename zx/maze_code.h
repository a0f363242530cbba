// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zx/maze_plan.h"
#include "zx/z80_instructions.h"

namespace vistrel {

// The maze's decision code, which compose_groups of zx/maze.asm runs: the plan's cells in
// groups, and per group the Z80 code that tests the group's blocks, nearest first, and hands
// its outcome to group_tail, which puts the group on the show list when the outcome is another
// than the last time; after each band of rows with far cells, the call of compose_far.

// The show copies band after band from the top, behind the beam: it starts a band once the
// beam has drawn the band's last line in the frame that the show starts in, and the band's
// cells must be on the screen before the beam comes to the band in the next frame.
inline constexpr int32_t band_rows = 8;

// The show's costs (show_view of zx/maze.asm), in T-states from the frame interrupt that it
// waits for: the least without the display's contention, the most with 6 T-states more for every
// access to contended memory (the screen, and the data below 8000h).
struct show_time {
    int64_t least = 0, most = 0;
};
// A record of the cells of each kind, `contended_reads` of its bytes and patterns below 8000h:
// the byte that tells the show its most time (bit 7 clear: in units of 32 T-states, else bits
// 0 to 6 in units of 512), the least time that it takes and that most, and the least that the
// show counts (half the most), which the least is not below. Raises an error for a record too
// long for the byte.
struct record_cost {
    uint8_t byte = 0;
    show_time time;
    int64_t counted_least = 0;
};
record_cost record_show_cost(int32_t paper, int32_t inlined, int32_t shared, bool attributes,
                             int32_t contended_reads);

// The mark of band `band`: the time after the interrupt, in units of 4 T-states (even, below
// 6000h), after which the beam has drawn every byte of the band's rows.
int32_t band_mark_time(int32_t band);
// The time after the interrupt at which the beam draws the first line of band `band` in the
// next frame: the band's cells must be written before, for the next frame to show them.
int64_t band_deadline(int32_t band);

// An entry of the show list: a group's record, or a far cell.
struct show_entry {
    int32_t band;
    show_time time;
    bool far = false;
};
// How many T-states after its band's deadline the show of `list` (in the list's order: each
// band's groups, then its far cells) can end at the most, the show's clock counting as the
// Z80's does; `bands` the bands that have a mark, in order. 0 or less where every frame shows
// the old view whole or the new one.
int64_t show_lateness(const std::vector<int32_t>& bands, const std::vector<show_entry>& list,
                      bool attributes);

// Cells of one shape in one band of rows, at most 150 (a record's time byte), row by row; `far`
// where some outcome leaves a cell to its far layers.
struct cell_group {
    int32_t shape;
    int32_t band;
    std::vector<const plan_cell*> cells;
    bool far = false;
};

// The groups in the order of their first cells, which keeps the bands in order.
std::vector<cell_group> group_cells(const maze_plan& plan);

// The labels of an outcome's record, of a band's far groups, of a far cell and of a pattern.
std::string record_label(std::size_t group, int32_t outcome);
std::string far_groups_label(int32_t band);
std::string far_cell_label(std::size_t far_cell);
std::string pattern_label(std::size_t pattern);

// One line of the code: a label alone, or an instruction of zx/z80_instructions.h with at most
// one operand, a register, a byte, an address (a symbol plus an offset) or a jump's label, and
// maybe a label before it.
struct code_line {
    enum class jump_kind { none, always, if_zero, if_not_zero };
    std::string label;
    const z80_instruction* form = nullptr;
    char register_name = 0;  // for a form that takes a register
    int32_t byte = -1;       // for a form that takes a byte
    std::string symbol;      // of an address operand
    int32_t offset = 0;
    jump_kind jump = jump_kind::none;
    std::string target;
    bool is_short = true;  // a jump: relative, else absolute
    std::string comment;

    // The jump's form as it stands, or the instruction's.
    const z80_instruction* instruction() const;
    std::size_t size() const;
};

// The code of every group, then a RET. Operands name "BLOCKS", "lasts", "group_tail",
// "compose_far", record_label and far_groups_label.
std::vector<code_line> decision_code(const std::vector<cell_group>& groups, const maze_plan& plan);

// For a 128K, whose groups lie in the banks: the code of group g alone, its far cells composed
// right after it (HL = group_far_label(g), the one group's entry); and the code that runs the
// groups bank by bank, each bank's paged in by compose_bank and called at bank_label(bank),
// then a RET.
std::vector<code_line> group_code(const std::vector<cell_group>& groups, std::size_t g,
                                  const maze_plan& plan);
std::vector<code_line> bank_code(const std::vector<int32_t>& banks);
std::string group_far_label(std::size_t group);
std::string bank_label(int32_t bank);

// Offsets of the code's labels from its start, with every jump that reaches its target with a
// relative jump made one; the others jump absolutely.
std::map<std::string, std::size_t> place_code(std::vector<code_line>& code);

}  // namespace vistrel
