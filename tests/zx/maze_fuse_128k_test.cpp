// SPDX-License-Identifier: GPL-3.0-or-later
// The 128K maze program in the real emulator: Fuse, without a display, on a 128K with the free
// ROM in both of its ROM slots (the program needs none). Its start view, and a walk whose key
// presses Fuse's debugger hands to the program where it has read the keyboard.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/fuse.h"
#include "support/samples.h"
#include "views/commands.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"
#include "zx/assembled/maze_128k.h"
#include "zx/machine_snapshot.h"
#include "zx/maze_command.h"
#include "zx/maze_program.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

namespace maze_128k = assembled::maze_128k;

// The view from (x, y) facing f as the Spectrum's screen holds it: display file, attributes.
std::string reference_screen(const maze_views& views, const maze_map& map, int32_t x, int32_t y,
                             facing f, const maze_options& options) {
    maze_picture picture;
    compose_maze_picture(views, map, x, y, f, options, picture);
    std::string screen(6912, '\0');
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 32; ++column)
            screen[testing::display_offset(row, column)] =
                static_cast<char>(picture.pixels.bytes[row][column]);
    for (int cell = 0; cell < 768; ++cell)
        screen[static_cast<std::size_t>(6144 + cell)] =
            static_cast<char>(picture.attributes[cell / 32][cell % 32]);
    return screen;
}

// The free ROM on the emulated 128K (the ROM of 48K BASIC paged in, which Fuse's tape loader
// looks for), LOAD "" typed at its prompt and entered, stopped where its tape loader begins
// (LD-BYTES at 0556h), as a snapshot for Fuse to take on with the tape.
std::string typed_load_snapshot(const std::string& rom) {
    using testing::z80_machine;
    using reg = z80_machine::reg;
    // Keys as (half row, bit): ENTER, L, O, A, D, SPACE, and SYMBOL SHIFT with P for '"'.
    struct key {
        int half_row, bit;
    };
    constexpr key enter{6, 0}, symbol_shift{7, 1};
    const std::vector<std::vector<key>> typed = {{enter},
                                                 {{6, 1}},
                                                 {{5, 1}},
                                                 {{1, 0}},
                                                 {{1, 2}},
                                                 {{7, 0}},
                                                 {symbol_shift, {5, 0}},
                                                 {symbol_shift, {5, 0}}};
    std::vector<key> down;
    const std::string rom_bytes = testing::read_file(rom);
    z80_machine m(z80_machine::spectrum::zx128k);
    m.set_paging(0x10);
    m.load(0, std::span(reinterpret_cast<const uint8_t*>(rom_bytes.data()), rom_bytes.size()));
    m.protect_rom();
    m.set(reg::pc, 0);
    m.set_port_reader([&down](uint16_t port) {
        if ((port & 1) != 0) return uint8_t{0xFF};
        uint8_t bits = 0xFF;
        for (const key& k : down)
            if ((port >> (8 + k.half_row) & 1) == 0)
                bits = static_cast<uint8_t>(bits & ~(1 << k.bit));
        return bits;
    });
    const int64_t frame = testing::timing_128k.frame_length;
    m.run(100 * frame, false);  // the ROM's start and its message
    for (const std::vector<key>& keys : typed) {
        down = keys;
        m.run(5 * frame, false);
        down.clear();
        m.run(5 * frame, false);
    }
    down = {enter};
    const int64_t start = m.t_states();
    while (m.get(reg::pc) != 0x0556 && m.t_states() - start < 50 * frame) {
        if (m.t_states() - start > 5 * frame) down.clear();
        m.run(1, false);  // one instruction
    }
    EXPECT_EQ(m.get(reg::pc), 0x0556) << "the ROM did not start loading";
    return testing::snapshot_128k(m);
}

class maze_fuse_128k_test : public testing::engine_test {
  protected:
    void SetUp() override {
        if (!testing::fuse_available())
            GTEST_SKIP() << "fuse-sdl, fmfconv or the free 48K ROM is missing "
                            "(scripts/install-deps installs fuse-emulator-sdl, "
                            "fuse-emulator-utils and opense-basic)";
        import_face(*e, testing::sample_face.string());
        e->maze.machine_128 = true;
    }
};

