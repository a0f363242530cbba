// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/window/main_window.h"
#include "app/window/progress_window.h"
#include "app/window/report_window.h"
#include "app/window/status_line.h"
#include "app/window/translations.h"
#include "support/run_vistrel.h"
#include "support/temp_dir.h"
#include "window_fixtures.h"

// Run once for each locale (tests/app/CMakeLists.txt): VISTREL_TEST_LANGUAGE says which
// language the window must speak there, "en" or "ru".
class window_language : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void captions_are_in_the_language_of_the_locale_data();
    void captions_are_in_the_language_of_the_locale();
    void every_caption_fits_its_label();
    void the_toolkits_own_dialogs_speak_the_same_language();
    void the_status_line_speaks_it_too();
    void the_t_state_table_speaks_it_too();
    void the_sliders_say_which_byte_they_test();

  private:
    bool english_ = false;
};

void window_language::initTestCase() {
    const QString expected = qEnvironmentVariable("VISTREL_TEST_LANGUAGE");
    QVERIFY2(expected == "en" || expected == "ru", "VISTREL_TEST_LANGUAGE is en or ru");
    english_ = expected == "en";
    const QLocale chosen = vistrel::install_translations(qApp);
    QCOMPARE(chosen.language(), english_ ? QLocale::English : QLocale::Russian);
}

void window_language::captions_are_in_the_language_of_the_locale_data() {
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    struct row {
        const char* name;
        const char* russian;
        const char* english;
    };
    const row rows[] = {
        {"Form1", "Перспективная проекция на экран ZX Spectrum 256x192",
         "Perspective projection onto the ZX Spectrum 256x192 screen"},
        {"Label15", "Конвертация RGB (ввести до загрузки)", "RGB conversion (set before loading)"},
        {"Label12", "R", "R"},
        {"Button4", "Загрузить грань из bmp-файла", "Load a face from a BMP file"},
        {"Label5", "Ширина спрайта грани в файле:", "Face width in the file:"},
        {"Label2", "Уровней в глубину:", "Depth levels:"},
        {"Label8", "Коэффициент глубины:", "Depth coefficient:"},
        {"CheckBox5", "Сократить спрайты, симметричные осям X и Y",
         "Reduce sprites symmetric about the X and Y axes"},
        {"CheckBox9", "Вертик. координаты спрайтов с 0", "Sprite rows from 0"},
        {"Button1", "Исходная грань", "Source face"},
        {"Button2", "Перспектива 90 градусов", "90 degree perspective"},
        {"Button3", "Перспектива 45 градусов", "45 degree perspective"},
        {"CheckBox3", "Показать сетку знакомест", "Show the character cell grid"},
        {"CheckBox12", "Нижние грани", "Bottom faces"},
        {"all_views", "Все виды", "All views"},
        {"file_menu", "&Файл", "&File"},
        {"spectrum_menu", "&Спектрум", "&Spectrum"},
        {"make_snapshot", "Сделать снимок…", "Make a snapshot…"},
        {"quit", "Выход", "Quit"},
        {"Form2", "Построение перспективы...", "Building the perspective..."},
        {"cancel_button", "Отмена", "Cancel"},
    };
    for (const row& r : rows) QTest::newRow(r.name) << QString(r.russian) << QString(r.english);
}

void window_language::captions_are_in_the_language_of_the_locale() {
    QFETCH(QString, russian);
    QFETCH(QString, english);
    vistrel::main_form form('.');
    const QString name = QTest::currentDataTag();
    QString shown;
    if (name == "Form1") {
        shown = form.windowTitle();
    } else if (auto* action = form.findChild<QAction*>(name)) {
        shown = action->text();
    } else if (auto* menu = form.findChild<QMenu*>(name)) {
        shown = menu->title();
    } else if (auto* label = form.findChild<QLabel*>(name)) {
        shown = label->text();
    } else if (auto* button = form.findChild<QAbstractButton*>(name)) {
        shown = button->text();
    } else if (auto* widget = form.findChild<QWidget*>(name)) {
        shown = widget->windowTitle();
    } else {
        QFAIL("no such control");
    }
    QCOMPARE(shown, english_ ? english : russian);
}

void window_language::every_caption_fits_its_label() {
    vistrel::main_form form('.');
    for (QLabel* label : form.client_area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label == static_cast<QLabel*>(form.status)) continue;
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->objectName() + ": " + label->text()));
    }
    for (QPushButton* button : form.client_area->findChildren<QPushButton*>())
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
                 qPrintable(button->objectName() + ": " + button->text()));
}

void window_language::the_toolkits_own_dialogs_speak_the_same_language() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    const QString cancel = box.button(QMessageBox::Cancel)->text();
    if (english_)
        QCOMPARE(cancel, QString("Cancel"));
    else
        QVERIFY2(cancel.contains("Отмена"), qPrintable(cancel));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* look_in = dialog.findChild<QLabel*>("lookInLabel");
    QVERIFY(look_in != nullptr);
    if (english_)
        QCOMPARE(look_in->text(), QString("Look in:"));
    else
        QVERIFY2(look_in->text() != "Look in:", qPrintable(look_in->text()));
}

void window_language::the_status_line_speaks_it_too() {
    vistrel::testing::temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    vistrel::main_form form(',');
    form.run_source_view();
    const QString line = form.status->full_text();
    QVERIFY2(line.startsWith(english_ ? "Views: 1, bytes in the listing: "
                                      : "Видов 1, байт в листинге "),
             qPrintable(line));
    form.show_view(1);
    QVERIFY2(form.status->full_text().startsWith(english_ ? "SOURCE — view 1 of 1: sprites: "
                                                          : "SOURCE — вид 1 из 1: спрайтов "),
             qPrintable(form.status->full_text()));
}

// In English the table is word for word what `vistrel report` prints; in Russian its words are
// the window's own.
void window_language::the_t_state_table_speaks_it_too() {
    vistrel::testing::temp_dir folder;
    vistrel::testing::write_point_file(folder.path());
    vistrel::main_form form(',');
    form.run_straight_series();
    form.command_action("report")->trigger();
    const QString shown = form.t_state_table->text->toPlainText();
    if (english_) {
        const auto run = vistrel::testing::run_vistrel({"report"});
        QCOMPARE(run.status, 0);
        QCOMPARE(shown, QString::fromStdString(run.out));
    } else {
        QVERIFY2(shown.startsWith("sprites90.txt: видов 15, записи по 10 байт\n  вид  "),
                 qPrintable(shown));
        QVERIFY2(shown.contains("\n  всего "), qPrintable(shown));
    }
}

// The slider marked R tests a pixel's first byte, which a bitmap's pixel holds blue in; its tip
// says so, as --help does for --threshold-r.
void window_language::the_sliders_say_which_byte_they_test() {
    vistrel::main_form form('.');
    const auto tip = [&](const char* name) { return form.findChild<QWidget*>(name)->toolTip(); };
    QVERIFY2(tip("ScrollBar1").contains(english_ ? "byte 0" : "байта 0"),
             qPrintable(tip("ScrollBar1")));
    QVERIFY(tip("ScrollBar1")
                .contains(english_ ? "slider R tests the blue" : "ползунок R проверяет синий"));
    QVERIFY(tip("ScrollBar2").contains(english_ ? "byte 1: green" : "байта 1 пикселя: зелёного"));
    QVERIFY(tip("ScrollBar3")
                .contains(english_ ? "slider B tests the red" : "ползунок B проверяет красный"));
}

QTEST_MAIN(window_language)
#include "window_language_test.moc"
