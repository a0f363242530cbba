// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/file_formats.h"

#include "base/error.h"
#include "base/file_name.h"

namespace vistrel {

const file_format* format_of(std::span<const file_format> formats, const std::string& file) {
    const std::string extension = std::string(".").append(lower_case_extension(file));
    for (const file_format& format : formats) {
        if (format.ending.empty()) return &format;
        if (format.is_folder() ? !file.empty() && is_folder_separator(file.back())
                               : extension == format.ending)
            return &format;
    }
    return nullptr;
}

const file_format& chosen_format(std::span<const file_format> formats, const std::string& file) {
    if (const file_format* format = format_of(formats, file)) return *format;
    // The files' endings as a list, then a folder's after ", or ".
    std::vector<std::string_view> files, folders;
    for (const file_format& format : formats) {
        const std::string_view named = format.refusal.empty() ? format.ending : format.refusal;
        (format.is_folder() ? folders : files).push_back(named);
    }
    std::string endings;
    for (std::size_t i = 0; i < files.size(); ++i)
        endings.append(i == 0 ? "" : i + 1 == files.size() ? " or " : ", ").append(files[i]);
    for (std::string_view folder : folders) endings.append(", or ").append(folder);
    throw error("the file name must end in " + endings).concerning_file(file);
}

}  // namespace vistrel
