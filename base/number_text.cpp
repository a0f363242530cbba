#include "base/number_text.h"

#include <charconv>

#include "base/error.h"
#include "base/fp.h"

namespace vistrel {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<int32_t> parse_hex(std::string_view digits, bool negative) {
    if (digits.empty()) return std::nullopt;
    uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int d = hex_digit_value(c);
        if (d < 0) return std::nullopt;
        // Leading zeros do not count towards the eight digits a 32-bit value holds.
        if (value != 0 || d != 0) ++significant;
        if (significant > 8) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    if (negative) value = 0u - value;  // two's complement: "-$80000000" stays -2147483648
    return static_cast<int32_t>(value);
}

std::optional<int32_t> parse_decimal(std::string_view digits, bool negative) {
    if (digits.empty()) return std::nullopt;
    constexpr uint64_t limit = 2147483648u;  // the magnitude of the smallest 32-bit value
    uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit) return std::nullopt;
    }
    if (negative) return static_cast<int32_t>(-static_cast<int64_t>(value));
    if (value == limit) return std::nullopt;
    return static_cast<int32_t>(value);
}

// 10^k in extended precision; exact up to 10^27, the largest power of ten whose odd part
// fits the 64-bit significand.
extended power_of_ten(int k) {
    extended result = 1;
    extended square = 10;
    while (k > 0) {
        if (k & 1) result *= square;
        k >>= 1;
        if (k > 0) square *= square;
    }
    return result;
}

std::optional<extended> parse_real(std::string_view text, char separator) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n || !(is_digit(text[i]) || text[i] == separator)) return std::nullopt;

    // The digits are gathered as one whole number and scaled once at the end, so that the
    // only rounding of a short text is the final multiplication or division. Past 10^4000
    // further digits cannot change the stored double; they only move the decimal point.
    constexpr extended gather_limit = 1e4000L;
    extended mantissa = 0;
    int scale = 0;  // the power of ten the gathered digits stand for
    while (i < n && is_digit(text[i])) {
        if (mantissa < gather_limit) {
            mantissa = mantissa * 10 + (text[i] - '0');
        } else if (scale < 100000) {
            ++scale;
        }
        ++i;
    }
    if (i < n && text[i] == separator) {
        ++i;
        while (i < n && is_digit(text[i])) {
            if (mantissa < gather_limit && scale > -100000) {
                mantissa = mantissa * 10 + (text[i] - '0');
                --scale;
            }
            ++i;
        }
    }

    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool exponent_negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        // Digits are taken while the exponent is below 500; one left over fails the text.
        int exponent = 0;
        while (i < n && is_digit(text[i]) && exponent < 500) {
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        scale += exponent_negative ? -exponent : exponent;
    }

    while (i < n && text[i] == ' ') ++i;
    if (i != n) return std::nullopt;

    extended value = mantissa;
    if (mantissa != 0) {
        if (scale > 0) {
            value = mantissa * power_of_ten(scale);
        } else if (scale < 0) {
            value = mantissa / power_of_ten(-scale);
        }
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<int32_t> parse_integer(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        return parse_hex(rest.substr(1), negative);
    }
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        return parse_hex(rest.substr(2), negative);
    }
    return parse_decimal(rest, negative);
}

int32_t text_to_integer(std::string_view text) {
    const std::optional<int32_t> value = parse_integer(text);
    if (!value) throw invalid_integer(text);
    return *value;
}

double text_to_real(std::string_view text, char decimal_separator) {
    const std::optional<extended> value = parse_real(text, decimal_separator);
    if (!value) throw invalid_real(text);
    return store_double(*value);
}

std::string integer_to_text(int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

}  // namespace vistrel
