// SPDX-License-Identifier: GPL-3.0-or-later
// The contact sheet as a PNG reader sees it: a framed tile for every view, one row per depth
// level, and each tile's screen the view's raster at twice its size, under its caption.
#include "zx/contact_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/view_settings.h"
#include "screen/listing.h"
#include "screen/view_masks.h"
#include "support/engine_fixture.h"
#include "support/png_reader.h"
#include "support/raster_keeper.h"
#include "support/samples.h"
#include "support/temp_dir.h"
#include "views/commands.h"
#include "views/engine.h"
#include "zx/sheet_font.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::raster_view;

using testing::sample_face;

// The level is the number between the series' 90 or 45 and the L, R or F that a closing digit
// follows. A label that breaks that form anywhere, or whose number is 0 or as long as the last
// case's, gives 0, while text ahead of the S is ignored.
TEST(contact_sheet, the_depth_level_comes_from_the_end_of_a_series_label) {
    struct case_ {
        const char* label;
        int level;
    };
    // In the 45 series two numbers share a level, (n + 1) / 2 rounded down: S451 and S452 give 1,
    // S453 gives 2 and S4510 gives 11 / 2 = 5. In the 90 series the number is the level itself.
    const case_ cases[] = {
        {"S901L1", 1},      {"S905R1", 5},
        {"S9012F0", 12},    {"S90123R40", 123},
        {"S451L1", 1},      {"S452F0", 1},
        {"S453R1", 2},      {"S4510R2", 5},
        {"SOURCE", 0},      {"brick_S903F0", 3},
        {"wall2S451F0", 1}, {"BOSSS902L1", 2},
        {"S90F0", 0},       {"S9L1", 0},
        {"X901L1", 0},      {"S451X1", 0},
        {"S900F0", 0},      {"S901L", 0},
        {"901L1", 0},       {"S30 1L1", 0},
        {"S131L1", 0},      {"S9099999999999F0", 0},
    };
    for (const case_& c : cases) EXPECT_EQ(depth_level_of(c.label), c.level) << c.label;
}

TEST(contact_sheet, the_caption_gives_the_sprites_and_the_ld_t_states_of_draw_records) {
    struct case_ {
        int32_t count;
        int record_size;
        const char* caption;
    };
    // The first two rows fit 276 T-states a sprite plus 51: 194 * 276 + 51 = 53595. The 380 row is
    // 11 above that, so the cost is not linear in the count and needs a row above 255.
    const case_ cases[] = {
        {1, 10, "1 sprite, LD 327 T-states"},
        {194, 10, "194 sprites, LD 53595 T-states"},
        {380, 10, "380 sprites, LD 104942 T-states"},
        {2, 11, "2 sprites, LD 739 T-states"},
    };
    for (const case_& c : cases) {
        listed_view view;
        view.count = c.count;
        EXPECT_EQ(sheet_caption_cost(view, c.record_size), c.caption);
    }
    // A view with its masks: the T-states of draw_masked_records.
    listed_view masked;
    masked.count = 3;
    // Eight mask bytes a record, one for each pixel line, make 24 for 3 records. The views above
    // leave the masks empty and so get the LD wording.
    masked.masks.assign(24, 255);
    EXPECT_EQ(sheet_caption_cost(masked, 10), "3 sprites, masked 1527 T-states");
    // The attribute byte adds 68 T-states a record: 1527 + 3 * 68 = 1731.
    EXPECT_EQ(sheet_caption_cost(masked, 11), "3 sprites, masked 1731 T-states");
}

// A frame's top left corner: the frame's shade, with the frame going on to the right and down
// and not to the left or up.
bool frame_corner(const std::vector<uint8_t>& grey, uint32_t width, uint32_t x, uint32_t y) {
    auto at = [&](uint32_t px, uint32_t py) {
        return grey[static_cast<std::size_t>(py) * width + px];
    };
    // The tests of x and y come before the reads to the left and above, where an unsigned 0 - 1
    // would wrap. Nothing here bounds the reads to the right and below, so the caller must stay
    // one pixel short of those edges.
    return at(x, y) == sheet_frame && x > 0 && y > 0 && at(x - 1, y) != sheet_frame &&
           at(x, y - 1) != sheet_frame && at(x + 1, y) == sheet_frame &&
           at(x, y + 1) == sheet_frame;
}

