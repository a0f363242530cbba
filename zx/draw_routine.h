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
};

// The assembled variant for the record kind and the way of drawing.
const draw_routine& assembled_draw_routine(bool attributes, bool or_into_screen);

// T-states of the routine on an uncontended 48K machine, from the entry's first instruction
// to its RET included (the CALL that reaches it adds 17).
int64_t draw_t_states_per_sprite(bool attributes, bool or_into_screen);
int64_t draw_records_t_states(bool attributes, bool or_into_screen, int64_t records);
int64_t draw_view_t_states(bool attributes, bool or_into_screen, uint8_t count_byte);

inline constexpr int64_t frame_t_states = 69888;  // one 50 Hz frame of a 48K Spectrum

}  // namespace vistrel
