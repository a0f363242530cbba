; SPDX-License-Identifier: GPL-3.0-or-later WITH AdditionRef-Vistrel-output-exception
; Copyright (C) 2026 Vistrel developers.
; Part of Vistrel, under the GNU General Public License, version 3 or any later version,
; with the Vistrel Output Exception (LICENSE.exception), an additional permission under
; section 7: you may use, change and distribute this routine, and whatever Vistrel writes
; with it, in a game or any other work, under terms of your choice.
;
; The maze renderer of maze.asm for a 128K Spectrum (assembled with MAZE_128 = 1): the views'
; groups and their data in the banks paged in at 0C000h, each view composed into screen 5 while
; screen 7 shows the last one, and the screens flipped at a frame interrupt.
        include "maze.asm"
