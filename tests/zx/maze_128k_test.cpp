// SPDX-License-Identifier: GPL-3.0-or-later
// The maze program for a 128K: its views' data in the banks, each view composed into the
// screen that is not shown and the screens flipped at a frame interrupt, on the beam-exact
// 128K; its snapshots and its tape.
#include "zx/assembled/maze_128k.h"

#include <gtest/gtest.h>
#include <libspectrum.h>

#include <string>

#include "base/error.h"
#include "support/bitmap_writer.h"
#include "support/engine_fixture.h"
#include "support/samples.h"
#include "views/commands.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"
#include "zx/maze_layout.h"
#include "zx/maze_program.h"
#include "zx/maze_steps.h"
#include "zx/program_file.h"
#include "zx/spectrum_load.h"

namespace vistrel {
namespace {

using testing::write_file;
using spectrum = testing::z80_machine::spectrum;
namespace maze_128k = assembled::maze_128k;

class maze_128k_test : public testing::engine_test {
  protected:
    void SetUp() override { import_face(*e, testing::sample_face.string()); }
};

const testing::maze_labels labels_128k{maze_128k::maze_x, maze_128k::maze_y, maze_128k::maze_facing,
                                       maze_128k::maze_compose, maze_128k::maze_show};

// A room, a corridor and a dead end.
const char* const small_map =
    "#######\n"
    "#...#.#\n"
    "#.>...#\n"
    "#...###\n"
    "#######\n";

TEST_F(maze_128k_test, every_move_flips_to_the_new_view_whole_as_the_engine_pictures_it) {
    struct case_ {
        const char* name;
        const char* map;  // empty: the sample map
        const char* depth_levels;
        bool colours, floor_lines, two_faces;
        maze_window window{};
    };
    const case_ cases[] = {
        {"the sample at the defaults", "", "5", false, false, false},
        {"the sample 7 deep", "", "7", false, false, false},
        {"the sample 8 deep, in bank 7 too", "", "8", false, false, false},
        {"the sample in a window", "", "5", false, false, false, {6, 4, 20, 16}},
        {"a room in colours with floor lines", small_map, "3", true, true, false},
        {"two faces in two colours", "#######\n#...2.#\n#.>...#\n#2..###\n#######\n", "2", true,
         false, true},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        e->maze = {};
        e->maze.machine_128 = true;
        e->maze.floor_lines = c.floor_lines;
        e->maze.window = c.window;
        if (c.colours) {
            e->maze.wall_attributes[1] = 0x0E;
            e->maze.open_attribute = 0x47;
        }
        if (c.two_faces) {
            write_file("ink.bmp", testing::bitmap_24(8, 8, std::string(8 * 8 * 3, '\0')));
            e->maze.wall_files[2] = "ink.bmp";
            e->maze.wall_attributes[2] = 0x16;
        }
        set_edit(text_setting::depth_levels, c.depth_levels);
        std::string map_file = testing::sample_map.string();
        if (*c.map != 0) {
            write_file("map.txt", c.map);
            map_file = "map.txt";
        }
        const maze_map map = read_maze_map(map_file);
        const maze_views views = build_maze_views(*e, map);
        const spectrum_program program = build_maze_program({views, map, e->maze});
        ASSERT_TRUE(program.machine_128);
        ASSERT_FALSE(program.banks.empty());
        if (std::string(c.depth_levels) == "8") {
            EXPECT_EQ(program.banks.back().first, 7);
        }
        const auto load = [&](testing::z80_machine& m) { testing::load_program(m, program); };
        const auto check = [&](const testing::maze_step& step, std::span<const uint8_t> screen) {
            maze_picture expected;
            compose_maze_picture(views, map, step.to.x, step.to.y, step.to.f, e->maze, expected);
            int pixels_apart = 0, attributes_apart = 0;
            for (int y = 0; y < 192; ++y)
                for (int col = 0; col < 32; ++col)
                    pixels_apart +=
                        screen[testing::display_offset(y, col)] != expected.pixels.bytes[y][col];
            for (int cell = 0; cell < 768; ++cell)
                attributes_apart += screen[static_cast<std::size_t>(6144 + cell)] !=
                                    expected.attributes[cell / 32][cell % 32];
            EXPECT_EQ(pixels_apart, 0)
                << step.move << " to (" << step.to.x << ", " << step.to.y << ")";
            EXPECT_EQ(attributes_apart, 0)
                << step.move << " to (" << step.to.x << ", " << step.to.y << ")";
        };
        const std::vector<testing::maze_step> steps = testing::every_maze_step(map);
        const testing::steps_on_beam measured =
            testing::measure_maze_steps(spectrum::zx128k, load, labels_128k, steps, check);
        ASSERT_EQ(measured.steps.size(), steps.size());
        for (const testing::step_on_beam& s : measured.steps) {
            SCOPED_TRACE(std::string(1, s.step.move) + " from (" + std::to_string(s.step.from.x) +
                         ", " + std::to_string(s.step.from.y) + ") facing " +
                         std::to_string(static_cast<int>(s.step.from.f)));
            // Every frame the old view or the new one whole: the new one from a flip on.
            EXPECT_TRUE(s.old_before);
            EXPECT_TRUE(s.steady);
            EXPECT_EQ(s.torn, 0);
            EXPECT_EQ(s.neither, 0);
            if (!s.unchanged) {
                EXPECT_GE(s.frames_to_new, 1);
            }
        }
    }
}

TEST_F(maze_128k_test, seven_depth_levels_of_the_full_field_fit_the_128k_and_not_the_48k) {
    set_edit(text_setting::depth_levels, "7");
    const maze_map map = read_maze_map(testing::sample_map.string());
    const maze_views views = build_maze_views(*e, map);
    EXPECT_THROW(lay_out_maze({views, map, e->maze}), error);
    e->maze.machine_128 = true;
    const maze_layout layout = lay_out_maze({views, map, e->maze});
    EXPECT_TRUE(layout.machine_128);
    EXPECT_GT(layout.far_depth, 3) << "deeper than the 48K's at 5 depth levels";
    EXPECT_GT(layout.sizes.banked, 40000u);
    // Below the banks' window: the common part and its tables; each bank within its 16K.
    EXPECT_LE(layout.origin + layout.bytes.size() + layout.sizes.tables, maze_128k::MAZE_END_128K);
    for (const auto& [bank, bytes] : layout.banks) {
        EXPECT_TRUE(bank == 0 || bank == 1 || bank == 3 || bank == 4 || bank == 6 || bank == 7)
            << bank;
        EXPECT_LE(bytes.size(), 16384u);
        // Bank 7's screen is the second one, clear.
        if (bank == 7) {
            EXPECT_TRUE(
                std::all_of(bytes.begin(), bytes.begin() + 6912, [](uint8_t b) { return b == 0; }));
        }
    }
}

// The snapshot's machine, paging and banks, read back by libspectrum.
TEST_F(maze_128k_test, its_snapshots_are_of_a_128k_with_the_banks_and_its_tape_loads_them) {
    e->maze.machine_128 = true;
    const maze_map map = read_maze_map(testing::sample_map.string());
    const maze_views views = build_maze_views(*e, map);
    const spectrum_program program = build_maze_program({views, map, e->maze});
    for (const bool sna : {false, true}) {
        SCOPED_TRACE(sna ? ".sna" : ".z80");
        const std::vector<uint8_t> file = sna ? sna_file_bytes(program) : z80_file_bytes(program);
        ASSERT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE);
        libspectrum_snap* snap = libspectrum_snap_alloc();
        ASSERT_EQ(libspectrum_snap_read(
                      snap, file.data(), file.size(),
                      sna ? LIBSPECTRUM_ID_SNAPSHOT_SNA : LIBSPECTRUM_ID_SNAPSHOT_Z80, nullptr),
                  LIBSPECTRUM_ERROR_NONE);
        // (A .sna does not tell a 128K from its clones: libspectrum takes it for one.)
        if (sna)
            EXPECT_NE(libspectrum_machine_capabilities(libspectrum_snap_machine(snap)) &
                          LIBSPECTRUM_MACHINE_CAPABILITY_128_MEMORY,
                      0);
        else
            EXPECT_EQ(libspectrum_snap_machine(snap), LIBSPECTRUM_MACHINE_128);
        EXPECT_EQ(libspectrum_snap_out_128_memoryport(snap), 0x10);
        for (const auto& [bank, bytes] : program.banks) {
            const libspectrum_byte* page = libspectrum_snap_pages(snap, bank);
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), page)) << "bank " << bank;
        }
        const libspectrum_byte* bank2 = libspectrum_snap_pages(snap, 2);
        EXPECT_TRUE(std::equal(program.bytes.begin() + (0x8000 - program.origin),
                               program.bytes.end(), bank2));
        libspectrum_snap_free(snap);
    }

    // The tape: the loader, the bytes below 0C000h, then a CODE block at 0C000h per bank,
    // each loaded with its bank paged in.
    const std::vector<uint8_t> tape = tap_file_bytes(program);
    std::vector<std::vector<uint8_t>> blocks;
    for (std::size_t at = 0; at + 2 <= tape.size();) {
        const std::size_t length = tape[at] | tape[at + 1] << 8;
        blocks.emplace_back(tape.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            tape.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    ASSERT_EQ(blocks.size(), 4 + 2 * program.banks.size());
    const std::vector<uint8_t>& loader = blocks[1];
    std::string text(loader.begin() + 5, loader.end() - 1);
    int loads = 0, outs = 0;
    for (const char c : text) {
        loads += static_cast<uint8_t>(c) == 0xEF;
        outs += static_cast<uint8_t>(c) == 0xDF;
    }
    EXPECT_EQ(loads, static_cast<int>(1 + program.banks.size()));
    EXPECT_EQ(outs, static_cast<int>(program.banks.size()));
    for (std::size_t b = 0; b < program.banks.size(); ++b) {
        const std::vector<uint8_t>& header = blocks[4 + 2 * b];
        EXPECT_EQ(header[1], 3) << "CODE";
        EXPECT_EQ(header[14] | header[15] << 8, 0xC000);
        const std::vector<uint8_t>& data = blocks[5 + 2 * b];
        EXPECT_TRUE(std::equal(program.banks[b].second.begin(), program.banks[b].second.end(),
                               data.begin() + 1));
    }
}

}  // namespace
}  // namespace vistrel
