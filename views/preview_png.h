#pragma once

#include <string>

namespace vistrel {

class preview_surface;

// Writes the preview as a 766 x 574 RGB PNG. Nothing is written for a preview that no
// command has cleared yet; returns whether a file was written.
bool write_preview_png(const preview_surface& preview, const std::string& path);

}  // namespace vistrel
