// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/series.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/fp.h"
#include "base/number_text.h"
#include "base/text_file.h"
#include "base/view_settings.h"
#include "screen/listing.h"
#include "screen/view_masks.h"
#include "views/engine.h"
#include "views/face_outlines.h"
#include "views/progress.h"
#include "views/projection.h"
#include "views/view_pipeline.h"

namespace vistrel {

void start_drawing(engine& e) {
    const bool cell_grid = e.settings.checked(flag_setting::cell_grid);
    clear_preview(e.preview, cell_grid);
    e.drawn.start(cell_grid);
}

int32_t list_current_view(engine& e, output_text_file& listing_file, listed_entries* decided) {
    const int32_t listed =
        list_view(e.raster, e.sprites, e.sprite_name, e.settings, {listing_file, e.byte_total},
                  e.listing.attribute_value, decided);
    if (listed > 255 && e.count_over_255) e.count_over_255(e.sprite_name, listed);
    return listed;
}

view_masks_file::view_masks_file(const engine& e, const char* listing_name, file_group* group) {
    if (!e.masks || listing_name == nullptr) return;
    file_.open(mask_file_name(listing_name), group);
    write_masks_heading(file_, listing_name);
}

void view_masks_file::list(engine& e, const listed_entries& decided) {
    if (write_view_masks(block_, e.sprites, decided, e.cover,
                         listing_options_of(e.settings, e.listing.attribute_value)))
        append(block_);
}

void view_masks_file::append(const listing_block& block) {
    block.write_into(file_);
    ++views_;
}

void view_masks_file::close() { write_masks_trailer(file_, views_); }

void keep_drawn_view(engine& e, const view_plot& plot, uint32_t colour, int32_t sprites) {
    e.drawn.keep(e.sprite_name, plot, colour, sprites,
                 e.settings.checked(flag_setting::attribute_byte));
}

void tell_of_points_outside_file_size(engine& e) {
    const face_model& m = e.model;
    if (m.records_outside_file_size > 0 && e.points_outside_file_size)
        e.points_outside_file_size(m.records_outside_file_size, m.file_width, m.file_height);
}

void show_view_progress(engine& e, int64_t views, bool face_kinds) {
    e.progress_window.set_minimum(0);
    e.progress_window.set_maximum(wrap32(views));
    e.progress_window.set_position(0);
    if (e.no_view_built) {
        if (views == 0)
            e.no_view_built(no_view_cause::levels);
        else if (!face_kinds)
            e.no_view_built(no_view_cause::no_face_kind);
    }
    e.progress_window.show();
}

series_settings read_series_settings(const engine& e, series_model model) {
    const view_settings& s = e.settings;
    series_settings out{};
    const int32_t levels = integer_setting(s, text_setting::depth_levels);
    out.depth_levels = model == series_model::diagonal ? trunc32(levels / extended(1.5)) : levels;
    out.half_width = trunc32(integer_setting(s, text_setting::width_levels) / extended(2));
    out.depth_coefficient = real_setting(s, text_setting::depth_coefficient, e.decimal_separator);
    out.offset_z = real_setting(s, text_setting::offset_z, e.decimal_separator);
    out.offset_x = real_setting(s, text_setting::offset_x, e.decimal_separator);
    out.offset_y = real_setting(s, text_setting::offset_y, e.decimal_separator);
    return out;
}

double series_origin_y(int32_t face_height) {
    return store_double(wrap32(-int64_t{face_height}) / extended(2));
}

namespace {

const point_array& projected_model(const face_model& m, series_model model) {
    return model == series_model::straight ? m.straight_model : m.diagonal_model;
}

char side_letter_of(const series_view& at) { return at.j < 0 ? 'L' : at.j == 0 ? 'F' : 'R'; }

// The view's label: the listing style's prefix, the row's, the row of blocks, the side
// letter and the column's distance from the centre.
void put_view_label(std::string& label, const std::string& prefix, const series_row& row,
                    const series_layout& layout, const series_view& at) {
    char digits[max_decimal_length];
    label.assign(prefix);
    label.append(row.label_prefix);
    label.append(digits, put_decimal(digits, layout.row(at)));
    label.push_back(side_letter_of(at));
    label.append(digits, put_decimal(digits, std::llabs(at.j)));
}

// Labels the view, clears the raster and places the view's block.
view_place start_series_view(engine& e, const series_row& row, const series_layout& layout,
                             const series_view& at, const series_frame& frame) {
    put_view_label(e.sprite_name, e.listing.label_prefix, row, layout, at);
    start_view(e.raster, e.sprites, e.sprite_name);
    const view_place place = row.place(at, frame);
    e.origin_x = place.origin_x;
    e.model.side_at_min_x = place.side_at_min_x;
    return place;
}

void step_progress(engine& e) { e.progress_window.set_position(e.progress_window.position() + 1); }

}  // namespace

series_layout start_series(engine& e, const series_row& row, model_use use) {
    start_drawing(e);
    e.byte_total = 0;
    const face_kind_set kinds = ticked_face_kinds(e.settings);
    assemble_face(e.model, e.settings, kinds, use, e.rebuild_every_view ? 1 : e.series_threads);
    tell_of_points_outside_file_size(e);
    const series_settings read = read_series_settings(e, row.model);
    e.depth_levels = read.depth_levels;
    e.half_width = read.half_width;
    e.depth_coefficient = read.depth_coefficient;
    e.offset_z = read.offset_z;
    e.offset_x = read.offset_x;
    e.offset_y = read.offset_y;
    e.origin_y = series_origin_y(e.model.face_height);

    const series_layout layout{row.model == series_model::diagonal ? 2 : 1, e.depth_levels,
                               e.half_width};
    show_view_progress(e, layout.count(), kinds.count() > 0);
    return layout;
}

namespace {

// The views of a series started, projected, drawn and listed (or handed to the sink), one way
// or the other: what both ways share, and the steps of each.
class series_views_run {
  public:
    series_views_run(engine& e, const series_row& row, const view_sink& sink,
                     const series_layout& layout, uint8_t placement_before)
        : e_(e),
          row_(row),
          sink_(sink),
          layout_(layout),
          listing_(row.listing_name != nullptr),
          masked_(e.masks && listing_),
          kinds_(ticked_face_kinds(e.settings)),
          frame_{e.model.face_width, layout.half_width, placement_before} {
        if (listing_) listing_file_.open(row.listing_name, masked_ ? &files_ : nullptr);
        masks_file_.emplace(e, row.listing_name, &files_);
    }

