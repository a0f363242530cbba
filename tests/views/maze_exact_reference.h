// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The maze's solid faces and objects worked out in exact arithmetic, independently of the
// engine's projection: every square of a face (and the face's outline, or an object's squares)
// projected with rationals, and a pixel of the window taken where the projected square meets
// the pixel's square. The divisors are the
// series': the stored doubles of the depths at a square's edges, and every value between. A pixel's
// square is the set of screen positions that the series' truncation puts on it: x − 0.5 to x + 0.5
// (pixel 0 from −1.5 to 0.5). The reference gives each view twice: `strict`, the pixels that a
// square meets inside their square, and `loose`, those that it meets anywhere, the square's edges
// and corners included. A pixel in loose and not in strict is one that the projection touches only
// on its square's edge, where the series' rounding may go either way: at an excluded edge, and
// where an edge of the face runs exactly through pixels' corners (as the 45° edges of a square
// face's side walls do), at points that no divisor stored as a double reaches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "model/wall_face.h"
#include "views/maze_views.h"

namespace vistrel::testing {

// A rational number on 128-bit integers, kept in lowest terms; an overflow throws.
class rational {
  public:
    using big = __int128;
    rational(big n = 0, big d = 1) : n_(n), d_(d) {
        if (d_ == 0) throw std::overflow_error("a zero denominator");
        if (d_ < 0) {
            n_ = -n_;
            d_ = -d_;
        }
        reduce();
    }
    static rational of_double(double v) {
        int exponent = 0;
        const double mantissa = std::frexp(v, &exponent);  // v = mantissa * 2^exponent
        const big m = static_cast<big>(std::ldexp(mantissa, 53));
        exponent -= 53;
        if (exponent >= 0) return rational(m << exponent);
        if (exponent < -120) throw std::overflow_error("a double too small");
        return rational(m, big{1} << -exponent);
    }
    static rational of_int(int64_t v) { return rational(v); }

    friend rational operator+(const rational& a, const rational& b) {
        const big g = gcd(a.d_, b.d_);
        return rational(add(mul(a.n_, b.d_ / g), mul(b.n_, a.d_ / g)), mul(a.d_, b.d_ / g));
    }
    friend rational operator-(const rational& a) { return rational(-a.n_, a.d_); }
    friend rational operator-(const rational& a, const rational& b) { return a + (-b); }
    friend rational operator*(const rational& a, const rational& b) {
        const big g1 = gcd(a.n_, b.d_), g2 = gcd(b.n_, a.d_);
        return rational(mul(a.n_ / g1, b.n_ / g2), mul(a.d_ / g2, b.d_ / g1));
    }
    friend rational operator/(const rational& a, const rational& b) {
        return a * rational(b.d_, b.n_);
    }
    int sign() const { return n_ > 0 ? 1 : n_ < 0 ? -1 : 0; }
    friend bool operator<(const rational& a, const rational& b) { return (a - b).sign() < 0; }
    friend bool operator<=(const rational& a, const rational& b) { return (a - b).sign() <= 0; }
    long double approx() const {
        return static_cast<long double>(n_) / static_cast<long double>(d_);
    }

  private:
    static big gcd(big a, big b) {
        if (a < 0) a = -a;
        while (b != 0) {
            const big t = a % b;
            a = b;
            b = t < 0 ? -t : t;
        }
        return a == 0 ? 1 : a;
    }
    static big mul(big a, big b) {
        big out;
        if (__builtin_mul_overflow(a, b, &out)) throw std::overflow_error("a product overflows");
        return out;
    }
    static big add(big a, big b) {
        big out;
        if (__builtin_add_overflow(a, b, &out)) throw std::overflow_error("a sum overflows");
        return out;
    }
    void reduce() {
        const big g = gcd(n_, d_);
        n_ /= g;
        d_ /= g;
    }
    big n_, d_;
};

// A bound of an interval of the inverse divisor s = 1 / D.
struct bound {
    rational value;
    bool closed;
};

// The camera as the settings give it, every value exact, and the window it sees through: the
// window's centre is the projection's, and no pixel lies outside it.
struct exact_camera {
    int32_t face_width, face_height;
    double offset_x, offset_y, offset_z, coefficient;
    maze_window window{};
};

// One square of the world as the reference projects it: x from xa to xb and y from ya to yb
// (world units: the face's x plus the block's origin, the face's y minus half the face height)
// at the inverse divisors from s0 to s1 (one value for a front face); the face's square and
// depths it comes from; and the same values roughly, on which a pixel far enough from every
// edge is decided. The exact values are worked out only for the pixels near an edge.
struct world_square {
    int64_t x0, x1, y0, y1;  // of the face, as the block places them: x0 = x1 for a side face
    long double t0, t1;      // depths: whole, or an odd face width's half in a cell's middle
    int32_t j;               // the block's column
    long double rough[6];    // xa, xb, ya, yb, s0, s1
    mutable bool exact_known = false;
    mutable rational xa, xb, ya, yb;
    mutable bound s0, s1;
};

class exact_projection {
  public:
    explicit exact_projection(const exact_camera& c)
        : c_(c),
          centre_x_(rational(8 * c.window.column + 4 * c.window.width) +
                    rational::of_double(c.offset_x)),
          centre_y_(rational(8 * c.window.row + 4 * c.window.height) +
                    rational::of_double(c.offset_y)),
          origin_y_(-rational(c.face_height, 2)),
          centre_x_rough_(centre_x_.approx()),
          centre_y_rough_(centre_y_.approx()) {}

