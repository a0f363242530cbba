// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/raster.h"

namespace vistrel {

class output_text_file;
class view_settings;

// The listing format: a block per view (its label line, "DEFB count", a sprite line per listed
// entry and an empty line) and the trailer that ends the file with the data bytes of all its
// blocks. The views open the file; what is written into it is decided here, and read back by
// screen/listing_reader.h.

// The listing files of the three commands, in the current folder.
inline constexpr const char* source_listing_name = "source.txt";
inline constexpr const char* straight_listing_name = "sprites90.txt";
inline constexpr const char* diagonal_listing_name = "sprites45.txt";

// The bytes that an assembler makes of a sprite line, its record: the flag bits added to the
// row, the column, the attribute byte when it is listed, and the eight pixel bytes.
constexpr int sprite_record_size(bool attribute_byte) { return attribute_byte ? 11 : 10; }

// The data bytes of a block of n sprites: the count byte and the records.
constexpr int64_t block_bytes(int64_t sprites, int record_size) {
    return 1 + sprites * record_size;
}
// The record size is a number of bytes: a flag would convert to a size of 0 or 1.
int64_t block_bytes(int64_t sprites, bool attribute_byte) = delete;

// How the command line shapes the listings beyond the window's controls: every view label
// starts with label_prefix, so that listings of several faces can go into one program, and the
// attribute byte that the attribute option writes is attribute_value. The window keeps the
// defaults, which change no byte of a listing.
struct listing_style {
    std::string label_prefix;
    uint8_t attribute_value = 1;
};

// Whether `text` may start every label: a letter, then letters, digits and '_'. The empty text
// (no prefix) may too.
bool is_label_prefix(std::string_view text);

// The listing file of a command and the count of data bytes its DEFB lines define so far.
struct listing_target {
    output_text_file& listing_file;
    int32_t& byte_total;
};

// Starts a view: the table takes the view's label and the raster is cleared.
void start_view(screen_raster& raster, sprite_table& table, const std::string& label);

// The listing options of the settings, read once for the views of a command, and the
// attribute byte that the attribute option writes.
struct listing_options {
    int32_t max_col = 31, max_row = 23;  // the part of the screen listed (reduction_bounds)
    bool columns_from_zero = false, rows_from_zero = false;
    bool attribute_byte = false, invert_bytes = false;
    uint8_t attribute_value = listing_style{}.attribute_value;
};
listing_options listing_options_of(const view_settings& settings,
                                   uint8_t attribute_value = listing_style{}.attribute_value);

// What the listing of a view decided, for a caller that lists more of the view beside it (its
// masks): the entries listed, indexed like the table, and the amounts that the shifts
// subtracted from every entry's column and row.
struct listed_entries {
    bool listed[max_sprites + 1];
    int32_t count = 0;
    int32_t column_shift = 0, row_shift = 0;
};

// Lists the view by the steps below, in their order: appends the view's block and adds its
// data bytes to the total. Every entry's attribute is `attribute_value`. Returns the number of
// sprites listed (0 when nothing is written); with `decided`, tells what it decided there.
int32_t list_view(const screen_raster& raster, sprite_table& table, const std::string& label,
                  const view_settings& settings, listing_target target,
                  uint8_t attribute_value = listing_style{}.attribute_value,
                  listed_entries* decided = nullptr);

// A view's block held in memory, so that views can be listed side by side and their blocks
// still go into the file one after another: its text in the pieces that list_view writes one
// at a time, which the file then takes in the same writes.
class listing_block {
  public:
    void clear() {
        text_.clear();
        ends_.clear();
    }
    void write(std::string_view text) {
        text_.append(text);
        ends_.push_back(static_cast<uint32_t>(text_.size()));
    }
    void write_integer(int64_t value);
    void end_line() { write(std::string_view("\r\n", 2)); }
    // Appends the block to the file, piece by piece.
    void write_into(output_text_file& file) const;

