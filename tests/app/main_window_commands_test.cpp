// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <vector>

#include "app/window/main_window.h"
#include "app/window/preview_widget.h"
#include "app/window/progress_window.h"
#include "support/run_vistrel.h"
#include "support/temp_dir.h"
#include "views/engine.h"
#include "window_fixtures.h"

using vistrel::testing::temp_dir;
namespace fs = std::filesystem;

namespace {

void click(vistrel::main_form& form, int button) {
    switch (button) {
        case 1:
            form.run_source_view();
            break;
        case 2:
            form.run_straight_series();
            break;
        case 3:
            form.run_diagonal_series();
            break;
        case 4:
            form.run_import();
            break;
    }
}

// A window whose failures are recorded instead of shown, and whose Button4 picks `face.bmp`.
struct driven_window {
    driven_window() {
        form.report_error = [this](const std::string& message, const QString& hint) {
            errors.push_back(message);
            hints.push_back(hint);
        };
        form.choose_picture = [] { return std::optional<QString>("face.bmp"); };
    }
    vistrel::main_form form{','};
    std::vector<std::string> errors;
    QStringList hints;  // the hint under each error, or ""
};

// A shown window working in a fresh folder that holds the test's point file.
struct window_on_point_file {
    window_on_point_file() {
        vistrel::testing::write_point_file(folder.path());
        window.form.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window.form); }
    temp_dir folder;
    driven_window window;
};

constexpr QRgb black = 0xFF000000;
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb red = 0xFFFF0000;

// Counts the paints of a widget and keeps a pixel of its picture at each.
class paint_watch : public QObject {
  public:
    paint_watch(vistrel::preview_widget* widget, QPoint where) : widget_(widget), where_(where) {
        widget->installEventFilter(this);
    }
    std::vector<QRgb> seen;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            seen.push_back(widget_->image().isNull() ? 0 : widget_->image().pixel(where_));
        return false;
    }

  private:
    vistrel::preview_widget* widget_;
    QPoint where_;
};

}  // namespace

class main_window_commands : public QObject {
    Q_OBJECT

  private slots:
    void each_button_writes_the_files_of_the_command_line_byte_for_byte_data();
    void each_button_writes_the_files_of_the_command_line_byte_for_byte();
    void the_source_view_gives_the_face_kind_boxes_back_as_they_were_data();
    void the_source_view_gives_the_face_kind_boxes_back_as_they_were();
    void an_import_shows_the_picture_size_in_the_four_size_boxes();
    void a_cancelled_picture_dialog_changes_nothing();
    void a_missing_picture_typed_in_the_dialog_fails_on_loading();
    void the_preview_shows_the_dots_of_the_last_command();
    void the_preview_is_painted_white_once_inside_the_clear();
    void the_grid_appears_only_from_the_next_command_on();
    void the_progress_bar_counts_every_view_of_a_series_data();
    void the_progress_bar_counts_every_view_of_a_series();
    void a_failed_command_shows_the_error_box_data();
    void a_failed_command_shows_the_error_box();
    void after_an_error_box_the_next_command_runs();
    void closing_the_window_during_a_series_waits_for_its_end();
    void a_series_on_several_threads_matches_the_command_line_data();
    void a_series_on_several_threads_matches_the_command_line();
};

