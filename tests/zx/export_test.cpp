// SPDX-License-Identifier: GPL-3.0-or-later
// The exports for other tool chains, each against the tool that reads it: the C file compiled
// by SDCC and its arrays compared with pasmo's bytes of the listings, the binary file and its
// symbols against pasmo's of the same listings, every screen file against the screen that the
// draw routine leaves on the emulated Z80; and the listings of two faces in one program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/view_settings.h"
#include "screen/listing.h"
#include "screen/listing_reader.h"
#include "screen/view_masks.h"
#include "support/engine_fixture.h"
#include "support/fuse.h"
#include "support/run_vistrel.h"
#include "support/samples.h"
#include "support/temp_dir.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/progress.h"
#include "zx/draw_routine.h"
#include "zx/export_files.h"
#include "zx/program_file.h"
#include "zx/spectrum_program.h"
#include "zx/spectrum_screen.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testing::z80_machine;
using reg = z80_machine::reg;

using testing::sample_face;

// The listings of one case: which the engine writes, and how.
struct listing_case {
    const char* name;
    std::vector<const char*> listings;  // of source.txt, sprites90.txt, sprites45.txt
    bool attributes = false;
    int attribute_value = 1;
    const char* prefix = "";
    bool inverted = false;
};

const std::vector<listing_case> listing_cases = {
    {"all three, plain", {"source.txt", "sprites90.txt", "sprites45.txt"}},
    {"attribute 0", {"source.txt", "sprites90.txt"}, true, 0},
    {"attribute 7 and a prefix", {"sprites90.txt", "sprites45.txt"}, true, 7, "brick_"},
    {"attribute 71, a prefix that makes labels of 16 characters and more",
     {"source.txt", "sprites90.txt"},
     true,
     71,
     "the_walls_"},
    {"attribute 255, inverted, a prefix", {"sprites45.txt"}, true, 255, "Door2", true},
};

// Writes the case's listings from the sample face in the current folder, and only those, and
// reads them back; with `masks`, each with its masks file, read back with them.
std::vector<folder_listing> write_listings(const listing_case& c, bool masks = false) {
    settings_record settings(',');
    silent_progress progress;
    const std::unique_ptr<engine> e = make_engine(settings, progress, ',');
    e->masks = masks;
    settings.set_checked(flag_setting::attribute_byte, c.attributes);
    settings.set_checked(flag_setting::invert_bytes, c.inverted);
    settings.set_text(text_setting::depth_levels, "3");
    e->listing = {c.prefix, static_cast<uint8_t>(c.attribute_value)};
    import_face(*e, sample_face.string());
    straight_series(*e);
    diagonal_series(*e);
    for (const char* name : {"source.txt", "sprites90.txt", "sprites45.txt"}) {
        bool wanted = false;
        for (const char* w : c.listings) wanted = wanted || std::string(w) == name;
        if (!wanted) fs::remove(name);
    }
    fs::remove("original.txt");
    if (masks) return read_folder_listings("to export", {}, true);
    std::vector<folder_listing> listings;
    for (const char* name : c.listings) listings.push_back({name, read_listing(name)});
    return listings;
}

// The listing with the count line of every view made a DEFW, so that pasmo keeps the count
// in 16 bits as the exports do.
std::string with_16_bit_counts(const std::string& listing) {
    std::istringstream in(listing);
    std::string out, line;
    bool count_next = false;
    while (std::getline(in, line)) {
        const std::string bare = line.substr(0, line.find('\r'));
        const bool label = !bare.empty() && bare.rfind("DEFB", 0) != 0 && bare[0] != ';';
        if (count_next) line.replace(0, 4, "DEFW");
        count_next = label;
        out += line + "\n";
    }
    return out;
}

struct pasmo_output {
    std::string binary, symbols;
};

// pasmo's binary and symbols of the listings one after another, assembled at 0, each with
// 16-bit counts.
pasmo_output assemble_with_16_bit_counts(const std::vector<const char*>& listings) {
    std::string program;
    for (const char* name : listings) {
        const std::string copy = std::string("wide_") + name;
        write_file(copy, with_16_bit_counts(read_file(name)));
        program += "        INCLUDE \"" + copy + "\"\n";
    }
    write_file("wide.asm", program);
    const std::string command =
        std::string(PASMO) + " --bin wide.asm wide.bin wide.sym > pasmo.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file("pasmo.log");
    return {read_file("wide.bin"), read_file("wide.sym")};
}

void write_export_files(const std::vector<export_file>& files) {
    for (const export_file& f : files) write_file(f.name, f.bytes);
}

// An SDCC object file (.rel, the XL3 form): the bytes of its code area and the offset there of
// each of its symbols, named as in C (without the leading '_' that SDCC adds).
struct sdcc_object {
    std::vector<uint8_t> code;
    std::map<std::string, std::size_t> symbols;
};

