; SPDX-License-Identifier: GPL-3.0-or-later WITH AdditionRef-Vistrel-output-exception
; Copyright (C) 2026 Vistrel developers.
; Part of Vistrel, under the GNU General Public License, version 3 or any later version,
; with the Vistrel Output Exception (LICENSE.exception), an additional permission under
; section 7: you may use, change and distribute this routine, and whatever Vistrel writes
; with it, in a game or any other work, under terms of your choice.
;
; The maze: a first-person view of a map of walls, drawn from solid face views, that the keys
; walk through. Q or 7 steps forward, A or 6 back, O or 5 turns left, P or 8 turns right; a
; step into a wall does not move and flashes the border. It needs nothing of the ROM (its own
; interrupt mode 2 handler, the keyboard read through port FEh), so it runs under any 48K ROM.
;
; The screen is a grid of character cells, and what a cell shows depends only on the map bytes
; of the blocks around the player (0 open, else the face of the wall). The views' data, which
; vistrel writes after this code (maze_data), has worked out beforehand what each cell shows for
; its near blocks, and groups the cells that are decided by the same tests; the far blocks,
; whose small faces would make too many outcomes to hold, are composed here from their faces'
; bytes. Drawing a view is two steps:
;   maze_compose  finds the map bytes of the blocks, walks each group's decision, lists the
;                 groups whose outcome changed since the last view, and composes from their far
;                 layers the cells that the near blocks leave partly open (all off the screen);
;   maze_show     copies the listed cells' bytes (and attributes) to the screen, from the top
;                 of the screen down behind the beam, from the next frame interrupt on.
;
; The views' data (maze_data):
;   the header below: the map's size and start, the rows of blocks, the attributes, the number
;     of groups and the tables' addresses;
;   compose_groups: code, one part per group of cells, that tests the group's blocks (their map
;     bytes at BLOCKS); before a band's first group, HL = the band's time and a call of
;     band_mark; leaves BC = the outcome's record, and with HL = where the group's last
;     outcome is kept (in lasts) calls group_tail, which puts BC on the show list at DE when it
;     is another; after the groups of a band of rows with far cells, HL = the band's far groups
;     and a call of compose_far; a RET at the end;
;   the map: a byte per cell, 32 to a row, 0 open, else the face of its wall;
;   the rows of blocks: per row DEFB its depth, its first column (both signed), its columns;
;   the patterns: eight bytes each, at addresses divisible by 8;
;   the outcomes' records, each at an even address: DEFB its inline cells, shared cells,
;     paper cells, and the most time that its show takes (bit 7 clear: in units of 32
;     T-states, else bits 0 to 6 in units of 512; at the least it takes half of that); per paper cell DEFW its screen address; per inline cell DEFW its address and DEFB
;     its eight bytes; per shared cell DEFW its address and its pattern. A record of a group
;     with far cells has in the word before it its partial cells (0: none): per cell DEFW the
;     far cell, what the near layers draw in it and what they cover (patterns; 0 and 0 for
;     nothing), a 0 word ending them;
;   the far cells, each at an odd address and a record of one cell for the show: DEFW its
;     address, DEFS 8 (the bytes that compose_far makes), then its far layers, nearest first:
;     DEFB the block and the map byte that draws the layer (bit 7: it covers all of the cell),
;     DEFW its ink and, where it covers part of the cell, its coverage; DEFB 0 ending them;
;   per band with far cells, its far groups: DEFW where each one's last outcome is kept, 0.
; In the variant with MAZE_ATTRIBUTES, bits 0 to 2 and 5 of the high byte of a cell's address
; hold the index of its attribute among the 40 bytes at ATTRIBUTE_VALUES (copied there at the
; start from the header's table), which the show writes with the cell's bytes.
; After the data, not part of the program's bytes: lasts (per group its last outcome's record
; and the view that it came in, 3 bytes) and the show list (a word per group and per far cell,
; and the ending 0).
;
; Assembled with MAZE_128 = 1 (maze_128k.asm), it is the program for a 128K: the tables, the
; stack and BLOCKS lie below 0C000h, and the groups' code and data in the banks paged in there.
; compose_groups pages in each bank with compose_bank, which puts the bank on the show list (a
; word 0080h + bank), and calls its groups; each group with far cells composes them itself. A
; view is composed and shown into screen 5 while screen 7 is shown; then, at a frame interrupt,
; screen 5 is shown, copied to screen 7, and screen 7 shown again: no frame shows two views.

