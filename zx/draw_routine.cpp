// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/draw_routine.h"

#include "base/error.h"
#include "zx/assembled/draw.h"

namespace vistrel {

const draw_routine& assembled_draw_routine(bool attributes, bool or_into_screen) {
    for (const draw_routine& routine : assembled::draw::variants)
        if (routine.attributes == attributes && routine.or_into_screen == or_into_screen)
            return routine;
    throw error("the build assembled no such variant of the draw routine");
}

uint16_t entry_offset(const draw_routine& routine, draw_entry entry) {
    switch (entry) {
        case draw_entry::records:
            return routine.draw_records;
        case draw_entry::mirror_y:
            return routine.draw_mirror_y;
        case draw_entry::mirror_x:
            return routine.draw_mirror_x;
        case draw_entry::mirror_xy:
            return routine.draw_mirror_xy;
        case draw_entry::records_at:
            return routine.draw_records_at;
    }
    return routine.draw_records;
}

namespace {

// Counted from the instructions of zx/draw.asm; the emulator tests hold these to the runs.
// Every entry of HL and BC takes 19 when BC is 0; else 35 to enter and, per pass of 256
// records, 11 more than its record's DJNZ and way back, so that a call takes
// `fixed` + 11 passes + records x (the record's T-states).
struct entry_cost {
    int64_t ld, or_, attribute;  // per record: LD, OR, and what the attribute byte adds
    int64_t fixed;
};

entry_cost cost_of(draw_entry entry) {
    switch (entry) {
        case draw_entry::records:
            // address 75, attribute 68, pixel lines 8 x 20 + 7 x 4 (LD) or 8 x 27 + 7 x 4
            // (OR), DJNZ 13
            return {276, 332, 68, 40};
        case draw_entry::mirror_y:
            // PUSH BC 11, address 75, the cell 182 or 238, column 15, the reversed lines of
            // the image (a loop: 66 to reverse a byte) 826 or 946, HL + 9 21, POP BC 10,
            // DJNZ 13; two attributes 125
            return {1153, 1329, 125, 40};
        case draw_entry::mirror_x:
            // address 75, the cell 182 or 238, row and column 30, the image 182 or 238,
            // HL + 8 27, DJNZ 13, one bridge 24; two attributes 155
            return {533, 645, 155, 40 - 12};
        case draw_entry::mirror_xy:
            // PUSH BC 11, address 75, the cell and its image across the horizontal axis as
            // for mirror_x 424 or 536, two reversed images 2 x 826 or 2 x 946 with 51 of
            // stepping between them, HL + 9 21, POP BC 10, DJNZ 13, two bridges 48; four
            // attributes 213
            return {2275, 2627, 213, 40 - 24};
        case draw_entry::records_at:
            // POP DE, PUSH DE 21, address with the base row and column 94, pixel lines 188
            // or 244, DJNZ 13; attribute 81; PUSH DE to enter and POP DE to leave 21
            return {316, 372, 81, 61};
    }
    return {0, 0, 0, 0};
}

}  // namespace

int64_t draw_t_states_per_sprite(bool attributes, bool or_into_screen) {
    const entry_cost cost = cost_of(draw_entry::records);
    return (or_into_screen ? cost.or_ : cost.ld) + (attributes ? cost.attribute : 0);
}

int64_t draw_entry_t_states(draw_entry entry, bool attributes, bool or_into_screen,
                            int64_t records) {
    if (records == 0) return 19;
    const entry_cost cost = cost_of(entry);
    const int64_t per_record =
        (or_into_screen ? cost.or_ : cost.ld) + (attributes ? cost.attribute : 0);
    const int64_t passes = (records + 255) / 256;
    return cost.fixed + 11 * passes + records * per_record;
}

// Address 75, attribute 68, the masked lines 8 x 47 + 7 x 4, DJNZ 13; as draw_records to enter
// and per pass.
int64_t draw_masked_records_t_states(bool attributes, int64_t records) {
    if (records == 0) return 19;
    const int64_t per_record = 75 + 8 * 47 + 7 * 4 + 13 + (attributes ? 68 : 0);
    return 40 + 11 * ((records + 255) / 256) + records * per_record;
}

int64_t draw_records_t_states(bool attributes, bool or_into_screen, int64_t records) {
    return draw_entry_t_states(draw_entry::records, attributes, or_into_screen, records);
}

// draw_view: 45 to enter, 16 to leave (28 when the count byte is 0)
int64_t draw_view_t_states(bool attributes, bool or_into_screen, uint8_t count_byte) {
    if (count_byte == 0) return 28;
    return 61 + count_byte * draw_t_states_per_sprite(attributes, or_into_screen);
}

}  // namespace vistrel
