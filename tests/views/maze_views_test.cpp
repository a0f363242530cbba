// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/maze_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/error.h"
#include "model/face_model.h"
#include "support/bitmap_writer.h"
#include "support/engine_fixture.h"
#include "support/point_grid.h"
#include "support/samples.h"
#include "views/commands.h"
#include "views/maze_exact_reference.h"
#include "views/maze_picture.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::write_file;
using pixels = std::set<std::pair<int, int>>;

pixels pixels_of(const screen_bits& bits) {
    pixels out;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            if (bits.pixel(x, y)) out.emplace(x, y);
    return out;
}
bool empty(const screen_bits& bits) {
    static const screen_bits nothing{};
    return std::memcmp(&bits, &nothing, sizeof bits) == 0;
}
// Whether every pixel of a is in b.
bool within(const screen_bits& a, const screen_bits& b) {
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 32; ++x)
            if ((a.bytes[y][x] & ~b.bytes[y][x]) != 0) return false;
    return true;
}
// Whether `view` (of `name`) was built: a view left out must have no exact coverage; a built
// one's coverage and ink lie between the exact view's strict and loose ones.
bool matches_exact_view(const maze_view* view, const testing::exact_view& ink,
                        const testing::exact_view& coverage, const std::string& name) {
    if (view == nullptr) {
        EXPECT_TRUE(empty(coverage.strict)) << name << " is left out";
        return false;
    }
    EXPECT_TRUE(within(coverage.strict, view->coverage)) << name;
    EXPECT_TRUE(within(view->coverage, coverage.loose)) << name;
    EXPECT_TRUE(within(ink.strict, view->ink)) << name;
    EXPECT_TRUE(within(view->ink, ink.loose)) << name;
    return true;
}
std::string view_name(const maze_block& at, maze_face_kind kind, int32_t face = 1) {
    return "(" + std::to_string(at.d) + ", " + std::to_string(at.j) + ") " +
           (kind == maze_face_kind::front ? "front" : "side") + " of face " + std::to_string(face);
}

// A point file of a face of width x height, its ink where `ink` says.
std::string face_points(int width, int height, const std::function<bool(int, int)>& ink) {
    std::string text;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y)) text += "p " + std::to_string(x) + " " + std::to_string(y) + " 0\r\n";
    return text;
}
// Bricks: mortar lines of ink, an ink border and a speckle here and there, so that squares
// stand alone and side by side.
bool brick_ink(int width, int height, int x, int y) {
    const int course = height / 8, brick = width / 4;
    return x == 0 || y == 0 || x == width - 1 || y == height - 1 || y % course == 0 ||
           (x + (y / course % 2) * brick / 2) % brick == 0 || (x * 7 + y * 13) % 61 == 0;
}

// The maps of the tests: every open cell of each (but an object's) is looked from in every
// facing. The objects a and k are the ones that object_ink says.
struct map_case {
    const char* name;
    const char* text;
};
const map_case map_cases[] = {
    {"an open room", "#######\n#.....#\n#.....#\n#..^..#\n#.....#\n#######\n"},
    {"a straight corridor", "###\n#.#\n#.#\n#.#\n#.#\n#.#\n#.#\n#^#\n###\n"},
    {"a walled-in start", "#####\n##^##\n#####\n"},
    {"side openings", "#######\n###.###\n#.....#\n###.###\n#.....#\n###^###\n#######\n"},
    {"corners", "#######\n#...###\n#.#.###\n#.#...#\n#.###.#\n#^....#\n#######\n"},
    {"objects in a room", "#######\n#.a...#\n#..k.a#\n#..^..#\n#k....#\n#######\n"},
    {"objects down a corridor", "###\n#a#\n#.#\n#.#\n#k#\n#.#\n#^#\n###\n"},
};

// What an object's picture of width x height holds at (x, y): its key colour (transparent),
// ink or paper. Object a stands on the floor as a figure with a head, ink outlines and speckles
// on paper; object k is a small thing on the floor, all ink but a paper hole.
enum class object_pixel { key, ink, paper };
object_pixel object_ink(char object, int width, int height, int x, int y) {
    if (object == 'a') {
        const bool head = y < height / 4 && x >= 3 * width / 8 && x < 5 * width / 8;
        const bool body = y >= height / 4 && x >= width / 4 && x < 3 * width / 4;
        if (!head && !body) return object_pixel::key;
        const bool edge = x == width / 4 || x == 3 * width / 4 - 1 || y == height / 4 ||
                          y == height - 1 || y == 0;
        return edge || (x * 5 + y * 3) % 23 == 0 ? object_pixel::ink : object_pixel::paper;
    }
    if (y < 3 * height / 4 || x < 3 * width / 8 || x >= 5 * width / 8) return object_pixel::key;
    const bool hole =
        y >= 7 * height / 8 - 1 && y <= 7 * height / 8 && x >= width / 2 - 1 && x <= width / 2;
    return hole ? object_pixel::paper : object_pixel::ink;
}

