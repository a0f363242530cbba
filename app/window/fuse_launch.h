// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace vistrel {

// The emulator that shows the Spectrum menu's snapshot: fuse-sdl or fuse-gtk, the first found
// on PATH; empty when neither is.
QString installed_fuse();

// Where the snapshot shown in Fuse is written: in the user's cache folder, not the working
// folder, replaced whole each time so that a Fuse still running keeps the one it loaded.
// Raises the error when the folder cannot be made.
QString fuse_snapshot_path();

// The free 48K ROM of Debian's opense-basic, which the README's Fuse commands use too.
inline constexpr const char* free_rom_48 = "/usr/share/spectrum-roms/opense.rom";

// What the emulator is started with: a 48K machine, the free ROM where it is installed, and the
// snapshot.
QStringList fuse_arguments(const QString& snapshot);

// Starts the emulator on the snapshot, on its own: it goes on when the window closes. Raises
// the error when it does not start.
void start_fuse(const QString& emulator, const QString& snapshot);

}  // namespace vistrel
