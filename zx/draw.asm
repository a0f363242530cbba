; SPDX-License-Identifier: GPL-3.0-or-later WITH AdditionRef-Vistrel-output-exception
; Copyright (C) 2026 Vistrel developers.
; Part of Vistrel, under the GNU General Public License, version 3 or any later version,
; with the Vistrel Output Exception (LICENSE.exception), an additional permission under
; section 7: you may use, change and distribute this routine, and whatever Vistrel writes
; with it, in a game or any other work, under terms of your choice.
;
; Draws the sprites of one view of a Vistrel listing on the 48K Spectrum screen.
;
; A record, as the listing's DEFB lines lay it out:
;   byte 0   flag bits (64, 128 or 192) + cell row 0-23
;   byte 1   cell column 0-31
;   byte 2   attribute (only when DRAW_ATTRIBUTES is 1)
;   then     8 pixel bytes, top pixel line first, bit 7 the leftmost pixel
;
; Define before assembling (pasmo --equ NAME=VALUE, or EQU in the including file):
;   DRAW_ATTRIBUTES  1: records hold the attribute byte, written to 5800h + 32 row + col
;   DRAW_OR          1: OR the pixel bytes into the screen; 0: load them over it
;   DRAW_RECORDS_ONLY  (optional) when defined, only draw_view and draw_records are assembled
;
; Entries (the code is position-independent: assemble or copy it at any address):
;   draw_view         HL = address of a view's count byte (the DEFB after its label);
;                     draws (count mod 256) records that follow it.
;   draw_records      HL = address of the first record, BC = number of records (0 draws none).
;   draw_mirror_y     as draw_records, and each cell again at column 31 - c with every byte's
;                     bits reversed: a view listed with --reduce-y drawn whole.
;   draw_mirror_x     as draw_records, and each cell again at row 23 - r with its eight lines
;                     in reverse order: a view listed with --reduce-x drawn whole.
;   draw_mirror_xy    as draw_records, and each cell again at both of these places and at
;                     row 23 - r, column 31 - c: a view listed with --reduce-xy drawn whole.
;   draw_records_at   as draw_records, every cell at D rows and E columns further: a view
;                     listed with --rows-from-zero or --cols-from-zero drawn at row D,
;                     column E (its cells must stay within rows 0-23 and columns 0-31).
;   draw_masked_records  as draw_records for the records of a view exported with its masks
;                     (vistrel --masks export): after the row and column bytes (and the
;                     attribute), each pixel line as its mask byte and its pixel byte, 18
;                     bytes a record (19 with the attribute). Each line of the screen becomes
;                     (line AND NOT mask) OR pixels, whatever DRAW_OR says: the view over
;                     what is there, the screen kept where the view's faces do not cover it.
; All return with RET; they change AF, BC, DE and HL only. IY, IX and the alternate
; registers are kept (BASIC and the ROM's interrupt handler need IY and HL'), interrupts are
; neither enabled nor disabled, and the stack holds at most two bytes more than at the call.
; HL is left just after the last record drawn.

        IF DRAW_ATTRIBUTES < 0 OR DRAW_ATTRIBUTES > 1 OR DRAW_OR < 0 OR DRAW_OR > 1
        .ERROR DRAW_ATTRIBUTES and DRAW_OR must be 0 or 1
        ENDIF

; BC records as passes: B = the records of a pass of 256 (0 meaning 256), C = the passes;
; for n records B = n mod 256 and C = (n - 1) div 256 + 1. Returns at once when BC is 0.
PASSES_OF_256 MACRO
        ld a,b
        or c
        ret z
        ld a,c
        dec bc
        inc b
        ld c,b
        ld b,a
        ENDM

; DE = the display file address of the top pixel line of the cell of the record at HL:
; high byte 40h | (row AND 18h), low byte (row AND 7) * 32 + column. HL moves on by two.
CELL_ADDRESS MACRO
        ld a,(hl)
        inc hl
        ld e,a
        and 18h
        or 40h
        ld d,a
        ld a,e
        rrca
        rrca
        rrca
        and 0E0h
        or (hl)
        inc hl
        ld e,a
        ENDM

; A = A with its bits in reverse order; C is changed.
REVERSE_A MACRO
        ld c,a
        rlca
        rlca
        xor c
        and 0AAh
        xor c                   ; bits 7-0 now 5 6 3 4 1 2 7 0
        ld c,a
        rlca
        rlca
        rlca
        rrc c
        xor c
        and 66h
        xor c
        ENDM

