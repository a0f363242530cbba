// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

class QMessageBox;
class QWidget;

namespace vistrel {

// The application's title: the caption of its error boxes.
inline constexpr const char* application_title = "Vistrel";

// Runs a command; returns the error that ended it, or nothing when it ran to its end.
// Failures the engine does not foresee end the command the same way, never the program.
std::optional<error> command_error(const std::function<void()>& command);

// The error box for a message as the engine stores it (the full stop is added here), with the
// hint under it where there is one: captioned with the application's title, an error icon and
// an OK button. Not shown yet.
QMessageBox* make_error_box(QWidget* parent, std::string_view message, const QString& hint = {});

// Shows the error box and waits until the user closes it.
void show_error_box(QWidget* parent, std::string_view message, const QString& hint = {});

}  // namespace vistrel
