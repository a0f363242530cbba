// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "screen/listing.h"
#include "screen/raster.h"
#include "views/projection.h"
#include "views/view_plot.h"

namespace vistrel {

// What the projection of one view leaves for its finishing: its plot, the failure that ended
// it, if any, and what the prepare step made of it (its label, its listing block).
struct view_result {
    view_plot plot;
    inked_words inked;  // of the plot, found by `prepare`
    std::exception_ptr failure;
    std::string label;
    listing_block block;
    int32_t listed = 0;  // the sprites of its block
    // With masks: the view's block of its masks file, when it has one.
    listing_block masks_block;
    bool masks_listed = false;
};

// A thread's own room for projecting and preparing views.
struct view_workspace {
    projection_caches caches;
    screen_raster raster;
    sprite_table table;
    // With masks: what the listing decided, and the coverage of the view's faces.
    listed_entries decided;
    screen_pixels cover;
};

// The three steps of the views of a series.
struct view_steps {
    // Plots model points first to last of the view into `plot`, as plot_points does: what it
    // throws ends the part at its point, the points before it plotted. Runs for several views,
    // and several parts of one view, at once; it may touch only its plot and workspace and
    // what nothing writes while the views run.
    std::function<void(int64_t view, int32_t first, int32_t last, view_plot& plot,
                       view_workspace& workspace)>
        project;
    // Once the view's plot is whole, or its failure known: the rest of the view's work that
    // needs nothing of the views before it. Runs beside `project` under the same rule; what it
    // throws becomes the view's failure where it has none.
    std::function<void(int64_t view, view_result& result, view_workspace& workspace)> prepare;
    // On the calling thread, in view order. `before` is the result of the view before (null
    // for the first), valid as long as this call lasts.
    std::function<void(int64_t view, view_result& result, const view_result* before)> finish;
};

// Works out views 0 to count - 1 of a model of `points` points on up to `threads` threads and
// hands each result to `finish` on the calling thread, in view order. The results do not
// depend on the threads: a view whose model is cut into parts has the plot of the whole, and,
// where a part fails, that of the view projected whole up to its failure. Views are handed out
// in groups that take a thread long enough to outweigh the hand-over, a large model in parts
// that stay in a processor's cache across the views of a group, and threads are started only
// for work enough to repay them; with one thread, or little work, each view is projected,
// prepared and finished in turn on the calling thread. An exception from `finish` ends the
// run: the views still being projected are abandoned, the threads joined, and it propagates.
// `chosen` sets groups and parts whatever the work (the tests).
struct chosen_sharing {
    int64_t group_views = 0;  // 0: as the work has it
    int32_t part_points = 0;  // 0: as the work has it
};
void run_views(int64_t count, int32_t points, int threads, const view_steps& steps,
               const chosen_sharing& chosen = {});

// How run_views shares out the views: views per group, the parts of the model and how many
// points each takes (the last may take fewer), the threads started (0: the calling thread
// does the views in turn) and the groups that may be under way at once.
struct view_sharing {
    int64_t group_views;
    int32_t parts, part_points;
    int threads;
    int64_t groups_in_flight;
};
view_sharing view_sharing_of(int64_t count, int32_t points, int threads,
                             const chosen_sharing& chosen = {});

}  // namespace vistrel