// The object's picture for a face of width x height: a quarter (or a fifth) of its size in
// each direction, where it divides it, so that each pixel scales to a square of 4 (or 5) units;
// and the squares that it stands for at the face's size.
int object_scale(int size) { return size % 4 == 0 ? 4 : 5; }
std::string object_picture(char object, int width, int height) {
    const int w = width / object_scale(width), h = height / object_scale(height);
    std::string pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const object_pixel p = object_ink(object, w, h, x, y);
            pixels += p == object_pixel::key   ? testing::bgr(255, 0, 255)
                      : p == object_pixel::ink ? testing::bgr(0, 0, 0)
                                               : testing::bgr(255, 255, 255);
        }
    return testing::bitmap_24(w, h, pixels);
}
object_face object_squares(char object, int width, int height) {
    const int sx = object_scale(width), sy = object_scale(height);
    object_face face;
    for (int y = 0; y < height / sy; ++y)
        for (int x = 0; x < width / sx; ++x) {
            const object_pixel p = object_ink(object, width / sx, height / sy, x, y);
            if (p != object_pixel::key)
                (p == object_pixel::ink ? face.ink : face.paper)
                    .push_back({sx * x, sx * (x + 1), sy * y, sy * (y + 1)});
        }
    return face;
}

// The settings of the exact comparisons: text settings as typed, and the window.
struct settings_case {
    const char* name;
    const char* face;  // "sample", "bricks 176", "bricks 175" or "bricks 64"
    std::vector<std::pair<text_setting, std::string>> texts;
    maze_window window{};
};
const settings_case exact_cases[] = {
    {"defaults", "sample", {}},
    {"a 64 face, the eye behind the player's cell",
     "bricks 64",
     {{text_setting::file_width, "64"},
      {text_setting::file_height, "64"},
      {text_setting::face_width, "64"},
      {text_setting::face_height, "64"}}},
    {"offsets",
     "sample",
     {{text_setting::offset_x, "30,5"},
      {text_setting::offset_y, "-12,25"},
      {text_setting::offset_z, "120,25"},
      {text_setting::depth_coefficient, "0,01"}}},
    {"7 depth levels", "sample", {{text_setting::depth_levels, "7"}}},
    {"9 depth levels", "bricks 176", {{text_setting::depth_levels, "9"}}},
    {"a window of 20 x 16 cells beside a HUD", "sample", {}, {12, 4, 20, 16}},
    {"a window of 24 x 18 cells with offsets",
     "bricks 64",
     {{text_setting::file_width, "64"},
      {text_setting::file_height, "64"},
      {text_setting::face_width, "64"},
      {text_setting::face_height, "64"},
      {text_setting::offset_x, "-7,5"},
      {text_setting::offset_y, "3"}},
     {1, 3, 24, 18}},
    {"a face of an odd width, the cells' middles at half units",
     "bricks 175",
     {{text_setting::file_width, "175"}, {text_setting::face_width, "175"}}},
};

class maze_views_test : public testing::engine_test {
  protected:
    maze_map map_of(const std::string& text) {
        write_file("map.txt", text);
        return read_maze_map("map.txt");
    }
    void use_face(const std::string& face) {
        if (face == "sample") {
            import_face(*e, testing::sample_face.string());
        } else if (face == "bricks 176") {
            write_file("original.txt", face_points(176, 176, [](int x, int y) {
                           return brick_ink(176, 176, x, y);
                       }));
        } else if (face == "bricks 175") {
            write_file("original.txt", face_points(175, 176, [](int x, int y) {
                           return brick_ink(175, 176, x, y);
                       }));
        } else {
            write_file("original.txt",
                       face_points(64, 64, [](int x, int y) { return brick_ink(64, 64, x, y); }));
        }
    }
    void apply(const settings_case& c) {
        for (int i = 0; i < text_setting_count; ++i)
            set_edit(static_cast<text_setting>(i), default_text(static_cast<text_setting>(i), ','));
        use_face(c.face);
        for (const auto& [which, text] : c.texts) set_edit(which, text);
        e->maze.window = c.window;
        // The objects' pictures at the face's size.
        const int width = integer_setting(settings, text_setting::face_width);
        const int height = integer_setting(settings, text_setting::face_height);
        for (const char object : {'a', 'k'}) {
            const std::string file = std::string(1, object) + ".bmp";
            write_file(file, object_picture(object, width, height));
            e->maze.object_files[static_cast<std::size_t>(object - 'a')] = file;
        }
    }
    testing::exact_camera camera() const {
        return {e->model.face_width,
                e->model.face_height,
                real_setting(settings, text_setting::offset_x, ','),
                real_setting(settings, text_setting::offset_y, ','),
                real_setting(settings, text_setting::offset_z, ','),
                real_setting(settings, text_setting::depth_coefficient, ','),
                e->maze.window};
    }
    std::string build_error(const maze_map& map) {
        try {
            build_maze_views(*e, map);
        } catch (const error& failure) {
            return failure.message();
        }
        return "";
    }
    // The squares of the point file's face, read from it: every record's unit square, for the
    // tests' faces, which are not scaled.
    static wall_face face_of_point_file() {
        wall_face face;
        std::istringstream in(read_file("original.txt"));
        for (std::string kind; in >> kind;) {
            int64_t x, y, z;
            in >> x >> y >> z;
            face.squares.push_back({x, x + 1, y, y + 1});
        }
        face.x0 = face.y0 = INT64_MAX;
        face.x1 = face.y1 = INT64_MIN;
        for (const face_square& s : face.squares) {
            face.x0 = std::min(face.x0, s.x0);
            face.x1 = std::max(face.x1, s.x1);
            face.y0 = std::min(face.y0, s.y0);
            face.y1 = std::max(face.y1, s.y1);
        }
        return face;
    }
};

