// SPDX-License-Identifier: GPL-3.0-or-later
// The masks that the view commands write beside their listings, against a reference worked out
// here in long double from the face's box alone: each face's four corners by the fill rules,
// projected as a series projects a point, and a pixel taken where its square meets the
// projected outline (tested per pixel by the separating axes, on either side of the square's
// edges). The masks must hold every pixel that the outline meets inside its square, and no
// pixel that it does not reach even at the square's edges, except the ink; every point of
// the face's surface, projected as the series projects an ink point, must land on the mask.
// The listing options take the plain run's masked views through their own rules. The
// listings stay byte for byte as they are without masks.
#include "screen/view_masks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "screen/listing_reader.h"
#include "support/listing_table.h"
#include "support/temp_dir.h"
#include "views/commands.h"
#include "views/engine.h"
#include "views/progress.h"

namespace vistrel {
namespace {

using testing::read_file;
using testing::write_file;

// The face as the test writes it: points of the file at scale 1 (file size = wanted size).
struct face_case {
    int width, height;
    std::string points;
    int32_t min_x, max_x, min_y, max_y;
};

face_case face_of(const testing::face_points& p) {
    face_case f{p.width, p.height, p.text, 32000, -32000, 32000, -32000};
    std::size_t at = 0;
    while ((at = f.points.find('p', at)) != std::string::npos) {
        int x = 0, y = 0;
        std::sscanf(f.points.c_str() + at, "p %d %d", &x, &y);
        f.min_x = std::min(f.min_x, x);
        f.max_x = std::max(f.max_x, x);
        f.min_y = std::min(f.min_y, y);
        f.max_y = std::max(f.max_y, y);
        ++at;
    }
    return f;
}

// A solid rectangle with a corner point, so that the face's corners are all ink.
testing::face_points frame_face(int width, int height) {
    testing::face_points face{width, height, ""};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1 || (x * 7 + y * 3) % 11 == 0)
                face.text += "p " + std::to_string(x) + " " + std::to_string(y) + " 0\r\n";
    return face;
}

// The face's ink on the line from its bottom-left corner to its top-right one alone, so that
// its outline reaches far beyond its ink.
testing::face_points line_face(int size) {
    testing::face_points face{size, size, ""};
    for (int x = 0; x < size; ++x)
        face.text += "p " + std::to_string(x) + " " + std::to_string(size - 1 - x) + " 0\r\n";
    return face;
}

struct camera {
    std::string depth_levels = "5", width_levels = "2";
    std::string coefficient = "0,007", offset_z = "90", offset_x = "0", offset_y = "0";
};

long double as_real(const std::string& text) {
    std::string dotted = text;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return std::stold(dotted);
}

// A corner of a face's outline: x, y, and the depth before offset_z.
struct corner {
    long double x, y, t;
};
using outline = std::array<corner, 4>;

long double add_half_trunc(long double v) { return std::trunc(v + 0.5L); }

const long double pi = std::acos(-1.0L);

std::vector<outline> straight_outlines(const face_case& f, const std::string& kinds,
                                       bool side_at_min_x, long double front) {
    const long double x0 = f.min_x, x1 = f.max_x, y0 = f.min_y, y1 = f.max_y;
    const long double across = x1 - x0;
    const double depth_scale = static_cast<double>(across / (y1 - y0));
    std::vector<outline> out;
    if (kinds.find("front") != std::string::npos)
        out.push_back({{{x0, y0, front}, {x1, y0, front}, {x1, y1, front}, {x0, y1, front}}});
    if (kinds.find("side") != std::string::npos) {
        const long double x = side_at_min_x ? x0 : x1;
        out.push_back(
            {{{x, y0, front}, {x, y0, front + across}, {x, y1, front + across}, {x, y1, front}}});
    }
    const long double deepest = add_half_trunc((y1 - y0) * static_cast<long double>(depth_scale));
    for (const auto& [word, y] : {std::pair{"top", y0}, std::pair{"bottom", y1}})
        if (kinds.find(word) != std::string::npos)
            out.push_back({{{x0, y, front},
                            {x1, y, front},
                            {x1, y, front + deepest},
                            {x0, y, front + deepest}}});
    return out;
}

std::vector<outline> diagonal_outlines(const face_case& f, const std::string& kinds,
                                       long double row_depth) {
    const long double a = f.max_x - f.min_x, b = f.max_y - f.min_y;
    const long double d = b * static_cast<long double>(static_cast<double>(a / b));
    const long double c45 = std::cos(pi / 4), s45 = std::sin(pi / 4);
    const long double c135 = std::cos(3 * pi / 4), s135 = std::sin(3 * pi / 4);
    const long double y0 = f.min_y, y1 = f.max_y;
    std::vector<outline> out;
    for (const auto& [word, c, s] :
         {std::tuple{"front", c45, s45}, std::tuple{"side", c135, s135}}) {
        if (kinds.find(word) == std::string::npos) continue;
        const long double x = add_half_trunc(c * a), z = add_half_trunc(s * a);
        out.push_back({{{0, y0, row_depth},
                        {x, y0, row_depth + z},
                        {x, y1, row_depth + z},
                        {0, y1, row_depth}}});
    }
    const auto turned = [&](long double across, long double deep, long double y) {
        return corner{add_half_trunc(c45 * across - s45 * deep), y,
                      row_depth + add_half_trunc(s45 * across + c45 * deep)};
    };
    for (const auto& [word, y] : {std::pair{"top", y0}, std::pair{"bottom", y1}})
        if (kinds.find(word) != std::string::npos)
            out.push_back({{turned(0, 0, y), turned(a, 0, y), turned(a, d, y), turned(0, d, y)}});
    return out;
}

// Where a view stands, from its label, as the series place their blocks.
struct view_frame {
    bool flat = false;  // the source view
    long double origin_x = 0, origin_y = 0;
    std::vector<outline> faces;
};

view_frame frame_of(const std::string& label, const face_case& f, const std::string& kinds) {
    view_frame v;
    const int32_t w = f.width, h = f.height;
    if (label == "SOURCE") {
        v.flat = true;
        v.origin_x = static_cast<double>(128 - w / 2.0L);
        v.origin_y = static_cast<double>(96 - h / 2.0L);
        return v;
    }
    // S90 d side |j| or S45 n side |j|.
    const std::size_t side = label.find_first_of("LFR", 3);
    const int64_t row = std::stoll(label.substr(3, side - 3));
    const int64_t j = (label[side] == 'L' ? -1 : 1) * std::stoll(label.substr(side + 1));
    v.origin_y = static_cast<double>(-h / 2.0L);
    if (label.rfind("S90", 0) == 0) {
        v.origin_x = static_cast<double>(static_cast<long double>(j * w) - w / 2.0L);
        // Facing the centre; the centre column as the column left of it (the series runs on
        // a fresh engine, whose placement before it is that too).
        v.faces = straight_outlines(f, kinds, j > 0, static_cast<long double>((row - 1) * w));
    } else {
        const long double s = std::sqrt(2.0L);
        const int64_t d = (row + 1) / 2;
        long double origin = s * j * w, depth = s * (d - 1) * w;
        if (row % 2 == 0) {
            origin = s * j * w + (s / 2) * w;
            depth = s * (d - 1) * w + (s / 2) * w;
        }
        v.origin_x = static_cast<double>(origin);
        v.faces = diagonal_outlines(f, kinds, depth);
    }
    return v;
}

// The series' divisor of a depth: the product stored as a double and clamped; 0 when dropped.
double divisor_of(long double t, const camera& cam) {
    const long double p =
        (t + static_cast<long double>(static_cast<double>(as_real(cam.offset_z)))) *
        static_cast<long double>(static_cast<double>(as_real(cam.coefficient)));
    double divisor = static_cast<double>(p);
    if (divisor <= 0) return 0;
    if (divisor > 5000) divisor = 5000;
    if (divisor < 0.01) divisor = 0.01;
    return divisor;
}

struct position {
    long double x, y;
};

position projected(long double x, long double y, double divisor, const view_frame& v,
                   const camera& cam) {
    const long double ox = static_cast<double>(as_real(cam.offset_x));
    const long double oy = static_cast<double>(as_real(cam.offset_y));
    return {(x + v.origin_x) / divisor + 128 + ox + 0.5L,
            (y + v.origin_y) / divisor + 96 + oy + 0.5L};
}

using screen = std::vector<uint8_t>;  // 256 x 192, row by row, 1 for a pixel
uint8_t& at(screen& s, int x, int y) { return s[static_cast<std::size_t>(y * 256 + x)]; }
bool at(const screen& s, int x, int y) { return s[static_cast<std::size_t>(y * 256 + x)] != 0; }

// Whether the convex polygon meets the pixel's square (the positions that truncate to it)
// with a margin: > eps on every separating axis (inside), or >= -eps (touching).
bool meets(const std::vector<position>& poly, int px, int py, long double eps) {
    const long double x0 = px == 0 ? -1 : px, x1 = px + 1, y0 = py == 0 ? -1 : py, y1 = py + 1;
    const position square[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::vector<position> axes = {{1, 0}, {0, 1}};
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const position& a = poly[i];
        const position& b = poly[(i + 1) % poly.size()];
        const long double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        if (length > 1e-12L) axes.push_back({-dy / length, dx / length});
    }
    for (const position& axis : axes) {
        long double p_low = INFINITY, p_high = -INFINITY, s_low = INFINITY, s_high = -INFINITY;
        for (const position& p : poly) {
            const long double d = p.x * axis.x + p.y * axis.y;
            p_low = std::min(p_low, d);
            p_high = std::max(p_high, d);
        }
        for (const position& p : square) {
            const long double d = p.x * axis.x + p.y * axis.y;
            s_low = std::min(s_low, d);
            s_high = std::max(s_high, d);
        }
        if (std::min(p_high, s_high) - std::max(p_low, s_low) < eps) return false;
    }
    return true;
}

// The reference of one view: the pixels met inside their square, those met at all, and
// whether every face's image is the polygon of its corners (no face cut by the clamp or by
// the eye's plane), which the second needs.
struct reference {
    screen inside = screen(256 * 192), touched = screen(256 * 192);
    bool exact = true;
};

reference reference_of(const view_frame& v, const camera& cam, const face_case& f) {
    reference r;
    const long double eps = 1e-9L;
    if (v.flat) {
        // No perspective and no 0.5: the rectangle of the truncated corners.
        const auto pixel = [](long double p) { return static_cast<int>(std::trunc(p)); };
        for (int y = std::max(0, pixel(f.min_y + v.origin_y));
             y <= std::min(191, pixel(f.max_y + v.origin_y)); ++y)
            for (int x = std::max(0, pixel(f.min_x + v.origin_x));
                 x <= std::min(255, pixel(f.max_x + v.origin_x)); ++x)
                at(r.inside, x, y) = at(r.touched, x, y) = true;
        return r;
    }
    for (const outline& face : v.faces) {
        double divisors[4];
        for (int k = 0; k < 4; ++k) divisors[k] = divisor_of(face[k].t, cam);
        const bool unclamped =
            std::all_of(divisors, divisors + 4, [](double d) { return d > 0.01 && d < 5000; });
        const bool all_same = std::all_of(divisors, divisors + 4, [&](double d) {
            return d == divisors[0] && (d == 0.01 || d == 5000);
        });
        if (!unclamped && !all_same) {
            r.exact = false;
            continue;
        }
        std::vector<position> poly;
        for (int k = 0; k < 4; ++k)
            poly.push_back(projected(face[k].x, face[k].y, divisors[k], v, cam));
        // Only the pixels near the polygon's box can meet it.
        long double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
        for (const position& p : poly) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        const auto near = [](long double v, int limit) {
            return static_cast<int>(std::clamp(v, -2.0L, static_cast<long double>(limit)));
        };
        for (int y = std::max(0, near(top, 192) - 2); y <= std::min(191, near(bottom, 192) + 2);
             ++y)
            for (int x = std::max(0, near(left, 256) - 2); x <= std::min(255, near(right, 256) + 2);
                 ++x) {
                if (meets(poly, x, y, -eps)) at(r.touched, x, y) = true;
                if (meets(poly, x, y, eps)) at(r.inside, x, y) = true;
            }
    }
    return r;
}

// The pixels that points of the faces' surfaces land on, projected as the series projects
// an ink point: a grid of points strictly inside each face.
screen landed_points(const view_frame& v, const camera& cam) {
    screen s(256 * 192);
    constexpr int n = 61;
    for (const outline& face : v.faces)
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                const long double u = (a + 0.37L) / n, w = (b + 0.61L) / n;
                const auto mix = [&](auto field) {
                    return (1 - u) * (1 - w) * field(face[0]) + u * (1 - w) * field(face[1]) +
                           u * w * field(face[2]) + (1 - u) * w * field(face[3]);
                };
                const long double x = mix([](const corner& c) { return c.x; });
                const long double y = mix([](const corner& c) { return c.y; });
                const long double t = mix([](const corner& c) { return c.t; });
                const double divisor = divisor_of(t, cam);
                if (divisor == 0) continue;
                const position p = projected(x, y, divisor, v, cam);
                if (!(p.x > -1 && p.x < 256 && p.y > -1 && p.y < 192)) continue;
                at(s, static_cast<int>(std::trunc(p.x)), static_cast<int>(std::trunc(p.y))) = true;
            }
    return s;
}

