// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/extended_real_shortcuts.h"
#include "base/fp.h"
#include "base/number_text.h"
#include "base/view_settings.h"
#include "base/work_sharing.h"
#include "model/face_model.h"
#include "model/point_file.h"

namespace vistrel {
namespace {

// v + 0.5 truncated toward zero: not the nearest integer for negative v.
inline int32_t add_half_trunc32(extended v) { return trunc32(v + extended(0.5)); }

// The points first to last (of 1 to n) of each kind's block of the straight model; the blocks
// follow one another from the point after `filled`, which each block advances by n.
void build_straight_model(face_model& m, face_kind_set kinds, int32_t n, int32_t first,
                          int32_t last, int32_t& filled) {
    type_point* out = m.straight_model.data();
    const type_point* face = m.scaled_face.data();
    const extended depth_scale = m.depth_scale;
    if (kinds.has(face_kind::front)) {
        type_point* block = out + filled;
        for (int32_t j = first; j <= last; ++j) block[j] = {'p', face[j].x, face[j].y, 0};
        filled += n;
    }
    if (kinds.has(face_kind::side)) {
        type_point* block = out + filled;
        const int32_t x = m.side_at_min_x == 1 ? m.min_x : m.max_x;
        for (int32_t j = first; j <= last; ++j)
            block[j] = {'p', x, face[j].y, wrap32(int64_t{face[j].x} - m.min_x)};
        filled += n;
    }
    for (const auto& [ticked, y] : {std::pair{kinds.has(face_kind::top), m.min_y},
                                    std::pair{kinds.has(face_kind::bottom), m.max_y}}) {
        if (!ticked) continue;
        type_point* block = out + filled;
        for (int32_t j = first; j <= last; ++j) {
            const int32_t b = wrap32(int64_t{face[j].y} - m.min_y);
            block[j] = {'p', face[j].x, y, add_half_trunc32(b * depth_scale)};
        }
        filled += n;
    }
}

// The same for the diagonal model.
void build_diagonal_model(face_model& m, face_kind_set kinds, int32_t n, int32_t first,
                          int32_t last, int32_t& filled) {
    // The box turned by 45 degrees about its front-left edge; the angles are constants.
    const extended cos45 = cos_quarter_pi(), sin45 = sin_quarter_pi();
    const extended cos135 = cos_three_quarter_pi(), sin135 = sin_three_quarter_pi();
    const extended depth_scale = m.depth_scale;
    type_point* out = m.diagonal_model.data();
    const type_point* face = m.scaled_face.data();

    // The front and side faces turned, in doubles first where our own extended type computes.
    for (const auto& [ticked, cos_k, sin_k] :
         {std::tuple{kinds.has(face_kind::front), cos45, sin45},
          std::tuple{kinds.has(face_kind::side), cos135, sin135}}) {
        if (!ticked) continue;
        type_point* block = out + filled;
        const half_added_product turned_x(cos_k), turned_z(sin_k);
        for (int32_t j = first; j <= last; ++j) {
            const int32_t a = wrap32(int64_t{face[j].x} - m.min_x);
            int32_t x, z;
            if (extended_is_x87 || !turned_x.truncate(a, x)) x = add_half_trunc32(cos_k * a);
            if (extended_is_x87 || !turned_z.truncate(a, z)) z = add_half_trunc32(sin_k * a);
            block[j] = {'p', x, face[j].y, z};
        }
        filled += n;
    }
    for (const auto& [ticked, y] : {std::pair{kinds.has(face_kind::top), m.min_y},
                                    std::pair{kinds.has(face_kind::bottom), m.max_y}}) {
        if (!ticked) continue;
        type_point* block = out + filled;
        for (int32_t j = first; j <= last; ++j) {
            const int32_t a = wrap32(int64_t{face[j].x} - m.min_x);
            const int32_t b = wrap32(int64_t{face[j].y} - m.min_y);
            const extended d = b * depth_scale;
            block[j] = {'p', add_half_trunc32(cos45 * a - sin45 * d), y,
                        add_half_trunc32(sin45 * a + cos45 * d)};
        }
        filled += n;
    }
}

// Whether add_half_trunc32(b x depth_scale) converts for every row distance b a 32-bit face can
// have, so that the straight top and bottom faces cannot fail. The quotient of two 32-bit
// differences stays within 2^31, so this holds for every face; it is checked all the same.
bool straight_depths_convert(double depth_scale) {
    return magnitude(extended(depth_scale)) * extended(0x1p31) + 1 < extended(0x1p63);
}

// The first face kind of the set alone.
face_kind_set first_kind(face_kind_set kinds) {
    for (const face_kind_choice& choice : face_kind_choices)
        if (kinds.has(choice.kind)) return {choice.kind};
    return {};
}

// The records of a face are taken in pieces of at least this many, one or more a thread.
constexpr int32_t least_piece_records = 1 << 16;

int32_t pieces_of(int32_t records, int threads) {
    if (threads < 2) return 1;
    return std::clamp(records / least_piece_records, 1, threads * 4);
}

// Records first to last of 1 to n: the piece's share, the pieces in order.
std::pair<int32_t, int32_t> piece_range(int32_t n, int32_t pieces, int64_t piece) {
    const int64_t first = n * piece / pieces + 1, last = n * (piece + 1) / pieces;
    return {static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

// What the scaling of some records finds.
struct scaled_piece {
    int32_t outside = 0;
    int32_t min_x = 32000, min_y = 32000, max_x = -32000, max_y = -32000;
};

// Scales records first to last into the scaled face, counting those outside the file's sizes:
// unsigned, a negative coordinate is above every size, and a limit of 2^32 takes every
// coordinate in.
scaled_piece scale_records(face_model& m, extended scale_x, extended scale_y, int32_t file_width,
                           int32_t file_height, int32_t first, int32_t last) {
    const uint64_t width_limit = file_width > 0 ? uint64_t(file_width) : uint64_t{1} << 32;
    const uint64_t height_limit = file_height > 0 ? uint64_t(file_height) : uint64_t{1} << 32;
    const type_point* in = m.straight_model.data();
    type_point* face = m.scaled_face.data();
    // Where our own extended type computes, scales of few significant bits (a face of the
    // file's own sizes is scaled by 1) give exact products, which doubles work out as well.
    const bool exact_in_doubles = !extended_is_x87 && products_exact_in_doubles(m.scale_x) &&
                                  products_exact_in_doubles(m.scale_y);
    scaled_piece s;
    for (int32_t j = first; j <= last; ++j) {
        s.outside += static_cast<uint32_t>(in[j].x) >= width_limit ||
                     static_cast<uint32_t>(in[j].y) >= height_limit;
        const int32_t x = exact_in_doubles ? wrap32(static_cast<int64_t>(in[j].x * m.scale_x))
                                           : trunc32(in[j].x * scale_x);
        const int32_t y = exact_in_doubles ? wrap32(static_cast<int64_t>(in[j].y * m.scale_y))
                                           : trunc32(in[j].y * scale_y);
        face[j].x = x;
        face[j].y = y;
        if (x < s.min_x) s.min_x = x;
        if (y < s.min_y) s.min_y = y;
        if (x > s.max_x) s.max_x = x;
        if (y > s.max_y) s.max_y = y;
    }
    return s;
}

}  // namespace

void assemble_face(face_model& m, const view_settings& settings, face_kind_set kinds, model_use use,
                   int threads) {
    m.record_count = read_point_file(point_file_name, m.file_bytes, m.straight_model, threads);
    assemble_records(m, settings, kinds, use, threads);
}

void assemble_imported_face(face_model& m, const view_settings& settings, face_kind_set kinds,
                            model_use use, int threads) {
    try {
        m.record_count =
            read_point_records(m.file_bytes.data(), m.file_bytes.size(), m.straight_model, threads);
    } catch (error& failure) {
        failure.concerning_file(point_file_name);
        throw;
    }
    assemble_records(m, settings, kinds, use, threads);
}

void assemble_records(face_model& m, const view_settings& settings, face_kind_set kinds,
                      model_use use, int threads) {
    m.side_first = 0;
    m.side_last = -1;
    m.point_count = m.record_count;
    m.records_outside_file_size = 0;
    // A file of one record is taken as it is.
    if (m.record_count == 1) return;

    // The sizes, each value stored as soon as it is known.
    m.face_width = integer_setting(settings, text_setting::face_width);
    m.face_height = integer_setting(settings, text_setting::face_height);
    const int32_t file_width = integer_setting(settings, text_setting::file_width);
    m.scale_x = store_double(divide(m.face_width, file_width));
    const int32_t file_height = integer_setting(settings, text_setting::file_height);
    m.scale_y = store_double(divide(m.face_height, file_height));

    // Scale, find the bounds, and count the records outside the file's sizes. The records are
    // taken in pieces, on several threads where there are many; the bounds and the count do
    // not depend on the order. A product of a 32-bit coordinate and a scale below 2^32 always
    // truncates, so no piece can fail.
    const int32_t n = m.record_count;
    const extended scale_x = m.scale_x, scale_y = m.scale_y;
    const bool scaling_cannot_fail =
        magnitude(scale_x) < extended(0x1p32) && magnitude(scale_y) < extended(0x1p32);
    const int32_t pieces = scaling_cannot_fail ? pieces_of(n, threads) : 1;
    std::vector<scaled_piece> scaled(static_cast<std::size_t>(pieces));
    share_work(threads, pieces, [&](int64_t piece) {
        const auto [first, last] = piece_range(n, pieces, piece);
        scaled[static_cast<std::size_t>(piece)] =
            scale_records(m, scale_x, scale_y, file_width, file_height, first, last);
    });
    int32_t outside = 0;
    int32_t min_x = 32000, min_y = 32000, max_x = -32000, max_y = -32000;
    for (const scaled_piece& piece : scaled) {
        outside += piece.outside;
        min_x = std::min(min_x, piece.min_x);
        min_y = std::min(min_y, piece.min_y);
        max_x = std::max(max_x, piece.max_x);
        max_y = std::max(max_y, piece.max_y);
    }
    m.file_width = file_width;
    m.file_height = file_height;
    m.records_outside_file_size = outside;
    m.min_x = min_x;
    m.min_y = min_y;
    m.max_x = max_x;
    m.max_y = max_y;

    // The depth that makes top and bottom faces as deep as the face is wide.
    m.fill_count = 0;
    m.depth_scale =
        store_double(divide(wrap32(int64_t{max_x} - min_x), wrap32(int64_t{max_y} - min_y)));

    if (static_cast<int64_t>(n) * kinds.count() > point_capacity) {
        throw error("The face of " + std::to_string(n) + " points needs " +
                    std::to_string(static_cast<int64_t>(n) * kinds.count()) +
                    " model points for the ticked face kinds, more than the " +
                    std::to_string(point_capacity) + " a model can hold");
    }

    // Both models, face kind by face kind. The straight model is built before the
    // diagonal one, and only its top and bottom depths can fail to convert; where they
    // convert, so do the diagonal ones, which are at most sqrt(2) times as large. Where no
    // conversion can fail the models are built in pieces on several threads; otherwise in
    // turn, so that a failure leaves what it leaves in turn.
    const bool straight_can_fail = (kinds.has(face_kind::top) || kinds.has(face_kind::bottom)) &&
                                   !straight_depths_convert(m.depth_scale);
    const int32_t build_pieces = straight_can_fail ? 1 : pieces_of(n, threads);
    const auto build = [&](auto builder, face_kind_set built, int32_t points) {
        if (build_pieces == 1) return builder(m, built, points, 1, points, m.fill_count);
        share_work(threads, build_pieces, [&](int64_t piece) {
            const auto [first, last] = piece_range(points, build_pieces, piece);
            int32_t filled = 0;
            builder(m, built, points, first, last, filled);
        });
        m.fill_count = points * built.count();
    };
    if (use != model_use::diagonal || straight_can_fail) {
        if (kinds.has(face_kind::side)) {
            m.side_first = (kinds.has(face_kind::front) ? n : 0) + 1;
            m.side_last = m.side_first + n - 1;
        }
        build(build_straight_model, kinds, n);
    }
    m.fill_count = 0;
    if (use != model_use::straight) {
        build(build_diagonal_model, kinds, n);
    } else if (kinds.count() > 0) {
        int32_t filled = 0;
        build_diagonal_model(m, first_kind(kinds), 1, 1, 1, filled);
        m.fill_count = n * kinds.count();
    }

    // Each model holds as many points as the last one built filled.
    m.point_count = m.fill_count;
}

void place_side_faces(face_model& m) {
    if (m.side_first == 0) return;
    const int32_t x = m.side_at_min_x == 1 ? m.min_x : m.max_x;
    type_point* points = m.straight_model.data();
    for (int32_t i = m.side_first; i <= m.side_last; ++i) points[i].x = x;
}

}  // namespace vistrel
