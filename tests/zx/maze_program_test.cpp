// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "support/bitmap_writer.h"
#include "support/engine_fixture.h"
#include "support/point_grid.h"
#include "support/samples.h"
#include "support/shortest_moves.h"
#include "views/commands.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"
#include "zx/assembled/maze.h"
#include "zx/draw_routine.h"
#include "zx/maze_command.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::door_map;
using testing::read_file;
using testing::write_file;
using testing::z80_machine;
using reg = z80_machine::reg;

using testing::sample_face;

// Corridors, corners, a dead end, a room and open cells on the map's edge, beyond which
// everything is wall; rows of different lengths.
const char* const test_map =
    ".....#...\n"
    ".###.#...\n"
    ".#...#.#.\n"
    ".#.#.#.#\n"
    "...#>..#\n";

// A key of the keyboard: the half row that address line 8 + half_row selects, and its bit.
struct key {
    char name;
    int half_row, bit;
};
constexpr key keyboard[] = {{'q', 2, 0}, {'a', 1, 0}, {'o', 5, 1}, {'p', 5, 0},
                            {'7', 4, 3}, {'6', 4, 4}, {'5', 3, 4}, {'8', 4, 2}};

// The screen of a Spectrum's display file, in the maze's bit order.
screen_bits screen_of(const std::array<uint8_t, 65536>& memory) {
    screen_bits screen;
    for (int y = 0; y < 192; ++y)
        for (int b = 0; b < 32; ++b)
            screen.bytes[y][b] =
                memory[0x4000 + ((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2) + b];
    return screen;
}

int pixels_apart(const screen_bits& a, const screen_bits& b) {
    int n = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 32; ++x) n += __builtin_popcount(a.bytes[y][x] ^ b.bytes[y][x]);
    return n;
}

struct place {
    int32_t x, y;
    facing f;
    bool operator==(const place&) const = default;
    auto operator<=>(const place&) const = default;
};

std::string place_text(const place& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") facing " +
           std::to_string(static_cast<int>(p.f));
}

// The moves: step forward and back, turn left and right; a step into a wall stays.
place after(const maze_map& map, const place& p, char move) {
    if (move == 'l') return {p.x, p.y, turned_left(p.f)};
    if (move == 'r') return {p.x, p.y, turned_right(p.f)};
    const map_cell c = cell_ahead(p.x, p.y, p.f, move == 'f' ? 1 : -1, 0);
    return map.is_wall(c.x, c.y) ? p : place{c.x, c.y, p.f};
}

// The moves from `from` (a place seen) to the nearest place not yet seen; none when every
// place is seen.
std::string route_to_unseen(const maze_map& map, const place& from,
                            const std::map<place, bool>& seen) {
    return testing::shortest_moves(from, "lfrb", [&](const place& p, char move, place& q) {
        q = after(map, p, move);
        return seen.count(q) ? testing::move_leads::on : testing::move_leads::to_goal;
    });
}

// The program on an emulated 48K Spectrum with frame interrupts and a keyboard. It watches
// how soon each write to the display file comes after the frame interrupt before it.
class maze_machine {
  public:
    explicit maze_machine(const spectrum_program& program) {
        // A ROM of FFh bytes, not of the blank RAM's 0: what the program reads there, it
        // must not take for an ending 0.
        machine_.load(0, std::vector<uint8_t>(0x4000, 0xFF));
        machine_.protect_rom();
        machine_.load(program.origin, program.bytes);
        machine_.set(reg::pc, program.origin);
        machine_.set_interrupt_period(frame_t_states);
        machine_.set_port_reader([this](uint16_t port) { return read_port(port); });
        machine_.set_port_writer([this](uint16_t port, uint8_t value) {
            if ((port & 1) == 0) borders_.push_back(value & 7);
        });
        machine_.set_write_observer([this](uint16_t address, uint8_t) { watch_write(address); });
        // The start view, shown, and the program waiting for a key.
        machine_.run(frame_t_states, false);
        machine_.run_to(assembled::maze::walk, 30 * frame_t_states);
        // The walk from here on: its interrupts are the ones counted.
        machine_.restart_interrupt_record();
    }

