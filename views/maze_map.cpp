// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/maze_map.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/printable_text.h"
#include "base/text_file.h"

namespace vistrel {
namespace {

// The longest file a map of the largest size can be: every row full and ended with CR LF.
constexpr std::size_t largest_map_bytes = maze_map_max_height * (maze_map_max_width + 2);
// A character that begins within those bytes may take three more, which its quote reads.
constexpr std::size_t quote_bytes = 3;

std::string place(int32_t line, int32_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

error map_error(int32_t line, int32_t column, const std::string& what) {
    return error(place(line, column) + ": " + what);
}

// The character at `at` as a message quotes it: a UTF-8 character whole (the map's own
// characters are ASCII, so a stray letter most likely comes from an editor's UTF-8), a control
// character or a byte that is no character escaped.
std::string quoted_character(const std::vector<uint8_t>& bytes, std::size_t at) {
    const uint8_t lead = bytes[at];
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 1;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    const uint8_t second_low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const uint8_t second_high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (std::size_t i = 1; i < length; ++i) {
        const uint8_t low = i == 1 ? second_low : 0x80, high = i == 1 ? second_high : 0xBF;
        if (at + i >= bytes.size() || bytes[at + i] < low || bytes[at + i] > high) length = 1;
    }
    const std::string_view text(reinterpret_cast<const char*>(&bytes[at]), length);
    return "'" + printable_text(text, text_encoding::utf8) + "'";
}

error taller(int32_t line) {
    return map_error(line, 1,
                     "the map is taller than " + std::to_string(maze_map_max_height) + " rows");
}

// The cells of the map as the lines give them; a row ends where its line ends.
struct map_lines {
    uint8_t cell[maze_map_max_height][maze_map_max_width];
    int32_t length[maze_map_max_height];
    int32_t rows = 0;
};

// Reads the lines in order, so that every error is the first one of the file: each is found at
// its own byte, or at the byte after a CR. Only the first largest_map_bytes are cells; `cut`
// says that the file goes on after the bytes read. The only map of largest_map_bytes is 32 full
// rows ended with CR LF, so when those bytes read without a fault while the file goes on, its
// next byte begins a row too many.
maze_map parse_map(const std::vector<uint8_t>& bytes, bool cut) {
    map_lines lines;
    maze_map map;
    int32_t start_line = 0, start_column = 0;
    int32_t line = 0, column = 0;  // of the byte at i, both from 1; line 0 before the first
    bool in_line = false;
    const std::size_t n = std::min(bytes.size(), largest_map_bytes);
    const bool goes_on = cut || bytes.size() > n;
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t c = bytes[i];
        if (!in_line) {
            ++line;
            column = 0;
            in_line = true;
            if (line > maze_map_max_height) throw taller(line);
            lines.length[line - 1] = 0;
            lines.rows = line;
        }
        ++column;
        if (c == '\n' || (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')) {
            if (c == '\r') ++i;
            in_line = false;
            continue;
        }
        uint8_t wall;
        if (c == '#' || (c >= '1' && c <= '9') || c == 'D') {
            wall = c == '#'   ? 1
                   : c == 'D' ? static_cast<uint8_t>(maze_door_face)
                              : static_cast<uint8_t>(c - '0');
            if (map.first_use[wall].line == 0) map.first_use[wall] = {line, column};
        } else if (is_maze_object_letter(c)) {
            wall = c;
            if (map.first_object[c - 'a'].line == 0) map.first_object[c - 'a'] = {line, column};
        } else if (c == '.' || c == ' ') {
            wall = 0;
        } else if (c == '^' || c == '>' || c == 'v' || c == '<') {
            if (start_line != 0)
                throw map_error(
                    line, column,
                    "a second start cell; the first is at " + place(start_line, start_column));
            start_line = line;
            start_column = column;
            map.start_x = column - 1;
            map.start_y = line - 1;
            map.start_facing = c == '^'   ? facing::north
                               : c == '>' ? facing::east
                               : c == 'v' ? facing::south
                                          : facing::west;
            wall = 0;
        } else {
            throw map_error(line, column,
                            quoted_character(bytes, i) +
                                " is not a map cell (# or 1 to 9 a wall, D a door, a to z "
                                "but v an object, . or a space open, ^ > v < the start facing "
                                "north, east, south, west)");
        }
        if (column > maze_map_max_width)
            throw map_error(
                line, column,
                "the map is wider than " + std::to_string(maze_map_max_width) + " cells");
        lines.cell[line - 1][column - 1] = wall;
        lines.length[line - 1] = column;
    }
    if (goes_on) throw taller(line + 1);
    if (start_line == 0)
        throw error(
            "the map has no start cell (one of ^ > v < for the start facing north, east, south or "
            "west)");

    map.height = lines.rows;
    for (int32_t y = 0; y < lines.rows; ++y)
        if (lines.length[y] > map.width) map.width = lines.length[y];
    map.cells.assign(static_cast<std::size_t>(map.width) * map.height, 1);
    for (int32_t y = 0; y < lines.rows; ++y)
        for (int32_t x = 0; x < lines.length[y]; ++x)
            map.cells[static_cast<std::size_t>(y) * map.width + x] = lines.cell[y][x];
    return map;
}

}  // namespace

maze_map read_maze_map(const std::string& file) {
    std::vector<uint8_t> bytes;
    bool cut = false;
    if (const auto failure =
            read_file_bytes(file, bytes, read_bounds{3 + largest_map_bytes + quote_bytes}, &cut))
        throw io_error_from_errno(failure->errno_value).concerning_file(file);
    // A byte-order mark, which Windows editors write first, is no part of the map.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes.erase(bytes.begin(), bytes.begin() + 3);
    try {
        maze_map map = parse_map(bytes, cut);
        map.file = file;
        return map;
    } catch (error& failure) {
        failure.concerning_file(file);
        throw;
    }
}

void check_map_faces(const maze_map& map, const std::string& file,
                     const bool (&has_face)[maze_wall_faces + 1]) {
    for (int32_t face = 1; face <= maze_wall_faces; ++face) {
        const map_place& at = map.first_use[face];
        if (at.line == 0 || has_face[face]) continue;
        const std::string name = maze_face_name(face);
        throw map_error(at.line, at.column,
                        "'" + name + "' is " +
                            (face == maze_door_face ? "a door" : "a wall of face " + name) +
                            ", which no --wall " + name + "=FILE gives")
            .concerning_file(file);
    }
}

void check_map_objects(const maze_map& map, const bool (&has_object)[maze_objects]) {
    for (int32_t k = 0; k < maze_objects; ++k) {
        const map_place& at = map.first_object[k];
        if (at.line == 0 || has_object[k]) continue;
        const std::string letter(1, static_cast<char>('a' + k));
        throw map_error(at.line, at.column,
                        "'" + letter + "' is object " + letter + ", which no --object " + letter +
                            "=FILE gives")
            .concerning_file(map.file);
    }
}

map_cell cell_ahead(int32_t x, int32_t y, facing f, int32_t d, int32_t j) {
    // Ahead and to the right, as steps in columns and rows (rows grow southward).
    static constexpr int32_t ahead[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const int32_t* forward = ahead[static_cast<int>(f)];
    const int32_t* right = ahead[static_cast<int>(turned_right(f))];
    return {x + d * forward[0] + j * right[0], y + d * forward[1] + j * right[1]};
}

}  // namespace vistrel
