// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/failure_hint.h"

#include "model/face_model.h"

namespace vistrel {

failure_hint hint_for(const error& failure, const view_settings& settings, char separator) {
    if (failure.file() == point_file_name &&
        failure.message() == io_error(io_code::file_not_found).message())
        return {failure_hint::kind::import_a_face, {}, 0};
    if (!failure.setting()) return {};
    const std::string text = settings.text(*failure.setting());
    if (failure.message() != invalid_real(text).message()) return {};
    for (char other : {',', '.'}) {
        if (other == separator || text.find(other) == std::string::npos) continue;
        std::string mended = text;
        for (char& c : mended)
            if (c == other) c = separator;
        return {failure_hint::kind::other_separator, mended, other};
    }
    return {};
}

}  // namespace vistrel