const char* const open_room = "#######\n#.....#\n#.....#\n#..^..#\n#.....#\n#######\n";
bool brick_ink_176(int x, int y) { return brick_ink(176, 176, x, y); }

TEST_F(maze_views_test, the_field_reaches_d_columns_to_either_side_at_depth_d_at_the_defaults) {
    use_face("sample");
    const maze_map map = map_of(open_room);
    for (const char* width_levels : {"2", "1", "9", "-3"}) {
        SCOPED_TRACE(width_levels);
        set_edit(text_setting::width_levels, width_levels);
        const maze_views views = build_maze_views(*e, map);
        std::vector<maze_block> expected;
        for (int32_t d = 1; d <= 5; ++d)
            for (int32_t j = -d; j <= d; ++j) expected.push_back({d, j});
        EXPECT_EQ(views.blocks, expected);
        EXPECT_EQ(views.nearest_depth, 0);
        EXPECT_EQ(views.depth_levels, 5);
    }
}

TEST_F(maze_views_test, where_the_eye_stands_behind_the_players_cell_its_walls_are_in_view) {
    apply(exact_cases[1]);
    const maze_views views = build_maze_views(*e, map_of(open_room));
    // Offset 90 puts the eye 26 units behind the player's cell of 64.
    EXPECT_EQ(views.nearest_depth, -1);
    for (const int32_t j : {-1, 1}) {
        const maze_view* side = views.find({0, j}, maze_face_kind::side, 1);
        ASSERT_NE(side, nullptr) << j;
        EXPECT_GT(pixels_of(side->coverage).size(), 5000u) << j;
    }
}

TEST_F(maze_views_test, views_stand_in_the_draw_order) {
    use_face("sample");
    write_file("two.bmp", testing::bitmap_24(2, 2, std::string(12, '\0')));
    e->maze.wall_files[2] = "two.bmp";
    const maze_views views = build_maze_views(*e, map_of("#####\n#2^.#\n#####\n"));
    EXPECT_TRUE(views.faces[1] && views.faces[2] && !views.faces[3]);
    // Depth by depth from the farthest; at each depth the columns from the outermost inward, the
    // left before the right, the centre last; sides before fronts; the faces by number.
    const auto key = [](const maze_view& v) {
        return std::tuple{-v.at.d, -std::abs(v.at.j), v.at.j > 0, v.kind == maze_face_kind::front,
                          v.face};
    };
    for (std::size_t k = 1; k < views.walls.size(); ++k)
        EXPECT_LT(key(views.walls[k - 1]), key(views.walls[k])) << k;
    for (const maze_view& v : views.walls) EXPECT_FALSE(v.empty());
    EXPECT_NE(views.find({1, 0}, maze_face_kind::front, 2), nullptr);
    EXPECT_EQ(views.find({1, 0}, maze_face_kind::side, 1), nullptr);
}

// Every view against its projection in exact arithmetic: a pixel that the projected outline
// (or an ink square) meets inside its square is covered (inked), one that it does not meet is
// not, and one that it touches only on its square's edge may go either way. The field is
// complete: no block that the search left out, up to the depth levels, has a face that reaches
// the screen.
// Settings at the projection's edges: the divisors at the lower clamp, a negative
// coefficient (the depths turned round), the nearest blocks behind the eye.
const settings_case clamp_cases[] = {
    {"the nearest blocks partly behind the eye", "bricks 176", {{text_setting::offset_z, "-100"}}},
    {"every divisor below the lower clamp",
     "bricks 176",
     {{text_setting::depth_coefficient, "0,00001"}}},
    {"a negative coefficient",
     "bricks 176",
     {{text_setting::depth_coefficient, "-0,007"}, {text_setting::offset_z, "-900"}}},
    {"a smaller face of its own width",
     "sample",
     {{text_setting::face_width, "120"}, {text_setting::face_height, "90"}}},
};

