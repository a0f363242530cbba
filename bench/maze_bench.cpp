// SPDX-License-Identifier: GPL-3.0-or-later
// T-states of one step of the maze program (maze_compose, then maze_show: the view composed and
// shown, without the show's waits for the frame interrupt and for the beam) for the sample face
// with the default settings over every open cell and facing of the sample map, measured on the
// emulated Z80 that the tests use (an uncontended 48K machine), and the bytes of the program's
// parts. Then the same steps as the beam of a 48K shows them, with its contention, the keys pressed
// as a player presses them: frames from the key press to the first frame that shows the new view
// whole, torn frames, lost frame interrupts. The face is imported in a fresh temporary directory.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/view_settings.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/maze_map.h"
#include "views/maze_views.h"
#include "views/progress.h"
#include "zx/assembled/maze.h"
#include "zx/assembled/maze_128k.h"
#include "zx/draw_routine.h"
#include "zx/maze_layout.h"
#include "zx/maze_program.h"
#include "zx/maze_renderer.h"
#include "zx/maze_steps.h"
#include "zx/spectrum_load.h"
#include "zx/z80_machine.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
namespace renderer = assembled::maze;

constexpr int64_t target_frames = 4;
constexpr uint16_t sentinel = 0x5B00;  // a HALT below the program, where nothing else lies
constexpr int64_t call_limit = 10 * frame_t_states;

struct place {
    int32_t x, y;
    facing f;
};

// The program with nothing but its bytes in memory, its routines called one at a time.
class maze_routines {
  public:
    explicit maze_routines(const maze_layout& layout)
        : renderer_(assembled_maze_renderer(layout.attributes)) {
        machine_.load(layout.origin, layout.bytes);
        // Frame interrupts, for the show that waits for one; the time it waits for it and for
        // the beam is not counted.
        machine_.set_interrupt_period(frame_t_states);
        machine_.set_instruction_observer([this](uint16_t pc) {
            const int64_t now = machine_.t_states();
            if (machine_.memory()[last_pc_] == 0x76 ||
                (last_pc_ >= renderer_.show_wait && last_pc_ < renderer_.show_waited))
                waited_ += now - last_at_;
            if (pc == sentinel && returned_at_ < 0) returned_at_ = now;
            last_pc_ = pc;
            last_at_ = now;
        });
        machine_.memory()[0xFDFD] = 0xFB;  // the handler that the program's start makes: EI,
        machine_.memory()[0xFDFE] = 0xED;  // RETI (vector FDh, I = FEh)
        machine_.memory()[0xFDFF] = 0x4D;
        for (int k = 0; k < 257; ++k) machine_.memory()[0xFE00 + k] = 0xFD;
        machine_.set(testing::z80_machine::reg::i, 0xFE);
        machine_.set(testing::z80_machine::reg::im, 2);
        // The stack below the interrupt handler, and the attributes' indices in their place,
        // as the program's start sets them up.
        machine_.set(testing::z80_machine::reg::sp, 0xFDFC);
        auto& memory = machine_.memory();
        const uint16_t data = assembled_maze_renderer(layout.attributes).maze_data;
        const uint16_t attributes =
            static_cast<uint16_t>(memory[data + 19] | memory[data + 20] << 8);
        for (int k = 0; k < 40 && attributes != 0; ++k) memory[0xFD00 + k] = memory[attributes + k];
        call(renderer::maze_reset);
    }
    // The T-states of composing and of showing the view from p.
    std::pair<int64_t, int64_t> show(const place& p) {
        auto& memory = machine_.memory();
        memory[renderer::maze_x] = static_cast<uint8_t>(p.x);
        memory[renderer::maze_y] = static_cast<uint8_t>(p.y);
        memory[renderer::maze_facing] = static_cast<uint8_t>(p.f);
        const int64_t compose = call(renderer::maze_compose);
        waited_ = 0;
        const int64_t show = call(renderer::maze_show);
        return {compose, show - waited_};
    }

