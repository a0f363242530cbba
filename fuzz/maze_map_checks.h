// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the maze's map reader must keep, whatever the bytes: shared by its fuzz target and by
// the engine tests that replay the target's seeds and past findings.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/printable_text.h"
#include "fuzz/checks.h"
#include "views/maze_map.h"

namespace vistrel::fuzz {

inline constexpr std::string_view no_start_message =
    "the map has no start cell (one of ^ > v < for the start facing north, east, south or west)";

// The map that the format's rules make of the bytes, or the message of their first fault.
struct map_reading {
    std::string message;            // empty when the map reads
    std::vector<std::string> rows;  // '1' to '9' a wall of that face, 'D' a door, a letter an
                                    // object, '.' open, every row as wide as the widest
    int32_t start_x = -1, start_y = -1;
    facing start_facing = facing::north;
};

// The length of the well-formed UTF-8 character at the start of `bytes` (Unicode's table of
// well-formed byte sequences: no overlong form, no surrogate, nothing past U+10FFFF), or 0.
inline std::size_t utf8_character_length(std::string_view bytes) {
    struct form {
        uint8_t lead_low, lead_high, second_low, second_high;
        std::size_t length;
    };
    static constexpr form forms[] = {
        {0x00, 0x7F, 0x00, 0x00, 1}, {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    const auto at = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
    for (const form& f : forms) {
        if (bytes.empty() || at(0) < f.lead_low || at(0) > f.lead_high) continue;
        if (f.length == 1) return 1;
        if (bytes.size() < f.length || at(1) < f.second_low || at(1) > f.second_high) return 0;
        for (std::size_t i = 2; i < f.length; ++i)
            if (at(i) < 0x80 || at(i) > 0xBF) return 0;
        return f.length;
    }
    return 0;
}

// The rules line by line: the lines split at LF (a CR just before it belongs to the line's
// end), then each line's bytes in order, so that the first fault is the first in the file. At a
// byte, what it is comes before where it stands: a bad character or a second start in column
// 33 is that fault rather than the width. The reading takes the whole of the bytes: a file
// cut at the largest map's length must come to the same.
inline map_reading reference_map_reading(std::string_view bytes) {
    constexpr std::size_t most_rows = 32, most_cells = 32;
    // A byte-order mark first is no part of the map.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t lf = bytes.find('\n', from);
        if (lf == std::string_view::npos) {
            lines.push_back(bytes.substr(from));
            break;
        }
        std::string_view line = bytes.substr(from, lf - from);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        from = lf + 1;
    }

    map_reading out;
    const auto fault = [&](std::size_t line, std::size_t column, const std::string& what) {
        out.message =
            "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        out.rows.clear();
        return out;
    };
    const std::string_view starts = "^>v<";  // north, east, south, west
    std::size_t start_line = 0, start_column = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (l == most_rows) return fault(l + 1, 1, "the map is taller than 32 rows");
        const std::string_view text = lines[l];
        std::string row;
        for (std::size_t c = 0; c < text.size(); ++c) {
            const char byte = text[c];
            if (byte == '#') {
                row += '1';
            } else if ((byte >= '1' && byte <= '9') || byte == 'D' ||
                       (byte >= 'a' && byte <= 'z' && byte != 'v')) {
                row += byte;
            } else if (byte == '.' || byte == ' ') {
                row += '.';
            } else if (starts.find(byte) != std::string_view::npos) {
                if (start_line != 0)
                    return fault(l + 1, c + 1,
                                 "a second start cell; the first is at line " +
                                     std::to_string(start_line) + ", column " +
                                     std::to_string(start_column));
                start_line = l + 1;
                start_column = c + 1;
                out.start_x = static_cast<int32_t>(c);
                out.start_y = static_cast<int32_t>(l);
                out.start_facing = static_cast<facing>(starts.find(byte));
                row += '.';
            } else {
                const std::size_t length = utf8_character_length(text.substr(c));
                const std::string_view character = text.substr(c, length == 0 ? 1 : length);
                return fault(
                    l + 1, c + 1,
                    "'" + printable_text(character, text_encoding::utf8) +
                        "' is not a map cell (# or 1 to 9 a wall, D a door, a to z but v an "
                        "object, . or a space open, ^ > v < the start facing north, east, south, "
                        "west)");
            }
            if (c + 1 > most_cells) return fault(l + 1, c + 1, "the map is wider than 32 cells");
        }
        out.rows.push_back(row);
    }
    if (start_line == 0) {
        out.message = no_start_message;
        out.rows.clear();
        return out;
    }
    std::size_t width = 0;
    for (const std::string& row : out.rows) width = std::max(width, row.size());
    for (std::string& row : out.rows) row.resize(width, '1');
    return out;
}

// What the reader made of a file: its map, or its error.
struct map_result {
    maze_map map;
    bool failed = false;
    std::string message, file;
    bool names_its_file = false;
};

inline map_result read_map_result(const std::string& name) {
    map_result out;
    try {
        out.map = read_maze_map(name);
    } catch (const error& e) {
        out.failed = true;
        out.message = e.message();
        out.file = e.file();
        out.names_its_file = e.names_its_file();
    }
    return out;
}

// A place "line N, column M: " that opens the message, with N and M within the largest map and
// its first line or column beyond, followed by what is wrong.
inline bool names_a_place(const std::string& message) {
    std::size_t at = 0;
    const auto word = [&](std::string_view w) {
        if (message.compare(at, w.size(), w) != 0) return false;
        at += w.size();
        return true;
    };
    const auto number = [&] {
        const std::size_t from = at;
        uint32_t value = 0;
        while (at < message.size() && at - from < 3 && message[at] >= '0' && message[at] <= '9')
            value = value * 10 + static_cast<uint32_t>(message[at++] - '0');
        return at > from && message[from] != '0' && value <= 33;
    };
    return word("line ") && number() && word(", column ") && number() && word(": ") &&
           at < message.size();
}

// The reader's own promises, whatever the rules say: an error names the file and a place (or
// is the missing start), a map lies within the limits with its start on an open cell.
inline std::string map_result_problem(const map_result& got, const std::string& name) {
    if (got.failed) {
        if (got.file != name || got.names_its_file)
            return "the error does not concern the file: \"" + printable(got.file) + "\"";
        if (got.message != no_start_message && !names_a_place(got.message))
            return "the error names no line and column: \"" + printable(got.message) + "\"";
        return "";
    }
    const maze_map& m = got.map;
    if (m.width < 1 || m.width > maze_map_max_width || m.height < 1 ||
        m.height > maze_map_max_height)
        return "a map of " + std::to_string(m.width) + " x " + std::to_string(m.height);
    if (m.cells.size() != static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height))
        return std::to_string(m.cells.size()) + " cells in a map of " + std::to_string(m.width) +
               " x " + std::to_string(m.height);
    for (uint8_t cell : m.cells)
        if (cell > maze_wall_faces && !is_maze_object_letter(cell))
            return "a cell of " + std::to_string(cell);
    if (m.start_x < 0 || m.start_x >= m.width || m.start_y < 0 || m.start_y >= m.height ||
        m.is_wall(m.start_x, m.start_y))
        return "the start (" + std::to_string(m.start_x) + ", " + std::to_string(m.start_y) +
               ") is not an open cell of the map";
    if (static_cast<int>(m.start_facing) < 0 || static_cast<int>(m.start_facing) > 3)
        return "a start facing " + std::to_string(static_cast<int>(m.start_facing));
    return "";
}

