; SPDX-License-Identifier: GPL-3.0-or-later
; The dungeon: a small game on vistrel's maze renderer. The corridor is drawn in a window of
; 20 x 16 character cells (columns 1 to 20, rows 2 to 17) beside a panel with a step counter,
; a compass, the key and a message line. A key lies in the maze; the door to the treasure
; opens to it; a monster walks toward the player after every move. The game brings its own
; interrupt mode 2 handler, which counts the frames, and reads the keyboard through port FEh,
; so it needs nothing of the ROM.
;
; Keys: Q or 7 a step forward, A or 6 a step back, O or 5 a turn left, P or 8 a turn right.
;
; The renderer and the views' data come from vistrel, written as an include file for this
; map and these pictures (see README.md):
;   vistrel --window 1,2,20,16 ... maze dungeon.txt maze.inc
; and the game uses what docs/maze.md lists: maze_x, maze_y, maze_facing, maze_map,
; maze_compose, maze_show, maze_reset and the map's constants.

GAME_ORG        equ 6000h       ; the renderer and its tables take most of the memory above it
VECTORS         equ 0FE00h      ; 257 bytes of VECTOR_BYTE, for any byte on the bus
VECTOR_BYTE     equ 0FDh
HANDLER         equ 0FDFDh      ; where the vector points: a jump to frame_handler
STACK_TOP       equ HANDLER     ; the stack grows down from the handler
maze_limit      equ 0FB00h      ; the renderer's tables end below the stack's 765 bytes

PANEL           equ 07h         ; the panel: white ink on black paper
TITLE           equ 46h         ; bright yellow on black
LIT             equ 57h         ; the compass's facing: bright white on red
BORDER          equ 0
WINDOW_COLUMN   equ 1
WINDOW_ROW      equ 2
WINDOW_WIDTH    equ 20
WINDOW_HEIGHT   equ 16
PANEL_COLUMN    equ 22

KEY_OBJECT      equ 'k'
MONSTER_OBJECT  equ 'm'
TREASURE_OBJECT equ 't'

        org GAME_ORG

start:
        di
        ld sp,STACK_TOP
        ld a,BORDER
        out (0FEh),a
        call set_up_interrupts
        call draw_screen
        call new_game
        call maze_reset
        ei
        call redraw

; Each frame: a key that went down since the last frame is a move; after it the monster
; moves, and the new view is composed and shown.
play:
        halt
        call read_keys
        or a
        jr z,play
        call move
        call monster_move
        call redraw
        jr play

; The view composed from where the player stands, shown from the next frame interrupt on
; (maze_show waits for it), then the panel.
redraw:
        call maze_compose
        call maze_show
        jp draw_panel

; The player's move for the key bits in A: bit 0 forward, 1 back, 2 left, 3 right.
move:
        rra
        jr c,step_forward
        rra
        jr c,step_back
        rra
        jr c,turn_left
turn_right:
        ld a,(maze_facing)
        inc a
        jr turned
turn_left:
        ld a,(maze_facing)
        dec a
turned:
        and 3
        ld (maze_facing),a
        ret
step_back:
        ld a,0FFh
        jr step
step_forward:
        ld a,1
; A step of A cells (1 or -1) along the facing: into an open cell, or onto the key or the
; treasure, which are taken; the door opens to the key; a wall or the monster stops it.
step:
        call cell_ahead         ; C = x, B = y
        call map_cell           ; HL = its byte
        ld a,(hl)
        or a
        jr z,walk
        cp KEY_OBJECT
        jr z,take_key
        cp TREASURE_OBJECT
        jr z,take_treasure
        cp maze_door
        jr z,at_door
        cp MONSTER_OBJECT
        ret nz                  ; a wall
; The monster, bumped into, flees to where it started (unless the player stands there or
; something else lies there), so that it cannot shut the player in for good.
        ld a,MESSAGE_MONSTER
        ld (message),a
        ld bc,(monster_home)    ; C = x, B = y
        ld a,(maze_x)
        cp c
        jr nz,monster_flees
        ld a,(maze_y)
        cp b
        ret z