TEST_F(maze_views_test, the_ink_lies_inside_the_coverage_and_its_rows_at_the_projections_edges) {
    std::vector<settings_case> cases(std::begin(exact_cases), std::end(exact_cases));
    cases.insert(cases.end(), std::begin(clamp_cases), std::end(clamp_cases));
    for (const settings_case& c : cases) {
        SCOPED_TRACE(c.name);
        apply(c);
        const maze_views views = build_maze_views(*e, map_of(open_room));
        EXPECT_FALSE(views.walls.empty());
        for (const maze_view& v : views.walls) {
            SCOPED_TRACE(view_name(v.at, v.kind, v.face));
            EXPECT_TRUE(within(v.ink, v.coverage));
            EXPECT_FALSE(empty(v.coverage));
            for (int y = 0; y < 192; ++y)
                for (int b = 0; b < 32; ++b)
                    if (v.coverage.bytes[y][b] != 0) {
                        ASSERT_TRUE(y / 8 >= v.first_row && y / 8 <= v.last_row) << y;
                        ASSERT_TRUE(b >= v.first_column && b <= v.last_column) << b;
                    }
        }
    }
    // A face wholly behind the eye is not in view: with the eye 400 units behind the player's
    // cell the front faces of depths 1 and 2 (at 0 and 176) are not, the side faces of depth
    // 3, which reach from 352 to 528, are.
    apply(clamp_cases[0]);
    set_edit(text_setting::offset_z, "-400");
    const maze_views views = build_maze_views(*e, map_of(open_room));
    for (const maze_view& v : views.walls) EXPECT_GE(v.at.d, 3) << view_name(v.at, v.kind);
    const maze_view* side = views.find({3, -1}, maze_face_kind::side, 1);
    ASSERT_NE(side, nullptr);
    EXPECT_FALSE(empty(side->coverage));
}

TEST_F(maze_views_test, every_view_is_its_exact_projection_but_on_the_edges_of_pixels) {
    for (const settings_case& c : exact_cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir folder;
        apply(c);
        const maze_views views = build_maze_views(*e, map_of(open_room));
        const wall_face face = face_of_point_file();
        const testing::exact_camera cam = camera();
        const int32_t depth_levels = views.depth_levels, reach = 2 * depth_levels + 6;
        int compared = 0;
        for (int32_t d = -3; d <= depth_levels; ++d)
            for (int32_t j = -reach; j <= reach; ++j)
                for (const maze_face_kind kind : {maze_face_kind::front, maze_face_kind::side}) {
                    if (j == 0 && kind == maze_face_kind::side) continue;
                    const std::string name = view_name({d, j}, kind);
                    testing::exact_view ink, coverage;
                    testing::exact_face_view(cam, face, {d, j}, kind, ink, coverage);
                    const maze_view* view = views.find({d, j}, kind, 1);
                    if (std::abs(j) == reach) {
                        EXPECT_TRUE(empty(coverage.loose)) << name;
                    }
                    if (matches_exact_view(view, ink, coverage, name)) ++compared;
                }
        EXPECT_EQ(compared, static_cast<int>(views.walls.size()));
        EXPECT_GT(compared, 30);
    }
}

// The reference picture: every wall face's and object's exact view drawn far to near (depth by
// depth from the farthest, the outer columns first, side before front, an object in its
// block's place), the nearest covering face's ink winning; a pixel where some drawn view is
// decided only on a pixel's edge may go either way.
TEST_F(maze_views_test,
       the_picture_is_the_exact_composition_far_to_near_but_on_the_edges_of_pixels) {
    for (const settings_case& c : exact_cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir folder;
        apply(c);
        build_maze_views(*e, map_of(open_room));  // the face's size in the model
        const wall_face face = face_of_point_file();
        const testing::exact_camera cam = camera();
        const int32_t depth_levels = integer_setting(settings, text_setting::depth_levels);
        struct exact_face {
            maze_block at;
            maze_face_kind kind;
            int32_t value;  // the map byte that draws it
            testing::exact_view ink, coverage;
            int first_row = 192, last_row = -1;  // of its loose coverage
        };
        const object_face objects[] = {object_squares('a', cam.face_width, cam.face_height),
                                       object_squares('k', cam.face_width, cam.face_height)};
        std::vector<exact_face> drawn;
        const int32_t reach = 2 * depth_levels + 6;
        for (int32_t d = depth_levels; d >= -3; --d)
            for (int32_t k = reach; k >= 0; --k)
                for (const int32_t j : {-k, k}) {
                    if (k == 0 && j == 0 && !drawn.empty() && drawn.back().at == maze_block{d, 0})
                        continue;
                    for (const int32_t value : std::initializer_list<int32_t>{1, 0, 'a', 'k'}) {
                        const maze_face_kind kind = value == 1   ? maze_face_kind::side
                                                    : value == 0 ? maze_face_kind::front
                                                                 : maze_face_kind::object;
                        if (j == 0 && kind == maze_face_kind::side) continue;
                        exact_face f{{d, j}, kind, value == 0 ? 1 : value, {}, {}};
                        if (kind == maze_face_kind::object)
                            testing::exact_object_view(cam, objects[value == 'a' ? 0 : 1], f.at,
                                                       f.ink, f.coverage);
                        else
                            testing::exact_face_view(cam, face, f.at, kind, f.ink, f.coverage);
                        for (int r = 0; r < 192; ++r)
                            for (int b = 0; b < 32; ++b)
                                if (f.coverage.loose.bytes[r][b] != 0) {
                                    f.first_row = std::min(f.first_row, r);
                                    f.last_row = std::max(f.last_row, r);
                                }
                        if (f.last_row >= 0) drawn.push_back(std::move(f));
                    }
                }
        int pictures = 0, undecided = 0, objects_seen = 0;
        for (const map_case& m : map_cases) {
            SCOPED_TRACE(m.name);
            const maze_map map = map_of(m.text);
            const maze_views views = build_maze_views(*e, map);
            for (int32_t y = 0; y < map.height; ++y)
                for (int32_t x = 0; x < map.width; ++x)
                    for (int f = 0; f < 4 && !map.is_wall(x, y); ++f) {
                        maze_picture picture;
                        compose_maze_picture(views, map, x, y, static_cast<facing>(f), e->maze,
                                             picture);
                        objects_seen += !views.objects.empty();
                        screen_bits expected{}, open_to_doubt{};
                        for (const exact_face& face_view : drawn) {
                            if (face_view.value != 1 && views.objects.empty()) continue;
                            const map_cell cell = cell_ahead(x, y, static_cast<facing>(f),
                                                             face_view.at.d, face_view.at.j);
                            if (map.face_at(cell.x, cell.y) != face_view.value) continue;
                            for (int r = face_view.first_row; r <= face_view.last_row; ++r)
                                for (int b = 0; b < 32; ++b) {
                                    const uint8_t cover = face_view.coverage.strict.bytes[r][b];
                                    expected.bytes[r][b] =
                                        static_cast<uint8_t>((expected.bytes[r][b] & ~cover) |
                                                             face_view.ink.strict.bytes[r][b]);
                                    // A nearer face's own pixels settle what lies behind.
                                    open_to_doubt.bytes[r][b] = static_cast<uint8_t>(
                                        (open_to_doubt.bytes[r][b] & ~cover) |
                                        (face_view.coverage.loose.bytes[r][b] & ~cover) |
                                        (face_view.ink.loose.bytes[r][b] &
                                         ~face_view.ink.strict.bytes[r][b]));
                                }
                        }
                        int apart = 0;
                        for (int r = 0; r < 192; ++r)
                            for (int b = 0; b < 32; ++b) {
                                apart += std::popcount(static_cast<uint8_t>(
                                    (picture.pixels.bytes[r][b] ^ expected.bytes[r][b]) &
                                    ~open_to_doubt.bytes[r][b]));
                                undecided += std::popcount(open_to_doubt.bytes[r][b]);
                            }
                        EXPECT_EQ(apart, 0) << "(" << x << ", " << y << ") facing " << f;
                        ++pictures;
                    }
        }
        EXPECT_GT(pictures, 100);
        EXPECT_GT(objects_seen, 50);
        // Few pixels are decided on an edge: less than a percent.
        EXPECT_LT(undecided, pictures * 256 * 192 / 100);
    }
}