TEST_F(maze_fuse_128k_test, fuse_shows_the_start_view) {
    struct case_ {
        const char* file;
        bool colours;
    };
    for (const case_& c :
         {case_{"walk.z80", false}, case_{"walk.sna", false}, case_{"colours.z80", true}}) {
        SCOPED_TRACE(c.file);
        // Fuse takes a 128K .sna for a Pentagon's, which wants its own ROMs; the program needs
        // none of them.
        const std::string rom = testing::free_rom();
        std::vector<std::string> options{"--snapshot", c.file};
        if (std::string(c.file).ends_with(".sna"))
            options.insert(options.begin(), {"--rom-pentagon-0", rom, "--rom-pentagon-1", rom,
                                             "--rom-pentagon-2", rom});
        if (c.colours) {
            e->maze.wall_attributes[1] = 0x0E;  // paper 1 blue, ink 6 yellow
            e->maze.open_attribute = 0x47;      // bright white on black
        }
        const maze_map map = read_maze_map(testing::sample_map.string());
        const maze_views views = build_maze_views(*e, map);
        write_maze(*e, testing::sample_map.string(), c.file);
        const std::vector<std::string> frames =
            testing::fuse_frames(rom, options, 30, testing::fuse_machine::zx128k);
        ASSERT_EQ(frames.size(), 30u);
        EXPECT_EQ(frames.back(), reference_screen(views, map, map.start_x, map.start_y,
                                                  map.start_facing, e->maze));
        EXPECT_EQ(frames.back(), frames[frames.size() - 10]) << "held";
    }
}

TEST_F(maze_fuse_128k_test, the_tape_loads_its_banks_with_the_roms_loader_and_shows_the_start) {
    const maze_map map = read_maze_map(testing::sample_map.string());
    const maze_views views = build_maze_views(*e, map);
    write_maze(*e, testing::sample_map.string(), "walk.tap");
    testing::write_file("typed.z80", typed_load_snapshot(testing::free_rom()));
    const std::vector<std::string> frames =
        testing::fuse_frames(testing::free_rom(), {"--snapshot", "typed.z80", "--tape", "walk.tap"},
                             300, testing::fuse_machine::zx128k);
    ASSERT_EQ(frames.size(), 300u);
    EXPECT_EQ(frames.back(),
              reference_screen(views, map, map.start_x, map.start_y, map.start_facing, e->maze));
}

TEST_F(maze_fuse_128k_test, a_walk_flips_from_each_view_to_the_next_whole) {
    const maze_map map = read_maze_map(testing::sample_map.string());
    const maze_views views = build_maze_views(*e, map);
    const spectrum_program program = build_maze_program({views, map, e->maze});
    // The walk's loop: a HALT, the CALL of read_keys, then the keys that went down in A.
    const uint16_t keys_read = maze_128k::walk + 4;
    ASSERT_EQ(program.bytes[maze_128k::walk - program.origin], 0x76);
    ASSERT_EQ(program.bytes[maze_128k::walk + 1 - program.origin], 0xCD);
    write_maze(*e, testing::sample_map.string(), "walk.z80");

    // A key every 25 frames from frame 40 on: its bit in A (forward, back, left, right), as
    // read_keys returns it.
    // Up the first corridor, east through the room and a step north and back, turns between.
    const std::string moves = "ffrfflfbl";
    constexpr int first = 40, apart = 25;
    std::string debugger;
    for (std::size_t k = 0; k < moves.size(); ++k) {
        const char* bits = moves[k] == 'f'   ? "1"
                           : moves[k] == 'b' ? "2"
                           : moves[k] == 'l' ? "4"
                                             : "8";
        char line[160];
        std::snprintf(line, sizeof line,
                      "break 0x%04X if spectrum:frames==%d\ncommands %zu\nset z80:a %s\n"
                      "continue\nend\n",
                      keys_read, first + apart * static_cast<int>(k), k + 2, bits);
        debugger += line;
    }
    const int frame_count = first + apart * static_cast<int>(moves.size());
    const std::vector<std::string> frames =
        testing::fuse_frames(testing::free_rom(), {"--snapshot", "walk.z80"}, frame_count,
                             testing::fuse_machine::zx128k, debugger);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(frame_count));

    int32_t x = map.start_x, y = map.start_y;
    facing f = map.start_facing;
    std::string before = reference_screen(views, map, x, y, f, e->maze);
    for (std::size_t k = 0; k < moves.size(); ++k) {
        const char move = moves[k];
        SCOPED_TRACE(std::string("move ") + std::to_string(k) + " '" + move + "'");
        if (move == 'l') f = turned_left(f);
        if (move == 'r') f = turned_right(f);
        if (move == 'f' || move == 'b') {
            const map_cell c = cell_ahead(x, y, f, move == 'f' ? 1 : -1, 0);
            if (!map.is_wall(c.x, c.y)) x = c.x, y = c.y;
        }
        const std::string after = reference_screen(views, map, x, y, f, e->maze);
        const int pressed = first + apart * static_cast<int>(k);
        EXPECT_EQ(frames[static_cast<std::size_t>(pressed - 1)], before);
        // Every frame the old view whole until a flip, then the new one whole.
        bool flipped = false;
        for (int n = pressed; n < pressed + apart; ++n) {
            const std::string& frame = frames[static_cast<std::size_t>(n)];
            if (frame == after) flipped = true;
            EXPECT_TRUE(frame == (flipped ? after : before)) << "frame " << n;
        }
        EXPECT_TRUE(flipped);
        before = after;
    }
}

}  // namespace
}  // namespace vistrel