    void run() {
        if (e_.rebuild_every_view) {
            rebuild_every_view();
        } else {
            share_the_models();
        }
        e_.progress_window.close();
        finish_files();
    }

  private:
    // How far the finishing of the current view got.
    enum class reached { started, drawn, listed };

    // Each view reads the point file and builds both models again before it is projected,
    // then is drawn, listed (or handed to the sink) with the progress step before or after as
    // the row has it: the steps as first written, one view after another.
    void rebuild_every_view() {
        const auto plot = std::make_unique<view_plot>();
        projection_caches caches;
        for (int64_t view = 0; view < layout_.count(); ++view) {
            const series_view at = layout_.at(view);
            std::exception_ptr failure;
            plot->clear();
            try {
                const view_place place = start_series_view(e_, row_, layout_, at, frame_);
                assemble_face(e_.model, e_.settings, ticked_face_kinds(e_.settings));
                plot_points(projected_model(e_.model, row_.model).data(), 1, e_.model.point_count,
                            projection_values_of(e_), side_faces_at{}, place.depth, *plot, caches);
            } catch (...) {
                failure = std::current_exception();
            }
            if (e_.progress_window.cancel_requested()) throw cancelled_by_user();
            draw_plot(*plot, e_.raster, e_.preview, depth_colour(at.d));
            if (failure) std::rethrow_exception(failure);
            if (row_.step == progress_step::before_listing) step_progress(e_);
            int32_t sprites = 0;
            if (masked_) {
                std::memset(e_.cover, 0, sizeof e_.cover);
                cover_series_view(e_.model, kinds_, row_.model, row_.place(at, frame_),
                                  projection_values_of(e_), e_.cover);
                const auto decided = std::make_unique<listed_entries>();
                sprites = list_current_view(e_, listing_file_, decided.get());
                masks_file_->list(e_, *decided);
            } else if (listing_) {
                sprites = list_current_view(e_, listing_file_);
            } else {
                sink_(at, *plot);
            }
            keep_drawn_view(e_, *plot, depth_colour(at.d), sprites);
            if (row_.step == progress_step::after_listing) step_progress(e_);
        }
    }

