// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace vistrel {

// bit_cast, which not every standard library of our targets has yet (emscripten's).
template <class to, class from>
constexpr to bit_cast(const from& v) {
    static_assert(sizeof(to) == sizeof(from));
    return __builtin_bit_cast(to, v);
}

// The 128-bit product of a and b as high and low halves, from four 32-bit products.
constexpr void product_by_halves(uint64_t a, uint64_t b, uint64_t& high, uint64_t& low) {
    const uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p10 = a1 * b0, p01 = a0 * b1, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p10 & 0xFFFFFFFF) + (p01 & 0xFFFFFFFF);
    high = p11 + (p10 >> 32) + (p01 >> 32) + (middle >> 32);
    low = (middle << 32) | (p00 & 0xFFFFFFFF);
}

// (high:low) / divisor for a divisor with its top bit set and high below it, the quotient and
// remainder from two divisions of 64 bits by 32 (Hacker's Delight, divlu), where the processor
// has no division of 128 bits by 64 and the library's is a general and slow one.
constexpr uint64_t divide_by_halves(uint64_t high, uint64_t low, uint64_t divisor,
                                    uint64_t& remainder) {
    const uint64_t base = uint64_t{1} << 32;
    const uint64_t d1 = divisor >> 32, d0 = divisor & 0xFFFFFFFF;
    const uint64_t n1 = low >> 32, n0 = low & 0xFFFFFFFF;
    uint64_t q1 = high / d1, rest = high - q1 * d1;
    while (q1 >= base || q1 * d0 > ((rest << 32) | n1)) {
        --q1;
        rest += d1;
        if (rest >= base) break;
    }
    const uint64_t middle = (high << 32) + n1 - q1 * divisor;
    uint64_t q0 = middle / d1;
    rest = middle - q0 * d1;
    while (q0 >= base || q0 * d0 > ((rest << 32) | n0)) {
        --q0;
        rest += d1;
        if (rest >= base) break;
    }
    remainder = (middle << 32) + n0 - q0 * divisor;
    return (q1 << 32) + q0;
}

// The last divisor of extended_real's division and its reciprocal, one for each thread. A
// WebAssembly program without threads has one: there the linker refuses thread-local data
// beside the bulk memory operations.
struct reciprocal_memo {
    uint64_t divisor = 0, reciprocal = 0;
};
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline reciprocal_memo last_reciprocal;
#else
inline thread_local reciprocal_memo last_reciprocal;
#endif

// The x87's 80-bit extended real in software: a sign, a 15-bit exponent (bias 16383) and a
// 64-bit significand with its integer bit, laid out as the x87 keeps it. Every operation gives
// the x87's result bit for bit with its control word as the engine runs it (round to nearest,
// ties to even, 64-bit precision, every exception masked): denormal results, overflow to
// infinity, the x87's NaNs, and its integer indefinite for a truncation out of range
// (tests/base/extended_real_test.cpp compares the two). The ordinary case of each operation is
// inline; zeros, denormals, infinities and NaNs take an out-of-line path.
class extended_real {
  public:
    constexpr extended_real() = default;
    template <std::integral integer>
    constexpr extended_real(integer v) {  // exact, as FILD
        if constexpr (std::is_signed_v<integer>) {
            const int64_t w = v;
            const uint64_t magnitude = w < 0 ? 0 - static_cast<uint64_t>(w) : uint64_t(w);
            *this = of_integer(w < 0, magnitude);
        } else {
            *this = of_integer(false, uint64_t{v});
        }
    }
    constexpr extended_real(double v) {  // exact, as FLD of a double
        const uint64_t bits = bit_cast<uint64_t>(v);
        const uint16_t sign = static_cast<uint16_t>((bits >> 48) & 0x8000);
        const uint32_t e = static_cast<uint32_t>(bits >> 52) & 0x7FF;
        const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
        if (e != 0 && e != 0x7FF) {
            se_ = static_cast<uint16_t>(sign | (e + 0x3C00));
            sig_ = (uint64_t{1} << 63) | (fraction << 11);
        } else if (e == 0x7FF) {
            se_ = sign | 0x7FFF;
            // A signalling NaN is loaded quiet.
            sig_ = (uint64_t{1} << 63) | (fraction << 11) | (fraction != 0 ? uint64_t{1} << 62 : 0);
        } else if (fraction != 0) {
            const int shift = std::countl_zero(fraction);
            se_ = static_cast<uint16_t>(sign | (0x3C01 + 11 - shift));
            sig_ = fraction << shift;
        } else {
            se_ = sign;
        }
    }
#if defined(__x86_64__) || defined(__i386__)
    // The x87's own type, taken over exactly and back (for the tests, where both exist).
    extended_real(long double v) {
        static_assert(__LDBL_MANT_DIG__ == 64);
        std::memcpy(&sig_, &v, 8);
        uint16_t sign_exponent;
        std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
        se_ = sign_exponent;
    }
    explicit operator long double() const {
        long double v = 0;
        std::memcpy(&v, &sig_, 8);
        const uint16_t sign_exponent = static_cast<uint16_t>(se_);
        std::memcpy(reinterpret_cast<char*>(&v) + 8, &sign_exponent, 2);
        return v;
    }
#endif