void main_window_commands::each_button_writes_the_files_of_the_command_line_byte_for_byte_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("window_settings");
    QTest::addColumn<QStringList>("cli_arguments");
    QTest::addColumn<QStringList>("files");

    const QStringList none;
    QTest::newRow("source face") << 1 << none << QStringList{"source"} << QStringList{"source.txt"};
    QTest::newRow("straight series")
        << 2 << none << QStringList{"series90"} << QStringList{"sprites90.txt"};
    QTest::newRow("diagonal series")
        << 3 << none << QStringList{"series45"} << QStringList{"sprites45.txt"};
    QTest::newRow("import") << 4 << none << QStringList{"import", "face.bmp"}
                            << QStringList{"original.txt", "source.txt"};
    QTest::newRow("straight series, all faces, reduced, attributes")
        << 2 << QStringList{"CheckBox10=1", "CheckBox11=1", "CheckBox12=1", "CheckBox2=1",
                            "CheckBox4=1",  "Edit2=3",      "Edit8=0,01"}
        << QStringList{"--faces",
                       "front,side,top,bottom",
                       "--reduce-y",
                       "--attributes",
                       "--width-levels",
                       "3",
                       "--depth-coefficient",
                       "0,01",
                       "series90"}
        << QStringList{"sprites90.txt"};
    QTest::newRow("diagonal series, inverted, from 0, offsets")
        << 3 << QStringList{"CheckBox6=1", "CheckBox8=1", "CheckBox9=1", "CheckBox1=1",
                            "Edit9=-5",    "Edit10=3,5",  "Edit4=120"}
        << QStringList{"--invert",         "--cols-from-zero",
                       "--rows-from-zero", "--reduce-x",
                       "--offset-x",       "-5",
                       "--offset-y",       "3,5",
                       "--offset-z",       "120",
                       "series45"}
        << QStringList{"sprites45.txt"};
    QTest::newRow("import with thresholds and a wanted size")
        << 4 << QStringList{"ScrollBar1=0", "ScrollBar2=0", "ScrollBar3=128", "CheckBox5=1"}
        << QStringList{"--threshold-r", "0",           "--threshold-g", "0",       "--threshold-b",
                       "128",           "--reduce-xy", "import",        "face.bmp"}
        << QStringList{"original.txt", "source.txt"};
    QTest::newRow("source face at another size")
        << 1 << QStringList{"Edit3=120", "Edit7=90", "CheckBox3=1"}
        << QStringList{"--face-width", "120", "--face-height", "90", "--grid", "source"}
        << QStringList{"source.txt"};
}

void main_window_commands::each_button_writes_the_files_of_the_command_line_byte_for_byte() {
    QFETCH(int, button);
    QFETCH(QStringList, window_settings);
    QFETCH(QStringList, cli_arguments);
    QFETCH(QStringList, files);

    temp_dir window_folder;
    vistrel::testing::write_point_file(window_folder.path());
    vistrel::testing::write_face_bitmap(window_folder.path() / "face.bmp");
    QTemporaryDir cli_folder;
    const fs::path cli_path = cli_folder.path().toStdString();
    vistrel::testing::write_point_file(cli_path);
    vistrel::testing::write_face_bitmap(cli_path / "face.bmp");

    driven_window window;
    for (const QString& assignment : window_settings)
        vistrel::testing::set_control(window.form, assignment);
    click(window.form, button);
    QVERIFY(window.errors.empty());

    std::vector<std::string> arguments = {"--quiet", "--decimal-separator", ","};
    for (const QString& argument : cli_arguments) arguments.push_back(argument.toStdString());
    const auto run =
        vistrel::testing::run_vistrel(arguments, vistrel::testing::in_folder(cli_path.string()));
    QVERIFY2(run.status == 0, run.err.c_str());

    for (const QString& file : files) {
        const QByteArray from_window =
            vistrel::testing::file_bytes(window_folder.path() / file.toStdString());
        QVERIFY2(!from_window.isEmpty(), qPrintable(file));
        QCOMPARE(from_window, vistrel::testing::file_bytes(cli_path / file.toStdString()));
    }
}

void main_window_commands::the_source_view_gives_the_face_kind_boxes_back_as_they_were_data() {
    QTest::addColumn<QList<bool>>("states");  // CheckBox10, CheckBox7, CheckBox11, CheckBox12
    QTest::addColumn<bool>("point_file");
    QTest::newRow("defaults") << QList<bool>{false, true, false, false} << true;
    QTest::newRow("none") << QList<bool>{false, false, false, false} << true;
    QTest::newRow("all") << QList<bool>{true, true, true, true} << true;
    QTest::newRow("top and bottom") << QList<bool>{false, false, true, true} << true;
    QTest::newRow("front only") << QList<bool>{true, false, false, false} << true;
    // The engine sets them back also when the face assembly fails.
    QTest::newRow("no point file") << QList<bool>{false, true, true, false} << false;
}

void main_window_commands::the_source_view_gives_the_face_kind_boxes_back_as_they_were() {
    QFETCH(QList<bool>, states);
    QFETCH(bool, point_file);
    temp_dir folder;
    if (point_file) vistrel::testing::write_point_file(folder.path());
    driven_window window;
    QCheckBox* const boxes[] = {window.form.check_boxes[vistrel::flag_setting::front_faces],
                                window.form.check_boxes[vistrel::flag_setting::side_faces],
                                window.form.check_boxes[vistrel::flag_setting::top_faces],
                                window.form.check_boxes[vistrel::flag_setting::bottom_faces]};
    for (int i = 0; i < 4; ++i) boxes[i]->setChecked(states[i]);
    window.form.run_source_view();
    QCOMPARE(window.errors.empty(), point_file);
    for (int i = 0; i < 4; ++i) QCOMPARE(boxes[i]->isChecked(), states[i]);
}

