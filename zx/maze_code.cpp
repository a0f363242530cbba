// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_code.h"

#include <utility>

namespace vistrel {
namespace {

constexpr std::size_t max_group_cells = 255;  // a count byte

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

}  // namespace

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

std::vector<code_line> decision_code(const std::vector<cell_group>& groups, const maze_plan& plan) {
    std::vector<code_line> code;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const cell_group& group = groups[g];
        code_line start;
        start.label = group_label(g);
        start.comment = std::to_string(group.cells.size()) + " cells from row " +
                        std::to_string(group.cells.front()->row);
        code.push_back(start);
        const std::string done = std::string("g").append(std::to_string(g)).append("_done");
        add_decision(code, g, plan.shapes[static_cast<std::size_t>(group.shape)], plan, done);
        code.push_back(
            labelled(done, instruction(z80::ld_hl_nn, "lasts", static_cast<int32_t>(3 * g),
                                       "where its last outcome is kept")));
        code.push_back(instruction(z80::call_nn, "group_tail"));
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