// A listing read back with its masks, as the outputs take it.
listing masked_listing(const std::string& file) {
    listing l = read_listing(file);
    take_masks(l, file, read_listing_masks(mask_file_name(file)), mask_file_name(file));
    return l;
}

// The masked view's pixels and ink by screen position (no shift in force).
struct drawn_masks {
    screen mask = screen(256 * 192), ink = screen(256 * 192);
};
drawn_masks drawn(const listed_view& view, int record_size, bool inverted) {
    drawn_masks out;
    std::size_t k = 0;
    for (const sprite_record record : records_of(view, record_size)) {
        for (int line = 0; line < 8; ++line)
            for (int bit = 0; bit < 8; ++bit) {
                const int x = 8 * record.column() + 7 - bit, y = 8 * record.row() + line;
                if ((view.masks[8 * k + line] >> bit & 1) != 0) at(out.mask, x, y) = true;
                const uint8_t pixels = record.pixels()[line];
                if (((inverted ? ~pixels : pixels) >> bit & 1) != 0) at(out.ink, x, y) = true;
            }
        ++k;
    }
    return out;
}

struct run_case {
    const char* name;
    int face;  // an index into the faces below
    const char* kinds;
    camera cam;
};

const std::vector<testing::face_points>& faces() {
    static const std::vector<testing::face_points> all = {
        frame_face(176, 176), testing::random_face(11, 120, 90, 12), frame_face(40, 150),
        testing::random_face(12, 200, 64, 30), line_face(120)};
    return all;
}

