// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build's files under Wine where Windows takes names otherwise than Linux (case,
// trailing dots and spaces), and its groups of files after a kill at any moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/bitmap_writer.h"
#include "support/folder_state.h"
#include "support/kill_runs.h"
#include "support/point_grid.h"
#include "support/temp_dir.h"
#include "windows_run.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_windows_vistrel;
using testing::write_file;

std::string grid_face() {
    return testing::grid_points({.right = 176, .x_step = 4, .bottom = 176, .y_step = 4});
}

// A listing as the straight series writes it, with every label in small letters: labels that
// the listing reader and assemblers take as other than the series' own.
std::string in_small_letters(const std::string& listing) {
    std::string out;
    for (std::size_t start = 0; start < listing.size();) {
        std::size_t end = listing.find('\n', start);
        end = end == std::string::npos ? listing.size() : end + 1;
        std::string line = listing.substr(start, end - start);
        if (line.rfind("S90", 0) == 0)
            for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += line;
        start = end;
    }
    return out;
}

class windows_files : public ::testing::Test {
  protected:
    testing::temp_dir dir;
};

TEST_F(windows_files,
       views_whose_screen_files_windows_takes_as_one_are_refused_before_any_is_written) {
    write_file("original.txt", grid_face());
    ASSERT_EQ(
        run_windows_vistrel({"--decimal-separator", ",", "--depth-levels", "2", "series90"}).status,
        0);
    write_file("sprites45.txt", in_small_letters(read_file("sprites90.txt")));
    const testing::folder_files before = testing::files_below(dir.path());
    const auto r = run_windows_vistrel({"export", "scr/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vistrel: export: scr/: views S901L1 and s901l1 would be one file on this "
              "system.\n");
    EXPECT_EQ(testing::files_below(dir.path()), before) << "something was written";
    // Linux tells the names apart.
    const auto on_linux = testing::run_vistrel({"export", "scr/"});
    EXPECT_EQ(on_linux.status, 0) << on_linux.err;
    EXPECT_EQ(read_file("scr/S901L1.scr").size(), read_file("scr/s901l1.scr").size());
}

// Windows drops a dot or a space at the end of a name: each would write another file than the
// one named, and is refused alike.
TEST_F(windows_files, a_name_that_ends_in_a_dot_or_a_space_is_refused_alike) {
    write_file("original.txt", grid_face());
    ASSERT_EQ(run_windows_vistrel({"--decimal-separator", ",", "source"}).status, 0);
    fs::create_directory("out");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"sheet", "s.png."}, "vistrel: sheet: s.png.: the file name must end in .png.\n"},
        {{"sheet", "s.png "}, "vistrel: sheet: s.png : the file name must end in .png.\n"},
        {{"sheet", "out./s.png"}, "vistrel: sheet: out./s.png: Invalid filename.\n"},
        {{"sheet", "out /s.png"}, "vistrel: sheet: out /s.png: Invalid filename.\n"},
        {{"export", "out./"}, "vistrel: export: out./: Invalid filename.\n"},
        {{"export", "out /"}, "vistrel: export: out /: Invalid filename.\n"},
        {{"export", "x.c."},
         "vistrel: export: x.c.: the file name must end in .c or .bin, or in "
         "/ or \\ for a screen file of each view.\n"},
        {{"--preview", "p.png.", "source"}, "vistrel: p.png.: Invalid filename.\n"},
        {{"--preview", "p.png ", "source"}, "vistrel: p.png : Invalid filename.\n"},
    };
    const testing::folder_files before = testing::files_below(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const auto r = run_windows_vistrel(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(testing::last_line(r.err), c.message);
        EXPECT_EQ(testing::files_below(dir.path()), before) << "something was written";
    }
}

// The hidden name of a new file of the Windows build, anywhere below the folder.
bool writes_a_hidden_file(const fs::path& folder) {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
        if (entry.path().filename().string().find(".vistrel-") != std::string::npos) return true;
    return false;
}

