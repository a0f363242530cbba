// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/listing.h"

#include <algorithm>
#include <cstring>

#include "base/fp.h"
#include "base/number_text.h"
#include "base/text_file.h"
#include "base/view_settings.h"

namespace vistrel {
namespace {

constexpr int columns = 32;
constexpr int rows = 24;

inline char* put_text(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

}  // namespace

bool is_label_prefix(std::string_view text) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (text.empty()) return true;
    if (!letter(text[0])) return false;
    for (char c : text)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

void start_view(screen_raster& raster, sprite_table& table, const std::string& label) {
    table.name = label;
    std::memset(raster.screen_cells, 0, sizeof raster.screen_cells);
}

void scan_ink(const screen_raster& raster, ink_cells& ink) {
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            // A cell's 64 pixel bytes, eight at a time.
            const uint8_t* cell = &raster.screen_cells[c][r][0][0];
            uint64_t any = 0;
            for (int w = 0; w < 8; ++w) {
                uint64_t word;
                std::memcpy(&word, cell + 8 * w, 8);
                any |= word;
            }
            ink.at[c][r] = any != 0;
        }
    }
}

void collect_entries(const screen_raster& raster, const ink_cells& ink, sprite_table& table,
                     uint8_t attribute_value) {
    table.count = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!ink.at[c][r]) continue;
            const int32_t k = ++table.count;
            table.row[k] = r;
            table.col[k] = c;
            table.attr[k] = attribute_value;
            for (int p = 0; p < 8; ++p) {
                unsigned byte = 0;
                for (int b = 0; b < 8; ++b)
                    byte |= static_cast<unsigned>(raster.screen_cells[c][r][p][b]) << b;
                table.bytes[k][p] = static_cast<uint8_t>(byte);
            }
        }
    }
}

neighbour_flags flags_of_cell(const ink_cells& cells, int c, int r) {
    const bool has_below = r + 1 < rows && cells.at[c][r + 1];
    const bool has_above = r > 0 && cells.at[c][r - 1];
    const bool has_right = c + 1 < columns && cells.at[c + 1][r];
    const bool has_left = c > 0 && cells.at[c - 1][r];
    const bool on_border = c == 0 || c == columns - 1 || r == 0 || r == rows - 1;
    return {static_cast<uint8_t>(on_border || !has_left ||
                                 (has_left && has_right && (!has_above || !has_below))),
            static_cast<uint8_t>(on_border || !has_right)};
}

void set_neighbour_flags(const ink_cells& ink, sprite_table& table) {
    for (int32_t k = 1; k <= table.count; ++k) {
        const neighbour_flags flags = flags_of_cell(ink, table.col[k], table.row[k]);
        table.edge_flag[k] = flags.edge_flag;
        table.right_edge_flag[k] = flags.right_edge_flag;
    }
}

reduction_bounds reduction_bounds_of(const view_settings& settings) {
    reduction_bounds bounds;
    if (settings.checked(flag_setting::reduce_y)) bounds = {15, 23};
    if (settings.checked(flag_setting::reduce_x)) bounds = {31, 11};
    if (settings.checked(flag_setting::reduce_xy)) bounds = {15, 11};
    return bounds;
}

int32_t mark_listed(const sprite_table& table, reduction_bounds bounds, bool listed[]) {
    int32_t listed_count = 0;
    for (int32_t k = 1; k <= table.count; ++k) {
        listed[k] = table.row[k] <= bounds.max_row && table.col[k] <= bounds.max_col;
        listed_count += listed[k];
    }
    return listed_count;
}

entry_shift shift_entries(sprite_table& table, bool columns_from_zero, bool rows_from_zero) {
    entry_shift shift;
    if (table.count == 0) return shift;
    if (columns_from_zero) {
        int32_t min_col = table.col[1];
        for (int32_t k = 2; k <= table.count; ++k) min_col = std::min(min_col, table.col[k]);
        for (int32_t k = 1; k <= table.count; ++k) table.col[k] -= min_col;
        shift.columns = min_col;
    }
    if (rows_from_zero) {
        const int32_t first_row = table.row[1];
        for (int32_t k = 1; k <= table.count; ++k) table.row[k] -= first_row;
        shift.rows = first_row;
    }
    return shift;
}

char* put_sprite_line(char* out, neighbour_flags flags, int32_t row, int32_t column,
                      const int32_t* attribute, const uint8_t bytes[8], bool invert_bytes) {
    if (flags.edge_flag == 1)
        out = put_text(out, "DEFB 128+");
    else if (flags.right_edge_flag == 1)
        out = put_text(out, "DEFB 192+");
    else
        out = put_text(out, "DEFB 64+");
    out = put_decimal(out, row);
    *out++ = ',';
    out = put_decimal(out, column);
    *out++ = ',';
    if (attribute != nullptr) {
        out = put_decimal(out, *attribute);
        *out++ = ',';
    }
    *out++ = ' ';
    for (int p = 0; p < 8; ++p) {
        if (p > 0) *out++ = ',';
        out = put_decimal(out, invert_bytes ? 255 - bytes[p] : bytes[p]);
    }
    return out;
}

