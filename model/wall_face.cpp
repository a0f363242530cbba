// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/wall_face.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "base/fp.h"
#include "base/view_settings.h"
#include "model/bitmap.h"
#include "model/bitmap_import.h"
#include "model/face_model.h"
#include "model/picture_formats.h"

namespace vistrel {
namespace {

// The span of a unit v .. v + 1 of the file scaled by `scale`, as face assembly scales v: the
// unit from the scaled point on where the face is not scaled up, else the scaled unit, whose
// ends truncate as the points do, so that neighbouring units meet.
void scaled_unit(int32_t v, int32_t scaled, double scale, int64_t& from, int64_t& to) {
    if (std::fabs(scale) <= 1) {
        from = scaled;
        to = int64_t{scaled} + 1;
        return;
    }
    const int64_t next = trunc32((static_cast<extended>(int64_t{v} + 1)) * scale);
    from = std::min<int64_t>(scaled, next);
    to = std::max<int64_t>(scaled, next);
}

void find_outline(wall_face& face) {
    if (face.squares.empty()) return;
    face.x0 = face.y0 = INT64_MAX;
    face.x1 = face.y1 = INT64_MIN;
    for (const face_square& s : face.squares) {
        face.x0 = std::min(face.x0, s.x0);
        face.x1 = std::max(face.x1, s.x1);
        face.y0 = std::min(face.y0, s.y0);
        face.y1 = std::max(face.y1, s.y1);
    }
}

}  // namespace

wall_face wall_face_of_model(const face_model& m, const std::vector<file_point>& read) {
    wall_face face;
    if (m.record_count == 1) {
        const type_point& p = m.straight_model[1];
        face.has_sides = false;
        if (p.kind == 'p') face.squares.push_back({p.x, int64_t{p.x} + 1, p.y, int64_t{p.y} + 1});
        find_outline(face);
        return face;
    }
    const int32_t n = std::min<int32_t>(m.record_count, static_cast<int32_t>(read.size()));
    face.squares.resize(static_cast<std::size_t>(n));
    for (int32_t j = 1; j <= n; ++j) {
        face_square& s = face.squares[static_cast<std::size_t>(j - 1)];
        const file_point& p = read[static_cast<std::size_t>(j - 1)];
        scaled_unit(p.x, m.scaled_face[j].x, m.scale_x, s.x0, s.x1);
        scaled_unit(p.y, m.scaled_face[j].y, m.scale_y, s.y0, s.y1);
    }
    find_outline(face);
    return face;
}

namespace {

// The picture of a face or an object, read as the import reads a face.
picture read_face_picture(const std::string& path) {
    picture image;
    load_picture(path, image, [](int32_t width, int32_t height) {
        if (static_cast<int64_t>(width) * height > pixel_capacity)
            throw picture_too_large(width, height);
    });
    return image;
}

// Whether the thresholds in force find the pixel (blue, green, red) ink, as the import does.
struct ink_thresholds {
    int t0, t1, t2;
    explicit ink_thresholds(const view_settings& settings)
        : t0(settings.position(slider_setting::threshold_r)),
          t1(settings.position(slider_setting::threshold_g)),
          t2(settings.position(slider_setting::threshold_b)) {}
    bool ink(const uint8_t* pixel) const { return pixel[0] < t0 || pixel[1] < t1 || pixel[2] < t2; }
};

// The squares of the pixels, scaled as face assembly scales a point file of the picture's size
// to the face size.
std::vector<face_square> scaled_squares(const std::vector<file_point>& pixels, const picture& image,
                                        int32_t face_width, int32_t face_height) {
    const double scale_x = store_double(divide(face_width, image.width));
    const double scale_y = store_double(divide(face_height, image.height));
    std::vector<face_square> squares(pixels.size());
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        face_square& s = squares[k];
        const int32_t x = trunc32(pixels[k].x * static_cast<extended>(scale_x));
        const int32_t y = trunc32(pixels[k].y * static_cast<extended>(scale_y));
        scaled_unit(pixels[k].x, x, scale_x, s.x0, s.x1);
        scaled_unit(pixels[k].y, y, scale_y, s.y0, s.y1);
    }
    return squares;
}

}  // namespace

wall_face import_wall_face(const std::string& path, const view_settings& settings,
                           int32_t face_width, int32_t face_height,
                           const std::function<void()>& no_ink) {
    const ink_thresholds thresholds(settings);
    const picture image = read_face_picture(path);

    // The ink pixels, as the import writes them into the point file.
    std::vector<file_point> ink;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* pixel = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, pixel += 3)
            if (thresholds.ink(pixel)) ink.push_back({x, y});
    }
    wall_face face;
    if (ink.empty()) {
        if (no_ink) no_ink();
        return face;
    }
    face.squares = scaled_squares(ink, image, face_width, face_height);
    find_outline(face);
    return face;
}

object_face import_object_face(const std::string& path, const view_settings& settings,
                               int32_t face_width, int32_t face_height, const uint8_t (&key)[3]) {
    const ink_thresholds thresholds(settings);
    const picture image = read_face_picture(path);
    std::vector<file_point> ink, paper;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* pixel = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, pixel += 3) {
            // The picture's bytes are blue, green, red; a pixel that the file makes transparent
            // is so too.
            if (pixel[2] == key[0] && pixel[1] == key[1] && pixel[0] == key[2]) continue;
            if (image.is_clear(x, y)) continue;
            (thresholds.ink(pixel) ? ink : paper).push_back({x, y});
        }
    }
    object_face object;
    if (ink.empty() && paper.empty()) return object;
    object.ink = scaled_squares(ink, image, face_width, face_height);
    object.paper = scaled_squares(paper, image, face_width, face_height);
    return object;
}

}  // namespace vistrel
