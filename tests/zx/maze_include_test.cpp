// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/bitmap_writer.h"
#include "support/engine_fixture.h"
#include "support/samples.h"
#include "support/sdcc_map.h"
#include "views/commands.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"
#include "zx/draw_routine.h"
#include "zx/maze_program.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

using testing::door_map;
using testing::read_file;
using testing::write_file;
using testing::z80_machine;
using reg = z80_machine::reg;

// What fills the screen outside the window before the renderer runs: it must stay.
constexpr uint8_t outside_byte = 0xA5, outside_attribute = 0x55;

uint16_t display_offset(int32_t y, int32_t column) {
    return static_cast<uint16_t>(((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2) + column);
}

struct place {
    int32_t x, y;
    facing f;
    auto operator<=>(const place&) const = default;
};

// Every place reachable from `from` by steps forward and back and turns, walls barring.
std::vector<place> reachable(const maze_map& map, const place& from) {
    std::map<place, bool> seen{{from, true}};
    std::deque<place> next{from};
    std::vector<place> out;
    while (!next.empty()) {
        const place p = next.front();
        next.pop_front();
        out.push_back(p);
        std::vector<place> moves{{p.x, p.y, turned_left(p.f)}, {p.x, p.y, turned_right(p.f)}};
        for (int32_t d : {1, -1}) {
            const map_cell c = cell_ahead(p.x, p.y, p.f, d, 0);
            if (!map.is_wall(c.x, c.y)) moves.push_back({c.x, c.y, p.f});
        }
        for (const place& q : moves)
            if (seen.emplace(q, true).second) next.push_back(q);
    }
    return out;
}

class maze_include_test : public testing::engine_test {
  protected:
    void use_pictures() {
        import_face(*e, testing::sample_face.string());
        write_file("frame.bmp", testing::frame_bitmap());
        write_file("ring.bmp", testing::ring_bitmap());
        e->maze.wall_files[maze_door_face] = "frame.bmp";
        e->maze.object_files['k' - 'a'] = "ring.bmp";
        e->maze.object_files['m' - 'a'] = "frame.bmp";
    }

    // The pictures, the renderer's window and the door map (as map.txt) in the current folder.
    void use_door_maze(const char* depth_levels, bool colours) {
        e->maze = {};
        use_pictures();
        e->maze.window = {3, 2, 20, 16};
        if (colours) {
            e->maze.wall_attributes[1] = 0x0E;
            e->maze.wall_attributes[maze_door_face] = 0x62;
            e->maze.open_attribute = 0x07;
        }
        set_edit(text_setting::depth_levels, depth_levels);
        write_file("map.txt", door_map);
    }
};

// Runs the renderer in `machine` (its names' addresses by `at`; a HALT at `sentinel`) on
// every place reached from the start, then with the door opened and the monster moved a cell:
// the window shows the reference picture, nothing outside it changes, and with `keeps_index` a
// call keeps IX and IY.
template <class symbol_of>
void walk_and_check(z80_machine& machine, const symbol_of& at, uint16_t sentinel,
                    const maze_views& views, maze_map map, const maze_options& options,
                    bool keeps_index) {
    auto& memory = machine.memory();
    const maze_window& w = options.window;
    for (int32_t y = 0; y < 192; ++y)
        for (int32_t column = 0; column < 32; ++column)
            memory[0x4000u + display_offset(y, column)] = w.holds(y / 8, column) ? 0 : outside_byte;
    for (int32_t r = 0; r < 24; ++r)
        for (int32_t column = 0; column < 32; ++column)
            memory[0x5800u + static_cast<uint32_t>(32 * r + column)] =
                w.holds(r, column) ? options.open_attribute : outside_attribute;
    machine.set(reg::sp, 0x6000);
    machine.set(reg::ix, 0x1234);
    machine.set(reg::iy, 0x5C3A);
    // Frame interrupts in mode 1, to a handler that returns at once: the show waits for them.
    machine.load(0x38, std::vector<uint8_t>{0xFB, 0xED, 0x4D});  // EI, RETI
    machine.set(reg::im, 1);
    machine.set_interrupt_period(frame_t_states);
    // A call from the HALT at `sentinel`, run until it returns there.
    const auto call = [&](const char* entry) {
        const auto sp = static_cast<uint16_t>(machine.get(reg::sp) - 2);
        memory[sp] = static_cast<uint8_t>(sentinel & 0xFF);
        memory[sp + 1u] = static_cast<uint8_t>(sentinel >> 8);
        machine.set(reg::sp, sp);
        machine.set(reg::pc, at(entry));
        ASSERT_TRUE(machine.run_to(sentinel, 60 * frame_t_states)) << entry;
    };
    call("reset");

    int shown = 0;
    const auto expect_view = [&](const place& p) {
        memory[at("x")] = static_cast<uint8_t>(p.x);
        memory[at("y")] = static_cast<uint8_t>(p.y);
        memory[at("facing")] = static_cast<uint8_t>(p.f);
        call("compose");
        call("show");
        maze_picture expected;
        compose_maze_picture(views, map, p.x, p.y, p.f, options, expected);
        for (int32_t y = 0; y < 192; ++y)
            for (int32_t column = 0; column < 32; ++column) {
                const uint8_t got = memory[0x4000u + display_offset(y, column)];
                const bool inside = w.holds(y / 8, column);
                ASSERT_EQ(got, inside ? expected.pixels.bytes[y][column] : outside_byte)
                    << "(" << p.x << ", " << p.y << ") facing " << static_cast<int>(p.f)
                    << ": line " << y << ", column " << column;
                shown += inside && got != 0;
            }
        for (int32_t r = 0; r < 24; ++r)
            for (int32_t column = 0; column < 32; ++column)
                ASSERT_EQ(memory[0x5800u + static_cast<uint32_t>(32 * r + column)],
                          w.holds(r, column) ? expected.attributes[r][column] : outside_attribute)
                    << "(" << p.x << ", " << p.y << "): row " << r << ", column " << column;
    };
    const place start{map.start_x, map.start_y, map.start_facing};
    for (const place& p : reachable(map, start)) expect_view(p);

    // The game opens the door and moves the monster a cell, in its map and in ours.
    const auto set_cell = [&](int32_t x, int32_t y, uint8_t value) {
        map.cells[static_cast<std::size_t>(y * map.width + x)] = value;
        memory[static_cast<uint16_t>(at("map") + 32 * y + x)] = value;
    };
    set_cell(5, 2, 0);
    set_cell(0, 4, 0);
    set_cell(1, 4, 'm');
    for (const place& p : reachable(map, start)) expect_view(p);
    EXPECT_GT(shown, 10000);
    if (keeps_index) {
        EXPECT_EQ(machine.get(reg::ix), 0x1234);
        EXPECT_EQ(machine.get(reg::iy), 0x5C3A);
    }
}

// A game of its own includes the renderer at two origins: every place it reaches, a door
// opened and a monster moved on the way, shows the reference picture in the window, and
// nothing outside the window changes.
TEST_F(maze_include_test, a_game_that_includes_the_renderer_shows_the_reference_in_its_window) {
    struct case_ {
        const char* name;
        const char* depth_levels;
        bool colours;
        const char* prefix;  // "" for the default
        uint16_t origin;
        const char* limit;  // maze_limit, "" for none
    };
    const case_ cases[] = {
        {"at 8000h, below its limit", "2", false, "", 0x8000, "0FD00h"},
        {"at an odd origin, no limit, another prefix", "2", false, "dungeon_", 0x6A31, ""},
        {"in colour", "1", true, "", 0x7001, "0FFFFh"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir folder;
        use_door_maze(c.depth_levels, c.colours);
        maze_map map = read_maze_map("map.txt");
        const maze_views views = build_maze_views(*e, map);
        const std::string prefix = *c.prefix ? c.prefix : "maze_";
        write_file("maze.inc", maze_include_source({views, map, e->maze, prefix}));
        const std::string source = read_file("maze.inc");
        for (const char* word : {"\n        org", "\n        end\n", "im 2", "in a,(0FEh)"})
            EXPECT_EQ(source.find(word), std::string::npos) << word;

        std::string game = "        org " + std::to_string(c.origin) + "\n";
        if (*c.limit) game += prefix + "limit equ " + c.limit + "\n";
        game += "stop:   halt\n        include \"maze.inc\"\n";
        write_file("game.asm", game);
        const std::string pasmo =
            std::string(PASMO) + " game.asm game.bin game.sym > pasmo.log 2>&1";
        ASSERT_EQ(std::system(pasmo.c_str()), 0) << read_file("pasmo.log");
        std::map<std::string, uint16_t> symbols;
        std::istringstream sym(read_file("game.sym"));
        for (std::string name, equ, value; sym >> name >> equ >> value;)
            symbols[name] = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
        for (const char* name : {"compose", "show", "reset", "x", "y", "facing", "map", "end"})
            ASSERT_TRUE(symbols.count(prefix + name)) << prefix + name;
        const std::string bytes = read_file("game.bin");
        // Its bytes, then its tables up to maze_end, within the memory and the limit.
        EXPECT_LE(c.origin + bytes.size(), symbols[prefix + "end"]);
        if (*c.limit) {
            EXPECT_LE(symbols[prefix + "end"], std::stoul(c.limit, nullptr, 16));
        }

        z80_machine machine;
        machine.load(c.origin, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        const auto at = [&](const std::string& name) { return symbols.at(prefix + name); };
        walk_and_check(machine, at, c.origin, views, map, e->maze, false);
    }
}

// A C game: SDCC compiles the C version without a warning and links it with the game, the
// renderer's area on a page of its own; the C functions show the reference picture and keep
// IX and IY.
TEST_F(maze_include_test, a_c_game_compiled_by_sdcc_shows_the_reference_in_its_window) {
    struct case_ {
        const char* name;
        const char* depth_levels;
        bool colours;
        const char* prefix;
        const char* area;  // the renderer's area's base
    };
    const case_ cases[] = {
        {"at 8000h", "2", false, "", "0x8000"},
        {"in colour at 9100h, another prefix", "1", true, "dungeon_", "0x9100"},
    };
    const std::string sdcc = SDCC;
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir folder;
        use_door_maze(c.depth_levels, c.colours);
        const maze_map map = read_maze_map("map.txt");
        const maze_views views = build_maze_views(*e, map);
        const std::string prefix = *c.prefix ? c.prefix : "maze_";
        const maze_c_source_files files = maze_c_version({views, map, e->maze, prefix}, "maze.h");
        write_file("maze.c", files.c);
        write_file("maze.h", files.h);
        // The game's own C: the start view, through the header's names.
        std::string p = prefix, upper;
        for (char ch : prefix) upper += static_cast<char>(std::toupper(ch));
        write_file("game.c", "#include \"maze.h\"\nvoid start_view(void)\n{\n    " + p + "x = " +
                                 upper + "START_X;\n    " + p + "y = " + upper + "START_Y;\n    " +
                                 p + "facing = " + upper + "START_FACING;\n    " + p +
                                 "reset();\n    " + p + "compose();\n    " + p + "show();\n}\n");
        for (const char* file : {"maze", "game"}) {
            const std::string compile = sdcc + " -mz80 -c " + file + ".c > " + file + ".log 2>&1";
            ASSERT_EQ(std::system(compile.c_str()), 0) << read_file(std::string(file) + ".log");
            EXPECT_EQ(read_file(std::string(file) + ".log"), "") << file;
        }
        const std::string link = sdcc +
                                 " -mz80 --no-std-crt0 --code-loc 0x6800 --data-loc 0x6F00 "
                                 "-Wl-b_MAZE=" +
                                 c.area + " -o game.ihx game.rel maze.rel > link.log 2>&1";
        ASSERT_EQ(std::system(link.c_str()), 0) << read_file("link.log");
        const std::map<std::string, uint16_t> symbols =
            testing::sdcc_map_symbols(read_file("game.map"));
        ASSERT_TRUE(symbols.count("_start_view"));

        z80_machine machine;
        std::istringstream hex(read_file("game.ihx"));
        for (std::string line; std::getline(hex, line);) {
            if (line.size() < 11 || line[0] != ':') continue;
            const auto byte = [&](std::size_t k) {
                return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * k, 2), nullptr, 16));
            };
            if (byte(3) != 0) continue;
            std::vector<uint8_t> record;
            for (std::size_t k = 0; k < byte(0); ++k) record.push_back(byte(4 + k));
            machine.load(static_cast<uint16_t>(byte(1) << 8 | byte(2)), record);
        }
        const uint16_t sentinel = 0x6000;
        machine.load(sentinel, std::vector<uint8_t>{0x76});  // HALT
        const auto at = [&](const std::string& name) { return symbols.at("_" + prefix + name); };
        // The game's own call of the functions shows its start view; then every place.
        machine.set(reg::sp, 0x6000);
        machine.load(0x38, std::vector<uint8_t>{0xFB, 0xED, 0x4D});  // EI, RETI
        machine.set(reg::im, 1);
        machine.set_interrupt_period(frame_t_states);
        machine.load(0x5FFE, std::vector<uint8_t>{static_cast<uint8_t>(sentinel & 0xFF),
                                                  static_cast<uint8_t>(sentinel >> 8)});
        machine.set(reg::sp, 0x5FFE);
        machine.set(reg::pc, symbols.at("_start_view"));
        ASSERT_TRUE(machine.run_to(sentinel, 60 * frame_t_states));
        maze_picture expected;
        compose_maze_picture(views, map, map.start_x, map.start_y, map.start_facing, e->maze,
                             expected);
        const auto& memory = machine.memory();
        for (int32_t y = 0; y < 192; ++y)
            for (int32_t column = 0; column < 32; ++column) {
                if (!e->maze.window.holds(y / 8, column)) continue;
                ASSERT_EQ(memory[0x4000u + display_offset(y, column)],
                          expected.pixels.bytes[y][column]);
            }
        walk_and_check(machine, at, sentinel, views, map, e->maze, true);
    }
}

// The memory the renderer needs after itself is checked when it is assembled.
TEST_F(maze_include_test, pasmo_refuses_a_renderer_whose_tables_pass_the_limit) {
    use_pictures();
    e->maze.window = {3, 2, 20, 16};
    set_edit(text_setting::depth_levels, "2");
    write_file("map.txt", door_map);
    const maze_map map = read_maze_map("map.txt");
    const maze_views views = build_maze_views(*e, map);
    write_file("maze.inc", maze_include_source({views, map, e->maze}));
    for (const char* limit : {"9000h", ""}) {
        SCOPED_TRACE(limit);
        std::string game = "        org 0F000h\n";
        if (*limit) game = "        org 8000h\nmaze_limit equ " + std::string(limit) + "\n";
        write_file("game.asm", game + "        include \"maze.inc\"\n");
        const std::string pasmo = std::string(PASMO) + " game.asm game.bin > pasmo.log 2>&1";
        EXPECT_NE(std::system(pasmo.c_str()), 0);
        EXPECT_NE(read_file("pasmo.log")
                      .find(*limit ? "reach past maze_limit" : "reach past the end of the memory"),
                  std::string::npos)
            << read_file("pasmo.log");
    }
}

}  // namespace
}  // namespace vistrel
