; SPDX-License-Identifier: GPL-3.0-or-later WITH AdditionRef-Vistrel-output-exception
; Copyright (C) 2026 Vistrel developers.
; Part of Vistrel, under the GNU General Public License, version 3 or any later version,
; with the Vistrel Output Exception (LICENSE.exception), an additional permission under
; section 7: you may use, change and distribute this routine, and whatever Vistrel writes
; with it, in a game or any other work, under terms of your choice.
;
; What vistrel's Spectrum programs set up first, so that they need nothing of the ROM: an
; interrupt mode 2 vector table and handler of their own, and a white screen.

        if defined TABLES_PAGE
VECTOR_BYTE     EQU TABLES_PAGE ; a program that keeps the top of the memory for other banks
        else
VECTOR_BYTE     EQU 0FDh
        endif
VECTORS         EQU (VECTOR_BYTE + 1) * 256 ; 257 bytes of VECTOR_BYTE: I and any bus value
HANDLER         EQU VECTOR_BYTE * 257 ; the interrupt handler lands where the vector points
SCREEN_ATTRIBUTE EQU 38h        ; paper 7, ink 0

; Makes the vector table and the handler (EI, RETI) and sets interrupt mode 2; the interrupts
; stay as they are. They are made here, so that a tape needs not carry them; the table lies
; above 8000h, where the I register makes no snow.
set_up_interrupts:
        ld hl,VECTORS
        ld de,VECTORS + 1
        ld bc,256
        ld (hl),VECTOR_BYTE
        ldir
        ld hl,HANDLER
        ld (hl),0FBh            ; EI
        inc hl
        ld (hl),0EDh            ; RETI
        inc hl
        ld (hl),4Dh
        ld a,VECTORS / 256
        ld i,a
        im 2
        ret

; Clears the display file and sets every attribute to paper 7, ink 0.
clear_screen:
        ld hl,4000h
        ld de,4001h
        ld bc,17FFh
        ld (hl),l
        ldir
        ld h,d
        ld l,e                  ; 5800h
        inc de
        ld (hl),SCREEN_ATTRIBUTE
        ld bc,2FFh
        ldir
        ret
