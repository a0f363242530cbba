// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/window_text.h"
#include "screen/listing_reader.h"

namespace vistrel {

// The words of a report's table: those that the command line prints, by default. In a
// heading, {file}, {views} and {size} stand for the listing's file, its number of views and its
// record size; in an entry's columns, {entry} for the entry's name; in the note of a view,
// {kept} for the count byte that an assembler keeps.
struct report_words {
    std::string heading_of_one_view = "{file}: {views} view, records of {size} bytes";
    std::string heading = "{file}: {views} views, records of {size} bytes";
    std::array<std::string, 13> columns = {
        "view",        "sprites", "bytes", "LD T-states", "frame", "OR T-states", "frame",
        "compiled LD", "frame",   "bytes", "compiled OR", "frame", "bytes"};
    std::string entry_ld = "{entry} LD", entry_or = "{entry} OR";
    std::string total = "total";
    std::string count_note = "count above 255: its DEFB keeps {kept}";
};

// The same words in the window's language: written in Russian, in the order of report_words'
// members (the columns one by one), each translated by `translated`.
inline constexpr window_words window_report_words[] = {
    window_text("vistrel::report", "{file}: один вид, записи по {size} байт"),
    window_text("vistrel::report", "{file}: видов {views}, записи по {size} байт"),
    window_text("vistrel::report", "вид"),
    window_text("vistrel::report", "спрайтов"),
    window_text("vistrel::report", "байт"),
    window_text("vistrel::report", "тактов LD"),
    window_text("vistrel::report", "кадра"),
    window_text("vistrel::report", "тактов OR"),
    window_text("vistrel::report", "кадра"),
    window_text("vistrel::report", "компил. LD"),
    window_text("vistrel::report", "кадра"),
    window_text("vistrel::report", "байт"),
    window_text("vistrel::report", "компил. OR"),
    window_text("vistrel::report", "кадра"),
    window_text("vistrel::report", "байт"),
    window_text("vistrel::report", "{entry} LD"),
    window_text("vistrel::report", "{entry} OR"),
    window_text("vistrel::report", "всего"),
    window_text("vistrel::report", "счётчик больше 255: DEFB хранит {kept}"),
};
report_words translated_report_words(
    const std::function<std::string(const window_words&)>& translated);

// The table that `report` prints for one listing: a heading with the file's name, one aligned
// line per view (label, sprites, bytes, the draw routine's T-states for LD and for OR with
// their shares of a 50 Hz frame, a note for a count above 255) and a total line. The T-states
// are those of one draw_records call per view, for the listing's record size. The columns
// align by characters (UTF-8 code points), for words in any language.
std::string view_report(const std::string& file_name, const listing& views,
                        const report_words& words = {});

// What `report` prints: the tables of the listings named, one after another with a blank line
// between, or when none is named of the folder's source.txt, sprites90.txt and sprites45.txt
// (those present; none present is an error). Every file is read before anything is returned,
// so a file that cannot be read (its reader's error is raised) leaves nothing half printed.
std::string report_listings(const std::vector<std::string>& file_names,
                            const report_words& words = {});

}  // namespace vistrel
