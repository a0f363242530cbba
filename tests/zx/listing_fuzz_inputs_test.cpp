// The listing reader's fuzz seeds and past findings, replayed here because the reader lies in
// the Spectrum side (the engine tests replay the other readers' inputs).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/listing_checks.h"
#include "support/fuzz_seeds.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

TEST(listing_fuzz_inputs, every_seed_and_past_finding_is_read_or_refused_as_the_format_says) {
    const std::vector<std::filesystem::path> files = testing::fuzz_inputs_of("listing_reader");
    EXPECT_GE(files.size(), 5u) << "seeds of listing_reader not found";
    for (const std::filesystem::path& file : files) {
        // A copy of its own, so that the sanitizer sees any read past the input.
        const std::string bytes = testing::read_file(file);
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        EXPECT_EQ(fuzz::guarded([&] { return fuzz::listing_problem(data.get(), bytes.size()); }),
                  "")
            << file.filename().string();
    }
}

// The seeds that the program wrote must read, or the checks above would hold of nothing.
TEST(listing_fuzz_inputs, the_listings_of_the_example_face_read_whole) {
    int seen = 0;
    for (const std::filesystem::path& file : testing::fuzz_inputs_of("listing_reader")) {
        const std::string name = file.filename().string();
        if (!name.starts_with("brick_wall_")) continue;
        ++seen;
        SCOPED_TRACE(name);
        const listing read = read_listing_text(testing::read_file(file), name);
        EXPECT_FALSE(read.views.empty());
        EXPECT_EQ(read.record_size, name.ends_with("_attributes") ? 11 : 10);
        EXPECT_GT(read.byte_total, 0);
    }
    EXPECT_GT(seen, 0) << "the example face's listings are not among the seeds";
}

}  // namespace
}  // namespace vistrel
