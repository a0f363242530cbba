// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "fuzz/extended_checks.h"
#include "fuzz/listing_checks.h"
#include "fuzz/masks_checks.h"
#include "fuzz/maze_map_checks.h"
#include "fuzz/picture_checks.h"
#include "support/fuzz_seeds.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

struct reader_case {
    const char* target;
    std::function<std::string(const uint8_t*, std::size_t)> problem;
};

void PrintTo(const reader_case& c, std::ostream* out) { *out << c.target; }

class fuzz_inputs_test : public ::testing::TestWithParam<reader_case> {};

TEST_P(fuzz_inputs_test, every_seed_and_past_finding_is_read_as_the_rules_say) {
    const std::vector<std::filesystem::path> files = testing::fuzz_inputs_of(GetParam().target);
    EXPECT_GE(files.size(), 5u) << "seeds of " << GetParam().target << " not found";
    for (const std::filesystem::path& file : files) {
        // A copy of its own, so that the sanitizer sees any read past the input.
        const std::string bytes = testing::read_file(file);
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        const std::string problem =
            fuzz::guarded([&] { return GetParam().problem(data.get(), bytes.size()); });
        EXPECT_EQ(problem, "") << file.filename().string();
    }
}

point_array& shared_points() {
    static point_array points;  // large: made once for the whole test run
    return points;
}

INSTANTIATE_TEST_SUITE_P(
    readers, fuzz_inputs_test,
    ::testing::Values(reader_case{"point_file",
                                  [](const uint8_t* d, std::size_t n) {
                                      return fuzz::point_file_problem(d, n, shared_points());
                                  }},
                      reader_case{"integer_text", fuzz::integer_text_problem},
                      reader_case{"real_text", fuzz::real_text_problem},
                      reader_case{"bitmap", fuzz::bitmap_problem},
                      reader_case{"png", fuzz::png_problem}, reader_case{"gif", fuzz::gif_problem},
                      reader_case{"aseprite", fuzz::aseprite_problem},
                      reader_case{"listing_reader", fuzz::listing_problem},
                      reader_case{"masks_reader", fuzz::masks_problem},
                      reader_case{"maze_map", fuzz::maze_map_problem},
                      reader_case{"extended_real", fuzz::extended_real_problem}),
    [](const ::testing::TestParamInfo<reader_case>& info) {
        return std::string(info.param.target);
    });

}  // namespace
}  // namespace vistrel
