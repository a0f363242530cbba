// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/picture_formats.h"
#include "support/run_vistrel.h"
#include "support/temp_dir.h"
#include "zx/file_formats.h"

namespace vistrel {
namespace {

using testing::run_vistrel;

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
             "                             a 48K Spectrum; FILE ends in .z80, .sna or .tap, .asm "
             "(its\n"
             "                             source), .inc (the renderer for a game to include), .c "
             "(with\n"
             "                             its header) for SDCC or .png (the start view)\n",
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

}  // namespace
}  // namespace vistrel