// Runs the three view commands with masks on the face, with the listing options `boxes`.
void run_views(const run_case& c, const std::vector<flag_setting>& boxes, bool masks) {
    const testing::face_points& points = faces()[static_cast<std::size_t>(c.face)];
    write_file("original.txt", points.text);
    settings_record settings(',');
    silent_progress progress;
    const std::unique_ptr<engine> e = make_engine(settings, progress, ',');
    e->masks = masks;
    e->series_threads = 3;
    for (text_setting box : {text_setting::file_width, text_setting::face_width})
        settings.set_text(box, std::to_string(points.width));
    for (text_setting box : {text_setting::file_height, text_setting::face_height})
        settings.set_text(box, std::to_string(points.height));
    settings.set_text(text_setting::depth_levels, c.cam.depth_levels);
    settings.set_text(text_setting::width_levels, c.cam.width_levels);
    settings.set_text(text_setting::depth_coefficient, c.cam.coefficient);
    settings.set_text(text_setting::offset_z, c.cam.offset_z);
    settings.set_text(text_setting::offset_x, c.cam.offset_x);
    settings.set_text(text_setting::offset_y, c.cam.offset_y);
    const std::string kinds = c.kinds;
    for (const face_kind_choice& kind : face_kind_choices)
        settings.set_checked(kind.flag, kinds.find(kind.word) != std::string::npos);
    for (flag_setting box : boxes) settings.set_checked(box, true);
    source_view(*e);
    straight_series(*e);
    diagonal_series(*e);
}

