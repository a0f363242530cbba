// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled views of every listing of the table, LD and OR, assembled by pasmo and run on the
// emulated Z80 over a screen filled with a pattern: each routine leaves the screen that
// draw_records leaves for its view, byte for byte, writes nothing else, keeps IX, IY, the
// alternate registers and the stack, and takes the T-states and bytes that the compiler counts
// and the report prints.
#include "zx/compiled_views.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "screen/listing_reader.h"
#include "screen/view_masks.h"
#include "support/engine_fixture.h"
#include "support/listing_table.h"
#include "support/run_vistrel.h"
#include "support/samples.h"
#include "support/temp_dir.h"
#include "zx/draw_routine.h"
#include "zx/spectrum_screen.h"
#include "zx/view_report.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

using testing::z80_machine;
using reg = z80_machine::reg;

// Where the tests put things in the 64K: a compiled routine, or the draw routine with the
// view's records, returning to a HALT below the stack.
constexpr uint16_t compiled_address = 0x6000;
constexpr uint16_t records_address = 0xC000;
constexpr uint16_t walker_address = 0xF100;
constexpr uint16_t sentinel_address = 0xF000;
constexpr uint16_t stack_top = 0xFF00;

// A screen of varied bytes, so that what is ORed into it and what is loaded over it show.
std::vector<uint8_t> screen_pattern() {
    std::mt19937 random(20);
    std::vector<uint8_t> screen(6912);
    for (std::size_t i = 0; i < screen.size(); ++i) {
        const unsigned r = random();
        // a third of the bytes 0, a sixth 255, the rest anything
        screen[i] = static_cast<uint8_t>(r % 6 < 2 ? 0 : r % 6 == 2 ? 255 : r >> 8);
    }
    return screen;
}

struct machine_run {
    std::vector<uint8_t> screen;  // the display file and the attributes after the call
    int64_t t_states = 0;
    bool halted = false, kept = false;
    std::size_t stray_writes = 0;
};

machine_run call_on_screen(uint16_t entry,
                           const std::vector<std::pair<uint16_t, std::span<const uint8_t>>>& loads,
                           uint16_t hl, uint16_t bc, std::size_t stack_bytes) {
    z80_machine machine;
    const std::vector<uint8_t> pattern = screen_pattern();
    machine.load(0x4000, pattern);
    for (const auto& [address, bytes] : loads) machine.load(address, bytes);
    machine.set(reg::sp, stack_top);
    machine.set(reg::hl, hl);
    machine.set(reg::bc, bc);
    machine.set(reg::iy, 0x5C3A);
    machine.set(reg::ix, 0x1234);
    machine.set(reg::hl_alt, 0x2758);
    machine.set(reg::af_alt, 0x5678);
    machine.set(reg::bc_alt, 0x9ABC);
    machine.set(reg::de_alt, 0xDEF0);
    machine.allow_writes(0x4000, 0x5AFF);
    if (stack_bytes > 0)
        machine.allow_writes(static_cast<uint16_t>(stack_top - 2 - stack_bytes), stack_top - 3);
    const auto result = machine.call(entry, sentinel_address, 100'000'000);
    machine_run out;
    out.halted = result.halted;
    out.t_states = result.t_states;
    out.screen.assign(machine.memory().begin() + 0x4000, machine.memory().begin() + 0x5B00);
    out.stray_writes = machine.stray_writes().size();
    out.kept = machine.get(reg::iy) == 0x5C3A && machine.get(reg::ix) == 0x1234 &&
               machine.get(reg::hl_alt) == 0x2758 && machine.get(reg::af_alt) == 0x5678 &&
               machine.get(reg::bc_alt) == 0x9ABC && machine.get(reg::de_alt) == 0xDEF0 &&
               machine.get(reg::sp) == stack_top && machine.get(reg::iff1) == 0;
    return out;
}

