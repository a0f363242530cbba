// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Our extended type against the x87's (long double on x86-64), whatever the operands: shared by
// its fuzz target and by the engine tests, which also replay the target's seeds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/extended_real.h"
#include "base/extended_real_shortcuts.h"
#include "base/real_text.h"

namespace vistrel::fuzz {

static_assert(std::numeric_limits<long double>::digits == 64, "the x87 is the reference");

inline std::string bits(extended_real v) {
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016llX", v.sign_exponent(),
                  static_cast<unsigned long long>(v.significand()));
    return text;
}
inline std::string bits(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
    return text;
}

// The x87's truncations (FISTTP), whose results C++ leaves undefined out of range.
inline int64_t x87_truncated_64(long double v) {
    int64_t result;
    __asm__("fisttpll %0" : "=m"(result) : "t"(v) : "st");
    return result;
}
inline int32_t x87_truncated_32(long double v) {
    int32_t result;
    __asm__("fisttpl %0" : "=m"(result) : "t"(v) : "st");
    return result;
}

// Every operation of the type on a and b, ours against the x87's; "" when all agree, else what
// differs.
inline std::string differences(extended_real a, extended_real b) {
    // volatile: the operations are done at run time, on the x87, in this order.
    volatile long double xa = static_cast<long double>(a), xb = static_cast<long double>(b);
    std::string found;
    const auto arithmetic = [&](const char* name, extended_real mine, long double theirs) {
        const extended_real loaded(theirs);
        if (mine.sign_exponent() != loaded.sign_exponent() ||
            mine.significand() != loaded.significand())
            found +=
                std::string(" ") + name + ": " + bits(mine) + " not " + bits(extended_real(theirs));
    };
    arithmetic("+", a + b, xa + xb);
    arithmetic("-", a - b, xa - xb);
    arithmetic("*", a * b, xa * xb);
    arithmetic("/", a / b, xa / xb);
    const auto comparison = [&](const char* name, bool mine, bool theirs) {
        if (mine != theirs) found += std::string(" ") + name;
    };
    comparison("<", a < b, xa < xb);
    comparison("<=", a <= b, xa <= xb);
    comparison(">", a > b, xa > xb);
    comparison(">=", a >= b, xa >= xb);
    comparison("==", a == b, xa == xb);
    comparison("!=", a != b, xa != xb);
    // One operand's conversions, and the real indefinite's bits where the x87 refuses them.
    const double mine = static_cast<double>(a), theirs = static_cast<double>(xa);
    if (std::bit_cast<uint64_t>(mine) != std::bit_cast<uint64_t>(theirs))
        found += " double: " + bits(mine) + " not " + bits(theirs);
    if (static_cast<int64_t>(a) != x87_truncated_64(xa)) found += " int64";
    if (static_cast<int32_t>(a) != x87_truncated_32(xa)) found += " int32";
    // The checked truncation's shortcut: taken only within the x87's range, with its result.
    int64_t ordinary;
    if (a.truncate_ordinary(ordinary) &&
        !(xa > -0x1p63L && xa < 0x1p63L && ordinary == x87_truncated_64(xa)))
        found += " ordinary truncation";
    // The shortcuts in doubles (extended_real_shortcuts.h), with a 32-bit integer from a's
    // significand and b as the constant, scale or origin: where one answers, the x87's answer.
    const int32_t i = static_cast<int32_t>(static_cast<uint32_t>(a.significand()));
    int32_t told;
    volatile long double product = xb * i, half_added = product + 0.5L;
    if (std::fabs(xb) < 1 && half_added_product(extended(xb)).truncate(i, told) &&
        told != static_cast<int32_t>(static_cast<uint32_t>(x87_truncated_64(half_added))))
        found += " half-added product";
    const double stored = static_cast<double>(xb);
    volatile long double x87_product = static_cast<long double>(i) * stored;
    volatile long double x87_sum = static_cast<long double>(i) + stored;
    if (products_exact_in_doubles(stored) && i * stored != x87_product) found += " exact product";
    if (sums_exact_in_doubles(stored) && i + stored != x87_sum) found += " exact sum";
    if (!found.empty()) found = bits(a) + " and " + bits(b) + ":" + found;
    return found;
}

// A real text read by both types: "" when they read it alike, to the same bits.
inline std::string real_text_reading_difference(std::string_view text, char separator) {
    const auto mine = read_real_text<extended_real>(text, separator);
    const auto theirs = read_real_text<long double>(text, separator);
    const std::string where = "\"" + std::string(text.substr(0, 60)) + "\"";
    if (mine.has_value() != theirs.has_value()) return where + ": read by one type alone";
    if (mine && bits(mine->value) != bits(extended_real(theirs->value)))
        return where + ": " + bits(mine->value) + " not " + bits(extended_real(theirs->value));
    return "";
}

// The input as operands of 10 bytes each, as the x87 lays them out (the significand, low byte
// first, then the sign and exponent), every operation on each pair of them in turn; and the
// whole input as a real text whose decimal separator is its first byte.
inline std::string extended_real_problem(const uint8_t* data, std::size_t size) {
    std::string found;
    const auto operand = [&](std::size_t at) {
        uint64_t significand;
        uint16_t sign_exponent;
        std::memcpy(&significand, data + at, 8);
        std::memcpy(&sign_exponent, data + at + 8, 2);
        return extended_real::from_bits(sign_exponent, significand);
    };
    for (std::size_t at = 0; at + 20 <= size && found.empty(); at += 10)
        found = differences(operand(at), operand(at + 10));
    if (found.empty() && size > 0)
        found = real_text_reading_difference(
            std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
            static_cast<char>(data[0]));
    return found;
}

}  // namespace vistrel::fuzz