constexpr const char* listing_files[] = {"source.txt", "sprites90.txt", "sprites45.txt"};

const std::vector<run_case>& run_cases() {
    static const std::vector<run_case> cases = {
        {"a frame face, every kind, default view", 0, "front,side,top,bottom", {}},
        {"a frame face, front faces, offsets",
         0,
         "front",
         {"4", "4", "0,0093", "120", "3,3", "-7,25"}},
        {"a random face, side faces, wide", 1, "side", {"4", "6", "0,0071", "60", "-2,5", "4,75"}},
        {"a random face, top faces", 1, "top", {"5", "4", "0,0081", "40", "0", "0"}},
        {"a narrow face, bottom faces", 2, "bottom", {"6", "4", "0,011", "75", "1,125", "-3"}},
        {"a wide face, front and side", 3, "front,side", {"5", "2", "0,006", "150", "0", "2,5"}},
        {"behind the eye", 0, "front,side,top,bottom", {"3", "2", "0,007", "-100", "0", "0"}},
        {"every divisor clamped to 5000",
         1,
         "front,side,top,bottom",
         {"3", "2", "100", "90", "0", "0"}},
        {"divisors clamped to 0.01",
         3,
         "front,side,top,bottom",
         {"4", "2", "0,00001", "90", "0", "0"}},
        {"divisors across the clamp", 0, "side,top", {"4", "2", "0,0002", "-40", "0", "0"}},
    };
    return cases;
}

