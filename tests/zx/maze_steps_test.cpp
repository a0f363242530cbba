// SPDX-License-Identifier: GPL-3.0-or-later
// The maze program's steps frame by frame on the beam-exact 48K and 128K.
#include "zx/maze_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>

#include "support/engine_fixture.h"
#include "support/samples.h"
#include "views/commands.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"
#include "zx/assembled/maze.h"
#include "zx/maze_layout.h"
#include "zx/maze_program.h"

namespace vistrel {
namespace {

using testing::write_file;
using spectrum = testing::z80_machine::spectrum;

class maze_steps_test : public testing::engine_test {};

// A room, a corridor and a dead end: turns that change most of the screen, steps that change
// little.
const char* const small_map =
    "#######\n"
    "#...#.#\n"
    "#.>...#\n"
    "#...###\n"
    "#######\n";

TEST_F(maze_steps_test, every_step_shows_the_old_view_then_the_new_one_whole_and_stays) {
    import_face(*e, testing::sample_face.string());
    write_file("map.txt", small_map);
    const maze_map map = read_maze_map("map.txt");
    const maze_views views = build_maze_views(*e, map);
    const spectrum_program program = build_maze_program({views, map, e->maze});
    const auto load = [&](testing::z80_machine& m) {
        m.load(program.origin, program.bytes);
        m.set(testing::z80_machine::reg::pc, program.origin);
    };
    namespace maze = assembled::maze;
    const testing::maze_labels labels{maze::maze_x, maze::maze_y, maze::maze_facing,
                                      maze::maze_compose, maze::maze_show};
    const std::vector<testing::maze_step> steps = testing::every_maze_step(map);
    // Two turns at each of 48 places (12 open cells), and along each of the 15 pairs of open
    // neighbours a step forward and one back, either way.
    ASSERT_EQ(steps.size(), 2u * 48 + 4u * 15);

    for (spectrum model : {spectrum::zx48k, spectrum::zx128k}) {
        SCOPED_TRACE(model == spectrum::zx48k ? "48K" : "128K");
        const auto check = [&](const testing::maze_step& step, std::span<const uint8_t> screen) {
            maze_picture expected;
            compose_maze_picture(views, map, step.to.x, step.to.y, step.to.f, e->maze, expected);
            int apart = 0;
            for (int y = 0; y < 192; ++y)
                for (int c = 0; c < 32; ++c)
                    apart += screen[testing::display_offset(y, c)] != expected.pixels.bytes[y][c];
            EXPECT_EQ(apart, 0) << step.move << " to (" << step.to.x << ", " << step.to.y << ")";
        };
        const testing::steps_on_beam measured =
            testing::measure_maze_steps(model, load, labels, steps, check);
        ASSERT_EQ(measured.steps.size(), steps.size());
        int changed = 0;
        for (const testing::step_on_beam& s : measured.steps) {
            SCOPED_TRACE(std::string(1, s.step.move) + " from (" + std::to_string(s.step.from.x) +
                         ", " + std::to_string(s.step.from.y) + ") facing " +
                         std::to_string(static_cast<int>(s.step.from.f)));
            EXPECT_TRUE(s.old_before);
            EXPECT_TRUE(s.steady);
            EXPECT_EQ(s.neither, 0);
            if (s.unchanged) {
                EXPECT_EQ(s.frames_to_new, 0);
                continue;
            }
            ++changed;
            // Composed from the frame of the key press on, shown from the frame after the
            // composition: the frame of the press shows the old view, and a torn frame comes
            // before the whole new one.
            const int64_t frame = model == spectrum::zx48k ? testing::timing_48k.frame_length
                                                           : testing::timing_128k.frame_length;
            const auto composing = static_cast<int>((s.compose + frame - 1) / frame);
            EXPECT_GE(s.frames_to_new, 1);
            EXPECT_LE(s.frames_to_new, composing + 1 + s.torn + 1);
            EXPECT_GT(s.compose, 0);
            EXPECT_GT(s.show, 0);
            EXPECT_LE(s.lost_interrupts, s.interrupts);
        }
        EXPECT_GT(changed, 0);
    }
}

// A point file of a face of 176 x 176 units, its ink where `ink` says.
std::string face_points(const std::function<bool(int, int)>& ink) {
    std::string text;
    for (int y = 0; y < 176; ++y)
        for (int x = 0; x < 176; ++x)
            if (ink(x, y)) text += "p " + std::to_string(x) + " " + std::to_string(y) + " 0\r\n";
    return text;
}

// Every step of the small map on the beam-exact 48K, for faces of little ink and of much: no
// frame interrupt is lost (the show waits for it with the interrupts on), the interrupts are
// never off for a frame, no frame shows bytes of neither view, and no frame is torn in a move
// whose show the layout finds to end before the beam comes to its rows.
TEST_F(maze_steps_test, no_frame_interrupt_is_lost_and_no_frame_is_torn_where_the_layout_says_so) {
    struct face_case {
        const char* name;
        std::function<bool(int, int)> ink;  // none: the sample face
        const char* depth_levels;
    };
    const face_case cases[] = {
        {"sample", nullptr, "5"},
        {"every pixel ink", [](int, int) { return true; }, "5"},
        {"a 50 % dither", [](int x, int y) { return (x + y) % 2 == 0; }, "5"},
        {"sample, 2 depth levels", nullptr, "2"},
    };
    write_file("map.txt", small_map);
    const maze_map map = read_maze_map("map.txt");
    const std::vector<testing::maze_step> steps = testing::every_maze_step(map);
    namespace maze = assembled::maze;
    const testing::maze_labels labels{maze::maze_x, maze::maze_y, maze::maze_facing,
                                      maze::maze_compose, maze::maze_show};
    for (const face_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ink)
            write_file("original.txt", face_points(c.ink));
        else
            import_face(*e, testing::sample_face.string());
        set_edit(text_setting::depth_levels, c.depth_levels);
        const maze_views views = build_maze_views(*e, map);
        const maze_layout layout = lay_out_maze({views, map, e->maze});
        EXPECT_EQ(layout.walk_moves, static_cast<int32_t>(steps.size()));
        std::map<std::array<int32_t, 6>, int64_t> late_of;
        for (const maze_layout::move_lateness& m : layout.moves)
            late_of[{m.x, m.y, static_cast<int32_t>(m.f), m.to_x, m.to_y,
                     static_cast<int32_t>(m.to_f)}] = m.late;
        const auto load = [&](testing::z80_machine& m) {
            m.load(layout.origin, layout.bytes);
            m.set(testing::z80_machine::reg::pc, layout.origin);
        };
        const testing::steps_on_beam measured =
            testing::measure_maze_steps(spectrum::zx48k, load, labels, steps);
        EXPECT_LT(measured.longest_interrupts_off, testing::timing_48k.frame_length);
        int in_time = 0;
        for (const testing::step_on_beam& s : measured.steps) {
            SCOPED_TRACE(std::string(1, s.step.move) + " from (" + std::to_string(s.step.from.x) +
                         ", " + std::to_string(s.step.from.y) + ") facing " +
                         std::to_string(static_cast<int>(s.step.from.f)));
            EXPECT_EQ(s.lost_interrupts, 0);
            EXPECT_EQ(s.neither, 0);
            EXPECT_TRUE(s.steady);
            EXPECT_TRUE(s.old_before);
            const auto late =
                late_of.find({s.step.from.x, s.step.from.y, static_cast<int32_t>(s.step.from.f),
                              s.step.to.x, s.step.to.y, static_cast<int32_t>(s.step.to.f)});
            ASSERT_NE(late, late_of.end());
            if (late->second <= 0) {
                ++in_time;
                EXPECT_EQ(s.torn, 0);
            }
        }
        // The layout finds that much of a walk can tear (a turn changes most of the screen);
        // it is as good as its word where it says not.
        EXPECT_EQ(in_time, layout.walk_moves - layout.late_moves);
        EXPECT_GT(in_time, 0);
    }
}

}  // namespace
}  // namespace vistrel