monster_flees:
        push hl
        call map_cell
        pop de                  ; DE = the monster's cell
        ld a,(hl)
        or a
        ret nz
        ld (hl),MONSTER_OBJECT
        ld (de),a
        ld (monster_x),bc
        ret
take_key:
        ld (hl),0
        ld a,1
        ld (has_key),a
        ld a,MESSAGE_KEY
        ld (message),a
        jr walk
take_treasure:
        ld (hl),0
        ld a,MESSAGE_TREASURE
        ld (message),a
walk:
        ld a,c
        ld (maze_x),a
        ld a,b
        ld (maze_y),a
        ld hl,(steps)
        inc hl
        ld (steps),hl
        ret
at_door:
        ld a,(has_key)
        or a
        ld a,MESSAGE_LOCKED
        jr z,told
        ld (hl),0               ; the door opens
        ld a,MESSAGE_OPEN
told:
        ld (message),a
        ret

; C = x, B = y of the cell A steps ahead of the player (A = 1 or -1).
cell_ahead:
        ld e,a
        ld a,(maze_facing)
        add a,a
        ld hl,ahead
        add a,l
        ld l,a
        adc a,h
        sub l
        ld h,a
        ld a,(maze_x)
        bit 7,e
        jr nz,behind
        add a,(hl)
        ld c,a
        inc hl
        ld a,(maze_y)
        add a,(hl)
        ld b,a
        ret
behind:
        sub (hl)
        ld c,a
        inc hl
        ld a,(maze_y)
        sub (hl)
        ld b,a
        ret

; The steps of each facing in columns and rows: north, east, south, west.
ahead:  defb 0,-1, 1,0, 0,1, -1,0

; HL = the address of the map byte of the cell C = x, B = y (within the map).
map_cell:
        ld l,b
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl               ; 32 bytes a row
        ld a,l
        add a,c
        ld l,a
        ld de,maze_map
        add hl,de
        ret

; The monster goes one cell toward the player, along the longer way first, into an open
; cell only; beside the player it stays.
monster_move:
        ld a,(monster_x)
        inc a
        ret z                   ; no monster
        ld a,(maze_x)
        ld hl,monster_x
        sub (hl)
        ld d,a                  ; D = dx
        ld a,(maze_y)
        inc hl
        sub (hl)
        ld e,a                  ; E = dy
        ld a,d
        call magnitude
        ld b,a
        ld a,e
        call magnitude
        ld c,a
        add a,b
        cp 2
        ret c                   ; beside the player (or on it)
        ld a,c
        cp b
        jr nc,rows_first        ; |dy| >= |dx|: along the rows first
        call monster_along_x
        ret z
        jr monster_along_y
rows_first:
        call monster_along_y
        ret z
; Tries a step along x toward the player; Z when the monster moved.
monster_along_x:
        ld a,d
        or a
        jr z,not_moved
        ld a,(monster_x)
        bit 7,d
        jr z,x_plus
        dec a
        dec a
x_plus:
        inc a
        ld c,a
        ld a,(monster_y)
        ld b,a
        jr monster_to
monster_along_y:
        ld a,e
        or a
        jr z,not_moved
        ld a,(monster_y)
        bit 7,e
        jr z,y_plus
        dec a
        dec a
y_plus:
        inc a
        ld b,a
        ld a,(monster_x)
        ld c,a
; Moves the monster to C = x, B = y where that cell is open; Z when it moved.
monster_to:
        push de
        call map_cell
        pop de
        ld a,(hl)
        or a
        jr nz,not_moved
        ld (hl),MONSTER_OBJECT
        push bc
        ld bc,(monster_x)       ; C = x, B = y
        push hl
        call map_cell
        ld (hl),0
        pop hl
        pop bc
        ld (monster_x),bc
        xor a
        ret
