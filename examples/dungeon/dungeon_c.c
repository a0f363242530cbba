// SPDX-License-Identifier: GPL-3.0-or-later
// The dungeon in C for SDCC: the same game as dungeon.asm, on the C version of vistrel's maze
// renderer (maze.c and maze.h, written by `vistrel ... maze dungeon.txt maze.c`). The corridor
// is drawn in a window of 20 x 16 character cells beside a panel with a step counter, a
// compass, the key and a message line; a key lies in the maze, the door to the treasure opens
// to it, a monster walks toward the player after every move. The game's own interrupt mode 2
// handler counts the frames; the keyboard is read through port FEh; nothing of the ROM is used.
//
// Keys: Q or 7 a step forward, A or 6 a step back, O or 5 a turn left, P or 8 a turn right.
//
// Built with crt0.s, which sets the stack and calls main:
//   sdcc -mz80 -c dungeon_c.c && sdcc -mz80 -c maze.c && sdasz80 -o crt0.rel crt0.s
//   sdcc -mz80 --no-std-crt0 --code-loc 0x8020 crt0.rel dungeon_c.rel maze.rel

#include "font.h"
#include "maze.h"

#define VECTORS ((volatile unsigned char*)0xFE00)  // 257 bytes of 0xFD, for any bus byte
#define HANDLER ((volatile unsigned char*)0xFDFD)  // where the vector points: a jump
#define DISPLAY ((volatile unsigned char*)0x4000)
#define ATTRIBUTES ((volatile unsigned char*)0x5800)

#define PANEL 0x07  // white ink on black paper
#define TITLE 0x46  // bright yellow on black
#define LIT 0x57    // the compass's facing: bright white on red
#define WINDOW_COLUMN 1
#define WINDOW_ROW 2
#define WINDOW_WIDTH 20
#define WINDOW_HEIGHT 16
#define PANEL_COLUMN 22

#define KEY_OBJECT 'k'
#define MONSTER_OBJECT 'm'
#define TREASURE_OBJECT 't'

enum message {
    message_find,
    message_key,
    message_locked,
    message_open,
    message_monster,
    message_treasure
};
static const char* const messages[] = {"FIND A KEY", "GOT A KEY!", "IT IS SHUT",
                                       "IT OPENS! ", "A MONSTER!", "TREASURE! "};

// The game's state. The frame counter is the interrupt routine's, four bytes from `frames`.
volatile unsigned long frames;
unsigned int steps;
unsigned char has_key, message, keys_held, monster_x, monster_y, monster_home_x, monster_home_y;

// The keyboard's half rows, read through port FEh with the row's bit low in the high byte.
__sfr __banked __at(0xFBFE) keys_qwert;
__sfr __banked __at(0xFDFE) keys_asdfg;
__sfr __banked __at(0xDFFE) keys_poiuy;
__sfr __banked __at(0xF7FE) keys_12345;
__sfr __banked __at(0xEFFE) keys_09876;
__sfr __at(0xFE) border;

// The game's own interrupt routine: it counts the frames.
void frame_handler(void) __naked {
    __asm__(
        "push af\n"
        "push hl\n"
        "ld hl,(_frames)\n"
        "inc hl\n"
        "ld (_frames),hl\n"
        "ld a,h\n"
        "or l\n"
        "jr nz,frames_counted\n"
        "ld hl,(_frames + 2)\n"
        "inc hl\n"
        "ld (_frames + 2),hl\n"
        "frames_counted:\n"
        "pop hl\n"
        "pop af\n"
        "ei\n"
        "reti\n");
}

// The vector table and the handler's jump, then interrupt mode 2; interrupts stay off.
static void set_up_interrupts(void) {
    unsigned int i;
    for (i = 0; i <= 256; ++i) VECTORS[i] = 0xFD;
    HANDLER[0] = 0xC3;  // JP frame_handler
    HANDLER[1] = (unsigned char)((unsigned int)frame_handler & 0xFF);
    HANDLER[2] = (unsigned char)((unsigned int)frame_handler >> 8);
    __asm__(
        "ld a,#0xFE\n"
        "ld i,a\n"
        "im 2\n");
}

static void wait_for_frame(void) { __asm__("halt\n"); }

// The display address of the top line of the cell at `row`, `column`.
static volatile unsigned char* cell_address(unsigned char row, unsigned char column) {
    return DISPLAY + ((unsigned int)(row & 0x18) << 8) + ((row & 7) << 5) + column;
}

static void fill_cell(unsigned char row, unsigned char column, unsigned char byte) {
    volatile unsigned char* at = cell_address(row, column);
    unsigned char line;
    for (line = 0; line < 8; ++line, at += 256) *at = byte;
}

// The text at `row`, `column` in `attribute`, each character in its place in the font (one
// that the font lacks as a space).
static void print_at(unsigned char row, unsigned char column, const char* text,
                     unsigned char attribute) {
    for (; *text != 0; ++text, ++column) {
        unsigned char glyph = 0, line;
        const unsigned char* bytes;
        volatile unsigned char* at = cell_address(row, column);
        while (font_order[glyph] != 0 && font_order[glyph] != *text) ++glyph;
        if (font_order[glyph] == 0) glyph = 0;
        bytes = font_glyphs[glyph];
        for (line = 0; line < 8; ++line, at += 256) *at = bytes[line];
        ATTRIBUTES[row * 32 + column] = attribute;
    }
}

static void print_number(unsigned char row, unsigned char column, unsigned int value) {
    char digits[6];
    signed char i;
    digits[5] = 0;
    for (i = 4; i >= 0; --i) {
        digits[i] = (char)('0' + value % 10);
        value /= 10;
    }
    print_at(row, column, digits, PANEL);
}

// The whole screen: black, the window's frame, the window in the maze's open colours, the
// panel's fixed words.
static void draw_screen(void) {
    unsigned int i;
    unsigned char row, column;
    for (i = 0; i < 6144; ++i) DISPLAY[i] = 0;
    for (i = 0; i < 768; ++i) ATTRIBUTES[i] = PANEL;
    for (row = WINDOW_ROW; row < WINDOW_ROW + WINDOW_HEIGHT; ++row) {
        for (column = WINDOW_COLUMN; column < WINDOW_COLUMN + WINDOW_WIDTH; ++column)
            ATTRIBUTES[row * 32 + column] = MAZE_OPEN_ATTRIBUTE;
        fill_cell(row, WINDOW_COLUMN - 1, 0x01);
        fill_cell(row, WINDOW_COLUMN + WINDOW_WIDTH, 0x80);
    }
    for (column = WINDOW_COLUMN; column < WINDOW_COLUMN + WINDOW_WIDTH; ++column) {
        cell_address(WINDOW_ROW - 1, column)[7 * 256] = 0xFF;
        cell_address(WINDOW_ROW + WINDOW_HEIGHT, column)[0] = 0xFF;
    }
    print_at(1, PANEL_COLUMN + 1, "DUNGEON", TITLE);
    print_at(3, PANEL_COLUMN + 1, "STEPS", PANEL);
    print_at(6, PANEL_COLUMN + 1, "FACING", PANEL);
    print_at(7, PANEL_COLUMN + 4, "N", PANEL);
    print_at(8, PANEL_COLUMN + 3, "W E", PANEL);
    print_at(9, PANEL_COLUMN + 4, "S", PANEL);
    print_at(11, PANEL_COLUMN + 1, "KEY", PANEL);
    print_at(20, PANEL_COLUMN, "Q A: MOVE", PANEL);
    print_at(21, PANEL_COLUMN, "O P: TURN", PANEL);
}

// The panel's changing part: the steps, the compass's facing, the key, the message.
static void draw_panel(void) {
    static const unsigned int compass_cells[4] = {
        7 * 32 + PANEL_COLUMN + 4, 8 * 32 + PANEL_COLUMN + 5, 9 * 32 + PANEL_COLUMN + 4,
        8 * 32 + PANEL_COLUMN + 3};
    static const char* const needles[4] = {"^", ">", "v", "<"};
    unsigned char f;
    print_number(4, PANEL_COLUMN + 1, steps);
    for (f = 0; f < 4; ++f) ATTRIBUTES[compass_cells[f]] = f == maze_facing ? LIT : PANEL;
    print_at(8, PANEL_COLUMN + 4, needles[maze_facing & 3], PANEL);
    print_at(11, PANEL_COLUMN + 5, has_key ? "~" : "-", PANEL);
    print_at(13, PANEL_COLUMN, messages[message], PANEL);
}

// The view composed from where the player stands, shown from the next frame interrupt on,
// then the panel.
static void redraw(void) {
    maze_compose();
    maze_show();  // from the next frame interrupt on: it waits for it
    draw_panel();
}

static unsigned char* map_cell(unsigned char x, unsigned char y) {
    return &maze_map[(unsigned int)y * 32 + x];
}

// A step of `way` cells (1 or -1) along the facing: into an open cell, or onto the key or the
// treasure, which are taken; the door opens to the key; a wall or the monster stops it.
static void step(signed char way) {
    static const signed char ahead[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const unsigned char x = (unsigned char)(maze_x + way * ahead[maze_facing & 3][0]);
    const unsigned char y = (unsigned char)(maze_y + way * ahead[maze_facing & 3][1]);
    unsigned char* cell = map_cell(x, y);
    switch (*cell) {
        case KEY_OBJECT:
            *cell = 0;
            has_key = 1;
            message = message_key;
            break;
        case TREASURE_OBJECT:
            *cell = 0;
            message = message_treasure;
            break;
        case MAZE_DOOR:
            if (has_key) {
                *cell = 0;
                message = message_open;
            } else {
                message = message_locked;
            }
            return;
        case MONSTER_OBJECT:
            // Bumped into, it flees to where it started (unless the player stands there or
            // something else lies there), so that it cannot shut the player in for good.
            message = message_monster;
            if ((maze_x != monster_home_x || maze_y != monster_home_y) &&
                *map_cell(monster_home_x, monster_home_y) == 0) {
                *map_cell(monster_home_x, monster_home_y) = MONSTER_OBJECT;
                *cell = 0;
                monster_x = monster_home_x;
                monster_y = monster_home_y;
            }
            return;
        case 0:
            break;
        default:
            return;  // a wall
    }
    maze_x = x;
    maze_y = y;
    ++steps;
}

// The monster's step to (x, y) where that cell is open; whether it went.
static unsigned char monster_to(unsigned char x, unsigned char y) {
    unsigned char* cell = map_cell(x, y);
    if (*cell != 0) return 0;
    *cell = MONSTER_OBJECT;
    *map_cell(monster_x, monster_y) = 0;
    monster_x = x;
    monster_y = y;
    return 1;
}

// The monster goes one cell toward the player, along the longer way first, into an open cell
// only; beside the player it stays.
static void monster_move(void) {
    const signed char dx = (signed char)(maze_x - monster_x), dy = (signed char)(maze_y - monster_y);
    const unsigned char ax = (unsigned char)(dx < 0 ? -dx : dx), ay = (unsigned char)(dy < 0 ? -dy : dy);
    const signed char sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    if (monster_x == 0xFF || ax + ay < 2) return;
    if (ay >= ax) {
        if (dy != 0 && monster_to(monster_x, (unsigned char)(monster_y + sy))) return;
        if (dx != 0) monster_to((unsigned char)(monster_x + sx), monster_y);
    } else {
        if (dx != 0 && monster_to((unsigned char)(monster_x + sx), monster_y)) return;
        if (dy != 0) monster_to(monster_x, (unsigned char)(monster_y + sy));
    }
}

// The keys that went down since the last call, as bits: 0 forward (Q, 7), 1 back (A, 6), 2
// left (O, 5), 3 right (P, 8); only the first of them.
static unsigned char read_keys(void) {
    unsigned char held = 0, pressed;
    const unsigned char poiuy = keys_poiuy, digits = keys_09876;
    if ((keys_qwert & 0x01) == 0) held |= 1;
    if ((keys_asdfg & 0x01) == 0) held |= 2;
    if ((poiuy & 0x01) == 0) held |= 8;
    if ((poiuy & 0x02) == 0) held |= 4;
    if ((keys_12345 & 0x10) == 0) held |= 4;
    if ((digits & 0x04) == 0) held |= 8;
    if ((digits & 0x08) == 0) held |= 1;
    if ((digits & 0x10) == 0) held |= 2;
    pressed = (unsigned char)(held & ~keys_held);
    keys_held = held;
    return (unsigned char)(pressed & -pressed);
}

// The player at the map's start, no step taken, no key; the monster where the map holds it.
static void new_game(void) {
    unsigned char x, y;
    maze_x = MAZE_START_X;
    maze_y = MAZE_START_Y;
    maze_facing = MAZE_START_FACING;
    frames = 0;
    steps = 0;
    has_key = 0;
    message = message_find;
    keys_held = 0;
    monster_x = monster_y = 0xFF;
    for (y = 0; y < MAZE_MAP_HEIGHT; ++y)
        for (x = 0; x < MAZE_MAP_WIDTH; ++x)
            if (*map_cell(x, y) == MONSTER_OBJECT) {
                monster_x = monster_home_x = x;
                monster_y = monster_home_y = y;
            }
}

void main(void) {
    border = 0;
    set_up_interrupts();
    draw_screen();
    new_game();
    maze_reset();
    __asm__("ei\n");
    redraw();
    for (;;) {
        unsigned char keys;
        wait_for_frame();
        keys = read_keys();
        if (keys == 0) continue;
        if (keys & 1)
            step(1);
        else if (keys & 2)
            step(-1);
        else if (keys & 4)
            maze_facing = (unsigned char)((maze_facing + 3) & 3);
        else
            maze_facing = (unsigned char)((maze_facing + 1) & 3);
        monster_move();
        redraw();
    }
}
