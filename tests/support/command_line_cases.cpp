// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/command_line_cases.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "model/picture_formats.h"
#include "support/bitmap_writer.h"
#include "support/picture_writers.h"
#include "support/point_grid.h"
#include "support/samples.h"
#include "support/temp_dir.h"

namespace vistrel::testing {

namespace fs = std::filesystem;

namespace {

void copy_sample_face(const std::string& name) { fs::copy_file(sample_face, name); }

void the_sample_face() { copy_sample_face("brick_wall.bmp"); }

// A face of random size and pixels: ink of random colours (so that the thresholds matter) on
// white, more or less dense.
std::string random_face(unsigned seed) {
    std::mt19937 random(seed);
    const int32_t width = std::uniform_int_distribution<int32_t>(20, 200)(random);
    const int32_t height = std::uniform_int_distribution<int32_t>(20, 200)(random);
    const double density = std::uniform_real_distribution<double>(0.05, 0.6)(random);
    std::bernoulli_distribution ink(density);
    std::uniform_int_distribution<int> channel(0, 255);
    std::string pixels;
    for (int32_t i = 0; i < width * height; ++i) {
        for (int c = 0; c < 3; ++c)
            pixels += static_cast<char>(ink(random) ? channel(random) : 255);
    }
    return bitmap_24(width, height, pixels);
}

// A point file of random points, some beyond the face size in force.
std::string random_points(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(-8, 200);
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 3000)(random);
    for (int i = 0; i < count; ++i)
        text += "p " + std::to_string(coordinate(random)) + " " +
                std::to_string(coordinate(random)) + " 0\r\n";
    return text;
}

void random_faces() {
    for (unsigned seed : {1u, 2u, 3u})
        write_file("random" + std::to_string(seed) + ".bmp", random_face(seed));
}

void random_point_file() { write_file("original.txt", random_points(7)); }

// Every point of a face as large as the screen: views of more than 255 sprites, which --strict
// fails once their listing is under way.
void dense_point_file() {
    write_file("original.txt", grid_points({.right = 256, .bottom = 192}));
    for (const char* listing : {"source.txt", "sprites90.txt", "sprites45.txt"})
        write_file(listing, "kept\r\n");
}

void faults() {
    the_sample_face();
    write_file("not_a_bitmap.bmp", "BA not a bitmap");
    fs::create_directory("folder.png");
    fs::create_directory("sub");
}

void sample_face_and_maps() {
    the_sample_face();
    fs::copy_file(sample_map, "maze.txt");
    write_file("bad.txt", "#####\r\n#^.X#\r\n#####\r\n");
    write_file("walls.txt", "#####\n#.2.#\n#.^.#\n#####\n");
    // A door, and a key whose field is transparent in its PNG.
    write_file("dungeon.txt", "#######\n#.k...#\n#...D.#\n#..^..#\n#######\n");
    rgba_picture key{16, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool ring = (x - 5) * (x - 5) + (y - 11) * (y - 11) <= 9;
            const bool stem = y == 11 && x >= 8 && x < 15;
            const uint8_t grey = (x + y) % 3 == 0 ? 0 : 255;
            key.pixels.push_back(ring || stem ? rgba_pixel{grey, grey, grey, 255}
                                              : rgba_pixel{0, 0, 0, 0});
        }
    write_file("key.png", png_of(key, {}));
}

// The sample face as PNG, GIF and Aseprite files, written by our own writers, and a PNG cut
// short.
void faces_of_every_format() {
    the_sample_face();
    picture face;
    load_picture("brick_wall.bmp", face, {});
    rgba_picture p{face.width, face.height, {}};
    for (std::size_t n = 0; n < face.pixels.size(); n += 3)
        p.pixels.push_back({face.pixels[n + 2], face.pixels[n + 1], face.pixels[n], 255});
    const std::string png = png_of(p, {});
    write_file("face.png", png);
    write_file("face.gif", gif_of(p, true));
    write_file("face.aseprite", aseprite_of(p, 8));
    write_file("short.png", png.substr(0, png.size() / 2));
}

void names_beyond_ascii() {
    copy_sample_face("\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBD\xD1\x8C.bmp");  // грань.bmp
    fs::create_directory("\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0");  // папка
}

}  // namespace