not_moved:
        or 1
        ret

; A = |A|.
magnitude:
        bit 7,a
        ret z
        neg
        ret

; Where the map holds the monster, monster_x and monster_y; monster_x FFh for none. The
; player stands at the map's start, and has taken no step, holds no key.
new_game:
        ld a,maze_start_x
        ld (maze_x),a
        ld a,maze_start_y
        ld (maze_y),a
        ld a,maze_start_facing
        ld (maze_facing),a
        ld hl,0
        ld (steps),hl
        xor a
        ld (has_key),a
        ld (message),a
        ld (keys_held),a
        ld a,0FFh
        ld (monster_x),a
        ld b,0
find_row:
        ld c,0
find_cell:
        push bc
        call map_cell
        pop bc
        ld a,(hl)
        cp MONSTER_OBJECT
        jr nz,find_next
        ld (monster_x),bc
        ld (monster_home),bc
        ret
find_next:
        inc c
        ld a,c
        cp maze_map_width
        jr c,find_cell
        inc b
        ld a,b
        cp maze_map_height
        jr c,find_row
        ret

; The keys that went down since the last call, as bits: 0 forward (Q, 7), 1 back (A, 6), 2
; left (O, 5), 3 right (P, 8); only the first of them.
read_keys:
        ld e,0                  ; the keys held now
        ld bc,0FBFEh            ; Q W E R T
        in a,(c)
        rra
        jr c,no_q
        set 0,e
no_q:
        ld b,0FDh               ; A S D F G
        in a,(c)
        rra
        jr c,no_a
        set 1,e
no_a:
        ld b,0DFh               ; P O I U Y
        in a,(c)
        rra
        jr c,no_p
        set 3,e
no_p:
        rra
        jr c,no_o
        set 2,e
no_o:
        ld b,0F7h               ; 1 2 3 4 5
        in a,(c)
        bit 4,a
        jr nz,no_5
        set 2,e
no_5:
        ld b,0EFh               ; 0 9 8 7 6
        in a,(c)
        bit 2,a
        jr nz,no_8
        set 3,e
no_8:
        bit 3,a
        jr nz,no_7
        set 0,e
no_7:
        bit 4,a
        jr nz,no_6
        set 1,e
no_6:
        ld a,(keys_held)
        cpl
        and e                   ; down now, not before
        ld d,a
        ld a,e
        ld (keys_held),a
        ld a,d
        or a
        ret z
        ld b,a                  ; the lowest bit alone
        neg
        and b
        ret

; The interrupt mode 2 table and the handler's jump, made here so that a tape needs not
; carry them; interrupts stay off.
set_up_interrupts:
        ld hl,VECTORS
        ld de,VECTORS + 1
        ld bc,256
        ld (hl),VECTOR_BYTE
        ldir
        ld a,0C3h               ; JP frame_handler
        ld (HANDLER),a
        ld hl,frame_handler
        ld (HANDLER + 1),hl
        ld a,VECTORS / 256
        ld i,a
        im 2
        ret

; The game's own interrupt routine: it counts the frames.
frame_handler:
        push af
        push hl
        ld hl,(frames)
        inc hl
        ld (frames),hl
        ld a,h
        or l
        jr nz,counted
        ld hl,(frames + 2)
        inc hl
        ld (frames + 2),hl
counted:
        pop hl
        pop af
        ei
        reti

; The whole screen: black, the window's frame, the window in the maze's open colours, the
; panel's fixed words.
draw_screen:
        ld hl,4000h
        ld de,4001h
        ld bc,17FFh
        ld (hl),0
        ldir
        ld hl,5800h
        ld de,5801h
        ld bc,2FFh
        ld (hl),PANEL
        ldir
        ; The window's cells in the open attribute, row by row.
        ld b,WINDOW_HEIGHT
        ld hl,5800h + 32 * WINDOW_ROW + WINDOW_COLUMN
