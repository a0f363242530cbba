// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/view_settings.h"
#include "support/raster_keeper.h"

namespace vistrel::testing {

// A face as a point file of the given size.
struct face_points {
    int width, height;
    std::string text;  // the point file
};

// Ink points scattered over a face of the given size, each pixel inked with `density` %.
face_points random_face(unsigned seed, int width, int height, int density);

// A run of the engine: a face, the boxes ticked on top of the defaults, the face kinds, and the
// listings to write after the source view (which always runs).
struct settings_case {
    const char* name;
    std::vector<flag_setting> boxes;
    int face = 0;  // 0 the sample face (imported), else an index from 1 into the faces given
    std::vector<const char*> listings = {"source.txt", "sprites90.txt", "sprites45.txt"};
    const char* faces = "side";
};

// Per listing written, in the case's order: its file name and the rasters of its views.
using engine_listings = std::vector<std::pair<std::string, std::vector<raster_view>>>;

// Runs the case in the current folder; with `masks`, every listing gets its masks file.
engine_listings run_engine(const settings_case& c, const std::vector<face_points>& faces,
                           bool masks = false);

// The table whose listings the Spectrum tests draw: every listing option, views of more than
// 255 sprites, the attribute byte and inverted bytes, on the sample face and random ones.
const std::vector<settings_case>& listing_table();
const std::vector<face_points>& listing_table_faces();

}  // namespace vistrel::testing
