#include "model/bitmap_import.h"
#include "views/commands.h"
#include "views/engine.h"

namespace vistrel {

void import_face(engine& e, const std::string& bitmap) {
    import_bitmap(bitmap, e.model, e.pixels, e.settings);
    source_surface(e);
}

}  // namespace vistrel