TEST(contact_sheet, the_png_has_a_tile_per_view_in_a_row_per_depth_level_and_shows_each_raster) {
    ASSERT_TRUE(fs::exists(sample_face)) << sample_face;
    struct case_ {
        const char* name;
        bool attributes;
        int attribute_value;
        const char* prefix;
        const char* depth_levels;
        int rows;  // the source view's, then one per level of each series
        bool masks = false;
    };
    // As the 45 series puts two numbers on a level, it fills half as many rows as the 90 series,
    // rounded up: 5 and 3, 3 and 2, 4 and 2.
    const case_ cases[] = {
        {"the defaults", false, 1, "", "5", 1 + 5 + 3},
        {"attribute 71 and a prefix", true, 71, "brick_", "3", 1 + 3 + 2},
        {"masks, the mask in grey", true, 56, "", "4", 1 + 4 + 2, true},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        settings_record settings(',');
        // The engine is made from the settings and this keeper, so both are declared before it and
        // destroyed after it. The keeper can get its pointer to the engine only once that exists.
        testing::raster_keeper keeper;
        const std::unique_ptr<engine> e = make_engine(settings, keeper, ',');
        keeper.e = e.get();
        settings.set_checked(flag_setting::attribute_byte, c.attributes);
        settings.set_text(text_setting::depth_levels, c.depth_levels);
        e->listing = {c.prefix, static_cast<uint8_t>(c.attribute_value)};
        e->masks = c.masks;
        import_face(*e, sample_face.string());
        // Keeps the source view before the series are drawn; the check of the tiles needs a raster
        // under every label, the source's included.
        keeper.keep();
        straight_series(*e);
        diagonal_series(*e);
        // Only the file name and the masks flag are passed, so the sheet is drawn from the
        // listings in the folder, and the import and both series must have run by now.
        write_sheet("sheet.png", c.masks);

        std::vector<folder_listing> listings;
        // These point into listings, so they are taken only after the last listing is added and
        // its masks are in; adding to listings later could leave them dangling.
        std::vector<const listed_view*> views;
        for (const char* name : {"source.txt", "sprites90.txt", "sprites45.txt"}) {
            // The listing is read without masks; those come from a second file, whose name
            // mask_file_name derives from this one.
            listings.push_back({name, read_listing(name)});
            if (c.masks)
                take_masks(listings.back().views, name, read_listing_masks(mask_file_name(name)),
                           mask_file_name(name));
        }
        // The tiles in reading order: per listing, its views by depth level (the levels
        // of the series come in rising order), each level's in the listing's order.
        for (const folder_listing& l : listings) {
            // Where this listing's views begin: the sort starts here, so the listings stay in
            // their own order and the source view comes first.
            const std::size_t first = views.size();
            for (const listed_view& v : l.views.views) views.push_back(&v);
            // The sort must be stable: S451 and S452 views are both at level 1 and have to keep
            // the order of the listing.
            std::stable_sort(views.begin() + static_cast<std::ptrdiff_t>(first), views.end(),
                             [](const listed_view* a, const listed_view* b) {
                                 return depth_level_of(a->label) < depth_level_of(b->label);
                             });
        }

        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> grey = testing::read_grey_png("sheet.png", width, height);
        ASSERT_FALSE(grey.empty()) << "the file does not decode";
        std::vector<std::pair<uint32_t, uint32_t>> corners;  // in reading order
        std::vector<uint32_t> row_tops;
        // Leaves out the outermost pixels, so that frame_corner can read all four neighbours.
        // Going row by row, left to right, finds the corners in the same order as views, which
        // lets one index serve both below.
        for (uint32_t y = 1; y + 1 < height; ++y)
            for (uint32_t x = 1; x + 1 < width; ++x)
                if (frame_corner(grey, width, x, y)) {
                    corners.emplace_back(x, y);
                    // Tiles of one row have their tops at the same y, and y only rises, so
                    // comparing with the last top is enough to count a row once.
                    if (row_tops.empty() || row_tops.back() != y) row_tops.push_back(y);
                }
        ASSERT_EQ(corners.size(), views.size()) << "a tile for every view";
        EXPECT_EQ(static_cast<int>(row_tops.size()), c.rows);

        for (std::size_t t = 0; t < views.size(); ++t) {
            const listed_view& view = *views[t];
            SCOPED_TRACE(view.label);
            const auto [fx, fy] = corners[t];
            const raster_view* raster = nullptr;
            for (const raster_view& r : keeper.views)
                if (r.label == view.label) raster = &r;
            ASSERT_NE(raster, nullptr);
            // Every screen pixel of the tile is the raster's pixel, twice as wide and high; with
            // masks, a pixel of a mask without ink is grey.
            std::vector<bool> masked(256 * 192);
            // Without masks this loop does not run and no pixel is expected in grey.
            for (std::size_t k = 0; 8 * k < view.masks.size(); ++k) {
                const uint8_t* record = view.records.data() + (c.attributes ? 11 : 10) * k;
                for (int line = 0; line < 8; ++line)
                    for (int bit = 0; bit < 8; ++bit)
                        if ((view.masks[8 * k + static_cast<std::size_t>(line)] >> bit & 1) != 0)
                            masked[static_cast<std::size_t>(((record[0] & 31) * 8 + line) * 256 +
                                                            record[1] * 8 + 7 - bit)] = true;
            }
            int differing = 0, grey_pixels = 0;
            for (int y = 0; y < 384; ++y)
                for (int x = 0; x < 512; ++x) {
                    const int sx = x / 2, sy = y / 2;
                    const bool ink =
                        raster->cells[((static_cast<std::size_t>(sx / 8) * 24 + sy / 8) * 8 +
                                       sy % 8) *
                                          8 +
                                      7 - sx % 8] != 0;
                    // The frame is one pixel thick, so the screen starts one pixel right of and
                    // below the corner.
                    const uint8_t shown =
                        grey[static_cast<std::size_t>(fy + 1 + y) * width + fx + 1 + x];
                    const bool mask = masked[static_cast<std::size_t>(sy * 256 + sx)];
                    // Ink is tested before the mask, so a pixel that has both must show as ink.
                    differing += shown != (ink ? sheet_ink : mask ? sheet_mask : sheet_paper);
                    grey_pixels += shown == sheet_mask;
                }
            EXPECT_EQ(differing, 0);
            // Guards against a sheet and masks that agree only because no mask shows. The views of
            // the 90 series are exempt from having grey, though their pixels are still compared
            // above.
            if (c.masks && view.label.find("S90") == std::string::npos) {
                EXPECT_GT(grey_pixels, 0);
            }
            // A search from the end limited to position 0 can match only at the start, so this
            // asks whether the label begins with the prefix; an empty prefix passes.
            EXPECT_EQ(view.label.rfind(c.prefix, 0), 0u);

            // The caption above the frame is the view's, in the sheet's font.
            constexpr int caption_width = 514, caption_height = sheet_caption_height;
            // The caption ends right above the frame and is as wide as it: 512 pixels of screen
            // and one of frame on each side make 514.
            const int caption_top = static_cast<int>(fy) - caption_height;
            std::vector<uint8_t> expected(static_cast<std::size_t>(caption_width) * caption_height,
                                          sheet_background);
            // The canvas only points at the expected pixels, so that vector must not be resized
            // while text is drawn.
            const grey_canvas canvas{expected.data(), caption_width, caption_height};
            draw_text(canvas, 0, sheet_caption_top, view.label, sheet_text_scale, sheet_ink,
                      caption_width);
            // The cost goes one caption line below the label, with the record size that the case's
            // attribute setting gives.
            draw_text(canvas, 0, sheet_caption_top + sheet_caption_line,
                      sheet_caption_cost(view, c.attributes ? 11 : 10), sheet_text_scale, sheet_ink,
                      caption_width);
            int caption_differing = 0;
            for (int y = 0; y < caption_height; ++y)
                for (int x = 0; x < caption_width; ++x)
                    caption_differing +=
                        grey[static_cast<std::size_t>(caption_top + y) * width + fx + x] !=
                        expected[static_cast<std::size_t>(y) * caption_width + x];
            EXPECT_EQ(caption_differing, 0);
        }
        // Rows in reading order hold the views of one level each: the second row starts with
        // the straight series' first view.
        EXPECT_EQ(corners[1].second, row_tops[1]);
        // Index 1 is the first straight view because the source listing holds a single view, at
        // index 0.
        EXPECT_EQ(views[1]->label, std::string(c.prefix) + "S901L1");
    }
}

