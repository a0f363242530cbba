// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/view_masks.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "base/number_text.h"
#include "base/printable_text.h"
#include "base/text_file.h"
#include "screen/listing_lines.h"

namespace vistrel {
namespace {

constexpr std::string_view heading_opening = "; vistrel masks of ";

// ", m1,...,m8" after a record's text.
char* put_masks(char* out, const uint8_t masks[8]) {
    *out++ = ',';
    *out++ = ' ';
    for (int p = 0; p < 8; ++p) {
        if (p > 0) *out++ = ',';
        out = put_decimal(out, masks[p]);
    }
    return out;
}

char* put_words(char* out, std::string_view words) {
    std::memcpy(out, words.data(), words.size());
    return out + words.size();
}

void write_line(listing_block& block, const char* line, const char* end) {
    block.write(std::string_view(line, static_cast<std::size_t>(end - line)));
    block.end_line();
}

bool any_cover(const screen_pixels& cover, int c, int r) {
    for (int p = 0; p < 8; ++p)
        if (cover[8 * r + p][c] != 0) return true;
    return false;
}

}  // namespace

std::string mask_file_name(const std::string& listing_name) {
    const std::size_t dot = listing_name.rfind('.');
    const std::size_t slash = listing_name.rfind('/');
    const bool has_ending = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return listing_name.substr(0, has_ending ? dot : listing_name.size()) + ".masks";
}

void write_masks_heading(output_text_file& file, const std::string& listing_name) {
    file.write(heading_opening);
    file.write(listing_name);
    file.end_line();
}

bool write_view_masks(listing_block& block, const sprite_table& table,
                      const listed_entries& decided, const screen_pixels& cover,
                      const listing_options& options) {
    block.clear();
    if (decided.count < 1) return false;
    // The cells of the view, by screen position: those of ink and those of the masked view.
    ink_cells ink{}, masked{};
    for (int32_t k = 1; k <= table.count; ++k) {
        const int c = table.col[k] + decided.column_shift, r = table.row[k] + decided.row_shift;
        ink.at[c][r] = masked.at[c][r] = true;
    }
    for (int c = 0; c < 32; ++c)
        for (int r = 0; r < 24; ++r)
            if (any_cover(cover, c, r)) masked.at[c][r] = true;

    // The masked view counts from its own first cells where the listing counts from its own.
    int column_base = 0, row_base = 0;
    if (options.columns_from_zero) {
        column_base = 31;
        for (int c = 0; c < 32; ++c)
            for (int r = 0; r < 24; ++r)
                if (masked.at[c][r]) column_base = std::min(column_base, c);
    }
    if (options.rows_from_zero) {
        row_base = 23;
        for (int c = 0; c < 32; ++c)
            for (int r = 0; r < 24; ++r)
                if (masked.at[c][r]) row_base = std::min(row_base, r);
    }
    const auto inkless = [&](int c, int r) {
        return masked.at[c][r] && !ink.at[c][r] && c <= options.max_col && r <= options.max_row;
    };
    int32_t inkless_count = 0;
    for (int c = 0; c < 32; ++c)
        for (int r = 0; r < 24; ++r) inkless_count += inkless(c, r);

    const bool invert_bytes = options.invert_bytes;
    block.write(table.name);
    block.end_line();
    char line[256];
    char* out = line;
    for (const int32_t value : {decided.count, inkless_count, decided.column_shift - column_base,
                                decided.row_shift - row_base}) {
        out = put_words(out, out == line ? "DEFB " : ",");
        out = put_decimal(out, value);
    }
    write_line(block, line, out);

    // The listing's sprite lines as it writes them, each with its mask: the faces' coverage and
    // the bits of the line's bytes.
    for (int32_t k = 1; k <= table.count; ++k) {
        if (!decided.listed[k]) continue;
        const int c = table.col[k] + decided.column_shift, r = table.row[k] + decided.row_shift;
        uint8_t masks[8];
        for (int p = 0; p < 8; ++p) {
            const uint8_t bits = table.bytes[k][p];
            masks[p] =
                static_cast<uint8_t>(cover[8 * r + p][c] | bits | (invert_bytes ? ~bits : 0));
        }
        out = put_sprite_line(line, {table.edge_flag[k], table.right_edge_flag[k]}, table.row[k],
                              table.col[k], options.attribute_byte ? &table.attr[k] : nullptr,
                              table.bytes[k], invert_bytes);
        write_line(block, line, put_masks(out, masks));
    }
    // The cells without ink, rows from the top and columns from the left, as the listing
    // orders its own.
    const uint8_t no_ink[8] = {};
    const int32_t attribute = options.attribute_value;
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 32; ++c) {
            if (!inkless(c, r)) continue;
            uint8_t masks[8];
            for (int p = 0; p < 8; ++p)
                masks[p] = static_cast<uint8_t>(cover[8 * r + p][c] | (invert_bytes ? 0xFF : 0));
            out = put_sprite_line(line, flags_of_cell(masked, c, r), r - row_base, c - column_base,
                                  options.attribute_byte ? &attribute : nullptr, no_ink,
                                  invert_bytes);
            write_line(block, line, put_masks(out, masks));
        }
    block.end_line();
    return true;
}

