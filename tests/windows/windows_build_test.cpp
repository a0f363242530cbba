// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build's own behaviour under Wine: its file replacement where Windows differs from
// Linux, the run without a command, and the zip that make windows packs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/command_line_cases.h"
#include "support/point_grid.h"
#include "support/temp_dir.h"
#include "windows_run.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_windows_vistrel;
using testing::write_file;

std::string small_face() {
    return testing::grid_points({.right = 176, .x_step = 9, .bottom = 176, .y_step = 17});
}

struct command_case {
    const char* command;
    const char* listing;
};
const std::vector<command_case> listing_commands = {
    {"source", "source.txt"}, {"series90", "sprites90.txt"}, {"series45", "sprites45.txt"}};

class windows_build : public ::testing::Test {
  protected:
    testing::temp_dir dir;
};

// Wine shows a file without write permission as read-only, which Windows refuses to write to
// even for an administrator (and Wine even for root).
TEST_F(windows_build, a_read_only_listing_is_access_denied_and_kept_as_it_was) {
    write_file("original.txt", small_face());
    for (const command_case& c : listing_commands) {
        SCOPED_TRACE(c.command);
        write_file(c.listing, "kept\r\n");
        ::chmod(c.listing, 0444);
        const auto r = run_windows_vistrel({"--decimal-separator", ",", c.command});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("vistrel: ") + c.command + ": " + c.listing +
                             ": File access denied.\n");
        EXPECT_TRUE(read_file(c.listing) == "kept\r\n") << "the old listing was not kept";
    }
    EXPECT_EQ(testing::folder_contents(dir.path()).size(), 4u) << "a temporary file was left";
}

TEST_F(windows_build, a_listing_that_fails_half_way_keeps_the_old_one_and_leaves_no_temporary) {
    // Every point of a face as large as the screen: views of more than 255 sprites, which
    // --strict fails once their listing is under way.
    write_file("original.txt", testing::grid_points({.right = 256, .bottom = 192}));
    for (const command_case& c : {listing_commands[0], listing_commands[2]}) {
        SCOPED_TRACE(c.command);
        write_file(c.listing, "kept\r\n");
        const auto r = run_windows_vistrel({"--strict", "--decimal-separator", ",", "--face-width",
                                            "256", "--file-width", "256", "--face-height", "192",
                                            "--file-height", "192", c.command});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("(a warning, failed by --strict)"), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(c.listing) == "kept\r\n") << "the old listing was not kept";
    }
    EXPECT_EQ(testing::folder_contents(dir.path()).size(), 3u) << "a temporary file was left";
}

// Ink points every 2 pixels over the face, and a straight series of thousands of views of it:
// a listing of a megabyte, written for a second or more.
std::string fine_face() {
    return testing::grid_points({.right = 176, .x_step = 2, .bottom = 176, .y_step = 2});
}
const std::vector<std::string> long_series = {
    "--decimal-separator", ".", "--depth-levels", "6000", "--jobs", "1", "series90"};

// Whether a hidden new file of at least `size` bytes stands beside the listing.
bool hidden_file_beside(const std::string& listing, std::uintmax_t size) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(".", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("." + listing + ".", 0) == 0 && entry.file_size(ignored) >= size && !ignored)
            return true;
    }
    return false;
}

