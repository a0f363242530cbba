// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/fuse.h"
#include "support/sdcc_map.h"
#include "support/shortest_moves.h"
#include "views/commands.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"
#include "zx/draw_routine.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::z80_machine;
using reg = z80_machine::reg;

const fs::path dungeon = fs::path(VISTREL_SOURCE_DIR) / "examples" / "dungeon";
constexpr uint16_t game_origin = 0x6000;
const maze_window window{1, 2, 20, 16};

uint16_t display_offset(int32_t y, int32_t column) {
    return static_cast<uint16_t>(((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2) + column);
}

// The symbols of a pasmo symbol file.
std::map<std::string, uint16_t> symbols_of(const std::string& file) {
    std::map<std::string, uint16_t> out;
    std::istringstream lines(read_file(file));
    for (std::string name, equ, value; lines >> name >> equ >> value;)
        out[name] = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
    return out;
}

// The keys of the moves, as the keyboard's half row (the address line 8 + row) and bit.
struct key {
    char move;
    int half_row, bit;
};
constexpr key keys[] = {{'f', 2, 0}, {'b', 1, 0}, {'l', 5, 1}, {'r', 5, 0}};

// The dungeon built by `make dungeon`'s script, and the views that the engine makes for it.
class dungeon_test : public testing::engine_test {
  protected:
    void SetUp() override {
        engine_test::SetUp();
        const std::string build =
            (dungeon / "build").string() + " " + VISTREL_EXE + " built > build.log 2>&1";
        ASSERT_EQ(std::system(build.c_str()), 0) << read_file("build.log");
        import_face(*e, (dungeon.parent_path() / "brick_wall.bmp").string());
        set_edit(text_setting::depth_levels, "2");
        e->maze.window = window;
        e->maze.open_attribute = 7;
        e->maze.wall_attributes[1] = e->maze.wall_attributes[maze_door_face] = 7;
        e->maze.wall_files[maze_door_face] = (dungeon / "door.bmp").string();
        for (const char* object : {"k=key", "m=monster", "t=chest"})
            e->maze.object_files[static_cast<std::size_t>(object[0] - 'a')] =
                (dungeon / (std::string(object + 2) + ".bmp")).string();
        map_ = read_maze_map((dungeon / "dungeon.txt").string());
        views_ = build_maze_views(*e, map_);
    }
    // A build of the game: its bytes from 6000h, and the addresses of its names (the player,
    // the map, the frame counter, the key, the monster, the renderer's first and last byte, and
    // for the pasmo build its loop's wait for the keys, `play`).
    struct game_build {
        std::string binary;
        std::map<std::string, uint16_t> symbols;
    };
    void walk(const game_build& game);

    maze_map map_;
    maze_views views_;
};

// Runs the build, walks it to the key, through the door and then 1,000 random moves, and
// checks every view, the screen outside the window and the frame count (the test below).
void dungeon_test::walk(const game_build& game) {
    const auto at = [&](const char* name) { return game.symbols.at(name); };
    const std::string bytes = read_file(game.binary);
    z80_machine machine;
    machine.load(0, std::vector<uint8_t>(0x4000, 0xFF));
    machine.protect_rom();
    machine.load(game_origin, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    machine.set(reg::pc, game_origin);
    machine.set_interrupt_period(frame_t_states);
    const key* down = nullptr;
    int reads_up = 0;
    machine.set_port_reader([&](uint16_t port) -> uint8_t {
        if ((port & 1) != 0) return 0xFF;
        if (down == nullptr) ++reads_up;
        if (down != nullptr && (port >> (8 + down->half_row) & 1) == 0)
            return static_cast<uint8_t>(0xFF & ~(1 << down->bit));
        return 0xFF;
    });
    // Writes to the screen outside the window, from the renderer's code.
    const uint16_t renderer = at("renderer"), renderer_end = at("renderer_end");
    int stray = 0;
    int checked = 0;
    machine.set_write_observer([&](uint16_t address, uint8_t) {
        if (address < 0x4000 || address >= 0x5B00) return;
        const bool attribute = address >= 0x5800;
        const int32_t offset = address - (attribute ? 0x5800 : 0x4000);
        const int32_t row =
            attribute ? offset / 32 : ((offset >> 5 & 0xC0) | (offset >> 2 & 0x38)) / 8;
        const uint16_t pc = machine.get(reg::pc);
        if (!window.holds(row, offset & 31) && pc >= renderer && pc <= renderer_end) ++stray;
    });
    auto& memory = machine.memory();
    // The game waits for its keys: at `play` in the pasmo build; the C build once it reads them
    // all up.
    const auto wait_for_keys = [&] {
        reads_up = 0;
        for (int64_t waited = 0; reads_up < 5; waited += 1000) {
            ASSERT_LT(waited, 60 * frame_t_states) << "the game does not come back to its keys";
            machine.run(1000, false);
        }
        if (game.symbols.count("play")) {
            ASSERT_TRUE(machine.run_to(at("play"), 2 * frame_t_states));
        } else {
            machine.run(frame_t_states, false);
        }
    };
    wait_for_keys();
    if (HasFatalFailure()) return;
    // The frames of the game's set-up, with the interrupts off, before its first wait.
    const std::size_t lost_at_start = machine.lost_interrupts().size();

    // The frame around the window, as the game drew it.
    std::vector<uint8_t> frame;
    const auto frame_bytes = [&] {
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < 192; ++y)
            for (int32_t column = 0; column < 32; ++column) {
                const int32_t r = y / 8;
                const bool across = r == window.row - 1 || r == window.row + window.height;
                const bool beside =
                    column == window.column - 1 || column == window.column + window.width;
                const bool around =
                    (across && column >= window.column && column < window.column + window.width) ||
                    (beside && r >= window.row && r < window.row + window.height);
                if (around) out.push_back(memory[0x4000u + display_offset(y, column)]);
            }
        return out;
    };
    frame = frame_bytes();

    maze_map map = map_;
    const auto expect_view = [&] {
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
                map.cells[static_cast<std::size_t>(y * map.width + x)] =
                    memory[at("map") + 32u * static_cast<uint32_t>(y) + static_cast<uint32_t>(x)];
        const int32_t x = memory[at("x")], y = memory[at("y")];
        const auto f = static_cast<facing>(memory[at("facing")]);
        maze_picture expected;
        compose_maze_picture(views_, map, x, y, f, e->maze, expected);
        for (int32_t line = 0; line < 192; ++line)
            for (int32_t column = 0; column < 32; ++column) {
                if (!window.holds(line / 8, column)) continue;
                ASSERT_EQ(memory[0x4000u + display_offset(line, column)],
                          expected.pixels.bytes[line][column])
                    << "(" << x << ", " << y << ") facing " << static_cast<int>(f) << ", after "
                    << checked << " moves";
            }
        for (int32_t r = 0; r < 24; ++r)
            for (int32_t column = 0; column < 32; ++column) {
                if (!window.holds(r, column)) continue;
                ASSERT_EQ(memory[0x5800u + 32u * static_cast<uint32_t>(r) +
                                 static_cast<uint32_t>(column)],
                          expected.attributes[r][column]);
            }
        ASSERT_EQ(frame_bytes(), frame) << "after " << checked << " moves";
        ++checked;
    };
    const auto press = [&](char move) {
        for (const key& k : keys)
            if (k.move == move) down = &k;
        machine.run(2 * frame_t_states, false);
        down = nullptr;
        wait_for_keys();
        if (HasFatalFailure()) return;
        expect_view();
    };
    // A move's failure ends the walk.
    const auto moved = [&](char move) {
        press(move);
        return !HasFatalFailure();
    };
    expect_view();

    // To the key, then into the door (which opens) and on into it: each time the moves of the
    // shortest way there through the open cells, from what the map holds then.
    const auto way_to = [&](int32_t tx, int32_t ty) {
        struct place {
            int32_t x, y, f;
            auto operator<=>(const place&) const = default;
        };
        const place from{memory[at("x")], memory[at("y")], memory[at("facing")]};
        return testing::shortest_moves(from, "flrb", [&](const place& p, char move, place& q) {
            if (move == 'l') q.f = (p.f + 3) % 4;
            if (move == 'r') q.f = (p.f + 1) % 4;
            if (move == 'f' || move == 'b') {
                const map_cell c =
                    cell_ahead(p.x, p.y, static_cast<facing>(p.f), move == 'f' ? 1 : -1, 0);
                if (c.x == tx && c.y == ty) return testing::move_leads::to_goal;
                if (memory[at("map") + 32u * static_cast<uint32_t>(c.y) +
                           static_cast<uint32_t>(c.x)] != 0)
                    return testing::move_leads::nowhere;
                q.x = c.x;
                q.y = c.y;
            }
            return testing::move_leads::on;
        });
    };
    std::mt19937 random(32);
    const auto go_to = [&](int32_t tx, int32_t ty) {
        for (int tries = 0; tries < 200; ++tries) {
            const std::string way = way_to(tx, ty);
            // The monster may stand in the way: a random move, and again.
            if (!moved(way.empty() ? "flrb"[random() % 4] : way[0])) return;
            if (way.size() == 1) return;
        }
        FAIL() << "no way to (" << tx << ", " << ty << ") from (" << int(memory[at("x")]) << ", "
               << int(memory[at("y")]) << "), the monster at (" << int(memory[at("monster_x")])
               << ", " << int(memory[at("monster_y")]) << ")";
    };
    go_to(1, 7);  // the key
    EXPECT_EQ(memory[at("has_key")], 1);
    go_to(14, 10);  // the door opens
    EXPECT_EQ(memory[at("map") + 32u * 10 + 14], 0);
    for (int k = 0; k < 1000; ++k)
        if (!moved("flrb"[random() % 4])) return;

    EXPECT_EQ(stray, 0);
    const uint32_t counted = memory[at("frames")] | memory[at("frames") + 1] << 8 |
                             memory[at("frames") + 2] << 16 |
                             static_cast<uint32_t>(memory[at("frames") + 3]) << 24;
    // Every frame since the set-up counted: none lost, in the renderer's show or elsewhere.
    EXPECT_EQ(counted, machine.interrupts_accepted());
    EXPECT_EQ(machine.lost_interrupts().size(), lost_at_start);
    EXPECT_GT(counted, 1000u);
    EXPECT_GT(checked, 1000);
}

// The game after 1,000 random moves (the key fetched and the door opened first), in pasmo
// source and in C: after every move the window is the engine's picture of the cell, the facing
// and the map the game has reached, the renderer has written nothing outside the window, the
// frame around it is as the game drew it, and the game's own interrupt routine has counted every
// frame interrupt.
TEST_F(dungeon_test, a_thousand_random_moves_show_the_engines_picture_in_the_window) {
    {
        SCOPED_TRACE("pasmo");
        const std::map<std::string, uint16_t> sym = symbols_of("built/dungeon.sym");
        game_build game{"built/dungeon.bin", {}};
        for (const char* name : {"play", "frames", "has_key", "monster_x", "monster_y"})
            game.symbols[name] = sym.at(name);
        for (const char* name : {"x", "y", "facing", "map"})
            game.symbols[name] = sym.at(std::string("maze_") + name);
        game.symbols["renderer"] = sym.at("maze_compose");
        game.symbols["renderer_end"] = sym.at("maze_end");
        walk(game);
    }
    {
        SCOPED_TRACE("C");
        const std::map<std::string, uint16_t> sym =
            testing::sdcc_map_symbols(read_file("built/dungeon_c.map"));
        game_build game{"built/dungeon_c.bin", {}};
        for (const char* name : {"frames", "has_key", "monster_x", "monster_y"})
            game.symbols[name] = sym.at(std::string("_") + name);
        for (const char* name : {"x", "y", "facing", "map"})
            game.symbols[name] = sym.at(std::string("_maze_") + name);
        game.symbols["renderer"] = sym.at("s__MAZE");
        game.symbols["renderer_end"] =
            static_cast<uint16_t>(sym.at("s__MAZE") + sym.at("l__MAZE") - 1);
        walk(game);
    }
}

// Fuse, started from the snapshot, shows the start view in the window beside the panel.
TEST_F(dungeon_test, fuse_shows_the_start_view) {
    if (!testing::fuse_available()) GTEST_SKIP() << "fuse-sdl, fmfconv or the free ROM is missing";
    for (const char* snapshot : {"built/dungeon.z80", "built/dungeon_c.z80"}) {
        SCOPED_TRACE(snapshot);
        const std::vector<std::string> frames =
            testing::fuse_frames(testing::free_rom(), {"--snapshot", snapshot}, 50);
        ASSERT_EQ(frames.size(), 50u);
        const std::string& screen = frames.back();
        maze_picture expected;
        compose_maze_picture(views_, map_, map_.start_x, map_.start_y, map_.start_facing, e->maze,
                             expected);
        int ink = 0, panel = 0;
        for (int32_t y = 0; y < 192; ++y)
            for (int32_t column = 0; column < 32; ++column) {
                const auto got = static_cast<uint8_t>(screen[display_offset(y, column)]);
                if (window.holds(y / 8, column)) {
                    ASSERT_EQ(got, expected.pixels.bytes[y][column]) << y << "," << column;
                    ink += got != 0;
                } else if (column > window.column + window.width) {
                    panel += got != 0;
                }
            }
        EXPECT_GT(ink, 100);
        EXPECT_GT(panel, 100) << "the panel";
    }
}

}  // namespace
}  // namespace vistrel