TEST(view_masks, are_the_outlines_of_the_faces_drawn_and_the_ink) {
    int exact_views = 0, views_seen = 0;
    for (const run_case& c : run_cases()) {
        SCOPED_TRACE(c.name);
        testing::temp_dir dir;
        run_views(c, {}, true);
        const face_case f = face_of(faces()[static_cast<std::size_t>(c.face)]);
        for (const char* file : listing_files) {
            const listing l = masked_listing(file);
            for (const listed_view& view : l.views) {
                SCOPED_TRACE(view.label);
                ++views_seen;
                const view_frame v = frame_of(view.label, f, c.kinds);
                const reference r = reference_of(v, c.cam, f);
                const screen landed = landed_points(v, c.cam);
                const drawn_masks m = drawn(view, l.record_size, false);
                int missing = 0, beyond = 0, not_landed = 0, outside_ink = 0;
                for (int y = 0; y < 192; ++y)
                    for (int x = 0; x < 256; ++x) {
                        const bool mask = at(m.mask, x, y);
                        missing += at(r.inside, x, y) && !mask;
                        beyond += r.exact && mask && !at(r.touched, x, y) && !at(m.ink, x, y);
                        not_landed += at(landed, x, y) && !mask;
                        outside_ink += at(m.ink, x, y) && !mask;
                    }
                EXPECT_EQ(missing, 0) << "pixels inside the outline left out";
                EXPECT_EQ(beyond, 0) << "pixels that the outline does not reach";
                EXPECT_EQ(not_landed, 0) << "points of the faces that land off the mask";
                EXPECT_EQ(outside_ink, 0) << "ink outside the mask";
                exact_views += r.exact;
            }
        }
    }
    EXPECT_GT(views_seen, 200);
    EXPECT_GT(exact_views, 150);
}

// The masks of a view under a listing option, from its masks without options: the cells kept
// within the reduction's bounds, the records counted from the masked view's first cells
// (listed or not), the bytes complemented and taken into the masks, the attribute added.
struct cell_masks {
    std::array<uint8_t, 8> pixels, masks;
    bool ink;
};
using masked_cells = std::map<std::pair<int, int>, cell_masks>;  // by (row, column)

masked_cells cells_of(const listed_view& view, int record_size, int own_records) {
    masked_cells cells;
    int k = 0;
    for (const sprite_record record : records_of(view, record_size)) {
        cell_masks& c = cells[{record.row(), record.column()}];
        std::copy_n(record.pixels(), 8, c.pixels.begin());
        std::copy_n(view.masks.begin() + 8 * k, 8, c.masks.begin());
        c.ink = k < own_records;
        ++k;
    }
    return cells;
}

