// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/command_line_cases.h"
#include "support/run_vistrel.h"

namespace vistrel::testing {

// The locale of every run under Wine, as of the prefix's making: the user's regional settings.
// Wine keeps the regional settings of the
// locale that its programs start in in the prefix's registry, where a program of another locale,
// one of those that Wine started when it made the prefix among them, would change them under a
// run.
inline constexpr const char* wine_locale = WINE_LOCALE;

// The options of a run of the Windows build's vistrel.exe (or of `program`) under Wine, in the
// tests' Wine prefix and locale and with Wine's own logging off: `options` with the program and
// the environment added.
run_options under_wine(run_options options, const std::string& program = VISTREL_WINDOWS_EXE);

// Runs the Windows build as run_vistrel runs this build's program.
run_result run_windows_vistrel(const std::vector<std::string>& args, run_options options = {});

// A message of the Windows build in the Linux build's words: where a name must end in a folder's
// separator, Windows names '\' beside '/'.
std::string in_linux_words(std::string message);

// The path of a folder as the Windows program sees it: on Wine's drive Z:, which is the root.
std::string wine_path(const std::filesystem::path& folder);

}  // namespace vistrel::testing