    static constexpr extended_real from_bits(uint16_t sign_exponent, uint64_t significand) {
        extended_real r;
        r.se_ = sign_exponent;
        r.sig_ = significand;
        return r;
    }
    constexpr uint16_t sign_exponent() const { return static_cast<uint16_t>(se_); }
    constexpr uint64_t significand() const { return sig_; }

    // Rounded to the nearest double, ties to even, as FSTP to a double: a value beyond the
    // double range becomes an infinity, one below it a double denormal or zero.
    [[gnu::always_inline]] explicit operator double() const {
        const int32_t e = exponent();
        if (static_cast<uint32_t>(e - (bias - 1022)) < 2046 && (sig_ & integer_bit) != 0)
            [[likely]] {
            uint64_t m = sig_ >> 11;
            const uint64_t rest = sig_ & 0x7FF;
            if (rest > 0x400 || (rest == 0x400 && (m & 1) != 0)) ++m;
            // m holds the leading bit, which adds one to the exponent field; a carry out of the
            // 53 bits adds one more, up to the infinity's field.
            const uint64_t bits = (static_cast<uint64_t>(e - bias + 1022) << 52) + m;
            return bit_cast<double>(bits | static_cast<uint64_t>(sign()) << 48);
        }
        return to_double_beyond();
    }
    // Truncated toward zero, as FISTTP: a NaN, an infinity or a value that the integer does not
    // hold gives the integer indefinite (the least value of the type).
    explicit operator int64_t() const { return static_cast<int64_t>(truncate(63)); }
    // Truncated toward zero into `t` where the value is a zero or a normal number below 2^63 in
    // magnitude, the ordinary case of a checked truncation; false otherwise, `t` unset.
    [[gnu::always_inline]] constexpr bool truncate_ordinary(int64_t& t) const {
        const uint32_t e = static_cast<uint32_t>(exponent());
        if ((sig_ & integer_bit) != 0 && e - 1 < bias + 62) [[likely]] {
            const uint32_t shift = bias + 63 - e;  // 1 .. 2^14 + 61: below 1 from 64 up
            const uint64_t m = shift < 64 ? sig_ >> shift : 0;
            t = static_cast<int64_t>(sign() != 0 ? 0 - m : m);
            return true;
        }
        if ((e | sig_) != 0) return false;
        t = 0;
        return true;
    }
    explicit operator int32_t() const { return static_cast<int32_t>(truncate(31)); }

