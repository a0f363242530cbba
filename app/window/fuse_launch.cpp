// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/fuse_launch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "base/error.h"
#include "zx/file_formats.h"

namespace vistrel {

QString installed_fuse() {
    for (const char* name : {"fuse-sdl", "fuse-gtk"}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

QString fuse_snapshot_path() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw error(QCoreApplication::translate("vistrel::fuse_launch", "Нет папки для снимка: %1")
                        .arg(folder)
                        .toStdString());
    const std::string_view ending = z80_snapshot_format.ending;
    return QDir(folder).filePath(
        "views" + QString::fromUtf8(ending.data(), static_cast<qsizetype>(ending.size())));
}

QStringList fuse_arguments(const QString& snapshot) {
    // Debian's Fuse has no ROM of its own (Amstrad's are not free): without one it stops on a
    // box that asks for 48.rom, so it gets the free OpenSE BASIC ROM where that is installed.
    QStringList arguments{"--machine", "48"};
    if (QFileInfo::exists(free_rom_48)) arguments << "--rom-48" << free_rom_48;
    return arguments << "--snapshot" << snapshot;
}

void start_fuse(const QString& emulator, const QString& snapshot) {
    if (!QProcess::startDetached(emulator, fuse_arguments(snapshot)))
        throw error(QCoreApplication::translate("vistrel::fuse_launch", "%1 не запускается")
                        .arg(QFileInfo(emulator).fileName())
                        .toStdString());
}

}  // namespace vistrel
