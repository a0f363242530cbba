// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/fp.h"
#include "model/type_point.h"
#include "views/engine.h"
#include "views/view_plot.h"

namespace vistrel {

// The perspective projection of a model onto the screen, as every series view makes it: the
// screen sums, the clamped divisor, and the blocked projection that plots a model's points.

// The perspective's screen coordinate, in extended precision and in its written order:
// (coordinate + origin) / divisor + centre + offset + 0.5, truncated by the caller. Both ways
// of projecting below use it, so that they agree bit for bit.
[[gnu::always_inline]] inline extended screen_sum(extended coordinate, double origin,
                                                  extended divisor, int32_t centre, double offset) {
    return (coordinate + origin) / divisor + centre + offset + extended(0.5);
}

// The divisor as stored, clamped to 0.01 .. 5000; 0 when it is not positive and the point is
// skipped.
inline double clamped_divisor(double divisor) {
    if (divisor <= 0) return 0.0;
    if (divisor > 5000) divisor = 5000;
    // Below the extended 0.01 (a little less than the double): the same doubles as below the
    // double 0.01, none lying between the two.
    if (divisor < 0.01) divisor = 0.01;
    return divisor;
}

// The view's origin and offsets, as stored.
struct screen_placement {
    double origin_x, origin_y, offset_x, offset_y;
};

inline constexpr int32_t projection_block = 256;

// The truncated screen coordinates of screen_sum (their 64-bit truncations wrapped to 32 bits)
// on one axis of an ordinary placement: origin and offset below 2^50, divisors of 0.01 ..
// 5000, where no sum reaches 2^58. Where the extended type is not the x87's a sum costs some
// fifteen times as much, so it is first worked out in doubles, as (coordinate + origin) x
// (1 / divisor) + (centre + offset + 0.5). With every double and extended operation rounded
// to nearest, that double sum lies within 4 x 2^-53 m of the real sum, m = |quotient| +
// |centre| + |offset| + 0.5, and the extended sum within 5 x 2^-64 m. So where the double sum
// lies further than 2^-47 m (of m's double terms) from its nearest integer, the extended sum
// lies between the same two integers and both truncate alike; only sums that close to an
// integer (exact quotients, mostly) are worked out in extended precision. Two coordinates are
// worked out at once, in the processor's vectors of two doubles where it has them.
class screen_axis {
  public:
    typedef double double_pair __attribute__((vector_size(16)));
    typedef int64_t integer_pair __attribute__((vector_size(16)));

    screen_axis(double origin, int32_t centre, double offset)
        : origin_(origin),
          offset_(offset),
          centre_(centre),
          after_quotient_(centre + offset + 0.5),
          terms_(std::fabs(double(centre)) + std::fabs(offset) + 0.5) {}

    // The coordinates c at divisors whose reciprocals in doubles are `reciprocals`: their
    // truncated sums in `values` where the double sums tell them, and which do (lanes of -1;
    // the others are to be worked out by in_extended()).
    [[gnu::always_inline]] integer_pair estimate(double_pair c, double_pair reciprocals,
                                                 integer_pair& values) const {
        const integer_pair no_sign = {INT64_MAX, INT64_MAX};
        const auto magnitude = [no_sign](double_pair v) {
            return reinterpret_cast<double_pair>(reinterpret_cast<integer_pair>(v) & no_sign);
        };
        const double_pair quotient = (c + origin_) * reciprocals;
        const double_pair sum = quotient + after_quotient_;
        const double_pair margin = (magnitude(quotient) + terms_) * 0x1p-47;
        // Below 2^51 (a margin below 2^-6) the nearest integer, exactly, and its low bits
        // those of `shifted`; toward zero, the integer below a positive sum, the one above a
        // negative sum (the comparisons' lanes are -1 where they hold).
        const double_pair shifted = sum + 0x1.8p52, nearest = shifted - 0x1.8p52;
        values = reinterpret_cast<integer_pair>(shifted) + (nearest > sum) - (sum < 0);
        return (magnitude(sum - nearest) > margin) & (margin < 0x1p-6);
    }
    int32_t in_extended(int32_t c, double divisor) const;

