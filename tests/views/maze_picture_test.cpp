// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/maze_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "support/bitmap_writer.h"
#include "support/engine_fixture.h"
#include "support/png_reader.h"
#include "support/samples.h"
#include "views/commands.h"

namespace vistrel {
namespace {

using testing::write_file;

int ink_count(const screen_bits& s) {
    int n = 0;
    for (const auto& row : s.bytes)
        for (uint8_t byte : row) n += __builtin_popcount(byte);
    return n;
}

// The maps of the tests, with walls of two faces, doors and objects; every open cell of each
// (but an object's) is looked from in every facing.
const char* const map_cases[] = {
    "#######\n#.....#\n#.....#\n#..^..#\n#.....#\n###2###\n",
    "###\n#.#\n#2#\n#.#\n#.#\n#.#\n#.#\n#^#\n###\n",
    "#######\n###.###\n#.....2\n###.###\n#.....#\n###^###\n#######\n",
    "#######\n#...2##\n#.#.###\n#.2...#\n#.###.#\n#^....#\n#######\n",
    "#######\n#.m...#\n#..D..#\n#.g^..#\n#.....#\n##D2###\n",
    "###\n#g#\n#.#\n#D#\n#.#\n#m#\n#.#\n#^#\n###\n",
};

class maze_picture_test : public testing::engine_test {
  protected:
    maze_picture_test() {
        import_face(*e, testing::sample_face.string());
        std::string pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels +=
                    (x / 4 + y / 4) % 2 == 0 ? testing::bgr(0, 0, 0) : testing::bgr(255, 255, 255);
        write_file("checks.bmp", testing::bitmap_24(16, 16, pixels));
        e->maze.wall_files[2] = "checks.bmp";
        e->maze.wall_attributes[1] = 0x39;  // paper 7, ink 1
        e->maze.wall_attributes[2] = 0x62;  // bright, paper 4, ink 2
        e->maze.open_attribute = 0x00;
        // A door of bars; a monster of ink on paper in a transparent field; a ghost of paper
        // with eyes, its key colour green.
        std::string door, monster;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                door += x % 4 == 0 || y == 0 ? testing::bgr(0, 0, 0) : testing::bgr(255, 255, 255);
                const bool body = x >= 4 && x < 12 && y >= 3;
                monster += !body                        ? testing::bgr(255, 0, 255)
                           : (x + y) % 3 == 0 || y == 3 ? testing::bgr(0, 0, 0)
                                                        : testing::bgr(255, 255, 255);
            }
        write_file("door.bmp", testing::bitmap_24(16, 16, door));
        write_file("monster.bmp", testing::bitmap_24(16, 16, monster));
        e->maze.wall_files[maze_door_face] = "door.bmp";
        e->maze.wall_attributes[maze_door_face] = 0x16;  // paper 2, ink 6
        e->maze.object_files['m' - 'a'] = "monster.bmp";
        e->maze.object_files['g' - 'a'] = "monster.bmp";
    }
    maze_map map_of(const char* text) {
        write_file("map.txt", text);
        return read_maze_map("map.txt");
    }