TEST(view_masks, follow_the_listing_options_as_the_pixels_do) {
    using enum flag_setting;
    const std::vector<std::vector<flag_setting>> options = {
        {reduce_y},
        {reduce_x, columns_from_zero},
        {reduce_xy, rows_from_zero, attribute_byte},
        {columns_from_zero, rows_from_zero},
        {invert_bytes},
        {invert_bytes, attribute_byte, reduce_y},
    };
    const run_case c = {
        "options", 4, "front,side,top,bottom", {"4", "4", "0,0081", "40", "0", "0"}};
    testing::temp_dir plain_dir;
    run_views(c, {}, true);
    std::map<std::string, masked_cells> plain;
    std::map<std::string, int> plain_own;
    for (const char* file : listing_files) {
        const listing own = read_listing(file);
        const listing l = masked_listing(file);
        for (std::size_t v = 0; v < l.views.size(); ++v) {
            plain[l.views[v].label] = cells_of(l.views[v], l.record_size, own.views[v].count);
            plain_own[l.views[v].label] = own.views[v].count;
        }
    }
    int inkless_seen = 0, shifted_apart = 0;
    for (const std::vector<flag_setting>& boxes : options) {
        const auto has = [&](flag_setting box) {
            return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
        };
        SCOPED_TRACE(std::to_string(boxes.size()) + " options, first " +
                     std::to_string(static_cast<int>(boxes[0])));
        testing::temp_dir dir;
        run_views(c, boxes, true);
        int max_col = 31, max_row = 23;
        if (has(reduce_y)) max_col = 15, max_row = 23;
        if (has(reduce_x)) max_col = 31, max_row = 11;
        if (has(reduce_xy)) max_col = 15, max_row = 11;
        for (const char* file : listing_files) {
            const listing own = read_listing(file);
            const listing l = masked_listing(file);
            if (!l.views.empty()) {
                EXPECT_EQ(l.record_size, has(attribute_byte) ? 11 : 10);
            }
            for (std::size_t v = 0; v < l.views.size(); ++v) {
                const listed_view& view = l.views[v];
                SCOPED_TRACE(view.label);
                // The plain view's cells where the options put them.
                const masked_cells& before = plain.at(view.label);
                int first_col = 31, first_row = 23, ink_col = 31, ink_row = 23;
                for (const auto& [cell, m] : before) {
                    first_row = std::min(first_row, cell.first);
                    first_col = std::min(first_col, cell.second);
                    if (m.ink) ink_row = std::min(ink_row, cell.first);
                    if (m.ink) ink_col = std::min(ink_col, cell.second);
                }
                const int dc = has(columns_from_zero) ? first_col : 0;
                const int dr = has(rows_from_zero) ? first_row : 0;
                shifted_apart += dc != (has(columns_from_zero) ? ink_col : 0) ||
                                 dr != (has(rows_from_zero) ? ink_row : 0);
                masked_cells expected;
                for (const auto& [cell, m] : before) {
                    if (cell.first > max_row || cell.second > max_col) continue;
                    cell_masks e = m;
                    for (int line = 0; line < 8; ++line) {
                        if (has(invert_bytes)) {
                            e.pixels[line] = static_cast<uint8_t>(~m.pixels[line]);
                            e.masks[line] |= e.pixels[line];
                        }
                    }
                    expected[{cell.first - dr, cell.second - dc}] = e;
                }
                const masked_cells after = cells_of(view, l.record_size, own.views[v].count);
                ASSERT_EQ(after.size(), expected.size());
                for (const auto& [cell, m] : after) {
                    ASSERT_TRUE(expected.count(cell)) << cell.first << "," << cell.second;
                    const cell_masks& e = expected.at(cell);
                    EXPECT_EQ(m.pixels, e.pixels) << cell.first << "," << cell.second;
                    EXPECT_EQ(m.masks, e.masks) << cell.first << "," << cell.second;
                    EXPECT_EQ(m.ink, e.ink);
                    inkless_seen += !m.ink;
                }
                // The listing's own records come first, moved by the view's offsets.
                const listed_view& listed = own.views[v];
                for (int k = 0; k < listed.count; ++k) {
                    const sprite_record a(listed.records.data() + k * l.record_size, l.record_size);
                    const sprite_record b(view.records.data() + k * l.record_size, l.record_size);
                    EXPECT_TRUE(std::equal(a.pixels(), a.pixels() + 8, b.pixels()));
                    EXPECT_EQ(a.row_byte() & 0xC0, b.row_byte() & 0xC0);
                    if (has(attribute_byte)) {
                        EXPECT_EQ(b.attribute(), 1);
                    }
                }
                for (const sprite_record r : records_of(view, l.record_size))
                    if (has(attribute_byte)) {
                        EXPECT_EQ(r.attribute(), 1);
                    }
            }
        }
    }
    EXPECT_GT(inkless_seen, 100);
    EXPECT_GT(shifted_apart, 0) << "a view whose masked cells reach before its ink";
    (void)plain_own;
}

