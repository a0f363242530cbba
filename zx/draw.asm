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
;
; Entries (the code is position-independent: assemble or copy it at any address):
;   draw_view     HL = address of a view's count byte (the DEFB after its label);
;                 draws (count mod 256) records that follow it.
;   draw_records  HL = address of the first record, BC = number of records (0 draws none).
; Both return with RET; they change AF, BC, DE and HL only. IY, IX and the alternate
; registers are kept (BASIC and the ROM's interrupt handler need IY and HL'), interrupts are
; neither enabled nor disabled, and the stack holds at most two bytes more than at the call.

        IF DRAW_ATTRIBUTES < 0 OR DRAW_ATTRIBUTES > 1 OR DRAW_OR < 0 OR DRAW_OR > 1
        .ERROR DRAW_ATTRIBUTES and DRAW_OR must be 0 or 1
        ENDIF

draw_view:
        ld a,(hl)               ; the count's low byte is all that a DEFB keeps
        inc hl
        or a
        ret z
        ld b,a                  ; up to 256 in the inner loop, one pass of the outer
        ld c,1
        jr draw_sprite

draw_records:
        ld a,b
        or c
        ret z
        ; B counts the sprites of a pass of 256 (0 meaning 256), C the passes: for n sprites
        ; B = n mod 256 and C = (n - 1) div 256 + 1.
        ld a,c
        dec bc
        inc b
        ld c,b
        ld b,a

draw_sprite:
        ; Display file address of the cell's top pixel line:
        ; high byte 40h | (row AND 18h), low byte (row AND 7) * 32 + column.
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

        IF DRAW_ATTRIBUTES
        ; The cell's attribute lies at 5800h | (high byte AND 18h) / 8, same low byte.
        push de
        ld a,d
        rrca
        rrca
        rrca
        or 50h
        ld d,a
        ld a,(hl)
        ld (de),a
        inc hl
        pop de
        ENDIF

        ; Eight pixel lines; INC D steps down one line within the cell.
        REPT 7
        IF DRAW_OR
        ld a,(de)
        or (hl)
        ELSE
        ld a,(hl)
        ENDIF
        ld (de),a
        inc hl
        inc d
        ENDM
        IF DRAW_OR
        ld a,(de)
        or (hl)
        ELSE
        ld a,(hl)
        ENDIF
        ld (de),a
        inc hl

        djnz draw_sprite
        dec c
        jr nz,draw_sprite
        ret
