// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vistrel {

// The maze's own options, which no control of the window holds: the wall faces beyond the
// folder's, their colours, the objects, the window, the floor and the machine.

// The wall faces a map can name: '#' and '1' are face 1, '2' to '9' faces 2 to 9, and 'D' the
// door's face, number 10. A face's number is the map byte of its walls. Arrays by face number
// have maze_wall_faces + 1 entries, entry 0 unused.
inline constexpr int32_t maze_digit_faces = 9;
inline constexpr int32_t maze_door_face = 10;
inline constexpr int32_t maze_wall_faces = maze_door_face;
inline constexpr uint8_t default_maze_attribute = 56;  // paper 7 (white), ink 0 (black)

// The name of a wall face as the map and the options write it: "1" to "9", or "D".
inline std::string maze_face_name(int32_t face) {
    return face == maze_door_face ? std::string("D") : std::to_string(face);
}

// The objects: the map letters 'a' to 'z' but 'v' (which is the start facing south), each the
// map byte of its letter's code. Arrays by object have maze_objects entries, from 'a'.
inline constexpr int32_t maze_objects = 26;
inline constexpr bool is_maze_object_letter(int32_t c) { return c >= 'a' && c <= 'z' && c != 'v'; }
inline constexpr uint8_t default_object_key[3] = {0xFF, 0x00, 0xFF};  // red, green, blue

// A window of character cells: its left column, its top row, its width and its height.
struct maze_window {
    int32_t column = 0, row = 0, width = 32, height = 24;
    bool operator==(const maze_window&) const = default;
    bool holds(int32_t cell_row, int32_t cell_column) const {
        return cell_row >= row && cell_row < row + height && cell_column >= column &&
               cell_column < column + width;
    }
};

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
    // The picture of each object, by letter from 'a', and the colour that is transparent in
    // them (red, green, blue).
    std::array<std::string, maze_objects> object_files{};
    std::array<uint8_t, 3> object_key{default_object_key[0], default_object_key[1],
                                      default_object_key[2]};
    // The character cells that the view is drawn in.
    maze_window window{};
    // The edges of the open cells' floor and ceiling squares, drawn beneath the walls.
    bool floor_lines = false;
    // The Spectrum that the program is written for: a 48K, or a 128K (its views' data in the
    // banks, its two screens flipped).
    bool machine_128 = false;
};

}  // namespace vistrel