const std::vector<command_line_case> command_line_cases = {
    {"sample_face_import_and_both_series",
     the_sample_face,
     {{{"import", "brick_wall.bmp", "series90", "series45"}, 0}}},
    {"report_and_snapshots",
     the_sample_face,
     {{{"import", "brick_wall.bmp", "series90", "series45"}, 0},
      {{"report"}, 0},
      {{"report", "sprites45.txt", "source.txt"}, 0},
      {{"snapshot", "views.z80"}, 0},
      {{"snapshot", "views.sna"}, 0},
      {{"snapshot", "views.tap"}, 0},
      {{"compile", "views.asm"}, 0},
      {{"export", "views.c", "export", "views.bin", "export", "screens/"}, 0},
      {{"sheet", "sheet.png"}, 0},
      {{"export", "views.xyz"}, 1},
      {{"--attributes", "series45", "compile", "attributes.asm"}, 0},
      {{"report", "missing.txt"}, 1},
      {{"snapshot", "views.bin"}, 1}}},
    {"masks",
     the_sample_face,
     {{{"--masks", "import", "brick_wall.bmp", "series90", "series45", "export", "views.c",
        "export", "views.bin", "export", "screens/", "compile", "views.asm", "sheet", "sheet.png"},
       0},
      {{"--separate-masks", "--faces", "front,side,top,bottom", "--depth-coefficient", "0,0093",
        "--offset-z", "-40", "--reduce-y", "--invert", "--attributes", "source", "series90",
        "series45", "export", "apart.c", "export", "apart.bin"},
       0},
      {{"--cols-from-zero", "--rows-from-zero", "--masks", "--attributes", "source", "series90",
        "series45", "export", "shifted.bin", "compile", "shifted.asm"},
       0},
      {{"series90"}, 0},
      {{"--masks", "export", "stale.c"}, 1}}},
    {"depth_width_and_reals",
     the_sample_face,
     {{{"--depth-levels", "3", "--width-levels", "1", "import", "brick_wall.bmp", "series90"}, 0},
      {{"--decimal-separator", ".", "--depth-coefficient", "0.01", "--offset-z", "80", "--offset-x",
        "5", "--offset-y", "-3", "series45"},
       0},
      {{"--decimal-separator", ",", "--depth-coefficient", "0,005", "--offset-x=2,5", "series90"},
       0},
      {{"--depth-levels", "0", "series90"}, 0},
      {{"--depth-levels", "$A", "--width-levels", "-1", "series45"}, 0}}},
    {"sizes_and_face_kinds",
     the_sample_face,
     {{{"import", "brick_wall.bmp"}, 0},
      {{"--file-width", "200", "--file-height", "150", "--face-width", "120", "--face-height",
        "100", "source", "series90"},
       0},
      {{"--faces", "front,top,bottom", "series90", "series45"}, 0},
      {{"--faces", "none", "series90"}, 0},
      {{"--faces", "bottom,side", "--width-levels", "3", "series45"}, 0}}},
    {"listing_boxes",
     the_sample_face,
     {{{"import", "brick_wall.bmp"}, 0},
      {{"--reduce-y", "series90"}, 0},
      {{"--reduce-x", "series45"}, 0},
      {{"--reduce-xy", "source"}, 0},
      {{"--attributes", "--invert", "series90"}, 0},
      {{"--cols-from-zero", "--rows-from-zero", "series45", "--no-cols-from-zero", "source"}, 0},
      {{"--attributes", "--no-attributes", "--invert", "--no-invert", "--reduce-y", "--no-reduce-y",
        "--reduce-x", "--no-reduce-x", "--reduce-xy", "--no-reduce-xy", "--rows-from-zero",
        "--no-rows-from-zero", "series90"},
       0}}},
    {"thresholds_and_previews",
     the_sample_face,
     {{{"--threshold-r", "128", "--threshold-g", "64", "--threshold-b", "200", "import",
        "brick_wall.bmp"},
       0},
      {{"--grid", "--preview", "grid.png", "source"}, 0},
      {{"--preview=plain.png", "--no-grid", "series90"}, 0},
      {{"--threshold-r", "0", "--threshold-g", "0", "--threshold-b", "0", "import",
        "brick_wall.bmp"},
       0}}},
    {"run_options",
     faults,
     {{{"--quiet", "--jobs", "1", "import", "brick_wall.bmp", "series90"}, 0},
      {{"--jobs", "3", "series45", "--jobs=2"}, 0},
      {{"-C", "sub", "import", "../brick_wall.bmp", "series90"}, 0},
      {{"--directory=sub", "report"}, 0},
      {{"--", "source"}, 0},
      {{"--version"}, 0}}},
    {"command_errors",
     faults,
     {{{"source"}, 1},
      {{"report"}, 1},
      {{"import", "missing.bmp"}, 1},
      {{"import", "not_a_bitmap.bmp"}, 1},
      {{"import", "brick_wall.bmp", "--depth-levels", "1O", "series90", "source"}, 1},
      {{"--decimal-separator", ".", "--depth-coefficient", "0,007", "series45"}, 1},
      {{"--decimal-separator", ",", "--offset-z", "9.5", "series90"}, 1},
      {{"--preview", "folder.png", "source"}, 1},
      {{"--strict", "--depth-levels", "0", "series90"}, 1},
      {{"--strict", "import", "brick_wall.bmp"}, 1}}},
    {"usage_errors",
     faults,
     {{{"--bogus"}, 2},
      {{"source", "draw"}, 2},
      {{"source", "--offset-x"}, 2},
      {{"import"}, 2},
      {{"snapshot"}, 2},
      {{"--faces", "front,back", "source"}, 2},
      {{"--faces", "", "source"}, 2},
      {{"--threshold-r", "256", "source"}, 2},
      {{"--threshold-g", "-1", "source"}, 2},
      {{"--jobs", "0", "source"}, 2},
      {{"--decimal-separator", "ab", "source"}, 2},
      {{"--grid=yes", "source"}, 2},
      {{"--strict", "source", "--grid"}, 2},
      {{"-C", "nowhere", "source"}, 2},
      {{"-C", "not_a_bitmap.bmp", "source"}, 2}}},
    {"maze",
     sample_face_and_maps,
     {{{"import", "brick_wall.bmp", "maze", "maze.txt", "start.png"}, 0},
      {{"--width-levels", "3", "--depth-levels", "4", "maze", "maze.txt", "deeper.png"}, 0},
      {{"maze", "maze.txt", "walk.z80", "maze", "maze.txt", "walk.sna"}, 0},
      {{"maze", "maze.txt", "walk.tap", "maze", "maze.txt", "walk.asm"}, 0},
      {{"--wall",
        "2=brick_wall.bmp",
        "--wall-attribute",
        "2=14",
        "--open-attribute",
        "71",
        "--depth-levels",
        "2",
        "maze",
        "walls.txt",
        "walls.png",
        "maze",
        "walls.txt",
        "walls.z80",
        "--floor",
        "lines",
        "--wall-attribute",
        "2=56",
        "maze",
        "walls.txt",
        "floor.asm"},
       0},
      {{"--machine", "128", "maze", "maze.txt", "walk128.z80", "maze", "maze.txt", "walk128.sna",
        "maze", "maze.txt", "walk128.tap"},
       0},
      {{"--machine", "128", "maze", "maze.txt", "walk128.asm"}, 1},
      {{"--wall", "D=brick_wall.bmp", "--wall-attribute", "D=22", "--object", "k=key.png",
        "--window", "12,4,20,16", "--open-attribute", "8", "maze", "dungeon.txt", "dungeon.png"},
       0},
      {{"--wall", "D=brick_wall.bmp", "--object", "k=key.png", "--window", "12,4,20,16",
        "--depth-levels", "2", "--label-prefix", "dungeon_", "maze", "dungeon.txt", "dungeon.z80",
        "maze", "dungeon.txt", "dungeon.inc", "maze", "dungeon.txt", "dungeon.c"},
       0},
      {{"--object", "k=key.png", "maze", "dungeon.txt", "doorless.png"}, 1},
      {{"maze", "walls.txt", "faceless.png"}, 1},
      {{"maze", "bad.txt", "bad.png"}, 1},
      {{"maze", "missing.txt", "missing.png"}, 1},
      {{"maze", "maze.txt"}, 2}}},
    {"random_faces",
     random_faces,
     {{{"import", "random1.bmp", "series90", "series45", "report"}, 0},
      {{"--threshold-b", "100", "import", "random2.bmp", "--attributes", "--faces", "front,side",
        "--width-levels", "3", "series90", "report", "snapshot", "random2.z80"},
       0},
      {{"--threshold-g", "180", "--threshold-r", "90", "import", "random3.bmp", "--reduce-x",
        "series45", "--preview", "random3.png", "snapshot", "random3.tap"},
       0}}},
    {"faces_of_every_format",
     faces_of_every_format,
     {{{"import", "face.png", "series90"}, 0},
      {{"--threshold-b", "100", "import", "face.gif", "series45"}, 0},
      {{"import", "face.aseprite", "source"}, 0},
      {{"import", "short.png"}, 1}}},
    {"random_point_file",
     random_point_file,
     {{{"source", "series90", "series45", "report"}, 0},
      {{"--faces", "front,side,top,bottom", "--depth-levels", "4", "series90", "series45"}, 0},
      {{"--file-width", "100", "--file-height", "100", "--offset-z", "40", "series90"}, 0}}},
    {"a_failed_series_keeps_the_listing",
     dense_point_file,
     {{{"--decimal-separator", ",", "--depth-coefficient", "5e305", "series90"}, 1},
      {{"--strict", "--face-width", "256", "--file-width", "256", "--face-height", "192",
        "--file-height", "192", "source"},
       1},
      {{"--strict", "--face-width", "256", "--file-width", "256", "--face-height", "192",
        "--file-height", "192", "series90", "series45"},
       1},
      {{"--face-width", "256", "--file-width", "256", "--face-height", "192", "--file-height",
        "192", "series45"},
       0}}},
    {"names_beyond_ascii",
     names_beyond_ascii,
     {{{"import", "\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBD\xD1\x8C.bmp", "--preview",
        "\xD0\xB2\xD0\xB8\xD0\xB4.png", "series90"},
       0},
      {{"-C", "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", "import",
        "../\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBD\xD1\x8C.bmp", "snapshot",
        "\xD0\xB2\xD0\xB8\xD0\xB4\xD1\x8B.z80"},
       0},
      {{"--quiet", "import", "\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBD\xD1\x8C.bmp", "source"}, 0}}},
    // A Russian user's messages: in Windows-1251, the locale's set on Linux, the code page of
    // the regional settings on Windows (whose arguments still come as UTF-8 from Wine).
    {"messages_in_a_russian_users_character_set",
     names_beyond_ascii,
     {{{"import", "\xD0\xBD\xD0\xB5\xD1\x82.bmp"}, 1},
      {{"--faces", "\xC2\xAB\xD0\xB1\xD0\xBE\xD0\xBA\xC2\xBB\xE2\x80\xA6", "source"}, 2},
      {{"-C", "\xD0\xBD\xD0\xB5\xD1\x82", "source"}, 2}},
     "ru_RU.CP1251"},
    {"regional_decimal_comma",
     the_sample_face,
     {{{"import", "brick_wall.bmp", "series90"}, 0},
      {{"--depth-coefficient", "0.01", "series45"}, 1},
      {{"--depth-coefficient", "0,01", "series45"}, 0}}},
};