// The routines of a compiled source as pasmo assembles it at 0, by label: each from its label
// to the next one's.
std::map<std::string, std::vector<uint8_t>> assembled_routines(const std::string& source) {
    const std::string command = std::string(PASMO) + " --bin " + source + " " + source + ".bin " +
                                source + ".sym > pasmo.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << testing::read_file("pasmo.log");
    const std::string binary = testing::read_file(source + ".bin");
    std::map<int, std::string> labels;  // by address
    std::istringstream symbols(testing::read_file(source + ".sym"));
    for (std::string name, equ, value; symbols >> name >> equ >> value;)
        labels[std::stoi(value.substr(0, value.size() - 1), nullptr, 16)] = name;
    std::map<std::string, std::vector<uint8_t>> routines;
    for (auto at = labels.begin(); at != labels.end(); ++at) {
        const auto next = std::next(at);
        const std::size_t end =
            next == labels.end() ? binary.size() : static_cast<std::size_t>(next->first);
        routines[at->second].assign(binary.begin() + at->first,
                                    binary.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return routines;
}

// The report's compiled columns by view label: LD T-states, its bytes, OR T-states, its bytes.
struct reported_costs {
    int64_t ld = 0, ld_bytes = 0, or_ = 0, or_bytes = 0;
};
std::map<std::string, reported_costs> reported(const std::string& report) {
    std::map<std::string, reported_costs> out;
    std::istringstream lines(report);
    std::string line;
    std::getline(lines, line);  // the file's heading
    std::getline(lines, line);  // the columns' heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string label, skip;
        reported_costs costs;
        fields >> label;
        for (int k = 0; k < 6; ++k) fields >> skip;
        fields >> costs.ld >> skip >> costs.ld_bytes >> costs.or_ >> skip >> costs.or_bytes;
        out[label] = costs;
    }
    return out;
}

TEST(compiled_views, every_view_of_every_listing_draws_as_draw_records_in_the_counted_t_states) {
    bool saw_a_view_above_255 = false, saw_attributes = false;
    for (const testing::settings_case& c : testing::listing_table()) {
        testing::temp_dir dir;
        const testing::engine_listings run = testing::run_engine(c, testing::listing_table_faces());
        for (const auto& [file, rasters] : run) {
            const listing read = read_listing(file);
            const bool attributes = read.record_size == 11;
            saw_attributes = saw_attributes || attributes;
            const std::map<std::string, reported_costs> report = reported(view_report(file, read));
            for (bool or_into_screen : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + file +
                             (or_into_screen ? ", OR" : ", LD"));
                const std::string source = or_into_screen ? "views_or.asm" : "views_ld.asm";
                testing::write_file(source, compiled_views_source({{file, read}}, or_into_screen));
                const auto routines = assembled_routines(source);
                ASSERT_EQ(routines.size(), read.views.size());
                const draw_routine& walker = assembled_draw_routine(attributes, or_into_screen);
                for (const listed_view& view : read.views) {
                    SCOPED_TRACE(view.label);
                    saw_a_view_above_255 = saw_a_view_above_255 || view.count > 255;
                    const compiled_routine counted =
                        compile_view(view, read.record_size, or_into_screen);
                    const std::vector<uint8_t>& code = routines.at(routine_label(view));
                    EXPECT_EQ(static_cast<int64_t>(code.size()), counted.bytes);

                    const machine_run drawn = call_on_screen(
                        walker_address + walker.draw_records,
                        {{walker_address, walker.code}, {records_address, view.records}},
                        records_address, static_cast<uint16_t>(view.count), 2);
                    const machine_run compiled =
                        call_on_screen(compiled_address, {{compiled_address, code}}, 0, 0, 0);
                    ASSERT_TRUE(drawn.halted);
                    ASSERT_TRUE(compiled.halted);
                    EXPECT_TRUE(compiled.screen == drawn.screen)
                        << "the display file and the attributes that draw_records leaves";
                    EXPECT_EQ(compiled.stray_writes, 0u);
                    EXPECT_TRUE(compiled.kept);
                    EXPECT_EQ(compiled.t_states, counted.t_states);

                    const reported_costs& row = report.at(view.label);
                    EXPECT_EQ(or_into_screen ? row.or_ : row.ld, compiled.t_states);
                    EXPECT_EQ(or_into_screen ? row.or_bytes : row.ld_bytes,
                              static_cast<int64_t>(code.size()));
                }
            }
        }
    }
    EXPECT_TRUE(saw_a_view_above_255);
    EXPECT_TRUE(saw_attributes);
}

