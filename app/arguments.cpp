// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/arguments.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/completion.h"
#include "app/messages.h"
#include "app/window_launch.h"

namespace vistrel {
namespace {

// Turns the command line into an ordered list of steps plus a few run-wide fields, and writes the
// help from the same option table. parse_arguments walks argv once, left to right; parse_option
// finds the option's row and acts on the kind of target it holds, and parse_command gathers a
// command's operands. Settings and commands become steps in the order typed, because a command
// must see only the settings before it, while run options write straight into parsed_arguments.
// The three apply functions later take one step each and change only what belongs to them. Bad
// input leaves the parser as a usage_error, except where the arguments also ask for the help.
bool is_control(const option_row& row) {
    return !std::holds_alternative<run_option>(row.target) &&
           !std::holds_alternative<listing_option>(row.target) &&
           !std::holds_alternative<maze_option>(row.target);
}

// The type held by a row's target decides how its value is parsed and under which heading of the
// help it stands, and the order of rows is the order of the help. Names are separated by a comma
// and a space, and "--[no-]" stands for two names. An empty placeholder means that the option
// takes no value, so parse_option refuses "=VALUE" there and help_asked skips nothing after it. A
// "{NAME}" in the help text is replaced by the row's formats.
constexpr option_row options[] = {
    {"--depth-levels", "TEXT", text_setting::depth_levels, "depth levels"},
    {"--width-levels", "TEXT", text_setting::width_levels, "width levels"},
    {"--depth-coefficient", "TEXT", text_setting::depth_coefficient, "depth coefficient"},
    {"--offset-z", "TEXT", text_setting::offset_z, "offset along Z"},
    {"--offset-x", "TEXT", text_setting::offset_x, "offset along X"},
    {"--offset-y", "TEXT", text_setting::offset_y, "offset along Y"},
    {"--file-width", "TEXT", text_setting::file_width, "face width in the point file"},
    {"--file-height", "TEXT", text_setting::file_height, "face height in the point file"},
    {"--face-width", "TEXT", text_setting::face_width, "wanted face width"},
    {"--face-height", "TEXT", text_setting::face_height, "wanted face height"},
    {"--faces", "LIST", face_kind_list{}, "face kinds"},
    {"--[no-]reduce-y", "", flag_setting::reduce_y, "list the left half of the screen only"},
    {"--[no-]reduce-x", "", flag_setting::reduce_x, "list the top half of the screen only"},
    {"--[no-]reduce-xy", "", flag_setting::reduce_xy, "list the top-left quarter only"},
    {"--[no-]attributes", "", flag_setting::attribute_byte,
     "write the attribute byte in every sprite"},
    {"--[no-]invert", "", flag_setting::invert_bytes, "write the pixel bytes complemented"},
    {"--[no-]cols-from-zero", "", flag_setting::columns_from_zero,
     "count sprite columns from the leftmost"},
    {"--[no-]rows-from-zero", "", flag_setting::rows_from_zero,
     "count sprite rows from the topmost"},
    {"--[no-]grid", "", flag_setting::cell_grid, "draw the character-cell grid in the preview"},
    {"--threshold-r", "N", slider_setting::threshold_r,
     "ink threshold of pixel byte 0, blue: bitmaps hold B, G, R"},
    {"--threshold-g", "N", slider_setting::threshold_g, "ink threshold of pixel byte 1, green"},
    {"--threshold-b", "N", slider_setting::threshold_b,
     "ink threshold of pixel byte 2, red: bitmaps hold B, G, R"},

    {"--label-prefix", "TEXT", listing_option::label_prefix,
     "start every view label of the listings written after it with\n"
     "TEXT: a letter, then letters, digits and _ (none)"},
    {"--attribute-value", "N", listing_option::attribute_value,
     "the attribute byte that --attributes writes after it, 0 to 255\n"
     "(1: blue ink on black paper)"},
    {"--wall", "N=FILE", maze_option::wall,
     "the maze's wall face N, 1 to 9 (map digit N; # is 1) or D (the\n"
     "doors): the {FILE} picture imported with the thresholds in force\n"
     "and scaled to the wanted face size (face 1: original.txt)",
     value_kind::other, face_picture_formats},
    {"--wall-attribute", "N=VALUE", maze_option::wall_attribute,
     "the attribute of the maze's character cells where wall face N\n"
     "shows most, 0 to 255 (56: black ink on white paper)"},
    {"--open-attribute", "VALUE", maze_option::open_attribute,
     "the attribute of the maze's character cells where no wall shows,\n"
     "0 to 255 (56)"},
    {"--object", "K=FILE", maze_option::object,
     "the maze's object K, a map letter a to z but v: the {FILE}\n"
     "picture standing in the middle of its cell, scaled to the wanted\n"
     "face size; black ink, white paper that hides what is behind",
     value_kind::other, face_picture_formats},
    {"--object-key", "RRGGBB", maze_option::object_key,
     "the colour that is transparent in the objects' pictures (FF00FF)"},
    {"--window", "COLUMN,ROW,WIDTH,HEIGHT", maze_option::window,
     "the character cells that the maze is drawn in; nothing outside\n"
     "them is written (0,0,32,24)"},
    {"--floor", "none|lines", maze_option::floor,
     "lines: the maze draws the edges of the open cells' floor and\n"
     "ceiling squares beneath the walls (none)"},
    {"--machine", "48|128", maze_option::machine,
     "the Spectrum that maze writes its program for (48)"},
    {"--decimal-separator", "C", run_option::decimal_separator,
     "decimal separator of real texts (default: the locale's)"},
    {"--preview", "FILE", run_option::preview,
     "write the preview as a {FILE} picture when the run ends", value_kind::file, preview_formats},
    {"--quiet", "", run_option::quiet, "no progress on standard error"},
    {"--jobs", "N", run_option::jobs, "build a series on N threads, 1 to 1024 (processors)"},
    {"--[no-]draw-or", "", run_option::draw_or,
     "compile routines that OR the pixel bytes into the screen\n"
     "(--no-draw-or: that load them over it, the default)"},
    {"--[no-]masks", "", run_option::masks,
     "the view commands write each listing's masks beside it\n"
     "(LISTING.masks), and export, compile and sheet carry every\n"
     "view's mask: eight bytes a sprite, a bit set where the faces\n"
     "cover the pixel, interleaved with the pixel bytes"},
    {"--separate-masks", "", run_option::separate_masks,
     "--masks, the exports keeping the masks apart from the records"},
    {"--strict", "", run_option::strict, "every warning is an error"},
    {"-C, --directory", "DIR", run_option::directory, "run in DIR", value_kind::folder},
    {"--", "", run_option::end_of_options,
     "the arguments after it are commands and their operands"},
    {"-h, --help", "", run_option::help, "print this help and exit (so does: vistrel help)"},
    {"--version", "", run_option::version, "print the version and exit"},
    {"--completion",
     "SHELL",
     run_option::completion,
     "print the completion of vistrel for SHELL",
     value_kind::other,
     {},
     true},
};

// The help text of --jobs spells this limit out by itself, so the two must change together. A
// limit above 9999 would also need a change in parse_whole_number, which reads at most four
// digits.
constexpr int series_jobs_limit = 1024;

// Merges several lambdas into one callable: the using declaration brings all their call operators
// into one overload set, and std::visit picks by the type that the variant holds. A variant type
// that no lambda accepts is a compile error, so a new kind of step or target cannot be forgotten
// in the visits below.
template <class... F>
struct overloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers without C++20's deduction for aggregates (emscripten's clang).
template <class... F>
overloaded(F...) -> overloaded<F...>;

// Puts text into an error message between single quotes, after printable_argument has had it;
// words typed by the user go into the messages through here.
std::string quoted(std::string_view text) {
    std::string quote = "'";
    return quote.append(printable_argument(text)).append("'");
}

// The row that has the name, or nullptr; `negated` tells a "--no-" form.
const option_row* find_option(const std::string& name, bool& negated) {
    // The first row with the name wins. The caller must set `negated` beforehand, since it is
    // written only when a name matches.
    for (const option_row& row : options) {
        // "--" ends the options; "--=x" is no option.
        if (std::holds_alternative<run_option>(row.target) &&
            std::get<run_option>(row.target) == run_option::end_of_options)
            continue;
        // The callback cannot stop for_each_option_name early, so the match is kept in a flag and
        // looked at once all names of the row have been tried.
        bool found = false;
        for_each_option_name(row, [&](const std::string& candidate, bool no) {
            if (candidate == name) found = true, negated = no;
        });
        if (found) return &row;
    }
    return nullptr;
}

// The edits that turn one word into the other: a character put in, taken out, changed, or two
// side by side swapped (the optimal string alignment distance).
std::size_t edits_between(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits between the first i characters of a and the first j of b. Row
    // 0 and column 0 compare with an empty word, where each character costs one edit, and the
    // answer ends up in the last cell.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three candidates are a character taken out, one put in, and one changed, or kept
            // for free when both are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            // Swapped neighbours cost one edit instead of two changes. For "--gird" against
            // "--grid", i = 5 and j = 5 find "ir" against "ri" and take d[3][3] + 1 = 1. The tests
            // i > 1 and j > 1 keep the unsigned indices from wrapping below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// "; did you mean 'WORD'?" for the nearest of the words within two edits, or nothing; nothing
// for a word of three characters or fewer, which lies near too many.
std::string did_you_mean(std::string_view typed, const std::vector<std::string>& words) {
    // The dashes count towards the length, so "-x" gets no suggestion while "--gri" does.
    if (typed.size() <= 3) return {};
    const std::size_t most = 2;
    const std::string* nearest = nullptr;
    // Starting at 3 lets only words within two edits become the nearest. The strict comparison
    // keeps the first word on a tie, so the order of the list decides.
    std::size_t fewest = most + 1;
    for (const std::string& word : words) {
        const std::size_t edits = edits_between(typed, word);
        if (edits < fewest) fewest = edits, nearest = &word;
    }
    return nearest == nullptr ? std::string() : "; did you mean '" + *nearest + "'?";
}

// The names that a misspelt option may be compared with. Hidden rows are left out so that an error
// message does not reveal them, and both forms of a "--[no-]" row are in.
std::vector<std::string> option_names() {
    std::vector<std::string> names;
    for (const option_row& row : options) {
        if (row.hidden) continue;
        for_each_option_name(row, [&](const std::string& name, bool) {
            if (name != "--") names.push_back(name);
        });
    }
    return names;
}

std::vector<std::string> command_words() {
    std::vector<std::string> words;
    for (const command_row& row : command_rows()) words.emplace_back(row.word);
    return words;
}

// The separator goes in front of a word once there is text before it, so an empty list gives an
// empty text and one word stands alone.
std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : std::string(separator)) + w;
    return text;
}