    // Pixel by pixel, nearest first: a pixel takes the ink of the first wall face or object
    // whose coverage holds it, and belongs to it; one that none covers is paper and belongs to
    // none. A cell takes the attribute of the face that owns most of its pixels (an object is
    // no face), of two alike the one that owns a pixel through the nearer view.
    maze_picture nearest_first(const maze_views& views, const maze_map& map, int32_t x, int32_t y,
                               facing f) const {
        maze_picture out{};
        std::vector<const maze_view*> near_first;
        std::vector<const maze_view*> far_first = views.drawn();
        for (auto v = far_first.rbegin(); v != far_first.rend(); ++v) {
            const map_cell cell = cell_ahead(x, y, f, (*v)->at.d, (*v)->at.j);
            if (map.face_at(cell.x, cell.y) == (*v)->face) near_first.push_back(*v);
        }
        std::array<std::array<int, 256>, 192> owner{};  // 1 + the view's rank, 0 none
        for (int r = 0; r < 192; ++r)
            for (int c = 0; c < 256; ++c)
                for (std::size_t k = 0; k < near_first.size(); ++k)
                    if (near_first[k]->coverage.pixel(c, r)) {
                        if (near_first[k]->ink.pixel(c, r)) out.pixels.set(c, r);
                        owner[r][c] = static_cast<int>(k) + 1;
                        break;
                    }
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 32; ++column) {
                int count[maze_wall_faces + 1] = {}, nearest[maze_wall_faces + 1] = {};
                for (int r = 8 * row; r < 8 * row + 8; ++r)
                    for (int c = 8 * column; c < 8 * column + 8; ++c) {
                        if (owner[r][c] == 0) continue;
                        const maze_view& owning = *near_first[owner[r][c] - 1];
                        if (owning.kind == maze_face_kind::object) continue;
                        const int face = owning.face;
                        ++count[face];
                        if (nearest[face] == 0 || owner[r][c] < nearest[face])
                            nearest[face] = owner[r][c];
                    }
                int best = 0;
                for (int face = 1; face <= maze_wall_faces; ++face)
                    if (count[face] > 0 &&
                        (best == 0 || count[face] > count[best] ||
                         (count[face] == count[best] && nearest[face] < nearest[best])))
                        best = face;
                out.attributes[row][column] =
                    best == 0 ? e->maze.open_attribute
                              : e->maze.wall_attributes[static_cast<std::size_t>(best)];
            }
        return out;
    }
};

TEST_F(maze_picture_test, every_pixel_and_cell_colour_comes_from_the_nearest_faces_that_show) {
    int pictures = 0, colours_seen = 0;
    for (const char* text : map_cases) {
        SCOPED_TRACE(text);
        const maze_map map = map_of(text);
        const maze_views views = build_maze_views(*e, map);
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
                for (int f = 0; f < 4 && !map.is_wall(x, y); ++f) {
                    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + " facing " +
                                 std::to_string(f));
                    maze_picture got;
                    std::memset(&got, 0xA5, sizeof got);  // any old picture
                    compose_maze_picture(views, map, x, y, static_cast<facing>(f), e->maze, got);
                    const maze_picture expected =
                        nearest_first(views, map, x, y, static_cast<facing>(f));
                    EXPECT_EQ(std::memcmp(&got.pixels, &expected.pixels, sizeof got.pixels), 0);
                    EXPECT_EQ(
                        std::memcmp(got.attributes, expected.attributes, sizeof got.attributes), 0);
                    bool both = false, face_1 = false, face_2 = false;
                    for (const auto& row : got.attributes)
                        for (uint8_t a : row) {
                            face_1 |= a == 0x39;
                            face_2 |= a == 0x62;
                        }
                    both = face_1 && face_2;
                    colours_seen += both;
                    ++pictures;
                }
    }
    EXPECT_GT(pictures, 150);
    EXPECT_GT(colours_seen, 20) << "views that show both faces' colours";
}

// A door is a wall of its own face: the game opens it by setting its map byte to 0, and the
// view is then the one of a map with an open cell there. An object is moved the same way.
TEST_F(maze_picture_test, a_door_opened_or_an_object_moved_shows_as_the_map_it_makes) {
    const maze_map closed = map_of("#####\n#.m.#\n#.D.#\n#.^.#\n#####\n");
    const maze_map open = map_of("#####\n#.m.#\n#...#\n#.^.#\n#####\n");
    const maze_map moved = map_of("#####\n#...#\n#.m.#\n#.^.#\n#####\n");
    const maze_views views = build_maze_views(*e, closed);
    EXPECT_TRUE(views.faces[maze_door_face]);
    EXPECT_TRUE(views.object_letters['m' - 'a']);
    EXPECT_NE(views.find({1, 0}, maze_face_kind::front, maze_door_face), nullptr);
    maze_map changed = closed;
    const auto same = [&](const maze_map& as) {
        maze_picture got, expected;
        compose_maze_picture(views, changed, 2, 3, facing::north, e->maze, got);
        compose_maze_picture(views, as, 2, 3, facing::north, e->maze, expected);
        return std::memcmp(&got, &expected, sizeof got) == 0;
    };
    maze_picture door;
    compose_maze_picture(views, closed, 2, 3, facing::north, e->maze, door);
    EXPECT_EQ(door.attributes[12][16], 0x16);  // the door's colours ahead
    changed.cells[2 * 5 + 2] = 0;
    EXPECT_TRUE(same(open));
    maze_picture opened;
    compose_maze_picture(views, changed, 2, 3, facing::north, e->maze, opened);
    EXPECT_NE(std::memcmp(&opened.pixels, &door.pixels, sizeof door.pixels), 0);
    changed.cells[1 * 5 + 2] = 0;
    changed.cells[2 * 5 + 2] = 'm';
    EXPECT_TRUE(same(moved));
}