sdcc_object read_sdcc_object(const std::string& file) {
    sdcc_object object;
    std::istringstream in(read_file(file));
    std::string line, header;
    std::getline(in, header);
    EXPECT_EQ(header, "XL3") << "3-byte addresses, low byte first";
    int areas = -1, code_area = -1;
    std::vector<uint8_t> pending;  // the data of a T line, placed by the R line after it
    std::size_t pending_at = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "A") {
            std::string name;
            fields >> name;
            ++areas;
            if (name == "_CODE") code_area = areas;
        } else if (kind == "S" && areas == code_area) {
            std::string name, definition;
            fields >> name >> definition;
            if (definition.rfind("Def", 0) == 0 && name[0] == '_')
                object.symbols[name.substr(1)] = std::stoul(definition.substr(3), nullptr, 16);
        } else if (kind == "T") {
            std::vector<uint8_t> bytes;
            for (std::string b; fields >> b;)
                bytes.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
            pending_at = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
            pending.assign(bytes.begin() + 3, bytes.end());
        } else if (kind == "R") {
            std::vector<unsigned> bytes;
            for (std::string b; fields >> b;) bytes.push_back(std::stoul(b, nullptr, 16));
            if (static_cast<int>(bytes[2] | bytes[3] << 8) == code_area && !pending.empty()) {
                if (object.code.size() < pending_at + pending.size())
                    object.code.resize(pending_at + pending.size());
                std::copy(pending.begin(), pending.end(), object.code.begin() + pending_at);
            }
            pending.clear();
        }
    }
    return object;
}

bool compiles_with_sdcc(const std::string& file) {
    const std::string command = std::string(SDCC) + " -mz80 -c " + file + " > sdcc.log 2>&1";
    const bool compiled = std::system(command.c_str()) == 0;
    EXPECT_TRUE(compiled) << file << ":\n" << read_file("sdcc.log");
    EXPECT_EQ(read_file("sdcc.log").find("warning"), std::string::npos) << read_file("sdcc.log");
    return compiled;
}

TEST(export_c, compiles_with_sdcc_and_its_arrays_are_pasmos_bytes_of_the_listings) {
    ASSERT_TRUE(fs::exists(sample_face)) << sample_face;
    for (const listing_case& c : listing_cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        const std::vector<folder_listing> listings = write_listings(c);
        write_export_files(c_export("walls.c", listings));
        const pasmo_output pasmo = assemble_with_16_bit_counts(c.listings);
        ASSERT_TRUE(compiles_with_sdcc("walls.c"));
        const sdcc_object object = read_sdcc_object("walls.rel");

        // The arrays lie one after another in the listings' order, as pasmo lays out the
        // views, and the table follows them.
        std::istringstream symbols(pasmo.symbols);
        std::size_t views = 0;
        for (std::string label, equ, value; symbols >> label >> equ >> value; ++views) {
            ASSERT_TRUE(object.symbols.count(label)) << label;
            EXPECT_EQ(object.symbols.at(label), std::stoul(value.substr(0, 5), nullptr, 16))
                << label;
        }
        ASSERT_GT(views, 0u);
        ASSERT_GE(object.code.size(), pasmo.binary.size());
        EXPECT_TRUE(std::equal(pasmo.binary.begin(), pasmo.binary.end(), object.code.begin(),
                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
        EXPECT_EQ(object.symbols.at("walls"), pasmo.binary.size());
        EXPECT_EQ(object.code.size(), pasmo.binary.size() + 2 * views) << "one pointer a view";

        // The header serves a program: the table, the count of views, the record size and
        // the sprites of a view.
        write_file("game.c",
                   "#include \"walls.h\"\n"
                   "unsigned all_sprites(void) {\n"
                   "    unsigned n = 0;\n"
                   "    unsigned char v;\n"
                   "    for (v = 0; v < WALLS_COUNT; ++v) n += WALLS_SPRITES(walls[v]);\n"
                   "    return n * WALLS_RECORD_SIZE;\n"
                   "}\n"
                   "unsigned first_size(void) { return sizeof " +
                       listings[0].views.views[0].label + "; }\n");
        EXPECT_TRUE(compiles_with_sdcc("game.c"));
        const std::string header = read_file("walls.h");
        EXPECT_NE(header.find("#define WALLS_RECORD_SIZE " +
                              std::to_string(c.attributes ? 11 : 10) + "\n"),
                  std::string::npos);
        EXPECT_NE(header.find("#define WALLS_COUNT " + std::to_string(views) + "\n"),
                  std::string::npos);
    }
}

TEST(export_binary, is_pasmos_binary_and_symbol_file_of_the_listings) {
    for (const listing_case& c : listing_cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        write_export_files(binary_export("walls.bin", write_listings(c)));
        const pasmo_output pasmo = assemble_with_16_bit_counts(c.listings);
        EXPECT_TRUE(read_file("walls.bin") == pasmo.binary);
        EXPECT_EQ(read_file("walls.sym"), pasmo.symbols);
    }
}

// A masks file as its lines state it, read here on their own: per view its label, its own
// sprites and its cells without ink, the offsets, and per sprite line its numbers (flags, row,
// column, [attribute,] eight pixel bytes, eight mask bytes).
struct stated_view {
    std::string label;
    int own = 0, inkless = 0, column_offset = 0, row_offset = 0;
    std::vector<std::vector<int>> lines;
};

std::vector<int> numbers_of(const std::string& line) {
    std::vector<int> numbers;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] < '0' || line[at] > '9') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        numbers.push_back(std::stoi(line.substr(at, end - at)));
        at = end;
    }
    return numbers;
}