  private:
    // The T-states from the call to the return, through the HALTs of the routine (the
    // sentinel's HALT halts again after an interrupt).
    int64_t call(uint16_t entry) {
        const uint8_t again[2] = {0x18, 0xFD};  // JR back to the HALT
        machine_.load(sentinel + 1, again);
        const int64_t start = machine_.t_states();
        returned_at_ = -1;
        machine_.call(entry, sentinel, call_limit);
        while (returned_at_ < 0 && machine_.t_states() - start < call_limit)
            machine_.run(frame_t_states, false);
        if (returned_at_ < 0) throw error("a maze routine did not return");
        return returned_at_ - start;
    }
    const maze_renderer& renderer_;
    testing::z80_machine machine_;
    uint16_t last_pc_ = 0;
    int64_t last_at_ = 0, waited_ = 0, returned_at_ = -1;
};

struct spread {
    int64_t worst = 0, total = 0, count = 0;
    void add(int64_t t) {
        worst = std::max(worst, t);
        total += t;
        ++count;
    }
    double mean() const { return count ? static_cast<double>(total) / count : 0; }
};

void print_t(const char* what, int64_t t, int64_t frame = frame_t_states) {
    std::printf("  %-14s %8lld T = %.2f frames\n", what, static_cast<long long>(t),
                static_cast<double>(t) / frame);
}

// The steps as a Spectrum's beam shows them, against the targets of a smooth walk: from the key
// press to the first whole new frame at most 1.5 frames on the mean and 2 at worst, no torn
// frame, no lost frame interrupt. On the 128K, the program for a 128K (`--machine 128`).
void print_beam_figures(const maze_scene& given, testing::z80_machine::spectrum model) {
    const bool machine_128 = model == testing::z80_machine::spectrum::zx128k;
    maze_options options = given.options;
    options.machine_128 = machine_128;
    const maze_scene scene{given.views, given.map, options};
    const maze_map& map = scene.map;
    const maze_layout layout = lay_out_maze(scene);
    const spectrum_program program = build_maze_program(scene);
    const auto load = [&](testing::z80_machine& m) { testing::load_program(m, program); };
    namespace r128 = assembled::maze_128k;
    const testing::maze_labels labels =
        machine_128
            ? testing::maze_labels{r128::maze_x, r128::maze_y, r128::maze_facing,
                                   r128::maze_compose, r128::maze_show}
            : testing::maze_labels{renderer::maze_x, renderer::maze_y, renderer::maze_facing,
                                   renderer::maze_compose, renderer::maze_show};
    const std::vector<testing::maze_step> steps = testing::every_maze_step(map);
    const testing::steps_on_beam measured = testing::measure_maze_steps(model, load, labels, steps);
    const testing::ula_timing& timing = model == testing::z80_machine::spectrum::zx128k
                                            ? testing::timing_128k
                                            : testing::timing_48k;

    std::map<int, int> frames_to_new;
    spread to_new, composes, shows, step_t;
    int torn_steps = 0, torn_frames = 0, neither = 0, unsteady = 0, not_old = 0, lost_steps = 0,
        unchanged = 0;
    int64_t interrupts = 0, lost = 0;
    for (const testing::step_on_beam& s : measured.steps) {
        if (s.unchanged) {
            ++unchanged;
        } else {
            ++frames_to_new[s.frames_to_new];
            if (s.frames_to_new >= 0) to_new.add(s.frames_to_new);
        }
        torn_steps += s.torn > 0;
        torn_frames += s.torn;
        neither += s.neither;
        unsteady += !s.steady;
        not_old += !s.old_before;
        interrupts += s.interrupts;
        lost += s.lost_interrupts;
        lost_steps += s.lost_interrupts > 0;
        composes.add(s.compose);
        shows.add(s.show);
        step_t.add(s.compose + s.show);
    }
    const auto met = [](bool yes) { return yes ? "met" : "not met"; };
    std::printf(
        "maze step on the beam-exact %s (contended, frames of %lld T-states), %d depth levels, "
        "the key down from a frame's start for two frames,\n%zu steps, %d of them leaving the "
        "view as it was:\n",
        machine_128 ? "128K, the 128K program" : "48K", static_cast<long long>(timing.frame_length),
        scene.views.depth_levels, measured.steps.size(), unchanged);
    if (machine_128) {
        std::printf(
            "  program: %zu bytes below 0C000h, %zu in %zu banks; %d groups, %d far cells "
            "from depth %d on; %zu bytes free\n",
            layout.bytes.size(), layout.sizes.banked, layout.banks.size(), layout.groups,
            layout.far_cells, layout.far_depth, layout.sizes.free);
    }
    std::printf(
        "  frames from the key press to the first whole new frame (the view changed): mean "
        "%.2f, worst %lld\n",
        to_new.mean(), static_cast<long long>(to_new.worst));
    for (const auto& [frames, count] : frames_to_new) {
        if (frames < 0)
            std::printf("    %-10s %5d steps\n", "never", count);
        else
            std::printf("    %2d frames  %5d steps\n", frames, count);
    }
    std::printf("    target mean <= 1.5, worst <= 2 (goal: most in 1): %s\n",
                met(to_new.count == static_cast<int64_t>(measured.steps.size()) - unchanged &&
                    to_new.mean() <= 1.5 && to_new.worst <= 2));
    std::printf(
        "  torn frames (parts of the old view and the new): %d, in %d steps; target none: "
        "%s\n",
        torn_frames, torn_frames == 0 ? 0 : torn_steps, met(torn_frames == 0));
    std::printf(
        "  frames with bytes of neither view: %d; steps whose new view did not stay: %d; "
        "whose frame before the press was not the old view: %d\n",
        neither, unsteady, not_old);
    std::printf("  frame interrupts lost: %lld of %lld, in %d steps; target none: %s\n",
                static_cast<long long>(lost), static_cast<long long>(interrupts), lost_steps,
                met(lost == 0));
    std::printf("  longest time with interrupts off: %lld T = %.2f frames\n",
                static_cast<long long>(measured.longest_interrupts_off),
                static_cast<double>(measured.longest_interrupts_off) / timing.frame_length);
    std::printf(
        "  contended T-states from entry to return, the interrupts and the show's waits for "
        "the interrupt and the beam included:\n");
    print_t("mean step", static_cast<int64_t>(step_t.mean()), timing.frame_length);
    print_t("worst step", step_t.worst, timing.frame_length);
    print_t("mean compose", static_cast<int64_t>(composes.mean()), timing.frame_length);
    print_t("worst compose", composes.worst, timing.frame_length);
    print_t("mean show", static_cast<int64_t>(shows.mean()), timing.frame_length);
    print_t("worst show", shows.worst, timing.frame_length);
}