    [[gnu::always_inline]] friend extended_real operator+(extended_real a, extended_real b) {
        if (a.is_normal()) [[likely]] {
            if (b.is_normal()) [[likely]] {
                if (a.sign() == b.sign())
                    return add_normalized(a.sign(), a.exponent(), a.sig_, b.exponent(), b.sig_);
                return subtract_normalized(a.sign(), a.exponent(), a.sig_, b.exponent(), b.sig_);
            }
            if (b.is_zero()) return a;  // exact: a nonzero sum keeps a's sign
        } else if (a.is_zero() && b.is_normal()) {
            return b;
        }
        return add_beyond(a, b, false);
    }
    [[gnu::always_inline]] friend extended_real operator-(extended_real a, extended_real b) {
        if (a.is_normal()) [[likely]] {
            if (b.is_normal()) [[likely]] {
                if (a.sign() != b.sign())
                    return add_normalized(a.sign(), a.exponent(), a.sig_, b.exponent(), b.sig_);
                return subtract_normalized(a.sign(), a.exponent(), a.sig_, b.exponent(), b.sig_);
            }
            if (b.is_zero()) return a;
        } else if (a.is_zero() && b.is_normal()) {
            return -b;
        }
        return add_beyond(a, b, true);
    }
    [[gnu::always_inline]] friend extended_real operator*(extended_real a, extended_real b) {
        if (a.is_normal() && b.is_normal()) [[likely]]
            return multiply_normalized(a.sign() ^ b.sign(), a.exponent(), a.sig_, b.exponent(),
                                       b.sig_);
        return multiply_beyond(a, b);
    }
    [[gnu::always_inline]] friend extended_real operator/(extended_real a, extended_real b) {
        if (a.is_normal() && b.is_normal()) [[likely]]
            return divide_normalized(a.sign() ^ b.sign(), a.exponent(), a.sig_, b.exponent(),
                                     b.sig_);
        return divide_beyond(a, b);
    }
    friend constexpr extended_real operator-(extended_real a) {
        a.se_ ^= 0x8000;
        return a;
    }
    extended_real& operator+=(extended_real b) { return *this = *this + b; }
    extended_real& operator-=(extended_real b) { return *this = *this - b; }
    extended_real& operator*=(extended_real b) { return *this = *this * b; }
    extended_real& operator/=(extended_real b) { return *this = *this / b; }

    // As FUCOMI compares: a NaN is unordered with everything, and -0 equals +0.
    friend bool operator==(extended_real a, extended_real b) { return compare(a, b) == 0; }
    friend bool operator!=(extended_real a, extended_real b) { return compare(a, b) != 0; }
    friend bool operator<(extended_real a, extended_real b) { return compare(a, b) == -1; }
    friend bool operator>(extended_real a, extended_real b) { return compare(b, a) == -1; }
    friend bool operator<=(extended_real a, extended_real b) {
        const int c = compare(a, b);
        return c == -1 || c == 0;
    }
    friend bool operator>=(extended_real a, extended_real b) { return b <= a; }

    bool is_nan() const { return exponent() == max_exponent && (sig_ << 1) != 0; }
    bool is_inf() const { return exponent() == max_exponent && sig_ == integer_bit; }
    extended_real magnitude() const { return from_bits(se_ & 0x7FFF, sig_); }

  private:
    __extension__ typedef unsigned __int128 uint128;
    static constexpr uint64_t integer_bit = uint64_t{1} << 63;
    static constexpr int32_t bias = 0x3FFF, max_exponent = 0x7FFF;

    constexpr uint16_t sign() const { return static_cast<uint16_t>(se_ & 0x8000); }
    constexpr int32_t exponent() const { return se_ & 0x7FFF; }
    // A finite value in the x87's normal form, integer bit set: the operands of the fast paths.
    constexpr bool is_normal() const {
        return static_cast<uint32_t>(exponent() - 1) < 0x7FFE && (sig_ & integer_bit) != 0;
    }
    constexpr bool is_zero() const { return (se_ & 0x7FFF) == 0 && sig_ == 0; }
    static constexpr extended_real of_integer(bool negative, uint64_t magnitude) {
        if (magnitude == 0) return {};
        const int shift = std::countl_zero(magnitude);
        return from_bits(static_cast<uint16_t>((negative ? 0x8000 : 0) | (bias + 63 - shift)),
                         magnitude << shift);
    }