; The walkable program's own parts stand under MAZE_PROGRAM; the renderer that a game includes
; (vistrel's maze include file) is the rest, its memory placed after its data.
MAZE_PROGRAM    equ 1
        if MAZE_PROGRAM
MAZE_ORG        equ 8000h       ; above the memory that the display slows down
STACK_TOP       equ HANDLER     ; the stack grows down from the handler (spectrum_start.asm)
; On a 128K the top 16K is where the views' banks come in, so the tables lie below it.
BLOCKS_128K     equ 0BF00h
MAZE_END_128K   equ 0BD00h
        if MAZE_128
TABLES_PAGE     equ 0BDh        ; the handler at 0BDBDh, the vectors at 0BE00h
BLOCKS          equ BLOCKS_128K
MAZE_END        equ MAZE_END_128K
        else
BLOCKS          equ 0FF00h      ; the map byte of block n at BLOCKS + n (1 to 254), after the
                                ; vector table (spectrum_start.asm), whose last byte is at 0FF00h
MAZE_END        equ 0FD00h      ; the program and its tables end below the stack
        endif
blocks_at       equ BLOCKS      ; (as the build's table of the variants names them)
tables_limit    equ MAZE_END
ATTRIBUTE_VALUES equ MAZE_END   ; the attribute of each index, below the stack
PAGING_PORT     equ 7FFDh       ; 128K: bits 0 to 2 the bank at 0C000h, bit 3 screen 7 shown
SHOW_SCREEN_7   equ 8
BANK_7          equ 7
BORDER          equ 7
BUMP_BORDER     equ 2           ; red while a step into a wall is refused
BUMP_FRAMES     equ 4
        endif
ATTRIBUTE_INDEX equ 27h         ; the bits of an address's high byte that hold its attribute

; C = x, B = y moved by the vector at IX + at (x, then y), and back.
add_vector macro at
        ld a,c
        add a,(ix+at)
        ld c,a
        ld a,b
        add a,(ix+at+1)
        ld b,a
        endm
sub_vector macro at
        ld a,c
        sub (ix+at)
        ld c,a
        ld a,b
        sub (ix+at+1)
        ld b,a
        endm

        if MAZE_PROGRAM
        org MAZE_ORG
        endif

; The entries a game calls, and the player, at the same addresses in every variant.
        if MAZE_PROGRAM
start:
        jp start_up
        endif
maze_compose:
        jp compose_view
maze_show:
        jp show_view
maze_reset:
        jp reset_view
; The player: the cell and the facing (0 north, 1 east, 2 south, 3 west).
maze_x:         defb 0
maze_y:         defb 0
maze_facing:    defb 0
; The frame interrupts taken since the start, counted by the program's own handler.
maze_frames:    defw 0

        if MAZE_PROGRAM
start_up:
        di
        ld sp,STACK_TOP
        if MAZE_128
        xor a                   ; screen 5 shown while the start sets up both
        ld (shown_screen),a
        call page_bank
        endif
        ld a,BORDER
        out (0FEh),a
        call set_up_interrupts
        ld a,0C3h               ; the handler: a jump to frame_interrupt
        ld (HANDLER),a
        ld hl,frame_interrupt
        ld (HANDLER + 1),hl
        call clear_screen
        ld a,(open_attribute)   ; where no wall shows
        ld hl,5800h
        ld de,5801h
        ld bc,2FFh
        ld (hl),a
        ldir
        call set_up_attributes
        if MAZE_128
        call start_screens
        endif
        ld hl,(map_start)
        ld (maze_x),hl          ; maze_x, maze_y
        ld a,(map_start + 2)
        ld (maze_facing),a
        ei
        call maze_reset
        call redraw
        xor a
        ld (keys_held),a

; Each frame: a key that went down since the last frame moves the player, and the new view
; is composed and shown.
walk:
        halt
        call read_keys
        rra
        jr c,step_forward
        rra
        jr c,step_back
        rra
        jr c,turn_left
        rra
        jr nc,walk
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
        call redraw
        jr walk
step_back:
        ld a,0FFh               ; one step behind
        jr step
step_forward:
        ld a,1
step:
        call cell_ahead
        call wall_at
        jr nz,bump
        ld (maze_x),bc          ; B = y, C = x: maze_x, then maze_y
        call redraw
        jr walk
bump:
        ld a,BUMP_BORDER
        out (0FEh),a
        ld b,BUMP_FRAMES
bump_frame:
        halt
        djnz bump_frame
        ld a,BORDER
        out (0FEh),a
        jr walk

        if MAZE_128
; Composes the view from the player's cell into screen 5 while screen 7 shows the last one,
; shows screen 5 from the next frame interrupt on, then makes screen 7 its copy and shows it
; again: the screens are the same by then, so the frame that the beam draws meanwhile is whole.
redraw:
        call maze_compose
        call maze_show
        halt
        xor a
        call show_screen
        call copy_screen
        ld a,SHOW_SCREEN_7
        jp show_screen
        else
; Composes the view from the player's cell and shows it from the next frame interrupt on.
redraw:
        call maze_compose
        jp maze_show
        endif

; The frame interrupt: counts the frame. The show's clock counts on its time: 106 T-states from
; the interrupt to the instruction after the HALT that waited for it.
frame_interrupt:
        push hl
        ld hl,(maze_frames)
        inc hl
        ld (maze_frames),hl
        pop hl
        ei
        reti

        if defined MAZE_KEY_SCRIPT
; The recording build (scripts/maze-screenshot) takes its keys from a script instead of the
; keyboard: pairs of bytes from MAZE_KEY_SCRIPT on, the frames to wait and then the keys
; that go down (bits as below); 0, 0 ends it. Only that build reads the script.
read_keys:
        ld hl,(key_script_at)
        ld a,(hl)
        or a
        jr z,script_keys
        dec (hl)                ; a frame more waited
        xor a
        ret
script_keys:
        inc hl
        or (hl)
        ret z                   ; the end: no key from then on
        inc hl
        ld (key_script_at),hl
        ret
key_script_at:  defw MAZE_KEY_SCRIPT
        else
; A = the keys that went down since the last call: bit 0 forward (Q, 7), bit 1 back (A, 6),
; bit 2 left (O, 5), bit 3 right (P, 8).
read_keys:
        ld hl,walk_keys
        ld c,0
read_key:
        ld a,(hl)               ; the key's half row, 0 at the end
        or a
        jr z,read_keys_down
        inc hl
        in a,(0FEh)             ; the half row: a bit low for a key down
        cpl
        and (hl)
        inc hl
        jr z,read_key_up
        ld a,c
        or (hl)
        ld c,a
read_key_up:
        inc hl
        jr read_key
read_keys_down:
        ld a,(keys_held)        ; C = the keys down now
        cpl
        and c
        ld b,a
        ld a,c
        ld (keys_held),a
        ld a,b
        ret

; The keys of the walk: the address byte of the key's half row, its bit there, and the bit of
; its move.
walk_keys:
        defb 0FBh, 01h, 1       ; Q forward
        defb 0EFh, 08h, 1       ; 7
        defb 0FDh, 01h, 2       ; A back
        defb 0EFh, 10h, 2       ; 6
        defb 0DFh, 02h, 4       ; O left
        defb 0F7h, 10h, 4       ; 5
        defb 0DFh, 01h, 8       ; P right
        defb 0EFh, 04h, 8       ; 8
        defb 0
        endif
        endif  ; MAZE_PROGRAM

; C = x, B = y of the cell A steps ahead of the player (A may be negative). Changes A, DE, IX.
cell_ahead:
        ld e,a
        call facing_vector
        ld a,(maze_x)
        ld c,a
        ld a,(maze_y)
        ld b,a
cell_ahead_step:
        ld a,e
        or a
        ret z
        jp m,cell_behind_step
        add_vector 0
        dec e
        jr cell_ahead_step
cell_behind_step:
        sub_vector 0
        inc e
        jr cell_ahead_step

; IX = the vector of the player's facing: x and y ahead, x and y to the right.
facing_vector:
        ld a,(maze_facing)
        add a,a
        add a,a
        ld ix,facing_vectors
        push de
        ld e,a
        ld d,0
        add ix,de
        pop de
        ret

facing_vectors:
        defb 0, 0FFh, 1, 0      ; north: ahead is up, right is east
        defb 1, 0, 0, 1         ; east
        defb 0, 1, 0FFh, 0      ; south
        defb 0FFh, 0, 0, 0FFh   ; west

; A = the map's byte of the cell C = x, B = y (signed), 1 outside the map; NZ for a wall.
; Changes HL and DE.
wall_at:
        ld a,(map_width)
        dec a
        cp c
        jr c,wall_outside       ; x < 0 reads as above 127, beyond any width
        ld a,(map_height)
        dec a
        cp b
        jr c,wall_outside
        ld l,b
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld a,l
        or c
        ld l,a
        ld de,(map_address)
        add hl,de
        ld a,(hl)
        or a
        ret
wall_outside:
        ld a,1
        or a
        ret

; Fills BLOCKS with the map bytes of the blocks, row by row as the header's rows give them
; (each the depth, the first column and the number of columns; the first two signed), each
; row's columns from its first to the right.
find_walls:
        ld a,(row_count)
        or a
        ret z
        ld (rows_left),a
        ld hl,(rows_address)
        ld (row_at),hl
        ld iy,BLOCKS + 1
find_walls_row:
        ld hl,(row_at)
        ld a,(hl)               ; the depth
        call cell_ahead         ; C, B = the row's cell straight ahead, IX = the vectors
        ld hl,(row_at)
        inc hl
        ld e,(hl)               ; the first column
        inc hl
        ld a,(hl)
        ld (columns_left),a
        inc hl
        ld (row_at),hl
        ld a,e
        or a
        jr z,find_walls_column
        jp p,find_walls_right
find_walls_left:
        sub_vector 2            ; a column left
        inc e
        jr nz,find_walls_left
        jr find_walls_column
find_walls_right:
        add_vector 2            ; a column right
        dec e
        jr nz,find_walls_right
find_walls_column:
        call wall_at
        ld (iy+0),a
        inc iy
        add_vector 2
        ld hl,columns_left
        dec (hl)
        jr nz,find_walls_column
        ld hl,rows_left
        dec (hl)
        jr nz,find_walls_row
        ret

; Forgets the view on the screen, so that the next maze_show draws every cell: for a clear
; screen, or one that something else has drawn on. Changes AF, BC, DE, HL.
reset_view:
        ld hl,(group_count)
        ld d,h
        ld e,l
        add hl,hl
        add hl,de               ; 3 bytes a group
        ld b,h
        ld c,l
        ld a,b
        or c
        ret z
        ld hl,(lasts_address)
        ld (hl),0
        dec bc
        ld a,b
        or c
        ret z
        ld d,h
        ld e,l
        inc de
        ldir
        ret

; The end of a group's code: BC = its outcome's record, HL = where its last outcome is kept
; (the record, then the view it came in); when the two records are not the same, BC becomes
; the last outcome and goes onto the show list at DE.
group_tail:
        ld a,(hl)
        cp c
        jr nz,group_changed
        inc hl
        ld a,(hl)
        cp b
        ret z
        dec hl
group_changed:
        ld (hl),c
        inc hl
        ld (hl),b
        inc hl
        ld a,(view_count)
        ld (hl),a
        ex de,hl
        ld (hl),c
        inc hl
        ld (hl),b
        inc hl
        ex de,hl
        ret

; A band's mark onto the show list at DE: HL = the time after the frame interrupt, in units
; of 4 T-states, after which the beam has drawn the band's last line.
band_mark:
        ex de,hl
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ex de,hl
        ret

; Composes the view from maze_x, maze_y facing maze_facing: the show list of every group of
; cells whose outcome changed, and of every cell composed from its far layers. Changes every
; register but SP, alternates, IX and IY included.
compose_view:
        ld hl,view_count
        inc (hl)
        call find_walls
        ld de,(show_list_address)
        call compose_groups
        xor a                   ; the list ends with 0
        ld (de),a
        inc de
        ld (de),a
        ret

; A far layer's line under what the cell shows: HL = the line of composed_coverage, DE = the
; layer's ink, BC = its coverage; the layer inks where nothing covers the line yet. The
; patterns lie at addresses divisible by 8, composed_ink 8 bytes before composed_coverage at
; an address divisible by 16.
draw_under_line macro
        ld a,(hl)               ; what is covered
        cpl
        ex de,hl
        and (hl)                ; the layer's ink where nothing covers it
        inc l
        ex de,hl
        res 3,l                 ; composed_ink
        or (hl)
        ld (hl),a
        set 3,l
        ld a,(bc)
        or (hl)
        ld (hl),a
        inc l
        inc c
        endm

; Composes the cells of a band that its groups' outcomes leave partly open, from their far
; layers: HL = the band's far groups (a word each, where the group's last outcome is kept; 0
; ends them), DE = the end of the show list, which each composed cell's record is appended to.
compose_far:
        ld (show_at),de
compose_far_group:
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,d
        or e
        jr z,compose_far_done
        push hl
        ex de,hl
        ld e,(hl)               ; the group's outcome
        inc hl
        ld d,(hl)
        inc hl
        ld a,(view_count)       ; whether it came in this view, and its records were shown
        sub (hl)
        ld (group_kept),a
        ex de,hl
        dec hl                  ; its partial cells, in the word before it (0: none)
        ld d,(hl)
        dec hl
        ld e,(hl)
        ex de,hl
        ld a,h
        or l
        jr z,compose_far_next
compose_far_cell:
        ld e,(hl)               ; DE = the far cell, 0 at the end
        inc hl
        ld d,(hl)
        inc hl
        ld a,d
        or e
        jr z,compose_far_next
        ld (far_cell_at),de
        ld e,(hl)               ; what the near layers have drawn and what they cover, as
        inc hl                  ; patterns (0: nothing)
        ld d,(hl)
        inc hl
        ld (state_ink),de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (state_coverage),de
        push hl
        call compose_cell
        pop hl
        jr compose_far_cell
compose_far_next:
        pop hl
        jr compose_far_group
compose_far_done:
        ld de,(show_at)
        ret

; Composes the far cell at far_cell_at from its far layers, nearest first, under what
; state_ink and state_coverage point to (0: nothing drawn), into its record, and appends the
; record to the show list at show_at. Until two layers meet in the cell, the state is the
; layers' own patterns; where they meet, composed_ink and composed_coverage.
compose_cell:
        xor a
        ld (in_buffers),a
        ld hl,(far_cell_at)
        ld bc,10                ; its layers
        add hl,bc
        ld b,BLOCKS / 256
compose_layer:
        ld c,(hl)               ; the layer's block, 0 at the end
        inc c
        dec c
        jp z,compose_end
        inc hl
        ld a,(bc)               ; the block's map byte
        xor (hl)                ; the layer's (bit 7: it covers all of the cell)
        inc hl
        add a,a                 ; Z: drawn, then C: all of the cell; else C: all of it too
        jr z,compose_drawn
        inc hl                  ; past its ink
        inc hl
        jr c,compose_layer
        inc hl                  ; and its coverage
        inc hl
        jr compose_layer
compose_drawn:
        push af                 ; C: it covers all of the cell
        ld e,(hl)               ; DE = its ink
        inc hl
        ld d,(hl)
        inc hl
        ld a,(state_coverage + 1)
        or a
        jr nz,compose_merge
        pop af
        ld (state_ink),de       ; nothing drawn yet: the layer is what the cell shows
        jp c,compose_end        ; all of it
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (state_coverage),de
        jr compose_layer
compose_merge:
        push hl
        ld a,(in_buffers)       ; the state into the buffers, once
        or a
        jr nz,compose_under
        inc a
        ld (in_buffers),a
        push de
        ld hl,(state_ink)
        ld de,composed_ink
        rept 8
        ldi
        endm
        ld hl,(state_coverage)
        rept 8
        ldi
        endm
        ld hl,composed_ink
        ld (state_ink),hl
        ld hl,composed_coverage
        ld (state_coverage),hl
        pop de
compose_under:
        pop hl
        pop af
        jp c,compose_whole
        ld c,(hl)               ; BC = its coverage
        inc hl
        ld b,(hl)
        inc hl
        push hl
        ld hl,composed_coverage
        rept 8
        draw_under_line
        endm
        ld hl,composed_coverage ; all covered: nothing farther can show
        ld a,(hl)
        rept 7
        inc l
        and (hl)
        endm
        pop hl
        inc a
        jp z,compose_end
        ld b,BLOCKS / 256
        jp compose_layer
compose_whole:
        ld hl,composed_coverage
        rept 8
        ld a,(hl)
        cpl
        ex de,hl
        and (hl)
        inc l
        ex de,hl
        res 3,l
        or (hl)
        ld (hl),a
        set 3,l
        inc l
        endm
compose_end:
        ld de,(far_cell_at)     ; the cell's bytes into its record
        inc de
        inc de
        ld hl,(state_ink)
        ld a,h
        or l
        jr z,compose_paper
        ld a,(group_kept)       ; where the group's records have not been shown, a cell the
        or a                    ; same as before needs no showing
        jr z,compose_copy
        push de
        push hl
        rept 7
        ld a,(de)
        cp (hl)
        jr nz,compose_other
        inc de
        inc l                   ; (a pattern, or composed_ink)
        endm
        ld a,(de)
        cp (hl)
        jr nz,compose_other
        pop hl
        pop de
        if MAZE_ATTRIBUTES
        ld hl,(far_cell_at)     ; and where its attribute is the same
        inc hl
        ld a,(hl)
        and ATTRIBUTE_INDEX
        ld hl,wall_index
        cp (hl)
        ret z
        jr compose_copy
        else
        ret
        endif
compose_other:
        pop hl
        pop de
compose_copy:
        rept 8
        ldi
        endm
        if MAZE_ATTRIBUTES
        ld a,(wall_index)       ; a wall shows
        jr compose_attribute
        else
        jr compose_listed
        endif
compose_paper:
        ex de,hl
        ld a,(group_kept)       ; already paper, where the records were not shown
        or a
        jr z,compose_clear
        xor a
        push hl
        rept 7
        or (hl)
        inc hl
        endm
        or (hl)
        pop hl
        or a
        jr nz,compose_clear
        if MAZE_ATTRIBUTES
        push hl
        ld hl,(far_cell_at)
        inc hl
        ld a,(hl)
        and ATTRIBUTE_INDEX
        ld hl,open_index
        cp (hl)
        pop hl
        ret z
        else
        ret
        endif
compose_clear:
        xor a
        rept 8
        ld (hl),a
        inc hl
        endm
        if MAZE_ATTRIBUTES
        ld a,(open_index)
compose_attribute:
        ld hl,(far_cell_at)
        inc hl                  ; the address's high byte
        ld c,a
        ld a,(hl)
        and ATTRIBUTE_INDEX XOR 0FFh
        or c
        ld (hl),a
        endif
compose_listed:
        ld hl,(show_at)         ; onto the show list
        ld de,(far_cell_at)
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld (show_at),hl
        ret

; HL = a cell's screen address, with its attribute index where attributes are written: C
; takes the index, HL keeps the address.
take_index macro index
        if MAZE_ATTRIBUTES
        ld a,h
        and ATTRIBUTE_INDEX
        ld index,a
        xor h
        ld h,a
        endif
        endm
; The cell's attribute written, where attributes are: H = its address's high byte on its last
; line, `index` its attribute's index. Changes A, DE.
put_attribute macro index
        if MAZE_ATTRIBUTES
        ld a,h
        rrca
        rrca
        rrca
        and 3
        or 58h
        ld h,a
        ld e,index
        ld d,ATTRIBUTE_VALUES / 256
        ld a,(de)
        ld (hl),a
        endif
        endm

; The show's clock, in units of 2 T-states from the frame interrupt that the show waits for:
; IX the least time that it can be (the costs without the display's contention), IY the time
; left to SHOW_LIMIT after the most that it can be (with the most contention). Every entry of
; the show list adds its costs: a record the byte after its counts, a far cell FAR_LEAST and
; FAR_MOST, a band's mark MARK_LEAST and MARK_MOST. An entry that might end after
; SHOW_LIMIT waits for the next frame interrupt with the interrupts on, so that none is lost.
        if MAZE_128
SHOW_LIMIT      equ 35254       ; (70908 - 400) / 2: a 128K's frame is longer
        else
SHOW_LIMIT      equ 34744       ; (69888 - 400) / 2: time enough for the EI and the HALT
        endif
START_LEAST     equ 79          ; the first entry starts 158 to 174 T after the interrupt
START_MOST      equ 87
AFTER_INTERRUPT equ 30000       ; the least time after an interrupt in the show: past every
                                ; band's mark of the frame before
RESUMED_MOST    equ 93          ; from the interrupt to where the show goes on, 186 T
WAIT_STEP       equ 40          ; a step of the wait for the beam, 80 T
MARK_LEAST      equ 88          ; a band's mark, the wait's steps aside: 176 to 274 T
MARK_MOST       equ 137
        if MAZE_ATTRIBUTES
FAR_LEAST       equ 185         ; a far cell: 370 T, 114 more at the most
FAR_MOST        equ 242
        else
FAR_LEAST       equ 144         ; 288 T, 108 more at the most
FAR_MOST        equ 198
        endif

; Waits for the next frame interrupt with the interrupts on, then goes on with them off, the
; clock counting from the interrupt; `most` = the negative most time of the entry going on.
wait_interrupt macro most
        ld sp,(show_stack)
        ei
        halt
        di
        ld ix,AFTER_INTERRUPT
        ld iy,SHOW_LIMIT - RESUMED_MOST
        add iy,most
        endm

; A band's mark: the time, in units of 4 T-states from the interrupt, after which the beam has
; drawn the band's last line. Where entries of the band follow, the show waits until then.
show_mark:
        if MAZE_128
        ld a,e                  ; 0: the end; else (bit 7 set) the bank of the entries after it
        or a
        jp z,show_done
        ld sp,(show_stack)      ; off the record that the stack pointer read, to call
        call page_bank
        jr show_mark_empty
        else
        or a
        jp z,show_done
        endif
        inc hl                  ; the next entry: none of the band where it is a mark or the end
        ld a,(hl)
        dec hl
        cp 60h
        jr c,show_mark_empty
        ex de,hl
        add hl,hl               ; in units of 2 T-states
        ld sp,(show_stack)      ; off the record that the stack pointer read
        push ix
        pop bc
        or a
        sbc hl,bc
        jr c,show_mark_passed
        jr z,show_mark_passed
show_wait:
        ld bc,WAIT_STEP
        add ix,bc
        ld bc,-WAIT_STEP
        add iy,bc
        jr nc,show_wait_late
        add hl,bc               ; carry: another step
        jr c,show_wait
show_waited:
show_mark_passed:
        ex de,hl
show_mark_empty:
        ld bc,MARK_LEAST
        add ix,bc
        ld bc,-MARK_MOST
        add iy,bc
        jr nc,show_mark_late
        exx
        jp show_record
show_wait_late:
        ex de,hl
show_mark_late:
        wait_interrupt bc
        exx
        jp show_record

; Copies the records of the show list to the screen, behind the beam: it waits for the next
; frame interrupt, and starts each band of rows once the beam has drawn the band's last line
; (the band's mark on the list says when), so that the frame of the interrupt shows the old view
; and the next frame the new one, when the layout finds that the most time the records take
; lets them end before the beam draws them again. The interrupts are off while it copies (the
; stack pointer reads the cells) but never when a frame interrupt comes, and on when it
; returns. Changes every register but SP, alternates, IX and IY included.
show_view:
        ld (show_stack),sp
        ei
        halt
        di
        ld ix,START_LEAST
        ld iy,SHOW_LIMIT - START_MOST
        ld hl,(show_list_address)
        exx
show_record:
        exx
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,d
        cp 60h                  ; a mark or the end, below every record
        jr c,show_mark
        ex de,hl
        ld sp,hl
        ex de,hl
        ld a,e
        exx
        rra
        jp c,show_far_cell      ; a far cell's record lies at an odd address
        pop bc                  ; C = inline cells, B = shared cells
        ld (show_counts),bc
        pop de                  ; E = paper cells, D = the most time
        ld a,e
        ld (show_counts + 2),a
        ld a,d                  ; bit 7 clear: in units of 32 T-states, else of 512
        add a,a
        ld l,a
        ld h,0
        jr c,show_record_long
        add hl,hl
        add hl,hl
        add hl,hl
        jr show_record_timed
show_record_long:
        srl a
        ld h,a
        ld l,0
show_record_timed:
        ld d,h                  ; the least time: half the most at the least
        ld e,l
        srl d
        rr e
        add ix,de
        xor a                   ; less the most
        sub l
        ld e,a
        sbc a,a
        sub h
        ld d,a
        add iy,de
        jp nc,show_record_late
show_record_counts:
        ld a,(show_counts + 2)
        or a
        jr z,show_inline
        ld b,a
show_paper:
        pop hl
        take_index c
        xor a                   ; paper
        rept 7
        ld (hl),a
        inc h                   ; the cell's next pixel line
        endm
        ld (hl),a
        put_attribute c
        djnz show_paper
show_inline:
        ld a,(show_counts)
        or a
        jr z,show_shared
        ld b,a
show_inline_cell:
        pop hl                  ; the cell's screen address
        take_index c
        rept 3
        pop de                  ; two of its bytes
        ld (hl),e
        inc h
        ld (hl),d
        inc h
        endm
        pop de
        ld (hl),e
        inc h
        ld (hl),d
        put_attribute c
        djnz show_inline_cell
show_shared:
        ld a,(show_counts + 1)
        or a
        jp z,show_record
        ld b,a
show_shared_cell:
        pop hl                  ; the cell's screen address
        take_index c
        pop de                  ; its pattern
        rept 7
        ld a,(de)
        ld (hl),a
        inc e
        inc h
        endm
        ld a,(de)
        ld (hl),a
        put_attribute c
        djnz show_shared_cell
        jp show_record
show_record_late:
        ld (show_resume),sp
        wait_interrupt de
        ld sp,(show_resume)
        jp show_record_counts
; A far cell: its address and its eight bytes.
show_far_cell:
        ld de,FAR_LEAST
        add ix,de
        ld de,-FAR_MOST
        add iy,de
        jp nc,show_far_late
show_far_resume:
        pop hl
        take_index c
        rept 3
        pop de
        ld (hl),e
        inc h
        ld (hl),d
        inc h
        endm
        pop de
        ld (hl),e
        inc h
        ld (hl),d
        put_attribute c
        jp show_record
show_far_late:
        ld (show_resume),sp
        wait_interrupt de
        ld sp,(show_resume)
        jp show_far_resume
show_done:
        ld sp,(show_stack)
        ei
        ret

        if MAZE_PROGRAM
        if MAZE_128
; A = the bank (bits 0 to 2) to page in at 0C000h, the shown screen kept. Changes A.
page_bank:
        and 7
        ld (paged_bank),a
page_again:
        push bc
        ld b,a
        ld a,(shown_screen)
        or b
        ld bc,PAGING_PORT
        out (c),a
        pop bc
        ret

; A = SHOW_SCREEN_7 to show screen 7, 0 for screen 5; the paged bank kept. Changes A.
show_screen:
        ld (shown_screen),a
        ld a,(paged_bank)
        jr page_again

; The groups' code that lies in bank A follows: the bank paged in, and noted on the show list
; at DE, so that the show pages it in too.
compose_bank:
        call page_bank
        or 80h
        ld (de),a
        inc de
        xor a
        ld (de),a
        inc de
        ret

; Screen 7 made the copy of screen 5 (in the variant with attributes, the attributes too), with
; the interrupts on. Changes every register but SP.
copy_screen:
        ld a,(paged_bank)
        push af
        ld a,BANK_7
        call page_bank
        ld hl,4000h
        ld de,0C000h
        if MAZE_ATTRIBUTES
        ld bc,1B00h
        else
        ld bc,1800h
        endif
copy_screen_bytes:
        rept 16
        ldi
        endm
        jp pe,copy_screen_bytes
        pop af
        jp page_bank

; Both screens cleared alike, the open attribute everywhere, and screen 7 shown.
start_screens:
        ld a,BANK_7
        call page_bank
        ld hl,4000h
        ld de,0C000h
        ld bc,1B00h
        ldir
        xor a
        call page_bank
        ld a,SHOW_SCREEN_7
        jp show_screen
        else
compose_bank    equ 0           ; a 48K has no banks
        endif
        endif  ; MAZE_PROGRAM

        if MAZE_PROGRAM
; The attributes of the indices into their place: ATTRIBUTE_VALUES, below the stack.
set_up_attributes:
        if MAZE_ATTRIBUTES
        ld hl,(attributes_address)
        ld de,ATTRIBUTE_VALUES
        ld bc,40
        ldir
        endif
        ret

        include "spectrum_start.asm"

keys_held:      defb 0
        endif
view_count:     defb 0          ; the views composed, modulo 256
group_kept:     defb 0          ; 0 where the far cells' group came in this view
rows_left:      defb 0
columns_left:   defb 0
row_at:         defw 0
show_stack:     defw 0
show_resume:    defw 0          ; where the show goes on in its record after an interrupt
show_counts:    defw 0          ; of the record being shown: inline cells, shared cells,
                defb 0          ; paper cells
show_at:        defw 0
        if MAZE_128
shown_screen:   defb 0          ; SHOW_SCREEN_7 or 0
paged_bank:     defb 0          ; the bank at 0C000h
        endif
far_cell_at:    defw 0
state_ink:      defw 0
state_coverage: defw 0
in_buffers:     defb 0
        defs (16 - ($ AND 15)) AND 15
composed_ink:   defs 8          ; a far cell as composed so far, and what covers it
composed_coverage: defs 8

; The views' data follows the code; its header:
maze_data:
map_width       equ maze_data + 0       ; DEFB columns, rows (1..32 each)
map_height      equ maze_data + 1
map_start       equ maze_data + 2       ; DEFB x, y, facing of the start
row_count       equ maze_data + 5       ; DEFB the rows of blocks
open_attribute  equ maze_data + 6       ; DEFB the attribute where no wall shows
open_index      equ maze_data + 7       ; DEFB the attribute indices where no wall shows and
wall_index      equ maze_data + 8       ;      where a wall shows, of a far cell
group_count     equ maze_data + 9       ; DEFW the number of groups
map_address     equ maze_data + 11      ; DEFW map, rows, lasts, show list
rows_address    equ maze_data + 13
lasts_address   equ maze_data + 15
show_list_address equ maze_data + 17
attributes_address equ maze_data + 19   ; DEFW the attribute of each index (40 bytes), or 0
compose_groups  equ maze_data + 21      ; the groups' code
