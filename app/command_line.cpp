#include "app/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/terminal_progress.h"
#include "app/window_launch.h"
#include "base/error.h"
#include "base/regional.h"
#include "base/view_settings.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/preview_png.h"
#include "zx/snapshot_command.h"
#include "zx/view_report.h"

#ifndef VISTREL_VERSION
#define VISTREL_VERSION "unknown"
#endif

namespace vistrel {
namespace {

constexpr const char* usage_text =
    "Usage: vistrel [ARGUMENT]...\n"
    "Builds ZX Spectrum sprite listings from a wall face. Without a command it opens the\n"
    "main window. Arguments are processed from left to right: an option sets its control\n"
    "from that point on, a command runs with the controls as they stand.\n"
    "\n"
    "Commands:\n"
    "  import FILE              load a face from a bitmap; writes original.txt and source.txt\n"
    "  source                   the source face view; writes source.txt\n"
    "  series90                 the straight perspective series; writes sprites90.txt\n"
    "  series45                 the diagonal perspective series; writes sprites45.txt\n"
    "  report [LISTING]...      print each view's sprites, bytes and draw T-states for the\n"
    "                           listings named, or the folder's source.txt, sprites90.txt\n"
    "                           and sprites45.txt\n"
    "  snapshot FILE            a 48K Spectrum program showing every view of the folder's\n"
    "                           listings in turn; FILE ends in .z80, .sna or .tap\n"
    "\n"
    "Controls (TEXT is taken as typed and converted when a command reads it):\n"
    "  --depth-levels TEXT      depth levels (5)\n"
    "  --width-levels TEXT      width levels (2)\n"
    "  --depth-coefficient TEXT depth coefficient (0,007)\n"
    "  --offset-z TEXT          offset along Z (90)\n"
    "  --offset-x TEXT          offset along X (0)\n"
    "  --offset-y TEXT          offset along Y (0)\n"
    "  --file-width TEXT        face width in the point file (176)\n"
    "  --file-height TEXT       face height in the point file (176)\n"
    "  --face-width TEXT        wanted face width (176)\n"
    "  --face-height TEXT       wanted face height (176)\n"
    "  --faces LIST             face kinds: front,side,top,bottom or none (side)\n"
    "  --[no-]reduce-y          list the left half of the screen only\n"
    "  --[no-]reduce-x          list the top half of the screen only\n"
    "  --[no-]reduce-xy         list the top-left quarter only\n"
    "  --[no-]attributes        write the attribute byte in every sprite\n"
    "  --[no-]invert            write the pixel bytes complemented\n"
    "  --[no-]cols-from-zero    count sprite columns from the leftmost\n"
    "  --[no-]rows-from-zero    count sprite rows from the topmost\n"
    "  --[no-]grid              draw the character-cell grid in the preview\n"
    "  --threshold-r N          ink threshold of pixel byte 0, blue (255)\n"
    "  --threshold-g N          ink threshold of pixel byte 1, green (255)\n"
    "  --threshold-b N          ink threshold of pixel byte 2, red (255)\n"
    "\n"
    "Other options:\n"
    "  --decimal-separator C    decimal separator of real texts (default: the locale's)\n"
    "  --preview FILE           write the preview as a PNG when the run ends\n"
    "  --quiet                  no progress on standard error\n"
    "  -h, --help               print this help and exit\n"
    "  --version                print the version and exit\n"
    "\n"
    "A value follows its option as the next argument or after '='.\n"
    "Exit status: 0 done, 1 a command failed, 2 a usage error.\n";

struct usage_error {
    std::string message;
};

struct text_option {
    const char* name;
    edit control;
};
constexpr text_option text_options[] = {
    {"--depth-levels", edit::Edit1},      {"--width-levels", edit::Edit2},
    {"--depth-coefficient", edit::Edit8}, {"--offset-z", edit::Edit4},
    {"--offset-x", edit::Edit9},          {"--offset-y", edit::Edit10},
    {"--file-width", edit::Edit5},        {"--file-height", edit::Edit6},
    {"--face-width", edit::Edit3},        {"--face-height", edit::Edit7},
};

struct flag_option {
    const char* name;  // without "--" and "--no-"
    check_box control;
};
constexpr flag_option flag_options[] = {
    {"reduce-y", check_box::CheckBox2},       {"reduce-x", check_box::CheckBox1},
    {"reduce-xy", check_box::CheckBox5},      {"attributes", check_box::CheckBox4},
    {"invert", check_box::CheckBox6},         {"cols-from-zero", check_box::CheckBox8},
    {"rows-from-zero", check_box::CheckBox9}, {"grid", check_box::CheckBox3},
};

struct slider_option {
    const char* name;
    slider control;
};
constexpr slider_option slider_options[] = {
    {"--threshold-r", slider::ScrollBar1},
    {"--threshold-g", slider::ScrollBar2},
    {"--threshold-b", slider::ScrollBar3},
};

enum class step_kind {
    set_text,
    set_flag,
    set_faces,
    set_slider,
    run_import,
    run_source,
    run_series90,
    run_series45,
    run_snapshot,
    run_report
};

// One argument's effect, in the order given.
struct step {
    step_kind kind;
    int control = 0;
    std::string text;
    bool on = false;
    bool faces[4] = {false, false, false, false};  // front, side, top, bottom
    int value = 0;
    std::vector<std::string> listings;  // report's
};

// The words that end report's list of listings, as an option does.
bool is_command_word(const std::string& arg) {
    for (const char* word : {"import", "source", "series90", "series45", "report", "snapshot"})
        if (arg == word) return true;
    return false;
}

struct parsed_arguments {
    std::vector<step> steps;
    std::optional<char> decimal_separator;
    std::optional<std::string> preview_file;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool has_command = false;
};

int parse_threshold(const std::string& option, const std::string& value) {
    bool digits = !value.empty() && value.size() <= 3;
    for (char c : value) digits = digits && c >= '0' && c <= '9';
    if (!digits || std::stoi(value) > 255)
        throw usage_error{"option '" + option + "' takes a whole number from 0 to 255, not '" +
                          value + "'"};
    return std::stoi(value);
}

void parse_faces(const std::string& value, bool faces[4]) {
    if (value == "none") return;
    static constexpr const char* names[] = {"front", "side", "top", "bottom"};
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        const std::string kind =
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (int i = 0; i < 4; ++i) {
            if (kind == names[i]) faces[i] = known = true;
        }
        if (!known)
            throw usage_error{"unknown face kind '" + kind + "' in '--faces " + value +
                              "' (use front, side, top, bottom, or none)"};
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

parsed_arguments parse(int argc, char** argv) {
    parsed_arguments out;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inline_value;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&]() -> std::string {
            if (inline_value) return *inline_value;
            if (i + 1 >= argc) throw usage_error{"option '" + arg + "' needs a value"};
            return argv[++i];
        };
        auto no_value = [&] {
            if (inline_value) throw usage_error{"option '" + arg + "' takes no value"};
        };

        step s{};
        bool matched = false;
        for (const auto& o : text_options) {
            if (arg == o.name) {
                s.kind = step_kind::set_text;
                s.control = static_cast<int>(o.control);
                s.text = value();
                matched = true;
            }
        }
        for (const auto& o : flag_options) {
            if (arg == std::string("--") + o.name || arg == std::string("--no-") + o.name) {
                no_value();
                s.kind = step_kind::set_flag;
                s.control = static_cast<int>(o.control);
                s.on = arg.rfind("--no-", 0) != 0;
                matched = true;
            }
        }
        for (const auto& o : slider_options) {
            if (arg == o.name) {
                s.kind = step_kind::set_slider;
                s.control = static_cast<int>(o.control);
                s.value = parse_threshold(arg, value());
                matched = true;
            }
        }
        if (matched) {
            out.steps.push_back(std::move(s));
            continue;
        }

        if (arg == "--faces") {
            s.kind = step_kind::set_faces;
            parse_faces(value(), s.faces);
        } else if (arg == "--decimal-separator") {
            const std::string v = value();
            if (v.size() != 1)
                throw usage_error{"option '--decimal-separator' takes one character, not '" + v +
                                  "'"};
            out.decimal_separator = v[0];
            continue;
        } else if (arg == "--preview") {
            out.preview_file = value();
            continue;
        } else if (arg == "--quiet") {
            no_value();
            out.quiet = true;
            continue;
        } else if (arg == "-h" || arg == "--help") {
            no_value();
            out.help = true;
            continue;
        } else if (arg == "--version") {
            no_value();
            out.version = true;
            continue;
        } else if (arg == "import") {
            if (i + 1 >= argc) throw usage_error{"command 'import' needs a bitmap FILE"};
            s.kind = step_kind::run_import;
            s.text = argv[++i];
            out.has_command = true;
        } else if (arg == "source") {
            s.kind = step_kind::run_source;
            out.has_command = true;
        } else if (arg == "series90") {
            s.kind = step_kind::run_series90;
            out.has_command = true;
        } else if (arg == "series45") {
            s.kind = step_kind::run_series45;
            out.has_command = true;
        } else if (arg == "snapshot") {
            if (i + 1 >= argc) throw usage_error{"command 'snapshot' needs a FILE"};
            s.kind = step_kind::run_snapshot;
            s.text = argv[++i];
            out.has_command = true;
        } else if (arg == "report") {
            s.kind = step_kind::run_report;
            while (i + 1 < argc && argv[i + 1][0] != '-' && !is_command_word(argv[i + 1]))
                s.listings.push_back(argv[++i]);
            out.has_command = true;
        } else if (!arg.empty() && arg[0] == '-') {
            throw usage_error{"unknown option '" + std::string(argv[i]) + "'"};
        } else {
            throw usage_error{"unknown command '" + arg + "'"};
        }
        out.steps.push_back(std::move(s));
    }
    return out;
}

void apply(const step& s, settings_record& settings, engine& e) {
    switch (s.kind) {
        case step_kind::set_text:
            settings.set_edit_text(static_cast<edit>(s.control), s.text);
            break;
        case step_kind::set_flag:
            settings.set_checked(static_cast<check_box>(s.control), s.on);
            break;
        case step_kind::set_faces:
            settings.set_checked(check_box::CheckBox10, s.faces[0]);
            settings.set_checked(check_box::CheckBox7, s.faces[1]);
            settings.set_checked(check_box::CheckBox11, s.faces[2]);
            settings.set_checked(check_box::CheckBox12, s.faces[3]);
            break;
        case step_kind::set_slider:
            settings.set_position(static_cast<slider>(s.control), s.value);
            break;
        case step_kind::run_import:
            import_face(e, s.text);
            break;
        case step_kind::run_source:
            source_surface(e);
            break;
        case step_kind::run_series90:
            straight_series(e);
            break;
        case step_kind::run_series45:
            diagonal_series(e);
            break;
        case step_kind::run_snapshot:
            try {
                write_snapshot(s.text);
            } catch (const error& failure) {
                throw error("snapshot: " + failure.message());
            }
            break;
        case step_kind::run_report:
            try {
                std::fputs(report_listings(s.listings).c_str(), stdout);
            } catch (const error& failure) {
                throw error("report: " + failure.message());
            }
            break;
    }
}

void report_failure(std::string_view message) {
    std::fprintf(stderr, "vistrel: %s\n", with_full_stop(message).c_str());
}

}  // namespace

