// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/main_window.h"

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <variant>

#include "app/window/about_box.h"
#include "app/window/error_box.h"
#include "app/window/form_look.h"
#include "app/window/fuse_launch.h"
#include "app/window/main_menu.h"
#include "app/window/picture_dialog.h"
#include "app/window/placement.h"
#include "app/window/preview_widget.h"
#include "app/window/progress_window.h"
#include "app/window/report_window.h"
#include "app/window/status_line.h"
#include "app/window/wrapping_check_box.h"
#include "base/error.h"
#include "base/folder_lock.h"
#include "base/processors.h"
#include "views/drawn_views.h"
#include "views/engine.h"
#include "views/failure_hint.h"
#include "views/maze_options.h"
#include "views/preview_surface.h"
#include "zx/draw_routine.h"

namespace vistrel {

namespace {

// What a control stands for, which decides the widget it is: an edit box for a text
// setting, a slider for a slider setting, a check box for a flag, a button for a command, a
// tool button or the number box for a view step.
struct preview_picture {};
struct sliders_heading {};
struct status_place {};
using control = std::variant<preview_picture, sliders_heading, text_setting, slider_setting,
                             flag_setting, command_button, view_step, status_place>;

// One control of the main window: its designer name, which is the widget's object name, and
// its place in the client area. The caption is the label's where the control has one (the
// label named to the left of an edit box or a slider), else the control's own.
struct control_row {
    control stands_for;
    const char* name;
    QRect place;
    const char* caption;
    const char* label_name;
    QRect label_place;
    bool wraps;  // a check box whose caption wraps onto further lines within its width
};

constexpr control_row picture(const char* name, QRect place) {
    return {preview_picture{}, name, place, "", nullptr, {}, false};
}

constexpr control_row heading(const char* name, QRect place, const char* caption) {
    return {sliders_heading{}, name, place, caption, nullptr, {}, false};
}

constexpr control_row slider(slider_setting which, const char* name, QRect place,
                             const char* label_name, QRect label_place, const char* caption) {
    return {which, name, place, caption, label_name, label_place, false};
}

constexpr control_row edit_box(text_setting which, const char* name, QRect place,
                               const char* label_name, QRect label_place, const char* caption) {
    return {which, name, place, caption, label_name, label_place, false};
}

constexpr control_row check_box(flag_setting which, const char* name, QRect place,
                                const char* caption) {
    return {which, name, place, caption, nullptr, {}, false};
}

constexpr control_row wrapped_check_box(flag_setting which, const char* name, QRect place,
                                        const char* caption) {
    return {which, name, place, caption, nullptr, {}, true};
}

constexpr control_row button(command_button which, const char* name, QRect place,
                             const char* caption) {
    return {which, name, place, caption, nullptr, {}, false};
}

constexpr control_row step(view_step which, const char* name, QRect place, const char* caption) {
    return {which, name, place, caption, nullptr, {}, false};
}

constexpr control_row status_bar(const char* name, QRect place) {
    return {status_place{}, name, place, "", nullptr, {}, false};
}

// In the order the widgets are made, which is the order they stack in where they overlap.
constexpr control_row control_rows[] = {
    picture("Image1", {10, 16, preview_width, preview_height}),

    heading("Label15", {800, 16, 200, 13},
            QT_TRANSLATE_NOOP("vistrel::main_form", "Конвертация RGB (ввести до загрузки)")),
    slider(slider_setting::threshold_r, "ScrollBar1", {800, 40, 201, 17}, "Label12",
           {784, 32, 8, 13}, "R"),
    slider(slider_setting::threshold_g, "ScrollBar2", {800, 72, 201, 17}, "Label13",
           {784, 64, 8, 13}, "G"),
    slider(slider_setting::threshold_b, "ScrollBar3", {800, 104, 201, 17}, "Label14",
           {784, 96, 7, 13}, "B"),
    button(command_button::import_face, "Button4", {808, 136, 169, 25},
           QT_TRANSLATE_NOOP("vistrel::main_form", "Загрузить грань из bmp-файла")),

    edit_box(text_setting::file_width, "Edit5", {952, 176, 49, 21}, "Label5", {784, 176, 162, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Ширина спрайта грани в файле:")),
    edit_box(text_setting::file_height, "Edit6", {952, 208, 49, 21}, "Label6", {784, 208, 161, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Высота спрайта грани в файле:")),
    edit_box(text_setting::face_width, "Edit3", {952, 240, 49, 21}, "Label1", {816, 240, 131, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Желаемая ширина грани:")),
    edit_box(text_setting::face_height, "Edit7", {952, 272, 49, 21}, "Label7", {816, 272, 130, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Желаемая высота грани:")),

    edit_box(text_setting::depth_levels, "Edit1", {952, 328, 49, 21}, "Label2", {848, 328, 98, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Уровней в глубину:")),
    edit_box(text_setting::width_levels, "Edit2", {952, 360, 49, 21}, "Label3", {848, 360, 96, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Уровней в ширину:")),
    edit_box(text_setting::depth_coefficient, "Edit8", {952, 392, 49, 21}, "Label8",
             {824, 392, 118, 13}, QT_TRANSLATE_NOOP("vistrel::main_form", "Коэффициент глубины:")),
    edit_box(text_setting::offset_z, "Edit4", {952, 424, 49, 21}, "Label4", {840, 424, 103, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Смещение по оси Z:")),
    edit_box(text_setting::offset_x, "Edit9", {952, 456, 49, 21}, "Label9", {840, 456, 103, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Смещение по оси X:")),
    edit_box(text_setting::offset_y, "Edit10", {952, 488, 49, 21}, "Label10", {840, 488, 103, 13},
             QT_TRANSLATE_NOOP("vistrel::main_form", "Смещение по оси Y:")),

    wrapped_check_box(
        flag_setting::reduce_y, "CheckBox2", {784, 520, 200, 25},
        QT_TRANSLATE_NOOP("vistrel::main_form", "Сократить спрайты, симметричные оси Y")),
    wrapped_check_box(
        flag_setting::reduce_x, "CheckBox1", {784, 552, 200, 25},
        QT_TRANSLATE_NOOP("vistrel::main_form", "Сократить спрайты, симметричные оси X")),
    wrapped_check_box(
        flag_setting::reduce_xy, "CheckBox5", {784, 584, 200, 25},
        QT_TRANSLATE_NOOP("vistrel::main_form", "Сократить спрайты, симметричные осям X и Y")),
    check_box(flag_setting::attribute_byte, "CheckBox4", {784, 616, 233, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Включать байт атрибутов в спрайты")),
    check_box(flag_setting::invert_bytes, "CheckBox6", {784, 640, 241, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Инвертировать байты изображения")),
    check_box(flag_setting::columns_from_zero, "CheckBox8", {784, 664, 217, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Гориз. координаты спрайтов с 0")),
    check_box(flag_setting::rows_from_zero, "CheckBox9", {784, 688, 217, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Вертик. координаты спрайтов с 0")),

    button(command_button::source_view, "Button1", {8, 616, 169, 25},
           QT_TRANSLATE_NOOP("vistrel::main_form", "Исходная грань")),
    button(command_button::straight_series, "Button2", {192, 616, 169, 25},
           QT_TRANSLATE_NOOP("vistrel::main_form", "Перспектива 90 градусов")),
    button(command_button::diagonal_series, "Button3", {376, 616, 169, 25},
           QT_TRANSLATE_NOOP("vistrel::main_form", "Перспектива 45 градусов")),
    check_box(flag_setting::cell_grid, "CheckBox3", {40, 664, 201, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Показать сетку знакомест")),
    check_box(flag_setting::front_faces, "CheckBox10", {256, 664, 201, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Передние грани")),
    check_box(flag_setting::side_faces, "CheckBox7", {256, 688, 201, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Боковые грани")),
    check_box(flag_setting::top_faces, "CheckBox11", {376, 664, 97, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Верхние грани")),
    check_box(flag_setting::bottom_faces, "CheckBox12", {376, 688, 97, 17},
              QT_TRANSLATE_NOOP("vistrel::main_form", "Нижние грани")),

    // Ours, in the room the form leaves: the view steps right of the build buttons, under the
    // preview, and the status line along the bottom edge.
    step(view_step::previous, "previous_view", {552, 616, 25, 25}, "\u25C0"),
    step(view_step::number, "view_number", {581, 616, 80, 25},
         QT_TRANSLATE_NOOP("vistrel::main_form", "все")),
    step(view_step::next, "next_view", {665, 616, 25, 25}, "\u25B6"),
    step(view_step::all, "all_views", {694, 616, 82, 25},
         QT_TRANSLATE_NOOP("vistrel::main_form", "Все виды")),
    status_bar("status_line", {8, 710, 993, 19}),
};

// The controls that the Tab key visits, in its order; the first has the focus at the start.
using tab_stop = std::variant<text_setting, slider_setting, flag_setting, command_button>;
constexpr tab_stop tab_order[] = {
    text_setting::depth_levels,      text_setting::width_levels,
    text_setting::offset_z,          command_button::source_view,
    command_button::straight_series, text_setting::file_width,
    text_setting::file_height,       text_setting::face_width,
    text_setting::face_height,       text_setting::depth_coefficient,
    command_button::diagonal_series, flag_setting::reduce_y,
    flag_setting::cell_grid,         text_setting::offset_x,
    text_setting::offset_y,          command_button::import_face,
    flag_setting::attribute_byte,    flag_setting::reduce_xy,
    flag_setting::invert_bytes,      flag_setting::side_faces,
    slider_setting::threshold_r,     slider_setting::threshold_g,
    slider_setting::threshold_b,     flag_setting::columns_from_zero,
    flag_setting::rows_from_zero,    flag_setting::front_faces,
    flag_setting::top_faces,         flag_setting::bottom_faces,
    flag_setting::reduce_x,
};

constexpr const control& stands_for(const control_row& row) { return row.stands_for; }
constexpr const tab_stop& stands_for(const tab_stop& stop) { return stop; }

// Whether every setting and every command stands in `entries` once and once only.
template <typename Entry, std::size_t n>
constexpr bool each_setting_and_command_once(const Entry (&entries)[n]) {
    const auto each_once = [&]<typename Key>(Key, int count) {
        for (int i = 0; i < count; ++i) {
            int seen = 0;
            for (const Entry& entry : entries) {
                const Key* key = std::get_if<Key>(&stands_for(entry));
                if (key != nullptr && static_cast<int>(*key) == i) ++seen;
            }
            if (seen != 1) return false;
        }
        return true;
    };
    return each_once(text_setting{}, text_setting_count) &&
           each_once(flag_setting{}, flag_setting_count) &&
           each_once(slider_setting{}, slider_setting_count) &&
           each_once(command_button{}, command_button_count);
}
static_assert(each_setting_and_command_once(control_rows),
              "each setting and command needs one row");
static_assert(each_setting_and_command_once(tab_order),
              "the tab order must visit each control once");

constexpr bool each_view_step_once() {
    for (int i = 0; i < view_step_count; ++i) {
        int seen = 0;
        for (const control_row& row : control_rows) {
            const view_step* key = std::get_if<view_step>(&row.stands_for);
            if (key != nullptr && static_cast<int>(*key) == i) ++seen;
        }
        if (seen != 1) return false;
    }
    return true;
}
static_assert(each_view_step_once(), "each view step needs one row");

template <typename... Arms>
struct overloaded : Arms... {
    using Arms::operator()...;
};
template <typename... Arms>
overloaded(Arms...) -> overloaded<Arms...>;

// A caption of the table in the window's language (the Russian one where no translation fits).
QString caption_of(const char* caption) {
    return QCoreApplication::translate("vistrel::main_form", caption);
}

template <typename Widget>
Widget* place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QLabel* make_label(QWidget* form, const char* name, QRect geometry, const char* caption) {
    auto* label = place(new QLabel(caption_of(caption), form), name, geometry);
    label->setTextFormat(Qt::PlainText);
    // Centred in height: a face taller than the label's 13 pixels loses blank space above
    // the capitals rather than the descenders below the line.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* make_edit(QWidget* form, const control_row& row, text_setting which,
                     char decimal_separator) {
    auto* edit = place(new QLineEdit(form), row.name, row.place);
    edit->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
    edit->setText(QString::fromStdString(default_text(which, decimal_separator)));
    return edit;
}

QCheckBox* make_check_box(QWidget* form, const control_row& row, flag_setting which) {
    QCheckBox* box = row.wraps ? new wrapping_check_box(form) : new QCheckBox(form);
    place(box, row.name, row.place);
    box->setText(caption_of(row.caption));
    box->setChecked(default_checked(which));
    return box;
}

QScrollBar* make_slider(QWidget* form, const control_row& row) {
    auto* slider = place(new QScrollBar(Qt::Horizontal, form), row.name, row.place);
    slider->setRange(0, 255);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setValue(default_slider_position);
    return slider;
}

QPushButton* make_button(QWidget* form, const control_row& row) {
    auto* button = place(new QPushButton(caption_of(row.caption), form), row.name, row.place);
    button->setAutoDefault(false);  // neither Enter nor Escape presses a button
    button->setDefault(false);
    return button;
}

// The view steps stay out of the form's tab order: the menu's keys reach them instead.
QToolButton* make_step_button(QWidget* form, const control_row& row) {
    auto* button = place(new QToolButton(form), row.name, row.place);
    button->setText(caption_of(row.caption));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QSpinBox* make_view_number(QWidget* form, const control_row& row) {
    auto* number = place(new QSpinBox(form), row.name, row.place);
    number->setRange(0, 0);
    number->setSpecialValueText(caption_of(row.caption));
    number->setWrapping(true);  // from the last view on to every view, and back
    number->setKeyboardTracking(false);
    number->setFocusPolicy(Qt::ClickFocus);
    number->setAlignment(Qt::AlignRight);
    return number;
}

// The message of a failure as the error box shows it: with the caption of the field whose
// text did not convert ("Уровней в глубину: '1O' is not a valid integer value"), or the file
// where the message does not name it ("original.txt: File not found"), as the command line
// names the option or the file.
std::string shown_message(const error& failure, const main_form& form) {
    if (failure.setting())
        return form.edit_labels[*failure.setting()]->text().toStdString() + " " + failure.message();
    if (!failure.file().empty() && !failure.names_its_file())
        return QFile::decodeName(failure.file().c_str()).toStdString() + ": " + failure.message();
    return failure.message();
}

// The hint that the command line prints after the failure, in the window's words, or nothing.
QString shown_hint(const error& failure, const view_settings& settings, char separator) {
    const failure_hint hint = hint_for(failure, settings, separator);
    switch (hint.what) {
        case failure_hint::kind::none:
            break;
        case failure_hint::kind::import_a_face:
            return QCoreApplication::translate(
                "vistrel::main_form",
                "Сначала загрузите грань («Загрузить грань из bmp-файла») или запустите Vistrel "
                "в папке, где лежит original.txt.");
        case failure_hint::kind::other_separator:
            return QCoreApplication::translate(
                       "vistrel::main_form",
                       "Вещественные числа читаются с десятичным разделителем «%1» региональных "
                       "настроек: напишите %2.")
                .arg(QChar(separator))
                .arg(QString::fromStdString(hint.mended));
    }
    return {};
}

}  // namespace

main_form::main_form(char decimal_separator, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      decimal_separator_(decimal_separator) {
    setObjectName("Form1");
    setWindowTitle(tr("Перспективная проекция на экран ZX Spectrum 256x192"));
    apply_form_look(*this);
    client_area = new QWidget(this);
    client_area->setObjectName("client_area");
    client_area->setFixedSize(main_window_width, main_window_height);
    setCentralWidget(client_area);
    build_menus(*this);
    // The form is as large as its menu bar and the client area below it, and no larger.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    make_controls(decimal_separator);

    picture_dialog = make_open_picture_dialog(this);
    progress_window = new progress_form(this);
    warnings = new warnings_window(this);
    t_state_table = new report_window(this);

    engine_ = make_engine(settings_, *progress_window, decimal_separator);
    // A series projects its views on every processor; the results are those of one.
    engine_->series_threads = processor_count();
    tell_engine_what_to_show();

    folder_ = std::make_unique<folder_lock>([] {
        if (isatty(STDERR_FILENO)) std::fprintf(stderr, "vistrel: %s\n", waiting_for_folder);
    });
    choose_picture = [this] { return vistrel::choose_picture(*picture_dialog); };
    choose_file = [this](const command_operand& operand) {
        return choose_menu_file(this, operand);
    };
    report_error = [this](const std::string& message, const QString& hint) {
        show_error_box(this, message, hint);
    };

    connect(buttons[command_button::source_view], &QPushButton::clicked, this,
            &main_form::run_source_view);
    connect(buttons[command_button::straight_series], &QPushButton::clicked, this,
            &main_form::run_straight_series);
    connect(buttons[command_button::diagonal_series], &QPushButton::clicked, this,
            &main_form::run_diagonal_series);
    connect(buttons[command_button::import_face], &QPushButton::clicked, this,
            &main_form::run_import);
    connect(previous_view_button, &QToolButton::clicked, this, &main_form::show_previous_view);
    connect(next_view_button, &QToolButton::clicked, this, &main_form::show_next_view);
    connect(all_views_button, &QToolButton::clicked, this, [this] { show_view(0); });
    connect(view_number, &QSpinBox::valueChanged, this, &main_form::show_view);
    connect(status, &status_line::clicked, warnings, &warnings_window::open_list);
    connect(progress_window, &progress_form::quit_requested, this, &main_form::quit);

    previous_view_button->setToolTip(tr("Предыдущий вид"));
    next_view_button->setToolTip(tr("Следующий вид"));
    all_views_button->setToolTip(tr("Все виды последней команды вместе"));
    view_number->setToolTip(tr("Номер показанного вида"));
    // The sliders test the pixel's bytes in their order, which a bitmap stores as blue, green,
    // red: the slider marked R tests the blue byte, as the face format has it.
    sliders[slider_setting::threshold_r]->setToolTip(
        tr("Порог краски для байта 0 пикселя. В bmp-файле байты пикселя идут в порядке синий, "
           "зелёный, красный, так что ползунок R проверяет синий"));
    sliders[slider_setting::threshold_g]->setToolTip(
        tr("Порог краски для байта 1 пикселя: зелёного"));
    sliders[slider_setting::threshold_b]->setToolTip(
        tr("Порог краски для байта 2 пикселя. В bmp-файле байты пикселя идут в порядке синий, "
           "зелёный, красный, так что ползунок B проверяет красный"));
    update_view_steps();
}

main_form::~main_form() = default;

// Every control of the table, in its place, and the Tab key's order over them.
void main_form::make_controls(char decimal_separator) {
    QWidget* const form = client_area;
    for (const control_row& row : control_rows) {
        const auto label = [&] {
            return make_label(form, row.label_name, row.label_place, row.caption);
        };
        std::visit(
            overloaded{
                [&](preview_picture) {
                    preview = place(new preview_widget(form), row.name, row.place);
                },
                [&](sliders_heading) {
                    thresholds_heading = make_label(form, row.name, row.place, row.caption);
                },
                [&](slider_setting s) {
                    slider_labels[s] = label();
                    sliders[s] = make_slider(form, row);
                },
                [&](text_setting e) {
                    edit_labels[e] = label();
                    edits[e] = make_edit(form, row, e, decimal_separator);
                },
                [&](flag_setting c) { check_boxes[c] = make_check_box(form, row, c); },
                [&](command_button b) { buttons[b] = make_button(form, row); },
                [&](view_step v) {
                    switch (v) {
                        case view_step::previous:
                            previous_view_button = make_step_button(form, row);
                            break;
                        case view_step::number:
                            view_number = make_view_number(form, row);
                            break;
                        case view_step::next:
                            next_view_button = make_step_button(form, row);
                            break;
                        case view_step::all:
                            all_views_button = make_step_button(form, row);
                            break;
                    }
                },
                [&](status_place) { status = place(new status_line(form), row.name, row.place); },
            },
            row.stands_for);
    }

    const auto widget_at = [this](const tab_stop& stop) {
        return std::visit(overloaded{
                              [this](text_setting e) -> QWidget* { return edits[e]; },
                              [this](slider_setting s) -> QWidget* { return sliders[s]; },
                              [this](flag_setting c) -> QWidget* { return check_boxes[c]; },
                              [this](command_button b) -> QWidget* { return buttons[b]; },
                          },
                          stop);
    };
    QWidget* previous = nullptr;
    for (const tab_stop& stop : tab_order) {
        QWidget* const widget = widget_at(stop);
        widget->setFocusPolicy(Qt::StrongFocus);  // by Tab and by a click
        if (previous != nullptr) setTabOrder(previous, widget);
        previous = widget;
    }
    widget_at(tab_order[0])->setFocus();
}

// The engine shows its preview at once and tells its warnings in the status line.
void main_form::tell_engine_what_to_show() {
    // The clear shows the white preview at once, before the command's long work begins.
    engine_->preview.repaint_now = [this] {
        preview->show_surface(engine_->preview);
        preview->repaint();
    };
    engine_->count_over_255 = [this](const std::string& label, int32_t count) {
        warn(tr("Вид %1: спрайтов %2, счётчик DEFB не помещается в один байт")
                 .arg(QString::fromStdString(label))
                 .arg(count));
    };
    engine_->no_view_built = [this](no_view_cause cause) {
        if (cause == no_view_cause::no_face_kind) {
            warn(tr("Серия не строит ни одного вида: не отмечен ни один вид граней"));
            return;
        }
        const QString depth = edits[text_setting::depth_levels]->text();
        const QString width = edits[text_setting::width_levels]->text();
        // The width levels do not limit the maze.
        warn(running_command_ != nullptr && running_command_->face == face_use::maze
                 ? tr("Лабиринт не строит ни одного вида (уровней в глубину %1)").arg(depth)
                 : tr("Серия не строит ни одного вида (уровней в глубину %1, в ширину %2)")
                       .arg(depth, width));
    };
    engine_->narrow_wall_face = [this](int32_t face, const std::string& file, int64_t width,
                                       int32_t face_width) {
        warn(tr("Грань стен %1 (%2) шириной %3, меньше ширины грани %4: стены стоят порознь")
                 .arg(QString::fromStdString(maze_face_name(face)))
                 .arg(QFile::decodeName(file.c_str()))
                 .arg(width)
                 .arg(face_width));
    };
    engine_->maze_show_torn = [this](int32_t late_moves, int32_t moves, int64_t late) {
        warn(tr("Показ лабиринта может рваться: на %1 из %2 ходов по карте он может кончиться "
                "на %3 тактов позже, чем луч дойдёт до его строк, и кадр покажет части обоих "
                "видов")
                 .arg(late_moves)
                 .arg(moves)
                 .arg(late));
    };
    engine_->no_ink_found = [this](const std::string& bitmap) {
        warn(tr("В %1 нет ни одной точки краски при порогах R %2, G %3, B %4: у грани нет точек")
                 .arg(QFile::decodeName(bitmap.c_str()))
                 .arg(sliders[slider_setting::threshold_r]->value())
                 .arg(sliders[slider_setting::threshold_g]->value())
                 .arg(sliders[slider_setting::threshold_b]->value()));
    };
    engine_->translate = [](const window_words& words) {
        return QCoreApplication::translate(words.context, words.text).toStdString();
    };
    engine_->code_too_big = [this](const std::string& file, int64_t bytes, int64_t room) {
        warn(tr("%1: процедурам нужно %2 байт кода, больше %3 байт памяти 48K Спектрума над "
                "экраном (5B00h–FFFFh)")
                 .arg(QFile::decodeName(file.c_str()))
                 .arg(bytes)
                 .arg(room));
    };
    engine_->code_compiled = [this](const std::string& file, int routines, int64_t bytes) {
        summary_ = tr("Скомпилированные виды записаны: %1 — процедур %2, байт кода %3")
                       .arg(QFile::decodeName(file.c_str()))
                       .arg(routines)
                       .arg(bytes);
    };
    engine_->points_outside_file_size = [this](int32_t outside, int32_t width, int32_t height) {
        warn(tr("Точек original.txt вне размера грани в файле (%2 × %3): %1; этот размер, "
                "видимо, не от этой грани")
                 .arg(outside)
                 .arg(width)
                 .arg(height));
    };
}

void main_form::preset(const settings_record& values) {
    for (int i = 0; i < text_setting_count; ++i) {
        const auto e = static_cast<text_setting>(i);
        settings_.set_text(e, values.text(e));
    }
    for (int i = 0; i < flag_setting_count; ++i) {
        const auto c = static_cast<flag_setting>(i);
        settings_.set_checked(c, values.checked(c));
    }
    for (int i = 0; i < slider_setting_count; ++i) {
        const auto s = static_cast<slider_setting>(i);
        sliders[s]->setValue(values.position(s));
    }
}

void main_form::run_source_view() { run_table_command(command_named("source")); }

void main_form::run_straight_series() { run_table_command(command_named("series90")); }

void main_form::run_diagonal_series() { run_table_command(command_named("series45")); }

void main_form::run_import() { run_table_command(command_named("import")); }

// A cancelled dialog leaves everything as it was.
void main_form::run_table_command(const command_row& row) {
    std::vector<std::string> files, written_files;
    QString written;
    for (const command_operand& operand : row.operand_list()) {
        if (operand.any_number) continue;  // the folder's listings
        const std::optional<QString> file =
            operand.face_picture ? choose_picture() : choose_file(operand);
        if (!file) return;
        files.push_back(QFile::encodeName(*file).toStdString());
        if (operand.written) {
            written = *file;
            written_files.push_back(files.back());
        }
    }
    run_command(
        row,
        [&] {
            const std::string printed = row.run(*engine_, files);
            if (row.prints) t_state_table->show_report(QString::fromStdString(printed));
            if (row.menu.told.text != nullptr)
                summary_ = QCoreApplication::translate(row.menu.told.context, row.menu.told.text)
                               .arg(written);
        },
        written_files);
}

void main_form::show_in_fuse() {
    const QString emulator = installed_fuse();
    if (emulator.isEmpty()) return;
    const command_row& snapshot = command_named("snapshot");
    run_command(snapshot, [&] {
        const QString file = fuse_snapshot_path();
        snapshot.run(*engine_, {QFile::encodeName(file).toStdString()});
        start_fuse(emulator, file);
        summary_ = tr("%1 показывает виды папки: %2").arg(QFileInfo(emulator).fileName(), file);
    });
}

QAction* main_form::command_action(std::string_view word) const {
    for (const auto& [row, action] : command_actions_)
        if (row->word == word) return action;
    return nullptr;
}

void main_form::add_command_action(const command_row& row, QAction* action) {
    command_actions_.emplace_back(&row, action);
}

void main_form::show_about() { show_about_box(this); }

// During a command the quit stops a series first, and the window closes when it has ended.
void main_form::quit() {
    if (running_) {
        progress_window->request_cancel();
        close_when_done_ = true;
        return;
    }
    close();
}

int main_form::shown_view() const { return view_number->value(); }

void main_form::show_view(int n) {
    const drawn_views& drawn = engine_->drawn;
    if (n < 0 || n > drawn.kept()) n = 0;
    if (view_number->value() != n) {
        view_number->setValue(n);  // comes back here
        return;
    }
    if (n == 0) {
        preview->show_surface(engine_->preview);
        status->set_text(command_summary());
        return;
    }
    drawn.draw_alone(n - 1, single_view_);
    preview->show_surface(single_view_);
    const drawn_views::facts facts = drawn.facts_of(n - 1);
    QString text =
        tr("%1 — вид %2 из %3: ").arg(QString::fromStdString(facts.label)).arg(n).arg(drawn.kept());
    if (facts.sprites == 0) {
        text += tr("ничего не выводит, в листинг не входит");
    } else {
        const int64_t ld = draw_records_t_states(facts.attribute_byte, false, facts.sprites);
        text += tr("спрайтов %1, байт %2, тактов LD %3 (%4% кадра)")
                    .arg(facts.sprites)
                    .arg(facts.bytes())
                    .arg(ld)
                    .arg(100.0 * static_cast<double>(ld) / frame_t_states, 0, 'f', 1);
    }
    status->set_text(text);
}

void main_form::show_previous_view() {
    if (engine_->drawn.kept() > 0) view_number->stepDown();
}

void main_form::show_next_view() {
    if (engine_->drawn.kept() > 0) view_number->stepUp();
}

// The preview shows what the command drew, also when it failed, before the error box opens.
void main_form::run_command(const command_row& row, const std::function<void()>& command,
                            const std::vector<std::string>& written) {
    running_ = true;
    running_command_ = &row;
    update_actions();
    // A command that only reads the folder's files leaves the status line and the warnings of
    // the one before where it has nothing of its own to say.
    const QString summary_before = summary_;
    const QStringList warnings_before = warnings_seen_;
    const int left_out_before = warnings_left_out_;
    warnings_seen_.clear();
    warnings_left_out_ = 0;
    summary_.clear();
    std::vector<folder_want> folders = {{".", row.folder}};
    for (const std::string& file : written)
        for (folder_want& f : folders_written_by(file)) folders.push_back(std::move(f));
    folder_->hold(folders);
    const std::optional<error> failure = command_error(command);
    folder_->release();
    progress_window->command_ended(failure && failure->cancelled());
    running_ = false;
    running_command_ = nullptr;
    update_actions();
    if (draws_preview(row.face)) {
        update_view_steps();
        preview->show_surface(engine_->preview);
    } else if (warnings_seen_.isEmpty()) {
        warnings_seen_ = warnings_before;
        warnings_left_out_ = left_out_before;
        if (!failure && summary_.isEmpty()) summary_ = summary_before;
    }
    tell_how_it_ended(row, failure);
    warnings->set_warnings(warnings_seen_, warnings_left_out_);
    if (failure && !failure->cancelled())
        report_error(shown_message(*failure, *this),
                     shown_hint(*failure, settings_, decimal_separator_));
    if (close_when_done_) {
        close_when_done_ = false;
        close();
    }
}

void main_form::tell_how_it_ended(const command_row& row, const std::optional<error>& failure) {
    if (failure && failure->cancelled()) {
        summary_ = tr("Построение прервано: прежний листинг оставлен как был");
    } else if (failure) {
        summary_ = tr("Команда не выполнена: %1")
                       .arg(QString::fromStdString(with_full_stop(shown_message(*failure, *this))));
    } else if (draws_preview(row.face)) {
        summary_ = command_summary();
    }
    status->set_text(summary_);
    status->set_warning_count(static_cast<int>(warnings_seen_.size()) + warnings_left_out_);
}

// The last view command's listing in one line: its views and its bytes.
QString main_form::command_summary() const {
    if (!summary_.isEmpty() || engine_->drawn.drawn() == 0) return summary_;
    const drawn_views& drawn = engine_->drawn;
    QString text = tr("Видов %1, байт в листинге %2").arg(drawn.drawn()).arg(engine_->byte_total);
    if (drawn.kept() < drawn.drawn())
        text += tr("; по одному можно смотреть первые %1").arg(drawn.kept());
    return text;
}

void main_form::warn(const QString& text) {
    constexpr int listed_at_most = 1000;  // a long series may warn of every view
    if (warnings_seen_.size() < listed_at_most) {
        warnings_seen_ << text;
    } else {
        ++warnings_left_out_;
    }
}

bool main_form::available(menu_action action) const {
    switch (action) {
        case menu_action::show_in_fuse:
            return !installed_fuse().isEmpty();
        case menu_action::previous_view:
        case menu_action::next_view:
        case menu_action::all_views:
            return engine_->drawn.kept() > 0;
        default:
            return true;
    }
}

// While a command runs, only the quit stays: it stops a series.
void main_form::update_actions() {
    for (int i = 0; i < menu_action_count; ++i) {
        const auto a = static_cast<menu_action>(i);
        if (a != menu_action::quit) actions[a]->setEnabled(!running_ && available(a));
    }
    for (const auto& [row, action] : command_actions_) action->setEnabled(!running_);
    actions[menu_action::show_in_fuse]->setToolTip(
        available(menu_action::show_in_fuse)
            ? QString()
            : tr("Нужен эмулятор Fuse (fuse-sdl или fuse-gtk): пакет fuse-emulator-sdl или "
                 "fuse-emulator-gtk"));
}

// After a view command the steps cover its views and the preview shows them all.
void main_form::update_view_steps() {
    const int kept = static_cast<int>(engine_->drawn.kept());
    const QSignalBlocker quiet(view_number);
    view_number->setRange(0, kept);
    view_number->setValue(0);
    for (QWidget* step :
         {static_cast<QWidget*>(previous_view_button), static_cast<QWidget*>(view_number),
          static_cast<QWidget*>(next_view_button), static_cast<QWidget*>(all_views_button)})
        step->setEnabled(kept > 0);
    update_actions();
}

// A close asked for while a command runs (the window system's events are let through while
// a series runs) waits until the command has ended.
void main_form::closeEvent(QCloseEvent* event) {
    if (running_) {
        close_when_done_ = true;
        event->ignore();
        return;
    }
    warnings->close();
    t_state_table->close();
    QMainWindow::closeEvent(event);
}

void main_form::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        move(centred_on(screen()->virtualGeometry(), frameGeometry().size()));
    }
    QMainWindow::showEvent(event);
}

}  // namespace vistrel
