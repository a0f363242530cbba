// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_source.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/error.h"
#include "zx/assembled/maze.h"
#include "zx/pasmo_source.h"
#include "zx/spectrum_screen.h"
#include "zx/z80_instructions.h"

namespace vistrel {
namespace {

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0%0*Xh", digits, value);
    return text;
}

// The program's bytes and its source, written side by side.
class program_writer {
  public:
    explicit program_writer(uint16_t origin) : address_(origin) {}

    uint16_t address() const { return address_; }
    void text(const std::string& text) { source_ += text; }
    void label(const std::string& name, const std::string& comment = "") {
        line(name + ":", comment);
    }
    void instruction(const std::string& text, const std::vector<uint8_t>& bytes,
                     const std::string& comment = "") {
        for (uint8_t b : bytes) put(b);
        line("        " + text, comment);
    }
    void bytes_line(const std::vector<uint8_t>& values, const std::string& comment = "") {
        std::string text = "        defb ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += ',';
            text += std::to_string(values[i]);
            put(values[i]);
        }
        line(text, comment);
    }
    void words_line(const std::vector<std::pair<std::string, uint16_t>>& values,
                    const std::string& comment = "") {
        std::string text = "        defw ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += ", ";
            text += values[i].first;
            put(static_cast<uint8_t>(values[i].second & 0xFF));
            put(static_cast<uint8_t>(values[i].second >> 8));
        }
        line(text, comment);
    }
    void padding(std::size_t bytes) {
        if (bytes > 0) bytes_line(std::vector<uint8_t>(bytes, 0), "(to its place)");
    }
    void raw(const uint8_t* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) put(bytes[i]);
    }

    std::vector<uint8_t> take_bytes() { return std::move(bytes_); }
    std::string take_source() { return std::move(source_); }

  private:
    void put(uint8_t b) {
        bytes_.push_back(b);
        ++address_;
    }
    void line(std::string text, const std::string& comment) {
        if (!comment.empty()) {
            if (text.size() < 40)
                text.resize(40, ' ');
            else
                text += ' ';
            text += "; " + comment;
        }
        source_ += text + "\n";
    }

    uint16_t address_;
    std::vector<uint8_t> bytes_;
    std::string source_;
};

uint16_t address_of(const placed_maze& maze, const std::string& name) {
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
        return static_cast<uint16_t>(std::stoul(name));
    return maze.symbols.at(name);
}
std::pair<std::string, uint16_t> word_of(const placed_maze& maze, const std::string& name,
                                         int32_t offset = 0) {
    return {offset == 0 ? name : name + " + " + std::to_string(offset),
            static_cast<uint16_t>(address_of(maze, name) + offset)};
}

std::string partials_label(std::size_t group, int32_t outcome) {
    return "partials_" + std::to_string(group) + "_" + std::to_string(outcome);
}

// How a cell's outcome goes into its group's record.
enum class cell_kind { partial, paper, inline_ink, shared_ink };

cell_kind kind_of(const placed_maze& maze, const plan_outcome& o) {
    if (o.partial) return cell_kind::partial;
    if (o.ink == no_cell_bytes) return cell_kind::paper;
    return maze.pattern_of.count(o.ink) ? cell_kind::shared_ink : cell_kind::inline_ink;
}

// The cell's screen address, with its attribute's index where attributes are written.
uint16_t cell_address(const placed_maze& maze, const plan_cell& cell, const plan_outcome& o) {
    const uint16_t a = display_address(cell.row, 0, cell.column);
    return maze.renderer.attributes
               ? static_cast<uint16_t>(a | maze.attribute_bits(o.attribute) << 8)
               : a;
}
std::pair<std::string, uint16_t> address_word(uint16_t a) { return {hex(a, 4), a}; }

bool has_partials(const placed_maze& maze, std::size_t g, int32_t outcome) {
    for (const plan_cell* cell : maze.groups[g].cells)
        if (cell->outcomes[static_cast<std::size_t>(outcome)].partial) return true;
    return false;
}

// The padding before a piece: in a game's source as the expression of the address that the
// assembly gives it.
void pad_piece(program_writer& w, const placed_maze& maze, const piece_shape& shape) {
    if (!maze.game) return w.padding(padding_at(shape, w.address()));
    if (shape.alignment == 1) return;
    // To the boundary, then the bytes that put the label where it lies modulo the boundary.
    const int a = shape.alignment;
    const std::string mask = std::to_string(a - 1);
    w.text("        defs (" + std::to_string(a) + " - ($ AND " + mask + ")) AND " + mask + "\n");
    const int after = ((shape.remainder - static_cast<int>(shape.label_offset)) % a + a) % a;
    if (after > 0) w.text("        defs " + std::to_string(after) + "\n");
}

}  // namespace