TEST_F(windows_files, a_kill_during_an_import_leaves_both_of_its_files_old_or_both_new) {
    // Every other pixel ink: a point file of some megabytes.
    std::string pixels;
    for (int i = 0; i < 800 * 800; ++i)
        pixels += i % 2 == 0 ? std::string(3, '\0') : "\xFF\xFF\xFF";
    write_file("face.bmp", testing::bitmap_24(800, 800, pixels));
    const testing::kill_tally tally = testing::kill_at_random_points(
        {.args = {"import", "face.bmp"},
         .options = testing::under_wine({}),
         .prepare =
             [] {
                 write_file("original.txt", "p 0 0 0\r\n");
                 write_file("source.txt", "; the listing as it was\r\n");
             },
         .writing = [&](pid_t) { return writes_a_hidden_file(dir.path()); },
         .folder = dir.path(),
         .kills = testing::kills_or(6)});
    EXPECT_EQ(tally.torn + tally.mixed + tally.left_behind, 0);
}

TEST_F(windows_files, a_kill_of_an_export_that_makes_its_folder_leaves_it_whole_or_none) {
    write_file("original.txt", grid_face());
    ASSERT_EQ(run_windows_vistrel({"--decimal-separator", ",", "--depth-levels", "6",
                                   "--width-levels", "4", "series90", "series45"})
                  .status,
              0);
    const testing::kill_tally tally = testing::kill_at_random_points(
        {.args = {"export", "new/"},
         .options = testing::under_wine({}),
         .prepare = [] { fs::remove_all("new"); },
         .writing = [&](pid_t) { return writes_a_hidden_file(dir.path()); },
         .folder = dir.path(),
         .kills = testing::kills_or(6)});
    EXPECT_EQ(tally.torn + tally.mixed + tally.left_behind, 0);
}

// A folder that takes no new file, even from root (as a read-only one takes none from a user
// on Windows): immutable, where the file system has such folders. Mutable again when it goes.
class immutable_folder {
  public:
    explicit immutable_folder(const fs::path& folder) : folder_(folder) {}
    ~immutable_folder() { set(false); }
    immutable_folder(const immutable_folder&) = delete;
    immutable_folder& operator=(const immutable_folder&) = delete;
    bool set(bool immutable) {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

  private:
    fs::path folder_;
};

// Where the Windows build keeps the journals of files written in place: the user's local
// program data in the tests' prefix.
fs::path wine_journals() {
    const passwd* user = ::getpwuid(::getuid());
    return fs::path(WINE_PREFIX) / "drive_c/users" / (user != nullptr ? user->pw_name : "root") /
           "AppData/Local/Vistrel/journals";
}

TEST_F(windows_files, a_kill_at_any_moment_leaves_a_group_written_in_place_old_or_new) {
    write_file("original.txt", grid_face());
    ASSERT_EQ(run_windows_vistrel({"--decimal-separator", ",", "--depth-levels", "12",
                                   "--width-levels", "4", "series90", "series45", "export", "scr/"})
                  .status,
              0);
    std::set<std::string> screens;
    for (const auto& entry : fs::directory_iterator("scr"))
        screens.insert(entry.path().filename().string());
    ASSERT_GT(screens.size(), 50u);
    immutable_folder scr(dir.path() / "scr");
    if (!scr.set(true)) GTEST_SKIP() << "no immutable folders on this file system";
    const auto prepare = [&] {
        scr.set(false);
        for (const std::string& name : screens) write_file("scr/" + name, "old\r\n");
        scr.set(true);
    };
    const testing::kill_tally tally =
        testing::kill_at_random_points({.args = {"export", "scr/"},
                                        .options = testing::under_wine({}),
                                        .prepare = prepare,
                                        .folder = dir.path() / "scr",
                                        .emptied = {wine_journals()},
                                        .kills = testing::kills_or(6)});
    EXPECT_EQ(tally.torn + tally.mixed + tally.left_behind, 0);
}

}  // namespace
}  // namespace vistrel