    // Holds the key down for two frames, then lets the program run on until it waits for the
    // next key: back at `walk`, the move's view composed and shown, and the keys read up.
    void press(char name) {
        for (const key& k : keyboard)
            if (k.name == name) down_ = &k;
        ASSERT_NE(down_, nullptr) << name;
        machine_.run(2 * frame_t_states, false);
        down_ = nullptr;
        reads_up_ = 0;
        // On until a reading of every key up (read_keys reads 8 half rows), then back at `walk`.
        for (int64_t waited = 0; reads_up_ < 8; waited += 1000) {
            ASSERT_LT(waited, 30 * frame_t_states) << "the program does not come back to its keys";
            machine_.run(1000, false);
        }
        ASSERT_TRUE(machine_.run_to(assembled::maze::walk, frame_t_states));
    }

    screen_bits screen() const { return screen_of(machine_.memory()); }
    // The attributes of the screen, row by row.
    std::vector<uint8_t> attributes() const {
        const auto& m = machine_.memory();
        return std::vector<uint8_t>(m.begin() + 0x5800, m.begin() + 0x5B00);
    }
    place player() const {
        const auto& m = machine_.memory();
        return {m[assembled::maze::maze_x], m[assembled::maze::maze_y],
                static_cast<facing>(m[assembled::maze::maze_facing])};
    }
    // The border colours written since the last look.
    std::vector<uint8_t> take_borders() { return std::exchange(borders_, {}); }
    // The least T-states by which a write to the display file came before the beam showed
    // its byte in the frame after the interrupt that preceded the write.
    int64_t least_margin() const { return least_margin_; }
    int rom_writes() const { return rom_writes_; }
    // The program's copy of the map: the views' data header's word at maze_data + 11 in the
    // variant whose header holds the map's size there.
    uint16_t map_address(const maze_map& map) const {
        const auto& m = machine_.memory();
        for (const maze_renderer& r : assembled::maze::variants)
            if (m[r.maze_data] == map.width && m[r.maze_data + 1u] == map.height)
                return static_cast<uint16_t>(m[r.maze_data + 11u] | m[r.maze_data + 12u] << 8);
        return 0;
    }
    void poke(uint16_t address, uint8_t value) { machine_.memory()[address] = value; }
    // The frames that the program's handler has counted, and the frame interrupts taken and
    // lost since the start view.
    int64_t frames_counted() const {
        const auto& m = machine_.memory();
        return m[assembled::maze::maze_frames] | m[assembled::maze::maze_frames + 1] << 8;
    }
    int64_t interrupts_taken() const { return machine_.interrupts_accepted(); }
    std::size_t interrupts_lost() const { return machine_.lost_interrupts().size(); }

  private:
    uint8_t read_port(uint16_t port) {
        if ((port & 1) != 0) return 0xFF;
        if (down_ == nullptr) ++reads_up_;
        uint8_t bits = 0xFF;
        if (down_ != nullptr && (port >> (8 + down_->half_row) & 1) == 0)
            bits = static_cast<uint8_t>(bits & ~(1 << down_->bit));
        return bits;
    }
    void watch_write(uint16_t address) {
        const int64_t interrupt = machine_.last_interrupt_at();
        if (address < 0x4000) ++rom_writes_;
        if (address < 0x4000 || address >= 0x5800 || interrupt < 0) return;
        const int32_t offset = address - 0x4000;
        const int32_t y = (offset >> 5 & 0xC0) | (offset >> 8 & 7) | (offset >> 2 & 0x38);
        // The beam reads line y from T-state 14336 + 224 y of a frame, 4 T-states a byte; the
        // write's instruction may take up to 20 T-states after the one it starts at.
        const int64_t shown = frame_t_states + 14336 + 224 * y + 4 * (offset & 31);
        least_margin_ = std::min(least_margin_, shown - (machine_.t_states() + 20 - interrupt));
    }

    z80_machine machine_;
    const key* down_ = nullptr;
    int reads_up_ = 0;  // of the keyboard with no key down, since the last release
    std::vector<uint8_t> borders_;
    int64_t least_margin_ = frame_t_states;
    int rom_writes_ = 0;  // writes to the ROM, which change nothing
};