inline bool same_result(const map_result& a, const map_result& b) {
    if (a.failed || b.failed) return a.failed == b.failed && a.message == b.message;
    return a.map.width == b.map.width && a.map.height == b.map.height &&
           a.map.cells == b.map.cells && a.map.start_x == b.map.start_x &&
           a.map.start_y == b.map.start_y && a.map.start_facing == b.map.start_facing;
}

// The reader's result against the rules' reading of the same bytes.
inline std::string map_against_rules(const map_result& got, const map_reading& expected) {
    if (got.failed || !expected.message.empty()) {
        if (got.message == expected.message) return "";
        return (got.failed ? "refused with \"" + printable(got.message) + "\"" : "read") +
               ", the rules give " +
               (expected.message.empty() ? "a map" : "\"" + printable(expected.message) + "\"");
    }
    const maze_map& m = got.map;
    const int32_t height = static_cast<int32_t>(expected.rows.size());
    const int32_t width = static_cast<int32_t>(expected.rows[0].size());
    if (m.width != width || m.height != height)
        return "a map of " + std::to_string(m.width) + " x " + std::to_string(m.height) +
               ", the lines give " + std::to_string(width) + " x " + std::to_string(height);
    // The map byte of a cell of the rules' rows.
    const auto byte_of = [](char cell) {
        return cell == '.'                  ? 0
               : cell == 'D'                ? maze_door_face
               : cell >= '1' && cell <= '9' ? cell - '0'
                                            : static_cast<int>(cell);
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (m.face_at(x, y) != byte_of(expected.rows[y][x]))
                return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") reads as " +
                       (m.is_wall(x, y) ? "wall of face " + std::to_string(m.face_at(x, y))
                                        : std::string("open")) +
                       ", the byte says otherwise";
    if (m.start_x != expected.start_x || m.start_y != expected.start_y ||
        m.start_facing != expected.start_facing)
        return "the start (" + std::to_string(m.start_x) + ", " + std::to_string(m.start_y) +
               ") facing " + std::to_string(static_cast<int>(m.start_facing)) +
               ", the rules give (" + std::to_string(expected.start_x) + ", " +
               std::to_string(expected.start_y) + ") facing " +
               std::to_string(static_cast<int>(expected.start_facing));
    return "";
}

// The map read from a file in memory and through a pipe: the same result both ways, each as
// the rules read the bytes.
inline std::string maze_map_problem(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string where = "map \"" + printable(bytes) + "\"";
    const map_reading expected = reference_map_reading(bytes);

    const bytes_as_file file(data, size, bytes_as_file::regular);
    if (file.name().empty()) return "";
    const map_result from_file = read_map_result(file.name());
    if (const std::string problem = map_result_problem(from_file, file.name()); !problem.empty())
        return where + " from a file: " + problem;

    const bytes_as_file pipe(data, size, bytes_as_file::pipe);
    if (!pipe.name().empty()) {
        const map_result through_pipe = read_map_result(pipe.name());
        if (const std::string problem = map_result_problem(through_pipe, pipe.name());
            !problem.empty())
            return where + " through a pipe: " + problem;
        if (!same_result(through_pipe, from_file))
            return where + ": through a pipe " +
                   (through_pipe.failed ? "\"" + printable(through_pipe.message) + "\"" : "a map") +
                   ", from a file " +
                   (from_file.failed ? "\"" + printable(from_file.message) + "\"" : "a map");
    }
    if (const std::string problem = map_against_rules(from_file, expected); !problem.empty())
        return where + ": " + problem;
    return "";
}

}  // namespace vistrel::fuzz
