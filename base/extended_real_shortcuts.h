// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

#include "base/fp.h"

namespace vistrel {

// Truncations of extended results that doubles work out as well, for the face's ordinary
// sizes: where the extended type is our own (not the x87's) its products and sums cost many
// times the doubles', so the engine tries these first. Each gives the truncation of the
// extended result, or says that doubles do not tell it; they hold with the x87 as well, and
// tests/base/extended_real_shortcuts_test.cpp compares them with it.

// Whether the product of every 32-bit integer and s is exact in a double, and so the extended
// product itself, and below 2^62 in magnitude: s is 0, or a normal number below 2^31 whose
// significand has at most 21 bits (a face of the file's own size is scaled by 1).
inline bool products_exact_in_doubles(double s) {
    const double m = std::fabs(s);
    return s == 0 || (m >= 0x1p-1000 && m < 0x1p31 && (bit_cast<uint64_t>(s) & 0xFFFFFFFF) == 0);
}

// Whether the sum of every 32-bit integer and s is exact in a double, and so the extended sum
// itself: s lies below 2^31 in magnitude and is a whole multiple of 2^-20 (a face's centre,
// a half).
inline bool sums_exact_in_doubles(double s) {
    return std::fabs(s) < 0x1p31 && std::trunc(s * 0x1p20) == s * 0x1p20;
}

// add_half_trunc32(k x a), (k x a + 0.5 truncated toward zero) for a constant k below 1 in
// magnitude and 32-bit integers a. With k rounded to a double, the double sum lies within
// 3 x 2^-53 (|k a| + 0.5) of the real one, and the extended sum within 2 x 2^-64 of that; so
// where the double sum lies further than 2^-48 (|k a| + 0.5) from its nearest integers, both
// lie between the same two and truncate alike.
class half_added_product {
  public:
    explicit half_added_product(extended k) : k_(static_cast<double>(k)) {}
    // The truncation in `t`, or false where the double sum lies too near an integer.
    bool truncate(int32_t a, int32_t& t) const {
        const double product = k_ * a, sum = product + 0.5;
        const double margin = (std::fabs(product) + 0.5) * 0x1p-48;
        // |sum| < 2^32: its truncation and its distance from it are exact.
        const int64_t whole = static_cast<int64_t>(sum);
        const double fraction = std::fabs(sum - static_cast<double>(whole));
        if (!(fraction > margin && 1 - fraction > margin)) return false;
        t = wrap32(whole);
        return true;
    }

  private:
    double k_;
};

}  // namespace vistrel