    // The truncation to a signed integer of `bits` + 1 bits, as two's complement in 64 bits.
    constexpr uint64_t truncate(int bits) const {
        const int32_t e = exponent();
        const uint64_t indefinite = uint64_t{0} - (uint64_t{1} << bits);
        if (e < bias) return e != 0 && (sig_ & integer_bit) == 0 ? indefinite : 0;
        // From 2^bits up: also -2^bits itself, whose value is the indefinite's.
        if (e >= bias + bits || (sig_ & integer_bit) == 0) return indefinite;
        const uint64_t m = sig_ >> (bias + 63 - e);
        return sign() != 0 ? 0 - m : m;
    }

    // sign | exponent, with significand `sig` (integer bit set) and the bits below it in
    // `extra` (the half at its top bit, anything nonzero below): rounded to nearest even. The
    // fast paths are written without branches on the operands' bits, which no processor
    // predicts.
    [[gnu::always_inline]] static extended_real round_and_pack(uint16_t sign, int32_t exponent,
                                                               uint64_t sig, uint64_t extra) {
        if (static_cast<uint32_t>(exponent - 1) < 0x7FFD) [[likely]] {
            // Up when above the half, or at it with an odd significand.
            const uint64_t rounded = sig + (extra > integer_bit - (sig & 1));
            const bool carried = rounded == 0;  // only from all ones: 2^64 is 2^63, one place up
            return from_bits(static_cast<uint16_t>(sign | (exponent + carried)),
                             carried ? integer_bit : rounded);
        }
        return round_and_pack_beyond(sign, exponent, sig, extra);
    }

