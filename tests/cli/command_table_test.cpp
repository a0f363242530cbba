// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/picture_formats.h"
#include "support/run_vistrel.h"
#include "support/samples.h"
#include "support/temp_dir.h"
#include "zx/file_formats.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::run_vistrel;
using testing::write_file;

TEST(command_table, the_help_lists_each_operands_formats_from_the_registry) {
    struct case_ {
        std::span<const file_format> formats;
        std::string listed;
    };
    const std::vector<case_> cases = {
        {snapshot_formats, ".z80, .sna or .tap"},
        {maze_formats,
         ".z80, .sna or .tap, .asm (its source), .inc (the renderer for a game to include), .c "
         "(with its header) for SDCC or .png (the start view)"},
        {export_formats,
         ".c (with its header) for SDCC and z88dk, .bin (with its symbols for pasmo), or a folder "
         "ending in / that takes a Spectrum screen file of each view"},
        {sheet_formats, ".png"},
        {face_picture_formats, ".bmp, .png, .gif, .ase or .aseprite"},
    };
    for (const case_& c : cases) EXPECT_EQ(help_list_of(c.formats), c.listed);

    // In the help, the lists stand where the rows' texts put them, broken to their width.
    const testing::run_result help = run_vistrel({"--help"});
    ASSERT_EQ(help.status, 0);
    for (const char* line : {
             "  import FILE                load a face from a .bmp, .png, .gif, .ase or .aseprite "
             "file;\n"
             "                             writes original.txt and source.txt\n",
             "                             routine and of its compiled routine for the listings "
             "(.txt)\n",
             "                             listings in turn; FILE ends in .z80, .sna or .tap\n",
             "  compile FILE [LISTING]...  Z80 source (.asm) for pasmo: per view of the listings\n"
             "                             (.txt) named, or the folder's, a straight-line "
             "routine\n",
             "                             FILE's ending: .c (with its header) for SDCC and z88dk, "
             ".bin\n"
             "                             (with its symbols for pasmo), or a folder ending in / "
             "that\n"
             "                             takes a Spectrum screen file of each view\n",
             "                             sprites and T-states; FILE ends in .png\n",
             "                             a 48K (or, with --machine 128, a 128K) Spectrum; FILE "
             "ends in\n"
             "                             .z80, .sna or .tap, .asm (its source), .inc (the "
             "renderer for\n"
             "                             a game to include), .c (with its header) for SDCC or "
             ".png\n"
             "                             (the start view)\n",
             "  --preview FILE             write the preview as a .png picture when the run ends\n",
             // Why the slider R tests the blue byte.
             "  --threshold-r N            ink threshold of pixel byte 0, blue: bitmaps hold B, G, "
             "R (255)\n",
             "  --threshold-b N            ink threshold of pixel byte 2, red: bitmaps hold B, G, "
             "R "
             "(255)\n",
         })
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
}

TEST(command_table, the_import_names_every_ending_of_the_picture_readers_table) {
    std::string readers, registry;
    for (const picture_format& format : picture_formats()) {
        std::string endings(format.extensions);
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t space = endings.find(' ', at);
            readers += "." + endings.substr(at, space - at) + " ";
            at = space == std::string::npos ? space : space + 1;
        }
    }
    for (const file_format& format : face_picture_formats)
        registry += std::string(format.ending) + " ";
    EXPECT_EQ(registry, readers);
}

TEST(command_table, every_command_is_one_row_that_the_help_and_the_completion_show) {
    const testing::run_result help = run_vistrel({"--help"});
    const testing::run_result completion = run_vistrel({"--completion", "bash"});
    ASSERT_EQ(completion.status, 0) << completion.err;
    std::string words;
    for (const command_row& row : command_rows()) {
        std::string usage = "\n  " + std::string(row.word);
        for (const command_operand& operand : row.operand_list())
            usage += " " + operand.help_name();
        EXPECT_NE(help.out.find(usage + " "), std::string::npos) << usage;
        words += " " + std::string(row.word);
        EXPECT_EQ(find_command(row.word), &row);
    }
    EXPECT_NE(completion.out.find("local commands='" + words + " '\n"), std::string::npos);
    EXPECT_EQ(find_command("--help"), nullptr);
}

TEST(command_table, the_completion_is_no_option_of_the_help_and_knows_its_shells) {
    testing::temp_dir dir;
    const testing::run_result help = run_vistrel({"--help"});
    EXPECT_EQ(help.out.find("--completion"), std::string::npos);
    const testing::run_result completion = run_vistrel({"--completion", "bash"});
    EXPECT_EQ(completion.out.rfind("# bash completion for vistrel", 0), 0u);
    const std::size_t options = completion.out.find("local options='");
    ASSERT_NE(options, std::string::npos);
    const std::string offered =
        completion.out.substr(options, completion.out.find('\n', options) - options);
    EXPECT_NE(offered.find(" --version "), std::string::npos) << offered;
    EXPECT_EQ(offered.find("--completion"), std::string::npos) << offered;

    const testing::run_result other = run_vistrel({"--completion", "zsh"});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.err,
              "vistrel: option '--completion' takes 'bash', not 'zsh'\n"
              "Try 'vistrel --help' for more information.\n");
    EXPECT_EQ(run_vistrel({"--completion"}).status, 2);
}

