#include "app/window_launch.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/window/error_box.h"
#include "app/window/main_window.h"
#include "app/window/screenshot_run.h"

namespace vistrel {

namespace {

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Checked before the toolkit starts, since it ends the process when it finds no display.
bool display_available() {
#if defined(__linux__)
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

}  // namespace

int open_main_window(int argc, char** argv, char decimal_separator) {
    if (!display_available()) {
        std::fputs(
            "vistrel: no display to open the window on; give a command to run without it "
            "(see vistrel --help)\n",
            stderr);
        return 2;
    }
    int arg_count = argc;
    QApplication application(arg_count, argv);
    QApplication::setApplicationName(application_title);

    TForm1 form(decimal_separator);  // creates Form2, hidden
    form.show();

    // Not a user option: the build's `make screenshot` drives the window this way.
    const QString screenshot = qEnvironmentVariable("VISTREL_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(0, &form, [&form, screenshot] {
            QApplication::exit(take_screenshot(
                form, qEnvironmentVariable("VISTREL_SCREENSHOT_IMPORT"), screenshot));
        });
    }
    return application.exec();
}

}  // namespace vistrel
