// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/folder_lock.h"
#include "base/window_text.h"
#include "zx/file_formats.h"

namespace vistrel {

struct engine;

// The command table: one row per command, which both front ends read. The command line parses
// the command's word and operands and prints its help from it, the window builds its menus and
// file dialogs from it, and both run the command through the row's engine function, holding
// the folder's lock as the row says. The rows are plain data, so that the completion (and any
// other front end) is made from them too.

// What a command does with the face, which the run's warnings and hints and the window's
// preview look at.
enum class face_use {
    none,     // reads the listings back: no control, no state
    imports,  // sets the face and its size for the rest of the run, and views it
    views,    // builds a view of the face
    series,   // builds a series of views, as later runs of the same face do
    maze,     // reads the face as a series does and builds the maze, drawing no preview
};

// Whether the command clears the preview that --preview writes.
constexpr bool draws_preview(face_use use) {
    return use != face_use::none && use != face_use::maze;
}
// Whether the command reads the face with the controls as later runs of the same face do.
constexpr bool reads_face_as_series(face_use use) {
    return use == face_use::series || use == face_use::maze;
}

// One operand of a command: its name in the help ("FILE"), whether it takes one argument or
// every following one that is neither an option nor a command word ("[LISTING]..." in the
// help), whether the command reads the file or writes it, the kinds of file it takes, and how
// the window asks for it: its dialog's title, and the name that a save dialog fills in before
// the ending of the first kind (or the picture dialog with its preview, for a face).
struct command_operand {
    std::string_view name = {};
    bool any_number = false;
    bool written = false;
    std::span<const file_format> formats = {};
    window_words dialog_title = {};
    std::string_view default_stem = {};
    bool face_picture = false;

    // The name as the help writes it.
    std::string help_name() const;
};
inline constexpr std::size_t max_operands = 3;

// Where the window offers a command beside its buttons: in one of its menus, at a place among
// the menu's items (those of the table and the window's own, in the order of their places),
// under a separator or not; the item's object name, title and shortcut (Qt's portable text,
// "Ctrl+S"); and what the status line says after it, %1 standing for the file written.
enum class window_menu { none, file, spectrum };
struct command_menu_item {
    window_menu menu = window_menu::none;
    int place = 0;
    bool separated = false;
    const char* name = "";
    window_words title = {};
    const char* keys = "";
    window_words told = {};
};

// Runs the command in the engine with its operands as given; returns the text that it
// prints (for a command whose row says so), else nothing.
using command_function = std::string (*)(engine& e, const std::vector<std::string>& operands);

// One command: its word, its operands, how it uses the folder and the face, its help (where
// "{NAME}" stands for the formats of its operand NAME, as the help lists them), whether it
// prints a text (on standard output, in the window's table), its menu item and its function.
struct command_row {
    std::string_view word = {};
    std::array<command_operand, max_operands> operands = {};
    folder_use folder = folder_use::read;
    face_use face = face_use::none;
    std::string_view help = {};
    bool prints = false;
    command_menu_item menu = {};
    command_function run = nullptr;

    // The operands that the row has, in their order.
    std::span<const command_operand> operand_list() const;
};

// How a form offers an option of the command line (the browser page's form is made from these
// rows): a tick (the option; unticked, its "--no-" form where it has one), a file of the
// option's formats, a whole number from `low` to `high`, an attribute (a number from 0 to 255,
// shown with its colours), one of the words that the option's placeholder lists ("none|lines"),
// or a text. The option is named as the help names it first ("--wall"); the caption is in the
// window's words, %1 standing for the key of an option given once per key ("N=FILE"). The keys
// are map characters: the form offers those that the map holds and those of `always_keys`.
// `initial` is the value that the option stands at where it is not given (empty for a file
// and for a tick that is off). An option without a row here is the command line's alone.
enum class field_kind { tick, file, number, attribute, choice, text };
struct option_field {
    std::string_view option = {};
    field_kind kind = field_kind::text;
    window_words caption = {};
    std::string_view keys = {};
    std::string_view always_keys = {};
    int low = 0;
    int high = 0;
    std::string_view initial = {};
};

// The fields, in the order of the form.
std::span<const option_field> option_fields();

// The rows, in the order of the help.
std::span<const command_row> command_rows();

// The row of the word, or nullptr.
const command_row* find_command(std::string_view word);

// The row of a word that the table has; the front ends name their own uses of a command so.
const command_row& command_named(std::string_view word);

// The formats as the help lists them: the rows named by their ending alone together, ".z80,
// .sna or .tap"; then every row, the last after " or ", a folder after ", or ".
std::string help_list_of(std::span<const file_format> formats);

}  // namespace vistrel
