// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/window/fuse_launch.h"
#include "app/window/main_window.h"
#include "app/window/preview_widget.h"
#include "app/window/progress_window.h"
#include "app/window/report_window.h"
#include "app/window/status_line.h"
#include "base/error.h"
#include "base/view_settings.h"
#include "support/bitmap_writer.h"
#include "support/point_grid.h"
#include "support/raster_keeper.h"
#include "support/run_vistrel.h"
#include "support/samples.h"
#include "support/temp_dir.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/preview_surface.h"
#include "window_fixtures.h"
#include "zx/draw_routine.h"
#include "zx/view_report.h"

using vistrel::testing::temp_dir;
namespace fs = std::filesystem;

namespace {

// A window whose failures are recorded instead of shown and whose Spectrum commands write
// the file named `file_to_write`.
struct driven_window {
    driven_window() {
        form.report_error = [this](const std::string& message, const QString& hint) {
            errors.push_back(message);
            hints.push_back(hint);
        };
        form.choose_file = [this](const vistrel::command_operand& operand) {
            return std::optional<QString>(operand.written ? file_to_write : map_to_read);
        };
        form.choose_picture = [] { return std::optional<QString>("face.bmp"); };
    }
    vistrel::main_form form{','};
    std::vector<std::string> errors;
    QStringList hints;  // the hint under each error, or ""
    QString file_to_write = "menu.z80";
    QString map_to_read = "map.txt";
};

// A map of a corridor that turns right, with the start facing north at its foot.
const std::string corridor_map = "#####\r\n#...#\r\n#.#.#\r\n#^#.#\r\n#####\r\n";

// The same commands run by the command line in a folder of its own.
struct command_line_folder {
    command_line_folder() { vistrel::testing::write_point_file(path); }
    vistrel::testing::run_result run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--quiet", "--decimal-separator", ","});
        return vistrel::testing::run_vistrel(arguments, vistrel::testing::in_folder(path.string()));
    }
    QTemporaryDir folder;
    fs::path path = folder.path().toStdString();
};

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

QRgb shown_colour(uint32_t colour) {
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The preview of one raster alone: white, and a 3 x 3 dot of `colour` for each of its pixels.
QImage preview_of(const vistrel::testing::raster_cells& cells, QRgb colour) {
    QImage image(766, 574, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 192; ++y) {
            const std::size_t at =
                (((static_cast<std::size_t>(x >> 3) * 24 + (y >> 3)) * 8 + (y & 7)) * 8) +
                (7 - (x & 7));
            if (cells[at] == 0) continue;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (QRect(0, 0, 766, 574).contains(3 * x + dx, 3 * y + dy))
                        image.setPixel(3 * x + dx, 3 * y + dy, colour);
        }
    return image;
}

// Clicks the progress window's stop button as soon as a series shows it.
struct cancel_on_show : QObject {
    explicit cancel_on_show(vistrel::progress_form* window, std::function<void()> action)
        : action_(std::move(action)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show && !done_) {
            done_ = true;
            action_();
        }
        return false;
    }
    std::function<void()> action_;
    bool done_ = false;
};

}  // namespace

class main_window_menu : public QObject {
    Q_OBJECT

  private slots:
    void the_menus_hold_the_commands_with_their_keys();
    void every_command_stands_ready_at_the_start();
    void a_snapshot_from_the_menu_is_the_command_lines_byte_for_byte_data();
    void a_snapshot_from_the_menu_is_the_command_lines_byte_for_byte();
    void the_t_state_table_is_the_command_lines_report_in_a_window();
    void the_t_state_table_window_is_sized_to_the_table();
    void an_export_from_the_menu_is_the_command_lines_data();
    void an_export_from_the_menu_is_the_command_lines();
    void the_export_dialog_names_the_folder_of_screen_files();
    void compiled_views_from_the_menu_are_the_command_lines_data();
    void compiled_views_from_the_menu_are_the_command_lines();
    void compiling_more_than_fits_warns_as_the_command_line_does();
    void a_maze_from_the_menu_is_the_command_lines_data();
    void a_maze_from_the_menu_is_the_command_lines();
    void a_failing_menu_command_shows_the_error_box();
    void show_in_fuse_starts_the_emulator_with_the_snapshot();
    void without_fuse_show_in_fuse_is_disabled_and_says_why();
    void opening_a_face_from_the_menu_is_the_import_button();
    void the_about_box_names_the_version_and_the_licence();
    void stepping_through_the_views_shows_each_alone_data();
    void stepping_through_the_views_shows_each_alone();
    void the_status_line_tells_a_views_count_bytes_and_t_states();
    void the_view_steps_wait_for_a_view_command();
    void cancelling_a_series_leaves_the_old_listing_and_says_so_data();
    void cancelling_a_series_leaves_the_old_listing_and_says_so();
    void ctrl_q_during_a_series_stops_it_and_closes_the_window();
    void input_to_the_main_window_during_a_series_starts_nothing();
    void warnings_show_in_the_status_line_and_its_list_data();
    void warnings_show_in_the_status_line_and_its_list();
};