int run_command_line(int argc, char** argv) {
    parsed_arguments args;
    try {
        args = parse(argc, argv);
    } catch (const usage_error& u) {
        std::fprintf(stderr, "vistrel: %s\nTry 'vistrel --help' for more information.\n",
                     u.message.c_str());
        return 2;
    }
    if (args.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (args.version) {
        std::printf("vistrel %s\n", VISTREL_VERSION);
        return 0;
    }
    const char separator = args.decimal_separator.value_or(regional_decimal_separator());
    if (!args.has_command) return open_main_window(argc, argv, separator);

    int status = 0;
    try {
        settings_record settings;
        terminal_progress progress_bar(nullptr, !args.quiet && isatty(STDERR_FILENO));
        auto e = make_engine(settings, progress_bar, separator);
        progress_bar.set_label_source(&e->sprite_name);
        e->count_over_255 = [&progress_bar](const std::string& label, int32_t count) {
            progress_bar.print_line("vistrel: warning: view " + label + " lists " +
                                    std::to_string(count) +
                                    " sprites; its count does not fit one byte");
        };

        try {
            for (const step& s : args.steps) apply(s, settings, *e);
        } catch (const error& failure) {
            progress_bar.close();
            report_failure(failure.message());
            status = 1;
        } catch (const std::exception& failure) {
            progress_bar.close();
            report_failure(failure.what());
            status = 1;
        }
        if (args.preview_file) {
            try {
                write_preview_png(e->preview, *args.preview_file);
            } catch (const error& failure) {
                report_failure(failure.message());
                status = 1;
            }
        }
    } catch (const std::exception& failure) {  // the engine's state could not be made
        report_failure(failure.what());
        return 1;
    }
    return status;
}

}  // namespace vistrel
