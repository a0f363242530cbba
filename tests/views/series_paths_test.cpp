// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/view_settings.h"
#include "support/bitmap_writer.h"
#include "support/point_grid.h"
#include "support/temp_dir.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/progress.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::write_file;
using edits = std::vector<std::pair<text_setting, std::string>>;

// A point file of `count` random points within [x0, x0 + width) x [y0, y0 + height).
std::string random_face(uint32_t seed, int count, int x0, int y0, int width, int height) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(x0, x0 + width - 1), y(y0, y0 + height - 1);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "p " + std::to_string(x(random)) + " " + std::to_string(y(random)) + " 0\r\n";
    return text;
}

std::string full_face(int width, int height) {
    return testing::grid_points({.right = width, .bottom = height});
}

// One command of a case, with the controls it changes, the point file it finds and the
// message it must end with ("" for none).
struct command_step {
    void (*command)(engine&);
    edits controls = {};
    std::vector<std::pair<flag_setting, bool>> boxes = {};
    std::optional<std::string> point_file = {};
    std::string error = "";
    bool part_way = false;  // the error comes after some views are done
    int cancel_at = -1;     // the user cancels once the bar stands there (never when negative)
    bool strict = false;    // a count over 255 fails the command, as --strict makes it
};

// Commands run one after another on one engine, each finding what the one before left.
struct paths_case {
    std::string name;
    std::string point_file;
    std::vector<command_step> steps;
    bool warns = false;  // some view must list more than 255 sprites
    // Series too long to rebuild before every view in a test: one thread is the measure, as
    // the shorter cases hold it to rebuilding.
    bool measured_on_one_thread = false;
    // Models or series too large for the small groups and parts of the other cases in a test:
    // the threads share them out as the work has it alone.
    bool shared_by_the_work = false;
};

void PrintTo(const paths_case& c, std::ostream* out) { *out << c.name; }

// Everything a command leaves that a user or a later command can see.
struct outcome {
    std::string error;
    std::optional<std::string> listing, masks;
    std::vector<uint32_t> preview;
    std::vector<uint8_t> raster;
    std::string sprite_name;
    int32_t sprite_count, byte_total;
    double origin_x, origin_y;
    std::array<int, 3> progress;
    bool progress_shown;
    std::vector<std::string> warnings;
    int32_t point_count, fill_count, face_width, face_height;
    std::array<int32_t, 4> bounds;
    double scale_x, scale_y, depth_scale;
    int side_at_min_x;
    std::vector<type_point> projected;  // the model the command projects, 1 to point_count
    type_point first_diagonal;
};

const char* listing_of(void (*command)(engine&)) {
    return command == straight_series   ? "sprites90.txt"
           : command == diagonal_series ? "sprites45.txt"
                                        : "source.txt";
}

// Says the user has cancelled once the bar has reached `at`.
class cancelling_progress : public silent_progress {
  public:
    bool cancel_requested() const override { return at >= 0 && position() >= at; }
    int at = -1;
};

// How a run shares out its views: on `threads` threads, as the work has it or, with a group
// size, in groups of that many views over parts of the model of that many points.
struct sharing {
    int threads;
    int64_t group_views = 0;
    int32_t part_points = 0;
    std::string name() const {
        return std::to_string(threads) + " threads" +
               (group_views > 0 ? ", groups of " + std::to_string(group_views) +
                                      " views, parts of " + std::to_string(part_points) + " points"
                                : "");
    }
};

