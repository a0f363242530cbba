// SPDX-License-Identifier: GPL-3.0-or-later
#include "zx/spectrum_program.h"

#include <gtest/gtest.h>
#include <libspectrum.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "screen/listing.h"
#include "support/engine_fixture.h"
#include "support/samples.h"
#include "support/spectrum_screens.h"
#include "views/commands.h"
#include "zx/draw_routine.h"
#include "zx/snapshot_command.h"
#include "zx/spectrum_screen.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

using testing::held_screens;
using testing::listed_screens;
using testing::read_file;
using testing::z80_machine;
using reg = z80_machine::reg;

// A 48K Spectrum as the viewer sees it: the ROM area holds zeros (the viewer needs none) and
// ignores writes, a key of the keyboard at port FEh is held during the frames that `key_down`
// marks, and the frame interrupt comes at the end of every frame of 69,888 T-states.
struct spectrum_48 {
    spectrum_48() {
        machine.protect_rom();
        machine.set_interrupt_period(frame_t_states, frame_t_states);
        machine.set_port_reader([this](uint16_t port) -> uint8_t {
            const int64_t frame = machine.t_states() / frame_t_states;
            const bool down = frame < static_cast<int64_t>(key_down.size()) && key_down[frame];
            return (port & 1) == 0 && down ? 0xFE : 0xFF;  // one key of a half row
        });
    }

    // Runs `count` frames and returns the screen (display file and attributes) at the end of
    // each, just before its interrupt.
    std::vector<std::string> run_frames(int count) {
        std::vector<std::string> frames;
        for (int frame = 1; frame <= count; ++frame) {
            machine.run(frame * frame_t_states - machine.t_states(), false);
            frames.emplace_back(reinterpret_cast<const char*>(machine.memory().data() + 0x4000),
                                6912);
        }
        return frames;
    }

    z80_machine machine;
    std::vector<bool> key_down;  // by frame
};

struct snap_deleter {
    void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};

// Loads a snapshot file through libspectrum and starts the machine from its registers.
void load_snapshot(spectrum_48& machine, const std::string& file) {
    const std::string bytes = read_file(file);
    ASSERT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE);
    std::unique_ptr<libspectrum_snap, snap_deleter> snap(libspectrum_snap_alloc());
    ASSERT_EQ(
        libspectrum_snap_read(snap.get(), reinterpret_cast<const libspectrum_byte*>(bytes.data()),
                              bytes.size(), LIBSPECTRUM_ID_UNKNOWN, file.c_str()),
        LIBSPECTRUM_ERROR_NONE);
    ASSERT_EQ(libspectrum_snap_machine(snap.get()), LIBSPECTRUM_MACHINE_48);
    const int pages[3] = {5, 2, 0};
    for (int i = 0; i < 3; ++i)
        std::memcpy(machine.machine.memory().data() + 0x4000 * (i + 1),
                    libspectrum_snap_pages(snap.get(), pages[i]), 0x4000);
    machine.machine.set(reg::pc, libspectrum_snap_pc(snap.get()));
    machine.machine.set(reg::sp, libspectrum_snap_sp(snap.get()));
    machine.machine.set(reg::i, libspectrum_snap_i(snap.get()));
    machine.machine.set(reg::im, static_cast<uint16_t>(libspectrum_snap_im(snap.get())));
    machine.machine.set(reg::iff1, static_cast<uint16_t>(libspectrum_snap_iff1(snap.get())));
    machine.machine.set(reg::iff2, static_cast<uint16_t>(libspectrum_snap_iff2(snap.get())));
    EXPECT_EQ(libspectrum_snap_out_ula(snap.get()) & 7, 7) << "white border";
}

// The blocks of a tape file as libspectrum reads them (flag byte, data, checksum).
std::vector<std::string> tape_blocks(const std::string& file) {
    const std::string bytes = read_file(file);
    EXPECT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE);
    libspectrum_tape* tape = libspectrum_tape_alloc();
    std::vector<std::string> blocks;
    if (libspectrum_tape_read(tape, reinterpret_cast<const libspectrum_byte*>(bytes.data()),
                              bytes.size(), LIBSPECTRUM_ID_UNKNOWN,
                              file.c_str()) == LIBSPECTRUM_ERROR_NONE) {
        libspectrum_tape_iterator it;
        for (libspectrum_tape_block* b = libspectrum_tape_iterator_init(&it, tape); b;
             b = libspectrum_tape_iterator_next(&it)) {
            EXPECT_EQ(libspectrum_tape_block_type(b), LIBSPECTRUM_TAPE_BLOCK_ROM);
            blocks.emplace_back(reinterpret_cast<const char*>(libspectrum_tape_block_data(b)),
                                libspectrum_tape_block_data_length(b));
        }
    }
    libspectrum_tape_free(tape);
    return blocks;
}

int word_at(const std::string& bytes, std::size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

class spectrum_program_test : public testing::engine_test {
  protected:
    // A small face through the source view and a straight series of two depths.
    std::vector<std::string> make_listings(bool source_attributes, bool series_attributes) {
        write_rectangle(20, 30, 150, 160);
        set_faces(true, true, false, false);
        set_edit(text_setting::depth_levels, "2");
        set_edit(text_setting::width_levels, "1");
        settings.set_checked(flag_setting::attribute_byte, source_attributes);
        source_view(*e);
        settings.set_checked(flag_setting::attribute_byte, series_attributes);
        straight_series(*e);
        return {source_listing_name, straight_listing_name};
    }
    static int frames_for(std::size_t views) { return static_cast<int>(views + 2) * 30; }
};

struct snapshot_case {
    const char* file;
    bool source_attributes, series_attributes;
    const char* name;
    friend void PrintTo(const snapshot_case& c, std::ostream* out) { *out << c.name; }
};

class snapshot_runs : public spectrum_program_test,
                      public ::testing::WithParamInterface<snapshot_case> {};

TEST_P(snapshot_runs, every_view_is_held_on_screen_in_listing_order_then_again) {
    const snapshot_case c = GetParam();
    const std::vector<std::string> expected =
        listed_screens(make_listings(c.source_attributes, c.series_attributes));
    ASSERT_GE(expected.size(), 3u);
    write_snapshot(c.file);

    spectrum_48 machine;
    load_snapshot(machine, c.file);
    const std::vector<std::string> held =
        held_screens(machine.run_frames(frames_for(expected.size())), 20);
    ASSERT_GE(held.size(), expected.size() + 1);
    for (std::size_t v = 0; v < expected.size(); ++v)
        EXPECT_TRUE(held[v] == expected[v]) << "view " << v;
    EXPECT_TRUE(held[expected.size()] == expected[0]) << "the first view again";
}

INSTANTIATE_TEST_SUITE_P(
    formats, snapshot_runs,
    ::testing::Values(snapshot_case{"views.z80", false, false, "z80"},
                      snapshot_case{"views.sna", false, false, "sna"},
                      snapshot_case{"views.z80", true, true, "z80_with_attributes"},
                      snapshot_case{"views.sna", false, true,
                                    "sna_with_attributes_in_one_listing"}),
    [](const ::testing::TestParamInfo<snapshot_case>& info) { return info.param.name; });

TEST_F(spectrum_program_test, a_key_press_ends_the_hold_and_a_held_key_only_once) {
    const std::vector<std::string> expected = listed_screens(make_listings(false, false));
    write_snapshot("views.z80");
    spectrum_48 machine;
    load_snapshot(machine, "views.z80");
    // The first view is on screen from about frame 4; the key goes down at frame 10 and stays
    // down for 40 frames, longer than the second view's hold.
    machine.key_down.assign(50, false);
    for (int f = 10; f < 50; ++f) machine.key_down[f] = true;
    const std::vector<std::string> frames = machine.run_frames(90);
    EXPECT_TRUE(frames[9] == expected[0]);
    EXPECT_TRUE(frames[24] == expected[1]) << "the next view follows the key";
    const std::vector<std::string> held = held_screens(frames, 20);
    ASSERT_GE(held.size(), 2u);
    EXPECT_TRUE(held[0] == expected[1]) << "the held key does not skip the second view";
    EXPECT_TRUE(held[1] == expected[2]);
}

TEST_F(spectrum_program_test, tape_holds_a_basic_loader_and_the_snapshot_code) {
    make_listings(false, true);
    write_snapshot("views.tap");
    write_snapshot("views.z80");
    const std::vector<std::string> blocks = tape_blocks("views.tap");
    ASSERT_EQ(blocks.size(), 4u);

    // 10 CLEAR 32767: LOAD "" CODE : RANDOMIZE USR 32768, tokenised, numbers with their
    // five-byte forms: the views fit above the viewer at 32768.
    const std::string basic_line = std::string(
                                       "\xFD"
                                       "32767\x0E\0\0\xFF\x7F\0",
                                       12) +
                                   ":\xEF\"\"\xAF:\xF9\xC0" +
                                   std::string("32768\x0E\0\0\x00\x80\0\x0D", 12);
    const std::string program =
        std::string("\0\x0A", 2) + static_cast<char>(basic_line.size()) + '\0' + basic_line;
    const std::string& header = blocks[0];
    ASSERT_EQ(header.size(), 19u);
    EXPECT_EQ(header[0], '\0') << "header flag";
    EXPECT_EQ(header[1], '\0') << "a program";
    EXPECT_EQ(word_at(header, 12), static_cast<int>(program.size()));
    EXPECT_EQ(word_at(header, 14), 10) << "runs from line 10";
    EXPECT_EQ(word_at(header, 16), static_cast<int>(program.size())) << "no variables";
    EXPECT_EQ(blocks[1], '\xFF' + program + blocks[1].back());

    const std::string& code_header = blocks[2];
    ASSERT_EQ(code_header.size(), 19u);
    EXPECT_EQ(code_header[1], '\3') << "bytes";
    const int length = word_at(code_header, 12);
    EXPECT_EQ(word_at(code_header, 14), viewer_origin);
    ASSERT_EQ(blocks[3].size(), static_cast<std::size_t>(length) + 2);
    for (const std::string& block : blocks) {
        char checksum = 0;
        for (char b : block) checksum ^= b;
        EXPECT_EQ(checksum, 0) << "checksum";
    }

    spectrum_48 snapshot;
    load_snapshot(snapshot, "views.z80");
    EXPECT_EQ(
        blocks[3].substr(1, length),
        std::string(reinterpret_cast<const char*>(snapshot.machine.memory().data() + viewer_origin),
                    length));
}

TEST_F(spectrum_program_test, tape_code_runs_from_its_usr_address) {
    const std::vector<std::string> expected = listed_screens(make_listings(true, false));
    write_snapshot("views.tap");
    const std::string code = tape_blocks("views.tap").at(3);
    spectrum_48 machine;
    machine.machine.load(viewer_origin, std::vector<uint8_t>(code.begin() + 1, code.end() - 1));
    // As BASIC leaves them for USR: interrupt mode 1, enabled, its stack below RAMTOP.
    machine.machine.set(reg::pc, viewer_origin);
    machine.machine.set(reg::sp, viewer_origin - 2);
    machine.machine.set(reg::im, 1);
    machine.machine.set(reg::iff1, 1);
    machine.machine.set(reg::iff2, 1);
    const std::vector<std::string> held =
        held_screens(machine.run_frames(frames_for(expected.size())), 20);
    ASSERT_GE(held.size(), expected.size());
    for (std::size_t v = 0; v < expected.size(); ++v)
        EXPECT_TRUE(held[v] == expected[v]) << "view " << v;
}

// A view of `records` records of 10 bytes, cells taken in turn, each cell's bytes the same in
// every record that lands on it.
listed_view view_of(const std::string& label, int records, int seed) {
    listed_view view{label, records, {}, {}};
    for (int k = 0; k < records; ++k) {
        const int cell = (k + seed) % 768;
        view.records.insert(view.records.end(), {static_cast<uint8_t>(128 + cell / 32),
                                                 static_cast<uint8_t>(cell % 32)});
        for (int p = 0; p < 8; ++p)
            view.records.push_back(static_cast<uint8_t>(cell * 7 + p * 31 + seed));
    }
    return view;
}

// The room for views: above the viewer (with the view table) and below it.
std::size_t room_above() {
    return views_end - viewer_origin - (build_spectrum_program({}).bytes.size() - 4);
}
constexpr std::size_t room_below = viewer_origin - views_below;

TEST(spectrum_program, views_go_above_the_viewer_and_below_it_only_when_they_do_not_fit_above) {
    const std::size_t above = room_above() - 4;  // less the table
    listing l;
    l.record_size = 10;
    // Two views that fill the room above exactly, as many as fit whole.
    const int first = static_cast<int>((above - 8) / 10 / 2);
    const int second = static_cast<int>((above - 8 - 4 - 10 * first) / 10);
    l.views = {view_of("A", first, 0), view_of("B", second, 1)};
    spectrum_program program = build_spectrum_program({l});
    EXPECT_EQ(program.origin, viewer_origin);
    EXPECT_EQ(program.start, viewer_origin);
    EXPECT_GE(viewer_origin + program.bytes.size(), views_end - 9u);
    EXPECT_LE(viewer_origin + program.bytes.size(), std::size_t{views_end});

    // A third goes below the viewer, and a fourth small enough for what is left above stays
    // there; the first view's address opens the table.
    l.views.push_back(view_of("C", 700, 2));
    program = build_spectrum_program({l});
    EXPECT_EQ(program.origin, viewer_origin - (4 + 7000));
    EXPECT_EQ(program.start, viewer_origin);

    // Too much in all, or a view that fits neither room.
    l.views.push_back(view_of("D", static_cast<int>(room_below / 10), 3));
    try {
        build_spectrum_program({l});
        FAIL() << "no error";
    } catch (const error& failure) {
        const std::size_t needed =
            4 + 4 + 10 * first + 4 + 10 * second + 4 + 7000 + 4 + room_below / 10 * 10;
        EXPECT_EQ(failure.message(),
                  "the views need " + std::to_string(needed) + " bytes, but only " +
                      std::to_string(room_above() + room_below) +
                      " are free: " + std::to_string(room_above()) + " above the viewer and " +
                      std::to_string(room_below) + " below it");
    }
    l.views = {view_of("A", 2000, 0), view_of("E", 2000, 1)};
    try {
        build_spectrum_program({l});
        FAIL() << "no error";
    } catch (const error& failure) {
        EXPECT_EQ(failure.message(),
                  "the views need 40012 bytes, but each view whole does not fit in the room that "
                  "the others leave of the " +
                      std::to_string(room_above()) + " above the viewer and " +
                      std::to_string(room_below) + " below it");
    }
}

// The screen that a view leaves on the viewer's white screen.
std::string screen_of(const listed_view& view) {
    std::string screen(6144, '\0');
    screen += std::string(768, static_cast<char>(clear_screen_attribute));
    for (std::size_t at = 0; at < view.records.size(); at += 10) {
        const int row = view.records[at] & 31, col = view.records[at + 1];
        for (int line = 0; line < 8; ++line)
            screen[static_cast<std::size_t>(((row & 0x18) | line) << 8 | (row & 7) << 5 | col)] =
                static_cast<char>(view.records[at + 2 + line]);
    }
    return screen;
}

TEST(spectrum_program, views_below_the_viewer_are_shown_in_their_order_among_the_others) {
    listing l;
    l.record_size = 10;
    l.views = {view_of("A", 3000, 0), view_of("B", 500, 1), view_of("C", 20, 2)};
    const spectrum_program program = build_spectrum_program({l});
    ASSERT_LT(program.origin, viewer_origin) << "B lies below the viewer";
    spectrum_48 machine;
    machine.machine.load(program.origin, program.bytes);
    machine.machine.set(reg::pc, program.start);
    const std::vector<std::string> held = held_screens(machine.run_frames(200), 20);
    ASSERT_GE(held.size(), 4u);
    for (std::size_t v = 0; v < 4; ++v)
        EXPECT_TRUE(held[v] == screen_of(l.views[v % 3])) << "view " << v;
}

TEST_F(spectrum_program_test,
       the_380_sprite_view_draws_on_a_48k_within_1_percent_of_the_uncontended_time) {
    import_face(*e, testing::sample_face.string());
    ASSERT_EQ(read_listing(source_listing_name).views.at(0).count, 380);
    write_snapshot("views.z80");
    int64_t took[2] = {0, 0};
    for (bool contended : {false, true}) {
        spectrum_48 machine;
        if (contended) machine.machine.contend_memory();
        load_snapshot(machine, "views.z80");
        ASSERT_TRUE(machine.machine.run_to(viewer_draw_call, 10 * frame_t_states));
        const int64_t called = machine.machine.t_states();
        ASSERT_TRUE(machine.machine.run_to(viewer_draw_call + 3, 10 * frame_t_states));
        took[contended] = machine.machine.t_states() - called;
    }
    // The call, the routine and the one frame interrupt that comes while it draws.
    EXPECT_GE(took[0], 17 + draw_records_t_states(false, false, 380));
    EXPECT_LE(took[1] * 100, took[0] * 101) << took[1] << " T-states against " << took[0];
}

}  // namespace
}  // namespace vistrel
