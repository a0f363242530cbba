; The viewer of a snapshot or tape: shows every view in turn on a white screen, each for 25
; frames or until a key goes down, and starts again after the last. It needs nothing of the
; ROM (its own interrupt mode 2 handler), so it runs the same under any 48K ROM.
;
; Assemble with DRAW_ATTRIBUTES (0/1, the record size of the views) and DRAW_OR (0) defined;
; the draw routine is included after the viewer's code and the view table follows both:
;   views:  DEFW number of views
;   then per view: DEFW address of the next view, DEFW number of records, the records.

VIEWER_ORG      EQU 6000h       ; above the BASIC loader and the stack under its CLEAR
VECTORS         EQU 0FE00h      ; 257 bytes of VECTOR_BYTE: I register and any bus value
VECTOR_BYTE     EQU 0FDh
HANDLER         EQU 0FDFDh      ; the interrupt handler lands where the vector byte points
VIEWS_END       EQU HANDLER     ; the views must end below the handler
SCREEN_ATTRIBUTE EQU 38h        ; paper 7, ink 0
HOLD_FRAMES     EQU 25

        ORG VIEWER_ORG

start:
        DI
        LD SP, VIEWER_ORG       ; the stack grows down from here, below the viewer
        LD A, 7
        OUT (0FEh), A           ; white border
        ; The vector table and the handler (EI, RETI) are made here, so that a tape needs
        ; not carry them; the table lies above 8000h, where the I register makes no snow.
        LD HL, VECTORS
        LD DE, VECTORS + 1
        LD BC, 256
        LD (HL), VECTOR_BYTE
        LDIR
        LD HL, HANDLER
        LD (HL), 0FBh           ; EI
        INC HL
        LD (HL), 0EDh           ; RETI
        INC HL
        LD (HL), 4Dh
        LD A, VECTORS / 256
        LD I, A
        IM 2
        EI

show_views:
        LD HL, views
        LD E, (HL)
        INC HL
        LD D, (HL)
        INC HL                  ; DE = views left, HL = the first view
next_view:
        LD A, D
        OR E
        JR Z, show_views
        PUSH DE
        LD E, (HL)
        INC HL
        LD D, (HL)
        INC HL                  ; DE = the next view
        LD C, (HL)
        INC HL
        LD B, (HL)
        INC HL                  ; BC = records, HL = the first record
        PUSH DE
        PUSH HL
        PUSH BC
        CALL clear_screen
        HALT                    ; start drawing at the frame interrupt
        POP BC
        POP HL
        CALL draw_records
        CALL hold
        POP HL
        POP DE
        DEC DE
        JR next_view

; Clears the display file and sets every attribute to paper 7, ink 0.
clear_screen:
        LD HL, 4000h
        LD DE, 4001h
        LD BC, 17FFh
        LD (HL), L
        LDIR
        LD H, D
        LD L, E                 ; 5800h
        INC DE
        LD (HL), SCREEN_ATTRIBUTE
        LD BC, 2FFh
        LDIR
        RET

; Waits HOLD_FRAMES frames, or until a key goes down. A key that is already down when the hold
; starts (the one that ended the last view) counts only after it has been let go.
hold:
        CALL keys_down
        LD C, A                 ; C = the keys down at the last look
        LD B, HOLD_FRAMES
hold_frame:
        HALT
        CALL keys_down
        JR Z, keys_up
        INC C
        DEC C
        RET Z                   ; no key was down before: this one ends the hold
keys_up:
        LD C, A
        DJNZ hold_frame
        RET

; A = the key bits of all eight half rows (a set bit: a key down), Z when none.
keys_down:
        XOR A                   ; address lines 8-15 low: every half row
        IN A, (0FEh)
        CPL
        AND 1Fh
        RET

DRAW_ORG        EQU $
        INCLUDE "draw.asm"

views:
