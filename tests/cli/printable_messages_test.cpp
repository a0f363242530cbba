// SPDX-License-Identifier: GPL-3.0-or-later
// Text that the command line quotes from its arguments and from file names reaches the terminal
// printable: control characters and bytes that are no UTF-8 escaped, and the whole line in the
// character set of the locale, whatever the process's own locale is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bitmap_writer.h"
#include "support/locales.h"
#include "support/point_grid.h"
#include "support/run_vistrel.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::locale_installed;
using testing::run_options;
using testing::run_vistrel;
using testing::write_file;
namespace fs = std::filesystem;

const std::string try_help = "Try 'vistrel --help' for more information.\n";

// Files under names that hold what a terminal would act on or could not show.
const std::vector<std::string> not_bitmaps = {
    "face\x1b[31m.bmp",                              // ESC: a colour change
    "face\r.bmp",                                    // CR: the start of the line again
    "\xe3\xf0\xe0\xed\xfc.bmp",                      // "грань" in Windows-1251: no UTF-8
    "\xc2\xab\xe9\x9d\xa2\xc2\xbb\xe2\x80\xa6.bmp",  // "«面»…" in UTF-8
};
const std::string white_bitmap_name = "white\x1b]0;title\x07.bmp";  // OSC: the window's title
const std::string preview_folder = "p\x1b[2J.png";                  // ESC: clear the screen

void make_fixtures() {
    write_file("original.txt",
               testing::grid_points({.right = 176, .x_step = 11, .bottom = 176, .y_step = 13}));
    for (const std::string& name : not_bitmaps) write_file(name, "not a bitmap");
    write_file(white_bitmap_name, testing::bitmap_24(2, 2, std::string(12, '\xFF')));
    fs::create_directory(preview_folder);
}

run_options in_locale(const std::string& locale) {
    run_options options;
    options.environment = {"LC_ALL=" + locale};
    return options;
}

struct message_case {
    std::vector<std::string> args;
    int status;
    std::string utf8_err;   // under a UTF-8 locale
    std::string ascii_err;  // under the C locale; empty: as under UTF-8
};

const std::vector<message_case> message_cases = {
    // Arguments quoted in usage errors.
    {{"draw\x1b]0;owned\x07"},
     2,
     "vistrel: unknown command 'draw\\x1b]0;owned\\x07'\n" + try_help,
     ""},
    {{"--faces", "front\rtop", "source"},
     2,
     "vistrel: unknown face kind 'front\\rtop' in '--faces front\\rtop' (use front, side, top, "
     "bottom, or none)\n" +
         try_help,
     ""},
    {{"--jobs", "\xe4\xe2\xe0", "source"},
     2,
     "vistrel: option '--jobs' takes a whole number from 1 to 1024, not '\\xe4\\xe2\\xe0'\n" +
         try_help,
     ""},
    {{"-C", "no\x1b[2Jwhere", "source"},
     2,
     "vistrel: cannot enter the folder 'no\\x1b[2Jwhere' given to -C: No such file or "
     "directory\n" +
         try_help,
     ""},
    {{"\xc2\xab"
      "draw\xc2\xbb\xe2\x80\xa6"},
     2,
     "vistrel: unknown command '\xc2\xab"
     "draw\xc2\xbb\xe2\x80\xa6'\n" +
         try_help,
     "vistrel: unknown command '<<draw>>...'\n" + try_help},
    {{"--decimal-separator", "\xe2\x80\xa6", "source"},
     2,
     "vistrel: option '--decimal-separator' takes one character, not '\xe2\x80\xa6'\n" + try_help,
     "vistrel: option '--decimal-separator' takes one character, not '...'\n" + try_help},
    // File names put in as what failed.
    {{"import", not_bitmaps[0]},
     1,
     "vistrel: import: face\\x1b[31m.bmp: Bitmap image is not valid.\n",
     ""},
    {{"import", not_bitmaps[1]},
     1,
     "vistrel: import: face\\r.bmp: Bitmap image is not valid.\n",
     ""},
    {{"import", not_bitmaps[2]},
     1,
     "vistrel: import: \\xe3\\xf0\\xe0\\xed\\xfc.bmp: Bitmap image is not valid.\n",
     ""},
    {{"import", not_bitmaps[3]},
     1,
     "vistrel: import: \xc2\xab\xe9\x9d\xa2\xc2\xbb\xe2\x80\xa6.bmp: Bitmap image is not valid.\n",
     "vistrel: import: <<?>>....bmp: Bitmap image is not valid.\n"},
    {{"--preview", preview_folder, "source"},
     1,
     "vistrel: p\\x1b[2J.png: File access denied.\n",
     ""},
    {{"maze", "map.txt", "walk\x1b[2J.bin"},
     1,
     "vistrel: maze: walk\\x1b[2J.bin: the file name must end in .z80, .sna, .tap, .asm, .inc, "
     ".c or .png.\n",
     ""},
    // A bitmap's name in a warning.
    {{"import", white_bitmap_name},
     0,
     "vistrel: warning: white\\x1b]0;title\\x07.bmp has no ink pixel at the thresholds R 255, G "
     "255, B 255: the face has no point\n",
     ""},
};

class printable_messages_test : public ::testing::Test {
  protected:
    testing::temp_dir dir;
};

// Under UTF-8 the escaped text goes out as it is; the C locale gets approximations and "?".
TEST_F(printable_messages_test, quoted_text_is_escaped_and_in_the_locales_character_set) {
    for (const bool utf8 : {true, false}) {
        for (const message_case& c : message_cases) {
            SCOPED_TRACE(c.args.back());
            testing::temp_dir fresh;
            make_fixtures();
            const auto r = run_vistrel(c.args, in_locale(utf8 ? "C.UTF-8" : "C"));
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.err, utf8 || c.ascii_err.empty() ? c.utf8_err : c.ascii_err);
        }
    }
}

TEST_F(printable_messages_test, a_single_byte_locale_gets_its_own_characters) {
    if (!locale_installed("ru_RU.CP1251")) GTEST_SKIP() << "no ru_RU.CP1251 locale";
    write_file("\xd0\xb3\xd1\x80\xd0\xb0\xd0\xbd\xd1\x8c.bmp", "not a bitmap");  // "грань"
    const auto r = run_vistrel({"import", "\xd0\xb3\xd1\x80\xd0\xb0\xd0\xbd\xd1\x8c.bmp"},
                               in_locale("ru_RU.CP1251"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vistrel: import: \xe3\xf0\xe0\xed\xfc.bmp: Bitmap image is not valid.\n");
}

}  // namespace
}  // namespace vistrel