void main_window_commands::an_import_shows_the_picture_size_in_the_four_size_boxes() {
    temp_dir folder;
    vistrel::testing::write_face_bitmap(folder.path() / "face.bmp");
    driven_window window;
    window.form.edits[vistrel::text_setting::face_width]->setText("99");
    window.form.run_import();
    QVERIFY(window.errors.empty());
    QCOMPARE(window.form.edits[vistrel::text_setting::file_width]->text(),
             QString::number(vistrel::testing::face_bitmap_width));
    QCOMPARE(window.form.edits[vistrel::text_setting::face_width]->text(),
             QString::number(vistrel::testing::face_bitmap_width));
    QCOMPARE(window.form.edits[vistrel::text_setting::file_height]->text(),
             QString::number(vistrel::testing::face_bitmap_height));
    QCOMPARE(window.form.edits[vistrel::text_setting::face_height]->text(),
             QString::number(vistrel::testing::face_bitmap_height));
    QVERIFY(fs::exists("source.txt"));
}

void main_window_commands::a_cancelled_picture_dialog_changes_nothing() {
    temp_dir folder;
    vistrel::testing::write_face_bitmap(folder.path() / "face.bmp");
    driven_window window;
    window.form.choose_picture = [] { return std::optional<QString>(); };
    window.form.run_import();
    QVERIFY(window.errors.empty());
    QVERIFY(!fs::exists("original.txt"));
    QVERIFY(!fs::exists("source.txt"));
    QCOMPARE(window.form.edits[vistrel::text_setting::file_width]->text(), QString("176"));
    QVERIFY(window.form.preview->image().isNull());
}

void main_window_commands::a_missing_picture_typed_in_the_dialog_fails_on_loading() {
    temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    const QByteArray points = vistrel::testing::file_bytes("original.txt");
    driven_window window;
    window.form.choose_picture = [] { return std::optional<QString>("missing.bmp"); };
    window.form.run_import();
    QCOMPARE(window.errors.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(window.errors[0]).startsWith("Cannot open file \""),
             window.errors[0].c_str());
    QCOMPARE(vistrel::testing::file_bytes("original.txt"), points);
    QCOMPARE(window.form.edits[vistrel::text_setting::file_width]->text(), QString("176"));
}

void main_window_commands::the_preview_shows_the_dots_of_the_last_command() {
    window_on_point_file session;
    QVERIFY(session.exposed());
    driven_window& window = session.window;
    window.form.run_source_view();
    QVERIFY(window.errors.empty());
    // Face point (0, 0) lands on screen (40, 8): preview pixels 119..121 x 23..25.
    const QImage& image = window.form.preview->image();
    QCOMPARE(image.size(), QSize(766, 574));
    QCOMPARE(image.pixel(119, 23), black);
    QCOMPARE(image.pixel(121, 25), black);
    QCOMPARE(image.pixel(118, 24), white);
    QCOMPARE(image.pixel(0, 0), white);
    // And that is what the window shows.
    const QImage shown = window.form.preview->grab().toImage();
    QCOMPARE(shown.pixel(120, 24), black);
    QCOMPARE(shown.pixel(0, 0), white);
}

void main_window_commands::the_preview_is_painted_white_once_inside_the_clear() {
    window_on_point_file session;
    QVERIFY(session.exposed());
    driven_window& window = session.window;
    window.form.run_source_view();
    QCoreApplication::processEvents();

    paint_watch watch(window.form.preview, {120, 24});
    window.form.run_source_view();
    QCOMPARE(watch.seen, std::vector<QRgb>{white});  // the dot is not on screen yet
    QCoreApplication::processEvents();
    QCOMPARE(watch.seen.back(), black);  // the ordinary repaint after the command
}