std::vector<stated_view> stated_masks(const std::string& file) {
    std::istringstream in(read_file(file));
    std::vector<stated_view> views;
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line) && line.rfind(";", 0) != 0) {
        stated_view v;
        v.label = line.substr(0, line.find('\r'));
        std::getline(in, line);
        const std::vector<int> counts = numbers_of(line);
        v.own = counts.at(0), v.inkless = counts.at(1);
        v.column_offset = counts.at(2), v.row_offset = counts.at(3);
        for (int k = 0; k < v.own + v.inkless; ++k) {
            std::getline(in, line);
            v.lines.push_back(numbers_of(line));
        }
        std::getline(in, line);  // the empty line
        views.push_back(v);
    }
    return views;
}

// A stated record: its bytes (flags + row, column, [attribute,] pixels) where the masked view
// puts it, and its mask.
struct stated_record {
    std::vector<uint8_t> bytes, mask;
};
stated_record record_of(const stated_view& v, std::size_t k) {
    const std::vector<int>& n = v.lines[k];
    const bool own = static_cast<int>(k) < v.own;
    stated_record r;
    r.bytes.push_back(static_cast<uint8_t>(n[0] + n[1] + (own ? v.row_offset : 0)));
    r.bytes.push_back(static_cast<uint8_t>(n[2] + (own ? v.column_offset : 0)));
    for (std::size_t i = 3; i < n.size() - 8; ++i) r.bytes.push_back(static_cast<uint8_t>(n[i]));
    for (std::size_t i = n.size() - 8; i < n.size(); ++i)
        r.mask.push_back(static_cast<uint8_t>(n[i]));
    return r;
}

