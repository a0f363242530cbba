// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_layout.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/error.h"
#include "zx/assembled/maze.h"
#include "zx/maze_code.h"
#include "zx/maze_plan.h"
#include "zx/maze_renderer.h"
#include "zx/maze_source.h"
#include "zx/spectrum_program.h"
#include "zx/z80_instructions.h"

namespace vistrel {
namespace {

namespace renderer_symbols = assembled::maze;

// The lowest origin: that of the viewer's views (zx/viewer.asm).
constexpr uint16_t lowest_origin = views_below;
// What the program puts before the data below the renderer: a jump to its start.
constexpr std::size_t lower_jump = z80::jp_nn.size;
// A block's map byte lies at BLOCKS + 1 to BLOCKS + 254; a far layer's block byte of 0 ends
// its cell's layers.
constexpr std::size_t most_blocks = 254;
// The renderer keeps a cell's column and row in a byte each and takes a byte of 32 or more as
// outside the map: the blocks must not lie so far that they wrap into it.
constexpr int32_t farthest_block = 96;

// The attributes that the data names, the open one first.
std::vector<uint8_t> attributes_named(const maze_plan& plan) {
    std::vector<uint8_t> values{plan.open_attribute};
    const auto add = [&](uint8_t a) {
        if (std::find(values.begin(), values.end(), a) == values.end()) values.push_back(a);
    };
    add(plan.wall_attribute);
    for (const plan_cell& cell : plan.cells)
        for (const plan_outcome& o : cell.outcomes)
            if (!o.partial) add(o.attribute);
    return values;
}

// The patterns: the bytes that partial cells and far layers point to, and (`share_cells`) those
// that more than one cell of the records shows (a pointer of 2 bytes takes less than 8 bytes
// more than once, but the show takes longer to copy a pattern than its own bytes).
void find_patterns(placed_maze& maze, bool share_cells) {
    std::map<cell_bytes, int32_t> uses;
    const int32_t pointed = 1 << 20;
    for (const plan_cell& cell : maze.plan.cells)
        for (const plan_outcome& o : cell.outcomes) {
            if (o.partial) {
                if (o.coverage == no_cell_bytes) continue;
                uses[o.ink] += pointed;
                uses[o.coverage] += pointed;
            } else if (o.ink != no_cell_bytes && share_cells) {
                ++uses[o.ink];
            }
        }
    for (const plan_far_cell& cell : maze.plan.far_cells)
        for (const plan_layer& layer : cell.layers) {
            uses[layer.ink] += pointed;
            if (layer.coverage != full_cell_bytes) uses[layer.coverage] += pointed;
        }
    for (const auto& [bytes, count] : uses) {
        if (count < 2) continue;
        maze.pattern_of[bytes] = maze.patterns.size();
        maze.patterns.push_back(bytes);
    }
}

std::vector<data_piece> pieces_of(const placed_maze& maze) {
    std::vector<data_piece> pieces;
    for (std::size_t p = 0; p < maze.patterns.size(); ++p)
        pieces.push_back({data_piece::kind::pattern, p});
    std::vector<bool> band_far;
    for (std::size_t g = 0; g < maze.groups.size(); ++g) {
        const cell_group& group = maze.groups[g];
        const plan_shape& shape = maze.plan.shapes[static_cast<std::size_t>(group.shape)];
        for (int32_t o = 0; o < shape.outcomes; ++o) {
            pieces.push_back({data_piece::kind::record, g, o});
            bool partial = false;
            for (const plan_cell* cell : group.cells)
                partial = partial || cell->outcomes[static_cast<std::size_t>(o)].partial;
            if (partial) pieces.push_back({data_piece::kind::partial_cells, g, o});
        }
        if (static_cast<std::size_t>(group.band) >= band_far.size())
            band_far.resize(static_cast<std::size_t>(group.band) + 1);
        if (group.far) band_far[static_cast<std::size_t>(group.band)] = true;
    }
    for (std::size_t k = 0; k < maze.plan.far_cells.size(); ++k)
        pieces.push_back({data_piece::kind::far_cell, k});
    for (std::size_t b = 0; b < band_far.size(); ++b)
        if (band_far[b]) pieces.push_back({data_piece::kind::far_groups, b});
    return pieces;
}

// The most lateness of the show (show_lateness) over every move of the map: from every open
// cell and facing a turn either way, and a step forward and back where it is open. The list
// is the compose's: the record of every group whose outcome changed, then per band every far
// cell that the new outcome leaves to its far layers (the compose lists no more of them).
struct walk_late {
    int64_t most = std::numeric_limits<int64_t>::min();
    int32_t moves = 0, late_moves = 0;
    std::vector<maze_layout::move_lateness> each;
};
walk_late walk_lateness(const placed_maze& maze) {
    const maze_plan& plan = maze.plan;
    const maze_map& map = maze.map;
    std::vector<int32_t> bands;
    for (std::size_t g = 0; g < maze.groups.size(); ++g)
        if (g == 0 || maze.groups[g - 1].band != maze.groups[g].band)
            bands.push_back(maze.groups[g].band);
    // Each group's record times, by outcome.
    std::vector<std::vector<show_time>> times(maze.groups.size());
    for (std::size_t g = 0; g < maze.groups.size(); ++g) {
        const plan_shape& shape = plan.shapes[static_cast<std::size_t>(maze.groups[g].shape)];
        for (int32_t o = 0; o < shape.outcomes; ++o) {
            const record_cost cost = record_time(maze, g, o);
            times[g].push_back({cost.counted_least, cost.time.most});
        }
    }
    const auto outcomes = [&](int32_t x, int32_t y, facing f) {
        std::vector<uint8_t> bytes;
        for (const maze_block& b : plan.blocks) {
            const map_cell c = cell_ahead(x, y, f, b.d, b.j);
            bytes.push_back(map.face_at(c.x, c.y));
        }
        std::vector<int32_t> out;
        for (const cell_group& group : maze.groups)
            out.push_back(shape_outcome(plan.shapes[static_cast<std::size_t>(group.shape)], bytes));
        return out;
    };
    walk_late late;
    std::vector<show_entry> list;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x) {
            if (map.is_wall(x, y)) continue;
            for (int f = 0; f < 4; ++f) {
                const auto from = static_cast<facing>(f);
                const std::vector<int32_t> before = outcomes(x, y, from);
                std::vector<std::tuple<int32_t, int32_t, facing>> moves{
                    {x, y, static_cast<facing>((f + 1) % 4)},
                    {x, y, static_cast<facing>((f + 3) % 4)}};
                for (const int32_t d : {1, -1}) {
                    const map_cell c = cell_ahead(x, y, from, d, 0);
                    if (!map.is_wall(c.x, c.y)) moves.emplace_back(c.x, c.y, from);
                }
                for (const auto& [tx, ty, tf] : moves) {
                    const std::vector<int32_t> after = outcomes(tx, ty, tf);
                    list.clear();
                    for (std::size_t g = 0; g < maze.groups.size(); ++g) {
                        const cell_group& group = maze.groups[g];
                        if (after[g] != before[g])
                            list.push_back(
                                {group.band, times[g][static_cast<std::size_t>(after[g])]});
                        const bool band_ends =
                            g + 1 == maze.groups.size() || maze.groups[g + 1].band != group.band;
                        if (!band_ends) continue;
                        for (std::size_t k = g + 1; k-- > 0 && maze.groups[k].band == group.band;)
                            for (const plan_cell* cell : maze.groups[k].cells)
                                if (cell->outcomes[static_cast<std::size_t>(after[k])].partial)
                                    list.push_back({group.band, {}, true});
                    }
                    const int64_t l = show_lateness(bands, list, maze.renderer.attributes);
                    late.most = std::max(late.most, l);
                    ++late.moves;
                    late.late_moves += l > 0 ? 1 : 0;
                    late.each.push_back({x, y, from, tx, ty, tf, l});
                }
            }
        }
    return late;
}

// What a plan needs, laid out, or the bytes it needs and those free.
struct attempt {
    std::optional<maze_layout> layout;
    std::size_t needed = 0, free = 0;
};

// The banks that a 128K program's groups go into, in turn: the even ones, which the display
// does not slow down, first (2 and 5 are always in), bank 7 after its screen last.
constexpr int32_t data_banks[] = {0, 4, 6, 1, 3, 7};

// A group's pieces on a 128K: its records and partial cells, its far cells and its far group.
std::vector<data_piece> group_pieces(const placed_maze& maze, std::size_t g) {
    std::vector<data_piece> pieces;
    const cell_group& group = maze.groups[g];
    const plan_shape& shape = maze.plan.shapes[static_cast<std::size_t>(group.shape)];
    for (int32_t o = 0; o < shape.outcomes; ++o) {
        pieces.push_back({data_piece::kind::record, g, o});
        bool partial = false;
        for (const plan_cell* cell : group.cells)
            partial = partial || cell->outcomes[static_cast<std::size_t>(o)].partial;
        if (partial) pieces.push_back({data_piece::kind::partial_cells, g, o});
    }
    for (const plan_cell* cell : group.cells)
        if (cell->far >= 0)
            pieces.push_back({data_piece::kind::far_cell, static_cast<std::size_t>(cell->far)});
    if (group.far) pieces.push_back({data_piece::kind::group_far, g});
    return pieces;
}

// Lays out a bank from 0C000h: its code (the bank's label first, a RET last, its jumps made
// short where they reach), then its pieces. Returns where it ends; with `placed`, where its
// labels lie.
uint32_t place_bank(const placed_maze& maze, placed_bank& bank,
                    std::map<std::string, uint32_t>* placed = nullptr) {
    const std::map<std::string, std::size_t> at = place_code(bank.code);
    const uint32_t start = bank_data_start(bank.bank);
    uint32_t address = start;
    for (const code_line& line : bank.code) address += static_cast<uint32_t>(line.size());
    if (placed)
        for (const auto& [name, offset] : at)
            (*placed)[name] = start + static_cast<uint32_t>(offset);
    for (const data_piece& piece : bank.pieces) {
        const piece_shape shape = shape_of(maze, piece);
        const std::size_t pad = padding_at(shape, address);
        if (placed)
            (*placed)[label_of(piece)] = address + static_cast<uint32_t>(pad + shape.label_offset);
        address += static_cast<uint32_t>(pad + shape.size);
    }
    return address;
}

// The groups in the banks, group after group, each bank as full as it gets; false when they
// do not fit, with `needed` the bytes they take.
bool fill_banks(placed_maze& maze, std::size_t& needed) {
    const std::vector<cell_group>& groups = maze.groups;
    const auto empty_bank = [](int32_t bank) {
        placed_bank b{bank, {}, {}};
        code_line start;
        start.label = bank_label(bank);
        b.code.push_back(start);
        code_line back;
        back.form = &z80::ret;
        b.code.push_back(back);
        return b;
    };
    const auto add = [&](placed_bank& b, std::size_t g) {
        std::vector<code_line> code = group_code(groups, g, maze.plan);
        b.code.insert(b.code.end() - 1, code.begin(), code.end());
        for (const data_piece& piece : group_pieces(maze, g)) b.pieces.push_back(piece);
    };
    std::size_t next = 0;
    bool fits = true;
    needed = 0;
    placed_bank current = empty_bank(data_banks[0]);
    bool any = false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        placed_bank tried = current;
        add(tried, g);
        if (place_bank(maze, tried) <= maze_bank_end) {
            current = std::move(tried);
            any = true;
            continue;
        }
        // Into the next bank, where a group too big for a whole bank cannot go either.
        if (any) {
            needed += place_bank(maze, current) - bank_data_start(current.bank);
            maze.banks.push_back(std::move(current));
        }
        ++next;
        current = empty_bank(data_banks[std::min(next, std::size(data_banks) - 1)]);
        add(current, g);
        any = true;
        if (next >= std::size(data_banks) || place_bank(maze, current) > maze_bank_end)
            fits = false;
    }
    needed += place_bank(maze, current) - bank_data_start(current.bank);
    maze.banks.push_back(std::move(current));
    return fits;
}