void write_masks_trailer(output_text_file& file, int32_t views) {
    file.write("; ");
    file.write_integer(views);
    file.write(views == 1 ? " view" : " views");
    file.end_line();
    file.close();
}

listing_masks read_listing_masks_text(std::string_view text, const std::string& file_name) {
    line_source lines{text.substr(0, text.find('\x1A'))};
    const auto fail = [&](const std::string& message) -> error {
        return error("line " + std::to_string(lines.number) + ": " + message)
            .concerning_file(file_name);
    };
    const auto quoted = [](std::string_view line) {
        return "'" + printable_text(line, text_encoding::cp1251, quoted_line_limit) + "'";
    };
    std::string_view line;
    const auto take = [&]() {
        if (!lines.next(line)) throw fail("the file ends before its last line");
        if (line.size() > longest_listing_line)
            throw fail(quoted(line) + " is longer than any line of a masks file");
    };

    listing_masks out;
    take();
    if (!line.starts_with(heading_opening) || line.size() == heading_opening.size())
        throw fail(quoted(line) + " is not the heading of a masks file");
    out.listing_name = std::string(line.substr(heading_opening.size()));
    int record_size = 0;
    while (true) {
        take();
        if (line.starts_with("; ")) break;
        if (!is_label(line)) throw fail(quoted(line) + " is not a view label");
        view_masks view;
        view.label = std::string(line);
        take();
        line_cursor counts{line};
        int64_t values[4] = {};
        const int64_t most[4] = {max_sprites, max_sprites, 31, 23};
        for (int i = 0; i < 4; ++i)
            if (!counts.take(i == 0 ? "DEFB " : ",") || !counts.number(most[i], values[i]))
                throw fail(quoted(line) + " is not the count line of the masks of " + view.label);
        if (!counts.at_end() || values[0] + values[1] > max_sprites)
            throw fail(quoted(line) + " is not the count line of the masks of " + view.label);
        view.count = static_cast<int32_t>(values[0]);
        view.inkless = static_cast<int32_t>(values[1]);
        view.column_offset = static_cast<int32_t>(values[2]);
        view.row_offset = static_cast<int32_t>(values[3]);
        for (int32_t k = 0; k < view.count + view.inkless; ++k) {
            take();
            std::string_view rest = line;
            const int size = read_sprite_fields(rest, view.records);
            line_cursor masks{rest};
            bool read = size != 0 && masks.take(", ");
            for (int p = 0; p < 8 && read; ++p) {
                int64_t value = 0;
                read = (p == 0 || masks.take(",")) && masks.number(255, value);
                view.masks.push_back(static_cast<uint8_t>(value));
            }
            if (!read || !masks.at_end())
                throw fail(quoted(line) + " is not a sprite line with its mask (sprite " +
                           std::to_string(k + 1) + " of the masks of " + view.label + ")");
            if (record_size == 0) record_size = size;
            if (size != record_size)
                throw fail("a sprite line of " + std::to_string(size) +
                           " bytes in a masks file whose sprite lines have " +
                           std::to_string(record_size));
        }
        take();
        if (!line.empty())
            throw fail("a blank line should end the masks of " + view.label + ", not " +
                       quoted(line));
        out.views.push_back(std::move(view));
    }
    line_cursor trailer{line};
    int64_t views = 0;
    const std::string_view word = out.views.size() == 1 ? " view" : " views";
    if (!trailer.take("; ") || !trailer.number(INT32_MAX, views) || !trailer.take(word) ||
        !trailer.at_end())
        throw fail(quoted(line) + " is not the last line of a masks file");
    if (views != static_cast<int64_t>(out.views.size()))
        throw fail("the last line counts " + std::to_string(views) + " views, the file holds " +
                   std::to_string(out.views.size()));
    if (lines.next(line)) throw fail("nothing may follow the last line");
    out.record_size = record_size == 0 ? sprite_record_size(false) : record_size;
    return out;
}