// Every object's view against its projection in exact arithmetic, as a wall's: its squares,
// standing in the middle of its cell, cover (and the ink squares ink) what they meet. The
// object's views are complete: no block of the field without a view has an object that
// reaches the window.
TEST_F(maze_views_test, every_objects_view_is_its_exact_projection_but_on_the_edges_of_pixels) {
    for (const settings_case* c :
         {&exact_cases[0], &exact_cases[1], &exact_cases[5], &exact_cases[6], &exact_cases[7]}) {
        SCOPED_TRACE(c->name);
        testing::temp_dir folder;
        apply(*c);
        const maze_views views = build_maze_views(*e, map_of(map_cases[5].text));
        const testing::exact_camera cam = camera();
        EXPECT_TRUE(views.object_letters[0] && views.object_letters['k' - 'a']);
        EXPECT_FALSE(views.object_letters[1]);
        const int32_t reach = 2 * views.depth_levels + 6;
        int compared = 0;
        for (const char letter : {'a', 'k'}) {
            const object_face object = object_squares(letter, cam.face_width, cam.face_height);
            for (int32_t d = -3; d <= views.depth_levels; ++d)
                for (int32_t j = -reach; j <= reach; ++j) {
                    const std::string name =
                        "(" + std::to_string(d) + ", " + std::to_string(j) + ") object " + letter;
                    testing::exact_view ink, coverage;
                    testing::exact_object_view(cam, object, {d, j}, ink, coverage);
                    const maze_view* view = views.find({d, j}, maze_face_kind::object, letter);
                    if (matches_exact_view(view, ink, coverage, name)) ++compared;
                }
        }
        EXPECT_EQ(compared, static_cast<int>(views.objects.size()));
        EXPECT_GT(compared, 20);
    }
}

