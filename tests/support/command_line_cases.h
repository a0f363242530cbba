// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vistrel::testing {

// The table of command lines that another build of the program (for Windows under Wine, for
// ARM under qemu-user, for WebAssembly under node) runs beside this build's: each case's
// command lines, run one after another by each program in a folder of its own, both folders
// prepared alike, give the same exit status, standard output and error and files.

// One command line and the exit status that this build gives it, so that a case cannot pass by
// both programs failing alike where they should not.
struct step {
    std::vector<std::string> args;
    int status;
};

struct command_line_case {
    const char* name;
    void (*prepare)();  // writes the case's files into the current folder
    std::vector<step> steps;
    // LC_ALL of this build's runs, the user's regional settings; the Windows build's runs are
    // in Wine's locale (windows_run.h), which takes the arguments as UTF-8; the other builds'
    // runs are in this one.
    const char* locale = "ru_RU.UTF-8";
};

extern const std::vector<command_line_case> command_line_cases;

inline void PrintTo(const command_line_case& c, std::ostream* out) { *out << c.name; }

// This build's help as a build without the window prints it (the other builds have none): the
// two sentences that tell what the program does without a command, in that build's words. The
// table leaves the help out, as it differs there.
std::string help_without_window(std::string help);

// The folder's path in a message, as each program writes it, made the same: "FOLDER/".
std::string with_folder_named(std::string text, const std::string& path, char separator);

// Where two folders' contents differ: the first file that one lacks or whose bytes differ.
std::string first_difference(const std::map<std::string, std::string>& linux_files,
                             const std::map<std::string, std::string>& other_files,
                             const std::string& other = "Windows");

// What a folder holds: each file and folder below it by its path from there, a file with its
// bytes (a link with those of its file), a folder as "(folder)".
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder);

}  // namespace vistrel::testing