    rational origin_x(int32_t j) const {
        return rational(int64_t{j} * c_.face_width) - rational(c_.face_width, 2);
    }

    // The square x0 .. x1, y0 .. y1 of a block whose origin is that of column j, at the depths
    // t0 .. t1; false when no depth of them lies in front of the eye.
    bool place(int64_t x0, int64_t x1, int64_t y0, int64_t y1, long double t0, long double t1,
               int32_t j, world_square& q) const {
        q.x0 = x0;
        q.x1 = x1;
        q.y0 = y0;
        q.y1 = y1;
        q.t0 = t0;
        q.t1 = t1;
        q.j = j;
        long double s0, s1;
        if (!rough_inverse_divisors(t0, t1, s0, s1)) return false;
        const long double origin_x =
            j * static_cast<long double>(c_.face_width) - c_.face_width / 2.0L;
        const long double origin_y = -c_.face_height / 2.0L;
        q.rough[0] = x0 + origin_x;
        q.rough[1] = x1 + origin_x;
        q.rough[2] = y0 + origin_y;
        q.rough[3] = y1 + origin_y;
        q.rough[4] = s0;
        q.rough[5] = s1;
        q.exact_known = false;
        return true;
    }

    // The divisor of a depth as the series stores it: the product in extended precision,
    // stored as a double and clamped to 0.01 .. 5000; 0 where the series drops the point.
    double stored_divisor(long double t) const {
        const long double raw = (t + c_.offset_z) * static_cast<long double>(c_.coefficient);
        if (!(raw > 0)) return 0;
        if (raw >= 5000) return 5000;
        double divisor = static_cast<double>(raw);
        if (divisor <= 0) return 0;
        if (divisor < 0.01L) divisor = 0.01;
        return divisor;
    }

    // The inverse divisors of the depths from t0 to t1: every divisor between those of the
    // two depths, each taken exactly; where the depths reach behind the eye, what comes as
    // near as that is taken at the clamp. False when no depth of them lies in front of the eye.
    bool inverse_divisors(long double t0, long double t1, bound& s0, bound& s1) const {
        double a = stored_divisor(t0), b = stored_divisor(t1);
        if (a == 0 && b == 0) return false;
        if (a == 0) a = 0.01;
        if (b == 0) b = 0.01;
        s0 = {rational(1) / rational::of_double(std::max(a, b)), true};
        s1 = {rational(1) / rational::of_double(std::min(a, b)), true};
        return true;
    }
    bool rough_inverse_divisors(long double t0, long double t1, long double& s0,
                                long double& s1) const {
        double a = stored_divisor(t0), b = stored_divisor(t1);
        if (a == 0 && b == 0) return false;
        if (a == 0) a = 0.01;
        if (b == 0) b = 0.01;
        s0 = 1 / static_cast<long double>(std::max(a, b));
        s1 = 1 / static_cast<long double>(std::min(a, b));
        return true;
    }

    // Whether the square meets pixel (px, py): loose takes the square's edges in. The rough
    // values decide where no edge comes near; the exact ones elsewhere.
    bool meets(const world_square& q, int32_t px, int32_t py, bool loose) const {
        const int rough = roughly_meets(q, px, py);
        if (rough != 0) return rough > 0;
        return exactly_meets(q, px, py, loose);
    }