// A window of the screen: its views lie inside it, centred on its middle (the offsets still
// shift them), and they are the screen's views moved there, cut at its edges.
TEST_F(maze_views_test, a_window_holds_the_screens_view_moved_to_its_centre) {
    use_face("sample");
    const maze_map map = map_of(map_cases[5].text);
    for (const char object : {'a', 'k'}) {
        write_file(std::string(1, object) + ".bmp", object_picture(object, 176, 176));
        e->maze.object_files[static_cast<std::size_t>(object - 'a')] =
            std::string(1, object) + ".bmp";
    }
    const maze_views screen = build_maze_views(*e, map);
    struct case_ {
        maze_window window;
        int32_t dx, dy;  // the window's centre from the screen's
    };
    for (const case_& c : {case_{{12, 4, 20, 16}, 48, 0}, case_{{0, 0, 24, 18}, -32, -24},
                           case_{{3, 1, 23, 21}, -12, -4}, case_{{31, 23, 1, 1}, 124, 92}}) {
        SCOPED_TRACE(std::to_string(c.window.column) + "," + std::to_string(c.window.row) + "," +
                     std::to_string(c.window.width) + "," + std::to_string(c.window.height));
        e->maze.window = c.window;
        const maze_views windowed = build_maze_views(*e, map);
        EXPECT_EQ(windowed.window, c.window);
        EXPECT_LE(windowed.blocks.size(), screen.blocks.size());
        const int32_t left = 8 * c.window.column, right = left + 8 * c.window.width;
        const int32_t top = 8 * c.window.row, bottom = top + 8 * c.window.height;
        int pictures = 0;
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
                for (int f = 0; f < 4 && !map.is_wall(x, y); ++f) {
                    maze_picture whole, part;
                    compose_maze_picture(screen, map, x, y, static_cast<facing>(f), e->maze, whole);
                    compose_maze_picture(windowed, map, x, y, static_cast<facing>(f), e->maze,
                                         part);
                    // Where the window sees past the screen's edge the screen has nothing to
                    // compare, nor on the first column or row of either, where the truncation
                    // gathers sums of both signs.
                    int apart = 0;
                    for (int py = 0; py < 192; ++py)
                        for (int px = 0; px < 256; ++px) {
                            const int sx = px - c.dx, sy = py - c.dy;
                            const bool inside =
                                px >= left && px < right && py >= top && py < bottom;
                            if (!inside) {
                                apart += part.pixels.pixel(px, py);
                                continue;
                            }
                            if (sx < 1 || sx > 255 || sy < 1 || sy > 191 || px == 0 || py == 0)
                                continue;
                            apart += part.pixels.pixel(px, py) != whole.pixels.pixel(sx, sy);
                        }
                    EXPECT_EQ(apart, 0) << x << "," << y << " facing " << f;
                    ++pictures;
                }
        EXPECT_GT(pictures, 50);
        // Nothing of any view lies outside the window.
        for (const std::vector<maze_view>* list : {&windowed.walls, &windowed.objects})
            for (const maze_view& v : *list)
                for (int py = 0; py < 192; ++py)
                    for (int px = 0; px < 256; ++px) {
                        if (px >= left && px < right && py >= top && py < bottom) continue;
                        ASSERT_FALSE(v.coverage.pixel(px, py) || v.ink.pixel(px, py))
                            << view_name(v.at, v.kind, v.face) << " at " << px << "," << py;
                    }
    }
}

// A face with ink at every pixel draws exactly its coverage at every depth, whether it is the
// point file's face at its own size or a wall's picture scaled up to the face size.
TEST_F(maze_views_test, a_face_whose_every_pixel_is_ink_draws_exactly_its_coverage) {
    write_file("original.txt", face_points(176, 176, [](int, int) { return true; }));
    std::string black;
    for (int k = 0; k < 16 * 16; ++k) black += testing::bgr(0, 0, 0);
    write_file("black.bmp", testing::bitmap_24(16, 16, black));
    e->maze.wall_files[2] = "black.bmp";
    set_edit(text_setting::depth_levels, "7");
    const maze_views views = build_maze_views(*e, map_of("#2#\n#^#\n"));
    int compared = 0;
    for (const maze_view& v : views.walls) {
        SCOPED_TRACE(view_name(v.at, v.kind, v.face));
        EXPECT_EQ(std::memcmp(&v.ink, &v.coverage, sizeof v.ink), 0);
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_NE(views.find({1, 0}, maze_face_kind::front, 2), nullptr);
}

// Where a unit of the face is smaller than a pixel, its square inks the pixel that the series
// plots for its point (and, where the square reaches over a pixel's edge, the next one too): the
// ink holds every pixel of the series' listing of that face, for the front faces and the side
// faces that stand where the series puts them (at the face's smallest x, right of the player).
TEST_F(maze_views_test, the_ink_holds_the_pixels_that_the_series_plots_for_the_face) {
    write_file("original.txt", testing::grid_points({0, 176, 7, 0, 176, 5}) + "p 88 88 0\r\n");
    set_edit(text_setting::width_levels, "5");
    const maze_views views = build_maze_views(*e, map_of(open_room));
    set_faces(true, false, false, false);
    straight_series(*e);
    const std::string fronts = read_file("sprites90.txt");
    set_faces(false, true, false, false);
    straight_series(*e);
    const std::string sides = read_file("sprites90.txt");
    int compared = 0;
    for (const maze_view& v : views.walls) {
        const bool front = v.kind == maze_face_kind::front;
        if (std::abs(v.at.j) > 2 || v.at.d < 1 || (!front && v.at.j < 0)) continue;
        SCOPED_TRACE(view_name(v.at, v.kind));
        const std::string label = "S90" + std::to_string(v.at.d) +
                                  (v.at.j < 0    ? "L"
                                   : v.at.j == 0 ? "F"
                                                 : "R") +
                                  std::to_string(std::abs(v.at.j));
        const pixels series = testing::view_pixels(front ? fronts : sides, label);
        const pixels ink = pixels_of(v.ink);
        EXPECT_TRUE(std::includes(ink.begin(), ink.end(), series.begin(), series.end()));
        compared += !series.empty();
    }
    EXPECT_GT(compared, 10);
}

TEST_F(maze_views_test, each_block_shows_the_face_that_its_map_cell_names) {
    use_face("sample");
    std::string pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels += (x + y) % 3 == 0 ? testing::bgr(0, 0, 0) : testing::bgr(255, 255, 255);
    write_file("door.bmp", testing::bitmap_24(8, 8, pixels));
    e->maze.wall_files[3] = "door.bmp";
    const maze_map map = map_of("#3#\n#^#\n#.#\n");
    const maze_views views = build_maze_views(*e, map);
    EXPECT_TRUE(views.faces[1] && views.faces[3] && !views.faces[2]);
    // The wall ahead is face 3, whose front view fills the screen; one step back, face 3 stands
    // two ahead between walls of face 1.
    const maze_view* ahead = views.find({1, 0}, maze_face_kind::front, 3);
    ASSERT_NE(ahead, nullptr);
    maze_picture picture;
    compose_maze_picture(views, map, 1, 1, facing::north, e->maze, picture);
    EXPECT_EQ(std::memcmp(&picture.pixels, &ahead->ink, sizeof ahead->ink), 0);
    compose_maze_picture(views, map, 1, 2, facing::north, e->maze, picture);
    const maze_view* two_ahead = views.find({2, 0}, maze_face_kind::front, 3);
    const maze_view* left = views.find({1, -1}, maze_face_kind::side, 1);
    ASSERT_NE(two_ahead, nullptr);
    ASSERT_NE(left, nullptr);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool beside = left->coverage.pixel(x, y) ||
                                views.find({1, 1}, maze_face_kind::side, 1)->coverage.pixel(x, y);
            if (two_ahead->coverage.pixel(x, y) && !beside) {
                ASSERT_EQ(picture.pixels.pixel(x, y), two_ahead->ink.pixel(x, y)) << x << "," << y;
            }
            if (left->coverage.pixel(x, y)) {
                ASSERT_EQ(picture.pixels.pixel(x, y), left->ink.pixel(x, y)) << x << "," << y;
            }
        }
}