std::vector<std::string> face_kind_words() {
    std::vector<std::string> words;
    for (const face_kind_choice& choice : face_kind_choices) words.emplace_back(choice.word);
    return words;
}

// A whole number from `low` to `high`, or a usage error naming the option.
int parse_whole_number(const std::string& option, const std::string& value, int low, int high) {
    // Four digits at most keep std::stoi from overflowing, and the test of `digits` comes first
    // below so that it is not called on an empty or non-numeric text, where it would throw its own
    // exception. Signs and spaces are refused, and leading zeros are accepted: "007" is 7.
    bool digits = !value.empty() && value.size() <= 4;
    for (char c : value) digits = digits && c >= '0' && c <= '9';
    if (!digits || std::stoi(value) < low || std::stoi(value) > high)
        throw usage_error{"option " + quoted(option) + " takes a whole number from " +
                          std::to_string(low) + " to " + std::to_string(high) + ", not " +
                          quoted(value)};
    return std::stoi(value);
}

face_kind_set parse_faces(const std::string& option, const std::string& value) {
    face_kind_set ticked;
    // The word is special only as the whole value; within a list it is looked up like any other
    // kind.
    if (value == "none") return ticked;
    std::size_t start = 0;
    while (true) {
        // Each turn cuts out the text up to the next comma or the end. Empty pieces are kept and
        // looked up too, so a doubled or trailing comma is not silently skipped. A kind named
        // twice just sets its bit again.
        const std::size_t comma = value.find(',', start);
        const std::string kind =
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (const face_kind_choice& choice : face_kind_choices) {
            // The assignment does two jobs: it marks the word as known and passes true as the
            // bit's new value.
            if (kind == choice.word) ticked.set(choice.kind, known = true);
        }
        if (!known)
            throw usage_error{"unknown face kind " + quoted(kind) + " in " +
                              quoted(option + " " + value) + " (use " +
                              joined(face_kind_words(), ", ") + ", or none)"};
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ticked;
}

// Fields are written at once and not as steps, so these options hold for the whole run wherever
// they stand, and where one is repeated the last one wins.
void set_run_option(run_option option, const std::string& name, const std::string& value,
                    bool negated, parsed_arguments& out) {
    switch (option) {
        case run_option::decimal_separator:
            if (value.size() != 1)
                throw usage_error{"option " + quoted(name) + " takes one character, not " +
                                  quoted(value)};
            out.decimal_separator = value[0];
            break;
        case run_option::preview:
            out.preview_file = value;
            break;
        case run_option::quiet:
            out.quiet = true;
            break;
        case run_option::jobs:
            out.jobs = parse_whole_number(name, value, 1, series_jobs_limit);
            break;
        case run_option::draw_or:
            out.draw_or = !negated;
            break;
        case run_option::masks:
            out.masks = !negated;
            // Separate masks make no sense without masks, so the two fields move together:
            // "--separate-masks --no-masks" leaves both off, and "--no-masks --separate-masks"
            // leaves both on.
            if (negated) out.separate_masks = false;
            break;
        case run_option::separate_masks:
            out.masks = out.separate_masks = true;
            break;
        case run_option::strict:
            out.strict = true;
            break;
        case run_option::directory:
            out.directory = value;
            break;
        // find_option passes over this row and parse_words deals with "--" itself, so the case
        // only completes the switch.
        case run_option::end_of_options:
            break;
        case run_option::help:
            out.help = true;
            break;
        case run_option::version:
            out.version = true;
            break;
        case run_option::completion:
            if (std::find(std::begin(completion_shells), std::end(completion_shells), value) ==
                std::end(completion_shells))
                throw usage_error{"option " + quoted(name) + " takes " +
                                  quoted(completion_shells[0]) + ", not " + quoted(value)};
            out.completion = value;
            break;
    }
}

// The step of a listing option: the prefix, or the attribute value, as its rule takes it.
step listing_step(listing_option option, const std::string& name, const std::string& value) {
    // The range is checked before the cast, so the byte holds the number unchanged. Any other
    // listing option goes on to the rule for the prefix.
    if (option == listing_option::attribute_value)
        return attribute_value_step{name,
                                    static_cast<uint8_t>(parse_whole_number(name, value, 0, 255))};
    if (!is_label_prefix(value))
        throw usage_error{"option " + quoted(name) +
                          " takes a letter, then letters, digits and '_', not " + quoted(value)};
    return label_prefix_step{name, value};
}

// A wall face's number, 1 to 9 or 10 for the doors' D, as the part of the value before '=', or
// a usage error.
int32_t parse_wall_face(const std::string& option, const std::string& value,
                        std::string_view after) {
    const std::size_t eq = value.find('=');
    // Requiring '=' at index 1 limits N to one character and proves that the value has at least
    // two, so value[0] exists here and the callers may take substr(2) without a further check.
    // "3=a.png" gives 3, while "10=a.png" has its '=' at index 2 and is refused.
    if (eq != 1 || ((value[0] < '1' || value[0] > '9') && value[0] != 'D'))
        throw usage_error{"option " + quoted(option) + " takes N=" + std::string(after) +
                          " with N a wall face from 1 to " + std::to_string(maze_digit_faces) +
                          " or D for the doors, not " + quoted(value)};
    return value[0] == 'D' ? maze_door_face : value[0] - '0';
}

// The digits of a whole number from `low` to `high`, or nothing.
std::optional<int32_t> whole_number(std::string_view text, int32_t low, int32_t high) {
    // It returns nothing instead of throwing, so that parse_window can quote the whole window in
    // its error and not just one part. The limit of four characters keeps the sum at 9999 or
    // below, far from overflow.
    if (text.empty() || text.size() > 4) return std::nullopt;
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// COLUMN,ROW,WIDTH,HEIGHT: a window of at least one cell within the screen's 32 x 24.
maze_window parse_window(const std::string& option, const std::string& value) {
    std::vector<std::string_view> parts;
    // Splits at every comma and keeps empty parts, so "0,0,32," has four parts, the last of which
    // whole_number refuses. The parts are views into `value` and are used only while it lives.
    for (std::size_t from = 0;;) {
        const std::size_t comma = value.find(',', from);
        parts.push_back(std::string_view(value).substr(
            from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    std::optional<int32_t> column, row, width, height;
    // With any other number of parts the four numbers stay empty and the test below reports them
    // like a bad number.
    if (parts.size() == 4) {
        column = whole_number(parts[0], 0, 31);
        row = whole_number(parts[1], 0, 23);
        width = whole_number(parts[2], 1, 32);
        height = whole_number(parts[3], 1, 24);
    }
    // The tests for missing numbers stand first because the sums read them. Each number can be
    // within its own range and the window still too wide: column 16 with width 20 ends at 36 and
    // is refused, while column 16 with width 16 ends at exactly 32 and passes.
    if (!column || !row || !width || !height || *column + *width > 32 || *row + *height > 24)
        throw usage_error{"option " + quoted(option) +
                          " takes COLUMN,ROW,WIDTH,HEIGHT, a window of character cells within "
                          "the screen's 32 columns and 24 rows, not " +
                          quoted(value)};
    return {*column, *row, *width, *height};
}

// RRGGBB: six hexadecimal digits.
std::array<uint8_t, 3> parse_colour(const std::string& option, const std::string& value) {
    std::array<uint8_t, 3> colour{};
    const auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    bool good = value.size() == 6;
    // Two digits make one byte, with red at index 0: "FF8000" gives 255, 128, 0. The length was
    // checked first, so index 2 * i + 1 stays within the text, and the loop stops at the first bad
    // pair.
    for (std::size_t i = 0; good && i < 3; ++i) {
        const int high = digit(value[2 * i]), low = digit(value[2 * i + 1]);
        good = high >= 0 && low >= 0;
        colour[i] = static_cast<uint8_t>(good ? high * 16 + low : 0);
    }
    if (!good)
        throw usage_error{"option " + quoted(option) +
                          " takes a colour as six hexadecimal digits RRGGBB, not " + quoted(value)};
    return colour;
}

// The step of a maze option, its value as its rule takes it.
step maze_option_step(maze_option option, const std::string& name, const std::string& value) {
    // One maze_step serves every maze option, and apply_maze_options reads it back by its option:
    // `face` is the wall's number or the object's index, `value` a byte or a yes or no, and parts
    // that an option has no use for stay empty or 0.
    switch (option) {
        case maze_option::wall: {
            const int32_t face = parse_wall_face(name, value, "FILE");
            // parse_wall_face has made sure that '=' is at index 1, so the rest starts at 2. It
            // may be empty, which is refused next, and it may hold further '=' characters.
            const std::string file = value.substr(2);
            if (file.empty())
                throw usage_error{"option " + quoted(name) + " takes N=FILE, a picture after " +
                                  quoted(value)};
            return maze_step{name, option, face, file, 0};
        }
        case maze_option::wall_attribute: {
            const int32_t face = parse_wall_face(name, value, "VALUE");
            // Only the part after '=' goes on, so for "3=300" the error quotes '300' and not the
            // whole value.
            return maze_step{
                name, option, face, "",
                static_cast<uint8_t>(parse_whole_number(name, value.substr(2), 0, 255))};
        }
        case maze_option::open_attribute:
            return maze_step{name, option, 0, "",
                             static_cast<uint8_t>(parse_whole_number(name, value, 0, 255))};
        case maze_option::object: {
            // Finding '=' at index 1 comes first, since it proves that value[0] is a character of
            // the text.
            if (value.find('=') != 1 || !is_maze_object_letter(value[0]))
                throw usage_error{"option " + quoted(name) +
                                  " takes K=FILE with K a map letter from a to z but v (the "
                                  "start facing south), not " +
                                  quoted(value)};
            const std::string file = value.substr(2);
            if (file.empty())
                throw usage_error{"option " + quoted(name) + " takes K=FILE, a picture after " +
                                  quoted(value)};
            // The letter becomes an index counted from 'a': "b=tree.png" gives 1.
            return maze_step{name, option, value[0] - 'a', file, 0};
        }
        case maze_option::object_key: {
            maze_step out{name, option, 0, "", 0};
            out.colour = parse_colour(name, value);
            return out;
        }
        case maze_option::window: {
            maze_step out{name, option, 0, "", 0};
            out.window = parse_window(name, value);
            return out;
        }
        case maze_option::floor:
            if (value != "none" && value != "lines")
                throw usage_error{"option " + quoted(name) + " takes 'none' or 'lines', not " +
                                  quoted(value)};
            // The choice travels as a byte, 1 for lines and 0 for none, and apply_maze_options
            // turns it back into a bool; --machine does the same with 1 for 128.
            return maze_step{name, option, 0, "", static_cast<uint8_t>(value == "lines")};
        case maze_option::machine:
            if (value != "48" && value != "128")
                throw usage_error{"option " + quoted(name) + " takes '48' or '128', not " +
                                  quoted(value)};
            return maze_step{name, option, 0, "", static_cast<uint8_t>(value == "128")};
    }
    return maze_step{name, option, 0, "", 0};
}

// The option at argv[i], moving i past its value.
void parse_option(int argc, char** argv, int& i, parsed_arguments& out) {
    std::string name = argv[i];
    std::optional<std::string> inline_value;
    // Only long options are cut at '=', so "-C=DIR" stays whole and matches no name. The cut is at
    // the first '=': "--wall=1=a.png" becomes "--wall" with the value "1=a.png". The optional
    // tells "--preview=", an empty value, from "--preview", whose value is the next argument.
    if (name.rfind("--", 0) == 0) {
        const std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
    }
    bool negated = false;
    const option_row* row = find_option(name, negated);
    // The message quotes the argument as typed, but the suggestion is sought with the name alone,
    // since an inline value would add edits.
    if (!row)
        throw usage_error{"unknown option " + quoted(argv[i]) + did_you_mean(name, option_names())};
    std::string value;
    if (row->placeholder.empty()) {
        if (inline_value) throw usage_error{"option " + quoted(name) + " takes no value"};
    } else if (inline_value) {
        value = *inline_value;
    } else {
        // The next argument is the value whatever it looks like, so "--offset-z -5" works and even
        // a command word can be a value. Advancing i here keeps the loop of parse_words from
        // reading the value again as an argument of its own.
        if (i + 1 >= argc) throw usage_error{"option " + quoted(name) + " needs a value"};
        value = argv[++i];
    }
    // Each setting keeps the name as typed, without its value, so that later messages can cite it.
    // A flag's step holds the wanted state: "--grid" stores true and "--no-grid" false. Parsers
    // called here may throw, and then no step is added.
    std::visit(overloaded{
                   [&](text_setting s) {
                       out.steps.push_back(text_step{name, s, value});
                   },
                   [&](flag_setting s) {
                       out.steps.push_back(flag_step{name, s, !negated});
                   },
                   [&](face_kind_list) {
                       out.steps.push_back(faces_step{name, parse_faces(name, value)});
                   },
                   [&](slider_setting s) {
                       out.steps.push_back(
                           threshold_step{name, s, parse_whole_number(name, value, 0, 255)});
                   },
                   [&](listing_option o) { out.steps.push_back(listing_step(o, name, value)); },
                   [&](maze_option o) { out.steps.push_back(maze_option_step(o, name, value)); },
                   [&](run_option o) { set_run_option(o, name, value, negated, out); },
               },
               row->target);
}

// The command at argv[i] with its operands, moving i past them. An operand of any number takes
// the arguments after it that are neither options (before "--") nor command words; any other
// is one argument, which may not be an option word.
void parse_command(const command_row& command, int argc, char** argv, int& i, bool& options_ended,
                   parsed_arguments& out) {
    command_step s{&command, {}};
    for (const command_operand& operand : command.operand_list()) {
        if (operand.any_number) {
            // The next argument is looked at before i moves, so the word that ends the list is
            // left for parse_words. No operands at all are accepted.
            while (i + 1 < argc) {
                const std::string next = argv[i + 1];
                // The first "--" is swallowed, and from then on words with a leading dash are
                // operands: "a -- -b" gives a and -b. A command word still ends the list after it.
                // An empty argument counts as an operand, since next[0] of an empty string is the
                // null character.
                if (!options_ended && next == "--") {
                    options_ended = true;
                } else if (find_command(next) || (!options_ended && next[0] == '-')) {
                    break;
                } else {
                    s.operands.push_back(next);
                }
                ++i;
            }
            continue;
        }
        const std::string needs =
            "command " + quoted(command.word) + " needs a " + std::string(operand.name);
        // A "--" in front of the operand is stepped over once, so that a file name with a leading
        // dash can follow. This has to come before the test for a missing argument, because "--"
        // may be the last one.
        if (!options_ended && i + 1 < argc && std::string_view(argv[i + 1]) == "--") {
            options_ended = true;
            ++i;
        }
        if (i + 1 >= argc) throw usage_error{needs};
        // Unlike in the open list above, a command word is accepted here as the operand, so a file
        // may bear a command's name.
        const std::string next = argv[++i];
        if (!options_ended && !next.empty() && next[0] == '-')
            throw usage_error{needs + ", not the option " + quoted(next) +
                              " (options stand before the command that they are for)"};
        s.operands.push_back(next);
    }
    // The step is added only once all operands are there; a missing one has thrown before this.
    out.steps.push_back(std::move(s));
    out.has_command = true;
}

// The help's two columns: names and operands, then the description from the column on; a
// description breaks its lines where it holds a line end.
constexpr std::size_t help_column = 29;
// The widest line of a description.
constexpr std::size_t help_width = 64;

void put_help_entry(std::string& text, std::string_view names, std::string_view description) {
    std::string line = "  " + std::string(names);
    // Short names are padded to the column, and long ones get two spaces so that they do not run
    // into the description. "--window COLUMN,ROW,WIDTH,HEIGHT" takes 34 characters with its
    // indent, so its description starts at 36, while the continuation lines still start at 29.
    line.resize(std::max(help_column, line.size() + 2), ' ');
    text += line;
    for (const char c : description) {
        text += c;
        if (c == '\n') text += std::string(help_column, ' ');
    }
    text += '\n';
}

// The line broken at spaces into lines of at most `width` characters.
std::string wrapped(std::string_view line, std::size_t width) {
    std::string text;
    std::size_t start = 0;
    while (line.size() - start > width) {
        // The search may begin at start + width itself, because a space there leaves a line of
        // exactly `width` characters: "aa bb cc" at width 5 breaks at index 5 into "aa bb" and
        // "cc".
        std::size_t space = line.rfind(' ', start + width);
        // No usable space means a word longer than the width. It is kept whole and the line broken
        // at the next space after it; if there is none, the rest goes out as it is.
        if (space == std::string_view::npos || space <= start)
            space = line.find(' ', start + width);
        if (space == std::string_view::npos) break;
        text.append(line.substr(start, space - start)).append("\n");
        start = space + 1;
    }
    return text.append(line.substr(start));
}

// A help as the table writes it, each "{NAME}" given the formats of the operand or option NAME
// as the help lists them. A line that the formats make wider than help_width is broken to the
// width of the description's widest line without them.
std::string with_formats(std::string_view help,
                         const std::function<std::span<const file_format>(std::string_view)>& of) {
    std::vector<std::pair<std::string, bool>> lines;  // each with whether it names formats
    std::size_t widest = 0;
    // The comparison includes the size so that an empty help, or an empty last line, still counts
    // as a line; start passes the size after the last one and ends the loop.
    for (std::size_t start = 0; start <= help.size();) {
        std::size_t end = help.find('\n', start);
        if (end == std::string_view::npos) end = help.size();
        std::string line(help.substr(start, end - start));
        const std::size_t open = line.find('{');
        if (open == std::string::npos) {
            // Only lines without formats are measured, since those have the width that the table's
            // text was laid out for.
            widest = std::max(widest, line.size());
        } else {
            const std::size_t close = line.find('}', open);
            // A line can name formats once, and its closing brace must be on the same line. `of`
            // reads the name through a view into the line, which works because the arguments are
            // evaluated before replace changes the text.
            line.replace(
                open, close - open + 1,
                help_list_of(of(std::string_view(line).substr(open + 1, close - open - 1))));
        }
        lines.emplace_back(std::move(line), open != std::string::npos);
        start = end + 1;
    }
    std::string text;
    for (const auto& [line, names_formats] : lines) {
        if (!text.empty()) text += '\n';
        // A help of one line has no width of its own: it takes the help's.
        text += names_formats && line.size() > help_width
                    ? wrapped(line, widest > 0 ? widest : help_width)
                    : line;
    }
    return text;
}

// A control's help with its default; the default real is written with a full stop.
std::string described(const option_row& row) {
    // The name in the braces is ignored, because an option has a single list of formats.
    std::string text = with_formats(row.help, [&](std::string_view) { return row.formats; });
    std::visit(
        overloaded{
            [&](text_setting s) {
                // The default is asked for with both separators, and a difference shows that it
                // holds one; only then does the help mention the decimal separator.
                const std::string point = default_text(s, '.');
                text += " (" + point;
                if (default_text(s, ',') != point) text += ", written with the decimal separator";
                text += ")";
            },
            [&](flag_setting) {},
            [&](face_kind_list) {
                // The help names all kinds first and then, in brackets, those that are ticked by
                // default.
                std::vector<std::string> ticked;
                for (const face_kind_choice& choice : face_kind_choices)
                    if (default_checked(choice.flag)) ticked.emplace_back(choice.word);
                text += ": " + joined(face_kind_words(), ",") + " or none (" + joined(ticked, ",") +
                        ")";
            },
            [&](slider_setting) { text += " (" + std::to_string(default_slider_position) + ")"; },
            [&](listing_option) {},
            [&](maze_option) {},
            [&](run_option) {},
        },
        row.target);
    return text;
}

// help_text calls this twice, with true and then false, and is_control splits the table between
// the two headings, so each visible row appears once and in table order.
void put_option_entries(std::string& text, bool controls) {
    for (const option_row& row : options) {
        if (row.hidden || is_control(row) != controls) continue;
        std::string names(row.names);
        if (!row.placeholder.empty()) names.append(" ").append(row.placeholder);
        put_help_entry(text, names, described(row));
    }
}

// Whether the arguments ask for the help: -h or --help as an option (not as the value of the
// option before it), or the word help where a command stands.
bool help_asked(int argc, char** argv) {
    // This runs after parsing has failed, so it reads argv afresh and has to work out by itself
    // which arguments are values.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return false;
        // The bare word counts only as the first argument, since further on it could be an
        // operand.
        if (arg == "-h" || arg == "--help" || (i == 1 && arg == "help")) return true;
        // Words without a dash are passed over, and so are options with '=', which carry their
        // value and leave nothing to skip.
        if (arg.size() < 2 || arg[0] != '-' || arg.find('=') != std::string::npos) continue;
        bool negated = false;
        const option_row* row = find_option(arg, negated);
        // Without this step "--preview -h" would count as a request for the help, though -h is the
        // file name there. An unknown option has no row and is taken to have no value.
        if (row != nullptr && !row->placeholder.empty()) ++i;  // its value
    }
    return false;
}

parsed_arguments parse_words(int argc, char** argv) {
    parsed_arguments out;
    bool options_ended = false;
    // parse_command and parse_option move i past what they take, so each turn starts at an
    // argument that nobody has claimed.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The order of these tests matters: "--" would otherwise reach the option branch and be
        // reported as unknown. Command words are tried whether or not the options have ended,
        // because "--" ends options and not commands.
        if (!options_ended && arg == "--") {
            options_ended = true;
        } else if (const command_row* command = find_command(arg)) {
            parse_command(*command, argc, argv, i, options_ended, out);
        } else if (!options_ended && !arg.empty() && arg[0] == '-') {
            parse_option(argc, argv, i, out);
        } else if (!options_ended && arg == "help") {
            out.help = true;  // as git and others take it
        } else {
            throw usage_error{"unknown command " + quoted(arg) +
                              did_you_mean(arg, command_words())};
        }
    }
    // This waits until the loop is over, since --strict may stand anywhere. Without a command
    // there is nothing to complain about, as the options then set up the window. Run options are
    // not steps, so "--quiet" after the last command passes.
    if (out.strict && out.has_command) {
        const std::vector<std::string> unused = options_after_last_command(out);
        if (!unused.empty())
            throw usage_error{"options after the last command set nothing: " +
                              joined(unused, ", ")};
    }
    return out;
}

}  // namespace

parsed_arguments parse_arguments(int argc, char** argv) {
    try {
        return parse_words(argc, argv);
    } catch (const usage_error&) {
        // Who asks for the help gets it, whatever else the arguments hold: vistrel -h import.
        if (!help_asked(argc, argv)) throw;
        // A fresh record is returned, so nothing of the half-read arguments comes along with the
        // request for help.
        parsed_arguments help;
        help.help = true;
        return help;
    }
}

// Steps of other kinds are accepted and do nothing, so a caller can hand over each step without
// sorting them first. Text goes in unconverted here.
void apply_setting(const step& s, settings_record& settings) {
    std::visit(overloaded{
                   [&](const text_step& t) { settings.set_text(t.setting, t.text); },
                   [&](const flag_step& f) { settings.set_checked(f.setting, f.on); },
                   [&](const faces_step& f) { tick_face_kinds(settings, f.ticked); },
                   [&](const threshold_step& t) { settings.set_position(t.setting, t.position); },
                   [](const label_prefix_step&) {},
                   [](const attribute_value_step&) {},
                   [](const maze_step&) {},
                   [](const command_step&) {},
               },
               s);
}

// A step without a style leaves `style` alone, so the last prefix and attribute value stay in
// force for the listings after them.
void apply_listing_style(const step& s, listing_style& style) {
    if (const auto* prefix = std::get_if<label_prefix_step>(&s))
        style.label_prefix = prefix->prefix;
    if (const auto* value = std::get_if<attribute_value_step>(&s))
        style.attribute_value = value->value;
}

void apply_maze_options(const step& s, maze_options& maze) {
    const auto* m = std::get_if<maze_step>(&s);
    if (!m) return;
    // What the number indexes depends on the option: a wall's number from 1 to 9 or
    // maze_door_face, or an object's index from 0 to 25. The parser has set these bounds, and the
    // arrays are indexed by the numbers as they are, with no shift for walls counting from 1.
    const auto face = static_cast<std::size_t>(m->face);
    switch (m->what) {
        case maze_option::wall:
            maze.wall_files[face] = m->file;
            break;
        case maze_option::wall_attribute:
            maze.wall_attributes[face] = m->value;
            break;
        case maze_option::open_attribute:
            maze.open_attribute = m->value;
            break;
        case maze_option::object:
            maze.object_files[face] = m->file;
            break;
        case maze_option::object_key:
            maze.object_key = m->colour;
            break;
        case maze_option::window:
            maze.window = m->window;
            break;
        case maze_option::floor:
            maze.floor_lines = m->value != 0;
            break;
        case maze_option::machine:
            maze.machine_128 = m->value != 0;
            break;
    }
}

// Walks back from the end to the last command and puts each name in front, which restores the
// order typed: a command followed by "--invert --faces none" gives --invert, --faces. With no
// command at all, every step's option is returned.
std::vector<std::string> options_after_last_command(const parsed_arguments& args) {
    std::vector<std::string> unused;
    for (auto s = args.steps.rbegin();
         s != args.steps.rend() && !std::holds_alternative<command_step>(*s); ++s) {
        // The second lambda takes any other kind of step and needs it to have an `option` member.
        // The first is there so that the visit compiles, since the loop stops before a command.
        std::visit(
            overloaded{[&](const command_step&) {},
                       [&](const auto& setting) { unused.insert(unused.begin(), setting.option); }},
            *s);
    }
    return unused;
}

// The span looks into the static table, so it stays good for the whole run.
std::span<const option_row> option_rows() { return options; }

void for_each_option_name(const option_row& row,
                          const std::function<void(const std::string& name, bool negated)>& each) {
    std::string_view names = row.names;
    // Each turn takes off one name: "-C, --directory" gives "-C" and then "--directory". The last
    // name has no comma, so substr takes all that is left and the empty remainder ends the loop.
    while (!names.empty()) {
        const std::size_t comma = names.find(", ");
        const std::string_view name = names.substr(0, comma);
        constexpr std::string_view pair = "--[no-]";
        // A paired name is reported twice, first the plain form and then the negated one:
        // "--[no-]grid" gives "--grid" with false and "--no-grid" with true.
        if (name.substr(0, pair.size()) == pair) {
            each("--" + std::string(name.substr(pair.size())), false);
            each("--no-" + std::string(name.substr(pair.size())), true);
        } else {
            each(std::string(name), false);
        }
        names = comma == std::string_view::npos ? "" : names.substr(comma + 2);
    }
}

// The word none is added here because it is no face kind of its own and parse_faces handles it
// apart.
std::vector<std::string> face_list_words() {
    std::vector<std::string> words = face_kind_words();
    words.emplace_back("none");
    return words;
}

// Returns the whole names cell, which for the text settings is a single name, or an empty view if
// no row sets the setting.
std::string_view option_of(text_setting setting) {
    for (const option_row& row : options) {
        const auto* text = std::get_if<text_setting>(&row.target);
        if (text && *text == setting) return row.names;
    }
    return {};
}

std::vector<std::string_view> preview_drawing_commands() {
    std::vector<std::string_view> words;
    for (const command_row& row : command_rows())
        if (draws_preview(row.face)) words.push_back(row.word);
    return words;
}

std::string help_text() {
    // What the program does without a command, as this build has the window or not.
    const bool window = build_has_window();
    std::string text = std::string("Usage: vistrel [ARGUMENT]...\n") +
                       (window ? "Builds ZX Spectrum sprite listings from a wall face. Without a "
                                 "command it opens the\nmain window."
                               : "Builds ZX Spectrum sprite listings from a wall face. This build "
                                 "has no window: give\nit a command.") +
                       " Arguments are processed from left to right: an option sets its control\n"
                       "from that point on, a command runs with the controls as they stand.\n"
                       "\n"
                       "Commands:\n";
    for (const command_row& row : command_rows()) {
        std::string names(row.word);
        for (const command_operand& operand : row.operand_list())
            names.append(" ").append(operand.help_name());
        // An operand's help can name any operand of its command in braces, so the formats are
        // looked up by name; an unknown name gets an empty list.
        put_help_entry(text, names, with_formats(row.help, [&](std::string_view name) {
                           for (const command_operand& operand : row.operand_list())
                               if (operand.name == name) return operand.formats;
                           return std::span<const file_format>();
                       }));
    }
    text += "\nControls (TEXT is taken as typed and converted when a command reads it):\n";
    put_option_entries(text, true);
    text += "\nOther options:\n";
    put_option_entries(text, false);
    text += std::string(
                "\n"
                "A value follows its option as the next argument or after '='. ") +
            (window ? "Without a command the\nwindow opens with its controls as the options set "
                      "them.\n"
                    : "Without a command this\nbuild says that it has no window and exits with "
                      "status 2.\n") +
            "Exit status: 0 done, 1 a command failed, 2 a usage error.\n";
    return text;
}

}  // namespace vistrel