// The same steps in a window of the screen: the window's cells alone are planned and written,
// so a smaller window is faster and takes fewer bytes.
void print_window_figures(engine& e, const maze_map& map, const maze_window& window) {
    e.maze.window = window;
    const maze_views views = build_maze_views(e, map);
    const maze_layout layout = lay_out_maze({views, map, e.maze});
    e.maze.window = {};
    maze_routines program(layout);
    spread steps, composes, shows;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x) {
            if (map.is_wall(x, y)) continue;
            for (int f = 0; f < 4; ++f) {
                const place from{x, y, static_cast<facing>(f)};
                std::vector<place> to{{x, y, turned_left(from.f)}, {x, y, turned_right(from.f)}};
                for (int32_t d : {1, -1}) {
                    const map_cell c = cell_ahead(x, y, from.f, d, 0);
                    if (!map.is_wall(c.x, c.y)) to.push_back({c.x, c.y, from.f});
                }
                for (const place& p : to) {
                    program.show(from);
                    const auto [compose, show] = program.show(p);
                    composes.add(compose);
                    shows.add(show);
                    steps.add(compose + show);
                }
            }
        }
    std::printf(
        "maze step in a window of %d x %d cells (column %d, row %d), T-states uncontended, the "
        "same %lld steps;\n%d depth levels, far from depth %d, %zu program bytes:\n",
        window.width, window.height, window.column, window.row, static_cast<long long>(steps.count),
        views.depth_levels, layout.far_depth, layout.bytes.size());
    print_t("worst step", steps.worst);
    print_t("mean step", static_cast<int64_t>(steps.mean()));
    print_t("worst compose", composes.worst);
    print_t("mean compose", static_cast<int64_t>(composes.mean()));
    print_t("worst show", shows.worst);
    print_t("mean show", static_cast<int64_t>(shows.mean()));
}

