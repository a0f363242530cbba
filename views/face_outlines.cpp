// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/face_outlines.h"

namespace vistrel {
namespace {

// v + 0.5 truncated toward zero, as the fill rules round.
int32_t add_half_trunc32(extended v) { return trunc32(v + extended(0.5)); }

// How far across and down the scaled face's last column and row lie, as the fill rules take a
// and b: 32-bit differences.
int32_t across(const face_model& m) { return wrap32(int64_t{m.max_x} - m.min_x); }
int32_t down(const face_model& m) { return wrap32(int64_t{m.max_y} - m.min_y); }

void add(view_outlines& out, std::initializer_list<outline_corner> corners, bool depth_wraps) {
    face_outline& o = out.faces[out.count++];
    o.count = 0;
    for (const outline_corner& c : corners) o.corners[o.count++] = c;
    o.depth_wraps = depth_wraps;
}

}  // namespace

view_outlines straight_outlines(const face_model& m, face_kind_set kinds, uint8_t side_at_min_x,
                                int32_t front_depth) {
    view_outlines out;
    // A depth of the block: the front plane plus z, before the series' 32-bit wrap.
    const auto at = [&](int32_t z) { return static_cast<extended>(int64_t{front_depth} + z); };
    const extended x0 = m.min_x, x1 = m.max_x, y0 = m.min_y, y1 = m.max_y;
    if (kinds.has(face_kind::front))
        add(out, {{x0, y0, at(0)}, {x1, y0, at(0)}, {x1, y1, at(0)}, {x0, y1, at(0)}}, true);
    if (kinds.has(face_kind::side)) {
        // The face's columns become depths, its left column at the front edge.
        const extended x = side_at_min_x == 1 ? x0 : x1;
        const int32_t deepest = across(m);
        add(out, {{x, y0, at(0)}, {x, y0, at(deepest)}, {x, y1, at(deepest)}, {x, y1, at(0)}},
            true);
    }
    // The top and bottom faces: the rows become depths, stretched by depth_scale.
    const int32_t deepest = add_half_trunc32(down(m) * extended(m.depth_scale));
    for (const auto& [kind, y] : {std::pair{face_kind::top, y0}, std::pair{face_kind::bottom, y1}})
        if (kinds.has(kind))
            add(out, {{x0, y, at(0)}, {x1, y, at(0)}, {x1, y, at(deepest)}, {x0, y, at(deepest)}},
                true);
    return out;
}

view_outlines diagonal_outlines(const face_model& m, face_kind_set kinds, extended row_depth) {
    view_outlines out;
    const extended cos45 = cos_quarter_pi(), sin45 = sin_quarter_pi();
    const extended cos135 = cos_three_quarter_pi(), sin135 = sin_three_quarter_pi();
    const int32_t a = across(m);
    const extended d = down(m) * extended(m.depth_scale);
    const extended y0 = m.min_y, y1 = m.max_y;
    // A model point at x and z, at the row's depth.
    const auto corner = [&](int32_t x, extended y, int32_t z) {
        return outline_corner{static_cast<extended>(x), y, row_depth + z};
    };
    // The front and side faces are vertical, from the turning edge to the face's far column.
    for (const auto& [kind, cos, sin] : {std::tuple{face_kind::front, cos45, sin45},
                                         std::tuple{face_kind::side, cos135, sin135}}) {
        if (!kinds.has(kind)) continue;
        const int32_t x = add_half_trunc32(cos * a), z = add_half_trunc32(sin * a);
        add(out, {corner(0, y0, 0), corner(x, y0, z), corner(x, y1, z), corner(0, y1, 0)}, false);
    }
    // The top and bottom faces lie flat: the turned square of a across and d deep.
    for (const auto& [kind, y] :
         {std::pair{face_kind::top, y0}, std::pair{face_kind::bottom, y1}}) {
        if (!kinds.has(kind)) continue;
        const extended level = y;
        const auto turned = [&](extended across_by, extended deep_by) {
            return corner(add_half_trunc32(cos45 * across_by - sin45 * deep_by), level,
                          add_half_trunc32(sin45 * across_by + cos45 * deep_by));
        };
        add(out, {turned(0, 0), turned(a, 0), turned(a, d), turned(0, d)}, false);
    }
    return out;
}

void cover_series_view(const face_model& m, face_kind_set kinds, series_model model,
                       const view_place& place, const projection_values& v, screen_pixels& pixels) {
    if (m.record_count == 1) return;
    const view_outlines outlines =
        model == series_model::straight
            ? straight_outlines(m, kinds, place.side_at_min_x, place.depth.front_depth)
            : diagonal_outlines(m, kinds, place.depth.row_depth);
    for (int i = 0; i < outlines.count; ++i) cover_outline(outlines.faces[i], v, pixels);
}

void cover_source_view(const face_model& m, double origin_x, double origin_y,
                       screen_pixels& pixels) {
    if (m.record_count == 1) return;
    cover_flat_rectangle(m.min_x, m.max_x, m.min_y, m.max_y, origin_x, origin_y, pixels);
}

}  // namespace vistrel
