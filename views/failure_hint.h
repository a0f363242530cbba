// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "base/error.h"
#include "base/view_settings.h"

namespace vistrel {

// The next step that a failed command makes plain, which each front end words in its own
// language after the failure: import a face first where the point file is missing; type a
// real with the decimal separator in force where its text holds the other one.
struct failure_hint {
    enum class kind { none, import_a_face, other_separator };
    kind what = kind::none;
    std::string mended;  // other_separator: the text with the separator in force
    char other = 0;      // other_separator: the separator that the text holds
};

// The hint for the failure, with the controls' texts as they stood and the separator in force.
failure_hint hint_for(const error& failure, const view_settings& settings, char separator);

}  // namespace vistrel