// The records of a masked view as the export interleaves them: each pixel line as its mask
// byte, then its pixel byte.
std::vector<uint8_t> interleaved(const listed_view& view, int record_size) {
    std::vector<uint8_t> out;
    std::size_t k = 0;
    for (const sprite_record record : records_of(view, record_size)) {
        const uint8_t* bytes = view.records.data() + k * static_cast<std::size_t>(record_size);
        out.insert(out.end(), bytes, bytes + record_size - 8);
        for (int line = 0; line < 8; ++line) {
            out.push_back(view.masks[8 * k + static_cast<std::size_t>(line)]);
            out.push_back(record.pixels()[line]);
        }
        ++k;
    }
    return out;
}

// What a masked view leaves over the pattern, worked out here: every line of its cells as
// (screen AND NOT mask) OR pixels, the attribute where the records have one.
std::vector<uint8_t> masked_over_pattern(const listed_view& view, int record_size) {
    std::vector<uint8_t> screen = screen_pattern();
    std::size_t k = 0;
    for (const sprite_record record : records_of(view, record_size)) {
        for (int line = 0; line < 8; ++line) {
            uint8_t& byte = screen[display_offset(record.row(), line, record.column())];
            const uint8_t mask = view.masks[8 * k + static_cast<std::size_t>(line)];
            byte = static_cast<uint8_t>((byte & ~mask) | record.pixels()[line]);
        }
        if (record.has_attribute())
            screen[attribute_offset(record.row(), record.column())] = record.attribute();
        ++k;
    }
    return screen;
}

// The masked views of every listing of the table: the compiled routines and draw_masked_records
// of every variant leave over the pattern exactly the screen worked out here, in the counted
// T-states, writing nothing else and keeping what the contract keeps.
TEST(compiled_views, masked_views_draw_over_the_screen_through_their_masks) {
    int masked_writes = 0;
    for (const testing::settings_case& c : testing::listing_table()) {
        testing::temp_dir dir;
        testing::run_engine(c, testing::listing_table_faces(), true);
        for (const char* file : c.listings) {
            listing read = read_listing(file);
            take_masks(read, file, read_listing_masks(mask_file_name(file)), mask_file_name(file));
            const bool attributes = read.record_size == 11;
            SCOPED_TRACE(std::string(c.name) + ", " + file);
            testing::write_file("views.asm", compiled_views_source({{file, read}}, false));
            EXPECT_NE(testing::read_file("views.asm").find("(masked)"), std::string::npos);
            const auto routines = assembled_routines("views.asm");
            ASSERT_EQ(routines.size(), read.views.size());
            for (const listed_view& view : read.views) {
                SCOPED_TRACE(view.label);
                const std::vector<uint8_t> expected = masked_over_pattern(view, read.record_size);
                const compiled_routine counted = compile_view(view, read.record_size, true);
                for (const std::string& line : counted.instructions)
                    masked_writes += line.rfind("and ", 0) == 0;
                const std::vector<uint8_t>& code = routines.at(routine_label(view));
                EXPECT_EQ(static_cast<int64_t>(code.size()), counted.bytes);
                const machine_run compiled =
                    call_on_screen(compiled_address, {{compiled_address, code}}, 0, 0, 0);
                ASSERT_TRUE(compiled.halted);
                EXPECT_TRUE(compiled.screen == expected);
                EXPECT_EQ(compiled.stray_writes, 0u);
                EXPECT_TRUE(compiled.kept);
                EXPECT_EQ(compiled.t_states, counted.t_states);
                // Up to 768 records of 19 bytes: where the compiled routine was.
                const std::vector<uint8_t> records = interleaved(view, read.record_size);
                for (bool or_variant : {false, true}) {
                    const draw_routine& walker = assembled_draw_routine(attributes, or_variant);
                    const machine_run drawn =
                        call_on_screen(walker_address + walker.draw_masked_records,
                                       {{walker_address, walker.code}, {compiled_address, records}},
                                       compiled_address, static_cast<uint16_t>(view.count), 2);
                    ASSERT_TRUE(drawn.halted);
                    EXPECT_TRUE(drawn.screen == expected) << "draw_masked_records";
                    EXPECT_EQ(drawn.stray_writes, 0u);
                    EXPECT_TRUE(drawn.kept);
                    EXPECT_EQ(drawn.t_states, draw_masked_records_t_states(attributes, view.count));
                }
            }
        }
    }
    EXPECT_GT(masked_writes, 100);
}

