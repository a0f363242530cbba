// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/wall_face.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "base/view_settings.h"
#include "model/face_model.h"
#include "support/bitmap_writer.h"
#include "support/picture_writers.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::bgr;
using testing::bitmap_24;
using testing::write_file;

using square = std::tuple<int64_t, int64_t, int64_t, int64_t>;
const uint8_t (&default_key())[3] {
    static const uint8_t magenta[3] = {0xFF, 0x00, 0xFF};
    return magenta;
}
std::vector<square> squares_of(const wall_face& f) {
    std::vector<square> out;
    for (const face_square& s : f.squares) out.emplace_back(s.x0, s.x1, s.y0, s.y1);
    return out;
}

// A picture of width x height whose ink pixels are those `ink` lists (top row first).
std::string picture(int width, int height, const std::vector<std::pair<int, int>>& ink) {
    std::string pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool is_ink = false;
            for (const auto& [ix, iy] : ink) is_ink |= ix == x && iy == y;
            pixels += is_ink ? bgr(0, 0, 0) : bgr(255, 255, 255);
        }
    return bitmap_24(width, height, pixels);
}

TEST(wall_face_test, a_picture_is_imported_with_the_thresholds_and_scaled_as_the_face_is) {
    struct case_ {
        const char* name;
        int face_width, face_height;
        std::vector<square> squares;
        int64_t x0, x1, y0, y1;
    };
    // Ink at (0, 0), (1, 0) and (3, 1) of a picture of 4 x 2.
    const case_ cases[] = {
        // Unscaled: every point its unit square.
        {"at its own size", 4, 2, {{0, 1, 0, 1}, {1, 2, 0, 1}, {3, 4, 1, 2}}, 0, 4, 0, 2},
        // Scaled up, a point stands for what its pixel scales to: the face stays whole.
        {"scaled up", 12, 6, {{0, 3, 0, 3}, {3, 6, 0, 3}, {9, 12, 3, 6}}, 0, 12, 0, 6},
        // Scaled down, a point keeps its unit square (the first two fall on one).
        {"scaled down", 2, 1, {{0, 1, 0, 1}, {0, 1, 0, 1}, {1, 2, 0, 1}}, 0, 2, 0, 1},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        write_file("wall.bmp", picture(4, 2, {{0, 0}, {1, 0}, {3, 1}}));
        settings_record settings;
        const wall_face f = import_wall_face("wall.bmp", settings, c.face_width, c.face_height);
        EXPECT_EQ(squares_of(f), c.squares);
        EXPECT_EQ(std::tuple(f.x0, f.x1, f.y0, f.y1), std::tuple(c.x0, c.x1, c.y0, c.y1));
        EXPECT_TRUE(f.has_sides);
    }

    // The thresholds in force: with "R" at 0 nothing is ink, and the caller is told.
    testing::temp_dir dir;
    write_file("wall.bmp", picture(4, 2, {{0, 0}}));
    settings_record settings;
    settings.set_position(slider_setting::threshold_r, 0);
    settings.set_position(slider_setting::threshold_g, 0);
    settings.set_position(slider_setting::threshold_b, 0);
    int told = 0;
    EXPECT_TRUE(import_wall_face("wall.bmp", settings, 4, 2, [&] { ++told; }).empty());
    EXPECT_EQ(told, 1);
}