// The bytes that an export with masks keeps of a view, from its stated masks: the 16-bit count
// and the records, interleaved (each pixel line's mask byte, then its pixel byte) or not; and
// the masks apart.
std::string masked_view_bytes(const stated_view& v, bool interleaved) {
    const int count = v.own + v.inkless;
    std::string bytes{static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
    for (std::size_t k = 0; k < v.lines.size(); ++k) {
        const stated_record r = record_of(v, k);
        const std::size_t header = r.bytes.size() - 8;
        bytes.append(r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(header));
        for (std::size_t line = 0; line < 8; ++line) {
            if (interleaved) bytes += static_cast<char>(r.mask[line]);
            bytes += static_cast<char>(r.bytes[header + line]);
        }
    }
    return bytes;
}
std::string stated_masks_apart(const stated_view& v) {
    std::string bytes;
    for (std::size_t k = 0; k < v.lines.size(); ++k)
        for (uint8_t m : record_of(v, k).mask) bytes += static_cast<char>(m);
    return bytes;
}

// The symbols of a .sym file by name.
std::map<std::string, std::size_t> symbols_of(const std::string& file) {
    std::map<std::string, std::size_t> symbols;
    std::istringstream in(read_file(file));
    for (std::string name, equ, value; in >> name >> equ >> value;)
        symbols[name] = std::stoul(value.substr(0, value.size() - 1), nullptr, 16);
    return symbols;
}

// With masks, every record of a view carries its mask, interleaved or apart, the cells without
// ink after the listing's own: the binary file and its symbols, and the C arrays compiled by
// SDCC without a warning, hold exactly the bytes that the masks files state.
TEST(export_masks, carry_every_record_with_its_mask_interleaved_or_apart) {
    for (const listing_case& c : listing_cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        const std::vector<folder_listing> listings = write_listings(c, true);
        std::vector<stated_view> stated;
        for (const char* name : c.listings)
            for (const stated_view& v : stated_masks(mask_file_name(name))) stated.push_back(v);
        int inkless = 0;
        for (const stated_view& v : stated) inkless += v.inkless;
        EXPECT_GT(inkless, 0);
        const int record_size = c.attributes ? 11 : 10;
        for (const mask_layout layout : {mask_layout::interleaved, mask_layout::apart}) {
            const bool interleaved = layout == mask_layout::interleaved;
            SCOPED_TRACE(interleaved ? "interleaved" : "apart");
            write_export_files(binary_export("walls.bin", listings, layout));
            write_export_files(c_export("walls.c", listings, layout));
            std::string expected;
            std::map<std::string, std::size_t> offsets;
            for (const stated_view& v : stated) {
                offsets[v.label] = expected.size();
                expected += masked_view_bytes(v, interleaved);
            }
            if (!interleaved)
                for (const stated_view& v : stated) {
                    offsets[v.label + "_MASK"] = expected.size();
                    expected += stated_masks_apart(v);
                }
            EXPECT_TRUE(read_file("walls.bin") == expected);
            EXPECT_EQ(symbols_of("walls.sym"), offsets);

            ASSERT_TRUE(compiles_with_sdcc("walls.c"));
            const sdcc_object object = read_sdcc_object("walls.rel");
            for (const auto& [name, offset] : offsets) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(object.symbols.count(name));
                const std::size_t size =
                    name.ends_with("_MASK")
                        ? stated_masks_apart(*std::find_if(stated.begin(), stated.end(),
                                                           [&](const stated_view& v) {
                                                               return v.label + "_MASK" == name;
                                                           }))
                              .size()
                        : masked_view_bytes(
                              *std::find_if(stated.begin(), stated.end(),
                                            [&](const stated_view& v) { return v.label == name; }),
                              interleaved)
                              .size();
                const std::size_t at = object.symbols.at(name);
                ASSERT_LE(at + size, object.code.size());
                EXPECT_TRUE(
                    std::equal(expected.begin() + static_cast<std::ptrdiff_t>(offset),
                               expected.begin() + static_cast<std::ptrdiff_t>(offset + size),
                               object.code.begin() + static_cast<std::ptrdiff_t>(at),
                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
            }
            const std::string header = read_file("walls.h");
            EXPECT_NE(header.find("#define WALLS_RECORD_SIZE " +
                                  std::to_string(record_size + (interleaved ? 8 : 0)) + "\n"),
                      std::string::npos);
            EXPECT_NE(header.find(std::string("#define WALLS_MASKS ") + (interleaved ? "1" : "2")),
                      std::string::npos);
            // A program can walk the views and, apart, their masks.
            write_file("game.c", std::string("#include \"walls.h\"\n") +
                                     "unsigned last_mask(unsigned char v) {\n"
                                     "    const unsigned char *view = walls[v];\n" +
                                     (interleaved ? "    return view[2 + WALLS_RECORD_SIZE - 2];\n"
                                                  : "    return walls_masks[v][7];\n") +
                                     "}\n");
            EXPECT_TRUE(compiles_with_sdcc("game.c"));
        }
    }
}

// Without --masks an export reads no masks file and is what it always was; with masks apart, a
// label that names another view's masks is refused.
TEST(export_masks, leave_an_export_without_masks_as_it_was_and_refuse_a_name_taken_twice) {
    testing::temp_dir dir;
    const std::vector<folder_listing> plain = write_listings(listing_cases[0], true);
    std::vector<folder_listing> unmasked;
    for (const char* name : listing_cases[0].listings)
        unmasked.push_back({name, read_listing(name)});
    write_export_files(binary_export("plain.bin", unmasked));
    write_export("walls.bin");
    EXPECT_TRUE(read_file("walls.bin") == read_file("plain.bin"));
    write_export_files(c_export("plain.c", unmasked));
    write_export("walls.c");
    EXPECT_EQ(read_file("walls.h").find("MASK"), std::string::npos);

    const std::string one =
        "; vistrel masks of sprites90.txt\r\nDOOR\r\nDEFB 1,0,0,0\r\n"
        "DEFB 128+0,0, 1,0,0,0,0,0,0,0, 1,0,0,0,0,0,0,0\r\n\r\n"
        "DOOR_MASK\r\nDEFB 1,0,0,0\r\nDEFB 128+0,1, 1,0,0,0,0,0,0,0, 1,0,0,0,0,0,0,0\r\n\r\n"
        "; 2 views\r\n";
    testing::temp_dir other;
    write_file("sprites90.txt",
               "DOOR\r\nDEFB 1\r\nDEFB 128+0,0, 1,0,0,0,0,0,0,0\r\n\r\nDOOR_MASK\r\nDEFB 1\r\n"
               "DEFB 128+0,1, 1,0,0,0,0,0,0,0\r\n\r\n" +
                   testing::trailer(22));
    write_file("sprites90.masks", one);
    EXPECT_NO_THROW(write_export("walls.bin", true, mask_layout::interleaved));
    try {
        write_export("walls.c", true, mask_layout::apart);
        ADD_FAILURE() << "no error";
    } catch (const error& failure) {
        EXPECT_EQ(
            testing::worded(failure),
            "walls.c: the label DOOR_MASK of sprites90.txt is the name of the masks of DOOR; give "
            "the listings other labels (--label-prefix) or interleave the masks");
    }
    EXPECT_FALSE(fs::exists("walls.c"));
}

// The screen that the draw routine leaves when it draws the view's records on a cleared
// screen, on the emulated Z80.
std::string drawn_screen(const listed_view& view, bool attributes) {
    constexpr uint16_t routine_address = 0xF000, sentinel = 0xEFFF, records = 0x8000;
    z80_machine machine;
    auto& memory = machine.memory();
    std::fill(memory.begin() + 0x4000, memory.begin() + 0x5800, uint8_t{0});
    std::fill(memory.begin() + 0x5800, memory.begin() + 0x5B00, uint8_t{0x38});
    const draw_routine& routine = assembled_draw_routine(attributes, false);
    machine.load(routine_address, routine.code);
    machine.load(records, view.records);
    memory[sentinel] = 0x76;  // HALT
    machine.set(reg::sp, 0xFF00);
    machine.set(reg::hl, records);
    machine.set(reg::bc, static_cast<uint16_t>(view.count));
    machine.allow_writes(0x4000, 0x5AFF);
    machine.allow_writes(0xFEFC, 0xFEFF);
    const auto run = machine.call(routine_address + routine.draw_records, sentinel, 10'000'000);
    EXPECT_TRUE(run.halted);
    EXPECT_TRUE(machine.stray_writes().empty());
    return std::string(memory.begin() + 0x4000, memory.begin() + 0x5B00);
}

TEST(export_screens, every_screen_file_is_the_screen_that_the_draw_routine_leaves) {
    for (const listing_case& c : listing_cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        const std::vector<folder_listing> listings = write_listings(c);
        fs::create_directory("screens");
        write_export_files(screen_export("screens/", listings));
        std::size_t views = 0;
        for (const folder_listing& l : listings) {
            for (const listed_view& view : l.views.views) {
                ++views;
                const std::string scr = read_file("screens/" + view.label + ".scr");
                ASSERT_EQ(scr.size(), 6912u) << view.label;
                EXPECT_TRUE(scr == drawn_screen(view, c.attributes)) << view.label;
                if (c.attributes) {
                    const auto value = static_cast<char>(c.attribute_value);
                    for (std::size_t at = 0; at < view.records.size(); at += 11)
                        EXPECT_EQ(scr[6144 + 32 * (view.records[at] & 31) + view.records[at + 1]],
                                  value);
                }
            }
        }
        EXPECT_EQ(static_cast<std::size_t>(
                      std::distance(fs::directory_iterator("screens"), fs::directory_iterator())),
                  views);
    }
}

// With masks, each view's screen file is joined by LABEL.mask.scr, its masks drawn so.
TEST(export_screens, with_masks_a_screen_file_of_each_views_masks_joins_its_own) {
    testing::temp_dir dir;
    const listing_case& c = listing_cases[1];
    const std::vector<folder_listing> listings = write_listings(c, true);
    fs::create_directory("screens");
    write_export_files(screen_export("screens/", listings));
    std::size_t views = 0;
    for (const char* name : c.listings)
        for (const stated_view& v : stated_masks(mask_file_name(name))) {
            SCOPED_TRACE(v.label);
            ++views;
            std::string expected(6144, '\0');
            expected += std::string(768, '\x38');
            for (std::size_t k = 0; k < v.lines.size(); ++k) {
                const stated_record r = record_of(v, k);
                for (int line = 0; line < 8; ++line)
                    expected[display_offset(r.bytes[0] & 31, line, r.bytes[1])] =
                        static_cast<char>(r.mask[static_cast<std::size_t>(line)]);
            }
            EXPECT_TRUE(read_file("screens/" + v.label + ".mask.scr") == expected);
            EXPECT_TRUE(fs::exists("screens/" + v.label + ".scr"));
        }
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(fs::directory_iterator("screens"), fs::directory_iterator())),
              2 * views);
}

