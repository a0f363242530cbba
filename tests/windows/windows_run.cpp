// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows_run.h"

namespace vistrel::testing {

namespace fs = std::filesystem;

run_options under_wine(run_options options, const std::string& program) {
    // Any program already set in the options is replaced, while the settings below are appended
    // after the caller's own environment entries.
    options.program = {WINE, program};
    for (const char* setting : {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all",
                                "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=" WINE_LOCALE})
        options.environment.push_back(setting);
    return options;
}

run_result run_windows_vistrel(const std::vector<std::string>& args, run_options options) {
    return run_vistrel(args, under_wine(std::move(options)));
}

std::string in_linux_words(std::string message) {
    const std::string on_windows = "or in / or \\ for", on_linux = "or in / for";
    // The search resumes just past the text put in, so replaced text is not scanned again.
    for (std::size_t at = message.find(on_windows); at != std::string::npos;
         at = message.find(on_windows, at + on_linux.size()))
        message.replace(at, on_windows.size(), on_linux);
    return message;
}

std::string wine_path(const fs::path& folder) {
    // For example /tmp/x/ becomes Z:/tmp/x/ and then Z:\tmp\x. Normalizing keeps a trailing
    // separator, so the last loop drops it, but stops at three characters to leave the root as
    // Z:\.
    std::string path = "Z:" + fs::absolute(folder).lexically_normal().string();
    for (char& c : path)
        if (c == '/') c = '\\';
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace vistrel::testing