// Runs the steps of a case on a fresh engine that works the given way, and records what each
// step leaves.
std::vector<outcome> run_case(const paths_case& c, bool rebuilding, const sharing& way,
                              bool masks = false) {
    testing::temp_dir dir;
    write_file("original.txt", c.point_file);
    settings_record settings;
    cancelling_progress progress_window;
    const std::unique_ptr<engine> e = make_engine(settings, progress_window, ',');
    e->rebuild_every_view = rebuilding;
    e->masks = masks;
    e->series_threads = way.threads;
    e->series_group_views = way.group_views;
    e->series_part_points = way.part_points;
    std::vector<std::string> warnings;
    bool strict = false;
    e->count_over_255 = [&](const std::string& label, int32_t count) {
        warnings.push_back(label + " " + std::to_string(count));
        if (strict) throw error("view " + label + " lists " + std::to_string(count) + " sprites");
    };

    std::vector<outcome> outcomes;
    for (const command_step& step : c.steps) {
        for (const auto& [control, text] : step.controls) settings.set_text(control, text);
        for (const auto& [box, on] : step.boxes) settings.set_checked(box, on);
        if (step.point_file) write_file("original.txt", *step.point_file);
        progress_window.at = step.cancel_at;
        strict = step.strict;
        const char* listing = listing_of(step.command);
        const std::string masks_file =
            std::string(listing).replace(std::strlen(listing) - 4, 4, ".masks");
        std::filesystem::remove(listing);
        std::filesystem::remove(masks_file);
        warnings.clear();
        outcome o;
        try {
            step.command(*e);
        } catch (const error& failure) {
            o.error = failure.message();
        }
        if (std::filesystem::exists(listing)) o.listing = read_file(listing);
        if (std::filesystem::exists(masks_file)) o.masks = read_file(masks_file);
        if (e->preview.created())
            o.preview.assign(e->preview.pixels(),
                             e->preview.pixels() + std::size_t{preview_width} * preview_height);
        const auto* cells = &e->raster.screen_cells[0][0][0][0];
        o.raster.assign(cells, cells + sizeof e->raster.screen_cells);
        o.sprite_name = e->sprite_name;
        o.sprite_count = e->sprites.count;
        o.byte_total = e->byte_total;
        o.origin_x = e->origin_x;
        o.origin_y = e->origin_y;
        o.progress = {progress_window.minimum, progress_window.maximum, progress_window.position()};
        o.progress_shown = progress_window.shown;
        o.warnings = warnings;
        const face_model& m = e->model;
        o.point_count = m.point_count;
        o.fill_count = m.fill_count;
        o.face_width = m.face_width;
        o.face_height = m.face_height;
        o.bounds = {m.min_x, m.min_y, m.max_x, m.max_y};
        o.scale_x = m.scale_x;
        o.scale_y = m.scale_y;
        o.depth_scale = m.depth_scale;
        o.side_at_min_x = m.side_at_min_x;
        const point_array& projected =
            step.command == diagonal_series ? m.diagonal_model : m.straight_model;
        for (int32_t i = 1; i <= m.point_count; ++i) o.projected.push_back(projected[i]);
        o.first_diagonal = m.diagonal_model[1];
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

bool same_points(const std::vector<type_point>& a, const std::vector<type_point>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    }
    return true;
}

void expect_same(const outcome& want, const outcome& got, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.error, want.error);
    EXPECT_EQ(got.listing, want.listing);
    EXPECT_EQ(got.masks, want.masks);
    EXPECT_TRUE(got.preview == want.preview) << "preview pixels differ";
    EXPECT_TRUE(got.raster == want.raster) << "raster differs";
    EXPECT_EQ(got.sprite_name, want.sprite_name);
    EXPECT_EQ(got.sprite_count, want.sprite_count);
    EXPECT_EQ(got.byte_total, want.byte_total);
    EXPECT_EQ(got.origin_x, want.origin_x);
    EXPECT_EQ(got.origin_y, want.origin_y);
    EXPECT_EQ(got.progress, want.progress);
    EXPECT_EQ(got.progress_shown, want.progress_shown);
    EXPECT_EQ(got.warnings, want.warnings);
    EXPECT_EQ(got.point_count, want.point_count);
    EXPECT_EQ(got.fill_count, want.fill_count);
    EXPECT_EQ(got.face_width, want.face_width);
    EXPECT_EQ(got.face_height, want.face_height);
    EXPECT_EQ(got.bounds, want.bounds);
    EXPECT_EQ(got.scale_x, want.scale_x);
    EXPECT_EQ(got.scale_y, want.scale_y);
    EXPECT_EQ(got.depth_scale, want.depth_scale);
    EXPECT_EQ(got.side_at_min_x, want.side_at_min_x);
    EXPECT_TRUE(same_points(got.projected, want.projected)) << "model points differ";
    EXPECT_TRUE(same_points({got.first_diagonal}, {want.first_diagonal}));
}

class series_paths : public ::testing::TestWithParam<paths_case> {};