int run() {
    const fs::path source = VISTREL_SOURCE_DIR;
    settings_record settings(',');
    silent_progress progress_window;
    const std::unique_ptr<engine> e = make_engine(settings, progress_window, ',');
    import_face(*e, (source / "examples" / "brick_wall.bmp").string());
    const maze_map map = read_maze_map((source / "examples" / "maze.txt").string());
    const maze_views views = build_maze_views(*e, map);
    const maze_layout layout = lay_out_maze({views, map, e->maze});

    // Every move from every open cell and facing that changes the view: to the view from its
    // place, then the step measured.
    maze_routines program(layout);
    spread steps, composes, shows;
    int64_t worst_compose = 0, worst_show = 0;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x) {
            if (map.is_wall(x, y)) continue;
            for (int f = 0; f < 4; ++f) {
                const place from{x, y, static_cast<facing>(f)};
                std::vector<place> to{{x, y, turned_left(from.f)}, {x, y, turned_right(from.f)}};
                for (int32_t d : {1, -1}) {
                    const map_cell c = cell_ahead(x, y, from.f, d, 0);
                    if (!map.is_wall(c.x, c.y)) to.push_back({c.x, c.y, from.f});
                }
                for (const place& p : to) {
                    program.show(from);
                    const auto [compose, show] = program.show(p);
                    composes.add(compose);
                    shows.add(show);
                    if (compose + show > steps.worst) {
                        worst_compose = compose;
                        worst_show = show;
                    }
                    steps.add(compose + show);
                }
            }
        }

    std::printf(
        "maze step (maze_compose + maze_show), T-states on the emulated Z80 "
        "(uncontended),\nthe sample face with %d depth levels, %zu blocks in view, "
        "examples/maze.txt, %lld steps:\n",
        views.depth_levels, views.blocks.size(), static_cast<long long>(steps.count));
    print_t("worst step", steps.worst);
    std::printf("  %-14s compose %lld + show %lld; target <= %lld frames (%lld T), goal 2\n", "",
                static_cast<long long>(worst_compose), static_cast<long long>(worst_show),
                static_cast<long long>(target_frames),
                static_cast<long long>(target_frames * frame_t_states));
    print_t("mean step", static_cast<int64_t>(steps.mean()));
    print_t("worst compose", composes.worst);
    print_t("mean compose", static_cast<int64_t>(composes.mean()));
    print_t("worst show", shows.worst);
    print_t("mean show", static_cast<int64_t>(shows.mean()));

    const maze_layout_sizes& s = layout.sizes;
    std::printf(
        "maze program, bytes (%d groups of cells; %d cells composed from their layers from "
        "depth %d on):\n",
        layout.groups, layout.far_cells, layout.far_depth);
    std::printf("  %-28s %6zu\n", "renderer code", s.renderer);
    std::printf("  %-28s %6zu\n", "views: decision code", s.decisions);
    std::printf("  %-28s %6zu\n", "views: outcomes' cells", s.cells);
    std::printf("  %-28s %6zu\n", "views: shared patterns", s.patterns);
    std::printf("  %-28s %6zu\n", "views: far cells", s.far);
    std::printf("  %-28s %6zu\n", "header, map, rows", s.map);
    std::printf("  %-28s %6zu\n", "program", layout.bytes.size());
    std::printf("  %-28s %6zu\n", "of it below 8000h", s.below_8000h);
    std::printf("  %-28s %6zu\n", "tables after the program", s.tables);
    std::printf("  %-28s %6zu\n", "free", s.free);
    std::printf("  %-28s %6zu\n", "of it above 8000h", s.free_above_8000h);

    print_beam_figures({views, map, e->maze}, testing::z80_machine::spectrum::zx48k);
    print_beam_figures({views, map, e->maze}, testing::z80_machine::spectrum::zx128k);
    // The 128K holds the full field of 7 depth levels.
    settings.set_text(text_setting::depth_levels, "7");
    const maze_views deeper = build_maze_views(*e, map);
    print_beam_figures({deeper, map, e->maze}, testing::z80_machine::spectrum::zx128k);
    for (const maze_window& window : {maze_window{6, 4, 20, 16}, maze_window{4, 3, 24, 18}})
        print_window_figures(*e, map, window);

    if (steps.worst > target_frames * frame_t_states) {
        std::fprintf(stderr, "maze_bench: the worst step is over its target\n");
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace vistrel

int main() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "vistrel-maze-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("maze_bench: mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    fs::current_path(dir);
    int status = 1;
    try {
        status = vistrel::run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "maze_bench: %s\n", failure.what());
    }
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
    return status;
}
