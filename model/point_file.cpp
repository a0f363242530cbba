#include "model/point_file.h"

#include <cstring>
#include <string>

#include "base/error.h"
#include "base/number_text.h"
#include "base/text_file.h"

namespace vistrel {
namespace {

constexpr char end_of_file_char = 26;
constexpr std::size_t max_token = 32;

// Reads one integer token at `pos`. Returns false when the token is not a signed 32-bit
// integer; at the end of the file the value is 0 and no token is read.
inline bool read_token(const char* bytes, std::size_t end, std::size_t& pos, int32_t& value) {
    while (pos < end && static_cast<unsigned char>(bytes[pos]) <= 32) ++pos;
    if (pos >= end) {
        value = 0;
        return true;
    }
    const std::size_t start = pos;
    const std::size_t limit = end - start < max_token ? end : start + max_token;
    while (pos < limit && static_cast<unsigned char>(bytes[pos]) > 32) ++pos;

    // Plain decimal is by far the common case; anything else goes through the full rule.
    const char* t = bytes + start;
    const std::size_t length = pos - start;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        i = 1;
    }
    if (i < length) {
        int64_t v = 0;
        std::size_t k = i;
        for (; k < length; ++k) {
            const unsigned d = static_cast<unsigned char>(t[k]) - '0';
            if (d > 9) break;
            v = v * 10 + d;
            if (v > 2147483648LL) break;
        }
        if (k == length) {
            if (negative) v = -v;
            if (v >= -2147483648LL && v <= 2147483647LL) {
                value = static_cast<int32_t>(v);
                return true;
            }
            return false;
        }
    }
    const auto parsed = parse_integer(std::string_view(t, length));
    if (!parsed) return false;
    value = *parsed;
    return true;
}

}  // namespace

int32_t read_point_records(const char* bytes, std::size_t size, point_array& points) {
    // Nothing after the first end-of-file character is read.
    const void* eof_mark = size == 0 ? nullptr : std::memchr(bytes, end_of_file_char, size);
    const std::size_t end = eof_mark ? static_cast<const char*>(eof_mark) - bytes : size;

    std::size_t pos = 0;
    int32_t count = 0;
    do {
        if (count == point_capacity) {
            throw error("The point file \"original.txt\" holds more than " +
                        std::to_string(point_capacity) + " points, the most a face can have");
        }
        type_point& p = points[++count];
        p.kind = pos < end ? bytes[pos++] : end_of_file_char;
        // A number that fails reads as 0, and the numbers after it are not read.
        int32_t v[3] = {0, 0, 0};
        bool ok = true;
        for (int f = 0; f < 3 && ok; ++f) ok = read_token(bytes, end, pos, v[f]);
        p.x = v[0];
        p.y = v[1];
        p.z = v[2];

        // The rest of the line, up to and including its LF.
        const void* lf = pos < end ? std::memchr(bytes + pos, '\n', end - pos) : nullptr;
        pos = lf ? static_cast<const char*>(lf) - bytes + 1 : end;
        if (!ok) throw invalid_numeric_input();
    } while (pos < end);
    return count;
}

void write_point_record(output_text_file& file, const type_point& point) {
    // One buffer write per line: kind, x, y, z and CR LF.
    char line[64];
    char* out = line;
    *out++ = point.kind;
    for (int32_t v : {point.x, point.y, point.z}) {
        *out++ = ' ';
        int64_t n = v;
        if (n < 0) {
            *out++ = '-';
            n = -n;
        }
        char digits[12];
        int k = 0;
        do {
            digits[k++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (k > 0) *out++ = digits[--k];
    }
    *out++ = '\r';
    *out++ = '\n';
    file.write(std::string_view(line, static_cast<std::size_t>(out - line)));
}

}  // namespace vistrel
