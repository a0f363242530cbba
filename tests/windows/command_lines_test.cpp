// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build under Wine against this build: each case's command lines, run one after
// another by each program in a folder of its own, both folders prepared alike, give the same
// exit status, the same standard output and error and the same files, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/command_line_cases.h"
#include "support/locales.h"
#include "support/temp_dir.h"
#include "windows_run.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::locale_installed;
using testing::write_file;

using testing::command_line_case;
using testing::first_difference;
using testing::step;
using testing::with_folder_named;

class command_lines : public ::testing::TestWithParam<command_line_case> {
  protected:
    testing::temp_dir dir;
};

TEST_P(command_lines, give_the_same_bytes_as_the_linux_build) {
    const command_line_case& c = GetParam();
    for (const char* locale : {c.locale, testing::wine_locale})
        if (!locale_installed(locale)) GTEST_SKIP() << locale << " is not installed";
    const fs::path linux_folder = dir.path() / "linux", windows_folder = dir.path() / "windows";
    for (const fs::path& folder : {linux_folder, windows_folder}) {
        fs::create_directory(folder);
        fs::current_path(folder);
        c.prepare();
    }
    fs::current_path(dir.path());

    testing::run_options linux_run = testing::in_folder(linux_folder.string());
    linux_run.environment = {std::string("LC_ALL=") + c.locale};
    const testing::run_options windows_run = testing::in_folder(windows_folder.string());
    for (const step& s : c.steps) {
        std::string line;
        for (const std::string& arg : s.args) line += " " + arg;
        SCOPED_TRACE("vistrel" + line);
        const testing::run_result on_linux = testing::run_vistrel(s.args, linux_run);
        const testing::run_result on_windows = testing::run_windows_vistrel(s.args, windows_run);
        EXPECT_EQ(on_linux.status, s.status) << on_linux.err;
        EXPECT_EQ(on_windows.status, on_linux.status) << on_windows.err;
        EXPECT_EQ(on_windows.out, on_linux.out);
        EXPECT_EQ(with_folder_named(testing::in_linux_words(on_windows.err),
                                    testing::wine_path(windows_folder), '\\'),
                  with_folder_named(on_linux.err, linux_folder.string(), '/'));
        EXPECT_EQ(first_difference(testing::folder_contents(linux_folder),
                                   testing::folder_contents(windows_folder)),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(table, command_lines, ::testing::ValuesIn(testing::command_line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrel
