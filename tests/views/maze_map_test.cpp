// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/maze_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::write_file;

// The map's cells as lines of '#' and '.', the start as its letter.
std::vector<std::string> cells_of(const maze_map& map) {
    // Cells are told apart only through is_wall, so a row holds nothing but '#' and '.'. A cell
    // the player cannot walk into comes out as '#', whether it is plain wall, a door or an object.
    std::vector<std::string> rows;
    for (int32_t y = 0; y < map.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < map.width; ++x) row += map.is_wall(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// Each case is written to a file and read back, so the reader is tested from bytes to finished
// map. The cases fix how lines become a rectangle: the longest line gives the width and shorter
// ones are filled up with wall.
TEST(maze_map_test, reads_cells_start_and_facing) {
    struct case_ {
        const char* name;
        std::string text;
        std::vector<std::string> cells;
        int32_t start_x, start_y;
        facing start_facing;
    };
    // In the case of short lines, "#  v" is the longest with 4 cells, so "#" and "##" both become
    // "####", while the two spaces inside it stay open. The largest map is 31 lines ending in CR
    // LF and a 32nd without a line end, its start in the very last cell, (31, 31).
    const case_ cases[] = {
        {"a room", "#####\n#.^.#\n#####\n", {"#####", "#...#", "#####"}, 2, 1, facing::north},
        {"CR LF and no line end at the end",
         "###\r\n#>#\r\n###",
         {"###", "#.#", "###"},
         1,
         1,
         facing::east},
        {"spaces are open, short lines end in wall",
         "#\n#  v\n##\n",
         {"####", "#...", "####"},
         3,
         1,
         facing::south},
        {"a start enclosed by walls", "<", {"."}, 0, 0, facing::west},
        {"an empty line is a row of wall", "^.\n\n..\n", {"..", "##", ".."}, 0, 0, facing::north},
        {"the largest map",
         repeated(std::string(32, '.') + "\r\n", 31) + std::string(31, '.') + "^",
         std::vector<std::string>(32, std::string(32, '.')), 31, 31, facing::north},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        write_file("map.txt", c.text);
        const maze_map map = read_maze_map("map.txt");
        EXPECT_EQ(cells_of(map), c.cells);
        // The first expected row can stand for the width because the expected rows of a case are
        // all equally long.
        EXPECT_EQ(map.width, static_cast<int32_t>(c.cells[0].size()));
        EXPECT_EQ(map.height, static_cast<int32_t>(c.cells.size()));
        EXPECT_EQ(map.start_x, c.start_x);
        EXPECT_EQ(map.start_y, c.start_y);
        EXPECT_EQ(map.start_facing, c.start_facing);
    }
}

// Checks the face number behind each cell: 0 for an open cell, 1 for '#', the digit's own value
// for 1 to 9 and 10 for a door.
TEST(maze_map_test, digits_are_walls_of_their_faces_and_the_first_use_of_each_is_kept) {
    testing::temp_dir dir;
    write_file("map.txt", "#12D\n9^1D\n2\n");
    const maze_map map = read_maze_map("map.txt");
    // Indexed by row, then column. The last line is just "2", so its other three cells are filled
    // with face 1.
    const std::vector<std::vector<int>> faces = {{1, 1, 2, 10}, {9, 0, 1, 10}, {2, 1, 1, 1}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(map.face_at(x, y), faces[y][x]) << x << "," << y;
    EXPECT_EQ(map.face_at(-1, 0), 1);  // outside: face 1
    // Where each face is named first, line and column (the door, D, is face 10); a short line's
    // wall names none.
    const std::vector<std::pair<int32_t, int32_t>> first = {
        {0, 0}, {1, 1}, {1, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 1}, {1, 4}};
    for (int32_t face = 0; face <= maze_wall_faces; ++face) {
        EXPECT_EQ(map.first_use[face].line, first[face].first) << face;
        EXPECT_EQ(map.first_use[face].column, first[face].second) << face;
    }
    for (const map_place& object : map.first_object) EXPECT_EQ(object.line, 0);
}

// An object's cell is open and holds it: its map byte is the letter's code. 'v' stays the start
// facing south.
TEST(maze_map_test, letters_are_open_cells_holding_their_objects) {
    testing::temp_dir dir;
    write_file("map.txt", "#ak#\n#.v#\nzaD.\n");
    const maze_map map = read_maze_map("map.txt");
    EXPECT_EQ(map.file, "map.txt");
    EXPECT_EQ(map.start_x, 2);
    EXPECT_EQ(map.start_facing, facing::south);
    EXPECT_EQ(map.face_at(1, 0), 'a');
    EXPECT_EQ(map.face_at(2, 0), 'k');
    EXPECT_EQ(map.face_at(0, 2), 'z');
    // The first element spells out std::pair because the list's element type is deduced from it;
    // the bare braces after it take that type. The three checks show that is_wall is not the
    // opposite of is_open: an object's cell is both.
    for (const auto& [x, y] : {std::pair{1, 0}, {2, 0}, {0, 2}, {1, 2}}) {
        EXPECT_TRUE(map.holds_object(x, y)) << x << "," << y;
        EXPECT_TRUE(map.is_open(x, y)) << x << "," << y;
        EXPECT_TRUE(map.is_wall(x, y)) << x << "," << y;  // the player does not walk into it
    }
    EXPECT_TRUE(map.is_open(1, 1));
    EXPECT_FALSE(map.is_open(2, 2));  // the door
    EXPECT_FALSE(map.holds_object(2, 2));
    EXPECT_FALSE(map.is_open(0, 0));
    EXPECT_FALSE(map.holds_object(-1, 0));
    const std::vector<std::pair<char, map_place>> first = {
        {'a', {1, 2}}, {'k', {1, 3}}, {'z', {3, 1}}};
    for (int32_t k = 0; k < maze_objects; ++k) {
        map_place expected{};
        for (const auto& [letter, place] : first)
            if (letter == 'a' + k) expected = place;
        EXPECT_EQ(map.first_object[k].line, expected.line) << k;
        EXPECT_EQ(map.first_object[k].column, expected.column) << k;
    }
}

TEST(maze_map_test, a_map_that_names_a_face_without_a_picture_is_refused_where_it_names_it) {
    testing::temp_dir dir;
    write_file("map.txt", "#^#\n#3#\n72D\n");
    const maze_map map = read_maze_map("map.txt");
    // Indexed by face: 1, 2 and 7 have pictures, and the entries not listed are false. Faces 4, 5,
    // 6, 8 and 9 have none either, but the map does not name them, so they must not be reported.
    bool has[maze_wall_faces + 1] = {false, true, true, false, false, false, false, true};
    // Captures `has` by reference, so each call checks the map against the flags as they are then.
    // The last return builds a std::string because all returns of a lambda without a stated type
    // must agree.
    const auto message = [&] {
        try {
            check_map_faces(map, "map.txt", has);
        } catch (const error& failure) {
            EXPECT_EQ(failure.file(), "map.txt");
            return failure.message();
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(), "line 2, column 2: '3' is a wall of face 3, which no --wall 3=FILE gives");
    // With face 3 supplied, the check gets past it and reports the next face without a picture,
    // the door.
    has[3] = true;
    EXPECT_EQ(message(), "line 3, column 3: 'D' is a door, which no --wall D=FILE gives");
    has[maze_door_face] = true;
    EXPECT_NO_THROW(check_map_faces(map, "map.txt", has));
}

TEST(maze_map_test, a_map_that_holds_an_object_without_a_picture_is_refused_where_it_holds_it) {
    testing::temp_dir dir;
    write_file("dungeon.txt", "#^#\n#k#\nbk#\n");
    const maze_map map = read_maze_map("dungeon.txt");
    bool has[maze_objects] = {};
    has['k' - 'a'] = true;
    try {
        check_map_objects(map, has);
        // Without this, a check that throws nothing would let the test pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const error& failure) {
        EXPECT_EQ(failure.message(),
                  "line 3, column 1: 'b' is object b, which no --object b=FILE gives");
        // check_map_objects is given no file name, unlike check_map_faces; the name expected here
        // is the one the map was read from.
        EXPECT_EQ(failure.file(), "dungeon.txt");
    }
    has['b' - 'a'] = true;
    EXPECT_NO_THROW(check_map_objects(map, has));
}

TEST(maze_map_test, everything_outside_the_map_is_wall) {
    testing::temp_dir dir;
    write_file("map.txt", "..\n.^\n");
    const maze_map map = read_maze_map("map.txt");
    EXPECT_FALSE(map.is_wall(0, 0));
    EXPECT_FALSE(map.is_wall(1, 1));
    // Both coordinates need their own bounds check. Cells lie row by row, so in this map of width
    // 2, (2, 0) would have index 0 * 2 + 2 = 2, which is the open cell (0, 1), and not wall.
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {-5, -5}, {100, 1}})
        EXPECT_TRUE(map.is_wall(x, y)) << x << "," << y;
}

TEST(maze_map_test, a_byte_order_mark_before_the_map_is_no_part_of_it) {
    testing::temp_dir dir;
    write_file("map.txt", "\xEF\xBB\xBF..\r\n.^\r\n");
    const maze_map map = read_maze_map("map.txt");
    // The mark is three bytes, and none of them may count as a cell: the width stays 2 and the
    // start stays in column 1 counted from 0.
    EXPECT_EQ(map.width, 2);
    EXPECT_FALSE(map.is_wall(0, 0));
    EXPECT_EQ(map.start_x, 1);
}

// The common end of the messages about a character that is no cell. It is compared whole, so a
// change to the reader's wording must be made here too.
const char* const cell_list =
    " is not a map cell (# or 1 to 9 a wall, D a door, a to z but v an object, . or a space open, "
    "^ > v < the start facing north, east, south, west)";

TEST(maze_map_test, a_bad_map_names_the_file_line_and_column) {
    struct case_ {
        const char* name;
        std::string text;
        std::string message;
    };
    // A valid UTF-8 character is quoted whole, but of an invalid sequence only the first byte is
    // shown, as \x and two hex digits. The zero byte needs the length 2, or the string would end
    // before it. In the last case 31 lines of 34 bytes and 32 cells make 1086 bytes, while a full
    // map with CR LF throughout has 1088, so two bytes of the four-byte character lie within that
    // size and two beyond it.
    const case_ cases[] = {
        {"a capital letter", "#^#\n#X#\n", "line 2, column 2: 'X'" + std::string(cell_list)},
        {"a digit 0", "#^#\n0\n", "line 2, column 1: '0'" + std::string(cell_list)},
        {"a tab", "^.\n\t\n", "line 2, column 1: '\\t'" + std::string(cell_list)},
        {"a CR without LF", "^.\r.\n", "line 1, column 3: '\\r'" + std::string(cell_list)},
        {"a quote", "^'", "line 1, column 2: '''" + std::string(cell_list)},
        {"a letter beyond the ASCII range", "^\xE2\x96\x88",
         "line 1, column 2: '\xE2\x96\x88'" + std::string(cell_list)},
        {"a byte that is no UTF-8", "^.\xFF", "line 1, column 3: '\\xff'" + std::string(cell_list)},
        {"an overlong form", "^\xE0\x80\x80", "line 1, column 2: '\\xe0'" + std::string(cell_list)},
        {"a surrogate", "^\xED\xA0\x80", "line 1, column 2: '\\xed'" + std::string(cell_list)},
        {"a form past U+10FFFF", "^\xF4\x90\x80\x80",
         "line 1, column 2: '\\xf4'" + std::string(cell_list)},
        {"the last character", "^\xF4\x8F\xBF\xBF",
         "line 1, column 2: '\xF4\x8F\xBF\xBF'" + std::string(cell_list)},
        {"a zero byte", std::string("^\0", 2), "line 1, column 2: '\\0'" + std::string(cell_list)},
        {"no start", "###\n#.#\n",
         "the map has no start cell (one of ^ > v < for the start facing north, east, south or "
         "west)"},
        {"an empty file", "",
         "the map has no start cell (one of ^ > v < for the start facing north, east, south or "
         "west)"},
        {"two starts", "#^#\r\n#.>\r\n",
         "line 2, column 3: a second start cell; the first is at line 1, column 2"},
        {"a line of 33 cells", "^\n" + std::string(33, '#') + "\n",
         "line 2, column 33: the map is wider than 32 cells"},
        {"33 lines", "^\n" + repeated("#\n", 32),
         "line 33, column 1: the map is taller than 32 rows"},
        {"32 lines and an empty one", "^\n" + repeated("#\n", 31) + "\n",
         "line 33, column 1: the map is taller than 32 rows"},
        {"a long file", "^\n" + repeated("#.#.#.#\n", 5000),
         "line 33, column 1: the map is taller than 32 rows"},
        {"a full map and a byte more",
         "^" + std::string(31, '.') + "\r\n" + repeated(std::string(32, '.') + "\r\n", 31) + "#",
         "line 33, column 1: the map is taller than 32 rows"},
        {"a full map without a start and more", repeated(std::string(32, '.') + "\r\n", 33),
         "line 33, column 1: the map is taller than 32 rows"},
        // The largest map's last bytes begin a character that the file goes on with.
        {"a letter across the end of the largest map",
         "^" + std::string(31, '.') + "\r\n" + repeated(std::string(32, '.') + "\r\n", 30) +
             std::string(32, '.') + "\xF1\x87\x87\x83",
         "line 32, column 33: '\xF1\x87\x87\x83'" + std::string(cell_list)},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        write_file("bad map.txt", c.text);
        try {
            read_maze_map("bad map.txt");
            ADD_FAILURE() << "no error";
        } catch (const error& failure) {
            EXPECT_EQ(failure.message(), c.message);
            EXPECT_EQ(failure.file(), "bad map.txt");
        }
    }
}

TEST(maze_map_test, a_file_that_does_not_open_is_named) {
    testing::temp_dir dir;
    // The name "." is a directory, which gives a different message from a missing file. Neither
    // message has a line or column, as no map text was reached.
    for (const auto& [name, message] :
         {std::pair{"missing.txt", "File not found"}, std::pair{".", "File access denied"}}) {
        try {
            read_maze_map(name);
            ADD_FAILURE() << "no error";
        } catch (const error& failure) {
            EXPECT_EQ(failure.message(), message);
            EXPECT_EQ(failure.file(), name);
        }
    }
}

// Files without a size are read only as far as a map can reach: an endless device ends in
// the error of its first bytes, a pipe of too many lines in that of its first extra line.
TEST(maze_map_test, a_file_without_a_size_is_refused_past_the_largest_map) {
    const auto message_of = [](const std::string& name) {
        try {
            read_maze_map(name);
        } catch (const error& failure) {
            return failure.message();
        }
        return std::string("no error");
    };
    // The device never ends, so this returns only if the reader limits how much it takes in.
    EXPECT_EQ(message_of("/dev/zero"), "line 1, column 1: '\\0'" + std::string(cell_list));

    // The text in a pipe, read as a file through /dev/fd.
    const auto message_through_a_pipe = [&](const std::string& text) {
        int ends[2];
        if (pipe(ends) != 0) return std::string("no pipe");
        // The whole text is written before anyone reads, so it must fit into the pipe's buffer or
        // the write would block for good. The longest text here is 2 + 40 * 34 = 1362 bytes.
        const bool written =
            write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // The write end must be closed before reading: a pipe reports its end only when no writer
        // is left, and a reader wanting more bytes would otherwise wait forever.
        close(ends[1]);
        const std::string message =
            written ? message_of("/dev/fd/" + std::to_string(ends[0])) : "not written";
        // Closed only after the read, because the /dev/fd path refers to this open descriptor.
        close(ends[0]);
        return message;
    };
    const std::string full_line = std::string(32, '.') + "\r\n";
    EXPECT_EQ(message_through_a_pipe("^" + repeated(full_line, 40)),
              "line 1, column 33: the map is wider than 32 cells");
    EXPECT_EQ(message_through_a_pipe("^\n" + repeated(full_line, 40)),
              "line 33, column 1: the map is taller than 32 rows");
    // These lines hold no start either, but the error about the height comes first.
    EXPECT_EQ(message_through_a_pipe(repeated(full_line, 33)),
              "line 33, column 1: the map is taller than 32 rows");
}

// d counts steps forward and j steps to the right, so a negative d goes back and a negative j goes
// left. Facing east with d = 3 and j = -2, forward leads from (5, 5) to (8, 5); right of east is
// south, so two to the left gives (8, 3).
TEST(maze_map_test, cell_ahead_steps_forward_and_to_the_right_of_each_facing) {
    struct case_ {
        facing f;
        int32_t d, j;
        map_cell expected;
    };
    // From (5, 5); rows grow southward.
    const case_ cases[] = {
        {facing::north, 1, 0, {5, 4}},  {facing::north, 2, 1, {6, 3}},
        {facing::north, 3, -2, {3, 2}}, {facing::east, 1, 0, {6, 5}},
        {facing::east, 2, 1, {7, 6}},   {facing::east, 3, -2, {8, 3}},
        {facing::south, 1, 0, {5, 6}},  {facing::south, 2, 1, {4, 7}},
        {facing::south, 3, -2, {7, 8}}, {facing::west, 1, 0, {4, 5}},
        {facing::west, 2, 1, {3, 4}},   {facing::west, 3, -2, {2, 7}},
        {facing::north, -1, 0, {5, 6}}, {facing::west, 0, 0, {5, 5}},
    };
    for (const case_& c : cases) {
        const map_cell got = cell_ahead(5, 5, c.f, c.d, c.j);
        EXPECT_EQ(got.x, c.expected.x) << static_cast<int>(c.f) << " " << c.d << " " << c.j;
        EXPECT_EQ(got.y, c.expected.y) << static_cast<int>(c.f) << " " << c.d << " " << c.j;
    }
    // The step between west and north is tested in both directions, so the turns have to close the
    // circle.
    EXPECT_EQ(turned_right(facing::west), facing::north);
    EXPECT_EQ(turned_left(facing::north), facing::west);
    EXPECT_EQ(turned_right(facing::east), facing::south);
}

}  // namespace
}  // namespace vistrel
