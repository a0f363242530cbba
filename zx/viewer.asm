; SPDX-License-Identifier: GPL-3.0-or-later WITH AdditionRef-Vistrel-output-exception
; Copyright (C) 2026 Vistrel developers.
; Part of Vistrel, under the GNU General Public License, version 3 or any later version,
; with the Vistrel Output Exception (LICENSE.exception), an additional permission under
; section 7: you may use, change and distribute this routine, and whatever Vistrel writes
; with it, in a game or any other work, under terms of your choice.
;
; The viewer of a snapshot or tape: shows every view in turn on a white screen, each for 25
; frames or until a key goes down, and starts again after the last. It needs nothing of the
; ROM (its own interrupt mode 2 handler), so it runs the same under any 48K ROM.
;
; Assemble with DRAW_ATTRIBUTES (0/1, the record size of the views) and DRAW_OR (0) defined;
; the draw routine is included after the viewer's code and the view table follows both:
;   views:  DEFW number of views, DEFW address of the first view
;   then per view, wherever it lies: DEFW address of the next view, DEFW number of records,
;   the records.
; The viewer, the draw routine and the views lie above 8000h, where the display does not slow
; the processor down; views that do not fit there lie from VIEWS_BELOW up to the viewer.

VIEWER_ORG      EQU 8000h       ; the first address that the display leaves at full speed
VIEWS_BELOW     EQU 6000h       ; above the BASIC loader and the stack under its CLEAR
VIEWS_END       EQU HANDLER     ; the views must end below the handler (spectrum_start.asm)
STACK_TOP       EQU 0FFFEh      ; the stack grows down from here, above the vector table
HOLD_FRAMES     EQU 25

        ORG VIEWER_ORG

start:
        di
        ld sp,STACK_TOP
        ld a,7
        out (0FEh),a            ; white border
        call set_up_interrupts
        ei

show_views:
        ld hl,views
        ld e,(hl)
        inc hl
        ld d,(hl)               ; DE = views left
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a                  ; HL = the first view
next_view:
        ld a,d
        or e
        jr z,show_views
        push de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl                  ; DE = the next view
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl                  ; BC = records, HL = the first record
        push de
        push hl
        push bc
        call clear_screen
        halt                    ; start drawing at the frame interrupt
        pop bc
        pop hl
draw_call:
        call draw_records
        call hold
        pop hl
        pop de
        dec de
        jr next_view

; Waits HOLD_FRAMES frames, or until a key goes down. A key that is already down when the hold
; starts (the one that ended the last view) counts only after it has been let go.
hold:
        call keys_down
        ld c,a                  ; C = the keys down at the last look
        ld b,HOLD_FRAMES
hold_frame:
        halt
        call keys_down
        jr z,keys_up
        inc c
        dec c
        ret z                   ; no key was down before: this one ends the hold
keys_up:
        ld c,a
        djnz hold_frame
        ret

; A = the key bits of all eight half rows (a set bit: a key down), Z when none.
keys_down:
        xor a                   ; address lines 8-15 low: every half row
        in a,(0FEh)
        cpl
        and 1Fh
        ret

        include "spectrum_start.asm"

DRAW_ORG        EQU $
DRAW_RECORDS_ONLY EQU 1         ; the viewer calls draw_records alone
        INCLUDE "draw.asm"

views:
