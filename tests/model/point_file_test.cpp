#include "model/point_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace vistrel {
namespace {

struct record {
    char kind;
    int32_t x, y, z;
    bool operator==(const record&) const = default;
};

std::vector<record> read(const std::string& bytes, point_array& points) {
    const int32_t n = read_point_records(bytes.data(), bytes.size(), points);
    std::vector<record> out;
    for (int32_t i = 1; i <= n; ++i)
        out.push_back({points[i].kind, points[i].x, points[i].y, points[i].z});
    return out;
}

class point_file_test : public ::testing::Test {
  protected:
    std::unique_ptr<point_array> points = std::make_unique<point_array>();
};

TEST_F(point_file_test, reads_records_by_the_file_rules) {
    struct case_ {
        const char* name;
        std::string bytes;
        std::vector<record> expected;
    };
    const std::vector<case_> cases = {
        {"empty file gives one end-of-file record", "", {{26, 0, 0, 0}}},
        {"single record", "p 5 7 0\r\n", {{'p', 5, 7, 0}}},
        {"no final line end", "p 1 2 0\r\np 3 4 5", {{'p', 1, 2, 0}, {'p', 3, 4, 5}}},
        {"LF line ends", "p 1 2 0\np 3 4 0\n", {{'p', 1, 2, 0}, {'p', 3, 4, 0}}},
        {"blank line at the end adds a point at the origin",
         "p 1 2 0\r\n\r\n",
         {{'p', 1, 2, 0}, {'\r', 0, 0, 0}}},
        {"code 26 ends the file", "p 1 2 0\r\n\x1Ap 9 9 9\r\n", {{'p', 1, 2, 0}}},
        {"code 26 inside a line ends the numbers", "p 1 2\x1A 7\r\n", {{'p', 1, 2, 0}}},
        {"numbers over several lines",
         "q 1\r\n2\r\n3 4 5\r\np 6 7 8\r\n",
         {{'q', 1, 2, 3}, {'p', 6, 7, 8}}},
        {"extra numbers are ignored", "p 1 2 3 4 5\r\n", {{'p', 1, 2, 3}}},
        {"hexadecimal and signed numbers", "p $10 -0x2 +3\r\n", {{'p', 16, -2, 3}}},
        {"a lone CR is an ordinary character", "p 1 2 0\rp 3 4 0\r\n", {{'p', 1, 2, 0}}},
        {"a space after the last line starts a record",
         "p 1 2 0\r\n ",
         {{'p', 1, 2, 0}, {' ', 0, 0, 0}}},
        {"tabs separate numbers", "p\t1\t2\t3\r\n", {{'p', 1, 2, 3}}},
        {"extreme values", "p -2147483648 2147483647 0\r\n", {{'p', -2147483648, 2147483647, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.bytes, *points), c.expected) << c.name;
    }
}

TEST_F(point_file_test, a_run_longer_than_32_characters_is_split_after_32) {
    // The token is the first 32 characters; the rest of the run is where the next number starts.
    const std::string bytes = "p " + std::string(32, '0') + "7 8\r\n";
    EXPECT_EQ(read(bytes, *points), (std::vector<record>{{'p', 0, 7, 8}}));
}

TEST_F(point_file_test, bad_numbers_fail_after_their_line_with_the_records_so_far_written) {
    struct case_ {
        const char* name;
        std::string bytes;
        int failing_record;
    };
    const std::vector<case_> cases = {
        {"blank line between records", "p 1 2 0\r\n\r\np 3 4 0\r\n", 2},
        {"line beginning with a space", "p 1 2 0\r\n p 3 4 0\r\n", 2},
        {"number out of range", "p 2147483648 0 0\r\n", 1},
        {"trailing letter", "p 12a 0 0\r\n", 1},
        {"lone sign", "p - 0 0\r\n", 1},
    };
    for (const auto& c : cases) {
        try {
            read(c.bytes, *points);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const error& e) {
            EXPECT_EQ(e.message(), "Invalid numeric input") << c.name;
        }
    }
    // The failing record itself has been written: its kind as read.
    EXPECT_THROW(read("p 1 2 0\r\nq x 0 0\r\n", *points), error);
    EXPECT_EQ((*points)[1].x, 1);
    EXPECT_EQ((*points)[2].kind, 'q');
}

TEST_F(point_file_test, refuses_more_records_than_the_arrays_hold) {
    std::string line = "p 0 0 0\n", bytes;
    bytes.reserve(line.size() * (point_capacity + 1));
    for (int32_t i = 0; i <= point_capacity; ++i) bytes += line;
    try {
        read_point_records(bytes.data(), bytes.size(), *points);
        FAIL() << "no error";
    } catch (const error& e) {
        EXPECT_NE(e.message().find("6000000"), std::string::npos) << e.message();
    }
    const std::string fits = bytes.substr(line.size());
    EXPECT_EQ(read_point_records(fits.data(), fits.size(), *points), point_capacity);
}

}  // namespace
}  // namespace vistrel
