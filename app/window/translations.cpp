// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace vistrel {
namespace {

bool install(QTranslator* translator, const QLocale& locale, const char* name,
             const QString& folder) {
    if (translator->load(locale, name, "_", folder))
        return QCoreApplication::installTranslator(translator);
    delete translator;
    return false;
}

}  // namespace

QLocale install_translations(QObject* owner) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The user's languages in the order of preference (LANGUAGE, then the locale): the first
    // that is Russian, or the C locale, keeps the texts as written; the first with a
    // translation takes it; with neither, English, which most users read.
    QLocale language = english;
    auto* ours = new QTranslator(owner);
    bool translated = false;
    for (const QString& name : QLocale::system().uiLanguages()) {
        const QLocale wanted(name);
        if (wanted.language() == QLocale::Russian || wanted.language() == QLocale::C) {
            language = russian;
            break;
        }
        if (ours->load(wanted, "vistrel", "_", ":/translations")) {
            language = wanted;
            translated = true;
            break;
        }
    }
    if (!translated && language.language() != QLocale::Russian)
        translated = ours->load(english, "vistrel", "_", ":/translations");
    if (translated)
        QCoreApplication::installTranslator(ours);
    else
        delete ours;
    install(new QTranslator(owner), language, "qtbase",
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return language;
}

}  // namespace vistrel