void main_window_commands::the_grid_appears_only_from_the_next_command_on() {
    window_on_point_file session;
    QVERIFY(session.exposed());
    driven_window& window = session.window;
    window.form.run_source_view();
    const QImage before = window.form.preview->grab().toImage();
    QCOMPARE(before.pixel(24, 100), white);

    QTest::mouseClick(window.form.check_boxes[vistrel::flag_setting::cell_grid], Qt::LeftButton);
    QVERIFY(window.form.check_boxes[vistrel::flag_setting::cell_grid]->isChecked());
    QCoreApplication::processEvents();
    QCOMPARE(window.form.preview->grab().toImage(), before);

    window.form.run_source_view();
    const QImage after = window.form.preview->grab().toImage();
    QCOMPARE(after.pixel(24, 100), red);
    QCOMPARE(after.pixel(25, 100), white);
    QCOMPARE(after.pixel(0, 573), white);
    QCOMPARE(after.pixel(0, 572), red);
}

void main_window_commands::the_progress_bar_counts_every_view_of_a_series_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("depth_levels");
    QTest::addColumn<int>("views");
    QTest::newRow("straight, defaults: 5 depths x 3 columns") << 2 << "5" << 15;
    QTest::newRow("diagonal, defaults: 2 x 3 depths x 3 columns") << 3 << "5" << 18;
    QTest::newRow("straight, no depth level") << 2 << "0" << 0;
}

void main_window_commands::the_progress_bar_counts_every_view_of_a_series() {
    QFETCH(int, button);
    QFETCH(QString, depth_levels);
    QFETCH(int, views);
    window_on_point_file session;
    QVERIFY(session.exposed());
    driven_window& window = session.window;
    window.form.edits[vistrel::text_setting::depth_levels]->setText(depth_levels);

    int shown = 0;
    std::vector<int> positions;
    QObject::connect(window.form.progress_window->bar, &QProgressBar::valueChanged,
                     [&](int value) { positions.push_back(value); });
    struct show_counter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) ++*count;
            return false;
        }
    } counter;
    counter.count = &shown;
    window.form.progress_window->installEventFilter(&counter);

    click(window.form, button);
    QVERIFY(window.errors.empty());
    QCOMPARE(shown, 1);
    QVERIFY(!window.form.progress_window->isVisible());
    QCOMPARE(window.form.progress_window->bar->minimum(), 0);
    QCOMPARE(window.form.progress_window->bar->maximum(), views);
    QCOMPARE(window.form.progress_window->bar->value(), views);
    // One step per view.
    std::vector<int> steps;
    for (int i = 1; i <= views; ++i) steps.push_back(i);
    QCOMPARE(positions, steps);
}

// The box says what the command line says after the command's word: the file or the field,
// the message, and under it the hint that the command line prints, in the window's words.
void main_window_commands::a_failed_command_shows_the_error_box_data() {
    QTest::addColumn<bool>("point_file");
    QTest::addColumn<QStringList>("window_settings");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("hint");
    const QString import_first =
        "Сначала загрузите грань («Загрузить грань из bmp-файла») или "
        "запустите Vistrel в папке, где лежит original.txt.";
    for (int button : {1, 2, 3})
        QTest::addRow("missing point file, button %d", button)
            << false << QStringList{} << button << "original.txt: File not found." << import_first;
    // A text that does not convert is named by the caption of its field.
    QTest::newRow("depth levels not a number")
        << true << QStringList{"Edit1=1O"} << 2
        << "Уровней в глубину: '1O' is not a valid integer value."
        << "";
    QTest::newRow("depth coefficient with a full stop")
        << true << QStringList{"Edit8=0.007"} << 3
        << "Коэффициент глубины: '0.007' is not a valid floating point value."
        << "Вещественные числа читаются с десятичным разделителем «,» региональных настроек: "
           "напишите 0,007.";
    QTest::newRow("offset along Z with a full stop")
        << true << QStringList{"Edit4=90.5"} << 2
        << "Смещение по оси Z: '90.5' is not a valid floating point value."
        << "Вещественные числа читаются с десятичным разделителем «,» региональных настроек: "
           "напишите 90,5.";
    QTest::newRow("a text that looks like markup")
        << true << QStringList{"Edit2=<b>2</b>"} << 2
        << "Уровней в ширину: '<b>2</b>' is not a valid integer value."
        << "";
    QTest::newRow("a Cyrillic text")
        << true << QStringList{"Edit3=пять"} << 1
        << "Желаемая ширина грани: 'пять' is not a valid integer value."
        << "";
    QTest::newRow("offset along X of the diagonal series")
        << true << QStringList{"Edit9=x"} << 3
        << "Смещение по оси X: 'x' is not a valid floating point value."
        << "";
    QTest::newRow("file height of an import")
        << true << QStringList{"Edit6=-"} << 1
        << "Высота спрайта грани в файле: '-' is not a valid integer value."
        << "";
}