  private:
    double origin_, offset_;
    int32_t centre_;
    double after_quotient_, terms_;
};

// The screen positions of `count` points with their clamped divisors (0: the point is skipped,
// and its x is given as -1), the sums in extended precision in their written order. With
// `fixed_x` every point is taken at x = *fixed_x instead of its own. For origins and offsets
// below 2^50 no sum reaches 2^58 (|p| < 2^31, divisor >= 0.01), so the truncations need no
// range check. Out of line: a loop of nothing but this arithmetic keeps the processor's
// floating-point units busy with several points at once.
void screen_positions(const type_point* points, const double* divisors, int32_t count,
                      const screen_placement& placement, const int32_t* fixed_x, int32_t* xs,
                      int32_t* ys);
// The same by screen_axis, as screen_positions works them out where the extended type is not
// the x87's; there too for the tests, which compare it with the x87's sums.
void screen_positions_by_doubles(const type_point* points, const double* divisors, int32_t count,
                                 const screen_placement& placement, const int32_t* fixed_x,
                                 int32_t* xs, int32_t* ys);

// What a view's projection reads besides the model, copied from the engine so that views can
// be projected while the engine's own values move on.
struct projection_values {
    double origin_x, origin_y, offset_x, offset_y, offset_z, depth_coefficient;
    int32_t centre_x, centre_y;  // the screen's centre, (128, 96) but for a maze's window
};
projection_values projection_values_of(const engine& e);

// Model points first to last (none when first is 0) taken at x = x instead of their own: the
// side faces of a straight view, which stand where the view's side placement puts them.
struct side_faces_at {
    int32_t first = 0, last = -1, x = 0;
};

// The clamped divisors of the depths met so far: a divisor depends on the depth alone, so the
// blocked projection works it out once for each depth (slots by depth modulo 4096, the last
// depth of a slot kept). A view's depths give other divisors than the view before: forget()
// empties the cache between them without touching its slots.
class divisor_cache {
  public:
    divisor_cache() : slots_(slot_count) {}
    void forget() {
        if (++generation_ != 0) return;
        for (slot& s : slots_) s.generation = 0;
        generation_ = 1;
    }
    // Sets `divisor` for p's depth and returns true, or returns false when the depth product
    // is beyond every double (nothing is stored then, and the caller raises the error in order).
    template <class product_term>
    bool find(const type_point& p, product_term depth_product, double& divisor) {
        slot& s = slots_[static_cast<uint32_t>(p.z) % slot_count];
        if (s.generation != generation_ || s.z != p.z) {
            const double stored = static_cast<double>(depth_product(p));
            if (!std::isfinite(stored)) return false;
            s = {p.z, generation_, clamped_divisor(stored)};
        }
        divisor = s.divisor;
        return true;
    }