; The byte at HL put on the screen at DE, its bits reversed when `reversed` is 1 (changing C).
PIXEL_LINE MACRO reversed
        IF reversed
        ld a,(hl)
        REVERSE_A
        IF DRAW_OR
        ld c,a
        ld a,(de)
        or c
        ENDIF
        ELSE
        IF DRAW_OR
        ld a,(de)
        or (hl)
        ELSE
        ld a,(hl)
        ENDIF
        ENDIF
        ld (de),a
        ENDM

; The eight pixel bytes from HL on put on the eight lines of a cell from DE on: after each
; byte but the last HL steps by `byte_step` (inc or dec) and D by `line_step` (inc: down a
; line, dec: up a line).
PIXEL_LINES MACRO byte_step, line_step
        REPT 7
        PIXEL_LINE 0
        byte_step hl
        line_step d
        ENDM
        PIXEL_LINE 0
        ENDM

; The same with every byte's bits reversed, as a loop counted by B (C is changed): HL and D
; step after the last byte too.
REVERSED_LINES MACRO byte_step, line_step, label
        ld b,8
label:
        PIXEL_LINE 1
        byte_step hl
        line_step d
        djnz label
        ENDM

; E = E XOR `mask`: 1Fh turns column c into 31 - c, E0h row r into 23 - r (with D as
; MIRROR_ROW leaves it).
FLIP_E  MACRO mask
        ld a,e
        xor mask
        ld e,a
        ENDM

; D = `sum` - D: with sum 97h a display file line of row r becomes line 7 - that line of row
; 23 - r; with sum 0B2h an attribute row becomes row 23 - r.
MIRROR_ROW MACRO sum
        ld a,sum
        sub d
        ld d,a
        ENDM

; DE to the same place in the mirror image across the horizontal axis (row 23 - r): D =
; `sum` - D as MIRROR_ROW, E XOR E0h.
ACROSS_X MACRO sum
        MIRROR_ROW sum
        FLIP_E 0E0h
        ENDM

; From the display file address in DE to its cell's attribute, 5800h | (row AND 18h) / 8
; with the same low byte, and back.
TO_ATTRIBUTE MACRO
        ld a,d
        rrca
        rrca
        rrca
        or 50h
        ld d,a
        ENDM
TO_DISPLAY MACRO
        ld a,d
        rlca
        rlca
        rlca
        and 18h
        or 40h
        ld d,a
        ENDM

; The attribute byte at HL put at DE.
ATTRIBUTE_TO_CELL MACRO
        ld a,(hl)
        ld (de),a
        ENDM

; Where a record's loop is longer than a relative jump reaches, a step of its way back: the
; code runs over it (12 T-states) and the loop's end jumps back through it (12 more).
BRIDGE  MACRO name, target
        jr name + 2
name:   jr target
        ENDM

; The end of a record's loop: B counts the records of the pass, C the passes.
NEXT_RECORD MACRO label
        djnz label
        dec c
        jr nz,label
        ENDM

draw_view:
        ld a,(hl)               ; the count's low byte is all that a DEFB keeps
        inc hl
        or a
        ret z
        ld b,a                  ; up to 256 in the inner loop, one pass of the outer
        ld c,1
        jr draw_sprite

draw_records:
        PASSES_OF_256

draw_sprite:
        CELL_ADDRESS

        IF DRAW_ATTRIBUTES
        push de
        TO_ATTRIBUTE
        ld a,(hl)
        ld (de),a
        inc hl
        pop de
        ENDIF

        ; Eight pixel lines; INC D steps down one line within the cell.
        PIXEL_LINES inc, inc
        inc hl

        NEXT_RECORD draw_sprite
        ret

        IF NOT DEFINED DRAW_RECORDS_ONLY

draw_mirror_y:
        PASSES_OF_256
mirror_y_sprite:
        push bc                 ; B and C hold the byte being reversed
        CELL_ADDRESS
        IF DRAW_ATTRIBUTES
        TO_ATTRIBUTE
        ATTRIBUTE_TO_CELL
        FLIP_E 1Fh
        ATTRIBUTE_TO_CELL
        FLIP_E 1Fh
        inc hl
        TO_DISPLAY
        ENDIF
        PIXEL_LINES inc, inc    ; down the cell, HL ends on its last byte
        FLIP_E 1Fh
        REVERSED_LINES dec, dec, mirror_y_line ; up the mirror image, to the column byte
        ld bc,9
        add hl,bc
        pop bc
        NEXT_RECORD mirror_y_sprite
        ret

