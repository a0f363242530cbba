; SPDX-License-Identifier: GPL-3.0-or-later
; The start of the dungeon in C: the stack below the interrupt handler's jump, the C program's
; initialised data copied into place, then main. It needs nothing of the ROM.
        .module crt0
        .globl  _main
        .globl  l__INITIALIZER
        .globl  s__INITIALIZER
        .globl  s__INITIALIZED

        .area   _HEADER (ABS)
        .org    0x6000
start:
        di
        ld      sp,#0xFDFD
        ld      bc,#l__INITIALIZER
        ld      a,b
        or      a,c
        jr      z,initialised
        ld      de,#s__INITIALIZED
        ld      hl,#s__INITIALIZER
        ldir
initialised:
        call    _main
        di
        halt

        ; The areas in the order of the program's memory: code, then the data.
        .area   _HOME
        .area   _CODE
        .area   _INITIALIZER
        .area   _GSINIT
        .area   _GSFINAL
        .area   _DATA
        .area   _INITIALIZED
        .area   _BSEG
        .area   _BSS
        .area   _HEAP
