// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_table.h"
#include "base/view_settings.h"
#include "screen/listing.h"
#include "views/maze_options.h"

namespace vistrel {

// The command line's arguments: one table of the options, from which the arguments are parsed
// and --help is printed with the command table's rows (app/command_table.h), and the steps
// that the arguments make.

// The options that are no control of the window but set how the whole run goes.
enum class run_option {
    decimal_separator,
    preview,
    quiet,
    jobs,
    draw_or,
    masks,
    separate_masks,
    strict,
    directory,
    end_of_options,  // "--": the parser takes it before any option is looked up
    help,
    version,
    completion,
};
// The four face-kind boxes, set together from one list.
struct face_kind_list {};
// What the listings written after the option are like, beyond the window's controls.
enum class listing_option { label_prefix, attribute_value };
// What the mazes written after the option are made of, beyond the window's controls: a wall
// face's picture, a wall face's attribute, the attribute where no wall shows, an object's
// picture, the objects' transparent colour, the window of the screen, the floor, the machine.
enum class maze_option {
    wall,
    wall_attribute,
    open_attribute,
    object,
    object_key,
    window,
    floor,
    machine
};

// What an option sets: a control (an edit box, a check box, the face kinds, a slider), the
// listing style, the maze, or the run; a control's option is listed under "Controls" and the
// others under "Other options".
using option_target = std::variant<text_setting, flag_setting, face_kind_list, slider_setting,
                                   listing_option, maze_option, run_option>;

// What an option's value names, for the completion: a file of the row's formats, a folder, or
// neither.
enum class value_kind { other, file, folder };

// One option: its names as the help writes them ("-C, --directory"; "--[no-]grid" for the
// pair --grid and --no-grid), the placeholder of its value (empty for an option without one),
// what it sets, its help ("{FILE}" standing for its formats as the help lists them), what its
// value names, and whether the help and the completion leave it out. The help of a control is
// followed by its default, read from the settings' own defaults.
struct option_row {
    std::string_view names = {};
    std::string_view placeholder = {};
    option_target target = {};
    std::string_view help = {};
    value_kind value = value_kind::other;
    std::span<const file_format> formats = {};
    bool hidden = false;
};

// The options, in the order of the help.
std::span<const option_row> option_rows();

// Calls `each` with every name of the row ("--grid", then "--no-grid"), and whether it is the
// "--no-" form.
void for_each_option_name(const option_row& row,
                          const std::function<void(const std::string& name, bool negated)>& each);

// The words that --faces takes, in their order, "none" last.
std::vector<std::string> face_list_words();

// The steps that the arguments make, in their order: a control set, or a command run. A
// setting step keeps its option as given, without its value.
struct text_step {
    std::string option;
    text_setting setting;
    std::string text;
};
struct flag_step {
    std::string option;
    flag_setting setting;
    bool on;
};
struct faces_step {
    std::string option;
    face_kind_set ticked;
};
struct threshold_step {
    std::string option;
    slider_setting setting;
    int position;
};
// The listing style of the listings written after it: the labels' prefix, the attribute value.
struct label_prefix_step {
    std::string option;
    std::string prefix;
};
struct attribute_value_step {
    std::string option;
    uint8_t value;
};
// What the mazes after it are made of: wall face `face`'s picture or attribute, the open
// attribute, object `face`'s picture, the objects' key colour, the window, or the floor
// (value 1: lines).
struct maze_step {
    std::string option;
    maze_option what;
    int32_t face;  // 1 to 10 for a wall face's option, 0 to 25 (from 'a') for an object's, else 0
    std::string file;
    uint8_t value;
    std::array<uint8_t, 3> colour{};  // red, green, blue
    maze_window window{};
};
struct command_step {
    const command_row* command;
    std::vector<std::string> operands;
};
using step = std::variant<text_step, flag_step, faces_step, threshold_step, label_prefix_step,
                          attribute_value_step, maze_step, command_step>;

// The steps, and the options that apply to the whole run.
struct parsed_arguments {
    std::vector<step> steps;
    std::optional<char> decimal_separator;
    std::optional<std::string> preview_file;
    std::optional<std::string> directory;
    std::optional<int> jobs;
    bool draw_or = false;  // the compiled views OR their pixel bytes into the screen
    bool masks = false;    // every view has its mask (engine::masks)
    bool separate_masks = false;
    bool quiet = false;
    bool strict = false;
    bool help = false;
    bool version = false;
    std::optional<std::string> completion;  // the shell whose completion is asked for
    bool has_command = false;
};

// A usage error; its message quotes the argument, made printable.
struct usage_error {
    std::string message;
};

// Throws a usage_error for an unknown option or command, a missing or malformed value, a
// command without its operand, or with --strict options after the last command.
parsed_arguments parse_arguments(int argc, char** argv);

// Sets the control that a setting step sets; a command step sets nothing.
void apply_setting(const step& s, settings_record& settings);
// Sets the part of the listing style that a listing step sets; other steps set nothing. The
// window has no such controls and keeps the defaults.
void apply_listing_style(const step& s, listing_style& style);

// Sets the part of the maze's options that a maze step sets; other steps set nothing. The
// window has no such controls and keeps the defaults.
void apply_maze_options(const step& s, maze_options& maze);

// The setting options after the last command: no command reads what they set.
std::vector<std::string> options_after_last_command(const parsed_arguments& args);

// The option that sets a text.
std::string_view option_of(text_setting setting);

// The words of the commands that draw the preview, in the order of the help.
std::vector<std::string_view> preview_drawing_commands();

// What --help prints.
std::string help_text();

}  // namespace vistrel
