// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/listing_reader.h"
#include "zx/folder_listings.h"

namespace vistrel {

// A view compiled into a Z80 routine of straight-line code that draws on the 48K Spectrum
// screen exactly what draw_records of zx/draw.asm draws for the view's records (pixel bytes
// loaded over the screen, or ORed into it; the attributes, for records that have them, always
// loaded), and returns with RET. It changes AF, BC, DE and HL only and has no jump and no
// address of its own, so it runs wherever it is assembled.
struct compiled_routine {
    std::vector<std::string> instructions;  // one per line, as pasmo reads them, the RET last
    int64_t t_states = 0;  // uncontended, from the first instruction to the RET included
    int64_t bytes = 0;     // the code's size
};

// Compiles the view's records (of `record_size` bytes: 10, or 11 with the attribute byte). A
// view with masks (listed_view::masks) is drawn over the screen through them, whatever
// or_into_screen says: each byte becomes (screen AND NOT mask) OR pixels, as drawing its
// records one after another so would leave it.
compiled_routine compile_view(const listed_view& view, int record_size, bool or_into_screen);

// The routine's label in the compiled source: the view's label followed by "_CODE".
std::string routine_label(const listed_view& view);

// The pasmo source of the routines of every view of the listings (named in the heading), in
// their order, each under its label and a comment with its sprites, T-states and bytes; no
// ORG, so that a program includes it anywhere. Raises an error when two views would give one
// label.
std::string compiled_views_source(const std::vector<folder_listing>& listings, bool or_into_screen);

// The compiled views of a `compile` command, as it writes them: the source, and the routines'
// count and bytes of code.
struct compiled_views {
    std::string source;
    int routines = 0;
    int64_t code_bytes = 0;
};

// The RAM of a 48K Spectrum above its screen, 5B00h to FFFFh: where the code of a program that
// leaves the screen alone can lie.
inline constexpr int64_t ram_above_screen = 0x10000 - 0x5B00;

// The `compile FILE [LISTING]...` command's work before it writes: checks FILE's ending (as
// compiled_views_formats has it), reads the listings named, or without one the folder's
// (source.txt, sprites90.txt, sprites45.txt, those present, in that order; with `masks`, each
// with its masks file), and compiles them. Raises an error for another ending, a folder without
// listings, a listing that does not read, masks that are missing or not the listing's,
// listings without a view, or labels that clash.
compiled_views compile_listings(const std::string& file, const std::vector<std::string>& listings,
                                bool or_into_screen, bool masks = false);

// Writes the compiled views' source to FILE, with CR LF line ends as the listings have them.
void write_compiled_views(const std::string& file, const compiled_views& compiled);

}  // namespace vistrel
