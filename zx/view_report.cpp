// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/view_report.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "screen/listing.h"
#include "zx/compiled_views.h"
#include "zx/draw_routine.h"

namespace vistrel {
namespace {

using row = std::vector<std::string>;

// "%.1f%%" as in the C locale, whatever locale the process runs in (the window's is the
// user's, whose decimal separator may be a comma).
std::string frame_share(int64_t t_states) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  100.0 * static_cast<double>(t_states) / static_cast<double>(frame_t_states));
    std::string share = text;
    const std::string point = std::localeconv()->decimal_point;
    if (const std::size_t at = share.find(point); point != "." && at != std::string::npos)
        share.replace(at, point.size(), 1, '.');
    share += '%';
    return share;
}

// The entries of draw.asm besides draw_records that the listing's records suit: the mirror
// entry of the half or quarter that all its cells lie in, and draw_records_at when every view
// begins at row 0 or at column 0, as a listing written from zero does.
struct entry_column {
    draw_entry entry;
    const char* name;
};
std::vector<entry_column> suited_entries(const listing& views) {
    bool left_half = true, top_half = true, from_zero = !views.views.empty();
    for (const listed_view& view : views.views) {
        int first_row = 24, first_col = 32;
        for (const sprite_record record : records_of(view, views.record_size)) {
            const int r = record.row(), c = record.column();
            left_half = left_half && c <= 15;
            top_half = top_half && r <= 11;
            first_row = std::min(first_row, r), first_col = std::min(first_col, c);
        }
        from_zero = from_zero && (first_row == 0 || first_col == 0);
    }
    std::vector<entry_column> entries;
    if (left_half && top_half)
        entries.push_back({draw_entry::mirror_xy, "draw_mirror_xy"});
    else if (left_half)
        entries.push_back({draw_entry::mirror_y, "draw_mirror_y"});
    else if (top_half)
        entries.push_back({draw_entry::mirror_x, "draw_mirror_x"});
    if (from_zero) entries.push_back({draw_entry::records_at, "draw_records_at"});
    return entries;
}

// A view's figures, or their sums: sprites, bytes, the T-states of draw_records for LD and for
// OR, those of the compiled routines for LD and for OR with their bytes, and the T-states of
// each suited entry for LD and for OR.
struct figures {
    int64_t sprites = 0, bytes = 0, ld = 0, or_ = 0;
    int64_t compiled_ld = 0, compiled_ld_bytes = 0, compiled_or = 0, compiled_or_bytes = 0;
    std::vector<int64_t> entries;

    void add(const figures& f) {
        sprites += f.sprites, bytes += f.bytes, ld += f.ld, or_ += f.or_;
        compiled_ld += f.compiled_ld, compiled_ld_bytes += f.compiled_ld_bytes;
        compiled_or += f.compiled_or, compiled_or_bytes += f.compiled_or_bytes;
        entries.resize(f.entries.size());
        for (std::size_t k = 0; k < f.entries.size(); ++k) entries[k] += f.entries[k];
    }
    row as_row(const std::string& label) const {
        row r = {label,
                 std::to_string(sprites),
                 std::to_string(bytes),
                 std::to_string(ld),
                 frame_share(ld),
                 std::to_string(or_),
                 frame_share(or_),
                 std::to_string(compiled_ld),
                 frame_share(compiled_ld),
                 std::to_string(compiled_ld_bytes),
                 std::to_string(compiled_or),
                 frame_share(compiled_or),
                 std::to_string(compiled_or_bytes)};
        for (int64_t t : entries) r.push_back(std::to_string(t));
        return r;
    }
};

figures figures_of(const listed_view& view, int record_size,
                   const std::vector<entry_column>& entries) {
    const bool attributes = record_size == sprite_record_size(true);
    figures f;
    f.sprites = view.count;
    f.bytes = block_bytes(view.count, record_size);
    f.ld = draw_records_t_states(attributes, false, view.count);
    f.or_ = draw_records_t_states(attributes, true, view.count);
    const compiled_routine ld = compile_view(view, record_size, false);
    const compiled_routine or_ = compile_view(view, record_size, true);
    f.compiled_ld = ld.t_states, f.compiled_ld_bytes = ld.bytes;
    f.compiled_or = or_.t_states, f.compiled_or_bytes = or_.bytes;
    for (const entry_column& e : entries)
        for (bool or_into_screen : {false, true})
            f.entries.push_back(
                draw_entry_t_states(e.entry, attributes, or_into_screen, view.count));
    return f;
}

// The text with each {name} of the pairs given its value.
std::string filled(std::string text,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
    for (const auto& [name, value] : values) {
        const std::string mark = std::string("{").append(name).append("}");
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

// The characters of a UTF-8 text: the bytes that do not continue a sequence.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

report_words translated_report_words(
    const std::function<std::string(const window_words&)>& translated) {
    const auto word = [&](std::size_t i) { return translated(window_report_words[i]); };
    report_words words;
    words.heading_of_one_view = word(0);
    words.heading = word(1);
    for (std::size_t c = 0; c < words.columns.size(); ++c) words.columns[c] = word(2 + c);
    words.entry_ld = word(15);
    words.entry_or = word(16);
    words.total = word(17);
    words.count_note = word(18);
    return words;
}

std::string view_report(const std::string& file_name, const listing& views,
                        const report_words& words) {
    const std::vector<entry_column> entries = suited_entries(views);
    row heading(words.columns.begin(), words.columns.end());
    for (const entry_column& e : entries) {
        heading.push_back(filled(words.entry_ld, {{"entry", e.name}}));
        heading.push_back(filled(words.entry_or, {{"entry", e.name}}));
    }
    std::vector<row> rows = {heading};
    std::vector<std::string> notes = {""};
    figures total;
    for (const listed_view& view : views.views) {
        const figures f = figures_of(view, views.record_size, entries);
        rows.push_back(f.as_row(view.label));
        notes.push_back(view.count > 255
                            ? filled(words.count_note, {{"kept", std::to_string(view.count % 256)}})
                            : "");
        total.add(f);
    }
    total.entries.resize(2 * entries.size());
    rows.push_back(total.as_row(words.total));
    notes.push_back("");

    std::vector<std::size_t> width(heading.size(), 0);
    for (const row& r : rows)
        for (std::size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], characters(r[c]));

    std::string out = filled(views.views.size() == 1 ? words.heading_of_one_view : words.heading,
                             {{"file", file_name},
                              {"views", std::to_string(views.views.size())},
                              {"size", std::to_string(views.record_size)}}) +
                      "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line = "  " + rows[i][0] + std::string(width[0] - characters(rows[i][0]), ' ');
        for (std::size_t c = 1; c < rows[i].size(); ++c)
            line += std::string(width[c] - characters(rows[i][c]) + 2, ' ') + rows[i][c];
        if (!notes[i].empty()) line += "  " + notes[i];
        out += line + "\n";
    }
    return out;
}

std::string report_listings(const std::vector<std::string>& file_names, const report_words& words) {
    const std::vector<std::string> files = file_names.empty() ? folder_listing_names() : file_names;
    std::string out;
    for (const std::string& file : files) {
        if (!out.empty()) out += "\n";
        out += view_report(file, read_listing(file), words);
    }
    return out;
}

}  // namespace vistrel