TEST(attribute_value, reaches_the_reader_and_the_snapshot_in_every_record) {
    for (const listing_case& c : listing_cases) {
        if (!c.attributes) continue;
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        const std::vector<folder_listing> listings = write_listings(c);
        std::size_t records = 0;
        for (const folder_listing& l : listings) {
            ASSERT_EQ(l.views.record_size, 11);
            for (const listed_view& view : l.views.views)
                for (std::size_t at = 0; at < view.records.size(); at += 11, ++records)
                    ASSERT_EQ(view.records[at + 2], c.attribute_value) << view.label;
        }
        ASSERT_GT(records, 0u);
        // The snapshot's program holds every view as the listing has it: its 16-bit count,
        // then its records, the attribute byte in each.
        const spectrum_program program = build_spectrum_program(views_of(listings));
        for (const folder_listing& l : listings) {
            for (const listed_view& view : l.views.views) {
                std::vector<uint8_t> held = {static_cast<uint8_t>(view.count & 0xFF),
                                             static_cast<uint8_t>(view.count >> 8)};
                held.insert(held.end(), view.records.begin(), view.records.end());
                EXPECT_NE(std::search(program.bytes.begin(), program.bytes.end(), held.begin(),
                                      held.end()),
                          program.bytes.end())
                    << view.label;
            }
        }
    }
}

TEST(export_command, refuses_what_it_cannot_export_with_a_message_and_writes_nothing) {
    const std::string one_view = "V\r\nDEFB 1\r\nDEFB 128+0,0, 1,2,3,4,5,6,7,8\r\n\r\n" +
                                 std::string(trailer_opening) + "11" +
                                 std::string(trailer_closing) + "\r\n";
    const std::string with_attribute = "W\r\nDEFB 1\r\nDEFB 128+0,0,7, 1,2,3,4,5,6,7,8\r\n\r\n" +
                                       std::string(trailer_opening) + "12" +
                                       std::string(trailer_closing) + "\r\n";
    const std::string no_view =
        std::string(trailer_opening) + "0" + std::string(trailer_closing) + "\r\n";
    std::string keyword = one_view;
    keyword.replace(0, 1, "int");
    struct case_ {
        std::string source, sprites90;  // the listings written, "" for none
        const char* file;
        std::string message;  // its start
    };
    const std::vector<case_> cases = {
        {"", "", "views.c",
         "no listing in the folder: source.txt, sprites90.txt and sprites45.txt"},
        {one_view, "", "views.txt",
         "views.txt: the file name must end in .c or .bin, or in / for a screen"},
        {one_view, "", "views", "views: the file name must end in .c or .bin"},
        {one_view, "", "screens", "screens: the file name must end in .c or .bin"},
        {"V\r\nDEFW 1\r\n", "", "views.bin", "source.txt: line 2: "},
        {no_view, no_view, "screens/", "source.txt and sprites90.txt list no view to export"},
        {one_view, with_attribute, "views.c",
         "views.c: the records of source.txt have 10 bytes and those of sprites90.txt 11"},
        {one_view, with_attribute, "views.bin",
         "views.bin: the records of source.txt have 10 bytes"},
        {one_view, one_view, "screens/",
         "screens/: the label V stands in both source.txt and sprites90.txt"},
        {one_view, one_view, "views.bin", "views.bin: the label V stands in both"},
        {keyword, "", "views.c", "views.c: the label int of source.txt cannot name a C array"},
        {one_view, "", "V.c", "V.c: the label V of source.txt is a name that V.h takes"},
        {one_view, "", "9lives.c",
         "9lives.c: the name '9lives' cannot name the table of a C export"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.file);
        testing::temp_dir dir;
        if (!c.source.empty()) write_file("source.txt", c.source);
        if (!c.sprites90.empty()) write_file("sprites90.txt", c.sprites90);
        // Files of an earlier export are there before and stay as they were.
        for (const char* old : {"views.c", "views.h", "views.bin", "views.sym"})
            write_file(old, "old");
        const auto before = std::distance(fs::directory_iterator("."), fs::directory_iterator());
        std::string message;
        try {
            write_export(c.file);
        } catch (const error& failure) {
            message = testing::worded(failure);
        }
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        for (const char* old : {"views.c", "views.h", "views.bin", "views.sym"})
            EXPECT_EQ(read_file(old), "old") << old;
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), before)
            << "no other file, no folder";
    }
}