window_row:
        push bc
        push hl
        ld b,WINDOW_WIDTH
window_cell:
        ld (hl),maze_open_attribute
        inc hl
        djnz window_cell
        pop hl
        ld bc,32
        add hl,bc
        pop bc
        djnz window_row
        ; The frame: the pixel lines just outside the window.
        ld hl,4720h + WINDOW_COLUMN     ; row 1, its last line
        ld b,WINDOW_WIDTH
frame_top:
        ld (hl),0FFh
        inc hl
        djnz frame_top
        ld hl,5040h + WINDOW_COLUMN     ; row 18, its first line
        ld b,WINDOW_WIDTH
frame_bottom:
        ld (hl),0FFh
        inc hl
        djnz frame_bottom
        ld d,WINDOW_ROW
frame_sides:
        ld e,WINDOW_COLUMN - 1
        ld a,01h
        call fill_cell
        ld e,WINDOW_COLUMN + WINDOW_WIDTH
        ld a,80h
        call fill_cell
        inc d
        ld a,d
        cp WINDOW_ROW + WINDOW_HEIGHT
        jr c,frame_sides
        ; The words.
        ld hl,fixed_words
next_words:
        ld d,(hl)
        inc hl
        ld e,(hl)
        inc hl
        ld a,(hl)               ; the attribute of the words
        inc hl
        or a
        ret z
        ld (print_attribute),a
        call print_at
        jr next_words

; Per text: DEFB row, column, attribute (0 ends the list), the text, 0.
fixed_words:
        defb 1, PANEL_COLUMN + 1, TITLE
        defm "DUNGEON"
        defb 0
        defb 3, PANEL_COLUMN + 1, PANEL
        defm "STEPS"
        defb 0
        defb 6, PANEL_COLUMN + 1, PANEL
        defm "FACING"
        defb 0
        defb 7, PANEL_COLUMN + 4, PANEL
        defm "N"
        defb 0
        defb 8, PANEL_COLUMN + 3, PANEL
        defm "W E"
        defb 0
        defb 9, PANEL_COLUMN + 4, PANEL
        defm "S"
        defb 0
        defb 11, PANEL_COLUMN + 1, PANEL
        defm "KEY"
        defb 0
        defb 20, PANEL_COLUMN, PANEL
        defm "Q A: MOVE"
        defb 0
        defb 21, PANEL_COLUMN, PANEL
        defm "O P: TURN"
        defb 0
        defb 0, 0, 0

; The panel's changing part: the steps, the compass's facing, the key, the message.
draw_panel:
        ld a,PANEL
        ld (print_attribute),a
        ld hl,(steps)
        ld de,4 * 256 + PANEL_COLUMN + 1
        call print_number
        ; The compass: the four letters plain, the one of the facing lit.
        ld hl,compass_cells
        ld a,(maze_facing)
        ld b,4
        ld c,0
compass_letter:
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,(maze_facing)
        cp c
        ld a,PANEL
        jr nz,compass_plain
        ld a,LIT
compass_plain:
        ld (de),a
        inc c
        djnz compass_letter
        ; The needle, the way the player faces.
        ld a,(maze_facing)
        ld e,a
        ld d,0
        ld hl,needles
        add hl,de
        add hl,de
        ld de,8 * 256 + PANEL_COLUMN + 4
        call print_at
        ; The key.
        ld a,(has_key)
        or a
        ld hl,text_no_key
        jr z,key_shown
        ld hl,text_key
key_shown:
        ld de,11 * 256 + PANEL_COLUMN + 5
        call print_at
        ; The message.
        ld a,(message)
        add a,a
        ld e,a
        ld d,0
        ld hl,messages
        add hl,de
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ld de,13 * 256 + PANEL_COLUMN
        jp print_at

