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

namespace vistrel {

void straight_series(engine& e) {
    start_series(e, false);

    output_text_file listing_file;
    listing_file.open(straight_listing_name);
    for (int32_t d = 1; d <= e.depth_levels; ++d) {
        for (int32_t j = -e.half_width; j <= e.half_width; ++j) {
            e.side_letter = std::string(1, j < 0 ? 'L' : j == 0 ? 'F' : 'R');
            e.sprite_name =
                "S90" + integer_to_text(d) + e.side_letter + integer_to_text(std::llabs(j));
            start_view(e.raster, e.sprite, e.sprite_name);
            const int32_t face_width = e.model.face_width;
            e.origin_x = straight_view_origin(j, face_width);
            // Blocks left of the viewer show their side faces at their right edge, facing
            // the centre; the centre column keeps the placement of the view before.
            if (j < 0) e.model.side_at_min_x = 0;
            if (j > 0) e.model.side_at_min_x = 1;
            assemble_face(e.model, e.settings);

            project_points(e, e.model.straight_model, depth_colour(d),
                           straight_view_depth(d, e.model.face_width));
            list_view(e, listing_file);
            e.progress_window.set_position(e.progress_window.position() + 1);
        }
    }
    e.progress_window.close();
    write_trailer(listing_file, e.byte_total);
}

}  // namespace vistrel