std::string with_folder_named(std::string text, const std::string& path, char separator) {
    const std::string written = path + separator;
    for (std::size_t at = text.find(written); at != std::string::npos;
         at = text.find(written, at + 7))
        text.replace(at, written.size(), "FOLDER/");
    return text;
}

std::string first_difference(const std::map<std::string, std::string>& linux_files,
                             const std::map<std::string, std::string>& windows_files,
                             const std::string& other) {
    for (const auto& [name, bytes] : linux_files) {
        const auto other = windows_files.find(name);
        if (other == windows_files.end()) return name + " only in the Linux run's folder";
        if (other->second != bytes) {
            std::size_t at = 0;
            while (at < bytes.size() && at < other->second.size() && bytes[at] == other->second[at])
                ++at;
            return name + " differs from byte " + std::to_string(at) + " (sizes " +
                   std::to_string(bytes.size()) + " and " + std::to_string(other->second.size()) +
                   ")";
        }
    }
    for (const auto& entry : windows_files)
        if (linux_files.count(entry.first) == 0)
            return entry.first + " only in the " + other + " run's folder";
    return "";
}

std::map<std::string, std::string> folder_contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Lexically: a link is named as itself, not as where it leads.
        const std::string name = entry.path().lexically_relative(folder).string();
        contents[name] = entry.is_directory() ? "(folder)" : read_file(entry.path());
    }
    return contents;
}

std::string help_without_window(std::string help) {
    const std::pair<std::string_view, std::string_view> sentences[] = {
        {"Without a command it opens the\nmain window.",
         "This build has no window: give\nit a command."},
        {"Without a command the\nwindow opens with its controls as the options set them.",
         "Without a command this\nbuild says that it has no window and exits with status 2."},
    };
    for (const auto& [window, none] : sentences) {
        const std::size_t at = help.find(window);
        if (at != std::string::npos) help.replace(at, window.size(), none);
    }
    return help;
}

}  // namespace vistrel::testing
