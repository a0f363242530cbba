// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vistrel {

// The maze's own options, which no control of the window holds: the wall faces beyond the
// folder's, their colours, the floor and the machine.

// The wall faces a map can name: '#' and '1' are face 1, '2' to '9' faces 2 to 9. Arrays by face
// number have maze_wall_faces + 1 entries, entry 0 unused.
inline constexpr int32_t maze_wall_faces = 9;
inline constexpr uint8_t default_maze_attribute = 56;  // paper 7 (white), ink 0 (black)

struct maze_options {
    // The picture of each wall face; face 1 is "original.txt" where none is given.
    std::array<std::string, maze_wall_faces + 1> wall_files{};
    // The attribute of the character cells where a face shows most, and of those where none
    // shows.
    std::array<uint8_t, maze_wall_faces + 1> wall_attributes = [] {
        std::array<uint8_t, maze_wall_faces + 1> all{};
        all.fill(default_maze_attribute);
        return all;
    }();
    uint8_t open_attribute = default_maze_attribute;
    // The edges of the open cells' floor and ceiling squares, drawn beneath the walls.
    bool floor_lines = false;
    // The Spectrum that the program is written for: a 48K, or a 128K (its views' data in the
    // banks, its two screens flipped).
    bool machine_128 = false;
};

}  // namespace vistrel
