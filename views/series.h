#pragma once

#include <cstdint>

#include "base/fp.h"
#include "model/type_point.h"
#include "views/engine.h"

namespace vistrel {

class output_text_file;

// Lists the current view into the command's listing file and tells of a count line that
// an assembler cannot hold in one byte.
void list_view(engine& e, output_text_file& listing_file);

// The steps of a series before it opens its listing: clear the preview, assemble the face
// once, read the six settings in their order, set origin_y and show the progress window with
// the number of views. The turned blocks stand in two passes of rows, and their level count
// is Edit1 / 1.5, truncated.
void start_series(engine& e, bool turned);

// Projects the model's ink points in perspective onto the screen, drawing each plotted point
// as a dot of `colour` and into the raster. `depth_of(p)` gives the depth to which offset_z is
// added before the product with the depth coefficient.
template <class depth_term>
void project_points(engine& e, const point_array& model, uint32_t colour, depth_term depth_of) {
    const int32_t n = e.model.point_count;
    const extended origin_x = e.origin_x, origin_y = e.origin_y;
    const extended offset_x = e.offset_x, offset_y = e.offset_y, offset_z = e.offset_z;
    const extended coefficient = e.depth_coefficient;
    for (int32_t i = 1; i <= n; ++i) {
        const type_point& p = model[i];
        double divisor = store_double((depth_of(p) + offset_z) * coefficient);
        if (divisor <= 0) continue;
        if (divisor > 5000) divisor = 5000;
        if (divisor < 0.01L) divisor = 0.01;
        const extended div = divisor;
        const int32_t x = trunc32((p.x + origin_x) / div + 128 + offset_x + 0.5L);
        const int32_t y = trunc32((p.y + origin_y) / div + 96 + offset_y + 0.5L);
        if (x < 0 || x > 255 || y < 0 || y > 191 || p.kind != 'p') continue;
        e.preview.dot(x, y, colour);
        build_sprite(e.raster, x, y);
    }
}

}  // namespace vistrel
