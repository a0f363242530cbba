// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "support/bitmap_writer.h"
#include "support/temp_dir.h"

namespace vistrel::testing {

void write_point_file(const std::filesystem::path& folder) {
    std::string text;
    for (int y = 0; y < 176; y += 5)
        for (int x = 0; x < 176; x += 5)
            if (x == 0 || y == 0 || x == 175 || y == 175 || x == y)
                text += "p " + std::to_string(x) + " " + std::to_string(y) + " 0\r\n";
    write_file(folder / "original.txt", text);
}

void write_face_bitmap(const std::filesystem::path& file) {
    std::string pixels;
    for (int y = 0; y < face_bitmap_height; ++y)
        for (int x = 0; x < face_bitmap_width; ++x) {
            const bool frame =
                x == 0 || y == 0 || x == face_bitmap_width - 1 || y == face_bitmap_height - 1;
            if (frame)
                pixels += bgr(0, 0, 0);
            else if (x == 5 && y == 4)
                pixels += bgr(255, 0, 0);
            else
                pixels += bgr(255, 255, 255);
        }
    write_file(file, bitmap_24(face_bitmap_width, face_bitmap_height, pixels));
}

void set_control(QWidget& form, const QString& assignment) {
    const QString name = assignment.section('=', 0, 0);
    const QString value = assignment.section('=', 1);
    if (auto* edit = form.findChild<QLineEdit*>(name))
        edit->setText(value);
    else if (auto* box = form.findChild<QCheckBox*>(name))
        box->setChecked(value == "1");
    else if (auto* slider = form.findChild<QScrollBar*>(name))
        slider->setValue(value.toInt());
    else
        throw std::invalid_argument("no control " + name.toStdString());
}

std::shared_ptr<seen_message_box> close_next_message_box() {
    auto seen = std::make_shared<seen_message_box>();
    // Fires once the box's own event loop runs, that is, once it is open.
    QTimer::singleShot(0, [seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        *seen = {true,        box->windowTitle(),     box->text(),
                 box->icon(), box->standardButtons(), box->informativeText()};
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    return seen;
}

QByteArray file_bytes(const std::filesystem::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace vistrel::testing