namespace {

// The block into a file or into memory, in the same writes.
template <class block_sink>
void write_block_into(block_sink& file, const sprite_table& table, const bool listed[],
                      int32_t listed_count, bool attribute_byte, bool invert_bytes) {
    file.write(table.name);
    file.end_line();
    file.write("DEFB ");
    file.write_integer(listed_count);
    file.end_line();
    for (int32_t k = 1; k <= table.count; ++k) {
        if (!listed[k]) continue;
        // One buffer write per sprite line.
        char line[160];
        char* out = put_sprite_line(
            line, {table.edge_flag[k], table.right_edge_flag[k]}, table.row[k], table.col[k],
            attribute_byte ? &table.attr[k] : nullptr, table.bytes[k], invert_bytes);
        *out++ = '\r';
        *out++ = '\n';
        file.write(std::string_view(line, static_cast<std::size_t>(out - line)));
    }
    file.end_line();
}

// The steps of list_view up to the writing: the entries, their flags, which are listed and the
// shifts. Returns the number listed; with `decided`, tells what it decided, its listed[]
// taking the place of `listed`.
int32_t tabulate(const screen_raster& raster, sprite_table& table, const std::string& label,
                 const listing_options& options, bool listed[], listed_entries* decided) {
    table.name = label;
    if (decided != nullptr) {
        decided->count = decided->column_shift = decided->row_shift = 0;
        listed = decided->listed;
    }
    ink_cells ink;
    scan_ink(raster, ink);
    collect_entries(raster, ink, table, options.attribute_value);
    set_neighbour_flags(ink, table);
    if (table.count == 0) return 0;
    const int32_t listed_count = mark_listed(table, {options.max_col, options.max_row}, listed);
    const entry_shift shift =
        shift_entries(table, options.columns_from_zero, options.rows_from_zero);
    if (decided != nullptr) {
        decided->count = listed_count;
        decided->column_shift = shift.columns;
        decided->row_shift = shift.rows;
    }
    return listed_count;
}

}  // namespace

void write_block(output_text_file& file, const sprite_table& table, const bool listed[],
                 int32_t listed_count, bool attribute_byte, bool invert_bytes) {
    write_block_into(file, table, listed, listed_count, attribute_byte, invert_bytes);
}

void write_block(listing_block& block, const sprite_table& table, const bool listed[],
                 int32_t listed_count, bool attribute_byte, bool invert_bytes) {
    write_block_into(block, table, listed, listed_count, attribute_byte, invert_bytes);
}

void listing_block::write_integer(int64_t value) {
    char digits[max_decimal_length];
    write(std::string_view(digits, static_cast<std::size_t>(put_decimal(digits, value) - digits)));
}

void listing_block::write_into(output_text_file& file) const {
    uint32_t begin = 0;
    for (const uint32_t end : ends_) {
        file.write(std::string_view(text_.data() + begin, end - begin));
        begin = end;
    }
}

listing_options listing_options_of(const view_settings& settings, uint8_t attribute_value) {
    const reduction_bounds bounds = reduction_bounds_of(settings);
    listing_options options;
    options.max_col = bounds.max_col;
    options.max_row = bounds.max_row;
    options.columns_from_zero = settings.checked(flag_setting::columns_from_zero);
    options.rows_from_zero = settings.checked(flag_setting::rows_from_zero);
    options.attribute_byte = settings.checked(flag_setting::attribute_byte);
    options.invert_bytes = settings.checked(flag_setting::invert_bytes);
    options.attribute_value = attribute_value;
    return options;
}

int32_t add_block_bytes(int32_t byte_total, int32_t listed, bool attribute_byte) {
    if (listed < 1) return byte_total;
    return wrap32(int64_t{byte_total} + block_bytes(listed, sprite_record_size(attribute_byte)));
}

int32_t list_view(const screen_raster& raster, sprite_table& table, const std::string& label,
                  const view_settings& settings, listing_target target, uint8_t attribute_value,
                  listed_entries* decided) {
    const listing_options options = listing_options_of(settings, attribute_value);
    bool own_listed[max_sprites + 1];
    const int32_t listed_count = tabulate(raster, table, label, options, own_listed, decided);
    const bool* const listed = decided != nullptr ? decided->listed : own_listed;
    if (listed_count < 1) return 0;
    write_block(target.listing_file, table, listed, listed_count, options.attribute_byte,
                options.invert_bytes);
    target.byte_total = add_block_bytes(target.byte_total, listed_count, options.attribute_byte);
    return listed_count;
}

int32_t list_view(const screen_raster& raster, sprite_table& table, const std::string& label,
                  const listing_options& options, listing_block& block, listed_entries* decided) {
    block.clear();
    bool own_listed[max_sprites + 1];
    const int32_t listed_count = tabulate(raster, table, label, options, own_listed, decided);
    const bool* const listed = decided != nullptr ? decided->listed : own_listed;
    if (listed_count < 1) return 0;
    write_block(block, table, listed, listed_count, options.attribute_byte, options.invert_bytes);
    return listed_count;
}

int32_t tabulate_view(const screen_raster& raster, sprite_table& table, const std::string& label,
                      const listing_options& options) {
    bool listed[max_sprites + 1];
    return tabulate(raster, table, label, options, listed, nullptr);
}

void write_trailer(output_text_file& listing_file, int32_t byte_total) {
    listing_file.write(trailer_opening);
    listing_file.write_integer(byte_total);
    listing_file.write(trailer_closing);
    listing_file.end_line();
    listing_file.close();
}

}  // namespace vistrel
