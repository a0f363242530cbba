// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/screenshot_run.h"

#include <QPixmap>
#include <QString>
#include <cstdio>
#include <optional>

#include "app/window/main_window.h"
#include "base/error.h"

namespace vistrel {

int take_screenshot(main_form& form, const QString& picture, const QString& out) {
    bool failed = false;
    form.report_error = [&failed](const std::string& message, const QString&) {
        std::fprintf(stderr, "vistrel: %s\n", with_full_stop(message).c_str());
        failed = true;
    };
    if (!picture.isEmpty()) {
        form.choose_picture = [picture] { return std::optional<QString>(picture); };
        form.run_import();
    }
    if (!failed) form.run_straight_series();
    if (failed) return 1;
    if (!form.grab().save(out, "PNG")) {
        std::fprintf(stderr, "vistrel: cannot write the screenshot %s\n",
                     out.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

}  // namespace vistrel