class maze_program_test : public testing::engine_test {
  protected:
    maze_map map_of(const char* text) {
        write_file("map.txt", text);
        return read_maze_map("map.txt");
    }
    void use_sample_face() { import_face(*e, sample_face.string()); }
    void use_grid_face() {
        write_file("original.txt", testing::grid_points({0, 176, 9, 0, 176, 6}));
    }
    // A second face: a frame with a cross, of its own size, scaled to the face's.
    void use_frame_as_face_2() {
        write_file("frame.bmp", testing::frame_bitmap());
        e->maze.wall_files[2] = "frame.bmp";
    }
};

// The test map with walls of a second face.
const char* const two_face_map =
    ".....2...\n"
    ".#2#.#...\n"
    ".#...#.2.\n"
    ".#.2.#.#\n"
    "...#>..#\n";

TEST_F(maze_program_test, every_place_reached_by_the_keys_shows_the_reference_picture) {
    struct case_ {
        const char* name;
        const char* face;
        const char* depth_levels;
        const char* map;
        bool two_faces, colours, floor;
        bool objects = false;  // the door map: a door of the frame's face, two objects
        maze_window window{};
    };
    const case_ cases[] = {
        {"the sample face, defaults", "sample", "5", test_map, false, false, false},
        {"a grid, floor lines", "grid", "4", test_map, false, false, true},
        {"two faces in colours of their own", "grid", "2", two_face_map, true, true, false},
        {"one colour of walls, a black void", "sample", "4", test_map, false, true, false},
        {"a door and objects in a window",
         "sample",
         "3",
         door_map,
         false,
         false,
         false,
         true,
         {1, 2, 20, 16}},
        {"a door and objects in colour, a window",
         "grid",
         "1",
         door_map,
         false,
         true,
         false,
         true,
         {9, 4, 22, 18}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir folder;
        e->maze = {};
        if (c.face == std::string("sample"))
            use_sample_face();
        else
            use_grid_face();
        if (c.two_faces) use_frame_as_face_2();
        e->maze.window = c.window;
        if (c.objects) {
            use_frame_as_face_2();
            e->maze.wall_files[maze_door_face] = e->maze.wall_files[2];
            e->maze.wall_files[2] = "";
            write_file("ring.bmp", testing::ring_bitmap());
            e->maze.object_files['k' - 'a'] = "ring.bmp";
            e->maze.object_files['m' - 'a'] = "frame.bmp";
        }
        if (c.colours) {
            e->maze.wall_attributes[1] = 0x0E;  // paper 1, ink 6
            e->maze.wall_attributes[2] = c.two_faces ? 0x62 : 0x0E;
            e->maze.wall_attributes[maze_door_face] = 0x0E;
            e->maze.open_attribute = 0x00;
        }
        e->maze.floor_lines = c.floor;
        set_edit(text_setting::depth_levels, c.depth_levels);
        maze_map map = map_of(c.map);
        const maze_views views = build_maze_views(*e, map);
        spectrum_program program;
        ASSERT_NO_THROW(program = build_maze_program({views, map, e->maze}));
        maze_machine machine(program);

        // Both keys of every move in turn.
        std::map<char, std::string> keys_of{{'f', "q7"}, {'b', "a6"}, {'l', "o5"}, {'r', "p8"}};
        std::map<char, int> presses;
        const auto press = [&](char move) {
            const std::string& k = keys_of[move];
            machine.press(k[static_cast<std::size_t>(presses[move]++) % k.size()]);
        };
        int coloured = 0;
        const auto expect_view = [&](const place& p) {
            maze_picture expected;
            compose_maze_picture(views, map, p.x, p.y, p.f, e->maze, expected);
            EXPECT_EQ(pixels_apart(machine.screen(), expected.pixels), 0) << place_text(p);
            const std::vector<uint8_t> attributes = machine.attributes();
            EXPECT_TRUE(std::memcmp(attributes.data(), expected.attributes, attributes.size()) == 0)
                << place_text(p);
            for (uint8_t a : attributes) coloured += a != 0x38;
        };

        place at{map.start_x, map.start_y, map.start_facing};
        std::map<place, bool> seen{{at, true}};
        ASSERT_EQ(machine.player(), at);
        expect_view(at);
        const uint16_t map_address = machine.map_address(map);
        ASSERT_NE(map_address, 0);
        // Every place walked; then the door opened as a game opens it, and on.
        for (bool door_open = !c.objects;;) {
            // A step into a wall: the player stays, the border flashes and comes back.
            for (char move : std::string("fb")) {
                if (after(map, at, move) != at) continue;
                machine.take_borders();
                press(move);
                ASSERT_EQ(machine.player(), at) << "into a wall from " << place_text(at);
                EXPECT_EQ(machine.take_borders(), (std::vector<uint8_t>{2, 7})) << place_text(at);
                expect_view(at);
            }
            const std::string route = route_to_unseen(map, at, seen);
            if (route.empty() && !door_open) {
                door_open = true;
                for (int32_t y = 0; y < map.height; ++y)
                    for (int32_t x = 0; x < map.width; ++x)
                        if (map.face_at(x, y) == maze_door_face) {
                            map.cells[static_cast<std::size_t>(y * map.width + x)] = 0;
                            machine.poke(static_cast<uint16_t>(map_address + 32 * y + x), 0);
                        }
                continue;
            }
            if (route.empty()) break;
            for (char move : route) {
                press(move);
                at = after(map, at, move);
                ASSERT_EQ(machine.player(), at);
            }
            seen[at] = true;
            expect_view(at);
        }
        int open = 0;
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x) open += map.is_wall(x, y) ? 0 : 1;
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(4 * open));
        EXPECT_EQ(coloured > 0, c.colours);
        EXPECT_EQ(machine.rom_writes(), 0);
        // Every frame interrupt of the walk taken, and counted by the program's handler.
        EXPECT_EQ(machine.interrupts_lost(), 0u);
        EXPECT_EQ(machine.frames_counted(), machine.interrupts_taken() % 65536);
        // Shown whole: no write of a view comes after the beam has shown its byte in the
        // frame after the one the view's show starts in. The attributes and the floor lines
        // write more than that frame lets through (docs/maze.md).
        if (!c.colours && !c.floor) {
            EXPECT_GT(machine.least_margin(), 0);
        }
    }
}

