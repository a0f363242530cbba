#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QLabel;
class QWidget;

namespace vistrel {

// OpenPictureDialog1: an open-file dialog for bitmaps with a preview of the selected picture
// beside the file list. A typed name of a missing file comes back as chosen; loading it fails
// later with the import's own message.
QFileDialog* make_open_picture_dialog(QWidget* parent);

// Shows the dialog; the chosen file, or nothing when the user cancelled.
std::optional<QString> choose_picture(QFileDialog& dialog);

// Puts the picture in `path`, scaled to fit, into the preview; clears it for anything else.
void show_picture_preview(QLabel& preview, const QString& path);

}  // namespace vistrel
