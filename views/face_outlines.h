// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "base/view_settings.h"
#include "model/face_model.h"
#include "views/outline_cover.h"
#include "views/projection.h"
#include "views/series.h"
#include "views/series_layout.h"

namespace vistrel {

// The outlines of the faces that a view draws, and their coverage: every face of the model's
// box as face assembly builds it, a planar quadrilateral whose corners are where the assembly
// puts the points of the scaled face's four corners, (min_x, min_y) to (max_x, max_y), by the
// fill rule of the face's kind (with its rounding, so that a corner is a point of the model
// wherever the face has ink at that corner). The ink of a face whose rounded points leave its
// outline (the diagonal model's side, top and bottom faces) lies within a pixel of it; the
// masks take the ink in besides.

struct view_outlines {
    face_outline faces[face_kind_count];
    int count = 0;
};

// The straight model's faces of `kinds`: the side faces at min_x where side_at_min_x is 1, else
// at max_x; the depths those of the block whose front plane lies front_depth deep.
view_outlines straight_outlines(const face_model& m, face_kind_set kinds, uint8_t side_at_min_x,
                                int32_t front_depth);

// The diagonal model's faces of `kinds`, in a row row_depth deep.
view_outlines diagonal_outlines(const face_model& m, face_kind_set kinds, extended row_depth);

// Sets in `pixels` the coverage of the faces of `kinds` that a view of a series draws, the
// block placed at `place` and projected with `v` (origin_x that of the place). Nothing for a
// point file of one record, which is its own model: its ink is all of it.
void cover_series_view(const face_model& m, face_kind_set kinds, series_model model,
                       const view_place& place, const projection_values& v, screen_pixels& pixels);

// The same for the source face view, the front face drawn flat at the origin.
void cover_source_view(const face_model& m, double origin_x, double origin_y,
                       screen_pixels& pixels);

}  // namespace vistrel