    bool exactly_meets(const world_square& q, int32_t px, int32_t py, bool loose) const {
        if (!q.exact_known) {
            const rational origin = origin_x(q.j);
            q.xa = rational(q.x0) + origin;
            q.xb = rational(q.x1) + origin;
            q.ya = rational(q.y0) + origin_y_;
            q.yb = rational(q.y1) + origin_y_;
            inverse_divisors(q.t0, q.t1, q.s0, q.s1);
            q.exact_known = true;
        }
        bound low = q.s0, high = q.s1;
        // a·s + b below 0 (or at most 0 when `closed`): a bound on s.
        const auto below = [&](const rational& a, const rational& b, bool closed) {
            if (a.sign() == 0) return closed ? b.sign() <= 0 : b.sign() < 0;
            const rational at = -b / a;
            if (a.sign() > 0) {
                if (at < high.value || (!(high.value < at) && high.closed && !closed))
                    high = {at, closed};
            } else if (low.value < at || (!(at < low.value) && low.closed && !closed)) {
                low = {at, closed};
            }
            return true;
        };
        // The pixel's square: from k - 0.5 to k + 0.5, pixel 0 from -1.5; its edges only when
        // loose.
        const auto square = [&](const rational& a, const rational& b, const rational& centre,
                                int32_t k) {
            const rational lower = k == 0 ? rational(-3, 2) : rational(2 * k - 1, 2);
            const rational upper = rational(2 * k + 1, 2);
            // The square's far side: a·s + centre < upper; its near side: b·s + centre > lower.
            return below(a, centre - upper, loose) && below(-b, lower - centre, loose);
        };
        if (!square(q.xa, q.xb, centre_x_, px) || !square(q.ya, q.yb, centre_y_, py)) return false;
        return low.value < high.value || (!(high.value < low.value) && low.closed && high.closed);
    }

    // The same test in long double: 1 where the square meets the pixel, -1 where it does not,
    // 0 where an edge comes too near to tell.
    int roughly_meets(const world_square& q, int32_t px, int32_t py) const {
        const long double xa = q.rough[0], xb = q.rough[1], ya = q.rough[2], yb = q.rough[3];
        long double low = q.rough[4], high = q.rough[5];
        const long double eps = 1e-12L;
        bool unsure = false;
        const bool one_divisor = low == high;
        const auto below = [&](long double a, long double b) {
            const long double scale =
                std::fabs(a) * (std::fabs(low) + std::fabs(high)) + std::fabs(b) + 1;
            if (std::fabs(a) < eps || one_divisor) {
                // The constraint at the one divisor there is.
                const long double value = a * low + b;
                if (std::fabs(value) < eps * scale) unsure = true;
                return value < 0;
            }
            const long double at = -b / a;
            if (a > 0)
                high = std::min(high, at);
            else
                low = std::max(low, at);
            return true;
        };
        const auto square = [&](long double a, long double b, long double centre, int32_t k) {
            const long double lower = k == 0 ? -1.5L : k - 0.5L, upper = k + 0.5L;
            return below(a, centre - upper) && below(-b, lower - centre);
        };
        const bool inside =
            square(xa, xb, centre_x_rough_, px) && square(ya, yb, centre_y_rough_, py);
        if (unsure) return 0;
        if (!inside) return -1;
        if (one_divisor) return 1;
        const long double gap = high - low, scale = std::fabs(low) + std::fabs(high) + 1;
        if (gap > eps * scale) return 1;
        if (gap < -eps * scale) return -1;
        return 0;
    }

    long double rough_centre_x() const { return centre_x_rough_; }
    long double rough_centre_y() const { return centre_y_rough_; }
    const maze_window& window() const { return c_.window; }