TEST(export_command, writes_each_form_by_its_ending_beside_the_name_given) {
    testing::temp_dir dir;
    write_listings(listing_cases[1]);
    fs::create_directory("out");
    for (const char* file : {"out/Walls.C", "out/walls.BIN", "out/screens/", "out/screens//"})
        write_export(file);
    for (const char* made : {"out/Walls.C", "out/Walls.h", "out/walls.BIN", "out/walls.sym",
                             "out/screens/SOURCE.scr", "out/screens/S901L1.scr"})
        EXPECT_TRUE(fs::is_regular_file(made)) << made;
    EXPECT_NE(
        read_file("out/Walls.h").find("extern const unsigned char *const Walls[WALLS_COUNT];"),
        std::string::npos);
}

// The first fenced block of docs/spectrum.md that holds `marker`, without its fences.
std::string documented_block(const std::string& marker) {
    std::istringstream doc(read_file(fs::path(VISTREL_SOURCE_DIR) / "docs" / "spectrum.md"));
    std::string block, line;
    bool inside = false;
    while (std::getline(doc, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside && block.find(marker) != std::string::npos) return block;
            inside = !inside;
            block.clear();
        } else if (inside) {
            block += line + "\n";
        }
    }
    ADD_FAILURE() << "docs/spectrum.md has no block with " << marker;
    return "";
}

// A program linked by SDCC: its bytes from Intel HEX in a 64K memory, and its symbols (.noi).
struct linked_program {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536, 0);
    uint32_t top = 0;  // the address after the highest byte
    std::map<std::string, uint16_t> symbols;
};

linked_program read_linked_program(const std::string& stem) {
    linked_program program;
    std::istringstream hex(read_file(stem + ".ihx"));
    for (std::string line; std::getline(hex, line);) {
        if (line.size() < 11 || line[0] != ':') continue;
        auto byte = [&](std::size_t at) {
            return std::stoul(line.substr(1 + 2 * at, 2), nullptr, 16);
        };
        const std::size_t count = byte(0);
        const uint32_t address = static_cast<uint32_t>(byte(1) << 8 | byte(2));
        if (byte(3) != 0) continue;  // only data records
        for (std::size_t i = 0; i < count; ++i)
            program.memory[(address + i) & 0xFFFF] = static_cast<uint8_t>(byte(4 + i));
        program.top = std::max(program.top, static_cast<uint32_t>(address + count));
    }
    std::istringstream noi(read_file(stem + ".noi"));
    for (std::string def, name, value; noi >> def >> name >> value;)
        if (def == "DEF" && name[0] == '_')
            program.symbols[name.substr(1)] = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
    return program;
}