TEST_F(maze_views_test, a_face_that_does_not_fill_the_face_width_is_told_of) {
    std::vector<std::string> told;
    e->narrow_wall_face = [&](int32_t face, const std::string& file, int64_t width,
                              int32_t face_width) {
        told.push_back(std::to_string(face) + " " + file + " " + std::to_string(width) + " " +
                       std::to_string(face_width));
    };
    write_file("original.txt", face_points(176, 176, [](int x, int y) {
                   return x >= 10 && x < 166 && (x + y) % 4 == 0;
               }));
    build_maze_views(*e, map_of(open_room));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "1 original.txt 156 176");
    told.clear();
    use_face("sample");
    build_maze_views(*e, map_of(open_room));
    EXPECT_TRUE(told.empty());
}

TEST_F(maze_views_test, fails_as_the_straight_series_fails) {
    struct case_ {
        const char* name;
        std::vector<std::pair<text_setting, std::string>> texts;
        bool point_file;
    };
    const case_ cases[] = {
        {"no point file", {}, false},
        {"a face size", {{text_setting::face_width, "wide"}}, true},
        {"a file size of 0", {{text_setting::file_height, "0"}}, true},
        {"depth levels before offsets",
         {{text_setting::offset_z, "far"}, {text_setting::depth_levels, "many"}},
         true},
        {"the coefficient before the offsets",
         {{text_setting::offset_y, "y"}, {text_setting::depth_coefficient, "0.007"}},
         true},
        {"offset_x", {{text_setting::offset_x, "x1"}}, true},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir folder;
        write_file("map.txt", open_room);
        const maze_map map = read_maze_map("map.txt");
        if (c.point_file) write_file("original.txt", face_points(176, 176, brick_ink_176));
        settings_record s(',');
        silent_progress p;
        for (const auto& [which, text] : c.texts) s.set_text(which, text);
        const auto engine_a = make_engine(s, p, ',');
        const auto engine_b = make_engine(s, p, ',');
        error from_series(""), from_maze("");
        try {
            straight_series(*engine_a);
            FAIL() << "the series did not fail";
        } catch (const error& failure) {
            from_series = failure;
        }
        try {
            build_maze_views(*engine_b, map);
            FAIL() << "the maze did not fail";
        } catch (const error& failure) {
            from_maze = failure;
        }
        EXPECT_EQ(from_maze.message(), from_series.message());
        EXPECT_EQ(from_maze.file(), from_series.file());
        EXPECT_EQ(from_maze.setting(), from_series.setting());
    }
    // The width levels do not limit the maze, so it does not read them.
    write_file("original.txt", face_points(176, 176, brick_ink_176));
    set_edit(text_setting::width_levels, "wide");
    EXPECT_EQ(build_error(map_of(open_room)), "");
    // Blocks are as wide as the face: one of no width makes none, even for a point file of one
    // record, which keeps its own model.
    for (const char* points : {"", "p 0 0 0\r\n"}) {
        if (*points != 0) write_file("original.txt", points);
        set_edit(text_setting::face_width, "0");
        EXPECT_EQ(build_error(map_of(open_room)),
                  "The maze's blocks are as wide as the face: a face width of 0 makes none; "
                  "raise the face width to 1");
    }
}

