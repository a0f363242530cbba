// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_table.h"

#include <stdexcept>

#include "views/commands.h"
#include "views/engine.h"
#include "zx/compiled_views.h"
#include "zx/contact_sheet.h"
#include "zx/export_files.h"
#include "zx/maze_command.h"
#include "zx/snapshot_command.h"
#include "zx/view_report.h"

namespace vistrel {
namespace {

using operands = std::vector<std::string>;

// The window's words are translated in the contexts of the window's parts that show them: the
// menus, the file dialogs and the status line.
const command_row rows[] = {
    {
        .word = "import",
        .operands = {{{.name = "FILE", .formats = face_picture_formats, .face_picture = true}}},
        .folder = folder_use::write,
        .face = face_use::imports,
        .help = "load a face from a {FILE} file; writes original.txt and source.txt",
        .menu = {.menu = window_menu::file,
                 .place = 10,
                 .name = "open_face",
                 .title = window_text("vistrel::main_menu", "Открыть грань…"),
                 .keys = "Ctrl+O"},
        .run =
            [](engine& e, const operands& o) {
                import_face(e, o[0]);
                return std::string();
            },
    },
    {
        .word = "source",
        .folder = folder_use::write,
        .face = face_use::views,
        .help = "the source face view; writes source.txt",
        .run =
            [](engine& e, const operands&) {
                source_view(e);
                return std::string();
            },
    },
    {
        .word = "series90",
        .folder = folder_use::write,
        .face = face_use::series,
        .help = "the straight perspective series; writes sprites90.txt",
        .run =
            [](engine& e, const operands&) {
                straight_series(e);
                return std::string();
            },
    },
    {
        .word = "series45",
        .folder = folder_use::write,
        .face = face_use::series,
        .help = "the diagonal perspective series; writes sprites45.txt",
        .run =
            [](engine& e, const operands&) {
                diagonal_series(e);
                return std::string();
            },
    },
    {
        .word = "report",
        .operands = {{{.name = "LISTING", .any_number = true, .formats = listing_formats}}},
        .help = "print each view's sprites, bytes and the T-states of the draw\n"
                "routine and of its compiled routine for the listings ({LISTING})\n"
                "named, or the folder's source.txt, sprites90.txt and\n"
                "sprites45.txt",
        .prints = true,
        .menu = {.menu = window_menu::spectrum,
                 .place = 50,
                 .separated = true,
                 .name = "t_state_table",
                 .title = window_text("vistrel::main_menu", "Таблица тактов"),
                 .keys = "Ctrl+T"},
        .run =
            [](engine& e, const operands& listings) {
                return report_listings(
                    listings, e.translate ? translated_report_words(e.translate) : report_words{});
            },
    },
    {
        .word = "snapshot",
        .operands = {{{.name = "FILE",
                       .written = true,
                       .formats = snapshot_formats,
                       .dialog_title =
                           window_text("vistrel::menu_file_dialog", "Снимок для Спектрума"),
                       .default_stem = "views"}}},
        .help = "a 48K Spectrum program showing every view of the folder's\n"
                "listings in turn; FILE ends in {FILE}",
        .menu = {.menu = window_menu::spectrum,
                 .place = 10,
                 .name = "make_snapshot",
                 .title = window_text("vistrel::main_menu", "Сделать снимок…"),
                 .keys = "Ctrl+S",
                 .told = window_text("vistrel::main_form", "Снимок записан: %1")},
        .run =
            [](engine&, const operands& o) {
                write_snapshot(o[0]);
                return std::string();
            },
    },
    {
        .word = "compile",
        .operands = {{{.name = "FILE",
                       .written = true,
                       .formats = compiled_views_formats,
                       .dialog_title =
                           window_text("vistrel::menu_file_dialog", "Скомпилированные виды"),
                       .default_stem = "views"},
                      {.name = "LISTING", .any_number = true, .formats = listing_formats}}},
        .help = "Z80 source ({FILE}) for pasmo: per view of the listings\n"
                "({LISTING}) named, or the folder's, a straight-line routine\n"
                "LABEL_CODE that draws it; prints the code's size",
        .menu = {.menu = window_menu::spectrum,
                 .place = 30,
                 .name = "compile_views",
                 .title = window_text("vistrel::main_menu", "Компилировать…")},
        .run =
            [](engine& e, const operands& o) {
                const compiled_views compiled = compile_listings(
                    o[0], operands(o.begin() + 1, o.end()), e.compiled_views_or, e.masks);
                if (compiled.code_bytes > ram_above_screen && e.code_too_big)
                    e.code_too_big(o[0], compiled.code_bytes, ram_above_screen);
                write_compiled_views(o[0], compiled);
                if (e.code_compiled) e.code_compiled(o[0], compiled.routines, compiled.code_bytes);
                return std::string();
            },
    },
    {
        .word = "export",
        .operands = {{{.name = "FILE",
                       .written = true,
                       .formats = export_formats,
                       .dialog_title = window_text("vistrel::menu_file_dialog", "Экспорт видов"),
                       .default_stem = "views"}}},
        .help = "the views of the folder's listings for other tool chains, by\n"
                "FILE's ending: {FILE}",
        .menu = {.menu = window_menu::file,
                 .place = 20,
                 .name = "export_views",
                 .title = window_text("vistrel::main_menu", "Экспорт…"),
                 .told = window_text("vistrel::main_form", "Виды экспортированы: %1")},
        .run =
            [](engine& e, const operands& o) {
                write_export(o[0], e.masks,
                             e.separate_masks ? mask_layout::apart : mask_layout::interleaved);
                return std::string();
            },
    },
    {
        .word = "sheet",
        .operands = {{{.name = "FILE",
                       .written = true,
                       .formats = sheet_formats,
                       .dialog_title = window_text("vistrel::menu_file_dialog", "Лист видов"),
                       .default_stem = "sheet"}}},
        .help = "a picture of every view of the folder's listings with its label,\n"
                "sprites and T-states; FILE ends in {FILE}",
        .menu = {.menu = window_menu::file,
                 .place = 30,
                 .name = "contact_sheet",
                 .title = window_text("vistrel::main_menu", "Лист видов (PNG)…"),
                 .told = window_text("vistrel::main_form", "Лист видов записан: %1")},
        .run =
            [](engine& e, const operands& o) {
                write_sheet(o[0], e.masks);
                return std::string();
            },
    },
    {
        .word = "maze",
        .operands = {{{.name = "MAP",
                       .formats = maze_map_formats,
                       .dialog_title = window_text("vistrel::menu_file_dialog", "Карта лабиринта")},
                      {.name = "FILE",
                       .written = true,
                       .formats = maze_formats,
                       .dialog_title = window_text("vistrel::menu_file_dialog", "Лабиринт"),
                       .default_stem = "maze"}}},
        .face = face_use::maze,
        .help = "a walkable first-person maze of the face and the map MAP for\n"
                "a 48K (or, with --machine 128, a 128K) Spectrum; FILE ends in\n"
                "{FILE}",
        .menu = {.menu = window_menu::spectrum,
                 .place = 60,
                 .separated = true,
                 .name = "maze",
                 .title = window_text("vistrel::main_menu", "Лабиринт…"),
                 .told = window_text("vistrel::main_form", "Лабиринт записан: %1")},
        .run =
            [](engine& e, const operands& o) {
                write_maze(e, o[0], o[1]);
                return std::string();
            },
    },
};

// The options that the page's form offers: the maze's, in its maze section, and the masks beside
// the files, with the window's caption of its tick.
const option_field fields[] = {
    {.option = "--wall",
     .kind = field_kind::file,
     .caption = window_text("vistrel::maze_options", "Картинка грани стены %1:"),
     .keys = "123456789",
     .always_keys = "1"},
    {.option = "--wall-attribute",
     .kind = field_kind::attribute,
     .caption = window_text("vistrel::maze_options", "Атрибут грани стены %1:"),
     .keys = "123456789",
     .always_keys = "1",
     .low = 0,
     .high = 255,
     .initial = "56"},
    {.option = "--open-attribute",
     .kind = field_kind::attribute,
     .caption = window_text("vistrel::maze_options", "Атрибут там, где стены нет:"),
     .low = 0,
     .high = 255,
     .initial = "56"},
    {.option = "--floor",
     .kind = field_kind::choice,
     .caption = window_text("vistrel::maze_options", "Пол и потолок:"),
     .initial = "none"},
    {.option = "--masks",
     .kind = field_kind::tick,
     .caption = window_text("vistrel::main_menu", "Маски спрайтов")},
};

}  // namespace

std::string command_operand::help_name() const {
    return any_number ? std::string("[").append(name).append("]...") : std::string(name);
}

std::span<const command_operand> command_row::operand_list() const {
    std::size_t count = 0;
    while (count < operands.size() && !operands[count].name.empty()) ++count;
    return std::span(operands).first(count);
}

std::span<const command_row> command_rows() { return rows; }

std::span<const option_field> option_fields() { return fields; }

const command_row* find_command(std::string_view word) {
    for (const command_row& row : rows)
        if (word == row.word) return &row;
    return nullptr;
}

const command_row& command_named(std::string_view word) {
    if (const command_row* row = find_command(word)) return *row;
    throw std::logic_error("the command table has no command " + std::string(word));
}

std::string help_list_of(std::span<const file_format> formats) {
    // "a, b or c"; a folder comes after ", or ".
    const auto list = [](const std::vector<std::string_view>& names, bool folder_last) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool last = i + 1 == names.size();
            text.append(i == 0        ? ""
                        : !last       ? ", "
                        : folder_last ? ", or "
                                      : " or ")
                .append(names[i]);
        }
        return text;
    };
    std::vector<std::string> items;
    std::vector<std::string_view> endings;  // a run of rows named by their ending alone
    const auto end_run = [&] {
        if (!endings.empty()) items.push_back(list(endings, false));
        endings.clear();
    };
    for (const file_format& format : formats) {
        if (format.help.empty() && !format.is_folder()) {
            endings.push_back(format.ending);
        } else {
            end_run();
            items.push_back(std::string(format.help.empty() ? format.ending : format.help));
        }
    }
    end_run();
    return list(std::vector<std::string_view>(items.begin(), items.end()),
                !formats.empty() && formats.back().is_folder());
}

}  // namespace vistrel
