// SPDX-License-Identifier: GPL-3.0-or-later
// --masks on the command line, as a user runs it: in one run or in several (as a Makefile runs
// them), the same files; a view command puts a listing and its masks in place together; the
// commands that read the listings back refuse, with their message and writing nothing, masks
// that are missing or that are not those of the listing's views.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/point_grid.h"
#include "support/run_vistrel.h"
#include "support/samples.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::run_vistrel;
using testing::write_file;
namespace fs = std::filesystem;

const char* const outputs[] = {"walls.c",
                               "walls.h",
                               "walls.bin",
                               "walls.sym",
                               "views.asm",
                               "sheet.png",
                               "apart.c",
                               "apart.h",
                               "apart.bin",
                               "apart.sym",
                               "screens/S901F0.scr",
                               "screens/S901F0.mask.scr"};
const std::vector<std::string> writing = {"export",  "walls.c",   "export", "walls.bin",
                                          "compile", "views.asm", "sheet",  "sheet.png",
                                          "export",  "screens/"};

std::map<std::string, std::string> outputs_in(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const char* name : outputs)
        if (fs::exists(folder / name)) files[name] = read_file(folder / name);
    return files;
}

TEST(masks_command, one_run_and_separate_runs_write_the_same_files) {
    testing::temp_dir dir;
    const std::string face = testing::sample_face.string();
    fs::create_directory("one");
    fs::create_directory("separate");
    std::vector<std::string> one = {"-C",     "one", "--quiet",  "--masks",
                                    "import", face,  "series90", "series45"};
    one.insert(one.end(), writing.begin(), writing.end());
    auto r = run_vistrel(one);
    ASSERT_EQ(r.status, 0) << r.err;
    // --separate-masks, as every option of the run, counts for the whole run.
    r = run_vistrel({"-C", "one", "--quiet", "--separate-masks", "import", face, "series90",
                     "series45", "export", "apart.c", "export", "apart.bin"});
    ASSERT_EQ(r.status, 0) << r.err;

    // As a Makefile runs them: the face, each series, then the outputs, each run on its own.
    for (const std::vector<std::string>& run :
         {std::vector<std::string>{"--masks", "import", face, "--quiet"},
          std::vector<std::string>{"--masks", "series90"},
          std::vector<std::string>{"series45", "--masks"},
          std::vector<std::string>{"--masks", "export", "walls.c", "export", "walls.bin"},
          std::vector<std::string>{"--masks", "compile", "views.asm", "sheet", "sheet.png"},
          std::vector<std::string>{"--masks", "export", "screens/"},
          std::vector<std::string>{"--separate-masks", "export", "apart.c", "export",
                                   "apart.bin"}}) {
        std::vector<std::string> args = {"-C", "separate"};
        args.insert(args.end(), run.begin(), run.end());
        r = run_vistrel(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const auto from_one = outputs_in("one"), from_separate = outputs_in("separate");
    EXPECT_EQ(from_one.size(), std::size(outputs));
    EXPECT_TRUE(from_one == from_separate);
    for (const char* masks : {"source.masks", "sprites90.masks", "sprites45.masks"})
        EXPECT_EQ(read_file(fs::path("one") / masks), read_file(fs::path("separate") / masks));

    // Without --masks the outputs are those of listings that never had masks.
    fs::create_directory("plain");
    r = run_vistrel({"-C", "plain", "--quiet", "import", face, "series90", "series45"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* folder : {"one", "plain"}) {
        std::vector<std::string> args = {"-C", folder};
        args.insert(args.end(), writing.begin(), writing.end());
        ASSERT_EQ(run_vistrel(args).status, 0);
    }
    for (const char* file : {"walls.c", "walls.h", "walls.bin", "walls.sym", "views.asm",
                             "sheet.png", "screens/S901F0.scr"})
        EXPECT_EQ(read_file(fs::path("one") / file), read_file(fs::path("plain") / file)) << file;
    EXPECT_FALSE(fs::exists("plain/source.masks"));
    EXPECT_FALSE(fs::exists("plain/screens/S901F0.mask.scr"));
}

struct refusal_case {
    const char* what;
    void (*spoil)();  // after a masked run of source and series90
    std::string message;
};

void write_face() {
    write_file("original.txt",
               testing::grid_points({.right = 176, .x_step = 5, .bottom = 176, .y_step = 7}));
}

const std::vector<refusal_case> refusal_cases = {
    {"no masks beside a listing", [] { fs::remove("sprites90.masks"); },
     "vistrel: export: sprites90.txt has no masks beside it (sprites90.masks is missing); write "
     "sprites90.txt again with --masks.\n"},
    {"the listing written again without masks",
     [] {
         ASSERT_EQ(run_vistrel({"--depth-levels", "3", "series90"}).status, 0);
     },
     "vistrel: export: sprites90.masks holds the masks of other views than sprites90.txt (it "
     "has 15 views, the listing 9); write sprites90.txt again with --masks.\n"},
    {"the masks of another listing",
     [] { fs::copy_file("source.masks", "sprites90.masks", fs::copy_options::overwrite_existing); },
     "vistrel: export: sprites90.masks holds the masks of other views than sprites90.txt (it "
     "names source.txt as their listing); write sprites90.txt again with --masks.\n"},
    {"a mask that leaves ink out",
     [] {
         std::string text = read_file("sprites90.masks");
         // The first sprite line's mask made 0.
         const std::size_t line = text.find("DEFB 1", text.find("DEFB ", text.find("DEFB ") + 1));
         const std::size_t end = text.find("\r\n", line);
         const std::size_t masks = text.rfind(", ", end);
         text.replace(masks, end - masks, ", 0,0,0,0,0,0,0,0");
         write_file("sprites90.masks", text);
     },
     "vistrel: export: sprites90.masks holds the masks of other views than sprites90.txt "
     "(sprite 1 of S901L1 has ink outside its mask); write sprites90.txt again with --masks.\n"},
    {"a masks file cut short",
     [] {
         const std::string text = read_file("source.masks");
         write_file("source.masks", text.substr(0, text.size() / 2));
     },
     "vistrel: export: source.masks: line "},
};

TEST(masks_command, refuses_masks_that_are_missing_or_not_the_listings_and_writes_nothing) {
    for (const refusal_case& c : refusal_cases) {
        SCOPED_TRACE(c.what);
        testing::temp_dir dir;
        write_face();
        ASSERT_EQ(run_vistrel({"--masks", "source", "series90"}).status, 0);
        c.spoil();
        for (const char* command : {"export", "compile", "sheet"}) {
            const std::string file = std::string(command) == "export"    ? "walls.c"
                                     : std::string(command) == "compile" ? "views.asm"
                                                                         : "sheet.png";
            const auto r = run_vistrel({"--masks", command, file});
            EXPECT_EQ(r.status, 1);
            std::string expected = c.message;
            expected.replace(expected.find("export"), 6, command);
            EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
            EXPECT_FALSE(fs::exists(file));
            // Without --masks the listings alone are read, as ever.
            EXPECT_EQ(run_vistrel({command, file}).status, 0) << command;
        }
    }
}

// A view command puts the listing and its masks in place together: one that cannot write its
// masks leaves the old listing as it was.
TEST(masks_command, a_view_command_puts_the_listing_and_its_masks_in_place_together) {
    testing::temp_dir dir;
    write_face();
    write_file("sprites90.txt", "old\r\n");
    fs::create_directory("sprites90.masks");
    const auto r = run_vistrel({"--masks", "series90"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vistrel: series90: sprites90.masks"), std::string::npos) << r.err;
    EXPECT_EQ(read_file("sprites90.txt"), "old\r\n");
    fs::remove("sprites90.masks");
    // As the other options of the run, wherever it stands, the last one given counting.
    const auto after = run_vistrel({"series90", "--masks"});
    ASSERT_EQ(after.status, 0);
    EXPECT_EQ(after.err, "");
    EXPECT_TRUE(fs::is_regular_file("sprites90.masks"));
    ASSERT_EQ(run_vistrel({"--masks", "source", "--no-masks"}).status, 0);
    EXPECT_FALSE(fs::exists("source.masks"));
}

}  // namespace
}  // namespace vistrel
