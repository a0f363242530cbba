// SPDX-License-Identifier: GPL-3.0-or-later
// The truncations that doubles work out for our own extended type, against the x87's own
// results (long double here): where a shortcut answers, its answer is the x87's.
#include "base/extended_real_shortcuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "fuzz/extended_checks.h"

namespace vistrel {
namespace {

using fuzz::x87_truncated_64;

// Fewer random operands where the sanitizers make every operation slow.
#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t operands = 100'000;
#else
constexpr int32_t operands = 2'000'000;
#endif

int32_t any_integer(std::mt19937_64& random) {
    switch (random() % 4) {
        case 0:
            return static_cast<int32_t>(random() % 801) - 400;
        case 1:
            return random() % 2 == 0 ? std::numeric_limits<int32_t>::min()
                                     : std::numeric_limits<int32_t>::max();
        default:
            return static_cast<int32_t>(static_cast<uint32_t>(random()));
    }
}

TEST(extended_real_shortcuts_test, products_taken_as_exact_are_the_x87s) {
    const struct {
        double scale;
        bool exact;
    } table[] = {
        {1.0, true},           {0.5, true},
        {-1.5, true},          {0.0, true},
        {-0.0, true},          {0x1p30, true},
        {0x1.fffffp30, true},  {1 + 0x1p-20, true},
        {1 + 0x1p-21, false},  {0x1p31, false},
        {1.0 / 3, false},      {0.1, false},
        {0x1p-1010, false},    {0x1p-1074, false},
        {std::nan(""), false}, {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& row : table)
        EXPECT_EQ(products_exact_in_doubles(row.scale), row.exact) << std::hexfloat << row.scale;

    std::mt19937_64 random(20260103);
    for (int32_t n = 0; n < operands; ++n) {
        // 21 significant bits at most, of every size below 2^31.
        const double scale = std::ldexp(
            static_cast<double>(random() % (uint64_t{1} << 21)) * (random() % 2 ? 1 : -1),
            static_cast<int>(random() % 70) - 60);
        ASSERT_TRUE(products_exact_in_doubles(scale)) << std::hexfloat << scale;
        const int32_t i = any_integer(random);
        volatile long double x87_product = static_cast<long double>(i) * scale;
        const long double x87 = x87_product;
        const double product = i * scale;
        ASSERT_EQ(static_cast<long double>(product), x87) << i << " x " << std::hexfloat << scale;
        ASSERT_LT(std::fabs(product), 0x1p62);
        ASSERT_EQ(static_cast<int64_t>(product), x87_truncated_64(x87));
    }
}

TEST(extended_real_shortcuts_test, sums_taken_as_exact_are_the_x87s) {
    const struct {
        double origin;
        bool exact;
    } table[] = {
        {0.0, true},
        {0.5, true},
        {-44.5, true},
        {0x1p-20, true},
        {0x1.8p30, true},
        {0x1p-21, false},
        {0x1p31, false},
        {-0x1p31, false},
        {0.1, false},
        {std::nan(""), false},
        {-std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& row : table)
        EXPECT_EQ(sums_exact_in_doubles(row.origin), row.exact) << std::hexfloat << row.origin;

    std::mt19937_64 random(20260104);
    for (int32_t n = 0; n < operands; ++n) {
        // Whole multiples of 2^-20 below 2^31, of every size.
        const int64_t multiple = static_cast<int64_t>(random() % (uint64_t{1} << (random() % 52)));
        const double origin =
            std::ldexp(static_cast<double>(multiple), -20) * (random() % 2 ? 1 : -1);
        ASSERT_TRUE(sums_exact_in_doubles(origin)) << std::hexfloat << origin;
        const int32_t i = any_integer(random);
        volatile long double x87_sum = static_cast<long double>(i) + origin;
        const long double x87 = x87_sum;
        const double sum = i + origin;
        ASSERT_EQ(static_cast<long double>(sum), x87) << i << " + " << std::hexfloat << origin;
        ASSERT_EQ(static_cast<int64_t>(sum), x87_truncated_64(x87));
    }
}

// The constants of the turned faces, random constants below 1, and constants that take k x a +
// 0.5 to an integer or a few of the double's or extended's last places off it, where the
// doubles cannot tell the truncation.
TEST(extended_real_shortcuts_test, half_added_products_are_the_x87s_where_doubles_tell_them) {
    const long double turns[] = {static_cast<long double>(cos_quarter_pi()),
                                 static_cast<long double>(sin_quarter_pi()),
                                 static_cast<long double>(cos_three_quarter_pi()),
                                 static_cast<long double>(sin_three_quarter_pi())};
    std::mt19937_64 random(20260105);
    int64_t told = 0, untold = 0;
    for (int32_t kind = 0; kind < 4; ++kind) {
        for (int32_t n = 0; n < operands / 4; ++n) {
            int32_t a = any_integer(random);
            long double k;
            if (kind == 0) {
                k = turns[random() % 4];
            } else if (kind == 1) {
                k = std::ldexp(static_cast<long double>(random()) * 0x1p-64L,
                               -static_cast<int>(random() % 40)) *
                    (random() % 2 ? 1 : -1);
            } else {
                if (a == 0) a = 1;
                const long double target =
                    static_cast<long double>(static_cast<int64_t>(random() % 2001) - 1000);
                const long double miss =
                    kind == 2 ? 0
                              : std::ldexp(1.0L, -static_cast<int>(random() % 31) - 40) *
                                    (random() % 2 ? 1 : -1);
                k = (target - 0.5L + miss) / a;
                if (!(std::fabs(k) < 1)) continue;
            }
            volatile long double product = k * a;
            volatile long double sum = product + 0.5L;
            const int32_t x87 = wrap32(x87_truncated_64(sum));
            int32_t t;
            if (half_added_product(extended(k)).truncate(a, t)) {
                ++told;
                ASSERT_EQ(t, x87) << std::hexfloat << k << " x " << a;
            } else {
                ++untold;
            }
        }
    }
    // Both answers are given: most sums are told, those near an integer are not.
    EXPECT_GT(told, operands / 2);
    EXPECT_GT(untold, operands / 20);
}

}  // namespace
}  // namespace vistrel
