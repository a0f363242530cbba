// SPDX-License-Identifier: GPL-3.0-or-later
// What vistrel writes may go into any game: every file whose text or bytes the build puts into
// the output carries the output exception's notice, as LICENSE.exception gives it; the licence,
// the package's copyright file and the maze's source that vistrel writes say so too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_vistrel.h"
#include "support/samples.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

const fs::path source_dir = VISTREL_SOURCE_DIR;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// The notice that LICENSE.exception gives for every file of the routines: its lines indented by
// four spaces, from the SPDX line on.
std::vector<std::string> exception_notice() {
    std::vector<std::string> notice;
    for (const std::string& line : lines_of(read_file(source_dir / "LICENSE.exception"))) {
        if (notice.empty() && line.rfind("    SPDX-License-Identifier: ", 0) != 0) continue;
        if (line.rfind("    ", 0) != 0) break;
        notice.push_back(line.substr(4));
    }
    return notice;
}

// The files that the build assembles into the output or writes out in it (zx/CMakeLists.txt:
// every program that it embeds and every file that one includes).
std::vector<std::string> output_sources() { return split(VISTREL_OUTPUT_SOURCES, '|'); }

TEST(output_licence, the_exception_gives_a_notice_with_its_spdx_expression) {
    const auto notice = exception_notice();
    ASSERT_GE(notice.size(), 2u);
    EXPECT_EQ(
        notice[0],
        "SPDX-License-Identifier: GPL-3.0-or-later WITH AdditionRef-Vistrel-output-exception");
    const std::string exception = read_file(source_dir / "LICENSE.exception");
    EXPECT_NE(exception.find("section 7 of the GNU General Public License, version 3"),
              std::string::npos);
    EXPECT_NE(exception.find("under terms\nof your choice"), std::string::npos);
}

TEST(output_licence, the_build_lists_every_routine_that_goes_into_the_output) {
    std::vector<std::string> names;
    for (const std::string& file : output_sources())
        names.push_back(fs::relative(file, source_dir).generic_string());
    for (const char* routine :
         {"zx/draw.asm", "zx/viewer.asm", "zx/spectrum_start.asm", "zx/maze.asm"})
        EXPECT_NE(std::find(names.begin(), names.end(), routine), names.end()) << routine;
}

TEST(output_licence, every_file_that_goes_into_the_output_begins_with_the_notice) {
    const auto notice = exception_notice();
    ASSERT_FALSE(notice.empty());
    std::vector<std::string> files = output_sources();
    // The package and the zip install every Z80 source for games, so each carries it too.
    for (const auto& entry : fs::directory_iterator(source_dir / "zx"))
        if (entry.path().extension() == ".asm") files.push_back(entry.path().string());
    for (const std::string& file : files) {
        const auto lines = lines_of(read_file(file));
        ASSERT_GE(lines.size(), notice.size()) << file;
        for (std::size_t i = 0; i < notice.size(); ++i)
            EXPECT_EQ(lines[i], "; " + notice[i]) << file << ", line " << i + 1;
    }
}

TEST(output_licence, the_licence_names_the_exception_before_the_gpl_word_for_word) {
    const std::string licence = read_file(source_dir / "LICENSE");
    const std::size_t gpl = licence.find("                    GNU GENERAL PUBLIC LICENSE\n");
    ASSERT_NE(gpl, std::string::npos);
    EXPECT_NE(licence.substr(0, gpl).find("LICENSE.exception"), std::string::npos);
    const fs::path common = "/usr/share/common-licenses/GPL-3";
    if (fs::exists(common)) {
        EXPECT_EQ(licence.substr(gpl), read_file(common));
    }
}

// Debian's form of a text: each line after a space, an empty one as " .".
std::string as_field(const std::string& text) {
    std::string field;
    for (const std::string& line : lines_of(text))
        field += line.empty() ? " .\n" : " " + line + "\n";
    return field;
}

TEST(output_licence, the_package_copyright_file_holds_the_exception_for_those_files) {
    const std::string copyright =
        read_file(fs::path(VISTREL_BINARY_DIR) / "packaging" / "copyright");
    std::string files_line;
    for (const std::string& line : lines_of(copyright))
        if (line.rfind("Files: zx/", 0) == 0) files_line = line;
    ASSERT_FALSE(files_line.empty()) << copyright;
    const auto named = split(files_line.substr(7), ' ');
    for (const std::string& file : output_sources()) {
        const std::string name = fs::relative(file, source_dir).generic_string();
        EXPECT_NE(std::find(named.begin(), named.end(), name), named.end()) << name;
    }
    EXPECT_NE(copyright.find(files_line + "\nCopyright: 2026 Vistrel developers\n"
                                          "License: GPL-3+ with Vistrel-output exception\n"),
              std::string::npos);
    const std::size_t paragraph =
        copyright.find("\nLicense: GPL-3+ with Vistrel-output exception\n ");
    ASSERT_NE(paragraph, std::string::npos);
    EXPECT_NE(copyright.find(as_field(read_file(source_dir / "LICENSE.exception")), paragraph),
              std::string::npos);
}

TEST(output_licence, the_mazes_source_that_vistrel_writes_carries_the_notice) {
    testing::temp_dir dir;
    const auto r = testing::run_vistrel(
        {"--quiet", "import", testing::sample_face.string(), "--depth-levels", "3", "maze",
         testing::sample_map.string(), "game.asm", "maze", testing::sample_map.string(), "game.inc",
         "maze", testing::sample_map.string(), "game.c"});
    ASSERT_EQ(r.status, 0) << r.err;
    // In the pasmo sources as comment lines, in C's files as a comment's lines.
    std::string notice, c_notice;
    for (const std::string& line : exception_notice()) {
        notice += "; " + line + "\n";
        c_notice += " * " + line + "\n";
    }
    for (const char* file : {"game.asm", "game.inc"})
        EXPECT_NE(read_file(file).find(notice), std::string::npos) << file;
    for (const char* file : {"game.c", "game.h"})
        EXPECT_NE(read_file(file).find(c_notice.substr(3)), std::string::npos) << file;
}

}  // namespace
}  // namespace vistrel
