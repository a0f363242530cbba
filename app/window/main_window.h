// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_table.h"
#include "app/window/menu_file_dialog.h"
#include "app/window/widget_array.h"
#include "app/window/widget_settings.h"
#include "base/view_settings.h"
#include "views/preview_surface.h"

class QAction;
class QFileDialog;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace vistrel {

struct engine;
class error;
class folder_lock;
class preview_widget;
class progress_form;
class report_window;
class status_line;
class warnings_window;

// The client area's fixed size: the form's area below its menu bar.
inline constexpr int main_window_width = 1009;
inline constexpr int main_window_height = 731;

// The buttons, by the command they start.
enum class command_button { source_view, straight_series, diagonal_series, import_face };
inline constexpr int command_button_count = 4;

// The controls below the preview that step through the views of the last command.
enum class view_step { previous, number, next, all };
inline constexpr int view_step_count = 4;

// The window's own menu actions, by what they do; the commands' actions come from the command
// table (command_action).
enum class menu_action {
    quit,             // Ctrl+Q; during a series it stops the series first
    show_in_fuse,     // the folder's snapshot, run in Fuse
    compile_with_or,  // a tick: the compiled views OR their pixel bytes into the screen
    masks,            // a tick: every view's mask, written and carried (engine::masks)
    separate_masks,   // a tick: the exports keep the masks apart (and masks are on)
    previous_view,    // the view steps, as the controls below the preview
    next_view,
    all_views,
    about
};
inline constexpr int menu_action_count = 9;

// Form1, the main window: below its menu bar the client area of the preview, the settings
// controls and the four command buttons, the view steps and the status line. It holds the
// engine; each button and menu item runs one command of the command table to its end, shows
// its failure in the error box, and tells how it ended in the status line.
class main_form : public QMainWindow {
    Q_OBJECT
  public:
    // `decimal_separator` is the one of real texts, read once at start.
    explicit main_form(char decimal_separator, QWidget* parent = nullptr);
    ~main_form() override;

    vistrel::engine& engine() { return *engine_; }
    // Sets every settings control to the value the record holds.
    void preset(const settings_record& values);

    // The 1009 x 731 below the menu bar, parent of every control below.
    QWidget* client_area = nullptr;

    // The controls, by what they stand for; their object names are the designer names.
    preview_widget* preview = nullptr;
    QLabel* thresholds_heading = nullptr;  // heads the three sliders
    widget_array<slider_setting, QLabel, slider_setting_count> slider_labels;
    slider_array sliders;
    widget_array<text_setting, QLabel, text_setting_count> edit_labels;
    edit_array edits;
    check_box_array check_boxes;
    widget_array<command_button, QPushButton, command_button_count> buttons;
    QToolButton* previous_view_button = nullptr;
    QSpinBox* view_number = nullptr;  // 0 shows every view, n view n alone
    QToolButton* next_view_button = nullptr;
    QToolButton* all_views_button = nullptr;
    status_line* status = nullptr;
    widget_array<menu_action, QAction, menu_action_count> actions;
    QFileDialog* picture_dialog = nullptr;
    progress_form* progress_window = nullptr;
    warnings_window* warnings = nullptr;
    report_window* t_state_table = nullptr;

    // How a command asks for a face's picture (picture_dialog by default) and for the other
    // files its operands name (a file dialog), and how a failed command reaches the user (the
    // error box: the message, as the command line's line has it after the command's word, and
    // the hint that the command line prints after it, in the window's words, or nothing);
    // replaceable so that the window can be driven without a person at it.
    std::function<std::optional<QString>()> choose_picture;
    std::function<std::optional<QString>(const command_operand&)> choose_file;
    std::function<void(const std::string& message, const QString& hint)> report_error;

    // The menu item of a command of the table, or nullptr.
    QAction* command_action(std::string_view word) const;
    // Keeps the menu item of a command (the menus are built so).
    void add_command_action(const command_row& row, QAction* action);

    // The view shown alone, 1 to the number of views kept; 0 when the preview shows them all.
    int shown_view() const;
    // Whether a menu action can run now: its command exists, Fuse is installed, there are
    // views to step through.
    bool available(menu_action action) const;
    // Enables the menu actions that are available, as the menus open and after a command.
    void update_actions();

    // Runs a command of the table: asks for the files of its operands (the folder's listings
    // stand for any number of them), then runs it; a command that prints shows its text in the
    // T-state table's window.
    void run_table_command(const command_row& row);

  public slots:
    // The commands of the four buttons; run_import asks for the picture first.
    void run_source_view();
    void run_straight_series();
    void run_diagonal_series();
    void run_import();
    // The window's own menu items.
    void show_in_fuse();
    void show_about();
    void quit();
    // Shows view n of the last command alone (1 to the number kept), or every view for 0.
    void show_view(int n);
    void show_previous_view();
    void show_next_view();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void make_controls(char decimal_separator);
    void tell_engine_what_to_show();
    // Runs `command` as the row's command: holding the folder as the row says (and the folders
    // of the files `written` alone), and with the preview and the view steps after it where the
    // row's command draws the preview.
    void run_command(const command_row& row, const std::function<void()>& command,
                     const std::vector<std::string>& written = {});
    void tell_how_it_ended(const command_row& row, const std::optional<error>& failure);
    void warn(const QString& text);
    void update_view_steps();
    QString command_summary() const;

    char decimal_separator_;
    widget_settings settings_{edits, check_boxes, sliders};
    std::unique_ptr<vistrel::engine> engine_;
    std::unique_ptr<vistrel::folder_lock> folder_;  // held while a command runs
    preview_surface single_view_;                   // what the preview shows of one view alone
    QString summary_;                               // the status line after the last command
    QStringList warnings_seen_;                     // of the last command
    int warnings_left_out_ = 0;
    bool placed_ = false;
    bool running_ = false;
    const command_row* running_command_ = nullptr;
    std::vector<std::pair<const command_row*, QAction*>> command_actions_;
    bool close_when_done_ = false;
};

}  // namespace vistrel
