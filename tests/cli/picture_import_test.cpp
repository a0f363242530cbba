// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's import of the picture formats besides the bitmap: the same files as the
// face's BMP gives, also as a maze's wall face, and a broken file named in the message.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/picture_formats.h"
#include "support/picture_writers.h"
#include "support/run_vistrel.h"
#include "support/samples.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::run_vistrel;
using testing::write_file;

TEST(picture_import_command,
     writes_the_files_of_the_face_s_bmp_from_a_png_a_gif_and_an_aseprite_file) {
    testing::temp_dir dir;
    picture face;
    load_picture(testing::sample_face.string(), face, {});
    testing::rgba_picture p{face.width, face.height, {}};
    for (std::size_t n = 0; n < face.pixels.size(); n += 3)
        p.pixels.push_back({face.pixels[n + 2], face.pixels[n + 1], face.pixels[n], 255});
    write_file("face.png", testing::png_of(p, {}));
    write_file("face.gif", testing::gif_of(p));
    write_file("face.ase", testing::aseprite_of(p));

    const std::vector<std::string> options = {"--quiet", "--threshold-b", "200"};
    const auto files_of = [&](const std::string& picture) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"import", picture, "series90"});
        const auto r = run_vistrel(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file("original.txt") + read_file("source.txt") + read_file("sprites90.txt");
    };
    const std::string expected = files_of(testing::sample_face.string());
    for (const char* picture : {"face.png", "face.gif", "face.ase"}) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(files_of(picture), expected);
    }

    const std::string png = testing::png_of(p, {});
    std::string broken = png;
    broken[29] ^= 1;
    write_file("broken.png", broken);
    const auto r = run_vistrel({"import", "broken.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vistrel: import: broken.png: PNG image is not valid: IHDR: CRC error.\n");
}

// The big-endian 32 bits of a PNG chunk's length and CRC.
std::string png_word(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

TEST(picture_import_command, a_chunk_that_declares_gigabytes_takes_no_memory_for_them) {
    testing::temp_dir dir;
    // A 7 x 1 picture's header, then a text chunk declaring 1.9 GB, of which three bytes follow.
    std::string header = "IHDR" + png_word(7) + png_word(1) + std::string("\x08\x02\0\0\0", 5);
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : header) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    write_file("declares_gigabytes.png", std::string("\x89PNG\r\n\x1a\n", 8) + png_word(13) +
                                             header + png_word(~crc) + png_word(0x74000000) +
                                             "tEXtabc");
    const auto r = run_vistrel({"import", "declares_gigabytes.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vistrel: import: declares_gigabytes.png: Stream read error.\n");
    rusage used{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &used), 0);
    EXPECT_LT(used.ru_maxrss, 1024 * 1024) << "kilobytes at the most";
}

TEST(picture_import_command,
     draws_the_maze_of_a_wall_face_from_a_png_and_an_aseprite_file_as_of_its_bmp) {
    testing::temp_dir dir;
    // A door: a frame, planks, paper at its sides.
    testing::rgba_picture p{32, 40, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool ink = x >= 4 && x < 28 && (y < 2 || y >= 38 || x % 6 < 2);
            const uint8_t level = ink ? 0 : 255;
            p.pixels.push_back({level, level, level, 255});
        }
    write_file("door.bmp", testing::bmp_of(p));
    write_file("door.png", testing::png_of(p, {}));
    write_file("door.aseprite", testing::aseprite_of(p));
    write_file("map.txt", "#2#\n2^2\n#2#\n");
    const auto maze_of = [&](const std::string& picture) {
        const auto r = run_vistrel({"--quiet", "import", testing::sample_face.string(), "--wall",
                                    "2=" + picture, "--wall-attribute", "2=10", "maze", "map.txt",
                                    "maze.png"});
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file("maze.png");
    };
    const std::string expected = maze_of("door.bmp");
    for (const char* picture : {"door.png", "door.aseprite"}) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(maze_of(picture), expected);
    }
}

}  // namespace
}  // namespace vistrel