    // The operations on finite nonzero operands with significands whose integer bit is set
    // (below the normal range their exponents go below 1).
    [[gnu::always_inline]] static extended_real add_normalized(uint16_t sign, int32_t ea,
                                                               uint64_t sa, int32_t eb,
                                                               uint64_t sb) {
        const bool swap = ea < eb;
        const int32_t high_e = swap ? eb : ea, d = swap ? eb - ea : ea - eb;
        const uint64_t larger = swap ? sb : sa, smaller = swap ? sa : sb;
        uint64_t sum, extra;
        if (d < 64) [[likely]] {
            extra = (smaller << (63 - d)) << 1;  // the bits shifted out (none when d is 0)
            sum = larger + (smaller >> d);
        } else if (d <= 65) {
            // At 65 the last bit falls below the half's place and is kept as a sticky bit.
            extra = d == 64 ? smaller : (smaller >> 1) | (smaller & 1);
            sum = larger;
        } else {
            // Below a quarter of the last place the smaller changes nothing.
            return round_and_pack(sign, high_e, larger, 1);
        }
        const bool carried = sum < larger;  // then one place to the right
        const uint64_t shifted_extra = (extra >> 1) | (extra & 1) | (sum << 63);
        extra = carried ? shifted_extra : extra;
        sum = carried ? (sum >> 1) | integer_bit : sum;
        return round_and_pack(sign, high_e + carried, sum, extra);
    }
    // |a| - |b|, with a's sign where |a| is the larger.
    [[gnu::always_inline]] static extended_real subtract_normalized(uint16_t sign, int32_t ea,
                                                                    uint64_t sa, int32_t eb,
                                                                    uint64_t sb) {
        const bool swap = ea < eb || (ea == eb && sa < sb);
        const int32_t high_e = swap ? eb : ea, d = swap ? eb - ea : ea - eb;
        const uint64_t larger = swap ? sb : sa, smaller = swap ? sa : sb;
        sign ^= swap ? 0x8000 : 0;
        if (d >= 2 && d < 64) [[likely]] {
            // Exact in 128 bits; at most one place cancels.
            const uint64_t out = (smaller << (63 - d)) << 1;
            uint64_t low = 0 - out;
            uint64_t high = larger - (smaller >> d) - (out != 0);
            const bool short_of = (high & integer_bit) == 0;
            high = short_of ? (high << 1) | (low >> 63) : high;
            low = short_of ? low << 1 : low;
            return round_and_pack(sign, high_e - short_of, high, low);
        }
        if (d <= 1) {
            // Exact, but as many places as there are may cancel.
            const uint64_t low = d == 0 ? 0 : 0 - (smaller << 63);
            const uint64_t high = larger - (smaller >> d) - (low != 0);
            if ((high | low) == 0) return {};  // an exact zero is +0 when rounding to nearest
            // In 64-bit halves: a shift of 128 bits by a variable count is a library call on
            // processors of 32 bits (WebAssembly).
            if (high == 0)
                return round_and_pack(sign, high_e - 64 - std::countl_zero(low),
                                      low << std::countl_zero(low), 0);
            const int shift = std::countl_zero(high);
            const uint64_t top = shift == 0 ? high : (high << shift) | (low >> (64 - shift));
            return round_and_pack(sign, high_e - shift, top, low << shift);
        }
        // Below a quarter of the last place (less than half that of the binade below) the
        // smaller changes nothing.
        if (d > 65) return round_and_pack(sign, high_e, larger, 0);
        const uint128 subtrahend =
            ((static_cast<uint128>(smaller) << 64) >> d) | (d == 65 ? smaller & 1 : 0);
        const uint128 difference = (static_cast<uint128>(larger) << 64) - subtrahend;
        if (difference == 0) return {};  // an exact zero is +0 when rounding to nearest
        // With the exponents at most one apart more than one place may cancel, and then the
        // difference is exact.
        const uint64_t high = static_cast<uint64_t>(difference >> 64);
        const uint64_t low = static_cast<uint64_t>(difference);
        const int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
        const uint128 normal = difference << shift;
        return round_and_pack(sign, high_e - shift, static_cast<uint64_t>(normal >> 64),
                              static_cast<uint64_t>(normal));
    }
    [[gnu::always_inline]] static extended_real multiply_normalized(uint16_t sign, int32_t ea,
                                                                    uint64_t sa, int32_t eb,
                                                                    uint64_t sb) {
        const uint128 product = full_product(sa, sb);
        uint64_t high = static_cast<uint64_t>(product >> 64);
        uint64_t low = static_cast<uint64_t>(product);
        const int shift = (high & integer_bit) == 0;
        high = (high << shift) | (low >> 63 >> (1 - shift));
        low <<= shift;
        return round_and_pack(sign, ea + eb - (bias - 1) - shift, high, low);
    }
    [[gnu::always_inline]] static extended_real divide_normalized(uint16_t sign, int32_t ea,
                                                                  uint64_t sa, int32_t eb,
                                                                  uint64_t sb) {
        // The dividend as a 128-bit number that gives a quotient of exactly 64 bits.
        const bool below = sa < sb;
        const int32_t e = ea - eb + bias - below;
        const uint64_t high = below ? sa : sa >> 1, low = below ? 0 : sa << 63;
        uint64_t remainder;
        const uint64_t quotient = divide_128(high, low, sb, remainder);
        // The remainder against half the divisor: the place of the rest below the last bit.
        const uint64_t half = sb - remainder;
        const uint64_t extra = (remainder > half ? 0xC000000000000000u : 0) |
                               (remainder == half ? integer_bit : 0) |
                               (remainder != 0 && remainder < half ? 0x4000000000000000u : 0);
        return round_and_pack(sign, e, quotient, extra);
    }
    // The 128-bit product of two 64-bit numbers: one instruction on 64-bit processors; where
    // the processor multiplies in 64 bits at most (WebAssembly), from four 32-bit products
    // rather than the library's full 128-bit multiplication.
    [[gnu::always_inline]] static uint128 full_product(uint64_t a, uint64_t b) {
#if defined(__x86_64__) || defined(__aarch64__)
        return static_cast<uint128>(a) * b;
#else
        uint64_t high, low;
        product_by_halves(a, b, high, low);
        return (static_cast<uint128>(high) << 64) | low;
#endif
    }

