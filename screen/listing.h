#pragma once

#include <cstdint>
#include <string>

#include "screen/raster.h"

namespace vistrel {

class output_text_file;
class view_settings;

// The listing file of a command and the count of data bytes its DEFB lines define so far.
struct listing_target {
    output_text_file& listing_file;
    int32_t& byte_total;
};

// Starts a view: the table takes the view's label and the raster is cleared.
void start_view(screen_raster& raster, sprite_table& sprite, const std::string& sprite_name);

// Lists the view: scans the raster into the sprite table, classifies, sorts, selects and
// shifts the entries by the output options, appends the view's block and adds its data bytes
// to the total. Returns the number of sprites listed (0 when nothing is written).
int32_t list_view(const screen_raster& raster, sprite_table& sprite, const std::string& sprite_name,
                  const view_settings& settings, listing_target target);

}  // namespace vistrel
