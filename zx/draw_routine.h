// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace vistrel {

// The Z80 routine of zx/draw.asm that draws one view's records on the Spectrum screen, as the
// build assembles it in four variants. The code is position-independent: it runs wherever it
// is copied, and its entries are offsets into it.
struct draw_routine {
    bool attributes;      // records of 11 bytes, with the attribute byte (else 10)
    bool or_into_screen;  // the pixel bytes are ORed into the screen (else loaded over it)
    std::span<const uint8_t> code;
    uint16_t draw_view;     // entry: HL = a view's count byte; draws count mod 256 records
    uint16_t draw_records;  // entry: HL = the first record, BC = the number of records
    // The entries that draw a reduced view whole, HL and BC as for draw_records: each cell also
    // at column 31 - c with its bits reversed (y), at row 23 - r with its lines reversed (x),
    // or at both and at row 23 - r, column 31 - c (xy).
    uint16_t draw_mirror_y;
    uint16_t draw_mirror_x;
    uint16_t draw_mirror_xy;
    uint16_t draw_records_at;  // as draw_records, every cell D rows down and E columns right
    // As draw_records for records with their masks interleaved (zx/export_files.h): each line
    // of the screen becomes (line AND NOT mask) OR pixels, in every variant.
    uint16_t draw_masked_records;
};

// The assembled variant for the record kind and the way of drawing.
const draw_routine& assembled_draw_routine(bool attributes, bool or_into_screen);

// The entries that take HL = the first record and BC = the number of records.
enum class draw_entry { records, mirror_y, mirror_x, mirror_xy, records_at };

// The entry's offset in the routine's code.
uint16_t entry_offset(const draw_routine& routine, draw_entry entry);

// T-states of the routine on an uncontended 48K machine, from the entry's first instruction
// to its RET included (the CALL that reaches it adds 17).
int64_t draw_t_states_per_sprite(bool attributes, bool or_into_screen);
int64_t draw_records_t_states(bool attributes, bool or_into_screen, int64_t records);
int64_t draw_view_t_states(bool attributes, bool or_into_screen, uint8_t count_byte);
int64_t draw_entry_t_states(draw_entry entry, bool attributes, bool or_into_screen,
                            int64_t records);
// draw_masked_records for `records` records with their masks.
int64_t draw_masked_records_t_states(bool attributes, int64_t records);

inline constexpr int64_t frame_t_states = 69888;  // one 50 Hz frame of a 48K Spectrum

}  // namespace vistrel
