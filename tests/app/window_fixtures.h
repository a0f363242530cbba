// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

class QWidget;

namespace vistrel::testing {

// A 176 x 176 face outline with its diagonal, as "original.txt" holds it.
void write_point_file(const std::filesystem::path& folder);

// A 16 x 12 24-bit bitmap: white paper, a black frame and a blue dot.
void write_face_bitmap(const std::filesystem::path& file);
inline constexpr int face_bitmap_width = 16;
inline constexpr int face_bitmap_height = 12;

// Sets a control of the main window from "Name=value": an edit's text, a check box
// ("1" ticked, "0" not) or a slider's position.
void set_control(QWidget& form, const QString& assignment);

// What the next message box showed; it is closed with OK as soon as it opens.
struct seen_message_box {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString informative_text;
};
std::shared_ptr<seen_message_box> close_next_message_box();

QByteArray file_bytes(const std::filesystem::path& file);

}  // namespace vistrel::testing
