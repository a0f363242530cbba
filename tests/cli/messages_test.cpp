// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line says, and the options that scripts lean on: every failure names its
// command and what failed, hints follow where the next step is plain, warnings (and --strict),
// -C, --, --jobs, the default coefficient where the separator is a full stop, and a display
// that does not answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bitmap_writer.h"
#include "support/point_grid.h"
#include "support/run_vistrel.h"
#include "support/samples.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::run_options;
using testing::run_vistrel;
using testing::write_file;
namespace fs = std::filesystem;

const std::string missing_point_file_hint =
    "vistrel: hint: import a face first (vistrel import FACE.bmp), or run in the folder that "
    "holds original.txt (-C DIR)\n";

std::string small_face() {
    return testing::grid_points({.right = 176, .x_step = 11, .bottom = 176, .y_step = 13});
}

// A 24-bit bitmap of 2 x 2 pixels of one colour.
std::string plain_bitmap(char colour) { return testing::bitmap_24(2, 2, std::string(12, colour)); }

run_options with_environment(std::vector<std::string> environment) {
    run_options options;
    options.environment = std::move(environment);
    return options;
}

class messages_test : public ::testing::Test {
  protected:
    testing::temp_dir dir;
};

TEST_F(messages_test, every_failure_names_its_command_and_what_failed) {
    struct case_ {
        std::vector<std::string> args;
        const char* point_file;  // nullptr: none
        std::string err;
    };
    const std::string face = small_face();
    const std::vector<case_> cases = {
        {{"series90"},
         nullptr,
         "vistrel: series90: original.txt: File not found.\n" + missing_point_file_hint},
        {{"series45"}, "p 1 x 0\r\n", "vistrel: series45: original.txt: Invalid numeric input.\n"},
        {{"--depth-levels", "abc", "series90"},
         face.c_str(),
         "vistrel: series90: --depth-levels: 'abc' is not a valid integer value.\n"},
        {{"--width-levels", "", "series45"},
         face.c_str(),
         "vistrel: series45: --width-levels: '' is not a valid integer value.\n"},
        {{"--face-height", "1O", "source"},
         face.c_str(),
         "vistrel: source: --face-height: '1O' is not a valid integer value.\n"},
        {{"--decimal-separator", ",", "--offset-y", "2.5", "series90"},
         face.c_str(),
         "vistrel: series90: --offset-y: '2.5' is not a valid floating point value.\n"
         "vistrel: hint: real values are read with the decimal separator ','; write 2,5, or "
         "give --decimal-separator .\n"},
        {{"--decimal-separator", ".", "--offset-z", "1e400", "series90"},
         face.c_str(),
         "vistrel: series90: --offset-z: Floating point overflow.\n"},
        {{"--file-width", "0", "source"},
         face.c_str(),
         "vistrel: source: Floating point division by zero.\n"},
        {{"import", "face.bmp"},
         nullptr,
         "vistrel: import: face.bmp: Bitmap image is not valid.\n"},
        {{"source", "import", "face.bmp"},
         face.c_str(),
         "vistrel: import: face.bmp: Bitmap image is not valid.\n"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.args.back());
        testing::temp_dir fresh;
        if (c.point_file) write_file("original.txt", c.point_file);
        write_file("face.bmp", "not a bitmap");
        const auto r = run_vistrel(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }

    // A message that already names its file names it once.
    const auto r = run_vistrel({"import", "missing.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("vistrel: import: Cannot open file \"", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("/missing.bmp\". "), std::string::npos) << r.err;
}

TEST_F(messages_test, the_default_coefficient_works_where_the_separator_is_a_full_stop) {
    const auto r = run_vistrel({"import", testing::sample_face.string(), "series90", "series45"},
                               with_environment({"LC_ALL=C"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string straight = read_file("sprites90.txt"), diagonal = read_file("sprites45.txt");

    // The same bytes as with the coefficient written with a comma and read with one.
    testing::temp_dir comma;
    ASSERT_EQ(run_vistrel({"--decimal-separator", ",", "--depth-coefficient", "0,007", "import",
                           testing::sample_face.string(), "series90", "series45"})
                  .status,
              0);
    EXPECT_EQ(read_file("sprites90.txt"), straight);
    EXPECT_EQ(read_file("sprites45.txt"), diagonal);
}

TEST_F(messages_test, warnings_tell_of_an_empty_import_an_empty_series_and_unused_options) {
    write_file("white.bmp", plain_bitmap('\xFF'));
    auto r = run_vistrel({"import", "white.bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "vistrel: warning: white.bmp has no ink pixel at the thresholds R 255, G 255, B "
              "255: the face has no point\n");
    EXPECT_EQ(read_file("original.txt"), "");

    // (A face as wide as the face width: its walls meet.)
    write_file("original.txt",
               testing::grid_points({.right = 176, .x_step = 25, .bottom = 176, .y_step = 25}));
    write_file("map.txt", "#^#\n");
    // The width levels do not limit the maze.
    r = run_vistrel({"--depth-levels", "0", "series90", "--depth-levels", "1", "series45",
                     "--width-levels", "-2", "maze", "map.txt", "one.png", "--depth-levels", "0",
                     "maze", "map.txt", "none.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "vistrel: warning: series90 builds no view (depth levels 0, width levels 2)\n"
              "vistrel: warning: series45 builds no view (depth levels 1, width levels 2)\n"
              "vistrel: warning: maze builds no view (depth levels 0)\n");
    // A series of no face kind lists no view either; the maze stands its front and side faces
    // whatever --faces says, and builds its views.
    r = run_vistrel({"--faces", "none", "series90", "series45", "maze", "map.txt", "start.png",
                     "--faces", "front", "series90"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "vistrel: warning: series90 builds no view (no face kind: --faces none)\n"
              "vistrel: warning: series45 builds no view (no face kind: --faces none)\n");

    r = run_vistrel({"--decimal-separator", ",", "series90", "--width-levels", "4", "--grid",
                     "--preview", "p.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "vistrel: warning: --width-levels stands after the last command and sets nothing\n"
              "vistrel: warning: --grid stands after the last command and sets nothing\n");
    EXPECT_TRUE(fs::exists("p.png"));
}

TEST_F(messages_test, strict_fails_the_command_that_warns_and_leaves_its_file) {
    struct case_ {
        std::vector<std::string> args;
        std::string kept;  // the file left as it was
        std::string err;
    };
    const std::vector<case_> cases = {
        {{"--strict", "import", "white.bmp", "series90"},
         "original.txt",
         "vistrel: import: white.bmp has no ink pixel at the thresholds R 255, G 255, B 255: "
         "the face has no point (a warning, failed by --strict)\n"},
        {{"--strict", "--file-width", "256", "--file-height", "192", "--width-levels", "-2",
          "series90", "source"},
         "sprites90.txt",
         "vistrel: series90: builds no view (depth levels 5, width levels -2) (a warning, failed "
         "by --strict)\n"},
        {{"--strict", "--file-width", "256", "--file-height", "192", "--faces", "none", "series45",
          "source"},
         "sprites45.txt",
         "vistrel: series45: builds no view (no face kind: --faces none) (a warning, failed by "
         "--strict)\n"},
        {{"--strict", "--face-width", "256", "--file-width", "256", "--face-height", "192",
          "--file-height", "192", "source"},
         "source.txt",
         "vistrel: source: view SOURCE lists 768 sprites; its count does not fit one byte (a "
         "warning, failed by --strict)\n"},
    };
    const std::string full = testing::grid_points({.right = 256, .bottom = 192});
    for (const case_& c : cases) {
        SCOPED_TRACE(c.kept);
        testing::temp_dir fresh;
        write_file("white.bmp", plain_bitmap('\xFF'));
        write_file("original.txt", full);
        for (const char* name : {"source.txt", "sprites90.txt", "sprites45.txt"})
            write_file(name, "old\r\n");
        const std::string old = read_file(c.kept);
        const auto r = run_vistrel(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(c.kept), old);
        EXPECT_EQ(read_file("source.txt"), "old\r\n");  // no command after the failure ran
    }
}

// A bitmap of width x height white pixels with one black one, at the top left.
std::string face_bitmap(int32_t width, int32_t height) {
    std::string pixels(static_cast<std::size_t>(width) * height * 3, '\xFF');
    pixels.replace(0, 3, 3, '\0');
    return testing::bitmap_24(width, height, pixels);
}

TEST_F(messages_test, an_import_that_no_series_follows_hints_at_the_face_size_options) {
    struct case_ {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string rect_hint =
        "vistrel: hint: later runs of this face need --file-width 100 --file-height 60 "
        "--face-width 100 --face-height 60\n";
    const std::vector<case_> cases = {
        {{"import", "rect.bmp"}, rect_hint},
        {{"--strict", "import", "rect.bmp", "source"}, rect_hint},
        {{"import", "rect.bmp", "series90"}, ""},
        {{"import", "rect.bmp", "series45", "source"}, ""},
        // (The face of one point does not fill the face's width.)
        {{"import", "rect.bmp", "maze", "map.txt", "start.png"},
         "vistrel: warning: wall face 1 (original.txt) is 1 unit wide, less than the face width "
         "of 100: its walls stand apart\n"},
        {{"import", "rect.bmp", "series45", "import", "tall.bmp"},
         "vistrel: hint: later runs of this face need --file-width 8 --file-height 40 "
         "--face-width 8 --face-height 40\n"},
        // The face of the default size needs no option, an empty face no size.
        {{"import", "square.bmp"}, ""},
        {{"import", "white.bmp"},
         "vistrel: warning: white.bmp has no ink pixel at the thresholds R 255, G 255, B 255: the "
         "face has no point\n"},
        // After a failure the failure is the last word.
        {{"import", "rect.bmp", "snapshot", "views.bin"},
         "vistrel: snapshot: views.bin: the file name must end in .z80, .sna or .tap.\n"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.args.back());
        testing::temp_dir fresh;
        write_file("rect.bmp", face_bitmap(100, 60));
        write_file("tall.bmp", face_bitmap(8, 40));
        write_file("square.bmp", face_bitmap(176, 176));
        write_file("map.txt", "###\n#^#\n");
        write_file("white.bmp", testing::bitmap_24(100, 60, std::string(100 * 60 * 3, '\xFF')));
        const auto r = run_vistrel(c.args);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(messages_test, points_outside_the_file_size_warn_and_strict_fails_there) {
    struct case_ {
        std::vector<std::string> args;
        std::string point_file;
        int status;
        std::string err;
    };
    // 20 columns from x 0 to 190 in 10 rows: the columns at 180 and 190 lie outside 176.
    const std::string wide =
        testing::grid_points({.right = 200, .x_step = 10, .bottom = 100, .y_step = 10});
    const std::string twenty =
        "20 points of original.txt lie outside the file width 176 and height 176 in force, the "
        "mark of a face size that does not belong to the face (an import's sizes last for its "
        "own run only)";
    const std::vector<case_> cases = {
        {{"--decimal-separator", ",", "series90"}, wide, 0, "vistrel: warning: " + twenty + "\n"},
        {{"--decimal-separator", ",", "series45"}, wide, 0, "vistrel: warning: " + twenty + "\n"},
        {{"source"}, wide, 0, "vistrel: warning: " + twenty + "\n"},
        {{"--file-width", "200", "source", "series90", "--decimal-separator", ","}, wide, 0, ""},
        {{"--file-width", "181", "source"},
         wide,
         0,
         "vistrel: warning: 10 points of original.txt lie outside the file width 181 and height "
         "176 in force, the mark of a face size that does not belong to the face (an import's "
         "sizes last for its own run only)\n"},
        {{"source"},
         "p 0 0 0\r\np 5 176 0\r\n",
         0,
         "vistrel: warning: 1 point of original.txt lies outside the file width 176 and height "
         "176 in force, the mark of a face size that does not belong to the face (an import's "
         "sizes last for its own run only)\n"},
        {{"--strict", "--decimal-separator", ",", "series90", "source"},
         wide,
         1,
         "vistrel: series90: " + twenty + " (a warning, failed by --strict)\n"},
        {{"--strict", "series45"},
         wide,
         1,
         "vistrel: series45: " + twenty + " (a warning, failed by --strict)\n"},
        {{"--strict", "source"},
         wide,
         1,
         "vistrel: source: " + twenty + " (a warning, failed by --strict)\n"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.args.back());
        testing::temp_dir fresh;
        write_file("original.txt", c.point_file);
        for (const char* name : {"source.txt", "sprites90.txt", "sprites45.txt"})
            write_file(name, "old\r\n");
        const auto r = run_vistrel(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // --strict leaves every listing as it was.
        if (c.status != 0) {
            for (const char* name : {"source.txt", "sprites90.txt", "sprites45.txt"})
                EXPECT_EQ(read_file(name), "old\r\n") << name;
        }
    }
}

TEST_F(messages_test, preview_in_a_run_without_a_command_that_draws_it_warns) {
    write_file("original.txt", small_face());
    ASSERT_EQ(run_vistrel({"--decimal-separator", ",", "source"}).status, 0);
    const std::string warning =
        "--preview writes nothing: no command of this run draws a preview (import, source, "
        "series90 and series45 do)";

    auto r = run_vistrel({"--preview", "p.png", "report", "snapshot", "views.z80"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vistrel: warning: " + warning + "\n");
    EXPECT_NE(r.out, "");
    EXPECT_TRUE(fs::exists("views.z80"));
    EXPECT_FALSE(fs::exists("p.png"));

    // --strict fails the run before its first command.
    fs::remove("views.z80");
    r = run_vistrel({"--strict", "--preview", "p.png", "report", "snapshot", "views.z80"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vistrel: " + warning + " (a warning, failed by --strict)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists("views.z80"));

    r = run_vistrel({"--strict", "--preview", "p.png", "snapshot", "views.z80", "--", "source"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists("p.png"));
}

TEST_F(messages_test, a_folder_option_runs_every_file_from_there) {
    fs::create_directory("work");
    write_file("work/face.bmp", plain_bitmap('\0'));
    const auto r = run_vistrel({"-C", "elsewhere", "--preview", "p.png", "import", "face.bmp",
                                "--directory", "work", "source", "--"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : {"original.txt", "source.txt", "p.png"})
        EXPECT_TRUE(fs::exists(fs::path("work") / name)) << name;
    EXPECT_FALSE(fs::exists("original.txt"));

    // After "--" a command word is still a command.
    fs::remove("work/source.txt");
    EXPECT_EQ(run_vistrel({"-C", "work", "--", "source"}).status, 0);
    EXPECT_TRUE(fs::exists("work/source.txt"));
}

TEST_F(messages_test, the_listing_does_not_depend_on_the_number_of_jobs) {
    write_file("original.txt", small_face());
    // The default series, done in turn whatever the jobs, and a long one that the threads share.
    for (const std::vector<std::string>& shape :
         {std::vector<std::string>{}, {"--depth-levels", "200", "--width-levels", "20"}}) {
        const auto run = [&](std::vector<std::string> jobs) {
            std::vector<std::string> args = {"--decimal-separator", ","};
            args.insert(args.end(), shape.begin(), shape.end());
            args.insert(args.end(), jobs.begin(), jobs.end());
            args.insert(args.end(), {"series90", "series45"});
            return run_vistrel(args).status;
        };
        ASSERT_EQ(run({"--jobs", "1"}), 0);
        const std::string straight = read_file("sprites90.txt"),
                          diagonal = read_file("sprites45.txt");
        for (const std::vector<std::string>& jobs :
             {std::vector<std::string>{"--jobs=1024"}, {"--jobs", "3"}, {}}) {
            ASSERT_EQ(run(jobs), 0);
            EXPECT_EQ(read_file("sprites90.txt"), straight);
            EXPECT_EQ(read_file("sprites45.txt"), diagonal);
        }
    }
}

TEST_F(messages_test, a_display_that_does_not_answer_exits_with_2_and_a_message) {
    // :99 unless an X server listens there (a test display of its own, say); then the next free.
    int display = 99;
    while (display < 200 && fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) ++display;
    const auto r = run_vistrel({"--depth-levels", "8"},
                               with_environment({"DISPLAY=:" + std::to_string(display)}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("vistrel: ", 0), 0u) << r.err;
    if (VISTREL_WITH_WINDOW) {
        EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vistrel
