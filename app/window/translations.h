// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

class QObject;

namespace vistrel {

// Gives the window its language: the texts are written in Russian, which stays exactly as
// written under a Russian locale and under C or POSIX; a locale whose language has a
// translation gets it, and every other one English. Qt's own texts (the buttons and labels of
// its dialogs) come from Qt's translations into the same language, so that no dialog speaks
// another language than its window. Call before the windows are made; the translators belong
// to `owner`. Returns the language chosen.
QLocale install_translations(QObject* owner);

}  // namespace vistrel
