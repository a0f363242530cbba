// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/about_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <memory>

#include "app/program_notice.h"

#ifndef VISTREL_VERSION
#define VISTREL_VERSION "unknown"
#endif

namespace vistrel {

QMessageBox* make_about_box(QWidget* parent) {
    const auto text = [](const char* source) {
        return QCoreApplication::translate("vistrel::about_box", source);
    };
    auto* box = new QMessageBox(parent);
    box->setObjectName("about_box");
    box->setWindowTitle(text(QT_TRANSLATE_NOOP("vistrel::about_box", "О программе Vistrel")));
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::PlainText);
    box->setText(QString("Vistrel %1").arg(VISTREL_VERSION));
    box->setInformativeText(
        text(QT_TRANSLATE_NOOP("vistrel::about_box",
                               "Спрайты перспективы для игр ZX Spectrum: грань стены, её виды в "
                               "глубину и их листинги для ассемблера, снимки и ленты для "
                               "Спектрума.")) +
        "\n\n" + copyright_line + "\n" +
        text(QT_TRANSLATE_NOOP("vistrel::about_box",
                               "Лицензия: GNU General Public License, версия 3 или любая более "
                               "поздняя (GPL-3.0-or-later).")) +
        "\n" +
        text(QT_TRANSLATE_NOOP("vistrel::about_box",
                               "Исключение для вывода (Vistrel Output Exception): то, что пишет "
                               "Vistrel, и Z80-подпрограммы в нём можно использовать, изменять и "
                               "распространять в любой игре на любых условиях.")));
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

void show_about_box(QWidget* parent) {
    const std::unique_ptr<QMessageBox> box(make_about_box(parent));
    box->exec();
}

}  // namespace vistrel