void main_window_menu::the_menus_hold_the_commands_with_their_keys() {
    vistrel::main_form form(',');
    QStringList titles;
    for (QAction* menu : form.menuBar()->actions()) titles << menu->text();
    QCOMPARE(titles, (QStringList{"&Файл", "&Спектрум", "&Вид", "&Справка"}));
    const auto menu_of = [&](const char* name) {
        QStringList items;
        for (QAction* a : form.findChild<QMenu*>(name)->actions())
            items << (a->isSeparator() ? "-" : a->text());
        return items;
    };
    QCOMPARE(menu_of("file_menu"),
             (QStringList{"Открыть грань…", "Экспорт…", "Лист видов (PNG)…", "-", "Маски спрайтов",
                          "Маски отдельно от спрайтов", "-", "Выход"}));
    QCOMPARE(menu_of("spectrum_menu"),
             (QStringList{"Сделать снимок…", "Показать в Fuse", "Компилировать…",
                          "Компилировать с OR в экран", "-", "Таблица тактов", "-", "Лабиринт…"}));
    QCOMPARE(menu_of("view_menu"), (QStringList{"Предыдущий вид", "Следующий вид", "Все виды"}));
    QCOMPARE(menu_of("help_menu"), (QStringList{"О программе"}));
    QCOMPARE(form.actions[vistrel::menu_action::quit]->shortcut(), QKeySequence("Ctrl+Q"));
    QCOMPARE(form.command_action("import")->shortcut(), QKeySequence::Open);
    QCOMPARE(form.command_action("snapshot")->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(form.command_action("report")->shortcut(), QKeySequence("Ctrl+T"));
    QCOMPARE(form.actions[vistrel::menu_action::show_in_fuse]->shortcut(), QKeySequence("F9"));
    QCOMPARE(form.actions[vistrel::menu_action::next_view]->shortcut(), QKeySequence("PgDown"));
}

// The commands that need no view to step through stand ready from the start.
void main_window_menu::every_command_stands_ready_at_the_start() {
    vistrel::main_form form(',');
    for (const char* command :
         {"import", "export", "sheet", "snapshot", "report", "maze", "compile"})
        QVERIFY2(form.command_action(command)->isEnabled(), command);
    for (vistrel::menu_action a :
         {vistrel::menu_action::compile_with_or, vistrel::menu_action::masks,
          vistrel::menu_action::separate_masks, vistrel::menu_action::quit,
          vistrel::menu_action::about})
        QVERIFY2(form.actions[a]->isEnabled(), qPrintable(form.actions[a]->text()));
}

void main_window_menu::a_snapshot_from_the_menu_is_the_command_lines_byte_for_byte_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("z80") << "views.z80";
    QTest::newRow("sna") << "views.sna";
    QTest::newRow("tap") << "views.tap";
}

void main_window_menu::a_snapshot_from_the_menu_is_the_command_lines_byte_for_byte() {
    QFETCH(QString, file);
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    driven_window window;
    window.file_to_write = file;
    window.form.run_source_view();
    window.form.run_straight_series();
    window.form.command_action("snapshot")->trigger();
    QVERIFY(window.errors.empty());
    QVERIFY(window.form.status->full_text().contains(file));

    command_line_folder cli;
    const auto run = cli.run({"source", "series90", "snapshot", file.toStdString()});
    QVERIFY2(run.status == 0, run.err.c_str());
    const QByteArray from_menu = vistrel::testing::file_bytes(file.toStdString());
    QVERIFY(!from_menu.isEmpty());
    QCOMPARE(from_menu, vistrel::testing::file_bytes(cli.path / file.toStdString()));
}

void main_window_menu::the_t_state_table_is_the_command_lines_report_in_a_window() {
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    driven_window window;
    window.form.run_straight_series();
    window.form.run_diagonal_series();
    QVERIFY(!window.form.t_state_table->isVisible());
    window.form.command_action("report")->trigger();
    QVERIFY(window.errors.empty());
    QVERIFY(window.form.t_state_table->isVisible());

    command_line_folder cli;
    const auto run = cli.run({"series90", "series45", "report"});
    QVERIFY2(run.status == 0, run.err.c_str());
    // The window's table is the engine's report in the window's words (here its own, Russian,
    // as no translation is installed), with the command line's figures.
    const QString shown = window.form.t_state_table->text->toPlainText();
    const auto untranslated = [](const vistrel::window_words& w) { return std::string(w.text); };
    QCOMPARE(shown, QString::fromStdString(vistrel::report_listings(
                        {}, vistrel::translated_report_words(untranslated))));
    QVERIFY2(shown.startsWith("sprites90.txt: видов 15, записи по 10 байт\n  вид  "),
             qPrintable(shown));
    const QRegularExpression figure("\\b\\d+(\\.\\d%)?");
    const auto figures = [&](const QString& table) {
        QStringList found;
        for (auto m = figure.globalMatch(table); m.hasNext();) found << m.next().captured();
        return found;
    };
    QCOMPARE(figures(shown), figures(QString::fromStdString(run.out)));
}