// Waits until the hidden new file beside the listing is there with `size` bytes or more, or
// until there is none (Wine's server closes the files of a killed program, and so removes
// those marked for it, once it has seen the program end).
bool wait_for_hidden_file(const std::string& listing, std::uintmax_t size) {
    for (int tries = 0; tries < 3000 && !hidden_file_beside(listing, size); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return hidden_file_beside(listing, size);
}
bool wait_until_gone(const std::string& listing) {
    for (int tries = 0; tries < 1000 && hidden_file_beside(listing, 0); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !hidden_file_beside(listing, 0);
}

// Wine passes a SIGINT on to the program as Ctrl-C, and a killed program's files are closed by
// its server as Windows closes them.
TEST_F(windows_build, ctrl_c_or_a_kill_while_a_big_listing_is_written_leaves_the_old_one_alone) {
    write_file("original.txt", fine_face());
    write_file("sprites90.txt", "kept\r\n");
    for (const int signal_number : {SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal_number);
        testing::running_vistrel child(long_series, testing::under_wine({}));
        ASSERT_TRUE(wait_for_hidden_file("sprites90.txt", 256 << 10));
        ::kill(child.pid(), signal_number);
        const auto r = child.finish();
        if (signal_number == SIGINT) {
            // STATUS_CONTROL_C_EXIT, as far as an exit status holds it.
            EXPECT_EQ(r.status, 0xC000013A & 0xFF) << r.err;
        }
        EXPECT_TRUE(read_file("sprites90.txt") == "kept\r\n") << "the old listing was not kept";
        EXPECT_TRUE(wait_until_gone("sprites90.txt")) << "a temporary file was left";
    }
}

// A run that writes holds the folder's lock until it ends: a second one started meanwhile waits
// for it, and so writes last, or reads the new listing; a killed run's lock goes with it.
TEST_F(windows_build, a_run_waits_for_the_lock_of_another_run_in_its_folder) {
    const std::vector<std::string> short_series = {"--decimal-separator", ".", "--depth-levels",
                                                   "2", "series90"};
    write_file("original.txt", fine_face());
    ASSERT_EQ(run_windows_vistrel(short_series).status, 0);
    const std::string short_listing = read_file("sprites90.txt");

    for (const int signal_number : {0, SIGKILL}) {
        SCOPED_TRACE(signal_number);
        testing::running_vistrel first(long_series, testing::under_wine({}));
        ASSERT_TRUE(wait_for_hidden_file("sprites90.txt", 256 << 10));
        if (signal_number != 0) ::kill(first.pid(), signal_number);
        const auto second = run_windows_vistrel(short_series);
        EXPECT_EQ(second.status, 0) << second.err;
        const auto r = first.finish();
        if (signal_number == 0) {
            EXPECT_EQ(r.status, 0) << r.err;
        }
        EXPECT_TRUE(read_file("sprites90.txt") == short_listing)
            << "the second run did not write last";
    }

    // A run that only reads the listings holds the lock shared: it waits for a writer too.
    testing::running_vistrel writer(long_series, testing::under_wine({}));
    ASSERT_TRUE(wait_for_hidden_file("sprites90.txt", 256 << 10));
    const auto report = run_windows_vistrel({"report", "sprites90.txt"});
    EXPECT_EQ(writer.finish().status, 0);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out, run_windows_vistrel({"report", "sprites90.txt"}).out)
        << "the report did not wait for the listing";
}

TEST_F(windows_build, a_replaced_listing_takes_the_place_of_the_old_one_whole) {
    write_file("original.txt", small_face());
    write_file("sprites90.txt", "old\r\n");
    ASSERT_EQ(run_windows_vistrel({"--decimal-separator", ",", "series90"}).status, 0);
    const std::string replaced = read_file("sprites90.txt");
    fs::remove("sprites90.txt");
    ASSERT_EQ(run_windows_vistrel({"--decimal-separator", ",", "series90"}).status, 0);
    EXPECT_EQ(read_file("sprites90.txt"), replaced);
    EXPECT_EQ(replaced.substr(replaced.size() - 2), "\r\n");
    EXPECT_EQ(testing::folder_contents(dir.path()).size(), 2u) << "a temporary file was left";
}

TEST_F(windows_build, a_symbolic_link_stays_a_link_and_the_file_it_leads_to_is_replaced) {
    write_file("original.txt", small_face());
    ASSERT_EQ(run_windows_vistrel({"--decimal-separator", ",", "series90"}).status, 0);
    const std::string listing = read_file("sprites90.txt");
    fs::remove("sprites90.txt");
    fs::create_directory("real");
    write_file("real/listing.txt", "old\r\n");
    fs::create_symlink("real/listing.txt", "sprites90.txt");
    ASSERT_EQ(run_windows_vistrel({"--decimal-separator", ",", "series90"}).status, 0);
    EXPECT_TRUE(fs::is_symlink("sprites90.txt"));
    EXPECT_TRUE(read_file("real/listing.txt") == listing) << "the link's file was not replaced";
    EXPECT_EQ(testing::folder_contents(dir.path()).size(), 4u) << "a temporary file was left";
}

TEST_F(windows_build, a_device_is_written_in_place) {
    write_file("original.txt", small_face());
    const auto r = run_windows_vistrel({"--preview", "NUL", "source"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::folder_contents(dir.path()).size(), 2u);
}

// Without a console (as the tests run it) the program writes its messages in the ANSI code page
// of the user's regional settings, which Wine takes from the locale: 1251 in the tests' Russian
// one.
TEST_F(windows_build, messages_are_in_the_code_page_of_the_regional_settings) {
    const struct {
        std::string name;    // in UTF-8
        std::string quoted;  // as the message writes it
    } cases[] = {
        {"\xD0\xBD\xD0\xB5\xD1\x82.bmp", "\xED\xE5\xF2.bmp"},  // "нет.bmp"
        {"\xE9\x9D\xA2.bmp", "?.bmp"},                         // "面.bmp": not in 1251
    };
    for (const auto& c : cases) {
        const auto r = run_windows_vistrel({"import", c.name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vistrel: import: Cannot open file \"" + testing::wine_path(dir.path()) +
                             "\\" + c.quoted + "\". No such file or directory.\n");
    }
}

TEST_F(windows_build, without_a_command_the_build_without_a_window_says_so) {
    const auto r = run_windows_vistrel({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vistrel: this build has no window; give a command (see vistrel --help)\n");
}

// Windows names folders with '\\' as well as '/': an export into a folder named so with '\\' at
// its end writes the screen files there, and one into a file of a folder so named writes what
// the Linux build writes for the name with '/'.
TEST_F(windows_build, export_takes_a_backslash_as_a_folder_separator) {
    for (const char* side : {"linux", "windows"}) {
        fs::create_directories(dir.path() / side / "out");
        write_file(dir.path() / side / "original.txt", small_face());
    }
    const auto linux_run = testing::in_folder((dir.path() / "linux").string());
    const auto windows_run = testing::in_folder((dir.path() / "windows").string());
    struct case_ {
        std::vector<std::string> on_linux, on_windows;
    };
    const std::vector<case_> cases = {
        {{"--decimal-separator", ",", "series90"}, {"--decimal-separator", ",", "series90"}},
        {{"export", "screens/"}, {"export", "screens\\"}},
        {{"export", "out/walls.c"}, {"export", "out\\walls.c"}},
        {{"export", "out/views.bin"}, {"export", "out\\views.bin"}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.on_windows.back());
        const auto l = testing::run_vistrel(c.on_linux, linux_run);
        const auto w = run_windows_vistrel(c.on_windows, windows_run);
        EXPECT_EQ(l.status, 0) << l.err;
        EXPECT_EQ(w.status, 0) << w.err;
        EXPECT_EQ(w.out, l.out);
    }
    EXPECT_EQ(testing::first_difference(testing::folder_contents(dir.path() / "linux"),
                                        testing::folder_contents(dir.path() / "windows")),
              "");
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "windows" / "screens" / "S901F0.scr"));
}

// The help is the Linux build's but where it tells what happens without a command.
TEST_F(windows_build, its_help_says_that_it_has_no_window) {
    const auto on_linux = testing::run_vistrel({"--help"});
    ASSERT_EQ(on_linux.status, 0);
    for (const char* option : {"--help", "-h"}) {
        const auto r = run_windows_vistrel({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out, testing::help_without_window(on_linux.out)) << option;
        EXPECT_EQ(r.out.find("opens the\nmain window"), std::string::npos) << option;
    }
}

TEST_F(windows_build, the_zip_holds_the_program_the_readme_the_licences_the_docs_and_the_face) {
    ASSERT_EQ(std::system((std::string("\"") + CMAKE_COMMAND + "\" -E tar xf \"" +
                           VISTREL_WINDOWS_ZIP + "\"")
                              .c_str()),
              0);
    const fs::path unpacked = dir.path() / VISTREL_WINDOWS_ZIP_FOLDER;
    for (const char* name :
         {"vistrel.exe", "README.md", "LICENSE", "LICENSE.exception", "examples/brick_wall.bmp",
          "examples/maze.txt", "docs/spectrum.md", "docs/screenshot.png", "docs/maze.gif",
          "zx/draw.asm", "zx/maze.asm", "licences/zlib.txt", "licences/libpng.txt",
          "licences/giflib.txt", "licences/libspectrum.txt", "licences/mingw-w64.txt"})
        EXPECT_TRUE(fs::is_regular_file(unpacked / name)) << name;
    // Every file that the README and docs/ link to, pictures and the sample map among them.
    const std::regex link(R"(\]\(([^)#:]+)\))");
    std::vector<fs::path> documents = {"README.md"};
    for (const auto& entry : fs::directory_iterator(unpacked / "docs"))
        if (entry.path().extension() == ".md")
            documents.push_back("docs" / entry.path().filename());
    for (const fs::path& document : documents) {
        const std::string text = testing::read_file(unpacked / document);
        for (std::sregex_iterator i(text.begin(), text.end(), link), end; i != end; ++i) {
            const fs::path target = (unpacked / document).parent_path() / (*i)[1].str();
            EXPECT_TRUE(fs::is_regular_file(target)) << document << " links to " << (*i)[1];
        }
    }

    // The unpacked program writes the listings that the build's program writes.
    fs::create_directory("from_zip");
    fs::create_directory("from_build");
    const testing::run_options from_zip =
        testing::under_wine(testing::in_folder((dir.path() / "from_zip").string()),
                            (unpacked / "vistrel.exe").string());
    const std::vector<std::string> args = {
        "import", (unpacked / "examples" / "brick_wall.bmp").string(), "series90", "series45"};
    ASSERT_EQ(testing::run_vistrel(args, from_zip).status, 0);
    ASSERT_EQ(
        run_windows_vistrel(args, testing::in_folder((dir.path() / "from_build").string())).status,
        0);
    EXPECT_EQ(testing::folder_contents("from_zip"), testing::folder_contents("from_build"));
}

}  // namespace
}  // namespace vistrel
