// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/error.h"
#include "base/extended_real.h"

namespace vistrel {

// The real arithmetic the results depend on: x87 extended precision, and checked stores to
// double and truncations to 32 bits: a value out of range raises the run-time error that
// the user reads, never a wrapped or infinite result (tests/base/fp_test.cpp). Where `long
// double` is the x87's own type it is used; elsewhere (ARM, WebAssembly, or with
// VISTREL_OWN_EXTENDED, for the tests and the bench) extended_real gives the same bits.
#if !defined(VISTREL_OWN_EXTENDED) && (defined(__x86_64__) || defined(__i386__)) && \
    LDBL_MANT_DIG == 64
inline constexpr bool extended_is_x87 = true;
using extended = long double;

inline bool is_nan(long double v) { return std::isnan(v); }
inline bool is_inf(long double v) { return std::isinf(v); }
inline long double magnitude(long double v) { return std::fabs(v); }
// The x87's own comparisons are as quick as any shortcut (see trunc32).
inline bool truncate_ordinary(long double, int64_t&) { return false; }
#else
inline constexpr bool extended_is_x87 = false;
using extended = extended_real;
#endif

inline bool is_nan(extended_real v) { return v.is_nan(); }
inline bool is_inf(extended_real v) { return v.is_inf(); }
inline extended_real magnitude(extended_real v) { return v.magnitude(); }
inline bool truncate_ordinary(extended_real v, int64_t& t) { return v.truncate_ordinary(t); }

// An extended real given by its bits: the sign and exponent, and the significand with its
// integer bit.
inline extended extended_of_bits(uint16_t sign_exponent, uint64_t significand) {
    return static_cast<extended>(extended_real::from_bits(sign_exponent, significand));
}

// The engine's only transcendental values, as the x87 and its library give them from pi
// rounded to 64 bits: cos and sin of pi/4 and 3pi/4, and the square root of 2.
inline extended cos_quarter_pi() { return extended_of_bits(0x3FFE, 0xB504F333F9DE6484); }
inline extended sin_quarter_pi() { return extended_of_bits(0x3FFE, 0xB504F333F9DE6485); }
inline extended cos_three_quarter_pi() { return extended_of_bits(0xBFFE, 0xB504F333F9DE6486); }
inline extended sin_three_quarter_pi() { return extended_of_bits(0x3FFE, 0xB504F333F9DE6483); }
inline extended square_root_of_2() { return extended_of_bits(0x3FFF, 0xB504F333F9DE6484); }

// Truncation toward zero of an extended real, taken as the low 32 bits of a 64-bit
// truncation. A value that no 64-bit integer holds (or a NaN) is an invalid operation.
inline int32_t trunc32(extended v) {
    // Our type's ordinary case first, by its bits: its comparisons cost more than the x87's.
    int64_t ordinary;
    if (truncate_ordinary(v, ordinary)) [[likely]]
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ordinary)));
    const extended limit = 0x1p63;
    if (!(v > -limit && v < limit)) {
        if (v != -limit) throw invalid_float_operation();
    }
    const int64_t t = static_cast<int64_t>(v);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t)));
}

// Stores an extended result as a double: a finite value that rounds beyond the double range
// overflows, and NaN or an infinity at this point came from an invalid operation
// (fp_test.storing_checks_the_double_range).
inline double store_double(extended v) {
    if (is_nan(v)) throw invalid_float_operation();
    if (is_inf(v)) throw float_overflow();
    const extended largest = std::numeric_limits<double>::max();
    if (v > largest || v < -largest) {
        // Values that would round to the largest double still fit.
        const double d = static_cast<double>(v);
        if (std::isinf(d)) throw float_overflow();
        return d;
    }
    return static_cast<double>(v);
}

// Real division, checked the same way: x/0 is a division by zero, 0/0 invalid.
inline extended divide(extended a, extended b) {
    if (b == 0) {
        if (a == 0 || is_nan(a)) throw invalid_float_operation();
        throw float_division_by_zero();
    }
    return a / b;
}

// 32-bit wrap of an integer sum or product formed in 64 bits.
inline int32_t wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

}  // namespace vistrel
