// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the listing reader must keep, whatever the bytes: shared by its fuzz target and by the
// engine tests that replay the target's seeds and past findings.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/fp.h"
#include "fuzz/checks.h"
#include "screen/listing_reader.h"

namespace vistrel::fuzz {

// The lines of a listing as the format splits them: up to the first code 26, each ended by
// LF, a CR just before the LF dropped.
inline std::vector<std::string_view> listing_lines(std::string_view text) {
    const std::size_t stop = text.find('\x1A');
    const std::string_view body = stop == std::string_view::npos ? text : text.substr(0, stop);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t lf = body.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(body.substr(start));
            break;
        }
        std::string_view line = body.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = lf + 1;
    }
    return lines;
}

// The trailer's words "; всего: " and " байт" in Windows-1251 and in UTF-8.
struct trailer_words {
    std::string_view opening, closing;
};
inline constexpr trailer_words cp1251_trailer = {"; \xE2\xF1\xE5\xE3\xEE: ", " \xE1\xE0\xE9\xF2"};
inline constexpr trailer_words utf8_trailer = {"; \xD0\xB2\xD1\x81\xD0\xB5\xD0\xB3\xD0\xBE: ",
                                               " \xD0\xB1\xD0\xB0\xD0\xB9\xD1\x82"};

// A sprite record's line as the views write it, without its line end: its place, then its
// attribute when the record (of 11 bytes) holds one, then its eight pixel bytes.
inline void write_sprite_record(std::string& out, const uint8_t* r, std::size_t record_size) {
    const auto number = [&](int64_t v) { out += std::to_string(v); };
    out += "DEFB ";
    number(r[0] & 0xC0);
    out += "+";
    number(r[0] & 0x3F);
    out += ",";
    number(r[1]);
    out += ",";
    const uint8_t* pixels = r + 2;
    if (record_size == 11) {
        number(r[2]);
        out += ", ";
        ++pixels;
    } else {
        out += " ";
    }
    for (int p = 0; p < 8; ++p) {
        if (p > 0) out += ",";
        number(pixels[p]);
    }
}

// A listing written out again as the views write one, every line ended by `end`.
inline std::string written_listing(const listing& read, std::string_view end,
                                   trailer_words words = cp1251_trailer) {
    std::string out;
    auto number = [&](int64_t v) { out += std::to_string(v); };
    for (const listed_view& view : read.views) {
        out += view.label;
        out += end;
        out += "DEFB ";
        number(view.count);
        out += end;
        for (std::size_t at = 0; at + read.record_size <= view.records.size();
             at += read.record_size) {
            write_sprite_record(out, view.records.data() + at,
                                static_cast<std::size_t>(read.record_size));
            out += end;
        }
        out += end;
    }
    out += words.opening;
    number(read.byte_total);
    out += words.closing;
    out += end;
    return out;
}

inline bool same_listing(const listing& a, const listing& b) {
    if (a.views.size() != b.views.size() || a.record_size != b.record_size ||
        a.byte_total != b.byte_total)
        return false;
    for (std::size_t i = 0; i < a.views.size(); ++i) {
        const listed_view &x = a.views[i], &y = b.views[i];
        if (x.label != y.label || x.count != y.count || x.records != y.records) return false;
    }
    return true;
}

// What is wrong with the reader's refusal of a file of `lines`: it must concern the file, and
// its message be "line N: ...", N one of the file's lines or the one after the last.
inline std::string refusal_problem(const error& e, const std::string& name, std::size_t lines) {
    const std::string& message = e.message();
    const std::string opening = "line ";
    if (e.file() != name || e.names_its_file() || message.rfind(opening, 0) != 0)
        return "the message does not name the file and line: \"" + printable(e.file()) + "\", \"" +
               printable(message) + "\"";
    std::size_t digits = opening.size();
    uint64_t line = 0;
    while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9' &&
           line <= lines + 1)
        line = line * 10 + static_cast<uint64_t>(message[digits++] - '0');
    if (digits == opening.size() || message.compare(digits, 2, ": ") != 0 ||
        digits + 2 == message.size())
        return "a message without its line number and text: \"" + printable(message) + "\"";
    if (line < 1 || line > lines + 1)
        return "the message names line " + std::to_string(line) + " of " + std::to_string(lines);
    return "";
}

inline std::string listing_problem(const uint8_t* data, std::size_t size) {
    const std::string name = "sprites90.txt";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string where = "listing \"" + printable(text) + "\"";
    const std::vector<std::string_view> lines = listing_lines(text);

    // As the start of a file that goes on past the read's bounds, the text is always refused,
    // unless code 26 ends the file within it.
    try {
        read_listing_text(text, name, true);
        if (text.find('\x1A') == std::string_view::npos) return where + ": read although cut short";
    } catch (const error& e) {
        const std::string problem = refusal_problem(e, name, lines.size());
        if (!problem.empty()) return where + " cut short: " + problem;
    }

    listing read;
    try {
        read = read_listing_text(text, name);
    } catch (const error& e) {
        const std::string problem = refusal_problem(e, name, lines.size());
        return problem.empty() ? "" : where + ": " + problem;
    }

    if (read.record_size != 10 && read.record_size != 11)
        return where + ": records of " + std::to_string(read.record_size) + " bytes";
    int64_t total = 0;
    std::set<std::string> labels;
    for (const listed_view& view : read.views) {
        if (!labels.insert(view.label).second) return where + ": two views labelled " + view.label;
        if (view.label.size() > longest_listing_line)
            return where + ": a label of " + std::to_string(view.label.size()) + " characters";
        if (view.count < 0) return where + ": a negative count in " + view.label;
        if (view.records.size() !=
            static_cast<std::size_t>(view.count) * static_cast<std::size_t>(read.record_size))
            return where + ": " + std::to_string(view.records.size()) + " record bytes for " +
                   std::to_string(view.count) + " records of " + view.label;
        total += 1 + int64_t{view.count} * read.record_size;
    }
    if (read.byte_total != wrap32(total))
        return where + ": the trailer's " + std::to_string(read.byte_total) +
               " bytes, the views define " + std::to_string(total);

    // Written out again it reads the same, and the reader took nothing but that text: the
    // same lines, whatever their ends and whatever follows code 26.
    const std::string again = written_listing(read, "\r\n");
    try {
        if (!same_listing(read_listing_text(again, name), read))
            return where + ": written out again it reads otherwise";
    } catch (const error& e) {
        return where + ": written out again it is refused: " + printable(e.message());
    }
    std::string plain;
    for (std::string_view line : lines) {
        plain += line;
        plain += '\n';
    }
    const trailer_words words =
        lines.back().starts_with(utf8_trailer.opening) ? utf8_trailer : cp1251_trailer;
    if (plain != written_listing(read, "\n", words))
        return where + ": read, but not as the listing writes it (written out again: \"" +
               printable(written_listing(read, "\n", words)) + "\")";
    return "";
}

}  // namespace vistrel::fuzz
