#include "screen/listing.h"

#include <cstring>

#include "base/fp.h"
#include "base/text_file.h"
#include "base/view_settings.h"

namespace vistrel {
namespace {

constexpr int columns = 32;
constexpr int rows = 24;

// Appends the decimal digits of a non-negative value.
inline char* put_number(char* out, int32_t v) {
    char digits[12];
    int k = 0;
    uint32_t n = static_cast<uint32_t>(v);
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (k > 0) *out++ = digits[--k];
    return out;
}

inline char* put_text(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

}  // namespace

void start_view(screen_raster& raster, sprite_table& sprite, const std::string& sprite_name) {
    sprite.name = sprite_name;
    std::memset(raster.screen_cells, 0, sizeof raster.screen_cells);
}

int32_t list_view(const screen_raster& raster, sprite_table& sprite, const std::string& sprite_name,
                  const view_settings& settings, listing_target target) {
    sprite.name = sprite_name;
    sprite.count = 0;

    // Which cells hold ink. The table is built in row order (rows from the top, columns from
    // the left within a row): the order that a stable sort by row gives the column-by-column
    // scan, since no two entries share a cell.
    bool ink[columns][rows];
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* cell = &raster.screen_cells[c][r][0][0];
            uint64_t any = 0;
            for (int w = 0; w < 8; ++w) {
                uint64_t word;
                std::memcpy(&word, cell + 8 * w, 8);
                any |= word;
            }
            ink[c][r] = any != 0;
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!ink[c][r]) continue;
            const int32_t k = ++sprite.count;
            sprite.row[k] = r;
            sprite.col[k] = c;
            sprite.attr[k] = 1;
            for (int p = 0; p < 8; ++p) {
                unsigned byte = 0;
                for (int b = 0; b < 8; ++b)
                    byte |= static_cast<unsigned>(raster.screen_cells[c][r][p][b]) << b;
                sprite.bytes[k][p] = static_cast<uint8_t>(byte);
            }

            // Neighbours by screen position; diagonal cells do not count.
            const bool has_below = r + 1 < rows && ink[c][r + 1];
            const bool has_above = r > 0 && ink[c][r - 1];
            const bool has_right = c + 1 < columns && ink[c + 1][r];
            const bool has_left = c > 0 && ink[c - 1][r];
            const bool on_border = c == 0 || c == columns - 1 || r == 0 || r == rows - 1;
            sprite.edge_flag[k] =
                on_border || !has_left || (has_left && has_right && (!has_above || !has_below));
            sprite.right_edge_flag[k] = on_border || !has_right;
        }
    }
    if (sprite.count == 0) return 0;

    // The reduction bounds, a later box overriding an earlier one; tested against the screen
    // positions, so the chosen half or quarter of the screen is listed.
    int max_col = 31, max_row = 23;
    if (settings.checked(flag_setting::reduce_y)) max_col = 15, max_row = 23;
    if (settings.checked(flag_setting::reduce_x)) max_col = 31, max_row = 11;
    if (settings.checked(flag_setting::reduce_xy)) max_col = 15, max_row = 11;
    bool listed[columns * rows + 1];
    int32_t listed_count = 0;
    for (int32_t k = 1; k <= sprite.count; ++k) {
        listed[k] = sprite.row[k] <= max_row && sprite.col[k] <= max_col;
        listed_count += listed[k];
    }

    // The shifts apply to every entry, listed or not.
    if (settings.checked(flag_setting::columns_from_zero)) {
        int32_t min_col = sprite.col[1];
        for (int32_t k = 2; k <= sprite.count; ++k) min_col = std::min(min_col, sprite.col[k]);
        for (int32_t k = 1; k <= sprite.count; ++k) sprite.col[k] -= min_col;
    }
    if (settings.checked(flag_setting::rows_from_zero)) {
        const int32_t first_row = sprite.row[1];
        for (int32_t k = 1; k <= sprite.count; ++k) sprite.row[k] -= first_row;
    }
    if (listed_count < 1) return 0;

    const bool with_attribute = settings.checked(flag_setting::attribute_byte);
    const bool inverted = settings.checked(flag_setting::invert_bytes);
    output_text_file& file = target.listing_file;
    file.write(sprite.name);
    file.end_line();
    file.write("DEFB ");
    file.write_integer(listed_count);
    file.end_line();
    for (int32_t k = 1; k <= sprite.count; ++k) {
        if (!listed[k]) continue;
        char line[96];
        char* out = line;
        if (sprite.edge_flag[k] == 1)
            out = put_text(out, "DEFB 128+");
        else if (sprite.right_edge_flag[k] == 1)
            out = put_text(out, "DEFB 192+");
        else
            out = put_text(out, "DEFB 64+");
        out = put_number(out, sprite.row[k]);
        *out++ = ',';
        out = put_number(out, sprite.col[k]);
        *out++ = ',';
        if (with_attribute) {
            out = put_number(out, sprite.attr[k]);
            *out++ = ',';
        }
        *out++ = ' ';
        for (int p = 0; p < 8; ++p) {
            if (p > 0) *out++ = ',';
            const uint8_t byte = sprite.bytes[k][p];
            out = put_number(out, inverted ? 255 - byte : byte);
        }
        *out++ = '\r';
        *out++ = '\n';
        file.write(std::string_view(line, static_cast<std::size_t>(out - line)));
    }
    file.end_line();

    const int64_t per_sprite = with_attribute ? 11 : 10;
    target.byte_total = wrap32(int64_t{target.byte_total} + 1 + per_sprite * listed_count);
    return listed_count;
}

}  // namespace vistrel