  private:
    std::string text_;
    std::vector<uint32_t> ends_;
};

// The same steps into a block held in memory (cleared first; left empty when nothing is
// listed), with the options read before. Returns the number of sprites listed; the caller adds
// the block's data bytes to its total (add_block_bytes) once it has written the block.
int32_t list_view(const screen_raster& raster, sprite_table& table, const std::string& label,
                  const listing_options& options, listing_block& block,
                  listed_entries* decided = nullptr);

// The table as list_view leaves it, without writing the block. Returns the number of sprites
// that the block lists.
int32_t tabulate_view(const screen_raster& raster, sprite_table& table, const std::string& label,
                      const listing_options& options);

// The byte total after a block of `listed` sprites (none: no block), wrapped to 32 bits.
int32_t add_block_bytes(int32_t byte_total, int32_t listed, bool attribute_byte);

// The trailer line "; всего: N байт": its text before and after N, in Windows-1251.
inline constexpr std::string_view trailer_opening = "; \xE2\xF1\xE5\xE3\xEE: ";
inline constexpr std::string_view trailer_closing = " \xE1\xE0\xE9\xF2";
// The same words in UTF-8, as a listing converted from Windows-1251 holds them.
inline constexpr std::string_view trailer_opening_utf8 =
    "; \xD0\xB2\xD1\x81\xD0\xB5\xD0\xB3\xD0\xBE: ";
inline constexpr std::string_view trailer_closing_utf8 = " \xD0\xB1\xD0\xB0\xD0\xB9\xD1\x82";

// The trailer "; всего: N байт" in Windows-1251, then the file is closed.
void write_trailer(output_text_file& listing_file, int32_t byte_total);

// The steps of list_view.

// Which character cells hold ink, [column 0..31][row 0..23].
struct ink_cells {
    bool at[32][24];
};
void scan_ink(const screen_raster& raster, ink_cells& ink);

// One entry per ink cell with its position, the attribute and its pixel bytes, sorted by row:
// rows from the top, columns from the left within a row, the order that a stable sort by row
// gives the column-by-column scan (no two entries share a cell).
void collect_entries(const screen_raster& raster, const ink_cells& ink, sprite_table& table,
                     uint8_t attribute_value);

// The flags of the entries, from their neighbours by screen position (diagonal cells do not
// count, and a neighbour that a reduction leaves out still counts): edge_flag for a border
// cell, one without a left neighbour, or one between left and right neighbours that lacks one
// above or below; right_edge_flag for a border cell or one without a right neighbour. A sprite
// line's prefix is 128 with edge_flag, else 192 with right_edge_flag, else 64.
void set_neighbour_flags(const ink_cells& ink, sprite_table& table);
// The two flags of the cell at column c and row r by the same rule, among the cells of `cells`.
struct neighbour_flags {
    uint8_t edge_flag, right_edge_flag;
};
neighbour_flags flags_of_cell(const ink_cells& cells, int c, int r);

// The part of the screen a reduction lists, as the largest column and row; a later flag
// (reduce_y, reduce_x, reduce_xy in that order) overrides an earlier one.
struct reduction_bounds {
    int32_t max_col = 31, max_row = 23;
};
reduction_bounds reduction_bounds_of(const view_settings& settings);

// Marks the entries within the bounds, tested against the screen positions; returns their
// number. listed[] is indexed like the table.
int32_t mark_listed(const sprite_table& table, reduction_bounds bounds, bool listed[]);

// Shifts every entry, listed or not: columns so that the smallest is 0, then rows so that the
// first (the smallest, as the table is sorted) is 0. Returns the amounts subtracted.
struct entry_shift {
    int32_t columns = 0, rows = 0;
};
entry_shift shift_entries(sprite_table& table, bool columns_from_zero, bool rows_from_zero);

// Writes a sprite line's text without its line end into `out` (room for 64 characters) and
// returns the end: the prefix of the flags, the row, the column, the attribute where it is
// given, and the eight pixel bytes, complemented with invert_bytes.
char* put_sprite_line(char* out, neighbour_flags flags, int32_t row, int32_t column,
                      const int32_t* attribute, const uint8_t bytes[8], bool invert_bytes);

// Writes the block of the listed entries in table order.
void write_block(output_text_file& file, const sprite_table& table, const bool listed[],
                 int32_t listed_count, bool attribute_byte, bool invert_bytes);
void write_block(listing_block& block, const sprite_table& table, const bool listed[],
                 int32_t listed_count, bool attribute_byte, bool invert_bytes);

}  // namespace vistrel