void main_window_commands::a_failed_command_shows_the_error_box() {
    QFETCH(bool, point_file);
    QFETCH(QStringList, window_settings);
    QFETCH(int, button);
    QFETCH(QString, message);
    QFETCH(QString, hint);
    temp_dir folder;
    if (point_file) vistrel::testing::write_point_file(folder.path());
    vistrel::main_form form(',');
    for (const QString& assignment : window_settings)
        vistrel::testing::set_control(form, assignment);

    const auto seen = vistrel::testing::close_next_message_box();
    click(form, button);
    QVERIFY(seen->seen);
    QCOMPARE(seen->title, QString("Vistrel"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen->text, message);
    QCOMPARE(seen->informative_text, hint);
}

void main_window_commands::after_an_error_box_the_next_command_runs() {
    temp_dir folder;
    vistrel::main_form form(',');
    const auto seen = vistrel::testing::close_next_message_box();
    form.run_source_view();
    QVERIFY(seen->seen);

    vistrel::testing::write_point_file(folder.path());
    form.report_error = [](const std::string& message, const QString&) { QFAIL(message.c_str()); };
    form.run_source_view();
    QVERIFY(fs::exists("source.txt"));
}

void main_window_commands::closing_the_window_during_a_series_waits_for_its_end() {
    window_on_point_file session;
    QVERIFY(session.exposed());
    driven_window& window = session.window;
    bool open_after_close = false;
    // The progress window opens in the middle of the series: ask to close the main window then.
    struct closer : QObject {
        vistrel::main_form* form;
        bool* still_open;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) {
                form->close();
                *still_open = form->isVisible();
            }
            return false;
        }
    } on_show;
    on_show.form = &window.form;
    on_show.still_open = &open_after_close;
    window.form.progress_window->installEventFilter(&on_show);

    window.form.run_straight_series();
    QVERIFY(open_after_close);
    QVERIFY(window.errors.empty());
    QVERIFY(!window.form.isVisible());
    const QByteArray listing = vistrel::testing::file_bytes("sprites90.txt");
    QVERIFY(
        listing.contains("; \xE2\xF1\xE5\xE3\xEE: "));  // the trailer: the series ran to its end
}

void main_window_commands::a_series_on_several_threads_matches_the_command_line_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("listing");
    QTest::newRow("straight") << 2 << "series90"
                              << "sprites90.txt";
    QTest::newRow("diagonal") << 3 << "series45"
                              << "sprites45.txt";
}

// The window projects a series' views on several threads, the command line here on one: the
// listing and every preview pixel are the same.
void main_window_commands::a_series_on_several_threads_matches_the_command_line() {
    QFETCH(int, button);
    QFETCH(QString, command);
    QFETCH(QString, listing);
    temp_dir window_folder;
    vistrel::testing::write_point_file(window_folder.path());
    QTemporaryDir cli_folder;
    const fs::path cli_path = cli_folder.path().toStdString();
    vistrel::testing::write_point_file(cli_path);

    driven_window window;
    window.form.engine().series_threads = 4;
    for (const char* assignment :
         {"CheckBox10=1", "CheckBox11=1", "CheckBox12=1", "Edit1=7", "Edit2=4", "Edit8=0,01"})
        vistrel::testing::set_control(window.form, assignment);
    click(window.form, button);
    QVERIFY(window.errors.empty());

    const auto run = vistrel::testing::run_vistrel(
        {"--quiet", "--decimal-separator", ",", "--faces", "front,side,top,bottom",
         "--depth-levels", "7", "--width-levels", "4", "--depth-coefficient", "0,01", "--preview",
         "preview.png", command.toStdString()},
        vistrel::testing::in_folder(cli_path.string()));
    QVERIFY2(run.status == 0, run.err.c_str());
    const QByteArray from_window =
        vistrel::testing::file_bytes(window_folder.path() / listing.toStdString());
    QVERIFY(!from_window.isEmpty());
    QCOMPARE(from_window, vistrel::testing::file_bytes(cli_path / listing.toStdString()));
    const QImage from_cli(QString::fromStdString((cli_path / "preview.png").string()));
    QCOMPARE(window.form.preview->image().convertToFormat(QImage::Format_RGB32),
             from_cli.convertToFormat(QImage::Format_RGB32));
}

QTEST_MAIN(main_window_commands)
#include "main_window_commands_test.moc"