// A game's renderer is laid out for the memory from 8000h (above the memory that the display
// slows down) to the end, its tables and the blocks' page among it; the game includes it where
// it likes, and the assembly checks where its tables end.
constexpr uint32_t game_memory_end = 0x10000;
constexpr std::size_t game_blocks_page = 256;

attempt lay_out_plan(const maze_scene& scene, const maze_plan& plan, bool share_cells,
                     maze_target target, const std::string& header_name) {
    const bool game = target != maze_target::program;
    attempt out;
    // A game's renderer is the 48K's.
    const bool machine_128 = scene.options.machine_128 && !game;
    const std::vector<cell_group> groups = group_cells(plan);
    const maze_renderer& renderer =
        assembled_maze_renderer(plan.attributes != plan_attributes::none, machine_128);
    std::vector<code_line> code;
    placed_maze maze{plan, groups, code, scene.map, renderer};
    if (renderer.attributes) {
        maze.attribute_values = attributes_named(plan);
        if (maze.attribute_values.size() > 16)
            throw error("the maze's cells take " + std::to_string(maze.attribute_values.size()) +
                        " attributes, more than the 16 its program tells apart");
    }
    find_patterns(maze, share_cells);
    // The groups' code: on a 48K all of it here; on a 128K in the banks, and here the code
    // that runs them bank by bank.
    std::size_t banked = 0;
    bool banks_fit = true;
    if (machine_128) {
        banks_fit = fill_banks(maze, banked);
        std::vector<int32_t> numbers;
        for (const placed_bank& bank : maze.banks) numbers.push_back(bank.bank);
        code = bank_code(numbers);
    } else {
        code = decision_code(groups, plan);
    }
    const std::map<std::string, std::size_t> code_at = place_code(code);

    maze_layout layout;
    maze_layout_sizes& sizes = layout.sizes;
    sizes.renderer = renderer.code.size();
    for (const code_line& line : code) sizes.decisions += line.size();
    sizes.map = maze_header_size + static_cast<std::size_t>(maze_map_stride * scene.map.height) +
                3 * plan.rows.size() + (renderer.attributes ? maze_attribute_indices : 0);
    // The show list: a word a group and a far cell, a band's mark (48K) or a bank's (128K) each,
    // and the end.
    int32_t bands = 0;
    for (std::size_t g = 0; g < groups.size() && !machine_128; ++g)
        bands += g == 0 || groups[g - 1].band != groups[g].band ? 1 : 0;
    sizes.tables =
        5 * groups.size() + 2 * plan.far_cells.size() + 2 * bands + 2 * maze.banks.size() + 2;
    sizes.banked = banked;
    for (const placed_bank& bank : maze.banks) {
        for (const code_line& line : bank.code) sizes.decisions += line.size();
        for (const data_piece& piece : bank.pieces)
            (piece.what == data_piece::kind::far_cell || piece.what == data_piece::kind::group_far
                 ? sizes.far
                 : sizes.cells) += shape_of(maze, piece).size;
    }

    // Upward from maze_data: the header, the code, the map, the rows and the attributes, the
    // pieces as far as they fit and the tables; the other pieces below 8000h. On a 128K the
    // pieces here are the patterns alone.
    std::size_t common_code = 0;
    for (const code_line& line : code) common_code += line.size();
    const uint32_t data_start = renderer.maze_data + common_code + sizes.map;
    const uint32_t upper_end = game ? game_memory_end - game_blocks_page - sizes.tables
                                    : renderer.tables_limit - sizes.tables;
    uint32_t upper_at = data_start, lower_at = lowest_origin + lower_jump;
    std::map<std::string, uint32_t> placed;
    std::vector<std::pair<data_piece, uint32_t>> lower;
    std::size_t pieces_size = 0;
    std::vector<data_piece> common = pieces_of(maze);
    if (machine_128)
        std::erase_if(common, [](const data_piece& piece) {
            return piece.what != data_piece::kind::pattern;
        });
    for (const data_piece& piece : common) {
        const piece_shape shape = shape_of(maze, piece);
        const std::size_t upper_pad = padding_at(shape, upper_at);
        std::size_t* part =
            piece.what == data_piece::kind::pattern ? &sizes.patterns
            : piece.what == data_piece::kind::far_cell || piece.what == data_piece::kind::far_groups
                ? &sizes.far
                : &sizes.cells;
        *part += shape.size;
        pieces_size += shape.size;
        if (game || upper_at + upper_pad + shape.size <= upper_end) {
            placed[label_of(piece)] =
                upper_at + static_cast<uint32_t>(upper_pad + shape.label_offset);
            upper_at += static_cast<uint32_t>(upper_pad + shape.size);
            maze.upper.push_back(piece);
            continue;
        }
        const std::size_t lower_pad = padding_at(shape, lower_at);
        lower.emplace_back(piece, lower_at + lower_pad + shape.label_offset);
        lower_at += static_cast<uint32_t>(lower_pad + shape.size);
        maze.lower.push_back(piece);
    }
    const std::size_t lower_free =
        game ? 0 : renderer_symbols::MAZE_ORG - lowest_origin - lower_jump;
    const std::size_t banks_free =
        machine_128 ? (std::size(data_banks) - 1) * (maze_bank_end - maze_bank_start) +
                          (maze_bank_end - maze_screen_bank_start)
                    : 0;
    if (game && upper_at > upper_end) {
        out.needed = upper_at - renderer.maze_data + sizes.tables + game_blocks_page;
        out.free = game_memory_end - renderer.maze_data;
        return out;
    }
    if (!banks_fit || upper_end < data_start || lower_at > renderer_symbols::MAZE_ORG) {
        // What the views take, and what the memory after the renderer (and the banks) holds.
        out.needed = common_code + banked + sizes.map + sizes.tables + pieces_size + lower_jump;
        out.free =
            renderer.tables_limit - renderer.maze_data + lower_free + lower_jump + banks_free;
        return out;
    }
    // The data below ends as near 8000h as its alignments let it: moved up by whole 8 bytes.
    const uint32_t moved = maze.lower.empty() ? 0 : (renderer_symbols::MAZE_ORG - lower_at) / 8 * 8;
    for (const auto& [piece, at] : lower) placed[label_of(piece)] = at + moved;
    maze.origin = maze.lower.empty() ? renderer_symbols::MAZE_ORG
                                     : static_cast<uint16_t>(lowest_origin + moved);
    sizes.below_8000h = maze.lower.empty() ? 0 : renderer_symbols::MAZE_ORG - maze.origin;
    sizes.free_above_8000h = upper_end - upper_at;
    sizes.free =
        sizes.free_above_8000h + (renderer_symbols::MAZE_ORG - lowest_origin) - sizes.below_8000h;
    if (machine_128) sizes.free += banks_free - banked;

    // Every symbol's address.
    std::map<std::string, uint16_t>& symbols = maze.symbols;
    const uint32_t code_start = renderer.compose_groups;
    for (const auto& [name, offset] : code_at)
        symbols[name] = static_cast<uint16_t>(code_start + offset);
    symbols["map"] = static_cast<uint16_t>(code_start + common_code);
    symbols["rows"] = static_cast<uint16_t>(symbols["map"] + maze_map_stride * scene.map.height);
    symbols["attribute_values"] = static_cast<uint16_t>(symbols["rows"] + 3 * plan.rows.size());
    for (const auto& [name, at] : placed) symbols[name] = static_cast<uint16_t>(at);
    symbols["lasts"] = static_cast<uint16_t>(upper_at);
    symbols["show_list"] = static_cast<uint16_t>(upper_at + 3 * groups.size());
    symbols["BLOCKS"] = renderer.blocks_at;
    symbols["group_tail"] = renderer.group_tail;
    symbols["compose_far"] = renderer.compose_far;
    symbols["compose_bank"] = renderer.compose_bank;
    symbols["band_mark"] = renderer.band_mark;
    std::map<int32_t, uint32_t> bank_ends;
    for (placed_bank& bank : maze.banks) {
        std::map<std::string, uint32_t> in_bank;
        bank_ends[bank.bank] = place_bank(maze, bank, &in_bank);
        for (const auto& [name, at] : in_bank) symbols[name] = static_cast<uint16_t>(at);
    }

    // A 128K shows into the screen that is not shown: no move can tear.
    if (!machine_128) {
        const walk_late late = walk_lateness(maze);
        layout.show_lateness = late.most;
        layout.walk_moves = late.moves;
        layout.late_moves = late.late_moves;
        layout.moves = late.each;
    }

    layout.origin = maze.origin;
    layout.groups = static_cast<int32_t>(groups.size());
    layout.far_cells = static_cast<int32_t>(plan.far_cells.size());
    layout.far_depth = plan.far_depth;
    layout.attributes = renderer.attributes;
    layout.machine_128 = machine_128;
    maze.game = game;
    maze.for_c = target == maze_target::c;
    if (target == maze_target::include) {
        layout.source = maze_include_source(maze, scene.label_prefix);
    } else if (target == maze_target::c) {
        maze_c_files files = maze_c_source(maze, scene.label_prefix, header_name);
        layout.source = std::move(files.c);
        layout.header = std::move(files.h);
    } else {
        write_maze_program(maze, layout.bytes, layout.source);
    }
    if (machine_128) {
        layout.banks = write_maze_banks(maze, bank_ends);
        layout.source.clear();  // pasmo makes one run of bytes, not banks
    }
    out.layout = std::move(layout);
    return out;
}