draw_mirror_x:
        PASSES_OF_256
mirror_x_sprite:
        CELL_ADDRESS
        IF DRAW_ATTRIBUTES
        TO_ATTRIBUTE
        ATTRIBUTE_TO_CELL
        ACROSS_X 0B2h
        ATTRIBUTE_TO_CELL
        ACROSS_X 0B2h
        inc hl
        TO_DISPLAY
        ENDIF
        PIXEL_LINES inc, inc    ; down the cell, HL ends on its last byte
        BRIDGE mirror_x_back, mirror_x_sprite
        ACROSS_X 97h          ; the top line of the mirror image
        PIXEL_LINES dec, inc    ; down the mirror image, back to the first byte
        ; HL + 8, with A alone: B and C count
        ld a,l
        add a,8
        ld l,a
        adc a,h
        sub l
        ld h,a
        NEXT_RECORD mirror_x_back
        ret

draw_mirror_xy:
        PASSES_OF_256
mirror_xy_sprite:
        push bc                 ; B and C hold the byte being reversed
        CELL_ADDRESS
        IF DRAW_ATTRIBUTES
        TO_ATTRIBUTE
        ATTRIBUTE_TO_CELL
        ACROSS_X 0B2h
        ATTRIBUTE_TO_CELL       ; row 23 - r
        FLIP_E 1Fh
        ATTRIBUTE_TO_CELL       ; row 23 - r, column 31 - c
        ACROSS_X 0B2h
        ATTRIBUTE_TO_CELL       ; column 31 - c
        FLIP_E 1Fh
        inc hl
        TO_DISPLAY
        ENDIF
        PIXEL_LINES inc, inc    ; the cell, down; HL ends on its last byte
        BRIDGE mirror_xy_back1, mirror_xy_sprite
        ACROSS_X 97h
        PIXEL_LINES dec, inc    ; row 23 - r, down; back to the first byte
        FLIP_E 1Fh
        REVERSED_LINES inc, dec, mirror_xy_line1 ; row 23 - r, column 31 - c, up
        BRIDGE mirror_xy_back2, mirror_xy_back1
        dec hl                  ; the last byte
        ACROSS_X 96h          ; D was one line above the top of that image
        REVERSED_LINES dec, dec, mirror_xy_line2 ; column 31 - c, up; to the column byte
        ld bc,9
        add hl,bc
        pop bc
        NEXT_RECORD mirror_xy_back2
        ret

draw_records_at:
        PASSES_OF_256
        push de                 ; the base row and column, read back for every record
records_at_sprite:
        pop de
        push de
        ld a,(hl)
        and 1Fh
        add a,d
        ld d,a                  ; D = the row on the screen
        inc hl
        ld a,d
        rrca
        rrca
        rrca
        and 0E0h
        add a,(hl)
        add a,e
        ld e,a                  ; E = (row AND 7) * 32 + the column on the screen
        inc hl
        ld a,d
        and 18h
        or 40h
        ld d,a
        IF DRAW_ATTRIBUTES
        TO_ATTRIBUTE
        ATTRIBUTE_TO_CELL
        inc hl
        TO_DISPLAY
        ENDIF
        PIXEL_LINES inc, inc
        inc hl
        NEXT_RECORD records_at_sprite
        pop de
        ret

; The screen's byte at DE through the mask at HL, then the pixel byte after it ORed in: OR
; then XOR with the mask clears the bits it covers. HL moves on by two.
MASKED_LINE MACRO
        ld a,(de)
        or (hl)
        xor (hl)
        inc hl
        or (hl)
        inc hl
        ld (de),a
        ENDM

draw_masked_records:
        PASSES_OF_256
masked_sprite:
        CELL_ADDRESS
        IF DRAW_ATTRIBUTES
        push de
        TO_ATTRIBUTE
        ld a,(hl)
        ld (de),a
        inc hl
        pop de
        ENDIF
        REPT 7
        MASKED_LINE
        inc d
        ENDM
        MASKED_LINE
        NEXT_RECORD masked_sprite
        ret

        ENDIF