TEST_F(maze_program_test, a_map_without_views_is_walked_on_a_blank_screen) {
    use_sample_face();
    set_edit(text_setting::depth_levels, "0");
    const maze_map map = map_of("#####\n#.^.#\n#####\n");
    const maze_views views = build_maze_views(*e, map);
    maze_machine machine(build_maze_program({views, map, e->maze}));
    machine.press('p');
    machine.press('q');
    EXPECT_EQ(machine.player(), (place{3, 1, facing::east}));
    machine.take_borders();
    machine.press('q');
    EXPECT_EQ(machine.player(), (place{3, 1, facing::east}));
    EXPECT_EQ(machine.take_borders(), (std::vector<uint8_t>{2, 7}));
    EXPECT_EQ(pixels_apart(machine.screen(), screen_bits{}), 0);
}

TEST_F(maze_program_test, pasmo_assembles_the_source_to_the_program) {
    struct case_ {
        const char* depth_levels;
        bool colours;
        bool below_8000h;  // the views take more than the memory above 8000h
    };
    const case_ cases[] = {
        {"5", false, true}, {"3", false, false}, {"4", true, true}, {"0", false, false}};
    use_sample_face();
    const maze_map map = map_of(test_map);
    for (const case_& c : cases) {
        SCOPED_TRACE(std::string(c.depth_levels) + " depth levels" +
                     (c.colours ? ", in colour" : ""));
        set_edit(text_setting::depth_levels, c.depth_levels);
        e->maze = {};
        if (c.colours) e->maze.open_attribute = 0x07;
        const maze_views views = build_maze_views(*e, map);
        const spectrum_program program = build_maze_program({views, map, e->maze});
        write_file("maze.asm", maze_program_source({views, map, e->maze}));
        const std::string command = std::string(PASMO) + " maze.asm maze.bin >pasmo.log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << read_file("pasmo.log");
        const std::string assembled = read_file("maze.bin");
        EXPECT_TRUE(assembled == std::string(program.bytes.begin(), program.bytes.end()));
        EXPECT_EQ(program.origin < 0x8000, c.below_8000h);
        if (program.origin < 0x8000) {
            // The program starts at its first byte: a jump to the renderer.
            ASSERT_GE(program.bytes.size(), 3u);
            EXPECT_EQ(program.bytes[0], 0xC3);
            EXPECT_EQ(program.bytes[1] | program.bytes[2] << 8, assembled::maze::start);
        } else {
            EXPECT_EQ(program.origin, assembled::maze::start);
        }
        EXPECT_LE(program.origin + program.bytes.size(), assembled::maze::MAZE_END);
        // Moved up, the program's tables would pass MAZE_END: pasmo refuses it.
        if (std::string(c.depth_levels) == "5") {
            std::string moved = read_file("maze.asm");
            const std::string org = "MAZE_ORG        equ 8000h";
            ASSERT_NE(moved.find(org), std::string::npos);
            moved.replace(moved.find(org), org.size(), "MAZE_ORG        equ 8800h");
            write_file("moved.asm", moved);
            const std::string again = std::string(PASMO) + " moved.asm moved.bin >pasmo.log 2>&1";
            EXPECT_NE(std::system(again.c_str()), 0);
            EXPECT_NE(read_file("pasmo.log").find("reach past MAZE_END"), std::string::npos)
                << read_file("pasmo.log");
        }
    }
}

