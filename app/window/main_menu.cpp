// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/main_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/command_table.h"
#include "app/window/main_window.h"
#include "views/engine.h"

namespace vistrel {
namespace {

QString text(const char* source) {
    return QCoreApplication::translate("vistrel::main_menu", source);
}

// The menu bar's menus, in its order; the first two take the table's commands.
enum class bar_menu { file, spectrum, view, help };

// The window's own items, among the commands' at their places (app/command_table.cpp).
struct own_item {
    bar_menu menu;
    int place;
    bool separated;
    menu_action which;
    const char* name;
    const char* title;
    const char* keys;
};
constexpr own_item own_items[] = {
    {bar_menu::file, 34, true, menu_action::masks, "masks",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "Маски спрайтов"), ""},
    {bar_menu::file, 36, false, menu_action::separate_masks, "separate_masks",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "Маски отдельно от спрайтов"), ""},
    {bar_menu::file, 40, true, menu_action::quit, "quit",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "Выход"), "Ctrl+Q"},
    {bar_menu::spectrum, 20, false, menu_action::show_in_fuse, "show_in_fuse",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "Показать в Fuse"), "F9"},
    {bar_menu::spectrum, 40, false, menu_action::compile_with_or, "compile_with_or",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "Компилировать с OR в экран"), ""},
    {bar_menu::view, 10, false, menu_action::previous_view, "previous_view_action",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "Предыдущий вид"), "PgUp"},
    {bar_menu::view, 20, false, menu_action::next_view, "next_view_action",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "Следующий вид"), "PgDown"},
    {bar_menu::view, 30, false, menu_action::all_views, "all_views_action",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "Все виды"), ""},
    {bar_menu::help, 10, false, menu_action::about, "about",
     QT_TRANSLATE_NOOP("vistrel::main_menu", "О программе"), ""},
};

// What an own item does.
void connect_own(main_form& form, menu_action which, QAction* action) {
    switch (which) {
        case menu_action::quit:
            QObject::connect(action, &QAction::triggered, &form, &main_form::quit);
            break;
        case menu_action::show_in_fuse:
            QObject::connect(action, &QAction::triggered, &form, &main_form::show_in_fuse);
            break;
        case menu_action::compile_with_or:
            action->setCheckable(true);
            QObject::connect(action, &QAction::toggled, &form,
                             [&form](bool on) { form.engine().compiled_views_or = on; });
            break;
        case menu_action::masks:
            // As on the command line: masks apart are masks.
            action->setCheckable(true);
            QObject::connect(action, &QAction::toggled, &form, [&form](bool on) {
                form.engine().masks = on;
                if (!on) form.actions[menu_action::separate_masks]->setChecked(false);
            });
            break;
        case menu_action::separate_masks:
            action->setCheckable(true);
            QObject::connect(action, &QAction::toggled, &form, [&form](bool on) {
                form.engine().separate_masks = on;
                if (on) form.actions[menu_action::masks]->setChecked(true);
            });
            break;
        case menu_action::previous_view:
            QObject::connect(action, &QAction::triggered, &form, &main_form::show_previous_view);
            break;
        case menu_action::next_view:
            QObject::connect(action, &QAction::triggered, &form, &main_form::show_next_view);
            break;
        case menu_action::all_views:
            QObject::connect(action, &QAction::triggered, &form, [&form] { form.show_view(0); });
            break;
        case menu_action::about:
            QObject::connect(action, &QAction::triggered, &form, &main_form::show_about);
            break;
    }
}

// One item as the menu holds it, with what makes it.
struct placed_item {
    bar_menu menu;
    int place;
    bool separated;
    std::function<QAction*(QMenu*)> add;
};

}  // namespace

void build_menus(main_form& form) {
    QMenuBar* const bar = form.menuBar();
    bar->setObjectName("menu_bar");
    std::vector<placed_item> items;
    const auto add_action = [](QMenu* m, const QString& title, const char* name, const char* keys) {
        QAction* action = m->addAction(title);
        action->setObjectName(name);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText));
        return action;
    };
    for (const command_row& row : command_rows()) {
        const command_menu_item& item = row.menu;
        if (item.menu == window_menu::none) continue;
        items.push_back({item.menu == window_menu::file ? bar_menu::file : bar_menu::spectrum,
                         item.place, item.separated, [&, row = &row](QMenu* m) {
                             const window_words& title = row->menu.title;
                             QAction* action = add_action(
                                 m, QCoreApplication::translate(title.context, title.text),
                                 row->menu.name, row->menu.keys);
                             QObject::connect(action, &QAction::triggered, &form,
                                              [&form, row] { form.run_table_command(*row); });
                             form.add_command_action(*row, action);
                             return action;
                         }});
    }
    for (const own_item& own : own_items)
        items.push_back({own.menu, own.place, own.separated, [&, o = &own](QMenu* m) {
                             QAction* action = add_action(m, text(o->title), o->name, o->keys);
                             form.actions[o->which] = action;
                             connect_own(form, o->which, action);
                             return action;
                         }});
    std::stable_sort(items.begin(), items.end(), [](const placed_item& a, const placed_item& b) {
        return a.menu != b.menu ? a.menu < b.menu : a.place < b.place;
    });

    const struct {
        bar_menu which;
        const char* name;
        const char* title;
    } menus[] = {
        {bar_menu::file, "file_menu", QT_TRANSLATE_NOOP("vistrel::main_menu", "&Файл")},
        {bar_menu::spectrum, "spectrum_menu", QT_TRANSLATE_NOOP("vistrel::main_menu", "&Спектрум")},
        {bar_menu::view, "view_menu", QT_TRANSLATE_NOOP("vistrel::main_menu", "&Вид")},
        {bar_menu::help, "help_menu", QT_TRANSLATE_NOOP("vistrel::main_menu", "&Справка")},
    };
    for (const auto& menu : menus) {
        QMenu* m = bar->addMenu(text(menu.title));
        m->setObjectName(menu.name);
        m->setToolTipsVisible(true);  // a disabled item says what it lacks
        // Fuse may have been installed since the menu last opened.
        QObject::connect(m, &QMenu::aboutToShow, &form, &main_form::update_actions);
        for (const placed_item& item : items) {
            if (item.menu != menu.which) continue;
            if (item.separated) m->addSeparator();
            item.add(m);
        }
    }
}

}  // namespace vistrel