; The attributes of the compass's letters N, E, S, W.
compass_cells:
        defw 5800h + 7 * 32 + PANEL_COLUMN + 4
        defw 5800h + 8 * 32 + PANEL_COLUMN + 5
        defw 5800h + 9 * 32 + PANEL_COLUMN + 4
        defw 5800h + 8 * 32 + PANEL_COLUMN + 3

needles:        defm "^"
                defb 0
                defm ">"
                defb 0
                defm "v"
                defb 0
                defm "<"
                defb 0
text_key:       defm "~"
                defb 0
text_no_key:    defm "-"
                defb 0

MESSAGE_FIND     equ 0
MESSAGE_KEY      equ 1
MESSAGE_LOCKED   equ 2
MESSAGE_OPEN     equ 3
MESSAGE_MONSTER  equ 4
MESSAGE_TREASURE equ 5
messages:
        defw message_find, message_key, message_locked, message_open, message_monster
        defw message_treasure
message_find:     defm "FIND A KEY"
                  defb 0
message_key:      defm "GOT A KEY!"
                  defb 0
message_locked:   defm "IT IS SHUT"
                  defb 0
message_open:     defm "IT OPENS! "
                  defb 0
message_monster:  defm "A MONSTER!"
                  defb 0
message_treasure: defm "TREASURE! "
                  defb 0

; HL as five decimal digits at row D, column E.
print_number:
        push de
        ld de,digits
        ld bc,-10000
        call digit
        ld bc,-1000
        call digit
        ld bc,-100
        call digit
        ld bc,-10
        call digit
        ld a,l
        add a,'0'
        ld (de),a
        pop de
        ld hl,digits
        jr print_at
digit:
        ld a,'0' - 1
digit_count:
        inc a
        add hl,bc
        jr c,digit_count
        sbc hl,bc
        ld (de),a
        inc de
        ret
digits: defm "00000"
        defb 0

; The text at HL (ended by 0) at row D, column E in print_attribute, each character in its
; place in the font (one that the font lacks as a space); HL ends after the text.
print_at:
        ld a,(hl)
        inc hl
        or a
        ret z
        push hl
        push de
        ld hl,font_order
        ld c,0
find_glyph:
        cp (hl)
        jr z,glyph_found
        inc hl
        inc c
        ld b,a
        ld a,(hl)
        or a
        ld a,b
        jr nz,find_glyph
        ld c,0                  ; not in the font: a space
glyph_found:
        ld l,c
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        ld bc,font_glyphs
        add hl,bc
        pop de
        push de
        call cell_address
        ld b,8
glyph_line:
        ld a,(hl)
        ld (de),a
        inc hl
        inc d
        djnz glyph_line
        pop de
        call attribute_address
        ld a,(print_attribute)
        ld (hl),a
        inc e
        pop hl
        jr print_at

; HL = the attribute's address of the cell at row D, column E.
attribute_address:
        ld a,d
        rrca
        rrca
        rrca
        ld l,a
        and 3
        add a,58h
        ld h,a
        ld a,l
        and 0E0h
        or e
        ld l,a
        ret

; A in every line of the cell at row D, column E.
fill_cell:
        push de
        call cell_address
        ld b,8
fill_line:
        ld (de),a
        inc d
        djnz fill_line
        pop de
        ret

; DE = the display address of the top line of the cell at row D, column E.
cell_address:
        push af
        ld a,d
        and 7
        rrca
        rrca
        rrca
        or e
        ld e,a
        ld a,d
        and 18h
        or 40h
        ld d,a
        pop af
        ret

        include "font.asm"

; The game's state.
frames:         defw 0, 0       ; the frame interrupts since the start, 32 bits
steps:          defw 0
has_key:        defb 0
message:        defb 0
print_attribute: defb PANEL
keys_held:      defb 0
monster_x:      defb 0          ; FFh: no monster
monster_y:      defb 0
monster_home:   defb 0, 0       ; where it started: x, y

        include "maze.inc"

        end start
