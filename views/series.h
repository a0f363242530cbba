// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "base/text_file.h"
#include "model/face_model.h"
#include "screen/listing.h"
#include "views/series_layout.h"
#include "views/view_plot.h"

namespace vistrel {

struct engine;

// A series of perspective views as one row of facts walked by one driver (run_series), and
// the steps that the source face view shares with it.

// The first step of every view command: clears the preview and forgets the views that the
// command before drew.
void start_drawing(engine& e);

// Lists the engine's current view (the raster under sprite_name) into the command's listing
// file, and tells count_over_255 of a count line above 255, which an assembler cannot hold
// in one byte. Returns the count line's number (0 when the view lists nothing).
int32_t list_current_view(engine& e, output_text_file& listing_file,
                          listed_entries* decided = nullptr);

// The masks file of a view command, beside its listing: opened in the listing's group, its
// heading written, when the engine writes masks.
class view_masks_file {
  public:
    view_masks_file(const engine& e, const char* listing_name, file_group* group);
    bool open() const { return file_.is_open(); }
    // Lists the masks of the view just listed into e.sprites, its faces' coverage in e.cover.
    void list(engine& e, const listed_entries& decided);
    // Appends a view's block of masks made beside its listing block (write_view_masks).
    void append(const listing_block& block);
    // Writes the last line and hands the file to the group.
    void close();

  private:
    output_text_file file_;
    listing_block block_;
    int32_t views_ = 0;
};

// Keeps the view just drawn in e.drawn, with the count its listing gave it.
void keep_drawn_view(engine& e, const view_plot& plot, uint32_t colour, int32_t sprites);

// Shows the progress window over `views` views, at none done; for no view it tells
// no_view_built first, and so it does for views of no face kind (`face_kinds` false).
void show_view_progress(engine& e, int64_t views, bool face_kinds = true);

// Tells points_outside_file_size of the records that the last face assembly found outside
// the point file's width and height, if it completed and found any.
void tell_of_points_outside_file_size(engine& e);

// The model a series projects and the layout that goes with it: the straight model, whose side
// faces each view places, in one pass over depth_levels levels; or the diagonal model in two
// passes of rows over depth_levels / 1.5 levels, truncated.
enum class series_model { straight, diagonal };

// The six settings that a series reads, in their order and with their errors: the depth
// levels (for the diagonal model depth_levels / 1.5, truncated), half the width levels
// (truncated), the depth coefficient and the offsets along Z, X and Y.
struct series_settings {
    int32_t depth_levels, half_width;
    double depth_coefficient, offset_z, offset_x, offset_y;
};
series_settings read_series_settings(const engine& e, series_model model);

// The vertical origin of every view of a series: minus half the face height, as stored.
double series_origin_y(int32_t face_height);

// Where a view's progress step comes: after its listing (the straight series) or before it
// (the diagonal series). A listing that fails leaves the bar where this puts it, at the views
// listed before it or already advanced for it, and the progress window on screen
// (series_test.a_failing_listing_leaves_the_bar_where_the_series_steps_it).
enum class progress_step { after_listing, before_listing };

// One series: every view is labelled label_prefix + its row + L, F or R + |j|, after the
// prefix of the engine's listing style, and listed into the file listing_name, or, for a row
// without a listing, handed to the sink of run_series.
struct series_row {
    const char* label_prefix;
    const char* listing_name;  // nullptr: the views go to a sink
    series_model model;
    progress_step step;
    view_place (*place)(const series_view& at, const series_frame& frame);
};

inline constexpr series_row straight_series_row{"S90", straight_listing_name,
                                                series_model::straight,
                                                progress_step::after_listing, straight_view_place};
inline constexpr series_row diagonal_series_row{"S45", diagonal_listing_name,
                                                series_model::diagonal,
                                                progress_step::before_listing, diagonal_view_place};

// What a row without a listing does with each view, in view order: the view's plot,
// once it is drawn into the raster and the preview under the view's label.
using view_sink = std::function<void(const series_view& at, const view_plot& plot)>;

// The steps of a series before it opens its listing: clear the preview, assemble the face
// once, read the six settings in their order, set origin_y and show the progress window with
// the number of views. `use` says which models the assembly builds. Returns the views' layout.
series_layout start_series(engine& e, const series_row& row, model_use use);

// Runs the series of `row`: starts it, opens its listing file, and for each view in layout
// order labels it, places it, projects the model, draws the plot, then lists it (or hands it
// to `sink`), keeps it in e.drawn and steps the progress bar in the row's order; then closes
// the progress window and writes the trailer. Before it finishes each view it asks the
// progress window whether the user has cancelled, and ends with cancelled_by_user() if so:
// the views still being projected are abandoned and the listing is not put in place. The face is
// assembled once and the views projected on e.series_threads threads, or, with
// e.rebuild_every_view, assembled again before every view. A row without a listing needs a sink.
void run_series(engine& e, const series_row& row, const view_sink& sink = nullptr);

}  // namespace vistrel
