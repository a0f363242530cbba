// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vistrel {

class settings_record;

// Opens the main window with its controls set as `preset` holds them and runs it until the
// user closes it; returns the exit status. Returns 2, with a message on standard error, when
// there is no display to open it on, or the display named does not answer.
int open_main_window(int argc, char** argv, char decimal_separator, const settings_record& preset);

// Whether this build has the window: the Windows build and those for other processors are the
// command line alone, and say so without a command.
bool build_has_window();

}  // namespace vistrel
