// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/bitmap_writer.h"
#include "support/engine_fixture.h"
#include "support/point_grid.h"
#include "support/samples.h"
#include "views/commands.h"
#include "views/maze_picture.h"

namespace vistrel {
namespace {

using testing::write_file;

// Checks that the plan of a maze view, evaluated by hand, gives the pixels and attributes that
// compose_maze_picture draws. Each case first sets the faces, objects, window, colours and depth
// levels in the engine, since the views are built from them and the plan from the views. Then 152
// sets of bytes, one byte per block of the plan, go two ways: through planned_bytes, cell by cell,
// and into a map that is drawn as the reference. Both ways rest on bytes[k] belonging to
// plan.blocks[k].
class maze_plan_test : public testing::engine_test {
  protected:
    // A map where the player, facing north, has exactly the map bytes ahead that `bytes` gives,
    // block by block, and open cells where no block is (the player's own cell among them).
    static maze_map map_of_bytes(const maze_plan& plan, const std::vector<uint8_t>& bytes,
                                 int32_t& x, int32_t& y) {
        // Bounds that start at 0 take in the player's cell, at d 0 and j 0, even if the plan has
        // no block there.
        int32_t left = 0, right = 0, near = 0, far = 0;
        for (const maze_block& b : plan.blocks) {
            left = std::min(left, b.j);
            right = std::max(right, b.j);
            near = std::min(near, b.d);
            far = std::max(far, b.d);
        }
        maze_map map;
        // Blocks with j from -2 to 2 and d from 0 to 3 give a map 5 wide and 4 high, with the
        // player at x 2, y 3. Facing north, depth 3 is then row 0, so every block lands inside the
        // cells.
        map.width = right - left + 1;
        map.height = far - near + 1;
        x = -left;
        y = far;
        map.cells.assign(static_cast<std::size_t>(map.width * map.height), 0);
        for (std::size_t k = 0; k < plan.blocks.size(); ++k) {
            const maze_block& b = plan.blocks[k];
            const map_cell c = cell_ahead(x, y, facing::north, b.d, b.j);
            map.cells[static_cast<std::size_t>(c.y * map.width + c.x)] = bytes[k];
        }
        // Cleared after the loop, because a block at the player's own cell may just have put a
        // wall there.
        map.cells[static_cast<std::size_t>(y * map.width + x)] = 0;
        map.start_x = x;
        map.start_y = y;
        return map;
    }
};

// For walls of every kind at random, with and without far layers, colours and floor lines, the
// plan's bytes and attributes are the reference picture's, cell by cell.
TEST_F(maze_plan_test, the_plan_shows_what_the_reference_picture_shows_for_any_map_bytes) {
    struct case_ {
        const char* name;
        const char* depth_levels;
        // Compared with the depth levels: 99 is beyond them all, so no layer is far; -5 is below
        // every depth, so all are.
        int32_t far_depth;
        bool two_faces, colours, floor;
        bool objects = false;  // a door of face 2's picture and two objects
        maze_window window{};
    };
    const case_ cases[] = {
        {"every layer near", "3", 99, false, false, false},
        {"far from depth 3", "5", 3, false, false, false},
        {"every layer far", "4", -5, false, false, true},
        {"far, a black void", "4", 2, false, true, true},
        {"two faces in colour", "3", 2, true, true, false},
        {"two faces alike", "4", 3, true, false, true},
        {"a door and objects, far", "4", 2, false, false, true, true},
        {"a door and objects in colour", "3", 2, false, true, false, true},
        {"a door and objects in a window", "4", 3, false, false, false, true, {1, 2, 20, 16}},
        {"a window, floor lines", "5", 3, false, false, true, false, {9, 3, 21, 18}},
    };
    // One generator with a fixed seed serves all cases, so failures repeat, but adding or moving a
    // case changes the bytes drawn for those after it.
    std::mt19937 random(30);
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir folder;
        import_face(*e, testing::sample_face.string());
        // A second face of its own size, scaled to the face's, and an object.
        write_file("frame.bmp", testing::frame_bitmap());
        write_file("ring.bmp", testing::ring_bitmap());
        // The engine is shared by the cases; without this, files and attributes of one case would
        // remain in the next.
        e->maze = {};
        e->maze.window = c.window;
        e->maze.wall_files[2] = c.two_faces ? "frame.bmp" : "";
        if (c.objects) {
            e->maze.wall_files[maze_door_face] = "frame.bmp";
            e->maze.wall_attributes[maze_door_face] = c.colours ? 0x0E : 0x38;
            e->maze.object_files['k' - 'a'] = "ring.bmp";
            e->maze.object_files['m' - 'a'] = "frame.bmp";
        }
        e->maze.floor_lines = c.floor;
        if (c.colours) {
            e->maze.wall_attributes[1] = 0x0E;  // paper 1, ink 6
            // With two faces, 0x42 differs from face 1's 0x0E, so one attribute can't serve both
            // walls.
            e->maze.wall_attributes[2] = c.two_faces ? 0x42 : 0x0E;
            e->maze.open_attribute = 0x00;
        }
        set_edit(text_setting::depth_levels, c.depth_levels);
        // This map only names the walls and objects that views are needed for. It has to hold
        // every value that the random bytes below can take.
        const maze_map uses = [&] {
            write_file("map.txt", c.objects     ? "kDm\n#^#\n"
                                  : c.two_faces ? "#2#\n#^#\n"
                                                : "###\n#^#\n");
            return read_maze_map("map.txt");
        }();
        const maze_views views = build_maze_views(*e, uses);
        const maze_plan plan = plan_maze(views, e->maze, c.far_depth);
        ASSERT_FALSE(plan.blocks.empty());
        // Faces of two colours, or objects in colour: each face's pixels counted, all near.
        const bool by_face = c.colours && (c.two_faces || c.objects);
        if (by_face) {
            EXPECT_EQ(plan.attributes, plan_attributes::by_face);
        }
        // Depth 2 of 3 levels would leave far cells, yet in the case of two faces in colour there
        // are none.
        EXPECT_EQ(plan.far_cells.empty(), c.far_depth > views.depth_levels || by_face);

        // The open cell's 0 must stay first: the random draw below picks walls and objects from
        // index 1 on.
        std::vector<uint8_t> values = {0, 1};
        if (c.two_faces) values.push_back(2);
        if (c.objects) values.insert(values.end(), {maze_door_face, 'k', 'm'});
        std::vector<std::vector<uint8_t>> cases_of_bytes = {
            std::vector<uint8_t>(plan.blocks.size(), 0),
            std::vector<uint8_t>(plan.blocks.size(), 1)};
        for (int k = 0; k < 150; ++k) {
            std::vector<uint8_t> bytes(plan.blocks.size());
            // Gives 20, 50 and 80 percent of filled blocks in turn, 50 sets of each, from sparse
            // to crowded views.
            const unsigned percent = 20u + 30u * static_cast<unsigned>(k % 3);
            for (uint8_t& b : bytes)
                b = random() % 100 < percent ? values[1 + random() % (values.size() - 1)] : 0;
            cases_of_bytes.push_back(bytes);
        }
        // By reference, as the byte of the player's own cell is set to 0 in place, to agree with
        // the map.
        for (std::vector<uint8_t>& bytes : cases_of_bytes) {
            int32_t x, y;
            const maze_map map = map_of_bytes(plan, bytes, x, y);
            // The player's own cell is open.
            if (const int32_t own = plan.block_index({0, 0}); own >= 0)
                bytes[static_cast<std::size_t>(own)] = 0;
            maze_picture expected;
            compose_maze_picture(views, map, x, y, facing::north, e->maze, expected);
            // Starts blank, so a cell that the plan leaves out must be blank in the reference too.
            screen_bits planned{};
            uint8_t attributes[24][32];
            // Cells outside the plan keep the open attribute, which the reference must show there
            // as well.
            std::memset(attributes, e->maze.open_attribute, sizeof attributes);
            for (const plan_cell& cell : plan.cells) {
                uint8_t attribute = 0;
                const cell_bytes b = planned_bytes(plan, cell, bytes, &attribute);
                for (int32_t line = 0; line < 8; ++line)
                    planned.bytes[cell.row * 8 + line][cell.column] =
                        b[static_cast<std::size_t>(line)];
                if (plan.attributes != plan_attributes::none)
                    attributes[cell.row][cell.column] = attribute;
            }
            ASSERT_EQ(std::memcmp(planned.bytes, expected.pixels.bytes, sizeof planned.bytes), 0);
            // The comparison above can't tell a blank planned cell outside the window from no cell
            // at all, so the positions are checked too.
            for (const plan_cell& cell : plan.cells)
                ASSERT_TRUE(c.window.holds(cell.row, cell.column))
                    << cell.row << "," << cell.column;
            if (plan.attributes != plan_attributes::none) {
                ASSERT_EQ(std::memcmp(attributes, expected.attributes, sizeof attributes), 0);
            }
        }
    }
}

}  // namespace
}  // namespace vistrel
