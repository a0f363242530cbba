// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel {

struct face_model;
class view_settings;

// A wall face of the maze, drawn solid: every ink point of the face, scaled to the wanted face
// size, stands for its unit square, x to x + 1 and y to y + 1 in the face's units. Where the
// face is scaled up, a point stands for the square that its pixel of the picture (or its unit of
// the point file) scales to, so that the face stays whole instead of falling apart into points.

// A square of the face in its units: x from x0 to x1, y from y0 to y1, the edges included.
struct face_square {
    int64_t x0, x1, y0, y1;
};

struct wall_face {
    std::vector<face_square> squares;
    // The outline: the box that holds every square; meaningless when there is none.
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // A point file of one record is a face of one point, which has no side face.
    bool has_sides = true;
    bool empty() const { return squares.empty(); }
};

// A file point's coordinates as read, before face assembly scales them.
struct file_point {
    int32_t x, y;
};

// The face that the last face assembly made of the point file whose records were `read` (in
// their order): its scaled points, each with its square. A file of one record is its own face
// (that point unscaled, when it is an ink point), as a series takes it.
wall_face wall_face_of_model(const face_model& model, const std::vector<file_point>& read);

// A wall face from a picture (the formats of bitmap import): its ink pixels by the three
// thresholds in force, as the import finds them, scaled from the picture's size to the wanted
// face size as face assembly scales a point file whose sizes are the picture's. `no_ink`, when
// given, is told of a picture without an ink pixel (the face is then empty). Errors as the
// import's (the picture cannot be read, or is too large).
wall_face import_wall_face(const std::string& path, const view_settings& settings,
                           int32_t face_width, int32_t face_height,
                           const std::function<void()>& no_ink = {});

// An object of the maze: a picture that stands upright in its cell, drawn with its mask. Its
// ink squares are ink, its paper squares paper that hides what lies behind, and what is
// neither is transparent.
struct object_face {
    std::vector<face_square> ink, paper;
    bool empty() const { return ink.empty() && paper.empty(); }
};

// An object from a picture (the formats of bitmap import), scaled from the picture's size to
// the wanted face size as import_wall_face scales a face: a pixel of the key colour (red, green,
// blue) is transparent, as is one that the file makes transparent (PNG's alpha below half,
// GIF's transparent index, Aseprite's); one that the three thresholds in force find ink is
// ink, any other paper. Errors as the import's.
object_face import_object_face(const std::string& path, const view_settings& settings,
                               int32_t face_width, int32_t face_height, const uint8_t (&key)[3]);

}  // namespace vistrel
