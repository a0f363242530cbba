// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/spectrum_screen.h"

#include <algorithm>

namespace vistrel {

spectrum_screen view_screen(const listed_view& view, int record_size) {
    spectrum_screen screen;
    std::fill_n(screen.bytes.begin(), display_file_size, uint8_t{0});
    std::fill(screen.bytes.begin() + display_file_size, screen.bytes.end(), clear_screen_attribute);
    for (const sprite_record record : records_of(view, record_size)) {
        const int row = record.row(), column = record.column();
        for (int line = 0; line < 8; ++line)
            screen.bytes[display_offset(row, line, column)] = record.pixels()[line];
        if (record.has_attribute())
            screen.bytes[attribute_offset(row, column)] = record.attribute();
    }
    return screen;
}

spectrum_screen view_mask_screen(const listed_view& view, int record_size) {
    spectrum_screen screen;
    std::fill_n(screen.bytes.begin(), display_file_size, uint8_t{0});
    std::fill(screen.bytes.begin() + display_file_size, screen.bytes.end(), clear_screen_attribute);
    std::size_t k = 0;
    for (const sprite_record record : records_of(view, record_size)) {
        if (view.masks.size() < 8 * (k + 1)) break;
        for (int line = 0; line < 8; ++line)
            screen.bytes[display_offset(record.row(), line, record.column())] =
                view.masks[8 * k + static_cast<std::size_t>(line)];
        ++k;
    }
    return screen;
}

}  // namespace vistrel