// The way of rebuilding the face before every view is the measure; one thread and several,
// with the views shared as the work has it and in small groups over small parts of the model,
// must all give what it gives, byte for byte.
TEST_P(series_paths, give_what_rebuilding_before_every_view_gives) {
    const paths_case& c = GetParam();
    const std::vector<outcome> measure = run_case(c, !c.measured_on_one_thread, {1});
    ASSERT_EQ(measure.size(), c.steps.size());
    bool warned = false;
    for (std::size_t i = 0; i < measure.size(); ++i) {
        EXPECT_EQ(measure[i].error, c.steps[i].error) << "step " << i + 1;
        EXPECT_TRUE(!c.steps[i].part_way || measure[i].progress[2] > 0) << "step " << i + 1;
        warned = warned || !measure[i].warnings.empty();
    }
    EXPECT_TRUE(warned || !c.warns);
    for (const sharing& way : {sharing{1}, sharing{3}, sharing{3, 2, 7}, sharing{4, 5, 300}}) {
        if (c.measured_on_one_thread && way.threads == 1) continue;
        if (c.shared_by_the_work && way.group_views > 0) continue;
        const std::vector<outcome> got = run_case(c, false, way);
        for (std::size_t i = 0; i < got.size(); ++i)
            expect_same(measure[i], got[i], way.name() + ", step " + std::to_string(i + 1));
    }
    // With masks the listings are the same, and every way gives the same masks too.
    const std::vector<outcome> masked = run_case(c, !c.measured_on_one_thread, {1}, true);
    for (std::size_t i = 0; i < masked.size(); ++i) {
        EXPECT_EQ(masked[i].listing, measure[i].listing) << "step " << i + 1;
        EXPECT_EQ(masked[i].error, measure[i].error) << "step " << i + 1;
        EXPECT_EQ(masked[i].masks.has_value(), measure[i].listing.has_value()) << "step " << i + 1;
    }
    for (const sharing& way : {sharing{3}, sharing{4, 5, 300}}) {
        if (c.shared_by_the_work && way.group_views > 0) continue;
        const std::vector<outcome> got = run_case(c, false, way, true);
        for (std::size_t i = 0; i < got.size(); ++i)
            expect_same(masked[i], got[i],
                        "masks, " + way.name() + ", step " + std::to_string(i + 1));
    }
}

using box_states = std::vector<std::pair<flag_setting, bool>>;

box_states faces(bool front, bool side, bool top, bool bottom) {
    const bool on[4] = {front, side, top, bottom};
    box_states states;
    for (int i = 0; i < 4; ++i) states.emplace_back(face_kind_choices[i].flag, on[i]);
    return states;
}
const box_states all_faces = faces(true, true, true, true);

const edits small_face = {{text_setting::file_width, "40"},
                          {text_setting::file_height, "30"},
                          {text_setting::face_width, "120"},
                          {text_setting::face_height, "90"}};

