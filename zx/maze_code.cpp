// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_code.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "base/error.h"

namespace vistrel {
namespace {

// A count byte, and a record that its show's time byte can tell: 150 cells of the slowest kind
// take less than 127 units of 512 T-states.
constexpr std::size_t max_group_cells = 150;

code_line instruction(const z80_instruction& form, std::string symbol = {}, int32_t offset = 0,
                      std::string comment = {}) {
    code_line line;
    line.form = &form;
    line.symbol = std::move(symbol);
    line.offset = offset;
    line.comment = std::move(comment);
    return line;
}
code_line with_register(const z80_instruction& form, char name) {
    code_line line = instruction(form);
    line.register_name = name;
    return line;
}
code_line with_byte(const z80_instruction& form, uint8_t byte) {
    code_line line = instruction(form);
    line.byte = byte;
    return line;
}
code_line jump(code_line::jump_kind kind, std::string target) {
    code_line line;
    line.jump = kind;
    line.target = std::move(target);
    return line;
}
code_line labelled(std::string label, code_line line) {
    line.label = std::move(label);
    return line;
}

std::string group_label(std::size_t g) { return "group_" + std::to_string(g); }

// The decision's tests of group g, nearest block first, each outcome loading BC with its
// record and jumping to `done`. A test asks whether the block holds the layer's map byte: for a
// map of face 1 alone, whether it is a wall (not 0); for floor lines, whether it is open (0).
void add_decision(std::vector<code_line>& code, std::size_t g, const plan_shape& shape,
                  const maze_plan& plan, const std::string& done) {
    using jump_kind = code_line::jump_kind;
    const std::string prefix = std::string("g").append(std::to_string(g)).append("_");
    const auto label_of = [&](int32_t ref) {
        return ref < 0 ? prefix + "o" + std::to_string(-1 - ref)
                       : prefix + "n" + std::to_string(ref);
    };
    std::vector<bool> node_placed(shape.nodes.size()), outcome_placed(shape.outcomes);
    const auto placed = [&](int32_t ref) {
        return ref < 0 ? outcome_placed[static_cast<std::size_t>(-1 - ref)]
                       : node_placed[static_cast<std::size_t>(ref)];
    };
    const auto place = [&](auto& self, int32_t ref) -> void {
        if (ref < 0) {
            const int32_t outcome = -1 - ref;
            outcome_placed[static_cast<std::size_t>(outcome)] = true;
            code.push_back(
                labelled(label_of(ref), instruction(z80::ld_bc_nn, record_label(g, outcome))));
            code.push_back(jump(jump_kind::always, done));
            return;
        }
        node_placed[static_cast<std::size_t>(ref)] = true;
        const plan_test& node = shape.nodes[static_cast<std::size_t>(ref)];
        const maze_block& at = plan.blocks[static_cast<std::size_t>(node.block)];
        code.push_back(labelled(label_of(ref), instruction(z80::ld_a_mnn, "BLOCKS", node.block + 1,
                                                           "block (" + std::to_string(at.d) + ", " +
                                                               std::to_string(at.j) + ")")));
        if (node.value == 0 || plan.single_face) {
            code.push_back(with_register(z80::or_r, 'a'));
            code.push_back(jump(node.value == 0 ? jump_kind::if_not_zero : jump_kind::if_zero,
                                label_of(node.no)));
        } else {
            code.push_back(with_byte(z80::cp_n, node.value));
            code.push_back(jump(jump_kind::if_not_zero, label_of(node.no)));
        }
        if (placed(node.yes))
            code.push_back(jump(jump_kind::always, label_of(node.yes)));
        else
            self(self, node.yes);
        if (!placed(node.no)) self(self, node.no);
    };
    place(place, shape.nodes.empty() ? -1 : 0);
    // The last outcome placed runs on into what follows.
    if (code.back().jump == jump_kind::always && code.back().target == done) code.pop_back();
}

// The show's clock (zx/maze.asm): units of 2 T-states, SHOW_LIMIT and the other constants.
constexpr int64_t show_limit = 34744, start_least = 79, start_most = 87, after_interrupt = 30000,
                  wait_step = 40, mark_least = 88, mark_most = 137;
// From the interrupt to where the show goes on after it, at the most.
constexpr int64_t resumed_most = 93;
constexpr int64_t frame_length = 69888, line_length = 224, first_display_read = 14335;
constexpr int64_t contention_most = 6;

int64_t units_down(int64_t t) { return t / 2; }
int64_t units_up(int64_t t) { return (t + 1) / 2; }

}  // namespace

record_cost record_show_cost(int32_t paper, int32_t inlined, int32_t shared, bool attributes,
                             int32_t contended_reads) {
    // From the list's entry to the next: reading it, its counts and its time (each scale of
    // the time takes its own way), then each kind's loop (a count of 0 skips it), 5 T less for
    // the last cell of a loop.
    const int64_t cell_extra = attributes ? 82 : 0;
    int64_t loops = paper > 0 ? 28 + (111 + cell_extra) * paper - 5 : 29;
    loops += inlined > 0 ? 28 + (147 + cell_extra) * inlined - 5 : 29;
    loops += shared > 0 ? 31 + (201 + cell_extra) * shared - 5 + 10 : 27;
    const int64_t writes = (8 + (attributes ? 1 : 0)) * int64_t{paper + inlined + shared};
    const int64_t contention = contention_most * (writes + contended_reads);
    record_cost cost;
    // In units of 32 T-states where that holds it, else of 512.
    const int64_t short_most = 300 + loops + contention;
    const int64_t long_most = 279 + loops + contention;
    int64_t units = 0;  // of 2 T-states, as the show counts them
    if ((short_most + 31) / 32 <= 127) {
        cost.byte = static_cast<uint8_t>((short_most + 31) / 32);
        units = 16 * int64_t{cost.byte};
        cost.time.least = 300 + loops;
    } else {
        const int64_t scaled = (long_most + 511) / 512;
        if (scaled > 127)
            throw error("a group of the maze's cells takes " + std::to_string(long_most) +
                        " T-states to show, more than its program counts");
        cost.byte = static_cast<uint8_t>(0x80 | scaled);
        units = 256 * scaled;
        cost.time.least = 279 + loops;
    }
    cost.time.most = 2 * units;
    // The least time as the show counts it: half the most.
    const int64_t least_units = units / 2;
    if (2 * least_units > cost.time.least)
        throw error("a group of the maze's cells takes less time to show than its program counts");
    cost.counted_least = 2 * least_units;
    return cost;
}

int32_t band_mark_time(int32_t band) {
    const int64_t last_row = std::min<int64_t>((band + 1) * band_rows, 24) - 1;
    // The attribute of the last line's last column is read 126 T-states into the line; a
    // margin of a few T-states for machines that time the beam a little otherwise.
    const int64_t drawn = first_display_read + line_length * (8 * last_row + 7) + 126 + 12;
    const int64_t mark = (drawn + 3) / 4;
    return static_cast<int32_t>(mark + mark % 2);
}

int64_t band_deadline(int32_t band) {
    return frame_length + first_display_read + line_length * 8 * band_rows * band + 2 - 12;
}

int64_t show_lateness(const std::vector<int32_t>& bands, const std::vector<show_entry>& list,
                      bool attributes) {
    const show_time far = attributes ? show_time{2 * 185, 2 * 242} : show_time{2 * 144, 2 * 198};
    int64_t least = start_least, left = show_limit - start_most;
    int64_t interrupts = 0;  // taken in the show
    int64_t late = std::numeric_limits<int64_t>::min();
    // Past SHOW_LIMIT at the most: the show waits for the interrupt, and its clock counts on
    // from it with the rest of the entry.
    const auto take = [&](int64_t most) {
        if ((left -= most) >= 0) return;
        ++interrupts;
        least = after_interrupt;
        left = show_limit - resumed_most - most;
    };
    std::size_t at = 0;
    for (const int32_t band : bands) {
        const bool entries = at < list.size() && list[at].band == band;
        const int64_t until = 2 * int64_t{band_mark_time(band)};
        if (entries && least < until) {
            for (int64_t h = until - least;; h -= wait_step) {
                least += wait_step;
                if ((left -= wait_step) < 0) {
                    left += wait_step;
                    take(wait_step);
                    break;
                }
                if (h < wait_step) break;
            }
        }
        least += mark_least;
        take(mark_most);
        for (; at < list.size() && list[at].band == band; ++at) {
            const show_time& t = list[at].far ? far : list[at].time;
            // A record's time as the show counts it (record_show_cost); a far cell's constants.
            least += units_down(t.least);
            take(units_up(t.most));
            const int64_t most_end = frame_length * interrupts + 2 * (show_limit - left);
            late = std::max(late, most_end - band_deadline(band));
        }
    }
    return late;
}

std::vector<cell_group> group_cells(const maze_plan& plan) {
    std::vector<cell_group> groups;
    std::map<std::pair<int32_t, int32_t>, std::size_t> filling;  // (band, shape) -> group
    for (const plan_cell& cell : plan.cells) {
        const std::pair<int32_t, int32_t> key{cell.row / band_rows, cell.shape};
        auto at = filling.find(key);
        if (at == filling.end() || groups[at->second].cells.size() == max_group_cells) {
            groups.push_back({cell.shape, key.first, {}, false});
            at = filling.insert_or_assign(key, groups.size() - 1).first;
        }
        cell_group& group = groups[at->second];
        group.cells.push_back(&cell);
        for (const plan_outcome& o : cell.outcomes) group.far = group.far || o.partial;
    }
    return groups;
}

std::string record_label(std::size_t group, int32_t outcome) {
    return "cells_" + std::to_string(group) + "_" + std::to_string(outcome);
}
std::string far_groups_label(int32_t band) { return "far_groups_" + std::to_string(band); }
std::string far_cell_label(std::size_t far_cell) { return "far_" + std::to_string(far_cell); }
std::string pattern_label(std::size_t pattern) { return "pattern_" + std::to_string(pattern); }

const z80_instruction* code_line::instruction() const {
    switch (jump) {
        case jump_kind::none:
            return form;
        case jump_kind::always:
            return is_short ? &z80::jr_e : &z80::jp_nn;
        case jump_kind::if_zero:
            return is_short ? &z80::jr_z_e : &z80::jp_z_nn;
        case jump_kind::if_not_zero:
            return is_short ? &z80::jr_nz_e : &z80::jp_nz_nn;
    }
    return form;
}

std::size_t code_line::size() const {
    const z80_instruction* shown = instruction();
    return shown == nullptr ? 0 : static_cast<std::size_t>(shown->size);
}

namespace {

// Group g's decision and its call of group_tail; before it, where `band_mark`, the mark of
// the band that it begins.
void add_group(std::vector<code_line>& code, const std::vector<cell_group>& groups, std::size_t g,
               const maze_plan& plan, bool band_mark) {
    const cell_group& group = groups[g];
    code_line start;
    start.label = group_label(g);
    start.comment = std::to_string(group.cells.size()) + " cells from row " +
                    std::to_string(group.cells.front()->row);
    code.push_back(start);
    if (band_mark) {
        code.push_back(instruction(z80::ld_hl_nn, std::to_string(band_mark_time(group.band)), 0,
                                   "the band's mark: the beam has drawn it then"));
        code.push_back(instruction(z80::call_nn, "band_mark"));
    }
    const std::string done = std::string("g").append(std::to_string(g)).append("_done");
    add_decision(code, g, plan.shapes[static_cast<std::size_t>(group.shape)], plan, done);
    code.push_back(labelled(done, instruction(z80::ld_hl_nn, "lasts", static_cast<int32_t>(3 * g),
                                              "where its last outcome is kept")));
    code.push_back(instruction(z80::call_nn, "group_tail"));
}

}  // namespace

std::vector<code_line> group_code(const std::vector<cell_group>& groups, std::size_t g,
                                  const maze_plan& plan) {
    std::vector<code_line> code;
    add_group(code, groups, g, plan, false);  // a 128K's show does not wait for the beam
    if (groups[g].far) {
        code.push_back(instruction(z80::ld_hl_nn, group_far_label(g), 0, "the group's far cells"));
        code.push_back(instruction(z80::call_nn, "compose_far"));
    }
    return code;
}

std::vector<code_line> bank_code(const std::vector<int32_t>& banks) {
    std::vector<code_line> code;
    for (const int32_t bank : banks) {
        code.push_back(with_register(z80::ld_r_n, 'a'));
        code.back().byte = bank;
        code.push_back(instruction(z80::call_nn, "compose_bank"));
        code.push_back(instruction(z80::call_nn, bank_label(bank), 0, "its groups"));
    }
    code.push_back(labelled("groups_end", instruction(z80::ret)));
    return code;
}

std::string group_far_label(std::size_t group) { return "far_group_" + std::to_string(group); }
std::string bank_label(int32_t bank) { return "bank_" + std::to_string(bank); }

std::vector<code_line> decision_code(const std::vector<cell_group>& groups, const maze_plan& plan) {
    std::vector<code_line> code;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const cell_group& group = groups[g];
        add_group(code, groups, g, plan, g == 0 || groups[g - 1].band != group.band);
        // After a band's last group, its far cells.
        const bool band_ends = g + 1 == groups.size() || groups[g + 1].band != group.band;
        bool band_far = false;
        for (std::size_t k = g + 1; k-- > 0 && groups[k].band == group.band;)
            band_far = band_far || groups[k].far;
        if (band_ends && band_far) {
            code.push_back(instruction(z80::ld_hl_nn, far_groups_label(group.band), 0,
                                       "the band's far cells"));
            code.push_back(instruction(z80::call_nn, "compose_far"));
        }
    }
    code.push_back(labelled("groups_end", instruction(z80::ret)));
    return code;
}

std::map<std::string, std::size_t> place_code(std::vector<code_line>& code) {
    std::map<std::string, std::size_t> at;
    for (bool changed = true; changed;) {
        at.clear();
        std::size_t offset = 0;
        for (const code_line& line : code) {
            if (!line.label.empty()) at[line.label] = offset;
            offset += line.size();
        }
        changed = false;
        offset = 0;
        for (code_line& line : code) {
            if (line.jump != code_line::jump_kind::none && line.is_short) {
                const int64_t distance = static_cast<int64_t>(at.at(line.target)) -
                                         static_cast<int64_t>(offset + line.size());
                if (distance < -128 || distance > 127) {
                    line.is_short = false;  // lines only grow, so this ends
                    changed = true;
                }
            }
            offset += line.size();
        }
    }
    return at;
}

}  // namespace vistrel