// The first layout that fits, from the deepest far depth up to every layer far; or the least
// that some far depth needs.
attempt lay_out_views(const maze_scene& scene, maze_target target, const std::string& header_name) {
    const maze_views& views = scene.views;
    const bool machine_128 = scene.options.machine_128 && target == maze_target::program;
    attempt best;
    for (int32_t far_depth = views.depth_levels + 1; far_depth >= views.nearest_depth;
         --far_depth) {
        const maze_plan plan = plan_maze(views, scene.options, far_depth);
        if (plan.blocks.size() > most_blocks) return best;
        // A 128K's banks may hold every cell's own bytes, which the show copies faster.
        attempt tried = lay_out_plan(scene, plan, !machine_128, target, header_name);
        if (tried.layout) return tried;
        if (machine_128) {
            attempt shared = lay_out_plan(scene, plan, true, target, header_name);
            if (shared.layout) return shared;
            if (shared.needed < tried.needed) tried = std::move(shared);
        }
        if (best.needed == 0 || tried.needed < best.needed) best = std::move(tried);
        // Where every layer is near whatever the far depth, one plan says all.
        if (plan.far_depth != far_depth) break;
    }
    return best;
}

// The views of the first `depth_levels` levels alone.
maze_views nearer_views(const maze_views& views, int32_t depth_levels) {
    maze_views out;
    out.depth_levels = depth_levels;
    out.nearest_depth = views.nearest_depth;
    out.faces = views.faces;
    out.object_letters = views.object_letters;
    out.window = views.window;
    for (const maze_block& b : views.blocks)
        if (b.d <= depth_levels) out.blocks.push_back(b);
    for (const maze_view& v : views.walls)
        if (v.at.d <= depth_levels) out.walls.push_back(v);
    for (const maze_view& v : views.objects)
        if (v.at.d <= depth_levels) out.objects.push_back(v);
    for (const maze_view& v : views.floors)
        if (v.at.d <= depth_levels) out.floors.push_back(v);
    return out;
}

}  // namespace

