#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class preview_surface;

// The preview as the bytes of a 766 x 574 RGB PNG file.
std::vector<uint8_t> encode_preview_png(const preview_surface& preview);

// Writes the preview as a 766 x 574 RGB PNG, replacing the file only when it is complete. Nothing
// is written for a preview that no command has cleared yet; returns whether a file was written.
bool write_preview_png(const preview_surface& preview, const std::string& path);

}  // namespace vistrel
