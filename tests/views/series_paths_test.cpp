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
#include "support/temp_dir.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/progress.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::write_file;
using edits = std::vector<std::pair<edit, std::string>>;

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
    std::string text;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            text += "p " + std::to_string(x) + " " + std::to_string(y) + " 0\r\n";
    return text;
}

// One command of a case, with the controls it changes and the point file it finds.
struct command_step {
    void (*command)(engine&);
    edits controls = {};
    std::optional<std::string> point_file = {};
};

struct paths_case {
    std::string name;
    std::string point_file;
    std::array<bool, 4> faces;  // front, side, top, bottom
    edits controls;
    std::vector<command_step> steps;
    std::string last_error = "";         // the message the last step must end with, "" for none
    bool warns = false;                  // some view must list more than 255 sprites
    std::vector<check_box> ticked = {};  // listing and preview options
};

void PrintTo(const paths_case& c, std::ostream* out) { *out << c.name; }

// Everything a command leaves that a user or a later command can see.
struct outcome {
    std::string error;
    std::optional<std::string> listing;
    std::vector<uint32_t> preview;
    std::vector<uint8_t> raster;
    std::array<int, 4> raster_position;
    std::string sprite_name, side_letter;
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

// Runs the steps of a case on a fresh engine that works the given way, and records what each
// step leaves.
std::vector<outcome> run_case(const paths_case& c, bool rebuilding, int threads) {
    testing::temp_dir dir;
    write_file("original.txt", c.point_file);
    settings_record settings;
    settings.set_checked(check_box::CheckBox10, c.faces[0]);
    settings.set_checked(check_box::CheckBox7, c.faces[1]);
    settings.set_checked(check_box::CheckBox11, c.faces[2]);
    settings.set_checked(check_box::CheckBox12, c.faces[3]);
    for (const auto& [control, text] : c.controls) settings.set_edit_text(control, text);
    for (check_box box : c.ticked) settings.set_checked(box, true);
    silent_progress progress_window;
    const std::unique_ptr<engine> e = make_engine(settings, progress_window, ',');
    e->rebuild_every_view = rebuilding;
    e->series_threads = threads;
    std::vector<std::string> warnings;
    e->count_over_255 = [&](const std::string& label, int32_t count) {
        warnings.push_back(label + " " + std::to_string(count));
    };

    std::vector<outcome> outcomes;
    for (const command_step& step : c.steps) {
        for (const auto& [control, text] : step.controls) settings.set_edit_text(control, text);
        if (step.point_file) write_file("original.txt", *step.point_file);
        const char* listing = listing_of(step.command);
        std::filesystem::remove(listing);
        warnings.clear();
        outcome o;
        try {
            step.command(*e);
        } catch (const error& failure) {
            o.error = failure.message();
        }
        if (std::filesystem::exists(listing)) o.listing = read_file(listing);
        if (e->preview.created())
            o.preview.assign(e->preview.pixels(),
                             e->preview.pixels() + std::size_t{preview_width} * preview_height);
        const auto* cells = &e->raster.screen_cells[0][0][0][0];
        o.raster.assign(cells, cells + sizeof e->raster.screen_cells);
        const screen_raster& r = e->raster;
        o.raster_position = {r.cell_col, r.cell_row, r.pixel_row, r.pixel_bit};
        o.sprite_name = e->sprite_name;
        o.side_letter = e->side_letter;
        o.sprite_count = e->sprite.count;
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
    EXPECT_TRUE(got.preview == want.preview) << "preview pixels differ";
    EXPECT_TRUE(got.raster == want.raster) << "raster differs";
    EXPECT_EQ(got.raster_position, want.raster_position);
    EXPECT_EQ(got.sprite_name, want.sprite_name);
    EXPECT_EQ(got.side_letter, want.side_letter);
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

// The way of rebuilding the face before every view is the measure; one thread and several
// must both give what it gives, byte for byte.
TEST_P(series_paths, give_what_rebuilding_before_every_view_gives) {
    const paths_case& c = GetParam();
    const std::vector<outcome> measure = run_case(c, true, 1);
    ASSERT_EQ(measure.size(), c.steps.size());
    EXPECT_EQ(measure.back().error, c.last_error);
    bool warned = false;
    for (const outcome& o : measure) warned = warned || !o.warnings.empty();
    EXPECT_TRUE(warned || !c.warns);
    for (int threads : {1, 3, 16}) {
        const std::vector<outcome> got = run_case(c, false, threads);
        for (std::size_t i = 0; i < got.size(); ++i)
            expect_same(measure[i], got[i],
                        std::to_string(threads) + " threads, step " + std::to_string(i + 1));
    }
}

std::vector<paths_case> every_face_kind_mix() {
    std::vector<paths_case> cases;
    for (int mask = 0; mask < 16; ++mask) {
        using command_type = void (*)(engine&);
        for (auto [command, name] :
             {std::pair<command_type, const char*>{straight_series, "straight"},
              std::pair<command_type, const char*>{diagonal_series, "diagonal"}}) {
            paths_case c;
            c.name = std::string(name) + "_faces_" + std::to_string(mask);
            c.point_file = random_face(1000 + mask, 120, -5, 0, 60, 50);
            for (int k = 0; k < 4; ++k) c.faces[k] = (mask >> k & 1) != 0;
            c.controls = {{edit::Edit5, "60"},
                          {edit::Edit6, "50"},
                          {edit::Edit3, "150"},
                          {edit::Edit7, "130"}};
            c.steps = {{command}};
            cases.push_back(c);
        }
    }
    return cases;
}

const edits small_face = {
    {edit::Edit5, "40"}, {edit::Edit6, "30"}, {edit::Edit3, "120"}, {edit::Edit7, "90"}};

edits with(edits base, const edits& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

std::vector<paths_case> special_cases() {
    const std::string face = random_face(7, 300, 0, 0, 40, 30);
    std::vector<paths_case> cases = {
        {"side_flips_on_five_columns",
         face,
         {false, true, true, false},
         with(small_face, {{edit::Edit2, "4"}}),
         {{straight_series}}},
        {"width_level_0_keeps_the_placement_before",
         face,
         {true, true, false, true},
         with(small_face, {{edit::Edit2, "2"}}),
         {{straight_series},
          {straight_series, {{edit::Edit2, "0"}}},
          {diagonal_series, {{edit::Edit2, "1"}}}}},
        {"width_level_1_after_start_up",
         face,
         {false, true, false, false},
         with(small_face, {{edit::Edit2, "1"}}),
         {{straight_series}, {diagonal_series}}},
        {"views_overlap_in_the_preview",
         full_face(12, 12),
         {true, true, true, true},
         {{edit::Edit5, "12"},
          {edit::Edit6, "12"},
          {edit::Edit3, "40"},
          {edit::Edit7, "40"},
          {edit::Edit1, "9"},
          {edit::Edit8, "0,02"}},
         {{straight_series}, {diagonal_series}}},
        {"the_grid_under_the_dots",
         face,
         {true, false, true, false},
         with(small_face, {{edit::Edit4, "30"}}),
         {{straight_series}, {diagonal_series}},
         "",
         false,
         {check_box::CheckBox3}},
        {"overflow_part_way_through_the_straight_series",
         face,
         {true, true, true, true},
         with(small_face, {{edit::Edit8, "1,5e306"}}),
         {{straight_series}},
         "Floating point overflow"},
        {"overflow_part_way_through_the_diagonal_series",
         face,
         {true, true, true, true},
         with(small_face, {{edit::Edit8, "1,2e306"}, {edit::Edit1, "8"}}),
         {{diagonal_series}},
         "Floating point overflow"},
        {"origins_beyond_the_fast_projection",
         face,
         {true, true, false, false},
         with(small_face, {{edit::Edit9, "1e17"}, {edit::Edit10, "-3e16"}}),
         {{straight_series}, {diagonal_series}}},
        {"a_sum_too_large_to_truncate",
         face,
         {false, true, false, false},
         with(small_face, {{edit::Edit10, "1e300"}}),
         {{diagonal_series}},
         "Invalid floating point operation"},
        {"skipped_and_clamped_divisors",
         face,
         {true, true, true, true},
         with(small_face, {{edit::Edit4, "-150"}, {edit::Edit8, "0,00001"}}),
         {{straight_series}, {diagonal_series, {{edit::Edit8, "100"}}}}},
        {"counts_over_255",
         full_face(24, 24),
         {true, false, false, false},
         {{edit::Edit5, "24"},
          {edit::Edit6, "24"},
          {edit::Edit3, "240"},
          {edit::Edit7, "240"},
          {edit::Edit8, "0,01"},
          {edit::Edit1, "2"}},
         {{straight_series}, {diagonal_series, {{edit::Edit1, "3"}}}},
         "",
         true},
        {"listing_options",
         face,
         {true, true, true, true},
         with(small_face, {{edit::Edit2, "3"}}),
         {{straight_series}, {diagonal_series}},
         "",
         false,
         {check_box::CheckBox4, check_box::CheckBox6, check_box::CheckBox8, check_box::CheckBox9,
          check_box::CheckBox2}},
        {"a_one_record_file_after_a_whole_face",
         face,
         {false, false, true, true},
         small_face,
         {{straight_series}, {diagonal_series, {}, "p 5 7 0\r\n"}, {straight_series}}},
        {"an_empty_point_file",
         "",
         {true, true, true, true},
         {},
         {{diagonal_series}, {straight_series}}},
        {"a_bad_point_file_ends_the_first_assembly",
         "p 1 2 0\r\np x 3 0\r\n",
         {true, true, false, false},
         {},
         {{straight_series}},
         "Invalid numeric input"},
        {"no_views",
         face,
         {true, true, true, true},
         with(small_face, {{edit::Edit1, "1"}}),
         {{diagonal_series}, {straight_series, {{edit::Edit2, "-2"}}}}},
        {"source_view_then_series",
         face,
         {false, true, true, true},
         small_face,
         {{source_surface}, {straight_series}, {source_surface}, {diagonal_series}}},
        {"many_views",
         random_face(11, 60, 0, 0, 40, 30),
         {true, true, true, true},
         with(small_face, {{edit::Edit1, "12"}, {edit::Edit2, "6"}}),
         {{straight_series}, {diagonal_series}}},
    };
    return cases;
}

std::vector<paths_case> all_cases() {
    std::vector<paths_case> cases = every_face_kind_mix();
    for (paths_case& c : special_cases()) cases.push_back(std::move(c));
    return cases;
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
            settings.set_checked(check_box::CheckBox11, true);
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
