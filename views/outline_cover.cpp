// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/outline_cover.h"

#include <algorithm>
#include <bit>

namespace vistrel {
namespace {

struct vertex {
    extended x, y, depth;
};

// Cutting a polygon of n corners by one line adds a corner at most where the line crosses it,
// and the outline is cut by at most five lines (a wrap on each side, three levels of the
// divisor), each crossing a quadrilateral's boundary twice at most.
constexpr int most_vertices = 16;
struct polygon {
    vertex v[most_vertices];
    int n = 0;
};

// The part of `in` where key(v) >= level (keep_above) or key(v) <= level, cut along the line
// where the key, linear over the polygon, equals the level.
template <class key_of>
void keep_part(const polygon& in, extended level, bool keep_above, key_of key, polygon& out) {
    out.n = 0;
    for (int i = 0; i < in.n; ++i) {
        const vertex& a = in.v[i];
        const vertex& b = in.v[(i + 1) % in.n];
        const extended ka = key(a), kb = key(b);
        const bool a_kept = keep_above ? ka >= level : ka <= level;
        const bool b_kept = keep_above ? kb >= level : kb <= level;
        if (a_kept && out.n < most_vertices) out.v[out.n++] = a;
        if (a_kept != b_kept && out.n < most_vertices) {
            const extended u = (level - ka) / (kb - ka);
            out.v[out.n++] = {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u,
                              a.depth + (b.depth - a.depth) * u};
        }
    }
}

// A position's pixel as truncation toward zero gives it, held within -1 .. limit: -1 for
// every position at -1 or left of it (whose pixel is off the screen), limit for those at limit
// or beyond.
int32_t truncated(extended v, int32_t limit) {
    if (!(v > -1)) return -1;
    if (v >= limit) return limit;
    return static_cast<int32_t>(v);
}

struct position {
    extended x, y;
};

// The pixels of a convex polygon of screen positions (its corners in order; degenerate ones,
// a segment or a point, too), row by row: within each row's band the leftmost and rightmost
// position of the polygon lie at a corner or where an edge crosses the band's edges.
void fill_polygon(const position* p, int n, screen_pixels& pixels) {
    if (n == 0) return;
    extended top = p[0].y, bottom = p[0].y;
    for (int i = 1; i < n; ++i) {
        top = std::min(top, p[i].y);
        bottom = std::max(bottom, p[i].y);
    }
    const int32_t first = std::max(truncated(top, 192), 0);
    const int32_t last = std::min(truncated(bottom, 192), 191);
    for (int32_t row = first; row <= last; ++row) {
        const extended lo = row == 0 ? extended(-1) : extended(row), hi = extended(row + 1);
        bool met = false;
        extended left = 0, right = 0;
        const auto take = [&](extended x) {
            if (!met || x < left) left = x;
            if (!met || x > right) right = x;
            met = true;
        };
        for (int i = 0; i < n; ++i)
            if (p[i].y >= lo && p[i].y <= hi) take(p[i].x);
        for (int i = 0; i < n; ++i) {
            const position& a = p[i];
            const position& b = p[(i + 1) % n];
            for (const extended edge : {lo, hi})
                if ((a.y < edge && b.y > edge) || (a.y > edge && b.y < edge))
                    take(a.x + (b.x - a.x) * ((edge - a.y) / (b.y - a.y)));
        }
        if (!met) continue;
        const int32_t from = truncated(left, 256), to = truncated(right, 256);
        if (to < 0 || from > 255) continue;
        fill_pixel_span(pixels, row, std::max(from, 0), std::min(to, 255));
    }
}

// The depth coefficient's product of a depth, as the series forms it before storing it.
extended depth_product(extended depth, const projection_values& v) {
    return (depth + static_cast<extended>(v.offset_z)) * static_cast<extended>(v.depth_coefficient);
}

// The divisor of a product as the series stores it, 0 where it drops the point; a product
// beyond every double is just beyond the clamp here.
double divisor_of(extended raw) {
    if (!(raw > 0)) return 0;
    if (raw >= 5000) return 5000;
    return clamped_divisor(static_cast<double>(raw));
}

// Calls visit(pixel, low, high) for each run of the divisors from near to far over which
// `pixel_at(divisor)`, monotone in the divisor, keeps one on-screen value (0 .. limit - 1).
template <class pixel_rule, class visitor>
void walk_runs(double near, double far, int32_t limit, pixel_rule pixel_at, visitor visit) {
    const uint64_t first = bit_cast<uint64_t>(near), last = bit_cast<uint64_t>(far);
    const auto divisor = [](uint64_t bits) { return bit_cast<double>(bits); };
    const auto side_of = [limit](int32_t p) { return p < 0 ? -1 : p >= limit ? 1 : 0; };
    for (uint64_t from = first; from <= last;) {
        const int32_t p = pixel_at(divisor(from));
        // The run is a prefix of what is left; off the screen, one of all of one side of it.
        const auto in_run = [&](uint64_t bits) {
            const int32_t k = pixel_at(divisor(bits));
            return side_of(p) == 0 ? k == p : side_of(k) == side_of(p);
        };
        uint64_t low = from, high = last;
        while (low < high) {
            const uint64_t mid = low + (high - low + 1) / 2;
            if (in_run(mid))
                low = mid;
            else
                high = mid - 1;
        }
        if (side_of(p) == 0) visit(p, divisor(from), divisor(low));
        if (low == last) break;
        from = low + 1;
    }
}

// A face at one x across its y from y0 to y1 (or at one y, rows true, across its x), over the
// depths from depth0 to depth1: walked run by run as the series' divisors.
void cover_by_runs(bool rows, extended at, extended low_edge, extended high_edge, extended depth0,
                   extended depth1, const projection_values& v, screen_pixels& pixels) {
    const divisor_span span = divisor_span_of(depth0, depth1, v);
    if (!span.seen()) return;
    walk_runs(
        span.near, span.far, rows ? 192 : 256,
        [&](double divisor) { return line_pixel(rows, at, v, divisor); },
        [&](int32_t pixel, double low, double high) {
            // Across the run: the edges' pixels, monotone in the divisor, at its two ends.
            const int32_t from =
                std::min(line_pixel(!rows, low_edge, v, low), line_pixel(!rows, low_edge, v, high));
            const int32_t to = std::max(line_pixel(!rows, high_edge, v, low),
                                        line_pixel(!rows, high_edge, v, high));
            if (rows) {
                fill_pixel_span(pixels, pixel, from, to);
                return;
            }
            for (int32_t y = std::max(from, 0); y <= std::min(to, 191); ++y)
                fill_pixel_span(pixels, y, pixel, pixel);
        });
}

// Whether the part stands at one x (or lies at one y) as a rectangle of that plane: its
// corners all at x = `at` and at the ends of one range of y (x) and one of depths. Gives the
// ranges.
bool flat_in(bool at_one_y, const polygon& part, extended& at, extended& low, extended& high,
             extended& depth0, extended& depth1) {
    if (part.n == 0) return false;
    const auto plane = [&](const vertex& a) { return at_one_y ? a.y : a.x; };
    const auto across = [&](const vertex& a) { return at_one_y ? a.x : a.y; };
    at = plane(part.v[0]);
    low = high = across(part.v[0]);
    depth0 = depth1 = part.v[0].depth;
    for (int i = 0; i < part.n; ++i) {
        if (plane(part.v[i]) != at) return false;
        low = std::min(low, across(part.v[i]));
        high = std::max(high, across(part.v[i]));
        depth0 = std::min(depth0, part.v[i].depth);
        depth1 = std::max(depth1, part.v[i].depth);
    }
    for (int i = 0; i < part.n; ++i) {
        const extended a = across(part.v[i]), d = part.v[i].depth;
        if ((a != low && a != high) || (d != depth0 && d != depth1)) return false;
    }
    return depth0 != depth1;
}

// One part of the outline at depths that do not wrap: cut where the divisor is clamped and
// where it stops being positive, each part projected with its divisors.
void cover_part(const polygon& part, const projection_values& v, screen_pixels& pixels) {
    extended at, low, high, depth0, depth1;
    for (const bool at_one_y : {false, true})
        if (flat_in(at_one_y, part, at, low, high, depth0, depth1))
            return cover_by_runs(at_one_y, at, low, high, depth0, depth1, v, pixels);
    const auto product = [&](const vertex& a) { return depth_product(a.depth, v); };
    const extended nearest = extended(0.01), farthest = extended(5000);
    polygon seen, near, middle, rest, far;
    keep_part(part, extended(0), true, product, seen);
    // A part that lies in the eye's plane is not seen at all: its divisors are all 0.
    bool in_front = false;
    for (int i = 0; i < seen.n; ++i) in_front = in_front || product(seen.v[i]) > 0;
    if (!in_front) return;
    keep_part(seen, nearest, false, product, near);
    keep_part(seen, nearest, true, product, rest);
    keep_part(rest, farthest, false, product, middle);
    keep_part(rest, farthest, true, product, far);

    position projected[most_vertices]{};
    // The near part's divisors are all clamped to 0.01, the far part's to 5000; between them
    // each corner has the divisor of its depth, as stored.
    const auto project = [&](const polygon& piece, double clamped) {
        for (int i = 0; i < piece.n; ++i) {
            const vertex& a = piece.v[i];
            double divisor = clamped;
            if (divisor == 0) divisor = clamped_divisor(static_cast<double>(product(a)));
            if (divisor == 0) divisor = 0.01;  // a corner on the eye's plane, cut there
            projected[i] = {screen_sum(a.x, v.origin_x, divisor, v.centre_x, v.offset_x),
                            screen_sum(a.y, v.origin_y, divisor, v.centre_y, v.offset_y)};
        }
        fill_polygon(projected, piece.n, pixels);
    };
    project(near, 0.01);
    project(middle, 0);
    project(far, 5000);
}

}  // namespace

divisor_span divisor_span_of(extended first, extended last, const projection_values& v) {
    const extended a = depth_product(first, v), b = depth_product(last, v);
    divisor_span out;
    out.far = divisor_of(std::max(a, b));
    if (out.far == 0) return out;
    out.near = divisor_of(std::min(a, b));
    if (out.near == 0) out.near = 0.01;
    return out;
}

int32_t line_pixel(bool rows, extended at, const projection_values& v, double divisor) {
    extended sum = rows ? screen_sum(at, v.origin_y, divisor, v.centre_y, v.offset_y)
                        : screen_sum(at, v.origin_x, divisor, v.centre_x, v.offset_x);
    const extended bound = 0x1p20;
    if (sum > bound) sum = bound;
    if (sum < -bound) sum = -bound;
    return static_cast<int32_t>(sum);
}

void divisor_runs(bool rows, extended at, const projection_values& v, const divisor_span& span,
                  std::vector<divisor_run>& out) {
    out.clear();
    if (!span.seen()) return;
    walk_runs(
        span.near, span.far, rows ? 192 : 256,
        [&](double divisor) { return line_pixel(rows, at, v, divisor); },
        [&](int32_t pixel, double low, double high) {
            out.push_back({pixel, low, high});
        });
}

void fill_pixel_span(screen_pixels& pixels, int32_t y, int32_t left, int32_t right) {
    left = std::max(left, 0);
    right = std::min(right, 255);
    if (left > right) return;
    uint8_t* line = pixels[y];
    const int32_t first = left >> 3, last = right >> 3;
    const auto first_bits = static_cast<uint8_t>(0xFF >> (left & 7));
    const auto last_bits = static_cast<uint8_t>(0xFF << (7 - (right & 7)));
    if (first == last) {
        line[first] |= first_bits & last_bits;
        return;
    }
    line[first] |= first_bits;
    for (int32_t b = first + 1; b < last; ++b) line[b] = 0xFF;
    line[last] |= last_bits;
}

void cover_outline(const face_outline& outline, const projection_values& v, screen_pixels& pixels) {
    polygon whole;
    for (int i = 0; i < outline.count && i < face_outline::most_corners; ++i)
        whole.v[whole.n++] = {outline.corners[i].x, outline.corners[i].y, outline.corners[i].depth};
    if (whole.n == 0) return;
    if (!outline.depth_wraps) return cover_part(whole, v, pixels);

    // The series' depths are 32-bit sums: a depth beyond them stands where its wrap puts it.
    // The parts between two wraps, each moved by its multiple of 2^32.
    const extended span = 0x1p32, lowest = -0x1p31, highest = 0x1p31 - 1;
    const auto depth = [](const vertex& a) { return a.depth; };
    for (int k = -1; k <= 1; ++k) {
        const extended shift = span * k;
        polygon above, part;
        keep_part(whole, lowest + shift, true, depth, above);
        keep_part(above, highest + shift, false, depth, part);
        for (int i = 0; i < part.n; ++i) part.v[i].depth = part.v[i].depth - shift;
        cover_part(part, v, pixels);
    }
}

void cover_flat_rectangle(extended x0, extended x1, extended y0, extended y1, double origin_x,
                          double origin_y, screen_pixels& pixels) {
    const int32_t left = truncated(std::min(x0, x1) + origin_x, 256);
    const int32_t right = truncated(std::max(x0, x1) + origin_x, 256);
    const int32_t top = truncated(std::min(y0, y1) + origin_y, 192);
    const int32_t bottom = truncated(std::max(y0, y1) + origin_y, 192);
    if (right < 0 || left > 255) return;
    for (int32_t y = std::max(top, 0); y <= std::min(bottom, 191); ++y)
        fill_pixel_span(pixels, y, left, right);
}

}  // namespace vistrel