// The table's window is as large as the table, where the screen lets it: no scrolling, and no
// room to spare but the text's margins.
void main_window_menu::the_t_state_table_window_is_sized_to_the_table() {
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    driven_window window;
    window.form.run_source_view();
    window.form.command_action("report")->trigger();
    vistrel::report_window& table = *window.form.t_state_table;
    QTRY_VERIFY(table.isVisible());
    QApplication::processEvents();
    const QPlainTextEdit& text = *table.text;
    const QFontMetrics metrics(text.font());
    int widest = 0;
    const QStringList lines = text.toPlainText().split('\n');
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const QSize screen = table.screen()->availableGeometry().size();
    QVERIFY2(
        text.horizontalScrollBar()->maximum() == 0 || table.width() == screen.width(),
        qPrintable(QString("%1 wide on a screen %2 wide").arg(table.width()).arg(screen.width())));
    QVERIFY(text.verticalScrollBar()->maximum() == 0 || table.height() == screen.height());
    if (table.width() < screen.width())
        QVERIFY2(text.viewport()->width() - widest <= 16,
                 qPrintable(QString("%1 for %2").arg(text.viewport()->width()).arg(widest)));
    if (table.height() < screen.height())
        QVERIFY2(text.viewport()->height() - metrics.lineSpacing() * lines.size() <= 16,
                 qPrintable(
                     QString("%1 for %2 lines").arg(text.viewport()->height()).arg(lines.size())));
}

void main_window_menu::an_export_from_the_menu_is_the_command_lines_data() {
    QTest::addColumn<QString>("command");  // whose menu item runs it
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("masks");     // the tick of the menu and the option: "" none
    QTest::addColumn<QStringList>("made");  // the files it makes
    QTest::newRow("C") << "export"
                       << "views.c"
                       << "" << QStringList{"views.c", "views.h"};
    QTest::newRow("binary") << "export"
                            << "views.bin"
                            << "" << QStringList{"views.bin", "views.sym"};
    QTest::newRow("screen files") << "export"
                                  << "screens/"
                                  << "" << QStringList{"screens/SOURCE.scr", "screens/S901F0.scr"};
    QTest::newRow("contact sheet") << "sheet"
                                   << "sheet.png"
                                   << "" << QStringList{"sheet.png"};
    QTest::newRow("C with masks") << "export"
                                  << "views.c"
                                  << "--masks"
                                  << QStringList{"views.c", "views.h", "source.masks",
                                                 "sprites90.masks"};
    QTest::newRow("binary with masks apart")
        << "export"
        << "views.bin"
        << "--separate-masks" << QStringList{"views.bin", "views.sym"};
    QTest::newRow("screen files with masks")
        << "export"
        << "screens/"
        << "--masks" << QStringList{"screens/S901F0.scr", "screens/S901F0.mask.scr"};
    QTest::newRow("contact sheet with masks") << "sheet"
                                              << "sheet.png"
                                              << "--masks" << QStringList{"sheet.png"};
    QTest::newRow("compiled views with masks") << "compile"
                                               << "views.asm"
                                               << "--masks" << QStringList{"views.asm"};
}

void main_window_menu::an_export_from_the_menu_is_the_command_lines() {
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, masks);
    QFETCH(QStringList, made);
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    driven_window window;
    window.file_to_write = file;
    if (masks == "--masks") window.form.actions[vistrel::menu_action::masks]->setChecked(true);
    if (masks == "--separate-masks")
        window.form.actions[vistrel::menu_action::separate_masks]->setChecked(true);
    QCOMPARE(window.form.engine().masks, !masks.isEmpty());
    window.form.run_source_view();
    window.form.run_straight_series();
    window.form.command_action(command.toStdString())->trigger();
    QCOMPARE(window.errors, std::vector<std::string>{});
    QVERIFY(window.form.status->full_text().contains(file));

    command_line_folder cli;
    std::vector<std::string> arguments = {"source", "series90", command.toStdString(),
                                          file.toStdString()};
    if (!masks.isEmpty()) arguments.insert(arguments.begin(), masks.toStdString());
    const auto run = cli.run(arguments);
    QVERIFY2(run.status == 0, run.err.c_str());
    for (const QString& name : made) {
        const QByteArray from_menu = vistrel::testing::file_bytes(name.toStdString());
        QVERIFY2(!from_menu.isEmpty(), qPrintable(name));
        QCOMPARE(from_menu, vistrel::testing::file_bytes(cli.path / name.toStdString()));
    }
}

// Screen files go into a folder: the name typed, without the filter's extension.
void main_window_menu::the_export_dialog_names_the_folder_of_screen_files() {
    temp_dir folder;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        dialog->selectNameFilter(dialog->nameFilters().last());
        emit dialog->filterSelected(dialog->nameFilters().last());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->clear();
        QTest::keyClicks(name, "screens");
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::optional<QString> chosen =
        vistrel::choose_menu_file(nullptr, vistrel::command_named("export").operands[0]);
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, QString::fromStdString((folder.path() / "screens/").string()));
}