    // The face is read and assembled once: a view changes nothing of the models but where
    // the straight model's side faces stand, and that is given to each view's projection. The
    // views are projected and listed into blocks side by side (run_views); this thread then
    // takes them in order into the preview, the listing, the warnings, the kept views and the
    // progress bar, and leaves the raster and the sprite table as listing the views in turn
    // would: the last view's, or, where a view fails, as far as that view got.
    void share_the_models() {
        series_values_ = projection_values_of(e_);
        options_ = listing_options_of(e_.settings, e_.listing.attribute_value);
        view_steps steps;
        steps.project = [this](int64_t view, int32_t first, int32_t last, view_plot& plot,
                               view_workspace& workspace) {
            project(view, first, last, plot, workspace);
        };
        steps.prepare = [this](int64_t view, view_result& result, view_workspace& workspace) {
            prepare(view, result, workspace);
        };
        steps.finish = [this](int64_t view, view_result& result, const view_result* before) {
            finish(view, result, before);
        };
        try {
            run_views(layout_.count(), e_.model.point_count, e_.series_threads, steps,
                      {e_.series_group_views, e_.series_part_points});
        } catch (...) {
            place_side_faces(e_.model);  // the model as the failing view assembled it
            throw;
        }
        place_side_faces(e_.model);
    }

    // The projection values of the view's place.
    projection_values values_at(const view_place& place) const {
        projection_values values = series_values_;
        values.origin_x = place.origin_x;
        return values;
    }

    void project(int64_t view, int32_t first, int32_t last, view_plot& plot,
                 view_workspace& workspace) const {
        const face_model& m = e_.model;
        const view_place place = row_.place(layout_.at(view), frame_);
        const side_faces_at side = row_.model == series_model::straight
                                       ? side_faces_at{m.side_first, m.side_last,
                                                       place.side_at_min_x == 1 ? m.min_x : m.max_x}
                                       : side_faces_at{};
        plot_points(projected_model(m, row_.model).data(), first, last, values_at(place), side,
                    place.depth, plot, workspace.caches);
    }

    void prepare(int64_t view, view_result& result, view_workspace& workspace) const {
        put_view_label(result.label, e_.listing.label_prefix, row_, layout_, layout_.at(view));
        result.inked.find(result.plot);
        result.listed = 0;
        result.masks_listed = false;
        if (result.failure || !listing_) return;
        start_view(workspace.raster, workspace.table, result.label);
        draw_pixels(result.plot, result.inked, workspace.raster);
        if (!masked_) {
            result.listed =
                list_view(workspace.raster, workspace.table, result.label, options_, result.block);
            return;
        }
        result.listed = list_view(workspace.raster, workspace.table, result.label, options_,
                                  result.block, &workspace.decided);
        std::memset(workspace.cover, 0, sizeof workspace.cover);
        const view_place place = row_.place(layout_.at(view), frame_);
        cover_series_view(e_.model, kinds_, row_.model, place, values_at(place), workspace.cover);
        result.masks_listed = write_view_masks(result.masks_block, workspace.table,
                                               workspace.decided, workspace.cover, options_);
    }

