// SPDX-License-Identifier: GPL-3.0-or-later
// A build for another processor (VISTREL_OTHER_NAME, started as VISTREL_OTHER_COMMAND, its
// words parted by "|") against this build: each case's command lines, run one after another by
// each program in a folder of its own, both folders prepared alike and in the same locale, give
// the same exit status, the same standard output and error and the same files, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/command_line_cases.h"
#include "support/locales.h"
#include "support/run_vistrel.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::command_line_case;

std::vector<std::string> other_program() {
    std::vector<std::string> words;
    std::string_view command = VISTREL_OTHER_COMMAND;
    for (std::size_t bar; (bar = command.find('|')) != std::string_view::npos;) {
        words.emplace_back(command.substr(0, bar));
        command.remove_prefix(bar + 1);
    }
    words.emplace_back(command);
    return words;
}

class command_lines : public ::testing::TestWithParam<command_line_case> {
  protected:
    testing::temp_dir dir;
};

TEST_P(command_lines, give_the_same_bytes_as_this_build) {
    const command_line_case& c = GetParam();
    if (!testing::locale_installed(c.locale)) GTEST_SKIP() << c.locale << " is not installed";
#if defined(VISTREL_OTHER_CHARACTER_SETS)
    if (std::string_view(c.locale).find("UTF-8") == std::string_view::npos &&
        !fs::exists(VISTREL_OTHER_CHARACTER_SETS))
        GTEST_SKIP()
            << "the other build's converters of character sets (" VISTREL_OTHER_CHARACTER_SETS
            << ") are not installed";
#endif
    const fs::path this_folder = dir.path() / "here", other_folder = dir.path() / "other";
    for (const fs::path& folder : {this_folder, other_folder}) {
        fs::create_directory(folder);
        fs::current_path(folder);
        c.prepare();
    }
    fs::current_path(dir.path());

    testing::run_options this_run = testing::in_folder(this_folder.string());
    this_run.environment = {std::string("LC_ALL=") + c.locale};
    testing::run_options other_run = testing::in_folder(other_folder.string());
    other_run.environment = this_run.environment;
    other_run.program = other_program();
    for (const testing::step& s : c.steps) {
        std::string line;
        for (const std::string& arg : s.args) line += " " + arg;
        SCOPED_TRACE("vistrel" + line);
        const testing::run_result here = testing::run_vistrel(s.args, this_run);
        const testing::run_result there = testing::run_vistrel(s.args, other_run);
        EXPECT_EQ(here.status, s.status) << here.err;
        EXPECT_EQ(there.status, here.status) << there.err;
        EXPECT_EQ(there.out, here.out);
        EXPECT_EQ(testing::with_folder_named(there.err, other_folder.string(), '/'),
                  testing::with_folder_named(here.err, this_folder.string(), '/'));
        EXPECT_EQ(
            testing::first_difference(testing::folder_contents(this_folder),
                                      testing::folder_contents(other_folder), VISTREL_OTHER_NAME),
            "");
    }
}

// Its help is this build's but where it tells what happens without a command: it has no window.
TEST(other_build, its_help_says_that_it_has_no_window) {
    testing::temp_dir dir;
    const testing::run_result here = testing::run_vistrel({"--help"});
    ASSERT_EQ(here.status, 0);
    testing::run_options other_run;
    other_run.program = other_program();
    for (const char* option : {"--help", "-h"}) {
        const testing::run_result there = testing::run_vistrel({option}, other_run);
        EXPECT_EQ(there.status, 0) << option;
        EXPECT_EQ(there.out, testing::help_without_window(here.out)) << option;
    }
}

INSTANTIATE_TEST_SUITE_P(table, command_lines, ::testing::ValuesIn(testing::command_line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrel
