// SPDX-License-Identifier: GPL-3.0-or-later
// The maze program in the real emulator: Fuse, without a display, with the free 48K ROM.
#include <gtest/gtest.h>
#include <libspectrum.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/assembler.h"
#include "support/engine_fixture.h"
#include "support/fuse.h"
#include "support/png_reader.h"
#include "support/samples.h"
#include "views/commands.h"
#include "views/maze_map.h"
#include "views/maze_picture.h"
#include "views/maze_views.h"
#include "zx/assembled/maze.h"
#include "zx/draw_routine.h"
#include "zx/maze_command.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testing::z80_machine;
using reg = z80_machine::reg;

using testing::sample_face;
using testing::sample_map;

// The pixels of a screen (display file, then attributes) in the Spectrum's colours as the
// maze's PNG shows them, red, green, blue.
std::vector<uint8_t> screen_rgb(const std::string& screen) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto byte = static_cast<uint8_t>(
                screen[((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2) + (x >> 3)]);
            const auto attribute = static_cast<uint8_t>(screen[6144 + (y / 8) * 32 + x / 8]);
            const spectrum_colour c =
                (byte >> (7 - (x & 7)) & 1) ? ink_colour(attribute) : paper_colour(attribute);
            rgb.insert(rgb.end(), {c.red, c.green, c.blue});
        }
    return rgb;
}

// What the PNG of the start view shows; it must read as a 256 x 192 picture.
std::vector<uint8_t> png_rgb(const std::string& file) {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb = testing::read_rgb_png(file, width, height);
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 192u);
    return rgb;
}

// Pixels where the two pictures differ.
int pixels_apart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t k = 0; k < a.size(); ++k) n += a[k] != b[k];
    return n;
}

struct snap_deleter {
    void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};
struct buffer_deleter {
    void operator()(libspectrum_byte* bytes) const { libspectrum_free(bytes); }
};

// A .z80 snapshot of the emulated machine's registers and RAM.
std::string snapshot_of(const z80_machine& m) {
    EXPECT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE);
    std::unique_ptr<libspectrum_snap, snap_deleter> snap(libspectrum_snap_alloc());
    libspectrum_snap* s = snap.get();
    libspectrum_snap_set_machine(s, LIBSPECTRUM_MACHINE_48);
    const int pages[3] = {5, 2, 0};  // 4000h, 8000h, C000h
    for (int i = 0; i < 3; ++i) {
        auto* page = static_cast<libspectrum_byte*>(libspectrum_malloc(0x4000));
        std::memcpy(page, m.memory().data() + 0x4000 * (i + 1), 0x4000);
        libspectrum_snap_set_pages(s, pages[i], page);
    }
    libspectrum_snap_set_a(s, m.get(reg::af) >> 8);
    libspectrum_snap_set_f(s, m.get(reg::af) & 0xFF);
    libspectrum_snap_set_bc(s, m.get(reg::bc));
    libspectrum_snap_set_de(s, m.get(reg::de));
    libspectrum_snap_set_hl(s, m.get(reg::hl));
    libspectrum_snap_set_a_(s, m.get(reg::af_alt) >> 8);
    libspectrum_snap_set_f_(s, m.get(reg::af_alt) & 0xFF);
    libspectrum_snap_set_bc_(s, m.get(reg::bc_alt));
    libspectrum_snap_set_de_(s, m.get(reg::de_alt));
    libspectrum_snap_set_hl_(s, m.get(reg::hl_alt));
    libspectrum_snap_set_ix(s, m.get(reg::ix));
    libspectrum_snap_set_iy(s, m.get(reg::iy));
    libspectrum_snap_set_i(s, static_cast<libspectrum_byte>(m.get(reg::i)));
    libspectrum_snap_set_sp(s, m.get(reg::sp));
    libspectrum_snap_set_pc(s, m.get(reg::pc));
    libspectrum_snap_set_iff1(s, m.get(reg::iff1));
    libspectrum_snap_set_iff2(s, m.get(reg::iff2));
    libspectrum_snap_set_im(s, m.get(reg::im));
    libspectrum_snap_set_out_ula(s, 0x07);
    libspectrum_byte* written = nullptr;
    std::size_t length = 0;
    int flags = 0;
    EXPECT_EQ(libspectrum_snap_write(&written, &length, &flags, s, LIBSPECTRUM_ID_SNAPSHOT_Z80,
                                     nullptr, 0),
              LIBSPECTRUM_ERROR_NONE);
    std::unique_ptr<libspectrum_byte, buffer_deleter> owned(written);
    return std::string(reinterpret_cast<const char*>(written), length);
}

// The free ROM, started on the emulated Z80, with LOAD "" typed at its prompt and entered,
// stopped where the ROM's tape loader begins (LD-BYTES at 0556h): as a user leaves it after
// typing the command, for Fuse to take on with the tape.
std::string typed_load_snapshot(const std::string& rom) {
    // Keys as (half row, bit): ENTER, L, O, A, D, SPACE, and SYMBOL SHIFT with P for '"'.
    struct key {
        int half_row, bit;
    };
    constexpr key enter{6, 0}, symbol_shift{7, 1};
    const std::vector<std::vector<key>> typed = {{enter},
                                                 {{6, 1}},
                                                 {{5, 1}},
                                                 {{1, 0}},
                                                 {{1, 2}},
                                                 {{7, 0}},
                                                 {symbol_shift, {5, 0}},
                                                 {symbol_shift, {5, 0}}};
    std::vector<key> down;

    const std::string rom_bytes = read_file(rom);
    z80_machine m;
    m.load(0, std::span(reinterpret_cast<const uint8_t*>(rom_bytes.data()), rom_bytes.size()));
    m.protect_rom();
    m.set(reg::pc, 0);
    m.set_interrupt_period(frame_t_states);
    m.set_port_reader([&down](uint16_t port) {
        if ((port & 1) != 0) return uint8_t{0xFF};
        uint8_t bits = 0xFF;
        for (const key& k : down)
            if ((port >> (8 + k.half_row) & 1) == 0)
                bits = static_cast<uint8_t>(bits & ~(1 << k.bit));
        return bits;
    });
    m.run(100 * frame_t_states, false);  // the ROM's start and its message
    // The first ENTER leaves the message; the last one, held until the loader starts, enters
    // the command.
    for (const std::vector<key>& keys : typed) {
        down = keys;
        m.run(5 * frame_t_states, false);
        down.clear();
        m.run(5 * frame_t_states, false);
    }
    down = {enter};
    const int64_t start = m.t_states();
    while (m.get(reg::pc) != 0x0556 && m.t_states() - start < 50 * frame_t_states) {
        if (m.t_states() - start > 5 * frame_t_states) down.clear();
        m.run(1, false);  // one instruction
    }
    EXPECT_EQ(m.get(reg::pc), 0x0556) << "the ROM did not start loading";
    return snapshot_of(m);
}

class maze_fuse_test : public testing::engine_test {
  protected:
    void SetUp() override {
        if (!testing::fuse_available())
            GTEST_SKIP() << "fuse-sdl, fmfconv or the free 48K ROM is missing "
                            "(scripts/install-deps installs fuse-emulator-sdl, "
                            "fuse-emulator-utils and opense-basic)";
        import_face(*e, sample_face.string());
    }
};

TEST_F(maze_fuse_test, fuse_shows_the_start_view_that_the_png_shows) {
    struct case_ {
        const char* map;  // a file name, or the map itself
        const char* file;
        bool colours;
    };
    const std::string sample = sample_map.string();
    const case_ cases[] = {
        {sample.c_str(), "walk.z80", false},
        {sample.c_str(), "walk.sna", false},
        {sample.c_str(), "colours.z80", true},
        {"#####\n#####\n##^##\n#####\n", "ahead.z80", false},
        {"#######\n#...###\n#.#.###\n#.#...#\n#.###.#\n#^....#\n#######\n", "corners.z80", false},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.file);
        e->maze = {};
        if (c.colours) {
            e->maze.wall_attributes[1] = 0x0E;  // paper 1 blue, ink 6 yellow
            e->maze.open_attribute = 0x47;      // bright white on black
        }
        std::string map = c.map;
        if (map.find('\n') != std::string::npos) {
            write_file("map.txt", map);
            map = "map.txt";
        }
        write_maze(*e, map, "start.png");
        write_maze(*e, map, c.file);
        // The start view is drawn within a few frames; it stays until a key goes down.
        const std::vector<std::string> frames =
            testing::fuse_frames(testing::free_rom(), {"--snapshot", c.file}, 20);
        ASSERT_EQ(frames.size(), 20u);
        EXPECT_EQ(pixels_apart(screen_rgb(frames.back()), png_rgb("start.png")), 0);
        EXPECT_EQ(frames.back(), frames[frames.size() - 5]) << "held";
        if (!c.colours) {
            EXPECT_EQ(frames.back().substr(6144), std::string(768, '\x38')) << "paper 7, ink 0";
        }
    }
}

TEST_F(maze_fuse_test, the_tape_loads_with_the_roms_loader_and_shows_the_start_view) {
    write_maze(*e, sample_map.string(), "start.png");
    write_maze(*e, sample_map.string(), "walk.tap");
    write_file("typed.z80", typed_load_snapshot(testing::free_rom()));
    const std::vector<std::string> frames = testing::fuse_frames(
        testing::free_rom(), {"--snapshot", "typed.z80", "--tape", "walk.tap"}, 300);
    ASSERT_EQ(frames.size(), 300u);
    EXPECT_EQ(pixels_apart(screen_rgb(frames.back()), png_rgb("start.png")), 0);
}