void main_window_menu::compiled_views_from_the_menu_are_the_command_lines_data() {
    QTest::addColumn<bool>("draw_or");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("loaded over the screen") << false << QStringList{};
    QTest::newRow("ORed into it") << true << QStringList{"--draw-or"};
}

void main_window_menu::compiled_views_from_the_menu_are_the_command_lines() {
    QFETCH(bool, draw_or);
    QFETCH(QStringList, options);
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    driven_window window;
    window.file_to_write = "views.asm";
    window.form.run_source_view();
    window.form.run_diagonal_series();
    QCOMPARE(window.form.actions[vistrel::menu_action::compile_with_or]->isChecked(), false);
    window.form.actions[vistrel::menu_action::compile_with_or]->setChecked(draw_or);
    window.form.command_action("compile")->trigger();
    QCOMPARE(window.errors, std::vector<std::string>{});
    QVERIFY(window.form.status->full_text().contains("views.asm"));

    command_line_folder cli;
    std::vector<std::string> arguments;
    for (const QString& option : options) arguments.push_back(option.toStdString());
    for (const char* word : {"source", "series45", "compile", "views.asm"})
        arguments.push_back(word);
    const auto run = cli.run(arguments);
    QVERIFY2(run.status == 0, run.err.c_str());
    const QByteArray from_menu = vistrel::testing::file_bytes("views.asm");
    QVERIFY(!from_menu.isEmpty());
    QCOMPARE(from_menu, vistrel::testing::file_bytes(cli.path / "views.asm"));
    // The status line tells the routines and their bytes that the command line prints.
    const QRegularExpression printed("^views\\.asm: (\\d+) routines?, (\\d+) bytes of code");
    const QRegularExpressionMatch size = printed.match(QString::fromStdString(run.out));
    QVERIFY2(size.hasMatch(), run.out.c_str());
    QVERIFY2(window.form.status->full_text().contains("процедур " + size.captured(1) +
                                                      ", байт кода " + size.captured(2)),
             qPrintable(window.form.status->full_text()));
}

// Routines larger than the 48K's RAM above the screen are a warning in the window too.
void main_window_menu::compiling_more_than_fits_warns_as_the_command_line_does() {
    temp_dir folder;
    const auto made = vistrel::testing::run_vistrel(
        {"--quiet", "import", vistrel::testing::sample_face.string(), "series90", "series45"});
    QVERIFY2(made.status == 0, made.err.c_str());
    driven_window window;
    window.file_to_write = "views.asm";
    window.form.actions[vistrel::menu_action::compile_with_or]->setChecked(true);
    window.form.command_action("compile")->trigger();
    QCOMPARE(window.errors, std::vector<std::string>{});
    QCOMPARE(window.form.status->warning_count(), 1);
    QCOMPARE(window.form.warnings->list->item(0)->text(),
             QString("views.asm: процедурам нужно 49185 байт кода, больше 42240 байт памяти 48K "
                     "Спектрума над экраном (5B00h–FFFFh)"));
    QVERIFY(fs::exists("views.asm"));
}

void main_window_menu::a_maze_from_the_menu_is_the_command_lines_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("settings");  // in the window, then as options
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("warning");  // what the window warns of, "" for nothing
    QTest::newRow("start view") << "maze.png" << QStringList{} << QStringList{} << "";
    QTest::newRow("start view, deeper and wider")
        << "maze.png" << QStringList{"Edit1=3", "Edit2=4"}
        << QStringList{"--depth-levels", "3", "--width-levels", "4"} << "";
    QTest::newRow("the walkable program") << "maze.z80" << QStringList{} << QStringList{} << "";
    QTest::newRow("its source") << "maze.asm" << QStringList{} << QStringList{} << "";
    QTest::newRow("a file of no kind the maze writes")
        << "maze.txt" << QStringList{} << QStringList{} << "";
    QTest::newRow("no view") << "maze.z80" << QStringList{"Edit1=0"}
                             << QStringList{"--depth-levels", "0"}
                             << "Лабиринт не строит ни одного вида (уровней в глубину 0)";
}

