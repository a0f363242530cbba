// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace vistrel {

// The characters that end a folder's name in a file name: '/', and on Windows '\' as well,
// as Windows takes both.
#ifdef _WIN32
inline constexpr std::string_view folder_separators = "/\\";
#else
inline constexpr std::string_view folder_separators = "/";
#endif

inline bool is_folder_separator(char c) {
    return folder_separators.find(c) != std::string_view::npos;
}

// The name's last part, after its last folder separator.
inline std::string_view last_part(std::string_view file) {
    const std::size_t separator = file.find_last_of(folder_separators);
    return separator == std::string_view::npos ? file : file.substr(separator + 1);
}

// The extension of a file name in lower case, without its dot ("z80" for "Walk.Z80"); empty
// when the name's last part has no dot. Commands that write by extension choose with it.
inline std::string lower_case_extension(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos ||
        file.find_first_of(folder_separators, dot) != std::string_view::npos)
        return {};
    std::string extension(file.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace vistrel
