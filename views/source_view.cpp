// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/source_view.h"

#include <cstring>

#include "base/extended_real_shortcuts.h"
#include "base/file_replacement.h"
#include "base/fp.h"
#include "base/text_file.h"
#include "base/view_settings.h"
#include "screen/listing.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/face_outlines.h"
#include "views/series.h"
#include "views/view_plot.h"

namespace vistrel {
namespace {

// The view of the front faces alone, read from the point file or, after an import, from the
// file it has just made; with `files`, the listing joins that group.
void list_source_view(engine& e, bool imported, file_group* files) {
    start_drawing(e);
    // The front faces alone, whatever the face-kind boxes tick.
    const face_kind_set front_only{face_kind::front};
    if (imported) {
        assemble_imported_face(e.model, e.settings, front_only, model_use::straight,
                               e.series_threads);
    } else {
        assemble_face(e.model, e.settings, front_only, model_use::straight, e.series_threads);
    }
    tell_of_points_outside_file_size(e);
    e.byte_total = 0;
    // With masks, the listing and its masks are put in place together: with the import's
    // files, or as a group of their own.
    file_group own_files;
    file_group* const group = files != nullptr ? files : e.masks ? &own_files : nullptr;
    output_text_file listing_file;
    listing_file.open(source_listing_name, group);
    view_masks_file masks_file(e, source_listing_name, group);
    e.sprite_name = e.listing.label_prefix + "SOURCE";
    start_view(e.raster, e.sprites, e.sprite_name);

    e.origin_x = store_double(128 - e.model.face_width / extended(2));
    e.origin_y = store_double(96 - e.model.face_height / extended(2));
    const extended origin_x = e.origin_x, origin_y = e.origin_y;
    // Where our own extended type computes, origins of few places (the face's centre, a half)
    // give exact sums, which doubles work out as well.
    const bool exact_in_doubles =
        !extended_is_x87 && sums_exact_in_doubles(e.origin_x) && sums_exact_in_doubles(e.origin_y);
    const type_point* model = e.model.straight_model.data();
    view_plot plot;  // kept for the window's one view at a time
    plot.clear();
    for (int32_t i = 1; i <= e.model.point_count; ++i) {
        const type_point& p = model[i];
        const int32_t x = exact_in_doubles ? wrap32(static_cast<int64_t>(p.x + e.origin_x))
                                           : trunc32(p.x + origin_x);
        const int32_t y = exact_in_doubles ? wrap32(static_cast<int64_t>(p.y + e.origin_y))
                                           : trunc32(p.y + origin_y);
        if (p.kind != 'p') continue;
        if (x < 0 || x > 255 || y < 0 || y > 191) continue;
        e.preview.dot(x, y, colour_black);
        plot_pixel(e.raster, x, y);
        plot.plot(x, y);
    }
    int32_t sprites = 0;
    if (masks_file.open()) {
        std::memset(e.cover, 0, sizeof e.cover);
        cover_source_view(e.model, e.origin_x, e.origin_y, e.cover);
        listed_entries decided;
        sprites = list_current_view(e, listing_file, &decided);
        masks_file.list(e, decided);
    } else {
        sprites = list_current_view(e, listing_file);
    }
    keep_drawn_view(e, plot, colour_black, sprites);
    write_trailer(listing_file, e.byte_total);
    if (masks_file.open()) {
        masks_file.close();
        if (files == nullptr) own_files.commit();
    }
}

}  // namespace

void source_view(engine& e) { list_source_view(e, false, nullptr); }

void source_view_of_import(engine& e, file_group& files) { list_source_view(e, true, &files); }

}  // namespace vistrel