edits with(edits base, const edits& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

box_states with_boxes(box_states base, const box_states& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Every mix of the four face kinds, one series after another.
paths_case every_face_kind_mix(void (*command)(engine&), const std::string& name) {
    paths_case c{name + "_with_every_face_kind_mix", random_face(1000, 120, -5, 0, 60, 50), {}};
    for (int mask = 0; mask < 16; ++mask) {
        c.steps.push_back({command,
                           {{text_setting::file_width, "60"},
                            {text_setting::file_height, "50"},
                            {text_setting::face_width, "150"},
                            {text_setting::face_height, "130"}},
                           faces(mask & 1, mask & 2, mask & 4, mask & 8)});
    }
    return c;
}

std::vector<paths_case> all_cases() {
    const std::string face = random_face(7, 300, 0, 0, 40, 30);
    return {
        every_face_kind_mix(straight_series, "straight"),
        every_face_kind_mix(diagonal_series, "diagonal"),
        {"side_flips_and_width_levels_0_and_1",
         face,
         {{straight_series, with(small_face, {{text_setting::width_levels, "4"}}),
           faces(false, true, true, false)},
          {straight_series,
           {{text_setting::width_levels, "0"}}},  // keeps the placement the series left
          {straight_series, {{text_setting::width_levels, "1"}}, faces(true, true, false, true)},
          {diagonal_series, {{text_setting::width_levels, "1"}}},
          {straight_series, {{text_setting::width_levels, "2"}}},
          {straight_series, {{text_setting::width_levels, "-1"}}}}},
        {"an_overflow_part_way_through_a_series",
         face,
         {{straight_series,
           with(small_face, {{text_setting::depth_coefficient, "1,5e306"}}),
           all_faces,
           {},
           "Floating point overflow"},
          {diagonal_series,
           {{text_setting::depth_coefficient, "1,2e306"}, {text_setting::depth_levels, "8"}},
           {},
           {},
           "Floating point overflow"},
          {straight_series,
           {{text_setting::depth_coefficient, "0,007"}, {text_setting::depth_levels, "5"}}}}},
        {"inputs_the_fast_projection_leaves_to_the_plain_one",
         face,
         {{straight_series,
           with(small_face, {{text_setting::offset_x, "1e17"}, {text_setting::offset_y, "-3e16"}}),
           faces(true, true, false, false)},
          {diagonal_series},
          {diagonal_series,
           {{text_setting::offset_x, "0"}, {text_setting::offset_y, "1e300"}},
           {},
           {},
           "Invalid floating point operation"},
          {straight_series,
           {{text_setting::offset_y, "0"},
            {text_setting::offset_z, "-150"},
            {text_setting::depth_coefficient, "0,00001"}},
           all_faces},
          {diagonal_series, {{text_setting::depth_coefficient, "100"}}}}},
        {"views_overlapping_in_the_preview",
         full_face(12, 12),
         {{straight_series,
           {{text_setting::file_width, "12"},
            {text_setting::file_height, "12"},
            {text_setting::face_width, "40"},
            {text_setting::face_height, "40"},
            {text_setting::depth_levels, "9"},
            {text_setting::depth_coefficient, "0,02"}},
           all_faces},
          {diagonal_series},
          {straight_series, {{text_setting::offset_z, "30"}}, {{flag_setting::cell_grid, true}}},
          {diagonal_series}}},
        {"counts_over_255",
         full_face(24, 24),
         {{straight_series,
           {{text_setting::file_width, "24"},
            {text_setting::file_height, "24"},
            {text_setting::face_width, "240"},
            {text_setting::face_height, "240"},
            {text_setting::depth_coefficient, "0,01"},
            {text_setting::depth_levels, "2"}},
           faces(true, false, false, false)},
          {diagonal_series, {{text_setting::depth_levels, "3"}}},
          // --strict: the first count over 255 fails the series there.
          {straight_series, {}, {}, {}, "view S901F0 lists 391 sprites", true, -1, true}},
         true},
        {"listing_options",
         face,
         {{straight_series, with(small_face, {{text_setting::width_levels, "3"}}),
           with_boxes(all_faces, {{flag_setting::attribute_byte, true},
                                  {flag_setting::invert_bytes, true},
                                  {flag_setting::columns_from_zero, true},
                                  {flag_setting::rows_from_zero, true},
                                  {flag_setting::reduce_y, true}})},
          {diagonal_series}}},
        {"point_files_of_one_record_none_and_a_bad_one",
         face,
         {{straight_series, small_face, faces(false, false, true, true)},
          {diagonal_series, {}, {}, "p 5 7 0\r\n"},
          {straight_series},
          {diagonal_series, {}, all_faces, ""},
          {straight_series},
          {straight_series, {}, {}, "p 1 2 0\r\np x 3 0\r\n", "Invalid numeric input"},
          {diagonal_series, {}, {}, face}}},
        {"no_views_and_fewer_views_than_threads",
         face,
         {{diagonal_series, with(small_face, {{text_setting::depth_levels, "1"}}), all_faces},
          {straight_series, {{text_setting::width_levels, "-2"}}},
          {straight_series, {{text_setting::depth_levels, "2"}, {text_setting::width_levels, "0"}}},
          {diagonal_series, {{text_setting::depth_levels, "2"}}}}},
        {"source_views_between_series",
         face,
         {{source_view, small_face, faces(false, true, true, true)},
          {straight_series},
          {source_view},
          {diagonal_series}}},
        {"many_views",
         random_face(11, 60, 0, 0, 40, 30),
         {{straight_series,
           with(small_face,
                {{text_setting::depth_levels, "12"}, {text_setting::width_levels, "6"}}),
           all_faces},
          {diagonal_series}}},
        // The shapes of long series: many small views, which the threads take in groups.
        {"long_series_of_small_views",
         random_face(12, 40, 0, 0, 40, 30),
         {{straight_series, with(small_face, {{text_setting::depth_levels, "40"},
                                              {text_setting::width_levels, "6"}})},
          {straight_series,
           {{text_setting::depth_levels, "200"}, {text_setting::width_levels, "20"}}},
          {straight_series, {}, faces(true, false, false, false)},
          {diagonal_series, {}, faces(false, true, false, false)},
          {straight_series,
           {{text_setting::depth_levels, "150"}, {text_setting::depth_coefficient, "1e305"}},
           {},
           {},
           "Floating point overflow",
           true},
          // Cancelled after some views, at the first view of a group and inside one.
          {straight_series,
           {{text_setting::depth_coefficient, "0,007"}},
           {},
           {},
           "Cancelled",
           true,
           700},
          {diagonal_series, {}, {}, {}, "Cancelled", true, 333}}},
        {"ninety_thousand_views",
         random_face(13, 12, 0, 0, 40, 30),
         {{straight_series, with(small_face, {{text_setting::depth_levels, "1500"},
                                              {text_setting::width_levels, "60"}})},
          {straight_series,
           {{text_setting::width_levels, "20"}},
           faces(true, false, false, false)}},
         false,
         true,
         true},
        // A model of more points than a part takes: the threads take it in parts, and a view
        // that fails in a later part fails as the view projected whole.
        {"a_large_face_in_parts",
         full_face(150, 150),
         {{straight_series,
           {{text_setting::file_width, "150"},
            {text_setting::file_height, "150"},
            {text_setting::face_width, "150"},
            {text_setting::face_height, "150"},
            {text_setting::depth_levels, "10"},
            {text_setting::width_levels, "2"}},
           faces(true, true, false, false)},
          {diagonal_series},
          {straight_series, {}, all_faces},
          {straight_series,
           {{text_setting::depth_coefficient, "1,7e306"}},
           faces(true, true, false, false),
           {},
           "Floating point overflow"},
          {diagonal_series,
           {{text_setting::depth_coefficient, "1e306"}},
           {},
           {},
           "Floating point overflow"},
          {straight_series,
           {{text_setting::depth_coefficient, "0,007"}},
           {},
           {},
           "Cancelled",
           true,
           7}},
         false,
         false,
         true},
    };
}

INSTANTIATE_TEST_SUITE_P(views, series_paths, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<paths_case>& info) {
                             return info.param.name;
                         });

// A face bitmap of width x height: black ink where `ink(x, y)` holds, white paper elsewhere.
template <class ink_rule>
std::string face_bitmap(int width, int height, ink_rule ink) {
    std::string pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels += ink(x, y) ? testing::bgr(0, 0, 0) : testing::bgr(255, 255, 255);
    return testing::bitmap_24(width, height, pixels);
}

// Runs `during` once, when the bar first moves: after the first view of a series.
class progress_hook : public silent_progress {
  public:
    void set_position(int value) override {
        silent_progress::set_position(value);
        if (value == 1 && during) std::exchange(during, nullptr)();
    }
    std::function<void()> during;
};

TEST(series_reading, an_import_during_a_series_gives_a_listing_made_of_one_face) {
    testing::temp_dir dir;
    write_file("a.bmp", face_bitmap(30, 20, [](int x, int y) { return (x + y) % 3 == 0; }));
    write_file("b.bmp", face_bitmap(30, 20, [](int x, int y) { return x < 10 || y > 15; }));
    for (void (*command)(engine&) : {straight_series, diagonal_series}) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            settings_record settings;
            settings.set_checked(flag_setting::top_faces, true);
            progress_hook progress_window;
            const std::unique_ptr<engine> e = make_engine(settings, progress_window, ',');
            e->series_threads = threads;
            const char* listing = listing_of(command);

            import_face(*e, "b.bmp");
            command(*e);
            const std::string face_b = read_file(listing);
            import_face(*e, "a.bmp");
            command(*e);
            const std::string face_a = read_file(listing);
            ASSERT_NE(face_a, face_b);
            const std::string points_b = [&] {
                import_face(*e, "b.bmp");
                return read_file("original.txt");
            }();

            // Face a again; an import of face b, from another run of the program, replaces the
            // point file while the series builds its views.
            import_face(*e, "a.bmp");
            settings_record other_settings;
            silent_progress other_progress;
            const std::unique_ptr<engine> other = make_engine(other_settings, other_progress, ',');
            progress_window.during = [&] { import_face(*other, "b.bmp"); };
            command(*e);
            ASSERT_EQ(read_file("original.txt"), points_b);
            EXPECT_EQ(read_file(listing), face_a);
        }
    }
}

}  // namespace
}  // namespace vistrel
