// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/maze_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/engine_fixture.h"
#include "support/png_reader.h"
#include "support/point_grid.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

const char* const sample_map = "#####\n#...#\n#.#.#\n#.>.#\n#####\n";

class maze_command_test : public testing::engine_test {
  protected:
    maze_command_test() {
        write_file("original.txt", testing::grid_points({0, 176, 3, 0, 176, 4}));
        write_file("map.txt", sample_map);
    }
    std::string maze_error(const std::string& map, const std::string& file) {
        try {
            write_maze(*e, map, file);
        } catch (const error& failure) {
            return (failure.file().empty() ? "" : failure.file() + ": ") + failure.message();
        }
        return "";
    }
};

TEST_F(maze_command_test, the_png_is_the_picture_of_the_start_view_in_its_colours) {
    e->maze.wall_attributes[1] = 0x0E;  // paper 1 blue, ink 6 yellow
    e->maze.open_attribute = 0x47;      // bright, paper 0 black, ink 7 white
    for (const char* name : {"start.png", "START.PNG"}) {
        SCOPED_TRACE(name);
        write_maze(*e, "map.txt", name);

        const maze_map map = read_maze_map("map.txt");
        maze_picture expected;
        compose_maze_picture(build_maze_views(*e, map), map, 2, 3, facing::east, e->maze, expected);
        int ink = 0, open = 0;
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> rgb = testing::read_rgb_png(name, width, height);
        ASSERT_FALSE(rgb.empty()) << "the file does not decode";
        ASSERT_EQ(width, 256u);
        ASSERT_EQ(height, 192u);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                const uint8_t attribute = expected.attributes[y / 8][x / 8];
                const bool is_ink = expected.pixels.pixel(x, y);
                const spectrum_colour want =
                    is_ink ? ink_colour(attribute) : paper_colour(attribute);
                const uint8_t* got = &rgb[static_cast<std::size_t>(y * 256 + x) * 3];
                ASSERT_EQ(got[0], want.red) << x << "," << y;
                ASSERT_EQ(got[1], want.green) << x << "," << y;
                ASSERT_EQ(got[2], want.blue) << x << "," << y;
                ink += is_ink;
                open += attribute == 0x47;
            }
        EXPECT_GT(ink, 1000);
        EXPECT_GT(open, 0);
    }
}

TEST_F(maze_command_test, bad_input_fails_with_a_message_and_writes_nothing) {
    struct case_ {
        const char* name;
        const char* map;  // written as map.txt
        std::string file;
        std::string message;
    };
    const std::vector<case_> cases = {
        {"an unknown extension", sample_map, "walk.bin",
         "walk.bin: the file name must end in .z80, .sna, .tap, .asm, .inc, .c or .png"},
        {"no extension", sample_map, "walk",
         "walk: the file name must end in .z80, .sna, .tap, .asm, .inc, .c or .png"},
        {"a dot in a folder's name", sample_map, "a.png/walk",
         "a.png/walk: the file name must end in .z80, .sna, .tap, .asm, .inc, .c or .png"},
        {"a bad map", "#!#\n#^#\n", "walk.png",
         "map.txt: line 1, column 2: '!' is not a map cell (# or 1 to 9 a wall, D a door, a to z "
         "but v an object, . or a space open, ^ > v < the start facing north, east, south, west)"},
        {"an object without a picture", "#x#\n#^#\n", "walk.png",
         "map.txt: line 1, column 2: 'x' is object x, which no --object x=FILE gives"},
        {"no start", "###\n", "walk.png",
         "map.txt: the map has no start cell (one of ^ > v < for the start facing north, east, "
         "south or west)"},
        {"no face", sample_map, "walk.png", "original.txt: File not found"},
        {"a face without a picture", "#####\n#.3.#\n#.>.#\n#####\n", "walk.png",
         "map.txt: line 2, column 3: '3' is a wall of face 3, which no --wall 3=FILE gives"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("map.txt", c.map);
        if (std::string(c.name) == "no face") fs::remove("original.txt");
        EXPECT_EQ(maze_error("map.txt", c.file), c.message);
        EXPECT_FALSE(fs::exists(c.file));
    }

    // A file of that name stays as it was.
    write_file("walk.png", "old");
    write_file("map.txt", "#x#\n");
    EXPECT_NE(maze_error("map.txt", "walk.png"), "");
    EXPECT_EQ(read_file("walk.png"), "old");
    EXPECT_EQ(maze_error("missing map.txt", "walk.png"), "missing map.txt: File not found");
    EXPECT_EQ(read_file("walk.png"), "old");
}

}  // namespace
}  // namespace vistrel