void main_window_menu::a_maze_from_the_menu_is_the_command_lines() {
    QFETCH(QString, file);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, options);
    QFETCH(QString, warning);
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    vistrel::testing::write_file("map.txt", corridor_map);
    driven_window window;
    window.file_to_write = file;
    for (const QString& assignment : settings)
        vistrel::testing::set_control(window.form, assignment);
    window.form.command_action("maze")->trigger();

    command_line_folder cli;
    vistrel::testing::write_file(cli.path / "map.txt", corridor_map);
    std::vector<std::string> arguments;
    for (const QString& option : options) arguments.push_back(option.toStdString());
    for (const char* word : {"maze", "map.txt"}) arguments.push_back(word);
    arguments.push_back(file.toStdString());
    const auto run = cli.run(arguments);
    if (run.status == 0) {
        QCOMPARE(window.errors, std::vector<std::string>{});
        const QByteArray from_menu = vistrel::testing::file_bytes(file.toStdString());
        QVERIFY(!from_menu.isEmpty());
        QCOMPARE(from_menu, vistrel::testing::file_bytes(cli.path / file.toStdString()));
        QVERIFY(window.form.status->full_text().contains(file));
        // A maze of no view warns in the window as on the command line.
        QCOMPARE(window.form.status->warning_count(), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty()) {
            QCOMPARE(window.form.warnings->list->item(0)->text(), warning);
            QCOMPARE(run.err, "vistrel: warning: maze builds no view (depth levels 0)\n");
        }
    } else {
        QCOMPARE(window.errors.size(), std::size_t{1});
        // The window says what the command line says after the command's word.
        QCOMPARE("vistrel: maze: " + vistrel::with_full_stop(window.errors[0]) + "\n", run.err);
        QVERIFY(!fs::exists(file.toStdString()));
    }
}

void main_window_menu::a_failing_menu_command_shows_the_error_box() {
    temp_dir folder;  // no listing in it
    driven_window window;
    window.form.command_action("snapshot")->trigger();
    window.form.command_action("report")->trigger();
    QCOMPARE(window.errors.size(), std::size_t{2});
    command_line_folder cli;
    fs::remove(cli.path / "original.txt");
    const auto run = cli.run({"report"});
    QCOMPARE(run.status, 1);
    // The command line's line is "vistrel: report: MESSAGE.", the box's text MESSAGE alone.
    QCOMPARE("vistrel: report: " + vistrel::with_full_stop(window.errors[1]) + "\n", run.err);
    QVERIFY(!fs::exists("menu.z80"));
    QVERIFY(!window.form.t_state_table->isVisible());
}

void main_window_menu::show_in_fuse_starts_the_emulator_with_the_snapshot() {
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    // A stand-in for Fuse that keeps what it was given to show.
    QTemporaryDir bin, cache;
    const QString seen = bin.filePath("seen.z80"), arguments = bin.filePath("arguments");
    vistrel::testing::write_file(
        (bin.path() + "/fuse-sdl").toStdString(),
        ("#!/bin/sh\necho \"$@\" > '" + arguments + "'\n" +
         "while [ \"$1\" != --snapshot ]; do shift; done\n/bin/cp \"$2\" '" + seen + ".part'\n" +
         "/bin/mv '" + seen + ".part' '" + seen + "'\n")
            .toStdString());
    QFile::setPermissions(bin.path() + "/fuse-sdl", QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path_before = qgetenv("PATH"), cache_before = qgetenv("XDG_CACHE_HOME");
    qputenv("PATH", bin.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());

    driven_window window;
    window.form.run_straight_series();
    window.form.update_actions();
    QAction* show = window.form.actions[vistrel::menu_action::show_in_fuse];
    QVERIFY(show->isEnabled());
    show->trigger();
    QVERIFY(window.errors.empty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(seen), 20000);
    qputenv("PATH", path_before);
    qputenv("XDG_CACHE_HOME", cache_before);

    QFile given(arguments);
    QVERIFY(given.open(QIODevice::ReadOnly));
    const QString line = QString::fromLocal8Bit(given.readAll()).trimmed();
    // A 48K machine with the free ROM that the README gives Fuse, so that Debian's Fuse, which
    // has no ROM of its own, shows the snapshot at once.
    const QString rom = QFileInfo::exists(vistrel::free_rom_48)
                            ? QString("--rom-48 ") + vistrel::free_rom_48 + " "
                            : QString();
    QVERIFY2(line.startsWith("--machine 48 " + rom + "--snapshot " + cache.path()),
             qPrintable(line));
    command_line_folder cli;
    const auto run = cli.run({"series90", "snapshot", "views.z80"});
    QVERIFY2(run.status == 0, run.err.c_str());
    QCOMPARE(vistrel::testing::file_bytes(seen.toStdString()),
             vistrel::testing::file_bytes(cli.path / "views.z80"));
    // Nothing is left in the working folder.
    QCOMPARE(names_in(folder.path()), (std::set<std::string>{"original.txt", "sprites90.txt"}));
}

void main_window_menu::without_fuse_show_in_fuse_is_disabled_and_says_why() {
    QTemporaryDir empty;
    const QByteArray path_before = qgetenv("PATH");
    qputenv("PATH", empty.path().toLocal8Bit());
    vistrel::main_form form(',');
    form.update_actions();
    qputenv("PATH", path_before);
    QAction* show = form.actions[vistrel::menu_action::show_in_fuse];
    QVERIFY(!show->isEnabled());
    QVERIFY2(show->toolTip().contains("fuse-sdl"), qPrintable(show->toolTip()));
    QVERIFY(form.findChild<QMenu*>("spectrum_menu")->toolTipsVisible());
}

void main_window_menu::opening_a_face_from_the_menu_is_the_import_button() {
    temp_dir folder;
    vistrel::testing::write_face_bitmap(folder.path() / "face.bmp");
    driven_window window;
    window.form.command_action("import")->trigger();
    QVERIFY(window.errors.empty());
    command_line_folder cli;
    vistrel::testing::write_face_bitmap(cli.path / "face.bmp");
    const auto run = cli.run({"import", "face.bmp"});
    QVERIFY2(run.status == 0, run.err.c_str());
    for (const char* file : {"original.txt", "source.txt"})
        QCOMPARE(vistrel::testing::file_bytes(file), vistrel::testing::file_bytes(cli.path / file));
}

void main_window_menu::the_about_box_names_the_version_and_the_licence() {
    vistrel::main_form form(',');
    QString text, more;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        text = box->text();
        more = box->informativeText();
        box->accept();
    });
    form.actions[vistrel::menu_action::about]->trigger();
    const auto version = vistrel::testing::run_vistrel({"--version"});
    // As --version: "vistrel 1.0.0", then the copyright line.
    const QStringList lines = QString::fromStdString(version.out).split('\n');
    QCOMPARE(text.toLower(), lines[0]);
    QVERIFY2(more.contains(lines[1]), qPrintable(more));
    QVERIFY2(more.contains("GPL-3.0-or-later"), qPrintable(more));
    QVERIFY2(more.contains("Vistrel Output Exception"), qPrintable(more));
}