maze_layout lay_out_maze(const maze_scene& scene, maze_target target,
                         const std::string& header_name) {
    const maze_views& views = scene.views;
    for (const maze_block& b : views.blocks)
        if (std::abs(b.d) > farthest_block || std::abs(b.j) > farthest_block)
            throw error("the maze's field of view reaches block (" + std::to_string(b.d) + ", " +
                        std::to_string(b.j) + "), farther than the " +
                        std::to_string(farthest_block) + " cells its program walks");
    attempt done = lay_out_views(scene, target, header_name);
    if (done.layout) return std::move(*done.layout);

    // The depth levels that fit, the most of them: the layout needs no less for more levels.
    std::string fits;
    int32_t low = 0, high = views.depth_levels - 1;
    while (low < high) {
        const int32_t mid = low + (high - low + 1) / 2;
        const maze_views nearer = nearer_views(views, mid);
        if (lay_out_views({nearer, scene.map, scene.options, scene.label_prefix}, target,
                          header_name)
                .layout)
            low = mid;
        else
            high = mid - 1;
    }
    if (low >= 1) fits = ": lower the depth levels to " + std::to_string(low);
    const std::string what =
        done.needed == 0 ? "the maze's field of view holds more than the " +
                               std::to_string(most_blocks) + " blocks its program walks"
                         : "the maze needs " + std::to_string(done.needed) + " bytes, but only " +
                               std::to_string(done.free) + " are free";
    throw error(what + fits);
}

}  // namespace vistrel
