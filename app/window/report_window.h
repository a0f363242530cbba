// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace vistrel {

// The T-state table of the folder's listings (what `vistrel report` prints, in the window's
// language), in a window of its own that stays open beside the main window, sized to the table.
class report_window : public QDialog {
    Q_OBJECT
  public:
    explicit report_window(QWidget* parent);

    // Shows the table, in place of the one shown before, the window sized to it.
    void show_report(const QString& table);
    QPlainTextEdit* text = nullptr;

  private:
    void fit_to();
};

}  // namespace vistrel
