// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

#include "app/window_launch.h"

namespace vistrel {

int open_main_window(int, char**, char, const settings_record&) {
    std::fputs("vistrel: this build has no window; give a command (see vistrel --help)\n", stderr);
    return 2;
}

bool build_has_window() { return false; }

}  // namespace vistrel