// The command as a user runs it: the sample's three listings compiled into one file that
// pasmo assembles, every routine drawing its view as draw_records does.
TEST(compile_command, compiles_the_sample_listings_into_routines_that_draw_every_view) {
    testing::temp_dir dir;
    const std::string sample = testing::sample_face.string();
    for (bool or_into_screen : {false, true}) {
        SCOPED_TRACE(or_into_screen ? "OR" : "LD");
        std::vector<std::string> args = {"--quiet",  "import",  sample,     "series90",
                                         "series45", "compile", "views.asm"};
        if (or_into_screen) args.insert(args.begin(), "--draw-or");
        const auto r = testing::run_vistrel(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = testing::read_file("views.asm");
        EXPECT_NE(text.find(or_into_screen ? "(OR)" : "(LD)"), std::string::npos);
        EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end with CR LF";
        const auto routines = assembled_routines("views.asm");
        std::size_t views = 0;
        for (const char* file : {"source.txt", "sprites90.txt", "sprites45.txt"}) {
            const listing read = read_listing(file);
            const draw_routine& walker = assembled_draw_routine(false, or_into_screen);
            for (const listed_view& view : read.views) {
                SCOPED_TRACE(view.label);
                ++views;
                const machine_run drawn =
                    call_on_screen(walker_address + walker.draw_records,
                                   {{walker_address, walker.code}, {records_address, view.records}},
                                   records_address, static_cast<uint16_t>(view.count), 0);
                const machine_run compiled = call_on_screen(
                    compiled_address, {{compiled_address, routines.at(view.label + "_CODE")}}, 0, 0,
                    0);
                EXPECT_TRUE(compiled.halted);
                EXPECT_TRUE(compiled.screen == drawn.screen);
                EXPECT_EQ(compiled.stray_writes, 0u);
                EXPECT_EQ(compiled.t_states, compile_view(view, 10, or_into_screen).t_states);
            }
        }
        EXPECT_EQ(views, 33u);
        EXPECT_EQ(routines.size(), 33u);
    }
}

// What compile prints and warns of, for the listings named or the folder's: the routines and
// their bytes on standard output, with the highest origin at which they end within the 64K, and
// a warning (an error under --strict, which writes nothing) for code larger than the 48K's RAM
// above the screen.
TEST(compile_command, prints_the_codes_size_and_warns_when_it_cannot_fit_above_the_screen) {
    testing::temp_dir dir;
    ASSERT_EQ(testing::run_vistrel(
                  {"--quiet", "import", testing::sample_face.string(), "series90", "series45"})
                  .status,
              0);
    struct case_ {
        std::vector<std::string> args;
        int status;
        std::string out, err;
        const char* file;  // what it writes, nullptr for nothing
    };
    const std::string too_big =
        "views.asm: the routines need 49185 bytes of code, more than the 42240 bytes of RAM above "
        "the screen of a 48K Spectrum (5B00h to FFFFh)";
    const std::vector<case_> cases = {
        {{"compile", "views.asm"},
         0,
         "views.asm: 33 routines, 40444 bytes of code, ending within the memory from an origin of "
         "25092 (6204h) or below\n",
         "",
         "views.asm"},
        {{"compile", "views.asm", "sprites90.txt"},
         0,
         "views.asm: 15 routines, 14910 bytes of code, ending within the memory from an origin of "
         "50626 (C5C2h) or below\n",
         "",
         "views.asm"},
        {{"compile", "views.asm", "sprites45.txt", "source.txt"},
         0,
         "views.asm: 18 routines, 25534 bytes of code, ending within the memory from an origin of "
         "40002 (9C42h) or below\n",
         "",
         "views.asm"},
        {{"--draw-or", "compile", "views.asm"},
         0,
         "views.asm: 33 routines, 49185 bytes of code\n",
         "vistrel: warning: " + too_big + "\n",
         "views.asm"},
        {{"--strict", "--draw-or", "compile", "views.asm"},
         1,
         "",
         "vistrel: compile: " + too_big + " (a warning, failed by --strict)\n",
         nullptr},
        {{"compile", "views.c"},
         1,
         "",
         "vistrel: compile: views.c: the file name must end in .asm.\n",
         nullptr},
        {{"compile", "views.asm", "missing.txt"},
         1,
         "",
         "vistrel: compile: missing.txt: File not found.\n",
         nullptr},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        std::filesystem::remove("views.asm");
        std::filesystem::remove("views.c");
        const auto r = testing::run_vistrel(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(c.file != nullptr, std::filesystem::exists("views.asm"));
        EXPECT_FALSE(std::filesystem::exists("views.c"));
    }
    // The routines of the listings named are those of a folder that holds only them.
    ASSERT_EQ(testing::run_vistrel({"--quiet", "compile", "views.asm", "sprites90.txt"}).status, 0);
    const std::string named = testing::read_file("views.asm");
    testing::temp_dir alone;
    std::filesystem::copy_file(dir.path() / "sprites90.txt", "sprites90.txt");
    ASSERT_EQ(testing::run_vistrel({"--quiet", "compile", "views.asm"}).status, 0);
    EXPECT_EQ(testing::read_file("views.asm"), named);
}

TEST(compile_command, fails_without_listings_or_with_a_label_twice_and_writes_nothing) {
    struct failing_case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> listings;  // file, text
        std::string err;
    };
    const std::string one_view =
        "ONE\r\nDEFB 1\r\nDEFB 128+0,0, 1,2,3,4,5,6,7,8\r\n\r\n"
        "; \xE2\xF1\xE5\xE3\xEE: 11 \xE1\xE0\xE9\xF2\r\n";
    const std::vector<failing_case> cases = {
        {"no listing",
         {},
         "vistrel: compile: no listing in the folder: source.txt, sprites90.txt and sprites45.txt "
         "are all missing.\n"},
        {"a listing that does not read",
         {{"sprites90.txt", "ONE\r\nDEFB ?\r\n"}},
         "vistrel: compile: sprites90.txt: line 2: 'DEFB ?' is not the count line of ONE.\n"},
        {"a listing without a view",
         {{"sprites90.txt", testing::trailer(0)}},
         "vistrel: compile: sprites90.txt lists no view to compile.\n"},
        {"one label in two listings",
         {{"sprites90.txt", one_view}, {"sprites45.txt", one_view}},
         "vistrel: compile: two views are labelled ONE, so ONE_CODE would name two routines.\n"},
    };
    for (const failing_case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::temp_dir dir;
        for (const auto& [file, text] : c.listings) testing::write_file(file, text);
        const auto r = testing::run_vistrel({"compile", "views.asm"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(std::filesystem::exists("views.asm"));
    }
    testing::temp_dir dir;
    const auto r = testing::run_vistrel({"compile"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("command 'compile' needs a FILE"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vistrel
