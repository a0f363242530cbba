#pragma once

#include <cstdint>
#include <vector>

#include "model/type_point.h"

namespace vistrel {

class view_settings;

// The face model and the values of face assembly; they keep their contents from one
// assembly to the next and are zero at start-up.
struct face_model {
    point_array straight_model;
    point_array diagonal_model;
    point_array scaled_face;  // only x and y are used

    int32_t point_count = 0;
    int32_t fill_count = 0;
    int32_t face_width = 0;
    int32_t face_height = 0;
    double scale_x = 0;
    double scale_y = 0;
    int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    double depth_scale = 0;
    uint8_t side_at_min_x = 0;

    std::vector<char> file_bytes;  // the point file as last read, storage reused
};

inline constexpr const char* point_file_name = "original.txt";

// Face assembly: reads "original.txt" afresh, scales the face to the wanted size and builds
// the straight and the diagonal model from the ticked face kinds.
void assemble_face(face_model& model, const view_settings& settings);

// Face assembly after the reading: the records read are straight_model[1..point_count].
void assemble_records(face_model& model, const view_settings& settings);

}  // namespace vistrel
