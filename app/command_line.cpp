// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/command_table.h"
#include "app/completion.h"
#include "app/console.h"
#include "app/messages.h"
#include "app/program_notice.h"
#include "app/terminal_progress.h"
#include "app/window_launch.h"
#include "base/error.h"
#include "base/folder_lock.h"
#include "base/processors.h"
#include "base/regional.h"
#include "base/system_files.h"
#include "base/view_settings.h"
#include "model/face_model.h"
#include "views/engine.h"
#include "views/failure_hint.h"
#include "views/maze_options.h"
#include "views/preview_png.h"
#include "views/progress.h"
#include "zx/compiled_views.h"

#ifndef VISTREL_VERSION
#define VISTREL_VERSION "unknown"
#endif

namespace vistrel {
namespace {

// A warning that --strict turns into the failure of the command that gave it.
struct strict_warning {
    std::string message;
};

// Prints warnings, or fails the command that gives them under --strict.
class warnings {
  public:
    warnings(const message_printer& say, bool strict) : say_(say), strict_(strict) {}
    void warn(const std::string& text) const {
        if (strict_) throw strict_warning{text};
        say_.print("warning: " + text);
    }

  private:
    const message_printer& say_;
    bool strict_;
};

// The hint that follows a failure where the next step is plain.
void print_hints(const message_printer& say, const error& failure, const view_settings& settings,
                 char separator) {
    const failure_hint hint = hint_for(failure, settings, separator);
    switch (hint.what) {
        case failure_hint::kind::none:
            break;
        case failure_hint::kind::import_a_face:
            say.print(
                "hint: import a face first (vistrel import FACE.bmp), or run in the folder that "
                "holds original.txt (-C DIR)");
            break;
        case failure_hint::kind::other_separator:
            say.print(std::string("hint: real values are read with the decimal separator '") +
                      separator + "'; write " + printable_argument(hint.mended) +
                      ", or give --decimal-separator " + hint.other);
            break;
    }
}

// "COMMAND: [WHAT: ]MESSAGE", WHAT naming the option or the file where the message does not
// already name it.
std::string failure_line(std::string_view command, const error& failure) {
    std::string line = std::string(command) + ": ";
    if (failure.setting()) {
        line += std::string(option_of(*failure.setting())) + ": ";
    } else if (!failure.file().empty() && !failure.names_its_file()) {
        line += printable_argument(failure.file()) + ": ";
    }
    return line + with_full_stop(failure.message());
}

// The failure line of a warning that --strict fails: "series90 builds no view" reads
// "series90: builds no view" after the command.
std::string strict_failure_line(std::string_view command, std::string text) {
    const std::string prefix = std::string(command) + " ";
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return std::string(command) + ": " + text + " (a warning, failed by --strict)";
}

std::string count_of(int32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Where code of `bytes` may begin to end within the 64K, above the screen: ", ending within
// the memory from an origin of 25092 (6204h) or below"; nothing for code that does not fit.
std::string highest_origin(int64_t bytes) {
    const int64_t origin = 0x10000 - bytes;
    if (origin < 0x10000 - ram_above_screen) return {};
    char hex[24];
    std::snprintf(hex, sizeof hex, "%04llXh", static_cast<unsigned long long>(origin));
    return ", ending within the memory from an origin of " + std::to_string(origin) + " (" + hex +
           ") or below";
}

// The size options of the face that an import has just set, or none where they are the
// defaults, which later runs have without them.
std::optional<std::string> face_size_options(const settings_record& settings, char separator) {
    std::string options;
    bool defaults = true;
    for (text_setting size : {text_setting::file_width, text_setting::file_height,
                              text_setting::face_width, text_setting::face_height}) {
        options.append(" ").append(option_of(size)).append(" ").append(settings.text(size));
        defaults = defaults && settings.text(size) == default_text(size, separator);
    }
    if (defaults) return std::nullopt;
    return options;
}

// The warning of a run with --preview and no command that draws the preview, or none.
std::optional<std::string> preview_warning(const parsed_arguments& args) {
    if (!args.preview_file) return std::nullopt;
    for (const step& s : args.steps) {
        const auto* command = std::get_if<command_step>(&s);
        if (command && draws_preview(command->command->face)) return std::nullopt;
    }
    const std::vector<std::string_view> drawing = preview_drawing_commands();
    std::string words;
    for (std::size_t i = 0; i < drawing.size(); ++i)
        words += (i == 0 ? "" : i + 1 == drawing.size() ? " and " : ", ") + std::string(drawing[i]);
    return "--preview writes nothing: no command of this run draws a preview (" + words + " do)";
}

// The folders that a run uses, for the locks it holds from its first command to its end: the
// working folder, written where a command writes its files there, and the folders that the
// commands' FILEs and --preview are written in (a folder of screens and the one that holds it).
std::vector<folder_want> folders_of_run(const parsed_arguments& args) {
    std::vector<folder_want> folders{{".", folder_use::read}};
    const auto written_in = [&](const std::string& file) {
        for (folder_want& f : folders_written_by(file)) folders.push_back(std::move(f));
    };
    for (const step& s : args.steps) {
        const auto* command = std::get_if<command_step>(&s);
        if (!command) continue;
        if (command->command->folder == folder_use::write) folders[0].use = folder_use::write;
        const std::span<const command_operand> operands = command->command->operand_list();
        for (std::size_t i = 0; i < operands.size() && i < command->operands.size(); ++i)
            if (operands[i].written) written_in(command->operands[i]);
    }
    if (args.preview_file) written_in(*args.preview_file);
    return folders;
}

// One run of commands: its controls, the engine and the state the commands share, and what
// the run says on standard error.
class command_run {
  public:
    command_run(const parsed_arguments& args, char separator)
        : args_(args),
          separator_(separator),
          settings_(separator),
          bar_(nullptr, !args.quiet && standard_error_is_terminal()),
          say_(&bar_),
          warning_(say_, args.strict),
          engine_(make_engine(settings_, bar_, separator)) {
        engine_->series_threads = args.jobs.value_or(processor_count());
        engine_->compiled_views_or = args.draw_or;
        engine_->masks = args.masks;
        engine_->separate_masks = args.separate_masks;
        bar_.set_label_source(&engine_->sprite_name);
        engine_->count_over_255 = [this](const std::string& label, int32_t count) {
            warning_.warn("view " + label + " lists " + std::to_string(count) +
                          " sprites; its count does not fit one byte");
        };
        engine_->no_view_built = [this](no_view_cause cause) { warn_of_no_view(cause); };
        engine_->no_ink_found = [this](const std::string& bitmap) { warn_of_no_ink(bitmap); };
        engine_->narrow_wall_face = [this](int32_t face, const std::string& file, int64_t width,
                                           int32_t face_width) {
            warning_.warn("wall face " + maze_face_name(face) + " (" + printable_argument(file) +
                          ") is " + std::to_string(width) + (width == 1 ? " unit" : " units") +
                          " wide, less than the face width of " + std::to_string(face_width) +
                          ": its walls stand apart");
        };
        engine_->maze_show_torn = [this](int32_t late_moves, int32_t moves, int64_t late) {
            warning_.warn("the maze's show may tear: on " + std::to_string(late_moves) + " of " +
                          count_of(moves, "move", "moves") + " of the map it can end up to " +
                          std::to_string(late) +
                          " T-states after the beam comes to its rows, so that a frame shows "
                          "parts of both views");
        };
        engine_->points_outside_file_size = [this](int32_t outside, int32_t width, int32_t height) {
            warning_.warn(count_of(outside, "point", "points") + " of " + point_file_name +
                          (outside == 1 ? " lies" : " lie") + " outside the file width " +
                          std::to_string(width) + " and height " + std::to_string(height) +
                          " in force, the mark of a face size that does not belong to the face "
                          "(an import's sizes last for its own run only)");
        };
        engine_->code_too_big = [this](const std::string& file, int64_t bytes, int64_t room) {
            warning_.warn(printable_argument(file) + ": the routines need " +
                          std::to_string(bytes) + " bytes of code, more than the " +
                          std::to_string(room) +
                          " bytes of RAM above the screen of a 48K Spectrum (5B00h to FFFFh)");
        };
        engine_->code_compiled = [](const std::string& file, int routines, int64_t bytes) {
            write_standard_output(
                printable_argument(file) + ": " + count_of(routines, "routine", "routines") + ", " +
                std::to_string(bytes) + " bytes of code" + highest_origin(bytes) + "\n");
        };
    }

    // False, having said why, when --strict fails the run before its first command.
    bool may_start() const {
        if (!args_.strict || !unread_preview_) return true;
        say_.print(*unread_preview_ + " (a warning, failed by --strict)");
        return false;
    }

    void set(const step& s) {
        apply_setting(s, settings_);
        apply_listing_style(s, engine_->listing);
        apply_maze_options(s, engine_->maze);
    }

    // Runs the command with the controls as they stand; false, having said why, when it fails.
    bool run(const command_step& command) {
        const command_row& row = *command.command;
        running_ = &row;
        imported_no_point_ = false;
        try {
            folder_.hold(folders_);
            const std::string printed = row.run(*engine_, command.operands);
            if (row.prints) write_standard_output(printed);
        } catch (const std::exception& thrown) {
            bar_.close();
            const error failure = as_error(thrown);
            // Ctrl-C stopped the series, its listing given up: the run ends as interrupted.
            if (failure.cancelled()) std::raise(SIGINT);
            say_.print(failure_line(row.word, failure));
            print_hints(say_, failure, settings_, separator_);
            return false;
        } catch (const strict_warning& failure) {
            bar_.close();
            say_.print(strict_failure_line(row.word, failure.message));
            return false;
        }
        if (reads_face_as_series(row.face)) face_size_hint_.reset();
        if (row.face == face_use::imports)
            face_size_hint_ =
                imported_no_point_ ? std::nullopt : face_size_options(settings_, separator_);
        return true;
    }

    // The warnings and the hint that end a run whose every command ran.
    void say_closing_words() const {
        for (const std::string& option : options_after_last_command(args_))
            say_.print("warning: " + option + " stands after the last command and sets nothing");
        if (unread_preview_) say_.print("warning: " + *unread_preview_);
        if (face_size_hint_) say_.print("hint: later runs of this face need" + *face_size_hint_);
    }

    void tell(const run_end_observer& at_end) const {
        if (at_end) at_end(*engine_, settings_);
    }

    // Writes the preview where --preview asks for it; false, having said why, when that fails.
    bool write_preview() const {
        if (!args_.preview_file) return true;
        try {
            write_preview_png(engine_->preview, *args_.preview_file);
        } catch (const error& failure) {
            say_.print(printable_argument(*args_.preview_file) + ": " +
                       with_full_stop(failure.message()));
            return false;
        }
        return true;
    }

  private:
    // The width levels do not limit the maze.
    void warn_of_no_view(no_view_cause cause) const {
        std::string reason =
            "depth levels " + printable_argument(settings_.text(text_setting::depth_levels));
        if (running_->face != face_use::maze)
            reason +=
                ", width levels " + printable_argument(settings_.text(text_setting::width_levels));
        if (cause == no_view_cause::no_face_kind) reason = "no face kind: --faces none";
        warning_.warn(std::string(running_->word) + " builds no view (" + reason + ")");
    }
    void warn_of_no_ink(const std::string& bitmap) {
        warning_.warn(printable_argument(bitmap) + " has no ink pixel at the thresholds R " +
                      std::to_string(settings_.position(slider_setting::threshold_r)) + ", G " +
                      std::to_string(settings_.position(slider_setting::threshold_g)) + ", B " +
                      std::to_string(settings_.position(slider_setting::threshold_b)) +
                      ": the face has no point");
        imported_no_point_ = true;
    }

    const parsed_arguments& args_;
    const char separator_;
    settings_record settings_;
    terminal_progress bar_;
    const message_printer say_;
    const warnings warning_;
    std::unique_ptr<engine> engine_;
    const std::optional<std::string> unread_preview_ = preview_warning(args_);
    const command_row* running_ = nullptr;
    bool imported_no_point_ = false;
    // The size options of the last import's face, while no series has used them.
    std::optional<std::string> face_size_hint_;
    // Held from the first command to the end of the run, over the preview too.
    const std::vector<folder_want> folders_ = folders_of_run(args_);
    folder_lock folder_{[this] {
                            if (standard_error_is_terminal()) say_.print(waiting_for_folder);
                        },
                        [this](const std::string& folder) {
                            warning_.warn("no lock can be had on the folder '" +
                                          printable_argument(full_path(folder)) +
                                          "': a run at the same time may mix its files with this "
                                          "run's");
                        }};
};

int run_commands(const parsed_arguments& args, char separator, const run_end_observer& at_end) {
    command_run run(args, separator);
    if (!run.may_start()) return 1;
    int status = 0;
    for (const step& s : args.steps) {
        const auto* command = std::get_if<command_step>(&s);
        if (!command) {
            run.set(s);
        } else if (!run.run(*command)) {
            status = 1;
            break;
        }
    }
    // After a failure the line that reports it is the run's last word on its commands.
    if (status == 0) run.say_closing_words();
    if (!run.write_preview()) status = 1;
    run.tell(at_end);
    return status;
}

}  // namespace

int run_command_line(int argc, char** argv, const run_end_observer& at_end) {
    const message_printer say;
    parsed_arguments args;
    try {
        args = parse_arguments(argc, argv);
        if (args.directory) {
            if (const int reason = change_folder(*args.directory))
                throw usage_error{"cannot enter the folder '" +
                                  printable_argument(*args.directory) +
                                  "' given to -C: " + std::strerror(reason)};
        }
    } catch (const usage_error& u) {
        say.print(u.message + "\nTry 'vistrel --help' for more information.");
        return 2;
    }
    if (args.help || args.version || args.completion) {
        try {
            write_standard_output(args.help      ? help_text()
                                  : args.version ? std::string("vistrel ") + VISTREL_VERSION +
                                                       "\n" + copyright_line + "\n" + licence_lines
                                                 : completion_script(*args.completion));
        } catch (const error& failure) {
            say.print(failure.file() + ": " + with_full_stop(failure.message()));
            return 1;
        }
        return 0;
    }
    const char separator = args.decimal_separator.value_or(regional_decimal_separator());
    if (!args.has_command) {
        settings_record preset(separator);
        for (const step& s : args.steps) apply_setting(s, preset);
        return open_main_window(argc, argv, separator, preset);
    }
    try {
        return run_commands(args, separator, at_end);
    } catch (const std::exception& failure) {  // the engine's state could not be made
        // Told as the failure of the first command, which could not start.
        std::string command;
        for (const step& s : args.steps)
            if (const auto* c = std::get_if<command_step>(&s); c && command.empty())
                command = std::string(c->command->word) + ": ";
        say.print(command + with_full_stop(as_error(failure).message()));
        return 1;
    }
}

}  // namespace vistrel