TEST_F(maze_program_test, views_beyond_the_memory_are_refused_with_the_depth_levels_that_fit) {
    use_sample_face();
    set_edit(text_setting::depth_levels, "9");
    const maze_map map = map_of(test_map);
    const maze_views views = build_maze_views(*e, map);
    std::string fits;
    for (int k = 0; k < 2; ++k) {
        try {
            if (k == 0)
                build_maze_program({views, map, e->maze});
            else
                maze_program_source({views, map, e->maze});
            ADD_FAILURE() << "no error";
        } catch (const error& failure) {
            const std::string& m = failure.message();
            std::size_t needed = 0, free = 0;
            int depth = 0;
            ASSERT_EQ(std::sscanf(m.c_str(),
                                  "the maze needs %zu bytes, but only %zu are free: lower the "
                                  "depth levels to %d",
                                  &needed, &free, &depth),
                      3)
                << m;
            EXPECT_GT(needed, free);
            fits = std::to_string(depth);
        }
    }
    // The depth levels it names fit; one more does not.
    set_edit(text_setting::depth_levels, fits);
    const maze_views fitting = build_maze_views(*e, map);
    EXPECT_NO_THROW(build_maze_program({fitting, map, e->maze}));
    set_edit(text_setting::depth_levels, std::to_string(std::stoi(fits) + 1));
    const maze_views deeper = build_maze_views(*e, map);
    EXPECT_THROW(build_maze_program({deeper, map, e->maze}), error);
}

TEST_F(maze_program_test, the_command_writes_the_program_or_nothing_when_the_views_do_not_fit) {
    use_sample_face();
    write_file("map.txt", test_map);
    const maze_map map = read_maze_map("map.txt");
    write_maze(*e, "map.txt", "walk.asm");
    const maze_views views = build_maze_views(*e, map);
    EXPECT_TRUE(read_file("walk.asm") == maze_program_source({views, map, e->maze}));

    set_edit(text_setting::depth_levels, "12");
    for (const char* file : {"walk.z80", "walk.sna", "walk.tap", "walk.asm"}) {
        write_file(file, "old");
        try {
            write_maze(*e, "map.txt", file);
            ADD_FAILURE() << file << ": no error";
        } catch (const error& failure) {
            EXPECT_EQ(failure.file(), file);
            const std::string expected = "the maze needs ";
            EXPECT_EQ(failure.message().substr(0, expected.size()), expected);
            EXPECT_NE(failure.message().find(" bytes, but only "), std::string::npos);
        }
        EXPECT_EQ(read_file(file), "old") << file;
    }
}

}  // namespace
}  // namespace vistrel