void main_window_menu::stepping_through_the_views_shows_each_alone_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("grid");
    QTest::newRow("straight") << 2 << false;
    QTest::newRow("diagonal") << 3 << false;
    QTest::newRow("straight with the grid") << 2 << true;
}

// Each view is shown as the engine's raster had it when the view was listed, alone.
void main_window_menu::stepping_through_the_views_shows_each_alone() {
    QFETCH(int, button);
    QFETCH(bool, grid);
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    driven_window window;
    window.form.check_boxes[vistrel::flag_setting::cell_grid]->setChecked(grid);
    button == 2 ? window.form.run_straight_series() : window.form.run_diagonal_series();
    QVERIFY(window.errors.empty());
    const QImage every_view = window.form.preview->image();

    // The engine's rasters, view by view, from a run of the same series of its own.
    QTemporaryDir other;
    vistrel::testing::write_point_file(other.path().toStdString());
    const fs::path here = fs::current_path();
    fs::current_path(other.path().toStdString());
    vistrel::settings_record settings(',');
    settings.set_checked(vistrel::flag_setting::cell_grid, grid);
    vistrel::testing::raster_keeper keeper;
    const auto e = vistrel::make_engine(settings, keeper, ',');
    keeper.e = e.get();
    button == 2 ? vistrel::straight_series(*e) : vistrel::diagonal_series(*e);
    fs::current_path(here);

    const int views = static_cast<int>(keeper.views.size());
    QCOMPARE(views, button == 2 ? 15 : 18);
    QCOMPARE(window.form.view_number->maximum(), views);
    QVERIFY(window.form.next_view_button->isEnabled());
    const auto expected_of = [&](int n) {
        QImage expected =
            preview_of(keeper.views[n - 1].cells,
                       shown_colour(window.form.engine().drawn.facts_of(n - 1).colour));
        if (!grid) return expected;
        // The grid under the dots, as the series' clear drew it.
        for (int x = 0; x < 766; ++x)
            for (int y = 0; y < 574; ++y)
                if (expected.pixel(x, y) == qRgb(255, 255, 255) &&
                    ((x % 24 == 0 && y < 573) || y % 24 == 0))
                    expected.setPixel(x, y, qRgb(255, 0, 0));
        return expected;
    };
    for (int n = 1; n <= views; ++n) {
        QTest::mouseClick(window.form.next_view_button, Qt::LeftButton);
        QCOMPARE(window.form.shown_view(), n);
        QCOMPARE(window.form.preview->image().convertToFormat(QImage::Format_RGB32),
                 expected_of(n));
        const QString label = QString::fromStdString(keeper.views[n - 1].label);
        QVERIFY2(window.form.status->full_text().startsWith(label),
                 qPrintable(window.form.status->full_text()));
    }
    // Past the last view come all of them together, as the command left them.
    QTest::mouseClick(window.form.next_view_button, Qt::LeftButton);
    QCOMPARE(window.form.shown_view(), 0);
    QCOMPARE(window.form.preview->image(), every_view);
    QTest::mouseClick(window.form.previous_view_button, Qt::LeftButton);
    QCOMPARE(window.form.shown_view(), views);
    window.form.actions[vistrel::menu_action::previous_view]->trigger();
    QCOMPARE(window.form.shown_view(), views - 1);
    QTest::mouseClick(window.form.all_views_button, Qt::LeftButton);
    QCOMPARE(window.form.shown_view(), 0);
    QCOMPARE(window.form.preview->image(), every_view);
    // A number typed into the box shows that view.
    window.form.view_number->setValue(4);
    QCOMPARE(window.form.preview->image().convertToFormat(QImage::Format_RGB32), expected_of(4));
}

