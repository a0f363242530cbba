// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_launch.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/window/error_box.h"
#include "app/window/main_window.h"
#include "app/window/screenshot_run.h"
#include "app/window/translations.h"

namespace vistrel {

namespace {

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool x_server_answers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool wayland_compositor_answers() {
    std::string path = std::getenv("WAYLAND_DISPLAY");
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// Checked before the toolkit starts, since it ends the process when it finds no display or
// the one named does not answer. A platform chosen by name (offscreen, for instance) needs
// no display, unless it is the X one.
bool display_available() {
#if defined(__linux__)
    if (set("QT_QPA_PLATFORM")) {
        const std::string platform = std::getenv("QT_QPA_PLATFORM");
        if (platform.rfind("xcb", 0) != 0) return true;
        return set("DISPLAY") && x_server_answers();
    }
    if (set("WAYLAND_DISPLAY") && wayland_compositor_answers()) return true;
    return set("DISPLAY") && x_server_answers();
#else
    return true;
#endif
}

}  // namespace

int open_main_window(int argc, char** argv, char decimal_separator, const settings_record& preset) {
    if (!display_available()) {
        std::fputs(
            "vistrel: no display to open the window on (none set, or it does not answer); "
            "give a command to run without it "
            "(see vistrel --help)\n",
            stderr);
        return 2;
    }
    int arg_count = argc;
    QApplication application(arg_count, argv);
    QApplication::setApplicationName(application_title);
    install_translations(&application);

    main_form form(decimal_separator);  // creates Form2, hidden
    form.preset(preset);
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

bool build_has_window() { return true; }

}  // namespace vistrel
