// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/drawn_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/view_settings.h"
#include "screen/listing_reader.h"
#include "support/engine_fixture.h"
#include "support/raster_keeper.h"
#include "support/temp_dir.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/preview_surface.h"

namespace vistrel {
namespace {

using testing::raster_cells;
using testing::raster_keeper;
using testing::read_file;
using testing::temp_dir;
using testing::write_file;

// The raster's cells of a plot, as raster_keeper keeps them.
raster_cells cells_of(const view_plot& plot) {
    screen_raster raster{};
    preview_surface unused;
    draw_plot(plot, raster, unused, 0);
    const auto* first = &raster.screen_cells[0][0][0][0];
    return raster_cells(first, first + sizeof raster.screen_cells);
}

void write_square_outline() {
    std::string text;
    for (int i = 0; i < 176; i += 3)
        text += "p " + std::to_string(i) + " 0 0\r\np " + std::to_string(i) + " 175 0\r\np 0 " +
                std::to_string(i) + " 0\r\np 175 " + std::to_string(i) + " 0\r\n";
    write_file("original.txt", text);
}

// An engine whose progress window keeps the raster of every view, as it was when listed.
struct keeping_engine {
    keeping_engine() : e(make_engine(settings, keeper, ',')) {
        keeper.e = e.get();
        e->series_threads = 3;
    }
    settings_record settings{','};
    raster_keeper keeper;
    std::unique_ptr<engine> e;
};

struct series_case {
    const char* name;
    void (*command)(engine&);
    const char* listing;
    bool moves_the_bar;  // else its one raster is the one the command leaves
};
class each_series : public ::testing::TestWithParam<series_case> {};

TEST_P(each_series, keeps_every_view_with_its_label_count_and_pixels) {
    temp_dir dir;
    write_square_outline();
    keeping_engine run;
    run.settings.set_text(text_setting::width_levels, "4");
    run.settings.set_checked(flag_setting::attribute_byte, true);
    run.settings.set_checked(flag_setting::reduce_y, true);
    GetParam().command(*run.e);
    if (!GetParam().moves_the_bar) run.keeper.keep();

    const drawn_views& drawn = run.e->drawn;
    ASSERT_EQ(drawn.drawn(), static_cast<int64_t>(run.keeper.views.size()));
    ASSERT_EQ(drawn.kept(), drawn.drawn());
    // The listing leaves out the views that list nothing; every other one matches its block.
    const listing listed = read_listing(GetParam().listing);
    std::size_t block = 0;
    for (int64_t v = 0; v < drawn.kept(); ++v) {
        const drawn_views::facts facts = drawn.facts_of(v);
        EXPECT_EQ(facts.label, run.keeper.views[v].label);
        view_plot plot;
        drawn.plot_of(v, plot);
        EXPECT_EQ(cells_of(plot), run.keeper.views[v].cells) << facts.label;
        EXPECT_TRUE(facts.attribute_byte);
        if (block < listed.views.size() && listed.views[block].label == facts.label) {
            EXPECT_EQ(facts.sprites, listed.views[block].count) << facts.label;
            EXPECT_EQ(facts.bytes(), 1 + 11 * int64_t{listed.views[block].count});
            ++block;
        } else {
            EXPECT_EQ(facts.sprites, 0) << facts.label;
            EXPECT_EQ(facts.bytes(), 0);
        }
    }
    EXPECT_EQ(block, listed.views.size());
}

INSTANTIATE_TEST_SUITE_P(
    series, each_series,
    ::testing::Values(series_case{"straight", straight_series, "sprites90.txt", true},
                      series_case{"diagonal", diagonal_series, "sprites45.txt", true},
                      series_case{"source", source_view, "source.txt", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(drawn_views, a_view_alone_is_the_clear_of_its_command_and_its_own_dots) {
    temp_dir dir;
    write_square_outline();
    keeping_engine run;
    run.settings.set_checked(flag_setting::cell_grid, true);
    straight_series(*run.e);
    run.settings.set_checked(flag_setting::cell_grid, false);  // after the command: no matter

    const drawn_views& drawn = run.e->drawn;
    for (int64_t v : {int64_t{0}, int64_t{7}, drawn.kept() - 1}) {
        view_plot plot;
        drawn.plot_of(v, plot);
        preview_surface expected;
        clear_preview(expected, true);
        screen_raster unused{};
        draw_plot(plot, unused, expected, drawn.facts_of(v).colour);
        preview_surface alone;
        drawn.draw_alone(v, alone);
        ASSERT_TRUE(alone.created());
        EXPECT_TRUE(std::equal(alone.pixels(), alone.pixels() + preview_width * preview_height,
                               expected.pixels()))
            << drawn.facts_of(v).label;
    }
    // The dots of the series' nearest view have the colour of depth 1.
    EXPECT_EQ(drawn.facts_of(0).colour, depth_colour(1));
    EXPECT_EQ(drawn.facts_of(drawn.kept() - 1).colour, depth_colour(5));
}

TEST(drawn_views, the_next_command_forgets_the_views_before) {
    temp_dir dir;
    write_square_outline();
    keeping_engine run;
    straight_series(*run.e);
    EXPECT_EQ(run.e->drawn.kept(), 15);
    source_view(*run.e);
    ASSERT_EQ(run.e->drawn.kept(), 1);
    EXPECT_EQ(run.e->drawn.facts_of(0).label, "SOURCE");
    EXPECT_EQ(run.e->drawn.facts_of(0).colour, colour_black);
}

TEST(drawn_views, a_far_view_of_a_few_pixels_costs_a_few_bytes_and_past_the_budget_none) {
    view_plot dense;
    for (auto& row : dense.rows)
        for (uint64_t& word : row) word = ~uint64_t{0};
    view_plot sparse;
    sparse.clear();
    sparse.plot(200, 100);

    drawn_views drawn;
    drawn.start(false);
    const std::size_t dense_cost = 192 * 4 * (sizeof(uint64_t) + sizeof(uint16_t));
    const int64_t room = static_cast<int64_t>(drawn_views::budget_bytes / dense_cost);
    for (int64_t i = 0; i < room + 5; ++i) drawn.keep("DENSE", dense, 1, 768, false);
    EXPECT_EQ(drawn.drawn(), room + 5);
    EXPECT_LT(drawn.kept(), room);
    EXPECT_GT(drawn.kept(), room - 200);
    // Once one view is left out, so are all after it: the kept ones stay views 0 .. kept - 1.
    drawn.keep("SPARSE", sparse, 1, 1, false);
    EXPECT_EQ(drawn.drawn(), room + 6);
    EXPECT_EQ(drawn.facts_of(drawn.kept() - 1).label, "DENSE");

    drawn.start(false);
    for (int i = 0; i < 100000; ++i) drawn.keep("S9012345R12", sparse, 1, 1, false);
    EXPECT_EQ(drawn.kept(), 100000);
    view_plot back;
    drawn.plot_of(99999, back);
    EXPECT_EQ(cells_of(back), cells_of(sparse));
}

// Says the user cancelled once `views` views have been finished.
class cancelling_progress : public silent_progress {
  public:
    explicit cancelling_progress(int views) : views_(views) {}
    bool cancel_requested() const override { return position() >= views_; }

  private:
    int views_;
};

TEST(drawn_views, a_cancelled_series_ends_there_and_leaves_the_old_listing_and_no_drawing) {
    for (void (*command)(engine&) : {straight_series, diagonal_series}) {
        temp_dir dir;
        write_square_outline();
        write_file("sprites90.txt", "the old listing\r\n");
        write_file("sprites45.txt", "the old listing\r\n");
        settings_record settings(',');
        settings.set_text(text_setting::depth_levels, "200");
        cancelling_progress progress(4);
        const auto e = make_engine(settings, progress, ',');
        e->series_threads = 4;
        try {
            command(*e);
            FAIL() << "the series ran to its end";
        } catch (const error& stopped) {
            EXPECT_TRUE(stopped.cancelled());
            EXPECT_EQ(stopped.message(), "Cancelled");
        }
        EXPECT_EQ(progress.position(), 4);
        // Nothing of the stopped series is left to see: no view kept, the preview cleared.
        EXPECT_EQ(e->drawn.kept(), 0);
        preview_surface cleared;
        clear_preview(cleared, false);
        EXPECT_TRUE(std::equal(cleared.pixels(), cleared.pixels() + preview_width * preview_height,
                               e->preview.pixels()));
        EXPECT_EQ(read_file("sprites90.txt"), "the old listing\r\n");
        EXPECT_EQ(read_file("sprites45.txt"), "the old listing\r\n");
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files,
                  (std::vector<std::string>{"original.txt", "sprites45.txt", "sprites90.txt"}));
    }
}

TEST(drawn_views, an_error_other_than_cancelling_is_no_cancellation) {
    EXPECT_TRUE(cancelled_by_user().cancelled());
    EXPECT_FALSE(invalid_integer("1O").cancelled());
    EXPECT_FALSE(io_error(2).cancelled());
}

}  // namespace
}  // namespace vistrel
