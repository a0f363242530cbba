// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/view_settings.h"
#include "views/engine.h"
#include "views/preview_surface.h"
#include "views/progress.h"

namespace vistrel {
namespace {

// The projection as a series makes it, a block of points at a time (plot_points), then drawn
// as dots of `colour` and into the raster; what was plotted before a failure is drawn too.
template <class depth_term>
void project_in_blocks(engine& e, const point_array& model, uint32_t colour, depth_term depth_of) {
    view_plot plot;
    plot.clear();
    try {
        plot_points(model.data(), e.model.point_count, projection_values_of(e), side_faces_at{},
                    depth_of, plot);
    } catch (...) {
        draw_plot(plot, e.raster, e.preview, colour);
        throw;
    }
    draw_plot(plot, e.raster, e.preview, colour);
}

// The projection of a series step by step for one point after another, as the views state it.
template <class depth_term>
void project_one_by_one(engine& e, const point_array& model, uint32_t colour, depth_term depth_of) {
    const extended origin_x = e.origin_x, origin_y = e.origin_y;
    const extended offset_x = e.offset_x, offset_y = e.offset_y, offset_z = e.offset_z;
    const extended coefficient = e.depth_coefficient;
    for (int32_t i = 1; i <= e.model.point_count; ++i) {
        const type_point& p = model[i];
        double divisor = store_double((depth_of(p) + offset_z) * coefficient);
        if (divisor <= 0) continue;
        if (divisor > 5000) divisor = 5000;
        if (divisor < 0.01L) divisor = 0.01;
        const extended div = divisor;
        const int32_t x = trunc32((p.x + origin_x) / div + 128 + offset_x + 0.5L);
        const int32_t y = trunc32((p.y + origin_y) / div + 96 + offset_y + 0.5L);
        if (x < 0 || x > 255 || y < 0 || y > 191 || p.kind != 'p') continue;
        e.preview.dot(x, y, colour);
        plot_pixel(e.raster, x, y);
    }
}

struct projection_case {
    const char* name;
    int32_t points;
    int32_t z_span;  // depths 0 .. z_span - 1, rising with the point's index when ramped
    bool ramped;     // z grows through the model instead of at random
    int32_t coordinate_span;
    double origin_x, origin_y, offset_x, offset_y, offset_z, coefficient;
    const char* error;           // the message the projection ends with, or ""
    int32_t beyond_from_z = -1;  // from this depth on, a depth no double holds
};

void PrintTo(const projection_case& c, std::ostream* out) { *out << c.name; }

class projection_test : public ::testing::TestWithParam<projection_case> {};

// The model of a case, the same for every run.
void fill_model(point_array& model, const projection_case& c) {
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int32_t> coordinate(-c.coordinate_span, c.coordinate_span);
    std::uniform_int_distribution<int32_t> depth(0, c.z_span - 1);
    std::uniform_int_distribution<int> kind(0, 15);
    for (int32_t i = 1; i <= c.points; ++i) {
        const int32_t z =
            c.ramped ? static_cast<int32_t>(int64_t{i - 1} * c.z_span / c.points) : depth(random);
        model[i] = {kind(random) == 0 ? 'q' : 'p', coordinate(random), coordinate(random), z};
    }
}

TEST_P(projection_test, projects_every_point_as_one_by_one_byte_for_byte) {
    const projection_case& c = GetParam();
    settings_record settings;
    silent_progress progress_window;
    const std::unique_ptr<engine> tuned = make_engine(settings, progress_window, ',');
    const std::unique_ptr<engine> plain = make_engine(settings, progress_window, ',');
    std::string messages[2];
    int run = 0;
    for (engine* e : {tuned.get(), plain.get()}) {
        clear_preview(e->preview, settings);
        std::memset(e->raster.screen_cells, 0, sizeof e->raster.screen_cells);
        fill_model(e->model.diagonal_model, c);
        e->model.point_count = c.points;
        e->origin_x = c.origin_x;
        e->origin_y = c.origin_y;
        e->offset_x = c.offset_x;
        e->offset_y = c.offset_y;
        e->offset_z = c.offset_z;
        e->depth_coefficient = c.coefficient;
        const extended row_depth = 248.90158697766474L;
        const int32_t beyond = c.beyond_from_z;
        const auto depth_of = [row_depth, beyond](const type_point& p) {
            return beyond >= 0 && p.z >= beyond ? 1e4000L : row_depth + p.z;
        };
        try {
            if (e == tuned.get()) {
                project_in_blocks(*e, e->model.diagonal_model, 40000, depth_of);
            } else {
                project_one_by_one(*e, e->model.diagonal_model, 40000, depth_of);
            }
        } catch (const error& failure) {
            messages[run] = failure.message();
        }
        ++run;
    }
    EXPECT_EQ(messages[0], c.error);
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_EQ(std::memcmp(tuned->raster.screen_cells, plain->raster.screen_cells,
                          sizeof plain->raster.screen_cells),
              0);
    EXPECT_EQ(std::memcmp(tuned->preview.pixels(), plain->preview.pixels(),
                          sizeof(uint32_t) * preview_width * preview_height),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    views, projection_test,
    ::testing::Values(
        projection_case{"front_face_at_one_depth", 5000, 1, false, 300, -88, -88, 0, 0, 90, 0.007,
                        ""},
        projection_case{"random_depths_and_kinds", 3001, 700, false, 400, -150.5, -88, 3.25, -7, 90,
                        0.007, ""},
        projection_case{"depths_without_a_positive_divisor", 2000, 400, false, 200, 0, 0, 0, 0,
                        -400, 0.007, ""},
        projection_case{"divisors_clamped_below", 1500, 50, false, 2, 0, 0, 0, 0, -248, 0.00001,
                        ""},
        projection_case{"divisors_clamped_above", 1500, 50, false, 1000, 0, 0, 0, 0, 90, 100, ""},
        projection_case{"offsets_beyond_the_ordinary", 1200, 30, false, 300, 0, 0, 1e17, -3e16, 90,
                        0.007, ""},
        projection_case{"a_sum_too_large_to_truncate", 600, 30, false, 300, 0, 0, 0, 1e300, 90,
                        0.007, "Invalid floating point operation"},
        projection_case{"a_divisor_beyond_a_double_part_way_through_a_block", 1000, 2000, true, 100,
                        0, 0, 0, 0, 90, 0.007, "Floating point overflow", 300},
        projection_case{"no_points", 0, 1, false, 10, 0, 0, 0, 0, 90, 0.007, ""}),
    [](const ::testing::TestParamInfo<projection_case>& info) {
        return std::string(info.param.name);
    });

// Fewer sums where the sanitizers make every operation slow.
#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t blocks_per_kind = 20'000;
#else
constexpr int32_t blocks_per_kind = 500'000;
#endif

// screen_positions_by_doubles against the truncated extended sums, on blocks of three points (two
// taken together and one alone) of every ordinary placement: random ones, and ones where one
// point's sum on one axis lies within a few of the double's or extended's last places of an integer
// (the placement's origin worked back from that integer), where the two truncate differently
// unless it is worked out in extended precision.
TEST(screen_positions_test, by_doubles_truncate_every_sum_as_the_extended_sum) {
    std::mt19937_64 random(20260102);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto between = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    const auto either_sign = [&](double v) { return between(0, 1) == 0 ? v : -v; };
    // Magnitudes of every size the placement allows: below 1, the face's, up to 2^50.
    const auto magnitude_up_to_2_50 = [&] { return std::exp2(uniform(-60, 50)); };
    const auto divisor = [&]() -> double {
        switch (between(0, 6)) {
            case 0:
                return 0.01;
            case 1:
                return 5000;
            case 2:
                return std::ldexp(1.0, static_cast<int>(between(-6, 12)));  // exact quotients
            case 3:
                return clamped_divisor((90 + between(0, 2000)) * 0.007);
            case 4:
                return std::exp2(uniform(std::log2(0.01), std::log2(5000.0)));
            case 5:
                return between(0, 7) == 0 ? 0.0 : 1.0;  // 0: the point is skipped
            default:
                return static_cast<double>(between(1, 5000));
        }
    };
    const auto coordinate = [&]() -> int32_t {
        return static_cast<int32_t>(between(0, 1) == 0 ? between(-400, 400)
                                                       : between(INT32_MIN, INT32_MAX));
    };
    int64_t differing = 0, near_an_integer = 0;
    for (int32_t kind = 0; kind < 4; ++kind) {
        for (int32_t n = 0; n < blocks_per_kind; ++n) {
            type_point points[3];
            double divisors[3];
            for (int32_t k = 0; k < 3; ++k) {
                points[k] = {'p', coordinate(), coordinate(), 0};
                divisors[k] = divisor();
            }
            double origins[2], offsets[2];
            for (int32_t axis = 0; axis < 2; ++axis) {
                switch (kind) {
                    case 0:  // the series' own: halves of the face's size, small offsets
                        origins[axis] = static_cast<double>(between(-300, 300)) / 2;
                        offsets[axis] =
                            between(0, 3) == 0 ? 0 : static_cast<double>(between(-40, 40)) / 4;
                        break;
                    default:  // anything up to 2^50
                        origins[axis] = either_sign(magnitude_up_to_2_50());
                        offsets[axis] = either_sign(magnitude_up_to_2_50());
                        break;
                }
            }
            const int32_t centres[2] = {128, 96};
            if (kind >= 2) {
                // The origin that takes one sum to an integer, or a few places off.
                const int32_t k = n % 3, axis = static_cast<int32_t>(between(0, 1));
                if (divisors[k] == 0) divisors[k] = 1;
                const double d = divisors[k], offset = between(0, 1) == 0 ? 0 : offsets[axis];
                const double target = std::trunc(either_sign(uniform(0, 300)));
                const double miss =
                    kind == 2 ? 0
                              : either_sign(std::ldexp(1.0, static_cast<int>(between(-70, -40))));
                const int32_t c = axis == 0 ? points[k].x : points[k].y;
                const extended wanted =
                    (extended(target) - centres[axis] - offset - extended(0.5) + miss) * d - c;
                const double origin = static_cast<double>(wanted);
                if (!(std::fabs(origin) < 0x1p50)) continue;
                origins[axis] = origin;
                offsets[axis] = offset;
            }
            const screen_placement placement{origins[0], origins[1], offsets[0], offsets[1]};
            const int32_t fixed_x = points[n % 3].x;
            int32_t xs[3], ys[3];
            screen_positions_by_doubles(points, divisors, 3, placement,
                                        n % 5 == 0 ? &fixed_x : nullptr, xs, ys);
            for (int32_t k = 0; k < 3; ++k) {
                if (divisors[k] == 0) {
                    EXPECT_EQ(xs[k], -1);
                    continue;
                }
                const int32_t cs[2] = {n % 5 == 0 ? fixed_x : points[k].x, points[k].y};
                const int32_t got[2] = {xs[k], ys[k]};
                for (int32_t axis = 0; axis < 2; ++axis) {
                    const double d = divisors[k];
                    const int32_t c = cs[axis], centre = centres[axis];
                    const double origin = origins[axis], offset = offsets[axis];
                    const int32_t exact =
                        wrap32(static_cast<int64_t>(screen_sum(c, origin, d, centre, offset)));
                    if (got[axis] != exact && ++differing <= 10)
                        ADD_FAILURE() << std::hexfloat << "(" << c << " + " << origin << ") / " << d
                                      << " + " << centre << " + " << offset
                                      << " + 0.5: " << got[axis] << " instead of " << exact;
                    const double sum = (c + origin) / d + centre + offset + 0.5;
                    near_an_integer += std::fabs(sum - std::round(sum)) < 1e-9;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // Many sums lie near an integer, where the double sum does not tell.
    EXPECT_GT(near_an_integer, blocks_per_kind / 2);
}

}  // namespace
}  // namespace vistrel
