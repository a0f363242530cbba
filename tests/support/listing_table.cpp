// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/listing_table.h"

#include <filesystem>
#include <memory>
#include <random>

#include "support/samples.h"
#include "support/temp_dir.h"
#include "views/commands.h"
#include "views/engine.h"

namespace vistrel::testing {

face_points random_face(unsigned seed, int width, int height, int density) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    face_points face{width, height, ""};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (percent(random) < density)
                face.text += "p " + std::to_string(x) + " " + std::to_string(y) + " 0\r\n";
    return face;
}

engine_listings run_engine(const settings_case& c, const std::vector<face_points>& faces,
                           bool masks) {
    settings_record settings;
    raster_keeper keeper;
    const std::unique_ptr<engine> e = make_engine(settings, keeper, ',');
    keeper.e = e.get();
    e->masks = masks;
    for (flag_setting box : c.boxes) settings.set_checked(box, true);
    const std::string kinds = c.faces;
    for (const face_kind_choice& kind : face_kind_choices)
        settings.set_checked(kind.flag, kinds.find(kind.word) != std::string::npos);
    if (c.face == 0) {
        import_face(*e, sample_face.string());
    } else {
        const face_points& face = faces[static_cast<std::size_t>(c.face - 1)];
        write_file("original.txt", face.text);
        for (text_setting box : {text_setting::file_width, text_setting::face_width})
            settings.set_text(box, std::to_string(face.width));
        for (text_setting box : {text_setting::file_height, text_setting::face_height})
            settings.set_text(box, std::to_string(face.height));
        source_view(*e);
    }
    keeper.keep();
    engine_listings run;
    for (const char* name : c.listings) {
        const std::string listing = name;
        if (listing == "sprites90.txt") {
            keeper.views.clear();
            straight_series(*e);
        } else if (listing == "sprites45.txt") {
            keeper.views.clear();
            diagonal_series(*e);
        }
        run.emplace_back(listing, keeper.views);
    }
    return run;
}

const std::vector<settings_case>& listing_table() {
    using enum flag_setting;
    static const std::vector<settings_case> cases = {
        {"the sample face, default options", {}},
        {"the sample face, attribute and inverted bytes", {attribute_byte, invert_bytes}},
        {"the sample face, left half, columns from zero", {reduce_y, columns_from_zero}},
        {"the sample face, top half, rows from zero", {reduce_x, rows_from_zero}},
        {"the sample face, top-left quarter, both shifts, attributes",
         {reduce_xy, columns_from_zero, rows_from_zero, attribute_byte}},
        {"a sparse random face, every face kind, inverted",
         {invert_bytes},
         1,
         {"source.txt", "sprites90.txt", "sprites45.txt"},
         "front,side,top,bottom"},
        {"a dense random face, attributes, columns from zero",
         {attribute_byte, columns_from_zero},
         2,
         {"source.txt", "sprites90.txt"},
         "front,top"},
        {"a face over the whole screen: more than 255 sprites", {}, 3, {"source.txt"}},
        {"a face over the whole screen, attributes and inverted",
         {attribute_byte, invert_bytes},
         3,
         {"source.txt"}},
        {"a narrow solid face, both shifts, top half",
         {reduce_x, columns_from_zero, rows_from_zero},
         4,
         {"source.txt", "sprites45.txt"},
         "front,side,bottom"},
    };
    return cases;
}

const std::vector<face_points>& listing_table_faces() {
    static const std::vector<face_points> faces = {
        random_face(1, 176, 176, 3), random_face(2, 100, 60, 20), random_face(3, 256, 176, 4),
        random_face(4, 37, 150, 50)};
    return faces;
}

}  // namespace vistrel::testing