// An option as the help shows it: its names (a "--[no-]" pair as both) and its placeholder.
struct helped_option {
    std::vector<std::string> names;
    std::string placeholder;
};

// The option of the help that has the name (not as its "--no-" form), if the help has one.
std::optional<helped_option> option_of_help(const std::string& help, std::string_view name) {
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
        helped_option option;
        for (std::string word; words >> word;) {
            if (word[0] != '-') {
                option.placeholder = word;
                continue;
            }
            if (word.back() == ',') word.pop_back();
            constexpr std::string_view pair = "--[no-]";
            if (word.rfind(pair, 0) == 0) word = "--" + word.substr(pair.size());
            option.names.push_back(word);
        }
        if (std::find(option.names.begin(), option.names.end(), name) != option.names.end())
            return option;
    }
    return std::nullopt;
}

std::vector<std::string> words_of(std::string_view placeholder) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= placeholder.size();) {
        const std::size_t bar = std::min(placeholder.find('|', at), placeholder.size());
        words.emplace_back(placeholder.substr(at, bar - at));
        at = bar + 1;
    }
    return words;
}

// Each field of the form is an option of the command line, described as its value takes it, and
// the form's fields untouched set nothing: every option at its initial value (for every key)
// writes what the run without them writes.
TEST(command_table, every_option_field_is_an_option_whose_initial_value_changes_nothing) {
    const testing::run_result help = run_vistrel({"--help"});
    ASSERT_EQ(help.status, 0);
    std::vector<std::string> initial;
    for (const option_field& field : option_fields()) {
        SCOPED_TRACE(std::string(field.option));
        const std::optional<helped_option> row = option_of_help(help.out, field.option);
        ASSERT_TRUE(row.has_value());
        ASSERT_NE(field.caption.text, nullptr);
        ASSERT_NE(field.caption.context, nullptr);
        const std::string caption = field.caption.text;
        EXPECT_EQ(caption.find("%1") != std::string::npos, !field.keys.empty()) << caption;
        EXPECT_EQ(row->placeholder.find('=') != std::string::npos, !field.keys.empty());
        for (const char key : field.always_keys)
            EXPECT_NE(field.keys.find(key), std::string_view::npos) << key;
        EXPECT_EQ(row->placeholder.empty(), field.kind == field_kind::tick);
        switch (field.kind) {
            case field_kind::file:
                EXPECT_NE(row->placeholder.find("FILE"), std::string::npos);
                EXPECT_TRUE(field.initial.empty());
                break;
            case field_kind::choice: {
                const std::vector<std::string> words = words_of(row->placeholder);
                EXPECT_GT(words.size(), 1U);
                EXPECT_NE(std::find(words.begin(), words.end(), field.initial), words.end());
                break;
            }
            case field_kind::attribute:
                EXPECT_EQ(field.low, 0);
                EXPECT_EQ(field.high, 255);
                [[fallthrough]];
            case field_kind::number:
                EXPECT_LE(field.low, std::stoi(std::string(field.initial)));
                EXPECT_LE(std::stoi(std::string(field.initial)), field.high);
                break;
            case field_kind::tick:
            case field_kind::text:
                break;
        }
        if (field.kind == field_kind::file ||
            (field.kind == field_kind::tick && field.initial.empty()))
            continue;
        std::vector<std::string> keys;
        for (const char key : field.keys) keys.emplace_back(1, key);
        if (keys.empty()) keys.emplace_back();
        for (const std::string& key : keys) {
            initial.emplace_back(field.option);
            if (field.kind != field_kind::tick)
                initial.push_back(key.empty() ? std::string(field.initial)
                                              : key + "=" + std::string(field.initial));
        }
    }
    ASSERT_FALSE(initial.empty());

    const auto files_of_run = [&](const std::vector<std::string>& options) {
        testing::temp_dir dir;
        write_file("maze.txt", "#####\n#...#\n#.#.#\n#^..#\n#####\n");
        std::vector<std::string> args = {"--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"import", testing::sample_face.string(), "series90", "export",
                                 "views.c", "compile", "views.asm", "maze", "maze.txt", "maze.asm",
                                 "maze", "maze.txt", "maze.png"});
        const testing::run_result run = run_vistrel(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            files[entry.path().filename().string()] = read_file(entry.path());
        return files;
    };
    const std::map<std::string, std::string> plain = files_of_run({});
    EXPECT_EQ(plain.size(), 9U);
    EXPECT_TRUE(files_of_run(initial) == plain);
}

}  // namespace
}  // namespace vistrel
