// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vistrel {

// What the readers of the listing and of its masks share: the file's lines one after another,
// each line's fields, and the rule of a view label.

// Reads one line's fields left to right; every step says whether the text held what it wants.
struct line_cursor {
    std::string_view rest;

    bool take(std::string_view text) {
        if (rest.substr(0, text.size()) != text) return false;
        rest.remove_prefix(text.size());
        return true;
    }
    // A plain decimal number as the listing writes it: digits, no sign, no leading zero.
    bool number(int64_t max, int64_t& value) {
        std::size_t n = 0;
        while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
        if (n == 0 || n > 10 || (n > 1 && rest[0] == '0')) return false;
        value = 0;
        for (std::size_t i = 0; i < n; ++i) value = value * 10 + (rest[i] - '0');
        if (value > max) return false;
        rest.remove_prefix(n);
        return true;
    }
    bool at_end() const { return rest.empty(); }
};

// The lines of a listing one after another: a line ends at LF, and a CR just before the LF is
// dropped. `number` is that of the line asked for last: one past the last line at the end.
struct line_source {
    std::string_view rest;
    std::size_t number = 0;

    bool next(std::string_view& line) {
        ++number;
        if (rest.empty()) return false;
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            line = rest;
            rest = {};
            return true;
        }
        line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        rest.remove_prefix(end + 1);
        return true;
    }
};

// A view label: a letter or '_', then letters, digits and '_'.
inline bool is_label(std::string_view line) {
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (line.empty() || !letter(line[0])) return false;
    for (char c : line)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

}  // namespace vistrel
