#include <cstdlib>
#include <string>

#include "base/fp.h"
#include "base/number_text.h"
#include "base/text_file.h"
#include "screen/listing.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/progress.h"
#include "views/series.h"
#include "views/view_pipeline.h"

namespace vistrel {
namespace {

// Blocks left of the viewer show their side faces at their right edge, facing the centre;
// the centre column keeps the placement of the view before.
void place_for_column(face_model& model, int32_t j) {
    if (j < 0) model.side_at_min_x = 0;
    if (j > 0) model.side_at_min_x = 1;
}

// Labels the view, clears the raster and places the view's block.
void start_series_view(engine& e, int32_t d, int32_t j) {
    e.side_letter = std::string(1, j < 0 ? 'L' : j == 0 ? 'F' : 'R');
    e.sprite_name = "S90" + integer_to_text(d) + e.side_letter + integer_to_text(std::llabs(j));
    start_view(e.raster, e.sprites, e.sprite_name);
    e.origin_x = straight_view_origin(j, e.model.face_width);
    place_for_column(e.model, j);
}

// The straight series lists a view and then steps its progress; the diagonal series steps
// first. The orders differ in what the bar shows when a listing fails (a full disk, a count
// that --strict refuses), and each is kept as the series has always had it.
void finish_view(engine& e, output_text_file& listing_file) {
    list_view(e, listing_file);
    e.progress_window.set_position(e.progress_window.position() + 1);
}

// Every view reads the point file and builds both models again, as the series was first
// written; kept as the measure of the one below.
void rebuilding_every_view(engine& e) {
    start_series(e, false, model_use::both);

    output_text_file listing_file;
    listing_file.open(straight_listing_name);
    const series_layout layout = series_layout_of(e, false);
    for (int64_t view = 0; view < layout.count(); ++view) {
        const series_view at = layout.at(view);
        start_series_view(e, at.d, at.j);
        assemble_face(e.model, e.settings);
        project_points(e, e.model.straight_model, depth_colour(at.d),
                       straight_view_depth(at.d, e.model.face_width));
        finish_view(e, listing_file);
    }
    e.progress_window.close();
    write_trailer(listing_file, e.byte_total);
}

}  // namespace

void straight_series(engine& e) {
    if (e.rebuild_every_view) return rebuilding_every_view(e);

    // The face is read and assembled once: a view changes nothing of the model but where its
    // side faces stand, and that is given to each view's projection.
    start_series(e, false, model_use::straight);
    output_text_file listing_file;
    listing_file.open(straight_listing_name);

    const face_model& m = e.model;
    const series_layout layout = series_layout_of(e, false);
    const int32_t half_width = layout.half_width;
    // The placement each view gives its side faces: the centre column has that of the column
    // left of it, or the one before the series when it is the only column.
    const uint8_t placement_before = m.side_at_min_x;
    const auto side_x = [&, placement_before](int32_t j) {
        const uint8_t at_min_x = j < 0 ? 0 : j > 0 ? 1 : half_width >= 1 ? 0 : placement_before;
        return at_min_x == 1 ? m.min_x : m.max_x;
    };
    const projection_values series_values = projection_values_of(e);
    const type_point* const model = m.straight_model.data();
    const int32_t count = m.point_count, face_width = m.face_width;

    const auto project = [&](int64_t view, view_plot& plot) {
        const series_view at = layout.at(view);
        projection_values values = series_values;
        values.origin_x = straight_view_origin(at.j, face_width);
        plot_points(model, count, values, side_faces_at{m.side_first, m.side_last, side_x(at.j)},
                    straight_view_depth(at.d, face_width), plot);
    };
    const auto finish = [&](int64_t view, view_result& result) {
        const series_view at = layout.at(view);
        start_series_view(e, at.d, at.j);
        draw_plot(result.plot, e.raster, e.preview, depth_colour(at.d));
        if (result.failure) std::rethrow_exception(result.failure);
        finish_view(e, listing_file);
    };
    try {
        run_views(layout.count(), e.series_threads, project, finish);
    } catch (...) {
        place_side_faces(e.model);  // the model as the failing view assembled it
        throw;
    }
    place_side_faces(e.model);
    e.progress_window.close();
    write_trailer(listing_file, e.byte_total);
}

}  // namespace vistrel