TEST(contact_sheet, refuses_another_ending_and_a_folder_without_views_and_writes_nothing) {
    struct case_ {
        const char* listing;  // source.txt's text, or none
        const char* file;
        std::string message;
    };
    const std::string no_view =
        std::string(trailer_opening) + "0" + std::string(trailer_closing) + "\r\n";
    // The sheet.jpg row, whose listing has no view either, shows that the ending is refused first.
    // The sheet.PNG row gets as far as reading the listing, so capitals in the ending are
    // accepted.
    const case_ cases[] = {
        {nullptr, "sheet.png",
         "no listing in the folder: source.txt, sprites90.txt and sprites45.txt are all missing"},
        {no_view.c_str(), "sheet.png", "source.txt lists no view to draw"},
        {no_view.c_str(), "sheet.jpg", "sheet.jpg: the file name must end in .png"},
        {no_view.c_str(), "sheet", "sheet: the file name must end in .png"},
        {"V\r\n", "sheet.PNG", "source.txt: line 2: "},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.file);
        testing::temp_dir dir;
        if (c.listing) testing::write_file("source.txt", c.listing);
        std::string message;
        try {
            write_sheet(c.file);
        } catch (const error& failure) {
            message = testing::worded(failure);
        }
        // Only the start is compared, as the last case gives just the place of its error. If
        // nothing is thrown, message stays empty and the comparison fails.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        EXPECT_FALSE(fs::exists(c.file));
    }
}

}  // namespace
}  // namespace vistrel
