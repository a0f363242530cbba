// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "base/fp.h"
#include "views/projection.h"

namespace vistrel {

// The coverage of a face's outline: the pixels that a face hides, whatever its ink. A pixel's
// square is the set of screen positions that the projection's truncation puts on it (pixel 0
// reaches from -1 to 1, as truncation toward zero has it), and a pixel is covered when its
// square meets the face's outline projected as the series projects an ink point: the sums in
// extended precision in their written order, the divisor of a depth stored as a double and
// clamped to 0.01 .. 5000, a depth whose divisor is not positive dropped. The outline is a
// planar polygon, so its projection is the polygon of its projected corners wherever the
// divisor is not clamped, and where it is clamped (every point of that part at the same
// divisor) the parallel image of that part; the outline is cut at the depths where the clamp
// begins and where the divisor stops being positive, each part projected on its own. A row's
// pixels are those from the truncation of the leftmost position of the outline's image within
// the row's band of positions to that of the rightmost, the band's top and bottom edges
// included.

// One corner of an outline, in model coordinates: x across and y down, and the depth to which
// the projection adds offset_z before the product with the depth coefficient.
struct outline_corner {
    extended x, y, depth;
};

// A face's outline: its corners in order around it. With depth_wraps, the depths are the
// straight series' sums before their 32-bit wrap: the outline is cut where they wrap, and each
// part is taken at the depths that the wrap gives it.
struct face_outline {
    static constexpr int most_corners = 4;
    outline_corner corners[most_corners];
    int count = 0;
    bool depth_wraps = false;
};

// Screen pixels, one bit each: bit 7 - x % 8 of pixels[y][x / 8] is pixel (x, y), so that each
// byte is a character cell's pixel line as the Spectrum's display file holds it.
using screen_pixels = uint8_t[192][32];

// Sets in `pixels` every pixel that the outline covers in the view that `v` projects.
//
// An outline that stands at one x (as a side face of the straight series does), or lies at one
// y (a top or bottom face), is covered by the series' own rounding instead: its columns (or
// rows) depend on the divisor alone, so every divisor from the nearest to the farthest is taken
// as the double it is, one run of equal columns (rows) at a time, and each run gets the rows
// (columns) that the face's edges reach at the run's two ends. That is the same rule with the
// divisors of the points that the series can project: where an edge of such a face runs exactly
// through pixels' corners, a pixel that only a divisor between two doubles would reach is not
// covered.
void cover_outline(const face_outline& outline, const projection_values& v, screen_pixels& pixels);

// The divisors of the depths from `first` to `last` as the series stores them (clamped; a depth
// whose product is not positive is dropped): the nearest and the farthest that the depths take,
// the part behind the eye coming as near as the clamp lets a divisor come; `far` is 0 where no
// depth is seen.
struct divisor_span {
    double near = 0, far = 0;
    bool seen() const { return far != 0; }
};
divisor_span divisor_span_of(extended first, extended last, const projection_values& v);

// A run of divisors over which a line of the world stays on one screen column (or row).
struct divisor_run {
    int32_t pixel;
    double low, high;
};
// The runs of the line at x = `at` (at y = `at` with rows) over the divisors of `span`, walked
// as the doubles they are (positive doubles order as their bits), in the order of the divisors;
// runs off the screen are left out. A screen coordinate is truncated as the series truncates
// it; sums far off the screen are held at a bound that keeps their side of it.
void divisor_runs(bool rows, extended at, const projection_values& v, const divisor_span& span,
                  std::vector<divisor_run>& out);
// The pixel of a line at `at` (x, or y with rows) for one divisor, as the runs take it.
int32_t line_pixel(bool rows, extended at, const projection_values& v, double divisor);

// The coverage of a face drawn flat, as the source face view draws it (no perspective, no 0.5
// added): every pixel from the truncation of x0 + origin_x to that of x1 + origin_x, in the
// rows from the truncation of y0 + origin_y to that of y1 + origin_y.
void cover_flat_rectangle(extended x0, extended x1, extended y0, extended y1, double origin_x,
                          double origin_y, screen_pixels& pixels);

// Sets the pixels from left to right (clipped to the screen) in row y, 0 <= y <= 191.
void fill_pixel_span(screen_pixels& pixels, int32_t y, int32_t left, int32_t right);

}  // namespace vistrel
