#include <cmath>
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

void diagonal_series(engine& e) {
    start_series(e, true);

    output_text_file listing_file;
    listing_file.open(diagonal_listing_name);
    // Odd rows stand corner to corner; even rows fill the gaps half a block further back.
    for (int pass = 1; pass <= 2; ++pass) {
        for (int32_t d = 1; d <= e.depth_levels; ++d) {
            for (int32_t j = -e.half_width; j <= e.half_width; ++j) {
                const int32_t face_width = e.model.face_width;
                const int64_t n = pass == 1 ? 2 * int64_t{d} - 1 : 2 * int64_t{d};
                e.side_letter = std::string(1, j < 0 ? 'L' : j == 0 ? 'F' : 'R');
                e.sprite_name =
                    "S45" + integer_to_text(n) + e.side_letter + integer_to_text(std::llabs(j));
                start_view(e.raster, e.sprite, e.sprite_name);
                const turned_placement placement = turned_view_placement(pass, d, j, face_width);
                e.origin_x = placement.origin_x;
                assemble_face(e.model, e.settings);

                project_points(e, e.model.diagonal_model, depth_colour(d), placement.depth);
                e.progress_window.set_position(e.progress_window.position() + 1);
                list_view(e, listing_file);
            }
        }
    }
    e.progress_window.close();
    write_trailer(listing_file, e.byte_total);
}

}  // namespace vistrel