void main_window_menu::the_status_line_tells_a_views_count_bytes_and_t_states() {
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    driven_window window;
    window.form.check_boxes[vistrel::flag_setting::attribute_byte]->setChecked(true);
    window.form.run_straight_series();
    const QString listing = QString::fromLatin1(vistrel::testing::file_bytes("sprites90.txt"));
    // S901F0 is the second view; its block's count line follows its label.
    window.form.show_view(2);
    const QString count = listing.section("S901F0\r\nDEFB ", 1).section("\r\n", 0, 0);
    const int sprites = count.toInt();
    QVERIFY(sprites > 0);
    const long long ld = vistrel::draw_records_t_states(true, false, sprites);
    QCOMPARE(window.form.status->full_text(),
             QString("S901F0 — вид 2 из 15: спрайтов %1, байт %2, тактов LD %3 (%4% кадра)")
                 .arg(sprites)
                 .arg(1 + 11 * sprites)
                 .arg(ld)
                 .arg(100.0 * ld / vistrel::frame_t_states, 0, 'f', 1));
    window.form.show_view(0);
    QVERIFY2(window.form.status->full_text().startsWith("Видов 15, байт в листинге"),
             qPrintable(window.form.status->full_text()));
}

void main_window_menu::the_view_steps_wait_for_a_view_command() {
    temp_dir folder;
    driven_window window;
    QVERIFY(!window.form.next_view_button->isEnabled());
    QVERIFY(!window.form.view_number->isEnabled());
    QVERIFY(!window.form.actions[vistrel::menu_action::next_view]->isEnabled());
    // The steps are no stop of the form's Tab key.
    QCOMPARE(window.form.next_view_button->focusPolicy(), Qt::NoFocus);
    QVERIFY(!(window.form.view_number->focusPolicy() & Qt::TabFocus));
    vistrel::testing::write_point_file(folder.path());
    window.form.run_source_view();
    QVERIFY(window.form.next_view_button->isEnabled());
    QCOMPARE(window.form.view_number->maximum(), 1);
}

void main_window_menu::cancelling_a_series_leaves_the_old_listing_and_says_so_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the stop button") << "button";
    QTest::newRow("Escape on the progress window") << "escape here";
    QTest::newRow("Escape on the main window") << "escape there";
}

void main_window_menu::cancelling_a_series_leaves_the_old_listing_and_says_so() {
    QFETCH(QString, how);
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    vistrel::testing::write_file("sprites90.txt", "the listing before\r\n");
    driven_window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    window.form.edits[vistrel::text_setting::depth_levels]->setText("100000");
    vistrel::progress_form* progress = window.form.progress_window;
    cancel_on_show stop(progress, [&] {
        if (how == "button") QTest::mouseClick(progress->cancel_button, Qt::LeftButton);
        if (how == "escape here") QTest::keyClick(progress, Qt::Key_Escape);
        if (how == "escape there")
            QTest::keyClick(window.form.edits[vistrel::text_setting::depth_levels], Qt::Key_Escape);
    });
    window.form.run_straight_series();
    QVERIFY(stop.done_);
    QVERIFY(window.errors.empty());  // no error box
    QCOMPARE(vistrel::testing::file_bytes("sprites90.txt"), QByteArray("the listing before\r\n"));
    QCOMPARE(names_in(folder.path()), (std::set<std::string>{"original.txt", "sprites90.txt"}));
    QVERIFY2(window.form.status->full_text().startsWith("Построение прервано"),
             qPrintable(window.form.status->full_text()));
    QVERIFY(!progress->isVisible());
    // Nothing of the stopped series is left to see: the preview is as its start cleared it,
    // and no view is there to step through.
    QVERIFY(window.form.engine().drawn.kept() == 0);
    vistrel::preview_surface cleared;
    vistrel::clear_preview(cleared, false);
    const vistrel::preview_surface& shown = window.form.engine().preview;
    QVERIFY(std::equal(cleared.pixels(),
                       cleared.pixels() + vistrel::preview_width * vistrel::preview_height,
                       shown.pixels()));
    // And the next series runs to its end.
    window.form.edits[vistrel::text_setting::depth_levels]->setText("2");
    window.form.run_straight_series();
    QVERIFY(vistrel::testing::file_bytes("sprites90.txt").contains("S902R1"));
}

void main_window_menu::ctrl_q_during_a_series_stops_it_and_closes_the_window() {
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    vistrel::testing::write_file("sprites90.txt", "the listing before\r\n");
    driven_window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    window.form.edits[vistrel::text_setting::depth_levels]->setText("100000");
    cancel_on_show quit(window.form.progress_window, [&] {
        QTest::keyClick(window.form.edits[vistrel::text_setting::offset_x], Qt::Key_Q,
                        Qt::ControlModifier);
    });
    window.form.run_straight_series();
    QVERIFY(quit.done_);
    QVERIFY(!window.form.isVisible());
    QCOMPARE(vistrel::testing::file_bytes("sprites90.txt"), QByteArray("the listing before\r\n"));
}

