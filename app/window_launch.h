#pragma once

namespace vistrel {

// Opens the main window and runs it until the user closes it; returns the exit status.
// Returns 2, with a message on standard error, when there is no display to open it on.
int open_main_window(int argc, char** argv, char decimal_separator);

}  // namespace vistrel
