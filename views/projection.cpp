// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/projection.h"

namespace vistrel {
namespace {

template <class x_rule>
void positions_in_extended(const type_point* points, const double* divisors, int32_t count,
                           const screen_placement& placement, x_rule x_of, int32_t* xs,
                           int32_t* ys) {
    const double origin_x = placement.origin_x, origin_y = placement.origin_y;
    const double offset_x = placement.offset_x, offset_y = placement.offset_y;
    for (int32_t k = 0; k < count; ++k) {
        // A skipped point is worked out with a harmless divisor and given x = -1.
        const double divisor = divisors[k];
        const extended div = divisor == 0 ? 1.0 : divisor;
        const extended sx = screen_sum(x_of(points[k]), origin_x, div, 128, offset_x);
        const extended sy = screen_sum(points[k].y, origin_y, div, 96, offset_y);
        xs[k] = divisor == 0 ? -1 : wrap32(static_cast<int64_t>(sx));
        ys[k] = wrap32(static_cast<int64_t>(sy));
    }
}

template <class x_rule>
void positions_by_doubles(const type_point* points, const double* divisors, int32_t count,
                          const screen_placement& placement, x_rule x_of, int32_t* xs,
                          int32_t* ys) {
    using double_pair = screen_axis::double_pair;
    using integer_pair = screen_axis::integer_pair;
    const screen_axis axis_x(placement.origin_x, 128, placement.offset_x);
    const screen_axis axis_y(placement.origin_y, 96, placement.offset_y);
    // Points k and l (two points, or an odd last one twice).
    const auto pair = [&](int32_t k, int32_t l) {
        // A skipped point is worked out with a harmless divisor and given x = -1.
        const double dk = divisors[k], dl = divisors[l];
        const double_pair div = {dk == 0 ? 1.0 : dk, dl == 0 ? 1.0 : dl};
        const double_pair reciprocals = 1 / div;
        const int32_t cx[2] = {x_of(points[k]), x_of(points[l])};
        const int32_t cy[2] = {points[k].y, points[l].y};
        integer_pair x, y;
        const integer_pair sure_x =
            axis_x.estimate(double_pair{double(cx[0]), double(cx[1])}, reciprocals, x);
        const integer_pair sure_y =
            axis_y.estimate(double_pair{double(cy[0]), double(cy[1])}, reciprocals, y);
        const integer_pair sure = sure_x & sure_y;
        if ((sure[0] & sure[1]) == 0) [[unlikely]] {
            for (int32_t lane = 0; lane < 2; ++lane) {
                if (sure_x[lane] == 0) x[lane] = axis_x.in_extended(cx[lane], div[lane]);
                if (sure_y[lane] == 0) y[lane] = axis_y.in_extended(cy[lane], div[lane]);
            }
        }
        xs[l] = dl == 0 ? -1 : static_cast<int32_t>(x[1]);
        ys[l] = static_cast<int32_t>(y[1]);
        xs[k] = dk == 0 ? -1 : static_cast<int32_t>(x[0]);
        ys[k] = static_cast<int32_t>(y[0]);
    };
    int32_t k = 0;
    for (; k + 1 < count; k += 2) pair(k, k + 1);
    if (k < count) pair(k, k);
}

// The x rule of screen_positions: each point's own x, or *fixed_x.
template <class positions>
void with_x_rule(positions way, const int32_t* fixed_x) {
    if (fixed_x != nullptr) {
        const int32_t x = *fixed_x;
        way([x](const type_point&) { return x; });
    } else {
        way([](const type_point& p) { return p.x; });
    }
}

}  // namespace

int32_t screen_axis::in_extended(int32_t c, double divisor) const {
    return wrap32(static_cast<int64_t>(screen_sum(c, origin_, divisor, centre_, offset_)));
}

void screen_positions(const type_point* points, const double* divisors, int32_t count,
                      const screen_placement& placement, const int32_t* fixed_x, int32_t* xs,
                      int32_t* ys) {
    if constexpr (!extended_is_x87) {
        screen_positions_by_doubles(points, divisors, count, placement, fixed_x, xs, ys);
    } else {
        with_x_rule(
            [&](auto x_of) {
                positions_in_extended(points, divisors, count, placement, x_of, xs, ys);
            },
            fixed_x);
    }
}

void screen_positions_by_doubles(const type_point* points, const double* divisors, int32_t count,
                                 const screen_placement& placement, const int32_t* fixed_x,
                                 int32_t* xs, int32_t* ys) {
    with_x_rule(
        [&](auto x_of) { positions_by_doubles(points, divisors, count, placement, x_of, xs, ys); },
        fixed_x);
}

projection_values projection_values_of(const engine& e) {
    return {e.origin_x, e.origin_y,          e.offset_x, e.offset_y,
            e.offset_z, e.depth_coefficient, 128,        96};
}

}  // namespace vistrel