// An object's picture: the key colour transparent, ink by the thresholds, every other colour
// paper; scaled as a face is.
TEST(wall_face_test, an_objects_picture_is_ink_paper_and_its_key_colour_transparent) {
    testing::temp_dir dir;
    // A row of black, white, magenta, grey, green and a magenta one off by a step.
    const std::string row = bgr(0, 0, 0) + bgr(255, 255, 255) + bgr(255, 0, 255) +
                            bgr(120, 120, 120) + bgr(0, 255, 0) + bgr(254, 0, 255);
    write_file("object.bmp", bitmap_24(6, 1, row));
    const auto squares = [](const std::vector<face_square>& list) {
        std::vector<square> out;
        for (const face_square& s : list) out.emplace_back(s.x0, s.x1, s.y0, s.y1);
        return out;
    };
    struct case_ {
        const char* name;
        int threshold;
        uint8_t key[3];
        int face_width;
        std::vector<square> ink, paper;
    };
    const case_ cases[] = {
        {"at the defaults",
         255,
         {0xFF, 0x00, 0xFF},
         6,
         {{0, 1, 0, 1}, {3, 4, 0, 1}, {4, 5, 0, 1}, {5, 6, 0, 1}},
         {{1, 2, 0, 1}}},
        {"thresholds at 100: grey and green are paper",
         100,
         {0xFF, 0x00, 0xFF},
         6,
         {{0, 1, 0, 1}, {4, 5, 0, 1}, {5, 6, 0, 1}},
         {{1, 2, 0, 1}, {3, 4, 0, 1}}},
        {"another key: green transparent, magenta ink",
         255,
         {0x00, 0xFF, 0x00},
         6,
         {{0, 1, 0, 1}, {2, 3, 0, 1}, {3, 4, 0, 1}, {5, 6, 0, 1}},
         {{1, 2, 0, 1}}},
        {"scaled up twice",
         255,
         {0xFF, 0x00, 0xFF},
         12,
         {{0, 2, 0, 2}, {6, 8, 0, 2}, {8, 10, 0, 2}, {10, 12, 0, 2}},
         {{2, 4, 0, 2}}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        settings_record settings;
        for (const slider_setting s : {slider_setting::threshold_r, slider_setting::threshold_g,
                                       slider_setting::threshold_b})
            settings.set_position(s, c.threshold);
        const object_face o =
            import_object_face("object.bmp", settings, c.face_width, c.face_width / 6, c.key);
        EXPECT_EQ(squares(o.ink), c.ink);
        EXPECT_EQ(squares(o.paper), c.paper);
    }
    // A picture all of the key colour is no object.
    write_file("empty.bmp", bitmap_24(2, 1, bgr(255, 0, 255) + bgr(255, 0, 255)));
    settings_record settings;
    EXPECT_TRUE(import_object_face("empty.bmp", settings, 4, 4, default_key()).empty());
}

// What a PNG, a GIF or an Aseprite file makes transparent is transparent in an object too,
// whatever its colour; a 24-bit BMP has no such pixel.
TEST(wall_face_test, what_the_file_makes_transparent_is_transparent_in_an_object) {
    testing::temp_dir dir;
    testing::rgba_picture p{3, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}}};
    struct case_ {
        const char* file;
        std::string bytes;
        bool clear;
    };
    const case_ cases[] = {
        {"object.png", testing::png_of(p, {6, 8, false}), true},
        {"object.gif", testing::gif_of(p), true},
        {"object.aseprite", testing::aseprite_of(p), true},
        {"object.bmp", testing::bmp_of(p), false},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(c.file, c.bytes);
        settings_record settings;
        const object_face o = import_object_face(c.file, settings, 3, 1, default_key());
        EXPECT_EQ(o.ink.size(), c.clear ? 1u : 2u);
        EXPECT_EQ(o.paper.size(), 1u);
        ASSERT_FALSE(o.ink.empty());
        EXPECT_EQ(std::tuple(o.ink[0].x0, o.ink[0].x1), std::tuple(0, 1));
        // A wall's face reads the same files, their transparent pixels paper.
        const wall_face wall = import_wall_face(c.file, settings, 3, 1);
        EXPECT_EQ(squares_of(wall).size(), c.clear ? 1u : 2u);
    }
}

// A face reads alike from every picture format that the import reads, by its content.
TEST(wall_face_test, a_picture_of_each_format_that_the_import_reads_makes_the_same_face) {
    testing::rgba_picture p{5, 3, {}};
    for (int k = 0; k < 15; ++k) {
        const bool ink = k == 0 || k == 4 || k == 7 || k == 13;
        const uint8_t level = ink ? 0 : 255;
        p.pixels.push_back({level, level, level, 255});
    }
    testing::temp_dir dir;
    settings_record settings;
    write_file("wall.bmp", testing::bmp_of(p));
    const wall_face expected = import_wall_face("wall.bmp", settings, 10, 6);
    ASSERT_EQ(expected.squares.size(), 4U);
    const std::pair<const char*, std::string> files[] = {
        {"wall.png", testing::png_of(p, {})},
        {"wall.gif", testing::gif_of(p)},
        {"wall.aseprite", testing::aseprite_of(p)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        write_file(name, bytes);
        const wall_face f = import_wall_face(name, settings, 10, 6);
        EXPECT_EQ(squares_of(f), squares_of(expected));
        EXPECT_EQ(std::tuple(f.x0, f.x1, f.y0, f.y1),
                  std::tuple(expected.x0, expected.x1, expected.y0, expected.y1));
    }
}

TEST(wall_face_test, a_picture_that_does_not_read_fails_as_the_import_fails) {
    testing::temp_dir dir;
    settings_record settings;
    write_file("bad.bmp", "BM not a picture");
    EXPECT_THROW(import_wall_face("bad.bmp", settings, 4, 4), error);
    try {
        import_wall_face("missing.bmp", settings, 4, 4);
        ADD_FAILURE() << "no error";
    } catch (const error& failure) {
        EXPECT_NE(failure.message().find("missing.bmp"), std::string::npos) << failure.message();
    }
}

TEST(wall_face_test, the_point_files_face_takes_the_squares_of_its_scaled_points) {
    auto m = std::make_unique<face_model>();
    m->record_count = 2;
    m->scale_x = 2.5;
    m->scale_y = 1;
    m->scaled_face[1] = {'p', 0, 3, 0};  // file (0, 3)
    m->scaled_face[2] = {'p', 5, 4, 0};  // file (2, 4)
    const wall_face f = wall_face_of_model(*m, {{0, 3}, {2, 4}});
    EXPECT_EQ(squares_of(f), (std::vector<square>{{0, 2, 3, 4}, {5, 7, 4, 5}}));
    EXPECT_EQ(std::tuple(f.x0, f.x1, f.y0, f.y1), std::tuple(0, 7, 3, 5));

    // One record is its own face, unscaled and without sides; one that is no ink point is none.
    m->record_count = 1;
    m->straight_model[1] = {'p', 7, -2, 0};
    const wall_face point = wall_face_of_model(*m, {{7, -2}});
    EXPECT_EQ(squares_of(point), (std::vector<square>{{7, 8, -2, -1}}));
    EXPECT_FALSE(point.has_sides);
    m->straight_model[1] = {'\x1a', 0, 0, 0};
    EXPECT_TRUE(wall_face_of_model(*m, {{0, 0}}).empty());
}

}  // namespace
}  // namespace vistrel