TEST(export_c, the_documented_c_route_draws_every_view_as_its_screen_file) {
    const std::string game = documented_block("void draw_view(");
    ASSERT_FALSE(game.empty());
    for (const listing_case& c : listing_cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        const std::vector<folder_listing> listings = write_listings(c);
        write_export_files(c_export("walls.c", listings));
        fs::create_directory("screens");
        write_export_files(screen_export("screens/", listings));
        write_file("game.c", game);
        ASSERT_TRUE(compiles_with_sdcc("walls.c"));
        ASSERT_TRUE(compiles_with_sdcc("game.c"));
        const std::string link = std::string(SDCC) +
                                 " -mz80 --no-std-crt0 --code-loc 0x8000 --data-loc 0xF000 -o "
                                 "game.ihx game.rel walls.rel > sdcc.log 2>&1";
        ASSERT_EQ(std::system(link.c_str()), 0) << read_file("sdcc.log");
        const linked_program program = read_linked_program("game");
        ASSERT_LT(program.top, 0xF000u) << "the program stays below its data";
        for (const folder_listing& l : listings) {
            for (const listed_view& view : l.views.views) {
                SCOPED_TRACE(view.label);
                z80_machine machine;
                std::copy(program.memory.begin(), program.memory.end(), machine.memory().begin());
                std::fill(machine.memory().begin() + 0x4000, machine.memory().begin() + 0x5800,
                          uint8_t{0});
                std::fill(machine.memory().begin() + 0x5800, machine.memory().begin() + 0x5B00,
                          uint8_t{0x38});
                machine.memory()[0xFF10] = 0x76;  // HALT
                machine.set(reg::sp, 0xFF00);
                machine.set(reg::hl, program.symbols.at(view.label));
                const auto run = machine.call(program.symbols.at("draw_view"), 0xFF10, 100'000'000);
                ASSERT_TRUE(run.halted);
                const std::string scr = read_file("screens/" + view.label + ".scr");
                EXPECT_TRUE(
                    std::equal(scr.begin(), scr.end(), machine.memory().begin() + 0x4000,
                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
            }
        }
    }
}

// The screen of the documented background: every other pixel, each pixel line the other way
// round from the one above.
std::string documented_background() {
    std::string screen(6912, '\0');
    for (int row = 0; row < 24; ++row)
        for (int line = 0; line < 8; ++line)
            for (int column = 0; column < 32; ++column)
                screen[display_offset(row, line, column)] = (line & 1) == 0 ? '\x55' : '\xAA';
    return screen;
}

// What a masked view leaves over `screen`, worked out from its stated masks.
void draw_stated(std::string& screen, const stated_view& v) {
    for (std::size_t k = 0; k < v.lines.size(); ++k) {
        const stated_record r = record_of(v, k);
        const std::size_t header = r.bytes.size() - 8;
        for (int line = 0; line < 8; ++line) {
            char& byte = screen[display_offset(r.bytes[0] & 31, line, r.bytes[1])];
            byte = static_cast<char>(
                (static_cast<uint8_t>(byte) & ~r.mask[static_cast<std::size_t>(line)]) |
                r.bytes[header + static_cast<std::size_t>(line)]);
        }
        if (header == 3)
            screen[attribute_offset(r.bytes[0] & 31, r.bytes[1])] = static_cast<char>(r.bytes[2]);
    }
}

// The documented masked program, as its command line makes walls.bin: on the emulated Z80 and
// in Fuse it leaves the background wherever the view's faces do not stand, and the view's
// pixels, ink and paper, wherever they do.
TEST(export_masks, the_documented_program_draws_a_view_over_a_background_through_its_mask) {
    testing::temp_dir dir;
    const std::string program = documented_block("jp draw_masked_records  ;");
    ASSERT_FALSE(program.empty());
    const auto run = testing::run_vistrel(
        {"--quiet", "--masks", "--faces", "front,side", "--width-levels", "1", "--depth-levels",
         "3", "import", sample_face.string(), "series90", "export", "views.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    write_file("game.asm", program);
    // Called, and then held on a HALT with the interrupts off, for the emulators to show.
    write_file("held.asm",
               "        ORG 32000\n        call 32768\n        di\n        halt\n"
               "        INCLUDE \"game.asm\"\n");
    const std::string assemble = std::string(PASMO) +
                                 " -I " VISTREL_SOURCE_DIR
                                 "/zx --bin held.asm held.bin > pasmo.log 2>&1";
    ASSERT_EQ(std::system(assemble.c_str()), 0) << read_file("pasmo.log");
    const std::string binary = read_file("held.bin");
    ASSERT_LT(32000 + binary.size(), 65536u);

    std::string expected = documented_background();
    std::fill(expected.begin() + 6144, expected.end(), '\x38');
    const std::vector<stated_view> stated = stated_masks("sprites90.masks");
    const auto view = std::find_if(stated.begin(), stated.end(),
                                   [](const stated_view& v) { return v.label == "S902F0"; });
    ASSERT_NE(view, stated.end());
    EXPECT_GT(view->inkless, 0);
    draw_stated(expected, *view);
    int background_kept = 0, covered = 0;
    for (std::size_t i = 0; i < 6144; ++i) {
        background_kept += expected[i] == documented_background()[i];
        covered += expected[i] != documented_background()[i];
    }
    EXPECT_GT(background_kept, 5000);
    EXPECT_GT(covered, 300);

    z80_machine machine;
    machine.load(32000, std::vector<uint8_t>(binary.begin(), binary.end()));
    std::fill(machine.memory().begin() + 0x5800, machine.memory().begin() + 0x5B00, uint8_t{0x38});
    machine.memory()[0xFF10] = 0x76;  // HALT
    machine.set(reg::sp, 0xFF00);
    ASSERT_TRUE(machine.call(32768, 0xFF10, 10'000'000).halted);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), machine.memory().begin() + 0x4000,
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));

    if (!testing::fuse_available()) {
        GTEST_SKIP() << "fuse-sdl, fmfconv or the free 48K ROM is missing";
    }
    const std::vector<uint8_t> snapshot =
        z80_file_bytes({32000, 32000, std::vector<uint8_t>(binary.begin(), binary.end())});
    write_file("masked.z80", std::string(snapshot.begin(), snapshot.end()));
    const std::vector<std::string> frames =
        testing::fuse_frames(testing::free_rom(), {"--snapshot", "masked.z80"}, 10);
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_TRUE(frames.back() == expected);
}

// The documented C routine, compiled by SDCC with the masked C export and run on the emulated
// Z80 over the background, draws every view as the masks state it, in both record sizes.
TEST(export_masks, the_documented_c_routine_draws_every_view_through_its_mask) {
    const std::string game = documented_block("void draw_masked_view(");
    ASSERT_FALSE(game.empty());
    for (const listing_case& c : {listing_cases[1], listing_cases[4]}) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        write_export_files(c_export("walls.c", write_listings(c, true)));
        write_file("game.c", game);
        ASSERT_TRUE(compiles_with_sdcc("walls.c"));
        ASSERT_TRUE(compiles_with_sdcc("game.c"));
        const std::string link = std::string(SDCC) +
                                 " -mz80 --no-std-crt0 --code-loc 0x6000 --data-loc 0xF000 -o "
                                 "game.ihx game.rel walls.rel > sdcc.log 2>&1";
        ASSERT_EQ(std::system(link.c_str()), 0) << read_file("sdcc.log");
        const linked_program program = read_linked_program("game");
        ASSERT_LT(program.top, 0xF000u) << "the program stays below its data";
        for (const char* name : c.listings)
            for (const stated_view& v : stated_masks(mask_file_name(name))) {
                SCOPED_TRACE(v.label);
                std::string expected = documented_background();
                std::fill(expected.begin() + 6144, expected.end(), '\x38');
                z80_machine machine;
                std::copy(program.memory.begin(), program.memory.end(), machine.memory().begin());
                std::copy(expected.begin(), expected.end(), machine.memory().begin() + 0x4000);
                draw_stated(expected, v);
                machine.memory()[0xFF10] = 0x76;  // HALT
                machine.set(reg::sp, 0xFF00);
                machine.set(reg::hl, program.symbols.at(v.label));
                const auto run =
                    machine.call(program.symbols.at("draw_masked_view"), 0xFF10, 100'000'000);
                ASSERT_TRUE(run.halted);
                EXPECT_TRUE(
                    std::equal(expected.begin(), expected.end(), machine.memory().begin() + 0x4000,
                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
            }
    }
}

// The documented program of two faces, each listed with its prefix: it assembles and draws a
// view of each over the other. Without the prefixes the labels would be defined twice.
TEST(label_prefix, the_documented_program_of_two_faces_draws_a_view_of_each) {
    testing::temp_dir dir;
    const std::string program = documented_block("INCLUDE \"doors/sprites90.txt\"");
    ASSERT_FALSE(program.empty());
    struct face {
        const char* folder;
        const char* prefix;
        const char* faces;
        const char* view;
    };
    const face faces[] = {{"bricks", "brick_", "side", "brick_S902L1"},
                          {"doors", "door_", "front", "door_S903F0"}};
    for (const face& f : faces) {
        fs::create_directory(f.folder);
        fs::current_path(f.folder);
        settings_record settings(',');
        silent_progress progress;
        const std::unique_ptr<engine> e = make_engine(settings, progress, ',');
        for (const face_kind_choice& kind : face_kind_choices)
            settings.set_checked(kind.flag, std::string(f.faces) == kind.word);
        e->listing.label_prefix = f.prefix;
        import_face(*e, sample_face.string());
        straight_series(*e);
        fs::current_path("..");
    }
    const std::string assemble = std::string(PASMO) +
                                 " -I " VISTREL_SOURCE_DIR
                                 "/zx --bin game.asm game.bin > pasmo.log 2>&1";
    write_file("game.asm", program);
    ASSERT_EQ(std::system(assemble.c_str()), 0) << read_file("pasmo.log");
    const std::string binary = read_file("game.bin");

    // The screen of both views, the second ORed over the first.
    std::string expected(6912, '\0');
    for (const face& f : faces) {
        const listing listed = read_listing(std::string(f.folder) + "/sprites90.txt");
        const listed_view* view = nullptr;
        for (const listed_view& v : listed.views)
            if (v.label == f.view) view = &v;
        ASSERT_NE(view, nullptr) << f.view;
        ASSERT_LT(view->count, 256) << f.view << ": a view that draw_view draws whole";
        const std::string drawn = drawn_screen(*view, false);
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<char>(i < 6144 ? expected[i] | drawn[i] : drawn[i]);
    }
    z80_machine machine;
    machine.load(40000, std::vector<uint8_t>(binary.begin(), binary.end()));
    std::fill(machine.memory().begin() + 0x5800, machine.memory().begin() + 0x5B00, uint8_t{0x38});
    machine.memory()[0xFF10] = 0x76;  // HALT
    machine.set(reg::sp, 0xFF00);
    ASSERT_TRUE(machine.call(40000, 0xFF10, 10'000'000).halted);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), machine.memory().begin() + 0x4000,
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));

    // The same listings without their prefixes cannot go into one program.
    for (const face& f : faces) {
        std::string text = read_file(std::string(f.folder) + "/sprites90.txt");
        for (std::size_t at; (at = text.find(f.prefix)) != std::string::npos;)
            text.erase(at, std::string(f.prefix).size());
        write_file(std::string(f.folder) + "/sprites90.txt", text);
    }
    std::string plain = program;
    for (const char* prefix : {"brick_", "door_"})
        for (std::size_t at; (at = plain.find(prefix)) != std::string::npos;)
            plain.erase(at, std::string(prefix).size());
    write_file("game.asm", plain);
    EXPECT_NE(std::system(assemble.c_str()), 0);
    EXPECT_NE(read_file("pasmo.log").find("previously defined"), std::string::npos)
        << read_file("pasmo.log");
}

}  // namespace
}  // namespace vistrel