record_cost record_time(const placed_maze& maze, std::size_t g, int32_t outcome) {
    const auto o = static_cast<std::size_t>(outcome);
    int32_t counts[3] = {};  // paper, inline, shared
    int32_t bytes = 4;       // the counts and the time, which the show pops
    int32_t pattern_reads = 0;
    for (const plan_cell* cell : maze.groups[g].cells) {
        const plan_outcome& out = cell->outcomes[o];
        switch (kind_of(maze, out)) {
            case cell_kind::paper:
                ++counts[0];
                bytes += 2;
                break;
            case cell_kind::inline_ink:
                ++counts[1];
                bytes += 10;
                break;
            case cell_kind::shared_ink:
                ++counts[2];
                bytes += 4;
                if (address_of(maze, maze.pattern_name(out.ink)) < assembled::maze::MAZE_ORG)
                    pattern_reads += 8;
                break;
            case cell_kind::partial:
                break;
        }
    }
    const bool below = address_of(maze, record_label(g, outcome)) < assembled::maze::MAZE_ORG;
    return record_show_cost(counts[0], counts[1], counts[2], maze.renderer.attributes,
                            (below ? bytes : 0) + pattern_reads);
}

namespace {

void write_piece(program_writer& w, const placed_maze& maze, const data_piece& piece) {
    pad_piece(w, maze, shape_of(maze, piece));
    switch (piece.what) {
        case data_piece::kind::pattern: {
            const cell_bytes& b = maze.patterns[piece.index];
            w.label(label_of(piece));
            w.bytes_line(std::vector<uint8_t>(b.begin(), b.end()));
            return;
        }
        case data_piece::kind::partial_cells: {
            w.label(label_of(piece), "cells that the far layers finish");
            for (const plan_cell* cell : maze.groups[piece.index].cells) {
                const plan_outcome& o = cell->outcomes[static_cast<std::size_t>(piece.outcome)];
                if (!o.partial) continue;
                const bool nothing = o.coverage == no_cell_bytes;
                w.words_line({word_of(maze, far_cell_label(static_cast<std::size_t>(cell->far))),
                              word_of(maze, nothing ? "0" : maze.pattern_name(o.ink)),
                              word_of(maze, nothing ? "0" : maze.pattern_name(o.coverage))},
                             "row " + std::to_string(cell->row) + ", column " +
                                 std::to_string(cell->column));
            }
            w.words_line({{"0", 0}});
            return;
        }
        case data_piece::kind::record: {
            const std::size_t g = piece.index;
            const auto o = static_cast<std::size_t>(piece.outcome);
            if (maze.groups[g].far)
                w.words_line({word_of(maze, has_partials(maze, g, piece.outcome)
                                                ? partials_label(g, piece.outcome)
                                                : "0")},
                             "its partial cells");
            std::vector<const plan_cell*> paper, inlined, shared;
            for (const plan_cell* cell : maze.groups[g].cells) {
                const cell_kind kind = kind_of(maze, cell->outcomes[o]);
                if (kind == cell_kind::paper) paper.push_back(cell);
                if (kind == cell_kind::inline_ink) inlined.push_back(cell);
                if (kind == cell_kind::shared_ink) shared.push_back(cell);
            }
            w.label(label_of(piece));
            const record_cost cost = record_time(maze, g, piece.outcome);
            w.bytes_line({static_cast<uint8_t>(inlined.size()), static_cast<uint8_t>(shared.size()),
                          static_cast<uint8_t>(paper.size()), cost.byte},
                         "inline cells, shared cells, paper cells; the most time of its show");
            for (std::size_t first = 0; first < paper.size(); first += 8) {
                std::vector<std::pair<std::string, uint16_t>> words;
                for (std::size_t k = first; k < paper.size() && k < first + 8; ++k)
                    words.push_back(
                        address_word(cell_address(maze, *paper[k], paper[k]->outcomes[o])));
                w.words_line(words, first == 0 ? "paper" : "");
            }
            for (const plan_cell* cell : inlined) {
                w.words_line({address_word(cell_address(maze, *cell, cell->outcomes[o]))},
                             "row " + std::to_string(cell->row) + ", column " +
                                 std::to_string(cell->column));
                const cell_bytes& b = cell->outcomes[o].ink;
                w.bytes_line(std::vector<uint8_t>(b.begin(), b.end()));
            }
            for (const plan_cell* cell : shared)
                w.words_line({address_word(cell_address(maze, *cell, cell->outcomes[o])),
                              word_of(maze, maze.pattern_name(cell->outcomes[o].ink))},
                             "row " + std::to_string(cell->row) + ", column " +
                                 std::to_string(cell->column));
            return;
        }
        case data_piece::kind::far_cell: {
            const plan_far_cell& cell = maze.plan.far_cells[piece.index];
            w.label(label_of(piece),
                    "row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column));
            w.words_line({address_word(display_address(cell.row, 0, cell.column))});
            w.bytes_line(std::vector<uint8_t>(8, 0), "its bytes, as composed");
            for (const plan_layer& layer : cell.layers) {
                const bool whole = layer.coverage == full_cell_bytes;
                const maze_block& at = maze.plan.blocks[static_cast<std::size_t>(layer.block)];
                w.bytes_line({static_cast<uint8_t>(layer.block + 1),
                              static_cast<uint8_t>(layer.value | (whole ? 0x80 : 0))},
                             "block (" + std::to_string(at.d) + ", " + std::to_string(at.j) + ")" +
                                 (whole ? ", all of the cell" : ""));
                std::vector<std::pair<std::string, uint16_t>> words{
                    word_of(maze, maze.pattern_name(layer.ink))};
                if (!whole) words.push_back(word_of(maze, maze.pattern_name(layer.coverage)));
                w.words_line(words);
            }
            w.bytes_line({0});
            return;
        }
        case data_piece::kind::far_groups: {
            w.label(label_of(piece));
            std::vector<std::pair<std::string, uint16_t>> words;
            for (std::size_t g = 0; g < maze.groups.size(); ++g)
                if (maze.groups[g].far && maze.groups[g].band == static_cast<int32_t>(piece.index))
                    words.push_back(word_of(maze, "lasts", static_cast<int32_t>(3 * g)));
            words.push_back({"0", 0});
            w.words_line(words);
            return;
        }
        case data_piece::kind::group_far:
            w.label(label_of(piece));
            w.words_line({word_of(maze, "lasts", static_cast<int32_t>(3 * piece.index)), {"0", 0}});
            return;
    }
}

// The heading, and the pieces below the renderer after the jump to its start, ending where it
// begins.
void write_opening(program_writer& w, const placed_maze& maze) {
    w.text(
        "; A walkable maze for a 48K Spectrum, written by vistrel from its faces and a map.\n"
        "; pasmo assembles it into the program's bytes: load them at " +
        hex(maze.origin, 4) +
        " and start there\n"
        "; (for example pasmo --tapbas maze.asm maze.tap for a tape with a BASIC loader).\n\n");
    if (maze.lower.empty()) return;
    w.text(
        "; The data that does not fit above the renderer comes first, after a jump to the "
        "start.\n");
    w.instruction("org " + hex(maze.origin, 4), {});
    std::vector<uint8_t> jump = opcode_bytes(z80::jp_nn);
    jump.insert(jump.end(), {static_cast<uint8_t>(assembled::maze::start & 0xFF),
                             static_cast<uint8_t>(assembled::maze::start >> 8)});
    w.instruction(instruction_text(z80::jp_nn, {"start"}), jump);
    for (const data_piece& piece : maze.lower) write_piece(w, maze, piece);
    w.padding(assembled::maze::MAZE_ORG - w.address());
    w.text("\n");
}

// The header of the views' data, which the renderer reads at maze_data.
void write_header(program_writer& w, const placed_maze& maze) {
    const maze_map& map = maze.map;
    const maze_plan& plan = maze.plan;
    w.text("\n; The views' data: made from the faces and the map.\n");
    w.bytes_line({static_cast<uint8_t>(map.width), static_cast<uint8_t>(map.height)},
                 "the map's columns and rows");
    w.bytes_line({static_cast<uint8_t>(map.start_x), static_cast<uint8_t>(map.start_y),
                  static_cast<uint8_t>(map.start_facing)},
                 "the start: column, row, facing (0 north ... 3 west)");
    w.bytes_line({static_cast<uint8_t>(plan.rows.size())}, "rows of blocks");
    w.bytes_line({plan.open_attribute, maze.attribute_bits(plan.open_attribute),
                  maze.attribute_bits(plan.wall_attribute)},
                 "the open attribute; the attribute indices of an open cell and a wall's");
    const std::size_t groups = maze.groups.size();
    w.words_line({{std::to_string(groups), static_cast<uint16_t>(groups)}}, "groups of cells");
    w.words_line({word_of(maze, "map"), word_of(maze, "rows"), word_of(maze, "lasts"),
                  word_of(maze, "show_list"),
                  word_of(maze, maze.renderer.attributes ? "attribute_values" : "0")});
}

// One line of the decision code, its operand's address, byte or displacement resolved.
void write_code_line(program_writer& w, const placed_maze& maze, const code_line& line) {
    if (!line.label.empty()) w.label(line.label, line.size() == 0 ? line.comment : "");
    const z80_instruction* form = line.instruction();
    if (form == nullptr) return;
    std::vector<uint8_t> bytes =
        opcode_bytes(*form, line.register_name ? register_code(line.register_name) : 0);
    std::string operand;
    if (line.jump != code_line::jump_kind::none) {
        operand = line.target;
        const uint16_t target = address_of(maze, line.target);
        if (line.is_short) {
            const int32_t distance = target - (w.address() + form->size);
            bytes.push_back(static_cast<uint8_t>(distance & 0xFF));
        } else {
            bytes.insert(bytes.end(),
                         {static_cast<uint8_t>(target & 0xFF), static_cast<uint8_t>(target >> 8)});
        }
    } else if (!line.symbol.empty()) {
        operand =
            line.offset == 0 ? line.symbol : line.symbol + " + " + std::to_string(line.offset);
        const uint16_t value = static_cast<uint16_t>(address_of(maze, line.symbol) + line.offset);
        bytes.insert(bytes.end(),
                     {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
    } else if (line.byte >= 0) {
        operand = std::to_string(line.byte);
        bytes.push_back(static_cast<uint8_t>(line.byte));
    } else if (line.register_name) {
        operand = std::string(1, line.register_name);
    }
    const std::string text =
        operand.empty() ? instruction_text(*form, {})
        : line.register_name && line.byte >= 0
            ? instruction_text(*form, {std::string(1, line.register_name), operand})
            : instruction_text(*form, {operand});
    w.instruction(text, bytes, line.jump == code_line::jump_kind::none ? line.comment : "");
}

// The map, a byte a cell, each row with its picture; the rows of blocks; the attributes.
void write_map(program_writer& w, const placed_maze& maze) {
    const maze_map& map = maze.map;
    w.text("\n; The map: a byte per cell, 0 open, else the face of its wall, 32 to a row.\n");
    w.label("map");
    for (int32_t y = 0; y < map.height; ++y) {
        std::vector<uint8_t> row(maze_map_stride, 1);
        std::string picture;
        for (int32_t x = 0; x < map.width; ++x) {
            const uint8_t face = map.face_at(x, y);
            row[static_cast<std::size_t>(x)] = face;
            picture += face == 0 ? '.' : face == 1 ? '#' : static_cast<char>('0' + face);
        }
        w.bytes_line(row, picture);
    }
    w.text("\n; The rows of blocks: the depth, the first column, the columns.\n");
    w.label("rows");
    for (const maze_plan::block_row& row : maze.plan.rows)
        w.bytes_line({static_cast<uint8_t>(row.d), static_cast<uint8_t>(row.first),
                      static_cast<uint8_t>(row.count)});
    if (!maze.renderer.attributes || maze.game) return;
    w.text("\n; The attribute of each index.\n");
    w.label("attribute_values");
    std::vector<uint8_t> values(maze_attribute_indices, 0);
    for (const uint8_t a : maze.attribute_values) values[maze.attribute_bits(a)] = a;
    for (std::size_t first = 0; first < values.size(); first += 8)
        w.bytes_line(std::vector<uint8_t>(values.begin() + static_cast<std::ptrdiff_t>(first),
                                          values.begin() + static_cast<std::ptrdiff_t>(first + 8)));
}

// The tables after the program, named for the source, and its end.
void write_tables(program_writer& w, const placed_maze& maze) {
    w.text("\n; The tables after the program.\n");
    w.text("lasts   equ $               ; per group: its last outcome, the view it came in\n");
    w.text("show_list equ lasts + " + std::to_string(3 * maze.groups.size()) +
           " ; the records to show, ending with 0\n");
    w.text("tables_end equ show_list + " +
           std::to_string(2 * maze.groups.size() + 2 * maze.plan.far_cells.size() + 2) + "\n");
    // Beyond the end of the memory the address wraps round below the renderer.
    w.text(
        "        if tables_end > MAZE_END\n"
        "        .error \"the maze's tables reach past MAZE_END: its data does not fit there\"\n"
        "        endif\n"
        "        if tables_end < MAZE_ORG\n"
        "        .error \"the maze's tables reach past MAZE_END and the end of the memory\"\n"
        "        endif\n");
    w.text("\n        end start\n");
}

// The names of the map that a game uses: the door's map byte, the map's size and its start.
void write_game_constants(program_writer& w, const placed_maze& maze) {
    const maze_map& map = maze.map;
    w.text("\n; The map's constants for the game.\n");
    w.text("maze_door equ " + std::to_string(maze_door_face) + "          ; a door's map byte\n");
    w.text("maze_map_width equ " + std::to_string(map.width) + "\n");
    w.text("maze_map_height equ " + std::to_string(map.height) + "\n");
    w.text("maze_start_x equ " + std::to_string(map.start_x) + "\n");
    w.text("maze_start_y equ " + std::to_string(map.start_y) + "\n");
    w.text("maze_start_facing equ " + std::to_string(static_cast<int>(map.start_facing)) +
           "     ; 0 north, 1 east, 2 south, 3 west\n");
    w.text("maze_open_attribute equ " + std::to_string(maze.plan.open_attribute) +
           "   ; of the window's cells where no wall shows\n");
}

// A game's tables: the attributes' page where they are written, then each group's last outcome,
// the show list and the blocks' map bytes on a page of their own; the memory they reach checked.
void write_game_tables(program_writer& w, const placed_maze& maze) {
    if (maze.renderer.attributes) {
        w.text("\n; The attribute of each index, on a page of its own.\n");
        w.text("        defs (256 - ($ AND 255)) AND 255\n");
        w.label("attribute_page");
        std::vector<uint8_t> values(maze_attribute_indices, 0);
        for (const uint8_t a : maze.attribute_values) values[maze.attribute_bits(a)] = a;
        for (std::size_t first = 0; first < values.size(); first += 8)
            w.bytes_line(
                std::vector<uint8_t>(values.begin() + static_cast<std::ptrdiff_t>(first),
                                     values.begin() + static_cast<std::ptrdiff_t>(first + 8)));
        w.text("ATTRIBUTE_VALUES equ attribute_page\n");
        w.text("attribute_values equ attribute_page\n");
    }
    if (maze.for_c) {
        w.text("\n; The tables after the data, which the renderer fills.\n");
        w.label("lasts", "per group: its last outcome, the view it came in");
        w.text("        defs " + std::to_string(3 * maze.groups.size()) + "\n");
        w.label("show_list", "the records to show, ending with 0");
        w.text("        defs " +
               std::to_string(2 * maze.groups.size() + 2 * maze.plan.far_cells.size() + 2) + "\n");
        w.text("        defs (256 - ($ AND 255)) AND 255\n");
        w.label("BLOCKS", "the blocks' map bytes at BLOCKS + 1 on");
        w.text("        defs 255\n");
        w.label("maze_end", "the first byte after all that the renderer takes");
        return;
    }
    w.text(
        "\n; The tables after the data, which the renderer fills: not among the bytes.\n"
        "lasts   equ $               ; per group: its last outcome, the view it came in\n");
    w.text("show_list equ lasts + " + std::to_string(3 * maze.groups.size()) +
           " ; the records to show, ending with 0\n");
    w.text("tables_end equ show_list + " +
           std::to_string(2 * maze.groups.size() + 2 * maze.plan.far_cells.size() + 2) + "\n");
    w.text("BLOCKS  equ (tables_end + 255) AND 0FF00h ; the blocks' map bytes at BLOCKS + 1 on\n");
    w.text("maze_end equ BLOCKS + 255     ; the first byte after all that the renderer takes\n");
    w.text(
        "        if BLOCKS < maze_compose\n"
        "        .error \"the maze's tables reach past the end of the memory\"\n"
        "        endif\n"
        "        if defined maze_limit\n"
        "        if maze_end > maze_limit\n"
        "        .error \"the maze's tables reach past maze_limit: maze_end is beyond it\"\n"
        "        endif\n"
        "        endif\n");
}

// The renderer's text without the parts under MAZE_PROGRAM (and the line that defines it).
std::string without_program_parts(const std::string& text) {
    std::string out;
    int depth = 0;  // of the conditions within a part left out
    std::size_t at = 0;
    const auto first_word = [](const std::string& line) {
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos) return std::string();
        std::size_t e = line.find_first_of(" \t;\r\n", b);
        std::string word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return word;
    };
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        at = end;
        const std::string word = first_word(line);
        if (depth == 0) {
            if (word == "if" && line.find("MAZE_PROGRAM") != std::string::npos) {
                depth = 1;
                continue;
            }
            if (line.rfind("MAZE_PROGRAM", 0) == 0) continue;
            out += line;
            continue;
        }
        if (word == "if") ++depth;
        if (word == "endif") --depth;
    }
    return out;
}

bool identifier_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identifier_part(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every label, constant and macro that the source defines (and `extra`) renamed to begin with
// the prefix; comments and strings left as they are.
std::string with_prefix(const std::string& text, const std::string& prefix,
                        const std::vector<std::string>& extra) {
    std::set<std::string> defined(extra.begin(), extra.end());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::size_t k = at;
        if (k < end && identifier_start(text[k])) {
            while (k < end && identifier_part(text[k])) ++k;
            const std::string name = text.substr(at, k - at);
            std::size_t after = text.find_first_not_of(" \t", k);
            std::string next;
            if (after != std::string::npos && after < end) {
                std::size_t e = after;
                while (e < end && identifier_part(text[e])) ++e;
                next = text.substr(after, e - after);
                for (char& c : next)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            if ((k < end && text[k] == ':') || next == "equ" || next == "macro" || next == "defl")
                defined.insert(name);
        }
        at = end + 1;
    }
    // A name of the renderer's own whose prefixed form is one of the game's names
    // ("map_width" and "maze_map_width") takes "data_" after the prefix.
    const auto renamed = [&](const std::string& name) {
        if (name.rfind("maze_", 0) == 0) return prefix + name.substr(5);
        return defined.count("maze_" + name) ? prefix + "data_" + name : prefix + name;
    };
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ';') {
            const std::size_t end = text.find('\n', i);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            out.append(text, i, stop - i);
            i = stop;
        } else if (c == '"') {
            const std::size_t end = text.find('"', i + 1);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
            out.append(text, i, stop - i);
            i = stop;
        } else if (identifier_start(c) && (i == 0 || !identifier_part(text[i - 1]))) {
            std::size_t k = i;
            while (k < text.size() && identifier_part(text[k])) ++k;
            const std::string name = text.substr(i, k - i);
            out += defined.count(name) ? renamed(name) : name;
            i = k;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number, its hexadecimal letters with it.
            std::size_t k = i;
            while (k < text.size() && identifier_part(text[k])) ++k;
            out.append(text, i, k - i);
            i = k;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string placed_maze::pattern_name(const cell_bytes& bytes) const {
    return pattern_label(pattern_of.at(bytes));
}

uint8_t placed_maze::attribute_bits(uint8_t attribute) const {
    if (!renderer.attributes) return 0;
    for (std::size_t k = 0; k < attribute_values.size(); ++k)
        if (attribute_values[k] == attribute)
            return static_cast<uint8_t>(k < 8 ? k : 0x20 + (k - 8));
    throw error("the maze's layout has no index for attribute " + std::to_string(attribute));
}

std::string label_of(const data_piece& piece) {
    switch (piece.what) {
        case data_piece::kind::pattern:
            return pattern_label(piece.index);
        case data_piece::kind::partial_cells:
            return partials_label(piece.index, piece.outcome);
        case data_piece::kind::record:
            return record_label(piece.index, piece.outcome);
        case data_piece::kind::far_cell:
            return far_cell_label(piece.index);
        case data_piece::kind::far_groups:
            return far_groups_label(static_cast<int32_t>(piece.index));
        case data_piece::kind::group_far:
            return group_far_label(piece.index);
    }
    return "";
}

piece_shape shape_of(const placed_maze& maze, const data_piece& piece) {
    switch (piece.what) {
        case data_piece::kind::pattern:
            return {8, 8, 0, 0};
        case data_piece::kind::partial_cells: {
            std::size_t size = 2;
            for (const plan_cell* cell : maze.groups[piece.index].cells)
                size += cell->outcomes[static_cast<std::size_t>(piece.outcome)].partial ? 6 : 0;
            return {size, 1, 0, 0};
        }
        case data_piece::kind::record: {
            const std::size_t before = maze.groups[piece.index].far ? 2 : 0;
            std::size_t size = before + 4;
            for (const plan_cell* cell : maze.groups[piece.index].cells) {
                const cell_kind kind =
                    kind_of(maze, cell->outcomes[static_cast<std::size_t>(piece.outcome)]);
                size += kind == cell_kind::paper        ? 2
                        : kind == cell_kind::inline_ink ? 10
                        : kind == cell_kind::shared_ink ? 4
                                                        : 0;
            }
            return {size, 2, 0, before};
        }
        case data_piece::kind::far_cell: {
            std::size_t size = 10 + 1;
            for (const plan_layer& layer : maze.plan.far_cells[piece.index].layers)
                size += layer.coverage == full_cell_bytes ? 4 : 6;
            return {size, 2, 1, 0};
        }
        case data_piece::kind::far_groups: {
            std::size_t size = 2;
            for (const cell_group& group : maze.groups)
                if (group.far && group.band == static_cast<int32_t>(piece.index)) size += 2;
            return {size, 1, 0, 0};
        }
        case data_piece::kind::group_far:
            return {4, 1, 0, 0};
    }
    return {0, 1, 0, 0};
}

std::size_t padding_at(const piece_shape& shape, uint32_t address) {
    const uint32_t label = address + static_cast<uint32_t>(shape.label_offset);
    const uint32_t a = static_cast<uint32_t>(shape.alignment);
    return (static_cast<uint32_t>(shape.remainder) + a - label % a) % a;
}

namespace {

// A game's renderer in pasmo's syntax, its labels not yet given the prefix.
std::string game_source(const placed_maze& maze) {
    program_writer w(0);
    w.text("MAZE_ATTRIBUTES equ " + std::string(maze.renderer.attributes ? "1" : "0") +
           "         ; the variant that writes the cells' attributes\n");
    w.text("MAZE_128        equ 0         ; a game's renderer is the 48K's\n");
    w.text(without_program_parts(
        std::string(assembled::maze::source_text, sizeof assembled::maze::source_text)));
    write_header(w, maze);
    w.text("\n; compose_groups: each group's decision, then whether its outcome changed.\n");
    for (const code_line& line : maze.code) write_code_line(w, maze, line);
    write_map(w, maze);
    w.text("\n; The patterns, the records of the outcomes and the far cells.\n");
    for (const data_piece& piece : maze.upper) write_piece(w, maze, piece);
    write_game_tables(w, maze);
    write_game_constants(w, maze);
    return w.take_source();
}

std::string upper_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

maze_c_files maze_c_source(const placed_maze& maze, const std::string& prefix,
                           const std::string& header) {
    std::string pasmo = game_source(maze);
    // A page's number as sdas takes it of a label in a relocatable area: its high byte.
    for (const char* table : {"BLOCKS", "ATTRIBUTE_VALUES"})
        for (std::size_t at; (at = pasmo.find(std::string(table) + " / 256")) != std::string::npos;)
            pasmo.replace(at, std::strlen(table) + 6, "HIGH " + std::string(table));
    pasmo = with_prefix(pasmo, prefix, {});
    sdas_translation translation;
    for (const char* name : {"x", "y", "facing", "map"}) translation.exported.insert(prefix + name);
    const std::string sdas = sdas_source(pasmo, translation);

    const std::string notice(
        "/* SPDX-License-Identifier: GPL-3.0-or-later WITH AdditionRef-Vistrel-output-exception\n"
        " * Copyright (C) 2026 Vistrel developers.\n"
        " * Part of Vistrel, under the GNU General Public License, version 3 or any later "
        "version,\n"
        " * with the Vistrel Output Exception (LICENSE.exception), an additional permission under\n"
        " * section 7: you may use, change and distribute this routine, and whatever Vistrel "
        "writes\n"
        " * with it, in a game or any other work, under terms of your choice.\n */\n");
    maze_c_files out;
    out.c =
        notice +
        "/* The maze renderer and its views' data for a game in C, written by vistrel from its\n"
        " * faces and a map, in SDCC's assembler syntax: docs/maze.md tells what a game uses of\n"
        " * it. They lie in the area _MAZE, which the game's link places on a page boundary\n"
        " * (sdcc ... -Wl-b_MAZE=0x9000); its tables follow its data there. Compile it with\n"
        " * sdcc -mz80 -c. */\n\n#include \"" +
        header + "\"\n\nvoid " + prefix + "renderer(void) __naked\n{\n    __asm__(\n";
    std::string body = "\t.area _MAZE\n" + sdas + "\t.area _CODE\n";
    // The C functions: SDCC's frame pointer IX, and IY, kept around the renderer's entries.
    for (const char* entry : {"compose", "show", "reset"})
        body += "_" + prefix + entry + "::\n\tpush\tix\n\tpush\tiy\n\tcall\t" + prefix + entry +
                "\n\tpop\tiy\n\tpop\tix\n\tret\n";
    std::size_t at = 0;
    while (at < body.size()) {
        std::size_t end = body.find('\n', at);
        if (end == std::string::npos) end = body.size();
        std::string line;
        for (std::size_t k = at; k < end; ++k) {
            const char c = body[k];
            if (c == '\\' || c == '"')
                line += std::string("\\") + c;
            else if (c == '\t')
                line += "\\t";
            else
                line += c;
        }
        out.c += "        \"" + line + "\\n\"\n";
        at = end + 1;
    }
    out.c += "    );\n}\n";

    const std::string guard = upper_case(prefix) + "H";
    const std::string p = upper_case(prefix);
    const maze_map& map = maze.map;
    out.h = notice + "/* What a C game uses of the maze renderer (docs/maze.md). */\n#ifndef " +
            guard + "\n#define " + guard + "\n\n" +
            "/* The player: the cell's column and row, the facing (0 north, 1 east, 2 south, 3 "
            "west). */\n"
            "extern unsigned char " +
            prefix + "x, " + prefix + "y, " + prefix + "facing;\n" +
            "/* The map: a byte a cell, 32 to a row: 0 open, a wall's face, " + p +
            "DOOR, an object's letter. */\n"
            "extern unsigned char " +
            prefix + "map[];\n\n" +
            "/* The view composed from the player and the map, in the renderer's memory. */\n"
            "void " +
            prefix + "compose(void);\n" +
            "/* The window's cells that changed, written on the screen: call it after a halt. */\n"
            "void " +
            prefix + "show(void);\n" +
            "/* The screen forgotten: the next show writes every cell of the window. */\n"
            "void " +
            prefix + "reset(void);\n\n" + "#define " + p + "DOOR " +
            std::to_string(maze_door_face) + "\n" + "#define " + p + "MAP_WIDTH " +
            std::to_string(map.width) + "\n" + "#define " + p + "MAP_HEIGHT " +
            std::to_string(map.height) + "\n" + "#define " + p + "START_X " +
            std::to_string(map.start_x) + "\n" + "#define " + p + "START_Y " +
            std::to_string(map.start_y) + "\n" + "#define " + p + "START_FACING " +
            std::to_string(static_cast<int>(map.start_facing)) + "\n" + "#define " + p +
            "OPEN_ATTRIBUTE " + std::to_string(maze.plan.open_attribute) + "\n\n#endif\n";
    return out;
}

namespace {

std::string maze_include_text(const placed_maze& maze, const std::string& prefix) {
    program_writer w(0);
    w.text(
        "; The maze renderer and its views' data for a game to include, written by vistrel from\n"
        "; its faces and a map; docs/maze.md tells what a game uses of it. It needs no ORG of its\n"
        "; own: its bytes go where the game includes it, its tables after them up to maze_end,\n"
        "; which pasmo checks against maze_limit where the game defines it first.\n\n");
    w.text(game_source(maze));
    return with_prefix(w.take_source(), prefix, {"maze_limit"});
}

}  // namespace

std::string maze_include_source(const placed_maze& maze, const std::string& prefix) {
    return maze_include_text(maze, prefix);
}

void write_maze_program(const placed_maze& maze, std::vector<uint8_t>& bytes, std::string& source) {
    program_writer w(maze.origin);
    write_opening(w, maze);
    w.text("MAZE_ATTRIBUTES equ " + std::string(maze.renderer.attributes ? "1" : "0") +
           "         ; the variant that writes the cells' attributes\n");
    w.text("MAZE_128        equ 0         ; the 48K program\n");
    w.text(std::string(assembled::maze::source_text, sizeof assembled::maze::source_text));
    w.raw(maze.renderer.code.data(), maze.renderer.code.size());
    write_header(w, maze);
    w.text("\n; compose_groups: each group's decision, then whether its outcome changed.\n");
    for (const code_line& line : maze.code) write_code_line(w, maze, line);
    write_map(w, maze);
    w.text("\n; The patterns, the records of the outcomes and the far cells.\n");
    for (const data_piece& piece : maze.upper) write_piece(w, maze, piece);
    if (w.address() != address_of(maze, "lasts")) throw error("the maze's layout is out of step");
    write_tables(w, maze);
    bytes = w.take_bytes();
    source = w.take_source();
}

std::vector<std::pair<int32_t, std::vector<uint8_t>>> write_maze_banks(
    const placed_maze& maze, const std::map<int32_t, uint32_t>& ends) {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> banks;
    for (const placed_bank& bank : maze.banks) {
        const uint32_t start = bank_data_start(bank.bank);
        program_writer w(static_cast<uint16_t>(start));
        for (const code_line& line : bank.code) write_code_line(w, maze, line);
        for (const data_piece& piece : bank.pieces) write_piece(w, maze, piece);
        std::vector<uint8_t> bytes = w.take_bytes();
        if (start + bytes.size() != ends.at(bank.bank))
            throw error("the maze's layout is out of step");
        // From 0C000h: bank 7's screen, cleared, before its data.
        bytes.insert(bytes.begin(), start - maze_bank_start, 0);
        banks.emplace_back(bank.bank, std::move(bytes));
    }
    return banks;
}

}  // namespace vistrel