TEST_F(maze_views_test, a_wall_picture_that_does_not_read_is_named) {
    use_face("sample");
    e->maze.wall_files[2] = "missing.bmp";
    try {
        build_maze_views(*e, map_of("#2#\n#^#\n"));
        ADD_FAILURE() << "no error";
    } catch (const error& failure) {
        EXPECT_EQ(failure.file(), "missing.bmp");
    }
    // A face the map does not name is not read.
    EXPECT_NO_THROW(build_maze_views(*e, map_of(open_room)));
}

TEST_F(maze_views_test, leaves_the_flags_the_side_placement_and_the_preview_as_they_were) {
    write_file("original.txt", face_points(176, 176, brick_ink_176));
    set_faces(false, false, true, true);
    e->model.side_at_min_x = 1;
    build_maze_views(*e, map_of(open_room));
    EXPECT_FALSE(settings.checked(flag_setting::front_faces));
    EXPECT_FALSE(settings.checked(flag_setting::side_faces));
    EXPECT_TRUE(settings.checked(flag_setting::top_faces));
    EXPECT_TRUE(settings.checked(flag_setting::bottom_faces));
    EXPECT_EQ(e->model.side_at_min_x, 1);
    EXPECT_FALSE(e->preview.created());

    write_file("original.txt", "p 1 2 0\r\np x 0 0\r\n");
    EXPECT_EQ(build_error(map_of(open_room)), "Invalid numeric input");
    EXPECT_TRUE(settings.checked(flag_setting::top_faces));
    EXPECT_FALSE(settings.checked(flag_setting::front_faces));
}

TEST_F(maze_views_test, tells_of_points_outside_the_file_size_as_a_series_does) {
    std::vector<std::pair<int32_t, int32_t>> told;
    e->points_outside_file_size = [&](int32_t outside, int32_t width, int32_t) {
        told.emplace_back(outside, width);
    };
    write_file("original.txt", face_points(176, 176, brick_ink_176) + "p 176 0 0\r\np -1 5 0\r\n");
    build_maze_views(*e, map_of(open_room));
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{2, 176}}));
}

TEST_F(maze_views_test, a_point_file_of_one_record_is_a_front_face_of_one_point) {
    use_face("sample");
    build_maze_views(*e, map_of(open_room));
    write_file("original.txt", "p 100 90 0\r\n");
    const maze_views views = build_maze_views(*e, map_of(open_room));
    for (const maze_view& v : views.walls) EXPECT_EQ(v.kind, maze_face_kind::front);
    // Divisor 0.63: its square from x 100 to 101 and y 90 to 91 lands on columns 147 to 149
    // and rows 99 to 101.
    const maze_view* ahead = views.find({1, 0}, maze_face_kind::front, 1);
    ASSERT_NE(ahead, nullptr);
    pixels expected;
    for (int y = 99; y <= 101; ++y)
        for (int x = 147; x <= 149; ++x) expected.emplace(x, y);
    EXPECT_EQ(pixels_of(ahead->ink), expected);
    EXPECT_EQ(pixels_of(ahead->coverage), expected);

    write_file("original.txt", "");  // one record that is no ink point: no face at all
    EXPECT_TRUE(build_maze_views(*e, map_of(open_room)).walls.empty());
}

TEST_F(maze_views_test, refuses_a_field_of_more_views_than_it_can_build_and_says_what_fits) {
    use_face("sample");
    const maze_map map = map_of(open_room);
    set_edit(text_setting::depth_levels, "1000");
    const std::string message = build_error(map);
    const std::string start =
        "The maze's field of view of 1000 depth levels needs more than the "
        "4096 face views it can build: lower the depth levels to ";
    ASSERT_EQ(message.substr(0, start.size()), start) << message;
    const std::string fits = message.substr(start.size());
    set_edit(text_setting::depth_levels, fits);
    EXPECT_EQ(build_error(map), "");
    set_edit(text_setting::depth_levels, std::to_string(std::stoi(fits) + 1));
    EXPECT_NE(build_error(map), "");

    // Every divisor at the upper clamp puts every block on the centre: no depth level fits.
    set_edit(text_setting::depth_levels, "5");
    set_edit(text_setting::depth_coefficient, "100");
    EXPECT_EQ(build_error(map),
              "The maze's field of view needs more than the 4096 face views it can build, whatever "
              "the depth levels");

    set_edit(text_setting::depth_coefficient, "0,007");
    set_edit(text_setting::depth_levels, "0");  // as a series: no view
    EXPECT_TRUE(build_maze_views(*e, map).walls.empty());
}

}  // namespace
}  // namespace vistrel