    // (high:low) / divisor, whose quotient fits 64 bits (high < divisor), by multiplication with
    // the divisor's reciprocal (Moller and Granlund, "Improved division by invariant integers",
    // 2011): a series divides many values by one divisor (its x and y by each point's, and the
    // points of one depth alike), so the last reciprocal is kept, one for each thread.
    [[gnu::always_inline]] static uint64_t divide_128(uint64_t high, uint64_t low, uint64_t divisor,
                                                      uint64_t& remainder) {
        reciprocal_memo& memo = last_reciprocal;
        if (memo.divisor != divisor) [[unlikely]] {
            memo.reciprocal = reciprocal_of(divisor);
            memo.divisor = divisor;
        }
        const uint128 estimate =
            full_product(memo.reciprocal, high) + ((static_cast<uint128>(high) << 64) | low);
        uint64_t quotient = static_cast<uint64_t>(estimate >> 64) + 1;
        const uint64_t fraction = static_cast<uint64_t>(estimate);
        uint64_t rest = low - quotient * divisor;
        if (rest > fraction) {
            --quotient;
            rest += divisor;
        }
        if (rest >= divisor) [[unlikely]] {
            ++quotient;
            rest -= divisor;
        }
        remainder = rest;
        return quotient;
    }
    // floor((2^128 - 1) / divisor) - 2^64, for a divisor with its top bit set.
    static uint64_t reciprocal_of(uint64_t divisor) {
#if defined(__x86_64__)
        uint64_t quotient, remainder;
        __asm__("divq %4"
                : "=a"(quotient), "=d"(remainder)
                : "a"(~uint64_t{0}), "d"(~divisor), "rm"(divisor));
        return quotient;
#else
        uint64_t remainder;
        return divide_by_halves(~divisor, ~uint64_t{0}, divisor, remainder);
#endif
    }
    // -1, 0 or 1 as a is below, equal to or above b; 2 when they are unordered.
    [[gnu::always_inline]] static int compare(extended_real a, extended_real b) {
        if (a.is_normal() && b.is_normal()) [[likely]] {
            if (a.se_ == b.se_ && a.sig_ == b.sig_) return 0;
            if (a.sign() != b.sign()) return a.sign() != 0 ? -1 : 1;
            const bool below_in_magnitude =
                a.exponent() != b.exponent() ? a.exponent() < b.exponent() : a.sig_ < b.sig_;
            return below_in_magnitude == (a.sign() == 0) ? -1 : 1;
        }
        return compare_beyond(a, b);
    }

    // Zeros, denormals, infinities, NaNs and the encodings that the x87 refuses.
    static extended_real round_and_pack_beyond(uint16_t sign, int32_t exponent, uint64_t sig,
                                               uint64_t extra);
    static extended_real add_beyond(extended_real a, extended_real b, bool subtract);
    static extended_real multiply_beyond(extended_real a, extended_real b);
    static extended_real divide_beyond(extended_real a, extended_real b);
    static int compare_beyond(extended_real a, extended_real b);
    double to_double_beyond() const;

    uint64_t sig_ = 0;
    uint32_t se_ = 0;  // the 16 bits of sign and exponent, held wider for the arithmetic's sake
};

}  // namespace vistrel

// The limits of the x87's extended format, as std::numeric_limits<long double> gives them there.
template <>
class std::numeric_limits<vistrel::extended_real> {
    using real = vistrel::extended_real;

  public:
    static constexpr bool is_specialized = true, is_signed = true, is_integer = false;
    static constexpr bool is_exact = false, has_infinity = true, has_quiet_NaN = true;
    static constexpr bool has_signaling_NaN = true, is_iec559 = true;
    static constexpr float_round_style round_style = round_to_nearest;
    static constexpr int radix = 2, digits = 64, min_exponent = -16381, max_exponent = 16384;
    static constexpr real min() { return real::from_bits(0x0001, uint64_t{1} << 63); }
    static constexpr real max() { return real::from_bits(0x7FFE, ~uint64_t{0}); }
    static constexpr real lowest() { return real::from_bits(0xFFFE, ~uint64_t{0}); }
    static constexpr real epsilon() { return real::from_bits(0x3FC0, uint64_t{1} << 63); }
    static constexpr real infinity() { return real::from_bits(0x7FFF, uint64_t{1} << 63); }
    static constexpr real quiet_NaN() { return real::from_bits(0x7FFF, uint64_t{3} << 62); }
    static constexpr real signaling_NaN() { return real::from_bits(0x7FFF, 0xA000000000000000u); }
    static constexpr real denorm_min() { return real::from_bits(0x0000, 1); }
};
