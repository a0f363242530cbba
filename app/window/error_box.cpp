// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/error_box.h"

#include <QMessageBox>
#include <QString>
#include <memory>

#include "base/error.h"

namespace vistrel {

std::optional<error> command_error(const std::function<void()>& command) {
    try {
        command();
        return std::nullopt;
    } catch (const std::exception& failure) {
        return as_error(failure);
    }
}

QMessageBox* make_error_box(QWidget* parent, std::string_view message, const QString& hint) {
    const std::string text = with_full_stop(message);
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(application_title);
    box->setIcon(QMessageBox::Critical);
    // Messages quote what the user typed; it must not be taken for markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    box->setInformativeText(hint);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

void show_error_box(QWidget* parent, std::string_view message, const QString& hint) {
    const std::unique_ptr<QMessageBox> box(make_error_box(parent, message, hint));
    box->exec();
}

}  // namespace vistrel
