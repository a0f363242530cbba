#pragma once

#include <string>

#include "zx/listing_reader.h"

namespace vistrel {

// The table that `report` prints for one listing: a heading with the file's name, one aligned
// line per view (label, sprites, bytes, the draw routine's T-states for LD and for OR with
// their shares of a 50 Hz frame, a note for a count above 255) and a total line. The T-states
// are those of one draw_records call per view, for the listing's record size.
std::string view_report(const std::string& file_name, const listing& views);

}  // namespace vistrel