// A walk of key presses in Fuse: the recording build of the program's source (zx/maze.asm's
// MAZE_KEY_SCRIPT, as `make maze-screenshot` makes it) takes the moves from a script. Every
// frame that Fuse shows holds, byte by byte, the view before a move or the one after it, in
// the walk's order; each view is shown whole, and the last one stays.
TEST_F(maze_fuse_test, fuse_walks_the_maze_with_the_keys_through_whole_views) {
    write_file("map.txt", "#######\n#...###\n#.#.###\n#.#...#\n#.###.#\n#^....#\n#######\n");
    write_maze(*e, "map.txt", "walk.asm");
    const maze_map map = read_maze_map("map.txt");
    const maze_views views = build_maze_views(*e, map);
    const std::string moves = "ffffrffrfflffbr";
    const std::map<char, int> key_bits{{'f', 1}, {'b', 2}, {'l', 4}, {'r', 8}};
    std::string script = "MAZE_KEY_SCRIPT equ key_script\n        org 5B00h\nkey_script:\n";
    for (std::size_t k = 0; k < moves.size(); ++k)
        script += "        defb " + std::to_string(k == 0 ? 40 : 25) + "," +
                  std::to_string(key_bits.at(moves[k])) + "\n";
    script += "        defb 0,0\n        include \"walk.asm\"\n";
    write_file("recording.asm", script);
    const std::string bin = testing::assemble("recording.asm");
    ASSERT_FALSE(bin.empty());
    z80_machine m;
    m.load(0x5B00, std::span(reinterpret_cast<const uint8_t*>(bin.data()), bin.size()));
    m.set(reg::pc, assembled::maze::start);
    write_file("recording.z80", snapshot_of(m));

    // The views of the walk, from the start on.
    std::vector<std::vector<uint8_t>> walked;
    int32_t x = map.start_x, y = map.start_y;
    facing f = map.start_facing;
    const auto view_here = [&] {
        maze_picture picture;
        compose_maze_picture(views, map, x, y, f, e->maze, picture);
        std::vector<uint8_t> display(6144);
        for (int line = 0; line < 192; ++line)
            for (int c = 0; c < 32; ++c)
                display[static_cast<std::size_t>(testing::display_offset(line, c))] =
                    picture.pixels.bytes[line][c];
        walked.push_back(display);
    };
    view_here();
    for (const char move : moves) {
        if (move == 'l' || move == 'r') {
            f = static_cast<facing>((static_cast<int>(f) + (move == 'r' ? 1 : 3)) % 4);
        } else {
            const map_cell c = cell_ahead(x, y, f, move == 'f' ? 1 : -1, 0);
            ASSERT_FALSE(map.is_wall(c.x, c.y)) << "the walk runs into a wall";
            x = c.x;
            y = c.y;
        }
        view_here();
    }

    // (The script counts the walk's waits for a key, and a move's view takes some frames.)
    const int frame_count = 40 + 35 * static_cast<int>(moves.size()) + 60;
    const std::vector<std::string> frames =
        testing::fuse_frames(testing::free_rom(), {"--snapshot", "recording.z80"}, frame_count);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(frame_count));
    // A move that leaves the view as it was shows nothing new.
    walked.erase(std::unique(walked.begin(), walked.end()), walked.end());
    const auto is_view = [&](const std::string& frame, std::size_t k) {
        return std::equal(walked[k].begin(), walked[k].end(), frame.begin(),
                          [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    };
    const auto between = [&](const std::string& frame, std::size_t k) {
        for (std::size_t b = 0; b < 6144; ++b) {
            const auto byte = static_cast<uint8_t>(frame[b]);
            if (byte != walked[k][b] && (k + 1 == walked.size() || byte != walked[k + 1][b]))
                return false;
        }
        return true;
    };
    std::size_t at = 0;
    bool started = false;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const std::string& frame = frames[n];
        // Until the start view is drawn the screen is the program's clearing of it.
        started = started || is_view(frame, 0);
        if (!started) continue;
        if (at + 1 < walked.size() && is_view(frame, at + 1)) ++at;
        if (!is_view(frame, at)) {
            ASSERT_TRUE(between(frame, at))
                << "frame " << n << " holds bytes of neither view " << at << " nor the next";
        }
    }
    EXPECT_TRUE(started);
    // Every view shown whole, in turn, the last one to the end.
    EXPECT_EQ(at + 1, walked.size());
    EXPECT_EQ(frames.back().substr(0, 6144),
              std::string(reinterpret_cast<const char*>(walked.back().data()), 6144));
}

}  // namespace
}  // namespace vistrel