    void finish(int64_t view, view_result& result, const view_result* before) {
        const series_view at = layout_.at(view);
        current_ = {view, &result, before, reached::started};
        try {
            e_.sprite_name.assign(result.label);
            const view_place place = row_.place(at, frame_);
            e_.origin_x = place.origin_x;
            e_.model.side_at_min_x = place.side_at_min_x;

            if (e_.progress_window.cancel_requested()) throw cancelled_by_user();
            // The raster holds the view's pixels alone, as its start and drawing leave it:
            // the view before's are taken out rather than the whole raster cleared.
            if (raster_holds_before_ && before != nullptr) {
                clear_pixels(before->plot, before->inked, e_.raster);
            } else {
                start_view(e_.raster, e_.sprites, e_.sprite_name);
            }
            draw_pixels(result.plot, result.inked, e_.raster);
            raster_holds_before_ = true;
            const uint32_t colour = depth_colour(at.d);
            draw_dots(result.plot, result.inked, e_.preview, colour);
            current_.stage = reached::drawn;
            if (result.failure) std::rethrow_exception(result.failure);
            if (row_.step == progress_step::before_listing) step_progress(e_);
            if (listing_) {
                current_.stage = reached::listed;
                write_listed_view(result);
            } else {
                sink_(at, result.plot);
            }
            e_.drawn.keep(e_.sprite_name, result.plot, result.inked, colour, result.listed,
                          options_.attribute_byte);
            if (row_.step == progress_step::after_listing) step_progress(e_);
        } catch (...) {
            leave_raster_and_table();
            throw;
        }
        if (view + 1 == layout_.count()) leave_raster_and_table();
    }

    // The view's blocks into the listing and its masks, and the warning of a count over 255.
    void write_listed_view(const view_result& result) {
        if (result.listed > 0) {
            result.block.write_into(listing_file_);
            e_.byte_total = add_block_bytes(e_.byte_total, result.listed, options_.attribute_byte);
        }
        if (result.masks_listed) masks_file_->append(result.masks_block);
        if (result.listed > 255 && e_.count_over_255)
            e_.count_over_255(e_.sprite_name, result.listed);
    }

    // The raster and the table as the steps in turn leave them at the current view: the
    // raster cleared by its start or holding its pixels once drawn, the table the entries of
    // the last view listed under the current view's label.
    void leave_raster_and_table() {
        if (current_.stage == reached::started) start_view(e_.raster, e_.sprites, e_.sprite_name);
        if (listing_ && current_.stage == reached::listed) {
            tabulate_view(e_.raster, e_.sprites, e_.sprite_name, options_);
            return;
        }
        if (listing_ && current_.before != nullptr) {
            const auto raster = std::make_unique<screen_raster>();
            draw_pixels(current_.before->plot, current_.before->inked, *raster);
            tabulate_view(*raster, e_.sprites, current_.before->label, options_);
        }
        e_.sprites.name = e_.sprite_name;
    }

    // Puts the listing and its masks in place once their trailers are written.
    void finish_files() {
        if (listing_) write_trailer(listing_file_, e_.byte_total);
        if (!masked_) return;
        masks_file_->close();
        files_.commit();
    }

    engine& e_;
    const series_row& row_;
    const view_sink& sink_;
    const series_layout& layout_;
    const bool listing_;
    const bool masked_;
    const face_kind_set kinds_;
    // With masks, the listing and its masks are put in place together.
    file_group files_;
    output_text_file listing_file_;
    std::optional<view_masks_file> masks_file_;  // opened after the listing
    const series_frame frame_;
    projection_values series_values_{};
    listing_options options_{};
    struct {
        int64_t view = -1;
        const view_result* result = nullptr;
        const view_result* before = nullptr;
        reached stage = reached::started;
    } current_;
    bool raster_holds_before_ = false;  // the raster holds the pixels of the view before
};

}  // namespace

void run_series(engine& e, const series_row& row, const view_sink& sink) {
    const bool straight = row.model == series_model::straight;
    const uint8_t placement_before = e.model.side_at_min_x;
    const model_use use = e.rebuild_every_view ? model_use::both
                          : straight           ? model_use::straight
                                               : model_use::diagonal;
    const series_layout layout = start_series(e, row, use);
    try {
        series_views_run(e, row, sink, layout, placement_before).run();
    } catch (const error& failure) {
        // A series that the user stops leaves no part of itself to see: the preview cleared and
        // no view kept, as at its start, while its listing stays as it was.
        if (failure.cancelled()) start_drawing(e);
        throw;
    }
}

}  // namespace vistrel
