// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace vistrel::testing {

// The sample face and the sample map of examples/, which the tests take as a user would.
inline const std::filesystem::path sample_face =
    std::filesystem::path(VISTREL_SOURCE_DIR) / "examples" / "brick_wall.bmp";
inline const std::filesystem::path sample_map =
    std::filesystem::path(VISTREL_SOURCE_DIR) / "examples" / "maze.txt";

// A maze map with a door to a room that only it opens, a key (k) in the room and a monster (m)
// by the start.
inline const char* const door_map =
    ".....#####\n"
    ".###.#..k#\n"
    ".#...D...#\n"
    ".#.#.#####\n"
    "m..#>..#\n";

}  // namespace vistrel::testing