// A window: its cells show the view, every other cell is paper in the open attribute.
TEST_F(maze_picture_test, outside_its_window_the_picture_is_paper_in_the_open_attribute) {
    e->maze.window = {12, 4, 20, 16};
    e->maze.open_attribute = 0x45;
    const maze_map map = map_of(map_cases[4]);
    const maze_views views = build_maze_views(*e, map);
    maze_picture picture;
    std::memset(&picture, 0xA5, sizeof picture);
    compose_maze_picture(views, map, 3, 3, facing::north, e->maze, picture);
    int inked_inside = 0, walls_inside = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool inside = e->maze.window.holds(y / 8, x / 8);
            if (!inside) {
                ASSERT_FALSE(picture.pixels.pixel(x, y)) << x << "," << y;
            }
            inked_inside += inside && picture.pixels.pixel(x, y);
        }
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 32; ++c) {
            if (!e->maze.window.holds(r, c)) {
                EXPECT_EQ(picture.attributes[r][c], 0x45) << r << c;
            }
            walls_inside += e->maze.window.holds(r, c) && picture.attributes[r][c] != 0x45;
        }
    EXPECT_GT(inked_inside, 1000);
    EXPECT_GT(walls_inside, 100);
}

TEST_F(maze_picture_test, a_wall_directly_ahead_shows_that_face_alone) {
    const maze_map map = map_of("###\n#^#\n#.#\n");
    const maze_views views = build_maze_views(*e, map);
    maze_picture picture;
    compose_maze_picture(views, map, 1, 1, facing::north, e->maze, picture);
    const maze_view* ahead = views.find({1, 0}, maze_face_kind::front, 1);
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(std::memcmp(&picture.pixels, &ahead->ink, sizeof ahead->ink), 0);
    EXPECT_EQ(ink_count(ahead->coverage), 256 * 192);
    for (const auto& row : picture.attributes)
        for (uint8_t a : row) EXPECT_EQ(a, 0x39);
}

TEST_F(maze_picture_test, an_open_map_draws_nothing_in_the_open_attribute) {
    std::string room;
    for (int y = 0; y < 32; ++y) room += std::string(32, '.') + "\n";
    room[16 * 33 + 16] = '^';
    const maze_map map = map_of(room.c_str());
    const maze_views views = build_maze_views(*e, map);
    for (int f = 0; f < 4; ++f) {
        maze_picture picture;
        std::memset(&picture, 0xFF, sizeof picture);
        compose_maze_picture(views, map, 16, 16, static_cast<facing>(f), e->maze, picture);
        EXPECT_EQ(ink_count(picture.pixels), 0) << f;
        for (const auto& row : picture.attributes)
            for (uint8_t a : row) EXPECT_EQ(a, 0x00);
    }
}