// The commands wait for the series: a click or a key meant for the main window is dropped.
void main_window_menu::input_to_the_main_window_during_a_series_starts_nothing() {
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    driven_window window;
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    bool source_started = false;
    connect(window.form.buttons[vistrel::command_button::source_view], &QPushButton::clicked,
            [&] { source_started = true; });
    cancel_on_show meddle(window.form.progress_window, [&] {
        QTest::mouseClick(window.form.buttons[vistrel::command_button::source_view],
                          Qt::LeftButton);
        QTest::keyClicks(window.form.edits[vistrel::text_setting::width_levels], "7");
    });
    window.form.run_straight_series();
    QVERIFY(meddle.done_);
    QVERIFY(!source_started);
    QVERIFY(!fs::exists("source.txt"));
    QCOMPARE(window.form.edits[vistrel::text_setting::width_levels]->text(), QString("2"));
    QVERIFY(window.errors.empty());
    // After it the window takes input again.
    QTest::keyClicks(window.form.edits[vistrel::text_setting::width_levels], "7");
    QCOMPARE(window.form.edits[vistrel::text_setting::width_levels]->text(), QString("27"));
}

void main_window_menu::warnings_show_in_the_status_line_and_its_list_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("points");  // the point file: "outline" or "filled"
    QTest::addColumn<QString>("warning");
    QTest::newRow("a count above 255")
        << 1 << QStringList{} << "filled"
        << "Вид SOURCE: спрайтов 484, счётчик DEFB не помещается в один байт";
    QTest::newRow("no view") << 2 << QStringList{"Edit1=0"} << "outline"
                             << "Серия не строит ни одного вида (уровней в глубину 0, в ширину 2)";
    QTest::newRow("no face kind")
        << 2 << QStringList{"CheckBox7=0"} << "outline"
        << "Серия не строит ни одного вида: не отмечен ни один вид граней";
    QTest::newRow("points outside the file size")
        << 1 << QStringList{"Edit5=100"} << "outline"
        << "Точек original.txt вне размера грани в файле (100 × 176): 81; этот размер, видимо, "
           "не от этой грани";
    QTest::newRow("no ink") << 4 << QStringList{} << "white bitmap"
                            << "В face.bmp нет ни одной точки краски при порогах R 255, G 255, B "
                               "255: у грани нет точек";
}

void main_window_menu::warnings_show_in_the_status_line_and_its_list() {
    QFETCH(int, button);
    QFETCH(QStringList, settings);
    QFETCH(QString, points);
    QFETCH(QString, warning);
    temp_dir folder;
    if (points == "outline") vistrel::testing::write_point_file(folder.path());
    if (points == "filled")
        vistrel::testing::write_file(
            "original.txt",
            vistrel::testing::grid_points({.right = 176, .x_step = 2, .bottom = 176, .y_step = 2}));
    if (points == "white bitmap") {
        vistrel::testing::bitmap_fields white;
        white.width = 2;
        white.height = 1;
        white.pixel_data = vistrel::testing::stored_rows(
            {vistrel::testing::bgr(255, 255, 255) + vistrel::testing::bgr(255, 255, 255)});
        vistrel::testing::write_file("face.bmp", vistrel::testing::bitmap_file(white));
    }
    driven_window window;
    for (const QString& assignment : settings)
        vistrel::testing::set_control(window.form, assignment);
    window.form.warnings->set_warnings({"from before"}, 0);
    switch (button) {
        case 1:
            window.form.run_source_view();
            break;
        case 2:
            window.form.run_straight_series();
            break;
        case 4:
            window.form.run_import();
            break;
    }
    QVERIFY(window.errors.empty());
    QCOMPARE(window.form.status->warning_count(), 1);
    QVERIFY2(window.form.status->full_text().contains("Предупреждений: 1"),
             qPrintable(window.form.status->full_text()));
    QCOMPARE(window.form.warnings->list->count(), 1);
    QCOMPARE(window.form.warnings->list->item(0)->text(), warning);

    // The T-state table, which only reads the listings, leaves them where they are.
    window.form.command_action("report")->trigger();
    QVERIFY(window.errors.empty());
    QCOMPARE(window.form.status->warning_count(), 1);
    QCOMPARE(window.form.warnings->list->item(0)->text(), warning);

    // A click on the status line opens the list.
    window.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    QVERIFY(!window.form.warnings->isVisible());
    QTest::mouseClick(window.form.status, Qt::LeftButton);
    QVERIFY(window.form.warnings->isVisible());

    // The next command without warnings empties it.
    vistrel::testing::write_point_file(folder.path());
    for (const char* size : {"Edit5=176", "Edit6=176", "Edit3=176", "Edit7=176"})
        vistrel::testing::set_control(window.form, size);
    vistrel::testing::set_control(window.form, "Edit1=2");
    vistrel::testing::set_control(window.form, "CheckBox7=1");
    window.form.run_straight_series();
    QCOMPARE(window.form.status->warning_count(), 0);
    QVERIFY(!window.form.status->full_text().contains("Предупреждений"));
}

QTEST_MAIN(main_window_menu)
#include "main_window_menu_test.moc"
