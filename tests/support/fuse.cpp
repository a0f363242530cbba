// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fuse.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace vistrel::testing {

namespace fs = std::filesystem;

std::string free_rom() {
    std::string path;
    if (FILE* list = popen("dpkg -L opense-basic 2>/dev/null | grep '/opense\\.rom$'", "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, list)) path = line;
        pclose(list);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

bool fuse_available() {
    return !free_rom().empty() &&
           std::system("command -v fuse-sdl >/dev/null && command -v fmfconv >/dev/null") == 0;
}

// Fuse records every frame of a movie until its debugger ends it at a frame count, and
// fmfconv turns the movie into one .scr per frame. Fuse asks before it ends on a signal,
// hence its debugger's exit and no confirmations.
std::vector<std::string> fuse_frames(const std::string& rom,
                                     const std::vector<std::string>& options, int frames,
                                     fuse_machine machine, const std::string& debugger) {
    const std::string home = (fs::current_path() / "home").string();
    fs::create_directory(home);
    std::string files;
    for (const std::string& option : options) files += " '" + option + "'";
    // (An empty line would leave Fuse's debugger waiting for a command.)
    std::string more = debugger;
    while (!more.empty() && more.back() == '\n') more.pop_back();
    const std::string roms =
        machine == fuse_machine::zx128k
            ? "--machine 128 --rom-128-0 '" + rom + "' --rom-128-1 '" + rom + "'"
            : "--machine 48 --rom-48 '" + rom + "'";
    const std::string command =
        "HOME='" + home + "' SDL_VIDEODRIVER=dummy timeout -k 5 25 fuse-sdl " + roms +
        " --no-sound " + "--no-confirm-actions --no-statusbar" + files +
        " --movie-start movie.fmf --speed 2000 " +
        "--debugger-command \"$(printf 'break time 100 if spectrum:frames>=" +
        std::to_string(frames) + "\\ncommands 1\\nexit\\nend')" +
        (more.empty() ? "" : "\n" + more) + "\" >fuse.log 2>&1 && " +
        "fmfconv -y -S --frate raw movie.fmf frame.scr >>fuse.log 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file("fuse.log");
    std::vector<std::string> screens;
    for (int f = 0;; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%08d.scr", f);
        if (!fs::exists(name)) break;
        screens.push_back(read_file(name).substr(0, 6912));
        fs::remove(name);
    }
    fs::remove("movie.fmf");
    return screens;
}

}  // namespace vistrel::testing