  private:
    exact_camera c_;
    rational centre_x_, centre_y_, origin_y_;
    long double centre_x_rough_, centre_y_rough_;
};

// A view's pixels in the reference, strict and loose.
struct exact_view {
    screen_bits strict{}, loose{};
};

// Marks the pixels that the square meets, strict and loose, testing those near its rough box.
inline void mark(const exact_projection& p, const world_square& q, exact_view& into) {
    long double left = 1e30L, right = -1e30L, top = 1e30L, bottom = -1e30L;
    for (int x = 0; x < 2; ++x)
        for (int s = 4; s < 6; ++s) {
            const long double v = q.rough[x] * q.rough[s] + p.rough_centre_x();
            left = std::min(left, v);
            right = std::max(right, v);
        }
    for (int y = 2; y < 4; ++y)
        for (int s = 4; s < 6; ++s) {
            const long double v = q.rough[y] * q.rough[s] + p.rough_centre_y();
            top = std::min(top, v);
            bottom = std::max(bottom, v);
        }
    // The window's pixels near the rough box.
    const maze_window& w = p.window();
    const int32_t window_left = 8 * w.column, window_right = 8 * (w.column + w.width) - 1;
    const int32_t window_top = 8 * w.row, window_bottom = 8 * (w.row + w.height) - 1;
    const auto first = [](long double v, int32_t low, int32_t high) {
        return static_cast<int32_t>(
            std::max<long double>(low, std::min<long double>(high + 1, v - 2)));
    };
    const auto last = [](long double v, int32_t low, int32_t high) {
        return static_cast<int32_t>(
            std::max<long double>(low - 1, std::min<long double>(high, v + 2)));
    };
    for (int32_t y = first(top, window_top, window_bottom);
         y <= last(bottom, window_top, window_bottom); ++y)
        for (int32_t x = first(left, window_left, window_right);
             x <= last(right, window_left, window_right); ++x) {
            if (into.strict.pixel(x, y)) continue;
            if (!into.loose.pixel(x, y)) {
                if (!p.meets(q, x, y, true)) continue;
                into.loose.set(x, y);
            }
            if (p.meets(q, x, y, false)) into.strict.set(x, y);
        }
}

// The reference ink and coverage of a face of block `at`: its outline and each of its squares
// projected.
inline void exact_face_view(const exact_camera& c, const wall_face& face, const maze_block& at,
                            maze_face_kind kind, exact_view& ink, exact_view& coverage) {
    const exact_projection p(c);
    const int64_t front = (int64_t{at.d} - 1) * c.face_width;
    const bool side = kind == maze_face_kind::side;
    // A side face stands at the block's edge toward the centre; its columns become depths.
    const int64_t plane = at.j < 0 ? face.x1 : face.x0;
    const auto square_of = [&](const face_square& s, world_square& q) {
        if (side)
            return p.place(plane, plane, s.y0, s.y1, front + (s.x0 - face.x0),
                           front + (s.x1 - face.x0), at.j, q);
        return p.place(s.x0, s.x1, s.y0, s.y1, front, front, at.j, q);
    };
    world_square q;
    static const screen_bits nothing{};
    if (!square_of({face.x0, face.x1, face.y0, face.y1}, q)) return;
    mark(p, q, coverage);
    if (std::memcmp(&coverage.loose, &nothing, sizeof nothing) == 0) return;
    for (const face_square& s : face.squares)
        if (square_of(s, q)) mark(p, q, ink);
}

// The reference ink and coverage of an object in block `at`: each of its squares projected
// in the plane in the middle of the cell, its ink squares inking and covering, its paper squares
// covering.
inline void exact_object_view(const exact_camera& c, const object_face& object,
                              const maze_block& at, exact_view& ink, exact_view& coverage) {
    const exact_projection p(c);
    const long double middle = (at.d - 1.0L) * c.face_width + c.face_width / 2.0L;
    world_square q;
    // Where the box of all its squares meets no pixel, none of them does.
    face_square box{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
    for (const std::vector<face_square>* squares : {&object.ink, &object.paper})
        for (const face_square& s : *squares)
            box = {std::min(box.x0, s.x0), std::max(box.x1, s.x1), std::min(box.y0, s.y0),
                   std::max(box.y1, s.y1)};
    exact_view outline;
    static const screen_bits nothing{};
    if (object.empty() || !p.place(box.x0, box.x1, box.y0, box.y1, middle, middle, at.j, q)) return;
    mark(p, q, outline);
    if (std::memcmp(&outline.loose, &nothing, sizeof nothing) == 0) return;
    for (const face_square& s : object.ink)
        if (p.place(s.x0, s.x1, s.y0, s.y1, middle, middle, at.j, q)) {
            mark(p, q, ink);
            mark(p, q, coverage);
        }
    for (const face_square& s : object.paper)
        if (p.place(s.x0, s.x1, s.y0, s.y1, middle, middle, at.j, q)) mark(p, q, coverage);
}

}  // namespace vistrel::testing