// The floor lines of the open cells lie beneath every wall: in an open room they show where no
// wall covers them, with a wall right ahead not at all.
TEST_F(maze_picture_test, floor_lines_are_the_open_cells_edges_beneath_the_walls) {
    e->maze.floor_lines = true;
    const maze_map room = map_of("#######\n#.....#\n#.....#\n#..^..#\n#.....#\n#######\n");
    const maze_views views = build_maze_views(*e, room);
    ASSERT_FALSE(views.floors.empty());
    // The floor's front edge two cells ahead: the divisor (176 + 90) x 0.007 = 1.862 puts
    // y = 176 on row 143 and x = 0 to 176 of the centre column on columns 81 to 175; the
    // ceiling's at y = 0 on row 49.
    const maze_view* lines = nullptr;
    for (const maze_view& v : views.floors)
        if (v.at == maze_block{2, 0}) lines = &v;
    ASSERT_NE(lines, nullptr);
    for (int x = 81; x <= 175; ++x) {
        EXPECT_TRUE(lines->ink.pixel(x, 143)) << x;
        EXPECT_TRUE(lines->ink.pixel(x, 49)) << x;
    }
    EXPECT_FALSE(lines->ink.pixel(80, 143));
    EXPECT_FALSE(lines->ink.pixel(176, 143));

    maze_picture picture;
    compose_maze_picture(views, room, 3, 3, facing::north, e->maze, picture);
    screen_bits expected{};
    for (const maze_view& v : views.floors) {
        const map_cell c = cell_ahead(3, 3, facing::north, v.at.d, v.at.j);
        if (room.is_wall(c.x, c.y)) continue;
        for (int r = 0; r < 192; ++r)
            for (int b = 0; b < 32; ++b) expected.bytes[r][b] |= v.ink.bytes[r][b];
    }
    for (const maze_view& v : views.walls) {
        const map_cell c = cell_ahead(3, 3, facing::north, v.at.d, v.at.j);
        if (room.face_at(c.x, c.y) != v.face) continue;
        for (int r = 0; r < 192; ++r)
            for (int b = 0; b < 32; ++b)
                expected.bytes[r][b] = static_cast<uint8_t>(
                    (expected.bytes[r][b] & ~v.coverage.bytes[r][b]) | v.ink.bytes[r][b]);
    }
    EXPECT_EQ(std::memcmp(&picture.pixels, &expected, sizeof expected), 0);
    EXPECT_TRUE(picture.pixels.pixel(128, 143));
    // The floor lines are no wall: those cells keep the open attribute.
    EXPECT_EQ(picture.attributes[143 / 8][128 / 8], 0x00);

    const maze_map dead_end = map_of("###\n#^#\n#.#\n");
    compose_maze_picture(build_maze_views(*e, dead_end), dead_end, 1, 1, facing::north, e->maze,
                         picture);
    const maze_view* ahead = views.find({1, 0}, maze_face_kind::front, 1);
    EXPECT_EQ(std::memcmp(&picture.pixels, &ahead->ink, sizeof ahead->ink), 0);
}

TEST_F(maze_picture_test, the_png_shows_each_cell_in_its_attributes_spectrum_colours) {
    struct case_ {
        uint8_t attribute;
        spectrum_colour ink, paper;
    };
    const case_ colours[] = {
        {0x38, {0, 0, 0}, {0xD7, 0xD7, 0xD7}},     // paper 7, ink 0
        {0x0A, {0xD7, 0, 0}, {0, 0, 0xD7}},        // paper 1 blue, ink 2 red
        {0x65, {0, 0xFF, 0xFF}, {0, 0xFF, 0}},     // bright, paper 4 green, ink 5 cyan
        {0xC7, {0xFF, 0xFF, 0xFF}, {0, 0, 0}},     // flash (not shown), bright, ink 7
        {0x1E, {0xD7, 0xD7, 0}, {0xD7, 0, 0xD7}},  // paper 3 magenta, ink 6 yellow
    };
    maze_picture picture{};
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 32; ++c) picture.attributes[r][c] = colours[(r + c) % 5].attribute;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            if ((x * 3 + y) % 7 < 3) picture.pixels.set(x, y);
    write_maze_png(picture, "colours.png");
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = testing::read_rgb_png("colours.png", width, height);
    ASSERT_EQ(width, 256u);
    ASSERT_EQ(height, 192u);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const case_& c = colours[(y / 8 + x / 8) % 5];
            const spectrum_colour want = picture.pixels.pixel(x, y) ? c.ink : c.paper;
            const uint8_t* got = &rgb[static_cast<std::size_t>(y * 256 + x) * 3];
            ASSERT_EQ(got[0], want.red) << x << "," << y;
            ASSERT_EQ(got[1], want.green) << x << "," << y;
            ASSERT_EQ(got[2], want.blue) << x << "," << y;
        }
}

}  // namespace
}  // namespace vistrel