  private:
    struct slot {
        int32_t z;
        uint32_t generation;  // the slot is known in this generation of the cache only
        double divisor;
    };
    static constexpr uint32_t slot_count = 4096;
    std::vector<slot> slots_;
    uint32_t generation_ = 1;
};

// What the blocked projection keeps of a view's divisors, kept by a thread from view to view so
// that its storage is made once.
struct projection_caches {
    divisor_cache divisors;
    void forget() { divisors.forget(); }
};

// The error-order rule of the blocked projection: the divisors of a block's points up to the
// first whose depth product no double holds, and how many those are. The caller plots them
// and then stores that product, which raises its error: as when each point is plotted before
// the next is worked out.
template <class product_term>
int32_t divisors_in_error_order(divisor_cache& cache, const type_point* points, int32_t n,
                                product_term depth_product, double* divisors) {
    for (int32_t k = 0; k < n; ++k)
        if (!cache.find(points[k], depth_product, divisors[k])) return k;
    return n;
}

// Projects points first to last of the model in perspective onto the screen and plots each
// point that lands on it into `plot`. `depth_of(p)` gives the depth to which offset_z is
// added before the product with the depth coefficient; it depends on p.z alone. A failure
// ends the projection at its point, the points before it plotted. The plots of consecutive
// parts of a model together are the plot of the whole, and its failure that of the first
// part that fails. `caches` are forgotten first.
template <class depth_term>
void plot_points(const type_point* model, int32_t first, int32_t last, const projection_values& v,
                 const side_faces_at& side, depth_term depth_of, view_plot& plot,
                 projection_caches& caches) {
    // Doubles, as stored: each is widened exactly where it meets an extended value.
    const double origin_x = v.origin_x, origin_y = v.origin_y;
    const double offset_x = v.offset_x, offset_y = v.offset_y;
    const extended offset_z = v.offset_z, coefficient = v.depth_coefficient;
    const auto depth_product = [&](const type_point& p) {
        return (depth_of(p) + offset_z) * coefficient;
    };
    const auto x_of = [&](int32_t i) {
        return i >= side.first && i <= side.last ? side.x : model[i].x;
    };

    // Origins and offsets beyond 2^50 can make a sum too large to truncate, an error that
    // must come at its own point: then every point is worked out in turn, as written.
    const double ordinary = 0x1p50;
    if (!(std::fabs(origin_x) < ordinary && std::fabs(origin_y) < ordinary &&
          std::fabs(offset_x) < ordinary && std::fabs(offset_y) < ordinary)) {
        for (int32_t i = first; i <= last; ++i) {
            const type_point& p = model[i];
            const double divisor = clamped_divisor(store_double(depth_product(p)));
            if (divisor == 0) continue;
            const int32_t x = trunc32(screen_sum(x_of(i), origin_x, divisor, 128, offset_x));
            const int32_t y = trunc32(screen_sum(p.y, origin_y, divisor, 96, offset_y));
            if (x < 0 || x > 255 || y < 0 || y > 191 || p.kind != 'p') continue;
            plot.plot(x, y);
        }
        return;
    }

    // Otherwise the points are taken a block at a time: the divisors of the block, then its
    // screen positions in one loop that the processor can overlap (screen_positions), then
    // the tests and the plotting in the points' order. Blocks end where the side faces begin
    // and end, so that a block's points share their x rule.
    caches.forget();
    divisor_cache& divisors = caches.divisors;
    double block_divisors[projection_block];
    int32_t xs[projection_block], ys[projection_block];
    const screen_placement placement{origin_x, origin_y, offset_x, offset_y};
    for (int32_t begin = first; begin <= last;) {
        const bool in_side = begin >= side.first && begin <= side.last;
        int32_t end = in_side ? side.last : begin < side.first ? side.first - 1 : last;
        if (end > last) end = last;
        int32_t n = end - begin + 1;
        if (n > projection_block) n = projection_block;
        const type_point* points = &model[begin];

        const int32_t computed =
            divisors_in_error_order(divisors, points, n, depth_product, block_divisors);
        screen_positions(points, block_divisors, computed, placement, in_side ? &side.x : nullptr,
                         xs, ys);
        for (int32_t j = 0; j < computed; ++j) {
            const int32_t x = xs[j], y = ys[j];
            if (x < 0 || x > 255 || y < 0 || y > 191 || points[j].kind != 'p') continue;
            plot.plot(x, y);
        }
        if (computed < n) store_double(depth_product(points[computed]));  // raises its error
        begin += n;
    }
}

// Points 1 to `count` of the model, with caches of its own.
template <class depth_term>
void plot_points(const type_point* model, int32_t count, const projection_values& v,
                 const side_faces_at& side, depth_term depth_of, view_plot& plot) {
    projection_caches caches;
    plot_points(model, 1, count, v, side, depth_of, plot, caches);
}

}  // namespace vistrel