TEST(view_masks, leave_the_listings_byte_for_byte_as_they_are) {
    for (const testing::settings_case& c : testing::listing_table()) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> without;
        for (const bool masks : {false, true}) {
            testing::temp_dir dir;
            settings_record settings(',');
            silent_progress progress;
            const std::unique_ptr<engine> e = make_engine(settings, progress, ',');
            e->masks = masks;
            for (flag_setting box : c.boxes) settings.set_checked(box, true);
            const std::string kinds = c.faces;
            for (const face_kind_choice& kind : face_kind_choices)
                settings.set_checked(kind.flag, kinds.find(kind.word) != std::string::npos);
            if (c.face == 0) {
                import_face(*e, VISTREL_SOURCE_DIR "/examples/brick_wall.bmp");
            } else {
                const testing::face_points& face =
                    testing::listing_table_faces()[static_cast<std::size_t>(c.face - 1)];
                write_file("original.txt", face.text);
                for (text_setting box : {text_setting::file_width, text_setting::face_width})
                    settings.set_text(box, std::to_string(face.width));
                for (text_setting box : {text_setting::file_height, text_setting::face_height})
                    settings.set_text(box, std::to_string(face.height));
                source_view(*e);
            }
            straight_series(*e);
            diagonal_series(*e);
            for (const char* file : listing_files) {
                EXPECT_EQ(std::filesystem::exists(mask_file_name(file)), masks) << file;
                if (!masks) {
                    without[file] = read_file(file);
                } else {
                    EXPECT_EQ(read_file(file), without.at(file)) << file;
                }
                if (masks) {
                    EXPECT_NO_THROW(masked_listing(file)) << file;
                }
            }
        }
    }
}

// A hollow face: its inside holds no ink, and every cell of it is a record of the masked
// view with no pixel and a whole mask.
TEST(view_masks, list_the_cells_a_face_covers_without_ink) {
    testing::temp_dir dir;
    std::string points;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x == 0 || y == 0 || x == 63 || y == 63)
                points += "p " + std::to_string(x) + " " + std::to_string(y) + " 0\r\n";
    write_file("original.txt", points);
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        settings_record settings(',');
        silent_progress progress;
        const std::unique_ptr<engine> e = make_engine(settings, progress, ',');
        e->masks = true;
        for (text_setting box : {text_setting::file_width, text_setting::face_width,
                                 text_setting::file_height, text_setting::face_height})
            settings.set_text(box, "64");
        settings.set_checked(flag_setting::invert_bytes, inverted);
        source_view(*e);
        const listing own = read_listing("source.txt");
        ASSERT_EQ(own.views.size(), 1u);
        EXPECT_EQ(own.views[0].count, 28);  // the 8 x 8 cells' border
        const std::string text = read_file("source.masks");
        EXPECT_EQ(text.substr(0, 44), "; vistrel masks of source.txt\r\nSOURCE\r\nDEFB ");
        EXPECT_NE(text.find("\r\nDEFB 28,36,0,0\r\n"), std::string::npos);
        const listing l = masked_listing("source.txt");
        const listed_view& view = l.views[0];
        ASSERT_EQ(view.count, 64);
        // The face stands at x 96 to 159 and y 64 to 127: cells 12 to 19 of rows 8 to 15.
        int k = 0;
        for (const sprite_record r : records_of(view, l.record_size)) {
            EXPECT_GE(r.row(), 8);
            EXPECT_LE(r.row(), 15);
            EXPECT_GE(r.column(), 12);
            EXPECT_LE(r.column(), 19);
            for (int line = 0; line < 8; ++line) EXPECT_EQ(view.masks[8 * k + line], 255);
            if (k >= 28) {
                const bool inside =
                    r.row() > 8 && r.row() < 15 && r.column() > 12 && r.column() < 19;
                EXPECT_TRUE(inside);
                for (int line = 0; line < 8; ++line)
                    EXPECT_EQ(r.pixels()[line], inverted ? 255 : 0);
                // A cell of the inside has neighbours all round: 64 + row.
                if (r.row() > 9 && r.row() < 14 && r.column() > 13 && r.column() < 18) {
                    EXPECT_EQ(r.row_byte(), 64 + r.row());
                }
            }
            ++k;
        }
    }
}

}  // namespace
}  // namespace vistrel