listing_masks read_listing_masks(const std::string& file_name) {
    std::vector<char> bytes;
    bool cut = false;
    read_whole_file(file_name, bytes, {2 * largest_listing, longest_listing_line + 1}, &cut);
    if (cut) throw error("the file goes on beyond any masks file").concerning_file(file_name);
    return read_listing_masks_text(std::string_view(bytes.data(), bytes.size()), file_name);
}

void take_masks(listing& views, const std::string& listing_file, const listing_masks& masks,
                const std::string& masks_file) {
    const auto refuse = [&](const std::string& why) -> error {
        return error(masks_file + " holds the masks of other views than " + listing_file + " (" +
                     why + "); write " + listing_file + " again with --masks");
    };
    if (masks.listing_name != listing_file)
        throw refuse("it names " + masks.listing_name + " as their listing");
    if (masks.views.size() != views.views.size())
        throw refuse("it has " + std::to_string(masks.views.size()) + " views, the listing " +
                     std::to_string(views.views.size()));
    const int size = views.record_size;
    const auto with_records = [](const auto& all) {
        for (const auto& v : all)
            if (v.count > 0) return true;
        return false;
    };
    if (with_records(views.views) && with_records(masks.views) && masks.record_size != size)
        throw refuse("its records have " + std::to_string(masks.record_size) + " bytes, the " +
                     "listing's " + std::to_string(size));

    for (std::size_t i = 0; i < views.views.size(); ++i) {
        const listed_view& view = views.views[i];
        const view_masks& m = masks.views[i];
        if (m.label != view.label)
            throw refuse("its view " + std::to_string(i + 1) + " is " + m.label +
                         ", the listing's " + view.label);
        if (m.count != view.count)
            throw refuse(view.label + " has " + std::to_string(m.count) + " sprites there, " +
                         std::to_string(view.count) + " in the listing");
        const std::size_t own = static_cast<std::size_t>(view.count) * size;
        if (!std::equal(view.records.begin(), view.records.end(), m.records.begin()))
            for (int32_t k = 0; k < view.count; ++k)
                if (!std::equal(m.records.begin() + k * size, m.records.begin() + (k + 1) * size,
                                view.records.begin() + k * size))
                    throw refuse("sprite " + std::to_string(k + 1) + " of " + view.label +
                                 " is not the listing's");

        // Every record moved to the masked view's place (the others are there already), its
        // ink within its mask, no two in one cell.
        std::vector<uint8_t> records = m.records;
        bool taken[24][32] = {};
        for (int32_t k = 0; k < m.count + m.inkless; ++k) {
            uint8_t* record = records.data() + static_cast<std::size_t>(k) * size;
            const bool own_record = static_cast<std::size_t>(k) * size < own;
            const int row = (record[0] & 31) + (own_record ? m.row_offset : 0);
            const int column = record[1] + (own_record ? m.column_offset : 0);
            if (row > 23 || column > 31 || taken[row][column])
                throw refuse("sprite " + std::to_string(k + 1) + " of " + view.label +
                             " has no cell of its own");
            taken[row][column] = true;
            record[0] = static_cast<uint8_t>((record[0] & 0xC0) | row);
            record[1] = static_cast<uint8_t>(column);
            const uint8_t* pixels = record + size - 8;
            const uint8_t* mask = m.masks.data() + static_cast<std::size_t>(k) * 8;
            for (int p = 0; p < 8; ++p)
                if ((pixels[p] & ~mask[p]) != 0)
                    throw refuse("sprite " + std::to_string(k + 1) + " of " + view.label +
                                 " has ink outside its mask");
        }
        listed_view& masked = views.views[i];
        masked.records = std::move(records);
        masked.masks = m.masks;
        masked.count = m.count + m.inkless;
    }
    views.masked = true;
}

}  // namespace vistrel
