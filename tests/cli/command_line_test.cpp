// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bitmap_writer.h"
#include "support/png_reader.h"
#include "support/point_grid.h"
#include "support/run_vistrel.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::run_vistrel;
using testing::write_file;
namespace fs = std::filesystem;

class command_line_test : public ::testing::Test {
  protected:
    void write_face() {
        write_file("original.txt",
                   testing::grid_points({.right = 176, .x_step = 11, .bottom = 176, .y_step = 13}));
    }
    testing::temp_dir dir;
};

TEST_F(command_line_test, a_command_without_a_point_file_fails_and_creates_nothing) {
    const auto r = run_vistrel({"source"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vistrel: source: original.txt: File not found.\n"
              "vistrel: hint: import a face first (vistrel import FACE.bmp), or run in the folder "
              "that holds original.txt (-C DIR)\n");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(command_line_test, usage_errors_touch_nothing_and_exit_with_2) {
    write_file("face.bmp", testing::bitmap_24(2, 2, std::string(12, '\0')));
    write_face();
    struct case_ {
        std::vector<std::string> args;
        std::string named;  // what the message must name
    };
    const std::vector<case_> cases = {
        {{"source", "--bogus"}, "--bogus"},
        {{"source", "draw"}, "draw"},
        {{"source", "--offset-x"}, "--offset-x"},
        {{"source", "import"}, "import"},
        {{"--faces", "front,back", "source"}, "back"},
        {{"--faces", "", "source"}, "--faces"},
        {{"--threshold-r", "256", "source"}, "--threshold-r"},
        {{"--threshold-g", "-1", "source"}, "--threshold-g"},
        {{"--threshold-b", "x", "source"}, "--threshold-b"},
        {{"--decimal-separator", "ab", "source"}, "--decimal-separator"},
        {{"--decimal-separator", "", "source"}, "--decimal-separator"},
        {{"--grid=yes", "source"}, "--grid"},
        {{"--jobs", "0", "source"}, "--jobs"},
        {{"--jobs", "1025", "source"}, "--jobs"},
        {{"--jobs", "two", "source"}, "--jobs"},
        {{"--jobs=", "source"}, "--jobs"},
        {{"-C", "no-such-folder", "source"}, "no-such-folder"},
        {{"--directory", "original.txt", "source"}, "original.txt"},
        {{"-C"}, "-C"},
        {{"--strict", "source", "--grid"}, "--grid"},
        {{"--", "--grid", "source"}, "--grid"},
        {{"--strict=yes", "source"}, "--strict"},
        {{"-x", "source"}, "-x"},
        {{"-", "source"}, "'-'"},
        {{"import"}, "command 'import' needs a FILE"},
        {{"source", "snapshot"}, "command 'snapshot' needs a FILE"},
        {{"import", "--"}, "command 'import' needs a FILE"},
        {{"import", "--faces", "front", "face.bmp", "source"},
         "command 'import' needs a FILE, not the option '--faces'"},
        {{"snapshot", "--quiet", "views.z80"},
         "command 'snapshot' needs a FILE, not the option '--quiet'"},
        {{"source", "import", "-", "source"}, "command 'import' needs a FILE, not the option '-'"},
        {{"--label-prefix", "2walls", "source"}, "option '--label-prefix' takes a letter"},
        {{"--label-prefix", "wall-2", "source"}, "'wall-2'"},
        {{"--label-prefix", "_wall", "source"}, "'_wall'"},
        {{"--label-prefix=w\xE4ll", "source"}, "--label-prefix"},
        {{"--label-prefix"}, "option '--label-prefix' needs a value"},
        {{"--attribute-value", "256", "source"},
         "option '--attribute-value' takes a whole number from 0 to 255, not '256'"},
        {{"--attribute-value", "-1", "source"}, "--attribute-value"},
        {{"--attribute-value", "7a", "source"}, "--attribute-value"},
        {{"--attribute-value=", "source"}, "--attribute-value"},
        {{"export"}, "command 'export' needs a FILE"},
        {{"sheet"}, "command 'sheet' needs a FILE"},
        {{"sheet", "--quiet", "sheet.png"}, "command 'sheet' needs a FILE, not the option"},
        {{"--wall", "0=face.bmp", "source"},
         "option '--wall' takes N=FILE with N a wall face from 1 to 9 or D for the doors, not "
         "'0=face.bmp'"},
        {{"--wall", "d=door.bmp", "source"}, "'d=door.bmp'"},
        {{"--wall-attribute", "E=56", "source"}, "--wall-attribute"},
        {{"--object", "v=face.bmp", "source"},
         "option '--object' takes K=FILE with K a map letter from a to z but v (the start facing "
         "south), not 'v=face.bmp'"},
        {{"--object", "K=face.bmp", "source"}, "'K=face.bmp'"},
        {{"--object", "key.bmp", "source"}, "'key.bmp'"},
        {{"--object=k=", "source"}, "option '--object' takes K=FILE, a picture after 'k='"},
        {{"--object-key", "FF00F", "source"},
         "option '--object-key' takes a colour as six hexadecimal digits RRGGBB, not 'FF00F'"},
        {{"--object-key", "#FF00FF", "source"}, "--object-key"},
        {{"--object-key", "GG0000", "source"}, "--object-key"},
        {{"--window", "0,0,33,24", "source"},
         "option '--window' takes COLUMN,ROW,WIDTH,HEIGHT, a window of character cells within "
         "the screen's 32 columns and 24 rows, not '0,0,33,24'"},
        {{"--window", "12,0,21,16", "source"}, "'12,0,21,16'"},
        {{"--window", "0,9,20,16", "source"}, "'0,9,20,16'"},
        {{"--window", "0,0,0,16", "source"}, "'0,0,0,16'"},
        {{"--window", "0,0,20", "source"}, "'0,0,20'"},
        {{"--window", "0,0,20,16,1", "source"}, "'0,0,20,16,1'"},
        {{"--window", "0,-1,20,16", "source"}, "'0,-1,20,16'"},
        {{"--window", "0,,20,16", "source"}, "'0,,20,16'"},
        {{"--window"}, "option '--window' needs a value"},
        {{"--wall", "face.bmp", "source"}, "'face.bmp'"},
        {{"--wall", "12=face.bmp", "source"}, "'12=face.bmp'"},
        {{"--wall=2=", "source"}, "option '--wall' takes N=FILE, a picture after '2='"},
        {{"--wall-attribute", "2=256", "source"},
         "option '--wall-attribute' takes a whole number from 0 to 255, not '256'"},
        {{"--wall-attribute", "56", "source"}, "--wall-attribute"},
        {{"--wall-attribute", "#=56", "source"}, "--wall-attribute"},
        {{"--open-attribute", "-1", "source"}, "--open-attribute"},
        {{"--open-attribute"}, "option '--open-attribute' needs a value"},
        {{"--floor", "dots", "source"}, "option '--floor' takes 'none' or 'lines', not 'dots'"},
        {{"--machine", "64", "source"}, "option '--machine' takes '48' or '128', not '64'"},
        {{"--machine"}, "option '--machine' needs a value"},
        {{"maze"}, "command 'maze' needs a MAP"},
        {{"maze", "map.txt"}, "command 'maze' needs a FILE"},
        {{"maze", "map.txt", "--quiet", "walk.z80"},
         "command 'maze' needs a FILE, not the option '--quiet'"},
    };
    for (const auto& c : cases) {
        const auto r = run_vistrel(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists("source.txt")) << c.named;
    }
}

TEST_F(command_line_test, an_option_word_where_a_file_is_expected_says_the_file_is_missing) {
    auto r = run_vistrel({"import", "--faces", "front", "face.bmp"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "vistrel: command 'import' needs a FILE, not the option '--faces' (options stand "
              "before the command that they are for)\n"
              "Try 'vistrel --help' for more information.\n");

    // After "--" a FILE may start with a minus, as may every later operand.
    write_file("-face.bmp", testing::bitmap_24(2, 2, std::string(12, '\0')));
    r = run_vistrel({"import", "--", "-face.bmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists("source.txt"));
    fs::remove("source.txt");
    r = run_vistrel({"--", "import", "-face.bmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists("source.txt"));
}

TEST_F(command_line_test, help_version_and_no_window) {
    auto r = run_vistrel({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("series90"), std::string::npos);
    r = run_vistrel({"-h"});
    EXPECT_EQ(r.status, 0);
    r = run_vistrel({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("vistrel ", 0), 0u);
    r = run_vistrel({});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.err.empty());
}

// The help is printed, and nothing run, wherever -h or --help stands as an option, and for the
// word help where a command stands, even beside arguments that would be a usage error.
TEST_F(command_line_test, who_asks_for_the_help_gets_it) {
    write_face();
    const auto help = run_vistrel({"--help"});
    ASSERT_EQ(help.status, 0);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-h", "import"},
                                               {"import", "-h"},
                                               {"import", "--help"},
                                               {"--bogus", "--help"},
                                               {"help"},
                                               {"help", "import"},
                                               {"--quiet", "help"},
                                               {"source", "help"},
                                               {"--depth-levels", "3", "-h", "series90"}}) {
        std::string line;
        for (const std::string& a : args) line += " " + a;
        SCOPED_TRACE(line);
        const auto r = run_vistrel(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, help.out);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(fs::exists("source.txt"));
        EXPECT_FALSE(fs::exists("sprites90.txt"));
    }
    // -h as the value of an option is that value, not the help.
    const auto value = run_vistrel({"--label-prefix", "-h", "source"});
    EXPECT_EQ(value.status, 2);
    EXPECT_NE(value.err.find("option '--label-prefix' takes a letter"), std::string::npos);
}

// A mistyped option or command is named with the nearest one it may stand for.
TEST_F(command_line_test, a_mistyped_option_or_command_gets_a_did_you_mean) {
    const std::string try_help = "Try 'vistrel --help' for more information.\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--depth-level", "3", "series90"},
         "vistrel: unknown option '--depth-level'; did you mean '--depth-levels'?\n"},
        {{"--no-gird", "source"},
         "vistrel: unknown option '--no-gird'; did you mean '--no-grid'?\n"},
        {{"--qiuet", "source"}, "vistrel: unknown option '--qiuet'; did you mean '--quiet'?\n"},
        {{"--offset-x=1", "--ofset-y=2", "source"},
         "vistrel: unknown option '--ofset-y=2'; did you mean '--offset-y'?\n"},
        {{"serie90"}, "vistrel: unknown command 'serie90'; did you mean 'series90'?\n"},
        {{"snapshto", "v.z80"}, "vistrel: unknown command 'snapshto'; did you mean 'snapshot'?\n"},
        {{"--bogus", "source"}, "vistrel: unknown option '--bogus'\n"},
        {{"-x", "source"}, "vistrel: unknown option '-x'\n"},
        {{"draw"}, "vistrel: unknown command 'draw'\n"},
    };
    for (const auto& [args, err] : cases) {
        SCOPED_TRACE(args[0]);
        const auto r = run_vistrel(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, err + try_help);
    }
}

TEST_F(command_line_test, version_states_the_copyright_and_the_gpl_as_gnu_programs_do) {
    const auto r = run_vistrel({"--version"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < r.out.size();) {
        const std::size_t end = r.out.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "every line ends";
        lines.push_back(r.out.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[0].rfind("vistrel ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Copyright (C) ", 0), 0u);
    EXPECT_EQ(lines[2],
              "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.");
    // The additional permission of LICENSE.exception, which lets a game take the output.
    EXPECT_EQ(lines[3],
              "The Vistrel Output Exception lets you use, change and ship what vistrel writes,");
    EXPECT_EQ(lines[4],
              "and the Z80 routines in it, in any game or work, under terms of your choice.");
    EXPECT_EQ(lines[5], "This is free software: you are free to change and redistribute it.");
    EXPECT_EQ(lines[6], "There is NO WARRANTY, to the extent permitted by law.");
}

TEST_F(command_line_test, options_apply_from_left_to_right_and_state_carries_between_commands) {
    write_face();
    ASSERT_EQ(run_vistrel({"--decimal-separator", ",", "--width-levels", "1", "series90"}).status,
              0);
    const std::string fresh = read_file("sprites90.txt");
    ASSERT_EQ(run_vistrel({"--decimal-separator", ",", "--width-levels", "2", "series90",
                           "--width-levels=1", "series90"})
                  .status,
              0);
    const std::string after_both_sides = read_file("sprites90.txt");
    EXPECT_NE(after_both_sides, fresh);  // the side faces moved to the block's smallest x
    ASSERT_EQ(run_vistrel({"--decimal-separator", ",", "--width-levels", "2", "series90",
                           "series45", "--width-levels", "1", "series90"})
                  .status,
              0);
    EXPECT_EQ(read_file("sprites90.txt"), after_both_sides);
}

TEST_F(command_line_test, values_may_start_with_a_minus_or_follow_an_equals_sign) {
    write_face();
    ASSERT_EQ(run_vistrel({"--offset-x", "-5", "--decimal-separator", ",", "series90"}).status, 0);
    const std::string spaced = read_file("sprites90.txt");
    ASSERT_EQ(run_vistrel({"--offset-x=-5", "--decimal-separator=,", "series90"}).status, 0);
    EXPECT_EQ(read_file("sprites90.txt"), spaced);
    ASSERT_EQ(run_vistrel({"--decimal-separator", ",", "series90"}).status, 0);
    EXPECT_NE(read_file("sprites90.txt"), spaced);
}

TEST_F(command_line_test, conversion_failures_quote_the_text_and_end_the_run) {
    write_face();
    auto r = run_vistrel({"--depth-levels", "1O", "series90", "source"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vistrel: series90: --depth-levels: '1O' is not a valid integer value.\n");
    EXPECT_FALSE(fs::exists("source.txt"));
    EXPECT_FALSE(fs::exists("sprites90.txt"));

    r = run_vistrel({"--decimal-separator", ".", "--depth-coefficient", "0,007", "series45"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vistrel: series45: --depth-coefficient: '0,007' is not a valid floating point "
              "value.\n"
              "vistrel: hint: real values are read with the decimal separator '.'; write 0.007, "
              "or give --decimal-separator ,\n");
}

TEST_F(command_line_test, face_kinds_come_from_the_faces_list) {
    write_face();
    ASSERT_EQ(run_vistrel({"--decimal-separator", ",", "--faces", "none", "series90"}).status, 0);
    EXPECT_EQ(read_file("sprites90.txt"), "; \xE2\xF1\xE5\xE3\xEE: 0 \xE1\xE0\xE9\xF2\r\n");
    ASSERT_EQ(
        run_vistrel({"--decimal-separator", ",", "--faces", "bottom,front", "series90"}).status, 0);
    const std::string two = read_file("sprites90.txt");
    ASSERT_EQ(
        run_vistrel({"--decimal-separator", ",", "--faces", "front,bottom", "series90"}).status, 0);
    EXPECT_EQ(read_file("sprites90.txt"), two);
}

TEST_F(command_line_test, warns_of_counts_that_do_not_fit_a_byte) {
    write_file("original.txt", testing::grid_points({.right = 256, .bottom = 192}));
    const auto r = run_vistrel({"--face-width", "256", "--file-width", "256", "--face-height",
                                "192", "--file-height", "192", "source"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "vistrel: warning: view SOURCE lists 768 sprites; its count does not fit one byte\n");
    EXPECT_EQ(read_file("source.txt").substr(0, 18), "SOURCE\r\nDEFB 768\r\n");
}

TEST_F(command_line_test, a_successful_run_is_silent) {
    write_face();
    const auto r = run_vistrel({"--decimal-separator", ",", "source", "series90", "series45"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

TEST_F(command_line_test, the_preview_is_written_at_the_end_when_a_command_cleared_it) {
    auto r = run_vistrel({"--preview", "never.png", "import", "missing.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists("never.png"));

    // A failed command after the clear still leaves a preview to write.
    r = run_vistrel({"--preview", "after-failure.png", "source"});
    EXPECT_EQ(r.status, 1);
    ASSERT_TRUE(fs::exists("after-failure.png"));
    EXPECT_EQ(read_file("after-failure.png").substr(1, 3), "PNG");

    write_face();
    r = run_vistrel({"--preview", "p.png", "source", "--preview", "q.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists("q.png"));
    EXPECT_FALSE(fs::exists("p.png"));  // the last one named counts

    fs::create_directory("dir.png");
    r = run_vistrel({"--preview", "dir.png", "source"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vistrel: dir.png: File access denied.\n");
}

// The colour of the PNG's pixel (x, y), 0xRRGGBB.
uint32_t colour_at(const std::string& png, uint32_t x, uint32_t y) {
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = testing::read_rgb_png(png, width, height);
    const std::size_t at = 3 * (std::size_t{y} * width + x);
    if (width != 256 || height != 192 || at + 2 >= rgb.size()) return 0xFFFFFFFF;
    return uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
}

TEST_F(command_line_test, the_maze_options_make_the_mazes_after_them) {
    // Face 1 of the folder, face 2 a picture all of ink; the player faces a wall of face 2
    // two cells ahead, in a room.
    write_file("original.txt",
               testing::grid_points({.right = 176, .x_step = 25, .bottom = 176, .y_step = 25}));
    write_file("ink.bmp", testing::bitmap_24(8, 8, std::string(8 * 8 * 3, '\0')));
    write_file("map.txt", "#######\n#..2..#\n#.....#\n#..^..#\n#######\n");
    // (The pictures scale from their own size to the face size, as an import's do.)
    std::vector<std::string> args;
    for (const char* a : {"--wall",    "2=ink.bmp",
                          "maze",      "map.txt",
                          "plain.png", "--wall-attribute",
                          "2=14",      "--open-attribute",
                          "71",        "maze",
                          "map.txt",   "colours.png",
                          "--floor",   "lines",
                          "maze",      "map.txt",
                          "floor.png", "--floor",
                          "none",      "maze",
                          "map.txt",   "none.png"})
        args.emplace_back(a);
    auto r = run_vistrel(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The wall ahead, all ink, in black on white; then in yellow ink on blue paper (14), and
    // where nothing shows (the first row of the screen) white paper, bright (71).
    EXPECT_EQ(colour_at("plain.png", 128, 96), 0x000000u);
    EXPECT_EQ(colour_at("colours.png", 128, 96), 0xD7D700u);
    EXPECT_EQ(colour_at("colours.png", 128, 0), 0x000000u);
    // The floor lines draw where the walls leave the screen open; none draws nothing again.
    EXPECT_NE(read_file("floor.png"), read_file("colours.png"));
    EXPECT_EQ(read_file("none.png"), read_file("colours.png"));

    // A map naming a face that no --wall gives is refused, as is a narrow face under --strict.
    r = run_vistrel({"maze", "map.txt", "walk.z80"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vistrel: maze: map.txt: line 2, column 4: '2' is a wall of face 2, which no --wall "
              "2=FILE gives.\n");
    EXPECT_FALSE(fs::exists("walk.z80"));
    std::string half;  // the left half of every row ink
    for (int row = 0; row < 8; ++row) half += std::string(4 * 3, '\0') + std::string(4 * 3, '\xFF');
    write_file("narrow.bmp", testing::bitmap_24(8, 8, half));
    args.clear();
    for (const char* a : {"--strict", "--wall", "2=narrow.bmp", "maze", "map.txt", "walk.z80"})
        args.emplace_back(a);
    r = run_vistrel(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vistrel: maze: wall face 2 (narrow.bmp) is 88 units wide, less than the face width "
              "of 176: its walls stand apart (a warning, failed by --strict)\n");
    EXPECT_FALSE(fs::exists("walk.z80"));
}

TEST_F(command_line_test, doors_objects_and_the_window_show_in_the_start_view) {
    write_file("original.txt",
               testing::grid_points({.right = 176, .x_step = 25, .bottom = 176, .y_step = 25}));
    write_file("ink.bmp", testing::bitmap_24(8, 8, std::string(8 * 8 * 3, '\0')));
    // A white box on a magenta field, and the same on a green one.
    std::string box, green_box;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            box += inside ? testing::bgr(255, 255, 255) : testing::bgr(255, 0, 255);
            green_box += inside ? testing::bgr(255, 255, 255) : testing::bgr(0, 255, 0);
        }
    write_file("box.bmp", testing::bitmap_24(8, 8, box));
    write_file("green.bmp", testing::bitmap_24(8, 8, green_box));
    write_file("door.txt", "#####\n#.D.#\n#.^.#\n#####\n");
    write_file("object.txt", "#####\n#...#\n#.b.#\n#...#\n#.^.#\n#####\n");
    std::vector<std::string> args;
    for (const char* a :
         {"--wall",    "D=ink.bmp",  "--wall-attribute", "D=22",         "maze",
          "door.txt",  "door.png",   "--window",         "12,4,20,16",   "--open-attribute",
          "8",         "maze",       "door.txt",         "window.png",   "--window",
          "0,0,32,24", "--object",   "b=box.bmp",        "maze",         "object.txt",
          "box.png",   "--object",   "b=green.bmp",      "--object-key", "00ff00",
          "maze",      "object.txt", "green.png"})
        args.emplace_back(a);
    auto r = run_vistrel(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The door ahead, all ink, in yellow ink on red paper (22); in the window the same, and
    // outside it blue paper (8).
    EXPECT_EQ(colour_at("door.png", 128, 96), 0xD7D700u);
    EXPECT_EQ(colour_at("window.png", 12 * 8 + 80, 4 * 8 + 64), 0xD7D700u);
    EXPECT_EQ(colour_at("window.png", 40, 96), 0x0000D7u);
    EXPECT_EQ(colour_at("window.png", 200, 8), 0x0000D7u);
    // The box stands in the middle of the cell ahead: white paper that hides the grid of the
    // wall behind it; its field, magenta or green, shows what lies behind.
    EXPECT_EQ(read_file("box.png"), read_file("green.png"));
    write_file("no object.txt", "#####\n#...#\n#...#\n#...#\n#.^.#\n#####\n");
    r = run_vistrel({"maze", "no object.txt", "no object.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file("box.png"), read_file("no object.png"));
    r = run_vistrel({"maze", "object.txt", "nothing.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vistrel: maze: object.txt: line 3, column 3: 'b' is object b, which no --object "
              "b=FILE gives.\n");
    EXPECT_NE(read_file("box.png"), "");
    r = run_vistrel({"maze", "door.txt", "nothing.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vistrel: maze: door.txt: line 2, column 3: 'D' is a door, which no --wall D=FILE "
              "gives.\n");
    EXPECT_FALSE(fs::exists("nothing.png"));
}

TEST_F(command_line_test, a_maze_whose_show_can_tear_says_so_and_fails_under_strict) {
    // A grid face: a turn changes most of the screen, more than the show can copy between
    // the beam's passes.
    write_file("original.txt",
               testing::grid_points({.right = 176, .x_step = 25, .bottom = 176, .y_step = 25}));
    write_file("map.txt", "#####\n#.^.#\n#...#\n#####\n");
    const std::string warning =
        "the maze's show may tear: on 42 of 76 moves of the map it can end up to 50103 "
        "T-states after the beam comes to its rows, so that a frame shows parts of both views";
    auto r = run_vistrel({"maze", "map.txt", "walk.z80"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vistrel: warning: " + warning + "\n");
    EXPECT_TRUE(fs::exists("walk.z80"));
    fs::remove("walk.z80");
    r = run_vistrel({"--strict", "maze", "map.txt", "walk.z80"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vistrel: maze: " + warning + " (a warning, failed by --strict)\n");
    EXPECT_FALSE(fs::exists("walk.z80"));
    // Few depth levels: small views, shown between the beam's passes.
    r = run_vistrel({"--strict", "--depth-levels", "1", "maze", "map.txt", "walk.z80"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A 128K shows each view on the screen that is not shown: nothing can tear.
    r = run_vistrel({"--strict", "--machine", "128", "maze", "map.txt", "walk.z80"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(command_line_test, machine_128_writes_the_mazes_after_it_for_a_128k) {
    write_file("original.txt",
               testing::grid_points({.right = 176, .x_step = 25, .bottom = 176, .y_step = 25}));
    write_file("map.txt", "#######\n#..#..#\n#.^...#\n#######\n");
    auto r = run_vistrel({"maze", "map.txt", "48.z80", "--machine", "128", "maze", "map.txt",
                          "128.z80", "maze", "map.txt", "128.tap", "--machine", "48", "maze",
                          "map.txt", "again.z80"});
    ASSERT_EQ(r.status, 0) << r.err;
    // (The grid's turns may tear on a 48K, which says so for each of its two mazes.)
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    // A version 3 .z80: its hardware byte says 48K (0) or 128K (4).
    const std::string z80_48 = read_file("48.z80"), z80_128 = read_file("128.z80");
    ASSERT_GT(z80_128.size(), 35u);
    EXPECT_EQ(z80_48[34], 0);
    EXPECT_EQ(z80_128[34], 4);
    EXPECT_EQ(read_file("again.z80"), z80_48);
    EXPECT_GT(read_file("128.tap").size(), 16384u) << "its banks";
    // Its banks are no run of bytes that pasmo makes: the source is refused for it.
    r = run_vistrel({"--machine", "128", "maze", "map.txt", "walk.asm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vistrel: maze: walk.asm: a 128K maze keeps its views in banks, which one run of "
              "pasmo does not make: write it as a .z80, .sna or .tap program, or its source "
              "without --machine 128.\n");
    EXPECT_FALSE(fs::exists("walk.asm"));
}

}  // namespace
}  // namespace vistrel
